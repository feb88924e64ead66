/*
 * Carries one maintenance request at a time from the main thread to a worker thread and reports
 * its start and end back on the main thread. Request fills the m_request slot and wakes run, which
 * hands the command to the store and frees the slot only after OnFinish has run. One mutex and one
 * condition variable serve every wait, so each wait tests a flag of its own. The destructor
 * belongs on the main thread too, because it serves the worker's waiting calls itself.
 */
#include "microblog_ui/PvJMicroblogStatusManagementThread.h"

#include "core/binder/PvJBinders.h"
#include "platform/Exception.h"

#include <QObject>
#include <QPointer>
#include <pthread.h>

TPvJMicroblogStatusManagementThread::TPvJMicroblogStatusManagementThread(const TPvQjDBAuthenticateToken& token)
{
    BindDBTask(m_db);
    // A failed sign-in throws before start(), so no thread is left running without an owner to
    // join it.
    if (!m_db || !m_db->Authenticate(token))
        throw pv::Exception(QStringLiteral("The database session is not valid."));
    m_store = m_db->MicroBlogAccount();
    start();
}

TPvJMicroblogStatusManagementThread::TPvJMicroblogStatusManagementThread(pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> store)
    : m_store(std::move(store))
{
    start();
}

void TPvJMicroblogStatusManagementThread::start()
{
    // A QObject belongs to the thread that creates it. The constructor must therefore run on the
    // main thread, or the queued calls would land elsewhere.
    m_main = std::make_unique<QObject>();
    m_thread = std::thread([this] { run(); });
}

TPvJMicroblogStatusManagementThread::~TPvJMicroblogStatusManagementThread()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Empties the slot so that a request not yet copied by the worker is dropped; one already
        // copied runs to its end.
        m_request.Command = 0;
        m_terminated = true;
        m_signalled = true;
    }
    m_changed.notify_all();
    // The worker may still need the main thread (a running command reports its end): serve it here
    // instead of a plain join, which would deadlock.
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_changed.wait(guard, [this] { return m_sync || m_workerDone; });
            if (!m_sync)
                break;
        }
        serveSynchronized();
    }
    if (m_thread.joinable())
        m_thread.join();
}

bool TPvJMicroblogStatusManagementThread::Request(std::uint16_t command, std::int32_t accountId, std::uint8_t arg1, std::uint8_t arg2)
{
    if (command == 0)
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The slot stays taken until OnFinish has returned, so a Request made from inside OnFinish
        // is refused as well.
        if (m_request.Command != 0 || m_terminated)
            return false;
        m_request = {command, accountId, arg1, arg2};
        m_signalled = true;
    }
    m_changed.notify_all();
    return true;
}

bool TPvJMicroblogStatusManagementThread::IsBusyFor(std::int32_t accountId) const
{
    return m_busy && m_current.AccountId == accountId;
}

void TPvJMicroblogStatusManagementThread::run()
{
    // Linux keeps 15 characters of a thread's name.
    pthread_setname_np(pthread_self(), std::string(kThreadName).substr(0, 15).c_str());
    for (;;) {
        TPvJMicroblogStatusRequestRec request;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_changed.wait(guard, [this] { return m_signalled; });
            m_signalled = false;
            if (m_terminated && m_request.Command == 0)
                break;
            request = m_request;
        }
        if (request.Command == 0)
            continue;
        synchronize([this, request] {
            m_busy = true;
            m_current = request;
            if (OnStart)
                OnStart();
        });
        if (OnCommandRunning)
            OnCommandRunning(request);
        TPvQjExecResultRec result;
        if (m_store)
            m_store->RunStatusMaintenance(request.Command, request.AccountId, request.Arg1, request.Arg2, result);
        else
            result = {true, 0, QStringLiteral("No database is open.")};
        synchronize([this, request, result] {
            m_busy = false;
            if (OnFinish)
                OnFinish(request, result);
        });
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_request.Command = 0;
        }
    }
    // The instance's connection belongs to this thread: it is closed here.
    m_store = {};
    // Released after the store that was obtained from it, and before m_workerDone lets the
    // destructor go on.
    m_db = {};
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_workerDone = true;
    }
    m_changed.notify_all();
}

void TPvJMicroblogStatusManagementThread::synchronize(std::function<void()> f)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sync = std::move(f);
        m_syncDone = false;
    }
    m_changed.notify_all();
    // The main loop runs it; so does the destructor while it waits for this thread.
    QMetaObject::invokeMethod(m_main.get(), [this] { serveSynchronized(); }, Qt::QueuedConnection);
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return m_syncDone; });
}

void TPvJMicroblogStatusManagementThread::serveSynchronized()
{
    std::function<void()> f;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The queued call and the destructor may both come for the same function; whichever finds
        // the slot empty does nothing.
        if (!m_sync)
            return;
        // Taken out under the lock but run without it, since a callback may call Request, which
        // locks m_lock itself.
        f = std::move(m_sync);
        m_sync = nullptr;
    }
    try {
        f();
    } catch (...) {
        // a failing callback must not leave the worker waiting
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_syncDone = true;
    }
    m_changed.notify_all();
}
