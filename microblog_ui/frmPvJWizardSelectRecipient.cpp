/*
 * Runs a modal wizard that asks where a message goes and copies the answer into the caller's info
 * once the user confirms. SelectAccounts and SelectUsers store the mode of the run, enter the
 * account page and block in Execute; DoNextPage and DoBackPage then choose the following page from
 * PageMode, the schedule checkbox and the current selection. Account modes can go from accounts to
 * the schedule, user modes pass through the user search first. A single account picker,
 * framAccount, serves both the account page and the schedule page and is moved between them, so
 * entering either page has to set up its host and view again.
 */
#include "microblog_ui/frmPvJWizardSelectRecipient.h"
#include "microblog_ui/PvJMicroBlogWizardPages.h"

#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "microblog_ui/framMicroblogFriendCard.h"
#include "platform/Exception.h"
#include "task_hub/frmPvJDlgSetScheduleTime.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace pv::selectrecipient {

// Account modes show this when nothing is ticked, and user modes show it when no account has the
// focus.
const QString kNoAccountTicked = QStringLiteral("Specify the microblog accounts to publish the status.");
const QString kNoUserSelected = QStringLiteral("Specify the microblog user to send the message.");

QPixmap clockPixmap()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x50, 0x90), 1.5));
    p.setBrush(Qt::white);
    // The circle is 13 wide with a 1.5 inset, so 1.5 + 13 + 1.5 fills the 16 pixels and its centre
    // is 1.5 + 6.5 = 8, where both hands start. The pen reaches 0.75 beyond the outline and so
    // stays inside the pixmap.
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.drawLine(QPointF(8, 8), QPointF(8, 4));
    p.drawLine(QPointF(8, 8), QPointF(11, 9));
    return pixmap;
}

// Empty when the options can't be reached or the setting is missing or blank; enterAccountPage
// hides the link in that case. The setting is read on each call, so a click uses the value of that
// moment.
QString howToAddress()
{
    if (!PvAmbrel || !PvAmbrel->AppOptions())
        return {};
    return PvAmbrel->AppOptions()->ReadString(QStringLiteral("Services"), QStringLiteral("MicroBlogHowToAddress"), QString()).trimmed();
}

} // namespace pv::selectrecipient


QString TfrmPvJWizardSelectRecipient::StartText()
{
    return QStringLiteral("Start typing to shortlist the user list or type * to show all users");
}

QString TfrmPvJWizardSelectRecipient::NoUserText(bool directMessage)
{
    return QStringLiteral("No user is available for %1").arg(directMessage ? QStringLiteral("Direct Message") : QStringLiteral("Reply"));
}

