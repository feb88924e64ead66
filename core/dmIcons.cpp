/*
 * Loads the mood and weather icons of the database into a table of its own with filtered cursors,
 * and also renews, paints and seeds the stored icons. LoadIcons runs the query, copies its rows,
 * adds calculated fields, closes the query and builds the cursors, setting m_active last.
 * RebuildIconThumbnails and the version steps write to the database alone, so cursors already
 * loaded show their changes only after another LoadIcons. The seeding takes its pictures from
 * BuiltInIcons, which paints them at 16x16 and encodes them as PNG.
 */
#include "core/dmIcons.h"
#include "core/PvJLibGraphics.h"

#include "core/db/PvSQLHelper.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QBuffer>
#include <algorithm>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QUuid>

TdmIcons* dmIcons = nullptr;

namespace {

const QString kIconsSql = QStringLiteral(
    "select cast(PQZJEI_ID as Integer) as PQZJEI_ID, PQZJEI_NAME, PQZJEI_ICON, PQZJEI_IMAGE_THUMBNAIL, PQZJEI_TYPE, "
    "PQZJEI_SHORTCUT, PQZJEI_IMAGE_GUID, PQZJEI_PQZJFT_ID from PV_QZJ_EMOTION_ICON");
// Shared by two callers: RebuildIconThumbnails binds the values by name, while UpgradeVersion15
// turns the names into question marks and so depends on their order here.
const QString kRenewIconSql = QStringLiteral(
    "update PV_QZJ_EMOTION_ICON set PQZJEI_IMAGE_THUMBNAIL = :PQZJEI_IMAGE_THUMBNAIL, PQZJEI_IMAGE_GUID = :PQZJEI_IMAGE_GUID, "
    "PQZJEI_PQZJFT_ID = :PQZJEI_PQZJFT_ID where PQZJEI_ID = :OLD_PQZJEI_ID");
// The file type the renewed thumbnails are stored with.
constexpr int kThumbnailFileType = 4;

// Id128 gives 32 hexadecimal digits without braces or hyphens, which are then put in upper case.
QString newImageGuid()
{
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

// The shortcut key clash the rebuild reports and skips.
bool isShortcutClash(const QString& error)
{
    // The schema names the shortcut key UK_PQZJEI_SHORTCUT; older files may carry the longer name.
    return error.contains(QStringLiteral("UK_PQZJEI_PQZJEI_SHORTCUT")) || error.contains(QStringLiteral("UK_PQZJEI_SHORTCUT"));
}

// The type numbers must agree with those BuiltInIcons hands out, 1 for moods and 2 for weather.
const QString kFilterMood = QStringLiteral("PQZJEI_TYPE = 1");
const QString kFilterWeather = QStringLiteral("PQZJEI_TYPE = 2");

// The query's columns and rows with the calculated fields added.
std::shared_ptr<pv::DataTable> withCalcFields(const pv::DataTable& source)
{
    std::vector<pv::DataField> fields = source.fields();
    // Taken before the calculated fields are appended, so that the row copy below stops at the
    // columns the query delivered.
    const int stored = int(fields.size());
    // Yields an empty value for every row; it only gives the table a column of that name.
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
        // The pair of pointers copies exactly the stored values; the calculated ones come from the
        // functions above.
        table->appendRow(std::vector<pv::DataValue>(values, values + stored));
    }
    return table;
}

} // namespace

TdmIcons::TdmIcons() : m_ibqueEmotionIcon(std::make_unique<pv::SqlQuery>()) {}

TdmIcons::~TdmIcons() = default;

QString TdmIcons::connectionName() const
{
    // A name set by the caller wins. Without one the database module is asked, and when that does
    // not exist either the result is the empty m_connection.
    if (!m_connection.isEmpty() || !dmQessikDB)
        return m_connection;
    return dmQessikDB->connectionName();
}

QString TdmIcons::ShortenName(const QString& name)
{
    // The limit counts the characters before the dots: a name of 12 stays whole, while one of 13
    // becomes its first 12 plus three dots, 15 in all.
    return name.length() < 13 ? name : name.left(12) + QStringLiteral("...");
}

QString TdmIcons::LastCode(const QString& shortcut)
{
    return shortcut.isEmpty() ? QString() : shortcut.right(1);
}

