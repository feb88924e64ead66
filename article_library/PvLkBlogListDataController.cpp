/*
 * Holds the tree of accounts, blogs and their sub-nodes in one table and serves it through two
 * cursors. The view cursor carries the filter, order and focus the user sees; the lookup cursor
 * finds and writes rows without moving that focus. Reload and AddCompleteAccount feed nodes into
 * AddNode, SetViewType chooses the filter, and the selection, schedule and storage methods edit
 * columns of the same rows. The lookup cursor is shared by nearly all methods, so they clear its
 * filter before searching. Changes stay in the table unless a method also calls the store.
 */
#include "article_library/PvLkBlogListDataController.h"

#include "article_library/dmMyArticle.h"
#include "companion/PvQjDBTask/PvQjBlogAccountRecords.h"
#include "core/PvJAppPathController.h"
#include "core/db/dmQessikDB.h"
#include "core/db/PvQjDataClasses.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/Exception.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "task_hub/dmQeTaskManager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QHash>
#include <algorithm>
#include <array>

namespace PvBlogListKind {
// Kinds 6 to 8 are the fixed group nodes with ids -6 to -8, so they pass as accounts here, next to
// the real ones. The numeric lists in the filters below must stay in step with this test.
bool IsAccount(int kind)
{
    return (kind >= 6 && kind <= 9) || kind == Account;
}
bool IsBlogList(int kind)
{
    return (kind >= CommunityBlog && kind <= SharedJournal) || kind == Blog;
}
} // namespace PvBlogListKind

namespace {

constexpr int kCommunityAccountId = 1;
constexpr int kSchemaVersion = 9105;
constexpr int kDefaultAccountIcon = 149;
constexpr int kBlogListIcon = 151;

// Sort key, icon (-2: the account's own picture, -1: not changed) and forced parent (0: from the record) by kind.
struct KindInfo {
    int sortIndex;
    int icon;
    int forcedParent;
};
// Indexed by kind, so the order of the entries matters. Entry 11 gives sort key 14, icon 151 and
// parent -6. Sort keys differ from kinds: 23, 24 and 22 sort at 3, 4 and 5, right after the task
// list at 2.
constexpr std::array<KindInfo, 25> kKinds = {{
    {0, -1, 0},   {1, 102, 0},  {2, 78, -1},  {6, 48, -1},  {7, 151, -1},  {8, 83, -1},  {9, -2, -1},  {10, -2, -1},
    {11, -2, -1}, {12, -2, -1}, {13, kBlogListIcon, 0},  {14, kBlogListIcon, -6}, {15, kBlogListIcon, -7},
    {16, kBlogListIcon, -8},    {17, -2, -1}, {18, kBlogListIcon, 0},   {19, 91, 0},  {20, 97, 0},  {21, 88, 0},
    {22, 79, 0},  {23, 82, 0},  {24, -1, 0},  {5, 123, -1}, {3, 32, -1},  {4, 153, -1},
}};

struct BuiltIn {
    int id;
    int kind;
    const char* caption;
};
// Rows that exist without the store. Reload hangs them under -1, which itself has parent 0; the
// negative ids are used as parents by kKinds and by the community filter.
constexpr BuiltIn kBuiltIns[] = {
    {-1, 1, "Web Jotara"},         {-2, 2, "Task List"},          {-9, 22, "To be Synchronized"},
    {-10, 23, "Private"},          {-11, 24, "Shared"},           {-3, 3, "Default Categories"},
    {-4, 4, "By Blog"},            {-5, 5, "Select Blog Template"}, {-6, 6, "Public Web Jotara"},
    {-7, 7, "Private Web Jotara"}, {-8, 8, "Shared Web Jotara"},
};

// "Pages" and "Comments" ids: one process-wide counter, never reset.
int g_subNodeId = 10000000;

const QString kId = QStringLiteral("Id");
const QString kPid = QStringLiteral("Pid");
const QString kKind = QStringLiteral("BlogListType");

// Null while the database module is not there. Callers take that as nothing to do, and a non-null
// result implies that dmQessikDB is set.
IPvQjDBTask* dbTask()
{
    return dmQessikDB ? dmQessikDB->DBTask() : nullptr;
}

// Turns a placeholder album name into text a user can read; other names pass unchanged.
QString storageLabel(const QString& name)
{
    return name == QLatin1String("PV_LK_DEFAULT_ALBUM") ? QStringLiteral(":: Default ::") : name;
}

// Builds a filter condition: {1, 2} gives "BlogListType in (1, 2)".
QString inList(const std::vector<int>& kinds)
{
    QStringList parts;
    for (const int k : kinds)
        parts << QString::number(k);
    return QStringLiteral("BlogListType in (%1)").arg(parts.join(QStringLiteral(", ")));
}

// The nodes that can lose their place when nothing is below them; UpdateSubNodeExists looks for
// children of these kinds.
const std::vector<int> kAccountKinds = {6, 7, 8, 9, 14};
const std::vector<int> kAccountAndBlogKinds = {9, 14, 6, 7, 8, 10, 15, 11, 12, 13};

// Filter text of a view type and whether it hides empty accounts; empty text: no filter.
QString viewFilter(int view, bool& hideEmpty, bool& subNodeWrap)
{
    // The two flags work differently: hideEmpty makes the caller work out anew which accounts have
    // visible children, while subNodeWrap filters on the SubNodeExists values already stored.
    hideEmpty = view == 2 || view == 8 || view == 9;
    subNodeWrap = view == 4 || view == 5;
    const QString accountsAndBlogs = inList(kAccountAndBlogKinds);
    switch (view) {
    case 1: return QStringLiteral("(BlogListType <> 3) and (BlogListType <> 4) and (BlogListType <> 5)");
    // Accounts and their blogs belong here too: the pages and comments below them cannot show without them.
    case 2: return inList({1, 2, 6, 7, 8, 9, 14, 10, 15, 11, 12, 13, 16, 17, 18, 19, 20, 22, 24});
    case 3: return QStringLiteral("BlogListType not in (3, 4, 5)");
    case 4: return inList({2, 9, 14, 6, 7, 8, 22, 24});
    case 5: return inList({2, 9, 14, 6, 7, 8, 22, 23});
    case 6: return inList({9, 14, 6, 7, 8});
    case 7: return inList({10, 15, 11, 12, 13});
    // Views 8 and 10 share their text; they differ in that 8 also hides accounts without visible
    // blogs, by way of hideEmpty.
    case 8:
    case 10: return accountsAndBlogs;
    case 9: return inList({9, 14, 6, 7, 8, 10, 15, 11, 12, 13, 16});
    case 11: return QStringLiteral("(%1) and (SupportPage = True)").arg(accountsAndBlogs);
    case 12: return QStringLiteral("(%1) and (BlogListSelectionVisible = True)").arg(accountsAndBlogs);
    case 13: return QStringLiteral("(%1) and (TemplateSelectionVisible = True)").arg(accountsAndBlogs);
    case 14: return QStringLiteral("(%1) and (BlogListSelectionVisible = True) and (MediaUploadRequirement >= 1)").arg(accountsAndBlogs);
    case 15: return inList({3, 4, 9, 14, 6, 7, 8, 10, 15, 11, 12, 13});
    case 16: return inList({5, 9, 14, 6, 7, 8, 10, 15, 11, 12, 13});
    // View types outside 1 to 16 give empty text, which shows the whole tree.
    default: return {};
    }
}

} // namespace

TPvLkBlogListDataController::TPvLkBlogListDataController(TdmMyArticle& module, const std::shared_ptr<pv::DataTable>& tree)
    : m_module(module), m_view(std::make_unique<pv::DataCursor>(tree))
{
    // Siblings are ordered by the sort key of their kind first and by name within it, so the fixed
    // nodes keep their places whatever they are called.
    m_view->setIndexFieldNames(QStringLiteral("SortIndex;Name"));
    // Taken at once so that RevertToUndoPoint has a point to return to even if SaveUndoPoint was
    // not called before.
    m_undoPoint = m_view->savePoint();
    // A second cursor on the same table: row ids found by one cursor are valid for the other,
    // which the methods below rely on.
    m_lookup = std::make_unique<pv::DataCursor>(*m_view, true);
    if (PvJAppPathController)
        BlogTemplateFolder = PvJAppPathController->GetBlogTemplatePath();
}

TPvLkBlogListDataController::~TPvLkBlogListDataController() = default;

