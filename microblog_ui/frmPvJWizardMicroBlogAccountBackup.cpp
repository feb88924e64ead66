// The microblog account wizard after a new account was stored: the backup chain of friends,
// followers and messages, following the program's own account, and the share status on Finish.
#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"
#include "microblog_ui/PvJMicroBlogWizardPages.h"

#include "blog_accounts/PvJSNSAccountManager.h"
#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/ui/PvJLibDlg.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The main window's message: the account's own messages were backed up (no parameters).
constexpr int kMicroblogReloadMessage = 3389;
// Captions of the wizard's buttons by kind: 1 "&Back" / "&Next" / "&Close", 2 "&Finish" / "&Cancel", 3 "&OK" / "&Skip".
constexpr std::uint8_t kCaptionPlain = 1;
constexpr std::uint8_t kCaptionFinish = 2;
constexpr std::uint8_t kCaptionSkip = 3;
// The status label sits this much lower while the progress bar shows.
constexpr int kStatusShiftWithBar = 199 - 171;
// The stage of following the program's own account (between the chain's last stage and stage 9).
constexpr std::uint8_t kStageFollowing = 8;
constexpr std::int32_t kCountMinimum = 1;
constexpr std::int32_t kCountMaximum = 9999999;
constexpr std::int32_t kCountDefault = 100;
const QString kOptionsSection = QStringLiteral("MicroBlog");

// Pages built here always get the plain caption kind on Back, so callers choose only whether it is
// enabled. For Next and Cancel they pass both the state and the caption kind.
TPvQjPageInfoRec backupPageInfo(int page, const QString& title, const QString& description, bool back, bool next, bool cancel,
                          std::uint8_t nextCaption, std::uint8_t cancelCaption)
{
    TPvQjPageInfoRec info;
    info.PageIndex = page;
    info.Title = title;
    info.Description = description;
    info.BackButton = PvQjWizardButton(back, kCaptionPlain);
    info.NextButton = PvQjWizardButton(next, nextCaption);
    info.CancelButton = PvQjWizardButton(cancel, cancelCaption);
    return info;
}

// The shift is a top margin inside the label, 28 pixels with the bar and 0 without. Calling it
// repeatedly does not add up, and a null label is ignored.
void placeStatus(QLabel* status, bool barShown)
{
    if (status)
        status->setContentsMargins(0, barShown ? kStatusShiftWithBar : 0, 0, 0);
}

// A followed user as the list tree's focused users hold it: no picture, messages of list kinds 1 to 3.
TPvLkMicroBlogFocusFriendInfoRec focusFriendOf(const TPvLkMicroBlogFriendRec& f, std::int32_t accountId)
{
    TPvLkMicroBlogFocusFriendInfoRec info;
    info.Id = f.Id;
    info.UserId = f.ServerUserId;
    // The display name wins and the user name stands in when it is empty, so the entry still has a
    // caption for users who set no display name.
    info.FriendName = f.DisplayName.isEmpty() ? f.Username : f.DisplayName;
    info.Permalink = f.Homepage;
    info.AccountId = accountId;
    // A bit mask with one bit per list kind: 2 + 4 + 8 = 14 sets bits 1, 2 and 3. Bit 0 stays
    // clear.
    info.ListKinds = 14;
    return info;
}

QString praisePhrase()
{
    static const char* const phrases[] = {"转发给需要长微博的童鞋", "不错的微博客户端", "", "想不到微博还能这样玩", "我也试试看",
                                           "好用", "赞", "超赞！"};
    // The bound must equal the number of entries above. A larger one would read past the array, a
    // smaller one would never pick the last phrases.
    return QString::fromUtf8(phrases[QRandomGenerator::global()->bounded(8)]);
}

} // namespace

