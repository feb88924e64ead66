#include "notes/dmSchedulerResource.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmQessikDB.h"

TdmSchedulerResource* dmSchedulerResource = nullptr;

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
