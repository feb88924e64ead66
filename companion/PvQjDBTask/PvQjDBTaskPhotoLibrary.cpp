/*
 * Keeps the photo library's photos, tags and thumbnails in Firebird tables and lists the online
 * albums that photos can go to. A new photo passes through checks and a search by hash before its
 * row, album membership and tag links are written as one unit that is kept or undone whole. Tags
 * live in three places: a lookup table holds the one spelling of each name, a link table ties
 * names to photos, and the photo row carries a joined text derived from the links. Code that
 * changes links therefore has to take the spelling from the lookup first and rebuild the text
 * afterwards.
 */
#include "companion/PvQjDBTask/PvQjDBTaskPhotoLibrary.h"

#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "core/db/FirebirdEmbedded.h"
#include "foundation/PvLibUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace pv::dbtask::photolibrary {

namespace {

using pv::fb::EDatabaseError;

QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    return runBound(db, sql, params);
}

// A null that still carries its type, so a bound blob parameter is sent as a missing byte array
// and not as an untyped value.
QVariant nullBytes()
{
    return QVariant(QMetaType(QMetaType::QByteArray));
}

QVariant nullId()
{
    return QVariant(QMetaType(QMetaType::LongLong));
}

// At most width characters, never half of a surrogate pair.
QString cut(const QString& text, int width)
{
    // Sizes count UTF-16 units. With width 3, "ab" followed by an emoji has 4 units and the unit
    // at index 2 is the first half of the emoji, so n drops to 2 and "ab" is returned.
    if (text.size() <= width)
        return text;
    int n = width;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// A write that keeps nothing when it fails: its own transaction, or a savepoint of the caller's batch.
class Atomic {
public:
    // The members are built before this body runs, so m_transaction is in place when the savepoint
    // is set. If setting it throws, the destructor below does not run and only the members are
    // torn down.
    Atomic(QSqlDatabase& db, bool inBatch) : m_db(db), m_batch(inBatch), m_transaction(db, inBatch)
    {
        if (m_batch)
            control(QStringLiteral("savepoint PV_PHOTO_WRITE"));
    }
    ~Atomic()
    {
        // Outside a batch nothing is done here; m_transaction is destroyed right after this body.
        // Inside one, leaving the scope without commit(), by return or by exception, goes on to
        // the rollback.
        if (!m_batch || m_done)
            return;
        // An exception must not leave a destructor: it would end the program, above all while
        // another exception is already unwinding the stack.
        try {
            // Rolling back to a savepoint undoes the work since it was set but leaves the
            // savepoint itself standing, so it is released as well. The caller's earlier work in
            // the batch is untouched.
            control(QStringLiteral("rollback to savepoint PV_PHOTO_WRITE"));
            control(QStringLiteral("release savepoint PV_PHOTO_WRITE only"));
        } catch (...) {
            // the batch's own rollback undoes it then
        }
    }
    Atomic(const Atomic&) = delete;
    Atomic& operator=(const Atomic&) = delete;
    // Has to be the last database step of a write. m_done is set only after both steps succeed, so
    // a failing release still leads to the rollback in the destructor.
    void commit()
    {
        if (m_batch)
            control(QStringLiteral("release savepoint PV_PHOTO_WRITE only"));
        m_transaction.commit();
        m_done = true;
    }

private:
    void control(const QString& sql)
    {
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            pv::fb::throwDriverError(q.lastError());
    }
    QSqlDatabase& m_db;
    bool m_batch;
    // Declared after m_db and m_batch because members are built in this order, and destroyed only
    // after the destructor body has dealt with the savepoint.
    Transaction m_transaction;
    bool m_done = false;
};

// Returns the trimmed name, and the length is measured after trimming, so spaces at the ends never
// count against the limit. Callers must go on with the result and not with their own text.
QString checkedTagName(const QString& name)
{
    const QString tag = name.trimmed();
    if (tag.isEmpty())
        throw EDatabaseError(QStringLiteral("A tag needs a name."));
    if (tag.size() > kTagNameWidth)
        throw EDatabaseError(QStringLiteral("A tag name has at most %1 characters.").arg(kTagNameWidth));
    return tag;
}

// The spelling under which a tag is kept (names are one tag whatever their letter case); empty when none.
QString storedTagName(QSqlDatabase& db, const QString& tag)
{
    // The cast gives the parameter a type inside upper(). The order makes the choice repeatable
    // should several spellings of one name be in the table.
    QSqlQuery q = run(db, QStringLiteral("select first 1 PQZJPTL_NAME from PV_QZJ_PHOTO_TAG_LOOKUP "
                                         "where upper(PQZJPTL_NAME) = upper(cast(? as varchar(50))) order by PQZJPTL_NAME"),
                      {tag});
    return q.next() ? columnText(q.value(0)) : QString();
}

// Callers must link the returned spelling, not the one they passed: with "Beach" in the lookup,
// asking for "beach" adds nothing and returns "Beach".
QString ensureTag(QSqlDatabase& db, const QString& tag)
{
    const QString stored = storedTagName(db, tag);
    if (!stored.isEmpty())
        return stored;
    run(db, QStringLiteral("insert into PV_QZJ_PHOTO_TAG_LOOKUP (PQZJPTL_NAME) values (?)"), {tag});
    return tag;
}

// The user tags of a record (type 15), checked, each name once whatever its letter case.
QStringList userTags(const TPvLkTagInfoArray& tags)
{
    QStringList names;
    QSet<QString> seen;
    for (const TPvLkTagInfoRec& t : tags) {
        // Blank names are skipped here, so checkedTagName can only throw for a name that is too
        // long. The first spelling wins: "Beach" followed by " beach " gives just "Beach".
        if (t.TagType != 15 || t.Name.trimmed().isEmpty())
            continue;
        const QString tag = checkedTagName(t.Name);
        if (!seen.contains(tag.toUpper())) {
            seen.insert(tag.toUpper());
            names.append(tag);
        }
    }
    return names;
}

// Linking twice is harmless: when the photo already has the tag in any letter case, nothing is
// inserted. The photo's tag text is not touched, so refreshPhotoTagText has to follow once the
// links are complete.
void linkTag(QSqlDatabase& db, std::int64_t photoId, const QString& tag)
{
    {
        QSqlQuery q = run(db, QStringLiteral("select first 1 1 from PV_QZJ_PHOTO_TAG where PQZJPT_PQZJP_ID = ? "
                                             "and upper(PQZJPT_TAG_NAME) = upper(cast(? as varchar(50)))"),
                          {big(photoId), tag});
        if (q.next())
            return;
    }
    run(db, QStringLiteral("insert into PV_QZJ_PHOTO_TAG (PQZJPT_PQZJP_ID, PQZJPT_TAG_NAME) values (?, ?)"), {big(photoId), tag});
}

// The photo's tag text follows its tag links.
void refreshPhotoTagText(QSqlDatabase& db, std::int64_t photoId)
{
    QStringList names;
    {
        // Ordered by the id of the link, so the text lists the tags by link id and not by name.
        QSqlQuery q = run(db, QStringLiteral("select PQZJPT_TAG_NAME from PV_QZJ_PHOTO_TAG where PQZJPT_PQZJP_ID = ? order by PQZJPT_ID"),
                          {big(photoId)});
        while (q.next())
            names.append(columnText(q.value(0)));
    }
    const QString text = tagText(names);
    // A photo without tags gets null and not an empty string, the same as addNewPhoto stores.
    run(db, QStringLiteral("update PV_QZJ_PHOTO set PQZJP_TAGS = ? where PQZJP_ID = ?"),
        {text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text), big(photoId)});
}

