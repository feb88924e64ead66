#pragma once
// The microblog service library: the microblog manager, the one object through which the program
// runs microblog jobs. Requests return at once; outcomes come back through the events, on threads
// of the library.
#include "microblog_service/runtime/PvLkMicroBlogManagerTypes.h"
#include "platform/Interfaces.h"

#include <functional>

class QIODevice;

struct IPvLkMicroBlogManager : IInterface {
    PV_INTERFACE(IPvLkMicroBlogManager, IInterface, "{BB32F04D-3D5F-4A8D-B96B-1448EC4F17B0}")
    virtual void SetOnTaskFinished(const TPvLkMicroBlogEvent<TPvLkTaskActionRec>& handler) = 0;
    virtual void SetOnError(const TPvLkMicroBlogErrorEvent& handler) = 0;
    virtual void SetOnVerifyAccountComplete(const TPvLkMicroBlogEvent<TPvLkMicroBlogVerifyAccountCompleteRec>& handler) = 0;
    virtual void SetOnBackupUserGroupComplete(
        const TPvLkMicroBlogEvent<TPvLkMicroBlogBackupUserGroupCompleteRec>& handler) = 0;
    virtual void SetOnBackupUserGroupProgress(
        const TPvLkMicroBlogEvent<TPvLkMicroBlogBackupUserGroupProgressRec>& handler) = 0;
    virtual void SetOnBackupStatusGroupComplete(
        const TPvLkMicroBlogEvent<TPvLkMicroBlogBackupStatusGroupCompleteRec>& handler) = 0;
    virtual void SetOnBackupStatusGroupProgress(
        const TPvLkMicroBlogEvent<TPvLkMicroBlogBackupStatusGroupProgressRec>& handler) = 0;
    virtual void SetOnPublishStatusComplete(const TPvLkMicroBlogEvent<TPvLkMicroBlogPublishStatusCompleteRec>& handler) = 0;
    virtual void SetOnDeleteStatusComplete(const TPvLkMicroBlogEvent<TPvLkMicroBlogDeleteStatusCompleteRec>& handler) = 0;
    virtual void SetOnFriendShipMaintainanceComplete(
        const TPvLkMicroBlogEvent<TPvLkMicroBlogFriendShipMaintainanceCompleteRec>& handler) = 0;
    virtual void SetOnGetUserDetailComplete(
        const TPvLkMicroBlogEvent<TPvLkMicroBlogGetUserDetailCompleteRec>& handler) = 0;
    virtual void SetOnGetStatusGroupLatestIDComplete(
        const TPvLkMicroBlogEvent<TPvLkMicroBlogGetStatusGroupLatestIDCompleteRec>& handler) = 0;
    virtual void SetOnOrganizeFavouriteComplete(
        const TPvLkMicroBlogEvent<TPvLkMicroBlogOrganizeFavouriteCompleteRec>& handler) = 0;
    virtual void SetOnBlocksMaintainanceComplete(
        const TPvLkMicroBlogEvent<TPvLkMicroBlogBlocksMaintainanceCompleteRec>& handler) = 0;
    virtual void SetOnPrepareLoginComplete(const TPvLkMicroBlogEvent<TPvLkMicroBlogPrepareLoginCompleteRec>& handler) = 0;
    virtual void SetOnLoginComplete(const TPvLkMicroBlogEvent<TPvLkMicroBlogLoginCompleteRec>& handler) = 0;
    virtual void SetOnAutoUpdateNeed(const TPvLkMicroBlogEvent<TPvLkMicroBlogAutoUpdateNeedInfoRec>& handler) = 0;
    virtual void SetOnQueryFriend(const TPvLkMicroBlogQueryFriendEvent& handler) = 0;
    virtual void SetOnSaveArticleToImage(const TPvLkMicroBlogEvent<TPvLkSaveArticleToImageInfoRec>& handler) = 0;
    // Stored for the program only.
    virtual void SetOnQueryAccount(const TPvLkMicroBlogQueryAccountEvent& handler) = 0;