// Builds the three pages and wires the signals, but leaves the mode to SelectAccounts or
// SelectUsers. The friend card is not made here, so framFriendCard stays null until makeFriendCard
// runs.
TfrmPvJWizardSelectRecipient::TfrmPvJWizardSelectRecipient(QWidget* parent) : TfrmPvQjWizard(parent)
{
    setObjectName(QStringLiteral("frmPvJWizardSelectRecipient"));
    // the caller reads the picker after the modal run and frees the wizard
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(tr("Send To"));
    resize(520, 440);

    // ---- page 0: accounts
    QWidget* page0 = Page(kPageAccount);
    auto* accountLayout = new QVBoxLayout(page0);
    pnlAccount = new QWidget(page0);
    pnlAccount->setObjectName(QStringLiteral("pnlAccount"));
    // The host needs a layout of its own, because placePicker adds the picker through
    // host->layout().
    auto* accountHost = new QVBoxLayout(pnlAccount);
    accountHost->setContentsMargins(0, 0, 0, 0);
    accountLayout->addWidget(pnlAccount, 1);
    pnlAccountActions = new QWidget(page0);
    auto* actions = new QHBoxLayout(pnlAccountActions);
    actions->setContentsMargins(0, 0, 0, 0);
    imgSchedule = new QLabel(pnlAccountActions);
    imgSchedule->setObjectName(QStringLiteral("imgSchedule"));
    imgSchedule->setPixmap(pv::selectrecipient::clockPixmap());
    cbScheduleAccount = new QCheckBox(tr("Schedule time to publish"), pnlAccountActions);
    cbScheduleAccount->setObjectName(QStringLiteral("cbScheduleAccount"));
    btnAction = new QPushButton(tr("&Action"), pnlAccountActions);
    btnAction->setObjectName(QStringLiteral("btnAction"));
    // An auto-default button in a dialog can take the Enter key, which would open this menu
    // instead of moving the wizard on.
    btnAction->setAutoDefault(false);
    pmAction = new QMenu(btnAction);
    acSelectAll = pmAction->addAction(tr("&Select All"));
    acUnselectAll = pmAction->addAction(tr("&Unselect All"));
    btnAction->setMenu(pmAction);
    actions->addWidget(imgSchedule);
    actions->addWidget(cbScheduleAccount);
    actions->addStretch(1);
    actions->addWidget(btnAction);
    // the picker ends 6 pixels above the row
    accountLayout->setSpacing(6);
    accountLayout->addWidget(pnlAccountActions);
    lblHowTo = new QLabel(page0);
    lblHowTo->setObjectName(QStringLiteral("lblHowTo"));
    lblHowTo->setTextFormat(Qt::RichText);
    lblHowTo->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(tr("How to blog on Twitter").toHtmlEscaped()));
    // QLabel emits linkActivated only while it does not open links itself. The "#" in the text
    // merely makes it a link; the real address is looked up in the handler.
    lblHowTo->setOpenExternalLinks(false);
    accountLayout->addWidget(lblHowTo);
    connect(lblHowTo, &QLabel::linkActivated, this, [] { pv::openOutsideLink(pv::selectrecipient::howToAddress()); });

    framAccount = new TframMicroblogAccount(pnlAccount);
    framAccount->OwnerForm = this;
    accountHost->addWidget(framAccount);
    // The id passed by the picker is not needed: accountDoubleClicked goes by the active page and
    // the picker's own state.
    framAccount->OnAccountDblClick = [this](std::int32_t) { accountDoubleClicked(); };

    // ---- page 1: users
    cxtsSelectUser = new QWidget();
    cxtsSelectUser->setObjectName(QStringLiteral("cxtsSelectUser"));
    // Pages are added in the order of the kPage constants, users before schedule; ShowPage and
    // IsActivePage are given those constants.
    AddPage(cxtsSelectUser);
    auto* userLayout = new QVBoxLayout(cxtsSelectUser);
    auto* recipientRow = new QHBoxLayout;
    lblRecipient = new QLabel(tr("Recipient:"), cxtsSelectUser);
    edRecipient = new QLineEdit(cxtsSelectUser);
    edRecipient->setObjectName(QStringLiteral("edRecipient"));
    lblRecipient->setBuddy(edRecipient);
    recipientRow->addWidget(lblRecipient);
    recipientRow->addWidget(edRecipient, 1);
    userLayout->addLayout(recipientRow);
    // An empty slot between the recipient row and the checkbox. makeFriendCard fills it later, and
    // the stretch of 1 gives the card the spare height.
    lyCard = new QVBoxLayout;
    userLayout->addLayout(lyCard, 1);
    cbScheduleUser = new QCheckBox(tr("Schedule time to publish"), cxtsSelectUser);
    cbScheduleUser->setObjectName(QStringLiteral("cbScheduleUser"));
    userLayout->addWidget(cbScheduleUser);
    // textChanged also fires when code changes the text, so code that resets the field without
    // wanting a search has to block the signal, as enterUserPage does.
    connect(edRecipient, &QLineEdit::textChanged, this, [this](const QString& text) { searchUsers(text); });

    // ---- page 2: schedule
    cxtsSchedule = new QWidget();
    cxtsSchedule->setObjectName(QStringLiteral("cxtsSchedule"));
    AddPage(cxtsSchedule);
    auto* scheduleLayout = new QVBoxLayout(cxtsSchedule);
    pcSchedule = new QTabWidget(cxtsSchedule);
    pcSchedule->setObjectName(QStringLiteral("pcSchedule"));
    scheduleLayout->addWidget(pcSchedule);
    tsTimeToPublish = new QWidget();
    auto* timeLayout = new QVBoxLayout(tsTimeToPublish);
    pnlSchedulePicker = new QWidget(tsTimeToPublish);
    auto* schedulePickerHost = new QVBoxLayout(pnlSchedulePicker);
    schedulePickerHost->setContentsMargins(0, 0, 0, 0);
    timeLayout->addWidget(pnlSchedulePicker, 1);
    lblScheduleTip = new QLabel(tr("To achieve desired effect, Larkspan must be running at the time of schedule."), tsTimeToPublish);
    lblScheduleTip->setWordWrap(true);
    timeLayout->addWidget(lblScheduleTip);
    pcSchedule->addTab(tsTimeToPublish, tr("Time To Publish"));

    tsInterval = new QWidget();
    auto* intervalLayout = new QVBoxLayout(tsInterval);
    cbInterval = new QCheckBox(tr("Set interval for subsequent message"), tsInterval);
    cbInterval->setObjectName(QStringLiteral("cbInterval"));
    intervalLayout->addWidget(cbInterval);
    gbInterval = new QGroupBox(tsInterval);
    auto* intervalRow = new QHBoxLayout(gbInterval);
    lblInterval = new QLabel(tr("Interval for subsequent messages:"), gbInterval);
    seInterval = new TPvJDigitsSpinEdit(gbInterval);
    seInterval->setObjectName(QStringLiteral("seInterval"));
    // The limits come from the schedule time dialog's constants, so a change there applies here
    // too.
    seInterval->setRange(TfrmPvJDlgSetScheduleTime::kMinInterval, TfrmPvJDlgSetScheduleTime::kMaxInterval);
    // A starting value in minutes. SelectAccounts ignores it unless both cbInterval and the
    // schedule checkbox are ticked.
    seInterval->setValue(60);
    lblMinutes = new QLabel(tr("minutes"), gbInterval);
    intervalRow->addWidget(lblInterval);
    intervalRow->addWidget(seInterval);
    intervalRow->addWidget(lblMinutes);
    intervalRow->addStretch(1);
    intervalLayout->addWidget(gbInterval);
    lblIntervalTip = new QLabel(
        tr("If you want to publish multiple messages to specified microblogs, you may set the interval for each message here. For instance, "
           "publishing 3 messages to microblog A with the \"Time to Publish\" at 1:00 pm and an interval of 60 minutes means the second "
           "message would be published at 2:00 pm and the third message at 3:00 pm."),
        tsInterval);
    lblIntervalTip->setWordWrap(true);
    intervalLayout->addWidget(lblIntervalTip);
    intervalLayout->addStretch(1);
    pcSchedule->addTab(tsInterval, tr("Message Interval"));
    // The checkbox starts unticked and emits no toggled signal for that, so the row is brought
    // into line by hand.
    intervalToggled(false);

    connect(cbInterval, &QCheckBox::toggled, this, [this](bool on) { intervalToggled(on); });
    connect(cbScheduleAccount, &QCheckBox::toggled, this, [this](bool on) { scheduleToggled(on); });
    connect(cbScheduleUser, &QCheckBox::toggled, this, [this](bool on) { scheduleToggled(on); });
    connect(acSelectAll, &QAction::triggered, this, [this] { framAccount->SelectAll(); });
    connect(acUnselectAll, &QAction::triggered, this, [this] { framAccount->UnselectAll(); });
    // Next can also be called for from code or a shortcut, so the handler checks for itself that
    // the action is enabled and visible before it moves on. Back does the same.
    connect(acNext, &QAction::triggered, this, [this] {
        if (acNext->isEnabled() && acNext->isVisible())
            GoNext();
    });
    connect(acBack, &QAction::triggered, this, [this] {
        if (acBack->isEnabled() && acBack->isVisible())
            GoBack();
    });
    connect(acCancel, &QAction::triggered, this, [this] { CloseWithCancel(); });
    InitThemeClient();
}

