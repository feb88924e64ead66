// The microblog manager against the loopback peer: at most five jobs at once in request order,
// running slots given back on every end of a job, cancelling, answers given at once, the
// conversions that change values, and destruction while jobs run.
#include "MapperFixture.h"

#include "core/binder/PvJDLLBinder.h"
#include "microblog_service/runtime/PvLkMicroBlogManager.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <condition_variable>
#include <mutex>

using namespace pvtest::oauth;

namespace {

const QString kManagerLogin = QStringLiteral("用户a");
constexpr int kJiwai = 2;

// What the events of a manager brought, in order; a job runs from its task's start report to its
// completion or its task's end, whichever comes first (its slot comes back at the first).
class ManagerEvents {
public:
    void started(std::int32_t jobId)
    {
        std::lock_guard lock(m_lock);
        m_running.insert(jobId);
        m_maxRunning = std::max(m_maxRunning, int(m_running.size()));
        m_order.append(QStringLiteral("start %1").arg(jobId));
    }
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
        std::unique_lock lock(m_lock);
        return m_cv.wait_for(lock, std::chrono::seconds(30), [&] { return m_statuses.size() >= count; });
    }
    bool waitErrors(int count)
    {
        std::unique_lock lock(m_lock);
        return m_cv.wait_for(lock, std::chrono::seconds(30), [&] { return m_errors.size() >= count; });
    }
    int maxRunning()
    {
        std::lock_guard lock(m_lock);
        return m_maxRunning;
    }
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
        auto m = NewMicroBlogManager(options);
        m->SetOnTaskFinished([&events](TPvLkTaskActionRec& rec) {
            if (rec.TaskState == 5)
                events.started(rec.JobID);
            else if (rec.TaskState == 6)
                events.ended(rec.JobID);
        });
        m->SetOnError([&events](const QString& c, const QString& msg) { events.error(c, msg); });
        m->SetOnPublishStatusComplete([&events](TPvLkMicroBlogPublishStatusCompleteRec& rec) { events.completed(rec); });
        m->SetOnDeleteStatusComplete([&events](TPvLkMicroBlogDeleteStatusCompleteRec& rec) { events.completed(rec); });
        m->SetOnBackupStatusGroupComplete(
            [&events](TPvLkMicroBlogBackupStatusGroupCompleteRec& rec) { events.completed(rec); });
        m->SetOnVerifyAccountComplete([&events](TPvLkMicroBlogVerifyAccountCompleteRec& rec) { events.completed(rec); });
        m->SetOnGetUserDetailComplete([&events](TPvLkMicroBlogGetUserDetailCompleteRec& rec) { events.completed(rec); });
        return m;
    }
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
        for (int i = 0; i < 6; ++i)
            m.PublishStatus(publish(900 + i));
        ASSERT_TRUE(events.waitCompletions(before + 6));
        EXPECT_LE(events.maxRunning(), 5);
    }
};

TEST_F(MicroBlogManager, SixRequestsRunFiveAtOnceInOrderTheSixthAfterACompletion)
{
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
    ASSERT_EQ(starts.size(), 6);
    // The sixth starts only after a completion gave its slot back.
    const auto firstDone = order.indexOf(QRegularExpression(QStringLiteral("^done")));
    EXPECT_GT(order.indexOf(starts[5]), firstDone);
    // In request order: job ids grow with the requests.
    QList<int> startedIds;
    for (const QString& s : starts)
        startedIds << s.section(u' ', 1).toInt();
    EXPECT_TRUE(std::is_sorted(startedIds.begin(), startedIds.end()));
    for (const auto& status : events.statuses())
        EXPECT_TRUE(status.Success) << status.ErrorMessage.toStdString();
}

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
             for (int i = 0; i < 5; ++i)
                 m.PublishStatus(publish(20 + i, 77));
             return 5;
         }},
        {"handler throws", [](IPvLkMicroBlogManager& m, ManagerEvents& events) {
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
             m.SetOnSaveArticleToImage([](TPvLkSaveArticleToImageInfoRec& info) {
                 info.ExecutionStatus.ErrorMessage = QStringLiteral("no picture");
             });
             for (int i = 0; i < 5; ++i) {
                 auto r = publish(40 + i);
                 r.ArticleRef = 5;
                 m.PublishStatus(r);
             }
             return 5;
         }},
        {"cancel all while running", [](IPvLkMicroBlogManager& m, ManagerEvents& events) {
             for (int i = 0; i < 5; ++i)
                 m.PublishStatus(publish(50 + i));
             while (events.maxRunning() < 5)
                 QThread::msleep(5);
             // No completion comes for them.
             m.CancelTasks(50, true);
             events.forgetRunning();
             return 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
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
    scriptPublish(0.5);
    ManagerEvents events;
    auto m = manager(events);
    for (int i = 0; i < 5; ++i)
        m->PublishStatus(publish(200 + i));
    m->PublishStatus(publish(300));
    m->PublishStatus(publish(301));
    m->PublishStatus(publish(302));

    // A queued job completes at once as aborted, without a task.
    EXPECT_TRUE(m->CancelTasks(300, false));
    ASSERT_TRUE(events.waitCompletions(1));
    EXPECT_EQ(events.statuses().first().ErrorCode, 4);
    EXPECT_EQ(events.statuses().first().ErrorClass, QStringLiteral("EPvAbortException"));
    // Unknown ids change nothing.
    EXPECT_TRUE(m->CancelTasks(123456, false));
    EXPECT_TRUE(m->CancelTask(123456));
    // With all, the other queued items go without events and the running ones report nothing.
    EXPECT_TRUE(m->CancelTasks(999, true));
    m->PublishStatus(publish(400));
    ASSERT_TRUE(events.waitCompletions(2));
    const auto ids = events.jobIds();
    EXPECT_EQ(ids.size(), 2);
    EXPECT_TRUE(events.statuses().last().Success);
}

TEST_F(MicroBlogManager, AnswersGivenAtOnceAndRefusedRequests)
{
    ManagerEvents events;
    auto m = manager(events);
    QBuffer picture;
    picture.setData("PIC");
    picture.open(QIODevice::ReadOnly);
    m->SetDefaultUserPicture(&picture);

    QByteArray pictureDuringEvent;
    m->SetOnGetUserDetailComplete([&](TPvLkMicroBlogGetUserDetailCompleteRec& rec) {
        pictureDuringEvent = rec.User.Picture ? *rec.User.Picture : QByteArray();
        events.completed(rec);
    });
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
            std::lock_guard lock(backupLock);
            backups.append(rec);
        }
        events.completed(rec);
    });
    TPvLkMicroBlogBackuStatusGroupRec three = none;
    three.Groups = (1 << 1) | (1 << 3) | (1 << 6);
    const std::int32_t taskId = m->BackupStatusGroup(three);
    ASSERT_TRUE(events.waitCompletions(5));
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
    EXPECT_FALSE(published.User.Picture);
}

