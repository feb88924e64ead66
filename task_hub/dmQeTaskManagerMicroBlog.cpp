// The microblog part's binding and its service callbacks, which run on the library's threads: they turn
// each report into the hub's record and send it to the hub window, or answer the library at once.
#include "task_hub/PvJQeTaskHubReport.h"
#include "task_hub/dmQeTaskManagerMicroBlog.h"

#include "core/binder/PvJBinders.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"
#include "platform/Exception.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/PvJQeTaskHubWindow.h"
#include "task_hub/dmQeTaskManager.h"

#include <QBuffer>
#include <QThread>
#include <condition_variable>

// Callbacks pass through it; the hub closes it before it lets the manager go and waits for the ones
// inside, so no callback runs on a hub that has gone.
struct TdmQeTaskManagerMicroBlogPart::Gate {
    // Guards both the counter and the flag. They must change under one lock, or a callback could
    // slip in between the closing and the check for zero.
    std::mutex lock;
    std::condition_variable left;
    // Number of callbacks that have entered and not yet left. close waits for it to reach 0.
    int inside = 0;
    // Goes from false to true once and is not reset, so a closed gate stays closed.
    bool closed = false;

    // Each true must be matched by exactly one leave. A missed one would keep close waiting for
    // ever, and after a false leave must not be called.
    bool enter()
    {
        std::lock_guard<std::mutex> g(lock);
        if (closed)
            return false;
        ++inside;
        return true;
    }
    // The lock is released before the notify, so that a waiting close does not wake up just to
    // block on it again.
    void leave()
    {
        {
            std::lock_guard<std::mutex> g(lock);
            --inside;
        }
        left.notify_all();
    }
    // New callbacks are turned away first, then the ones inside are waited for. It must not be
    // called from inside a callback, which would be waiting for itself.
    void close()
    {
        std::unique_lock<std::mutex> g(lock);
        closed = true;
        left.wait(g, [this] { return inside == 0; });
    }
};

namespace {


} // namespace

// The gate is held by shared pointer because each registered callback keeps its own reference to
// it.
TdmQeTaskManagerMicroBlogPart::TdmQeTaskManagerMicroBlogPart() : m_gate(std::make_shared<Gate>()) {}

TdmQeTaskManagerMicroBlogPart::~TdmQeTaskManagerMicroBlogPart() = default;

// The cast is valid because the part lives as a base of the hub. A part created by itself must not
// call this.
TdmQeTaskManager& TdmQeTaskManagerMicroBlogPart::hub()
{
    return static_cast<TdmQeTaskManager&>(*this);
}

// Returns a do-little default host when none is set, so callers need no null check. Answers read
// from it are those of the base interface.
IPvJQeTaskMicroBlogHost& TdmQeTaskManagerMicroBlogPart::MicroBlogHost()
{
    static IPvJQeTaskMicroBlogHost none;
    return m_microblogHost ? *m_microblogHost : none;
}

// Fetches the manager, gives it the default picture and then registers the callbacks. Without a
// manager the part stays unbound, and its other methods test for that before they use it.
void TdmQeTaskManagerMicroBlogPart::BindMicroBlogServices()
{
    GetMicroBlogManager(m_microblogManager);
    if (!m_microblogManager)
        return;
    // the manager keeps its own copy
    QByteArray picture = hub().Host().DefaultUserPicture50();
    if (!picture.isEmpty()) {
        QBuffer stream(&picture);
        stream.open(QIODevice::ReadOnly);
        m_microblogManager->SetDefaultUserPicture(&stream);
    }
    registerCallbacks();
}

