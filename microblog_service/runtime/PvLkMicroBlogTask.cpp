#include "microblog_service/runtime/PvLkMicroBlogTask.h"

#include "foundation/PvLibUtils.h"
#include "microblog_service/api/PvMicroBlogApiSettings.h"
#include "microblog_service/runtime/PvLkMicroBlogMapper.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <mutex>
#include <type_traits>
#include <pthread.h>
#include <sched.h>

namespace PvMicroBlogTask {

namespace {

struct SiteIconRow {
    std::int32_t service;
    const char* url;
};

// Each address may be replaced through the setting "SiteIcon<code>".
const SiteIconRow kSiteIconRows[] = {
    {1, "http://twitter.com/favicon.ico"},     {2, "http://jiwai.de/favicon.ico"},
    {3, "http://fanfou.com/favicon.ico"},      {4, "http://zuosa.com/favicon.ico"},
    {5, "http://www.digu.com/favicon.ico"},    {6, "http://www.digu.com/favicon.ico"},
    {7, "http://www.follow5.com/favicon.ico"}, {8, "http://weibo.com/favicon.ico"},
    {9, "http://weibo.com/favicon.ico"},       {10, "http://mat1.gtimg.com/www/mb/favicon.ico"},
    {11, "http://t.163.com/favicon.ico"},      {12, "http://t.sohu.com/favicon.ico"},
    {13, "http://www.plurk.com/favicon.ico"},
};

} // namespace

QString PictureContentType(const QString& fileName)
{
    QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("jpeg") || ext == QLatin1String("jpe"))
        ext = QStringLiteral("jpg");
    const QString type = ext.isEmpty() ? QString() : TPvLibUtils::GetContentTypeByExt(ext);
    // The lookup answers its first row, "text/css", for an extension it does not know.
    if (type.isEmpty() || (type == QLatin1String("text/css") && ext != QLatin1String("css")))
        return QStringLiteral("application/octet-stream");
    return type;
}

QString SiteIconUrl(std::int32_t service)
{
    for (const auto& row : kSiteIconRows) {
        if (row.service != service)
            continue;
        const QString stored = TPvMicroBlogApiSettings().Value(QStringLiteral("SiteIcon%1").arg(service)).trimmed();
        return stored.isEmpty() ? QString::fromLatin1(row.url) : stored;
    }
    return {};
}

namespace {

struct KindRow {
    const char* name;
    std::uint8_t code;
};

// By job kind 1 to 19; row 0 is the unprepared task.
const KindRow kKindRows[] = {
    {"", 0},
    {"GetPublicStatus", 72},
    {"GetUserStatus", 73},
    {"UpdateStatus", 74},
    {"VerifyCredentials", 75},
    {"VerifyAccount", 79},
    {"BackupUserGroup", 80},
    {"Backup", 81},
    {"Publish", 82},
    {"DeleteStatus", 83},
    {"FriendShipMaintainance", 84},
    {"ShowUser", 85},
    {"OrganizeFavourite", 87},
    {"GetStatusGroupLatestID", 86},
    {"BlocksMaintainance", 88},
    {"GetComments", 89},
    {"ReplyComment", 90},
    {"DeleteComment", 91},
    {"PrepareLogin", 77},
    {"Login", 78},
};

enum Kind {
    kGetPublicStatus = 1,
    kGetUserStatus,
    kUpdateStatus,
    kVerifyCredentials,
    kVerifyAccount,
    kBackupUserGroup,
    kBackupStatusGroup,
    kPublishStatus,
    kDeleteStatus,
    kFriendShip,
    kShowUser,
    kOrganizeFavourite,
    kLatestIds,
    kBlocks,
    kGetComments,
    kReplyComment,
    kDeleteComment,
    kPrepareLogin,
    kLogin,
};

// The handlers of every kind; a task uses OnTaskFinished and those of its kind.
struct Handlers : TPvLkMBTaskEventRec {
    TPvLkMBTaskEvent<TPvLkMBTGetPublicStatusCompleteRec> OnGetPublicStatusComplete;
    TPvLkMBTaskEvent<TPvLkMBTGetUserStatusCompleteRec> OnGetUserStatusComplete;
    TPvLkMBTaskEvent<TPvLkMBTUpdateStatusCompleteRec> OnUpdateStatusComplete;
    TPvLkMBTaskEvent<TPvLkMBTVerifyCredentialsCompleteRec> OnVerifyCredentialsComplete;
};

TPvLkMBTaskRetweetStatusRec statusPart(const TPvLkMBMRetweetStatusRec& from)
{
    TPvLkMBTaskRetweetStatusRec to;
    to.CreatedAt = from.CreatedAt;
    to.Id = from.Id;
    to.Text = from.Text;
    to.HtmlText = from.HtmlText;
    to.Source = from.Source;
    to.ThumbnailPic = from.ThumbnailPic;
    to.MiddlePic = from.MiddlePic;
    to.OriginalPic = from.OriginalPic;
    to.Truncated = from.Truncated;
    to.InReplyToStatusId = from.InReplyToStatusId;
    to.InReplyToUserId = from.InReplyToUserId;
    to.Favorited = from.Favorited;
    to.InReplyToUserName = from.InReplyToUserName;
    to.InReplyToNickName = from.InReplyToNickName;
    to.Permalink = from.Permalink;
    to.InReplyToPermalink = from.InReplyToPermalink;
    to.SourceName = from.SourceName;
    to.SourceUrl = from.SourceUrl;
    return to;
}

TPvLkMBTaskStatusRec taskStatus(const TPvLkMBMStatusRec& from)
{
    TPvLkMBTaskStatusRec to;
    static_cast<TPvLkMBTaskRetweetStatusRec&>(to) = statusPart(from);
    to.RetweetedStatus = statusPart(from.RetweetedStatus);
    to.RetweetedUser = from.RetweetedStatus.User;
    return to;
}

TPvLkMBTStatusRec simpleStatus(const TPvLkMBMStatusRec& from)
{
    TPvLkMBTStatusRec to;
    to.CreatedAt = from.CreatedAt;
    to.Id = from.Id;
    to.Text = from.Text;
    to.HtmlText = from.HtmlText;
    to.Source = from.Source;
    to.InReplyToUserName = from.InReplyToUserName;
    to.InReplyToNickName = from.InReplyToNickName;
    to.User = {from.User.Id,          from.User.UserName,        from.User.NickName, from.User.Location,
               from.User.Description, from.User.ProfileImageUrl, from.User.Url,      from.User.Protected};
    return to;
}

// The user a status answers (user id, user name, screen name).
TPvLkMBTaskUserRec inReplyToUser(const TPvLkMBTaskRetweetStatusRec& status)
{
    TPvLkMBTaskUserRec user;
    user.Id = status.InReplyToUserId;
    user.UserName = status.InReplyToUserName;
    user.NickName = status.InReplyToNickName;
    return user;
}

TPvLkMBMMicroBlogInfoRec serviceInfo(const TPvLkMicroBlogInfoRec& service)
{
    TPvLkMBMMicroBlogInfoRec info;
    info.MicroBlogType = service.ServiceCode;
    info.Description = service.AccountText1;
    info.Source = service.AccountText2;
    info.Secure = service.AccountValue;
    info.UseProxy = service.AccountFlag;
    info.Proxy = service.Proxy;
    return info;
}

TPvLkMBMMicroBlogInfoRec accountInfo(const TPvLkMBAccountInfoRec& account, const TPvLkMicroBlogInfoRec& service)
{
    TPvLkMBMMicroBlogInfoRec info = serviceInfo(service);
    info.UserNames = account.UserNames;
    info.Password = account.Password;
    info.OAuthToken = account.OAuthToken;
    info.OAuthTokenSecret = account.OAuthTokenSecret;
    info.CustomConsumerKey = account.CustomConsumerKey;
    info.CustomConsumerSecret = account.CustomConsumerSecret;
    return info;
}

TPvLkMBMMicroBlogInfoRec loginInfo(const QString& userName, const QString& password, const TPvLkMicroBlogInfoRec& service)
{
    TPvLkMBMMicroBlogInfoRec info = serviceInfo(service);
    info.UserNames.UserName = userName;
    info.Password = password;
    return info;
}

// The failure of the exception being handled: code 0, its class and message.
TPvLkExecutionStatusRec caughtStatus()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return {false, 0, pv::exceptionClassName(e), QString::fromUtf8(e.what())};
    } catch (...) {
        return {false, 0, QStringLiteral("Exception"), QStringLiteral("Unknown exception")};
    }
}

