/*
 * Carries out PhotoBucket operations as signed HTTP requests and unpacks the XML replies into
 * result records; album photos come from an unsigned RSS feed instead. An operation first calls
 * ResetExecutionStatus, which prepares proxy, progress and clock offset, and then call(), which
 * signs, picks the host, sends and checks the reply. The parsed reply stays in m_doc only until
 * the next call(), so the read helpers copy what they need at once. Failures end up in the
 * execution status, which callers must read because the operations return nothing. Direct logins
 * are also kept in a cache that all objects in the process share under one mutex.
 */
#include "photo_service/clients/PvLkPhotoBucketApi.h"

#include "photo_service/clients/PvPhotoReplyXml.h"
#include "photo_service/clients/PvRSSParser.h"

#include "foundation/PvInputLimits.h"
#include "foundation/PvLibUtils.h"
#include "foundation/PvOAuthRequest.h"
#include "platform/Exception.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QIODevice>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <mutex>

namespace {

// The signer's percent-encoding: "/" and every reserved character are encoded.
QString pbEncode(const QString& v)
{
    return TPvOAuthRequest::PercentEncode(v);
}

QString pbText(const QDomElement& from, const char* name)
{
    // The text of a null element is an empty string in Qt, so a caller cannot tell an absent
    // element from an empty one.
    return PvPhotoReply::First(from, QString::fromLatin1(name)).text();
}

std::int32_t pbIntOr(const QString& t, std::int32_t fallback)
{
    bool ok = false;
    // The whole trimmed text must be a number that fits: " 12 " gives 12, while "12a", an empty
    // string or an overflowing value gives the fallback.
    const std::int32_t v = t.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

double pbDoubleOr(const QString& t)
{
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// The text after key up to the next "&" (or to the end), key compared without regard to case.
QString pbFormValue(const QString& reply, const QString& key, bool toEnd)
{
    // Callers include the "=" in the key. That keeps "oauth_token=" from matching
    // "oauth_token_secret=": in "oauth_token=ab&oauth_token_secret=cd" the first key gives "ab"
    // and the second "cd". The value comes back still percent-encoded.
    const qsizetype at = reply.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype from = at + key.size();
    // toEnd is for a last field whose value may itself contain "&", such as an address; it takes
    // the rest of the reply.
    const qsizetype end = toEnd ? -1 : reply.indexOf(QLatin1Char('&'), from);
    return end < 0 ? reply.mid(from) : reply.mid(from, end - from);
}

// Albums and pages are counted by the service; a count beyond this is no real one.
constexpr std::int32_t kPBMaxEntries = 100000;
// Upper bound on the requests GetRecentPhotos makes in one operation, so odd paging figures from
// the service cannot keep it looping.
constexpr int kPBMaxPages = 1000;

// The cache keeps a digest of the password, never the password itself.
struct TPvPBLoginEntry {
    // User name and digest together form the key, so the same user with another password is
    // another entry and never gets this one's token.
    QString UserName;
    QByteArray PasswordDigest;
    QString Token, TokenSecret, Subdomain, HomeURL;
    qint64 StoredAtMs = 0;
};

std::mutex& pbLoginCacheLock()
{
    // A function-local static is built on first use, and since C++11 that is thread-safe. It
    // guards the list below for all API objects in the process.
    static std::mutex lock;
    return lock;
}

QList<TPvPBLoginEntry>& pbLoginCache()
{
    // Hand out or use this reference only while holding pbLoginCacheLock. Pointers to entries need
    // the same lock, since an append may move the elements.
    static QList<TPvPBLoginEntry> entries;
    return entries;
}

QByteArray pbPasswordDigest(const QString& password)
{
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
}

// 300000 ms. DirectLogin uses an entry that is 299999 ms old and asks the service again at 300000.
constexpr qint64 kPBLoginCacheMs = 5 * 60 * 1000;

class EPvPBReplyError : public pv::Exception {
public:
    using pv::Exception::Exception;
    // transportFailed copies this name into the execution status, so it is the error class that
    // callers see.
    QString className() const override { return QStringLiteral("EPvPhotoBucketError"); }
};

} // namespace

// Defined here so that only this source needs the Qt DOM type. The unique_ptr to it needs the
// complete type when it is destroyed, which is why the destructor is defaulted further down in
// this source and not where the class is declared.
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

// Empties the cache for every API object in the process. Tokens already copied into results are
// not affected.
void TPvLkPhotoBucketApi::ClearLoginCache()
{
    std::lock_guard<std::mutex> lock(pbLoginCacheLock());
    pbLoginCache().clear();
}

// Starts every operation. An operation built on GetAlbumURL gets its reset from that call, so a
// further reset afterwards would wipe the outcome of the lookup.
void TPvLkPhotoBucketApi::ResetExecutionStatus()
{
    // A cancelled object keeps its abort status: the reset is skipped, and call() reports the
    // abort again when it sees the flag.
    if (m_cancelled.load())
        return;
    TPvLkGeneral::ResetExecutionStatus();
    // The proxy depends on whether the API host uses https. onHost gives user and silo hosts the
    // same scheme, so the choice also suits requests sent to them. It is set before syncTime
    // because that already sends a request.
    m_http.SetProxy(PvPhotoReply::TransportProxy(*this, m_settings.APIHost.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)));
    // The transport reports progress through this object, so the callback must not outlive it.
    m_http.SetOnProgress([this](int& v) { return UpdateProgress(v); });
    m_headerLines.clear();
    m_signer->Clear();
    // Runs after the signer is cleared, so that the clock offset it sets survives.
    syncTime();
    m_signer->SetSignatureMethod(1);
}

void TPvLkPhotoBucketApi::Cancel()
{
    // The exchange makes repeated or simultaneous calls harmless: only the first sets the status
    // and aborts the transfer.
    if (m_cancelled.exchange(true))
        return;
    // The status is set before the transfer is aborted, so the abort is already recorded when the
    // interrupted request raises its exception.
    SetAbortStatus();
    m_http.Abort();
}

void TPvLkPhotoBucketApi::syncTime()
{
    // Zero stands for "not measured yet". Once a difference is known it is kept for the life of
    // the object; if the clocks agree exactly, the next operation measures again.
    if (m_timeOffset == 0) {
        try {
            QByteArray raw;
            m_http.SetURL(m_settings.APIHost + QStringLiteral("/time"));
            // An empty header record replaces whatever header an earlier request left in the
            // shared transport.
            m_http.SetCustomHeader(TPvJCustomHeaderRec{});
            m_http.Get(raw);
            bool ok = false;
            const qint64 service = raw.trimmed().toLongLong(&ok);
            // The offset is local time minus service time in seconds: a local clock at 1000
            // against a service at 940 gives 60. Unreadable or non-positive replies leave it at 0.
            if (ok && service > 0)
                m_timeOffset = static_cast<std::int32_t>(QDateTime::currentSecsSinceEpoch() - service);
        } catch (const std::exception&) {
            // Retried at the next operation; the clocks usually agree well enough.
        }
    }
    m_signer->SetTimeOffset(m_timeOffset);
}

// Gives the album as one encoded path segment. The whole path is encoded together, so the
// separators are encoded too: the parts "alice" and "trip" give "alice%2Ftrip". A given album name
// wins over the parts.
QString TPvLkPhotoBucketApi::AlbumPath(const QString& albumName, const TPvLkStringArray& parts)
{
    if (!albumName.isEmpty())
        return pbEncode(albumName);
    QString path;
    for (int i = 0; i < parts.size(); ++i) {
        // Blank pieces are dropped along with their separator, so "a", "" and "b" give "a/b" and
        // not "a//b".
        if (parts[i].trimmed().isEmpty())
            continue;
        if (i > 0)
            path += QLatin1Char('/');
        path += parts[i];
    }
    // A blank first piece still takes the first place, so the path then starts with "/".
    return pbEncode(path);
}

// Builds the address of a host named by the service or derived from its number. It throws on
// anything but a plain host, so callers outside call() need their own catch to turn that into a
// status.
QString TPvLkPhotoBucketApi::onHost(const QString& host) const
{
    // Hosts named by the service go into an address only when they are plain host[:port].
    if (host.isEmpty() || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('@'))
        || host.contains(QLatin1Char('?')) || host.contains(QLatin1Char('#')) || host.contains(QLatin1Char('\\'))
        || host.contains(QLatin1Char('\r')) || host.contains(QLatin1Char('\n')) || host.contains(QLatin1Char(' ')))
        throw EPvPBReplyError(QStringLiteral("The user API host \"%1\" is not a host name.").arg(host));
    const qsizetype sep = m_settings.APIHost.indexOf(QLatin1String("://"));
    // Puts the API host's scheme in front, so an https setup stays https on the other hosts.
    // Without "://" in the setting, the host is returned bare.
    return m_settings.APIHost.left(sep < 0 ? 0 : sep + 3) + host;
}

