/*
 * Shows the rows of a blog list controller as a tree with check boxes, glyph buttons and links,
 * and turns clicks and keys into controller calls. Rows travel from the controller's view cursor
 * through a data tree model and a proxy that decides text, icons and fonts, to the view; a
 * delegate sends clicks back to the frame. Most actions work on the controller's focused node, so
 * the frame moves the cursor to the clicked row before it acts. Without the article module there
 * is no controller and no model, and the methods then do nothing or return an empty answer. A
 * panel with a setup button takes the place of the tree while the view holds no account.
 */
#include "publishing/framSelectBlogListTree.h"

#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmMyArticle.h"
#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "core/dmImages.h"
#include "core/db/PvQjDataClasses.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "platform/data/DataTreeModel.h"
#include "task_hub/frmPvJDlgSetScheduleTime.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <unordered_map>

namespace framSelectBlogListTreeLocal {

using Tree = TframSelectBlogListTree;

// Frame kinds to the controller's view types; kinds not listed only store the kind.
int controllerViewType(int kind)
{
    // The numbers do not run in step: kind 2 gives view 3 and kind 3 gives view 2, while 12 and 13
    // stay as they are. The -1 makes SetViewKind return after it has stored the kind, leaving the
    // controller's view as it was.
    switch (kind) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    case 7: return 8;
    case 8: return 9;
    case 9: return 10;
    case 10: return 11;
    case 11: return 14;
    case 12: return 12;
    case 13: return 13;
    case 14: return 15;
    case 15: return 16;
    default: return -1;
    }
}

// The controller's table field each column reads (buttons read the id).
const QStringList& columnFields()
{
    // The position in this list is the column number: toggleSelection writes to the field found at
    // the clicked column, so the order must follow the column constants. A new column needs its
    // entry at the same place.
    static const QStringList fields = {
        QStringLiteral("Name"),           QStringLiteral("BlogListStatus"),        QStringLiteral("Permalink"),
        QStringLiteral("Selected"),       QStringLiteral("GetTemplateSelection"),  QStringLiteral("BlogListType"),
        QStringLiteral("MediaUploadRequirement"), QStringLiteral("Id"),           QStringLiteral("Id"),
        QStringLiteral("PhotoStorageName"), QStringLiteral("SupportNewMedia"),    QStringLiteral("TemplateExist"),
        QStringLiteral("WantBold"),       QStringLiteral("DisplayScheduleInfo"),   QStringLiteral("Id"),
        QStringLiteral("Id"),
    };
    return fields;
}

// These are the four columns that buttonClicked has a case for. The delegate uses this test both
// to paint a button and to accept a click, so a new button column has to be added here and there.
bool isButtonColumn(int column)
{
    return column == Tree::colAssignTarget || column == Tree::colRemoveTarget || column == Tree::colClearTime
        || column == Tree::colSetTime;
}

// Both columns hold a boolean field that toggleSelection can flip, and their box shows on blog
// lists only.
bool isCheckColumn(int column)
{
    return column == Tree::colSelected || column == Tree::colTemplateSelection;
}

QString storagePrefix(int mediaKind)
{
    // The media kind is the index, and a kind outside 0 to 3 falls back to Photo. Kind 2 gives
    // "Video", from which hasTarget builds the field name "VideoStorageId".
    static const char* const kMedia[] = {"Photo", "Music", "Video", "Misc"};
    return mediaKind >= 0 && mediaKind < 4 ? QString::fromLatin1(kMedia[mediaKind]) : QStringLiteral("Photo");
}

QIcon image16(int index)
{
    // The index can come from the data, so a missing image module or an index outside the list
    // gives an empty icon instead of a failed lookup.
    if (!dmImages || !dmImages->cximgl16x16.isValidIndex(index))
        return {};
    return QIcon(QPixmap::fromImage(dmImages->cximgl16x16.image(index)));
}

QIcon standardIcon(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}

// The tree's look over the controller's rows: captions, check boxes on blog lists only, icons,
// bold nodes, button glyphs and hints.
class TreeModel : public QIdentityProxyModel {
public:
    TreeModel(Tree& frame, pv::DataTreeModel& source) : QIdentityProxyModel(&frame), m_frame(frame), m_source(source)
    {
        setSourceModel(&source);
    }

