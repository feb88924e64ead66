/*
 * Keeps the blog lists as one in-memory tree, together with a table of read and unread comment
 * counts per blog. The master controller and the controllers handed out on request all receive the
 * same tree table. Load fills the tree through the master and then the comment table, and resets
 * the numbers on the Comments nodes. Later notifications and mark-as-read calls change the comment
 * table first and then the matching node. The module's own cursor serves lookups and edits, and
 * methods that move it to edit a row put it back afterwards.
 */
#include "article_library/dmMyArticle.h"

#include "article_library/PvLkBlogListDataController.h"
#include "core/db/dmQessikDB.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <algorithm>

TdmMyArticle* dmMyArticle = nullptr;

using pv::DataField;
using pv::FieldKind;
using pv::FieldType;

namespace {

std::vector<DataField> treeFields()
{
    std::vector<DataField> f = {
        {QStringLiteral("Id"), FieldType::Integer},
        {QStringLiteral("Pid"), FieldType::Integer},
        {QStringLiteral("Name"), FieldType::WideString, 100},
        {QStringLiteral("NameWithCount"), FieldType::WideString, 150},
        {QStringLiteral("BlogListType"), FieldType::Integer},
        {QStringLiteral("ServerBlogListId"), FieldType::WideString, 500},
        {QStringLiteral("SupportNewMedia"), FieldType::Boolean},
        {QStringLiteral("SupportAlert"), FieldType::Boolean},
        {QStringLiteral("SupportPage"), FieldType::Boolean},
        {QStringLiteral("SupportComment"), FieldType::Boolean},
        {QStringLiteral("SimpleHTML"), FieldType::Boolean},
        {QStringLiteral("Permalink"), FieldType::WideString, 500},
        {QStringLiteral("APILink"), FieldType::WideString, 500},
        {QStringLiteral("HostId"), FieldType::Integer},
    };
    for (const char* media : {"Photo", "Music", "Video", "Misc"}) {
        const QString m = QString::fromLatin1(media);
        f.push_back({m + QStringLiteral("StorageId"), FieldType::Integer});
        f.push_back({m + QStringLiteral("StorageName"), FieldType::WideString, 254});
        f.push_back({m + QStringLiteral("StorageType"), FieldType::Integer});
    }
    for (const char* flag : {"Selected", "BlogListSelectionVisible", "GetTemplateSelection", "TemplateSelectionVisible",
                             "TemplateExist", "SuppportSchedule", "VisibleInProfile", "SubNodeExists"})
        f.push_back({QString::fromLatin1(flag), FieldType::Boolean});
    for (const char* number : {"BlogListIconIndex", "AlertIconIndex", "PrimarySortIndex", "MediaUploadRequirement", "PostCount",
                               "PageCount", "TaskCount", "CommentCount", "Extra", "BlogListStatus", "SortIndex"})
        f.push_back({QString::fromLatin1(number), FieldType::Integer});
    f.push_back({QStringLiteral("ScheduleTime"), FieldType::DateTime});
    f.push_back({QStringLiteral("DisplayScheduleInfo"), FieldType::WideString, 100});
    // CommentCount carries the unread number that updateCommentCount writes, so WantBold is true
    // for nodes with unread comments and not for those whose comments are all read.
    f.push_back(DataField::calculated(QStringLiteral("WantBold"), FieldType::Boolean,
                                      [](const pv::DataRecord& r) { return pv::DataValue(r.asInteger(QStringLiteral("CommentCount")) > 0); }, true));
    // A row shows either posts or tasks, with a dash for the other. A task list with TaskCount 4
    // gives "-" here and "4" in DisplayTaskCount; another row with PostCount 12 gives "12" here
    // and "-" there.
    f.push_back(DataField::calculated(QStringLiteral("DisplayPostCount"), FieldType::WideString, [](const pv::DataRecord& r) {
        if (r.asInteger(QStringLiteral("BlogListType")) == PvBlogListKind::TaskList)
            return pv::DataValue(QStringLiteral("-"));
        return pv::DataValue(QString::number(r.asInteger(QStringLiteral("PostCount"))));
    }, true));
    f.push_back(DataField::calculated(QStringLiteral("DisplayPageCount"), FieldType::WideString, [](const pv::DataRecord& r) {
        return pv::DataValue(r.asBoolean(QStringLiteral("SupportPage")) ? QString::number(r.asInteger(QStringLiteral("PageCount")))
                                                                        : QStringLiteral("-"));
    }, true));
    f.push_back(DataField::calculated(QStringLiteral("DisplayTaskCount"), FieldType::WideString, [](const pv::DataRecord& r) {
        if (r.asInteger(QStringLiteral("BlogListType")) == PvBlogListKind::TaskList)
            return pv::DataValue(QString::number(r.asInteger(QStringLiteral("TaskCount"))));
        return pv::DataValue(QStringLiteral("-"));
    }, true));
    return f;
}

} // namespace

