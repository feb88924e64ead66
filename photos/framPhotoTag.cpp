/*
 * Shows photo tags as a tree over a controller obtained from dmPhotoTag, with optional tick and
 * delete columns and a hint panel that can replace an empty tree. The controller's cursor decides
 * which tag is focused: moves in the tree push the cursor, and syncFocus pulls the tree after the
 * controller has moved it. Ticks change either through the model, by the tick box, or through the
 * controller, by a click elsewhere on the row, and m_toggling keeps the second way from being
 * reported twice. Event filters add photo drops, the context menu and the Delete key. Without
 * dmPhotoTag there is neither controller nor model, and the methods do nothing or return defaults.
 */
#include "photos/framPhotoTag.h"

#include "article_library/frmPvJDlgRename.h"
#include "core/controls/PvQjDragRecordControlObject.h"
#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/dmPhotoTag.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The delete column: one glyph button on each user tag, no text.
class DeleteButtonDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The tag type comes from the same row's type column, which can be read although the view
        // hides it. Other tags get an empty cell, and clicking it deletes nothing because
        // DeleteFocusedTag tests the type again.
        if (index.siblingAtColumn(TframPhotoTag::TypeColumn).data().toInt() != PvPhotoTagType::UserTag)
            return;
        const QIcon icon = option.widget ? option.widget->style()->standardIcon(QStyle::SP_DialogDiscardButton) : QIcon();
        icon.paint(painter, option.rect, Qt::AlignCenter);
    }
    QString displayText(const QVariant&, const QLocale&) const override { return {}; }
};

// Node images by tag type; only user tags take a tick, and names are edited nowhere in the tree.
class PhotoTagModel : public pv::DataTreeModel {
public:
    using pv::DataTreeModel::DataTreeModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.isValid() && index.column() == TframPhotoTag::NameColumn && role == Qt::DecorationRole) {
            // Types without an image map to -1, and the node then shows no icon.
            const int image = TframPhotoTag::ImageIndexOf(tagType(index));
            if (!dmImages || !dmImages->cximgl16x16.isValidIndex(image))
                return {};
            return QIcon(QPixmap::fromImage(dmImages->cximgl16x16.image(image)));
        }
        // With an empty value for this role the view draws no tick box at all, rather than an
        // unticked one.
        if (index.isValid() && index.column() == TframPhotoTag::SelectionColumn && role == Qt::CheckStateRole
            && tagType(index) != PvPhotoTagType::UserTag)
            return {};
        return pv::DataTreeModel::data(index, role);
    }
    // The model is made editable so that ticks can be posted, so text editing has to be taken away
    // here. The checkable flag survives only in the selection column of a user tag.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = pv::DataTreeModel::flags(index) & ~Qt::ItemIsEditable;
        if (index.isValid() && (index.column() != TframPhotoTag::SelectionColumn || tagType(index) != PvPhotoTagType::UserTag))
            f &= ~Qt::ItemIsUserCheckable;
        return f;
    }

private:
    // Reads the table by row id instead of moving the cursor, because painting asks for types of
    // many rows and must not change the focused tag.
    int tagType(const QModelIndex& index) const
    {
        return int(cursor().table().value(rowId(index), cursor().fieldIndex(QStringLiteral("TagType"))).toInt());
    }
};

} // namespace

