/*
 * Checks TPvJIndyCaller, and the clients built on it, against a local Python server whose echo
 * replies show what was really sent. Tests that call http directly see transport failures as
 * exceptions and also read them from the status record. Tests that go through TTestClient expect
 * an empty result and a filled status instead. The last test runs without the fixture, because the
 * fixture's SetUp loads the very library that must be absent there.
 */
#include "WebClientFixture.h"

#include <QBuffer>
#include <QJsonArray>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

class Wrapper : public ::testing::Test {
protected:
    void SetUp() override
    {
        pvtest::loadInetService();
        server = std::make_unique<pvtest::PythonPeer>(pvtest::serverScript());
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
    }
    QString url(const QString& path) const { return server->baseUrl() + path; }
    static QJsonObject json(const QByteArray& raw) { return QJsonDocument::fromJson(raw).object(); }
    // A header that was not sent comes back as an empty string, so isEmpty() on the result is how
    // the tests prove absence.
    static QString header(const QJsonObject& echo, const char* name)
    {
        return echo[QStringLiteral("headers")].toObject()[QLatin1String(name)].toString();
    }
    TPvLkExecutionStatusRec status()
    {
        TPvLkExecutionStatusRec st;
        http.GetExecutionStatus(st);
        return st;
    }

    std::unique_ptr<pvtest::PythonPeer> server;
    TPvJIndyCaller http;
};

TEST_F(Wrapper, BrowserProfileGetsDecodedReplies)
{
    http.SetRequestType(1);
    http.SetURL(url(QStringLiteral("/echo")));
    QByteArray raw;
    http.Get(raw);
    const QJsonObject e = json(raw);
    EXPECT_EQ(header(e, "user-agent"), QStringLiteral("Parvane Larkspan(compatible; MSIE 6.0; Windows NT 5.1)"));
    EXPECT_EQ(header(e, "accept-encoding"), QStringLiteral("gzip, deflate, identity"));
    // The reply must arrive unpacked: the 16-character phrase repeated 100 times, 1600 bytes in
    // all.
    http.SetURL(url(QStringLiteral("/gzip")));
    http.Get(raw);
    EXPECT_EQ(raw, QByteArray("compressed text ").repeated(100));
    EXPECT_TRUE(status().Success);
}

TEST_F(Wrapper, PostFollowsA302WithTheSameBody)
{
    // The encoded %3F and %3D keep the query with the redirect target, so the final address is
    // /echo?at=new.
    http.SetURL(url(QStringLiteral("/redirect?to=/echo%3Fat%3Dnew")));
    QByteArray raw;
    http.PostRawData(QByteArray("a=1&b=2"), raw);
    const QJsonObject e = json(raw);
    EXPECT_EQ(e[QStringLiteral("method")].toString(), QStringLiteral("POST"));
    EXPECT_EQ(QByteArray::fromHex(e[QStringLiteral("body_hex")].toString().toLatin1()), QByteArray("a=1&b=2"));
    EXPECT_EQ(http.URL(), url(QStringLiteral("/echo?at=new")));
    http.Get(raw); // later requests go to the new address
    EXPECT_EQ(json(raw)[QStringLiteral("path")].toString(), QStringLiteral("/echo?at=new"));
}

TEST_F(Wrapper, RedirectsAreBoundedAndLeaveCredentialsBehind)
{
    QString chain = QStringLiteral("/echo");
    // Each pass encodes the whole previous chain again, so every hop peels off one layer. Six
    // passes give six redirects before /echo, one more than the caller follows.
    for (int i = 0; i < 6; ++i)
        chain = QStringLiteral("/redirect?to=") + QString::fromLatin1(QUrl::toPercentEncoding(chain));
    http.SetURL(url(chain));
    QByteArray raw;
    EXPECT_THROW(http.Get(raw), pv::ETransportError);
    EXPECT_EQ(status().ErrorClass, QStringLiteral("EPvRedirectError"));
    EXPECT_FALSE(status().Success);

    // Five hops are fine.
    chain = QStringLiteral("/echo");
    for (int i = 0; i < 5; ++i)
        chain = QStringLiteral("/redirect?to=") + QString::fromLatin1(QUrl::toPercentEncoding(chain));
    http.SetURL(url(chain));
    EXPECT_NO_THROW(http.Get(raw));

    // Another host name for the same server: the Authorization line stays behind.
    QStringList extra{QStringLiteral("Authorization: OAuth secret"), QStringLiteral("X-Keep: 1")};
    TPvJCustomHeaderRec h;
    h.ExtraHeaders = &extra;
    http.SetCustomHeader(h);
    http.SetURL(url(QStringLiteral("/echo")));
    http.Get(raw);
    EXPECT_EQ(header(json(raw), "authorization"), QStringLiteral("OAuth secret"));
    const QString other = QStringLiteral("http://localhost:%1/echo").arg(server->port());
    http.SetURL(url(QStringLiteral("/redirect?to=") + QString::fromLatin1(QUrl::toPercentEncoding(other))));
    http.Get(raw);
    const QJsonObject moved = json(raw);
    EXPECT_TRUE(header(moved, "authorization").isEmpty());
    EXPECT_EQ(header(moved, "x-keep"), QStringLiteral("1"));
}