bool hasNames(const TPvJMBTUserNameInfoRec& names)
{
    return !names.UserId.isEmpty() || !names.UserName.isEmpty();
}

class TPvLkMicroBlogTaskClass final : public TPvTaskThread, public IPvLkMicroBlogTask {
public:
    PV_FORWARD_IINTERFACE(TPvTaskThread)

    TPvLkMicroBlogTaskClass(pv::IntfPtr<IPvLkMicroBlogMapper> mapper, bool hold)
        : TPvTaskThread(true), m_mapper(mapper ? mapper : NewMicroBlogMapper()), m_hold(hold)
    {
    }

    // ---- the thread's operations
    bool Cancel() override
    {
        bool ok = true;
        try {
            {
                std::lock_guard lock(m_lock);
                m_action.Description = QStringLiteral("Terminate MicroBlogTask: %1").arg(jobName());
                Terminate();
                recordAbort();
            }
            m_mapper->Cancel();
        } catch (...) {
            ok = false;
        }
        std::lock_guard lock(m_lock);
        m_action.TaskIntf = nullptr;
        return ok;
    }
    bool CancelByTaskID(std::int32_t taskId, bool all) override
    {
        bool ok = true;
        bool mine = false;
        {
            std::lock_guard lock(m_lock);
            mine = taskId == m_action.TaskID;
        }
        if (all || mine)
            ok = Cancel();
        if (all) {
            // The job reports nothing more.
            std::lock_guard lock(m_handlerLock);
            const std::uint8_t hostKind = m_handlers.HostKind;
            m_handlers = {};
            m_handlers.HostKind = hostKind;
        }
        return ok;
    }
    void TerminateAndWait() override { TPvTaskThread::TerminateAndWait(); }
    void TerminateAndKill() override { TPvTaskThread::TerminateAndKill(); }
    std::int32_t GetTaskID() override { return TPvTaskThread::GetTaskID(); }
    std::uint32_t GetThreadID() override { return TPvTaskThread::GetThreadID(); }
    void SetTaskID(std::int32_t taskId) override { TPvTaskThread::SetTaskID(taskId); }
    void ExtraHook() override {}
    void Start() override { TPvTaskThread::Start(); }
    std::uint32_t WaitForFinish() override { return TPvTaskThread::WaitForFinish(); }

