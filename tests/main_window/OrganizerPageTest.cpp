// The My Organizer page: the view buttons show their view and name it on the "View" menu, the view
// and the time scale come back after a restart, the popups show or hide the time scales, message
// 2257 switches the navigator's bold days, and "New Event" is on.
#include "MainWindowSandbox.h"

#include "core/PvQjFileDataUtils.h"
#include "main_window/frmPvJMain.h"
#include "notes/PvQjMyScheduler.h"
#include "notes/framScheduler.h"
#include "notes/framSchedulerCalendar.h"
#include "platform/MessageWindow.h"
#include "platform/widgets/CalendarView.h"
#include "platform/widgets/DateNavigator.h"

#include <QAction>
#include <QMenu>
#include <QToolBox>
#include <gtest/gtest.h>

namespace {

class OrganizerPage : public ::testing::Test, protected MainWindowSandbox {
protected:
    void SetUp() override
    {
        setUpSandbox();
        reopenOptions();
    }
    void TearDown() override
    {
        PvJSetOrganizerOptions(nullptr);
        tearDownSandbox();
    }
    void reopenOptions()
    {
        options = std::make_unique<TPvQjFileDataUtilsAppOptions>(m_home.file(QStringLiteral("AppOption.ini")));
        PvJSetOrganizerOptions(options.get());
    }
    QAction* viewButton(TfrmPvJMain& w, int tag)
    {
        for (QAction* button : w.SchedulerViewButtons)
            if (button->data().toInt() == tag)
                return button;
        return nullptr;
    }
    std::unique_ptr<TPvQjFileDataUtilsAppOptions> options;
};

} // namespace

TEST_F(OrganizerPage, EachViewButtonShowsItsViewNamesItAndIsKept)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    ASSERT_TRUE(w.framScheduler);
    ASSERT_TRUE(w.SchedulerDateView());
    EXPECT_EQ(w.dxnbScheduler->count(), 1);
    EXPECT_EQ(w.dxnbScheduler->itemText(0), QStringLiteral("Calendars"));
    EXPECT_EQ(w.dxnbScheduler->widget(0)->objectName(), QStringLiteral("dxnbdSchedulerDateView"));
    EXPECT_TRUE(w.acNewEvent->isEnabled());
    EXPECT_FALSE(w.acEditEvent->isEnabled());
    const struct {
        int tag;
        const char* caption;
        pv::CalendarViewKind kind;
    } cases[] = {{3, "Week View", pv::CalendarViewKind::Week},    {5, "Month View", pv::CalendarViewKind::Month},
                 {7, "Year View", pv::CalendarViewKind::Year},    {6, "Timeline View", pv::CalendarViewKind::Timeline},
                 {0, "Day View", pv::CalendarViewKind::Day}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        QAction* button = viewButton(w, c.tag);
        ASSERT_TRUE(button);
        button->trigger();
        EXPECT_EQ(w.framScheduler->cxScheduler->ViewKind(), c.kind);
        EXPECT_EQ(w.dxbsiSchedulerView->text(), QString::fromLatin1(c.caption));
        EXPECT_TRUE(button->isChecked());
        EXPECT_EQ(options->GetMyOrganizerLastActiveView(), c.tag);
    }
    // The calendar's own view change names the menu too.
    w.framScheduler->cxScheduler->SetViewKind(pv::CalendarViewKind::Month);
    EXPECT_EQ(w.dxbsiSchedulerView->text(), QStringLiteral("Month View"));
}

TEST_F(OrganizerPage, TheStoredViewAndTimeScaleComeBackAfterARestart)
{
    {
        TfrmPvJMain w;
        viewButton(w, 3)->trigger();
        w.TimeScaleItems.at(2)->trigger(); // 15 minutes
        EXPECT_EQ(w.framScheduler->TimeScale(), 15);
    }
    reopenOptions();
    EXPECT_EQ(options->GetMyOrganizerDayViewMinutes(), 15);
    {
        TfrmPvJMain w;
        EXPECT_EQ(w.framScheduler->cxScheduler->ViewKind(), pv::CalendarViewKind::Week);
        EXPECT_EQ(w.dxbsiSchedulerView->text(), QStringLiteral("Week View"));
        EXPECT_EQ(w.framScheduler->TimeScale(), 15);
        EXPECT_TRUE(w.TimeScaleItems.at(2)->isChecked());
    }
    // A stored 20 presses no item but applies; 131 reads as 3 (Week).
    options->SetMyOrganizerDayViewMinutes(20);
    options->SetMyOrganizerLastActiveView(131);
    {
        TfrmPvJMain w;
        EXPECT_EQ(w.framScheduler->TimeScale(), 20);
        for (QAction* item : w.TimeScaleItems)
            EXPECT_FALSE(item->isChecked()) << item->objectName().toStdString();
        EXPECT_EQ(w.framScheduler->cxScheduler->ViewKind(), pv::CalendarViewKind::Week);
    }
}

TEST_F(OrganizerPage, PopupsShowOrHideTheTimeScalesAndMessage2257SwitchesBoldDays)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    const QStringList captions = {"60 Minutes(&0)", "30 Minutes(&3)", "15 Minutes(&1)", "10 Minutes(&M)", "6 Minutes(&6)", "5 Minutes(&5)"};
    ASSERT_EQ(w.TimeScaleItems.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w.TimeScaleItems[i]->text(), captions[i]);
    EXPECT_EQ(w.dxribpmenuEventOrganizerPopup->actions().count(w.TimeScaleItems[0]), 1);
    w.framScheduler->OnPopup(QPoint(10, 10));
    for (QAction* item : w.TimeScaleItems)
        EXPECT_FALSE(item->isVisible());
    w.dxribpmenuEventOrganizerPopup->close();
    w.framScheduler->OnTimeRulerPopup(QPoint(10, 10));
    for (QAction* item : w.TimeScaleItems)
        EXPECT_TRUE(item->isVisible());
    w.dxribpmenuEventOrganizerPopup->close();

    pv::DateNavigator* navigator = w.SchedulerDateView()->CalendarPane()->GetDateNavigator();
    EXPECT_TRUE(TfrmPvJMain::HiddenWindow().send(kMsgCalendarBoldDays, 0, 0).handled());
    EXPECT_FALSE(navigator->BoldDays());
    EXPECT_TRUE(TfrmPvJMain::HiddenWindow().send(kMsgCalendarBoldDays, 1, 0).handled());
    EXPECT_TRUE(navigator->BoldDays());
}
