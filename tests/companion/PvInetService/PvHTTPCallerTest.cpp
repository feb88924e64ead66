#include "InetServiceFixture.h"
#include "common/TestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <thread>
#include "common/ProgramPath.h"

namespace {

const QString kScripts = pvtest::programPath(PV_TEST_SOURCE_DIR);

class HTTPCaller : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<pvtest::PythonPeer>(kScripts + QStringLiteral("/http_test_server.py"));
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
        caller = pvtest::bindInetExport<IPvHTTPCaller>("GetHTTPCaller");
        ASSERT_TRUE(caller);
        caller->ResetRequest();
    }
    QString url(const QString& path) const { return server->baseUrl() + path; }
    TPvLkExecutionStatusRec status()
    {
        TPvLkExecutionStatusRec st;
        caller->GetErrorStatus(st);
        return st;
    }
    QJsonObject getJson(const QString& path)
    {
        QByteArray body;
        EXPECT_TRUE(caller->Get(url(path), body)) << status().ErrorMessage.toStdString();
        return QJsonDocument::fromJson(body).object();
    }

    std::unique_ptr<pvtest::PythonPeer> server;
    pv::IntfPtr<IPvHTTPCaller> caller;
};

TEST_F(HTTPCaller, MethodsHeadersAndBodies)
{
    caller->SetUserAgent(QStringLiteral("TestAgent/1"));
    caller->SetAccept(QStringLiteral("application/json"));
    caller->SetAcceptLanguage(QStringLiteral("en-us"));
    caller->AddCustomHeaders({QStringLiteral("X-One: 1"), QStringLiteral("X-Bad: a\r\nX-Injected: 1")});
    QJsonObject e = getJson(QStringLiteral("/echo?a=1"));
    EXPECT_EQ(e[QStringLiteral("method")].toString(), QStringLiteral("GET"));
    const QJsonObject h = e[QStringLiteral("headers")].toObject();
    EXPECT_EQ(h[QStringLiteral("user-agent")].toString(), QStringLiteral("TestAgent/1"));
    EXPECT_EQ(h[QStringLiteral("accept")].toString(), QStringLiteral("application/json"));
    EXPECT_EQ(h[QStringLiteral("accept-language")].toString(), QStringLiteral("en-us"));
    EXPECT_EQ(h[QStringLiteral("x-one")].toString(), QStringLiteral("1"));
    EXPECT_FALSE(h.contains(QStringLiteral("x-injected")));
    EXPECT_FALSE(h.contains(QStringLiteral("range")));

    for (const bool put : {false, true}) {
        QByteArray payload("name=value&x=\xE4\xB8\xAD");
        QBuffer body(&payload);
        body.open(QIODevice::ReadOnly);
        body.seek(5);
        QBuffer reply;
        reply.open(QIODevice::ReadWrite);
        caller->SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
        caller->SetContentLength(payload.size());
        caller->SetSendFlag(false);
        const bool ok = put ? caller->Put(url(QStringLiteral("/echo")), &body, &reply)
                            : caller->Post(url(QStringLiteral("/echo")), &body, &reply);
        ASSERT_TRUE(ok) << status().ErrorMessage.toStdString();
        e = QJsonDocument::fromJson(reply.data()).object();
        EXPECT_EQ(e[QStringLiteral("method")].toString(), put ? QStringLiteral("PUT") : QStringLiteral("POST"));
        EXPECT_EQ(QByteArray::fromHex(e[QStringLiteral("body_hex")].toString().toLatin1()), payload);
        EXPECT_EQ(e[QStringLiteral("headers")].toObject()[QStringLiteral("content-type")].toString(),
                  QStringLiteral("application/x-www-form-urlencoded"));
    }
    // Text the client did not escape is escaped on the way; the PUT before leaves nothing behind on
    // the caller's next request.
    caller->ResetRequest();
    e = getJson(QString::fromUtf16(u"/echo?q=中文 x"));
    EXPECT_EQ(e[QStringLiteral("path")].toString(), QStringLiteral("/echo?q=%E4%B8%AD%E6%96%87%20x"));
    EXPECT_EQ(e[QStringLiteral("method")].toString(), QStringLiteral("GET"));
    EXPECT_TRUE(e[QStringLiteral("body_hex")].toString().isEmpty());
    EXPECT_FALSE(e[QStringLiteral("headers")].toObject().contains(QStringLiteral("content-type")));
    EXPECT_FALSE(e[QStringLiteral("headers")].toObject().contains(QStringLiteral("user-agent")));
    EXPECT_TRUE(caller->Delete(url(QStringLiteral("/echo"))));
    EXPECT_EQ(caller->GetResponseCode(), 200);
}

