// The desktop alerts through a notification service on a private session bus: a test service on
// its own connection and thread records what the module sends and plays clicks and closes.
#include "task_hub/dmDesktopAlert.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <signal.h>

#include <gtest/gtest.h>

namespace notification_alert_test {

// Runs the alert module against a notification service that the tests control, over a session bus
// started for this suite. A test shows an alert on the main thread, the module calls Notify over
// D-Bus, the server object records the call on its own thread, and the test reads copies of the
// records. Clicks and closes travel back as signals and take effect once the main thread's event
// loop runs, hence the QTRY waits. Bus, thread and server are shared by the suite; the alerts, the
// recorded actions and the server's switches start fresh for each test.
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kName = QStringLiteral("org.freedesktop.Notifications");

struct NotifyCall {
    QString App;
    QString Summary;
    QString Body;
    QStringList Actions;
    QVariantMap Hints;
    int Timeout = 0;
    uint Id = 0;
};

// The slots run on the server thread while the tests call the other methods from the main thread,
// so the lists and switches are read and written under m_lock. QDBusContext gives the slots the
// message being handled, which delayed and error replies need.
class TestNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit TestNotificationServer(QDBusConnection connection) : m_connection(std::move(connection)) {}

    std::vector<NotifyCall> Calls() const
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }
    std::vector<uint> Closed() const
    {
        std::lock_guard lock(m_lock);
        return m_closed;
    }
    // Resets the records and switches that one test could leave to the next. m_lastId goes on
    // counting, so a signal for an earlier test's notification does not match a new one. m_held
    // and m_heldChecks are left alone: a test that holds answers has to release them itself.
    void Clear()
    {
        std::lock_guard lock(m_lock);
        m_calls.clear();
        m_closed.clear();
        m_refuse = false;
        m_hold = false;
        m_holdChecks = false;
        m_checks = 0;
    }
    // Notify answers with an error.
    void SetRefuse(bool refuse)
    {
        std::lock_guard lock(m_lock);
        m_refuse = refuse;
    }
    // Notify answers only once Release is called.
    void SetHold(bool hold)
    {
        std::lock_guard lock(m_lock);
        m_hold = hold;
    }
    void Release()
    {
        // Runs on the server's thread, where the messages were stored. The list is swapped out
        // under the lock and the replies are sent after it is released; m_hold goes off in the
        // same step, so a Notify handled later is answered directly.
        QMetaObject::invokeMethod(this, [this] {
            std::vector<std::pair<QDBusMessage, uint>> held;
            {
                std::lock_guard lock(m_lock);
                held.swap(m_held);
                m_hold = false;
            }
            for (auto& [message, id] : held)
                m_connection.send(message.createReply(QVariant::fromValue(id)));
        });
    }
    // The check for the service is answered only once ReleaseChecks is called.
    void SetHoldChecks(bool hold)
    {
        std::lock_guard lock(m_lock);
        m_holdChecks = hold;
    }
    void ReleaseChecks()
    {
        QMetaObject::invokeMethod(this, [this] {
            std::vector<QDBusMessage> held;
            {
                std::lock_guard lock(m_lock);
                held.swap(m_heldChecks);
                m_holdChecks = false;
            }
            for (const QDBusMessage& message : held)
                m_connection.send(message.createReply(serverInformation()));
        });
    }
    int Checks() const
    {
        std::lock_guard lock(m_lock);
        return m_checks;
    }
    // Sends a signal in the service's name without touching the records. A test can thus report a
    // close that the module did not ask for, and Closed() stays as it was.
    void Emit(const QString& signal, const QVariantList& args)
    {
        QDBusMessage message = QDBusMessage::createSignal(kPath, kName, signal);
        message.setArguments(args);
        m_connection.send(message);
    }

