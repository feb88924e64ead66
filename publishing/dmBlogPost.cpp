/*
 * Lists the posts or pages of one blog, joined with their entries, in an in-memory table that a
 * model shows. LoadPostList fills the table from the database and remembers the blog, kind and
 * period. Later an observer on the maintenance module passes changed posts to PostChanged, which
 * compares them with those settings and updates single rows without a reload. Rows are changed
 * through a clone cursor, so the list's own current row is not moved by a search. The table has no
 * columns until the first load, which is why so many methods check the field count first.
 */
#include "publishing/dmBlogPost.h"

#include "article_library/dmArticle.h"
#include "article_library/dmMyArticle.h"
#include "core/db/PvSQLHelper.h"
#include "core/db/dmQessikDB.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"
#include "publishing/dmBlogPostMaintenance.h"

#include <cmath>

namespace {

using pv::DataField;
using pv::DataRecord;
using pv::DataValue;
using pv::FieldType;

// Rows are identified by the id of the post property, not of the entry: an entry posted to a blog
// twice has two rows.
const QString kId = QStringLiteral("PQZJPP_ID");
const QString kPostDateTimeSort = QStringLiteral("PostDateTimeTitleSort");
const QString kPageOrderSort = QStringLiteral("PageOrderTitleSort");

// Returns the cleaned text, not a truth value; callers compare it with "Y", so " y " counts as
// yes.
QString yes(const DataRecord& r, const char* field)
{
    return r.asString(QLatin1String(field)).trimmed().toUpper();
}

double sum(const DataRecord& r, const char* date, const char* time)
{
    const DataValue d = r.value(QLatin1String(date));
    // Without a date the result is "not set", whatever the time column holds.
    if (d.isNull())
        return pv::kDateTimeNotSet;
    const double t = r.value(QLatin1String(time)).toFloat();
    // Only the fraction of the time column counts: date 45000 with time 2.25 gives 45000.25.
    return d.toFloat() + (t - std::floor(t));
}

QString collectionName(std::int64_t id)
{
    if (!dmArticle || !dmArticle->cdsArticleCategoryFullData)
        return {};
    const pv::DataTable& t = *dmArticle->cdsArticleCategoryFullData;
    // The category table may not have its columns yet, so they are checked before the search uses
    // them.
    if (t.fieldIndex(QStringLiteral("PQZJAG_ID")) < 0 || t.fieldIndex(QStringLiteral("PQZJAG_NAME")) < 0)
        return {};
    const auto row = t.findRow(QStringLiteral("PQZJAG_ID"), {DataValue(qint64(id))});
    return row ? t.record(*row).asString(QStringLiteral("PQZJAG_NAME")) : QString();
}

// The columns computed per row, after the statement's.
std::vector<DataField> computedFields()
{
    std::vector<DataField> f;
    f.push_back(DataField::calculated(QStringLiteral("DraftIconIndex"), FieldType::Integer,
                                      [](const DataRecord& r) { return DataValue(yes(r, "PQZJAR_DRAFT") == QLatin1String("Y") ? 1 : 0); }));
    f.push_back(DataField::calculated(QStringLiteral("LockIconIndex"), FieldType::Integer,
                                      [](const DataRecord& r) { return DataValue(yes(r, "PQZJAR_LOCK") == QLatin1String("Y") ? 1 : 0); }));
    f.push_back(DataField::calculated(QStringLiteral("CollectionName"), FieldType::WideString, [](const DataRecord& r) {
        return DataValue(collectionName(r.asInteger(QStringLiteral("PQZJAR_PQZJAG_ID"))));
    }));
    f.push_back(DataField::calculated(QStringLiteral("BlogName"), FieldType::WideString, [](const DataRecord& r) {
        // The main page row carries blog id 0 and so gets an empty name without a lookup.
        const int id = int(r.asInteger(QStringLiteral("PQZJPP_PQZJBL_ID")));
        return DataValue(dmMyArticle && id > 0 ? dmMyArticle->GetBlogListName(id) : QString());
    }));
    f.push_back(DataField::calculated(QStringLiteral("PostDateTime"), FieldType::DateTime,
                                      [](const DataRecord& r) { return DataValue(sum(r, "PQZJPP_POST_DATE", "PQZJPP_POST_TIME")); }));
    f.push_back(DataField::calculated(QStringLiteral("ArticleDateTime"), FieldType::DateTime,
                                      [](const DataRecord& r) { return DataValue(sum(r, "PQZJAR_ARTICLE_DATE", "PQZJAR_ARTICLE_TIME")); }));
    f.push_back(DataField::calculated(QStringLiteral("LastModified"), FieldType::DateTime,
                                      [](const DataRecord& r) { return DataValue(sum(r, "PQZJAR_DATE_MODIFIED", "PQZJAR_TIME_MODIFIED")); }));
    f.push_back(DataField::calculated(QStringLiteral("ArticleFormat"), FieldType::Integer, [](const DataRecord& r) {
        // Types 0 and 50 give format 0, types 1 and 51 give format 1. Another type gives null, so
        // it is not taken for format 0.
        const qint64 type = r.asInteger(QStringLiteral("PQZJAR_ARTICLE_TYPE"));
        if (type == 0 || type == 50)
            return DataValue(0);
        if (type == 1 || type == 51)
            return DataValue(1);
        return DataValue();
    }));
    f.push_back(DataField::calculated(QStringLiteral("Published"), FieldType::Boolean, [](const DataRecord& r) {
        // A post counts as published once it has a post id that is not blank.
        return DataValue(!r.asString(QStringLiteral("PQZJPP_POST_ID")).trimmed().isEmpty());
    }));
    return f;
}

// Holds back the views of the given cursors for one scope and releases them even when a query
// throws. The cursors must outlive it.
struct ControlsOff {
    std::vector<pv::DataCursor*> cursors;
    explicit ControlsOff(std::initializer_list<pv::DataCursor*> c) : cursors(c)
    {
        for (pv::DataCursor* x : cursors)
            x->disableControls();
    }
    ~ControlsOff()
    {
        for (pv::DataCursor* x : cursors)
            x->enableControls();
    }
};

} // namespace

