#pragma once
// The REST client of the photo bucket service: every request signed with OAuth 1.0 (HMAC-SHA1,
// timestamps on the service clock), the direct login with a process-wide cache, album addresses,
// photo details, tags and deletions. Every operation fills its result and never raises; the outcome
// is in the execution status (first failure wins, an abort stays).
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/DateTime.h"
#include "web_service_base/PvJIndyCaller.h"
#include "web_service_base/PvLkGeneral.h"

#include <QList>
#include <QString>
#include <atomic>
#include <memory>

class TPvOAuthRequest;
class QDomElement;
class QIODevice;

// Where the service is reached and the application's registration; all settings.
struct TPvLkPBSettingsRec {
    QString APIHost = QStringLiteral("https://api.photobucket.com"); // scheme, host and port
    QString DomainSuffix = QStringLiteral(".photobucket.com");
    // The API silo that serves a media's comments; %1 is the number of the media's image host.
    QString SiloHost = QStringLiteral("api%1.photobucket.com");
    QString ConsumerKey = QStringLiteral("306571952");
    QString ConsumerSecret = QStringLiteral("e5b0c9a3f6d2714e8b0c5f9a2d6e3b17");
};

struct TPvLkPBApiPhotoInfoRec {
    QString URL, DescriptionId, Name;
    std::int32_t Public = 1;
    pv::TDateTime UploadDate = 0;
    QString UserName, BrowseURL, ImageURL, ThumbURL, Description, Title;
    bool IsSponsored = false;
};
struct TPvLkPBApiTagInfoRec {
    QString TagId, Tag;
    double TopLeftX = 0, TopLeftY = 0, BottomRightX = 0, BottomRightY = 0;
    QString URL;
};

struct TPvLkPBApiUserRec {
    QString Token, TokenSecret, UserAPIHost; // UserAPIHost: the login's subdomain (host[:port])
};
struct TPvLkPBApiDirectLoginInfoRec {
    QString UserName, Password;
};
struct TPvLkPBApiDirectLoginResultRec {
    QByteArray Reply;
    QString Token, TokenSecret, Subdomain, HomeURL;
};
struct TPvLkPBApiGetAlbumURLInfoRec {
    QString AlbumName;
    TPvLkStringArray AlbumNameParts;
};
struct TPvLkPBApiGetAlbumURLResultRec {
    QByteArray Reply;
    QString AlbumHost, ImageHost, APIHost, FeedHost, Path;
};
struct TPvLkPBApiMediaInfoRec {
    TPvLkPBApiUserRec User;
    QString MediaId;
};
using TPvLkPBApiGetPhotoDetailInfoRec = TPvLkPBApiMediaInfoRec;
using TPvLkPBApiDeletePhotoInfoRec = TPvLkPBApiMediaInfoRec;
struct TPvLkPBApiGetPhotoDetailResultRec {
    QByteArray Reply;
    TPvLkPBApiPhotoInfoRec Photo;
};
struct TPvLkPBApiDeleteAlbumInfoRec {
    TPvLkPBApiUserRec User;
    QString AlbumName;
    TPvLkStringArray AlbumNameParts;
};
struct TPvLkPBApiDeletePhotoResultRec {
    QByteArray Reply;
    bool Success = false;
};
struct TPvLkPBApiGetPhotoTagInfoRec {
    QString MediaId, TagId; // empty TagId: every tag
};
struct TPvLkPBApiGetPhotoTagResultRec {
    QByteArray Reply;
    QList<TPvLkPBApiTagInfoRec> Tags;
};
struct TPvLkPBApiAddPhotoTagInfoRec {
    TPvLkPBApiUserRec User;
    QString MediaId, Tag;
};
struct TPvLkPBApiAddPhotoTagResultRec {
    QByteArray Reply;
    TPvLkPBApiTagInfoRec Tag;
};

struct TPvLkPBApiAlbumInfoRec {
    QString ParentPath, FullName, Name;
    TPvLkStringArray NameParts;
    std::int32_t PhotoCount = 0, SubAlbumCount = 0;
    QString UserName, AlbumURL;
    std::int32_t VideoCount = 0;
    QList<TPvLkPBApiPhotoInfoRec> Photos, Videos;
};
struct TPvLkPBApiCommentInfoRec {
    QString Content, UserName, AlbumURL;
    pv::TDateTime Date = 0;
};
struct TPvLkPBApiExifInfoRec {
    QString Resolution, Comment;
};

