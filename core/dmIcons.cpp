#include "core/dmIcons.h"

#include "core/db/PvSQLHelper.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

TdmIcons* dmIcons = nullptr;

namespace {

const QString kIconsSql = QStringLiteral(
    "select cast(PQZJEI_ID as Integer) as PQZJEI_ID, PQZJEI_NAME, PQZJEI_ICON, PQZJEI_IMAGE_THUMBNAIL, PQZJEI_TYPE, "
    "PQZJEI_SHORTCUT, PQZJEI_IMAGE_GUID, PQZJEI_PQZJFT_ID from PV_QZJ_EMOTION_ICON");
const QString kFilterMood = QStringLiteral("PQZJEI_TYPE = 1");
const QString kFilterWeather = QStringLiteral("PQZJEI_TYPE = 2");

// The query's columns and rows with the calculated fields added.
std::shared_ptr<pv::DataTable> withCalcFields(const pv::DataTable& source)
{
    std::vector<pv::DataField> fields = source.fields();
    const int stored = int(fields.size());
    fields.push_back(pv::DataField::calculated(QStringLiteral("IconIndex"), pv::FieldType::Integer,
                                               [](const pv::DataRecord&) { return pv::DataValue(); }));
    fields.push_back(pv::DataField::calculated(QStringLiteral("ShortenName"), pv::FieldType::WideString,
                                               [](const pv::DataRecord& r) {
                                                   return pv::DataValue(TdmIcons::ShortenName(r.asString(QStringLiteral("PQZJEI_NAME"))));
                                               }));
    fields.push_back(pv::DataField::calculated(QStringLiteral("LastCode"), pv::FieldType::WideString,
                                               [](const pv::DataRecord& r) {
                                                   return pv::DataValue(TdmIcons::LastCode(r.asString(QStringLiteral("PQZJEI_SHORTCUT"))));
                                               }));
    auto table = pv::DataTable::create(std::move(fields));
    for (pv::RowId id : source.rowIds()) {
        const pv::DataValue* values = source.rowValues(id);
        table->appendRow(std::vector<pv::DataValue>(values, values + stored));
    }
    return table;
}

} // namespace

TdmIcons::TdmIcons() : m_ibqueEmotionIcon(std::make_unique<pv::SqlQuery>()) {}

TdmIcons::~TdmIcons() = default;

QString TdmIcons::connectionName() const
{
    if (!m_connection.isEmpty() || !dmQessikDB)
        return m_connection;
    return dmQessikDB->connectionName();
}

QString TdmIcons::ShortenName(const QString& name)
{
    return name.length() < 13 ? name : name.left(12) + QStringLiteral("...");
}

QString TdmIcons::LastCode(const QString& shortcut)
{
    return shortcut.isEmpty() ? QString() : shortcut.right(1);
}

void TdmIcons::LoadIcons()
{
    ++LoadCount;
    m_active = false;
    if (!QSqlDatabase::database(connectionName(), false).isOpen())
        return; // no session yet
    m_ibqueEmotionIcon->setConnectionName(connectionName());
    if (OpenSQLQuery(*m_ibqueEmotionIcon, kIconsSql) != 1)
        return;
    m_icons = withCalcFields(*m_ibqueEmotionIcon->table());
    m_ibqueEmotionIcon->close();
    m_cdsEmotionIcon = std::make_unique<pv::DataCursor>(m_icons);
    auto clone = [this](std::unique_ptr<pv::DataCursor>& target, const QString& filter) {
        target = std::make_unique<pv::DataCursor>(*m_cdsEmotionIcon, true, true);
        if (!filter.isEmpty()) {
            target->setFilter(filter);
            target->setFiltered(true);
        }
        target->first();
    };
    clone(m_cdsEmotionClone, {});
    clone(m_cdsEmotionCloneMood, kFilterMood);
    clone(m_cdsEmotionIconCloneInsert, kFilterMood);
    clone(m_cdsEmotionCloneWeather, kFilterWeather);
    clone(m_cdsWeatherInsert, kFilterWeather);
    m_cdsEmotionIcon->first();
    m_active = true;
}

void TdmIcons::EnsureIconsOpen()
{
    if (!m_active)
        LoadIcons();
}

void TdmIcons::RebuildIconThumbnails()
{
    pv::SqlQuery forUpdate(connectionName());
    if (OpenSQLQuery(forUpdate, QStringLiteral("select cast(PQZJEI_ID as Integer) as PQZJEI_ID, PQZJEI_ICON from PV_QZJ_EMOTION_ICON")) != 1)
        return;
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    pv::DataCursor& rows = forUpdate.cursor();
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString guid = QUuid::createUuid().toString(QUuid::Id128).toUpper();
        db.transaction();
        QSqlQuery update(db);
        update.prepare(QStringLiteral(
            "update PV_QZJ_EMOTION_ICON set PQZJEI_IMAGE_THUMBNAIL = :PQZJEI_IMAGE_THUMBNAIL, PQZJEI_IMAGE_GUID = :PQZJEI_IMAGE_GUID, "
            "PQZJEI_PQZJFT_ID = :PQZJEI_PQZJFT_ID where PQZJEI_ID = :OLD_PQZJEI_ID"));
        update.bindValue(QStringLiteral(":PQZJEI_IMAGE_THUMBNAIL"), rows.asBytes(QStringLiteral("PQZJEI_ICON")));
        update.bindValue(QStringLiteral(":PQZJEI_IMAGE_GUID"), guid);
        update.bindValue(QStringLiteral(":PQZJEI_PQZJFT_ID"), 4);
        update.bindValue(QStringLiteral(":OLD_PQZJEI_ID"), rows.asInteger(QStringLiteral("PQZJEI_ID")));
        if (update.exec()) {
            db.commit();
            continue;
        }
        const QSqlError error = update.lastError();
        db.rollback();
        // The schema names the shortcut key UK_PQZJEI_SHORTCUT; older files may carry the longer name.
        if (error.text().contains(QStringLiteral("UK_PQZJEI_PQZJEI_SHORTCUT")) || error.text().contains(QStringLiteral("UK_PQZJEI_SHORTCUT"))) {
            ShowInfoMessage(QStringLiteral("Shortcut existed"));
            continue;
        }
        throw pv::Exception(error.text());
    }
}
