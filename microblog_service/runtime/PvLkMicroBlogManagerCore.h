/*
 * Carries a request from a queue to a task thread and its result back to the event handlers.
 * Enqueue stores a start function, the queue later calls it with a running slot, and Start builds
 * the task request, lists the job and wires the task's events to the conversion, to Deliver and to
 * Raise. Callbacks hold the core weakly, so late ones find it gone and do nothing. Open has to run
 * before work is queued, and Shutdown ends events, queues, tasks and pictures in that order. Each
 * group of shared state has its own lock, and handlers are called with none of them held.
 */
#pragma once
// The microblog manager's core: its queues, running jobs, schedule and the status backups held for
// user details, with the helpers the exported manager class uses. Included by PvLkMicroBlogManager.cpp
// only (its names keep internal linkage there).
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
#include <utility>

namespace PvMicroBlogManager {
namespace {

// A status from this source without an address gets the community address in Converter::source.
const QString kProgramSourceName = QStringLiteral("Sorivel");
const QString kDefaultSourceName = QStringLiteral("Larkspan");
// Handed to each of the two queues when Open creates them.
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

// Copies the whole account, password and tokens included, for jobs that act in its name. A field
// added to the account record reaches the tasks only if it is copied here too.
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

// The picture itself stays unset, as the task layer gives only its address; RaiseWithPicture fills
// it in later.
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

// The other fields keep their defaults, so such a user has no picture address.
TPvLkMicroBlogUserRec namedUser(const QString& id, const QString& name, const QString& nick)
{
    TPvLkMicroBlogUserRec u;
    u.UserId = id;
    u.UserName = name;
    u.NickName = nick;
    return u;
}

// One of the three parts is enough to identify a user.
bool anyName(const QString& id, const QString& name, const QString& nick)
{
    return !id.isEmpty() || !name.isEmpty() || !nick.isEmpty();
}

// Field-by-field conversion of the task layer's results.
struct Converter {
    QString CommunityUrl;

