/*
 * Keeps the blog hosts and blog lists in memory tables for the views, and reads and changes post
 * properties directly by SQL. LoadData refills the tables from the open database; the row values
 * are matched to the fields by position, so queries and field lists must change together. Post
 * changes go through executeAndCommit and then call optional hooks that refresh other parts of the
 * program. Look-ups mostly answer zero or empty without a database, while writes throw. The end of
 * the file holds the observer list told of removed accounts and the data steps registered for
 * database versions 15 and 18.
 */
#include "blog_accounts/dmBloggingDB.h"

#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "platform/widgets/HourglassCursor.h"

#include <QHash>
#include <algorithm>

TdmBloggingDB* dmBloggingDB = nullptr;

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

const char* const kPostIdError = "Error gettting post id and blog id";

// Memo columns come back from the driver as bytes.
QString textOf(const QVariant& value)
{
    if (value.isNull())
        return {};
    // Values that are not bytes are taken as they are, without trimming.
    return value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
}

// A null column stays null in the table and does not become an empty text.
DataValue memoValue(const QVariant& value)
{
    return value.isNull() ? DataValue() : DataValue(textOf(value));
}

TdmQessikDB* openDatabase()
{
    return dmQessikDB && dmQessikDB->isConnected() ? dmQessikDB : nullptr;
}

// For callers that must not go on without a database; openDatabase is for those that can answer
// with nothing.
TdmQessikDB& requireDatabase()
{
    if (TdmQessikDB* db = openDatabase())
        return *db;
    throw pv::EDatabaseError(QStringLiteral("No jotara is open."));
}

// One statement and its commit; any failure rolls the shared transaction back and goes on up.
void executeAndCommit(const QString& sql, const QVariantList& params)
{
    // Fetched outside the try, so with no database the error leaves at once and there is nothing
    // to roll back.
    TdmQessikDB& db = requireDatabase();
    try {
        db.Execute(sql, params);
        db.Commit();
    } catch (...) {
        // The failure may have left no transaction open, so this is asked first. The original
        // error is then rethrown, and the callers' refresh hooks do not run.
        if (db.InTransaction())
            db.Rollback();
        throw;
    }
}

// No open database looks the same as no matching row: both give an empty list, and the getters
// built on this return their defaults.
QList<QVariantList> selectPost(const QString& sql, int postPropertyId)
{
    TdmQessikDB* db = openDatabase();
    if (!db)
        return {};
    return db->Select(sql, {postPropertyId});
}

// The first 13 fields follow the columns of the query in LoadBlogHosts, and TotalAccount and
// Registered are appended there by hand, which makes 15 values a row. The computed fields stand
// behind them and need no value.
std::vector<DataField> hostFields()
{
    std::vector<DataField> f = {
        {QStringLiteral("PQZJBH_ID"), FieldType::Integer},
        {QStringLiteral("PQZJBH_NAME"), FieldType::WideString, 255},
        {QStringLiteral("PQZJBH_URL"), FieldType::WideMemo},
        {QStringLiteral("PQZJBH_HOST_NAME"), FieldType::WideString, 255},
        {QStringLiteral("PQZJBH_HOST_PORT"), FieldType::Integer},
        {QStringLiteral("PQZJBH_END_POINT"), FieldType::WideString, 255},
        {QStringLiteral("PQZJBH_HOST_TYPE"), FieldType::Integer},
        {QStringLiteral("PQZJBH_HOST_GUID"), FieldType::WideString, 38},
        {QStringLiteral("PQZJBH_PQZJBE_ID"), FieldType::LargeInt},
        {QStringLiteral("PQZJBH_DATE_CREATED"), FieldType::DateTime},
        {QStringLiteral("PQZJBH_TIME_CREATED"), FieldType::DateTime},
        {QStringLiteral("PQZJBH_DATE_MODIFIED"), FieldType::DateTime},
        {QStringLiteral("PQZJBH_TIME_MODIFIED"), FieldType::DateTime},
        {QStringLiteral("TotalAccount"), FieldType::Integer},
        {QStringLiteral("Registered"), FieldType::Boolean},
    };
    f.push_back(DataField::calculated(QStringLiteral("HostURL"), FieldType::WideString, [](const pv::DataRecord& r) {
        return DataValue(r.asString(QStringLiteral("PQZJBH_URL")));
    }));
    return f;
}
constexpr int kHostStoredColumns = 13; // the query's columns, before the account count

