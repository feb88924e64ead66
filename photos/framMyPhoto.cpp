/*
 * Shows photos as a grid of cards, or the children of a tag or web album root as a plain list, one
 * at a time in a stacked widget. ShowLocalAlbum, ShowWebAlbum and ShowTag record the mode and its
 * node, then showView switches the page and reports the count. UpdateActions works out from mode,
 * selection and installed hooks which commands are open. The cards read dmPhotoAlbum's own cursor
 * and move it with the focus, so attachPhotoList must have bound it before there are cards to act
 * on. Commands go on to dmPhotoAlbum, the task hub or the photo hooks; thumbnails come through a
 * cache that is filled before painting.
 */
#include "photos/framMyPhoto.h"

#include "photos/PvJCaptionedTableModel.h"

#include "article_library/PvJBlogListActions.h"
#include "core/controls/PvQjDragRecordControlObject.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmOnlineAlbum.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/dmPhotoTag.h"
#include "photos/frmPvJDeleteWebPhotoConfirmation.h"
#include "photos/frmPvJDlgDeletePhotoConfirmation.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kGridPhotoId = QStringLiteral("PQZJP_ID");
const QString kGridTitle = QStringLiteral("PQZJP_DESCRIPTION");
const QString kGridName = QStringLiteral("PQZJP_NAME");
// Non-zero for a photo that is not downloaded: its card gets the link mark and SharePhotos leaves
// it out.
const QString kGridShortCut = QStringLiteral("ShortCut");
// A null here on the current card closes the commands for web photos in UpdateActions.
const QString kGridWebAlbumId = QStringLiteral("PQZJWP_ALBUM_ID");

// Card geometry: the thumbnail's row is 110 high, the title under it.
constexpr int kGridCardWidth = 124;
constexpr int kGridThumbRow = 110;
// 110 + 22 = 132. The size hint, the view's grid and the search for visible rows all use this
// value and have to agree.
constexpr int kGridCardHeight = kGridThumbRow + 22;

// Node kinds that list their children instead of photos.
bool isGridContainerNode(int nodeType)
{
    // ShowWebAlbum picks the list for these and UpdateActions closes the local photo commands on
    // them, so a new container kind belongs here.
    return nodeType == PvPhotoAlbumType::Root || nodeType == PvPhotoAlbumType::PhotoAccount
           || nodeType == PvPhotoAlbumType::FTPAccount || nodeType == PvPhotoAlbumType::BlogAccount;
}

// Needs a valid address with a host and the scheme http or https in either letter case. A file
// address or a plain path fails on the scheme. Spaces around the text are ignored, so the caller
// trims again before opening it.
bool isGridWebAddress(const QString& url)
{
    const QUrl u(url.trimmed());
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

class TPvJPhotoCardModel : public pv::DataTableModel {
public:
    // The delegate reads these by number: 0 is the id, 1 the title, 2 the link flag. A reordered
    // list needs the same change in paint().
    TPvJPhotoCardModel(pv::DataCursor& cursor, QObject* parent)
        : pv::DataTableModel(cursor, {kGridPhotoId, kGridTitle, kGridShortCut}, parent)
    {
    }
};

// Draws one card from the frame's thumbnail cache: the picture fitted in its row, the link mark of
// photos without stored bytes, the title.
class TPvJPhotoCardDelegate : public QStyledItemDelegate {
public:
    TPvJPhotoCardDelegate(TframMyPhoto* frame, QObject* parent) : QStyledItemDelegate(parent), m_frame(frame)
    {
        // Made once, because paint() runs for each card on each repaint.
        m_linkMark = QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon).pixmap(16, 16);
    }
    // The same for every card, which setUniformItemSizes in the view relies on.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kGridCardWidth, kGridCardHeight}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect card = option.rect.adjusted(2, 2, -2, -2);
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        if (selected)
            painter->fillRect(card, option.palette.color(QPalette::Highlight));
        // Centred across the card and 4 pixels below its top; the box keeps its size whatever the
        // picture's shape.
        const QRect thumbBox(card.left() + (card.width() - TdmPhotoAlbum::kThumbnailSize) / 2, card.top() + 4,
                             TdmPhotoAlbum::kThumbnailSize, TdmPhotoAlbum::kThumbnailSize);
        // Normally a cache hit, since the view's paintEvent fetched the visible cards just before;
        // a card it missed is read here.
        const QPixmap picture = m_frame->Thumbnail(index.siblingAtColumn(0).data().toLongLong());
        if (!picture.isNull()) {
            // Shrinks to fit but never enlarges. With a box of 100 by 100, a 200 by 100 picture
            // becomes 100 by 50, while a 40 by 20 one is first scaled to 100 by 50 and then held
            // to 40 by 20.
            const QSize size = picture.size().scaled(thumbBox.size(), Qt::KeepAspectRatio).boundedTo(picture.size());
            const QRect target(thumbBox.left() + (thumbBox.width() - size.width()) / 2,
                               thumbBox.top() + (thumbBox.height() - size.height()) / 2, size.width(), size.height());
            painter->drawPixmap(target, picture);
        } else {
            painter->setPen(option.palette.color(QPalette::Mid));
            // drawRect paints one pixel beyond the given width and height, hence the -1; otherwise
            // the outline would leave the box.
            painter->drawRect(thumbBox.adjusted(0, 0, -1, -1));
        }
        // QRect::bottom() is the last row inside the box, so the +1 sets the mark flush: with
        // bottom 109 and a mark 16 high it starts at 94 and covers 94 to 109.
        if (index.siblingAtColumn(2).data().toInt() != 0)
            painter->drawPixmap(thumbBox.left(), thumbBox.bottom() - m_linkMark.height() + 1, m_linkMark);
        // For an item of 124 by 132 the card is 120 by 128 after its margins, which leaves the
        // title 116 by 18.
        const QRect titleRect(card.left() + 2, card.top() + kGridThumbRow, card.width() - 4, card.height() - kGridThumbRow);
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QString title = option.fontMetrics.elidedText(index.siblingAtColumn(1).data().toString(), Qt::ElideRight, titleRect.width());
        painter->drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, title);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
            painter->drawRect(card.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    TframMyPhoto* m_frame;
    QPixmap m_linkMark;
};

