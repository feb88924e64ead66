// The insert-picture wizard's selection page: the drop-down tree of web albums or tags, the photo

#include "photos/PvJCaptionedTableModel.h"
// cards of the chosen node (or the root list of a root node), "&Add Photo" and the set-up panel.
#include "photos/frmPvJWizardInsertAlbumPicture.h"

#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmOnlineAlbum.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/dmPhotoTag.h"
#include "photos/framOnlineAlbum.h"
#include "photos/framPhotoTag.h"
#include "photos/frmPvJWizardAddPhoto.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// These names are looked up in the cursor at run time by cursorValue, so they must match the
// dataset's field names exactly.
const QString kPhotoId = QStringLiteral("PQZJP_ID");
const QString kTitle = QStringLiteral("PQZJP_DESCRIPTION");
const QString kName = QStringLiteral("PQZJP_NAME");
const QString kWebAlbumId = QStringLiteral("PQZJWP_ALBUM_ID");

// Cards: the thumbnail's row, the title under it.
constexpr int kCardWidth = 130;
// The card is the thumbnail row plus 26 pixels for one line of title. The delegate's size hint,
// the view's grid and the row arithmetic in CardView::paintEvent share this height and kCardWidth;
// if one of them used other numbers, the thumbnails fetched would not be those of the cards
// painted.
constexpr int kCardHeight = TfrmPvJWizardInsertAlbumPicture::kThumbnailHeight + 26;
const QColor kSelectedCard(203, 218, 238);

// Nodes of these types are opened as a list of their children in tvWebAlbumRoot instead of as
// photo cards.
bool isContainerNode(int nodeType)
{
    return nodeType == PvPhotoAlbumType::Root || nodeType == PvPhotoAlbumType::PhotoAccount
           || nodeType == PvPhotoAlbumType::FTPAccount || nodeType == PvPhotoAlbumType::BlogAccount;
}

// Tags of these types are opened as a list of tags. AddPhotoClick asks the same question, because
// such a node shows no photos that would need reloading.
bool isTagRoot(int tagType)
{
    return tagType == PvPhotoTagType::Root || tagType == PvPhotoTagType::MyTags;
}

// Reads one field of a model row by going from row number to row id and from there to the cursor
// position, so nothing assumes that the two numberings agree. A missing model, a negative row, an
// id the cursor does not hold and a null field all give an invalid QVariant, which callers turn
// into 0 or an empty string.
QVariant cursorValue(const pv::DataTableModel* model, int row, const QString& field)
{
    if (!model || row < 0)
        return {};
    pv::DataCursor& list = model->cursor();
    const int position = list.positionOf(model->rowId(row));
    if (position < 0)
        return {};
    const pv::DataValue value = list.valueAt(position, list.fieldIndex(field));
    return value.isNull() ? QVariant() : value.toVariant();
}

} // namespace

class TPvJInsertPictureCardModel : public pv::DataTableModel {
public:
    // Only the photo id is handed to the base as a field. Title, name and album id are read
    // through cursorValue, so a new card text needs no extra model column.
    TPvJInsertPictureCardModel(pv::DataCursor& cursor, QObject* parent) : pv::DataTableModel(cursor, {kPhotoId}, parent) {}
};

