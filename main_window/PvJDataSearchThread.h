#pragma once
// The search window's criteria, its summary, and the worker that searches the local stores. Each
// search opens its own database-task instance with the session token on its own thread, fills
// tables of its own and hands them over with the summary on the main thread. A search is
// cancelled and joined when its owner goes.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace pv {
class DataTable;
}

// Modules of a search (bits).
inline constexpr std::uint8_t kSearchEntries = 1;
inline constexpr std::uint8_t kSearchNotes = 2;
inline constexpr std::uint8_t kSearchPhotos = 4;
inline constexpr std::uint8_t kSearchWeb = 8;

struct TPvJSearchInfoRec {
    std::uint8_t Modules = 0;
    std::int16_t Engine = 0; // 0 Google, 1 Wikipedia; only with the web bit
    QString Keyword;
};

struct TPvJSearchModuleResultRec {
    std::int16_t Module = 0; // 0 entries, 1 notes, 2 photos
    std::int32_t Count = 0;
};
using TPvJSearchModuleResultArray = QList<TPvJSearchModuleResultRec>;

struct TPvJSearchSummaryRec {
    TPvJSearchModuleResultArray Results;
    QString Keyword;
    std::int32_t Total = 0;
    // A store failure: the counts above are those of the modules searched before it.
    bool Failed = false;
    QString ErrorMessage;
    bool Cancelled = false;
    // The found entries (the result set's fields, calculated ones included); none when not searched.
    std::shared_ptr<pv::DataTable> Entries;
    // The found notes (the note list's fields); none when not searched.
    std::shared_ptr<pv::DataTable> Notes;
    // The found photos (the photo list's fields with their thumbnails); none when not searched.
    std::shared_ptr<pv::DataTable> Photos;
};

class TPvJDataSearchThread {
public:
    // An instance signed in for the session (empty with error set when it cannot be had). Called
    // on the worker thread; the instance is released there too.
    using DBTaskFactory = std::function<pv::IntfPtr<IPvQjDBTask>(QString& error)>;
    using DoneEvent = std::function<void(const TPvJSearchSummaryRec& summary)>;

    // Without a factory: the program's library bound anew and authenticated with the session token.
    explicit TPvJDataSearchThread(DBTaskFactory factory = {});
    ~TPvJDataSearchThread();
    TPvJDataSearchThread(const TPvJDataSearchThread&) = delete;
    TPvJDataSearchThread& operator=(const TPvJDataSearchThread&) = delete;

    // Runs the search on a new thread; OnDone runs on the main thread through context, unless
    // context is gone by then. A thread still running from an earlier start is joined first.
    void Start(const TPvJSearchInfoRec& criteria, QObject* context, DoneEvent onDone);
    // Asks the worker to stop after the current store call.
    void Cancel() { m_cancel = true; }
    // Cancels and waits for the worker.
    void CancelAndJoin();
    bool Running() const { return m_running; }

    // The fields of the entries result set.
    static std::shared_ptr<pv::DataTable> NewEntryTable();
    // The fields of the notes result set.
    static std::shared_ptr<pv::DataTable> NewNoteTable();
    // The fields of the photos result set, calculated ones included.
    static std::shared_ptr<pv::DataTable> NewPhotoTable();
    // The search itself, on the calling thread.
    static TPvJSearchSummaryRec Execute(const TPvJSearchInfoRec& criteria, const DBTaskFactory& factory,
                                        const std::atomic<bool>& cancel);

private:
    DBTaskFactory m_factory;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_running{false};
};
