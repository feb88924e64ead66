/*
 * Signs HTTP requests in the OAuth 1.0 manner. The URL's query, the post parameters, the oauth_
 * values and the added parameters are merged and sorted into one normalized string; that goes into
 * the base string, which is signed, and the signature joins the parameters for the final URL. Each
 * stage calls the one before it when its result is missing and then keeps its own result in a
 * member. Inputs must therefore be set before the first getter runs, and ClearRequest must come
 * between two requests.
 */
#include "foundation/PvOAuthRequest.h"

#include "foundation/PvLibUtils.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <algorithm>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Form decoding of one name or value of a query or body ("+" is a space, %XX a UTF-8 byte).
QString formDecode(const QString& text)
{
    // Bytes are collected and decoded together at the end, because one character can span several
    // escapes: %C3%A9 is a single letter.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('+')) {
            bytes += ' ';
        } else if (c == QLatin1Char('%') && i + 2 < text.size() && hexDigit(text.at(i + 1)) >= 0
                   && hexDigit(text.at(i + 2)) >= 0) {
            bytes += static_cast<char>(hexDigit(text.at(i + 1)) * 16 + hexDigit(text.at(i + 2)));
            i += 2;
        } else {
            bytes += QStringView(text).mid(i, 1).toUtf8();
        }
    }
    return QString::fromUtf8(bytes);
}

QString entry(const QString& name, const QString& value)
{
    return name + QLatin1Char('=') + value;
}

} // namespace

TPvOAuthRequest::TPvOAuthRequest() : m_version(QStringLiteral("1.0"))
{
    Clear();
}

void TPvOAuthRequest::Clear()
{
    ClearRequest();
    m_signatureMethod.clear();
    m_timestamp.clear();
}

// Empties the inputs and cached results of one request, so the next cannot pick up an old
// signature. The HTTP method's text goes too and has to be set again. The signature method and the
// timestamp survive here and are dropped only by Clear; neither method touches the consumer key,
// its secret or the version.
void TPvOAuthRequest::ClearRequest()
{
    m_signatureParams.clear();
    m_addedParams.clear();
    m_httpMethod.clear();
    m_url.clear();
    m_scheme.clear();
    m_host.clear();
    m_path.clear();
    m_query.clear();
    m_port = 0;
    m_token.clear();
    m_tokenSecret.clear();
    m_nonce.clear();
    m_postParams.clear();
    m_normalizedParams.clear();
    m_baseString.clear();
    m_signature.clear();
    m_signedParams.clear();
    m_signedURL.clear();
}

void TPvOAuthRequest::SetHTTPMethod(std::uint8_t code)
{
    m_httpMethodCode = code;
    static const char* const names[] = {"POST", "GET", "PUT", "DELETE"};
    // Codes 0 to 3 pick a name; another code leaves the earlier text in place.
    if (code < 4)
        m_httpMethod = QLatin1String(names[code]);
}

void TPvOAuthRequest::SetSignatureMethod(std::uint8_t code)
{
    m_signatureMethodCode = code;
    if (code == 1)
        m_signatureMethod = QStringLiteral("HMAC-SHA1");
    else if (code == 2)
        m_signatureMethod = QStringLiteral("RSA-SHA1");
    else if (code == 3)
        m_signatureMethod = QStringLiteral("PLAINTEXT");
}

void TPvOAuthRequest::SetURL(const QString& url)
{
    m_url = url;
    QString host, path;
    bool https = false;
    int port = 0;
    TPvLibUtils::SplitURL(url, host, https, port, path);
    m_scheme = https ? QStringLiteral("https://") : QStringLiteral("http://");
    m_host = host;
    m_port = port;
    // A path of "/a?x=1" becomes "/a" for the base URI and "x=1", which is signed among the
    // parameters.
    const qsizetype q = path.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        m_path = path.left(q);
        m_query = path.mid(q + 1);
    } else {
        m_path = path;
    }
}

void TPvOAuthRequest::AddParameter(const QString& name, const QString& value)
{
    // Without a name the value is taken as a finished entry, so it must already be
    // percent-encoded. Otherwise the name is lowered first: "Status" with "a b" is stored as
    // status=a%20b.
    if (name.isEmpty()) {
        if (!value.isEmpty())
            m_addedParams.append(value);
        return;
    }
    m_addedParams.append(entry(PercentEncode(name.toLower()), PercentEncode(value)));
}

void TPvOAuthRequest::SetNonceAndTimestamp(const QString& nonce, const QString& timestamp)
{
    m_nonce = nonce;
    m_timestamp = timestamp;
}