namespace {

// One card: the thumbnail fitted in its row, the title under it, the selected colour behind.
class CardDelegate : public QStyledItemDelegate {
public:
    CardDelegate(TfrmPvJWizardInsertAlbumPicture* wizard, QObject* parent) : QStyledItemDelegate(parent), m_wizard(wizard) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kCardWidth, kCardHeight}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The card is drawn 2 pixels inside its grid cell on each side, which leaves a gap between
        // the selected backgrounds of neighbours.
        const QRect card = option.rect.adjusted(2, 2, -2, -2);
        const bool selected = option.state & QStyle::State_Selected;
        // The view uses the same painter for the following cards, so the pens set below must not
        // outlast this call.
        painter->save();
        if (selected)
            painter->fillRect(card, kSelectedCard);
        // Taking 8 off the row height leaves 4 pixels free above the square, which starts at
        // card.top() + 4, and about as many below it before the title begins.
        const int box = TfrmPvJWizardInsertAlbumPicture::kThumbnailHeight - 8;
        const QRect thumbBox(card.left() + (card.width() - box) / 2, card.top() + 4, box, box);
        // CardView::paintEvent has normally put this picture in the wizard's cache already. An id
        // it did not cover is fetched here on its own, in the middle of the paint.
        const QPixmap picture = m_wizard->Thumbnail(m_wizard->PhotoIdAt(index.row()));
        if (!picture.isNull()) {
            // The picture is scaled to fit with its proportions kept, then held to its own size so
            // that small ones are not blown up. In a box of 100 by 100, a 400 by 200 picture
            // becomes 100 by 50, while a 40 by 20 one would scale to 100 by 50 and is brought back
            // to 40 by 20.
            const QSize size = picture.size().scaled(thumbBox.size(), Qt::KeepAspectRatio).boundedTo(picture.size());
            painter->drawPixmap(QRect(thumbBox.left() + (thumbBox.width() - size.width()) / 2,
                                      thumbBox.top() + (thumbBox.height() - size.height()) / 2, size.width(), size.height()),
                                picture);
        } else {
            // A photo without a readable thumbnail gets an empty frame, so the card still shows
            // its place. The frame is one pixel smaller because drawRect paints its right and
            // bottom edges just outside the given size.
            painter->setPen(option.palette.color(QPalette::Mid));
            painter->drawRect(thumbBox.adjusted(0, 0, -1, -1));
        }
        const QRect titleRect(card.left() + 2, card.top() + TfrmPvJWizardInsertAlbumPicture::kThumbnailHeight, card.width() - 4,
                              card.height() - TfrmPvJWizardInsertAlbumPicture::kThumbnailHeight);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(m_wizard->TitleAt(index.row()), Qt::ElideRight, titleRect.width()));
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
            painter->drawRect(card.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

private:
    TfrmPvJWizardInsertAlbumPicture* m_wizard;
};

// The card grid; before a paint the thumbnails of the cards in view are read in one request.
class CardView : public QListView {
public:
    CardView(TfrmPvJWizardInsertAlbumPicture* wizard, QWidget* parent) : QListView(parent), m_wizard(wizard)
    {
        setObjectName(QStringLiteral("grdPhotos"));
        setViewMode(QListView::IconMode);
        setMovement(QListView::Static);
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setUniformItemSizes(true);
        // Cards are laid out in batches of 2000 with event processing between them, so a long
        // photo list does not block the window while it is arranged.
        setLayoutMode(QListView::Batched);
        setBatchSize(2000);
        setGridSize(QSize(kCardWidth, kCardHeight));
        setSpacing(0);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Scrolling per pixel makes the scroll bar count in pixels. paintEvent divides that value
        // by kCardHeight to find the first line in view, so scrolling per item would break its
        // sum.
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    }

protected:
    // Collects the ids of the cards in view, with some margin, and has them fetched together
    // before the base class paints. Without this the delegate would ask for each missing thumbnail
    // separately.
    void paintEvent(QPaintEvent* event) override
    {
        if (model() && model()->rowCount() > 0) {
            // Uniform cards left to right: the rows in view follow from the scroll position.
            const int columns = std::max(1, viewport()->width() / kCardWidth);
            // One line above the view is included as a margin. With a viewport 560 wide there are
            // 560 / 130 = 4 columns; scrolled down by five card heights, firstLine is 4 and the
            // rows start at 16.
            const int firstLine = std::max(0, verticalScrollBar()->value() / kCardHeight - 1);
            // The 3 extra lines cover the margin line above and the cards cut off at the top and
            // bottom. For a viewport three and a half cards high this gives 6 lines, so in the
            // same example the rows run from 16 to 39, or to the last photo if that comes sooner.
            const int lines = viewport()->height() / kCardHeight + 3;
            const int last = std::min(model()->rowCount(), (firstLine + lines) * columns);
            QList<std::int64_t> ids;
            for (int row = firstLine * columns; row < last; ++row)
                ids << m_wizard->PhotoIdAt(row);
            // Ids already in the cache are dropped there, so repainting the same cards makes no
            // new request.
            m_wizard->FetchThumbnails(ids);
        }
        QListView::paintEvent(event);
    }

private:
    TfrmPvJWizardInsertAlbumPicture* m_wizard;
};