public Q_SLOTS:
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        std::lock_guard lock(m_lock);
        ++m_checks;
        // With a delayed reply Qt drops the return value and out parameters set below, so the
        // method can run on to its end; the stored message is what ReleaseChecks answers.
        if (m_holdChecks) {
            setDelayedReply(true);
            m_heldChecks.push_back(message());
        }
        const QVariantList info = serverInformation();
        vendor = info[1].toString();
        version = info[2].toString();
        specVersion = info[3].toString();
        return info[0].toString();
    }
    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout)
    {
        std::lock_guard lock(m_lock);
        // The call is recorded before the refusal and the hold are looked at, so refused and held
        // calls count in Calls() too. The id is taken in the same step: counting from 100, the
        // suite's first notification gets 101.
        m_calls.push_back({app, summary, body, actions, hints, timeout, ++m_lastId});
        if (m_refuse) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("refused"));
            return 0;
        }
        if (m_hold) {
            setDelayedReply(true);
            m_held.emplace_back(message(), m_lastId);
        }
        return m_lastId;
    }
    void CloseNotification(uint id)
    {
        {
            // Recorded before the signal goes out: once the module has seen NotificationClosed,
            // Closed() already holds the id. Reason 3 is the specification's value for a close
            // requested through CloseNotification.
            std::lock_guard lock(m_lock);
            m_closed.push_back(id);
        }
        Emit(QStringLiteral("NotificationClosed"), {id, uint(3)});
    }

private:
    static QVariantList serverInformation()
    {
        return {QStringLiteral("test-notifications"), QStringLiteral("tests"), QStringLiteral("1"), QStringLiteral("1.2")};
    }

    QDBusConnection m_connection;
    mutable std::mutex m_lock;
    std::vector<NotifyCall> m_calls;
    std::vector<uint> m_closed;
    std::vector<std::pair<QDBusMessage, uint>> m_held;
    std::vector<QDBusMessage> m_heldChecks;
    bool m_refuse = false;
    bool m_hold = false;
    bool m_holdChecks = false;
    int m_checks = 0;
    uint m_lastId = 100;
};