// Registers a function for each report. Those with a single record go through guarded, and the
// others enter and leave the gate by hand, where each path after a successful enter must reach
// leave.
void TdmQeTaskManagerMicroBlogPart::registerCallbacks()
{
    IPvLkMicroBlogManager& m = *m_microblogManager;
    const std::shared_ptr<Gate> gate = m_gate;
    // Every callback enters the gate first; a closed gate answers the library with nothing.
    const auto guarded = [this, gate](auto method) {
        return [this, gate, method](auto& rec) {
            if (!gate->enter())
                return;
            // Leaves the gate from a destructor, so the count also goes down when the report ends
            // with an exception.
            struct Leave {
                Gate& g;
                ~Leave() { g.leave(); }
            } leave{*gate};
            PvJReported("Microblog service report", [&] { (this->*method)(rec); });
        };
    };
    m.SetOnVerifyAccountComplete(guarded(&TdmQeTaskManagerMicroBlogPart::onVerifyAccountComplete));
    m.SetOnPublishStatusComplete(guarded(&TdmQeTaskManagerMicroBlogPart::onPublishStatusComplete));
    m.SetOnGetUserDetailComplete(guarded(&TdmQeTaskManagerMicroBlogPart::onUserDetailComplete));
    m.SetOnBackupUserGroupComplete(guarded(&TdmQeTaskManagerMicroBlogPart::onFriendListComplete));
    // The value travels in the message itself. No record is needed, since the handler wants just
    // the number.
    m.SetOnBackupUserGroupProgress([this, gate](TPvLkMicroBlogBackupUserGroupProgressRec& rec) {
        if (!gate->enter())
            return;
        hub().Window().Send(HUB_MB_FRIEND_LIST_PROGRESS, rec.Progress, 0);
        gate->leave();
    });
    m.SetOnAutoUpdateNeed(guarded(&TdmQeTaskManagerMicroBlogPart::onAutoUpdateNeed));
    // Takes two arguments, so it cannot use guarded and repeats its steps here.
    m.SetOnQueryFriend([this, gate](std::int32_t accountId, TPvLkMicroBlogUserRec& user) {
        if (!gate->enter())
            return;
        PvJReported("Microblog friend query", [&] { onQueryFriend(accountId, user); });
        gate->leave();
    });
    m.SetOnBackupStatusGroupProgress([this, gate](TPvLkMicroBlogBackupStatusGroupProgressRec& rec) {
        if (!gate->enter())
            return;
        if (rec.TaskAction.ActionCode != 39) // scheduled backups show no progress
            hub().Window().Send(HUB_MB_BACKUP_PROGRESS, rec.Progress, 0);
        gate->leave();
    });
    m.SetOnFriendShipMaintainanceComplete(guarded(&TdmQeTaskManagerMicroBlogPart::onFriendShipComplete));
    // The result is built on this thread's stack and its address is sent. That works because Send
    // comes back after the handler has finished, so the record outlives its use. A handler that
    // needs the data later must copy it.
    m.SetOnLoginComplete([this, gate](TPvLkMicroBlogLoginCompleteRec& rec) {
        if (!gate->enter())
            return;
        TPvJQeTaskMicroBlogAccountLoginCompleteInfoRec done;
        done.TaskId = rec.TaskAction.TaskID;
        done.Status = MakeTaskStatusInfo(rec.TaskAction.ExecutionStatus);
        done.AccountId = rec.AccountID;
        // The tokens are copied on success alone, so a failed login reports its status without
        // any.
        if (done.Status.Kind == 0) {
            done.Token = rec.OAuthToken;
            done.TokenSecret = rec.OAuthTokenSecret;
        }
        hub().Window().Send(HUB_MB_LOGIN_COMPLETE, reinterpret_cast<qintptr>(&done), 0);
        gate->leave();
    });
    m.SetOnPrepareLoginComplete([this, gate](TPvLkMicroBlogPrepareLoginCompleteRec& rec) {
        if (!gate->enter())
            return;
        TPvJQeTaskMicroBlogAccountGetTokenCompleteInfoRec done;
        done.TaskId = rec.TaskAction.TaskID;
        done.Status = MakeTaskStatusInfo(rec.TaskAction.ExecutionStatus);
        done.AccountId = rec.AccountID;
        // As with the login, the request token and the sign-in address are filled just for a
        // successful answer.
        if (done.Status.Kind == 0) {
            done.RequestToken = rec.RequestToken;
            done.RequestTokenSecret = rec.RequestTokenSecret;
            done.SignInUrl = rec.SignInUrl;
        }
        hub().Window().Send(HUB_MB_GET_TOKEN_COMPLETE, reinterpret_cast<qintptr>(&done), 0);
        gate->leave();
    });
    m.SetOnGetStatusGroupLatestIDComplete(guarded(&TdmQeTaskManagerMicroBlogPart::onLatestIdsComplete));
    m.SetOnDeleteStatusComplete(guarded(&TdmQeTaskManagerMicroBlogPart::onDeleteStatusComplete));
    m.SetOnSaveArticleToImage(guarded(&TdmQeTaskManagerMicroBlogPart::onSaveArticleToImage));
    m.SetOnBackupStatusGroupComplete(guarded(&TdmQeTaskManagerMicroBlogPart::OnBackupStatusGroupComplete));
}

// The order matters: the manager is told first, then the gate closes and waits for running
// callbacks, and after that the functions are cleared and the reference is dropped. The local copy
// keeps the manager alive up to the last call.
void TdmQeTaskManagerMicroBlogPart::ReleaseMicroBlogServices()
{
    const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager;
    if (!m)
        return;
    m->BeforeDestroy();
    // the window is closed already: a callback inside ends its send at once
    m_gate->close();
    // Cleared after the gate has closed, when no report is being worked on. The functions hold a
    // plain pointer to this part, so none may stay behind in the manager.
    m->SetOnVerifyAccountComplete({});
    m->SetOnPublishStatusComplete({});
    m->SetOnGetUserDetailComplete({});
    m->SetOnBackupUserGroupComplete({});
    m->SetOnBackupUserGroupProgress({});
    m->SetOnAutoUpdateNeed({});
    m->SetOnQueryFriend({});
    m->SetOnBackupStatusGroupProgress({});
    m->SetOnBackupStatusGroupComplete({});
    m->SetOnFriendShipMaintainanceComplete({});
    m->SetOnLoginComplete({});
    m->SetOnPrepareLoginComplete({});
    m->SetOnGetStatusGroupLatestIDComplete({});
    m->SetOnDeleteStatusComplete({});
    m->SetOnSaveArticleToImage({});
    if (m_microblogSchedule)
        m->SetScheduleEnabled(false, 60);
    m_microblogManager = nullptr;
}

