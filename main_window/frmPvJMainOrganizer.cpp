// The My Organizer page of the main window: the calendar frame beside the navigation group of the
// date view (the calendar toolbar over the calendar pane), the "Event" commands, the "View" menu
// with its five views and the time-scale items, the calendar's popup menu and the organizer
// settings ([MyOrganizer] day-view minutes and last view).
#include "main_window/frmPvJMain.h"

#include "core/PvQjFileDataUtils.h"
#include "notes/PvQjMyScheduler.h"
#include "notes/framScheduler.h"
#include "notes/framSchedulerCalendar.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandIcons.h"
#include "platform/widgets/HourglassCursor.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolBox>
#include <QVBoxLayout>

namespace {

// The owner becomes the Qt parent and deletes the action, so callers keep plain pointers. Without
// an icon name the action stays without a picture.
QAction* organizerItem(QObject* owner, const char* name, const QString& caption, const QString& hint, const char* icon = nullptr)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    if (icon)
        pv::SetCommandIcon(action, QString::fromLatin1(icon));
    return action;
}

// The item runs the controller's action and follows its enabled state.
void bindItem(QAction* item, QAction* source)
{
    // The state is copied once here because the changed signal reports later changes only; without
    // this the item would keep its old state until the source next changed.
    item->setEnabled(source->isEnabled());
    item->setStatusTip(QString());
    // The source is the context of this connection and the item that of the next one. Each lambda
    // is thus disconnected when its context object is destroyed, and Qt drops the connection with
    // its sender as well.
    QObject::connect(item, &QAction::triggered, source, [source] { source->trigger(); });
    QObject::connect(source, &QAction::changed, item, [item, source] { item->setEnabled(source->isEnabled()); });
}

// The tag is the view number handed to the frame's ShowView and kept in the options as the last
// view. It is also the button's data, by which ShowOrganizerView finds the button again.
struct ViewButton {
    const char* name;
    int tag;
    const char* caption;
    const char* hint;
};
// Row order is menu order, and Day has to stay first because the fallback button is taken from
// position 0. Tags are not positions: Year is the fourth row but has tag 7, so look buttons up by
// tag.
const ViewButton kViewButtons[] = {
    {"dxblbSchedulerViewByDay", 0, "Day", "Day View"},
    {"dxblbSchedulerViewByWeek", 3, "Week", "Week View"},
    {"dxblbSchedulerViewByMonth", 5, "Month", "Month View"},
    {"dxblbSchedulerViewByYear", 7, "Year", "Year View"},
    {"dxblbSchedulerViewByTimeline", 6, "Timeline", "Timeline View"},
};

// The minutes go unchanged to the frame's SetTimeScale and into the options, and are compared with
// the stored value to check the matching item.
struct TimeScaleItem {
    const char* name;
    const char* caption;
    int minutes;
};
const TimeScaleItem kTimeScaleItems[] = {
    {"dxbbTimeRulerInterval60Min", "60 Minutes(&0)", 60}, {"dxbbTimeRulerInterval30Min", "30 Minutes(&3)", 30},
    {"dxbbTimeRulerInterval15Min", "15 Minutes(&1)", 15}, {"dxbbTimeRulerInterval10Min", "10 Minutes(&M)", 10},
    {"dxbbTimeRulerInterval6Min", "6 Minutes(&6)", 6},    {"dxbbTimeRulerInterval5Min", "5 Minutes(&5)", 5},
};

} // namespace

// Same rule as MyNotes(): the shared module first, then the window's own, and null when there is
// neither.
TPvQjMyScheduler* TfrmPvJMain::MyScheduler() const
{
    return PvQjMyScheduler ? PvQjMyScheduler : m_ownScheduler.get();
}

