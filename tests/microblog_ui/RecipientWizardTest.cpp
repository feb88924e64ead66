// The "Send To" wizard driven offscreen over a real database's accounts and users: accounts with
// times through the real "Time To Publish" dialog and an interval, a preset pick shared without a
// schedule, users found by typing and picked by double-click for a reply, a scheduled direct message.
#include "MicroBlogWizardFixture.h"

#include "microblog_ui/dmMicroBlogFriends.h"
#include "microblog_ui/framMicroblogFriendCard.h"
#include "platform/data/DataCursor.h"
#include "microblog_ui/frmPvJWizardSelectRecipient.h"
#include "platform/data/DataTable.h"
#include "task_hub/frmPvJDlgSetScheduleTime.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

namespace mbrecipient {

using Wizard = TfrmPvJWizardSelectRecipient;

// Each test starts with three stored accounts of one service and drives the wizard through its own
// controls. A test passes its steps to run together with the call that opens the wizard, and
// checks the returned info once the wizard has closed.
class RecipientWizard : public mbwizard::MicroBlogWizardFixture {
protected:
    void SetUp() override
    {
        MicroBlogWizardFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function only. Without this check
        // storeAccount would go on to use an account module that was not created.
        if (HasFatalFailure())
            return;
        knowJiwai();
        alpha = storeAccount(QStringLiteral("Alpha"), QStringLiteral("alpha"));
        bravo = storeAccount(QStringLiteral("Bravo"), QStringLiteral("bravo"));
        charlie = storeAccount(QStringLiteral("Charlie"), QStringLiteral("charlie"));
    }

    // The service's rules as the runtime gives them: a direct message may go to any stored user.
    void knowJiwai()
    {
        TPvLkMicroBlogServerInfoRec known;
        accounts->GetServerInfo(mbwizard::kJiwai, known);
        // A service that the module already knows keeps its own entry and is not added a second
        // time.
        if (known.ServiceCode == mbwizard::kJiwai)
            return;
        TPvLkMicroBlogServerInfoRec jiwai;
        jiwai.ServiceCode = mbwizard::kJiwai;
        jiwai.Name = QStringLiteral("Jiwai");
        jiwai.AdditionalInfo.PrivateMessageRecipient = 1;
        accounts->AddProvider(jiwai);
    }

