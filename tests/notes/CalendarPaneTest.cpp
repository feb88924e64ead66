// The calendar pane: the calendar list's commands with their refusals, the list's hidden state
// across a restart, and the navigator's bold days from the date view's events.
#include "OrganizerFixture.h"

#include "core/PvQjFileDataUtils.h"
#include "editor_window/frmPvJDlgResourceEditor.h"
#include "notes/PvQjMyScheduler.h"
#include "notes/framSchedulerCalendar.h"
#include "platform/widgets/DateNavigator.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>

using organizertest::Organizer;

namespace {

// Drives the calendar pane through its own widgets: a test queues the answers for the modal
// dialog, runs a command of the list, then checks the list's model, the stored calendars and the
// recorded messages. The options object is registered globally before a pane is built, and the
// pane is created on first use. Dropping both and building them again on the same settings file
// plays the part of a restart. The last test goes through a date view controller instead and
// checks its navigator.
class CalendarPane : public Organizer {
protected:
    void SetUp() override
    {
        Organizer::SetUp();
        options = std::make_unique<TPvQjFileDataUtilsAppOptions>(folder.file(QStringLiteral("AppOption.ini")));
        PvJSetOrganizerOptions(options.get());
    }
    void TearDown() override
    {
        // The pane goes while its options are still registered, and the global pointer is cleared
        // before the member owning that object is destroyed.
        pane.reset();
        PvJSetOrganizerOptions(nullptr);
        Organizer::TearDown();
    }
    TframSchedulerCalendar& calendarPane()
    {
        // After pane.reset() the next call builds a fresh pane under the options registered at
        // that moment.
        if (!pane) {
            pane = std::make_unique<TframSchedulerCalendar>();
            pane->resize(240, 600);
            pane->show();
        }
        return *pane;
    }
    QStringList listed()
    {
        QStringList names;
        QAbstractItemModel* model = calendarPane().framSchedulerResource->tlSchedulerResource->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }
    // Fills the calendar dialog with each name in turn and presses OK; the last press ends it.
    void answerDialog(const QStringList& names, QStringList* shown = nullptr)
    {
        // Call this before the command that opens the dialog, because the modal call does not
        // return until the dialog closes. The names are copied into the handler, but shown is a
        // plain pointer, so the caller's list must outlive the dialog.
        uitest::whenModal([names, shown](QWidget* w) {
            auto* d = qobject_cast<TfrmPvJDlgResourceEditor*>(w);
            ASSERT_TRUE(d);
            if (shown)
                *shown << d->windowTitle();
            for (const QString& name : names) {
                d->cxteName->setText(name);
                d->acOk->trigger();
            }
            // If the last name was refused as well, the dialog is still open and would block the
            // test; cancelling lets the command return.
            if (d->isVisible())
                d->acCancel->trigger();
        });
    }

    pvtest::TempFolder folder;
    std::unique_ptr<TPvQjFileDataUtilsAppOptions> options;
    std::unique_ptr<TframSchedulerCalendar> pane;
};

} // namespace

TEST_F(CalendarPane, CalendarsAreAddedRenamedAndRemovedWithTheirRefusals)
{
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Personal"), QStringLiteral("Work")}));
    TframSchedulerResource& list = *calendarPane().framSchedulerResource;

    // Blank and taken names (in another case) keep the dialog open; a long name is cut to what the
    // store keeps; then a free name is added.
    QStringList titles;
    answerDialog({QString(), QStringLiteral("WORK"), QStringLiteral("Trips")}, &titles);
    list.AddCalendar();
    // One title for three presses of OK: the same dialog stayed open through both refusals.
    EXPECT_EQ(titles, QStringList{QStringLiteral("Add Calendar")});
    EXPECT_TRUE(messages.contains(QStringLiteral("The calendar name already exist. Please use another name.")));
    // One message each for the empty name and for WORK; Trips adds none.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(listed().contains(QStringLiteral("Trips")));
    EXPECT_NE(calendarId(QStringLiteral("Trips")), 0);

    answerDialog({QString(255, QLatin1Char('y'))});
    list.AddCalendar();
    const QString kept(TfrmPvJDlgResourceEditor::kMaxNameLength, QLatin1Char('y'));
    EXPECT_NE(calendarId(kept), 0);

    // Renaming to its own name asks nothing.
    ASSERT_TRUE(list.FocusCalendar(QStringLiteral("Trips")));
    // The two earlier refusals are dropped, so the empty check below speaks for the rename alone.
    messages.clear();
    titles.clear();
    answerDialog({QStringLiteral("Trips")}, &titles);
    list.EditCalendar();
    EXPECT_EQ(titles, QStringList{QStringLiteral("Edit Calendar")});
    EXPECT_TRUE(messages.isEmpty());

    // Default calendars stay; a user calendar goes after the question.
    ASSERT_TRUE(list.FocusCalendar(QStringLiteral("Personal")));
    list.DeleteCalendar();
    // The list was empty before, so this single entry also shows that no question was asked.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Default calendars cannot be deleted.")});
    EXPECT_NE(calendarId(QStringLiteral("Personal")), 0);
    ASSERT_TRUE(list.FocusCalendar(QStringLiteral("Trips")));
    // The answer is queued before the command asks. After No the focus stays on Trips, so the
    // second delete needs no new FocusCalendar.
    answers << kMrNo;
    list.DeleteCalendar();
    EXPECT_EQ(messages.last(), QStringLiteral("Are you sure you want to remove \"Trips\" ?"));
    EXPECT_NE(calendarId(QStringLiteral("Trips")), 0);
    answers << kMrYes;
    list.DeleteCalendar();
    EXPECT_EQ(calendarId(QStringLiteral("Trips")), 0);
    EXPECT_FALSE(listed().contains(QStringLiteral("Trips")));
}

