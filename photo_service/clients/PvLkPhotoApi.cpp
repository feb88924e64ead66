/*
 * Implements one photo facade over three web services. Flickr operations go through call, which
 * signs named members and sends them by XML-RPC; Bababian operations go through positional, which
 * sends unsigned values in order; Yupoo operations are forwarded to a TPvJYupooApi made for the
 * single call. Uploads to Flickr and Bababian share PostMultipart. SetHostInfo has to come first,
 * as addresses and keys come from m_host. The outcome is kept in one status under m_statusLock,
 * while m_transferLock guards the upload and the client that Cancel must reach.
 */
#include "photo_service/clients/PvLkPhotoApi.h"

#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "foundation/PvLibUtils.h"
#include "foundation/PvMultiPartFormDataStream.h"
#include "photo_service/clients/MsMultiPartFormDataStream.h"
#include "photo_service/clients/PvJYupooApi.h"
#include "photo_service/clients/PvPhotoReplyXml.h"
#include "web_service_base/PvRpcCaller.h"
#include "web_service_base/PvXmlRpc.h"

#include <QDateTime>
#include <QDomDocument>
#include <QUrl>
#include <atomic>
#include <mutex>

namespace {

QString md5Lower(const QString& text)
{
    return PvPhotoReply::MD5Lower(text);
}

QString flag01(std::uint8_t b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// Reduces four flags to one level, the widest group winning: public gives 3, contacts 2, family or
// friends 1, nobody 0. Contact and family set together therefore give "2". The array order is
// contact, family, friend, public.
QString permissionText(const TPvLkPAFlickrPermissionRec& p)
{
    if (p.Flags[3])
        return QStringLiteral("3");
    if (p.Flags[0])
        return QStringLiteral("2");
    if (p.Flags[1] || p.Flags[2])
        return QStringLiteral("1");
    return QStringLiteral("0");
}

// A decimal attribute; anything else is a broken reply.
std::int32_t decimal(const QString& text, const char* what)
{
    bool ok = false;
    const std::int32_t v = text.trimmed().toInt(&ok);
    // The readers that use this run inside call or positional, whose handlers turn the exception
    // into the status. An empty attribute fails as well, while blanks around the digits are
    // trimmed: " 12 " reads as 12.
    if (!ok)
        throw pv::EConvertError(QStringLiteral("'%1' is not a valid integer value (%2)").arg(text, QLatin1String(what)));
    return v;
}

// Operations run on the caller's thread while Cancel may come from another, hence the atomic flag
// and the two locks. Neither lock is recursive: fault and ResetExecutionStatus take m_statusLock
// themselves and must be called without it.
class TPvLkPhotoApi final : public TPvLkGeneralObject<IPvLkPhotoApi> {
public:
    ~TPvLkPhotoApi() override
    {
        // A set flag means that Cancel has been called and stops m_rpc itself.
        if (!m_cancelled.load())
            m_rpc.Cancel();
    }

    // ---- base slots ----
    bool GetCancelled() override { return m_cancelled.load(); }
    // The flag goes up first, so PostMultipart finds it when it stores an upload afterwards. The
    // status is written and its lock released before the transfer lock is taken, so the two are
    // not held together. Depending on what is running, the abort reaches a multipart post, an
    // attached client or the RPC caller.
    void Cancel() override
    {
        m_cancelled = true;
        {
            std::lock_guard<std::mutex> lock(m_statusLock);
            SetAbortStatus();
        }
        std::lock_guard<std::mutex> lock(m_transferLock);
        if (m_upload)
            m_upload->Abort();
        if (m_client)
            m_client->Cancel();
        m_rpc.Cancel();
    }
    void ResetExecutionStatus() override
    {
        // Cancel raises the flag and then writes the abort under this same lock. A reset therefore
        // either comes before that write or sees the flag, and cannot wipe the abort.
        std::lock_guard<std::mutex> lock(m_statusLock);
        if (m_cancelled.load())
            return; // a cancelled facade keeps its abort
        TPvLkGeneral::ResetExecutionStatus();
    }

    void SetHostInfo(const TPvLkPAHostInfoRec& info) override
    {
        m_host = info;
        pointCaller();
    }

    // ---- Flickr login ----
    QString FlickrGetFrob() override
    {
        QString frob;
        call(QStringLiteral("flickr.auth.getFrob"), {{QStringLiteral("method"), QStringLiteral("flickr.auth.getFrob")}},
             [&](const QDomElement& root) { frob = text(root, QStringLiteral("frob")); });
        return frob;
    }

    QString FlickrGetLoginURL(std::int32_t level, const QString& frob) override
    {
        static const QStringList levels = {QStringLiteral("read"), QStringLiteral("write"), QStringLiteral("delete")};
        const QString perms = level >= 0 && level < 3 ? levels[level] : QString();
        // The hashed text is put together by hand in name order, api_key, frob, perms, the order
        // SignParams would produce. A level outside 0 to 2 gives empty perms, which still take
        // part in the signature.
        const QString sig = md5Lower(m_host.SharedSecret + QStringLiteral("api_key") + m_host.APIKey
                                     + QStringLiteral("frob") + frob + QStringLiteral("perms") + perms);
        return siteURL() + QStringLiteral("/services/auth/?api_key=") + encode(m_host.APIKey) + QStringLiteral("&perms=")
            + encode(perms) + QStringLiteral("&frob=") + encode(frob) + QStringLiteral("&api_sig=") + sig;
    }

    QString FlickrGetToken(const QString& frob) override
    {
        QString token;
        call(QStringLiteral("flickr.auth.getToken"), {{QStringLiteral("frob"), frob}},
             [&](const QDomElement& root) { token = text(root, QStringLiteral("token")); });
        return token;
    }

    // The token is replaced by the one in the reply. Level 0 stands for read access, for an
    // unknown word and for a failed call alike, so callers need the status to tell them apart.
    std::int32_t FlickrCheckToken(QString& token) override
    {
        std::int32_t level = 0;
        call(QStringLiteral("flickr.auth.checkToken"), withToken(QStringLiteral("flickr.auth.checkToken"), token, {}),
             [&](const QDomElement& root) {
                 token = text(root, QStringLiteral("token"));
                 const QString perms = text(root, QStringLiteral("perms")).toLower();
                 level = perms == QLatin1String("delete") ? 2 : perms == QLatin1String("write") ? 1 : 0;
             });
        return level;
    }

    // ---- Flickr operations ----
    TPvLkPAFlickrGetUploadStatusResultRec FlickrGetUploadStatus(const QString& token) override
    {
        TPvLkPAFlickrGetUploadStatusResultRec r;
        const QString m = QStringLiteral("flickr.people.getUploadStatus");
        call(m, withToken(m, token, {}), [&](const QDomElement& root) {
            r.UserId = attribute(root, QStringLiteral("user"), QStringLiteral("id"));
            r.UserName = text(root, QStringLiteral("username"));
            r.BandwidthMax = attribute(root, QStringLiteral("bandwidth"), QStringLiteral("max"));
            r.BandwidthUsed = attribute(root, QStringLiteral("bandwidth"), QStringLiteral("used"));
        });
        return r;
    }

    TPvLkPAFlickrGetListResultArray FlickrGetAlbumList(const TPvLkPAFlickrGetListInfoRec& info) override
    {
        TPvLkPAFlickrGetListResultArray list;
        const QString m = QStringLiteral("flickr.photosets.getList");
        call(m, withToken(m, info.Token, {{QStringLiteral("user_id"), info.UserId}}), [&](const QDomElement& root) {
            // Entries are gathered in a local list and handed over once complete: a photo count
            // that is not a number throws in decimal, and the caller then gets an empty list
            // rather than half of one.
            TPvLkPAFlickrGetListResultArray out;
            TPvLkPAFlickrGetListResultRec def;
            // This first entry does not come from the service, so a good call returns at least one
            // entry even for a user without albums.
            def.AlbumId = def.Title = def.Description = PvPhotoReply::kDefaultAlbum;
            def.URL = siteURL() + QStringLiteral("/photos/%1/").arg(info.UserId);
            out.append(def);
            const QList<QDomElement> sets = PvPhotoReply::All(root, QStringLiteral("photoset"));
            for (const QDomElement& s : sets) {
                TPvLkPAFlickrGetListResultRec e;
                e.AlbumId = s.attribute(QStringLiteral("id"));
                e.PhotoCount = decimal(s.attribute(QStringLiteral("photos")), "photos");
                e.Title = PvPhotoReply::First(s, QStringLiteral("title")).text();
                e.Description = PvPhotoReply::First(s, QStringLiteral("description")).text();
                e.URL = siteURL() + QStringLiteral("/photos/%1/sets/%2/").arg(info.UserId, e.AlbumId);
                out.append(e);
            }
            list = out;
        });
        return list;
    }

    TPvLkStringArray FlickrGetTagList(const TPvLkPAFlickrGetTagListInfoRec& info) override
    {
        TPvLkStringArray tags;
        const QString m = QStringLiteral("flickr.tags.getListUser");
        call(m, withToken(m, info.Token, {{QStringLiteral("user_id"), info.UserId}}), [&](const QDomElement& root) {
            // The tags are looked up within who; if either level is missing, the list stays empty
            // and no error is set.
            const QDomElement who = PvPhotoReply::First(root, QStringLiteral("who"));
            const QDomElement list = who.isNull() ? QDomElement() : PvPhotoReply::First(who, QStringLiteral("tags"));
            if (!list.isNull())
                tags = texts(list, QStringLiteral("tag"));
        });
        return tags;
    }

    TPvLkPAFlickrGetPublicGroupsResultArray FlickrGetPublicGroups(const TPvLkPAFlickrGetPublicGroupsInfoRec& info) override
    {
        TPvLkPAFlickrGetPublicGroupsResultArray groups;
        const QString m = QStringLiteral("flickr.people.getPublicGroups");
        call(m, withToken(m, info.Token, {{QStringLiteral("user_id"), info.UserId}}), [&](const QDomElement& root) {
            const QList<QDomElement> all = PvPhotoReply::All(root, QStringLiteral("group"));
            for (const QDomElement& g : all)
                groups.append({g.attribute(QStringLiteral("id")), g.attribute(QStringLiteral("name"))});
        });
        return groups;
    }

    bool FlickrDeleteAlbum(const TPvLkPAFlickrDeleteAlbumInfoRec& info) override
    {
        const QString m = QStringLiteral("flickr.photosets.delete");
        // With null as the reader only the outcome counts, and the result is true unless there is
        // a fault, an exception or a cancel.
        return call(m, withToken(m, info.Token, {{QStringLiteral("photoset_id"), info.AlbumId}}), nullptr);
    }

    TPvLkPAFlickrAddAlbumResultRec FlickrAddAlbum(const TPvLkPAFlickrAddAlbumInfoRec& info) override
    {
        TPvLkPAFlickrAddAlbumResultRec r;
        const QString m = QStringLiteral("flickr.photosets.create");
        call(m,
             withToken(m, info.Token,
                       {{QStringLiteral("description"), info.Description},
                        {QStringLiteral("title"), info.Title},
                        {QStringLiteral("primary_photo_id"), info.PrimaryPhotoId}}),
             [&](const QDomElement& root) {
                 r.AlbumId = attribute(root, QStringLiteral("photoset"), QStringLiteral("id"));
                 r.URL = attribute(root, QStringLiteral("photoset"), QStringLiteral("url"));
             });
        return r;
    }

    bool FlickrAddPhotoToAlbum(const TPvLkPAFlickrAddPhotoInfoRec& info) override
    {
        const QString m = QStringLiteral("flickr.photosets.addPhoto");
        return call(m,
                    withToken(m, info.Token,
                              {{QStringLiteral("photo_id"), info.PhotoId}, {QStringLiteral("photoset_id"), info.AlbumId}}),
                    nullptr);
    }

    bool FlickrSetPhotoPerms(const TPvLkPAFlickrSetPhotoPermssInfoRec& info) override
    {
        const QString m = QStringLiteral("flickr.photos.setPerms");
        return call(m,
                    withToken(m, info.Token,
                              {{QStringLiteral("is_family"), flag01(info.IsFamily)},
                               {QStringLiteral("is_friend"), flag01(info.IsFriend)},
                               {QStringLiteral("is_public"), flag01(info.IsPublic)},
                               {QStringLiteral("perm_addmeta"), permissionText(info.PermAddMeta)},
                               {QStringLiteral("perm_comment"), permissionText(info.PermComment)},
                               {QStringLiteral("photo_id"), info.PhotoId}}),
                    nullptr);
    }

    bool FlickrSetPhotoTags(const TPvLkPAFlickrSetPhotoTagsInfoRec& info) override
    {
        return tagCall(QStringLiteral("flickr.photos.setTags"), info);
    }
    bool FlickrAddPhotoTags(const TPvLkPAFlickrAddPhotoTagsInfoRec& info) override
    {
        return tagCall(QStringLiteral("flickr.photos.addTags"), info);
    }

    TPvLkPAFlickrGetPhotoResultRec FlickrGetPhotoInfo(const TPvLkPAFlickrGetPhotoInfoRec& info) override
    {
        TPvLkPAFlickrGetPhotoResultRec r;
        const QString m = QStringLiteral("flickr.photos.getInfo");
        // The signing secret never travels: the signature proves it.
        call(m, withToken(m, info.Token, {{QStringLiteral("photo_id"), info.PhotoId}}), [&](const QDomElement& root) {
            const QDomElement photo = PvPhotoReply::First(root, QStringLiteral("photo"));
            // Without a photo element the record stays empty while the call still counts as
            // successful.
            if (photo.isNull())
                return;
            r.Format = photo.attribute(QStringLiteral("originalformat"));
            if (r.Format.isEmpty())
                r.Format = QStringLiteral("jpg");
            r.BaseURL = baseImageURL(photo);
            r.ThumbnailURL = r.BaseURL + QStringLiteral("_t.") + r.Format;
            // For stem S, secret a, original secret b and format png the thumbnail is S_a_t.png.
            // The image is S_b_o.png when the reply gives the original secret, else S_a.png.
            if (photo.hasAttribute(QStringLiteral("originalsecret")))
                r.ImageURL = imageStem(photo) + QLatin1Char('_') + photo.attribute(QStringLiteral("originalsecret"))
                    + QStringLiteral("_o.") + r.Format;
            else
                r.ImageURL = r.BaseURL + QLatin1Char('.') + r.Format;
            r.Title = PvPhotoReply::First(root, QStringLiteral("title")).text();
            r.Description = PvPhotoReply::First(root, QStringLiteral("description")).text();
            const QDomElement vis = PvPhotoReply::First(root, QStringLiteral("visibility"));
            // A missing attribute differs from "0" and so reads as set; an explicit "0" is needed
            // to clear a flag. Public mirrors IsPublic.
            r.IsPublic = vis.attribute(QStringLiteral("ispublic")) != QLatin1String("0");
            r.IsFriend = vis.attribute(QStringLiteral("isfriend")) != QLatin1String("0");
            r.IsFamily = vis.attribute(QStringLiteral("isfamily")) != QLatin1String("0");
            r.Public = r.IsPublic;
            const QDomElement tags = PvPhotoReply::First(root, QStringLiteral("tags"));
            if (!tags.isNull())
                r.Tags = texts(tags, QStringLiteral("tag"));
        });
        return r;
    }

    TPvLkPAFlickrPhotoSizeInfoArray FlickrGetSizes(const TPvLkPAFlickrGetSizesInfoRec& info) override
    {
        TPvLkPAFlickrPhotoSizeInfoArray sizes;
        const QString m = QStringLiteral("flickr.photos.getSizes");
        call(m, withToken(m, info.Token, {{QStringLiteral("photo_id"), info.PhotoId}}), [&](const QDomElement& root) {
            const QList<QDomElement> all = PvPhotoReply::All(root, QStringLiteral("size"));
            // As with the albums, the result is assigned after the last entry has been read, so a
            // width or height that is not a number leaves it empty.
            TPvLkPAFlickrPhotoSizeInfoArray out;
            for (const QDomElement& s : all) {
                TPvLkPAFlickrPhotoSizeInfoRec e;
                e.Label = s.attribute(QStringLiteral("label"));
                e.Width = decimal(s.attribute(QStringLiteral("width")), "width");
                e.Height = decimal(s.attribute(QStringLiteral("height")), "height");
                e.Source = s.attribute(QStringLiteral("source"));
                e.URL = s.attribute(QStringLiteral("url"));
                out.append(e);
            }
            sizes = out;
        });
        return sizes;
    }

    TPvLkPAFlickrGetPhotosResultArray FlickrGetAlbumPhotos(const TPvLkPAFlickrGetPhotosInfoRec& info) override
    {
        TPvLkPAFlickrGetPhotosResultArray photos;
        const QString m = QStringLiteral("flickr.photosets.getPhotos");
        call(m, withToken(m, info.Token, {{QStringLiteral("extras"), PvPhotoReply::kPhotoExtras}, {QStringLiteral("photoset_id"), info.AlbumId}}),
             [&](const QDomElement& root) { photos = photoList(root); });
        return photos;
    }

    TPvLkStringArray FlickrGetPhotoTags(const TPvLkPAFlickrGetPhotoTagsInfoRec& info) override
    {
        TPvLkStringArray tags;
        const QString m = QStringLiteral("flickr.tags.getListPhoto");
        call(m, withToken(m, info.Token, {{QStringLiteral("photo_id"), info.PhotoId}}), [&](const QDomElement& root) {
            const QDomElement photo = PvPhotoReply::First(root, QStringLiteral("photo"));
            const QDomElement list = PvPhotoReply::First(root, QStringLiteral("tags"));
            // Both elements have to be there; tags in a reply without a photo element are ignored.
            if (!photo.isNull() && !list.isNull())
                tags = texts(list, QStringLiteral("tag"));
        });
        return tags;
    }

    bool FlickrDeletePhoto(const TPvLkPAFlickrDeletePhotoInfoRec& info) override
    {
        const QString m = QStringLiteral("flickr.photos.delete");
        return call(m, withToken(m, info.Token, {{QStringLiteral("photo_id"), info.PhotoId}}), nullptr);
    }

    bool FlickrRemovePhotoFromAlbum(const TPvLkPAFlickrRemovePhotoInfoRec& info) override
    {
        const QString m = QStringLiteral("flickr.photosets.removePhoto");
        return call(m,
                    withToken(m, info.Token,
                              {{QStringLiteral("photoset_id"), info.AlbumId}, {QStringLiteral("photo_id"), info.PhotoId}}),
                    nullptr);
    }

    TPvLkPAFlickrSearchPhotoResultArray FlickrSearchPhoto(const TPvLkPAFlickrSearchPhotoInfoRec& info) override
    {
        TPvLkPAFlickrSearchPhotoResultArray result;
        const QString m = QStringLiteral("flickr.photos.search");
        // The page value is a placeholder that the loop overwrites before each request. The rest
        // of the list is the same for all pages, and call signs it anew each time. Filters are
        // appended just when they are filled, so an empty one is not sent.
        Params params = withToken(m, info.Token,
                                  {{QStringLiteral("extras"), PvPhotoReply::kPhotoExtras},
                                   {QStringLiteral("tag_mode"), QStringLiteral("all")},
                                   {QStringLiteral("page"), QStringLiteral("0")},
                                   {QStringLiteral("per_page"), QStringLiteral("500")}});
        if (!info.Tags.isEmpty())
            params.append({QStringLiteral("tags"), info.Tags});
        if (!info.Text.isEmpty())
            params.append({QStringLiteral("text"), info.Text});
        if (!info.UserId.isEmpty())
            params.append({QStringLiteral("user_id"), info.UserId});
        // A reply that reports no pages, or brings nothing, ends the search too.
        for (int page = 1; page <= PvPhotoApi::kMaxSearchPages; ++page) {
            for (auto& p : params)
                if (p.first == QLatin1String("page"))
                    p.second = QString::number(page);
            // This starts true and is cleared by the reader, so a call that never reaches its
            // reader cannot keep the loop going.
            bool last = true;
            const bool ok = call(m, params, [&](const QDomElement& root) {
                const QList<QDomElement> sections = PvPhotoReply::All(root, QStringLiteral("photos"));
                int found = 0;
                bool sawPaging = false;
                last = false;
                for (const QDomElement& s : sections) {
                    // With 3 pages the replies 1 and 2 go on and 3 ends the search. Paging that is
                    // not a number throws, which makes call return false and stops the loop; the
                    // hits of earlier pages stay in the result.
                    const int current = decimal(s.attribute(QStringLiteral("page")), "page");
                    const int pages = decimal(s.attribute(QStringLiteral("pages")), "pages");
                    sawPaging = true;
                    if (current >= pages)
                        last = true;
                    const TPvLkPAFlickrGetPhotosResultArray photos = photoList(s);
                    found += static_cast<int>(photos.size());
                    result += photos;
                }
                if (!sawPaging || found == 0)
                    last = true;
            });
            if (!ok || last)
                break;
        }
        return result;
    }

    // Uploads go over a multipart post instead of the RPC caller, so this method does its own
    // reset and catches its own exceptions. PostMultipart has set the status when it returns
    // false; a reply without a photoid becomes a fault with the reply as its text.
    QString FlickrUploadPhoto(const TPvLkPAFlickrUploadPhotoInfoRec& info) override
    {
        ResetExecutionStatus();
        QString photoId;
        try {
            // The parameters are appended in ascending name order, the order in which SignParams
            // signs; nothing here sorts them, so a new one belongs at its alphabetical place.
            // Content type, hidden and safety level are left out when they are 0.
            Params params;
            params.append({QStringLiteral("api_key"), m_host.APIKey});
            params.append({QStringLiteral("auth_token"), info.Token});
            if (info.ContentType)
                params.append({QStringLiteral("content_type"), QString::number(info.ContentType)});
            params.append({QStringLiteral("description"), info.Description});
            if (info.Hidden)
                params.append({QStringLiteral("hidden"), QString::number(info.Hidden)});
            params.append({QStringLiteral("is_family"), flag01(info.IsFamily)});
            params.append({QStringLiteral("is_friend"), flag01(info.IsFriend)});
            params.append({QStringLiteral("is_public"), flag01(info.IsPublic)});
            if (info.SafetyLevel)
                params.append({QStringLiteral("safety_level"), QString::number(info.SafetyLevel)});
            params.append({QStringLiteral("tags"), info.Tags.join(QLatin1Char(','))});
            params.append({QStringLiteral("title"), info.Title});
            QString contentType;
            const std::unique_ptr<QIODevice> body =
                PvPhotoReply::SignedUploadBody(m_host.SharedSecret, params, info.PhotoData, contentType);
            QString reply;
            if (!PostMultipart(siteURL() + QStringLiteral("/services/upload/"), contentType, reply, *body))
                return QString();
            QDomDocument doc;
            if (LoadReply(reply, doc))
                photoId = text(doc.documentElement(), QStringLiteral("photoid"));
            if (photoId.isEmpty())
                fault(reply);
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> lock(m_statusLock);
            SetExceptionError(e);
        }
        return photoId;
    }


    // ---- Yupoo: one client per call ----
    std::int32_t YupooCheckToken(QString& token) override
    {
        // The lambda holds the caller's token by reference, so the token from the reply gets back
        // to the caller through the client.
        return yupoo(0, [&](TPvJYupooApi& c) { return c.CheckToken(token); });
    }
    QString YupooGetFrob() override
    {
        return yupoo(QString(), [&](TPvJYupooApi& c) { return c.GetFrob(); });
    }
    QString YupooGetLoginURL(std::int32_t level, const QString& frob) override
    {
        // No request is sent, yet the work is forwarded because the client builds the address and
        // has to be given the host record for it.
        return yupoo(QString(), [&](TPvJYupooApi& c) { return c.GetLoginURL(level, frob); });
    }
    QString YupooGetToken(const QString& frob) override
    {
        return yupoo(QString(), [&](TPvJYupooApi& c) { return c.GetToken(frob); });
    }
    TPvLkPAFlickrGetUploadStatusResultRec YupooGetUploadStatus(const QString& token) override
    {
        return yupoo(TPvLkPAFlickrGetUploadStatusResultRec{}, [&](TPvJYupooApi& c) { return c.GetUploadStatus(token); });
    }
    TPvLkPAFlickrGetListResultArray YupooGetAlbumList(const TPvLkPAFlickrGetListInfoRec& i) override
    {
        return yupoo(TPvLkPAFlickrGetListResultArray{}, [&](TPvJYupooApi& c) { return c.GetAlbumList(i.UserId, i.Token); });
    }
    TPvLkStringArray YupooGetTagList(const TPvLkPAFlickrGetTagListInfoRec& i) override
    {
        return yupoo(TPvLkStringArray{}, [&](TPvJYupooApi& c) { return c.GetTagList(i.UserId, i.Token); });
    }
    TPvLkPAFlickrGetPublicGroupsResultArray YupooGetPublicGroups(const TPvLkPAFlickrGetPublicGroupsInfoRec& i) override
    {
        return yupoo(TPvLkPAFlickrGetPublicGroupsResultArray{}, [&](TPvJYupooApi& c) { return c.GetPublicGroups(i.UserId, i.Token); });
    }
    bool YupooDeleteAlbum(const TPvLkPAFlickrDeleteAlbumInfoRec& i) override
    {
        return yupoo(false, [&](TPvJYupooApi& c) { return c.DeleteAlbum(i.AlbumId, i.Token); });
    }
    TPvLkPAFlickrAddAlbumResultRec YupooAddAlbum(const TPvLkPAFlickrAddAlbumInfoRec& i) override
    {
        // The photo that Flickr takes as the primary one is sent to Yupoo as the cover.
        return yupoo(TPvLkPAFlickrAddAlbumResultRec{},
                     [&](TPvJYupooApi& c) { return c.AddAlbum(i.Token, i.Title, i.Description, i.PrimaryPhotoId); });
    }
    QString YupooUploadPhoto(const TPvLkPAYupooUploadPhotoInfoRec& i) override
    {
        return yupoo(QString(), [&](TPvJYupooApi& c) { return c.UploadPhoto(i); });
    }
    bool YupooAddPhotoToAlbum(const TPvLkPAFlickrAddPhotoInfoRec& i) override
    {
        return yupoo(false, [&](TPvJYupooApi& c) { return c.AddPhotoToAlbum(i.Token, i.PhotoId, i.AlbumId); });
    }
    bool YupooSetPhotoPerms(const TPvLkPAFlickrSetPhotoPermssInfoRec& i) override
    {
        return yupoo(false, [&](TPvJYupooApi& c) { return c.SetPhotoPerms(i); });
    }
    bool YupooSetPhotoTags(const TPvLkPAFlickrSetPhotoTagsInfoRec& i) override
    {
        return yupoo(false, [&](TPvJYupooApi& c) { return c.SetPhotoTags(i.PhotoId, i.Token, i.Tags); });
    }
    bool YupooAddPhotoTags(const TPvLkPAFlickrAddPhotoTagsInfoRec& i) override
    {
        return yupoo(false, [&](TPvJYupooApi& c) { return c.AddPhotoTags(i.PhotoId, i.Token, i.Tags); });
    }
    TPvLkPAFlickrGetPhotoResultRec YupooGetPhotoInfo(const TPvLkPAFlickrGetPhotoInfoRec& i) override
    {
        return yupoo(TPvLkPAFlickrGetPhotoResultRec{}, [&](TPvJYupooApi& c) { return c.GetPhotoInfo(i.PhotoId, i.Token); });
    }
    TPvLkPAFlickrGetPhotosResultArray YupooGetAlbumPhotos(const TPvLkPAFlickrGetPhotosInfoRec& i) override
    {
        return yupoo(TPvLkPAFlickrGetPhotosResultArray{}, [&](TPvJYupooApi& c) { return c.GetAlbumPhotos(i.AlbumId, i.Token); });
    }
    TPvLkStringArray YupooGetPhotoTags(const TPvLkPAFlickrGetPhotoTagsInfoRec& i) override
    {
        return yupoo(TPvLkStringArray{}, [&](TPvJYupooApi& c) { return c.GetPhotoTags(i.PhotoId, i.Token); });
    }
    bool YupooDeletePhoto(const TPvLkPAFlickrDeletePhotoInfoRec& i) override
    {
        return yupoo(false, [&](TPvJYupooApi& c) { return c.DeletePhoto(i.PhotoId, i.Token); });
    }
    bool YupooRemovePhotoFromAlbum(const TPvLkPAFlickrRemovePhotoInfoRec& i) override
    {
        return yupoo(false, [&](TPvJYupooApi& c) { return c.RemovePhotoFromAlbum(i.PhotoId, i.AlbumId, i.Token); });
    }
    TPvLkPAFlickrSearchPhotoResultArray YupooSearchPhoto(const TPvLkPAFlickrSearchPhotoInfoRec& i) override
    {
        return yupoo(TPvLkPAFlickrSearchPhotoResultArray{},
                     [&](TPvJYupooApi& c) { return c.SearchPhoto(i.Token, i.UserId, i.Tags, i.Text); });
    }

    // ---- Bababian: positional text parameters, the API key first, no signature ----
    TPvLkPABababianUserBindResultRec BababianUserBind(const TPvLkPABababianUserBindInfoRec& info) override
    {
        TPvLkPABababianUserBindResultRec r;
        // The two texts are stored crosswise: the first item goes to Value2, the second to Value1.
        // The count checks let a shorter reply leave a field empty.
        positional(QStringLiteral("bababian.user.bind"), {info.User, info.Password}, [&](IPvRpcArray& a) {
            if (a.Count() > 0)
                r.Value2 = a.GetItem(0)->GetText();
            if (a.Count() > 1)
                r.Value1 = a.GetItem(1)->GetText();
        });
        return r;
    }

    TPvLkPABababianGetSetListResultRec BababianGetSetList(const TPvLkPABababianGetSetListInfoRec& info) override
    {
        TPvLkPABababianGetSetListResultRec r;
        const QString m = QStringLiteral("bababian.set.getSetList");
        const QStringList first{info.UserId, QString::number(info.Page), QString::number(info.PerPage)};
        // The first page alone sets the paging and adds the default entry; the later pages use a
        // smaller reader that just appends their sets, so neither is repeated.
        const bool ok = positional(m, first, [&](IPvRpcArray& a) {
            TPvLkPABababianPagingRec paging;
            if (a.Count() > 0)
                readPaging(*a.GetItem(0)->GetStruct(), paging.Total, paging.PageCount, paging.CurrentPage);
            r.Paging = {paging};
            TPvLkPABababianSetInfoRec def;
            def.SetId = def.Title = PvPhotoReply::kDefaultAlbum;
            def.URL = m_host.BababianSite + QStringLiteral("/photo/%1").arg(info.UserId);
            r.Sets.append(def);
            appendSets(a, r.Sets);
        });
        if (!ok)
            return r;
        // Later pages keep the first failure: a page that fails is skipped, not hidden.
        const int pages = std::min(r.Paging.isEmpty() ? 1 : r.Paging[0].PageCount, PvPhotoApi::kMaxSearchPages);
        for (int page = 2; page <= pages; ++page) {
            pointCaller();
            bool broke = false;
            // The false keeps the status from being reset, so a good later page cannot wipe an
            // earlier failure. An exception or a cancel sets broke and ends the loop; a fault
            // answer does not, and the next page is tried.
            positional(m, {info.UserId, QString::number(page), QString::number(info.PerPage)},
                       [&](IPvRpcArray& a) { appendSets(a, r.Sets); }, false, &broke);
            if (broke)
                break;
        }
        return r;
    }

    TPvLkStringArray BababianGetUserTagList(const QString& user) override
    {
        TPvLkStringArray tags;
        positional(QStringLiteral("bababian.tag.getUserTagList"), {user}, [&](IPvRpcArray& a) {
            // An item without a tag member adds an empty text, so the list has as many entries as
            // the reply.
            for (int i = 0; i < a.Count(); ++i)
                tags.append(key(*a.GetItem(i)->GetStruct(), "tag"));
        });
        return tags;
    }

    TPvLkPABababianGetSetPhotoListResultRec BababianGetSetPhotoList(const TPvLkPABababianGetSetPhotoListInfoRec& info) override
    {
        TPvLkPABababianGetSetPhotoListResultRec r;
        positional(QStringLiteral("bababian.set.getSetPhotoList"),
                   {info.SetId, QString::number(info.Page), QString::number(info.PerPage)}, [&](IPvRpcArray& a) {
                       // The reply is read by position: item 0 describes the set, item 1 holds the
                       // paging, and the photos start at item 2. A shorter reply leaves the
                       // remaining fields as they were and is no error.
                       if (a.Count() > 0) {
                           auto set = a.GetItem(0)->GetStruct();
                           r.CoverURL = key(*set, "photo");
                           r.SetTitle = key(*set, "settitle");
                           r.Description = key(*set, "description");
                           r.SetId = key(*set, "setid");
                           r.URL = m_host.BababianSite + QStringLiteral("/set/3/%1").arg(r.SetId);
                           r.Views = number(*set, "view");
                       }
                       if (a.Count() > 1)
                           readPaging(*a.GetItem(1)->GetStruct(), r.Total, r.PageCount, r.CurrentPage);
                       for (int i = 2; i < a.Count(); ++i)
                           r.Photos.append(photoEntry(*a.GetItem(i)->GetStruct(), false));
                   });
        return r;
    }

    TPvLkPABababianGetDefaultSetPhotoListResultRec BababianGetDefaultSetPhotoList(
        const TPvLkPABababianGetDefaultSetPhotoListInfoRec& info) override
    {
        TPvLkPABababianGetDefaultSetPhotoListResultRec r;
        positional(QStringLiteral("bababian.photo.getPhotoList"),
                   {info.User, QString::number(info.Page), QString::number(info.PerPage), info.Extra},
                   [&](IPvRpcArray& a) {
                       // This reply has no set description and starts with the paging, so photos
                       // begin at item 1. They also bring date, title and description, hence the
                       // true for photoEntry.
                       if (a.Count() > 0)
                           readPaging(*a.GetItem(0)->GetStruct(), r.Total, r.PageCount, r.CurrentPage);
                       for (int i = 1; i < a.Count(); ++i)
                           r.Photos.append(photoEntry(*a.GetItem(i)->GetStruct(), true));
                   });
        return r;
    }

    TPvLkPABababianGetPhotoResultRec BababianGetPhotoInfo(const TPvLkPABababianGetPhotoInfoRec& info) override
    {
        TPvLkPABababianGetPhotoResultRec r;
        positional(QStringLiteral("bababian.photo.getPhotoInfo"),
                   {info.PhotoId, QString::number(info.Value1), QString::number(info.Value2)}, [&](IPvRpcArray& a) {
                       // Items after the first are told apart by position and by key, since tags
                       // and paging may be absent. Item 1 with a tag1 member holds the tags, item
                       // 1 or 2 with photo_total holds the comment paging, and whatever remains is
                       // read as a comment. Without tags the paging may thus stand at item 1.
                       for (int i = 0; i < a.Count(); ++i) {
                           auto s = a.GetItem(i)->GetStruct();
                           if (i == 0) {
                               // ParseServiceDate answers a missing or broken date with the
                               // current time, so Date is filled in either case.
                               r.Date = PvPhotoApi::ParseServiceDate(key(*s, "date"));
                               r.Exif.ExifText = key(*s, "exif");
                               PvPhotoApi::SplitImageURL(key(*s, "src"), r.ImageURL, r.ThumbnailURL);
                               r.Title = key(*s, "title");
                               r.Description = key(*s, "description");
                               r.PhotoId = key(*s, "did");
                               r.URL = m_host.BababianSite + QStringLiteral("/phoinfo/%1").arg(r.PhotoId);
                               // Has to follow the assignment of ExifText, the text it takes
                               // apart.
                               readExif(r.Exif);
                           } else if (i == 1 && s->HasKey(QStringLiteral("tag1"))) {
                               // The numbered members are read until the first gap: tag1 sea and
                               // tag2 sun give " sea sun", with the leading blank kept.
                               for (int n = 1; s->HasKey(QStringLiteral("tag%1").arg(n)); ++n)
                                   r.Tags += QLatin1Char(' ') + s->GetKey(QStringLiteral("tag%1").arg(n))->GetText();
                           } else if ((i == 1 || i == 2) && s->HasKey(QStringLiteral("photo_total"))) {
                               readPaging(*s, r.CommentTotal, r.CommentPageCount, r.CommentCurrentPage);
                           } else {
                               TPvLkPABababianPhotoCommentRec c;
                               c.Date = PvPhotoApi::ParseServiceDate(key(*s, "date"));
                               c.UserId = key(*s, "userID");
                               c.IconURL = key(*s, "icon");
                               c.Content = key(*s, "content");
                               c.UserName = key(*s, "username");
                               r.Comments.append(c);
                           }
                       }
                   });
        return r;
    }

    TPvLkPABababianUploadSessionResultRec BababianUploadSession(const QString& user) override
    {
        TPvLkPABababianUploadSessionResultRec r;
        positional(QStringLiteral("bababian.photo.uploadSession"), {user}, [&](IPvRpcArray& a) {
            // The table of addresses lets one loop fill the three texts by position; items past
            // the third are ignored, and a shorter reply leaves the rest empty.
            QString* out[] = {&r.Text1, &r.Text2, &r.Text3};
            for (int i = 0; i < 3 && i < a.Count(); ++i)
                *out[i] = a.GetItem(i)->GetText();
        });
        return r;
    }

    TPvLkPABababianUploadPhotoResultRec BababianUploadPhoto(const TPvLkPABababianUploadPhotoInfoRec& info) override
    {
        TPvLkPABababianUploadPhotoResultRec r;
        ResetExecutionStatus();
        try {
            // The stream appends parts in call order, and CloseParts must come last: it writes the
            // closing boundary and rewinds, so that the post reads from the start. A file type
            // other than 0 or 1 sends no file_type field.
            TMsMultiPartFormDataStream body;
            if (info.FileType == 0)
                body.AddFormField(QStringLiteral("file_type"), QStringLiteral("pho"));
            else if (info.FileType == 1)
                body.AddFormField(QStringLiteral("file_type"), QStringLiteral("zip"));
            body.AddFormField(QStringLiteral("session_key"), info.UploadKey);
            // The name is sent as a path with a drive in front. A double quote or line break in
            // FileName makes AddFile throw, and the handler below records the error before
            // anything is posted.
            body.AddFile(QStringLiteral("photo"), QStringLiteral("C:\\") + info.FileName, true, info.PhotoData,
                         QStringLiteral("image/jpeg"));
            body.CloseParts();
            QString reply;
            if (!PostMultipart(siteURL() + QStringLiteral("/upload"), body.ContentType(), reply, body))
                return r;
            // The answer is searched as plain text. Line breaks go first, so that none can split
            // the markers looked for below. Without the expected phrase the whole answer becomes
            // the fault message.
            reply.remove(QStringLiteral("\r\n"));
            if (!reply.contains(QStringLiteral("\u4e0a\u4f20\u6210\u529f"))) {
                fault(reply);
                return r;
            }
            r.PhotoId = TPvLibUtils::GetTextBetween(reply, QStringLiteral("\"/phoinfo/"), QStringLiteral("\""), true);
            r.URL = m_host.BababianSite + QStringLiteral("/phoinfo/%1").arg(r.PhotoId);
            r.ImageURL = TPvLibUtils::GetTextBetween(reply, QStringLiteral("value=\""), QStringLiteral("\""), true);
            // Dropping the size mark turns "a_240.jpg" into "a.jpg". The 5 covers "_240." with its
            // dot, which the replacement puts back. An address without the mark is kept as it is.
            const qsizetype at = r.ImageURL.indexOf(QStringLiteral("_240."));
            if (at >= 0)
                r.ImageURL.replace(at, 5, QStringLiteral("."));
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> lock(m_statusLock);
            SetExceptionError(e);
        }
        return r;
    }

    // The body goes out as it is; the reply text is decoded with the facade's code page.
    bool PostMultipart(const QString& url, const QString& contentType, QString& reply, QIODevice& body)
    {
        pv::IntfPtr<IPvHTTPPostFile> post = PvPhotoReply::BindHTTPPost();
        {
            // Stored and checked under the lock that Cancel takes: a cancel that came earlier
            // shows in the flag, a later one finds m_upload. The lock is free again before
            // PostFile, so Cancel need not wait for the transfer.
            std::lock_guard<std::mutex> lock(m_transferLock);
            m_upload = post;
            if (m_cancelled.load())
                post->Abort();
        }
        // Clears m_upload on the way out even when PostFile throws, so Cancel does not abort a
        // post that is over.
        struct Clear {
            TPvLkPhotoApi& api;
            ~Clear()
            {
                std::lock_guard<std::mutex> lock(api.m_transferLock);
                api.m_upload = nullptr;
            }
        } clear{*this};
        // The handler passes the progress on and answers false once the facade is cancelled.
        post->SetProgressHandler([this](int& value) {
            UpdateProgress(value);
            return !m_cancelled.load();
        });
        post->SetProxyInfo(transportProxy());
        TPvHTTPPostFileInfoRec request;
        request.URL = url;
        request.ContentType = contentType;
        QByteArray bytes;
        TPvLkExecutionStatusRec status;
        const bool ok = post->PostFile(request, &body, bytes, status);
        // The text is decoded before the result is tested, so the caller has the server's words
        // even after a failure.
        reply = DecodeResponseText(bytes, GetCharset());
        if (!ok) {
            std::lock_guard<std::mutex> lock(m_statusLock);
            SetErrorFromStatus(status, status.ErrorClass, status.ErrorMessage);
        }
        return ok;
    }

private:
    using Params = QList<QPair<QString, QString>>;

    QString siteURL() const { return PvPhotoReply::SiteURL(m_host); }

    // Percent-encoded text is plain ASCII, so Latin-1 reads it without loss.
    static QString encode(const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }

    // Derives the caller's settings from m_host, the charset and the proxy. It runs again before
    // an RPC call, so a charset or proxy changed after SetHostInfo still takes effect. An endpoint
    // "host/base" with the path "/rpc" gives the host "host" and the path "/base/rpc"; without a
    // slash in the endpoint the path stands alone.
    void pointCaller()
    {
        const QString endpoint = m_host.EndPoint;
        const qsizetype slash = endpoint.indexOf(QLatin1Char('/'));
        m_rpc.Host = slash < 0 ? endpoint : endpoint.left(slash);
        m_rpc.Path = (slash < 0 ? QString() : endpoint.mid(slash)) + m_host.Path;
        m_rpc.Port = m_host.Port;
        m_rpc.Https = m_host.Https;
        // A secure port other than 443 is written into the host, 8443 giving "host:8443", unless
        // the endpoint already names a port. Host was assigned afresh above, so repeated runs do
        // not pile up suffixes.
        if (m_rpc.Https && m_rpc.Port != 443 && !m_rpc.Host.contains(QLatin1Char(':')))
            m_rpc.Host += QLatin1Char(':') + QString::number(m_rpc.Port);
        m_rpc.CodePage = GetCharset();
        const TPvProxyRec p = transportProxy();
        m_rpc.ProxyHost = p.Host;
        m_rpc.ProxyPort = p.Port;
        m_rpc.ProxyUser = p.UserName;
        m_rpc.ProxyPassword = p.Password;
        m_rpc.ProxyAuthentication = p.Flag != 0;
        m_rpc.SetProxyOption(p.ProxyType);
        m_rpc.SetOnProgress([this](int& value) {
            UpdateProgress(value);
            return !m_cancelled.load();
        });
    }

    TPvProxyRec transportProxy() const { return PvPhotoReply::TransportProxy(*this, m_host.Https); }

    // The method name becomes a member besides being the RPC method, so that it takes part in the
    // signature. The order of the pairs does not matter, since SignParams sorts them.
    Params withToken(const QString& method, const QString& token, Params more) const
    {
        Params p{{QStringLiteral("auth_token"), token}, {QStringLiteral("method"), method}};
        p += more;
        return p;
    }

    bool tagCall(const QString& method, const TPvLkPAFlickrSetPhotoTagsInfoRec& info)
    {
        // Flickr gets the tags joined with commas and without quoting, whereas the Yupoo client
        // joins them with blanks and quotes.
        return call(method,
                    withToken(method, info.Token,
                              {{QStringLiteral("photo_id"), info.PhotoId},
                               {QStringLiteral("tags"), info.Tags.join(QLatin1Char(','))}}),
                    nullptr);
    }

    void fault(const QString& message)
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        SetFaultError(message);
    }

    // The signed call pattern: api_key plus the parameters, members sorted by name, "api_sig"
    // last. True when the service answered without a fault and the reader ran through.
    template <class Reader>
    bool call(const QString& method, const Params& params, Reader read)
    {
        ResetExecutionStatus();
        // A cancelled facade leaves here with its abort status intact, before anything is sent.
        if (m_cancelled.load())
            return false;
        try {
            pv::IntfPtr<IPvRpcFunction> function = PvXmlRpc::NewFunction();
            function->SetMethodName(method);
            pv::IntfPtr<IPvRpcStruct> args = PvXmlRpc::NewStruct();
            args->AddItem(QStringLiteral("api_key"), m_host.APIKey);
            for (const auto& p : params)
                args->AddItem(p.first, p.second);
            // The signature is computed before its own member is added, so it covers api_key and
            // the parameters but not itself.
            args->AddItem(QStringLiteral("api_sig"), SignParams(*args));
            function->AddItemStruct(args.get());
            pointCaller();
            pv::IntfPtr<IPvRpcResult> result;
            m_rpc.Execute(function, result);
            if (result->IsFault()) {
                fault(result->GetErrorMessage());
                return false;
            }
            QDomDocument doc;
            if (!LoadReply(result->GetText(), doc)) {
                // A null reader cannot be called, so the branches are chosen at compile time. For
                // such calls a reply that is not XML is no failure, since nothing is taken from
                // it.
                if constexpr (!std::is_same_v<Reader, std::nullptr_t>) {
                    fault(QStringLiteral("The reply of %1 could not be read.").arg(method));
                    return false;
                }
            }
            if constexpr (!std::is_same_v<Reader, std::nullptr_t>)
                read(doc.documentElement());
            return true;
        } catch (const std::exception& e) {
            // The RPC caller keeps a status of its own; it is fetched before the lock is taken and
            // merged with the exception. A number that decimal refused in a reader ends here too.
            TPvLkExecutionStatusRec inner;
            m_rpc.GetExecutionStatus(inner);
            std::lock_guard<std::mutex> lock(m_statusLock);
            SetErrorFromException(inner, e);
        } catch (...) {
            // An exception not derived from std::exception offers no text that could be read here,
            // so a fixed one is used.
            std::lock_guard<std::mutex> lock(m_statusLock);
            SetError(QStringLiteral("Exception"), QStringLiteral("The request failed."));
        }
        return false;
    }

public:
    // Sorts the members by name and signs them; the struct keeps the new order.
    QString SignParams(IPvRpcStruct& args)
    {
        // Sorting comes first: names and items are then read by the same index, and a name list
        // fetched before the sort would pair names with the wrong values. With secret s and the
        // members b=2 and a=1 the hashed text is "sa1b2".
        args.SortKeys();
        QString text = m_host.SharedSecret;
        const QStringList names = args.GetKeyList();
        for (int i = 0; i < args.Count(); ++i)
            text += names[i] + args.GetItem(i)->GetText();
        return md5Lower(text);
    }

    // A reply fragment wrapped into one document.
    static bool LoadReply(QString reply, QDomDocument& doc)
    {
        // The added root lets a reply with several top-level elements, or with none, load as one
        // document. A declaration is cut off first, since XML allows it only at the very start. If
        // its end is missing, the whole text is dropped and an empty root remains.
        reply = reply.trimmed();
        if (reply.startsWith(QLatin1String("<?xml"))) {
            const qsizetype end = reply.indexOf(QLatin1String("?>"));
            reply = end < 0 ? QString() : reply.mid(end + 2);
        }
        return PvPhotoReply::LoadDocument(doc, QStringLiteral("<root>") + reply + QStringLiteral("</root>"));
    }

private:
    static QString text(const QDomElement& root, const QString& name) { return PvPhotoReply::First(root, name).text(); }
    static QString attribute(const QDomElement& root, const QString& element, const QString& name)
    {
        return PvPhotoReply::First(root, element).attribute(name);
    }
    static TPvLkStringArray texts(const QDomElement& from, const QString& name)
    {
        const QList<QDomElement> all = PvPhotoReply::All(from, name);
        TPvLkStringArray out;
        for (const QDomElement& e : all)
            out.append(e.text());
        return out;
    }



    // Runs one operation of a freshly attached client and adopts its status.
    template <class Client, class Result, class Op>
    Result forward(Result fallback, Op op)
    {
        ResetExecutionStatus();
        if (m_cancelled.load())
            return fallback;
        // A new client for each operation starts with no status or user name from an earlier one.
        // It is given the facade's connection settings, progress handler and charset before the
        // operation runs.
        pv::IntfPtr<Client> client = pv::makeIntf<Client>();
        client->InitConnection(Secure(), m_callerProxy);
        client->SetOnProgress(GetOnProgress());
        client->SetCharset(GetCharset());
        // The test is made at compile time, so a client type without SetHostInfo can be used with
        // this template as well.
        if constexpr (requires { client->SetHostInfo(m_host); })
            client->SetHostInfo(m_host);
        {
            // From here on Cancel can reach the client. The lock covers just the assignment; the
            // operation runs without it, or Cancel would block until the operation is over.
            std::lock_guard<std::mutex> lock(m_transferLock);
            m_client = pv::IntfPtr<IPvLkGeneral>(client.get());
        }
        Result result = fallback;
        try {
            result = op(*client);
        } catch (const std::exception& e) {
            // An exception that leaves the operation is written into the client's status, so that
            // adopt carries it over like other errors; the result is still the fallback then.
            client->SetExceptionError(e);
        }
        // The status has to be taken over while the local pointer still keeps the client alive,
        // and before the operation's result goes back to the caller.
        adopt(*client);
        std::lock_guard<std::mutex> lock(m_transferLock);
        m_client = nullptr;
        return result;
    }
    template <class Result, class Op>
    Result yupoo(Result fallback, Op op)
    {
        return forward<TPvJYupooApi>(fallback, op);
    }
    // The client's outcome becomes the facade's, unless the facade was cancelled meanwhile.
    void adopt(TPvLkGeneral& client)
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        if (m_cancelled.load())
            return;
        TPvLkExecutionStatusRec s;
        client.GetExecutionStatus(s);
        m_status = s;
        m_firstError = !s.Success;
    }

