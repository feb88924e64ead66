/*
 * Serves the article views with tags, entry deletion, publish status, recent entries and counts by
 * month, on a connection the caller passes in. A tag name is stored as text in two tables,
 * PV_QZJ_ARTICLE_TAG per entry and PV_QZJ_TAG_LOOKUP for the list, so assigning and deleting touch
 * both within one inTransaction block. Dates leave here as day numbers and times as fractions of a
 * day. Writes addressed to an entry id raise EDatabaseError when no such entry exists.
 */
#include "companion/PvQjDBTask/PvQjDBTaskArticleData.h"

#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "core/db/FirebirdEmbedded.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <QTime>

namespace pv::dbtask::articledata {

namespace {

constexpr int kTagNameLength = 200;

QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    return pv::dbtask::runBound(db, sql, params);
}

// Counts days from 30 December 1899, so 1 January 1900 gives 2. A null or invalid date gives 0,
// the same number as the base day itself.
double dayNumber(const QVariant& v)
{
    const QDate d = v.toDate();
    return d.isValid() ? double(QDate(1899, 12, 30).daysTo(d)) : 0.0;
}

// Gives the part of the day gone by: 06:00 is 21600000 ms / 86400000 = 0.25. A null time gives 0,
// which callers cannot tell from midnight.
double timeFraction(const QVariant& v)
{
    const QTime t = v.toTime();
    return t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0.0;
}

// Trims before measuring, so outer blanks do not count towards the 200 characters. Callers must go
// on with the returned text, not with the name they passed.
QString checkedTag(const QString& name)
{
    const QString tag = name.trimmed();
    if (tag.isEmpty())
        throw pv::fb::EDatabaseError(QStringLiteral("A tag needs a name."));
    if (tag.size() > kTagNameLength)
        throw pv::fb::EDatabaseError(QStringLiteral("The tag \"%1\" is longer than %2 characters.").arg(tag.left(40)).arg(kTagNameLength));
    return tag;
}

} // namespace

TPvLkTagInfoArray getTags(QSqlDatabase& db)
{
    TPvLkTagInfoArray tags;
    QSqlQuery q = run(db, QStringLiteral("select PQZJTL_NAME from PV_QZJ_TAG_LOOKUP order by PQZJTL_NAME"));
    while (q.next())
        tags.append({q.value(0).toString(), 15});
    return tags;
}

void deleteTag(QSqlDatabase& db, bool inBatch, const QString& name)
{
    // Checked before the block opens, so an unusable name throws without any transaction work.
    const QString tag = checkedTag(name);
    inTransaction(db, inBatch, [&] {
        run(db, QStringLiteral("delete from PV_QZJ_ARTICLE_TAG where PQZJAT_TAG_NAME collate UNICODE_ENUS_CI = cast(? as varchar(200))"), {tag});
        run(db, QStringLiteral("delete from PV_QZJ_TAG_LOOKUP where PQZJTL_NAME collate UNICODE_ENUS_CI = cast(? as varchar(200))"), {tag});
    });
}

void assignTag(QSqlDatabase& db, bool inBatch, std::int64_t articleId, const QString& tagName, TPvQjDBArticleRowRec& info)
{
    const QString tag = checkedTag(tagName);
    // Cleared first, so that after a failure the caller does not see values of an earlier entry.
    info = {};
    inTransaction(db, inBatch, [&] {
        // This read fills info and is also the existence check: an unknown entry throws before
        // either insert runs.
        QSqlQuery q = run(db, QStringLiteral("select PQZJAR_ARTICLE_TYPE, PQZJAR_DRAFT, PQZJAR_LOCK, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_DATE, "
                                             "PQZJAR_ARTICLE_TIME, PQZJAR_DATE_MODIFIED, PQZJAR_TIME_MODIFIED, PQZJAR_PQZJAG_ID, PQZJAR_MOOD, "
                                             "PQZJAR_WHEATHER, PQZJAR_TEMPERATURE, PQZJAR_TEMPERATURE_UNIT from PV_QZJ_ARTICLE where PQZJAR_ID = ?"),
                          {big(articleId)});
        if (!q.next())
            throw pv::fb::EDatabaseError(QStringLiteral("The entry %1 does not exist.").arg(articleId));
        info.ArticleType = static_cast<std::uint8_t>(q.value(0).toInt());
        info.Draft = q.value(1).toString().trimmed() == QLatin1String("Y");
        info.Locked = q.value(2).toString().trimmed() == QLatin1String("Y");
        info.Title = q.value(3).toString();
        info.ArticleDate = dayNumber(q.value(4));
        // A missing entry time becomes -70000.0 to stay distinct from midnight, which is 0.0. The
        // modified time below makes no such distinction.
        info.ArticleTime = q.value(5).isNull() ? -70000.0 : timeFraction(q.value(5));
        info.ModifiedDate = dayNumber(q.value(6));
        info.ModifiedTime = timeFraction(q.value(7));
        info.CollectionId = q.value(8).toLongLong();
        info.Mood = q.value(9).toLongLong();
        info.Weather = q.value(10).toLongLong();
        info.Temperature = q.value(11).toInt();
        info.TemperatureUnit = q.value(12).toInt();
        info.ArticleId = articleId;
        // Ends the select before the inserts run on the same connection.
        q.finish();
        // RDB$DATABASE holds exactly one row, so the select yields one row to insert, or none if
        // the entry already has a matching tag. Assigning twice therefore leaves one row. The id
        // and the tag are bound twice because the placeholders are positional.
        run(db, QStringLiteral("insert into PV_QZJ_ARTICLE_TAG (PQZJAT_PQZJAR_ID, PQZJAT_TAG_NAME) select ?, cast(? as varchar(200)) "
                               "from RDB$DATABASE where not exists (select 1 from PV_QZJ_ARTICLE_TAG where PQZJAT_PQZJAR_ID = ? "
                               "and PQZJAT_TAG_NAME collate UNICODE_ENUS_CI = cast(? as varchar(200)))"),
            {big(articleId), tag, big(articleId), tag});
        run(db, QStringLiteral("insert into PV_QZJ_TAG_LOOKUP (PQZJTL_NAME) select cast(? as varchar(200)) from RDB$DATABASE where not exists "
                               "(select 1 from PV_QZJ_TAG_LOOKUP where PQZJTL_NAME collate UNICODE_ENUS_CI = cast(? as varchar(200)))"),
            {tag, tag});
    });
}