// The choice is remembered even without a manager, and ReleaseMicroBlogServices reads it to see
// whether a schedule has to be switched off.
void TdmQeTaskManagerMicroBlogPart::SetMicroBlogSchedule(bool on)
{
    m_microblogSchedule = on;
    if (m_microblogManager)
        m_microblogManager->SetScheduleEnabled(on, 60);
}

// Runs a call on the main thread and waits for it. The function is sent by address and the calls
// write to locals of the sender, both of which need Send to wait. On false the call may not have
// run, so callers give their results a default first.
bool TdmQeTaskManagerMicroBlogPart::onMain(const std::function<void()>& call)
{
    return hub().Window().Send(HUB_MB_MAIN_CALL, reinterpret_cast<qintptr>(&call), 0);
}

// Asks the main thread for an account and writes to the output on success alone, so on false the
// caller's record is unchanged.
bool TdmQeTaskManagerMicroBlogPart::GetMicroBlogAccount(std::int32_t accountId, TPvLkMicroBlogAccountRec& account)
{
    // Id 0 is refused at once, because the handler ignores a query with that value.
    if (accountId == 0)
        return false;
    TPvLkMicroBlogAccountRec found;
    // The handler cannot report a missing account through the message, so the id is compared: a
    // record left untouched does not carry the id that was asked for.
    if (!hub().Window().Send(HUB_MB_ACCOUNT_QUERY, accountId, reinterpret_cast<qintptr>(&found)) || found.AccountId != accountId)
        return false;
    account = found;
    return true;
}

QString TdmQeTaskManagerMicroBlogPart::GetMicroBlogStatusPermalink(std::int32_t hostId, const TPvLkMicroBlogGetStatusPermalinkRec& request)
{
    const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager;
    if (!m)
        return {};
    // Lets one thread at a time ask for a link. The request is copied because its service code is
    // replaced by the host id, and the caller's record is constant.
    std::lock_guard<std::mutex> g(m_permalinkLock);
    TPvLkMicroBlogGetStatusPermalinkRec r = request;
    r.ServiceCode = hostId;
    return m->GetStatusPermalink(r);
}

// Starts one detail request for each user and account. A second call while the entry is listed
// sends nothing and returns the id of the first.
std::int32_t TdmQeTaskManagerMicroBlogPart::RequestUserDetail(const TPvLkMicroBlogFriendRec& user, bool forUI)
{
    const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager;
    std::int32_t taskId = 0;
    {
        std::lock_guard<std::mutex> g(m_userDetailListLock);
        for (UserDetailEntry& e : m_userDetails)
            if (e.UserId == user.ServerUserId && e.AccountId == user.AccountId) {
                // The flag can be raised but not lowered: a request begun in the background counts
                // as one for the UI as soon as a caller asks for it that way.
                e.ForUI = e.ForUI || forUI;
                return e.TaskId;
            }
        // Id 0 means that no id was given, either because the service is missing or because it
        // answered 0. Both cases fall back to the counter below.
        if (const pv::IntfPtr<IPvSystemService> system = hub().SystemService())
            taskId = system->CreateUniqueID();
        if (taskId == 0)
            taskId = --m_nextUserDetailId; // without the counter: ids of our own, below 0
        // Added under the same lock as the search, so two threads asking for the same user cannot
        // both start a request. It is also done before the request is sent, so a quick answer
        // finds its entry.
        m_userDetails.append({taskId, user.ServerUserId, user.AccountId, forUI});
    }
    if (!m)
        return taskId;
    TPvLkMicroBlogAccountRec account;
    // The list lock is released by now. This query waits for the main thread, which could itself
    // be waiting for that lock in this method. If the account is not found, the request goes out
    // with the default record.
    GetMicroBlogAccount(user.AccountId, account);
    TPvLkMicroBlogGetUserDetailRec r;
    r.TaskAction.TaskID = taskId;
    r.HostID = account.HostId;
    r.Flag = forUI ? 1 : 0;
    r.Account.AccountID = account.AccountId;
    r.Account.UserNames = {account.AccountUserId, account.Username, account.DisplayName};
    r.Account.Password = account.Password;
    r.Account.OAuthToken = account.Token;
    r.Account.OAuthTokenSecret = account.TokenSecret;
    r.User.UserId = user.ServerUserId;
    r.User.UserName = user.Username;
    r.User.NickName = user.DisplayName;
    r.User.PictureUrl = user.PictureURL;
    m->GetUserDetail(r);
    return taskId;
}