    // The handlers as they were set (empty when none).
    virtual TPvLkMicroBlogEvent<TPvLkTaskActionRec> GetOnTaskFinished() = 0;
    virtual TPvLkMicroBlogErrorEvent GetOnError() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogVerifyAccountCompleteRec> GetOnVerifyAccountComplete() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogBackupUserGroupCompleteRec> GetOnBackupUserGroupComplete() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogBackupUserGroupProgressRec> GetOnBackupUserGroupProgress() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogBackupStatusGroupCompleteRec> GetOnBackupStatusGroupComplete() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogBackupStatusGroupProgressRec> GetOnBackupStatusGroupProgress() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogPublishStatusCompleteRec> GetOnPublishStatusComplete() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogDeleteStatusCompleteRec> GetOnDeleteStatusComplete() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogFriendShipMaintainanceCompleteRec> GetOnFriendShipMaintainanceComplete() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogAutoUpdateNeedInfoRec> GetOnAutoUpdateNeed() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogGetUserDetailCompleteRec> GetOnGetUserDetailComplete() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogGetStatusGroupLatestIDCompleteRec> GetOnGetStatusGroupLatestIDComplete() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogOrganizeFavouriteCompleteRec> GetOnOrganizeFavouriteComplete() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogBlocksMaintainanceCompleteRec> GetOnBlocksMaintainanceComplete() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogPrepareLoginCompleteRec> GetOnPrepareLoginComplete() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkMicroBlogLoginCompleteRec> GetOnLoginComplete() = 0;
    virtual TPvLkMicroBlogQueryAccountEvent GetOnQueryAccount() = 0;
    virtual TPvLkMicroBlogQueryFriendEvent GetOnQueryFriend() = 0;
    virtual TPvLkMicroBlogEvent<TPvLkSaveArticleToImageInfoRec> GetOnSaveArticleToImage() = 0;

    // Copies the stream's content; it stands in for a user picture that cannot be downloaded.
    virtual void SetDefaultUserPicture(QIODevice* stream) = 0;

    // Each request copies its record, queues one job (or answers at once) and returns the task id.
    virtual std::int32_t PrepareLogin(const TPvLkMicroBlogPrepareLoginRec& request) = 0;
    virtual std::int32_t Login(const TPvLkMicroBlogLoginRec& request) = 0;
    virtual std::int32_t VerifyAccount(const TPvLkMicroBlogVerifyAccountRec& request) = 0;
    virtual std::int32_t BackupUserGroup(const TPvLkMicroBlogBackupUserGroupRec& request) = 0;
    virtual std::int32_t BackupStatusGroup(const TPvLkMicroBlogBackuStatusGroupRec& request) = 0;
    virtual std::int32_t PublishStatus(const TPvLkMicroBlogPublishStatusRec& request) = 0;
    virtual std::int32_t DeleteStatus(const TPvLkMicroBlogDeleteStatusRec& request) = 0;
    virtual std::int32_t FriendShipMaintainance(const TPvLkMicroBlogFriendShipMaintainanceRec& request) = 0;
    virtual std::int32_t OrganizeFavourite(const TPvLkMicroBlogOrganizeFavouriteRec& request) = 0;
    virtual std::int32_t BlocksMaintainance(const TPvLkMicroBlogBlocksMaintainanceRec& request) = 0;
    virtual std::int32_t GetUserDetail(const TPvLkMicroBlogGetUserDetailRec& request) = 0;
    virtual std::int32_t GetStatusGroupLatestID(const TPvLkMicroBlogGetStatusGroupLatestIDRec& request) = 0;

    // Answered at once.
    virtual QString GetUserHomepage(const TPvLkMicroBlogGetUserHomepageRec& rec) = 0;
    virtual QString GetStatusPermalink(const TPvLkMicroBlogGetStatusPermalinkRec& rec) = 0;
    virtual void GetServerAdditionalInfo(std::int32_t serviceCode, TPvLkMicroBlogServerAdditionalInfoRec& info) = 0;
    virtual void GetMentionedUsers(std::int32_t serviceCode, const QString& text, QStringList& names) = 0;
    // The program's own account on a service; empty unless set up.
    virtual TPvJMicroblogUserNameInfoRec GetOfficialAccount(std::int32_t serviceCode) = 0;
    // The services offered for the host kind, described by the system-resource library; empty when
    // it describes none. The number is not used.
    virtual void GetSupportedMicroBlogs(std::int32_t unused, TPvLkMicroBlogServerInfoArray& services) = 0;

    // Scheduled backups: entries per account, run every interval ticks; the schedule ticks every
    // seconds on the calling thread, through its event loop. Intervals below 1 are refused (false).
    virtual bool SetAutoUpdate(const TPvLkMicroBlogAutoUpdateInfoRec& info) = 0;
    virtual void RemoveAutoUpdate(const TPvLkMicroBlogAutoUpdateInfoRec& info) = 0;
    virtual bool SetScheduleEnabled(bool enabled, std::int32_t seconds) = 0;

    // Cancels the running jobs of a job id; queued items stay.
    virtual bool CancelTask(std::int32_t jobId) = 0;
    // Removes the queued items of a task id (every item with all) and cancels its running jobs.
    virtual bool CancelTasks(std::int32_t taskId, bool all) = 0;
    virtual void BeforeDestroy() = 0;
    // The sign-in pages open through the program's opener (empty: the desktop's browser).
    virtual void SetLinkOpener(const std::function<bool(const QString& address)>& opener) = 0;
};
