#include "photo_service/clients/PvLkPhotoBucketApi.h"

#include "photo_service/clients/PvPhotoReplyXml.h"

#include "foundation/PvLibUtils.h"
#include "foundation/PvOAuthRequest.h"
#include "platform/Exception.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDomDocument>
#include <mutex>

namespace {

QString enc(const QString& v)
{
    return TPvOAuthRequest::PercentEncode(v);
}

QString text(const QDomElement& from, const char* name)
{
    return PvPhotoReply::First(from, QString::fromLatin1(name)).text();
}

std::int32_t intOr(const QString& t, std::int32_t fallback)
{
    bool ok = false;
    const std::int32_t v = t.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

double doubleOr(const QString& t)
{
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// The cache keeps a digest of the password, never the password itself.
struct LoginEntry {
    QString UserName;
    QByteArray PasswordDigest;
    QString Token, TokenSecret, Subdomain, HomeURL;
    qint64 StoredAtMs = 0;
};

std::mutex& cacheLock()
{
    static std::mutex lock;
    return lock;
}

QList<LoginEntry>& cache()
{
    static QList<LoginEntry> entries;
    return entries;
}

QByteArray digest(const QString& password)
{
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
}

constexpr qint64 kLoginCacheMs = 5 * 60 * 1000;

class EReplyError : public pv::Exception {
public:
    using pv::Exception::Exception;
    QString className() const override { return QStringLiteral("EPvPhotoBucketError"); }
};

} // namespace

struct TPvLkPhotoBucketApi::Doc {
    QDomDocument dom;
};

TPvLkPhotoBucketApi::TPvLkPhotoBucketApi(const TPvLkPBSettingsRec& settings)
    : m_settings(settings), m_signer(std::make_unique<TPvOAuthRequest>()), m_doc(std::make_unique<Doc>())
{
    m_http.SetRequestType(5);
    m_signer->SetConsumerKey(m_settings.ConsumerKey);
    m_signer->SetConsumerSecret(m_settings.ConsumerSecret);
}

TPvLkPhotoBucketApi::~TPvLkPhotoBucketApi() = default;

void TPvLkPhotoBucketApi::ClearLoginCache()
{
    std::lock_guard<std::mutex> lock(cacheLock());
    cache().clear();
}

void TPvLkPhotoBucketApi::ResetExecutionStatus()
{
    if (m_cancelled.load())
        return;
    TPvLkGeneral::ResetExecutionStatus();
    m_http.SetProxy(PvPhotoReply::TransportProxy(*this, m_settings.APIHost.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)));
    m_http.SetOnProgress([this](int& v) { return UpdateProgress(v); });
    m_headerLines.clear();
    m_signer->Clear();
    syncTime();
    m_signer->SetSignatureMethod(1);
}

void TPvLkPhotoBucketApi::Cancel()
{
    if (m_cancelled.exchange(true))
        return;
    SetAbortStatus();
    m_http.Abort();
}

void TPvLkPhotoBucketApi::syncTime()
{
    if (m_timeOffset == 0) {
        try {
            QByteArray raw;
            m_http.SetURL(m_settings.APIHost + QStringLiteral("/time"));
            m_http.SetCustomHeader(TPvJCustomHeaderRec{});
            m_http.Get(raw);
            bool ok = false;
            const qint64 service = raw.trimmed().toLongLong(&ok);
            if (ok && service > 0)
                m_timeOffset = static_cast<std::int32_t>(QDateTime::currentSecsSinceEpoch() - service);
        } catch (const std::exception&) {
            // Retried at the next operation; the clocks usually agree well enough.
        }
    }
    m_signer->SetTimeOffset(m_timeOffset);
}

QString TPvLkPhotoBucketApi::AlbumPath(const QString& albumName, const TPvLkStringArray& parts)
{
    if (!albumName.isEmpty())
        return enc(albumName);
    QString path;
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i].trimmed().isEmpty())
            continue;
        if (i > 0)
            path += QLatin1Char('/');
        path += parts[i];
    }
    // A blank first piece still takes the first place, so the path then starts with "/".
    return enc(path);
}

