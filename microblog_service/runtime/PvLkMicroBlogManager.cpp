#include "microblog_service/runtime/PvLkMicroBlogManager.h"

#include "microblog_service/runtime/PvLkMicroBlogManageQueue.h"
#include "microblog_service/runtime/PvLkMicroBlogManagerAnswers.h"
#include "microblog_service/runtime/PvLkMicroBlogTask.h"
#include "microblog_service/runtime/PvLkUserPicDownload.h"

#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "foundation/PvLinkOpener.h"
#include "microblog_service/api/PvJMicroBlogLoopbackSignIn.h"
#include "microblog_service/api/PvMicroBlogApiSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <type_traits>

namespace PvMicroBlogManager {
namespace {

const QString kProgramSourceName = QStringLiteral("Sorivel");
const QString kDefaultSourceName = QStringLiteral("Larkspan");
constexpr int kRunningSlots = 5;
// The service whose status backups fetch the details their statuses lack, one second apart.
constexpr std::int32_t kSohuService = 12;
constexpr int kFollowUpPauseMs = 1000;

// Action codes of the requests.
constexpr std::uint8_t kActLogin = 21, kActPrepareLogin = 22, kActVerify = 32, kActUserBackup = 33,
                       kActStatusBackup = 34, kActPublish = 35, kActDelete = 36, kActFriendShip = 37,
                       kActUserDetail = 40, kActLatestId = 41, kActFavourite = 42, kActBlocks = 43,
                       kActAutoUserBackup = 38, kActAutoStatusBackup = 39;

// Handlers running on this thread (a handler that destroys the manager must not wait for itself).
thread_local int tHandlerDepth = 0;

TPvJMBTUserNameInfoRec taskNames(const TPvJMicroblogUserNameInfoRec& n) { return {n.UserId, n.UserName, n.NickName}; }

TPvLkMBAccountInfoRec taskAccount(const TPvJMicroblogAccountInfoRec& a)
{
    TPvLkMBAccountInfoRec t;
    t.AccountID = a.AccountID;
    t.UserNames = taskNames(a.UserNames);
    t.Password = a.Password;
    t.OAuthToken = a.OAuthToken;
    t.OAuthTokenSecret = a.OAuthTokenSecret;
    t.CustomConsumerKey = a.CustomConsumerKey;
    t.CustomConsumerSecret = a.CustomConsumerSecret;
    return t;
}

// Sign-in sends only the account id and the custom consumer pair.
TPvLkMBAccountInfoRec signInAccount(const TPvJMicroblogAccountInfoRec& a)
{
    TPvLkMBAccountInfoRec t;
    t.AccountID = a.AccountID;
    t.CustomConsumerKey = a.CustomConsumerKey;
    t.CustomConsumerSecret = a.CustomConsumerSecret;
    return t;
}

TPvLkMicroBlogUserRec managerUser(const TPvLkMBTaskUserRec& u)
{
    TPvLkMicroBlogUserRec m;
    m.UserId = u.Id;
    m.UserName = u.UserName;
    m.NickName = u.NickName;
    m.Location = u.Location;
    m.Description = u.Description;
    m.HomeUrl = u.Url;
    m.Protected = u.Protected;
    m.FollowersCount = u.FollowersCount;
    m.FriendsCount = u.FriendsCount;
    m.StatusesCount = u.StatusesCount;
    m.PictureUrl = u.ProfileImageUrl;
    return m;
}

TPvLkMicroBlogUserRec namedUser(const QString& id, const QString& name, const QString& nick)
{
    TPvLkMicroBlogUserRec u;
    u.UserId = id;
    u.UserName = name;
    u.NickName = nick;
    return u;
}

bool anyName(const QString& id, const QString& name, const QString& nick)
{
    return !id.isEmpty() || !name.isEmpty() || !nick.isEmpty();
}

// Field-by-field conversion of the task layer's results.
struct Converter {
    QString CommunityUrl;

    void source(QString& name, QString& url) const
    {
        if (name == kProgramSourceName && url.isEmpty())
            url = CommunityUrl;
    }
    TPvLkMicroBlogRetweetStatusRec retweet(const TPvLkMBTaskRetweetStatusRec& s, const TPvLkMBTaskUserRec& user) const
    {
        TPvLkMicroBlogRetweetStatusRec r;
        r.CreatedAt = s.CreatedAt;
        r.Id = s.Id;
        r.Text = s.Text;
        r.HtmlText = s.HtmlText;
        r.Source = s.Source;
        r.Truncated = s.Truncated;
        r.Favorited = s.Favorited;
        r.SourceName = s.SourceName;
        r.SourceUrl = s.SourceUrl;
        source(r.SourceName, r.SourceUrl);
        r.User = managerUser(user);
        return r;
    }
    TPvLkMicroBlogStatusRec status(const TPvLkMBTaskStatusRec& s) const
    {
        TPvLkMicroBlogStatusRec r;
        r.CreatedAt = s.CreatedAt;
        r.Id = s.Id;
        r.Text = s.Text;
        r.HtmlText = s.HtmlText;
        r.Source = s.Source;
        r.Truncated = s.Truncated;
        r.InReplyToStatusId = s.InReplyToStatusId;
        r.InReplyToUserId = s.InReplyToUserId;
        r.Favorited = s.Favorited;
        r.SourceName = s.SourceName;
        r.SourceUrl = s.SourceUrl;
        source(r.SourceName, r.SourceUrl);
        r.RetweetedStatus = retweet(s.RetweetedStatus, s.RetweetedUser);
        return r;
    }
    TPvLkMicroBlogBasicCommentRec basic(const TPvLkMBTBasicCommentRec& c) const
    {
        TPvLkMicroBlogBasicCommentRec r;
        r.CreatedAt = c.CreatedAt;
        r.Id = c.Id;
        r.Text = c.Text;
        r.Source = c.Source;
        r.SourceName = c.SourceName;
        r.SourceUrl = c.SourceUrl;
        source(r.SourceName, r.SourceUrl);
        r.Favorited = c.Favorited;
        r.Truncated = c.Truncated;
        r.User = managerUser(c.User);
        return r;
    }
    TPvLkMicroBlogCommentRec comment(const TPvLkMBTCommentInfoRec& c) const
    {
        return {status(c.Status), managerUser(c.User), basic(c.ReplyComment), basic(c.Comment)};
    }
    static TPvLkMicroBlogUserRec inReplyUser(const TPvLkMBTaskStatusRec& s)
    {
        if (!anyName(s.InReplyToUserId, s.InReplyToUserName, s.InReplyToNickName))
            return {};
        return namedUser(s.InReplyToUserId, s.InReplyToUserName, s.InReplyToNickName);
    }
};

TPvLkExecutionStatusRec failedStatus(const QString& message)
{
    TPvLkExecutionStatusRec s;
    s.Success = false;
    s.ErrorCode = 1;
    s.ErrorClass = QStringLiteral("EPvException");
    s.ErrorMessage = message;
    return s;
}

TPvLkExecutionStatusRec abortedStatus()
{
    TPvLkExecutionStatusRec s;
    SetAbortedStatus(s);
    s.ErrorMessage = QStringLiteral("The job was cancelled.");
    return s;
}

// One job on a task thread: it holds its running slot until its completion or its end.
struct RunningJob {
    std::int32_t TaskID = 0;
    std::int32_t JobID = 0;
    TPvLkMicroBlogJobSlotPtr Slot;
    pv::IntfPtr<IPvTaskThread> Task;
    bool Ended = false;
    // A user-detail job of a held status backup: it answers it once, whatever its end.
    bool FollowUp = false;
    std::atomic<bool> Answered{false};
};
using RunningJobPtr = std::shared_ptr<RunningJob>;

struct Handlers {
    TPvLkMicroBlogEvent<TPvLkTaskActionRec> OnTaskFinished;
    TPvLkMicroBlogErrorEvent OnError;
    TPvLkMicroBlogEvent<TPvLkMicroBlogVerifyAccountCompleteRec> OnVerifyAccountComplete;
    TPvLkMicroBlogEvent<TPvLkMicroBlogBackupUserGroupCompleteRec> OnBackupUserGroupComplete;
    TPvLkMicroBlogEvent<TPvLkMicroBlogBackupUserGroupProgressRec> OnBackupUserGroupProgress;
    TPvLkMicroBlogEvent<TPvLkMicroBlogBackupStatusGroupCompleteRec> OnBackupStatusGroupComplete;
    TPvLkMicroBlogEvent<TPvLkMicroBlogBackupStatusGroupProgressRec> OnBackupStatusGroupProgress;
    TPvLkMicroBlogEvent<TPvLkMicroBlogPublishStatusCompleteRec> OnPublishStatusComplete;
    TPvLkMicroBlogEvent<TPvLkMicroBlogDeleteStatusCompleteRec> OnDeleteStatusComplete;
    TPvLkMicroBlogEvent<TPvLkMicroBlogFriendShipMaintainanceCompleteRec> OnFriendShipMaintainanceComplete;
    TPvLkMicroBlogEvent<TPvLkMicroBlogGetUserDetailCompleteRec> OnGetUserDetailComplete;
    TPvLkMicroBlogEvent<TPvLkMicroBlogGetStatusGroupLatestIDCompleteRec> OnGetStatusGroupLatestIDComplete;
    TPvLkMicroBlogEvent<TPvLkMicroBlogOrganizeFavouriteCompleteRec> OnOrganizeFavouriteComplete;
    TPvLkMicroBlogEvent<TPvLkMicroBlogBlocksMaintainanceCompleteRec> OnBlocksMaintainanceComplete;
    TPvLkMicroBlogEvent<TPvLkMicroBlogPrepareLoginCompleteRec> OnPrepareLoginComplete;
    TPvLkMicroBlogEvent<TPvLkMicroBlogLoginCompleteRec> OnLoginComplete;
    TPvLkMicroBlogEvent<TPvLkMicroBlogAutoUpdateNeedInfoRec> OnAutoUpdateNeed;
    TPvLkMicroBlogQueryFriendEvent OnQueryFriend;
    TPvLkMicroBlogEvent<TPvLkSaveArticleToImageInfoRec> OnSaveArticleToImage;
    TPvLkMicroBlogQueryAccountEvent OnQueryAccount;
};

// A status backup held until the user-detail jobs it started have all answered.
struct HeldBackup {
    std::int32_t Key = 0; // the job id of its user-detail jobs
    std::int32_t ServiceCode = 0;
    TPvLkMicroBlogBackupStatusGroupCompleteRec Done;
    int Answered = 0;
    int Started = 0;
};

bool isFollowUpAction(std::uint8_t actionCode);

struct ScheduleEntry {
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    std::uint8_t UserMode = 0;    // 0 for a status entry
    std::uint8_t StatusGroup = 0; // 0 for a user entry
    std::int32_t Interval = 1;
    std::int32_t Counter = 0;
    bool Started = false;
};

// The state the task threads reach; it outlives the manager object while tasks still end.
class ManagerCore : public std::enable_shared_from_this<ManagerCore> {
public:
    explicit ManagerCore(const TPvLkMicroBlogManagerOptions& options) : m_options(options)
    {
        m_convert.CommunityUrl = options.CommunityUrl;
    }