// Builds the actions and menus without any behaviour for the event, date and print commands;
// CreateOrganizerPage later ties them to the date view's actions. It has to run first, since that
// method uses these pointers and both action lists unchecked.
void TfrmPvJMain::CreateOrganizerCommands(pv::CommandBarGroup* events)
{
    // The "New" drop-down: ordinary, all-day and recurring events.
    dxribpmenuNewEvent = new QMenu(this);
    dxribpmenuNewEvent->setObjectName(QStringLiteral("dxribpmenuNewEvent"));
    dxbbNewNormalEvent = organizerItem(this, "dxbbNewNormalEvent", QStringLiteral("Event"), QStringLiteral("New Event"), "appointment-new");
    dxbbNewAllDayEvent = organizerItem(this, "dxbbNewAllDayEvent", QStringLiteral("All Day Event"), QStringLiteral("New All Day Event"));
    dxbbNewRecurringEvent = organizerItem(this, "dxbbNewRecurringEvent", QStringLiteral("Recurring Event"),
                                          QStringLiteral("New Recurring Event"), "appointment-recurring");
    dxribpmenuNewEvent->addActions({dxbbNewNormalEvent, dxbbNewAllDayEvent, dxbbNewRecurringEvent});
    acEditEvent = organizerItem(this, "acEditEvent", QStringLiteral("Edit"), QStringLiteral("Edit Event"), "document-edit");
    acDeleteEvent = organizerItem(this, "acDeleteEvent", QStringLiteral("Delete"), QStringLiteral("Delete Event"), "edit-delete");
    // Off until bindItem copies the state of the controller's edit and delete actions.
    acEditEvent->setEnabled(false);
    acDeleteEvent->setEnabled(false);

    // The "View" menu: the five views, Go To Date, Today, then the time scales.
    dxbsiSchedulerView = organizerItem(this, "dxbsiSchedulerView", QStringLiteral("Day View"), QStringLiteral("Day View"), "x-office-calendar");
    dxbsiSchedulerViewMenu = new QMenu(this);
    dxbsiSchedulerViewMenu->setObjectName(QStringLiteral("dxbsiSchedulerViewMenu"));
    auto* views = new QActionGroup(this);
    views->setExclusive(true);
    for (const ViewButton& b : kViewButtons) {
        QAction* button = organizerItem(this, b.name, QString::fromLatin1(b.caption), QString::fromLatin1(b.hint), "x-office-calendar");
        button->setCheckable(true);
        button->setData(b.tag);
        views->addAction(button);
        SchedulerViewButtons << button;
        dxbsiSchedulerViewMenu->addAction(button);
        // The lambda runs long after the loop, so it captures a copy of the number rather than a
        // reference to the table row.
        const int tag = b.tag;
        connect(button, &QAction::triggered, this, [this, tag] { OrganizerViewClicked(tag); });
    }
    // value(0) gives null instead of failing on an empty list. ShowOrganizerView relies on this
    // button when a view number matches none.
    dxblbSchedulerViewByDay = SchedulerViewButtons.value(0);
    dxbsiSchedulerViewMenu->addSeparator();
    dxbbGoToDatePopop = organizerItem(this, "dxbbGoToDatePopop", QStringLiteral("Go To Date"), QStringLiteral("Go To Date"), "go-jump");
    dxbbGoToTodayPopup = organizerItem(this, "dxbbGoToTodayPopup", QStringLiteral("Today"), QStringLiteral("Today"), "go-home");
    dxbsiSchedulerViewMenu->addActions({dxbbGoToDatePopop, dxbbGoToTodayPopup});
    dxbsiSchedulerTimelineInterval = dxbsiSchedulerViewMenu->addMenu(QStringLiteral("Timeline Interval"));
    dxbsiSchedulerTimelineInterval->setObjectName(QStringLiteral("dxbsiSchedulerTimelineInterval"));
    auto* scales = new QActionGroup(this);
    scales->setExclusive(true);
    for (const TimeScaleItem& item : kTimeScaleItems) {
        QAction* action = organizerItem(this, item.name, QString::fromLatin1(item.caption), QString());
        action->setCheckable(true);
        action->setData(item.minutes);
        scales->addAction(action);
        TimeScaleItems << action;
        dxbsiSchedulerTimelineInterval->addAction(action);
        const int minutes = item.minutes;
        // A pick by the user is stored; the page's own start-up call passes false for the same
        // method.
        connect(action, &QAction::triggered, this, [this, minutes] { SetTimeScale(minutes, true); });
    }
    // The scale items are shared with the calendar's popup menu, which may have hidden them. They
    // are shown again each time this menu opens, or the interval submenu could come up empty.
    connect(dxbsiSchedulerViewMenu, &QMenu::aboutToShow, this, [this] { ShowTimeScaleItems(true); });

    // Printing.
    dxbbPrintEvent = organizerItem(this, "dxbbPrintEvent", QStringLiteral("Print"), QStringLiteral("Print Calendar"), "document-print");
    dxblbEventPrintPreview = organizerItem(this, "dxblbEventPrintPreview", QStringLiteral("Print Preview"), QStringLiteral("Print Preview"),
                                           "document-print-preview");
    dxbbEventPrintSetup = organizerItem(this, "dxbbEventPrintSetup", QStringLiteral("Page Setup"), QStringLiteral("Page Setup"), "document-properties");
    dxribpmenuEventPrinter = new QMenu(this);
    dxribpmenuEventPrinter->setObjectName(QStringLiteral("dxribpmenuEventPrinter"));
    dxribpmenuEventPrinter->addActions({dxbbPrintEvent, dxblbEventPrintPreview, dxbbEventPrintSetup});

    // The calendar's popup menu.
    dxribpmenuEventOrganizerPopup = new QMenu(this);
    dxribpmenuEventOrganizerPopup->setObjectName(QStringLiteral("dxribpmenuEventOrganizerPopup"));
    dxbbNewEventPopup = organizerItem(this, "dxbbNewEventPopup", QStringLiteral("New Event"), QStringLiteral("New Event"), "appointment-new");
    dxbbNewAllDayEventPopup = organizerItem(this, "dxbbNewAllDayEventPopup", QStringLiteral("New All Day Event"), QStringLiteral("New All Day Event"));
    dxbbNewRecurringEventPopup = organizerItem(this, "dxbbNewRecurringEventPopup", QStringLiteral("New Recurring Event"),
                                               QStringLiteral("New Recurring Event"), "appointment-recurring");
    dxribpmenuEventOrganizerPopup->addActions({dxbbNewEventPopup, dxbbNewAllDayEventPopup, dxbbNewRecurringEventPopup});
    dxribpmenuEventOrganizerPopup->addSeparator();
    dxribpmenuEventOrganizerPopup->addActions({dxbbGoToDatePopop, dxbbGoToTodayPopup});
    dxribpmenuEventOrganizerPopup->addSeparator();
    // The same action objects as in the "View" menu, so the check mark agrees in both places, and
    // hiding them for one menu hides them for the other.
    dxribpmenuEventOrganizerPopup->addActions(TimeScaleItems);

    events->addSplitButton(acNewEvent, dxribpmenuNewEvent);
    events->addSmallButton(acEditEvent);
    events->addSmallButton(acDeleteEvent);
    events->addDropDownButton(dxbsiSchedulerView, dxbsiSchedulerViewMenu, false);
    events->addDropDownButton(dxbbPrintEvent, dxribpmenuEventPrinter, false);
    // Until the page binds them the commands have nothing to run.
    for (QAction* action : {dxbbNewNormalEvent, dxbbNewAllDayEvent, dxbbNewRecurringEvent, dxbbGoToDatePopop, dxbbGoToTodayPopup,
                            dxbbPrintEvent, dxblbEventPrintPreview, dxbbEventPrintSetup, dxbbNewEventPopup, dxbbNewAllDayEventPopup,
                            dxbbNewRecurringEventPopup})
        action->setEnabled(false);
}

