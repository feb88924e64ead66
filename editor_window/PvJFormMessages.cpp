/*
 * Delivers a numbered message to the open forms before returning, through the installed
 * broadcaster if there is one and otherwise as an event sent to each top-level window.
 */
#include "editor_window/PvJFormMessages.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace {

TPvJFormBroadcaster& formBroadcaster()
{
    static TPvJFormBroadcaster broadcaster;
    return broadcaster;
}

} // namespace

void PvJSetFormBroadcaster(TPvJFormBroadcaster broadcaster)
{
    formBroadcaster() = std::move(broadcaster);
}

void PvJBroadcastFormMessage(int msg, qintptr wParam, qintptr lParam)
{
    if (formBroadcaster())
        formBroadcaster()(msg, wParam, lParam);
    else
        PvJSendToEveryForm(msg, wParam, lParam);
}

QEvent::Type TPvJFormMessageEvent::EventType()
{
    // Each registration reserves another number, so it is done once and kept; senders and
    // receivers must compare against the same type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PvJSendToEveryForm(int msg, qintptr wParam, qintptr lParam)
{
    // A handler may close windows: only those still alive get the message.
    QList<QPointer<QWidget>> forms;
    for (QWidget* w : QApplication::topLevelWidgets())
        forms.append(w);
    for (const QPointer<QWidget>& w : forms) {
        if (!w)
            continue;
        // The event can live on the stack because sendEvent returns after delivery and does not
        // take ownership.
        TPvJFormMessageEvent event(msg, wParam, lParam);
        QCoreApplication::sendEvent(w, &event);
    }
}
