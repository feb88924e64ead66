/*
 * Shows the album rows of dmPhotoAlbum->cdsPhotoGroup as a tree and turns renames and drops into
 * calls on dmPhotoAlbum. BindData has to run once the data module exists; until then there is no
 * model and most calls return early. Focus runs both ways: focusedChanged moves the cursor to the
 * focused node and reports it, syncFocus moves the tree to the cursor's row. StartRename opens the
 * editor, the delegate hands the text to FinishRename. The viewport's event filter routes each
 * drag event to a CanDrop method, or to the matching Drop method on release.
 */
#include "photos/framLocalAlbum.h"

#include "core/controls/PvQjDragRecordControlObject.h"
#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/dmPhotoAlbum.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <QDate>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTime>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString kIdField = QStringLiteral("PQZJPG_ID");
const QString kPidField = QStringLiteral("PQZJPG_PID");
const QString kNameField = QStringLiteral("PQZJPG_NAME");
const QString kTypeField = QStringLiteral("PQZJPG_TYPE");
const QString kFavouriteField = QStringLiteral("PQZJPG_FAVOURITE");
// An album dragged inside its own tree.
const QString kAlbumMime = QStringLiteral("application/x-pvjotara-photo-album");
// Counted in QChars after trimming. The refusal text in FinishRename spells out the same 50, so
// the two change together.
constexpr int kMaxAlbumName = 50;

// The order must match the field list LocalAlbumModel gives its base class; the drag code reads
// the id by this column number.
enum Column { NameColumn = 0, ParentColumn = 1, IdColumn = 2, TypeColumn = 3 };

// Reads the given row through the table, so the cursor's current row stays where it is.
int fieldValue(const pv::DataCursor& c, pv::RowId row, const QString& field)
{
    return int(c.table().value(row, c.fieldIndex(field)).toInt());
}

// A move or a rename keeps the album's favourite mark.
bool isFavourite(const pv::DataCursor& c, pv::RowId row)
{
    // Only these three spellings, in this letter case, count as a favourite; other text gives
    // false.
    const pv::DataValue v = c.table().value(row, c.table().fieldIndex(kFavouriteField));
    return v.toString() == QLatin1String("Y") || v.toString() == QLatin1String("1") || v.toString() == QLatin1String("true");
}

// Node images by album type; the name is edited only while a rename runs.
class LocalAlbumModel : public pv::DataTreeModel {
public:
    // Column 0 is the name; parent, id and type follow as data columns that BindData hides.
    LocalAlbumModel(pv::DataCursor& cursor, const TframLocalAlbum* frame)
        : pv::DataTreeModel(cursor, {kNameField, kPidField, kIdField, kTypeField}, kIdField, kPidField, const_cast<TframLocalAlbum*>(frame)),
          m_frame(frame)
    {
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.isValid() && index.column() == NameColumn && role == Qt::DecorationRole) {
            const int image = TframLocalAlbum::ImageIndexOf(fieldValue(cursor(), rowId(index), kTypeField));
            // ImageIndexOf gives -1 for an unknown type; the node then shows without an image.
            if (!dmImages || !dmImages->cximgl16x16.isValidIndex(image))
                return {};
            return QIcon(QPixmap::fromImage(dmImages->cximgl16x16.image(image)));
        }
        return pv::DataTreeModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
        // QAbstractItemView opens an editor only on an editable index, so outside a rename no name
        // can be edited.
        if (index.column() == NameColumn && m_frame->Renaming())
            f |= Qt::ItemIsEditable;
        return f;
    }
    // The frame saves names itself (FinishRename).
    bool setData(const QModelIndex&, const QVariant&, int) override { return false; }

private:
    const TframLocalAlbum* m_frame;
};

// The name editor hands the typed name to the frame instead of writing the row.
class RenameDelegate : public QStyledItemDelegate {
public:
    RenameDelegate(TframLocalAlbum* frame, QObject* parent) : QStyledItemDelegate(parent), m_frame(frame) {}
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override
    {
        // Reached when the editor commits; Escape skips it and ends in closeEditor alone.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            m_frame->FinishRename(line->text());
    }

private:
    TframLocalAlbum* m_frame;
};

