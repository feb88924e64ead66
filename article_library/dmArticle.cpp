/*
 * Keeps the entries and their collections in step between the database and in-memory tables that
 * cursors show. Version steps first seed and rework the stored rows; LoadData then fills the
 * tables in a fixed order, since later loads use earlier ones. The list loaders build a select and
 * send it through openArticles into one shared article table. Changes go to the database through
 * execute or the store interface and are mirrored in the rows at hand, so no full reload is
 * needed. A save passes through ArticleSaved, which updates the recent list and date index before
 * it tells the view and the observers.
 */
#include "article_library/dmArticle.h"

#include "core/ObjStringUtils.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/HourglassCursor.h"
#include "core/db/PvSQLHelper.h"
#include "article_library/dmArticleMonthViewMode.h"
#include "platform/data/DataCursor.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

TdmArticle* dmArticle = nullptr;

namespace {

// A collection row with a fixed negative id. The type matters more than the name:
// kCollectionFilter hides types 3 and 5, UpgradeVersion18 walks folders of type 2, and
// LoadCollections looks for types 1 and 5.
struct BuiltInCollection {
    int id;
    int parent; // 0: none
    int type;
    const char* name;
};

// The collections of step 1; -2 is renamed at step 9.
const BuiltInCollection kVersion1Collections[] = {
    {-1, 0, 0, "My Entries"}, {-2, 0, 1, "Unclassified"}, {-3, -1, 2, "Entries"},       {-4, -1, 2, "Jotaras"},
    {-5, -1, 2, "Lyrics"},    {-6, -1, 2, "News"},        {-7, -1, 2, "Personal"},      {-8, 0, 3, "Unsaved Entries"},
};
// Kept out of kVersion1Collections because these two belong to later steps: the notes to step 9,
// the drafts to step 14.
const BuiltInCollection kNotes = {-9, 0, 4, "My Notes"};
const BuiltInCollection kDrafts = {TdmArticle::kDraftsId, 0, 5, "My Drafts"};

// Inserts the collection when no row has its id; a stored one is left as it is.
void writeBuiltInCollection(TdmQessikDB& db, const BuiltInCollection& c)
{
    if (!db.Select(QStringLiteral("select 1 from PV_QZJ_ARTICLE_GROUP where PQZJAG_ID = ?"), {c.id}).isEmpty())
        return;
    // Date and time are read once, so a new row carries the same stamp as created and modified.
    const QDate today = QDate::currentDate();
    const QTime now = QTime::currentTime();
    // Parent 0 is bound as a typed null, because a top-level collection has no parent row to refer
    // to.
    db.Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_PID, PQZJAG_TYPE, PQZJAG_DATE_CREATED, "
                              "PQZJAG_TIME_CREATED, PQZJAG_DATE_MODIFIED, PQZJAG_TIME_MODIFIED) values (?, ?, ?, ?, ?, ?, ?, ?)"),
               {c.id, QString::fromUtf8(c.name), c.parent == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(c.parent), c.type, today,
                now, today, now});
}

} // namespace

void TdmArticle::SeedBuiltInGroups(TdmQessikDB& db)
{
    // The array lists -1 ahead of its children -3 to -7, so the parent row is in place before rows
    // that point to it.
    for (const BuiltInCollection& c : kVersion1Collections)
        writeBuiltInCollection(db, c);
}

void TdmArticle::AddVersion9Groups(TdmQessikDB& db)
{
    // The old name is part of the condition: a collection -2 that now has some other name keeps
    // it, and running the step again changes nothing.
    db.Execute(QStringLiteral("update PV_QZJ_ARTICLE_GROUP set PQZJAG_NAME = ?, PQZJAG_DATE_MODIFIED = ?, PQZJAG_TIME_MODIFIED = ? "
                              "where PQZJAG_ID = ? and PQZJAG_NAME = ?"),
               {QStringLiteral("Unclassified Entries"), QDate::currentDate(), QTime::currentTime(), kUnclassifiedId,
                QStringLiteral("Unclassified")});
    writeBuiltInCollection(db, kNotes);
}

void TdmArticle::AddDraftsGroup(TdmQessikDB& db)
{
    writeBuiltInCollection(db, kDrafts);
}

void TdmArticle::UpgradeVersion17(TdmQessikDB& db)
{
    // RenewGuids answers a count of clashes and the loop shows the message once for each: 2 gives
    // two messages, 0 gives none.
    for (int clash = db.RenewGuids(QStringLiteral("PV_QZJ_ARTICLE"), QStringLiteral("PQZJAR_ID"), QStringLiteral("PQZJAR_GUID")); clash > 0; --clash)
        ShowErrorMessage(QStringLiteral("Primary key existed"));
}

void TdmArticle::UpgradeVersion18(TdmQessikDB& db)
{
    // The keywords of the articles' blog properties become tags of the articles.
    for (const QVariantList& row : db.Select(QStringLiteral("select PQZJABP_PQZJAR_ID, PQZJABP_KEYWORD from PV_QZJ_ARTICLE_BLOG_PROP "
                                                            "where PQZJABP_KEYWORD is not null"))) {
        // The keyword column can arrive as raw bytes or as text; bytes are read as UTF-8 so that
        // both forms reach SplitKeywords as a proper string.
        const QString text = row.value(1).typeId() == QMetaType::QByteArray ? QString::fromUtf8(row.value(1).toByteArray())
                                                                               : row.value(1).toString();
        QStringList tags;
        TObjStringUtils::SplitKeywords(text, tags);
        // The insert selects from RDB$DATABASE, Firebird's table with exactly one row, so it adds
        // one tag or, when the "not exists" fails, none. Cutting the tag to 100 characters matches
        // the cast, so a long keyword is compared in the same form in which it is stored.
        for (QString tag : tags) {
            // Trimming comes before the test for empty, so a keyword made of spaces adds no tag.
            tag = tag.trimmed();
            if (tag.isEmpty())
                continue;
            // A tag the article has already (in any letter case) stays once.
            db.Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_TAG (PQZJAT_PQZJAR_ID, PQZJAT_TAG_NAME) select ?, cast(? as varchar(100)) "
                                      "from RDB$DATABASE where not exists (select 1 from PV_QZJ_ARTICLE_TAG where PQZJAT_PQZJAR_ID = ? "
                                      "and PQZJAT_TAG_NAME collate UNICODE_ENUS_CI = cast(? as varchar(100)))"),
                       {row.value(0), tag.left(100), row.value(0), tag.left(100)});
        }
    }

    // Folders at any depth below "My Drafts", whatever their order: their entries and those filed
    // in "My Drafts" itself become drafts in "Unclassified Entries"; the folders go (children
    // first, so no entry is lost through the folder key's cascade).
    QHash<qlonglong, qlonglong> parentOf;
    // A null parent becomes 0. The walk below stops at the first id that is not among these
    // folders, which is how it ends for a folder outside "My Drafts".
    for (const QVariantList& row : db.Select(QStringLiteral("select PQZJAG_ID, PQZJAG_PID from PV_QZJ_ARTICLE_GROUP where PQZJAG_TYPE = 2")))
        parentOf.insert(row.value(0).toLongLong(), row.value(1).isNull() ? 0 : row.value(1).toLongLong());
    QList<QPair<int, qlonglong>> belowDrafts; // depth, folder
    // Climbs from each folder to its ancestors and counts the steps. With folder 30 in 20, 20 in
    // 10 and 10 in "My Drafts", the walk from 30 passes 20 and 10 and stores depth 3; folder 20
    // gets 2 and folder 10 gets 1.
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        QSet<qlonglong> seen; // a damaged tree with a cycle ends the walk
        qlonglong parent = it.value();
        int depth = 1;
        while (parent != kDraftsId && parentOf.contains(parent) && !seen.contains(parent)) {
            seen.insert(parent);
            parent = parentOf.value(parent);
            ++depth;
        }
        // A walk that ended at another id or in a cycle did not reach "My Drafts", so that folder
        // and its entries stay as they are.
        if (parent == kDraftsId)
            belowDrafts.append({depth, it.key()});
    }
    // The entries must be moved before any folder is deleted. This statement takes those filed
    // directly in "My Drafts", the loop after it those in the folders below.
    db.Execute(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_PQZJAG_ID = ?, PQZJAR_DRAFT = 'Y' where PQZJAR_PQZJAG_ID = ?"),
               {kUnclassifiedId, kDraftsId});
    for (const auto& folder : belowDrafts)
        db.Execute(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_PQZJAG_ID = ?, PQZJAR_DRAFT = 'Y' where PQZJAR_PQZJAG_ID = ?"),
                   {kUnclassifiedId, folder.second});
    // Deepest first: of the depths 3, 2 and 1 in the example above, folder 30 goes before 20 and
    // 20 before 10. "My Drafts" itself is not in the list and stays.
    std::sort(belowDrafts.begin(), belowDrafts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& folder : belowDrafts)
        db.Execute(QStringLiteral("delete from PV_QZJ_ARTICLE_GROUP where PQZJAG_ID = ?"), {folder.second});
}

