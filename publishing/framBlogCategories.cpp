/*
 * Shows blog accounts, blog lists and categories as a tree with tick boxes, and lets the user
 * focus, tick and add categories. The constructor obtains a data controller, BindDataSource puts a
 * model over its cursor, and SetViewMode chooses which kinds of row show and whether the ticks do.
 * The cursor's current row is the shared state: focus changes and clicks move it first, then
 * queries and callbacks read it back through the controller. In mode 4 a fixed blog list takes the
 * place of the focused row as the target for new categories.
 */
#include "publishing/framBlogCategories.h"

#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/dmMyArticle.h"
#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataTreeModel.h"
#include "publishing/dmBlogListCategory.h"
#include "publishing/frmPvJDlgAddCategory.h"
#include "task_hub/dmQeTaskManager.h"

#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeView>
#include <QVBoxLayout>

using Ctl = TPvLkBlogListCategoryDataController;

namespace {

// The tree's rows: the kind's picture beside the name, and a check box only on a category.
class CategoryTreeModel : public pv::DataTreeModel {
public:
    // The order of the fields must match TframBlogCategories::Column, since columns are addressed
    // by that enum: Selection comes third, so colSelected is 2. Parent links use NodeId and
    // NodePid instead of Id and Pid, because rows of different kinds may carry the same Id.
    CategoryTreeModel(pv::DataCursor& cursor, QObject* parent)
        : pv::DataTreeModel(cursor,
                            {QStringLiteral("CategoryName"), QStringLiteral("Pid"), QStringLiteral("Selection"), QStringLiteral("CategoryType"),
                             QStringLiteral("Id")},
                            QStringLiteral("NodeId"), QStringLiteral("NodePid"), parent)
    {
        setEditable(true);
    }

    bool centerNames = false;
    std::function<void(const QModelIndex&)> onChecked;

