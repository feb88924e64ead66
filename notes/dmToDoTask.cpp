/*
 * Keeps to-do tasks and their categories in memory tables and moves them to and from the database
 * with hand-written SQL. Open fills the task date list and the categories and then switches on
 * writing: from there PostTask completes a row with defaults, hands it to SaveTask for the insert
 * or update, and posts it in memory once that has succeeded. The loading and saving methods use
 * the one shared connection and end its transaction themselves, while SeedBuiltInCategories leaves
 * that to its caller. Database errors reach the caller as exceptions after a rollback, except a
 * category name that exists already.
 */
#include "notes/dmToDoTask.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"

#include <QDate>
#include <QTime>

// The constructor does not set this pointer, so whoever creates the object has to; the destructor
// clears it.
TdmToDoTask* dmToDoTask = nullptr;

namespace {

using pv::DataCursor;
using pv::DataField;
using pv::DataTable;
using pv::DataValue;
using pv::FieldType;

// Status values that PostTask ties to a percentage: not started means 0, completed means 100.
// Other values leave the percentage free.
constexpr int kStatusNotStarted = 0;
constexpr int kStatusCompleted = 2;
// Compared with the error's code by the two helpers below, which also look at the message text in
// case the code is a different one.
constexpr std::int64_t kUniqueKeyViolation = 335544665;
constexpr std::int64_t kLockConflict = 335544345;

// A field that has no database column behind it: its value is set in memory by code such as
// PostTask, and the SQL in SaveTask does not name it.
DataField internal(const QString& name, FieldType type)
{
    DataField f(name, type);
    f.kind = pv::FieldKind::InternalCalc;
    return f;
}

// Shared field list of the task tables, so that one cursor type fits PostTask and SaveTask. With
// calculated false the helper fields are left out, which is why PostTask looks for
// PreviousComplete before using it.
std::vector<DataField> taskFields(bool calculated)
{
    std::vector<DataField> f{DataField(QStringLiteral("PQZJTDT_ID"), FieldType::Integer),
                             DataField(QStringLiteral("PQZJTDT_SUBJECT"), FieldType::WideString, 50),
                             DataField(QStringLiteral("PQZJTDT_PRIVATE"), FieldType::WideString, 1),
                             DataField(QStringLiteral("PQZJTDT_PRIORITY"), FieldType::Integer),
                             DataField(QStringLiteral("PQZJTDT_STATUS"), FieldType::Integer),
                             DataField(QStringLiteral("PQZJTDT_COMPLETE"), FieldType::Integer),
                             DataField(QStringLiteral("PQZJTDT_PQZJS_ID"), FieldType::Integer),
                             DataField(QStringLiteral("PQZJTDT_DATE_STARTED"), FieldType::DateTime),
                             DataField(QStringLiteral("PQZJTDT_DATE_DUE"), FieldType::DateTime),
                             DataField(QStringLiteral("PQZJTDT_TASK_DATE"), FieldType::DateTime),
                             DataField(QStringLiteral("PQZJTDT_DATE_CREATED"), FieldType::DateTime),
                             DataField(QStringLiteral("PQZJTDT_DATE_MODIFIED"), FieldType::DateTime),
                             DataField(QStringLiteral("PQZJTDT_TIME_CREATED"), FieldType::DateTime),
                             DataField(QStringLiteral("PQZJTDT_TIME_MODIFIED"), FieldType::DateTime),
                             DataField(QStringLiteral("PQZJTDT_TEXT"), FieldType::WideString, 100)};
    if (calculated) {
        f.push_back(internal(QStringLiteral("FileState"), FieldType::Integer));
        // Follows the status alone: a row with status 2 counts as complete even while its
        // percentage still says 40.
        f.push_back(DataField::calculated(QStringLiteral("CheckComplete"), FieldType::Boolean, [](const pv::DataRecord& r) {
            return DataValue(r.asInteger(QStringLiteral("PQZJTDT_STATUS")) == kStatusCompleted);
        }));
        // Whole days of the due date as a number that can be compared: 45000.75 gives 45000, and a
        // missing due date gives 0.
        f.push_back(DataField::calculated(QStringLiteral("DueDateInInteger"), FieldType::Integer, [](const pv::DataRecord& r) {
            return DataValue(r.isNull(QStringLiteral("PQZJTDT_DATE_DUE")) ? 0 : int(pv::DateOf(r.asDateTime(QStringLiteral("PQZJTDT_DATE_DUE")))));
        }));
        f.push_back(internal(QStringLiteral("PercentComplete"), FieldType::WideString));
        // Remembers the percentage a task had before it was set to completed, so that PostTask can
        // bring it back when the task is reopened.
        f.push_back(internal(QStringLiteral("PreviousComplete"), FieldType::Integer));
    }
    return f;
}

// SortField is 1 for the category with id -1 and 0 for the others, so an ascending sort on it puts
// "Uncategorized" last.
std::vector<DataField> categoryFields()
{
    return {DataField(QStringLiteral("PQZJTDC_ID"), FieldType::Integer), DataField(QStringLiteral("PQZJTDC_NAME"), FieldType::WideString, 30),
            DataField(QStringLiteral("PQZJTDC_DATE_CREATED"), FieldType::DateTime),
            DataField(QStringLiteral("PQZJTDC_TIME_CREATED"), FieldType::DateTime),
            DataField(QStringLiteral("PQZJTDC_DATE_MODIFIED"), FieldType::DateTime),
            DataField(QStringLiteral("PQZJTDC_TIME_MODIFIED"), FieldType::DateTime),
            DataField::calculated(QStringLiteral("SortField"), FieldType::Integer,
                                  [](const pv::DataRecord& r) { return DataValue(r.asInteger(QStringLiteral("PQZJTDC_ID")) == -1 ? 1 : 0); })};
}

bool isNull(const DataCursor& ds, const char* field)
{
    return ds.isNull(QLatin1String(field));
}

// A date or time value for a column; null when the field is.
QVariant dateParam(const DataCursor& ds, const char* field)
{
    // The null still carries the QDate type, so the statement is given a date parameter without a
    // value rather than an untyped one.
    return ds.isNull(QLatin1String(field)) ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(pv::toQDate(ds.asDateTime(QLatin1String(field))));
}
QVariant timeParam(const DataCursor& ds, const char* field)
{
    return ds.isNull(QLatin1String(field)) ? QVariant(QMetaType(QMetaType::QTime)) : QVariant(pv::toQTime(ds.asDateTime(QLatin1String(field))));
}
// Unlike dateParam this also turns the "not set" value into null. PostTask fills an empty task
// date with kDateTimeNotSet, and without this check that marker would be stored as if it were a
// real date.
QVariant taskDateParam(const DataCursor& ds)
{
    const QString f = QStringLiteral("PQZJTDT_TASK_DATE");
    return ds.isNull(f) || !pv::isDateTimeSet(ds.asDateTime(f)) ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(pv::toQDate(ds.asDateTime(f)));
}

// The way back from the database: a null date becomes kDateTimeNotSet, the marker that
// taskDateParam turns into null again.
double readDate(const QVariant& v)
{
    return v.isNull() ? pv::kDateTimeNotSet : pv::fromQDate(v.toDate());
}
// A null time becomes 0.0 and not kDateTimeNotSet, so after loading it can't be told from
// midnight.
double readTime(const QVariant& v)
{
    return v.isNull() ? 0.0 : pv::fromQTime(v.toTime());
}

// Any one of the three signs is enough, as the error may carry either code or just the text. It
// does not say which table's key was hit; callers check the constraint name for that.
bool isKeyViolation(const pv::fb::EDatabaseError& e)
{
    return e.code() == kUniqueKeyViolation || e.code() == -803 || e.message().contains(QLatin1String("violation of PRIMARY or UNIQUE KEY"));
}
bool isLockConflict(const pv::fb::EDatabaseError& e)
{
    return e.code() == kLockConflict || e.code() == pv::fb::kUpdateConflict || e.message().contains(QLatin1String("lock conflict"));
}

} // namespace