// Binds the steps to their version numbers. Each lambda ignores the number it is handed, since it
// serves one step. The three steps that write built-in collections pass true as the last argument;
// the two that rework stored entries leave it at its default.
void TdmArticle::RegisterVersionSteps()
{
    TdmQessikDB::RegisterVersionStep(1, [](TdmQessikDB& db, int) { SeedBuiltInGroups(db); }, true);
    TdmQessikDB::RegisterVersionStep(9, [](TdmQessikDB& db, int) { AddVersion9Groups(db); }, true);
    TdmQessikDB::RegisterVersionStep(14, [](TdmQessikDB& db, int) { AddDraftsGroup(db); }, true);
    TdmQessikDB::RegisterVersionStep(17, [](TdmQessikDB& db, int) { UpgradeVersion17(db); });
    TdmQessikDB::RegisterVersionStep(18, [](TdmQessikDB& db, int) { UpgradeVersion18(db); });
}

// ---------------------------------------------------------------------------------------------
// The module

namespace {

using pv::DataCursor;
using pv::DataField;
using pv::DataRecord;
using pv::DataTable;
using pv::DataValue;
using pv::FieldType;

// Marks "no date or time" in a double. UpdateArticleRow turns it into a null time, and
// recentSinceDay answers it when it has no day to offer.
constexpr double kNoDateTime = -70000.0;
// The one length of the recent list: the store's query, the trimming in ArticleSaved and the
// fallback in LoadRecentList all use it and must agree.
constexpr int kRecentCount = 10;

// Dates are held as days since 30 December 1899, with the time of day as the fraction. Floor drops
// the time, also below zero: 2.75 gives 1 January 1900 and -0.25 gives 29 December 1899.
QDate dateOf(double dateTime)
{
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(dateTime)));
}

// The inverse of dateOf for whole days; the result has no fraction, so a time can be added to it.
double dayOf(const QDate& date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

// The time of day as a fraction of 86400000 milliseconds: 18:00 is 0.75. Added to dayOf it gives a
// full time stamp.
double nowTime()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 86400000.0;
}

// Turns the fraction back into a time. Rounding can reach the full 86400000 milliseconds, as
// 0.9999999999 does, which is no valid time of day; the remainder makes that midnight.
QVariant timeOf(double fraction)
{
    return QTime::fromMSecsSinceStartOfDay(int(std::lround((fraction - std::floor(fraction)) * 86400000.0)) % 86400000);
}

// A null that still has the int type, for binding a missing parent collection.
QVariant nullInt()
{
    return QVariant(QMetaType::fromType<int>());
}

// The flag columns hold 'Y' or 'N', and the readers test for "Y", so anything else counts as off.
QString yn(bool on)
{
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}

// Disables the controls of the cursors for the scope (enabled again in all cases).
class ControlsOff {
public:
    // The pointers are copied into a vector because the array behind an initializer list does not
    // outlive the declaration. The cursors themselves must outlive the scope. Scopes may nest on
    // one cursor, as LoadCollections and SaveCollectionRow do, so every disable here is paired
    // with one enable.
    explicit ControlsOff(std::initializer_list<DataCursor*> cursors) : m_cursors(cursors)
    {
        for (DataCursor* c : m_cursors)
            if (c)
                c->disableControls();
    }
    ~ControlsOff()
    {
        for (DataCursor* c : m_cursors)
            if (c)
                c->enableControls();
    }

private:
    std::vector<DataCursor*> m_cursors;
};

// Fields added to the columns of a list query. The calculated ones read columns such as
// PQZJAR_DRAFT, PQZJAR_POST_COUNT and PQZJAR_ARTICLE_TIME by name, so a column dropped from
// ListStatement must not be one they use.
std::vector<DataField> articleExtraFields(const std::shared_ptr<DataTable>& collections)
{
    std::vector<DataField> f;
    f.emplace_back(QStringLiteral("ArticlePreview"), FieldType::WideString, 500);
    f.push_back(DataField::calculated(QStringLiteral("FileState"), FieldType::Integer, [](const DataRecord&) { return DataValue(1); }));
    f.push_back(DataField::calculated(QStringLiteral("EnableEvent"), FieldType::Integer, [](const DataRecord&) { return DataValue(1); }));
    f.push_back(DataField::calculated(QStringLiteral("DraftIconIndex"), FieldType::Integer, [](const DataRecord& r) {
        return DataValue(r.asString(QStringLiteral("PQZJAR_DRAFT")) == QLatin1String("Y") ? 1 : 0);
    }));
    f.push_back(DataField::calculated(QStringLiteral("LockIconIndex"), FieldType::Integer, [](const DataRecord& r) {
        return DataValue(r.asString(QStringLiteral("PQZJAR_LOCK")) == QLatin1String("Y") ? 1 : 0);
    }));
    // The stored status counts only for an entry with posts: status 4 with a post count of 2 shows
    // 4, while the same status with a null or zero count shows 0.
    f.push_back(DataField::calculated(QStringLiteral("ProcessedPublishStatus"), FieldType::Integer, [](const DataRecord& r) {
        const DataValue posts = r.value(QStringLiteral("PQZJAR_POST_COUNT"));
        return posts.isNull() || posts.toInt() <= 0 ? DataValue(0) : DataValue(r.asInteger(QStringLiteral("PQZJAR_PUBLISH_STATUS")));
    }));
    // Adds the day number and the fraction of the day, which gives one value that sorts by date
    // and then time.
    f.push_back(DataField::calculated(QStringLiteral("LastModified"), FieldType::DateTime, [](const DataRecord& r) {
        return DataValue(r.asFloat(QStringLiteral("PQZJAR_DATE_MODIFIED")) + r.asFloat(QStringLiteral("PQZJAR_TIME_MODIFIED")));
    }));
    f.push_back(DataField::calculated(QStringLiteral("ArticleDateTime"), FieldType::DateTime, [](const DataRecord& r) {
        return DataValue(r.asFloat(QStringLiteral("PQZJAR_ARTICLE_DATE")) + r.asFloat(QStringLiteral("PQZJAR_ARTICLE_TIME")));
    }));
    // Types 50 and 51 are mapped to 0 and 1; any other type passes through unchanged, so 50 and a
    // stored 0 give the same format.
    f.push_back(DataField::calculated(QStringLiteral("ArticleFormat"), FieldType::Integer, [](const DataRecord& r) {
        const qint64 type = r.asInteger(QStringLiteral("PQZJAR_ARTICLE_TYPE"));
        return DataValue(type == 50 ? 0 : type == 51 ? 1 : type);
    }));
    // Both lookups go from the entry's collection id to the in-memory collection table, so the
    // select needs no join for the name and the type.
    f.push_back(DataField::lookup(QStringLiteral("CollectionName"), FieldType::WideString, collections, QStringLiteral("PQZJAR_PQZJAG_ID"),
                                  QStringLiteral("PQZJAG_ID"), QStringLiteral("PQZJAG_NAME")));
    f.push_back(DataField::lookup(QStringLiteral("CollectionType"), FieldType::Integer, collections, QStringLiteral("PQZJAR_PQZJAG_ID"),
                                  QStringLiteral("PQZJAG_ID"), QStringLiteral("PQZJAG_TYPE")));
    return f;
}

// A fixed rank for built-in collections, from -1 with 1 to -8 with 5. Every other id gets 0, the
// lowest value, so the ones not listed share a rank.
int sortFieldOf(qint64 id)
{
    switch (id) {
    case -1: return 1;
    case -10: return 2;
    case -9: return 3;
    case -2: return 4;
    case -8: return 5;
    default: return 0;
    }
}

// The day of the count-th newest modification in the date index: any day is a sound lower
// bound for the store (it reads every entry when fewer than count lie after it), a close one
// lets it use the date index. kNoDateTime when the index holds fewer dates.
double recentSinceDay(const DataTable& dates, int count)
{
    const int field = dates.fieldIndex(QStringLiteral("PQZJAR_DATE_MODIFIED"));
    // Fewer rows than asked for cannot hold a count-th newest date, and a count of zero or less
    // would give a negative position below.
    if (field < 0 || count <= 0 || dates.rowCount() < count)
        return kNoDateTime;
    std::vector<double> days;
    days.reserve(size_t(dates.rowCount()));
    // Rows without a modification date are left out, as they cannot take part in the ranking.
    for (const pv::RowId id : dates.rowIds()) {
        const DataValue* row = dates.rowValues(id);
        if (row && !row[field].isNull())
            days.push_back(std::floor(row[field].toFloat()));
    }
    // Tested again because rows without a date were dropped; otherwise the position used next
    // could lie outside the vector.
    if (int(days.size()) < count)
        return kNoDateTime;
    // Puts the count-th largest day at position count - 1 without sorting the rest. For the days
    // 5, 9, 7, 9 and a count of 3 the descending order is 9, 9, 7, 5, so the answer is 7; equal
    // days count separately.
    std::nth_element(days.begin(), days.begin() + (count - 1), days.end(), std::greater<double>());
    return days[size_t(count - 1)];
}

// Leaves out the collections of unsaved entries (3) and of drafts (5). LoadData sets it on two of
// the three collection cursors; SaveCollectionRow works on the clone, which does not get it there.
const QString kCollectionFilter = QStringLiteral("PQZJAG_TYPE <> %1 and PQZJAG_TYPE <> %2").arg(3).arg(5);

} // namespace

