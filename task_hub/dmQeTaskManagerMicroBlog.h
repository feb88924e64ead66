#pragma once
// The hub's microblog part: the service callbacks it registers, the completion handlers of its messages,
// its hub events and what it reaches above the hub (the host the program fills).
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "microblog_service/runtime/PvMicroBlogServiceIntf.h"
#include "task_hub/PvJQeTaskError.h"
#include "task_hub/PvJQeTaskHubEvent.h"
#include "task_hub/PvLkMicroBlogDownloadUserDetailTaskList.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QIODevice;
class TdmQeTaskManager;
class TPvJQeTaskHubWindow;
struct TPvQjAlertInfoRec;

// What the microblog completions reach above the hub: the notes module, the microblog account data,
// the article renderer. Main thread only; defaults do nothing.
class IPvJQeTaskMicroBlogHost {
public:
    virtual ~IPvJQeTaskMicroBlogHost() = default;

    // The notes module (TPvQjMyNotes) exists.
    virtual bool HasNotesModule() { return false; }
    // The note's post row changed in every notes view that shows it.
    virtual void RefreshNotePost(std::int32_t noteId, std::int32_t accountId, bool failed)
    {
        Q_UNUSED(noteId) Q_UNUSED(accountId) Q_UNUSED(failed)
    }
    // The post of the note went online: the note loses it (the note itself with !keepNote).
    virtual void RemoveMicroBlogPost(std::int32_t noteId, const TPvLkMicroBlogPostRec& post, bool keepNote)
    {
        Q_UNUSED(noteId) Q_UNUSED(post) Q_UNUSED(keepNote)
    }
    virtual void RefreshNote(std::int32_t noteId) { Q_UNUSED(noteId) }
    virtual void AddPostCounts(const TPvJMicroblogAccountPostStatisticRec& counts) { Q_UNUSED(counts) }
    // The note tag tree is built again.
    virtual void RefreshTags() {}

    // The microblog account data (TdmMicroBlogAccount) exists.
    virtual bool HasAccountData() { return false; }
    // False, record untouched, for an unknown account.
    virtual bool GetAccount(std::int32_t accountId, bool withServerInfo, TPvLkMicroBlogAccountRec& account)
    {
        Q_UNUSED(accountId) Q_UNUSED(withServerInfo) Q_UNUSED(account)
        return false;
    }
    virtual std::int32_t FindNoteOfPost(std::int32_t accountId, const QString& serverPostId)
    {
        Q_UNUSED(accountId) Q_UNUSED(serverPostId)
        return 0;
    }
    virtual bool FollowerCountChanged(std::int32_t accountId, std::int32_t count)
    {
        Q_UNUSED(accountId) Q_UNUSED(count)
        return false;
    }
    // Stores the count and tells the account list and the microblog lists.
    virtual bool SetFollowerCount(std::int32_t accountId, std::int32_t count)
    {
        Q_UNUSED(accountId) Q_UNUSED(count)
        return false;
    }
    virtual QByteArray LoadUserPicture(std::int32_t accountId, const QString& serverUserId)
    {
        Q_UNUSED(accountId) Q_UNUSED(serverUserId)
        return {};
    }
    virtual bool DeleteFriend(std::int32_t accountId, const QString& serverUserId)
    {
        Q_UNUSED(accountId) Q_UNUSED(serverUserId)
        return false;
    }
    virtual bool SaveFriend(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendRec& user)
    {
        Q_UNUSED(accountId) Q_UNUSED(friendKind) Q_UNUSED(user)
        return false;
    }
    // Stores a whole friend list; needDetails: the users whose details are to be asked for.
    virtual void MergeFriendList(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendArray& users,
                                 TPvLkMicroBlogFriendArray& needDetails)
    {
        Q_UNUSED(accountId) Q_UNUSED(friendKind) Q_UNUSED(users) Q_UNUSED(needDetails)
    }
    virtual bool SaveUserDetail(const TPvLkMicroBlogFriendRec& user, std::int32_t accountId)
    {
        Q_UNUSED(user) Q_UNUSED(accountId)
        return false;
    }
    // listKind: 1 home, 2 replies, 3 direct messages, 4 own statuses.
    virtual void SetLatestStatusIds(std::int32_t accountId, int listKind, const QString& newestId, double newestDate)
    {
        Q_UNUSED(accountId) Q_UNUSED(listKind) Q_UNUSED(newestId) Q_UNUSED(newestDate)
    }

