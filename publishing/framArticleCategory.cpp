/*
 * Shows the categories as a tree with ticks and delete buttons, on top of the row cursor of a data
 * controller. The constructor takes the controller from the category module and stores the display
 * options; BindDataSource then builds the model and makes the connections, once. From there
 * control runs both ways: a click or a new current row moves the controller's cursor before
 * anything reads "the focused category", and a change in the controller comes back to the tree
 * through syncFocus. Without the category module there is no controller, and the frame stays an
 * empty tree whose methods do nothing or return neutral values.
 */
#include "publishing/framArticleCategory.h"

#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvJObjThemeManager.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"
#include "publishing/PvLkCategoryDataController.h"
#include "publishing/dmArticleCategory.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Reads the kind from the row's TypeColumn, so an index of any column will do, and hiding that
// column in the view does not matter. An invalid index gives 0.
int kindOf(const QModelIndex& index)
{
    return index.siblingAtColumn(TframArticleCategory::TypeColumn).data(Qt::EditRole).toInt();
}

// The tree's rows: node images, the delete hint, and a tick only on user categories.
class CategoryTreeModel : public pv::DataTreeModel {
public:
    // The field list must follow the order of the Column enum, since a column's number is its
    // place here. The two delete columns have no field of their own and borrow Id; data() blanks
    // their text. Id and Pid link the rows into a tree.
    CategoryTreeModel(pv::DataCursor& cursor, QObject* parent)
        : pv::DataTreeModel(cursor,
                            {QStringLiteral("CategoryName"), QStringLiteral("Selection"), QStringLiteral("Id"), QStringLiteral("Id"),
                             QStringLiteral("CategoryType"), QStringLiteral("Id")},
                            QStringLiteral("Id"), QStringLiteral("Pid"), parent)
    {
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int column = index.column();
        if (column == TframArticleCategory::NameColumn && role == Qt::DecorationRole)
            return nodeImage(kindOf(index));
        // Names are elided on the right when the column is narrow, so the hint shows the whole
        // name.
        if (column == TframArticleCategory::NameColumn && role == Qt::ToolTipRole)
            return pv::DataTreeModel::data(index, Qt::DisplayRole);
        // An empty value, unlike Qt::Unchecked, makes the view draw no box at all.
        if (column == TframArticleCategory::SelectionColumn && role == Qt::CheckStateRole && kindOf(index) != PvCategoryKind::User)
            return {};
        if (column == TframArticleCategory::DeleteColumn || column == TframArticleCategory::DeleteHiddenColumn) {
            if (role == Qt::ToolTipRole && kindOf(index) == PvCategoryKind::User)
                return QObject::tr("Delete Category");
            // These columns are bound to Id, so without this the number would show as text beside
            // or under the button.
            if (role == Qt::DisplayRole)
                return {};
        }
        return pv::DataTreeModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case TframArticleCategory::NameColumn: return QObject::tr("Category");
            case TframArticleCategory::SelectionColumn: return QStringLiteral(" ");
            default: return QString();
            }
        }
        return pv::DataTreeModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Ticks change through the frame's click handling only.
        return pv::DataTreeModel::flags(index) & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    }

private:
    // Kinds outside the four tested here get no icon, and neither does any row while the image
    // module does not exist.
    static QVariant nodeImage(int kind)
    {
        int image = -1;
        if (kind == PvCategoryKind::Uncategorized)
            image = 130;
        else if (kind == PvCategoryKind::Root || kind == PvCategoryKind::Group || kind == PvCategoryKind::User)
            image = 23;
        if (image < 0 || !dmImages || !dmImages->cximgl16x16.isValidIndex(image))
            return {};
        return QIcon(QPixmap::fromImage(dmImages->cximgl16x16.image(image)));
    }
};

} // namespace

// The delete column: a glyph button on user categories.
class TPvLkCategoryTreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class is not called, so this column gets neither text nor a selection background
    // from the delegate. Rows that are not user categories stay blank, in step with the click
    // handler, which deletes nothing on them.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (kindOf(index) != PvCategoryKind::User)
            return;
        const QIcon icon = option.widget ? option.widget->style()->standardIcon(QStyle::SP_DialogDiscardButton) : QIcon();
        icon.paint(painter, option.rect, Qt::AlignCenter);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {18, 18}; }
};

