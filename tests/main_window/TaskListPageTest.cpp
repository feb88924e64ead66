// The task hub's jobs where the user sees them: the main window's running bar follows the jobs in
// progress, and My Articles' job queue lists the unfinished blog jobs and cancels and removes them.
#include "MainWindowSandbox.h"
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"

#include "article_library/PvJBlogListActions.h"
#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/dmArticle.h"
#include "article_library/dmArticleMonthViewMode.h"
#include "article_library/dmArticleStatusView.h"
#include "article_library/dmArticleTag.h"
#include "article_library/dmMyArticle.h"
#include "article_library/framMyArticle.h"
#include "main_window/frmPvJMain.h"
#include "platform/data/DataTableModel.h"
#include "task_hub/dmQeTaskManager.h"
#include "task_hub/framTaskManager.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Puts jobs into the hub and reads the outcome from a real main window, from the hub and from the
// database file. The fixture signs a data module and a task object in to the same temporary file,
// publishes the article modules through their global pointers and then loads the hub's tasks.
// Tests add jobs and move them between statuses through the hub, so the window learns of each
// change from there. Windows are locals of the tests, so they are gone before TearDown clears the
// globals.
class TaskListPage : public ::testing::Test, protected MainWindowSandbox {
protected:
    void SetUp() override
    {
        setUpSandbox();
        TdmArticle::RegisterVersionSteps();
        // A failed ASSERT here skips the test body, but TearDown still runs, so it has to cope
        // with modules that were never made.
        ASSERT_EQ(m_db->SignIn(m_file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = m_db.get();
        ASSERT_EQ(m_task->SignIn(m_file.path(), kNoPasswordMarker, m_token, 1), 0);
        m_months = std::make_unique<TdmArticleMonthViewMode>();
        dmArticleMonthViewMode = m_months.get();
        m_article = std::make_unique<TdmArticle>();
        dmArticle = m_article.get();
        m_tags = std::make_unique<TdmArticleTag>();
        dmArticleTag = m_tags.get();
        m_statuses = std::make_unique<TdmArticleStatusView>();
        dmArticleStatusView = m_statuses.get();
        m_blogs = std::make_unique<TdmMyArticle>();
        dmMyArticle = m_blogs.get();
        // Loading waits until all the module globals are set, so a load may reach any of the other
        // modules.
        m_article->LoadData();
        m_tags->LoadTagTree();
        m_blogs->Load();
        dmQeTaskManager = &m_hub;
        jobs().LoadTasks(m_task);
    }
    void TearDown() override
    {
        // Comes first, while the globals still point at live modules, so that whatever is
        // destroyed here can still reach them.
        uitest::flushDeletes();
        dmQeTaskManager = nullptr;
        dmMyArticle = nullptr;
        dmArticleStatusView = nullptr;
        dmArticleTag = nullptr;
        dmArticle = nullptr;
        dmArticleMonthViewMode = nullptr;
        // The module globals are already null, so no destructor can follow one to a module that is
        // gone. The order is the reverse of SetUp, and dmQessikDB is cleared only afterwards.
        m_blogs.reset();
        m_statuses.reset();
        m_tags.reset();
        m_article.reset();
        m_months.reset();
        dmQessikDB = nullptr;
        tearDownSandbox();
    }

    TdmQeTaskTaskMaintenance& jobs() { return m_hub.TaskMaintenance(); }
    // Every job enters in status 4; another status is set by a second step, as a real change would
    // be. The reference also makes up the other fields: add(100, 2, 4) gives TaskId 9002, SourceId
    // 2 and "Publish 2". AddTask fills in the JobId that is returned.
    std::int32_t add(std::uint16_t type, std::int32_t reference, std::uint8_t status)
    {
        TPvJQeTaskTaskInfoRec r;
        r.TaskType = type;
        r.ReferenceId = reference;
        r.TaskId = 9000 + reference;
        r.Description = QStringLiteral("Publish %1").arg(reference);
        r.SourceId = reference;
        r.TargetId = 3;
        r.TargetName = QStringLiteral("Roads");
        r.Status = 4;
        jobs().AddTask(r);
        if (status != 4)
            setStatus(r.JobId, status);
        return r.JobId;
    }
    // Fetches the hub's own record and changes only Status, so the other fields go back as they
    // were. The job must be one the hub knows.
    void setStatus(std::int32_t jobId, std::uint8_t status)
    {
        TPvJQeTaskTaskInfoRec r;
        jobs().GetTaskByJobId(jobId, r);
        r.Status = status;
        jobs().UpdateTaskStatus(r);
    }
    bool listed(std::int32_t jobId)
    {
        TPvJQeTaskTaskInfoRec r;
        return jobs().GetTaskByJobId(jobId, r, true);
    }

    pvtest::TempDatabase m_file;
    std::unique_ptr<TdmQessikDB> m_db = pvtest::newDataModule();
    pv::IntfPtr<IPvQjDBTask> m_task = pvtest::newDBTask();
    TPvQjDBAuthenticateToken m_token;
    std::unique_ptr<TdmArticleMonthViewMode> m_months;
    std::unique_ptr<TdmArticle> m_article;
    std::unique_ptr<TdmArticleTag> m_tags;
    std::unique_ptr<TdmArticleStatusView> m_statuses;
    std::unique_ptr<TdmMyArticle> m_blogs;
    // Declared before the hub, so the libraries are there before it is built and outlast it.
    pvtest::TaskHubLibraries m_libraries;
    TdmQeTaskManager m_hub;
};

// Two jobs take turns so that the bar is seen to follow all jobs together, not the last one
// changed.
TEST_F(TaskListPage, TheRunningBarShowsWhileAJobIsInProgress)
{
    TfrmPvJMain w;
    ASSERT_TRUE(w.TaskStatusObserver());
    EXPECT_FALSE(w.TaskStatusObserver()->Filtered);
    QProgressBar* bar = w.cxpbOutboxProgress;
    EXPECT_EQ(bar->maximum(), 0); // a marquee
    const std::int32_t first = add(100, 1, 4);
    // A job waiting in status 4 does not count as running.
    EXPECT_TRUE(bar->isHidden());
    const std::int32_t second = add(101, 2, 4);

    const struct {
        std::int32_t job;
        std::uint8_t status;
        // After the fifth step the jobs stand at 9 and 7 and the bar shows; after the sixth they
        // stand at 9 and 2 and it hides. So 7 counts as running, while 9 and 2 do not.
        bool running;
    } steps[] = {{first, 1, true}, {second, 1, true}, {first, 8, true}, {first, 9, true}, {second, 7, true}, {second, 2, false}};
    for (const auto& s : steps) {
        setStatus(s.job, s.status);
        EXPECT_EQ(!bar->isHidden(), s.running) << s.job << " " << int(s.status);
    }
    // Back to running, so that the deletion below, not a status change, is what hides the bar.
    setStatus(second, 1);
    ASSERT_FALSE(bar->isHidden());
    jobs().DeleteTask(second, true);
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(TaskListPage, TheJobQueueListsUnfinishedBlogJobsAndCancelsAndDeletesThem)
{
    // The jobs exist before the window does, so the page has to pick them up when it loads.
    const std::int32_t pending = add(100, 1, 4);
    const std::int32_t failed = add(101, 2, 2);
    const std::int32_t other = add(103, 3, 4);
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    w.ShowTaskList();
    TframMyArticle* page = w.framMyArticle;
    ASSERT_TRUE(page);
    ASSERT_EQ(page->DataKind, PvMyArticleData::Jobs);
    ASSERT_TRUE(page->TaskManager);
    EXPECT_EQ(page->cxpcArticles->currentWidget(), page->TaskManager);
    EXPECT_EQ(page->TaskManager->DisplayMode(), 0);
    // The job in status 2 is counted too: it failed but is not finished.
    EXPECT_EQ(page->GetRecordCount(), 3);

    TPvJBlogListActions& actions = *page->BlogListActions;
    EXPECT_TRUE(actions.acCancelAllTask->isEnabled());
    EXPECT_FALSE(actions.acCancelSelectedTask->isEnabled());
    QStringList menu;
    for (QAction* a : page->pmenuTaskList->actions())
        if (!a->isSeparator())
            menu << a->text();
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Resume"), QStringLiteral("Delete"), QStringLiteral("Cancel All"),
                                 QStringLiteral("Resume All")}));

