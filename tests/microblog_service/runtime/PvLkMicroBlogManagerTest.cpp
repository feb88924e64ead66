// The microblog manager against the loopback peer: at most five jobs at once in request order,
// running slots given back on every end of a job, cancelling, answers given at once, the
// conversions that change values, and destruction while jobs run.
#include "MapperFixture.h"

#include "core/binder/PvJDLLBinder.h"
#include "microblog_service/runtime/PvLkMicroBlogManager.h"
#include "microblog_service/runtime/PvLkMicroBlogTask.h"
#include "microblog_service/runtime/PvLkMicroBlogTaskTypes.h"
#include "microblog_service/runtime/PvLkUserPicDownload.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <optional>
#include "common/ProgramPath.h"

using namespace pvtest::oauth;

namespace {

// Publishes, cancels, backs up and destroys through the manager and checks what its events bring,
// mostly against the scripted peer. Events can come on other threads, so the handlers write into
// recorders with their own lock and the tests wait for counts under a time cap. The recorder is
// declared before the manager, because the handlers refer to it until the manager is gone. Where
// an order of steps matters, a test passes its own StartTask and NewUniqueId in the options, to
// stand inside the start of a task or to know a job's id. The later tests add picture downloads
// and the user details that Sohu backups wait for.
const QString kManagerLogin = QStringLiteral("用户a");
constexpr int kJiwai = 2;

// What the events of a manager brought, in order; a job runs from its task's start report to its
// completion or its task's end, whichever comes first (its slot comes back at the first).
class ManagerEvents {
public:
    // The peak is taken right after the insert and under the same lock, so a job counts even if it
    // ends a moment later.
    void started(std::int32_t jobId)
    {
        std::lock_guard lock(m_lock);
        m_running.insert(jobId);
        m_maxRunning = std::max(m_maxRunning, int(m_running.size()));
        m_order.append(QStringLiteral("start %1").arg(jobId));
    }
    // Does nothing for a job whose completion came first and already removed it. No waiter is
    // woken, as the waits look only at completions and errors.
    void ended(std::int32_t jobId)
    {
        std::lock_guard lock(m_lock);
        m_running.remove(jobId);
    }
    // Jobs cancelled with the all flag report nothing more.
    void forgetRunning()
    {
        std::lock_guard lock(m_lock);
        m_running.clear();
    }
    // Statuses and job ids are appended under one lock, so the same index in both lists means the
    // same job.
    template <class Rec>
    void completed(const Rec& rec)
    {
        std::lock_guard lock(m_lock);
        m_running.remove(rec.TaskAction.JobID);
        m_order.append(QStringLiteral("done %1").arg(rec.TaskAction.JobID));
        m_statuses.append(rec.TaskAction.ExecutionStatus);
        m_jobIds.append(rec.TaskAction.JobID);
        m_cv.notify_all();
    }
    void error(const QString& c, const QString& m)
    {
        std::lock_guard lock(m_lock);
        m_errors.append(c + u':' + m);
        m_cv.notify_all();
    }
    // The cap only keeps a stalled queue from hanging the run.
    bool waitCompletions(int count)
    {
        // The count is the total since the recorder was made, not the number of new completions,
        // so a later step has to add what came before. The result is false if the cap runs out
        // first.
        std::unique_lock lock(m_lock);
        return m_cv.wait_for(lock, std::chrono::seconds(30), [&] { return m_statuses.size() >= count; });
    }
    bool waitErrors(int count)
    {
        std::unique_lock lock(m_lock);
        return m_cv.wait_for(lock, std::chrono::seconds(30), [&] { return m_errors.size() >= count; });
    }
    // The peak never goes down. It serves as the check on the limit and also as the sign that five
    // jobs have started.
    int maxRunning()
    {
        std::lock_guard lock(m_lock);
        return m_maxRunning;
    }
    // Returns a copy made under the lock, so a test can walk the list while jobs still add to it.
    // The other getters do the same.
    QStringList order()
    {
        std::lock_guard lock(m_lock);
        return m_order;
    }
    QList<TPvLkExecutionStatusRec> statuses()
    {
        std::lock_guard lock(m_lock);
        return m_statuses;
    }
    QList<std::int32_t> jobIds()
    {
        std::lock_guard lock(m_lock);
        return m_jobIds;
    }
    QStringList errors()
    {
        std::lock_guard lock(m_lock);
        return m_errors;
    }

private:
    // Guards every field below it.
    std::mutex m_lock;
    std::condition_variable m_cv;
    QSet<std::int32_t> m_running;
    int m_maxRunning = 0;
    QStringList m_order;
    QList<TPvLkExecutionStatusRec> m_statuses;
    QList<std::int32_t> m_jobIds;
    QStringList m_errors;
};

class MicroBlogManager : public pvtest::mapper::MapperPeer {
protected:
    void SetUp() override
    {
        MapperPeer::SetUp();
        resetPeer();
    }