    // Writes straight to the store and not through the account module. The returned id is the one
    // the tests expect in Recipients, and the server id is made from the name, so "zed" becomes
    // "srv-zed".
    std::int32_t addUser(std::int32_t account, const QString& name, const QString& display)
    {
        TPvLkMicroBlogFriendRec u;
        u.ServerUserId = QStringLiteral("srv-") + name;
        u.Username = name;
        u.DisplayName = display;
        TPvQjExecResultRec r;
        const std::int32_t id = db->MicroBlogAccount()->SaveFriend(account, PvMicroBlogFriendKind::Following, u, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return id;
    }

    // Runs one of the wizard's selections; drive acts on the shown wizard and should end it (else
    // Cancel is pressed).
    template <class Select>
    bool run(Wizard& wizard, const std::function<void(Wizard&)>& drive, Select select)
    {
        // The selection call does not return until the wizard has closed, so the driver has to be
        // registered before select is called. The guarded pointer keeps it from touching a wizard
        // that no longer exists, and a different modal window is left alone.
        QPointer<Wizard> shown = &wizard;
        uitest::whenModal([shown, drive](QWidget* w) {
            if (!shown || w != shown.data())
                return;
            drive(*shown);
            // A failed ASSERT inside drive leaves only the lambda, with the wizard still open and
            // select still waiting. Pressing Cancel closes it, and the limit of ten keeps a wizard
            // that refuses to close from looping here for good. A wizard that drive has already
            // finished is not visible, so the loop does nothing.
            for (int i = 0; i < 10 && shown && shown->isVisible(); ++i)
                shown->acCancel->trigger();
        });
        return select();
    }

    static QPoint pickerCell(Wizard& w, std::int32_t account, int column = TframMicroblogAccount::colAccount)
    {
        const int row = w.framAccount->Model()->rowOfAccount(account);
        // This only reports a missing account and goes on, because a function that returns a point
        // cannot use ASSERT.
        EXPECT_GE(row, 0) << account;
        // visualRect gives viewport coordinates, so the clicks have to be sent to the grid's
        // viewport and not to the grid itself.
        return w.framAccount->Grid()->visualRect(w.framAccount->Model()->index(row, column)).center();
    }
    static void clickAccount(Wizard& w, std::int32_t account)
    {
        // On the account page for publishing a click ticks the row; where one sender is chosen for
        // a user, it moves the focus to that account.
        QTest::mouseClick(w.framAccount->Grid()->viewport(), Qt::LeftButton, {}, pickerCell(w, account));
    }

    // Answers the next "Time To Publish" dialog shown over the wizard.
    static void answerDialog(Wizard& w, int mode, int interval, const QDateTime& when)
    {
        // Has to be called before the click that opens the dialog, because that click returns only
        // when the dialog has closed. Mode 0 sets the time for the current row only and other
        // modes for all rows; mode 1 also skips rows that already have a time. So (2, 15, 10:00)
        // gives the first row 10:00 and the second 10:15, and (0, 0, 18:45) sets one row without
        // an interval.
        uitest::whenModal(
            [mode, interval, when](QWidget* m) {
                // Another modal window, such as a message box, is left alone.
                auto* dialog = dynamic_cast<TfrmPvJDlgSetScheduleTime*>(m);
                if (!dialog)
                    return;
                (mode == 0 ? dialog->rbCurrentOnly : dialog->rbApplyAll)->setChecked(true);
                dialog->cbSkipScheduled->setChecked(mode == 1);
                dialog->cbAddInterval->setChecked(interval > 0);
                dialog->edInterval->setText(QString::number(interval));
                dialog->deDate->setDate(when.date());
                dialog->teTime->setTime(when.time());
                dialog->btnOk->click();
            },
            &w);
    }

    QStringList cardNames(Wizard& w) const
    {
        QStringList out;
        // Reads the data behind the cards in its own order. The tests compare complete lists, so
        // the order of the search results counts too.
        pv::DataCursor c(*w.framFriendCard->Friends()->dsFriends(), true);
        for (c.first(); !c.eof(); c.next())
            out << c.asString(QStringLiteral("Username"));
        return out;
    }

    // A day ahead, so the time has not passed yet at whatever hour the test runs. Take the value
    // once and keep it: a second call after midnight would give another date.
    static QDateTime tomorrowAt(int hour, int minute) { return QDateTime(QDate::currentDate().addDays(1), QTime(hour, minute)); }

    std::int32_t alpha = 0, bravo = 0, charlie = 0;
};

// Walks the longest path through the account wizard: tick, schedule, go back, go on, and set an
// interval. The times and the interval are entered on two tabs of one page, and both have to come
// out.
TEST_F(RecipientWizard, AccountsWithTimesAndAnInterval)
{
    const QDateTime ten = tomorrowAt(10, 0);
    const pv::TDateTime t = pv::fromQDateTime(ten);
    Wizard wizard;
    TPvJSelectedRecipientInfo info;
    // A start value the wizard does not return here, so the 45 at the end must have been written
    // by it.
    std::int32_t interval = -1;
    const bool ok = run(
        wizard,
        [&](Wizard& w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Send To"));
            EXPECT_EQ(w.GetActivePageIndex(), Wizard::kPageAccount);
            EXPECT_EQ(w.lblPageMainTitle->text(), QStringLiteral("Select Miroblog Account"));
            EXPECT_FALSE(w.acBack->isEnabled());
            // The caption shows whether a page follows: &OK on the last one, &Next as soon as
            // ticking the schedule box adds another.
            EXPECT_EQ(w.acNext->text(), QStringLiteral("&OK"));
            EXPECT_TRUE(w.cbScheduleAccount->isVisible());
            EXPECT_TRUE(w.btnAction->isVisible());
            EXPECT_TRUE(w.framAccount->ScheduleColumnsVisible());
            EXPECT_FALSE(w.lblHowTo->isVisible()); // no address configured

            // nothing ticked: told, and the page stays
            w.acNext->trigger();
            // No answer was queued, so the box gets its default result and trigger returns at
            // once. Comparing the whole list also shows that only one box came up.
            EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("Specify the microblog accounts to publish the status.")});
            EXPECT_EQ(w.GetActivePageIndex(), Wizard::kPageAccount);
            EXPECT_TRUE(w.isVisible());

            // Bravo stays unticked, so the two rows on the schedule page show that only ticked
            // accounts are taken along.
            clickAccount(w, alpha);
            clickAccount(w, charlie);
            w.cbScheduleAccount->setChecked(true);
            EXPECT_EQ(w.acNext->text(), QStringLiteral("&Next"));
            w.acNext->trigger();
            // A failure here ends only the steps. run then cancels the wizard, and the check of ok
            // after the call stops the test.
            ASSERT_EQ(w.GetActivePageIndex(), Wizard::kPageSchedule);
            EXPECT_EQ(w.lblPageMainTitle->text(), QStringLiteral("Schedule Time To Publish"));
            EXPECT_EQ(w.acNext->text(), QStringLiteral("&OK"));
            EXPECT_EQ(w.acBack->text(), QStringLiteral("&Back"));
            EXPECT_TRUE(w.acBack->isEnabled());
            EXPECT_EQ(w.pcSchedule->currentWidget(), w.tsTimeToPublish);
            EXPECT_EQ(w.framAccount->Model()->rowCount(), 2); // the ticked ones
            EXPECT_FALSE(w.framAccount->SelectionMode());

            // a double-click opens the dialog: all of them, 15 minutes apart
            answerDialog(w, 2, 15, ten);
            QTest::mouseDClick(w.framAccount->Grid()->viewport(), Qt::LeftButton, {}, pickerCell(w, alpha));
            EXPECT_EQ(w.framAccount->Model()->index(w.framAccount->Model()->rowOfAccount(charlie), TframMicroblogAccount::colSchedule).data(),
                      QVariant(pv::DateTimeToStr(pv::IncMinute(t, 15))));

            // back and forth keeps the picks
            w.acBack->trigger();
            EXPECT_EQ(w.GetActivePageIndex(), Wizard::kPageAccount);
            // The account page lists all three accounts again, with alpha and charlie still
            // ticked. The times set before going back are checked in the returned info, as nothing
            // enters them again.
            EXPECT_EQ(w.framAccount->Model()->rowCount(), 3);
            w.acNext->trigger();
            ASSERT_EQ(w.GetActivePageIndex(), Wizard::kPageSchedule);

            // the interval: digits only, bounded
            w.pcSchedule->setCurrentWidget(w.tsInterval);
            EXPECT_FALSE(w.seInterval->isEnabled());
            w.cbInterval->setChecked(true);
            EXPECT_TRUE(w.seInterval->isEnabled());
            EXPECT_TRUE(w.lblMinutes->isEnabled());
            w.seInterval->setFocus();
            // The entries share one spin box, so each starts from the value the last one left.
            // Letters are dropped while typing: "abc" leaves the initial 60 as it was and "4x5"
            // becomes 45. A number that is too large drops to the maximum and 0 rises to the
            // minimum. The last entry is also the interval the wizard returns, so a new entry at
            // the end changes the result expected below.
            const struct {
                const char* typed;
                int value;
            } entries[] = {{"abc", 60}, {"10000000", TfrmPvJDlgSetScheduleTime::kMaxInterval}, {"0", TfrmPvJDlgSetScheduleTime::kMinInterval},
                           {"4x5", 45}};
            for (const auto& e : entries) {
                w.seInterval->selectAll();
                QTest::keyClicks(w.seInterval, QString::fromLatin1(e.typed));
                // Makes the spin box take over the typed text now, limits included, without the
                // focus having to leave it.
                w.seInterval->interpretText();
                EXPECT_EQ(w.seInterval->value(), e.value) << e.typed;
                EXPECT_EQ(w.seInterval->text(), QString::number(e.value)) << e.typed;
            }
            w.acNext->trigger();
        },
        [&] { return wizard.SelectAccounts(false, info, true, interval); });

