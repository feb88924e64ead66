#include "companion/PvQjDBTask/PvQjDBTaskSearch.h"

#include "core/db/FirebirdEmbedded.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

namespace pv::dbtask::search {

namespace {

const QDate kDayZero(1899, 12, 30);

double dayOf(const QVariant& v)
{
    const QDate d = v.toDate();
    return v.isNull() || !d.isValid() ? -70000.0 : double(kDayZero.daysTo(d));
}

double timeOf(const QVariant& v)
{
    const QTime t = v.toTime();
    return v.isNull() || !t.isValid() ? -70000.0 : t.msecsSinceStartOfDay() / 86400000.0;
}

double stampOf(const QVariant& v)
{
    const QDateTime dt = v.toDateTime();
    if (v.isNull() || !dt.isValid())
        return -70000.0;
    return double(kDayZero.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

int searchArticles(QSqlDatabase& db, const QString& keyword, TPvJArticleSearchResultArray& rows)
{
    const QString text = keyword.trimmed();
    if (text.isEmpty())
        throw pv::fb::EDatabaseError(QStringLiteral("Please enter a keyword for your search."));
    if (text.size() > kMaxKeywordLength)
        throw pv::fb::EDatabaseError(QStringLiteral("The keyword is longer than %1 characters.").arg(kMaxKeywordLength));
    // CONTAINING matches the bound text literally (no wildcards) and ignores letter case.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString sql = QStringLiteral(
        "select a.PQZJAR_ID, a.PQZJAR_ARTICLE_TITLE, a.PQZJAR_DRAFT, a.PQZJAR_LOCK, a.PQZJAR_ARTICLE_DATE, a.PQZJAR_ARTICLE_TIME, "
        "a.PQZJAR_DATE_CREATED, a.PQZJAR_TIME_CREATED, a.PQZJAR_DATE_MODIFIED, a.PQZJAR_TIME_MODIFIED, a.PQZJAR_POST_COUNT, "
        "a.PQZJAR_LAST_PUB_DATETIME, a.PQZJAR_ARTICLE_TYPE, a.PQZJAR_PUBLISH_STATUS, g.PQZJAG_NAME "
        "from PV_QZJ_ARTICLE a left join PV_QZJ_ARTICLE_GROUP g on g.PQZJAG_ID = a.PQZJAR_PQZJAG_ID "
        "where a.PQZJAR_ARTICLE_TITLE containing cast(? as varchar(%1)) or a.PQZJAR_ARTICLE_TEXT containing cast(? as varchar(%1)) "
        "order by a.PQZJAR_ARTICLE_DATE desc, a.PQZJAR_ID desc").arg(kMaxKeywordLength);
    if (!q.prepare(sql))
        pv::fb::throwDriverError(q.lastError());
    q.bindValue(0, text);
    q.bindValue(1, text);
    if (!q.exec())
        pv::fb::throwDriverError(q.lastError());
    int count = 0;
    while (q.next()) {
        TPvJArticleSearchResultRec r;
        r.Id = q.value(0).toLongLong();
        r.Title = q.value(1).toString();
        r.Draft = q.value(2).toString().trimmed() == QLatin1String("Y");
        r.Locked = q.value(3).toString().trimmed() == QLatin1String("Y");
        r.ArticleDate = dayOf(q.value(4));
        r.ArticleTime = timeOf(q.value(5));
        r.DateCreated = dayOf(q.value(6));
        r.TimeCreated = timeOf(q.value(7));
        r.DateModified = dayOf(q.value(8));
        r.TimeModified = timeOf(q.value(9));
        r.PostCount = q.value(10).isNull() ? -1 : q.value(10).toInt();
        r.LastPublishDateTime = stampOf(q.value(11));
        r.ArticleType = q.value(12).toInt();
        r.PublishStatus = q.value(13).isNull() ? 0 : q.value(13).toInt();
        r.CollectionName = q.value(14).toString();
        rows.append(r);
        ++count;
    }
    if (q.lastError().isValid())
        pv::fb::throwDriverError(q.lastError());
    return count;
}

} // namespace pv::dbtask::search
