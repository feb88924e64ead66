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

// A direct message as a status: its creation time, id and text.
TPvLkMBTaskStatusRec messageStatus(const TPvLkMBMDirectMessageInfoRec& message)
{
    TPvLkMBTaskStatusRec status;
    status.CreatedAt = message.CreatedAt;
    status.Id = message.Id;
    status.Text = message.Text;
    return status;
}

TPvLkMBTBasicCommentRec basicComment(const TPvLkMBMBasicCommentRec& from)
{
    TPvLkMBTBasicCommentRec to;
    to.CreatedAt = from.CreatedAt;
    to.Id = from.Id;
    to.Text = from.Text;
    to.Source = from.Source;
    to.Favorited = from.Favorited;
    to.Truncated = from.Truncated;
    to.User = from.User;
    return to;
}

// The commented status keeps neither its retweet part nor its HTML text and picture addresses.
TPvLkMBTCommentInfoRec taskComment(const TPvLkMBMCommentInfoRec& from)
{
    TPvLkMBTCommentInfoRec to;
    static_cast<TPvLkMBTaskRetweetStatusRec&>(to.Status) = statusPart(from.Status);
    to.Status.HtmlText.clear();
    to.Status.ThumbnailPic.clear();
    to.Status.MiddlePic.clear();
    to.Status.OriginalPic.clear();
    to.User = from.Status.User;
    to.ReplyComment = basicComment(from.ReplyComment);
    to.Comment = basicComment(from.Comment);
    return to;
}

