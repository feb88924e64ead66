#include "companion/PvQjDBTask/PvQjDBTaskSearch.h"

#include "core/db/FirebirdEmbedded.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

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

namespace {

// The statement for one share of the entries: a range of ids read through the search table's key,
// so the shares split the scan without overlapping and cover every entry. The search table holds
// each entry's title and plain text folded to upper case by the engine; the keyword arrives folded
// the same way, so a plain position test matches letter case aside, without wildcards.
QString shareStatement(bool ranged)
{
    const QString filter = ranged ? QStringLiteral("s.PQZJAS_PQZJAR_ID >= ? and s.PQZJAS_PQZJAR_ID < ? and ") : QString();
    const QString key = QStringLiteral("cast(? as varchar(%1))").arg(kMaxKeywordLength);
    return QStringLiteral(
        "select a.PQZJAR_ID, a.PQZJAR_ARTICLE_TITLE, a.PQZJAR_DRAFT, a.PQZJAR_LOCK, a.PQZJAR_ARTICLE_DATE, a.PQZJAR_ARTICLE_TIME, "
        "a.PQZJAR_DATE_CREATED, a.PQZJAR_TIME_CREATED, a.PQZJAR_DATE_MODIFIED, a.PQZJAR_TIME_MODIFIED, a.PQZJAR_POST_COUNT, "
        "a.PQZJAR_LAST_PUB_DATETIME, a.PQZJAR_ARTICLE_TYPE, a.PQZJAR_PUBLISH_STATUS, g.PQZJAG_NAME "
        "from PV_QZJ_ARTICLE_SEARCH s join PV_QZJ_ARTICLE a on a.PQZJAR_ID = s.PQZJAS_PQZJAR_ID "
        "left join PV_QZJ_ARTICLE_GROUP g on g.PQZJAG_ID = a.PQZJAR_PQZJAG_ID "
        "where %1(position(%2 in s.PQZJAS_TITLE) > 0 or position(%2 in s.PQZJAS_TEXT) > 0 "
        "or position(%2 in s.PQZJAS_LONG_TEXT) > 0)")
        .arg(filter, key);
}

// The keyword in upper case as the engine folds the stored texts.
QString foldedKeyword(QSqlDatabase& db, const QString& text)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select upper(cast(? as varchar(%1))) from RDB$DATABASE").arg(kMaxKeywordLength)))
        pv::fb::throwDriverError(q.lastError());
    q.bindValue(0, text);
    if (!q.exec() || !q.next())
        pv::fb::throwDriverError(q.lastError());
    return q.value(0).toString();
}

struct IdRange {
    bool all = true;  // every entry, or the ids from "from" up to before "to"
    qint64 from = 0;
    qint64 to = 0;
};

void runShare(QSqlDatabase& db, const QString& text, const IdRange& range, TPvJArticleSearchResultArray& rows)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool ranged = !range.all;
    if (!q.prepare(shareStatement(ranged)))
        pv::fb::throwDriverError(q.lastError());
    int p = 0;
    if (ranged) {
        q.bindValue(p++, range.from);
        q.bindValue(p++, range.to);
    }
    for (int i = 0; i < 3; ++i)
        q.bindValue(p++, text);
    if (!q.exec())
        pv::fb::throwDriverError(q.lastError());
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
    }
    if (q.lastError().isValid())
        pv::fb::throwDriverError(q.lastError());
}

