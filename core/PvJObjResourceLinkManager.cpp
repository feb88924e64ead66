/*
 * Deletes the stored links of a removed referee and then passes the news to the attached
 * observers. RefereeDeleted records the change in the m_last fields, runs the store and calls
 * Notify; UpdateObserver reads those fields back for an observer. The store is fetched from
 * dmQessikDB on first use and kept until SetMediaLibrary replaces it. A separate helper binds
 * stream contents to a query parameter.
 */
#include "core/PvJObjResourceLinkManager.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/PvSQLHelper.h"
#include "core/db/dmQessikDB.h"

#include <QByteArray>
#include <QIODevice>
#include <mutex>

namespace {
// Serialises RefereeDeleted across threads.
std::recursive_mutex g_refereeLock;
} // namespace

TPvJObjResourceLinkManager::TPvJObjResourceLinkManager() = default;

TPvJObjResourceLinkManager::~TPvJObjResourceLinkManager() = default;

TPvJObjResourceLinkOberserver* TPvJObjResourceLinkManager::AttachObserver()
{
    auto* observer = new TPvJObjResourceLinkOberserver;
    Attach(observer);
    return observer;
}

// The observer must come from new, as in AttachObserver, and is detached before it is freed; null
// is ignored.
void TPvJObjResourceLinkManager::DetachObserver(TPvJObjResourceLinkOberserver* observer)
{
    if (!observer)
        return;
    Detach(observer);
    delete observer;
}

pv::IntfPtr<IPvQjDBTaskMediaLibrary> TPvJObjResourceLinkManager::MediaLibrary()
{
    if (!m_store) {
        if (!dmQessikDB || !dmQessikDB->DBTask())
            throw pv::fb::EDatabaseError(QStringLiteral("PvQjDBTask cannot be loaded."));
        m_store = dmQessikDB->DBTask()->MediaLibrary();
        if (!m_store)
            throw pv::fb::EDatabaseError(QStringLiteral("The media library store is not available."));
    }
    return m_store;
}

// This does not fetch the store, so MediaLibrary can still raise after a true result if the
// database task supplies none.
bool TPvJObjResourceLinkManager::HasMediaLibrary() const
{
    return m_store || (dmQessikDB && dmQessikDB->DBTask());
}

void TPvJObjResourceLinkManager::SetMediaLibrary(pv::IntfPtr<IPvQjDBTaskMediaLibrary> store)
{
    m_store = std::move(store);
}

void TPvJObjResourceLinkManager::RefereeDeleted(std::int64_t refereeId, std::uint8_t refereeType)
{
    // The lock is held through Notify; being recursive, it lets a callback call RefereeDeleted
    // again on the same thread.
    std::lock_guard<std::recursive_mutex> lock(g_refereeLock);
    m_lastKind = ckRefereeDeleted;
    m_lastRefereeId = refereeId;
    m_lastRefereeType = refereeType;
    auto store = MediaLibrary();
    TPvQjExecResultRec result;
    store->DeleteLinksOfReferee(refereeId, refereeType, result);
    if (result.Failed)
        throw pv::fb::EDatabaseError(result.Message, result.Code);
    Notify();
}

void TPvJObjResourceLinkManager::UpdateObserver(TPvJObserver* observer)
{
    // Observers of another class are skipped, as are updates before the first recorded deletion.
    auto* linkObserver = dynamic_cast<TPvJObjResourceLinkOberserver*>(observer);
    if (!linkObserver || m_lastKind != ckRefereeDeleted)
        return;
    if (linkObserver->OnRefereeDeleted)
        linkObserver->OnRefereeDeleted(m_lastRefereeId, m_lastRefereeType);
}

TPvJObjResourceLinkManager* ResourceLinkManager()
{
    // Never freed: it may hold a store of a library that is unloaded before static destructors run.
    static TPvJObjResourceLinkManager* const manager = new TPvJObjResourceLinkManager;
    return manager;
}

void LoadParamFromStream(pv::SqlQuery& query, const QString& paramName, QIODevice* stream)
{
    if (!stream || !stream->isOpen()) {
        // The null is typed as QByteArray, so the parameter still counts as binary.
        query.setParam(paramName, QVariant(QMetaType::fromType<QByteArray>()));
        return;
    }
    // The stream must be seekable: it is rewound for reading and then put back where the caller
    // had it.
    const qint64 pos = stream->pos();
    stream->seek(0);
    const QByteArray bytes = stream->readAll();
    stream->seek(pos);
    query.setParam(paramName, bytes);
}