TfrmPvJWizardSelectRecipient::~TfrmPvJWizardSelectRecipient() = default;

// Whether this run goes on to the schedule page and keeps times. Each scheduling mode reads its
// own checkbox; kAccounts and kUsers give false even if a box has stayed ticked.
bool TfrmPvJWizardSelectRecipient::scheduling() const
{
    if (PageMode == kAccountsWithSchedule)
        return cbScheduleAccount->isChecked();
    if (PageMode == kUsersWithSchedule)
        return cbScheduleUser->isChecked();
    return false;
}

QString TfrmPvJWizardSelectRecipient::finalCaption() const
{
    return ShareMode ? tr("&Share") : tr("&OK");
}

// Moves the one picker into the given page's host, together with its ticks and times. The host
// must already have a layout. Does nothing when the picker is there already, for instance on the
// first entry to the account page.
void TfrmPvJWizardSelectRecipient::placePicker(QWidget* host)
{
    if (framAccount->parentWidget() == host)
        return;
    framAccount->setParent(host);
    host->layout()->addWidget(framAccount);
    // Setting a new parent hides a widget in Qt, so without this the picker would be missing from
    // the page.
    framAccount->show();
}

// The checkbox lies outside the group box, so it stays usable while the row is greyed out.
void TfrmPvJWizardSelectRecipient::intervalToggled(bool on)
{
    gbInterval->setEnabled(on);
    lblInterval->setEnabled(on);
    seInterval->setEnabled(on);
    lblMinutes->setEnabled(on);
}

