/*
 * Searches entries, notes and photos for a keyword on a worker thread and hands the caller one
 * summary with a table for each searched module. Start ends any earlier run, then launches a
 * thread that calls Execute and queues the summary to the context object's thread. Execute opens a
 * database session through the factory, runs the requested modules one after the other and copies
 * their rows into in-memory tables. The cancel flag is shared by both threads and is read between
 * modules, so a query under way runs to its end first.
 */
#include "main_window/PvJDataSearchThread.h"

#include "companion/PvQjDBTask/PvQjDBTaskSearch.h"
#include "core/binder/PvJBinders.h"
#include "core/db/dmQessikDB.h"
#include "platform/Exception.h"
#include "platform/data/DataTable.h"

#include <QMetaObject>
#include <pthread.h>

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

// Joins a date field and a time field into one value, for example 45000.0 and 0.5 into 45000.5. A
// null time counts as 0, which leaves the date alone.
double sum(const pv::DataRecord& r, const char* date, const char* time)
{
    const double d = r.asDateTime(QString::fromLatin1(date));
    const double t = r.isNull(QString::fromLatin1(time)) ? 0.0 : r.asDateTime(QString::fromLatin1(time));
    return d + t;
}

// The stores mark a missing date or time with exactly -70000.0, which becomes null here. Passed on
// as a number it would spoil the sums of the calculated fields: 45000.0 plus a missing time would
// give -25000.0.
DataValue dateValue(double v)
{
    return v == -70000.0 ? DataValue() : DataValue(v);
}

// Default factory: binds a database task and authenticates it with the token of the open database.
// On failure it returns an empty pointer and puts the reason into error, which Execute then
// reports.
pv::IntfPtr<IPvQjDBTask> sessionInstance(QString& error)
{
    if (!dmQessikDB) {
        error = QStringLiteral("No database is open.");
        return {};
    }
    pv::IntfPtr<IPvQjDBTask> task;
    BindDBTask(task);
    if (!task || !task->Authenticate(dmQessikDB->DBAuthenticateToken)) {
        error = QStringLiteral("The database session is not valid.");
        return {};
    }
    return task;
}

} // namespace

TPvJDataSearchThread::TPvJDataSearchThread(DBTaskFactory factory) : m_factory(std::move(factory))
{
    // An empty factory selects the real database session; passing another one lets Execute run
    // against a different source.
    if (!m_factory)
        m_factory = &sessionInstance;
}

TPvJDataSearchThread::~TPvJDataSearchThread()
{
    // The worker uses this object's members, and destroying a std::thread that is still joinable
    // ends the program, so the thread must be joined first.
    CancelAndJoin();
}

// Blocks the caller until the worker has returned, which can take as long as the query it is in.
// Without a started thread it only sets the flag, so repeated calls do no harm.
void TPvJDataSearchThread::CancelAndJoin()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

