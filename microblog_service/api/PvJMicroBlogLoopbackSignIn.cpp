/*
 * Catches the browser's answer to a sign-in on a thread of its own and hands it over when asked
 * for by token. Keep starts a thread running Serve; TakeAnswer takes the entry out of the map,
 * waits for its answer and ends the thread. The dropping methods and Count go through dropWhere,
 * which also ends threads. The registry's lock guards the map and TaskId, the entry's lock guards
 * the stop flag and the answer. Where both are held, the registry's comes first, so code holding
 * an entry's lock must not call the registry.
 */
#include "microblog_service/api/PvJMicroBlogLoopbackSignIn.h"

#include <QHash>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace {

// Sets how long one ServeOnce call is asked to wait, and so how soon a worker sees Stop, and how
// often TakeAnswer asks whether it was cancelled.
constexpr int kSliceMs = 100;
constexpr int kDefaultTimeoutMs = 5 * 60 * 1000;

using Clock = std::chrono::steady_clock;

} // namespace

struct TPvJMicroBlogLoopbackSignIns::Entry {
    std::unique_ptr<TPvLoopbackListener> Listener;
    Clock::time_point Deadline;
    std::int32_t TaskId = 0;
    std::thread Worker;

    std::mutex Lock;
    std::condition_variable Changed;
    bool Stop = false;
    bool Done = false;
    Outcome Result = Outcome::TimedOut;
    QString Verifier;

    // The worker: answers the browser until an answer came, the time-out or a stop.
    void Serve()
    {
        for (;;) {
            {
                // The lock is released before ServeOnce, so Finish can set Stop and TakeAnswer can
                // look at Done while the worker waits for the browser.
                std::lock_guard lock(Lock);
                if (Stop)
                    break;
                if (Clock::now() >= Deadline) {
                    Result = Outcome::TimedOut;
                    Done = true;
                    break;
                }
            }
            const TPvLoopbackListener::Answer a = Listener->ServeOnce(kSliceMs);
            if (a.Kind == TPvLoopbackListener::Answer::None)
                continue;
            std::lock_guard lock(Lock);
            // Result and Verifier are written under the same lock as Done, so whoever sees Done
            // also sees the full answer.
            Result = a.Kind == TPvLoopbackListener::Answer::Agreed ? Outcome::Approved : Outcome::Denied;
            Verifier = a.Verifier;
            Done = true;
            break;
        }
        // Nothing more is taken on the port once the sign-in has its end.
        Listener->Close();
        Changed.notify_all();
    }
    // Must be called without holding Lock, since the worker needs it to notice Stop. The join has
    // to come before the entry dies: destroying a std::thread that is still joinable ends the
    // process.
    void Finish()
    {
        {
            std::lock_guard lock(Lock);
            Stop = true;
        }
        if (Worker.joinable())
            Worker.join();
    }
    // Looks at the deadline alone: an answered entry nobody has taken also expires.
    bool Expired()
    {
        std::lock_guard lock(Lock);
        return Clock::now() >= Deadline;
    }
};

struct TPvJMicroBlogLoopbackSignIns::State {
    std::mutex Lock;
    QHash<QString, std::shared_ptr<Entry>> Entries;
};

TPvJMicroBlogLoopbackSignIns::TPvJMicroBlogLoopbackSignIns() : m_state(std::make_unique<State>()) {}

TPvJMicroBlogLoopbackSignIns::~TPvJMicroBlogLoopbackSignIns()
{
    DropAll();
}

TPvJMicroBlogLoopbackSignIns& TPvJMicroBlogLoopbackSignIns::Instance()
{
    static TPvJMicroBlogLoopbackSignIns registry;
    return registry;
}

// " 90000 " gives 90000; "", "abc", "0" and "-5" give the default of 300000.
int TPvJMicroBlogLoopbackSignIns::TimeoutMs(const QString& setting)
{
    bool ok = false;
    const int ms = setting.trimmed().toInt(&ok);
    return ok && ms > 0 ? ms : kDefaultTimeoutMs;
}