    ASSERT_TRUE(ok);
    EXPECT_EQ(interval, 45);
    EXPECT_EQ(info.Mode, PvRecipientMode::Accounts);
    ASSERT_EQ(info.Recipients.size(), 2);
    EXPECT_EQ(info.Recipients[0].Id, alpha);
    // The tolerance is in days: 1e-6 of a day is about 0.09 seconds, enough to absorb rounding but
    // far less than the 15 minutes between the two accounts.
    EXPECT_NEAR(info.Recipients[0].ScheduleTime, t, 1e-6);
    EXPECT_EQ(info.Recipients[1].Id, charlie);
    EXPECT_NEAR(info.Recipients[1].ScheduleTime, pv::IncMinute(t, 15), 1e-6);
    EXPECT_EQ(info.DisplayText, QStringLiteral("\"Alpha\", \"Charlie\""));

    TPvLkQeTaskPublisMicroBlogStatusArray targets;
    int nowCount = -1;
    bool asImage = true;
    EXPECT_TRUE(BuildPublishTargets(info, PvHubStatusKind::New, targets, nowCount, asImage));
    // Both recipients have a time, so none of them is to be published at once.
    EXPECT_EQ(nowCount, 0);
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(targets[1].AccountId, charlie);
}

TEST_F(RecipientWizard, APresetPickSharedWithoutItsSchedule)
{
    // Stored before the wizard is created. The test above sets no address and expects the label to
    // be hidden.
    setOption(QStringLiteral("Services"), QStringLiteral("MicroBlogHowToAddress"), QStringLiteral("https://help.example.org/microblog"));
    TPvJSelectedRecipientInfo info;
    // The same info goes in as the preset and comes out as the result, so this time must be gone
    // from it after the call.
    info.AddRecipient(bravo, QStringLiteral("Bravo"), pv::fromQDateTime(tomorrowAt(9, 0)));
    std::int32_t interval = -1;
    {
        // Lives in a block of its own, so it is destroyed before the second wizard is created.
        Wizard wizard;
        const bool ok = run(
            wizard,
            [&](Wizard& w) {
                EXPECT_TRUE(w.cbScheduleAccount->isChecked()); // the preset has a time
                EXPECT_EQ(w.acNext->text(), QStringLiteral("&Next"));
                EXPECT_EQ(w.framAccount->GetSelectedCount(), 1);
                w.cbScheduleAccount->setChecked(false);
                // With the first argument of SelectAccounts set to true, the last page's button
                // reads &Share, where the test above has &OK. Unticking the schedule box removes
                // the page that &Next announced.
                EXPECT_EQ(w.acNext->text(), QStringLiteral("&Share"));

                w.acSelectAll->trigger();
                EXPECT_EQ(w.framAccount->GetSelectedCount(), 3);
                // This clears the preset tick as well, so bravo has to be clicked again to be the
                // only pick.
                w.acUnselectAll->trigger();
                EXPECT_EQ(w.framAccount->GetSelectedCount(), 0);
                clickAccount(w, bravo);

                ASSERT_TRUE(w.lblHowTo->isVisible());
                // The signal is sent directly, without having to hit the link text with the mouse.
                // The "#" is not what gets opened; the address comes from the option.
                emit w.lblHowTo->linkActivated(QStringLiteral("#"));
                EXPECT_EQ(opened, QStringList{QStringLiteral("https://help.example.org/microblog")});
                w.acNext->trigger();
            },
            [&] { return wizard.SelectAccounts(true, info, true, interval); });
        ASSERT_TRUE(ok);
    }
    // unticked "Schedule time to publish": published now, without an interval
    EXPECT_EQ(interval, 0);
    ASSERT_EQ(info.Recipients.size(), 1);
    EXPECT_EQ(info.Recipients[0].Id, bravo);
    EXPECT_FALSE(pv::isDateTimeSet(info.Recipients[0].ScheduleTime));

    // without a schedule there are no schedule controls; Cancel leaves the info as it was
    Wizard plain;
    // The info now holds bravo without a time and serves as the preset again. The click on alpha
    // changes the ticks in the wizard only, and Cancel must not carry that into the info.
    const bool cancelled = run(
        plain,
        [&](Wizard& w) {
            EXPECT_FALSE(w.cbScheduleAccount->isVisible());
            EXPECT_FALSE(w.btnAction->isVisible());
            EXPECT_FALSE(w.framAccount->ScheduleColumnsVisible());
            EXPECT_EQ(w.framAccount->GetSelectedCount(), 1); // preset again
            clickAccount(w, alpha);
            w.acCancel->trigger();
        },
        [&] { return plain.SelectAccounts(false, info, false, interval); });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(info.DisplayText, QStringLiteral("\"Bravo\""));
}

