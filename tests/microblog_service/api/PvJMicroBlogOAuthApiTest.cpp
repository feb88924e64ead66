// The OAuth client against the loopback peer: every request's signature is checked there.
#include "OAuthClientFixture.h"

#include "core/binder/PvJDLLBinder.h"
#include "foundation/PvErrorAnalyse.h"
#include "foundation/PvLinkOpener.h"
#include "microblog_service/api/PvJMicroBlogOAuthApi.h"

#include <QJsonDocument>
#include <QThread>
#include <functional>
#include <thread>

using pvtest::MicroBlogPeer;
using namespace pvtest::oauth;

namespace {

// One row for each service in the sign-in test. The code picks the client and its consumer key,
// while the kind is the peer's name for the service in replies and addresses. Both token requests
// of a row are expected to use the same HTTP method.
struct SignInCase {
    int code;
    const char* kind;
    const char* method;
    const char* prefix; // of the token paths
    // Expected oauth_callback of the first request. An empty string here accepts a missing
    // parameter as well as an empty one, because QJsonValue::toString() gives an empty string for
    // an absent key.
    const char* callback;
};

// Runs both halves of the PIN sign-in for every row. PrepareLogin fetches the request token and
// opens the authorize link, then Login trades that token and the PIN for the access token. The
// peer's log is read afterwards to check what was really sent.
TEST_F(OAuthClient, SignInWithThePin)
{
    const SignInCase cases[] = {
        {1, "twitter", "GET", "/oauth/", "oob"},    {3, "fanfouweb", "GET", "/oauth/", ""},
        {8, "sina", "GET", "/oauth/", "oob"},       {10, "tencent", "GET", "/cgi-bin/", "null"},
        {11, "netease", "GET", "/oauth/", ""},      {12, "sohu", "GET", "/oauth/", "oob"},
        {13, "plurk", "POST", "/OAuth/", ""},
    };
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The peer is one shared instance, so a row starts by dropping what the previous row left.
        // The exact request count asserted further down depends on this, and credentials and
        // replies have to be set after it.
        peer.reset();
        // The first map pairs the consumer key with its secret, the second a token with its
        // secret. Registering rt with rts lets the peer verify the access_token request, which is
        // signed with the request token's secret.
        peer.credentials(QJsonObject{{consumerKey(c.code), kConsumerSecret}}, QJsonObject{{"rt", "rts"}});
        // The fixture member outlives a row. Without clearing it, the comparison with a
        // one-element list would fail from the second service on.
        m_opened.clear();
        const QString kind = QString::fromLatin1(c.kind);
        const QString prefix = QString::fromLatin1(c.prefix);
        // The secret comes before the token in this reply, while the loopback test sends them the
        // other way round. The client therefore has to look the values up by name and not by
        // position.
        peer.reply(kind, QString::fromLatin1(c.method), prefix + QStringLiteral("request_token"),
                   QStringLiteral("oauth_token_secret=rts&oauth_token=rt"));
        // Both values are percent-encoded, so Login has to decode them: at%2B1 becomes at+1 and
        // ats%3D becomes ats=. Returning them undecoded would break the signatures of later calls.
        peer.reply(kind, QString::fromLatin1(c.method), prefix + QStringLiteral("access_token"),
                   QStringLiteral("oauth_token=at%2B1&oauth_token_secret=ats%3D"));
        auto api = client(c.code);
        // Sign-in begins with empty OAuth info. In this row the peer knows no token but rt, so a
        // request signed with some earlier access token would not verify.
        api->SetOAuthInfo({});
        TPvJMicroBlogPrepareLoginResultRec prepared;
        api->PrepareLogin(prepared);
        EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
        EXPECT_EQ(prepared.RequestToken, QStringLiteral("rt"));
        EXPECT_EQ(prepared.RequestTokenSecret, QStringLiteral("rts"));
        // Comparing the whole list proves that exactly one link was opened, on the right host, and
        // that it carries the request token just received.
        EXPECT_EQ(m_opened, QStringList{peer.address(kind) + prefix + QStringLiteral("authorize?oauth_token=rt")});

        TPvJMicroBlogLoginResultRec login;
        // The caller has to hand back the token and secret that PrepareLogin returned. The PIN
        // contains a space on purpose: it must reach the peer unchanged as the verifier, and the
        // signature must be computed over its percent-encoded form.
        api->Login({prepared.RequestToken, prepared.RequestTokenSecret, QString(), QStringLiteral("12 34")}, login);
        EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
        EXPECT_EQ(login.AccessToken, QStringLiteral("at+1"));
        EXPECT_EQ(login.AccessTokenSecret, QStringLiteral("ats="));

        const QJsonArray log = requests();
        // This has to be an ASSERT, since both log entries are indexed below. A failure leaves the
        // whole test, so the remaining services are then not tried.
        ASSERT_EQ(log.size(), 2);
        for (const auto& entry : log) {
            const QJsonObject o = entry.toObject();
            EXPECT_EQ(o["method"].toString(), QString::fromLatin1(c.method));
            EXPECT_TRUE(o["oauth"].toObject()["valid"].toBool()) << QJsonDocument(o).toJson().toStdString();
        }
        // The outer oauth object is the peer's finding about the request, with flags such as
        // valid. The inner one holds the OAuth parameters as they were received.
        const QJsonObject first = log[0].toObject()["oauth"].toObject()["oauth"].toObject();
        EXPECT_EQ(first["oauth_callback"].toString(), QString::fromLatin1(c.callback));
        const QJsonObject second = log[1].toObject()["oauth"].toObject()["oauth"].toObject();
        EXPECT_EQ(second["oauth_verifier"].toString(), QStringLiteral("12 34"));
        EXPECT_EQ(second["oauth_token"].toString(), QStringLiteral("rt"));
        // Plurk is the one row that uses POST for its token requests. Even so the OAuth parameters
        // must not travel in the body, which has to stay empty.
        if (c.code == 13) {
            EXPECT_EQ(log[1].toObject()["body"].toString(), QString());
        }
    }
}

// Signs in without typing a PIN: the verifier has to arrive through a local callback address.
// Login is given an empty PIN, so the verifier found in the second request can only have come in
// that way.
TEST_F(OAuthClient, SignInThroughTheLoopbackAddress)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    peer.reply(QStringLiteral("twitter"), QStringLiteral("GET"), QStringLiteral("/oauth/request_token"),
               QStringLiteral("oauth_token=rt&oauth_token_secret=rts"), QJsonObject{{"token", "rt"}});
    peer.reply(QStringLiteral("twitter"), QStringLiteral("GET"), QStringLiteral("/oauth/access_token"),
               QStringLiteral("oauth_token=at&oauth_token_secret=ats"));
    auto api = client(1);
    api->SetOAuthInfo({});
    // Must be set before PrepareLogin, because the callback address is already part of the
    // request_token request, as the check on the first log entry shows.
    api->SetLoopbackSignIn(true);
    // Also has to be set before PrepareLogin, since that is the call which opens the authorize
    // link.
    m_browse = true;
    TPvJMicroBlogPrepareLoginResultRec prepared;
    api->PrepareLogin(prepared);
    // Stops here on failure, because Login has no PIN to work with and depends on what
    // PrepareLogin set up.
    ASSERT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
    TPvJMicroBlogLoginResultRec login;
    api->Login({prepared.RequestToken, prepared.RequestTokenSecret, QString(), QString()}, login);
    EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
    EXPECT_EQ(login.AccessToken, QStringLiteral("at"));
    const QJsonArray log = requests();
    ASSERT_EQ(log.size(), 2);
    // Only the start of the address is compared, as the test does not fix the port number.
    EXPECT_TRUE(log[0].toObject()["oauth"].toObject()["oauth"].toObject()["oauth_callback"].toString().startsWith(
        QStringLiteral("http://127.0.0.1:")));
    // The answer with another token was refused; the verifier came with the right one.
    EXPECT_EQ(log[1].toObject()["oauth"].toObject()["oauth"].toObject()["oauth_verifier"].toString(), QStringLiteral("v-好"));
    EXPECT_TRUE(log[1].toObject()["oauth"].toObject()["valid"].toBool());
}