// Makes a flat, read-only list without a model. The caller sets the model only if the matching
// data module exists, so code using these views has to allow for none.
QTreeView* rootList(QWidget* parent, const char* name)
{
    auto* list = new QTreeView(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    return list;
}

} // namespace

// Builds the page once. Parts that depend on a data module are created only if that module exists,
// which is why the other methods test framWebAlbum, framTag and the models before using them.
void TfrmPvJWizardInsertAlbumPicture::buildSelectionPage()
{
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("tsPhotoSelection"));
    m_selectionPage = AddPage(page);
    auto* layout = new QVBoxLayout(page);

    auto* top = new QHBoxLayout;
    cbAlbum = new QToolButton(page);
    cbAlbum->setObjectName(QStringLiteral("cbAlbum"));
    cbAlbum->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cbAlbum->setArrowType(Qt::NoArrow);
    cbAlbum->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cbAlbum->setMinimumWidth(240);
    connect(cbAlbum, &QToolButton::clicked, this, &TfrmPvJWizardInsertAlbumPicture::openDropDown);
    btnAddPhoto = new QPushButton(QStringLiteral("&Add Photo"), page);
    btnAddPhoto->setObjectName(QStringLiteral("btnAddPhoto"));
    connect(btnAddPhoto, &QPushButton::clicked, this, &TfrmPvJWizardInsertAlbumPicture::AddPhotoClick);
    top->addWidget(cbAlbum, 1);
    top->addWidget(btnAddPhoto);
    layout->addLayout(top);

    // The drop-down: the web album tree or the tag tree, as wide as the box and 200 high.
    pnlDropDown = new QFrame(this, Qt::Popup);
    pnlDropDown->setObjectName(QStringLiteral("pnlDropDown"));
    pnlDropDown->setFrameShape(QFrame::Box);
    // Both trees sit in one stack, and showSelectionPage brings forward the one that fits the
    // current mode.
    auto* trees = new QStackedLayout(pnlDropDown);
    trees->setContentsMargins(1, 1, 1, 1);
    if (dmImageUploadMethod) {
        framWebAlbum = new TframOnlineAlbum(pnlDropDown, 0);
        framWebAlbum->SetIncludeTaskList(false);
        framWebAlbum->SetFilterKind(1);
        framWebAlbum->SetShowHeaders(false);
        framWebAlbum->SetShowBorder(false);
        trees->addWidget(framWebAlbum);
        // Moving the focus in the tree is enough to load the node's photos; no click is needed.
        framWebAlbum->OnFocusedAlbumChanged = [this](int, int) { RefreshSelectionPage(); };
        // RefreshSelectionPage hides the panel as its last steps, but it may return early, so the
        // click closes the panel itself as well.
        framWebAlbum->OnAlbumClick = [this](const TPvLkSelectedAlbumRec&) {
            RefreshSelectionPage();
            pnlDropDown->hide();
        };
        framWebAlbum->Tree()->installEventFilter(this);
    }
    if (dmPhotoTag) {
        framTag = new TframPhotoTag(pnlDropDown, 1);
        framTag->SetShowRoot(false);
        framTag->SetShowHeaders(false);
        framTag->SetShowBorder(false);
        framTag->SetShowDeleteColumn(false);
        framTag->SetSelectionMode(false);
        trees->addWidget(framTag);
        framTag->OnTagFocused = [this](const QString&, int) { RefreshSelectionPage(); };
        framTag->OnTagClick = [this] {
            RefreshSelectionPage();
            pnlDropDown->hide();
        };
        framTag->Tree()->installEventFilter(this);
    }

    stkGrid = new QStackedWidget(page);
    stkGrid->setObjectName(QStringLiteral("stkGrid"));
    grdPhotos = new CardView(this, stkGrid);
    grdPhotos->setItemDelegate(new CardDelegate(this, grdPhotos));
    // An item view receives its mouse events on the viewport, so a double click on empty space can
    // only be caught there.
    grdPhotos->viewport()->installEventFilter(this);
    grdPhotos->installEventFilter(this);
    stkGrid->addWidget(grdPhotos);
    if (dmPhotoAlbum && dmPhotoAlbum->cdsPhotoAlbumClone) {
        // The model sits on the clone cursor that belongs to dmPhotoAlbum. RefreshSelectionPage
        // loads each node's photos into that same cursor, so the grid keeps one model while the
        // user moves between nodes.
        m_cardModel = new TPvJInsertPictureCardModel(*dmPhotoAlbum->cdsPhotoAlbumClone, this);
        grdPhotos->setModel(m_cardModel);
    }
    connect(grdPhotos, &QAbstractItemView::doubleClicked, this, &TfrmPvJWizardInsertAlbumPicture::cardDoubleClicked);
    tvTagRoot = rootList(stkGrid, "tvTagRoot");
    tvWebAlbumRoot = rootList(stkGrid, "tvWebAlbumRoot");
    stkGrid->addWidget(tvTagRoot);
    stkGrid->addWidget(tvWebAlbumRoot);
    if (dmPhotoTag) {
        // A list of its own: the root's filter must not touch the tree's.
        m_tagRootController = dmPhotoTag->NewController(false);
        // Fields and captions pair up by position: the type column has no caption, the name column
        // is headed "Tag".
        m_tagRootModel = new TPvJCaptionedTableModel(m_tagRootController->DataSource(), {QStringLiteral("TagType"), QStringLiteral("TagName")},
                                            {QString(), QStringLiteral("Tag")}, this);
        tvTagRoot->setModel(m_tagRootModel);
    }
    if (dmImageUploadMethod) {
        // The root list has an album module to itself, so that FilterChildren can narrow it
        // without being called on the one behind the drop-down tree.
        m_webAlbumRoot = std::make_unique<TdmOnlineAlbum>();
        if (m_webAlbumRoot->Controller()) {
            m_webAlbumRootModel = new TPvJCaptionedTableModel(m_webAlbumRoot->GetDataSource(), {QStringLiteral("ImageIndex"), QStringLiteral("Name")},
                                                     {QString(), QStringLiteral("Web Album")}, this);
            tvWebAlbumRoot->setModel(m_webAlbumRootModel);
        }
    }
    // Both lists share one handler; openRootRow tells them apart by the wizard's mode.
    for (QTreeView* list : {tvTagRoot, tvWebAlbumRoot})
        connect(list, &QAbstractItemView::doubleClicked, this, &TfrmPvJWizardInsertAlbumPicture::openRootRow);
    layout->addWidget(stkGrid, 1);

    pnlSetup = new QFrame(page);
    pnlSetup->setObjectName(QStringLiteral("pnlSetup"));
    pnlSetup->setFrameShape(QFrame::Box);
    auto* setup = new QHBoxLayout(pnlSetup);
    setup->addWidget(new QLabel(QStringLiteral("Set up Web Album."), pnlSetup), 1);
    btnSetup = new QPushButton(QStringLiteral("&Setup"), pnlSetup);
    btnSetup->setObjectName(QStringLiteral("btnSetup"));
    connect(btnSetup, &QPushButton::clicked, this, &TfrmPvJWizardInsertAlbumPicture::SetupClick);
    setup->addWidget(btnSetup);
    // The panel starts hidden, and updateSetupPanel decides each time the page is shown whether it
    // is needed.
    pnlSetup->hide();
    layout->addWidget(pnlSetup);

    cbSelectionProperties =
        new QCheckBox(QStringLiteral("Let me customize picture size and other properties before inserting"), page);
    cbSelectionProperties->setObjectName(QStringLiteral("cbSelectionProperties"));
    layout->addWidget(cbSelectionProperties);
}

