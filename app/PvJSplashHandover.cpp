/*
 * An application-wide event filter closes the splash when another top-level window or dialog gets
 * its Show event; child widgets, popups and tool tips do not count.
 */
#include "app/PvJSplashHandover.h"

#include "core/frmPvJSplash.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

TPvJSplashHandover::TPvJSplashHandover()
{
    QCoreApplication::instance()->installEventFilter(this);
}

TPvJSplashHandover::~TPvJSplashHandover()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool TPvJSplashHandover::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !frmPvJSplash || m_closing || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const Qt::WindowType type = widget->windowType();
    if (widget == frmPvJSplash || !widget->isWindow() || (type != Qt::Window && type != Qt::Dialog))
        return false;
    // Shown before it is mapped: the window appears as the splash goes.
    m_closing = true;
    frmPvJSplash->CloseSplash();
    m_closing = false;
    return false;
}
