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

using TPvLkPMTaskEndEvent = std::function<void(TPvLkTaskActionRec&)>;
using TPvLkPMErrorEvent = std::function<void(const QString& errorClass, const QString& message)>;
using TPvLkPMUploadPhotoCompleteEvent = std::function<void(TPvLkPMUploadPhotoCompleteRec&)>;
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
};
