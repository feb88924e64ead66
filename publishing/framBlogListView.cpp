/*
 * Shows the blog list tree filtered to a visible set, and passes the tree's focus, double clicks,
 * Delete key and right clicks on to its owner's callbacks. After construction the owner calls
 * Activate, which starts following profile changes and loads the set; later profile changes come
 * back through Refresh. The last focused node is kept in m_lastFocused, which the double-click and
 * Delete callbacks report and RefreshTree uses to restore the focus. The column layout is read on
 * construction and written on destruction.
 */
#include "publishing/framBlogListView.h"

#include "article_library/PvLkBlogListDataController.h"
#include "core/PvQjFileStorage.h"
#include "core/ui/HourglassCursor.h"
#include "platform/IniFile.h"
#include "platform/data/DataCursor.h"
#include "publishing/dmBlogListProfile.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

namespace {
constexpr int kStateFileNumber = 31;
const QString kStateSection = QStringLiteral("BlogListViewTreeList");
} // namespace

// One path shared by all views. While it is non-empty it replaces the path from PvQjFileStorage,
// so to affect what a view loads it must be set before that view is constructed.
QString& TframBlogListView::StatePath()
{
    static QString path;
    return path;
}

TframBlogListView::TframBlogListView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("framBlogListView"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The profile selector is not connected; its panel stays hidden.
    pnlProfile = new QFrame(this);
    pnlProfile->setObjectName(QStringLiteral("pnlProfile"));
    auto* panel = new QHBoxLayout(pnlProfile);
    panel->setContentsMargins(4, 2, 4, 2);
    cbProfile = new QComboBox(pnlProfile);
    cbProfile->setObjectName(QStringLiteral("cbProfile"));
    btnGroup = new QToolButton(pnlProfile);
    btnGroup->setObjectName(QStringLiteral("btnGroup"));
    btnGroup->setText(tr("Group"));
    btnGroup->setPopupMode(QToolButton::MenuButtonPopup);
    pmenuGroup = new QMenu(btnGroup);
    acAddGroup = pmenuGroup->addAction(tr("&Add"));
    acAddGroup->setObjectName(QStringLiteral("acAddGroup"));
    acManageGroups = pmenuGroup->addAction(tr("&Manage"));
    acManageGroups->setObjectName(QStringLiteral("acManageGroups"));
    btnGroup->setMenu(pmenuGroup);
    panel->addWidget(cbProfile, 1);
    panel->addWidget(btnGroup);
    root->addWidget(pnlProfile);
    pnlProfile->hide();
    connect(acAddGroup, &QAction::triggered, this, [this] {
        if (dmBlogListProfile)
            dmBlogListProfile->RunProfileWizardNew(window());
    });
    connect(acManageGroups, &QAction::triggered, this, [this] {
        if (dmBlogListProfile)
            dmBlogListProfile->RunProfileWizard(window());
    });
    connect(btnGroup, &QToolButton::clicked, acAddGroup, &QAction::trigger);

    framTree = new TframSelectBlogListTree(this);
    framTree->setObjectName(QStringLiteral("framTree"));
    TPvLkSelectBlogListTreeOptions options;
    options.ShowHeaders = false;
    options.ShowBorder = false;
    options.ShowRootLines = true;
    framTree->SetDisplayOptions(options);
    framTree->SetShowSelection(false);
    framTree->SetShowNameWithCount(true);
    framTree->SetViewKind(3);
    root->addWidget(framTree, 1);

    if (dmBlogListProfile)
        m_profiles = dmBlogListProfile->NewProfileDataController();
    // A changed tree gets its view filter back from the tree; the visible set is put over it again.
    if (TPvLkBlogListDataController* c = framTree->Controller()) {
        // Assigning OnTreeChanged replaces the handler already there, so the old one is kept and
        // called first. Before Activate no visible set has been loaded by it, hence the m_active
        // test.
        std::function<void(int)> treeChanged = c->OnTreeChanged;
        c->OnTreeChanged = [this, treeChanged](int id) {
            if (treeChanged)
                treeChanged(id);
            if (m_active)
                framTree->RefreshTree();
        };
    }

    framTree->OnNodeDblClick = [this](int, const QString& name, int) {
        if (!OnNodeDblClick)
            return;
        // Everything but the name comes from m_lastFocused, so this depends on the focus change
        // being reported before the double click.
        TPvLkBlogListViewItemInfoRec item;
        toItem(m_lastFocused, item);
        item.Name = name;
        OnNodeDblClick(item);
    };
    framTree->OnFocusedChanged = [this](const TPvLkFocusedBlogList& focused) { focusedChanged(focused); };
    framTree->OnTreeKeyUp = [this](QObject*, int key, Qt::KeyboardModifiers shift) {
        if (key == Qt::Key_Delete && shift == Qt::NoModifier && OnDeleteKey) {
            TPvLkBlogListViewItemInfoRec item;
            toItem(m_lastFocused, item);
            OnDeleteKey(item);
        }
    };
    framTree->OnNodeRightClick = [this](const TPvLkFocusedBlogList& focused, int x, int y) {
        if (OnContextMenu)
            OnContextMenu(focused.ListType, x, y);
    };
    // Runs last, so that no option set above overrides the restored column layout.
    readState();
}

