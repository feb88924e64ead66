// The account picker over the shared list tree of a real database's accounts: ticks by click and
// key, times through the real "Time To Publish" dialog, the clear button, the views of the ticked
// accounts and of one account for a user, and the centred set-up prompt that opens the account wizard.
#include "MicroBlogWizardFixture.h"

#include "microblog_ui/framMicroblogAccount.h"
#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "task_hub/frmPvJDlgSetScheduleTime.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

namespace mbpicker {

// The schedule dialog's choices: apply mode (0 current, 1 all but scheduled, 2 all), interval.
struct DialogChoice {
    int mode = 0;
    int interval = 0;
    // Split into the dialog's separate date and time editors when the answer is given.
    QDateTime when;
    // False presses Cancel before any of the other choices is entered.
    bool ok = true;
};

// Drives a real TframMicroblogAccount with mouse and keyboard and then reads the result from the
// shared list table, not from the grid. Ticks and times are stored in that table's account rows,
// so a check there shows what other users of the list would see. Three stored accounts are the
// usual starting point.
class AccountPicker : public mbwizard::MicroBlogWizardFixture {
protected:
    void SetUp() override
    {
        MicroBlogWizardFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here before the database is used.
        if (HasFatalFailure())
            return;
        TPvLkMicroBlogServerInfoRec known;
        accounts->GetServerInfo(mbwizard::kJiwai, known);
        // The provider is added only if the lookup did not return it, so a database that already
        // knows it does not get it a second time.
        if (known.ServiceCode != mbwizard::kJiwai) {
            TPvLkMicroBlogServerInfoRec jiwai;
            jiwai.ServiceCode = mbwizard::kJiwai;
            jiwai.Name = QStringLiteral("Jiwai");
            accounts->AddProvider(jiwai);
        }
        // Read during SetUp, which is why a derived fixture has to clear the flag before calling
        // this one.
        if (!withAccounts)
            return;
        alpha = storeAccount(QStringLiteral("Alpha"), QStringLiteral("alpha"));
        bravo = storeAccount(QStringLiteral("Bravo"), QStringLiteral("bravo"));
        charlie = storeAccount(QStringLiteral("Charlie"), QStringLiteral("charlie"));
    }

    // The frame gets a fixed size and is really shown, because the clicks below are aimed at cell
    // positions on screen.
    std::unique_ptr<TframMicroblogAccount> makeFrame()
    {
        auto frame = std::make_unique<TframMicroblogAccount>();
        frame->resize(480, 240);
        frame->show();
        // Attached after show(), so the recorded counts start with what the test itself does.
        frame->OnSelectionChanged = [this](int count) { selectionCounts << count; };
        // Lets pending show and layout events run before a test asks for cell rectangles.
        QApplication::processEvents();
        return frame;
    }

    static QPoint cell(TframMicroblogAccount& frame, std::int32_t account, int column)
    {
        // The row is looked up again for each call because the picker's views show different sets
        // of accounts. The column must be visible, as a hidden one has no usable rectangle.
        const int row = frame.Model()->rowOfAccount(account);
        // ASSERT_GE cannot be used in a function that returns a value, so a missing row is
        // reported and the function continues.
        EXPECT_GE(row, 0) << account;
        return frame.Grid()->visualRect(frame.Model()->index(row, column)).center();
    }
    static void click(TframMicroblogAccount& frame, std::int32_t account, int column)
    {
        // visualRect gives viewport coordinates, and an item view receives its mouse events there,
        // so the click goes to the viewport and not to the grid.
        QTest::mouseClick(frame.Grid()->viewport(), Qt::LeftButton, {}, cell(frame, account, column));
    }

    // The tree's row of the account, whatever the picker shows.
    pv::DataRecord node(std::int32_t account) const
    {
        // Both the id and the node type must match, so a node of another type with the same number
        // is not mistaken for the account.
        const auto row = list->cdsMicroBlogListTable->findRow(QStringLiteral("Id;MicroBlogListType"),
                                                              {pv::DataValue(account), pv::DataValue(PvMicroBlogListType::Account)});
        EXPECT_TRUE(row.has_value()) << account;
        return list->cdsMicroBlogListTable->record(row.value_or(pv::kNoRow));
    }
    bool ticked(std::int32_t account) const { return node(account).asBoolean(QStringLiteral("Selection")); }
    pv::TDateTime timeOf(std::int32_t account) const
    {
        const pv::DataRecord r = node(account);
        // A null field is turned into kDateTimeNotSet, so tests can use isDateTimeSet for an
        // unscheduled account.
        return r.isNull(QStringLiteral("ScheduleTime")) ? pv::kDateTimeNotSet : r.asFloat(QStringLiteral("ScheduleTime"));
    }
    QString shownTime(std::int32_t account) const { return node(account).asString(QStringLiteral("DisplayScheduleInfo")); }