    void Open()
    {
        pv::IntfPtr<IPvQjDownloadManager> downloads;
        if (m_options.NewDownloadManager) {
            downloads = m_options.NewDownloadManager();
        } else {
            try {
                downloads = pv::bindExport<IPvQjDownloadManager>(QStringLiteral("PvInetService"),
                                                                 QStringLiteral("GetDownloadManager"));
            } catch (...) {
                // Without the internet-service library every user gets the default picture.
            }
        }
        m_pictures = std::make_shared<TPvLkUserPicDownload>(downloads);
        std::weak_ptr<ManagerCore> weak = weak_from_this();
        m_queue = std::make_unique<TPvLkMicroBlogManageQueue>(
            kRunningSlots, QStringLiteral("TPvLkMicroBlogManager"), [weak](const QString& c, const QString& m) {
                if (auto core = weak.lock())
                    core->RaiseError(c, m);
            });
        m_autoQueue = std::make_unique<TPvLkMicroBlogManageQueue>(
            kRunningSlots, QStringLiteral("MicroBlog Auto Backup"), [weak](const QString& c, const QString& m) {
                if (auto core = weak.lock())
                    core->RaiseError(c, m);
            });
    }

    // ---- schedule
    std::function<void(const ScheduleEntry&)> RunDue;

    bool SetAutoUpdate(const TPvLkMicroBlogAutoUpdateInfoRec& info)
    {
        for (const auto& t : info.Tasks)
            if (t.Interval < 1)
                return false;
        std::lock_guard lock(m_scheduleLock);
        for (const auto& t : info.Tasks) {
            ScheduleEntry e;
            if (t.Kind <= 2)
                e.UserMode = t.Kind + 1;
            else if (t.Kind <= 6)
                e.StatusGroup = t.Kind - 2;
            else if (t.Kind == 8)
                e.StatusGroup = 6;
            else
                continue;
            e.HostID = info.HostID;
            e.Account = info.Account;
            e.Interval = t.Interval;
            e.Counter = t.Interval - 1;
            auto it = std::find_if(m_schedule.begin(), m_schedule.end(), [&](const ScheduleEntry& x) {
                return x.Account.AccountID == e.Account.AccountID && x.UserMode == e.UserMode &&
                       x.StatusGroup == e.StatusGroup;
            });
            if (it != m_schedule.end())
                *it = e;
            else
                m_schedule.append(e);
        }
        return true;
    }
    void RemoveAutoUpdate(const TPvLkMicroBlogAutoUpdateInfoRec& info)
    {
        const bool known = info.Tasks.isEmpty() || std::any_of(info.Tasks.begin(), info.Tasks.end(), [](const auto& t) {
                               return t.Kind <= 6 || t.Kind == 8;
                           });
        if (!known)
            return;
        std::lock_guard lock(m_scheduleLock);
        m_schedule.removeIf([&](const ScheduleEntry& e) { return e.Account.AccountID == info.Account.AccountID; });
    }
    bool SetScheduleEnabled(bool enabled, std::int32_t seconds)
    {
        stopTimer();
        if (!enabled)
            return true;
        // A timer of no length would flood the queue.
        if (seconds < 1)
            return false;
        auto* timer = new QTimer;
        timer->setInterval(seconds * 1000);
        std::weak_ptr<ManagerCore> weak = weak_from_this();
        QObject::connect(timer, &QTimer::timeout, [weak] {
            if (auto core = weak.lock())
                core->Tick();
        });
        timer->start();
        {
            std::lock_guard lock(m_scheduleLock);
            m_timer = timer;
        }
        Tick();
        return true;
    }
    void Tick()
    {
        QList<ScheduleEntry> due;
        {
            std::lock_guard lock(m_scheduleLock);
            for (auto& e : m_schedule) {
                if (++e.Counter < e.Interval)
                    continue;
                e.Counter = 0;
                e.Started = true;
                due.append(e);
            }
        }
        for (const auto& e : due) {
            try {
                if (RunDue && !stopped())
                    RunDue(e);
            } catch (...) {
                QString c, m;
                PvMicroBlogManageQueue::CurrentError(c, m);
                RaiseError(c, m);
            }
        }
    }

    // Ends every thread and job; no handler is called afterwards.
    void Shutdown()
    {
        // Held backups are raised, not dropped.
        RaiseHeldBackups();
        {
            std::unique_lock lock(m_callLock);
            m_stopped = true;
            m_stopWake.notify_all();
            m_callsDone.wait(lock, [this] { return m_calls <= tHandlerDepth; });
            m_handlers = {};
        }
        stopTimer();
        if (m_queue)
            m_queue->Stop();
        if (m_autoQueue)
            m_autoQueue->Stop();
        std::list<RunningJobPtr> jobs;
        {
            std::lock_guard lock(m_taskLock);
            m_stoppedTasks = true;
            jobs.swap(m_running);
        }
        for (auto& job : jobs)
            if (job->Task)
                job->Task->CancelByTaskID(job->TaskID, true);
        for (auto& job : jobs) {
            if (job->Task) {
                job->Task->TerminateAndKill();
                job->Task->WaitForFinish();
            }
            job->Task = nullptr;
            job->Slot->Release();
        }
        ReapEnded();
        std::shared_ptr<TPvLkUserPicDownload> pictures;
        {
            std::lock_guard lock(m_pictureLock);
            pictures.swap(m_pictures);
        }
        // Pending pictures end unreported.
        pictures.reset();
    }

    template <class Set>
    void SetHandler(Set&& set)
    {
        std::lock_guard lock(m_callLock);
        if (!m_stopped)
            set(m_handlers);
    }

    template <class Member>
    Member GetHandler(Member Handlers::*member)
    {
        std::lock_guard lock(m_callLock);
        return m_handlers.*member;
    }

    void SetDefaultPicture(const QByteArray& data)
    {
        std::lock_guard lock(m_pictureLock);
        m_defaultPicture = data;
    }
    std::shared_ptr<QByteArray> DefaultPicture()
    {
        std::lock_guard lock(m_pictureLock);
        return std::make_shared<QByteArray>(m_defaultPicture);
    }

    std::int32_t NewId() { return m_options.NewUniqueId ? m_options.NewUniqueId() : ++m_counter; }

    // Calls a handler with a copy of the record; what it throws goes to OnError.
    template <class Member, class... Args>
    void Raise(Member Handlers::*member, Args&... args)
    {
        Member handler;
        {
            std::lock_guard lock(m_callLock);
            if (m_stopped || !(m_handlers.*member))
                return;
            handler = m_handlers.*member;
            ++m_calls;
        }
        QString errorClass, message;
        bool threw = false;
        ++tHandlerDepth;
        try {
            handler(args...);
        } catch (...) {
            threw = true;
            PvMicroBlogManageQueue::CurrentError(errorClass, message);
        }
        --tHandlerDepth;
        leaveCall();
        if (threw && !std::is_same_v<Member, TPvLkMicroBlogErrorEvent>)
            RaiseError(errorClass, message);
    }
    template <class Rec>
    void RaiseCopy(TPvLkMicroBlogEvent<Rec> Handlers::*member, const Rec& rec)
    {
        Rec copy = rec;
        Raise(member, copy);
    }
    void RaiseError(const QString& errorClass, const QString& message)
    {
        QString c = errorClass, m = message;
        Raise(&Handlers::OnError, c, m);
    }
    void RaiseCurrentError()
    {
        QString c, m;
        PvMicroBlogManageQueue::CurrentError(c, m);
        RaiseError(c, m);
    }

