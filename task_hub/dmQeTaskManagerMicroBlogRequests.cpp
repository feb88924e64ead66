// The microblog part's requests: each fills the manager's request record from the caller's account
// and arguments and hands it to the microblog manager, which answers later through its callbacks.
#include "task_hub/dmQeTaskManagerMicroBlog.h"

#include "task_hub/PvQjAlertInfo.h"
#include "task_hub/dmQeTaskManager.h"

namespace {

// Every request that acts for an account gets its sign-in data from this one mapping, so a new
// credential field has to be added only here. The host id is not part of the record; callers set
// it on the request themselves. UserNames is filled by position (user id, username, display name),
// so a change in the order of its fields would mix up the names without a compile error.
TPvJMicroblogAccountInfoRec accountInfoOf(const TPvLkMicroBlogAccountRec& a)
{
    TPvJMicroblogAccountInfoRec info;
    info.AccountID = a.AccountId;
    info.UserNames = {a.AccountUserId, a.Username, a.DisplayName};
    info.Password = a.Password;
    info.OAuthToken = a.Token;
    info.OAuthTokenSecret = a.TokenSecret;
    info.CustomConsumerKey = a.AppKey;
    info.CustomConsumerSecret = a.PrivateKey;
    return info;
}

// User-group bits of the manager.
constexpr std::uint8_t kGroupProfile = 2;
constexpr std::uint8_t kGroupFollowing = 4;
constexpr std::uint8_t kGroupFollowers = 8;
// Status-group bits: bit n is status group n.
constexpr std::uint8_t kStatusGroupOfFriend = 32;
// Passed as Count with the friend's status group; the account's own groups are asked for with a
// count of 0.
constexpr std::int32_t kFriendStatusPage = 60;
// The newest ids are asked for the account's statuses, replies and direct messages.
constexpr std::uint8_t kLatestIdGroups = 28;

} // namespace

// Gives false when no manager is bound, otherwise the manager's own answer. All tasks of the
// account travel in one record.
bool TdmQeTaskManagerMicroBlogPart::SetMicroBlogAutoUpdate(const TPvLkMicroBlogAccountRec& account)
{
    const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager;
    if (!m)
        return false;
    TPvLkMicroBlogAutoUpdateInfoRec info;
    info.HostID = account.HostId;
    info.Account = accountInfoOf(account);
    // (kind, interval in schedule ticks): friends' statuses often, direct messages and the
    // profile seldom
    static const std::pair<std::uint8_t, std::int32_t> schedule[] = {{4, 2}, {5, 3}, {6, 3}, {3, 15}, {0, 30}};
    // Each pair becomes one task of the same request. With the table above, kind 4 comes round
    // every 2 ticks and kind 0 every 30, so kind 4 runs fifteen times for each run of kind 0.
    for (const auto& [kind, interval] : schedule)
        info.Tasks.append({kind, interval});
    return m->SetAutoUpdate(info);
}

// Only the account id is filled in, so the schedule can be withdrawn without the account's record
// or its credentials.
void TdmQeTaskManagerMicroBlogPart::RemoveMicroBlogAutoUpdate(std::int32_t accountId)
{
    const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager;
    if (!m)
        return;
    TPvLkMicroBlogAutoUpdateInfoRec info;
    info.Account.AccountID = accountId;
    m->RemoveAutoUpdate(info);
}

namespace {

// The limit goes to the one field that belongs to the group, and the other stays 0. The groups are
// compared for equality, not tested as bits: a combined mask such as 4 + 8 = 12 would match
// neither comparison and lose the limit, so pass one group per call.
std::int32_t backupUsers(IPvLkMicroBlogManager* m, const TPvLkMicroBlogAccountRec& account, std::uint8_t groups, std::int32_t limit)
{
    if (!m)
        return 0;
    TPvLkMicroBlogBackupUserGroupRec r;
    r.Groups = groups;
    r.HostID = account.HostId;
    r.Account = accountInfoOf(account);
    r.FriendsValue = groups == kGroupFollowing ? limit : 0;
    r.FollowersValue = groups == kGroupFollowers ? limit : 0;
    return m->BackupUserGroup(r);
}

// The account signs the request, while the target names whose statuses are wanted. A null manager
// gives 0, which lets the callers pass the raw pointer unchecked.
std::int32_t backupStatuses(IPvLkMicroBlogManager* m, const TPvLkMicroBlogAccountRec& account, std::uint8_t groups,
                            const TPvJMicroblogUserNameInfoRec& target, std::int32_t count)
{
    if (!m)
        return 0;
    TPvLkMicroBlogBackuStatusGroupRec r;
    r.Groups = groups;
    r.HostID = account.HostId;
    r.Account = accountInfoOf(account);
    r.Target = target;
    r.Count = count;
    return m->BackupStatusGroup(r);
}

} // namespace