TEST_F(HTTPCaller, RangeAndDecodedBodies)
{
    caller->SetRangeStart(4);
    QByteArray body;
    ASSERT_TRUE(caller->Get(url(QStringLiteral("/range")), body));
    EXPECT_EQ(body, QByteArray("456789"));
    EXPECT_EQ(caller->GetResponseCode(), 206);

    caller->ResetRequest();
    caller->SetAcceptEncoding(QStringLiteral("gzip, deflate, identity"));
    ASSERT_TRUE(caller->Get(url(QStringLiteral("/gzip")), body));
    EXPECT_EQ(body, QByteArray("compressed text ").repeated(100));
    for (const char* path : {"/deflate?raw=0", "/deflate?raw=1"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(caller->Get(url(QString::fromLatin1(path)), body));
        EXPECT_EQ(body, QByteArray("deflated text ").repeated(100));
    }
}

struct FailureCase {
    const char* path;       // appended to the server's address unless absolute
    int code;
    const char* errorClass;
    int responseCode;
};

TEST_F(HTTPCaller, FailuresAreReportedWithClearCodes)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString closedUrl = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort());
    closed.close(); // nothing listens there any more

    const FailureCase cases[] = {
        {"/status/401", 12, "EPvHTTPProtocolException", 401},
        {"/status/403", 12, "EPvHTTPProtocolException", 403},
        {"/status/404", 98, "EPvHTTPProtocolException", 404},
        {"/status/500", 98, "EPvHTTPProtocolException", 500},
        {"/nothing", 106, "EPvConnectionClosed", 0},
        {"/truncated", 98, "EPvConnectionError", 200},
        {"/badgzip", 98, "EPvConnectionError", 200},
        {"CLOSED", 98, "EPvSocketError", 0},
        {"ABS:http://", 98, "EPvURLError", 0},
        {"ABS:ftp://127.0.0.1/file", 98, "EPvURLError", 0},
        {"ABS:not a url", 98, "EPvURLError", 0},
        {"ABS:http://exa mple.com/", 98, "EPvURLError", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        const QString target = path == QLatin1String("CLOSED") ? closedUrl
            : path.startsWith(QLatin1String("ABS:"))           ? path.mid(4)
                                                               : url(path);
        caller->ResetRequest();
        caller->SetAcceptEncoding(QStringLiteral("gzip"));
        QByteArray body("stale");
        EXPECT_FALSE(caller->Get(target, body));
        const TPvLkExecutionStatusRec st = status();
        EXPECT_FALSE(st.Success);
        EXPECT_EQ(st.ErrorCode, c.code) << st.ErrorMessage.toStdString();
        EXPECT_EQ(st.ErrorClass, QString::fromLatin1(c.errorClass)) << st.ErrorMessage.toStdString();
        EXPECT_FALSE(st.ErrorMessage.isEmpty());
        if (c.responseCode)
            EXPECT_EQ(caller->GetResponseCode(), c.responseCode);
    }

    // a request body that cannot be read ends the transfer with its own reason
    class UnreadableBody final : public QIODevice {
    public:
        UnreadableBody() { open(QIODevice::ReadOnly); }
        qint64 size() const override { return 100; }

    protected:
        qint64 readData(char*, qint64) override
        {
            setErrorString(QStringLiteral("The picture went away."));
            return -1;
        }
        qint64 writeData(const char*, qint64) override { return -1; }
    } unreadable;
    caller->ResetRequest();
    QBuffer reply;
    reply.open(QIODevice::WriteOnly);
    EXPECT_FALSE(caller->Post(url(QStringLiteral("/echo")), &unreadable, &reply));
    EXPECT_EQ(status().ErrorClass, QStringLiteral("EPvReadError"));
    EXPECT_TRUE(status().ErrorMessage.contains(QStringLiteral("The picture went away."))) << status().ErrorMessage.toStdString();

    // after all of these the same caller still serves a request
    caller->ResetRequest();
    EXPECT_EQ(getJson(QStringLiteral("/echo?after=1"))[QStringLiteral("method")].toString(), QStringLiteral("GET"));
    EXPECT_TRUE(status().Success);
}

