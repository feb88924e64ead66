#pragma once
// The photo service library: the photo manager as the program binds it. Events run on the
// library's worker threads (the manager's, the upload thread, task threads): receivers marshal
// them to their own thread.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvQjDataClasses.h"
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

struct TPvLkPMFTPUploadPhotoRec;

// Photos of the photo store uploaded to upload targets (album types 3 to 6 photo services, 7 to 9
// FTP folders, 10 and 11 blogs).
struct TPvLkPMUploadPhotoRec {
    TPvLkTaskActionRec TaskAction;
    QList<std::int32_t> PhotoIds;
    QList<TPvLkSelectedAlbumRec> Targets;
    std::uint8_t Option = 0;
    std::uint8_t Permissions[4] = {0, 0, 0, 1}; // contact, family, friend, public
};

// One upload's end: the status and the id of the stored web copy (0 when none was stored).
struct TPvLkPMUploadPhotoCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int64_t NewId = 0;
    std::int32_t PhotoId = 0;
    std::int32_t TargetId = 0;
};

// The pictures of a blog post uploaded to the post's target albums (any upload target; type 0: an
// album that takes no uploads, whose photos are reported as not uploaded). A photo already uploaded
// to a target (the same bytes, or the same resized copy) is reported online and not sent again.
struct TPvLkSelectedPhotoRec {
    std::int32_t PhotoId = 0;
    QString Text;
    std::uint8_t Flag = 0;
};
// The size a photo is wanted at: Resize 2 asks for a copy fitted into MaxWidth x MaxHeight (the
// stored photo never changes).
struct TPvLkPMPhotoVarietyInfoRec {
    QString Text;
    std::int32_t MaxHeight = 0;
    std::int32_t MaxWidth = 0;
    std::uint8_t Resize = 0;
};
// Action code 1 keeps the caller's task id.
struct TPvLkPMBlogUploadPhotoRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Value1 = 0;
    QList<TPvLkSelectedPhotoRec> Photos;
    QList<TPvLkPMPhotoVarietyInfoRec> Sizes; // one per photo
    QList<TPvLkSelectedAlbumRec> Targets;
    QList<std::int32_t> TargetValues1; // one caller value per target, echoed in its completions
    QList<std::int32_t> TargetValues2;
};
// Action code 2 keeps the caller's task id.
struct TPvLkPMBlogPostUploadPhotoRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    QList<TPvLkSelectedPhotoRec> Photos;
    QList<TPvLkPMPhotoVarietyInfoRec> Sizes;
    TPvLkSelectedAlbumRec Target;
};
// One photo of a blog upload at one target.
struct TPvLkPMBlogUploadPhotoCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    std::int32_t PhotoId = 0;
    QString PhotoText;            // the hash of the copy sent, or the request's text when nothing was sent
    std::uint8_t Uploaded = 0;    // 1: the photo is online there
    std::uint8_t OriginalSize = 1;
    QString PublicUrl;            // empty when none
};