// Creates the three pages that follow storing the account. The summary page is added first
// although the user sees it last; finishStep fills its share texts and shows it, and followStep
// fills the follow label. The members set here must exist before the other methods run, as they
// use the widgets without null checks.
void TfrmPvJWizardMicroBlogAccount::buildBackupPages()
{
    // ---- page 6
    cxtsAccountSummary = new QWidget;
    cxtsAccountSummary->setObjectName(QStringLiteral("cxtsAccountSummary"));
    auto* summary = new QVBoxLayout(cxtsAccountSummary);
    summary->setContentsMargins(24, 16, 24, 12);
    auto* congratulations = new QLabel(tr("Congratulations!"), cxtsAccountSummary);
    SetBoldFont(congratulations);
    auto* done = new QLabel(tr("You have successfully set up your microblog account in Larkspan. You may now publish your most "
                               "current status/ feeling/ thought at anytime you wish."),
                            cxtsAccountSummary);
    done->setWordWrap(true);
    cbShare = new QCheckBox(tr("Share Larkspan with friends now"), cxtsAccountSummary);
    cbShare->setObjectName(QStringLiteral("cbShare"));
    cbShare->setChecked(true);
    mmComment = new QPlainTextEdit(cxtsAccountSummary);
    mmComment->setObjectName(QStringLiteral("mmComment"));
    // Both text boxes are read-only and start hidden. composeShareTexts still fills them, so they
    // hold the current comment and recommendation if they are shown.
    mmComment->setReadOnly(true);
    mmComment->hide();
    mmRecommendation = new QPlainTextEdit(cxtsAccountSummary);
    mmRecommendation->setObjectName(QStringLiteral("mmRecommendation"));
    mmRecommendation->setReadOnly(true);
    mmRecommendation->hide();
    summary->addWidget(congratulations);
    summary->addSpacing(8);
    summary->addWidget(done);
    summary->addSpacing(16);
    summary->addWidget(cbShare);
    summary->addWidget(mmComment);
    summary->addWidget(mmRecommendation);
    summary->addStretch(1);
    AddPage(cxtsAccountSummary);

    // ---- page 7
    cxtsDownloadFriendsSkipOrNext = new QWidget;
    cxtsDownloadFriendsSkipOrNext->setObjectName(QStringLiteral("cxtsDownloadFriendsSkipOrNext"));
    auto* backup = new QVBoxLayout(cxtsDownloadFriendsSkipOrNext);
    backup->setContentsMargins(24, 12, 24, 12);
    const QString description =
        tr("Larkspan will start to back up your account's complete messages, friends and followers in the next step. If you have a "
           "large count of friends and followers, you may want to download your friends and followers later. Nevertheless, you "
           "may skip this step and perform the back up later.\r\n\r\nClick \"Next\" to perform the back up.\r\n\r\nClick \"Skip\" "
           "if you do not wish to perform the back up now.");
    // The source text keeps its \r\n because tr looks translations up by the exact string. The
    // line ends are converted only afterwards, for the label.
    auto* lblBackup = new QLabel(QString(description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), cxtsDownloadFriendsSkipOrNext);
    lblBackup->setWordWrap(true);
    auto* option = new QGroupBox(tr("Option"), cxtsDownloadFriendsSkipOrNext);
    auto* grid = new QGridLayout(option);
    // Fills the four member pointers through references. Each group takes two grid rows, the
    // download box on row and the limit on row + 1, which is why the follower group starts at row
    // 2.
    const auto countRow = [&](int row, const QString& download, const QString& unit, QCheckBox*& cbDownload, QCheckBox*& cbOnly,
                              QSpinBox*& edit, QLabel*& label) {
        cbDownload = new QCheckBox(download, option);
        cbOnly = new QCheckBox(tr("Only download"), option);
        edit = new TPvJDigitsSpinEdit(option);
        edit->setRange(kCountMinimum, kCountMaximum);
        edit->setValue(kCountDefault);
        label = new QLabel(unit, option);
        grid->addWidget(cbDownload, row, 0, 1, 4);
        grid->addWidget(cbOnly, row + 1, 1);
        grid->addWidget(edit, row + 1, 2);
        grid->addWidget(label, row + 1, 3);
    };
    countRow(0, tr("Download friend list"), tr("friends"), cbDownloadFriends, cbOnlyFriends, seFriends, lblFriends);
    countRow(2, tr("Download follower list"), tr("followers"), cbDownloadFollowers, cbOnlyFollowers, seFollowers, lblFollowers);
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnStretch(4, 1);
    cbDownloadFriends->setObjectName(QStringLiteral("cbDownloadFriends"));
    cbOnlyFriends->setObjectName(QStringLiteral("cbOnlyFriends"));
    seFriends->setObjectName(QStringLiteral("seFriends"));
    cbDownloadFollowers->setObjectName(QStringLiteral("cbDownloadFollowers"));
    cbOnlyFollowers->setObjectName(QStringLiteral("cbOnlyFollowers"));
    seFollowers->setObjectName(QStringLiteral("seFollowers"));
    // The limit box follows its download box, and the number can be edited only when both are
    // checked. The handler reads all four boxes on each toggle, so one slot serves them all.
    const auto enableCounts = [this] {
        const auto apply = [](QCheckBox* download, QCheckBox* only, QSpinBox* edit, QLabel* label) {
            only->setEnabled(download->isChecked());
            label->setEnabled(download->isChecked());
            edit->setEnabled(download->isChecked() && only->isChecked());
        };
        apply(cbDownloadFriends, cbOnlyFriends, seFriends, lblFriends);
        apply(cbDownloadFollowers, cbOnlyFollowers, seFollowers, lblFollowers);
    };
    for (QCheckBox* box : {cbDownloadFriends, cbOnlyFriends, cbDownloadFollowers, cbOnlyFollowers})
        connect(box, &QCheckBox::toggled, this, enableCounts);
    // Setting up the connections emits no signal, so the first state has to be applied by hand.
    // New check boxes are unchecked, which leaves both limits disabled.
    enableCounts();
    backup->addWidget(lblBackup);
    backup->addSpacing(8);
    backup->addWidget(option);
    backup->addStretch(1);
    AddPage(cxtsDownloadFriendsSkipOrNext);

    // ---- page 8
    cxtsFollowUs = new QWidget;
    cxtsFollowUs->setObjectName(QStringLiteral("cxtsFollowUs"));
    auto* follow = new QVBoxLayout(cxtsFollowUs);
    follow->setContentsMargins(24, 12, 24, 12);
    lblFollowUs = new QLabel(cxtsFollowUs);
    lblFollowUs->setObjectName(QStringLiteral("lblFollowUs"));
    lblFollowUs->setWordWrap(true);
    follow->addWidget(lblFollowUs);
    follow->addStretch(1);
    AddPage(cxtsFollowUs);
}

