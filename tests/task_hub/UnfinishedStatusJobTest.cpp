// Status jobs stored while under way when the program ended: the next load drops the unscheduled ones
// from the store and gives each the failure of a failed status (the note's post refreshed as failed,
// a failed status alert, the forms told), unless the status was silent. Scheduled ones stay listed.
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/dmQeTaskManager.h"

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

constexpr std::int32_t kAccount = 44;
const QString kEnded = QStringLiteral("The program ended while this job was running; it may already be done.");

// What the hub asked of the notes module and the forms.
class NotesRecorder : public IPvJQeTaskMicroBlogHost {
public:
    bool HasNotesModule() override { return true; }
    bool HasAccountData() override { return true; }
    bool GetAccount(std::int32_t id, bool, TPvLkMicroBlogAccountRec& a) override
    {
        TPvQjExecResultRec r;
        return db->MicroBlogAccount()->GetAccount(id, QString(), a, r);
    }
    void RefreshNotePost(std::int32_t noteId, std::int32_t accountId, bool failed) override
    {
        refreshed.append(QStringLiteral("%1 %2 %3").arg(noteId).arg(accountId).arg(failed ? 1 : 0));
    }
    pv::IntfPtr<IPvQjDBTask> db;
    QStringList refreshed;
};

class FormsRecorder : public IPvJQeTaskHubHost {
public:
    void BroadcastFormMessage(int msg, qintptr w, qintptr l) override { sent.append(QStringLiteral("%1 %2 %3").arg(msg).arg(w).arg(l)); }
    QStringList sent;
};

class DroppedStatusJob : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadTaskHubLibraries(); }
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        execOn(file.path(),
               QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                              "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, PQZJMBA_HOMEPAGE, "
                              "PQZJMBA_FOLLOWER_COUNT) values (?, 'u1', 'Mine', 'me', 'Me', 'pw', 2, 'x', 'http://h/me', 3)"),
               {kAccount});
        notes.db = db;
    }

    // A hub as the program makes it at start: hosts set, jobs loaded; alerts recorded.
    std::unique_ptr<TdmQeTaskManager> startHub()
    {
        auto hub = std::make_unique<TdmQeTaskManager>();
        hub->SetHost(&forms);
        hub->SetMicroBlogHost(&notes);
        hub->DesktopAlert().SetPresenter([this](const TPvQjAlertInfoRec& a) { alerts.append(a); });
        hub->SetDatabaseToken(token, QString());
        hub->LoadJobs(db);
        return hub;
    }

    std::int32_t newNote(const QString& text)
    {
        TPvQjNoteInfoRec note;
        note.Content = text;
        TPvQjExecResultRec r;
        const std::int32_t id = db->Note()->AddNote(note, r);
        EXPECT_GT(id, 0) << r.Message.toStdString();
        return id;
    }

    QStringList storedJobs()
    {
        return queryRowsOfFile(file.path(), QStringLiteral("select PQZJNJ_TYPE, PQZJNJ_SOURCE_ID, PQZJNJ_STATUS from PV_QZJ_QETASK_JOB order by 2"));
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> db = newDBTask();
    TPvQjDBAuthenticateToken token;
    NotesRecorder notes;
    FormsRecorder forms;
    QList<TPvQjAlertInfoRec> alerts;
};

