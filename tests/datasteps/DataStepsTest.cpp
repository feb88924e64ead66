// The data steps of the schema versions over real databases: the built-in rows of a new file, the
// sign-in repair of a file made without them, and the upgrade steps on small fixtures.
#include "core/db/DbTestSupport.h"

#include "app/PvJAppStartup.h"
#include "common/ServiceLibraries.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/dmTagProvider.h"
#include "core/dmIcons.h"
#include "photos/dmPhotoAlbum.h"
#include "publishing/dmPingProvider.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pvtest;

// Readable failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Every data step of the program, with fixed provider lists standing in for the resource library.
void registerSteps()
{
    RegisterVersionSteps();
    // The list puts id 7 before id 3, while the expected rows of the tag provider table read 3 and
    // then 7 in the order of their own key. A step that copied the list in the order it is given
    // would therefore fail expectBuiltInRows.
    TdmTagProvider::SetProviderSource([](TPvLkTagProviderArray& out) {
        out = {{7, QStringLiteral("Zeta tags"), QStringLiteral("https://z.example/%s"), QString()},
               {3, QStringLiteral("Alpha tags"), QStringLiteral("https://a.example/%s"), QString()}};
    });
    // The two services differ in their last flag: true for id 1, false for id 2. Only id 1 is
    // expected as a row, so this flag decides whether a service is part of the default choice.
    TdmPingProvider::SetProviderSource([](TPvLkPingServiceProviderArray& out) {
        out = {{1, QStringLiteral("Shown ping"), QStringLiteral("http://p.example/"), false, true},
               {2, QStringLiteral("Hidden ping"), QStringLiteral("http://h.example/"), false, false}};
    });
}

// The built-in rows, one text per row, by table: what a database that reached 9105 holds.
struct BuiltInTable {
    // Names its columns in the order in which the texts in rows join them with '|', and sorts,
    // because the result is compared as a list and not as a set.
    const char* sql;
    QStringList rows;
};

// Builds the expected contents anew on each call. The icon rows come from the program's own icon
// list, so a change to that list needs no change here; the other tables are written out and must
// follow any change to the seeds.
QList<BuiltInTable> builtInTables()
{
    QStringList icons;
    for (const TdmIcons::BuiltInIcon& icon : TdmIcons::BuiltInIcons())
        icons << QStringLiteral("%1|%2|%3").arg(icon.Name).arg(icon.Type).arg(icon.Shortcut);
    // This sorts by the whole text "name|type|shortcut", while the icon query sorts by the name
    // alone. The comparison holds only as long as both orders agree for the names in the list,
    // which matters when an icon is added.
    icons.sort();
    // A missing parent is read as 0 through coalesce, so "-1|0|0|My Entries" is a group at the
    // top, and "-3|-1|2|Entries" lies below it. Most ids are fixed and compared exactly. To-do
    // categories other than -1 get generated ids, so their query only tells "new id" (above 0)
    // from "bad id", and their order by id shows the order in which they were inserted.
    return {
        {"select PQZJAG_ID, coalesce(PQZJAG_PID, 0), PQZJAG_TYPE, PQZJAG_NAME from PV_QZJ_ARTICLE_GROUP order by PQZJAG_ID desc",
         {"-1|0|0|My Entries", "-2|0|1|Unclassified Entries", "-3|-1|2|Entries", "-4|-1|2|Jotaras", "-5|-1|2|Lyrics", "-6|-1|2|News",
          "-7|-1|2|Personal", "-8|0|3|Unsaved Entries", "-9|0|4|My Notes", "-10|0|5|My Drafts"}},
        {"select PQZJPG_ID, coalesce(PQZJPG_PID, 0), PQZJPG_TYPE, PQZJPG_NAME, PQZJPG_FAVOURITE from PV_QZJ_PHOTO_GROUP order by PQZJPG_ID desc",
         {"1|0|0|Photo Albums|N", "-1|0|2|Unclassified|N", "-10|1|1|Business|N", "-11|1|1|Family|N", "-12|1|1|Friends|N",
          "-10000|0|3|Photos Used In Entries|N", "-10001|-10000|5|Others|N", "-10002|-10000|4|From Albums|N"}},
        {"select iif(PQZJTDC_ID = -1, -1, iif(PQZJTDC_ID > 0, 'new id', 'bad id')), PQZJTDC_NAME from PV_QZJ_TODO_CATEGORY "
         "order by PQZJTDC_ID",
         {"-1|Uncategorized", "new id|Business", "new id|Favorites", "new id|Friends", "new id|Ideas", "new id|Miscellaneous",
          "new id|Personal"}},
        {"select PQZJMG_ID, coalesce(PQZJMG_PID, 0), PQZJMG_TYPE, PQZJMG_NAME from PV_QZJ_MEDIA_GROUP order by PQZJMG_ID desc",
         {"-1|0|0|Media Library", "-2|0|1|Unclassified Media", "-3|-1|2|File Attachments", "-4|-1|3|Hyperlinks", "-6|-1|5|Audio",
          "-7|-1|6|Video", "-8|-1|-1|Others"}},
        {"select PQZJSR_NAME, PQZJSR_COLOR, PQZJSR_SHOW from PV_QZJ_SCHEDULER_RES order by PQZJSR_ID",
         {"Personal|15128571|Y", "Work|13884608|Y"}},
        {"select PQZJEI_NAME, PQZJEI_TYPE, PQZJEI_SHORTCUT from PV_QZJ_EMOTION_ICON order by PQZJEI_NAME", icons},
        {"select PQZJTPO_PROVIDER_ID from PV_QZJ_TAG_PROVIDER_OPTION order by PQZJTPO_ID", {"3", "7"}},
        {"select PQZJPPO_PROVIDER_ID from PV_QZJ_PING_PROVIDER_OPTION order by PQZJPPO_ID", {"1"}},
        {"select PQZJACV_NAME from PV_QZJ_ARTICLE_CATEGORY_VIEW order by PQZJACV_NAME", {"Family", "Personal", "Work"}},
    };
}

