/*
 * Shows note tags as a tree whose current row and controller cursor move together, and passes
 * clicks, check changes and note drops on through callbacks. The controller answers for the row
 * its cursor is on, so handlers move the cursor before they ask for a name or type. Check changes
 * reach OnCheckChanged from the model, from a row click and from AddTag. The event filter serves
 * drags on the viewport and the Delete key on the tree. The constructor needs dmNoteTag to exist.
 */
#include "notes/framNoteTag.h"

#include "core/controls/PvQjDragRecordControlObject.h"
#include "core/ui/PvJLibDlg.h"
#include "notes/dmNoteTag.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The delete column: one glyph button on every row, no text.
class DeleteButtonDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Without a widget there is no style to ask, and the empty icon then paints nothing.
        const QIcon icon = option.widget ? option.widget->style()->standardIcon(QStyle::SP_DialogDiscardButton) : QIcon();
        icon.paint(painter, option.rect, Qt::AlignCenter);
    }
    QString displayText(const QVariant&, const QLocale&) const override { return {}; }
};

} // namespace

TframNoteTag::TframNoteTag(QWidget* owner, bool sharedRows) : pv::Frame(owner)
{
    setObjectName(QStringLiteral("framNoteTag"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("cxtlNoteTag"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Key presses arrive at the tree itself and drag events at its viewport, hence a filter on
    // both.
    m_tree->installEventFilter(this);
    // Notes dragged from the note grid arrive on the tree's viewport.
    m_tree->viewport()->setAcceptDrops(true);
    m_tree->viewport()->installEventFilter(this);
    root->addWidget(m_tree);

    m_controller = dmNoteTag->CreateDataController(sharedRows);
    m_controller->OnChanged = [this] { ExpandAll(); };
    // The field order has to match the Column enum: TagName is 0, Selection 1, Id 2 and TagType 3.
    // Id merely fills the delete column, where the delegate paints a button in place of its value.
    m_model = new pv::DataTreeModel(m_controller->DataSource(),
                                    {QStringLiteral("TagName"), QStringLiteral("Selection"), QStringLiteral("Id"), QStringLiteral("TagType")},
                                    QStringLiteral("Id"), QStringLiteral("Pid"), this);
    m_model->setEditable(true); // the check column posts at once
    m_model->setHeaderData(NameColumn, Qt::Horizontal, tr("Tag Name"));
    m_tree->setModel(m_model);
    m_tree->setColumnHidden(TypeColumn, true);
    m_tree->setItemDelegateForColumn(DeleteColumn, new DeleteButtonDelegate(m_tree));
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    // The check box and the delete button take their own width; the name takes the rest.
    m_tree->header()->setSectionResizeMode(CheckColumn, QHeaderView::ResizeToContents);
    m_tree->header()->setSectionResizeMode(DeleteColumn, QHeaderView::ResizeToContents);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        m_controller->DataSource().gotoRow(m_model->rowId(index));
        if (OnTagFocused)
            OnTagFocused(m_controller->GetTagName(), m_controller->GetTagType());
    });
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex& index) { clicked(index); });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        // A changed range counts when it spans the check column: columns 0 to 3 do, 2 to 3 do not.
        // Changes made while m_toggling is set are left for clicked to report.
        if (!m_toggling && from.column() <= CheckColumn && to.column() >= CheckColumn && OnCheckChanged)
            OnCheckChanged(m_controller->GetSelection());
    });
    SetShowRoot(true);
    SetHeadersVisible(false);
    SetDeleteColumnVisible(false);
    SetCheckMode(false);
}

TframNoteTag::~TframNoteTag()
{
    // No notification may reach a half-destroyed frame.
    m_tree->selectionModel()->disconnect(this);
    m_tree->setModel(nullptr);
    delete m_model;
    m_controller->OnChanged = nullptr;
    if (dmNoteTag)
        dmNoteTag->RemoveController(m_controller);
}

