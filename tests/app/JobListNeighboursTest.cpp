// The job list as the started program connects it to the entries and the blog accounts: deleting an
// entry or a blog account takes its jobs out of the list and the store, a post being sent keeps its
// entry, and the jobs name their accounts (renamed blog accounts, microblog accounts).
#include "ProgramStart.h"
#include "../editor/ArticleTestSupport.h"
#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmArticle.h"
#include "article_library/dmMyArticle.h"
#include "article_library/framMyArticle.h"
#include "common/ProgramPath.h"
#include "core/db/DbTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/DateTime.h"
#include "platform/data/DataTable.h"
#include "publishing/PvJBlogTaskController.h"
#include "task_hub/dmQeTaskManager.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// The ids are tied together by the suite's set-up: each blog account gets a host at id + 100 and a
// blog at id + 10, so 7701 brings host 7801 and blog 7711, and 7702 brings blog 7712. Changing an
// account id means changing its blog id with it.
constexpr int kJnAccount = 7701;
constexpr int kJnBlog = 7711;
constexpr int kJnRemovedAccount = 7702;
constexpr int kJnRemovedBlog = 7712;
constexpr int kJnMicroAccount = 7751;
// Far past any run of the tests: the job waits for its schedule.
const pv::TDateTime kJnScheduled = pv::EncodeDate(2100, 1, 1) + pv::EncodeTime(9, 0, 0, 0);

// The program is started once for the whole suite on one temporary database, so whatever a test
// stores or deletes stays for the tests after it. That is why the tests use entry ids of their
// own. The message handler and the list of added jobs belong to a single test.
class JobListNeighbours : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The accounts, hosts and blogs are written to the file before the program opens it, so
        // that they are part of what it loads.
        edtest::UseOwnHomeFolders();
        database = new pvtest::TempDatabase();
        pvtest::addUnfiledCollection(database->path());
        for (const int account : {kJnAccount, kJnRemovedAccount}) {
            const int host = account + 100;
            exec(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_HOST_TYPE, "
                                "PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (?, ?, '127.0.0.1', '/xmlrpc.php', 1, 1, 'NONE')"),
                 {host, QStringLiteral("Host %1").arg(host)});
            exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                "values (?, ?, 'me', ?, '')"),
                 {account, QStringLiteral("Account %1").arg(account), host});
            exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_API_LINK) "
                                "values (?, ?, '1', ?, 'http://127.0.0.1:9/xmlrpc.php')"),
                 {account + 10, QStringLiteral("Blog %1").arg(account + 10), account});
        }
        exec(QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                            "PQZJMBA_DISPLAY_NAME, PQZJMBA_HOST_ID, PQZJMBA_USERHASH) values (?, 'u1', 'Loaded status account', 'me', 'Me', 2, '')"),
             {kJnMicroAccount});
        // On a failed start the flag stays false, and SetUp then fails each test before it touches
        // the data modules.
        if (!pvtest::StartProgramOn(database->path(), pvtest::programPath(PV_BIN_DIR)))
            return;
        pvtest::LoadSession();
        started = true;
    }
    static void TearDownTestSuite()
    {
        // The program's objects go before the temporary database they work on. The check covers a
        // start that failed before the database module existed.
        if (dmQessikDB)
            FreeApplicationObjects();
        delete database;
        database = nullptr;
    }
    // These two go straight to the database file, past the program's modules. A row written here
    // after the start is in the store but not in the loaded data, and a row read here shows what
    // was really saved.
    static void exec(const QString& sql, const QVariantList& values = {}) { pvtest::execOn(database->path(), sql, values); }
    static QStringList rows(const QString& sql) { return pvtest::queryRowsOfFile(database->path(), sql); }

    void SetUp() override
    {
        ASSERT_TRUE(started) << "the program did not start";
        // Message boxes are answered at once, or a test would wait for a user: OK when no buttons
        // are given, Yes to an "Are you sure" question, otherwise the first button. The texts are
        // kept for the checks. The handler captures this test object, so it must not stay
        // installed after the test.
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return r.Buttons.isEmpty() ? kMrOk : (r.Text.contains(QStringLiteral("Are you sure")) ? kMrYes : r.Buttons.first().Result);
        });
    }
    // The jobs are deleted while the test's handler is still installed, so a question raised on
    // the way is answered here as well.
    void TearDown() override
    {
        // no job of a case outlives it
        for (const std::int32_t id : added)
            if (listed(id))
                jobs().DeleteTask(id, true);
        pv::setMessageService(previousMessages);
        // Objects released with deleteLater are destroyed only when their event is delivered.
        // Delivering it here keeps them from lingering into the next test.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static TdmQeTaskTaskMaintenance& jobs() { return dmQeTaskManager->TaskMaintenance(); }

    // An entry as the store keeps it, known to the entry lists.
    static void storeEntry(int id)
    {
        // The id padded with zeros to 32 digits gives each entry its own GUID. The group -2 is the
        // node whose task count the last test reads.
        exec(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID, "
                            "PQZJAR_DRAFT, PQZJAR_LOCK, PQZJAR_PUBLISH_STATUS) values (?, ?, 0, ?, -2, 'N', 'N', 0)"),
             {id, QStringLiteral("Entry %1").arg(id), QString::number(id).rightJustified(32, QLatin1Char('0'))});
    }

    // A job listed and stored: a post of the entry to the blog, scheduled or running.
    std::int32_t addJob(std::uint16_t type, std::int32_t reference, std::int32_t source, std::int32_t target, bool running)
    {
        TPvJQeTaskTaskInfoRec job;
        job.TaskType = type;
        job.ReferenceId = reference;
        job.TaskId = ++lastTaskId;
        job.Description = QStringLiteral("Job %1").arg(reference);
        job.SourceId = source;
        job.TargetId = target;
        job.Status = running ? 1 : 5;
        if (!running)
            job.StartTime = kJnScheduled;
        jobs().AddTask(job);
        added << job.JobId;
        return job.JobId;
    }
    static bool listed(std::int32_t jobId)
    {
        TPvJQeTaskTaskInfoRec rec;
        return jobs().GetTaskByJobId(jobId, rec, true);
    }
    // The count comes back as text, "1" or "0". A query without a result row gives an empty
    // string, which matches neither.
    static QString stored(std::int32_t jobId)
    {
        return rows(QStringLiteral("select count(*) from PV_QZJ_QETASK_JOB where PQZJNJ_ID = %1").arg(jobId)).value(0);
    }
    static QString scheduled(std::int32_t jobId)
    {
        return rows(QStringLiteral("select count(*) from PV_QZJ_SCHEDULED_TASK where PQZJST_TASK_ID = %1").arg(jobId)).value(0);
    }
    // The name is read from the program's own list, not from the file. The fallback text tells a
    // missing job from one with an empty name.
    static QString accountNameOf(std::int32_t jobId)
    {
        const auto row = jobs().TaskList()->findRow(QStringLiteral("PQZJNJ_ID"), {pv::DataValue(jobId)});
        return row ? jobs().TaskList()->record(*row).asString(QStringLiteral("AccountName")) : QStringLiteral("(not listed)");
    }

    static inline pvtest::TempDatabase* database = nullptr;
    static inline bool started = false;
    pv::MessageService previousMessages;
    QStringList messages;
    QList<std::int32_t> added;
    static inline std::int32_t lastTaskId = 9000;
};

