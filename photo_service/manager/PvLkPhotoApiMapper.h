#pragma once
// The service-neutral photo API: one set of operations for every photo service, dispatched by the
// service id of the account's host record. No operation raises; Failed and GetExecutionStatus tell
// the outcome. An operation a service lacks fails with code 128, "UnSupport this service".
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/DateTime.h"
#include "platform/Interfaces.h"

#include <QList>
#include <QString>
#include <functional>

class QIODevice;

struct TPvLkPhotoHostInfoRec {
    std::int32_t ServiceId = 0; // 1 Flickr, 2 Yupoo, 3 Picasa Web Albums, 4 Bababian, 5 Photobucket
    QString Text1, Text2;
    std::int64_t Value = 0;
    QString AccountName;
    QString AccountPassword;
    TPvJProxyRec Proxy;
};

struct TPvLkPAMURLValidRec {
    TPvLkTaskActionRec TaskAction;
    QString URL;
    std::int32_t Mode = 0;
    QString ReturnText;
    QString URL2;
    std::uint8_t Flag1 = 0, Flag2 = 0, Flag3 = 0;
};
struct TPvLkPAMGetFrobResultRec {
    QString Frob;
};
struct TPvLkPAMGetTokenInfoRec {
    QString UserName, Password, Frob;
};
struct TPvLkPAMGetTokenResultRec {
    QString Token, UserId, UserName;
};
struct TPvLkPAMGetUploadStatusResultRec {
    QString UserId, UserName, UploadLimit, UploadUsed;
};
struct TPvLkPAMGetListInfoRec {
    QString UserId, Token, UserName;
};
struct TPvLkPAMGetPhotosResultRec {
    QString PhotoId, Title, PhotoURL, ThumbnailURL, Description;
};
using TPvLkPAMGetPhotosResultArray = QList<TPvLkPAMGetPhotosResultRec>;
struct TPvLkPAMAlbumListItemRec {
    QString Owner, AlbumId, Title, Description;
    std::int32_t PhotoCount = 0;
    QString URL;
    std::uint8_t Flag = 0;
    TPvLkPAMGetPhotosResultArray Photos;
};
using TPvLkPAMAlbumListItemArray = QList<TPvLkPAMAlbumListItemRec>;
struct TPvLkPAMGetListResultRec {
    TPvLkPAMAlbumListItemArray Albums;
    TPvLkStringArray Tags;
};
struct TPvLkPAMGetPublicGroupsInfoRec {
    QString UserId, Token;
};
struct TPvLkPAMGetPublicGroupsResultRec {
    QString GroupId, Name, Description;
};
using TPvLkPAMGetPublicGroupsResultArray = QList<TPvLkPAMGetPublicGroupsResultRec>;
struct TPvLkPAMGetPhotosInfoRec {
    QString AlbumId, Token;
};
struct TPvLkPAMUploadPhotoInfoRec {
    QString AlbumId;
    std::uint8_t Flags[4] = {0, 0, 0, 0}; // contact, family, friend, public
    QString Title, Description;
    TPvLkStringArray Tags;
    QString Token;
    QIODevice* Data = nullptr; // not owned
    QString Source;
};
struct TPvLkPAMUploadPhotoResultRec {
    QString PhotoId, PhotoURL;
};
struct TPvLkPAMAddPhotoInfoRec {
    QString Token, PhotoId, AlbumId;
};
struct TPvLkPAMSetPhotoPermsInfoRec {
    QString PhotoId, Token;
    std::uint8_t View[4] = {0, 0, 0, 0};
    std::uint8_t Comment[4] = {0, 0, 0, 0};
    std::uint8_t AddMeta[4] = {0, 0, 0, 0};
};
struct TPvLkPAMSetPhotoTagsInfoRec {
    QString PhotoId, Token;
    TPvLkStringArray Tags;
};
struct TPvLkPAMGetPhotoInfoRec {
    QString AlbumName, AlbumId, PhotoId, Token;
};
struct TPvLkPAMPhotoInfoRec {
    QString URL;
    std::int32_t SizeCode = 0;
    std::int32_t Height = 0, Width = 0;
};
using TPvLkPAMPhotoInfoArray = QList<TPvLkPAMPhotoInfoRec>;
struct TPvLkPAMGetPhotoResultRec {
    QString Title, Description, Format, PhotoURL, URL2, Text6;
    std::int32_t Attribute = 0;
    TPvLkPAMPhotoInfoArray Sizes;
    TPvLkStringArray Tags;
};
struct TPvLkPAMDeletePhotoInfoRec {
    QString PhotoId, AlbumId, Token;
};
using TPvLkPAMRemovePhotoInfoRec = TPvLkPAMDeletePhotoInfoRec;
struct TPvLkPAMSearchPhotoInfoRec {
    QString Token, UserId, Tags, Text;
};
struct TPvLkPAMSearchPhotoResultRec {
    QString PhotoId, Title, PhotoURL, ThumbnailURL;
};
using TPvLkPAMSearchPhotoResultArray = QList<TPvLkPAMSearchPhotoResultRec>;
struct TPvLkPAMAddAlbumInfoRec {
    QString UserName, Token, Title, Description, Location;
    bool CommentingEnabled = false;
    QString Timestamp, Keywords;
    pv::TDateTime Published = 0, Updated = 0;
    QString CoverPhotoId;
};
struct TPvLkPAMAddAlbumResultRec {
    QString AlbumId, URL;
};
struct TPvLkPAMDeleteAlbumInfoRec {
    QString AlbumId, Token;
};

