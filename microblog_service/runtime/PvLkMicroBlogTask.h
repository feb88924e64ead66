#pragma once
// One microblog job on one thread: it owns a mapper, makes the job's mapper calls, converts the
// results into the task records and reports them through one completion event (the two backup
// kinds also report progress). Nothing leaves the thread as an exception.
#include "foundation/PvLibInterfacedClasses.h"
#include "microblog_service/runtime/PvLkMicroBlogMapper.h"
#include "microblog_service/runtime/PvLkMicroBlogTaskTypes.h"

struct IPvLkMicroBlogTask : IPvTaskThread {
    PV_INTERFACE(IPvLkMicroBlogTask, IPvTaskThread, "{4EAAD9AF-FA39-488C-8987-BC99142C28B8}")
    virtual void SetOnTaskFinished(const TPvLkMBTaskEvent<TPvLkTaskActionRec>& handler) = 0;
    virtual void SetOnGetPublicStatusComplete(const TPvLkMBTaskEvent<TPvLkMBTGetPublicStatusCompleteRec>& handler) = 0;
    virtual void SetOnGetUserStatusComplete(const TPvLkMBTaskEvent<TPvLkMBTGetUserStatusCompleteRec>& handler) = 0;
    virtual void SetOnUpdateStatusComplete(const TPvLkMBTaskEvent<TPvLkMBTUpdateStatusCompleteRec>& handler) = 0;
    virtual void SetOnVerifyCredentialsComplete(const TPvLkMBTaskEvent<TPvLkMBTVerifyCredentialsCompleteRec>& handler) = 0;
    virtual void SetOnBackupStatusGroupComplete(const TPvLkMBTaskEvent<TPvLkMBTaskBackupStatusGroupCompleteRec>& handler) = 0;
    virtual void SetOnBackupStatusGroupProgress(
        const TPvLkMBTaskProgressEvent<TPvLkMBTaskBackupStatusGroupProgressRec>& handler) = 0;
    virtual void SetOnBackupUserGroupComplete(const TPvLkMBTaskEvent<TPvLkMBTaskBackupUserGroupCompleteRec>& handler) = 0;
    virtual void SetOnBackupUserGroupProgress(
        const TPvLkMBTaskProgressEvent<TPvLkMBTaskBackupUserGroupProgressRec>& handler) = 0;
    virtual void SetOnDeleteStatusComplete(const TPvLkMBTaskEvent<TPvLkMBTaskDeleteStatusCompleteRec>& handler) = 0;
    virtual void SetOnPublishStatusComplete(const TPvLkMBTaskEvent<TPvLkMBTaskPublishStatusCompleteRec>& handler) = 0;
    virtual void SetOnVerifyAccountComplete(const TPvLkMBTaskEvent<TPvLkMBTaskVerifyAccountCompleteRec>& handler) = 0;
    virtual void SetOnFriendShipMaintainanceComplete(
        const TPvLkMBTaskEvent<TPvLkMBTaskFriendShipMaintainanceCompleteRec>& handler) = 0;
    virtual void SetOnOrganizeFavouriteComplete(const TPvLkMBTaskEvent<TPvLkMBTaskOrganizeFavouriteCompleteRec>& handler) = 0;
    virtual void SetOnShowUserComplete(const TPvLkMBTaskEvent<TPvLkMBTaskShowUserCompleteRec>& handler) = 0;
    virtual void SetOnGetStatusGroupLatestIDComplete(
        const TPvLkMBTaskEvent<TPvLkMBTaskGetStatusGroupLatestIDCompleteRec>& handler) = 0;
    virtual void SetOnBlocksMaintainanceComplete(const TPvLkMBTaskEvent<TPvLkMBTaskBlocksMaintainanceCompleteRec>& handler) = 0;
    virtual void SetOnDeleteCommentComplete(const TPvLkMBTaskEvent<TPvLkMBTaskDeleteCommentCompleteRec>& handler) = 0;
    virtual void SetOnGetCommentsComplete(const TPvLkMBTaskEvent<TPvLkMBTaskGetCommentsCompleteRec>& handler) = 0;
    virtual void SetOnReplyCommentComplete(const TPvLkMBTaskEvent<TPvLkMBTaskReplyCommentCompleteRec>& handler) = 0;
    virtual void SetOnLoginComplete(const TPvLkMBTaskEvent<TPvLkMBTaskLoginCompleteRec>& handler) = 0;
    virtual void SetOnPrepareLoginComplete(const TPvLkMBTaskEvent<TPvLkMBTaskPrepareLoginCompleteRec>& handler) = 0;
    // Stored, never read.
    virtual void SetFlag(std::uint8_t flag) = 0;

