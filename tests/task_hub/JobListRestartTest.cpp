// Jobs of an earlier session started by the scheduler through the real hub: each stored job goes out
// with its own data and ends itself, and a due start that fails leaves a Failed job and an alert, never
// a box whose event loop lets the next due run start a job twice.
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"
#include "StoredMicroBlogAccount.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataTable.h"
#include "microblog_service/api/MicroBlogPeer.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/dmQeTaskManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace pvtest;

namespace joblistrestart {

constexpr std::int32_t kAccount = 43;
constexpr std::int32_t kJiwai = 2; // the peer's "jiwai" kind
const QString kStatusReply = QStringLiteral("<?xml version=\"1.0\"?><status><id>s1</id><text>posted</text><user><id>u1</id>"
                                            "<screen_name>me</screen_name><name>Me</name><followers_count>3</followers_count>"
                                            "</user></status>");
const QString kMessageReply = QStringLiteral("<?xml version=\"1.0\"?><direct_message><id>m1</id><text>sent</text><sender><id>u1</id>"
                                             "<screen_name>me</screen_name></sender></direct_message>");

// The program's own error box, as the application's hub host shows it.
class BoxHost : public IPvJQeTaskHubHost {
public:
    void ShowErrorMessage(const QString& text) override { ::ShowErrorMessage(text); }
};

// Answers every message box of the test and puts the previous service back.
class BoxService {
public:
    explicit BoxService(std::function<void(const QString&)> onBox)
        : m_previous(pv::setMessageService([onBox](TPvJMessageRequest& r) {
              onBox(r.Text);
              return kMrOk;
          }))
    {
    }
    ~BoxService() { pv::setMessageService(m_previous); }

private:
    pv::MessageService m_previous;
};

class JobListRestart : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        useMicroBlogPeerSettings();
        loadTaskHubLibraries();
    }
    void SetUp() override
    {
        MicroBlogPeer::instance().reset();
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        mbaccounttest::storeAccount(file.path(), kAccount, kJiwai);
        accounts.db = db;
    }

    // One session of the program: a hub over the database, its stored jobs listed.
    std::unique_ptr<TdmQeTaskManager> startSession()
    {
        auto hub = std::make_unique<TdmQeTaskManager>();
        hub->SetHost(&boxHost);
        hub->SetMicroBlogHost(&accounts);
        hub->SetDatabaseToken(token, QString());
        hub->LoadJobs(db);
        hub->DesktopAlert().SetPresenter([this](const TPvQjAlertInfoRec& a) {
            alerts.append(a);
            if (onAlert)
                onAlert(a);
        });
        return hub;
    }

    TPvLkQeTaskPublisMicroBlogStatusRec status(const QString& text, std::uint8_t kind, pv::TDateTime when)
    {
        TPvLkQeTaskPublisMicroBlogStatusRec s;
        s.Note.Content = text;
        TPvQjExecResultRec r;
        s.Note.Id = db->Note()->AddNote(s.Note, r);
        EXPECT_GT(s.Note.Id, 0) << r.Message.toStdString();
        s.StatusKind = kind;
        s.AccountId = kAccount;
        s.StatusText = text;
        s.ScheduleTime = when;
        return s;
    }

    // The job ids of the requests, in their order.
    QList<std::int32_t> publish(TdmQeTaskManager& hub, const TPvLkQeTaskPublisMicroBlogStatusArray& statuses)
    {
        QList<std::int32_t> ids;
        TPvJQeTaskStatusUpdateObserver* observer = hub.TaskMaintenance().CreateStatusObserver();
        observer->OnTaskAdded = [&](const TPvJQeTaskTaskInfoRec& r) { ids.append(r.JobId); };
        hub.PublishMicroBlogStatuses(statuses, 0, 0, 0);
        hub.TaskMaintenance().FreeStatusObserver(observer);
        return ids;
    }

    // The scheduler's minute: every stored entry is due.
    void minuteTick(TdmQeTaskManager& hub)
    {
        TPvJScheduleTaskInfoArray due;
        for (const QString& id : queryRowsOfFile(file.path(), QStringLiteral("select PQZJST_TASK_ID from PV_QZJ_SCHEDULED_TASK order by 1")))
            due.append({0, id.toInt(), 0, pv::Now()});
        if (!due.isEmpty())
            hub.TaskMaintenance().SchedulerClient().OnDueTasks(due);
    }

    // Every value the peer received on paths containing the text, one request per entry.
    QList<QStringList> requestsTo(const QString& path)
    {
        QList<QStringList> out;
        for (const QJsonValue& v : MicroBlogPeer::instance().log()) {
            const QJsonObject o = v.toObject();
            if (!o.value(QStringLiteral("path")).toString().contains(path))
                continue;
            QStringList values;
            const QJsonObject form = o.value(QStringLiteral("form")).toObject();
            for (auto it = form.begin(); it != form.end(); ++it)
                values.append(it.value().toString());
            for (const QJsonValue& part : o.value(QStringLiteral("parts")).toArray())
                values.append(part.toObject().value(QStringLiteral("value")).toString());
            out.append(values);
        }
        return out;
    }

    QStringList storedJobs()
    {
        return queryRowsOfFile(file.path(), QStringLiteral("select PQZJNJ_ID, PQZJNJ_STATUS from PV_QZJ_QETASK_JOB order by 1"));
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> db = newDBTask();
    TPvQjDBAuthenticateToken token;
    mbaccounttest::StoredAccountHost accounts;
    BoxHost boxHost;
    QList<TPvQjAlertInfoRec> alerts;
    std::function<void(const TPvQjAlertInfoRec&)> onAlert;
};

