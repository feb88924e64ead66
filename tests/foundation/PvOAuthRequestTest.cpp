/*
 * Two kinds of test cover the request signer. The first three run offline and compare its base
 * string, signature, signed URL and parameter string with expected values, including what is kept
 * between requests. The fixture tests then send signed requests over HTTP to a local Python
 * process that holds the same secrets, and read its verdict and the parameters it saw from a JSON
 * reply. Each request follows one order: clear the signer, set method, signature method, URL and
 * parameters, then ask for the signature, which is kept until the next clear.
 */
#include "foundation/PvOAuthRequest.h"

#include "common/TestSupport.h"
#include "foundation/PvLibUtils.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

TEST(OAuthSigner, PublishedExampleSignature)
{
    // The example request of RFC 5849, section 1.2.
    TPvOAuthRequest r;
    r.SetConsumerKey(QStringLiteral("dpf43f3p2l4k3l03"));
    r.SetConsumerSecret(QStringLiteral("kd24iq12o263ja94"));
    r.SetVersion(QString());
    // The consumer key and the empty version are set before this call, yet the expected base
    // string has the key and no oauth_version, so both must survive Clear. The settings of the
    // single request come after it.
    r.Clear();
    r.SetHTTPMethod(1);
    r.SetSignatureMethod(1);
    r.SetURL(QStringLiteral("http://photos.example.net/photos?file=vacation.jpg&size=original"));
    r.SetToken(QStringLiteral("nnch734d00sl2jdk"));
    r.SetTokenSecret(QStringLiteral("pfsferu6ol9j7j98"));
    // Both values enter the base string, so they are fixed before it is first asked for; generated
    // ones would give another signature on each run.
    r.SetNonceAndTimestamp(QStringLiteral("chapoH"), QStringLiteral("137131202"));
    EXPECT_EQ(r.GetSignatureBaseString(),
              QStringLiteral("GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3D"
                             "dpf43f3p2l4k3l03%26oauth_nonce%3DchapoH%26oauth_signature_method%3DHMAC-SHA1%26oauth_"
                             "timestamp%3D137131202%26oauth_token%3Dnnch734d00sl2jdk%26size%3Doriginal"));
    r.EnsureSignature();
    // Signature() is already percent-encoded for use in a URL or header: the Base64 "/" and "="
    // read as %2F and %3D, and one decode gives the plain digest back.
    EXPECT_EQ(r.Signature(), QStringLiteral("MdpQcU8iPSUjWoN%2FUDMsK2sui9I%3D"));
    EXPECT_EQ(TPvOAuthRequest::URIDecode(r.Signature()), QStringLiteral("MdpQcU8iPSUjWoN/UDMsK2sui9I="));
}