void deleteArticle(QSqlDatabase& db, std::int64_t articleId)
{
    QSqlQuery q = run(db, QStringLiteral("delete from PV_QZJ_ARTICLE where PQZJAR_ID = ?"), {big(articleId)});
    // Deleting an absent row is no SQL error; only the row count shows that the id was unknown.
    if (q.numRowsAffected() < 1)
        throw pv::fb::EDatabaseError(QStringLiteral("The entry %1 does not exist.").arg(articleId));
}

void setPublishStatus(QSqlDatabase& db, std::int64_t articleId, std::uint8_t status)
{
    QSqlQuery q = run(db, QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_PUBLISH_STATUS = ? where PQZJAR_ID = ?"), {int(status), big(articleId)});
    if (q.numRowsAffected() < 1)
        throw pv::fb::EDatabaseError(QStringLiteral("The entry %1 does not exist.").arg(articleId));
}

TPvQjRecentArticleArray loadRecentArticles(QSqlDatabase& db, int count, double sinceDay)
{
    TPvQjRecentArticleArray list;
    if (count <= 0)
        return list;
    // The engine sorts whole rows: only the id and the two sort keys go through the sort, the
    // titles of the few rows found are read afterwards. From a known day on, the ascending
    // modification-date index finds the candidates without reading every entry; the newest
    // count rows all lie there unless fewer than count do, and then every entry is read.
    const bool bounded = sinceDay > -69999.0 && std::isfinite(sinceDay);
    // The outer query sorts again because a join does not promise to keep the order of its derived
    // table. The id as last key settles ties between equal modification times.
    const QString sql = QStringLiteral("select A.PQZJAR_ID, A.PQZJAR_ARTICLE_TITLE, R.PQZJAR_DATE_MODIFIED, R.PQZJAR_TIME_MODIFIED from "
                                       "(select first (?) PQZJAR_ID, PQZJAR_DATE_MODIFIED, PQZJAR_TIME_MODIFIED from PV_QZJ_ARTICLE %1"
                                       "order by PQZJAR_DATE_MODIFIED desc nulls last, PQZJAR_TIME_MODIFIED desc nulls last, PQZJAR_ID) R "
                                       "join PV_QZJ_ARTICLE A on A.PQZJAR_ID = R.PQZJAR_ID "
                                       "order by R.PQZJAR_DATE_MODIFIED desc nulls last, R.PQZJAR_TIME_MODIFIED desc nulls last, R.PQZJAR_ID");
    // The count comes first because its placeholder, in first (?), stands before the one of the
    // where clause.
    QVariantList params{count};
    // Rounded down to the whole day: 45000.75 becomes day 45000, so entries from earlier on that
    // day are included.
    if (bounded)
        params.append(QDate(1899, 12, 30).addDays(qint64(std::floor(sinceDay))));
    QSqlQuery q = run(db, sql.arg(bounded ? QStringLiteral("where PQZJAR_DATE_MODIFIED >= ? ") : QString()), params);
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toString(), dayNumber(q.value(2)), timeFraction(q.value(3))});
    // With count 10 and only 4 rows since that day, the search starts again without a bound. The
    // default of -70000.0 fails the test for bounded, so the second call cannot recurse again.
    // Entries with a null modification date are reached only in this way, as the comparison drops
    // them.
    if (bounded && list.size() < count)
        return loadRecentArticles(db, count);
    return list;
}

TPvJArticleYearlyCountArray getMonthCounts(QSqlDatabase& db, int year)
{
    TPvJArticleYearlyCountArray counts;
    if (year < 1 || year > 9999)
        return counts;
    // A date range keeps the date index usable.
    QSqlQuery q = run(db, QStringLiteral("select extract(month from PQZJAR_ARTICLE_DATE), count(*) from PV_QZJ_ARTICLE "
                                         "where PQZJAR_ARTICLE_DATE between ? and ? group by 1 order by 1"),
                      {QDate(year, 1, 1), QDate(year, 12, 31)});
    // Months without entries have no group and so no element: entries in March and May alone give
    // two elements, for 3 and 5. Callers must go by the month number, not by the position.
    while (q.next())
        counts.append({q.value(0).toInt(), q.value(1).toInt()});
    return counts;
}

} // namespace pv::dbtask::articledata