    // The proxy keeps the source's shape, so mapping the index back is enough to reach the row id
    // that the cursor and the table use.
    pv::RowId rowOf(const QModelIndex& index) const { return m_source.rowId(mapToSource(index)); }
    // Cells are painted often: the field positions are looked up once.
    pv::DataValue value(const QModelIndex& index, const QString& field) const
    {
        const pv::DataTable& table = m_source.cursor().table();
        // An unknown field name throws on its first use. A position is never looked up again, so
        // the table's field order must stay the same as long as this model lives.
        auto at = m_fields.find(field);
        if (at == m_fields.end())
            at = m_fields.emplace(field, table.fieldIndexOrThrow(field)).first;
        return table.value(rowOf(index), at->second);
    }
    // The kind decides nearly everything a row shows: check boxes, buttons and schedule text exist
    // only where it is a blog list.
    int kindOf(const QModelIndex& index) const { return int(value(index, QStringLiteral("BlogListType")).toInt()); }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QIdentityProxyModel::headerData(section, orientation, role);
        switch (section) {
        case Tree::colName: return QStringLiteral("Web Jotara");
        case Tree::colHomepage: return QStringLiteral("Homepage");
        case Tree::colAlbumName: return QStringLiteral("File Upload Storage");
        case Tree::colScheduleDate: return QStringLiteral("Schedule Date");
        // Columns not named here get an empty caption, so the narrow glyph columns show no column
        // number from the base model.
        default: return QString();
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Cells are not marked as user checkable, so Qt's own delegate code does not flip a box.
        // Toggling goes through ButtonDelegate::editorEvent and toggleSelection, which also move
        // the focus and notify the owner.
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int kind = kindOf(index);
        const bool blogList = PvBlogListKind::IsBlogList(kind);
        const bool account = PvBlogListKind::IsAccount(kind);
        switch (index.column()) {
        case Tree::colName: return nameData(index, kind, blogList, role);
        case Tree::colStatus:
            // Only status 1 gets the tick; other values leave the cell empty.
            if (role == Qt::DecorationRole && value(index, QStringLiteral("BlogListStatus")).toInt() == 1)
                return standardIcon(QStyle::SP_DialogApplyButton);
            return {};
        case Tree::colHomepage:
            if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
                return value(index, QStringLiteral("Permalink")).toString();
            if (role == Qt::ForegroundRole)
                return m_frame.palette().brush(QPalette::Link);
            if (role == Qt::FontRole) {
                QFont font = m_frame.font();
                font.setUnderline(true);
                return font;
            }
            return {};
        case Tree::colSelected:
        case Tree::colTemplateSelection:
            // A row that is no blog list returns a null state. The delegate takes that null as "no
            // box here" and does not toggle on a click.
            if (role == Qt::CheckStateRole && blogList)
                return value(index, columnFields().at(index.column())).toBool() ? Qt::Checked : Qt::Unchecked;
            return {};
        case Tree::colListType: return role == Qt::DisplayRole ? QVariant(kind) : QVariant();
        case Tree::colUploadStatus:
            // A requirement below 1 shows nothing. From 1 up, an account gets the folder icon and
            // other rows get the file icon.
            if (role != Qt::DecorationRole || value(index, QStringLiteral("MediaUploadRequirement")).toInt() < 1)
                return {};
            return standardIcon(account ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
        case Tree::colAssignTarget:
            // Empty data for a row that is no blog list has two effects in the delegate: no button
            // is painted, and a click on the cell is not taken as a button press.
            if (!blogList)
                return {};
            if (role == Qt::DecorationRole)
                return standardIcon(hasTarget(index) ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
            if (role == Qt::ToolTipRole) {
                // The tooltip doubles as the explanation for the greyed button: a non-empty reason
                // is what makes the delegate paint it disabled.
                const QString reason = m_frame.AssignTargetUnavailableReason();
                return reason.isEmpty() ? QStringLiteral("Assign Online Storage") : reason;
            }
            return {};
        case Tree::colRemoveTarget:
            // The button shows on each blog list, whether or not a target is set; it does not
            // depend on hasTarget.
            if (blogList && role == Qt::DecorationRole)
                return standardIcon(QStyle::SP_DialogDiscardButton);
            return {};
        case Tree::colAlbumName:
            if (role == Qt::DisplayRole)
                return value(index, QStringLiteral("PhotoStorageName")).toString();
            // Only blog lists take storage: an account has none to warn of.
            if (role == Qt::DecorationRole && blogList && value(index, QStringLiteral("PhotoStorageName")).toString().isEmpty())
                return standardIcon(QStyle::SP_MessageBoxWarning);
            return {};
        case Tree::colSupportNewMedia:
            if (role == Qt::DecorationRole && blogList && value(index, QStringLiteral("SupportNewMedia")).toBool())
                return standardIcon(QStyle::SP_MediaPlay);
            return {};
        case Tree::colTemplateExist:
            return role == Qt::DisplayRole ? QVariant(value(index, QStringLiteral("TemplateExist")).toBool()) : QVariant();
        case Tree::colWantBold:
            return role == Qt::DisplayRole ? QVariant(value(index, QStringLiteral("WantBold")).toBool()) : QVariant();
        case Tree::colScheduleDate:
            return role == Qt::DisplayRole && blogList ? QVariant(value(index, QStringLiteral("DisplayScheduleInfo")).toString()) : QVariant();
        case Tree::colClearTime:
            if (!blogList)
                return {};
            if (role == Qt::DecorationRole)
                return standardIcon(QStyle::SP_DialogResetButton);
            if (role == Qt::ToolTipRole)
                return QStringLiteral("Clear time to publish");
            return {};
        case Tree::colSetTime:
            if (!blogList)
                return {};
            if (role == Qt::DecorationRole)
                return standardIcon(QStyle::SP_FileDialogDetailedView);
            if (role == Qt::ToolTipRole)
                return QStringLiteral("Set time to publish");
            return {};
        default: return {};
        }
    }

    // Makes the protected reset calls of the base class available to the frame. A reset makes the
    // view drop its current item and its expanded branches, which is why RefreshData expands and
    // focuses again afterwards.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    QVariant nameData(const QModelIndex& index, int kind, bool blogList, int role) const
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            // A row whose counted name is empty falls back to the plain name, so no node ends up
            // without a caption.
            if (m_frame.m_showNameWithCount) {
                const QString withCount = value(index, QStringLiteral("NameWithCount")).toString();
                if (!withCount.isEmpty())
                    return withCount;
            }
            return value(index, QStringLiteral("Name")).toString();
        }
        if (role == Qt::DecorationRole) {
            if (!m_frame.m_showIcons)
                return {};
            // With the template icons on, a blog list shows image 151 if it has a template and 80
            // if not. Other rows keep the icon index stored in their data.
            if ((m_frame.m_visibleColumns & Tree::vcTemplateIcons) && blogList)
                return image16(value(index, QStringLiteral("TemplateExist")).toBool() ? 151 : 80);
            return image16(int(value(index, QStringLiteral("BlogListIconIndex")).toInt()));
        }
        if (role == Qt::FontRole) {
            // One of three reasons is enough: the row asks for it, the kind is 21, or BoldByStatus
            // is on and the status is 1. A row with status 1 and WantBold false is therefore bold
            // only after the option is set.
            const bool bold = value(index, QStringLiteral("WantBold")).toBool() || kind == 21
                || (m_frame.m_options.BoldByStatus && value(index, QStringLiteral("BlogListStatus")).toInt() == 1);
            if (!bold)
                return {};
            QFont font = m_frame.font();
            font.setBold(true);
            return font;
        }
        return {};
    }

    bool hasTarget(const QModelIndex& index) const
    {
        // The field follows the frame's media kind: kind 1 reads "MusicStorageId". An id of 0
        // means that no target is set for that kind of media.
        return value(index, storagePrefix(m_frame.m_mediaKind) + QStringLiteral("StorageId")).toInt() != 0;
    }