    // A manager whose events go to events; every completion kind is counted.
    pv::IntfPtr<IPvLkMicroBlogManager> manager(ManagerEvents& events, TPvLkMicroBlogManagerOptions options = {})
    {
        // The handlers keep a reference to events, so the recorder must outlive the manager
        // returned here.
        auto m = NewMicroBlogManager(options);
        // This one event reports both the start of a task, state 5, and its end, state 6; other
        // states are ignored.
        m->SetOnTaskFinished([&events](TPvLkTaskActionRec& rec) {
            if (rec.TaskState == 5)
                events.started(rec.JobID);
            else if (rec.TaskState == 6)
                events.ended(rec.JobID);
        });
        m->SetOnError([&events](const QString& c, const QString& msg) { events.error(c, msg); });
        // A test that sets its own completion handler replaces the one set here. It has to call
        // events.completed itself if it wants to wait for completions.
        m->SetOnPublishStatusComplete([&events](TPvLkMicroBlogPublishStatusCompleteRec& rec) { events.completed(rec); });
        m->SetOnDeleteStatusComplete([&events](TPvLkMicroBlogDeleteStatusCompleteRec& rec) { events.completed(rec); });
        m->SetOnBackupStatusGroupComplete(
            [&events](TPvLkMicroBlogBackupStatusGroupCompleteRec& rec) { events.completed(rec); });
        m->SetOnVerifyAccountComplete([&events](TPvLkMicroBlogVerifyAccountCompleteRec& rec) { events.completed(rec); });
        m->SetOnGetUserDetailComplete([&events](TPvLkMicroBlogGetUserDetailCompleteRec& rec) { events.completed(rec); });
        return m;
    }
    // The id 41 comes back in several completions, where the tests check that it was handed
    // through.
    static TPvJMicroblogAccountInfoRec account()
    {
        TPvJMicroblogAccountInfoRec a;
        a.AccountID = 41;
        a.UserNames = {QStringLiteral("1"), kManagerLogin, QStringLiteral("Me")};
        a.Password = QStringLiteral("pw");
        return a;
    }
    static TPvLkMicroBlogPublishStatusRec publish(std::int32_t taskId, std::int32_t hostId = kJiwai)
    {
        TPvLkMicroBlogPublishStatusRec r;
        r.TaskAction.TaskID = taskId;
        r.Mode = 1;
        r.HostID = hostId;
        r.Account = account();
        r.Text = QStringLiteral("hello");
        return r;
    }
    // Every publish on the peer answers after delay seconds.
    static void scriptPublish(double delay)
    {
        // One script answers all publishes of a test, hence the repeat. The in-reply-to id is
        // there for the conversion test, which expects it as the other user.
        MicroBlogPeer::instance().reply(
            QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"),
            QStringLiteral("<?xml version=\"1.0\"?><status><id>s{n}</id><text>hello</text>"
                           "<in_reply_to_user_id>u2</in_reply_to_user_id>"
                           "<user><id>u1</id><screen_name>poster</screen_name></user></status>"),
            QJsonObject{{"status", 200}, {"delay", delay}, {"repeat", true}});
    }
    // n ordinary publish jobs all complete, never more than five at once.
    static void expectQueueStillRuns(IPvLkMicroBlogManager& m, ManagerEvents& events, int before)
    {
        // Six jobs for five slots: had five earlier jobs kept their slots, none of these would
        // start. The task ids begin at 900 because the throwing handler of the slot test throws
        // only below that number.
        for (int i = 0; i < 6; ++i)
            m.PublishStatus(publish(900 + i));
        // The wait counts from the start of the recorder, so the completions the caller already
        // had are added: after five earlier ones it waits for eleven.
        ASSERT_TRUE(events.waitCompletions(before + 6));
        EXPECT_LE(events.maxRunning(), 5);
    }
};

TEST_F(MicroBlogManager, SixRequestsRunFiveAtOnceInOrderTheSixthAfterACompletion)
{
    // The delay keeps the first jobs in flight long enough to overlap, without which the peak
    // might stay below five.
    scriptPublish(0.4);
    ManagerEvents events;
    auto m = manager(events);
    QList<std::int32_t> taskIds;
    for (int i = 0; i < 6; ++i)
        taskIds << m->PublishStatus(publish(100 + i));
    // The caller's task id stays.
    EXPECT_EQ(taskIds, (QList<std::int32_t>{100, 101, 102, 103, 104, 105}));
    ASSERT_TRUE(events.waitCompletions(6));
    EXPECT_EQ(events.maxRunning(), 5);
    const QStringList order = events.order();
    QStringList starts;
    for (const QString& e : order)
        if (e.startsWith(QLatin1String("start")))
            starts << e;
    // Has to hold before the sixth start is looked up by its index below.
    ASSERT_EQ(starts.size(), 6);
    // The sixth starts only after a completion gave its slot back.
    const auto firstDone = order.indexOf(QRegularExpression(QStringLiteral("^done")));
    // With five starts at positions 0 to 4 the first completion stands at 5 at the earliest, and
    // the sixth start has to come after it.
    EXPECT_GT(order.indexOf(starts[5]), firstDone);
    // In request order: job ids grow with the requests.
    QList<int> startedIds;
    // The ids are compared as numbers: as texts, 10 would sort before 9.
    for (const QString& s : starts)
        startedIds << s.section(u' ', 1).toInt();
    EXPECT_TRUE(std::is_sorted(startedIds.begin(), startedIds.end()));
    for (const auto& status : events.statuses())
        EXPECT_TRUE(status.Success) << status.ErrorMessage.toStdString();
}

// Each case is a function, so that it can swap handlers before it publishes. The number it returns
// is both what the test waits for and the base for the count of the jobs that follow.
struct SlotEndCase {
    const char* name;
    // Makes five jobs end this way; returns how many completions they bring.
    std::function<int(IPvLkMicroBlogManager&, ManagerEvents&)> run;
};

TEST_F(MicroBlogManager, SlotsComeBackOnEveryEndOfAJobAndTheQueueGoesOn)
{
    const SlotEndCase cases[] = {
        {"completion", [](IPvLkMicroBlogManager& m, ManagerEvents&) {
             for (int i = 0; i < 5; ++i)
                 m.PublishStatus(publish(10 + i));
             return 5;
         }},
        {"unknown service entry", [](IPvLkMicroBlogManager& m, ManagerEvents&) {
             // The host id 77 has no service entry. Such a job still ends in a completion, so five
             // are expected.
             for (int i = 0; i < 5; ++i)
                 m.PublishStatus(publish(20 + i, 77));
             return 5;
         }},
        {"handler throws", [](IPvLkMicroBlogManager& m, ManagerEvents& events) {
             // Replaces the handler set by manager and records before it throws, so the completion
             // is counted although the handler fails. Ids from 900 are spared, as they belong to
             // the check that the queue still runs.
             m.SetOnPublishStatusComplete([&events](TPvLkMicroBlogPublishStatusCompleteRec& rec) {
                 events.completed(rec);
                 if (rec.TaskAction.TaskID < 900)
                     throw pv::Exception(QStringLiteral("handler failed"));
             });
             for (int i = 0; i < 5; ++i)
                 m.PublishStatus(publish(30 + i));
             return 5;
         }},
        {"publish refused by the article picture", [](IPvLkMicroBlogManager& m, ManagerEvents&) {
             // The handler refuses by leaving an error message in the record it was given.
             m.SetOnSaveArticleToImage([](TPvLkSaveArticleToImageInfoRec& info) {
                 info.ExecutionStatus.ErrorMessage = QStringLiteral("no picture");
             });
             for (int i = 0; i < 5; ++i) {
                 // The article reference is what brings the picture handler into play; a plain
                 // publish from the helper has none.
                 auto r = publish(40 + i);
                 r.ArticleRef = 5;
                 m.PublishStatus(r);
             }
             return 5;
         }},
        {"cancel all while running", [](IPvLkMicroBlogManager& m, ManagerEvents& events) {
             for (int i = 0; i < 5; ++i)
                 m.PublishStatus(publish(50 + i));
             // Cancelling earlier could catch jobs that have not started, and the case is about
             // slots held by running ones.
             while (events.maxRunning() < 5)
                 QThread::msleep(5);
             // No completion comes for them.
             m.CancelTasks(50, true);
             // The five ids would otherwise stay in the running set, and the next start would push
             // the peak to six although only one job runs.
             events.forgetRunning();
             return 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a cleared peer, a new recorder and a new manager, so a slot lost in one
        // case cannot hide in the next.
        resetPeer();
        scriptPublish(0.2);
        ManagerEvents events;
        auto m = manager(events);
        const int expected = c.run(*m, events);
        ASSERT_TRUE(events.waitCompletions(expected));
        expectQueueStillRuns(*m, events, expected);
    }
}

TEST_F(MicroBlogManager, CancellingQueuedRunningAndAll)
{
    // Half a second keeps the five slots taken while the cancels below are made.
    scriptPublish(0.5);
    ManagerEvents events;
    auto m = manager(events);
    for (int i = 0; i < 5; ++i)
        m->PublishStatus(publish(200 + i));
    // With five jobs ahead of them, these three stay in the queue.
    m->PublishStatus(publish(300));
    m->PublishStatus(publish(301));
    m->PublishStatus(publish(302));

    // A queued job completes at once as aborted, without a task.
    EXPECT_TRUE(m->CancelTasks(300, false));
    // This completion must be the first one recorded, as the running jobs are still waiting for
    // the peer.
    ASSERT_TRUE(events.waitCompletions(1));
    EXPECT_EQ(events.statuses().first().ErrorCode, 4);
    EXPECT_EQ(events.statuses().first().ErrorClass, QStringLiteral("EPvAbortException"));
    // Unknown ids change nothing.
    EXPECT_TRUE(m->CancelTasks(123456, false));
    EXPECT_TRUE(m->CancelTask(123456));
    // With all, the other queued items go without events and the running ones report nothing.
    EXPECT_TRUE(m->CancelTasks(999, true));
    // Shows that cancelling everything gave the slots back: the new job finds one and runs to its
    // end.
    m->PublishStatus(publish(400));
    ASSERT_TRUE(events.waitCompletions(2));
    const auto ids = events.jobIds();
    // Exactly two job ids: the aborted 300 and the new 400. Nothing came for the five running
    // jobs, nor for 301 and 302.
    EXPECT_EQ(ids.size(), 2);
    EXPECT_TRUE(events.statuses().last().Success);
}

// A cancel by task id that comes while the job's task is being started (running already, not yet
// listed with its job) still reaches the task: the request in flight ends aborted.
TEST_F(MicroBlogManager, ACancelWhileTheTaskIsStartingStillStopsIt)
{
    // The peer holds the request far longer than the abort takes.
    scriptPublish(20);
    // The task's end, whether its thread had reached the request or not (declared before the
    // manager: its handlers may run until the manager goes).
    std::mutex lock;
    std::condition_variable cv;
    // Empty until the end was reported, which keeps a task still running apart from one that ended
    // with code 0.
    std::optional<TPvLkExecutionStatusRec> end;
    ManagerEvents events;
    // Declared ahead of the options because StartTask below refers to it. It is set before the
    // first publish, so the hook finds a manager.
    pv::IntfPtr<IPvLkMicroBlogManager> m;
    TPvLkMicroBlogManagerOptions options;
    options.StartTask = [&](const TPvLkMBTaskEventRec& e, const std::function<void(IPvLkMicroBlogTask&)>& prepare) {
        // The real task is started first and the cancel made before it is returned. At that moment
        // the manager knows the job but has not yet received its task, which is the gap this test
        // is about.
        pv::IntfPtr<IPvTaskThread> task(StartMicroBlogTask(e, prepare));
        EXPECT_TRUE(m->CancelTasks(7, false));
        return task;
    };
    m = manager(events, options);
    // Replaces the handler set by manager, so events sees no starts or ends in this test; only the
    // end of the task is kept.
    m->SetOnTaskFinished([&](TPvLkTaskActionRec& rec) {
        std::lock_guard guard(lock);
        if (rec.TaskState == 6)
            end = rec.ExecutionStatus;
        cv.notify_all();
    });
    m->PublishStatus(publish(7));
    std::unique_lock wait(lock);
    // The cap only keeps a lost cancel from hanging the run.
    ASSERT_TRUE(cv.wait_for(wait, std::chrono::seconds(60), [&] { return end.has_value(); }));
    EXPECT_EQ(end->ErrorCode, 4);
    EXPECT_EQ(end->ErrorClass, QStringLiteral("EPvAbortException"));
    // No completion at all passes this loop. If one did come, it has to be the aborted one and not
    // a success.
    for (const TPvLkExecutionStatusRec& s : events.statuses())
        EXPECT_EQ(s.ErrorCode, 4);
}

// A job's task of the test's own. Cancelled, it reports its end at once and runs the test's step
// before it returns; only locals are touched after the end was reported, as the object may be gone.
class TaskEndingWhileCancelled final : public pv::InterfacedObject<IPvTaskThread> {
public:
    // Held by shared pointer apart from the task, so the test can still read it after the task
    // object is gone.
    struct State {
        std::mutex lock;
        bool cancelling = false;
        bool cancelled = false;
        bool freed = false;
        // The finding of the test: set if the destructor ran between the start and the end of a
        // Cancel call.
        bool freedWhileCancelling = false;
    };
    TaskEndingWhileCancelled(std::shared_ptr<State> state, const TPvLkMBTaskEventRec& events, std::function<void()> step)
        : m_state(std::move(state)), m_finished(events.OnTaskFinished), m_step(std::move(step))
    {
    }
    ~TaskEndingWhileCancelled() override
    {
        // The flag is copied under the same lock that Cancel uses to set and clear it, so the
        // destructor sees whether a cancel is still under way.
        std::lock_guard lock(m_state->lock);
        m_state->freed = true;
        m_state->freedWhileCancelling = m_state->cancelling;
    }
    bool Cancel() override
    {
        const auto state = m_state;
        const auto finished = m_finished;
        const auto step = m_step;
        {
            std::lock_guard lock(state->lock);
            // The test cancels in a loop; a repeated call must not report the end twice or run the
            // step again.
            if (state->cancelled)
                return true;
            // Both flags are set before the end is reported, so a destructor that runs as a result
            // already finds the cancel marked as under way.
            state->cancelled = state->cancelling = true;
        }
        // The lock is no longer held here. The report or the step may lead to the destructor,
        // which takes the same lock and would hang.
        TPvLkTaskActionRec end;
        end.TaskState = 6;
        finished(end);
        step();
        // Cleared only after the step, so that the whole time the step takes counts as part of the
        // cancel.
        std::lock_guard lock(state->lock);
        state->cancelling = false;
        return true;
    }
    // The rest of the interface gives fixed answers. No thread stands behind this task, and its
    // end is reported from Cancel alone.
    bool CancelByTaskID(std::int32_t, bool) override { return true; }
    void TerminateAndWait() override {}
    void TerminateAndKill() override {}
    std::int32_t GetTaskID() override { return 0; }
    std::uint32_t GetThreadID() override { return 0; }
    void SetTaskID(std::int32_t) override {}
    void ExtraHook() override {}
    void Start() override {}
    std::uint32_t WaitForFinish() override { return 0; }

private:
    const std::shared_ptr<State> m_state;
    const TPvLkMBTaskEvent<TPvLkTaskActionRec> m_finished;
    const std::function<void()> m_step;
};

// A task that ends just as its job is cancelled leaves the running list, and the next job's start
// frees the ended tasks: the cancel must still hold its own reference to the task it calls.
TEST_F(MicroBlogManager, CancellingAJobWhoseTaskEndsMeanwhileCallsNoFreedTask)
{
    std::mutex lock;
    std::condition_variable cv;
    // Guarded by lock. It tells the first start from the later ones, and the step waits for it to
    // reach two.
    int starts = 0;
    const auto first = std::make_shared<TaskEndingWhileCancelled::State>();
    ManagerEvents events;
    pv::IntfPtr<IPvLkMicroBlogManager> m;
    std::atomic<std::int32_t> ids{100};
    TPvLkMicroBlogManagerOptions options;
    // The publish brings its own task id, so the counter gives the test the job's id, which it
    // could not learn otherwise.
    options.NewUniqueId = [&ids] { return ++ids; };
    // The parameter hides the recorder of the same name: inside this function events means the
    // handlers meant for the task.
    options.StartTask = [&](const TPvLkMBTaskEventRec& events, const std::function<void(IPvLkMicroBlogTask&)>&) {
        std::lock_guard guard(lock);
        const bool isFirst = ++starts == 1;
        cv.notify_all();
        if (!isFirst)
            return pv::IntfPtr<IPvTaskThread>(
                new TaskEndingWhileCancelled(std::make_shared<TaskEndingWhileCancelled::State>(), events, [] {}));
        // The first job's task, ending while it is cancelled: a second job starts meanwhile.
        return pv::IntfPtr<IPvTaskThread>(new TaskEndingWhileCancelled(first, events, [&] {
            // Runs inside the cancel of the first job, after its task reported its end. The wait
            // holds the cancel open until the second job has started, which is when ended tasks
            // are freed.
            m->PublishStatus(publish(2));
            std::unique_lock wait(lock);
            // The cap only keeps a stalled queue from hanging the run.
            EXPECT_TRUE(cv.wait_for(wait, std::chrono::seconds(30), [&] { return starts >= 2; }));
        }));
    };
    m = manager(events, options);
    m->PublishStatus(publish(1));
    // Read before the first cancel, because the second publish draws another id from the same
    // counter.
    const std::int32_t jobId = ids.load();
    // The task is listed with its job once its start returned: cancel until it was reached.
    QElapsedTimer cap;
    cap.start();
    // The cancel returns true whether or not it found a task, so the test asks the task's own
    // state instead.
    const auto reached = [&] {
        std::lock_guard guard(first->lock);
        return first->cancelled;
    };
    while (!reached() && cap.elapsed() < 20000) {
        EXPECT_TRUE(m->CancelTask(jobId));
        QThread::msleep(5);
    }
    ASSERT_TRUE(reached());
    std::lock_guard guard(first->lock);
    // True here would mean that the manager called Cancel on a task it did not keep alive for the
    // length of the call.
    EXPECT_FALSE(first->freedWhileCancelling);
    // Freed once the cancel let it go.
    EXPECT_TRUE(first->freed);
}

TEST_F(MicroBlogManager, AnswersGivenAtOnceAndRefusedRequests)
{
    ManagerEvents events;
    auto m = manager(events);
    // Served as the default picture to a user without a picture address.
    QBuffer picture;
    picture.setData("PIC");
    picture.open(QIODevice::ReadOnly);
    m->SetDefaultUserPicture(&picture);

    QByteArray pictureDuringEvent;
    m->SetOnGetUserDetailComplete([&](TPvLkMicroBlogGetUserDetailCompleteRec& rec) {
        // A missing picture becomes an empty array, so the comparison below fails instead of
        // reading through a null pointer.
        pictureDuringEvent = rec.User.Picture ? *rec.User.Picture : QByteArray();
        events.completed(rec);
    });
    // The user carries all names but no picture address, so there is nothing to download and the
    // answer can be given at once.
    TPvLkMicroBlogGetUserDetailRec detail;
    detail.TaskAction.TaskID = 61;
    detail.HostID = kJiwai;
    detail.Account = account();
    detail.Flag = 9;
    detail.User.UserId = QStringLiteral("u1");
    detail.User.UserName = QStringLiteral("n");
    detail.User.NickName = QStringLiteral("N");
    EXPECT_EQ(m->GetUserDetail(detail), 61);
    ASSERT_EQ(events.statuses().size(), 1); // on the caller's thread, before the return
    EXPECT_EQ(pictureDuringEvent, QByteArray("PIC"));

    TPvLkMicroBlogDeleteStatusRec del;
    del.HostID = kJiwai;
    del.Account = account();
    del.Id = QStringLiteral("s9");
    del.Flag = 3;
    TPvLkMicroBlogDeleteStatusCompleteRec deleted;
    m->SetOnDeleteStatusComplete([&](TPvLkMicroBlogDeleteStatusCompleteRec& rec) {
        deleted = rec;
        events.completed(rec);
    });
    // No answer is scripted for a deletion. The completion comes before the call returns and
    // carries the id, flag and account of the request.
    m->DeleteStatus(del);
    ASSERT_EQ(events.statuses().size(), 2);
    EXPECT_EQ(deleted.Status.Id, QStringLiteral("s9"));
    EXPECT_EQ(deleted.Deleted, 1);
    EXPECT_EQ(deleted.Flag, 3);
    EXPECT_EQ(deleted.AccountID, 41);

    // No group: a new task id, nothing queued.
    TPvLkMicroBlogBackuStatusGroupRec none;
    none.HostID = kJiwai;
    none.Account = account();
    // No task id is given in the request, so each call has to draw its own.
    const std::int32_t first = m->BackupStatusGroup(none);
    EXPECT_NE(m->BackupStatusGroup(none), first);

    // Groups 1, 3 and 6: one task id, three jobs; group 6 alone completes empty and successful.
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/statuses/user_timeline.xml"),
                                    pvtest::mapper::xmlStatuses({}), QJsonObject{{"repeat", true}});
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/statuses/replies.xml"),
                                    pvtest::mapper::xmlStatuses({}), QJsonObject{{"repeat", true}});
    QList<TPvLkMicroBlogBackupStatusGroupCompleteRec> backups;
    std::mutex backupLock;
    m->SetOnBackupStatusGroupComplete([&](TPvLkMicroBlogBackupStatusGroupCompleteRec& rec) {
        {
            // The inner block lets this lock go before the recorder takes its own, so the handler
            // never holds both.
            std::lock_guard lock(backupLock);
            backups.append(rec);
        }
        events.completed(rec);
    });
    TPvLkMicroBlogBackuStatusGroupRec three = none;
    // Each bit stands for one group: 2 + 8 + 64 asks for groups 1, 3 and 6.
    three.Groups = (1 << 1) | (1 << 3) | (1 << 6);
    const std::int32_t taskId = m->BackupStatusGroup(three);
    // Five completions in all: the user detail and the deletion from above and the three backups.
    ASSERT_TRUE(events.waitCompletions(5));
    // Held to the end of the test. The publish below completes through another handler, so it does
    // not wait for this lock.
    std::lock_guard lock(backupLock);
    QSet<std::int32_t> jobIds;
    for (const auto& b : backups) {
        EXPECT_EQ(b.TaskAction.TaskID, taskId);
        jobIds.insert(b.TaskAction.JobID);
        if (b.Group == 0)
            EXPECT_TRUE(b.TaskAction.ExecutionStatus.Success);
    }
    EXPECT_EQ(jobIds.size(), 3);

    // An unknown service entry fails with a clear message.
    m->PublishStatus(publish(70, 99));
    // One more than the five before. The code 99 has to appear in the message, so the caller can
    // tell which entry was meant.
    ASSERT_TRUE(events.waitCompletions(6));
    const auto failed = events.statuses().last();
    EXPECT_FALSE(failed.Success);
    EXPECT_TRUE(failed.ErrorMessage.contains(QLatin1String("99")));
}

TEST_F(MicroBlogManager, ConversionsThatChangeValues)
{
    scriptPublish(0);
    ManagerEvents events;
    auto m = manager(events);
    TPvLkMicroBlogPublishStatusCompleteRec published;
    m->SetOnPublishStatusComplete([&](TPvLkMicroBlogPublishStatusCompleteRec& rec) {
        // Stored before the recorder counts the completion, so once the wait returns the record is
        // complete and can be read.
        published = rec;
        events.completed(rec);
    });
    m->PublishStatus(publish(80));
    ASSERT_TRUE(events.waitCompletions(1));
    ASSERT_TRUE(published.TaskAction.ExecutionStatus.Success) << published.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    EXPECT_EQ(published.AccountID, 41);
    // An empty source name becomes the default; the other user comes from the in-reply-to fields.
    EXPECT_EQ(published.Status.SourceName, QStringLiteral("Larkspan"));
    EXPECT_EQ(published.OtherUser.UserId, QStringLiteral("u2"));
    EXPECT_EQ(published.User.UserName, QStringLiteral("poster"));
    // The answer names no picture address and no default picture was set, so none may appear.
    EXPECT_FALSE(published.User.Picture);
}

TEST_F(MicroBlogManager, DestructionWithFiveJobsRunningReturnsAndRaisesNothingMore)
{
    // Three seconds keep the five requests in flight when the manager goes.
    scriptPublish(3);
    ManagerEvents events;
    {
        auto m = manager(events);
        // Two more than the slots, so the manager is destroyed with running jobs and with queued
        // ones.
        for (int i = 0; i < 7; ++i)
            m->PublishStatus(publish(500 + i));
        while (events.maxRunning() < 5)
            QThread::msleep(10);
        QElapsedTimer timer;
        timer.start();
        // Lets go of the test's reference, so the manager is destroyed on this line, inside the
        // measured time. The time is printed only, as it has no fixed bound.
        m = nullptr;
        std::printf("destruction with five jobs running: %lld ms\n", static_cast<long long>(timer.elapsed()));
    }
    // Taken right after the destruction and compared after a pause, so a late event would show.
    // The recorder lives outside the block to be there for one.
    const int after = events.statuses().size();
    QThread::msleep(300);
    EXPECT_EQ(events.statuses().size(), after);
    EXPECT_EQ(after, 0);
}

// A job's task of the test's own that reports its end when it is killed, as a task ending just
// while the manager goes.
class TaskEndingWhenKilled final : public pv::InterfacedObject<IPvTaskThread> {
public:
    explicit TaskEndingWhenKilled(const TPvLkMBTaskEventRec& events) : m_finished(events.OnTaskFinished) {}
    // Set by Cancel and read by the test, possibly on different threads, hence atomic.
    std::atomic<bool> listed{false};
    bool Cancel() override
    {
        // Being reached by a cancel proves that the manager has the task listed with its job. No
        // end is reported here, so the job stays running until the manager goes.
        listed = true;
        return true;
    }
    bool CancelByTaskID(std::int32_t, bool) override { return true; }
    void TerminateAndWait() override {}
    void TerminateAndKill() override
    {
        // Reports the end from inside the kill, so the manager gets the event of a task while it
        // is busy destroying itself.
        TPvLkTaskActionRec end;
        end.TaskState = 6;
        m_finished(end);
    }
    std::int32_t GetTaskID() override { return 0; }
    std::uint32_t GetThreadID() override { return 0; }
    void SetTaskID(std::int32_t) override {}
    void ExtraHook() override {}
    void Start() override {}
    std::uint32_t WaitForFinish() override { return 0; }

private:
    const TPvLkMBTaskEvent<TPvLkTaskActionRec> m_finished;
};

TEST_F(MicroBlogManager, DestructionWhileATaskEndsWaitsForTheTaskItTook)
{
    std::mutex lock;
    pv::IntfPtr<TaskEndingWhenKilled> task;
    // Before the first start there is no task yet, so the pointer is checked first, under the lock
    // that StartTask holds while it sets it.
    const auto listed = [&] {
        std::lock_guard guard(lock);
        return task && task->listed;
    };
    std::atomic<std::int32_t> ids{100};
    TPvLkMicroBlogManagerOptions options;
    options.NewUniqueId = [&ids] { return ++ids; };
    options.StartTask = [&](const TPvLkMBTaskEventRec& events, const std::function<void(IPvLkMicroBlogTask&)>&) {
        std::lock_guard guard(lock);
        // The test keeps a reference of its own, so it can ask the task whether it was reached,
        // whatever the manager does with the one it is given.
        task = pv::IntfPtr<TaskEndingWhenKilled>(new TaskEndingWhenKilled(events));
        return pv::IntfPtr<IPvTaskThread>(task.get());
    };
    ManagerEvents events;
    auto m = manager(events, options);
    m->PublishStatus(publish(1));
    const std::int32_t jobId = ids.load();
    // The task is listed with its job once its start returned.
    QElapsedTimer cap;
    cap.start();
    // A cancel made before the task is listed does nothing to it, so the call is repeated until
    // the task has seen one.
    while (!listed() && cap.elapsed() < 20000) {
        EXPECT_TRUE(m->CancelTask(jobId));
        QThread::msleep(5);
    }
    ASSERT_TRUE(listed());
    // The task ends while the manager goes: the manager still waits for it, and nothing is raised.
    m = nullptr;
    EXPECT_TRUE(events.statuses().isEmpty());
}

TEST_F(MicroBlogManager, ScheduledBackupsAskForTheNewestIdAndRefuseIntervalsBelowOne)
{
    // The only status has id 12, newer than the id 10 that the program reports below.
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/statuses/user_timeline.xml"),
                                    pvtest::mapper::xmlStatuses({QStringLiteral("12")}), QJsonObject{{"repeat", true}});
    ManagerEvents events;
    auto m = manager(events);
    std::atomic<int> progress{0};
    m->SetOnBackupStatusGroupProgress([&](TPvLkMicroBlogBackupStatusGroupProgressRec&) { ++progress; });
    // A backup the program asks for reports its progress; scheduled ones do not.
    TPvLkMicroBlogBackuStatusGroupRec asked;
    asked.HostID = kJiwai;
    asked.Account = account();
    asked.Groups = 1 << 1;
    m->BackupStatusGroup(asked);
    ASSERT_TRUE(events.waitCompletions(1));
    EXPECT_GT(progress.load(), 0);
    // Set back after the requested backup, so that the zero expected further down speaks of the
    // scheduled ones alone.
    progress = 0;
    QList<TPvLkMicroBlogAutoUpdateNeedInfoRec> needs;
    m->SetOnAutoUpdateNeed([&](TPvLkMicroBlogAutoUpdateNeedInfoRec& need) {
        // The record is kept as it arrived, before the answer is written into it. The id 10 given
        // here must later show up as since_id in a request.
        needs.append(need);
        need.NewestId = QStringLiteral("10");
        need.NewestIdValue = 10;
    });
    // Refused: a schedule below one second, intervals below one.
    EXPECT_FALSE(m->SetScheduleEnabled(true, 0));
    TPvLkMicroBlogAutoUpdateInfoRec info;
    info.HostID = kJiwai;
    info.Account = account();
    for (int interval : {0, -1}) {
        // The kind is one that is accepted further down with interval 1, so only the interval can
        // be the cause of the refusal.
        info.Tasks = {{3, interval}};
        EXPECT_FALSE(m->SetAutoUpdate(info));
    }
    // Kind 7 adds nothing; kind 3 is status group 1 on every tick.
    info.Tasks = {{7, 1}, {3, 1}};
    EXPECT_TRUE(m->SetAutoUpdate(info));
    ASSERT_TRUE(m->SetScheduleEnabled(true, 1));
    // The handler ran inside SetScheduleEnabled. Only one entry is expected from two tasks, since
    // kind 7 asks for nothing.
    ASSERT_EQ(needs.size(), 1); // the first tick comes at once
    EXPECT_EQ(needs[0].Group, 1);
    EXPECT_EQ(needs[0].Account.AccountID, 41);
    // The cap only keeps a stopped schedule from hanging the run.
    QElapsedTimer cap;
    cap.start();
    // The later ticks need the event loop of this thread, so the wait has to process events; a
    // plain sleep would hold them back.
    while (needs.size() < 2 && cap.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(needs.size(), 2);
    // The backup asked for at the start and one for each of the two ticks.
    ASSERT_TRUE(events.waitCompletions(3));
    EXPECT_EQ(progress.load(), 0);
    // An interval of 0 is accepted when the schedule is switched off; it was refused above for
    // switching it on.
    EXPECT_TRUE(m->SetScheduleEnabled(false, 0));
    // The first backup was made without a newest id, so not every request carries one. A single
    // request with 10 is enough.
    bool sinceSent = false;
    for (const auto& entry : MicroBlogPeer::instance().log())
        if (entry.toObject()["path"].toString() == QLatin1String("/statuses/user_timeline.xml"))
            sinceSent = sinceSent || entry.toObject()["query"].toObject()["since_id"].toString() == QLatin1String("10");
    EXPECT_TRUE(sinceSent);
    // Removing the account's entries ends its backups.
    info.Tasks.clear();
    m->RemoveAutoUpdate(info);
    // Switching on ticks at once, as seen above, so an unchanged count shows that no entry was
    // left to ask for.
    EXPECT_TRUE(m->SetScheduleEnabled(true, 1));
    EXPECT_EQ(needs.size(), 2);
    m->SetScheduleEnabled(false, 0);
}

TEST_F(MicroBlogManager, TheExportGivesOneManagerThatRunsJobs)
{
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    ASSERT_TRUE(LoadServiceLibrary(QStringLiteral("PvMicroBlogService")));
    const auto first =
        pv::bindExport<IPvLkMicroBlogManager>(QStringLiteral("PvMicroBlogService"), QStringLiteral("GetMicroBlogManager"));
    const auto second =
        pv::bindExport<IPvLkMicroBlogManager>(QStringLiteral("PvMicroBlogService"), QStringLiteral("GetMicroBlogManager"));
    ASSERT_TRUE(first);
    // Unlike the facade and the mapper, the manager is shared: both calls give the same object.
    EXPECT_EQ(first.get(), second.get());
    ManagerEvents events;
    first->SetOnDeleteStatusComplete([&](TPvLkMicroBlogDeleteStatusCompleteRec& rec) { events.completed(rec); });
    TPvLkMicroBlogDeleteStatusRec del;
    del.HostID = kJiwai;
    del.Id = QStringLiteral("x");
    first->DeleteStatus(del);
    // A deletion is answered before the call returns, so no wait is needed.
    EXPECT_EQ(events.statuses().size(), 1);
    // The shared manager can outlive this test, while the handler refers to a local recorder.
    // Leaving it set would let a later deletion write into an object that is gone.
    first->SetOnDeleteStatusComplete({});
}

} // namespace

