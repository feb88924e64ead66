#pragma once
// Desktop alerts through the desktop's notification service on the session bus: the service draws,
// stacks and places them. The alert module keeps its own windows for a desktop without the service.
#include "task_hub/PvJDesktopAlertWindow.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QImage>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <set>

class TPvJNotificationPresenter : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    // How long the service may take to answer the check before alerts stay with the module.
    static constexpr int kDefaultCheckTimeout = 2000;

    // Starts the check for the service at once; nothing here waits for the bus.
    explicit TPvJNotificationPresenter(QDBusConnection connection = QDBusConnection::sessionBus(), QObject* parent = nullptr,
                                       int checkTimeoutMs = kDefaultCheckTimeout);
    ~TPvJNotificationPresenter() override;

    // A notification service on the bus has answered the check. Never waits: while the check runs,
    // after it timed out or found no service, this is false (and a new check starts when none runs).
    bool Available();
    // A check has been sent and neither answered nor timed out.
    bool Checking() const { return m_checking; }
    // Sends one alert without waiting for the service; false when it cannot be sent. A service that
    // then refuses it, or does not answer, reaches OnFailed (the caller shows the alert itself).
    bool Show(std::int32_t alertId, const TPvJAlertLook& look, const QImage& image = QImage());
    // Alerts sent and not yet answered.
    int PendingCount() const { return int(m_pending.size()); }
    void Close(std::int32_t alertId);
    void CloseAll();
    // The body of an alert's message as the service reads it: markup escaped, "\r\n" as line breaks.
    static QString BodyText(const QString& message);

    std::function<void(std::int32_t alertId)> OnClicked;
    std::function<void(std::int32_t alertId)> OnClosed;
    std::function<void(std::int32_t alertId)> OnFailed;

private Q_SLOTS:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    bool alertOf(uint id, std::int32_t& alertId) const;
    void startCheck();
    // A signal of the service that answered us; others are not ours to act on.
    bool fromService() const;

    QDBusConnection m_connection;
    void answered(std::int32_t alertId, bool valid, uint notificationId);

    int m_checkTimeout = kDefaultCheckTimeout;
    bool m_checking = false;
    bool m_present = false;
    QString m_owner; // the unique bus name of the service that answered last

    std::map<uint, std::int32_t> m_alerts; // notification id -> alert id
    std::map<std::int32_t, bool> m_pending; // alert id -> closed before the service answered
};