    Tree& m_frame;
    pv::DataTreeModel& m_source;
    // Mutable because value() is const and fills the map while cells are painted.
    mutable std::unordered_map<QString, int> m_fields;
};

// Draws the glyph columns as flat buttons and routes clicks on check boxes, buttons and links to
// the frame.
class ButtonDelegate : public QStyledItemDelegate {
public:
    ButtonDelegate(Tree& frame) : QStyledItemDelegate(&frame), m_frame(frame) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A button cell without a glyph, such as one on an account, is painted as a normal empty
        // cell.
        if (!isButtonColumn(index.column()) || index.data(Qt::DecorationRole).isNull()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionButton button;
        button.rect = option.rect.adjusted(1, 1, -1, -1);
        button.icon = index.data(Qt::DecorationRole).value<QIcon>();
        button.iconSize = QSize(12, 12);
        button.state = QStyle::State_Raised;
        // Only the assign button can look disabled. Its click still arrives at the frame, where
        // AssignOnlineStorage returns when no runner is set.
        if (index.column() != Tree::colAssignTarget || m_frame.AssignTargetUnavailableReason().isEmpty())
            button.state |= QStyle::State_Enabled;
        button.features = QStyleOptionButton::Flat;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }

    QRect checkRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem opt = option;
        // The option given to a delegate does not yet know that the cell has a check box. Filling
        // it from the index first lets the style place the box where paint draws it.
        initStyleOption(&opt, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override
    {
        const QEvent::Type type = event->type();
        // Presses and moves go to the base class; the frame acts on the release, or looks at the
        // double click.
        if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const int column = index.column();
        if (isCheckColumn(column) && !index.data(Qt::CheckStateRole).isNull()) {
            const bool onBox = checkRect(option, index).contains(mouse->position().toPoint());
            if (type == QEvent::MouseButtonDblClick)
                return onBox; // the box takes both clicks of a double click
            // With ToggleOnClick the whole cell works as the box. Without it, a click beside the
            // box returns false and stays an ordinary click on the row.
            if (onBox || m_frame.m_options.ToggleOnClick) {
                m_frame.toggleSelection(index, column);
                return true;
            }
            return false;
        }
        // Buttons and links react to the release alone, so the double click event itself does not
        // start them a second time.
        if (type != QEvent::MouseButtonRelease)
            return false;
        if (isButtonColumn(column) && !index.data(Qt::DecorationRole).isNull()) {
            m_frame.buttonClicked(index);
            return true;
        }
        // The link is opened but the event is reported as not handled, so the view goes on with
        // its normal handling of the click.
        if (column == Tree::colHomepage)
            m_frame.openHomepage(index);
        return false;
    }

private:
    Tree& m_frame;
};

} // namespace framSelectBlogListTreeLocal

using namespace framSelectBlogListTreeLocal;

// One runner is shared by all frames of this class. The reference lets the program set it once at
// start; as long as it is empty, a frame can offer setup only through its own OnSetupAccount.
std::function<void(QWidget*, int)>& TframSelectBlogListTree::SetupAccountRunner()
{
    static std::function<void(QWidget*, int)> runner;
    return runner;
}

TframSelectBlogListTree::TframSelectBlogListTree(QWidget* parent, int mediaKind) : QWidget(parent), m_mediaKind(mediaKind)
{
    setObjectName(QStringLiteral("framSelectBlogListTree"));
    m_visibleColumns = vcName | vcSelected;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tvBlogList = new QTreeView(this);
    tvBlogList->setObjectName(QStringLiteral("tvBlogList"));
    tvBlogList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, Qt reports mouse moves only while a button is down, and eventFilter could
    // not switch to the hand cursor over a link.
    tvBlogList->setMouseTracking(true);
    // Two filters are needed because key events go to the tree itself while mouse events go to its
    // viewport. eventFilter tells them apart by the watched object.
    tvBlogList->installEventFilter(this);
    tvBlogList->viewport()->installEventFilter(this);
    layout->addWidget(tvBlogList);

    // The no-account panel keeps its text and button centred at every size.
    pnlNoAccount = new QFrame(this);
    pnlNoAccount->setObjectName(QStringLiteral("pnlNoAccount"));
    pnlNoAccount->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QVBoxLayout(pnlNoAccount);
    panel->addStretch(1);
    lblNoAccount = new QLabel(pnlNoAccount);
    lblNoAccount->setObjectName(QStringLiteral("lblNoAccount"));
    lblNoAccount->setAlignment(Qt::AlignCenter);
    panel->addWidget(lblNoAccount);
    btnSetup = new QPushButton(pnlNoAccount);
    btnSetup->setObjectName(QStringLiteral("btnSetup"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(btnSetup);
    buttonRow->addStretch(1);
    panel->addLayout(buttonRow);
    panel->addStretch(1);
    layout->addWidget(pnlNoAccount);
    pnlNoAccount->hide();
    connect(btnSetup, &QPushButton::clicked, this, [this] { setupClicked(); });

    // Without the module the frame stays a bare tree with no model. The controller and model
    // pointers stay null, and the other methods test for that before they use them.
    if (!dmMyArticle)
        return;
    // The controller is borrowed from the module and given back in the destructor. Its callback
    // captures this frame, so it must be cleared before the frame goes away.
    m_controller = dmMyArticle->NewBlogListDataController();
    m_controller->OnTreeChanged = [this](int) { ControllerChanged(); };
    // The id and parent id fields give the tree its shape, and the column list supplies one field
    // per column. The proxy reads further fields, such as WantBold, straight from the table.
    m_source = new pv::DataTreeModel(m_controller->ViewCursor(), columnFields(), QStringLiteral("Id"), QStringLiteral("Pid"), this);
    m_model = new TreeModel(*this, *m_source);
    m_delegate = new ButtonDelegate(*this);
    tvBlogList->setModel(m_model);
    tvBlogList->setItemDelegate(m_delegate);
    tvBlogList->header()->setStretchLastSection(false);
    // The name column takes the width that is left over, and the glyph columns keep a fixed 24
    // pixels. Stretching the last section as well would widen a button column.
    tvBlogList->header()->setSectionResizeMode(colName, QHeaderView::Stretch);
    for (const int c : {colStatus, colSelected, colTemplateSelection, colUploadStatus, colAssignTarget, colRemoveTarget, colSupportNewMedia,
                        colClearTime, colSetTime})
        tvBlogList->header()->resizeSection(c, 24);
    tvBlogList->header()->resizeSection(colAlbumName, 150);
    // A change of the tree's data shows it expanded.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { expandAllIfWanted(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { expandAllIfWanted(); });
    // Each change of the current item, by mouse, key or code, passes through here. The cursor has
    // to move before readFocused, which asks the controller for its focused node; both callbacks
    // then get the new node.
    connect(tvBlogList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!current.isValid())
            return;
        m_controller->ViewCursor().gotoRow(m_model->rowOf(current));
        readFocused(m_focused);
        if (OnFocusedChanged)
            OnFocusedChanged(m_focused);
        if (OnFocusChanged)
            OnFocusChanged(m_focused);
    });
    // A click on the expand button toggles the branch only; clicked is not raised for it.
    connect(tvBlogList, &QTreeView::clicked, this, [this](const QModelIndex& index) { nodeClicked(index, {}); });
    connect(tvBlogList, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) { nodeDoubleClicked(index); });
    applyColumnVisibility();
    expandAllIfWanted();
    UpdateNoAccountPanel();
}