TdmMyArticle::TdmMyArticle()
    : m_tree(pv::DataTable::create(treeFields())), m_cursor(std::make_unique<pv::DataCursor>(m_tree))
{
    m_cursor->setIndexFieldNames(QStringLiteral("SortIndex;Name"));
    std::vector<pv::DataField> statistic{{QStringLiteral("DBBlogListId"), pv::FieldType::Integer}};
    // The six names built here have to equal those that unreadColumn and readColumn return, as the
    // counts are reached by name.
    for (const char* kind : {"ApprovedComment", "PendingComment", "SpamComment"})
        for (const char* state : {"Unread", "Read"})
            statistic.push_back({QString::fromLatin1(state) + QString::fromLatin1(kind), pv::FieldType::Integer});
    m_statistic = std::make_unique<pv::DataCursor>(pv::DataTable::create(std::move(statistic)));
    m_master = std::make_unique<TPvLkMasterBlogListDataController>(*this, m_tree);
}

// Controllers refer to this module and its tree, so they go while the table and the cursors still
// exist.
TdmMyArticle::~TdmMyArticle()
{
    m_master.reset();
    m_controllers.clear();
}

// The order matters: the comment statistics are shown on Comments nodes, which have to be in the
// tree by then.
void TdmMyArticle::Load()
{
    m_master->Reload();
    LoadCommentStatistics();
}

void TdmMyArticle::LoadCommentStatistics()
{
    IPvQjDBTask* task = dmQessikDB ? dmQessikDB->DBTask() : nullptr;
    if (!task)
        return;
    TPvQjExecResultRec result;
    const TPvQjCommentStatisticArray statistics = task->BlogPost()->GetCommentStatistics(result);
    // A failed read leaves the earlier statistics in place, as the table is emptied only after
    // this check.
    if (result.Failed)
        return;
    m_statistic->table().emptyTable();
    // Comments stored before this run count as read.
    for (const TPvQjCommentStatisticRec& s : statistics) {
        appendStatistic(int(s.BlogListId), {0, 0, 0}, {s.Approved, s.Pending, s.Spam});
        updateCommentCount(int(s.BlogListId), 0, 0);
    }
}

TPvLkBlogListDataController& TdmMyArticle::MasterController()
{
    return *m_master;
}

// The module owns the controller; the pointer stays valid until FreeBlogListDataController or the
// end of the module.
TPvLkBlogListDataController* TdmMyArticle::NewBlogListDataController()
{
    m_controllers.push_back(std::make_unique<TPvLkBlogListDataController>(*this, m_tree));
    return m_controllers.back().get();
}

// Destroys the controller if it is in the list. An unknown pointer is ignored, and so is the
// master, which is held separately.
void TdmMyArticle::FreeBlogListDataController(TPvLkBlogListDataController* controller)
{
    const auto it = std::find_if(m_controllers.begin(), m_controllers.end(), [&](const auto& c) { return c.get() == controller; });
    if (it != m_controllers.end())
        m_controllers.erase(it);
}

// Needs a matching EndTreeUpdate. No controller may be created in between, or EndTreeUpdate would
// enable a cursor that was not disabled here.
void TdmMyArticle::BeginTreeUpdate()
{
    m_cursor->disableControls();
    m_master->ViewCursor().disableControls();
    for (const auto& c : m_controllers)
        c->ViewCursor().disableControls();
}

void TdmMyArticle::EndTreeUpdate(bool)
{
    for (const auto& c : m_controllers)
        c->ViewCursor().enableControls();
    m_master->ViewCursor().enableControls();
    m_cursor->enableControls();
}

// The master is told first. Handlers must not create or free controllers, as that would change the
// vector during the loop.
void TdmMyArticle::NotifyTreeChanged(int accountId)
{
    if (m_master->OnTreeChanged)
        m_master->OnTreeChanged(accountId);
    for (const auto& c : m_controllers)
        if (c->OnTreeChanged)
            c->OnTreeChanged(accountId);
}

void TdmMyArticle::NotifyAccountRenamed(int accountId, const QString& name)
{
    for (const auto& c : m_controllers)
        if (c->OnAccountRenamed)
            c->OnAccountRenamed(accountId, name);
}

