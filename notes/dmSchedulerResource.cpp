/*
 * Keeps one in-memory table of calendars and lets several consumers show and change it through
 * controllers. A controller has its own cursors on the shared rows but does not call the store:
 * its save, delete and show requests go through callbacks that CreateDataController ties to
 * TdmSchedulerResource. That class calls the store, throws on a failure, then updates the rows
 * and, after a save or a show, tells the controllers through NotifyVisibility. AddDefaultCalendars
 * stands apart, working on the store of a given database and leaving the rows alone.
 */
#include "notes/dmSchedulerResource.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmQessikDB.h"
#include "platform/data/DataCursor.h"

#include <algorithm>

TdmSchedulerResource* dmSchedulerResource = nullptr;

namespace {

using pv::DataCursor;
using pv::DataField;
using pv::DataTable;
using pv::DataValue;
using pv::FieldType;

void calendarCheck(const TPvQjExecResultRec& r)
{
    if (r.Failed)
        throw pv::fb::EDatabaseError(r.Message, r.Code);
}

// Controls come back on in every case.
struct ControlsOff {
    // Held by reference, so the cursor must outlive this guard.
    DataCursor& c;
    explicit ControlsOff(DataCursor& cursor) : c(cursor) { c.disableControls(); }
    ~ControlsOff() { c.enableControls(); }
};

} // namespace

TPvJSchedulerResourceDataController::TPvJSchedulerResourceDataController(const std::shared_ptr<DataTable>& rows)
    : m_view(std::make_unique<DataCursor>(rows)), m_lookup(std::make_unique<DataCursor>(rows))
{
    m_view->setIndexFieldNames(QStringLiteral("ResourceType;ResourceName"));
    m_view->first();
}

TPvJSchedulerResourceDataController::~TPvJSchedulerResourceDataController() = default;

void TPvJSchedulerResourceDataController::GetFocusedInfo(TPvJSchedulerResourceInfoRec& info) const
{
    // The record is reset first, so a caller never sees values of an earlier row when nothing is
    // focused.
    info = {};
    info.Id = 0;
    if (m_view->isEmpty() || m_view->currentRow() == pv::RowId())
        return;
    info.Id = m_view->asInteger(QStringLiteral("Id"));
    info.Color = static_cast<std::uint32_t>(m_view->asInteger(QStringLiteral("ResourceColor")));
    info.Name = m_view->asString(QStringLiteral("ResourceName"));
    info.ResourceType = static_cast<std::uint8_t>(m_view->asInteger(QStringLiteral("ResourceType")));
    info.Selected = m_view->asBoolean(QStringLiteral("Selection"));
}

bool TPvJSchedulerResourceDataController::NameExists(const QString& name) const
{
    // Spaces around the wanted name are ignored, while stored names are compared as they are. The
    // search moves m_lookup, so the focused row of the view stays put.
    const QString wanted = name.trimmed();
    return m_lookup->find(QStringLiteral("ResourceName"), {DataValue(wanted)}, pv::LocateOptions{true, false}) >= 0;
}

// The record is passed by reference through the callback, which writes the stored id into it. Type
// 1 sets these calendars apart from the default ones, which are stored with type 0.
void TPvJSchedulerResourceDataController::SaveCalendar(TPvJSchedulerResourceInfoRec& info)
{
    info.ResourceType = 1;
    if (OnSaveCalendar)
        OnSaveCalendar(info);
}

void TPvJSchedulerResourceDataController::DeleteFocused()
{
    if (OnDeleteCalendar && !m_view->isEmpty())
        OnDeleteCalendar(m_view->asInteger(QStringLiteral("Id")));
    // When the deletion leaves no row with Selection set, the calendar with id 1 is asked to show.
    // If the delete callback throws, this step is not reached.
    if (!AnyCalendarSelected())
        ShowCalendar(1);
}

void TPvJSchedulerResourceDataController::ShowCalendar(std::int64_t id)
{
    if (OnShowCalendar)
        OnShowCalendar(id, true);
}

// Writes the shared row only: the store is not told and OnVisibilityChanged does not fire, unlike
// with ShowCalendar.
void TPvJSchedulerResourceDataController::MarkFocusedSelected()
{
    if (m_view->isEmpty())
        return;
    m_view->edit();
    m_view->setValue(QStringLiteral("Selection"), DataValue(true));
    m_view->post();
}

bool TPvJSchedulerResourceDataController::AnyCalendarSelected() const
{
    return m_lookup->find(QStringLiteral("Selection"), {DataValue(true)}) >= 0;
}

void TPvJSchedulerResourceDataController::DisableControls()
{
    m_view->disableControls();
}

