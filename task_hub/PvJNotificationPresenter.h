#pragma once
// Desktop alerts through the desktop's notification service on the session bus: the service draws,
// stacks and places them. The alert module keeps its own windows for a desktop without the service.
#include "task_hub/PvJDesktopAlertWindow.h"

#include <QDBusConnection>
#include <QImage>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <set>

class TPvJNotificationPresenter : public QObject {
    Q_OBJECT
public:
    explicit TPvJNotificationPresenter(QDBusConnection connection = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~TPvJNotificationPresenter() override;

    // The bus is there and a notification service is registered on it.
    bool Available() const;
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

    QDBusConnection m_connection;
    void answered(std::int32_t alertId, bool valid, uint notificationId);

    std::map<uint, std::int32_t> m_alerts; // notification id -> alert id
    std::map<std::int32_t, bool> m_pending; // alert id -> closed before the service answered
};
