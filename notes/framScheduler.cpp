/*
 * Puts a calendar view over TdmScheduler: LoadRange loads a span of dates, and showEvents turns
 * the resulting occurrences into calendar items. User actions travel back the other way, from an
 * item's Key and Index through occurrenceOf to the occurrence, then on to runEventDialog or a
 * delete. After a successful change eventsChanged redraws, refreshes the reminder engine and tells
 * the owner. m_occurrences is replaced on each redraw, so code that opens a dialog works on
 * copies. A period change loads by itself when LoadingEnabled is set, which RefreshEvents does.
 */
#include "notes/framScheduler.h"

#include "core/db/dmQessikDB.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/PvJPrintOptionRec.h"
#include "editor/print/PvQjPrinterProvider.h"
#include "notes/PvJEventRecurrence.h"
#include "notes/PvJReminderEngine.h"
#include "notes/dmSchedulerResource.h"
#include "notes/frmPvJDlgSchedulerEvent.h"
#include "notes/frmPvJDlgSelectDate.h"
#include "platform/ColorsGui.h"
#include "platform/data/DataCursor.h"
#include "platform/widgets/CalendarView.h"
#include "platform/widgets/DateNavigator.h"

#include <QHash>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QVBoxLayout>

namespace {

pv::CalendarViewKind kindOfTag(int tag)
{
    // Tags without a case mean the day view, among them the 0 that ResetActiveView passes.
    switch (tag) {
    case 3:
        return pv::CalendarViewKind::Week;
    case 5:
        return pv::CalendarViewKind::Month;
    case 6:
        return pv::CalendarViewKind::Timeline;
    case 7:
        return pv::CalendarViewKind::Year;
    default:
        return pv::CalendarViewKind::Day;
    }
}

} // namespace

QString TframScheduler::DeleteOccurrenceQuestion(const QString& caption)
{
    return QStringLiteral("\"%1\" is a recurring event. Do you want to delete only this occurrence?\n\n"
                          "Yes deletes this occurrence, No deletes the whole series.")
        .arg(caption);
}

QString TframScheduler::OpenOccurrenceQuestion(const QString& caption)
{
    return QStringLiteral("\"%1\" is a recurring event. Do you want to open only this occurrence?\n\n"
                          "Yes opens this occurrence, No opens the whole series.")
        .arg(caption);
}

TframScheduler::TframScheduler(QWidget* parent)
    : QWidget(parent)
    , m_scheduler(std::make_unique<TdmScheduler>())
{
    setObjectName(QStringLiteral("framScheduler"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cxScheduler = new pv::CalendarView(this);
    cxScheduler->setObjectName(QStringLiteral("cxScheduler"));
    layout->addWidget(cxScheduler);
    // Without the calendar module m_calendars is not assigned here; the code that reads calendars
    // tests it for null and goes on without names and colours.
    if (dmSchedulerResource)
        m_calendars = dmSchedulerResource->CreateDataController();
    // Letter paper, half-inch margins.
    m_pageLayout = QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0.5, 0.5, 0.5, 0.5),
                               QPageLayout::Inch);
    // The signals are connected before the view kind and date are set below, so changes those
    // calls raise already reach the handlers.
    connect(cxScheduler, &pv::CalendarView::PeriodChanged, this, &TframScheduler::periodChanged);
    connect(cxScheduler, &pv::CalendarView::ViewKindChanged, this, [this](pv::CalendarViewKind kind) {
        if (OnViewTypeChanged)
            OnViewTypeChanged(int(kind));
    });
    connect(cxScheduler, &pv::CalendarView::SelectionChanged, this, [this](int count) {
        if (OnSelectionCountChanged)
            OnSelectionCountChanged(count);
    });
    connect(cxScheduler, &pv::CalendarView::ItemActivated, this, &TframScheduler::editItem);
    connect(cxScheduler, &pv::CalendarView::NewItemRequested, this,
            [this](const QDateTime& start, const QDateTime& finish, bool allDay) { newEventAt(start, finish, allDay, false); });
    connect(cxScheduler, &pv::CalendarView::DeleteRequested, this, &TframScheduler::DeleteSelectedEvents);
    connect(cxScheduler, &pv::CalendarView::ContextMenuRequested, this,
            [this](const QPoint& pos, pv::CalendarHit hit, const QDateTime& time) { contextMenu(pos, int(hit), time); });
    cxScheduler->SetViewKind(pv::CalendarViewKind::Day);
    cxScheduler->SetDate(QDate::currentDate());
}

