// The Google sign-in: token cache, error kinds, the captcha exchange and the background retry,
// against a loopback sign-in peer.
#include "common/TestSupport.h"
#include "PhotoPeerLog.h"
#include "web_service_base/PvSMGoogleAuth.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include "common/ProgramPath.h"

namespace {

// Each test gets a fresh sign-in object from SetUp, pointed at one Python peer that the whole
// suite shares. Most tests go through login(), which makes a blocking Login call and hands back
// the result code, the token and the cancelled flag. The peer's log outlives the single test, so
// requests are counted as the growth since a reading taken beforehand. Captcha code 4 from the
// handler leaves the login waiting, and a second thread or a timeout must then end that wait.
class GoogleAuth : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pvtest::loadInetService();
        peer = new pvtest::PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/google_peer.py"));
    }
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against a peer that
        // did not start.
        ASSERT_TRUE(peer->started()) << peer->errorText().toStdString();
        auth = PvGoogleAuth::Create();
        auth->SetLoginURL(peer->baseUrl() + QStringLiteral("/accounts/ClientLogin"));
    }
    static QJsonArray peerLog() { return pvtest::peerLog(peer->baseUrl()); }
    int login(const char* user, QString& token, bool& cancelled, std::uint8_t kind = 1,
              const QString& password = QStringLiteral("p&w d"))
    {
        return auth->Login(kind, TPvLkTaskActionRec{}, cancelled, token, password,
                           QString::fromLatin1(user) + QStringLiteral("@example.com"));
    }

    static pvtest::PythonPeer* peer;
    pv::IntfPtr<IPvSMGoogleAuth> auth;
};
pvtest::PythonPeer* GoogleAuth::peer = nullptr;

} // namespace

TEST_F(GoogleAuth, TokensAreCachedByKindUserAndPassword)
{
    QString token;
    // Starts as true so that the later check proves Login itself writes false on success.
    bool cancelled = true;
    const int before = static_cast<int>(peerLog().size());
    EXPECT_EQ(login("good", token, cancelled), PvGoogleLogin::TokenObtained);
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(token.startsWith(QStringLiteral("TOK-good-lh2-"))) << token.toStdString();
    const QJsonObject sent = peerLog().last().toObject();
    EXPECT_EQ(sent[QStringLiteral("Passwd")].toString(), QStringLiteral("p&w d")) << "the password arrives whole";
    const QString first = token;
    // Same kind, user and password, so the log must not grow: if it stood at 10 before the test,
    // it is 11 after the first login and still 11 now.
    EXPECT_EQ(login("good", token, cancelled), PvGoogleLogin::TokenObtained);
    EXPECT_EQ(token, first);
    EXPECT_EQ(static_cast<int>(peerLog().size()) - before, 1) << "the second login used the cache";
    // Only the kind changes, from 1 to 0. That is enough to miss the cache, and the token then
    // names blogger instead of lh2.
    EXPECT_EQ(login("good", token, cancelled, 0), PvGoogleLogin::TokenObtained);
    EXPECT_TRUE(token.contains(QStringLiteral("-blogger-")));
    EXPECT_EQ(static_cast<int>(peerLog().size()) - before, 2) << "another kind asks again";
}