// The peer answers request_token with text that holds no token. PrepareLogin must fail with 107
// and must not send the user to an authorize page that could not work.
TEST_F(OAuthClient, SignInWithoutATokenOpensNothing)
{
    MicroBlogPeer::instance().reply(QStringLiteral("twitter"), QStringLiteral("GET"), QStringLiteral("/oauth/request_token"),
                                    QStringLiteral("nothing here"));
    auto api = client(1);
    TPvJMicroBlogPrepareLoginResultRec prepared;
    api->PrepareLogin(prepared);
    EXPECT_FALSE(status(*api).Success);
    EXPECT_EQ(status(*api).ErrorCode, 107);
    EXPECT_TRUE(m_opened.isEmpty());
    TPvJMicroBlogLoginResultRec login;
    // Login is called with a token pair made up by the test. No access_token reply was queued, so
    // no token comes back from this step either, and it ends with the same code 107.
    api->Login({QStringLiteral("rt"), QStringLiteral("rts"), QString(), QStringLiteral("1")}, login);
    EXPECT_EQ(status(*api).ErrorCode, 107);
}

// One row for each service in the publishing test. The field is the name of the form field that
// must carry the text, which is content for Tencent and Plurk and status for the others.
struct PublishCase {
    int code;
    const char* kind;
    const char* field;
    const char* reply;
};

