// The photo manager's requests of the forms and data modules: each fills the manager's request record
// and returns its task id; the ends come back through the photo part's events.
#include "task_hub/dmQeTaskManagerPhoto.h"

#include "photo_service/manager/PvPhotoServiceIntf.h"

namespace {

// AddBloggerAlbum passes this title and the description below to AddWebAlbum; its caller supplies
// just the account.
const QString kBloggerAlbumName = QStringLiteral("Jotara");
const QString kBloggerAlbumDescription = QStringLiteral("Jotara's album for Blogger");

} // namespace

// Returns 0 when there is no photo manager to take the request. The other methods here that return
// a task id keep to the same rule, so callers must read 0 as "nothing was started" and wait for no
// end event.
std::int32_t TdmQeTaskManagerPhotoPart::PreparePhotoLogin(std::int32_t serviceId)
{
    if (!m_photoManager)
        return 0;
    TPvLkPMPrepareLoginRec r;
    r.ServiceId = serviceId;
    return m_photoManager->PrepareLogin(r);
}

std::int32_t TdmQeTaskManagerPhotoPart::PhotoLogin(std::int32_t serviceId, const QString& userName, const QString& password)
{
    if (!m_photoManager)
        return 0;
    TPvLkPMLoginRec r;
    r.ServiceId = serviceId;
    r.UserName = userName;
    r.Password = password;
    return m_photoManager->Login(r);
}

std::int32_t TdmQeTaskManagerPhotoPart::AddWebAlbum(std::int32_t accountId, const QString& name, const QString& description)
{
    if (!m_photoManager)
        return 0;
    TPvLkPMAddAlbumRec r;
    r.Account = accountId;
    r.Title = name;
    r.Description = description;
    // Commenting is switched on for each album made through here; callers have no parameter to
    // choose otherwise.
    r.CommentingEnabled = 1;
    return m_photoManager->AddAlbum(r);
}

// The check for a missing manager sits in AddWebAlbum, so 0 comes back from there as well.
std::int32_t TdmQeTaskManagerPhotoPart::AddBloggerAlbum(std::int32_t accountId)
{
    return AddWebAlbum(accountId, kBloggerAlbumName, kBloggerAlbumDescription);
}

std::int32_t TdmQeTaskManagerPhotoPart::GetPhotoAlbumList(std::int32_t serviceId, const QString& userId, std::int32_t accountId,
                                                           const TPvLkPhotoServiceAuthenticateRec& authenticate)
{
    if (!m_photoManager)
        return 0;
    TPvLkPMGetAlbumAndGroupListRec r;
    r.ServiceId = serviceId;
    r.UserId = userId;
    r.AccountId = accountId;
    r.Authenticate = authenticate;
    return m_photoManager->GetAlbumAndGroupList(r);
}

// Answers within the call instead of through a task id. An empty list stands both for a missing
// manager and for a library that names no service.
TPvLkQeTaskPhotoServiceProviderArray TdmQeTaskManagerPhotoPart::ListPhotoServices()
{
    TPvLkQeTaskPhotoServiceProviderArray out;
    if (!m_photoManager)
        return out;
    // the library reads its argument as a set of kind bits, in which 1 names no service: 0 asks for
    // every service it serves
    for (const TPvLkPMServerInfoRec& s : m_photoManager->GetServerInfoList(0))
        out.append({s.ServiceId, s.Name, s.HomePage, s.SignUpPage, s.Kind, s.AuthKind});
    return out;
}

std::int32_t TdmQeTaskManagerPhotoPart::VerifyPicasaAccount(std::int32_t callerTag, const QString& userName, const QString& password)
{
    return m_photoManager ? m_photoManager->VerifyPicasaAccountInfo(callerTag, userName, password) : 0;
}

// The caller's record goes on unchanged, so it must be filled completely before the call.
std::int32_t TdmQeTaskManagerPhotoPart::UploadPhotos(const TPvLkPMUploadPhotoRec& request)
{
    return m_photoManager ? m_photoManager->UploadPhoto(request) : 0;
}

std::int32_t TdmQeTaskManagerPhotoPart::BackupPhotos(const QList<TPvLkPMPhotoAccountInfoRec>& accounts, std::uint8_t option)
{
    if (!m_photoManager)
        return 0;
    TPvLkPMBackupPhotoRec r;
    r.Accounts = accounts;
    r.Option1 = option;
    // Unlike the other requests here, a backup starts through startBackup and not by a direct call
    // of the manager; keep that route when changing this method.
    return startBackup(r);
}

// The list is handed over as it came, an empty one included; no entry is filtered or checked here.
std::int32_t TdmQeTaskManagerPhotoPart::DeleteLocalPhotos(const QList<TPvLkPMDeleteLocalPhotoInfoRec>& photos)
{
    if (!m_photoManager)
        return 0;
    TPvLkPMDeleteLocalPhotoRec r;
    r.Photos = photos;
    return m_photoManager->DeleteLocalPhoto(r);
}

std::int32_t TdmQeTaskManagerPhotoPart::DeleteOnlinePhotos(const QList<TPvLkPMDeleteOnlinePhotoInfoRec>& photos)
{
    if (!m_photoManager)
        return 0;
    TPvLkPMDeleteOnlinePhotoRec r;
    r.Photos = photos;
    return m_photoManager->DeleteOnlinePhoto(r);
}

std::int32_t TdmQeTaskManagerPhotoPart::GetFTPDirectories(const QString& host, std::int32_t port, const QString& userName,
                                                           const QString& password, const QString& startFolder, bool passive)
{
    if (!m_photoManager)
        return 0;
    TPvLkPMGetFTPDirectoriesRec r;
    r.Host = host;
    r.Port = port;
    r.UserName = userName;
    r.Password = password;
    r.StartFolder = startFolder;
    // Passive mode is passed as 1 in Options, active mode as 0.
    r.Options = passive ? 1 : 0;
    return m_photoManager->GetFTPDirectories(r);
}

bool TdmQeTaskManagerPhotoPart::CancelPhotoTask(std::int32_t taskId)
{
    // The tests run left to right, so the manager is asked only when it exists and the id is not
    // 0, the value the request methods return when nothing was started. False therefore means no
    // manager, no task, or a refusal by the manager.
    return m_photoManager && taskId != 0 && m_photoManager->CancelTask(taskId, false);
}
