/*
 * Walks the user through a four-page wizard that adds, configures or removes groups of blogs.
 * Adding goes from the choice to the name and then the blogs; configuring passes through the list
 * of groups first, and removing ends at that list. m_action (0 add, 1 configure, 2 remove) and
 * m_groupId (0 for a new group) carry the choice from page to page. Nothing is saved before
 * finish() on the blogs page, while a removal takes effect in DeleteGroupOfRow. The group list is
 * read through the module's controller, whose cursor has to stand on the wanted row before the
 * current profile's id or name is asked for.
 */
#include "publishing/frmPvJWizardBlogProfile.h"

#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"
#include "publishing/dmBlogListProfile.h"
#include "publishing/framSelectBlogListTree.h"

#include <QAction>
#include <algorithm>
#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>

namespace frmPvJWizardBlogProfileLocal {

// The groups of the wizard's controller: their names under "Group", then a delete button column.
class GroupModel : public pv::DataTableModel {
public:
    // The base model is given one field, so it knows just the name column; the delete column
    // exists only through the overrides below.
    GroupModel(pv::DataCursor& cursor, QObject* parent) : pv::DataTableModel(cursor, {QStringLiteral("ProfileName")}, parent) {}
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The delete column has no field behind it, so it must not reach the base model. It
        // answers with an icon and a tooltip, and an empty value for other roles.
        if (index.column() != TfrmPvJWizardBlogProfile::colDelete)
            return pv::DataTableModel::data(index, role);
        if (role == Qt::DecorationRole)
            return QIcon::fromTheme(QStringLiteral("edit-delete"));
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Remove");
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return section == TfrmPvJWizardBlogProfile::colGroup ? QStringLiteral("Group") : QString();
        return pv::DataTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Leaves out the editable flag, so a double click opens no editor in the cell and is free
        // to act as Next.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
};

} // namespace frmPvJWizardBlogProfileLocal

using frmPvJWizardBlogProfileLocal::GroupModel;

namespace {

QLabel* hint(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setIndent(20);
    return label;
}

} // namespace