// Builds the calendar frame first, then a navigation group per supported view, binds the commands
// to the date view and finally applies the stored scale and view. The frame has to exist before
// the loop because the controllers are given it as their data display.
void TfrmPvJMain::CreateOrganizerPage()
{
    m_schedulerSplitter = CreateNavigationPage(cxtsMyScheduler, dxnbScheduler, lmdpnfScheduler, {});
    dxnbScheduler->setObjectName(QStringLiteral("dxnbScheduler"));
    lmdpnfScheduler->setObjectName(QStringLiteral("lmdpnfScheduler"));
    framScheduler = new TframScheduler(lmdpnfScheduler);
    PvJColumnLayoutOf(lmdpnfScheduler)->addWidget(framScheduler);
    // A right click on the time ruler offers the scales; OnPopup below opens the same menu with
    // them hidden. Visibility is set before popup() so the menu opens with the right items.
    framScheduler->OnTimeRulerPopup = [this](const QPoint& pos) {
        ShowTimeScaleItems(true);
        dxribpmenuEventOrganizerPopup->popup(pos);
    };
    framScheduler->OnPopup = [this](const QPoint& pos) {
        ShowTimeScaleItems(false);
        dxribpmenuEventOrganizerPopup->popup(pos);
    };
    // This updates the menu and the stored view but does not call ShowView, so a change that came
    // from the frame is not sent back to it.
    framScheduler->OnViewTypeChanged = [this](int view) { ShowOrganizerView(view); };

    if (!PvQjMyScheduler && !m_ownScheduler)
        m_ownScheduler = std::make_unique<TPvQjMyScheduler>();
    TPvQjMyScheduler* module = MyScheduler();
    TPvQjMySchedulerSupportedViewArray views;
    module->GetSupportedViews(views);
    int defaultGroup = 0;
    for (const TPvQjMySchedulerSupportedViewRec& rec : views) {
        auto* group = new QWidget(dxnbScheduler);
        group->setObjectName(QStringLiteral("dxnbd") + rec.Name);
        QVBoxLayout* column = PvJColumnLayoutOf(group);
        const int index = dxnbScheduler->addItem(group, rec.Caption);
        // If several views are flagged as default the last one wins; if none is, group 0 opens.
        if (rec.IsDefault)
            defaultGroup = index;
        TPvJCustomSchedulerViewController* view = module->ViewList.CreateViewController(rec.Kind);
        // The group has already been added, so a view without a controller keeps an empty page in
        // the toolbox.
        if (!view)
            continue;
        static_cast<TPvQjFrameControl*>(view->DataDisplay->Control.get())->Frame = framScheduler;
        auto* date = dynamic_cast<TPvJSchedulerDateViewController*>(view);
        if (!date)
            continue;
        // The rest of the class reaches the date view through this pointer. It stays null when no
        // such view is created, and the other methods check for that.
        m_schedulerDateView = date;
        // "Scheduler Calendar": add, edit and delete a calendar, over the calendar pane.
        auto* toolbar = new QToolBar(group);
        toolbar->setObjectName(QStringLiteral("tbSchedulerCalendar"));
        toolbar->setWindowTitle(QStringLiteral("Scheduler Calendar"));
        toolbar->setIconSize(QSize(16, 16));
        toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Tags 10, 11 and 12 are the controller's add, edit and delete calendar actions; the
        // toolbar holds the actions themselves, so no bindItem is needed.
        const std::pair<int, const char*> calendarItems[] = {{10, "list-add"}, {11, "document-edit"}, {12, "list-remove"}};
        for (const auto& [tag, icon] : calendarItems) {
            pv::SetCommandIcon(date->Action(tag), QString::fromLatin1(icon));
            toolbar->addAction(date->Action(tag));
        }
        column->addWidget(toolbar);
        // addWidget moves the pane under the group, and the stretch of 1 gives it the height the
        // toolbar leaves. A controller without a pane gets the toolbar alone.
        if (QWidget* pane = date->CalendarPane()) {
            column->addWidget(pane, 1);
            pane->show();
        }
        date->ConnectScheduler();
        date->OnSelectionChanged = [](int) {};
        // The event commands of the tab, the menus and the backstage.
        bindItem(dxbbNewNormalEvent, date->Action(0));
        // Actions 0 to 2 each serve two items, one in the "New" drop-down and one in the
        // calendar's popup menu. Both follow the same source, so they are enabled and disabled
        // together.
        bindItem(dxbbNewEventPopup, date->Action(0));
        bindItem(dxbbNewAllDayEvent, date->Action(1));
        bindItem(dxbbNewAllDayEventPopup, date->Action(1));
        bindItem(dxbbNewRecurringEvent, date->Action(2));
        bindItem(dxbbNewRecurringEventPopup, date->Action(2));
        bindItem(dxbbGoToDatePopop, date->Action(3));
        bindItem(dxbbGoToTodayPopup, date->Action(4));
        bindItem(acEditEvent, date->Action(5));
        bindItem(acDeleteEvent, date->Action(6));
        bindItem(dxbbPrintEvent, date->Action(7));
        bindItem(dxblbEventPrintPreview, date->Action(8));
        bindItem(dxbbEventPrintSetup, date->Action(9));
        // The split button's main part is not bound with bindItem: it is enabled once here and
        // does not follow the state of action 0.
        acNewEvent->setEnabled(true);
        acNewEvent->setStatusTip(QString());
        acNewEvent->setToolTip(QStringLiteral("New Event"));
        // Action 0 is the context object, so the connection ends when that action is destroyed.
        // The lambda also goes through the member, which FreeOrganizerPage sets to null.
        connect(acNewEvent, &QAction::triggered, date->Action(0), [this] {
            if (m_schedulerDateView)
                m_schedulerDateView->Action(0)->trigger();
        });
    }
    if (dxnbScheduler->count() > 0)
        dxnbScheduler->setCurrentIndex(defaultGroup);
    if (m_schedulerDateView)
        m_schedulerDateView->Active = true;

    // The stored time scale (another value presses no item but still applies) and the last view.
    const TPvQjFileDataUtilsAppOptions* options = PvJOrganizerOptions();
    // Without options the scale is 30 minutes and the view number 0, which is Day.
    const int minutes = options ? options->GetMyOrganizerDayViewMinutes() : 30;
    for (QAction* item : TimeScaleItems)
        item->setChecked(item->data().toInt() == minutes);
    // Checking an item does not emit triggered, so the scale has to be applied explicitly. Nothing
    // is stored, as the value has just been read: a stored 15 checks "15 Minutes" and sets 15 on
    // the frame.
    SetTimeScale(minutes, false);
    // Keeps the low seven bits of the stored number: 131 (0x83) becomes 3 and opens Week. A result
    // that matches no button, such as 1, leaves the frame's view as it is.
    const int view = (options ? options->GetMyOrganizerLastActiveView() : 0) & 0x7F;
    for (QAction* button : SchedulerViewButtons)
        if (button->data().toInt() == view)
            OrganizerViewClicked(view);
}