namespace {

using pvtest::MicroBlogPeer;

QString pictureUrl(const QString& name)
{
    return MicroBlogPeer::instance().address(QStringLiteral("jiwai")) + QStringLiteral("/pic/") + name;
}

// A picture of the peer: the body starts like a GIF.
void scriptPicture(const QString& name, double delay = 0)
{
    // The name is part of the body, so the bytes tell which picture was fetched: a.gif brings
    // GIF89a-a.gif.
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/pic/") + name,
                                    QStringLiteral("GIF89a-") + name,
                                    QJsonObject{{"type", "image/gif"}, {"delay", delay}, {"repeat", true}});
}

// The last record an event brought, kept whole (its picture included).
template <class Rec>
class LastRecord {
public:
    // Keeps a copy, so the record can be read after the event returned. Handlers that also count
    // completions call this first, so a finished wait finds the record in place.
    void set(const Rec& rec)
    {
        std::lock_guard lock(m_lock);
        m_rec = rec;
        ++m_count;
    }
    Rec get()
    {
        std::lock_guard lock(m_lock);
        return m_rec;
    }
    // Counts every event, which lets a test show that a completion came once and not again.
    int count()
    {
        std::lock_guard lock(m_lock);
        return m_count;
    }

private:
    std::mutex m_lock;
    Rec m_rec;
    int m_count = 0;
};

