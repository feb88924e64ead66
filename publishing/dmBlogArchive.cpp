/*
 * Keeps an entry's publishing state as rows of an in-memory table and turns post-status codes into
 * changes to those rows. ApplyPostStatus maps a code to a state, finds or creates the post row and
 * hands it to AddEntry, which first makes sure the account and blog-list rows above it exist.
 * Storing a row recomputes its title, which the view cursor sorts by and the tree model shows. Two
 * cursors share the table, and lookups such as GetEntry move the clone, so an edit through the
 * clone has to locate its row right before it starts. The static functions map a state number to
 * title, icon, menu kind and busy flag, so a new state has to be considered in each of them.
 */
#include "publishing/dmBlogArchive.h"

#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmMyArticle.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <QSet>

namespace {

using pv::DataField;
using pv::DataRecord;
using pv::DataValue;
using pv::FieldType;

const QString kArchiveIdField = QStringLiteral("Id");
const QString kArchivePidField = QStringLiteral("Pid");
const QString kArchiveStateField = QStringLiteral("State");
const QString kArchiveNodeTitleField = QStringLiteral("NodeTitle");
const QString kArchiveValueNameField = QStringLiteral("ValueName");
const QString kArchiveValueLinkField = QStringLiteral("ValueLink");
const QString kArchiveTaskTypeField = QStringLiteral("TaskType");
const QString kArchiveTagField = QStringLiteral("Tag");
const QString kArchiveIsDraftField = QStringLiteral("IsDraft");
const QString kArchiveAccountImageIndexField = QStringLiteral("AccountImageIndex");
const QString kArchiveBriefErrorField = QStringLiteral("BriefErrorMessage");
const QString kArchiveDetailedErrorField = QStringLiteral("DetailedErrorMessage");
const QString kArchiveScheduleTimeField = QStringLiteral("ScheduleTime");

// The order of the fields matters: the appendRecord calls below pass their values by position, 14
// to a row. A field added or moved here needs the same change in those calls.
std::vector<DataField> blogArchiveFields()
{
    std::vector<DataField> f{
        {kArchiveIdField, FieldType::Integer},
        {kArchivePidField, FieldType::Integer},
        {kArchiveStateField, FieldType::Integer},
        {QStringLiteral("NodeTitle2"), FieldType::WideMemo},
    };
    // Recomputed whenever a row is stored, so the index order follows what the row shows.
    f.push_back(DataField::calculated(
        kArchiveNodeTitleField, FieldType::WideString,
        [](const DataRecord& r) {
            // A null schedule time is turned into the sentinel, so NodeTitleOf has one value to
            // test for "no time".
            return DataValue(TdmBlogArchive::NodeTitleOf(std::int32_t(r.asInteger(kArchiveIdField)), int(r.asInteger(kArchiveStateField)), r.asBoolean(kArchiveIsDraftField),
                                                         r.asString(kArchiveValueNameField), r.asString(kArchiveValueLinkField), r.asString(kArchiveBriefErrorField),
                                                         r.isNull(kArchiveScheduleTimeField) ? kArchiveNoScheduleTime : r.asDateTime(kArchiveScheduleTimeField)));
        },
        true));
    f.push_back({kArchiveValueNameField, FieldType::WideString});
    f.push_back({kArchiveValueLinkField, FieldType::WideString});
    f.push_back({kArchiveTaskTypeField, FieldType::Integer});
    f.push_back({kArchiveTagField, FieldType::Integer});
    f.push_back({kArchiveIsDraftField, FieldType::Boolean});
    f.push_back({kArchiveAccountImageIndexField, FieldType::Integer});
    f.push_back({kArchiveBriefErrorField, FieldType::WideString});
    f.push_back({kArchiveDetailedErrorField, FieldType::WideMemo});
    f.push_back({kArchiveScheduleTimeField, FieldType::DateTime});
    return f;
}

// Turns the view's controls off for a scope and on again on every way out, early returns included.
// The guards nest when RemoveNode recurses, so the disable and enable calls stay paired.
struct ArchiveControlsOff {
    pv::DataCursor& c;
    explicit ArchiveControlsOff(pv::DataCursor& cursor) : c(cursor) { c.disableControls(); }
    ~ArchiveControlsOff() { c.enableControls(); }
};

} // namespace