TdmToDoTask::TdmToDoTask()
{
    // Each table is made before the cursor on it, and each cursor before its clone. The unsaved
    // tasks get the short field list, without calculated fields.
    cdsToDoTable = DataTable::create(taskFields(true));
    cdsToDo = std::make_unique<DataCursor>(cdsToDoTable);
    cdsToDoClone = std::make_unique<DataCursor>(*cdsToDo, true);
    cdsSearchTaskTable = DataTable::create(taskFields(true));
    cdsSearchTask = std::make_unique<DataCursor>(cdsSearchTaskTable);
    cdsUnsaveTaskTable = DataTable::create(taskFields(false));
    cdsUnsaveTask = std::make_unique<DataCursor>(cdsUnsaveTaskTable);
    // LoadAllTasks and SaveTask fill these rows by position, so a change in the order or number of
    // fields has to be made in both of them too.
    cdsAllTaskTable = DataTable::create({DataField(QStringLiteral("PQZJTDT_ID"), FieldType::Integer),
                                         DataField(QStringLiteral("PQZJTDT_DATE_CREATED"), FieldType::DateTime),
                                         DataField(QStringLiteral("PQZJTDT_TASK_DATE"), FieldType::DateTime),
                                         DataField(QStringLiteral("EventType"), FieldType::Integer),
                                         DataField(QStringLiteral("EventOptions"), FieldType::Integer)});
    cdsAllTask = std::make_unique<DataCursor>(cdsAllTaskTable);
    cdsToDoCategoryTable = DataTable::create(categoryFields());
    cdsToDoCategory = std::make_unique<DataCursor>(cdsToDoCategoryTable);
    cdsToDoCategoryClone = std::make_unique<DataCursor>(*cdsToDoCategory, true);
}

