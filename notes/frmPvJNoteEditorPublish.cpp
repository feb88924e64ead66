// The note editor's publishing half: modes, recipients, the publish flow and the jobs' progress.
#include "notes/frmPvJNoteEditor.h"

#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "editor_window/PvJFormMessages.h"
#include "foundation/PvLibUtils.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "microblog_ui/framWebBrowser.h"
#include "microblog_ui/frmPvJWizardSelectRecipient.h"
#include "notes/framNoteTag.h"
#include "platform/Exception.h"
#include "platform/widgets/CommandBar.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/PvJQeTaskStatusUpdate.h"
#include "task_hub/dmQeTaskManager.h"
#include "task_hub/dmQeTaskTaskMaintenance.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Job states the editor follows.
constexpr std::int16_t kJobFailed = 2;
constexpr std::int16_t kJobSucceeded = 3;
constexpr std::int16_t kJobScheduled = 5;
// An aborted job ends the same way as a failed one: observerTaskChanged adds both to the failures.
constexpr std::int16_t kJobAborted = 6;
// Retweet flags of a service.
constexpr std::uint8_t kRetweetCommentOnRetweet = 2;
// BuildRetweetText tests this flag first, so it wins when kRetweetDefaultFormat is set as well.
constexpr std::uint8_t kRetweetDefaultEmpty = 4;
constexpr std::uint8_t kRetweetDefaultFormat = 8;
// This one is tested against the flags of the reply rule, not the retweet rule, so sharing the
// value 2 with kRetweetCommentOnRetweet causes no clash.
constexpr std::uint8_t kReplyToStatus = 2;

// The memo's text as a service counts it: every line break is two characters.
QString countedText(const QPlainTextEdit& memo)
{
    QString text = memo.toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// Merges two counts of the same work, kept per account, by taking the larger one for each key and
// adding these up. Plain addition would count a status twice when both sources report it. With a =
// {5: 2} and b = {5: 1, 8: 1} the result is 2 + 1 = 3. A key that one side lacks reads as 0 there.
int sumMax(const QHash<std::int32_t, int>& a, const QHash<std::int32_t, int>& b)
{
    int total = 0;
    QSet<std::int32_t> keys;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        keys.insert(it.key());
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        keys.insert(it.key());
    for (const std::int32_t k : keys)
        total += std::max(a.value(k), b.value(k));
    return total;
}

} // namespace

void TfrmPvJNoteEditor::buildPublishing()
{
    // Without the task hub there is nothing to observe; Publish makes the same test and gives up
    // early.
    if (!dmQeTaskManager)
        return;
    m_observer = dmQeTaskManager->TaskMaintenance().CreateStatusObserver();
    m_observer->ObserverName = QStringLiteral("Note Editor");
    // Nothing of other notes until this one is stored.
    m_observer->SetSourceFilter(m_note.Id, 3);
    // Jobs are picked up only while m_collectJobs is set, which Publish does just around its call
    // to the hub. A job of this note that was added at another time is therefore not counted
    // towards the current run.
    m_observer->OnTaskAdded = [this](const TPvJQeTaskTaskInfoRec& job) {
        if (m_collectJobs && job.SourceId == m_note.Id && job.Status != kJobScheduled)
            m_watchedJobs.insert(job.JobId);
    };
    m_observer->OnTaskChanged = [this](const TPvJQeTaskTaskInfoRec& job) { observerTaskChanged(job); };
}

// Translates the editor's own mode into the kind the hub uses. A value outside the three named
// modes counts as a new status.
std::uint8_t TfrmPvJNoteEditor::HubStatusKind(std::uint8_t editingKind)
{
    switch (editingKind) {
    case PvNoteEditKind::Retweet: return PvHubStatusKind::Retweet;
    case PvNoteEditKind::Reply: return PvHubStatusKind::Reply;
    case PvNoteEditKind::PrivateMessage: return PvHubStatusKind::DirectMessage;
    default: return PvHubStatusKind::New;
    }
}

