/*
 * Keeps a table of photo links and drives one run of a worker thread over them. Start copies the
 * rows into a request, and the worker answers with reports carrying the row id. Each report passes
 * through Sync::call, which queues it to the thread that built the object and blocks the worker
 * until it has run, so the table and the counters are touched from one thread. The reports update
 * the row first and then fire the public callbacks. An object serves a single run, and its
 * destructor must release a waiting worker before joining it.
 */
#include "photos/dmAddPhoto.h"

#include "core/binder/PvJDLLBinder.h"
#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmPhotoAlbum.h"
#include "platform/Exception.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QDialog>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <condition_variable>
#include <mutex>

namespace {

const QString kAddPhotoStatusField = QStringLiteral("Status");
const QString kAddPhotoIdField = QStringLiteral("PhotoId");
const QString kAddPhotoLinkField = QStringLiteral("PhotoLink");
const QString kAddPhotoProgressField = QStringLiteral("Progress");

// Raises instead of returning an empty token, so the default constructor fails before any thread
// object exists.
TPvQjDBAuthenticateToken addPhotoSessionToken()
{
    if (!dmQessikDB)
        throw pv::Exception(QStringLiteral("No database is open."));
    return dmQessikDB->DBAuthenticateToken;
}

} // namespace

// The worker's reports, run on the main thread while the worker waits (as a sent window message
// would). Once closed, nothing runs and no worker waits any more.
struct TdmAddPhoto::Sync : std::enable_shared_from_this<TdmAddPhoto::Sync> {
    std::mutex lock;
    std::condition_variable changed;
    bool closed = false;
    // Lives in the thread that creates the Sync, and that thread's event loop runs the queued
    // reports.
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();

    // Must not be called from the receiver's own thread: it would wait for an event that only that
    // thread can deliver. After close() it returns at once without running f.
    void call(std::function<void()> f)
    {
        // Shared between the waiting caller and the queued call, because close() can let the
        // caller return while the call is still queued and holding the state.
        struct Call {
            bool done = false;
        };
        const auto state = std::make_shared<Call>();
        {
            std::lock_guard<std::mutex> g(lock);
            if (closed)
                return;
        }
        // A strong pointer here would form a cycle while the call is queued: the Sync owns the
        // receiver, and the receiver's queue would own the Sync.
        const std::weak_ptr<Sync> weak = weak_from_this();
        QMetaObject::invokeMethod(
            receiver.get(),
            [weak, state, f = std::move(f)] {
                const auto self = weak.lock();
                if (!self)
                    return;
                bool run = false;
                {
                    // The lock covers only the check and is released before f runs, since f may
                    // call close(), which takes the same non-recursive mutex.
                    std::lock_guard<std::mutex> g(self->lock);
                    run = !self->closed;
                }
                if (run) {
                    try {
                        f();
                    } catch (...) {
                        // a failing handler must not leave the worker waiting
                    }
                }
                {
                    // Set under the lock so that the worker cannot miss the notification between
                    // testing the condition and going to sleep.
                    std::lock_guard<std::mutex> g(self->lock);
                    state->done = true;
                }
                self->changed.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return state->done || closed; });
    }
    void close()
    {
        {
            std::lock_guard<std::mutex> g(lock);
            closed = true;
        }
        changed.notify_all();
    }
};

TdmAddPhoto::TdmAddPhoto() : TdmAddPhoto(addPhotoSessionToken()) {}

TdmAddPhoto::TdmAddPhoto(const TPvQjDBAuthenticateToken& token) : m_thread(std::make_unique<TPvJAddPhotoThread>(token))
{
    init();
}

TdmAddPhoto::TdmAddPhoto(pv::IntfPtr<IPvQjDBTaskPhoto> store)
    : m_thread(std::make_unique<TPvJAddPhotoThread>(std::move(store)))
{
    init();
}

