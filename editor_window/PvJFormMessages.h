#pragma once
// Numbered notifications for every open form. The application data module may install its own
// broadcaster; without one a message goes to every top-level window as a TPvJFormMessageEvent, which a
// form handles in its event() and every other window ignores.
#include <QEvent>
#include <QtGlobal>
#include <functional>

inline constexpr int MSG_BROADCAST_ARTICLE_OPTIONS_CHANGED = 2260;
// WParam: the article id of the sending editor window; LParam: the new default insert-picture action.
inline constexpr int MSG_BROADCAST_DEFAULT_INSERT_PICTURE = 2336;
// WParam: the article id of the sender (0 when it has none); LParam: the new default search service.
inline constexpr int MSG_BROADCAST_DEFAULT_SEARCH_SERVICE = 3393;

using TPvJFormBroadcaster = std::function<void(int msg, qintptr wParam, qintptr lParam)>;

// Installs the broadcaster (an empty one goes back to the delivery to every top-level window).
void PvJSetFormBroadcaster(TPvJFormBroadcaster broadcaster);
// Sends the message to every form, synchronously, through the installed broadcaster.
void PvJBroadcastFormMessage(int msg, qintptr wParam, qintptr lParam);
// The delivery to every top-level window, in the application's order, synchronously.
void PvJSendToEveryForm(int msg, qintptr wParam, qintptr lParam);

class TPvJFormMessageEvent : public QEvent {
public:
    TPvJFormMessageEvent(int msg, qintptr wParam, qintptr lParam)
        : QEvent(EventType()), Msg(msg), WParam(wParam), LParam(lParam)
    {
    }
    static QEvent::Type EventType();

    const int Msg;
    const qintptr WParam;
    const qintptr LParam;
};