TEST(OAuthSigner, EncodingKeyAndCaching)
{
    // A space becomes %20 rather than "+", "~" stays as it is, and other characters go through
    // UTF-8, so U+4E2D gives the three escapes E4 B8 AD. The decoder takes that form and the
    // %u4E2D form alike.
    EXPECT_EQ(TPvOAuthRequest::PercentEncode(QString::fromUtf16(u"a b+%~中")), QStringLiteral("a%20b%2B%25~%E4%B8%AD"));
    EXPECT_EQ(TPvOAuthRequest::URIDecode(QStringLiteral("a%20b%E4%B8%AD%u4E2D")), QString::fromUtf16(u"a b中中"));

    TPvOAuthRequest r;
    r.SetConsumerKey(QStringLiteral("key"));
    r.SetConsumerSecret(QStringLiteral("secret"));
    r.SetHTTPMethod(0);
    r.SetSignatureMethod(1);
    r.SetURL(QStringLiteral("https://Api.Example.com:8443/1/update.xml?b=2&a=1"));
    r.AddParameter(QStringLiteral("Status"), QStringLiteral("a b"));
    const QString base = r.GetSignatureBaseString();
    // The host is lower-cased, the port 8443 is kept, and the query leaves the URL part to join
    // the sorted parameters: b=2&a=1 is signed as a=1, then b=2.
    EXPECT_TRUE(base.startsWith(QStringLiteral("POST&https%3A%2F%2Fapi.example.com%3A8443%2F1%2Fupdate.xml&a%3D1%26b%3D2%26")));
    // The name added as "Status" is expected in lower case. The value is encoded twice, once as a
    // parameter and once within the base string: "a b", then a%20b, then a%2520b.
    EXPECT_TRUE(base.contains(QStringLiteral("status%3Da%2520b")));
    const QString url = r.GetSignedURL();
    EXPECT_TRUE(url.startsWith(QStringLiteral("https://api.example.com:8443/1/update.xml?a=1&b=2&oauth_consumer_key=key&")));
    EXPECT_TRUE(url.endsWith(QStringLiteral("&oauth_signature=") + r.Signature()));
    // Asked twice: the same nonce, timestamp and signature.
    const QString nonce = r.Nonce();
    EXPECT_EQ(nonce.size(), 32);
    EXPECT_EQ(r.GetSignedURL(), url);
    EXPECT_EQ(r.Nonce(), nonce);
    // A new request keeps the timestamp and makes a new nonce.
    const QString ts = r.Timestamp();
    // Unlike the inputs of the request, the signature method is not set again below, and the last
    // check expects it to have survived along with the timestamp.
    r.ClearRequest();
    r.SetHTTPMethod(1);
    r.SetURL(QStringLiteral("http://h/x"));
    r.GetSignedURL();
    EXPECT_EQ(r.Timestamp(), ts);
    EXPECT_NE(r.Nonce(), nonce);
    EXPECT_EQ(r.SignatureMethod(), QStringLiteral("HMAC-SHA1"));
}

TEST(OAuthSigner, PlaintextAndRsaForms)
{
    TPvOAuthRequest r;
    r.SetConsumerSecret(QStringLiteral("c s"));
    r.SetHTTPMethod(1);
    r.SetSignatureMethod(3);
    r.SetURL(QStringLiteral("http://h/x"));
    r.EnsureSignature();
    // The PLAINTEXT value is the encoded consumer secret, "&" and the encoded token secret, here
    // empty. The whole is encoded again as a parameter, so one decode leaves c%20s& and not "c
    // s&".
    EXPECT_EQ(TPvOAuthRequest::URIDecode(r.Signature()), QStringLiteral("c%20s&"));
    r.Clear();
    r.SetHTTPMethod(1);
    r.SetSignatureMethod(2);
    r.SetURL(QStringLiteral("http://h/x"));
    EXPECT_TRUE(r.GetSignedParams(false).endsWith(QStringLiteral("&oauth_signature=")));
    r.Clear();
    // By default the signature ends the list. With this setting it takes its place in the sort
    // order, so "z" comes after it and must be the last entry.
    r.SetSortedSignature(true);
    r.SetHTTPMethod(1);
    r.SetSignatureMethod(1);
    r.SetURL(QStringLiteral("http://h/x"));
    r.AddParameter(QStringLiteral("z"), QStringLiteral("1"));
    const QStringList entries = r.GetSignedParams(false).split(QLatin1Char('&'));
    ASSERT_GE(entries.size(), 2);
    EXPECT_TRUE(entries.last().startsWith(QStringLiteral("z=")));
}

// A loopback server that checks every request with oauthlib.
class OAuthVerifier : public ::testing::Test {
protected:
    // The secrets hold "&", "%", "+", "=" and a space because the signing key joins them with "&":
    // unless each is encoded first, signer and server arrive at different keys.
    static constexpr const char* kConsumerSecret = "cs&+ %~secret";
    static constexpr const char* kTokenSecret = "ts/=secret";

    void SetUp() override
    {
        peer = std::make_unique<pvtest::PythonPeer>(pvtest::programPath(PV_TEST_SOURCE_DIR "/oauth_verify_server.py"),
                                                    QStringList{QString::fromLatin1(kConsumerSecret),
                                                                QString::fromLatin1(kTokenSecret)});
        // A fatal failure here makes gtest skip the test body, so no test runs against a peer that
        // did not start.
        ASSERT_TRUE(peer->started()) << peer->errorText().toStdString();
        signer.SetConsumerKey(QStringLiteral("consumerkey1"));
        signer.SetConsumerSecret(QString::fromLatin1(kConsumerSecret));
    }

