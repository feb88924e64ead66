/*
 * Runs one query for the ids and extensions of the file types and hands out its cursor; a load
 * without an open session leaves the query closed.
 */
#include "core/dmFileType.h"

#include "core/db/PvSQLHelper.h"
#include "core/db/dmQessikDB.h"

#include <QSqlDatabase>

TdmFileType* dmFileType = nullptr;

TdmFileType::TdmFileType() : m_ibqueFileType(std::make_unique<pv::SqlQuery>()) {}

TdmFileType::~TdmFileType() = default;

QString TdmFileType::connectionName() const
{
    if (!m_connection.isEmpty() || !dmQessikDB)
        return m_connection;
    return dmQessikDB->connectionName();
}

void TdmFileType::LoadFileTypes()
{
    // Counts attempts, since it rises before the session is checked.
    ++LoadCount;
    m_ibqueFileType->close();
    // The false keeps Qt from opening the connection during the lookup.
    if (!QSqlDatabase::database(connectionName(), false).isOpen())
        return; // no session yet
    m_ibqueFileType->setConnectionName(connectionName());
    OpenSQLQuery(*m_ibqueFileType,
                 QStringLiteral("select cast(PQZJFT_ID as Integer) as PQZJFT_ID, PQZJFT_FILE_EXT from PV_QZJ_FILE_TYPE"));
}

bool TdmFileType::active() const
{
    return m_ibqueFileType->active();
}

pv::DataCursor& TdmFileType::cdsFileType() const
{
    return m_ibqueFileType->cursor();
}