    // Renders the entry as a picture into fileName: 0 done, 1 the entry could not be loaded, 2 the
    // rendering failed (error says why).
    virtual std::uint8_t RenderArticleToPicture(std::int32_t articleId, const QString& text, const QString& fileName, QString& error)
    {
        Q_UNUSED(articleId) Q_UNUSED(text) Q_UNUSED(fileName)
        error = QStringLiteral("No renderer.");
        return 2;
    }
    // The two frame pictures of a rendered entry (the image-resource library's pair) written into the
    // streams; nothing written leaves that frame out.
    virtual void LoadImageResStreamPair(QIODevice* stream0, QIODevice* stream1) { Q_UNUSED(stream0) Q_UNUSED(stream1) }
    // The family name of the entry editor's font; empty: the default font.
    virtual QString GetArticleEditorFontName() { return {}; }
};

// ---- records of the part's hub events

// Every completion names the task it answers (TaskId), so that a form acts only on its own requests.
struct TPvLkQeTaskMicroBlogAccountVerifiedInfoRec {
    TPvJTaskStatusInfoRec Status;
    std::int32_t TaskId = 0;
    bool Verified = false;
    std::int32_t AccountId = 0;
    TPvLkMicroBlogFriendRec User; // the account's user with its pictures (verified only)
};

// A friend list stored: how many users wait for their details and the first one followed that is not
// the account itself.
struct TPvLkMicroBlogRetriveFriendListCompleteRec {
    TPvJTaskStatusInfoRec Status;
    std::int32_t TaskId = 0;
    std::int32_t AccountId = 0;
    std::uint8_t ListKind = 0; // 1 to 3
    std::int32_t Count = 0;
    bool HasSampleFriend = false;
    TPvLkMicroBlogFriendRec SampleFriend;
};

struct TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec {
    TPvJTaskStatusInfoRec Status;
    std::int32_t TaskId = 0;
    std::int32_t AccountId = 0;
    std::uint8_t Follow = 0; // 1 follow, 0 unfollow
    TPvLkMicroBlogFriendRec Friend;
};

struct TPvJQeTaskMicroBlogAccountGetTokenCompleteInfoRec {
    TPvJTaskStatusInfoRec Status;
    std::int32_t TaskId = 0;
    std::int32_t AccountId = 0;
    QString RequestToken;
    QString RequestTokenSecret;
    QString SignInUrl;
};

struct TPvJQeTaskMicroBlogAccountLoginCompleteInfoRec {
    TPvJTaskStatusInfoRec Status;
    std::int32_t TaskId = 0;
    std::int32_t AccountId = 0;
    QString Token;
    QString TokenSecret;
};

// One downloaded message of a backup as its alert shows it.
struct TPvLkMicroBlogBackupMessageRec {
    std::int32_t NoteId = 0;
    std::int32_t PostId = 0;
    QString ServerPostId;
    QString SenderUserId;
    QString SenderName;
    QString SenderDisplayName;
    QString Text;
    bool Own = false; // the user's own message
};

struct TPvLkMicroBlogBackupMessageGroupRec {
    std::uint8_t GroupKind = 0; // 1 updates, 2 replies, 3 direct messages, 4 own messages
    QList<TPvLkMicroBlogBackupMessageRec> Messages;
};

struct TPvLkMicroBlogBackupMessageResultRec {
    TPvJTaskStatusInfoRec Status;
    std::int32_t TaskId = 0;
    std::int32_t AccountId = 0;
    QString AccountName;
    std::uint8_t ListKind = 0; // of the downloaded status group
    std::int32_t NewCount = 0;
    QList<TPvLkMicroBlogBackupMessageGroupRec> Groups;
    bool AutoUpdate = false;
};

struct TPvJQeTaskMicroBlogLatestIdsCompleteRec {
    bool Success = false;
    std::int32_t TaskId = 0;
    std::int32_t AccountId = 0;
};

