/*
 * Keeps the list of ping services, sorted by name, each with a flag for whether it is shown. The
 * services and their default flags come from one source function shared by all objects;
 * LoadShownProviders then puts the choice stored in the database over the defaults. The source
 * must be set before an object is created, or its list stays empty until LoadProviders runs again.
 */
#include "publishing/dmPingProvider.h"

#include "core/db/dmQessikDB.h"

#include <algorithm>
#include <mutex>

TdmPingProvider* dmPingProvider = nullptr;

namespace {
std::mutex g_sourceLock;
TdmPingProvider::ProviderSource& source()
{
    static TdmPingProvider::ProviderSource s;
    return s;
}
} // namespace

void TdmPingProvider::SetProviderSource(ProviderSource s)
{
    std::lock_guard lock(g_sourceLock);
    source() = std::move(s);
}

TdmPingProvider::TdmPingProvider()
{
    LoadProviders();
}

void TdmPingProvider::LoadProviders()
{
    m_rows.clear();
    ProviderSource src;
    {
        std::lock_guard lock(g_sourceLock);
        // Copied under the lock and called after its release, so a slow source does not hold up
        // SetProviderSource, and a source may even call it.
        src = source();
    }
    if (!src)
        return;
    TPvLkPingServiceProviderArray providers;
    src(providers);
    for (const TPvLkPingServiceProviderRec& p : providers)
        m_rows.append({p.Id, p.Name, p.URL, p.ShowByDefault, std::int16_t(p.ServiceType ? 1 : 0)});
    // two services of one name are both kept
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) { return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0; });
}

void TdmPingProvider::LoadShownProviders()
{
    LoadShownProviders(dmQessikDB ? dmQessikDB->DBTask() : nullptr);
}

void TdmPingProvider::LoadShownProviders(IPvQjDBTask* dbTask)
{
    ++LoadCount;
    if (!dbTask)
        return;
    TPvQjPingSettingsRec settings;
    TPvLkIntegerArray ids;
    TPvQjExecResultRec result;
    dbTask->Options()->GetPingProviders(settings, ids, result);
    if (result.Failed)
        return; // the list keeps its default choice and pings stay as they were
    PingSettings = settings;
    ApplyShownIds(ids);
}

// Overwrites the flag of every row: with rows 1, 2, 3 and ids 3 and 9, only row 3 is shown and 9
// is ignored. An empty array hides all rows.
void TdmPingProvider::ApplyShownIds(const TPvLkIntegerArray& ids)
{
    for (Row& r : m_rows)
        r.Show = ids.contains(r.Id);
}

void TdmPingProvider::SetAllShown(bool value)
{
    for (Row& r : m_rows)
        r.Show = value;
}

// Appends in the list's name order and does not clear ids first.
void TdmPingProvider::GetShownProviderIds(TPvLkIntegerArray& ids) const
{
    for (const Row& r : m_rows)
        if (r.Show)
            ids.append(r.Id);
}

void TdmPingProvider::GetShownProviders(TPvJPingProviderInfoArray& providers) const
{
    for (const Row& r : m_rows)
        if (r.Show)
            providers.append({r.Id, r.Name, r.Link, QString()});
}

void TdmPingProvider::SeedShownProviders(TdmQessikDB& db)
{
    // One stored row is enough to leave the table alone, so an existing choice is not mixed with
    // the defaults.
    if (!db.Select(QStringLiteral("select first 1 1 from PV_QZJ_PING_PROVIDER_OPTION")).isEmpty())
        return;
    // The list's default choice: the program's list holds the choice of the database open before.
    TPvLkIntegerArray ids;
    TdmPingProvider().GetShownProviderIds(ids);
    for (const std::int32_t id : ids)
        db.Execute(QStringLiteral("insert into PV_QZJ_PING_PROVIDER_OPTION (PQZJPPO_PROVIDER_ID) values (?)"), {qint64(id)});
}

void TdmPingProvider::RegisterVersionSteps()
{
    // Registering writes nothing by itself; the step seeds the database it is handed, not
    // dmQessikDB.
    TdmQessikDB::RegisterVersionStep(18, [](TdmQessikDB& db, int) { SeedShownProviders(db); }, true);
}