// The calculated address is the seventh field, with stored fields behind it. Rows are filled by
// position, so LoadBlogLists has to supply a placeholder there or the storage values would shift
// by one.
std::vector<DataField> blogListFields()
{
    std::vector<DataField> f = {
        {QStringLiteral("PQZJBL_ID"), FieldType::Integer},
        {QStringLiteral("PQZJBL_PQZJBA_ID"), FieldType::Integer},
        {QStringLiteral("PQZJBL_NAME"), FieldType::WideString, 255},
        {QStringLiteral("PQZJBL_URL"), FieldType::WideMemo},
        {QStringLiteral("PQZJBL_LIST_ID"), FieldType::WideString},
        {QStringLiteral("SyncPost"), FieldType::Integer},
    };
    f.push_back(DataField::calculated(QStringLiteral("BlogURLInString"), FieldType::WideString,
                                      [](const pv::DataRecord& r) { return DataValue(r.asString(QStringLiteral("PQZJBL_URL"))); }));
    // Adds an id and a type for each kind, eight fields in all. The entries of a list's Storage
    // are written in sequence, so they must come in this order of kinds.
    for (const char* kind : {"PHOTO", "MUSIC", "VIDEO", "MISC"}) {
        f.emplace_back(QStringLiteral("PQZJBL_%1_STORAGE_ID").arg(QLatin1String(kind)), FieldType::Integer);
        f.emplace_back(QStringLiteral("PQZJBL_%1_STORAGE_TYPE").arg(QLatin1String(kind)), FieldType::Integer);
    }
    return f;
}

} // namespace

TdmBloggingDB::TdmBloggingDB()
    : cdsBlogEngine(pv::DataTable::create({{QStringLiteral("PQZJBE_ID"), FieldType::LargeInt},
                                           {QStringLiteral("PQZJBE_NAME"), FieldType::WideString, 255},
                                           {QStringLiteral("PQZJBE_ICON"), FieldType::Blob}}))
{
    // The engine table is already built in the initialiser list, because the lookup field added
    // next takes it as its source.
    std::vector<DataField> hosts = hostFields();
    hosts.push_back(DataField::lookup(QStringLiteral("BlogEngineName"), FieldType::WideString, cdsBlogEngine,
                                      QStringLiteral("PQZJBH_PQZJBE_ID"), QStringLiteral("PQZJBE_ID"), QStringLiteral("PQZJBE_NAME")));
    cdsBlogHost = pv::DataTable::create(std::move(hosts));
    // Four cursors share the one host table, so each can have its own position and filter while
    // the rows are stored once.
    cdsBlogHostCursor = std::make_unique<pv::DataCursor>(cdsBlogHost);
    cdsBlogHostClone = std::make_unique<pv::DataCursor>(cdsBlogHost);
    cdsBlogHostShow = std::make_unique<pv::DataCursor>(cdsBlogHost);
    cdsBlogHostFiltered = std::make_unique<pv::DataCursor>(cdsBlogHost);
    cdsBlogList = pv::DataTable::create(blogListFields());
    cdsBlogListCursor = std::make_unique<pv::DataCursor>(cdsBlogList);
    cdsOutboxPostClone = pv::DataTable::create({{QStringLiteral("PQZJPP_ID"), FieldType::Integer},
                                                {QStringLiteral("PQZJPP_PQZJAR_ID"), FieldType::Integer},
                                                {QStringLiteral("PQZJPP_PQZJBL_ID"), FieldType::Integer}});
}

TdmBloggingDB::~TdmBloggingDB() = default;

// LoadCount also goes up when no database is open and the loads find nothing.
void TdmBloggingDB::LoadData()
{
    ++LoadCount;
    LoadBlogHosts();
    LoadBlogLists();
}