TframBlogListView::~TframBlogListView()
{
    writeState();
    // A module already gone has freed the controller with itself.
    if (m_profiles && dmBlogListProfile)
        dmBlogListProfile->FreeProfileDataController(m_profiles);
    // framTree is a child widget, destroyed in the QWidget destructor after this object's own
    // members are gone; these callbacks capture this and must not run then.
    framTree->OnFocusedChanged = nullptr;
    if (TPvLkBlogListDataController* c = framTree->Controller())
        c->OnTreeChanged = nullptr;
}

QTreeView* TframBlogListView::PaneTree() const
{
    return framTree->tvBlogList;
}

TPvLkBlogListDataController* TframBlogListView::PaneController() const
{
    return framTree->Controller();
}

void TframBlogListView::readState()
{
    QString path = StatePath();
    if (path.isEmpty() && PvQjFileStorage)
        path = PvQjFileStorage->FilePath(kStateFileNumber);
    if (path.isEmpty())
        return;
    try {
        const pv::IniFile ini(path, pv::IniFile::Mode::Memory);
        // The header state is binary, so it is kept as Base64 text. A missing entry decodes to an
        // empty array, and the default layout then stays.
        const QByteArray header = QByteArray::fromBase64(ini.ReadString(kStateSection, QStringLiteral("Header"), QString()).toLatin1());
        if (!header.isEmpty())
            framTree->tvBlogList->header()->restoreState(header);
    } catch (const std::exception&) {
        // A damaged file only loses the layout.
    }
}

void TframBlogListView::writeState()
{
    QString path = StatePath();
    if (path.isEmpty() && PvQjFileStorage)
        path = PvQjFileStorage->FilePath(kStateFileNumber);
    if (path.isEmpty())
        return;
    // The destructor calls this, and an exception escaping from there would end the program; a
    // failed save only costs the layout.
    try {
        pv::IniFile ini(path, pv::IniFile::Mode::Memory);
        ini.WriteString(kStateSection, QStringLiteral("Header"), QString::fromLatin1(framTree->tvBlogList->header()->saveState().toBase64()));
        ini.UpdateFile();
    } catch (const std::exception&) {
    }
}

void TframBlogListView::toItem(const TPvLkFocusedBlogList& f, TPvLkBlogListViewItemInfoRec& item)
{
    // Cleared first, so a reused item keeps no old values in fields that are not copied.
    item = {};
    item.Id = f.Id;
    item.Pid = f.Pid;
    item.Name = f.Name;
    item.BlogListType = f.ListType;
    item.Extra = f.Extra;
}

void TframBlogListView::focusedChanged(const TPvLkFocusedBlogList& focused)
{
    // Stored even without a listener, because the double-click and Delete handlers and RefreshTree
    // read it later.
    m_lastFocused = focused;
    if (OnFocusedChanged) {
        TPvLkBlogListViewItemInfoRec item;
        toItem(focused, item);
        OnFocusedChanged(item);
    }
}

void TframBlogListView::Activate()
{
    // Profile changes are followed only from here on. Calling it again just sets the same handler
    // and refreshes.
    m_active = true;
    if (m_profiles)
        m_profiles->OnChange = [this](int kind, std::int64_t id) { profileChanged(kind, id); };
    RefreshTree();
}

void TframBlogListView::profileChanged(int Kind, std::int64_t)
{
    if (Kind == 2 || Kind == 3)
        Refresh(true);
}