// Every signed request passes through here. It returns true only if the request went through, was
// not cancelled and, when readReply is set, the reply reported OK. Multipart delivery needs a
// file, and the silo target needs a silo host. Exceptions from signing, host checks and transport
// are caught and become a status.
bool TPvLkPhotoBucketApi::call(Send verb, const QString& path, const TPvLkPBApiUserRec* user, Target target,
                               const QList<QPair<QString, QString>>& params, Delivery delivery, QByteArray& reply,
                               bool readReply, const FilePart* file, const QString& silo)
{
    reply.clear();
    // Dropping the previous document first means a failed request cannot leave an older reply for
    // the read helpers to pick up.
    m_doc->dom.clear();
    try {
        // The signature always names the API host, wherever the request goes.
        m_signer->ClearRequest();
        m_signer->SetSignatureMethod(1);
        m_signer->SetTimeOffset(m_timeOffset);
        m_signer->SetURL(m_settings.APIHost + path);
        // The signer's method codes are 0 for POST, 1 for GET, 2 for PUT and 3 for DELETE. The
        // method is part of an OAuth signature, so it must match the verb sent in the switch
        // below.
        m_signer->SetHTTPMethod(verb == Send::Post ? 0 : verb == Send::Get ? 1 : verb == Send::Put ? 2 : 3);
        if (user) {
            m_signer->SetToken(user->Token);
            m_signer->SetTokenSecret(user->TokenSecret);
        }
        for (const auto& p : params)
            m_signer->AddParameter(p.first, p.second);
        // All parameters must be added before this point; one added later would be missing from
        // both the signature and the request.
        const QString signedParams = m_signer->GetSignedParams(false);

        QString base = m_settings.APIHost;
        // A user without an API host of their own is served by the general API host.
        if (target == Target::UserHost && user && !user->UserAPIHost.isEmpty())
            base = onHost(user->UserAPIHost);
        else if (target == Target::Silo)
            base = onHost(silo);
        const QString url = base + path;
        TPvJCustomHeaderRec header;
        header.ExtraHeaders = &m_headerLines;
        m_http.SetCustomHeader(header);
        // Only URL delivery puts the signed pairs in the query. Otherwise the address stays bare
        // and the pairs travel in the body or as form fields.
        m_http.SetURL(delivery == Delivery::URL ? url + QLatin1Char('?') + signedParams : url);
        switch (verb) {
        case Send::Get:
            m_http.Get(reply);
            break;
        case Send::Post:
            if (delivery == Delivery::Multipart) {
                // Every signed pair is one form field; the photo part follows, read while sending.
                QList<QPair<QString, QString>> fields;
                for (const QString& pair : signedParams.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
                    const qsizetype eq = pair.indexOf(QLatin1Char('='));
                    // Form fields carry plain text, so the percent-encoding that signing added is
                    // undone here; "a%20b" is sent as "a b". Only the first "=" separates name and
                    // value.
                    if (eq >= 0)
                        fields.append({pair.left(eq), TPvOAuthRequest::URIDecode(pair.mid(eq + 1))});
                }
                QString contentType;
                // MultipartBody also fills contentType, so it must run before the post. The body
                // device is released at the end of this block, after the upload has returned.
                std::unique_ptr<QIODevice> body = PvPhotoReply::MultipartBody(
                    fields, QStringLiteral("uploadfile"), file->FileName, file->ContentType, file->Source, contentType);
                m_http.PostStreamWithContentType(body.get(), contentType, reply);
            } else {
                m_http.PostRawData(delivery == Delivery::Body ? signedParams.toUtf8() : QByteArray(), reply);
            }
            break;
        case Send::Put:
            m_http.Put(delivery == Delivery::Body ? signedParams.toUtf8() : QByteArray(), reply);
            break;
        case Send::Delete:
            // Delete hands back no reply text, only whether it worked. Callers therefore pass
            // readReply as false, since an empty reply would fail the check for XML.
            if (!m_http.Delete())
                throw EPvPBReplyError(QStringLiteral("The delete request was not answered."));
            break;
        }
        // Checked after the transfer too, so a request that finished just as Cancel came in still
        // counts as aborted and its reply is not used.
        if (m_cancelled.load()) {
            SetAbortStatus();
            return false;
        }
        TraceResponse(reply);
        // Without readReply the text is left to the caller; the browser login steps need this
        // because they get form data and not XML.
        return !readReply || checkReply(reply);
    } catch (const std::exception& e) {
        transportFailed(e);
    }
    return false;
}

