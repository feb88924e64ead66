#include "task_hub/PvJNotificationPresenter.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
// A service that does not answer must not hold the main thread for long.
constexpr int kCallTimeout = 2000;

QDBusMessage notificationCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// The service's raw image: width, height, row stride, alpha, bits per sample, channels, bytes.
QVariant imageData(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument arg;
    arg.beginStructure();
    arg << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
    arg.endStructure();
    return QVariant::fromValue(arg);
}

} // namespace

TPvJNotificationPresenter::TPvJNotificationPresenter(QDBusConnection connection, QObject* parent)
    : QObject(parent)
    , m_connection(std::move(connection))
{
    if (!m_connection.isConnected())
        return;
    // Matched on the service's name: signals of other senders are not ours to act on.
    m_connection.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    m_connection.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                         SLOT(notificationClosed(uint, uint)));
}

TPvJNotificationPresenter::~TPvJNotificationPresenter()
{
    if (!m_connection.isConnected())
        return;
    m_connection.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    m_connection.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                            SLOT(notificationClosed(uint, uint)));
}

bool TPvJNotificationPresenter::Available() const
{
    if (!m_connection.isConnected() || !m_connection.interface())
        return false;
    const QDBusReply<bool> registered = m_connection.interface()->isServiceRegistered(kService);
    return registered.isValid() && registered.value();
}

QString TPvJNotificationPresenter::BodyText(const QString& message)
{
    QString body = message.toHtmlEscaped();
    body.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    return body;
}

bool TPvJNotificationPresenter::Show(std::int32_t alertId, const TPvJAlertLook& look, const QImage& image)
{
    if (!m_connection.isConnected())
        return false;
    QVariantMap hints;
    if (!image.isNull())
        hints.insert(QStringLiteral("image-data"), imageData(image));
    QDBusMessage call = notificationCall(QStringLiteral("Notify"));
    call << QStringLiteral("Jotara") << uint(0) << QString() << look.Header << BodyText(look.Message)
         << QStringList{kDefaultAction, QStringLiteral("Open")} << hints << int(look.DisplayTime);
    // Asynchronous: the main thread never waits for the service.
    QDBusPendingCallWatcher* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, kCallTimeout), this);
    m_pending[alertId] = false;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, alertId](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        answered(alertId, reply.isValid(), reply.isValid() ? reply.value() : 0);
    });
    return true;
}

void TPvJNotificationPresenter::answered(std::int32_t alertId, bool valid, uint notificationId)
{
    const auto pending = m_pending.find(alertId);
    if (pending == m_pending.end())
        return;
    const bool closed = pending->second;
    m_pending.erase(pending);
    if (!valid) {
        if (!closed && OnFailed)
            OnFailed(alertId);
        return;
    }
    if (closed) {
        // Closed while it was on its way: take it off the desktop now.
        QDBusMessage close = notificationCall(QStringLiteral("CloseNotification"));
        close << notificationId;
        m_connection.call(close, QDBus::NoBlock);
        return;
    }
    m_alerts[notificationId] = alertId;
}

void TPvJNotificationPresenter::Close(std::int32_t alertId)
{
    if (const auto pending = m_pending.find(alertId); pending != m_pending.end()) {
        pending->second = true;
        return;
    }
    for (const auto& [id, alert] : m_alerts) {
        if (alert != alertId)
            continue;
        QDBusMessage call = notificationCall(QStringLiteral("CloseNotification"));
        call << id;
        m_connection.call(call, QDBus::NoBlock);
        return;
    }
}

void TPvJNotificationPresenter::CloseAll()
{
    for (auto& pending : m_pending)
        pending.second = true;
    std::map<uint, std::int32_t> alerts;
    alerts.swap(m_alerts);
    for (const auto& entry : alerts) {
        QDBusMessage call = notificationCall(QStringLiteral("CloseNotification"));
        call << entry.first;
        m_connection.call(call, QDBus::NoBlock);
    }
}

bool TPvJNotificationPresenter::alertOf(uint id, std::int32_t& alertId) const
{
    const auto it = m_alerts.find(id);
    if (it == m_alerts.end())
        return false;
    alertId = it->second;
    return true;
}

void TPvJNotificationPresenter::actionInvoked(uint id, const QString& actionKey)
{
    std::int32_t alertId = 0;
    if (actionKey == kDefaultAction && alertOf(id, alertId) && OnClicked)
        OnClicked(alertId);
}

void TPvJNotificationPresenter::notificationClosed(uint id, uint /*reason*/)
{
    std::int32_t alertId = 0;
    if (!alertOf(id, alertId))
        return;
    m_alerts.erase(id);
    if (OnClosed)
        OnClosed(alertId);
}