// Refills the host table and its cursors. Without an open database the table ends up empty, unlike
// LoadBlogLists, which keeps its rows when it cannot read.
void TdmBloggingDB::LoadBlogHosts()
{
    // Bound views repaint once, whatever happens below.
    cdsBlogHostCursor->disableControls();
    // The destructor turns the controls on again on each way out, also when a query throws.
    struct Enable {
        pv::DataCursor& c;
        ~Enable() { c.enableControls(); }
    } enable{*cdsBlogHostCursor};

    // Both queries finish before the table is emptied, so a query that throws leaves the previous
    // rows in place.
    QList<QVariantList> hosts;
    QHash<qint64, qint64> counts;
    if (TdmQessikDB* db = openDatabase()) {
        hosts = db->Select(QStringLiteral(
            "select cast(PQZJBH_ID as Integer) as PQZJBH_ID, PQZJBH_NAME, PQZJBH_URL, PQZJBH_HOST_NAME, PQZJBH_HOST_PORT, "
            "PQZJBH_END_POINT, PQZJBH_HOST_TYPE, PQZJBH_HOST_GUID, PQZJBH_PQZJBE_ID, PQZJBH_DATE_CREATED, PQZJBH_TIME_CREATED, "
            "PQZJBH_DATE_MODIFIED, PQZJBH_TIME_MODIFIED from PV_QZJ_BLOG_HOST"));
        // One grouped count for all hosts instead of one query per host.
        for (const QVariantList& row : db->Select(QStringLiteral(
                 "select PQZJBA_PQZJBH_ID, count(PQZJBA_ID) from PV_QZJ_BLOG_ACCOUNT group by PQZJBA_PQZJBH_ID")))
            counts.insert(row.value(0).toLongLong(), row.value(1).toLongLong());
    }

    cdsBlogHost->beginUpdate();
    cdsBlogHost->emptyTable();
    cdsBlogHost->reserve(int(hosts.size()));
    for (const QVariantList& row : hosts) {
        std::vector<DataValue> values;
        values.reserve(kHostStoredColumns + 2);
        // Column 2 is PQZJBH_URL, the one memo among the columns, which may arrive as bytes.
        for (int i = 0; i < kHostStoredColumns; ++i)
            values.push_back(i == 2 ? memoValue(row.value(i)) : DataValue::fromVariant(row.value(i)));
        // A host without accounts has no row in the grouped count and gets 0. With two accounts on
        // host 5 and none on host 7, host 5 shows 2 and registered, host 7 shows 0 and not
        // registered.
        const qint64 total = counts.value(row.value(0).toLongLong(), 0);
        values.emplace_back(total);
        values.emplace_back(total > 0);
        cdsBlogHost->appendRow(std::move(values));
    }
    cdsBlogHost->endUpdate();

    cdsBlogHostClone->cloneCursor(*cdsBlogHostCursor, true);
    cdsBlogHostShow->cloneCursor(*cdsBlogHostCursor, true);
    cdsBlogHostFiltered->cloneCursor(*cdsBlogHostCursor, true);
    // Only this cursor is filtered. It hides host types 0 and 1, and so also a community host row
    // that was inserted with type 0.
    cdsBlogHostFiltered->setFilter(QStringLiteral("PQZJBH_HOST_TYPE > 1"));
    cdsBlogHostFiltered->setFiltered(true);
    cdsBlogHostCursor->first();
}

// Reads the lists through the task interface and not by SQL. With no task or a failed read it
// returns before the table is touched, so the views keep what they had.
void TdmBloggingDB::LoadBlogLists()
{
    TdmQessikDB* db = dmQessikDB;
    IPvQjDBTask* task = db ? db->DBTask() : nullptr;
    if (!task)
        return;
    TPvQjExecResultRec result;
    const TPvLkBlogListInfoArray lists = task->BlogList()->GetBlogLists(result);
    if (result.Failed)
        return;
    cdsBlogList->beginUpdate();
    cdsBlogList->emptyTable();
    cdsBlogList->reserve(int(lists.size()));
    for (const TPvLkBlogListInfoRec& list : lists) {
        // SyncPost is not set here; the null after it stands for the calculated address.
        std::vector<DataValue> values = {list.Id, list.AccountId, list.Name, list.Url, list.ListId, DataValue(), DataValue()};
        // Seven values are set above; an id and a type for each of four storage kinds make 15.
        values.reserve(15);
        for (const TPvLkBlogListStorageRec& target : list.Storage) {
            values.emplace_back(target.Id);
            values.emplace_back(int(target.Type));
        }
        cdsBlogList->appendRow(std::move(values));
    }
    cdsBlogList->endUpdate();
    cdsBlogListCursor->first();
}