// With the schedule ticked another page follows, without it the same button ends the wizard, and
// the caption has to say so at once. In user modes the account page is left alone, because the
// user page follows it either way.
void TfrmPvJWizardSelectRecipient::scheduleToggled(bool on)
{
    const bool relevant = (IsActivePage(kPageAccount) && accountModes()) || IsActivePage(kPageUser);
    if (relevant)
        SetNextCaption(0, on ? tr("&Next") : finalCaption());
}

// Called by SelectUsers before its first page is shown. In account runs the card is never made,
// which is why searchUsers and updateUserNext test the pointer.
void TfrmPvJWizardSelectRecipient::makeFriendCard()
{
    if (framFriendCard)
        return;
    framFriendCard = new TframMicroblogFriendCard(cxtsSelectUser, true);
    framFriendCard->setObjectName(QStringLiteral("framFriendCard"));
    framFriendCard->SetEmptyText(StartText());
    framFriendCard->SetCardStyle(1);
    framFriendCard->SetBorder(true);
    framFriendCard->SetMultiSelect(false);
    // A double click selects the row and acts as Next. It is ignored while Next is disabled or
    // another page is active.
    framFriendCard->OnCellDoubleClick = [this](TframMicroblogFriendCard* card, const TPvJFriendCardCellInfo& cell) {
        if (!IsActivePage(kPageUser) || !acNext->isEnabled())
            return;
        // the double-clicked card is the one chosen
        QAbstractItemView* grid = card->Grid();
        // DoNextPage reads the selection, not the current row, so the clicked row has to become
        // both. The row is checked against the model first, since a row outside it has no valid
        // index.
        if (grid->model() && cell.Row >= 0 && cell.Row < grid->model()->rowCount())
            grid->selectionModel()->setCurrentIndex(grid->model()->index(cell.Row, 0), QItemSelectionModel::ClearAndSelect);
        GoNext();
    };
    lyCard->addWidget(framFriendCard);
}

// ---- runs