TEST_F(HTTPCaller, RedirectIsReportedNotFollowed)
{
    QByteArray body;
    EXPECT_FALSE(caller->Get(url(QStringLiteral("/redirect?to=/echo%3Fmoved%3D1")), body));
    EXPECT_EQ(caller->GetResponseCode(), 302);
    EXPECT_EQ(caller->GetLocation(), url(QStringLiteral("/echo?moved=1")));
}

// A body read once, front to back: it cannot be rewound.
class OnceOnlyBody final : public QBuffer {
public:
    using QBuffer::QBuffer;
    bool isSequential() const override { return true; }
};

TEST_F(HTTPCaller, ABodyThatCannotRewindIsNotSentAgainWhenAKeptConnectionDies)
{
    // the server takes the second request of a kept-alive connection and closes without answering
    auto post = [&](QIODevice& body, QBuffer& reply) {
        caller->ResetRequest();
        caller->SetContentType(QStringLiteral("text/xml"));
        caller->SetContentLength(body.size());
        return caller->Post(url(QStringLiteral("/kept")), &body, &reply);
    };
    auto count = [&] {
        QByteArray n;
        EXPECT_TRUE(caller->Get(url(QStringLiteral("/count?key=/kept")), n));
        return n.toInt();
    };
    QByteArray payload("<methodCall/>");
    struct Case {
        bool rewinds;
        bool ok;
        int received; // requests the server got, the first call's included
    };
    for (const Case& c : {Case{true, true, 3}, Case{false, false, 2}}) {
        SCOPED_TRACE(c.rewinds ? "rewindable" : "once only");
        SetUp(); // a server of its own: the first call opens a fresh connection
        QBuffer first(&payload);
        first.open(QIODevice::ReadOnly);
        QBuffer firstReply;
        firstReply.open(QIODevice::WriteOnly);
        ASSERT_TRUE(post(first, firstReply)) << status().ErrorMessage.toStdString();
        EXPECT_EQ(firstReply.data(), QByteArray("kept"));

        QBuffer rewindable(&payload);
        OnceOnlyBody onceOnly(&payload);
        QIODevice& body = c.rewinds ? static_cast<QIODevice&>(rewindable) : onceOnly;
        body.open(QIODevice::ReadOnly);
        QBuffer reply;
        reply.open(QIODevice::WriteOnly);
        EXPECT_EQ(post(body, reply), c.ok) << status().ErrorMessage.toStdString();
        if (!c.ok) {
            EXPECT_EQ(status().ErrorClass, QStringLiteral("EPvConnectionClosed"));
            EXPECT_TRUE(status().ErrorMessage.contains(QLatin1String("not sent again"))) << status().ErrorMessage.toStdString();
        } else {
            EXPECT_EQ(reply.data(), QByteArray("kept"));
        }
        EXPECT_EQ(count(), c.received);
    }
}

TEST_F(HTTPCaller, ReadTimeOutAndAbortFromAnotherThread)
{
    caller->SetTimeouts(5000, 300);
    QByteArray body;
    EXPECT_FALSE(caller->Get(url(QStringLiteral("/stall?delay=5")), body));
    EXPECT_EQ(status().ErrorCode, 7);
    EXPECT_EQ(status().ErrorMessage, QStringLiteral("Read time out."));

    caller->ResetRequest();
    caller->ApplyOption();
    std::thread stopper([this] {
        while (!caller->IsConnected())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        caller->Disconnect();
    });
    EXPECT_FALSE(caller->Get(url(QStringLiteral("/slow?delay=20")), body));
    stopper.join();
    EXPECT_EQ(status().ErrorCode, 4);
    EXPECT_EQ(status().ErrorClass, QStringLiteral("EPvAbortException"));
    EXPECT_FALSE(caller->IsConnected());
}