void TfrmPvJMain::FreeOrganizerPage()
{
    // The frame is not deleted here, so its navigator and callbacks are cleared before the
    // controller goes; otherwise it could still call into a removed controller.
    if (m_schedulerDateView && framScheduler) {
        framScheduler->SetDateNavigator(nullptr);
        framScheduler->OnSelectionCountChanged = nullptr;
        framScheduler->OnEventsChanged = nullptr;
    }
    TPvQjMyScheduler* module = MyScheduler();
    if (module && m_schedulerDateView) {
        // The pane lives in this window's group: it goes with its controller before the window.
        module->ViewList.RemoveController(m_schedulerDateView);
    }
    // Cleared after the removal and before the window's own module is released, so that later
    // calls such as ShowOrganizerBoldDays find null and do nothing.
    m_schedulerDateView = nullptr;
    m_ownScheduler.reset();
}

TPvJSchedulerDateViewController* TfrmPvJMain::SchedulerDateView() const
{
    return m_schedulerDateView;
}

// Path for a view chosen in the menu or restored at start-up: the frame switches first, then the
// menu and the options follow. Before the page exists it does nothing.
void TfrmPvJMain::OrganizerViewClicked(int tag)
{
    if (!framScheduler)
        return;
    {
        // The inner block ends the hourglass as soon as the frame has switched, before the menu is
        // updated.
        pv::HourglassCursor hourglass;
        framScheduler->ShowView(tag);
    }
    ShowOrganizerView(tag);
}