// Works on the UTF-8 bytes, so a space becomes %20 and never "+". The hex digits must stay in
// upper case, because the signature covers this text byte for byte and %2f would sign differently
// from %2F.
QString TPvOAuthRequest::PercentEncode(const QString& text)
{
    static const char* digits = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString r;
    r.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
            || b == '_' || b == '~') {
            r += QLatin1Char(ch);
        } else {
            r += QLatin1Char('%');
            r += QLatin1Char(digits[b >> 4]);
            r += QLatin1Char(digits[b & 15]);
        }
    }
    return r;
}

// Undoes PercentEncode and also reads %uXXXX as one UTF-16 unit. Neighbouring %XX bytes wait in
// pending until the run ends, so that a multi-byte character is decoded whole; flushing before
// anything else is added keeps the order. A malformed escape is copied as it stands, and "+" stays
// "+", unlike in formDecode.
QString TPvOAuthRequest::URIDecode(const QString& text)
{
    QString out;
    QByteArray pending;
    auto flush = [&] {
        if (!pending.isEmpty()) {
            out += QString::fromUtf8(pending);
            pending.clear();
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%')) {
            if (i + 5 < text.size() + 0 && (text.at(i + 1) == QLatin1Char('u') || text.at(i + 1) == QLatin1Char('U'))) {
                bool ok = false;
                const ushort u = text.mid(i + 2, 4).toUShort(&ok, 16);
                if (ok) {
                    flush();
                    out += QChar(u);
                    i += 5;
                    continue;
                }
            }
            if (i + 2 < text.size() && hexDigit(text.at(i + 1)) >= 0 && hexDigit(text.at(i + 2)) >= 0) {
                pending += static_cast<char>(hexDigit(text.at(i + 1)) * 16 + hexDigit(text.at(i + 2)));
                i += 2;
                continue;
            }
        }
        flush();
        out += c;
    }
    flush();
    return out;
}

QString TPvOAuthRequest::GetNonce()
{
    const QByteArray hex = TPvLibUtils::GetGUIDHexID().toLatin1();
    return QString::fromLatin1(QCryptographicHash::hash(hex, QCryptographicHash::Md5).toHex());
}

QString TPvOAuthRequest::GetTimestamp() const
{
    // A positive offset sets the time back: at 1000 with an offset of 30 the stamp is 970.
    return QString::number(TPvLibUtils::GetNowUnixText().toLongLong() - m_timeOffset);
}

// Query and body pieces arrive form-encoded as the client sends them; the signature needs them
// in the one encoding every verifier rebuilds (decoded, then percent-encoded).
void TPvOAuthRequest::addEncodedPieces(const QString& text)
{
    if (text.isEmpty())
        return;
    for (const QString& piece : text.split(QLatin1Char('&'))) {
        if (piece.isEmpty())
            continue;
        // Only the first "=" separates name and value. "a+b=c%2fd" turns into a%20b=c%2Fd, and a
        // bare "flag" into "flag=" with an empty value.
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? piece : piece.left(eq);
        const QString value = eq < 0 ? QString() : piece.mid(eq + 1);
        m_signatureParams.append(entry(PercentEncode(formDecode(name)), PercentEncode(formDecode(value))));
    }
}

// By encoded name, then encoded value, in byte order.
void TPvOAuthRequest::sortEntries(QStringList& entries)
{
    // Comparing whole entries would go wrong where one name begins another: "1" sorts before "=",
    // so a1=x would come ahead of a=y. Comparing the names alone puts "a" first.
    std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        const qsizetype ea = a.indexOf(QLatin1Char('='));
        const qsizetype eb = b.indexOf(QLatin1Char('='));
        const QStringView na = ea < 0 ? QStringView(a) : QStringView(a).left(ea);
        const QStringView nb = eb < 0 ? QStringView(b) : QStringView(b).left(eb);
        const int c = na.compare(nb, Qt::CaseSensitive);
        if (c != 0)
            return c < 0;
        const QStringView va = ea < 0 ? QStringView() : QStringView(a).mid(ea + 1);
        const QStringView vb = eb < 0 ? QStringView() : QStringView(b).mid(eb + 1);
        return va.compare(vb, Qt::CaseSensitive) < 0;
    });
}