// Converts the library's user into the hub's record. FriendType is left to the caller, since the
// user alone does not tell which list it came from.
TPvLkMicroBlogFriendRec TdmQeTaskManagerMicroBlogPart::friendOf(const TPvLkMicroBlogUserRec& user, std::int32_t accountId,
                                                                std::int32_t hostId, bool pictures)
{
    TPvLkMicroBlogFriendRec f;
    f.ServerUserId = user.UserId;
    f.Username = user.UserName;
    f.DisplayName = user.NickName;
    f.Homepage = user.HomeUrl;
    f.Location = user.Location;
    f.AboutMe = user.Description;
    f.ProtectUpdate = user.Protected;
    f.FollowerCount = user.FollowersCount;
    f.PictureURL = user.PictureUrl;
    f.AccountId = accountId;
    f.HostId = hostId;
    // Pictures are scaled just when the caller wants them and there are bytes to scale. Otherwise
    // both picture fields stay empty and the address is still passed on.
    if (pictures && user.Picture && !user.Picture->isEmpty()) {
        // a graphics utility of this call's own: the hub's belongs to the main thread
        pv::IntfPtr<IPvLkGraphics> graphics;
        if (const auto editor = pv::bindExport<IPvLkPhotoEditorTask>(QStringLiteral("PvLkPhotoEditorTask"),
                                                                     QStringLiteral("GetPhotoEditorTask")))
            editor->CreateGraphics(graphics);
        // Without the photo editor's library there is nothing to scale with, and the friend is
        // returned without pictures rather than refused.
        if (graphics) {
            // The resize works on the stream in place, so each size starts from a fresh copy of
            // the original. The 16 pixel picture is therefore not made from the 50 pixel one, and
            // the library's own bytes stay as they were.
            const auto resized = [&](int side) {
                QByteArray bytes = *user.Picture;
                QBuffer stream(&bytes);
                stream.open(QIODevice::ReadWrite);
                try {
                    graphics->ResizeImageStream(side, side, &stream, 0, true);
                } catch (const pv::Exception&) {
                    return QByteArray(); // a picture it cannot read or write: none
                }
                return stream.data();
            };
            f.Picture = resized(50);
            f.Picture16 = resized(16);
        }
    }
    return f;
}

// ---- worker-side callbacks

void TdmQeTaskManagerMicroBlogPart::onPublishStatusComplete(TPvLkMicroBlogPublishStatusCompleteRec& rec)
{
    // The library's own record is sent, not a copy, and the handler takes it without const.
    // Changes made on the main thread are therefore seen by the library when the callback returns.
    hub().Window().Send(HUB_MB_PUBLISH_STATUS_COMPLETE, reinterpret_cast<qintptr>(&rec), 0);
}

void TdmQeTaskManagerMicroBlogPart::onDeleteStatusComplete(TPvLkMicroBlogDeleteStatusCompleteRec& rec)
{
    hub().Window().Send(HUB_MB_DELETE_STATUS_COMPLETE, reinterpret_cast<qintptr>(&rec), 0);
}

// Prepares the user on the worker, pictures included, and sends the finished record. Without the
// notes module the answer is dropped.
void TdmQeTaskManagerMicroBlogPart::onUserDetailComplete(TPvLkMicroBlogGetUserDetailCompleteRec& rec)
{
    // Starts as false, so a message that could not be delivered has the same effect as a missing
    // module.
    bool notes = false;
    if (!onMain([&] { notes = MicroBlogHost().HasNotesModule(); }) || !notes)
        return;
    // Held over the conversion and the send, so user details are handed over one after another. It
    // is taken after the question to the main thread, not before.
    std::lock_guard<std::mutex> g(m_userDetailLock);
    const bool success = rec.TaskAction.ExecutionStatus.Success;
    TPvLkMicroBlogFriendRec user;
    if (success) {
        user = friendOf(rec.User, rec.AccountID, rec.ServiceCode, true);
    } else {
        // A failed request has no details to pass on. The ids alone tell the handler which user
        // and account it was about.
        user.ServerUserId = rec.User.UserId;
        user.AccountId = rec.AccountID;
        user.HostId = rec.ServiceCode;
    }
    hub().Window().Send(HUB_MB_USER_DETAIL, success ? 1 : 0, reinterpret_cast<qintptr>(&user));
}