TEST_F(Wrapper, RetryOnceRepeatsExactlyOnce)
{
    // With fail=1 the first request fails and the repeat is answered, hence "ok after 2". The flag
    // is used up by this and must be set again for the next call.
    http.SetURL(url(QStringLiteral("/flaky?key=a&fail=1")));
    http.RetryOnce = true;
    QByteArray raw;
    http.Get(raw);
    EXPECT_EQ(raw, QByteArray("ok after 2"));
    EXPECT_FALSE(http.RetryOnce);

    // Two failures use up the first try and its single repeat. A third try would succeed and run
    // into FAIL().
    http.SetURL(url(QStringLiteral("/flaky?key=b&fail=2")));
    http.RetryOnce = true;
    try {
        http.Get(raw);
        FAIL() << "no failure";
    } catch (const pv::ETransportError& e) {
        EXPECT_EQ(e.className(), QStringLiteral("EPvHTTPProtocolException"));
    }
    EXPECT_FALSE(status().Success);
    EXPECT_EQ(status().ErrorCode, 98);
    EXPECT_TRUE(status().ErrorMessage.startsWith(QStringLiteral("HTTP 503")));
    // raw still held "ok after 2" from the first half, so a failed request must empty the buffer.
    EXPECT_TRUE(raw.isEmpty());
}

TEST_F(Wrapper, RangeProfileAndMethodOverrides)
{
    http.SetRequestType(3);
    // With a default header record, request type 3 sends neither a Range nor a User-Agent line.
    http.SetCustomHeader(TPvJCustomHeaderRec{});
    http.SetURL(url(QStringLiteral("/echo")));
    QByteArray raw;
    http.Get(raw);
    QJsonObject e = json(raw);
    EXPECT_TRUE(header(e, "range").isEmpty());
    EXPECT_TRUE(header(e, "user-agent").isEmpty());

    QStringList extra;
    TPvJCustomHeaderRec h;
    h.ExtraHeaders = &extra;
    http.SetCustomHeader(h);
    // Type 2 sends Put as a POST that names the real method in an override header; type 0 further
    // down sends a true PUT. The same extra list stays attached throughout, so an override line
    // left in it would show up in that later request.
    http.SetRequestType(2);
    http.Put(QByteArray("payload"), raw);
    e = json(raw);
    EXPECT_EQ(e[QStringLiteral("method")].toString(), QStringLiteral("POST"));
    EXPECT_EQ(header(e, "x-http-method-override"), QStringLiteral("PUT"));
    http.SetRequestType(6);
    EXPECT_TRUE(http.Delete());
    http.SetRequestType(0);
    http.SendPut(QByteArray("x"), false, raw);
    e = json(raw);
    EXPECT_EQ(e[QStringLiteral("method")].toString(), QStringLiteral("PUT"));
    EXPECT_TRUE(header(e, "x-http-method-override").isEmpty()); // override lines do not pile up
    EXPECT_TRUE(http.SendDelete(false));

    // Nothing is sent to these addresses; SetURL alone must switch Secure on for https and off
    // again for http.
    http.SetURL(QStringLiteral("https://x/"));
    EXPECT_TRUE(http.ProxyRec().Secure);
    http.SetURL(QStringLiteral("http://x/"));
    EXPECT_FALSE(http.ProxyRec().Secure);
}

TEST_F(Wrapper, AfterAbortNothingIsSent)
{
    http.SetURL(url(QStringLiteral("/echo")));
    // The abort comes before any request and holds for all later calls on this object. They return
    // without throwing: raw is emptied, Delete gives false and the status code is 4.
    http.Abort();
    QBuffer body;
    body.open(QIODevice::ReadWrite);
    body.write("data");
    QByteArray raw("stale");
    http.PutStream(&body, raw);
    EXPECT_TRUE(raw.isEmpty());
    http.Get(raw);
    EXPECT_FALSE(http.Delete());
    EXPECT_EQ(status().ErrorCode, 4);
    TPvJIndyCaller fresh;
    fresh.SetURL(url(QStringLiteral("/echo")));
    fresh.Get(raw);
    EXPECT_EQ(json(raw)[QStringLiteral("count")].toInt(), 1); // the aborted wrapper reached nobody
}

// One bad reply and the status expected from it; xml picks FetchXmlText over FetchJson.
struct BadReplyCase {
    const char* path;   // "CLOSED" for a port where nothing listens; "ABS:" for a whole address
    bool xml;
    int code;
    const char* errorClass;
};

