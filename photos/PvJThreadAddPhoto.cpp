/*
 * Works through one batch of photos on a worker thread and reports each step through the events.
 * run() opens the session if it has to, then runLocal handles files directly, while runWeb has
 * addWebItem download each item first; both paths end in AddPhotoFile, which builds the record and
 * gives it to the store. Download handlers and Cancel reach the worker only through m_lock,
 * m_changed and the job fields beside them. Events and download limits must be set before
 * StartAdding, because the worker reads them without a lock.
 */
#include "photos/PvJThreadAddPhoto.h"

#include "core/binder/PvJBinders.h"
#include "core/binder/PvJDLLBinder.h"
#include "photo_editor/PvLkImaging.h"
#include "photo_editor/PvLkPhotoEditorBinder.h"
#include "photos/dmPhotoAlbum.h"
#include "platform/DateTime.h"
#include "task_hub/PvJQeTaskDownloadManager.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>
#include <pthread.h>

namespace {

// Gives 40 upper-case hex digits, the form in which photo.Hash is handed to the store.
QString addPhotoSha1Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
}

// The name a web photo is known by: the last part of its address, else the downloaded file's.
QString addPhotoWebFileName(const QString& url, const QString& file)
{
    // The query is not part of the name and percent escapes are decoded, so a link ending in
    // "my%20cat.jpg?x=1" gives "my cat.jpg". A link ending in "/" has an empty last part and falls
    // back to the file's name.
    const QString name = QUrl(url).fileName(QUrl::FullyDecoded);
    return name.trimmed().isEmpty() ? QFileInfo(file).fileName() : name;
}

} // namespace

TPvJAddPhotoThread::TPvJAddPhotoThread(const TPvQjDBAuthenticateToken& token) : m_token(token), m_ownSession(true)
{
    init();
}

TPvJAddPhotoThread::TPvJAddPhotoThread(pv::IntfPtr<IPvQjDBTaskPhoto> store) : m_store(std::move(store))
{
    init();
}

void TPvJAddPhotoThread::init()
{
    // If no editor can be bound, m_graphics stays empty. No format is recognised then, so local
    // and web photos alike end as failed.
    pv::IntfPtr<IPvLkPhotoEditorTask> editor;
    BindPhotoEditorTask(editor);
    if (editor)
        editor->CreateGraphics(m_graphics);
    // The hub's one progress handler is not taken: this thread's downloads are its own requests and
    // report their progress through their jobs, while the hub's reports belong to other transfers.
}

TPvJAddPhotoThread::~TPvJAddPhotoThread()
{
    // The worker uses this object's members, so it has to be finished before any of them is
    // released. A std::thread destroyed while still joinable would also end the program.
    Cancel();
    Join();
    m_store = {};
    m_db = {};
}