TframScheduler::~TframScheduler()
{
    // The calendar module frees the controller when it goes first.
    if (m_calendars && dmSchedulerResource)
        dmSchedulerResource->RemoveController(m_calendars);
}

QDate TframScheduler::SelectedDate() const
{
    return cxScheduler->Date();
}

void TframScheduler::GoToDate(const QDate& date)
{
    // An invalid date is ignored, which leaves the calendar and the navigator where they were.
    if (!date.isValid())
        return;
    cxScheduler->SetDate(date);
    if (m_navigator)
        m_navigator->SetDate(date);
}

bool TframScheduler::GoToDate(double date)
{
    QDate target = pv::toQDate(date);
    // A date that is not set means the user is asked. The dialog gets today as its starting value,
    // and cancelling returns false with nothing moved.
    if (!pv::isDateTimeSet(date)) {
        QPointer<TfrmPvJDlgSelectDate> dialog = new TfrmPvJDlgSelectDate(window());
        TPvQjFormGuard<TfrmPvJDlgSelectDate> guard{dialog};
        target = QDate::currentDate();
        if (!dialog->Execute(target))
            return false;
    }
    GoToDate(target);
    return true;
}

void TframScheduler::GoToToday()
{
    GoToDate(QDate::currentDate());
}

void TframScheduler::SetTimeScale(int minutes)
{
    cxScheduler->SetTimeScale(minutes);
}

int TframScheduler::TimeScale() const
{
    return cxScheduler->TimeScale();
}

void TframScheduler::ResetActiveView()
{
    ShowView(0);
}

void TframScheduler::ShowView(int tag)
{
    pv::HourglassCursor hourglass;
    cxScheduler->SetViewKind(kindOfTag(tag));
    // The visible dates depend on the view kind, so the refresh has to come after the switch.
    RefreshEvents();
}

int TframScheduler::ViewTag() const
{
    return int(cxScheduler->ViewKind());
}

void TframScheduler::RefreshEvents()
{
    // Only a signed-in database has events to load.
    if (!m_scheduler->Store && !(dmQessikDB && dmQessikDB->DBTask() && dmQessikDB->isConnected()))
        return;
    // From here on periodChanged loads new ranges without being asked.
    LoadingEnabled = true;
    LoadRange(true, cxScheduler->FirstVisibleDate(), cxScheduler->LastVisibleDate());
}

void TframScheduler::periodChanged(const QDate& first, const QDate& last)
{
    // The navigator is updated first, because LoadRange reads its first and last dates to decide
    // how much to load.
    if (m_navigator)
        m_navigator->SetSelection(first, last);
    if (LoadingEnabled)
        LoadRange(true, first, last);
    else
        showEvents();
}

void TframScheduler::LoadRange(bool useNavigator, const QDate& start, const QDate& finish)
{
    // A call that arrives while a load is still running is dropped, so loads do not nest.
    if (m_loading)
        return;
    QDate first = cxScheduler->FirstVisibleDate();
    QDate last = cxScheduler->LastVisibleDate();
    if (useNavigator && m_navigator) {
        first = m_navigator->FirstDate();
        last = m_navigator->LastDate();
    }
    // The result is the wider of the two ranges. If the navigator covers 1 to 30 June and the view
    // 28 May to 4 June, the load runs from 28 May to 30 June. An invalid bound on one side gives
    // way to the other side's.
    const QDate from = start.isValid() && (!first.isValid() || start < first) ? start : first;
    const QDate to = finish.isValid() && (!last.isValid() || finish > last) ? finish : last;
    if (!from.isValid() || !to.isValid())
        return;
    const double rangeStart = pv::fromQDate(from);
    const double rangeFinish = pv::fromQDate(to);
    // Both values come from whole dates, so an exact comparison is enough to recognise the range
    // of the last successful load.
    if (rangeStart == LastStart && rangeFinish == LastFinish)
        return;
    m_loading = true;
    try {
        // The last day is loaded whole.
        m_scheduler->LoadEvents(rangeStart, rangeFinish + 1.0);
        // Only a load that succeeded counts: a failed range is tried again.
        LastStart = rangeStart;
        LastFinish = rangeFinish;
    } catch (const std::exception& e) {
        // The flag is cleared before the message is shown, so a load requested while the message
        // is open is not turned away.
        m_loading = false;
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        return;
    }
    m_loading = false;
    showEvents();
}

