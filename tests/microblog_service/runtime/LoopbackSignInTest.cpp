// The browser sign-in through the manager: the request-token job listens on 127.0.0.1, the listener
// outlives that job and answers the browser until the access-token job of its token takes the
// verifier; a denial, the time-out, a cancel and a token nobody waits for end it cleanly, and the
// port is closed afterwards.
#include "MapperFixture.h"

#include "foundation/PvLinkOpener.h"
#include "microblog_service/api/PvJMicroBlogLoopbackSignIn.h"
#include "microblog_service/runtime/PvLkMicroBlogManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QUrl>
#include <arpa/inet.h>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pvtest::mapper;

namespace loopbacksignin {

constexpr int kTwitter = 1; // signs in with a typed code unless the caller asks for the loopback answer
constexpr int kFanfou = 3;  // signs in without a code: always through the loopback answer

// The completions of the sign-in jobs, as they came.
class SignInEvents {
public:
    // A completion may arrive on another thread while the test thread waits, so the list is
    // changed under m_lock and the waiter is woken through m_cv. The record is copied, so it
    // outlives the callback.
    void prepared(const TPvLkMicroBlogPrepareLoginCompleteRec& rec)
    {
        std::lock_guard lock(m_lock);
        m_prepared.append(rec);
        m_cv.notify_all();
    }
    void loggedIn(const TPvLkMicroBlogLoginCompleteRec& rec)
    {
        std::lock_guard lock(m_lock);
        m_logins.append(rec);
        m_cv.notify_all();
    }
    // Ids stay in m_started for the rest of the test, unlike the two record lists, which their
    // waits empty. waitStarted() therefore also succeeds when the job started before it was
    // called.
    void started(std::int32_t taskId)
    {
        std::lock_guard lock(m_lock);
        m_started.append(taskId);
        m_cv.notify_all();
    }
    // The main thread's events run meanwhile: the sign-in page opens there. The caps only keep a
    // stalled job from hanging the run.
    TPvLkMicroBlogPrepareLoginCompleteRec waitPrepared()
    {
        // EXPECT, not ASSERT, because the method has to return a record: after a time-out the test
        // is marked failed and gets a default record.
        EXPECT_TRUE(pumpFor(30, [&] { return !m_prepared.isEmpty(); }));
        std::lock_guard lock(m_lock);
        // Taking the record out makes the next wait need a new completion. A test that signs in
        // twice thus can't read its first result again.
        return m_prepared.isEmpty() ? TPvLkMicroBlogPrepareLoginCompleteRec{} : m_prepared.takeFirst();
    }
    TPvLkMicroBlogLoginCompleteRec waitLogin(int seconds = 30)
    {
        EXPECT_TRUE(pumpFor(seconds, [&] { return !m_logins.isEmpty(); }));
        std::lock_guard lock(m_lock);
        return m_logins.isEmpty() ? TPvLkMicroBlogLoginCompleteRec{} : m_logins.takeFirst();
    }
    // The outcome is handed back rather than expected here, so the caller can stop the test with
    // ASSERT_TRUE.
    bool waitStarted(std::int32_t taskId)
    {
        return pumpFor(30, [&] { return m_started.contains(taskId); });
    }

private:
    // Each round first waits up to 20 ms for the condition and then runs pending main-thread
    // events for up to 20 ms. Without the second half a page that opens on this thread would not
    // open while the test waits for its effect.
    template <class F>
    bool pumpFor(int seconds, F done)
    {
        // The deadline counts milliseconds, so a cap of 30 seconds becomes 30000.
        const QDeadlineTimer guard(seconds * 1000);
        for (;;) {
            {
                std::unique_lock lock(m_lock);
                // wait_for() runs the condition with m_lock held, which is why the lambdas read
                // the lists without locking. One that locked m_lock itself would deadlock, as
                // std::mutex is not recursive.
                if (m_cv.wait_for(lock, std::chrono::milliseconds(20), done))
                    return true;
            }
            // The deadline is looked at after the condition, so a completion that is already there
            // counts even with the cap used up.
            if (guard.hasExpired())
                return false;
            // The lock was released at the end of the inner block. An event handler that reports a
            // completion on this same thread could not take m_lock otherwise.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_cv;
    QList<TPvLkMicroBlogPrepareLoginCompleteRec> m_prepared;
    QList<TPvLkMicroBlogLoginCompleteRec> m_logins;
    QList<std::int32_t> m_started;
};

// True when something accepts connections on the port of 127.0.0.1.
bool portAccepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    // The braces zero the whole structure, so the fields not set below hold no stray values.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Address and port go into the structure in network byte order, hence htonl() here and htons()
    // for the port.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(port));
    // With no listener on the loopback address the connect is refused at once, so a closed port
    // costs no waiting. A successful probe is a real connection for the listener, one that ends
    // without a request.
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(s);
    return ok;
}

class LoopbackSignIn : public MapperPeer {
protected:
    void SetUp() override
    {
        // The base writes the settings and resets the peer, so both are in place before the
        // manager exists.
        MapperPeer::SetUp();
        // The test's browser, told how the user answers.
        m_outer = pv::setLinkOpener([this](const QString& url) {
            // The address is noted whether or not the user answers. m_answer is read when the page
            // opens, not when the opener is set, so a test has to fill it before prepare(). An
            // empty object still answers, with the peer's default behaviour; an unset optional
            // leaves the page alone.
            m_opened.append(url);
            if (m_answer)
                MicroBlogPeer::instance().browse(url, *m_answer);
            return true;
        });
        m_manager = NewMicroBlogManager({});
        // The callbacks capture the fixture, so the manager has to be released while the fixture
        // and m_events still exist; TearDown() does that.
        m_manager->SetOnPrepareLoginComplete([this](TPvLkMicroBlogPrepareLoginCompleteRec& rec) { m_events.prepared(rec); });
        m_manager->SetOnLoginComplete([this](TPvLkMicroBlogLoginCompleteRec& rec) { m_events.loggedIn(rec); });
        // Of the records this callback delivers, those with TaskState 5 are taken as the start of
        // a job and kept by TaskID for waitStarted().
        m_manager->SetOnTaskFinished([this](TPvLkTaskActionRec& rec) {
            if (rec.TaskState == 5)
                m_events.started(rec.TaskID);
        });
    }
    void TearDown() override
    {
        // The sign-in pages are opened on this thread: those still on their way open now, while
        // this test's browser is in place.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The manager goes before the registry is emptied. DropAll() then removes sign-ins that no
        // access-token job took; the registry is shared by the tests of the process, and a
        // leftover would upset the next test's Count() checks.
        m_manager = nullptr;
        TPvJMicroBlogLoopbackSignIns::Instance().DropAll();
        // The test's opener holds a pointer to this fixture, so the former one is put back before
        // the fixture dies.
        pv::setLinkOpener(m_outer);
        MapperPeer::TearDown();
    }