void TdmAddPhoto::init()
{
    m_sync = std::make_shared<Sync>();
    std::vector<pv::DataField> fields{
        pv::DataField(kAddPhotoStatusField, pv::FieldType::Integer),
        pv::DataField(kAddPhotoIdField, pv::FieldType::AutoInc),
        pv::DataField(kAddPhotoLinkField, pv::FieldType::WideString),
        pv::DataField(kAddPhotoProgressField, pv::FieldType::Integer),
    };
    SelectedPhotoTable = pv::DataTable::create(std::move(fields));
    cdsSelectedPhoto = std::make_unique<pv::DataCursor>(SelectedPhotoTable);

    // A raw pointer is enough: the destructor joins the thread before it lets go of m_sync.
    Sync* sync = m_sync.get();
    // The public callback is tested when the report runs, not here, so it may be assigned after
    // construction.
    m_thread->OnStart = [this, sync](int count) {
        sync->call([this, count] {
            if (OnStart)
                OnStart(count);
        });
    };
    m_thread->OnBeginItem = [this, sync](int id) { sync->call([this, id] { setStatus(id, PvAddPhotoStatus::Processing); }); };
    m_thread->OnItemCancelled = [this, sync](int id) { sync->call([this, id] { setStatus(id, PvAddPhotoStatus::Cancelled); }); };
    m_thread->OnItemFailed = [this, sync](int id) { sync->call([this, id] { setStatus(id, PvAddPhotoStatus::Failed); }); };
    m_thread->OnProgress = [this, sync](int id, int percent) { sync->call([this, id, percent] { setProgress(id, percent); }); };
    m_thread->OnResult = [this, sync](int id, const TPvQjAddPhotoCompleteRec& complete) {
        // The record is captured by reference, which holds because the worker stays blocked in
        // call() while this runs. If close() frees the worker earlier, the queued call sees closed
        // and never touches the reference.
        sync->call([this, id, &complete] {
            if (complete.Result == PvAddPhotoStatus::Success) {
                if (dmPhotoAlbum && dmPhotoAlbum->cdsPhotoAlbum)
                    dmPhotoAlbum->AddPhotoRow(*dmPhotoAlbum->cdsPhotoAlbum, complete.Photo);
                // Set before setStatus, so an OnPhotoDone handler already reads the new photo's id
                // from LastPhotoId().
                m_lastPhotoId = complete.Photo.Id;
            }
            setStatus(id, complete.Result);
        });
    };
    m_thread->OnFinished = [this, sync](bool cancelled, const TPvJAddPhotoCountersRec& counters) {
        sync->call([this, cancelled, counters] { finished(cancelled, counters); });
    };
}

TdmAddPhoto::~TdmAddPhoto()
{
    // Must come before Join: a worker blocked in call() waits for this thread's event loop, which
    // cannot turn while this thread is joining, so both would hang.
    m_sync->close();
    m_thread->Cancel();
    m_thread->Join();
    m_thread.reset();
    cdsSelectedPhoto.reset();
    m_sync.reset(); // its receiver goes with it, and the reports still queued to it
}

bool TdmAddPhoto::AddToList(const QString& link)
{
    const QString text = link.trimmed();
    // m_started is never reset, so the list takes no more links once a run has begun, even after
    // it has finished.
    if (text.isEmpty() || m_running || m_started)
        return false;
    const int field = SelectedPhotoTable->fieldIndexOrThrow(kAddPhotoLinkField);
    // A linear scan of the trimmed text: with "a.jpg" listed, " A.JPG " is refused.
    for (pv::RowId row : SelectedPhotoTable->rowIds())
        if (SelectedPhotoTable->value(row, field).toString().compare(text, Qt::CaseInsensitive) == 0)
            return false;
    cdsSelectedPhoto->appendRecord({pv::DataValue(PvAddPhotoStatus::InQueue), pv::DataValue(), pv::DataValue(text), pv::DataValue(0)});
    return true;
}

void TdmAddPhoto::ClearList()
{
    if (!m_running)
        SelectedPhotoTable->emptyTable();
}

void TdmAddPhoto::DeleteCurrent()
{
    if (!m_running && !cdsSelectedPhoto->isEmpty())
        cdsSelectedPhoto->deleteRecord();
}

bool TdmAddPhoto::IsListEmpty() const
{
    return SelectedPhotoTable->isEmpty();
}

void TdmAddPhoto::OpenCurrentLink(QWidget* owner)
{
    if (cdsSelectedPhoto->isEmpty())
        return;
    const QString link = cdsSelectedPhoto->asString(kAddPhotoLinkField);
    const QUrl url(link);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (PhotoHooks().OpenURL)
            PhotoHooks().OpenURL(link);
        // Returns even when no hook is set, so a web address never falls through to the file
        // check.
        return;
    }
    if (!QFileInfo(link).isFile())
        return;
    // The picture is only shown, by the photo editor's preview: nothing of the desktop runs it.
    pv::IntfPtr<IPvLkPhotoEditorPreview> preview = pv::bindExport<IPvLkPhotoEditorPreview>(
        QStringLiteral("PvLkPhotoEditorTask"), QStringLiteral("GetPhotoEditorTaskPreview"));
    if (!preview)
        return;
    auto* dialog = new QDialog(owner);
    dialog->setObjectName(QStringLiteral("frmPvJAddPhotoPreview"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QFileInfo(link).fileName());
    dialog->resize(480, 360);
    auto* layout = new QVBoxLayout(dialog);
    auto* host = new QWidget(dialog);
    host->setObjectName(QStringLiteral("PreviewHost"));
    layout->addWidget(host);
    dialog->show();
    preview->ShowInWindow(host);
    preview->PreviewFile(link);
    // the preview lives as long as its window
    QObject::connect(dialog, &QObject::destroyed, [preview]() mutable { preview = nullptr; });
}

void TdmAddPhoto::SetDownloadLimits(std::int64_t maxBytes, int connectMs, int readMs)
{
    // Marks the limit as chosen by the caller, so Start leaves the option unread, whatever value
    // was passed.
    m_limitSet = true;
    m_thread->SetDownloadLimits(maxBytes, connectMs, readMs);
}

