/*
 * Pins the rules by which a service client keeps its execution status, passes on progress,
 * converts text and chooses a proxy. The tests create their own TTestClient and call its methods
 * directly, without using its fetch operations. The status is sticky: once a failure is held,
 * later ones are dropped until ResetExecutionStatus, so the error cases reset before they provoke
 * the next failure. The later tests feed in plain values and compare what the handler, the
 * converters or EffectiveProxy give back.
 */
#include "WebClientFixture.h"

#include <gtest/gtest.h>

namespace {

using pvtest::TTestClient;

// Fetches the status anew on each call, so an expectation sees the state at that moment and not an
// earlier copy.
TPvLkExecutionStatusRec statusOf(TTestClient& c)
{
    TPvLkExecutionStatusRec st;
    c.GetExecutionStatus(st);
    return st;
}

TEST(ServiceClientBase, FirstFailureWinsAndAbortStays)
{
    auto client = pv::makeIntf<TTestClient>();
    EXPECT_FALSE(statusOf(*client).Success); // failed with code 0 until the first reset
    client->ResetExecutionStatus();
    EXPECT_TRUE(statusOf(*client).Success);

    // The message text decides the code: "Invalid login" gives 109. The second call finds a
    // failure already held, so code, message and class all stay those of the first.
    client->SetServerError(QStringLiteral("Invalid login"));
    client->SetServerError(QStringLiteral("read time out"));
    EXPECT_EQ(statusOf(*client).ErrorCode, 109);
    EXPECT_EQ(statusOf(*client).ErrorMessage, QStringLiteral("Invalid login"));
    EXPECT_EQ(statusOf(*client).ErrorClass, QStringLiteral("EPvServerError"));

    client->ResetExecutionStatus();
    // Here "password" comes only after 1001 filler characters, and the text gets 98 instead of the
    // 109 of the login text above.
    client->SetServerError(QString(1001, QLatin1Char('x')) + QStringLiteral("password"));
    EXPECT_EQ(statusOf(*client).ErrorCode, 98);

    client->ResetExecutionStatus();
    client->SetFaultError(QStringLiteral("fault"));
    EXPECT_EQ(statusOf(*client).ErrorCode, 97);

    client->ResetExecutionStatus();
    // Cancel stores the abort status first, so the three setters after it change nothing, not even
    // the one that brings an inner status with its own code 7. The code stays 4 until the reset.
    client->Cancel();
    client->SetError(QStringLiteral("EFoo"), QStringLiteral("later"));
    client->SetServerError(QStringLiteral("later"));
    TPvLkExecutionStatusRec failed;
    failed.Success = false;
    failed.ErrorCode = 7;
    client->SetErrorFromStatus(failed, QStringLiteral("E"), QStringLiteral("m"));
    EXPECT_EQ(statusOf(*client).ErrorCode, 4);
    EXPECT_EQ(statusOf(*client).ErrorClass, QStringLiteral("EPvAbortException"));
    EXPECT_TRUE(client->GetCancelled());
    client->ResetExecutionStatus();
    EXPECT_TRUE(statusOf(*client).Success);
}

TEST(ServiceClientBase, ErrorsFromInnerStatus)
{
    auto client = pv::makeIntf<TTestClient>();
    client->ResetExecutionStatus();
    // The inner status is left at its defaults, so the class and message passed beside it are
    // used, and the message text yields 106.
    client->SetErrorFromStatus(TPvLkExecutionStatusRec{}, QStringLiteral("EParser"), QStringLiteral("Empty response here"));
    EXPECT_EQ(statusOf(*client).ErrorCode, 106);
    EXPECT_EQ(statusOf(*client).ErrorClass, QStringLiteral("EParser"));

    client->ResetExecutionStatus();
    TPvLkExecutionStatusRec inner;
    inner.Success = false;
    inner.ErrorCode = 7;
    inner.ErrorClass = QStringLiteral("EPvReadTimeout");
    inner.ErrorMessage = QStringLiteral("Read time out.");
    // A failed inner status outranks the arguments: its code 7 and its own message are stored, and
    // "ignored" appears nowhere.
    client->SetErrorFromStatus(inner, QStringLiteral("E"), QStringLiteral("ignored"));
    EXPECT_EQ(statusOf(*client).ErrorCode, 7);
    EXPECT_EQ(statusOf(*client).ErrorMessage, QStringLiteral("Read time out."));
    client->SetErrorFromException(TPvLkExecutionStatusRec{}, pv::Exception(QStringLiteral("second")));
    EXPECT_EQ(statusOf(*client).ErrorMessage, QStringLiteral("Read time out."));
}

TEST(ServiceClientBase, ProgressStartsWithTheFirstSaneValue)
{
    auto client = pv::makeIntf<TTestClient>();
    QList<int> seen;
    client->SetOnProgress([&seen](int& p) { seen << p; });
    client->ResetExecutionStatus();
    // Values are dropped until one is believable as a start: 250 and 0 are skipped, then 40 opens
    // the series and 100 follows.
    for (int v : {250, 0, 40, 100}) {
        int value = v;
        client->UpdateProgress(value);
    }
    EXPECT_EQ(seen, (QList<int>{40, 100}));
    seen.clear();
    // DoProgress does not drop an oversized value but caps it, so 150 reaches the handler as 100.
    client->DoProgress(150);
    EXPECT_EQ(seen, QList<int>{100});
    client->SetOnProgress(nullptr);
    client->DoProgress(10); // nothing happens
}

TEST(ServiceClientBase, RequestAndReplyText)
{
    auto client = pv::makeIntf<TTestClient>();
    // With true, the Chinese character goes out as its three UTF-8 bytes; with false it becomes a
    // question mark, escaped as %3f. A space turns into a plus sign either way.
    EXPECT_EQ(client->URLEncodeText(QString::fromUtf16(u"a b~中"), true), QStringLiteral("a+b%7e%e4%b8%ad"));
    EXPECT_EQ(client->URLEncodeText(QString::fromUtf16(u"a b~中"), false), QStringLiteral("a+b%7e%3f"));
    // Kind 0 gives two bytes per character, low byte first. The explicit length 4 is needed
    // because the expected bytes contain zeros.
    EXPECT_EQ(client->EncodeRequestText(QStringLiteral("hi"), 0), QByteArray("h\0i\0", 4));
    EXPECT_EQ(client->DecodeResponseText(QByteArray("caf\xC3\xA9"), 3), QString::fromUtf16(u"café"));
    // With kind 0 the content decides: after an XML declaration the bytes C3 A9 are read as UTF-8,
    // while the lone E9 in the next case is read as a single-byte character.
    EXPECT_EQ(client->DecodeResponseText(QByteArray("<?xml version=\"1.0\"?><a>\xC3\xA9</a>"), 0),
              QString::fromUtf16(u"<?xml version=\"1.0\"?><a>é</a>"));
    EXPECT_EQ(client->DecodeResponseText(QByteArray("caf\xE9"), 0), QString::fromUtf16(u"café"));
}

TEST(ServiceClientBase, ProxyChoice)
{
    pvtest::loadInetService();
    auto client = pv::makeIntf<TTestClient>();
    // The environment plays the system proxy: a secure connection takes https_proxy, a plain one
    // http_proxy. Both are removed again so that the cases below do not pick them up.
    qputenv("https_proxy", "http://sys.proxy:3129");
    qputenv("http_proxy", "http://plain.proxy:3128");
    TPvJProxyRec off;
    client->InitConnection(true, off);
    EXPECT_TRUE(client->EffectiveProxy().UseProxy);
    EXPECT_EQ(client->EffectiveProxy().Proxy.Host, QStringLiteral("sys.proxy"));
    client->InitConnection(false, off);
    EXPECT_EQ(client->EffectiveProxy().Proxy.Host, QStringLiteral("plain.proxy"));
    qunsetenv("https_proxy");
    qunsetenv("http_proxy");

    TPvJProxyRec socks;
    socks.UseProxy = true;
    // Kind 2 selects the SOCKS host although the connection is secure and an HTTPS host is filled
    // in too.
    socks.ProxyKind = 2;
    socks.HTTPSProxy.Host = QStringLiteral("https.proxy");
    socks.SocksProxy.Host = QStringLiteral("socks.proxy");
    client->InitConnection(true, socks);
    EXPECT_EQ(client->EffectiveProxy().ProxyKind, 2);
    EXPECT_EQ(client->EffectiveProxy().Proxy.Host, QStringLiteral("socks.proxy"));

    TPvLkProxyRec explicitProxy;
    explicitProxy.Host = QStringLiteral("explicit.proxy");
    // A proxy set on the client itself is used even though the settings passed in are off, and the
    // kind returns to 0, so nothing of the SOCKS choice lingers.
    client->SetProxy(explicitProxy);
    client->InitConnection(true, off);
    EXPECT_EQ(client->EffectiveProxy().Proxy.Host, QStringLiteral("explicit.proxy"));
    EXPECT_EQ(client->EffectiveProxy().ProxyKind, 0);
}

} // namespace