    // A completion of a job; the user-detail answer of a held backup goes to its backup instead.
    template <class Rec>
    void Deliver(TPvLkMicroBlogEvent<Rec> Handlers::*event, Rec& rec)
    {
        if constexpr (std::is_same_v<Rec, TPvLkMicroBlogGetUserDetailCompleteRec>) {
            if (isFollowUpAction(rec.TaskAction.ActionCode)) {
                FollowUpAnswered(rec.TaskAction.JobID, &rec);
                return;
            }
        }
        RaiseCopy(event, rec);
    }

    // The event comes with the user's picture: downloaded from its address (on a download thread),
    // else a copy of the default picture at once. A cancelled download ends the job as aborted.
    template <class Rec>
    void RaiseWithPicture(TPvLkMicroBlogEvent<Rec> Handlers::*event, Rec rec)
    {
        std::shared_ptr<TPvLkUserPicDownload> pictures;
        {
            std::lock_guard lock(m_pictureLock);
            pictures = m_pictures;
        }
        if (!rec.User.PictureUrl.isEmpty() && pictures && !stopped()) {
            std::weak_ptr<ManagerCore> weak = weak_from_this();
            // The task removes its site icon once its completion returns: the late event gets a copy.
            std::shared_ptr<QTemporaryDir> keep;
            if constexpr (std::is_same_v<Rec, TPvLkMicroBlogVerifyAccountCompleteRec>)
                keep = keepSiteIcon(rec.SiteIconFile);
            const bool queued = pictures->Download(
                rec.TaskAction.TaskID, rec.TaskAction.JobID, rec.User.PictureUrl,
                [weak, event, rec, keep](const TPvLkUserPicResult& result) mutable {
                    auto core = weak.lock();
                    if (!core)
                        return;
                    rec.User.Picture = result.Picture;
                    if (result.Cancelled) {
                        rec.TaskAction.ExecutionStatus = abortedStatus();
                        rec.TaskAction.TaskState = 12;
                    }
                    core->RaiseCopy(event, rec);
                });
            if (queued)
                return;
        }
        rec.User.Picture = DefaultPicture();
        RaiseCopy(event, rec);
    }

    // ---- status backups held for user details
    // False once held backups are no longer taken (the manager stops): raise it at once then.
    bool HoldBackup(std::int32_t key, std::int32_t serviceCode, const TPvLkMicroBlogBackupStatusGroupCompleteRec& done,
                    int started)
    {
        std::lock_guard lock(m_followLock);
        if (m_followClosed)
            return false;
        m_held.push_back({key, serviceCode, done, 0, started});
        return true;
    }
    // One user-detail job of a held backup ended: with its completion, or without (dropped).
    void FollowUpAnswered(std::int32_t key, const TPvLkMicroBlogGetUserDetailCompleteRec* answer)
    {
        std::optional<HeldBackup> ready;
        {
            std::lock_guard lock(m_followLock);
            const auto it = std::find_if(m_held.begin(), m_held.end(), [key](const HeldBackup& h) { return h.Key == key; });
            if (it == m_held.end())
                return;
            if (answer && answer->TaskAction.ExecutionStatus.Success)
                mergeUser(*it, *answer);
            if (++it->Answered < it->Started)
                return;
            ready = std::move(*it);
            m_held.erase(it);
        }
        RaiseCopy(&Handlers::OnBackupStatusGroupComplete, ready->Done);
    }
    void RaiseHeldBackups()
    {
        std::list<HeldBackup> held;
        {
            std::lock_guard lock(m_followLock);
            m_followClosed = true;
            held.swap(m_held);
        }
        for (auto& h : held)
            RaiseCopy(&Handlers::OnBackupStatusGroupComplete, h.Done);
    }
    // Waits between follow-up starts; false when the manager stops meanwhile.
    bool PauseUnlessStopping(int ms)
    {
        std::unique_lock lock(m_callLock);
        return !m_stopWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopped; });
    }

    // Every status entry whose user of the kind (2: the second user, 1: the retweeted status's
    // user) has the nick name gets the user.
    static void FillStatusUsers(TPvLkMicroBlogBackupStatusGroupCompleteRec& done, std::uint8_t kind, const QString& nick,
                                const TPvLkMicroBlogUserRec& user)
    {
        for (auto& entry : done.Statuses) {
            auto& target = kind == 2 ? entry.SecondUser : entry.Status.RetweetedStatus.User;
            if (target.NickName == nick)
                target = user;
        }
    }

    bool IsCancelled(std::int32_t taskId)
    {
        std::lock_guard lock(m_cancelLock);
        return m_cancelled.contains(taskId);
    }

    bool Resolve(std::int32_t hostId, TPvLkMicroBlogInfoRec& service) const
    {
        if (m_options.ResolveHost)
            return m_options.ResolveHost(hostId, service);
        if (hostId < 1 || hostId > 15)
            return false;
        service = {};
        service.ServiceCode = hostId;
        return true;
    }

    void Enqueue(std::int32_t taskId, std::uint8_t type, std::function<void(ManagerCore&, const TPvLkMicroBlogJobSlotPtr&)> start,
                 bool autoBackup = false)
    {
        std::weak_ptr<ManagerCore> weak = weak_from_this();
        TPvLkMicroBlogQueueItem item;
        item.TaskID = taskId;
        item.ItemType = type;
        item.Start = [weak, start = std::move(start)](const TPvLkMicroBlogJobSlotPtr& slot) {
            if (auto core = weak.lock())
                start(*core, slot);
        };
        // Requests while stopping are dropped without events.
        auto& queue = autoBackup ? m_autoQueue : m_queue;
        if (queue && !stopped())
            queue->Add(std::move(item));
    }

    // Runs one job: at once as aborted (cancelled task id, or removed from the queue: no slot),
    // as failed for an unknown service entry, or on a new task thread.
    template <class MDone, class TReq, class TDone>
    void Start(const TPvLkTaskActionRec& action, std::int32_t accountId, std::int32_t hostId,
               const TPvLkMicroBlogJobSlotPtr& slot, TPvLkMicroBlogEvent<MDone> Handlers::*event,
               const std::function<void(MDone&)>& initDone,
               const std::function<TReq(const TPvLkMicroBlogInfoRec&)>& buildRequest,
               void (IPvLkMicroBlogTask::*prepare)(const TReq&), TPvLkMBTaskEvent<TDone> TPvLkMBTaskEventRec::*taskEvent,
               std::function<void(ManagerCore&, TDone&, MDone&, const TPvLkMicroBlogJobSlotPtr&)> complete,
               const std::function<void(TPvLkMBTaskEventRec&, const std::weak_ptr<ManagerCore>&)>& moreEvents = {})
    {
        const auto completeNow = [&](const TPvLkExecutionStatusRec& status) {
            MDone done;
            if (initDone)
                initDone(done);
            done.TaskAction = action;
            done.TaskAction.ExecutionStatus = status;
            if (!status.Success)
                done.TaskAction.TaskState = 12;
            done.AccountID = accountId;
            Deliver(event, done);
            if (slot)
                slot->Release();
        };
        if (!slot || IsCancelled(action.TaskID))
            return completeNow(abortedStatus());
        TPvLkMicroBlogInfoRec service;
        bool known = false;
        try {
            known = Resolve(hostId, service);
        } catch (...) {
            // The blog rules cannot be reached: the job ends with the reason.
            QString c, m;
            PvMicroBlogManageQueue::CurrentError(c, m);
            return completeNow(failedStatus(m));
        }
        if (!known)
            return completeNow(failedStatus(QStringLiteral("The microblog service entry %1 is unknown.").arg(hostId)));
        if (!buildRequest)
            return completeNow({});
        const TReq request = buildRequest(service);

        auto job = std::make_shared<RunningJob>();
        job->TaskID = action.TaskID;
        job->JobID = action.JobID;
        job->Slot = slot;
        job->FollowUp = std::is_same_v<MDone, TPvLkMicroBlogGetUserDetailCompleteRec> && isFollowUpAction(action.ActionCode);
        {
            std::lock_guard lock(m_taskLock);
            m_running.push_back(job);
        }
        std::weak_ptr<ManagerCore> weak = weak_from_this();
        TPvLkMBTaskEventRec events;
        events.HostKind = m_options.HostKind;
        events.OnTaskFinished = [weak, job](TPvLkTaskActionRec& rec) {
            auto core = weak.lock();
            if (core)
                core->RaiseCopy(&Handlers::OnTaskFinished, rec);
            if (rec.TaskState != 6)
                return;
            if (core) {
                core->EndJob(job);
                core->DropUnanswered(job);
            }
            job->Slot->Release();
        };
        events.*taskEvent = [weak, job, accountId, initDone, complete](TDone& taskDone) {
            job->Answered = true;
            if (auto core = weak.lock()) {
                MDone done;
                if (initDone)
                    initDone(done);
                done.TaskAction = taskDone.TaskAction;
                done.TaskAction.TaskIntf = nullptr;
                done.AccountID = accountId;
                try {
                    complete(*core, taskDone, done, job->Slot);
                } catch (...) {
                    QString c, m;
                    PvMicroBlogManageQueue::CurrentError(c, m);
                    core->RaiseError(c, m);
                }
            }
            job->Slot->Release();
        };
        if (moreEvents)
            moreEvents(events, weak);
        ReapEnded();
        const auto prepareTask = [&](IPvLkMicroBlogTask& t) { (t.*prepare)(request); };
        pv::IntfPtr<IPvTaskThread> task;
        if (m_options.StartTask)
            task = m_options.StartTask(events, prepareTask);
        else
            task = StartMicroBlogTask(events, prepareTask);
        std::lock_guard lock(m_taskLock);
        if (!job->Ended && !m_stoppedTasks)
            job->Task = task;
        else
            m_ended.push_back(task);
    }