TEST_F(GoogleAuth, ErrorKindsRaiseTheirEvents)
{
    // "other" and "link" raise the same error event and differ only in the result code, which is
    // why both the code and the event are listed.
    struct Case {
        const char* user;
        int code;
        const char* event;
    };
    const Case cases[] = {
        {"bad", PvGoogleLogin::BadAuthentication, "bad"},
        {"unverified", PvGoogleLogin::NotVerified, "notverified"},
        {"other", PvGoogleLogin::Failed, "error"},
        {"link", PvGoogleLogin::FailedSecureLink, "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        QString raised;
        TPvLkExecutionStatusRec reported;
        // The handlers capture this pass's locals by reference, so they have to be set again in
        // every pass before the login.
        auth->SetOnBadAuthentication([&] { raised = QStringLiteral("bad"); });
        auth->SetOnNotVerified([&] { raised = QStringLiteral("notverified"); });
        auth->SetOnLoginError([&](const TPvLkExecutionStatusRec& s) {
            raised = QStringLiteral("error");
            reported = s;
        });
        QString token;
        bool cancelled = false;
        // One object serves all the cases and its failure count keeps growing, so the check is for
        // one more than before, not for a fixed number.
        const int failuresBefore = auth->GetLoginFailureCount();
        EXPECT_EQ(login(c.user, token, cancelled), c.code);
        EXPECT_TRUE(token.isEmpty());
        EXPECT_EQ(raised, QLatin1String(c.event));
        EXPECT_EQ(auth->GetLoginFailureCount(), failuresBefore + 1);
        // Only the error event passes a status record; the other two handlers take no argument and
        // leave it untouched.
        if (raised == QLatin1String("error")) {
            EXPECT_EQ(reported.ErrorCode, c.code);
            EXPECT_FALSE(reported.Success);
        }
        EXPECT_FALSE(auth->GetLastErrorText().isEmpty());
    }
    // No peer at all: a transport failure, reported with the transport's status.
    auth->SetLoginURL(QStringLiteral("http://127.0.0.1:1/accounts/ClientLogin"));
    TPvLkExecutionStatusRec reported;
    // The loop's error handler captured a variable that ended with its pass, so a new one must be
    // in place before this login fails.
    auth->SetOnLoginError([&](const TPvLkExecutionStatusRec& s) { reported = s; });
    QString token;
    bool cancelled = false;
    EXPECT_EQ(login("good", token, cancelled), PvGoogleLogin::Failed);
    EXPECT_FALSE(reported.Success);
    // A null and an empty QString compare equal, so this demands a real class name.
    EXPECT_NE(reported.ErrorClass, QString());
}

TEST_F(GoogleAuth, CaptchaAnsweredInPlaceOrLater)
{
    // The handler's code decides how the login goes on: 1 takes the text as the answer, 0 cancels,
    // and 4 (set below for the later cases) promises the answer through ReturnVerifyCode. An
    // accepted but empty text gives Nothing, not a cancel.
    struct Case {
        const char* name;
        QString answer;
        std::uint8_t code; // the program's choice
        bool later;        // through ReturnVerifyCode from another thread
        int result;
        bool cancelled;
    };
    const Case cases[] = {
        {"answered", QStringLiteral("answer"), 1, false, PvGoogleLogin::TokenObtained, false},
        {"answered later", QStringLiteral("answer"), 1, true, PvGoogleLogin::TokenObtained, false},
        {"empty answer", QString(), 1, false, PvGoogleLogin::Nothing, false},
        {"user cancelled", QString(), 0, false, PvGoogleLogin::Cancelled, true},
        {"user cancelled later", QString(), 0, true, PvGoogleLogin::Cancelled, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases log in with the same user and password. On a shared object the second would be
        // served from the cache and never ask for a captcha.
        auth = PvGoogleAuth::Create();
        auth->SetLoginURL(peer->baseUrl() + QStringLiteral("/accounts/ClientLogin"));
        auth->SetCallerTag(77);
        std::thread answering;
        TPvLkVerifyCodeInfoRec asked;
        auth->SetOnVerifyCodeRequest([&](TPvLkVerifyCodeInfoRec& info, std::uint8_t& code) {
            asked = info;
            if (!c.later) {
                info.Text3 = c.answer;
                code = c.code;
                return;
            }
            // The thread may deliver its answer before this handler has returned, so the login
            // must also accept an answer that comes before it starts to wait.
            code = 4;
            TPvJVerifyCodeReturnInfoRec ret;
            // The answer is built from the request's own record, which ties it to this login. The
            // thread takes its copy by value because the handler's locals are gone once it
            // returns.
            ret.VerifyCodeInfo = info;
            ret.VerifyCodeInfo.Text3 = c.answer;
            ret.Answer = c.code;
            answering = std::thread([this, ret] { auth->ReturnVerifyCode(ret); });
        });
        QString token;
        bool cancelled = false;
        EXPECT_EQ(login("captcha", token, cancelled), c.result);
        // Joinable only in the later cases. Destroying a joinable std::thread ends the program,
        // and the next pass replaces the auth object the thread uses.
        if (answering.joinable())
            answering.join();
        EXPECT_EQ(cancelled, c.cancelled);
        EXPECT_EQ(asked.CallerTag, 77);
        EXPECT_EQ(asked.Text2, peer->baseUrl() + QStringLiteral("/accounts/Captcha?ctoken=CT1"));
        if (c.result == PvGoogleLogin::TokenObtained)
            EXPECT_TRUE(token.startsWith(QStringLiteral("TOK-captcha-")));
        if (c.cancelled) {
            TPvLkExecutionStatusRec s;
            auth->GetExecutionStatus(s);
            EXPECT_EQ(s.ErrorCode, 4);
            EXPECT_EQ(s.ErrorClass, QStringLiteral("EPvAbortException"));
        }
    }
}

TEST_F(GoogleAuth, AnAnswerFromAnotherLoginIsRefused)
{
    // No login was started on this object, and the record carries 5 where login() passes a default
    // one.
    TPvJVerifyCodeReturnInfoRec foreign;
    foreign.VerifyCodeInfo.TaskAction.Reserved = 5;
    EXPECT_FALSE(auth->ReturnVerifyCode(foreign));
}

TEST_F(GoogleAuth, CancelReleasesAWaitingLogin)
{
    // Signals that the login has reached its captcha request; a cancel sent before that would not
    // test the release of a waiting login.
    std::promise<void> waiting;
    auth->SetOnVerifyCodeRequest([&](TPvLkVerifyCodeInfoRec&, std::uint8_t& code) {
        code = 4;
        waiting.set_value();
    });
    int result = -1;
    bool cancelled = false;
    std::thread worker([&] {
        QString token;
        result = login("captcha", token, cancelled);
    });
    waiting.get_future().wait();
    auth->Cancel();
    // The join comes before the checks because the worker writes result and cancelled without a
    // lock.
    worker.join();
    EXPECT_EQ(result, PvGoogleLogin::Cancelled);
    EXPECT_TRUE(cancelled);
}

TEST_F(GoogleAuth, UnansweredCaptchaCountsAsEmptyAfterTheWait)
{
    // With a wait of one millisecond the login gives up by itself. It ends like the empty answer,
    // with Nothing and no cancelled flag.
    auth->SetAnswerTimeout(std::chrono::milliseconds(1));
    auth->SetOnVerifyCodeRequest([](TPvLkVerifyCodeInfoRec&, std::uint8_t& code) { code = 4; });
    QString token;
    bool cancelled = false;
    EXPECT_EQ(login("captcha", token, cancelled), PvGoogleLogin::Nothing);
    EXPECT_FALSE(cancelled);
}

TEST_F(GoogleAuth, BackgroundRetryMakesAtMostThreeRequests)
{
    struct Case {
        const char* user;
        int requests;
        bool token;
        bool captcha;
    };
    // "flaky" gets its token on the third request, "captcha" stops after one and hands back the
    // picture's address, and "bad" uses up all three.
    const Case cases[] = {{"flaky", 3, true, false}, {"captcha", 1, false, true}, {"bad", 3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        auth = PvGoogleAuth::Create();
        auth->SetLoginURL(peer->baseUrl() + QStringLiteral("/accounts/ClientLogin"));
        std::promise<TPvLkCaptchaRequireRec> done;
        auth->SetOnRetryComplete([&](TPvLkCaptchaRequireRec& rec) { done.set_value(rec); });
        const int before = static_cast<int>(peerLog().size());
        TPvLkCaptchaRequireRec rec;
        rec.User = QString::fromLatin1(c.user) + QStringLiteral("@example.com");
        rec.Password = QStringLiteral("pw");
        rec.Kind = 1;
        auth->StartLoginRetry(rec);
        // Blocks until the background retry reports, with no time limit; only then is the request
        // count final.
        const TPvLkCaptchaRequireRec out = done.get_future().get();
        EXPECT_EQ(static_cast<int>(peerLog().size()) - before, c.requests);
        EXPECT_EQ(!out.Token.isEmpty(), c.token);
        EXPECT_EQ(!out.CaptchaURL.isEmpty(), c.captcha);
        if (c.token) {
            // The retry's token serves the next login from the cache.
            QString token;
            bool cancelled = false;
            // Kind 1, "pw" and the full user name repeat the retry's values, because a difference
            // in the cache key would send a new request.
            EXPECT_EQ(auth->Login(1, TPvLkTaskActionRec{}, cancelled, token, QStringLiteral("pw"), rec.User),
                      PvGoogleLogin::TokenObtained);
            EXPECT_EQ(token, out.Token);
            EXPECT_EQ(static_cast<int>(peerLog().size()) - before, c.requests);
        }
    }
}