// Picks the starting node, brings the right tree forward, shows the page and then fills it. The
// order matters: RefreshSelectionPage does nothing while this page is not the active one, so a
// refresh set off by choosing the node may be lost, and the call after ShowPage is the one to rely
// on.
void TfrmPvJWizardInsertAlbumPicture::showSelectionPage()
{
    if (webAlbumMode()) {
        cbAlbum->setToolTip(QStringLiteral("Select a photo from web album or Add a new one on-the-fly"));
        cbAlbum->setAccessibleName(QStringLiteral("Web Album"));
        if (framWebAlbum) {
            framWebAlbum->SetFilterKind(1);
            framWebAlbum->SelectDefaultAccount();
        }
    } else {
        cbAlbum->setToolTip(QStringLiteral("Select a picture from tag or Add a new one on-the-fly"));
        cbAlbum->setAccessibleName(QStringLiteral("Tag"));
        // The tag the page opens on: all photos.
        if (framTag)
            framTag->SelectTag(PvPhotoTagType::AllPhotos, QString());
    }
    if (auto* trees = qobject_cast<QStackedLayout*>(pnlDropDown->layout())) {
        QWidget* tree = webAlbumMode() ? static_cast<QWidget*>(framWebAlbum) : static_cast<QWidget*>(framTag);
        // The tree is missing when its data module is, and the stack then stays as it was.
        if (tree)
            trees->setCurrentWidget(tree);
    }
    TPvQjPageInfoRec page;
    page.PageIndex = m_selectionPage;
    page.Title = webAlbumMode() ? QStringLiteral("Web Album Photo") : QStringLiteral("Tag Photo");
    page.Description = webAlbumMode() ? QStringLiteral("Select a photo from web album or Add a new one on-the-fly")
                                      : QStringLiteral("Select a picture from tag or Add a new one on-the-fly");
    // This caption is provisional: the refresh at the end changes it to "&Open" when the starting
    // node shows a root list.
    pageButtons(page, QStringLiteral("&Insert"));
    page.FocusControl = grdPhotos;
    ShowPage(page);
    updateSetupPanel();
    RefreshSelectionPage();
}