bool TPvLkPhotoBucketApi::call(Send verb, const QString& path, const TPvLkPBApiUserRec* user, bool toUserHost,
                               const QList<QPair<QString, QString>>& params, Delivery delivery, QByteArray& reply,
                               bool readReply)
{
    reply.clear();
    m_doc->dom.clear();
    try {
        // The signature always names the API host, wherever the request goes.
        m_signer->ClearRequest();
        m_signer->SetSignatureMethod(1);
        m_signer->SetTimeOffset(m_timeOffset);
        m_signer->SetURL(m_settings.APIHost + path);
        m_signer->SetHTTPMethod(verb == Send::Post ? 0 : verb == Send::Get ? 1 : 3);
        if (user) {
            m_signer->SetToken(user->Token);
            m_signer->SetTokenSecret(user->TokenSecret);
        }
        for (const auto& p : params)
            m_signer->AddParameter(p.first, p.second);
        const QString signedParams = m_signer->GetSignedParams(false);

        QString base = m_settings.APIHost;
        if (toUserHost && user && !user->UserAPIHost.isEmpty()) {
            const QString host = user->UserAPIHost;
            if (host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('@')) || host.contains(QLatin1Char('\r'))
                || host.contains(QLatin1Char('\n')) || host.contains(QLatin1Char(' ')))
                throw EReplyError(QStringLiteral("The user API host \"%1\" is not a host name.").arg(host));
            const qsizetype sep = m_settings.APIHost.indexOf(QLatin1String("://"));
            base = m_settings.APIHost.left(sep < 0 ? 0 : sep + 3) + host;
        }
        const QString url = base + path;
        TPvJCustomHeaderRec header;
        header.ExtraHeaders = &m_headerLines;
        m_http.SetCustomHeader(header);
        m_http.SetURL(delivery == Delivery::URL ? url + QLatin1Char('?') + signedParams : url);
        switch (verb) {
        case Send::Get:
            m_http.Get(reply);
            break;
        case Send::Post:
            m_http.PostRawData(delivery == Delivery::Body ? signedParams.toUtf8() : QByteArray(), reply);
            break;
        case Send::Delete:
            if (!m_http.Delete())
                throw EReplyError(QStringLiteral("The delete request was not answered."));
            break;
        }
        if (m_cancelled.load()) {
            SetAbortStatus();
            return false;
        }
        TraceResponse(reply);
        return !readReply || checkReply(reply);
    } catch (const pv::Exception& e) {
        TPvLkExecutionStatusRec inner;
        m_http.GetExecutionStatus(inner);
        SetErrorFromStatus(inner, e.className(), e.message());
    } catch (const std::exception& e) {
        TPvLkExecutionStatusRec inner;
        m_http.GetExecutionStatus(inner);
        SetErrorFromStatus(inner, pv::exceptionClassName(e), QString::fromUtf8(e.what()));
    }
    return false;
}

bool TPvLkPhotoBucketApi::checkReply(const QByteArray& reply)
{
    const QString t = QString::fromUtf8(reply);
    if (!t.startsWith(QLatin1String("<?xml "))) {
        SetError(QString(), t);
        return false;
    }
    QString error;
    if (!m_doc->dom.setContent(t, &error)) {
        SetError(QStringLiteral("EPvPhotoBucketError"), error);
        return false;
    }
    const QDomElement root = m_doc->dom.documentElement();
    const QString status = text(root, "status");
    if (status == QLatin1String("OK"))
        return true;
    if (status == QLatin1String("Exception"))
        SetError(QString(), QStringLiteral("%1: %2").arg(text(root, "code"), text(root, "message")));
    else
        SetError(QString(), status);
    return false;
}

QDomElement TPvLkPhotoBucketApi::content() const
{
    return PvPhotoReply::First(m_doc->dom.documentElement(), QStringLiteral("content"));
}