bool photoExists(QSqlDatabase& db, std::int64_t photoId)
{
    QSqlQuery q = run(db, QStringLiteral("select 1 from PV_QZJ_PHOTO where PQZJP_ID = ?"), {big(photoId)});
    return q.next();
}

// Returns 0 when no photo has the hash, which lets addPhoto use the result directly as a
// condition.
std::int64_t photoByHash(QSqlDatabase& db, const QString& hash)
{
    QSqlQuery q = run(db, QStringLiteral("select PQZJP_ID from PV_QZJ_PHOTO where PQZJP_HASH = ?"), {hash});
    return q.next() ? q.value(0).toLongLong() : 0;
}

std::int64_t fileTypeId(QSqlDatabase& db, const QString& ext)
{
    {
        QSqlQuery q = run(db, QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = ?"), {ext});
        if (q.next())
            return q.value(0).toLongLong();
    }
    // The insert does not hand back the id of the new row, so the row is read again by its
    // extension. The lookup is by exact text; addPhoto lower-cases extensions beforehand so that
    // "JPG" and "jpg" share one row.
    run(db, QStringLiteral("insert into PV_QZJ_FILE_TYPE (PQZJFT_FILE_EXT) values (?)"), {ext});
    QSqlQuery q = run(db, QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = ?"), {ext});
    if (!q.next())
        throw EDatabaseError(QStringLiteral("Unknown file type \"%1\".").arg(ext));
    return q.value(0).toLongLong();
}

bool albumExists(QSqlDatabase& db, std::int64_t albumId)
{
    QSqlQuery q = run(db, QStringLiteral("select 1 from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = ?"), {big(albumId)});
    return q.next();
}

// A date-taken value: the given day, or today when none is given.
QVariant dateTaken(double value)
{
    // A value below 1.0 counts as not given, so 0.75 yields today. savePhotoProperties uses this
    // too: saving a record without a date sets the date taken to the current day.
    if (pv::isDateTimeSet(value) && value >= 1.0)
        return pv::toQDate(value);
    return QDate::currentDate();
}

// A GUID as the column keeps it (32 hex digits); a new one when the given text is none.
QString guidText(const QString& given)
{
    QString g = given;
    // A GUID in braces has 38 characters; without two braces and four dashes 32 remain, which is
    // the length tested below.
    g.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    if (PvPhotoFileName::IsSafeKey(g) && g.size() == 32)
        return g.toUpper();
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

// Expects input that addPhoto has already checked. The record is written back only after the
// commit, so a failure leaves the caller's photo unchanged; the new id is returned and not set
// here.
std::int64_t addNewPhoto(QSqlDatabase& db, bool inBatch, TPvQjPhotoInfoRec& photo, const QString& hash, const QString& ext,
                         const QString& thumbExt, const QStringList& tags)
{
    Atomic atomic(db, inBatch);
    std::int64_t id = 0;
    {
        // The id is fetched before the insert because the album membership and the tag links below
        // need it as well.
        QSqlQuery q = run(db, QStringLiteral("select PQZJP_ID from PV_GET_PQZJP_ID"));
        if (!q.next())
            throw EDatabaseError(QStringLiteral("No photo id."));
        id = q.value(0).toLongLong();
    }
    const std::int64_t type = fileTypeId(db, ext);
    const std::int64_t thumbType = fileTypeId(db, thumbExt);
    // The text and the links are both built from these stored spellings, so the two agree from the
    // start.
    QStringList stored;
    for (const QString& tag : tags)
        stored.append(ensureTag(db, tag));
    const QString text = tagText(stored);
    const QString guid = guidText(photo.Guid);
    // The picture's bytes are stored only for image type 0. For other types the original is null
    // even if the record holds bytes, and the photo depends on its link.
    run(db, QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_DESCRIPTION, PQZJP_COMMENT, PQZJP_ORIGINAL, "
                           "PQZJP_THUMBNAIL, PQZJP_PQZJL_ID, PQZJP_PQZJFT_ID, PQZJP_TBNL_PQZJFT_ID, PQZJP_DATE_TAKEN, PQZJP_IMAGE_LINK, "
                           "PQZJP_IMAGE_TYPE, PQZJP_GUID, PQZJP_HASH, PQZJP_LICENSE, PQZJP_TAGS, PQZJP_ORIGIN) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        {big(id), cut(photo.Name, kNameWidth), cut(photo.Description, kDescriptionWidth), photo.Comment,
         photo.ImageType == 0 ? QVariant(photo.Image) : nullBytes(), photo.Thumbnail.isEmpty() ? nullBytes() : QVariant(photo.Thumbnail),
         photo.LocationId > 0 ? big(photo.LocationId) : nullId(), big(type), big(thumbType), dateTaken(photo.DateTaken),
         photo.ImageLink, int(photo.ImageType), guid, hash, int(photo.License),
         text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text)});
    // The album the photo joins: "Unclassified" when none is given or it is gone.
    std::int64_t album = photo.AlbumId == 0 || !albumExists(db, photo.AlbumId) ? -1 : photo.AlbumId;
    // Album -1 is the fallback. If it has no row either, album becomes 0 and the membership insert
    // is skipped. Given album 7 that was deleted, the photo goes to -1 if that exists, otherwise
    // to none.
    if (album == -1 && !albumExists(db, -1))
        album = 0;
    if (album != 0)
        run(db, QStringLiteral("insert into PV_QZJ_PHOTO_GROUP_MEMBER (PQZJPGM_PQZJP_ID, PQZJPGM_PQZJPG_ID) values (?, ?)"),
            {big(id), big(album)});
    // linkTag's duplicate check is not needed: the photo is new and userTags has already reduced
    // the names to one each.
    for (const QString& tag : stored)
        run(db, QStringLiteral("insert into PV_QZJ_PHOTO_TAG (PQZJPT_PQZJP_ID, PQZJPT_TAG_NAME) values (?, ?)"), {big(id), tag});
    atomic.commit();
    photo.AlbumId = static_cast<std::int32_t>(album);
    photo.FileTypeId = type;
    photo.ThumbnailFileTypeId = thumbType;
    photo.Guid = guid;
    photo.Origin = 0;
    return id;
}

// Updates only the editable fields and the tags; picture, thumbnail, hash, GUID, file types and
// album stay as they are. The tags are checked before the write begins, so a name that is too long
// fails without any database work.
void savePhotoProperties(QSqlDatabase& db, bool inBatch, const TPvQjPhotoInfoRec& photo)
{
    const QStringList tags = userTags(photo.Tags);
    Atomic atomic(db, inBatch);
    if (!photoExists(db, photo.Id))
        throw EDatabaseError(QStringLiteral("No photo has the id %1.").arg(photo.Id));
    run(db, QStringLiteral("update PV_QZJ_PHOTO set PQZJP_NAME = ?, PQZJP_DESCRIPTION = ?, PQZJP_COMMENT = ?, PQZJP_PQZJL_ID = ?, "
                           "PQZJP_DATE_TAKEN = ?, PQZJP_LICENSE = ? where PQZJP_ID = ?"),
        {cut(photo.Name, kNameWidth), cut(photo.Description, kDescriptionWidth), photo.Comment,
         photo.LocationId > 0 ? big(photo.LocationId) : nullId(), dateTaken(photo.DateTaken), int(photo.License), big(photo.Id)});
    // The record's tag list replaces the stored one: all links are dropped and the listed tags
    // linked again, so a tag missing from the record is removed from the photo. The name stays in
    // the lookup.
    run(db, QStringLiteral("delete from PV_QZJ_PHOTO_TAG where PQZJPT_PQZJP_ID = ?"), {big(photo.Id)});
    for (const QString& tag : tags)
        linkTag(db, photo.Id, ensureTag(db, tag));
    refreshPhotoTagText(db, photo.Id);
    atomic.commit();
}

// A null date becomes 0.0, and timeOf does the same for a null time.
double dateOf(const QVariant& v)
{
    return v.isNull() ? 0.0 : pv::fromQDate(v.toDate());
}

double timeOf(const QVariant& v)
{
    return v.isNull() ? 0.0 : pv::fromQTime(v.toTime());
}

} // namespace