// Tags need no account, so tag mode leaves everything enabled. In web album mode a missing upload
// module counts as not configured. openDropDown and AddPhotoClick test the enabled states set
// here, so they also govern calls that do not come from a click on the button.
void TfrmPvJWizardInsertAlbumPicture::updateSetupPanel()
{
    if (!webAlbumMode()) {
        pnlSetup->hide();
        cbAlbum->setEnabled(true);
        btnAddPhoto->setEnabled(true);
        return;
    }
    const bool configured = dmImageUploadMethod && dmImageUploadMethod->HasConfiguredTargets();
    cbAlbum->setEnabled(configured);
    btnAddPhoto->setEnabled(configured);
    pnlSetup->setVisible(!configured);
}

// Empties the photo cursor and takes the models apart. Each view lets go of its model before the
// model is deleted, and the tag controller is removed only after the model that reads its data
// source is gone. Afterwards CardCount gives 0 and the row lookups find nothing.
void TfrmPvJWizardInsertAlbumPicture::clearPhotoList()
{
    if (dmPhotoAlbum && dmPhotoAlbum->cdsPhotoAlbumClone)
        dmPhotoAlbum->cdsPhotoAlbumClone->table().emptyTable();
    if (grdPhotos && m_cardModel) {
        grdPhotos->setModel(nullptr);
        delete m_cardModel;
        m_cardModel = nullptr;
    }
    if (tvTagRoot && m_tagRootModel) {
        tvTagRoot->setModel(nullptr);
        delete m_tagRootModel;
        m_tagRootModel = nullptr;
    }
    if (m_tagRootController && dmPhotoTag) {
        dmPhotoTag->RemoveController(m_tagRootController);
        m_tagRootController = nullptr;
    }
    if (tvWebAlbumRoot && m_webAlbumRootModel) {
        tvWebAlbumRoot->setModel(nullptr);
        delete m_webAlbumRootModel;
        m_webAlbumRootModel = nullptr;
    }
}