// The stored columns of one listed row, read again from the database.
struct TdmBlogPost::StoredRow {
    // One slot for each field of the list's table, in the same order; a slot stays null when the
    // field is computed or was not read.
    std::vector<DataValue> values;
};

TdmBlogPost::TdmBlogPost()
    : cdsBlogPostTable(pv::DataTable::create()),
      cdsBlogPost(std::make_unique<pv::DataCursor>(cdsBlogPostTable)),
      cdsBlogPostProcess(std::make_unique<pv::DataCursor>(*cdsBlogPost, true))
{
    m_model = std::make_unique<pv::DataTableModel>(*cdsBlogPost);
    m_observer = std::make_unique<TPvJBlogPostObserver>();
    // The callback holds this object's pointer, so the observer has to be detached before the
    // object goes.
    m_observer->OnPostPropertyChanged = [this](const TPvQjDBBlogPostRec& post, std::intptr_t) { PostChanged(post); };
    // Attached only here: when the maintenance module does not exist yet, this list hears of no
    // changes.
    if (dmBlogPostMaintenance)
        dmBlogPostMaintenance->AttachObserver(m_observer.get());
}

TdmBlogPost::~TdmBlogPost()
{
    // Detached first, so no notice can arrive while the members are being destroyed.
    if (dmBlogPostMaintenance)
        dmBlogPostMaintenance->DetachObserver(m_observer.get());
    // The model reads cdsBlogPost and therefore goes before it.
    m_model.reset();
}

QAbstractItemModel* TdmBlogPost::GetDataSource() const
{
    return m_model.get();
}

QDate TdmBlogPost::today() const
{
    // Today, when set, replaces the system date here and in the statement.
    return Today ? Today() : QDate::currentDate();
}

QString TdmBlogPost::PeriodClause(int period, const QDate& today)
{
    return PvPeriodClause(QStringLiteral("PQZJPP_POST_DATE"), period, today);
}