// Local photos about to be deleted: the web copies of those flagged are deleted from their
// services first. Each photo ends with OnDeleteLocalPhotoComplete (Deleted 1 when every copy went).
struct TPvLkPMDeleteLocalPhotoInfoRec {
    std::int32_t PhotoId = 0;
    std::uint8_t DeleteOnline = 0;
};
struct TPvLkPMDeleteLocalPhotoRec {
    TPvLkTaskActionRec TaskAction;
    QList<TPvLkPMDeleteLocalPhotoInfoRec> Photos;
};
struct TPvLkPMDeleteLocalPhotoCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Deleted = 0;
    std::int32_t PhotoId = 0;
};
// The web copy of a photo in a web album (or an account, for its own photos).
struct TPvLkPMDeleteOnlinePhotoInfoRec {
    std::int32_t PhotoId = 0;
    std::int32_t WebAlbum = 0;
    std::uint8_t ServiceId = 0;
};
struct TPvLkPMDeleteOnlinePhotoRec {
    TPvLkTaskActionRec TaskAction;
    QList<TPvLkPMDeleteOnlinePhotoInfoRec> Photos;
};
// One copy's end (Result 1: deleted).
struct TPvLkPMDeleteOnlinePhotoCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Result = 0;
    std::int32_t PhotoId = 0;
    std::int32_t WebAlbum = 0;
    std::int32_t ServiceId = 0;
};
// Who may see the photos' web copies: 1 public, 2 contacts, 4 friends, 8 family.
struct TPvLkPMSetPhotoPermsRec {
    TPvLkTaskActionRec TaskAction;
    QList<std::int32_t> PhotoIds;
    std::int32_t Permission = 1;
    std::int32_t Value2 = 0;
};
// One copy's end (Result 1: done); all 0 for a request with no web copies.
struct TPvLkPMPhotoCopyCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t PhotoId = 0;
    std::int32_t TargetId = 0;
    std::int32_t Result = 0;
};
using TPvLkPMSetPhotoPermsCompleteRec = TPvLkPMPhotoCopyCompleteRec;
using TPvLkPMAddPhotoToAlbumCompleteRec = TPvLkPMPhotoCopyCompleteRec;
using TPvLkPMRemovePhotoFromAlbumCompleteRec = TPvLkPMPhotoCopyCompleteRec;
// The photos' web copies on the web album's account put into (taken out of) that album.
struct TPvLkPMAddPhotoToAlbumRec {
    TPvLkTaskActionRec TaskAction;
    QList<std::int32_t> PhotoIds;
    std::int32_t Album = 0;
};
using TPvLkPMRemovePhotoFromAlbumRec = TPvLkPMAddPhotoToAlbumRec;
// A new web album of a photo-service account.
struct TPvLkPMAddAlbumRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Account = 0;
    QString Title, Description, Location, Timestamp, Keywords;
    std::int32_t CommentingEnabled = 0;
};
struct TPvLkPMAddAlbumCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Account = 0;
    QString AlbumId, URL, Title, Description;
};
struct TPvLkPMDeleteAlbumRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Account = 0;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    QString AlbumId;
};
struct TPvLkPMDeleteAlbumCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Account = 0;
    std::int32_t Result = 0;
};
// Web pictures saved into folders (http and https only), each under a new name of its own with the
// extension of the format found in its bytes.
struct TPvLkPMPhotoInfoRec {
    std::int32_t PhotoId = 0;
    QString URL;
    QString Folder;
};
struct TPvLkPMDownloadPhotoRec {
    TPvLkTaskActionRec TaskAction;
    QList<TPvLkPMPhotoInfoRec> Photos;
};
struct TPvLkPMDownloadPhotoProgressRec {
    std::int32_t PhotoId = 0;
    std::int32_t Percent = 0;
};
struct TPvLkPMDownloadPhotoCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Saved = 0;
    std::int32_t PhotoId = 0;
    QString FileName; // empty when not saved
};
// One photo service the library serves; Kind is its bit in GetServerInfoList's filter.
struct TPvLkPMServerInfoRec {
    std::int32_t ServiceId = 0;
    QString Name, HomePage, SignUpPage;
    std::int32_t Kind = 0;
    std::int32_t AuthKind = 0; // 1 a token from the service's page, 2 a Google account, 3 user name and password
};

// The pictures of a blog post saved into local files (http and https only). With Reuse set, a
// picture whose address was downloaded into the photo store before is reported by that photo's id.
struct TPvLkPMDownloadPhotoInfoRec {
    QString URL;
    QString CheckText;
    QString LocalFile; // its extension becomes that of the format found in the bytes
};
// Action code 4 keeps the caller's task id.
struct TPvLkPMBlogDownloadRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Value1 = 0;
    std::uint8_t Flag1 = 0;
    std::uint8_t Flag2 = 0;
    std::uint8_t Reuse = 0;
    QList<TPvLkPMDownloadPhotoInfoRec> Pictures;
};
struct TPvLkPMBlogDownloadCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t ExistingId = 0;
    QString URL;
    QString VerifiedURL; // empty on failure
    QString SavedFile;   // empty unless saved
    QString Hash;        // SHA-1 of the saved bytes
    std::int32_t Value1 = 0;
    std::uint8_t Done = 0;
    std::uint8_t Flag1 = 0;
    std::uint8_t Flag2 = 0;
};

struct TPvLkPMUploadPhotoProgressRec {
    QString FileName;
    std::int32_t Value1 = 0;
    std::int32_t Percent = 0;
    std::int32_t Value2 = 0;
    std::int32_t Value3 = 0;
};

