/*
 * Turns clicks on the tray icon into calls of the owner's callbacks and keeps InTray in step with
 * their answers. The constructor connects the icon's signal, which IconMouseUp routes to a restore
 * or to the popup menu. Hiding and restoring are done by OnHide and OnRestore, whose handled flag
 * decides the final state.
 */
#include "core/PvQjSystemTrayManager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace {
// Empty means the desktop is asked; a value replaces its answer for the whole process.
std::optional<bool> g_trayOverride;
}

TPvQjSystemTrayManager::TPvQjSystemTrayManager() : m_icon(std::make_unique<QSystemTrayIcon>())
{
    Attach();
}

TPvQjSystemTrayManager::~TPvQjSystemTrayManager() = default;

bool TPvQjSystemTrayManager::IsTrayAvailable()
{
    if (g_trayOverride)
        return *g_trayOverride;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TPvQjSystemTrayManager::SetTrayAvailableOverride(std::optional<bool> available)
{
    g_trayOverride = available;
}

void TPvQjSystemTrayManager::Attach()
{
    if (m_attached)
        return;
    m_attached = true;
    // The lambda captures this, which is sound because m_icon is owned by this object and the
    // connection ends with the icon.
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger)
                             IconMouseUp(Qt::LeftButton, QCursor::pos());
                         else if (reason == QSystemTrayIcon::Context)
                             IconMouseUp(Qt::RightButton, QCursor::pos());
                         // A double click does nothing of its own.
                     });
}

bool TPvQjSystemTrayManager::ShowIcon()
{
    if (!IsTrayAvailable())
        return false;
    if (m_icon->icon().isNull())
        m_icon->setIcon(QGuiApplication::windowIcon());
    m_icon->setToolTip(QGuiApplication::applicationDisplayName());
    m_icon->show();
    return true;
}

bool TPvQjSystemTrayManager::IconVisible() const
{
    return m_icon->isVisible();
}

bool TPvQjSystemTrayManager::HideToTray()
{
    // Without a tray a hidden window could not be brought back.
    if (!OnHide || !IsTrayAvailable())
        return false;
    // Set before the callback so that OnHide already sees the new state; an unhandled hide puts it
    // back to false.
    InTray = true;
    bool handled = false;
    OnHide(handled);
    InTray = handled;
    return handled;
}

void TPvQjSystemTrayManager::RestoreFromTray()
{
    if (!OnRestore)
        return;
    InTray = false;
    bool handled = false;
    OnRestore(handled);
    InTray = !handled;
}

void TPvQjSystemTrayManager::IconMouseUp(Qt::MouseButton button, const QPoint& pos)
{
    if (button == Qt::LeftButton)
        RestoreFromTray();
    else if (button == Qt::RightButton && OnPopup)
        OnPopup(pos.x(), pos.y());
}

void TPvQjSystemTrayManager::DetachCallbacks()
{
    // Null receiver and method drop every connection to this signal, the lambda's included.
    QObject::disconnect(m_icon.get(), &QSystemTrayIcon::activated, nullptr, nullptr);
    m_attached = false;
}