void TframBlogListView::RefreshTree()
{
    // The new filter moves the tree's focus: the node focused before is found again and reported once.
    const int keep = m_lastFocused.Id;
    BeginUpdate();
    // With keep 0 there is no node to restore, and Refresh is asked to report the focus. With keep
    // 7 it is not; node 7 is looked up and the focus reported below. If the filter has removed
    // node 7, the node that has the focus then is reported.
    Refresh(keep == 0);
    if (keep != 0) {
        framTree->LocateBlogList(keep);
        TPvLkFocusedBlogList focused;
        framTree->GetFocusedBlogList(focused);
        focusedChanged(focused);
    }
    EndUpdate();
}

void TframBlogListView::Refresh(bool Focus)
{
    const pv::HourglassCursor wait;
    ++m_refreshCount;
    QList<std::int64_t> stored;
    if (dmBlogListProfile)
        stored = dmBlogListProfile->GetProfileBlogLists(TdmBlogListProfile::kVisibilityProfileId);
    // The profile chooses among the community journals; the user's own blogs always show.
    std::vector<int> ids;
    m_visibleIds.clear();
    for (const std::int64_t id : stored) {
        ids.push_back(int(id));
        m_visibleIds.append(int(id));
    }
    // Adds the blogs that the profile lacks: with 4 and 9 stored and blogs 9 and 12 in the table,
    // the set becomes 4, 9, 12. If either field is absent, only the stored ids remain.
    if (TPvLkBlogListDataController* c = framTree->Controller()) {
        const pv::DataTable& t = c->ViewCursor().table();
        const int idField = t.fieldIndex(QStringLiteral("Id"));
        const int kindField = t.fieldIndex(QStringLiteral("BlogListType"));
        if (idField >= 0 && kindField >= 0)
            for (const pv::RowId row : t.rowIds())
                if (t.value(row, kindField).toInt() == PvBlogListKind::Blog) {
                    const int id = int(t.value(row, idField).toInt());
                    if (!m_visibleIds.contains(id)) {
                        ids.push_back(id);
                        m_visibleIds.append(id);
                    }
                }
    }
    framTree->ApplyProfile(ids, true);
    if (OnVisibilityLoaded)
        OnVisibilityLoaded(m_visibleIds);
    if (Focus) {
        TPvLkFocusedBlogList focused;
        framTree->GetFocusedBlogList(focused);
        focusedChanged(focused);
    }
    framTree->RefreshData();
}

void TframBlogListView::ResetProfile()
{
    cbProfile->setCurrentIndex(-1);
}

void TframBlogListView::BeginUpdate()
{
    // Calls nest: painting stops at the first BeginUpdate and resumes at the last matching
    // EndUpdate, so RefreshTree can run inside a caller's own pair.
    if (m_updates++ == 0)
        framTree->tvBlogList->setUpdatesEnabled(false);
}

void TframBlogListView::EndUpdate()
{
    // An EndUpdate without a BeginUpdate is ignored, so the count cannot go negative.
    if (m_updates > 0 && --m_updates == 0)
        framTree->tvBlogList->setUpdatesEnabled(true);
}

void TframBlogListView::FullExpand()
{
    framTree->tvBlogList->expandAll();
}

void TframBlogListView::FullCollapse()
{
    framTree->tvBlogList->collapseAll();
}

bool TframBlogListView::LocateBlogList(int Id)
{
    const bool found = framTree->LocateBlogList(Id);
    // Brought up to date here so that a following double click or Delete reports the located node;
    // after a failed search this step is skipped.
    if (found)
        framTree->GetFocusedBlogList(m_lastFocused);
    return found;
}

bool TframBlogListView::LocateExtraNode(int Extra, int Kind)
{
    const bool found = framTree->LocateExtraNode(Extra, Kind);
    if (found)
        framTree->GetFocusedBlogList(m_lastFocused);
    return found;
}

int TframBlogListView::GetNextNodeId() const
{
    return framTree->GetNextNodeId();
}

int TframBlogListView::GetPriorNodeId() const
{
    return framTree->GetPriorNodeId();
}

bool TframBlogListView::DeleteFocusedAccount()
{
    return framTree->DeleteFocusedAccount();
}

void TframBlogListView::GetFocusedItem(TPvLkBlogListViewItemInfoRec& Item) const
{
    TPvLkFocusedBlogList focused;
    // Asks the tree for its present focus instead of using m_lastFocused, so the answer does not
    // depend on a focus callback having arrived.
    framTree->GetFocusedBlogList(focused);
    toItem(focused, Item);
}