// First step for callers that tag photos themselves: take the spelling from here, pass it to
// linkPhotoTag for each photo, then call refreshTagText. None of the three opens a transaction or
// savepoint, so undoing a partial run is up to the caller.
QString keptTagName(QSqlDatabase& db, const QString& tag)
{
    return ensureTag(db, checkedTagName(tag));
}

void linkPhotoTag(QSqlDatabase& db, std::int64_t photoId, const QString& keptTag)
{
    linkTag(db, photoId, keptTag);
}

void refreshTagText(QSqlDatabase& db, std::int64_t photoId)
{
    refreshPhotoTagText(db, photoId);
}

// Joins names up to kTagTextWidth and drops whole names that do not fit, never part of one. With
// 10 characters left, a 9-letter name needs 11 with its separator and is left out, while a later
// 8-letter name needs exactly 10 and is taken. The text can thus list fewer tags than the links.
QString tagText(const QStringList& names)
{
    QString text;
    for (const QString& name : names) {
        const QString next = text.isEmpty() ? name : text + QStringLiteral(", ") + name;
        if (next.size() <= kTagTextWidth)
            text = next;
    }
    return text;
}

// Mode 0 saves the properties of the photo named by photo.Id; mode 1 adds a photo and sets
// photo.Id. When existed comes back true only the id was filled in: the record's tags, album and
// texts were not applied to the stored photo. The option matters only in mode 0.
void addPhoto(QSqlDatabase& db, bool inBatch, int mode, TPvQjPhotoInfoRec& photo, int option, bool& existed)
{
    existed = false;
    if (mode == 0) {
        if (option != 1)
            throw EDatabaseError(QStringLiteral("Unknown photo save option %1.").arg(option));
        savePhotoProperties(db, inBatch, photo);
        return;
    }
    if (mode != 1)
        throw EDatabaseError(QStringLiteral("Unknown photo store mode %1.").arg(mode));
    // The hash comes from the caller and is not computed here. It is what decides whether a
    // picture is already in the library.
    const QString hash = photo.Hash.trimmed();
    if (hash.isEmpty() || hash.size() > 40)
        throw EDatabaseError(QStringLiteral("The photo has no key."));
    const QString ext = photo.FileExt.trimmed().toLower();
    // Without an extension of its own the thumbnail is taken to have the photo's type: " JPG " and
    // a blank give "jpg" for both.
    const QString thumbExt = photo.ThumbnailExt.trimmed().isEmpty() ? ext : photo.ThumbnailExt.trimmed().toLower();
    if (!PvPhotoFileName::IsSafeExtension(ext) || !PvPhotoFileName::IsSafeExtension(thumbExt))
        throw EDatabaseError(QStringLiteral("The photo's file type is not known."));
    if (photo.ImageType == 0 && photo.Image.isEmpty())
        throw EDatabaseError(QStringLiteral("The photo has no picture to store."));
    // Checked before the search by hash, so a tag name that is too long is an error even when the
    // photo turns out to be stored already.
    const QStringList tags = userTags(photo.Tags);
    if (const std::int64_t stored = photoByHash(db, hash)) {
        existed = true;
        photo.Id = stored;
        return;
    }
    // By the time the handler runs, addNewPhoto's Atomic has gone out of scope, so the search
    // there follows the undoing of the failed write. If no such photo is found, the original
    // exception goes on to the caller.
    try {
        photo.Id = addNewPhoto(db, inBatch, photo, hash, ext, thumbExt, tags);
    } catch (...) {
        // the same bytes stored by another connection meanwhile are that photo
        if (const std::int64_t stored = photoByHash(db, hash)) {
            existed = true;
            photo.Id = stored;
            return;
        }
        throw;
    }
}