// The card grid: fixed-size cards left to right; before a paint the thumbnails of the cards in view
// are read in one request, so scrolling reads only what comes into view.
class TPvJPhotoCardView : public QListView {
public:
    explicit TPvJPhotoCardView(TframMyPhoto* frame) : QListView(frame), m_frame(frame)
    {
        setObjectName(QStringLiteral("cxgdbcvPhotos"));
        setViewMode(QListView::IconMode);
        setMovement(QListView::Static);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setUniformItemSizes(true);
        setGridSize(QSize(kGridCardWidth, kGridCardHeight));
        setSpacing(0);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Has to follow setMovement: choosing Static there switches dragging off again.
        setDragEnabled(true);
        // Cards can be dragged out, but the grid takes no drops.
        setDragDropMode(QAbstractItemView::DragOnly);
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

    // Model rows whose cards show in the viewport.
    QList<int> VisibleRows() const
    {
        // Probes points half a card apart near the top until one hits a card, then counts on from
        // the start of that card's line. The result is an estimate for reading ahead; Thumbnail
        // reads on its own what is painted but not listed here.
        QList<int> rows;
        if (!model() || model()->rowCount() == 0)
            return rows;
        const QRect area = viewport()->rect();
        // At least 1, because a viewport narrower than a card would otherwise give 0 and the
        // remainder below would divide by it.
        const int columns = std::max(1, area.width() / kGridCardWidth);
        int first = -1;
        for (int y = kGridCardHeight / 2; y < kGridCardHeight * 2 && first < 0; y += kGridCardHeight / 2)
            for (int x = kGridCardWidth / 2; x < area.width() && first < 0; x += kGridCardWidth)
                first = indexAt(QPoint(x, y)).row();
        // A viewport at most 62 pixels wide gets no probe from the loop, so the corner is tried
        // instead.
        if (first < 0)
            first = indexAt(QPoint(1, 1)).row();
        if (first < 0)
            return rows;
        // Back to the first card of its line: with 4 columns, a hit on row 9 starts at row 8.
        first -= first % columns;
        // Two extra lines cover cards cut off at the top and bottom. At 600 by 400 there are 4
        // columns and 400 / 132 + 2 = 5 lines, so at most 20 rows are listed.
        const int lines = area.height() / kGridCardHeight + 2;
        const int last = std::min(model()->rowCount(), first + lines * columns);
        for (int r = first; r < last; ++r)
            rows << r;
        return rows;
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QList<std::int64_t> ids;
        for (int row : VisibleRows())
            ids << m_frame->photoIdAt(row);
        // Must come before the base class paints, or each card would ask for its thumbnail in a
        // request of its own. With everything in the cache no request is made.
        m_frame->FetchThumbnails(ids);
        QListView::paintEvent(event);
    }
    void startDrag(Qt::DropActions) override { m_frame->startDrag(); }

private:
    TframMyPhoto* m_frame;
};

TframMyPhoto::TframMyPhoto(QWidget* owner) : pv::Frame(owner)
{
    setObjectName(QStringLiteral("framMyPhoto"));
    // The limit is in bytes, so each entry's cost in FetchThumbnails has to be in bytes too.
    m_thumbnails.setMaxCost(kThumbnailCacheBytes);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    m_cards = new TPvJPhotoCardView(this);
    m_cards->setItemDelegate(new TPvJPhotoCardDelegate(this, m_cards));
    // Double clicks arrive at the viewport but key presses at the view itself, so the filter goes
    // on both.
    m_cards->viewport()->installEventFilter(this);
    m_cards->installEventFilter(this);
    // Added first, which makes the cards the page shown until one of the Show methods switches.
    m_stack->addWidget(m_cards);
    // For scroll areas Qt gives this point in viewport coordinates, so it is mapped from the
    // viewport and not from the view.
    connect(m_cards, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (OnGridContextMenu)
            OnGridContextMenu(m_cards->viewport()->mapToGlobal(p));
    });