    // One positional call; the reader gets the reply array. A fault or a broken reply is the
    // status; broke tells the caller that the call ended by an exception.
    template <class Reader>
    bool positional(const QString& method, const QStringList& params, Reader read, bool reset = true,
                    bool* broke = nullptr)
    {
        if (reset)
            ResetExecutionStatus();
        if (m_cancelled.load()) {
            // A cancel counts as broken too, so a caller that loops over pages stops instead of
            // asking for the next one.
            if (broke)
                *broke = true;
            return false;
        }
        try {
            pv::IntfPtr<IPvRpcFunction> function = PvXmlRpc::NewFunction();
            function->SetMethodName(method);
            // The service knows the values by position alone, so the order in the caller's list is
            // part of the protocol: a value must not be dropped because it is empty. Numbers have
            // been turned into text by the callers.
            function->AddItem(TPvLibUtils::XMLEscape(m_host.APIKey));
            for (const QString& p : params)
                function->AddItem(TPvLibUtils::XMLEscape(p));
            pointCaller();
            pv::IntfPtr<IPvRpcResult> result;
            m_rpc.Execute(function, result);
            if (result->IsFault()) {
                fault(result->GetErrorMessage());
                return false;
            }
            read(*result->GetArray());
            return true;
        } catch (const std::exception& e) {
            if (broke)
                *broke = true;
            TPvLkExecutionStatusRec inner;
            m_rpc.GetExecutionStatus(inner);
            std::lock_guard<std::mutex> lock(m_statusLock);
            SetErrorFromException(inner, e);
        }
        return false;
    }