// Brings the page in line with the focused tree node: it loads photo cards or filters a root list,
// shows the matching view, sets the button caption and makes sure something is current. Nearly
// every action on the page ends here.
void TfrmPvJWizardInsertAlbumPicture::RefreshSelectionPage()
{
    // Tree callbacks lead back into this method, so a call that arrives while one is running is
    // ignored instead of reloading the cursor halfway through.
    static thread_local bool refreshing = false;
    if (refreshing || !IsActivePage(m_selectionPage) || !dmPhotoAlbum)
        return;
    refreshing = true;
    // The flag is cleared by a destructor so that the early return for root lists, or an
    // exception, cannot leave it set and block later refreshes.
    const struct Reset {
        ~Reset() { refreshing = false; }
    } reset;
    pv::DataCursor* photos = dmPhotoAlbum->cdsPhotoAlbumClone.get();
    QWidget* shown = grdPhotos;
    bool open = false;
    if (webAlbumMode()) {
        TPvLkSelectedAlbumRec node;
        if (framWebAlbum)
            framWebAlbum->GetFocusedAlbum(node);
        // The node's id and type are kept because finishSelection needs them to ask for the
        // photos' addresses.
        m_nodeId = node.Id;
        m_nodeType = node.Type;
        cbAlbum->setText(node.Id == 0 ? QStringLiteral("(No Web Album)") : node.Name);
        // Id 0 means that no album is focused. The cursor is emptied so that the cards of the
        // previous node do not stay on show and get inserted.
        if (node.Id == 0) {
            if (photos)
                photos->table().emptyTable();
        } else if (isContainerNode(node.Type) && m_webAlbumRoot && m_webAlbumRoot->Controller()) {
            // This needs the separate root module. Without it a container node falls through to
            // the next branch and is opened as a photo list.
            m_webAlbumRoot->FilterChildren(node.Id, false);
            shown = tvWebAlbumRoot;
            open = true;
        } else if (photos) {
            dmPhotoAlbum->OpenPickerTargetPhotoList(*photos, node.Id, node.Type);
        }
    } else {
        const QString name = framTag ? framTag->GetFocusedTagName() : QString();
        const int type = framTag ? framTag->GetFocusedTagType() : PvPhotoTagType::AllPhotos;
        m_nodeType = type;
        cbAlbum->setText(name);
        if (isTagRoot(type) && m_tagRootController) {
            // One controller serves both root nodes, so the exclusion is set anew on each visit:
            // Root leaves out the kRootAndUserTags types, any other root tag the kRootAndSets
            // types.
            m_tagRootController->ExcludeTagTypes(type == PvPhotoTagType::Root ? PvPhotoTagType::kRootAndUserTags
                                                                              : PvPhotoTagType::kRootAndSets);
            shown = tvTagRoot;
            open = true;
        } else if (photos) {
            dmPhotoAlbum->OpenPickerTagPhotoList(*photos, name, type);
        }
    }
    stkGrid->setCurrentWidget(shown);
    SetNextCaption(0, open ? QStringLiteral("&Open") : QStringLiteral("&Insert"));
    pnlDropDown->hide();
    if (open) {
        auto* list = static_cast<QTreeView*>(shown);
        // The first row becomes current only if no row is, so a refresh does not move the user's
        // place in the list.
        if (list->model() && list->model()->rowCount() > 0 && !list->currentIndex().isValid())
            list->setCurrentIndex(list->model()->index(0, 0));
        return;
    }
    // The focused card is selected when none is.
    auto* selection = grdPhotos->selectionModel();
    // A selection that is still there after loading is left alone, which keeps a multiple
    // selection through a refresh of the same node. The model is tested because clearPhotoList may
    // have removed it.
    if (selection && m_cardModel && m_cardModel->rowCount() > 0 && !selection->hasSelection()) {
        QModelIndex current = grdPhotos->currentIndex();
        if (!current.isValid())
            current = m_cardModel->index(0, 0);
        selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    }
}

bool TfrmPvJWizardInsertAlbumPicture::ShowsRootList() const
{
    return stkGrid->currentWidget() != grdPhotos;
}

int TfrmPvJWizardInsertAlbumPicture::CardCount() const
{
    return m_cardModel ? m_cardModel->rowCount() : 0;
}

// Gives 0 for a row that cannot be read, since an invalid QVariant converts to 0.
std::int64_t TfrmPvJWizardInsertAlbumPicture::PhotoIdAt(int row) const
{
    return cursorValue(m_cardModel, row, kPhotoId).toLongLong();
}

// The description comes first; the photo's name stands in when it is empty or null.
QString TfrmPvJWizardInsertAlbumPicture::TitleAt(int row) const
{
    const QString title = cursorValue(m_cardModel, row, kTitle).toString();
    return title.isEmpty() ? cursorValue(m_cardModel, row, kName).toString() : title;
}

// The selection model reports cards in no useful order, so they are sorted by row: cards picked as
// 5, 1, 3 are returned as 1, 3, 5. finishSelection sorts in the same way and relies on both orders
// being equal.
QList<std::int64_t> TfrmPvJWizardInsertAlbumPicture::SelectedPhotoIds() const
{
    QList<std::int64_t> ids;
    if (!grdPhotos->selectionModel())
        return ids;
    QModelIndexList rows = grdPhotos->selectionModel()->selectedIndexes();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows)
        ids << PhotoIdAt(index.row());
    return ids;
}

