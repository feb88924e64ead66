// The photo store's keyword search: one statement over the album's photos and their tags, the
// keyword bound as a LIKE pattern whose own wildcards are escaped.
#include "companion/PvQjDBTask/PvQjDBTaskSearch.h"

#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "core/db/FirebirdEmbedded.h"
#include "platform/DateTime.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace pv::dbtask::search {

namespace {

// Room for a pattern of the longest keyword with every character escaped and the two "%".
constexpr int kPatternLength = 2 * kMaxKeywordLength + 2;

double dateOrUnset(const QVariant& v)
{
    return v.isNull() || !v.toDate().isValid() ? -70000.0 : pv::fromQDate(v.toDate());
}

double timeOrUnset(const QVariant& v)
{
    return v.isNull() || !v.toTime().isValid() ? -70000.0 : pv::fromQTime(v.toTime());
}

// The pattern in upper case as the engine folds the stored texts (the engine and Qt differ on a
// few letters, so both sides are folded by the engine).
QString foldedPattern(QSqlDatabase& db, const QString& pattern)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select upper(cast(? as varchar(%1))) from RDB$DATABASE").arg(kPatternLength)))
        pv::fb::throwDriverError(q.lastError());
    q.bindValue(0, pattern);
    if (!q.exec() || !q.next())
        pv::fb::throwDriverError(q.lastError());
    return q.value(0).toString();
}

// Photos that other stores keep (pictures of entries) are not the album's and are not found. A
// photo's tags are read from its tag rows, which keep every tag whole (its tag text is cut). The
// engine would sort and join whole wide rows: the few file types are read apart and the rows
// ordered here.
const char* const kStatement =
    "select p.PQZJP_ID, p.PQZJP_NAME, p.PQZJP_DESCRIPTION, p.PQZJP_COMMENT, p.PQZJP_THUMBNAIL, p.PQZJP_ORIGIN, p.PQZJP_PQZJL_ID, "
    "p.PQZJP_PQZJFT_ID, p.PQZJP_TBNL_PQZJFT_ID, p.PQZJP_DATE_TAKEN, p.PQZJP_IMAGE_TYPE, p.PQZJP_DATE_CREATED, p.PQZJP_TIME_CREATED, "
    "p.PQZJP_DATE_MODIFIED, p.PQZJP_TIME_MODIFIED "
    "from PV_QZJ_PHOTO p "
    "where coalesce(p.PQZJP_ORIGIN, 0) = 0 and (upper(p.PQZJP_NAME) like %1 escape '\\' "
    "or upper(p.PQZJP_DESCRIPTION) like %1 escape '\\' or upper(p.PQZJP_COMMENT) like %1 escape '\\' "
    "or exists (select 1 from PV_QZJ_PHOTO_TAG t where t.PQZJPT_PQZJP_ID = p.PQZJP_ID "
    "and upper(t.PQZJPT_TAG_NAME) like %1 escape '\\'))";

QHash<qlonglong, QString> fileTypes(QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select PQZJFT_ID, PQZJFT_FILE_EXT from PV_QZJ_FILE_TYPE")))
        pv::fb::throwDriverError(q.lastError());
    QHash<qlonglong, QString> types;
    while (q.next())
        types.insert(q.value(0).toLongLong(), columnText(q.value(1)));
    return types;
}

} // namespace

QString containsPattern(const QString& text)
{
    QString pattern;
    pattern.reserve(text.size() * 2 + 2);
    pattern += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('%');
    return pattern;
}

int searchPhotos(QSqlDatabase& db, const QString& keyword, TPvJPhotoSearchResultArray& rows)
{
    const QString trimmed = keyword.trimmed();
    if (trimmed.isEmpty())
        throw pv::fb::EDatabaseError(QStringLiteral("Please enter a keyword for your search."));
    if (trimmed.size() > kMaxKeywordLength)
        throw pv::fb::EDatabaseError(QStringLiteral("The keyword is longer than %1 characters.").arg(kMaxKeywordLength));
    const QString pattern = foldedPattern(db, containsPattern(trimmed));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The pattern is typed by its own width: unsized, the engine would give it each column's and
    // refuse a keyword longer than the shortest column.
    if (!q.prepare(QString::fromLatin1(kStatement).arg(QStringLiteral("cast(? as varchar(%1))").arg(kPatternLength))))
        pv::fb::throwDriverError(q.lastError());
    for (int i = 0; i < 4; ++i)
        q.bindValue(i, pattern);
    if (!q.exec())
        pv::fb::throwDriverError(q.lastError());
    // Nothing of a read that broke off reaches the caller.
    TPvJPhotoSearchResultArray found;
    while (q.next()) {
        TPvJPhotoSearchResultRec r;
        r.Id = q.value(0).toLongLong();
        r.Name = columnText(q.value(1));
        r.Description = columnText(q.value(2));
        r.Comment = columnText(q.value(3));
        r.Thumbnail = q.value(4).toByteArray();
        r.Origin = static_cast<std::uint8_t>(q.value(5).toInt());
        r.LocationId = q.value(6).isNull() ? 0 : q.value(6).toLongLong();
        r.FileTypeId = q.value(7).toLongLong();
        r.ThumbnailFileTypeId = q.value(8).toLongLong();
        r.DateTaken = dateOrUnset(q.value(9));
        r.ImageType = static_cast<std::uint8_t>(q.value(10).toInt());
        r.DateCreated = dateOrUnset(q.value(11));
        r.TimeCreated = timeOrUnset(q.value(12));
        r.DateModified = dateOrUnset(q.value(13));
        r.TimeModified = timeOrUnset(q.value(14));
        found.append(r);
    }
    if (q.lastError().isValid())
        pv::fb::throwDriverError(q.lastError());
    const QHash<qlonglong, QString> types = fileTypes(db);
    for (TPvJPhotoSearchResultRec& r : found) {
        r.FileExt = types.value(r.FileTypeId);
        r.ThumbnailExt = types.value(r.ThumbnailFileTypeId);
    }
    // Newest first (unset dates last), then the higher id.
    std::sort(found.begin(), found.end(), [](const TPvJPhotoSearchResultRec& a, const TPvJPhotoSearchResultRec& b) {
        if (a.DateCreated != b.DateCreated)
            return a.DateCreated > b.DateCreated;
        if (a.TimeCreated != b.TimeCreated)
            return a.TimeCreated > b.TimeCreated;
        return a.Id > b.Id;
    });
    rows.append(found);
    return static_cast<int>(found.size());
}

} // namespace pv::dbtask::search
