/*
 * Shows a tree of online albums, drawn from the data cursor that TdmOnlineAlbum owns, or a set-up
 * panel when there are no nodes to show. Rows pass from that cursor through a DataTreeModel and
 * then a proxy that supplies icons and check boxes. Focus runs both ways: a new current item moves
 * the cursor, and showCursorRow moves the tree after the data side has moved the cursor. Ticks and
 * marks are changed in TdmOnlineAlbum, not through the model. Without a controller no models are
 * built, so methods test Controller() or m_view before they touch rows.
 */
#include "photos/framOnlineAlbum.h"

#include "core/dmImages.h"
#include "core/ui/PvJObjThemeManager.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmOnlineAlbum.h"
#include "photos/dmPhotoAlbum.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace framOnlineAlbumLocal {

using Frame = TframOnlineAlbum;
namespace T = PvPhotoAlbumType;

// The order here is the column order of the tree, and TreeModel::data looks a field up by column
// number. The frame's col constants must therefore match these positions: ConfigAsWebAlbum sits at
// 4 and Selection at 5.
const QStringList& targetColumnFields()
{
    static const QStringList fields = {QStringLiteral("Name"),      QStringLiteral("Pid"),
                                       QStringLiteral("Id"),        QStringLiteral("AlbumType"),
                                       QStringLiteral("ConfigAsWebAlbum"), QStringLiteral("Selection")};
    return fields;
}

// Only albums, groups, folders and blog lists carry the mark and the tick.
bool nodeShowsMarks(int type)
{
    return type == T::DefaultWebAlbum || type == T::WebAlbum || type == T::WebGroup || type == T::DefaultFTPFolder || type == T::FTPFolder
        || type == T::BlogList;
}

// afterClick uses this to decide whether a click moves on to the first child.
bool isAccountNode(int type)
{
    return type == T::PhotoAccount || type == T::FTPAccount || type == T::BlogAccount;
}

bool isMarkColumn(int column)
{
    return column == Frame::colWebAlbumMark || column == Frame::colSelection;
}

// Gives an empty icon when the shared images are absent or the index is out of range, so a bad
// ImageIndex just leaves the node without a picture.
QIcon targetImage16(int index)
{
    if (!dmImages || !dmImages->cximgl16x16.isValidIndex(index))
        return {};
    return QIcon(QPixmap::fromImage(dmImages->cximgl16x16.image(index)));
}

// The tree's look over the target rows: node images from the shared list, check boxes on the
// nodes that take them and an empty cell elsewhere.
class TreeModel : public QIdentityProxyModel {
public:
    TreeModel(Frame& frame, pv::DataTreeModel& source) : QIdentityProxyModel(&frame), m_source(source) { setSourceModel(&source); }

    // Works for an index in any column, since the row id belongs to the whole row.
    pv::RowId rowOf(const QModelIndex& index) const { return m_source.rowId(mapToSource(index)); }
    // Reads by field name from the table, not through a column, so fields that are not columns,
    // such as ImageIndex, can be read too. An unknown field name throws.
    pv::DataValue value(const QModelIndex& index, const QString& field) const
    {
        const pv::DataTable& table = m_source.cursor().table();
        return table.value(rowOf(index), table.fieldIndexOrThrow(field));
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // ItemIsUserCheckable is left out on purpose of the tick path: the view cannot change a
        // check box itself, and nodeClicked does it through TdmOnlineAlbum.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case Frame::colName: return QStringLiteral("Name");
            case Frame::colWebAlbumMark: return QStringLiteral("Web Album");
            case Frame::colSelection: return QString();
            default: return QString();
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (index.column() == Frame::colName) {
            if (role == Qt::DecorationRole)
                return targetImage16(int(value(index, QStringLiteral("ImageIndex")).toInt()));
            return QIdentityProxyModel::data(index, role);
        }
        if (isMarkColumn(index.column())) {
            // Other roles get nothing, otherwise the raw field value would be drawn as text beside
            // the box.
            if (role != Qt::CheckStateRole)
                return {};
            // An empty check state makes the view draw no box at all, which differs from an
            // unchecked one.
            if (!nodeShowsMarks(int(value(index, QStringLiteral("AlbumType")).toInt())))
                return {};
            // A null value counts as unchecked.
            const pv::DataValue v = value(index, targetColumnFields().at(index.column()));
            return !v.isNull() && v.toBool() ? Qt::Checked : Qt::Unchecked;
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    pv::DataTreeModel& m_source;
};

} // namespace framOnlineAlbumLocal

using namespace framOnlineAlbumLocal;

// Builds the tree and the set-up panel first, then the data module, and the models last. The
// layout holds both widgets, and updateCover shows one of them at a time.
TframOnlineAlbum::TframOnlineAlbum(QWidget* owner, int mode) : pv::Frame(owner), m_mode(mode)
{
    setObjectName(QStringLiteral("framOnlineAlbum"));
    m_theme = std::make_unique<TPvQjThemeClient>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("tvOnlineAlbum"));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->header()->setVisible(false);
    m_tree->installEventFilter(this);
    // Two filters are needed because key presses reach the tree itself while mouse events reach
    // its viewport.
    m_tree->viewport()->installEventFilter(this);
    layout->addWidget(m_tree);