// The same fixture under a name of its own, for the tests about pictures and user details.
class MicroBlogManagerPictures : public MicroBlogManager {};

TEST_F(MicroBlogManagerPictures, UserPicturesDownloadedDefaultFailedAndCancelled)
{
    scriptPicture(QStringLiteral("a.gif"));
    // Twenty seconds leave time to cancel the download while it is under way.
    scriptPicture(QStringLiteral("slow.gif"), 20);
    struct Case {
        const char* name;
        QString url;
        bool cancel;
        const char* picture; // null: no picture
        // 0 means the job succeeded, even where the download failed and no picture came; 4 is the
        // code of an aborted job.
        std::uint8_t errorCode;
    };
    const Case cases[] = {
        {"downloaded", pictureUrl(QStringLiteral("a.gif")), false, "GIF89a-a.gif", 0},
        {"no address: the default picture", QString(), false, "PIC", 0},
        {"failed download: no picture, the job stands", pictureUrl(QStringLiteral("missing.gif")), false, nullptr, 0},
        // The download's end still answers the job.
        {"cancelled by its job id", pictureUrl(QStringLiteral("slow.gif")), true, nullptr, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts afresh for each row, so the last id drawn belongs to this row's job.
        std::atomic<std::int32_t> ids{1000};
        TPvLkMicroBlogManagerOptions options;
        options.NewUniqueId = [&ids] { return ++ids; };
        ManagerEvents events;
        auto m = manager(events, options);
        QBuffer picture;
        picture.setData("PIC");
        picture.open(QIODevice::ReadOnly);
        m->SetDefaultUserPicture(&picture);
        LastRecord<TPvLkMicroBlogGetUserDetailCompleteRec> detail;
        m->SetOnGetUserDetailComplete([&](TPvLkMicroBlogGetUserDetailCompleteRec& rec) {
            detail.set(rec);
            events.completed(rec);
        });
        TPvLkMicroBlogGetUserDetailRec r;
        r.TaskAction.TaskID = 7;
        r.HostID = kJiwai;
        r.Account = account();
        r.Flag = 5;
        r.User.UserId = QStringLiteral("u1");
        r.User.UserName = QStringLiteral("n1");
        r.User.NickName = QStringLiteral("N1");
        r.User.PictureUrl = c.url;
        EXPECT_EQ(m->GetUserDetail(r), 7);
        // The request brings its own task id 7, so the last number drawn is the job's id.
        if (c.cancel)
            EXPECT_TRUE(m->CancelTask(ids.load()));
        ASSERT_TRUE(events.waitCompletions(1));
        const auto rec = detail.get();
        EXPECT_EQ(rec.TaskAction.ExecutionStatus.ErrorCode, c.errorCode);
        EXPECT_EQ(rec.TaskAction.ExecutionStatus.Success, c.errorCode == 0);
        EXPECT_EQ(rec.Flag, 5);
        // The names and the flag have to come back in every row, the cancelled one included, so
        // the program can tell whose detail it was.
        EXPECT_EQ(rec.User.UserId, QStringLiteral("u1"));
        if (c.picture) {
            ASSERT_TRUE(rec.User.Picture);
            EXPECT_EQ(*rec.User.Picture, QByteArray(c.picture));
        } else {
            EXPECT_FALSE(rec.User.Picture);
        }
    }
}

TEST_F(MicroBlogManagerPictures, VerifiedAccountsAndNewFriendsComeWithTheirPictures)
{
    scriptPicture(QStringLiteral("me.gif"));
    // One answer serves both requests. The second path holds the login name in percent-encoded
    // UTF-8, so a lookup by another name or with another encoding would not meet its script.
    const QString me = QStringLiteral("<?xml version=\"1.0\"?><user><id>u1</id><screen_name>me</screen_name><name>Me</name>"
                                      "<profile_image_url>%1</profile_image_url></user>")
                           .arg(pictureUrl(QStringLiteral("me.gif")));
    // The credentials first, then the account's profile by its login name.
    for (const QString& path : {QStringLiteral("/account/verify_credentials.xml"),
                                QStringLiteral("/users/show/%E7%94%A8%E6%88%B7a.xml")})
        MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("GET"), path, me,
                                        QJsonObject{{"repeat", true}});
    ManagerEvents events;
    auto m = manager(events);
    LastRecord<TPvLkMicroBlogVerifyAccountCompleteRec> verified;
    m->SetOnVerifyAccountComplete([&](TPvLkMicroBlogVerifyAccountCompleteRec& rec) {
        verified.set(rec);
        events.completed(rec);
    });
    TPvLkMicroBlogVerifyAccountRec r;
    r.HostID = kJiwai;
    r.Account = account();
    m->VerifyAccount(r);
    ASSERT_TRUE(events.waitCompletions(1));
    const auto rec = verified.get();
    ASSERT_TRUE(rec.TaskAction.ExecutionStatus.Success)
        << rec.TaskAction.ExecutionStatus.ErrorMessage.toStdString() << " "
        << QJsonDocument(MicroBlogPeer::instance().log()).toJson().toStdString();
    // The id is the program's own and comes from the request, while the user id u1 comes from the
    // service.
    EXPECT_EQ(rec.AccountID, 41);
    EXPECT_EQ(rec.User.UserId, QStringLiteral("u1"));
    ASSERT_TRUE(rec.User.Picture);
    EXPECT_EQ(*rec.User.Picture, QByteArray("GIF89a-me.gif"));
    // The picture needs a download after the account was verified, yet the program gets a single
    // completion, with the picture already in it.
    EXPECT_EQ(verified.count(), 1);
}