// Reports a changed follower count. The host compares it with what it knows on the main thread,
// and a message follows just when it says the count differs.
void TdmQeTaskManagerMicroBlogPart::friendGroupCheck(const TPvLkMicroBlogBackupUserGroupCompleteRec& rec,
                                                     const TPvLkMicroBlogAccountRec& account, bool alert)
{
    if (rec.Users.Users.isEmpty())
        return;
    // The count is read from the first user in the list, which is why an empty list ends the check
    // above.
    const std::int32_t count = rec.Users.Users.first().FollowersCount;
    bool changed = false;
    if (!onMain([&] { changed = MicroBlogHost().FollowerCountChanged(rec.AccountID, count); }) || !changed)
        return;
    TPvJMicroBlogFriendGroupChangeRec change;
    change.AccountId = rec.AccountID;
    change.AccountName = account.AccountName;
    change.Count = count;
    change.GroupKind = 3;
    change.Alert = alert;
    hub().Window().Send(HUB_MB_FRIEND_GROUP_CHANGED, reinterpret_cast<qintptr>(&change), 0);
}

// Serves both the automatic sync and a list the user asked for. The second is converted here,
// merged on the main thread, reported as complete, and then followed by detail requests for the
// users that the merge picked out.
void TdmQeTaskManagerMicroBlogPart::onFriendListComplete(TPvLkMicroBlogBackupUserGroupCompleteRec& rec)
{
    bool accounts = false;
    if (!onMain([&] { accounts = MicroBlogHost().HasAccountData(); }) || !accounts)
        return;
    TPvLkMicroBlogAccountRec account;
    GetMicroBlogAccount(rec.AccountID, account);
    const TPvLkExecutionStatusRec& status = rec.TaskAction.ExecutionStatus;
    if (rec.TaskAction.ActionCode == 38) { // the automatic friend sync
        // A failed automatic sync ends without a message. A successful one checks the follower
        // count with the alert flag set, whereas a requested list in mode 1 does so without it.
        if (status.Success)
            friendGroupCheck(rec, account, true);
        return;
    }
    TPvLkMicroBlogRetriveFriendListCompleteRec done;
    done.TaskId = rec.TaskAction.TaskID;
    done.AccountId = rec.AccountID;
    done.ListKind = rec.Users.Mode;
    // Filled by the merge alone. After a failure or in mode 1 it is empty, and the loop at the end
    // has nothing to do.
    TPvLkMicroBlogFriendArray needDetails;
    if (status.Success) {
        done.Status.Kind = 0;
        if (rec.Users.Mode == 1) {
            friendGroupCheck(rec, account, false);
        } else if (!rec.Users.Users.isEmpty()) {
            // list 2 holds the people the account follows, list 3 its followers
            const std::uint8_t kind = rec.Users.Mode == 2 ? PvMicroBlogFriendKind::Following
                                      : rec.Users.Mode == 3 ? PvMicroBlogFriendKind::Follower
                                                            : PvMicroBlogFriendKind::Other;
            const QString ownId = account.AccountUserId.trimmed();
            const QString ownName = account.Username.trimmed();
            TPvLkMicroBlogFriendArray users;
            // Walks from the end, so the merged list is in reverse order. For the users A, B and
            // the account itself, the own entry is passed over as a sample and B is taken, not A.
            for (qsizetype i = rec.Users.Users.size() - 1; i >= 0; --i) {
                // Checked for each user because a long list takes time. Leaving here skips the
                // completion message as well.
                if (hub().Host().IsShuttingDown())
                    return; // nothing more reaches the program
                const TPvLkMicroBlogUserRec& u = rec.Users.Users[i];
                TPvLkMicroBlogFriendRec f = friendOf(u, rec.AccountID, account.HostId, false);
                // The picture is taken as it came. friendOf was told to leave pictures out, which
                // spares the scaling for each user of a long list.
                if (u.Picture)
                    f.Picture = *u.Picture;
                f.FriendType = kind;
                // The first suitable user becomes the sample, and just in the list of followed
                // people. Both the id and the name must differ from the account's own, so one
                // match is enough to rule a user out.
                if (rec.Users.Mode == 2 && !done.HasSampleFriend && u.UserId.trimmed() != ownId && u.UserName.trimmed() != ownName) {
                    done.HasSampleFriend = true;
                    done.SampleFriend = f;
                }
                users.append(f);
            }
            // The merge returns the users that still need details through the last argument. The
            // count is taken from that list, not from the users received: 100 users of whom 4 need
            // details give 4.
            onMain([&] { MicroBlogHost().MergeFriendList(rec.AccountID, kind, users, needDetails); });
            done.Count = std::int32_t(needDetails.size());
        }
    } else {
        done.Status = MakeTaskStatusInfo(status);
        // Kind 0 stands for success with the readers of this record, so a failure must not go out
        // with it.
        if (done.Status.Kind == 0) // a failure without a code of its own
            done.Status.Kind = 1;
    }
    // Sent before the details are requested, so the list is reported as complete ahead of the
    // single users.
    hub().Window().Send(HUB_MB_FRIEND_LIST_COMPLETE, reinterpret_cast<qintptr>(&done), 0);
    for (const TPvLkMicroBlogFriendRec& user : needDetails) {
        // Stops between two requests when the program is closing. The ones already sent are not
        // taken back.
        if (hub().Host().IsShuttingDown())
            break;
        RequestUserDetail(user, true);
    }
}