// The server decides whether people are addressed by user name or display name. Other
// ReplyNameType values give an empty string, so the text then starts without a mention. The
// trailing space lets the user type on directly.
QString TfrmPvJNoteEditor::Mention(const TPvLkMicroBlogServerInfoRec& server, const QString& userName, const QString& displayName)
{
    switch (server.AdditionalInfo.ReplyNameType) {
    case 0: return QStringLiteral("@%1 ").arg(userName);
    case 1: return QStringLiteral("@%1 ").arg(displayName);
    default: return QString();
    }
}

// Fills a server's template; each bit of paramBits allows one placeholder, and a placeholder whose
// bit is off stays in the text as it is. With all four bits set, "RT @[username]: [message]
// [comment]", user "ann" and note "hi" become "RT @ann: hi " with the caret at 12.
QString TfrmPvJNoteEditor::FillFormat(const QString& format, std::uint8_t paramBits, const TPvLkMicroBlogPostRec& post,
                                      const QString& noteContent, int& caret)
{
    QString text = format;
    if (paramBits & 1)
        text.replace(QStringLiteral("[username]"), post.Sender.Username);
    if (paramBits & 2)
        text.replace(QStringLiteral("[displayname]"), post.Sender.DisplayName);
    if (paramBits & 4)
        text.replace(QStringLiteral("[message]"), noteContent);
    caret = 0;
    // This has to come after the other replacements, as names and message change the length of the
    // text before the comment and so the caret's position. A template without the placeholder
    // gives -1, which is raised to 0.
    if (paramBits & 8) {
        // The caret stands where the comment goes.
        caret = std::max<qsizetype>(0, text.indexOf(QStringLiteral("[comment]")));
        text.remove(QStringLiteral("[comment]"));
    }
    return text;
}

// Chooses the opening text of a reply from the note's first post. Without a server post id the
// note was written for a friend, so the person in ReplyTo is addressed. Otherwise the server's
// template is used if its rule asks for it, and a plain mention of the sender if not. FillFormat
// sets the caret for the template; the mentions put it at their end.
QString TfrmPvJNoteEditor::BuildReplyText(int& caret) const
{
    caret = 0;
    if (m_note.Posts.isEmpty())
        return QString();
    const TPvLkMicroBlogPostRec& post = m_note.Posts.first();
    const TPvLkMicroBlogServerInfoRec& server = m_publishSetting.ServerInfo;
    QString text;
    if (post.ServerPostId.isEmpty()) {
        text = Mention(server, post.ReplyTo.Username, post.ReplyTo.DisplayName);
    } else if (server.AdditionalInfo.ReplyRule.Flags & kReplyToStatus) {
        return FillFormat(server.AdditionalInfo.ReplyRule.Template, server.AdditionalInfo.ReplyRule.ParamBits, post, m_note.Content, caret);
    } else {
        text = Mention(server, post.Sender.Username, post.Sender.DisplayName);
    }
    caret = int(text.size());
    return text;
}

// The template is used when the post is itself a retweet or when the server wants it as the
// default. In the remaining cases the user starts with an empty comment.
QString TfrmPvJNoteEditor::BuildRetweetText(int& caret) const
{
    caret = 0;
    if (m_note.Posts.isEmpty())
        return QString();
    const TPvLkMicroBlogPostRec& post = m_note.Posts.first();
    const TPvJMicroblogRetweetRuleRec& rule = m_publishSetting.ServerInfo.AdditionalInfo.RetweetRule;
    if (rule.Flags & kRetweetDefaultEmpty)
        return QString();
    if (!post.Retweet.PostId.isEmpty() || (rule.Flags & kRetweetDefaultFormat))
        return FillFormat(rule.Template, rule.ParamBits, post, m_note.Content, caret);
    return QString();
}