bool TfrmPvJWizardSelectRecipient::SelectAccounts(bool shareMode, TPvJSelectedRecipientInfo& info, bool allowSchedule,
                                                  std::int32_t& intervalMinutes)
{
    // The mode comes first: scheduling(), accountModes() and the captions set by enterAccountPage
    // depend on it.
    ShareMode = shareMode;
    DirectMessage = false;
    PageMode = allowSchedule ? kAccountsWithSchedule : kAccounts;
    // the info's recipients are accounts only in account mode
    TPvJAccountWithScheduleInfoArray preset;
    // For an info in user mode the preset stays empty and the picker starts with no targets.
    if (info.Mode == PvRecipientMode::Accounts)
        info.GetAccountsWithSchedule(preset);
    framAccount->SetTargets(preset);
    framAccount->GoFirst();
    // One preset time is enough to start with the box ticked: of three accounts with a single time
    // among them, the box is on and the other two simply have no time yet. Without allowSchedule
    // it stays off.
    const bool anyTime = std::any_of(preset.cbegin(), preset.cend(), [](const TPvJAccountWithScheduleInfoRec& t) { return pv::isDateTimeSet(t.ScheduleTime); });
    cbScheduleAccount->setChecked(allowSchedule && anyTime);
    // Has to follow setChecked, because the Next caption is taken from scheduling().
    enterAccountPage();
    // Blocks until the wizard closes. On cancel, info and intervalMinutes keep what the caller
    // passed in.
    if (!Execute())
        return false;

    const bool timed = scheduling();
    // The interval counts only together with a schedule: with 60 entered and cbInterval ticked but
    // the schedule box off, the caller gets 0.
    intervalMinutes = timed && cbInterval->isChecked() ? seInterval->value() : 0;
    TPvLkMicroBlogAccountSimpleInfoArray accounts;
    framAccount->GetSelectedAccounts(accounts);
    info.Mode = PvRecipientMode::Accounts;
    info.Clear();
    // An account can still carry a time from the preset or from a visit to the schedule page after
    // the box was unticked. Such a time is dropped here, so the recipient goes out as not
    // scheduled.
    for (const TPvLkMicroBlogAccountSimpleInfoRec& account : accounts)
        info.AddRecipient(account.AccountId, account.AccountName, timed ? account.ScheduleTime : pv::kDateTimeNotSet);
    return true;
}

bool TfrmPvJWizardSelectRecipient::SelectUsers(bool shareMode, bool directMessage, bool withSchedule, TPvJSelectedRecipientInfo& info)
{
    ShareMode = shareMode;
    DirectMessage = directMessage;
    PageMode = withSchedule ? kUsersWithSchedule : kUsers;
    // The card must exist before the user page is entered, since enterUserPage uses it without a
    // check.
    makeFriendCard();
    framAccount->SetTargets({});
    // An id of 0 means no account was given. An id the picker can't locate falls back to the first
    // account in the same way.
    if (info.AccountId == 0 || !framAccount->LocateAccount(info.AccountId))
        framAccount->GoFirst();
    // Times of an earlier selection are not taken over in user modes, so scheduling starts off.
    cbScheduleUser->setChecked(false);
    enterAccountPage();
    if (!Execute())
        return false;

    TPvLkMicroBlogAccountSimpleInfoRec account;
    framAccount->GetCurrentAccountInfo(account);
    // The time belongs to the account row of the picker, so the users added below all get the same
    // one.
    const pv::TDateTime time = scheduling() ? account.ScheduleTime : pv::kDateTimeNotSet;
    TPvLkMicroBlogFriendArray users;
    framFriendCard->GetSelectedFriends(users);
    info.Mode = PvRecipientMode::Users;
    info.Clear();
    info.AccountId = account.AccountId;
    info.AccountName = account.AccountName;
    for (const TPvLkMicroBlogFriendRec& user : users)
        info.AddRecipient(user.Id, user.Username, time, user.ServerUserId, user.DisplayName);
    return true;
}

// ---- pages