QString TdmBlogPost::statement(int blogListId, int kind, int period, bool publishedOnly) const
{
    // Built from integers only: ids, kinds and the day come in as numbers.
    QString sql = QString::asprintf(
        "select cast(PV_QZJ_ARTICLE.PQZJAR_ID as Integer) as PQZJAR_ID, cast(PV_QZJ_ARTICLE.PQZJAR_PQZJAG_ID as Integer) as PQZJAR_PQZJAG_ID, "
        "cast(PV_QZJ_ARTICLE.PQZJAR_PQZJS_ID as Integer) as PQZJAR_PQZJS_ID, PV_QZJ_ARTICLE.PQZJAR_ARTICLE_TITLE, "
        "substring(PV_QZJ_ARTICLE.PQZJAR_ARTICLE_TEXT from 1 for %d) as PQZJAR_ARTICLE_TEXT, PV_QZJ_ARTICLE.PQZJAR_ARTICLE_TYPE, "
        "PV_QZJ_ARTICLE.PQZJAR_MOOD, PV_QZJ_ARTICLE.PQZJAR_WHEATHER, PV_QZJ_ARTICLE.PQZJAR_TEMPERATURE, "
        "PV_QZJ_ARTICLE.PQZJAR_TEMPERATURE_UNIT, PV_QZJ_ARTICLE.PQZJAR_READ_ONLY, PV_QZJ_ARTICLE.PQZJAR_OPTIONAL,"
        "PV_QZJ_ARTICLE.PQZJAR_ARTICLE_DATE, PV_QZJ_ARTICLE.PQZJAR_ARTICLE_TIME, PQZJAR_DRAFT, PQZJAR_LOCK, "
        "PV_QZJ_ARTICLE.PQZJAR_DATE_CREATED, PV_QZJ_ARTICLE.PQZJAR_TIME_CREATED, PV_QZJ_ARTICLE.PQZJAR_DATE_MODIFIED, "
        "PV_QZJ_ARTICLE.PQZJAR_TIME_MODIFIED, PV_QZJ_POST_PROPERTY.PQZJPP_PID, cast(PV_QZJ_POST_PROPERTY.PQZJPP_ORDER as Integer) as PQZJPP_ORDER, "
        "PV_QZJ_POST_PROPERTY.PQZJPP_TYPE, PV_QZJ_POST_PROPERTY.PQZJPP_PERMALINK, PV_QZJ_POST_PROPERTY.PQZJPP_POST_DATE, "
        "PV_QZJ_POST_PROPERTY.PQZJPP_POST_TIME, PV_QZJ_POST_PROPERTY.PQZJPP_ID, PV_QZJ_POST_PROPERTY.PQZJPP_PQZJAR_ID, "
        "PV_QZJ_POST_PROPERTY.PQZJPP_POST_ID, PV_QZJ_POST_PROPERTY.PQZJPP_PQZJBL_ID, PV_QZJ_POST_PROPERTY.PQZJPP_GUID, "
        "PV_QZJ_POST_PROPERTY.PQZJPP_USE_FOR_PING from %s where PV_QZJ_ARTICLE.PQZJAR_ID = PV_QZJ_POST_PROPERTY.PQZJPP_PQZJAR_ID",
        200, "PV_QZJ_ARTICLE , PV_QZJ_POST_PROPERTY ");
    // The text ends inside the where clause and each addition starts with " and", so callers can
    // append conditions, as readStoredRow does.
    sql += QString::asprintf(" and PV_QZJ_POST_PROPERTY.PQZJPP_PQZJBL_ID = %d", blogListId);
    // Kind 0 also takes rows without a type, kind 1 only pages. Another value, such as -1, leaves
    // the type open.
    if (kind == 0)
        sql += QString::asprintf(" and (PV_QZJ_POST_PROPERTY.PQZJPP_TYPE is NULL or PV_QZJ_POST_PROPERTY.PQZJPP_TYPE = %d)", 0);
    else if (kind == 1)
        sql += QString::asprintf(" and PV_QZJ_POST_PROPERTY.PQZJPP_TYPE = %d", 1);
    // Without Today a null date is passed here, not the current date that today() would give.
    sql += PeriodClause(period, Today ? Today() : QDate());
    // A null post id is left out as well, since no SQL comparison with null is true.
    if (publishedOnly)
        sql += QStringLiteral(" and PV_QZJ_POST_PROPERTY.PQZJPP_POST_ID <> ''");
    return sql;
}