int TframNoteTag::ImageIndexOf(int tagType)
{
    // Several types share image 32, and a type without a case, such as 2, gets -1.
    switch (tagType) {
    case 0:
    case 5:
    case 14:
    case 15:
        return 32;
    case 1:
        return 127;
    case 7:
        return 129;
    case 10:
        return 128;
    case 12:
        return 49;
    default:
        return -1;
    }
}

void TframNoteTag::SetShowRoot(bool showRoot)
{
    m_tree->setRootIsDecorated(showRoot);
}

void TframNoteTag::SetHeadersVisible(bool visible)
{
    m_tree->setHeaderHidden(!visible);
}

void TframNoteTag::SetDeleteColumnVisible(bool visible)
{
    m_tree->setColumnHidden(DeleteColumn, !visible);
}

void TframNoteTag::SetCheckMode(bool checkMode)
{
    // The flag does more than show the column: it lets a row click toggle the tag and is passed
    // along when AddTag adds one.
    m_checkMode = checkMode;
    m_tree->setColumnHidden(CheckColumn, !checkMode);
}

void TframNoteTag::clicked(const QModelIndex& index)
{
    // OnClick runs ahead of the cursor move below and also for clicks on the delete button.
    if (OnClick)
        OnClick();
    if (!index.isValid())
        return;
    // Clicking the row that is already current raises no currentChanged, so the cursor is
    // positioned here as well.
    m_controller->DataSource().gotoRow(m_model->rowId(index));
    if (index.column() == DeleteColumn) {
        ConfirmDeleteTag();
        // Returning here keeps a click on the delete button from toggling the tag's check mark.
        return;
    }
    // The check box itself toggles through the model; a click elsewhere on the row toggles here.
    if (m_checkMode && index.column() != CheckColumn) {
        // Model changes raised during the toggle are muted, so the owner gets one report, sent
        // after the flag is down again.
        m_toggling = true;
        m_controller->ToggleSelection();
        m_toggling = false;
        if (OnCheckChanged)
            OnCheckChanged(m_controller->GetSelection());
    }
}

int TframNoteTag::AddTag(const QString& name)
{
    const int id = m_controller->AddTag(name, m_checkMode);
    if (id > 0) {
        if (m_checkMode && OnCheckChanged)
            OnCheckChanged(m_controller->GetSelection());
        // The tree is opened before the tag becomes current, so the new row is not left inside a
        // closed branch.
        ExpandAll();
        m_tree->setCurrentIndex(m_model->indexOf(m_controller->DataSource().currentRow()));
    }
    return id;
}

bool TframNoteTag::LocateTag(int tagType, const QString& name)
{
    const bool found = m_controller->LocateTag(tagType, name);
    // Changing the current row also runs the currentChanged handler, so OnTagFocused can fire from
    // a locate.
    if (found)
        m_tree->setCurrentIndex(m_model->indexOf(m_controller->DataSource().currentRow()));
    return found;
}

void TframNoteTag::GetTagName(QString& name) const
{
    name = m_controller->GetTagName();
}

int TframNoteTag::GetTagType() const
{
    return m_controller->GetTagType();
}

bool TframNoteTag::IsNotUserTag() const
{
    return GetTagType() != PvNoteTagType::UserTag;
}

bool TframNoteTag::LocateFirstUserTag()
{
    const bool found = m_controller->LocateFirstUserTag();
    if (found)
        m_tree->setCurrentIndex(m_model->indexOf(m_controller->DataSource().currentRow()));
    return found;
}

void TframNoteTag::GetSelectedTags(TPvLkTagInfoArray& tags)
{
    m_controller->GetSelectedTags(tags);
}

void TframNoteTag::SetSelectedTags(const TPvLkTagInfoArray& tags)
{
    m_controller->SetSelectedTags(tags);
}