TdmToDoTask::~TdmToDoTask()
{
    // A second instance going away must not clear the pointer to the one still in use.
    if (dmToDoTask == this)
        dmToDoTask = nullptr;
}

// Every access to the connection from the instance methods goes through here, so a closed database
// ends in an exception before any SQL is sent.
TdmQessikDB& TdmToDoTask::db()
{
    if (!dmQessikDB || !dmQessikDB->isConnected())
        throw pv::fb::EDatabaseError(QStringLiteral("No database is open."));
    return *dmQessikDB;
}

void TdmToDoTask::Open()
{
    // If either load throws, m_opened keeps its value. On a first call it stays false, and
    // PostTask then goes on posting in memory without writing.
    LoadAllTasks();
    LoadCategories();
    m_opened = true;
    cdsUnsaveTaskTable->emptyTable();
}

void TdmToDoTask::LoadAllTasks()
{
    // The guard object switches the controls on again when the method is left, also when the
    // select throws.
    cdsAllTask->disableControls();
    struct Enable {
        DataCursor& c;
        ~Enable() { c.enableControls(); }
    } enable{*cdsAllTask};
    // The rows are read completely before the table is emptied, so a failing select leaves the old
    // list in place.
    const QList<QVariantList> rows = db().Select(
        QStringLiteral("select cast(PQZJTDT_ID as Integer) as PQZJTDT_ID, PQZJTDT_DATE_CREATED, PQZJTDT_TASK_DATE, cast(0 as Integer) as EventType, "
                       "cast(0 as Integer) as EventOptions from PV_QZJ_TODO_TASK"));
    // Ends the transaction the select may have run in. It commits the connection's whole
    // transaction, so a caller should have no unfinished work pending.
    if (db().InTransaction())
        db().Commit();
    cdsAllTaskTable->emptyTable();
    for (const QVariantList& r : rows)
        cdsAllTaskTable->appendRow({DataValue(r[0].toInt()), DataValue(readDate(r[1])), DataValue(readDate(r[2])), DataValue(0), DataValue(0)});
}