// The folders of an FTP server. Options bit 0: passive mode.
struct TPvLkPMGetFTPDirectoriesRec {
    TPvLkTaskActionRec TaskAction;
    QString Host;
    std::int32_t Port = 21;
    QString UserName;
    QString Password;
    QString StartFolder;
    std::int32_t Options = 1;
};

struct TPvLkPMFTPDirectoryInfoRec {
    QString Name;
    std::int64_t Size = 0;
    std::uint8_t Flag = 0;
};

struct TPvLkPMGetFTPDirectoriesCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Value = 0;
    QString CurrentFolder;
    QList<TPvLkPMFTPDirectoryInfoRec> Folders;
};

// Preparing a sign-in by the service's own page, opened in the browser (http and https pages only).
struct TPvLkPMPrepareLoginRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t ServiceId = 0;
};
struct TPvLkPMPrepareLoginCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t LoginPageOpened = 0; // 0: the sign-in was not started
};

// Signing in to a photo service with a user name and password (services that sign in by a page
// take the token of the last prepared sign-in as well).
struct TPvLkPMLoginRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t ServiceId = 0;
    QString UserName;
    QString Password;
};
struct TPvLkPMLoginCompleteRec {
    TPvLkTaskActionRec TaskAction;
    QString UserId;
    QString Token;
    QString UserName;
    QString UploadLimit;
    QString UploadUsed;
};

// The albums, groups and tags of a photo-service account.
struct TPvLkPMGetAlbumAndGroupListRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t ServiceId = 0;
    QString UserId;
    std::int32_t AccountId = 0;
    TPvLkPhotoServiceAuthenticateRec Authenticate;
};
struct TPvLkPMPhotoSimpleInfoRec {
    QString PhotoId, Title, PhotoURL, ThumbnailURL, Description;
};
struct TPvLkPMAlbumInfoRec {
    QString Owner, AlbumId, Title, Description;
    std::int32_t PhotoCount = 0;
    QString URL;
    std::int32_t Flag = 0;
    QList<TPvLkPMPhotoSimpleInfoRec> Photos;
};
struct TPvLkPMGroupInfoRec {
    QString GroupId, Name, Description;
};
struct TPvLkPMGetAlbumAndGroupListCompleteRec {
    TPvLkTaskActionRec TaskAction;
    QString ServiceIconFile;
    QList<TPvLkPMAlbumInfoRec> Albums;
    QList<TPvLkPMGroupInfoRec> Groups;
    QStringList Tags;
};

// The photos of web albums (selected by their local ids), listed at their services.
struct TPvLkPMGetAlbumPhotoInfoRec {
    TPvLkTaskActionRec TaskAction;
    QList<TPvLkSelectedAlbumRec> Albums;
    std::uint8_t Option1 = 0; // thumbnails only, for a later download
    std::uint8_t Option2 = 0;
};
struct TPvLkPMGetAlbumPhotoInfoProgressRec {
    std::int32_t ServiceId = 0;
    std::int32_t LocalAlbumId = 0;
    std::int32_t AlbumFlag = 0;
    std::int32_t Percent = 0;
};
// One album as its service listed it; its action record carries that album's own status.
struct TPvLkPMAlbumPhotoInfoRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t PhotoCount = 0;
    std::int32_t ServiceId = 0;
    std::int32_t LocalAlbumId = 0;
    std::int32_t AlbumFlag = 0;
    QString AccountName;
    QString WebAlbumId;
    QList<TPvLkPMPhotoSimpleInfoRec> Photos;
};
// The scan's one completion: every selected album, in order, and the photos of them all.
struct TPvLkPMGetAlbumPhotoInfoCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Option2 = 0;
    std::uint8_t Option1 = 0;
    std::int32_t Total = 0;
    QList<TPvLkPMAlbumPhotoInfoRec> Albums;
};