// Combines the transport's own status with the class name and message of the exception. It also
// serves exceptions raised outside the transport, such as those from onHost or the feed parser.
void TPvLkPhotoBucketApi::transportFailed(const std::exception& e)
{
    TPvLkExecutionStatusRec inner;
    m_http.GetExecutionStatus(inner);
    const auto* own = dynamic_cast<const pv::Exception*>(&e);
    SetErrorFromStatus(inner, own ? own->className() : pv::exceptionClassName(e),
                       own ? own->message() : QString::fromUtf8(e.what()));
}

// Fetches an address without signature, parameters or XML check, and leaves m_doc alone. It
// handles cancelling and errors as call() does.
bool TPvLkPhotoBucketApi::plainGet(const QString& url, QByteArray& reply)
{
    reply.clear();
    try {
        m_http.SetCustomHeader(TPvJCustomHeaderRec{});
        m_http.SetURL(url);
        m_http.Get(reply);
        if (m_cancelled.load()) {
            SetAbortStatus();
            return false;
        }
        TraceResponse(reply);
        return true;
    } catch (const std::exception& e) {
        transportFailed(e);
    }
    return false;
}

bool TPvLkPhotoBucketApi::checkReply(const QByteArray& reply)
{
    const QString t = QString::fromUtf8(reply);
    // Anything that does not begin as XML is taken for a plain error message from the service and
    // put into the status word for word.
    if (!t.startsWith(QLatin1String("<?xml "))) {
        SetError(QString(), t);
        return false;
    }
    QString error;
    try {
        if (!PvPhotoReply::LoadDocument(m_doc->dom, t, &error)) {
            SetError(QStringLiteral("EPvPhotoBucketError"), error);
            return false;
        }
    } catch (const pv::EInputLimit& e) {
        // The document may be partly filled when an input limit stops the parsing, so it is
        // emptied before the error is recorded.
        m_doc->dom.clear();
        SetError(e.className(), e.message());
        return false;
    }
    const QDomElement root = m_doc->dom.documentElement();
    // Only the exact text "OK" counts as success. "Exception" is reported as "code: message", and
    // any other status text becomes the message itself.
    const QString status = pbText(root, "status");
    if (status == QLatin1String("OK"))
        return true;
    if (status == QLatin1String("Exception"))
        SetError(QString(), QStringLiteral("%1: %2").arg(pbText(root, "code"), pbText(root, "message")));
    else
        SetError(QString(), status);
    return false;
}

QDomElement TPvLkPhotoBucketApi::content() const
{
    return PvPhotoReply::First(m_doc->dom.documentElement(), QStringLiteral("content"));
}

// Reads the photo fields from a media element or, after an upload, from the content element. A
// null element is accepted: the texts are then empty, Public is 1 and the upload date is now.
void TPvLkPhotoBucketApi::readPhoto(const QDomElement& m, TPvLkPBApiPhotoInfoRec& p) const
{
    p.DescriptionId = m.attribute(QStringLiteral("description_id"));
    p.Name = m.attribute(QStringLiteral("name"));
    // A photo without a readable "public" attribute counts as public.
    p.Public = pbIntOr(m.attribute(QStringLiteral("public")), 1);
    const QString date = m.attribute(QStringLiteral("uploaddate"));
    p.UploadDate = date.isEmpty() ? pv::Now() : TPvLibUtils::UnixTextToDateTime(date);
    p.UserName = m.attribute(QStringLiteral("username"));
    p.BrowseURL = pbText(m, "browseurl");
    p.ImageURL = pbText(m, "url");
    p.ThumbURL = pbText(m, "thumb");
    p.Description = pbText(m, "description");
    p.Title = pbText(m, "title");
    p.IsSponsored = pbText(m, "isSponsored").toLower() == QLatin1String("true");
    // URL repeats the image address; the page address is kept apart in BrowseURL.
    p.URL = p.ImageURL;
}

// Coordinates that are missing or unreadable become 0, so they look the same as a real 0.
void TPvLkPhotoBucketApi::readTag(const QDomElement& from, TPvLkPBApiTagInfoRec& t)
{
    t.TagId = pbText(from, "tagid");
    t.Tag = pbText(from, "tag");
    t.URL = pbText(from, "url");
    t.TopLeftX = pbDoubleOr(pbText(from, "topLeftXCoord"));
    t.TopLeftY = pbDoubleOr(pbText(from, "topLeftYCoord"));
    t.BottomRightX = pbDoubleOr(pbText(from, "bottomRightXCoord"));
    t.BottomRightY = pbDoubleOr(pbText(from, "bottomRightYCoord"));
}