    // The service hands out the request token "rt" (and notes the callback) and the access pair.
    static void scriptTokens(const QString& kind)
    {
        // The replies are scripted for one host kind, so a test calls this again after each
        // resetPeer() and for each service it signs in to.
        MicroBlogPeer& peer = MicroBlogPeer::instance();
        peer.reply(kind, QStringLiteral("GET"), QStringLiteral("/oauth/request_token"),
                   QStringLiteral("oauth_token=rt&oauth_token_secret=rts"), QJsonObject{{"token", "rt"}});
        // The access pair at/ats differs from the request pair rt/rts, so a login that merely
        // returned what it was given would fail the checks.
        peer.reply(kind, QStringLiteral("GET"), QStringLiteral("/oauth/access_token"),
                   QStringLiteral("oauth_token=at&oauth_token_secret=ats"));
    }
    // Starts the request-token job and blocks until its completion arrives. While it waits, the
    // sign-in page can open and be answered, so the browser's answer may come before the test
    // calls login().
    TPvLkMicroBlogPrepareLoginCompleteRec prepare(int service, bool loopback, std::int32_t taskId = 0)
    {
        TPvLkMicroBlogPrepareLoginRec r;
        r.TaskAction.TaskID = taskId;
        r.HostID = service;
        r.Loopback = loopback ? 1 : 0;
        // The id is kept because one test cancels this job after it has ended, when the completion
        // record has already been consumed.
        m_prepareTask = m_manager->PrepareLogin(r);
        return m_events.waitPrepared();
    }
    // Returns at once with the task id; the result comes through waitLogin(). An empty verifier
    // leaves it to the job to get one from the listener, while a typed code is passed here.
    std::int32_t login(int service, const QString& token, const QString& verifier = QString())
    {
        TPvLkMicroBlogLoginRec r;
        r.HostID = service;
        r.RequestToken = token;
        // The secret has to match the one in scriptTokens() and the pair resetPeer() gives the
        // peer, or the signature of the access-token request would not check out.
        r.RequestTokenSecret = QStringLiteral("rts");
        r.Verifier = verifier;
        return m_manager->Login(r);
    }
    // The requests the peer got on the path, in order.
    static QList<QJsonObject> asked(const QString& path)
    {
        // An empty result means no request went to the path, which several tests use to show that
        // a failure was decided locally.
        QList<QJsonObject> found;
        for (const QJsonValue v : MicroBlogPeer::instance().log())
            if (v.toObject()["path"].toString() == path)
                found << v.toObject();
        return found;
    }
    // In a log entry the outer "oauth" object holds the peer's verdict under "valid", and the
    // inner one the protocol parameters. A missing level reads as an empty object, so a lookup
    // yields an empty string instead of failing.
    static QJsonObject oauthOf(const QJsonObject& entry) { return entry["oauth"].toObject()["oauth"].toObject(); }
    // The port of the callback that the request-token request carried; 0 without one.
    static int callbackPort()
    {
        const QList<QJsonObject> requests = asked(QStringLiteral("/oauth/request_token"));
        if (requests.isEmpty())
            return 0;
        const QUrl callback(oauthOf(requests.last())["oauth_callback"].toString());
        return callback.host() == QLatin1String("127.0.0.1") ? callback.port() : 0;
    }