void TPvJAddPhotoThread::Join()
{
    // An event handler may call this on the worker itself; a thread cannot join itself, so the
    // call then returns at once.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void TPvJAddPhotoThread::SetDownloadLimits(std::int64_t maxBytes, int connectMs, int readMs)
{
    // Zero or a negative limit selects the default of 200 MB. The timeouts are kept as given and
    // resolved in runWeb.
    m_downloadLimit = maxBytes > 0 ? maxBytes : kDefaultDownloadLimit;
    m_connectMs = connectMs;
    m_readMs = readMs;
}

void TPvJAddPhotoThread::StartAdding(const TPvQjSavePhotoRec& request)
{
    // The exchange tests and sets in one step, so two callers cannot both start a worker. The flag
    // is not reset, which limits the object to one run.
    if (m_started.exchange(true))
        return;
    m_request = request;
    m_counters = {};
    // Cleared before the thread exists, so that it cannot overwrite the true which a quick worker
    // sets at its end.
    m_done = false;
    m_thread = std::thread([this] { run(); });
}

void TPvJAddPhotoThread::Cancel()
{
    {
        // The flag is atomic, yet it is set under the lock: otherwise it could change between the
        // worker's test and its wait, and the wake-up would be lost.
        std::lock_guard<std::mutex> g(m_lock);
        m_cancel = true;
    }
    // The worker, woken here, aborts its running download itself.
    m_changed.notify_all();
}

// Cancelled items are not passed in here, so the three counters can add up to less than the number
// of items.
void TPvJAddPhotoThread::count(TPvJAddPhotoResult result)
{
    if (result == PvAddPhotoStatus::Success)
        ++m_counters.Added;
    else if (result == PvAddPhotoStatus::Skipped)
        ++m_counters.Skipped;
    else
        ++m_counters.Failed;
}

void TPvJAddPhotoThread::run()
{
    // Linux takes at most 15 characters for a thread name and refuses a longer one, so the 17 of
    // kThreadName are cut to "PvJThreadAddPho".
    pthread_setname_np(pthread_self(), std::string(kThreadName).substr(0, 15).c_str());
    // The session's connection belongs to the thread that opens it: this one. Without it every
    // photo fails.
    if (m_ownSession) {
        // A failed bind or sign-in is not reported by itself: m_store stays empty and AddPhotoFile
        // returns Failed for each item, so every row still gets its answer.
        try {
            BindDBTask(m_db);
            if (m_db && m_db->Authenticate(m_token))
                m_store = m_db->Photo();
        } catch (...) {
        }
    }
    try {
        if (OnStart)
            OnStart(int(m_request.Items.size()));
        if (m_request.Mode == 1)
            runWeb();
        else
            runLocal();
    } catch (...) {
        // a failing receiver ends the run; the end is still reported
    }
    // Guarded apart from the run, because an exception leaving the thread function would terminate
    // the program.
    try {
        if (OnFinished)
            OnFinished(m_cancel.load(), m_counters);
    } catch (...) {
    }
    // The session is released on the thread that opened it, the photo store before the task it
    // came from. A store given to the constructor is left for the destructor.
    if (m_ownSession) {
        m_store = {};
        m_db = {};
    }
    // Set last, so whoever polls IsDone() sees true only after the final event and the release of
    // the session.
    m_done = true;
}

void TPvJAddPhotoThread::runLocal()
{
    for (int i = 0; i < m_request.Items.size(); ++i) {
        m_current = i;
        const TPvQjSavePhotoInfoRec& item = m_request.Items.at(i);
        // The loop goes on after a cancel instead of breaking off, so that each remaining row is
        // told it was cancelled.
        if (m_cancel) {
            if (OnItemCancelled)
                OnItemCancelled(item.Id);
            continue;
        }
        if (OnBeginItem)
            OnBeginItem(item.Id);
        TPvQjAddPhotoCompleteRec complete;
        // A local file that fails is reported through OnResult with a Failed result; OnItemFailed
        // is used only by the web path.
        const TPvJAddPhotoResult result = AddPhotoFile(item.Link, item.Link, complete);
        count(result);
        if (OnResult)
            OnResult(item.Id, complete);
    }
}

void TPvJAddPhotoThread::runWeb()
{
    pv::IntfPtr<IPvQjDownloadManager> transport =
        pv::bindExport<IPvQjDownloadManager>(QStringLiteral("PvInetService"), QStringLiteral("GetDownloadManager"));
    if (transport) {
        transport->SetMaxBodySize(m_downloadLimit);
        // SetTimeouts takes both values, so a missing one is filled in: connectMs 5000 with readMs
        // 0 gives 5000 and 60000. With neither set, the transport keeps its own.
        if (m_connectMs > 0 || m_readMs > 0)
            transport->SetTimeouts(m_connectMs > 0 ? m_connectMs : 30000, m_readMs > 0 ? m_readMs : 60000);
    }
    // Downloads land in the transport's own folder (this user's only), removed with it below.
    pv::IntfPtr<IPvJQeTaskDownloadManager> downloads = pv::makeIntf<TPvJQeTaskDownloadManager>(transport);
    for (int i = 0; i < m_request.Items.size(); ++i) {
        m_current = i;
        const TPvQjSavePhotoInfoRec& item = m_request.Items.at(i);
        if (m_cancel) {
            if (OnItemCancelled)
                OnItemCancelled(item.Id);
            continue;
        }
        addWebItem(item, *downloads);
    }
    downloads->Stop();
}

void TPvJAddPhotoThread::addWebItem(const TPvQjSavePhotoInfoRec& item, IPvJQeTaskDownloadManager& downloads)
{
    if (OnBeginItem)
        OnBeginItem(item.Id);
    // A file path or a file: address in a web run fails here, before any job is made.
    const QString scheme = QUrl(item.Link).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp")
        && scheme != QLatin1String("ftps")) {
        count(PvAddPhotoStatus::Failed);
        if (OnItemFailed)
            OnItemFailed(item.Id);
        return;
    }
    pv::IntfPtr<IPvJQeTaskDownload> job;
    {
        // Reset before the new job exists, so that the end or percentage of the previous item is
        // not taken for this one's.
        std::lock_guard<std::mutex> g(m_lock);
        m_percent = -1;
        m_jobEnded = false;
        m_jobStatus = 0;
        m_jobFile.clear();
        m_jobId = 0;
    }
    downloads.Download(item.Link, job);
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_jobId = job ? job->GetTaskId() : 0;
    }
    if (job) {
        job->SetOnProgress([this](std::int32_t percent) {
            {
                std::lock_guard<std::mutex> g(m_lock);
                // Clamped to 0..100, which keeps -1 free to mean that no progress has come yet.
                m_percent = qBound(0, int(percent), 100);
            }
            m_changed.notify_all();
        });
        job->SetOnComplete([this](const TPvLkQeTaskStatusRec& status, const QString& file) {
            {
                std::lock_guard<std::mutex> g(m_lock);
                m_jobEnded = true;
                m_jobStatus = status.Status;
                m_jobFile = file;
            }
            m_changed.notify_all();
        });
    }
    // Progress is reported from here, so that the download threads never wait for the main thread.
    int reported = -1;
    std::uint8_t status = 5;
    QString file;
    for (;;) {
        int percent = -1;
        {
            std::unique_lock<std::mutex> g(m_lock);
            // Only the latest percentage is kept: if 11 and 12 arrive while 10 is being reported,
            // the next report is 12.
            m_changed.wait(g, [&] { return m_jobEnded || m_cancel || !job || m_percent != reported; });
            if (!job) {
                m_jobEnded = true;
                m_jobStatus = 5;
            }
            // The end is looked at before the cancel, so a download that finished just before a
            // cancel is still added.
            if (m_jobEnded) {
                status = m_jobStatus;
                file = m_jobFile;
                m_jobId = 0;
                break;
            }
            if (m_cancel) {
                // dropped by the manager (no end comes), or ending as aborted
                const std::int32_t id = m_jobId;
                // The completion handler takes this lock too, so holding it across the manager's
                // Cancel could block both sides.
                g.unlock();
                const bool dropped = id > 0 && downloads.Cancel(id);
                g.lock();
                if (dropped || m_jobEnded) {
                    // The job may have ended while the lock was open; its own status then counts,
                    // otherwise 6 marks it as cancelled.
                    status = m_jobEnded ? m_jobStatus : 6;
                    file = m_jobFile;
                    m_jobEnded = true;
                    m_jobId = 0;
                    break;
                }
                // Not dropped, so an end is still to come. Waiting for it keeps a late handler
                // from writing into the next item's fields.
                m_changed.wait(g, [&] { return m_jobEnded; });
                status = m_jobStatus;
                file = m_jobFile;
                m_jobId = 0;
                break;
            }
            percent = m_percent;
        }
        reported = percent;
        if (OnProgress)
            OnProgress(item.Id, percent);
    }
    if (status == 6) {
        if (OnItemCancelled)
            OnItemCancelled(item.Id);
        return;
    }
    // FixFileExtension may change this name; file keeps the first one, so that both can be removed
    // below.
    QString fixed = file;
    bool added = false;
    if (status == 3 && !file.isEmpty()) {
        // Only a picture whose format is recognised gets its extension; anything else fails.
        bool recognised = false;
        try {
            recognised = m_graphics && m_graphics->FixFileExtension(fixed);
        } catch (...) {
        }
        if (recognised) {
            TPvQjAddPhotoCompleteRec complete;
            const TPvJAddPhotoResult result = AddPhotoFile(fixed, item.Link, complete);
            count(result);
            if (OnProgress)
                OnProgress(item.Id, 100);
            if (OnResult)
                OnResult(item.Id, complete);
            // Means that AddPhotoFile has judged the photo, even as Failed or Skipped. It is
            // already counted and reported, so the failure path below must not run as well.
            added = true;
        }
    }
    if (!file.isEmpty())
        QFile::remove(file);
    if (fixed != file)
        QFile::remove(fixed);
    if (added)
        return;
    count(PvAddPhotoStatus::Failed);
    if (OnItemFailed)
        OnItemFailed(item.Id);
}