void TdmBlogPost::LoadPosts(int blogListId, int kind, int period)
{
    // Only pages are listed before they are published; other kinds show published posts alone.
    LoadPostList(blogListId, kind, period, kind != 1);
}

void TdmBlogPost::LoadPostList(int blogListId, int kind, int period, bool publishedOnly)
{
    // Kept because PostChanged, MatchesPeriod and readStoredRow judge later notices by these
    // values.
    BlogListId = blogListId;
    PostKind = kind;
    Period = period;
    PublishedOnly = publishedOnly;
    m_hostId = dmMyArticle ? dmMyArticle->GetAccountHostIdOfBlogList(blogListId) : 0;
    if (!dmQessikDB)
        throw pv::EDatabaseError(QStringLiteral("Database not connected."));

    // Both cursors work on the table being refilled, so their views wait until the new rows are
    // sorted and the current row is set.
    ControlsOff off{cdsBlogPost.get(), cdsBlogPostProcess.get()};
    // The current row's id is kept so that a reload can return to the same post.
    qint64 remembered = 0;
    bool hadRow = false;
    if (cdsBlogPostTable->fieldCount() > 0 && !cdsBlogPost->isEmpty()) {
        remembered = cdsBlogPost->asInteger(kId);
        hadRow = true;
    }
    // the clone drops its order before the rows come, so they are sorted once
    cdsBlogPostProcess->cloneCursor(*cdsBlogPost, true);
    // The list's cursor drops its order as well and gets one back after the load, when the index
    // definitions are sure to exist.
    cdsBlogPost->setIndexName(QString());
    pv::SqlQuery query(dmQessikDB->connectionName());
    query.setSQL(statement(blogListId, kind, period, publishedOnly));
    // The rows go into the existing table, so the cursors and the model stay attached to it. The
    // computed columns follow those of the statement.
    query.setTarget(cdsBlogPostTable, computedFields());
    query.open();
    // The indexes name columns that exist only after the first load. The check keeps later loads
    // from defining them twice.
    if (!cdsBlogPostTable->indexDef(kPostDateTimeSort)) {
        cdsBlogPostTable->addIndexDef({kPostDateTimeSort, QStringLiteral("PostDateTime;PQZJAR_ARTICLE_TITLE"), QStringLiteral("PostDateTime"), {},
                                       pv::IndexDef::CaseInsensitive});
        cdsBlogPostTable->addIndexDef({kPageOrderSort, QStringLiteral("PQZJPP_TYPE;PQZJPP_ORDER;PQZJAR_ARTICLE_TITLE;PostDateTime"),
                                       QStringLiteral("PQZJPP_TYPE"), {}, pv::IndexDef::CaseInsensitive});
    }
    cdsBlogPost->setIndexName(kind == 1 ? kPageOrderSort : kPostDateTimeSort);
    // When the remembered post is not in the new list, the first row becomes current.
    if (!hadRow || !cdsBlogPost->locate(kId, DataValue(remembered)))
        cdsBlogPost->first();
    // The main page row does not come from the database, so each load has to put it back.
    if (ShowMainPageRow)
        SetShowMainPageRow(true);
}

// Repeats in memory the test the statement makes in SQL, so both must agree on what each period
// number means.
bool TdmBlogPost::MatchesPeriod(double postDateTime) const
{
    const QDate t = today();
    const QDate d = pv::toQDate(std::floor(postDateTime));
    // Positive for past days and negative for future ones. With today 10 March, period 2 takes 4
    // March (6 days) but neither 3 March (7) nor 11 March (-1).
    const qint64 days = d.daysTo(t);
    switch (Period) {
    case 0: return days == 0;
    case 1: return days == 1;
    case 2: return days >= 0 && days < 7;
    case 3: return d.year() == t.year() && d.month() == t.month();
    case 4: {
        // Handles the turn of the year, January giving December of the year before. From 31 March
        // Qt falls back to the last day of February, so no month is skipped.
        const QDate previous = t.addMonths(-1);
        return d.year() == previous.year() && d.month() == previous.month();
    }
    case 5: return d.year() == t.year();
    case 6: return d.year() == t.year() - 1;
    default: return true;
    }
}