    // With no HTTP response the status stays 0, and a body that is not a JSON object leaves json
    // empty, so a failed transfer cannot pass for a 200.
    struct Reply {
        int status = 0;
        QJsonObject json;
    };

    Reply send(const QByteArray& method, const QString& url, const QByteArray& body = {},
               const QByteArray& authorization = {})
    {
        QNetworkAccessManager nam;
        nam.setProxy(QNetworkProxy::NoProxy); // loopback only, whatever the environment says
        // The signer's URL is already percent-encoded, so it is parsed as encoded text, and strict
        // mode rejects malformed input instead of repairing it. An altered parameter would make
        // the server compute another signature.
        QNetworkRequest req(QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode));
        if (!authorization.isEmpty())
            req.setRawHeader("Authorization", authorization);
        // OAuth counts body parameters in the signature only when the body is declared with this
        // content type.
        if (!body.isEmpty() || method == "POST")
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        QNetworkReply* reply = nam.sendCustomRequest(req, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Bounds the wait to 20 seconds. The loop is the timer's context object, so a shot still
        // pending when this method returns is dropped with it.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        Reply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.json = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return r;
    }

    // The header form the microblog client builds from the signer's read-outs.
    QByteArray authorizationHeader()
    {
        // Must come first: the nonce, timestamp and signature read below have to belong to the
        // same signing.
        signer.EnsureSignature();
        // One arg() call with all seven values replaces the markers in a single pass. Chained
        // calls would take the "%2" of a %2F inside an inserted signature for a marker. The
        // signature goes in as it is, since it is already encoded.
        QString h = QStringLiteral("OAuth realm=\"%1\", oauth_consumer_key=\"%2\", oauth_nonce=\"%3\", "
                                   "oauth_signature_method=\"%4\", oauth_timestamp=\"%5\", oauth_version=\"%6\", "
                                   "oauth_signature=\"%7\"")
                        .arg(signer.Host(), TPvOAuthRequest::PercentEncode(signer.ConsumerKey()), signer.Nonce(),
                             signer.SignatureMethod(), signer.Timestamp(), signer.Version(), signer.Signature());
        if (!signer.Token().isEmpty())
            h += QStringLiteral(", oauth_token=\"%1\"").arg(TPvOAuthRequest::PercentEncode(signer.Token()));
        return h.toLatin1();
    }

    static QMultiMap<QString, QString> params(const QJsonObject& json)
    {
        // A multimap, because a name may occur more than once, as "tag" does; the tests look for
        // name and value together.
        QMultiMap<QString, QString> m;
        for (const QJsonValue& v : json.value(QStringLiteral("params")).toArray())
            m.insert(v.toArray().at(0).toString(), v.toArray().at(1).toString());
        return m;
    }

    std::unique_ptr<pvtest::PythonPeer> peer;
    TPvOAuthRequest signer;
};

struct TrickyParam {
    const char16_t* name;
    const char16_t* value;
};

// Some entries test the sorting. The two "tag" values are given in reverse order and must be
// sorted by value. "a" must come before "a-b", but sorting joined "name=value" texts would reverse
// them, since "-" is below "=".
const TrickyParam kTricky[] = {
    {u"status", u"中文 and ünïcode"}, {u"space", u"a b  c"}, {u"plus", u"1+1=2"}, {u"pct", u"100% & more"},
    {u"tilde", u"~home"},            {u"tag", u"zeta"},      {u"tag", u"alpha"}, {u"sym", u"!*'();:@&=+$,/?#[]"},
    {u"a-b", u"dash"},               {u"a", u"short"},
};