TEST_F(DroppedStatusJob, UnfinishedStatusesFailAtTheNextStartAndScheduledOnesStay)
{
    struct Case {
        const char* name;
        std::uint16_t type;
        std::uint8_t status;
        bool scheduled;
        std::uint8_t silent;
        bool listed;      // still in the list after the load
        bool failurePath; // the note refreshed as failed
        bool told;        // alert and form message
    };
    const Case cases[] = {
        {"in progress", 300, 1, false, 0, false, true, true},
        {"pending", 300, 4, false, 0, false, true, true},
        // its end was stored (and told) just before the program ended: not told again
        {"failed, not yet removed", 300, 2, false, 0, false, false, false},
        {"succeeded, not yet removed", 300, 3, false, 0, false, false, false},
        {"silent, in progress", 300, 1, false, 1, false, true, false},
        {"scheduled", 300, 5, true, 0, true, false, false},
        // a deletion is dropped too, but it is no status of a note
        {"status deletion", 301, 1, false, 0, false, false, false},
    };
    QMap<std::int32_t, const Case*> byNote;
    QMap<std::int32_t, std::int32_t> jobOfNote;
    {
        auto first = startHub();
        std::int32_t taskId = 9100;
        for (const Case& c : cases) {
            const std::int32_t note = newNote(QString::fromLatin1(c.name));
            byNote.insert(note, &c);
            TPvJQeTaskTaskInfoRec job;
            job.TaskType = c.type;
            job.TaskId = ++taskId;
            job.ReferenceId = 500 + note;
            job.SourceId = note;
            job.TargetId = kAccount;
            job.TargetName = QStringLiteral("Mine");
            job.Description = QString::fromLatin1(c.name);
            job.Status = c.status;
            if (c.scheduled)
                job.StartTime = pv::Now() + 1.0;
            auto* data = new TPvJQeTaskPublishMicrologPostDataInfo;
            data->StatusKind = 1;
            data->Silent = c.silent;
            job.SpecializeData = data;
            first->TaskMaintenance().AddTask(job);
            jobOfNote.insert(note, job.JobId);
        }
    }
    ASSERT_EQ(storedJobs().size(), int(std::size(cases)));
    forms.sent.clear();
    notes.refreshed.clear();
    alerts.clear();

    auto hub = startHub();

    QStringList expectedRefreshed, expectedSent, expectedStored;
    int expectedAlerts = 0;
    for (auto it = byNote.cbegin(); it != byNote.cend(); ++it) {
        const Case& c = *it.value();
        SCOPED_TRACE(c.name);
        TPvJQeTaskTaskInfoRec rec;
        EXPECT_EQ(hub->TaskMaintenance().GetTaskByJobId(jobOfNote.value(it.key()), rec, true), c.listed);
        if (c.listed)
            expectedStored.append(QStringLiteral("%1|%2|%3").arg(c.type).arg(it.key()).arg(c.status));
        if (c.failurePath)
            expectedRefreshed.append(QStringLiteral("%1 %2 1").arg(it.key()).arg(kAccount));
        if (c.told) {
            expectedSent.append(QStringLiteral("%1 %2 %3").arg(FORMS_MB_PUBLISH_FAILED).arg(it.key()).arg(kAccount));
            ++expectedAlerts;
        }
    }
    // dropped from the store at once: a later start does not report them again
    EXPECT_EQ(storedJobs(), expectedStored);
    EXPECT_EQ(notes.refreshed, expectedRefreshed);
    EXPECT_EQ(forms.sent, expectedSent);
    ASSERT_EQ(alerts.size(), expectedAlerts);
    for (const TPvQjAlertInfoRec& a : alerts) {
        EXPECT_EQ(a.Kind, 6);
        EXPECT_FALSE(a.Status.Succeeded);
        EXPECT_EQ(a.Status.ErrorInfo.BriefMessage, kEnded);
        EXPECT_EQ(a.MicroBlogInfo.AccountId, kAccount);
        EXPECT_EQ(a.MicroBlogInfo.AccountName, QStringLiteral("Me"));
        ASSERT_TRUE(byNote.contains(a.MicroBlogInfo.NoteId));
        EXPECT_TRUE(byNote.value(a.MicroBlogInfo.NoteId)->told) << byNote.value(a.MicroBlogInfo.NoteId)->name;
    }

    // nothing is reported twice
    hub.reset();
    forms.sent.clear();
    notes.refreshed.clear();
    alerts.clear();
    hub = startHub();
    EXPECT_TRUE(notes.refreshed.isEmpty()) << notes.refreshed.join(';').toStdString();
    EXPECT_TRUE(forms.sent.isEmpty()) << forms.sent.join(';').toStdString();
    EXPECT_TRUE(alerts.isEmpty());
}

} // namespace