    int kindOf(const QModelIndex& index) const
    {
        return pv::DataTreeModel::data(index.siblingAtColumn(TframBlogCategories::colType), Qt::DisplayRole).toInt();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (index.column() == TframBlogCategories::colName) {
            if (role == Qt::DecorationRole) {
                const pv::RowId row = rowId(index);
                const int image = int(cursor().table().value(row, cursor().fieldIndex(QStringLiteral("ImageIndex"))).toInt());
                if (!dmImages || !dmImages->cximgl16x16.isValidIndex(image))
                    return {};
                return QIcon(QPixmap::fromImage(dmImages->cximgl16x16.image(image)));
            }
            if (role == Qt::TextAlignmentRole)
                return int((centerNames ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        if (index.column() == TframBlogCategories::colSelected) {
            // a plain label on every row but a category
            if (kindOf(index) != Ctl::kCategory)
                return {};
            // Blanks the stored Selection value, which would otherwise be drawn as text beside the
            // box; the check state itself falls through to the base model.
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return {};
        }
        return pv::DataTreeModel::data(index, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == TframBlogCategories::colSelected && kindOf(index) == Ctl::kCategory)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    // The one edit let through is a new check state on a category. The listener is called after
    // the base model has accepted the value, so it sees the new state.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (index.column() != TframBlogCategories::colSelected || role != Qt::CheckStateRole || kindOf(index) != Ctl::kCategory)
            return false;
        if (!pv::DataTreeModel::setData(index, value, role))
            return false;
        if (onChecked)
            onChecked(index);
        return true;
    }
};

// The unchecked cast holds because BindDataSource is the only place that gives m_model a model,
// and it creates a CategoryTreeModel.
CategoryTreeModel* treeModel(pv::DataTreeModel* m)
{
    return static_cast<CategoryTreeModel*>(m);
}

} // namespace

TframBlogCategories::TframBlogCategories(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framBlogCategories"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    cxdbtlBlogCategories = new QTreeView(this);
    cxdbtlBlogCategories->setObjectName(QStringLiteral("cxdbtlBlogCategories"));
    cxdbtlBlogCategories->setFrameShape(QFrame::NoFrame);
    cxdbtlBlogCategories->setHeaderHidden(true);
    cxdbtlBlogCategories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    root->addWidget(cxdbtlBlogCategories);

    // the set-up panel floats over the tree, centred
    lmdpnfNoBlogAccount = new QWidget(this);
    lmdpnfNoBlogAccount->setObjectName(QStringLiteral("lmdpnfNoBlogAccount"));
    auto* pl = new QVBoxLayout(lmdpnfNoBlogAccount);
    lblNoBlogAccounts = new QLabel(lmdpnfNoBlogAccount);
    lblNoBlogAccounts->setObjectName(QStringLiteral("lblNoBlogAccounts"));
    lblNoBlogAccounts->setAlignment(Qt::AlignCenter);
    lblNoBlogAccounts->setWordWrap(true);
    btnSetup = new QPushButton(lmdpnfNoBlogAccount);
    btnSetup->setObjectName(QStringLiteral("btnSetup"));
    pl->addWidget(lblNoBlogAccounts);
    pl->addWidget(btnSetup, 0, Qt::AlignHCenter);
    lmdpnfNoBlogAccount->resize(220, 90);
    lmdpnfNoBlogAccount->hide();
    btnSetup->setText(QStringLiteral("&Setup"));
    lblNoBlogAccounts->setText(QStringLiteral("You have not yet set up your blog account."));
    connect(btnSetup, &QPushButton::clicked, this, [this] { btnSetupClick(); });
    if (dmMyArticle && dmMyArticle->CommunityAccountExists())
        HideNoAccountPanel();
    else
        ShowNoAccountPanel();

    // Without the module m_controller stays null and the tree stays empty, which is why the
    // methods below test the pointer before using it.
    if (!dmBlogListCategory)
        return;
    m_controller = dmBlogListCategory->CreateDataController(false);
    m_controller->OnChanged = [this](bool IsEmpty) { ControllerChanged(IsEmpty); };
    m_controller->OnCurrentRowChanged = [this](const TPvLkBlogListCategoryTreeListRec& rec) {
        if (OnCategoryClick)
            OnCategoryClick(rec);
    };
}

TframBlogCategories::~TframBlogCategories()
{
    // The model reads the controller's cursor, so the view lets go of the model and the model is
    // deleted before the controller is handed back. As a child of the frame it would otherwise
    // outlive this body.
    cxdbtlBlogCategories->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    if (m_controller && dmBlogListCategory)
        dmBlogListCategory->UnregisterController(m_controller);
}

// A second call does nothing, and so does a call without a controller. The constructor does not
// bind, so the tree has no rows until the owner calls this.
void TframBlogCategories::BindDataSource()
{
    if (m_model || !m_controller)
        return;
    auto* model = new CategoryTreeModel(m_controller->DataSet(), this);
    // Making the ticked row current fires currentChanged below, which moves the cursor there;
    // without that NotifySelectionChanged could report another row.
    model->onChecked = [this](const QModelIndex& index) {
        cxdbtlBlogCategories->setCurrentIndex(index.siblingAtColumn(colName));
        NotifySelectionChanged();
    };
    m_model = model;
    cxdbtlBlogCategories->setModel(m_model);
    for (const int c : {int(colPid), int(colType), int(colId)})
        cxdbtlBlogCategories->setColumnHidden(c, true);
    // SetViewMode or SetShowSelection may have run before there was a model, so the remembered
    // choice is applied here.
    cxdbtlBlogCategories->setColumnHidden(colSelected, !m_showSelection);
    cxdbtlBlogCategories->header()->setStretchLastSection(false);
    cxdbtlBlogCategories->header()->setSectionResizeMode(colName, QHeaderView::Stretch);
    cxdbtlBlogCategories->header()->setSectionResizeMode(colSelected, QHeaderView::Fixed);
    cxdbtlBlogCategories->header()->resizeSection(colSelected, 24);
    connect(cxdbtlBlogCategories, &QTreeView::clicked, this, [this](const QModelIndex& index) { TreeClicked(index); });
    // Connected after setModel, because setModel gives the view a new selection model. It keeps
    // the cursor on the focused row when the keyboard moves the focus, which GetCurrentInfo relies
    // on.
    connect(cxdbtlBlogCategories->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && m_model)
            m_controller->DataSet().gotoRow(m_model->rowId(current));
    });
    // A model reset collapses the tree. The view connected its own reset handling earlier, in
    // setModel, so this slot runs after it and the expansion lasts.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { FullExpand(); });
    FullExpand();
}

void TframBlogCategories::SetViewMode(std::uint8_t Mode, std::int32_t BlogListId)
{
    // The fixed blog list of an earlier mode 4 is dropped first, so in the other modes the focused
    // row decides again. A mode above 4 is stored but changes no filter.
    m_fixedBlogListId = 0;
    if (m_model)
        treeModel(m_model)->centerNames = false;
    m_viewMode = Mode;
    if (Mode > 4 || !m_controller) {
        FullExpand();
        return;
    }
    // Indexed by Mode. Modes 2 and 3 share 504 and so ask for the same kinds of row; they differ
    // in the ticks and in the set-up panel.
    static const std::uint16_t masks[] = {383, 126, 504, 504, 384};
    m_controller->DisableControls();
    m_controller->SetShownTypes(masks[Mode]);
    if (Mode == 4) {
        m_controller->RestrictToBlogList(BlogListId);
        m_fixedBlogListId = BlogListId;
        // nothing to list: the placeholder's text sits in the middle
        if (!m_controller->HasCategories(BlogListId) && m_model)
            treeModel(m_model)->centerNames = true;
    }
    m_controller->EnableControls();
    SetShowTreeLines(true);
    SetShowSelection(Mode == 0 || Mode == 3 || Mode == 4);
    if (Mode == 2)
        ControllerChanged(m_controller->DataSet().isEmpty());
    FullExpand();
}

void TframBlogCategories::ControllerChanged(bool IsEmpty)
{
    // Outside mode 2 the panel is left alone. In mode 2 an empty report is checked against the
    // model: the panel shows only when no model is bound or it has no top-level row.
    if (!IsEmpty) {
        if (m_viewMode == 2)
            HideNoAccountPanel();
        FullExpand();
    } else if (m_viewMode == 2) {
        if (!m_model || m_model->rowCount() == 0)
            ShowNoAccountPanel();
        else
            HideNoAccountPanel();
    }
}

std::int32_t TframBlogCategories::FocusedId() const
{
    const QModelIndex current = cxdbtlBlogCategories->currentIndex();
    if (!current.isValid() || !m_model)
        return 0;
    return current.siblingAtColumn(colId).data(Qt::DisplayRole).toInt();
}

void TframBlogCategories::TreeClicked(const QModelIndex& index)
{
    if (!index.isValid() || !m_controller || !m_model)
        return;
    // The cursor goes to the clicked row first, as the toggle, the notification and GetCurrentInfo
    // all work on the cursor's row.
    m_controller->DataSet().gotoRow(m_model->rowId(index));
    // the check box ticks by itself; a click elsewhere on the row ticks it too
    if (m_showSelection && index.column() != colSelected) {
        m_controller->ToggleSelection();
        NotifySelectionChanged();
    }
    if (!OnCategoryClick)
        return;
    // the clicked row itself: another kind's row may carry the same id
    TPvLkBlogListCategoryTreeListRec rec;
    m_controller->GetCurrentInfo(rec);
    // In mode 1 an account stands for its first blog list: the cursor is sent to the child and rec
    // is read again before the callback gets it.
    if (m_viewMode == 1 && (rec.CategoryType == Ctl::kCommunityAccount || rec.CategoryType == Ctl::kAccount)) {
        m_controller->LocateFirstChild(rec.Id);
        m_controller->GetCurrentInfo(rec);
    }
    OnCategoryClick(rec);
}

void TframBlogCategories::NotifySelectionChanged()
{
    if (!OnSelectionChanged || !m_controller)
        return;
    TPvLkBlogListCategoryTreeListRec rec;
    m_controller->GetCurrentInfo(rec);
    OnSelectionChanged(rec.Id, rec.Name, rec.Selected);
}

void TframBlogCategories::GetFocusedCategory(TPvLkBlogListCategoryTreeListRec& Rec) const
{
    // With no controller, or with neither a fixed blog list nor a focused row, the caller gets
    // this default record. A fixed blog list wins over the focus, even while a category is
    // focused.
    Rec = TPvLkBlogListCategoryTreeListRec{};
    if (!m_controller)
        return;
    if (m_fixedBlogListId) {
        m_controller->GetCategoryInfo(m_fixedBlogListId, Rec, Ctl::kBlogList); // a community blog's too
        return;
    }
    if (cxdbtlBlogCategories->currentIndex().isValid())
        m_controller->GetCurrentInfo(Rec);
}

std::int32_t TframBlogCategories::GetCurrentBlogListId() const
{
    if (m_fixedBlogListId)
        return m_fixedBlogListId;
    if (!m_controller || !cxdbtlBlogCategories->currentIndex().isValid())
        return 0;
    TPvLkBlogListCategoryTreeListRec rec;
    m_controller->GetCurrentInfo(rec);
    // Maps the focused row to its blog list: a blog list gives its own Id, a category with Id 12
    // and Pid 5 gives 5, and an account gives 0, which AddCategoryNamed refuses as a target.
    switch (rec.CategoryType) {
    case Ctl::kCommunityBlogList:
    case Ctl::kBlogList: return rec.Id;
    // the placeholder stands for a blog list that has no category yet
    case Ctl::kPlaceholder:
    case Ctl::kCategory: return rec.Pid;
    default: return 0;
    }
}

bool TframBlogCategories::CanAddCategory(std::int32_t BlogListId)
{
    // Zero means the blog list of the focused row, found by the same mapping as in
    // GetCurrentBlogListId; a nonzero id skips the focus. An id still zero afterwards gives false
    // before the host is asked.
    if (BlogListId == 0) {
        if (!m_controller || !cxdbtlBlogCategories->currentIndex().isValid())
            return false;
        TPvLkBlogListCategoryTreeListRec rec;
        m_controller->GetCurrentInfo(rec);
        switch (rec.CategoryType) {
        case Ctl::kCommunityAccount:
        case Ctl::kAccount: return false;
        case Ctl::kCommunityBlogList:
        case Ctl::kBlogList: BlogListId = rec.Id; break;
        case Ctl::kPlaceholder:
        case Ctl::kCategory: BlogListId = rec.Pid; break;
        default: BlogListId = 0;
        }
    }
    if (BlogListId == 0 || !dmMyArticle || !dmQeTaskManager)
        return false;
    return dmQeTaskManager->HostSupportsCategories(dmMyArticle->GetAccountHostIdOfBlogList(BlogListId));
}

void TframBlogCategories::AddCategory()
{
    // m_fixedBlogListId is 0 outside mode 4, which makes CanAddCategory fall back to the focused
    // row. AddCategoryNamed works out the target by the same rule.
    if (!CanAddCategory(m_fixedBlogListId)) {
        ShowInfoMessage(QStringLiteral("This blog account does no support adding new category."), this);
        return;
    }
    TfrmPvJDlgAddCategory dialog(window());
    QString name;
    if (dialog.Execute(name))
        AddCategoryNamed(name);
}

bool TframBlogCategories::AddCategoryNamed(const QString& Name)
{
    if (!dmBlogListCategory || !m_controller)
        return false;
    TPvQjBlogCategoryRec category;
    // Trimmed before the test, so a name of blanks is refused like an empty one.
    category.CategoryName = Name.trimmed();
    category.DBBlogListId = GetCurrentBlogListId();
    if (category.CategoryName.isEmpty() || category.DBBlogListId == 0)
        return false;
    if (!dmBlogListCategory->AddCategory(category))
        return false;
    m_controller->SetCategorySelected(category.Id, true);
    return true;
}

void TframBlogCategories::GetSelectedCategories(std::int32_t BlogListId, TPvQjBlogCategoryArray& Categories) const
{
    if (m_controller)
        m_controller->GetSelectedCategories(BlogListId, Categories);
}

void TframBlogCategories::SelectCategories(const TPvQjBlogCategoryArray& Categories)
{
    if (m_controller)
        m_controller->SelectCategories(Categories);
}

bool TframBlogCategories::FocusCategory(std::int32_t Id)
{
    if (!m_controller || !m_model || !m_controller->Locate(Id))
        return false;
    // Locate works on the controller's data, so its row must still be mapped to a model index; an
    // invalid index means the tree does not show it.
    const QModelIndex index = m_model->indexOf(m_controller->DataSet().currentRow());
    if (!index.isValid())
        return false;
    cxdbtlBlogCategories->setCurrentIndex(index);
    return true;
}

void TframBlogCategories::SetShowTreeLines(bool V)
{
    m_showTreeLines = V;
    cxdbtlBlogCategories->setRootIsDecorated(V);
    cxdbtlBlogCategories->setIndentation(V ? 20 : 12);
}

void TframBlogCategories::SetShowSelection(bool V)
{
    m_showSelection = V;
    if (m_model)
        cxdbtlBlogCategories->setColumnHidden(colSelected, !V);
}

void TframBlogCategories::ShowNoAccountPanel()
{
    CenterPanel();
    lmdpnfNoBlogAccount->show();
    lmdpnfNoBlogAccount->raise();
}

void TframBlogCategories::HideNoAccountPanel()
{
    lmdpnfNoBlogAccount->hide();
}

bool TframBlogCategories::IsNoAccountPanelShown() const
{
    // Asks isHidden, not isVisible, because isVisible is also false while the frame itself is not
    // on screen.
    return !lmdpnfNoBlogAccount->isHidden();
}

// Calls do not nest: the first EndUpdate turns painting on again, however many BeginUpdate calls
// came before.
void TframBlogCategories::BeginUpdate()
{
    cxdbtlBlogCategories->setUpdatesEnabled(false);
}

void TframBlogCategories::EndUpdate()
{
    cxdbtlBlogCategories->setUpdatesEnabled(true);
}

void TframBlogCategories::FullExpand()
{
    cxdbtlBlogCategories->expandAll();
}

void TframBlogCategories::btnSetupClick()
{
    if (!PvJBlogAccountWizardRunner())
        return;
    bool saved = false;
    PvJBlogAccountWizardRunner()(window(), 0, 0, QString(), saved);
}

void TframBlogCategories::CenterPanel()
{
    // The panel is outside the layout, so it is placed by hand. A frame of 400 by 300 puts the 220
    // by 90 panel at 90, 105; dividing by 2.0 keeps the half for qRound, so width 401 gives 90.5
    // and then 91.
    const QSize panel = lmdpnfNoBlogAccount->size();
    lmdpnfNoBlogAccount->move(qRound((width() - panel.width()) / 2.0), qRound((height() - panel.height()) / 2.0));
}

void TframBlogCategories::resizeEvent(QResizeEvent* event)
{
    pv::Frame::resizeEvent(event);
    CenterPanel();
}