TPvLkMBTaskUserRec namesUser(const TPvJMBTUserNameInfoRec& names)
{
    TPvLkMBTaskUserRec user;
    user.Id = names.UserId;
    user.UserName = names.UserName;
    user.NickName = names.ScreenName;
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
        case kGetPublicStatus: runPublicStatus(); break;
        case kGetUserStatus: runUserStatus(); break;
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
    void completeSimpleList(Rec& done, const TPvLkMBMStatusListResultRec& result, bool ok, Member member)
    {
        if (ok)
            for (const auto& status : result.Statuses)
                done.Statuses.append(simpleStatus(status));
        done.Success = noFailure() ? 1 : 0;
        complete(done, member);
    }

    void runPublicStatus()
    {
        TPvLkMBTGetPublicStatusCompleteRec& done = m_publicComplete;
        done = {};
        TPvLkMBMGetPublicStatusResultRec result;
        bool ok = false;
        guarded([&] {
            if (stopped())
                return;
            TPvLkMBMGetPublicStatusRec request;
            request.Extra = m_publicReq.Text;
            request.Count = m_publicReq.Value1;
            request.Param1 = m_publicReq.Value2;
            m_mapper->GetPublicStatus(request, result);
            ok = succeeded();
        });
        completeSimpleList(done, result, ok, &Handlers::OnGetPublicStatusComplete);
    }

    void runUserStatus()
    {
        TPvLkMBTGetUserStatusCompleteRec& done = m_userStatusComplete;
        done = {};
        TPvLkMBMGetUserStatusResultRec result;
        bool ok = false;
        guarded([&] {
            if (stopped())
                return;
            TPvLkMBMGetUserStatusRec request;
            request.Extra = m_userStatusReq.UserId;
            m_mapper->GetUserStatus(request, result);
            ok = succeeded();
        });
        completeSimpleList(done, result, ok, &Handlers::OnGetUserStatusComplete);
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
            case 2:
            case 3: {
                TPvLkMBMUserListRequestRec request;
                request.Target = targetOrAccount(r.Target);
                request.Count = r.Value;
                TPvLkMBMUserListResultRec result;
                if (r.Mode == 2) {
                    TPvLkMBMGetFriendsResultRec friends;
                    m_mapper->GetFriends({request}, friends);
                    result = friends;
                } else {
                    TPvLkMBMGetFollowersResultRec followers;
                    m_mapper->GetFollowers({request}, followers);
                    result = followers;
                }
                if (succeeded())
                    for (const auto& user : result.Users)
                        done.Users.Users.append(user.User);
                break;
            }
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
        TPvLkMBMListRequestRec list;
        list.SinceId = r.SinceId;
        list.SinceDate = r.SinceDate;
        list.Count = r.Count;
        list.Param1 = r.Value1;
        list.Param2 = r.Value2;
        list.Flag = r.Flag;
        // A listing that failed part-way still hands over what it read, with its failure; its
        // newest id is kept back so that no later backup starts past the pages it missed.
        const auto takeStatuses = [&](const TPvLkMBMStatusListResultRec& result) {
            const bool ok = succeeded();
            done.Statuses.reserve(done.Statuses.size() + result.Statuses.size());
            done.Posters.reserve(done.Posters.size() + result.Statuses.size());
            for (const auto& status : result.Statuses) {
                done.Statuses.append(taskStatus(status));
                done.Posters.append(status.User);
            }
            if (ok) {
                done.NewestId = result.NewestId;
                done.NewestCreatedAt = result.NewestCreatedAt;
            }
        };
        // Any other group asks nothing and succeeds empty. A paging loop stopped by its request
        // guard ("Circle Count") ends here as this job's failure like any other.
        guarded([&] {
            if (stopped())
                return;
            switch (r.Group) {
            case 1: {
                TPvLkMBMGetUserStatusResultRec result;
                m_mapper->GetUserStatus({list}, result);
                takeStatuses(result);
                break;
            }
            case 2: {
                TPvLkMBMGetFriendsStatusResultRec result;
                m_mapper->GetFriendsStatus({list}, result);
                takeStatuses(result);
                break;
            }
            case 3: {
                TPvLkMBMGetRepliesStatusResultRec result;
                m_mapper->GetRepliesStatus({list}, result);
                takeStatuses(result);
                break;
            }
            case 4: {
                TPvLkMBMGetDirectMessagesResultRec result;
                m_mapper->GetDirectMessages({list}, result);
                const bool ok = succeeded();
                for (const auto& message : result.Messages) {
                    done.Statuses.append(messageStatus(message));
                    done.Posters.append(message.Sender);
                    done.Recipients.append(message.Recipient);
                }
                if (ok) {
                    done.NewestId = result.NewestId;
                    done.NewestCreatedAt = result.NewestCreatedAt;
                }
                break;
            }
            case 5: {
                TPvLkMBMGetSpecUserStatusRec request;
                static_cast<TPvLkMBMListRequestRec&>(request) = list;
                request.Target = targetOrAccount(r.Target);
                TPvLkMBMGetSpecUserStatusResultRec result;
                m_mapper->GetSpecUserStatus(request, result);
                takeStatuses(result);
                break;
            }
            case 6: {
                TPvLkMBMGetFavoritesStatusResultRec result;
                m_mapper->GetFavoritesStatus({list}, result);
                takeStatuses(result);
                break;
            }
            case 7: {
                TPvLkMBMGetCommentsRec request;
                request.SinceId = r.SinceId;
                request.SinceDate = r.SinceDate;
                request.Count = r.Count;
                TPvLkMBMGetCommentsResultRec result;
                m_mapper->GetComments(request, result);
                const bool ok = succeeded();
                for (const auto& comment : result.Comments)
                    done.Comments.append(taskComment(comment));
                if (ok) {
                    done.NewestId = result.NewestId;
                    done.NewestCreatedAt = result.NewestCreatedAt;
                }
                break;
            }
            default: break;
            }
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
        const std::int32_t service = r.Service.ServiceCode;
        const auto takeStatus = [&](const TPvLkMBMStatusRec& status) {
            done.Status = taskStatus(status);
            done.Poster = status.User;
            done.OtherUser = inReplyToUser(done.Status);
        };
        guarded([&] {
            if (stopped())
                return;
            if (mode == 3) {
                done.Result = 1;
                if (!hasNames(r.OtherUser))
                    return refuse(QStringLiteral("A direct message needs a recipient."));
                if (!r.PictureFile.isEmpty())
                    return refuse(QStringLiteral("A direct message cannot carry a picture."));
                TPvLkMBMSendDirectMessageRec request;
                request.Recipient = r.OtherUser;
                request.Text = r.Text;
                request.InReplyToId = r.ReplyToStatusId;
                TPvLkMBMSendDirectMessageResultRec result;
                m_mapper->SendDirectMessage(request, result);
                if (succeeded()) {
                    done.Status = messageStatus(result.Message);
                    done.Poster = result.Message.Sender;
                    done.OtherUser = namesUser(r.OtherUser);
                }
                return;
            }
            if (!r.PictureFile.isEmpty() && m_mapper->IsPictureUploadSupported()) {
                if (!QFileInfo(r.PictureFile).isFile())
                    return refuse(QStringLiteral("The picture %1 cannot be read.").arg(r.PictureFile));
                TPvLkMBMUpdateStatusWithPicRec request;
                request.Text = r.Text;
                request.PicturePath = r.PictureFile;
                request.PictureFileName = QFileInfo(r.PictureFile).fileName();
                request.ContentType = PictureContentType(r.PictureFile);
                TPvLkMBMUpdateStatusWithPicResultRec result;
                m_mapper->UpdateStatusWithPic(request, result);
                if (succeeded())
                    takeStatus(result.Status);
                return;
            }
            switch (mode) {
            case 1: {
                TPvLkMBMUpdateStatusRec request;
                request.Text = r.Text;
                TPvLkMBMUpdateStatusResultRec result;
                m_mapper->UpdateStatus(request, result);
                if (succeeded())
                    takeStatus(result.Status);
                break;
            }
            case 2: {
                TPvLkMBMUpdateReplierStatusRec request;
                request.RepliedUser = r.OtherUser;
                request.InReplyToStatusId = r.ReplyToStatusId;
                request.CommentId = r.SecondId;
                request.Text = r.Text;
                TPvLkMBMUpdateReplierStatusResultRec result;
                m_mapper->UpdateReplierStatus(request, result);
                if (!succeeded())
                    break;
                done.Result = result.Kind;
                TPvLkMBMStatusRec status = result.Status;
                if (status.InReplyToStatusId.isEmpty()) {
                    const bool byStatus = service == 8 || service == 9 || service == 12;
                    status.InReplyToStatusId = byStatus && !r.SecondId.isEmpty() ? r.SecondId : r.ReplyToStatusId;
                    status.InReplyToUserId = r.OtherUser.UserId;
                    status.InReplyToUserName = r.OtherUser.UserName;
                    status.InReplyToNickName = r.OtherUser.ScreenName;
                }
                takeStatus(status);
                if (done.OtherUser.Id.isEmpty() || done.OtherUser.UserName.isEmpty())
                    done.OtherUser = namesUser(r.OtherUser);
                break;
            }
            case 4: {
                TPvLkMBMUpdateRetweetStatusRec request;
                request.User = r.OtherUser;
                request.RetweetedStatusId = r.ReplyToStatusId;
                request.Text = r.Text;
                TPvLkMBMUpdateRetweetStatusResultRec result;
                m_mapper->UpdateRetweetStatus(request, result);
                if (succeeded())
                    takeStatus(result.Status);
                break;
            }
            case 5: {
                done.Result = 2;
                TPvLkMBMReplyCommentRec request;
                request.StatusId = r.CommentedStatusId;
                request.CommentId = r.SecondId;
                request.Text = r.Text;
                TPvLkMBMReplyCommentResultRec result;
                m_mapper->ReplyComment(request, result);
                if (succeeded())
                    done.Comment = taskComment(result.Comment);
                break;
            }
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
            case 2: {
                TPvLkMBMDestroyDirectMessasgeRec request;
                request.Id = r.Id;
                TPvLkMBMDestroyDirectMessasgeResultRec result;
                m_mapper->DestroyDirectMessasge(request, result);
                if (succeeded()) {
                    done.Status = messageStatus(result.Message);
                    done.Status.InReplyToUserName = result.Message.RecipientUserName;
                    done.Status.InReplyToNickName = result.Message.RecipientNickName;
                    done.User = result.Message.Sender;
                    done.Deleted = result.Deleted;
                }
                break;
            }
            case 3: {
                TPvLkMBMDeleteCommentRec request;
                request.Id = r.Id;
                TPvLkMBMDeleteCommentResultRec result;
                m_mapper->DeleteComment(request, result);
                if (succeeded()) {
                    done.Comment = taskComment(result.Comment);
                    done.Deleted = result.Deleted;
                }
                break;
            }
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
            if (!hasNames(r.Target) && r.Target.ScreenName.isEmpty())
                return refuse(QStringLiteral("The friendship request names no user."));
            switch (r.Mode) {
            case 1: {
                TPvLkMBMFriendShipCreateRec request;
                request.Target = r.Target;
                request.Option = r.Option;
                TPvLkMBMFriendShipCreateResultRec result;
                m_mapper->FriendShipCreate(request, result);
                done.Result = result.Relation; // also after a failure
                if (succeeded())
                    done.User = result.User.User;
                break;
            }
            case 2: {
                TPvLkMBMFriendShipDestroyRec request;
                request.Target = r.Target;
                TPvLkMBMFriendShipDestroyResultRec result;
                m_mapper->FriendShipDestroy(request, result);
                if (succeeded())
                    done.User = result.User.User;
                break;
            }
            case 3: {
                TPvLkMBMFriendShipExistsRec request;
                request.UserA = r.Account.UserNames;
                request.UserB = r.Target;
                TPvLkMBMFriendShipExistsResultRec result;
                m_mapper->FriendShipExists(request, result);
                if (succeeded())
                    done.Exists = result.Exists;
                break;
            }
            default: refuse(QStringLiteral("Unknown friendship mode %1.").arg(r.Mode)); break;
            }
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
            TPvLkMBMItemIdRequestRec request;
            request.Id = m_favouriteReq.StatusId;
            TPvLkMBMStatusRec status;
            if (done.Mode == 1) {
                TPvLkMBMFavoritesCreateResultRec result;
                m_mapper->FavoritesCreate({request}, result);
                status = result.Status;
            } else if (done.Mode == 2) {
                TPvLkMBMFavoritesDestroyResultRec result;
                m_mapper->FavoritesDestroy({request}, result);
                status = result.Status;
            } else {
                return refuse(QStringLiteral("Unknown favourite mode %1.").arg(done.Mode));
            }
            if (succeeded()) {
                done.Status = taskStatus(status);
                done.User = status.User;
            }
        });
        complete(done, &Handlers::OnOrganizeFavouriteComplete);
    }

    void runLatestIds()
    {
        TPvLkMBTaskGetStatusGroupLatestIDCompleteRec& done = m_latestComplete;
        done = {};
        done.AccountID = m_latestReq.Account.AccountID;
        done.ServiceCode = m_latestReq.Service.ServiceCode;
        TPvLkMBMListRequestRec newest;
        newest.Count = 1;
        const auto add = [&](std::uint8_t group, const TPvLkMBMStatusListResultRec& result) {
            if (succeeded() && !result.Statuses.isEmpty() && !result.Statuses.first().Id.isEmpty())
                done.Entries.append({group, taskStatus(result.Statuses.first())});
        };
        const std::uint8_t groups = m_latestReq.Groups;
        // In this order; a failed group does not stop the next.
        if ((groups & 4) != 0 && !stopped())
            guarded([&] {
                TPvLkMBMGetFriendsStatusResultRec result;
                m_mapper->GetFriendsStatus({newest}, result);
                add(2, result);
            });
        if ((groups & 2) != 0 && !stopped())
            guarded([&] {
                TPvLkMBMGetUserStatusResultRec result;
                m_mapper->GetUserStatus({newest}, result);
                add(1, result);
            });
        if ((groups & 8) != 0 && !stopped())
            guarded([&] {
                TPvLkMBMGetRepliesStatusResultRec result;
                m_mapper->GetRepliesStatus({newest}, result);
                add(3, result);
            });
        if ((groups & 16) != 0 && !stopped())
            guarded([&] {
                TPvLkMBMGetDirectMessagesResultRec result;
                m_mapper->GetDirectMessages({newest}, result);
                if (succeeded() && !result.Messages.isEmpty() && !result.Messages.first().Id.isEmpty())
                    done.Entries.append({4, messageStatus(result.Messages.first())});
            });
        if ((groups & 64) != 0 && !stopped())
            guarded([&] {
                TPvLkMBMGetFavoritesStatusResultRec result;
                m_mapper->GetFavoritesStatus({newest}, result);
                add(6, result);
            });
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
            TPvLkMBMItemIdRequestRec request;
            request.Id = m_blocksReq.UserId;
            TPvLkMBMBlocksResultRec answer;
            if (done.Mode == 1) {
                TPvLkMBMBlocksCreateResultRec result;
                m_mapper->BlocksCreate({request}, result);
                answer = result;
            } else if (done.Mode == 2) {
                TPvLkMBMBlocksDestroyResultRec result;
                m_mapper->BlocksDestroy({request}, result);
                answer = result;
            } else {
                return refuse(QStringLiteral("Unknown block mode %1.").arg(done.Mode));
            }
            if (succeeded()) {
                done.Result = answer.Success;
                done.User = answer.Profile.User;
            }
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
            if (stopped())
                return;
            TPvLkMBMGetCommentsRec request;
            request.SinceId = m_commentsReq.SinceId;
            request.SinceDate = m_commentsReq.SinceDate;
            request.Count = m_commentsReq.Count;
            TPvLkMBMGetCommentsResultRec result;
            m_mapper->GetComments(request, result);
            if (!succeeded())
                return;
            done.NewestId = result.NewestId;
            done.NewestCreatedAt = result.NewestCreatedAt;
            for (const auto& comment : result.Comments)
                done.Comments.append(taskComment(comment));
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
            if (stopped())
                return;
            TPvLkMBMReplyCommentRec request;
            request.StatusId = m_replyReq.StatusId;
            request.CommentId = m_replyReq.CommentId;
            request.Text = m_replyReq.Text;
            TPvLkMBMReplyCommentResultRec result;
            m_mapper->ReplyComment(request, result);
            if (succeeded())
                done.Comment = taskComment(result.Comment);
        });
        complete(done, &Handlers::OnReplyCommentComplete);
    }

    void runDeleteComment()
    {
        TPvLkMBTaskDeleteCommentCompleteRec& done = m_deleteCommentComplete;
        done = {};
        done.AccountID = m_deleteCommentReq.Account.AccountID;
        guarded([&] {
            if (stopped())
                return;
            TPvLkMBMDeleteCommentRec request;
            request.Id = m_deleteCommentReq.CommentId;
            TPvLkMBMDeleteCommentResultRec result;
            m_mapper->DeleteComment(request, result);
            if (succeeded()) {
                done.Comment = taskComment(result.Comment);
                done.Deleted = result.Deleted;
            }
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
            if (stopped())
                return;
            TPvLkMBMPrepareLoginResultRec result;
            m_mapper->PrepareLogin(result);
            if (!succeeded())
                return;
            done.RequestToken = result.RequestToken;
            done.RequestTokenSecret = result.RequestTokenSecret;
            done.SignInUrl = result.AuthorizeUrl;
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
            if (stopped())
                return;
            TPvLkMBMLoginRec request;
            request.RequestToken = m_loginReq.RequestToken;
            request.RequestTokenSecret = m_loginReq.RequestTokenSecret;
            request.Verifier = m_loginReq.Verifier;
            TPvLkMBMLoginResultRec result;
            m_mapper->Login(request, result);
            if (!succeeded())
                return;
            done.OAuthToken = result.AccessToken;
            done.OAuthTokenSecret = result.AccessTokenSecret;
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