TEST_F(HTTPCaller, ProgressReachesAHundred)
{
    QList<int> seen;
    caller->SetProgressHandler([&seen](int& p) {
        seen << p;
        return true;
    });
    QByteArray body;
    ASSERT_TRUE(caller->Get(url(QStringLiteral("/bytes?n=3000000")), body));
    EXPECT_EQ(body.size(), 3000000);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(HTTPCaller, ThroughAnHttpProxyWithCredentials)
{
    pvtest::PythonPeer proxy(kScripts + QStringLiteral("/http_test_proxy.py"),
                             {QStringLiteral("proxyuser"), QStringLiteral("p@ss:word")});
    ASSERT_TRUE(proxy.started()) << proxy.errorText().toStdString();
    TPvProxyRec rec;
    rec.Host = QStringLiteral("127.0.0.1");
    rec.Port = proxy.port();
    rec.UserName = QStringLiteral("proxyuser");
    rec.Password = QStringLiteral("p@ss:word");
    caller->SetProxyInfo(rec);
    const QJsonObject e = getJson(QStringLiteral("/echo"));
    EXPECT_EQ(e[QStringLiteral("headers")].toObject()[QStringLiteral("x-forwarded-by")].toString(), QStringLiteral("testproxy"));

    rec.Password = QStringLiteral("wrong");
    caller->SetProxyInfo(rec);
    QByteArray body;
    EXPECT_FALSE(caller->Get(url(QStringLiteral("/echo")), body));
    EXPECT_EQ(caller->GetResponseCode(), 407);
    EXPECT_EQ(status().ErrorCode, 12);

    // No proxy given: straight to the server even when the environment names one.
    qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()).toLatin1());
    caller->SetProxyInfo(TPvProxyRec{});
    const QJsonObject direct = getJson(QStringLiteral("/echo"));
    EXPECT_FALSE(direct[QStringLiteral("headers")].toObject().contains(QStringLiteral("x-forwarded-by")));
    qunsetenv("http_proxy");
}

TEST_F(HTTPCaller, ThroughASocks5ProxyWithCredentials)
{
    pvtest::PythonPeer socks(kScripts + QStringLiteral("/socks5_test_proxy.py"),
                             {QStringLiteral("sockuser"), QStringLiteral("sock pass")});
    ASSERT_TRUE(socks.started()) << socks.errorText().toStdString();
    TPvProxyRec rec;
    rec.Host = QStringLiteral("127.0.0.1");
    rec.Port = socks.port();
    rec.UserName = QStringLiteral("sockuser");
    rec.Password = QStringLiteral("sock pass");
    rec.ProxyType = 3;
    caller->SetProxyInfo(rec);
    const QJsonObject e = getJson(QStringLiteral("/echo"));
    EXPECT_EQ(e[QStringLiteral("method")].toString(), QStringLiteral("GET"));
    EXPECT_TRUE(socks.readAllStdout().contains("RELAY 127.0.0.1:" + QByteArray::number(server->port())));

    rec.Password = QStringLiteral("wrong");
    caller->SetProxyInfo(rec);
    QByteArray body;
    EXPECT_FALSE(caller->Get(url(QStringLiteral("/echo")), body));
    EXPECT_FALSE(status().Success);
    EXPECT_FALSE(status().ErrorMessage.isEmpty());
}