void TPvJSchedulerResourceDataController::EnableControls()
{
    m_view->enableControls();
}

void TPvJSchedulerResourceDataController::DoVisibilityChanged(std::int64_t id, bool visible)
{
    if (OnVisibilityChanged)
        OnVisibilityChanged(id, visible);
}

TdmSchedulerResource::TdmSchedulerResource()
{
    cdsSchedulerResourceTable = DataTable::create({DataField(QStringLiteral("Id"), FieldType::LargeInt),
                                                   DataField(QStringLiteral("ResourceName"), FieldType::WideString, kNameWidth),
                                                   DataField(QStringLiteral("ResourceColor"), FieldType::Integer),
                                                   DataField(QStringLiteral("Selection"), FieldType::Boolean),
                                                   DataField(QStringLiteral("SortControl"), FieldType::Integer),
                                                   DataField(QStringLiteral("ResourceType"), FieldType::Integer)});
    cdsSchedulerResource = std::make_unique<DataCursor>(cdsSchedulerResourceTable);
    cdsSchedulerResourceProcess = std::make_unique<DataCursor>(*cdsSchedulerResource, true);
}

TdmSchedulerResource::~TdmSchedulerResource()
{
    // Controllers go first, while the table and the module their callbacks point to still exist.
    // The global is cleared only if it refers to this object, so another instance stays reachable.
    m_controllers.clear();
    if (dmSchedulerResource == this)
        dmSchedulerResource = nullptr;
}

IPvQjDBTaskScheduler& TdmSchedulerResource::GetCalendarStore()
{
    if (!Store && dmQessikDB && dmQessikDB->DBTask())
        Store = dmQessikDB->DBTask()->Scheduler();
    if (!Store)
        throw pv::fb::EDatabaseError(QStringLiteral("No database is open."));
    return *Store;
}

void TdmSchedulerResource::LoadCalendars()
{
    // The ids are kept so that they can be announced after the inner block, when Enable has
    // switched the controls back on, which it also does on a throw. UpsertCalendarRow already
    // announces an id while loading, so handlers hear it twice and must cope with that.
    QList<std::int64_t> loaded;
    {
        DisableControllers();
        struct Enable {
            TdmSchedulerResource* m;
            ~Enable() { m->EnableControllers(false); }
        } enable{this};
        cdsSchedulerResourceTable->emptyTable();
        TPvQjExecResultRec r;
        const TPvJSchedulerResourceInfoArray calendars = GetCalendarStore().GetCalendars(r);
        calendarCheck(r);
        for (const TPvJSchedulerResourceInfoRec& c : calendars) {
            UpsertCalendarRow(c);
            loaded << c.Id;
        }
    }
    for (std::int64_t id : loaded)
        NotifyVisibility(id, true);
}

TPvJSchedulerResourceDataController* TdmSchedulerResource::CreateDataController()
{
    auto c = std::make_unique<TPvJSchedulerResourceDataController>(cdsSchedulerResourceTable);
    // SaveCalendar takes its record by value, so the new id cannot come back through the argument
    // and is passed on in m_lastSavedId.
    c->OnSaveCalendar = [this](TPvJSchedulerResourceInfoRec& info) {
        SaveCalendar(info);
        // The caller learns the stored id.
        info.Id = m_lastSavedId;
    };
    c->OnDeleteCalendar = [this](std::int64_t id) { DeleteCalendar(id); };
    c->OnShowCalendar = [this](std::int64_t id, bool show) { ShowCalendar(id, show); };
    m_controllers.push_back(std::move(c));
    // The pointer stays valid when the vector grows, because the vector moves only the owning
    // pointers. It dangles after RemoveController.
    return m_controllers.back().get();
}

void TdmSchedulerResource::RemoveController(TPvJSchedulerResourceDataController* controller)
{
    m_controllers.erase(std::remove_if(m_controllers.begin(), m_controllers.end(), [&](const auto& c) { return c.get() == controller; }),
                        m_controllers.end());
}

void TdmSchedulerResource::SaveCalendar(TPvJSchedulerResourceInfoRec info)
{
    info.ResourceType = 1;
    TPvQjExecResultRec r;
    // The row is written only after both checks: a reported failure, and an id of 0, which counts
    // as a refusal even when Failed is not set.
    const std::int64_t id = GetCalendarStore().AddCalendar(info, r);
    calendarCheck(r);
    if (id == 0)
        throw pv::fb::EDatabaseError(QStringLiteral("The calendar is not saved."));
    info.Id = id;
    m_lastSavedId = id;
    UpsertCalendarRow(info);
}