void TPvJMicroBlogLoopbackSignIns::Keep(const QString& token, std::unique_ptr<TPvLoopbackListener> listener, int timeoutMs)
{
    if (token.isEmpty() || !listener)
        return;
    auto entry = std::make_shared<Entry>();
    // The listener is set up completely before the worker starts, because from then on the worker
    // uses it without a lock.
    listener->SetExpectedToken(token);
    listener->SetTokenAloneApproves(true);
    entry->Listener = std::move(listener);
    entry->Deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A plain pointer is enough, as the entry is joined in Finish before its last reference goes.
    entry->Worker = std::thread([raw = entry.get()] { raw->Serve(); });
    // Expired sign-ins leave here; a token given twice replaces the older one.
    dropWhere([&token](const QString& key, Entry& e) { return key == token || e.Expired(); }, token, std::move(entry));
}

TPvJMicroBlogLoopbackSignIns::Outcome TPvJMicroBlogLoopbackSignIns::TakeAnswer(const QString& token,
                                                                               const std::function<bool()>& cancelled,
                                                                               QString& verifier)
{
    verifier.clear();
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(m_state->Lock);
        // Taking the entry out means that a token can be answered once; a second call gets
        // Unknown.
        entry = m_state->Entries.take(token);
    }
    if (!entry)
        return Outcome::Unknown;
    Outcome outcome = Outcome::Cancelled;
    {
        std::unique_lock lock(entry->Lock);
        // Done is tested before the cancel question, so an answer that has arrived wins over a
        // cancellation.
        while (!entry->Done) {
            if (cancelled && cancelled())
                break;
            entry->Changed.wait_for(lock, std::chrono::milliseconds(kSliceMs));
        }
        if (entry->Done) {
            outcome = entry->Result;
            verifier = entry->Verifier;
        }
    }
    entry->Finish();
    return outcome;
}

void TPvJMicroBlogLoopbackSignIns::BindTask(const QString& token, std::int32_t taskId)
{
    std::lock_guard lock(m_state->Lock);
    if (const auto it = m_state->Entries.find(token); it != m_state->Entries.end())
        it.value()->TaskId = taskId;
}

void TPvJMicroBlogLoopbackSignIns::DropTask(std::int32_t taskId)
{
    // 0 is the TaskId of entries not yet bound to a task, so dropping it would end all of those.
    if (taskId != 0)
        dropWhere([taskId](const QString&, Entry& e) { return e.TaskId == taskId; });
}

void TPvJMicroBlogLoopbackSignIns::Drop(const QString& token)
{
    dropWhere([&token](const QString& key, Entry&) { return key == token; });
}

void TPvJMicroBlogLoopbackSignIns::DropAll()
{
    dropWhere([](const QString&, Entry&) { return true; });
}

// Expired entries are removed first and so are not counted.
int TPvJMicroBlogLoopbackSignIns::Count()
{
    return dropWhere([](const QString&, Entry& e) { return e.Expired(); });
}

int TPvJMicroBlogLoopbackSignIns::dropWhere(const std::function<bool(const QString& token, Entry& entry)>& drop,
                                            const QString& keepToken, std::shared_ptr<Entry> keep)
{
    // Keeps the removed entries alive until they have been joined below.
    std::list<std::shared_ptr<Entry>> ended;
    int left = 0;
    {
        std::lock_guard lock(m_state->Lock);
        for (auto it = m_state->Entries.begin(); it != m_state->Entries.end();) {
            if (drop(it.key(), *it.value())) {
                ended.push_back(it.value());
                it = m_state->Entries.erase(it);
            } else {
                ++it;
            }
        }
        // Inserted after the loop, so the predicate that removes an older entry of the same token
        // does not meet the new one.
        if (keep)
            m_state->Entries.insert(keepToken, std::move(keep));
        left = int(m_state->Entries.size());
    }
    // stopped and joined outside the registry's lock
    for (auto& e : ended)
        e->Finish();
    return left;
}