void TPvLkPhotoBucketApi::readPhoto(const QDomElement& m, TPvLkPBApiPhotoInfoRec& p) const
{
    p.DescriptionId = m.attribute(QStringLiteral("description_id"));
    p.Name = m.attribute(QStringLiteral("name"));
    p.Public = intOr(m.attribute(QStringLiteral("public")), 1);
    const QString date = m.attribute(QStringLiteral("uploaddate"));
    p.UploadDate = date.isEmpty() ? pv::Now() : TPvLibUtils::UnixTextToDateTime(date);
    p.UserName = m.attribute(QStringLiteral("username"));
    p.BrowseURL = text(m, "browseurl");
    p.ImageURL = text(m, "url");
    p.ThumbURL = text(m, "thumb");
    p.Description = text(m, "description");
    p.Title = text(m, "title");
    p.IsSponsored = text(m, "isSponsored").toLower() == QLatin1String("true");
    p.URL = p.ImageURL;
}

void TPvLkPhotoBucketApi::readTag(const QDomElement& from, TPvLkPBApiTagInfoRec& t)
{
    t.TagId = text(from, "tagid");
    t.Tag = text(from, "tag");
    t.URL = text(from, "url");
    t.TopLeftX = doubleOr(text(from, "topLeftXCoord"));
    t.TopLeftY = doubleOr(text(from, "topLeftYCoord"));
    t.BottomRightX = doubleOr(text(from, "bottomRightXCoord"));
    t.BottomRightY = doubleOr(text(from, "bottomRightYCoord"));
}

void TPvLkPhotoBucketApi::DirectLogin(const TPvLkPBApiDirectLoginInfoRec& info, TPvLkPBApiDirectLoginResultRec& r)
{
    ResetExecutionStatus();
    const QByteArray pw = digest(info.Password);
    {
        std::lock_guard<std::mutex> lock(cacheLock());
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const LoginEntry& e : cache())
            if (e.UserName == info.UserName && e.PasswordDigest == pw && now - e.StoredAtMs >= 0
                && now - e.StoredAtMs < kLoginCacheMs) {
                r.Token = e.Token;
                r.TokenSecret = e.TokenSecret;
                r.Subdomain = e.Subdomain;
                r.HomeURL = e.HomeURL;
                return;
            }
    }
    // The password travels in the signed body only, never in the address.
    if (!call(Send::Post, QStringLiteral("/login/direct/") + enc(info.UserName), nullptr, false,
              {{QStringLiteral("password"), info.Password}}, Delivery::Body, r.Reply))
        return;
    const QDomElement c = content();
    r.Token = text(c, "oauth_token");
    r.TokenSecret = text(c, "oauth_token_secret");
    r.Subdomain = TPvOAuthRequest::URIDecode(text(c, "subdomain"));
    r.HomeURL = TPvOAuthRequest::URIDecode(text(c, "homeurl"));
    if (r.Token.isEmpty()) {
        SetError(QString(), QStringLiteral("The login returned no token."));
        m_status.ErrorCode = 107;
        return;
    }
    std::lock_guard<std::mutex> lock(cacheLock());
    LoginEntry* entry = nullptr;
    for (LoginEntry& e : cache())
        if (e.UserName == info.UserName && e.PasswordDigest == pw)
            entry = &e;
    if (!entry) {
        cache().append(LoginEntry{info.UserName, pw, {}, {}, {}, {}, 0});
        entry = &cache().last();
    }
    entry->Token = r.Token;
    entry->TokenSecret = r.TokenSecret;
    entry->Subdomain = r.Subdomain;
    entry->HomeURL = r.HomeURL;
    entry->StoredAtMs = QDateTime::currentMSecsSinceEpoch();
}

