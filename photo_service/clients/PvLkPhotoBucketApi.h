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

// Where the service is reached and the application's registration; all settings.
struct TPvLkPBSettingsRec {
    QString APIHost = QStringLiteral("https://api.photobucket.com"); // scheme, host and port
    QString DomainSuffix = QStringLiteral(".photobucket.com");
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

class TPvLkPhotoBucketApi : public TPvLkGeneralObject<IPvLkGeneral> {
public:
    explicit TPvLkPhotoBucketApi(const TPvLkPBSettingsRec& settings = {});
    ~TPvLkPhotoBucketApi() override;

    void ResetExecutionStatus() override;
    bool GetCancelled() override { return m_cancelled.load(); }
    void Cancel() override;

    void DirectLogin(const TPvLkPBApiDirectLoginInfoRec& info, TPvLkPBApiDirectLoginResultRec& result);
    void GetAlbumURL(const TPvLkPBApiGetAlbumURLInfoRec& info, TPvLkPBApiGetAlbumURLResultRec& result);
    void GetPhotoDetail(const TPvLkPBApiGetPhotoDetailInfoRec& info, TPvLkPBApiGetPhotoDetailResultRec& result);
    void GetPhotoTag(const TPvLkPBApiGetPhotoTagInfoRec& info, TPvLkPBApiGetPhotoTagResultRec& result);
    void AddPhotoTag(const TPvLkPBApiAddPhotoTagInfoRec& info, TPvLkPBApiAddPhotoTagResultRec& result);
    void DeletePhoto(const TPvLkPBApiDeletePhotoInfoRec& info, TPvLkPBApiDeletePhotoResultRec& result);
    void DeleteAlbum(const TPvLkPBApiDeleteAlbumInfoRec& info, TPvLkPBApiDeletePhotoResultRec& result);

    // The album path of a request, percent-encoded as one value ("/" included).
    static QString AlbumPath(const QString& albumName, const TPvLkStringArray& parts);
    // Seconds the local clock is ahead of the service (0 = not known yet).
    std::int32_t TimeOffset() const { return m_timeOffset; }
    // Forgets every cached login (a new session of the program).
    static void ClearLoginCache();

private:
    enum class Send { Get, Post, Delete };
    enum class Delivery { URL, Body };
    // Signs and sends one request; false when it failed (recorded). A reply is loaded and checked.
    bool call(Send verb, const QString& path, const TPvLkPBApiUserRec* user, bool toUserHost,
              const QList<QPair<QString, QString>>& params, Delivery delivery, QByteArray& reply, bool readReply = true);
    bool checkReply(const QByteArray& reply);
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
