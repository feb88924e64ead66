#pragma once
// Entries for the benchmarks that need a full database, written by the engine in one block.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

namespace pvbench {

// Entries over ten years from 2015 (every tenth a draft), each with one of fifty tags; written by
// the engine in one block.
inline void fillEntries(const QString& connection, int entries)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlQuery q(db);
    const QString block = QStringLiteral(
        "execute block as declare i integer = 1; begin while (i <= %1) do begin "
        "insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID, PQZJAR_ARTICLE_DATE, "
        "PQZJAR_DRAFT, PQZJAR_LOCK, PQZJAR_POST_COUNT, PQZJAR_PUBLISH_STATUS, PQZJAR_DATE_MODIFIED, PQZJAR_TIME_MODIFIED) values (:i, "
        "'Entry number ' || :i, 0, lpad(:i, 32, '0'), -2, dateadd(mod(:i, 3650) day to date '2015-01-01'), iif(mod(:i, 10) = 0, 'Y', 'N'), "
        "'N', 0, 0, date '2015-01-01', current_time); "
        "insert into PV_QZJ_ARTICLE_TAG (PQZJAT_PQZJAR_ID, PQZJAT_TAG_NAME) values (:i, 'tag' || mod(:i, 50)); i = i + 1; end end");
    db.transaction();
    if (!q.exec(block.arg(entries)))
        qFatal("%s", qPrintable(q.lastError().text()));
    for (int tag = 0; tag < 50; ++tag)
        q.exec(QStringLiteral("insert into PV_QZJ_TAG_LOOKUP (PQZJTL_NAME) values ('tag%1')").arg(tag));
    db.commit();
}

} // namespace pvbench