    // The set-up panel keeps its text and button centred at every size.
    m_cover = new QFrame(this);
    m_cover->setObjectName(QStringLiteral("pnlSetup"));
    auto* panel = new QVBoxLayout(m_cover);
    panel->addStretch(1);
    m_coverLabel = new QLabel(mode == 2 ? QStringLiteral("Set up Online Storage.") : QStringLiteral("Set up Web Album."), m_cover);
    m_coverLabel->setObjectName(QStringLiteral("lblSetup"));
    m_coverLabel->setAlignment(Qt::AlignCenter);
    panel->addWidget(m_coverLabel);
    m_setup = new QPushButton(QStringLiteral("&Setup"), m_cover);
    m_setup->setObjectName(QStringLiteral("btnSetup"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_setup);
    buttonRow->addStretch(1);
    panel->addLayout(buttonRow);
    panel->addStretch(1);
    layout->addWidget(m_cover);
    m_cover->hide();
    connect(m_setup, &QPushButton::clicked, this, [this] { setupClicked(); });

    m_data = std::make_unique<TdmOnlineAlbum>();
    // With no controller the frame stays on the set-up panel and the models and tree signals are
    // never set up.
    if (!m_data->Controller()) {
        updateCover();
        return;
    }
    m_data->ClearFilter();
    // Set after ClearFilter, so that first call cannot reach dataChanged while the models do not
    // exist yet.
    m_data->OnChanged = [this] { dataChanged(); };
    m_model = new pv::DataTreeModel(m_data->GetDataSource(), targetColumnFields(), QStringLiteral("Id"), QStringLiteral("Pid"), this);
    m_view = new TreeModel(*this, *m_model);
    m_tree->setModel(m_view);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(colName, QHeaderView::Stretch);
    for (const int c : {colWebAlbumMark, colSelection})
        m_tree->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // Name stays visible. SetShowWebAlbumMark and SetShowSelection can bring back the last two;
    // the others serve as data.
    for (const int c : {colPid, colId, colAlbumType, colWebAlbumMark, colSelection})
        m_tree->setColumnHidden(c, true);
    // Must follow setModel, which gives the tree a new selection model; a connection made earlier
    // would be to another object.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!current.isValid() || m_syncing)
            return;
        // The cursor moves before the callback, which reports the id and type read from the
        // cursor.
        m_data->GetDataSource().gotoRow(m_view->rowOf(current));
        if (OnFocusedAlbumChanged)
            OnFocusedAlbumChanged(m_data->GetFocusedId(), m_data->GetFocusedAlbumType());
    });
    // A click on the expand button toggles the branch only: clicked is not raised for it.
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex& index) { nodeClicked(index); });
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // Focusing comes first so that GetFocusedAlbum reads the row that was double-clicked.
        if (!focusIndex(index) || !OnAlbumDblClick)
            return;
        TPvLkSelectedAlbumRec album;
        m_data->GetFocusedAlbum(album);
        OnAlbumDblClick(album);
    });
    m_data->RememberWebAlbumChoice();
    m_tree->expandAll();
    updateCover();
    showCursorRow();
}