void TfrmPvJWizardSelectRecipient::enterAccountPage()
{
    // Coming back from the schedule page, the picker still sits in that page's host and shows that
    // page's view. Host, view, selection mode and columns are therefore set again on each entry.
    placePicker(pnlAccount);
    framAccount->ShowAccounts();
    // Account modes work with ticked accounts; user modes go by the focused one.
    framAccount->SetSelectionMode(accountModes());
    framAccount->SetScheduleColumnsVisible(PageMode == kAccountsWithSchedule);
    const bool scheduleControls = PageMode == kAccountsWithSchedule;
    imgSchedule->setVisible(scheduleControls);
    cbScheduleAccount->setVisible(scheduleControls);
    btnAction->setVisible(scheduleControls);
    pnlAccountActions->setVisible(scheduleControls);
    // Without a configured address the link would have nothing to open.
    lblHowTo->setVisible(!pv::selectrecipient::howToAddress().isEmpty());

    TPvQjPageInfoRec info;
    info.PageIndex = kPageAccount;
    info.Title = tr("Select Miroblog Account");
    info.Description = tr("Specify the microblog accounts to publish the status");
    info.BackButton = PvQjWizardButton(false, 0, tr("&Back"));
    // In user modes this page is never the last, so the caption does not depend on the schedule.
    if (!accountModes())
        info.NextButton = PvQjWizardButton(true, 0, tr("&Next"));
    else
        info.NextButton = PvQjWizardButton(true, 0, scheduling() ? tr("&Next") : finalCaption());
    info.CancelButton = PvQjWizardButton(true, 0, tr("&Cancel"));
    info.FocusControl = framAccount->Grid();
    ShowPage(info);
}

void TfrmPvJWizardSelectRecipient::enterUserPage(bool reset)
{
    // Reset is true when arriving from the account page, where another account may have been
    // chosen: the search text, the found users and HostInfo start over. Coming back from the
    // schedule page it is false, so the text and the selected user are kept.
    if (reset) {
        {
            // Without the blocker, clear() would run searchUsers through textChanged while
            // HostInfo still describes the previous account. The lines below empty the card
            // themselves.
            const QSignalBlocker quiet(edRecipient);
            edRecipient->clear();
        }
        framFriendCard->ClearFriends();
        framFriendCard->SetEmptyText(StartText());
        // searchUsers and enterSchedulePage take the account from HostInfo, so it has to be loaded
        // before the user can type.
        framAccount->GetCurrentAccountHostInfo(HostInfo);
    }
    cbScheduleUser->setVisible(PageMode == kUsersWithSchedule);
    TPvQjPageInfoRec info;
    info.PageIndex = kPageUser;
    info.Title = tr("Select Recipient");
    info.Description = tr("Specify the microblog user to send the message");
    info.BackButton = PvQjWizardButton(true, 0, tr("&Back"));
    info.NextButton = PvQjWizardButton(true, 0, scheduling() ? tr("&Next") : tr("&OK"));
    info.CancelButton = PvQjWizardButton(true, 0, tr("&Cancel"));
    info.FocusControl = edRecipient;
    ShowPage(info);
    // Must come after ShowPage: it acts only when the user page is active, and the page info above
    // asks for an enabled Next, which an empty card has to turn off again.
    updateUserNext();
}

void TfrmPvJWizardSelectRecipient::enterSchedulePage()
{
    placePicker(pnlSchedulePicker);
    framAccount->SetSelectionMode(false);
    // Account modes show the ticked accounts for their times. User modes show the one account
    // along with the recipient's display name.
    if (accountModes()) {
        framAccount->ShowSelectedWithSchedule();
        framAccount->GoFirst();
    } else {
        TPvLkMicroBlogFriendRec user;
        framFriendCard->GetCurrentFriend(user);
        TPvLkMicroBlogFriendArray selected;
        framFriendCard->GetSelectedFriends(selected);
        // The selected user takes precedence; the current row merely fills in if nothing is
        // selected.
        if (!selected.isEmpty())
            user = selected.first();
        framAccount->ShowAccountForUser(HostInfo.AccountId, user.DisplayName);
    }
    // The tab control remembers its last tab, so a second visit would otherwise open on the
    // interval.
    pcSchedule->setCurrentWidget(tsTimeToPublish);
    TPvQjPageInfoRec info;
    info.PageIndex = kPageSchedule;
    info.Title = tr("Schedule Time To Publish");
    info.Description = tr("Schedule a time to publish to specified microblog");
    info.BackButton = PvQjWizardButton(true, 0, tr("&Back"));
    info.NextButton = PvQjWizardButton(true, 0, tr("&OK"));
    info.CancelButton = PvQjWizardButton(true, 0, tr("&Cancel"));
    info.FocusControl = framAccount->Grid();
    ShowPage(info);
}