    auto makeList = [this](const char* name) {
        auto* list = new QTreeView(m_stack);
        list->setObjectName(QString::fromLatin1(name));
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_stack->addWidget(list);
        return list;
    };
    m_tagList = makeList("tvTagRoot");
    m_webAlbumList = makeList("tvWebAlbumRoot");
    m_tagList->viewport()->installEventFilter(this);
    m_webAlbumList->viewport()->installEventFilter(this);

    // Without the tag module the list has no model and ShowTag falls back to the cards.
    if (dmPhotoTag) {
        // A list of its own: the tag root's filters must not touch the tag tree's.
        m_tagController = dmPhotoTag->NewController(false);
        m_tagModel = new TPvJCaptionedTableModel(m_tagController->DataSource(), {QStringLiteral("TagType"), QStringLiteral("TagName")},
                                        {QString(), tr("Tag")}, this);
        m_tagList->setModel(m_tagModel);
    }
    if (dmImageUploadMethod) {
        m_onlineAlbum = std::make_unique<TdmOnlineAlbum>();
        // The controller can be null; the web album list then stays empty, and ShowWebAlbum and
        // DeleteWebPhotos test for it again.
        if (m_onlineAlbum->Controller()) {
            m_webAlbumModel = new TPvJCaptionedTableModel(m_onlineAlbum->GetDataSource(), {QStringLiteral("ImageIndex"), QStringLiteral("Name")},
                                                 {QString(), tr("Web Album")}, this);
            m_webAlbumList->setModel(m_webAlbumModel);
        }
    }

    auto make = [this](const char* name, const QString& caption, const QString& hint) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        // Commands start closed and are opened only by UpdateActions.
        a->setEnabled(false);
        return a;
    };
    acNewPhoto = make("acNewPhoto", QStringLiteral("Add"), QStringLiteral("Add Photo"));
    acEditPhoto = make("acEditPhoto", QStringLiteral("Edit"), QStringLiteral("Edit Photo"));
    acViewPhoto = make("acViewPhoto", QStringLiteral("Browse"), QStringLiteral("Browse Photo"));
    acDeletePhoto = make("acDeletePhoto", QStringLiteral("Delete"), QStringLiteral("Delete Photo"));
    acDeleteServerPhoto = make("acDeleteServerPhoto", QStringLiteral("Delete Web Photo"), QStringLiteral("Delete Photo"));
    acUploadPhoto = make("acUploadPhoto", QStringLiteral("Share Web Photo"), QStringLiteral("Share A Photo"));
    acBrowseOnlinePhoto = make("acBrowseOnlinePhoto", QStringLiteral("Browse Web Photo"), QStringLiteral("Browse Photo"));
    acCopyLink = make("acCopyLink", QStringLiteral("&Copy URL to clipboard"), QStringLiteral("Copy URL to clipboard"));
    connect(acNewPhoto, &QAction::triggered, this, &TframMyPhoto::NewPhoto);
    connect(acEditPhoto, &QAction::triggered, this, &TframMyPhoto::EditPhoto);
    connect(acDeletePhoto, &QAction::triggered, this, &TframMyPhoto::DeletePhotos);
    connect(acDeleteServerPhoto, &QAction::triggered, this, &TframMyPhoto::DeleteWebPhotos);
    connect(acUploadPhoto, &QAction::triggered, this, &TframMyPhoto::SharePhotos);
    connect(acBrowseOnlinePhoto, &QAction::triggered, this, &TframMyPhoto::BrowseOnlinePhoto);
    connect(acCopyLink, &QAction::triggered, this, &TframMyPhoto::CopyPhotoUrls);
    // Does nothing when the data module is not there yet; the Show methods try again.
    attachPhotoList();
    UpdateActions();
}

TframMyPhoto::~TframMyPhoto()
{
    // Each view lets go of its model before the model is deleted.
    m_tagList->setModel(nullptr);
    delete m_tagModel;
    m_webAlbumList->setModel(nullptr);
    delete m_webAlbumModel;
    m_cards->setModel(nullptr);
    delete m_cardModel;
    // Comes after the tag model is deleted, since that model reads the controller's cursor. The
    // module owns the controller, so it is handed back and not deleted here; once the module is
    // gone there is nothing left to return.
    if (m_tagController && dmPhotoTag)
        dmPhotoTag->RemoveController(m_tagController);
}

