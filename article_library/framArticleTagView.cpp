/*
 * Shows one tag controller's rows in a tree and handles picking, adding, deleting and dropping
 * articles on tags. The cursor of the controller's view is the shared focus: clicks and drags move
 * it before the controller acts on the focused tag, and syncFocus brings the tree to it after the
 * controller has moved it. The controller and model exist only if the tag module does at
 * construction; without them the tag operations do nothing or return defaults. BindTagTree loads
 * the tags if that has not happened yet.
 */
#include "article_library/framArticleTagView.h"

#include "core/controls/PvQjDragRecordControlObject.h"
#include "article_library/dmArticleTag.h"
#include "article_library/frmPvJDlgRename.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <QDragEnterEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The delete column: a glyph-only "Delete tag" button on tag rows, nothing elsewhere.
class DeleteButtonDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Does not call the base paint, so rows other than tags stay blank. The type is read from a
    // hidden column, which the model still supplies.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.siblingAtColumn(TframArticleTagView::TypeColumn).data().toInt() != PvTagKind::Tag)
            return;
        const QIcon icon = option.widget ? option.widget->style()->standardIcon(QStyle::SP_DialogDiscardButton) : QIcon();
        icon.paint(painter, option.rect, Qt::AlignCenter);
    }
    // The column's data is the tag's Id; the empty text keeps that number out of the cell and out
    // of its size hint.
    QString displayText(const QVariant&, const QLocale&) const override { return {}; }
};

} // namespace

TframArticleTagView::TframArticleTagView(QWidget* Owner, bool Shared)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framArticleTagView"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("cxtlTag"));
    m_tree->setAcceptDrops(true);
    m_tree->viewport()->setAcceptDrops(true);
    m_tree->setDropIndicatorShown(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setTextElideMode(Qt::ElideRight);
    // Drag events reach the viewport and key presses reach the tree, so eventFilter has to watch
    // both.
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
    root->addWidget(m_tree);

    // Kept out of the root layout so that it floats over the tree; resizeEvent places it in the
    // centre.
    m_noTagPanel = new QWidget(this);
    m_noTagPanel->setObjectName(QStringLiteral("pnlNoTag"));
    auto* panel = new QVBoxLayout(m_noTagPanel);
    panel->addWidget(new QLabel(tr("No tag yet."), m_noTagPanel), 0, Qt::AlignCenter);
    auto* add = new QPushButton(tr("&Add"), m_noTagPanel);
    add->setObjectName(QStringLiteral("btnAdd"));
    panel->addWidget(add, 0, Qt::AlignCenter);
    connect(add, &QPushButton::clicked, this, [this] { PromptAddTag(); });
    m_noTagPanel->hide();

    if (dmArticleTag) {
        m_controller = dmArticleTag->CreateController(Shared);
        m_controller->OnChanged = [this] { ExpandTree(); };
        // The field order must match the Column enum, as the view settings, the delegate and the
        // click handler address columns by those numbers.
        m_model = new pv::DataTreeModel(m_controller->View(),
                                        {QStringLiteral("TagName"), QStringLiteral("Selection"), QStringLiteral("TagType"), QStringLiteral("Id")},
                                        QStringLiteral("Id"), QStringLiteral("Pid"), this);
        m_tree->setModel(m_model);
        m_tree->setColumnHidden(TypeColumn, true);
        m_tree->setItemDelegateForColumn(DeleteColumn, new DeleteButtonDelegate(m_tree));
        m_tree->header()->setStretchLastSection(false);
        m_tree->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
        m_model->setHeaderData(DeleteColumn, Qt::Horizontal, tr("Delete tag"), Qt::ToolTipRole);
        // Needs the selection model that setModel created above. The cursor moves before the
        // callback, whose arguments are read from the focused row.
        connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
            if (!index.isValid())
                return;
            m_controller->View().gotoRow(m_model->rowId(index));
            if (OnFocusedTagChanged)
                OnFocusedTagChanged(GetFocusedName(), GetFocusedType());
        });
        // Handled apart from currentChanged, which stays silent when the row clicked is already
        // current, yet such a click must still toggle or delete.
        connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex& index) {
            if (!index.isValid())
                return;
            m_controller->View().gotoRow(m_model->rowId(index));
            // Tested before the selection and left with a return, so a click on the delete button
            // does not also toggle the tag.
            if (index.column() == DeleteColumn && GetFocusedType() == PvTagKind::Tag) {
                DeleteFocusedTagAsked();
                return;
            }
            // While the selection column is shown, a click on any other cell of a tag row toggles
            // it, not just one on the selection cell.
            if (m_showSelection && GetFocusedType() == PvTagKind::Tag) {
                m_controller->ToggleFocusedSelection();
                if (OnSelectionChanged)
                    OnSelectionChanged(m_controller->GetFocusedSelected());
            }
        });
    }
    // The defaults come last because these setters use the tree and the panel created above.
    SetShowRoot(true);
    SetShowHeaders(false);
    SetShowDeleteColumn(false);
    SetShowSelectionColumn(false);
    SetShowNoTagPanel(false);
}

