#pragma once
// The hub's message window: handlers of numbered messages that run on the main thread. A worker's
// send waits until the main thread has run the handler, so the record it points at may live on the
// worker's stack and the handler may fill it in. Once closed, or while the program shuts down, a
// message is dropped: its sender returns at once with "not delivered".
#include <QObject>

#include <functional>
#include <memory>

class TPvJQeTaskHubWindow : public QObject {
public:
    using Handler = std::function<void(qintptr wParam, qintptr lParam)>;
    // Made on the main thread, which runs every handler.
    TPvJQeTaskHubWindow();
    ~TPvJQeTaskHubWindow() override;

    // One handler per message number; a later one replaces it.
    void AddHandler(int msg, Handler handler);
    bool HasHandler(int msg) const;
    // Asked before every message: true drops it (the program is shutting down).
    void SetDropRule(std::function<bool()> rule);

    // Runs the message's handler on the main thread and returns when it has run: true when it ran,
    // false when it was dropped, closed, or has no handler (a message without a handler does
    // nothing). From the main thread the handler runs at once. An exception of the handler is
    // reported (qWarning) and the send answers true: a worker never sees it.
    bool Send(int msg, qintptr wParam = 0, qintptr lParam = 0);

    // After this every send, waiting or new, returns false without running a handler. The hub closes
    // its window before it stops the services, whose workers may be waiting in a send.
    void Close();
    bool IsClosed() const;

    struct State;

private:
    // senders keep it: a sender woken by Close may return after the window has gone
    std::shared_ptr<State> m_state;
};
