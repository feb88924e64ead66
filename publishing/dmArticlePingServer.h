#pragma once
// The trackbacks and pingbacks one entry sends to other blogs, edited as a list and handed back to
// the entry as an array. One per "My Comment" frame.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class TdmArticlePingServer {
public:
    TdmArticlePingServer() = default;
    TdmArticlePingServer(const TdmArticlePingServer&) = delete;
    TdmArticlePingServer& operator=(const TdmArticlePingServer&) = delete;

    // The entry's list in place of the one held; not counted as a change.
    void LoadEntries(std::int32_t articleId, const TPvLkArticlePingServerInfoArray& entries);
    // Adds (Id 0) or changes (the row of Id) an entry; false, nothing changed, for a duplicate.
    bool AddOrUpdateEntry(const TPvLkArticlePingServerInfoRec& entry);
    // The current row; false when there is none.
    bool GetCurrentEntry(TPvLkArticlePingServerInfoRec& entry) const;
    // Appends every row in order.
    void GetEntries(TPvLkArticlePingServerInfoArray& entries) const;
    void DeleteCurrentEntry();
    bool HasEntries() const { return !m_rows.isEmpty(); }
    int GetEntryCount() const { return int(m_rows.size()); }

    // The Id of another row the entry would repeat (0 when none); the row ExcludeId is not compared.
    // A trackback repeats any row of its address. A pingback repeats a trackback of its address and a
    // pingback of its address and permalink; other types repeat nothing.
    std::int32_t FindDuplicate(const QString& pingURL, const QString& blogPermalink, std::int32_t excludeId, int type) const;

    // "Pingback" (0), "TrackBack" (1), empty otherwise.
    static QString TypeDescription(int type);

    // cdsArticlePingServer.
    struct Row {
        std::int32_t Id = 0;
        std::int16_t Type = 0;
        QString PingURL;
        QString BlogPermalink;
        QString TypeDescription() const { return TdmArticlePingServer::TypeDescription(Type); }
    };
    const QList<Row>& Rows() const { return m_rows; }
    // The current row's index, -1 when the list is empty.
    int Current() const { return m_current; }
    void SetCurrent(int index);

    std::int32_t ArticleId = 0;
    // Set by every add or change that was taken.
    bool Modified = false;

    // New entry ids: the trackback table's generator of the open database unless set; without a
    // database, negative numbers that the store replaces when the entry is saved.
    std::function<std::int32_t()> NewId;

private:
    int IndexOf(std::int32_t id) const;
    std::int32_t NextId();

    QList<Row> m_rows;
    int m_current = -1;
    std::int32_t m_localId = 0;
};