TdmArticle::TdmArticle()
{
    // Three cursors share one table: a changed row is the same row for all of them, while each
    // keeps its own position and filter.
    cdsArticleCategoryFullData = DataTable::create();
    cdsArticleCategory = std::make_unique<DataCursor>(cdsArticleCategoryFullData);
    cdsArticleCategoryChoose = std::make_unique<DataCursor>(cdsArticleCategoryFullData);
    cdsArticleCategoryClone = std::make_unique<DataCursor>(cdsArticleCategoryFullData);

    // Made without fields; the first list query brings them. Until then fieldCount() is 0, which
    // the row methods test before they look for an entry.
    cdsArticleTable = DataTable::create();
    cdsArticle = std::make_unique<DataCursor>(cdsArticleTable);
    cdsArticleClone = std::make_unique<DataCursor>(cdsArticleTable);

    // This table has fixed fields from the start, so UpdateDateIndex can add an entry by field
    // name. LoadDateIndex selects columns of the same names.
    cdsAllArticleByDateTable = DataTable::create(
        {DataField(QStringLiteral("PQZJAR_ID"), FieldType::Integer), DataField(QStringLiteral("PQZJAR_PQZJAG_ID"), FieldType::Integer),
         DataField(QStringLiteral("PQZJAR_ARTICLE_DATE"), FieldType::DateTime), DataField(QStringLiteral("PQZJAR_DATE_MODIFIED"), FieldType::DateTime),
         DataField(QStringLiteral("EventType"), FieldType::Integer), DataField(QStringLiteral("EventOptions"), FieldType::Integer)});
    cdsAllArticleByDate = std::make_unique<DataCursor>(cdsAllArticleByDateTable);

    cdsArticleUnsaveTable = DataTable::create();
    cdsArticleUnsave = std::make_unique<DataCursor>(cdsArticleUnsaveTable);
    cdsArticleUnsaveClone = std::make_unique<DataCursor>(cdsArticleUnsaveTable);

    auto toPublish = DataTable::create({DataField(QStringLiteral("ArticleId"), FieldType::Integer),
                                        DataField(QStringLiteral("ArticleTitle"), FieldType::WideString, 254),
                                        DataField(QStringLiteral("IsDraft"), FieldType::Boolean), DataField(QStringLiteral("IsLock"), FieldType::Boolean),
                                        DataField(QStringLiteral("PublishDateTime"), FieldType::DateTime)});
    // The index sorts by publishing time, latest first, and the cursor below is switched to it by
    // name.
    toPublish->addIndexDef({QStringLiteral("DatePublishSort"), QStringLiteral("PublishDateTime"), {}, {}, pv::IndexDef::Descending});
    cdsArticleToPublish = std::make_unique<DataCursor>(toPublish);
    cdsArticleToPublish->setIndexName(QStringLiteral("DatePublishSort"));

    // The order of these three fields is relied on: LoadRecentArticles and ArticleSaved add rows
    // by position, and LoadRecentList reads positions 0 and 1 as id and title.
    auto recent = DataTable::create({DataField(QStringLiteral("PQZJAR_ID"), FieldType::Integer),
                                     DataField(QStringLiteral("PQZJAR_ARTICLE_TITLE"), FieldType::WideString, 254),
                                     DataField(QStringLiteral("LastModifiedDateTime"), FieldType::DateTime)});
    recent->addIndexDef({QStringLiteral("RecentSort"), QStringLiteral("LastModifiedDateTime"), {}, {}, pv::IndexDef::Descending});
    cdsMostRecentArticleUI = std::make_unique<DataCursor>(recent);
    cdsMostRecentArticleUI->setIndexName(QStringLiteral("RecentSort")); // newest first
}

TdmArticle::~TdmArticle()
{
    m_store = nullptr;
}

// Throws when there is no database, so callers can use the reference without a test.
// GetArticleStore answers null instead and leaves the choice to its caller.
TdmQessikDB& TdmArticle::db() const
{
    if (!dmQessikDB)
        throw pv::EDatabaseError(QStringLiteral("Database not connected."));
    return *dmQessikDB;
}

// Fetched on first use and kept from then on. It may be null while the database or its task is
// missing, and the callers differ: AssignArticleTag throws, SetPublishStatus does nothing and
// DeleteArticles lists the entry as failed.
IPvQjDBTaskArticle* TdmArticle::GetArticleStore()
{
    if (!m_store && dmQessikDB && dmQessikDB->DBTask())
        m_store = dmQessikDB->DBTask()->Article();
    return m_store.get();
}

// Runs one statement as a unit: it is committed at once or rolled back. The exception goes on to
// the caller, so the steps the caller has after this call are skipped.
void TdmArticle::execute(const QString& sql, const QVariantList& params)
{
    TdmQessikDB& d = db();
    try {
        d.Execute(sql, params);
        d.Commit();
    } catch (...) {
        d.Rollback();
        throw;
    }
}

// Reads the result under the name "count", which Firebird gives to a count without an alias, so
// the selects passed in must not rename it. No row counts as 0.
int TdmArticle::count(const QString& sql, const QVariantMap& params)
{
    pv::SqlQuery q(db().connectionName());
    q.setSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.open();
    return q.cursor().isEmpty() ? 0 : int(q.cursor().asInteger(QStringLiteral("count")));
}

// The order matters: LoadRecentArticles takes its lower bound from the date index, and
// LoadRecentList copies what LoadRecentArticles found.
void TdmArticle::LoadData()
{
    ++LoadCount;
    LoadDateIndex();
    LoadCollections();
    LoadRecentArticles();
    // The unsaved set gets its fields on the first load; later loads find them in place and only
    // drop the rows.
    if (cdsArticleUnsaveTable->fieldCount() == 0) {
        // The article columns plus the unsaved set's own.
        pv::SqlQuery q(db().connectionName());
        // The condition 1 = 0 matches no row, so the query delivers the column definitions without
        // reading an entry.
        q.setSQL(ArticleStatement() + QStringLiteral(" where 1 = 0"));
        q.open();
        std::vector<DataField> fields = q.table()->fields();
        fields.emplace_back(QStringLiteral("PQZJAR_BLOG_QUEUE"), FieldType::WideString, 1);
        fields.emplace_back(QStringLiteral("PostExist"), FieldType::Boolean);
        fields.emplace_back(QStringLiteral("CollectionName"), FieldType::WideString, 50);
        fields.emplace_back(QStringLiteral("CollectionType"), FieldType::Integer);
        fields.emplace_back(QStringLiteral("DraftIconIndex"), FieldType::Integer);
        fields.emplace_back(QStringLiteral("LockIconIndex"), FieldType::Integer);
        cdsArticleUnsaveTable->setFields(std::move(fields));
    } else {
        cdsArticleUnsaveTable->emptyTable();
    }
    for (DataCursor* c : {cdsArticleCategory.get(), cdsArticleCategoryChoose.get()}) {
        c->setFilter(kCollectionFilter);
        c->setFiltered(true);
    }
    // Comes last because it depends on whether LoadRecentArticles succeeded.
    LoadRecentList();
}

const QString& TdmArticle::ArticleStatement()
{
    // The entry text is selected as a null blob: the table has the column, but no text is read for
    // the listed rows. There is no condition at the end, so callers can append their own.
    static const QString text = QStringLiteral(
        "select cast(PV_QZJ_ARTICLE.PQZJAR_ID as Integer) as PQZJAR_ID, cast(PV_QZJ_ARTICLE.PQZJAR_PQZJAG_ID as Integer) as PQZJAR_PQZJAG_ID, "
        "cast(PV_QZJ_ARTICLE.PQZJAR_PQZJS_ID as Integer) as PQZJAR_PQZJS_ID, PV_QZJ_ARTICLE.PQZJAR_ARTICLE_TITLE, "
        "cast(NULL as blob sub_type 1 segment size 512) as PQZJAR_ARTICLE_TEXT, PV_QZJ_ARTICLE.PQZJAR_ARTICLE_TYPE, PV_QZJ_ARTICLE.PQZJAR_MOOD, "
        "PV_QZJ_ARTICLE.PQZJAR_WHEATHER, PV_QZJ_ARTICLE.PQZJAR_TEMPERATURE, PV_QZJ_ARTICLE.PQZJAR_TEMPERATURE_UNIT, PV_QZJ_ARTICLE.PQZJAR_READ_ONLY, "
        "PV_QZJ_ARTICLE.PQZJAR_OPTIONAL, PV_QZJ_ARTICLE.PQZJAR_ARTICLE_DATE, PV_QZJ_ARTICLE.PQZJAR_ARTICLE_TIME, PV_QZJ_ARTICLE.PQZJAR_DRAFT, "
        "PV_QZJ_ARTICLE.PQZJAR_LOCK, PV_QZJ_ARTICLE.PQZJAR_PUBLISH_STATUS, PV_QZJ_ARTICLE.PQZJAR_DATE_CREATED, PV_QZJ_ARTICLE.PQZJAR_TIME_CREATED, "
        "PV_QZJ_ARTICLE.PQZJAR_DATE_MODIFIED, PV_QZJ_ARTICLE.PQZJAR_TIME_MODIFIED, PV_QZJ_ARTICLE.PQZJAR_LAST_PUB_DATETIME, "
        "PV_QZJ_ARTICLE.PQZJAR_POST_COUNT from PV_QZJ_ARTICLE");
    return text;
}

