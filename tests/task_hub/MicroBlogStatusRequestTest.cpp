// New statuses of notes through the hub: each becomes a job of type 300 with its post row, and an
// unscheduled one reaches the real microblog library, which posts it to the loopback peer under the
// job's task id, so that its completion ends that job.
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"
#include "StoredMicroBlogAccount.h"
#include "microblog_service/api/MicroBlogPeer.h"
#include "task_hub/dmQeTaskManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

constexpr std::int32_t kStatusAccount = 43;
constexpr std::int32_t kStatusHost = 2; // the peer's "jiwai" kind

class MicroBlogStatusRequest : public ::testing::Test {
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
        mbaccounttest::storeAccount(file.path(), kStatusAccount, kStatusHost);
        host.db = db;
        hub = std::make_unique<TdmQeTaskManager>();
        hub->SetMicroBlogHost(&host);
        hub->SetDatabaseToken(token, QString());
        hub->LoadJobs(db);
        hub->DesktopAlert().SetPresenter([this](const TPvQjAlertInfoRec& a) { alerts.append(a); });
        observer = hub->TaskMaintenance().CreateStatusObserver();
        observer->OnTaskAdded = [this](const TPvJQeTaskTaskInfoRec& r) {
            TPvJQeTaskTaskFields f = r;
            added.append(f);
        };
    }
    void TearDown() override
    {
        if (hub)
            hub->TaskMaintenance().FreeStatusObserver(observer);
        hub.reset();
    }
    TPvQjNoteInfoRec newNote(const QString& text)
    {
        TPvQjNoteInfoRec note;
        note.Content = text;
        TPvQjExecResultRec r;
        note.Id = db->Note()->AddNote(note, r);
        EXPECT_GT(note.Id, 0) << r.Message.toStdString();
        return note;
    }
    bool listed(std::int32_t jobId)
    {
        TPvJQeTaskTaskInfoRec rec;
        return hub->TaskMaintenance().GetTaskByJobId(jobId, rec, true);
    }
    // Every field of the status updates the peer received, as name=value.
    QStringList postedTexts()
    {
        QStringList out;
        for (const QJsonValue& v : MicroBlogPeer::instance().log()) {
            const QJsonObject o = v.toObject();
            if (!o.value(QStringLiteral("path")).toString().contains(QStringLiteral("/statuses/update")))
                continue;
            const QJsonObject form = o.value(QStringLiteral("form")).toObject();
            for (auto it = form.begin(); it != form.end(); ++it)
                out.append(it.key() + u'=' + it.value().toString());
            for (const QJsonValue& part : o.value(QStringLiteral("parts")).toArray())
                out.append(part.toObject().value(QStringLiteral("name")).toString() + u'='
                           + part.toObject().value(QStringLiteral("value")).toString());
        }
        return out;
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> db = newDBTask();
    TPvQjDBAuthenticateToken token;
    mbaccounttest::StoredAccountHost host;
    QList<TPvQjAlertInfoRec> alerts;
    std::unique_ptr<TdmQeTaskManager> hub;
    TPvJQeTaskStatusUpdateObserver* observer = nullptr;
    QList<TPvJQeTaskTaskFields> added;
};

TEST_F(MicroBlogStatusRequest, StatusesWithoutTimeGoOutAtOnceAndScheduledOnesWait)
{
    // One answer per status, each with its own id.
    for (const QString id : {QStringLiteral("s1"), QStringLiteral("s2")})
        MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"),
                                        QStringLiteral("<?xml version=\"1.0\"?><status><id>%1</id><text>posted</text><user><id>u1</id>"
                                                       "<screen_name>me</screen_name><name>Me</name><followers_count>3</followers_count>"
                                                       "</user></status>")
                                            .arg(id),
                                        QJsonObject{{"status", 200}});
    TPvLkQeTaskPublisMicroBlogStatusRec now;
    now.Note = newNote(QStringLiteral("first status"));
    now.AccountId = kStatusAccount;
    now.StatusText = now.Note.Content;
    TPvLkQeTaskPublisMicroBlogStatusRec second = now;
    second.Note = newNote(QStringLiteral("second status"));
    second.StatusText = second.Note.Content;
    TPvLkQeTaskPublisMicroBlogStatusRec later = now;
    later.Note = newNote(QStringLiteral("later status"));
    later.ScheduleTime = pv::Now() + 1.0;

    // An interval does not stagger statuses without a time of their own.
    hub->PublishMicroBlogStatuses({now, second, later}, 10, 0, 0);

    ASSERT_EQ(added.size(), 3);
    EXPECT_EQ(added[0].Status, 1);
    EXPECT_EQ(added[1].Status, 1);
    EXPECT_EQ(added[2].Status, 5);
    for (const TPvJQeTaskTaskFields& job : added) {
        EXPECT_EQ(job.TaskType, 300);
        EXPECT_EQ(job.TargetId, kStatusAccount);
        EXPECT_EQ(job.TargetName, QStringLiteral("Mine"));
        EXPECT_GT(job.ReferenceId, 0);
    }
    // Both due statuses are posted with their notes' texts and their jobs end; the scheduled one waits.
    ASSERT_TRUE(pumpUntil([&] { return !listed(added[0].JobId) && !listed(added[1].JobId); }));
    const QStringList texts = postedTexts();
    // each text in the service's own field, after the program's source pair
    EXPECT_TRUE(texts.contains(QStringLiteral("status=first status"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("status=second status"))) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts.count(QStringLiteral("source=Jotara")), 2) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.join(u'|').contains(QStringLiteral("later status")));
    EXPECT_TRUE(listed(added[2].JobId));
    int scheduledAlerts = 0;
    for (const TPvQjAlertInfoRec& a : alerts)
        if (a.Kind == 25) {
            ++scheduledAlerts;
            EXPECT_EQ(a.ScheduleKind, 1);
            EXPECT_EQ(a.ScheduleCount, 1);
        }
    EXPECT_EQ(scheduledAlerts, 1);
}

} // namespace