    // Answers the next "Time To Publish" dialog; tells whether one came up.
    std::shared_ptr<bool> answerScheduleDialog(const DialogChoice& choice)
    {
        // Shared with the callback, which runs after this function has returned. Arm the answer
        // before the action that opens the dialog, then read the flag once that action is over.
        auto seen = std::make_shared<bool>(false);
        uitest::whenModal([choice, seen](QWidget* w) {
            auto* dialog = dynamic_cast<TfrmPvJDlgSetScheduleTime*>(w);
            // Another modal window leaves the flag false, and the test's check of it fails.
            if (!dialog)
                return;
            *seen = true;
            if (!choice.ok) {
                dialog->btnCancel->click();
                return;
            }
            (choice.mode == 0 ? dialog->rbCurrentOnly : dialog->rbApplyAll)->setChecked(true);
            // Modes 1 and 2 both choose rbApplyAll; this box is what separates them.
            dialog->cbSkipScheduled->setChecked(choice.mode == 1);
            // An interval of 0 leaves the box unticked, giving one common time.
            dialog->cbAddInterval->setChecked(choice.interval > 0);
            dialog->edInterval->setText(QString::number(choice.interval));
            dialog->deDate->setDate(choice.when.date());
            dialog->teTime->setTime(choice.when.time());
            dialog->btnOk->click();
        });
        return seen;
    }

    // Using tomorrow keeps the time in the future at whatever hour the tests run.
    static QDateTime tomorrowAt(int hour, int minute) { return QDateTime(QDate::currentDate().addDays(1), QTime(hour, minute)); }