// Starts album drags with the frame's consent.
class AlbumTreeView : public QTreeView {
public:
    AlbumTreeView(TframLocalAlbum* frame) : QTreeView(frame), m_frame(frame) {}

protected:
    void startDrag(Qt::DropActions) override
    {
        const QModelIndex index = currentIndex();
        if (!index.isValid())
            return;
        const int id = index.siblingAtColumn(IdColumn).data().toInt();
        if (!m_frame->BeginAlbumDrag(id))
            return;
        auto* mime = new QMimeData;
        // The drop side only looks for this format; the album that moves is the one BeginAlbumDrag
        // kept in m_drag.
        mime->setData(kAlbumMime, QByteArray::number(id));
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        // Blocks until the drag is dropped or cancelled, so EndAlbumDrag below clears the drag
        // state in both cases.
        drag->exec(Qt::MoveAction);
        m_frame->EndAlbumDrag();
    }

private:
    TframLocalAlbum* m_frame;
};

} // namespace

TframLocalAlbum::TframLocalAlbum(QWidget* owner) : pv::Frame(owner)
{
    setObjectName(QStringLiteral("framLocalAlbum"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new AlbumTreeView(this);
    m_tree->setObjectName(QStringLiteral("cxtlLocalAlbum"));
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setDragEnabled(true);
    m_tree->viewport()->setAcceptDrops(true);
    // The filter installed last runs first, so the frame sees drops and right clicks before the
    // tree view does.
    m_tree->viewport()->installEventFilter(this);
    auto* delegate = new RenameDelegate(this, m_tree);
    m_tree->setItemDelegateForColumn(NameColumn, delegate);
    // Escape ends the editor without a commit: the old name stays.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] {
        // After a commit FinishRename has normally cleared the flag already, which leaves this for
        // an abandoned edit.
        if (m_renaming)
            CancelRename();
    });
    layout->addWidget(m_tree);
}

TframLocalAlbum::~TframLocalAlbum()
{
    // Detaching the model can change the current index; without this cut that would call
    // focusedChanged on a frame being destroyed.
    if (m_tree->selectionModel())
        m_tree->selectionModel()->disconnect(this);
    m_tree->setModel(nullptr);
    delete m_model;
}

int TframLocalAlbum::ImageIndexOf(int albumType)
{
    // Types 4 and 5 share image 76; a type not listed gives -1.
    switch (albumType) {
    case 0:
        return 38;
    case 1:
        return 4;
    case 2:
        return 26;
    case 3:
        return 79;
    case 4:
    case 5:
        return 76;
    default:
        return -1;
    }
}

void TframLocalAlbum::BindData()
{
    // A repeated call changes nothing, and a call before the data module has its rows can be made
    // again later.
    if (m_model || !dmPhotoAlbum || !dmPhotoAlbum->cdsPhotoGroup)
        return;
    m_model = new LocalAlbumModel(*dmPhotoAlbum->cdsPhotoGroup, this);
    m_tree->setModel(m_model);
    for (const int column : {ParentColumn, IdColumn, TypeColumn})
        m_tree->setColumnHidden(column, true);
    m_tree->header()->setStretchLastSection(true);
    // The selection model comes into being with setModel, so this connection cannot be made
    // earlier.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { focusedChanged(index); });
    m_tree->expandAll();
    syncFocus();
}

bool TframLocalAlbum::readNode(const QModelIndex& index, Node& node) const
{
    // On failure the node keeps what it held, so callers must test the result before using it.
    if (!m_model || !index.isValid())
        return false;
    const pv::RowId row = m_model->rowId(index);
    const pv::DataCursor& c = m_model->cursor();
    node.id = fieldValue(c, row, kIdField);
    node.parentId = fieldValue(c, row, kPidField);
    node.type = fieldValue(c, row, kTypeField);
    node.name = c.table().value(row, c.fieldIndex(kNameField)).toString();
    return true;
}

