#pragma once
// The hub's photo part: the service callbacks it registers, the completion handlers of its messages,
// its hub events and what it reaches above the hub (the host the program fills). Also the other
// services it binds: the FTP connection test, the proxy query and the verification codes.
#include "companion/PvInetService/PvFTPWorkIntf.h"
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "task_hub/PvJProxySettingsStore.h"
#include "foundation/PvLkTypeSubSystem.h"
#include "photo_service/manager/PvPhotoServiceIntf.h"
#include "task_hub/PvJQeTaskError.h"
#include "task_hub/PvJQeTaskHubEvent.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

class TdmQeTaskManager;
class TPvJQeTaskHubWindow;

// One verification code the user is asked for (filled by the hub; the dialog writes the answer).
struct TPvJQeTaskVerificationCodeInfoRec {
    TPvLkTaskActionRec TaskAction;
    QString TargetName;
    QString TargetAddress;
    std::uint8_t Stage = 0;     // 0 one modal dialog; 1 to 4 blog stages, 5 to 8 photo stages (queued)
    QString PictureFile;        // in the hub's private picture folder
    std::int32_t StretchFlag = 0;
    std::int32_t Value2 = 0;
    QString Answer;
    std::uint8_t Reserved = 0;
    std::uint8_t AnswerKind = 0; // 1 answered, 0 ignored or cancelled, 2 asks for a new picture
    bool PhotoService = false;   // answered through the photo manager, else the blog manager
    bool Queued = false;         // the queued dialog took it: the answer comes later
};

// What the photo completions reach above the hub; defaults do nothing. Main thread only.
class IPvJQeTaskPhotoHost {
public:
    virtual ~IPvJQeTaskPhotoHost() = default;
    // Modal dialog of one code: fills Answer and AnswerKind; false when no dialog could be shown.
    virtual bool ExecuteVerificationCode(TPvJQeTaskVerificationCodeInfoRec& request)
    {
        Q_UNUSED(request)
        return false;
    }
    // The code joins the queue of the one non-modal dialog, which answers later through `answer`
    // (on the main thread); false when there is no dialog: the request is answered cancelled.
    virtual bool QueueVerificationCode(const TPvJQeTaskVerificationCodeInfoRec& request,
                                       std::function<void(const TPvJQeTaskVerificationCodeInfoRec&)> answer)
    {
        Q_UNUSED(request) Q_UNUSED(answer)
        return false;
    }
    // The hub's pending captcha record (a new account's sign-in) in the modal required-mode dialog,
    // its picture from the record's bytes: 1 with Answer filled when a code was given, 2 when a new
    // picture is asked for, 0 when cancelled or no dialog could be shown.
    virtual std::uint8_t ExecuteRequiredVerificationCode(const TPvLkCaptchaRequireRec& record, QString& answer)
    {
        Q_UNUSED(record) Q_UNUSED(answer)
        return 0;
    }
    // The queued dialog goes with the hub.
    virtual void ReleaseVerificationDialog() {}
    // The name of a web album node of the upload-target tree; empty when not found.
    virtual QString GetWebAlbumName(std::int32_t albumId, std::uint8_t methodType)
    {
        Q_UNUSED(albumId) Q_UNUSED(methodType)
        return {};
    }
    // The title of a stored photo; empty when not found.
    virtual QString GetPhotoTitle(std::int32_t photoId)
    {
        Q_UNUSED(photoId)
        return {};
    }
};

// A verification code a service asks for (the blog manager's or the photo manager's), on the
// service's worker.
struct TPvJQeTaskVerifyCodeAsk {
    TPvLkTaskActionRec TaskAction; // action code "K": the photo service
    std::int32_t AccountId = 0;    // the photo account or the blog list; 0 none
    std::uint8_t CodeKind = 0;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    QByteArray Picture;    // the picture's file bytes
    QString Answer;        // out: the typed text
    bool PhotoService = false; // the photo manager asks (whatever its action code)
    // The blog list's name and address (the blog part reads them); photo accounts are read here.
    QString TargetName;
    QString TargetAddress;
};