// The downloader on its own: finished items stay listed until ten are, a cancel with the all flag
// silences the downloads of other tasks, and destruction reports nothing pending.
TEST_F(MicroBlogManagerPictures, TheDownloaderPurgesFinishedItemsAndCancelsQuietly)
{
    scriptPicture(QStringLiteral("p.gif"));
    scriptPicture(QStringLiteral("slow2.gif"), 20);
    const auto downloads =
        pv::bindExport<IPvQjDownloadManager>(QStringLiteral("PvInetService"), QStringLiteral("GetDownloadManager"));
    ASSERT_TRUE(downloads);
    // Held by a pointer, so the test can destroy the downloader at a chosen point before it looks
    // at the results.
    auto pictures = std::make_unique<TPvLkUserPicDownload>(downloads);
    std::mutex lock;
    std::condition_variable cv;
    QList<TPvLkUserPicResult> results;
    const auto record = [&](const TPvLkUserPicResult& result) {
        std::lock_guard guard(lock);
        results.append(result);
        cv.notify_all();
    };
    const auto waitResults = [&](int n) {
        std::unique_lock guard(lock);
        return cv.wait_for(guard, std::chrono::seconds(30), [&] { return results.size() >= n; });
    };
    // The first number is the task and the second the job, so all ten downloads belong to task 1.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(pictures->Download(1, 100 + i, pictureUrl(QStringLiteral("p.gif")), record));
    ASSERT_TRUE(waitResults(10));
    // Below ten listed items nothing was purged; the eleventh request purges the finished ones.
    EXPECT_EQ(pictures->Count(), 10);
    ASSERT_TRUE(pictures->Download(2, 200, pictureUrl(QStringLiteral("slow2.gif")), record));
    ASSERT_TRUE(pictures->Download(3, 300, pictureUrl(QStringLiteral("slow2.gif")), record));
    // The ten finished items are gone and the two slow ones remain, both still pending.
    EXPECT_EQ(pictures->Count(), 2);
    EXPECT_EQ(pictures->PendingCount(), 2);
    // Task 3's own download answers as cancelled; task 2's goes without a report.
    EXPECT_TRUE(pictures->CancelByTaskID(3, true));
    // The list is empty as soon as the cancel returns, before the report of task 3 is waited for.
    EXPECT_EQ(pictures->Count(), 0);
    ASSERT_TRUE(waitResults(11));
    // Destroyed before the results are counted, so a report made on the way out would be among
    // them.
    pictures.reset();
    std::lock_guard guard(lock);
    // Ten pictures and the cancelled download of task 3. A twelfth result would mean that task 2
    // was reported as well.
    ASSERT_EQ(results.size(), 11);
    EXPECT_TRUE(results.last().Cancelled);
    EXPECT_FALSE(results.last().Picture);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(results[i].Picture);
        EXPECT_EQ(*results[i].Picture, QByteArray("GIF89a-p.gif"));
    }
}