// Compares full lists, so a missing, extra, repeated or changed row fails. EXPECT rather than
// ASSERT lets the remaining tables be checked after a difference, and the query is printed to tell
// which table it was.
void expectBuiltInRows(const TdmQessikDB& db)
{
    for (const BuiltInTable& table : builtInTables())
        EXPECT_EQ(queryRows(db.connectionName(), QString::fromLatin1(table.sql)), table.rows) << table.sql;
}

// The version steps and both provider sources are static state shared by the whole process. They
// are set before each test body, because a TempDatabase made in the body picks up whatever steps
// are registered at that moment, and they are cleared afterwards so that nothing leaks into
// another test.
class DataStepsTest : public ::testing::Test {
protected:
    // Step 18 fits thumbnails with the photo editor's graphics object, as the program does.
    static void SetUpTestSuite() { pvtest::loadServiceLibraries({"PvSystemService", "PvLkPhotoEditorTask"}); }
    void SetUp() override { registerSteps(); }
    // Runs after a failed ASSERT as well, and also after tests that clear and register the steps
    // themselves. An empty function takes the fixed lists away again.
    void TearDown() override
    {
        TdmQessikDB::ClearVersionSteps();
        TdmTagProvider::SetProviderSource({});
        TdmPingProvider::SetProviderSource({});
    }
};

// Encodes a plain one-coloured picture in memory. The turn is written as metadata where the format
// supports it, as JPEG does: a 400 x 300 picture turned by 90 degrees still stores 400 x 300
// pixels, and only a reader that applies the orientation sees 300 x 400.
QByteArray pictureBytes(int width, int height, const char* format,
                        QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(turn); // the EXIF orientation of a JPEG
    // The buffer writes straight into the byte array, so the array is complete when this call
    // returns and the buffer need not be closed first.
    writer.write(image);
    return bytes;
}

} // namespace

// Covers the path of a new file: the version steps run while the schema is created, and the
// sign-in that follows finds nothing left to add.
TEST_F(DataStepsTest, NewDatabaseHoldsEveryBuiltInRow)
{
    TempDatabase file;
    auto db = newDataModule();
    // A result of 0 means that the sign-in succeeded. ASSERT ends the test here, since every later
    // query needs the open connection.
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    expectBuiltInRows(*db);
    // Every built-in icon is a picture of its own with a picture GUID.
    const QStringList guids = queryRows(db->connectionName(), QStringLiteral("select distinct PQZJEI_IMAGE_GUID from PV_QZJ_EMOTION_ICON"));
    // The query counts distinct GUIDs. Two icons that share one, for example a common default
    // value, would make the result shorter than the icon list.
    EXPECT_EQ(guids.size(), TdmIcons::BuiltInIcons().size());
    // This looks at the program's list and not at the database. Bytes that cannot be decoded give
    // a null image of size 0 x 0, so the size check also proves that the data is a readable PNG.
    for (const TdmIcons::BuiltInIcon& icon : TdmIcons::BuiltInIcons())
        EXPECT_EQ(QImage::fromData(icon.Png, "PNG").size(), QSize(16, 16)) << icon.Name.toStdString();
    // A new file needs no repair: the marker is there already.
    EXPECT_TRUE(db->HasInfoText(TdmQessikDB::kBuiltInRowsCode));
}