bool TdmBlogPost::readStoredRow(std::int64_t postPropertyId, StoredRow& row) const
{
    if (!dmQessikDB || cdsBlogPostTable->fieldCount() == 0)
        return false;
    try {
        pv::SqlQuery query(dmQessikDB->connectionName());
        // Kind, period and publication are left open because PostChanged has already tested them;
        // only the blog and the post's id narrow the read.
        query.setSQL(statement(BlogListId, -1, PvBlogPostPeriod::All, false)
                     + QString::asprintf(" and PV_QZJ_POST_PROPERTY.PQZJPP_ID = %lld", static_cast<long long>(postPropertyId)));
        query.open();
        pv::DataCursor& c = query.cursor();
        if (c.isEmpty())
            return false;
        const pv::DataTable& source = *query.table();
        row.values.assign(size_t(cdsBlogPostTable->fieldCount()), DataValue());
        for (int i = 0; i < cdsBlogPostTable->fieldCount(); ++i) {
            const DataField& f = cdsBlogPostTable->field(i);
            if (!f.isStored())
                continue;
            // Fields are matched by name, not position. One missing from the result stays null and
            // is skipped when the row is written.
            const int from = source.fieldIndex(f.name);
            if (from >= 0)
                row.values[size_t(i)] = c.value(from);
        }
        return true;
    } catch (const std::exception&) {
        // the notice's own values stand in
        return false;
    }
}

void TdmBlogPost::PostChanged(const TPvQjDBBlogPostRec& post)
{
    // Pages count as kind 1 and posts as kind 0, so a list loaded with another kind takes no
    // notices.
    if (cdsBlogPostTable->fieldCount() == 0 || post.BlogListId != BlogListId || (post.IsPage ? 1 : 0) != PostKind
        || !MatchesPeriod(post.PostDateTime))
        return;
    // Searches the table directly, which moves no cursor.
    const bool listed = cdsBlogPostTable->findRow(kId, {DataValue(qint64(post.Id))}).has_value();
    // a list of published posts does not take one that left its blog
    if (PublishedOnly && post.PostId.trimmed().isEmpty()) {
        if (listed)
            RemovePostRow(post.Id);
        return;
    }
    // A listed row already has its entry's columns, so the database is not read again.
    if (listed) {
        upsertPostRow(post, nullptr);
        return;
    }
    // A new row needs the title and other entry columns, which the notice does not supply. If they
    // cannot be read, upsertPostRow fills in defaults.
    StoredRow stored;
    upsertPostRow(post, readStoredRow(post.Id, stored) ? &stored : nullptr);
}

