/*
 * Downloads an account's following or follower list again through hub tasks, then counts the
 * picture downloads that come after it. Run() loads the account and calls start(); from there the
 * hub's events drive the form, with Mode telling which list and which phase is running. Followers
 * take two tasks, a count and then the list, told apart by CountStage. TaskId is set only while a
 * list task runs; the picture phase has none and is matched by account id instead. finished() and
 * closeCancelled() both set Mode to 0, which makes late progress and picture events harmless.
 */
#include "microblog_ui/frmPvJWizardBackupMicroBlog.h"
#include "microblog_ui/PvJMicroBlogWizardPages.h"

#include "core/dmImages.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kImageFollowing = 84;
constexpr int kImageFollowers = 43;

} // namespace

TfrmPvJWizardBackupMicroBlog::TfrmPvJWizardBackupMicroBlog(QWidget* parent) : TfrmPvQjWizard(parent)
{
    setObjectName(QStringLiteral("frmPvJWizardBackupMicroBlog"));

    // page 0: the choice of what to back up
    auto* main = new QGridLayout(cxtsMain);
    rbMessages = new QRadioButton(tr("Messages"), cxtsMain);
    rbFriends = new QRadioButton(tr("Friends"), cxtsMain);
    rbFollowers = new QRadioButton(tr("Followers"), cxtsMain);
    lblMessages = new QLabel(tr("Backup  messages"), cxtsMain);
    lblFriends = new QLabel(tr("Backup friends"), cxtsMain);
    lblFollowers = new QLabel(tr("Backup followers"), cxtsMain);
    main->addWidget(rbMessages, 0, 0);
    main->addWidget(lblMessages, 0, 1);
    main->addWidget(rbFriends, 1, 0);
    main->addWidget(lblFriends, 1, 1);
    main->addWidget(rbFollowers, 2, 0);
    main->addWidget(lblFollowers, 2, 1);
    main->setRowStretch(3, 1);
    main->setColumnStretch(1, 1);

    // page 1: the progress
    QVBoxLayout* progress = nullptr;
    // Two bars share this page: aniProgress only shows that work is going on, while pbProgress
    // shows how far it has come.
    cxtsProgress = PvJNewMicroBlogProgressPage(aniProgress, lblStatus, progress);
    lblStatus->clear();
    pbProgress = new QProgressBar(cxtsProgress);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 100);
    progress->addWidget(pbProgress);
    progress->addStretch(1);
    AddPage(cxtsProgress);

    // page 2: the account choice (not used); page 3: the summary
    cxtsSelectAccount = new QWidget;
    cxtsSelectAccount->setObjectName(QStringLiteral("cxtsSelectAccount"));
    AddPage(cxtsSelectAccount);
    cxtsSummary = new QWidget;
    cxtsSummary->setObjectName(QStringLiteral("cxtsSummary"));
    auto* summary = new QVBoxLayout(cxtsSummary);
    lblCongratulations = new QLabel(tr("Congratulations!"), cxtsSummary);
    SetBoldFont(lblCongratulations);
    summary->addWidget(lblCongratulations);
    summary->addStretch(1);
    AddPage(cxtsSummary);

    connect(acNext, &QAction::triggered, this, [this] { nextPressed(); });
    connect(acCancel, &QAction::triggered, this, [this] { cancelPressed(); });

    // Each handler captures this form and is registered with it as owner, so any event added here
    // also needs its ClearIfOwner() in the destructor.
    if (dmQeTaskManager) {
        dmQeTaskManager->OnMicroBlogFriendListComplete.Set(
            [this](const TPvLkMicroBlogRetriveFriendListCompleteRec& rec) { UserGroupBackupComplete(rec); }, this);
        dmQeTaskManager->OnMicroBlogFriendListProgress.Set([this](std::int32_t position) { UserGroupProgress(position); }, this);
        dmQeTaskManager->OnMicroBlogUserDetailReady.Set([this](std::int32_t accountId) { UserPictureDownloaded(accountId); }, this);
    }
    InitThemeClient();
}

TfrmPvJWizardBackupMicroBlog::~TfrmPvJWizardBackupMicroBlog()
{
    // a newer form may hold the events by now: only ours are cleared
    if (dmQeTaskManager) {
        dmQeTaskManager->OnMicroBlogFriendListComplete.ClearIfOwner(this);
        dmQeTaskManager->OnMicroBlogFriendListProgress.ClearIfOwner(this);
        dmQeTaskManager->OnMicroBlogUserDetailReady.ClearIfOwner(this);
    }
}