// The module may be null: the grid then gets no model, the choice page offers adding only, and
// finish() reports that the group could not be saved.
TfrmPvJWizardBlogProfile::TfrmPvJWizardBlogProfile(QWidget* parent, TdmBlogListProfile* module)
    : TfrmPvQjWizard(parent)
    , m_module(module)
{
    setObjectName(QStringLiteral("frmPvJWizardBlogProfile"));
    setWindowTitle(tr("Blog Group Setup"));
    imgNewPost->setPixmap(style()->standardIcon(QStyle::SP_FileDialogListView, nullptr, this).pixmap(32, 32));
    resize(560, 460);

    // 0: the action.
    cxtsChoose = cxtsMain;
    // The first page is the one the base wizard already has, so AddPage is called for the other
    // three only. Their order must match the page numbers used with ShowPage and
    // GetActivePageIndex.
    auto* chooseLayout = new QVBoxLayout(cxtsChoose);
    rbAddGroup = new QRadioButton(tr("Add a new blog group"), cxtsChoose);
    rbAddGroup->setObjectName(QStringLiteral("rbAddGroup"));
    lblAddGroup = hint(tr("Name a new group of blogs to publish to at once."), cxtsChoose);
    rbConfigureGroup = new QRadioButton(tr("Configure an existing blog group"), cxtsChoose);
    rbConfigureGroup->setObjectName(QStringLiteral("rbConfigureGroup"));
    lblConfigureGroup = hint(tr("Rename a group or change its blogs."), cxtsChoose);
    rbRemoveGroup = new QRadioButton(tr("Remove an existing blog group"), cxtsChoose);
    rbRemoveGroup->setObjectName(QStringLiteral("rbRemoveGroup"));
    lblRemoveGroup = hint(tr("The blogs themselves stay as they are."), cxtsChoose);
    for (QWidget* w : {static_cast<QWidget*>(rbAddGroup), static_cast<QWidget*>(lblAddGroup), static_cast<QWidget*>(rbConfigureGroup),
                       static_cast<QWidget*>(lblConfigureGroup), static_cast<QWidget*>(rbRemoveGroup), static_cast<QWidget*>(lblRemoveGroup)})
        chooseLayout->addWidget(w);
    chooseLayout->addStretch(1);
    for (QRadioButton* rb : {rbAddGroup, rbConfigureGroup, rbRemoveGroup}) {
        SetBoldFont(rb);
        NextOnDoubleClick(rb);
    }
    rbAddGroup->setChecked(true);

    // 1: the name.
    cxtsName = new QWidget();
    cxtsName->setObjectName(QStringLiteral("cxtsName"));
    AddPage(cxtsName);
    auto* nameLayout = new QVBoxLayout(cxtsName);
    lblGroupName = new QLabel(tr("Blog Group Name"), cxtsName);
    edtGroupName = new QLineEdit(cxtsName);
    edtGroupName->setObjectName(QStringLiteral("edtGroupName"));
    // The store keeps at most 50 characters of a name (as the rename dialog allows).
    edtGroupName->setMaxLength(50);
    lblGroupName->setBuddy(edtGroupName);
    nameLayout->addWidget(lblGroupName);
    nameLayout->addWidget(edtGroupName);
    nameLayout->addStretch(1);

    // 2: the blogs.
    cxtsBlogs = new QWidget();
    cxtsBlogs->setObjectName(QStringLiteral("cxtsBlogs"));
    AddPage(cxtsBlogs);
    auto* blogsLayout = new QVBoxLayout(cxtsBlogs);
    framTargetTree = new TframSelectBlogListTree(cxtsBlogs);
    framTargetTree->setObjectName(QStringLiteral("framTargetTree"));
    TPvLkSelectBlogListTreeOptions options;
    options.ShowHeaders = true;
    options.ShowBorder = true;
    options.ShowRootLines = true;
    options.ToggleOnClick = true;
    options.AutoSelectSingle = true;
    framTargetTree->SetDisplayOptions(options);
    framTargetTree->SetShowSelection(true);
    framTargetTree->SetViewKind(7);
    blogsLayout->addWidget(framTargetTree);

    // 3: the groups.
    cxtsGroups = new QWidget();
    cxtsGroups->setObjectName(QStringLiteral("cxtsGroups"));
    AddPage(cxtsGroups);
    auto* groupsLayout = new QVBoxLayout(cxtsGroups);
    grdGroups = new QTableView(cxtsGroups);
    grdGroups->setObjectName(QStringLiteral("grdGroups"));
    grdGroups->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdGroups->setSelectionMode(QAbstractItemView::SingleSelection);
    grdGroups->verticalHeader()->hide();
    grdGroups->horizontalHeader()->setStretchLastSection(false);
    groupsLayout->addWidget(grdGroups);
    if (m_module) {
        m_controller = m_module->WizardController();
        m_model = new GroupModel(m_controller->Cursor(), this);
        // The model goes in before the column settings, because the header has no sections to
        // configure until the grid has a model.
        grdGroups->setModel(m_model);
        grdGroups->horizontalHeader()->setSectionResizeMode(colGroup, QHeaderView::Stretch);
        grdGroups->horizontalHeader()->setSectionResizeMode(colDelete, QHeaderView::Fixed);
        grdGroups->horizontalHeader()->resizeSection(colDelete, 32);
    }
    connect(grdGroups, &QTableView::clicked, this, &TfrmPvJWizardBlogProfile::gridClicked);
    connect(grdGroups, &QTableView::doubleClicked, this, &TfrmPvJWizardBlogProfile::gridDoubleClicked);

    connect(acNext, &QAction::triggered, this, &TfrmPvJWizardBlogProfile::acNextExecute);
    connect(acBack, &QAction::triggered, this, &TfrmPvJWizardBlogProfile::acBackExecute);
    connect(acCancel, &QAction::triggered, this, [this] { CloseWithCancel(); });
    InitThemeClient();
}