// Reports the end of a follow (mode 1) or an unfollow. Success needs both the service's consent
// and the change in the local data, so either side can turn it into a failure.
void TdmQeTaskManagerMicroBlogPart::onFriendShipComplete(TPvLkMicroBlogFriendShipMaintainanceCompleteRec& rec)
{
    TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec done;
    done.TaskId = rec.TaskAction.TaskID;
    done.AccountId = rec.AccountID;
    done.Follow = rec.Mode == 1 ? 1 : 0;
    const TPvLkExecutionStatusRec& status = rec.TaskAction.ExecutionStatus;
    // When the request itself failed, the status is passed on and the result code is not looked
    // at.
    if (!status.Success) {
        done.Status = MakeTaskStatusInfo(status);
    } else {
        // An empty text means success further down. Each branch sets it when something went wrong.
        QString failure;
        if (rec.Mode == 1) {
            switch (rec.Result) {
            // The one result that counts as followed. The friend is still to be saved, and since
            // saved starts as false, a main thread that cannot be reached also ends in the error
            // text.
            case 4: {
                done.Friend = friendOf(rec.User, rec.AccountID, rec.ServiceCode, true);
                done.Friend.FriendType = PvMicroBlogFriendKind::Following;
                bool saved = false;
                onMain([&] { saved = MicroBlogHost().SaveFriend(rec.AccountID, PvMicroBlogFriendKind::Following, done.Friend); });
                if (!saved)
                    failure = QStringLiteral("Unable to save friend.");
                break;
            }
            case 1: failure = QStringLiteral("You have been blacklisted by the person."); break;
            case 2: failure = QStringLiteral("Failed to follow your friend."); break;
            case 3: failure = QStringLiteral("The person you are trying to follow has already exceeded his/ her friend limit."); break;
            case 5: failure = QStringLiteral("You have already followed this person."); break;
            // The request was submitted, yet this is reported as an error, because the person is
            // not followed until it is approved. The friend is not saved either.
            case 6:
                failure = QStringLiteral("The person you are trying to follow requires that your follow request to be approved first. "
                                         "Request has been submitted.");
                break;
            case 7:
                failure = QStringLiteral("The person you are trying to follow requires that your follow request to be approved first. "
                                         "Failed to submit the follow request.");
                break;
            default: failure = QStringLiteral("An unhandled error has occurred."); break;
            }
        } else {
            // No pictures are made for a friend who is about to be deleted. The record just tells
            // the reader who it was.
            done.Friend = friendOf(rec.User, rec.AccountID, rec.ServiceCode, false);
            bool deleted = false;
            onMain([&] { deleted = MicroBlogHost().DeleteFriend(rec.AccountID, rec.User.UserId); });
            if (!deleted)
                failure = QStringLiteral("Unable to delete friend from database.");
        }
        if (failure.isEmpty()) {
            done.Status.Kind = 0;
        } else {
            done.Status.Kind = 1;
            done.Status.Error = TdmQeTaskManager::MakeTaskError(failure, failure);
        }
    }
    hub().Window().Send(HUB_MB_FOLLOW_COMPLETE, reinterpret_cast<qintptr>(&done), 0);
}

// Keeps two questions apart: whether the check could be made, and whether the account passed it.
void TdmQeTaskManagerMicroBlogPart::onVerifyAccountComplete(TPvLkMicroBlogVerifyAccountCompleteRec& rec)
{
    TPvLkQeTaskMicroBlogAccountVerifiedInfoRec done;
    done.TaskId = rec.TaskAction.TaskID;
    done.AccountId = rec.AccountID;
    const TPvLkExecutionStatusRec& status = rec.TaskAction.ExecutionStatus;
    if (!status.Success) {
        done.Status.Kind = 1;
        done.Status.Error = TdmQeTaskManager::MakeTaskErrorFromStatus(status);
    } else {
        // Kind 0 says that the service answered. A refused account has Kind 0 too, with Verified
        // false and an error text, so a reader must look at Verified and not at the kind alone.
        done.Status.Kind = 0;
        done.Verified = rec.Verified != 0;
        if (done.Verified) {
            done.User = friendOf(rec.User, rec.AccountID, 0, true);
        } else {
            const QString text = QStringLiteral("Acccount verification failed. Please verify your username and password.");
            done.Status.Error = TdmQeTaskManager::MakeTaskError(text, text);
        }
    }
    hub().Window().Send(HUB_MB_ACCOUNT_VERIFIED, reinterpret_cast<qintptr>(&done), 0);
}