// Signs in three times to the same file: without the marker, with it, and after the marker is
// taken away. Two user changes made after the first sign-in show each time whether the seeds ran.
TEST_F(DataStepsTest, SignInAddsTheMissingBuiltInRowsOnce)
{
    // The order of these three lines matters. The file must be created while no steps are
    // registered, or it would already hold the rows and the marker; the steps must be back before
    // the sign-in, or the repair would have nothing to run.
    TdmQessikDB::ClearVersionSteps();
    TempDatabase bare; // made the way databases were made before the steps existed
    registerSteps();
    {
        // The block ends the life of this data module, so the second sign-in starts with a new
        // object and can learn about the repair only from the file.
        auto db = newDataModule();
        ASSERT_EQ(db->SignIn(bare.path(), kNoPasswordMarker, false), 0);
        EXPECT_TRUE(db->HasInfoText(TdmQessikDB::kBuiltInRowsCode));
        expectBuiltInRows(*db);
        // What the user changes afterwards is theirs: a renamed collection and a deleted album.
        db->Execute(QStringLiteral("update PV_QZJ_ARTICLE_GROUP set PQZJAG_NAME = 'Lyrics and poems' where PQZJAG_ID = -5"));
        // The two changes test different things. The renamed row keeps its id -5, so a seed can
        // still find it; the deleted row -11 leaves no trace, so only the marker can keep it from
        // coming back.
        db->Execute(QStringLiteral("delete from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = -11"));
        db->Commit();
        db->CloseDatabase();
    }
    // A second sign-in finds the marker and changes nothing.
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(bare.path(), kNoPasswordMarker, false), 0);
    EXPECT_EQ(queryRows(db->connectionName(), QStringLiteral("select PQZJAG_NAME from PV_QZJ_ARTICLE_GROUP where PQZJAG_ID = -5")),
              QStringList{QStringLiteral("Lyrics and poems")});
    EXPECT_TRUE(queryRows(db->connectionName(), QStringLiteral("select 1 from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = -11")).isEmpty());
    // A second run that inserted both calendars without looking would leave 4 rows here instead of
    // 2.
    EXPECT_EQ(queryRows(db->connectionName(), QStringLiteral("select count(*) from PV_QZJ_SCHEDULER_RES")), QStringList{QStringLiteral("2")});

    // Without the marker (a repair cut short) the seeds run again and add only what is missing.
    db->DeleteInfoText(TdmQessikDB::kBuiltInRowsCode);
    // The removal of the marker has to be committed before the database is closed, so that the
    // next sign-in reads a file without it.
    db->Commit();
    db->CloseDatabase();
    ASSERT_EQ(db->SignIn(bare.path(), kNoPasswordMarker, false), 0);
    EXPECT_TRUE(db->HasInfoText(TdmQessikDB::kBuiltInRowsCode));
    // The seeds recognise the collection by something other than its name. If they looked for
    // "Lyrics", they would miss the renamed row and try to add another, and the count of 10 rows
    // checked below would not hold.
    EXPECT_EQ(queryRows(db->connectionName(), QStringLiteral("select PQZJAG_NAME from PV_QZJ_ARTICLE_GROUP where PQZJAG_ID = -5")),
              QStringList{QStringLiteral("Lyrics and poems")});
    // A deletion is not remembered anywhere but in the marker. Once the seeds run again, the album
    // the user deleted counts as missing and returns under its old id.
    EXPECT_EQ(queryRows(db->connectionName(), QStringLiteral("select PQZJPG_NAME from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = -11")),
              QStringList{QStringLiteral("Family")});
    // Counts catch duplicates that the two single-row checks above cannot see, such as a second
    // set of icons or to-do categories with newly generated ids.
    for (const char* table : {"PV_QZJ_ARTICLE_GROUP", "PV_QZJ_PHOTO_GROUP", "PV_QZJ_TODO_CATEGORY", "PV_QZJ_MEDIA_GROUP",
                              "PV_QZJ_SCHEDULER_RES", "PV_QZJ_EMOTION_ICON", "PV_QZJ_TAG_PROVIDER_OPTION", "PV_QZJ_PING_PROVIDER_OPTION"}) {
        const QString sql = QStringLiteral("select count(*) from %1").arg(QLatin1String(table));
        const QStringList count = queryRows(db->connectionName(), sql);
        int expected = 0;
        // The expected count is taken from the table list by finding the query that reads this
        // table. The spaces around the name make it match as a whole word, so each query in
        // builtInTables must keep a space after its table name, even where the literal is split
        // over two lines. A table without a matching query is expected to be empty.
        for (const BuiltInTable& t : builtInTables())
            if (QString::fromLatin1(t.sql).contains(QStringLiteral(" from %1 ").arg(QLatin1String(table))))
                expected = int(t.rows.size());
        EXPECT_EQ(count, QStringList{QString::number(expected)}) << table;
    }
}