    // ---- handlers
#define PV_MBTASK_SETTER(Name, Type)                                                           \
    void Set##Name(const Type& handler) override                                               \
    {                                                                                          \
        std::lock_guard lock(m_handlerLock);                                                   \
        m_handlers.Name = handler;                                                             \
    }
    PV_MBTASK_SETTER(OnTaskFinished, TPvLkMBTaskEvent<TPvLkTaskActionRec>)
    PV_MBTASK_SETTER(OnGetPublicStatusComplete, TPvLkMBTaskEvent<TPvLkMBTGetPublicStatusCompleteRec>)
    PV_MBTASK_SETTER(OnGetUserStatusComplete, TPvLkMBTaskEvent<TPvLkMBTGetUserStatusCompleteRec>)
    PV_MBTASK_SETTER(OnUpdateStatusComplete, TPvLkMBTaskEvent<TPvLkMBTUpdateStatusCompleteRec>)
    PV_MBTASK_SETTER(OnVerifyCredentialsComplete, TPvLkMBTaskEvent<TPvLkMBTVerifyCredentialsCompleteRec>)
    PV_MBTASK_SETTER(OnBackupStatusGroupComplete, TPvLkMBTaskEvent<TPvLkMBTaskBackupStatusGroupCompleteRec>)
    PV_MBTASK_SETTER(OnBackupStatusGroupProgress, TPvLkMBTaskProgressEvent<TPvLkMBTaskBackupStatusGroupProgressRec>)
    PV_MBTASK_SETTER(OnBackupUserGroupComplete, TPvLkMBTaskEvent<TPvLkMBTaskBackupUserGroupCompleteRec>)
    PV_MBTASK_SETTER(OnBackupUserGroupProgress, TPvLkMBTaskProgressEvent<TPvLkMBTaskBackupUserGroupProgressRec>)
    PV_MBTASK_SETTER(OnDeleteStatusComplete, TPvLkMBTaskEvent<TPvLkMBTaskDeleteStatusCompleteRec>)
    PV_MBTASK_SETTER(OnPublishStatusComplete, TPvLkMBTaskEvent<TPvLkMBTaskPublishStatusCompleteRec>)
    PV_MBTASK_SETTER(OnVerifyAccountComplete, TPvLkMBTaskEvent<TPvLkMBTaskVerifyAccountCompleteRec>)
    PV_MBTASK_SETTER(OnFriendShipMaintainanceComplete, TPvLkMBTaskEvent<TPvLkMBTaskFriendShipMaintainanceCompleteRec>)
    PV_MBTASK_SETTER(OnOrganizeFavouriteComplete, TPvLkMBTaskEvent<TPvLkMBTaskOrganizeFavouriteCompleteRec>)
    PV_MBTASK_SETTER(OnShowUserComplete, TPvLkMBTaskEvent<TPvLkMBTaskShowUserCompleteRec>)
    PV_MBTASK_SETTER(OnGetStatusGroupLatestIDComplete, TPvLkMBTaskEvent<TPvLkMBTaskGetStatusGroupLatestIDCompleteRec>)
    PV_MBTASK_SETTER(OnBlocksMaintainanceComplete, TPvLkMBTaskEvent<TPvLkMBTaskBlocksMaintainanceCompleteRec>)
    PV_MBTASK_SETTER(OnDeleteCommentComplete, TPvLkMBTaskEvent<TPvLkMBTaskDeleteCommentCompleteRec>)
    PV_MBTASK_SETTER(OnGetCommentsComplete, TPvLkMBTaskEvent<TPvLkMBTaskGetCommentsCompleteRec>)
    PV_MBTASK_SETTER(OnReplyCommentComplete, TPvLkMBTaskEvent<TPvLkMBTaskReplyCommentCompleteRec>)
    PV_MBTASK_SETTER(OnLoginComplete, TPvLkMBTaskEvent<TPvLkMBTaskLoginCompleteRec>)
    PV_MBTASK_SETTER(OnPrepareLoginComplete, TPvLkMBTaskEvent<TPvLkMBTaskPrepareLoginCompleteRec>)
#undef PV_MBTASK_SETTER
    void SetFlag(std::uint8_t flag) override { m_flag = flag; }

    // The manager's handlers: OnTaskFinished and the host kind first, the kind's own once prepared.
    void TakeFinishedHandler(const TPvLkMBTaskEventRec& events)
    {
        std::lock_guard lock(m_handlerLock);
        m_handlers.OnTaskFinished = events.OnTaskFinished;
        m_handlers.HostKind = events.HostKind;
        m_flag = events.HostKind;
    }
    void TakeKindHandlers(const TPvLkMBTaskEventRec& events)
    {
        std::lock_guard lock(m_handlerLock);
        switch (m_kind) {
        case kVerifyAccount: m_handlers.OnVerifyAccountComplete = events.OnVerifyAccountComplete; break;
        case kBackupUserGroup:
            m_handlers.OnBackupUserGroupComplete = events.OnBackupUserGroupComplete;
            m_handlers.OnBackupUserGroupProgress = events.OnBackupUserGroupProgress;
            break;
        case kBackupStatusGroup:
            m_handlers.OnBackupStatusGroupComplete = events.OnBackupStatusGroupComplete;
            m_handlers.OnBackupStatusGroupProgress = events.OnBackupStatusGroupProgress;
            break;
        case kPublishStatus: m_handlers.OnPublishStatusComplete = events.OnPublishStatusComplete; break;
        case kDeleteStatus: m_handlers.OnDeleteStatusComplete = events.OnDeleteStatusComplete; break;
        case kFriendShip: m_handlers.OnFriendShipMaintainanceComplete = events.OnFriendShipMaintainanceComplete; break;
        case kShowUser: m_handlers.OnShowUserComplete = events.OnShowUserComplete; break;
        case kOrganizeFavourite: m_handlers.OnOrganizeFavouriteComplete = events.OnOrganizeFavouriteComplete; break;
        case kLatestIds: m_handlers.OnGetStatusGroupLatestIDComplete = events.OnGetStatusGroupLatestIDComplete; break;
        case kBlocks: m_handlers.OnBlocksMaintainanceComplete = events.OnBlocksMaintainanceComplete; break;
        case kGetComments: m_handlers.OnGetCommentsComplete = events.OnGetCommentsComplete; break;
        case kReplyComment: m_handlers.OnReplyCommentComplete = events.OnReplyCommentComplete; break;
        case kDeleteComment: m_handlers.OnDeleteCommentComplete = events.OnDeleteCommentComplete; break;
        case kPrepareLogin: m_handlers.OnPrepareLoginComplete = events.OnPrepareLoginComplete; break;
        case kLogin: m_handlers.OnLoginComplete = events.OnLoginComplete; break;
        default: break;
        }
    }
    bool Prepared() const { return m_kind != 0; }