void TPvLkPhotoBucketApi::DirectLogin(const TPvLkPBApiDirectLoginInfoRec& info, TPvLkPBApiDirectLoginResultRec& r)
{
    ResetExecutionStatus();
    // The digest is made once and used both for the lookup and for storing the entry after a
    // successful login.
    const QByteArray pw = pbPasswordDigest(info.Password);
    {
        // The lock covers only the lookup and is released before the request, so a slow login does
        // not hold up other objects.
        std::lock_guard<std::mutex> lock(pbLoginCacheLock());
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // A hit fills the four login fields but leaves r.Reply untouched, because no request is
        // made. An entry stamped in the future, after the clock was set back, has a negative age
        // and is passed over.
        for (const TPvPBLoginEntry& e : pbLoginCache())
            if (e.UserName == info.UserName && e.PasswordDigest == pw && now - e.StoredAtMs >= 0
                && now - e.StoredAtMs < kPBLoginCacheMs) {
                r.Token = e.Token;
                r.TokenSecret = e.TokenSecret;
                r.Subdomain = e.Subdomain;
                r.HomeURL = e.HomeURL;
                return;
            }
    }
    // The password travels in the signed body only, never in the address.
    if (!call(Send::Post, QStringLiteral("/login/direct/") + pbEncode(info.UserName), nullptr, Target::APIHost,
              {{QStringLiteral("password"), info.Password}}, Delivery::Body, r.Reply))
        return;
    const QDomElement c = content();
    r.Token = pbText(c, "oauth_token");
    r.TokenSecret = pbText(c, "oauth_token_secret");
    r.Subdomain = TPvOAuthRequest::URIDecode(pbText(c, "subdomain"));
    r.HomeURL = TPvOAuthRequest::URIDecode(pbText(c, "homeurl"));
    if (r.Token.isEmpty()) {
        SetError(QString(), QStringLiteral("The login returned no token."));
        // Set after SetError so that this code is the one that remains.
        m_status.ErrorCode = 107;
        return;
    }
    std::lock_guard<std::mutex> lock(pbLoginCacheLock());
    // The entry is looked up again because another thread may have stored the same login while
    // this request was running; it is then updated and not added twice.
    TPvPBLoginEntry* entry = nullptr;
    for (TPvPBLoginEntry& e : pbLoginCache())
        if (e.UserName == info.UserName && e.PasswordDigest == pw)
            entry = &e;
    if (!entry) {
        pbLoginCache().append(TPvPBLoginEntry{info.UserName, pw, {}, {}, {}, {}, 0});
        entry = &pbLoginCache().last();
    }
    entry->Token = r.Token;
    entry->TokenSecret = r.TokenSecret;
    entry->Subdomain = r.Subdomain;
    entry->HomeURL = r.HomeURL;
    entry->StoredAtMs = QDateTime::currentMSecsSinceEpoch();
}

// Asks where an album lives: its path and the hosts for pages, images, API and feed. GetAlbumList,
// GetAlbumPhoto and AddAlbum build on it and check m_status.Success afterwards, since it returns
// nothing.
void TPvLkPhotoBucketApi::GetAlbumURL(const TPvLkPBApiGetAlbumURLInfoRec& info, TPvLkPBApiGetAlbumURLResultRec& r)
{
    ResetExecutionStatus();
    if (!call(Send::Get, QStringLiteral("/album/") + AlbumPath(info.AlbumName, info.AlbumNameParts)
                  + QStringLiteral("/url"),
              nullptr, Target::APIHost, {{QStringLiteral("format"), QStringLiteral("xml")}}, Delivery::URL, r.Reply))
        return;
    const QDomElement c = content();
    r.Path = pbText(c, "path");
    const QDomElement sub = PvPhotoReply::First(c, QStringLiteral("subdomain"));
    // The service names only the first part of each host; the configured suffix completes it. The
    // results are bare hosts without a scheme, which callers add through onHost.
    r.AlbumHost = pbText(sub, "album") + m_settings.DomainSuffix;
    r.ImageHost = pbText(sub, "image") + m_settings.DomainSuffix;
    r.APIHost = pbText(sub, "api") + m_settings.DomainSuffix;
    r.FeedHost = pbText(sub, "feed") + m_settings.DomainSuffix;
}

void TPvLkPhotoBucketApi::GetPhotoDetail(const TPvLkPBApiGetPhotoDetailInfoRec& info,
                                         TPvLkPBApiGetPhotoDetailResultRec& r)
{
    ResetExecutionStatus();
    // The media identifier is encoded as one path segment, so a full image address can serve as
    // the identifier without adding slashes to the path.
    if (!call(Send::Get, QStringLiteral("/media/") + pbEncode(info.MediaId), &info.User, Target::UserHost,
              {{QStringLiteral("format"), QStringLiteral("xml")}}, Delivery::URL, r.Reply))
        return;
    readPhoto(PvPhotoReply::First(content(), QStringLiteral("media")), r.Photo);
}

void TPvLkPhotoBucketApi::GetPhotoTag(const TPvLkPBApiGetPhotoTagInfoRec& info, TPvLkPBApiGetPhotoTagResultRec& r)
{
    ResetExecutionStatus();
    QString path = QStringLiteral("/media/") + pbEncode(info.MediaId) + QStringLiteral("/tag");
    // With a tag id the path asks for that one tag, otherwise for the tags of the photo.
    if (!info.TagId.isEmpty())
        path += QLatin1Char('/') + pbEncode(info.TagId);
    if (!call(Send::Get, path, nullptr, Target::APIHost, {{QStringLiteral("format"), QStringLiteral("xml")}}, Delivery::URL,
              r.Reply))
        return;
    // Each tag comes in a content element of its own directly under the root, so the loop walks
    // those siblings and does not use content(), which gives just one.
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
    // The tag travels in the signed body, and the reply describes the stored tag, which becomes
    // the result.
    if (!call(Send::Post, QStringLiteral("/media/") + pbEncode(info.MediaId) + QStringLiteral("/tag"), &info.User, Target::UserHost,
              {{QStringLiteral("format"), QStringLiteral("xml")}, {QStringLiteral("tag"), info.Tag}}, Delivery::Body,
              r.Reply))
        return;
    readTag(content(), r.Tag);
}

void TPvLkPhotoBucketApi::DeletePhoto(const TPvLkPBApiDeletePhotoInfoRec& info, TPvLkPBApiDeletePhotoResultRec& r)
{
    ResetExecutionStatus();
    QByteArray ignored;
    // Success means that the request went through and was not cancelled. Any reply text is left
    // unread, so further detail has to come from the execution status.
    r.Success = call(Send::Delete, QStringLiteral("/media/") + pbEncode(info.MediaId), &info.User, Target::UserHost,
                     {{QStringLiteral("format"), QStringLiteral("xml")}}, Delivery::URL, ignored, false);
}

void TPvLkPhotoBucketApi::DeleteAlbum(const TPvLkPBApiDeleteAlbumInfoRec& info, TPvLkPBApiDeletePhotoResultRec& r)
{
    ResetExecutionStatus();
    QByteArray ignored;
    r.Success = call(Send::Delete, QStringLiteral("/album/") + AlbumPath(info.AlbumName, info.AlbumNameParts),
                     &info.User, Target::UserHost, {}, Delivery::URL, ignored, false);
}