void TdmSchedulerResource::DeleteCalendar(std::int64_t id)
{
    TPvQjExecResultRec r;
    GetCalendarStore().DeleteCalendar(id, r);
    calendarCheck(r);
    DeleteCalendarRow(id);
}

void TdmSchedulerResource::ShowCalendar(std::int64_t id, bool show)
{
    TPvQjExecResultRec r;
    GetCalendarStore().UpdateCalendar(id, show, r);
    calendarCheck(r);
    {
        // The block ends before NotifyVisibility, so handlers run with the controls on again. If
        // the id has no row, the store keeps the change but nothing is announced.
        ControlsOff off(*cdsSchedulerResourceProcess);
        if (!cdsSchedulerResourceProcess->locate(QStringLiteral("Id"), DataValue(qint64(id))))
            return;
        cdsSchedulerResourceProcess->edit();
        cdsSchedulerResourceProcess->setValue(QStringLiteral("Selection"), DataValue(show));
        cdsSchedulerResourceProcess->post();
    }
    NotifyVisibility(id, show);
}

void TdmSchedulerResource::UpsertCalendarRow(const TPvJSchedulerResourceInfoRec& info)
{
    {
        ControlsOff off(*cdsSchedulerResourceProcess);
        DataCursor& c = *cdsSchedulerResourceProcess;
        // The id decides between update and insert. ResourceType is set on insert only, so
        // renaming a default calendar leaves its row at type 0 and in its place in the sort order.
        if (c.locate(QStringLiteral("Id"), DataValue(qint64(info.Id)))) {
            c.edit();
        } else {
            c.append();
            c.setValue(QStringLiteral("Id"), DataValue(qint64(info.Id)));
            c.setValue(QStringLiteral("ResourceType"), DataValue(int(info.ResourceType)));
        }
        c.setValue(QStringLiteral("ResourceName"), DataValue(info.Name));
        c.setValue(QStringLiteral("ResourceColor"), DataValue(qint64(info.Color)));
        // A saved or loaded calendar is marked selected whatever info.Selected says, in line with
        // the visible announcement below.
        c.setValue(QStringLiteral("Selection"), DataValue(true));
        c.post();
    }
    NotifyVisibility(info.Id, true);
}

void TdmSchedulerResource::DeleteCalendarRow(std::int64_t id)
{
    ControlsOff off(*cdsSchedulerResourceProcess);
    if (cdsSchedulerResourceProcess->locate(QStringLiteral("Id"), DataValue(qint64(id))))
        cdsSchedulerResourceProcess->deleteRecord();
}

void TdmSchedulerResource::NotifyVisibility(std::int64_t id, bool visible)
{
    // Handlers must not create or remove controllers, since that would change m_controllers while
    // this loop walks it.
    for (const auto& c : m_controllers)
        if (c->OnVisibilityChanged)
            c->OnVisibilityChanged(id, visible);
}

void TdmSchedulerResource::DisableControllers()
{
    for (const auto& c : m_controllers)
        c->DisableControls();
}

void TdmSchedulerResource::EnableControllers(bool notify)
{
    for (const auto& c : m_controllers) {
        c->EnableControls();
        if (notify)
            c->DataSource().refresh();
    }
}

void TdmSchedulerResource::AddDefaultCalendars(TdmQessikDB& db)
{
    IPvQjDBTask* task = db.DBTask();
    if (!task)
        throw pv::fb::EDatabaseError(QStringLiteral("PvQjDBTask cannot be loaded."));
    auto store = task->Scheduler();
    TPvQjExecResultRec r;
    const TPvJSchedulerResourceInfoArray stored = store->GetCalendars(r);
    calendarCheck(r);
    // Names are compared exactly, case included, so a stored "work" does not stop "Work" from
    // being added. Running the step again adds nothing while both names are present.
    for (const auto& [name, color] : {std::pair{QStringLiteral("Personal"), kPersonalColor}, std::pair{QStringLiteral("Work"), kWorkColor}}) {
        bool present = false;
        for (const TPvJSchedulerResourceInfoRec& c : stored)
            present = present || c.Name == name;
        if (present)
            continue;
        TPvJSchedulerResourceInfoRec calendar;
        calendar.Id = 0;
        calendar.Name = name;
        calendar.Color = color;
        calendar.ResourceType = 0;
        calendar.Selected = true;
        store->AddCalendar(calendar, r);
        calendarCheck(r);
    }
}

void TdmSchedulerResource::RegisterVersionSteps()
{
    TdmQessikDB::RegisterVersionStep(8304, [](TdmQessikDB& db, int) { AddDefaultCalendars(db); }, true);
}