// "holiday.2019.jpg" gives the title "holiday" and the whole name as description. A name that
// starts with a dot gives an empty title.
void TPvJAddPhotoThread::NamesOf(const QString& fileName, QString& title, QString& description)
{
    const int dot = fileName.indexOf(QLatin1Char('.'));
    title = (dot < 0 ? fileName : fileName.left(dot)).left(kTitleLength);
    description = fileName.left(kDescriptionLength);
}

TPvJAddPhotoResult TPvJAddPhotoThread::AddPhotoFile(const QString& fileName, const QString& link,
                                                   TPvQjAddPhotoCompleteRec& complete)
{
    // Filled in before anything can fail, so that an early return still leaves a Failed record,
    // with whatever names were set, for OnResult.
    complete = {};
    complete.Mode = m_request.Mode;
    complete.Result = PvAddPhotoStatus::Failed;
    TPvQjPhotoInfoRec& photo = complete.Photo;
    try {
        photo.ImageType = m_request.StoreInDatabase ? PvPhotoImageType::Stored : PvPhotoImageType::LinkOnly;
        photo.ImageLink = link;
        const QString name = m_request.Mode == 1 ? addPhotoWebFileName(link, fileName) : QFileInfo(fileName).fileName();
        NamesOf(name, photo.Name, photo.Description);
        photo.Comment = photo.Description;
        photo.AlbumId = m_request.AlbumId;
        photo.LocationId = 0;
        photo.License = 0;
        photo.Origin = 0;
        photo.Tags = m_request.Tags;
        QFile file(fileName);
        if (!m_store || !file.open(QIODevice::ReadOnly))
            return complete.Result;
        const QByteArray bytes = file.readAll();
        file.close();
        if (bytes.isEmpty())
            return complete.Result;
        // QBuffer needs an array that is not const; this copy shares its bytes with the first
        // until one of them is changed.
        QByteArray probe = bytes;
        QBuffer stream(&probe);
        stream.open(QIODevice::ReadOnly);
        QString ext;
        if (m_graphics)
            m_graphics->GetStreamFormatExt(&stream, ext);
        photo.FileExt = ext.toLower();
        QString thumbnailExt;
        photo.Thumbnail = TdmPhotoAlbum::MakeThumbnail(bytes, thumbnailExt);
        if (photo.FileExt.isEmpty() || photo.Thumbnail.isEmpty())
            return complete.Result; // no picture that can be read
        photo.ThumbnailExt = thumbnailExt.isEmpty() ? photo.FileExt : thumbnailExt.toLower();
        photo.Hash = addPhotoSha1Hex(bytes);
        // Id128 gives 32 hex digits without braces or dashes.
        photo.Guid = QUuid::createUuid().toString(QUuid::Id128).toUpper();
        // A picture without a readable date is dated by the current time.
        const QDateTime taken = pv::imaging::readDateTaken(bytes);
        photo.DateTaken = pv::DateOf(taken.isValid() ? pv::fromQDateTime(taken) : pv::Now());
        // A link-only photo keeps no bytes in the store.
        if (m_request.StoreInDatabase)
            photo.Image = bytes;
        TPvQjExecResultRec result;
        bool existed = false;
        // The call fills both result and existed. A failure outranks existed, which only separates
        // Skipped from Success.
        m_store->AddPhoto(1, photo, result, 0, existed);
        photo.Image = QByteArray();
        if (result.Failed)
            complete.Result = PvAddPhotoStatus::Failed;
        else
            complete.Result = existed ? PvAddPhotoStatus::Skipped : PvAddPhotoStatus::Success;
    } catch (...) {
        // one photo that cannot be added fails alone
        photo.Image = QByteArray();
        complete.Result = PvAddPhotoStatus::Failed;
    }
    return complete.Result;
}