// Type 0 counts the bytes of the text in the ANSI encoding, type 1 the UTF-16 units of the
// QString, so a character outside the basic plane counts as 2. An unknown type throws; Publish
// catches that, shows the message and sends nothing.
int TfrmPvJNoteEditor::MeasureLength(const QString& text, std::uint8_t countType)
{
    switch (countType) {
    case 0: return int(TPvLibUtils::TextToAnsi(text).size());
    case 1: return int(text.size());
    default: throw pv::Exception(QStringLiteral("Unsupported length count method."));
    }
}

bool TfrmPvJNoteEditor::SourceStatusShown() const
{
    return m_sourceShown;
}

// Sets up recipients, source status and opening text for a loaded note. EditingKind must already
// hold the wanted mode, and m_note must already be the loaded note, because the BuildReplyText,
// BuildRetweetText and showSourceStatus helpers read the member and not the parameter.
void TfrmPvJNoteEditor::loadPublishing(const TPvQjNoteInfoRec& note)
{
    // Reset first, so a note without posts does not keep the rules of the server used before. The
    // Build functions below read these rules, which is why the server info is fetched ahead of the
    // switch.
    m_publishSetting.ServerInfo = {};
    hideSourceStatus();
    if (note.Posts.isEmpty())
        return;
    const TPvLkMicroBlogPostRec& post = note.Posts.first();
    if (dmMicroBlogAccount)
        dmMicroBlogAccount->GetServerInfo(post.HostId, m_publishSetting.ServerInfo);
    const QString accountName = dmMicroBlogAccount ? dmMicroBlogAccount->GetAccountName(post.AccountId) : QString();
    // Answers and retweets go to people through the one account the post belongs to, unlike new
    // messages, whose recipients are accounts.
    const auto userMode = [&] {
        m_recipients.Clear();
        m_recipients.Mode = PvRecipientMode::Users;
        m_recipients.AccountId = post.AccountId;
        m_recipients.AccountName = accountName;
    };
    const auto replyRecipient = [&] {
        userMode();
        if (!post.ServerPostId.isEmpty()) {
            showSourceStatus();
            m_recipients.AddRecipient(post.Sender.Id, post.Sender.Username, pv::kDateTimeNotSet, post.Sender.UserId,
                                      post.Sender.DisplayName);
        } else {
            // A note written for a friend: the person it answers.
            m_recipients.AddRecipient(0, post.ReplyTo.Username, pv::kDateTimeNotSet, post.ReplyTo.UserId, post.ReplyTo.DisplayName);
        }
    };
    int caret = 0;
    switch (m_publishSetting.EditingKind) {
    case PvNoteEditKind::Retweet: {
        userMode();
        m_recipients.AddRecipient(post.Sender.Id, post.Sender.Username, pv::kDateTimeNotSet, post.Sender.UserId, post.Sender.DisplayName);
        showSourceStatus();
        // If the service takes no comment on a retweet, the memo is hidden and emptied, so no text
        // from an earlier note stays behind in it.
        const bool comment = m_publishSetting.ServerInfo.AdditionalInfo.RetweetRule.Flags & kRetweetCommentOnRetweet;
        cxmmContent->setVisible(comment);
        cxmmContent->setPlainText(comment ? BuildRetweetText(caret) : QString());
        break;
    }
    case PvNoteEditKind::Reply:
        replyRecipient();
        cxmmContent->setPlainText(BuildReplyText(caret));
        break;
    case PvNoteEditKind::PrivateMessage:
        replyRecipient();
        cxmmContent->clear();
        break;
    default:
        // Published before: the accounts it went to.
        m_recipients.Clear();
        m_recipients.Mode = PvRecipientMode::Accounts;
        for (const TPvLkMicroBlogPostRec& p : note.Posts) {
            const QString name = dmMicroBlogAccount ? dmMicroBlogAccount->GetAccountName(p.AccountId) : QString();
            m_recipients.AddRecipient(p.AccountId, name, pv::kDateTimeNotSet);
        }
        return;
    }
    QTextCursor cursor = cxmmContent->textCursor();
    // The document's character count includes the final paragraph mark, so the last valid position
    // is one less; an empty memo has count 1 and gets position 0. The clamp is needed because a
    // cursor does not move to a position outside the document.
    cursor.setPosition(std::clamp(caret, 0, int(cxmmContent->document()->characterCount() - 1)));
    cxmmContent->setTextCursor(cursor);
}