void TPvLkPhotoBucketApi::GetAlbumURL(const TPvLkPBApiGetAlbumURLInfoRec& info, TPvLkPBApiGetAlbumURLResultRec& r)
{
    ResetExecutionStatus();
    if (!call(Send::Get, QStringLiteral("/album/") + AlbumPath(info.AlbumName, info.AlbumNameParts)
                  + QStringLiteral("/url"),
              nullptr, false, {{QStringLiteral("format"), QStringLiteral("xml")}}, Delivery::URL, r.Reply))
        return;
    const QDomElement c = content();
    r.Path = text(c, "path");
    const QDomElement sub = PvPhotoReply::First(c, QStringLiteral("subdomain"));
    r.AlbumHost = text(sub, "album") + m_settings.DomainSuffix;
    r.ImageHost = text(sub, "image") + m_settings.DomainSuffix;
    r.APIHost = text(sub, "api") + m_settings.DomainSuffix;
    r.FeedHost = text(sub, "feed") + m_settings.DomainSuffix;
}

void TPvLkPhotoBucketApi::GetPhotoDetail(const TPvLkPBApiGetPhotoDetailInfoRec& info,
                                         TPvLkPBApiGetPhotoDetailResultRec& r)
{
    ResetExecutionStatus();
    if (!call(Send::Get, QStringLiteral("/media/") + enc(info.MediaId), &info.User, true,
              {{QStringLiteral("format"), QStringLiteral("xml")}}, Delivery::URL, r.Reply))
        return;
    readPhoto(PvPhotoReply::First(content(), QStringLiteral("media")), r.Photo);
}

void TPvLkPhotoBucketApi::GetPhotoTag(const TPvLkPBApiGetPhotoTagInfoRec& info, TPvLkPBApiGetPhotoTagResultRec& r)
{
    ResetExecutionStatus();
    QString path = QStringLiteral("/media/") + enc(info.MediaId) + QStringLiteral("/tag");
    if (!info.TagId.isEmpty())
        path += QLatin1Char('/') + enc(info.TagId);
    if (!call(Send::Get, path, nullptr, false, {{QStringLiteral("format"), QStringLiteral("xml")}}, Delivery::URL,
              r.Reply))
        return;
    for (QDomElement c = m_doc->dom.documentElement().firstChildElement(QStringLiteral("content")); !c.isNull();
         c = c.nextSiblingElement(QStringLiteral("content"))) {
        TPvLkPBApiTagInfoRec t;
        readTag(c, t);
        r.Tags.append(t);
    }
}

void TPvLkPhotoBucketApi::AddPhotoTag(const TPvLkPBApiAddPhotoTagInfoRec& info, TPvLkPBApiAddPhotoTagResultRec& r)
{
    ResetExecutionStatus();
    if (!call(Send::Post, QStringLiteral("/media/") + enc(info.MediaId) + QStringLiteral("/tag"), &info.User, true,
              {{QStringLiteral("format"), QStringLiteral("xml")}, {QStringLiteral("tag"), info.Tag}}, Delivery::Body,
              r.Reply))
        return;
    readTag(content(), r.Tag);
}

void TPvLkPhotoBucketApi::DeletePhoto(const TPvLkPBApiDeletePhotoInfoRec& info, TPvLkPBApiDeletePhotoResultRec& r)
{
    ResetExecutionStatus();
    QByteArray ignored;
    r.Success = call(Send::Delete, QStringLiteral("/media/") + enc(info.MediaId), &info.User, true,
                     {{QStringLiteral("format"), QStringLiteral("xml")}}, Delivery::URL, ignored, false);
}

void TPvLkPhotoBucketApi::DeleteAlbum(const TPvLkPBApiDeleteAlbumInfoRec& info, TPvLkPBApiDeletePhotoResultRec& r)
{
    ResetExecutionStatus();
    QByteArray ignored;
    r.Success = call(Send::Delete, QStringLiteral("/album/") + AlbumPath(info.AlbumName, info.AlbumNameParts),
                     &info.User, true, {}, Delivery::URL, ignored, false);
}