    // Finds the row by job id, since a grid row need not be the table's row of the same number;
    // rowId() maps one to the other. An unknown id leaves nothing selected.
    const auto select = [&](std::int32_t jobId) {
        QTableView* grid = page->TaskManager->cxgArticleList;
        const pv::DataTable& t = page->TaskManager->cxgdbbtblTaskManager->cursor().table();
        grid->clearSelection();
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (t.value(page->TaskManager->cxgdbbtblTaskManager->rowId(row), t.fieldIndex(QStringLiteral("PQZJNJ_ID"))).toInt() == jobId)
                grid->selectionModel()->select(grid->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    select(pending);
    EXPECT_TRUE(actions.acCancelSelectedTask->isEnabled());
    actions.acCancelSelectedTask->trigger();
    // Cancelling takes the job out of the hub altogether.
    EXPECT_FALSE(listed(pending));
    EXPECT_EQ(page->GetRecordCount(), 2);
    EXPECT_EQ(w.lblTotal->text(), QStringLiteral("Total: 2"));

    select(failed);
    page->acDeleteTask->trigger();
    EXPECT_FALSE(listed(failed));
    EXPECT_TRUE(listed(other));
    // Read from the file itself: only reference 3 is left, so both removals reached the stored
    // rows.
    EXPECT_EQ(pvtest::queryRowsOfFile(m_file.path(), QStringLiteral("select PQZJNJ_REFERENCE_ID from PV_QZJ_QETASK_JOB")),
              QStringList{QStringLiteral("3")});

    actions.acCancelAllTask->trigger();
    EXPECT_FALSE(page->TaskManager->HasTasks());
    EXPECT_FALSE(actions.acCancelAllTask->isEnabled());
}

} // namespace