TEST_F(JobListNeighbours, DeletingAnEntryTakesItsJobsAlongUnlessItsPostIsBeingSent)
{
    struct Case {
        const char* name;
        int entry;
        bool running;
        bool deleted;
    } cases[] = {
        {"a scheduled post goes with its entry", 7801, false, true},
        {"a post being sent keeps its entry", 7802, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeEntry(c.entry);
        const std::int32_t jobId = addJob(100, c.entry, c.entry, kJnBlog, c.running);
        ASSERT_TRUE(listed(jobId));
        ASSERT_EQ(stored(jobId), QStringLiteral("1"));
        // Messages from adding the job are dropped, so the count below covers the deletion alone.
        messages.clear();
        dmArticle->DeleteArticle(c.entry);
        EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_ARTICLE where PQZJAR_ID = %1").arg(c.entry)),
                  QStringList{c.deleted ? QStringLiteral("0") : QStringLiteral("1")});
        EXPECT_EQ(listed(jobId), !c.deleted);
        EXPECT_EQ(stored(jobId), c.deleted ? QStringLiteral("0") : QStringLiteral("1"));
        // a removed job must not come due later
        EXPECT_EQ(scheduled(jobId), QString::fromLatin1(c.deleted || c.running ? "0" : "1"));
        EXPECT_EQ(messages.filter(QStringLiteral("cannot be deleted due to related tasks in progress")).size(), c.deleted ? 0 : 1)
            << messages.join(QLatin1Char('|')).toStdString();
    }
}