// Must begin with "select " and end with " from PV_QZJ_ARTICLE", exactly so spelled, because
// LoadArticles cuts the column list out between the two by length.
const QString& TdmArticle::ListStatement()
{
    // Each column costs the engine and memory on every row of a list of all entries.
    static const QString text = QStringLiteral(
        "select cast(PV_QZJ_ARTICLE.PQZJAR_ID as Integer) as PQZJAR_ID, cast(PV_QZJ_ARTICLE.PQZJAR_PQZJAG_ID as Integer) as PQZJAR_PQZJAG_ID, "
        "PV_QZJ_ARTICLE.PQZJAR_ARTICLE_TITLE, cast(NULL as blob sub_type 1 segment size 512) as PQZJAR_ARTICLE_TEXT, "
        "PV_QZJ_ARTICLE.PQZJAR_ARTICLE_TYPE, PV_QZJ_ARTICLE.PQZJAR_ARTICLE_DATE, "
        "PV_QZJ_ARTICLE.PQZJAR_ARTICLE_TIME, PV_QZJ_ARTICLE.PQZJAR_DRAFT, PV_QZJ_ARTICLE.PQZJAR_LOCK, PV_QZJ_ARTICLE.PQZJAR_PUBLISH_STATUS, "
        "PV_QZJ_ARTICLE.PQZJAR_DATE_CREATED, PV_QZJ_ARTICLE.PQZJAR_TIME_CREATED, PV_QZJ_ARTICLE.PQZJAR_DATE_MODIFIED, "
        "PV_QZJ_ARTICLE.PQZJAR_TIME_MODIFIED, PV_QZJ_ARTICLE.PQZJAR_LAST_PUB_DATETIME, PV_QZJ_ARTICLE.PQZJAR_POST_COUNT from PV_QZJ_ARTICLE");
    return text;
}

// Answers a condition that can be appended to a select: it opens with "where" if it is the first
// one and with "and" otherwise. An unknown filter gives an empty text and so no restriction.
QString TdmArticle::GetDateFilterClause(int DateFilter, bool FirstCondition)
{
    QString condition;
    switch (DateFilter) {
    case 0: condition = QStringLiteral("datediff(day, PQZJAR_ARTICLE_DATE, current_date) = 0"); break;
    case 1: condition = QStringLiteral("datediff(day, PQZJAR_ARTICLE_DATE, current_date) = 1"); break;
    // Today and the six days before it: on 10 March this covers 4 to 10 March. The lower test
    // keeps out entries dated in the future.
    case 2:
        condition = QStringLiteral("((datediff(day, PQZJAR_ARTICLE_DATE, current_date) >= 0) and "
                                   "(datediff(day, PQZJAR_ARTICLE_DATE, current_date) < 7))");
        break;
    // Months and years are compared by the calendar and not by length: on 1 February an entry of
    // 31 January is already one month back and falls under filter 4.
    case 3: condition = QStringLiteral("datediff(month, PQZJAR_ARTICLE_DATE, current_date) = 0"); break;
    case 4: condition = QStringLiteral("datediff(month, PQZJAR_ARTICLE_DATE, current_date) = 1"); break;
    case 5: condition = QStringLiteral("datediff(year, PQZJAR_ARTICLE_DATE, current_date) = 0"); break;
    case 6: condition = QStringLiteral("datediff(year, PQZJAR_ARTICLE_DATE, current_date) = 1"); break;
    default: return {};
    }
    return (FirstCondition ? QStringLiteral(" where ") : QStringLiteral(" and ")) + condition;
}

void TdmArticle::fillArticles(pv::SqlQuery& query)
{
    // No list holds more rows than the date index has entries (bar a tag stored in two letter
    // cases): room for them up front keeps the rows from being moved while the table grows.
    query.setTarget(cdsArticleTable, articleExtraFields(cdsArticleCategoryFullData), cdsAllArticleByDateTable->rowCount());
    query.open();
    // The indexes can be added only after the query has opened, since the table has no fields
    // before the first one. The test keeps later loads from adding them twice.
    if (!cdsArticleTable->indexDef(QStringLiteral("DateTitleSort"))) {
        const QString fields = QStringLiteral("PQZJAR_ARTICLE_DATE;PQZJAR_ARTICLE_TITLE");
        cdsArticleTable->addIndexDef({QStringLiteral("DateTitleSort"), fields, QStringLiteral("PQZJAR_ARTICLE_DATE"), {},
                                      pv::IndexDef::Descending | pv::IndexDef::CaseInsensitive});
        cdsArticleTable->addIndexDef({QStringLiteral("DateAscTitleSort"), fields, {}, {}, pv::IndexDef::CaseInsensitive});
    }
}

// The common path of both list loaders: it fills the shared article table and sets up the clone
// with the wanted filter and order. The controls of both cursors stay off until the end, so
// nothing bound to them follows the half-finished steps.
void TdmArticle::openArticles(const QString& sql, const QVariantMap& params, const QString& indexName, const QString& cloneFilter)
{
    ControlsOff off{cdsArticle.get(), cdsArticleClone.get()};
    // The clone drops its index before the rows come, so they are sorted once, after its filter.
    cdsArticleClone->cloneCursor(*cdsArticle, true);
    pv::SqlQuery query(db().connectionName());
    query.setSQL(sql);
    // The values are bound by name, so tag and category names reach the database as data and need
    // no quoting.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.setParam(it.key(), it.value());
    fillArticles(query);
    // Both cursors are set to their first row, each in its own order: cdsArticle here, the clone
    // after its index is chosen.
    cdsArticle->first();
    if (!cloneFilter.isEmpty()) {
        cdsArticleClone->setFilter(cloneFilter);
        cdsArticleClone->setFiltered(true);
    }
    cdsArticleClone->setIndexName(indexName);
    cdsArticleClone->first();
}

// Builds the select for the chosen kind of list, adds the date filter and hands it to
// openArticles. Which arguments count depends on ViewKind: Date for 0, Value for 1 and 5, Value
// and Name for 6 and 7.
void TdmArticle::LoadArticles(std::uint8_t ViewKind, std::int64_t Value, int DateFilter, const QString& Name, double Date)
{
    const QString statement = ListStatement();
    const int columnsStart = int(qstrlen("select "));
    // Keeps what stands between "select " and the from clause: "select a, b from PV_QZJ_ARTICLE"
    // gives "a, b". The category and tag lists need the same columns with another from clause or
    // with "distinct".
    const QString columns = statement.mid(columnsStart, statement.size() - columnsStart - int(qstrlen(" from PV_QZJ_ARTICLE")));
    QString sql;
    QVariantMap params;
    bool noCondition = false;
    // The drafts collection and the drafts status list the same entries.
    const auto draftsOnly = [&] {
        sql = statement + QStringLiteral(" where PV_QZJ_ARTICLE.PQZJAR_DRAFT = :PQZJAR_DRAFT");
        params.insert(QStringLiteral("PQZJAR_DRAFT"), QStringLiteral("Y"));
    };
    switch (ViewKind) {
    case 0:
        sql = statement + QStringLiteral(" where PV_QZJ_ARTICLE.PQZJAR_ARTICLE_DATE = :PQZJAR_ARTICLE_DATE");
        params.insert(QStringLiteral("PQZJAR_ARTICLE_DATE"), dateOf(Date));
        break;
    case 1:
        sql = statement + QStringLiteral(" where PV_QZJ_ARTICLE.PQZJAR_PQZJAG_ID = :PQZJAR_PQZJAG_ID");
        params.insert(QStringLiteral("PQZJAR_PQZJAG_ID"), QVariant::fromValue<qlonglong>(Value));
        break;
    case 4:
        draftsOnly();
        break;
    case 5:
        switch (Value) {
        // Status 1 lists every entry and is the one case without a condition, so the date filter
        // must then start with "where".
        case 1:
            sql = statement;
            noCondition = true;
            break;
        case 3:
            sql = statement + QStringLiteral(" where (PV_QZJ_ARTICLE.PQZJAR_POST_COUNT > 0) and (PV_QZJ_ARTICLE.PQZJAR_PUBLISH_STATUS in (%1, %2))").arg(4).arg(3);
            break;
        case 4:
            draftsOnly();
            break;
        case 5:
            sql = statement + QStringLiteral(" where PV_QZJ_ARTICLE.PQZJAR_LOCK = :PQZJAR_LOCK");
            params.insert(QStringLiteral("PQZJAR_LOCK"), QStringLiteral("Y"));
            break;
        case 6: sql = statement + QStringLiteral(" where ((PQZJAR_POST_COUNT is NULL) or (PQZJAR_POST_COUNT = 0))"); break;
        case 7: sql = statement + QStringLiteral(" where (PQZJAR_POST_COUNT > 0)"); break;
        // An unknown status stops the load before the table is touched, so the present list stays.
        // CountArticlesByStatus answers 0 for such a number.
        default: throw pv::EDatabaseError(QStringLiteral("Unknown entry status %1.").arg(Value));
        }
        break;
    case 6:
        // Value -2 stands for entries without a category: none assigned directly and none through
        // the properties of a post.
        if (Value == -2) {
            sql = QStringLiteral("select distinct ") + columns
                + QStringLiteral(" from PV_QZJ_ARTICLE where (PQZJAR_ID not in (select PQZJAC_PQZJAR_ID from PV_QZJ_ARTICLE_CATEGORY) and "
                                 "(PQZJAR_ID not in (select PQZJPP_PQZJAR_ID from PV_QZJ_POST_PROPERTY inner join PV_QZJ_BLOG_POST_CATEGORY "
                                 "on PQZJPP_ID = PQZJBPC_PQZJPP_ID)))");
        } else {
            // An entry matches by the id of its own category or by the name of a blog category of
            // one of its posts, in any letter case. The joins repeat an entry for each matching
            // post, so one posted twice under the same category would show twice without
            // "distinct".
            sql = QStringLiteral("select distinct ") + columns
                + QStringLiteral(" from PV_QZJ_ARTICLE left join PV_QZJ_ARTICLE_CATEGORY on PQZJAR_ID = PQZJAC_PQZJAR_ID left join PV_QZJ_POST_PROPERTY "
                                 "on PQZJAR_ID = PQZJPP_PQZJAR_ID left join PV_QZJ_BLOG_POST_CATEGORY on PQZJPP_ID = PQZJBPC_PQZJPP_ID "
                                 "left join PV_QZJ_BLOG_CATEGORY on PQZJBPC_PQZJBC_ID = PQZJBC_ID where ((PQZJAC_PQZJACV_ID = :PQZJAC_PQZJACV_ID) or "
                                 "(PQZJBC_CATEGORY_NAME collate UNICODE_ENUS_CI = :PQZJBC_CATEGORY_NAME))");
            params.insert(QStringLiteral("PQZJAC_PQZJACV_ID"), QVariant::fromValue<qlonglong>(Value));
            params.insert(QStringLiteral("PQZJBC_CATEGORY_NAME"), Name);
        }
        break;
    case 7:
        // Value 12 stands for entries without a tag and ignores Name; for the other values the tag
        // is found by Name, in any letter case.
        if (Value == 12) {
            sql = statement
                + QStringLiteral(" where ((select COUNT(PQZJAT_TAG_NAME) from PV_QZJ_ARTICLE_TAG where PQZJAR_ID = PQZJAT_PQZJAR_ID) = 0) ");
        } else {
            sql = QStringLiteral("select ") + columns
                + QStringLiteral(" from PV_QZJ_ARTICLE, PV_QZJ_ARTICLE_TAG where PQZJAR_ID = PQZJAT_PQZJAR_ID and "
                                 "PQZJAT_TAG_NAME collate UNICODE_ENUS_CI = :PQZJAT_TAG_NAME");
            params.insert(QStringLiteral("PQZJAT_TAG_NAME"), Name);
        }
        break;
    default: throw pv::EDatabaseError(QStringLiteral("Unknown article view %1.").arg(ViewKind));
    }
    // Kind 0 already asks for a single day, so a further date filter is not applied to it.
    if (ViewKind != 0)
        sql += GetDateFilterClause(DateFilter, noCondition);
    // For kind 4 the select already brings drafts only. The filter on the clone matters
    // afterwards: a row whose draft flag is cleared in memory no longer matches it.
    openArticles(sql, params, QStringLiteral("DateTitleSort"), ViewKind == 4 ? QStringLiteral("PQZJAR_DRAFT = 'Y'") : QString());
}