// The photo list is made by the data module; a frame made first binds it on the first show.
void TframMyPhoto::attachPhotoList()
{
    // Binds only once. Later calls return here, so the connections below are never doubled.
    if (m_cardModel || !dmPhotoAlbum || !dmPhotoAlbum->cdsPhotoAlbum)
        return;
    m_cardModel = new TPvJPhotoCardModel(*dmPhotoAlbum->cdsPhotoAlbum, this);
    m_cards->setModel(m_cardModel);
    // Resets, insertions and removals all change the number of photos, so each reports the count
    // anew.
    connect(m_cardModel, &QAbstractItemModel::modelReset, this, &TframMyPhoto::photoListChanged);
    connect(m_cardModel, &QAbstractItemModel::rowsInserted, this, &TframMyPhoto::photoListChanged);
    connect(m_cardModel, &QAbstractItemModel::rowsRemoved, this, &TframMyPhoto::photoListChanged);
    // The selection model is created by setModel above, so these connections have to come after
    // it.
    connect(m_cards->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    connect(m_cards->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // The data module's current row follows the focused card.
        if (current.isValid())
            dmPhotoAlbum->cdsPhotoAlbum->gotoRow(m_cardModel->rowId(current.row()));
        UpdateActions();
    });
}

void TframMyPhoto::photoListChanged()
{
    UpdateActions();
    if (OnRecordCountChanged)
        OnRecordCountChanged(GetRecordCount());
}

void TframMyPhoto::showView(QAbstractItemView* view)
{
    // Switched first, because UpdateActions asks which view is shown.
    m_stack->setCurrentWidget(view);
    UpdateActions();
    if (OnRecordCountChanged)
        OnRecordCountChanged(view->model() ? view->model()->rowCount() : 0);
}

void TframMyPhoto::ShowLocalAlbum(int albumId)
{
    attachPhotoList();
    // Mode and id are set before showView, whose UpdateActions reads the mode. The album's photos
    // are not read here; the cards show whatever rows the data module's list holds.
    m_mode = LocalAlbum;
    m_albumId = albumId;
    showView(m_cards);
}

void TframMyPhoto::ShowWebAlbum(int nodeId, int nodeType)
{
    attachPhotoList();
    m_mode = WebAlbum;
    m_albumId = nodeId;
    m_webNodeType = nodeType;
    // Without a controller even a container shows the cards, and UpdateActions still keeps the
    // local commands closed on it.
    if (isGridContainerNode(nodeType) && m_onlineAlbum && m_onlineAlbum->Controller()) {
        // Filtered before showing, so the reported count is that of this node's children.
        m_onlineAlbum->FilterChildren(nodeId, false);
        showView(m_webAlbumList);
    } else {
        showView(m_cards);
    }
}

void TframMyPhoto::ShowTag(int tagType, const QString& tagName)
{
    attachPhotoList();
    m_mode = Tag;
    m_tagType = tagType;
    m_tagName = tagName;
    if ((tagType == PvPhotoTagType::Root || tagType == PvPhotoTagType::MyTags) && m_tagController) {
        // Bit n hides type n. For the root, 32769 = 32768 + 1 hides types 15 and 0 and leaves the
        // built-in sets and "My Tags". For "My Tags", 26913 sets bits 0, 5, 8, 11, 13 and 14,
        // which leaves the user tags of type 15.
        m_tagController->ExcludeTagTypes(tagType == PvPhotoTagType::Root ? PvPhotoTagType::kRootAndUserTags : PvPhotoTagType::kRootAndSets);
        showView(m_tagList);
    } else {
        showView(m_cards);
    }
}

void TframMyPhoto::FocusFirstCard()
{
    auto* selection = m_cards->selectionModel();
    if (!selection || !m_cardModel || m_cardModel->rowCount() == 0)
        return;
    QModelIndex current = m_cards->currentIndex();
    // An existing selection is left alone. Without one the current card is selected, or the first
    // card when none is current.
    if (!selection->hasSelection()) {
        if (!current.isValid())
            current = m_cardModel->index(0, 0);
        selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    }
}

void TframMyPhoto::SelectPhoto(std::int64_t photoId)
{
    if (!dmPhotoAlbum || !m_cardModel)
        return;
    dmPhotoAlbum->SelectPhoto(photoId);
    // A plain search through the cards; when the photo is not among them, selection and scroll
    // position stay as they were.
    for (int row = 0; row < m_cardModel->rowCount(); ++row)
        if (photoIdAt(row) == photoId) {
            m_cards->selectionModel()->setCurrentIndex(m_cardModel->index(row, 0), QItemSelectionModel::ClearAndSelect);
            m_cards->scrollTo(m_cardModel->index(row, 0));
            return;
        }
}

// Counts the cards even while one of the root lists is on show.
int TframMyPhoto::GetRecordCount() const
{
    return m_cardModel ? m_cardModel->rowCount() : 0;
}

QList<std::int64_t> TframMyPhoto::SelectedPhotoIds() const
{
    QList<std::int64_t> ids;
    if (!m_cards->selectionModel())
        return ids;
    QModelIndexList rows = m_cards->selectionModel()->selectedIndexes();
    // Qt returns the selection in no useful order, so it is sorted to the grid's: cards picked as
    // 5, 2, 9 give 2, 5, 9.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows)
        ids << photoIdAt(index.row());
    return ids;
}