bool TframLocalAlbum::nodeAt(const QPoint& point, Node& node) const
{
    return readNode(m_tree->indexAt(point), node);
}

void TframLocalAlbum::focusedChanged(const QModelIndex& index)
{
    Node node;
    if (!readNode(index, node))
        return;
    // The cursor and the three focus fields are set before the callback, so its handler already
    // finds the new album.
    m_model->cursor().gotoRow(m_model->rowId(index));
    m_focusedId = node.id;
    m_focusedName = node.name;
    m_focusedType = node.type;
    // Inside an update bracket the change is recorded but not reported, and EndUpdate does not
    // report it afterwards.
    if (OnAlbumChanged && m_updating == 0)
        OnAlbumChanged(node.id);
}

void TframLocalAlbum::syncFocus()
{
    if (!m_model || m_model->cursor().isEmpty())
        return;
    const QModelIndex index = m_model->indexOf(m_model->cursor().currentRow());
    // Setting the current index triggers focusedChanged; an index that is current already is left
    // alone.
    if (index.isValid() && index != m_tree->currentIndex())
        m_tree->setCurrentIndex(index);
}

void TframLocalAlbum::SelectAlbum(int albumId)
{
    if (!dmPhotoAlbum)
        return;
    // The module selects first; the tree then follows its cursor.
    dmPhotoAlbum->SelectAlbum(albumId);
    syncFocus();
}

void TframLocalAlbum::BeginUpdate()
{
    // Brackets nest: only the first one stops painting. After two begins and one end the count is
    // 1 and the tree stays frozen.
    if (m_updating++ == 0)
        m_tree->setUpdatesEnabled(false);
}

void TframLocalAlbum::EndUpdate()
{
    // An end without a begin is ignored, so the count never drops below zero.
    if (m_updating > 0 && --m_updating == 0)
        m_tree->setUpdatesEnabled(true);
}

void TframLocalAlbum::ExpandAll()
{
    m_tree->expandAll();
}

void TframLocalAlbum::CollapseAll()
{
    m_tree->collapseAll();
}

void TframLocalAlbum::StartRename()
{
    const QModelIndex index = m_tree->currentIndex().siblingAtColumn(NameColumn);
    Node node;
    if (!readNode(index, node))
        return;
    m_tree->setFocus();
    // The id is kept because FinishRename saves this album even if the focus has moved by then.
    m_renameId = node.id;
    m_renameOld = node.name;
    // Must be set before edit(): the model's flags() makes the name editable only while this is
    // true.
    m_renaming = true;
    m_tree->edit(index);
}

void TframLocalAlbum::CancelRename()
{
    m_renaming = false;
    m_renameId = 0;
}