// Rebuilds the tree from the store. The nodes are loaded before the table is emptied, so a missing
// or failing store leaves the old tree in place.
void TPvLkBlogListDataController::Reload()
{
    IPvQjDBTask* task = dbTask();
    if (!task)
        return;
    TPvQjExecResultRec result;
    // The community user text belongs to the community account manager, which is not part of this
    // module yet; the store does not need it to list the accounts.
    const TPvLkAccountBlogListTreeArray nodes = task->BlogList()->LoadAccountBlogListTree(QString(), kSchemaVersion, result);
    if (result.Failed)
        return; // the old tree stays
    m_module.BeginTreeUpdate();
    try {
        m_view->table().emptyTable();
        // The fixed nodes go in first, as accounts and community journals hang under them.
        for (const BuiltIn& b : kBuiltIns) {
            TPvLkAccountBlogListTreeRec r;
            r.Id = b.id;
            r.Pid = b.id == -1 ? 0 : -1;
            r.BlogListType = std::uint8_t(b.kind);
            r.Name = QString::fromUtf8(b.caption);
            AddNode(r);
        }
        // Feature bits come with the account, not with the blog, so they are remembered by account
        // id and copied to its blogs. This needs an account to come before its blogs in the list;
        // otherwise the blog gets 0 and no Pages or Comments node.
        QHash<int, std::uint8_t> features;
        for (TPvLkAccountBlogListTreeRec r : nodes) {
            if (r.BlogListType == PvBlogListKind::CommunityAccount || r.BlogListType == PvBlogListKind::Account)
                features.insert(r.Id, r.Features);
            else if (PvBlogListKind::IsBlogList(r.BlogListType))
                r.Features = features.value(r.Pid, 0);
            AddNode(r);
        }
        // Records which accounts have children under the view's present filter, without narrowing
        // that filter.
        UpdateSubNodeExists(kAccountKinds, false);
    } catch (...) {
        // BeginTreeUpdate has to be matched on this path too, or the tree would stay in its
        // updating state.
        m_module.EndTreeUpdate();
        throw;
    }
    m_module.EndTreeUpdate();
    m_module.NotifyTreeChanged(0);
}

// Adds a node or refreshes the one with the same id. A blog with page or comment support also gets
// its sub-nodes, through addSubNode, which comes back here for them.
void TPvLkBlogListDataController::AddNode(TPvLkAccountBlogListTreeRec rec)
{
    // A kind beyond the table, such as 30 with 25 entries, is stored as kind 0, which sorts first
    // and sets no icon.
    const int kind = rec.BlogListType < int(kKinds.size()) ? rec.BlogListType : 0;
    const KindInfo& info = kKinds[size_t(kind)];
    const bool account = PvBlogListKind::IsAccount(kind);
    m_lookup->setFiltered(false);
    // For a known id the parent, kind, sort key, profile visibility and SubNodeExists are left
    // alone; only a new row gets them.
    const bool exists = locateLookup(rec.Id);
    int accountIcon = kDefaultAccountIcon;
    if (exists) {
        // A known account keeps its icon, a new one starts with the default; a negative value is
        // replaced by the default when it is written below.
        accountIcon = int(m_lookup->asInteger(QStringLiteral("BlogListIconIndex")));
        m_lookup->edit();
    } else {
        // Account pictures are not wired to the shared image lists yet: accounts show the default icon.
        m_lookup->append();
        m_lookup->setValue(kId, rec.Id);
        m_lookup->setValue(kPid, info.forcedParent != 0 ? info.forcedParent : rec.Pid);
        m_lookup->setValue(kKind, kind);
        m_lookup->setValue(QStringLiteral("SortIndex"), info.sortIndex);
        m_lookup->setValue(QStringLiteral("VisibleInProfile"), true);
        m_lookup->setValue(QStringLiteral("SubNodeExists"), true);
        m_lookup->setValue(QStringLiteral("AlertIconIndex"), -1);
    }
    m_lookup->setValue(QStringLiteral("Name"), rec.Name);
    m_lookup->setValue(QStringLiteral("NameWithCount"), rec.Name);
    m_lookup->setValue(QStringLiteral("ServerBlogListId"), rec.ServerBlogListId);
    m_lookup->setValue(QStringLiteral("Permalink"), rec.Permalink);
    m_lookup->setValue(QStringLiteral("HostId"), rec.HostId);
    m_lookup->setValue(QStringLiteral("APILink"), rec.APILink);
    // Splits the feature byte into columns: 12 sets SupportPage and SupportComment and clears the
    // other two. GetBlogListFeatures puts the bits together again.
    m_lookup->setValue(QStringLiteral("SupportNewMedia"), (rec.Features & 1) != 0);
    m_lookup->setValue(QStringLiteral("SupportAlert"), (rec.Features & 2) != 0);
    m_lookup->setValue(QStringLiteral("SupportPage"), (rec.Features & 4) != 0);
    m_lookup->setValue(QStringLiteral("SupportComment"), (rec.Features & 8) != 0);
    m_lookup->setValue(QStringLiteral("SimpleHTML"), rec.SimpleHTML);
    // Accounts take the icon worked out above. Of the other kinds, those with -1 in kKinds leave
    // the column untouched.
    if (account)
        m_lookup->setValue(QStringLiteral("BlogListIconIndex"), accountIcon < 0 ? kDefaultAccountIcon : accountIcon);
    else if (info.icon >= 0)
        m_lookup->setValue(QStringLiteral("BlogListIconIndex"), info.icon);
    if (PvBlogListKind::IsBlogList(kind))
        m_lookup->setValue(QStringLiteral("DisplayScheduleInfo"), QStringLiteral("Publish Now"));
    static const char* const kMedia[] = {"Photo", "Music", "Video", "Misc"};
    // The position in kMedia is the media kind that mediaPrefix and SaveStorageTargets use, so the
    // order must be the same there. Only photo and misc names pass through storageLabel.
    for (int i = 0; i < 4; ++i) {
        const QString m = QString::fromLatin1(kMedia[i]);
        const bool labelled = i == 0 || i == 3;
        m_lookup->setValue(m + QStringLiteral("StorageId"), rec.Storage[i].Id);
        m_lookup->setValue(m + QStringLiteral("StorageName"), labelled ? storageLabel(rec.Storage[i].Name) : rec.Storage[i].Name);
        m_lookup->setValue(m + QStringLiteral("StorageType"), int(rec.Storage[i].Type));
    }
    // Refreshing a known node clears its check marks as well.
    for (const char* flag : {"Selected", "BlogListSelectionVisible", "GetTemplateSelection", "TemplateSelectionVisible"})
        m_lookup->setValue(QString::fromLatin1(flag), false);
    m_lookup->setValue(QStringLiteral("TemplateExist"), rec.TemplateExist);
    m_lookup->setValue(QStringLiteral("Extra"), rec.Extra);
    // The row is posted before the sub-nodes are made, because they are written through the same
    // cursor.
    m_lookup->post();

    if (PvBlogListKind::IsBlogList(kind)) {
        if (rec.Features & 4)
            addSubNode(rec, PvBlogListKind::Pages, QStringLiteral("Pages"));
        if (rec.Features & 8)
            addSubNode(rec, PvBlogListKind::Comments, QStringLiteral("Comments"));
    }
}

// Makes the Pages or Comments node of a blog as a copy of the blog's record with its own id, name
// and kind. Extra keeps the blog's id, which lets LocateExtra find the node by blog and kind.
void TPvLkBlogListDataController::addSubNode(const TPvLkAccountBlogListTreeRec& blog, int kind, const QString& name)
{
    TPvLkAccountBlogListTreeRec sub = blog;
    m_lookup->setFiltered(false);
    // A sub-node already there keeps its id, so refreshing a blog adds no second one. New ids
    // count up from 10000001, apart from the negative fixed ids.
    const int at = m_lookup->find(QStringLiteral("Pid;BlogListType"), {blog.Id, kind});
    sub.Id = at >= 0 ? int(m_lookup->valueAt(at, m_lookup->fieldIndex(kId)).toInt()) : ++g_subNodeId;
    sub.Pid = blog.Id;
    sub.Name = name;
    sub.BlogListType = std::uint8_t(kind);
    sub.Extra = blog.Id;
    sub.Features = 0; // a sub-node has no sub-nodes of its own
    AddNode(sub);
    // The feature flags stay those of the blog.
    locateLookup(sub.Id);
    // AddNode has just stored both flags as false, since the copy went in with Features 0; they
    // are restored here.
    m_lookup->edit();
    m_lookup->setValue(QStringLiteral("SupportPage"), (blog.Features & 4) != 0);
    m_lookup->setValue(QStringLiteral("SupportComment"), (blog.Features & 8) != 0);
    m_lookup->post();
}

// Moves the lookup cursor, so the methods that edit afterwards work on the row found. Callers drop
// the cursor's filter first, or a filtered-out node would count as missing.
bool TPvLkBlogListDataController::locateLookup(int id)
{
    return m_lookup->locate(kId, id);
}

// Deletes what hangs below a node, going down at most depth levels. Callers pass 3, enough for
// blogs, their Pages and Comments nodes and the nodes under Comments.
void TPvLkBlogListDataController::removeChildren(int parentId, int depth)
{
    if (depth <= 0)
        return;
    // The search starts over after each deletion, because the recursion moves the shared cursor.
    // The id is read before the row goes, as it is needed to find the children.
    while (m_lookup->locate(kPid, parentId)) {
        const int id = int(m_lookup->asInteger(kId));
        m_lookup->deleteRecord();
        removeChildren(id, depth - 1);
    }
}