void TdmToDoTask::LoadCategories()
{
    const QList<QVariantList> rows = db().Select(
        QStringLiteral("select cast(PQZJTDC_ID as Integer) as PQZJTDC_ID, PQZJTDC_NAME, PQZJTDC_DATE_CREATED, PQZJTDC_TIME_CREATED, "
                       "PQZJTDC_DATE_MODIFIED, PQZJTDC_TIME_MODIFIED from PV_QZJ_TODO_CATEGORY"));
    if (db().InTransaction())
        db().Commit();
    // Switched off only after the select has succeeded, so a database error in the read does not
    // leave the controls disabled.
    cdsToDoCategory->disableControls();
    cdsToDoCategoryTable->emptyTable();
    // Names are trimmed so that padding from the column does not reach the lists. The six values
    // follow the field order of categoryFields; the calculated SortField gets none.
    for (const QVariantList& r : rows)
        cdsToDoCategoryTable->appendRow({DataValue(r[0].toInt()), DataValue(r[1].toString().trimmed()), DataValue(readDate(r[2])),
                                         DataValue(readTime(r[3])), DataValue(readDate(r[4])), DataValue(readTime(r[5]))});
    cdsToDoCategory->enableControls();
    // The clone is attached again after each load and then filtered, so that it offers the
    // categories without id -1.
    cdsToDoCategoryClone->cloneCursor(*cdsToDoCategory, true, true);
    cdsToDoCategoryClone->setFilter(QStringLiteral("PQZJTDC_ID <> -1"));
    cdsToDoCategoryClone->setFiltered(true);
}

void TdmToDoTask::CreateDefaultCategories()
{
    // Each category is inserted and committed by itself, and AddCategory passes over names that
    // exist, so a run that broke off halfway can be repeated.
    AddCategory(QStringLiteral("Uncategorized"), -1);
    for (const char* name : {"Business", "Favorites", "Friends", "Ideas", "Miscellaneous", "Personal"})
        AddCategory(QString::fromLatin1(name), 0);
}

void TdmToDoTask::AddCategory(const QString& name, int id)
{
    TdmQessikDB& d = db();
    // Taken once, so that the created and modified columns of the new row hold the same values.
    const QDate today = QDate::currentDate();
    const QTime now = QTime::currentTime();
    try {
        d.Execute(QStringLiteral("insert into PV_QZJ_TODO_CATEGORY (PQZJTDC_ID, PQZJTDC_NAME, PQZJTDC_DATE_CREATED, PQZJTDC_TIME_CREATED, "
                                 "PQZJTDC_DATE_MODIFIED, PQZJTDC_TIME_MODIFIED) values (?, ?, ?, ?, ?, ?)"),
                  {id, name, today, now, today, now});
        d.Commit();
    } catch (const pv::fb::EDatabaseError& e) {
        // The rollback comes before the error is looked at, so the transaction is closed on both
        // ways out, the silent return and the rethrow.
        if (d.InTransaction())
            d.Rollback();
        // The name is the key: a category of that name is there already.
        if (isKeyViolation(e) && e.message().contains(QLatin1String("PK_PV_QZJ_TODO_CATEGORY")))
            return;
        // Reached by any other error, including a unique key violation of a different constraint,
        // whose message lacks the category key's name.
        throw;
    }
}

void TdmToDoTask::AddTaskCategoryLink(std::int32_t taskId, std::int32_t categoryId)
{
    TdmQessikDB& d = db();
    try {
        d.Execute(QStringLiteral("insert into PV_QZJ_TASK_CATEGORY (PQZJTC_ID, PQZJTC_PQZJTDT_ID, PQZJTC_PQZJTDC_ID) values (?, ?, ?)"),
                  {0, taskId, categoryId});
        d.Commit();
    } catch (...) {
        // Catches everything and not just database errors, so no exception can leave the insert
        // pending. A duplicate link is not forgiven here as a duplicate category name is.
        if (d.InTransaction())
            d.Rollback();
        throw;
    }
}

