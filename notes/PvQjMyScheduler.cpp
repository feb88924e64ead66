/*
 * Ties a calendar pane with its date navigator to a scheduler frame and runs the calendar commands
 * on them. The controller builds the pane itself, while the frame is looked up on the data side at
 * each use and may be missing. Once a frame is in place, ConnectScheduler has to be called to link
 * it with the navigator and the event commands. From then on, period and calendar changes flow
 * from the pane to the frame, and event changes flow back to the navigator's bold days.
 */
#include "notes/PvQjMyScheduler.h"

#include "core/ui/PvJLibDlg.h"
#include "notes/framScheduler.h"
#include "notes/framSchedulerCalendar.h"
#include "platform/widgets/DateNavigator.h"

#include <QAction>
#include <QObject>

TPvQjMyScheduler* PvQjMyScheduler = nullptr;

namespace {
struct ActionText {
    const char* name;
    const char* caption;
};
// The position in this table becomes the action's tag, which ExecuteAction and UpdateEventActions
// use as a fixed number. Inserting or moving an entry means changing those numbers too.
const ActionText kActions[] = {
    {"acNewEvent", "New Event"},           {"acNewAllDayEvent", "New All Day Event"},
    {"acNewRecurringEvent", "New Recurring Event"}, {"acGoToDate", "Go To Date"},
    {"acGoToToday", "Today"},               {"acEditEvent", "Edit Event"},
    {"acDeleteEvent", "Delete Event"},     {"acPrintCalendar", "Print Calendar"},
    {"acPrintPreview", "Print Preview"},   {"acPageSetup", "Page Setup"},
    {"acAddCalendar", "Add Calendar"},     {"acEditCalendar", "Edit Calendar"},
    {"acDeleteCalendar", "Delete Calendar"},
};
} // namespace

TPvJSchedulerDateViewController::TPvJSchedulerDateViewController()
    : m_actionOwner(std::make_unique<QObject>())
{
    NavigationDisplay->Control = std::make_unique<TPvQjFrameControl>();
    DataDisplay->Control = std::make_unique<TPvQjFrameControl>();
    m_pane = new TframSchedulerCalendar(nullptr);
    static_cast<TPvQjFrameControl*>(NavigationDisplay->Control.get())->Frame = m_pane.data();
    m_pane->OnPeriodChanged = [this](const QDate& first, const QDate& last) { doPeriodChanged(first, last); };
    m_pane->OnCalendarVisibilityChanged = [this](std::int64_t id, bool visible) { doCalendarVisibilityChanged(id, visible); };
    int tag = 0;
    for (const ActionText& text : kActions) {
        // The owner object also serves as the context of the connection below, so actions and
        // connections end together with it.
        auto* action = new QAction(QString::fromLatin1(text.caption), m_actionOwner.get());
        action->setObjectName(QString::fromLatin1(text.name));
        action->setToolTip(QString::fromLatin1(text.caption));
        action->setData(tag++);
        QObject::connect(action, &QAction::triggered, m_actionOwner.get(), [this, action] { ExecuteAction(action); });
        Actions << action;
    }
    // Edit and delete start disabled, as nothing is selected yet; UpdateEventActions takes over
    // once the frame reports a selection.
    Action(5)->setEnabled(false);
    Action(6)->setEnabled(false);
    // Bold days come from the frame's events.
    m_pane->GetDateNavigator()->DaysSource = [this](const QDate& first, const QDate& last) {
        // The frame is looked up on each call, so the navigator can ask before one exists and then
        // gets no bold days.
        TframScheduler* frame = SchedulerFrame();
        return frame ? frame->Scheduler()->EventDays(first, last) : QSet<QDate>();
    };
}

TPvJSchedulerDateViewController::~TPvJSchedulerDateViewController()
{
    // The pane was created without a parent, so the controller deletes it; deleting a null pointer
    // does nothing.
    delete m_pane.data();
}

TframSchedulerCalendar* TPvJSchedulerDateViewController::CalendarPane() const
{
    return m_pane.data();
}

TframScheduler* TPvJSchedulerDateViewController::SchedulerFrame() const
{
    // Gives null when the data side holds no frame or one of another class, which is why callers
    // test the result.
    return qobject_cast<TframScheduler*>(static_cast<TPvQjFrameControl*>(DataDisplay->Control.get())->Frame.data());
}