// Rebuilds the table and all six cursors. The old cursors are destroyed on the way, so a reference
// taken from an accessor must not be kept across a load. Before the first successful load the
// cursors are null and the accessors must not be called.
void TdmIcons::LoadIcons()
{
    ++LoadCount;
    // Cleared first, so that each early return below leaves the object marked as not loaded, even
    // if cursors of an earlier load are still there.
    m_active = false;
    if (!QSqlDatabase::database(connectionName(), false).isOpen())
        return; // no session yet
    m_ibqueEmotionIcon->setConnectionName(connectionName());
    if (OpenSQLQuery(*m_ibqueEmotionIcon, kIconsSql) != 1)
        return;
    // The rows are copied before the query is closed, and from here on the cursors work on m_icons
    // without the query.
    m_icons = withCalcFields(*m_ibqueEmotionIcon->table());
    m_ibqueEmotionIcon->close();
    m_cdsEmotionIcon = std::make_unique<pv::DataCursor>(m_icons);
    // Replaces one cursor by a fresh one made from m_cdsEmotionIcon, which must therefore be built
    // first. An empty filter leaves all rows visible. Each clone has its own filter, and first()
    // puts it on the first row that passes.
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
    // Set only after every cursor exists, because EnsureIconsOpen takes it as proof that nothing
    // needs loading.
    m_active = true;
}

void TdmIcons::EnsureIconsOpen()
{
    // A load that failed leaves m_active false, so the next call tries again.
    if (!m_active)
        LoadIcons();
}

// Renews the icons row by row, each in a transaction of its own. A shortcut clash undoes one row,
// tells the user and goes on; another error undoes its row and raises, with the rows before it
// already committed.
void TdmIcons::RebuildIconThumbnails()
{
    pv::SqlQuery forUpdate(connectionName());
    if (OpenSQLQuery(forUpdate, QStringLiteral("select cast(PQZJEI_ID as Integer) as PQZJEI_ID, PQZJEI_ICON from PV_QZJ_EMOTION_ICON")) != 1)
        return;
    QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    pv::DataCursor& rows = forUpdate.cursor();
    for (rows.first(); !rows.eof(); rows.next()) {
        db.transaction();
        QSqlQuery update(db);
        update.prepare(kRenewIconSql);
        // The icon's bytes are stored unchanged as the thumbnail; no scaling takes place.
        update.bindValue(QStringLiteral(":PQZJEI_IMAGE_THUMBNAIL"), rows.asBytes(QStringLiteral("PQZJEI_ICON")));
        update.bindValue(QStringLiteral(":PQZJEI_IMAGE_GUID"), newImageGuid());
        update.bindValue(QStringLiteral(":PQZJEI_PQZJFT_ID"), kThumbnailFileType);
        update.bindValue(QStringLiteral(":OLD_PQZJEI_ID"), rows.asInteger(QStringLiteral("PQZJEI_ID")));
        if (update.exec()) {
            db.commit();
            continue;
        }
        // Copied before the rollback, so the text examined below is that of the failed update.
        const QSqlError error = update.lastError();
        db.rollback();
        if (isShortcutClash(error.text())) {
            ShowInfoMessage(QStringLiteral("Shortcut existed"));
            continue;
        }
        throw pv::Exception(error.text());
    }
}

// Does the same renewal as RebuildIconThumbnails but neither commits nor rolls back, since it runs
// inside the session transaction of db. An error other than a shortcut clash is passed on to the
// caller.
void TdmIcons::UpgradeVersion15(TdmQessikDB& db)
{
    for (const QVariantList& row : db.Select(QStringLiteral("select PQZJEI_ID, PQZJEI_ICON from PV_QZJ_EMOTION_ICON"))) {
        try {
            // The values are given by position, so each of the four names becomes a question mark.
            // The list has to follow the SQL: thumbnail, GUID, file type and last the id of the
            // where clause.
            db.Execute(QString(kRenewIconSql).replace(QRegularExpression(QStringLiteral(":[A-Z_]+")), QStringLiteral("?")),
                       {row.value(1), newImageGuid(), kThumbnailFileType, row.value(0)});
        } catch (const pv::fb::EDatabaseError& e) {
            // A failed statement leaves the session transaction usable.
            if (!isShortcutClash(e.message()))
                throw;
            ShowInfoMessage(QStringLiteral("Shortcut existed"));
        }
    }
}

namespace {

enum class Mouth { Smile, Frown, Flat, Open, Wavy };

QImage canvas()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is painted with
    // alpha.
    image.fill(Qt::transparent);
    return image;
}