TdmBlogArchive::TdmBlogArchive()
    : cdsBlogArchiveTable(pv::DataTable::create(blogArchiveFields())),
      cdsBlogArchive(std::make_unique<pv::DataCursor>(cdsBlogArchiveTable)),
      cdsBlogArchiveClone(std::make_unique<pv::DataCursor>(cdsBlogArchiveTable))
{
    // Node kinds sort before titles, so under a blog list the post (2) or page (3) comes ahead of
    // the ping entry (4), and rows of one kind follow their shown text.
    cdsBlogArchive->setIndexFieldNames(QStringLiteral("TaskType;NodeTitle"));
    // Ordered by Id because most lookups go by id, and because an edit of state or title then
    // leaves the row's place in this cursor unchanged.
    cdsBlogArchiveClone->setIndexFieldNames(kArchiveIdField);
    dsBlogArchive = std::make_unique<pv::DataTreeModel>(*cdsBlogArchive, QStringList{kArchiveNodeTitleField});
}

TdmBlogArchive::~TdmBlogArchive()
{
    // The model was built on the view cursor, so it goes before the cursor and the table do.
    dsBlogArchive.reset();
}

QAbstractItemModel* TdmBlogArchive::GetDataSource() const
{
    return dsBlogArchive.get();
}

// In states 0, 1 and 7 the sign of the id picks the text. Blog list 12 shows its name, while a
// post with id -1 shows its link unless it is a draft, where the name holds the draft hint put
// there by AddEntry. A state without a case gives an empty title.
QString TdmBlogArchive::NodeTitleOf(std::int32_t id, int state, bool draft, const QString& valueName, const QString& valueLink,
                                    const QString& briefError, double scheduleTime)
{
    switch (state) {
    case 0:
    case 1:
    case 7: return id > 0 || draft ? valueName : valueLink;
    case 2:
    case 8: return QStringLiteral("Publishing...");
    case 3:
    case 6:
    case 9:
    case 12:
    case 18: return QStringLiteral("%1: %2").arg(kPublishFailed, briefError);
    case 4:
    case 10:
    case 16:
    case 23: return QStringLiteral("Incomplete Task");
    case 5:
    case 11:
    case 15:
    case 17: return briefError;
    case 14: return QStringLiteral("Deleting...");
    case 19:
    case 20:
    case 21: return valueName;
    case 22:
        return valueName + QStringLiteral(": ")
             + (briefError.isEmpty() ? QStringLiteral("Unable to send post information to Ping Service Provider.") : briefError);
    // The sentinel must not be formatted as a date, so a row without a time shows the label with
    // nothing after it.
    case 24: return QStringLiteral("Time to publish: %1").arg(scheduleTime == kArchiveNoScheduleTime ? QString() : pv::DateTimeToStr(scheduleTime));
    default: return {};
    }
}

// The draft flag matters in states 0, 1 and 7 alone: a published post (1) gets 79, the same post
// as a draft 87.
int TdmBlogArchive::StateImageIndex(int state, bool draft)
{
    switch (state) {
    case 0: return draft ? 87 : 31;
    case 1:
    case 7: return draft ? 87 : 79;
    case 2:
    case 5:
    case 8:
    case 11:
    case 14:
    case 17:
    case 21: return 53;
    case 3:
    case 6:
    case 9:
    case 12:
    case 15:
    case 18:
    case 22: return 80;
    case 4:
    case 10:
    case 19:
    case 23: return 88;
    case 13:
    case 20: return 79;
    case 24: return 98;
    default: return -1;
    }
}

// This grouping differs from IsBusyState. State 24 gets the busy menu without being busy there,
// while 5, 11 and 17 are busy but get no menu kind here.
int TdmBlogArchive::StateMenuKind(int state)
{
    switch (state) {
    case 0:
    case 1:
    case 7:
    case 13: return 0;
    case 2:
    case 8:
    case 14:
    case 24: return 1; // a scheduled job can still be cancelled
    case 3:
    case 4:
    case 6: return 2;
    case 9:
    case 10:
    case 12:
    case 15:
    case 16:
    case 18: return 3;
    default: return -1;
    }
}