    // Members are destroyed in reverse order, so m_events would go before the manager that reports
    // to it. TearDown() clears this pointer earlier for that reason.
    pv::IntfPtr<IPvLkMicroBlogManager> m_manager;
    SignInEvents m_events;
    std::optional<QJsonObject> m_answer; // unset: the user does nothing in the browser
    std::int32_t m_prepareTask = 0;
    // What setLinkOpener() returned when the test's browser was installed; TearDown() puts it
    // back.
    pv::LinkOpener m_outer;
};

TEST_F(LoopbackSignIn, TheVerifierOfTheMatchingTokenSignsIn)
{
    struct Case {
        const char* name;
        int service;
        const char* kind;
        bool askLoopback;
        QJsonObject answer;
        const char* verifier; // what the access-token request carried; nullptr: none
    };
    // The verifier holds a non-ASCII character, so it has to survive the encoding in the browser's
    // callback and in the signed request. The third row expects the parameter to be absent, not
    // empty.
    const Case cases[] = {
        {"a coded service asked for the loopback answer", kTwitter, "twitter", true, {}, "v-好"},
        {"a service without code takes it unasked", kFanfou, "fanfouweb", false, {}, "v-好"},
        {"a service of OAuth 1.0 sends the token alone", kFanfou, "fanfouweb", false, {{"plain", true}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the log, so that the request counts below belong to this row alone.
        resetPeer();
        const QString kind = QString::fromLatin1(c.kind);
        scriptTokens(kind);
        m_answer = c.answer;
        const auto prepared = prepare(c.service, c.askLoopback);
        ASSERT_TRUE(prepared.TaskAction.ExecutionStatus.Success) << prepared.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(prepared.RequestToken, QStringLiteral("rt"));
        const int port = callbackPort();
        // Checked with ASSERT because the port is probed later, and a probe of port 0 would say
        // nothing about the listener.
        ASSERT_NE(port, 0) << "the request-token request named no loopback callback";
        // The first job has ended; its listener has not.
        EXPECT_EQ(TPvJMicroBlogLoopbackSignIns::Instance().Count(), 1);

        // No verifier is passed: the job has to find the listener by the request token and take
        // the answer from it.
        login(c.service, prepared.RequestToken);
        const auto done = m_events.waitLogin();
        ASSERT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(done.OAuthToken, QStringLiteral("at"));
        EXPECT_EQ(done.OAuthTokenSecret, QStringLiteral("ats"));
        const QList<QJsonObject> access = asked(QStringLiteral("/oauth/access_token"));
        ASSERT_EQ(access.size(), 1);
        EXPECT_TRUE(access[0]["oauth"].toObject()["valid"].toBool());
        EXPECT_EQ(oauthOf(access[0])["oauth_token"].toString(), QStringLiteral("rt"));
        // The stranger's answer that came first was refused.
        if (c.verifier)
            EXPECT_EQ(oauthOf(access[0])["oauth_verifier"].toString(), QString::fromUtf8(c.verifier));
        else
            EXPECT_FALSE(oauthOf(access[0]).contains(QStringLiteral("oauth_verifier")));
        // Nothing waits between the completion and these two checks, so the entry must be gone and
        // the port closed by the time the login is reported.
        EXPECT_EQ(TPvJMicroBlogLoopbackSignIns::Instance().Count(), 0);
        EXPECT_FALSE(portAccepts(port));

        SCOPED_TRACE("a second login with the taken token fails without asking the service");
        login(c.service, prepared.RequestToken);
        const auto again = m_events.waitLogin();
        EXPECT_FALSE(again.TaskAction.ExecutionStatus.Success);
        EXPECT_TRUE(again.TaskAction.ExecutionStatus.ErrorMessage.contains(QStringLiteral("start the sign-in again")))
            << again.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_TRUE(again.OAuthToken.isEmpty());
        // The log was not reset after the first login, so a size of 1 means the second one sent
        // nothing.
        EXPECT_EQ(asked(QStringLiteral("/oauth/access_token")).size(), 1);
    }
}

TEST_F(LoopbackSignIn, ACodeTypedByTheUserStillSignsInWithoutTheListener)
{
    scriptTokens(QStringLiteral("twitter"));
    const auto prepared = prepare(kTwitter, false);
    ASSERT_TRUE(prepared.TaskAction.ExecutionStatus.Success);
    // value(0) yields an empty object when no request was logged, so the comparison fails with a
    // message instead of reading past the end of the list.
    EXPECT_EQ(oauthOf(asked(QStringLiteral("/oauth/request_token")).value(0))["oauth_callback"].toString(), QStringLiteral("oob"));
    EXPECT_EQ(TPvJMicroBlogLoopbackSignIns::Instance().Count(), 0);
    login(kTwitter, prepared.RequestToken, QStringLiteral("1234"));
    const auto done = m_events.waitLogin();
    EXPECT_TRUE(done.TaskAction.ExecutionStatus.Success) << done.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_EQ(oauthOf(asked(QStringLiteral("/oauth/access_token")).value(0))["oauth_verifier"].toString(), QStringLiteral("1234"));
}

TEST_F(LoopbackSignIn, ADenialOrNoAnswerEndsTheSignInWithItsOwnMessage)
{
    struct Case {
        const char* name;
        std::optional<QJsonObject> answer;
        const char* timeout; // the SignInTimeout setting, milliseconds
        const char* message;
    };
    // The denial row allows 300000 ms, far beyond the 30 seconds waitLogin() grants, so a time-out
    // can't pass for the denial. The other row uses 800 ms and ends well within that cap.
    const Case cases[] = {
        {"the user refuses at the service", QJsonObject{{"deny", true}}, "300000", "The authorization was denied at the service."},
        {"the user never finishes in the browser", std::nullopt, "800", "The sign-in was not completed in the browser."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetPeer();
        // The time-out is written before prepare() starts the sign-in, and the consumer pair of
        // service 3 is given with it so that the requests can still be signed.
        pvtest::writeMicroBlogSettings(m_folder.file(QStringLiteral("Registry.ini")),
                                       {{QStringLiteral("ConsumerKey3"), consumerKey(3)},
                                        {QStringLiteral("ConsumerSecret3"), kConsumerSecret},
                                        {QStringLiteral("SignInTimeout"), QString::fromLatin1(c.timeout)}});
        scriptTokens(QStringLiteral("fanfouweb"));
        // Assigning nullopt in the second row also clears the denial left by the first.
        m_answer = c.answer;
        const auto prepared = prepare(kFanfou, false);
        // The first job succeeds in both rows, since it ends with the request token. How the user
        // answered shows in the login.
        ASSERT_TRUE(prepared.TaskAction.ExecutionStatus.Success) << prepared.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        const int port = callbackPort();
        ASSERT_NE(port, 0);
        login(kFanfou, prepared.RequestToken);
        const auto done = m_events.waitLogin();
        EXPECT_FALSE(done.TaskAction.ExecutionStatus.Success);
        EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorMessage, QString::fromLatin1(c.message));
        EXPECT_TRUE(done.OAuthToken.isEmpty());
        EXPECT_TRUE(asked(QStringLiteral("/oauth/access_token")).isEmpty());
        EXPECT_FALSE(portAccepts(port));
        EXPECT_EQ(TPvJMicroBlogLoopbackSignIns::Instance().Count(), 0);
    }
}

TEST_F(LoopbackSignIn, CancellingEitherJobClosesTheListener)
{
    scriptTokens(QStringLiteral("fanfouweb"));
    SCOPED_TRACE("the waiting access-token job");
    // m_answer is unset in this test, so no verifier arrives and the access-token job has to wait.
    auto prepared = prepare(kFanfou, false);
    ASSERT_TRUE(prepared.TaskAction.ExecutionStatus.Success);
    int port = callbackPort();
    ASSERT_NE(port, 0);
    const std::int32_t taskId = login(kFanfou, prepared.RequestToken);
    // A started job may not have reached the listener yet, and a cancel at that point would test
    // something else. The loop below therefore also polls the registry, 3000 times 10 ms or 30
    // seconds at most.
    ASSERT_TRUE(m_events.waitStarted(taskId));
    // The job has taken the sign-in once the registry no longer holds it: it waits now.
    for (int i = 0; i < 3000 && TPvJMicroBlogLoopbackSignIns::Instance().Count() != 0; ++i)
        QThread::msleep(10);
    m_manager->CancelTasks(taskId, false);
    // The time-out is five minutes: only the cancel can end the wait within this cap.
    const auto done = m_events.waitLogin(10);
    EXPECT_FALSE(done.TaskAction.ExecutionStatus.Success);
    // The code tells a cancel apart from a denial or a time-out, which would fail the login as
    // well.
    EXPECT_EQ(done.TaskAction.ExecutionStatus.ErrorCode, PvErrorCode::Aborted);
    EXPECT_FALSE(portAccepts(port));
    EXPECT_TRUE(asked(QStringLiteral("/oauth/access_token")).isEmpty());

    SCOPED_TRACE("the request-token job, after it ended");
    resetPeer();
    scriptTokens(QStringLiteral("fanfouweb"));
    prepared = prepare(kFanfou, false);
    ASSERT_TRUE(prepared.TaskAction.ExecutionStatus.Success);
    port = callbackPort();
    // The port is shown to be open first; otherwise finding it closed after the cancel would prove
    // nothing.
    ASSERT_TRUE(portAccepts(port));
    // The job has already completed, yet its id must still lead to the listener it left behind.
    // The checks follow directly, so the listener has to be closed before CancelTasks() returns.
    m_manager->CancelTasks(m_prepareTask, false);
    EXPECT_EQ(TPvJMicroBlogLoopbackSignIns::Instance().Count(), 0);
    EXPECT_FALSE(portAccepts(port));
    // The token's sign-in was dropped with the listener, so a login with it has to fail instead of
    // waiting for an answer.
    login(kFanfou, prepared.RequestToken);
    EXPECT_FALSE(m_events.waitLogin().TaskAction.ExecutionStatus.Success);
}

} // namespace loopbacksignin