bool TfrmPvJWizardBackupMicroBlog::Run(std::int32_t AccountId, std::uint8_t RunMode)
{
    // Account has to be loaded before start(), because each request is sent with it and picture
    // events are compared with its AccountId.
    if (dmMicroBlogAccount)
        dmMicroBlogAccount->GetAccount(AccountId, false, Account);
    Mode = RunMode;
    if (Mode == kModeFollowing) {
        setWindowTitle(tr("Refresh Following List"));
        if (dmImages)
            dmImages->AssignImage32(kImageFollowing, imgNewPost);
    } else if (Mode == kModeFollowers) {
        setWindowTitle(tr("Refresh Follower List"));
        if (dmImages)
            dmImages->AssignImage32(kImageFollowers, imgNewPost);
    }
    start();
    return Execute();
}

void TfrmPvJWizardBackupMicroBlog::setAnimation(bool on)
{
    aniProgress->setRange(0, on ? 0 : 1);
}

void TfrmPvJWizardBackupMicroBlog::start()
{
    // The list phase counts from 0 to 100; beginPictures() later changes the range to the number
    // of users.
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    lblStatus->setText(tr("Preparing to download..."));
    TPvQjPageInfoRec info;
    info.PageIndex = kPageProgress;
    info.Title = tr("Requesting Service");
    info.Description = tr("Connecting to server...");
    info.BackButton = PvQjWizardButton(false, 1);
    info.NextButton = PvQjWizardButton(false, 1);
    info.CancelButton = PvQjWizardButton(true, 2);
    ShowPage(info);
    setAnimation(true);

    if (Mode == kModeFollowing) {
        lblStatus->setText(tr("Retrieving list of people that you follow..."));
        // Without a hub TaskId becomes 0, which cancelPressed() reads as nothing to wait for, so
        // the form can still be closed.
        TaskId = dmQeTaskManager ? dmQeTaskManager->BackupMicroBlogFollowing(Account, 0) : 0;
    } else if (Mode == kModeFollowers) {
        lblStatus->setText(tr("Retrieving your follower count..."));
        // Marks the coming completion as that of the count task, so that it leads to the list
        // request and not to the pictures.
        CountStage = true;
        TaskId = dmQeTaskManager ? dmQeTaskManager->BackupMicroBlogUserGroup(Account) : 0;
    }
}

void TfrmPvJWizardBackupMicroBlog::startFollowers()
{
    // Reset before the second request, otherwise its completion would start the follower list
    // again instead of moving on.
    CountStage = false;
    lblStatus->setText(tr("Retrieving Follower list..."));
    TaskId = dmQeTaskManager ? dmQeTaskManager->BackupMicroBlogFollowers(Account, 0) : 0;
}

void TfrmPvJWizardBackupMicroBlog::UserGroupBackupComplete(const TPvLkMicroBlogRetriveFriendListCompleteRec& rec)
{
    // another form's task, or one this wizard no longer waits for
    if (TaskId == 0 || rec.TaskId != TaskId)
        return;
    // Cleared before the branches below, because startFollowers() stores a new id in TaskId;
    // clearing it afterwards would lose that id and the list's completion would be ignored.
    TaskId = 0;
    if (rec.Status.Kind != 0) {
        // an aborted task carries no error: the user asked for it
        if (rec.Status.Kind != 2 && rec.Status.Error)
            rec.Status.Error->Show();
        closeCancelled();
        return;
    }
    if (CountStage) {
        startFollowers();
        return;
    }
    // With no users no picture event would come to end the phase, and a range of 0 to 0 would turn
    // the bar into a busy one, so the work ends here.
    if (rec.Count <= 0) {
        finished();
        return;
    }
    beginPictures(rec.Count);
}