TEST_F(OAuthClient, PublishingEncodesTheTextAndSignsTheForm)
{
    // The text holds the characters that break a careless form encoder: & and = separate fields, +
    // can be read as a space, % starts an escape, and the Chinese letters need UTF-8. The %d is
    // also the page placeholder in listing addresses, so the text must never be run through such
    // formatting.
    const QString text = QStringLiteral("a&b=c%d+e 中文");
    // Code 3 talks to the peer kind fanfou here, while its sign-in went to fanfouweb. The two
    // kinds are addressed separately, so a reply queued for one does not serve the other.
    const PublishCase cases[] = {
        {1, "twitter", "status", "<?xml version=\"1.0\"?><status><id>1</id><text>x</text></status>"},
        {3, "fanfou", "status", "<?xml version=\"1.0\"?><status><id>1</id><text>x</text></status>"},
        {8, "sina", "status", "<?xml version=\"1.0\"?><status><id>1</id><text>x</text></status>"},
        {10, "tencent", "content", "<root><ret>0</ret><msg>ok</msg><data><id>n1</id></data></root>"},
        {11, "netease", "status", R"({"id": 1, "text": "x"})"},
        {12, "sohu", "status", R"({"id": 1, "text": "x"})"},
        {13, "plurk", "content", R"({"plurk_id": 1, "content": "x"})"},
    };
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        peer.reset();
        peer.credentials(QJsonObject{{consumerKey(c.code), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
        const QString kind = QString::fromLatin1(c.kind);
        peer.reply(kind, QStringLiteral("POST"), QStringLiteral("/statuses/update"), QString::fromUtf8(c.reply));
        // Tencent's answer to the update holds an id but no text. The client then fetches the new
        // status with a GET, and this queued reply serves that second request.
        if (c.code == 10)
            peer.reply(kind, QStringLiteral("GET"), QStringLiteral("/api/t/show"),
                       QStringLiteral("<root><ret>0</ret><msg>ok</msg><data><id>n1</id><text>shown</text></data></root>"));
        auto api = client(c.code);
        TPvMBMicroBlogUpdateStatusRec request;
        request.Url = peer.address(kind) + QStringLiteral("/statuses/update");
        request.Text = text;
        TPvMBMicroBlogUpdateStatusResultRec result;
        api->UpdateStatus(request, result);
        EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
        EXPECT_FALSE(result.Status.Id.isEmpty());
        const QJsonArray log = requests();
        // At least one request is required and not exactly one, because Tencent's row sends two.
        // The POST is the first entry in either case.
        ASSERT_GE(log.size(), 1);
        const QJsonObject post = log[0].toObject();
        const QJsonObject oauth = post["oauth"].toObject();
        // The peer logs the form after decoding it. Equality with the original text therefore
        // shows that encoding and decoding cancel out, with nothing escaped twice or lost.
        EXPECT_EQ(post["form"].toObject()[QString::fromLatin1(c.field)].toString(), text);
        EXPECT_TRUE(oauth["valid"].toBool()) << QJsonDocument(post).toJson().toStdString();
        EXPECT_TRUE(oauth["in_header"].toBool());
        // Tencent gets the OAuth parameters in the query as well as in the header. For the other
        // services, finding them in the query is a failure.
        EXPECT_EQ(oauth["in_query"].toBool(), c.code == 10);
        // Sohu must be sent no realm. isNull() is false for a missing key, which Qt treats as
        // undefined, so the peer has to log an explicit null for this check to pass.
        if (c.code == 12) {
            EXPECT_TRUE(oauth["realm"].isNull());
        } else {
            EXPECT_EQ(oauth["realm"].toString(), QStringLiteral("127.0.0.1:%1").arg(peer.port(kind)));
        }
        // The follow-up GET must ask for the id n1 taken from the update reply. The text in the
        // result comes from this second answer, since the first had none.
        if (c.code == 10) {
            ASSERT_EQ(log.size(), 2);
            EXPECT_EQ(log[1].toObject()["query"].toObject()["id"].toString(), QStringLiteral("n1"));
            EXPECT_EQ(result.Status.Text, QStringLiteral("shown"));
        }
    }
}

// Checks the three ways a paged timeline can end: an empty page, a reached count, and a reached
// SinceId. The number of requests matters as much as the ids, because it shows that no page is
// fetched after the end is known.
TEST_F(OAuthClient, TimelinesPageByPage)
{
    const QString page1 = QStringLiteral("<?xml version=\"1.0\"?><statuses><status><id>5</id></status><status><id>4</id></status></statuses>");
    const QString page2 = QStringLiteral("<?xml version=\"1.0\"?><statuses><status><id>3</id></status><status><id>2</id></status></statuses>");
    const QString empty = QStringLiteral("<?xml version=\"1.0\"?><statuses/>");
    struct Case {
        const char* sinceId;
        int count;
        QStringList ids;
        int requests;
    };
    // The pages hold 5 and 4, then 3 and 2, then nothing. Count 0 sets no limit, so the first row
    // reads up to the empty page in 3 requests. Count 3 stops on page two and drops id 2. SinceId
    // 3 stops on meeting id 3, which is itself left out.
    const Case cases[] = {
        {"", 0, {"5", "4", "3", "2"}, 3},
        {"", 3, {"5", "4", "3"}, 2},
        {"3", 0, {"5", "4"}, 2},
    };
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sinceId);
        peer.reset();
        peer.credentials(QJsonObject{{consumerKey(1), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
        // Replies queued for the same path are served in the order they were added. The path is
        // given without its query, while the request address below has one.
        for (const QString& body : {page1, page2, empty})
            peer.reply(QStringLiteral("twitter"), QStringLiteral("GET"), QStringLiteral("/statuses/user_timeline.xml"), body);
        auto api = client(1);
        TPvMBMicroBlogGetUserStatusRec request;
        // The client replaces %d with the page number. The log check below expects numbering to
        // start at 1.
        request.Url = peer.address(QStringLiteral("twitter")) + QStringLiteral("/statuses/user_timeline.xml?page=%d");
        request.SinceId = QString::fromLatin1(c.sinceId);
        request.Count = c.count;
        TPvMBMicroBlogGetUserStatusResultRec result;
        api->GetUserStatus(request, result);
        EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
        QStringList ids;
        for (const auto& s : result.Statuses)
            ids << s.Id;
        EXPECT_EQ(ids, c.ids);
        const QJsonArray log = requests();
        // Guards the loop below too: a wrong count would otherwise show up as a row of confusing
        // page mismatches.
        ASSERT_EQ(log.size(), c.requests);
        for (int i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].toObject()["query"].toObject()["page"].toString(), QString::number(i + 1));
            EXPECT_TRUE(log[i].toObject()["oauth"].toObject()["valid"].toBool());
            EXPECT_FALSE(log[i].toObject()["authorization"].toBool());
        }
    }
}

// Describes the reply to the second page. The status and the truncate flag are passed to the peer
// as options, and the message is what the client must then report word for word.
struct FailureCase {
    int code;
    const char* kind;
    int httpStatus;
    const char* body;
    bool truncate;
    const char* message; // nullptr: any failure
};

// Each row serves one good page and then a broken one. The status from the good page must stay in
// the result although the call as a whole fails, and paging must stop at the failure.
TEST_F(OAuthClient, FailedPagesKeepTheEarlierOnesAndReportTheFirstFailure)
{
    // A reply with status 200 can still be a failure. An HTML page is reported as it stands, and
    // an empty body gives an empty message. Sina's error_code and error are joined with a space,
    // so 403 and 40302:rate give "403 40302:rate", whatever the HTTP status. Tencent's ret 2 comes
    // with an empty msg, so the client has to supply the text itself.
    const FailureCase cases[] = {
        {1, "twitter", 200, "<html><body>Service down</body></html>", false, "<html><body>Service down</body></html>"},
        {1, "twitter", 200, "", false, ""},
        // An HTTP failure's error document is read for the service's message.
        {1, "twitter", 401, "<?xml version=\"1.0\"?><hash><error>Could not authenticate you.</error></hash>", false,
         "Could not authenticate you."},
        {8, "sina", 403, "<?xml version=\"1.0\"?><hash><error_code>403</error_code><error>40302:rate</error></hash>", false,
         "403 40302:rate"},
        // Without a document the transport's status line is the message.
        {8, "sina", 403, "<html>rate</html>", false, "HTTP 403 Forbidden"},
        {8, "sina", 200, "<?xml version=\"1.0\"?><hash><error_code>403</error_code><error>40302:rate</error></hash>", false,
         "403 40302:rate"},
        {10, "tencent", 200, "<root><ret>2</ret><msg></msg></root>", false, "频率受限"},
        {1, "twitter", 200, "<?xml version=\"1.0\"?><statuses><status><id>9</id>", true, nullptr},
        {11, "netease", 200, "[{\"id\": 1,", false, nullptr},
    };
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        peer.reset();
        peer.credentials(QJsonObject{{consumerKey(c.code), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
        const QString kind = QString::fromLatin1(c.kind);
        // NetEase is the one service in this table that answers in JSON. Tencent also uses XML but
        // has its own root element, so the next expression tests for it first.
        const bool xml = c.code != 11;
        // The good page has exactly one entry for each service. Tencent's entry carries an id and
        // a timestamp, and NetEase's a cursor_id, as these services do not page by a plain page
        // number.
        const QString first = c.code == 10
                                  ? QStringLiteral("<root><ret>0</ret><msg>ok</msg><data><info><id>a</id><timestamp>1300000000</timestamp></info></data></root>")
                              : xml ? QStringLiteral("<?xml version=\"1.0\"?><statuses><status><id>1</id></status></statuses>")
                                    : QStringLiteral(R"([{"id": 1, "cursor_id": "c1"}])");
        peer.reply(kind, QStringLiteral("GET"), QStringLiteral("/t"), first);
        // Queued second for the same path, so it answers the request for the second page.
        peer.reply(kind, QStringLiteral("GET"), QStringLiteral("/t"), QString::fromUtf8(c.body),
                   QJsonObject{{"status", c.httpStatus}, {"truncate", c.truncate}});
        auto api = client(c.code);
        TPvMBMicroBlogGetUserStatusRec request;
        // The placeholders follow the service's way of paging: a flag, a time and an id for
        // Tencent, and a page number for the ordinary XML services. NetEase's address has no
        // placeholder at all.
        request.Url = peer.address(kind) + (c.code == 10   ? QStringLiteral("/t?f=%d&t=%s&id=%s")
                                            : c.code == 11 ? QStringLiteral("/t?count=20")
                                                           : QStringLiteral("/t?page=%d"));
        TPvMBMicroBlogGetUserStatusResultRec result;
        api->GetUserStatus(request, result);
        const auto s = status(*api);
        EXPECT_FALSE(s.Success);
        // For cut-off documents the wording of the error is left open, and only the failure itself
        // is required.
        if (c.message) {
            EXPECT_EQ(s.ErrorMessage, QString::fromUtf8(c.message));
        }
        EXPECT_EQ(result.Statuses.size(), 1);
        // One request for the good page and one for the broken one. A third would mean that the
        // client went on after the failure.
        EXPECT_EQ(requests().size(), 2);
    }
}

// A missing host setting has to stop the call before anything goes out. The request address itself
// points at the running peer, so the failure can only come from the setting.
TEST_F(OAuthClient, AnUnsetHostFailsAndSendsNothing)
{
    // Written before the client is created, so that the client finds the setting already changed.
    pvtest::writeMicroBlogSettings(m_folder.file(QStringLiteral("Registry.ini")), {{QStringLiteral("TwitterApiHost"), QString()}});
    auto api = client(1);
    TPvMBMicroBlogShowStatusRec request;
    request.Url = MicroBlogPeer::instance().address(QStringLiteral("twitter")) + QStringLiteral("/show.xml");
    TPvMBMicroBlogShowStatusResultRec result;
    api->ShowStatus(request, result);
    EXPECT_FALSE(status(*api).Success);
    // The message must name the setting, since that is what tells the user which entry to fill in.
    EXPECT_TRUE(status(*api).ErrorMessage.contains(QStringLiteral("TwitterApiHost"))) << status(*api).ErrorMessage.toStdString();
    EXPECT_TRUE(requests().isEmpty());
}

// Cancels from a second thread while ShowStatus is blocked in the first. The call must return
// early with the Aborted code and not with some general network error.
TEST_F(OAuthClient, CancelEndsASlowRequest)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    peer.reply(QStringLiteral("twitter"), QStringLiteral("GET"), QStringLiteral("/slow.xml"),
               QStringLiteral("<?xml version=\"1.0\"?><status><id>1</id></status>"), QJsonObject{{"delay", 30}});
    auto api = client(1);
    std::thread canceller([&] {
        // Waits until the peer has logged the request, so that Cancel hits a call that is under
        // way. A cancel sent before the request started would test something else.
        while (requests().isEmpty())
            QThread::msleep(20);
        api->Cancel();
    });
    TPvMBMicroBlogShowStatusRec request;
    request.Url = peer.address(QStringLiteral("twitter")) + QStringLiteral("/slow.xml");
    TPvMBMicroBlogShowStatusResultRec result;
    api->ShowStatus(request, result);
    // The thread uses the client by reference, so it must finish before the client goes away.
    // Destroying a std::thread that is still joinable would also end the whole program.
    canceller.join();
    EXPECT_FALSE(status(*api).Success);
    EXPECT_EQ(status(*api).ErrorCode, PvErrorCode::Aborted);
    EXPECT_TRUE(api->GetCancelled());
}

// Covers calls that fetch or change one item and return it. The test registers no credentials
// itself, so the valid signatures asserted at the end rest on what the fixture has already set up.
TEST_F(OAuthClient, SingleItemOperations)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    const QString user = QStringLiteral("<?xml version=\"1.0\"?><user><id>77</id><screen_name>me</screen_name></user>");
    peer.reply(QStringLiteral("twitter"), QStringLiteral("GET"), QStringLiteral("/verify.xml"), user);
    peer.reply(QStringLiteral("twitter"), QStringLiteral("POST"), QStringLiteral("/destroy/5.xml"),
               QStringLiteral("<?xml version=\"1.0\"?><status><id>5</id><text>gone</text></status>"));
    auto api = client(1);
    TPvMBMicroBlogVerifyCredentialsRec verify;
    verify.Url = peer.address(QStringLiteral("twitter")) + QStringLiteral("/verify.xml");
    TPvMBMicroBlogVerifyCredentialsResultRec verified;
    api->VerifyCredentials(verify, verified);
    EXPECT_TRUE(status(*api).Success);
    EXPECT_EQ(verified.Verified, 1);
    EXPECT_EQ(verified.User.User.Id, QStringLiteral("77"));

    TPvMBMicroBlogDestroyStatusRec destroy;
    destroy.Url = peer.address(QStringLiteral("twitter")) + QStringLiteral("/destroy/5.xml");
    TPvMBMicroBlogDestroyStatusResultRec destroyed;
    api->DestroyStatus(destroy, destroyed);
    EXPECT_TRUE(status(*api).Success);
    EXPECT_EQ(destroyed.Deleted, 1);
    // The reply to a delete holds the removed status, and the client must hand it on together with
    // the Deleted flag.
    EXPECT_EQ(destroyed.Status.Text, QStringLiteral("gone"));
    for (const auto& entry : requests())
        EXPECT_TRUE(entry.toObject()["oauth"].toObject()["valid"].toBool());
}

// One reply to a profile request and its outcome. Found and errorCode are kept apart so that a row
// can tell "no profile was read" from the reason for it.
struct ShowUserCase {
    int code;
    const char* kind;
    int httpStatus;
    const char* body;
    int found;
    int errorCode; // 0: success
};

TEST_F(OAuthClient, ShowUserFindsTheProfileOrFails)
{
    // Tencent's profile has a name but no id and still counts as found, whereas a Twitter profile
    // without an id fails with 96. A 401 with a readable error document gives 97, but with an
    // empty JSON object the transport's own code remains. An empty body gives 106.
    const ShowUserCase cases[] = {
        {1, "twitter", 200, "<?xml version=\"1.0\"?><user><id>77</id><screen_name>me</screen_name></user>", 1, 0},
        {10, "tencent", 200, "<root><ret>0</ret><msg>ok</msg><data><name>n7</name><nick>N</nick></data></root>", 1, 0},
        {12, "sohu", 200, R"({"id": "88", "screen_name": "s"})", 1, 0},
        // Refused: the reader may not see the profile; that is a failure, not "no such user". The
        // service's error document is the fault reply.
        {1, "twitter", 401, "<?xml version=\"1.0\"?><hash><error>Could not authenticate you.</error></hash>", 0, 97},
        {12, "sohu", 401, "{}", 0, PvInetErrorCode::CredentialsRefused},
        {1, "twitter", 200, "<?xml version=\"1.0\"?><user><screen_name>me</screen_name></user>", 0, 96},
        {1, "twitter", 200, "", 0, 106},
    };
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        peer.reset();
        peer.credentials(QJsonObject{{consumerKey(c.code), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
        const QString kind = QString::fromLatin1(c.kind);
        peer.reply(kind, QStringLiteral("GET"), QStringLiteral("/users/show"), QString::fromUtf8(c.body),
                   QJsonObject{{"status", c.httpStatus}});
        auto api = client(c.code);
        TPvMBMicroBlogShowUserRec request;
        // The id asked for differs from the ids in the replies. The result is thus judged by what
        // the reply contains and not by a comparison with the request.
        request.Url = peer.address(kind) + QStringLiteral("/users/show?id=7");
        TPvMBMicroBlogShowUserResultRec result;
        api->ShowUser(request, result);
        const auto s = status(*api);
        EXPECT_EQ(result.UserFound, c.found);
        EXPECT_EQ(s.Success, c.errorCode == 0) << s.ErrorMessage.toStdString();
        // The error code is looked at for failing rows only, as nothing is promised about its
        // value after a success.
        if (c.errorCode != 0) {
            EXPECT_EQ(s.ErrorCode, c.errorCode);
        }
        const QJsonArray log = requests();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0].toObject()["method"].toString(), QStringLiteral("GET"));
        EXPECT_TRUE(log[0].toObject()["oauth"].toObject()["valid"].toBool());
    }
}

// One reply to a follow request and its outcome. In the table, relation 4 stands for a new follow,
// 5 for a user who was already followed, and 2 goes with each failed row. Already following counts
// as success.
struct FollowCase {
    int code;
    const char* kind;
    int httpStatus;
    const char* body;
    int relation;
    bool success;
    const char* field; // the form field carrying the user, nullptr: no body
};

// Services report "already following" in different ways, and the client has to turn them all into
// relation 5. The hard part is keeping real failures out of it.
TEST_F(OAuthClient, FollowingReadsAlreadyFollowingFromTheHttpStatus)
{
    const QString user = QStringLiteral("a&b=c%d+e 中");
    const char* xmlUser = "<?xml version=\"1.0\"?><user><id>77</id><screen_name>x</screen_name></user>";
    // Sina signals the repeat with HTTP 403 and Sohu with 400, while Fanfou sends status 200 and
    // says it in the error text. The same numbers inside the body of a 200 reply must not count:
    // Sohu's "400 bad" gives relation 2 and a failure.
    const FollowCase cases[] = {
        {8, "sina", 200, xmlUser, 4, true, "id"},
        {8, "sina", 403, "<?xml version=\"1.0\"?><hash><error>already</error></hash>", 5, true, "id"},
        // A "403" inside an accepted reply's error text is no status: the request failed.
        {8, "sina", 200, "<?xml version=\"1.0\"?><hash><error_code>403</error_code><error>40303</error></hash>", 2, false, "id"},
        {8, "sina", 500, "oops", 2, false, "id"},
        {12, "sohu", 400, "{}", 5, true, nullptr},
        {12, "sohu", 200, R"({"error": "400 bad"})", 2, false, nullptr},
        {12, "sohu", 200, R"({"id": "9"})", 4, true, nullptr},
        {3, "fanfou", 200, "<?xml version=\"1.0\"?><hash><error>已经是你关注的人了</error></hash>", 5, true, nullptr},
        {1, "twitter", 200, xmlUser, 4, true, nullptr},
        {1, "twitter", 403, "<?xml version=\"1.0\"?><hash><error>Could not follow user: x is already on your list.</error></hash>",
         5, true, nullptr},
        // A refused login is no answer about the user.
        {1, "twitter", 401, "<?xml version=\"1.0\"?><hash><error>Could not authenticate you.</error></hash>", 2, false,
         nullptr},
        {10, "tencent", 200, "<root><ret>0</ret><msg>ok</msg></root>", 4, true, "name"},
        {11, "netease", 200, R"({"id": "9", "screen_name": "x"})", 4, true, "screen_name"},
        {13, "plurk", 200, R"({"success_text": "ok"})", 4, true, "user_id"},
    };
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        peer.reset();
        peer.credentials(QJsonObject{{consumerKey(c.code), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
        const QString kind = QString::fromLatin1(c.kind);
        peer.reply(kind, QStringLiteral("POST"), QStringLiteral("/friendships/create"), QString::fromUtf8(c.body),
                   QJsonObject{{"status", c.httpStatus}});
        auto api = client(c.code);
        TPvMBMicroBlogFriendShipCreateRec request;
        request.Url = peer.address(kind) + QStringLiteral("/friendships/create");
        // The target is set for every row, even where the service takes no user in the form. In
        // those rows the client must leave it out and send an empty body.
        request.Target = user;
        TPvMBMicroBlogFriendShipCreateResultRec result;
        api->FriendShipCreate(request, result);
        EXPECT_EQ(result.Relation, c.relation);
        EXPECT_EQ(status(*api).Success, c.success) << status(*api).ErrorMessage.toStdString();
        const QJsonArray log = requests();
        ASSERT_EQ(log.size(), 1);
        const QJsonObject post = log[0].toObject();
        EXPECT_TRUE(post["oauth"].toObject()["valid"].toBool()) << QJsonDocument(post).toJson().toStdString();
        if (c.field) {
            EXPECT_EQ(post["form"].toObject()[QString::fromLatin1(c.field)].toString(), user);
        } else {
            EXPECT_TRUE(post["body"].toString().isEmpty());
        }
        // Plurk needs a second field next to the user id, which says that the user is to be
        // followed.
        if (c.code == 13) {
            EXPECT_EQ(post["form"].toObject()["follow"].toString(), QStringLiteral("true"));
        }
    }
}

// One answer to a friendship query and the value that must be read from it, 1 or 0.
struct ExistsCase {
    int code;
    const char* kind;
    const char* body;
    int exists;
};

TEST_F(OAuthClient, FriendshipExistsReadsEachServicesAnswer)
{
    // Tencent's isidol alone is not enough: with isfans false the answer is 0, and with both true
    // it is 1. For Sohu and NetEase the following flag of the source decides, so a target who
    // follows the source still gives 0.
    const ExistsCase cases[] = {
        {1, "twitter", "<?xml version=\"1.0\"?><relationship><source><friends>true</friends></source></relationship>", 1},
        {1, "twitter", "<?xml version=\"1.0\"?><relationship><source><friends>false</friends></source></relationship>", 0},
        {10, "tencent", "<root><ret>0</ret><msg>ok</msg><data><u><isidol>true</isidol><isfans>true</isfans></u></data></root>", 1},
        {10, "tencent", "<root><ret>0</ret><msg>ok</msg><data><u><isidol>true</isidol><isfans>false</isfans></u></data></root>", 0},
        {12, "sohu", R"({"source": {"following": true}, "target": {"following": false}})", 1},
        {11, "netease", R"({"source": {"following": false}, "target": {"following": true}})", 0},
    };
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        peer.reset();
        peer.credentials(QJsonObject{{consumerKey(c.code), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
        const QString kind = QString::fromLatin1(c.kind);
        peer.reply(kind, QStringLiteral("GET"), QStringLiteral("/friendships/show"), QString::fromUtf8(c.body));
        auto api = client(c.code);
        TPvMBMicroBlogFriendShipExistsRec request;
        // The address already has query parameters. OAuth 1.0 signs these too, so the valid flag
        // below also proves that the client includes them in the signature.
        request.Url = peer.address(kind) + QStringLiteral("/friendships/show?a=1&b=2");
        TPvMBMicroBlogFriendShipExistsResultRec result;
        api->FriendShipExists(request, result);
        EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
        EXPECT_EQ(result.Exists, c.exists);
        ASSERT_EQ(requests().size(), 1);
        EXPECT_TRUE(requests()[0].toObject()["oauth"].toObject()["valid"].toBool());
    }
}

// Runs five changing calls one after the other against the same peer. Each block starts the peer
// afresh, makes one call and then checks both the parsed reply and the form that was sent.
TEST_F(OAuthClient, UnfollowFavouriteAndBlockSendTheirFormsAndReadTheReply)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    const QString odd = QStringLiteral("u&1=2 中");
    // Reads the log for the common checks. The ASSERT leaves only this lambda when it fails, so
    // the calling block carries on after it.
    const auto expectOneSignedPost = [&](const char* field, const QString& value) {
        const QJsonArray log = requests();
        ASSERT_EQ(log.size(), 1);
        const QJsonObject post = log[0].toObject();
        EXPECT_EQ(post["method"].toString(), QStringLiteral("POST"));
        EXPECT_TRUE(post["oauth"].toObject()["valid"].toBool()) << QJsonDocument(post).toJson().toStdString();
        EXPECT_EQ(post["form"].toObject()[QString::fromLatin1(field)].toString(), value);
    };
    // Resets the peer, registers the credentials and queues one reply, then returns the full
    // address for the request. It has to run before the call in its block, because it throws away
    // the earlier log and replies.
    const auto start = [&](int code, const char* kind, const char* path, const char* body) {
        peer.reset();
        peer.credentials(QJsonObject{{consumerKey(code), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
        peer.reply(QString::fromLatin1(kind), QStringLiteral("POST"), QString::fromLatin1(path), QString::fromUtf8(body));
        return peer.address(QString::fromLatin1(kind)) + QString::fromLatin1(path);
    };
    {
        SCOPED_TRACE("unfollow");
        TPvMBMicroBlogFriendShipDestroyRec request;
        request.Url = start(11, "netease", "/friendships/destroy", R"({"id": "9", "screen_name": "x"})");
        request.Target = odd;
        TPvMBMicroBlogFriendShipDestroyResultRec result;
        auto api = client(11);
        api->FriendShipDestroy(request, result);
        EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
        EXPECT_EQ(result.Relation, 1);
        EXPECT_EQ(result.User.User.Id, QStringLiteral("9"));
        // NetEase takes the target as user_id when unfollowing, although the follow request above
        // sends it as screen_name. The odd characters must arrive intact here too.
        expectOneSignedPost("user_id", odd);
    }
    {
        SCOPED_TRACE("favourite on Tencent Weibo");
        TPvMBMicroBlogFavoritesCreateRec request;
        request.Url = start(10, "tencent", "/fav/add", "<root><ret>0</ret><msg>ok</msg><data><id>51</id><text>fav</text></data></root>");
        request.StatusId = QStringLiteral("51");
        TPvMBMicroBlogFavoritesCreateResultRec result;
        auto api = client(10);
        api->FavoritesCreate(request, result);
        EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
        EXPECT_EQ(result.Status.Id, QStringLiteral("51"));
        expectOneSignedPost("id", QStringLiteral("51"));
    }
    {
        SCOPED_TRACE("unfavourite on Plurk");
        TPvMBMicroBlogFavoritesDestroyRec request;
        request.Url = start(13, "plurk", "/fav/del", R"({"success_text": "ok"})");
        request.StatusId = QStringLiteral("51");
        TPvMBMicroBlogFavoritesDestroyResultRec result;
        auto api = client(13);
        api->FavoritesDestroy(request, result);
        EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
        // Plurk expects a list of ids written as a JSON array, so the single id 51 is sent as
        // [51].
        expectOneSignedPost("ids", QStringLiteral("[51]"));
    }
    {
        SCOPED_TRACE("block on NetEase Weibo");
        TPvMBMicroBlogBlocksCreateRec request;
        request.Url = start(11, "netease", "/blocks/create", R"({"id": "9", "screen_name": "x"})");
        request.UserId = odd;
        TPvMBMicroBlogBlocksCreateResultRec result;
        auto api = client(11);
        api->BlocksCreate(request, result);
        EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
        EXPECT_EQ(result.User.User.Id, QStringLiteral("9"));
        expectOneSignedPost("user_id", odd);
    }
    {
        SCOPED_TRACE("unblock refused");
        TPvMBMicroBlogBlocksDestroyRec request;
        // A ret other than 0 is a refusal, even though it comes as an ordinary reply. The request
        // itself was properly signed and sent, which the last check of the block confirms.
        request.Url = start(10, "tencent", "/blocks/destroy", "<root><ret>3</ret><msg></msg></root>");
        request.UserId = QStringLiteral("n7");
        TPvMBMicroBlogBlocksDestroyResultRec result;
        auto api = client(10);
        api->BlocksDestroy(request, result);
        EXPECT_FALSE(status(*api).Success);
        // A refused call must leave the user record empty, so that a caller cannot take it for the
        // user who was unblocked.
        EXPECT_TRUE(result.User.User.Id.isEmpty());
        expectOneSignedPost("name", QStringLiteral("n7"));
    }
}

// One row for each service in the comment test. The id is the value expected in idField, and it
// may be that of the comment or that of the status.
struct CommentCase {
    int code;
    const char* kind;
    const char* reply;
    const char* textField;
    const char* idField;
    const char* id;
};

// First replies to comments on four services, then deletes comments, including cases where the
// delete fails or is not even sent.
TEST_F(OAuthClient, CommentsAreRepliedAndDeleted)
{
    const QString text = QStringLiteral("a&b=c%d+e 中文");
    const CommentCase cases[] = {
        {8, "sina", "<?xml version=\"1.0\"?><comment><id>c9</id><text>x</text></comment>", "comment", "cid", "c1"},
        {10, "tencent", "<root><ret>0</ret><msg>ok</msg><data><id>c9</id><text>x</text></data></root>", "content", "reid", "s1"},
        {11, "netease", R"({"id": "c9", "text": "x"})", "status", "id", "c1"},
        {12, "sohu", R"({"id": "c9", "text": "x"})", "comment", "id", "s1"},
    };
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        peer.reset();
        peer.credentials(QJsonObject{{consumerKey(c.code), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
        const QString kind = QString::fromLatin1(c.kind);
        peer.reply(kind, QStringLiteral("POST"), QStringLiteral("/comments/reply"), QString::fromUtf8(c.reply));
        auto api = client(c.code);
        TPvMBMicroBlogReplyCommentRec request;
        request.Url = peer.address(kind) + QStringLiteral("/comments/reply");
        request.StatusId = QStringLiteral("s1");
        // Tencent and Sohu get no comment id, so their reply has to refer to the status s1. The
        // other rows set both ids, and there the comment id c1 must win.
        request.CommentId = c.code == 10 || c.code == 12 ? QString() : QStringLiteral("c1");
        request.Text = text;
        TPvMBMicroBlogReplyCommentResultRec result;
        api->ReplyComment(request, result);
        EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
        // The new comment's id differs from both ids in the request, so a client that merely
        // echoed one of them would fail here.
        EXPECT_EQ(result.Comment.Comment.Id, QStringLiteral("c9"));
        const QJsonArray log = requests();
        ASSERT_EQ(log.size(), 1);
        const QJsonObject form = log[0].toObject()["form"].toObject();
        EXPECT_EQ(form[QString::fromLatin1(c.textField)].toString(), text);
        EXPECT_EQ(form[QString::fromLatin1(c.idField)].toString(), QString::fromLatin1(c.id));
        EXPECT_TRUE(log[0].toObject()["oauth"].toObject()["valid"].toBool());
    }

    // Both the number of requests and the result are fixed, because a delete can fail after being
    // sent or without sending anything.
    struct DeleteCase {
        int code;
        const char* kind;
        const char* reply;
        int requests;
        int deleted;
    };
    // Sina's HTML page with status 200 shows a delete that was sent but not confirmed: one
    // request, nothing deleted.
    const DeleteCase deletes[] = {
        {8, "sina", "<?xml version=\"1.0\"?><comment><id>c9</id></comment>", 1, 1},
        {8, "sina", "<html>busy</html>", 1, 0},
        {12, "sohu", R"({"id": "c9"})", 1, 1},
        // Elsewhere nothing is sent, and nothing can have been deleted.
        {1, "twitter", "", 0, 0},
    };
    for (const auto& d : deletes) {
        SCOPED_TRACE(d.reply);
        peer.reset();
        peer.credentials(QJsonObject{{consumerKey(d.code), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
        const QString kind = QString::fromLatin1(d.kind);
        // A reply is queued for Twitter as well. The count of 0 requests thus shows that the
        // client held back, and not that the peer had no answer ready.
        peer.reply(kind, QStringLiteral("POST"), QStringLiteral("/comments/destroy/c9"), QString::fromUtf8(d.reply));
        auto api = client(d.code);
        TPvMBMicroBlogDeleteCommentRec request;
        request.Url = peer.address(kind) + QStringLiteral("/comments/destroy/c9");
        TPvMBMicroBlogDeleteCommentResultRec result;
        api->DeleteComment(request, result);
        EXPECT_EQ(result.Deleted, d.deleted);
        // Success and Deleted must agree in every row, so a call that deleted nothing may not
        // report success.
        EXPECT_EQ(status(*api).Success, d.deleted == 1);
        EXPECT_EQ(requests().size(), d.requests);
    }
}

// One row for each kind of message reply. The recipient goes into a differently named field on
// several services, so the name is part of the row.
struct MessageCase {
    int code;
    const char* kind;
    const char* reply;
    const char* recipientField;
    const char* textField;
    bool success;
};

// Sends a message on five services, then deletes one on Sohu, where a single call of the client
// can take two requests.
TEST_F(OAuthClient, DirectMessagesAreSentAndDeleted)
{
    const QString text = QStringLiteral("a&b=c%d+e 中文");
    const QString to = QStringLiteral("u&x=1 中");
    const MessageCase cases[] = {
        {1, "twitter", "<?xml version=\"1.0\"?><direct_message><id>m9</id><text>x</text></direct_message>", "user", "text", true},
        {8, "sina", "<?xml version=\"1.0\"?><direct_message><id>m9</id><text>x</text></direct_message>", "user_id", "text", true},
        {11, "netease", R"({"id": "m9", "text": "x"})", "user", "text", true},
        {12, "sohu", R"({"id": "m9", "text": "x"})", "user", "text", true},
        // Sohu Weibo answers a message to a non-follower with nothing.
        {12, "sohu", "", "user", "text", false},
        {13, "plurk", R"({"plurk_id": "m9", "content": "x", "owner_id": "5"})", "limited_to", "content", true},
    };
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        peer.reset();
        peer.credentials(QJsonObject{{consumerKey(c.code), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
        const QString kind = QString::fromLatin1(c.kind);
        peer.reply(kind, QStringLiteral("POST"), QStringLiteral("/direct_messages/new"), QString::fromUtf8(c.reply));
        auto api = client(c.code);
        TPvMBMicroBlogDirectMessagessRec request;
        request.Url = peer.address(kind) + QStringLiteral("/direct_messages/new");
        request.Recipient = to;
        request.Text = text;
        TPvMBMicroBlogDirectMessagesResultRec result;
        api->SendDirectMessage(request, result);
        EXPECT_EQ(status(*api).Success, c.success) << status(*api).ErrorMessage.toStdString();
        // Sohu's empty reply carries no explanation, so the client has to supply one: the text
        // says that the recipient must be one of your own followers.
        if (!c.success) {
            EXPECT_EQ(status(*api).ErrorMessage, QStringLiteral("发送对象必须是自己的粉丝"));
        }
        const QJsonArray log = requests();
        ASSERT_EQ(log.size(), 1);
        const QJsonObject form = log[0].toObject()["form"].toObject();
        const QString sentTo = form[QString::fromLatin1(c.recipientField)].toString();
        // Plurk takes the recipients as a bracketed list, so the recipient is wrapped in [ and ].
        // It is not quoted or changed in any other way.
        EXPECT_EQ(sentTo, c.code == 13 ? u'[' + to + u']' : to);
        EXPECT_EQ(form[QString::fromLatin1(c.textField)].toString(), text);
        EXPECT_TRUE(log[0].toObject()["oauth"].toObject()["valid"].toBool());
        // Plurk's reply names the owner but not the recipient. The client must fill the recipient
        // in from the request, not from owner_id, which is 5 here.
        if (c.code == 13) {
            EXPECT_EQ(result.Message.Recipient.Id, to);
        }
    }

    SCOPED_TRACE("Sohu Weibo deletes a received message on the second try");
    peer.reset();
    peer.credentials(QJsonObject{{consumerKey(12), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
    // Two replies for one path: the first holds a 404 code in its document, the second the deleted
    // message. The client has to take the first as "not found here" and try again.
    peer.reply(QStringLiteral("sohu"), QStringLiteral("POST"), QStringLiteral("/direct_messages/destroy/m9"),
               QStringLiteral("<hash><code>404</code></hash>"));
    peer.reply(QStringLiteral("sohu"), QStringLiteral("POST"), QStringLiteral("/direct_messages/destroy/m9"),
               QStringLiteral(R"({"id": "m9"})"));
    auto api = client(12);
    TPvMBMicroBlogDestroyDirectMessasgeRec request;
    request.Url = peer.address(QStringLiteral("sohu")) + QStringLiteral("/direct_messages/destroy/m9");
    TPvMBMicroBlogDestroyDirectMessasgeResultRec result;
    api->DestroyDirectMessasge(request, result);
    EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
    EXPECT_EQ(result.Deleted, 1);
    const QJsonArray log = requests();
    ASSERT_EQ(log.size(), 2);
    // The address passed in has no type, so the client adds it: first out for sent messages, then
    // in for received ones. Both requests must verify, so the type has to be in place before
    // signing.
    EXPECT_EQ(log[0].toObject()["query"].toObject()["type"].toString(), QStringLiteral("out"));
    EXPECT_EQ(log[1].toObject()["query"].toObject()["type"].toString(), QStringLiteral("in"));
    for (const auto& entry : log)
        EXPECT_TRUE(entry.toObject()["oauth"].toObject()["valid"].toBool());
}

// Builds one page of users with consecutive ids and the cursor of the next page. For example,
// first 1, count 2 and cursor c2 give users 1 and 2 followed by c2. An empty cursor marks the last
// page.
QString xmlUsers(int first, int count, const QString& cursor)
{
    QString body = QStringLiteral("<?xml version=\"1.0\"?><users>");
    for (int i = first; i < first + count; ++i)
        body += QStringLiteral("<user><id>%1</id><screen_name>u%1</screen_name></user>").arg(i);
    return body + QStringLiteral("<next_cursor>%1</next_cursor></users>").arg(cursor);
}

// Builds one page of Tencent users without any cursor. First 31 and count 15 give the names n31 to
// n45.
QString tencentUsers(int first, int count)
{
    QString body = QStringLiteral("<root><ret>0</ret><msg>ok</msg><data>");
    for (int i = first; i < first + count; ++i)
        body += QStringLiteral("<info><name>n%1</name></info>").arg(i);
    return body + QStringLiteral("</data></root>");
}

// Checks the two ways of walking a user list: by a cursor taken from the previous page, and by a
// start index that grows with the users already read.
TEST_F(OAuthClient, UserListsFollowCursorsAndPages)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    struct Case {
        int code;
        const char* kind;
        const char* url;
        QStringList pages;
        int count;
        int users;
        // Comparing this list with the log fixes the number of requests as well as their order.
        QStringList sent; // the paging value of each request
        const char* param;
    };
    // The first request sends the cursor -1. Twitter's list ends at an empty cursor, so the third
    // queued page with user 9 must never be asked for. A count of 3 cuts the four users down to
    // three. On Sina a next cursor of 0 ends the list.
    const Case cases[] = {
        {1, "twitter", "/friends.xml?cursor=%s", {xmlUsers(1, 2, "c2"), xmlUsers(3, 2, ""), xmlUsers(9, 1, "")}, 0, 4,
         {"-1", "c2"}, "cursor"},
        {1, "twitter", "/friends.xml?cursor=%s", {xmlUsers(1, 2, "c2"), xmlUsers(3, 2, "")}, 3, 3, {"-1", "c2"}, "cursor"},
        {8, "sina", "/friends.xml?cursor=%s", {xmlUsers(1, 2, "7"), xmlUsers(3, 2, "0")}, 0, 4, {"-1", "7"}, "cursor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        peer.reset();
        peer.credentials(QJsonObject{{consumerKey(c.code), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
        const QString kind = QString::fromLatin1(c.kind);
        const QString url = QString::fromLatin1(c.url);
        // Replies are registered by path alone, so the query is cut off: /friends.xml?cursor=%s
        // becomes /friends.xml.
        for (const QString& body : c.pages)
            peer.reply(kind, QStringLiteral("GET"), url.left(url.indexOf(u'?')), body);
        auto api = client(c.code);
        TPvMBMicroBlogGetFriendsRec request;
        request.Url = peer.address(kind) + url;
        request.Count = c.count;
        TPvMBMicroBlogGetFriendsResultRec result;
        api->GetFriends(request, result);
        EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
        EXPECT_EQ(result.Users.size(), c.users);
        const QJsonArray log = requests();
        QStringList sent;
        for (const auto& entry : log) {
            sent << entry.toObject()["query"].toObject()[QString::fromLatin1(c.param)].toString();
            EXPECT_TRUE(entry.toObject()["oauth"].toObject()["valid"].toBool());
        }
        EXPECT_EQ(sent, c.sent);
    }

    SCOPED_TRACE("Tencent Weibo: 45 followers come in pages of 30");
    peer.reset();
    peer.credentials(QJsonObject{{consumerKey(10), kConsumerSecret}}, QJsonObject{{kToken, kTokenSecret}});
    peer.reply(QStringLiteral("tencent"), QStringLiteral("GET"), QStringLiteral("/fanslist"), tencentUsers(1, 30));
    // A page of 15 is shorter than the 30 asked for, which tells the client that the list has
    // ended. Two requests must be enough, with start indexes 0 and 30.
    peer.reply(QStringLiteral("tencent"), QStringLiteral("GET"), QStringLiteral("/fanslist"), tencentUsers(31, 15));
    auto api = client(10);
    TPvMBMicroBlogGetFollowersRec request;
    request.Url = peer.address(QStringLiteral("tencent")) + QStringLiteral("/fanslist?format=xml&reqnum=30&startindex=%d");
    TPvMBMicroBlogGetFollowersResultRec result;
    api->GetFollowers(request, result);
    EXPECT_TRUE(status(*api).Success) << status(*api).ErrorMessage.toStdString();
    EXPECT_EQ(result.Users.size(), 45);
    const QJsonArray log = requests();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].toObject()["query"].toObject()["startindex"].toString(), QStringLiteral("0"));
    EXPECT_EQ(log[1].toObject()["query"].toObject()["startindex"].toString(), QStringLiteral("30"));
}

// A service that keeps sending pages must not hold the client for ever. After about 500 rounds the
// call has to give up with an error.
TEST_F(OAuthClient, ListingsThatNeverEndStopAtTheGuard)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    struct Case {
        const char* name;
        int requests; // the status listing counts the page it has sent
        // Queues its own endless reply and makes one listing call. It has to run after the peer is
        // reset, or the reply would be lost.
        std::function<bool(TPvJMicroBlogOAuthApi&)> run; // answers whether the list was emptied
    };
    const Case cases[] = {
        {"GetUserStatus", 501,
         [&](TPvJMicroBlogOAuthApi& api) {
             // The repeat option lets this one reply serve hundreds of requests, so the status
             // list never meets an empty page.
             peer.reply(QStringLiteral("twitter"), QStringLiteral("GET"), QStringLiteral("/home.xml"),
                        QStringLiteral("<?xml version=\"1.0\"?><statuses><status><id>{n}</id></status></statuses>"),
                        QJsonObject{{"repeat", true}});
             TPvMBMicroBlogGetUserStatusRec request;
             request.Url = peer.address(QStringLiteral("twitter")) + QStringLiteral("/home.xml?page=%d");
             TPvMBMicroBlogGetUserStatusResultRec result;
             api.GetUserStatus(request, result);
             // Here the collected entries are thrown away, unlike the failed page test, where the
             // earlier pages are kept.
             return result.Statuses.isEmpty();
         }},
        {"GetFollowers", 500,
         [&](TPvJMicroBlogOAuthApi& api) {
             // The cursor in this reply is neither empty nor 0, so the client never sees the usual
             // end of a list.
             peer.reply(QStringLiteral("sina"), QStringLiteral("GET"), QStringLiteral("/followers.xml"),
                        QStringLiteral("<?xml version=\"1.0\"?><users><user><id>{n}</id></user><next_cursor>{n}</next_cursor></users>"),
                        QJsonObject{{"repeat", true}});
             TPvMBMicroBlogGetFollowersRec request;
             request.Url = peer.address(QStringLiteral("sina")) + QStringLiteral("/followers.xml?cursor=%s");
             TPvMBMicroBlogGetFollowersResultRec result;
             api.GetFollowers(request, result);
             return result.Users.isEmpty();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.reset();
        // Both consumer keys are registered because the rows use different clients, Twitter for
        // the statuses and Sina for the followers.
        peer.credentials(QJsonObject{{consumerKey(1), kConsumerSecret}, {consumerKey(8), kConsumerSecret}},
                         QJsonObject{{kToken, kTokenSecret}});
        // QByteArray makes this compare the text. Comparing two const char pointers with == would
        // compare addresses instead.
        auto api = client(QByteArray(c.name) == "GetFollowers" ? 8 : 1);
        EXPECT_TRUE(c.run(*api));
        const auto s = status(*api);
        EXPECT_FALSE(s.Success);
        // Both listings report a count of 501, although the followers call has sent only 500
        // requests by then. The name in the message must be that of the listing that ran.
        EXPECT_TRUE(s.ErrorMessage.startsWith(QStringLiteral("MicroBlog %1 Circle Count: 501; Link: ").arg(QLatin1String(c.name))))
            << s.ErrorMessage.left(200).toStdString();
        // The message includes the link of the request, so the signature parameters have to be
        // kept out of it. Otherwise they would end up wherever the error text is shown or logged.
        EXPECT_FALSE(s.ErrorMessage.contains(QStringLiteral("oauth_signature")));
        EXPECT_EQ(requests().size(), c.requests);
    }
}

} // namespace