std::int32_t TdmQeTaskManagerMicroBlogPart::BackupMicroBlogFollowers(const TPvLkMicroBlogAccountRec& account, std::int32_t limit)
{
    return backupUsers(m_microblogManager.get(), account, kGroupFollowers, limit);
}

std::int32_t TdmQeTaskManagerMicroBlogPart::BackupMicroBlogFollowing(const TPvLkMicroBlogAccountRec& account, std::int32_t limit)
{
    return backupUsers(m_microblogManager.get(), account, kGroupFollowing, limit);
}

// The profile group has no limit of its own: the 0 passed here ends up in both limit fields.
std::int32_t TdmQeTaskManagerMicroBlogPart::BackupMicroBlogUserGroup(const TPvLkMicroBlogAccountRec& account)
{
    return backupUsers(m_microblogManager.get(), account, kGroupProfile, 0);
}

// Reads another user's statuses through the given account, one page of at most the fixed count.
std::int32_t TdmQeTaskManagerMicroBlogPart::BackupMicroBlogStatuses(const TPvLkMicroBlogAccountRec& account,
                                                                   const TPvJMicroblogUserNameInfoRec& user)
{
    return backupStatuses(m_microblogManager.get(), account, kStatusGroupOfFriend, user, kFriendStatusPage);
}

std::int32_t TdmQeTaskManagerMicroBlogPart::BackupMicroBlogStatusGroup(const TPvLkMicroBlogAccountRec& account, std::uint8_t kind)
{
    std::uint8_t groups = 0;
    switch (kind) {
    case 2: groups = 2; break;
    case 3: groups = 8; break;
    case 4: groups = 16; break;
    default: return 0; // no such group: nothing to ask for
    }
    // The empty target and the count of 0 set these requests apart from the one for a friend's
    // statuses.
    return backupStatuses(m_microblogManager.get(), account, groups, {}, 0);
}

// Handles each entry on its own, so one list may mix own posts, other people's messages and
// archive-only removals. Nothing is returned; the outcome of an entry arrives through the delete
// completion.
void TdmQeTaskManagerMicroBlogPart::DeleteMicroBlogStatuses(const TPvLkQeTaskDeleteMicroBlogStatusArray& statuses)
{
    for (const TPvLkQeTaskDeleteMicroBlogStatusRec& s : statuses) {
        // An entry with OwnPost false lands here whatever ArchiveOnly says and is completed with
        // Flag 0. An own post with ArchiveOnly set is completed with Flag 1.
        if (!s.OwnPost || s.ArchiveOnly) {
            // Someone else's message, or only the local copy: nothing goes to the service; the
            // note is dealt with as after a deletion (the post leaves it only for the archive).
            TPvLkMicroBlogDeleteStatusCompleteRec done;
            done.TaskAction.ExecutionStatus.Success = true;
            done.AccountID = s.Account.AccountId;
            done.Status.Id = s.StatusId;
            done.Deleted = 1;
            done.Flag = s.OwnPost ? 1 : 0;
            DoMicroBlogDeleteStatusComplete(done, false);
            continue;
        }
        // Fetched after the local branch, so local entries are completed even when no manager is
        // bound.
        const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager;
        if (!m)
            continue;
        TPvLkMicroBlogDeleteStatusRec r;
        // Status type 4 gives mode 2, type 9 gives mode 3, and all other types give mode 1.
        r.Mode = s.StatusType == 4 ? 2 : s.StatusType == 9 ? 3 : 1;
        r.HostID = s.Account.HostId;
        r.Account = accountInfoOf(s.Account);
        r.Id = s.StatusId;
        // True whenever this line is reached, since the branch above has taken every entry that is
        // not an own post.
        r.DeleteOnline = s.OwnPost;
        r.Flag = s.MessageOnly;
        m->DeleteStatus(r);
    }
}

std::int32_t TdmQeTaskManagerMicroBlogPart::PrepareMicroBlogLogin(const TPvLkMicroBlogAccountRec& account, bool loopback)
{
    Q_UNUSED(loopback) // taken to the library by the loopback sign-in work
    const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager;
    if (!m)
        return 0;
    TPvLkMicroBlogPrepareLoginRec r;
    r.HostID = account.HostId;
    r.Account = accountInfoOf(account);
    return m->PrepareLogin(r);
}

