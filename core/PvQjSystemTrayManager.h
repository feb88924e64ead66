#pragma once
// The notification-area icon with its hide and restore protocol. Where the desktop has no tray the
// icon never shows and hiding to the tray is refused, so callers keep the window reachable.
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

class QSystemTrayIcon;

class TPvQjSystemTrayManager {
public:
    using THandledEvent = std::function<void(bool& handled)>;
    using TPopupEvent = std::function<void(int x, int y)>;

    TPvQjSystemTrayManager();
    ~TPvQjSystemTrayManager();
    TPvQjSystemTrayManager(const TPvQjSystemTrayManager&) = delete;
    TPvQjSystemTrayManager& operator=(const TPvQjSystemTrayManager&) = delete;

    // Whether the desktop offers a notification area.
    static bool IsTrayAvailable();
    // Tests pretend a tray exists (true) or not (false); empty returns to asking the desktop.
    static void SetTrayAvailableOverride(std::optional<bool> available);

    // Makes the icon visible; false when there is no tray.
    bool ShowIcon();
    bool IconVisible() const;
    // Hides the main window in the tray through OnHide; false (InTray unchanged) without a tray.
    bool HideToTray();
    void RestoreFromTray();
    // Left button restores; right button pops the menu up.
    void IconMouseUp(Qt::MouseButton button, const QPoint& pos);
    // Clicks do nothing afterwards.
    void DetachCallbacks();

    bool InTray = false;
    THandledEvent OnRestore;
    THandledEvent OnHide;
    TPopupEvent OnPopup;

private:
    void Attach();

    std::unique_ptr<QSystemTrayIcon> m_icon;
    bool m_attached = false;
};