// Adds to ids without clearing it, in the cursor's order of SortIndex and then Name. Reading
// through row ids leaves the current row where it is.
void TdmMyArticle::GetBlogListIds(TPvLkBlogListIdArray& ids)
{
    for (const pv::RowId row : m_cursor->viewRows()) {
        const pv::DataRecord r = m_tree->record(row);
        if (PvBlogListKind::IsBlogList(int(r.asInteger(QStringLiteral("BlogListType")))))
            ids.push_back(int(r.asInteger(QStringLiteral("Id"))));
    }
}

QString TdmMyArticle::GetBlogListName(int id)
{
    return m_cursor->lookup(QStringLiteral("Id"), {id}, QStringLiteral("Name")).toString();
}

QString TdmMyArticle::GetPermalink(int id)
{
    return m_cursor->lookup(QStringLiteral("Id"), {id}, QStringLiteral("Permalink")).toString();
}

// -1 means that there is no such node or no icon, which keeps both cases apart from icon 0.
int TdmMyArticle::GetBlogListIconIndex(int id)
{
    const pv::DataValue v = m_cursor->lookup(QStringLiteral("Id"), {id}, QStringLiteral("BlogListIconIndex"));
    return v.isNull() ? -1 : int(v.toInt());
}

// The host id is stored on the account, so the blog's Pid leads to it: for blog 12 with Pid 5, the
// result is the HostId of row 5. It is 0 if either lookup finds nothing.
int TdmMyArticle::GetAccountHostIdOfBlogList(int id)
{
    const pv::DataValue pid = m_cursor->lookup(QStringLiteral("Id"), {id}, QStringLiteral("Pid"));
    if (pid.isNull())
        return 0;
    const pv::DataValue host = m_cursor->lookup(QStringLiteral("Id"), {pid}, QStringLiteral("HostId"));
    return host.isNull() ? 0 : int(host.toInt());
}

// The comparison ignores letter case. With several matches the first in the cursor's order wins,
// and id keeps its old value when the result is false.
bool TdmMyArticle::FindAccountByName(const QString& name, int& id)
{
    for (const pv::RowId row : m_cursor->viewRows()) {
        const pv::DataRecord r = m_tree->record(row);
        if (PvBlogListKind::IsAccount(int(r.asInteger(QStringLiteral("BlogListType"))))
            && r.asString(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) == 0) {
            id = int(r.asInteger(QStringLiteral("Id")));
            return true;
        }
    }
    return false;
}

bool TdmMyArticle::CommunityAccountExists()
{
    if (m_tree)
        for (const pv::RowId row : m_cursor->viewRows())
            if (m_tree->record(row).asInteger(QStringLiteral("BlogListType")) == PvBlogListKind::Account)
                return true;
    return CommunityAccountKnown && CommunityAccountKnown();
}

void TdmMyArticle::SetTemplateExist(int blogId, bool flag)
{
    const pv::RowId keep = m_cursor->bookmark();
    // find gives a position in the view, below 0 when the blog is absent. rowAt turns the position
    // into the row id that record and gotoRow take.
    const int at = m_cursor->find(QStringLiteral("Id"), {blogId});
    if (at < 0)
        return;
    const pv::RowId row = m_cursor->rowAt(at);
    if (!PvBlogListKind::IsBlogList(int(m_tree->record(row).asInteger(QStringLiteral("BlogListType")))))
        return;
    m_cursor->gotoRow(row);
    m_cursor->edit();
    m_cursor->setValue(QStringLiteral("TemplateExist"), flag);
    m_cursor->post();
    m_cursor->gotoBookmark(keep);
}

namespace {

// Statistic columns of the kinds 1 approved, 2 pending, 3 spam.
QString unreadColumn(int kind)
{
    static const char* const kNames[] = {"UnreadApprovedComment", "UnreadPendingComment", "UnreadSpamComment"};
    return QString::fromLatin1(kNames[kind - 1]);
}

QString readColumn(int kind)
{
    static const char* const kNames[] = {"ReadApprovedComment", "ReadPendingComment", "ReadSpamComment"};
    return QString::fromLatin1(kNames[kind - 1]);
}

} // namespace

// On success the found row becomes the current one of m_statistic, and the reads, edits and
// unreadSum calls that follow work on that row.
bool TdmMyArticle::locateStatistic(int blogId)
{
    return m_statistic->locate(QStringLiteral("DBBlogListId"), blogId);
}

