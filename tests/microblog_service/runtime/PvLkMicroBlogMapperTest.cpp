// The mapper and its converter against the loopback peer: operations a service lacks send
// nothing, each call reports its own outcome, requests come from the endpoint table and answers
// are converted by the service's text rules.
#include "../api/OAuthClientFixture.h"

#include "microblog_service/runtime/PvLkCovertMicroBlogApi.h"
#include "microblog_service/runtime/PvLkMicroBlogMapper.h"

#include <QThread>
#include <QUrl>
#include <thread>

using namespace pvtest::oauth;

namespace {

// The login holds a space and two non-ASCII characters, so it has to survive both a Basic header
// and a percent-encoded path. In a path it becomes %E7%94%A8%E6%88%B7%20a.
const QString kLogin = QStringLiteral("用户 a");
// The colon inside the password checks the Basic line: the peer must read back "用户 a:pw&:中", where
// only the first colon separates the name from the password.
const QString kPassword = QStringLiteral("pw&:中");

class Mapper : public OAuthClient {
protected:
    void SetUp() override
    {
        OAuthClient::SetUp();
        MicroBlogPeer& peer = MicroBlogPeer::instance();
        // Both services are pointed at the loopback peer before a test makes its mapper. The names
        // "jiwai" and "zuosa" in the addresses are the same kinds that script() uses to choose
        // whose reply it sets.
        pvtest::writeMicroBlogSettings(m_folder.file(QStringLiteral("Registry.ini")),
                                       {{QStringLiteral("JiwaiApiHost"), peer.address(QStringLiteral("jiwai"))},
                                        {QStringLiteral("ZuosaApiHost"), peer.address(QStringLiteral("zuosa"))}});
    }
    static pv::IntfPtr<IPvLkMicroBlogMapper> mapper(int code)
    {
        auto m = NewMicroBlogMapper();
        m->SetMicroBlogInfo(account(code));
        return m;
    }
    // The user names are positional. The second one is the login, which the tests later find in
    // the Basic line and in the profile path.
    static TPvLkMBMMicroBlogInfoRec account(int code)
    {
        TPvLkMBMMicroBlogInfoRec info;
        info.UserNames = {QStringLiteral("1"), kLogin, QStringLiteral("Me")};
        info.Password = kPassword;
        info.MicroBlogType = code;
        // The account stores the source as a piece of query text. The form field that reaches the
        // peer must be just "pv", with the leading "source=" and the trailing "&" removed.
        info.Source = QStringLiteral("source=pv&");
        return info;
    }
    static TPvLkExecutionStatusRec status(IPvLkMicroBlogMapper& m)
    {
        TPvLkExecutionStatusRec s;
        m.GetExecutionStatus(s);
        return s;
    }
    // A scripted reply is found by service kind, method and path together, so a request that
    // differs in one of them does not get this body. The HTTP status travels in the options object
    // and is 200 unless a test wants a refusal.
    static void script(const char* kind, const char* method, const QString& path, const QString& body, int code = 200)
    {
        MicroBlogPeer::instance().reply(QString::fromLatin1(kind), QString::fromLatin1(method), path, body,
                                        QJsonObject{{"status", code}});
    }
};

TEST_F(Mapper, AnOperationTheServiceLacksEndsWithCode128AndSendsNothing)
{
    struct Case {
        const char* name;
        int code;
        std::function<void(IPvLkMicroBlogMapper&)> run;
    };
    // The inner lambda outlives this call because it is stored in the case table, so it takes kind
    // by value.
    const auto destroy = [](std::uint8_t kind) {
        return [kind](IPvLkMicroBlogMapper& m) {
            TPvLkMBMDestroyStatusResultRec result;
            // The 9 is a marker: a delete that succeeds sets Deleted to 1, so finding 9 afterwards
            // shows that a missing operation did not touch the result record.
            result.Deleted = 9;
            m.DestroyStatus({{}, QStringLiteral("5"), kind}, result);
            EXPECT_EQ(result.Deleted, 9); // left as passed
        };
    };
    const auto update = [](IPvLkMicroBlogMapper& m) {
        TPvLkMBMUpdateStatusResultRec result;
        m.UpdateStatus({{}, QStringLiteral("x")}, result);
    };
    const auto verify = [](IPvLkMicroBlogMapper& m) {
        TPvLkMBMVerifyCredentialsResultRec result;
        m.VerifyCredentials({}, result);
        EXPECT_FALSE(result.Verified);
    };
    const auto show = [](IPvLkMicroBlogMapper& m) {
        TPvLkMBMShowUserResultRec result;
        m.ShowUser({{}, {QStringLiteral("7"), QStringLiteral("u"), {}}}, result);
    };
    const auto showStatus = [](IPvLkMicroBlogMapper& m) {
        TPvLkMBMShowStatusResultRec result;
        m.ShowStatus({{}, QStringLiteral("5")}, result);
    };
    // The table mixes services that exist but lack one operation (15 and 2) with codes that name
    // no service, including zero and a negative one. Both sorts must end the same way, with code
    // 128 and not with a crash or a request.
    const Case cases[] = {
        {"no service 14 to show a status", 14, showStatus},
        {"Renren cannot delete", 15, destroy(0)},
        {"Jiwai deletes no comments", 2, destroy(2)},
        {"no service 14", 14, update},
        {"no service 0", 0, verify},
        {"no service 16", 16, show},
        {"negative code", -3, update},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case, so the empty request list checked below speaks for
        // this case alone.
        MicroBlogPeer::instance().reset();
        auto m = mapper(c.code);
        c.run(*m);
        EXPECT_TRUE(m->HasFailed());
        EXPECT_EQ(status(*m).ErrorCode, 128);
        EXPECT_TRUE(status(*m).ErrorClass.isEmpty());
        EXPECT_TRUE(requests().isEmpty());
    }
}

TEST_F(Mapper, EachCallReportsItsOwnOutcome)
{
    script("jiwai", "POST", QStringLiteral("/statuses/update.xml"),
           QStringLiteral("<?xml version=\"1.0\"?><status><id>s9</id><text>x</text></status>"));
    auto m = NewMicroBlogMapper();
    // A new mapper has run nothing yet.
    EXPECT_TRUE(m->HasFailed());
    EXPECT_EQ(status(*m).ErrorCode, 128);

    // One mapper is used for two services in turn. SetMicroBlogInfo decides which service the next
    // call goes to, and the 128 left by the first call must not leak into the outcome of the
    // second.
    m->SetMicroBlogInfo(account(15));
    TPvLkMBMDestroyStatusResultRec destroyed;
    m->DestroyStatus({{}, QStringLiteral("5"), 0}, destroyed);
    EXPECT_EQ(status(*m).ErrorCode, 128);

    m->SetMicroBlogInfo(account(2));
    TPvLkMBMUpdateStatusResultRec updated;
    m->UpdateStatus({{}, QStringLiteral("x")}, updated);
    EXPECT_FALSE(m->HasFailed()) << status(*m).ErrorMessage.toStdString();
    EXPECT_EQ(status(*m).ErrorCode, 0);
    EXPECT_EQ(updated.Status.Id, QStringLiteral("s9"));
    // The single entry is the update. The delete on service 15 ended before it reached the
    // network.
    EXPECT_EQ(requests().size(), 1);

    // Cancel with nothing running leaves the outcome alone.
    m->Cancel();
    EXPECT_EQ(status(*m).ErrorCode, 0);
}

TEST_F(Mapper, RequestsComeFromTheTableWithTheAccountsCredentials)
{
    // Each of &, =, %, + and the space has a meaning of its own in a form body, so the text comes
    // back whole only if it was encoded exactly once.
    const QString text = QStringLiteral("a&b=c%d+e 中文");
    MicroBlogPeer& peer = MicroBlogPeer::instance();

    SCOPED_TRACE("a status on Jiwai: Basic line, form body, the account's source text");
    script("jiwai", "POST", QStringLiteral("/statuses/update.xml"),
           QStringLiteral("<?xml version=\"1.0\"?><status><id>s1</id><text>t &amp;amp; u</text></status>"));
    auto jiwai = mapper(2);
    TPvLkMBMUpdateStatusResultRec updated;
    jiwai->UpdateStatus({{}, text}, updated);
    // The checks that follow index into the log and read the reply, so the test stops here when
    // the call failed.
    ASSERT_FALSE(jiwai->HasFailed()) << status(*jiwai).ErrorMessage.toStdString();
    QJsonArray log = requests();
    ASSERT_EQ(log.size(), 1);
    QJsonObject entry = log[0].toObject();
    EXPECT_EQ(entry["basic"].toString(), kLogin + u':' + kPassword);
    EXPECT_EQ(entry["form"].toObject()["status"].toString(), text);
    EXPECT_EQ(entry["form"].toObject()["source"].toString(), QStringLiteral("pv"));
    // Jiwai keeps its text as sent.
    EXPECT_EQ(updated.Status.Text, QStringLiteral("t &amp; u"));

    SCOPED_TRACE("Zuosa deletes by an encoded id under the repaired path");
    peer.reset();
    // Put unencoded into a query, this id would be cut at the ampersand: the peer would see id
    // "a/b 中" and a second parameter x with the value 1.
    const QString id = QStringLiteral("a/b 中&x=1");
    script("zuosa", "POST", QStringLiteral("/statuses/destroy.xml"),
           QStringLiteral("<?xml version=\"1.0\"?><status><id>1</id></status>"));
    auto zuosa = mapper(4);
    TPvLkMBMDestroyStatusResultRec destroyed;
    zuosa->DestroyStatus({{}, id, 0}, destroyed);
    EXPECT_FALSE(zuosa->HasFailed()) << status(*zuosa).ErrorMessage.toStdString();
    // Compare the marker 9 in the first test: here the delete was carried out, so the mapper
    // writes 1.
    EXPECT_EQ(destroyed.Deleted, 1);
    log = requests();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].toObject()["path"].toString(), QStringLiteral("/statuses/destroy.xml"));
    EXPECT_EQ(log[0].toObject()["query"].toObject()["id"].toString(), id);

    SCOPED_TRACE("Jiwai shows a status by its encoded id");
    peer.reset();
    // The id is a part of the path here, so its slash has to travel as %2F. Left plain it would
    // split the id into two path segments, and the scripted reply would not be found.
    script("jiwai", "GET", QStringLiteral("/statuses/show/a%2Fb%20%E4%B8%AD%26x%3D1.xml"),
           QStringLiteral("<?xml version=\"1.0\"?><status><id>s5</id><text>y</text></status>"));
    TPvLkMBMShowStatusResultRec shown;
    jiwai->ShowStatus({{}, id}, shown);
    EXPECT_FALSE(jiwai->HasFailed()) << status(*jiwai).ErrorMessage.toStdString();
    EXPECT_EQ(shown.Status.Id, QStringLiteral("s5"));
    ASSERT_EQ(requests().size(), 1);

    SCOPED_TRACE("Jiwai verifies, then reads the profile of the account's login name");
    peer.reset();
    const QString userXml = QStringLiteral("<?xml version=\"1.0\"?><user><id>77</id><screen_name>u</screen_name></user>");
    script("jiwai", "GET", QStringLiteral("/account/verify_credentials.xml"), userXml);
    const QString showPath = QStringLiteral("/users/show/") + QString::fromLatin1(QUrl::toPercentEncoding(kLogin)) + ".xml";
    auto verifier = mapper(2);
    TPvLkMBMVerifyCredentialsResultRec verified;
    verifier->VerifyCredentials({}, verified);
    EXPECT_TRUE(verified.Verified);
    // The caller gets the body of the verify reply word for word, beside the decoded result.
    EXPECT_EQ(verified.Response, userXml);
    log = requests();
    // The order matters: the profile is read second, once the login has been accepted.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].toObject()["path"].toString(), QStringLiteral("/account/verify_credentials.xml"));
    EXPECT_TRUE(log[1].toObject()["path"].toString().startsWith(QStringLiteral("/users/show/")));

    SCOPED_TRACE("a refused login is not verified and reads no profile");
    peer.reset();
    script("jiwai", "GET", QStringLiteral("/account/verify_credentials.xml"), QStringLiteral("no"), 401);
    // A fresh record is used, because the verified flag of the earlier one is already true and
    // would hide a call that sets nothing.
    TPvLkMBMVerifyCredentialsResultRec refused;
    verifier->VerifyCredentials({}, refused);
    EXPECT_FALSE(refused.Verified);
    EXPECT_TRUE(verifier->HasFailed());
    EXPECT_EQ(requests().size(), 1);
}