struct TPvLkPBApiPrepareLoginResultRec {
    QByteArray Reply;
    QString RequestToken, RequestTokenSecret, NextStep, LoginURL;
};
struct TPvLkPBApiLoginInfoRec {
    QString RequestToken, RequestTokenSecret;
};
using TPvLkPBApiLoginResultRec = TPvLkPBApiDirectLoginResultRec;
struct TPvLkPBApiGetAlbumListInfoRec {
    TPvLkPBApiUserRec User;
    QString AlbumName;
    TPvLkStringArray AlbumNameParts;
};
struct TPvLkPBApiGetAlbumListResultRec {
    QByteArray Reply;
    QList<TPvLkPBApiAlbumInfoRec> Albums;
};
struct TPvLkPBApiGetAlbumPhotoInfoRec {
    QString AlbumName;
    TPvLkStringArray AlbumNameParts;
    QString FeedURL; // empty: the album's own feed
};
struct TPvLkPBApiGetAlbumPhotoResultRec {
    QByteArray Reply;
    QString Title, Description;
    pv::TDateTime PubDate = 0;
    QString Link, Generator, Language;
    std::int32_t TTL = 0;
    QList<TPvLkPBApiPhotoInfoRec> Photos;
};
struct TPvLkPBApiAddAlbumInfoRec {
    TPvLkPBApiUserRec User;
    QString AlbumName; // the parent
    TPvLkStringArray AlbumNameParts;
    QString NewAlbumName;
};
struct TPvLkPBApiAddAlbumResultRec {
    QByteArray Reply;
    bool Success = false;
    QString AlbumPath, AlbumURL;
};
using TPvLkPBApiGetPhotoMetaInfoRec = TPvLkPBApiMediaInfoRec;
struct TPvLkPBApiGetPhotoMetaResultRec {
    QByteArray Reply;
    TPvLkPBApiExifInfoRec Exif;
    std::int32_t Width = 0, Height = 0;
};
using TPvLkPBApiGetPhotoLinksInfoRec = TPvLkPBApiMediaInfoRec;
struct TPvLkPBApiGetPhotoLinksResultRec {
    QByteArray Reply;
    QString LinkURL, ThumbURL, FullSizeURL, ShareTag, BBCodeTag, AlbumLink, TagEmbedTag;
};
struct TPvLkPBApiUploadPhotoInfoRec {
    TPvLkPBApiUserRec User;
    QString AlbumName;
    TPvLkStringArray AlbumNameParts;
    QIODevice* Stream = nullptr; // the photo bytes, kept by the caller
    QString Title, Description, FileName;
};
using TPvLkPBApiUploadPhotoResultRec = TPvLkPBApiGetPhotoDetailResultRec;
struct TPvLkPBApiSearchPhotoInfoRec {
    QString SearchTerm;
};
struct TPvLkPBApiSearchPhotoResultRec {
    QByteArray Reply;
    QList<TPvLkPBApiPhotoInfoRec> Photos;
};
struct TPvLkPBApiUpdatePhotoTagInfoRec {
    TPvLkPBApiUserRec User;
    QString MediaId, TagId, Tag;
};
struct TPvLkPBApiDeletePhotoTagInfoRec {
    TPvLkPBApiUserRec User;
    QString MediaId, TagId;
};
struct TPvLkPBApiGetPhotoCommentInfoRec {
    QString MediaId;
};
struct TPvLkPBApiGetPhotoCommentResultRec {
    QByteArray Reply;
    QList<TPvLkPBApiCommentInfoRec> Comments;
};
struct TPvLkPBApiAddPhotoCommentInfoRec {
    TPvLkPBApiUserRec User; // its user API host is not used: comments go to the media's silo
    QString MediaId, Comment;
};
struct TPvLkPBApiAddPhotoCommentResultRec {
    QByteArray Reply;
    TPvLkPBApiCommentInfoRec Comment;
};
struct TPvLkPBApiGetRecentPhotosInfoRec {
    TPvLkPBApiUserRec User;
    QString UserName;
};
struct TPvLkPBApiGetRecentPhotosResultRec {
    QByteArray Reply;
    QList<TPvLkPBApiPhotoInfoRec> Photos, Videos;
};

class TPvLkPhotoBucketApi : public TPvLkGeneralObject<IPvLkGeneral> {
public:
    explicit TPvLkPhotoBucketApi(const TPvLkPBSettingsRec& settings = {});
    ~TPvLkPhotoBucketApi() override;

    void ResetExecutionStatus() override;
    bool GetCancelled() override { return m_cancelled.load(); }
    void Cancel() override;

