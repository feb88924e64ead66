/*
 * Runs one microblog job on a thread of its own. A prepare operation stores the request, gives the
 * account to the mapper, reports the start through OnTaskFinished and starts the thread, unless
 * the starter still has handlers to add. Execute then picks the kind's run method from the job
 * table, lets it make its mapper calls into a completion record, fires the kind's event and ends
 * with a second OnTaskFinished. One lock guards the action record and another the handlers; the
 * first failure is kept, and exceptions of the calls or handlers are turned into status.
 */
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

// The service code and the built-in address that applies when no setting replaces it.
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

// Derives the type from the file name alone; the content is never opened. A name without an
// extension ends at application/octet-stream.
QString PictureContentType(const QString& fileName)
{
    // The suffix is what follows the last dot, in lower case: "trip.2.JPEG" gives "jpeg", which
    // the next lines fold to "jpg" before the lookup.
    QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("jpeg") || ext == QLatin1String("jpe"))
        ext = QStringLiteral("jpg");
    const QString type = ext.isEmpty() ? QString() : TPvLibUtils::GetContentTypeByExt(ext);
    // The lookup answers its first row, "text/css", for an extension it does not know.
    if (type.isEmpty() || (type == QLatin1String("text/css") && ext != QLatin1String("css")))
        return QStringLiteral("application/octet-stream");
    // A real "css" extension passes the test above and keeps text/css; an unknown one such as
    // "zzz" has already been caught there.
    return type;
}

// Settings are consulted only for services in the table. An unlisted code gives an empty address
// even if a setting exists for it, and callers take empty as no icon.
QString SiteIconUrl(std::int32_t service)
{
    for (const auto& row : kSiteIconRows) {
        if (row.service != service)
            continue;
        // For service 8 the key is "SiteIcon8". A value of nothing but spaces counts as unset
        // because of the trim, so the built-in address is used.
        const QString stored = TPvMicroBlogApiSettings().Value(QStringLiteral("SiteIcon%1").arg(service)).trimmed();
        return stored.isEmpty() ? QString::fromLatin1(row.url) : stored;
    }
    return {};
}

namespace {

// The name labels the thread and the job's description; the code goes into the action record as
// its operation code.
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

// The values index kKindRows, so both lists must keep the same order. The codes there do not
// follow the order (kind 12 has 87, kind 13 has 86) and cannot be computed from the kind. The four
// kinds up to kVerifyCredentials must also stay in front, because prepare compares against that
// limit.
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

// The job kinds: X(kind, prepare operation, record prefix). A kind's request record is the prefix,
// the operation and "Rec"; its completion record the prefix, the operation and "CompleteRec"; its
// completion handler "On", the operation and "Complete". The task keeps one of each record.
#define PV_MBTASK_JOBS(X)                                                                                              \
    X(kGetPublicStatus, GetPublicStatus, TPvLkMBT)                                                                     \
    X(kGetUserStatus, GetUserStatus, TPvLkMBT)                                                                         \
    X(kUpdateStatus, UpdateStatus, TPvLkMBT)                                                                           \
    X(kVerifyCredentials, VerifyCredentials, TPvLkMBT)                                                                 \
    X(kVerifyAccount, VerifyAccount, TPvLkMBTask)                                                                      \
    X(kBackupUserGroup, BackupUserGroup, TPvLkMBTask)                                                                  \
    X(kBackupStatusGroup, BackupStatusGroup, TPvLkMBTask)                                                              \
    X(kPublishStatus, PublishStatus, TPvLkMBTask)                                                                      \
    X(kDeleteStatus, DeleteStatus, TPvLkMBTask)                                                                        \
    X(kFriendShip, FriendShipMaintainance, TPvLkMBTask)                                                                \
    X(kShowUser, ShowUser, TPvLkMBTask)                                                                                \
    X(kOrganizeFavourite, OrganizeFavourite, TPvLkMBTask)                                                              \
    X(kLatestIds, GetStatusGroupLatestID, TPvLkMBTask)                                                                 \
    X(kBlocks, BlocksMaintainance, TPvLkMBTask)                                                                        \
    X(kGetComments, GetComments, TPvLkMBTask)                                                                          \
    X(kReplyComment, ReplyComment, TPvLkMBTask)                                                                        \
    X(kDeleteComment, DeleteComment, TPvLkMBTask)                                                                      \
    X(kPrepareLogin, PrepareLogin, TPvLkMBTask)                                                                        \
    X(kLogin, Login, TPvLkMBTask)

// The handlers of every kind; a task uses OnTaskFinished and those of its kind.
struct Handlers : TPvLkMBTaskEventRec {
    // These four events are not part of the manager's event record, so they are set on the task
    // itself. Where an event is declared, here or in the base, decides which takeHandler overload
    // applies to it.
    TPvLkMBTaskEvent<TPvLkMBTGetPublicStatusCompleteRec> OnGetPublicStatusComplete;
    TPvLkMBTaskEvent<TPvLkMBTGetUserStatusCompleteRec> OnGetUserStatusComplete;
    TPvLkMBTaskEvent<TPvLkMBTUpdateStatusCompleteRec> OnUpdateStatusComplete;
    TPvLkMBTaskEvent<TPvLkMBTVerifyCredentialsCompleteRec> OnVerifyCredentialsComplete;
};

// Copies the fields of one status but not its user. Callers store the user next to the status, in
// a field or list of their own.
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
    // The cast limits the assignment to the inherited part, so the two retweet fields below can be
    // set separately.
    static_cast<TPvLkMBTaskRetweetStatusRec&>(to) = statusPart(from);
    to.RetweetedStatus = statusPart(from.RetweetedStatus);
    // The author of the retweeted status is kept beside it, since statusPart leaves users out. The
    // poster of the outer status is not in this record at all; the caller has to take it from the
    // source.
    to.RetweetedUser = from.RetweetedStatus.User;
    return to;
}

// The shorter form for the first kinds: no retweet, pictures or ids of the answered status.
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
    // Filled by position, so this list must follow the field order of the target record. Swapping
    // two text fields there would still compile and mix up the values.
    to.User = {from.User.Id,          from.User.UserName,        from.User.NickName, from.User.Location,
               from.User.Description, from.User.ProfileImageUrl, from.User.Url,      from.User.Protected};
    return to;
}

// The user a status answers (user id, user name, screen name).
TPvLkMBTaskUserRec inReplyToUser(const TPvLkMBTaskRetweetStatusRec& status)
{
    // Needs a status that is already converted. Fields the service left blank stay blank, and
    // publishReply fills them from the request.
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
    // Kept beside the status because statusPart does not copy it.
    to.User = from.Status.User;
    to.ReplyComment = basicComment(from.ReplyComment);
    to.Comment = basicComment(from.Comment);
    return to;
}

// Note the change of name: the screen name of the request becomes the nickname of the user record.
// The remaining user fields stay at their defaults.
TPvLkMBTaskUserRec namesUser(const TPvJMBTUserNameInfoRec& names)
{
    TPvLkMBTaskUserRec user;
    user.Id = names.UserId;
    user.UserName = names.UserName;
    user.NickName = names.ScreenName;
    return user;
}

// The part that every job has: service, proxy and connection options. Names, password and tokens
// stay empty until one of the two functions below adds them.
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