TframSelectBlogListTree::~TframSelectBlogListTree()
{
    // The view lets go of the model first, then the proxy is deleted before the source it reads
    // from. In another order the view or the proxy would be left pointing at a deleted model.
    tvBlogList->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    delete m_source;
    m_source = nullptr;
    // The module owns the controller: without it there is nothing left to give back.
    if (!m_controller || !dmMyArticle)
        return;
    // The callback is cleared before the selections are reset, so that no tree change can call
    // back into a frame that is being destroyed.
    m_controller->OnTreeChanged = nullptr;
    m_controller->ResetSelections();
    dmMyArticle->FreeBlogListDataController(m_controller);
}

// ---- options and columns

void TframSelectBlogListTree::SetDisplayOptions(const TPvLkSelectBlogListTreeOptions& options)
{
    m_options = options;
    tvBlogList->header()->setVisible(options.ShowHeaders);
    tvBlogList->setFrameShape(options.ShowBorder ? QFrame::StyledPanel : QFrame::NoFrame);
    pnlNoAccount->setFrameShape(options.ShowBorder ? QFrame::StyledPanel : QFrame::NoFrame);
    tvBlogList->setRootIsDecorated(options.ShowRootLines);
    // The single blog list is chosen as soon as the options are set, not at a later refresh.
    if (options.AutoSelectSingle)
        SelectSingleBlogList();
    tvBlogList->viewport()->update();
}

void TframSelectBlogListTree::applyColumnVisibility()
{
    const auto show = [this](int column, bool visible) { tvBlogList->setColumnHidden(column, !visible); };
    show(colName, m_visibleColumns & vcName);
    show(colHomepage, m_visibleColumns & vcHomepage);
    show(colSelected, m_visibleColumns & vcSelected);
    show(colTemplateSelection, m_visibleColumns & vcTemplateSelection);
    show(colUploadStatus, m_visibleColumns & vcUploadStatus);
    show(colAssignTarget, m_visibleColumns & vcAssignTarget);
    show(colRemoveTarget, m_visibleColumns & vcRemoveTarget);
    show(colAlbumName, m_visibleColumns & vcAlbumName);
    show(colSupportNewMedia, m_visibleColumns & vcSupportNewMedia);
    show(colStatus, m_visibleColumns & vcStatus);
    // These three columns stay hidden whatever the flags say. Their fields still take effect
    // through the icon, the font and the kind tests.
    show(colListType, false);
    show(colTemplateExist, false);
    show(colWantBold, false);
    // The schedule columns follow their own switch and not a bit in the flags, so
    // SetVisibleColumns neither shows nor hides them.
    show(colScheduleDate, m_showSchedule);
    show(colClearTime, m_showSchedule);
    show(colSetTime, m_showSchedule);
}

void TframSelectBlogListTree::SetVisibleColumns(int flags)
{
    // Only the low 16 bits are kept. The two members that mirror a bit are set again here, because
    // a double click looks at m_showAssignTarget and not at the column flags.
    m_visibleColumns = flags & 0xFFFF;
    m_showAssignTarget = flags & vcAssignTarget;
    m_showSupportNewMedia = flags & vcSupportNewMedia;
    applyColumnVisibility();
    tvBlogList->viewport()->update();
}

void TframSelectBlogListTree::SetViewKind(int kind)
{
    // The kind is stored before the checks, so it is kept even if there is no controller or no
    // matching view type. ControllerChanged uses the stored value to apply the view again.
    m_viewKind = kind;
    const int view = controllerViewType(kind);
    if (!m_controller || view < 0)
        return;
    // The focused id is read before the view type changes, since the new filter may drop the row.
    // 0 stands for "nothing focused" and leads straight to the first row.
    const int focused = m_controller->IsEmpty() ? 0 : m_controller->GetFocusedId();
    m_controller->SetViewType(view);
    // The focus stays on its node while the new view shows it.
    if (focused == 0 || !m_controller->LocateId(focused))
        m_controller->GoFirst();
    tvBlogList->expandAll();
    // The kind's filter decides whether any account shows.
    UpdateNoAccountPanel();
    // The steps above moved only the controller's cursor; this brings the view's current item to
    // the same row.
    showCursorRow();
}

void TframSelectBlogListTree::SetShowSchedule(bool value)
{
    m_showSchedule = value;
    applyColumnVisibility();
}

void TframSelectBlogListTree::SetShowSelection(bool value)
{
    m_visibleColumns = value ? (m_visibleColumns | vcSelected) : (m_visibleColumns & ~vcSelected);
    applyColumnVisibility();
}

bool TframSelectBlogListTree::IsSelectionVisible() const
{
    return m_visibleColumns & vcSelected;
}