TframPhotoTag::TframPhotoTag(QWidget* owner, int kind) : pv::Frame(owner)
{
    setObjectName(QStringLiteral("framPhotoTag"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("cxtlPhotoTag"));
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Key events reach the tree itself, while mouse and drag events reach its viewport, so the
    // filter is installed on both.
    m_tree->installEventFilter(this);
    // Photos dragged from the photo cards arrive on the tree's viewport.
    m_tree->viewport()->setAcceptDrops(true);
    m_tree->viewport()->installEventFilter(this);
    layout->addWidget(m_tree);

    m_emptyHint = new QWidget(this);
    m_emptyHint->setObjectName(QStringLiteral("pnlNoTag"));
    auto* hint = new QVBoxLayout(m_emptyHint);
    hint->addStretch();
    hint->addWidget(new QLabel(tr("No tag yet."), m_emptyHint), 0, Qt::AlignCenter);
    auto* add = new QPushButton(tr("&Add"), m_emptyHint);
    add->setObjectName(QStringLiteral("btnAdd"));
    hint->addWidget(add, 0, Qt::AlignCenter);
    hint->addStretch();
    connect(add, &QPushButton::clicked, this, [this] { AddTagWithDialog(); });
    layout->addWidget(m_emptyHint);
    m_emptyHint->hide();

    if (dmPhotoTag) {
        m_controller = dmPhotoTag->NewController(kind == 0);
        // A change reported by the controller can bring new nodes or remove the last one, so the
        // tree is expanded and the hint checked again.
        m_controller->OnChanged = [this] {
            ExpandAll();
            updateEmptyHint();
        };
        // The field order has to match the frame's column constants, by which the delegate, the
        // header set-up and the click handler address the columns.
        m_model = new PhotoTagModel(m_controller->DataSource(),
                                    {QStringLiteral("TagName"), QStringLiteral("Selection"), QStringLiteral("Id"), QStringLiteral("TagType")},
                                    QStringLiteral("Id"), QStringLiteral("Pid"), this);
        m_model->setEditable(true); // the tick column posts at once
        m_model->setHeaderData(NameColumn, Qt::Horizontal, tr("Tag Name"));
        m_tree->setModel(m_model);
        m_tree->setColumnHidden(TypeColumn, true);
        m_tree->setItemDelegateForColumn(DeleteColumn, new DeleteButtonDelegate(m_tree));
        m_tree->header()->setStretchLastSection(false);
        m_tree->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
        m_tree->header()->setSectionResizeMode(SelectionColumn, QHeaderView::ResizeToContents);
        m_tree->header()->setSectionResizeMode(DeleteColumn, QHeaderView::ResizeToContents);
        // The cursor moves before the callback, which reports the name and type of the
        // controller's focused tag.
        connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
            if (!index.isValid())
                return;
            m_controller->DataSource().gotoRow(m_model->rowId(index));
            if (OnTagFocused)
                OnTagFocused(m_controller->GetFocusedTagName(), m_controller->GetFocusedTagType());
        });
        connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex& index) { clicked(index); });
        // Reports ticks made through the tick box: the changed range must include the selection
        // column. Changes made under m_toggling are left out because clicked and AddTag report
        // those themselves.
        connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
            if (!m_toggling && from.column() <= SelectionColumn && to.column() >= SelectionColumn && OnSelectionChanged)
                OnSelectionChanged(selectedCount());
        });
    }
    // These defaults come after setModel because a column can be hidden only once the model has
    // given the header its sections.
    SetShowRoot(true);
    SetShowHeaders(false);
    SetShowBorder(false);
    SetShowDeleteColumn(false);
    SetSelectionMode(false);
    SetShowEmptyHint(false);
}

TframPhotoTag::~TframPhotoTag()
{
    // No notification may reach a half-destroyed frame.
    if (m_tree->selectionModel())
        m_tree->selectionModel()->disconnect(this);
    // The model reads the controller's data source, so it is detached from the view and deleted
    // before the controller is given back.
    m_tree->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    if (m_controller)
        m_controller->OnChanged = nullptr;
    if (dmPhotoTag && m_controller)
        dmPhotoTag->RemoveController(m_controller);
}

// Maps a tag type to an index in the 16x16 image list, for example 8 to 136; several types share
// 32, and an unmapped type gives -1.
int TframPhotoTag::ImageIndexOf(int tagType)
{
    switch (tagType) {
    case 0:
    case 5:
    case 13:
    case 14:
    case 15:
        return 32;
    case 1:
        return 127;
    case 8:
        return 136;
    case 11:
        return 137;
    case 12:
        return 49;
    default:
        return -1;
    }
}

void TframPhotoTag::SetShowRoot(bool value)
{
    m_tree->setRootIsDecorated(value);
}

void TframPhotoTag::SetShowHeaders(bool value)
{
    m_tree->setHeaderHidden(!value);
}