// Removes an account after a question to the user: first in the store, then its jobs, then in the
// tree. The result is false if the store did not remove it, and the tree is then unchanged.
bool TPvLkBlogListDataController::DeleteAccount(int accountId)
{
    if (accountId == kCommunityAccountId) {
        ShowInfoMessage(QStringLiteral("You are not allowed to remove this account now, because Jotara requires the presence of %1 "
                                       "account in order to function properly.")
                            .arg(QStringLiteral("Velmoor")));
        return false;
    }
    m_lookup->setFiltered(false);
    if (!locateLookup(accountId) || !PvBlogListKind::IsAccount(int(m_lookup->asInteger(kKind))))
        return false;
    if (AskYesNo(QStringLiteral("Are you sure you want to remove \"%1\" ?").arg(m_lookup->asString(QStringLiteral("Name")))) != kMrYes)
        return false;
    IPvQjDBTask* task = dbTask();
    if (!task)
        return false;
    TPvQjExecResultRec result;
    const bool deleted = task->BlogAccount()->DeleteAccount(accountId, result);
    if (result.Failed) {
        ShowErrorMessage(QStringLiteral("The account could not be removed: %1").arg(result.Message));
        return false;
    }
    if (!deleted)
        return false; // someone else removed it; the tree shows what the store holds after a reload
    // The account's blogs went with it in the store: their jobs have nothing left to go to.
    std::vector<int> blogs;
    // The blog ids are collected before the callbacks run and before the rows are deleted, since
    // the parent link is the way to find them. The whole table is read, so blogs the view hides
    // are included.
    for (const pv::RowId row : m_lookup->table().rowIds()) {
        const pv::DataRecord r = m_lookup->table().record(row);
        if (!r.isEmpty() && r.asInteger(kPid) == accountId && PvBlogListKind::IsBlogList(int(r.asInteger(kKind))))
            blogs.push_back(int(r.asInteger(kId)));
    }
    if (m_module.OnRemoveJobsOfBlogList)
        for (const int blog : blogs)
            m_module.OnRemoveJobsOfBlogList(blog);
    m_module.BeginTreeUpdate();
    // Marks the tree before the deletions, so that a failure halfway is undone as a whole and
    // Reload then starts from a consistent table.
    const int undo = m_lookup->savePoint();
    bool ok = true;
    try {
        if (locateLookup(accountId))
            m_lookup->deleteRecord();
        removeChildren(accountId, 3);
    } catch (const std::exception& e) {
        // The store removed the account: the tree must not keep showing it.
        m_lookup->revertToSavePoint(undo);
        ok = false;
        ShowErrorMessage(QStringLiteral("The account was removed, but the list could not be updated: %1")
                             .arg(QString::fromUtf8(e.what())));
    }
    // Ends this update before Reload begins one of its own.
    m_module.EndTreeUpdate();
    if (!ok)
        Reload();
    else
        m_module.NotifyTreeChanged(accountId);
    // True even if the tree had to be reloaded, because the account is gone from the store.
    return true;
}

// Switches the view to another filter. The checked-target views first copy the check marks into
// visibility columns; this must happen while the old filter is still active, because
// updateSelectionVisibility reads the rows shown now.
void TPvLkBlogListDataController::SetViewType(int viewType)
{
    m_view->disableControls();
    // Remembered so that the profile methods can build the filter text of this view again later.
    m_viewType = viewType;
    // The views of checked targets show what was checked in the view before them.
    if (viewType == 12 || viewType == 14)
        updateSelectionVisibility(0, viewType == 14);
    else if (viewType == 13)
        updateSelectionVisibility(1, false);
    bool hideEmpty = false;
    bool wrap = false;
    const QString text = viewFilter(viewType, hideEmpty, wrap);
    if (text.isEmpty()) {
        m_view->setFiltered(false);
        m_view->setFilter(QString());
    } else if (wrap) {
        // Uses SubNodeExists as it was last stored; it is not worked out again for views 4 and 5.
        m_view->setFilter(QStringLiteral("(%1) and SubNodeExists = True").arg(text));
        m_view->setFiltered(true);
    } else {
        m_view->setFilter(text);
        m_view->setFiltered(true);
        // Has to follow setFilter: UpdateSubNodeExists tests children against the view's filter
        // and then extends that text.
        if (hideEmpty)
            UpdateSubNodeExists(kAccountKinds, true);
    }
    m_view->enableControls();
}

// Sets SubNodeExists on the rows the view shows. A row of one of the given kinds gets true if the
// view also shows a child of it; rows of other kinds get true in any case. With accounts 5 and 7
// shown and blogs only under 5, account 5 gets true and 7 false. With apply the view then drops
// the rows marked false.
void TPvLkBlogListDataController::UpdateSubNodeExists(const std::vector<int>& kinds, bool apply)
{
    // The lookup cursor borrows the view's filter to list the same rows, then gives it up so that
    // the writes below can reach them.
    m_lookup->setFilter(m_view->filter());
    m_lookup->setFiltered(m_view->filtered());
    const std::vector<pv::RowId> rows = m_lookup->viewRows();
    m_lookup->setFiltered(false);
    m_lookup->setFilter(QString());
    pv::DataTable& table = m_view->table();
    // The values are worked out completely before the first write. The filter may itself test
    // SubNodeExists, so writing along the way could change which children are found.
    std::vector<std::pair<pv::RowId, bool>> values;
    for (const pv::RowId row : rows) {
        const pv::DataRecord r = table.record(row);
        const int kind = int(r.asInteger(kKind));
        const bool inSet = std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
        values.emplace_back(row, !inSet || m_view->find(kPid, {r.asInteger(kId)}) >= 0);
    }
    for (const auto& [row, exists] : values) {
        if (!m_lookup->gotoRow(row))
            continue;
        m_lookup->edit();
        m_lookup->setValue(QStringLiteral("SubNodeExists"), exists);
        m_lookup->post();
    }
    if (apply) {
        // The old text goes in parentheses, since an "or" inside it would otherwise bind
        // differently with the added condition.
        const QString current = m_view->filter();
        m_view->setFilter(current.isEmpty() ? QStringLiteral("SubNodeExists = True")
                                            : QStringLiteral("(%1) and SubNodeExists = True").arg(current));
        m_view->setFiltered(true);
    }
}

bool TPvLkBlogListDataController::LocateId(int id)
{
    return m_view->locate(kId, id);
}

// Finds a sub-node by the blog it belongs to, since its own id is assigned at run time and differs
// between sessions.
bool TPvLkBlogListDataController::LocateExtra(int extra, int kind)
{
    return m_view->locate(QStringLiteral("Extra;BlogListType"), {extra, kind});
}

void TPvLkBlogListDataController::GoFirst()
{
    m_view->disableControls();
    m_view->first();
    m_view->enableControls();
}

// Which child is first depends on the view's order, and a child the filter hides is not a
// candidate.
void TPvLkBlogListDataController::FocusFirstChildOf(int parentId)
{
    m_view->disableControls();
    m_view->locate(kPid, parentId);
    m_view->enableControls();
}

// Replaces the filter but not m_viewType, so ApplyViewProfileFilter later goes back to the text of
// the view type set before.
void TPvLkBlogListDataController::FilterByParent(int parentId)
{
    m_view->setFilter(QStringLiteral("(Pid = %1)").arg(parentId));
    m_view->setFiltered(true);
}

// Shows the three group nodes with the journals below them; the last step then drops a group that
// has no journal.
void TPvLkBlogListDataController::ShowCommunityGroups()
{
    m_view->setFilter(QStringLiteral("Id in (-6, -7, -8) or PID in (-6, -7, -8)"));
    m_view->setFiltered(true);
    UpdateSubNodeExists({6, 7, 8}, true);
}

// One point is kept, so saving again gives up the earlier one.
void TPvLkBlogListDataController::SaveUndoPoint()
{
    m_undoPoint = m_view->savePoint();
}

void TPvLkBlogListDataController::RevertToUndoPoint()
{
    m_view->revertToSavePoint(m_undoPoint);
}

void TPvLkBlogListDataController::GetFocusedNode(int& id, int& pid, QString& name, int& kind, bool& supportNewMedia, int& extra) const
{
    // The outputs are cleared first, so an empty view gives zeros and an empty name rather than
    // the caller's old values.
    id = pid = kind = extra = 0;
    name.clear();
    supportNewMedia = false;
    if (m_view->isEmpty())
        return;
    id = int(m_view->asInteger(kId));
    pid = int(m_view->asInteger(kPid));
    name = m_view->asString(QStringLiteral("Name"));
    kind = int(m_view->asInteger(kKind));
    supportNewMedia = m_view->asBoolean(QStringLiteral("SupportNewMedia"));
    extra = int(m_view->asInteger(QStringLiteral("Extra")));
}