    static QString key(IPvRpcStruct& s, const char* name)
    {
        const QString n = QLatin1String(name);
        // A missing member gives an empty text, so callers need no test of their own.
        return s.HasKey(n) ? s.GetKey(n)->GetText() : QString();
    }
    static std::int32_t number(IPvRpcStruct& s, const char* name)
    {
        const QString n = QLatin1String(name);
        if (!s.HasKey(n))
            return 0;
        const pv::IntfPtr<IPvRpcItem> item = s.GetKey(n);
        // A count may arrive as an integer or as text. Text that is not a number throws in
        // decimal, while a missing member has already given 0 above.
        return item->IsInteger() ? item->GetInteger() : decimal(item->GetText(), name);
    }
    static void readPaging(IPvRpcStruct& s, std::int32_t& total, std::int32_t& pages, std::int32_t& current)
    {
        total = number(s, "photo_total");
        pages = number(s, "page_total");
        current = number(s, "page_cur");
    }
    void appendSets(IPvRpcArray& a, QList<TPvLkPABababianSetInfoRec>& sets)
    {
        // Starts at 1 because item 0 is the paging, on the later pages as well.
        for (int i = 1; i < a.Count(); ++i) {
            auto s = a.GetItem(i)->GetStruct();
            TPvLkPABababianSetInfoRec e;
            e.CoverURL = key(*s, "photo");
            e.Title = key(*s, "settitle");
            e.SetId = key(*s, "setid");
            e.URL = m_host.BababianSite + QStringLiteral("/set/3/%1").arg(e.SetId);
            e.PhotoCount = number(*s, "count");
            sets.append(e);
        }
    }
    TPvLkPABababianPhotoInfoRec photoEntry(IPvRpcStruct& s, bool full)
    {
        TPvLkPABababianPhotoInfoRec p;
        // Callers pass false when the reply is not expected to bring these three, which then stay
        // empty. Date keeps the service's own text here, unlike in BababianGetPhotoInfo, which
        // parses it.
        if (full) {
            p.Date = key(s, "date");
            p.Description = key(s, "description");
            p.Title = key(s, "title");
        }
        PvPhotoApi::SplitImageURL(key(s, "src"), p.ImageURL, p.ThumbnailURL);
        p.PhotoId = key(s, "did");
        p.URL = m_host.BababianSite + QStringLiteral("/phoinfo/%1").arg(p.PhotoId);
        return p;
    }
    // Fills the fields from ExifText, which must be set beforehand. Empty or unreadable text
    // leaves them untouched. Otherwise a missing element gives an empty text, and for the three
    // dates the current time, through ParseServiceDate.
    static void readExif(TPvLkPABababianPhotoExifRec& exif)
    {
        if (exif.ExifText.isEmpty())
            return;
        QDomDocument doc;
        if (!LoadReply(exif.ExifText, doc))
            return;
        const QDomElement root = doc.documentElement();
        // Pairs an element name with the field it fills, so a further text field needs just one
        // more row.
        const QPair<const char*, QString*> texts[] = {
            {"camera", &exif.Camera},          {"exposure", &exif.Exposure},         {"aperture", &exif.Aperture},
            {"focalLength", &exif.FocalLength}, {"isoSpeed", &exif.ISOSpeed},         {"exposureBias", &exif.ExposureBias},
            {"orientation", &exif.Orientation}, {"flash", &exif.Flash},               {"xResolution", &exif.XResolution},
            {"yResolution", &exif.YResolution},
        };
        for (const auto& t : texts)
            *t.second = text(root, QLatin1String(t.first));
        exif.DateAndTime = PvPhotoApi::ParseServiceDate(text(root, QStringLiteral("dateAndTime")));
        exif.DateAndTimeOriginal = PvPhotoApi::ParseServiceDate(text(root, QStringLiteral("dateAndTimeOriginal")));
        exif.DateAndTimeDigitized = PvPhotoApi::ParseServiceDate(text(root, QStringLiteral("dateAndTimeDigitized")));
    }