void TdmArticle::LoadArticlesOfMonth(int Month, int Year)
{
    pv::HourglassCursor hourglass;
    // The text takes the year first and the month second, the reverse of the parameter order. Both
    // are integers and are written straight into the select.
    const QString sql = ListStatement()
        + QStringLiteral(" where (extract(year from PV_QZJ_ARTICLE.PQZJAR_ARTICLE_DATE) = %1) and "
                         "(extract(month from PV_QZJ_ARTICLE.PQZJAR_ARTICLE_DATE) = %2)")
              .arg(Year)
              .arg(Month);
    // A month is listed by ascending date, unlike the lists of LoadArticles, which use
    // DateTitleSort.
    openArticles(sql, {}, QStringLiteral("DateAscTitleSort"), {});
}

// The status numbers and conditions are those of kind 5 in LoadArticles. Change both together, or
// the number shown for a status will differ from the rows listed under it.
int TdmArticle::CountArticlesByStatus(int StatusType)
{
    QString where;
    switch (StatusType) {
    // Status 1 leaves the condition empty, so all entries are counted.
    case 1: break;
    case 3: where = QStringLiteral(" where (PV_QZJ_ARTICLE.PQZJAR_POST_COUNT > 0) and (PV_QZJ_ARTICLE.PQZJAR_PUBLISH_STATUS in (%1, %2))").arg(4).arg(3); break;
    case 4: where = QStringLiteral(" where PQZJAR_DRAFT = 'Y'"); break;
    case 5: where = QStringLiteral(" where PQZJAR_LOCK = 'Y'"); break;
    case 6: where = QStringLiteral(" where ((PQZJAR_POST_COUNT is NULL) or (PQZJAR_POST_COUNT = 0))"); break;
    case 7: where = QStringLiteral(" where PQZJAR_POST_COUNT > 0"); break;
    default: return 0;
    }
    return count(QStringLiteral("select count(PQZJAR_ID) from PV_QZJ_ARTICLE") + where);
}

int TdmArticle::CountArticlesByTag(const QString& TagName)
{
    // A blank name asks for the entries without a tag, the set that LoadArticles lists for kind 7
    // with value 12.
    if (TagName.trimmed().isEmpty())
        return count(QStringLiteral("select count(PQZJAR_ID) from PV_QZJ_ARTICLE where ((select COUNT(PQZJAT_TAG_NAME) from PV_QZJ_ARTICLE_TAG "
                                    "where PQZJAR_ID = PQZJAT_PQZJAR_ID) = 0)"));
    return count(QStringLiteral("select count(PQZJAR_ID) from PV_QZJ_ARTICLE, PV_QZJ_ARTICLE_TAG where (PQZJAR_ID = PQZJAT_PQZJAR_ID) and "
                                "(PQZJAT_TAG_NAME collate UNICODE_ENUS_CI = :PQZJAT_TAG_NAME)"),
                 {{QStringLiteral("PQZJAT_TAG_NAME"), TagName}});
}

// Uses the same joins and conditions as kind 6 in LoadArticles. Counting distinct ids does the
// work of "select distinct" there: an entry reached through several posts counts once.
int TdmArticle::CountCategoryArticles(std::int64_t CategoryId, const QString& CategoryName)
{
    if (CategoryId == -2)
        return count(QStringLiteral("select count(distinct PQZJAR_ID) from PV_QZJ_ARTICLE where (PQZJAR_ID not in (select PQZJAC_PQZJAR_ID from "
                                    "PV_QZJ_ARTICLE_CATEGORY) and (PQZJAR_ID not in (select PQZJPP_PQZJAR_ID from PV_QZJ_POST_PROPERTY inner join "
                                    "PV_QZJ_BLOG_POST_CATEGORY on PQZJPP_ID = PQZJBPC_PQZJPP_ID)))"));
    return count(QStringLiteral("select count(distinct PQZJAR_ID) from PV_QZJ_ARTICLE left join PV_QZJ_ARTICLE_CATEGORY on PQZJAR_ID = PQZJAC_PQZJAR_ID "
                                "left join PV_QZJ_POST_PROPERTY on PQZJAR_ID = PQZJPP_PQZJAR_ID left join PV_QZJ_BLOG_POST_CATEGORY on PQZJPP_ID = "
                                "PQZJBPC_PQZJPP_ID left join PV_QZJ_BLOG_CATEGORY on PQZJBPC_PQZJBC_ID = PQZJBC_ID where (PQZJAC_PQZJACV_ID = "
                                ":PQZJAC_PQZJACV_ID) or (PQZJBC_CATEGORY_NAME collate UNICODE_ENUS_CI = :PQZJBC_CATEGORY_NAME)"),
                 {{QStringLiteral("PQZJAC_PQZJACV_ID"), QVariant::fromValue<qlonglong>(CategoryId)},
                  {QStringLiteral("PQZJBC_CATEGORY_NAME"), CategoryName}});
}

// Answers 7 when the query fails or the collection does not exist; the built-in collections use
// the types 0 to 5, so 7 cannot be mistaken for one of them.
int TdmArticle::GetCollectionType(std::int64_t CollectionId)
{
    pv::SqlQuery q(db().connectionName());
    if (OpenSQLQuery(q, QStringLiteral("select PQZJAG_TYPE from PV_QZJ_ARTICLE_GROUP where PQZJAG_ID = :PQZJAG_ID"),
                     {{QStringLiteral("PQZJAG_ID"), QVariant::fromValue<qlonglong>(CollectionId)}})
            != 1
        || q.cursor().isEmpty())
        return 7;
    return int(q.cursor().asInteger(QStringLiteral("PQZJAG_TYPE")));
}

// Looks for an exact name directly below the parent and answers 0 if there is none. Top-level
// collections are stored with a null parent, which no comparison with "=" matches, so ParentId 0
// does not find them.
std::int64_t TdmArticle::FindCollectionId(std::int64_t ParentId, const QString& Name)
{
    pv::SqlQuery q(db().connectionName());
    q.setSQL(QStringLiteral("select PQZJAG_ID, PQZJAG_NAME from PV_QZJ_ARTICLE_GROUP where PQZJAG_PID = :PQZJAG_PID and PQZJAG_NAME = :PQZJAG_NAME"));
    q.setParam(QStringLiteral("PQZJAG_PID"), QVariant::fromValue<qlonglong>(ParentId));
    q.setParam(QStringLiteral("PQZJAG_NAME"), Name);
    q.open();
    return q.cursor().isEmpty() ? 0 : q.cursor().asInteger(QStringLiteral("PQZJAG_ID"));
}