// CanDelete relies on this set. The scheduled state 24 is not in it, so a scheduled post does not
// block deletion.
bool TdmBlogArchive::IsBusyState(int state)
{
    return state == 2 || state == 5 || state == 8 || state == 11 || state == 14 || state == 17;
}

// Holds the same codes for which LoadedStateOf looks at taskRunning; for other codes the flag has
// no effect. Keep the two lists in step.
bool TdmBlogArchive::LoadNeedsRunningTask(std::int16_t postStatus)
{
    switch (postStatus) {
    case 1:
    case 61:
    case 111:
    case 4:
    case 60:
    case 110: return true;
    default: return false;
    }
}

// For a code that stands for a job, taskRunning separates a job still at work from one that was
// left unfinished: 110 loads as 2 (publishing) with a running task and as 4 (not finished) without
// one.
int TdmBlogArchive::LoadedStateOf(std::int16_t postStatus, bool taskRunning)
{
    switch (postStatus) {
    case 0:
    case 10:
    case 11:
    case 13: return 0;
    case 1:
    case 61:
    case 111: return taskRunning ? 8 : 10;
    case 4:
    case 60:
    case 110: return taskRunning ? 2 : 4;
    case 3:
    case 161:
    case 163: return 9;
    case 6:
    case 160: return 3;
    default: return -1;
    }
}

// Moves the clone cursor to the row although the method is const. Callers then read, edit or
// delete at that position, so no other lookup through the clone may come between.
bool TdmBlogArchive::Locate(std::int32_t id) const
{
    return cdsBlogArchiveClone->locate(kArchiveIdField, DataValue(id));
}

bool TdmBlogArchive::Exists(std::int32_t id) const
{
    return cdsBlogArchiveClone->find(kArchiveIdField, {DataValue(id)}) >= 0;
}

// Counts account, blog-list and ping rows too, not just posts and pages.
int TdmBlogArchive::RowCount() const
{
    return cdsBlogArchiveTable->rowCount();
}

int TdmBlogArchive::BlogListCount() const
{
    int count = 0;
    for (const pv::RowId row : cdsBlogArchiveTable->rowIds())
        if (cdsBlogArchiveTable->record(row).asInteger(kArchiveTaskTypeField) == PvArchiveNode::BlogList)
            ++count;
    return count;
}

// States not listed count as on the blog, so a new state for a post that has not reached the blog
// must be added here. A negative state gives false.
bool TdmBlogArchive::IsOnBlogState(int state)
{
    switch (state) {
    case 2:  // publishing
    case 3:  // publishing failed
    case 4:  // publishing not finished
    case 5:  // publishing being cancelled
    case 6:  // publishing cancelled
    case 24: // scheduled
        return false;
    default: return state >= 0;
    }
}

// Collects parent ids in a set, so a blog list is counted once even if more than one of its rows
// qualifies. Ping rows are passed over.
int TdmBlogArchive::PublishedBlogListCount() const
{
    QSet<std::int64_t> blogLists;
    for (const pv::RowId row : cdsBlogArchiveTable->rowIds()) {
        const pv::DataRecord r = cdsBlogArchiveTable->record(row);
        const qint64 kind = r.asInteger(kArchiveTaskTypeField);
        if ((kind == PvArchiveNode::Post || kind == PvArchiveNode::Page) && IsOnBlogState(int(r.asInteger(kArchiveStateField))))
            blogLists.insert(r.asInteger(kArchivePidField));
    }
    return int(blogLists.size());
}

// The callback is optional. Since RemoveNode reports at each level, removing a blog list with a
// post and a ping entry calls it three times with falling counts.
void TdmBlogArchive::ReportCount()
{
    if (OnRowCountChanged)
        OnRowCountChanged(RowCount());
}