// The second step of the OAuth sign-in: the request token and its secret have to belong to the
// same authorization as the verifier. A result of 0 means that no manager was there to ask.
std::int32_t TdmQeTaskManagerMicroBlogPart::MicroBlogLogin(const TPvLkMicroBlogAccountRec& account, const QString& requestToken,
                                                          const QString& requestTokenSecret, const QString& verifier)
{
    const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager;
    if (!m)
        return 0;
    TPvLkMicroBlogLoginRec r;
    r.HostID = account.HostId;
    r.Account = accountInfoOf(account);
    r.RequestToken = requestToken;
    r.RequestTokenSecret = requestTokenSecret;
    r.Verifier = verifier;
    return m->Login(r);
}

std::int32_t TdmQeTaskManagerMicroBlogPart::VerifyMicroBlogAccount(const TPvLkMicroBlogAccountRec& account)
{
    const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager;
    if (!m)
        return 0;
    TPvLkMicroBlogVerifyAccountRec r;
    r.HostID = account.HostId;
    r.Account = accountInfoOf(account);
    return m->VerifyAccount(r);
}

namespace {

// Mode 1 follows and mode 2 unfollows; the rest of the request is the same for both, so the two
// public methods differ only in that number.
std::int32_t friendship(IPvLkMicroBlogManager* m, const TPvLkFollowFriendInfoRec& info, std::uint8_t mode)
{
    if (!m)
        return 0;
    TPvLkMicroBlogFriendShipMaintainanceRec r;
    r.Mode = mode;
    r.HostID = info.Account.HostId;
    r.Account = accountInfoOf(info.Account);
    r.Target = info.Friend;
    r.Option = 0;
    return m->FriendShipMaintainance(r);
}

} // namespace

std::int32_t TdmQeTaskManagerMicroBlogPart::FollowMicroBlogUser(const TPvLkFollowFriendInfoRec& info)
{
    return friendship(m_microblogManager.get(), info, 1);
}

std::int32_t TdmQeTaskManagerMicroBlogPart::UnfollowMicroBlogUser(const TPvLkFollowFriendInfoRec& info)
{
    return friendship(m_microblogManager.get(), info, 2);
}

// The record is changed for the caller: Friend is overwritten with the official account of the
// host, whatever it held before. Without a manager the lookup gives an empty record, which ends in
// the same return of 0 as a service without such an account.
std::int32_t TdmQeTaskManagerMicroBlogPart::FollowOfficialMicroBlogAccount(TPvLkFollowFriendInfoRec& info)
{
    info.Friend = GetOfficialMicroBlogAccount(info.Account.HostId);
    // a service without an account of the program's maker: nobody to follow
    if (info.Friend.UserId.trimmed().isEmpty() && info.Friend.UserName.trimmed().isEmpty())
        return 0;
    // Either a user id or a user name is enough to get here; both need not be known.
    return FollowMicroBlogUser(info);
}

std::int32_t TdmQeTaskManagerMicroBlogPart::GetMicroBlogLatestIds(const TPvLkMicroBlogAccountRec& account)
{
    const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager;
    if (!m)
        return 0;
    TPvLkMicroBlogGetStatusGroupLatestIDRec r;
    r.HostID = account.HostId;
    r.Account = accountInfoOf(account);
    // The mask 28 is 4 + 8 + 16, so bits 2, 3 and 4 are set and one request covers all three
    // groups.
    r.Groups = kLatestIdGroups;
    return m->GetStatusGroupLatestID(r);
}

// Unlike the account requests, this one needs no credentials and hands the address back as its
// result. An empty string means that no manager was bound, or that the manager gave none.
QString TdmQeTaskManagerMicroBlogPart::GetMicroBlogUserHomepage(std::int32_t hostId, const TPvJMicroblogUserNameInfoRec& user)
{
    const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager;
    if (!m)
        return {};
    TPvLkMicroBlogGetUserHomepageRec r;
    r.ServiceCode = hostId;
    r.User = user;
    return m->GetUserHomepage(r);
}

// Without a manager the record is default-made, so callers have to check for a blank user id and
// user name instead of an error.
TPvJMicroblogUserNameInfoRec TdmQeTaskManagerMicroBlogPart::GetOfficialMicroBlogAccount(std::int32_t serviceCode)
{
    const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager;
    return m ? m->GetOfficialAccount(serviceCode) : TPvJMicroblogUserNameInfoRec{};
}