// Each test gets its own TdmDesktopAlert, with actions that write a line into done instead of
// opening anything. presenter_ points to an object that alerts owns, so it is valid until another
// presenter is set.
class NotificationAlerts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_bus = new QProcess;
        // With --nofork the daemon stays the child that QProcess can kill later, and
        // --print-address writes the bus address as one line on its output. The loop waits until
        // that whole line is there.
        s_bus->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        ASSERT_TRUE(s_bus->waitForStarted());
        while (!s_bus->canReadLine())
            ASSERT_TRUE(s_bus->waitForReadyRead(10000));
        s_address = QString::fromUtf8(s_bus->readLine()).trimmed();
        QDBusConnection server = QDBusConnection::connectToBus(s_address, QStringLiteral("alert-test-server"));
        ASSERT_TRUE(server.isConnected());
        // Its own thread: the module's calls block the main thread until the service answers.
        s_thread = new QThread;
        s_thread->start();
        s_server = new TestNotificationServer(server);
        // Qt delivers the calls of a registered object on the thread the object lives in, so the
        // move comes before the registration. The object is registered before the name, so that
        // whoever sees the name finds the object behind it.
        s_server->moveToThread(s_thread);
        ASSERT_TRUE(server.registerObject(kPath, s_server, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server.registerService(kName));
    }
    static void TearDownTestSuite()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("alert-test-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("alert-test-server"));
        // The thread has to end before the server object is deleted, as it may still be running
        // one of the slots. The bus goes last, after both connections have been given up.
        s_thread->quit();
        s_thread->wait();
        delete s_server;
        delete s_thread;
        s_bus->kill();
        s_bus->waitForFinished();
        delete s_bus;
    }

    NotificationAlerts()
    {
        TPvJDesktopAlertActions actions;
        actions.Image = [](int size, int) {
            QImage image(size, size, QImage::Format_ARGB32);
            image.fill(Qt::red);
            return image;
        };
        actions.OpenURL = [this](const QString& url) { done << QStringLiteral("open ") + url; };
        actions.MainWindowMessage = [this](int msg, qintptr w, qintptr l) { done << QStringLiteral("main %1 %2 %3").arg(msg).arg(w).arg(l); };
        actions.ShowDetails = [this](const TPvQjAlertInfoRec& a) { done << QStringLiteral("details ") + a.Status.ErrorInfo.BriefMessage; };
        alerts.SetActions(actions);
        alerts.CommunityHomeAddress = QStringLiteral("https://community.example.org/");
        s_server->Clear();
    }
    ~NotificationAlerts() override
    {
        // Members go in reverse order, so done is destroyed before alerts; the alerts are closed
        // here while the actions' target still exists. Objects released with deleteLater would
        // wait for an event loop, so the deferred deletes are sent by hand.
        alerts.CloseAllAlerts();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A presenter on the test bus; by default once the service has answered its check.
    void UseService(bool waitForTheCheck = true, int checkTimeoutMs = TPvJNotificationPresenter::kDefaultCheckTimeout)
    {
        // connectToBus returns the existing connection when the name is already in use, so the
        // tests share one client connection. The raw pointer is taken before ownership moves to
        // alerts.
        auto presenter = std::make_unique<TPvJNotificationPresenter>(
            QDBusConnection::connectToBus(s_address, QStringLiteral("alert-test-client")), nullptr, checkTimeoutMs);
        presenter_ = presenter.get();
        alerts.SetNotificationPresenter(std::move(presenter));
        if (waitForTheCheck)
            QTRY_VERIFY_WITH_TIMEOUT(presenter_->Available(), 10000);
    }
    // The service has answered every alert sent so far.
    void WaitAnswered(size_t calls)
    {
        // The number counts from the start of the test, not from the last wait. The first wait
        // shows that the service got the alerts, the second that its answers came back: until then
        // the presenter has no service id with which to match a click or a close.
        QTRY_COMPARE_WITH_TIMEOUT(s_server->Calls().size(), calls, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(presenter_->PendingCount(), 0, 10000);
    }
    std::int32_t OnlyAlertId()
    {
        const auto ids = alerts.OpenAlertIds();
        EXPECT_EQ(ids.size(), 1u);
        return ids.empty() ? 0 : ids.front();
    }

    static inline QProcess* s_bus = nullptr;
    static inline QString s_address;
    static inline QThread* s_thread = nullptr;
    static inline TestNotificationServer* s_server = nullptr;
    TdmDesktopAlert alerts;
    TPvJNotificationPresenter* presenter_ = nullptr;
    QStringList done;
};

TPvQjAlertInfoRec failedPost(const QString& brief)
{
    // The title holds angle brackets, so that the tests see it escaped in the body and unchanged
    // in the record.
    TPvQjAlertInfoRec a;
    a.Kind = 0;
    a.Status.Succeeded = false;
    a.Status.ErrorInfo.BriefMessage = brief;
    a.BlogInfo.EntryTitle = QStringLiteral("Day <one>");
    a.BlogInfo.BlogName = QStringLiteral("Home");
    return a;
}

TEST_F(NotificationAlerts, AlertGoesToTheServiceAndItsClickRunsTheAlertsAction)
{
    UseService();
    alerts.ShowAlert(failedPost(QStringLiteral("Bad \"reply\" & more")));

    EXPECT_TRUE(alerts.OpenAlerts().empty()); // no window of our own
    WaitAnswered(1);
    const auto calls = s_server->Calls();
    ASSERT_EQ(calls.size(), 1u);
    const NotifyCall& call = calls.front();
    EXPECT_EQ(call.App, QStringLiteral("Jotara"));
    EXPECT_EQ(call.Summary, QStringLiteral("Post Publishing"));
    EXPECT_EQ(call.Body, QStringLiteral("Entry Title: Day &lt;one&gt;<br/>Web Jotara Name: Home<br/>Status: Failed<br/>"
                                        "Message: Bad &quot;reply&quot; &amp; more<br/><br/>[Click for details]"));
    EXPECT_EQ(call.Actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
    EXPECT_EQ(call.Timeout, 3000);
    EXPECT_TRUE(call.Hints.contains(QStringLiteral("image-data")));

    const std::int32_t id = OnlyAlertId();
    TPvQjAlertInfoRec record;
    ASSERT_TRUE(alerts.FindAlertRecord(id, record));
    EXPECT_EQ(record.BlogInfo.EntryTitle, QStringLiteral("Day <one>"));

    // Another action or another notification's id does nothing.
    s_server->Emit(QStringLiteral("ActionInvoked"), {call.Id, QStringLiteral("other")});
    s_server->Emit(QStringLiteral("ActionInvoked"), {call.Id + 50, QStringLiteral("default")});
    // Signals from one sender arrive in the order sent. When this third one has run its action,
    // the first two have been handled as well, so the single entry in done shows that they did
    // nothing.
    s_server->Emit(QStringLiteral("ActionInvoked"), {call.Id, QStringLiteral("default")});
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 10000);
    EXPECT_EQ(done, QStringList{QStringLiteral("details Bad \"reply\" & more")});
    // The click closes the notification; its close removes the record.
    QTRY_VERIFY_WITH_TIMEOUT(!alerts.FindAlertRecord(id, record), 10000);
    EXPECT_EQ(s_server->Closed(), std::vector<uint>{call.Id});
}

// A failed job's details may stay open a while: its notification leaves the desktop before they open.
TEST_F(NotificationAlerts, AFailedAlertsNotificationClosesBeforeItsDetailsOpen)
{
    UseService();
    bool closedFirst = false;
    TPvJDesktopAlertActions actions;
    actions.ShowDetails = [this, &closedFirst](const TPvQjAlertInfoRec&) {
        // the close was sent before: the service gets it while the details would be open
        const QDeadlineTimer deadline(10000);
        // The action keeps the main thread busy, so it pumps events itself while the service
        // records the close on its own thread. Up to 10 seconds may go by here, which is why the
        // wait for done below allows 20.
        while (s_server->Closed().empty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        closedFirst = !s_server->Closed().empty();
        done << QStringLiteral("details");
    };
    alerts.SetActions(actions);
    alerts.ShowAlert(failedPost(QStringLiteral("Timed out")));
    WaitAnswered(1);
    const uint id = s_server->Calls().front().Id;
    s_server->Emit(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 20000);
    EXPECT_TRUE(closedFirst);
    EXPECT_EQ(done, QStringList{QStringLiteral("details")});
    EXPECT_EQ(s_server->Closed(), std::vector<uint>{id});
}

TEST_F(NotificationAlerts, ClosedByTheServiceTheRecordGoesAndCloseAllClosesTheRest)
{
    UseService();
    TPvQjAlertInfoRec notice;
    notice.Kind = 14;
    notice.Status.Succeeded = true;
    notice.ServiceNotice.Title = QStringLiteral("News");
    notice.ServiceNotice.Message = QStringLiteral("Line 1\r\nLine 2");
    notice.ServiceNotice.Link = QStringLiteral("https://example.org/news");
    alerts.ShowAlert(notice);
    const std::int32_t id = OnlyAlertId();
    EXPECT_EQ(alerts.GetAlertLink(id), QStringLiteral("https://example.org/news"));
    WaitAnswered(1);
    const auto calls = s_server->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Summary, QStringLiteral("News Alert"));
    EXPECT_EQ(calls[0].Body, QStringLiteral("Line 1<br/>Line 2"));
    EXPECT_EQ(calls[0].Timeout, 15000);

    // Expired at the service: no click, the record goes and the link is the community's home.
    s_server->Emit(QStringLiteral("NotificationClosed"), {calls[0].Id, uint(1)});
    QTRY_VERIFY_WITH_TIMEOUT(alerts.OpenAlertIds().empty(), 10000);
    EXPECT_EQ(alerts.GetAlertLink(id), QStringLiteral("https://community.example.org/"));
    EXPECT_TRUE(done.isEmpty());

    alerts.ShowAlert(failedPost(QStringLiteral("one")));
    alerts.ShowAlert(failedPost(QStringLiteral("two")));
    EXPECT_EQ(alerts.OpenAlertIds().size(), 2u);
    // Three calls in total: the notice and the two failed posts. Waiting for the answers gives the
    // presenter both ids, so CloseAllAlerts can close the two at the service directly.
    WaitAnswered(3);
    alerts.CloseAllAlerts();
    EXPECT_TRUE(alerts.OpenAlertIds().empty());
    // Two and not three: the notice was ended by a signal emitted from the test, which does not
    // pass through CloseNotification.
    QTRY_COMPARE_WITH_TIMEOUT(s_server->Closed().size(), size_t(2), 10000);
}

TEST_F(NotificationAlerts, WithoutBusOrServiceTheAlertIsAWindow)
{
    // A bus that cannot be reached, then a bus without the service.
    alerts.SetNotificationPresenter(std::make_unique<TPvJNotificationPresenter>(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("alert-test-none"))));
    alerts.ShowAlert(failedPost(QStringLiteral("no bus")));
    ASSERT_EQ(alerts.OpenAlerts().size(), 1u);
    EXPECT_EQ(alerts.OpenAlerts().front()->HeaderText(), QStringLiteral("Post Publishing"));
    alerts.CloseAllAlerts();

    // Gives back the suite's own server connection by its name, because a bus name can be released
    // just by the connection that owns it.
    QDBusConnection server = QDBusConnection::connectToBus(s_address, QStringLiteral("alert-test-server"));
    ASSERT_TRUE(server.unregisterService(kName));
    UseService(false);
    QTRY_VERIFY_WITH_TIMEOUT(!presenter_->Checking(), 10000);
    alerts.ShowAlert(failedPost(QStringLiteral("no service")));
    EXPECT_EQ(alerts.OpenAlerts().size(), 1u);
    EXPECT_TRUE(s_server->Calls().empty());
    ASSERT_TRUE(server.registerService(kName));
    QDBusConnection::disconnectFromBus(QStringLiteral("alert-test-none"));
}