// One share on a connection of its own, opened and closed on the calling thread.
void runShareOnOwnConnection(const QString& path, const QString& text, const IdRange& range, TPvJArticleSearchResultArray& rows)
{
    const QString name = pv::fb::uniqueConnectionName(QStringLiteral("EntrySearch"));
    pv::fb::Error error;
    if (!pv::fb::openConnection(name, path, &error, pv::fb::TransactionMode::ReadCommittedNoWait))
        throw pv::fb::EDatabaseError(error.message, error.code);
    std::exception_ptr failure;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        try {
            runShare(db, text, range, rows);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    pv::fb::closeConnection(name);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

namespace {
// Ids a share scans at the least when the search picks the number of shares itself.
constexpr qint64 kIdsPerShare = 20000;
} // namespace

int searchShares()
{
    // The matching is the engine's work on each entry's text: a few connections scan in parallel.
    const int cores = std::max(1, QThread::idealThreadCount());
    return cores >= 4 ? 4 : cores >= 2 ? 2 : 1;
}

int searchArticles(QSqlDatabase& db, const QString& keyword, TPvJArticleSearchResultArray& rows, int shares)
{
    const QString trimmed = keyword.trimmed();
    if (trimmed.isEmpty())
        throw pv::fb::EDatabaseError(QStringLiteral("Please enter a keyword for your search."));
    if (trimmed.size() > kMaxKeywordLength)
        throw pv::fb::EDatabaseError(QStringLiteral("The keyword is longer than %1 characters.").arg(kMaxKeywordLength));
    const QString text = foldedKeyword(db, trimmed);
    const bool chosen = shares >= 1;
    if (!chosen)
        shares = searchShares();
    // The ids split into equal ranges.
    std::vector<IdRange> ranges(static_cast<std::size_t>(shares));
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Each end through an index of its own (one aggregate of both would read every row).
        if (!q.exec(QStringLiteral("select (select min(PQZJAS_PQZJAR_ID) from PV_QZJ_ARTICLE_SEARCH), "
                                   "(select max(PQZJAS_PQZJAR_ID) from PV_QZJ_ARTICLE_SEARCH) from RDB$DATABASE"))
            || !q.next())
            pv::fb::throwDriverError(q.lastError());
        if (q.value(0).isNull()) {
            shares = 1; // no entries
        } else {
            const qint64 low = q.value(0).toLongLong();
            const qint64 high = q.value(1).toLongLong();
            // A connection of its own costs more than it saves on a few thousand entries.
            if (!chosen)
                shares = static_cast<int>(std::clamp<qint64>((high - low + 1) / kIdsPerShare, 1, shares));
        }
        if (shares > 1) {
            const qint64 low = q.value(0).toLongLong();
            const qint64 high = q.value(1).toLongLong();
            ranges.resize(static_cast<std::size_t>(shares));
            const qint64 span = (high - low) / shares + 1;
            for (int i = 0; i < shares; ++i)
                ranges[static_cast<std::size_t>(i)] = {false, low + i * span, i + 1 == shares ? high + 1 : low + (i + 1) * span};
        }
    }
    std::vector<TPvJArticleSearchResultArray> found(static_cast<std::size_t>(shares));
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(shares));
    std::vector<std::thread> workers;
    std::vector<int> here = {0}; // the shares the calling thread runs on the store's connection
    const QString path = db.databaseName();
    for (int share = 1; share < shares; ++share) {
        try {
            workers.emplace_back([&, share] {
                try {
                    runShareOnOwnConnection(path, text, ranges[static_cast<std::size_t>(share)], found[static_cast<std::size_t>(share)]);
                } catch (...) {
                    failures[static_cast<std::size_t>(share)] = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            here.push_back(share); // no thread to spare
        }
    }
    for (int share : here) {
        try {
            runShare(db, text, ranges[static_cast<std::size_t>(share)], found[static_cast<std::size_t>(share)]);
        } catch (...) {
            failures[static_cast<std::size_t>(share)] = std::current_exception();
        }
    }
    for (std::thread& w : workers)
        w.join();
    for (const std::exception_ptr& f : failures)
        if (f)
            std::rethrow_exception(f);
    TPvJArticleSearchResultArray merged;
    for (const auto& part : found)
        merged.append(part);
    // Newest entry date first, then the higher id: one order whatever the shares.
    std::sort(merged.begin(), merged.end(), [](const TPvJArticleSearchResultRec& a, const TPvJArticleSearchResultRec& b) {
        return a.ArticleDate != b.ArticleDate ? a.ArticleDate > b.ArticleDate : a.Id > b.Id;
    });
    rows.append(merged);
    return static_cast<int>(merged.size());
}

} // namespace pv::dbtask::search