TframArticleCategory::TframArticleCategory(QWidget* Owner, bool SharedCursor)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framArticleCategory"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("cxdbtlCategoryView"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setTextElideMode(Qt::ElideRight);
    // Both objects are watched because Qt delivers key events to the tree itself but mouse events
    // to its viewport.
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    root->addWidget(m_tree);
    m_delegate = new TPvLkCategoryTreeDelegate(m_tree);

    if (dmArticleCategory) {
        m_controller = dmArticleCategory->CreateDataController(SharedCursor);
        // Runs after the controller reports a change: rows may have been added or moved, so the
        // tree is opened again and its current row is matched to the cursor.
        m_controller->OnChanged = [this] {
            FullExpand();
            syncFocus();
        };
    }
    // This call must come before SetShowTreeLines, which ignores its value while the built-in rows
    // are off, as they are at first. No model is set yet, so the column options are only
    // remembered here and take effect in BindDataSource.
    SetShowBuiltInCategories(true);
    SetShowSelection(true);
    SetShowTreeLines(true);
    SetShowHeaders(true);
    SetShowDeleteButtons(true);
    m_theme = std::make_unique<TPvQjThemeClient>();
    m_theme->OnApplyTheme = [this](const TPvQjThemeInfoRec&) {
        QPalette p = m_tree->palette();
        p.setColor(QPalette::Base, Qt::white);
        m_tree->setPalette(p);
    };
    m_theme->ApplyCurrentTheme();
}

// The order matters. The selection signals are cut first, so that taking the model away does not
// run the handler that moves the cursor. The model goes next, because it refers to the
// controller's data set, and only then is the controller handed back to the module, if the module
// still exists.
TframArticleCategory::~TframArticleCategory()
{
    if (m_tree->selectionModel())
        disconnect(m_tree->selectionModel(), nullptr, this, nullptr);
    QAbstractItemModel* model = m_tree->model();
    m_tree->setModel(nullptr);
    delete model;
    if (dmArticleCategory && m_controller)
        dmArticleCategory->UnregisterController(m_controller);
    m_controller = nullptr;
    m_theme.reset();
}

// Works once; later calls return at once, as does a call without a controller. It can therefore
// not be used to attach a different data set.
void TframArticleCategory::BindDataSource()
{
    if (!m_controller || m_bound)
        return;
    m_bound = true;
    auto* model = new CategoryTreeModel(m_controller->DataSet(), this);
    m_tree->setModel(model);
    m_tree->setItemDelegateForColumn(DeleteColumn, m_delegate);
    // Must be off, or the header would stretch the last visible column and override its fixed
    // width of 24.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(SelectionColumn, QHeaderView::Fixed);
    m_tree->header()->setSectionResizeMode(DeleteColumn, QHeaderView::Fixed);
    m_tree->header()->resizeSection(SelectionColumn, 24);
    m_tree->header()->resizeSection(DeleteColumn, 24);
    // Connected only after setModel, because the view creates its selection model there. The
    // cursor moves before the callback runs, so the id and name passed on belong to the new row.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, model](const QModelIndex& index) {
        if (!index.isValid())
            return;
        m_controller->DataSet().gotoRow(model->rowId(index));
        if (OnFocusedCategoryChanged)
            OnFocusedCategoryChanged(m_controller->GetCurrentId(), m_controller->GetCurrentName());
    });
    // A rebuilt tree shows the controller's row again.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { syncFocus(); });
    connect(m_tree, &QTreeView::clicked, this, [this, model](const QModelIndex& index) {
        if (!index.isValid())
            return;
        // Moved here as well, since a click on the row that is already current sends no
        // currentChanged.
        m_controller->DataSet().gotoRow(model->rowId(index));
        // The delete buttons are the zone a click does not tick.
        if (index.column() == DeleteColumn) {
            if (m_showDeleteButtons && !IsFocusedCategoryReadOnly())
                DeleteFocusedCategory();
            return;
        }
        // A click in any column but the delete column toggles the tick, not just one on the box.
        if (m_showSelection) {
            m_controller->ToggleSelection();
            NotifySelectionChanged();
        }
    });
    // Columns can be hidden only now that the model provides them.
    applyColumns();
    syncFocus();
    FullExpand();
}

// Hiding the header works without a model, hiding columns does not. The setters may therefore be
// called before binding: they store their flag, and BindDataSource calls this again.
void TframArticleCategory::applyColumns()
{
    m_tree->setHeaderHidden(!m_showHeaders);
    if (!m_tree->model())
        return;
    m_tree->setColumnHidden(SelectionColumn, !m_showSelection);
    m_tree->setColumnHidden(DeleteColumn, !m_showDeleteButtons);
    m_tree->setColumnHidden(DeleteHiddenColumn, true);
    m_tree->setColumnHidden(TypeColumn, true);
    m_tree->setColumnHidden(IdColumn, true);
}

int TframArticleCategory::AddCategory(const QString& Name)
{
    if (!m_controller)
        return 0;
    const int id = m_controller->AddCategory(Name);
    // The tree follows only when the controller returned a real id; a result of 0 or less leaves
    // the view as it was and goes back to the caller unchanged.
    if (id > 0) {
        FullExpand();
        syncFocus();
    }
    return id;
}

void TframArticleCategory::DeleteFocusedCategory()
{
    if (!m_controller || IsFocusedCategoryReadOnly())
        return;
    if (AskYesNo(tr("Are you sure you want to remove \"%1\" ?").arg(GetFocusedCategoryName()), this) != kMrYes)
        return;
    m_controller->DeleteCurrentCategory();
    syncFocus();
}