// A second call does nothing, also after the first run has ended. Both flags are set before the
// thread starts, so the list is already locked when the first report arrives.
void TdmAddPhoto::Start(int albumId, const TPvLkTagInfoArray& tags, bool storeInDatabase, bool local)
{
    if (m_started || m_running)
        return;
    m_started = true;
    m_running = true;
    m_albumId = albumId;
    TPvQjSavePhotoRec request;
    request.Mode = local ? 0 : 1;
    request.AlbumId = albumId;
    request.Tags = tags;
    request.StoreInDatabase = storeInDatabase;
    const int idField = SelectedPhotoTable->fieldIndexOrThrow(kAddPhotoIdField);
    const int linkField = SelectedPhotoTable->fieldIndexOrThrow(kAddPhotoLinkField);
    // Each link travels with its row id, and the reports find their row by that id rather than by
    // position.
    for (int i = 0; i < cdsSelectedPhoto->recordCount(); ++i)
        request.Items.append({std::int32_t(cdsSelectedPhoto->valueAt(i, idField).toInt()),
                              cdsSelectedPhoto->valueAt(i, linkField).toString()});
    // The option counts only for web runs without an explicit limit: 200 becomes 209,715,200
    // bytes. Widening to 64 bits before multiplying matters from 2048 MB on, where an int would
    // overflow. Zero or a negative value leaves the thread's own limit in place.
    if (!local && !m_limitSet && dmOptions) {
        int megabytes = kDefaultDownloadLimitMB;
        dmOptions->GetIntOption(kDownloadLimitOption, megabytes, kDefaultDownloadLimitMB);
        if (megabytes > 0)
            m_thread->SetDownloadLimits(std::int64_t(megabytes) * 1024 * 1024);
    }
    m_thread->StartAdding(request);
}

// Only passes the request on: IsRunning() stays true until the thread's final report has run.
void TdmAddPhoto::Cancel()
{
    m_thread->Cancel();
}

int TdmAddPhoto::StatusOf(int rowId) const
{
    const auto row = SelectedPhotoTable->findRow(kAddPhotoIdField, {pv::DataValue(rowId)});
    return row ? int(SelectedPhotoTable->record(*row).asInteger(kAddPhotoStatusField)) : -1;
}

int TdmAddPhoto::ProgressOf(int rowId) const
{
    const auto row = SelectedPhotoTable->findRow(kAddPhotoIdField, {pv::DataValue(rowId)});
    return row ? int(SelectedPhotoTable->record(*row).asInteger(kAddPhotoProgressField)) : -1;
}

// Rewrites the whole row, as updateRow takes a value for every field, with only Status replaced.
// The callbacks come after the write, so they read the new status, and they fire even when no row
// has the id.
void TdmAddPhoto::setStatus(int rowId, int status)
{
    const auto row = SelectedPhotoTable->findRow(kAddPhotoIdField, {pv::DataValue(rowId)});
    if (row) {
        const pv::DataRecord record = SelectedPhotoTable->record(*row);
        std::vector<pv::DataValue> values;
        for (int i = 0; i < SelectedPhotoTable->fieldCount(); ++i)
            values.push_back(record.value(i));
        values[size_t(SelectedPhotoTable->fieldIndexOrThrow(kAddPhotoStatusField))] = pv::DataValue(status);
        SelectedPhotoTable->updateRow(*row, std::move(values));
    }
    if (status != PvAddPhotoStatus::InQueue && status != PvAddPhotoStatus::Processing && OnPhotoDone)
        OnPhotoDone();
    if (OnListChanged)
        OnListChanged();
}

// Same copy and write-back as setStatus, but OnPhotoDone is left out because progress does not
// complete a row.
void TdmAddPhoto::setProgress(int rowId, int percent)
{
    const auto row = SelectedPhotoTable->findRow(kAddPhotoIdField, {pv::DataValue(rowId)});
    if (row) {
        const pv::DataRecord record = SelectedPhotoTable->record(*row);
        std::vector<pv::DataValue> values;
        for (int i = 0; i < SelectedPhotoTable->fieldCount(); ++i)
            values.push_back(record.value(i));
        values[size_t(SelectedPhotoTable->fieldIndexOrThrow(kAddPhotoProgressField))] = pv::DataValue(percent);
        SelectedPhotoTable->updateRow(*row, std::move(values));
    }
    if (OnListChanged)
        OnListChanged();
}

void TdmAddPhoto::finished(bool cancelled, const TPvJAddPhotoCountersRec& counters)
{
    // Cleared before the callbacks, so a handler sees IsRunning() false and may already empty the
    // list.
    m_running = false;
    if (cancelled) {
        if (OnCancelled)
            OnCancelled(true);
    } else if (OnFinished) {
        // The last id is that of the latest successful result, or 0 when none succeeded. A
        // cancelled run reports no counts.
        OnFinished(counters.Added, counters.Failed, counters.Skipped, m_albumId, m_lastPhotoId);
    }
}