// Takes the chain down from the view to the data: tree, proxy, source model, then m_data. Left to
// Qt, the models would be deleted as children after the members are gone, while they still refer
// to m_data's cursor. Clearing OnChanged keeps m_data from calling into a frame that is being
// destroyed.
TframOnlineAlbum::~TframOnlineAlbum()
{
    m_tree->setModel(nullptr);
    delete m_view;
    m_view = nullptr;
    delete m_model;
    m_model = nullptr;
    if (m_data)
        m_data->OnChanged = nullptr;
}

// ---- data

void TframOnlineAlbum::dataChanged()
{
    m_data->RememberWebAlbumChoice();
    m_tree->expandAll();
    updateCover();
    showCursorRow();
}

void TframOnlineAlbum::updateCover()
{
    // An existing controller with an empty data source also brings up the panel, for instance when
    // a filter leaves no rows.
    const bool hasNodes = m_data->Controller() && !m_data->GetDataSource().isEmpty();
    m_tree->setVisible(hasNodes);
    m_cover->setVisible(!hasNodes);
    const bool available = bool(PhotoHooks().RunSetup);
    m_setup->setEnabled(available);
    m_setup->setToolTip(available ? QString() : kAccountWizardReason);
}

bool TframOnlineAlbum::IsCovered() const
{
    // isHidden tells the panel's own state, so the answer holds even while the frame or its window
    // is not yet shown; isVisible would be false then.
    return !m_cover->isHidden();
}

void TframOnlineAlbum::setupClicked()
{
    // Tested again here because the button's enabled state dates from the last updateCover.
    if (!PhotoHooks().RunSetup)
        return;
    PhotoHooks().RunSetup(m_mode);
    ExpandAll();
}

void TframOnlineAlbum::SetFilterKind(int kind, const TPvLkSelectedAlbumArray& albums)
{
    m_filterKind = kind;
    if (!m_data->Controller())
        return;
    // Kinds without a case, such as 5, leave the present filter as it is; the exclusion below and
    // the refresh still run.
    switch (kind) {
    case 0: m_data->ClearFilter(); break;
    case 1: m_data->FilterConfiguredWithRoots(); break;
    case 2: m_data->FilterConfigured(); break;
    case 3: m_data->FilterRealNodes(true); break;
    case 4: m_data->FilterRealNodes(false); break;
    case 6: m_data->FilterPhotoServiceNodes(); break;
    case 7: m_data->FilterNonPhotoServiceNodes(); break;
    default: break;
    }
    // Runs after the switch, so the exclusion is applied on top of the filter just chosen.
    if (!albums.isEmpty())
        m_data->ExcludeAlbums(albums);
    m_tree->expandAll();
    updateCover();
    showCursorRow();
}

void TframOnlineAlbum::SetIncludeTaskList(bool value)
{
    // Stores the flag and nothing more: no filter is run and the tree is not refreshed here.
    m_data->IncludeTaskList = value;
}

void TframOnlineAlbum::SetOpenFirstChild(bool value)
{
    m_openFirstChild = value;
}

void TframOnlineAlbum::SelectDefaultAccount()
{
    if (!m_data->Controller())
        return;
    m_data->SelectDefaultAccount();
    showCursorRow();
}

void TframOnlineAlbum::SelectAllIfTwoRows()
{
    if (!m_data->Controller())
        return;
    m_data->SelectAllIfTwoRows();
    // The ticks live in the data, so the viewport is asked to repaint its check boxes.
    m_tree->viewport()->update();
}

void TframOnlineAlbum::PreselectSingleTarget()
{
    if (!m_data->Controller())
        return;
    m_data->SelectLastIfTwoRows();
    m_tree->viewport()->update();
}

// ---- look

