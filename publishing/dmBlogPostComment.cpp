/*
 * Keeps a list of blog comments in an in-memory table and reads it through two cursors. The first
 * cursor is sorted and feeds the item model, and its position is the selection; the second finds
 * rows by id, so notices and lookups do not move that selection. LoadComments fetches rows from
 * the store and hands them to SetComments, which replaces the table's content. After that,
 * observer callbacks remove single rows or change their task status. Replacing rows, looking up by
 * id and handling notices take one static lock, because they share the second cursor's position.
 */
#include "publishing/dmBlogPostComment.h"

#include "core/db/dmQessikDB.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"
#include "publishing/dmBlogPostMaintenance.h"

#include <QHash>

namespace dmBlogPostCommentLocal {

using pv::DataField;
using pv::DataRecord;
using pv::DataValue;
using pv::FieldType;

const QString kCommentKey = QStringLiteral("PQZJPCM_ID");
const QString kCommentTaskStatus = QStringLiteral("PQZJPCM_TASK_STATUS");

// The order here is a contract with SetComments, which appends its values by position. A stored
// field added, removed or moved here needs the same change there, and usually in readRecord, which
// goes by name.
std::vector<DataField> commentTableFields()
{
    std::vector<DataField> f{
        {QStringLiteral("PQZJPCM_ID"), FieldType::LargeInt},
        {QStringLiteral("PQZJPCM_PID"), FieldType::LargeInt},
        {QStringLiteral("PQZJPCM_COMMENT_ID"), FieldType::WideMemo},
        {QStringLiteral("PQZJPCM_COMMENT_ID_HASH"), FieldType::WideString},
        {QStringLiteral("PQZJPCM_COMMENT_PID"), FieldType::WideMemo},
        {QStringLiteral("PQZJPCM_COMMENT_PID_HASH"), FieldType::WideString},
        {QStringLiteral("PQZJAR_ARTICLE_TITLE"), FieldType::WideString},
        {QStringLiteral("PQZJPCM_CONTENT"), FieldType::WideMemo},
        {QStringLiteral("PQZJPCM_TEXT_CONTENT"), FieldType::WideMemo},
        {QStringLiteral("PQZJPCM_PERMALINK"), FieldType::WideMemo},
        {QStringLiteral("PQZJPCM_STATUS"), FieldType::Integer},
        {QStringLiteral("PQZJPCM_PUBLISH_DATE"), FieldType::DateTime},
        {QStringLiteral("PQZJPCM_UPDATE_DATE"), FieldType::DateTime},
        {QStringLiteral("PQZJPCM_PQZJPP_ID"), FieldType::LargeInt},
        {QStringLiteral("PQZJPCM_SERVER_POST_ID"), FieldType::WideMemo},
        {QStringLiteral("PQZJPCM_PQZJBL_ID"), FieldType::LargeInt},
        {QStringLiteral("PQZJPCM_AUTHOR_NAME"), FieldType::WideString},
        {QStringLiteral("PQZJPCM_AUTHOR_URL"), FieldType::WideMemo},
        {QStringLiteral("PQZJPCM_AUTHOR_EMAIL"), FieldType::WideString},
        {QStringLiteral("PQZJPCM_AUTHOR_IP"), FieldType::WideString},
        {QStringLiteral("PQZJPCM_USER_ID"), FieldType::WideString},
        {QStringLiteral("PQZJPCM_TASK_STATUS"), FieldType::Integer},
        {QStringLiteral("PQZJPCM_DATETIME_MODIFIED"), FieldType::DateTime},
        {QStringLiteral("PQZJPCM_DATETIME_CREATED"), FieldType::DateTime},
    };
    // Worked out from the row's task status, so CommentTaskStatus writes just the number and the
    // text follows. It comes after the stored fields because SetComments supplies no value for it.
    f.push_back(DataField::calculated(QStringLiteral("StatusMessage"), FieldType::WideString, [](const DataRecord& r) {
        return DataValue(PvJCommentTaskStatus::Message(int(r.asInteger(QStringLiteral("PQZJPCM_TASK_STATUS")))));
    }));
    return f;
}

// The records mark a missing date with -70000.0. The half-day margin avoids an exact comparison of
// doubles: anything up to -69999.5 becomes null, while -69999.0 stays a date. readRecord turns
// null back into -70000.0.
DataValue commentDateOrNull(double value)
{
    return value <= -70000.0 + 0.5 ? DataValue() : DataValue(value);
}

// Pairs disableControls with enableControls through scope, so the view's cursor is switched on
// again even when filling the table throws. It holds a reference, so the cursor must outlive it.
struct CommentControlsOff {
    pv::DataCursor& c;
    explicit CommentControlsOff(pv::DataCursor& cursor) : c(cursor) { c.disableControls(); }
    ~CommentControlsOff() { c.enableControls(); }
};

} // namespace dmBlogPostCommentLocal