    bool withAccounts = true;
    std::int32_t alpha = 0, bravo = 0, charlie = 0;
    // Receives the count from each OnSelectionChanged call, so tests can check how often the
    // picker notified as well as the final number.
    QList<int> selectionCounts;
};

// A schedule belongs to a tick: ticking starts without a time, and removing the tick removes the
// time.
TEST_F(AccountPicker, ClicksTickAndUntickingDropsTheTime)
{
    auto frame = makeFrame();
    EXPECT_FALSE(frame->NoAccountPanel()->isVisible());
    EXPECT_EQ(frame->Model()->rowCount(), 3); // account nodes only
    EXPECT_TRUE(frame->Grid()->isColumnHidden(TframMicroblogAccount::colSelection));

    // without selection mode a click only focuses; a double-click names the account
    QList<std::int32_t> doubleClicked;
    frame->OnAccountDblClick = [&](std::int32_t id) { doubleClicked << id; };
    click(*frame, bravo, TframMicroblogAccount::colAccount);
    EXPECT_FALSE(ticked(bravo));
    EXPECT_EQ(frame->GetFocusedId(), bravo);
    QTest::mouseDClick(frame->Grid()->viewport(), Qt::LeftButton, {}, cell(*frame, charlie, TframMicroblogAccount::colAccount));
    EXPECT_EQ(doubleClicked, QList<std::int32_t>{charlie});

    // From here on a click anywhere in the row toggles the tick; the test uses the account, check
    // box and icon columns in turn.
    frame->SetSelectionMode(true);
    EXPECT_FALSE(frame->Grid()->isColumnHidden(TframMicroblogAccount::colSelection));
    click(*frame, bravo, TframMicroblogAccount::colAccount);
    EXPECT_TRUE(ticked(bravo));
    EXPECT_FALSE(pv::isDateTimeSet(timeOf(bravo))); // ticking sets no time
    EXPECT_EQ(shownTime(bravo), QStringLiteral("Publish Now"));
    click(*frame, alpha, TframMicroblogAccount::colSelection);
    EXPECT_TRUE(ticked(alpha));
    EXPECT_EQ(frame->GetSelectedCount(), 2);
    EXPECT_EQ(frame->Model()->index(frame->Model()->rowOfAccount(alpha), TframMicroblogAccount::colSelection).data(Qt::CheckStateRole),
              QVariant(Qt::Checked));

    // a time, then unticking drops it, by click and by the space key alike
    ASSERT_TRUE(frame->LocateAccount(bravo));
    // SetSchedule is given no account and works on the current one, hence the LocateAccount before
    // it.
    frame->Controller()->SetSchedule(pv::fromQDateTime(tomorrowAt(9, 0)));
    ASSERT_TRUE(pv::isDateTimeSet(timeOf(bravo)));
    click(*frame, bravo, TframMicroblogAccount::colIcon);
    EXPECT_FALSE(ticked(bravo));
    EXPECT_FALSE(pv::isDateTimeSet(timeOf(bravo)));
    EXPECT_EQ(shownTime(bravo), QStringLiteral("Publish Now"));

    ASSERT_TRUE(frame->LocateAccount(alpha));
    frame->Controller()->SetSchedule(pv::fromQDateTime(tomorrowAt(9, 0)));
    frame->Grid()->setFocus();
    // The key press goes to the grid itself, unlike the mouse events, and toggles the located row.
    QTest::keyClick(frame->Grid(), Qt::Key_Space);
    EXPECT_FALSE(ticked(alpha));
    EXPECT_FALSE(pv::isDateTimeSet(timeOf(alpha)));
    // Bravo ticked gives 1, alpha ticked 2, bravo unticked 1, alpha unticked 0. The clicks made
    // before selection mode and the two SetSchedule calls added no entry.
    EXPECT_EQ(selectionCounts, (QList<int>{1, 2, 1, 0}));

    frame->SelectAll();
    EXPECT_TRUE(ticked(alpha) && ticked(bravo) && ticked(charlie));
    frame->UnselectAll();
    EXPECT_FALSE(ticked(alpha) || ticked(bravo) || ticked(charlie));
    // Skips the four earlier entries. Ticking three accounts together reports once with 3, not
    // three times.
    EXPECT_EQ(selectionCounts.mid(4), (QList<int>{3, 0}));
}

TEST_F(AccountPicker, ClearingAnUnsetScheduleTellsAndChangesNothing)
{
    auto frame = makeFrame();
    // The clear button is one of the schedule columns, so they have to be visible before it can be
    // clicked.
    frame->SetScheduleColumnsVisible(true);
    // SetTargets ticks both accounts and stores their times in one step, and reports a single
    // count of 2.
    frame->SetTargets({{alpha, pv::kDateTimeNotSet}, {bravo, pv::fromQDateTime(tomorrowAt(8, 30))}});
    const pv::TDateTime bravoTime = timeOf(bravo);
    EXPECT_EQ(shownTime(bravo), pv::DateTimeToStr(bravoTime));
    EXPECT_EQ(selectionCounts, QList<int>{2});

    // Alpha is ticked but has no time, so the button has nothing to clear: the user is told, and
    // neither alpha's tick nor bravo's time may change.
    click(*frame, alpha, TframMicroblogAccount::colClearSchedule);
    EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("Schedule for this blog has already been cancelled.")});
    EXPECT_TRUE(ticked(alpha));
    EXPECT_FALSE(pv::isDateTimeSet(timeOf(alpha)));
    EXPECT_EQ(shownTime(alpha), QStringLiteral("Publish Now"));
    EXPECT_EQ(timeOf(bravo), bravoTime);

    click(*frame, bravo, TframMicroblogAccount::colClearSchedule);
    // The total is still the one message from alpha's click.
    EXPECT_EQ(asked.size(), 1u); // a set time is simply cleared
    // Clearing a time keeps the tick, whereas unticking drops both.
    EXPECT_TRUE(ticked(bravo));
    EXPECT_FALSE(pv::isDateTimeSet(timeOf(bravo)));
    EXPECT_EQ(shownTime(bravo), QStringLiteral("Publish Now"));
}