void TdmBlogArchive::ReadRow(const pv::DataCursor& c, TPvLkBlogArchiveRec& e) const
{
    const DataRecord r = c.record();
    e.Id = std::int32_t(r.asInteger(kArchiveIdField));
    e.Pid = std::int32_t(r.asInteger(kArchivePidField));
    e.TaskType = std::uint8_t(r.asInteger(kArchiveTaskTypeField));
    // The blog list is not stored in a column but derived from the kind: blog list 12 gives 12, a
    // post with Pid 12 also gives 12, and an account gives 0.
    e.BlogListId = e.TaskType == PvArchiveNode::BlogList ? e.Id : e.TaskType == PvArchiveNode::Account ? 0 : e.Pid;
    e.ValueName = r.asString(kArchiveValueNameField);
    e.State = std::uint8_t(r.asInteger(kArchiveStateField));
    e.ScheduleTime = r.isNull(kArchiveScheduleTimeField) ? kArchiveNoScheduleTime : r.asDateTime(kArchiveScheduleTimeField);
    e.IsDraft = r.asBoolean(kArchiveIsDraftField);
    e.ValueLink = r.asString(kArchiveValueLinkField);
    // The first member of the error record has no column in the table, so it reads back as 0
    // whatever was passed to AddEntry.
    e.ErrorInfo = {0, r.asString(kArchiveBriefErrorField), r.asString(kArchiveDetailedErrorField)};
    e.Tag = std::int32_t(r.asInteger(kArchiveTagField));
    e.AccountImageIndex = r.isNull(kArchiveAccountImageIndexField) ? -1 : std::int32_t(r.asInteger(kArchiveAccountImageIndexField));
}

// Leaves entry untouched when the id is absent, and moves the clone cursor when it is found.
bool TdmBlogArchive::GetEntry(std::int32_t id, TPvLkBlogArchiveRec& entry) const
{
    if (!Locate(id))
        return false;
    ReadRow(*cdsBlogArchiveClone, entry);
    return true;
}

bool TdmBlogArchive::GetCurrentEntry(TPvLkBlogArchiveRec& entry) const
{
    if (cdsBlogArchive->isEmpty() || cdsBlogArchive->currentRow() == pv::kNoRow)
        return false;
    ReadRow(*cdsBlogArchive, entry);
    return true;
}

// Zero can stand for "none" because accounts and blog lists have positive ids and temporary ids
// start at -1 and count down.
std::int32_t TdmBlogArchive::FindChild(std::int32_t pid, int taskType) const
{
    const int at = cdsBlogArchiveClone->find(QStringLiteral("Pid;TaskType"), {DataValue(pid), DataValue(taskType)});
    return at < 0 ? 0 : std::int32_t(cdsBlogArchiveClone->valueAt(at, cdsBlogArchiveClone->fieldIndex(kArchiveIdField)).toInt());
}

// Builds the path from the top down: the account row if it is missing, then the blog-list row. A
// blog list already present is left as it is, so its name and link are not refreshed. Nothing is
// added on failure, since the checks that can fail come before the first append.
bool TdmBlogArchive::EnsureBlogListNode(std::int32_t blogListId)
{
    if (Exists(blogListId))
        return true;
    if (!dmMyArticle)
        return false;
    const int accountId = dmMyArticle->MasterController().GetAccountIdOfBlogList(blogListId);
    if (accountId <= 0)
        return false;
    if (!Exists(accountId)) {
        // The account node is read from the blog-list tree; its sign-in secrets are not needed here.
        pv::DataCursor tree(dmMyArticle->cdsCompleteBlogList());
        const int at = tree.find(kArchiveIdField, {DataValue(accountId)});
        if (at < 0 || !tree.setPosition(at) || !PvBlogListKind::IsAccount(int(tree.asInteger(QStringLiteral("BlogListType")))))
            return false;
        // Values follow the order of blogArchiveFields. The two empty ones after the state are
        // NodeTitle2 and the calculated NodeTitle.
        cdsBlogArchive->appendRecord({DataValue(accountId), DataValue(0), DataValue(0), DataValue(), DataValue(),
                                      DataValue(tree.asString(QStringLiteral("Name"))), DataValue(tree.asString(QStringLiteral("Permalink"))),
                                      DataValue(PvArchiveNode::Account), DataValue(0), DataValue(false),
                                      DataValue(tree.isNull(QStringLiteral("BlogListIconIndex")) ? -1 : tree.asInteger(QStringLiteral("BlogListIconIndex"))),
                                      DataValue(QString()), DataValue(QString()), DataValue(kArchiveNoScheduleTime)});
    }
    // The icon index is left null, as it belongs to accounts; ReadRow returns it as -1.
    cdsBlogArchive->appendRecord({DataValue(blogListId), DataValue(accountId), DataValue(0), DataValue(), DataValue(),
                                  DataValue(dmMyArticle->GetBlogListName(blogListId)), DataValue(dmMyArticle->GetPermalink(blogListId)),
                                  DataValue(PvArchiveNode::BlogList), DataValue(0), DataValue(false), DataValue(),
                                  DataValue(QString()), DataValue(QString()), DataValue(kArchiveNoScheduleTime)});
    return true;
}