void TframSelectBlogListTree::SetShowAssignTarget(bool value)
{
    m_showAssignTarget = value;
    // Both columns go on and off together here, whereas SetVisibleColumns can set either bit
    // alone.
    const int bits = vcUploadStatus | vcAssignTarget;
    m_visibleColumns = value ? (m_visibleColumns | bits) : (m_visibleColumns & ~bits);
    applyColumnVisibility();
}

void TframSelectBlogListTree::SetShowNameWithCount(bool value)
{
    m_showNameWithCount = value;
    if (m_model)
        emit m_model->dataChanged(m_model->index(0, colName), m_model->index(m_model->rowCount() - 1, colName));
    // The signal above spans only the top-level rows, since a range of indexes has one parent. The
    // repaint covers the child rows, where a changed name has to appear as well.
    tvBlogList->viewport()->update();
}

void TframSelectBlogListTree::SetShowSupportNewMedia(bool value)
{
    m_showSupportNewMedia = value;
    m_visibleColumns = value ? (m_visibleColumns | vcSupportNewMedia) : (m_visibleColumns & ~vcSupportNewMedia);
    applyColumnVisibility();
}

void TframSelectBlogListTree::SetAlternateRowColors(bool value)
{
    tvBlogList->setAlternatingRowColors(value);
}

void TframSelectBlogListTree::SetShowIcons(bool value)
{
    m_showIcons = value;
    tvBlogList->viewport()->update();
}

void TframSelectBlogListTree::SetBoldStatus()
{
    // This adds to the present options. SetDisplayOptions replaces them all, so a later call there
    // can turn the bold status off again.
    m_options.BoldByStatus = true;
    tvBlogList->viewport()->update();
}

void TframSelectBlogListTree::expandAllIfWanted()
{
    if (m_options.ExpandAfterRefresh)
        tvBlogList->expandAll();
}

// ---- selection

void TframSelectBlogListTree::setAllFlags(int kind, bool value)
{
    // While the no-account panel stands in for the tree, nothing is changed. isHidden is true only
    // after an explicit hide, so the call still works before the frame's window is first shown.
    // Kinds other than 0 and 1 are ignored.
    if (!m_controller || tvBlogList->isHidden() || (kind != 0 && kind != 1))
        return;
    m_controller->SetAllSelections(value, kind);
    tvBlogList->viewport()->update();
    selectionChanged();
}

void TframSelectBlogListTree::CheckAll(int kind)
{
    setAllFlags(kind, true);
}

void TframSelectBlogListTree::UncheckAll(int kind)
{
    setAllFlags(kind, false);
}

bool TframSelectBlogListTree::HasSelection()
{
    return m_controller && m_controller->AnyBlogListSelected();
}

void TframSelectBlogListTree::GetSelectedBlogLists(TPvLkSelectedBlogListInfoArray& list)
{
    // Clearing comes first so that the caller gets an empty list, and not its old content, when
    // there is no controller.
    list.clear();
    if (m_controller)
        m_controller->GetSelectedBlogLists(0, list);
}

void TframSelectBlogListTree::GetSelectedTemplateBlogLists(TPvLkSelectedBlogListInfoArray& list)
{
    list.clear();
    if (m_controller)
        m_controller->GetSelectedBlogLists(1, list);
}

void TframSelectBlogListTree::SetSelection(const TPvLkSelectedBlogListInfoArray& list)
{
    // An empty list leaves the present selection alone and raises no callback; to clear the
    // selection, use UncheckAll.
    if (!m_controller || list.empty())
        return;
    m_controller->SelectBlogLists(list, 0);
    tvBlogList->viewport()->update();
    selectionChanged();
}

int TframSelectBlogListTree::GetSelectedCount()
{
    return m_controller ? m_controller->GetSelectedBlogListCount(0) : 0;
}

void TframSelectBlogListTree::SelectSingleBlogList()
{
    if (m_controller)
        m_controller->SelectSingleBlogList();
    // This only repaints. Unlike SetSelection, the frame does not raise OnSelectionChanged here.
    tvBlogList->viewport()->update();
}

bool TframSelectBlogListTree::AllSelectedHaveUploadTarget() const
{
    // Without a controller the answer is true, as no selected blog can then lack a target.
    return !m_controller || m_controller->AllSelectedHaveUploadTarget();
}

void TframSelectBlogListTree::selectionChanged()
{
    if (OnSelectionChanged)
        OnSelectionChanged(GetSelectedCount());
}

void TframSelectBlogListTree::toggleSelection(const QModelIndex& index, int column)
{
    // focusIndex has to succeed first, because the edit below writes to the row the cursor stands
    // on. A failed move would otherwise flip the box of another row.
    if (!m_controller || !index.isValid() || !focusIndex(index))
        return;
    if (!m_controller->IsFocusedBlogList())
        return;
    pv::DataCursor& c = m_controller->ViewCursor();
    const QString field = columnFields().at(column);
    // The new value is the opposite of the stored one, not of what the view shows. An unchecked
    // row gives true, and the post writes it to the cursor's row; selectionChanged then reports
    // the new count.
    const bool on = !c.asBoolean(field);
    c.edit();
    c.setValue(field, on);
    c.post();
    // An unchecked target publishes at once again.
    if (column == colSelected && !on && m_controller->HasScheduleTime())
        m_controller->ClearScheduleTime();
    selectionChanged();
}

// ---- lookups

QString TframSelectBlogListTree::GetBlogListName(int id)
{
    return m_controller ? m_controller->GetBlogListName(id) : QString();
}

void TframSelectBlogListTree::GetBlogListInfo(int id, TPvLkSelectedBlogListInfoRec& info)
{
    if (m_controller)
        m_controller->GetBlogListInfo(id, info);
}

bool TframSelectBlogListTree::IsBlogList(int id)
{
    if (!m_controller)
        return false;
    const pv::DataCursor& c = m_controller->ViewCursor();
    const pv::DataValue kind = c.lookup(QStringLiteral("Id"), {id}, QStringLiteral("BlogListType"));
    // A null kind counts as "no blog list". Both ends of the range belong to it, so the test
    // depends on the kinds between them being numbered without a gap.
    return !kind.isNull() && kind.toInt() >= PvBlogListKind::CommunityBlog && kind.toInt() <= PvBlogListKind::SharedJournal;
}