TEST_F(Mapper, CancelStopsTheRequestInProgressAsAborted)
{
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"),
                                    QStringLiteral("<?xml version=\"1.0\"?><status><id>s1</id></status>"),
                                    QJsonObject{{"delay", 30}});
    auto m = mapper(2);
    TPvLkMBMUpdateStatusResultRec result;
    // UpdateStatus blocks its caller until the request ends, so it runs on a second thread and
    // leaves this one free to cancel. Both m and result are captured by reference, so result is
    // read only after join().
    std::thread worker([&] { m->UpdateStatus({{}, QStringLiteral("x")}, result); });
    // Wait for the request to reach the peer, then cancel it.
    for (int i = 0; i < 1000 && requests().isEmpty(); ++i)
        QThread::msleep(10);
    // The polling above gives up after 1000 rounds of 10 ms, about ten seconds. Seeing the request
    // in the peer's log places the cancel in the middle of the request, not before it.
    ASSERT_TRUE(m->IsActive());
    m->Cancel();
    worker.join();
    EXPECT_FALSE(m->IsActive());
    EXPECT_TRUE(m->HasFailed());
    // An aborted call reports 4, which keeps it apart from the 128 of an operation that does not
    // exist.
    EXPECT_EQ(status(*m).ErrorCode, 4);
    EXPECT_TRUE(result.Status.Id.isEmpty());
}

