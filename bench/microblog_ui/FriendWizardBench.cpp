// The back-up wizard's share of a follower refresh: 5,000 followers' picture events, each moving the
// shown wizard's bar and painted before the next, the last closing it (goal: under 1 ms an event).
// The figure is the median of 10 runs. Prints one line.
#include "microblog_ui/frmPvJWizardBackupMicroBlog.h"
#include "task_hub/dmQeTaskManagerMicroBlog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFollowers = 5000;
constexpr std::int32_t kAccount = 1;
constexpr std::int32_t kTask = 7;

// One refresh: the follower list's completion announces the pictures, then each one arrives.
// Milliseconds per picture event.
double oneRun()
{
    QPointer<TfrmPvJWizardBackupMicroBlog> wizard = new TfrmPvJWizardBackupMicroBlog();
    wizard->RunFromAccount = true;
    wizard->Account.AccountId = kAccount;
    wizard->Mode = TfrmPvJWizardBackupMicroBlog::kModeFollowers;
    wizard->TaskId = kTask;
    wizard->show();
    QCoreApplication::processEvents();
    TPvLkMicroBlogRetriveFriendListCompleteRec list;
    list.TaskId = kTask;
    list.AccountId = kAccount;
    list.ListKind = 3;
    list.Count = kFollowers;
    wizard->UserGroupBackupComplete(list);
    QCoreApplication::processEvents();
    if (wizard->Mode != TfrmPvJWizardBackupMicroBlog::kModeFollowerPictures)
        qFatal("the wizard did not wait for pictures");

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kFollowers && wizard; ++i) {
        wizard->UserPictureDownloaded(kAccount);
        QCoreApplication::processEvents();
    }
    const double perEvent = timer.nsecsElapsed() / 1e6 / kFollowers;
    if (wizard && wizard->isVisible())
        qFatal("the wizard did not close after the last picture");
    delete wizard.data();
    QCoreApplication::processEvents();
    return perEvent;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<double> runs;
    for (int i = 0; i < 10; ++i)
        runs.push_back(oneRun());
    std::sort(runs.begin(), runs.end());
    std::printf("%6d followers  %-44s median %8.4f ms  (min %8.4f, max %8.4f; goal 1 ms)\n", kFollowers,
                "back-up wizard, one picture event", (runs[4] + runs[5]) / 2, runs.front(), runs.back());
    std::fflush(stdout);
    return 0;
}
