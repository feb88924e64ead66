#pragma once
// Turns the service-neutral requests into calls of the photo facade and its results back, with the
// service table, progress scaling and the operations that take several facade calls.
#include "photo_service/clients/PvLkPhotoApi.h"
#include "photo_service/clients/PvLkPicasaAlbumApi.h"
#include "photo_service/manager/PvLkPhotoApiMapper.h"
#include "photo_service/manager/PvPhotoServiceTable.h"

#include <atomic>
#include <mutex>

class TPvConverPhotoApi {
public:
    TPvConverPhotoApi();

    void SetOnProgress(const TPvLkPAMProgressEvent& handler) { m_onProgress = handler; }
    TPvLkPAMProgressEvent GetOnProgress() const { return m_onProgress; }
    void SetHostKind(std::uint8_t kind) { m_hostKind = kind; }
    void GetExecutionStatus(TPvLkExecutionStatusRec& status);
    bool Failed();
    bool IsActive();
    void Cancel();
    // Replaces the table of this converter (tests, a program's settings).
    void SetServiceTable(const TPvPhotoServiceTable& table) { m_table = table; }

    // True when the service has the operation; else nothing was done.
    bool Supports(std::int32_t serviceId, int operation) const;

    void DownloadToStream(const QString& url, QIODevice& stream);
    void DownloadToFile(const QString& url, const QString& localFile);
    std::uint8_t CheckURLValid(TPvLkPAMURLValidRec& rec);
    void GetFrob(const TPvLkPhotoHostInfoRec& host, TPvLkPAMGetFrobResultRec& result);
    void GetLoginURL(const TPvLkPhotoHostInfoRec& host, std::int32_t level, const QString& frob, QString& url);
    void GetToken(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMGetTokenInfoRec& info, TPvLkPAMGetTokenResultRec& result);
    void GetUploadStatus(const TPvLkPhotoHostInfoRec& host, const QString& token, TPvLkPAMGetUploadStatusResultRec& result);
    void GetList(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMGetListInfoRec& info, TPvLkPAMGetListResultRec& result);
    void GetPublicGroups(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMGetPublicGroupsInfoRec& info,
                         TPvLkPAMGetPublicGroupsResultArray& result);
    void UploadPhoto(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMUploadPhotoInfoRec& info,
                     TPvLkPAMUploadPhotoResultRec& result);
    std::uint8_t AddPhoto(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMAddPhotoInfoRec& info);
    std::uint8_t SetPhotoPerms(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMSetPhotoPermsInfoRec& info);
    void GetPhoto(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMGetPhotoInfoRec& info, TPvLkPAMGetPhotoResultRec& result);
    void GetPhotos(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMGetPhotosInfoRec& info,
                   TPvLkPAMGetPhotosResultArray& result);
    std::uint8_t DeletePhoto(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMDeletePhotoInfoRec& info);
    std::uint8_t RemovePhoto(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMRemovePhotoInfoRec& info);
    void SearchPhoto(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMSearchPhotoInfoRec& info,
                     TPvLkPAMSearchPhotoResultArray& result);
    void AddAlbum(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMAddAlbumInfoRec& info, TPvLkPAMAddAlbumResultRec& result);
    std::uint8_t DeleteAlbum(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMDeleteAlbumInfoRec& info);
    std::uint8_t SetPhotoTags(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMSetPhotoTagsInfoRec& info);

    // Operation numbers (the mapper's slots).
    enum Operation {
        OpGetFrob = 12, OpGetLoginURL, OpGetToken, OpGetUploadStatus, OpGetList, OpGetPublicGroups, OpUploadPhoto,
        OpAddPhoto, OpSetPhotoPerms, OpGetPhoto, OpGetPhotos, OpDeletePhoto, OpRemovePhoto, OpSearchPhoto, OpAddAlbum,
        OpDeleteAlbum, OpSetPhotoTags
    };

private:
    IPvLkPhotoApi& prepare(const TPvLkPhotoHostInfoRec& host);
    // The facade's status after a call; true when it succeeded.
    bool adopt();
    // A photo bucket client signed in with the account of the host record; null when the login failed.
    TPvLkPhotoBucketApi* photoBucket(const TPvLkPhotoHostInfoRec& host, TPvLkPBApiUserRec& user);
    // A client of its own (not the facade) becomes the current one; its status decides.
    void useClient(const pv::IntfPtr<IPvLkGeneral>& client, bool https, const TPvLkPhotoHostInfoRec& host);
    bool adoptClient();
    pv::IntfPtr<TPvLkPicasaAlbumApi> picasa(const TPvLkPhotoHostInfoRec& host);
    void progress(int value);
    static TPvLkPAMGetPhotosResultArray photoBucketPhotos(const TPvLkPBApiAlbumInfoRec& album);
    bool picasaAddAlbum(const TPvLkPhotoHostInfoRec& host, const QString& token,
                        const TPvLkPAPicasaAlbumPropertyRec& album, TPvLkPAPicasaAddAlbumResultRec& added);
    void picasaGetList(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMGetListInfoRec& info,
                       TPvLkPAMGetListResultRec& result);
    void picasaUpload(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMUploadPhotoInfoRec& info,
                      TPvLkPAMUploadPhotoResultRec& result);
    void photoBucketUpload(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMUploadPhotoInfoRec& info,
                           TPvLkPAMUploadPhotoResultRec& result);
    void keepUploadStatus(const TPvLkExecutionStatusRec& upload);
    void bababianPaged(const TPvLkPhotoHostInfoRec& host, int pageSize, bool search, const QString& key,
                       TPvLkPAMGetPhotosResultArray& out);

    std::mutex m_lock; // the current facade and the status against Cancel
    pv::IntfPtr<IPvLkPhotoApi> m_api;
    pv::IntfPtr<IPvLkGeneral> m_client; // the current client of a call without the facade
    pv::IntfPtr<IInterface> m_download; // the running download, stopped by Cancel
    TPvLkExecutionStatusRec m_status;
    TPvLkPAMProgressEvent m_onProgress;
    int m_steps = 0;
    int m_stepPercent = 1;
    int m_offset = 0;
    std::atomic<bool> m_cancelled{false};
    std::uint8_t m_hostKind = 0;
    TPvPhotoServiceTable m_table;
};
