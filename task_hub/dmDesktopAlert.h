#pragma once
// The desktop alerts of the hub: a small window near the notification area for a finished job,
// synchronisation news, a relayed notice or scheduled jobs. Every alert record goes through ShowAlert
// on the main thread (workers send it to the hub window); the module keeps the open windows, stacks
// them in the bottom-right corner and acts on a click through what the program fills in.
#include "task_hub/PvJDesktopAlertWindow.h"
#include "task_hub/PvJNotificationPresenter.h"
#include "task_hub/PvQjAlertInfo.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

// What a click reaches in the program; each may stay empty.
struct TPvJDesktopAlertActions {
    // Image index of the shared image list of the size (32 or 50).
    std::function<QImage(int size, int index)> Image;
    std::function<void(const QString& url)> OpenURL;
    // Sent to the main window: 3369, 3374, 3419, 3453.
    std::function<void(int msg, qintptr wParam, qintptr lParam)> MainWindowMessage;
    std::function<void(std::int32_t noteId, std::int32_t mode, std::int32_t noteRef)> OpenNote;
    // A failed job's alert: its error details.
    std::function<void(const TPvQjAlertInfoRec& alert)> ShowDetails;
    // "pvlk://" links: the action number.
    std::function<void(int action)> RunAction;
};

class TdmDesktopAlert {
public:
    using Presenter = std::function<void(const TPvQjAlertInfoRec&)>;
    TdmDesktopAlert();
    ~TdmDesktopAlert();
    TdmDesktopAlert(const TdmDesktopAlert&) = delete;
    TdmDesktopAlert& operator=(const TdmDesktopAlert&) = delete;

    // Shows one alert window (main thread); nothing while the program shuts down (the rule is the
    // hub's). Kinds 11 and 12 with a friend type other than 2 or 3 raise.
    void ShowAlert(const TPvQjAlertInfoRec& alert);
    // Closes every open alert window at once, last opened first (the hub goes away).
    void CloseAllAlerts();

    // What an alert of the record shows; kinds without their own look show an empty alert.
    static TPvJAlertLook AlertLook(const TPvQjAlertInfoRec& alert);
    // The text of the error details of a failed job's alert (kinds 0 to 6; empty for the others).
    static QString AlertDetailsText(const TPvQjAlertInfoRec& alert);
    // The link of an open alert; for an id no window has (any more) the community service's home.
    QString GetAlertLink(std::int32_t alertId) const;
    // The open alert windows, first opened first.
    std::vector<TPvJDesktopAlertWindow*> OpenAlerts() const;
    // The ids of the open alerts, windows and notifications alike, first opened first.
    std::vector<std::int32_t> OpenAlertIds() const;
    TPvJDesktopAlertWindow* FindAlertWindow(std::int32_t alertId) const;
    // The record an open alert was made from; false when it is closed.
    bool FindAlertRecord(std::int32_t alertId, TPvQjAlertInfoRec& alert) const;
    // What a click on the alert does (then the window closes).
    void AlertClicked(std::int32_t alertId);

    void SetActions(TPvJDesktopAlertActions actions) { m_actions = std::move(actions); }
    // The community service's home address (empty: nothing is opened).
    QString CommunityHomeAddress;
    // A presenter set here receives every alert instead of the window (closeAll with CloseAllAlerts).
    void SetPresenter(Presenter presenter, std::function<void()> closeAll = {});
    // Where the desktop's notification service takes the alerts (the session bus unless set here);
    // without the service the module shows its own windows.
    void SetNotificationPresenter(std::unique_ptr<TPvJNotificationPresenter> presenter);
    void SetShuttingDownRule(std::function<bool()> rule) { m_shuttingDown = std::move(rule); }

private:
    struct Info {
        QPointer<TPvJDesktopAlertWindow> Window;
        TPvQjAlertInfoRec Alert;
        std::uint8_t Placement = 0;
    };
    std::int32_t RegisterAlertWindow(Info info);
    void AlertClosed(std::int32_t alertId);
    void RunAlertAction(const QString& text);
    void PlaceAlerts();
    TPvJNotificationPresenter* Notifications();
    bool ShowAsNotification(const TPvQjAlertInfoRec& alert, const TPvJAlertLook& look, const QImage& image);
    void PlaceOutsideStack(TPvJDesktopAlertWindow& window, std::uint8_t placement);
    // The module's own window for the alert under that id.
    void ShowWindow(std::int32_t id, const TPvQjAlertInfoRec& alert);

    mutable std::recursive_mutex m_lock;
    std::map<std::int32_t, Info> m_infos;
    std::vector<std::int32_t> m_stack; // placement 0, in the order they opened
    TPvJDesktopAlertActions m_actions;
    Presenter m_presenter;
    std::function<void()> m_closeAll;
    std::function<bool()> m_shuttingDown;
    std::unique_ptr<TPvJNotificationPresenter> m_notifications;
    bool m_notificationsMade = false;
};