TEST_F(MicroBlogManager, DestructionWithFiveJobsRunningReturnsAndRaisesNothingMore)
{
    scriptPublish(3);
    ManagerEvents events;
    {
        auto m = manager(events);
        for (int i = 0; i < 7; ++i)
            m->PublishStatus(publish(500 + i));
        while (events.maxRunning() < 5)
            QThread::msleep(10);
        QElapsedTimer timer;
        timer.start();
        m = nullptr;
        std::printf("destruction with five jobs running: %lld ms\n", static_cast<long long>(timer.elapsed()));
    }
    const int after = events.statuses().size();
    QThread::msleep(300);
    EXPECT_EQ(events.statuses().size(), after);
    EXPECT_EQ(after, 0);
}

TEST_F(MicroBlogManager, ScheduledBackupsAskForTheNewestIdAndRefuseIntervalsBelowOne)
{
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
    progress = 0;
    QList<TPvLkMicroBlogAutoUpdateNeedInfoRec> needs;
    m->SetOnAutoUpdateNeed([&](TPvLkMicroBlogAutoUpdateNeedInfoRec& need) {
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
        info.Tasks = {{3, interval}};
        EXPECT_FALSE(m->SetAutoUpdate(info));
    }
    // Kind 7 adds nothing; kind 3 is status group 1 on every tick.
    info.Tasks = {{7, 1}, {3, 1}};
    EXPECT_TRUE(m->SetAutoUpdate(info));
    ASSERT_TRUE(m->SetScheduleEnabled(true, 1));
    ASSERT_EQ(needs.size(), 1); // the first tick comes at once
    EXPECT_EQ(needs[0].Group, 1);
    EXPECT_EQ(needs[0].Account.AccountID, 41);
    // The cap only keeps a stopped schedule from hanging the run.
    QElapsedTimer cap;
    cap.start();
    while (needs.size() < 2 && cap.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(needs.size(), 2);
    ASSERT_TRUE(events.waitCompletions(3));
    EXPECT_EQ(progress.load(), 0);
    EXPECT_TRUE(m->SetScheduleEnabled(false, 0));
    bool sinceSent = false;
    for (const auto& entry : MicroBlogPeer::instance().log())
        if (entry.toObject()["path"].toString() == QLatin1String("/statuses/user_timeline.xml"))
            sinceSent = sinceSent || entry.toObject()["query"].toObject()["since_id"].toString() == QLatin1String("10");
    EXPECT_TRUE(sinceSent);
    // Removing the account's entries ends its backups.
    info.Tasks.clear();
    m->RemoveAutoUpdate(info);
    EXPECT_TRUE(m->SetScheduleEnabled(true, 1));
    EXPECT_EQ(needs.size(), 2);
    m->SetScheduleEnabled(false, 0);
}

TEST_F(MicroBlogManager, TheExportGivesOneManagerThatRunsJobs)
{
    pv::setServiceLibraryFolder(QStringLiteral(PV_BIN_DIR));
    ASSERT_TRUE(LoadServiceLibrary(QStringLiteral("PvMicroBlogService")));
    const auto first =
        pv::bindExport<IPvLkMicroBlogManager>(QStringLiteral("PvMicroBlogService"), QStringLiteral("GetMicroBlogManager"));
    const auto second =
        pv::bindExport<IPvLkMicroBlogManager>(QStringLiteral("PvMicroBlogService"), QStringLiteral("GetMicroBlogManager"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    ManagerEvents events;
    first->SetOnDeleteStatusComplete([&](TPvLkMicroBlogDeleteStatusCompleteRec& rec) { events.completed(rec); });
    TPvLkMicroBlogDeleteStatusRec del;
    del.HostID = kJiwai;
    del.Id = QStringLiteral("x");
    first->DeleteStatus(del);
    EXPECT_EQ(events.statuses().size(), 1);
    first->SetOnDeleteStatusComplete({});
}

} // namespace
