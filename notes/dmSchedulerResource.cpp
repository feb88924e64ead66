#include "notes/dmSchedulerResource.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmQessikDB.h"
#include "platform/data/DataCursor.h"

TdmSchedulerResource* dmSchedulerResource = nullptr;

// Stand-ins until the calendar data lands.
TPvJSchedulerResourceDataController::TPvJSchedulerResourceDataController(const std::shared_ptr<pv::DataTable>&) {}
TPvJSchedulerResourceDataController::~TPvJSchedulerResourceDataController() = default;
void TPvJSchedulerResourceDataController::GetFocusedInfo(TPvJSchedulerResourceInfoRec&) const {}
bool TPvJSchedulerResourceDataController::NameExists(const QString&) const { return false; }
void TPvJSchedulerResourceDataController::SaveCalendar(TPvJSchedulerResourceInfoRec&) {}
void TPvJSchedulerResourceDataController::DeleteFocused() {}
void TPvJSchedulerResourceDataController::ShowCalendar(std::int64_t) {}
void TPvJSchedulerResourceDataController::MarkFocusedSelected() {}
bool TPvJSchedulerResourceDataController::AnyCalendarSelected() const { return false; }
void TPvJSchedulerResourceDataController::DisableControls() {}
void TPvJSchedulerResourceDataController::EnableControls() {}
void TPvJSchedulerResourceDataController::DoVisibilityChanged(std::int64_t, bool) {}
TdmSchedulerResource::TdmSchedulerResource() = default;
TdmSchedulerResource::~TdmSchedulerResource() = default;
void TdmSchedulerResource::LoadCalendars() {}
TPvJSchedulerResourceDataController* TdmSchedulerResource::CreateDataController() { return nullptr; }
void TdmSchedulerResource::RemoveController(TPvJSchedulerResourceDataController*) {}
void TdmSchedulerResource::SaveCalendar(TPvJSchedulerResourceInfoRec) {}
void TdmSchedulerResource::DeleteCalendar(std::int64_t) {}
void TdmSchedulerResource::ShowCalendar(std::int64_t, bool) {}
void TdmSchedulerResource::UpsertCalendarRow(const TPvJSchedulerResourceInfoRec&) {}
void TdmSchedulerResource::DeleteCalendarRow(std::int64_t) {}
void TdmSchedulerResource::NotifyVisibility(std::int64_t, bool) {}
void TdmSchedulerResource::DisableControllers() {}
void TdmSchedulerResource::EnableControllers(bool) {}
IPvQjDBTaskScheduler& TdmSchedulerResource::GetCalendarStore() { return *Store; }

namespace {
void check(const TPvQjExecResultRec& r)
{
    if (r.Failed)
        throw pv::fb::EDatabaseError(r.Message, r.Code);
}
} // namespace

void TdmSchedulerResource::AddDefaultCalendars(TdmQessikDB& db)
{
    IPvQjDBTask* task = db.DBTask();
    if (!task)
        throw pv::fb::EDatabaseError(QStringLiteral("PvQjDBTask cannot be loaded."));
    auto store = task->Scheduler();
    TPvQjExecResultRec r;
    const TPvJSchedulerResourceInfoArray stored = store->GetCalendars(r);
    check(r);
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
        check(r);
    }
}

void TdmSchedulerResource::RegisterVersionSteps()
{
    TdmQessikDB::RegisterVersionStep(8304, [](TdmQessikDB& db, int) { AddDefaultCalendars(db); }, true);
}