// Builds the account passed to the backup and follow requests. The stored key pair is used only
// when both parts from the page are empty; a pair with just one part filled is kept as it is, so
// parts of two pairs are never mixed.
TPvLkMicroBlogAccountRec TfrmPvJWizardMicroBlogAccount::backupAccount() const
{
    TPvLkMicroBlogAccountRec a = requestAccount(false);
    if (a.AppKey.isEmpty() && a.PrivateKey.isEmpty()) {
        // no pair chosen on the page (a stored account run again): the account's own
        a.AppKey = Account.AppKey;
        a.PrivateKey = Account.PrivateKey;
    }
    return a;
}

// Shows the options page with a clean chain state. Besides being the entry to the backup, it is
// where onMessageBackupComplete returns after an abort, so the running flag and task id are
// cleared to make late notifications of the old task fall through the handlers' guards.
void TfrmPvJWizardMicroBlogAccount::enterBackupOptions()
{
    stopAnimation();
    m_chainRunning = false;
    m_cancelRequested = false;
    TaskId = 0;
    ShowPage(backupPageInfo(kPageBackup, tr("Back Up Your Messages"),
                      tr("Retrieve all your messages, list of followers and people that you follow"), false, true, true, kCaptionPlain,
                      kCaptionSkip));
}

// Runs the Next button for the three pages: the summary finishes the wizard, the options page
// starts the chain, and the follow page starts a single follow task that uses the same running
// flag and task id as the chain.
void TfrmPvJWizardMicroBlogAccount::nextOnBackupPage(int page)
{
    switch (page) {
    case kPageSummary: finish(); break;
    case kPageBackup: {
        // Turns one group into a limit: -1 means skip the list, 0 means fetch it without a limit,
        // and a positive value is the count asked for. With both boxes checked and 250 typed, the
        // result is 250.
        const auto limit = [](QCheckBox* download, QCheckBox* only, QSpinBox* edit) {
            if (!download->isChecked())
                return -1;
            if (only->isChecked()) {
                // Text still being typed may not have been taken over by the spin box yet; this
                // makes value() return what the user sees.
                edit->interpretText();
                return edit->value();
            }
            return 0;
        };
        FriendLimit = limit(cbDownloadFriends, cbOnlyFriends, seFriends);
        FollowerLimit = limit(cbDownloadFollowers, cbOnlyFollowers, seFollowers);
        // Stage 0 is the start position from which advance picks the first stage. The stale
        // followed friend has to go as well, or a repeated run that skips the friend list would
        // still enter stage 9.
        Stage = 0;
        HasFollowedFriend = false;
        m_chainRunning = true;
        advance();
        break;
    }
    case kPageFollowUs: {
        TPvLkFollowFriendInfoRec info;
        info.Account = backupAccount();
        Stage = kStageFollowing;
        m_chainRunning = true;
        m_cancelRequested = false;
        enterProgress(tr("Following Larkspan..."), false);
        placeStatus(lblStatus, false);
        // The task id is stored because onFollowComplete accepts only a result that carries it.
        TaskId = dmQeTaskManager ? dmQeTaskManager->FollowOfficialMicroBlogAccount(info) : 0;
        if (TaskId == 0) {
            // nobody to follow, or no service to ask: nothing will answer
            stopAnimation();
            finishStep();
            return;
        }
        // The name is read after the call, as nothing here sets info.Friend beforehand.
        setStatus(tr("Adding \"%1\" to your list...").arg(info.Friend.UserName));
        break;
    }
    default: break;
    }
}