// Writes the cursor's current row to the database only; cdsBlogList is not changed and no hook is
// called. The row to update is chosen by blogListId, not by the cursor's own PQZJBL_ID.
void TdmBloggingDB::SaveBlogList(const pv::DataCursor& row, int blogListId)
{
    executeAndCommit(QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_NAME = ?, PQZJBL_URL = ?, PQZJBL_LIST_ID = ?, "
                                    "PQZJBL_PQZJBA_ID = ? where PQZJBL_ID = ?"),
                     {row.asString(QStringLiteral("PQZJBL_NAME")), row.asString(QStringLiteral("PQZJBL_URL")),
                      row.asString(QStringLiteral("PQZJBL_LIST_ID")),
                      QVariant::fromValue<qlonglong>(row.asInteger(QStringLiteral("PQZJBL_PQZJBA_ID"))), blogListId});
}

// Brings the dependent data up to date once an account is gone. The lists are reloaded first and
// the observers are told last, so they find the new lists and not those of the removed account.
// Hooks that are not filled are skipped.
void TdmBloggingDB::ReloadAfterAccountRemoval(int accountId)
{
    // The wait cursor lasts as long as this object, to the end of the method.
    const pv::HourglassCursor hourglass;
    LoadBlogLists();
    TPvLkBloggingDBHooks& hooks = Hooks();
    if (hooks.LoadBlogListCategories)
        hooks.LoadBlogListCategories();
    if (hooks.RemoveBlogTemplates)
        hooks.RemoveBlogTemplates(accountId);
    if (hooks.LoadUploadTargets)
        hooks.LoadUploadTargets();
    m_subject.Notify(accountId);
}

// Clears what ties the post to its server copy and sets the status to -1; the row itself stays,
// with its article and blog list.
void TdmBloggingDB::ResetPostProperty(int postPropertyId)
{
    // Needed for the comment statistic below. For an unknown post this is 0, and the hook is
    // called with that.
    const int blogListId = GetPostBlogListId(postPropertyId);
    // the digest of the server id goes with it, or a later look-up by server id would still find the row
    executeAndCommit(QStringLiteral("update PV_QZJ_POST_PROPERTY set PQZJPP_POST_ID = null, PQZJPP_POST_ID_HASH = null, "
                                    "PQZJPP_POST_STATUS = ? where PQZJPP_ID = ?"),
                     {-1, postPropertyId});
    if (Hooks().RefreshMyArticles)
        Hooks().RefreshMyArticles(true);
    if (Hooks().RefreshCommentStatistic)
        Hooks().RefreshCommentStatistic(blogListId);
}

// The refresh comes after the commit, so the views read the stored status; when the write throws
// they are not told.
void TdmBloggingDB::SetPostStatus(int postPropertyId, std::int16_t status)
{
    executeAndCommit(QStringLiteral("update PV_QZJ_POST_PROPERTY set PQZJPP_POST_STATUS = ? where PQZJPP_ID = ?"),
                     {int(status), postPropertyId});
    NotifyPostPropertiesChanged();
}

// Rows are chosen by article and blog list instead of by property id, so the same article's posts
// on other lists stay.
void TdmBloggingDB::DeletePostProperty(int articleId, int blogListId)
{
    executeAndCommit(QStringLiteral("delete from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = ? and PQZJPP_PQZJBL_ID = ?"),
                     {articleId, blogListId});
    if (Hooks().RefreshMyArticles)
        Hooks().RefreshMyArticles(true);
}

void TdmBloggingDB::NotifyPostPropertiesChanged()
{
    if (Hooks().RefreshMyArticles)
        Hooks().RefreshMyArticles(false);
}

// The post's own link wins. An empty one is replaced by what the hook returns for the post's blog
// list, and without that hook the result stays empty. An unknown post gives empty without asking
// the hook.
QString TdmBloggingDB::GetPostPermalink(int postPropertyId)
{
    const auto rows = selectPost(
        QStringLiteral("select PQZJPP_PERMALINK, PQZJPP_PQZJBL_ID from PV_QZJ_POST_PROPERTY where PQZJPP_ID = ?"), postPropertyId);
    if (rows.isEmpty())
        return {};
    const QString permalink = textOf(rows.first().value(0));
    if (!permalink.isEmpty() || !Hooks().GetBlogListPermalink)
        return permalink;
    return Hooks().GetBlogListPermalink(rows.first().value(1).toInt());
}