// Turns double click, Delete and Copy over to their web versions. UpdateActions does not read this
// flag, so no refresh is needed.
void TframMyPhoto::SetWebPhotos(bool value) { m_webPhotos = value; }

void TframMyPhoto::SetPhotoCommandsAllowed(bool value)
{
    // Gates editing, deleting and sharing; the commands for web photos and copying addresses do
    // not depend on it.
    m_commandsAllowed = value;
    UpdateActions();
}

QAbstractItemView* TframMyPhoto::PhotoCards() const
{
    return m_cards;
}

QAbstractItemView* TframMyPhoto::ShownView() const
{
    return qobject_cast<QAbstractItemView*>(m_stack->currentWidget());
}

// Gives 0 when the row has no value or the list is not bound.
std::int64_t TframMyPhoto::photoIdAt(int row) const
{
    return photoValueAt(row, kGridPhotoId).toLongLong();
}

QVariant TframMyPhoto::photoValueAt(int row, const QString& field) const
{
    if (!m_cardModel)
        return {};
    pv::DataCursor& list = m_cardModel->cursor();
    // A model row is not a cursor position: it is turned into a row id first and then looked up. A
    // negative position means the row is no longer in the list.
    const int position = list.positionOf(m_cardModel->rowId(row));
    if (position < 0)
        return {};
    const pv::DataValue value = list.valueAt(position, list.fieldIndex(field));
    // A null field becomes an empty QVariant, so callers can test isNull() for a missing card and
    // a missing value alike.
    return value.isNull() ? QVariant() : value.toVariant();
}

QVariant TframMyPhoto::currentValue(const QString& field) const
{
    // Works on the focused card, which is one photo even when several are selected.
    const QModelIndex current = m_cards->currentIndex();
    return current.isValid() ? photoValueAt(current.row(), field) : QVariant();
}

bool TframMyPhoto::hasSelectedPhoto() const
{
    return GetRecordCount() > 0 && m_cards->selectionModel() && m_cards->selectionModel()->hasSelection();
}

void TframMyPhoto::enable(QAction* action, bool on, bool waiting)
{
    // The first call stores the action's own hint in a property, so that it can be put back after
    // a waiting text has stood in its place.
    const QString hint = action->property("pvHint").toString();
    if (hint.isEmpty())
        action->setProperty("pvHint", action->toolTip());
    // Waiting wins over on: a command whose hook is not installed shows the reason instead, even
    // with a photo selected.
    if (waiting) {
        PvSetWaitingReason(action, action->property("pvHint").toString(), kPhotoWindowsReason);
        return;
    }
    action->setToolTip(action->property("pvHint").toString());
    action->setStatusTip(QString());
    action->setEnabled(on);
}

void TframMyPhoto::UpdateActions()
{
    const bool cards = ShownView() == m_cards;
    // A selection left in the cards does not count while a root list is shown.
    const bool selected = cards && hasSelectedPhoto();
    bool local = selected && m_commandsAllowed;
    // Local commands need a node that holds photos, so node type 0 and the containers close them;
    // the tag roots below do the same.
    if (m_mode == WebAlbum && (m_webNodeType == 0 || isGridContainerNode(m_webNodeType)))
        local = false;
    if (m_mode == Tag && (m_tagType == PvPhotoTagType::Root || m_tagType == PvPhotoTagType::MyTags))
        local = false;
    // Judged by the focused card alone, not by each selected photo.
    const bool online = selected && !currentValue(kGridWebAlbumId).isNull();
    const TPvJPhotoHooks& hooks = PhotoHooks();
    enable(acNewPhoto, bool(hooks.NewPhoto));
    enable(acEditPhoto, local, !hooks.OpenPhotoEditor);
    // Browse is Enter's work only.
    enable(acViewPhoto, false, !hooks.OpenPhotoEditor);
    enable(acDeletePhoto, local);
    enable(acUploadPhoto, local, !hooks.SharePhotos);
    enable(acDeleteServerPhoto, online);
    enable(acBrowseOnlinePhoto, online);
    enable(acCopyLink, selected);
}

// --- mouse and keys

void TframMyPhoto::cardDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The card clicked on is the one opened.
    if (!m_cards->selectionModel()->isSelected(index) || m_cards->currentIndex() != index)
        m_cards->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    pv::HourglassCursor wait;
    // Each way goes through its action's enabled state, so a double click can do no more than the
    // matching command.
    if (m_webPhotos) {
        if (acBrowseOnlinePhoto->isEnabled())
            BrowseOnlinePhoto();
    } else if (acEditPhoto->isEnabled()) {
        EditPhoto();
    }
}