// Chooses the stage after the current one, whether that one succeeded or failed. Stages 1 and 3
// fetch the lists, 2 and 4 wait for their pictures, 5 to 7 fetch the account's own messages and 9
// those of a followed user. With FriendLimit -1 and FollowerLimit 50, stage 0 falls through to
// stage 3; with both at -1 it falls on to stage 5.
void TfrmPvJWizardMicroBlogAccount::advance()
{
    if (!m_chainRunning)
        return;
    switch (Stage) {
    case 0:
        if (FriendLimit != -1)
            return enterStage(1);
        [[fallthrough]];
    case 1:
    case 2:
        if (FollowerLimit != -1)
            return enterStage(3);
        [[fallthrough]];
    case 3:
    case 4:
        // Refreshing only the two lists ends here, before the message stages, and reports success.
        if (RunMode == 3)
            return endRefreshBoth(true);
        return enterStage(5);
    case 5: return enterStage(6);
    case 6: return enterStage(7);
    case 7:
        // A user sampled from the friend list leads to stage 9, and from there straight to the
        // summary page. The follow page is offered only when there is no such user.
        if (HasFollowedFriend)
            return enterStage(9);
        stopAnimation();
        m_chainRunning = false;
        return followStep(false);
    default: // 9, and the following stage
        stopAnimation();
        m_chainRunning = false;
        return finishStep();
    }
}

// Resets the per-stage state, shows the progress page and starts the task of the stage. It handles
// only stages that own a task; 2 and 4 are set directly by onFriendListComplete, and 8 by
// nextOnBackupPage.
void TfrmPvJWizardMicroBlogAccount::enterStage(std::uint8_t stage)
{
    Stage = stage;
    m_cancelRequested = false;
    PicturesLeft = 0;
    QString status;
    switch (stage) {
    case 1: status = tr("Retrieving list of people that you follow..."); break;
    case 3: status = tr("Retrieving Follower list..."); break;
    case 5: status = tr("Retrieving your direct messages..."); break;
    case 6: status = tr("Retrieving your replies..."); break;
    case 7: status = tr("Retrieving your messages..."); break;
    case 9:
        status = tr("Retreiving messages from your following \"%1\"...").arg(m_followedNames.UserName);
        // Marks the fetch as part of the chain. onFollowComplete sets it back to false after this
        // method returns, so the order of those two steps matters.
        FriendPass = true;
        break;
    default: break;
    }
    // The picture stages change the range to the number of users, so it must return to 0 to 100
    // before the next task reports its progress.
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    enterProgress(status, true);
    placeStatus(lblStatus, true);
    const TPvLkMicroBlogAccountRec account = backupAccount();
    std::int32_t id = 0;
    if (dmQeTaskManager) {
        switch (stage) {
        case 1: id = dmQeTaskManager->BackupMicroBlogFollowing(account, FriendLimit); break;
        case 3: id = dmQeTaskManager->BackupMicroBlogFollowers(account, FollowerLimit); break;
        case 5: id = dmQeTaskManager->BackupMicroBlogStatusGroup(account, 4); break;
        case 6: id = dmQeTaskManager->BackupMicroBlogStatusGroup(account, 3); break;
        case 7: id = dmQeTaskManager->BackupMicroBlogStatusGroup(account, 2); break;
        case 9: id = dmQeTaskManager->BackupMicroBlogStatuses(account, m_followedNames); break;
        default: break;
        }
    }
    // Must come before the advance below. That call can enter a later stage which stores its own
    // id, and assigning afterwards would overwrite it with 0, making the handlers ignore the real
    // task's answer.
    TaskId = id;
    // A request nobody took never completes: it counts as a failed stage.
    if (id == 0)
        advance();
}