// An unknown photo is an error here, whereas setPhotoTags passes over it. Taking off a tag that
// the photo does not have is no error, and the tag stays in the lookup.
void setPhotoTag(QSqlDatabase& db, bool inBatch, std::int64_t photoId, const QString& tagName, bool add)
{
    const QString tag = checkedTagName(tagName);
    Atomic atomic(db, inBatch);
    if (!photoExists(db, photoId))
        throw EDatabaseError(QStringLiteral("No photo has the id %1.").arg(photoId));
    if (add)
        linkTag(db, photoId, ensureTag(db, tag));
    else
        run(db, QStringLiteral("delete from PV_QZJ_PHOTO_TAG where PQZJPT_PQZJP_ID = ? and upper(PQZJPT_TAG_NAME) = upper(cast(? as varchar(50)))"),
            {big(photoId), tag});
    refreshPhotoTagText(db, photoId);
    atomic.commit();
}

// One unit around all photos: an error at the last one undoes the changes to the earlier ones too.
void setPhotoTags(QSqlDatabase& db, bool inBatch, const QList<std::int64_t>& photoIds, const QString& tagName, bool add)
{
    const QString checked = checkedTagName(tagName);
    Atomic atomic(db, inBatch);
    // Resolved once for the whole list. When adding, the name therefore enters the lookup even if
    // the list is empty or none of its photos exists.
    const QString tag = add ? ensureTag(db, checked) : checked;
    for (const std::int64_t photoId : photoIds) {
        if (!photoExists(db, photoId))
            continue;
        if (add)
            linkTag(db, photoId, tag);
        else
            run(db, QStringLiteral("delete from PV_QZJ_PHOTO_TAG where PQZJPT_PQZJP_ID = ? and upper(PQZJPT_TAG_NAME) = upper(cast(? as varchar(50)))"),
                {big(photoId), tag});
        refreshPhotoTagText(db, photoId);
    }
    atomic.commit();
}