void TfrmPvJNoteEditor::showSourceStatus()
{
    if (m_note.Posts.isEmpty())
        return;
    // Works on a copy, so the HTML made up for display does not get into the note. Escaping makes
    // plain content show as written instead of being read as markup.
    TPvLkMicroBlogPostRec post = m_note.Posts.first();
    if (post.PostHTMLContent.isEmpty())
        post.PostHTMLContent = m_note.Content.toHtmlEscaped();
    try {
        if (!framStatusBrowser) {
            // The viewer is created on first use and kept for later notes. The unique_ptr holds it
            // until InitializeBrowser has succeeded: if that throws, the half-made widget is
            // deleted, framStatusBrowser stays null and the next call tries again. After release
            // the parent panel owns it.
            auto browser = std::make_unique<TframWebBrowser>(pnStatusBrowser);
            browser->setObjectName(QStringLiteral("framStatusBrowser"));
            browser->InitializeBrowser();
            framStatusBrowser = browser.release();
            pnStatusBrowser->layout()->addWidget(framStatusBrowser);
        }
        framStatusBrowser->ShowPost(post);
    } catch (const std::exception&) {
        // Without the viewer the answer is written all the same, without the status above it.
        return;
    }
    // Set only once the post is really displayed, since SetMode and ApplyMode use this flag to
    // decide on the retweet button and the panel.
    m_sourceShown = true;
    pnStatusBrowser->show();
}

void TfrmPvJNoteEditor::hideSourceStatus()
{
    m_sourceShown = false;
    if (framStatusBrowser)
        framStatusBrowser->ClearContent();
    pnStatusBrowser->hide();
}

// Switches the toolbar and recipient controls to a mode, then lets ApplyMode do the rest. Load the
// note first: for a reply or private message the offered modes depend on m_sourceShown. With a
// source they are 2 | 4 | 8 = 14, without one 4 | 8 = 12, which leaves out retweeting.
void TfrmPvJNoteEditor::SetMode(std::uint8_t kind)
{
    m_publishSetting.Mode = kind;
    QAction* buttons[] = {acTweet, acRetweet, acReply, acPrivateMessage};
    buttons[std::min<int>(kind, 3)]->setChecked(true);
    switch (kind) {
    case PvNoteEditKind::NewMessage: m_publishSetting.OfferedModes = 1 | 4 | 8; break;
    case PvNoteEditKind::Retweet: m_publishSetting.OfferedModes = 2 | 4 | 8; break;
    default: m_publishSetting.OfferedModes = m_sourceShown ? (2 | 4 | 8) : (4 | 8); break;
    }
    const int offered = m_publishSetting.OfferedModes;
    // Bit i of the offered modes belongs to button i. The second test hides a button that would be
    // the only choice.
    for (int i = 0; i < 4; ++i)
        m_modeButtons[i]->setVisible((offered & (1 << i)) && offered != (1 << i));
    const bool newMessage = kind == PvNoteEditKind::NewMessage;
    btnSendTo->setEnabled(newMessage);
    cxtedReceipient->setEnabled(newMessage);
    btnPinRecipient->setVisible(newMessage);
    ApplyMode(kind);
}