void TdmBlogPost::upsertPostRow(const TPvQjDBBlogPostRec& post, const StoredRow* stored)
{
    pv::DataCursor& c = *cdsBlogPostProcess;
    ControlsOff off{&c};
    // Date and time are stored apart: 45000.75 becomes 45000 and 0.75.
    const double date = std::floor(post.PostDateTime);
    const double time = post.PostDateTime - date;
    if (c.locate(kId, DataValue(qint64(post.Id)))) {
        // a listed row changes only in its post's columns: the entry's stay as read
        c.edit();
    } else {
        c.append();
        c.setValue(kId, qint64(post.Id));
        if (stored) {
            // Computed fields cannot be written, and null values are left out.
            for (int i = 0; i < cdsBlogPostTable->fieldCount(); ++i)
                if (cdsBlogPostTable->field(i).isStored() && !stored->values[size_t(i)].isNull())
                    c.setValue(i, stored->values[size_t(i)]);
        } else {
            const double now = pv::Now();
            const double today = std::floor(now);
            c.setValue(QStringLiteral("PQZJAR_ARTICLE_TYPE"), 0);
            c.setValue(QStringLiteral("PQZJAR_READ_ONLY"), QStringLiteral("N"));
            c.setValue(QStringLiteral("PQZJAR_DRAFT"), QStringLiteral("N"));
            c.setValue(QStringLiteral("PQZJAR_LOCK"), QStringLiteral("N"));
            c.setValue(QStringLiteral("PQZJPP_USE_FOR_PING"), QStringLiteral("N"));
            c.setValue(QStringLiteral("PQZJPP_GUID"), QString());
            c.setValue(QStringLiteral("PQZJAR_ARTICLE_TITLE"), QString());
            c.setValue(QStringLiteral("PQZJAR_PQZJAG_ID"), 0);
            for (const char* f : {"PQZJAR_ARTICLE_DATE", "PQZJAR_DATE_CREATED", "PQZJAR_DATE_MODIFIED"})
                c.setValue(QLatin1String(f), today);
            for (const char* f : {"PQZJAR_TIME_CREATED", "PQZJAR_TIME_MODIFIED"})
                c.setValue(QLatin1String(f), now - today);
        }
    }
    // Written after the stored row, so the notice's values win where both have one.
    c.setValue(QStringLiteral("PQZJPP_PID"), qint64(post.ParentRowId));
    c.setValue(QStringLiteral("PQZJPP_POST_ID"), post.PostId);
    c.setValue(QStringLiteral("PQZJPP_TYPE"), post.IsPage ? 1 : 0);
    c.setValue(QStringLiteral("PQZJPP_POST_DATE"), date);
    c.setValue(QStringLiteral("PQZJPP_POST_TIME"), time);
    c.setValue(QStringLiteral("PQZJPP_PQZJAR_ID"), qint64(post.ArticleId));
    c.setValue(QStringLiteral("PQZJAR_ID"), qint64(post.ArticleId));
    c.setValue(QStringLiteral("PQZJPP_PQZJBL_ID"), qint64(post.BlogListId));
    c.setValue(QStringLiteral("PQZJPP_ORDER"), post.PageOrder);
    c.post();
}

void TdmBlogPost::SetShowMainPageRow(bool show)
{
    // Remembered even before the first load, which then adds the row itself.
    ShowMainPageRow = show;
    if (cdsBlogPostTable->fieldCount() == 0)
        return;
    pv::DataCursor& c = *cdsBlogPostProcess;
    ControlsOff off{&c};
    // The row has a fixed id, so an existing one is edited and repeated calls do not add a second.
    const bool listed = c.locate(kId, DataValue(kMainPageRowId));
    if (!show) {
        if (listed)
            c.deleteRecord();
        return;
    }
    const double now = pv::Now();
    const double today = std::floor(now);
    if (listed)
        c.edit();
    else
        c.append();
    c.setValue(kId, kMainPageRowId);
    c.setValue(QStringLiteral("PQZJPP_PID"), 0);
    c.setValue(QStringLiteral("PQZJPP_POST_ID"), QString());
    c.setValue(QStringLiteral("PQZJPP_TYPE"), kMainPageKind);
    c.setValue(QStringLiteral("PQZJPP_POST_DATE"), today);
    c.setValue(QStringLiteral("PQZJPP_POST_TIME"), now - today);
    c.setValue(QStringLiteral("PQZJPP_PQZJAR_ID"), 0);
    c.setValue(QStringLiteral("PQZJAR_ID"), 0);
    c.setValue(QStringLiteral("PQZJAR_PQZJAG_ID"), 0);
    c.setValue(QStringLiteral("PQZJPP_PQZJBL_ID"), 0);
    c.setValue(QStringLiteral("PQZJPP_GUID"), QString());
    c.setValue(QStringLiteral("PQZJPP_USE_FOR_PING"), QStringLiteral("N"));
    c.setValue(QStringLiteral("PQZJPP_ORDER"), 0);
    c.setValue(QStringLiteral("PQZJAR_ARTICLE_TITLE"), QStringLiteral("Main Page (no parent)"));
    c.setValue(QStringLiteral("PQZJAR_ARTICLE_TYPE"), 0);
    c.setValue(QStringLiteral("PQZJAR_READ_ONLY"), QStringLiteral("N"));
    c.setValue(QStringLiteral("PQZJAR_DRAFT"), QStringLiteral("N"));
    c.setValue(QStringLiteral("PQZJAR_LOCK"), QStringLiteral("N"));
    for (const char* f : {"PQZJAR_ARTICLE_DATE", "PQZJAR_DATE_CREATED", "PQZJAR_DATE_MODIFIED"})
        c.setValue(QLatin1String(f), today);
    for (const char* f : {"PQZJAR_TIME_CREATED", "PQZJAR_TIME_MODIFIED"})
        c.setValue(QLatin1String(f), now - today);
    c.post();
}

