/*
 * Wakes a thread once a minute to find the scheduled tasks that are due and hands them to
 * registered clients. The timer only signals; the lookup and the clients' OnDueTasks run on the
 * scheduler thread. m_lock guards the signal, m_clientLock the client list, and g_hookLock the
 * process-wide clock and exception handler. A client changes the schedule through a scheduler
 * whose tasks are loaded, and otherwise through its own store.
 */
#include "task_hub/PvJScheduler.h"

#include "platform/Exception.h"
#include "platform/ThreadPrimitives.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

TPvJScheduler* PvJScheduler = nullptr;

namespace {

std::mutex g_hookLock;
std::function<pv::TDateTime()> g_clock;
std::function<void(const QString&)> g_exceptionHandler;

constexpr int kMinute = 60000;

} // namespace

TPvJScheduler::TPvJScheduler()
{
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(FirstInterval(Now()));
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Tick(); });
    m_timer->start();
    m_thread = std::thread([this] { Run(); });
}

TPvJScheduler::~TPvJScheduler()
{
    m_stopping = true;
    {
        std::lock_guard guard(m_lock);
        m_terminated = true;
        // The thread waits on m_signalled alone; m_terminated without it would leave the thread
        // asleep and the join waiting.
        m_signalled = true;
    }
    // A busy thread sees stopping between clients and ends; a waiting one wakes and ends.
    m_wake.notify_all();
    // Joined before m_clientLock is taken, because a running round may need that lock to finish.
    m_thread.join();
    m_timer->stop();
    m_timer.reset();
    std::lock_guard guard(m_clientLock);
    // A client may outlive the scheduler; with the pointer cleared, its destructor and methods no
    // longer reach for it.
    for (TPvJSchedulerClient* client : m_clients)
        client->m_registered = nullptr;
    m_clients.clear();
}

void TPvJScheduler::LoadTasks(IPvQjDBTask* dbTask)
{
    if (!dbTask)
        throw pv::Exception(QStringLiteral("The database task is not bound."));
    LoadTasks(dbTask->DBInfo());
}

void TPvJScheduler::LoadTasks(pv::IntfPtr<IPvQjDBTaskDBInfo> store)
{
    m_data.LoadTasks(std::move(store));
}

void TPvJScheduler::AddClient(TPvJSchedulerClient* client)
{
    std::lock_guard guard(m_clientLock);
    if (std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end())
        m_clients.push_back(client);
}

// Blocks while a round is calling clients, because HandleWakeUp keeps m_clientLock throughout.
// OnDueTasks must therefore not wait for a thread that is adding or removing a client.
void TPvJScheduler::RemoveClient(TPvJSchedulerClient* client)
{
    std::lock_guard guard(m_clientLock);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
}

void TPvJScheduler::SetTask(const TPvJScheduledTaskRec& task)
{
    m_data.SetTask(task);
}

void TPvJScheduler::DeleteTask(std::int32_t taskId, std::int16_t taskType)
{
    m_data.DeleteTask(taskId, taskType);
}

// A wake-up during a round is dropped, not queued. Several before the thread gets to run merge
// into one round, because m_signalled is a flag: m_signals may rise by 2 while m_wakeUps rises by
// 1.
void TPvJScheduler::Wake()
{
    if (m_busy)
        return;
    {
        std::lock_guard guard(m_lock);
        m_signalled = true;
    }
    ++m_signals;
    m_wake.notify_all();
}

void TPvJScheduler::Tick()
{
    // Only the first interval is shortened; the test avoids restarting the timer on later ticks.
    if (m_timer && m_timer->interval() != kMinute)
        m_timer->setInterval(kMinute);
    if (Active)
        Wake();
}

int TPvJScheduler::TimerInterval() const
{
    return m_timer ? m_timer->interval() : 0;
}

// Time left to the next full minute: at 10:15:42 it is 60000 - 42000 = 18000 ms, at 10:15:00 a
// whole 60000. Milliseconds are ignored, so the first tick falls just after the minute starts
// rather than before it.
int TPvJScheduler::FirstInterval(pv::TDateTime now)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    pv::DecodeTime(now, hour, minute, second, msec);
    const int interval = kMinute - 1000 * second;
    return interval > 0 ? interval : kMinute;
}

void TPvJScheduler::SetClock(std::function<pv::TDateTime()> clock)
{
    std::lock_guard guard(g_hookLock);
    g_clock = std::move(clock);
}

pv::TDateTime TPvJScheduler::Now()
{
    std::function<pv::TDateTime()> clock;
    {
        std::lock_guard guard(g_hookLock);
        clock = g_clock;
    }
    return clock ? clock() : pv::Now();
}