    // A task's last reference goes only once its thread has returned.
    void ReapEnded()
    {
        std::list<pv::IntfPtr<IPvTaskThread>> ended;
        {
            std::lock_guard lock(m_taskLock);
            ended.swap(m_ended);
        }
        for (auto& task : ended)
            task->WaitForFinish();
    }

    // A job's task ended: it leaves the running list.
    void EndJob(const RunningJobPtr& job)
    {
        std::lock_guard lock(m_taskLock);
        job->Ended = true;
        if (job->Task)
            m_ended.push_back(job->Task);
        job->Task = nullptr;
        m_running.remove(job);
    }

    // A follow-up job that ends without its completion still answers its backup.
    void DropUnanswered(const RunningJobPtr& job)
    {
        if (job->FollowUp && !job->Answered.exchange(true))
            FollowUpAnswered(job->JobID, nullptr);
    }

    bool CancelTasks(std::int32_t taskId, bool all)
    {
        {
            std::lock_guard lock(m_cancelLock);
            m_cancelled.append(taskId);
        }
        for (auto* queue : {m_queue.get(), m_autoQueue.get()}) {
            if (!queue)
                continue;
            const auto removed =
                queue->Remove([&](const TPvLkMicroBlogQueueItem& item) { return all || item.TaskID == taskId; });
            // The cancelled task's items complete as aborted; with all, the others go without events.
            for (const auto& item : removed)
                if (item.TaskID == taskId)
                    item.Start(nullptr);
        }
        std::list<RunningJobPtr> jobs;
        {
            std::lock_guard lock(m_taskLock);
            jobs = m_running;
        }
        for (const auto& job : jobs) {
            if (!all && job->TaskID != taskId)
                continue;
            pv::IntfPtr<IPvTaskThread> task;
            {
                std::lock_guard lock(m_taskLock);
                task = job->Task;
            }
            if (task)
                task->CancelByTaskID(taskId, all);
            if (all) {
                // Cancelled so, a task reports nothing more: its slot comes back here.
                EndJob(job);
                DropUnanswered(job);
                job->Slot->Release();
            }
        }
        if (auto pictures = Pictures())
            pictures->CancelByTaskID(taskId, all);
        // A sign-in prepared by the task stops listening.
        if (all)
            TPvJMicroBlogLoopbackSignIns::Instance().DropAll();
        else
            TPvJMicroBlogLoopbackSignIns::Instance().DropTask(taskId);
        return true;
    }

    bool CancelTask(std::int32_t jobId)
    {
        // The references are taken under the lock: a task that ends meanwhile leaves the list and
        // may be freed, but not while it is being cancelled here.
        std::list<pv::IntfPtr<IPvTaskThread>> tasks;
        {
            std::lock_guard lock(m_taskLock);
            for (const auto& job : m_running)
                if (job->JobID == jobId && job->Task)
                    tasks.push_back(job->Task);
        }
        for (const auto& task : tasks)
            task->Cancel();
        // A picture still downloading ends its job's event as aborted.
        if (auto pictures = Pictures())
            pictures->CancelByJobID(jobId);
        return true;
    }
    std::shared_ptr<TPvLkUserPicDownload> Pictures()
    {
        std::lock_guard lock(m_pictureLock);
        return m_pictures;
    }

    const Converter& Convert() const { return m_convert; }
    const TPvLkMicroBlogManagerOptions& Options() const { return m_options; }
    bool HasSaveArticleHandler()
    {
        std::lock_guard lock(m_callLock);
        return !m_stopped && bool(m_handlers.OnSaveArticleToImage);
    }

    bool stopped()
    {
        std::lock_guard lock(m_callLock);
        return m_stopped;
    }

private:
    // A copy of the site icon in a folder of its own (removed with the last reference); the path
    // is changed to the copy, or emptied when it cannot be made.
    static std::shared_ptr<QTemporaryDir> keepSiteIcon(QString& file)
    {
        if (file.isEmpty())
            return {};
        auto folder = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/PvJ-icon-XXXXXX"));
        const QString copy = folder->filePath(QFileInfo(file).fileName());
        if (!folder->isValid() || !QFile::copy(file, copy)) {
            file.clear();
            return {};
        }
        file = copy;
        return folder;
    }
    static void mergeUser(HeldBackup& held, const TPvLkMicroBlogGetUserDetailCompleteRec& answer)
    {
        TPvLkMicroBlogUserRec user = answer.User;
        user.Picture = nullptr;
        FillStatusUsers(held.Done, answer.RequestKind, user.NickName, user);
    }
    void stopTimer()
    {
        QPointer<QTimer> timer;
        {
            std::lock_guard lock(m_scheduleLock);
            timer = m_timer;
            m_timer = nullptr;
        }
        if (!timer)
            return;
        if (timer->thread() == QThread::currentThread()) {
            delete timer.data();
        } else {
            QMetaObject::invokeMethod(timer, [t = timer.data()] {
                t->stop();
                t->deleteLater();
            });
        }
    }
    void leaveCall()
    {
        {
            std::lock_guard lock(m_callLock);
            --m_calls;
        }
        m_callsDone.notify_all();
    }

    TPvLkMicroBlogManagerOptions m_options;
    Converter m_convert;
    std::unique_ptr<TPvLkMicroBlogManageQueue> m_queue;
    std::unique_ptr<TPvLkMicroBlogManageQueue> m_autoQueue;

    std::mutex m_scheduleLock;
    QList<ScheduleEntry> m_schedule;
    QPointer<QTimer> m_timer;

    std::mutex m_callLock;
    std::condition_variable m_callsDone;
    std::condition_variable m_stopWake;
    Handlers m_handlers;
    int m_calls = 0;
    bool m_stopped = false;

    std::mutex m_pictureLock;
    QByteArray m_defaultPicture;
    std::shared_ptr<TPvLkUserPicDownload> m_pictures;

    std::mutex m_followLock;
    std::list<HeldBackup> m_held;
    bool m_followClosed = false;

    std::mutex m_cancelLock;
    QList<std::int32_t> m_cancelled;

    std::mutex m_taskLock;
    std::list<RunningJobPtr> m_running;
    std::list<pv::IntfPtr<IPvTaskThread>> m_ended;
    bool m_stoppedTasks = false;

    std::atomic<std::int32_t> m_counter{0};
};

template <class Req>
void stamp(Req& r, std::uint8_t actionCode, bool keepTaskId, ManagerCore& core)
{
    const std::int32_t taskId = r.TaskAction.TaskID;
    InitTaskActionRec(r.TaskAction);
    r.TaskAction.TaskID = keepTaskId ? taskId : core.NewId();
    r.TaskAction.JobID = core.NewId();
    r.TaskAction.ActionCode = actionCode;
}

// The group kind of a status backup: the first set bit of 1 to 5 and 7; 0 for group 6 alone.
std::uint8_t statusGroupKind(std::uint8_t groups)
{
    for (std::uint8_t g : {1, 2, 3, 4, 5, 7})
        if (groups & (1u << g))
            return g;
    return 0;
}

// The caller's wish, or a service that signs in without a typed code (kinds 2 and 3).
std::uint8_t signsInByLoopback(const TPvLkMicroBlogPrepareLoginRec& r, std::int32_t serviceCode)
{
    TPvLkMicroBlogServerAdditionalInfoRec info;
    PvMicroBlogManagerAnswers::ServerAdditionalInfo(serviceCode, info);
    return r.Loopback != 0 || info.AuthenticationType >= 2 ? 1 : 0;
}

bool isFollowUpAction(std::uint8_t actionCode)
{
    return actionCode == kActStatusBackup || actionCode == kActAutoStatusBackup;
}

std::uint8_t userGroupKind(std::uint8_t groups)
{
    for (std::uint8_t g : {1, 2, 3})
        if (groups & (1u << g))
            return g;
    return 0;
}

// Progress of a backup the program asked for; scheduled backups (38, 39) report none.
template <class TProgress>
TPvLkMBTaskProgressEvent<TProgress> backupProgress(const std::weak_ptr<ManagerCore>& weak,
                                                   TPvLkMicroBlogEvent<TPvLkMicroBlogBackupProgressRec> Handlers::*event)
{
    return [weak, event](TProgress& t, std::int32_t) {
        if (t.TaskAction.ActionCode == kActAutoUserBackup || t.TaskAction.ActionCode == kActAutoStatusBackup)
            return;
        if (auto core = weak.lock()) {
            TPvLkMicroBlogBackupProgressRec p;
            p.TaskAction = t.TaskAction;
            p.TaskAction.TaskIntf = nullptr;
            p.AccountID = t.AccountID;
            p.Group = t.Mode;
            p.Progress = t.Progress;
            core->Raise(event, p);
        }
    };
}