// Paints one face in layers, from the disc through eyes and brows to the mouth, and returns it as
// PNG bytes. The coordinates are pixels of the 16x16 canvas, with y growing downwards.
QByteArray face(const QColor& colour, Mouth mouth, bool frownBrows = false, bool closedEyes = false)
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 60, 0), 1));
    p.setBrush(colour);
    // With a pen 1 wide, the outline from 0.5 to 15.5 covers 0 to 16 and just fills the canvas.
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setBrush(Qt::black);
    if (closedEyes) {
        p.drawLine(QPointF(4, 6), QPointF(7, 6));
        p.drawLine(QPointF(9, 6), QPointF(12, 6));
    } else {
        p.drawEllipse(QRectF(4.5, 4.5, 2, 2.5));
        p.drawEllipse(QRectF(9.5, 4.5, 2, 2.5));
    }
    // Both brows fall from y 3 at the outside to 4.5 near the middle, which gives the angry look.
    if (frownBrows) {
        p.drawLine(QPointF(3.5, 3), QPointF(6.5, 4.5));
        p.drawLine(QPointF(12.5, 3), QPointF(9.5, 4.5));
    }
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    // The curves bend towards their middle control point. For the smile the ends lie at 9.5 and
    // the control point at 13.5, so the middle of the mouth comes to 11.5, lower than its corners.
    switch (mouth) {
    case Mouth::Smile:
        path.moveTo(4.5, 9.5);
        path.quadTo(8, 13.5, 11.5, 9.5);
        break;
    case Mouth::Frown:
        path.moveTo(4.5, 12.5);
        path.quadTo(8, 9, 11.5, 12.5);
        break;
    case Mouth::Flat:
        path.moveTo(5, 11);
        path.lineTo(11, 11);
        break;
    case Mouth::Open:
        // Drawn directly as a filled ellipse; the path stays empty and the drawPath below adds
        // nothing.
        p.setBrush(QColor(120, 20, 20));
        p.drawEllipse(QRectF(6, 9, 4, 4));
        break;
    case Mouth::Wavy:
        path.moveTo(4.5, 11);
        path.quadTo(6, 9.5, 8, 11);
        path.quadTo(10, 12.5, 11.5, 11);
        break;
    }
    p.drawPath(path);
    return TPvJLibGraphics::PngBytes(image);
}

// Three overlapping ellipses reach from top to top + 9. With top 0 the space below 9 stays free
// for rain or snow; with top 3 the cloud stands alone at 3 to 12.
void cloud(QPainter& p, const QColor& colour, qreal top)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(1, top + 3, 8, 6));
    p.drawEllipse(QRectF(4, top, 8, 8));
    p.drawEllipse(QRectF(8, top + 3, 7, 6));
}

enum class Sky { Sun, Cloud, Rain, Snow, Storm, Fog, Wind };

QByteArray weather(Sky sky)
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (sky) {
    case Sky::Sun:
        p.setPen(QPen(QColor(240, 160, 0), 1.5));
        // Eight rays, 45 degrees apart, each start 5 from the centre, outside the disc of radius
        // 4. Saving and restoring the painter keeps the turns from adding up.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(8, 8);
            p.rotate(45.0 * i);
            p.drawLine(QPointF(0, 5), QPointF(0, 7.5));
            p.restore();
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 0));
        p.drawEllipse(QRectF(4, 4, 8, 8));
        break;
    case Sky::Cloud:
        cloud(p, QColor(150, 160, 175), 3);
        break;
    case Sky::Rain:
        cloud(p, QColor(120, 130, 145), 0);
        p.setPen(QPen(QColor(40, 110, 220), 1.2));
        // Each drop starts below the cloud at y 11 and slants 1.5 to the left on its way down to
        // 15.
        for (qreal x : {4.0, 8.0, 12.0})
            p.drawLine(QPointF(x, 11), QPointF(x - 1.5, 15));
        break;
    case Sky::Snow:
        cloud(p, QColor(150, 160, 175), 0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 170, 255));
        for (qreal x : {3.0, 7.0, 11.0})
            p.drawEllipse(QRectF(x, 11.5, 2.5, 2.5));
        break;
    case Sky::Storm:
        cloud(p, QColor(90, 95, 110), 0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 210, 0));
        // The bolt starts at y 8, inside the cloud that ends at 9, so that no gap shows, and its
        // tip touches the lower edge at 16.
        p.drawPolygon(QPolygonF({QPointF(8, 8), QPointF(5, 12.5), QPointF(7.5, 12.5), QPointF(6, 16), QPointF(11, 11),
                                 QPointF(8.5, 11), QPointF(10, 8)}));
        break;
    case Sky::Fog:
        p.setPen(QPen(QColor(150, 160, 175), 2, Qt::SolidLine, Qt::RoundCap));
        // The round ends add 1 on each side, so the bars from 2 to 14 cover 1 to 15.
        for (qreal y : {4.0, 8.0, 12.0})
            p.drawLine(QPointF(2, y), QPointF(14, y));
        break;
    case Sky::Wind: {
        p.setPen(QPen(QColor(110, 140, 170), 1.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Each gust runs straight to x 11 and then curls up by 2.5; the top one ends at y 1.5,
        // still on the canvas.
        for (qreal y : {4.0, 8.0, 12.0}) {
            QPainterPath path;
            path.moveTo(1, y);
            path.lineTo(11, y);
            path.quadTo(14.5, y, 13, y - 2.5);
            p.drawPath(path);
        }
        break;
    }
    }
    return TPvJLibGraphics::PngBytes(image);
}

} // namespace