// False means that there is no such photo; a photo with an empty name gives true and an empty
// title.
bool getPhotoTitle(QSqlDatabase& db, std::int64_t photoId, QString& title)
{
    title.clear();
    QSqlQuery q = run(db, QStringLiteral("select PQZJP_NAME from PV_QZJ_PHOTO where PQZJP_ID = ?"), {big(photoId)});
    if (!q.next())
        return false;
    title = columnText(q.value(0));
    return true;
}

// The folder is made at the first call and remembered for the life of the process, and so is a
// failure, which shows as an empty string. A bare "/" is taken as a failure too, so copies are not
// written to the root.
QString photoCopyFolder()
{
    static const QString folder = [] {
        const QString made = TPvLibUtils::GetTempFileOrFolder(QStringLiteral("Photos"), true);
        return made.isEmpty() || made == QStringLiteral("/") ? QString() : made;
    }();
    return folder;
}

// Returns false when the photo is unknown or has neither a usable linked file nor stored bytes,
// and throws when there are bytes that cannot be written out. fileName is set only when the result
// is true.
bool extractPhotoToFile(QSqlDatabase& db, std::int64_t photoId, QString& fileName)
{
    fileName.clear();
    int imageType = 0;
    QString link;
    QString key;
    QString ext;
    {
        QSqlQuery q = run(db, QStringLiteral("select p.PQZJP_IMAGE_TYPE, p.PQZJP_IMAGE_LINK, p.PQZJP_HASH, ft.PQZJFT_FILE_EXT from PV_QZJ_PHOTO p "
                                             "left join PV_QZJ_FILE_TYPE ft on ft.PQZJFT_ID = p.PQZJP_PQZJFT_ID where p.PQZJP_ID = ?"),
                          {big(photoId)});
        if (!q.next())
            return false;
        imageType = q.value(0).toInt();
        link = columnText(q.value(1));
        key = columnText(q.value(2));
        ext = columnText(q.value(3)).toLower();
    }
    // A photo kept only as a link is its own file while that file is there.
    if (imageType != 0 && !link.isEmpty()) {
        const QFileInfo linked(link);
        if (linked.isAbsolute() && linked.isFile() && linked.isReadable()) {
            fileName = linked.absoluteFilePath();
            return true;
        }
    }
    // Also reached by a linked photo whose file is gone or unreadable; any stored bytes then serve
    // instead. Reading them in a query of their own spares loading the picture when the link is
    // enough.
    QByteArray bytes;
    {
        QSqlQuery q = run(db, QStringLiteral("select PQZJP_ORIGINAL from PV_QZJ_PHOTO where PQZJP_ID = ?"), {big(photoId)});
        if (q.next())
            bytes = q.value(0).toByteArray();
    }
    if (bytes.isEmpty())
        return false;
    if (!PvPhotoFileName::IsSafeExtension(ext))
        throw EDatabaseError(QStringLiteral("The photo's file type is not known."));
    const QString folder = photoCopyFolder();
    if (folder.isEmpty())
        throw EDatabaseError(QStringLiteral("No folder for photo copies can be made."));
    // Named after the hash, so the same picture maps to the same file on each call. If the key
    // cannot serve as a file name the id is used: photo 12 of type jpg becomes "photo12.jpg".
    const QString base = PvPhotoFileName::IsSafeKey(key) ? key : QStringLiteral("photo%1").arg(photoId);
    const QString target = QDir(folder).filePath(base + QLatin1Char('.') + ext);
    const QFileInfo existing(target);
    // A copy of the same size is used again without being rewritten. QSaveFile writes to a
    // temporary file and puts it in place at commit, so a failed write leaves an existing target
    // as it was.
    if (!existing.isFile() || existing.size() != bytes.size()) {
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw EDatabaseError(QStringLiteral("Cannot write \"%1\".").arg(target));
    }
    fileName = target;
    return true;
}