TEST_F(OAuthVerifier, HmacSignedUrlWithTrickyParametersIsAccepted)
{
    for (const std::uint8_t method : {std::uint8_t(1), std::uint8_t(3)}) { // GET, DELETE
        signer.Clear();
        signer.SetHTTPMethod(method);
        signer.SetSignatureMethod(1);
        signer.SetToken(QStringLiteral("accesstoken1"));
        signer.SetTokenSecret(QString::fromLatin1(kTokenSecret));
        // The query is in a form the signer would not write itself: "+" for a space and %7E for
        // "~". It must be read to "x y" and "~z" before it is signed, as the checks at the end of
        // the loop expect.
        signer.SetURL(peer->baseUrl() + QStringLiteral("/api/list.json?q=x+y&q=%7Ez"));
        for (const auto& p : kTricky)
            signer.AddParameter(QString::fromUtf16(p.name), QString::fromUtf16(p.value));
        const Reply r = send(method == 1 ? "GET" : "DELETE", signer.GetSignedURL());
        ASSERT_EQ(r.status, 200) << r.json.value(QStringLiteral("error")).toString().toStdString();
        const auto seen = params(r.json);
        for (const auto& p : kTricky)
            EXPECT_TRUE(seen.contains(QString::fromUtf16(p.name), QString::fromUtf16(p.value)))
                << QString::fromUtf16(p.name).toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral("q"), QStringLiteral("x y")));
        EXPECT_TRUE(seen.contains(QStringLiteral("q"), QStringLiteral("~z")));
    }
}

TEST_F(OAuthVerifier, FormBodyWithHeaderSignatureIsAccepted)
{
    for (const std::uint8_t sigMethod : {std::uint8_t(1), std::uint8_t(3)}) { // HMAC-SHA1, PLAINTEXT
        signer.Clear();
        signer.SetHTTPMethod(0);
        signer.SetSignatureMethod(sigMethod);
        signer.SetToken(QStringLiteral("accesstoken1"));
        signer.SetTokenSecret(QString::fromLatin1(kTokenSecret));
        signer.SetURL(peer->baseUrl() + QStringLiteral("/statuses/update.xml"));
        // The body as the clients form-encode it: "+" for spaces, lower-case escapes.
        QStringList pieces;
        for (const auto& p : kTricky)
            pieces << TPvLibUtils::HTTPEncodeRaw(QString::fromUtf16(p.name).toUtf8()) + QLatin1Char('=')
                    + TPvLibUtils::HTTPEncodeRaw(QString::fromUtf16(p.value).toUtf8());
        const QString body = pieces.join(QLatin1Char('&'));
        // The body's parameters are part of what HMAC-SHA1 signs, so they are handed over before
        // the header is built, and the same text is then sent as the body.
        signer.SetPostParams(body);
        const Reply r = send("POST", signer.URL(), body.toLatin1(), authorizationHeader());
        ASSERT_EQ(r.status, 200) << int(sigMethod) << " " << r.json.value(QStringLiteral("error")).toString().toStdString();
        const auto seen = params(r.json);
        for (const auto& p : kTricky)
            EXPECT_TRUE(seen.contains(QString::fromUtf16(p.name), QString::fromUtf16(p.value)));
    }
}

TEST_F(OAuthVerifier, RequestsWithoutTokenAreAcceptedAndWrongSecretsRejected)
{
    signer.Clear();
    signer.SetHTTPMethod(1);
    signer.SetSignatureMethod(3);
    signer.SetURL(peer->baseUrl() + QStringLiteral("/request_token"));
    // Without a token PLAINTEXT is the encoded consumer secret followed by "&".
    const Reply plain = send("GET", signer.URL(), {}, authorizationHeader());
    EXPECT_EQ(plain.status, 200) << plain.json.value(QStringLiteral("error")).toString().toStdString();

    signer.Clear();
    signer.SetHTTPMethod(1);
    signer.SetSignatureMethod(1);
    signer.SetURL(peer->baseUrl() + QStringLiteral("/request_token?oauth_callback=oob"));
    EXPECT_EQ(send("GET", signer.GetSignedURL()).status, 200);

    // Only the signer's secret changes; the peer keeps the one it was started with. The new secret
    // survives the Clear that follows.
    signer.SetConsumerSecret(QStringLiteral("wrong"));
    signer.Clear();
    signer.SetHTTPMethod(1);
    signer.SetSignatureMethod(1);
    signer.SetURL(peer->baseUrl() + QStringLiteral("/x"));
    const Reply bad = send("GET", signer.GetSignedURL());
    EXPECT_EQ(bad.status, 401);
    // toBool() is also false when the key is absent, so it is the 401 above that shows the server
    // answered and refused.
    EXPECT_FALSE(bad.json.value(QStringLiteral("valid")).toBool());
}

} // namespace
