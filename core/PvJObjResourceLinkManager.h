#pragma once
// The process-wide resource-link manager: tells every open link list (note editors, calendar items)
// that a linked resource was deleted.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvJSubject.h"

#include <cstdint>
#include <functional>

class QIODevice;
namespace pv {
class SqlQuery;
}

using TPvJRefereeEvent = std::function<void(std::int64_t refereeId, std::uint8_t refereeType)>;

class TPvJObjResourceLinkOberserver : public TPvJObserver {
public:
    // The manager calls only OnRefereeDeleted; the other two are there for owners that want them.
    TPvJRefereeEvent OnRefereeAdded;
    TPvJRefereeEvent OnRefereeChanged;
    TPvJRefereeEvent OnRefereeDeleted;
};

class TPvJObjResourceLinkManager : public TPvJSubject {
public:
    enum TChangeKind : int { ckNone = 0, ckRefereeDeleted = 1 };

    TPvJObjResourceLinkManager();
    ~TPvJObjResourceLinkManager() override;

    // A new observer, attached; the caller sets its callbacks and hands it back to DetachObserver.
    TPvJObjResourceLinkOberserver* AttachObserver();
    // Detaches and frees the observer.
    void DetachObserver(TPvJObjResourceLinkOberserver* observer);

    // Under the unit lock: deletes every stored link to the referee, then tells every observer.
    // A store failure raises (the lock released) and nobody is told.
    void RefereeDeleted(std::int64_t refereeId, std::uint8_t refereeType);

    // The media-library store of the session, taken from the session's database-task instance on
    // first use; raises when there is none.
    pv::IntfPtr<IPvQjDBTaskMediaLibrary> MediaLibrary();
    // False while no database is open (nothing can be linked or read then).
    bool HasMediaLibrary() const;
    // Replaces the store; none means "take it again from the session on next use".
    void SetMediaLibrary(pv::IntfPtr<IPvQjDBTaskMediaLibrary> store);

    int LastChangeKind() const { return m_lastKind; }
    std::int64_t LastRefereeId() const { return m_lastRefereeId; }
    std::uint8_t LastRefereeType() const { return m_lastRefereeType; }

protected:
    void UpdateObserver(TPvJObserver* observer) override;

private:
    pv::IntfPtr<IPvQjDBTaskMediaLibrary> m_store;
    int m_lastKind = ckNone;
    std::int64_t m_lastRefereeId = 0;
    std::uint8_t m_lastRefereeType = 0;
};

// The process-wide manager, made on first call; it lives until the process ends.
TPvJObjResourceLinkManager* ResourceLinkManager();

// Binds the whole content of the stream (from its start; its position is kept) to the named
// parameter as a binary large object; no stream, or an empty one, binds null.
void LoadParamFromStream(pv::SqlQuery& query, const QString& paramName, QIODevice* stream);