// For stages with a task this only asks for the cancel. The running flag and TaskId stay set so
// that the completion handler still accepts the answer and moves the wizard on. The buttons are
// disabled meanwhile, which prevents a second request.
void TfrmPvJWizardMicroBlogAccount::cancelChain()
{
    if (!m_chainRunning)
        return;
    EnableButtons(false, false, false);
    setStatus(tr("Terminating current task..."));
    m_cancelRequested = true;
    if (Stage == 2 || Stage == 4) {
        // The pictures come without a task of their own: dropping the queue ends the stage.
        if (dmQeTaskManager)
            dmQeTaskManager->CancelMicroBlogUserDetailDownloads(Account.AccountId);
        PicturesLeft = 0;
        TaskId = 0;
        stopAnimation();
        // Cleared so that picture notifications already on their way no longer count or advance
        // the chain.
        m_chainRunning = false;
        if (RunMode == 3)
            return endRefreshBoth(false);
        return followStep(false);
    }
    if (dmQeTaskManager)
        dmQeTaskManager->CancelMicroBlogTask(TaskId);
}

// Back stays enabled on the follow page here, since no backup has run and the user can still
// return to the options.
void TfrmPvJWizardMicroBlogAccount::skipBackup()
{
    followStep(true);
}

// Offers the program's own account, or goes straight to the summary when the service has none or
// when the user's account is that very account. Names are compared trimmed and without regard to
// case, so " Abc" matches "abc".
void TfrmPvJWizardMicroBlogAccount::followStep(bool backEnabled)
{
    m_chainRunning = false;
    TaskId = 0;
    const QString official = dmMicroBlogAccount ? dmMicroBlogAccount->GetOfficialAccountName(Account.HostId).trimmed() : QString();
    // Without an own account on that service there is nobody to follow.
    if (official.isEmpty() || Account.Username.trimmed().compare(official, Qt::CaseInsensitive) == 0)
        return finishStep();
    // Kept so that a failed follow can show this page again with the same Back button.
    m_followBack = backEnabled;
    TPvLkMicroBlogServerInfoRec service;
    if (dmMicroBlogAccount)
        dmMicroBlogAccount->GetServerInfo(Account.HostId, service);
    // The current provider's name fills in when the service record has no name, so that the text
    // does not show a gap.
    const QString name = service.Name.isEmpty() && dmMicroBlogAccount ? dmMicroBlogAccount->GetCurrentProviderName() : service.Name;
    const QString text =
        tr("Our Jotara development team will constantly publish the latest news and development status to our %1 account. Hence "
           "you will be able to get the first hand updates if you start to follow Jotara at %1 now. Nevertheless, if you are not "
           "interested in following Jotara development now, you may skip this step and follow Jotara later.\r\n\r\nClick "
           "\"Next\" to start following Jotara.\r\n\r\nClick \"Skip\" if you do not wish to follow Jotara now.")
            .arg(name);
    lblFollowUs->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    ShowPage(backupPageInfo(kPageFollowUs, tr("Follow Jotara"), tr("Get the latest news and development status about Jotara"), backEnabled,
                      true, true, kCaptionPlain, kCaptionSkip));
}