using namespace dmBlogPostCommentLocal;

namespace PvJCommentTaskStatus {

// Integer division drops the phase digit: 62 / 10 is 6 and gives 106, as do 61 and 63. Tens
// without an operation, such as 80, give 0, which the functions below take as "no job".
std::uint16_t JobTypeOf(int taskStatus)
{
    switch (taskStatus / 10) {
    case 5: return 108;
    case 6: return 106;
    case 7: return 107;
    case 9: return 110;
    default: return 0;
    }
}

// The tens are checked as well as the units: 62 is in progress, but 2 and 82 are not, since they
// name no operation.
bool IsInProgress(int taskStatus)
{
    return JobTypeOf(taskStatus) != 0 && taskStatus % 10 == 2;
}

bool IsUnfinished(int taskStatus)
{
    return JobTypeOf(taskStatus) != 0 && (taskStatus % 10 == 1 || taskStatus % 10 == 3);
}

// The text depends on the phase alone, so 51 and 91 both read "Task failed!". A known operation
// with another phase, such as 60, gives an empty string, just like no job.
QString Message(int taskStatus)
{
    if (JobTypeOf(taskStatus) == 0)
        return {};
    switch (taskStatus % 10) {
    case 1: return QStringLiteral("Task failed!");
    case 2: return QStringLiteral("Processing...");
    case 3: return QStringLiteral("Task not completed yet.");
    default: return {};
    }
}

} // namespace PvJCommentTaskStatus

// The table is declared before the cursors in the class, so it exists when the first cursor is
// built on it. The index must be defined on the table before the cursor can select it by name.
TdmBlogPostComment::TdmBlogPostComment()
    : cdsBlogPostCommentTable(pv::DataTable::create(commentTableFields())),
      cdsBlogPostComment(std::make_unique<pv::DataCursor>(cdsBlogPostCommentTable))
{
    pv::IndexDef sort;
    sort.name = QStringLiteral("DatePublishSort");
    sort.fields = QStringLiteral("PQZJPCM_PUBLISH_DATE");
    sort.options = pv::IndexDef::Descending;
    cdsBlogPostCommentTable->addIndexDef(sort);
    cdsBlogPostComment->setIndexName(sort.name);
    cdsBlogPostCommentProcess = std::make_unique<pv::DataCursor>(*cdsBlogPostComment, true);
    m_model = std::make_unique<pv::DataTableModel>(*cdsBlogPostComment);
    m_observer = std::make_unique<TPvJBlogPostObserver>();
    // The callbacks capture this, so the observer must not stay attached beyond the object's life;
    // the destructor detaches it.
    m_observer->OnCommentStatusChanged = [this](std::int32_t id, std::uint8_t status) { CommentStatusChanged(id, status); };
    m_observer->OnCommentDeleted = [this](std::int32_t id, std::intptr_t) { CommentDeleted(id); };
    m_observer->OnCommentTaskStatus = [this](std::int32_t id, std::int16_t status) { CommentTaskStatus(id, status); };
    // Without the maintenance object at this moment the list still loads, but it hears no notices,
    // as nothing attaches the observer later.
    if (dmBlogPostMaintenance)
        dmBlogPostMaintenance->AttachObserver(m_observer.get());
}

TdmBlogPostComment::~TdmBlogPostComment()
{
    if (dmBlogPostMaintenance)
        dmBlogPostMaintenance->DetachObserver(m_observer.get());
    // The model was built on the view's cursor, so it goes before the cursor does.
    m_model.reset();
}

// A function-local static gives all instances the same mutex, created on first use. It is
// recursive so that a thread already holding it can enter another locking method without blocking
// itself.
std::recursive_mutex& TdmBlogPostComment::Lock()
{
    static std::recursive_mutex lock;
    return lock;
}

QAbstractItemModel* TdmBlogPostComment::GetDataSource() const
{
    return m_model.get();
}

void TdmBlogPostComment::LoadComments(std::int32_t blogListId, std::uint8_t status, int period)
{
    // A store given through SetStore wins; otherwise the program's one is fetched on first use and
    // kept. Without a database this throws before the rows are touched, so the previous list
    // stays.
    if (!m_store) {
        if (!dmQessikDB || !dmQessikDB->DBTask())
            throw pv::EDatabaseError(QStringLiteral("Database not connected."));
        m_store = dmQessikDB->DBTask()->BlogPost();
    }
    TPvQjExecResultRec r;
    const TPvQjPostCommentArray rows = m_store->LoadComments(blogListId, status, period, r);
    // The list is emptied before the error is raised, so that rows of the previously loaded blog
    // list or state do not pass for the answer to this request.
    if (r.Failed) {
        SetComments({});
        throw pv::EDatabaseError(r.Message);
    }
    SetComments(rows);
}