bool TframSelectBlogListTree::IsEmpty() const
{
    return !m_controller || m_controller->IsEmpty();
}

int TframSelectBlogListTree::FirstTemplateBlogList() const
{
    return m_controller ? m_controller->GetTemplateBlogListId() : -1;
}

bool TframSelectBlogListTree::hasAccountNode() const
{
    if (!m_controller)
        return false;
    const pv::DataCursor& c = m_controller->ViewCursor();
    const pv::DataTable& table = c.table();
    const int kindColumn = table.fieldIndexOrThrow(QStringLiteral("BlogListType"));
    // Only rows that pass the current filter are looked at, so the answer can change with the view
    // kind. The table is read by row id, which leaves the cursor and with it the focus where they
    // are.
    for (const pv::RowId row : c.viewRows())
        if (PvBlogListKind::IsAccount(int(table.value(row, kindColumn).toInt())))
            return true;
    return false;
}

void TframSelectBlogListTree::readFocused(TPvLkFocusedBlogList& node) const
{
    // The node is reset first, so without a controller the caller gets an empty node and no values
    // left from an earlier call.
    node = {};
    if (!m_controller)
        return;
    int id = 0, pid = 0, kind = 0, extra = 0;
    bool newMedia = false;
    m_controller->GetFocusedNode(id, pid, node.Name, kind, newMedia, extra);
    node.Id = id;
    node.Pid = pid;
    node.ListType = std::uint8_t(kind);
    node.SupportNewMedia = newMedia ? 1 : 0;
    node.Extra = extra;
}

bool TframSelectBlogListTree::GetFocusedBlogList(TPvLkFocusedBlogList& node) const
{
    node = {};
    // A tree hidden behind the panel has no focus to report, even if the controller still holds
    // rows. If the panel is shown together with the tree, the focused node is returned as usual.
    if (!HasData() || (m_panelShown && tvBlogList->isHidden()))
        return false;
    readFocused(node);
    return true;
}

int TframSelectBlogListTree::GetFocusedId() const
{
    return HasData() ? m_controller->GetFocusedId() : 0;
}

int TframSelectBlogListTree::GetFocusedAccountId() const
{
    return HasData() ? m_controller->GetFocusedAccountId() : 0;
}

int TframSelectBlogListTree::GetNextNodeId() const
{
    if (!m_model)
        return 0;
    // Next means next on screen: the children of a collapsed branch are passed over. At the last
    // visible row the index is invalid and the result is 0.
    const QModelIndex next = tvBlogList->indexBelow(tvBlogList->currentIndex());
    return next.isValid() ? int(m_model->value(next, QStringLiteral("Id")).toInt()) : 0;
}

int TframSelectBlogListTree::GetPriorNodeId() const
{
    if (!m_model)
        return 0;
    const QModelIndex prior = tvBlogList->indexAbove(tvBlogList->currentIndex());
    return prior.isValid() ? int(m_model->value(prior, QStringLiteral("Id")).toInt()) : 0;
}

bool TframSelectBlogListTree::GetTemplatePath(QString& path, bool& isDefault)
{
    // Both results are reset before the check, so they are defined on a false return as well.
    path.clear();
    isDefault = false;
    if (!HasData())
        return false;
    pv::HourglassCursor hourglass;
    return m_controller->GetBlogTemplateFile(path, isDefault);
}

void TframSelectBlogListTree::SetTemplateFolder(const QString& folder)
{
    if (m_controller)
        m_controller->BlogTemplateFolder = folder;
}

bool TframSelectBlogListTree::HasData() const
{
    return m_controller && !m_controller->ViewCursor().isEmpty();
}

// ---- focus

void TframSelectBlogListTree::showCursorRow()
{
    // A model exists only together with a controller, so testing the model covers both.
    if (!m_model || m_controller->ViewCursor().isEmpty())
        return;
    const QModelIndex index = m_model->mapFromSource(m_source->indexOf(m_controller->ViewCursor().currentRow()));
    // If this changes the current item, the currentChanged handler runs, moves the cursor to the
    // same row and raises the focus callbacks.
    if (index.isValid())
        tvBlogList->setCurrentIndex(index);
}

bool TframSelectBlogListTree::focusIndex(const QModelIndex& index)
{
    if (!index.isValid() || !m_model)
        return false;
    const QModelIndex first = index.siblingAtColumn(colName);
    // Rows are compared by their name cell, so a click on another column of the same row does not
    // set the current item again and raise its callbacks.
    if (tvBlogList->currentIndex().siblingAtColumn(colName) != first)
        tvBlogList->setCurrentIndex(first);
    // The cursor is moved even if the view's current item was already right, since code can have
    // moved the cursor on its own. Callers rely on the result before they edit or read the focused
    // node.
    return m_controller->ViewCursor().gotoRow(m_model->rowOf(first));
}

QModelIndex TframSelectBlogListTree::IndexOf(int id, int column) const
{
    if (!m_model)
        return {};
    const pv::DataCursor& c = m_controller->ViewCursor();
    // The cursor gives a position and not a row id, so rowAt translates it before the model is
    // asked. An id that is not found yields an invalid index.
    const int at = c.find(QStringLiteral("Id"), {id});
    if (at < 0)
        return {};
    return m_model->mapFromSource(m_source->indexOf(c.rowAt(at), column));
}

bool TframSelectBlogListTree::LocateBlogList(int id)
{
    if (!m_controller || !m_controller->LocateId(id))
        return false;
    showCursorRow();
    return true;
}

bool TframSelectBlogListTree::LocateExtraNode(int extra, int kind)
{
    // The kinds 1, 2 and 3 become list types 19, 18 and 20, so kind 2 searches for type 18. Other
    // kinds pass 0.
    const int listType = kind == 1 ? 19 : kind == 2 ? 18 : kind == 3 ? 20 : 0;
    if (!m_controller || !m_controller->LocateExtra(extra, listType))
        return false;
    showCursorRow();
    return true;
}

void TframSelectBlogListTree::FocusFirstChildOf(int id)
{
    if (!m_controller)
        return;
    m_controller->FocusFirstChildOf(id);
    showCursorRow();
}

