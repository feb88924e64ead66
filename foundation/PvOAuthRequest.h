#pragma once
// OAuth 1.0 signer of one request at a time (HMAC-SHA1 and PLAINTEXT, RFC 5849 encoding and order).
// No I/O; results are cached until the next Clear or ClearRequest. One thread, no lock.
#include <QString>
#include <QStringList>
#include <cstdint>

class TPvOAuthRequest {
public:
    TPvOAuthRequest();

    void Clear();
    void ClearRequest();

    void SetConsumerKey(const QString& value) { m_consumerKey = value; }
    void SetConsumerSecret(const QString& value) { m_consumerSecret = value; }
    void SetToken(const QString& value) { m_token = value; }
    void SetTokenSecret(const QString& value) { m_tokenSecret = value; }
    void SetPostParams(const QString& value) { m_postParams = value; }
    void SetTimeOffset(std::int32_t seconds) { m_timeOffset = seconds; }
    void SetSortedSignature(bool flag) { m_sortedSignature = flag; }
    void SetHTTPMethod(std::uint8_t code);      // 0 POST, 1 GET, 2 PUT, 3 DELETE
    void SetSignatureMethod(std::uint8_t code); // 1 HMAC-SHA1, 2 RSA-SHA1, 3 PLAINTEXT
    void SetURL(const QString& url);
    void AddParameter(const QString& name, const QString& value);
    // For reproducing published examples: fixes the nonce, the timestamp and the version text
    // (an empty version leaves oauth_version out).
    void SetNonceAndTimestamp(const QString& nonce, const QString& timestamp);
    void SetVersion(const QString& version) { m_version = version; }

    static QString PercentEncode(const QString& text);
    static QString URIDecode(const QString& text);
    static QString GetNonce();
    QString GetTimestamp() const;

    QString GetNormalizedParams(bool force);
    QString GetSignatureBaseString();
    void ComputeSignature();
    void EnsureSignature();
    QString GetSignedParams(bool decodeSignature);
    QString GetSignedURL();

    // Read-outs for the header form
    const QString& Nonce() const { return m_nonce; }
    const QString& Timestamp() const { return m_timestamp; }
    const QString& SignatureMethod() const { return m_signatureMethod; }
    std::uint8_t SignatureMethodCode() const { return m_signatureMethodCode; }
    const QString& HTTPMethod() const { return m_httpMethod; }
    const QString& ConsumerKey() const { return m_consumerKey; }
    const QString& Token() const { return m_token; }
    const QString& Signature() const { return m_signature; } // percent-encoded
    const QString& Version() const { return m_version; }
    const QString& Host() const { return m_host; }
    const QString& URL() const { return m_url; }
    const QString& Scheme() const { return m_scheme; }
    const QString& Path() const { return m_path; }
    const QString& Query() const { return m_query; }
    const QStringList& SignatureParams() const { return m_signatureParams; }

private:
    QString baseURI() const;
    void addEncodedPieces(const QString& text);
    static void sortEntries(QStringList& entries);

    QStringList m_signatureParams;
    QStringList m_addedParams;
    std::uint8_t m_signatureMethodCode = 0;
    QString m_signatureMethod;
    std::uint8_t m_httpMethodCode = 0;
    QString m_httpMethod;
    QString m_url, m_scheme, m_host, m_path, m_query;
    int m_port = 0;
    QString m_version;
    QString m_nonce, m_timestamp;
    QString m_postParams;
    QString m_consumerKey, m_consumerSecret, m_token, m_tokenSecret;
    std::int32_t m_timeOffset = 0;
    bool m_sortedSignature = false;
    QString m_normalizedParams, m_baseString, m_signature, m_signedParams, m_signedURL;
};