// Web albums imported into the photo store: the scan of GetAlbumPhotoInfo, then each album's new
// photos (those the store does not hold for the album yet) one by one.
using TPvLkPMImportAlbumPhotoRec = TPvLkPMGetAlbumPhotoInfoRec;
// One photo of a web album brought into the photo store (the thumbnail only, or the picture too).
struct TPvLkPMImportPhotoRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t ThumbnailOnly = 0;
    std::int32_t LocalAlbumId = 0;
    std::int32_t AlbumFlag = 0;
    QString AlbumName;
    QString WebAlbumId;
    QString PhotoId;  // the photo's id at its service
    QString PhotoURL; // where it is shown (http and https only)
    std::int32_t ServiceId = 0;
    std::int32_t AccountId = 0; // signs in with the stored account
};
// A stored photo (NewId -1 when nothing was stored, with the reason in the status).
struct TPvLkPMImportPhotoCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t NewId = -1;
    QString Title;
    QString Description;
    QString Format;
    QString PhotoURL;
    QString PhotoURLHash;
    QStringList Tags;
    QString ThumbnailExt; // "." and the extension, empty when unknown
    QString OriginalExt;
    TPvLkSelectedAlbumRec Album;
    std::int32_t ServiceId = 0;
    std::uint8_t ThumbnailOnly = 0;
    QByteArray Thumbnail;
    QByteArray Original; // empty for thumbnails only
    QString OriginalHash;
};
using TPvLkPMBackupSinglePhotoCompleteRec = TPvLkPMImportPhotoCompleteRec;
struct TPvLkPMImportAlbumPhotoCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Queued = 0; // photos queued for download over the whole import
};
struct TPvLkPMSingleImportAlbumPhotoBeginRec {
    std::int32_t Listed = 0;
    std::int32_t Queued = 0;
    std::int32_t LocalAlbumId = 0;
    std::uint8_t AlbumFlag = 0;
};
using TPvLkPMBackupSingleAlbumPhotoBeginRec = TPvLkPMSingleImportAlbumPhotoBeginRec;
struct TPvLkPMSingleImportAlbumPhotoEndRec {
    std::int32_t LocalAlbumId = 0;
    std::uint8_t AlbumFlag = 0;
};
using TPvLkPMBackupSingleAlbumPhotoEndRec = TPvLkPMSingleImportAlbumPhotoEndRec;
// One account of a backup: its selected web albums (type 4, its default album, stands for every
// album of the account) and, when the caller listed them already, their contents by position.
struct TPvLkPMPhotoAccountInfoRec {
    std::int32_t AccountId = 0;
    QList<TPvLkSelectedAlbumRec> Albums;
    QList<TPvLkPMAlbumInfoRec> Known;
};
struct TPvLkPMBackupPhotoRec {
    TPvLkTaskActionRec TaskAction;
    QList<TPvLkPMPhotoAccountInfoRec> Accounts;
    std::uint8_t Option1 = 0; // thumbnails only
    std::uint8_t Option2 = 0;
};
struct TPvLkPMBackupPhotoAccountBeginRec {
    std::int32_t AccountId = 0;
};
struct TPvLkPMBackupPhotoAccountEndRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t Queued = 0;
};
struct TPvLkPMPreparePhotoToDownloadRec {
    std::int32_t Listed = 0;
};
struct TPvLkPMDownloadPhotoListProgressRec {
    std::int32_t Value = 0;
    std::int32_t Percent = 0;
};

