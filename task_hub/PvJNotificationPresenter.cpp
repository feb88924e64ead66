/*
 * Shows alerts through the desktop's notification service on D-Bus and translates between its
 * notification ids and the caller's alert ids. Show sends the request without waiting and notes
 * the alert in m_pending; answered() then moves it to m_alerts under the service's id or reports
 * the failure. From there the service's signals find the alert and raise OnClicked or OnClosed.
 * m_present tells whether the service is believed to answer, and m_owner holds the bus name that
 * last replied, against which signals are checked.
 */
#include "task_hub/PvJNotificationPresenter.h"

#include <QDBusArgument>
#include <QDBusError>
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
// How long an alert waits for the service before the module shows it itself.
constexpr int kCallTimeout = 2000;

QDBusMessage notificationCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// The service's raw image: width, height, row stride, alpha, bits per sample, channels, bytes.
QVariant imageData(const QImage& source)
{
    // The conversion makes the fixed values below true: alpha present, 8 bits, 4 channels, in the
    // byte order R, G, B, A. An image of 50 by 50 gives a stride of 200 and 10000 bytes.
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument arg;
    arg.beginStructure();
    arg << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
    arg.endStructure();
    return QVariant::fromValue(arg);
}

} // namespace

TPvJNotificationPresenter::TPvJNotificationPresenter(QDBusConnection connection, QObject* parent, int checkTimeoutMs)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_checkTimeout(checkTimeoutMs > 0 ? checkTimeoutMs : kDefaultCheckTimeout)
{
    if (!m_connection.isConnected())
        return;
    // Matched on any sender: a match on the service's name makes Qt ask the bus for its owner and
    // wait. The slots take only the signals of the service that answered us.
    m_connection.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    m_connection.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                         SLOT(notificationClosed(uint, uint)));
    // Started now so that the answer may already be known when the first alert comes.
    startCheck();
}

TPvJNotificationPresenter::~TPvJNotificationPresenter()
{
    if (!m_connection.isConnected())
        return;
    m_connection.disconnect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    m_connection.disconnect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                            SLOT(notificationClosed(uint, uint)));
}

// Gives the last known state without waiting. While the service counts as absent, a call also
// starts a new check, so false now can be true later, once the event loop has delivered the
// answer.
bool TPvJNotificationPresenter::Available()
{
    if (!m_connection.isConnected())
        return false;
    if (!m_present)
        startCheck();
    return m_present;
}

void TPvJNotificationPresenter::startCheck()
{
    // One check at a time: repeated calls of Available() do not pile up requests.
    if (m_checking)
        return;
    m_checking = true;
    // Asked of the service itself: a name that is registered by a service that no longer answers
    // is no service. The answer, or the time limit, arrives as an event.
    auto* watcher =
        new QDBusPendingCallWatcher(m_connection.asyncCall(notificationCall(QStringLiteral("GetServerInformation")), m_checkTimeout), this);
    // The watcher is a child of this object and goes with it, so the lambda cannot run on a
    // destroyed presenter.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        m_checking = false;
        m_present = !w->isError();
        if (m_present)
            m_owner = w->reply().service();
    });
}

bool TPvJNotificationPresenter::fromService() const
{
    // message() has meaning only inside a call from D-Bus, so that is tested first. Until a reply
    // has set m_owner, signals are refused.
    return calledFromDBus() && !m_owner.isEmpty() && message().service() == m_owner;
}

QString TPvJNotificationPresenter::BodyText(const QString& message)
{
    // Escaping comes before the line breaks, or the inserted tags would be escaped as well.
    // "a<b\r\nc" becomes "a&lt;b<br/>c".
    QString body = message.toHtmlEscaped();
    body.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    return body;
}

// True means that the request was sent, not that the alert is on the desktop; a later failure
// arrives through OnFailed. False means there is no bus connection and nothing was noted.
bool TPvJNotificationPresenter::Show(std::int32_t alertId, const TPvJAlertLook& look, const QImage& image)
{
    if (!m_connection.isConnected())
        return false;
    QVariantMap hints;
    if (!image.isNull())
        hints.insert(QStringLiteral("image-data"), imageData(image));
    QDBusMessage call = notificationCall(QStringLiteral("Notify"));
    // The zero asks for a new notification rather than replacing one. Actions go as pairs of key
    // and label, and the key is what ActionInvoked brings back.
    call << QStringLiteral("Jotara") << uint(0) << QString() << look.Header << BodyText(look.Message)
         << QStringList{kDefaultAction, QStringLiteral("Open")} << hints << int(look.DisplayTime);
    // Asynchronous: the main thread never waits for the service.
    QDBusPendingCallWatcher* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call, kCallTimeout), this);
    // False means not closed so far. The answer comes through the event loop, so the entry is in
    // place before answered() looks for it.
    m_pending[alertId] = false;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, alertId](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        if (reply.isValid()) {
            // Taken anew from each valid reply, so the signals of a restarted service are accepted
            // after its first answer.
            m_owner = reply.reply().service();
        } else {
            // Gone or no longer answering: later alerts stay with the module until a check finds it.
            const QDBusError::ErrorType error = reply.error().type();
            // Other errors fail this one alert but leave m_present as it was.
            if (error == QDBusError::ServiceUnknown || error == QDBusError::NoReply || error == QDBusError::Timeout
                || error == QDBusError::Disconnected)
                m_present = false;
        }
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
    // Removed before OnFailed runs, so a handler that shows the same alert again does not have its
    // new entry erased.
    m_pending.erase(pending);
    if (!valid) {
        // An alert the caller has already closed fails silently, otherwise it might be shown
        // elsewhere after all.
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

// An alert still on its way is only marked, since its notification id is not known yet; answered()
// closes it and no OnClosed follows. For one already shown, the entry stays until the service's
// signal arrives, which then raises OnClosed. An unknown alert id does nothing.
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
    // The map is emptied before the requests go out, so the closing signals they cause find no
    // alert and OnClosed is not raised, unlike after Close().
    alerts.swap(m_alerts);
    for (const auto& entry : alerts) {
        QDBusMessage call = notificationCall(QStringLiteral("CloseNotification"));
        call << entry.first;
        m_connection.call(call, QDBus::NoBlock);
    }
}

// Leaves alertId untouched when the id is not one of ours; other programs' notifications send the
// same signals.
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
    if (!fromService())
        return;
    std::int32_t alertId = 0;
    // A click does not remove the alert: its entry waits for NotificationClosed.
    if (actionKey == kDefaultAction && alertOf(id, alertId) && OnClicked)
        OnClicked(alertId);
}

void TPvJNotificationPresenter::notificationClosed(uint id, uint /*reason*/)
{
    if (!fromService())
        return;
    std::int32_t alertId = 0;
    if (!alertOf(id, alertId))
        return;
    // Erased before OnClosed, so a handler that calls Close() for this alert sends no second
    // request.
    m_alerts.erase(id);
    if (OnClosed)
        OnClosed(alertId);
}