// The order of the stored fields is a contract with Execute, which appends its rows by position. A
// field added, removed or moved here needs the same change in the appendRow call there. The
// calculated fields come after the stored ones and get no value in the row.
std::shared_ptr<pv::DataTable> TPvJDataSearchThread::NewEntryTable()
{
    std::vector<DataField> f = {
        DataField(QStringLiteral("PQZJAR_DRAFT"), FieldType::WideString, 1),
        DataField(QStringLiteral("PQZJAR_LOCK"), FieldType::WideString, 1),
        DataField(QStringLiteral("PQZJAR_ID"), FieldType::LargeInt),
        DataField(QStringLiteral("PQZJAR_ARTICLE_TITLE"), FieldType::WideString, 254),
        DataField(QStringLiteral("PQZJAR_ARTICLE_DATE"), FieldType::DateTime),
        DataField(QStringLiteral("PQZJAR_ARTICLE_TIME"), FieldType::DateTime),
        DataField(QStringLiteral("PQZJAR_DATE_CREATED"), FieldType::DateTime),
        DataField(QStringLiteral("PQZJAR_TIME_CREATED"), FieldType::DateTime),
        DataField(QStringLiteral("PQZJAR_DATE_MODIFIED"), FieldType::DateTime),
        DataField(QStringLiteral("PQZJAR_TIME_MODIFIED"), FieldType::DateTime),
        DataField(QStringLiteral("PQZJAR_POST_COUNT"), FieldType::Integer),
        DataField(QStringLiteral("PQZJAR_LAST_PUB_DATETIME"), FieldType::DateTime),
        DataField(QStringLiteral("PQZJAR_ARTICLE_TYPE"), FieldType::Integer),
        DataField(QStringLiteral("PQZJAR_PUBLISH_STATUS"), FieldType::Integer),
        DataField(QStringLiteral("PQZJAG_NAME"), FieldType::WideString, 100),
    };
    // The icon index is 1 only for "Y"; Execute writes "Y" or "N" from the row's flag.
    f.push_back(DataField::calculated(QStringLiteral("DraftIconIndex"), FieldType::Integer, [](const pv::DataRecord& r) {
        return DataValue(r.asString(QStringLiteral("PQZJAR_DRAFT")) == QLatin1String("Y") ? 1 : 0);
    }));
    f.push_back(DataField::calculated(QStringLiteral("LockIconIndex"), FieldType::Integer, [](const pv::DataRecord& r) {
        return DataValue(r.asString(QStringLiteral("PQZJAR_LOCK")) == QLatin1String("Y") ? 1 : 0);
    }));
    // The stored status counts only once the entry has been posted: with a null, zero or negative
    // post count the result is 0 whatever the status says, while a count of 2 with status 3 gives
    // 3.
    f.push_back(DataField::calculated(QStringLiteral("ProcessedPublishStatus"), FieldType::Integer, [](const pv::DataRecord& r) {
        if (r.isNull(QStringLiteral("PQZJAR_POST_COUNT")) || r.asInteger(QStringLiteral("PQZJAR_POST_COUNT")) <= 0)
            return DataValue(0);
        return DataValue(static_cast<int>(r.asInteger(QStringLiteral("PQZJAR_PUBLISH_STATUS"))));
    }));
    f.push_back(DataField::calculated(QStringLiteral("LastModified"), FieldType::DateTime, [](const pv::DataRecord& r) {
        return DataValue(sum(r, "PQZJAR_DATE_MODIFIED", "PQZJAR_TIME_MODIFIED"));
    }));
    f.push_back(DataField::calculated(QStringLiteral("ArticleDateTime"), FieldType::DateTime, [](const pv::DataRecord& r) {
        return DataValue(sum(r, "PQZJAR_ARTICLE_DATE", "PQZJAR_ARTICLE_TIME"));
    }));
    // Folds the article types into two formats: 0 and 50 give 0, 1 and 51 give 1. Other types give
    // null rather than a wrong format.
    f.push_back(DataField::calculated(QStringLiteral("ArticleFormat"), FieldType::Integer, [](const pv::DataRecord& r) {
        const qint64 type = r.asInteger(QStringLiteral("PQZJAR_ARTICLE_TYPE"));
        if (type == 0 || type == 50)
            return DataValue(0);
        if (type == 1 || type == 51)
            return DataValue(1);
        return DataValue();
    }));
    return pv::DataTable::create(std::move(f));
}

// Five stored fields, filled by position in Execute, so their order must match the row built
// there.
std::shared_ptr<pv::DataTable> TPvJDataSearchThread::NewNoteTable()
{
    return pv::DataTable::create({DataField(QStringLiteral("PQZJN_ID"), FieldType::LargeInt),
                                  DataField(QStringLiteral("PQZJN_CONTENT"), FieldType::WideMemo),
                                  DataField(QStringLiteral("PQZJN_DATE_TIME_MODIFIED"), FieldType::DateTime),
                                  DataField(QStringLiteral("PQZJN_PRIORITY"), FieldType::Integer),
                                  DataField(QStringLiteral("PQZJN_OWN_NOTE"), FieldType::WideString, 1)});
}