// Runs the dialog's choices one after another on the same frame; bravo's 10:00 from the first step
// is what the third step has to skip.
TEST_F(AccountPicker, TheSetButtonAppliesTheDialogsTimes)
{
    auto frame = makeFrame();
    frame->SetScheduleColumnsVisible(true);
    const QDateTime when = tomorrowAt(10, 0);
    const pv::TDateTime t = pv::fromQDateTime(when);

    // the current account only
    auto seen = answerScheduleDialog({0, 0, when});
    // The click returns only when the modal dialog has closed, so the result can be read straight
    // away.
    click(*frame, bravo, TframMicroblogAccount::colSetSchedule);
    EXPECT_TRUE(*seen);
    // Times are floating-point values that have passed through the dialog's editors, so they are
    // compared with a small tolerance.
    EXPECT_NEAR(timeOf(bravo), t, 1e-6);
    EXPECT_FALSE(pv::isDateTimeSet(timeOf(alpha)));

    // Cancel changes nothing
    seen = answerScheduleDialog({2, 30, tomorrowAt(11, 0), false});
    // The choices behind this Cancel would schedule all accounts, so an unset alpha shows that
    // none of them was applied.
    click(*frame, alpha, TframMicroblogAccount::colSetSchedule);
    EXPECT_TRUE(*seen);
    EXPECT_FALSE(pv::isDateTimeSet(timeOf(alpha)));

    // every account but those scheduled, 30 minutes apart from the first handled
    seen = answerScheduleDialog({1, 30, tomorrowAt(12, 0)});
    click(*frame, alpha, TframMicroblogAccount::colSetSchedule);
    EXPECT_TRUE(*seen);
    const pv::TDateTime noon = pv::fromQDateTime(tomorrowAt(12, 0));
    EXPECT_NEAR(timeOf(alpha), noon, 1e-6);
    EXPECT_NEAR(timeOf(bravo), t, 1e-6); // kept
    // Skipped accounts use up no interval: alpha gets 12:00, bravo is passed over, and charlie
    // follows at 12:30, not 13:00.
    EXPECT_NEAR(timeOf(charlie), pv::IncMinute(noon, 30), 1e-6);
    EXPECT_EQ(shownTime(charlie), pv::DateTimeToStr(timeOf(charlie)));

    // the dialog opens at the row's own time
    auto opened = std::make_shared<QDateTime>();
    // This watcher reads the editors before touching them and then cancels, so it sees the
    // dialog's initial values and leaves charlie's time as it was.
    uitest::whenModal([opened](QWidget* w) {
        if (auto* dialog = dynamic_cast<TfrmPvJDlgSetScheduleTime*>(w)) {
            *opened = QDateTime(dialog->deDate->date(), dialog->teTime->time());
            dialog->btnCancel->click();
        }
    });
    ASSERT_TRUE(frame->LocateAccount(charlie));
    frame->EditSchedule();
    // Charlie's own 12:30 from the previous step, not the 12:00 last typed into the dialog.
    EXPECT_EQ(*opened, tomorrowAt(12, 30));
}

TEST_F(AccountPicker, SelectedAccountsAreAppendedOnlyWhenTicked)
{
    auto frame = makeFrame();
    TPvLkMicroBlogAccountSimpleInfoArray accounts;
    // An entry already in the array shows that GetSelectedAccounts appends: with nothing ticked it
    // must be the only one left.
    accounts.append({77, 2, QStringLiteral("held"), pv::kDateTimeNotSet});
    frame->GetSelectedAccounts(accounts);
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].AccountId, 77);

    const pv::TDateTime t = pv::fromQDateTime(tomorrowAt(7, 15));
    // Charlie is named first on purpose; the results still come back with alpha before charlie.
    frame->SetTargets({{charlie, t}, {alpha, pv::kDateTimeNotSet}});
    // Called again on the same array, so the two ticked accounts follow the held entry and make
    // three.
    frame->GetSelectedAccounts(accounts);
    ASSERT_EQ(accounts.size(), 3);
    EXPECT_EQ(accounts[1].AccountId, alpha); // in the grid's order
    EXPECT_EQ(accounts[1].AccountName, QStringLiteral("Alpha"));
    EXPECT_EQ(accounts[1].HostId, mbwizard::kJiwai);
    EXPECT_FALSE(pv::isDateTimeSet(accounts[1].ScheduleTime));
    EXPECT_EQ(accounts[2].AccountId, charlie);
    // No dialog was involved here, so the time must come back exactly.
    EXPECT_EQ(accounts[2].ScheduleTime, t);

    // the ticked accounts with their times, then one account for a user
    frame->ShowSelectedWithSchedule();
    EXPECT_FALSE(frame->ShowsUser);
    // Alpha and charlie, the two ticked accounts.
    EXPECT_EQ(frame->Model()->rowCount(), 2);
    EXPECT_TRUE(frame->ScheduleColumnsVisible());
    EXPECT_FALSE(frame->Grid()->isColumnHidden(TframMicroblogAccount::colAccount));

    // Bravo is not ticked, which shows that this view depends on the id passed in and not on the
    // selection.
    frame->ShowAccountForUser(bravo, QStringLiteral("Display bob"));
    EXPECT_TRUE(frame->ShowsUser);
    // Fatal, because the cell of row 0 is read below.
    ASSERT_EQ(frame->Model()->rowCount(), 1);
    EXPECT_EQ(frame->GetFocusedId(), bravo);
    EXPECT_TRUE(frame->Grid()->isColumnHidden(TframMicroblogAccount::colAccount));
    EXPECT_FALSE(frame->Grid()->isColumnHidden(TframMicroblogAccount::colUserAtAccount));
    // The given display name, an @, and the account's name.
    EXPECT_EQ(frame->Model()->index(0, TframMicroblogAccount::colUserAtAccount).data().toString(), QStringLiteral("Display bob@Bravo"));

    TPvLkMicroBlogAccountHostInfoInfoRec host;
    // Filled from the focused account, which the one-account view set to bravo.
    frame->GetCurrentAccountHostInfo(host);
    EXPECT_EQ(host.AccountId, bravo);
    EXPECT_EQ(host.AccountName, QStringLiteral("Bravo"));
    EXPECT_EQ(host.ServerInfo.ServiceCode, mbwizard::kJiwai);

    frame->ShowAccounts();
    EXPECT_EQ(frame->Model()->rowCount(), 3);
    EXPECT_FALSE(frame->ScheduleColumnsVisible());

    // the picks were for this picker only
    frame.reset();
    // The table outlives the frame, so destroying the picker has to take its ticks and times out
    // of the shared rows.
    EXPECT_FALSE(ticked(alpha) || ticked(charlie));
    EXPECT_FALSE(pv::isDateTimeSet(timeOf(charlie)));
}