// Common end of the setup paths. A followed user collected on the way is handed over for the focus
// counts first, then the share texts are composed, because they decide whether the share box is
// visible when the page appears.
void TfrmPvJWizardMicroBlogAccount::finishStep()
{
    m_chainRunning = false;
    TaskId = 0;
    stopAnimation();
    if (HasFollowedFriend && dmMicroBlogAccount) {
        TPvLkMicroBlogFocusFriendDataController controller;
        controller.AddFriend(FollowedFriend);
        dmMicroBlogAccount->RefreshFocusFriendCounts(controller, false);
    }
    composeShareTexts();
    ShowPage(backupPageInfo(kPageSummary, tr("Setup Complete"), tr("Your microblog account has been successfully set up"), false, true, false,
                      kCaptionFinish, kCaptionFinish));
}

// Publishing is optional: its result is not checked, so the window closes with OK even when
// sharing fails. The account itself is already stored.
void TfrmPvJWizardMicroBlogAccount::finish()
{
    if (Finished)
        return;
    // Set before publishing so that a repeated Finish cannot send the status twice.
    Finished = true;
    // composeShareTexts hides the box without unchecking it, and it starts checked, so the check
    // state alone would share even when nothing is offered.
    if (cbShare->isChecked() && !cbShare->isHidden())
        publishShareStatus();
    CloseWithOk();
}

void TfrmPvJWizardMicroBlogAccount::composeShareTexts()
{
    const std::int32_t service = Account.HostId;
    // The service number becomes part of the option name: for service 3, "ShareComment%1" reads
    // "ShareComment3". Without the application object or its options the result is an empty
    // string.
    const auto option = [service](const char* key) {
        return PvAmbrel && PvAmbrel->AppOptions()
                   ? PvAmbrel->AppOptions()->ReadString(kOptionsSection, QString::fromLatin1(key).arg(service), QString())
                   : QString();
    };
    // The invitation address carries the time of day so that each share is told apart.
    QString link;
    if (PvAmbrel && PvAmbrel->CommunityAccounts())
        PvAmbrel->CommunityAccounts()->GetInviteURL(link);
    if (!link.isEmpty()) {
        const double now = pv::Now();
        // Takes the fraction of the day in steps of 1/100000, a little under a second. At 18:00
        // the fraction is 0.75 and the suffix is &t=75000. The value repeats each day.
        link += QStringLiteral("&t=") + QString::number(qint64(std::trunc((now - std::floor(now)) * 100000)));
    }
    TPvJMicroblogRetweetSupportRec support;
    if (dmMicroBlogAccount)
        dmMicroBlogAccount->GetRetweetSupport(service, support);
    const QString statusId = option("SharePromotionStatusId%1").trimmed();
    // A retweet needs the status to retweet.
    m_shareRetweet = support.SupportRetweetAPI && !statusId.isEmpty();
    m_shareStatusId = m_shareRetweet ? statusId : QString();
    QString comment;
    // For these service numbers a retweet uses a random phrase in place of the stored comment.
    // Without a retweet they take the stored comment like the others.
    if (m_shareRetweet && service >= 8 && service <= 12) {
        comment = praisePhrase();
        if (!comment.isEmpty() && !link.isEmpty())
            comment += u' ' + link;
    } else {
        // A %1 inside the stored comment marks the place of the invitation address. With no
        // address the mark is removed, so it never shows in the text.
        comment = option("ShareComment%1").replace(QStringLiteral("%1"), link).trimmed();
    }
    const QString recommendation = option("ShareRecommendation%1").trimmed();
    // Passing both texts in one arg call matters: a %1 or %2 inside the comment is then left
    // alone, whereas chained calls would replace it.
    ShareText = m_shareRetweet ? QStringLiteral("%1\r\n\r\n# # Retweet Message # #\r\n\r\n%2").arg(comment, recommendation) : comment;
    // This is what gets published. For a retweet it is the comment alone; the heading and the
    // recommendation stay in ShareText.
    m_shareContent = m_shareRetweet ? comment : ShareText;
    mmComment->setPlainText(comment);
    mmRecommendation->setPlainText(recommendation);
    // Nothing to say and nothing to retweet: nothing to offer.
    const bool offered = m_shareRetweet || !ShareText.trimmed().isEmpty();
    if (!offered)
        ShareText.clear();
    cbShare->setVisible(offered);
}