void TframSelectBlogListTree::GoFirst()
{
    if (!m_controller)
        return;
    m_controller->GoFirst();
    showCursorRow();
}

void TframSelectBlogListTree::FocusTree()
{
    // While the panel hides the tree, its button takes the keyboard focus. With both on show the
    // tree gets it.
    if (m_panelShown && tvBlogList->isHidden())
        btnSetup->setFocus();
    else
        tvBlogList->setFocus();
}

// ---- data

void TframSelectBlogListTree::ControllerChanged()
{
    expandAllIfWanted();
    // Kind 0 means that no kind has been chosen. Otherwise the view is set again to renew its
    // filter and focus; a kind without a view type returns early there, so the panel is updated
    // here too.
    if (m_viewKind != 0)
        SetViewKind(m_viewKind);
    UpdateNoAccountPanel();
}

void TframSelectBlogListTree::RefreshTree()
{
    if (!m_controller)
        return;
    m_controller->ApplyViewProfileFilter();
    UpdateNoAccountPanel();
    // This expands the tree regardless of the ExpandAfterRefresh option.
    tvBlogList->expandAll();
}

void TframSelectBlogListTree::RefreshData()
{
    // The reset makes the view read everything anew and forget its current item, so the row under
    // the cursor is shown again at the end.
    if (m_model)
        m_model->reset();
    expandAllIfWanted();
    showCursorRow();
}

void TframSelectBlogListTree::ApplyProfile(const std::vector<int>& ids, bool visible)
{
    if (!m_controller)
        return;
    m_controller->SetProfileVisibility(ids, visible);
    UpdateNoAccountPanel();
    tvBlogList->expandAll();
}

void TframSelectBlogListTree::FilterByAccount(int accountId)
{
    if (!m_controller)
        return;
    m_controller->FilterByParent(accountId);
    // What counts here is whether any row is left, not whether an account node is. An empty result
    // shows the sign-up panel with the tree still visible; otherwise the panel goes away.
    if (m_controller->IsEmpty()) {
        ShowNoAccountPanel(1, true);
    } else {
        pnlNoAccount->hide();
        m_panelShown = false;
        tvBlogList->show();
    }
}

void TframSelectBlogListTree::FilterBuiltInNodes()
{
    if (!m_controller)
        return;
    m_controller->ShowCommunityGroups();
    tvBlogList->expandAll();
}

bool TframSelectBlogListTree::DeleteFocusedAccount()
{
    return m_controller && m_controller->DeleteFocusedAccount();
}

void TframSelectBlogListTree::BeginChanges()
{
    // CancelChanges goes back to the point saved here, so call this before the user starts to
    // change anything.
    if (m_controller)
        m_controller->SaveUndoPoint();
}

void TframSelectBlogListTree::CancelChanges()
{
    if (!m_controller)
        return;
    m_controller->RevertToUndoPoint();
    tvBlogList->viewport()->update();
}

// ---- upload targets and schedule times

void TframSelectBlogListTree::RemoveTarget()
{
    // Only the storage for this frame's media kind is cleared, and only if a blog list has the
    // focus.
    if (m_controller && m_controller->IsFocusedBlogList())
        m_controller->ClearStorage(m_mediaKind);
}

void TframSelectBlogListTree::SaveUploadTargets()
{
    if (!m_controller)
        return;
    pv::DataCursor& c = m_controller->ViewCursor();
    // Saving may move the cursor, so the row is remembered and restored. The return comes before
    // the controls are enabled again, so that they come back on the user's row.
    const pv::RowId current = c.currentRow();
    c.disableControls();
    m_controller->SaveStorageTargets();
    c.gotoRow(current);
    c.enableControls();
}

QString TframSelectBlogListTree::AssignTargetUnavailableReason() const
{
    // An empty string means that assigning is available. The painting of the button and its
    // tooltip both depend on this convention.
    if (OnlineStorageRunners().AssignOnlineStorage)
        return QString();
    return QStringLiteral("Assigning online storage to a blog is not available in this version.");
}

void TframSelectBlogListTree::AssignOnlineStorage()
{
    const auto& assign = OnlineStorageRunners().AssignOnlineStorage;
    if (!assign || !m_controller || !m_controller->IsFocusedBlogList())
        return;
    TPvLkFocusedBlogList node;
    readFocused(node);
    TPvLkSelectedAlbumRec target;
    // The target starts with the storage the blog has now; the dialog gets it and changes it in
    // place. Any answer other than OK leaves the stored target as it was.
    m_controller->GetFocusedStorage(m_mediaKind, target);
    const TPvLkAssignBlogListInfo info{node.Pid, node.Id, node.Name, node.SupportNewMedia};
    if (assign(window(), info, std::uint8_t(m_mediaKind), target) != kMrOk)
        return;
    // The dialog may have run account wizards that rebuilt the lists: store on the same node.
    if (m_controller->GetFocusedId() != node.Id && !LocateBlogList(node.Id))
        return;
    m_controller->SetStorage(m_mediaKind, target);
    tvBlogList->viewport()->update();
}

void TframSelectBlogListTree::SetScheduleTime()
{
    if (!m_controller || !m_controller->IsFocusedBlogList())
        return;
    // The current time goes into the dialog and the chosen one comes back in the same variable. On
    // a cancel nothing is written.
    pv::TDateTime when = m_controller->GetScheduleTime();
    std::int32_t interval = 0;
    std::uint8_t mode = 0;
    TfrmPvJDlgSetScheduleTime dialog(this);
    if (!dialog.Execute(0, when, interval, mode))
        return;
    // The dialog also offers every blog, with an interval between them.
    m_controller->SetScheduleTimes(mode, interval, when);
    tvBlogList->viewport()->update();
}

void TframSelectBlogListTree::ClearScheduleTime()
{
    if (!m_controller || !m_controller->IsFocusedBlogList())
        return;
    if (m_controller->HasScheduleTime())
        m_controller->ClearScheduleTime();
    else
        ShowInfoMessage(QStringLiteral("Schedule for this blog has already been cancelled."), this);
}