// The flag does not count calls: a single EndUpdate turns painting on again, however many
// BeginUpdate calls came before it.
void TframArticleCategory::BeginUpdate()
{
    m_tree->setUpdatesEnabled(false);
}

void TframArticleCategory::EndUpdate()
{
    m_tree->setUpdatesEnabled(true);
}

void TframArticleCategory::FullExpand()
{
    m_tree->expandAll();
}

void TframArticleCategory::FullCollapse()
{
    m_tree->collapseAll();
}

// Moves the controller's cursor first and lets the tree follow. In a bound tree,
// OnFocusedCategoryChanged is called only if the current row really changes.
void TframArticleCategory::FocusCategory(int Id)
{
    if (!m_controller)
        return;
    m_controller->LocateCategory(Id);
    syncFocus();
}

int TframArticleCategory::GetFocusedCategoryId() const
{
    return m_controller ? m_controller->GetCurrentId() : 0;
}

QString TframArticleCategory::GetFocusedCategoryName() const
{
    return m_controller ? m_controller->GetCurrentName() : QString();
}

int TframArticleCategory::GetFocusedCategoryType() const
{
    return m_controller ? m_controller->GetCurrentType() : -1;
}

bool TframArticleCategory::IsFocusedCategoryReadOnly() const
{
    return GetFocusedCategoryType() != PvCategoryKind::User;
}

void TframArticleCategory::GetSelectedCategories(TPvQjArticleCategoryInfoArray& Categories)
{
    if (m_controller)
        m_controller->GetSelectedCategories(Categories);
}

void TframArticleCategory::SetSelectedCategories(const TPvQjArticleCategoryInfoArray& Categories)
{
    if (m_controller)
        m_controller->SetSelectedCategories(Categories);
}

void TframArticleCategory::SetShowBuiltInCategories(bool Value)
{
    m_showBuiltInCategories = Value;
    if (m_controller)
        m_controller->SetShowAllTypes(Value);
}

// Ignored while the built-in rows are hidden, so a caller that wants both must show those rows
// first. Besides the branch marks it sets the indentation, 20 with lines and 8 without, and has
// the controller show or hide the root row.
void TframArticleCategory::SetShowTreeLines(bool Value)
{
    if (!m_showBuiltInCategories)
        return;
    m_showTreeLines = Value;
    m_tree->setRootIsDecorated(Value);
    m_tree->setIndentation(Value ? 20 : 8);
    if (m_controller)
        m_controller->SetShowRoot(Value);
}

void TframArticleCategory::SetShowSelection(bool Value)
{
    m_showSelection = Value;
    applyColumns();
}

void TframArticleCategory::SetShowDeleteButtons(bool Value)
{
    m_showDeleteButtons = Value;
    applyColumns();
}

void TframArticleCategory::SetShowHeaders(bool Value)
{
    m_showHeaders = Value;
    applyColumns();
}

// Called after ToggleSelection, so info carries the new tick state of the row under the cursor.
void TframArticleCategory::NotifySelectionChanged()
{
    if (!m_controller)
        return;
    TPvQjArticleCategoryInfoRec info;
    m_controller->GetCategoryInfo(m_controller->GetCurrentId(), info);
    if (OnSelectionChanged)
        OnSelectionChanged(info.Id, info.Name, info.Selected);
}

// Makes the tree's current row match the controller's cursor. It does nothing before
// BindDataSource, when the cast finds no model.
void TframArticleCategory::syncFocus()
{
    auto* model = dynamic_cast<pv::DataTreeModel*>(m_tree->model());
    if (!model || !m_controller)
        return;
    const QModelIndex index = model->indexOf(m_controller->DataSet().currentRow());
    // The current index may lie in another column, so it is compared by its name column. Skipping
    // an equal row keeps the focus where the user put it and ends the circle of cursor moving tree
    // and tree moving cursor.
    if (index.isValid() && index != m_tree->currentIndex().siblingAtColumn(NameColumn))
        m_tree->setCurrentIndex(index);
}

bool TframArticleCategory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (!IsFocusedCategoryReadOnly())
            DeleteFocusedCategory();
        // The key is consumed on read-only rows too, so it never reaches the tree's own handling.
        return true;
    }
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton && OnCategoryRightClick) {
            const QPoint point = e->position().toPoint();
            const QModelIndex index = m_tree->indexAt(point);
            // A right click on empty space still calls back, with kind 0. The point passed on is
            // in viewport coordinates.
            int kind = 0;
            if (index.isValid()) {
                // Making the row current moves the controller's cursor through currentChanged, so
                // the type read next is that of the clicked row.
                m_tree->setCurrentIndex(index.siblingAtColumn(NameColumn));
                kind = GetFocusedCategoryType();
            }
            OnCategoryRightClick(kind, point.x(), point.y());
        }
    }
    return pv::Frame::eventFilter(watched, event);
}