// A cancel that comes before the call has made its facade is not lost: the call is never sent.
TEST_F(Mapper, ACancelBeforeTheCallStopsItUnsent)
{
    struct Case {
        const char* name;
        std::function<void(IPvLkMicroBlogMapper&)> run;
    };
    const Case cases[] = {
        {"one request", [](IPvLkMicroBlogMapper& m) {
             TPvLkMBMUpdateStatusResultRec result;
             m.UpdateStatus({{}, QStringLiteral("x")}, result);
             EXPECT_TRUE(result.Status.Id.isEmpty());
         }},
        {"a call of two requests", [](IPvLkMicroBlogMapper& m) {
             TPvLkMBMVerifyCredentialsResultRec result;
             m.VerifyCredentials({}, result);
             EXPECT_FALSE(result.Verified);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MicroBlogPeer::instance().reset();
        // Both replies are scripted so that a call which slipped past the cancel would succeed and
        // show up in the log, not fail for some other reason.
        script("jiwai", "POST", QStringLiteral("/statuses/update.xml"),
               QStringLiteral("<?xml version=\"1.0\"?><status><id>s1</id></status>"));
        script("jiwai", "GET", QStringLiteral("/account/verify_credentials.xml"),
               QStringLiteral("<?xml version=\"1.0\"?><user><id>77</id><screen_name>u</screen_name></user>"));
        auto m = mapper(2);
        // Nothing runs yet, so the mapper has to remember this cancel until the next call. The
        // memory belongs to the mapper, which is why each case makes a new one.
        m->Cancel();
        c.run(*m);
        EXPECT_TRUE(m->HasFailed());
        EXPECT_EQ(status(*m).ErrorCode, 4);
        EXPECT_TRUE(requests().isEmpty());
        EXPECT_FALSE(m->IsActive());
    }
}

TEST(MicroBlogConverter, ServiceTextRulesAndTheSourceSplit)
{
    struct Case {
        int code;
        const char* text;
        const char* expectedText;
        const char* sourceName;
        const char* sourceUrl;
    };
    const char* source = "<a href=\"http://app.example/\">App</a>";
    // Services 1, 3 and 4 decode character references in the text, while 2 and 15 keep it as it
    // came. Service 15 also leaves the source link unsplit: its name and address stay empty.
    const Case cases[] = {
        {1, "a &amp; b", "a & b", "App", "http://app.example/"},
        {3, "&lt;x&gt;", "<x>", "App", "http://app.example/"},
        {4, "a&#160;b", "a b", "App", "http://app.example/"},
        {2, "a &amp; b", "a &amp; b", "App", "http://app.example/"},
        {15, "a &amp; b", "a &amp; b", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TPvMBMicroBlogStatusRec s;
        s.Text = QString::fromUtf8(c.text);
        s.Source = QString::fromUtf8(source);
        // The same text goes into the status, its user's name and the retweeted status, to show
        // that the service's rule reaches the nested records too.
        s.User.NickName = QString::fromUtf8(c.text);
        s.RetweetedStatus.Text = QString::fromUtf8(c.text);
        const TPvLkMBMStatusRec r = TPvLkCovertMicroBlogApi::ConvertStatus(c.code, s);
        EXPECT_EQ(r.Text, QString::fromUtf8(c.expectedText));
        EXPECT_EQ(r.User.NickName, QString::fromUtf8(c.expectedText));
        EXPECT_EQ(r.RetweetedStatus.Text, QString::fromUtf8(c.expectedText));
        // Splitting the source only adds the name and the address; the original link text stays,
        // whatever the service.
        EXPECT_EQ(r.Source, QString::fromUtf8(source));
        EXPECT_EQ(r.SourceName, QString::fromUtf8(c.sourceName));
        EXPECT_EQ(r.SourceUrl, QString::fromUtf8(c.sourceUrl));
    }
    // A source without a link is its own name.
    TPvMBMicroBlogStatusRec plain;
    plain.Source = QStringLiteral("web");
    EXPECT_EQ(TPvLkCovertMicroBlogApi::ConvertStatus(2, plain).SourceName, QStringLiteral("web"));
}

} // namespace