// Saves the text as a note first and then queues a status that refers to it. A retweet may have an
// empty comment, a plain status may not. Returns true only once the status was handed to the task
// manager.
bool TfrmPvJWizardMicroBlogAccount::publishShareStatus()
{
    if (!m_shareRetweet && m_shareContent.trimmed().isEmpty())
        return false;
    TPvLkQeTaskPublisMicroBlogStatusRec status;
    status.StatusKind = m_shareRetweet ? 2 : 1;
    status.ReplyTo.PostId = m_shareStatusId;
    status.Note.Id = 0;
    status.Note.Content = m_shareContent;
    status.Note.DateTimeModified = pv::Now();
    status.StatusText = m_shareContent;
    status.ScheduleTime = pv::kDateTimeNotSet;
    QString error;
    const auto& save = PvJMicroBlogSaveNoteHook();
    // Success needs all three: a hook that is set, a true result, and a positive note id written
    // back into the record. The id starts at 0, so a hook that leaves it untouched counts as a
    // failure.
    if (!save || !save(status.Note, error) || status.Note.Id <= 0) {
        ShowErrorMessage(error.isEmpty() ? tr("Error saving note.") : error, this);
        return false;
    }
    status.AccountId = Account.AccountId;
    if (!dmQeTaskManager)
        return false;
    try {
        dmQeTaskManager->PublishMicroBlogStatuses({status}, 0, 1, 0);
    } catch (const pv::Exception& e) {
        ShowErrorMessage(e.message(), this);
        return false;
    }
    return true;
}

// Takes the result of stage 1 or 3. Kind 2 is an abort and 0 a success; other kinds count as a
// failed list, and the chain carries on without its pictures.
void TfrmPvJWizardMicroBlogAccount::onFriendListComplete(const TPvLkMicroBlogRetriveFriendListCompleteRec& rec)
{
    if (!m_chainRunning || TaskId == 0 || rec.TaskId != TaskId || (Stage != 1 && Stage != 3))
        return;
    // The picture stage that follows has no task id, and clearing it also makes a repeated
    // completion for the same task fail the guard above.
    TaskId = 0;
    // When only the lists are refreshed, a requested cancel counts even if the task finished
    // first. Otherwise the chain would go on after the user had asked to stop.
    if (rec.Status.Kind == 2 || (RunMode == 3 && m_cancelRequested)) {
        setStatus(tr("Task aborted."));
        stopAnimation();
        m_chainRunning = false;
        if (RunMode == 3)
            return endRefreshBoth(false);
        return followStep(true);
    }
    // An empty list must move on at once: with no pictures expected, no notification would ever
    // end the picture stage.
    if (rec.Status.Kind != 0 || rec.Count <= 0)
        return advance();
    PicturesLeft = rec.Count;
    pbProgress->setRange(0, rec.Count);
    pbProgress->setValue(0);
    if (Stage == 1) {
        Stage = 2;
        setStatus(tr("Downloading your followings' pictures..."));
        // A sample without a user name is not used, which leaves stage 9 out.
        HasFollowedFriend = rec.HasSampleFriend && !rec.SampleFriend.Username.trimmed().isEmpty();
        if (HasFollowedFriend) {
            FollowedFriend = focusFriendOf(rec.SampleFriend, Account.AccountId);
            m_followedNames = {rec.SampleFriend.ServerUserId, rec.SampleFriend.Username, rec.SampleFriend.DisplayName};
        }
    } else {
        Stage = 4;
        setStatus(tr("Downloading your followers' pictures..."));
    }
}

// Counts down the pictures of stage 2 or 4. With a count of 3, the third notification brings
// PicturesLeft to 0 and advances; further ones are stopped by the guard. Notifications for other
// accounts are ignored.
void TfrmPvJWizardMicroBlogAccount::onUserPictureDownloaded(std::int32_t accountId)
{
    if (!m_chainRunning || accountId != Account.AccountId || (Stage != 2 && Stage != 4) || PicturesLeft <= 0)
        return;
    pbProgress->setValue(pbProgress->value() + 1);
    if (--PicturesLeft == 0)
        advance();
}

void TfrmPvJWizardMicroBlogAccount::onFriendListProgress(std::int32_t value)
{
    // Ignored during the picture stages, where the bar counts users and a late value from the list
    // task would disturb it.
    if (m_chainRunning && (Stage == 1 || Stage == 3))
        pbProgress->setValue(value);
}