// The query joins the article, so a post whose article row is missing counts as not found. The
// outputs are cleared first and are then zero or empty, not left over from an earlier call.
void TdmBloggingDB::GetPostPropertyInfo(int postPropertyId, int& blogListId, int& articleId, std::uint8_t& postType,
                                        QString& title, QString& serverPostId)
{
    blogListId = articleId = 0;
    postType = 0;
    title.clear();
    serverPostId.clear();
    const auto rows = selectPost(QStringLiteral("select PQZJPP_PQZJBL_ID, PQZJPP_PQZJAR_ID, PQZJPP_POST_ID, PQZJPP_TYPE, "
                                                "PQZJAR_ARTICLE_TITLE from PV_QZJ_POST_PROPERTY, PV_QZJ_ARTICLE "
                                                "where PQZJPP_PQZJAR_ID = PQZJAR_ID and PQZJPP_ID = ?"),
                                 postPropertyId);
    if (rows.isEmpty())
        return;
    const QVariantList& row = rows.first();
    blogListId = row.value(0).toInt();
    articleId = row.value(1).toInt();
    serverPostId = textOf(row.value(2));
    postType = std::uint8_t(row.value(3).toInt());
    title = textOf(row.value(4));
}

// Stricter than the neighbouring getters: no open database is an error here and not a 0, which is
// left for a post that is not found. A std::exception from the query is replaced by one fixed
// message, so its own text does not reach the caller.
int TdmBloggingDB::GetPostArticleId(int postPropertyId)
{
    try {
        const auto rows = requireDatabase().Select(
            QStringLiteral("select cast(PQZJPP_PQZJAR_ID as Integer) as PQZJPP_PQZJAR_ID from PV_QZJ_POST_PROPERTY where PQZJPP_ID = ?"),
            {postPropertyId});
        return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
    } catch (const std::exception&) {
        throw pv::Exception(QString::fromLatin1(kPostIdError));
    }
}