// Starts from a file of version 14 with one row of each kind that carries a GUID, runs the steps
// up to version 17, and checks that old GUIDs are replaced and missing ones filled in.
TEST_F(DataStepsTest, UpgradeThroughVersion17RenewsGuids)
{
    TempDatabase old(14);
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(old.path(), kNoPasswordMarker, false), 0);
    // Has the length of a real GUID, so a length check alone would also accept the old value. The
    // comparison for inequality is what proves the renewal.
    const QString oldGuid(32, QLatin1Char('A'));
    db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
                               "values (501, 'Entry', 0, ?, -2)"),
                {oldGuid});
    // The rows form a chain and are inserted from its start: host 1, account 601 on that host,
    // list 701 of that account, then the posts, which link list 701 with entry 501.
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_HOST_TYPE, "
                               "PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (1, 'Host', 'h.example', '/', 1, 1, ?)"),
                {oldGuid});
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID) "
                               "values (601, 'Account', 'me', 1)"));
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID) values (701, 'List', '123', 601)"));
    // Two posts of the same entry on the same list, both without a GUID. With a single post, a
    // step that gave one common GUID to all posts would go unnoticed.
    for (int id : {801, 802})
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_POST (PQZJBP_ID, PQZJBP_PQZJAR_ID, PQZJBP_PQZJBL_ID) values (?, 501, 701)"), {id});
    // The four bytes are not a picture on purpose. They come back unchanged as the thumbnail,
    // which shows that the step copies the stored icon instead of decoding and re-encoding it.
    db->Execute(QStringLiteral("insert into PV_QZJ_EMOTION_ICON (PQZJEI_NAME, PQZJEI_TYPE, PQZJEI_ICON, PQZJEI_SHORTCUT, PQZJEI_REVERSE_SHORTCUT) "
                               "values ('Mine', 0, ?, ':m', 'm:')"),
                {QByteArray("mine")});
    db->Commit();

    TPvQjSchemaRunOptions options;
    // Ends the run at version 17, so the checks below see the work of these steps alone and not
    // what later versions do to the same tables.
    options.LastVersion = 17;
    const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, old.path(), 14, options);
    ASSERT_TRUE(result.Success) << result.Message.toStdString();
    const QString c = db->connectionName();
    const QStringList articleGuid = queryRows(c, QStringLiteral("select PQZJAR_GUID from PV_QZJ_ARTICLE where PQZJAR_ID = 501"));
    ASSERT_EQ(articleGuid.size(), 1);
    EXPECT_NE(articleGuid.first(), oldGuid);
    EXPECT_EQ(articleGuid.first().size(), 32);
    // Posts that still hold the default 'NONE' drop out, and equal GUIDs fall together. Only two
    // posts with two different new GUIDs give a size of 2.
    const QStringList postGuids = queryRows(c, QStringLiteral("select distinct PQZJBP_GUID from PV_QZJ_BLOG_POST where PQZJBP_GUID <> 'NONE'"));
    EXPECT_EQ(postGuids.size(), 2);
    // The stored icon keeps its picture as thumbnail under a new GUID; the built-in set joins it.
    const QList<QVariantList> mine =
        db->Select(QStringLiteral("select PQZJEI_IMAGE_GUID, PQZJEI_IMAGE_THUMBNAIL from PV_QZJ_EMOTION_ICON where PQZJEI_NAME = 'Mine'"));
    ASSERT_EQ(mine.size(), 1);
    // Trimmed so that padding in a fixed-width column can neither add to the length nor hide the
    // value "NONE".
    const QString iconGuid = mine.first().value(0).toString().trimmed();
    EXPECT_EQ(iconGuid.size(), 32);
    EXPECT_NE(iconGuid, QStringLiteral("NONE"));
    EXPECT_EQ(mine.first().value(1).toByteArray(), QByteArray("mine"));
    // The user's own icon plus the built-in set. The sum would be wrong if the step replaced the
    // stored icon or added the set twice.
    EXPECT_EQ(queryRows(c, QStringLiteral("select count(*) from PV_QZJ_EMOTION_ICON")),
              QStringList{QString::number(TdmIcons::BuiltInIcons().size() + 1)});
}