// Both jobs belong to entry 7803 and differ in their target, blog 7712 or 7711, so a clean-up that
// went by entry would take the wrong one too. Account 7702 is gone from the shared database
// afterwards, and no other test relies on it.
TEST_F(JobListNeighbours, RemovingABlogAccountTakesTheJobsOfItsBlogsAlong)
{
    storeEntry(7803);
    const std::int32_t removed = addJob(100, 7803, 7803, kJnRemovedBlog, false);
    const std::int32_t kept = addJob(101, 7803, 7803, kJnBlog, false);
    ASSERT_TRUE(dmMyArticle->MasterController().DeleteAccount(kJnRemovedAccount)) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(listed(removed));
    EXPECT_EQ(stored(removed), QStringLiteral("0"));
    EXPECT_EQ(scheduled(removed), QStringLiteral("0"));
    EXPECT_EQ(scheduled(kept), QStringLiteral("1"));
    EXPECT_TRUE(listed(kept));
    EXPECT_EQ(stored(kept), QStringLiteral("1"));
}

TEST_F(JobListNeighbours, JobsNameTheirAccountsAndFollowARenamedBlogAccount)
{
    // An account the store holds but the loaded accounts do not know yet (as at the jobs' load).
    exec(QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                        "PQZJMBA_DISPLAY_NAME, PQZJMBA_HOST_ID, PQZJMBA_USERHASH) values (?, 'u2', 'Stored status account', 'me2', 'Me', 2, '')"),
         {kJnMicroAccount + 1});
    struct Case {
        const char* name;
        std::uint16_t type;
        std::int32_t target;
        const char* account;
    } cases[] = {
        {"a blog post", 100, kJnBlog, "Account 7701"},
        {"a status of a loaded account", 300, kJnMicroAccount, "Loaded status account"},
        {"a status of a stored account", 300, kJnMicroAccount + 1, "Stored status account"},
    };
    QList<std::int32_t> ids;
    // Raised before each use, so the jobs refer to 7811, 7812 and 7813. No entries are stored
    // under these ids, as only the account names matter here.
    int reference = 7810;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ids << addJob(c.type, ++reference, 0, c.target, false);
        EXPECT_EQ(accountNameOf(ids.last()), QString::fromLatin1(c.account));
    }
    // The rename comes after the loop because the first case still expects the old name. The job
    // is not added again, so the new name has to reach the row already listed.
    TPvLkBlogListDataController* view = dmMyArticle->NewBlogListDataController();
    view->UpdateBlogAccountBasicInfo(kJnAccount, QStringLiteral("Renamed account"), QStringLiteral("me"), QStringLiteral("pw"), QString(),
                                    QString());
    dmMyArticle->FreeBlogListDataController(view);
    EXPECT_EQ(accountNameOf(ids.at(0)), QStringLiteral("Renamed account"));
    EXPECT_EQ(accountNameOf(ids.at(1)), QStringLiteral("Loaded status account"));
}

TEST_F(JobListNeighbours, MyArticlesCountsThePublishTasksAndDropsTheTaskOfAPostDeletedHere)
{
    storeEntry(7820);
    // Post 7821 ties entry 7820 to the blog, and the task added below points to it through
    // DBPostId.
    exec(QStringLiteral("insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_WANT_PUBLISH, PQZJPP_GUID, "
                        "PQZJPP_POST_ID, PQZJPP_POST_STATUS) values (7821, 7820, ?, 'Y', 'G7821', 'srv-7821', 10)"),
         {kJnBlog});
    IPvLkTaskList* tasks = PvJBlogTaskController->GetTaskList();
    ASSERT_TRUE(tasks);
    TPvLkTaskInfoBlogPostRec info;
    info.DBPostId = 7821;
    info.AritcleId = 7820;
    info.DBBlogListId = kJnBlog;
    info.PostStatus = 61; // waiting: nothing runs at the hub
    tasks->AddItem(7822, info);
    ASSERT_EQ(tasks->GetCount(), 1);
    // A node missing from the tree gives -1, so it cannot pass for a node with a count of zero.
    const auto countOf = [](int node, const char* field) {
        const pv::DataTable& tree = *dmMyArticle->cdsCompleteBlogList();
        const auto row = tree.findRow(QStringLiteral("Id"), {pv::DataValue(node)});
        return row ? tree.record(*row).asInteger(QString::fromLatin1(field)) : -1;
    };
    {
        // The frame is gone before the counts are read. They are held in the table of dmMyArticle,
        // which outlives it.
        TframMyArticle frame;
        frame.ShowNode(false, 3, -1, 1, 0, QString());
    }
    EXPECT_EQ(countOf(-2, "TaskCount"), 1);
    EXPECT_EQ(countOf(kJnAccount, "PostCount"), 1);
    // deleted from the archive only: the post stays on its blog, its task leaves the list
    ASSERT_TRUE(TframMyArticle::ShareServices().RemoveTaskOfPost);
    // The argument is the post's id, 7821, not the task's own id, 7822.
    TframMyArticle::ShareServices().RemoveTaskOfPost(7821);
    EXPECT_EQ(tasks->GetCount(), 0);
}

} // namespace