class TPvLkMicroBlogManagerClass final : public pv::InterfacedObject<IPvLkMicroBlogManager> {
public:
    explicit TPvLkMicroBlogManagerClass(const TPvLkMicroBlogManagerOptions& options)
        : m_core(std::make_shared<ManagerCore>(options))
    {
        m_core->Open();
        std::weak_ptr<ManagerCore> weak = m_core;
        m_core->RunDue = [weak](const ScheduleEntry& e) {
            if (auto core = weak.lock())
                RunScheduled(*core, e);
        };
    }
    ~TPvLkMicroBlogManagerClass() override
    {
        try {
            m_core->Shutdown();
        } catch (...) {
        }
    }

// Each handler's setter and getter.
#define PV_MBMANAGER_HANDLER(Name, Type)                                                 \
    void Set##Name(const Type& handler) override                                         \
    {                                                                                    \
        m_core->SetHandler([&](Handlers& h) { h.Name = handler; });                      \
    }                                                                                    \
    Type Get##Name() override { return m_core->GetHandler(&Handlers::Name); }
    PV_MBMANAGER_HANDLER(OnTaskFinished, TPvLkMicroBlogEvent<TPvLkTaskActionRec>)
    PV_MBMANAGER_HANDLER(OnError, TPvLkMicroBlogErrorEvent)
    PV_MBMANAGER_HANDLER(OnVerifyAccountComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogVerifyAccountCompleteRec>)
    PV_MBMANAGER_HANDLER(OnBackupUserGroupComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogBackupUserGroupCompleteRec>)
    PV_MBMANAGER_HANDLER(OnBackupUserGroupProgress, TPvLkMicroBlogEvent<TPvLkMicroBlogBackupUserGroupProgressRec>)
    PV_MBMANAGER_HANDLER(OnBackupStatusGroupComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogBackupStatusGroupCompleteRec>)
    PV_MBMANAGER_HANDLER(OnBackupStatusGroupProgress, TPvLkMicroBlogEvent<TPvLkMicroBlogBackupStatusGroupProgressRec>)
    PV_MBMANAGER_HANDLER(OnPublishStatusComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogPublishStatusCompleteRec>)
    PV_MBMANAGER_HANDLER(OnDeleteStatusComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogDeleteStatusCompleteRec>)
    PV_MBMANAGER_HANDLER(OnFriendShipMaintainanceComplete,
                         TPvLkMicroBlogEvent<TPvLkMicroBlogFriendShipMaintainanceCompleteRec>)
    PV_MBMANAGER_HANDLER(OnAutoUpdateNeed, TPvLkMicroBlogEvent<TPvLkMicroBlogAutoUpdateNeedInfoRec>)
    PV_MBMANAGER_HANDLER(OnGetUserDetailComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogGetUserDetailCompleteRec>)
    PV_MBMANAGER_HANDLER(OnGetStatusGroupLatestIDComplete,
                         TPvLkMicroBlogEvent<TPvLkMicroBlogGetStatusGroupLatestIDCompleteRec>)
    PV_MBMANAGER_HANDLER(OnOrganizeFavouriteComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogOrganizeFavouriteCompleteRec>)
    PV_MBMANAGER_HANDLER(OnBlocksMaintainanceComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogBlocksMaintainanceCompleteRec>)
    PV_MBMANAGER_HANDLER(OnPrepareLoginComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogPrepareLoginCompleteRec>)
    PV_MBMANAGER_HANDLER(OnLoginComplete, TPvLkMicroBlogEvent<TPvLkMicroBlogLoginCompleteRec>)
    PV_MBMANAGER_HANDLER(OnQueryAccount, TPvLkMicroBlogQueryAccountEvent)
    PV_MBMANAGER_HANDLER(OnQueryFriend, TPvLkMicroBlogQueryFriendEvent)
    PV_MBMANAGER_HANDLER(OnSaveArticleToImage, TPvLkMicroBlogEvent<TPvLkSaveArticleToImageInfoRec>)
#undef PV_MBMANAGER_HANDLER

    void SetDefaultUserPicture(QIODevice* stream) override
    {
        if (!stream)
            return;
        if (!stream->isSequential())
            stream->seek(0);
        m_core->SetDefaultPicture(stream->readAll());
    }

    std::int32_t PrepareLogin(const TPvLkMicroBlogPrepareLoginRec& request) override
    {
        auto r = request;
        stamp(r, kActPrepareLogin, false, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 11, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogPrepareLoginCompleteRec, TPvLkMBTaskPrepareLoginRec, TPvLkMBTaskPrepareLoginCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnPrepareLoginComplete, {},
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    return TPvLkMBTaskPrepareLoginRec{r.TaskAction, signInAccount(r.Account), service,
                                                      signsInByLoopback(r, service.ServiceCode)};
                },
                &IPvLkMicroBlogTask::PrepareLogin, &TPvLkMBTaskEventRec::OnPrepareLoginComplete,
                [](ManagerCore& c, TPvLkMBTaskPrepareLoginCompleteRec& t, TPvLkMicroBlogPrepareLoginCompleteRec& d,
                   const TPvLkMicroBlogJobSlotPtr&) {
                    d.ServiceCode = t.ServiceCode;
                    d.RequestToken = t.RequestToken;
                    d.RequestTokenSecret = t.RequestTokenSecret;
                    d.SignInUrl = t.SignInUrl;
                    // The sign-in's listener ends with its job's task when that is cancelled.
                    if (!d.RequestToken.isEmpty()) {
                        TPvJMicroBlogLoopbackSignIns& signIns = TPvJMicroBlogLoopbackSignIns::Instance();
                        if (c.IsCancelled(d.TaskAction.TaskID))
                            signIns.Drop(d.RequestToken);
                        else
                            signIns.BindTask(d.RequestToken, d.TaskAction.TaskID);
                    }
                    c.RaiseCopy(&Handlers::OnPrepareLoginComplete, d);
                });
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t Login(const TPvLkMicroBlogLoginRec& request) override
    {
        auto r = request;
        stamp(r, kActLogin, false, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 12, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogLoginCompleteRec, TPvLkMBTaskLoginRec, TPvLkMBTaskLoginCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnLoginComplete, {},
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    return TPvLkMBTaskLoginRec{r.TaskAction, signInAccount(r.Account), service, r.RequestToken,
                                               r.RequestTokenSecret, r.Verifier};
                },
                &IPvLkMicroBlogTask::Login, &TPvLkMBTaskEventRec::OnLoginComplete,
                [](ManagerCore& c, TPvLkMBTaskLoginCompleteRec& t, TPvLkMicroBlogLoginCompleteRec& d,
                   const TPvLkMicroBlogJobSlotPtr&) {
                    d.ServiceCode = t.ServiceCode;
                    d.OAuthToken = t.OAuthToken;
                    d.OAuthTokenSecret = t.OAuthTokenSecret;
                    c.RaiseCopy(&Handlers::OnLoginComplete, d);
                });
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t VerifyAccount(const TPvLkMicroBlogVerifyAccountRec& request) override
    {
        auto r = request;
        stamp(r, kActVerify, false, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 1, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogVerifyAccountCompleteRec, TPvLkMBTaskVerifyAccountRec, TPvLkMBTaskVerifyAccountCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnVerifyAccountComplete, {},
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    TPvLkMBTaskVerifyAccountRec t{r.TaskAction, taskAccount(r.Account), service};
                    t.Account.UserNames.UserId.clear();
                    t.Account.UserNames.ScreenName.clear();
                    return t;
                },
                &IPvLkMicroBlogTask::VerifyAccount, &TPvLkMBTaskEventRec::OnVerifyAccountComplete,
                [](ManagerCore& c, TPvLkMBTaskVerifyAccountCompleteRec& t, TPvLkMicroBlogVerifyAccountCompleteRec& d,
                   const TPvLkMicroBlogJobSlotPtr&) {
                    d.Verified = t.Verified;
                    d.SiteIconFile = t.SiteIconFile;
                    d.User = managerUser(t.User);
                    if (d.TaskAction.ExecutionStatus.Success && !d.User.UserId.isEmpty())
                        c.RaiseWithPicture(&Handlers::OnVerifyAccountComplete, d);
                    else
                        c.RaiseCopy(&Handlers::OnVerifyAccountComplete, d);
                });
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t BackupUserGroup(const TPvLkMicroBlogBackupUserGroupRec& request) override
    {
        auto r = request;
        stamp(r, kActUserBackup, false, *m_core);
        for (std::uint8_t group : {1, 2, 3}) {
            if (!(request.Groups & (1u << group)))
                continue;
            auto one = r;
            one.Groups = std::uint8_t(1u << group);
            one.TaskAction.JobID = m_core->NewId();
            m_core->Enqueue(one.TaskAction.TaskID, 2, [one](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
                StartUserBackup(core, one, slot);
            });
        }
        return r.TaskAction.TaskID;
    }

    std::int32_t BackupStatusGroup(const TPvLkMicroBlogBackuStatusGroupRec& request) override
    {
        auto r = request;
        stamp(r, kActStatusBackup, false, *m_core);
        for (std::uint8_t group : {1, 2, 3, 4, 5, 6}) {
            if (!(request.Groups & (1u << group)))
                continue;
            auto one = r;
            one.Groups = std::uint8_t(1u << group);
            one.TaskAction.JobID = m_core->NewId();
            m_core->Enqueue(one.TaskAction.TaskID, 3, [one](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
                StartStatusBackup(core, one, slot);
            });
        }
        return r.TaskAction.TaskID;
    }

