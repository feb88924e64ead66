#pragma once
// Numbered notifications for every open form. The application data module delivers them (it
// installs the broadcaster when it is attached); without a broadcaster they reach nobody.
#include <QtGlobal>
#include <functional>

inline constexpr int MSG_BROADCAST_ARTICLE_OPTIONS_CHANGED = 2260;

using TPvJFormBroadcaster = std::function<void(int msg, qintptr wParam, qintptr lParam)>;

// Installs the broadcaster (an empty one uninstalls it).
void PvJSetFormBroadcaster(TPvJFormBroadcaster broadcaster);
// Sends the message to every form, synchronously, through the installed broadcaster.
void PvJBroadcastFormMessage(int msg, qintptr wParam, qintptr lParam);