    // Changes the address only when the name matches and the address is empty, so one sent by the
    // service wins. With no community address in the options it stays empty.
    void source(QString& name, QString& url) const
    {
        if (name == kProgramSourceName && url.isEmpty())
            url = CommunityUrl;
    }
    // The task layer keeps the retweeted user beside the status, not inside it, so it comes as a
    // second argument and is joined here.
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
    // The reply target's user name and nick name have no place in this record; inReplyUser
    // delivers them as a user of its own.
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
        // Converted without a test, so a status that is no retweet carries a record made from the
        // task's unfilled one.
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
    // The list is matched to the record by position: the status, its user, the comment replied to,
    // then the comment itself.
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

// Used for jobs that fail before a task exists, so that they report an error in the same form as a
// failed task.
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
    // Set after SetAbortedStatus, so this text stands whatever that call leaves in the message.
    s.ErrorMessage = QStringLiteral("The job was cancelled.");
    return s;
}

// One job on a task thread: it holds its running slot until its completion or its end.
struct RunningJob {
    std::int32_t TaskID = 0;
    std::int32_t JobID = 0;
    // Released on several paths (completion, end of the task, cancel with all, shutdown), so one
    // slot can see more than one release.
    TPvLkMicroBlogJobSlotPtr Slot;
    // Null while the task is being started and again after its end; read and changed under
    // m_taskLock.
    pv::IntfPtr<IPvTaskThread> Task;
    // A quick task can end before the call that starts it has returned. Start then finds this set
    // and does not store a reference to a finished task in the job.
    bool Ended = false;
    // A cancel by task id that came before the task was listed (1; 2 with all): its start hands it on.
    int PendingCancel = 0;
    // A user-detail job of a held status backup: it answers it once, whatever its end.
    bool FollowUp = false;
    // Atomic because the completion, the task's end and a cancel can come on different threads;
    // the exchange in DropUnanswered lets just one of them count.
    std::atomic<bool> Answered{false};
};
using RunningJobPtr = std::shared_ptr<RunningJob>;

// Guarded by m_callLock. Raise copies a handler out before calling it, so replacing one does not
// disturb a call under way.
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
    // Counts failed and dropped jobs as well as successful ones; on reaching Started the backup is
    // raised.
    int Answered = 0;
    int Started = 0;
};

// Declared ahead because Deliver and Start use it inside the class, before its definition.
bool isFollowUpAction(std::uint8_t actionCode);

struct ScheduleEntry {
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    std::uint8_t UserMode = 0;    // 0 for a status entry
    std::uint8_t StatusGroup = 0; // 0 for a user entry
    // Counted in timer ticks, not seconds: with a timer of 60 seconds, 5 means every five minutes.
    std::int32_t Interval = 1;
    // Ticks since the entry was last due.
    std::int32_t Counter = 0;
    bool Started = false;
};

// The state the task threads reach; it outlives the manager object while tasks still end.
class ManagerCore : public std::enable_shared_from_this<ManagerCore> {
public:
    // Only stores the options. The queues wait for Open because weak_from_this gives an empty
    // pointer until a shared pointer owns the object.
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
        // Made even when no download manager was found; the null reference is passed on.
        m_pictures = std::make_shared<TPvLkUserPicDownload>(downloads);
        std::weak_ptr<ManagerCore> weak = weak_from_this();
        // The queue's error callback holds the core weakly: the core owns the queue, and a strong
        // reference would keep both alive for good.
        m_queue = std::make_unique<TPvLkMicroBlogManageQueue>(
            kRunningSlots, QStringLiteral("TPvLkMicroBlogManager"), [weak](const QString& c, const QString& m) {
                if (auto core = weak.lock())
                    core->RaiseError(c, m);
            });
        // Scheduled backups get a queue of their own, so they do not wait in line with the user's
        // requests.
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
        // All intervals are checked before anything changes, so one bad entry leaves the whole
        // schedule as it was.
        for (const auto& t : info.Tasks)
            if (t.Interval < 1)
                return false;
        std::lock_guard lock(m_scheduleLock);
        for (const auto& t : info.Tasks) {
            ScheduleEntry e;
            // Kinds 0 to 2 become user modes 1 to 3, kinds 3 to 6 become status groups 1 to 4, and
            // kind 8 becomes group 6. Kind 7 and those above 8 are skipped without failing the
            // call.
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
            // One tick short of due, so a new entry runs on the next tick. With interval 3 the
            // counter starts at 2, reaches 3 on that tick, goes back to 0 and is due again three
            // ticks later.
            e.Counter = t.Interval - 1;
            // Account, user mode and status group form the key. A repeated setting replaces its
            // entry and thereby restarts its counter; the service entry is not part of the key.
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
        // The task list only decides whether the call applies: an empty list or one usable kind is
        // enough.
        const bool known = info.Tasks.isEmpty() || std::any_of(info.Tasks.begin(), info.Tasks.end(), [](const auto& t) {
                               return t.Kind <= 6 || t.Kind == 8;
                           });
        if (!known)
            return;
        std::lock_guard lock(m_scheduleLock);
        // Drops all entries of the account, not just those of the listed kinds.
        m_schedule.removeIf([&](const ScheduleEntry& e) { return e.Account.AccountID == info.Account.AccountID; });
    }
    bool SetScheduleEnabled(bool enabled, std::int32_t seconds)
    {
        // The old timer goes first in every case, so a call refused for its length leaves the
        // schedule switched off.
        stopTimer();
        if (!enabled)
            return true;
        // A timer of no length would flood the queue.
        if (seconds < 1)
            return false;
        // The timer belongs to the calling thread, which needs a running Qt event loop for the
        // ticks to come.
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
        // The first tick comes at once instead of after a full period, so entries just added run
        // now.
        Tick();
        return true;
    }
    void Tick()
    {
        // Due entries are copied under the lock and run after it is released, so RunDue may change
        // the schedule without a deadlock.
        QList<ScheduleEntry> due;
        {
            std::lock_guard lock(m_scheduleLock);
            for (auto& e : m_schedule) {
                // With interval 1 the counter goes from 0 to 1 and the entry is due on each tick.
                if (++e.Counter < e.Interval)
                    continue;
                e.Counter = 0;
                e.Started = true;
                due.append(e);
            }
        }
        for (const auto& e : due) {
            // Caught for each entry, so one that fails does not keep the rest from running.
            try {
                // Asked again before each entry, because the manager can stop while earlier ones
                // run.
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
            // The core is marked as stopped only after the held backups went out, since Raise
            // drops events from here on.
            std::unique_lock lock(m_callLock);
            m_stopped = true;
            // Wakes a thread waiting in PauseUnlessStopping, which would otherwise sit out its
            // pause.
            m_stopWake.notify_all();
            // Waits for handlers on other threads. Called from inside a handler, this thread has
            // depth 1 and the count is 1, so the wait ends at once instead of blocking on itself.
            m_callsDone.wait(lock, [this] { return m_calls <= tHandlerDepth; });
            // Lets go of whatever the handlers captured.
            m_handlers = {};
        }
        stopTimer();
        if (m_queue)
            m_queue->Stop();
        if (m_autoQueue)
            m_autoQueue->Stop();
        // The tasks are taken under the lock: a task that ends meanwhile clears its job's reference.
        std::list<std::pair<RunningJobPtr, pv::IntfPtr<IPvTaskThread>>> jobs;
        {
            std::lock_guard lock(m_taskLock);
            // A start still under way sees this and puts its task on the ended list instead of
            // storing it in a job nobody looks at any more.
            m_stoppedTasks = true;
            for (const auto& job : m_running)
                jobs.emplace_back(job, std::exchange(job->Task, nullptr));
            m_running.clear();
        }
        // All tasks are told to stop before the first wait, so they wind down side by side and not
        // one after another.
        for (auto& [job, task] : jobs)
            if (task)
                task->CancelByTaskID(job->TaskID, true);
        for (auto& [job, task] : jobs) {
            if (task) {
                task->TerminateAndKill();
                task->WaitForFinish();
            }
            // Released for jobs without a task as well, so no slot stays taken.
            job->Slot->Release();
        }
        // Waits for tasks that ended earlier or were put aside while stopping.
        ReapEnded();
        std::shared_ptr<TPvLkUserPicDownload> pictures;
        {
            std::lock_guard lock(m_pictureLock);
            // Taken out under the lock and given up outside it, so the teardown does not hold a
            // lock that DefaultPicture and Pictures need.
            pictures.swap(m_pictures);
        }
        // Pending pictures end unreported.
        pictures.reset();
    }

    // The function runs under m_callLock, which is not recursive, so it may only assign fields and
    // must not call back into the core. After a stop it is not called.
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
    // Each caller gets bytes of its own, so a handler that changes its picture leaves the default
    // as it is.
    std::shared_ptr<QByteArray> DefaultPicture()
    {
        std::lock_guard lock(m_pictureLock);
        return std::make_shared<QByteArray>(m_defaultPicture);
    }

    // The counter is atomic because ids are wanted on several threads; its first id is 1.
    std::int32_t NewId() { return m_options.NewUniqueId ? m_options.NewUniqueId() : ++m_counter; }

    // Calls a handler with a copy of the record; what it throws goes to OnError.
    template <class Member, class... Args>
    void Raise(Member Handlers::*member, Args&... args)
    {
        Member handler;
        {
            // The stop test, the copy and the count share one lock. Shutdown therefore either sees
            // this call and waits for it, or has already stopped it.
            std::lock_guard lock(m_callLock);
            if (m_stopped || !(m_handlers.*member))
                return;
            handler = m_handlers.*member;
            ++m_calls;
        }
        QString errorClass, message;
        bool threw = false;
        // Counted per thread so that Shutdown can tell its own enclosing handlers from those of
        // other threads.
        ++tHandlerDepth;
        try {
            handler(args...);
        } catch (...) {
            threw = true;
            PvMicroBlogManageQueue::CurrentError(errorClass, message);
        }
        // The call is signed off before its error is reported; OnError is then a call of its own
        // with its own count.
        --tHandlerDepth;
        leaveCall();
        // What OnError itself throws is dropped, as reporting it would call the same handler again
        // without end.
        if (threw && !std::is_same_v<Member, TPvLkMicroBlogErrorEvent>)
            RaiseError(errorClass, message);
    }
    template <class Rec>
    void RaiseCopy(TPvLkMicroBlogEvent<Rec> Handlers::*member, const Rec& rec)
    {
        // Handlers take the record by reference and may change it; the copy shields the caller's
        // record.
        Rec copy = rec;
        Raise(member, copy);
    }
    void RaiseError(const QString& errorClass, const QString& message)
    {
        QString c = errorClass, m = message;
        Raise(&Handlers::OnError, c, m);
    }
    // To be called from a catch block, like the other uses of CurrentError here.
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
        // Follow-up jobs fetch user details but carry the action code of their backup, 34 or 39
        // instead of 40, and that is how they are told apart here.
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
        // The shared reference keeps the downloads alive during this call even if Shutdown swaps
        // them out meanwhile.
        std::shared_ptr<TPvLkUserPicDownload> pictures;
        {
            std::lock_guard lock(m_pictureLock);
            pictures = m_pictures;
        }
        if (!rec.User.PictureUrl.isEmpty() && pictures && !stopped()) {
            std::weak_ptr<ManagerCore> weak = weak_from_this();
            // The task removes its site icon once its completion returns: the late event gets a copy.
            std::shared_ptr<QTemporaryDir> keep;
            // Only the verify record has an icon file. The callback holds the folder, so the copy
            // lasts until the callback is destroyed; a handler that needs the file longer has to
            // copy it.
            if constexpr (std::is_same_v<Rec, TPvLkMicroBlogVerifyAccountCompleteRec>)
                keep = keepSiteIcon(rec.SiteIconFile);
            const bool queued = pictures->Download(
                rec.TaskAction.TaskID, rec.TaskAction.JobID, rec.User.PictureUrl,
                [weak, event, rec, keep](const TPvLkUserPicResult& result) mutable {
                    auto core = weak.lock();
                    if (!core)
                        return;
                    rec.User.Picture = result.Picture;
                    // The task itself had succeeded, so its status and state are overwritten to
                    // report the cancel.
                    if (result.Cancelled) {
                        rec.TaskAction.ExecutionStatus = abortedStatus();
                        rec.TaskAction.TaskState = 12;
                    }
                    core->RaiseCopy(event, rec);
                });
            // The callback now owns the event; going on would raise it twice. A refused download
            // falls through to the default picture.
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
        // Hold the backup before its jobs can answer: an answer whose key is not in the list is
        // ignored and would never be counted.
        std::lock_guard lock(m_followLock);
        if (m_followClosed)
            return false;
        // Filled by position: key, service, record, no answers yet, and the number expected.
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
            // The backup was already raised, for instance by RaiseHeldBackups, so a late answer
            // has nowhere to go.
            if (it == m_held.end())
                return;
            // A failed answer adds no user but still counts below, so the backup cannot wait
            // forever for it.
            if (answer && answer->TaskAction.ExecutionStatus.Success)
                mergeUser(*it, *answer);
            // With two jobs started, the first answer makes 1 and returns; the second makes 2 and
            // releases the backup.
            if (++it->Answered < it->Started)
                return;
            // Moved out and erased under the lock, so one thread alone raises it, and raised
            // outside so that the handler may call the manager.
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
            // Closing and emptying the list share one lock: a backup is either in this batch or
            // refused by HoldBackup.
            m_followClosed = true;
            held.swap(m_held);
        }
        // These go out with the user details merged so far.
        for (auto& h : held)
            RaiseCopy(&Handlers::OnBackupStatusGroupComplete, h.Done);
    }
    // Waits between follow-up starts; false when the manager stops meanwhile.
    bool PauseUnlessStopping(int ms)
    {
        std::unique_lock lock(m_callLock);
        // The wait returns whether the stop flag is set, hence the negation: 1000 ms without a
        // stop give true, a stop after 200 ms gives false right then. The lock is free while
        // waiting.
        return !m_stopWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopped; });
    }

    // Every status entry whose user of the kind (2: the second user, 1: the retweeted status's
    // user) has the nick name gets the user.
    static void FillStatusUsers(TPvLkMicroBlogBackupStatusGroupCompleteRec& done, std::uint8_t kind, const QString& nick,
                                const TPvLkMicroBlogUserRec& user)
    {
        // Goes through all entries without stopping at a match, since one user can stand behind
        // several statuses.
        for (auto& entry : done.Statuses) {
            auto& target = kind == 2 ? entry.SecondUser : entry.Status.RetweetedStatus.User;
            if (target.NickName == nick)
                target = user;
        }
    }

    bool IsCancelled(std::int32_t taskId)
    {
        // Nothing takes an id off this list, so later requests with a cancelled task id also end
        // as aborted.
        std::lock_guard lock(m_cancelLock);
        return m_cancelled.contains(taskId);
    }

    bool Resolve(std::int32_t hostId, TPvLkMicroBlogInfoRec& service) const
    {
        if (m_options.ResolveHost)
            return m_options.ResolveHost(hostId, service);
        // Without a resolver the entry id doubles as the service code, so it has to lie in the
        // range of codes.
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
        // The item may outlive the core, so it holds it weakly; once the core is gone the start
        // does nothing. A null slot tells the start that the item was removed from its queue.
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
        // Ends a job that never gets a task. It goes through Deliver like a real completion, so a
        // follow-up job still answers its backup.
        const auto completeNow = [&](const TPvLkExecutionStatusRec& status) {
            MDone done;
            if (initDone)
                initDone(done);
            // Written after initDone, so the common fields win over what that sets.
            done.TaskAction = action;
            done.TaskAction.ExecutionStatus = status;
            // State 12 marks a job that failed or was aborted; a success keeps the state of its
            // action.
            if (!status.Success)
                done.TaskAction.TaskState = 12;
            done.AccountID = accountId;
            Deliver(event, done);
            if (slot)
                slot->Release();
        };
        // Asked again at the start because the cancel may have come after the queue handed the
        // item out.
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
        // Without a request builder there is nothing to send, and the job completes at once with a
        // default status.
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
            // Listed before the task exists, so a cancel arriving during the start finds the job
            // and can leave its mark in PendingCancel.
            m_running.push_back(job);
        }
        std::weak_ptr<ManagerCore> weak = weak_from_this();
        TPvLkMBTaskEventRec events;
        events.HostKind = m_options.HostKind;
        // The callback owns the job, which keeps its slot reachable even after the core is gone.
        events.OnTaskFinished = [weak, job](TPvLkTaskActionRec& rec) {
            auto core = weak.lock();
            if (core)
                core->RaiseCopy(&Handlers::OnTaskFinished, rec);
            // The event is passed on for each state reported, but only state 6 ends the job.
            if (rec.TaskState != 6)
                return;
            if (core) {
                // The job leaves the list before its backup is answered, because that answer can
                // run a handler that calls the manager.
                core->EndJob(job);
                core->DropUnanswered(job);
            }
            job->Slot->Release();
        };
        events.*taskEvent = [weak, job, accountId, initDone, complete](TDone& taskDone) {
            // Set before the completion is handled, so the end of the task does not answer the
            // held backup a second time.
            job->Answered = true;
            if (auto core = weak.lock()) {
                MDone done;
                if (initDone)
                    initDone(done);
                done.TaskAction = taskDone.TaskAction;
                // A handler may keep the record, so it gets no reference to the task.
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
            // The slot is free once the completion was handled, without waiting for the thread to
            // end, and also when the handling threw or the core is gone.
            job->Slot->Release();
        };
        if (moreEvents)
            moreEvents(events, weak);
        // Finished tasks are collected before each new one, so the ended list does not grow with
        // the number of jobs.
        ReapEnded();
        // Captures the request and the method by reference, so StartTask has to call it before
        // returning and must not keep it.
        const auto prepareTask = [&](IPvLkMicroBlogTask& t) { (t.*prepare)(request); };
        pv::IntfPtr<IPvTaskThread> task;
        if (m_options.StartTask)
            task = m_options.StartTask(events, prepareTask);
        else
            task = StartMicroBlogTask(events, prepareTask);
        int pendingCancel = 0;
        {
            // Storing the task and reading the pending cancel share one lock: a cancel either
            // finds the task or leaves its mark in time to be read here.
            std::lock_guard lock(m_taskLock);
            if (!job->Ended && !m_stoppedTasks)
                job->Task = task;
            else
                m_ended.push_back(task);
            pendingCancel = job->PendingCancel;
        }
        // A mark of 2 hands the cancel on for all tasks, 1 for this task id alone.
        if (task && pendingCancel != 0)
            task->CancelByTaskID(action.TaskID, pendingCancel == 2);
    }

    // A task's last reference goes only once its thread has returned.
    void ReapEnded()
    {
        std::list<pv::IntfPtr<IPvTaskThread>> ended;
        {
            std::lock_guard lock(m_taskLock);
            // The wait happens outside the lock, because a task that is ending may itself need it
            // in EndJob.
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
        // Moved to the ended list rather than dropped: this can run on the task's own thread,
        // which must not let go of its last reference.
        if (job->Task)
            m_ended.push_back(job->Task);
        job->Task = nullptr;
        // Does nothing when the job was taken off earlier, so a cancel and the task's own end may
        // both come here.
        m_running.remove(job);
    }

    // A follow-up job that ends without its completion still answers its backup.
    void DropUnanswered(const RunningJobPtr& job)
    {
        // The exchange returns the old value, so of two threads arriving together only one reports
        // the missing answer.
        if (job->FollowUp && !job->Answered.exchange(true))
            FollowUpAnswered(job->JobID, nullptr);
    }

    bool CancelTasks(std::int32_t taskId, bool all)
    {
        {
            std::lock_guard lock(m_cancelLock);
            // Noted before the queues are searched, so a job handed out in between is caught by
            // IsCancelled in Start. With all, still just this id is noted.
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
            // Works on a copy, since EndJob below takes jobs off the real list.
            jobs = m_running;
        }
        for (const auto& job : jobs) {
            if (!all && job->TaskID != taskId)
                continue;
            pv::IntfPtr<IPvTaskThread> task;
            {
                std::lock_guard lock(m_taskLock);
                task = job->Task;
                // Its task is being started: the start cancels it once it is listed.
                if (!task)
                    job->PendingCancel = all ? 2 : 1;
            }
            // Called without the lock, because a task that reacts by ending needs it.
            if (task)
                task->CancelByTaskID(taskId, all);
            if (all) {
                // Cancelled so, a task reports nothing more: its slot comes back here.
                EndJob(job);
                DropUnanswered(job);
                job->Slot->Release();
            }
        }
        // Reaches jobs whose task is done but whose event still waits for a picture.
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
            // Looks only at running jobs with a task; queued jobs and the list of cancelled ids
            // are not touched.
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
    // Gives a shared reference that stays usable after Shutdown; null once the pictures are gone
    // or before Open.
    std::shared_ptr<TPvLkUserPicDownload> Pictures()
    {
        std::lock_guard lock(m_pictureLock);
        return m_pictures;
    }

    const Converter& Convert() const { return m_convert; }
    const TPvLkMicroBlogManagerOptions& Options() const { return m_options; }
    bool HasSaveArticleHandler()
    {
        // The answer can be outdated a moment later; Raise tests the handler again before calling
        // it.
        std::lock_guard lock(m_callLock);
        return !m_stopped && bool(m_handlers.OnSaveArticleToImage);
    }

    // A hint to skip needless work; where it must be exact, as in Raise, the flag is tested
    // together with the action under the lock.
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
        // Keeps the file name, so only the folder of the path changes.
        const QString copy = folder->filePath(QFileInfo(file).fileName());
        if (!folder->isValid() || !QFile::copy(file, copy)) {
            // The original is about to vanish, so no path is better than one that leads nowhere.
            file.clear();
            return {};
        }
        file = copy;
        return folder;
    }
    static void mergeUser(HeldBackup& held, const TPvLkMicroBlogGetUserDetailCompleteRec& answer)
    {
        TPvLkMicroBlogUserRec user = answer.User;
        // Status entries carry no picture data; one picture would otherwise be held by each
        // matching entry.
        user.Picture = nullptr;
        // The kind sent with the request decides which user of each status is replaced.
        FillStatusUsers(held.Done, answer.RequestKind, user.NickName, user);
    }
    void stopTimer()
    {
        QPointer<QTimer> timer;
        {
            std::lock_guard lock(m_scheduleLock);
            // Taken and cleared under the lock, so of two callers only one gets to end the timer.
            timer = m_timer;
            m_timer = nullptr;
        }
        if (!timer)
            return;
        // A QTimer must be stopped and deleted on the thread it lives on. From another thread the
        // work is posted there, and Qt drops the call if the timer is deleted first.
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
        // Lets Shutdown test its count again, as this may have been the last running handler.
        m_callsDone.notify_all();
    }

    TPvLkMicroBlogManagerOptions m_options;
    Converter m_convert;
    std::unique_ptr<TPvLkMicroBlogManageQueue> m_queue;
    std::unique_ptr<TPvLkMicroBlogManageQueue> m_autoQueue;

    std::mutex m_scheduleLock;
    QList<ScheduleEntry> m_schedule;
    QPointer<QTimer> m_timer;

    // Guards the handlers, the count of running calls and the stop flag.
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
    // Task ids only; a job cancelled by its own id is not noted here.
    QList<std::int32_t> m_cancelled;

    // Also guards Task, Ended and PendingCancel of the jobs in the list.
    std::mutex m_taskLock;
    std::list<RunningJobPtr> m_running;
    // Tasks whose job is over but whose thread may still be returning; ReapEnded waits for them.
    std::list<pv::IntfPtr<IPvTaskThread>> m_ended;
    bool m_stoppedTasks = false;

    std::atomic<std::int32_t> m_counter{0};
};