// Adapts the panels and recipients to the new mode. New messages hold accounts and the other modes
// hold users, so crossing that border in either direction clears the list, while moving between
// retweet, reply and private message keeps it.
void TfrmPvJNoteEditor::ApplyMode(std::uint8_t kind)
{
    const std::uint8_t previous = m_publishSetting.EditingKind;
    m_publishSetting.Mode = kind;
    cxmmContent->setVisible(true);
    switch (kind) {
    case PvNoteEditKind::NewMessage:
        pnStatusBrowser->hide();
        if (previous != PvNoteEditKind::NewMessage)
            ClearRecipients();
        else
            cxtedReceipient->setText(m_recipients.DisplayText);
        break;
    case PvNoteEditKind::Retweet:
        pnStatusBrowser->setVisible(m_sourceShown);
        cxmmContent->setVisible(m_publishSetting.ServerInfo.AdditionalInfo.RetweetRule.Flags & kRetweetCommentOnRetweet);
        if (previous != PvNoteEditKind::NewMessage)
            cxtedReceipient->setText(m_recipients.GetAccountText());
        else
            ClearRecipients();
        break;
    default:
        pnStatusBrowser->setVisible(m_sourceShown);
        if (previous != PvNoteEditKind::NewMessage)
            cxtedReceipient->setText(m_recipients.DisplayText);
        else
            ClearRecipients();
        break;
    }
    // Must stay last: until here EditingKind still names the mode being left, which the branches
    // above compare with.
    m_publishSetting.EditingKind = kind;
}

void TfrmPvJNoteEditor::ClearRecipients()
{
    m_recipients.Clear();
    cxtedReceipient->clear();
}

void TfrmPvJNoteEditor::updateRecipientBar()
{
    cxtedReceipient->setText(m_recipients.DisplayText);
}

// Lets the user choose accounts for a new message or people for a reply or private message, and
// returns false on cancel. A retweet is refused outright, so Publish stops there if a retweet has
// no recipient.
bool TfrmPvJNoteEditor::SelectRecipients(bool shareMode)
{
    const std::uint8_t kind = m_publishSetting.EditingKind;
    if (kind == PvNoteEditKind::Retweet)
        return false;
    QPointer<TfrmPvJWizardSelectRecipient> wizard = new TfrmPvJWizardSelectRecipient(this);
    std::int32_t interval = 0;
    bool ok = false;
    if (kind == PvNoteEditKind::NewMessage)
        ok = wizard->SelectAccounts(shareMode, m_recipients, true, interval);
    else
        ok = wizard->SelectUsers(shareMode, kind == PvNoteEditKind::PrivateMessage, kind == PvNoteEditKind::PrivateMessage, m_recipients);
    delete wizard.data();
    if (!ok)
        return false;
    // An interval belongs to new messages only; resetting it keeps a value chosen earlier from
    // reaching the hub with a reply or private message.
    m_publishSetting.Interval = kind == PvNoteEditKind::NewMessage ? interval : 0;
    updateRecipientBar();
    if (kind == PvNoteEditKind::Reply && !m_recipients.Recipients.isEmpty())
        cxmmContent->setPlainText(QStringLiteral("@") + m_recipients.Recipients.first().Name + QStringLiteral(" ") + cxmmContent->toPlainText());
    return true;
}

// Completes one target from BuildPublishTargets with the current note and the post it answers. The
// fields not touched here stay as the target had them, so a private message keeps the target's
// ReplyTo.
TPvLkQeTaskPublisMicroBlogStatusRec TfrmPvJNoteEditor::statusFor(const TPvLkQeTaskPublisMicroBlogStatusRec& target) const
{
    TPvLkQeTaskPublisMicroBlogStatusRec status = target;
    status.Note = BuildNote();
    status.StatusText = status.Note.Content;
    if (m_note.Posts.isEmpty())
        return status;
    const TPvLkMicroBlogPostRec& post = m_note.Posts.first();
    switch (m_publishSetting.EditingKind) {
    case PvNoteEditKind::Reply:
        status.ReplyTo.UserId = post.Sender.UserId;
        status.ReplyTo.Username = post.Sender.Username;
        status.ReplyTo.DisplayName = post.Sender.DisplayName;
        status.ReplyTo.PostId = post.ServerPostId;
        // A note written for a friend answers that person, not a status.
        if (post.ServerPostId.isEmpty() && !target.ReplyTo.UserId.isEmpty())
            status.ReplyTo = target.ReplyTo;
        break;
    case PvNoteEditKind::Retweet:
        status.ReplyTo = {};
        // A retweet of a retweet points at the original: if post "20" retweets "10", the id sent
        // is "10". Only a post that is not a retweet gives its own id.
        status.ReplyTo.PostId = post.Retweet.PostId.isEmpty() ? post.ServerPostId : post.Retweet.PostId;
        break;
    default: break;
    }
    return status;
}