void TframSelectBlogListTree::buttonClicked(const QModelIndex& index)
{
    // The actions below take no index and work on the focused node, so the clicked row must become
    // the focused one first. Otherwise a button would act on another blog.
    if (!focusIndex(index) || !m_controller->IsFocusedBlogList())
        return;
    switch (index.column()) {
    case colAssignTarget: AssignOnlineStorage(); break;
    case colRemoveTarget: RemoveTarget(); break;
    case colClearTime: ClearScheduleTime(); break;
    case colSetTime: SetScheduleTime(); break;
    default: break;
    }
}

void TframSelectBlogListTree::openHomepage(const QModelIndex& index)
{
    const QString address = index.data(Qt::DisplayRole).toString().trimmed();
    // A homepage comes from the blog server: only web addresses are opened.
    const QUrl url(address);
    // The scheme is put in lower case for the comparison. Text without a scheme or with another
    // one, such as "ftp", is silently not opened.
    const QString scheme = url.scheme().toLower();
    if (address.isEmpty() || !url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    pv::openOutsideLink(address);
}

// ---- no-account panel

void TframSelectBlogListTree::UpdateNoAccountPanel()
{
    if (!m_controller)
        return;
    // The panel depends on account nodes in the filtered view. Rows that are no accounts do not
    // keep the tree visible on their own.
    if (hasAccountNode()) {
        pnlNoAccount->hide();
        m_panelShown = false;
        tvBlogList->show();
    } else {
        ShowNoAccountPanel(0, false);
    }
}

void TframSelectBlogListTree::ShowNoAccountPanel(int kind, bool showTree)
{
    // The kind is kept because setupClicked passes it on, which tells the handler whether the
    // panel offered sign-up (1) or setup (0).
    m_panelKind = kind;
    if (kind == 1) {
        lblNoAccount->setText(QStringLiteral("Sign up new web jotara."));
        btnSetup->setText(QStringLiteral("&Sign Up"));
    } else {
        lblNoAccount->setText(QStringLiteral("Set up Web Jotara."));
        btnSetup->setText(QStringLiteral("&Setup"));
    }
    updateSetupButton();
    // The panel and the tree can both be visible, so m_panelShown alone does not mean that the
    // tree is gone. GetFocusedBlogList and FocusTree therefore test both.
    tvBlogList->setVisible(showTree);
    pnlNoAccount->show();
    m_panelShown = true;
}

bool TframSelectBlogListTree::IsNoAccountPanelShown() const
{
    return m_panelShown;
}

void TframSelectBlogListTree::updateSetupButton()
{
    // Either handler is enough to enable the button: the frame's own callback or the shared
    // runner. Without both, the tooltip says why it is grey.
    const bool available = OnSetupAccount || SetupAccountRunner();
    btnSetup->setEnabled(available);
    btnSetup->setToolTip(available ? QString() : QStringLiteral("Setting up a web jotara account is not available in this version."));
}

void TframSelectBlogListTree::setupClicked()
{
    // The frame's own callback comes first, and the shared runner is used only if there is none;
    // the two are not both called.
    if (OnSetupAccount)
        OnSetupAccount(m_panelKind);
    else if (SetupAccountRunner())
        SetupAccountRunner()(this, m_panelKind);
}

// ---- mouse and keys

void TframSelectBlogListTree::nodeClicked(const QModelIndex& index, const QPoint&)
{
    if (!index.isValid())
        return;
    focusIndex(index);
    if (OnNodeClick) {
        TPvLkFocusedBlogList node;
        readFocused(node);
        // With this option a click on an account moves on to its first child, and the node is read
        // again so that OnNodeClick gets the child and not the account.
        if (m_options.FocusFirstChildOnClick && PvBlogListKind::IsAccount(node.ListType)) {
            FocusFirstChildOf(node.Id);
            readFocused(node);
        }
        OnNodeClick(node);
    }
    // OnChoose comes after OnNodeClick, so its receiver finds the focus already settled. The Enter
    // key raises it too, but without OnNodeClick.
    if (OnChoose)
        OnChoose();
}

void TframSelectBlogListTree::nodeDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid() || !focusIndex(index))
        return;
    TPvLkFocusedBlogList node;
    readFocused(node);
    // The callback is raised for accounts as well; only the actions that follow are limited to
    // blog lists.
    if (OnNodeDblClick)
        OnNodeDblClick(node.Id, node.Name, node.ListType);
    if (!PvBlogListKind::IsBlogList(node.ListType))
        return;
    // If both column groups are shown, assigning storage wins and the schedule dialog does not
    // open on a double click.
    if (m_showAssignTarget)
        AssignOnlineStorage();
    else if (m_showSchedule)
        SetScheduleTime();
}

bool TframSelectBlogListTree::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tvBlogList) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The key is swallowed only if there is a current row and a receiver for the choice;
            // in other cases the tree handles Enter itself.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && tvBlogList->currentIndex().isValid() && OnChoose) {
                OnChoose();
                return true;
            }
        } else if (event->type() == QEvent::KeyRelease && OnTreeKeyUp) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The key is reported on release, after the tree has dealt with the press, so a
            // receiver sees the new current row. The event is passed on as well.
            OnTreeKeyUp(tvBlogList, key->key(), key->modifiers());
        }
    } else if (m_model && watched == tvBlogList->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QModelIndex index = tvBlogList->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            // The hand appears only over a homepage cell that has text.
            const bool link = index.isValid() && index.column() == colHomepage && !index.data().toString().isEmpty();
            tvBlogList->viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else if (event->type() == QEvent::MouseButtonRelease && OnNodeRightClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = tvBlogList->indexAt(mouse->position().toPoint());
            // The row under the mouse gets the focus before the node is read, so a menu opened by
            // the callback acts on the row that was clicked. Empty space raises nothing.
            if (mouse->button() == Qt::RightButton && index.isValid() && focusIndex(index)) {
                TPvLkFocusedBlogList node;
                readFocused(node);
                const QPoint at = mouse->position().toPoint();
                // The position is relative to the tree's viewport, so a receiver has to map it
                // before it opens a menu on the screen.
                OnNodeRightClick(node, at.x(), at.y());
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
