/*
 * Runs message handlers on the thread that created the window, using Qt's event queue to get
 * there. Window, targets and receiver work on one state block whose mutex guards the handler
 * table, the closed flag and the list of waiting sends. A post queues an event and returns. A send
 * from another thread queues one too, then sleeps until the owner thread has run it or close() has
 * dropped it, so the owner must keep processing events.
 */
#include "platform/MessageWindow.h"

#include "platform/Exception.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace pv {
namespace detail {

// One send from another thread, held jointly by the sleeping sender, the pending list and the
// queued event, so it lives until the last of them lets go. The state's mutex guards done and
// result.
struct PendingSend {
    Message message;
    bool done = false;
    SendResult result;
};

struct MessageWindowState {
    std::mutex mutex;
    std::condition_variable cv;
    bool closed = false;
    QObject* receiver = nullptr; // null once closed
    QThread* owner = nullptr;
    QString name;
    std::unordered_map<int, MessageWindow::Handler> handlers;
    MessageWindow::ReportCallback report;
    std::vector<std::shared_ptr<PendingSend>> pending;
    int dispatchDepth = 0; // owner thread only

    void reportException(const QString& className, const QString& message, int msg)
    {
        MessageWindow::ReportCallback rep;
        {
            // Copied out so the callback runs without the mutex; one that posts or sets a new
            // callback would otherwise deadlock.
            std::lock_guard lk(mutex);
            rep = report;
        }
        try {
            if (rep)
                rep(className, message, msg);
            else
                qWarning("%s: message %d: %s: %s", qUtf8Printable(name), msg, qUtf8Printable(className),
                         qUtf8Printable(message));
        } catch (...) {
            // A failing report must not take the event loop down either.
        }
    }

    // On the owner thread.
    SendResult dispatch(const Message& m)
    {
        MessageWindow::Handler handler;
        {
            std::lock_guard lk(mutex);
            if (closed)
                return {SendStatus::Dropped, 0};
            auto it = handlers.find(m.msg);
            if (it == handlers.end() || !it->second)
                return {SendStatus::NoHandler, 0};
            // A copy, so the handler runs unlocked and may replace or remove itself, post, or
            // close the window while running.
            handler = it->second;
        }
        // Goes above 1 when a handler sends to its own window; the destructor reads it to see
        // whether a handler is still running.
        ++dispatchDepth;
        // Stays Failed when the handler throws: the exception ends here as a report and reaches
        // neither the event loop nor the sender.
        SendResult r{SendStatus::Failed, 0};
        try {
            r = {SendStatus::Handled, handler(m)};
        } catch (const Exception& e) {
            reportException(e.className(), e.message(), m.msg);
        } catch (const std::exception& e) {
            reportException(exceptionClassName(e), QString::fromUtf8(e.what()), m.msg);
        } catch (...) {
            reportException(QStringLiteral("Exception"), QStringLiteral("Unknown exception"), m.msg);
        }
        --dispatchDepth;
        return r;
    }

    bool post(Message m)
    {
        std::lock_guard lk(mutex);
        if (closed || !receiver)
            return false;
        postEvent(std::move(m), nullptr);
        return true;
    }

    SendResult send(Message m)
    {
        // Waiting here would block the very thread that has to deliver the event, so the handler
        // runs at once, ahead of messages already posted.
        if (QThread::currentThread() == owner)
            return dispatch(m);
        auto call = std::make_shared<PendingSend>();
        call->message = std::move(m);
        std::unique_lock lk(mutex);
        if (closed || !receiver)
            return {SendStatus::Dropped, 0};
        // Listed under the same lock as the closed check, so a later close() is sure to find and
        // answer this call.
        pending.push_back(call);
        postEvent(Message{}, call);
        // Sleeping releases the mutex. All senders share one condition variable, so each checks
        // its own done flag after a wakeup.
        cv.wait(lk, [&] { return call->done; });
        return call->result;
    }

    void postEvent(Message m, std::shared_ptr<PendingSend> call);

    // On the owner thread: a queued send.
    void runSend(const std::shared_ptr<PendingSend>& call)
    {
        {
            std::lock_guard lk(mutex);
            // close() has already answered this call as Dropped, and its sender may have moved on.
            if (call->done)
                return;
            // Once off the list, the call is out of close()'s reach: a handler that closes its own
            // window still gives the sender Handled, not Dropped.
            std::erase(pending, call);
        }
        const SendResult r = dispatch(call->message);
        {
            std::lock_guard lk(mutex);
            call->result = r;
            call->done = true;
        }
        cv.notify_all();
    }