void TdmQeTaskManagerMicroBlogPart::ListMicroBlogServices(TPvLkMicroBlogServerInfoArray& services)
{
    // Cleared before the manager is looked at, so a caller's old list does not survive when no
    // manager is bound.
    services.clear();
    if (const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager)
        m->GetSupportedMicroBlogs(1, services);
}

// Id 0 is refused because the request methods return 0 when they started nothing; such a result
// can be passed on here and simply gives false.
bool TdmQeTaskManagerMicroBlogPart::CancelMicroBlogTask(std::int32_t taskId)
{
    const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager;
    // Only this task: the others run on, and its completion follows as aborted.
    return m && taskId != 0 && m->CancelTasks(taskId, false);
}

// Withdraws only this caller's entry for the name, and no task is cancelled in the library. A
// negative result of Remove counts as nothing withdrawn.
bool TdmQeTaskManagerMicroBlogPart::CancelMicroBlogUserDetailDownload(const QString& userName, const void* caller)
{
    return m_userDetailTasks.Remove(userName, caller) >= 0;
}

// Works in two steps: the account's entries are taken off the list under the lock, then their
// tasks are cancelled with the lock released, so the library is not called while it is held.
std::int32_t TdmQeTaskManagerMicroBlogPart::CancelMicroBlogUserDetailDownloads(std::int32_t accountId)
{
    QList<std::int32_t> tasks;
    {
        std::lock_guard<std::mutex> g(m_userDetailListLock);
        // Runs from the end because removeAt shifts the later entries down; going forward would
        // skip the one after each removal.
        for (qsizetype i = m_userDetails.size() - 1; i >= 0; --i)
            if (m_userDetails[i].AccountId == accountId) {
                tasks.append(m_userDetails[i].TaskId);
                m_userDetails.removeAt(i);
            }
    }
    // Unlisted, a detail that still arrives is stored but raises no ready event.
    if (const pv::IntfPtr<IPvLkMicroBlogManager> m = m_microblogManager)
        for (const std::int32_t id : tasks)
            if (id > 0)
                m->CancelTasks(id, false);
    // Counts the entries taken off the list, not the tasks cancelled: with three entries of which
    // one has task id 0, two are cancelled and 3 is returned.
    return std::int32_t(tasks.size());
}

// Starts at most one request at a time for a name and caller, with m_userDetailTasks keeping the
// state. It returns 0 when the target has no usable name or the detail is already on its way.
std::int32_t TdmQeTaskManagerMicroBlogPart::RequestUserDetailOfTarget(const TPvQjMicroBlogPostTargetRec& target, const void* caller,
                                                                      bool forUI)
{
    // The username is the key where there is one, otherwise the user id.
    // CancelMicroBlogUserDetailDownload has to be given the same string to find the entry.
    const QString name = target.Username.trimmed().isEmpty() ? target.UserId : target.Username;
    if (name.trimmed().isEmpty())
        return 0;
    int index = -1;
    if (m_userDetailTasks.GetState(name, caller, index) != 0)
        return 0; // asked for already
    // State 0 with a valid index is an entry left from an earlier request: it is set to 1 again
    // and not added a second time.
    if (index >= 0)
        m_userDetailTasks.SetState(name, caller, 1);
    else
        m_userDetailTasks.Add(target.AccountId, name, 1, caller, target.UserId);
    TPvLkMicroBlogFriendRec user;
    user.ServerUserId = target.UserId;
    user.Username = target.Username;
    user.DisplayName = target.DisplayName;
    user.PictureURL = target.PictureURL;
    user.AccountId = target.AccountId;
    user.HostId = target.HostId;
    return RequestUserDetail(user, forUI);
}

// The name and link on the alert come from the account as looked up now, so the caller needs to
// keep only the id.
void TdmQeTaskManagerMicroBlogPart::ShowMicroBlogAccountAlert(std::int32_t accountId)
{
    TPvLkMicroBlogAccountRec account;
    if (!GetMicroBlogAccount(accountId, account))
        return; // an account that is gone has nothing to show
    TPvQjAlertInfoRec alert;
    alert.Kind = 13;
    alert.Status.Succeeded = true;
    alert.MicroBlogInfo.AccountId = accountId;
    alert.MicroBlogInfo.AccountName = account.AccountName;
    alert.MicroBlogInfo.PreferredLink = account.Homepage;
    hub().DesktopAlert().ShowAlert(alert);
}