void TdmArticle::FocusCollection(std::int64_t CollectionId)
{
    ControlsOff off{cdsArticleCategory.get()};
    cdsArticleCategory->locate(QStringLiteral("PQZJAG_ID"), DataValue(qint64(CollectionId)));
}

// Writes the database only. A listed row keeps its old collection until UpdateArticleRow or a new
// load brings the change. The move also counts as a modification and gets a new stamp.
void TdmArticle::MoveArticleToCollection(std::int64_t CollectionId, std::int64_t ArticleId)
{
    execute(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_PQZJAG_ID = ?, PQZJAR_DATE_MODIFIED = ?, PQZJAR_TIME_MODIFIED = ? where PQZJAR_ID = ?"),
            {QVariant::fromValue<qlonglong>(CollectionId), QDate::currentDate(), QTime::currentTime(), QVariant::fromValue<qlonglong>(ArticleId)});
}

// Brings a saved entry into the present list without a reload and answers whether it was already
// there. It does not test whether a new entry fits the list's condition; that is left to the
// caller.
bool TdmArticle::UpdateArticleRow(const TPvQjDBArticleRowRec& Info)
{
    // Without fields no list has been loaded yet, so there is nothing to update.
    if (cdsArticleTable->fieldCount() == 0)
        return false;
    ControlsOff off{cdsArticle.get()};
    DataCursor& c = *cdsArticle;
    const bool existed = c.locate(QStringLiteral("PQZJAR_ID"), DataValue(qint64(Info.ArticleId)));
    if (existed) {
        c.edit();
        // Saving an entry that has posts sets status 4 in the row, which together with the post
        // count puts it among the entries that status 3 lists.
        if (c.asInteger(QStringLiteral("PQZJAR_POST_COUNT")) > 0)
            c.setValue(QStringLiteral("PQZJAR_PUBLISH_STATUS"), 4);
    } else {
        // A new row needs the values that Info does not set for an existing one: the creation
        // stamp is the present moment, and status and post count start at 0.
        c.append();
        c.setValue(QStringLiteral("PQZJAR_ID"), qint64(Info.ArticleId));
        c.setValue(QStringLiteral("PQZJAR_ARTICLE_TYPE"), int(Info.ArticleType));
        c.setValue(QStringLiteral("PQZJAR_DATE_CREATED"), dayOf(QDate::currentDate()));
        c.setValue(QStringLiteral("PQZJAR_TIME_CREATED"), nowTime());
        c.setValue(QStringLiteral("PQZJAR_PUBLISH_STATUS"), 0);
        c.setNull(QStringLiteral("PQZJAR_LAST_PUB_DATETIME"));
        c.setValue(QStringLiteral("PQZJAR_POST_COUNT"), 0);
    }
    c.setValue(QStringLiteral("PQZJAR_PQZJAG_ID"), qint64(Info.CollectionId));
    c.setValue(QStringLiteral("PQZJAR_ARTICLE_TITLE"), Info.Title);
    c.setValue(QStringLiteral("PQZJAR_ARTICLE_DATE"), Info.ArticleDate);
    // The marker for "no time" must become a null here; stored as a number it would shift
    // ArticleDateTime by 70000 days.
    if (Info.ArticleTime == kNoDateTime)
        c.setNull(QStringLiteral("PQZJAR_ARTICLE_TIME"));
    else
        c.setValue(QStringLiteral("PQZJAR_ARTICLE_TIME"), Info.ArticleTime);
    c.setValue(QStringLiteral("PQZJAR_DATE_MODIFIED"), Info.ModifiedDate);
    c.setValue(QStringLiteral("PQZJAR_TIME_MODIFIED"), Info.ModifiedTime);
    c.setValue(QStringLiteral("PQZJAR_DRAFT"), yn(Info.Draft));
    c.setValue(QStringLiteral("PQZJAR_LOCK"), yn(Info.Locked));
    // List rows carry no entry text, just as the list queries select none.
    c.setValue(QStringLiteral("PQZJAR_ARTICLE_TEXT"), QString());
    c.post();
    return existed;
}

// Takes the row out of the list in memory; the database is not touched. False means that no list
// is loaded or that the entry is not in it.
bool TdmArticle::RemoveArticleRow(std::int64_t ArticleId)
{
    if (cdsArticleTable->fieldCount() == 0 || !cdsArticle->locate(QStringLiteral("PQZJAR_ID"), DataValue(qint64(ArticleId))))
        return false;
    cdsArticle->deleteRecord();
    return true;
}

void TdmArticle::writeFlag(const QString& column, std::int64_t ArticleId, bool on)
{
    // column is one of two names fixed in code.
    execute(QStringLiteral("update PV_QZJ_ARTICLE set %1 = ? where PQZJAR_ID = ?").arg(column), {yn(on), QVariant::fromValue<qlonglong>(ArticleId)});
}

// Writes the database first, so a failed statement throws before the row changes. An entry that is
// not in DataSet is still written; there is just no row to adjust.
void TdmArticle::setFlag(DataCursor& DataSet, const QString& column, std::int64_t ArticleId, bool on, bool removeWhenCleared)
{
    writeFlag(column, ArticleId, on);
    if (DataSet.table().fieldCount() == 0 || !DataSet.locate(QStringLiteral("PQZJAR_ID"), DataValue(qint64(ArticleId))))
        return;
    // For a list that shows only flagged entries: with the flag cleared, the entry no longer
    // belongs there, so its row goes instead of being edited.
    if (!on && removeWhenCleared) {
        DataSet.deleteRecord();
        return;
    }
    DataSet.edit();
    DataSet.setValue(column, yn(on));
    DataSet.post();
}

// Takes the present state from the row in DataSet and not from the database, and answers the new
// state: "Y" in the row gives false. An entry without a row counts as not flagged, so it is
// switched on.
bool TdmArticle::toggleFlag(DataCursor& DataSet, const QString& column, std::int64_t ArticleId, bool removeWhenCleared)
{
    // find answers a position without moving the cursor, and -1 stands for "no row" when no list
    // is loaded.
    const int at = DataSet.table().fieldCount() == 0 ? -1 : DataSet.find(QStringLiteral("PQZJAR_ID"), {DataValue(qint64(ArticleId))});
    const bool set = at >= 0 && DataSet.valueAt(at, DataSet.fieldIndex(column)).toString() == QLatin1String("Y");
    setFlag(DataSet, column, ArticleId, !set, removeWhenCleared);
    return !set;
}

// Unlike LockArticle and UnlockArticle it takes no data set but works on the clone of the article
// list. The database is written whether or not the entry is listed.
void TdmArticle::SetArticleLock(std::int64_t ArticleId, bool Locked)
{
    if (cdsArticleTable->fieldCount() != 0) {
        ControlsOff off{cdsArticleClone.get()};
        if (cdsArticleClone->locate(QStringLiteral("PQZJAR_ID"), DataValue(qint64(ArticleId)))) {
            cdsArticleClone->edit();
            cdsArticleClone->setValue(QStringLiteral("PQZJAR_LOCK"), yn(Locked));
            cdsArticleClone->post();
        }
    }
    writeFlag(QStringLiteral("PQZJAR_LOCK"), ArticleId, Locked);
}

void TdmArticle::LockArticle(DataCursor& DataSet, std::int64_t ArticleId)
{
    setFlag(DataSet, QStringLiteral("PQZJAR_LOCK"), ArticleId, true, false);
}

// RemoveRow suits a list of locked entries, where an unlocked one has no place; elsewhere the row
// stays and shows the cleared flag.
void TdmArticle::UnlockArticle(DataCursor& DataSet, std::int64_t ArticleId, bool RemoveRow)
{
    setFlag(DataSet, QStringLiteral("PQZJAR_LOCK"), ArticleId, false, RemoveRow);
}

void TdmArticle::MarkDraft(DataCursor& DataSet, std::int64_t ArticleId)
{
    setFlag(DataSet, QStringLiteral("PQZJAR_DRAFT"), ArticleId, true, false);
}

void TdmArticle::UnmarkDraft(DataCursor& DataSet, std::int64_t ArticleId, bool RemoveRow)
{
    setFlag(DataSet, QStringLiteral("PQZJAR_DRAFT"), ArticleId, false, RemoveRow);
}

bool TdmArticle::ToggleLock(DataCursor& DataSet, std::int64_t ArticleId, bool RemoveRowWhenCleared)
{
    return toggleFlag(DataSet, QStringLiteral("PQZJAR_LOCK"), ArticleId, RemoveRowWhenCleared);
}

bool TdmArticle::ToggleDraft(DataCursor& DataSet, std::int64_t ArticleId, bool RemoveRowWhenCleared)
{
    return toggleFlag(DataSet, QStringLiteral("PQZJAR_DRAFT"), ArticleId, RemoveRowWhenCleared);
}

void TdmArticle::ClearArticlesToPublish()
{
    cdsArticleToPublish->table().emptyTable();
}

// The store reports a failure in its result record; here it becomes an exception with the store's
// message, so the caller needs no second way to test for errors.
void TdmArticle::AssignArticleTag(std::int64_t ArticleId, const QString& TagName, TPvQjDBArticleRowRec& Info, std::uint8_t Flag)
{
    IPvQjDBTaskArticle* store = GetArticleStore();
    if (!store)
        throw pv::EDatabaseError(QStringLiteral("Database not connected."));
    TPvQjExecResultRec result;
    store->AssignTag(ArticleId, TagName, Info, Flag, result);
    if (result.Failed)
        throw pv::EDatabaseError(result.Message);
}