void TfrmPvJWizardSelectRecipient::DoNextPage(int PageIndex, TPvQjPageInfoRec&)
{
    // Checks the page being left, then enters the next page or closes with OK. When a check fails,
    // a message is shown, the focus goes back to the list and the page stays. The page info
    // argument is unused because the enter methods pass their own to ShowPage.
    switch (PageIndex) {
    case kPageAccount:
        if (!accountModes()) {
            // The focused account is the chosen one here, and an id of 0 means there is none.
            if (framAccount->GetFocusedId() == 0) {
                ShowInfoMessage(pv::selectrecipient::kNoAccountTicked, this);
                framAccount->FocusGrid();
                return;
            }
            enterUserPage(true);
        } else if (framAccount->GetSelectedCount() == 0) {
            ShowInfoMessage(pv::selectrecipient::kNoAccountTicked, this);
            framAccount->FocusGrid();
        } else if (scheduling()) {
            enterSchedulePage();
        } else {
            CloseWithOk();
        }
        return;
    case kPageUser: {
        TPvLkMicroBlogFriendArray users;
        // Next is enabled as soon as the card holds users, which does not mean that one of them is
        // selected.
        framFriendCard->GetSelectedFriends(users);
        if (users.isEmpty()) {
            ShowInfoMessage(pv::selectrecipient::kNoUserSelected, this);
            framFriendCard->FocusGrid();
        } else if (scheduling()) {
            enterSchedulePage();
        } else {
            CloseWithOk();
        }
        return;
    }
    case kPageSchedule:
        // Nothing is required on this page. The times are read from the picker by SelectAccounts
        // or SelectUsers once Execute returns.
        CloseWithOk();
        return;
    default:
        return;
    }
}

void TfrmPvJWizardSelectRecipient::DoBackPage(int PageIndex, TPvQjPageInfoRec&)
{
    // The schedule page can be reached from two pages, and the picker's ShowsUser tells which one
    // to return to. Going back from users to accounts gives up the search, since the next
    // enterUserPage resets it.
    if (PageIndex == kPageUser)
        enterAccountPage();
    else if (PageIndex == kPageSchedule && framAccount->ShowsUser)
        enterUserPage(false);
    else if (PageIndex == kPageSchedule)
        enterAccountPage();
}

void TfrmPvJWizardSelectRecipient::accountDoubleClicked()
{
    // On the schedule page a double click edits the time, and on the account page of a user mode
    // it acts as Next. In account modes it does nothing there, as several accounts may be ticked.
    if (IsActivePage(kPageSchedule))
        framAccount->EditSchedule();
    else if (IsActivePage(kPageAccount) && !accountModes())
        GoNext();
}

// ---- users

void TfrmPvJWizardSelectRecipient::searchUsers(const QString& text)
{
    if (!framFriendCard)
        return;
    // Blank text brings back the prompt instead of searching. Other text, including "*", is passed
    // to FindFriends untrimmed.
    if (text.trimmed().isEmpty()) {
        framFriendCard->ClearFriends();
        framFriendCard->SetEmptyText(StartText());
    } else {
        // a direct message may go to any stored user of the service where the service allows it
        const bool all = DirectMessage && HostInfo.ServerInfo.AdditionalInfo.PrivateMessageRecipient == 1;
        bool found = false;
        // This runs inside a Qt signal handler, and exceptions must not pass through Qt's event
        // loop. After a failure found is still false, so the card is emptied and then shows the
        // no-user text.
        try {
            found = framFriendCard->FindFriends(HostInfo.AccountId, text, all);
        } catch (const pv::Exception& e) {
            framFriendCard->ClearFriends();
            ShowErrorMessage(e.message(), this);
        }
        if (!found)
            framFriendCard->SetEmptyText(NoUserText(DirectMessage));
    }
    // Runs after a hit, a miss and an error alike, so Next follows what the card now holds.
    updateUserNext();
}

void TfrmPvJWizardSelectRecipient::updateUserNext()
{
    // acNext is shared by the pages, so its state is touched only while the user page is active.
    if (IsActivePage(kPageUser))
        acNext->setEnabled(framFriendCard && !framFriendCard->IsEmpty());
}