    // The three-legged login: a request token and the address where the user allows it, then the
    // access token for the allowed request token.
    void PrepareLogin(TPvLkPBApiPrepareLoginResultRec& result);
    void Login(const TPvLkPBApiLoginInfoRec& info, TPvLkPBApiLoginResultRec& result);
    void DirectLogin(const TPvLkPBApiDirectLoginInfoRec& info, TPvLkPBApiDirectLoginResultRec& result);
    void GetAlbumURL(const TPvLkPBApiGetAlbumURLInfoRec& info, TPvLkPBApiGetAlbumURLResultRec& result);
    void GetAlbumList(const TPvLkPBApiGetAlbumListInfoRec& info, TPvLkPBApiGetAlbumListResultRec& result);
    void GetAlbumPhoto(const TPvLkPBApiGetAlbumPhotoInfoRec& info, TPvLkPBApiGetAlbumPhotoResultRec& result);
    void AddAlbum(const TPvLkPBApiAddAlbumInfoRec& info, TPvLkPBApiAddAlbumResultRec& result);
    void DeleteAlbum(const TPvLkPBApiDeleteAlbumInfoRec& info, TPvLkPBApiDeletePhotoResultRec& result);
    void GetPhotoDetail(const TPvLkPBApiGetPhotoDetailInfoRec& info, TPvLkPBApiGetPhotoDetailResultRec& result);
    void GetPhotoMeta(const TPvLkPBApiGetPhotoMetaInfoRec& info, TPvLkPBApiGetPhotoMetaResultRec& result);
    void GetPhotoLinks(const TPvLkPBApiGetPhotoLinksInfoRec& info, TPvLkPBApiGetPhotoLinksResultRec& result);
    void UploadPhoto(const TPvLkPBApiUploadPhotoInfoRec& info, TPvLkPBApiUploadPhotoResultRec& result);
    void DeletePhoto(const TPvLkPBApiDeletePhotoInfoRec& info, TPvLkPBApiDeletePhotoResultRec& result);
    void SearchPhoto(const TPvLkPBApiSearchPhotoInfoRec& info, TPvLkPBApiSearchPhotoResultRec& result);
    void GetPhotoTag(const TPvLkPBApiGetPhotoTagInfoRec& info, TPvLkPBApiGetPhotoTagResultRec& result);
    void AddPhotoTag(const TPvLkPBApiAddPhotoTagInfoRec& info, TPvLkPBApiAddPhotoTagResultRec& result);
    void UpdatePhotoTag(const TPvLkPBApiUpdatePhotoTagInfoRec& info, TPvLkPBApiAddPhotoTagResultRec& result);
    void DeletePhotoTag(const TPvLkPBApiDeletePhotoTagInfoRec& info, TPvLkPBApiDeletePhotoResultRec& result);
    void GetPhotoComment(const TPvLkPBApiGetPhotoCommentInfoRec& info, TPvLkPBApiGetPhotoCommentResultRec& result);
    void AddPhotoComment(const TPvLkPBApiAddPhotoCommentInfoRec& info, TPvLkPBApiAddPhotoCommentResultRec& result);
    void GetRecentPhotos(const TPvLkPBApiGetRecentPhotosInfoRec& info, TPvLkPBApiGetRecentPhotosResultRec& result);

    // The album path of a request, percent-encoded as one value ("/" included).
    static QString AlbumPath(const QString& albumName, const TPvLkStringArray& parts);
    // Seconds the local clock is ahead of the service (0 = not known yet).
    std::int32_t TimeOffset() const { return m_timeOffset; }
    // Forgets every cached login (a new session of the program).
    static void ClearLoginCache();

private:
    enum class Send { Get, Post, Put, Delete };
    enum class Delivery { URL, Body, Multipart };
    enum class Target { APIHost, UserHost, Silo };
    // A file part sent after the signed fields (Delivery::Multipart).
    struct FilePart {
        QString FileName, ContentType;
        QIODevice* Source = nullptr;
    };
    // Signs and sends one request; false when it failed (recorded). A reply is loaded and checked.
    bool call(Send verb, const QString& path, const TPvLkPBApiUserRec* user, Target target,
              const QList<QPair<QString, QString>>& params, Delivery delivery, QByteArray& reply, bool readReply = true,
              const FilePart* file = nullptr, const QString& silo = QString());
    // A plain GET (no signing); false when it failed (recorded).
    bool plainGet(const QString& url, QByteArray& reply);
    // A transport failure or a reply that does not convert, with the wrapper's status.
    void transportFailed(const std::exception& e);
    bool checkReply(const QByteArray& reply);
    // scheme://host of the API host setting with another host.
    QString onHost(const QString& host) const;
    bool loginFromForm(const QByteArray& reply, TPvLkPBApiLoginResultRec& result);
    void readAlbum(const QDomElement& album, TPvLkPBApiAlbumInfoRec& info) const;
    void readComment(const QDomElement& from, const QString& mediaId, TPvLkPBApiCommentInfoRec& comment) const;
    void syncTime();
    QDomElement content() const;
    void readPhoto(const QDomElement& media, TPvLkPBApiPhotoInfoRec& photo) const;
    static void readTag(const QDomElement& from, TPvLkPBApiTagInfoRec& tag);

    TPvLkPBSettingsRec m_settings;
    TPvJIndyCaller m_http;
    std::unique_ptr<TPvOAuthRequest> m_signer;
    struct Doc;
    std::unique_ptr<Doc> m_doc;
    QStringList m_headerLines;
    std::int32_t m_timeOffset = 0;
    std::atomic<bool> m_cancelled{false};
};