// Takes the model off the grid before the widgets go. The model itself is a child of this dialog
// and is deleted with it.
TfrmPvJWizardBlogProfile::~TfrmPvJWizardBlogProfile()
{
    // The controller stays with the module for the next run.
    grdGroups->setModel(nullptr);
}

// Prepare picks the first page and resets what it needs, so it has to come before the modal run,
// whose result is returned.
int TfrmPvJWizardBlogProfile::Execute(int Mode)
{
    Prepare(Mode);
    return ShowModal();
}

// Mode 1 starts directly at the name of a new group and clears whatever an earlier pass left in
// the fields. Any other mode starts at the choice page, where m_action is set later, when the user
// moves on.
void TfrmPvJWizardBlogProfile::Prepare(int Mode)
{
    m_startedWithName = Mode == 1;
    if (Mode == 1) {
        m_action = 0;
        m_groupId = 0;
        edtGroupName->clear();
        framTargetTree->UncheckAll(0);
        showNamePage();
        return;
    }
    showChoosePage();
}

void TfrmPvJWizardBlogProfile::showChoosePage()
{
    // Without a controller, or with no groups stored, there is nothing to configure or remove.
    const bool groups = m_controller && m_controller->GetCount() > 0;
    for (QWidget* w : {static_cast<QWidget*>(rbConfigureGroup), static_cast<QWidget*>(lblConfigureGroup),
                       static_cast<QWidget*>(rbRemoveGroup), static_cast<QWidget*>(lblRemoveGroup)})
        w->setEnabled(groups);
    // Moves the mark off an option that has just been disabled. For example, after the last group
    // is removed and the user goes back, Remove is still checked; the count is 0, so Add becomes
    // checked instead.
    if (!groups && !rbAddGroup->isChecked())
        rbAddGroup->setChecked(true);
    TPvQjPageInfoRec info;
    info.PageIndex = pgChoose;
    info.Title = tr("Blog Group Setup");
    info.Description = tr("Add, configure or remove blog group");
    info.BackButton = PvQjWizardButton(false, 1);
    info.NextButton = PvQjWizardButton(true, 0, tr("&Next"));
    info.CancelButton = PvQjWizardButton(true, 1, tr("&Close"));
    info.CancelButton.CaptionKind = 0;
    info.FocusControl = rbAddGroup;
    ShowPage(info);
}

void TfrmPvJWizardBlogProfile::showNamePage()
{
    TPvQjPageInfoRec info;
    info.PageIndex = pgName;
    info.Title = tr("Blog Group Name");
    info.Description = tr("Name this blog group");
    // When the wizard began at this page there is no choice page to return to; acBackExecute holds
    // to the same rule.
    info.BackButton = PvQjWizardButton(!m_startedWithName, 0, tr("&Back"));
    info.NextButton = PvQjWizardButton(true, 0, tr("&Next"));
    info.CancelButton = PvQjWizardButton(true, 0, tr("&Cancel"));
    info.FocusControl = edtGroupName;
    ShowPage(info);
}

// The name and the ticks are not touched here, so moving back and forth between the name and the
// blogs keeps what was entered.
void TfrmPvJWizardBlogProfile::showBlogsPage()
{
    TPvQjPageInfoRec info;
    info.PageIndex = pgBlogs;
    info.Title = tr("Select Blog");
    info.Description = tr("Select blog for this group");
    info.BackButton = PvQjWizardButton(true, 0, tr("&Back"));
    info.NextButton = PvQjWizardButton(true, 0, tr("&Finish"));
    info.CancelButton = PvQjWizardButton(true, 0, tr("&Cancel"));
    info.FocusControl = framTargetTree;
    ShowPage(info);
}