// Stores the newest status of each list on the main thread, one call per entry, and sends the
// completion after the last of them. A failed request stores nothing but is still reported.
void TdmQeTaskManagerMicroBlogPart::onLatestIdsComplete(TPvLkMicroBlogGetStatusGroupLatestIDCompleteRec& rec)
{
    const bool success = rec.TaskAction.ExecutionStatus.Success;
    if (success) {
        // Group 2 is stored as list 1, while 3 and 4 keep their numbers. The groups 2, 9, 3 thus
        // give the lists 1, 1, 3. Entries ahead of the first known group have no list yet and are
        // skipped.
        int listKind = 0;
        for (const TPvLkMicroBlogStatusGroupInfoRec& entry : rec.Entries) {
            // groups of other kinds keep the previous entry's list
            if (entry.Group == 2)
                listKind = 1;
            else if (entry.Group == 3 || entry.Group == 4)
                listKind = entry.Group;
            if (listKind == 0)
                continue;
            const int kind = listKind;
            onMain([&] { MicroBlogHost().SetLatestStatusIds(rec.AccountID, kind, entry.Status.Id, entry.Status.CreatedAt); });
        }
    }
    TPvJQeTaskMicroBlogLatestIdsCompleteRec done;
    done.Success = success;
    done.TaskId = rec.TaskAction.TaskID;
    done.AccountId = rec.AccountID;
    hub().Window().Send(HUB_MB_LATEST_IDS_COMPLETE, reinterpret_cast<qintptr>(&done), 0);
}

// Answers the library in its own record, on its own thread, without a message to the hub window.
// It tells from where an update has to continue.
void TdmQeTaskManagerMicroBlogPart::onAutoUpdateNeed(TPvLkMicroBlogAutoUpdateNeedInfoRec& rec)
{
    // The group numbers differ from the list numbers: 1 becomes 2, 2 becomes 1, 3 stays 3 and
    // anything else becomes 4.
    const int listKind = rec.Group == 1 ? 2 : rec.Group == 2 ? 1 : rec.Group == 3 ? 3 : 4;
    // The database task belongs to the calling thread. Without one the record goes back as it
    // came.
    const pv::IntfPtr<IPvQjDBTask> db = hub().ThreadDBTask();
    if (!db)
        return;
    QString newestId;
    double newestDate = 0;
    TPvQjExecResultRec result;
    db->MicroBlogAccount()->GetListLatestIds(rec.Account.AccountID, listKind, newestId, newestDate, result);
    // The exception leaves the record untouched, and the gate is still left through the destructor
    // in registerCallbacks.
    if (result.Failed)
        throw pv::Exception(result.Message);
    rec.NewestId = newestId;
    bool numeric = false;
    const qlonglong value = newestId.toLongLong(&numeric);
    // Ids are kept as text, and the number is an extra for those that are decimal and fit into 64
    // bits. "1234" gives 1234, while "12ab" gives 0 and just the text remains usable.
    rec.NewestIdValue = numeric ? value : 0;
}

// Completes a user from the local database. The best key at hand is used: the id, then the user
// name, then the nickname, with 0, 1 or 2 telling the database which it is. A user with none of
// them is left as it is.
void TdmQeTaskManagerMicroBlogPart::onQueryFriend(std::int32_t accountId, TPvLkMicroBlogUserRec& user)
{
    QString key;
    int keyKind = 0;
    if (!user.UserId.trimmed().isEmpty()) {
        key = user.UserId;
    } else if (!user.UserName.trimmed().isEmpty()) {
        key = user.UserName;
        keyKind = 1;
    } else if (!user.NickName.trimmed().isEmpty()) {
        key = user.NickName;
        keyKind = 2;
    } else {
        return;
    }
    const pv::IntfPtr<IPvQjDBTask> db = hub().ThreadDBTask();
    if (!db)
        return;
    TPvLkMicroBlogFriendRec found;
    TPvQjExecResultRec result;
    // No match and a failed query end alike: the library keeps the user it passed in, with no
    // field half replaced.
    if (!db->MicroBlogAccount()->GetFriend(accountId, key, keyKind, found, result) || result.Failed)
        return;
    user.UserId = found.ServerUserId;
    user.UserName = found.Username;
    user.NickName = found.DisplayName;
    user.Location = found.Location;
    user.Description = found.AboutMe;
    user.HomeUrl = found.Homepage;
    user.FollowersCount = found.FollowerCount;
    user.PictureUrl = found.PictureURL;
    // The database record read here supplies an address but no picture for the library. The old
    // one is dropped, so that it does not stay beside data it may not belong to.
    user.Picture.reset();
}

// ---- the part's messages