// Splits the form reply of the last login step. homeurl is read to the end because an address may
// contain "&", which means it has to be the last field. A reply without a token is an error even
// though the request itself succeeded.
bool TPvLkPhotoBucketApi::loginFromForm(const QByteArray& reply, TPvLkPBApiLoginResultRec& r)
{
    const QString form = QString::fromUtf8(reply);
    r.Token = pbFormValue(form, QStringLiteral("oauth_token="), false);
    r.TokenSecret = pbFormValue(form, QStringLiteral("oauth_token_secret="), false);
    r.Subdomain = TPvOAuthRequest::URIDecode(pbFormValue(form, QStringLiteral("subdomain="), false));
    r.HomeURL = TPvOAuthRequest::URIDecode(pbFormValue(form, QStringLiteral("homeurl="), true));
    if (!r.Token.isEmpty())
        return true;
    SetError(QString(), QStringLiteral("The login returned no token."));
    m_status.ErrorCode = 107;
    return false;
}

// First step of the browser login: fetches a request token and builds the address where the user
// approves it. The caller keeps the token and its secret and passes both to Login afterwards.
void TPvLkPhotoBucketApi::PrepareLogin(TPvLkPBApiPrepareLoginResultRec& r)
{
    ResetExecutionStatus();
    if (!call(Send::Post, QStringLiteral("/login/request"), nullptr, Target::APIHost, {}, Delivery::Body, r.Reply, false))
        return;
    const QString form = QString::fromUtf8(r.Reply);
    r.RequestToken = pbFormValue(form, QStringLiteral("oauth_token="), false);
    r.RequestTokenSecret = pbFormValue(form, QStringLiteral("oauth_token_secret="), false);
    // next_step is read to the end of the reply for the same reason as homeurl, and decoded
    // because it becomes the start of the login address.
    r.NextStep = TPvOAuthRequest::URIDecode(pbFormValue(form, QStringLiteral("next_step="), true));
    r.LoginURL = r.NextStep + QStringLiteral("?oauth_token=") + pbEncode(r.RequestToken);
}

void TPvLkPhotoBucketApi::Login(const TPvLkPBApiLoginInfoRec& info, TPvLkPBApiLoginResultRec& r)
{
    ResetExecutionStatus();
    // The request token and its secret sign this step as if they were a user's token; the reply
    // then brings the lasting pair.
    const TPvLkPBApiUserRec request{info.RequestToken, info.RequestTokenSecret, {}};
    if (!call(Send::Post, QStringLiteral("/login/access"), &request, Target::APIHost, {}, Delivery::Body, r.Reply, false))
        return;
    loginFromForm(r.Reply, r);
}

// Reads one album element and its direct media children; nested albums are left to the caller.
void TPvLkPhotoBucketApi::readAlbum(const QDomElement& e, TPvLkPBApiAlbumInfoRec& a) const
{
    a.FullName = e.attribute(QStringLiteral("name"));
    // Splitting always gives at least one piece, even for an empty name, so last() is valid.
    // "alice/trip/day1" gives the name "day1" and the parent "alice/trip".
    a.NameParts = a.FullName.split(QLatin1Char('/'));
    a.Name = a.NameParts.last();
    a.ParentPath = a.NameParts.mid(0, a.NameParts.size() - 1).join(QLatin1Char('/'));
    a.SubAlbumCount = pbIntOr(e.attribute(QStringLiteral("subalbum_count")), 0);
    // The count sets the size of the list below, so it is limited before anything is allocated: -5
    // becomes 0 and 250000 becomes 100000.
    a.PhotoCount = std::clamp(pbIntOr(e.attribute(QStringLiteral("photo_count")), 0), 0, kPBMaxEntries);
    a.VideoCount = std::clamp(pbIntOr(e.attribute(QStringLiteral("video_count")), 0), 0, kPBMaxEntries);
    a.UserName = e.attribute(QStringLiteral("username"));
    // As many entries as the album counts; entries beyond the media found stay empty.
    a.Photos.resize(a.PhotoCount);
    a.Videos.resize(a.VideoCount);
    // Separate positions for photos and videos, as the two are mixed in the reply. Media beyond
    // the announced count are ignored, so the indexes never pass the end of the lists.
    int photo = 0;
    int video = 0;
    for (QDomElement m = e.firstChildElement(QStringLiteral("media")); !m.isNull();
         m = m.nextSiblingElement(QStringLiteral("media"))) {
        const QString type = m.attribute(QStringLiteral("type"));
        if (type == QLatin1String("image") && photo < a.Photos.size())
            readPhoto(m, a.Photos[photo++]);
        else if (type == QLatin1String("video") && video < a.Videos.size())
            readPhoto(m, a.Videos[video++]);
    }
}

// Looks up the album's address first and then fetches the whole tree in one request. The result is
// a flat list with the requested album first.
void TPvLkPhotoBucketApi::GetAlbumList(const TPvLkPBApiGetAlbumListInfoRec& info, TPvLkPBApiGetAlbumListResultRec& r)
{
    TPvLkPBApiGetAlbumURLResultRec where;
    GetAlbumURL({info.AlbumName, info.AlbumNameParts}, where);
    // No second reset follows, so the status left by the lookup carries on into the request below.
    if (!m_status.Success)
        return;
    QString base;
    try {
        base = onHost(where.AlbumHost) + QLatin1Char('/') + where.Path;
    } catch (const std::exception& e) {
        transportFailed(e);
        return;
    }
    if (!call(Send::Get, QStringLiteral("/album/") + AlbumPath(info.AlbumName, info.AlbumNameParts), &info.User,
              Target::APIHost,
              {{QStringLiteral("format"), QStringLiteral("xml")}, {QStringLiteral("recurse"), QStringLiteral("true")},
               {QStringLiteral("view"), QStringLiteral("nested")}, {QStringLiteral("media"), QStringLiteral("all")},
               {QStringLiteral("paginated"), QStringLiteral("false")}, {QStringLiteral("page"), QStringLiteral("1")},
               {QStringLiteral("perpage"), QStringLiteral("20")}},
              Delivery::URL, r.Reply))
        return;
    const QDomElement top = content().firstChildElement(QStringLiteral("album"));
    // A reply without an album leaves the list empty while the status still says success.
    if (top.isNull())
        return;
    TPvLkPBApiAlbumInfoRec first;
    readAlbum(top, first);
    first.AlbumURL = base;
    // The address of the top album minus its full name is the common start for all sub-albums. A
    // base ending in "/u/alice/trip" with the name "alice/trip" leaves "/u/", and
    // "alice/trip/day1" is then appended to that.
    QString prefix = base;
    const qsizetype at = first.FullName.isEmpty() ? -1 : prefix.indexOf(first.FullName);
    if (at >= 0)
        prefix.remove(at, first.FullName.size());
    r.Albums.append(first);
    // Sub-albums depth first, each followed by its own sub-albums before its next sibling.
    std::function<void(const QDomElement&, std::int32_t)> children = [&](const QDomElement& parent,
                                                                         std::int32_t subCount) {
        // The album's own count decides whether to go deeper; at 0 its children are not looked at.
        if (subCount == 0)
            return;
        for (QDomElement c = parent.firstChildElement(QStringLiteral("album")); !c.isNull();
             c = c.nextSiblingElement(QStringLiteral("album"))) {
            // The same limit ends the walk at every level, since each loop checks the shared list
            // before adding to it.
            if (r.Albums.size() >= kPBMaxEntries)
                return;
            TPvLkPBApiAlbumInfoRec a;
            readAlbum(c, a);
            a.AlbumURL = prefix + a.FullName;
            r.Albums.append(a);
            children(c, a.SubAlbumCount);
        }
    };
    children(top, first.SubAlbumCount);
}