void TfrmPvJWizardBlogProfile::showGroupsPage(bool remove)
{
    // Recorded on entry because acNextExecute goes on from this page only for action 1.
    m_action = remove ? 2 : 1;
    TPvQjPageInfoRec info;
    info.PageIndex = pgGroups;
    if (remove) {
        info.Title = tr("Remove Blog Group");
        info.Description = tr("Choose a blog group to be removed");
        info.BackButton = PvQjWizardButton(true, 0, tr("&Back"));
        // Next is off when removing, since the work is done by clicking the delete column, which
        // is shown in this case only.
        info.NextButton = PvQjWizardButton(false, 0, tr("&Next"));
        info.CancelButton = PvQjWizardButton(true, 0, tr("&Close"));
    } else {
        info.Title = tr("Existing Blog Groups");
        info.Description = tr("Choose a blog group for configuration");
        info.BackButton = PvQjWizardButton(true, 0, tr("&Back"));
        info.NextButton = PvQjWizardButton(true, 0, tr("&Next"));
        info.CancelButton = PvQjWizardButton(true, 0, tr("&Cancel"));
    }
    grdGroups->setColumnHidden(colDelete, !remove);
    if (m_model && m_model->rowCount() > 0) {
        // A cursor without a current row can report a negative position; -1 becomes 0, so the
        // first group is selected.
        const int row = std::max(0, m_controller->Cursor().position());
        grdGroups->setCurrentIndex(m_model->index(row, colGroup));
    }
    info.FocusControl = grdGroups;
    ShowPage(info);
}

void TfrmPvJWizardBlogProfile::acNextExecute()
{
    switch (GetActivePageIndex()) {
    case pgChoose:
        // A disabled option does not count even if it is checked; such a case falls through to
        // adding.
        if (rbConfigureGroup->isChecked() && rbConfigureGroup->isEnabled()) {
            showGroupsPage(false);
        } else if (rbRemoveGroup->isChecked() && rbRemoveGroup->isEnabled()) {
            showGroupsPage(true);
        } else {
            // Clears the traces of a group configured earlier. A leftover m_groupId would make
            // finish() save over that group instead of creating one.
            m_action = 0;
            m_groupId = 0;
            edtGroupName->clear();
            framTargetTree->UncheckAll(0);
            showNamePage();
        }
        break;
    case pgName: nextFromName(); break;
    case pgBlogs: finish(); break;
    case pgGroups: {
        if (m_action != 1 || !m_controller)
            break;
        // The grid's current row is the group.
        if (grdGroups->currentIndex().isValid())
            m_controller->Cursor().setPosition(grdGroups->currentIndex().row());
        // An id of 0 means no group is current, so the page stays. Going on with it would turn the
        // change into an add, because 0 also marks a new group.
        const std::int64_t id = m_controller->GetCurrentProfileId();
        if (id == 0)
            break;
        m_groupId = id;
        edtGroupName->setText(m_controller->GetCurrentProfileName());
        // Ticks are cleared before the stored ones are set, so the result does not rest on what a
        // previously opened group left checked.
        framTargetTree->UncheckAll(0);
        TPvLkSelectedBlogListInfoArray lists;
        // m_module needs no check of its own here: the constructor takes m_controller from it only
        // when it is not null. The tree is given the ids alone, the other fields keep their
        // defaults.
        for (const std::int64_t blogListId : m_module->GetProfileBlogLists(id)) {
            TPvLkSelectedBlogListInfoRec rec;
            rec.Id = int(blogListId);
            lists.push_back(rec);
        }
        framTargetTree->SetSelection(lists);
        showNamePage();
        break;
    }
    default: break;
    }
}

void TfrmPvJWizardBlogProfile::nextFromName()
{
    // The trimmed text is written back, so the user sees the name that is checked and saved; a
    // name of blanks counts as empty.
    const QString name = edtGroupName->text().trimmed();
    edtGroupName->setText(name);
    if (name.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter a valid %s.").replace(QStringLiteral("%s"), tr("Blog Group Name")), this);
        edtGroupName->setFocus();
        return;
    }
    std::int64_t existing = 0;
    // A group may keep its own name. Configuring group 7 finds 7 under that name, equal to
    // m_groupId, and passes; a new group has m_groupId 0, so finding 7 is refused.
    if (m_controller && m_controller->FindProfileByName(name, existing) && existing != m_groupId) {
        ShowInfoMessage(QStringLiteral("This %s has already existed. Please enter a different name.").replace(QStringLiteral("%s"), tr("Blog Group Name")),
                        this);
        edtGroupName->setFocus();
        return;
    }
    showBlogsPage();
}

