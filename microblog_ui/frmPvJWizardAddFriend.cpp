/*
 * Sends a follow or unfollow request to the task hub, asking for the user name first when the
 * friend's user id is empty, and reports the outcome. Run() and the name page both lead to
 * startRequest(), which shows the busy page and keeps the task id. FollowComplete() reacts to that
 * id alone: success closes the form with OK, while an error leads back to the name page.
 * FriendInfo carries the name between these steps, so it must be filled before startRequest()
 * runs.
 */
#include "microblog_ui/frmPvJWizardAddFriend.h"
#include "microblog_ui/PvJMicroBlogWizardPages.h"

#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

constexpr int kImageFriend = 84;

} // namespace

TfrmPvJWizardAddFriend::TfrmPvJWizardAddFriend(QWidget* parent) : TfrmPvQjWizard(parent)
{
    setObjectName(QStringLiteral("frmPvJWizardAddFriend"));

    // page 0: the user name
    auto* main = new QVBoxLayout(cxtsMain);
    lblDescription = new QLabel(tr("You may start to follow someone you are interested in by adding them to your list. Once added, "
                                   "you will be notified of their latest status update."),
                                cxtsMain);
    lblDescription->setWordWrap(true);
    lblUsername = new QLabel(tr("Username:"), cxtsMain);
    edUsername = new QLineEdit(cxtsMain);
    edUsername->setObjectName(QStringLiteral("edUsername"));
    lblUsername->setBuddy(edUsername);
    main->addWidget(lblDescription);
    main->addSpacing(8);
    main->addWidget(lblUsername);
    main->addWidget(edUsername);
    main->addStretch(1);

    // page 1: the progress
    QVBoxLayout* progress = nullptr;
    // The helper fills aniProgress, lblStatus and progress through its arguments, so they are
    // valid only after this call. The AddPage() calls follow the order of the kPage values,
    // because ShowPage() picks a page by that index.
    cxtsProgress = PvJNewMicroBlogProgressPage(aniProgress, lblStatus, progress);
    progress->addStretch(1);
    AddPage(cxtsProgress);

    // page 2: the result
    cxtsResult = new QWidget;
    cxtsResult->setObjectName(QStringLiteral("cxtsResult"));
    AddPage(cxtsResult);

    if (dmImages)
        dmImages->AssignImage32(kImageFriend, imgNewPost);

    connect(acNext, &QAction::triggered, this, [this] { nextPressed(); });
    connect(acCancel, &QAction::triggered, this, [this] { CloseWithCancel(); });

    // The handler captures this form, so it is registered with the form as owner; that is what
    // lets the destructor take it out before the pointer goes stale.
    if (dmQeTaskManager)
        dmQeTaskManager->OnMicroBlogFollowComplete.Set(
            [this](const TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec& rec) { FollowComplete(rec); }, this);
    InitThemeClient();
}

TfrmPvJWizardAddFriend::~TfrmPvJWizardAddFriend()
{
    // a newer form may hold the event by now: only ours is cleared
    if (dmQeTaskManager)
        dmQeTaskManager->OnMicroBlogFollowComplete.ClearIfOwner(this);
}

bool TfrmPvJWizardAddFriend::Run(const TPvLkFollowFriendInfoRec& Info, bool Follow)
{
    FriendInfo = Info;
    FollowFriend = Follow;
    // Set before either page is shown, since both take their page title from windowTitle().
    setWindowTitle(Follow ? tr("Follow A Friend") : tr("Stop Following"));
    if (FriendInfo.Friend.UserId.isEmpty())
        showUserNamePage();
    else
        startRequest();
    return Execute();
}

void TfrmPvJWizardAddFriend::setAnimation(bool on)
{
    // A QProgressBar with the range 0 to 0 shows a moving busy bar; the range 0 to 1 makes it an
    // ordinary, still one.
    aniProgress->setRange(0, on ? 0 : 1);
}

void TfrmPvJWizardAddFriend::showUserNamePage()
{
    setAnimation(false);
    // After a failed request this puts back the name just tried, ready to be corrected.
    edUsername->setText(FriendInfo.Friend.UserName);
    TPvQjPageInfoRec info;
    info.PageIndex = kPageMain;
    info.Title = windowTitle();
    info.BackButton = PvQjWizardButton(false, 1);
    info.NextButton = PvQjWizardButton(true, 1);
    info.CancelButton = PvQjWizardButton(true, 2);
    info.FocusControl = edUsername;
    ShowPage(info);
}

void TfrmPvJWizardAddFriend::nextPressed()
{
    // acNext stays connected on every page, so this test keeps a press elsewhere from sending a
    // second request.
    if (!IsActivePage(kPageMain))
        return;
    // Trimming comes before the test: a name of blanks is refused like an empty one, and " bob "
    // is sent as "bob".
    const QString name = edUsername->text().trimmed();
    if (name.isEmpty()) {
        ShowInfoMessage(tr("Please enter a valid %1.").arg(tr("Username")), this);
        edUsername->setFocus();
        return;
    }
    FriendInfo.Friend.UserName = name;
    startRequest();
}

void TfrmPvJWizardAddFriend::startRequest()
{
    const QString name = FriendInfo.Friend.UserName;
    lblStatus->setText(FollowFriend ? tr("Adding \"%1\" to your list...").arg(name) : tr("Removing \"%1\" from your list...").arg(name));
    TPvQjPageInfoRec info;
    info.PageIndex = kPageProgress;
    info.Title = windowTitle();
    info.BackButton = PvQjWizardButton(false, 1);
    info.NextButton = PvQjWizardButton(false, 1);
    info.CancelButton = PvQjWizardButton(true, 2);
    ShowPage(info);
    setAnimation(true);
    if (!dmQeTaskManager) {
        TaskId = 0;
        return;
    }
    TaskId = FollowFriend ? dmQeTaskManager->FollowMicroBlogUser(FriendInfo) : dmQeTaskManager->UnfollowMicroBlogUser(FriendInfo);
}

void TfrmPvJWizardAddFriend::FollowComplete(const TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec& rec)
{
    // another form's request, or one this wizard no longer waits for
    if (TaskId == 0 || rec.TaskId != TaskId)
        return;
    // Cleared before any message is shown, so a repeated report for the same task is dropped by
    // the test above.
    TaskId = 0;
    setAnimation(false);
    // Kind 2 is an aborted task: no message, and the form stays as it is.
    if (rec.Status.Kind == 2)
        return;
    if (rec.Status.Kind == 0) {
        const QString name = FriendInfo.Friend.UserName;
        ShowInfoMessage(FollowFriend ? tr("\"%1\" has been successfully added to your list.").arg(name)
                                     : tr("\"%1\" has been removed from your list.").arg(name),
                        this);
        CloseWithOk();
        return;
    }
    if (rec.Status.Error)
        rec.Status.Error->Show();
    showUserNamePage();
}
