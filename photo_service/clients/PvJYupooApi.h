#pragma once
// The Yupoo REST client: signed GET and POST calls, replies as XML with a "stat" attribute, and the
// multipart photo upload. Values travel percent-encoded; signatures are over the plain values.
#include "photo_service/clients/PvLkPhotoApi.h"
#include "web_service_base/PvJIndyCaller.h"

#include <QPair>
#include <atomic>
#include <mutex>

class QDomElement;

class TPvJYupooApi : public TPvLkGeneralObject<IPvLkGeneral> {
public:
    using Params = QList<QPair<QString, QString>>;

    bool GetCancelled() override { return m_cancelled.load(); }
    void Cancel() override;
    void ResetExecutionStatus() override;
    void SetHostInfo(const TPvLkPAHostInfoRec& info) { m_host = info; }

    QString GetFrob();
    QString GetLoginURL(std::int32_t level, const QString& frob);
    QString GetToken(const QString& frob, QString* userId = nullptr, QString* userName = nullptr);
    std::int32_t CheckToken(QString& token);
    TPvLkPAFlickrGetUploadStatusResultRec GetUploadStatus(const QString& token);
    TPvLkPAFlickrGetListResultArray GetAlbumList(const QString& userId, const QString& token);
    TPvLkPAFlickrGetPhotosResultArray GetAlbumPhotos(const QString& albumId, const QString& token);
    TPvLkPAFlickrGetPhotoResultRec GetPhotoInfo(const QString& photoId, const QString& token);
    TPvLkStringArray GetPhotoTags(const QString& photoId, const QString& token);
    TPvLkPAFlickrGetPublicGroupsResultArray GetPublicGroups(const QString& userId, const QString& token);
    TPvLkStringArray GetTagList(const QString& userId, const QString& token);
    TPvLkPAFlickrSearchPhotoResultArray SearchPhoto(const QString& token, const QString& userId, const QString& tags,
                                                    const QString& text);
    TPvLkPAFlickrAddAlbumResultRec AddAlbum(const QString& token, const QString& title, const QString& description,
                                            const QString& coverId);
    bool AddPhotoToAlbum(const QString& token, const QString& photoId, const QString& albumId);
    bool AddPhotoTags(const QString& photoId, const QString& token, const TPvLkStringArray& tags);
    bool SetPhotoTags(const QString& photoId, const QString& token, const TPvLkStringArray& tags);
    bool SetPhotoPerms(const TPvLkPAFlickrSetPhotoPermssInfoRec& info);
    bool RemovePhotoFromAlbum(const QString& photoId, const QString& albumId, const QString& token);
    bool DeleteAlbum(const QString& albumId, const QString& token);
    bool DeletePhoto(const QString& photoId, const QString& token);
    QString UploadPhoto(const TPvLkPAYupooUploadPhotoInfoRec& info);

    // Tags joined with blanks; a tag with a blank and no double quote is quoted.
    static QString TagsText(const TPvLkStringArray& tags);
    // The lower-case MD5 of the secret and each name and value, sorted by name (case ignored).
    static QString Sign(const QString& secret, Params params);

private:
    enum class Verb { Get, Post, Delete };
    QString site() const;
    // One call; the reader runs on an "ok" reply. False on any failure.
    bool rest(const QString& method, Params params, Verb verb, const std::function<void(const QDomElement&)>& read);
    bool simplePost(const QString& method, const Params& params, Verb verb = Verb::Post);

    TPvLkPAHostInfoRec m_host;
    TPvJIndyCaller m_http;
    std::mutex m_lock; // the running upload against Cancel
    pv::IntfPtr<IPvHTTPPostFile> m_upload;
    std::atomic<bool> m_cancelled{false};
    QStringList m_headerLines;
    bool m_replyOk = false;
    QString m_userName;
};