void TframScheduler::showEvents()
{
    // One pass over the calendars collects the colours for the items and the ids to hide once the
    // items are in place.
    QHash<qint64, QColor> colors;
    QList<std::int64_t> hidden;
    if (m_calendars) {
        pv::DataCursor rows(m_calendars->DataSource(), true);
        for (rows.first(); !rows.eof(); rows.next()) {
            const qint64 id = rows.asInteger(QStringLiteral("Id"));
            colors.insert(id, pv::toQColor(pv::TColor(rows.asInteger(QStringLiteral("ResourceColor")))));
            if (!rows.asBoolean(QStringLiteral("Selection")))
                hidden << id;
        }
    }
    // Items are made for the whole loaded range, which can be wider than the view. The visible
    // dates stand in when no valid loaded range is recorded.
    QDate first = pv::toQDate(LastStart);
    QDate last = pv::toQDate(LastFinish);
    if (!first.isValid() || !last.isValid()) {
        first = cxScheduler->FirstVisibleDate();
        last = cxScheduler->LastVisibleDate();
    }
    // The occurrences are kept because occurrenceOf later looks up clicked items in them.
    // Replacing the list ends the life of pointers handed out earlier.
    m_occurrences = m_scheduler->Occurrences(first, last);
    pv::CalendarItems items;
    items.reserve(m_occurrences.size());
    for (const TPvJSchedulerOccurrenceRec& o : m_occurrences) {
        pv::CalendarItem item;
        const bool member = o.ShownType != PvJSchedulerEventType::Single;
        // Key and Index together identify an item: a single event with id 12 becomes 12 and -1,
        // and occurrence 2 of series 7 becomes 7 and 2. occurrenceOf reverses this, so the two
        // have to change together.
        item.Key = member ? o.SeriesId : o.Event.Id;
        item.Index = member ? o.RecurrenceIndex : -1;
        item.Start = pv::toQDateTime(o.Start);
        item.Finish = pv::toQDateTime(o.Finish);
        item.AllDay = o.Event.AllDay;
        item.Caption = o.Event.Caption;
        item.Location = o.Event.Location;
        item.ResourceId = o.Event.ResourceID.toLongLong();
        // An empty or non-numeric ResourceID converts to 0. An id without a calendar row gets the
        // light blue fallback.
        item.Color = colors.value(item.ResourceId, QColor(0xC0, 0xD8, 0xF0));
        // A label colour of 0 counts as no label, and the item's LabelColor is then left unset.
        if (o.Event.LabelColor != 0)
            item.LabelColor = pv::toQColor(pv::TColor(o.Event.LabelColor));
        item.Recurring = member;
        item.Reminder = o.Event.ReminderMinutes > 0 || pv::isDateTimeSet(o.Event.ReminderDate);
        items << item;
    }
    cxScheduler->SetItems(items);
    // This step hides calendars and does not show any; SetCalendarVisible can do both.
    for (std::int64_t id : hidden)
        cxScheduler->SetResourceVisible(id, false);
}

void TframScheduler::SetCalendarVisible(std::int64_t id, bool visible)
{
    pv::HourglassCursor hourglass;
    cxScheduler->SetResourceVisible(id, visible);
}