// Results the photo events carry.
struct TPvJQeTaskStartAuthorizeResultRec {
    TPvJTaskStatusInfoRec Status;
    std::int32_t TaskId = 0;
};
struct TPvLkQeTaskAccountAuthorizeCompleteRec {
    std::uint8_t Kind = 0; // 0 signed in, 1 failed, 2 aborted
    QString Message;
    QString UserId, Token, UserName, UploadLimit, UploadUsed;
    std::int32_t TaskId = 0;
};
struct TPvLkQeTaskGetAlbumCompleteRec {
    TPvJTaskStatusInfoRec Status;
    std::int32_t TaskId = 0;
    QString ServiceIconFile;
    QList<TPvLkPhotoServiceAlbumRec> Albums; // AlbumType 1: the service's flag was 1
    QList<TPvLkPhotoServiceAlbumRec> Groups;
    bool HasProductAlbum = false; // an album is named "Jotara"
};
struct TPvJQeTaskAddWebAlbumCompleteInfoRec {
    TPvJTaskStatusInfoRec Status;
    std::int32_t TaskId = 0;
    TPvLkPhotoServiceAlbumRec Album; // Id: the stored row
};
// One photo at one target: Uploaded only when it went online there.
struct TPvJQeTaskUploadPhotoCompleteInfoRec {
    std::int32_t TaskId = 0;
    std::int32_t PhotoId = 0;
    std::int32_t TargetId = 0;
    bool Aborted = false;
    bool Uploaded = false;
};
struct TPvLkQeTaskGetFTPDirCompeleteRec {
    TPvJTaskStatusInfoRec Status;
    std::int32_t TaskId = 0;
    QString Folder;
    QStringList Folders;
};
struct TPvLkQeTaskTotalPhotoInAlbumRec {
    std::int32_t Listed = 0;
    std::int32_t Queued = 0;
    std::int32_t AlbumId = 0;
    std::uint8_t AlbumKind = 0;
};
struct TPvLkQeTaskSelectedAlbumRec {
    std::int32_t AlbumId = 0;
    std::uint8_t AlbumKind = 0;
};
// One photo service of the photo library (ListPhotoServices).
struct TPvLkQeTaskPhotoServiceProviderRec {
    std::int32_t ServiceId = 0;
    QString Name;
    QString HomePage;
    QString SignUpPage;
    std::int32_t Kind = 0;
    std::int32_t AuthKind = 0; // 1 a token from the service's page, 2 a Google account, 3 user name and password
};
using TPvLkQeTaskPhotoServiceProviderArray = QList<TPvLkQeTaskPhotoServiceProviderRec>;

class TdmQeTaskManagerPhotoPart {
public:
    void SetPhotoHost(IPvJQeTaskPhotoHost* host) { m_photoHost = host; }
    // Asks the user for the code (worker thread); returns the result byte: 4 when the code went to
    // the queued dialog and is answered later, else the modal dialog's result with Answer filled
    // (0: cancelled, also when the picture is unreadable or the hub drops the request).
    std::uint8_t VerificationCodeRequired(TPvJQeTaskVerifyCodeAsk& ask);
    // The queued dialog's answer (main thread): to the photo manager or the blog manager.
    void AnswerVerificationCode(const TPvJQeTaskVerificationCodeInfoRec& request);
    // Where verification pictures are written (a folder of this user only); empty when none.
    static QString VerificationPictureFolder();

    pv::IntfPtr<IPvLkPhotoManagerIntf> PhotoManager() const;
    // The FTP connection test: the result comes through OnFTPTestSucceeded / OnFTPTestFailed.
    void TestFTPConnection(const TPvFTPHostInfoRec& host);
    void AbortFTPWork();
    // Authorities an FTPS server's certificate may chain to besides the system's, for the folder
    // listings and uploads as for the connection test (empty: the system's only).
    void SetFTPCAFile(const QString& fileName);
    // The hub's download object; each download it ends raises OnHTTPProgress. Empty after release.
    pv::IntfPtr<IPvDownloadFile> DownloadFile() const;
    // The photo manager opens the database with the session's token (SetDatabaseToken).
    void ConnectPhotoDB(const TPvQjDBAuthenticateToken& token, const QString& passkey);