// Inserts the entry or, if its id is already there, updates that row in place. An update leaves
// Pid, TaskType, Tag and the account icon alone. The parent rows come from entry.BlogListId, not
// from Pid, so the caller must fill in both.
bool TdmBlogArchive::AddEntry(const TPvLkBlogArchiveRec& entry)
{
    ArchiveControlsOff off(*cdsBlogArchive);
    if (!EnsureBlogListNode(entry.BlogListId))
        return false;
    QString blogListLink;
    // A draft post shows a hint instead of its own link and takes the link of its blog list. The
    // blog-list row is sure to be there after the call above.
    if (entry.IsDraft) {
        TPvLkBlogArchiveRec blogList;
        if (GetEntry(entry.BlogListId, blogList))
            blogListLink = blogList.ValueLink;
    }
    // Must come after the GetEntry call above, which leaves the clone on the blog-list row; in the
    // reverse order the edit below would overwrite that row.
    if (Locate(entry.Id)) {
        pv::DataCursor& c = *cdsBlogArchiveClone;
        // The kind is taken from the stored row, not from the entry, because an update does not
        // change it.
        const bool draftPost = c.asInteger(kArchiveTaskTypeField) == PvArchiveNode::Post && entry.IsDraft;
        c.edit();
        c.setValue(kArchiveIsDraftField, DataValue(entry.IsDraft));
        if (draftPost) {
            c.setValue(kArchiveValueNameField, DataValue(kDraftHint));
            c.setValue(kArchiveValueLinkField, DataValue(blogListLink));
        } else {
            c.setValue(kArchiveValueNameField, DataValue(entry.ValueName));
            // An empty link means "not known" and keeps the stored one, whereas the name is
            // overwritten even when empty.
            if (!entry.ValueLink.isEmpty())
                c.setValue(kArchiveValueLinkField, DataValue(entry.ValueLink));
        }
        c.setValue(kArchiveStateField, DataValue(int(entry.State)));
        c.setValue(kArchiveScheduleTimeField, DataValue(entry.ScheduleTime));
        c.setValue(kArchiveBriefErrorField, DataValue(entry.ErrorInfo.BriefMessage));
        c.setValue(kArchiveDetailedErrorField, DataValue(entry.ErrorInfo.DetailedMessage));
        c.post();
    } else {
        const bool draftPost = entry.TaskType == PvArchiveNode::Post && entry.IsDraft;
        cdsBlogArchive->appendRecord({DataValue(entry.Id), DataValue(entry.Pid), DataValue(int(entry.State)), DataValue(), DataValue(),
                                      DataValue(draftPost ? kDraftHint : entry.ValueName), DataValue(draftPost ? blogListLink : entry.ValueLink),
                                      DataValue(int(entry.TaskType)), DataValue(entry.Tag), DataValue(entry.IsDraft),
                                      entry.TaskType == PvArchiveNode::Account ? DataValue(entry.AccountImageIndex) : DataValue(),
                                      DataValue(entry.ErrorInfo.BriefMessage), DataValue(entry.ErrorInfo.DetailedMessage),
                                      DataValue(entry.ScheduleTime)});
    }
    ReportCount();
    return true;
}

// An entry that AddEntry refuses is skipped and the rest still go in.
void TdmBlogArchive::AddEntries(const TPvLkBlogArchiveArray& entries)
{
    for (const TPvLkBlogArchiveRec& e : entries)
        AddEntry(e);
}

// The temporary id counter is not reset, so ids handed out before the clear are not used again for
// new rows.
void TdmBlogArchive::Clear()
{
    cdsBlogArchiveTable->emptyTable();
    ReportCount();
}