// 0 covers three cases that look alike to the caller: no database, no such post, and a post with
// no blog list.
int TdmBloggingDB::GetPostBlogListId(int postPropertyId)
{
    const auto rows = selectPost(QStringLiteral("select PQZJPP_PQZJBL_ID from PV_QZJ_POST_PROPERTY where PQZJPP_ID = ?"), postPropertyId);
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

// Fetches both ids with one query; both are 0 when the post is not found.
void TdmBloggingDB::GetPostArticleAndBlogList(int postPropertyId, int& articleId, int& blogListId)
{
    articleId = blogListId = 0;
    const auto rows = selectPost(
        QStringLiteral("select PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID from PV_QZJ_POST_PROPERTY where PQZJPP_ID = ?"), postPropertyId);
    if (rows.isEmpty())
        return;
    articleId = rows.first().value(0).toInt();
    blogListId = rows.first().value(1).toInt();
}

void TdmBloggingDB::GetPostArticleTitle(int postPropertyId, QString& title)
{
    title.clear();
    const auto rows = selectPost(QStringLiteral("select PQZJAR_ARTICLE_TITLE from PV_QZJ_POST_PROPERTY, PV_QZJ_ARTICLE "
                                                "where PQZJPP_PQZJAR_ID = PQZJAR_ID and PQZJPP_ID = ?"),
                                 postPropertyId);
    if (!rows.isEmpty())
        title = textOf(rows.first().value(0));
}

int TdmBloggingDB::GetArticleBlogListNode(int articleId)
{
    IPvQjDBTask* task = dmQessikDB ? dmQessikDB->DBTask() : nullptr;
    if (!task)
        return 0;
    TPvQjExecResultRec result;
    return task->Article()->GetBlogListNode(articleId, result);
}

// Drops the post from the in-memory outbox table only; no statement is run, and a post that is not
// there is ignored.
void TdmBloggingDB::RemoveOutboxClonePost(int postPropertyId)
{
    if (!cdsOutboxPostClone)
        return;
    if (const auto row = cdsOutboxPostClone->findRow(QStringLiteral("PQZJPP_ID"), {DataValue(postPropertyId)}))
        cdsOutboxPostClone->deleteRow(*row);
}

void TdmBloggingDB::SetBlogListPing(int articleId, int blogListId, bool useForPing)
{
    SaveBlogListPings(articleId, {{blogListId, useForPing}}, useForPing);
}

// Ping choices are accepted but not kept: nothing reads them back.
void TdmBloggingDB::SaveBlogListPings(int, const std::vector<std::pair<int, bool>>&, bool) {}

// One set for the whole program, not one per TdmBloggingDB object. The methods here test a hook
// before calling it, so it may be left empty.
TPvLkBloggingDBHooks& TdmBloggingDB::Hooks()
{
    static TPvLkBloggingDBHooks hooks;
    return hooks;
}

// Null and repeated observers are ignored, so an observer attached twice is still told once. Only
// the pointer is kept: an observer must be detached before it is destroyed.
void TPvLkBlogSubject::Attach(TPvLkBlogObserver* observer)
{
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void TPvLkBlogSubject::Detach(TPvLkBlogObserver* observer)
{
    const auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end())
        m_observers.erase(it);
}

void TPvLkBlogSubject::Notify(int accountId)
{
    // A copy: an observer may detach itself (or another) while it is told.
    const std::vector<TPvLkBlogObserver*> observers = m_observers;
    // The live list is checked again before each call. With A, B and C attached, if A detaches B
    // then only A and C are told, and B may already be deleted. An observer attached during the
    // round waits for the next one.
    for (TPvLkBlogObserver* observer : observers)
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->Update(accountId);
}

void TdmBloggingDB::AssignPostGuids(TdmQessikDB& db)
{
    // RenewGuids runs once, as the loop's start value, and its result is counted down: 3 clashes
    // show the message three times, 0 or less shows none.
    for (int clash = db.RenewGuids(QStringLiteral("PV_QZJ_BLOG_POST"), QStringLiteral("PQZJBP_ID"), QStringLiteral("PQZJBP_GUID")); clash > 0; --clash)
        ShowErrorMessage(QStringLiteral("Primary key existed"));
}

// Places the id in the path, so 42 gives /feeds/42/posts/default on the feed host. The slashes in
// the result are what ConvertBloggerListIds later recognises as converted.
QString TdmBloggingDB::BlogFeedAddress(const QString& listId)
{
    return QStringLiteral("http://%1/feeds/%2/posts/default").arg(kFeedHostName, listId);
}

// Turns the bare list ids of accounts on the feed host into feed addresses. Lists of other hosts
// are not selected. The updates are made without a commit here, unlike those in executeAndCommit.
void TdmBloggingDB::ConvertBloggerListIds(TdmQessikDB& db)
{
    const QList<QVariantList> lists =
        db.Select(QStringLiteral("select PQZJBL_ID, PQZJBL_LIST_ID from PV_QZJ_BLOG_ACCOUNT, PV_QZJ_BLOG_LIST "
                                 "where PQZJBA_ID = PQZJBL_PQZJBA_ID and PQZJBA_PQZJBH_ID = ?"),
                  {kFeedBlogHostId});
    for (const QVariantList& row : lists) {
        const QVariant value = row.value(1);
        // Trimmed so that an id of blanks counts as empty and stray blanks do not end up inside
        // the address.
        const QString listId = (value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString()).trimmed();
        // An identifier that is an address already was converted by an earlier run.
        if (listId.isEmpty() || listId.contains(QLatin1Char('/')))
            continue;
        db.Execute(QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_LIST_ID = ? where PQZJBL_ID = ?"),
                   {BlogFeedAddress(listId), row.value(0)});
    }
    // Called even when no list needed converting; its outcome is not looked at.
    if (IPvQjDBTask* task = db.DBTask()) {
        TPvQjExecResultRec ignored;
        task->BlogList()->FinishListIdUpgrade(ignored);
    }
}

// Only registers the steps; the work is done when TdmQessikDB calls them with the database being
// upgraded. The second argument is not used by either step.
void TdmBloggingDB::RegisterVersionSteps()
{
    TdmQessikDB::RegisterVersionStep(15, [](TdmQessikDB& db, int) { AssignPostGuids(db); });
    TdmQessikDB::RegisterVersionStep(18, [](TdmQessikDB& db, int) { ConvertBloggerListIds(db); });
}