    // Photo manager requests (main thread). Each returns the manager's task id (0 without the photo
    // library); the end comes through the events below.
    std::int32_t PreparePhotoLogin(std::int32_t serviceId);
    std::int32_t PhotoLogin(std::int32_t serviceId, const QString& userName, const QString& password);
    std::int32_t AddWebAlbum(std::int32_t accountId, const QString& name, const QString& description);
    // The album a Blogger account's pictures go to.
    std::int32_t AddBloggerAlbum(std::int32_t accountId);
    std::int32_t GetPhotoAlbumList(std::int32_t serviceId, const QString& userId, std::int32_t accountId,
                                   const TPvLkPhotoServiceAuthenticateRec& authenticate);
    TPvLkQeTaskPhotoServiceProviderArray ListPhotoServices();
    std::int32_t VerifyPicasaAccount(std::int32_t callerTag, const QString& userName, const QString& password);
    std::int32_t UploadPhotos(const TPvLkPMUploadPhotoRec& request);
    // One entry per account with its selected albums; option: thumbnails only.
    std::int32_t BackupPhotos(const QList<TPvLkPMPhotoAccountInfoRec>& accounts, std::uint8_t option);
    std::int32_t DeleteLocalPhotos(const QList<TPvLkPMDeleteLocalPhotoInfoRec>& photos);
    std::int32_t DeleteOnlinePhotos(const QList<TPvLkPMDeleteOnlinePhotoInfoRec>& photos);
    std::int32_t GetFTPDirectories(const QString& host, std::int32_t port, const QString& userName, const QString& password,
                                   const QString& startFolder, bool passive);
    bool CancelPhotoTask(std::int32_t taskId);
    // The FTP connection test from the account's values.
    void TestFTPConnection(const QString& host, std::int32_t port, const QString& userName, const QString& password,
                           const QString& remoteFolder, const QString& url, bool passive);
    // Ends the hub's running download (aborted, reported to OnHTTPProgress); the downloads after it
    // run on a fresh download object.
    void CancelFileDownload();