void TdmQeTaskManagerMicroBlogPart::AddMicroBlogMessages(TPvJQeTaskHubWindow& window)
{
    // The receiving end of onMain. The pointer leads to a function on the sender's stack, which is
    // still there because the sender waits.
    window.AddHandler(HUB_MB_MAIN_CALL, [](qintptr w, qintptr) {
        if (w)
            (*reinterpret_cast<const std::function<void()>*>(w))();
    });
    // The id comes in the first value and the record to fill in the second. The handler writes
    // straight into the sender's local, which the sender reads once Send has returned.
    window.AddHandler(HUB_MB_ACCOUNT_QUERY, [this](qintptr w, qintptr l) {
        if (l && w)
            MicroBlogHost().GetAccount(std::int32_t(w), true, *reinterpret_cast<TPvLkMicroBlogAccountRec*>(l));
    });
    window.AddHandler(HUB_MB_PUBLISH_STATUS_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            DoMicroBlogPublishStatusComplete(*reinterpret_cast<TPvLkMicroBlogPublishStatusCompleteRec*>(w));
    });
    window.AddHandler(HUB_MB_DELETE_STATUS_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            DoMicroBlogDeleteStatusComplete(*reinterpret_cast<const TPvLkMicroBlogDeleteStatusCompleteRec*>(w), true);
    });
    // Here the second value is a plain flag, not an address, so it is compared with 0 and passed
    // on.
    window.AddHandler(HUB_MB_BACKUP_COMPLETE, [this](qintptr w, qintptr l) {
        if (w)
            DoMicroBlogBackupComplete(*reinterpret_cast<const TPvLkMicroBlogBackupMessageResultRec*>(w), l != 0);
    });
    // The value is the progress itself, so 0 is a valid report and is not filtered out as the null
    // addresses are.
    window.AddHandler(HUB_MB_BACKUP_PROGRESS, [this](qintptr w, qintptr) { OnMicroBlogBackupProgress(std::int32_t(w)); });
    window.AddHandler(HUB_MB_BACKUP_COUNT, [this](qintptr w, qintptr) { OnMicroBlogBackupCount(std::int32_t(w)); });
    window.AddHandler(HUB_MB_BACKUP_FINISHED, [this](qintptr, qintptr) { OnMicroBlogBackupFinished(); });
    window.AddHandler(HUB_MB_POST_COUNTS, [this](qintptr w, qintptr) {
        if (w)
            DoMicroBlogPostCounts(*reinterpret_cast<const TPvJMicroblogAccountPostStatisticArray*>(w));
    });
    window.AddHandler(HUB_MB_FRIEND_LIST_PROGRESS, [this](qintptr w, qintptr) { OnMicroBlogFriendListProgress(std::int32_t(w)); });
    window.AddHandler(HUB_MB_FRIEND_LIST_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            OnMicroBlogFriendListComplete(*reinterpret_cast<const TPvLkMicroBlogRetriveFriendListCompleteRec*>(w));
    });
    window.AddHandler(HUB_MB_FRIEND_GROUP_CHANGED, [this](qintptr w, qintptr) {
        if (w)
            DoMicroBlogFriendGroupChanged(*reinterpret_cast<const TPvJMicroBlogFriendGroupChangeRec*>(w));
    });
    // The success flag is in the first value and the record in the second, the other way round
    // from most messages here. The null check is therefore on the second, and a first value of 0
    // means a failed request.
    window.AddHandler(HUB_MB_USER_DETAIL, [this](qintptr w, qintptr l) {
        if (l)
            DoMicroBlogUserDetailComplete(w != 0, *reinterpret_cast<const TPvLkMicroBlogFriendRec*>(l));
    });
    window.AddHandler(HUB_MB_FOLLOW_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            OnMicroBlogFollowComplete(*reinterpret_cast<const TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec*>(w));
    });
    window.AddHandler(HUB_MB_LATEST_IDS_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            OnMicroBlogLatestIdsComplete(*reinterpret_cast<const TPvJQeTaskMicroBlogLatestIdsCompleteRec*>(w));
    });
    window.AddHandler(HUB_MB_ACCOUNT_VERIFIED, [this](qintptr w, qintptr) {
        if (w)
            OnMicroBlogAccountVerified(*reinterpret_cast<const TPvLkQeTaskMicroBlogAccountVerifiedInfoRec*>(w));
    });
    window.AddHandler(HUB_MB_GET_TOKEN_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            OnMicroBlogGetTokenComplete(*reinterpret_cast<const TPvJQeTaskMicroBlogAccountGetTokenCompleteInfoRec*>(w));
    });
    // As with the other records sent by address, this one lies on the worker's stack and is gone
    // once the worker goes on. Whatever is needed later has to be copied during the call.
    window.AddHandler(HUB_MB_LOGIN_COMPLETE, [this](qintptr w, qintptr) {
        if (w)
            OnMicroBlogLoginComplete(*reinterpret_cast<const TPvJQeTaskMicroBlogAccountLoginCompleteInfoRec*>(w));
    });
}