void TframPhotoTag::SetShowBorder(bool value)
{
    m_tree->setFrameShape(value ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TframPhotoTag::SetShowDeleteColumn(bool value)
{
    m_tree->setColumnHidden(DeleteColumn, !value);
}

// Besides showing the tick column, the mode makes a click on a user tag's row toggle its tick and
// makes AddTag create tags already ticked.
void TframPhotoTag::SetSelectionMode(bool value)
{
    m_selectionMode = value;
    m_tree->setColumnHidden(SelectionColumn, !value);
}

void TframPhotoTag::SetShowEmptyHint(bool value)
{
    m_showEmptyHint = value;
    updateEmptyHint();
}

// Shows either the hint or the tree, never both. A missing controller counts as empty, and with
// the hint switched off the tree stays visible even without tags.
void TframPhotoTag::updateEmptyHint()
{
    const bool empty = m_showEmptyHint && (!m_controller || m_controller->IsEmpty());
    m_emptyHint->setVisible(empty);
    m_tree->setVisible(!empty);
}

// Brings the view in line with data already in the controller: nodes open, the cursor's row
// current, the hint up to date.
void TframPhotoTag::BindData()
{
    ExpandAll();
    syncFocus();
    updateEmptyHint();
}

int TframPhotoTag::selectedCount()
{
    // Read off the rows: this runs while a tick is being posted, when no cursor may move.
    if (!m_controller)
        return 0;
    const pv::DataTable& rows = m_controller->DataSource().table();
    const int field = rows.fieldIndex(QStringLiteral("Selection"));
    int count = 0;
    for (const pv::RowId id : rows.rowIds())
        if (rows.value(id, field).toBool())
            ++count;
    return count;
}

// Makes the cursor's row current in the tree. The currentChanged this raises sends the cursor to
// the row it is already on and reports the tag through OnTagFocused, so no guard flag is needed.
void TframPhotoTag::syncFocus()
{
    if (!m_controller || m_controller->IsEmpty())
        return;
    const QModelIndex index = m_model->indexOf(m_controller->DataSource().currentRow());
    if (index.isValid() && index != m_tree->currentIndex())
        m_tree->setCurrentIndex(index);
}

void TframPhotoTag::clicked(const QModelIndex& index)
{
    if (!index.isValid() || !m_controller)
        return;
    // Deleting and toggling below act on the controller's focused tag, so the cursor must be on
    // the clicked row first.
    m_controller->DataSource().gotoRow(m_model->rowId(index));
    if (OnTagClick)
        OnTagClick();
    // Leaves before the toggle, so that a click on the delete button does not also change the tick
    // in selection mode.
    if (index.column() == DeleteColumn) {
        DeleteFocusedTag();
        return;
    }
    // The tick box itself toggles through the model; a click elsewhere on the row toggles here.
    if (m_selectionMode && index.column() != SelectionColumn && m_controller->GetFocusedTagType() == PvPhotoTagType::UserTag) {
        m_toggling = true;
        m_controller->ToggleFocusedSelection();
        m_toggling = false;
        if (OnSelectionChanged)
            OnSelectionChanged(selectedCount());
    }
}

// Returns the new tag's id. Without a controller the result is 0, and an id of 0 or less from the
// controller is handed back with no callback and no refresh.
int TframPhotoTag::AddTag(const QString& name)
{
    if (!m_controller)
        return 0;
    // The tick of the new tag is reported once, below.
    m_toggling = true;
    const int id = m_controller->AddUserTag(name, m_selectionMode);
    m_toggling = false;
    if (id <= 0)
        return id;
    if (m_selectionMode && OnSelectionChanged)
        OnSelectionChanged(selectedCount());
    ExpandAll();
    syncFocus();
    updateEmptyHint();
    return id;
}

void TframPhotoTag::AddTagWithDialog()
{
    // Only a result of 1 from the dialog adds the tag; any other answer leaves the list as it was.
    TfrmPvJDlgRename dialog(this);
    if (dialog.Execute(tr("Photo Tag Name"), tr("Tag Name:"), 0, 0, tr("Tag Name"), QString()) == 1)
        AddTag(dialog.NewName);
}

// The delete column, the Delete key and outside callers all end here, so the check for a user tag
// and the question to the user cover each of them.
void TframPhotoTag::DeleteFocusedTag()
{
    if (!m_controller || m_controller->GetFocusedTagType() != PvPhotoTagType::UserTag)
        return;
    const QString name = m_controller->GetFocusedTagName();
    if (AskYesNo(tr("Are you sure you want to remove \"%1\" ?").arg(name), this) != kMrYes)
        return;
    m_controller->DeleteFocusedTag();
    syncFocus();
    updateEmptyHint();
}

// Without a controller the caller's array is left as it was, not cleared.
void TframPhotoTag::GetSelectedTags(TPvLkTagInfoArray& tags)
{
    if (m_controller)
        m_controller->GetSelectedTags(tags);
}

void TframPhotoTag::SetSelectedTags(const TPvLkTagInfoArray& tags)
{
    if (m_controller)
        m_controller->SetSelectedTags(tags);
}

void TframPhotoTag::FilterByText(const QString& text)
{
    if (!m_controller)
        return;
    // The nodes are expanded again after filtering, so that matches below a parent are not hidden
    // in a closed branch.
    m_controller->SetNameFilter(text);
    ExpandAll();
}

QString TframPhotoTag::GetFocusedTagName() const
{
    return m_controller ? m_controller->GetFocusedTagName() : QString();
}

int TframPhotoTag::GetFocusedTagType() const
{
    return m_controller ? m_controller->GetFocusedTagType() : -1;
}

// The tree follows only if the controller found the tag; otherwise its current node stays.
void TframPhotoTag::SelectTag(int tagType, const QString& name)
{
    if (m_controller && m_controller->FocusTagByType(tagType, name))
        syncFocus();
}

void TframPhotoTag::SetTypeFilter(std::uint16_t mask)
{
    if (!m_controller)
        return;
    // Leaving out types can empty the list, so the hint is checked again as well.
    m_controller->ExcludeTagTypes(mask);
    ExpandAll();
    updateEmptyHint();
}

void TframPhotoTag::ExpandAll()
{
    m_tree->expandAll();
}

// Focuses the tag under a viewport position and returns false over empty space. The current index
// is always set in the name column, whichever column was hit.
bool TframPhotoTag::focusNodeAt(const QPoint& point)
{
    const QModelIndex index = m_tree->indexAt(point);
    if (!index.isValid() || !m_controller)
        return false;
    m_tree->setCurrentIndex(index.siblingAtColumn(NameColumn));
    // Needed even after setCurrentIndex: if that index was already current, no signal fires and
    // the cursor would not be moved.
    m_controller->DataSource().gotoRow(m_model->rowId(index));
    return true;
}

// Testing a position also focuses the tag there, so the focus follows the pointer during a drag,
// even onto a tag that then refuses the drop. Only drags that started in an item view are
// considered.
bool TframPhotoTag::CanDropAt(const TPvQjPhotoTagDragRecordControlObject* drag, const QPoint& point)
{
    if (!drag || !qobject_cast<QAbstractItemView*>(drag->Control()))
        return false;
    return focusNodeAt(point) && GetFocusedTagType() == PvPhotoTagType::UserTag;
}

// CanDropAt has just focused the target, so the focused name is the name of the tag dropped on.
bool TframPhotoTag::DropAt(const TPvQjPhotoTagDragRecordControlObject* drag, const QPoint& point)
{
    if (!CanDropAt(drag, point))
        return false;
    const QString tag = GetFocusedTagName();
    // Photos dropped on the tag they are listed under change nothing.
    if (tag.compare(drag->TagName, Qt::CaseInsensitive) == 0)
        return false;
    if (OnPhotosDropped)
        for (const qint64 id : drag->Keys)
            OnPhotosDropped(id, tag, drag->GetDropFlag());
    return true;
}

// Drag and drop events on the viewport are consumed here whether accepted or not, so the tree's
// own drag handling does not see them. Events that are not handled go on to the base class.
bool TframPhotoTag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree->viewport()
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        // Drag-enter and drag-move events derive from QDropEvent, so one cast serves all three
        // types.
        auto* e = static_cast<QDropEvent*>(event);
        const auto* carrier = qobject_cast<const TPvQjDragRecordMimeData*>(e->mimeData());
        auto* drag = carrier ? dynamic_cast<TPvQjPhotoTagDragRecordControlObject*>(carrier->Object()) : nullptr;
        // Data that does not carry a photo tag drag object, such as text or files from elsewhere,
        // is refused.
        if (!drag) {
            e->ignore();
            return true;
        }
        const QPoint point = e->position().toPoint();
        if (event->type() == QEvent::Drop) {
            drag->GetDragCursor(true, point.x(), point.y());
            if (DropAt(drag, point))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        const bool accepted = CanDropAt(drag, point);
        drag->GetDragCursor(accepted, point.x(), point.y());
        // Entering is always welcome so that moving on decides node by node.
        if (accepted || event->type() == QEvent::DragEnter) {
            // The drag's flag chooses the action offered: copy when set, move when not.
            e->setDropAction(drag->GetDropFlag() ? Qt::CopyAction : Qt::MoveAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonRelease && OnContextMenu) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The tag under the pointer is focused first, so the type passed to the menu belongs to
        // that tag. A right click on empty space opens no menu.
        if (mouse->button() == Qt::RightButton && focusNodeAt(mouse->position().toPoint())) {
            const QPoint global = mouse->globalPosition().toPoint();
            OnContextMenu(GetFocusedTagType(), global.x(), global.y());
            return true;
        }
    }
    if (watched == m_tree && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held key can send repeated release events; skipping those asks for the deletion only
        // once per key press. Combinations with a modifier are left to the base class.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && !key->isAutoRepeat()) {
            DeleteFocusedTag();
            return true;
        }
    }
    return pv::Frame::eventFilter(watched, event);
}