void TframScheduler::SetDateNavigator(pv::DateNavigator* navigator)
{
    // The previous navigator is cut off first, so its clicks no longer move this calendar. Passing
    // null just detaches it.
    if (m_navigator)
        m_navigator->disconnect(this);
    m_navigator = navigator;
    if (!navigator)
        return;
    // The new navigator takes over the calendar's present date and range at once, without waiting
    // for the next period change.
    navigator->SetDate(cxScheduler->Date());
    navigator->SetSelection(cxScheduler->FirstVisibleDate(), cxScheduler->LastVisibleDate());
    // A click on a day moves the view there.
    connect(navigator, &pv::DateNavigator::DateClicked, this, [this](const QDate& date) { cxScheduler->SetDate(date); });
}

void TframScheduler::contextMenu(const QPoint& globalPos, int hit, const QDateTime& time)
{
    switch (pv::CalendarHit(hit)) {
    case pv::CalendarHit::Item:
        return;
    case pv::CalendarHit::Time:
    case pv::CalendarHit::TimeRuler:
        // The clicked time becomes the selection, so a NewEvent call from the menu starts there.
        cxScheduler->SelectTime(time, time);
        // The ruler has its own menu in the day view. In other views a click on it ends in the
        // general menu.
        if (pv::CalendarHit(hit) == pv::CalendarHit::TimeRuler && cxScheduler->ViewKind() == pv::CalendarViewKind::Day) {
            if (OnTimeRulerPopup)
                OnTimeRulerPopup(globalPos);
            return;
        }
        break;
    default:
        break;
    }
    if (OnPopup)
        OnPopup(globalPos);
}

// The result points into m_occurrences and holds until the next showEvents. A caller that shows a
// dialog or saves has to copy it first. Null means that no occurrence on display matches.
const TPvJSchedulerOccurrenceRec* TframScheduler::occurrenceOf(qint64 key, int index) const
{
    for (const TPvJSchedulerOccurrenceRec& o : m_occurrences) {
        const bool member = o.ShownType != PvJSchedulerEventType::Single;
        // A series member needs both its series id and its index to match. A single event matches
        // on its id and asks for a negative index, so key 7 with index 2 cannot find a single
        // event 7.
        if (member ? (o.SeriesId == key && o.RecurrenceIndex == index) : (index < 0 && o.Event.Id == key))
            return &o;
    }
    return nullptr;
}

QList<TPvJSchedulerCalendarChoiceRec> TframScheduler::calendarChoices() const
{
    QList<TPvJSchedulerCalendarChoiceRec> choices;
    if (!m_calendars)
        return choices;
    pv::DataCursor rows(m_calendars->DataSource(), true);
    for (rows.first(); !rows.eof(); rows.next()) {
        TPvJSchedulerCalendarChoiceRec c;
        c.Id = rows.asInteger(QStringLiteral("Id"));
        c.Name = rows.asString(QStringLiteral("ResourceName"));
        c.Color = pv::toQColor(pv::TColor(rows.asInteger(QStringLiteral("ResourceColor"))));
        choices << c;
    }
    return choices;
}

bool TframScheduler::runEventDialog(const TPvJSchedulerEventInfoRec& event, bool allowSeries,
                                    const std::function<void(TPvJSchedulerEventInfoRec&)>& save)
{
    QPointer<TfrmPvJDlgSchedulerEvent> dialog = new TfrmPvJDlgSchedulerEvent(window());
    TPvQjFormGuard<TfrmPvJDlgSchedulerEvent> guard{dialog};
    dialog->SetCalendars(calendarChoices());
    dialog->Prepare(event, allowSeries);
    // The save runs while the dialog is still in charge. An exception becomes the error text and a
    // false result, so the dialog learns of the failure and can react to it.
    dialog->OnSave = [save](TPvJSchedulerEventInfoRec& edited, QString& error) {
        try {
            if (pv::isDateTimeSet(edited.ReminderDate)) {
                // The reminder engine's clock, when one is set, takes the place of the system
                // time.
                const QDateTime now = PvJReminderEngine && PvJReminderEngine->Clock ? PvJReminderEngine->Clock() : QDateTime::currentDateTime();
                // The reminder is worked out again from the edited event before saving, since its
                // times may have changed. An event without a reminder date skips this.
                edited.ReminderDate = TPvJReminderEngine::FirstReminderDate(edited, now);
            }
            save(edited);
            return true;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            return false;
        }
    };
    // The dialog gets a copy to work on, so the caller's event keeps its values.
    TPvJSchedulerEventInfoRec stored = event;
    const bool saved = dialog->Execute(stored);
    if (saved)
        eventsChanged();
    return saved;
}