void TframOnlineAlbum::SetShowBorder(bool value)
{
    // Both get the same frame, so the border does not change when tree and panel swap.
    m_tree->setFrameShape(value ? QFrame::StyledPanel : QFrame::NoFrame);
    m_cover->setFrameShape(value ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TframOnlineAlbum::SetShowHeaders(bool value)
{
    m_tree->header()->setVisible(value);
}

void TframOnlineAlbum::SetShowWebAlbumMark(bool value)
{
    // Kept as well as the column state because nodeClicked reads it to decide what a click
    // toggles.
    m_showMark = value;
    m_tree->setColumnHidden(colWebAlbumMark, !value);
}

void TframOnlineAlbum::SetShowSelection(bool value)
{
    m_showSelection = value;
    m_tree->setColumnHidden(colSelection, !value);
}

void TframOnlineAlbum::SetClickToggles(bool value)
{
    m_clickToggles = value;
}

void TframOnlineAlbum::SetEnabledLook(bool value)
{
    // A disabled frame takes no input and its tree draws in the disabled colours.
    setEnabled(value);
    m_tree->viewport()->update();
}

void TframOnlineAlbum::SetTreeEnabled(bool value)
{
    // Leaves the frame and its Setup button usable, unlike SetEnabledLook, which disables the
    // whole frame.
    m_tree->setEnabled(value);
}

bool TframOnlineAlbum::IsTreeEnabled() const
{
    // Also false while the frame itself is disabled, since a child widget takes that state from
    // its parent.
    return m_tree->isEnabled();
}

// ---- reading and ticks

bool TframOnlineAlbum::HasSelection() const
{
    return m_data->Controller() && m_data->HasSelection();
}

bool TframOnlineAlbum::HasPhotoServiceAlbum() const
{
    return m_data->Controller() && m_data->HasWebAlbum();
}

void TframOnlineAlbum::GetSelectedAlbums(TPvLkSelectedAlbumArray& albums) const
{
    // Cleared up front, so a caller's old entries never survive, even without a controller.
    albums.clear();
    if (m_data->Controller())
        m_data->GetSelectedAlbums(albums);
}

void TframOnlineAlbum::GetFocusedAlbum(TPvLkSelectedAlbumRec& album) const
{
    album = {};
    if (m_data->Controller())
        m_data->GetFocusedAlbum(album);
}

int TframOnlineAlbum::GetFocusedAlbumType() const
{
    // 0 stands for no controller.
    return m_data->Controller() ? m_data->GetFocusedAlbumType() : 0;
}

void TframOnlineAlbum::SelectAll()
{
    if (!m_data->Controller())
        return;
    m_data->SetAllSelection(true);
    m_tree->viewport()->update();
}

void TframOnlineAlbum::UnselectAll()
{
    if (!m_data->Controller())
        return;
    m_data->SetAllSelection(false);
    m_tree->viewport()->update();
}

void TframOnlineAlbum::ExpandAll()
{
    m_tree->expandAll();
}

void TframOnlineAlbum::SaveWebAlbumMarks()
{
    if (m_data->Controller())
        m_data->SaveWebAlbumChoice();
}

void TframOnlineAlbum::RestoreWebAlbumMarks()
{
    if (!m_data->Controller())
        return;
    m_data->RestoreWebAlbumChoice();
    m_tree->viewport()->update();
    showCursorRow();
}

void TframOnlineAlbum::RememberWebAlbumMarks()
{
    if (m_data->Controller())
        m_data->RememberWebAlbumChoice();
}

// ---- focus

QModelIndex TframOnlineAlbum::IndexOf(int id, int column) const
{
    // Without models, or for an id the cursor does not hold, the index is invalid. Otherwise the
    // id's position becomes a row id, then a source index, and last an index of the proxy, which
    // is what the tree understands.
    if (!m_view)
        return {};
    const pv::DataCursor& c = m_data->GetDataSource();
    const int at = c.find(QStringLiteral("Id"), {pv::DataValue(id)});
    if (at < 0)
        return {};
    return m_view->mapFromSource(m_model->indexOf(c.rowAt(at), column));
}

// Brings the tree's current item to the cursor's row. Setting it fires currentChanged, so moves
// made by code also raise OnFocusedAlbumChanged.
void TframOnlineAlbum::showCursorRow()
{
    if (!m_view || m_data->GetDataSource().isEmpty())
        return;
    const QModelIndex index = m_view->mapFromSource(m_model->indexOf(m_data->GetDataSource().currentRow()));
    // Compared on the name column, so a current cell elsewhere in the same row, such as a clicked
    // tick box, is left alone.
    if (index.isValid() && m_tree->currentIndex().siblingAtColumn(colName) != index)
        m_tree->setCurrentIndex(index);
}

// Makes the index's row current in both the tree and the cursor. False means there is no usable
// row, and callers then skip their action.
bool TframOnlineAlbum::focusIndex(const QModelIndex& index)
{
    if (!index.isValid() || !m_view)
        return false;
    const QModelIndex first = index.siblingAtColumn(colName);
    if (m_tree->currentIndex().siblingAtColumn(colName) != first)
        m_tree->setCurrentIndex(first);
    // Done even when the tree did not move: currentChanged is not raised then, and the cursor may
    // stand on another row.
    return m_data->GetDataSource().gotoRow(m_view->rowOf(first));
}

void TframOnlineAlbum::LocateAlbum(const TPvLkSelectedAlbumRec& album)
{
    if (!m_data->Controller())
        return;
    // Painting is held back so the cursor move and the tree move appear as one step.
    m_tree->setUpdatesEnabled(false);
    m_data->FocusAlbum(album);
    showCursorRow();
    m_tree->setUpdatesEnabled(true);
}

bool TframOnlineAlbum::Locate(int id)
{
    if (!m_data->Controller() || !m_data->Locate(id))
        return false;
    showCursorRow();
    return true;
}

void TframOnlineAlbum::MakeFocusedNodeVisible()
{
    const QModelIndex current = m_tree->currentIndex();
    if (!current.isValid())
        return;
    // Walks up to the root, since a row under a collapsed parent has no place to scroll to.
    for (QModelIndex parent = current.parent(); parent.isValid(); parent = parent.parent())
        m_tree->expand(parent);
    m_tree->scrollTo(current);
}

// ---- mouse and keys

void TframOnlineAlbum::nodeClicked(const QModelIndex& index)
{
    if (!focusIndex(index))
        return;
    // With m_clickToggles a click anywhere on the row toggles whatever columns are shown: if both
    // are, one click on the name flips the tick and the mark together. Without it the click must
    // land in the column concerned.
    if (m_clickToggles) {
        if (m_showSelection)
            m_data->ToggleSelection();
        if (m_showMark)
            m_data->ToggleConfigAsWebAlbum();
    } else if (index.column() == colSelection) {
        m_data->ToggleSelection();
    } else if (index.column() == colWebAlbumMark) {
        m_data->ToggleConfigAsWebAlbum();
    }
    // Comes after the toggles, so the callbacks see the new ticks.
    afterClick();
}

// Shared end of a click and of Enter. Enter comes straight here, so it opens a node without
// changing its ticks.
void TframOnlineAlbum::afterClick()
{
    if (!m_data->Controller() || m_data->GetDataSource().isEmpty())
        return;
    TPvLkSelectedAlbumRec album;
    m_data->GetFocusedAlbum(album);
    if (m_openFirstChild && isAccountNode(album.Type)) {
        m_data->FocusFirstChild();
        showCursorRow();
        // Read again because the cursor has moved: the callbacks get the child, not the account.
        m_data->GetFocusedAlbum(album);
    }
    if (OnAlbumClick)
        OnAlbumClick(album);
    if (OnNodeClick)
        OnNodeClick(album);
}

// Turns Enter, Delete and right clicks into frame callbacks. The m_view test keeps it idle before
// the models exist and once the destructor has dropped them.
bool TframOnlineAlbum::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress && m_view) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_tree->currentIndex().isValid()) {
            focusIndex(m_tree->currentIndex());
            afterClick();
            // Consumes the key, so the tree does not handle it as well.
            return true;
        }
        // Delete together with a modifier falls through to normal handling.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && m_tree->currentIndex().isValid()) {
            focusIndex(m_tree->currentIndex());
            if (OnDeleteKey) {
                TPvLkSelectedAlbumRec album;
                m_data->GetFocusedAlbum(album);
                OnDeleteKey(album);
            }
            // Consumed even when no OnDeleteKey is set.
            return true;
        }
    } else if (m_view && watched == m_tree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const QModelIndex index = m_tree->indexAt(at);
        // The clicked row is focused first, so the type passed on is that of the node under the
        // pointer. The coordinates are relative to the tree's viewport, not to the screen. The
        // event is not consumed.
        if (mouse->button() == Qt::RightButton && index.isValid() && focusIndex(index) && OnContextMenu)
            OnContextMenu(m_data->GetFocusedAlbumType(), at.x(), at.y());
    }
    return pv::Frame::eventFilter(watched, event);
}