    // ---- prepare operations
    void GetPublicStatus(const TPvLkMBTGetPublicStatusRec& r) override
    {
        prepare(kGetPublicStatus, r.TaskAction, r.Service, loginInfo({}, {}, r.Service), [&] { m_publicReq = r; });
    }
    void GetUserStatus(const TPvLkMBTGetUserStatusRec& r) override
    {
        prepare(kGetUserStatus, r.TaskAction, r.Service, loginInfo(r.UserName, r.Password, r.Service),
                [&] { m_userStatusReq = r; });
    }
    void UpdateStatus(const TPvLkMBTUpdateStatusRec& r) override
    {
        prepare(kUpdateStatus, r.TaskAction, r.Service, loginInfo(r.UserName, r.Password, r.Service),
                [&] { m_updateReq = r; });
    }
    void VerifyCredentials(const TPvLkMBTVerifyCredentialsRec& r) override
    {
        prepare(kVerifyCredentials, r.TaskAction, r.Service, loginInfo(r.UserName, r.Password, r.Service),
                [&] { m_credentialsReq = r; });
    }
    void PrepareLogin(const TPvLkMBTaskPrepareLoginRec& r) override
    {
        prepare(kPrepareLogin, r.TaskAction, r.Service, accountInfo(r.Account, r.Service), [&] { m_prepareLoginReq = r; });
    }
    void Login(const TPvLkMBTaskLoginRec& r) override
    {
        prepare(kLogin, r.TaskAction, r.Service, accountInfo(r.Account, r.Service), [&] { m_loginReq = r; });
    }
    void VerifyAccount(const TPvLkMBTaskVerifyAccountRec& r) override
    {
        prepare(kVerifyAccount, r.TaskAction, r.Service, accountInfo(r.Account, r.Service), [&] { m_verifyReq = r; });
    }
    void BackupUserGroup(const TPvLkMBTaskBackupUserGroupRec& r) override
    {
        prepare(kBackupUserGroup, r.TaskAction, r.Service, accountInfo(r.Account, r.Service), [&] {
            m_userGroupReq = r;
            m_progress.AccountID = r.Account.AccountID;
            m_progress.Mode = r.Mode;
        });
    }
    void BackupStatusGroup(const TPvLkMBTaskBackupStatusGroupRec& r) override
    {
        prepare(kBackupStatusGroup, r.TaskAction, r.Service, accountInfo(r.Account, r.Service), [&] {
            m_statusGroupReq = r;
            m_progress.AccountID = r.Account.AccountID;
            m_progress.Mode = r.Group;
        });
    }
    void PublishStatus(const TPvLkMBTaskPublishStatusRec& r) override
    {
        prepare(kPublishStatus, r.TaskAction, r.Service, accountInfo(r.Account, r.Service), [&] { m_publishReq = r; });
    }
    void DeleteStatus(const TPvLkMBTaskDeleteStatusRec& r) override
    {
        prepare(kDeleteStatus, r.TaskAction, r.Service, accountInfo(r.Account, r.Service), [&] { m_deleteReq = r; });
    }
    void FriendShipMaintainance(const TPvLkMBTaskFriendShipMaintainanceRec& r) override
    {
        prepare(kFriendShip, r.TaskAction, r.Service, accountInfo(r.Account, r.Service), [&] { m_friendReq = r; });
    }
    void OrganizeFavourite(const TPvLkMBTaskOrganizeFavouriteRec& r) override
    {
        prepare(kOrganizeFavourite, r.TaskAction, r.Service, accountInfo(r.Account, r.Service),
                [&] { m_favouriteReq = r; });
    }
    void ShowUser(const TPvLkMBTaskShowUserRec& r) override
    {
        prepare(kShowUser, r.TaskAction, r.Service, accountInfo(r.Account, r.Service), [&] { m_showUserReq = r; });
    }
    void GetStatusGroupLatestID(const TPvLkMBTaskGetStatusGroupLatestIDRec& r) override
    {
        prepare(kLatestIds, r.TaskAction, r.Service, accountInfo(r.Account, r.Service), [&] { m_latestReq = r; });
    }
    void BlocksMaintainance(const TPvLkMBTaskBlocksMaintainanceRec& r) override
    {
        prepare(kBlocks, r.TaskAction, r.Service, accountInfo(r.Account, r.Service), [&] { m_blocksReq = r; });
    }
    void GetComments(const TPvLkMBTaskGetCommentsRec& r) override
    {
        prepare(kGetComments, r.TaskAction, r.Service, accountInfo(r.Account, r.Service), [&] { m_commentsReq = r; });
    }
    void ReplyComment(const TPvLkMBTaskReplyCommentRec& r) override
    {
        prepare(kReplyComment, r.TaskAction, r.Service, accountInfo(r.Account, r.Service), [&] { m_replyReq = r; });
    }
    void DeleteComment(const TPvLkMBTaskDeleteCommentRec& r) override
    {
        prepare(kDeleteComment, r.TaskAction, r.Service, accountInfo(r.Account, r.Service),
                [&] { m_deleteCommentReq = r; });
    }

protected:
    void* queryExtraInterface(const QUuid& id) override
    {
        if (id == IPvLkMicroBlogTask::iid())
            return static_cast<IPvLkMicroBlogTask*>(this);
        return TPvTaskThread::queryExtraInterface(id);
    }

    void Execute() override
    {
        SetThreadName(jobName());
        {
            std::lock_guard lock(m_lock);
            m_action.ThreadID = ThreadID();
            m_action.ExtraText = jobName();
        }
        if (Terminated()) {
            std::lock_guard lock(m_lock);
            recordAbort();
        } else {
            try {
                runJob();
            } catch (...) {
            }
        }
        TPvLkTaskActionRec finished;
        {
            std::lock_guard lock(m_lock);
            m_action.TaskState = 6;
            finished = m_action;
        }
        finished.TaskIntf = pv::IntfPtr<IInterface>(static_cast<IPvLkMicroBlogTask*>(this));
        callHandler(&Handlers::OnTaskFinished, finished);
    }

private:
    QString jobName() const { return QString::fromLatin1(kKindRows[m_kind].name); }

    // Under m_lock.
    void recordAbort()
    {
        m_action.TaskState = 12;
        SetAbortedStatus(m_action.ExecutionStatus);
    }

    template <class Prepare>
    void prepare(int kind, const TPvLkTaskActionRec& action, const TPvLkMicroBlogInfoRec& service,
                 const TPvLkMBMMicroBlogInfoRec& info, Prepare&& store)
    {
        try {
            // A task runs one job.
            if (m_kind != 0)
                return;
            TPvLkTaskActionRec started;
            {
                std::lock_guard lock(m_lock);
                m_action = action;
                m_action.ThreadID = ThreadID();
                m_action.TaskState = 5;
                m_action.ExecutionStatus = {};
                SetTaskID(m_action.JobID);
                m_kind = kind;
                m_action.OperationCode = kKindRows[kind].code;
                m_action.Description = QStringLiteral("%1 : %2").arg(jobName(), service.AccountText1);
                store();
                m_mapper->SetMicroBlogInfo(info);
                m_progress.TaskAction = m_action;
                m_action.TaskIntf = nullptr;
                started = m_action;
            }
            callHandlerOf(false, &Handlers::OnTaskFinished, started);
            if (kind <= kVerifyCredentials || !m_hold)
                Start();
        } catch (...) {
            // Nothing crosses the library border.
        }
    }

