/*
 * Talks to the Yupoo REST service: a public method assembles name and value pairs, rest signs and
 * sends them, checks the XML reply and hands its root to a small reader lambda that fills the
 * result. Calls that bring no data go through simplePost, and UploadPhoto takes its own multipart
 * path past rest. The outcome is left in the inherited execution status, which rest and
 * UploadPhoto reset at their start, so callers must read it to tell an empty result from a
 * failure. SetHostInfo has to come first, since key, secret and addresses come from m_host. Cancel
 * is final for the object.
 */
#include "photo_service/clients/PvJYupooApi.h"

#include "photo_service/clients/PvPhotoReplyXml.h"

#include "core/binder/PvJDLLBinder.h"
#include "foundation/PvLibUtils.h"
#include "foundation/PvMultiPartFormDataStream.h"

#include <QDomDocument>

namespace {

QDomElement first(const QDomElement& from, const QString& name)
{
    return PvPhotoReply::First(from, name);
}

QList<QDomElement> all(const QDomElement& from, const QString& name)
{
    return PvPhotoReply::All(from, name);
}

QString childText(const QDomElement& e, const char* name)
{
    // A direct child is required here, so a title nested deeper in the album is not mistaken for
    // its own. A missing child yields an empty text.
    return e.firstChildElement(QLatin1String(name)).text();
}

// Maps the service's word to the same numbers GetLoginURL takes as an index: read 0, write 1,
// delete 2. An unknown or empty word also gives 0, so 0 alone does not prove that read access was
// granted.
std::int32_t level(const QString& perms)
{
    const QString p = perms.toLower();
    return p == QLatin1String("delete") ? 2 : p == QLatin1String("write") ? 1 : 0;
}

// The web address leaves out the part before the dash: "12-345" becomes "345". Just the first dash
// splits, so "1-2-3" gives "2-3", and an id without a dash is used whole.
QString albumPart(const QString& albumId)
{
    const qsizetype dash = albumId.indexOf(QLatin1Char('-'));
    return dash < 0 ? albumId : albumId.mid(dash + 1);
}

// Four flags (contact, family, friend, public) as digits public, contact, friend, family.
QString permDigits(std::uint8_t contact, std::uint8_t family, std::uint8_t friendFlag, std::uint8_t pub)
{
    // With contact and public set and the other two clear the result is "1100". The parameter
    // order differs from the digit order, so a caller passing flags in digit order would open the
    // photo to the wrong group.
    auto d = [](std::uint8_t b) { return b ? QLatin1Char('1') : QLatin1Char('0'); };
    return QString() + d(pub) + d(contact) + d(friendFlag) + d(family);
}

} // namespace

// The tags sea and new york become sea "new york", which keeps the blank inside the second from
// splitting it. A tag that holds a double quote goes out unwrapped, as added quotes would pair up
// wrongly with its own.
QString TPvJYupooApi::TagsText(const TPvLkStringArray& tags)
{
    QStringList out;
    for (const QString& t : tags)
        out.append(t.contains(QLatin1Char(' ')) && !t.contains(QLatin1Char('"')) ? QLatin1Char('"') + t + QLatin1Char('"') : t);
    return out.join(QLatin1Char(' '));
}

// Takes the list by value, so sorting leaves the caller's order alone. With secret s and the pairs
// method=m and api_key=k the hashed text is "sapi_keykmethodm". The sort is stable, so pairs whose
// names differ in case alone keep their given order.
QString TPvJYupooApi::Sign(const QString& secret, Params params)
{
    std::stable_sort(params.begin(), params.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    QString text = secret;
    for (const auto& p : params)
        text += p.first + p.second;
    return PvPhotoReply::MD5Lower(text);
}

// The exchange lets only the first call do the work. The flag is set before the lock is taken: an
// upload that is already stored gets aborted here, and one stored later sees the flag in
// UploadPhoto and is aborted there.
void TPvJYupooApi::Cancel()
{
    if (m_cancelled.exchange(true))
        return;
    SetAbortStatus();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_upload)
            m_upload->Abort();
    }
    m_http.Abort();
}