void TframScheduler::eventsChanged()
{
    // Nothing is loaded here: the redraw takes its occurrences from the scheduler, which the save
    // or delete has already gone through.
    showEvents();
    if (PvJReminderEngine)
        PvJReminderEngine->Refresh();
    if (OnEventsChanged)
        OnEventsChanged();
}

bool TframScheduler::guarded(const std::function<void()>& work)
{
    // Exceptions end here as a message. The result tells callers whether the work was done, and
    // the delete loops gather it into their changed flag.
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        return false;
    }
}

void TframScheduler::newEventAt(const QDateTime& start, const QDateTime& finish, bool allDay, bool recurring)
{
    TPvJSchedulerEventInfoRec event;
    event.EventType = recurring ? PvJSchedulerEventType::Series : PvJSchedulerEventType::Single;
    event.AllDay = allDay;
    QDateTime from = start;
    QDateTime to = finish;
    if (allDay) {
        from = QDateTime(start.date(), QTime(0, 0));
        // An all-day event ends at a midnight after its start day. With a start on 12 May and no
        // later finish, it runs from 12 May 0:00 to 13 May 0:00.
        to = QDateTime((finish.isValid() && finish.date() > start.date() ? finish.date() : start.date().addDays(1)), QTime(0, 0));
    } else if (!to.isValid() || to <= from) {
        // A missing finish, or one not after the start, is replaced by one time step of at least
        // 30 minutes: a scale of 15 gives 30 minutes, a scale of 60 gives 60.
        to = from.addSecs(qint64(qMax(30, TimeScale())) * 60);
    }
    event.Start = pv::fromQDateTime(from);
    event.Finish = pv::fromQDateTime(to);
    if (recurring) {
        PvJRecurrence::Rule rule;
        // The rule starts out on the weekday of the event itself; a Tuesday adds 2, as Qt counts
        // from Monday as 1.
        rule.Weekdays << from.date().dayOfWeek();
        event.RecurrenceInfo = PvJRecurrence::Format(rule);
    }
    // The focused calendar, else the first.
    if (m_calendars) {
        TPvJSchedulerResourceInfoRec focused;
        m_calendars->GetFocusedInfo(focused);
        // An Id still at 0 means no calendar is focused, and the first one in the list is tried
        // below.
        if (focused.Id != 0)
            event.ResourceID = QString::number(focused.Id);
    }
    if (event.ResourceID.isEmpty()) {
        const QList<TPvJSchedulerCalendarChoiceRec> choices = calendarChoices();
        if (!choices.isEmpty())
            event.ResourceID = QString::number(choices.first().Id);
    }
    runEventDialog(event, true, [this](TPvJSchedulerEventInfoRec& edited) {
        // The event goes to SaveEvent with id 0, and the id that comes back is stored in the
        // edited record.
        edited.Id = 0;
        edited.Id = m_scheduler->SaveEvent(edited, false);
    });
}

void TframScheduler::NewEvent(int kind)
{
    // Kind 0 is a timed event, 1 an all-day event and 2 a recurring one. Other values are ignored.
    if (kind < 0 || kind > 2)
        return;
    QDateTime start = cxScheduler->SelectedStart();
    QDateTime finish = cxScheduler->SelectedFinish();
    if (!start.isValid()) {
        // With no time selected, the event starts at 8:00 on the calendar's date. The empty finish
        // leaves the length to newEventAt.
        start = QDateTime(cxScheduler->Date(), QTime(8, 0));
        finish = QDateTime();
    }
    newEventAt(start, finish, kind == 1, kind == 2);
}

