#pragma once
// Adds the photos of one run to the photo store away from the main thread: each local file (or web
// photo, downloaded first) is read, hashed, dated, given a thumbnail and stored. Every step is
// reported through the events, which run on the worker thread; the receiver hands them to the main
// thread and waits, so that the rows follow the work in order. One run per object.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

struct IPvJQeTaskDownloadManager;

// Status of a row of the add-photo list; the thread's results are 2, 3 and 4.
namespace PvAddPhotoStatus {
inline constexpr int InQueue = 0;
inline constexpr int Processing = 1;
inline constexpr int Success = 2;
inline constexpr int Failed = 3;
inline constexpr int Skipped = 4; // the same bytes are stored already
inline constexpr int Cancelled = 5;
} // namespace PvAddPhotoStatus
using TPvJAddPhotoResult = std::uint8_t;

struct TPvQjSavePhotoInfoRec {
    std::int32_t Id = 0; // the list row
    QString Link;        // a file path or a web address
};
using TPvQjSavePhotoInfoArray = QList<TPvQjSavePhotoInfoRec>;

struct TPvQjSavePhotoRec {
    std::uint8_t Mode = 0; // 0 local files, 1 web photos
    std::int32_t AlbumId = -1;
    TPvLkTagInfoArray Tags;
    bool StoreInDatabase = true; // else only the link is kept
    QString Folder;
    TPvQjSavePhotoInfoArray Items;
};

struct TPvQjAddPhotoCompleteRec {
    std::uint8_t Mode = 0;
    TPvJAddPhotoResult Result = 0;
    // What was handed to the store (without the picture's bytes); Id is the stored photo's.
    TPvQjPhotoInfoRec Photo;
};

struct TPvJAddPhotoCountersRec {
    int Added = 0;
    int Failed = 0;
    int Skipped = 0;
};

class TPvJAddPhotoThread {
public:
    static constexpr const char* kThreadName = "PvJThreadAddPhoto";
    static constexpr int kTitleLength = 254;
    static constexpr int kDescriptionLength = 100;
    static constexpr std::int64_t kDefaultDownloadLimit = 200LL * 1024 * 1024;

    // The worker binds and signs in a database-task instance of its own with the session's token
    // (on a session that is not valid, every photo fails).
    explicit TPvJAddPhotoThread(const TPvQjDBAuthenticateToken& token);
    // Works on the given store (one no other thread uses).
    explicit TPvJAddPhotoThread(pv::IntfPtr<IPvQjDBTaskPhoto> store);
    // Cancels and waits for the worker; the receiver must have stopped waiting for the main thread.
    ~TPvJAddPhotoThread();
    TPvJAddPhotoThread(const TPvJAddPhotoThread&) = delete;
    TPvJAddPhotoThread& operator=(const TPvJAddPhotoThread&) = delete;

    // Starts the run (once; a second call does nothing).
    void StartAdding(const TPvQjSavePhotoRec& request);
    // Any thread: the items not started are cancelled; a running download is aborted.
    void Cancel();
    bool IsCancelled() const { return m_cancel.load(); }
    // Whether the worker has ended (true before the start as well).
    bool IsDone() const { return m_done.load(); }
    // Blocks until the worker has ended.
    void Join();

    // Web photos: bodies above maxBytes fail; the timeouts apply to every download (0: the transport's).
    void SetDownloadLimits(std::int64_t maxBytes, int connectMs = 0, int readMs = 0);

    // Adds one picture file with the run's choices; the link is what the store keeps. Any thread that
    // owns this object's work (the worker during a run).
    TPvJAddPhotoResult AddPhotoFile(const QString& fileName, const QString& link, TPvQjAddPhotoCompleteRec& complete);
    // The title and description a file name gives: up to its first ".", and the whole name, cut.
    static void NamesOf(const QString& fileName, QString& title, QString& description);

    // Worker thread.
    std::function<void(int count)> OnStart;
    std::function<void(int id)> OnBeginItem;
    std::function<void(int id)> OnItemCancelled;
    std::function<void(int id)> OnItemFailed;
    std::function<void(int id, int percent)> OnProgress;
    std::function<void(int id, const TPvQjAddPhotoCompleteRec& complete)> OnResult;
    std::function<void(bool cancelled, const TPvJAddPhotoCountersRec& counters)> OnFinished;

private:
    void init();
    void run();
    void runLocal();
    void runWeb();
    // Downloads the item and adds it.
    void addWebItem(const TPvQjSavePhotoInfoRec& item, IPvJQeTaskDownloadManager& downloads);
    void count(TPvJAddPhotoResult result);

    TPvQjDBAuthenticateToken m_token;
    bool m_ownSession = false;
    pv::IntfPtr<IPvQjDBTask> m_db;
    pv::IntfPtr<IPvQjDBTaskPhoto> m_store;
    pv::IntfPtr<IPvLkGraphics> m_graphics;
    TPvQjSavePhotoRec m_request;
    TPvJAddPhotoCountersRec m_counters;
    int m_current = -1; // the item being worked on
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_done{true};
    std::int64_t m_downloadLimit = kDefaultDownloadLimit;
    int m_connectMs = 0;
    int m_readMs = 0;

    // The running download, as its handlers and Cancel see it.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::int32_t m_jobId = 0;
    int m_percent = -1;
    bool m_jobEnded = false;
    std::uint8_t m_jobStatus = 0;
    QString m_jobFile;

    std::thread m_thread;
};
