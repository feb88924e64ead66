/*
 * Edits the ping list of one entry in memory, as a list of rows and the index of the current one.
 * Loading and editing both go through AddOrUpdateEntry, which refuses duplicates, finds the row by
 * Id or appends one, and makes it current. The caller collects the result with GetEntries; no
 * method here saves the rows.
 */
#include "publishing/dmArticlePingServer.h"

#include "core/db/dmQessikDB.h"

#include <algorithm>

void TdmArticlePingServer::LoadEntries(std::int32_t articleId, const TPvLkArticlePingServerInfoArray& entries)
{
    ArticleId = articleId;
    m_rows.clear();
    m_current = -1;
    // Duplicates within the loaded array are dropped here, since the result is ignored. Each
    // accepted entry also moves the current row and sets Modified, so both are put right after the
    // loop.
    for (const TPvLkArticlePingServerInfoRec& e : entries)
        AddOrUpdateEntry(e);
    SetCurrent(0);
    Modified = false;
}

bool TdmArticlePingServer::AddOrUpdateEntry(const TPvLkArticlePingServerInfoRec& entry)
{
    // The entry's own row is left out by Id, so a row can be saved again with its address
    // unchanged.
    if (FindDuplicate(entry.PingURL, entry.BlogPermalink, entry.Id, entry.Type) != 0)
        return false;
    int at = entry.Id != 0 ? IndexOf(entry.Id) : -1;
    if (at < 0) {
        // a stored entry the list does not hold yet keeps its id
        Row r;
        r.Id = entry.Id != 0 ? entry.Id : NextId();
        m_rows.append(r);
        at = int(m_rows.size()) - 1;
    }
    Row& r = m_rows[at];
    r.Type = entry.Type;
    r.PingURL = entry.PingURL;
    r.BlogPermalink = entry.BlogPermalink;
    m_current = at;
    Modified = true;
    return true;
}

bool TdmArticlePingServer::GetCurrentEntry(TPvLkArticlePingServerInfoRec& entry) const
{
    if (m_current < 0 || m_current >= m_rows.size())
        return false;
    const Row& r = m_rows[m_current];
    entry.Id = r.Id;
    entry.PingURL = r.PingURL;
    entry.BlogPermalink = r.BlogPermalink;
    entry.Type = static_cast<std::uint8_t>(r.Type);
    return true;
}

void TdmArticlePingServer::GetEntries(TPvLkArticlePingServerInfoArray& entries) const
{
    for (const Row& r : m_rows)
        entries.append({r.Id, r.PingURL, r.BlogPermalink, static_cast<std::uint8_t>(r.Type)});
}

void TdmArticlePingServer::DeleteCurrentEntry()
{
    if (m_current < 0 || m_current >= m_rows.size())
        return;
    m_rows.removeAt(m_current);
    // The index now points at the row that followed. After the last of three rows goes, 2 becomes
    // 1; after the only row goes, 0 becomes -1.
    if (m_current >= m_rows.size())
        m_current = int(m_rows.size()) - 1;
}

void TdmArticlePingServer::SetCurrent(int index)
{
    // std::clamp needs an upper bound not below the lower one, so the empty list is handled apart.
    m_current = m_rows.isEmpty() ? -1 : std::clamp(index, 0, int(m_rows.size()) - 1);
}

std::int32_t TdmArticlePingServer::FindDuplicate(const QString& pingURL, const QString& blogPermalink, std::int32_t excludeId, int type) const
{
    if (type != 0 && type != 1)
        return 0;
    for (const Row& r : m_rows) {
        if (r.Id == excludeId || r.PingURL != pingURL)
            continue;
        // One trackback on either side is enough for a clash, whatever the permalinks are.
        if (type == 1 || r.Type == 1)
            return r.Id;
        // two pingbacks to one address are one only when they are about the same post
        if (r.Type == 0 && r.BlogPermalink == blogPermalink)
            return r.Id;
    }
    return 0;
}

QString TdmArticlePingServer::TypeDescription(int type)
{
    switch (type) {
    case 0: return QStringLiteral("Pingback");
    case 1: return QStringLiteral("TrackBack");
    default: return QString();
    }
}

int TdmArticlePingServer::IndexOf(std::int32_t id) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Id == id)
            return i;
    return -1;
}

std::int32_t TdmArticlePingServer::NextId()
{
    if (NewId)
        return NewId();
    if (dmQessikDB && dmQessikDB->isConnected()) {
        const QVariant id = dmQessikDB->GetNewId(QStringLiteral("PV_GET_PQZJATP_ID"), QStringLiteral("PQZJATP_ID"));
        // 0 marks an entry without an id, so it cannot be handed out and the local counter takes
        // over.
        if (id.isValid() && id.toInt() != 0)
            return id.toInt();
    }
    // Gives -1, -2 and so on. LoadEntries does not reset the counter, so a local id is not
    // repeated within this object.
    return --m_localId;
}