bool TPvLkBlogListDataController::IsEmpty() const
{
    return m_view->isEmpty();
}

int TPvLkBlogListDataController::GetFocusedId() const
{
    return m_view->isEmpty() ? 0 : int(m_view->asInteger(kId));
}

bool TPvLkBlogListDataController::IsFocusedAccount() const
{
    return !m_view->isEmpty() && PvBlogListKind::IsAccount(int(m_view->asInteger(kKind)));
}

bool TPvLkBlogListDataController::IsFocusedBlogList() const
{
    return !m_view->isEmpty() && PvBlogListKind::IsBlogList(int(m_view->asInteger(kKind)));
}

int TPvLkBlogListDataController::GetFocusedAccountId() const
{
    if (m_view->isEmpty())
        return 0;
    return IsFocusedAccount() ? int(m_view->asInteger(kId)) : int(m_view->asInteger(kPid));
}

QString TPvLkBlogListDataController::GetBlogListName(int id)
{
    return m_lookup->lookup(kId, {id}, QStringLiteral("Name")).toString();
}

// Gives 0 for an unknown id and for nodes that are not blogs, such as Pages.
int TPvLkBlogListDataController::GetAccountIdOfBlogList(int blogId)
{
    m_lookup->setFiltered(false);
    if (!locateLookup(blogId))
        return 0;
    const int kind = int(m_lookup->asInteger(kKind));
    if (kind == PvBlogListKind::CommunityBlog || kind == PvBlogListKind::Blog)
        return int(m_lookup->asInteger(kPid));
    // Journals hang under the group nodes -6 to -8, so their parent is not an account id; the
    // community account's fixed id is returned instead.
    if (kind >= PvBlogListKind::PublicJournal && kind <= PvBlogListKind::SharedJournal)
        return kCommunityAccountId;
    return 0;
}

bool TPvLkBlogListDataController::IsCommunityBlogList(int blogId)
{
    const pv::DataValue kind = m_lookup->lookup(kId, {blogId}, kKind);
    // An unknown id gives a null kind, which is ruled out before the range test.
    return !kind.isNull() && kind.toInt() >= PvBlogListKind::CommunityBlog && kind.toInt() <= PvBlogListKind::SharedJournal;
}

// The reverse of what AddNode does with the feature byte: page and comment support together give 4
// + 8 = 12. An unknown blog gives 0.
int TPvLkBlogListDataController::GetBlogListFeatures(int blogId)
{
    m_lookup->setFiltered(false);
    if (!locateLookup(blogId))
        return 0;
    return (m_lookup->asBoolean(QStringLiteral("SupportNewMedia")) ? 1 : 0) | (m_lookup->asBoolean(QStringLiteral("SupportAlert")) ? 2 : 0)
        | (m_lookup->asBoolean(QStringLiteral("SupportPage")) ? 4 : 0) | (m_lookup->asBoolean(QStringLiteral("SupportComment")) ? 8 : 0);
}

// Appends to lists without clearing it, so a caller can gather several accounts in one array.
void TPvLkBlogListDataController::GetBlogListsOfAccount(int accountId, TPvLkAccountBlogListInfoArray& lists)
{
    m_lookup->setFilter(QStringLiteral("(Pid = %1) and (BlogListType in(15, 10, 11, 12, 13))").arg(accountId));
    m_lookup->setFiltered(true);
    for (const pv::RowId row : m_lookup->viewRows()) {
        const pv::DataRecord r = m_lookup->table().record(row);
        lists.push_back({int(r.asInteger(kId)), int(r.asInteger(kPid)), r.asString(QStringLiteral("Name"))});
    }
    // Other methods expect the lookup cursor without a filter; left on, this one would hide most
    // of the tree from them.
    m_lookup->setFiltered(false);
    m_lookup->setFilter(QString());
}

// Reads the account's secrets from the store, opened with the database passkey. The output is
// reset first, so it is empty if there is no store.
bool TPvLkBlogListDataController::GetAccountSecrets(int accountId, TPvLkBlogAccountSecretsRec& secrets)
{
    secrets = {};
    IPvQjDBTask* task = dbTask();
    if (!task)
        return false;
    TPvQjExecResultRec result;
    return task->BlogAccount()->GetAccountSecrets(accountId, dmQessikDB->Passkey, secrets, result) && !result.Failed;
}

namespace {

// The two comment-option bytes of a host as the hub's blog-support information knows them; both 0
// without the hub or for a host it does not know.
void hostCommentOptions(int hostId, std::uint8_t (&options)[2])
{
    // Starts from zero and returns to zero if the hub refuses the host or throws partway, so a
    // half-filled pair is never passed on. An unavailable hub costs the options, not the whole
    // account record.
    options[0] = options[1] = 0;
    if (!dmQeTaskManager)
        return;
    try {
        const pv::IntfPtr<IPvLkRuleManager> rules = dmQeTaskManager->RuleManager();
        const pv::IntfPtr<IPvLkBlogSupportInfo> support = rules ? rules->GetBlogSupportInfo() : pv::IntfPtr<IPvLkBlogSupportInfo>();
        if (support && !support->GetHostCommentOptions(hostId, options[0], options[1]))
            options[0] = options[1] = 0;
    } catch (...) {
        options[0] = options[1] = 0;
    }
}

} // namespace

// Fills info from the tree and adds the secrets from the store. If the id is unknown or not an
// account, Id is 0 and Present false, and the other fields keep what the caller had in them.
bool TPvLkBlogListDataController::GetAccountInfo(int accountId, TPvQjBlogAccountInfoRec& info)
{
    info.Id = 0;
    info.Present = false;
    m_lookup->setFiltered(false);
    if (!locateLookup(accountId) || !PvBlogListKind::IsAccount(int(m_lookup->asInteger(kKind))))
        return false;
    const pv::DataRecord r = m_lookup->record();
    info.Present = true;
    info.Id = accountId;
    info.Name = r.asString(QStringLiteral("Name"));
    info.HostId = int(r.asInteger(QStringLiteral("HostId")));
    info.Features = std::uint8_t((r.asBoolean(QStringLiteral("SupportNewMedia")) ? 1 : 0) | (r.asBoolean(QStringLiteral("SupportAlert")) ? 2 : 0)
                                 | (r.asBoolean(QStringLiteral("SupportPage")) ? 4 : 0) | (r.asBoolean(QStringLiteral("SupportComment")) ? 8 : 0));
    info.CommentOptions[0] = info.CommentOptions[1] = 0;
    // The hub is asked only if the account supports comments (bit 8); otherwise both options stay
    // 0.
    if (info.Features & 8)
        hostCommentOptions(info.HostId, info.CommentOptions);
    info.SimpleHTML = r.asBoolean(QStringLiteral("SimpleHTML"));
    info.Permalink = r.asString(QStringLiteral("Permalink"));
    info.AccountIconIndex = int(r.asInteger(QStringLiteral("BlogListIconIndex")));
    info.AlertIconIndex = int(r.asInteger(QStringLiteral("AlertIconIndex")));
    // The tree never holds secrets: they come opened from the store (empty when it has none).
    TPvLkBlogAccountSecretsRec secrets;
    // The result is ignored on purpose of the return value: the account counts as found even when
    // its secrets cannot be read.
    GetAccountSecrets(accountId, secrets);
    info.Password = secrets.Password;
    info.Token = secrets.Token;
    info.TokenSecret = secrets.TokenSecret;
    return true;
}

// A blog without a known account is looked up as account 0, so the caller should test
// info.Present.
void TPvLkBlogListDataController::GetAccountInfoOfBlogList(int blogId, TPvQjBlogAccountInfoRec& info)
{
    GetAccountInfo(GetAccountIdOfBlogList(blogId), info);
}

namespace {

// Kind 0 is the choice of blogs to publish to, 1 the choice of a template. Any other number would
// also give the template column, which is why the callers check the range first.
const QString& selectionColumn(int kind)
{
    static const QString selected = QStringLiteral("Selected");
    static const QString templateSelection = QStringLiteral("GetTemplateSelection");
    return kind == 0 ? selected : templateSelection;
}

// The system's short date and long time.
QString scheduleText(double value)
{
    const QDateTime at = pv::toQDateTime(value);
    const QLocale locale = QLocale::system();
    return locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(at.time(), QLocale::LongFormat);
}

} // namespace