    // Calls a handler with its record; a handler's exception becomes the job's failure.
    template <class Member, class... Args>
    void callHandler(Member member, Args&... args)
    {
        callHandlerOf(true, member, args...);
    }
    // Before the job runs, a handler's exception is no outcome of the job: it only stays on this side.
    template <class Member, class... Args>
    void callHandlerOf(bool recordFailure, Member member, Args&... args)
    {
        std::decay_t<decltype(m_handlers.*member)> handler;
        {
            std::lock_guard lock(m_handlerLock);
            handler = m_handlers.*member;
        }
        if (!handler)
            return;
        try {
            handler(args...);
        } catch (...) {
            if (recordFailure)
                fail(caughtStatus());
        }
    }

    // Keeps the first failure of the job.
    void fail(const TPvLkExecutionStatusRec& status)
    {
        std::lock_guard lock(m_lock);
        if (m_action.ExecutionStatus.Success)
            m_action.ExecutionStatus = status;
    }
    void notAvailable(const char* operation)
    {
        fail({false, 128, {},
              QStringLiteral("The microblog operation %1 is not available.").arg(QString::fromLatin1(operation))});
    }
    void refuse(const QString& message) { fail({false, 0, QStringLiteral("EPvMicroBlogRequestError"), message}); }

    // After a mapper call: false (the mapper's status recorded) when it failed.
    bool succeeded()
    {
        if (!m_mapper->HasFailed())
            return true;
        TPvLkExecutionStatusRec status;
        m_mapper->GetExecutionStatus(status);
        fail(status);
        return false;
    }
    bool noFailure() const
    {
        std::lock_guard lock(m_lock);
        return m_action.ExecutionStatus.Success;
    }
    // A cancel between two calls stops the next one before it is sent.
    bool stopped() const { return Terminated(); }

    TPvJMBMUserNameInfoRec accountNames() const
    {
        switch (m_kind) {
        case kBackupUserGroup: return m_userGroupReq.Account.UserNames;
        case kBackupStatusGroup: return m_statusGroupReq.Account.UserNames;
        case kShowUser: return m_showUserReq.Account.UserNames;
        default: return {};
        }
    }
    TPvJMBMUserNameInfoRec targetOrAccount(const TPvJMBTUserNameInfoRec& target) const
    {
        return hasNames(target) ? target : accountNames();
    }

    void progressed(int& percent)
    {
        TPvLkMBTaskBackupProgressRec record;
        {
            std::lock_guard lock(m_lock);
            m_progress.Progress = percent;
            record = m_progress;
        }
        if (m_kind == kBackupUserGroup)
            callHandler(&Handlers::OnBackupUserGroupProgress, record, percent);
        else if (m_kind == kBackupStatusGroup)
            callHandler(&Handlers::OnBackupStatusGroupProgress, record, percent);
    }

    // Fills the completion's action part and fires its event.
    template <class Rec, class Member>
    void complete(Rec& record, Member member)
    {
        {
            std::lock_guard lock(m_lock);
            if (Terminated())
                recordAbort();
            record.TaskAction = m_action;
        }
        callHandler(member, record);
    }

    void runJob()
    {
        const bool backup = m_kind == kBackupUserGroup || m_kind == kBackupStatusGroup;
        if (backup) {
            if (m_action.ActionCode == 38 || m_action.ActionCode == 39) {
                sched_param param{};
                pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
            }
            m_mapper->SetOnProgress([this](int& percent) { progressed(percent); });
        }
        switch (m_kind) {
        case kGetPublicStatus: runStatusList(m_publicComplete, "GetPublicStatus", &Handlers::OnGetPublicStatusComplete); break;
        case kGetUserStatus: runStatusList(m_userStatusComplete, "GetUserStatus", &Handlers::OnGetUserStatusComplete); break;
        case kUpdateStatus: runUpdateStatus(); break;
        case kVerifyCredentials: runVerifyCredentials(); break;
        case kVerifyAccount: runVerifyAccount(); break;
        case kBackupUserGroup: runBackupUserGroup(); break;
        case kBackupStatusGroup: runBackupStatusGroup(); break;
        case kPublishStatus: runPublish(); break;
        case kDeleteStatus: runDeleteStatus(); break;
        case kFriendShip: runFriendShip(); break;
        case kShowUser: runShowUser(); break;
        case kOrganizeFavourite: runFavourite(); break;
        case kLatestIds: runLatestIds(); break;
        case kBlocks: runBlocks(); break;
        case kGetComments: runGetComments(); break;
        case kReplyComment: runReplyComment(); break;
        case kDeleteComment: runDeleteComment(); break;
        case kPrepareLogin: runPrepareLogin(); break;
        case kLogin: runLogin(); break;
        default: break;
        }
    }

    // Runs a job's mapper calls: an exception among them is its failure, not the thread's.
    template <class Calls>
    void guarded(Calls&& calls)
    {
        try {
            calls();
        } catch (...) {
            fail(caughtStatus());
        }
    }

    // ---- the job kinds

    template <class Rec, class Member>
    void runStatusList(Rec& done, const char* operation, Member member)
    {
        done = {};
        guarded([&] { notAvailable(operation); });
        done.Success = noFailure() ? 1 : 0;
        complete(done, member);
    }

    void runUpdateStatus()
    {
        TPvLkMBTUpdateStatusCompleteRec& done = m_updateComplete;
        done = {};
        done.Tag = m_updateReq.Tag;
        guarded([&] {
            if (stopped())
                return;
            TPvLkMBMUpdateStatusRec request;
            request.Text = m_updateReq.Text;
            request.Extra = m_updateReq.Extra;
            TPvLkMBMUpdateStatusResultRec result;
            m_mapper->UpdateStatus(request, result);
            if (succeeded())
                done.Status = simpleStatus(result.Status);
        });
        done.Success = noFailure() ? 1 : 0;
        complete(done, &Handlers::OnUpdateStatusComplete);
    }