    void close()
    {
        {
            std::lock_guard lk(mutex);
            if (closed)
                return;
            closed = true;
            receiver = nullptr;
            // These senders would otherwise sleep forever, as their events will no longer run a
            // handler.
            for (auto& call : pending) {
                call->result = {SendStatus::Dropped, 0};
                call->done = true;
            }
            pending.clear();
        }
        cv.notify_all();
    }
};

namespace {

QEvent::Type messageEventType()
{
    // Registered once, on first use; initialisation of a local static is thread-safe, so
    // concurrent first posts agree on one type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class MessageEvent : public QEvent {
public:
    MessageEvent(Message m, std::shared_ptr<PendingSend> call)
        : QEvent(messageEventType()), message(std::move(m)), call(std::move(call))
    {
    }
    Message message;
    std::shared_ptr<PendingSend> call; // set for a send
};

class Receiver : public QObject {
public:
    explicit Receiver(std::shared_ptr<MessageWindowState> state) : m_state(std::move(state)) {}

    bool event(QEvent* e) override
    {
        // Everything else, including the deferred delete that deleteLater() queues, needs
        // QObject's own handling.
        if (e->type() != messageEventType())
            return QObject::event(e);
        auto* me = static_cast<MessageEvent*>(e);
        if (me->call)
            m_state->runSend(me->call);
        else
            m_state->dispatch(me->message);
        return true;
    }

private:
    std::shared_ptr<MessageWindowState> m_state;
};

} // namespace

// Qt's queue takes ownership of the event. A null call marks a plain post.
void MessageWindowState::postEvent(Message m, std::shared_ptr<PendingSend> call)
{
    // Called with the mutex held: close() cannot run between the check and the post.
    QCoreApplication::postEvent(receiver, new MessageEvent(std::move(m), std::move(call)));
}

} // namespace detail

// A target without a state acts like a closed window: post gives false, send gives Dropped.
bool MessageTarget::post(int msg, qintptr wParam, qintptr lParam, std::any payload) const
{
    if (!m_state)
        return false;
    return m_state->post(Message{msg, wParam, lParam, std::move(payload)});
}

SendResult MessageTarget::send(int msg, qintptr wParam, qintptr lParam, std::any payload) const
{
    if (!m_state)
        return {SendStatus::Dropped, 0};
    return m_state->send(Message{msg, wParam, lParam, std::move(payload)});
}

bool MessageTarget::isClosed() const
{
    if (!m_state)
        return true;
    std::lock_guard lk(m_state->mutex);
    return m_state->closed;
}

MessageWindow::MessageWindow(const QString& name) : m_state(std::make_shared<detail::MessageWindowState>())
{
    m_state->name = name.isEmpty() ? QStringLiteral("MessageWindow") : name;
    m_state->owner = QThread::currentThread();
    m_receiver = std::make_unique<detail::Receiver>(m_state);
    m_receiver->setObjectName(m_state->name);
    m_state->receiver = m_receiver.get();
}

MessageWindow::~MessageWindow()
{
    close();
    // Destroyed from inside one of its own handlers: the receiver is still on the stack.
    QObject* r = m_receiver.release();
    // If a handler destroys the window, the depth is at least 1 and deletion waits for the event
    // loop; at 0 the receiver goes at once.
    if (m_state->dispatchDepth > 0)
        r->deleteLater();
    else
        delete r;
}

// Replaces an earlier handler for the same number, from the next dispatch on. An empty handler
// counts as none, so a send gets NoHandler.
void MessageWindow::setHandler(int msg, Handler handler)
{
    std::lock_guard lk(m_state->mutex);
    m_state->handlers[msg] = std::move(handler);
}

void MessageWindow::removeHandler(int msg)
{
    std::lock_guard lk(m_state->mutex);
    m_state->handlers.erase(msg);
}

void MessageWindow::setReportCallback(ReportCallback report)
{
    std::lock_guard lk(m_state->mutex);
    m_state->report = std::move(report);
}

bool MessageWindow::post(int msg, qintptr wParam, qintptr lParam, std::any payload)
{
    return target().post(msg, wParam, lParam, std::move(payload));
}

SendResult MessageWindow::send(int msg, qintptr wParam, qintptr lParam, std::any payload)
{
    return target().send(msg, wParam, lParam, std::move(payload));
}

void MessageWindow::close()
{
    m_state->close();
    // Discards posts that have not run yet. The state is closed first, so no new event can be
    // queued behind this removal.
    if (m_receiver)
        QCoreApplication::removePostedEvents(m_receiver.get(), detail::messageEventType());
}

bool MessageWindow::isClosed() const
{
    return target().isClosed();
}

QString MessageWindow::name() const
{
    return m_state->name;
}

QObject* MessageWindow::object() const
{
    return m_receiver.get();
}

} // namespace pv