// Storing the row also recomputes its title, so the view's text and order follow the new state. An
// unknown id is ignored.
void TdmBlogArchive::SetState(std::int32_t id, int state)
{
    if (!Locate(id))
        return;
    cdsBlogArchiveClone->edit();
    cdsBlogArchiveClone->setValue(kArchiveStateField, DataValue(state));
    cdsBlogArchiveClone->post();
}

// Reaches direct children only; rows further down keep their state.
void TdmBlogArchive::SetChildrenState(std::int32_t pid, int state)
{
    for (const pv::RowId row : cdsBlogArchiveTable->rowIds())
        if (cdsBlogArchiveTable->record(row).asInteger(kArchivePidField) == pid)
            SetState(std::int32_t(cdsBlogArchiveTable->record(row).asInteger(kArchiveIdField)), state);
}

void TdmBlogArchive::RemoveNode(std::int32_t id)
{
    if (!Exists(id))
        return;
    ArchiveControlsOff off(*cdsBlogArchive);
    const int idField = cdsBlogArchiveTable->fieldIndex(kArchiveIdField);
    const int pidField = cdsBlogArchiveTable->fieldIndex(kArchivePidField);
    // The ids are gathered first because the recursive calls delete rows from the very table this
    // loop walks.
    std::vector<std::int32_t> children;
    for (const pv::RowId row : cdsBlogArchiveTable->rowIds()) {
        const DataRecord r = cdsBlogArchiveTable->record(row);
        // The second test keeps a row that names itself as its parent from recursing without end.
        if (r.value(pidField).toInt() == id && r.value(idField).toInt() != id)
            children.push_back(std::int32_t(r.value(idField).toInt()));
    }
    for (const std::int32_t child : children)
        RemoveNode(child);
    // The row is located again because removing the children has moved the clone cursor.
    if (Locate(id))
        cdsBlogArchiveClone->deleteRecord();
    ReportCount();
}

// The row is read before it is deleted, since its Pid is needed afterwards. With blog lists 12 and
// 13 under account 5, removing 12 keeps the account and removing 13 then takes it away as well. An
// id of another kind is ignored.
void TdmBlogArchive::RemoveBlogList(std::int32_t blogListId)
{
    TPvLkBlogArchiveRec blogList;
    if (!GetEntry(blogListId, blogList) || blogList.TaskType != PvArchiveNode::BlogList)
        return;
    RemoveNode(blogListId);
    if (blogList.Pid != 0 && FindChild(blogList.Pid, PvArchiveNode::BlogList) == 0)
        RemoveNode(blogList.Pid);
}

// Example for blog list 12 without a post: code 110 creates row -1 in state 2, titled
// "Publishing...". Code 10 then finds the same row, sets state 1 and stores the permalink, which
// becomes the title. False comes back for an unlisted code and also when AddEntry cannot build the
// parent rows.
bool TdmBlogArchive::ApplyPostStatus(std::int32_t blogListId, const QString& permalink, double scheduleTime,
                                     const TPvJErrorInfoRec& error, bool draft, std::int16_t code)
{
    int state = -1;
    bool withError = false;
    bool withLink = false;
    switch (code) {
    case 10: state = 1, withLink = true; break;
    case 11: state = 7, withLink = true; break;
    // Takes the whole blog-list node away, and reports true even if it was not there.
    case 12: RemoveBlogList(blogListId); return true;
    case 110: state = 2; break;
    case 111: state = 8; break;
    case 112: state = 14; break;
    case 160: state = 3, withError = true; break;
    case 161: state = 9, withError = true; break;
    case 162: state = 15, withError = true; break;
    case 211: state = 24, withError = true; break;
    case 300: state = 5, withError = true; break;
    case 301: state = 11, withError = true; break;
    case 302: state = 17, withError = true; break;
    case 350: state = 6, withError = true; break;
    case 351: state = 0, withError = true; break;
    case 352: state = 18, withError = true; break;
    default: return false;
    }
    // A post is looked for before a page, and when neither exists the new row becomes a post.
    std::int32_t postId = FindChild(blogListId, PvArchiveNode::Post);
    int taskType = PvArchiveNode::Post;
    if (postId == 0) {
        postId = FindChild(blogListId, PvArchiveNode::Page);
        taskType = postId != 0 ? PvArchiveNode::Page : PvArchiveNode::Post;
    }
    TPvLkBlogArchiveRec e;
    if (postId != 0) {
        // Starting from the stored row keeps the values this code does not carry, such as the link
        // and draft flag while an update is running.
        GetEntry(postId, e);
    } else {
        e.Id = NextTemporaryId();
        e.Pid = blogListId;
        e.TaskType = std::uint8_t(taskType);
    }
    e.BlogListId = blogListId;
    // With the name empty, a post that is not a draft falls back to its link in NodeTitleOf; for a
    // draft post AddEntry puts in the hint.
    e.ValueName.clear();
    e.State = std::uint8_t(state);
    if (withLink) {
        e.ValueLink = permalink;
        e.IsDraft = draft;
    }
    // Other codes leave an earlier time in the row. It does no harm to the title, which uses the
    // time in state 24 alone.
    if (code == 211)
        e.ScheduleTime = scheduleTime;
    // Codes without an error clear the old messages, so a retry does not carry the text of the
    // last failure.
    if (withError)
        e.ErrorInfo = error;
    else
        e.ErrorInfo = {};
    return AddEntry(e);
}