void TframScheduler::EditSelectedEvent()
{
    const pv::CalendarItems selected = cxScheduler->SelectedItems();
    if (!selected.isEmpty())
        editItem(selected.first());
}

void TframScheduler::EditEvent(std::int32_t eventId)
{
    TPvJSchedulerEventInfoRec event;
    if (!guarded([&] {
            // A missing event is raised as an exception, so guarded reports it in the same way as
            // a failed read.
            if (!m_scheduler->GetEvent(eventId, event))
                throw std::runtime_error("The event no longer exists.");
        }))
        return;
    // An event that belongs to a series as a changed or deleted occurrence is saved under its
    // parent's id and its index, and the dialog is opened with allowSeries false.
    if (event.EventType == PvJSchedulerEventType::ChangedOccurrence || event.EventType == PvJSchedulerEventType::DeletedOccurrence) {
        const std::int32_t seriesId = event.ParentId;
        const std::int32_t index = event.RecurrenceIndex;
        runEventDialog(event, false, [this, seriesId, index](TPvJSchedulerEventInfoRec& edited) {
            edited.Id = m_scheduler->SaveOccurrence(seriesId, index, edited);
        });
        return;
    }
    runEventDialog(event, true, [this](TPvJSchedulerEventInfoRec& edited) { edited.Id = m_scheduler->SaveEvent(edited, false); });
}

void TframScheduler::editItem(const pv::CalendarItem& item)
{
    const TPvJSchedulerOccurrenceRec* found = occurrenceOf(item.Key, item.Index);
    if (!found)
        return;
    // The copy is needed because a successful save redraws and replaces the list that found points
    // into.
    const TPvJSchedulerOccurrenceRec o = *found;
    if (o.ShownType == PvJSchedulerEventType::Single) {
        runEventDialog(o.Event, true, [this](TPvJSchedulerEventInfoRec& edited) { edited.Id = m_scheduler->SaveEvent(edited, false); });
        return;
    }
    const int answer = AskYesNoCancel(OpenOccurrenceQuestion(o.Event.Caption), 1, this);
    // Yes opens the occurrence and No the series; any other answer opens nothing.
    if (answer == mrYes) {
        // The occurrence as shown: its own row when changed before, else the series' with its times.
        TPvJSchedulerEventInfoRec event = o.Event;
        if (o.ShownType != PvJSchedulerEventType::ChangedOccurrence) {
            // An occurrence not changed before still carries the series' event, so the id and the
            // recurrence rule are taken out. One changed earlier keeps its own id.
            event.Id = 0;
            event.RecurrenceInfo.clear();
        }
        event.EventType = PvJSchedulerEventType::ChangedOccurrence;
        event.ParentId = o.SeriesId;
        event.RecurrenceIndex = o.RecurrenceIndex;
        event.Start = o.Start;
        event.Finish = o.Finish;
        const std::int32_t seriesId = o.SeriesId;
        const std::int32_t index = o.RecurrenceIndex;
        runEventDialog(event, false, [this, seriesId, index](TPvJSchedulerEventInfoRec& edited) {
            edited.Id = m_scheduler->SaveOccurrence(seriesId, index, edited);
        });
    } else if (answer == mrNo) {
        TPvJSchedulerEventInfoRec series;
        if (!guarded([&] {
                // The series is read afresh by its id, since the clicked occurrence may hold its
                // own changed values.
                if (!m_scheduler->GetEvent(o.SeriesId, series))
                    throw std::runtime_error("The series no longer exists.");
            }))
            return;
        runEventDialog(series, true, [this](TPvJSchedulerEventInfoRec& edited) { edited.Id = m_scheduler->SaveEvent(edited, false); });
    }
}