using TPvLkPMTaskEndEvent = std::function<void(TPvLkTaskActionRec&)>;
using TPvLkPMErrorEvent = std::function<void(const QString& errorClass, const QString& message)>;
using TPvLkPMUploadPhotoCompleteEvent = std::function<void(TPvLkPMUploadPhotoCompleteRec&)>;
using TPvLkPMBlogUploadPhotoCompleteEvent = std::function<void(TPvLkPMBlogUploadPhotoCompleteRec&)>;
using TPvLkPMDeleteLocalPhotoCompleteEvent = std::function<void(TPvLkPMDeleteLocalPhotoCompleteRec&)>;
using TPvLkPMDeleteOnlinePhotoCompleteEvent = std::function<void(TPvLkPMDeleteOnlinePhotoCompleteRec&)>;
using TPvLkPMPhotoCopyCompleteEvent = std::function<void(TPvLkPMPhotoCopyCompleteRec&)>;
using TPvLkPMAddAlbumCompleteEvent = std::function<void(TPvLkPMAddAlbumCompleteRec&)>;
using TPvLkPMDeleteAlbumCompleteEvent = std::function<void(TPvLkPMDeleteAlbumCompleteRec&)>;
using TPvLkPMDownloadPhotoProgressEvent = std::function<void(TPvLkPMDownloadPhotoProgressRec&)>;
using TPvLkPMDownloadPhotoCompleteEvent = std::function<void(TPvLkPMDownloadPhotoCompleteRec&)>;
using TPvLkPMBlogDownloadCompleteEvent = std::function<void(TPvLkPMBlogDownloadCompleteRec&)>;
using TPvLkPMGetAlbumPhotoInfoCompleteEvent = std::function<void(TPvLkPMGetAlbumPhotoInfoCompleteRec&)>;
using TPvLkPMGetAlbumPhotoInfoProgressEvent = std::function<void(TPvLkPMGetAlbumPhotoInfoProgressRec&)>;
using TPvLkPMUploadPhotoProgressEvent = std::function<void(TPvLkPMUploadPhotoProgressRec&)>;
using TPvLkPMFTPUploadPhotoProgressEvent = std::function<void(TPvLkPMFTPUploadPhotoRec&, std::int32_t)>;
using TPvLkPMGetFTPDirectoriesCompleteEvent = std::function<void(TPvLkPMGetFTPDirectoriesCompleteRec&)>;
using TPvLkPMPrepareLoginCompleteEvent = std::function<void(TPvLkPMPrepareLoginCompleteRec&)>;
// Asks the user for a verification code (a captcha) of a Google sign-in; code 4 means that the
// answer comes later through ReturnVerifyCode.
using TPvLkPMVerifyCodeEvent = std::function<void(TPvLkVerifyCodeInfoRec& info, std::uint8_t& code)>;
// True when a Google account's user name and password gave a token.
using TPvLkPMVerifyPicasaAccountInfoCompleteEvent = std::function<void(bool& verified)>;
using TPvLkPMLoginCompleteEvent = std::function<void(TPvLkPMLoginCompleteRec&)>;
using TPvLkPMCountEvent = std::function<void(std::int32_t& count)>;
using TPvLkPMNotifyEvent = std::function<void()>;
using TPvLkPMImportPhotoCompleteEvent = std::function<void(TPvLkPMImportPhotoCompleteRec&)>;
using TPvLkPMImportAlbumPhotoCompleteEvent = std::function<void(TPvLkPMImportAlbumPhotoCompleteRec&)>;
using TPvLkPMAlbumBeginEvent = std::function<void(TPvLkPMSingleImportAlbumPhotoBeginRec&)>;
using TPvLkPMAlbumEndEvent = std::function<void(TPvLkPMSingleImportAlbumPhotoEndRec&)>;
using TPvLkPMBackupAccountBeginEvent = std::function<void(TPvLkPMBackupPhotoAccountBeginRec&)>;
using TPvLkPMBackupAccountEndEvent = std::function<void(TPvLkPMBackupPhotoAccountEndRec&)>;
using TPvLkPMPreparePhotoToDownloadEvent = std::function<void(TPvLkPMPreparePhotoToDownloadRec&)>;
using TPvLkPMDownloadPhotoListProgressEvent = std::function<void(TPvLkPMDownloadPhotoListProgressRec&)>;
using TPvLkPMGetAlbumAndGroupListCompleteEvent = std::function<void(TPvLkPMGetAlbumAndGroupListCompleteRec&)>;

