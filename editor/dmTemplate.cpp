/*
 * Lists the stored templates through one query and deletes them one at a time. LoadTemplates opens
 * the query on the module that Database picks, and cdsTemplate gives access to its rows.
 * DeleteTemplate checks the table first, then commits the delete and drops the listed row last, so
 * a failed delete leaves the list as it was.
 */
#include "editor/dmTemplate.h"

#include "core/db/PvSQLHelper.h"
#include "core/db/dmQessikDB.h"
#include "platform/Exception.h"
#include "platform/data/DataCursor.h"

#include <QSqlDatabase>

TdmTemplate* dmTemplate = nullptr;

TdmTemplate::TdmTemplate() : m_ibqueTemplate(std::make_unique<pv::SqlQuery>()) {}

TdmTemplate::~TdmTemplate() = default;

TdmQessikDB* TdmTemplate::Database() const
{
    // Looked up at each call, so a program module set after construction is still found.
    return m_db ? m_db : dmQessikDB;
}

void TdmTemplate::LoadTemplates()
{
    ++LoadCount;
    // Closed before the checks, so without a session the list ends up closed rather than stale.
    m_ibqueTemplate->close();
    TdmQessikDB* db = Database();
    // The false keeps Qt from opening the connection just to test it.
    if (!db || !QSqlDatabase::database(db->connectionName(), false).isOpen())
        return; // no session yet
    m_ibqueTemplate->setConnectionName(db->connectionName());
    OpenSQLQuery(*m_ibqueTemplate,
                 QStringLiteral("select cast(PQZJTP_ID as Integer) as PQZJTP_ID, PQZJTP_TEMPLATE_TITLE, PQZJTP_DATE_CREATED, "
                                "PQZJTP_DATE_MODIFIED, PQZJTP_TIME_CREATED, PQZJTP_TIME_MODIFIED from PV_QZJ_TEMPLATE"));
}

bool TdmTemplate::DeleteTemplate(int id)
{
    TdmQessikDB* db = Database();
    if (!db)
        throw pv::Exception(QStringLiteral("No database is open."));
    bool stored = false;
    try {
        stored = !db->Select(QStringLiteral("select 1 from PV_QZJ_TEMPLATE where PQZJTP_ID = ?"), {id}).isEmpty();
        db->Commit();
    } catch (...) {
        db->Rollback();
        throw;
    }
    if (!stored) {
        LoadTemplates(); // deleted elsewhere
        return false;
    }
    // The row goes only once the database has let the template go.
    DeleteTemplateRecord(id);
    // The list may be closed or lack the row; the stored template is gone either way.
    if (active() && cdsTemplate().locate(QStringLiteral("PQZJTP_ID"), pv::DataValue(id)))
        cdsTemplate().deleteRecord();
    return true;
}

void TdmTemplate::DeleteTemplateRecord(int id)
{
    TdmQessikDB* db = Database();
    if (!db)
        throw pv::Exception(QStringLiteral("No database is open."));
    try {
        db->Execute(QStringLiteral("delete from PV_QZJ_TEMPLATE where PQZJTP_ID = ?"), {id});
        db->Commit();
    } catch (...) {
        db->Rollback();
        throw;
    }
}

bool TdmTemplate::active() const
{
    return m_ibqueTemplate->active();
}

pv::DataCursor& TdmTemplate::cdsTemplate() const
{
    return m_ibqueTemplate->cursor();
}
