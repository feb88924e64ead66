#include "platform/widgets/KeyboardLocks.h"

#include <QGuiApplication>
#include <QLibrary>

namespace pv {

KeyboardLocks ReadKeyboardLocks()
{
    KeyboardLocks locks;
#if QT_CONFIG(xcb)
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return locks;
    // Status XkbGetIndicatorState(Display*, unsigned int device, unsigned int* state)
    using GetIndicatorState = int (*)(Display*, unsigned int, unsigned int*);
    static const auto getState =
        reinterpret_cast<GetIndicatorState>(QLibrary::resolve(QStringLiteral("X11"), 6, "XkbGetIndicatorState"));
    constexpr unsigned int kCoreKeyboard = 0x100; // XkbUseCoreKbd
    unsigned int state = 0;
    if (!getState || getState(display, kCoreKeyboard, &state) != 0)
        return locks;
    // The indicators of the standard keymaps, in their usual order.
    locks.Known = true;
    locks.Caps = state & 1u;
    locks.Num = state & 2u;
    locks.Scroll = state & 4u;
#endif
    return locks;
}

} // namespace pv