// Reads an album through its feed. A given FeedURL saves the lookup; otherwise the address is
// built from the album's feed host and path.
void TPvLkPhotoBucketApi::GetAlbumPhoto(const TPvLkPBApiGetAlbumPhotoInfoRec& info, TPvLkPBApiGetAlbumPhotoResultRec& r)
{
    QString url = info.FeedURL;
    if (url.isEmpty()) {
        TPvLkPBApiGetAlbumURLResultRec where;
        GetAlbumURL({info.AlbumName, info.AlbumNameParts}, where);
        if (!m_status.Success)
            return;
        try {
            url = onHost(where.FeedHost) + QLatin1Char('/') + where.Path + QStringLiteral("/feed.rss");
        } catch (const std::exception& e) {
            transportFailed(e);
            return;
        }
    } else {
        // Needed only on this branch, because GetAlbumURL has already reset the status on the
        // other.
        ResetExecutionStatus();
    }
    if (!plainGet(url, r.Reply))
        return;
    try {
        TPvRSSParser parser;
        if (!parser.Parse(QString::fromUtf8(r.Reply))) {
            SetError(QStringLiteral("EPvPhotoBucketError"), QStringLiteral("The album feed is not readable."));
            return;
        }
        // RSS 2.0 carries media elements, so photos get image, thumbnail and description. The
        // other branch has only title, description and link, and takes the link as the image.
        if (parser.IsRSS20()) {
            const TPvRSS20Parser& ch = parser.GetRSS20();
            r.Title = ch.GetTitle()->GetValue();
            r.Description = ch.GetDescription()->GetValue();
            r.Link = ch.GetLink()->GetValue();
            r.PubDate = ParseRSSDate(ch.GetPubDate()->GetValue());
            r.Generator = ch.GetGenerator()->GetValue();
            r.Language = ch.GetLanguage()->GetValue();
            const QString ttl = ch.GetTTL()->GetValue().trimmed();
            // A missing TTL is fine and leaves the field as it was. A TTL that is not a number
            // throws before any item is read, so the result then has channel fields but no photos.
            if (!ttl.isEmpty()) {
                bool ok = false;
                r.TTL = ttl.toInt(&ok);
                if (!ok)
                    throw pv::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(ttl));
            }
            for (const auto& item : ch.GetItems()) {
                TPvLkPBApiPhotoInfoRec p;
                p.Title = item->GetTitle()->GetValue();
                p.BrowseURL = item->GetLink()->GetValue();
                p.UserName = item->GetChild(QStringLiteral("dc:creator"))->GetValue();
                p.UploadDate = ParseRSSDate(item->GetPubDate()->GetValue());
                const auto media = item->GetMediaContent();
                p.ImageURL = media->GetURL();
                p.ThumbURL = media->GetThumbnail()->GetURL();
                p.Description = media->GetDescription()->GetValue();
                // The name is taken from the address: an image address ending in "/trip/a.jpg"
                // gives "a.jpg".
                p.Name = TPvLibUtils::GetTextAfterLast(p.ImageURL, QStringLiteral("/"));
                p.URL = p.ImageURL;
                p.Public = 1;
                r.Photos.append(p);
            }
        } else {
            const TPvRSS10Parser& ch = parser.GetRSS10();
            r.Title = ch.GetTitle()->GetValue();
            r.Description = ch.GetDescription()->GetValue();
            r.Link = ch.GetLink()->GetValue();
            // The publication date is not read from this format, so the current time stands in for
            // it, and likewise for each photo below.
            r.PubDate = pv::Now();
            for (const auto& item : ch.GetItems()) {
                TPvLkPBApiPhotoInfoRec p;
                p.Title = item->GetTitle()->GetValue();
                p.Description = item->GetDescription()->GetValue();
                p.ImageURL = item->GetLink()->GetValue();
                p.URL = p.ImageURL;
                p.UploadDate = pv::Now();
                r.Photos.append(p);
            }
        }
    } catch (const std::exception& e) {
        transportFailed(e);
    }
}

// Creates the album and then looks up its address. Success is set only when both worked, so false
// does not prove that no album was created; the first request may have gone through.
void TPvLkPhotoBucketApi::AddAlbum(const TPvLkPBApiAddAlbumInfoRec& info, TPvLkPBApiAddAlbumResultRec& r)
{
    ResetExecutionStatus();
    r.Success = false;
    if (!call(Send::Post, QStringLiteral("/album/") + AlbumPath(info.AlbumName, info.AlbumNameParts), &info.User,
              Target::UserHost, {{QStringLiteral("format"), QStringLiteral("xml")}, {QStringLiteral("name"), info.NewAlbumName}},
              Delivery::Body, r.Reply))
        return;
    // AlbumPath returns encoded text, and it is decoded here so that the lookup does not encode it
    // twice. The parts "alice" and "trip" with the new name "day1" give "alice/trip/day1".
    QString parent = info.AlbumName;
    if (parent.isEmpty())
        parent = QUrl::fromPercentEncoding(AlbumPath({}, info.AlbumNameParts).toUtf8());
    r.AlbumPath = parent + QLatin1Char('/') + info.NewAlbumName;
    TPvLkPBApiGetAlbumURLResultRec where;
    // This call resets the status and replaces m_doc, so everything needed from the creation reply
    // must have been read by now.
    GetAlbumURL({r.AlbumPath, {}}, where);
    if (!m_status.Success)
        return;
    try {
        r.AlbumURL = onHost(where.AlbumHost) + QLatin1Char('/') + where.Path;
        r.Success = true;
    } catch (const std::exception& e) {
        transportFailed(e);
    }
}