// A cached entry may be a null pixmap, meaning that the photo was tried and has no readable
// picture; it is returned as it is and not fetched again. If nothing could be fetched at all,
// value() also gives a null pixmap.
QPixmap TfrmPvJWizardInsertAlbumPicture::Thumbnail(std::int64_t photoId)
{
    auto kept = m_thumbnails.constFind(photoId);
    if (kept != m_thumbnails.constEnd())
        return *kept;
    FetchThumbnails({photoId});
    return m_thumbnails.value(photoId);
}

// Fills the cache for the ids it does not hold yet, in one request to the photo store where
// possible. With no photo module nothing is cached, so a later call tries again.
void TfrmPvJWizardInsertAlbumPicture::FetchThumbnails(const QList<std::int64_t>& photoIds)
{
    QList<std::int64_t> missing;
    for (std::int64_t id : photoIds)
        if (!m_thumbnails.contains(id))
            missing << id;
    if (missing.isEmpty() || !dmPhotoAlbum)
        return;
    QHash<std::int64_t, QByteArray> bytes;
    TPvQjExecResultRec result;
    if (IPvQjDBTaskPhoto* store = dmPhotoAlbum->GetPhotoStore()) {
        for (const TPvQjPhotoThumbnailRec& t : store->GetThumbnails(missing, result))
            bytes.insert(t.PhotoId, t.Thumbnail);
    }
    // If there is no store or the joint request failed, each photo is read singly. All missing ids
    // are read again, and insert replaces whatever a failed request had already delivered.
    if (result.Failed || !dmPhotoAlbum->GetPhotoStore())
        for (std::int64_t id : missing)
            bytes.insert(id, dmPhotoAlbum->GetThumbnail(id));
    for (std::int64_t id : missing) {
        QPixmap picture;
        // The format comes from the bytes, whatever extension the row names.
        const QByteArray data = bytes.value(id);
        if (!data.isEmpty())
            picture.loadFromData(data);
        // Null pictures are stored too. Otherwise a photo without a thumbnail would be requested
        // again at each repaint.
        m_thumbnails.insert(id, picture);
    }
}

// Turns the selected cards into the wizard's result. False means that nothing was selected and the
// user has been told; m_selection is then left untouched.
bool TfrmPvJWizardInsertAlbumPicture::finishSelection()
{
    const QList<std::int64_t> ids = SelectedPhotoIds();
    if (CardCount() == 0 || ids.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please select a photo to insert."), this);
        return false;
    }
    m_selection.PhotoIds.clear();
    m_selection.Sources.clear();
    for (std::int64_t id : ids)
        m_selection.PhotoIds << std::int32_t(id);
    if (webAlbumMode()) {
        // Each photo's address on the web album it is shown under.
        QModelIndexList rows = grdPhotos->selectionModel()->selectedIndexes();
        std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        // The rows are walked in the order used for PhotoIds above, so the entry at a given place
        // in Sources belongs to the photo at the same place. In tag mode Sources stays empty.
        for (const QModelIndex& index : rows) {
            QString url;
            // The row's own album is used if it names one, otherwise the focused node: a row with
            // a null album id shown under node 12 is looked up with 12.
            const qint64 album = cursorValue(m_cardModel, index.row(), kWebAlbumId).toLongLong();
            dmPhotoAlbum->GetPhotoUrl(PhotoIdAt(index.row()), album != 0 ? album : m_nodeId, m_nodeType, url);
            // The address is added whatever GetPhotoUrl left in it, because skipping one would
            // shift the later addresses to the wrong photos.
            m_selection.Sources << url;
        }
    }
    fillSelection(webAlbumMode() ? 1 : 0);
    return true;
}

