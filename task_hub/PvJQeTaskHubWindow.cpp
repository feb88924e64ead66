/*
 * Carries numbered messages from worker threads to the window's own thread and holds the sender
 * until its message is settled. On that thread Send runs the handler directly; from another it
 * queues a call and waits until finish has recorded the outcome or Close has given up on it.
 * Handlers, drop rule, closed flag and waiting sends sit in one State under one lock, which
 * senders share so that it outlives the window.
 */
#include "task_hub/PvJQeTaskHubWindow.h"

#include <QMetaObject>
#include <QThread>
#include <QtDebug>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <unordered_map>

struct TPvJQeTaskHubWindow::State {
    // One waiting send. done lets the sender go on; ran is what Send returns, so done with ran
    // still false means not delivered.
    struct Pending {
        bool done = false;
        bool ran = false;
    };
    std::mutex lock;
    std::condition_variable woken;
    std::unordered_map<int, Handler> handlers;
    std::function<bool()> dropRule;
    bool closed = false;
    std::vector<std::shared_ptr<Pending>> pending;

    // Copies the handler and the drop rule under the lock and calls them outside it, since the
    // lock is not re-entrant: a handler may then send or add handlers itself.
    bool dispatch(int msg, qintptr wParam, qintptr lParam)
    {
        Handler handler;
        std::function<bool()> drop;
        {
            std::lock_guard<std::mutex> g(lock);
            if (closed)
                return false;
            drop = dropRule;
            const auto it = handlers.find(msg);
            if (it == handlers.end())
                return false;
            handler = it->second;
        }
        if (drop && drop())
            return false;
        try {
            handler(wParam, lParam);
        } catch (const std::exception& e) {
            qWarning("Task hub message %d: %s", msg, e.what());
        } catch (...) {
            qWarning("Task hub message %d: unknown failure", msg);
        }
        return true;
    }

    void finish(const std::shared_ptr<Pending>& p, bool ran)
    {
        {
            std::lock_guard<std::mutex> g(lock);
            p->ran = ran;
            p->done = true;
            std::erase(pending, p);
        }
        // Senders share one condition variable, so notify_all lets each check its own record;
        // waking one could pick the wrong sender.
        woken.notify_all();
    }
};

TPvJQeTaskHubWindow::TPvJQeTaskHubWindow() : m_state(std::make_shared<State>()) {}

TPvJQeTaskHubWindow::~TPvJQeTaskHubWindow()
{
    Close();
}

void TPvJQeTaskHubWindow::AddHandler(int msg, Handler handler)
{
    std::lock_guard<std::mutex> g(m_state->lock);
    m_state->handlers[msg] = std::move(handler);
}

bool TPvJQeTaskHubWindow::HasHandler(int msg) const
{
    std::lock_guard<std::mutex> g(m_state->lock);
    return m_state->handlers.count(msg) != 0;
}

void TPvJQeTaskHubWindow::SetDropRule(std::function<bool()> rule)
{
    std::lock_guard<std::mutex> g(m_state->lock);
    m_state->dropRule = std::move(rule);
}

bool TPvJQeTaskHubWindow::IsClosed() const
{
    std::lock_guard<std::mutex> g(m_state->lock);
    return m_state->closed;
}

bool TPvJQeTaskHubWindow::Send(int msg, qintptr wParam, qintptr lParam)
{
    const std::shared_ptr<State> state = m_state;
    // Waiting here would block the very thread that has to run the queued call.
    if (QThread::currentThread() == thread())
        return state->dispatch(msg, wParam, lParam);
    auto pending = std::make_shared<State::Pending>();
    std::unique_lock<std::mutex> g(state->lock);
    if (state->closed)
        return false;
    state->pending.push_back(pending);
    // Queued under the lock: the window cannot close and go between the check and the post. Qt drops
    // what is still queued when the window goes; Close has then woken the sender.
    QMetaObject::invokeMethod(this, [state, pending, msg, wParam, lParam] {
        {
            std::lock_guard<std::mutex> g(state->lock);
            if (pending->done)
                return; // closed meanwhile: the sender has gone on, its record with it
        }
        state->finish(pending, state->dispatch(msg, wParam, lParam));
    }, Qt::QueuedConnection);
    // The wait releases the lock, which the queued call needs before it can look at the record.
    state->woken.wait(g, [&] { return pending->done; });
    return pending->ran;
}

void TPvJQeTaskHubWindow::Close()
{
    {
        std::lock_guard<std::mutex> g(m_state->lock);
        m_state->closed = true;
        // ran stays false, so the woken senders return false.
        for (const auto& p : m_state->pending)
            p->done = true;
        m_state->pending.clear();
        m_state->handlers.clear();
    }
    m_state->woken.notify_all();
}