// Runs the single step from version 17 to 18 over fixtures for four separate jobs. Each job has at
// least one row that must change and one that must stay as it is.
TEST_F(DataStepsTest, UpgradeToVersion18MovesKeywordsDraftFoldersThumbnailsAndFeedAddresses)
{
    TempDatabase old(17);
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(old.path(), kNoPasswordMarker, false), 0);
    const QString guid(32, QLatin1Char('B'));
    // Folders below "My Drafts" (two levels) and one elsewhere.
    for (const auto& [id, parent] : {std::pair{-101, -10}, std::pair{-102, -101}, std::pair{-103, -1}})
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_PID, PQZJAG_NAME, PQZJAG_TYPE) values (?, ?, 'Folder', 2)"),
                    {id, parent});
    // Entry 503 lies one level below "My Drafts" and entry 501 two levels below, so a step that
    // looked only at direct children would miss 501. Entry 502 lies in folder -103 under "My
    // Entries" and must stay. Each GUID is the id filled up with zeros to 32 characters, which
    // keeps them different.
    for (const auto& [id, group] : {std::pair{501, -102}, std::pair{502, -103}, std::pair{503, -101}})
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
                                   "values (?, 'Entry', 0, ?, ?)"),
                    {id, QString::number(id).leftJustified(32, QLatin1Char('0')), group});
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_HOST_TYPE, "
                               "PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (?, ?, 'h.example', '/', 1, 1, ?)"),
                {1, QStringLiteral("Feed host"), guid});
    // The second host has the same type, engine and GUID as the first. The two differ only in id,
    // name and host name, so these are all the step has to tell them apart.
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_HOST_TYPE, "
                               "PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (?, ?, 'o.example', '/', 1, 1, ?)"),
                {2, QStringLiteral("Other host"), guid});
    for (const auto& [account, host] : {std::pair{601, 1}, std::pair{602, 2}})
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID) values (?, ?, 'me', ?)"),
                    {account, QStringLiteral("Account %1").arg(account), host});
    // List 701 leads through account 601 to host 1, and list 702 through account 602 to host 2.
    // Both carry the list id '123', so the different results can come only from following the
    // account to its host.
    for (const auto& [list, account] : {std::pair{701, 601}, std::pair{702, 602}})
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID) values (?, 'List', '123', ?)"),
                    {list, account});
    // One entry with keywords on two lists. "travel" is repeated within a single text, and the
    // second row brings "food" after "Food", so duplicates must be dropped both within a list and
    // across lists. The tags left are "Food" and "travel", in the spelling met first.
    db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_BLOG_PROP (PQZJABP_ID, PQZJABP_PQZJAR_ID, PQZJABP_PQZJBL_ID, PQZJABP_KEYWORD) "
                               "values (1, 502, 701, 'travel, Food, travel')"));
    db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_BLOG_PROP (PQZJABP_ID, PQZJABP_PQZJAR_ID, PQZJABP_PQZJBL_ID, PQZJABP_KEYWORD) "
                               "values (2, 502, 702, 'food')"));
    // Photos: a large JPEG, a small PNG (never enlarged), bytes that are no picture, a JPEG turned
    // by its EXIF orientation.
    const QList<QVariantList> types = db->Select(QStringLiteral("select min(PQZJFT_ID) from PV_QZJ_FILE_TYPE"));
    const QList<std::tuple<int, QByteArray>> photos = {{901, pictureBytes(400, 300, "JPEG")}, {902, pictureBytes(40, 20, "PNG")},
                                                      {903, QByteArray("not a picture")},
                                                      {904, pictureBytes(400, 300, "JPEG", QImageIOHandler::TransformationRotate90)}};
    // Every photo gets the same file type, the lowest id there is, whatever its bytes are. The
    // types "jpg" and "png" found later therefore cannot both have been copied from this column.
    // The thumbnail "old" shows afterwards which photos were left alone.
    for (const auto& [id, bytes] : photos)
        db->Execute(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_ORIGINAL, PQZJP_THUMBNAIL, PQZJP_PQZJFT_ID, PQZJP_PQZJPG_ID) "
                                   "values (?, 'Photo', ?, ?, ?, -1)"),
                    {id, bytes, QByteArray("old"), types.first().value(0)});
    db->Commit();

    TPvQjSchemaRunOptions options;
    options.LastVersion = 18;
    const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, old.path(), 17, options);
    ASSERT_TRUE(result.Success) << result.Message.toStdString();
    const QString c = db->connectionName();

    // Keywords became tags once each (letter case aside).
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJAT_TAG_NAME from PV_QZJ_ARTICLE_TAG where PQZJAT_PQZJAR_ID = 502 order by 1")),
              (QStringList{QStringLiteral("Food"), QStringLiteral("travel")}));
    // Entries of folders below "My Drafts" are drafts in "Unclassified Entries"; those folders are gone.
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJAR_ID, PQZJAR_PQZJAG_ID, PQZJAR_DRAFT from PV_QZJ_ARTICLE order by 1")),
              (QStringList{QStringLiteral("501|-2|Y"), QStringLiteral("502|-103|N"), QStringLiteral("503|-2|Y")}));
    // Both levels of draft folders must be removed, and folder -103 outside them must survive.
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJAG_ID from PV_QZJ_ARTICLE_GROUP where PQZJAG_ID in (-101, -102, -103)")),
              QStringList{QStringLiteral("-103")});
    // Only lists of the feed host get the feed address.
    QStringList lists;
    for (const QVariantList& row : db->Select(QStringLiteral("select PQZJBL_ID, PQZJBL_LIST_ID from PV_QZJ_BLOG_LIST order by 1")))
        lists << row.value(0).toString() + QLatin1Char('|') + row.value(1).toString();
    EXPECT_EQ(lists, (QStringList{QStringLiteral("701|http://www.blogger.com/feeds/123/posts/default"), QStringLiteral("702|123")}));
    // Thumbnails fit 100 x 100; unreadable pictures keep theirs.
    const auto thumbnail = [&](int id) {
        // The join uses the type of the thumbnail, not that of the original, so a photo whose
        // thumbnail type was never filled in yields no row.
        const QList<QVariantList> rows = db->Select(
            QStringLiteral("select p.PQZJP_THUMBNAIL, t.PQZJFT_FILE_EXT, p.PQZJP_GUID from PV_QZJ_PHOTO p join PV_QZJ_FILE_TYPE t "
                           "on t.PQZJFT_ID = p.PQZJP_TBNL_PQZJFT_ID where p.PQZJP_ID = ?"),
            {id});
        // With no row this gives an empty list instead of reading out of range, and the
        // comparisons that follow then fail in the normal way.
        return rows.value(0);
    };
    const QVariantList jpeg = thumbnail(901);
    // 400 x 300 is scaled by 100 / 400, so the width becomes 100 and the height 75.
    EXPECT_EQ(QImage::fromData(jpeg.value(0).toByteArray()).size(), QSize(100, 75));
    EXPECT_EQ(jpeg.value(1).toString().trimmed(), QStringLiteral("jpg"));
    EXPECT_EQ(jpeg.value(2).toString().trimmed().size(), 32);
    const QVariantList small = thumbnail(902);
    // 40 x 20 already fits into 100 x 100 and keeps its size; scaling it up to the limit would
    // give 100 x 50.
    EXPECT_EQ(QImage::fromData(small.value(0).toByteArray()).size(), QSize(40, 20));
    EXPECT_EQ(small.value(1).toString().trimmed(), QStringLiteral("png"));
    // This needs a row from the join as well, so even a photo that cannot be read must have
    // received a thumbnail type.
    EXPECT_EQ(thumbnail(903).value(0).toByteArray(), QByteArray("old"));
    // Upright by its EXIF orientation.
    EXPECT_EQ(QImage::fromData(thumbnail(904).value(0).toByteArray()).size(), QSize(75, 100));
}