// For a reply only the users of the chosen account are offered. The names are picked so that each
// search below tells one matching rule from another.
TEST_F(RecipientWizard, UsersBySearchAndDoubleClickForAReply)
{
    addUser(bravo, QStringLiteral("anna"), QStringLiteral("Anna Lee"));
    // The underscore in the name shows that "_" is searched for as a plain character and not as a
    // wildcard.
    addUser(bravo, QStringLiteral("ben_x"), QStringLiteral("Ben"));
    // Only the display name holds the Chinese text, so finding it proves that both names are
    // searched.
    addUser(bravo, QStringLiteral("chen"), QStringLiteral("陈小明"));
    const std::int32_t zed = addUser(bravo, QStringLiteral("zed"), QStringLiteral("Zed"));
    // Belongs to alpha, so it must be missing even from the search for "*", which lists all four
    // users of bravo.
    addUser(alpha, QStringLiteral("stranger"), QStringLiteral("Someone Else"));

    Wizard wizard;
    TPvJSelectedRecipientInfo info;
    info.AccountId = bravo;
    const bool ok = run(
        wizard,
        [&](Wizard& w) {
            // The cards read through a module of their own inside the wizard. It needs the test's
            // store before the first search.
            w.framFriendCard->Friends()->Store = db->MicroBlogAccount();
            // The preset account id decides which row has the focus; without one it is the first
            // account, as the direct message test shows.
            EXPECT_EQ(w.framAccount->GetFocusedId(), bravo);
            EXPECT_FALSE(w.framAccount->SelectionMode());
            EXPECT_FALSE(w.cbScheduleAccount->isVisible());
            EXPECT_EQ(w.acNext->text(), QStringLiteral("&Next"));
            w.acNext->trigger();
            ASSERT_EQ(w.GetActivePageIndex(), Wizard::kPageUser);
            EXPECT_EQ(w.lblPageMainTitle->text(), QStringLiteral("Select Recipient"));
            EXPECT_EQ(w.HostInfo.AccountId, bravo);
            EXPECT_FALSE(w.cbScheduleUser->isVisible());
            EXPECT_EQ(w.framFriendCard->EmptyText(), Wizard::StartText());
            EXPECT_FALSE(w.acNext->isEnabled());

            // "%" finds nothing and "_" finds only ben_x, so neither works as a wildcard, while
            // "*" lists everyone. Blanks count as no search, and case is ignored. The results are
            // expected in the order of the user names.
            const struct {
                const char* text;
                QStringList names;
            } searches[] = {
                {"%", {}},
                {"_", {"ben_x"}},
                {"   ", {}},
                {"*", {"anna", "ben_x", "chen", "zed"}},
                {"陈", {"chen"}},
                {"ANNA", {"anna"}},
                {"z", {"zed"}},
            };
            for (const auto& s : searches) {
                w.edRecipient->setText(QString::fromUtf8(s.text));
                EXPECT_EQ(cardNames(w), s.names) << s.text;
                EXPECT_EQ(w.acNext->isEnabled(), !s.names.isEmpty()) << s.text;
                // An empty list can mean two things. After trimming, blanks leave nothing to
                // search for, so the starting hint is shown; "%" is a real search without a match
                // and gets the message that no user is available.
                if (s.names.isEmpty())
                    EXPECT_EQ(w.framFriendCard->EmptyText(),
                              QString::fromUtf8(s.text).trimmed().isEmpty() ? Wizard::StartText() : QStringLiteral("No user is available for Reply"))
                        << s.text;
            }

            // no user picked: told, and the page stays
            w.framFriendCard->ClearSelection();
            w.acNext->trigger();
            EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("Specify the microblog user to send the message.")});
            EXPECT_EQ(w.GetActivePageIndex(), Wizard::kPageUser);

            // The last search was "z", so zed is the only card and has index 0. The double-click
            // both picks the user and finishes the wizard, without Next being pressed.
            QTest::mouseDClick(w.framFriendCard->Grid()->viewport(), Qt::LeftButton, {}, w.framFriendCard->Grid()->lineRect(0, 2).center());
        },
        [&] { return wizard.SelectUsers(false, false, false, info); });

    ASSERT_TRUE(ok);
    EXPECT_EQ(info.Mode, PvRecipientMode::Users);
    EXPECT_EQ(info.AccountId, bravo);
    EXPECT_EQ(info.AccountName, QStringLiteral("Bravo"));
    ASSERT_EQ(info.Recipients.size(), 1);
    EXPECT_EQ(info.Recipients[0].Id, zed);
    // Name is the user name and DisplayName is kept apart from it. The text for the info is built
    // from the user name: zed@Bravo.
    EXPECT_EQ(info.Recipients[0].Name, QStringLiteral("zed"));
    EXPECT_EQ(info.Recipients[0].ServerUserId, QStringLiteral("srv-zed"));
    EXPECT_EQ(info.Recipients[0].DisplayName, QStringLiteral("Zed"));
    EXPECT_FALSE(pv::isDateTimeSet(info.Recipients[0].ScheduleTime));
    EXPECT_EQ(info.DisplayText, QStringLiteral("\"zed@Bravo\""));
}