// The type picks the condition put into the query, and the tag name travels as a bound parameter,
// not as SQL text. A type that is not handled gives an empty list and no error.
TPvQjPhotoListRowArray loadPhotos(QSqlDatabase& db, const QString& tagName, int tagType)
{
    QString where;
    QVariantList params;
    switch (tagType) {
    // Types 5, 8 and 11 look only at origin 0, with null counted as 0. Type 8 wants a row in
    // PV_QZJ_WEB_PHOTO and 11 wants none, so together they split the list of type 5.
    case 5:
        where = QStringLiteral("coalesce(p.PQZJP_ORIGIN, 0) = 0");
        break;
    case 8:
        where = QStringLiteral("coalesce(p.PQZJP_ORIGIN, 0) = 0 and exists (select 1 from PV_QZJ_WEB_PHOTO w where w.PQZJWP_PQZJP_ID = p.PQZJP_ID)");
        break;
    case 11:
        where = QStringLiteral("coalesce(p.PQZJP_ORIGIN, 0) = 0 and not exists (select 1 from PV_QZJ_WEB_PHOTO w where w.PQZJWP_PQZJP_ID = p.PQZJP_ID)");
        break;
    // Tagged photos are listed whatever their origin, unlike in the cases above.
    case 15: {
        const QString tag = tagName.trimmed();
        if (tag.isEmpty() || tag.size() > kTagNameWidth)
            return {};
        where = QStringLiteral("exists (select 1 from PV_QZJ_PHOTO_TAG t where t.PQZJPT_PQZJP_ID = p.PQZJP_ID "
                               "and upper(t.PQZJPT_TAG_NAME) = upper(cast(? as varchar(50))))");
        params << tag;
        break;
    }
    default:
        return {};
    }
    // The loop below reads these columns by position, 0 to 20, so the list and the reads have to
    // change together. The left joins keep photos whose file type has no row; their extension is
    // then null.
    QSqlQuery q = run(db, QStringLiteral("select p.PQZJP_ID, p.PQZJP_NAME, p.PQZJP_DESCRIPTION, p.PQZJP_COMMENT, p.PQZJP_ORIGIN, p.PQZJP_PQZJL_ID, "
                                         "p.PQZJP_PQZJFT_ID, p.PQZJP_TBNL_PQZJFT_ID, p.PQZJP_DATE_TAKEN, p.PQZJP_IMAGE_LINK, p.PQZJP_IMAGE_TYPE, "
                                         "p.PQZJP_GUID, p.PQZJP_HASH, p.PQZJP_LICENSE, p.PQZJP_TAGS, ft.PQZJFT_FILE_EXT, tft.PQZJFT_FILE_EXT, "
                                         "p.PQZJP_DATE_CREATED, p.PQZJP_TIME_CREATED, p.PQZJP_DATE_MODIFIED, p.PQZJP_TIME_MODIFIED "
                                         "from PV_QZJ_PHOTO p left join PV_QZJ_FILE_TYPE ft on ft.PQZJFT_ID = p.PQZJP_PQZJFT_ID "
                                         "left join PV_QZJ_FILE_TYPE tft on tft.PQZJFT_ID = p.PQZJP_TBNL_PQZJFT_ID where %1 "
                                         "order by p.PQZJP_ID desc")
                                .arg(where),
                      params);
    TPvQjPhotoListRowArray rows;
    while (q.next()) {
        TPvQjPhotoListRowRec row;
        row.Id = q.value(0).toLongLong();
        row.Name = columnText(q.value(1));
        row.Description = columnText(q.value(2));
        row.Comment = columnText(q.value(3));
        row.Origin = static_cast<std::uint8_t>(q.value(4).toInt());
        // Null means no location and is given as 0, the counterpart of the writers above, which
        // store null for an id of 0 or less.
        row.LocationId = q.value(5).isNull() ? 0 : q.value(5).toLongLong();
        row.FileTypeId = q.value(6).toLongLong();
        row.ThumbnailFileTypeId = q.value(7).toLongLong();
        row.DateTaken = dateOf(q.value(8));
        row.ImageLink = columnText(q.value(9));
        row.ImageType = static_cast<std::uint8_t>(q.value(10).toInt());
        row.Guid = columnText(q.value(11));
        row.Hash = columnText(q.value(12));
        row.License = static_cast<std::uint8_t>(q.value(13).toInt());
        row.Tags = columnText(q.value(14));
        row.FileExt = columnText(q.value(15));
        row.ThumbnailExt = columnText(q.value(16));
        row.DateCreated = dateOf(q.value(17));
        row.TimeCreated = timeOf(q.value(18));
        row.DateModified = dateOf(q.value(19));
        row.TimeModified = timeOf(q.value(20));
        rows.append(row);
    }
    return rows;
}

// Drops the stored picture of a photo of origin 1 or 2 and keeps its row and thumbnail. An unknown
// id or a photo used in an entry is an error.
void clearOriginal(QSqlDatabase& db, bool inBatch, std::int64_t photoId)
{
    Atomic atomic(db, inBatch);
    int origin = 0;
    {
        QSqlQuery q = run(db, QStringLiteral("select coalesce(PQZJP_ORIGIN, 0) from PV_QZJ_PHOTO where PQZJP_ID = ?"), {big(photoId)});
        if (!q.next())
            throw EDatabaseError(QStringLiteral("No photo has the id %1.").arg(photoId));
        origin = q.value(0).toInt();
    }
    // Photos of other origins are left alone without an error. Leaving without commit() loses
    // nothing, as only a select has run.
    if (origin != 1 && origin != 2)
        return;
    // An entry that shows the picture reads it from these bytes: they stay while one does.
    {
        QSqlQuery q = run(db, QStringLiteral("select first 1 1 from PV_QZJ_ARTICLE_OBJECT where PQZJAO_OBJECT_TYPE = 1 and PQZJAO_OBJECT_ID = ?"),
                          {big(photoId)});
        if (q.next())
            throw EDatabaseError(QStringLiteral("The photo is used in an entry; its picture is kept."));
    }
    // Both columns change together: image type 0 stands for stored bytes, so it must not remain
    // once they are gone.
    run(db, QStringLiteral("update PV_QZJ_PHOTO set PQZJP_ORIGINAL = null, PQZJP_IMAGE_TYPE = 2 where PQZJP_ID = ?"), {big(photoId)});
    atomic.commit();
}