    void runVerifyCredentials()
    {
        TPvLkMBTVerifyCredentialsCompleteRec& done = m_credentialsComplete;
        done = {};
        guarded([&] {
            if (stopped())
                return;
            TPvLkMBMVerifyCredentialsRec request;
            request.Extra = m_credentialsReq.Text;
            TPvLkMBMVerifyCredentialsResultRec result;
            m_mapper->VerifyCredentials(request, result);
            if (succeeded())
                done.Verified = result.Verified ? 1 : 0;
        });
        done.Success = noFailure() ? 1 : 0;
        complete(done, &Handlers::OnVerifyCredentialsComplete);
    }

    void runVerifyAccount()
    {
        TPvLkMBTaskVerifyAccountCompleteRec& done = m_verifyComplete;
        done = {};
        done.AccountID = m_verifyReq.Account.AccountID;
        done.ServiceCode = m_verifyReq.Service.ServiceCode;
        QString iconFolder;
        guarded([&] {
            if (stopped())
                return;
            TPvLkMBMVerifyCredentialsResultRec result;
            m_mapper->VerifyCredentials({}, result);
            if (!succeeded())
                return;
            done.Verified = result.Verified ? 1 : 0;
            if (!result.Verified)
                return;
            done.User = result.Profile.User;
            done.SiteIconFile = downloadSiteIcon(done.ServiceCode, iconFolder);
        });
        complete(done, &Handlers::OnVerifyAccountComplete);
        // The icon is the receiver's to copy during the event; its folder goes afterwards.
        if (!iconFolder.isEmpty())
            QDir(iconFolder).removeRecursively();
    }

    // A failed download changes nothing of the job's outcome.
    QString downloadSiteIcon(std::int32_t service, QString& folder)
    {
        const QString url = PvMicroBlogTask::SiteIconUrl(service);
        if (url.isEmpty() || stopped())
            return {};
        const QString made = TPvLibUtils::GetTempFileOrFolder(QStringLiteral("PvJ"), true);
        if (made.isEmpty() || made == QLatin1String("/"))
            return {};
        folder = made;
        const QString file = QDir(made).filePath(QStringLiteral("favicon.ico"));
        TPvLkExecutionStatusRec status;
        m_mapper->DownloadFile(url, file, status);
        return status.Success && QFileInfo(file).isFile() ? file : QString();
    }

    void runBackupUserGroup()
    {
        TPvLkMBTaskBackupUserGroupCompleteRec& done = m_userGroupComplete;
        const TPvLkMBTaskBackupUserGroupRec& r = m_userGroupReq;
        done = {};
        done.AccountID = r.Account.AccountID;
        done.ServiceCode = r.Service.ServiceCode;
        done.Users.Mode = r.Mode;
        guarded([&] {
            if (stopped())
                return;
            switch (r.Mode) {
            case 1: {
                TPvLkMBMShowUserRec request;
                request.Target = targetOrAccount(r.Target);
                TPvLkMBMShowUserResultRec result;
                m_mapper->ShowUser(request, result);
                if (succeeded() && !result.Profile.User.Id.isEmpty())
                    done.Users.Users.append(result.Profile.User);
                break;
            }
            case 2: notAvailable("GetFriends"); break;
            case 3: notAvailable("GetFollowers"); break;
            default: break;
            }
        });
        m_mapper->SetOnProgress({});
        complete(done, &Handlers::OnBackupUserGroupComplete);
    }

    void runBackupStatusGroup()
    {
        TPvLkMBTaskBackupStatusGroupCompleteRec& done = m_statusGroupComplete;
        const TPvLkMBTaskBackupStatusGroupRec& r = m_statusGroupReq;
        done = {};
        done.Group = r.Group;
        done.Account = r.Account;
        done.ServiceCode = r.Service.ServiceCode;
        static const char* const operations[] = {nullptr,          "GetUserStatus",     "GetFriendsStatus",
                                                 "GetRepliesStatus", "GetDirectMessages", "GetSpecUserStatus",
                                                 "GetFavoritesStatus", "GetComments"};
        // Any other group asks nothing and succeeds empty. A paging loop stopped by its request
        // guard ("Circle Count") ends here as this job's failure like any other.
        guarded([&] {
            if (r.Group >= 1 && r.Group <= 7 && !stopped())
                notAvailable(operations[r.Group]);
        });
        m_mapper->SetOnProgress({});
        complete(done, &Handlers::OnBackupStatusGroupComplete);
    }

    void runPublish()
    {
        TPvLkMBTaskPublishStatusCompleteRec& done = m_publishComplete;
        const TPvLkMBTaskPublishStatusRec& r = m_publishReq;
        done = {};
        done.AccountID = r.Account.AccountID;
        std::uint8_t mode = r.Mode;
        // A direct message only ever goes out as one: never turned into a public status.
        if (mode != 4 && mode != 3) {
            if (!hasNames(r.OtherUser))
                mode = 1;
            if (!r.ReplyToStatusId.isEmpty())
                mode = 2;
        }
        done.Mode = mode;
        guarded([&] {
            if (stopped())
                return;
            if (mode == 3) {
                done.Result = 1;
                if (!hasNames(r.OtherUser))
                    return refuse(QStringLiteral("A direct message needs a recipient."));
                if (!r.PictureFile.isEmpty())
                    return refuse(QStringLiteral("A direct message cannot carry a picture."));
                return notAvailable("SendDirectMessage");
            }
            if (!r.PictureFile.isEmpty() && m_mapper->IsPictureUploadSupported()) {
                if (!QFileInfo(r.PictureFile).isFile())
                    return refuse(QStringLiteral("The picture %1 cannot be read.").arg(r.PictureFile));
                return notAvailable("UpdateStatusWithPic");
            }
            switch (mode) {
            case 1: {
                TPvLkMBMUpdateStatusRec request;
                request.Text = r.Text;
                TPvLkMBMUpdateStatusResultRec result;
                m_mapper->UpdateStatus(request, result);
                if (succeeded()) {
                    done.Status = taskStatus(result.Status);
                    done.Poster = result.Status.User;
                    done.OtherUser = inReplyToUser(done.Status);
                }
                break;
            }
            case 2: notAvailable("UpdateReplierStatus"); break;
            case 4: notAvailable("UpdateRetweetStatus"); break;
            case 5:
                done.Result = 2;
                notAvailable("ReplyComment");
                break;
            default: refuse(QStringLiteral("Unknown publishing mode %1.").arg(mode)); break;
            }
        });
        if (done.Poster.Id.isEmpty() || done.Poster.UserName.isEmpty()) {
            done.Poster.Id = r.Account.UserNames.UserId;
            done.Poster.UserName = r.Account.UserNames.UserName;
            done.Poster.NickName = r.Account.UserNames.ScreenName;
        }
        complete(done, &Handlers::OnPublishStatusComplete);
    }