void TdmBlogArchive::RemovePingEntry(std::int32_t blogListId)
{
    if (const std::int32_t ping = FindChild(blogListId, PvArchiveNode::Ping))
        RemoveNode(ping);
}

// Removal comes before the test, so calling this with hasPingServers false simply drops the entry.
// Removing it first also clears its child rows, which an update through AddEntry would leave in
// place.
void TdmBlogArchive::RebuildPingEntry(std::int32_t blogListId, bool hasPingServers)
{
    const std::int32_t existing = FindChild(blogListId, PvArchiveNode::Ping);
    if (existing)
        RemoveNode(existing);
    if (!hasPingServers)
        return;
    TPvLkBlogArchiveRec e;
    // The old id is reused, so anyone holding the ping entry's id still finds it after the
    // rebuild.
    e.Id = existing ? existing : NextTemporaryId();
    e.Pid = blogListId;
    e.BlogListId = blogListId;
    e.TaskType = PvArchiveNode::Ping;
    e.ValueName = kPingService;
    e.State = 19;
    AddEntry(e);
}

// Sets the ping entry and the rows directly below it to the same state; without a ping entry
// nothing happens.
void TdmBlogArchive::SetPingState(std::int32_t blogListId, int state)
{
    if (const std::int32_t ping = FindChild(blogListId, PvArchiveNode::Ping)) {
        SetState(ping, state);
        SetChildrenState(ping, state);
    }
}

// Looks one level up at most: a post without a link gives its blog list's link, which may itself
// be empty.
QString TdmBlogArchive::LinkOf(const TPvLkBlogArchiveRec& entry) const
{
    if (!entry.ValueLink.isEmpty())
        return entry.ValueLink;
    TPvLkBlogArchiveRec parent;
    if (entry.Pid != 0 && GetEntry(entry.Pid, parent))
        return parent.ValueLink;
    return {};
}

// Accounts and ping rows give 0, which CanDelete treats as nothing to act on.
std::int32_t TdmBlogArchive::BlogListOfRow(const TPvLkBlogArchiveRec& entry)
{
    switch (entry.TaskType) {
    case PvArchiveNode::BlogList: return entry.Id;
    case PvArchiveNode::Post:
    case PvArchiveNode::Page: return entry.Pid;
    default: return 0;
    }
}

bool TdmBlogArchive::CanDelete(const TPvLkBlogArchiveRec& entry) const
{
    if (RowCount() == 0 || BlogListOfRow(entry) == 0 || IsBusyState(entry.State))
        return false;
    // On the blog-list row the blog's post decides: nothing is deleted under a running job.
    if (entry.TaskType == PvArchiveNode::BlogList)
        for (const int kind : {PvArchiveNode::Post, PvArchiveNode::Page}) {
            TPvLkBlogArchiveRec post;
            // The blog-list row has no job state of its own to go by, so its post and page are
            // both checked: a post in state 8 blocks deletion, one in state 1 does not.
            if (const std::int32_t id = FindChild(entry.Id, kind); id != 0 && GetEntry(id, post) && IsBusyState(post.State))
                return false;
        }
    return true;
}