void TframMyPhoto::rootListDoubleClicked(QAbstractItemView* list, const QModelIndex& index)
{
    if (list == m_tagList && m_tagModel) {
        pv::DataCursor& rows = m_tagController->DataSource();
        // The clicked row may have left the list in the meantime; the position is then negative
        // and nothing is opened.
        const int position = rows.positionOf(m_tagModel->rowId(index.row()));
        if (position >= 0 && OnOpenTag)
            OnOpenTag(rows.valueAt(position, rows.fieldIndex(QStringLiteral("TagName"))).toString(),
                      int(rows.valueAt(position, rows.fieldIndex(QStringLiteral("TagType"))).toInt()));
    } else if (list == m_webAlbumList && m_webAlbumModel) {
        // Only the node's id is reported here; the tag branch above gives name and type, which
        // ShowTag needs.
        pv::DataCursor& rows = m_onlineAlbum->GetDataSource();
        const int position = rows.positionOf(m_webAlbumModel->rowId(index.row()));
        if (position >= 0 && OnOpenWebAlbum)
            OnOpenWebAlbum(int(rows.valueAt(position, rows.fieldIndex(QStringLiteral("Id"))).toInt()));
    }
}

bool TframMyPhoto::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (QAbstractItemView* list : {m_tagList, m_webAlbumList})
            if (watched == list->viewport()) {
                const QModelIndex index = list->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
                if (index.isValid())
                    rootListDoubleClicked(list, index);
                // A click between the rows is passed on to the list.
                return index.isValid();
            }
    }
    if (watched == m_cards->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The other mouse buttons go on to the view.
        if (mouse->button() == Qt::LeftButton) {
            // On a card: edit or browse it; between cards: a new photo.
            const QModelIndex index = m_cards->indexAt(mouse->position().toPoint());
            if (index.isValid())
                cardDoubleClicked(index);
            else
                NewPhoto();
            return true;
        }
    }
    if (watched == m_cards && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The number pad's keys carry KeypadModifier, so its Enter, Insert and Delete count as
        // plain keys too.
        const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
        if (key->key() == Qt::Key_Insert && plain) {
            NewPhoto();
            return true;
        }
        if (key->key() == Qt::Key_Delete && plain) {
            if (hasSelectedPhoto()) {
                if (m_webPhotos)
                    DeleteWebPhotos();
                else
                    DeletePhotos();
            }
            // Taken even with nothing selected, so the key does not travel on to other handlers.
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain) {
            // Browse opens the photo like edit.
            if (hasSelectedPhoto() && PhotoHooks().OpenPhotoEditor)
                EditPhoto();
            return true;
        }
        // The list's own copy of card texts is not wanted: only web photos copy (their addresses).
        if (key->matches(QKeySequence::Copy)) {
            if (m_webPhotos)
                CopyPhotoUrls();
            return true;
        }
    }
    return pv::Frame::eventFilter(watched, event);
}

std::unique_ptr<TPvQjPhotoTagDragRecordControlObject> TframMyPhoto::NewDragObject() const
{
    // The cards are named as the source because the album tree accepts photo drags only from an
    // item view.
    auto object = std::make_unique<TPvQjPhotoTagDragRecordControlObject>(m_cards);
    for (std::int64_t id : SelectedPhotoIds())
        object->Keys << id;
    // The name last given to ShowTag.
    object->TagName = m_tagName;
    return object;
}