using TPvLkPAMProgressEvent = std::function<void(int& value)>;

struct IPvLkPhotoMapperIntf : IInterface {
    PV_INTERFACE(IPvLkPhotoMapperIntf, IInterface, "{C0734372-3E4B-4BEE-852A-2C66FC760314}")
    virtual void SetOnProgress(const TPvLkPAMProgressEvent& handler) = 0;
    virtual void SetHostInfo(const TPvLkPhotoHostInfoRec& info) = 0;
    virtual void SetHostKind(std::uint8_t kind) = 0;
    virtual TPvLkPAMProgressEvent GetOnProgress() = 0;
    virtual bool Failed() = 0;
    virtual void GetExecutionStatus(TPvLkExecutionStatusRec& status) = 0;
    virtual bool IsActive() = 0;
    virtual void Cancel() = 0;
    virtual void DownloadToStream(const QString& url, QIODevice& stream) = 0;
    virtual void DownloadToFile(const QString& url, const QString& localFile) = 0;
    virtual std::uint8_t CheckURLValid(TPvLkPAMURLValidRec& rec) = 0;
    virtual void GetFrob(TPvLkPAMGetFrobResultRec& result) = 0;
    virtual void GetLoginURL(std::int32_t level, const QString& frob, QString& url) = 0;
    virtual void GetToken(const TPvLkPAMGetTokenInfoRec& info, TPvLkPAMGetTokenResultRec& result) = 0;
    virtual void GetUploadStatus(const QString& token, TPvLkPAMGetUploadStatusResultRec& result) = 0;
    virtual void GetList(const TPvLkPAMGetListInfoRec& info, TPvLkPAMGetListResultRec& result) = 0;
    virtual void GetPublicGroups(const TPvLkPAMGetPublicGroupsInfoRec& info, TPvLkPAMGetPublicGroupsResultArray& result) = 0;
    virtual void UploadPhoto(const TPvLkPAMUploadPhotoInfoRec& info, TPvLkPAMUploadPhotoResultRec& result) = 0;
    virtual std::uint8_t AddPhoto(const TPvLkPAMAddPhotoInfoRec& info) = 0;
    virtual std::uint8_t SetPhotoPerms(const TPvLkPAMSetPhotoPermsInfoRec& info) = 0;
    virtual void GetPhoto(const TPvLkPAMGetPhotoInfoRec& info, TPvLkPAMGetPhotoResultRec& result) = 0;
    virtual void GetPhotos(const TPvLkPAMGetPhotosInfoRec& info, TPvLkPAMGetPhotosResultArray& result) = 0;
    virtual std::uint8_t DeletePhoto(const TPvLkPAMDeletePhotoInfoRec& info) = 0;
    virtual std::uint8_t RemovePhoto(const TPvLkPAMRemovePhotoInfoRec& info) = 0;
    virtual void SearchPhoto(const TPvLkPAMSearchPhotoInfoRec& info, TPvLkPAMSearchPhotoResultArray& result) = 0;
    virtual void AddAlbum(const TPvLkPAMAddAlbumInfoRec& info, TPvLkPAMAddAlbumResultRec& result) = 0;
    virtual std::uint8_t DeleteAlbum(const TPvLkPAMDeleteAlbumInfoRec& info) = 0;
    virtual std::uint8_t SetPhotoTags(const TPvLkPAMSetPhotoTagsInfoRec& info) = 0;
};

namespace PvPhotoMapper {
pv::IntfPtr<IPvLkPhotoMapperIntf> Create();
inline constexpr std::uint8_t kUnsupportedCode = 128;
} // namespace PvPhotoMapper