    // ImageHost is a pattern into which the farm is filled. With farm 1, server 2 and photo 3 the
    // stem is the host for farm 1 followed by /2/3; callers append a secret and, for some sizes, a
    // mark.
    QString imageStem(const QDomElement& photo) const
    {
        return m_host.ImageHost.arg(photo.attribute(QStringLiteral("farm"))) + QLatin1Char('/')
            + photo.attribute(QStringLiteral("server")) + QLatin1Char('/') + photo.attribute(QStringLiteral("id"));
    }
    QString baseImageURL(const QDomElement& photo) const
    {
        return imageStem(photo) + QLatin1Char('_') + photo.attribute(QStringLiteral("secret"));
    }

    // Lists use "jpg" throughout, as no format is read here, while FlickrGetPhotoInfo looks at the
    // original format. The image for id 3 and secret ab ends in 3_ab.jpg, its thumbnail in
    // 3_ab_t.jpg.
    TPvLkPAFlickrGetPhotosResultArray photoList(const QDomElement& from) const
    {
        const QList<QDomElement> all = PvPhotoReply::All(from, QStringLiteral("photo"));
        TPvLkPAFlickrGetPhotosResultArray out;
        for (const QDomElement& p : all) {
            TPvLkPAFlickrGetPhotosResultRec e;
            e.PhotoId = p.attribute(QStringLiteral("id"));
            e.Title = p.attribute(QStringLiteral("title"));
            const QString base = baseImageURL(p);
            e.ImageURL = base + QStringLiteral(".jpg");
            e.ThumbnailURL = base + QStringLiteral("_t.jpg");
            out.append(e);
        }
        return out;
    }

