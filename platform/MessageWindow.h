#pragma once
// Numbered messages handled on the thread that owns the window (the main thread): post queues an owned
// copy of the arguments; send runs the handler at once on the owning thread and, from any other thread,
// waits until the handler ran or the window closed. After close every post and send is dropped, and
// sends still waiting return at once, so a worker never blocks shut-down. A handler's exception never
// reaches Qt's event loop: it goes to the report callback.
#include <QString>
#include <QtGlobal>
#include <any>
#include <functional>
#include <memory>

class QObject;

namespace pv {

struct Message {
    int msg = 0;
    qintptr wParam = 0;
    qintptr lParam = 0;
    std::any payload; // owned by the message

    template <class T>
    const T* payloadAs() const
    {
        return std::any_cast<T>(&payload);
    }
};

enum class SendStatus {
    Handled,   // the handler ran; value is its result
    NoHandler, // no handler for that number (value 0)
    Failed,    // the handler raised; the exception went to the report callback (value 0)
    Dropped,   // the window was closed before the handler could run
};

struct SendResult {
    SendStatus status = SendStatus::Dropped;
    qintptr value = 0;
    bool handled() const { return status == SendStatus::Handled; }
    bool dropped() const { return status == SendStatus::Dropped; }
};

namespace detail {
struct MessageWindowState;
}

// A copyable reference to a window that workers may keep: it stays safe to call after the window is
// gone (everything is dropped then).
class MessageTarget {
public:
    MessageTarget() = default;
    // False (message dropped) when the window is closed or gone.
    bool post(int msg, qintptr wParam = 0, qintptr lParam = 0, std::any payload = {}) const;
    SendResult send(int msg, qintptr wParam = 0, qintptr lParam = 0, std::any payload = {}) const;
    bool isClosed() const;

private:
    friend class MessageWindow;
    explicit MessageTarget(std::shared_ptr<detail::MessageWindowState> state) : m_state(std::move(state)) {}
    std::shared_ptr<detail::MessageWindowState> m_state;
};

class MessageWindow {
public:
    using Handler = std::function<qintptr(const Message&)>;
    // className and message of what a handler raised, and the message number it was handling.
    using ReportCallback = std::function<void(const QString& className, const QString& message, int msg)>;

    // Lives on the creating thread, which must run an event loop.
    explicit MessageWindow(const QString& name = QString());
    ~MessageWindow(); // closes
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    void setHandler(int msg, Handler handler);
    void removeHandler(int msg);
    // Default: qWarning with the window name, class name and message.
    void setReportCallback(ReportCallback report);

    bool post(int msg, qintptr wParam = 0, qintptr lParam = 0, std::any payload = {});
    SendResult send(int msg, qintptr wParam = 0, qintptr lParam = 0, std::any payload = {});
    MessageTarget target() const { return MessageTarget(m_state); }

    // Drops queued posts and releases waiting senders; later posts and sends are dropped.
    void close();
    bool isClosed() const;
    QString name() const;
    // The QObject that receives the queued messages.
    QObject* object() const;

private:
    std::shared_ptr<detail::MessageWindowState> m_state;
    std::unique_ptr<QObject> m_receiver;
};

} // namespace pv