// Message 3370: a follower count that differs from the stored one.
struct TPvJMicroBlogFriendGroupChangeRec {
    std::int32_t AccountId = 0;
    QString AccountName;
    std::int32_t Count = 0;
    std::uint8_t GroupKind = 3;
    bool Alert = false;
};

// One status of a note to delete (filled by the microblog account data): the service's status id,
// the post type, whose it is and what goes, and the account with its login.
struct TPvLkQeTaskDeleteMicroBlogStatusRec {
    QString StatusId;
    std::uint8_t StatusType = 0;
    std::uint8_t OwnPost = 0;     // the account wrote it: only then may it go online
    std::uint8_t MessageOnly = 0; // the note stays, only the message goes
    std::uint8_t ArchiveOnly = 0; // only the local copy goes
    TPvLkMicroBlogAccountRec Account;
};
using TPvLkQeTaskDeleteMicroBlogStatusArray = QList<TPvLkQeTaskDeleteMicroBlogStatusRec>;

// Who follows (or stops following) whom.
struct TPvLkFollowFriendInfoRec {
    TPvLkMicroBlogAccountRec Account;
    TPvJMicroblogUserNameInfoRec Friend;
};

class TdmQeTaskManagerMicroBlogPart {
public:
    // ---- requests to the microblog manager (main thread); the task id where a job is queued, 0
    // when nothing was asked (no manager, or a request the manager cannot take)
    bool SetMicroBlogAutoUpdate(const TPvLkMicroBlogAccountRec& account);
    void RemoveMicroBlogAutoUpdate(std::int32_t accountId);
    // limit: at most that many users, 0 all
    std::int32_t BackupMicroBlogFollowers(const TPvLkMicroBlogAccountRec& account, std::int32_t limit);
    std::int32_t BackupMicroBlogFollowing(const TPvLkMicroBlogAccountRec& account, std::int32_t limit);
    std::int32_t BackupMicroBlogUserGroup(const TPvLkMicroBlogAccountRec& account);
    // The statuses of one user the account follows.
    std::int32_t BackupMicroBlogStatuses(const TPvLkMicroBlogAccountRec& account, const TPvJMicroblogUserNameInfoRec& user);
    // kind: 2 the account's statuses, 3 replies, 4 direct messages.
    std::int32_t BackupMicroBlogStatusGroup(const TPvLkMicroBlogAccountRec& account, std::uint8_t kind);
    void DeleteMicroBlogStatuses(const TPvLkQeTaskDeleteMicroBlogStatusArray& statuses);
    // loopback: the service's answer comes to a listener on 127.0.0.1 (oauth_callback) that the
    // library keeps open for the access-token request of that token, instead of a code the user types.
    std::int32_t PrepareMicroBlogLogin(const TPvLkMicroBlogAccountRec& account, bool loopback = false);
    std::int32_t MicroBlogLogin(const TPvLkMicroBlogAccountRec& account, const QString& requestToken,
                                const QString& requestTokenSecret, const QString& verifier);
    std::int32_t VerifyMicroBlogAccount(const TPvLkMicroBlogAccountRec& account);
    std::int32_t FollowMicroBlogUser(const TPvLkFollowFriendInfoRec& info);
    std::int32_t UnfollowMicroBlogUser(const TPvLkFollowFriendInfoRec& info);
    // info.Friend becomes the program's own account of the service, then it is followed.
    std::int32_t FollowOfficialMicroBlogAccount(TPvLkFollowFriendInfoRec& info);
    std::int32_t GetMicroBlogLatestIds(const TPvLkMicroBlogAccountRec& account);
    QString GetMicroBlogUserHomepage(std::int32_t hostId, const TPvJMicroblogUserNameInfoRec& user);
    TPvJMicroblogUserNameInfoRec GetOfficialMicroBlogAccount(std::int32_t serviceCode);
    void ListMicroBlogServices(TPvLkMicroBlogServerInfoArray& services);
    bool CancelMicroBlogTask(std::int32_t taskId);
    // The user's details are no longer waited for by the caller; false when they were not.
    bool CancelMicroBlogUserDetailDownload(const QString& userName, const void* caller);
    // Drops the account's queued user-detail (picture) downloads; how many were dropped.
    std::int32_t CancelMicroBlogUserDetailDownloads(std::int32_t accountId);
    // The details of a message's sender or receiver, asked for once per user name and caller.
    std::int32_t RequestUserDetailOfTarget(const TPvQjMicroBlogPostTargetRec& target, const void* caller, bool forUI);
    TPvLkMicroBlogDownloadUserDetailTaskList& UserDetailTasks() { return m_userDetailTasks; }
    // The "purge archive" alert of the account, shown at once (main thread).
    void ShowMicroBlogAccountAlert(std::int32_t accountId);