// Goes through the three pages account, user and schedule, steps back once, and then makes the
// publish target from the result.
TEST_F(RecipientWizard, AScheduledDirectMessage)
{
    const std::int32_t anna = addUser(bravo, QStringLiteral("anna"), QStringLiteral("Anna Lee"));
    // Shares its beginning with anna but belongs to alpha, so "annab" can only match a user of the
    // account that was not chosen.
    addUser(alpha, QStringLiteral("annabel"), QStringLiteral("Annabel"));
    const QDateTime when = tomorrowAt(18, 45);

    Wizard wizard;
    TPvJSelectedRecipientInfo info;
    const bool ok = run(
        wizard,
        [&](Wizard& w) {
            w.framFriendCard->Friends()->Store = db->MicroBlogAccount();
            EXPECT_EQ(w.framAccount->GetFocusedId(), alpha); // the first account
            // Moves the focus from alpha to bravo, which becomes the account the message is sent
            // from.
            clickAccount(w, bravo);
            w.acNext->trigger();
            ASSERT_EQ(w.GetActivePageIndex(), Wizard::kPageUser);
            EXPECT_TRUE(w.cbScheduleUser->isVisible());
            EXPECT_EQ(w.acNext->text(), QStringLiteral("&OK"));

            // a direct message reaches every stored user of a service that allows it
            w.edRecipient->setText(QStringLiteral("annab"));
            // Found although bravo is the chosen account; a reply would be limited to bravo's own
            // users. The service's PrivateMessageRecipient setting allows this, and knowJiwai
            // supplies it where the service is not known yet.
            EXPECT_EQ(cardNames(w), QStringList{QStringLiteral("annabel")});
            w.edRecipient->setText(QStringLiteral("nobody"));
            EXPECT_EQ(w.framFriendCard->EmptyText(), QStringLiteral("No user is available for Direct Message"));
            // Matches Anna's display name regardless of case, and not "Annabel". It leaves anna
            // picked, so no card is clicked before going on.
            w.edRecipient->setText(QStringLiteral("anna lee"));
            ASSERT_EQ(cardNames(w), QStringList{QStringLiteral("anna")});

            // Ticking this adds the schedule page after the user page, so the button changes from
            // &OK to &Next.
            w.cbScheduleUser->setChecked(true);
            EXPECT_EQ(w.acNext->text(), QStringLiteral("&Next"));
            w.acNext->trigger();
            ASSERT_EQ(w.GetActivePageIndex(), Wizard::kPageSchedule);
            // The schedule page shows the account grid from the first page again, now with one row
            // for the user. That row uses the display name, Anna Lee@Bravo, while the text
            // returned in the info uses the user name, anna@Bravo.
            EXPECT_TRUE(w.framAccount->ShowsUser);
            ASSERT_EQ(w.framAccount->Model()->rowCount(), 1);
            EXPECT_EQ(w.framAccount->Model()->index(0, TframMicroblogAccount::colUserAtAccount).data(), QVariant(QStringLiteral("Anna Lee@Bravo")));
            answerDialog(w, 0, 0, when);
            // Here a single click in the schedule column opens the dialog; the account test opens
            // it by double-clicking the account column.
            QTest::mouseClick(w.framAccount->Grid()->viewport(), Qt::LeftButton, {},
                              w.framAccount->Grid()->visualRect(w.framAccount->Model()->index(0, TframMicroblogAccount::colSetSchedule)).center());

            // back to the user, whose search stays, and on again
            w.acBack->trigger();
            ASSERT_EQ(w.GetActivePageIndex(), Wizard::kPageUser);
            EXPECT_EQ(w.edRecipient->text(), QStringLiteral("anna lee"));
            EXPECT_TRUE(w.acNext->isEnabled());
            // The time is not entered again after going back, so the 18:45 checked at the end
            // proves that it was kept along with the pick.
            w.acNext->trigger();
            ASSERT_EQ(w.GetActivePageIndex(), Wizard::kPageSchedule);
            w.acNext->trigger();
        },
        [&] { return wizard.SelectUsers(false, true, true, info); });

    ASSERT_TRUE(ok);
    ASSERT_EQ(info.Recipients.size(), 1);
    EXPECT_EQ(info.Recipients[0].Id, anna);
    EXPECT_NEAR(info.Recipients[0].ScheduleTime, pv::fromQDateTime(when), 1e-6);
    EXPECT_EQ(info.DisplayText, QStringLiteral("\"anna@Bravo\""));

    TPvLkQeTaskPublisMicroBlogStatusArray targets;
    int nowCount = -1;
    bool asImage = true;
    ASSERT_TRUE(BuildPublishTargets(info, PvHubStatusKind::DirectMessage, targets, nowCount, asImage));
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets[0].AccountId, bravo);
    // The user's server id becomes the target of the message, while the account id stays that of
    // the sender, bravo.
    EXPECT_EQ(targets[0].ReplyTo.UserId, QStringLiteral("srv-anna"));
    EXPECT_NEAR(targets[0].ScheduleTime, pv::fromQDateTime(when), 1e-6);
    // The only recipient has a time, so nothing is left to be published at once.
    EXPECT_EQ(nowCount, 0);
}

} // namespace mbrecipient