TEST_F(NotificationAlerts, NotifyDoesNotWaitForTheServiceAndARefusalFallsBackToTheWindow)
{
    UseService();
    // The service holds its answer: the alert is registered and nothing waits for it.
    s_server->SetHold(true);
    alerts.ShowAlert(failedPost(QStringLiteral("held")));
    const std::int32_t held = OnlyAlertId();
    EXPECT_TRUE(alerts.OpenAlerts().empty());
    EXPECT_EQ(presenter_->PendingCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(s_server->Calls().size(), size_t(1), 10000);
    EXPECT_EQ(presenter_->PendingCount(), 1);
    s_server->Release();
    QTRY_COMPARE_WITH_TIMEOUT(presenter_->PendingCount(), 0, 10000);
    // Answered: a click now reaches the alert.
    s_server->Emit(QStringLiteral("ActionInvoked"), {s_server->Calls()[0].Id, QStringLiteral("default")});
    QTRY_COMPARE_WITH_TIMEOUT(done, QStringList{QStringLiteral("details held")}, 10000);
    TPvQjAlertInfoRec record;
    QTRY_VERIFY_WITH_TIMEOUT(!alerts.FindAlertRecord(held, record), 10000);

    // Refused by the service: the module's own window shows the same alert under the same id.
    s_server->SetRefuse(true);
    alerts.ShowAlert(failedPost(QStringLiteral("refused")));
    const std::int32_t refused = OnlyAlertId();
    // The refusal comes back as an asynchronous error, so the window appears once the event loop
    // has handled it. It takes over the id given at ShowAlert.
    QTRY_COMPARE_WITH_TIMEOUT(alerts.OpenAlerts().size(), size_t(1), 10000);
    EXPECT_EQ(alerts.OpenAlerts().front()->HeaderText(), QStringLiteral("Post Publishing"));
    EXPECT_EQ(alerts.OpenAlerts().front()->AlertId(), refused);
    EXPECT_EQ(alerts.OpenAlertIds(), std::vector<std::int32_t>{refused});

    // Closed before the service answered: the late answer takes it off the desktop, no window.
    alerts.CloseAllAlerts();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    s_server->SetRefuse(false);
    s_server->SetHold(true);
    alerts.ShowAlert(failedPost(QStringLiteral("late")));
    // The service has the call but has not answered, so the module knows no id to close when
    // CloseAllAlerts runs. The close has to follow once Release lets the answer through.
    QTRY_COMPARE_WITH_TIMEOUT(s_server->Calls().size(), size_t(3), 10000);
    alerts.CloseAllAlerts();
    s_server->Release();
    QTRY_COMPARE_WITH_TIMEOUT(presenter_->PendingCount(), 0, 10000);
    const uint late = s_server->Calls()[2].Id;
    // Closed() also holds the id of the clicked first alert, so the late id is counted by itself,
    // and a second close of it would fail too. The copy is kept in a variable because begin and
    // end must belong to the same vector.
    const auto closedOnce = [&] {
        const std::vector<uint> closed = s_server->Closed();
        return std::count(closed.begin(), closed.end(), late) == 1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(closedOnce(), 10000);
    EXPECT_TRUE(alerts.OpenAlerts().empty());
}

// The check for the service goes out without waiting; until a slow service answers it, alerts are
// the module's own windows, and once it has answered they go to the service.
TEST_F(NotificationAlerts, TheCheckForTheServiceNeverWaitsAndASlowServiceIsUsedOnceItAnswers)
{
    // Set before the presenter exists, since its check goes out when it starts. The limit of 60
    // seconds keeps the check from expiring during the waits below, each of at most 10 seconds.
    s_server->SetHoldChecks(true);
    UseService(false, 60000);
    alerts.ShowAlert(failedPost(QStringLiteral("while checking")));
    ASSERT_EQ(alerts.OpenAlerts().size(), 1u);
    EXPECT_TRUE(presenter_->Checking());
    // Events flow while the check is out: the service's thread gets the call and the module's
    // window is up, all on this thread's loop.
    QTRY_COMPARE_WITH_TIMEOUT(s_server->Checks(), 1, 10000);
    EXPECT_TRUE(presenter_->Checking());
    EXPECT_FALSE(presenter_->Available());
    EXPECT_TRUE(s_server->Calls().empty());

    s_server->ReleaseChecks();
    QTRY_VERIFY_WITH_TIMEOUT(presenter_->Available(), 10000);
    EXPECT_EQ(s_server->Checks(), 1) << "one check at a time";
    alerts.ShowAlert(failedPost(QStringLiteral("answered")));
    // The count stays at one, the window from before the answer: this alert went to the service
    // and opened none.
    EXPECT_EQ(alerts.OpenAlerts().size(), 1u);
    WaitAnswered(1);
    EXPECT_TRUE(s_server->Calls().front().Body.contains(QStringLiteral("answered")));
}

// A service that holds its name but never answers is left once the check's time limit passes.
TEST_F(NotificationAlerts, AServiceThatDoesNotAnswerTheCheckIsLeftAfterItsTimeLimit)
{
    s_server->SetHoldChecks(true);
    UseService(false, 200);
    alerts.ShowAlert(failedPost(QStringLiteral("first")));
    EXPECT_EQ(alerts.OpenAlerts().size(), 1u);
    QTRY_VERIFY_WITH_TIMEOUT(!presenter_->Checking(), 10000);
    EXPECT_EQ(s_server->Checks(), 1);
    alerts.ShowAlert(failedPost(QStringLiteral("after the limit")));
    EXPECT_EQ(alerts.OpenAlerts().size(), 2u);
    // each later alert asks again, without waiting, and none was sent to the silent service
    QTRY_COMPARE_WITH_TIMEOUT(s_server->Checks(), 2, 10000);
    EXPECT_TRUE(s_server->Calls().empty());
    // Empties the held checks, which Clear does not do, so they are not carried into another test.
    s_server->ReleaseChecks();
}

// A bus that answers nothing at all (its daemon stopped) holds neither the presenter's start nor
// the alert: the alert is a window at once and the check ends at its time limit.
TEST_F(NotificationAlerts, ABusThatDoesNotAnswerHoldsNoAlert)
{
    // A bus of its own, because stopping the suite's daemon would also cut off the shared server.
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    ASSERT_TRUE(bus.waitForStarted());
    while (!bus.canReadLine())
        ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    const QString name = QStringLiteral("alert-test-stopped");
    // Connecting needs answers from the daemon, so it happens before the daemon is stopped.
    QDBusConnection client = QDBusConnection::connectToBus(address, name);
    ASSERT_TRUE(client.isConnected());
    const pid_t daemon = pid_t(bus.processId());
    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);

    // Only keeps a build that waits for the bus from hanging: it lets the bus go on, and that fails the test.
    std::mutex lock;
    std::condition_variable returned;
    bool done = false;
    std::atomic<bool> resumed{false};
    std::thread watchdog([&] {
        std::unique_lock g(lock);
        // The predicate covers both a wake without cause and a notify sent before the wait began.
        // The result is false when 20 seconds pass with done still unset, far beyond the
        // presenter's limit of 200 milliseconds.
        if (!returned.wait_for(g, std::chrono::seconds(20), [&] { return done; })) {
            resumed = true;
            ::kill(daemon, SIGCONT);
        }
    });
    auto presenter = std::make_unique<TPvJNotificationPresenter>(client, nullptr, 200);
    TPvJNotificationPresenter* stopped = presenter.get();
    alerts.SetNotificationPresenter(std::move(presenter));
    alerts.ShowAlert(failedPost(QStringLiteral("stopped bus")));
    {
        std::lock_guard g(lock);
        done = true;
    }
    returned.notify_all();
    // The thread uses the mutex, the condition variable and the flags by reference, so it has to
    // end before they leave scope. After the join resumed cannot change any more.
    watchdog.join();
    EXPECT_FALSE(resumed) << "the alert waited for the bus";
    EXPECT_EQ(alerts.OpenAlerts().size(), 1u);
    if (!resumed)
        QTRY_VERIFY_WITH_TIMEOUT(!stopped->Checking(), 10000);
    EXPECT_FALSE(stopped->Available());

    alerts.SetNotificationPresenter(nullptr);
    ::kill(daemon, SIGCONT);
    bus.kill();
    bus.waitForFinished();
    QDBusConnection::disconnectFromBus(name);
}

} // namespace notification_alert_test

#include "NotificationAlertTest.moc"