template <class Req>
void stamp(Req& r, std::uint8_t actionCode, bool keepTaskId, ManagerCore& core)
{
    // Read before the record is initialised, so the caller's task id survives when it is to be
    // kept.
    const std::int32_t taskId = r.TaskAction.TaskID;
    InitTaskActionRec(r.TaskAction);
    r.TaskAction.TaskID = keepTaskId ? taskId : core.NewId();
    // Always new, so several jobs can share a task id and still be cancelled one by one. On a
    // fresh counter a new task gets id 1 and its job id 2.
    r.TaskAction.JobID = core.NewId();
    r.TaskAction.ActionCode = actionCode;
}

// The group kind of a status backup: the first set bit of 1 to 5 and 7; 0 for group 6 alone.
std::uint8_t statusGroupKind(std::uint8_t groups)
{
    // Group g is bit g, and the lowest listed bit wins: 12 has bits 2 and 3 and gives 2. The value
    // 64 has only bit 6 and gives 0, as does an empty set.
    for (std::uint8_t g : {1, 2, 3, 4, 5, 7})
        if (groups & (1u << g))
            return g;
    return 0;
}

// The caller's wish, or a service that signs in without a typed code (kinds 2 and 3).
std::uint8_t signsInByLoopback(const TPvLkMicroBlogPrepareLoginRec& r, std::int32_t serviceCode)
{
    // A service without rules leaves this at its defaults, so the caller's wish is then weighed
    // against the default kind.
    TPvLkMicroBlogServerAdditionalInfoRec info;
    PvMicroBlogManagerAnswers::ServerAdditionalInfo(serviceCode, info);
    // Services 3 (kind 2) and 15 (kind 3) give 1 in any case; service 1 (kind 1) gives 1 only when
    // the caller asks for it.
    return r.Loopback != 0 || info.AuthenticationType >= 2 ? 1 : 0;
}

bool isFollowUpAction(std::uint8_t actionCode)
{
    // Meaningful only for user-detail jobs: an ordinary one carries code 40, so a backup's code
    // marks it as a follow-up.
    return actionCode == kActStatusBackup || actionCode == kActAutoStatusBackup;
}

std::uint8_t userGroupKind(std::uint8_t groups)
{
    // As with the status groups the lowest bit wins: 6 has bits 1 and 2 and gives 1.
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
    // Holds the core weakly, so progress that arrives after the manager is gone is dropped.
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
            // The record is local to this call, so the handler may change it and no further copy
            // is needed.
            core->Raise(event, p);
        }
    };
}

} // namespace
} // namespace PvMicroBlogManager