// As with the entries, Execute fills the seventeen stored fields by position, ending with
// ThumbnailExt; ShortCut is calculated and must stay out of the row.
std::shared_ptr<pv::DataTable> TPvJDataSearchThread::NewPhotoTable()
{
    std::vector<DataField> f = {
        DataField(QStringLiteral("PQZJP_ID"), FieldType::LargeInt),
        DataField(QStringLiteral("PQZJP_NAME"), FieldType::WideString, 254),
        DataField(QStringLiteral("PQZJP_DESCRIPTION"), FieldType::WideString, 100),
        DataField(QStringLiteral("PQZJP_COMMENT"), FieldType::WideMemo),
        DataField(QStringLiteral("PQZJP_THUMBNAIL"), FieldType::Blob),
        DataField(QStringLiteral("PQZJP_ORIGIN"), FieldType::Integer),
        DataField(QStringLiteral("PQZJP_PQZJL_ID"), FieldType::LargeInt),
        DataField(QStringLiteral("PQZJP_PQZJFT_ID"), FieldType::LargeInt),
        DataField(QStringLiteral("PQZJP_TBNL_PQZJFT_ID"), FieldType::LargeInt),
        DataField(QStringLiteral("PQZJP_DATE_TAKEN"), FieldType::DateTime),
        DataField(QStringLiteral("PQZJP_IMAGE_TYPE"), FieldType::Integer),
        DataField(QStringLiteral("PQZJP_DATE_CREATED"), FieldType::DateTime),
        DataField(QStringLiteral("PQZJP_TIME_CREATED"), FieldType::DateTime),
        DataField(QStringLiteral("PQZJP_DATE_MODIFIED"), FieldType::DateTime),
        DataField(QStringLiteral("PQZJP_TIME_MODIFIED"), FieldType::DateTime),
        DataField(QStringLiteral("PQZJFT_FILE_EXT"), FieldType::WideString, 20),
        DataField(QStringLiteral("ThumbnailExt"), FieldType::WideString, 20),
    };
    // Photos kept anywhere but in the database carry the shortcut mark.
    f.push_back(DataField::calculated(QStringLiteral("ShortCut"), FieldType::Integer, [](const pv::DataRecord& r) {
        // Image type 0 is the one kept in the database; any other value gives 1.
        return DataValue(r.asInteger(QStringLiteral("PQZJP_IMAGE_TYPE")) != 0 ? 1 : 0);
    }));
    return pv::DataTable::create(std::move(f));
}