void TdmToDoTask::PostTask(DataCursor& ds)
{
    // Read first, because the state belongs to the cursor and decides further down between insert
    // and update.
    const bool inserting = ds.state() == DataCursor::State::Insert;
    const auto set = [&](const char* field, const DataValue& v) { ds.setValue(QLatin1String(field), v); };
    if (isNull(ds, "PQZJTDT_ID"))
        set("PQZJTDT_ID", DataValue(db().GetNewId(QStringLiteral("PV_GET_PQZJTDT_ID"), QStringLiteral("PQZJTDT_ID")).toInt()));
    if (ds.asString(QStringLiteral("PQZJTDT_SUBJECT")).isEmpty())
        set("PQZJTDT_SUBJECT", DataValue(QStringLiteral("New Task")));
    if (isNull(ds, "PQZJTDT_PRIVATE"))
        set("PQZJTDT_PRIVATE", DataValue(QStringLiteral("N")));
    if (isNull(ds, "PQZJTDT_PRIORITY"))
        set("PQZJTDT_PRIORITY", DataValue(0));
    // False for a table built by taskFields(false), where the percentage rules still apply but
    // nothing can be remembered.
    const bool hasPrevious = ds.table().fieldIndex(QStringLiteral("PreviousComplete")) >= 0;
    if (isNull(ds, "PQZJTDT_STATUS")) {
        set("PQZJTDT_STATUS", DataValue(kStatusNotStarted));
    } else {
        // Keeps status and percentage in step. Completing a task at 40 stores 40 in
        // PreviousComplete and sets 100; changing it later to status 1 finds 40 there and puts it
        // back. Setting status 0 on a task at 40 clears both to 0.
        const int status = int(ds.asInteger(QStringLiteral("PQZJTDT_STATUS")));
        const int complete = int(ds.asInteger(QStringLiteral("PQZJTDT_COMPLETE")));
        const int previous = hasPrevious ? int(ds.asInteger(QStringLiteral("PreviousComplete"))) : 0;
        if (status == kStatusCompleted && complete != 100) {
            if (hasPrevious)
                set("PreviousComplete", DataValue(complete));
            set("PQZJTDT_COMPLETE", DataValue(100));
        } else if (status == kStatusNotStarted && complete != 0) {
            if (hasPrevious)
                set("PreviousComplete", DataValue(0));
            set("PQZJTDT_COMPLETE", DataValue(0));
        } else if (previous != 0 && status != kStatusCompleted) {
            set("PQZJTDT_COMPLETE", DataValue(previous));
        }
    }
    // Comes after the status rules, which may have set a percentage already; what is still null
    // becomes 0.
    if (isNull(ds, "PQZJTDT_COMPLETE"))
        set("PQZJTDT_COMPLETE", DataValue(0));
    // Memory holds the "not set" marker instead of null, and taskDateParam translates it when the
    // row is written.
    if (isNull(ds, "PQZJTDT_TASK_DATE"))
        set("PQZJTDT_TASK_DATE", DataValue(pv::kDateTimeNotSet));
    // Date and time of day go into separate columns. Only columns that are still null are filled.
    const double today = pv::Today();
    const double now = pv::TimeOf(pv::Now());
    if (isNull(ds, "PQZJTDT_DATE_CREATED"))
        set("PQZJTDT_DATE_CREATED", DataValue(today));
    if (isNull(ds, "PQZJTDT_TIME_CREATED"))
        set("PQZJTDT_TIME_CREATED", DataValue(now));
    if (isNull(ds, "PQZJTDT_DATE_MODIFIED"))
        set("PQZJTDT_DATE_MODIFIED", DataValue(today));
    if (isNull(ds, "PQZJTDT_TIME_MODIFIED"))
        set("PQZJTDT_TIME_MODIFIED", DataValue(now));
    // Read after the defaults, so a new task's freshly drawn id is the one written.
    const std::int32_t id = std::int32_t(ds.asInteger(QStringLiteral("PQZJTDT_ID")));
    // For a new task both flags are true, giving a row with empty text and no content. For an
    // edited one both are false, so the update leaves the stored text and content alone.
    if (m_opened) {
        // Written before the row is posted: a refused task stays in the editor as it was.
        SaveTask(ds, QString(), id, nullptr, inserting, inserting);
    }
    ds.post();
}