void TPvLkPhotoBucketApi::GetPhotoMeta(const TPvLkPBApiGetPhotoMetaInfoRec& info, TPvLkPBApiGetPhotoMetaResultRec& r)
{
    ResetExecutionStatus();
    if (!call(Send::Get, QStringLiteral("/media/") + pbEncode(info.MediaId) + QStringLiteral("/meta"), &info.User,
              Target::UserHost, {{QStringLiteral("format"), QStringLiteral("xml")}}, Delivery::URL, r.Reply))
        return;
    const QDomElement c = content();
    const QDomElement exif = PvPhotoReply::First(c, QStringLiteral("exif"));
    r.Exif.Resolution = pbText(exif, "Resolution");
    r.Exif.Comment = pbText(exif, "Comment");
    // Width and height are required: an empty or unreadable value is an error and leaves 0 in its
    // field. If both are bad, the message names the width.
    bool okW = true;
    bool okH = true;
    const QString w = pbText(c, "width").trimmed();
    const QString h = pbText(c, "height").trimmed();
    r.Width = w.toInt(&okW);
    r.Height = h.toInt(&okH);
    if (!okW || !okH)
        SetError(QStringLiteral("EConvertError"),
                 QStringLiteral("'%1' is not a valid integer value").arg(okW ? h : w));
}

// Copies the ready-made links from the reply. An element the service leaves out gives an empty
// string, not an error.
void TPvLkPhotoBucketApi::GetPhotoLinks(const TPvLkPBApiGetPhotoLinksInfoRec& info, TPvLkPBApiGetPhotoLinksResultRec& r)
{
    ResetExecutionStatus();
    if (!call(Send::Get, QStringLiteral("/media/") + pbEncode(info.MediaId) + QStringLiteral("/link"), &info.User,
              Target::UserHost, {{QStringLiteral("format"), QStringLiteral("xml")}}, Delivery::URL, r.Reply))
        return;
    const QDomElement c = content();
    r.LinkURL = pbText(c, "url");
    r.ThumbURL = pbText(c, "thumb");
    r.FullSizeURL = pbText(c, "fullsize");
    r.ShareTag = pbText(c, "sharetag");
    r.BBCodeTag = pbText(c, "bbcodetag");
    r.AlbumLink = pbText(c, "album");
    r.TagEmbedTag = pbText(c, "tagembedtag");
}

void TPvLkPhotoBucketApi::UploadPhoto(const TPvLkPBApiUploadPhotoInfoRec& info, TPvLkPBApiUploadPhotoResultRec& r)
{
    ResetExecutionStatus();
    // The extension of the file on disk, else of the name; ".jpg" without one.
    QString ext;
    const QFileInfo onDisk(info.FileName);
    // The extension only serves to choose the content type. A file on disk without a suffix falls
    // through to ".jpg" just as a name without a dot does.
    if (!info.FileName.isEmpty() && onDisk.exists())
        ext = onDisk.suffix().isEmpty() ? QString() : QLatin1Char('.') + onDisk.suffix();
    else if (const qsizetype dot = info.FileName.lastIndexOf(QLatin1Char('.')); dot >= 0)
        ext = info.FileName.mid(dot);
    if (ext.isEmpty())
        ext = QStringLiteral(".jpg");
    // The part names the file, not the folder it lies in on this computer.
    const FilePart file{TPvLibUtils::GetTextAfterLast(QDir::fromNativeSeparators(info.FileName), QStringLiteral("/")),
                        TPvLibUtils::GetContentTypeByExt(ext), info.Stream};
    // Title, description and type are signed and sent as form fields. The photo itself is not
    // among the signed parameters; it is read from the stream during the upload.
    if (!call(Send::Post, QStringLiteral("/album/") + AlbumPath(info.AlbumName, info.AlbumNameParts)
                  + QStringLiteral("/upload"),
              &info.User, Target::UserHost,
              {{QStringLiteral("title"), info.Title}, {QStringLiteral("description"), info.Description},
               {QStringLiteral("type"), QStringLiteral("image")}},
              Delivery::Multipart, r.Reply, true, &file))
        return;
    // The upload reply describes the new photo in the content element itself, without a media
    // element around it.
    readPhoto(content(), r.Photo);
}

void TPvLkPhotoBucketApi::SearchPhoto(const TPvLkPBApiSearchPhotoInfoRec& info, TPvLkPBApiSearchPhotoResultRec& r)
{
    ResetExecutionStatus();
    // The term is one path segment: encoded, so it cannot change the address.
    if (!call(Send::Get, QStringLiteral("/search/") + pbEncode(info.SearchTerm) + QStringLiteral("/image"), nullptr,
              Target::APIHost, {{QStringLiteral("format"), QStringLiteral("xml")}}, Delivery::URL, r.Reply))
        return;
    // Only the primary results are read. If the reply has none, the loop does not run and the list
    // stays empty with a successful status.
    const QDomElement primary = PvPhotoReply::First(PvPhotoReply::First(content(), QStringLiteral("result")),
                                                    QStringLiteral("primary"));
    for (QDomElement m = primary.firstChildElement(QStringLiteral("media")); !m.isNull();
         m = m.nextSiblingElement(QStringLiteral("media"))) {
        TPvLkPBApiPhotoInfoRec p;
        readPhoto(m, p);
        r.Photos.append(p);
    }
}

void TPvLkPhotoBucketApi::UpdatePhotoTag(const TPvLkPBApiUpdatePhotoTagInfoRec& info, TPvLkPBApiAddPhotoTagResultRec& r)
{
    ResetExecutionStatus();
    // PUT on the address of an existing tag replaces its text, while AddPhotoTag posts to the
    // collection without an id.
    if (!call(Send::Put,
              QStringLiteral("/media/") + pbEncode(info.MediaId) + QStringLiteral("/tag/") + pbEncode(info.TagId),
              &info.User, Target::UserHost,
              {{QStringLiteral("format"), QStringLiteral("xml")}, {QStringLiteral("tag"), info.Tag}}, Delivery::Body,
              r.Reply))
        return;
    readTag(content(), r.Tag);
}