    TPvLkPAHostInfoRec m_host;
    // Carries the Flickr and Bababian calls; pointCaller rewrites its settings before each of
    // them, so values set elsewhere would not last.
    TPvRpcCaller m_rpc;
    // Set by Cancel and never cleared, so a cancelled facade stays unusable and a new one is
    // needed for further work.
    std::atomic<bool> m_cancelled{false};
    std::mutex m_statusLock;   // Cancel writes the status from another thread
    std::mutex m_transferLock; // guards the running upload against Cancel
    // Filled just while PostMultipart runs and null otherwise, which is what Cancel tests for.
    pv::IntfPtr<IPvHTTPPostFile> m_upload;
    pv::IntfPtr<IPvLkGeneral> m_client; // the attached Yupoo, Picasa or Photobucket client
};

} // namespace

// Derives both picture addresses from one. The first underscore is taken as the start of a size
// mark when a dot follows after three or two characters: "p/12_240.jpg" and "p/12_75.jpg" both
// reduce to "p/12.jpg", with the thumbnail "p/12_100.jpg".
void PvPhotoApi::SplitImageURL(const QString& src, QString& imageURL, QString& thumbnailURL)
{
    QString url = src;
    const qsizetype underscore = url.indexOf(QLatin1Char('_'));
    if (underscore >= 0) {
        // The length tests keep the index inside the string, so an underscore near the end is left
        // alone. Removing 4 or 3 characters takes the underscore and the mark but keeps the dot.
        if (underscore + 4 < url.size() && url[underscore + 4] == QLatin1Char('.'))
            url.remove(underscore, 4);
        else if (underscore + 3 < url.size() && url[underscore + 3] == QLatin1Char('.'))
            url.remove(underscore, 3);
    }
    const qsizetype dot = url.lastIndexOf(QLatin1Char('.'));
    // Without a dot there is no place to insert a mark, so both results are the source; an empty
    // source gives two empty texts.
    if (dot < 0) {
        imageURL = thumbnailURL = src;
        return;
    }
    // The dot and at most four characters after it are kept, enough for ".jpeg"; a longer tail is
    // cut.
    const QString ext = url.mid(dot, 5);
    const QString stem = url.left(dot);
    imageURL = stem + ext;
    thumbnailURL = stem + QStringLiteral("_100") + ext;
}