void TdmBlogPostComment::SetComments(const TPvQjPostCommentArray& comments)
{
    std::lock_guard lock(Lock());
    pv::DataTable& t = *cdsBlogPostCommentTable;
    {
        // The inner block ends before first() is called, so the view's cursor has its controls
        // back when it moves to the top row, the newest comment.
        CommentControlsOff off(*cdsBlogPostComment);
        t.beginUpdate();
        t.emptyTable();
        t.reserve(int(comments.size()));
        for (const TPvQjPostCommentRec& c : comments) {
            // Values go in by position and must follow commentTableFields exactly, from the id to
            // the created date. Ids are widened to 64 bits to match the LargeInt fields.
            t.appendRow({DataValue(qint64(c.Id)), DataValue(qint64(c.Pid)), c.CommentId, c.CommentIdHash, c.CommentPid, c.CommentPidHash,
                         c.ArticleTitle, c.Content, c.TextContent, c.Permalink, DataValue(int(c.Status)), commentDateOrNull(c.PublishDate),
                         commentDateOrNull(c.UpdateDate), DataValue(qint64(c.PostPropertyId)), c.ServerPostId, DataValue(qint64(c.BlogListId)),
                         c.AuthorName, c.AuthorUrl, c.AuthorEmail, c.AuthorIp, c.UserId, DataValue(int(c.TaskStatus)), commentDateOrNull(c.Modified),
                         commentDateOrNull(c.Created)});
        }
        t.endUpdate();
    }
    cdsBlogPostComment->first();
    // the notices' cursor is made again over the new rows
    cdsBlogPostCommentProcess = std::make_unique<pv::DataCursor>(*cdsBlogPostComment, true);
}

int TdmBlogPostComment::GetCommentCount() const
{
    return cdsBlogPostComment->recordCount();
}

// The way back from a table row to a record, for whichever cursor is passed in. Ids are narrowed
// to 32 bits again, and null dates become -70000.0. The modified and created dates stay in the
// table, as the record has no members for them.
void TdmBlogPostComment::readRecord(const pv::DataCursor& c, TPvJBlogPostCommentRec& m)
{
    m.Id = std::int32_t(c.asInteger(QStringLiteral("PQZJPCM_ID")));
    m.Pid = std::int32_t(c.asInteger(QStringLiteral("PQZJPCM_PID")));
    m.CommentId = c.asString(QStringLiteral("PQZJPCM_COMMENT_ID"));
    m.CommentIdHash = c.asString(QStringLiteral("PQZJPCM_COMMENT_ID_HASH"));
    m.CommentPid = c.asString(QStringLiteral("PQZJPCM_COMMENT_PID"));
    m.CommentPidHash = c.asString(QStringLiteral("PQZJPCM_COMMENT_PID_HASH"));
    m.BlogListId = std::int32_t(c.asInteger(QStringLiteral("PQZJPCM_PQZJBL_ID")));
    m.ArticleTitle = c.asString(QStringLiteral("PQZJAR_ARTICLE_TITLE"));
    m.Content = c.asString(QStringLiteral("PQZJPCM_CONTENT"));
    m.TextContent = c.asString(QStringLiteral("PQZJPCM_TEXT_CONTENT"));
    m.Permalink = c.asString(QStringLiteral("PQZJPCM_PERMALINK"));
    m.Status = std::uint8_t(c.asInteger(QStringLiteral("PQZJPCM_STATUS")));
    m.PublishDate = c.isNull(QStringLiteral("PQZJPCM_PUBLISH_DATE")) ? -70000.0 : c.asDateTime(QStringLiteral("PQZJPCM_PUBLISH_DATE"));
    m.UpdateDate = c.isNull(QStringLiteral("PQZJPCM_UPDATE_DATE")) ? -70000.0 : c.asDateTime(QStringLiteral("PQZJPCM_UPDATE_DATE"));
    m.PostPropertyId = std::int32_t(c.asInteger(QStringLiteral("PQZJPCM_PQZJPP_ID")));
    m.ServerPostId = c.asString(QStringLiteral("PQZJPCM_SERVER_POST_ID"));
    m.AuthorInfo.Name = c.asString(QStringLiteral("PQZJPCM_AUTHOR_NAME"));
    m.AuthorInfo.Url = c.asString(QStringLiteral("PQZJPCM_AUTHOR_URL"));
    m.AuthorInfo.Email = c.asString(QStringLiteral("PQZJPCM_AUTHOR_EMAIL"));
    m.AuthorInfo.IpAddress = c.asString(QStringLiteral("PQZJPCM_AUTHOR_IP"));
    m.UserId = c.asString(QStringLiteral("PQZJPCM_USER_ID"));
    m.TaskStatus = std::int16_t(c.asInteger(kCommentTaskStatus));
}