struct IPvLkPhotoManagerIntf : IInterface {
    PV_INTERFACE(IPvLkPhotoManagerIntf, IInterface, "{5EC8545D-010F-4C19-8362-1AF014C6C013}")
    virtual void SetOnTaskEnd(const TPvLkPMTaskEndEvent& handler) = 0;
    virtual void SetOnError(const TPvLkPMErrorEvent& handler) = 0;
    virtual void SetOnUploadPhotoProgress(const TPvLkPMUploadPhotoProgressEvent& handler) = 0;
    virtual void SetOnUploadPhotoComplete(const TPvLkPMUploadPhotoCompleteEvent& handler) = 0;
    virtual void SetOnFTPUploadPhotoProgress(const TPvLkPMFTPUploadPhotoProgressEvent& handler) = 0;
    virtual void SetOnGetFTPDirectoriesComplete(const TPvLkPMGetFTPDirectoriesCompleteEvent& handler) = 0;
    virtual void SetOnVerifyCodeRequest(const TPvLkPMVerifyCodeEvent& handler) = 0;
    virtual void SetOnVerifyPicasaAccountInfoComplete(const TPvLkPMVerifyPicasaAccountInfoCompleteEvent& handler) = 0;
    virtual void SetOnPrepareLoginComplete(const TPvLkPMPrepareLoginCompleteEvent& handler) = 0;
    virtual void SetOnLoginComplete(const TPvLkPMLoginCompleteEvent& handler) = 0;
    virtual void SetOnGetAlbumAndGroupListComplete(const TPvLkPMGetAlbumAndGroupListCompleteEvent& handler) = 0;
    virtual TPvLkPMUploadPhotoCompleteEvent GetOnUploadPhotoComplete() = 0;
    // Keeps the token (and the passkey that opens stored passwords); raises "Photo Manager can not
    // connect DB!" when the database refuses the token.
    virtual void ConnectDB(const TPvQjDBAuthenticateToken& token, const QString& passkey) = 0;
    // Authorities trusted for FTPS servers besides the system's (a setting; empty: none).
    virtual void SetFTPCAFile(const QString& fileName) = 0;
    // Where the photo services are reached and the keys they are signed with: the "PhotoServices"
    // section of the settings file (missing values keep the built-in ones), "GoogleLoginURL" there
    // the address of the Google sign-in.
    virtual void SetServiceSettings(const QString& fileName) = 0;
    // Queueing operations: each returns the new task id at once.
    virtual std::int32_t UploadPhoto(const TPvLkPMUploadPhotoRec& request) = 0;
    virtual std::int32_t GetFTPDirectories(const TPvLkPMGetFTPDirectoriesRec& request) = 0;
    virtual std::int32_t VerifyPicasaAccountInfo(std::int32_t callerTag, const QString& userName, const QString& password) = 0;
    virtual std::int32_t PrepareLogin(const TPvLkPMPrepareLoginRec& request) = 0;
    virtual std::int32_t Login(const TPvLkPMLoginRec& request) = 0;
    virtual std::int32_t GetAlbumAndGroupList(const TPvLkPMGetAlbumAndGroupListRec& request) = 0;
    // The user's verification code for a waiting Google sign-in (action code 93); false otherwise.
    virtual bool ReturnVerifyCode(const TPvJVerifyCodeReturnInfoRec& answer) = 0;
    virtual bool CancelUploadPhoto(std::int32_t subTaskId) = 0;
    virtual bool CancelTask(std::int32_t taskId, bool all) = 0;
    virtual void ReleaseBlogMedia() = 0;
    virtual void SetOnBlogUploadPhotoComplete(const TPvLkPMBlogUploadPhotoCompleteEvent& handler) = 0;
    virtual std::int32_t BlogUploadPhoto(const TPvLkPMBlogUploadPhotoRec& request) = 0;
    virtual std::int32_t BlogPostUploadPhoto(const TPvLkPMBlogPostUploadPhotoRec& request) = 0;
    virtual void SetOnDeleteLocalPhotoComplete(const TPvLkPMDeleteLocalPhotoCompleteEvent& handler) = 0;
    virtual void SetOnDeleteOnlinePhotoComplete(const TPvLkPMDeleteOnlinePhotoCompleteEvent& handler) = 0;
    virtual void SetOnSetPhotoPermsComplete(const TPvLkPMPhotoCopyCompleteEvent& handler) = 0;
    virtual void SetOnDownloadPhotoComplete(const TPvLkPMDownloadPhotoCompleteEvent& handler) = 0;
    virtual void SetOnDownloadPhotoProgress(const TPvLkPMDownloadPhotoProgressEvent& handler) = 0;
    virtual void SetOnAddPhotoToAlbumComplete(const TPvLkPMPhotoCopyCompleteEvent& handler) = 0;
    virtual void SetOnRemovePhotoFromAlbumComplete(const TPvLkPMPhotoCopyCompleteEvent& handler) = 0;
    virtual void SetOnAddAlbumComplete(const TPvLkPMAddAlbumCompleteEvent& handler) = 0;
    virtual void SetOnDeleteAlbumComplete(const TPvLkPMDeleteAlbumCompleteEvent& handler) = 0;
    virtual std::int32_t DeleteLocalPhoto(const TPvLkPMDeleteLocalPhotoRec& request) = 0;
    virtual std::int32_t DeleteOnlinePhoto(const TPvLkPMDeleteOnlinePhotoRec& request) = 0;
    virtual std::int32_t SetPhotoPerms(const TPvLkPMSetPhotoPermsRec& request) = 0;
    virtual std::int32_t DownloadPhoto(const TPvLkPMDownloadPhotoRec& request) = 0;
    virtual std::int32_t AddPhotoToAlbum(const TPvLkPMAddPhotoToAlbumRec& request) = 0;
    virtual std::int32_t RemovePhotoFromAlbum(const TPvLkPMRemovePhotoFromAlbumRec& request) = 0;
    virtual std::int32_t AddAlbum(const TPvLkPMAddAlbumRec& request) = 0;
    virtual std::int32_t DeleteAlbum(const TPvLkPMDeleteAlbumRec& request) = 0;
    virtual void SetOnBlogDownloadComplete(const TPvLkPMBlogDownloadCompleteEvent& handler) = 0;
    virtual std::int32_t BlogDownload(const TPvLkPMBlogDownloadRec& request) = 0;
    virtual void SetOnGetAlbumPhotoInfoComplete(const TPvLkPMGetAlbumPhotoInfoCompleteEvent& handler) = 0;
    virtual void SetOnGetAlbumPhotoInfoProgress(const TPvLkPMGetAlbumPhotoInfoProgressEvent& handler) = 0;
    virtual std::int32_t GetAlbumPhotoInfo(const TPvLkPMGetAlbumPhotoInfoRec& request) = 0;
    // The photo services the library serves whose kind bit is in the filter (every one for 0).
    virtual QList<TPvLkPMServerInfoRec> GetServerInfoList(std::uint8_t filter) = 0;
    // Album imports and single photos: OnTotalPhotoInAlbum after the scan, per album its begin,
    // one OnImportPhotoComplete per photo and its end, then OnImportAlbumPhotoComplete once.
    virtual void SetOnTotalPhotoInAlbum(const TPvLkPMCountEvent& handler) = 0;
    virtual void SetOnImportAlbumPhotoComplete(const TPvLkPMImportAlbumPhotoCompleteEvent& handler) = 0;
    virtual void SetOnSingleImportAlbumPhotoBegin(const TPvLkPMAlbumBeginEvent& handler) = 0;
    virtual void SetOnSingleImportAlbumPhotoEnd(const TPvLkPMAlbumEndEvent& handler) = 0;
    virtual void SetOnImportPhotoComplete(const TPvLkPMImportPhotoCompleteEvent& handler) = 0;
    virtual std::int32_t ImportAlbumPhoto(const TPvLkPMImportAlbumPhotoRec& request) = 0;
    virtual std::int32_t ImportPhoto(const TPvLkPMImportPhotoRec& request) = 0;
    // Backups: OnBackupPhotoBegin (on the caller's thread), per account its begin, the list
    // progress, OnPreparePhotoToDownload, its albums as for an import and its end; then
    // OnBackupPhotoEnd once.
    virtual void SetOnBackupPhotoBegin(const TPvLkPMNotifyEvent& handler) = 0;
    virtual void SetOnBackupPhotoAccountBegin(const TPvLkPMBackupAccountBeginEvent& handler) = 0;
    virtual void SetOnBackupPhotoAccountEnd(const TPvLkPMBackupAccountEndEvent& handler) = 0;
    virtual void SetOnPreparePhotoToDownload(const TPvLkPMPreparePhotoToDownloadEvent& handler) = 0;
    virtual void SetOnBackupSinglePhotoComplete(const TPvLkPMImportPhotoCompleteEvent& handler) = 0;
    virtual void SetOnBackupSingleAlbumPhotoBegin(const TPvLkPMAlbumBeginEvent& handler) = 0;
    virtual void SetOnBackupSingleAlbumPhotoEnd(const TPvLkPMAlbumEndEvent& handler) = 0;
    virtual void SetOnBackupPhotoEnd(const TPvLkPMNotifyEvent& handler) = 0;
    virtual void SetOnDownloadPhotoListProgress(const TPvLkPMDownloadPhotoListProgressEvent& handler) = 0;
    virtual std::int32_t BackupPhoto(const TPvLkPMBackupPhotoRec& request) = 0;
};