// Paints all pictures anew on each call. Calm and Tired share mouth and closed eyes and differ
// only in colour.
QList<TdmIcons::BuiltInIcon> TdmIcons::BuiltInIcons()
{
    const QColor yellow(255, 214, 60), red(245, 120, 80), pale(230, 220, 160);
    return {
        {QStringLiteral("Happy"), 1, QStringLiteral("(happy)"), face(yellow, Mouth::Smile)},
        {QStringLiteral("Sad"), 1, QStringLiteral("(sad)"), face(yellow, Mouth::Frown)},
        {QStringLiteral("Angry"), 1, QStringLiteral("(angry)"), face(red, Mouth::Frown, true)},
        {QStringLiteral("Surprised"), 1, QStringLiteral("(surprised)"), face(yellow, Mouth::Open)},
        {QStringLiteral("Calm"), 1, QStringLiteral("(calm)"), face(yellow, Mouth::Flat, false, true)},
        {QStringLiteral("Confused"), 1, QStringLiteral("(confused)"), face(yellow, Mouth::Wavy)},
        {QStringLiteral("Tired"), 1, QStringLiteral("(tired)"), face(pale, Mouth::Flat, false, true)},
        {QStringLiteral("Sunny"), 2, QStringLiteral("(sunny)"), weather(Sky::Sun)},
        {QStringLiteral("Cloudy"), 2, QStringLiteral("(cloudy)"), weather(Sky::Cloud)},
        {QStringLiteral("Rainy"), 2, QStringLiteral("(rainy)"), weather(Sky::Rain)},
        {QStringLiteral("Snowy"), 2, QStringLiteral("(snowy)"), weather(Sky::Snow)},
        {QStringLiteral("Stormy"), 2, QStringLiteral("(stormy)"), weather(Sky::Storm)},
        {QStringLiteral("Foggy"), 2, QStringLiteral("(foggy)"), weather(Sky::Fog)},
        {QStringLiteral("Windy"), 2, QStringLiteral("(windy)"), weather(Sky::Wind)},
    };
}

// Adds the built-in icons one by one, each with a statement that inserts nothing when the name or
// the shortcut is taken. Running it again therefore adds no duplicates.
void TdmIcons::SeedEmoticons(TdmQessikDB& db)
{
    const QList<QVariantList> png = db.Select(QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'png'"));
    // Without a png row in the file type table the fixed thumbnail type, 4, is used.
    const QVariant pngType = png.isEmpty() ? QVariant(kThumbnailFileType) : png.first().value(0);
    for (const BuiltInIcon& icon : BuiltInIcons()) {
        // The reversed shortcut is cut to 7 characters when stored: (happy) fits whole as )yppah(
        // while (surprised) becomes )desirp.
        QString reversed = icon.Shortcut;
        std::reverse(reversed.begin(), reversed.end());
        // An icon of that name or shortcut, built in or the user's, stays as it is.
        db.Execute(QStringLiteral("insert into PV_QZJ_EMOTION_ICON (PQZJEI_NAME, PQZJEI_TYPE, PQZJEI_SHORTCUT, PQZJEI_REVERSE_SHORTCUT, "
                                  "PQZJEI_ICON, PQZJEI_IMAGE_THUMBNAIL, PQZJEI_IMAGE_GUID, PQZJEI_PQZJFT_ID) "
                                  "select cast(? as varchar(50)), ?, cast(? as varchar(14)), ?, ?, ?, ?, ? from RDB$DATABASE where not exists "
                                  "(select 1 from PV_QZJ_EMOTION_ICON where PQZJEI_NAME = cast(? as varchar(50)) or PQZJEI_SHORTCUT = cast(? as varchar(14)))"),
                   {icon.Name, icon.Type, icon.Shortcut, reversed.left(7), icon.Png, icon.Png, newImageGuid(), pngType, icon.Name,
                    icon.Shortcut});
    }
}

// Registers two steps for version 15. The renewal is skipped while a database is being created;
// the seeding makes no such test.
void TdmIcons::RegisterVersionSteps()
{
    TdmQessikDB::RegisterVersionStep(15, [](TdmQessikDB& db, int) {
        if (!db.Creating)
            UpgradeVersion15(db);
    });
    TdmQessikDB::RegisterVersionStep(15, [](TdmQessikDB& db, int) { SeedEmoticons(db); }, true);
}