// Covers the three sources a photo can have: bytes stored in the database, a link to a file that
// exists, and a link to a file that is gone.
TEST_F(DataStepsTest, RebuildThumbnailsReadsStoredPicturesAndLinkedFiles)
{
    TempDatabase file;
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    QTemporaryDir folder;
    const QString linked = folder.filePath(QStringLiteral("linked.png"));
    {
        // The inner block closes the file before the rebuild opens it, so that all written bytes
        // are on the disk by then.
        QFile out(linked);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pictureBytes(300, 600, "PNG"));
    }
    const QString type = queryRows(db->connectionName(), QStringLiteral("select min(PQZJFT_ID) from PV_QZJ_FILE_TYPE")).value(0);
    // The same known GUID is given to all photos, so any other value found afterwards means that
    // the rebuild assigned a new one.
    const QString guid(32, QLatin1Char('E'));
    struct Photo {
        int id;
        QByteArray bytes;
        QString link;
    };
    const Photo photos[] = {{901, pictureBytes(800, 400, "JPEG"), QString()},
                            {902, QByteArray(), linked},
                            {903, QByteArray(), folder.filePath(QStringLiteral("gone.jpg"))}};
    // Photos without bytes are bound as a null of the byte array type, so the column holds null
    // and not an empty value, and the picture has to be found through the link. Original and
    // thumbnail start with the same type for every photo.
    for (const Photo& p : photos)
        db->Execute(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_ORIGINAL, PQZJP_IMAGE_LINK, PQZJP_THUMBNAIL, PQZJP_PQZJFT_ID, "
                                   "PQZJP_TBNL_PQZJFT_ID, PQZJP_GUID, PQZJP_HASH) values (?, 'Photo', ?, ?, 'old', ?, ?, ?, ?)"),
                    {p.id, p.bytes.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(p.bytes), p.link, type.toLongLong(),
                     type.toLongLong(), guid, QStringLiteral("h%1").arg(p.id)});
    db->Commit();
    TdmPhotoAlbum::RebuildThumbnails(*db);
    db->Commit();
    QStringList got;
    for (const QVariantList& row :
         db->Select(QStringLiteral("select p.PQZJP_ID, p.PQZJP_THUMBNAIL, t.PQZJFT_FILE_EXT, p.PQZJP_GUID from PV_QZJ_PHOTO p join PV_QZJ_FILE_TYPE t "
                                   "on t.PQZJFT_ID = p.PQZJP_TBNL_PQZJFT_ID order by 1"))) {
        const QByteArray thumbnail = row.value(1).toByteArray();
        const QSize size = QImage::fromData(thumbnail).size();
        // "old" is tested first because those bytes do not decode and would otherwise read as
        // "0x0". For the others, 800 x 400 is scaled by 1/8 to "100x50 jpg", and 300 x 600 by 1/6
        // to "50x100 png".
        const QString fitted = thumbnail == "old" ? QStringLiteral("old") : QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(row.value(2).toString().trimmed());
        got << QStringLiteral("%1 %2 %3")
                   .arg(row.value(0).toString(), fitted, row.value(3).toString().trimmed() == guid ? QStringLiteral("same") : QStringLiteral("new"));
    }
    // The missing file leaves the photo as it was.
    EXPECT_EQ(got, (QStringList{QStringLiteral("901 100x50 jpg new"), QStringLiteral("902 50x100 png new"), QStringLiteral("903 old same")}));
}