// For jobs with a stored account: everything from the service, plus names, password and both pairs
// of keys.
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

// For jobs that bring just a name and password. The token fields stay empty, so nothing from a
// stored account is sent along.
TPvLkMBMMicroBlogInfoRec loginInfo(const QString& userName, const QString& password, const TPvLkMicroBlogInfoRec& service)
{
    TPvLkMBMMicroBlogInfoRec info = serviceInfo(service);
    info.UserNames.UserName = userName;
    info.Password = password;
    return info;
}

// What the job's mapper calls sign in with: the account, the login of the first kinds, or nothing.
template <class Req>
TPvLkMBMMicroBlogInfoRec jobInfo(const Req& r)
{
    // Decided at compile time by the fields of the request record. Account is tested first, so a
    // record that had both an account and a user name would sign in with the account.
    if constexpr (requires { r.Account; })
        return accountInfo(r.Account, r.Service);
    else if constexpr (requires { r.UserName; })
        return loginInfo(r.UserName, r.Password, r.Service);
    else
        return loginInfo({}, {}, r.Service);
}

// The comments newer than the request's since-id and date, at most its count.
template <class Req>
TPvLkMBMGetCommentsRec commentsRequest(const Req& r)
{
    // The status id and the parameter keep their defaults. A caller that wants the comments of one
    // status has to set StatusId itself.
    TPvLkMBMGetCommentsRec request;
    request.SinceId = r.SinceId;
    request.SinceDate = r.SinceDate;
    request.Count = r.Count;
    return request;
}

// What a backup's progress reports besides its percentage.
std::uint8_t progressMode(const TPvLkMBTaskBackupUserGroupRec& r) { return r.Mode; }
// These overloads also act as a marker: prepareJob fills the progress record only for requests
// that progressMode accepts. A further kind with progress therefore needs an overload here.
std::uint8_t progressMode(const TPvLkMBTaskBackupStatusGroupRec& r) { return r.Group; }

// The failure of the exception being handled: code 0, its class and message.
TPvLkExecutionStatusRec caughtStatus()
{
    // Must be called from inside a catch block. It rethrows the current exception to learn its
    // type, and a bare throw with no exception in flight ends the program.
    try {
        throw;
    } catch (const std::exception& e) {
        return {false, 0, pv::exceptionClassName(e), QString::fromUtf8(e.what())};
    } catch (...) {
        return {false, 0, QStringLiteral("Exception"), QStringLiteral("Unknown exception")};
    }
}