void TPvLkPhotoBucketApi::DeletePhotoTag(const TPvLkPBApiDeletePhotoTagInfoRec& info, TPvLkPBApiDeletePhotoResultRec& r)
{
    ResetExecutionStatus();
    QByteArray ignored;
    // The tag id appears both in the path and as a signed parameter. As with the other deletes,
    // Success reflects the request and no reply is read.
    r.Success = call(Send::Delete,
                     QStringLiteral("/media/") + pbEncode(info.MediaId) + QStringLiteral("/tag/") + pbEncode(info.TagId),
                     &info.User, Target::UserHost,
                     {{QStringLiteral("format"), QStringLiteral("xml")}, {QStringLiteral("tagid"), info.TagId}},
                     Delivery::URL, ignored, false);
}

// mediaId has to be a full address here, because its host completes the contributor's album link,
// which the service gives only as a path. Without such a link AlbumURL stays empty, and a missing
// date becomes the current time.
void TPvLkPhotoBucketApi::readComment(const QDomElement& from, const QString& mediaId, TPvLkPBApiCommentInfoRec& c) const
{
    c.Content = pbText(from, "comment_content");
    c.UserName = pbText(from, "contributor_username");
    const QString album = pbText(from, "contributor_album_url");
    c.AlbumURL = album.isEmpty() ? QString() : QStringLiteral("http://") + QUrl(mediaId).host() + album;
    const QString date = pbText(from, "display_date");
    c.Date = date.isEmpty() ? pv::Now() : TPvLibUtils::UnixTextToDateTime(date);
}

void TPvLkPhotoBucketApi::GetPhotoComment(const TPvLkPBApiGetPhotoCommentInfoRec& info,
                                          TPvLkPBApiGetPhotoCommentResultRec& r)
{
    ResetExecutionStatus();
    // A single request for the first fifty comments; no further pages are fetched.
    if (!call(Send::Get, QStringLiteral("/media/") + pbEncode(info.MediaId) + QStringLiteral("/comment"), nullptr,
              Target::APIHost,
              {{QStringLiteral("format"), QStringLiteral("xml")}, {QStringLiteral("page"), QStringLiteral("0")},
               {QStringLiteral("offset"), QStringLiteral("0")}, {QStringLiteral("perpage"), QStringLiteral("50")}},
              Delivery::URL, r.Reply))
        return;
    for (QDomElement e = content().firstChildElement(QStringLiteral("comment")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("comment"))) {
        TPvLkPBApiCommentInfoRec c;
        readComment(e, info.MediaId, c);
        r.Comments.append(c);
    }
}

void TPvLkPhotoBucketApi::AddPhotoComment(const TPvLkPBApiAddPhotoCommentInfoRec& info,
                                          TPvLkPBApiAddPhotoCommentResultRec& r)
{
    ResetExecutionStatus();
    // The media's silo: the number of its image host ("http://i42." gives 42), digits only.
    const qsizetype at = info.MediaId.indexOf(QLatin1String("http://i"), 0, Qt::CaseInsensitive);
    const qsizetype dot = at < 0 ? -1 : info.MediaId.indexOf(QLatin1Char('.'), at + 8);
    const QString number = dot < 0 ? QString() : info.MediaId.mid(at + 8, dot - at - 8);
    // Starts as false for an empty number, so a missing prefix, a missing dot and a non-digit all
    // end in the same error before any request is sent.
    bool digits = !number.isEmpty();
    for (const QChar ch : number)
        digits = digits && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    if (!digits) {
        SetError(QStringLiteral("EPvPhotoBucketError"),
                 QStringLiteral("The media address \"%1\" names no image host.").arg(info.MediaId));
        return;
    }
    // Only the token pair is needed for signing; the host comes from the silo number and not from
    // the user record.
    const TPvLkPBApiUserRec user{info.User.Token, info.User.TokenSecret, {}};
    if (!call(Send::Post, QStringLiteral("/media/") + pbEncode(info.MediaId) + QStringLiteral("/comment"), &user,
              Target::Silo,
              {{QStringLiteral("format"), QStringLiteral("xml")}, {QStringLiteral("comment"), info.Comment},
               {QStringLiteral("parseonly"), QStringLiteral("false")}},
              Delivery::Body, r.Reply, true, nullptr, m_settings.SiloHost.arg(number)))
        return;
    readComment(content().firstChildElement(QStringLiteral("comment")), info.MediaId, r.Comment);
}

// Collects photos and videos page by page, in the order the service delivers them. If a later page
// fails, the entries already gathered stay in the result and the status shows the error.
void TPvLkPhotoBucketApi::GetRecentPhotos(const TPvLkPBApiGetRecentPhotosInfoRec& info,
                                          TPvLkPBApiGetRecentPhotosResultRec& r)
{
    ResetExecutionStatus();
    // The service's page numbers lead; an empty page, a repeated number or the page bound ends it.
    std::int32_t page = 1;
    for (int requests = 0; requests < kPBMaxPages; ++requests) {
        if (!call(Send::Get, QStringLiteral("/user/") + pbEncode(info.UserName) + QStringLiteral("/search"), &info.User,
                  Target::UserHost,
                  {{QStringLiteral("perpage"), QStringLiteral("20")}, {QStringLiteral("page"), QString::number(page)},
                   {QStringLiteral("type"), QStringLiteral("image")}, {QStringLiteral("format"), QStringLiteral("xml")}},
                  Delivery::URL, r.Reply))
            return;
        const QDomElement c = content();
        // A missing or unreadable page figure becomes 0, which ends the loop below as if this had
        // been the last page.
        const std::int32_t returned = pbIntOr(c.attribute(QStringLiteral("page")), 0);
        const std::int32_t total = pbIntOr(c.attribute(QStringLiteral("totalpages")), 0);
        int found = 0;
        for (QDomElement m = c.firstChildElement(QStringLiteral("media")); !m.isNull();
             m = m.nextSiblingElement(QStringLiteral("media"))) {
            TPvLkPBApiPhotoInfoRec p;
            readPhoto(m, p);
            const QString type = m.attribute(QStringLiteral("type"));
            if (type == QLatin1String("image"))
                r.Photos.append(p);
            else if (type == QLatin1String("video"))
                r.Videos.append(p);
            // Counts media of every type, so a page holding neither photos nor videos still counts
            // as non-empty and paging goes on.
            ++found;
        }
        // With three pages in total, returned values of 1 and 2 lead to requests for 2 and 3, and
        // 3 ends the loop. If page 2 was asked for and the service answers with 1 again, returned
        // is below page and the loop stops.
        if (returned <= 0 || total <= 0 || returned >= total || found == 0 || returned < page)
            return;
        page = returned + 1;
    }
}