// Upgrades a file of version 4202 without a last version, so the run is not cut short and the
// results checked are those that all later steps leave behind.
TEST_F(DataStepsTest, StoreUpgradesFillWhatTheSchemaAdds)
{
    TempDatabase old(4202);
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(old.path(), kNoPasswordMarker, false), 0);
    const QString guid(32, QLatin1Char('C'));
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_HOST_TYPE, "
                               "PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (5, 'Host', 'h.example', '/', 1, 1, ?)"),
                {guid});
    // The capital letter matters: the digest of "Me" differs from that of "me", so the check
    // proves that the name is lower-cased before it is hashed.
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID) values (601, 'Account', 'Me', 5)"));
    db->Execute(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_PQZJFT_ID, PQZJP_TBNL_PQZJFT_ID, PQZJP_GUID, PQZJP_HASH, "
                               "PQZJP_TAGS, PQZJP_PQZJPG_ID) values (901, 'Photo', 1, 1, ?, 'h901', 'sea, sky', -1)"),
                {guid});
    db->Commit();
    const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, old.path(), 4202);
    ASSERT_TRUE(result.Success) << result.Message.toStdString();
    const QString c = db->connectionName();
    // The digest of the lower-cased user name (SHA-1 of "me").
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJBA_USERHASH from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = 601")),
              QStringList{QStringLiteral("b1c1d8736f20db3fb6c1c66bb1455ed43909f0d8")});
    // The text 'sea, sky' becomes two rows without the space after the comma. The lookup table
    // checked next must hold the same two names once each.
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJPT_TAG_NAME from PV_QZJ_PHOTO_TAG where PQZJPT_PQZJP_ID = 901 order by 1")),
              (QStringList{QStringLiteral("sea"), QStringLiteral("sky")}));
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJPTL_NAME from PV_QZJ_PHOTO_TAG_LOOKUP order by 1")),
              (QStringList{QStringLiteral("sea"), QStringLiteral("sky")}));
    // The calendars exist before version 8401 gives events one, and are shown.
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJSR_NAME, PQZJSR_SHOW from PV_QZJ_SCHEDULER_RES order by PQZJSR_ID")),
              (QStringList{QStringLiteral("Personal|Y"), QStringLiteral("Work|Y")}));
}