    // Prepare one job; a task from the export starts with it.
    virtual void GetPublicStatus(const TPvLkMBTGetPublicStatusRec& request) = 0;
    virtual void GetUserStatus(const TPvLkMBTGetUserStatusRec& request) = 0;
    virtual void UpdateStatus(const TPvLkMBTUpdateStatusRec& request) = 0;
    virtual void VerifyCredentials(const TPvLkMBTVerifyCredentialsRec& request) = 0;
    virtual void PrepareLogin(const TPvLkMBTaskPrepareLoginRec& request) = 0;
    virtual void Login(const TPvLkMBTaskLoginRec& request) = 0;
    virtual void VerifyAccount(const TPvLkMBTaskVerifyAccountRec& request) = 0;
    virtual void BackupUserGroup(const TPvLkMBTaskBackupUserGroupRec& request) = 0;
    virtual void BackupStatusGroup(const TPvLkMBTaskBackupStatusGroupRec& request) = 0;
    virtual void PublishStatus(const TPvLkMBTaskPublishStatusRec& request) = 0;
    virtual void DeleteStatus(const TPvLkMBTaskDeleteStatusRec& request) = 0;
    virtual void FriendShipMaintainance(const TPvLkMBTaskFriendShipMaintainanceRec& request) = 0;
    virtual void OrganizeFavourite(const TPvLkMBTaskOrganizeFavouriteRec& request) = 0;
    virtual void ShowUser(const TPvLkMBTaskShowUserRec& request) = 0;
    virtual void GetStatusGroupLatestID(const TPvLkMBTaskGetStatusGroupLatestIDRec& request) = 0;
    virtual void BlocksMaintainance(const TPvLkMBTaskBlocksMaintainanceRec& request) = 0;
    virtual void GetComments(const TPvLkMBTaskGetCommentsRec& request) = 0;
    virtual void ReplyComment(const TPvLkMBTaskReplyCommentRec& request) = 0;
    virtual void DeleteComment(const TPvLkMBTaskDeleteCommentRec& request) = 0;
};

// The task the export hands out: unstarted; the caller sets handlers and calls one prepare
// operation, which starts it. A mapper may be given in place of the task's own new one.
pv::IntfPtr<IPvLkMicroBlogTask> NewMicroBlogTask(pv::IntfPtr<IPvLkMicroBlogMapper> mapper = {});

// The manager's task: held, so that prepare does not start it; prepare is called with the task
// (it calls one prepare operation of kinds 5 to 19), then the task takes OnTaskFinished, the host
// kind and its kind's handlers from events, and starts.
pv::IntfPtr<IPvLkMicroBlogTask> StartMicroBlogTask(const TPvLkMBTaskEventRec& events,
                                                   const std::function<void(IPvLkMicroBlogTask&)>& prepare);

namespace PvMicroBlogTask {
// The MIME type of a picture by its extension, case ignored; "application/octet-stream" for an
// extension that names no known type.
QString PictureContentType(const QString& fileName);
// The site icon of a service ("favicon.ico" of its web host), empty for services without one.
QString SiteIconUrl(std::int32_t service);
} // namespace PvMicroBlogTask