void TdmBlogPost::GotoFirst()
{
    cdsBlogPost->first();
}

bool TdmBlogPost::LocatePost(std::int64_t postPropertyId)
{
    if (cdsBlogPostTable->fieldCount() == 0)
        return false;
    // Moves the list's own current row, with its views held back during the search.
    ControlsOff off{cdsBlogPost.get()};
    return cdsBlogPost->locate(kId, DataValue(qint64(postPropertyId)));
}

void TdmBlogPost::RemovePostRow(std::int64_t postPropertyId)
{
    if (cdsBlogPostTable->fieldCount() == 0)
        return;
    // Takes the row out of memory only; nothing is deleted in the database.
    if (cdsBlogPostProcess->locate(kId, DataValue(qint64(postPropertyId))))
        cdsBlogPostProcess->deleteRecord();
}

void TdmBlogPost::GetCurrentPageInfo(TPvJPageInfoRec& info) const
{
    // Reset first, so a caller sees empty values when there is no current row or it is not a page.
    info = {};
    // The field count comes first, since the type column cannot be read before a load.
    if (cdsBlogPostTable->fieldCount() == 0 || cdsBlogPost->isEmpty() || cdsBlogPost->asInteger(QStringLiteral("PQZJPP_TYPE")) != 1)
        return;
    info.Id = std::int32_t(cdsBlogPost->asInteger(kId));
    info.ServerId = cdsBlogPost->asString(QStringLiteral("PQZJPP_POST_ID")).trimmed();
    info.Title = cdsBlogPost->asString(QStringLiteral("PQZJAR_ARTICLE_TITLE"));
}

QString TdmBlogPost::GetFocusedArticleTitle() const
{
    if (cdsBlogPostTable->fieldCount() == 0 || cdsBlogPost->isEmpty())
        return {};
    return cdsBlogPost->asString(QStringLiteral("PQZJAR_ARTICLE_TITLE"));
}

std::int32_t TdmBlogPost::GetArticleIdOfPost(std::int64_t postPropertyId) const
{
    if (cdsBlogPostTable->fieldCount() == 0)
        return 0;
    // Looks in the table, not through a cursor, so the current row stays. A post that is not
    // listed gives 0.
    const auto row = cdsBlogPostTable->findRow(kId, {DataValue(qint64(postPropertyId))});
    return row ? std::int32_t(cdsBlogPostTable->record(*row).asInteger(QStringLiteral("PQZJPP_PQZJAR_ID"))) : 0;
}

std::int32_t TdmBlogPost::CountAccountPosts(std::int32_t accountId)
{
    if (!dmQessikDB || !dmQessikDB->DBTask())
        return 0;
    TPvQjExecResultRec r;
    // Counts in the store, not in the loaded list, so the list's period and kind have no effect.
    const std::int32_t n = dmQessikDB->DBTask()->BlogPost()->CountAccountPosts(accountId, r);
    return r.Failed ? 0 : n;
}

std::int32_t TdmBlogPost::CountBlogListPosts(std::int32_t blogListId)
{
    if (!dmQessikDB || !dmQessikDB->DBTask())
        return 0;
    TPvQjExecResultRec r;
    const std::int32_t n = dmQessikDB->DBTask()->BlogPost()->CountBlogListPosts(blogListId, r);
    // 0 also stands for a failed count or a closed database, so it does not prove that the blog
    // has no posts.
    return r.Failed ? 0 : n;
}
