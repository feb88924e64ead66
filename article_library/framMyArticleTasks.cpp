// The job queue of My Articles: the task hub's task-manager view with the unfinished blog jobs, and
// the commands that cancel, resume and remove them.
#include "article_library/framMyArticle.h"

#include "article_library/PvJBlogListActions.h"
#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/widgets/CommandIcons.h"
#include "task_hub/dmQeTaskManager.h"
#include "task_hub/framTaskManager.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>

// Makes the two commands this frame owns and connects them, together with six shared ones of
// BlogListActions, to the task view. Call it once: a second call would connect the shared actions
// again and run their commands twice.
void TframMyArticle::createTaskCommands()
{
    acDeleteTask = new QAction(tr("Delete"), this);
    acDeleteTask->setObjectName(QStringLiteral("acDeleteTask"));
    acDeleteTask->setToolTip(tr("Delete Selected Task"));
    pv::SetCommandIcon(acDeleteTask, QStringLiteral("edit-delete"));
    acResumeAllTask = new QAction(tr("Resume All"), this);
    acResumeAllTask->setObjectName(QStringLiteral("acResumeAllTask"));
    acResumeAllTask->setToolTip(tr("Resume All Task"));
    pv::SetCommandIcon(acResumeAllTask, QStringLiteral("media-playback-start"));

    const TPvJBlogListActions* jobs = BlogListActions;
    // One table keeps action and command side by side. acCancelSelectedTask and acCancelTask run
    // the same command.
    const struct {
        QAction* action;
        void (TframTaskManager::*command)();
    } commands[] = {{jobs->acCancelAllTask, &TframTaskManager::CancelAllTasks},
                    {jobs->acCancelSelectedTask, &TframTaskManager::CancelSelectedTasks},
                    {jobs->acCancelTask, &TframTaskManager::CancelSelectedTasks},
                    {jobs->acCancelRunningTask, &TframTaskManager::CancelInProgressTasks},
                    {jobs->acCancelScheduledTask, &TframTaskManager::CancelScheduledTasks},
                    {jobs->acResumeSelectedTask, &TframTaskManager::ResumeSelectedTasks},
                    {acResumeAllTask, &TframTaskManager::ResumeAllTasks},
                    {acDeleteTask, &TframTaskManager::DeleteSelectedTasks}};
    for (const auto& c : commands) {
        // Copied out because the table is gone when the action fires. TaskManager, in contrast, is
        // read at that later moment, since showJobs may create it long after this wiring.
        const auto command = c.command;
        connect(c.action, &QAction::triggered, this, [this, command] {
            runTaskCommand([this, command] { (TaskManager->*command)(); });
        });
    }

    pmenuTaskList = new QMenu(this);
    pmenuTaskList->setObjectName(QStringLiteral("pmenuTaskList"));
    pmenuTaskList->addActions({jobs->acCancelSelectedTask, jobs->acResumeSelectedTask, acDeleteTask});
    pmenuTaskList->addSeparator();
    pmenuTaskList->addActions({jobs->acCancelAllTask, acResumeAllTask});
}

// The shared actions can fire while another node is shown, and then nothing happens. A
// std::exception from the command becomes a message. The actions are refreshed after a failure
// too, as part of the tasks may have changed by then.
void TframMyArticle::runTaskCommand(const std::function<void()>& Command)
{
    if (!TaskManager || DataKind != PvMyArticleData::Jobs)
        return;
    try {
        Command();
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
    UpdateActions();
}

// Leaves the article views first: with m_view at gvNone, selectedPostIds returns nothing while the
// queue is shown. The task view is built on the first call that finds a task manager and is reused
// later.
void TframMyArticle::showJobs()
{
    detachViews();
    m_view = gvNone;
    if (!dmQeTaskManager) {
        showMessagePage(tr("The job queue is shown once the task hub is running."));
        return;
    }
    if (!TaskManager) {
        // Captures nothing and looks dmImages up on each call, so it gives an empty picture while
        // there is no image module.
        TaskManager = new TframTaskManager(cxpcArticles, dmQeTaskManager->TaskMaintenance(), [](int index) {
            QPixmap picture;
            if (dmImages)
                dmImages->GetBitmap16(index, &picture);
            return picture;
        });
        TaskManager->SetDisplayMode(0);
        cxpcArticles->addWidget(TaskManager);
        // The view lives on after the user moves to another node, so its count changes are ignored
        // then. Otherwise they would replace the count reported for that other node.
        TaskManager->OnRecordCountChanged = [this](QObject*, int count) {
            if (DataKind != PvMyArticleData::Jobs)
                return;
            if (OnRecordCountChanged)
                OnRecordCountChanged(count);
            UpdateActions();
        };
        // The actions are refreshed before the menu opens, so that its entries match the selection
        // under the mouse. The position is relative to the list's viewport and has to be mapped to
        // the screen.
        TaskManager->OnContextPopup = [this](int x, int y) {
            UpdateActions();
            pmenuTaskList->popup(TaskManager->cxgArticleList->viewport()->mapToGlobal(QPoint(x, y)));
        };
        // Connected once, to the selection model the list has now. Giving the list another model
        // would bring a new selection model and need a new connection.
        connect(TaskManager->cxgArticleList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    }
    cxpcArticles->setCurrentWidget(TaskManager);
}

// May be called before createTaskCommands, when acDeleteTask is still null, and then does nothing.
void TframMyArticle::updateTaskActions()
{
    if (!acDeleteTask)
        return;
    // All three conditions are needed: the Jobs node can also show the message page, with no task
    // view behind it. The two flags below test this one first, so a null TaskManager is never
    // used.
    const bool shown = DataKind == PvMyArticleData::Jobs && TaskManager && cxpcArticles->currentWidget() == TaskManager;
    const bool any = shown && TaskManager->HasTasks();
    const bool selected = shown && TaskManager->GetSelectedCount() > 0;
    const TPvJBlogListActions* jobs = BlogListActions;
    const struct {
        QAction* action;
        bool enabled;
    } states[] = {{jobs->acCancelAllTask, any},          {jobs->acCancelRunningTask, any}, {jobs->acCancelScheduledTask, any},
                  {acResumeAllTask, any},                {jobs->acCancelSelectedTask, selected}, {jobs->acCancelTask, selected},
                  {jobs->acResumeSelectedTask, selected}, {acDeleteTask, selected}};
    for (const auto& s : states) {
        // Off the job list, an action still carrying the waiting reason is left alone and the
        // others are disabled. Once the list is shown the reason is cleared, so this skip no
        // longer applies to them.
        if (!shown && s.action->statusTip() == TPvJBlogListActions::kJobListReason)
            continue; // still waiting for the job list: keep the reason
        s.action->setEnabled(s.enabled);
        if (shown) {
            s.action->setStatusTip(QString());
            // Keeps just the first line of the tip, which drops a reason added below it: "Cancel"
            // followed by a line of text becomes "Cancel". Repeating it changes nothing.
            s.action->setToolTip(s.action->toolTip().section(QLatin1Char('\n'), 0, 0));
        }
    }
}