// Saves the name and ticked blogs as one record. An empty selection or a failed save leaves the
// wizard open on this page with the entries intact.
void TfrmPvJWizardBlogProfile::finish()
{
    TPvLkSelectedBlogListInfoArray lists;
    framTargetTree->GetSelectedBlogLists(lists);
    if (lists.empty()) {
        ShowInfoMessage(tr("Please select at least one blog."), this);
        return;
    }
    TPvJBlogListProfileRec profile;
    // 0 for a new group, otherwise the id of the group being configured.
    profile.ProfileId = m_groupId;
    profile.ProfileName = edtGroupName->text().trimmed();
    profile.ProfileType = TdmBlogListProfile::kUserGroupKind;
    for (const TPvLkSelectedBlogListInfoRec& l : lists)
        profile.Ids.append(l.Id);
    TPvQjExecResultRec result;
    // With no module the save is not attempted and result stays empty, so the general message is
    // shown.
    if (!m_module || !m_module->SaveProfile(profile, &result)) {
        // The group was not kept: say why and let the user correct it.
        ShowErrorMessage(result.Message.isEmpty() ? tr("The blog group could not be saved.") : result.Message, this);
        return;
    }
    // Read from the record after the save, so an id that SaveProfile puts there is the one kept.
    m_groupId = profile.ProfileId;
    CloseWithOk();
}

void TfrmPvJWizardBlogProfile::acBackExecute()
{
    switch (GetActivePageIndex()) {
    case pgName:
        if (m_startedWithName)
            break;
        // The name page is reached from the choice when adding and from the group list when
        // configuring. Action 2 never gets this far, hence the plain false.
        if (m_action == 0)
            showChoosePage();
        else
            showGroupsPage(false);
        break;
    case pgBlogs: showNamePage(); break;
    case pgGroups: showChoosePage(); break;
    default: break;
    }
}

void TfrmPvJWizardBlogProfile::gridClicked(const QModelIndex& index)
{
    if (!index.isValid() || index.column() != colDelete || !RemoveMode())
        return;
    // As the delete button's message: asked once the click has been handled.
    const int row = index.row();
    // The row number is captured instead of the index, which could go stale before the queued call
    // runs; DeleteGroupOfRow checks the range again. With this as context, the call is dropped if
    // the dialog is destroyed first.
    QMetaObject::invokeMethod(this, [this, row] { DeleteGroupOfRow(row); }, Qt::QueuedConnection);
}

void TfrmPvJWizardBlogProfile::DeleteGroupOfRow(int row)
{
    if (!m_controller || !m_model || row < 0 || row >= m_model->rowCount())
        return;
    m_controller->Cursor().setPosition(row);
    // Id and name are read together before the question, so the group deleted is the one named in
    // it, even if the cursor moves while the message is open.
    const std::int64_t id = m_controller->GetCurrentProfileId();
    const QString name = m_controller->GetCurrentProfileName();
    if (AskYesNo(QStringLiteral("Are you sure you want to remove \"%1\" ?").arg(name), this) != kMrYes)
        return;
    TPvQjExecResultRec result;
    if (!m_module->DeleteProfile(id, &result))
        ShowErrorMessage(result.Message.isEmpty() ? tr("The blog group could not be removed.") : result.Message, this);
}

// Acts as Next for the row, which the click has already made current. The delete column is left
// out so that a quick second click there does not move the wizard on.
void TfrmPvJWizardBlogProfile::gridDoubleClicked(const QModelIndex& index)
{
    if (index.isValid() && index.column() != colDelete && acNext->isEnabled())
        acNextExecute();
}