// Runs the whole flow: check the account, save, ask for recipients, build and measure the
// statuses, then hand them to the hub. Each early return before the hub call leaves the editor
// usable, as the controls are not locked until SetPublishing(true).
void TfrmPvJNoteEditor::Publish()
{
    if (m_publishing)
        return;
    if (!dmMicroBlogAccount || !dmMicroBlogAccount->HasAccounts()) {
        if (AskYesNo(QStringLiteral("You have not yet set up your microblog account. Do you want to set up now?"), this) == kMrYes &&
            Services().RunMicroBlogAccountSetup)
            Services().RunMicroBlogAccountSetup();
        return;
    }
    if (!dmQeTaskManager)
        return;
    const pv::HourglassCursor hourglass;
    if (m_note.Id == 0)
        m_note.OwnNote = true;
    // Saving comes before the hub call because jobs and form messages are matched to this window
    // by m_note.Id, and HandleFormMessage ignores everything while that is 0.
    if (!Save())
        return;
    if (m_recipients.IsEmpty() && !SelectRecipients(true))
        return;

    // This text is only measured; what is sent comes from BuildNote by way of statusFor.
    const QString text = countedText(*cxmmContent);
    TPvLkQeTaskPublisMicroBlogStatusArray targets;
    int nowCount = 0;
    bool asImage = false;
    const std::uint8_t hubKind = HubStatusKind(m_publishSetting.EditingKind);
    if (!BuildPublishTargets(m_recipients, hubKind, targets, nowCount, asImage))
        return;
    QStringList tooLongText, tooLongImage;
    TPvLkQeTaskPublisMicroBlogStatusArray statuses;
    try {
        for (const TPvLkQeTaskPublisMicroBlogStatusRec& target : targets) {
            TPvLkMicroBlogServerInfoRec server;
            dmMicroBlogAccount->GetAccountServerInfo(target.AccountId, server);
            const TPvLkMicroBlogServerAdditionalInfoRec& limits = server.AdditionalInfo;
            // A limit of 0 or less means no check, and a text exactly at the limit passes.
            // Accounts that are too long are sorted by whether the service takes pictures, as only
            // those can be offered the image way out.
            if (limits.ContentLimit > 0 && MeasureLength(text, limits.LengthCountType) > limits.ContentLimit) {
                const QString line = QStringLiteral("\"%1\" account only supports up to %2 characters.")
                                         .arg(dmMicroBlogAccount->GetAccountName(target.AccountId))
                                         .arg(limits.ContentLimit);
                (limits.PictureSupported ? tooLongImage : tooLongText) << line;
            }
            // Accounts over the limit are added as well, so answering Yes or No below goes on with
            // the full list and does not drop them.
            statuses.append(statusFor(target));
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        return;
    }
    if (!tooLongText.isEmpty() &&
        AskYesNo(tooLongText.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") +
                     QStringLiteral("You may try to shorten your message or don't select these accounts for publishing."),
                 this) != kMrYes)
        return;
    bool asText = false;
    if (!tooLongImage.isEmpty()) {
        const int answer = AskYesNoCancel(
            tooLongImage.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") +
                QStringLiteral("You may try to shorten your message or publish your message as an image. Do you want to publish your "
                               "message as an image? \r\n(Note: If part of your message comprises a long URL, then most likely you "
                               "may be able to publish your message as text without any problem.)\r\n\r\nClick \"Yes\" if you "
                               "want to publish your message as an image.\r\nClick \"No\" if you want to publish your message as "
                               "text.\r\nClick \"Cancel\" to cancel this action and shorten your message."),
            1, this);
        if (answer != kMrYes && answer != kMrNo)
            return;
        asText = answer == kMrNo;
    }

    // Only statuses going out now are waited for: scheduled ones end long after this window.
    m_processed = 0;
    m_failures = 0;
    m_expected = nowCount;
    m_doneByMessage.clear();
    m_failedByMessage.clear();
    m_doneByJob.clear();
    m_failedByJob.clear();
    m_watchedJobs.clear();
    m_endedJobs.clear();
    // The window is locked before the hub is called, because reports that arrive while
    // m_publishing is false are thrown away.
    if (nowCount > 0) {
        SetPublishing(true);
        pbPublish->setMaximum(nowCount);
    }
    m_collectJobs = true;
    try {
        dmQeTaskManager->PublishMicroBlogStatuses(statuses, m_publishSetting.Interval, asText ? 1 : 0, 0);
    } catch (const std::exception& e) {
        m_collectJobs = false;
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        // What the hub took before it failed goes on; the window does not wait for it.
        m_failures = std::max(m_failures, 1);
        if (m_publishing)
            FinishPublishing();
        return;
    }
    m_collectJobs = false;
    // With scheduled statuses only, no report is awaited, so the chosen action after publishing
    // runs at once.
    if (nowCount == 0)
        FinishPublishing();
}

// Takes the reports sent as form messages: wParam is the note's id, lParam the account's. A failed
// status also counts as done, since the progress has to reach its end either way.
void TfrmPvJNoteEditor::HandleFormMessage(int msg, qintptr wParam, qintptr lParam)
{
    if (msg != FORMS_MB_PUBLISHED && msg != FORMS_MB_PUBLISH_FAILED)
        return;
    if (!m_publishing || m_note.Id == 0 || wParam != m_note.Id)
        return;
    const auto account = static_cast<std::int32_t>(lParam);
    ++m_doneByMessage[account];
    if (msg == FORMS_MB_PUBLISH_FAILED)
        ++m_failedByMessage[account];
    countFinished();
}

bool TfrmPvJNoteEditor::event(QEvent* event)
{
    if (event->type() == TPvJFormMessageEvent::EventType()) {
        const auto* message = static_cast<TPvJFormMessageEvent*>(event);
        HandleFormMessage(message->Msg, message->WParam, message->LParam);
        return true;
    }
    return TfrmTask::event(event);
}

// The second source of reports, the job observer. A job may change several times after its end, so
// m_endedJobs makes sure it is counted once. TargetId has to be the same account id as in the form
// messages, or sumMax could not merge the two counts.
void TfrmPvJNoteEditor::observerTaskChanged(const TPvJQeTaskTaskInfoRec& job)
{
    if (!m_publishing || job.SourceId != m_note.Id || !m_watchedJobs.contains(job.JobId) || m_endedJobs.contains(job.JobId))
        return;
    if (job.Status != kJobSucceeded && job.Status != kJobFailed && job.Status != kJobAborted)
        return;
    m_endedJobs.insert(job.JobId);
    ++m_doneByJob[job.TargetId];
    if (job.Status != kJobSucceeded)
        ++m_failedByJob[job.TargetId];
    countFinished();
}

// Recomputes the totals from both sources after each report. With 2 statuses expected, a message
// for account 5 and a job for the same account give 1; a later report for account 8 gives 2 and
// ends the run.
void TfrmPvJNoteEditor::countFinished()
{
    m_processed = sumMax(m_doneByMessage, m_doneByJob);
    m_failures = sumMax(m_failedByMessage, m_failedByJob);
    pbPublish->setValue(std::min(m_processed, pbPublish->maximum()));
    if (m_processed >= m_expected)
        FinishPublishing();
}

// Any failure keeps the editor and its text as they are. The closed flag tells the caller that the
// window is going away and its controls should be left alone.
void TfrmPvJNoteEditor::afterPublishing(bool& closed)
{
    closed = false;
    if (m_failures > 0)
        return;
    const TPvQjActionAfterPublish action =
        PvAmbrel && PvAmbrel->AppOptions() ? PvAmbrel->AppOptions()->GetActionAfterPublish() : TPvQjActionAfterPublish::None;
    switch (action) {
    case TPvQjActionAfterPublish::CloseEditor:
        closed = true;
        close();
        break;
    case TPvQjActionAfterPublish::ClearEditor: ClearEditor(); break;
    default: break;
    }
}

void TfrmPvJNoteEditor::FinishPublishing()
{
    bool closed = false;
    afterPublishing(closed);
    if (closed)
        return;
    // Follows afterPublishing because ClearEditor may change EditingKind, from which SetPublishing
    // works out the Send To controls. It precedes setFocus because a disabled memo takes no focus;
    // the memo may also be hidden for a retweet without comment.
    SetPublishing(false);
    if (cxmmContent->isVisible())
        cxmmContent->setFocus();
}

void TfrmPvJNoteEditor::SetPublishing(bool publishing)
{
    m_publishing = publishing;
    const bool on = !publishing;
    dxribNoteEditor->setEnabled(on);
    btnPressEnterPublish->setEnabled(on);
    dxnbNoteInfo->setEnabled(on);
    acMarkImportant->setEnabled(on);
    acPublish->setEnabled(on);
    // Saving comes back only if there are unsaved changes, not merely because publishing ended.
    acSave->setEnabled(on && m_modified);
    cxmmContent->setEnabled(on);
    // Send To and the recipient box belong to new messages only.
    const bool newMessage = m_publishSetting.EditingKind == PvNoteEditKind::NewMessage;
    btnSendTo->setEnabled(on && newMessage);
    btnPinRecipient->setEnabled(on);
    cxtedReceipient->setEnabled(on && newMessage);
    pbPublish->setVisible(publishing);
    if (!publishing)
        pbPublish->setValue(0);
}

void TfrmPvJNoteEditor::ClearEditor()
{
    // Pinned recipients survive the clearing. isHidden tests the button's own state, while
    // isVisible would also be false when just a parent is hidden.
    if (!(!btnPinRecipient->isHidden() && btnPinRecipient->isChecked()))
        ClearRecipients();
    TPvQjNoteInfoRec note;
    note.Priority = m_note.Priority;
    note.OwnNote = m_note.OwnNote;
    // Set before SetMode so that ApplyMode sees no change of mode; coming from a reply it would
    // otherwise clear the pinned recipients.
    m_publishSetting.EditingKind = PvNoteEditKind::NewMessage;
    LoadNote(note);
    updateWindowIcon();
    SetMode(PvNoteEditKind::NewMessage);
    cxtedReceipient->setText(m_recipients.DisplayText);
}

// Publishes on Enter or on Ctrl+Enter, depending on the option, and returns true when it has used
// the event. The press is only noted and the release publishes, so a release without a matching
// press does nothing.
bool TfrmPvJNoteEditor::publishKeyFilter(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Enter on the number pad carries the keypad modifier; without removing it that key would
        // match neither case.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((m_pressEnterPublish && mods == Qt::NoModifier) || (!m_pressEnterPublish && mods == Qt::ControlModifier)) {
            m_enterPressed = true;
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyRelease && m_enterPressed) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Modifiers are not checked again here, as Ctrl may be let go before Enter.
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        m_enterPressed = false;
        Publish();
        return true;
    }
    return false;
}