// Copies the check marks into the column that the checked-target views filter on. A blog takes its
// own mark; an account is visible if a blog under it is checked. With uploadTargetTest the account
// also needs a child whose photo and misc storage ids are both 0.
void TPvLkBlogListDataController::updateSelectionVisibility(int kind, bool uploadTargetTest)
{
    const QString visibleColumn = kind == 0 ? QStringLiteral("BlogListSelectionVisible") : QStringLiteral("TemplateSelectionVisible");
    const pv::DataTable& table = m_view->table();
    const int kindColumn = table.fieldIndexOrThrow(kKind);
    const int idColumn = table.fieldIndexOrThrow(kId);
    const int pidColumn = table.fieldIndexOrThrow(kPid);
    const int flagColumn = table.fieldIndexOrThrow(selectionColumn(kind));
    const int photoColumn = table.fieldIndexOrThrow(QStringLiteral("PhotoStorageId"));
    const int miscColumn = table.fieldIndexOrThrow(QStringLiteral("MiscStorageId"));
    m_lookup->setFiltered(false);
    // Taken without a filter, so children the view hides take part in the storage test.
    const std::vector<pv::RowId> all = m_lookup->viewRows();
    // The results are gathered first and written afterwards, because the view's filter may test
    // the very column being written and rows could drop out during the walk.
    std::vector<std::pair<pv::RowId, bool>> values;
    for (const pv::RowId row : m_view->viewRows()) {
        const int rowKind = int(table.value(row, kindColumn).toInt());
        if (PvBlogListKind::IsAccount(rowKind)) {
            const qint64 id = table.value(row, idColumn).toInt();
            bool visible = HasSelectedChild(int(id), kind);
            if (visible && uploadTargetTest)
                visible = std::any_of(all.begin(), all.end(), [&](pv::RowId child) {
                    return table.value(child, pidColumn).toInt() == id && table.value(child, photoColumn).toInt() == 0
                        && table.value(child, miscColumn).toInt() == 0;
                });
            values.emplace_back(row, visible);
        } else if (PvBlogListKind::IsBlogList(rowKind)) {
            values.emplace_back(row, table.value(row, flagColumn).toBool());
        }
    }
    for (const auto& [row, visible] : values) {
        if (!m_lookup->gotoRow(row))
            continue;
        m_lookup->edit();
        m_lookup->setValue(visibleColumn, visible);
        m_lookup->post();
    }
}

bool TPvLkBlogListDataController::GetSelectionFlag(int kind) const
{
    if ((kind != 0 && kind != 1) || m_view->isEmpty())
        return false;
    return m_view->asBoolean(selectionColumn(kind));
}

// Works on the focused row and ignores nodes that are not blogs, so an account is never checked
// itself.
void TPvLkBlogListDataController::ToggleSelected()
{
    if (!IsFocusedBlogList())
        return;
    const bool on = m_view->asBoolean(selectionColumn(0));
    m_view->edit();
    m_view->setValue(selectionColumn(0), !on);
    m_view->post();
}

// Unchecks what the view shows; marks on rows hidden by the filter stay. SetAllSelections with
// false reaches those too.
void TPvLkBlogListDataController::ClearSelections(int kind)
{
    if (kind != 0 && kind != 1)
        return;
    pv::DataTable& table = m_view->table();
    const int column = table.fieldIndexOrThrow(selectionColumn(kind));
    // The row list is taken before the writes, so a row that leaves the filter when unchecked does
    // not upset the loop.
    const std::vector<pv::RowId> rows = m_view->viewRows();
    const int focused = GetFocusedId();
    m_lookup->setFiltered(false);
    for (const pv::RowId row : rows) {
        if (!table.value(row, column).toBool() || !m_lookup->gotoRow(row))
            continue;
        m_lookup->edit();
        m_lookup->setValue(selectionColumn(kind), false);
        m_lookup->post();
    }
    // Puts the focus back on the node that had it, if the view still shows it.
    if (focused != 0)
        LocateId(focused);
}

// Counts checked blogs among the visible rows, so the number depends on the current filter.
int TPvLkBlogListDataController::GetSelectedBlogListCount(int kind)
{
    if (kind != 0 && kind != 1)
        return 0;
    const pv::DataTable& table = m_view->table();
    const int column = table.fieldIndexOrThrow(selectionColumn(kind));
    const int kindColumn = table.fieldIndexOrThrow(kKind);
    int count = 0;
    for (const pv::RowId row : m_view->viewRows())
        if (PvBlogListKind::IsBlogList(int(table.value(row, kindColumn).toInt())) && table.value(row, column).toBool())
            ++count;
    return count;
}

// An empty column means publish at once and is reported as kNoScheduleTime; writeScheduleTime
// turns that value back into null.
double TPvLkBlogListDataController::GetScheduleTime() const
{
    if (m_view->isEmpty() || m_view->isNull(QStringLiteral("ScheduleTime")))
        return kNoScheduleTime;
    return m_view->asFloat(QStringLiteral("ScheduleTime"));
}

bool TPvLkBlogListDataController::HasScheduleTime() const
{
    return !m_view->isEmpty() && !m_view->isNull(QStringLiteral("ScheduleTime"));
}

// Keeps the time and its display text in step, so both must be changed through here. The focused
// row is written, and callers make sure there is one.
void TPvLkBlogListDataController::writeScheduleTime(double value)
{
    m_view->edit();
    if (value == kNoScheduleTime) {
        m_view->setNull(QStringLiteral("ScheduleTime"));
        m_view->setValue(QStringLiteral("DisplayScheduleInfo"), QStringLiteral("Publish Now"));
    } else {
        m_view->setValue(QStringLiteral("ScheduleTime"), value);
        m_view->setValue(QStringLiteral("DisplayScheduleInfo"), scheduleText(value));
    }
    m_view->post();
}

void TPvLkBlogListDataController::SetScheduleTime(double value)
{
    if (!m_view->isEmpty())
        writeScheduleTime(value);
}

// Mode 0 sets the focused row alone, 1 the focused blog and visible blogs without a time, 2 all
// visible blogs; other modes do nothing. The first blog reached gets the given time, and later
// ones follow at the interval.
void TPvLkBlogListDataController::SetScheduleTimes(int mode, int interval, double time)
{
    if (mode == 0) {
        SetScheduleTime(time);
        return;
    }
    if (mode != 1 && mode != 2)
        return;
    pv::HourglassCursor hourglass;
    const int focused = GetFocusedId();
    const pv::DataTable& table = m_view->table();
    const int kindColumn = table.fieldIndexOrThrow(kKind);
    const int idColumn = table.fieldIndexOrThrow(kId);
    const int timeColumn = table.fieldIndexOrThrow(QStringLiteral("ScheduleTime"));
    bool first = true;
    double next = time;
    // Rows are visited in view order; writing a time does not move them.
    for (const pv::RowId row : m_view->viewRows()) {
        if (!PvBlogListKind::IsBlogList(int(table.value(row, kindColumn).toInt())))
            continue;
        // Skipped before the time moves on, so a blog that keeps its own time leaves no gap in the
        // series.
        if (mode == 1 && int(table.value(row, idColumn).toInt()) != focused && !table.value(row, timeColumn).isNull())
            continue;
        if (!m_view->gotoRow(row))
            continue;
        // Times are in days and the interval in minutes, 1440 to a day. With an interval of 30
        // three blogs get the start time, 30 minutes later and 60 minutes later; an interval below
        // 1 gives them all the same time.
        if (!first)
            next = interval < 1 ? time : next + interval / 1440.0;
        first = false;
        writeScheduleTime(next);
    }
    // Writing moved the view from row to row, so the focus is put back, or set to the first row if
    // there was none.
    if (focused == 0 || !LocateId(focused))
        m_view->first();
}

namespace {

// Column prefix of a media kind; empty for an unknown kind.
QString mediaPrefix(int mediaKind)
{
    // Same order as the storage columns in AddNode: 0 photo, 1 music, 2 video, 3 misc. The empty
    // result for other numbers is what the storage methods test to reject a bad kind.
    static const char* const kMedia[] = {"Photo", "Music", "Video", "Misc"};
    return mediaKind >= 0 && mediaKind < 4 ? QString::fromLatin1(kMedia[mediaKind]) : QString();
}

TPvLkSelectedAlbumRec storageOf(const pv::DataRecord& r, const QString& prefix)
{
    TPvLkSelectedAlbumRec t;
    t.Id = std::int32_t(r.asInteger(prefix + QStringLiteral("StorageId")));
    t.Name = r.asString(prefix + QStringLiteral("StorageName"));
    t.Type = std::uint8_t(r.asInteger(prefix + QStringLiteral("StorageType")));
    return t;
}

} // namespace

// Where uploads for a blog go: its photo storage, or the misc storage if the photo id is 0. With
// neither the id stays 0; an unknown blog gives an empty record. fillInfo follows the same rule.
void TPvLkBlogListDataController::GetUploadTarget(int blogId, TPvLkSelectedAlbumRec& target)
{
    target = {};
    m_lookup->setFiltered(false);
    if (!locateLookup(blogId))
        return;
    const pv::DataRecord r = m_lookup->table().record(m_lookup->bookmark());
    target = storageOf(r, mediaPrefix(0));
    if (target.Id == 0)
        target = storageOf(r, mediaPrefix(3));
}