// Reads the selection, not a given id, and so uses the view's cursor without the lock. When it
// returns false the caller's record is unchanged.
bool TdmBlogPostComment::GetCurrentComment(TPvJBlogPostCommentRec& comment) const
{
    if (cdsBlogPostComment->isEmpty() || cdsBlogPostComment->currentRow() == pv::kNoRow)
        return false;
    readRecord(*cdsBlogPostComment, comment);
    return true;
}

// Moves the second cursor although the method is const. Callers hold Lock() from this call until
// they have read, edited or deleted the row; otherwise another lookup could move the cursor in
// between.
bool TdmBlogPostComment::locateProcess(std::int32_t commentId) const
{
    return cdsBlogPostCommentProcess && cdsBlogPostCommentProcess->locate(kCommentKey, DataValue(qint64(commentId)));
}

bool TdmBlogPostComment::GetComment(std::int32_t commentId, TPvJBlogPostCommentRec& comment) const
{
    std::lock_guard lock(Lock());
    if (!locateProcess(commentId))
        return false;
    readRecord(*cdsBlogPostCommentProcess, comment);
    return true;
}

// An unlisted comment and a listed one without a permalink both give an empty string; use
// GetComment to tell them apart.
QString TdmBlogPostComment::GetCommentPermalink(std::int32_t commentId) const
{
    TPvJBlogPostCommentRec c;
    return GetComment(commentId, c) ? c.Permalink : QString();
}

bool TdmBlogPostComment::GetCommentAuthor(std::int32_t commentId, TPvJBlogPostCommentAuthorInfoRec& author) const
{
    TPvJBlogPostCommentRec c;
    if (!GetComment(commentId, c))
        return false;
    author = c.AuthorInfo;
    return true;
}

// Asks the store, not the listed rows, so the result can differ from GetCommentCount. Unlike
// LoadComments, a missing database gives 0 instead of an error; a failing statement still raises.
std::int32_t TdmBlogPostComment::CountStoredComments(std::int32_t blogListId, std::uint8_t status)
{
    if (!m_store && dmQessikDB && dmQessikDB->DBTask())
        m_store = dmQessikDB->DBTask()->BlogPost();
    if (!m_store)
        return 0;
    TPvQjExecResultRec r;
    const std::int32_t n = m_store->CountComments(blogListId, status, r);
    if (r.Failed)
        throw pv::EDatabaseError(r.Message);
    return n;
}

// The row goes even when the reported state equals the one listed, since the value is not
// compared.
bool TdmBlogPostComment::CommentStatusChanged(std::int32_t commentId, std::uint8_t status)
{
    Q_UNUSED(status)
    // a comment in another state no longer belongs to this list
    return CommentDeleted(commentId);
}

// Removes just the row in memory; TdmBlogPostMaintenance deletes from the store before it sends
// the notice. A repeated notice finds no row and returns false.
bool TdmBlogPostComment::CommentDeleted(std::int32_t commentId)
{
    std::lock_guard lock(Lock());
    if (!locateProcess(commentId))
        return false;
    cdsBlogPostCommentProcess->deleteRecord();
    return true;
}

// The row stays listed and the value is written between edit and post. Going from 62 to 61, for
// example, changes its StatusMessage from "Processing..." to "Task failed!".
bool TdmBlogPostComment::CommentTaskStatus(std::int32_t commentId, std::int16_t taskStatus)
{
    std::lock_guard lock(Lock());
    if (!locateProcess(commentId))
        return false;
    cdsBlogPostCommentProcess->edit();
    cdsBlogPostCommentProcess->setValue(kCommentTaskStatus, DataValue(int(taskStatus)));
    cdsBlogPostCommentProcess->post();
    return true;
}

// Searches the view's cursor, because a row number is meaningful only in that cursor's order.
// CommentIdAt is the way back.
int TdmBlogPostComment::RowOf(std::int32_t commentId) const
{
    return cdsBlogPostComment->find(kCommentKey, {DataValue(qint64(commentId))});
}

std::int32_t TdmBlogPostComment::CommentIdAt(int row) const
{
    return std::int32_t(cdsBlogPostComment->valueAt(row, cdsBlogPostComment->fieldIndex(kCommentKey)).toInt());
}