TEST_F(MicroBlogManagerPictures, SohuBackupsWaitForTheDetailsOfTheirUsers)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    // Replies name the other user by nick name only, and retweets bring a user without a picture
    // address, so each entry lacks something. Entries 1 and 2 share Bob, and 4 and 6 share Carl,
    // to show that a user is looked up once and filled in everywhere.
    const QString timeline = QStringLiteral(
        R"([{"id": "1", "text": "hi", "in_reply_to_screen_name": "Bob", "user": {"id": "u1", "name": "me", "screen_name": "Me"}},)"
        R"( {"id": "2", "text": "again", "in_reply_to_screen_name": "Bob", "user": {"id": "u1", "name": "me", "screen_name": "Me"}},)"
        R"( {"id": "3", "text": "fw", "user": {"id": "u1", "name": "me", "screen_name": "Me"},)"
        R"(  "retweeted_status": {"id": "9", "text": "r", "user": {"id": "r1", "name": "rita", "screen_name": "Rita"}}},)"
        R"( {"id": "4", "text": "known", "in_reply_to_screen_name": "Carl", "user": {"id": "u1", "name": "me", "screen_name": "Me"}},)"
        R"( {"id": "5", "text": "fw known", "user": {"id": "u1", "name": "me", "screen_name": "Me"},)"
        R"(  "retweeted_status": {"id": "8", "text": "d", "user": {"id": "d4", "name": "dora", "screen_name": "Dora"}}},)"
        R"( {"id": "6", "text": "known again", "in_reply_to_screen_name": "Carl", "user": {"id": "u1", "name": "me", "screen_name": "Me"}}])");
    peer.reply(QStringLiteral("sohu"), QStringLiteral("GET"), QStringLiteral("/statuses/user_timeline.json"), timeline,
               QJsonObject{{"type", "application/json"}});
    // Later requests for the timeline get an empty list, which lets the backup come to its end.
    peer.reply(QStringLiteral("sohu"), QStringLiteral("GET"), QStringLiteral("/statuses/user_timeline.json"),
               QStringLiteral("[]"), QJsonObject{{"type", "application/json"}, {"repeat", true}});
    // Bob is known by his nick name alone, so the path is built from it. Rita's id stands in the
    // timeline, so she is asked for by r1.
    peer.reply(QStringLiteral("sohu"), QStringLiteral("GET"), QStringLiteral("/users/show/Bob.json"),
               QStringLiteral(R"({"id": "b7", "name": "bob", "screen_name": "Bob", "profile_image_url": "http://p/b.gif"})"),
               QJsonObject{{"type", "application/json"}});
    peer.reply(QStringLiteral("sohu"), QStringLiteral("GET"), QStringLiteral("/users/show/r1.json"),
               QStringLiteral(R"({"id": "r1", "name": "rita", "screen_name": "Rita", "profile_image_url": "http://p/r.gif"})"),
               QJsonObject{{"type", "application/json"}});
    ManagerEvents events;
    auto m = manager(events);
    // Entry 1 asks for Bob, 3 for Rita, 4 for Carl and 5 for Dora; entries 2 and 6 repeat a name
    // and must add nothing.
    QStringList asked;
    m->SetOnQueryFriend([&](std::int32_t service, TPvLkMicroBlogUserRec& user) {
        asked << QStringLiteral("%1:%2").arg(service).arg(user.NickName);
        // The program knows Carl and Dora from its stored friends.
        if (user.NickName == QLatin1String("Carl")) {
            user.UserId = QStringLiteral("c3");
            user.UserName = QStringLiteral("carl");
        }
        // Dora already has her id and names from the timeline and lacks only the picture address,
        // so this one field settles her.
        if (user.NickName == QLatin1String("Dora"))
            user.PictureUrl = QStringLiteral("http://p/d.gif");
    });
    LastRecord<TPvLkMicroBlogBackupStatusGroupCompleteRec> backup;
    m->SetOnBackupStatusGroupComplete([&](TPvLkMicroBlogBackupStatusGroupCompleteRec& rec) {
        backup.set(rec);
        events.completed(rec);
    });
    TPvLkMicroBlogBackuStatusGroupRec r;
    r.HostID = 12;
    r.Account = account();
    // Service 12 is given a token pair on top of the account's password.
    r.Account.OAuthToken = kToken;
    r.Account.OAuthTokenSecret = kTokenSecret;
    r.Groups = 1 << 1;
    m->BackupStatusGroup(r);
    ASSERT_TRUE(events.waitCompletions(1));
    const auto rec = backup.get();
    ASSERT_TRUE(rec.TaskAction.ExecutionStatus.Success) << rec.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    // The checks below index the list directly, so its size has to be certain first.
    ASSERT_EQ(rec.Statuses.size(), 6);
    // Each nick name asked once, in order; the details filled into every entry that names them.
    EXPECT_EQ(asked, (QStringList{"12:Bob", "12:Rita", "12:Carl", "12:Dora"}));
    EXPECT_EQ(rec.Statuses[0].SecondUser.UserId, QStringLiteral("b7"));
    EXPECT_EQ(rec.Statuses[1].SecondUser.UserId, QStringLiteral("b7"));
    EXPECT_EQ(rec.Statuses[1].SecondUser.PictureUrl, QStringLiteral("http://p/b.gif"));
    EXPECT_EQ(rec.Statuses[2].Status.RetweetedStatus.User.PictureUrl, QStringLiteral("http://p/r.gif"));
    // What the program filled in stays, in every entry naming the user, and asks the service nothing.
    for (const int i : {3, 5}) {
        EXPECT_EQ(rec.Statuses[i].SecondUser.UserId, QStringLiteral("c3"));
        EXPECT_EQ(rec.Statuses[i].SecondUser.UserName, QStringLiteral("carl"));
        EXPECT_EQ(rec.Statuses[i].SecondUser.NickName, QStringLiteral("Carl"));
    }
    EXPECT_EQ(rec.Statuses[4].Status.RetweetedStatus.User.PictureUrl, QStringLiteral("http://p/d.gif"));
    EXPECT_EQ(rec.Statuses[4].Status.RetweetedStatus.User.UserId, QStringLiteral("d4"));
    // The detail jobs raise no event of their own; the backup came once.
    QThread::msleep(200);
    EXPECT_EQ(backup.count(), 1);
    EXPECT_EQ(events.statuses().size(), 1);
    // Only Bob and Rita may be asked for at the service. A third request would mean that the
    // program's answer for Carl or Dora was not enough.
    int detailRequests = 0;
    for (const auto& entry : peer.log())
        detailRequests += entry.toObject()["path"].toString().startsWith(QLatin1String("/users/show/")) ? 1 : 0;
    EXPECT_EQ(detailRequests, 2);
}

TEST_F(MicroBlogManagerPictures, AHeldSohuBackupIsRaisedAtDestructionNotDropped)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    peer.reply(QStringLiteral("sohu"), QStringLiteral("GET"), QStringLiteral("/statuses/user_timeline.json"),
               QStringLiteral(R"([{"id": "1", "text": "hi", "in_reply_to_screen_name": "Bob", "user": {"id": "u1"}}])"),
               QJsonObject{{"type", "application/json"}});
    peer.reply(QStringLiteral("sohu"), QStringLiteral("GET"), QStringLiteral("/statuses/user_timeline.json"),
               QStringLiteral("[]"), QJsonObject{{"type", "application/json"}, {"repeat", true}});
    // The delay keeps the detail request open far longer than the test needs, so the backup is
    // still held when the manager goes.
    peer.reply(QStringLiteral("sohu"), QStringLiteral("GET"), QStringLiteral("/users/show/Bob.json"),
               QStringLiteral(R"({"id": "b7", "screen_name": "Bob"})"), QJsonObject{{"type", "application/json"}, {"delay", 20}});
    ManagerEvents events;
    // Lives outside the block, because the backup is expected while the manager inside it is being
    // destroyed.
    LastRecord<TPvLkMicroBlogBackupStatusGroupCompleteRec> backup;
    {
        auto m = manager(events);
        // This handler does not count completions; the test goes by the backup's own count.
        m->SetOnBackupStatusGroupComplete([&](TPvLkMicroBlogBackupStatusGroupCompleteRec& rec) { backup.set(rec); });
        TPvLkMicroBlogBackuStatusGroupRec r;
        r.HostID = 12;
        r.Account = account();
        r.Account.OAuthToken = kToken;
        r.Account.OAuthTokenSecret = kTokenSecret;
        r.Groups = 1 << 1;
        m->BackupStatusGroup(r);
        // The cap only keeps a stalled job from hanging the run.
        const auto detailAsked = [&] {
            for (const auto& entry : peer.log())
                if (entry.toObject()["path"].toString() == QLatin1String("/users/show/Bob.json"))
                    return true;
            return false;
        };
        QElapsedTimer cap;
        cap.start();
        // Once the detail request is logged, the timeline has been read and the backup is waiting
        // for its user. Destroying the manager earlier would test a running backup instead of a
        // held one.
        while (!detailAsked() && cap.elapsed() < 20000)
            QThread::msleep(20);
        ASSERT_TRUE(detailAsked());
        // The backup has its statuses by now but must not be raised while a detail is missing.
        EXPECT_EQ(backup.count(), 0);
        m = nullptr;
    }
    EXPECT_EQ(backup.count(), 1);
    const auto rec = backup.get();
    ASSERT_EQ(rec.Statuses.size(), 1);
    // The answer about Bob never came, so his id stays empty; the nick name was in the timeline
    // and is kept.
    EXPECT_TRUE(rec.Statuses[0].SecondUser.UserId.isEmpty());
    EXPECT_EQ(rec.Statuses[0].SecondUser.NickName, QStringLiteral("Bob"));
    // Leaves time for a second event, which must not follow the one raised at the destruction.
    QThread::msleep(200);
    EXPECT_EQ(backup.count(), 1);
}

} // namespace