// Works only on its arguments and reports through the returned summary, so it can also run without
// the thread. A failure or a cancellation returns early but keeps the tables of the modules
// already finished, so callers must look at Failed and Cancelled before taking the summary as
// complete.
TPvJSearchSummaryRec TPvJDataSearchThread::Execute(const TPvJSearchInfoRec& criteria, const DBTaskFactory& factory,
                                                   const std::atomic<bool>& cancel)
{
    TPvJSearchSummaryRec summary;
    summary.Keyword = criteria.Keyword;
    const auto fail = [&summary](const QString& message) {
        summary.Failed = true;
        summary.ErrorMessage = message;
    };
    // With no known module requested, the result is an empty summary that has not failed, and no
    // session is opened.
    if (!(criteria.Modules & (kSearchEntries | kSearchNotes | kSearchPhotos)))
        return summary;
    try {
        QString error;
        pv::IntfPtr<IPvQjDBTask> db = factory(error);
        if (!db) {
            // A factory may return nothing without giving a reason; the general text keeps the
            // error message from being empty.
            fail(error.isEmpty() ? QStringLiteral("The database cannot be reached.") : error);
            return summary;
        }
        if (criteria.Modules & kSearchEntries) {
            TPvJArticleSearchInfoRec info;
            info.Keyword = criteria.Keyword;
            TPvJArticleSearchResultArray rows;
            TPvQjExecResultRec result;
            // Searching is a separate interface of the article store, so a store that does not
            // offer it is reported as a failure instead of being called.
            auto store = pv::queryInterface<IPvQjDBTaskArticleSearch>(db->Article());
            if (!store) {
                fail(QStringLiteral("The article store cannot search."));
                return summary;
            }
            const int count = store->Search(info, rows, result);
            // The outcome is in result, not in the count, so it is checked before the rows are
            // used.
            if (result.Failed) {
                fail(result.Message);
                return summary;
            }
            auto table = NewEntryTable();
            table->reserve(rows.size());
            table->beginUpdate();
            for (const TPvJArticleSearchResultRec& r : rows) {
                // The values follow the stored fields of NewEntryTable one for one. A negative
                // post count becomes null, which ProcessedPublishStatus then treats as not posted.
                table->appendRow({r.Draft ? QStringLiteral("Y") : QStringLiteral("N"), r.Locked ? QStringLiteral("Y") : QStringLiteral("N"),
                                  static_cast<long long>(r.Id), r.Title, dateValue(r.ArticleDate), dateValue(r.ArticleTime),
                                  dateValue(r.DateCreated), dateValue(r.TimeCreated), dateValue(r.DateModified), dateValue(r.TimeModified),
                                  r.PostCount < 0 ? DataValue() : DataValue(r.PostCount), dateValue(r.LastPublishDateTime), r.ArticleType,
                                  r.PublishStatus, r.CollectionName});
            }
            table->endUpdate();
            // Set only once the table is filled, so an exception while appending leaves Entries
            // null and adds no count.
            summary.Entries = table;
            // The first number names the module: 0 entries, 1 notes, 2 photos. Modules that were
            // not requested get no element.
            summary.Results.append({0, count});
            summary.Total += count;
        }
        // The finished entries stay in the summary; only the remaining modules are skipped.
        if (cancel) {
            summary.Cancelled = true;
            return summary;
        }
        if (criteria.Modules & kSearchNotes) {
            TPvJNoteSearchInfoRec info;
            info.Keyword = criteria.Keyword;
            info.Option = 0;
            TPvQjNoteRowArray rows;
            TPvQjExecResultRec result;
            pv::IntfPtr<IPvQjDBTaskNote> store = db->Note();
            if (!store) {
                fail(QStringLiteral("The note store cannot search."));
                return summary;
            }
            const int count = store->Search(info, rows, result);
            if (result.Failed) {
                fail(result.Message);
                return summary;
            }
            // Same pattern as for the entries: fill a local table first, then publish it in the
            // summary together with its count.
            auto table = NewNoteTable();
            table->reserve(rows.size());
            table->beginUpdate();
            for (const TPvQjNoteRowRec& r : rows)
                table->appendRow({static_cast<long long>(r.Id), r.Content, dateValue(r.DateTimeModified), int(r.Priority),
                                  r.OwnNote ? QStringLiteral("Y") : QStringLiteral("N")});
            table->endUpdate();
            summary.Notes = table;
            summary.Results.append({1, count});
            summary.Total += count;
        }
        if (cancel) {
            summary.Cancelled = true;
            return summary;
        }
        if (criteria.Modules & kSearchPhotos) {
            TPvJPhotoSearchInfoRec info;
            info.Keyword = criteria.Keyword;
            TPvJPhotoSearchResultArray rows;
            TPvQjExecResultRec result;
            auto store = pv::queryInterface<IPvQjDBTaskPhotoSearch>(db->Photo());
            if (!store) {
                fail(QStringLiteral("The photo store cannot search."));
                return summary;
            }
            const int count = store->Search(info, rows, result);
            if (result.Failed) {
                fail(result.Message);
                return summary;
            }
            // An empty thumbnail and a location id of 0 are stored as null, so a missing value
            // differs from a real one. The file type ids are stored as they come, 0 included.
            auto table = NewPhotoTable();
            table->reserve(rows.size());
            table->beginUpdate();
            for (const TPvJPhotoSearchResultRec& r : rows)
                table->appendRow({static_cast<long long>(r.Id), r.Name, r.Description, r.Comment,
                                  r.Thumbnail.isEmpty() ? DataValue() : DataValue(r.Thumbnail), int(r.Origin),
                                  r.LocationId ? DataValue(static_cast<long long>(r.LocationId)) : DataValue(),
                                  static_cast<long long>(r.FileTypeId), static_cast<long long>(r.ThumbnailFileTypeId), dateValue(r.DateTaken),
                                  int(r.ImageType), dateValue(r.DateCreated), dateValue(r.TimeCreated), dateValue(r.DateModified),
                                  dateValue(r.TimeModified), r.FileExt, r.ThumbnailExt});
            table->endUpdate();
            summary.Photos = table;
            summary.Results.append({2, count});
            summary.Total += count;
        }
    } catch (const pv::Exception& e) {
        // An exception that left the worker's thread function would end the whole program, so it
        // is turned into a failed summary here.
        fail(e.message());
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
    return summary;
}

// Calls onDone in the thread of context, through its event loop. Nothing is called when context is
// null or already gone, when onDone is empty, or when the run was cancelled; a failed run is still
// delivered, with Failed set.
void TPvJDataSearchThread::Start(const TPvJSearchInfoRec& criteria, QObject* context, DoneEvent onDone)
{
    // Must come before the assignment of the new thread, because assigning to a std::thread that
    // is still joinable ends the program.
    CancelAndJoin();
    // Cleared only after the join: CancelAndJoin has just set the flag, and the new run would
    // otherwise stop after its first module and deliver nothing.
    m_cancel = false;
    m_running = true;
    QPointer<QObject> target(context);
    // The criteria are copied into the thread, so the caller's record may go once Start returns.
    m_thread = std::thread([this, criteria, target, onDone = std::move(onDone)] {
        // Linux accepts thread names of up to 15 characters.
        pthread_setname_np(pthread_self(), "DataSearch");
        TPvJSearchSummaryRec summary = Execute(criteria, m_factory, m_cancel);
        // Cleared before the summary is queued, so the running flag no longer covers the time
        // until onDone is called.
        m_running = false;
        if (target && onDone && !m_cancel)
            QMetaObject::invokeMethod(target.data(), [onDone, summary] { onDone(summary); }, Qt::QueuedConnection);
    });
}