void TPvLkBlogListDataController::GetFocusedStorage(int mediaKind, TPvLkSelectedAlbumRec& target) const
{
    target = {};
    const QString prefix = mediaPrefix(mediaKind);
    if (prefix.isEmpty() || m_view->isEmpty())
        return;
    target = storageOf(m_view->table().record(m_view->bookmark()), prefix);
}

// Changes the focused row of the tree; the store learns of it when SaveStorageTargets runs.
void TPvLkBlogListDataController::SetStorage(int mediaKind, const TPvLkSelectedAlbumRec& target)
{
    const QString prefix = mediaPrefix(mediaKind);
    if (prefix.isEmpty() || m_view->isEmpty())
        return;
    m_view->edit();
    m_view->setValue(prefix + QStringLiteral("StorageId"), target.Id);
    m_view->setValue(prefix + QStringLiteral("StorageName"), target.Name);
    m_view->setValue(prefix + QStringLiteral("StorageType"), int(target.Type));
    m_view->post();
}

void TPvLkBlogListDataController::ClearStorage(int mediaKind)
{
    const QString prefix = mediaPrefix(mediaKind);
    if (prefix.isEmpty() || m_view->isEmpty())
        return;
    m_view->edit();
    // The three columns are emptied together, so no name or type is left behind without its id.
    for (const char* column : {"StorageId", "StorageName", "StorageType"})
        m_view->setNull(prefix + QString::fromLatin1(column));
    m_view->post();
}

// A checked row lacks a target if both its photo and misc ids are 0. Rows the filter hides are not
// looked at, and with nothing checked the answer is true.
bool TPvLkBlogListDataController::AllSelectedHaveUploadTarget() const
{
    const pv::DataTable& table = m_view->table();
    for (const pv::RowId row : m_view->viewRows()) {
        const pv::DataRecord r = table.record(row);
        if (r.asBoolean(QStringLiteral("Selected")) && r.asInteger(QStringLiteral("PhotoStorageId")) == 0
            && r.asInteger(QStringLiteral("MiscStorageId")) == 0)
            return false;
    }
    return true;
}

// Writes the storage choices of the visible rows to the store, four calls per row, one for each
// media kind. Ten rows make forty calls, and rows hidden by the filter are not saved.
void TPvLkBlogListDataController::SaveStorageTargets()
{
    IPvQjDBTask* task = dbTask();
    if (!task)
        return;
    pv::IntfPtr<IPvQjDBTaskBlogList> store = task->BlogList();
    const pv::DataTable& table = m_view->table();
    for (const pv::RowId row : m_view->viewRows()) {
        const pv::DataRecord r = table.record(row);
        for (int kind = 0; kind < 4; ++kind) {
            const TPvLkSelectedAlbumRec t = storageOf(r, mediaPrefix(kind));
            TPvQjExecResultRec result; // the results are not examined
            store->SaveStorageTarget(r.asInteger(kId), kind, {t.Id, t.Name, t.Type}, result);
        }
    }
}

// ---- selections, templates, profiles, counts

namespace {

// The blog-list rows a cursor shows, in its order.
std::vector<pv::RowId> blogListRowsOf(const pv::DataCursor& cursor)
{
    // Follows the cursor's filter, so callers decide by the cursor and its filter whether hidden
    // blogs count.
    const pv::DataTable& table = cursor.table();
    const int kindColumn = table.fieldIndexOrThrow(kKind);
    std::vector<pv::RowId> rows;
    for (const pv::RowId row : cursor.viewRows())
        if (PvBlogListKind::IsBlogList(int(table.value(row, kindColumn).toInt())))
            rows.push_back(row);
    return rows;
}

} // namespace

void TPvLkBlogListDataController::setFlagOnRows(const std::vector<pv::RowId>& rows, const QString& column, bool value)
{
    // Written through the lookup cursor, so the view keeps its focus.
    m_lookup->setFiltered(false);
    for (const pv::RowId row : rows) {
        if (!m_lookup->gotoRow(row))
            continue;
        m_lookup->edit();
        m_lookup->setValue(column, value);
        m_lookup->post();
    }
}

// Unlike ClearSelections this reaches every blog in the tree, including those the view hides.
void TPvLkBlogListDataController::SetAllSelections(bool value, int kind)
{
    if (kind != 0 && kind != 1)
        return;
    pv::HourglassCursor hourglass;
    // Has to come before blogListRowsOf, which would otherwise list only what an earlier filter
    // let through.
    m_lookup->setFiltered(false);
    setFlagOnRows(blogListRowsOf(*m_lookup), selectionColumn(kind), value);
}

// Makes the given lists the checked ones: visible marks are cleared first, then the matching
// visible rows are set. Ids the view does not show are passed over.
void TPvLkBlogListDataController::SelectBlogLists(const TPvLkSelectedBlogListInfoArray& lists, int kind)
{
    if (kind != 0 && kind != 1)
        return;
    const int focused = GetFocusedId();
    ClearSelections(kind);
    const pv::DataTable& table = m_view->table();
    const int idColumn = table.fieldIndexOrThrow(kId);
    std::vector<pv::RowId> rows;
    for (const pv::RowId row : m_view->viewRows()) {
        const int id = int(table.value(row, idColumn).toInt());
        if (std::any_of(lists.begin(), lists.end(), [id](const TPvLkSelectedBlogListInfoRec& l) { return l.Id == id; }))
            rows.push_back(row);
    }
    setFlagOnRows(rows, selectionColumn(kind), true);
    // The focused node may no longer be visible once the marks have changed; the view then goes to
    // its first row.
    if (focused == 0 || !LocateId(focused))
        m_view->first();
}

// With exactly one blog in view there is nothing to choose, so it is checked for the user; with
// none or several the marks stay as they are.
void TPvLkBlogListDataController::SelectSingleBlogList()
{
    const std::vector<pv::RowId> rows = blogListRowsOf(*m_view);
    if (rows.size() == 1)
        setFlagOnRows(rows, selectionColumn(0), true);
}

// Takes a row id from either cursor, as both share the table: GetSelectedBlogLists passes one from
// the view, GetBlogListInfo the lookup cursor's bookmark.
void TPvLkBlogListDataController::fillInfo(pv::RowId row, TPvLkSelectedBlogListInfoRec& info)
{
    const pv::DataRecord r = m_view->table().record(row);
    info.Id = int(r.asInteger(kId));
    info.Kind = std::uint8_t(r.asInteger(kKind));
    info.ServerBlogListId = r.asString(QStringLiteral("ServerBlogListId"));
    info.Pid = int(r.asInteger(kPid));
    info.Name = r.asString(QStringLiteral("Name"));
    info.Permalink = r.asString(QStringLiteral("Permalink"));
    info.HostId = int(r.asInteger(QStringLiteral("HostId")));
    info.ScheduleTime = r.isNull(QStringLiteral("ScheduleTime")) ? kNoScheduleTime : r.asFloat(QStringLiteral("ScheduleTime"));
    // Photo storage first, misc if its id is 0, as in GetUploadTarget.
    TPvLkSelectedAlbumRec target = storageOf(r, mediaPrefix(0));
    if (target.Id == 0)
        target = storageOf(r, mediaPrefix(3));
    info.UploadTargetId = target.Id;
    info.UploadTargetName = target.Name;
    info.UploadTargetType = target.Type;
}

// Appends the checked blogs in view order without clearing lists. Marks hidden by the filter are
// not returned.
void TPvLkBlogListDataController::GetSelectedBlogLists(int kind, TPvLkSelectedBlogListInfoArray& lists)
{
    if (kind != 0 && kind != 1)
        return;
    const pv::DataTable& table = m_view->table();
    const int column = table.fieldIndexOrThrow(selectionColumn(kind));
    const int kindColumn = table.fieldIndexOrThrow(kKind);
    for (const pv::RowId row : m_view->viewRows()) {
        if (!PvBlogListKind::IsBlogList(int(table.value(row, kindColumn).toInt())) || !table.value(row, column).toBool())
            continue;
        TPvLkSelectedBlogListInfoRec info;
        fillInfo(row, info);
        lists.push_back(std::move(info));
    }
}

// An unknown blog leaves info as the caller passed it, so its starting values should be
// meaningful.
void TPvLkBlogListDataController::GetBlogListInfo(int blogId, TPvLkSelectedBlogListInfoRec& info)
{
    m_lookup->setFiltered(false);
    if (locateLookup(blogId))
        fillInfo(m_lookup->bookmark(), info);
}