TEST(HTTPProxy, SystemProxyComesFromTheEnvironment)
{
    auto proxy = pvtest::bindInetExport<IPvLkHTTPProxy>("GetHTTPProxy");
    ASSERT_TRUE(proxy);
    qputenv("http_proxy", "http://user:secret@proxy.local:3128");
    qputenv("https_proxy", "socks5://10.0.0.1");
    TPvLkUseProxyRec rec;
    proxy->GetSystemHTTPProxy(rec);
    EXPECT_TRUE(rec.UseProxy);
    EXPECT_EQ(rec.ProxyKind, 0);
    EXPECT_EQ(rec.Proxy.Host, QStringLiteral("proxy.local"));
    EXPECT_EQ(rec.Proxy.Port, 3128);
    EXPECT_EQ(rec.Proxy.Authentication.UserName, QStringLiteral("user"));
    EXPECT_EQ(rec.Proxy.Authentication.Password, QStringLiteral("secret"));
    proxy->GetSystemHTTPSProxy(rec);
    EXPECT_EQ(rec.ProxyKind, 3);
    EXPECT_EQ(rec.Proxy.Port, 1080);
    qunsetenv("http_proxy");
    qunsetenv("https_proxy");
    qunsetenv("HTTP_PROXY");
    qunsetenv("all_proxy");
    qunsetenv("ALL_PROXY");
    proxy->GetSystemHTTPProxy(rec);
    EXPECT_FALSE(rec.UseProxy);
    EXPECT_TRUE(rec.Proxy.Host.isEmpty());
}

// A server with a certificate nobody vouches for: the transfer must fail as not verified.
TEST(HTTPCallerTls, UnverifiedCertificateIsRefused)
{
    pvtest::TempFolder tmp;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), tmp.file(QStringLiteral("key.pem")),
                   QStringLiteral("-out"), tmp.file(QStringLiteral("cert.pem"))});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "openssl cannot make a test certificate here";
    pvtest::PythonPeer tls(kScripts + QStringLiteral("/http_test_server.py"),
                           {tmp.file(QStringLiteral("cert.pem")), tmp.file(QStringLiteral("key.pem"))});
    ASSERT_TRUE(tls.started()) << tls.errorText().toStdString();
    auto caller = pvtest::bindInetExport<IPvHTTPCaller>("GetHTTPCaller");
    QByteArray body;
    EXPECT_FALSE(caller->Get(QStringLiteral("https://127.0.0.1:%1/echo").arg(tls.port()), body));
    TPvLkExecutionStatusRec st;
    caller->GetErrorStatus(st);
    EXPECT_EQ(st.ErrorCode, 11) << st.ErrorMessage.toStdString();
    EXPECT_EQ(st.ErrorClass, QStringLiteral("EPvCertificateError"));
}

TEST_F(HTTPCaller, DownloadFileFollowsBoundedSafeRedirects)
{
    auto dl = pvtest::bindInetExport<IPvDownloadFile>("GetDownloadFile");
    ASSERT_TRUE(dl);
    pvtest::TempFolder tmp;
    const QString file = tmp.file(QStringLiteral("a.bin"));
    TPvLkExecutionStatusRec st;
    ASSERT_TRUE(dl->DownloadFile(url(QStringLiteral("/redirect?to=/bytes%3Fn%3D5000")), file, st));
    EXPECT_TRUE(st.Success);
    EXPECT_EQ(QFileInfo(file).size(), 5000);

    const QString missing = tmp.file(QStringLiteral("b.bin"));
    EXPECT_FALSE(dl->DownloadFile(url(QStringLiteral("/status/404")), missing, st));
    EXPECT_FALSE(st.Success);
    EXPECT_FALSE(QFile::exists(missing));

    // A chain of six hops is one too many.
    QString chain = QStringLiteral("/bytes");
    for (int i = 0; i < 6; ++i)
        chain = QStringLiteral("/redirect?to=") + QString::fromLatin1(QUrl::toPercentEncoding(chain));
    EXPECT_FALSE(dl->DownloadFile(url(chain), missing, st));
    EXPECT_EQ(st.ErrorClass, QStringLiteral("EPvRedirectError"));

    dl->StopDownload();
    EXPECT_FALSE(dl->DownloadFile(url(QStringLiteral("/bytes")), missing, st));
    EXPECT_EQ(st.ErrorCode, 4);
}

} // namespace