void TframMyPhoto::startDrag()
{
    std::unique_ptr<TPvQjPhotoTagDragRecordControlObject> object = NewDragObject();
    // Without a selected photo no drag begins.
    if (object->Keys.isEmpty())
        return;
    auto* drag = new QDrag(m_cards);
    // The mime data takes over the object and QDrag takes over the mime data, so neither is
    // deleted here.
    drag->setMimeData(new TPvQjDragRecordMimeData(std::move(object)));
    // Moving is the default action, which is also what the album tree sets when it accepts the
    // photos.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

// --- thumbnails

QPixmap TframMyPhoto::Thumbnail(std::int64_t photoId)
{
    if (QPixmap* kept = m_thumbnails.object(photoId))
        return *kept;
    FetchThumbnails({photoId});
    // Looked up again, because the fetch can end without an entry: there may be no data module, or
    // the picture may cost more than the whole cache holds. The card then shows an empty frame.
    QPixmap* kept = m_thumbnails.object(photoId);
    return kept ? *kept : QPixmap();
}

void TframMyPhoto::FetchThumbnails(const QList<std::int64_t>& photoIds)
{
    QList<std::int64_t> missing;
    for (std::int64_t id : photoIds)
        if (!m_thumbnails.contains(id))
            missing << id;
    // With everything in the cache the store is not asked at all, which keeps plain repaints
    // cheap.
    if (missing.isEmpty() || !dmPhotoAlbum)
        return;
    auto keep = [this](std::int64_t id, const QByteArray& bytes) {
        // A photo without bytes, or with unreadable ones, is kept as an empty picture, so it is
        // not asked for again on each repaint.
        auto* picture = new QPixmap;
        // The format comes from the bytes, whatever extension the row names.
        if (!bytes.isEmpty())
            picture->loadFromData(bytes);
        // Four bytes per pixel: 120 by 90 costs 43200. An empty picture would cost 0, so it is
        // counted as 1.
        const qsizetype cost = std::max<qsizetype>(1, qsizetype(picture->width()) * picture->height() * 4);
        // The cache owns the picture from here on and may drop older ones to make room.
        m_thumbnails.insert(id, picture, cost);
    };
    // One request for the cards in view; the module's single read when the store does not answer.
    TPvQjExecResultRec result;
    // Starts as failed, so that having no store leads to the same fallback as a store that does
    // not answer.
    result.Failed = true;
    QList<TPvQjPhotoThumbnailRec> read;
    if (IPvQjDBTaskPhoto* store = dmPhotoAlbum->GetPhotoStore()) {
        result.Failed = false;
        read = store->GetThumbnails(missing, result);
    }
    if (!result.Failed) {
        for (const TPvQjPhotoThumbnailRec& t : read)
            keep(t.PhotoId, t.Thumbnail);
        // Photos the store left out of its answer get an empty entry, or they would be requested
        // at every paint.
        for (std::int64_t id : missing)
            if (!m_thumbnails.contains(id))
                keep(id, {});
        return;
    }
    // The slow way: one read for each photo.
    for (std::int64_t id : missing)
        keep(id, dmPhotoAlbum->GetThumbnail(id));
}

// --- commands

void TframMyPhoto::NewPhoto()
{
    // Insert and a double click between cards come here without asking the action, so the hook is
    // tested again.
    if (PhotoHooks().NewPhoto)
        PhotoHooks().NewPhoto();
}

void TframMyPhoto::EditPhoto()
{
    // Opens the focused card only, however many are selected.
    const QVariant id = currentValue(kGridPhotoId);
    if (!id.isNull() && PhotoHooks().OpenPhotoEditor)
        PhotoHooks().OpenPhotoEditor(id.toLongLong());
}

void TframMyPhoto::SharePhotos()
{
    if (!PhotoHooks().SharePhotos)
        return;
    if (dmImageUploadMethod && !dmImageUploadMethod->HasConfiguredTargets()) {
        if (AskYesNo(tr("You have not yet set up your web album account. Do you want to set up now?"), this) == kMrYes
            && PhotoHooks().RunAccountWizard)
            PhotoHooks().RunAccountWizard(1, 0, 0);
        // Ends here even after the wizard has run; sharing has to be started again.
        return;
    }
    QList<std::int64_t> shared;
    int notDownloaded = 0;
    int selected = 0;
    {
        // The block ends the wait cursor before any of the questions below appear.
        pv::HourglassCursor wait;
        QModelIndexList rows = m_cards->selectionModel() ? m_cards->selectionModel()->selectedIndexes() : QModelIndexList();
        std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        for (const QModelIndex& index : rows) {
            ++selected;
            if (photoValueAt(index.row(), kGridShortCut).toInt() != 0)
                ++notDownloaded;
            else
                shared << photoIdAt(index.row());
        }
    }
    // Must come before the next test: with nothing selected both counts are 0, and the "not
    // downloaded" text would appear instead.
    if (selected == 0) {
        ShowInfoMessage(tr("Please select a photo to be shared."), this);
        return;
    }
    if (notDownloaded == selected) {
        ShowInfoMessage(tr("You can't share these photos because they are not downloaded yet."), this);
        return;
    }
    // With 5 selected and 2 not downloaded, the question names 2 and the remaining 3, and exactly
    // those 3 ids are in shared.
    if (notDownloaded > 0
        && AskYesNo(tr("You can't share %1 of the selected photos because they are not downloaded yet.\r\nDo you want to share the remaining %2 photos?")
                        .arg(notDownloaded)
                        .arg(selected - notDownloaded),
                    this)
               != kMrYes)
        return;
    PhotoHooks().SharePhotos(shared);
}

void TframMyPhoto::DeletePhotos()
{
    if (!dmPhotoAlbum || !m_cardModel)
        return;
    // Collected before anything is deleted, because each deletion changes the rows and with them
    // the selection.
    QList<std::int64_t> ids;
    {
        pv::HourglassCursor wait;
        ids = SelectedPhotoIds();
    }
    if (ids.isEmpty())
        return;
    const QString text = ids.size() == 1 ? tr("Do you want to delete \"%1\"?").arg(currentValue(kGridTitle).toString())
                                         : tr("%1 photos have been selected. Are you sure you want to delete all?").arg(ids.size());
    QPointer<TfrmPvJDlgDeletePhotoConfirmation> dialog = new TfrmPvJDlgDeletePhotoConfirmation(this);
    TPvQjFormGuard<TfrmPvJDlgDeletePhotoConfirmation> guard{dialog};
    if (dialog->Execute(text) != kMrYes)
        return;
    const bool localOnly = dialog->LocalOnly();
    // Local only: the rows are deleted here, one by one, and nothing goes to the hub.
    if (localOnly) {
        pv::HourglassCursor wait;
        for (std::int64_t id : ids)
            dmPhotoAlbum->DeleteLocalPhoto(*dmPhotoAlbum->cdsPhotoAlbum, id, true);
    } else {
        QList<TPvLkPMDeleteLocalPhotoInfoRec> photos;
        // The hub's record holds 32-bit ids, so each id is narrowed on the way.
        for (std::int64_t id : ids)
            photos << TPvLkPMDeleteLocalPhotoInfoRec{std::int32_t(id), 1};
        // The hub deletes the web copies first; the main window drops each row when its photo went.
        if (dmQeTaskManager)
            dmQeTaskManager->DeleteLocalPhotos(photos);
    }
    UpdateActions();
}

void TframMyPhoto::DeleteWebPhotos()
{
    // Only in web album mode do m_albumId and m_webNodeType describe the album to delete from.
    if (!dmPhotoAlbum || !m_cardModel || m_mode != WebAlbum)
        return;
    const QList<std::int64_t> ids = SelectedPhotoIds();
    if (ids.isEmpty())
        return;
    int method = 0;
    try {
        // Throws for a node type without an upload method; the command then ends before asking
        // anything.
        method = TdmPhotoAlbum::GetUploadMethod(m_webNodeType);
    } catch (const std::exception&) {
        return;
    }
    QString nodeName;
    // Without a controller the name stays empty and the question shows empty quotes in its place.
    if (m_onlineAlbum && m_onlineAlbum->Controller())
        m_onlineAlbum->GetNodeName(m_albumId, nodeName);
    const QString text = ids.size() == 1
                             ? tr("Are you sure that you want to delete \"%1\" from \"%2\"?").arg(currentValue(kGridName).toString(), nodeName)
                             : tr("%1 photos have been selected. \r\n\r\nAre you sure you want to delete all from server?").arg(ids.size());
    QPointer<TfrmPvJDeleteWebPhotoConfirmation> dialog = new TfrmPvJDeleteWebPhotoConfirmation(this);
    TPvQjFormGuard<TfrmPvJDeleteWebPhotoConfirmation> guard{dialog};
    if (dialog->Execute(text) != kMrYes)
        return;
    if (dialog->ThumbnailOnly()) {
        pv::HourglassCursor wait;
        // Removes just the photo's link to this web album from the local list; no request goes to
        // the hub.
        for (std::int64_t id : ids)
            dmPhotoAlbum->DeleteWebPhotoLink(*dmPhotoAlbum->cdsPhotoAlbum, id, m_albumId);
    } else {
        QList<TPvLkPMDeleteOnlinePhotoInfoRec> photos;
        // Each record names the photo, the web album and the upload method, so the hub needs
        // nothing more from this frame.
        for (std::int64_t id : ids)
            photos << TPvLkPMDeleteOnlinePhotoInfoRec{std::int32_t(id), m_albumId, std::uint8_t(method)};
        if (dmQeTaskManager)
            dmQeTaskManager->DeleteOnlinePhotos(photos);
    }
    UpdateActions();
}

void TframMyPhoto::BrowseOnlinePhoto()
{
    if (!dmPhotoAlbum || m_mode != WebAlbum)
        return;
    const QVariant id = currentValue(kGridPhotoId);
    if (id.isNull())
        return;
    QString url;
    // Account nodes find the address by photo and account id; any other node uses the web album id
    // stored in the focused row.
    switch (m_webNodeType) {
    case PvPhotoAlbumType::PhotoAccount: dmPhotoAlbum->GetPhotoUrlByPhotoAccount(id.toLongLong(), m_albumId, url); break;
    case PvPhotoAlbumType::FTPAccount: dmPhotoAlbum->GetPhotoUrlByFTPAccount(id.toLongLong(), m_albumId, url); break;
    case PvPhotoAlbumType::BlogAccount: dmPhotoAlbum->GetPhotoUrlByBlogAccount(id.toLongLong(), m_albumId, url); break;
    default:
        try {
            dmPhotoAlbum->GetPhotoUrl(id.toLongLong(), currentValue(kGridWebAlbumId).toLongLong(), m_webNodeType, url);
        } catch (const std::exception&) {
            // An empty address fails the check below, so after an error nothing is opened.
            url.clear();
        }
    }
    // Only web pages are opened: a stored address could name a file or a program.
    if (isGridWebAddress(url) && PhotoHooks().OpenURL)
        PhotoHooks().OpenURL(url.trimmed());
}

void TframMyPhoto::CopyPhotoUrls()
{
    if (!dmPhotoAlbum || !hasSelectedPhoto())
        return;
    QStringList urls;
    // In the order the photos were selected.
    for (const QModelIndex& index : m_cards->selectionModel()->selectedIndexes()) {
        QString url;
        try {
            dmPhotoAlbum->GetPhotoUrl(photoIdAt(index.row()), currentValue(kGridWebAlbumId).toLongLong(), m_webNodeType, url);
        } catch (const std::exception&) {
            url.clear();
        }
        // A photo without an address still adds an empty entry: if the second of three fails, two
        // separators stand in a row between the other two.
        urls << url;
    }
    // One blank line stands between addresses, with Windows line ends.
    QGuiApplication::clipboard()->setText(urls.join(QStringLiteral("\r\n\r\n")));
}