void TPvLkBlogListDataController::GetPublishBlogListInfo(int blogId, TPvJPublishBlogListInfoRec& info)
{
    // Starts from a fresh record, so an unknown blog yields its default values rather than
    // leftovers.
    TPvLkSelectedBlogListInfoRec list;
    GetBlogListInfo(blogId, list);
    info.BlogId = list.Id;
    info.Name = list.Name;
    info.Reserved = 0;
    info.ScheduleTime = list.ScheduleTime;
    info.UploadTarget = TPvLkSelectedAlbumRec{list.UploadTargetId, list.UploadTargetName, list.UploadTargetType};
}

// Stops at the first checked blog in view, which makes it cheaper than GetSelectedBlogListCount
// when the number does not matter.
bool TPvLkBlogListDataController::AnyBlogListSelected() const
{
    const pv::DataTable& table = m_view->table();
    const int column = table.fieldIndexOrThrow(selectionColumn(0));
    const int kindColumn = table.fieldIndexOrThrow(kKind);
    for (const pv::RowId row : m_view->viewRows())
        if (PvBlogListKind::IsBlogList(int(table.value(row, kindColumn).toInt())) && table.value(row, column).toBool())
            return true;
    return false;
}

// Searches without a filter, so a checked blog counts for its account even when the view hides it.
bool TPvLkBlogListDataController::HasSelectedChild(int parentId, int kind)
{
    if (kind != 0 && kind != 1)
        return false;
    m_lookup->setFiltered(false);
    const pv::DataTable& table = m_lookup->table();
    const int column = table.fieldIndexOrThrow(selectionColumn(kind));
    const int pidColumn = table.fieldIndexOrThrow(kPid);
    for (const pv::RowId row : m_lookup->viewRows())
        if (table.value(row, pidColumn).toInt() == parentId && table.value(row, column).toBool())
            return true;
    return false;
}

// Returns the whole tree to its starting state: no marks, no visibility for the checked-target
// views and no schedule. Hidden rows are included, because the lookup cursor runs without a
// filter.
void TPvLkBlogListDataController::ResetSelections()
{
    m_module.BeginTreeUpdate();
    m_lookup->setFiltered(false);
    const std::vector<pv::RowId> rows = m_lookup->viewRows();
    for (const pv::RowId row : rows) {
        if (!m_lookup->gotoRow(row))
            continue;
        // Read before the edit to decide the display text: blogs go back to "Publish Now", while
        // other nodes show none.
        const bool blogList = PvBlogListKind::IsBlogList(int(m_lookup->asInteger(kKind)));
        m_lookup->edit();
        for (const char* column : {"Selected", "GetTemplateSelection", "BlogListSelectionVisible", "TemplateSelectionVisible"})
            m_lookup->setValue(QLatin1String(column), false);
        m_lookup->setNull(QStringLiteral("ScheduleTime"));
        if (blogList)
            m_lookup->setValue(QStringLiteral("DisplayScheduleInfo"), QStringLiteral("Publish Now"));
        else
            m_lookup->setNull(QStringLiteral("DisplayScheduleInfo"));
        m_lookup->post();
    }
    m_module.EndTreeUpdate();
}

int TPvLkBlogListDataController::GetTemplateBlogListId() const
{
    const pv::DataTable& table = m_view->table();
    const int kindColumn = table.fieldIndexOrThrow(kKind);
    const int templateColumn = table.fieldIndexOrThrow(QStringLiteral("TemplateExist"));
    for (const pv::RowId row : m_view->viewRows())
        if (PvBlogListKind::IsBlogList(int(table.value(row, kindColumn).toInt())) && table.value(row, templateColumn).toBool())
            return int(table.value(row, table.fieldIndexOrThrow(kId)).toInt());
    // -1 rather than 0 means that no visible blog has a template.
    return -1;
}

// Gives the template of the focused node. Path has two forms: for the fixed template node (kind 5)
// it is the default folder with a closing slash and IsDefault is true; for a blog it is the full
// path of its index.htm.
bool TPvLkBlogListDataController::GetBlogTemplateFile(QString& Path, bool& IsDefault)
{
    pv::HourglassCursor hourglass;
    Path.clear();
    IsDefault = false;
    if (m_view->isEmpty())
        return false;
    if (m_view->asInteger(kKind) == 5) {
        IsDefault = true;
        Path = QDir(BlogTemplateFolder).filePath(QStringLiteral("Default")) + QLatin1Char('/');
        return true;
    }
    IPvQjDBTask* task = dbTask();
    if (!task || BlogTemplateFolder.isEmpty())
        return false;
    QString folder;
    TPvQjExecResultRec result;
    if (!task->BlogList()->GetBlogTemplateFolder(GetFocusedId(), BlogTemplateFolder, folder, result) || result.Failed)
        return false;
    // The store names a folder, but the page itself may be missing from it; Path is set only after
    // the file has been found.
    const QString file = QDir(folder).filePath(QStringLiteral("index.htm"));
    if (!QFileInfo::exists(file))
        return false;
    Path = file;
    return true;
}

void TPvLkBlogListDataController::ApplyProfileFilter(bool on)
{
    const QString current = m_view->filter();
    // Adds the condition to the text already there, in parentheses: a filter X becomes "(X) and
    // (VisibleInProfile = True)". A second call would add it again.
    if (on) {
        m_view->setFilter(current.isEmpty() ? QStringLiteral("VisibleInProfile = True")
                                            : QStringLiteral("(%1) and (VisibleInProfile = True)").arg(current));
        m_view->setFiltered(true);
    } else if (current.isEmpty()) {
        m_view->setFiltered(false);
    }
}

// Builds the filter anew from the view type instead of from the current text, so repeated calls do
// not pile up conditions.
void TPvLkBlogListDataController::ApplyViewProfileFilter()
{
    bool hideEmpty = false;
    bool wrap = false;
    const QString text = viewFilter(m_viewType, hideEmpty, wrap);
    m_view->setFilter(wrap && !text.isEmpty() ? QStringLiteral("(%1) and SubNodeExists = True").arg(text) : text);
    // Must come before UpdateSubNodeExists, which has to see the profile condition to notice
    // accounts whose blogs it hides.
    ApplyProfileFilter(true);
    // accounts whose blogs the profile hides go as well, as the view itself hides empty ones
    if (hideEmpty)
        UpdateSubNodeExists(kAccountKinds, true);
    m_view->setIndexFieldNames(QStringLiteral("SortIndex;Name"));
}

// Works in two passes: kinds 6 to 20 first get the opposite value, then the listed blogs get the
// wanted one with their parent and sub-nodes. With visible true and blog 42 under account 7, the
// rows 42, 7 and the sub-nodes of 42 end up visible and the other accounts and blogs hidden.
void TPvLkBlogListDataController::SetProfileVisibility(const std::vector<int>& blogIds, bool visible)
{
    m_view->disableControls();
    m_view->setFiltered(false);
    m_lookup->setFiltered(false);
    const QString column = QStringLiteral("VisibleInProfile");
    for (const pv::RowId row : m_lookup->viewRows()) {
        if (!m_lookup->gotoRow(row))
            continue;
        const int kind = int(m_lookup->asInteger(kKind));
        m_lookup->edit();
        // Nodes outside kinds 6 to 20, such as the task list, are not part of a profile and stay
        // visible.
        m_lookup->setValue(column, kind >= 6 && kind <= 20 ? !visible : true);
        m_lookup->post();
    }
    // Sets the column on the rows matching a filter and returns them, so the caller can go one
    // level deeper. The filter is removed again before writing, since setFlagOnRows needs to reach
    // the rows.
    const auto mark = [&](const QString& filter) {
        m_lookup->setFilter(filter);
        m_lookup->setFiltered(true);
        const std::vector<pv::RowId> rows = m_lookup->viewRows();
        m_lookup->setFiltered(false);
        m_lookup->setFilter(QString());
        setFlagOnRows(rows, column, visible);
        return rows;
    };
    for (const int id : blogIds) {
        m_lookup->setFiltered(false);
        if (!locateLookup(id))
            continue;
        // The parent is marked too, as a blog whose account is hidden would have no place in the
        // tree. For a community journal this is its group node.
        const int parent = int(m_lookup->asInteger(kPid));
        mark(QStringLiteral("(Id = %1) or (Id = %2) or ((Pid = %1) and (BlogListType = 16))").arg(id).arg(parent));
        // The nodes below Comments (18 to 20) have the Comments node as parent, not the blog, so
        // that node's id is needed first.
        for (const pv::RowId comments : mark(QStringLiteral("(Pid = %1) and (BlogListType = 17)").arg(id)))
            mark(QStringLiteral("(Pid = %1) and (BlogListType in (18, 19, 20))").arg(m_lookup->table().value(comments, m_lookup->table().fieldIndexOrThrow(kId)).toInt()));
    }
    bool hideEmpty = false;
    bool wrap = false;
    const QString text = viewFilter(m_viewType, hideEmpty, wrap);
    // Replaces the filter as a whole, so conditions added by earlier calls are gone.
    m_view->setFilter(text.isEmpty() ? QStringLiteral("VisibleInProfile = True") : QStringLiteral("(%1) and (VisibleInProfile = True)").arg(text));
    m_view->setFiltered(true);
    m_view->setIndexFieldNames(QStringLiteral("SortIndex;Name"));
    m_view->enableControls();
}