// Takes the column values from the current row of ds but the key from id, and does not post ds.
// With withText set on an update, a null content pointer clears the stored content.
void TdmToDoTask::SaveTask(DataCursor& ds, const QString& text, std::int32_t id, const QByteArray* content, bool isInsert, bool withText)
{
    TdmQessikDB& d = db();
    const QVariant schedule = ds.isNull(QStringLiteral("PQZJTDT_PQZJS_ID")) ? QVariant(QMetaType(QMetaType::Int))
                                                                           : QVariant(int(ds.asInteger(QStringLiteral("PQZJTDT_PQZJS_ID"))));
    const QVariant textParam = withText ? QVariant(text) : QVariant();
    const QVariant contentParam = content ? QVariant(*content) : QVariant(QMetaType(QMetaType::QByteArray));
    // The order of this list and of dates has to match the question marks in all three statements
    // below. The insert takes 1 + 6 + 2 + 3 + 4 = 16 values, the update with text 14 and the one
    // without 12.
    const QVariantList common{ds.asString(QStringLiteral("PQZJTDT_SUBJECT")), ds.asString(QStringLiteral("PQZJTDT_PRIVATE")),
                              int(ds.asInteger(QStringLiteral("PQZJTDT_PRIORITY"))), int(ds.asInteger(QStringLiteral("PQZJTDT_STATUS"))),
                              schedule, int(ds.asInteger(QStringLiteral("PQZJTDT_COMPLETE")))};
    const QVariantList dates{taskDateParam(ds), dateParam(ds, "PQZJTDT_DATE_STARTED"), dateParam(ds, "PQZJTDT_DATE_DUE")};
    try {
        if (isInsert) {
            d.Execute(QStringLiteral("insert into PV_QZJ_TODO_TASK (PQZJTDT_ID, PQZJTDT_SUBJECT, PQZJTDT_PRIVATE, PQZJTDT_PRIORITY, PQZJTDT_STATUS, "
                                     "PQZJTDT_PQZJS_ID, PQZJTDT_COMPLETE, PQZJTDT_TEXT, PQZJTDT_CONTENT, PQZJTDT_TASK_DATE, PQZJTDT_DATE_STARTED, "
                                     "PQZJTDT_DATE_DUE, PQZJTDT_DATE_CREATED, PQZJTDT_TIME_CREATED, PQZJTDT_DATE_MODIFIED, PQZJTDT_TIME_MODIFIED) "
                                     "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      QVariantList{id} + common + QVariantList{withText ? QVariant(text) : QVariant(QMetaType(QMetaType::QString)), contentParam}
                          + dates
                          + QVariantList{dateParam(ds, "PQZJTDT_DATE_CREATED"), timeParam(ds, "PQZJTDT_TIME_CREATED"),
                                         dateParam(ds, "PQZJTDT_DATE_MODIFIED"), timeParam(ds, "PQZJTDT_TIME_MODIFIED")});
        } else if (withText) {
            // Neither update names the created columns, so they keep what the insert wrote.
            d.Execute(QStringLiteral("update PV_QZJ_TODO_TASK set PQZJTDT_SUBJECT = ?, PQZJTDT_PRIVATE = ?, PQZJTDT_PRIORITY = ?, PQZJTDT_STATUS = ?, "
                                     "PQZJTDT_PQZJS_ID = ?, PQZJTDT_COMPLETE = ?, PQZJTDT_TEXT = ?, PQZJTDT_CONTENT = ?, PQZJTDT_TASK_DATE = ?, "
                                     "PQZJTDT_DATE_STARTED = ?, PQZJTDT_DATE_DUE = ?, PQZJTDT_DATE_MODIFIED = ?, PQZJTDT_TIME_MODIFIED = ? "
                                     "where PQZJTDT_ID = ?"),
                      common + QVariantList{textParam, contentParam} + dates
                          + QVariantList{dateParam(ds, "PQZJTDT_DATE_MODIFIED"), timeParam(ds, "PQZJTDT_TIME_MODIFIED"), id});
        } else {
            d.Execute(QStringLiteral("update PV_QZJ_TODO_TASK set PQZJTDT_SUBJECT = ?, PQZJTDT_PRIVATE = ?, PQZJTDT_PRIORITY = ?, PQZJTDT_STATUS = ?, "
                                     "PQZJTDT_PQZJS_ID = ?, PQZJTDT_COMPLETE = ?, PQZJTDT_TASK_DATE = ?, PQZJTDT_DATE_STARTED = ?, "
                                     "PQZJTDT_DATE_DUE = ?, PQZJTDT_DATE_MODIFIED = ?, PQZJTDT_TIME_MODIFIED = ? where PQZJTDT_ID = ?"),
                      common + dates + QVariantList{dateParam(ds, "PQZJTDT_DATE_MODIFIED"), timeParam(ds, "PQZJTDT_TIME_MODIFIED"), id});
        }
        // Inside the try, so that an error raised at commit is rolled back and reported like one
        // from the statement.
        d.Commit();
    } catch (const pv::fb::EDatabaseError& e) {
        // Rolled back before any message is shown, so no transaction and no lock is held while the
        // user reads it.
        if (d.InTransaction())
            d.Rollback();
        if (isKeyViolation(e) && e.message().contains(QLatin1String("PK_PV_QZJ_TODO_TASK")))
            ShowInfoMessage(kSameIdMessage);
        else if (isLockConflict(e))
            ShowInfoMessage(kLockedMessage);
        // Rethrown after the message too: PostTask must not reach post() for a row the database
        // refused.
        throw;
    }
    // The dates of every task follow.
    const auto row = cdsAllTaskTable->findRow(QStringLiteral("PQZJTDT_ID"), {DataValue(id)});
    // Reached only after the commit, so the date list in memory doesn't get ahead of the database.
    // An edited task replaces its row there, a new one is appended.
    const DataValue created(ds.asDateTime(QStringLiteral("PQZJTDT_DATE_CREATED")));
    const DataValue taskDate(ds.asDateTime(QStringLiteral("PQZJTDT_TASK_DATE")));
    if (row)
        cdsAllTaskTable->updateRow(*row, {DataValue(id), created, taskDate, DataValue(0), DataValue(0)});
    else
        cdsAllTaskTable->appendRow({DataValue(id), created, taskDate, DataValue(0), DataValue(0)});
}

// Works in the caller's transaction, with no commit or rollback of its own. It therefore looks
// before inserting instead of catching a key violation as AddCategory does.
void TdmToDoTask::SeedBuiltInCategories(TdmQessikDB& db)
{
    // "Uncategorized" keeps id -1; the others get ids from the generator (id 0).
    static const struct {
        int id;
        const char* name;
    } categories[] = {{-1, "Uncategorized"}, {0, "Business"},      {0, "Favorites"}, {0, "Friends"},
                      {0, "Ideas"},          {0, "Miscellaneous"}, {0, "Personal"}};
    const QDate today = QDate::currentDate();
    const QTime now = QTime::currentTime();
    for (const auto& c : categories) {
        const QString name = QString::fromUtf8(c.name);
        // For id 0 the second parameter is null, and a comparison with null is not true in SQL, so
        // the name alone decides. For -1 a row with either that name or that id is enough to skip
        // the insert, even if the category has been renamed.
        if (!db.Select(QStringLiteral("select 1 from PV_QZJ_TODO_CATEGORY where PQZJTDC_NAME = ? or PQZJTDC_ID = ?"),
                       {name, c.id == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(c.id)})
                 .isEmpty())
            continue;
        db.Execute(QStringLiteral("insert into PV_QZJ_TODO_CATEGORY (PQZJTDC_ID, PQZJTDC_NAME, PQZJTDC_DATE_CREATED, PQZJTDC_TIME_CREATED, "
                                  "PQZJTDC_DATE_MODIFIED, PQZJTDC_TIME_MODIFIED) values (?, ?, ?, ?, ?, ?)"),
                   {c.id, name, today, now, today, now});
    }
}

void TdmToDoTask::RegisterVersionSteps()
{
    // Rows that exist are skipped, so the step can also run on a database that already holds some
    // of the categories.
    TdmQessikDB::RegisterVersionStep(1, [](TdmQessikDB& db, int) { SeedBuiltInCategories(db); }, true);
}