void TframNoteTag::SetHiddenTagTypes(std::uint16_t mask)
{
    m_controller->SetHiddenTagTypes(mask);
    // Filtering changes which rows are in the tree, so it is opened again to keep nested tags in
    // view.
    ExpandAll();
}

void TframNoteTag::ShowUserTagsOnly()
{
    m_controller->SetShowAll(false);
    ExpandAll();
}

void TframNoteTag::SetNameFilter(const QString& text)
{
    m_controller->SetNameFilter(text);
    ExpandAll();
}

void TframNoteTag::ConfirmDeleteTag()
{
    // Both the Delete key and the delete column end up here, so this one test keeps tags of other
    // types from being deleted.
    if (IsNotUserTag())
        return;
    const QString name = m_controller->GetTagName();
    if (AskYesNo(QStringLiteral("Are you sure you want to remove \"%1\" ?").arg(name), this) != kMrYes)
        return;
    m_controller->DeleteFocusedTag();
}

void TframNoteTag::ExpandAll()
{
    m_tree->expandAll();
}

void TframNoteTag::CollapseAll()
{
    m_tree->collapseAll();
}

void TframNoteTag::BeginUpdate()
{
    m_controller->BeginUpdate();
}

void TframNoteTag::EndUpdate()
{
    m_controller->EndUpdate(true);
}

bool TframNoteTag::focusNodeAt(const QPoint& point)
{
    const QModelIndex index = m_tree->indexAt(point);
    if (!index.isValid())
        return false;
    // The name cell becomes current whichever column was hit. The cursor is then set directly,
    // since a row that was already current sends no change signal.
    m_tree->setCurrentIndex(index.siblingAtColumn(NameColumn));
    m_controller->DataSource().gotoRow(m_model->rowId(index));
    return true;
}

bool TframNoteTag::CanDropAt(const TPvQjNoteTagDragRecordControlObject* drag, const QPoint& point)
{
    // The source is tested before the point, so a drag that does not come from an item view leaves
    // the focus where it was.
    if (!drag || !qobject_cast<QAbstractItemView*>(drag->Control()))
        return false;
    // The order matters: focusNodeAt puts the cursor on the node under the pointer, and GetTagType
    // then reads that node. Hovering therefore moves the focused tag along with the drag.
    return focusNodeAt(point) && GetTagType() == PvNoteTagType::UserTag;
}

bool TframNoteTag::DropAt(const TPvQjNoteTagDragRecordControlObject* drag, const QPoint& point)
{
    // This check also leaves the cursor on the target tag, which is where the name below comes
    // from.
    if (!CanDropAt(drag, point))
        return false;
    const QString tag = m_controller->GetTagName();
    // Notes dropped on the tag they are listed under change nothing.
    if (tag.compare(drag->TagName, Qt::CaseInsensitive) == 0)
        return false;
    if (OnNoteDropped)
        for (const qint64 id : drag->Keys)
            OnNoteDropped(id, tag, drag->GetDropFlag());
    return true;
}

bool TframNoteTag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree->viewport()
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        // Drag enter and drag move events derive from QDropEvent, so one cast serves all three
        // types.
        auto* e = static_cast<QDropEvent*>(event);
        // A drag from another application does not carry this mime class, so the cast gives null
        // and the drag is refused.
        const auto* carrier = qobject_cast<const TPvQjDragRecordMimeData*>(e->mimeData());
        auto* drag = carrier ? dynamic_cast<TPvQjNoteTagDragRecordControlObject*>(carrier->Object()) : nullptr;
        if (!drag) {
            e->ignore();
            // Returning true keeps the event from the tree's own drag handling, also when the drag
            // is refused.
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
            // A set drop flag is shown as a copy, a clear one as a move.
            e->setDropAction(drag->GetDropFlag() ? Qt::CopyAction : Qt::MoveAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Delete together with a modifier such as Shift is not taken here and goes on to the base
        // class.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            ConfirmDeleteTag();
            return true;
        }
    }
    return pv::Frame::eventFilter(watched, event);
}