TEST_F(DataStepsTest, Version6007MakesTheJournalListsVisible)
{
    TempDatabase old(6003);
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(old.path(), kNoPasswordMarker, false), 0);
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_HOST_TYPE, "
                               "PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (5, 'Host', 'h.example', '/', 1, 1, ?)"),
                {QString(32, QLatin1Char('D'))});
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                               "values (601, 'Account', 'me', 5, '')"));
    // Lists 701 and 703 have type 1 and list 702 has type 2. All three belong to the same account,
    // so only the type can explain why 702 is left out of the profile at the end.
    for (const auto& [list, kind] : {std::pair{701, 1}, std::pair{702, 2}, std::pair{703, 1}})
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                   "values (?, 'List', 'x', 601, ?)"),
                    {list, kind});
    db->Commit();
    TPvQjSchemaRunOptions options;
    options.LastVersion = 6007;
    const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, old.path(), 6003, options);
    ASSERT_TRUE(result.Success) << result.Message.toStdString();
    const QString c = db->connectionName();
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJBPP_NAME from PV_QZJ_BLOG_POST_PROFILE where PQZJBPP_ID = -10001")),
              QStringList{QStringLiteral("WebJotaraVisibility")});
    // The lists are tied to the profile by its fixed id -10001, the same id under which the
    // profile itself was just looked up.
    EXPECT_EQ(queryRows(c, QStringLiteral("select PQZJPB_PQZJBL_ID from PV_QZJ_PROFILE_BLOG where PQZJPB_PQZJBPP_ID = -10001 order by 1")),
              (QStringList{QStringLiteral("701"), QStringLiteral("703")}));
}

// The program's ping list holds the choice of the database opened last. A database created later in
// the run, and a database whose built-in rows are repaired, start with the list's default choice
// instead: the service shown by default ("Shown ping", id 1).
TEST_F(DataStepsTest, NewDatabasesGetTheDefaultPingChoiceNotTheOpenOnes)
{
    TdmPingProvider pings; // the program's list, as the start-up sequence makes it
    dmPingProvider = &pings;
    // Declared after the list, so it is destroyed before it: the global pointer is cleared while
    // the object still exists. This also holds when a failed ASSERT leaves the test early.
    struct Reset {
        ~Reset() { dmPingProvider = nullptr; }
    } reset;
    const QString shown = QStringLiteral("select PQZJPPO_PROVIDER_ID from PV_QZJ_PING_PROVIDER_OPTION order by PQZJPPO_ID");
    struct Case {
        const char* name;
        TPvLkIntegerArray earlierChoice;
    };
    // Both choices differ from the default, which is id 1 alone. The empty one is a case of its
    // own, because a list with nothing chosen must not be carried over to another database either.
    for (const Case& c : {Case{"another service chosen", {2}}, Case{"no service chosen", {}}}) {
        SCOPED_TRACE(c.name);
        // The database open before: its choice changed and loaded into the list.
        TempDatabase earlier;
        {
            auto db = newDataModule();
            ASSERT_EQ(db->SignIn(earlier.path(), kNoPasswordMarker, false), 0);
            // The new file already holds the default row for id 1, so it is removed before the
            // case's own choice goes in.
            db->Execute(QStringLiteral("delete from PV_QZJ_PING_PROVIDER_OPTION"));
            for (const int id : c.earlierChoice)
                db->Execute(QStringLiteral("insert into PV_QZJ_PING_PROVIDER_OPTION (PQZJPPO_PROVIDER_ID) values (?)"), {id});
            db->Commit();
            pings.LoadShownProviders(db->DBTask());
            TPvLkIntegerArray loaded;
            pings.GetShownProviderIds(loaded);
            // Without this check the test could pass for the wrong reason: if the list had not
            // taken over the choice, it would still hold the default that is expected further
            // down.
            ASSERT_EQ(loaded, c.earlierChoice);
            db->CloseDatabase();
        }

        TempFolder folder;
        auto created = newDataModule();
        // Version 0 stands for a file that does not exist yet, so the engine creates it and runs
        // the steps from the beginning, while the program's list still holds the other database's
        // choice.
        const auto result = TPvQjSchemaEngine::RunSchemaScript(*created, folder.file(QStringLiteral("Later.PVQJ")), 0);
        ASSERT_TRUE(result.Success) << result.Message.toStdString();
        EXPECT_EQ(queryRows(created->connectionName(), shown), QStringList{QStringLiteral("1")});
        created->CloseDatabase();

        // A file made before the built-in rows existed, repaired at sign-in.
        TdmQessikDB::ClearVersionSteps();
        TempDatabase bare;
        registerSteps();
        // Makes sure that no ping row is present before the sign-in, so the row found afterwards
        // was added by the repair.
        execOn(bare.path(), QStringLiteral("delete from PV_QZJ_PING_PROVIDER_OPTION"));
        auto repaired = newDataModule();
        ASSERT_EQ(repaired->SignIn(bare.path(), kNoPasswordMarker, false), 0);
        EXPECT_EQ(queryRows(repaired->connectionName(), shown), QStringList{QStringLiteral("1")});
        repaired->CloseDatabase();
    }
}