// The same fixture with no stored account, the state in which the picker shows its set-up prompt.
class AccountPickerWithoutAccounts : public AccountPicker {
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which stores the three accounts unless the flag is
        // false.
        withAccounts = false;
        AccountPicker::SetUp();
    }
};

TEST_F(AccountPickerWithoutAccounts, ThePromptStaysCentredAndGoesWithTheFirstAccount)
{
    auto frame = makeFrame();
    QFrame* panel = frame->NoAccountPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(frame->NoAccountLabel()->text(), QStringLiteral("Set up Microblog."));
    EXPECT_EQ(frame->SetupButton()->text(), QStringLiteral("&Setup"));
    // The sizes mix even and odd values, and the last one leaves exactly 101 by 103 pixels free
    // around the panel. That size is computed before the loop resizes anything.
    for (const QSize size : {QSize(480, 240), QSize(301, 157), QSize(900, 180), QSize(panel->width() + 101, panel->height() + 103)}) {
        frame->resize(size);
        QApplication::processEvents();
        const QRect r = panel->geometry();
        const int freeWidth = frame->width() - r.width();
        const int freeHeight = frame->height() - r.height();
        EXPECT_EQ(frame->size(), size);
        // The right margin minus the left margin. An odd remainder cannot be halved: with 101 free
        // pixels the margins are 50 and 51, so a difference of 1 is allowed.
        EXPECT_LE(std::abs((freeWidth - r.left()) - r.left()), 1) << size.width();
        EXPECT_LE(std::abs((freeHeight - r.top()) - r.top()), 1) << size.height();
    }

    // The account is stored while the frame is open, so the panel must disappear and the row
    // appear without a new frame.
    storeAccount(QStringLiteral("First"), QStringLiteral("first"));
    QApplication::processEvents();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(frame->Model()->rowCount(), 1);
}

// Whether the account wizard came up modally while trigger ran (it is closed again).
bool accountWizardCameUp(const std::function<void()>& trigger)
{
    // First records that some modal window came up, second that it was the account wizard. The
    // pair is shared because the watcher may still be running after this function's own code has
    // moved on.
    auto state = std::make_shared<std::pair<bool, bool>>(false, false);
    uitest::whenModal([state](QWidget* w) {
        state->first = true;
        if (auto* wizard = qobject_cast<TfrmPvJWizardMicroBlogAccount*>(w)) {
            state->second = true;
            // Closing it here is what lets a blocking trigger return; reject() is virtual, so a
            // wizard's own version would still run.
            static_cast<QDialog*>(wizard)->reject();
        }
    });
    trigger();
    // a wizard that never came up leaves the watcher running: wait for its last try
    for (int i = 0; i < 3000 && !state->first; ++i)
        QTest::qWait(5);
    // A different modal window sets first but not second, which gives false without waiting. With
    // no window at all the loop above ends after 3000 rounds of 5 ms, about 15 seconds.
    return state->second;
}

// The wizard is first opened directly, as a probe. If it does not show even then, the button
// cannot be judged and the test is skipped.
TEST_F(AccountPickerWithoutAccounts, SetupOpensTheAccountWizard)
{
    // the account wizard's own run of a new account (mode 1) must show it for "&Setup" to
    if (!accountWizardCameUp([] { ShowMicroBlogAccountWizard(1, 0); }))
        GTEST_SKIP() << "the account wizard does not show itself for a new account";
    uitest::flushDeletes();
    auto frame = makeFrame();
    EXPECT_TRUE(accountWizardCameUp([&] { QTest::mouseClick(frame->SetupButton(), Qt::LeftButton); }));
}

} // namespace mbpicker