    // The manager's backup-status-group-complete handler (its worker): the statuses become notes.
    void OnBackupStatusGroupComplete(TPvLkMicroBlogBackupStatusGroupCompleteRec& rec);

    void SetMicroBlogHost(IPvJQeTaskMicroBlogHost* host) { m_microblogHost = host; }
    // The bound microblog manager (empty before creation ends and after destruction).
    pv::IntfPtr<IPvLkMicroBlogManager> MicroBlogManager() const { return m_microblogManager; }

    // The microblog account of the id (through message 3441 from a worker); false when unknown.
    bool GetMicroBlogAccount(std::int32_t accountId, TPvLkMicroBlogAccountRec& account);
    // The address of a status at its service; empty when none.
    QString GetMicroBlogStatusPermalink(std::int32_t hostId, const TPvLkMicroBlogGetStatusPermalinkRec& request);
    // Asks the service for the user's details unless they are asked for already; the task id.
    std::int32_t RequestUserDetail(const TPvLkMicroBlogFriendRec& user, bool forUI);
    // The schedule of automatic updates, every 60 seconds while on.
    void SetMicroBlogSchedule(bool on);
    bool MicroBlogScheduleOn() const { return m_microblogSchedule; }

    // Main-thread handlers (public so that the backup conversion and the requests reach them).
    void DoMicroBlogPublishStatusComplete(TPvLkMicroBlogPublishStatusCompleteRec& rec);
    void DoMicroBlogDeleteStatusComplete(const TPvLkMicroBlogDeleteStatusCompleteRec& rec, bool alert);
    void DoMicroBlogBackupComplete(const TPvLkMicroBlogBackupMessageResultRec& rec, bool refreshTags);
    void DoMicroBlogPostCounts(const TPvJMicroblogAccountPostStatisticArray& counts);
    void DoMicroBlogFriendGroupChanged(const TPvJMicroBlogFriendGroupChangeRec& rec);
    void DoMicroBlogUserDetailComplete(bool success, const TPvLkMicroBlogFriendRec& user);
    // A status job the job list dropped at load (it was under way when the program ended), or one
    // whose start failed (reason given): the failure path of a failed status, without the job,
    // which is gone already.
    void DoDroppedStatusJob(const TPvJQeTaskTaskInfoRec& job, const QString& reason = QString());

    TPvJHubEvent<const TPvLkQeTaskMicroBlogAccountVerifiedInfoRec&> OnMicroBlogAccountVerified;
    // A user's details (with the picture) arrived for a download the hub listed; the account's id.
    TPvJHubEvent<std::int32_t> OnMicroBlogUserDetailReady;
    TPvJHubEvent<const TPvLkMicroBlogRetriveFriendListCompleteRec&> OnMicroBlogFriendListComplete;
    TPvJHubEvent<std::int32_t> OnMicroBlogFriendListProgress;
    TPvJHubEvent<std::int32_t> OnMicroBlogBackupProgress;
    TPvJHubEvent<const TPvLkMicroBlogBackupMessageResultRec&> OnMicroBlogBackupComplete;
    TPvJHubEvent<std::int32_t> OnMicroBlogBackupCount;
    TPvJHubEvent<> OnMicroBlogBackupFinished;
    TPvJHubEvent<const TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec&> OnMicroBlogFollowComplete;
    TPvJHubEvent<const TPvJQeTaskMicroBlogLatestIdsCompleteRec&> OnMicroBlogLatestIdsComplete;
    TPvJHubEvent<const TPvJQeTaskMicroBlogAccountGetTokenCompleteInfoRec&> OnMicroBlogGetTokenComplete;
    TPvJHubEvent<const TPvJQeTaskMicroBlogAccountLoginCompleteInfoRec&> OnMicroBlogLoginComplete;