// Opening a row moves the tree to that node and leaves it to RefreshSelectionPage whether another
// list or photo cards follow. The last call matters when the tree raised no focus change of its
// own.
void TfrmPvJWizardInsertAlbumPicture::openRootRow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    if (webAlbumMode()) {
        // A null id arrives as an invalid value and is not located, so it cannot be mistaken for
        // node 0.
        const QVariant id = cursorValue(m_webAlbumRootModel, index.row(), QStringLiteral("Id"));
        if (framWebAlbum && id.isValid())
            framWebAlbum->Locate(id.toInt());
    } else {
        const QString name = cursorValue(m_tagRootModel, index.row(), QStringLiteral("TagName")).toString();
        const int type = cursorValue(m_tagRootModel, index.row(), QStringLiteral("TagType")).toInt();
        if (framTag)
            framTag->SelectTag(type, name);
    }
    RefreshSelectionPage();
}

void TfrmPvJWizardInsertAlbumPicture::cardDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // A double click on a card within a multiple selection keeps the whole selection; on any other
    // card it selects just that one. Then it acts like the Next button.
    if (!grdPhotos->selectionModel()->isSelected(index))
        grdPhotos->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    NextClick();
}

void TfrmPvJWizardInsertAlbumPicture::openDropDown()
{
    if (!cbAlbum->isEnabled())
        return;
    // The popup is a window, so the lower left corner of the box is converted to screen
    // coordinates.
    pnlDropDown->setGeometry(QRect(cbAlbum->mapToGlobal(QPoint(0, cbAlbum->height())), QSize(cbAlbum->width(), 200)));
    pnlDropDown->show();
    // Scrolling to the focused node comes after show(), once the tree has its place and size.
    if (webAlbumMode() && framWebAlbum)
        framWebAlbum->MakeFocusedNodeVisible();
}

void TfrmPvJWizardInsertAlbumPicture::AddPhotoClick()
{
    // A double click on empty grid space comes here too and bypasses the button, so the disabled
    // state has to be checked.
    if (!btnAddPhoto->isEnabled())
        return;
    if (webAlbumMode()) {
        int albumId = 0;
        std::int64_t lastPhotoId = 0;
        if (!TfrmPvJWizardAddPhoto::Execute(2, albumId, lastPhotoId, this))
            return;
        if (dmImageUploadMethod)
            dmImageUploadMethod->Refresh();
        RefreshSelectionPage();
        // After the reload the new photo is selected if the current node lists it; otherwise the
        // selection made by the refresh stands.
        for (int row = 0; row < CardCount(); ++row)
            if (PhotoIdAt(row) == lastPhotoId)
                grdPhotos->selectionModel()->setCurrentIndex(m_cardModel->index(row, 0), QItemSelectionModel::ClearAndSelect);
        return;
    }
    QString tagName;
    // With a root tag focused the page lists tags and not photos, so there is nothing to reload.
    if (!TfrmPvJWizardAddPhoto::ExecuteForTag(tagName, this) || !framTag || isTagRoot(framTag->GetFocusedTagType()))
        return;
    RefreshSelectionPage();
}

// The module is refreshed before updateSetupPanel because that method asks it whether a target is
// configured now. This runs even if no hook is set or the account wizard changed nothing.
void TfrmPvJWizardInsertAlbumPicture::SetupClick()
{
    if (PhotoHooks().RunAccountWizard)
        PhotoHooks().RunAccountWizard(1, 0, 0);
    if (dmImageUploadMethod)
        dmImageUploadMethod->Refresh();
    updateSetupPanel();
    if (framWebAlbum)
        framWebAlbum->SelectDefaultAccount();
    RefreshSelectionPage();
}

bool TfrmPvJWizardInsertAlbumPicture::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdPhotos->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // A double click on empty grid space adds a photo.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only empty space is handled here. A double click on a card passes on to the view, which
        // reports it to cardDoubleClicked.
        if (!grdPhotos->indexAt(mouse->position().toPoint()).isValid()) {
            AddPhotoClick();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
        // Return in either tree accepts the focused node just as a click does.
        if ((framWebAlbum && watched == framWebAlbum->Tree()) || (framTag && watched == framTag->Tree())) {
            RefreshSelectionPage();
            pnlDropDown->hide();
            return true;
        }
    }
    // In the address box both Enter keys act as Next. Returning true ends the key event here, so
    // it is not handled a second time.
    if (watched == edtURL && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            NextClick();
            return true;
        }
    }
    return TfrmPvQjWizard::eventFilter(watched, event);
}