bool anyContains(const QList<QStringList>& requests, const QString& text)
{
    for (const QStringList& values : requests)
        for (const QString& v : values)
            if (v.contains(text))
                return true;
    return false;
}

// A public status and a direct message, both scheduled, read back by the next session and due
// together: each goes out as what it is, to whom it is meant, and ends its own job.
TEST_F(JobListRestart, ScheduledStatusesReadBackGoOutWithTheirOwnKindAndRecipient)
{
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"), kStatusReply,
                                    QJsonObject{{"status", 200}});
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/direct_messages/new.xml"),
                                    kMessageReply, QJsonObject{{"status", 200}});
    QList<std::int32_t> jobs;
    {
        auto earlier = startSession();
        TPvLkQeTaskPublisMicroBlogStatusRec everyone = status(QStringLiteral("words for everyone"), PvHubStatusKind::New, pv::Now() + 1.0);
        TPvLkQeTaskPublisMicroBlogStatusRec bob = status(QStringLiteral("words for bob alone"), PvHubStatusKind::DirectMessage, pv::Now() + 0.5);
        bob.ReplyTo.UserId = QStringLiteral("u2");
        bob.ReplyTo.Username = QStringLiteral("bob");
        bob.ReplyTo.DisplayName = QStringLiteral("Bob");
        jobs = publish(*earlier, {everyone, bob});
    }
    ASSERT_EQ(jobs.size(), 2);
    ASSERT_EQ(storedJobs().size(), 2);

    auto hub = startSession();
    minuteTick(*hub);
    ASSERT_TRUE(pumpUntil([&] { return hub->TaskMaintenance().TaskList()->rowCount() == 0; }))
        << "both jobs end: " << storedJobs().join(QLatin1Char(' ')).toStdString();

    const QList<QStringList> updates = requestsTo(QStringLiteral("/statuses/update"));
    const QList<QStringList> messages = requestsTo(QStringLiteral("/direct_messages/new"));
    ASSERT_EQ(updates.size(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(anyContains(updates, QStringLiteral("words for everyone")));
    EXPECT_FALSE(anyContains(updates, QStringLiteral("words for bob alone"))) << "a direct message went out as a public status";
    EXPECT_TRUE(anyContains(messages, QStringLiteral("words for bob alone")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("bob")));
    EXPECT_TRUE(storedJobs().isEmpty());
    EXPECT_TRUE(queryRowsOfFile(file.path(), QStringLiteral("select PQZJST_TASK_ID from PV_QZJ_SCHEDULED_TASK")).isEmpty());
}

// The first of two due jobs cannot start (its entry was deleted meanwhile). No box opens; the job is
// Failed with the reason and an alert tells of it; the status due with it starts once, even when the
// next minute's due run comes while the failure is reported.
TEST_F(JobListRestart, AFailedDueStartOpensNoBoxAndTheOtherDueJobStartsOnce)
{
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"), kStatusReply,
                                    QJsonObject{{"status", 200}});
    // A post job of an earlier session, for an entry deleted since.
    TPvJQeTaskTaskInfoRec post;
    post.TaskType = 100;
    post.ReferenceId = 77;
    post.Description = QStringLiteral("A deleted entry");
    post.SourceId = 999;
    post.TargetId = 5;
    post.TargetName = QStringLiteral("Blog");
    post.Status = 5;
    post.StartTime = pv::Now();
    TPvQjExecResultRec r;
    const std::int32_t postJob = db->DBInfo()->AddJob(post, QString(), r);
    ASSERT_GT(postJob, 0) << r.Message.toStdString();
    db->DBInfo()->AddScheduledTask({0, postJob, 0, post.StartTime}, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();

    auto hub = startSession();
    const QList<std::int32_t> statusJobs = publish(*hub, {status(QStringLiteral("the status due with it"), PvHubStatusKind::New, pv::Now() + 1.0)});
    ASSERT_EQ(statusJobs.size(), 1);
    const std::int32_t statusJob = statusJobs[0];
    int statusStarts = 0;
    TPvJQeTaskStatusUpdateObserver* observer = hub->TaskMaintenance().CreateStatusObserver();
    observer->OnTaskChanged = [&](const TPvJQeTaskTaskInfoRec& rec) {
        if (rec.JobId == statusJob && rec.Status == 1)
            ++statusStarts;
    };

    // Whatever turns the event loop while the failure is told, the next minute comes inside it.
    bool ticked = false;
    const auto tickInside = [&] {
        if (ticked)
            return;
        ticked = true;
        minuteTick(*hub);
        pumpUntil([&] { return statusStarts > 0; });
    };
    QStringList boxes;
    BoxService service([&](const QString& text) {
        boxes << text;
        tickInside();
    });
    onAlert = [&](const TPvQjAlertInfoRec& a) {
        if (!a.Status.Succeeded && a.BlogInfo.ArticleId == 999)
            tickInside();
    };

    minuteTick(*hub);
    ASSERT_TRUE(pumpUntil([&] {
        TPvJQeTaskTaskInfoRec rec;
        return !hub->TaskMaintenance().GetTaskByJobId(statusJob, rec, true);
    })) << "the status job ends";
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(statusStarts, 1);
    EXPECT_EQ(requestsTo(QStringLiteral("/statuses/update")).size(), 1);
    TPvJQeTaskTaskInfoRec failed;
    ASSERT_TRUE(hub->TaskMaintenance().GetTaskByJobId(postJob, failed, true));
    EXPECT_EQ(failed.Status, 2);
    ASSERT_NE(failed.SpecializeData, nullptr);
    EXPECT_TRUE(failed.SpecializeData->BriefMessage.contains(QStringLiteral("no such entry"))) << failed.SpecializeData->BriefMessage.toStdString();
    EXPECT_EQ(storedJobs(), QStringList{QStringLiteral("%1|2").arg(postJob)});
    bool told = false;
    for (const TPvQjAlertInfoRec& a : alerts)
        told = told || (!a.Status.Succeeded && a.Kind == 0 && a.BlogInfo.ArticleId == 999 && a.BlogInfo.EntryTitle == post.Description);
    EXPECT_TRUE(told) << "a desktop alert tells of the failed start";
    hub->TaskMaintenance().FreeStatusObserver(observer);
}

} // namespace joblistrestart