    // Direct events run on the library's thread; the others on the main thread.
    TPvJHubEvent<const TPvJQeTaskStartAuthorizeResultRec&> OnStartAuthorizeResult;    // direct
    TPvJHubEvent<const TPvLkQeTaskAccountAuthorizeCompleteRec&> OnAccountAuthorized;  // direct
    TPvJHubEvent<std::uint8_t, std::int32_t> OnPicasaAccountVerified;                  // direct
    TPvJHubEvent<const TPvLkQeTaskGetAlbumCompleteRec&> OnGetAlbumsComplete;          // 3397
    TPvJHubEvent<const TPvJQeTaskAddWebAlbumCompleteInfoRec&> OnAddWebAlbumComplete;  // 3439
    TPvJHubEvent<const TPvJQeTaskUploadPhotoCompleteInfoRec&> OnUploadPhotoComplete;  // 3355
    TPvJHubEvent<const TPvLkQeTaskGetFTPDirCompeleteRec&> OnGetFTPDirectoriesComplete; // direct
    TPvJHubEvent<std::int32_t, std::int32_t> OnFTPUploadProgress;                      // direct
    TPvJHubEvent<> OnFTPTestSucceeded;                                                 // 3404
    TPvJHubEvent<std::uint8_t, const QString&> OnFTPTestFailed;                        // 3404
    TPvJHubEvent<const TPvLkQeTaskTotalPhotoInAlbumRec&> OnAlbumPhotoCount;            // direct
    TPvJHubEvent<const TPvLkQeTaskSelectedAlbumRec&> OnBackupAlbumEnd;                 // direct
    TPvJHubEvent<std::int32_t, const TPvLkImportedPhotoInfoRec&> OnBackupPhotoComplete; // direct
    TPvJHubEvent<std::int32_t, std::int32_t> OnBackupAccountBegin;                     // direct
    TPvJHubEvent<std::int32_t, std::int32_t> OnBackupAccountEnd;                       // direct
    TPvJHubEvent<std::int32_t, std::int32_t> OnBackupPhotosEnd;                        // direct
    // A thumbnail-only backup ended (raised after OnBackupPhotosEnd): its task id and how it went,
    // failed with its first account's failure, aborted, or succeeded.
    TPvJHubEvent<std::int32_t, const TPvJTaskStatusInfoRec&> OnBackupThumbnailsDone;   // direct
    TPvJHubEvent<std::int32_t, std::int32_t> OnPhotoListProgress;                      // direct
    TPvJHubEvent<std::int32_t, std::int32_t> OnPreparePhotoDownload;                   // direct
    TPvJHubEvent<const TPvHTTPProgressRec&> OnHTTPProgress;                           // direct
    // A verification request that could not be put to the user (its text never holds a secret).
    TPvJHubEvent<const QString&> OnVerificationCodeError;                              // direct

protected:
    TdmQeTaskManagerPhotoPart();
    ~TdmQeTaskManagerPhotoPart();
    // Binds the part's services and registers their callbacks (creation).
    void BindPhotoServices();
    // Tells the part's services that the hub goes away, clears their callbacks and releases them.
    void ReleasePhotoServices();
    // Adds the handlers of the part's messages to the hub window.
    void AddPhotoMessages(TPvJQeTaskHubWindow& window);
    IPvJQeTaskPhotoHost& PhotoHost();
    // The store the proxy setup's questions are answered from (SetProxySettingsStore).
    void KeepProxyStore(const pv::IntfPtr<IPvJProxySettingsStore>& store);

private:
    // callbacks hold it shared while they run; release takes it exclusively and marks the hub gone
    struct Life {
        std::shared_mutex lock;
        bool alive = true;
    };
    TdmQeTaskManager& hub();
    void registerPhotoCallbacks();
    void clearPhotoCallbacks();
    void photoVerifyCode(TPvLkVerifyCodeInfoRec& info, std::uint8_t& code);
    void doVerificationCodeRequired(TPvJQeTaskVerificationCodeInfoRec& request);
    // Answers the proxy setup from the hub's proxy settings store (any thread).
    void answerProxyRequest(std::uint8_t kind, std::uint8_t& choice, TPvLkProxyInfoRec& info);
    // Hands the download object's ends to OnHTTPProgress while the hub keeps its services.
    void hookDownloadFile(IPvDownloadFile& download);
    // Queues the backup and keeps what its end needs (BackupPhotos).
    std::int32_t startBackup(const TPvLkPMBackupPhotoRec& request);
    // A backup's end has no task id of its own: it follows the end of its last account on the
    // same thread, and that one carries it.
    void backupAccountEnded(std::int32_t taskId, const TPvLkExecutionStatusRec& status);
    void backupEnded();
    // OnBackupThumbnailsDone with the backup's first failure (taken from the list).
    void raiseThumbnailsDone(std::int32_t taskId);

    std::shared_ptr<Life> m_life;
    IPvJQeTaskPhotoHost* m_photoHost = nullptr;
    std::mutex m_proxyLock;
    pv::IntfPtr<IPvJProxySettingsStore> m_proxyStore;
    pv::IntfPtr<IPvLkPhotoManagerIntf> m_photoManager;
    pv::IntfPtr<IPvFTPWork> m_ftpWork;
    mutable std::mutex m_downloadLock; // m_downloadFile is replaced by a cancel
    pv::IntfPtr<IPvDownloadFile> m_downloadFile;
    bool m_proxyRequestSet = false;
    // the queued requests' pictures, removed when answered or when the hub goes
    std::mutex m_pictureLock;
    QStringList m_pictures;
    // backups by task id: running (thumbnail-only or not), their first failures, and the ends
    // that came before their request returned
    std::mutex m_backupLock;
    QHash<std::int32_t, bool> m_backupThumbnailsOnly;
    QHash<std::int32_t, TPvLkExecutionStatusRec> m_backupFailures;
    QSet<std::int32_t> m_backupsEnded;
};