QString TPvOAuthRequest::GetNormalizedParams(bool force)
{
    if (!force && !m_normalizedParams.isEmpty())
        return m_normalizedParams;
    m_signatureParams.clear();
    // A nonce or timestamp made here is stored, so the values that are signed are also the ones
    // that are sent, even after a forced rebuild.
    if (m_nonce.isEmpty())
        m_nonce = GetNonce();
    if (m_timestamp.isEmpty())
        m_timestamp = GetTimestamp();
    addEncodedPieces(m_query);
    addEncodedPieces(m_postParams);
    m_signatureParams.append(entry(QStringLiteral("oauth_consumer_key"), PercentEncode(m_consumerKey)));
    m_signatureParams.append(entry(QStringLiteral("oauth_timestamp"), PercentEncode(m_timestamp)));
    m_signatureParams.append(entry(QStringLiteral("oauth_nonce"), PercentEncode(m_nonce)));
    if (!m_version.isEmpty())
        m_signatureParams.append(entry(QStringLiteral("oauth_version"), PercentEncode(m_version)));
    m_signatureParams.append(entry(QStringLiteral("oauth_signature_method"), PercentEncode(m_signatureMethod)));
    if (!m_token.isEmpty())
        m_signatureParams.append(entry(QStringLiteral("oauth_token"), PercentEncode(m_token)));
    // Still empty when EnsureSignature starts the chain, so the signature does not become part of
    // the text it signs.
    if (!m_signature.isEmpty())
        m_signatureParams.append(entry(QStringLiteral("oauth_signature"), m_signature));
    // These entries were encoded by AddParameter and must not be encoded again.
    m_signatureParams.append(m_addedParams);
    sortEntries(m_signatureParams);
    m_normalizedParams = m_signatureParams.join(QLatin1Char('&'));
    return m_normalizedParams;
}

// Scheme and host in lower case; a port other than the scheme's default stays (the server
// rebuilds the address it was reached at).
QString TPvOAuthRequest::baseURI() const
{
    // The query stays out because its pieces are already among the parameters. Under https port
    // 443 is dropped while 8443 is kept, and an empty path becomes "/".
    QString r = m_scheme + m_host.toLower();
    const int defaultPort = m_scheme == QLatin1String("https://") ? 443 : 80;
    if (m_port != 0 && m_port != defaultPort)
        r += QLatin1Char(':') + QString::number(m_port);
    r += m_path.isEmpty() ? QStringLiteral("/") : m_path;
    return r;
}

QString TPvOAuthRequest::GetSignatureBaseString()
{
    if (!m_baseString.isEmpty())
        return m_baseString;
    if (m_normalizedParams.isEmpty())
        GetNormalizedParams(false);
    // The parameters are encoded a second time here: a space that was %20 in them reads %2520 in
    // the base string. This leaves the two joining "&" as the only bare ones.
    m_baseString = m_httpMethod + QLatin1Char('&') + PercentEncode(baseURI()) + QLatin1Char('&')
        + PercentEncode(m_normalizedParams);
    return m_baseString;
}

void TPvOAuthRequest::ComputeSignature()
{
    if (m_baseString.isEmpty())
        GetSignatureBaseString();
    // The "&" stays even without a token: a consumer secret "cs" gives the key "cs&", and with the
    // token secret "ts" it is "cs&ts".
    const QString tokenSecret = m_token.isEmpty() ? QString() : m_tokenSecret;
    const QString key = PercentEncode(m_consumerSecret) + QLatin1Char('&') + PercentEncode(tokenSecret);
    switch (m_signatureMethodCode) {
    case 1: {
        const QByteArray mac = QMessageAuthenticationCode::hash(m_baseString.toLatin1(), key.toLatin1(),
                                                                QCryptographicHash::Sha1);
        // Base64 can hold "+", "/" and "=", so the signature is stored percent-encoded and can be
        // joined to the parameters as it is.
        m_signature = PercentEncode(QString::fromLatin1(mac.toBase64()));
        break;
    }
    case 3:
        // The key itself is the signature, encoded once more to match the stored form: "cs&"
        // becomes cs%26.
        m_signature = PercentEncode(key);
        break;
    default:
        break;
    }
}

void TPvOAuthRequest::EnsureSignature()
{
    if (m_signature.isEmpty())
        ComputeSignature();
}

QString TPvOAuthRequest::GetSignedParams(bool decodeSignature)
{
    // The first call settles the form: once cached, the text is returned whatever decodeSignature
    // says.
    if (!m_signedParams.isEmpty())
        return m_signedParams;
    EnsureSignature();
    const QString value = decodeSignature ? URIDecode(m_signature) : m_signature;
    if (m_sortedSignature) {
        // Relies on the list that GetNormalizedParams left behind, and puts the signature in its
        // sorted place instead of at the end. m_normalizedParams stays as it was signed.
        m_signatureParams.append(entry(QStringLiteral("oauth_signature"), value));
        sortEntries(m_signatureParams);
        m_signedParams = m_signatureParams.join(QLatin1Char('&'));
    } else {
        if (m_normalizedParams.isEmpty())
            GetNormalizedParams(false);
        m_signedParams = m_normalizedParams + QStringLiteral("&oauth_signature=") + value;
    }
    return m_signedParams;
}

QString TPvOAuthRequest::GetSignedURL()
{
    if (!m_signedURL.isEmpty())
        return m_signedURL;
    if (m_signedParams.isEmpty())
        GetSignedParams(false);
    // The original query is not added separately, since the signed parameters already carry it.
    m_signedURL = baseURI() + QLatin1Char('?') + m_signedParams;
    return m_signedURL;
}