// Tears down from the view inwards: the tree drops the model, the model is deleted while the
// controller view it was built on is still registered, and then the controller is handed back. If
// the tag module is already gone, the last step is skipped.
TframArticleTagView::~TframArticleTagView()
{
    m_tree->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    if (dmArticleTag && m_controller)
        dmArticleTag->UnregisterController(m_controller);
}

void TframArticleTagView::SetShowRoot(bool Value)
{
    m_tree->setRootIsDecorated(Value);
}

void TframArticleTagView::SetShowHeaders(bool Value)
{
    m_tree->setHeaderHidden(!Value);
}

void TframArticleTagView::SetShowBorder(bool Value)
{
    m_tree->setFrameShape(Value ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TframArticleTagView::SetShowDeleteColumn(bool Value)
{
    m_tree->setColumnHidden(DeleteColumn, !Value);
}

// The flag does more than show a column: it also decides whether clicks toggle tags and is passed
// along when a tag is added.
void TframArticleTagView::SetShowSelectionColumn(bool Value)
{
    m_showSelection = Value;
    m_tree->setColumnHidden(SelectionColumn, !Value);
}

void TframArticleTagView::SetShowNoTagPanel(bool Value)
{
    m_showNoTagPanel = Value;
    updateNoTagPanel();
}

// The load is skipped when the tag module reports its tree as loaded, so several views can call
// this without loading again.
void TframArticleTagView::BindTagTree()
{
    if (dmArticleTag && !dmArticleTag->Loaded)
        dmArticleTag->LoadTagTree();
    ExpandTree();
    updateNoTagPanel();
}

void TframArticleTagView::ShowTagsOnly()
{
    if (m_controller)
        m_controller->SetShowAll(false);
}

void TframArticleTagView::ShowFixedNodesOnly()
{
    // The fixed nodes together with "My Tags" and its tags: the view's tag lists, drops on a tag and
    // "Delete Tag" all need the tags in the tree.
    if (m_controller)
        m_controller->SetExcludedTypes(0);
}

// Returns the new tag's id, or 0 when there is no controller or it gives back no positive id; in
// those cases no callback runs and the tree is untouched.
int TframArticleTagView::AddTag(const QString& Name)
{
    if (!m_controller)
        return 0;
    const int id = m_controller->AddTag(Name, m_showSelection);
    if (id <= 0)
        return 0;
    if (m_showSelection && OnSelectionChanged)
        OnSelectionChanged(m_controller->GetFocusedSelected());
    // Expanding and then syncing opens the branches and makes the row under the controller's
    // cursor current; the panel is checked last, since the first tag makes it unnecessary.
    ExpandTree();
    syncFocus();
    updateNoTagPanel();
    return id;
}

int TframArticleTagView::PromptAddTag()
{
    TfrmPvJDlgRename dlg(this);
    // A result other than 1 ends here with 0 and adds nothing.
    if (dlg.Execute(tr("Jotara Tag Name"), tr("Tag Name:"), 0, 3, tr("Tag Name"), QString()) != 1)
        return 0;
    return AddTag(dlg.NewName);
}

void TframArticleTagView::GetSelectedTags(TPvLkTagInfoArray& Tags)
{
    if (m_controller)
        m_controller->GetSelectedTags(Tags);
}

void TframArticleTagView::SetSelectedTags(const TPvLkTagInfoArray& Tags)
{
    if (m_controller)
        m_controller->SetSelectedTags(Tags);
}

QString TframArticleTagView::GetFocusedName() const
{
    return m_controller ? m_controller->GetFocusedName() : QString();
}

int TframArticleTagView::GetFocusedType() const
{
    return m_controller ? m_controller->GetFocusedType() : -1;
}

bool TframArticleTagView::FocusedIsNotTag() const
{
    return GetFocusedType() != PvTagKind::Tag;
}

// The controller moves its cursor first; the tree follows only if the controller reports success.
void TframArticleTagView::FocusTag(int TagType, const QString& Name)
{
    if (m_controller && m_controller->FocusTag(TagType, Name))
        syncFocus();
}

void TframArticleTagView::FocusTagId(int Id)
{
    if (m_controller && m_controller->FocusTagId(Id))
        syncFocus();
}

void TframArticleTagView::SetNameFilter(const QString& Text)
{
    if (m_controller)
        m_controller->SetNameFilter(Text);
    // Expanded again after the filter has changed so that the remaining rows are not left inside
    // closed branches.
    ExpandTree();
}

void TframArticleTagView::ExpandTree()
{
    m_tree->expandAll();
}

void TframArticleTagView::CollapseTree()
{
    m_tree->collapseAll();
}

// Pairs do not nest, as the first EndTreeUpdate turns painting on again however many begins came
// before.
void TframArticleTagView::BeginTreeUpdate()
{
    m_tree->setUpdatesEnabled(false);
}

void TframArticleTagView::EndTreeUpdate()
{
    m_tree->setUpdatesEnabled(true);
}

// Works on the controller's focused row, so callers must have moved the cursor there first, as the
// click handler does. The type is checked here too because the method is public.
void TframArticleTagView::DeleteFocusedTagAsked()
{
    if (!m_controller || GetFocusedType() != PvTagKind::Tag)
        return;
    if (AskYesNo(tr("Are you sure you want to remove \"%1\" ?").arg(GetFocusedName()), this) != kMrYes)
        return;
    m_controller->DeleteFocusedTag();
    updateNoTagPanel();
}

// Making the index current can trigger the currentChanged handler, so OnFocusedTagChanged may
// fire. A row the model cannot locate leaves the tree's current row as it was.
void TframArticleTagView::syncFocus()
{
    if (!m_model)
        return;
    const QModelIndex index = m_model->indexOf(m_controller->View().currentRow());
    if (index.isValid())
        m_tree->setCurrentIndex(index);
}

// Takes a point in viewport coordinates and returns false over empty space, leaving the focus
// alone.
bool TframArticleTagView::focusNodeAt(const QPoint& point)
{
    const QModelIndex index = m_tree->indexAt(point);
    if (!index.isValid() || !m_model)
        return false;
    m_tree->setCurrentIndex(index.siblingAtColumn(NameColumn));
    // Set explicitly because the tree sends no change signal when the node is already current,
    // while the cursor may be on another row.
    m_controller->View().gotoRow(m_model->rowId(index));
    return true;
}

// Not a pure test: it focuses the node under the point, even when the answer is false because the
// node is not a tag. Dragging over the tree therefore moves the focus along.
bool TframArticleTagView::CanDropAt(const TPvQjArticleTagDragRecordControlObject* drag, const QPoint& point)
{
    if (!drag || !focusNodeAt(point))
        return false;
    return GetFocusedType() == PvTagKind::Tag;
}

bool TframArticleTagView::DropAt(const TPvQjArticleTagDragRecordControlObject* drag, const QPoint& point)
{
    if (!CanDropAt(drag, point))
        return false;
    // This is the tag under the pointer, because CanDropAt has just focused it.
    const QString tag = GetFocusedName();
    // Entries dropped on the tag they are listed under change nothing.
    if (tag.toLower() == drag->NodeName.toLower())
        return false;
    // Called once per dragged article, with 1 when the drop flag is set and 0 otherwise. The
    // result is true even if no callback is set.
    if (OnArticlesDropped)
        for (const qint64 id : drag->Keys)
            OnArticlesDropped(id, tag, drag->GetDropFlag() ? 1 : 0);
    return true;
}

bool TframArticleTagView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree->viewport()
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        // One cast serves the three event types, since Qt derives the drag enter and drag move
        // events from QDropEvent.
        auto* e = static_cast<QDropEvent*>(event);
        const auto* carrier = qobject_cast<const TPvQjDragRecordMimeData*>(e->mimeData());
        auto* drag = carrier ? dynamic_cast<TPvQjArticleTagDragRecordControlObject*>(carrier->Object()) : nullptr;
        // Drags that do not carry this program's article object are refused. Returning true keeps
        // them from the tree's own drop handling.
        if (!drag) {
            e->ignore();
            return true;
        }
        const QPoint point = e->position().toPoint();
        const bool accepted = CanDropAt(drag, point);
        // The copy flag follows Ctrl until the drop.
        drag->GetDragCursor(accepted, point.x(), point.y());
        // A drop is accepted on DropAt's result, which can be false where CanDropAt said yes, as
        // with articles dropped on their own tag. Enter and move events use the plain test and
        // change no articles.
        if (event->type() == QEvent::Drop ? DropAt(drag, point) : accepted) {
            // The drop flag reported here as copy or move is the same one DropAt passes to the
            // callback.
            e->setDropAction(drag->GetDropFlag() ? Qt::CopyAction : Qt::MoveAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    } else if (watched == m_tree && event->type() == QEvent::KeyPress) {
        // On a node that is not a tag, the Delete key falls through to the default handling.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && GetFocusedType() == PvTagKind::Tag) {
            DeleteFocusedTagAsked();
            return true;
        }
    }
    return pv::Frame::eventFilter(watched, event);
}

// A missing controller counts as empty, so the panel can appear without the tag module.
void TframArticleTagView::updateNoTagPanel()
{
    const bool show = m_showNoTagPanel && (!m_controller || m_controller->IsEmpty());
    m_noTagPanel->setVisible(show);
    if (show) {
        m_noTagPanel->adjustSize();
        m_noTagPanel->raise();
        // Called with null just to centre the panel, whose size may have changed in adjustSize.
        resizeEvent(nullptr);
    }
}

void TframArticleTagView::resizeEvent(QResizeEvent* event)
{
    // The base class gets real events only; updateNoTagPanel passes null.
    if (event)
        pv::Frame::resizeEvent(event);
    // A 300 by 200 frame with a 120 by 60 panel leaves 180 by 140 free, so the panel moves to (90,
    // 70). If the frame is smaller than the panel, the offset is negative and the panel stays
    // centred, overlapping both edges.
    const QSize free = size() - m_noTagPanel->size();
    m_noTagPanel->move(qRound(free.width() / 2.0), qRound(free.height() / 2.0));
}