    std::int32_t PublishStatus(const TPvLkMicroBlogPublishStatusRec& request) override
    {
        auto r = request;
        stamp(r, kActPublish, true, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 4, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            StartPublish(core, r, slot);
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t DeleteStatus(const TPvLkMicroBlogDeleteStatusRec& request) override
    {
        auto r = request;
        stamp(r, kActDelete, false, *m_core);
        const auto init = [flag = r.Flag](TPvLkMicroBlogDeleteStatusCompleteRec& d) { d.Flag = flag; };
        if (!r.DeleteOnline) {
            // Only the local copy goes: the answer comes at once.
            TPvLkMicroBlogDeleteStatusCompleteRec done;
            init(done);
            done.TaskAction = r.TaskAction;
            done.AccountID = r.Account.AccountID;
            done.Status.Id = r.Id;
            done.Deleted = 1;
            m_core->RaiseCopy(&Handlers::OnDeleteStatusComplete, done);
            return r.TaskAction.TaskID;
        }
        m_core->Enqueue(r.TaskAction.TaskID, 5, [r, init](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogDeleteStatusCompleteRec, TPvLkMBTaskDeleteStatusRec, TPvLkMBTaskDeleteStatusCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnDeleteStatusComplete, init,
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    return TPvLkMBTaskDeleteStatusRec{r.TaskAction, r.Mode, taskAccount(r.Account), service,
                                                      r.Id, r.Flag, r.Kind};
                },
                &IPvLkMicroBlogTask::DeleteStatus, &TPvLkMBTaskEventRec::OnDeleteStatusComplete,
                [](ManagerCore& c, TPvLkMBTaskDeleteStatusCompleteRec& t, TPvLkMicroBlogDeleteStatusCompleteRec& d,
                   const TPvLkMicroBlogJobSlotPtr&) {
                    d.Status = c.Convert().status(t.Status);
                    d.User = managerUser(t.User);
                    d.Deleted = t.Deleted;
                    d.Comment = c.Convert().comment(t.Comment);
                    c.RaiseCopy(&Handlers::OnDeleteStatusComplete, d);
                });
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t FriendShipMaintainance(const TPvLkMicroBlogFriendShipMaintainanceRec& request) override
    {
        auto r = request;
        stamp(r, kActFriendShip, false, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 6, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogFriendShipMaintainanceCompleteRec, TPvLkMBTaskFriendShipMaintainanceRec,
                       TPvLkMBTaskFriendShipMaintainanceCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnFriendShipMaintainanceComplete,
                [mode = r.Mode](TPvLkMicroBlogFriendShipMaintainanceCompleteRec& d) { d.Mode = mode; },
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    return TPvLkMBTaskFriendShipMaintainanceRec{r.TaskAction, r.Mode, taskAccount(r.Account), service,
                                                                taskNames(r.Target), r.Option};
                },
                &IPvLkMicroBlogTask::FriendShipMaintainance, &TPvLkMBTaskEventRec::OnFriendShipMaintainanceComplete,
                [](ManagerCore& c, TPvLkMBTaskFriendShipMaintainanceCompleteRec& t,
                   TPvLkMicroBlogFriendShipMaintainanceCompleteRec& d, const TPvLkMicroBlogJobSlotPtr&) {
                    d.Mode = t.Mode;
                    d.Result = t.Result;
                    d.ServiceCode = t.ServiceCode;
                    d.User = managerUser(t.User);
                    d.Exists = t.Exists;
                    // A user now followed comes with the picture.
                    if (d.TaskAction.ExecutionStatus.Success && d.Mode == 1 && (d.Result == 4 || d.Result == 5)) {
                        d.Exists = 1;
                        c.RaiseWithPicture(&Handlers::OnFriendShipMaintainanceComplete, d);
                    } else {
                        c.RaiseCopy(&Handlers::OnFriendShipMaintainanceComplete, d);
                    }
                });
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t OrganizeFavourite(const TPvLkMicroBlogOrganizeFavouriteRec& request) override
    {
        auto r = request;
        stamp(r, kActFavourite, false, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 9, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogOrganizeFavouriteCompleteRec, TPvLkMBTaskOrganizeFavouriteRec,
                       TPvLkMBTaskOrganizeFavouriteCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnOrganizeFavouriteComplete,
                [mode = r.Mode](TPvLkMicroBlogOrganizeFavouriteCompleteRec& d) { d.Mode = mode; },
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    return TPvLkMBTaskOrganizeFavouriteRec{r.TaskAction, r.Mode, taskAccount(r.Account), service,
                                                           r.StatusId};
                },
                &IPvLkMicroBlogTask::OrganizeFavourite, &TPvLkMBTaskEventRec::OnOrganizeFavouriteComplete,
                [](ManagerCore& c, TPvLkMBTaskOrganizeFavouriteCompleteRec& t, TPvLkMicroBlogOrganizeFavouriteCompleteRec& d,
                   const TPvLkMicroBlogJobSlotPtr&) {
                    d.Mode = t.Mode;
                    d.Favorited = t.Status.Favorited;
                    c.RaiseCopy(&Handlers::OnOrganizeFavouriteComplete, d);
                });
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t BlocksMaintainance(const TPvLkMicroBlogBlocksMaintainanceRec& request) override
    {
        auto r = request;
        stamp(r, kActBlocks, false, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 10, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogBlocksMaintainanceCompleteRec, TPvLkMBTaskBlocksMaintainanceRec,
                       TPvLkMBTaskBlocksMaintainanceCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnBlocksMaintainanceComplete,
                [mode = r.Mode](TPvLkMicroBlogBlocksMaintainanceCompleteRec& d) { d.Mode = mode; },
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    return TPvLkMBTaskBlocksMaintainanceRec{r.TaskAction, r.Mode, taskAccount(r.Account), service,
                                                            r.UserId};
                },
                &IPvLkMicroBlogTask::BlocksMaintainance, &TPvLkMBTaskEventRec::OnBlocksMaintainanceComplete,
                [](ManagerCore& c, TPvLkMBTaskBlocksMaintainanceCompleteRec& t,
                   TPvLkMicroBlogBlocksMaintainanceCompleteRec& d, const TPvLkMicroBlogJobSlotPtr&) {
                    d.Mode = t.Mode;
                    d.User = managerUser(t.User);
                    d.Result = t.Result;
                    c.RaiseCopy(&Handlers::OnBlocksMaintainanceComplete, d);
                });
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t GetUserDetail(const TPvLkMicroBlogGetUserDetailRec& request) override
    {
        auto r = request;
        stamp(r, kActUserDetail, true, *m_core);
        const auto& u = r.User;
        if ((!u.UserId.isEmpty() && !u.UserName.isEmpty() && !u.NickName.isEmpty()) || !u.PictureUrl.isEmpty()) {
            // The user is known already: only the picture is added.
            TPvLkMicroBlogGetUserDetailCompleteRec done;
            done.Flag = r.Flag;
            done.RequestKind = r.RequestKind;
            done.TaskAction = r.TaskAction;
            done.AccountID = r.Account.AccountID;
            TPvLkMicroBlogInfoRec service;
            try {
                if (m_core->Resolve(r.HostID, service))
                    done.ServiceCode = service.ServiceCode;
            } catch (...) {
                // Without the blog rules the service code stays unknown.
            }
            done.User = u;
            done.User.Picture = nullptr;
            m_core->RaiseWithPicture(&Handlers::OnGetUserDetailComplete, done);
            return r.TaskAction.TaskID;
        }
        m_core->Enqueue(r.TaskAction.TaskID, 7, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            StartUserDetail(core, r, slot);
        });
        return r.TaskAction.TaskID;
    }

    std::int32_t GetStatusGroupLatestID(const TPvLkMicroBlogGetStatusGroupLatestIDRec& request) override
    {
        auto r = request;
        stamp(r, kActLatestId, false, *m_core);
        m_core->Enqueue(r.TaskAction.TaskID, 8, [r](ManagerCore& core, const TPvLkMicroBlogJobSlotPtr& slot) {
            core.Start<TPvLkMicroBlogGetStatusGroupLatestIDCompleteRec, TPvLkMBTaskGetStatusGroupLatestIDRec,
                       TPvLkMBTaskGetStatusGroupLatestIDCompleteRec>(
                r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnGetStatusGroupLatestIDComplete, {},
                [&r](const TPvLkMicroBlogInfoRec& service) {
                    return TPvLkMBTaskGetStatusGroupLatestIDRec{r.TaskAction, taskAccount(r.Account), service, r.Groups};
                },
                &IPvLkMicroBlogTask::GetStatusGroupLatestID, &TPvLkMBTaskEventRec::OnGetStatusGroupLatestIDComplete,
                [](ManagerCore& c, TPvLkMBTaskGetStatusGroupLatestIDCompleteRec& t,
                   TPvLkMicroBlogGetStatusGroupLatestIDCompleteRec& d, const TPvLkMicroBlogJobSlotPtr&) {
                    d.ServiceCode = t.ServiceCode;
                    for (const auto& e : t.Entries)
                        d.Entries.append({e.Group, c.Convert().status(e.Status)});
                    c.RaiseCopy(&Handlers::OnGetStatusGroupLatestIDComplete, d);
                });
        });
        return r.TaskAction.TaskID;
    }

    QString GetUserHomepage(const TPvLkMicroBlogGetUserHomepageRec& rec) override
    {
        return PvMicroBlogManagerAnswers::UserHomepage(rec);
    }
    QString GetStatusPermalink(const TPvLkMicroBlogGetStatusPermalinkRec& rec) override
    {
        return PvMicroBlogManagerAnswers::StatusPermalink(rec);
    }
    void GetServerAdditionalInfo(std::int32_t serviceCode, TPvLkMicroBlogServerAdditionalInfoRec& info) override
    {
        PvMicroBlogManagerAnswers::ServerAdditionalInfo(serviceCode, info);
    }
    void GetMentionedUsers(std::int32_t serviceCode, const QString& text, QStringList& names) override
    {
        names = PvMicroBlogManagerAnswers::MentionedUsers(serviceCode, text);
    }

    TPvJMicroblogUserNameInfoRec GetOfficialAccount(std::int32_t serviceCode) override
    {
        TPvJMicroblogUserNameInfoRec account;
        if (serviceCode < 1 || serviceCode > 12)
            return account;
        try {
            // Settings of our own; empty unless the program's maker set them up.
            const TPvMicroBlogApiSettings settings;
            account.UserId = settings.Value(QStringLiteral("OfficialAccountId%1").arg(serviceCode));
            account.UserName = settings.Value(QStringLiteral("OfficialAccountName%1").arg(serviceCode));
            account.NickName = settings.Value(QStringLiteral("OfficialAccountNick%1").arg(serviceCode));
        } catch (...) {
            account = {};
        }
        return account;
    }
    void GetSupportedMicroBlogs(std::int32_t, TPvLkMicroBlogServerInfoArray& services) override
    {
        services.clear();
        try {
            TPvLkSupportedMicroBlogInfoArray descriptions;
            QString message;
            bool described = false;
            if (m_core->Options().SupportedServices) {
                described = m_core->Options().SupportedServices(descriptions, message);
            } else {
                const auto resources =
                    pv::bindExport<IPvLkSystemRes>(QStringLiteral("PvLkSystemRes"), QStringLiteral("GetSystemRes"));
                described = resources && resources->GetSupportedMicroBlogs(descriptions, message);
            }
            if (described)
                services = PvMicroBlogManagerAnswers::SupportedMicroBlogs(m_core->Options().HostKind, descriptions);
        } catch (...) {
            // Without the resource library no service is described.
            services.clear();
        }
    }

    bool SetAutoUpdate(const TPvLkMicroBlogAutoUpdateInfoRec& info) override { return m_core->SetAutoUpdate(info); }
    void RemoveAutoUpdate(const TPvLkMicroBlogAutoUpdateInfoRec& info) override { m_core->RemoveAutoUpdate(info); }
    bool SetScheduleEnabled(bool enabled, std::int32_t seconds) override
    {
        return m_core->SetScheduleEnabled(enabled, seconds);
    }

    bool CancelTask(std::int32_t jobId) override
    {
        try {
            return m_core->CancelTask(jobId);
        } catch (...) {
            return false;
        }
    }
    void SetLinkOpener(const std::function<bool(const QString& address)>& opener) override
    {
        pv::setLinkOpener(opener);
    }
    bool CancelTasks(std::int32_t taskId, bool all) override
    {
        try {
            return m_core->CancelTasks(taskId, all);
        } catch (...) {
            return false;
        }
    }
    void BeforeDestroy() override {}

private:
    // A due schedule entry becomes a backup in the auto-backup queue; a status group first asks
    // the program for the newest status it holds.
    static void RunScheduled(ManagerCore& core, const ScheduleEntry& e)
    {
        if (e.StatusGroup == 0) {
            TPvLkMicroBlogBackupUserGroupRec r;
            stamp(r, kActAutoUserBackup, false, core);
            r.Groups = std::uint8_t(1u << e.UserMode);
            r.HostID = e.HostID;
            r.Account = e.Account;
            core.Enqueue(r.TaskAction.TaskID, 2,
                         [r](ManagerCore& c, const TPvLkMicroBlogJobSlotPtr& slot) { StartUserBackup(c, r, slot); }, true);
            return;
        }
        TPvLkMicroBlogAutoUpdateNeedInfoRec need;
        need.HostID = e.HostID;
        need.Account = e.Account;
        need.Group = e.StatusGroup;
        core.Raise(&Handlers::OnAutoUpdateNeed, need);
        TPvLkMicroBlogBackuStatusGroupRec r;
        stamp(r, kActAutoStatusBackup, false, core);
        r.Groups = std::uint8_t(1u << e.StatusGroup);
        r.HostID = e.HostID;
        r.Account = e.Account;
        r.SinceId = need.NewestId;
        r.SinceIdValue = need.NewestIdValue;
        r.Count = 0;
        core.Enqueue(r.TaskAction.TaskID, 3,
                     [r](ManagerCore& c, const TPvLkMicroBlogJobSlotPtr& slot) { StartStatusBackup(c, r, slot); }, true);
    }

    static void StartUserDetail(ManagerCore& core, const TPvLkMicroBlogGetUserDetailRec& r,
                                const TPvLkMicroBlogJobSlotPtr& slot)
    {
        core.Start<TPvLkMicroBlogGetUserDetailCompleteRec, TPvLkMBTaskShowUserRec, TPvLkMBTaskShowUserCompleteRec>(
            r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnGetUserDetailComplete,
            [flag = r.Flag, kind = r.RequestKind](TPvLkMicroBlogGetUserDetailCompleteRec& d) {
                d.Flag = flag;
                d.RequestKind = kind;
            },
            [&r](const TPvLkMicroBlogInfoRec& service) {
                return TPvLkMBTaskShowUserRec{r.TaskAction, taskAccount(r.Account), service, r.Flag,
                                              {r.User.UserId, r.User.UserName, r.User.NickName}, r.RequestKind};
            },
            &IPvLkMicroBlogTask::ShowUser, &TPvLkMBTaskEventRec::OnShowUserComplete,
            [](ManagerCore& c, TPvLkMBTaskShowUserCompleteRec& t, TPvLkMicroBlogGetUserDetailCompleteRec& d,
               const TPvLkMicroBlogJobSlotPtr&) {
                d.ServiceCode = t.ServiceCode;
                d.User = managerUser(t.User);
                if (isFollowUpAction(d.TaskAction.ActionCode))
                    c.Deliver(&Handlers::OnGetUserDetailComplete, d);
                else if (d.TaskAction.ExecutionStatus.Success)
                    c.RaiseWithPicture(&Handlers::OnGetUserDetailComplete, d);
                else
                    c.RaiseCopy(&Handlers::OnGetUserDetailComplete, d);
            });
    }

    // The users of a backup's statuses that lack details, not completed by the program from its
    // stored friends: kind 2 a second user without id, kind 1 a retweeted status's user without
    // picture. Each nick name once; what the program fills in goes into the entries.
    static QList<TPvLkMicroBlogGetUserDetailRec> FollowUpRequests(ManagerCore& core, const TPvLkMicroBlogBackuStatusGroupRec& r,
                                                                  std::int32_t serviceCode,
                                                                  TPvLkMicroBlogBackupStatusGroupCompleteRec& d)
    {
        QList<TPvLkMicroBlogGetUserDetailRec> requests;
        if (serviceCode != kSohuService || !QList<std::uint8_t>{1, 2, 3, 5, 6}.contains(d.Group))
            return requests;
        QSet<QString> met;
        for (const auto& entry : d.Statuses) {
            std::uint8_t kind = 0;
            TPvLkMicroBlogUserRec user;
            const auto& retweeted = entry.Status.RetweetedStatus.User;
            if (entry.SecondUser.UserId.isEmpty() && !entry.SecondUser.NickName.isEmpty()) {
                kind = 2;
                user = entry.SecondUser;
            } else if (!retweeted.UserId.isEmpty() && !retweeted.NickName.isEmpty() && retweeted.PictureUrl.isEmpty()) {
                kind = 1;
                user = retweeted;
            }
            if (kind == 0 || met.contains(user.NickName))
                continue;
            met.insert(user.NickName);
            std::int32_t code = serviceCode;
            const QString nick = user.NickName;
            core.Raise(&Handlers::OnQueryFriend, code, user);
            ManagerCore::FillStatusUsers(d, kind, nick, user);
            if (kind == 2 ? !user.UserId.isEmpty() : !user.PictureUrl.isEmpty())
                continue;
            TPvLkMicroBlogGetUserDetailRec request;
            request.TaskAction = r.TaskAction;
            request.HostID = r.HostID;
            request.Account = r.Account;
            request.User = user;
            request.User.Picture = nullptr;
            request.RequestKind = kind;
            requests.append(request);
        }
        return requests;
    }

    // Raises the backup, or holds it while its user-detail jobs run; they start one second apart
    // on this thread, outside the bound of five, and each answers the backup once.
    static void CompleteStatusBackup(ManagerCore& core, const TPvLkMicroBlogBackuStatusGroupRec& r,
                                     std::int32_t serviceCode, TPvLkMicroBlogBackupStatusGroupCompleteRec& d)
    {
        auto requests = FollowUpRequests(core, r, serviceCode, d);
        if (requests.isEmpty()) {
            core.RaiseCopy(&Handlers::OnBackupStatusGroupComplete, d);
            return;
        }
        const std::int32_t key = core.NewId();
        if (!core.HoldBackup(key, serviceCode, d, int(requests.size()))) {
            core.RaiseCopy(&Handlers::OnBackupStatusGroupComplete, d);
            return;
        }
        for (qsizetype i = 0; i < requests.size(); ++i) {
            if (i > 0 && !core.PauseUnlessStopping(kFollowUpPauseMs)) {
                for (; i < requests.size(); ++i)
                    core.FollowUpAnswered(key, nullptr);
                return;
            }
            requests[i].TaskAction.JobID = key;
            try {
                StartUserDetail(core, requests[i], std::make_shared<TPvLkMicroBlogJobSlot>(nullptr));
            } catch (...) {
                core.RaiseCurrentError();
                core.FollowUpAnswered(key, nullptr);
            }
        }
    }

    static void StartUserBackup(ManagerCore& core, const TPvLkMicroBlogBackupUserGroupRec& r,
                                const TPvLkMicroBlogJobSlotPtr& slot)
    {
        const std::uint8_t mode = userGroupKind(r.Groups);
        core.Start<TPvLkMicroBlogBackupUserGroupCompleteRec, TPvLkMBTaskBackupUserGroupRec,
                   TPvLkMBTaskBackupUserGroupCompleteRec>(
            r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnBackupUserGroupComplete,
            [mode](TPvLkMicroBlogBackupUserGroupCompleteRec& d) { d.Users.Mode = mode; },
            [&r, mode](const TPvLkMicroBlogInfoRec& service) {
                return TPvLkMBTaskBackupUserGroupRec{r.TaskAction,
                                                     mode,
                                                     taskAccount(r.Account),
                                                     service,
                                                     taskNames(r.Target),
                                                     mode == 2 ? r.FriendsValue : mode == 3 ? r.FollowersValue : 0};
            },
            &IPvLkMicroBlogTask::BackupUserGroup, &TPvLkMBTaskEventRec::OnBackupUserGroupComplete,
            [](ManagerCore& c, TPvLkMBTaskBackupUserGroupCompleteRec& t, TPvLkMicroBlogBackupUserGroupCompleteRec& d,
               const TPvLkMicroBlogJobSlotPtr&) {
                d.Users.Mode = t.Users.Mode;
                for (const auto& u : t.Users.Users)
                    d.Users.Users.append(managerUser(u));
                c.RaiseCopy(&Handlers::OnBackupUserGroupComplete, d);
            },
            [](TPvLkMBTaskEventRec& events, const std::weak_ptr<ManagerCore>& weak) {
                events.OnBackupUserGroupProgress =
                    backupProgress<TPvLkMBTaskBackupUserGroupProgressRec>(weak, &Handlers::OnBackupUserGroupProgress);
            });
    }

    static void StartStatusBackup(ManagerCore& core, const TPvLkMicroBlogBackuStatusGroupRec& r,
                                  const TPvLkMicroBlogJobSlotPtr& slot)
    {
        const std::uint8_t group = statusGroupKind(r.Groups);
        using BuildFn = std::function<TPvLkMBTaskBackupStatusGroupRec(const TPvLkMicroBlogInfoRec&)>;
        // Group 6 alone names no group the task knows: it completes with an empty success.
        const BuildFn build = group == 0 ? BuildFn() : BuildFn([&r, group](const TPvLkMicroBlogInfoRec& service) {
            TPvLkMBTaskBackupStatusGroupRec t;
            t.TaskAction = r.TaskAction;
            t.Group = group;
            t.Account = taskAccount(r.Account);
            t.Service = service;
            t.Target = taskNames(r.Target);
            t.SinceId = r.SinceId;
            t.Count = r.Count;
            return t;
        });
        core.Start<TPvLkMicroBlogBackupStatusGroupCompleteRec, TPvLkMBTaskBackupStatusGroupRec,
                   TPvLkMBTaskBackupStatusGroupCompleteRec>(
            r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnBackupStatusGroupComplete,
            [group](TPvLkMicroBlogBackupStatusGroupCompleteRec& d) { d.Group = group; }, build,
            &IPvLkMicroBlogTask::BackupStatusGroup, &TPvLkMBTaskEventRec::OnBackupStatusGroupComplete,
            [r](ManagerCore& c, TPvLkMBTaskBackupStatusGroupCompleteRec& t, TPvLkMicroBlogBackupStatusGroupCompleteRec& d,
                const TPvLkMicroBlogJobSlotPtr&) {
                d.Group = t.Group;
                for (qsizetype i = 0; i < t.Statuses.size(); ++i) {
                    TPvLkMicroBlogStatusInfoRec e;
                    e.Status = c.Convert().status(t.Statuses[i]);
                    if (i < t.Posters.size())
                        e.User = managerUser(t.Posters[i]);
                    e.SecondUser = i < t.Recipients.size() ? managerUser(t.Recipients[i])
                                                           : Converter::inReplyUser(t.Statuses[i]);
                    d.Statuses.append(e);
                }
                d.NewestId = t.NewestId;
                d.NewestCreatedAt = t.NewestCreatedAt;
                for (const auto& comment : t.Comments)
                    d.Comments.append(c.Convert().comment(comment));
                CompleteStatusBackup(c, r, t.ServiceCode, d);
            },
            [](TPvLkMBTaskEventRec& events, const std::weak_ptr<ManagerCore>& weak) {
                events.OnBackupStatusGroupProgress =
                    backupProgress<TPvLkMBTaskBackupStatusGroupProgressRec>(weak, &Handlers::OnBackupStatusGroupProgress);
            });
    }

    static void StartPublish(ManagerCore& core, TPvLkMicroBlogPublishStatusRec r, const TPvLkMicroBlogJobSlotPtr& slot)
    {
        const auto init = [mode = r.Mode](TPvLkMicroBlogPublishStatusCompleteRec& d) { d.Mode = mode; };
        if (slot && !core.IsCancelled(r.TaskAction.TaskID) && r.PictureFile.isEmpty() && r.ArticleRef != 0 &&
            core.HasSaveArticleHandler()) {
            // The article goes out as a picture the program renders.
            TPvLkSaveArticleToImageInfoRec info;
            info.ExecutionStatus = failedStatus(QStringLiteral("The article could not be saved as a picture."));
            info.ArticleRef = r.ArticleRef;
            info.ArticleText = r.ArticleText;
            info.ArticleValue1 = r.ArticleValue1;
            info.ArticleValue2 = r.ArticleValue2;
            info.ArticleFlag = r.ArticleFlag;
            core.Raise(&Handlers::OnSaveArticleToImage, info);
            if (!info.ExecutionStatus.Success) {
                TPvLkMicroBlogPublishStatusCompleteRec done;
                init(done);
                done.TaskAction = r.TaskAction;
                done.TaskAction.ExecutionStatus = info.ExecutionStatus;
                done.TaskAction.TaskState = 12;
                done.AccountID = r.Account.AccountID;
                core.RaiseCopy(&Handlers::OnPublishStatusComplete, done);
                slot->Release();
                return;
            }
            r.PictureFile = info.PictureFile;
        }
        core.Start<TPvLkMicroBlogPublishStatusCompleteRec, TPvLkMBTaskPublishStatusRec, TPvLkMBTaskPublishStatusCompleteRec>(
            r.TaskAction, r.Account.AccountID, r.HostID, slot, &Handlers::OnPublishStatusComplete, init,
            [&r](const TPvLkMicroBlogInfoRec& service) {
                return TPvLkMBTaskPublishStatusRec{r.TaskAction,       r.Mode, taskAccount(r.Account),
                                                   service,            taskNames(r.OtherUser),
                                                   r.ReplyToStatusId,  r.Text, r.CommentedStatusId,
                                                   r.SecondId,         r.PictureFile};
            },
            &IPvLkMicroBlogTask::PublishStatus, &TPvLkMBTaskEventRec::OnPublishStatusComplete,
            [](ManagerCore& c, TPvLkMBTaskPublishStatusCompleteRec& t, TPvLkMicroBlogPublishStatusCompleteRec& d,
               const TPvLkMicroBlogJobSlotPtr&) {
                d.Mode = t.Mode;
                d.Status = c.Convert().status(t.Status);
                if (d.Status.SourceName.isEmpty())
                    d.Status.SourceName = kDefaultSourceName;
                d.User = managerUser(t.Poster);
                d.OtherUser = t.OtherUser.Id.isEmpty() ? Converter::inReplyUser(t.Status) : managerUser(t.OtherUser);
                d.Comment = c.Convert().comment(t.Comment);
                d.Result = t.Result;
                c.RaiseCopy(&Handlers::OnPublishStatusComplete, d);
            });
    }

    std::shared_ptr<ManagerCore> m_core;
};

} // namespace
} // namespace PvMicroBlogManager

pv::IntfPtr<IPvLkMicroBlogManager> NewMicroBlogManager(const TPvLkMicroBlogManagerOptions& options)
{
    return pv::IntfPtr<IPvLkMicroBlogManager>(new PvMicroBlogManager::TPvLkMicroBlogManagerClass(options));
}