// Reads the six numbers from fixed places, as in "2008-05-06 07:08:09"; the separators are not
// checked and text past 19 characters is ignored. A text that is shorter, not numeric or not a
// real date gives the current time, so a caller cannot tell a missing date from a new one.
double PvPhotoApi::ParseServiceDate(const QString& input)
{
    // The blank may arrive as a character reference of five characters, which would shift the time
    // fields by four places.
    const QString text = QString(input).replace(QStringLiteral("&#32;"), QStringLiteral(" "));
    if (text.isEmpty())
        return pv::Now();
    // The flag is passed by reference and can only go from true to false, so one bad field spoils
    // the whole date whatever follows.
    auto part = [&](int from, int len, bool& ok) {
        bool good = false;
        const int v = text.mid(from, len).toInt(&good);
        ok = ok && good;
        return v;
    };
    bool ok = text.size() >= 19;
    const int y = part(0, 4, ok), mo = part(5, 2, ok), d = part(8, 2, ok);
    const int h = part(11, 2, ok), mi = part(14, 2, ok), sec = part(17, 2, ok);
    // Built even when a field has failed; the test below rejects the result then, and it also
    // refuses numbers that form no real date, such as month 13.
    const QDateTime dt(QDate(y, mo, d), QTime(h, mi, sec));
    if (!ok || !dt.isValid())
        return pv::Now();
    return pv::fromQDateTime(dt);
}

pv::IntfPtr<IPvLkPhotoApi> PvPhotoApi::Create()
{
    // The object starts without a host record, so the caller's next step is SetHostInfo.
    return pv::IntfPtr<IPvLkPhotoApi>(new TPvLkPhotoApi);
}