void TPvJSchedulerDateViewController::ConnectScheduler()
{
    TframScheduler* frame = SchedulerFrame();
    // Without both the frame and the pane nothing is connected, so a call made too early has to be
    // repeated.
    if (!frame || !m_pane)
        return;
    frame->SetDateNavigator(m_pane->GetDateNavigator());
    frame->OnSelectionCountChanged = [this](int count) { UpdateEventActions(count); };
    frame->OnEventsChanged = [this] { RefreshDateNavigator(); };
}

void TPvJSchedulerDateViewController::RefreshView()
{
    // Events are refreshed before the navigator, because its bold days are taken from them.
    if (TframScheduler* frame = SchedulerFrame())
        frame->RefreshEvents();
    RefreshDateNavigator();
    DoSelectionChanged();
}

void TPvJSchedulerDateViewController::RefreshDateNavigator()
{
    if (!m_pane)
        return;
    pv::DateNavigator* navigator = m_pane->GetDateNavigator();
    navigator->RefreshDays();
    navigator->updateGeometry();
    navigator->update();
}

void TPvJSchedulerDateViewController::SetBoldEventDates(bool value)
{
    if (m_pane)
        m_pane->GetDateNavigator()->SetBoldDays(value);
}

void TPvJSchedulerDateViewController::UpdateEventActions(int selectedCount)
{
    // Editing needs exactly one event, deleting at least one: with 3 selected only delete is
    // enabled, with 0 neither is.
    Action(5)->setEnabled(selectedCount == 1);
    Action(6)->setEnabled(selectedCount > 0);
}

void TPvJSchedulerDateViewController::doPeriodChanged(const QDate& first, const QDate& last)
{
    if (TframScheduler* frame = SchedulerFrame()) {
        // Loading can be switched off in the frame; the navigator and the selection notice below
        // follow the new period anyway.
        if (frame->LoadingEnabled)
            frame->LoadRange(false, first, last);
    }
    RefreshDateNavigator();
    DoSelectionChanged();
}

void TPvJSchedulerDateViewController::doCalendarVisibilityChanged(std::int64_t id, bool visible)
{
    if (TframScheduler* frame = SchedulerFrame())
        frame->SetCalendarVisible(id, visible);
    DoSelectionChanged();
}

void TPvJSchedulerDateViewController::ExecuteAction(QAction* action)
{
    TframScheduler* frame = SchedulerFrame();
    TframSchedulerResource* calendars = m_pane ? m_pane->framSchedulerResource : nullptr;
    const int tag = action->data().toInt();
    // Called from a Qt signal, through which exceptions must not escape, so errors of a command
    // are shown here.
    try {
        // Tags 10 to 12 act on the calendar list and need just the pane, so they come before the
        // test for a frame. If there is a frame, its events are then refreshed to match the
        // changed calendars.
        if (tag >= 10) {
            if (!calendars)
                return;
            if (tag == 10)
                calendars->AddCalendar();
            else if (tag == 11)
                calendars->EditCalendar();
            else if (tag == 12)
                calendars->DeleteCalendar();
            if (frame)
                frame->RefreshEvents();
            return;
        }
        if (!frame)
            return;
        switch (tag) {
        case 0:
        case 1:
        case 2:
            // The tag itself tells the frame which event to create: 0 normal, 1 all-day, 2
            // recurring.
            frame->NewEvent(tag);
            break;
        case 3:
            frame->GoToDate(pv::kDateTimeNotSet);
            break;
        case 4:
            frame->GoToToday();
            break;
        case 5:
            frame->EditSelectedEvent();
            break;
        case 6:
            frame->DeleteSelectedEvents();
            break;
        case 7:
            frame->PrintCalendar();
            break;
        case 8:
            frame->PrintPreview();
            break;
        case 9:
            frame->PageSetup();
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

TPvJCustomSchedulerViewController* TPvJMySchedulerViewList::CreateViewController(int kind)
{
    TPvJCustomSchedulerViewController* controller = nullptr;
    if (kind == 0)
        controller = new TPvJSchedulerDateViewController();
    else if (kind == 1)
        controller = new TPvJSchedulerToDoViewController();
    // A kind other than 0 or 1 gives null and leaves the list unchanged.
    if (controller)
        AddController(controller);
    return controller;
}

TPvQjMyScheduler::~TPvQjMyScheduler()
{
    while (ViewList.Count() > 0)
        ViewList.RemoveController(ViewList.Item(ViewList.Count() - 1));
}

void TPvQjMyScheduler::GetSupportedViews(TPvQjMySchedulerSupportedViewArray& views) const
{
    // Lists the date view alone, although CreateViewController also builds the to-do view for kind
    // 1.
    views = {{QStringLiteral("SchedulerDateView"), 0, QStringLiteral("Calendars"), 1}};
}