// The result follows the database's order, not that of the ids, and leaves out unknown photos and
// those without a thumbnail. Callers have to match by PhotoId and not by position.
QList<TPvQjPhotoThumbnailRec> getThumbnails(QSqlDatabase& db, const QList<std::int64_t>& photoIds)
{
    QList<std::int64_t> ids;
    QSet<std::int64_t> seen;
    for (const std::int64_t id : photoIds) {
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    QList<TPvQjPhotoThumbnailRec> out;
    // Each round asks for at most kThumbnailBatch ids, which bounds the number of parameters in
    // one statement. Three ids more than two full batches make three queries, the last with three
    // marks.
    for (qsizetype from = 0; from < ids.size(); from += kThumbnailBatch) {
        const qsizetype count = std::min<qsizetype>(kThumbnailBatch, ids.size() - from);
        QStringList marks;
        QVariantList params;
        for (qsizetype i = 0; i < count; ++i) {
            marks << QStringLiteral("?");
            params << big(ids.at(from + i));
        }
        QSqlQuery q = run(db, QStringLiteral("select p.PQZJP_ID, p.PQZJP_THUMBNAIL, ft.PQZJFT_FILE_EXT from PV_QZJ_PHOTO p "
                                             "left join PV_QZJ_FILE_TYPE ft on ft.PQZJFT_ID = p.PQZJP_TBNL_PQZJFT_ID "
                                             "where p.PQZJP_ID in (%1) and p.PQZJP_THUMBNAIL is not null")
                                  .arg(marks.join(QStringLiteral(", "))),
                          params);
        while (q.next()) {
            TPvQjPhotoThumbnailRec t;
            t.PhotoId = q.value(0).toLongLong();
            t.Thumbnail = q.value(1).toByteArray();
            t.Ext = columnText(q.value(2));
            // The query leaves out null thumbnails; this leaves out those that are present but
            // hold no bytes.
            if (!t.Thumbnail.isEmpty())
                out.append(t);
        }
    }
    return out;
}

TPvLkTagInfoArray getTags(QSqlDatabase& db)
{
    TPvLkTagInfoArray tags;
    // Sorted without regard to letter case first; the plain name only settles ties, so the order
    // is stable.
    QSqlQuery q = run(db, QStringLiteral("select PQZJPTL_NAME from PV_QZJ_PHOTO_TAG_LOOKUP order by upper(PQZJPTL_NAME), PQZJPTL_NAME"));
    while (q.next())
        tags.append(TPvLkTagInfoRec{columnText(q.value(0)), 15});
    return tags;
}

// Unlike ensureTag, an existing name in any letter case is an error. The result is true whenever
// the function returns at all.
bool addTag(QSqlDatabase& db, bool inBatch, const QString& name)
{
    const QString tag = checkedTagName(name);
    Atomic atomic(db, inBatch);
    if (!storedTagName(db, tag).isEmpty())
        throw EDatabaseError(QStringLiteral("A tag named \"%1\" exists already.").arg(tag));
    run(db, QStringLiteral("insert into PV_QZJ_PHOTO_TAG_LOOKUP (PQZJPTL_NAME) values (?)"), {tag});
    atomic.commit();
    return true;
}

bool deleteTag(QSqlDatabase& db, bool inBatch, const QString& name)
{
    const QString tag = name.trimmed();
    if (tag.isEmpty() || tag.size() > kTagNameWidth)
        return false;
    Atomic atomic(db, inBatch);
    // The photos are collected before the links are deleted, because afterwards nothing would tell
    // whose tag text has to be rebuilt.
    QList<std::int64_t> photos;
    {
        QSqlQuery q = run(db, QStringLiteral("select distinct PQZJPT_PQZJP_ID from PV_QZJ_PHOTO_TAG where upper(PQZJPT_TAG_NAME) = upper(cast(? as varchar(50)))"),
                          {tag});
        while (q.next())
            photos.append(q.value(0).toLongLong());
    }
    bool known = false;
    {
        QSqlQuery q = run(db, QStringLiteral("select first 1 1 from PV_QZJ_PHOTO_TAG_LOOKUP where upper(PQZJPTL_NAME) = upper(cast(? as varchar(50)))"),
                          {tag});
        known = q.next();
    }
    // Links are enough to go on: a tag that photos carry but the lookup lacks is still removed.
    // Only when both are missing is the result false, and then nothing has been written.
    if (!known && photos.isEmpty())
        return false;
    run(db, QStringLiteral("delete from PV_QZJ_PHOTO_TAG where upper(PQZJPT_TAG_NAME) = upper(cast(? as varchar(50)))"), {tag});
    run(db, QStringLiteral("delete from PV_QZJ_PHOTO_TAG_LOOKUP where upper(PQZJPTL_NAME) = upper(cast(? as varchar(50)))"), {tag});
    // Runs after the deletes, since the text is rebuilt from the links that remain.
    for (const std::int64_t photo : photos)
        refreshPhotoTagText(db, photo);
    atomic.commit();
    return true;
}

// Builds a flat list in which each account is followed directly by its children. Accounts have Pid
// -1 and children the id of their account. The ids come from several tables, so Id identifies a
// row only together with AlbumType.
TPvLkOnlineAlbumDataArray getOnlineAlbums(QSqlDatabase& db)
{
    // Children by their account, in name order.
    auto children = [&](const QString& sql) {
        // Each query passed in must select seven columns in this order: id, account id, album
        // type, name, server id, permalink and a Y/N flag. Tables that lack one select a constant
        // or a typed null in its place. Rows keep the query's order within their account.
        QHash<std::int32_t, TPvLkOnlineAlbumDataArray> byParent;
        QSqlQuery q = run(db, sql);
        while (q.next()) {
            TPvLkOnlineAlbumDataRec row;
            row.Id = q.value(0).toInt();
            row.Pid = q.value(1).toInt();
            row.AlbumType = static_cast<std::uint8_t>(q.value(2).toInt());
            row.Name = columnText(q.value(3));
            row.ServerAlbumId = columnText(q.value(4));
            row.Permalink = columnText(q.value(5));
            row.Configured = columnText(q.value(6)) == QStringLiteral("Y") ? 1 : 0;
            byParent[row.Pid].append(row);
        }
        return byParent;
    };
    // Expects five columns: id, album type, name, link and host id. The map passed along must hold
    // children of that same account table.
    auto accounts = [&](const QString& sql, const QHash<std::int32_t, TPvLkOnlineAlbumDataArray>& below, TPvLkOnlineAlbumDataArray& out) {
        QSqlQuery q = run(db, sql);
        while (q.next()) {
            TPvLkOnlineAlbumDataRec row;
            row.Id = q.value(0).toInt();
            row.Pid = -1;
            row.AlbumType = static_cast<std::uint8_t>(q.value(1).toInt());
            row.Name = columnText(q.value(2));
            row.Permalink = columnText(q.value(3));
            row.HostId = q.value(4).toInt();
            out.append(row);
            // An account without children yields an empty list here, so it still appears on its
            // own.
            out.append(below.value(row.Id));
        }
    };
    QHash<std::int32_t, TPvLkOnlineAlbumDataArray> serviceChildren =
        children(QStringLiteral("select PQZJWPAB_ID, PQZJWPAB_PQZJWPA_ID, 5, PQZJWPAB_NAME, PQZJWPAB_ALBUM_ID, PQZJWPAB_PERMALINK, 'Y' "
                                "from PV_QZJ_WEB_PHOTO_ALBUM order by PQZJWPAB_NAME, PQZJWPAB_ID"));
    const QHash<std::int32_t, TPvLkOnlineAlbumDataArray> groups =
        children(QStringLiteral("select PQZJWPG_ID, PQZJWPG_PQZJWPA_ID, 6, PQZJWPG_NAME, PQZJWPG_GROUP_ID, cast(null as varchar(1)), 'Y' "
                                "from PV_QZJ_WEB_PHOTO_GROUP order by PQZJWPG_NAME, PQZJWPG_ID"));
    // Albums and groups belong to the same accounts and share one map, with groups after albums.
    // Account 4 with albums "A" and "C" and group "B" lists A, C, B.
    for (auto it = groups.begin(); it != groups.end(); ++it)
        serviceChildren[it.key()].append(it.value());
    // Folders and blog lists get maps of their own: their parents are in other tables, where an id
    // may equal that of a photo account.
    const auto folders = children(QStringLiteral("select PQZJFD_ID, PQZJFD_PQZJF_ID, 9, PQZJFD_NAME, cast(null as varchar(1)), "
                                                 "cast(null as varchar(1)), PQZJFD_AS_WEB_ALBUM from PV_QZJ_FTP_DIR order by PQZJFD_NAME, PQZJFD_ID"));
    const auto blogLists = children(QStringLiteral("select PQZJBL_ID, PQZJBL_PQZJBA_ID, 11, PQZJBL_NAME, cast(null as varchar(1)), PQZJBL_URL, "
                                                   "PQZJBL_AS_WEB_ALBUM from PV_QZJ_BLOG_LIST order by PQZJBL_NAME, PQZJBL_ID"));
    TPvLkOnlineAlbumDataArray out;
    accounts(QStringLiteral("select PQZJWPA_ID, 3, PQZJWPA_NAME, PQZJWPA_HOMEPAGE, PQZJWPA_HOST_ID from PV_QZJ_WEB_PHOTO_ACC "
                            "order by PQZJWPA_NAME, PQZJWPA_ID"),
             serviceChildren, out);
    accounts(QStringLiteral("select PQZJF_ID, 7, PQZJF_NAME, PQZJF_URL_LINK, 0 from PV_QZJ_FTP order by PQZJF_NAME, PQZJF_ID"), folders, out);
    // Only blogs that take media can hold photos.
    accounts(QStringLiteral("select PQZJBA_ID, 10, PQZJBA_NAME, PQZJBA_BLOG_URL, 0 from PV_QZJ_BLOG_ACCOUNT where PQZJBA_NEW_MEDIA = 'Y' "
                            "order by PQZJBA_NAME, PQZJBA_ID"),
             blogLists, out);
    return out;
}

// Types 8 and 9 both address the folder table, while getOnlineAlbums lists folders as 9 and blog
// lists as 11. The Y or N written here is what that list reads back as Configured.
void setUseAsWebAlbum(QSqlDatabase& db, std::int64_t id, int albumType, bool flag)
{
    QString sql;
    QString what;
    if (albumType == 8 || albumType == 9) {
        sql = QStringLiteral("update PV_QZJ_FTP_DIR set PQZJFD_AS_WEB_ALBUM = ? where PQZJFD_ID = ?");
        what = QStringLiteral("FTP folder");
    } else if (albumType == 11) {
        sql = QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_AS_WEB_ALBUM = ? where PQZJBL_ID = ?");
        what = QStringLiteral("blog list");
    } else {
        throw EDatabaseError(QStringLiteral("Only FTP folders and blog lists can be set to serve as web albums."));
    }
    QSqlQuery q = run(db, sql, {flag ? QStringLiteral("Y") : QStringLiteral("N"), big(id)});
    // The update itself tells whether the id exists: no affected row means that there is no such
    // folder or list.
    if (q.numRowsAffected() < 1)
        throw EDatabaseError(QStringLiteral("No %1 has the id %2.").arg(what).arg(id));
}

} // namespace pv::dbtask::photolibrary