// The row in the list changes only after the store has accepted the status. A missing store or a
// failure ends the call silently and leaves the row as it was.
void TdmArticle::SetPublishStatus(std::int64_t ArticleId, std::uint8_t Status)
{
    IPvQjDBTaskArticle* store = GetArticleStore();
    if (!store)
        return;
    TPvQjExecResultRec result;
    store->SetPublishStatus(ArticleId, Status, result);
    if (result.Failed || cdsArticleTable->fieldCount() == 0)
        return;
    const int at = cdsArticle->find(QStringLiteral("PQZJAR_ID"), {DataValue(qint64(ArticleId))});
    if (at < 0)
        return;
    cdsArticle->setPosition(at);
    cdsArticle->edit();
    cdsArticle->setValue(QStringLiteral("PQZJAR_PUBLISH_STATUS"), int(Status));
    cdsArticle->post();
}

// Deletes entry by entry and carries on after a refusal or failure, so one entry does not hold up
// the rest. The titles are gathered in two lists, running post jobs in one and store failures in
// the other, and each list is shown in one message at the end.
void TdmArticle::DeleteArticles(const TPvJArticleTitleInfoArray& Articles)
{
    QString refused;
    QString failed;
    const auto addTitle = [](QString& text, const QString& title) {
        if (!text.trimmed().isEmpty())
            text += QStringLiteral("\r\n");
        // Long titles are kept to 40 characters: one of 41 is cut to 37 plus three dots, one of
        // exactly 40 stays whole.
        text += title.size() > 40 ? title.left(37) + QStringLiteral("...") : title;
    };
    {
        // The inner block ends before the messages, so the controls are on again while a dialog
        // waits for the user.
        ControlsOff off{cdsArticleClone.get()};
        for (const TPvJArticleTitleInfoRec& article : Articles) {
            // The handlers are optional. Without this one no job check takes place and the entry
            // goes straight to the store.
            if (OnHasRunningPostJob && OnHasRunningPostJob(article.ArticleId)) {
                addTitle(refused, article.Title.isEmpty() ? QString::number(article.ArticleId) : article.Title);
                continue;
            }
            // The entry leaves the lists only once the store has deleted it.
            TPvQjExecResultRec result;
            if (IPvQjDBTaskArticle* store = GetArticleStore())
                store->DeleteArticle(article.ArticleId, result);
            else
                result = {true, 0, QStringLiteral("Database not connected.")};
            if (result.Failed) {
                addTitle(failed, article.Title.isEmpty() ? QString::number(article.ArticleId) : article.Title);
                continue;
            }
            // From here on the entry is gone from the store, so its open task and its jobs are
            // dropped before the row and the date index entry.
            if (OnCloseArticleTask)
                OnCloseArticleTask(article.ArticleId);
            if (OnRemoveArticleJobs)
                OnRemoveArticleJobs(article.ArticleId);
            if (cdsArticleTable->fieldCount() != 0 && cdsArticleClone->locate(QStringLiteral("PQZJAR_ID"), DataValue(qint64(article.ArticleId))))
                cdsArticleClone->deleteRecord();
            RemoveFromDateIndex(article.ArticleId);
        }
    }
    if (!refused.trimmed().isEmpty())
        ShowInfoMessage(QStringLiteral("The entries below cannot be deleted due to related tasks in progress, please wait until the tasks are "
                                       "completed or terminated and delete again: \r\n\r\n%1")
                            .arg(refused));
    if (!failed.trimmed().isEmpty())
        ShowErrorMessage(QStringLiteral("The entries below could not be deleted: \r\n\r\n%1").arg(failed));
}

// Sets the id but no title, so a message about this entry shows its number.
void TdmArticle::DeleteArticle(std::int64_t ArticleId)
{
    TPvJArticleTitleInfoRec one;
    one.ArticleId = ArticleId;
    DeleteArticles({one});
}

void TdmArticle::ArticleSaved(TPvQjDBArticleRowRec Info)
{
    // The entry just saved is the most recently modified one: it moves to the top of the recent
    // list in memory, which gives what reloading the list would, without sorting every entry.
    if (cdsMostRecentArticleUI->table().isEmpty() && !m_recentLoaded) {
        LoadRecentArticles();
    } else {
        DataCursor& c = *cdsMostRecentArticleUI;
        ControlsOff off{&c};
        // The old row is removed first, so an entry saved again is listed once, with its new title
        // and time.
        if (c.locate(QStringLiteral("PQZJAR_ID"), DataValue(qint64(Info.ArticleId))))
            c.deleteRecord();
        // An Info without a modification date takes the present moment, which still puts the entry
        // at the top.
        const double stamp = Info.ModifiedDate > 0 ? Info.ModifiedDate + Info.ModifiedTime : dayOf(QDate::currentDate()) + nowTime();
        c.table().insertRow({DataValue(qint64(Info.ArticleId)), DataValue(Info.Title), DataValue(stamp)});
        // The index sorts newest first, so the last row is the oldest. A new entry makes 11 rows
        // out of 10 and one is dropped; an entry that was already listed leaves the count at 10.
        while (c.recordCount() > kRecentCount) {
            c.last();
            c.deleteRecord();
        }
    }
    // The index is brought up to date before the handler and the observers run, so they find the
    // saved entry in it.
    UpdateDateIndex(Info.ArticleId, Info.ArticleDate);
    if (OnRefreshView)
        OnRefreshView(Info);
    SavedEntries().Saved(Info);
}

TPvJArticleSavedSubject& TdmArticle::SavedEntries()
{
    // One subject for the whole program, made on the first call and not tied to the life of a
    // TdmArticle object.
    static TPvJArticleSavedSubject subject;
    return subject;
}

void TPvJArticleSavedSubject::Saved(const TPvQjDBArticleRowRec& Info)
{
    // An observer's own save may come back here: the outer round goes on with its own entry.
    struct Restore {
        // Holds the member by reference and its earlier value by copy, and puts the value back on
        // every way out, exceptions included. If an observer of entry 5 saves entry 8, the inner
        // round shows 8, and the remaining observers of the outer round get 5 again.
        const TPvQjDBArticleRowRec*& saved;
        const TPvQjDBArticleRowRec* outer;
        ~Restore() { saved = outer; }
    } restore{m_saved, m_saved};
    // The pointer refers to the caller's record and is set only for the length of the round, so an
    // observer that needs the data later must copy it.
    m_saved = &Info;
    Notify();
}

void TPvJArticleSavedSubject::UpdateObserver(TPvJObserver* observer)
{
    // The cast is valid only for a TPvJArticleSavedObserver, so no other kind of observer may be
    // attached to this subject. Outside a round m_saved is null and the call does nothing.
    auto* saved = static_cast<TPvJArticleSavedObserver*>(observer);
    if (m_saved && saved->OnSaved)
        saved->OnSaved(*m_saved);
}

void TdmArticle::UpdateDateIndex(std::int64_t ArticleId, double ArticleDate)
{
    DataCursor& c = *cdsAllArticleByDate;
    // An existing row is edited and only a missing one appended, which keeps one row per entry.
    if (c.locate(QStringLiteral("PQZJAR_ID"), DataValue(qint64(ArticleId)))) {
        c.edit();
    } else {
        c.append();
        c.setValue(QStringLiteral("PQZJAR_ID"), qint64(ArticleId));
        c.setValue(QStringLiteral("EventType"), 0);
        c.setValue(QStringLiteral("EventOptions"), 0);
        // The caller passes no collection, so a new row holds 0 until LoadDateIndex reads the
        // table again.
        c.setValue(QStringLiteral("PQZJAR_PQZJAG_ID"), 0);
    }
    c.setValue(QStringLiteral("PQZJAR_ARTICLE_DATE"), ArticleDate);
    c.setValue(QStringLiteral("PQZJAR_DATE_MODIFIED"), ArticleDate);
    c.post();
}

void TdmArticle::RemoveFromDateIndex(std::int64_t ArticleId)
{
    if (cdsAllArticleByDate->locate(QStringLiteral("PQZJAR_ID"), DataValue(qint64(ArticleId))))
        cdsAllArticleByDate->deleteRecord();
    // The month view is refreshed even if the entry was not in the index; it may not exist, hence
    // the test.
    if (dmArticleMonthViewMode)
        dmArticleMonthViewMode->Refresh();
}

void TdmArticle::LoadDateIndex()
{
    ControlsOff off{cdsAllArticleByDate.get()};
    pv::SqlQuery q(db().connectionName());
    // A failed read leaves the index empty.
    q.setTarget(cdsAllArticleByDateTable);
    // EventType and EventOptions are no stored columns; the select supplies 0 for both so that the
    // result fits the table's fixed fields.
    OpenSQLQuery(q, QStringLiteral("select cast(PQZJAR_ID as Integer) as PQZJAR_ID, cast(PQZJAR_PQZJAG_ID as Integer) as PQZJAR_PQZJAG_ID, "
                                   "PQZJAR_ARTICLE_DATE, PQZJAR_DATE_MODIFIED, cast(0 as Integer) as EventType, cast(0 as Integer) as EventOptions "
                                   "from PV_QZJ_ARTICLE"));
}