    void runDeleteStatus()
    {
        TPvLkMBTaskDeleteStatusCompleteRec& done = m_deleteComplete;
        const TPvLkMBTaskDeleteStatusRec& r = m_deleteReq;
        done = {};
        done.AccountID = r.Account.AccountID;
        done.Flag = r.Flag;
        done.Mode = r.Mode;
        guarded([&] {
            if (stopped())
                return;
            switch (r.Mode) {
            case 1: {
                TPvLkMBMDestroyStatusRec request;
                request.Id = r.Id;
                request.Kind = r.Kind;
                TPvLkMBMDestroyStatusResultRec result;
                m_mapper->DestroyStatus(request, result);
                if (succeeded()) {
                    done.Status = taskStatus(result.Status);
                    done.User = result.Status.User;
                    done.Deleted = result.Deleted;
                }
                break;
            }
            case 2: notAvailable("DestroyDirectMessasge"); break;
            case 3: notAvailable("DeleteComment"); break;
            default: refuse(QStringLiteral("Unknown delete mode %1.").arg(r.Mode)); break;
            }
        });
        if (r.Mode != 3 && done.Status.Id.isEmpty())
            done.Status.Id = r.Id;
        complete(done, &Handlers::OnDeleteStatusComplete);
    }

    void runFriendShip()
    {
        TPvLkMBTaskFriendShipMaintainanceCompleteRec& done = m_friendComplete;
        const TPvLkMBTaskFriendShipMaintainanceRec& r = m_friendReq;
        done = {};
        done.Mode = r.Mode;
        done.AccountID = r.Account.AccountID;
        done.ServiceCode = r.Service.ServiceCode;
        guarded([&] {
            if (stopped())
                return;
            static const char* const operations[] = {nullptr, "FriendShipCreate", "FriendShipDestroy",
                                                     "FriendShipExists"};
            if (r.Mode >= 1 && r.Mode <= 3)
                notAvailable(operations[r.Mode]);
            else
                refuse(QStringLiteral("Unknown friendship mode %1.").arg(r.Mode));
        });
        complete(done, &Handlers::OnFriendShipMaintainanceComplete);
    }

    void runShowUser()
    {
        TPvLkMBTaskShowUserCompleteRec& done = m_showUserComplete;
        const TPvLkMBTaskShowUserRec& r = m_showUserReq;
        done = {};
        done.AccountID = r.Account.AccountID;
        done.ServiceCode = r.Service.ServiceCode;
        done.Tag1 = r.Tag1;
        done.Tag2 = r.Tag2;
        guarded([&] {
            if (stopped())
                return;
            const bool anyTarget = hasNames(r.Target) || !r.Target.ScreenName.isEmpty();
            TPvLkMBMShowUserRec request;
            request.Target = anyTarget ? r.Target : r.Account.UserNames;
            TPvLkMBMShowUserResultRec result;
            m_mapper->ShowUser(request, result);
            if (succeeded())
                done.User = result.Profile.User;
        });
        complete(done, &Handlers::OnShowUserComplete);
    }

    void runFavourite()
    {
        TPvLkMBTaskOrganizeFavouriteCompleteRec& done = m_favouriteComplete;
        done = {};
        done.Mode = m_favouriteReq.Mode;
        done.AccountID = m_favouriteReq.Account.AccountID;
        guarded([&] {
            if (stopped())
                return;
            if (done.Mode == 1 || done.Mode == 2)
                notAvailable(done.Mode == 1 ? "FavoritesCreate" : "FavoritesDestroy");
            else
                refuse(QStringLiteral("Unknown favourite mode %1.").arg(done.Mode));
        });
        complete(done, &Handlers::OnOrganizeFavouriteComplete);
    }

    void runLatestIds()
    {
        TPvLkMBTaskGetStatusGroupLatestIDCompleteRec& done = m_latestComplete;
        done = {};
        done.AccountID = m_latestReq.Account.AccountID;
        done.ServiceCode = m_latestReq.Service.ServiceCode;
        struct GroupCall {
            std::uint8_t bit;
            const char* operation;
        };
        static const GroupCall calls[] = {{4, "GetFriendsStatus"},
                                          {2, "GetUserStatus"},
                                          {8, "GetRepliesStatus"},
                                          {16, "GetDirectMessages"},
                                          {64, "GetFavoritesStatus"}};
        for (const auto& call : calls) {
            // A failed group does not stop the next.
            if ((m_latestReq.Groups & call.bit) != 0 && !stopped())
                guarded([&] { notAvailable(call.operation); });
        }
        complete(done, &Handlers::OnGetStatusGroupLatestIDComplete);
    }

    void runBlocks()
    {
        TPvLkMBTaskBlocksMaintainanceCompleteRec& done = m_blocksComplete;
        done = {};
        done.Mode = m_blocksReq.Mode;
        done.AccountID = m_blocksReq.Account.AccountID;
        done.ServiceCode = m_blocksReq.Service.ServiceCode;
        guarded([&] {
            if (stopped())
                return;
            if (done.Mode == 1 || done.Mode == 2)
                notAvailable(done.Mode == 1 ? "BlocksCreate" : "BlocksDestroy");
            else
                refuse(QStringLiteral("Unknown block mode %1.").arg(done.Mode));
        });
        complete(done, &Handlers::OnBlocksMaintainanceComplete);
    }

    void runGetComments()
    {
        TPvLkMBTaskGetCommentsCompleteRec& done = m_commentsComplete;
        done = {};
        done.Tag = m_commentsReq.Tag;
        done.AccountID = m_commentsReq.Account.AccountID;
        guarded([&] {
            if (!stopped())
                notAvailable("GetComments");
        });
        complete(done, &Handlers::OnGetCommentsComplete);
    }