void TfrmPvJWizardMicroBlogAccount::onBackupProgress(std::int32_t value)
{
    if (m_chainRunning && (Stage >= 5 && Stage != kStageFollowing))
        pbProgress->setValue(value);
}

// Takes the results of stages 5, 6, 7 and 9. An abort returns to the options page, while a failure
// skips to the next stage, so one failed group does not stop the rest.
void TfrmPvJWizardMicroBlogAccount::onMessageBackupComplete(const TPvLkMicroBlogBackupMessageResultRec& rec)
{
    if (!m_chainRunning || TaskId == 0 || rec.TaskId != TaskId || Stage < 5 || Stage == kStageFollowing)
        return;
    TaskId = 0;
    if (rec.Status.Kind == 2) {
        setStatus(tr("Task aborted."));
        return enterBackupOptions();
    }
    if (rec.Status.Kind != 0)
        return advance();
    switch (Stage) {
    case 7:
        setStatus(tr("Your messages have been successfully backed up..."));
        if (dmQeTaskManager)
            dmQeTaskManager->Host().PostMainWindowMessage(kMicroblogReloadMessage, 0, 0);
        break;
    case 6: setStatus(tr("Your replies have been successfully backed up...")); break;
    case 5: setStatus(tr("Your direct messages have been successfully backed up...")); break;
    case 9:
        setStatus(tr("Your followings' messages been successfully backed up..."));
        // False when the messages were fetched after a follow, which ends at the summary page
        // directly.
        if (!FriendPass) {
            stopAnimation();
            m_chainRunning = false;
            return finishStep();
        }
        break;
    default: break;
    }
    advance();
}

// Ends the follow task. An abort goes on to the summary, a failure shows the error and offers the
// follow page again, and a success fetches the new user's messages through stage 9.
void TfrmPvJWizardMicroBlogAccount::onFollowComplete(const TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec& rec)
{
    if (!m_chainRunning || TaskId == 0 || rec.TaskId != TaskId || Stage != kStageFollowing)
        return;
    TaskId = 0;
    if (rec.Status.Kind == 2) {
        setStatus(tr("Task aborted."));
        stopAnimation();
        m_chainRunning = false;
        return finishStep();
    }
    if (rec.Status.Kind != 0) {
        stopAnimation();
        m_chainRunning = false;
        if (rec.Status.Error)
            rec.Status.Error->Show();
        return followStep(m_followBack);
    }
    const TPvLkMicroBlogFriendRec& f = rec.Friend;
    setStatus(tr("\"%1\" has been successfully added to your list.").arg(f.Username));
    FollowedFriend = focusFriendOf(f, Account.AccountId);
    m_followedNames = {f.ServerUserId, f.Username, f.DisplayName};
    // Must be set before stage 9 starts, because finishStep relies on it to pass the user on, even
    // when that stage fails at once.
    HasFollowedFriend = true;
    enterStage(9);
    // fetched for the follow, not as a stage of the chain: its end is the finish step
    FriendPass = false;
}

// Runs only stages 1 to 4, without the options page and with no limit on either list. If no task
// can be started, the chain ends within this call, possibly before the window is visible;
// endRefreshBoth handles that case.
void TfrmPvJWizardMicroBlogAccount::runRefreshBoth()
{
    RunMode = 3; // the chain's end closes the window
    FriendLimit = 0;
    FollowerLimit = 0;
    Stage = 0;
    HasFollowedFriend = false;
    m_chainRunning = true;
    advance();
}

void TfrmPvJWizardMicroBlogAccount::endRefreshBoth(bool ok)
{
    stopAnimation();
    m_chainRunning = false;
    TaskId = 0;
    // Before the window shows, the result waits for it.
    if (!isVisible()) {
        // Queued, so the close runs from the event loop rather than inside the current call. With
        // this as the context object, the call is dropped if the window is destroyed first.
        QMetaObject::invokeMethod(this, [this, ok] { ok ? CloseWithOk() : CloseWithCancel(); }, Qt::QueuedConnection);
        return;
    }
    if (ok)
        CloseWithOk();
    else
        CloseWithCancel();
}