// Reads all collections into the table behind the three cursors, then makes sure there is one of
// type 5 and adjusts the shown name of the one of type 1.
void TdmArticle::LoadCollections()
{
    ControlsOff off{cdsArticleCategory.get(), cdsArticleCategoryChoose.get(), cdsArticleCategoryClone.get()};
    pv::SqlQuery q(db().connectionName());
    // SortField is worked out from the id by sortFieldOf, so the rank is not stored in the
    // database.
    q.setTarget(cdsArticleCategoryFullData,
                {DataField::calculated(QStringLiteral("SortField"), FieldType::Integer,
                                       [](const DataRecord& r) { return DataValue(sortFieldOf(r.asInteger(QStringLiteral("PQZJAG_ID")))); })});
    const int opened = OpenSQLQuery(q, QStringLiteral("select cast(PQZJAG_ID as Integer) as PQZJAG_ID, cast(PQZJAG_PID as Integer) as PQZJAG_PID, "
                                                      "PQZJAG_NAME, PQZJAG_TYPE, PQZJAG_DATE_CREATED, PQZJAG_TIME_CREATED, PQZJAG_DATE_MODIFIED, "
                                                      "PQZJAG_TIME_MODIFIED from PV_QZJ_ARTICLE_GROUP order by PQZJAG_NAME"));
    // After a failed read the table is emptied, so no collections of an earlier load remain, and
    // the steps below are skipped: without rows they would wrongly add a drafts collection.
    if (opened != 1) {
        cdsArticleCategoryFullData->emptyTable();
        return;
    }
    DataTable& t = *cdsArticleCategoryFullData;
    const int type = t.fieldIndex(QStringLiteral("PQZJAG_TYPE"));
    bool hasDrafts = false;
    for (const pv::RowId id : t.rowIds())
        hasDrafts = hasDrafts || t.value(id, type).toInt() == 5;
    // Id 0 makes SaveCollectionRow create the row under a generated id and, as it is not limited
    // to memory, store it too; the next load then finds it.
    if (!hasDrafts)
        SaveCollectionRow(false, 0, 5, 0, QStringLiteral("Draft"));
    if (const auto row = t.findRow(QStringLiteral("PQZJAG_TYPE"), {DataValue(1)})) {
        // Copies the eight columns of the select; the calculated SortField comes after them and is
        // not part of the copy. A column added to the select means changing this number.
        std::vector<DataValue> values(t.rowValues(*row), t.rowValues(*row) + 8);
        values[size_t(t.fieldIndex(QStringLiteral("PQZJAG_NAME")))] = DataValue(QStringLiteral("Unclassified Jotaras"));
        // The new name is meant for display and is not written to the database. Logging is off
        // during the update so that it is not recorded as a change, and the earlier setting is
        // restored after it.
        const bool log = t.logChanges();
        t.setLogChanges(false);
        t.updateRow(*row, std::move(values));
        t.setLogChanges(log);
    }
}

// Creates a collection when Id is 0 and changes the given one otherwise, first in memory and then,
// unless InMemoryOnly is set, in the database. It answers the id in use. Type counts only for a
// new collection; an existing one keeps its own.
std::int64_t TdmArticle::SaveCollectionRow(bool InMemoryOnly, std::int64_t Id, int Type, std::int64_t ParentId, const QString& Name)
{
    DataCursor& c = *cdsArticleCategoryClone;
    ControlsOff off{&c};
    // Remembers the clone's row, because append and locate move the cursor; it is put back at the
    // end.
    const pv::RowId mark = c.bookmark();
    const bool isNew = Id == 0;
    // The stamp is taken once, so the row in memory and the stored row hold the same values.
    const double today = dayOf(QDate::currentDate());
    const double now = nowTime();
    if (isNew) {
        // The id comes from the database even when the row is for memory only. It is fetched
        // before the append, so a missing id throws while no half-filled row exists.
        const QVariant newId = db().GetNewId(QStringLiteral("PV_GET_PQZJAG_ID"), QStringLiteral("PQZJAG_ID"));
        if (!newId.isValid() || newId.isNull())
            throw pv::EDatabaseError(QStringLiteral("No collection id."));
        Id = newId.toLongLong();
        c.append();
        c.setValue(QStringLiteral("PQZJAG_ID"), qint64(Id));
        c.setValue(QStringLiteral("PQZJAG_TYPE"), Type);
        c.setValue(QStringLiteral("PQZJAG_DATE_CREATED"), today);
        c.setValue(QStringLiteral("PQZJAG_TIME_CREATED"), now);
    } else {
        // An id that is not in the table is an error and not a reason to create a row, as only 0
        // asks for a new one.
        if (!c.locate(QStringLiteral("PQZJAG_ID"), DataValue(qint64(Id))))
            throw pv::EDatabaseError(QStringLiteral("The collection %1 does not exist.").arg(Id));
        c.edit();
    }
    c.setValue(QStringLiteral("PQZJAG_NAME"), Name);
    // ParentId 0 means top level and is held as null, here and in the statement below.
    if (ParentId == 0)
        c.setNull(QStringLiteral("PQZJAG_PID"));
    else
        c.setValue(QStringLiteral("PQZJAG_PID"), qint64(ParentId));
    c.setValue(QStringLiteral("PQZJAG_DATE_MODIFIED"), today);
    c.setValue(QStringLiteral("PQZJAG_TIME_MODIFIED"), now);
    c.post();
    if (!InMemoryOnly) {
        // The row in memory holds numbers, while the statement takes dates and times, hence dateOf
        // and timeOf.
        const QVariant parent = ParentId == 0 ? nullInt() : QVariant::fromValue<qlonglong>(ParentId);
        if (isNew)
            execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_PID, PQZJAG_TYPE, PQZJAG_DATE_CREATED, "
                                   "PQZJAG_TIME_CREATED, PQZJAG_DATE_MODIFIED, PQZJAG_TIME_MODIFIED) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {QVariant::fromValue<qlonglong>(Id), Name, parent, Type, dateOf(today), timeOf(now), dateOf(today), timeOf(now)});
        else
            execute(QStringLiteral("update PV_QZJ_ARTICLE_GROUP set PQZJAG_NAME = ?, PQZJAG_PID = ?, PQZJAG_DATE_MODIFIED = ?, PQZJAG_TIME_MODIFIED = ? "
                                   "where PQZJAG_ID = ?"),
                    {Name, parent, dateOf(today), timeOf(now), QVariant::fromValue<qlonglong>(Id)});
    }
    // Without a row to return to, the cursor stays on the collection just saved.
    if (mark != pv::kNoRow)
        c.gotoBookmark(mark);
    return Id;
}

void TdmArticle::LoadRecentArticles()
{
    ControlsOff off{cdsMostRecentArticleUI.get()};
    cdsMostRecentArticleUI->table().emptyTable();
    IPvQjDBTaskArticle* store = GetArticleStore();
    if (!store)
        return;
    TPvQjExecResultRec result;
    // The bound is the day of the tenth newest date in the index, which is why LoadDateIndex has
    // to run first. With fewer dates it is kNoDateTime.
    const TPvQjRecentArticleArray recent = store->LoadRecentArticlesSince(kRecentCount, recentSinceDay(*cdsAllArticleByDateTable, kRecentCount), result);
    // Remembered because an empty list can also mean there are no entries. After a failure
    // LoadRecentList asks the database itself, and ArticleSaved tries the load again while the
    // list is empty.
    m_recentLoaded = !result.Failed;
    for (const TPvQjRecentArticleRec& r : recent)
        cdsMostRecentArticleUI->appendRecord({DataValue(qint64(r.Id)), DataValue(r.Title), DataValue(r.ModifiedDate + r.ModifiedTime)});
}

// Fills the plain list of ids and titles that GetRecentArticleId serves by position.
void TdmArticle::LoadRecentList()
{
    RecentArticles.clear();
    // The store's recent list holds the same rows; only without it is the table sorted again.
    if (!m_recentLoaded) {
        GetLastModifiedArticles(kRecentCount, RecentArticles);
        return;
    }
    // The cursor runs through its index, newest first, so the copy has the same order.
    const DataCursor& c = *cdsMostRecentArticleUI;
    for (int i = 0; i < c.recordCount(); ++i)
        RecentArticles.append({c.valueAt(i, 0).toInt(), c.valueAt(i, 1).toString()});
}

void TdmArticle::GetLastModifiedArticles(int Count, TPvQjLastModifiedArticleArray& Articles)
{
    pv::SqlQuery q(db().connectionName());
    // The count goes into the text after "first"; a negative one is raised to 0, which asks for no
    // rows.
    if (OpenSQLQuery(q, QStringLiteral("select first %1 PQZJAR_ID, PQZJAR_ARTICLE_TITLE from PV_QZJ_ARTICLE order by PQZJAR_DATE_MODIFIED desc, "
                                       "PQZJAR_TIME_MODIFIED desc")
                            .arg(qMax(0, Count)))
        != 1)
        return;
    // Rows are appended and the list is not cleared here, so a caller that wants only these must
    // pass an empty list. After a failed query it is left unchanged.
    for (DataCursor& c = q.cursor(); !c.eof(); c.next())
        Articles.append({c.asInteger(QStringLiteral("PQZJAR_ID")), c.asString(QStringLiteral("PQZJAR_ARTICLE_TITLE"))});
}

std::int64_t TdmArticle::GetRecentArticleId(int Index) const
{
    // A position outside the list answers 0, which callers can take as "no entry".
    return Index >= 0 && Index < RecentArticles.size() ? RecentArticles.at(Index).ArticleId : 0;
}