void TframScheduler::DeleteSelectedEvents()
{
    const pv::CalendarItems selected = cxScheduler->SelectedItems();
    if (selected.isEmpty())
        return;
    // Occurrences are copied before the first question is asked. Single events share one question,
    // while series members are asked about one by one.
    QList<TPvJSchedulerOccurrenceRec> singles;
    QList<TPvJSchedulerOccurrenceRec> members;
    for (const pv::CalendarItem& item : selected) {
        if (const TPvJSchedulerOccurrenceRec* o = occurrenceOf(item.Key, item.Index))
            (o->ShownType == PvJSchedulerEventType::Single ? singles : members) << *o;
    }
    bool changed = false;
    if (!singles.isEmpty() && AskYesNo(DeleteQuestion(), this) == mrYes) {
        // Each delete is guarded separately, so a failure is reported and the remaining events are
        // still tried.
        for (const TPvJSchedulerOccurrenceRec& o : singles)
            changed |= guarded([&] { m_scheduler->DeleteEvent(o.Event.Id, false); });
    }
    // After No for one occurrence, others selected from the same series are passed over without
    // another question.
    QSet<std::int32_t> seriesGone;
    for (const TPvJSchedulerOccurrenceRec& o : members) {
        if (seriesGone.contains(o.SeriesId))
            continue;
        const int answer = AskYesNoCancel(DeleteOccurrenceQuestion(o.Event.Caption), 1, this);
        if (answer == mrYes) {
            changed |= guarded([&] { m_scheduler->DeleteOccurrence(o.SeriesId, o.RecurrenceIndex); });
        } else if (answer == mrNo) {
            changed |= guarded([&] { m_scheduler->DeleteEvent(o.SeriesId, false); });
            seriesGone.insert(o.SeriesId);
        }
    }
    if (changed) {
        // The selection is dropped before the redraw, so it does not hold on to items that are
        // gone.
        cxScheduler->ClearSelection();
        eventsChanged();
    }
    // The count is sent even when nothing was deleted.
    if (OnSelectionCountChanged)
        OnSelectionCountChanged(cxScheduler->SelectedCount());
}

// Throws when the printer cannot be opened, so it has to be called from code that handles
// exceptions, as PrintCalendar does with guarded.
void TframScheduler::PrintTo(QPrinter& printer)
{
    printer.setPageLayout(m_pageLayout);
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer cannot be opened.");
    // The printable area is measured in device pixels at the printer's resolution. Just its size
    // is used, because the painter's origin already lies at the corner of that area.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    cxScheduler->Render(painter, QRectF(QPointF(0, 0), page.size()), 8, 17);
    painter.end();
}

std::unique_ptr<QPrinter> TframScheduler::newPrinter() const
{
    TPvJPrintOptionRec options;
    options.Title = QStringLiteral("Calendar");
    options.Printer = TPvQjPrinterProvider::CurrentPrinterName();
    // For the PDF printer the output file is settled in the options before the printer is created
    // from them.
    if (options.Printer == TPvQjPrinterProvider::PdfPrinterName())
        TPvQjPrinterProvider::ResolvePdfFile(options);
    std::unique_ptr<QPrinter> printer = TPvQjPrinterProvider::NewPrinter(options);
    printer->setPageLayout(m_pageLayout);
    return printer;
}

void TframScheduler::PrintCalendar()
{
    guarded([this] {
        std::unique_ptr<QPrinter> printer = newPrinter();
        QPrintDialog dialog(printer.get(), window());
        // Cancelling the dialog leaves the work early without an error, so nothing is printed and
        // no message appears.
        if (dialog.exec() != QDialog::Accepted)
            return;
        PrintTo(*printer);
    });
}

void TframScheduler::PrintPreview()
{
    guarded([this] {
        std::unique_ptr<QPrinter> printer = newPrinter();
        QPrintPreviewDialog dialog(printer.get(), window());
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { PrintTo(*target); });
        dialog.exec();
    });
}

void TframScheduler::PageSetup()
{
    guarded([this] {
        // This printer just carries the layout into the dialog and back. Accepting stores the new
        // layout for later printers, and cancelling keeps the old one.
        QPrinter printer;
        printer.setPageLayout(m_pageLayout);
        QPageSetupDialog dialog(&printer, window());
        if (dialog.exec() == QDialog::Accepted)
            m_pageLayout = printer.pageLayout();
    });
}