// Brings the menu in line with a view that is already shown. It is reached from
// OrganizerViewClicked and from the frame's OnViewTypeChanged.
void TfrmPvJMain::ShowOrganizerView(int view)
{
    QAction* chosen = nullptr;
    for (QAction* button : SchedulerViewButtons)
        if (button->data().toInt() == view)
            chosen = button;
    // An unknown number is shown as Day, and what gets stored below is the chosen button's tag:
    // view 1 checks "Day" and saves 0.
    if (!chosen)
        chosen = dxblbSchedulerViewByDay;
    // setChecked does not emit triggered, so OrganizerViewClicked is not run again from here. The
    // exclusive group unchecks the previous button.
    chosen->setChecked(true);
    // The menu reads as the view shown ("Week View") with its picture.
    dxbsiSchedulerView->setText(chosen->toolTip());
    dxbsiSchedulerView->setToolTip(chosen->toolTip());
    dxbsiSchedulerView->setIcon(chosen->icon());
    if (TPvQjFileDataUtilsAppOptions* options = PvJOrganizerOptions())
        options->SetMyOrganizerLastActiveView(chosen->data().toInt());
}

// The frame and the options are handled separately: with store set, the minutes are saved even
// when there is no frame yet.
void TfrmPvJMain::SetTimeScale(int minutes, bool store)
{
    if (framScheduler)
        framScheduler->SetTimeScale(minutes);
    if (store)
        if (TPvQjFileDataUtilsAppOptions* options = PvJOrganizerOptions())
            options->SetMyOrganizerDayViewMinutes(minutes);
}

// Acts on both menus at once, since they hold the same actions. Whoever opens one of them sets the
// visibility first.
void TfrmPvJMain::ShowTimeScaleItems(bool visible)
{
    for (QAction* item : TimeScaleItems)
        item->setVisible(visible);
}

void TfrmPvJMain::ShowOrganizerBoldDays(bool on)
{
    if (m_schedulerDateView) {
        // The flag alone is not enough here: the date navigator is refreshed right after it so the
        // calendar shows the new setting.
        m_schedulerDateView->SetBoldEventDates(on);
        m_schedulerDateView->RefreshDateNavigator();
    }
}

void TfrmPvJMain::RefreshOrganizerAfterSignIn()
{
    if (!m_schedulerDateView)
        return;
    // The view is marked active before it is refreshed and activated, and RefreshView comes last,
    // after the data has been refreshed.
    m_schedulerDateView->Active = true;
    m_schedulerDateView->Refresh();
    m_schedulerDateView->Activate();
    m_schedulerDateView->RefreshView();
}