// After Cancel this leaves the status as it is, so the abort stays visible; rest and UploadPhoto
// test the flag right after it. Otherwise it also prepares m_http, fetching the proxy anew so that
// changes between calls take effect, and empties the header lines so that a DELETE override does
// not stick to the next call.
void TPvJYupooApi::ResetExecutionStatus()
{
    if (m_cancelled.load())
        return;
    TPvLkGeneral::ResetExecutionStatus();
    m_replyOk = false;
    m_headerLines.clear();
    m_http.SetProxy(PvPhotoReply::TransportProxy(*this, m_host.Https));
    m_http.SetRequestType(5);
    m_http.SetOnProgress([this](int& v) { return UpdateProgress(v); });
}

QString TPvJYupooApi::site() const
{
    return PvPhotoReply::SiteURL(m_host);
}

// Signs and sends one request, then sorts the outcome: a transport exception, text that is not
// XML, a "fail" or unknown stat, or "ok". All but the last leave an error in the status and return
// false. A reader that throws also makes the call return false, though it may have filled part of
// its result by then.
bool TPvJYupooApi::rest(const QString& method, Params params, Verb verb,
                        const std::function<void(const QDomElement&)>& read)
{
    ResetExecutionStatus();
    if (m_cancelled.load())
        return false;
    params.prepend({QStringLiteral("api_key"), m_host.APIKey});
    params.append({QStringLiteral("method"), method});
    // The signature is taken before api_sig is added, over the full list with api_key and method.
    // Sign sorts its own copy, so the list is sorted again below for sending.
    const QString sig = Sign(m_host.SharedSecret, params);
    std::stable_sort(params.begin(), params.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    const QString endpoint = site() + QStringLiteral("/api/rest/");
    QByteArray raw;
    try {
        TPvJCustomHeaderRec header;
        // A delete is a POST whose extra header names the real verb, so it shares the form body
        // path below.
        if (verb == Verb::Delete)
            m_headerLines.append(QStringLiteral("X-HTTP-Method-Override: DELETE"));
        // The header record holds a pointer, so the lines live in a member that outlasts the
        // request rather than in a local.
        header.ExtraHeaders = &m_headerLines;
        m_http.SetCustomHeader(header);
        if (verb == Verb::Get) {
            // The method leads the query, which is why the loop skips it; sent twice, it would no
            // longer match the signed list. The signature goes last and is hexadecimal text that
            // needs no encoding.
            QString url = endpoint + QStringLiteral("?method=") + PvPhotoReply::EncodeValue(method);
            for (const auto& p : params)
                if (p.first != QLatin1String("method"))
                    url += QLatin1Char('&') + p.first + QLatin1Char('=') + PvPhotoReply::EncodeValue(p.second);
            m_http.SetURL(url + QStringLiteral("&api_sig=") + sig);
            m_http.Get(raw);
        } else {
            QStringList pairs;
            for (const auto& p : params)
                pairs.append(p.first + QLatin1Char('=') + PvPhotoReply::EncodeValue(p.second));
            m_http.SetURL(endpoint);
            m_http.PostRawData((pairs.join(QLatin1Char('&')) + QStringLiteral("&api_sig=") + sig).toUtf8(), raw);
        }
    } catch (const pv::Exception& e) {
        TPvLkExecutionStatusRec inner;
        // The status kept by m_http goes along with the exception's class and message, so details
        // of the transport are not lost.
        m_http.GetExecutionStatus(inner);
        SetErrorFromStatus(inner, e.className(), e.message());
        return false;
    } catch (const std::exception& e) {
        TPvLkExecutionStatusRec inner;
        m_http.GetExecutionStatus(inner);
        SetErrorFromStatus(inner, pv::exceptionClassName(e), QString::fromUtf8(e.what()));
        return false;
    }
    try {
        const QString text = QString::fromUtf8(raw);
        // A reply without an XML declaration, such as an HTML error page, becomes the error
        // message itself, so the server's own words reach the caller.
        if (!text.startsWith(QLatin1String("<?xml "))) {
            SetError(kEPvServerError, text);
            return false;
        }
        QDomDocument doc;
        if (!PvPhotoReply::LoadDocument(doc, raw)) {
            SetError(kEPvServerError, text);
            return false;
        }
        const QDomElement root = doc.documentElement();
        const QString stat = root.attribute(QStringLiteral("stat"));
        if (stat == QLatin1String("fail")) {
            const QDomElement err = root.firstChildElement(QStringLiteral("err"));
            // Both texts go in with one arg call, so a %1 inside the message is not replaced. Code
            // 98 and "Login failed" give "98: Login failed".
            SetError(kEPvServerError, QStringLiteral("%1: %2").arg(err.attribute(QStringLiteral("code")),
                                                                   err.attribute(QStringLiteral("msg"))));
            return false;
        }
        if (stat != QLatin1String("ok")) {
            SetError(kEPvServerError, stat);
            return false;
        }
        m_replyOk = true;
        if (read)
            read(root);
        return true;
    } catch (const std::exception& e) {
        SetExceptionError(e);
    }
    return false;
}

bool TPvJYupooApi::simplePost(const QString& method, const Params& params, Verb verb)
{
    return rest(method, params, verb, nullptr) && m_replyOk;
}

QString TPvJYupooApi::GetFrob()
{
    QString frob;
    rest(QStringLiteral("yupoo.auth.getFrob"), {}, Verb::Get,
         [&](const QDomElement& r) { frob = first(r, QStringLiteral("frob")).text(); });
    return frob;
}

// Sends nothing: it composes a signed address for the login page. A level outside 0 to 2 gives
// empty perms, which are signed and put into the address as such.
QString TPvJYupooApi::GetLoginURL(std::int32_t lvl, const QString& frob)
{
    static const QStringList levels = {QStringLiteral("read"), QStringLiteral("write"), QStringLiteral("delete")};
    const QString perms = lvl >= 0 && lvl < 3 ? levels[lvl] : QString();
    const QString sig = Sign(m_host.SharedSecret, {{QStringLiteral("api_key"), m_host.APIKey},
                                                   {QStringLiteral("frob"), frob},
                                                   {QStringLiteral("perms"), perms}});
    return site() + QStringLiteral("/services/auth/?api_key=") + PvPhotoReply::EncodeValue(m_host.APIKey) + QStringLiteral("&perms=") + PvPhotoReply::EncodeValue(perms)
        + QStringLiteral("&frob=") + PvPhotoReply::EncodeValue(frob) + QStringLiteral("&api_sig=") + sig;
}

// The two pointers are optional outputs and may be null. They are written inside the reader, so
// after a refused call they keep what the caller had there.
QString TPvJYupooApi::GetToken(const QString& frob, QString* userId, QString* userName)
{
    QString token;
    rest(QStringLiteral("yupoo.auth.getToken"), {{QStringLiteral("frob"), frob}}, Verb::Get, [&](const QDomElement& r) {
        token = first(r, QStringLiteral("token")).text();
        const QDomElement user = first(r, QStringLiteral("user"));
        if (userId)
            *userId = user.attribute(QStringLiteral("id"));
        if (userName)
            *userName = user.attribute(QStringLiteral("username"));
    });
    return token;
}

// Replaces the caller's token with the one in the reply and stores the user name for addresses
// built later. A refused call leaves both as they were and returns 0, the same as read access, so
// the status must decide.
std::int32_t TPvJYupooApi::CheckToken(QString& token)
{
    std::int32_t result = 0;
    rest(QStringLiteral("yupoo.auth.checkToken"), {{QStringLiteral("auth_token"), token}}, Verb::Get,
         [&](const QDomElement& r) {
             token = first(r, QStringLiteral("token")).text();
             result = level(first(r, QStringLiteral("perms")).text());
             // The user is looked for inside auth when the reply has that element, else from the
             // root, so both shapes of reply work.
             const QDomElement auth = first(r, QStringLiteral("auth"));
             m_userName = first(auth.isNull() ? r : auth, QStringLiteral("user")).attribute(QStringLiteral("username"));
         });
    return result;
}

TPvLkPAFlickrGetUploadStatusResultRec TPvJYupooApi::GetUploadStatus(const QString& token)
{
    TPvLkPAFlickrGetUploadStatusResultRec out;
    rest(QStringLiteral("yupoo.people.getUploadStatus"), {{QStringLiteral("auth_token"), token}}, Verb::Get,
         [&](const QDomElement& r) {
             out.UserId = first(r, QStringLiteral("user")).attribute(QStringLiteral("id"));
             out.UserName = first(r, QStringLiteral("username")).text();
             out.BandwidthMax = first(r, QStringLiteral("bandwidth")).attribute(QStringLiteral("max"));
             out.BandwidthUsed = first(r, QStringLiteral("bandwidth")).attribute(QStringLiteral("used"));
         });
    return out;
}

// The list opens with a default entry made here, which is why list[0] exists after a good call
// even when the user has no albums. Its address needs the user name: the ownername of the last
// album, or the one CheckToken finds when that is empty.
TPvLkPAFlickrGetListResultArray TPvJYupooApi::GetAlbumList(const QString& userId, const QString& token)
{
    TPvLkPAFlickrGetListResultArray list;
    QString owner;
    const bool ok = rest(QStringLiteral("yupoo.albums.getList"),
                         {{QStringLiteral("auth_token"), token}, {QStringLiteral("user_id"), userId}}, Verb::Get,
                         [&](const QDomElement& r) {
                             TPvLkPAFlickrGetListResultRec def;
                             def.AlbumId = def.Title = def.Description = PvPhotoReply::kDefaultAlbum;
                             list.append(def);
                             for (const QDomElement& a : all(r, QStringLiteral("album"))) {
                                 TPvLkPAFlickrGetListResultRec e;
                                 e.PhotoCount = a.attribute(QStringLiteral("photos")).toInt();
                                 e.AlbumId = a.attribute(QStringLiteral("id"));
                                 e.Title = childText(a, "title");
                                 e.Description = childText(a, "description");
                                 owner = a.attribute(QStringLiteral("ownername"));
                                 e.URL = site() + QStringLiteral("/photos/%1/albums/%2/").arg(owner, albumPart(e.AlbumId));
                                 list.append(e);
                             }
                         });
    if (!ok)
        return list;
    if (!owner.isEmpty()) {
        m_userName = owner;
    } else {
        // The token check tells the user name; its outcome must not hide the list's.
        const TPvLkExecutionStatusRec kept = ExecutionStatus();
        const bool keptFirst = m_firstError;
        // CheckToken writes to its argument, and the caller's token is const; the copy takes the
        // change.
        QString t = token;
        CheckToken(t);
        m_status = kept;
        m_firstError = keptFirst;
    }
    list[0].URL = site() + QStringLiteral("/photos/%1").arg(m_userName);
    return list;
}

TPvLkPAFlickrGetPhotosResultArray TPvJYupooApi::GetAlbumPhotos(const QString& albumId, const QString& token)
{
    TPvLkPAFlickrGetPhotosResultArray out;
    rest(QStringLiteral("yupoo.albums.getPhotos"),
         {{QStringLiteral("album_id"), albumId}, {QStringLiteral("auth_token"), token}, {QStringLiteral("extras"), PvPhotoReply::kPhotoExtras}},
         Verb::Get, [&](const QDomElement& r) {
             // The third value stays empty, as just a thumbnail address is built: picture host,
             // dir, filename and a fixed thumb.jpg.
             for (const QDomElement& p : all(r, QStringLiteral("photo")))
                 out.append({p.attribute(QStringLiteral("id")), p.attribute(QStringLiteral("title")), QString(),
                             m_host.PictureHost + QLatin1Char('/') + p.attribute(QStringLiteral("dir")) + QLatin1Char('/')
                                 + p.attribute(QStringLiteral("filename")) + QStringLiteral("/thumb.jpg")});
         });
    return out;
}

TPvLkPAFlickrGetPhotoResultRec TPvJYupooApi::GetPhotoInfo(const QString& photoId, const QString& token)
{
    TPvLkPAFlickrGetPhotoResultRec out;
    rest(QStringLiteral("yupoo.photos.getInfo"), {{QStringLiteral("auth_token"), token}, {QStringLiteral("photo_id"), photoId}},
         Verb::Get, [&](const QDomElement& r) {
             const QDomElement photo = first(r, QStringLiteral("photo"));
             out.Format = photo.attribute(QStringLiteral("originalformat"));
             if (out.Format.isEmpty())
                 out.Format = QStringLiteral("jpg");
             // With bucket b, key k, secret s and no original format the base is host/b/k, the
             // image host/b/k/s.jpg and the thumbnail host/b/k/thumb.jpg.
             out.BaseURL = m_host.PictureHost + QLatin1Char('/') + photo.attribute(QStringLiteral("bucket")) + QLatin1Char('/')
                 + photo.attribute(QStringLiteral("key"));
             out.ImageURL = out.BaseURL + QLatin1Char('/') + photo.attribute(QStringLiteral("secret")) + QLatin1Char('.') + out.Format;
             out.ThumbnailURL = out.BaseURL + QStringLiteral("/thumb.") + out.Format;
             out.Title = first(r, QStringLiteral("title")).text();
             out.Description = first(r, QStringLiteral("description")).text();
             const QDomElement vis = first(r, QStringLiteral("visibility"));
             // Only a literal "0" clears a flag; an absent attribute or a missing visibility
             // element counts as set.
             auto flag = [&](const char* n) -> std::uint8_t { return vis.attribute(QLatin1String(n)) != QLatin1String("0"); };
             out.Public = flag("iscontact");
             out.IsFamily = flag("isfamily");
             out.IsFriend = flag("isfriend");
             out.IsPublic = flag("ispublic");
             const QDomElement tags = photo.firstChildElement(QStringLiteral("tags"));
             for (const QDomElement& t : all(tags, QStringLiteral("tag")))
                 out.Tags.append(t.attribute(QStringLiteral("name")));
         });
    return out;
}

TPvLkStringArray TPvJYupooApi::GetPhotoTags(const QString& photoId, const QString& token)
{
    TPvLkStringArray out;
    rest(QStringLiteral("yupoo.tags.getListPhoto"),
         {{QStringLiteral("auth_token"), token}, {QStringLiteral("photo_id"), photoId}}, Verb::Get, [&](const QDomElement& r) {
             for (const QDomElement& t : all(r, QStringLiteral("tag")))
                 out.append(t.attribute(QStringLiteral("name")));
         });
    return out;
}

TPvLkPAFlickrGetPublicGroupsResultArray TPvJYupooApi::GetPublicGroups(const QString& userId, const QString& token)
{
    TPvLkPAFlickrGetPublicGroupsResultArray out;
    rest(QStringLiteral("yupoo.groups.getList"), {{QStringLiteral("auth_token"), token}, {QStringLiteral("user_id"), userId}},
         Verb::Get, [&](const QDomElement& r) {
             for (const QDomElement& g : all(r, QStringLiteral("group")))
                 out.append({g.attribute(QStringLiteral("id")), childText(g, "name")});
         });
    return out;
}

TPvLkStringArray TPvJYupooApi::GetTagList(const QString& userId, const QString& token)
{
    TPvLkStringArray out;
    rest(QStringLiteral("yupoo.tags.getListUser"), {{QStringLiteral("auth_token"), token}, {QStringLiteral("user_id"), userId}},
         Verb::Get, [&](const QDomElement& r) {
             for (const QDomElement& t : all(r, QStringLiteral("tag")))
                 out.append(t.text());
         });
    return out;
}

// Collects hits page by page, 500 at a time. The count of pages starts at 1 so that the loop is
// entered, and the reply to page 1 sets it along with the total. For 1200 hits in 3 pages the size
// grows to 500, 1000 and 1200, where the last test stops. kMaxSearchPages bounds the requests, and
// a later page that fails leaves the earlier hits in the result.
TPvLkPAFlickrSearchPhotoResultArray TPvJYupooApi::SearchPhoto(const QString& token, const QString& userId,
                                                             const QString& tags, const QString& text)
{
    TPvLkPAFlickrSearchPhotoResultArray out;
    int pages = 1;
    int total = -1;
    for (int page = 1; page <= pages && page <= PvPhotoApi::kMaxSearchPages; ++page) {
        Params params{{QStringLiteral("auth_token"), token},
                      {QStringLiteral("extras"), PvPhotoReply::kPhotoExtras},
                      {QStringLiteral("tag_mode"), QStringLiteral("all")},
                      {QStringLiteral("page"), QString::number(page)},
                      {QStringLiteral("per_page"), QStringLiteral("500")}};
        if (!tags.isEmpty())
            params.append({QStringLiteral("tags"), tags});
        if (!text.isEmpty())
            params.append({QStringLiteral("text"), text});
        if (!userId.isEmpty())
            params.append({QStringLiteral("user_id"), userId});
        int found = 0;
        const bool ok = rest(QStringLiteral("yupoo.photos.search"), params, Verb::Get, [&](const QDomElement& r) {
            const QDomElement result = first(r, QStringLiteral("result"));
            if (page == 1) {
                pages = result.attribute(QStringLiteral("pages")).toInt();
                total = result.attribute(QStringLiteral("total")).toInt();
            }
            for (const QDomElement& p : all(r, QStringLiteral("photo"))) {
                ++found;
                out.append({p.attribute(QStringLiteral("id")), p.attribute(QStringLiteral("title")), QString(),
                            m_host.PictureHost + QLatin1Char('/') + p.attribute(QStringLiteral("dir")) + QLatin1Char('/')
                                + p.attribute(QStringLiteral("filename")) + QStringLiteral("/thumb.jpg")});
            }
        });
        // An empty page ends the search even when the reply claims more.
        if (!ok || found == 0 || out.size() >= total)
            break;
    }
    return out;
}

TPvLkPAFlickrAddAlbumResultRec TPvJYupooApi::AddAlbum(const QString& token, const QString& title,
                                                     const QString& description, const QString& coverId)
{
    TPvLkPAFlickrAddAlbumResultRec out;
    const bool ok = rest(QStringLiteral("yupoo.albums.create"),
                         {{QStringLiteral("auth_token"), token},
                          {QStringLiteral("description"), description},
                          {QStringLiteral("title"), title},
                          {QStringLiteral("cover_id"), coverId}},
                         Verb::Post, [&](const QDomElement& r) { out.AlbumId = first(r, QStringLiteral("album")).attribute(QStringLiteral("id")); });
    if (!ok)
        return out;
    // The create reply is read just for the album id, so a token check supplies the user name for
    // the address. Its reset and its possible error must not replace the outcome of the creation,
    // which did succeed; status and first-error mark are therefore restored together.
    const TPvLkExecutionStatusRec kept = ExecutionStatus();
    const bool keptFirst = m_firstError;
    QString t = token;
    CheckToken(t);
    m_status = kept;
    m_firstError = keptFirst;
    out.URL = site() + QStringLiteral("/photos/%1/albums/%2/").arg(m_userName, albumPart(out.AlbumId));
    return out;
}

bool TPvJYupooApi::AddPhotoToAlbum(const QString& token, const QString& photoId, const QString& albumId)
{
    return simplePost(QStringLiteral("yupoo.albums.addPhoto"), {{QStringLiteral("album_id"), albumId},
                                                                {QStringLiteral("auth_token"), token},
                                                                {QStringLiteral("photo_id"), photoId}});
}

bool TPvJYupooApi::AddPhotoTags(const QString& photoId, const QString& token, const TPvLkStringArray& tags)
{
    return simplePost(QStringLiteral("yupoo.photos.addTags"), {{QStringLiteral("auth_token"), token},
                                                               {QStringLiteral("photo_id"), photoId},
                                                               {QStringLiteral("tags"), TagsText(tags)}});
}

bool TPvJYupooApi::SetPhotoTags(const QString& photoId, const QString& token, const TPvLkStringArray& tags)
{
    return simplePost(QStringLiteral("yupoo.photos.setTags"), {{QStringLiteral("auth_token"), token},
                                                               {QStringLiteral("photo_id"), photoId},
                                                               {QStringLiteral("tags"), TagsText(tags)}});
}

bool TPvJYupooApi::SetPhotoPerms(const TPvLkPAFlickrSetPhotoPermssInfoRec& info)
{
    // The same four digits serve viewing, blogging and EXIF data, while comments and metadata have
    // flag sets of their own. The Flags array follows the parameter order of permDigits: contact,
    // family, friend, public.
    const QString view = permDigits(info.Flag, info.IsFamily, info.IsFriend, info.IsPublic);
    auto group = [](const TPvLkPAFlickrPermissionRec& p) { return permDigits(p.Flags[0], p.Flags[1], p.Flags[2], p.Flags[3]); };
    return simplePost(QStringLiteral("yupoo.photos.setPerms"), {{QStringLiteral("addmeta"), group(info.PermAddMeta)},
                                                                {QStringLiteral("auth_token"), info.Token},
                                                                {QStringLiteral("blogthis"), view},
                                                                {QStringLiteral("comment"), group(info.PermComment)},
                                                                {QStringLiteral("photo_id"), info.PhotoId},
                                                                {QStringLiteral("view"), view},
                                                                {QStringLiteral("viewexif"), view}});
}

bool TPvJYupooApi::RemovePhotoFromAlbum(const QString& photoId, const QString& albumId, const QString& token)
{
    return simplePost(QStringLiteral("yupoo.albums.removePhoto"), {{QStringLiteral("album_id"), albumId},
                                                                   {QStringLiteral("auth_token"), token},
                                                                   {QStringLiteral("photo_id"), photoId}});
}

bool TPvJYupooApi::DeleteAlbum(const QString& albumId, const QString& token)
{
    return simplePost(QStringLiteral("yupoo.albums.delete"),
                      {{QStringLiteral("auth_token"), token}, {QStringLiteral("album_id"), albumId}}, Verb::Delete);
}

bool TPvJYupooApi::DeletePhoto(const QString& photoId, const QString& token)
{
    return simplePost(QStringLiteral("yupoo.photos.delete"),
                      {{QStringLiteral("auth_token"), token}, {QStringLiteral("photo_id"), photoId}}, Verb::Delete);
}

// Posts the picture as a signed multipart body and returns the new photo's id, or an empty string
// with the error in the status. It repeats the reset and the cancel test of rest because it does
// not go through it.
QString TPvJYupooApi::UploadPhoto(const TPvLkPAYupooUploadPhotoInfoRec& info)
{
    ResetExecutionStatus();
    if (m_cancelled.load())
        return {};
    QString photoId;
    try {
        auto flag = [](std::uint8_t b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
        // The pairs are appended in ascending name order, the order Sign hashes in, and this
        // method does not sort them; a new parameter belongs at its alphabetical place. Empty
        // album and group ids are left out rather than sent blank.
        Params params;
        if (!info.AlbumId.isEmpty())
            params.append({QStringLiteral("album_id"), info.AlbumId});
        params.append({QStringLiteral("api_key"), m_host.APIKey});
        params.append({QStringLiteral("auth_token"), info.Token});
        params.append({QStringLiteral("description"), info.Description});
        if (!info.GroupId.isEmpty())
            params.append({QStringLiteral("group_id"), info.GroupId});
        params.append({QStringLiteral("is_contact"), flag(info.IsContact)});
        params.append({QStringLiteral("is_family"), flag(info.IsFamily)});
        params.append({QStringLiteral("is_friend"), flag(info.IsFriend)});
        params.append({QStringLiteral("is_public"), flag(info.IsPublic)});
        params.append({QStringLiteral("tags"), TagsText(info.Tags)});
        params.append({QStringLiteral("title"), info.Title});
        QString contentType;
        const std::unique_ptr<QIODevice> body =
            PvPhotoReply::SignedUploadBody(m_host.SharedSecret, params, info.PhotoData, contentType);
        pv::IntfPtr<IPvHTTPPostFile> post = PvPhotoReply::BindHTTPPost();
        {
            // Storing the post and testing the flag under one lock closes the gap to Cancel: if
            // Cancel came before the store, its flag is seen here; if it comes after, it finds
            // m_upload. The lock is released before PostFile, or Cancel would have to wait for the
            // whole upload.
            std::lock_guard<std::mutex> lock(m_lock);
            m_upload = post;
            if (m_cancelled.load())
                post->Abort();
        }
        post->SetProgressHandler([this](int& v) { return UpdateProgress(v); });
        // ResetExecutionStatus gave m_http the proxy for this host; the upload runs over another
        // object and takes the same one.
        TPvProxyRec proxy = m_http.ProxyRec();
        post->SetProxyInfo(proxy);
        TPvHTTPPostFileInfoRec request;
        request.URL = site() + QStringLiteral("/api/upload/");
        request.ContentType = contentType;
        QByteArray raw;
        TPvLkExecutionStatusRec status;
        const bool ok = post->PostFile(request, body.get(), raw, status);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_upload = nullptr;
        }
        if (!ok) {
            SetErrorFromStatus(status, status.ErrorClass, status.ErrorMessage);
            return {};
        }
        const QString text = QString::fromUtf8(raw);
        QDomDocument doc;
        if (PvPhotoReply::LoadDocument(doc, raw) && doc.documentElement().attribute(QStringLiteral("stat")) == QLatin1String("ok"))
            photoId = first(doc.documentElement(), QStringLiteral("photo")).attribute(QStringLiteral("id"));
        // An id is the only proof of success: a "fail" reply, unreadable XML or an "ok" without a
        // photo all end as a fault carrying the server's text.
        if (photoId.isEmpty())
            SetFaultError(text);
    } catch (const std::exception& e) {
        SetExceptionError(e);
    }
    return photoId;
}