void TPvJScheduler::SetExceptionHandler(std::function<void(const QString&)> handler)
{
    std::lock_guard guard(g_hookLock);
    g_exceptionHandler = std::move(handler);
}

void TPvJScheduler::ReportException(const QString& className, const QString& message)
{
    const QString text = className + QStringLiteral(": ") + message;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning().noquote() << "SchedulerThread:" << text;
        return;
    }
    // Posted, never sent: the thread goes back to waiting at once.
    QMetaObject::invokeMethod(
        app,
        [text] {
            // Looked up when the call runs, so a handler replaced after the failure is the one
            // used.
            std::function<void(const QString&)> handler;
            {
                std::lock_guard guard(g_hookLock);
                handler = g_exceptionHandler;
            }
            if (handler)
                handler(text);
            else
                qWarning().noquote() << "SchedulerThread:" << text;
        },
        Qt::QueuedConnection);
}

void TPvJScheduler::Run()
{
    pv::setThreadName(QStringLiteral("SchedulerThread"));
    for (;;) {
        {
            std::unique_lock guard(m_lock);
            m_wake.wait(guard, [this] { return m_signalled; });
            m_signalled = false;
            if (m_terminated)
                return;
        }
        // Counted without a bound: the thread must keep running for as long as the program does.
        ++m_wakeUps;
        // The destructor has begun but not yet set m_terminated; its signal ends the next wait.
        if (m_stopping)
            continue;
        m_busy = true;
        // An exception leaving the thread function would end the program. Catching it here also
        // lets m_busy fall back to false, without which Wake would drop later signals.
        try {
            HandleWakeUp();
        } catch (const pv::Exception& e) {
            ReportException(e.className(), e.message());
        } catch (const std::exception& e) {
            ReportException(pv::exceptionClassName(e), QString::fromUtf8(e.what()));
        } catch (...) {
            ReportException(QStringLiteral("Exception"), QStringLiteral("Unknown exception"));
        }
        m_busy = false;
    }
}

void TPvJScheduler::HandleWakeUp()
{
    TPvJScheduleTaskInfoArray due;
    if (!m_data.GetDueTasks(Now(), due))
        return;
    std::lock_guard guard(m_clientLock);
    for (TPvJSchedulerClient* client : m_clients) {
        // Checked between clients, so the destructor waits for no further callback than the one
        // already running.
        if (m_stopping)
            return;
        if ((client->Kind == 0 || client->Kind == 2) && client->OnDueTasks && !due.isEmpty())
            client->OnDueTasks(due);
    }
}

// ---- client

TPvJSchedulerClient::TPvJSchedulerClient(std::uint16_t kind) : Kind(kind)
{
    if (PvJScheduler) {
        m_registered = PvJScheduler;
        m_registered->AddClient(this);
    }
}

TPvJSchedulerClient::~TPvJSchedulerClient()
{
    if (m_registered)
        m_registered->RemoveClient(this);
}

TPvJScheduler* TPvJSchedulerClient::LoadedScheduler() const
{
    return m_registered && m_registered->TasksLoaded() ? m_registered : nullptr;
}

namespace {

void checkClientStore(const TPvQjExecResultRec& result)
{
    if (result.Failed)
        throw pv::Exception(result.Message);
}

} // namespace

// A loaded scheduler takes the change, store flag included. Without one, only a change meant to be
// stored has an effect, as a delete followed by an add: moving a task from 9:00 to 10:00 deletes
// the old entry and adds one for 10:00, while an unset time stops after the delete. A failed
// delete throws before anything is added.
void TPvJSchedulerClient::SetSchedule(std::int32_t taskId, std::int16_t taskType, bool store, double dateTime)
{
    if (TPvJScheduler* scheduler = LoadedScheduler()) {
        scheduler->SetTask({taskId, taskType, store, dateTime});
        return;
    }
    if (!m_store || !store)
        return;
    TPvQjExecResultRec result;
    m_store->DeleteScheduledTask(taskId, taskType, result);
    checkClientStore(result);
    if (!pv::isDateTimeSet(dateTime))
        return;
    m_store->AddScheduledTask({0, taskId, taskType, dateTime}, result);
    checkClientStore(result);
}

void TPvJSchedulerClient::DeleteTask(std::int32_t taskId, std::int16_t taskType)
{
    if (TPvJScheduler* scheduler = LoadedScheduler()) {
        scheduler->DeleteTask(taskId, taskType);
        return;
    }
    if (!m_store)
        return;
    TPvQjExecResultRec result;
    m_store->DeleteScheduledTask(taskId, taskType, result);
    checkClientStore(result);
}