TEST_F(CalendarPane, AHiddenCalendarListStaysHiddenAfterARestart)
{
    EXPECT_TRUE(calendarPane().CalendarListVisible());
    calendarPane().imgHideCalendar->click();
    EXPECT_FALSE(calendarPane().framSchedulerResource->isVisible());
    EXPECT_TRUE(calendarPane().imgShowCalendar->isVisible());
    // The panel shrinks to its toggle bar, which keeps the show button within reach.
    EXPECT_EQ(calendarPane().pnlCalendarList->height(), TframSchedulerCalendar::kToggleBarHeight);
    pane.reset();
    // The new object is constructed before the assignment destroys the old one, so the hidden
    // state must be saved by then, not in the old object's destructor. The global pointer has to
    // be set again straight after, as it still names the destroyed object.
    options = std::make_unique<TPvQjFileDataUtilsAppOptions>(folder.file(QStringLiteral("AppOption.ini")));
    PvJSetOrganizerOptions(options.get());
    EXPECT_FALSE(calendarPane().CalendarListVisible());
    EXPECT_FALSE(calendarPane().framSchedulerResource->isVisible());
    calendarPane().imgShowCalendar->click();
    EXPECT_TRUE(calendarPane().framSchedulerResource->isVisible());
}

TEST_F(CalendarPane, TheDateViewsNavigatorShowsEventDaysInBold)
{
    const QDate day(2031, 3, 12);
    addEvent(QStringLiteral("Dentist"), QDateTime(day, QTime(10, 0)), 60);
    // 12 March 2031 is a Wednesday, so the three occurrences fall on 26 February, 5 March and 12
    // March; 19 March would be the fourth.
    addEvent(QStringLiteral("Standup"), QDateTime(day.addDays(-14), QTime(9, 0)), 15, "FREQ=WEEKLY;BYDAY=WE;COUNT=3");
    TPvJMySchedulerViewList views;
    auto* view = dynamic_cast<TPvJSchedulerDateViewController*>(views.CreateViewController(0));
    ASSERT_TRUE(view);
    EXPECT_EQ(views.CreateViewController(2), nullptr);
    // The refused index 2 has left no entry behind.
    EXPECT_EQ(views.Count(), 1);
    // The cast is unchecked and relies on the display's control being a TPvQjFrameControl. The
    // frame is set before ConnectScheduler is called.
    static_cast<TPvQjFrameControl*>(view->DataDisplay->Control.get())->Frame = &scheduler();
    view->ConnectScheduler();
    view->CalendarPane()->resize(240, 600);
    view->CalendarPane()->show();
    scheduler().GoToDate(day);
    view->RefreshView();
    view->SetBoldEventDates(true);
    view->RefreshDateNavigator();
    pv::DateNavigator* navigator = view->CalendarPane()->GetDateNavigator();
    EXPECT_TRUE(navigator->IsBoldDay(day));
    // Only the weekly series covers 5 March, so this proves that occurrences are expanded, not
    // just stored start days.
    EXPECT_TRUE(navigator->IsBoldDay(day.addDays(-7)));
    EXPECT_FALSE(navigator->IsBoldDay(day.addDays(7))) << "the series ended after three";
    EXPECT_FALSE(navigator->IsBoldDay(day.addDays(1)));
    view->SetBoldEventDates(false);
    EXPECT_FALSE(navigator->BoldDays());
    // Edit and Delete follow the selection.
    view->UpdateEventActions(2);
    // With two events selected action 5 is off while action 6 stays on; a single event turns 5 on
    // again.
    EXPECT_FALSE(view->Action(5)->isEnabled());
    EXPECT_TRUE(view->Action(6)->isEnabled());
    view->UpdateEventActions(1);
    EXPECT_TRUE(view->Action(5)->isEnabled());
    // The navigator is reached through this view's pane, so the scheduler lets go of it before the
    // controller is removed.
    scheduler().SetDateNavigator(nullptr);
    views.RemoveController(view);
}