void TframLocalAlbum::FinishRename(const QString& typed)
{
    if (!m_renaming || !dmPhotoAlbum || !m_model)
        return;
    // Cleared before any message box: a box takes the focus from the editor, which can commit
    // again, and that second call must end at the check above.
    m_renaming = false;
    const int id = m_renameId;
    const QString name = typed.trimmed();
    // A refused name leaves the row as it was: nothing was written to it yet.
    if (name.isEmpty()) {
        ShowInfoMessage(tr("Please enter an album name."), this);
        return;
    }
    // 50 characters pass, 51 are refused.
    if (name.length() > kMaxAlbumName) {
        ShowInfoMessage(tr("Album names cannot exceed 50 characters."), this);
        return;
    }
    // The comparison respects letter case, so changing "album" to "Album" goes on to be saved.
    if (name == m_renameOld)
        return;
    pv::DataCursor& c = *dmPhotoAlbum->cdsPhotoGroup;
    const auto row = c.table().findRow(kIdField, {pv::DataValue(id)});
    if (!row)
        return;
    const int parentId = fieldValue(c, *row, kPidField);
    // Names need to be unique only under one parent. The lookup may find the album being renamed,
    // so its own id is no clash; 0 means the name is free.
    const int other = dmPhotoAlbum->FindAlbumId(parentId, name);
    if (other != 0 && other != id) {
        ShowInfoMessage(tr("The album name already exist. Please use another name"), this);
        return;
    }
    try {
        dmPhotoAlbum->SaveAlbumRow(c, name, id, parentId, isFavourite(c, *row), QTime::currentTime(), QDate::currentDate());
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
    syncFocus();
    const QModelIndex index = m_tree->currentIndex();
    // The index often stays the same after a save, so no change signal comes; this call also sends
    // OnAlbumChanged unless an update bracket is open.
    if (index.isValid())
        focusedChanged(index); // the focused name is read again
}

// --- album drags

bool TframLocalAlbum::BeginAlbumDrag(int albumId)
{
    // Cleared first, so a refused drag cannot leave the previous album droppable.
    m_dragging = false;
    if (!m_model)
        return false;
    const auto row = m_model->cursor().table().findRow(kIdField, {pv::DataValue(albumId)});
    // Copies the node into m_drag; the drop takes the name and old parent from this copy.
    if (!row || !readNode(m_model->indexOf(*row), m_drag))
        return false;
    // The root and "Unclassified" stay where they are; the other built-in albums keep their kind,
    // which a move (saved as a user album) would lose.
    if (m_drag.id == PvPhotoGroup::PhotoAlbumsId || m_drag.id == PvPhotoGroup::UnclassifiedId || m_drag.type != PvPhotoGroup::UserAlbum)
        return false;
    m_dragging = true;
    return true;
}

void TframLocalAlbum::EndAlbumDrag()
{
    m_dragging = false;
}

// Climbs the stored parents. With 7 under 5 under 2, asking for 7 and 2 reads parent 5, then
// parent 2, and gives true. A missing row, parent 0 or an album that is its own parent ends the
// climb with false.
bool TframLocalAlbum::isDescendant(int albumId, int ancestorId) const
{
    const pv::DataCursor& c = m_model->cursor();
    int current = albumId;
    // Bounded by the row count: a loop in the stored parents cannot hang the tree.
    for (int steps = c.table().rowCount(); steps >= 0; --steps) {
        const auto row = c.table().findRow(kIdField, {pv::DataValue(current)});
        if (!row)
            return false;
        const int parent = fieldValue(c, *row, kPidField);
        if (parent == ancestorId)
            return true;
        if (parent == 0 || parent == current)
            return false;
        current = parent;
    }
    return false;
}

bool TframLocalAlbum::CanDropAlbumAt(const QPoint& point) const
{
    Node target;
    if (!m_dragging || !nodeAt(point, target))
        return false;
    // Refused are the album itself, its present parent (nothing would change), "Unclassified", and
    // nodes below the album, where a move would cut the branch off into a loop.
    return target.id != m_drag.id && target.id != m_drag.parentId && target.id != PvPhotoGroup::UnclassifiedId
           && !isDescendant(target.id, m_drag.id);
}

bool TframLocalAlbum::DropAlbumAt(const QPoint& point)
{
    if (!CanDropAlbumAt(point) || !dmPhotoAlbum)
        return false;
    Node target;
    nodeAt(point, target);
    BeginUpdate();
    // Ends the update bracket on every way out, the early returns included.
    struct End {
        TframLocalAlbum* f;
        ~End() { f->EndUpdate(); }
    } end{this};
    if (dmPhotoAlbum->FindAlbumId(target.id, m_drag.name) != 0
        && AskYesNo(tr("This album already contains a sub album named \"%1\".\r\n\r\nAre you sure you want to overwrite the existing album?")
                        .arg(m_drag.name),
                    this)
               != kMrYes)
        return false;
    pv::DataCursor& c = *dmPhotoAlbum->cdsPhotoGroup;
    // Looked up only after the question, since the album may be gone by the time it is answered.
    const auto row = c.table().findRow(kIdField, {pv::DataValue(m_drag.id)});
    if (!row)
        return false;
    try {
        // Name and id stay as they were; only the parent changes.
        dmPhotoAlbum->SaveAlbumRow(c, m_drag.name, m_drag.id, target.id, isFavourite(c, *row), QTime::currentTime(), QDate::currentDate());
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        return false;
    }
    m_dragging = false;
    // Done before the bracket ends, so the tree repaints once with the moved album in sight.
    m_tree->expandAll();
    return true;
}

// --- photo drops

bool TframLocalAlbum::CanDropPhotosAt(const TPvQjDragRecordControlObject* drag, const QPoint& point) const
{
    Node target;
    // The drag must come from an item view, carry at least one photo and be over a node.
    if (!drag || drag->Keys.isEmpty() || !qobject_cast<QAbstractItemView*>(drag->Control()) || !nodeAt(point, target))
        return false;
    return target.type != PvPhotoGroup::EntriesType && target.type != PvPhotoGroup::FromAlbumsType && target.type != PvPhotoGroup::OthersType;
}

bool TframLocalAlbum::DropPhotosAt(const TPvQjDragRecordControlObject* drag, const QPoint& point)
{
    if (!CanDropPhotosAt(drag, point) || !dmPhotoAlbum)
        return false;
    Node target;
    nodeAt(point, target);
    BeginUpdate();
    struct End {
        TframLocalAlbum* f;
        ~End() { f->EndUpdate(); }
    } end{this};
    try {
        // Photos move one at a time and the first failure ends the loop: if the second of three
        // fails, the first has moved and the third is not tried.
        for (const qint64 id : drag->Keys)
            dmPhotoAlbum->MovePhotoToAlbum(id, target.id);
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
    // The shown album lost the moved photos (or the target gained them): read it again.
    if (OnAlbumChanged)
        OnAlbumChanged(m_focusedId);
    return true;
}

bool TframLocalAlbum::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree->viewport()
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        // Enter and move events both derive from QDropEvent, so one cast serves all three types.
        auto* e = static_cast<QDropEvent*>(event);
        const QPoint point = e->position().toPoint();
        const bool drop = event->type() == QEvent::Drop;
        bool accepted = false;
        if (e->mimeData()->hasFormat(kAlbumMime)) {
            // Moving only asks; the release does the work, and DropAlbumAt asks again at the final
            // point.
            accepted = drop ? DropAlbumAt(point) : CanDropAlbumAt(point);
            if (accepted || event->type() == QEvent::DragEnter)
                e->setDropAction(Qt::MoveAction);
        } else if (const auto* carrier = qobject_cast<const TPvQjDragRecordMimeData*>(e->mimeData())) {
            TPvQjDragRecordControlObject* photos = carrier->Object();
            if (photos)
                photos->GetDragCursor(drop || CanDropPhotosAt(photos, point), point.x(), point.y());
            accepted = photos && (drop ? DropPhotosAt(photos, point) : CanDropPhotosAt(photos, point));
            if (accepted || event->type() == QEvent::DragEnter)
                e->setDropAction(Qt::MoveAction);
        }
        // Entering is welcome for what the tree knows, so that moving on decides node by node.
        const bool known = e->mimeData()->hasFormat(kAlbumMime) || qobject_cast<const TPvQjDragRecordMimeData*>(e->mimeData());
        if (accepted || (event->type() == QEvent::DragEnter && known))
            e->accept();
        else
            e->ignore();
        // Handled here in full, so the tree view's own drop logic never sees these events.
        return true;
    }
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_tree->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::RightButton && index.isValid()) {
            // Focus moves first, so m_focusedType below belongs to the album that was clicked.
            m_tree->setCurrentIndex(index.siblingAtColumn(NameColumn));
            if (OnAlbumContextMenu) {
                const QPoint global = mouse->globalPosition().toPoint();
                OnAlbumContextMenu(m_focusedType, global.x(), global.y());
            }
            return true;
        }
    }
    return pv::Frame::eventFilter(watched, event);
}