// A screen name alone does not count, because it may be a display name. The friendship and
// show-user jobs accept one and test it separately.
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
        // The abort is recorded first and the mapper is told afterwards, outside the lock. The job
        // thread needs the same lock to store progress and failures, so holding it during the
        // mapper's cancel could make the two threads wait for each other.
        bool ok = true;
        try {
            {
                std::lock_guard lock(m_lock);
                m_action.Description = QStringLiteral("Terminate MicroBlogTask: %1").arg(jobName());
                // Set together with the abort record under one lock. A completion being built at
                // that moment therefore sees both or neither.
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
        // Two modes: with all set, the task is silenced and cancelled whatever its id; otherwise
        // it is cancelled only if the id is its own. An id that does not match is not an error and
        // returns true.
        bool ok = true;
        bool mine = false;
        {
            std::lock_guard lock(m_lock);
            mine = taskId == m_action.TaskID;
        }
        if (all) {
            // The job reports nothing more: not even the end the cancel below brings at once.
            std::lock_guard lock(m_handlerLock);
            // Clearing the handlers must not lose the host kind, so it is carried over.
            const std::uint8_t hostKind = m_handlers.HostKind;
            m_handlers = {};
            m_handlers.HostKind = hostKind;
        }
        if (all || mine)
            ok = Cancel();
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
    void Set##Name(const Type& handler) override                                                                       \
    {                                                                                                                  \
        std::lock_guard lock(m_handlerLock);                                                                           \
        m_handlers.Name = handler;                                                                                     \
    }
    // A handler replaced while the job runs takes effect from the next event on, because each call
    // copies the current handler under this lock first.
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
        // Has to run before the prepare operation, as that is where the start report goes out. The
        // kind is still unknown here, so its own handlers cannot be chosen yet.
        std::lock_guard lock(m_handlerLock);
        m_handlers.OnTaskFinished = events.OnTaskFinished;
        m_handlers.HostKind = events.HostKind;
        m_flag = events.HostKind;
    }
    void TakeKindHandlers(const TPvLkMBTaskEventRec& events)
    {
        // Needs m_kind and therefore comes after prepare. If nothing was prepared, the kind is 0
        // and no handler is taken.
        std::lock_guard lock(m_handlerLock);
        switch (m_kind) {
#define PV_MBTASK_TAKE(kind, name, prefix)                                                                             \
    case kind: takeHandler(events, &Handlers::On##name##Complete); break;
            // For kShowUser this becomes a case that copies OnShowUserComplete. For the first four
            // kinds the copy is an empty function, so handlers set on the task are kept.
            PV_MBTASK_JOBS(PV_MBTASK_TAKE)
#undef PV_MBTASK_TAKE
        default: break;
        }
        // The table has only completion events, so the progress events of the two backups are
        // taken by hand.
        if (m_kind == kBackupUserGroup)
            m_handlers.OnBackupUserGroupProgress = events.OnBackupUserGroupProgress;
        if (m_kind == kBackupStatusGroup)
            m_handlers.OnBackupStatusGroupProgress = events.OnBackupStatusGroupProgress;
    }
    // Stays false when the prepare callback called no operation, and then there is no job to
    // start.
    bool Prepared() const { return m_kind != 0; }

    // ---- prepare operations
#define PV_MBTASK_PREPARE(kind, name, prefix)                                                                          \
    void name(const prefix##name##Rec& r) override { prepareJob(kind, r, m_##name##Request); }
    // The row ShowUser becomes the interface method ShowUser, which copies its request into
    // m_ShowUserRequest and names kShowUser as the kind. A new row gives the method, the two
    // records, the event and the dispatch together.
    PV_MBTASK_JOBS(PV_MBTASK_PREPARE)
#undef PV_MBTASK_PREPARE

protected:
    void* queryExtraInterface(const QUuid& id) override
    {
        // The class has two bases, so the address of the interface part can differ from that of
        // the object. The cast gives the right one; returning this directly as void* would hand
        // out a pointer to the wrong part.
        if (id == IPvLkMicroBlogTask::iid())
            return static_cast<IPvLkMicroBlogTask*>(this);
        return TPvTaskThread::queryExtraInterface(id);
    }

    // The thread's body. It wraps the job between noting the thread and the final report, and the
    // report is reached whatever the job did.
    void Execute() override
    {
        SetThreadName(jobName());
        {
            std::lock_guard lock(m_lock);
            // Stored again because prepare ran before the thread did, and the id known then need
            // not be the one it runs under.
            m_action.ThreadID = ThreadID();
            m_action.ExtraText = jobName();
        }
        // A task cancelled before it began makes no calls and fires no completion event; its
        // receiver gets just the final report with the aborted status.
        if (Terminated()) {
            std::lock_guard lock(m_lock);
            recordAbort();
        } else {
            try {
                // Failures of the mapper calls are recorded further down. What still arrives here
                // is dropped so that the final report below is sent all the same.
                runJob();
            } catch (...) {
            }
        }
        TPvLkTaskActionRec finished;
        {
            std::lock_guard lock(m_lock);
            // The closing state is 6 after a success, a failure and an abort alike; which one it
            // was stands in the execution status. The start report carries 5, so a receiver of
            // OnTaskFinished tells the two reports apart by this field.
            m_action.TaskState = 6;
            // Copied so that the handler runs without the lock. A handler that calls Cancel on
            // this task would otherwise wait for a lock its own thread holds.
            finished = m_action;
        }
        // The reference goes only into the copy that is handed out. The task's own record stays
        // without it, so the task does not hold on to itself.
        finished.TaskIntf = pv::IntfPtr<IInterface>(static_cast<IPvLkMicroBlogTask*>(this));
        callHandler(&Handlers::OnTaskFinished, finished);
    }

private:
    QString jobName() const { return QString::fromLatin1(kKindRows[m_kind].name); }

    // Under m_lock.
    void recordAbort()
    {
        // An abort replaces a failure recorded before it, while fail keeps the first one.
        m_action.TaskState = 12;
        SetAbortedStatus(m_action.ExecutionStatus);
    }

    // The common part of all prepare operations: fill the action record, store the request, report
    // the start, then perhaps start the thread. The store callback brings in what differs between
    // the kinds. A second prepare on the same task returns without any report.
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
                // The caller's action may bring an old status along. It is reset because fail and
                // noFailure judge the job by this field.
                m_action.ExecutionStatus = {};
                SetTaskID(m_action.JobID);
                // Must be set before the description is built, as jobName reads the kind; with
                // kind 0 the name would be empty.
                m_kind = kind;
                m_action.OperationCode = kKindRows[kind].code;
                m_action.Description = QStringLiteral("%1 : %2").arg(jobName(), service.AccountText1);
                // The request is copied here, before the thread starts, and is only read from then
                // on. That is why the run methods use it without a lock.
                store();
                m_mapper->SetMicroBlogInfo(info);
                // A snapshot: progress reports repeat the action as it is now, and later changes
                // to m_action do not show in them.
                m_progress.TaskAction = m_action;
                m_action.TaskIntf = nullptr;
                started = m_action;
            }
            // Sent before the thread starts, so the start report comes before any event of the
            // job.
            callHandlerOf(false, &Handlers::OnTaskFinished, started);
            // The first four kinds start at once even on a held task, since their handlers are
            // already set on it. The others wait: kind 4 with hold starts here, kind 5 with hold
            // is started by StartMicroBlogTask after its handlers are in place.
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
        // The member pointer yields a reference type; decay turns it into a plain copy. Calling
        // the copy keeps m_handlerLock free, so a handler may itself set or clear handlers on this
        // task.
        std::decay_t<decltype(m_handlers.*member)> handler;
        {
            std::lock_guard lock(m_handlerLock);
            handler = m_handlers.*member;
        }
        // A handler that was never set, or was cleared by CancelByTaskID, is skipped without an
        // error.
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
        // Later failures are usually consequences of the first. If a call ends with code 128 and
        // the completion handler then throws, the status stays at 128.
        if (m_action.ExecutionStatus.Success)
            m_action.ExecutionStatus = status;
    }
    // For requests that the task itself turns down before anything is sent: code 0 with a fixed
    // class name, so a receiver can tell them from the service's errors.
    void refuse(const QString& message) { fail({false, 0, QStringLiteral("EPvMicroBlogRequestError"), message}); }

    // After a mapper call: false (the mapper's status recorded) when it failed.
    bool succeeded()
    {
        // Has to follow its mapper call directly, because the mapper keeps the outcome of the last
        // operation only.
        if (!m_mapper->HasFailed())
            return true;
        TPvLkExecutionStatusRec status;
        m_mapper->GetExecutionStatus(status);
        fail(status);
        return false;
    }
    bool noFailure() const
    {
        // The lock is needed since a cancel on another thread may be writing the status; it is
        // mutable so that this method can be const.
        std::lock_guard lock(m_lock);
        return m_action.ExecutionStatus.Success;
    }
    // A cancel between two calls stops the next one before it is sent.
    bool stopped() const { return Terminated(); }

    TPvJMBMUserNameInfoRec accountNames() const
    {
        // Lists the kinds whose calls may fall back to the account. Any other kind gets empty
        // names, so a new kind that uses targetOrAccount has to be added here.
        switch (m_kind) {
        case kBackupUserGroup: return m_BackupUserGroupRequest.Account.UserNames;
        case kBackupStatusGroup: return m_BackupStatusGroupRequest.Account.UserNames;
        case kShowUser: return m_ShowUserRequest.Account.UserNames;
        default: return {};
        }
    }
    TPvJMBMUserNameInfoRec targetOrAccount(const TPvJMBTUserNameInfoRec& target) const
    {
        // Takes one record whole and never mixes the two. A target with just a screen name counts
        // as no target, and the account is used.
        return hasNames(target) ? target : accountNames();
    }

    void progressed(int& percent)
    {
        // Runs on the job thread, inside a mapper call. The percentage goes on by reference, so a
        // value that the handler writes reaches the mapper's side again.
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
            // A cancel that arrived during the last call still shows in the completion, even if
            // the call itself came back well.
            if (Terminated())
                recordAbort();
            record.TaskAction = m_action;
        }
        callHandler(member, record);
    }

    void runJob()
    {
        // Prepares the thread for a backup where needed, sends the job to its run method, and
        // removes the icon folder after the event has been handled.
        const bool backup = m_kind == kBackupUserGroup || m_kind == kBackupStatusGroup;
        if (backup) {
            if (m_action.ActionCode == 38 || m_action.ActionCode == 39) {
                // The idle policy lets this thread run when no other needs the processor; the
                // policy requires priority 0, which the empty braces give. The result is ignored,
                // so if the system refuses, the backup runs at normal priority.
                sched_param param{};
                pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
            }
            // The handler captures this task. Both backup methods take it off again when their
            // calls are over, so that the mapper keeps no pointer to the task.
            m_mapper->SetOnProgress([this](int& percent) { progressed(percent); });
        }
        switch (m_kind) {
#define PV_MBTASK_RUN(kind, name, prefix)                                                                              \
    case kind:                                                                                                         \
        runKind(m_##name##Request, m_##name##Done, &Handlers::On##name##Complete, &TPvLkMicroBlogTaskClass::run##name); \
        break;
            // The row for kShowUser becomes a call of runKind with m_ShowUserRequest,
            // m_ShowUserDone, OnShowUserComplete and runShowUser. A run method must therefore be
            // named after its table entry.
            PV_MBTASK_JOBS(PV_MBTASK_RUN)
#undef PV_MBTASK_RUN
        default: break;
        }
        // The site icon was the receiver's to copy during the event; its folder goes afterwards.
        if (!m_iconFolder.isEmpty())
            QDir(m_iconFolder).removeRecursively();
    }

    // Every job: its completion record emptied and given what the request echoes, the kind's
    // calls, then the completion event.
    template <class Req, class Done, class Event>
    void runKind(const Req& r, Done& done, Event event, void (TPvLkMicroBlogTaskClass::*run)(const Req&, Done&))
    {
        // The echoed fields are filled before the run method because some of those read them: the
        // account check takes ServiceCode from here, and favourites and blocks take Mode. Each
        // test below is made at compile time and drops out for records that lack the field.
        done = {};
        if constexpr (requires { done.AccountID; })
            done.AccountID = r.Account.AccountID;
        if constexpr (requires { done.Account; })
            done.Account = r.Account;
        if constexpr (requires { done.ServiceCode; })
            done.ServiceCode = r.Service.ServiceCode;
        if constexpr (requires { done.Mode; })
            done.Mode = r.Mode;
        if constexpr (requires { done.Flag; })
            done.Flag = r.Flag;
        if constexpr (requires { done.Tag; })
            done.Tag = r.Tag;
        // Tag1 stands for the pair: a record that has it must have Tag2 as well.
        if constexpr (requires { done.Tag1; }) {
            done.Tag1 = r.Tag1;
            done.Tag2 = r.Tag2;
        }
        if constexpr (requires { done.Group; })
            done.Group = r.Group;
        (this->*run)(r, done);
        // Taken after the calls and before the event, so it covers failures of the calls but not
        // one thrown by the event's own handler.
        if constexpr (requires { done.Success; })
            done.Success = noFailure() ? 1 : 0;
        complete(done, event);
    }

    // Runs a job's mapper calls: an exception among them is its failure, not the thread's.
    template <class Calls>
    void guarded(Calls&& calls)
    {
        // Catches around the calls only, so after an exception the job still goes on to fire its
        // completion event with what it had filled so far.
        try {
            calls();
        } catch (...) {
            fail(caughtStatus());
        }
    }

    // The calls of a job that was not cancelled before them.
    template <class Calls>
    void calls(Calls&& run)
    {
        guarded([&] {
            // If the job is cancelled already, the calls are skipped and the record keeps just its
            // echoed fields; the completion event follows all the same, with the aborted status.
            if (!stopped())
                run();
        });
    }

    // One mapper call: false, with its failure recorded, when it failed.
    template <class Req, class Res>
    bool call(void (IPvLkMicroBlogMapper::*op)(const Req&, Res&), const Req& request, Res& result)
    {
        (m_mapper.get()->*op)(request, result);
        // The template takes its request and result types from the operation pointer. That is why
        // callers can write {} or {request} for the request and get the right record built.
        return succeeded();
    }

    // The kind's completion handler, when the events hand it in (the first kinds' are set on the task).
    template <class M>
    void takeHandler(const TPvLkMBTaskEventRec& events, M TPvLkMBTaskEventRec::*member)
    {
        // A pointer to an inherited member has the type of the base that declares it, so this
        // overload is chosen for the events of the manager's record.
        m_handlers.*member = events.*member;
    }
    // Chosen for the four events declared in Handlers itself. The manager's record has no such
    // field, and doing nothing keeps what was set on the task.
    template <class M>
    void takeHandler(const TPvLkMBTaskEventRec&, M Handlers::*)
    {
    }

    template <class Req>
    void prepareJob(int kind, const Req& r, Req& copy)
    {
        // The callback runs under the lock inside prepare, after the one-job test, so a refused
        // second prepare does not overwrite the stored request.
        prepare(kind, r.TaskAction, r.Service, jobInfo(r), [&] {
            copy = r;
            // True only for the two backups. Their progress record gets the account and the mode
            // or group once; later reports change nothing but the percentage.
            if constexpr (requires { progressMode(r); }) {
                m_progress.AccountID = r.Account.AccountID;
                m_progress.Mode = progressMode(r);
            }
        });
    }

    // ---- the job kinds: each makes its mapper calls into its completion record

    // The first kinds' listings: the statuses only when the call succeeded.
    template <class Req, class Res>
    void simpleList(void (IPvLkMicroBlogMapper::*op)(const Req&, Res&), const Req& request,
                    TPvLkMBTGetPublicStatusCompleteRec& done)
    {
        // Serves both listings of the first kinds, whose completion records share the list of
        // statuses. The result lives outside the callback so it can be converted after the calls
        // are over.
        Res result;
        bool ok = false;
        calls([&] { ok = call(op, request, result); });
        if (ok)
            for (const auto& status : result.Statuses)
                done.Statuses.append(simpleStatus(status));
    }

    void runGetPublicStatus(const TPvLkMBTGetPublicStatusRec& r, TPvLkMBTGetPublicStatusCompleteRec& done)
    {
        TPvLkMBMGetPublicStatusRec request;
        request.Extra = r.Text;
        // The request's values have neutral names: the first is the item count, the second goes on
        // as a parameter without being looked at.
        request.Count = r.Value1;
        request.Param1 = r.Value2;
        simpleList(&IPvLkMicroBlogMapper::GetPublicStatus, request, done);
    }

    void runGetUserStatus(const TPvLkMBTGetUserStatusRec& r, TPvLkMBTGetUserStatusCompleteRec& done)
    {
        TPvLkMBMGetUserStatusRec request;
        // The user is passed in the extra field here, as this request has no target of its own.
        request.Extra = r.UserId;
        simpleList(&IPvLkMicroBlogMapper::GetUserStatus, request, done);
    }

    void runUpdateStatus(const TPvLkMBTUpdateStatusRec& r, TPvLkMBTUpdateStatusCompleteRec& done)
    {
        calls([&] {
            TPvLkMBMUpdateStatusRec request;
            request.Text = r.Text;
            request.Extra = r.Extra;
            TPvLkMBMUpdateStatusResultRec result;
            // After a failure the status in the completion stays empty, and the action record
            // carries the reason.
            if (call(&IPvLkMicroBlogMapper::UpdateStatus, request, result))
                done.Status = simpleStatus(result.Status);
        });
    }

    void runVerifyCredentials(const TPvLkMBTVerifyCredentialsRec& r, TPvLkMBTVerifyCredentialsCompleteRec& done)
    {
        calls([&] {
            TPvLkMBMVerifyCredentialsRec request;
            request.Extra = r.Text;
            TPvLkMBMVerifyCredentialsResultRec result;
            // An account the service turns down is an answer and not a failure: Verified stays 0
            // while the execution status reports success.
            if (call(&IPvLkMicroBlogMapper::VerifyCredentials, request, result))
                done.Verified = result.Verified ? 1 : 0;
        });
    }

    // The site icon is the receiver's to copy during the event; its folder goes afterwards.
    void runVerifyAccount(const TPvLkMBTaskVerifyAccountRec&, TPvLkMBTaskVerifyAccountCompleteRec& done)
    {
        calls([&] {
            TPvLkMBMVerifyCredentialsResultRec result;
            // The braces stand for a default request, as this check needs nothing beyond the
            // account given to the mapper.
            if (!call(&IPvLkMicroBlogMapper::VerifyCredentials, {}, result))
                return;
            done.Verified = result.Verified ? 1 : 0;
            // Without this return, an account that was turned down would still cause an icon
            // download and hand over a user.
            if (!result.Verified)
                return;
            done.User = result.Profile.User;
            // Uses the service code that runKind has echoed into the completion. The folder goes
            // into the member so that it can be removed after the event.
            done.SiteIconFile = downloadSiteIcon(done.ServiceCode, m_iconFolder);
        });
    }

    // A failed download changes nothing of the job's outcome.
    QString downloadSiteIcon(std::int32_t service, QString& folder)
    {
        // Returns the path of the icon, or an empty string for every way it can go wrong: no
        // address, a cancel, no folder, a failed download or no file on disk.
        const QString url = PvMicroBlogTask::SiteIconUrl(service);
        if (url.isEmpty() || stopped())
            return {};
        const QString made = TPvLibUtils::GetTempFileOrFolder(QStringLiteral("PvJ"), true);
        // The folder is later removed with all it contains, so an empty or root path must never
        // get into m_iconFolder.
        if (made.isEmpty() || made == QLatin1String("/"))
            return {};
        // Noted before the download, so the folder is cleaned up also when the download fails.
        folder = made;
        const QString file = QDir(made).filePath(QStringLiteral("favicon.ico"));
        TPvLkExecutionStatusRec status;
        // Called directly and not through the helper that records failures, which would turn a
        // missing icon into a failed account check.
        m_mapper->DownloadFile(url, file, status);
        return status.Success && QFileInfo(file).isFile() ? file : QString();
    }

    void runBackupUserGroup(const TPvLkMBTaskBackupUserGroupRec& r, TPvLkMBTaskBackupUserGroupCompleteRec& done)
    {
        done.Users.Mode = r.Mode;
        calls([&] {
            // Mode 1 backs up one user, 2 the friends and 3 the followers. Any other mode makes no
            // call and ends as an empty success.
            if (r.Mode == 1) {
                TPvLkMBMShowUserRec request;
                request.Target = targetOrAccount(r.Target);
                TPvLkMBMShowUserResultRec result;
                // A profile without an id is left out, so the list can be empty although the call
                // succeeded.
                if (call(&IPvLkMicroBlogMapper::ShowUser, request, result) && !result.Profile.User.Id.isEmpty())
                    done.Users.Users.append(result.Profile.User);
                return;
            }
            if (r.Mode != 2 && r.Mode != 3)
                return;
            TPvLkMBMUserListRequestRec request;
            request.Target = targetOrAccount(r.Target);
            request.Count = r.Value;
            TPvLkMBMUserListResultRec result;
            bool ok = false;
            if (r.Mode == 2) {
                TPvLkMBMGetFriendsResultRec friends;
                // The braces wrap the common request in the type this operation expects; the next
                // line reduces the answer to the common result, so both branches share the loop
                // below.
                ok = call(&IPvLkMicroBlogMapper::GetFriends, {request}, friends);
                result = friends;
            } else {
                TPvLkMBMGetFollowersResultRec followers;
                ok = call(&IPvLkMicroBlogMapper::GetFollowers, {request}, followers);
                result = followers;
            }
            // Users are taken only from a complete listing. Unlike a status backup, a list that
            // broke off part-way is dropped.
            if (ok)
                for (const auto& user : result.Users)
                    done.Users.Users.append(user.User);
        });
        // Reached even after an exception, since the calls above are guarded.
        m_mapper->SetOnProgress({});
    }

    // A listing of a status backup. One that failed part-way still hands over what it read, with
    // its failure; its newest id is kept back so that no later backup starts past the pages it
    // missed.
    template <class Req, class Res>
    void backupStatuses(void (IPvLkMicroBlogMapper::*op)(const Req&, Res&), const Req& request,
                        TPvLkMBTaskBackupStatusGroupCompleteRec& done)
    {
        Res result;
        const bool ok = call(op, request, result);
        // The kind of listing is recognised by the field its result has, at compile time. A
        // message becomes a short status with sender and recipient beside it.
        if constexpr (requires { result.Messages; }) {
            for (const auto& message : result.Messages) {
                done.Statuses.append(messageStatus(message));
                // The lists run in parallel: the poster at an index belongs to the status at the
                // same index, and so does the recipient. Any change must append to all of them
                // together.
                done.Posters.append(message.Sender);
                done.Recipients.append(message.Recipient);
            }
        } else if constexpr (requires { result.Comments; }) {
            // Comments fill a list of their own and leave the statuses and posters empty.
            for (const auto& comment : result.Comments)
                done.Comments.append(taskComment(comment));
        } else {
            // The sizes are known, so the room is reserved once and the loop does not have to grow
            // the lists again and again.
            done.Statuses.reserve(done.Statuses.size() + result.Statuses.size());
            done.Posters.reserve(done.Posters.size() + result.Statuses.size());
            for (const auto& status : result.Statuses) {
                done.Statuses.append(taskStatus(status));
                done.Posters.append(status.User);
            }
        }
        if (ok) {
            done.NewestId = result.NewestId;
            done.NewestCreatedAt = result.NewestCreatedAt;
        }
    }

    // Any other group asks nothing and succeeds empty. A paging loop stopped by its request guard
    // ("Circle Count") ends here as this job's failure like any other.
    void runBackupStatusGroup(const TPvLkMBTaskBackupStatusGroupRec& r, TPvLkMBTaskBackupStatusGroupCompleteRec& done)
    {
        // One list request for the groups that share it; groups 5 and 7 need something more and
        // build their own.
        TPvLkMBMListRequestRec list;
        list.SinceId = r.SinceId;
        list.SinceDate = r.SinceDate;
        list.Count = r.Count;
        list.Param1 = r.Value1;
        list.Param2 = r.Value2;
        list.Flag = r.Flag;
        calls([&] {
            switch (r.Group) {
            // {list} takes its type from the operation pointer, so one record becomes the request
            // of each of these listings.
            case 1: backupStatuses(&IPvLkMicroBlogMapper::GetUserStatus, {list}, done); break;
            case 2: backupStatuses(&IPvLkMicroBlogMapper::GetFriendsStatus, {list}, done); break;
            case 3: backupStatuses(&IPvLkMicroBlogMapper::GetRepliesStatus, {list}, done); break;
            case 4: backupStatuses(&IPvLkMicroBlogMapper::GetDirectMessages, {list}, done); break;
            case 5: {
                TPvLkMBMGetSpecUserStatusRec request;
                // This request has the list fields in a deeper base, where {list} does not fit;
                // the base part is assigned and the target added.
                static_cast<TPvLkMBMListRequestRec&>(request) = list;
                request.Target = targetOrAccount(r.Target);
                backupStatuses(&IPvLkMicroBlogMapper::GetSpecUserStatus, request, done);
                break;
            }
            case 6: backupStatuses(&IPvLkMicroBlogMapper::GetFavoritesStatus, {list}, done); break;
            case 7: backupStatuses(&IPvLkMicroBlogMapper::GetComments, commentsRequest(r), done); break;
            default: break;
            }
        });
        m_mapper->SetOnProgress({});
    }

    void runPublishStatus(const TPvLkMBTaskPublishStatusRec& r, TPvLkMBTaskPublishStatusCompleteRec& done)
    {
        std::uint8_t mode = r.Mode;
        // A direct message only ever goes out as one: never turned into a public status.
        if (mode != 4 && mode != 3) {
            // Settles what is really to be published, and the later test wins. Mode 2 with no user
            // and no reply id becomes 1; mode 1 with a reply id becomes 2; mode 5 with a user and
            // no reply id stays 5. Modes 3 and 4 are kept as they are.
            if (!hasNames(r.OtherUser))
                mode = 1;
            if (!r.ReplyToStatusId.isEmpty())
                mode = 2;
        }
        // Replaces the echoed request mode, so the receiver learns which way the text went out.
        done.Mode = mode;
        calls([&] {
            // Tested before the picture branch. A direct message with a picture is then refused in
            // sendDirectMessage and cannot go out as a public picture post.
            if (mode == 3)
                return sendDirectMessage(r, done);
            // With a picture and a service that takes pictures, this branch comes before the mode.
            // If the service takes none, the switch below runs on the text alone.
            if (!r.PictureFile.isEmpty() && m_mapper->IsPictureUploadSupported())
                return publishPicture(r, done);
            switch (mode) {
            case 1: {
                TPvLkMBMUpdateStatusRec request;
                request.Text = r.Text;
                TPvLkMBMUpdateStatusResultRec result;
                if (call(&IPvLkMicroBlogMapper::UpdateStatus, request, result))
                    takePublished(result.Status, done);
                break;
            }
            case 2: publishReply(r, done); break;
            case 4: {
                TPvLkMBMUpdateRetweetStatusRec request;
                request.User = r.OtherUser;
                request.RetweetedStatusId = r.ReplyToStatusId;
                request.Text = r.Text;
                TPvLkMBMUpdateRetweetStatusResultRec result;
                if (call(&IPvLkMicroBlogMapper::UpdateRetweetStatus, request, result))
                    takePublished(result.Status, done);
                break;
            }
            case 5:
                // Set before the call, so the completion is marked as a comment even when the
                // reply fails.
                done.Result = 2;
                replyComment(r.CommentedStatusId, r.SecondId, r.Text, done);
                break;
            default: refuse(QStringLiteral("Unknown publishing mode %1.").arg(mode)); break;
            }
        });
        // The account itself is the poster when the answer names none, when it names one
        // incompletely, and after a failure. The receiver can therefore rely on the account's own
        // names being filled in here.
        if (done.Poster.Id.isEmpty() || done.Poster.UserName.isEmpty()) {
            done.Poster.Id = r.Account.UserNames.UserId;
            done.Poster.UserName = r.Account.UserNames.UserName;
            done.Poster.NickName = r.Account.UserNames.ScreenName;
        }
    }

    // Common to the ways that produce a status. OtherUser is read from the converted status, so
    // that assignment has to come first; callers that want another user set it afterwards.
    static void takePublished(const TPvLkMBMStatusRec& status, TPvLkMBTaskPublishStatusCompleteRec& done)
    {
        done.Status = taskStatus(status);
        done.Poster = status.User;
        done.OtherUser = inReplyToUser(done.Status);
    }

    void sendDirectMessage(const TPvLkMBTaskPublishStatusRec& r, TPvLkMBTaskPublishStatusCompleteRec& done)
    {
        // Marks the result as a message before the checks, so that a refusal is marked the same
        // way.
        done.Result = 1;
        // Both refusals come before any call: a message without a recipient, or with a picture
        // that would silently be lost, is not sent at all.
        if (!hasNames(r.OtherUser))
            return refuse(QStringLiteral("A direct message needs a recipient."));
        if (!r.PictureFile.isEmpty())
            return refuse(QStringLiteral("A direct message cannot carry a picture."));
        TPvLkMBMSendDirectMessageRec request;
        request.Recipient = r.OtherUser;
        request.Text = r.Text;
        request.InReplyToId = r.ReplyToStatusId;
        TPvLkMBMSendDirectMessageResultRec result;
        if (!call(&IPvLkMicroBlogMapper::SendDirectMessage, request, result))
            return;
        done.Status = messageStatus(result.Message);
        done.Poster = result.Message.Sender;
        // Taken from the request and not from the answer, so the recipient is known however little
        // the service returns.
        done.OtherUser = namesUser(r.OtherUser);
    }

    void publishPicture(const TPvLkMBTaskPublishStatusRec& r, TPvLkMBTaskPublishStatusCompleteRec& done)
    {
        // Checked before the upload so that a moved or deleted file gives a clear refusal with its
        // path and no request is sent.
        if (!QFileInfo(r.PictureFile).isFile())
            return refuse(QStringLiteral("The picture %1 cannot be read.").arg(r.PictureFile));
        TPvLkMBMUpdateStatusWithPicRec request;
        request.Text = r.Text;
        request.PicturePath = r.PictureFile;
        request.PictureFileName = QFileInfo(r.PictureFile).fileName();
        request.ContentType = PictureContentType(r.PictureFile);
        TPvLkMBMUpdateStatusWithPicResultRec result;
        if (call(&IPvLkMicroBlogMapper::UpdateStatusWithPic, request, result))
            takePublished(result.Status, done);
    }

    void publishReply(const TPvLkMBTaskPublishStatusRec& r, TPvLkMBTaskPublishStatusCompleteRec& done)
    {
        // Sends a reply and then completes what the service left out of its answer, since the
        // receiver needs to know which status and user were answered.
        TPvLkMBMUpdateReplierStatusRec request;
        request.RepliedUser = r.OtherUser;
        request.InReplyToStatusId = r.ReplyToStatusId;
        request.CommentId = r.SecondId;
        request.Text = r.Text;
        TPvLkMBMUpdateReplierStatusResultRec result;
        if (!call(&IPvLkMicroBlogMapper::UpdateReplierStatus, request, result))
            return;
        done.Result = result.Kind;
        // A copy, because the missing reply fields are written into it before it is converted.
        TPvLkMBMStatusRec status = result.Status;
        if (status.InReplyToStatusId.isEmpty()) {
            const std::int32_t service = r.Service.ServiceCode;
            const bool byStatus = service == 8 || service == 9 || service == 12;
            // For services 8, 9 and 12 the second id goes first when there is one: with second id
            // 55 and reply id 40, service 8 records 55, while service 1 records 40. Without a
            // second id both record 40.
            status.InReplyToStatusId = byStatus && !r.SecondId.isEmpty() ? r.SecondId : r.ReplyToStatusId;
            status.InReplyToUserId = r.OtherUser.UserId;
            status.InReplyToUserName = r.OtherUser.UserName;
            status.InReplyToNickName = r.OtherUser.ScreenName;
        }
        takePublished(status, done);
        // Comes after takePublished, which has just set OtherUser from the answer. It is needed
        // when the service named the answered status but not its author completely.
        if (done.OtherUser.Id.isEmpty() || done.OtherUser.UserName.isEmpty())
            done.OtherUser = namesUser(r.OtherUser);
    }

    void runDeleteStatus(const TPvLkMBTaskDeleteStatusRec& r, TPvLkMBTaskDeleteStatusCompleteRec& done)
    {
        calls([&] {
            // Mode 1 deletes a status, 2 a direct message and 3 a comment; any other is refused
            // without a call.
            switch (r.Mode) {
            case 1: {
                TPvLkMBMDestroyStatusRec request;
                request.Id = r.Id;
                request.Kind = r.Kind;
                TPvLkMBMDestroyStatusResultRec result;
                if (!call(&IPvLkMicroBlogMapper::DestroyStatus, request, result))
                    break;
                done.Status = taskStatus(result.Status);
                done.User = result.Status.User;
                done.Deleted = result.Deleted;
                break;
            }
            case 2: {
                TPvLkMBMDestroyDirectMessasgeRec request;
                request.Id = r.Id;
                TPvLkMBMDestroyDirectMessasgeResultRec result;
                if (!call(&IPvLkMicroBlogMapper::DestroyDirectMessasge, request, result))
                    break;
                done.Status = messageStatus(result.Message);
                // A message has no answered user, so these two fields carry its recipient instead.
                done.Status.InReplyToUserName = result.Message.RecipientUserName;
                done.Status.InReplyToNickName = result.Message.RecipientNickName;
                done.User = result.Message.Sender;
                done.Deleted = result.Deleted;
                break;
            }
            case 3: deleteComment(r.Id, done); break;
            default: refuse(QStringLiteral("Unknown delete mode %1.").arg(r.Mode)); break;
            }
        });
        // The receiver must know what the job was about even after a failure or a bare answer, so
        // the requested id is put back. Mode 3 reports through Comment and leaves the status
        // empty.
        if (r.Mode != 3 && done.Status.Id.isEmpty())
            done.Status.Id = r.Id;
    }

    // Shared by the delete-status job in mode 3 and the delete-comment job; the completion record
    // needs just Comment and Deleted.
    template <class Done>
    void deleteComment(const QString& id, Done& done)
    {
        TPvLkMBMDeleteCommentRec request;
        request.Id = id;
        TPvLkMBMDeleteCommentResultRec result;
        if (!call(&IPvLkMicroBlogMapper::DeleteComment, request, result))
            return;
        done.Comment = taskComment(result.Comment);
        done.Deleted = result.Deleted;
    }

    void runFriendShipMaintainance(const TPvLkMBTaskFriendShipMaintainanceRec& r,
                                   TPvLkMBTaskFriendShipMaintainanceCompleteRec& done)
    {
        calls([&] {
            // A screen name alone is enough here, which hasNames would not accept. A request with
            // no name at all is refused before it could be taken for the account.
            if (!hasNames(r.Target) && r.Target.ScreenName.isEmpty())
                return refuse(QStringLiteral("The friendship request names no user."));
            switch (r.Mode) {
            case 1: {
                TPvLkMBMFriendShipCreateRec request;
                request.Target = r.Target;
                request.Option = r.Option;
                TPvLkMBMFriendShipCreateResultRec result;
                // Made without the call helper because the relation is to be read before the
                // failure test: a refused follow can still say that the user was followed already.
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
                if (call(&IPvLkMicroBlogMapper::FriendShipDestroy, request, result))
                    done.User = result.User.User;
                break;
            }
            case 3: {
                TPvLkMBMFriendShipExistsRec request;
                // The account is always the first of the pair and the target the second; swapping
                // them would ask for the opposite relation.
                request.UserA = r.Account.UserNames;
                request.UserB = r.Target;
                TPvLkMBMFriendShipExistsResultRec result;
                if (call(&IPvLkMicroBlogMapper::FriendShipExists, request, result))
                    done.Exists = result.Exists;
                break;
            }
            default: refuse(QStringLiteral("Unknown friendship mode %1.").arg(r.Mode)); break;
            }
        });
    }

    void runShowUser(const TPvLkMBTaskShowUserRec& r, TPvLkMBTaskShowUserCompleteRec& done)
    {
        calls([&] {
            // Differs from targetOrAccount: a target with only a screen name is looked up here and
            // not replaced by the account.
            const bool anyTarget = hasNames(r.Target) || !r.Target.ScreenName.isEmpty();
            TPvLkMBMShowUserRec request;
            request.Target = anyTarget ? r.Target : r.Account.UserNames;
            TPvLkMBMShowUserResultRec result;
            if (call(&IPvLkMicroBlogMapper::ShowUser, request, result))
                done.User = result.Profile.User;
        });
    }

    // Favourites and blocks name one status or user: mode 1 adds it, 2 removes it; take gets the
    // answer of a call that succeeded.
    template <class AddReq, class AddRes, class RemoveReq, class RemoveRes, class Take>
    void addOrRemove(std::uint8_t mode, const QString& id, const QString& what,
                     void (IPvLkMicroBlogMapper::*add)(const AddReq&, AddRes&),
                     void (IPvLkMicroBlogMapper::*remove)(const RemoveReq&, RemoveRes&), Take take)
    {
        // The request is the same for both directions. The result type differs, so the record is
        // created inside the branch, and take must accept either type.
        TPvLkMBMItemIdRequestRec request;
        request.Id = id;
        if (mode == 1) {
            AddRes result;
            if (call(add, {request}, result))
                take(result);
        } else if (mode == 2) {
            RemoveRes result;
            if (call(remove, {request}, result))
                take(result);
        } else {
            // The word passed in makes the message fit its job: "Unknown block mode 7." for mode 7
            // of a block job.
            refuse(QStringLiteral("Unknown %1 mode %2.").arg(what).arg(mode));
        }
    }

    void runOrganizeFavourite(const TPvLkMBTaskOrganizeFavouriteRec& r, TPvLkMBTaskOrganizeFavouriteCompleteRec& done)
    {
        calls([&] {
            addOrRemove(done.Mode, r.StatusId, QStringLiteral("favourite"), &IPvLkMicroBlogMapper::FavoritesCreate,
                        &IPvLkMicroBlogMapper::FavoritesDestroy, [&](const auto& result) {
                            // The lambda is compiled for the create and the destroy result, so
                            // both must offer Status. It runs only after a successful call, hence
                            // a failed one leaves status and user empty.
                            done.Status = taskStatus(result.Status);
                            done.User = result.Status.User;
                        });
        });
    }

    void runBlocksMaintainance(const TPvLkMBTaskBlocksMaintainanceRec& r, TPvLkMBTaskBlocksMaintainanceCompleteRec& done)
    {
        calls([&] {
            addOrRemove(done.Mode, r.UserId, QStringLiteral("block"), &IPvLkMicroBlogMapper::BlocksCreate,
                        &IPvLkMicroBlogMapper::BlocksDestroy, [&](const auto& result) {
                            // The service's own answer to the block request, kept apart from
                            // whether the call worked.
                            done.Result = result.Success;
                            done.User = result.Profile.User;
                        });
        });
    }

    // In this order; a failed group does not stop the next.
    void runGetStatusGroupLatestID(const TPvLkMBTaskGetStatusGroupLatestIDRec& r,
                                   TPvLkMBTaskGetStatusGroupLatestIDCompleteRec& done)
    {
        // Groups is a bit mask in which group n has the value 1 shifted left by n: group 2 is 4
        // and group 6 is 64. With Groups 20, which is 4 plus 16, the friends' statuses are asked
        // first and then the direct messages. A count of 1 is enough, as only the first item is
        // read.
        TPvLkMBMListRequestRec newest;
        newest.Count = 1;
        newestOf(r.Groups & 4, 2, &IPvLkMicroBlogMapper::GetFriendsStatus, {newest}, done);
        newestOf(r.Groups & 2, 1, &IPvLkMicroBlogMapper::GetUserStatus, {newest}, done);
        newestOf(r.Groups & 8, 3, &IPvLkMicroBlogMapper::GetRepliesStatus, {newest}, done);
        newestOf(r.Groups & 16, 4, &IPvLkMicroBlogMapper::GetDirectMessages, {newest}, done);
        newestOf(r.Groups & 64, 6, &IPvLkMicroBlogMapper::GetFavoritesStatus, {newest}, done);
    }

    template <class Req, class Res>
    void newestOf(bool asked, std::uint8_t group, void (IPvLkMicroBlogMapper::*op)(const Req&, Res&), const Req& request,
                  TPvLkMBTaskGetStatusGroupLatestIDCompleteRec& done)
    {
        // The cancel is tested before each group, so a stop in the middle saves the remaining
        // requests and keeps the entries already found.
        if (!asked || stopped())
            return;
        // Guarded for each group on its own, so an exception in one is recorded and the next still
        // gets its turn. The job then counts as failed, though entries of other groups are
        // present.
        guarded([&] {
            Res result;
            if (!call(op, request, result))
                return;
            if constexpr (requires { result.Messages; }) {
                // An empty listing, or a first item without an id, adds no entry. The receiver has
                // to look entries up by group and not by position.
                if (!result.Messages.isEmpty() && !result.Messages.first().Id.isEmpty())
                    done.Entries.append({group, messageStatus(result.Messages.first())});
            } else if (!result.Statuses.isEmpty() && !result.Statuses.first().Id.isEmpty()) {
                done.Entries.append({group, taskStatus(result.Statuses.first())});
            }
        });
    }

    void runGetComments(const TPvLkMBTaskGetCommentsRec& r, TPvLkMBTaskGetCommentsCompleteRec& done)
    {
        calls([&] {
            TPvLkMBMGetCommentsResultRec result;
            // Nothing is taken from a listing that failed, unlike in the status backup, so the
            // newest id handed over always belongs to a complete listing.
            if (!call(&IPvLkMicroBlogMapper::GetComments, commentsRequest(r), result))
                return;
            done.NewestId = result.NewestId;
            done.NewestCreatedAt = result.NewestCreatedAt;
            for (const auto& comment : result.Comments)
                done.Comments.append(taskComment(comment));
        });
    }

    // Shared by publishing mode 5 and the reply-comment job. Which comment is answered travels in
    // commentId and the commented status in statusId; both are text, so their order at the call
    // matters.
    template <class Done>
    void replyComment(const QString& statusId, const QString& commentId, const QString& text, Done& done)
    {
        TPvLkMBMReplyCommentRec request;
        request.StatusId = statusId;
        request.CommentId = commentId;
        request.Text = text;
        TPvLkMBMReplyCommentResultRec result;
        if (call(&IPvLkMicroBlogMapper::ReplyComment, request, result))
            done.Comment = taskComment(result.Comment);
    }

    void runReplyComment(const TPvLkMBTaskReplyCommentRec& r, TPvLkMBTaskReplyCommentCompleteRec& done)
    {
        calls([&] { replyComment(r.StatusId, r.CommentId, r.Text, done); });
    }

    void runDeleteComment(const TPvLkMBTaskDeleteCommentRec& r, TPvLkMBTaskDeleteCommentCompleteRec& done)
    {
        calls([&] { deleteComment(r.CommentId, done); });
    }

    void runPrepareLogin(const TPvLkMBTaskPrepareLoginRec& r, TPvLkMBTaskPrepareLoginCompleteRec& done)
    {
        calls([&] {
            TPvLkMBMPrepareLoginRec request;
            request.Loopback = r.Loopback;
            TPvLkMBMPrepareLoginResultRec result;
            m_mapper->PrepareLogin(request, result);
            // On failure the token fields and the address stay empty, so the receiver has nothing
            // to open.
            if (!succeeded())
                return;
            // The receiver has to keep this pair and bring it back with the verifier. A task runs
            // one job, so the Login step needs a second task and finds nothing in this one.
            done.RequestToken = result.RequestToken;
            done.RequestTokenSecret = result.RequestTokenSecret;
            done.SignInUrl = result.AuthorizeUrl;
        });
    }

    void runLogin(const TPvLkMBTaskLoginRec& r, TPvLkMBTaskLoginCompleteRec& done)
    {
        calls([&] {
            TPvLkMBMLoginRec request;
            request.RequestToken = r.RequestToken;
            request.RequestTokenSecret = r.RequestTokenSecret;
            request.Verifier = r.Verifier;
            TPvLkMBMLoginResultRec result;
            if (!call(&IPvLkMicroBlogMapper::Login, request, result))
                return;
            // Only handed to the receiver here; the mapper's account is not updated, so later jobs
            // must bring these tokens in their own account record.
            done.OAuthToken = result.AccessToken;
            done.OAuthTokenSecret = result.AccessTokenSecret;
        });
    }

    // Set once in the constructor, where a null argument is replaced by a new mapper. It never
    // changes afterwards, so Cancel can use it without a lock.
    const pv::IntfPtr<IPvLkMicroBlogMapper> m_mapper;
    const bool m_hold;
    // Atomic because the kind is read without the lock, by the job thread and by the caller.
    std::atomic<int> m_kind{0};
    std::atomic<std::uint8_t> m_flag{0};

    // Guards the action record: Cancel writes it from another thread while the job runs.
    mutable std::mutex m_lock;
    TPvLkTaskActionRec m_action;
    // Guarded by the same lock as the action record.
    TPvLkMBTaskBackupProgressRec m_progress;

    // Separate from m_lock. No method here holds both at once, and that should stay so, as two
    // locks taken in different orders can block each other for good.
    std::mutex m_handlerLock;
    Handlers m_handlers;

    // One request and one completion per kind; only the prepared kind's are used.
#define PV_MBTASK_RECORDS(kind, name, prefix)                                                                          \
    prefix##name##Rec m_##name##Request;                                                                               \
    prefix##name##CompleteRec m_##name##Done;
    // Written by prepare before the thread starts and by the job thread after that. The
    // completions live in the task, so an event's reference to one is good while the task exists.
    PV_MBTASK_JOBS(PV_MBTASK_RECORDS)
#undef PV_MBTASK_RECORDS
    QString m_iconFolder; // the site icon's folder of a verified account
};

} // namespace

} // namespace PvMicroBlogTask