    struct Gate;

protected:
    TdmQeTaskManagerMicroBlogPart();
    ~TdmQeTaskManagerMicroBlogPart();
    // Binds the part's services and registers their callbacks (creation).
    void BindMicroBlogServices();
    // Tells the part's services that the hub goes away, clears their callbacks and releases them.
    void ReleaseMicroBlogServices();
    // Adds the handlers of the part's messages to the hub window.
    void AddMicroBlogMessages(TPvJQeTaskHubWindow& window);
    IPvJQeTaskMicroBlogHost& MicroBlogHost();

private:
    TdmQeTaskManager& hub();
    void registerCallbacks();
    // Worker side (library threads).
    void onPublishStatusComplete(TPvLkMicroBlogPublishStatusCompleteRec& rec);
    void onDeleteStatusComplete(TPvLkMicroBlogDeleteStatusCompleteRec& rec);
    void onUserDetailComplete(TPvLkMicroBlogGetUserDetailCompleteRec& rec);
    void onFriendListComplete(TPvLkMicroBlogBackupUserGroupCompleteRec& rec);
    void onFriendShipComplete(TPvLkMicroBlogFriendShipMaintainanceCompleteRec& rec);
    void onVerifyAccountComplete(TPvLkMicroBlogVerifyAccountCompleteRec& rec);
    void onLatestIdsComplete(TPvLkMicroBlogGetStatusGroupLatestIDCompleteRec& rec);
    void onAutoUpdateNeed(TPvLkMicroBlogAutoUpdateNeedInfoRec& rec);
    void onQueryFriend(std::int32_t accountId, TPvLkMicroBlogUserRec& user);
    void onSaveArticleToImage(TPvLkSaveArticleToImageInfoRec& rec);
    void friendGroupCheck(const TPvLkMicroBlogBackupUserGroupCompleteRec& rec, const TPvLkMicroBlogAccountRec& account, bool alert);
    // Runs call on the main thread and waits (message 3466); false when the message was dropped.
    bool onMain(const std::function<void()>& call);
    // A friend record from a service's user; with a picture the 50x50 and 16x16 copies.
    TPvLkMicroBlogFriendRec friendOf(const TPvLkMicroBlogUserRec& user, std::int32_t accountId, std::int32_t hostId, bool pictures);
    void showAlertNow(const TPvQjAlertInfoRec& alert);
    // The note's views, the alert and the forms told how a status of the note ended.
    void reportStatusEnd(std::int32_t noteId, std::int32_t accountId, const TPvLkMicroBlogAccountRec& account, bool success,
                         const TPvJErrorInfoRec& error, const QString& permalink, bool silent);
    void storePublishedPost(const TPvLkMicroBlogPublishStatusCompleteRec& rec, const TPvJQeTaskPublishMicrologPostDataInfo* data,
                            std::int32_t noteId, std::int32_t referenceId, const TPvLkMicroBlogAccountRec& account,
                            const QString& permalink, bool countIt);
    QString postPictureFolder();

    IPvJQeTaskMicroBlogHost* m_microblogHost = nullptr;
    pv::IntfPtr<IPvLkMicroBlogManager> m_microblogManager;
    std::shared_ptr<Gate> m_gate;
    bool m_microblogSchedule = false;
    std::mutex m_userDetailLock;     // one user-detail callback at a time
    std::mutex m_userDetailListLock; // the download list
    std::mutex m_permalinkLock;
    struct UserDetailEntry {
        std::int32_t TaskId = 0;
        QString UserId;
        std::int32_t AccountId = 0;
        bool ForUI = false;
    };
    QList<UserDetailEntry> m_userDetails;
    TPvLkMicroBlogDownloadUserDetailTaskList m_userDetailTasks;
    std::mutex m_backupLock; // one status backup at a time
    void backupStatusGroup(TPvLkMicroBlogBackupStatusGroupCompleteRec& rec);
    std::atomic<std::int32_t> m_nextUserDetailId{0};
};