void TfrmPvJWizardBackupMicroBlog::beginPictures(std::int32_t count)
{
    // setRange() keeps a value that still fits, so the explicit 0 matters: with the bar left at
    // 100 and 250 users, counting would start at 100 and end after 150 pictures.
    pbProgress->setRange(0, count);
    pbProgress->setValue(0);
    if (Mode == kModeFollowing) {
        // The change of Mode opens UserPictureDownloaded() and shuts UserGroupProgress(), so the
        // two never move the bar in the same phase.
        Mode = kModeFollowingPictures;
        lblStatus->setText(tr("Downloading your followings' pictures..."));
    } else {
        Mode = kModeFollowerPictures;
        lblStatus->setText(tr("Downloading your followers' pictures..."));
    }
}

void TfrmPvJWizardBackupMicroBlog::UserGroupProgress(std::int32_t position)
{
    // while pictures download the bar counts them
    if (Mode == kModeFollowing || Mode == kModeFollowers)
        pbProgress->setValue(position);
}

void TfrmPvJWizardBackupMicroBlog::UserPictureDownloaded(std::int32_t accountId)
{
    // Pictures of another account must not advance the count, as the event is matched by account
    // and not by task.
    if ((Mode != kModeFollowingPictures && Mode != kModeFollowerPictures) || accountId != Account.AccountId)
        return;
    // The bar itself is the counter. With 3 users the events set it to 1, 2 and 3, and the third
    // reaches the maximum and ends the run.
    const int position = pbProgress->value() + 1;
    pbProgress->setValue(position);
    if (position >= pbProgress->maximum())
        finished();
}

void TfrmPvJWizardBackupMicroBlog::finished()
{
    setAnimation(false);
    // Kept because the summary text depends on the list, and Mode is about to be cleared. It may
    // still be the plain list mode when the list came back empty, hence the double test below.
    const std::uint8_t list = Mode;
    Mode = 0; // later events change nothing
    // A caller that set RunFromAccount gets OK at once, without the summary page.
    if (RunFromAccount) {
        CloseWithOk();
        return;
    }
    TPvQjPageInfoRec info;
    info.PageIndex = kPageSummary;
    if (list == kModeFollowing || list == kModeFollowingPictures) {
        info.Title = tr("Successfully Refreshed Friend List");
        info.Description = tr("Your following list have been successfully updated");
    } else {
        info.Title = tr("Successfully Refreshed Follower List");
        info.Description = tr("Your follower list have been successfully updated");
    }
    info.BackButton = PvQjWizardButton(false, 1);
    info.NextButton = PvQjWizardButton(true, 2);
    info.CancelButton = PvQjWizardButton(false, 2);
    ShowPage(info);
}

void TfrmPvJWizardBackupMicroBlog::nextPressed()
{
    // The summary is the one page where Next does something: it ends the form with OK, which is
    // what makes Run() succeed.
    if (IsActivePage(kPageSummary))
        CloseWithOk();
}

void TfrmPvJWizardBackupMicroBlog::cancelPressed()
{
    if (!IsActivePage(kPageProgress)) {
        CloseWithCancel();
        return;
    }
    lblStatus->setText(tr("Terminating current task..."));
    // Picture downloads have no task id here, so they are cancelled by account, and the form
    // closes without waiting for an answer.
    if (Mode == kModeFollowingPictures || Mode == kModeFollowerPictures) {
        Terminating = true;
        if (dmQeTaskManager)
            dmQeTaskManager->CancelMicroBlogUserDetailDownloads(Account.AccountId);
        closeCancelled();
        return;
    }
    // Nothing runs (a request the hub could not take): nothing will answer, so nothing to wait for.
    if (TaskId == 0) {
        closeCancelled();
        return;
    }
    // The form stays open from here on; UserGroupBackupComplete() closes it once the hub reports
    // the task as aborted.
    Terminating = true;
    // the completion (aborted, or done meanwhile) decides
    if (dmQeTaskManager)
        dmQeTaskManager->CancelMicroBlogTask(TaskId);
}

void TfrmPvJWizardBackupMicroBlog::closeCancelled()
{
    // events still on their way change nothing
    Mode = 0;
    // With TaskId at 0 a completion that still arrives fails the first test in
    // UserGroupBackupComplete().
    TaskId = 0;
    setAnimation(false);
    CloseWithCancel();
}

void TfrmPvJWizardBackupMicroBlog::reject()
{
    // closing the window is Cancel: a running list task is stopped and its completion waited for
    if (isVisible() && IsActivePage(kPageProgress) && Mode != 0) {
        cancelPressed();
        return;
    }
    TfrmPvQjWizard::reject();
}