// Every bad reply ends as a clear failure in the client's status; nothing escapes the operation.
TEST_F(Wrapper, BadInputBecomesAClearStatus)
{
    // Listening on port 0 lets the system pick a free port. The number is read before close(),
    // because a closed server reports port 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString closedUrl = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort());
    closed.close();
    // The code and the class are checked separately, as neither settles the other: 401 and 500
    // share a class but give 12 and 98, while an empty body is a parse error with 106 where
    // malformed text gives 0.
    const BadReplyCase cases[] = {
        {"/status/401", false, 12, "EPvHTTPProtocolException"},
        {"/status/403", false, 12, "EPvHTTPProtocolException"},
        {"/status/500", false, 98, "EPvHTTPProtocolException"},
        {"/truncated", false, 98, "EPvConnectionError"},
        {"/nothing", false, 106, "EPvConnectionClosed"},
        {"/raw?hex=7b2261223a", false, 0, "EPvParseError"},                                  // {"a":
        {"/raw?hex=7b2261223a2200ff22207d", false, 0, "EPvParseError"},                      // bad UTF-8 in JSON
        {"/raw?hex=", false, 106, "EPvParseError"},                                          // empty
        {"/raw?hex=3c613e3c2f623e", true, 0, "EPvParseError"},                               // <a></b>
        {"/raw?hex=3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d227574662d38223f3e3c613eff3c2f613e", true,
         0, "EPvParseError"},                                                                // non-UTF-8 XML
        {"CLOSED", false, 98, "EPvSocketError"},
        {"ABS:http//no-scheme", false, 98, "EPvURLError"},
        {"ABS:", false, 98, "EPvURLError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        // "ABS:" is cut off and the rest used as it stands, so a bare "ABS:" requests an empty
        // address. Other paths are put behind the server's base address.
        const QString target = path == QLatin1String("CLOSED") ? closedUrl
            : path.startsWith(QLatin1String("ABS:"))           ? path.mid(4)
                                                               : url(path);
        // A new client for each case keeps one failure's status from passing for the next one's.
        auto client = pv::makeIntf<pvtest::TTestClient>();
        if (c.xml)
            EXPECT_TRUE(client->FetchXmlText(target).isEmpty());
        else
            EXPECT_TRUE(client->FetchJson(target).isEmpty());
        TPvLkExecutionStatusRec st;
        client->GetExecutionStatus(st);
        EXPECT_FALSE(st.Success);
        EXPECT_EQ(st.ErrorCode, c.code) << st.ErrorMessage.toStdString();
        EXPECT_EQ(st.ErrorClass, QString::fromLatin1(c.errorClass)) << st.ErrorMessage.toStdString();
        EXPECT_FALSE(st.ErrorMessage.isEmpty());
    }
    // And a good reply after all that.
    auto client = pv::makeIntf<pvtest::TTestClient>();
    EXPECT_EQ(client->FetchJson(url(QStringLiteral("/echo")))[QStringLiteral("method")].toString(), QStringLiteral("GET"));
    TPvLkExecutionStatusRec st;
    client->GetExecutionStatus(st);
    EXPECT_TRUE(st.Success);
}

TEST_F(Wrapper, CancelFromAnotherThreadStopsARunningRequest)
{
    auto client = pv::makeIntf<pvtest::TTestClient>();
    // FetchJson blocks this thread, so the cancel has to come from another one; the pause gives
    // the request time to get under way.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        client->Cancel();
    });
    client->FetchJson(url(QStringLiteral("/slow?delay=20")));
    // Joined before the status is read, so Cancel has finished by then. A std::thread destroyed
    // while still joinable would end the whole process.
    canceller.join();
    TPvLkExecutionStatusRec st;
    client->GetExecutionStatus(st);
    EXPECT_EQ(st.ErrorCode, 4);
    EXPECT_EQ(st.ErrorClass, QStringLiteral("EPvAbortException"));
}

TEST_F(Wrapper, ProgressOfAClientReachesItsHandler)
{
    auto client = pv::makeIntf<pvtest::TTestClient>();
    QList<int> seen;
    client->SetOnProgress([&seen](int& p) { seen << p; });
    client->Http.SetURL(url(QStringLiteral("/bytes?n=3000000")));
    // The request goes straight to Http rather than through a Fetch call, so the test resets the
    // status itself.
    client->ResetExecutionStatus();
    QByteArray raw;
    client->Http.Get(raw);
    EXPECT_EQ(raw.size(), 3000000);
    // Must stop the test when it fails, since last() may not be called on an empty list.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), 100);
}

} // namespace

namespace {

// Without the transport library the operation fails with the binder's message, nothing more.
TEST(WrapperWithoutTransport, MissingLibraryIsAClearFailure)
{
    // The library counts as loaded for the whole process, so this test only does its work in a
    // process where no earlier test has loaded it.
    if (!pv::loadedServiceLibraries().isEmpty())
        GTEST_SKIP() << "the transport library is already loaded in this process";
    auto client = pv::makeIntf<pvtest::TTestClient>();
    EXPECT_TRUE(client->FetchJson(QStringLiteral("http://127.0.0.1:9/x")).isEmpty());
    TPvLkExecutionStatusRec st;
    client->GetExecutionStatus(st);
    EXPECT_FALSE(st.Success);
    // The exact text tells a missing library apart from a refused connection, which would also
    // give an empty result and a failed status.
    EXPECT_EQ(st.ErrorMessage, QStringLiteral("PvInetService cannot be loaded."));
}

} // namespace
