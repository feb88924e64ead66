/*
 * Fills an in-memory table with the providers delivered by a process-wide source callback and
 * works on it through a single cursor. The source must be set before an object is created, because
 * the constructor loads the list. Rows start hidden; the version 18 seed marks them all shown in a
 * temporary object and writes their ids to the database.
 */
#include "core/db/dmTagProvider.h"

#include "core/db/dmQessikDB.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <mutex>

namespace {
std::mutex g_sourceLock;
TdmTagProvider::ProviderSource& source()
{
    static TdmTagProvider::ProviderSource s;
    return s;
}

// Disables the cursor's controls for the scope, on every path.
struct ControlsDisabled {
    pv::DataCursor& c;
    explicit ControlsDisabled(pv::DataCursor& cursor) : c(cursor) { c.disableControls(); }
    ~ControlsDisabled() { c.enableControls(); }
};
} // namespace

void TdmTagProvider::SetProviderSource(ProviderSource s)
{
    std::lock_guard lock(g_sourceLock);
    source() = std::move(s);
}

bool TdmTagProvider::HasProviderSource()
{
    std::lock_guard lock(g_sourceLock);
    return bool(source());
}

TdmTagProvider::TdmTagProvider()
{
    using pv::DataField;
    using pv::FieldType;
    m_table = pv::DataTable::create({DataField(QStringLiteral("Id"), FieldType::Integer),
                                     DataField(QStringLiteral("Name"), FieldType::WideString),
                                     DataField(QStringLiteral("TagLink"), FieldType::WideString),
                                     DataField(QStringLiteral("TagCaption"), FieldType::WideString),
                                     DataField(QStringLiteral("Show"), FieldType::Boolean)});
    m_table->setLogChanges(false);
    m_cursor = std::make_unique<pv::DataCursor>(m_table);
    LoadProviders();
}

// Defined here because the header only declares DataCursor, and unique_ptr needs the complete type
// to delete it.
TdmTagProvider::~TdmTagProvider() = default;

void TdmTagProvider::LoadProviders()
{
    ProviderSource src;
    {
        std::lock_guard lock(g_sourceLock);
        // Copied so that the callback runs outside the lock and may itself call SetProviderSource.
        src = source();
    }
    if (!src)
        return;
    TPvLkTagProviderArray providers;
    src(providers);
    ControlsDisabled off(*m_cursor);
    for (const TPvLkTagProviderRec& p : providers)
        m_cursor->appendRecord({pv::DataValue(p.Id), pv::DataValue(p.Name), pv::DataValue(p.TagLink),
                                pv::DataValue(p.TagCaption), pv::DataValue(false)});
    m_cursor->setIndexFieldNames(QStringLiteral("Name"));
    m_cursor->first();
}

void TdmTagProvider::SetAllShown(bool value)
{
    // Declared first, so controls come back only after the cursor has returned to its row.
    ControlsDisabled off(*m_cursor);
    const pv::RowId mark = m_cursor->bookmark();
    m_cursor->first();
    while (!m_cursor->eof()) {
        m_cursor->edit();
        m_cursor->setValue(QStringLiteral("Show"), pv::DataValue(value));
        m_cursor->post();
        m_cursor->next();
    }
    // An empty table gives no row to return to.
    if (mark != pv::kNoRow && m_cursor->bookmarkValid(mark))
        m_cursor->gotoBookmark(mark);
}

// Name order comes from the index set in LoadProviders. ids is not cleared first.
void TdmTagProvider::GetShownProviderIds(TPvLkIntegerArray& ids)
{
    m_cursor->first();
    while (!m_cursor->eof()) {
        if (m_cursor->asBoolean(QStringLiteral("Show")))
            ids.append(static_cast<std::int32_t>(m_cursor->asInteger(QStringLiteral("Id"))));
        m_cursor->next();
    }
}

// A single stored row counts as a choice and stops the seed, so running it again adds nothing to
// it. Without a source no ids are found and nothing is inserted. The caller commits.
void TdmTagProvider::SeedShownProviders(TdmQessikDB& db)
{
    if (!db.Select(QStringLiteral("select first 1 1 from PV_QZJ_TAG_PROVIDER_OPTION")).isEmpty())
        return;
    TPvLkIntegerArray ids;
    {
        TdmTagProvider providers;
        providers.ShowAllProviders();
        providers.GetShownProviderIds(ids);
    }
    for (const std::int32_t id : ids)
        db.Execute(QStringLiteral("insert into PV_QZJ_TAG_PROVIDER_OPTION (PQZJTPO_PROVIDER_ID) values (?)"), {qint64(id)});
}

void TdmTagProvider::RegisterVersionSteps()
{
    // Marked as a seed, so the sign-in repair runs it too: files it accepts start at 105, above
    // 18.
    TdmQessikDB::RegisterVersionStep(18, [](TdmQessikDB& db, int) { SeedShownProviders(db); }, true);
}