// Brings the post and page counts of the accounts up to date and puts taskCount on the task list
// node (-2).
void TPvLkBlogListDataController::RefreshAccountPostCounts(int taskCount)
{
    IPvQjDBTask* task = dbTask();
    if (!task)
        return;
    TPvQjExecResultRec result;
    const TPvQjPostCountArray counts = task->BlogAccount()->GetAccountPostCounts(result);
    m_lookup->setFiltered(false);
    // An id the store reports but the tree does not hold is passed over.
    const auto write = [this](int id, int posts, int pages, int tasks) {
        if (!locateLookup(id))
            return;
        m_lookup->edit();
        m_lookup->setValue(QStringLiteral("PostCount"), posts);
        m_lookup->setValue(QStringLiteral("PageCount"), pages);
        m_lookup->setValue(QStringLiteral("TaskCount"), tasks);
        m_lookup->post();
    };
    // A failed query leaves the accounts' old numbers; the task count does not come from the store
    // and is written regardless.
    if (!result.Failed)
        for (const TPvQjPostCountRec& c : counts)
            write(int(c.Id), c.PostCount, c.PageCount, 0);
    write(-2, 0, 0, taskCount);
}

void TPvLkBlogListDataController::RefreshBlogListPostCounts(int accountId)
{
    IPvQjDBTask* task = dbTask();
    if (!task)
        return;
    TPvQjExecResultRec result;
    const TPvQjPostCountArray counts = task->BlogAccount()->GetBlogListPostCounts(accountId, result);
    // On failure the old counts stay rather than being set to zero. TaskCount is not touched here.
    if (result.Failed)
        return;
    m_lookup->setFiltered(false);
    for (const TPvQjPostCountRec& c : counts) {
        if (!locateLookup(int(c.Id)))
            continue;
        m_lookup->edit();
        m_lookup->setValue(QStringLiteral("PostCount"), c.PostCount);
        m_lookup->setValue(QStringLiteral("PageCount"), c.PageCount);
        m_lookup->post();
    }
}

// Stores a new name and new secrets, then renames the node. The store goes first, so if it fails
// and this throws, the tree still shows the old name. The secrets are not copied into the tree.
void TPvLkBlogListDataController::UpdateBlogAccountBasicInfo(int accountId, const QString& name, const QString& userName, const QString& password,
                                                             const QString& token, const QString& tokenSecret)
{
    IPvQjDBTask* task = dbTask();
    if (!task)
        return;
    m_lookup->setFiltered(false);
    if (!locateLookup(accountId))
        throw pv::Exception(QStringLiteral("TPvLkBlogListDataController.UpdateBlogAccountBasicInfo: Updating a non-existence blog account."));
    TPvQjExecResultRec result;
    const bool stored = task->BlogAccount()->UpdateAccountBasicInfo(accountId, name, {userName, password, token, tokenSecret},
                                                                     dmQessikDB->Passkey, result);
    // Tested before the return value, because a failure carries the store's own message, whereas
    // false without a failure means there was no such account.
    if (result.Failed)
        throw pv::Exception(result.Message);
    if (!stored)
        throw pv::Exception(QStringLiteral("TPvLkBlogListDataController.UpdateBlogAccountBasicInfo: Updating a non-existence blog account."));
    m_lookup->disableControls();
    // Located again after the store call rather than trusting that the shared cursor is still on
    // the row.
    if (locateLookup(accountId)) {
        m_lookup->edit();
        m_lookup->setValue(QStringLiteral("Name"), name);
        m_lookup->setValue(QStringLiteral("NameWithCount"), name);
        m_lookup->post();
    }
    m_lookup->enableControls();
    m_module.NotifyAccountRenamed(accountId, name);
}

// Puts a newly added or refreshed account with its blogs into the tree and tells the rest of the
// program. The account's node is updated in place, its old children are replaced, then the
// community profile is extended and the listeners are called. The account should already have its
// id from the store.
void TPvLkBlogListDataController::AddCompleteAccount(const TPvLkBlogAccountCompleteInfoRec& info)
{
    const TPvQjBlogAccountInfoRec& acc = info.Account;
    const bool community = acc.Id == kCommunityAccountId;
    TPvLkAccountBlogListTreeRec account;
    account.Id = acc.Id;
    account.Name = acc.Name;
    account.Features = acc.Features;
    account.SimpleHTML = acc.SimpleHTML;
    account.AccountPicture = acc.AccountPicture;
    account.AlertPicture = acc.AlertPicture;
    account.HostId = acc.HostId;
    account.BlogListType = std::uint8_t(community ? PvBlogListKind::CommunityAccount : PvBlogListKind::Account);
    account.Permalink = acc.Permalink;
    AddNode(account);

    // What the tree held of the account goes; the community journals hang under the group nodes.
    m_lookup->setFiltered(false);
    // Clearing the old children also removes blogs that the new list no longer contains. It must
    // precede the loop below, which would otherwise have its new rows deleted.
    if (community)
        for (const int group : {-6, -7, -8})
            removeChildren(group, 3);
    else
        removeChildren(acc.Id, 3);

    for (const TPvLkBlogListInfoRec& b : info.BlogLists) {
        TPvLkAccountBlogListTreeRec blog;
        blog.Id = b.Id;
        blog.Pid = acc.Id;
        blog.Name = b.Name;
        blog.ServerBlogListId = b.ListId;
        // Blogs take the account's features, which makes AddNode create their Pages and Comments
        // nodes.
        blog.Features = acc.Features;
        blog.HostId = acc.HostId;
        // For the community account b.Kind 2 becomes a private and 3 a shared journal; other
        // values count as public. AddNode then replaces the parent set above by the group node of
        // that kind.
        blog.BlogListType = std::uint8_t(!community ? PvBlogListKind::Blog
                                             : b.Kind == 2 ? PvBlogListKind::PrivateJournal
                                             : b.Kind == 3 ? PvBlogListKind::SharedJournal
                                                           : PvBlogListKind::PublicJournal);
        blog.Permalink = b.Url;
        for (int i = 0; i < 4; ++i)
            blog.Storage[i] = b.Storage[i];
        AddNode(blog);
    }

    if (community) {
        if (IPvQjDBTask* task = dbTask()) {
            pv::IntfPtr<IPvQjDBTaskBlogList> store = task->BlogList();
            TPvQjExecResultRec result;
            QList<std::int64_t> ids = store->GetProfileBlogLists(kCommunityProfileId, result);
            // If the present profile cannot be read, nothing is saved, as writing just the new ids
            // would lose the old ones.
            if (!result.Failed) {
                // Adds the journals that are not hidden and not yet listed; ids already in the
                // profile stay.
                for (const TPvLkBlogListInfoRec& b : info.BlogLists)
                    if (!b.Hidden && !ids.contains(b.Id))
                        ids.append(b.Id);
                // A hook for saving takes the place of the direct write to the store, so the list
                // is saved one way or the other, not twice.
                if (const auto& save = AccountAddedHooks().SaveCommunityVisibility)
                    save(ids);
                else
                    store->SaveProfile(kCommunityProfileId, QStringLiteral("WebJotaraVisibility"), 3, ids, result);
            }
        }
    }
    const bool newMedia = (acc.Features & 1) != 0;
    const TPvLkAccountAddedHooks& hooks = AccountAddedHooks();
    // A callback set on this object takes precedence over the shared hook, so a listener is not
    // told twice; with neither nothing happens.
    const auto tell = [](const std::function<void()>& own, const std::function<void()>& hook) {
        if (own)
            own();
        else if (hook)
            hook();
    };
    if (newMedia)
        tell(OnReloadUploadTargets, hooks.ReloadUploadTargets);
    if (info.HasCategories() || info.HasLabels())
        tell(OnReloadCategories, hooks.ReloadCategories);
    if (info.HasTags())
        tell(OnReloadTags, hooks.ReloadTags);
    if (newMedia)
        tell(OnRefreshWebAlbums, hooks.RefreshWebAlbums);
    // Listeners learn of the changed tree before the account is shown, so that they can have its
    // node ready.
    m_module.NotifyTreeChanged(acc.Id);
    if (OnShowAccount)
        OnShowAccount(acc.Id);
    else if (hooks.ShowAccount)
        hooks.ShowAccount(acc.Id);
}

// One set of hooks for the whole process, created on first use. The reference can be written
// through, so hooks set once serve controllers made later as well.
TPvLkAccountAddedHooks& TPvLkBlogListDataController::AccountAddedHooks()
{
    static TPvLkAccountAddedHooks hooks;
    return hooks;
}
