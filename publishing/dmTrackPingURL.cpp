/*
 * Reads the stored trackback addresses into an in-memory list that each refresh replaces as a
 * whole, with every row unselected; without a connected database the list ends up empty.
 */
#include "publishing/dmTrackPingURL.h"

#include "core/db/dmQessikDB.h"

TdmTrackPingURL* dmTrackPingURL = nullptr;

void TdmTrackPingURL::RefreshTrackbackURLs()
{
    RefreshTrackbackURLs(dmQessikDB);
}

void TdmTrackPingURL::RefreshTrackbackURLs(TdmQessikDB* db)
{
    // Counts the attempt, so it rises even when no database is open.
    ++LoadCount;
    m_rows.clear();
    if (!db || !db->isConnected())
        return;
    const QList<QVariantList> rows =
        db->Select(QStringLiteral("select cast(PQZJTPU_ID as Integer) as PQZJTPU_ID, PQZJTPU_URL, cast('N' as char(1)) as IsSelected "
                                  "from PV_QZJ_TRACKBACK_PING_URL"));
    for (const QVariantList& r : rows)
        m_rows.append({r.value(0).toInt(), r.value(1).toString(), QLatin1Char('N')});
}