    void runReplyComment()
    {
        TPvLkMBTaskReplyCommentCompleteRec& done = m_replyComplete;
        done = {};
        done.AccountID = m_replyReq.Account.AccountID;
        done.Tag = m_replyReq.Tag;
        guarded([&] {
            if (!stopped())
                notAvailable("ReplyComment");
        });
        complete(done, &Handlers::OnReplyCommentComplete);
    }

    void runDeleteComment()
    {
        TPvLkMBTaskDeleteCommentCompleteRec& done = m_deleteCommentComplete;
        done = {};
        done.AccountID = m_deleteCommentReq.Account.AccountID;
        guarded([&] {
            if (!stopped())
                notAvailable("DeleteComment");
        });
        complete(done, &Handlers::OnDeleteCommentComplete);
    }

    void runPrepareLogin()
    {
        TPvLkMBTaskPrepareLoginCompleteRec& done = m_prepareLoginComplete;
        done = {};
        done.AccountID = m_prepareLoginReq.Account.AccountID;
        done.ServiceCode = m_prepareLoginReq.Service.ServiceCode;
        guarded([&] {
            if (!stopped())
                notAvailable("PrepareLogin");
        });
        complete(done, &Handlers::OnPrepareLoginComplete);
    }

    void runLogin()
    {
        TPvLkMBTaskLoginCompleteRec& done = m_loginComplete;
        done = {};
        done.AccountID = m_loginReq.Account.AccountID;
        done.ServiceCode = m_loginReq.Service.ServiceCode;
        guarded([&] {
            if (!stopped())
                notAvailable("Login");
        });
        complete(done, &Handlers::OnLoginComplete);
    }

    const pv::IntfPtr<IPvLkMicroBlogMapper> m_mapper;
    const bool m_hold;
    std::atomic<int> m_kind{0};
    std::atomic<std::uint8_t> m_flag{0};

    // Guards the action record: Cancel writes it from another thread while the job runs.
    mutable std::mutex m_lock;
    TPvLkTaskActionRec m_action;
    TPvLkMBTaskBackupProgressRec m_progress;

    std::mutex m_handlerLock;
    Handlers m_handlers;

    // One request and one completion per kind; only the prepared kind's are used.
    TPvLkMBTGetPublicStatusRec m_publicReq;
    TPvLkMBTGetPublicStatusCompleteRec m_publicComplete;
    TPvLkMBTGetUserStatusRec m_userStatusReq;
    TPvLkMBTGetUserStatusCompleteRec m_userStatusComplete;
    TPvLkMBTUpdateStatusRec m_updateReq;
    TPvLkMBTUpdateStatusCompleteRec m_updateComplete;
    TPvLkMBTVerifyCredentialsRec m_credentialsReq;
    TPvLkMBTVerifyCredentialsCompleteRec m_credentialsComplete;
    TPvLkMBTaskVerifyAccountRec m_verifyReq;
    TPvLkMBTaskVerifyAccountCompleteRec m_verifyComplete;
    TPvLkMBTaskBackupUserGroupRec m_userGroupReq;
    TPvLkMBTaskBackupUserGroupCompleteRec m_userGroupComplete;
    TPvLkMBTaskBackupStatusGroupRec m_statusGroupReq;
    TPvLkMBTaskBackupStatusGroupCompleteRec m_statusGroupComplete;
    TPvLkMBTaskPublishStatusRec m_publishReq;
    TPvLkMBTaskPublishStatusCompleteRec m_publishComplete;
    TPvLkMBTaskDeleteStatusRec m_deleteReq;
    TPvLkMBTaskDeleteStatusCompleteRec m_deleteComplete;
    TPvLkMBTaskFriendShipMaintainanceRec m_friendReq;
    TPvLkMBTaskFriendShipMaintainanceCompleteRec m_friendComplete;
    TPvLkMBTaskShowUserRec m_showUserReq;
    TPvLkMBTaskShowUserCompleteRec m_showUserComplete;
    TPvLkMBTaskOrganizeFavouriteRec m_favouriteReq;
    TPvLkMBTaskOrganizeFavouriteCompleteRec m_favouriteComplete;
    TPvLkMBTaskGetStatusGroupLatestIDRec m_latestReq;
    TPvLkMBTaskGetStatusGroupLatestIDCompleteRec m_latestComplete;
    TPvLkMBTaskBlocksMaintainanceRec m_blocksReq;
    TPvLkMBTaskBlocksMaintainanceCompleteRec m_blocksComplete;
    TPvLkMBTaskGetCommentsRec m_commentsReq;
    TPvLkMBTaskGetCommentsCompleteRec m_commentsComplete;
    TPvLkMBTaskReplyCommentRec m_replyReq;
    TPvLkMBTaskReplyCommentCompleteRec m_replyComplete;
    TPvLkMBTaskDeleteCommentRec m_deleteCommentReq;
    TPvLkMBTaskDeleteCommentCompleteRec m_deleteCommentComplete;
    TPvLkMBTaskPrepareLoginRec m_prepareLoginReq;
    TPvLkMBTaskPrepareLoginCompleteRec m_prepareLoginComplete;
    TPvLkMBTaskLoginRec m_loginReq;
    TPvLkMBTaskLoginCompleteRec m_loginComplete;
};

} // namespace

} // namespace PvMicroBlogTask

pv::IntfPtr<IPvLkMicroBlogTask> NewMicroBlogTask(pv::IntfPtr<IPvLkMicroBlogMapper> mapper)
{
    return pv::IntfPtr<IPvLkMicroBlogTask>(new PvMicroBlogTask::TPvLkMicroBlogTaskClass(mapper, false));
}

pv::IntfPtr<IPvLkMicroBlogTask> StartMicroBlogTask(const TPvLkMBTaskEventRec& events,
                                                   const std::function<void(IPvLkMicroBlogTask&)>& prepare)
{
    auto* task = new PvMicroBlogTask::TPvLkMicroBlogTaskClass({}, true);
    pv::IntfPtr<IPvLkMicroBlogTask> intf(task);
    task->TakeFinishedHandler(events);
    if (prepare)
        prepare(*intf);
    task->TakeKindHandlers(events);
    if (task->Prepared())
        intf->Start();
    return intf;
}