void TdmMyArticle::appendStatistic(int blogId, const int (&unread)[3], const int (&read)[3])
{
    m_statistic->append();
    m_statistic->setValue(QStringLiteral("DBBlogListId"), blogId);
    for (int kind = 1; kind <= 3; ++kind) {
        m_statistic->setValue(unreadColumn(kind), unread[kind - 1]);
        m_statistic->setValue(readColumn(kind), read[kind - 1]);
    }
    // The new row is still current after the post, which changeStatistic relies on when it calls
    // unreadSum.
    m_statistic->post();
}

int TdmMyArticle::unreadSum() const
{
    int sum = 0;
    for (int kind = 1; kind <= 3; ++kind)
        sum += int(m_statistic->asInteger(unreadColumn(kind)));
    return sum;
}

void TdmMyArticle::CommentStatisticSet(int blogId, int approved, int pending, int spam)
{
    changeStatistic(blogId, {approved, pending, spam}, true);
}

void TdmMyArticle::CommentCountsAdded(int blogId, int approved, int pending, int spam)
{
    changeStatistic(blogId, {approved, pending, spam}, false);
}

void TdmMyArticle::changeStatistic(int blogId, const int (&numbers)[3], bool totals)
{
    if (m_tree->isEmpty())
        return;
    if (!locateStatistic(blogId)) {
        // A blog without a row yet gets all its comments as unread, whether the numbers are totals
        // or additions.
        appendStatistic(blogId, numbers, {0, 0, 0});
    } else {
        m_statistic->edit();
        // With totals, the read count is kept and the rest becomes unread: for 7 read, a total of
        // 10 gives 7 read and 3 unread, while a total of 5 gives 5 read and 0 unread. With
        // additions, 2 new comments turn 3 unread into 5 and the read count stays.
        for (int kind = 1; kind <= 3; ++kind) {
            const int read = int(m_statistic->asInteger(readColumn(kind)));
            const int unread = int(m_statistic->asInteger(unreadColumn(kind)));
            const int n = numbers[kind - 1];
            if (!totals) {
                m_statistic->setValue(unreadColumn(kind), unread + n);
                continue;
            }
            // Fewer comments than were read: some were deleted on the server.
            m_statistic->setValue(readColumn(kind), n < read ? n : read);
            m_statistic->setValue(unreadColumn(kind), n < read ? 0 : n - read);
        }
        m_statistic->post();
    }
    updateCommentCount(blogId, 0, unreadSum());
}

int TdmMyArticle::GetCommentCount(int blogId, int kind)
{
    if (kind < 1 || kind > 3 || !locateStatistic(blogId))
        return 0;
    return int(m_statistic->asInteger(unreadColumn(kind)) + m_statistic->asInteger(readColumn(kind)));
}

void TdmMyArticle::MarkCommentsRead(int blogId, int kind)
{
    if (kind < 0 || kind > 3 || !locateStatistic(blogId))
        return;
    m_statistic->edit();
    for (int k = 1; k <= 3; ++k) {
        if (kind != 0 && k != kind)
            continue;
        // The unread number has to be added to the read one before it is cleared: 7 read and 3
        // unread become 10 and 0.
        m_statistic->setValue(readColumn(k), m_statistic->asInteger(readColumn(k)) + m_statistic->asInteger(unreadColumn(k)));
        m_statistic->setValue(unreadColumn(k), 0);
    }
    m_statistic->post();
    updateCommentCount(blogId, kind, kind == 0 ? unreadSum() : int(m_statistic->asInteger(unreadColumn(kind))));
}

// Writes a count to one comment node of a blog. The node is found by the blog id in Extra together
// with its node type; kind is the index into the list of types, so 2 looks for type 18. A blog
// without such a node is left alone.
void TdmMyArticle::updateCommentCount(int blogId, int kind, int count)
{
    // The "Comments" node for all kinds, then its approved, pending and spam children.
    static const int kNodeKinds[] = {17, 19, 18, 20};
    if (kind < 0 || kind > 3)
        return;
    m_cursor->disableControls();
    const pv::RowId mark = m_cursor->bookmark();
    if (m_cursor->locate(QStringLiteral("Extra;BlogListType"), {blogId, kNodeKinds[kind]})) {
        const QString name = m_cursor->asString(QStringLiteral("Name"));
        m_cursor->edit();
        m_cursor->setValue(QStringLiteral("CommentCount"), count);
        // The text is built from Name each time, so counts do not pile up: 3 on a node named
        // Comments gives "Comments (3)", and 0 gives the bare name.
        m_cursor->setValue(QStringLiteral("NameWithCount"), count != 0 ? QStringLiteral("%1 (%2)").arg(name).arg(count) : name);
        m_cursor->post();
    }
    if (mark != pv::kNoRow)
        m_cursor->gotoBookmark(mark);
    m_cursor->enableControls();
}