pv::IntfPtr<IPvLkMicroBlogTask> NewMicroBlogTask(pv::IntfPtr<IPvLkMicroBlogMapper> mapper)
{
    // Without hold the prepare operation starts the thread itself, so the caller has to set the
    // handlers before calling it. A null mapper is allowed and gives the task one of its own.
    return pv::IntfPtr<IPvLkMicroBlogTask>(new PvMicroBlogTask::TPvLkMicroBlogTaskClass(mapper, false));
}

pv::IntfPtr<IPvLkMicroBlogTask> StartMicroBlogTask(const TPvLkMBTaskEventRec& events,
                                                   const std::function<void(IPvLkMicroBlogTask&)>& prepare)
{
    // Held, so that handlers which depend on the kind can still be added after prepare. The raw
    // pointer is kept beside the interface because the Take methods and Prepared are not part of
    // that interface.
    auto* task = new PvMicroBlogTask::TPvLkMicroBlogTaskClass({}, true);
    pv::IntfPtr<IPvLkMicroBlogTask> intf(task);
    // The order matters: this handler must be in place for the start report within prepare, and
    // the kind's handlers can only be chosen once prepare has set the kind.
    task->TakeFinishedHandler(events);
    if (prepare)
        prepare(*intf);
    task->TakeKindHandlers(events);
    // If the callback is empty or prepares nothing, the task is returned without being started,
    // and no event will come from it.
    if (task->Prepared())
        intf->Start();
    return intf;
}
