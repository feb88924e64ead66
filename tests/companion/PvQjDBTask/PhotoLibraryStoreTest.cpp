// The photo library's store: adding photos, their tags and albums, lists, thumbnails and copies.
#include "PhotoLibraryTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace pvtest;

namespace {

// Makes a photo key of 40 upper-case hex digits, padded with zeros: hex(30) is 38 zeros followed
// by 1E. Different non-negative numbers give different keys, which matters because the store
// treats an equal key as the same photo.
QString hex(int i)
{
    return QStringLiteral("%1").arg(i, 40, 16, QLatin1Char('0')).toUpper();
}

using PhotoLibraryStore = PhotoLibraryFixture;

// The second argument of newPhoto decides whether the picture's bytes go into the database. With
// them the image type is 0; without them it is 4 and the original column stays empty, while the
// link, thumbnail and texts are kept either way.
TEST_F(PhotoLibraryStore, AddedPhotoKeepsItsBytesOnlyWhenStored)
{
    struct Case {
        bool storeBytes;
        const char* original;
        const char* imageType;
    };
    int n = 0;
    // The number behind the key grows with each case, since reusing a key would report the earlier
    // photo instead of adding one.
    for (const Case& c : {Case{true, "JPEG-", "0"}, Case{false, "", "4"}}) {
        SCOPED_TRACE(c.storeBytes);
        TPvQjPhotoInfoRec p = newPhoto(hex(++n), c.storeBytes);
        p.License = 3;
        const std::int64_t id = add(p);
        ASSERT_GT(id, 0);
        // The expected original is the prefix plus the key, or an empty text, which is what the
        // query's coalesce makes of a null column.
        const QString expectedOriginal = *c.original ? QString::fromLatin1(c.original) + hex(n) : QString();
        // The file type table is joined twice, once for the picture and once for the thumbnail.
        // These are inner joins, so a photo without either type would give no row and fail the
        // comparison. The casts to 50 characters are wide enough: the thumbnail text is 6 plus 40
        // characters, the original 5 plus 40.
        EXPECT_EQ(one(QStringLiteral("select p.PQZJP_NAME, p.PQZJP_DESCRIPTION, p.PQZJP_COMMENT, p.PQZJP_IMAGE_TYPE, p.PQZJP_IMAGE_LINK, "
                                     "p.PQZJP_HASH, p.PQZJP_GUID, p.PQZJP_DATE_TAKEN, p.PQZJP_LICENSE, p.PQZJP_ORIGIN, "
                                     "coalesce(p.PQZJP_PQZJL_ID, 0), ft.PQZJFT_FILE_EXT, tft.PQZJFT_FILE_EXT, cast(p.PQZJP_THUMBNAIL as varchar(50)), "
                                     "coalesce(cast(p.PQZJP_ORIGINAL as varchar(50)), '') from PV_QZJ_PHOTO p "
                                     "join PV_QZJ_FILE_TYPE ft on ft.PQZJFT_ID = p.PQZJP_PQZJFT_ID "
                                     "join PV_QZJ_FILE_TYPE tft on tft.PQZJFT_ID = p.PQZJP_TBNL_PQZJFT_ID where p.PQZJP_ID = %1")
                          .arg(id)),
                  QStringLiteral("photo %1|%1.jpg|%1.jpg|%2|/pictures/%1.jpg|%1|0123456789ABCDEF0123456789ABCDEF|2021-07-14|3|0|0|jpg|jpg|THUMB-%1|%3")
                      .arg(hex(n), QString::fromLatin1(c.imageType), expectedOriginal));
        // No album was asked for, so the photo is expected in the group with id -1.
        EXPECT_EQ(one(QStringLiteral("select PQZJPGM_PQZJPG_ID from PV_QZJ_PHOTO_GROUP_MEMBER where PQZJPGM_PQZJP_ID = %1").arg(id)),
                  QStringLiteral("-1"));
    }
}

// The key alone decides that a photo is already stored. The second record differs in name, tags
// and stored bytes, so a write that slipped through would show up in one of the checks.
TEST_F(PhotoLibraryStore, SameBytesAgainAreReportedAsStoredAndWriteNothing)
{
    const std::int64_t first = add(newPhoto(hex(1)));
    TPvQjPhotoInfoRec again = newPhoto(hex(1), false);
    again.Name = QStringLiteral("another name");
    again.Tags = tags({QStringLiteral("NewTag")});
    TPvQjExecResultRec r;
    bool existed = false;
    task->Photo()->AddPhoto(1, again, r, 0, existed);
    // Finding the photo again is not a failure: the call succeeds, sets the existed flag and fills
    // in the id of the stored row.
    EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_TRUE(existed);
    EXPECT_EQ(again.Id, first);
    // One row with the first name proves that the second record neither added a photo nor renamed
    // the old one.
    EXPECT_EQ(rows(QStringLiteral("select PQZJP_ID, PQZJP_NAME from PV_QZJ_PHOTO")),
              QStringList{QStringLiteral("%1|photo %2").arg(first).arg(hex(1))});
    // The new tag must not reach the tag list either.
    EXPECT_EQ(one(QStringLiteral("select count(*) from PV_QZJ_PHOTO_TAG_LOOKUP")), QStringLiteral("0"));
}

TEST_F(PhotoLibraryStore, LongTextsAreCutAndUnknownFileTypesAdded)
{
    TPvQjPhotoInfoRec p = newPhoto(hex(7));
    // 300 characters are cut to the 254 the expected row shows.
    p.Name = QString(300, QLatin1Char('n'));
    // The emoji takes two UTF-16 units, so the text has 101. Cutting after 100 would leave half of
    // the pair, so the whole pair goes and 99 characters remain.
    p.Description = QString(99, QLatin1Char('d')) + QStringLiteral("\U0001F600"); // a pair across the cut
    // Exactly 5000 characters are kept whole, so this checks that the text is not cut too early.
    p.Comment = QString(5000, QLatin1Char('c'));
    // The extension is stored in lower case, and since the thumbnail names no type of its own,
    // both joins below give webp.
    p.FileExt = QStringLiteral("WEBP");
    p.ThumbnailExt.clear(); // the picture's own type
    const std::int64_t id = add(p);
    EXPECT_EQ(one(QStringLiteral("select char_length(p.PQZJP_NAME), char_length(p.PQZJP_DESCRIPTION), char_length(p.PQZJP_COMMENT), "
                                 "ft.PQZJFT_FILE_EXT, tft.PQZJFT_FILE_EXT from PV_QZJ_PHOTO p "
                                 "join PV_QZJ_FILE_TYPE ft on ft.PQZJFT_ID = p.PQZJP_PQZJFT_ID "
                                 "join PV_QZJ_FILE_TYPE tft on tft.PQZJFT_ID = p.PQZJP_TBNL_PQZJFT_ID where p.PQZJP_ID = %1")
                      .arg(id)),
              QStringLiteral("254|99|5000|webp|webp"));
}

// Each case spoils one field of an otherwise good photo, so the message can come from that field
// alone.
TEST_F(PhotoLibraryStore, BadPhotosAreRefusedWithTheirReason)
{
    struct Case {
        const char* what;
        // The lambdas in the table capture nothing, which lets them convert to this plain function
        // pointer.
        void (*spoil)(TPvQjPhotoInfoRec&);
        const char* message;
    };
    const Case cases[] = {
        {"no key", [](TPvQjPhotoInfoRec& p) { p.Hash.clear(); }, "The photo has no key."},
        {"odd type", [](TPvQjPhotoInfoRec& p) { p.FileExt = QStringLiteral("../x"); }, "The photo's file type is not known."},
        {"no bytes", [](TPvQjPhotoInfoRec& p) { p.Image.clear(); }, "The photo has no picture to store."},
        {"long tag", [](TPvQjPhotoInfoRec& p) { p.Tags = tags({QString(51, QLatin1Char('t'))}); }, "A tag name has at most 50 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPvQjPhotoInfoRec p = newPhoto(hex(3));
        c.spoil(p);
        TPvQjExecResultRec r;
        // Starting from true shows that a refused add resets the flag rather than leaving it
        // untouched.
        bool existed = true;
        task->Photo()->AddPhoto(1, p, r, 0, existed);
        EXPECT_TRUE(r.Failed);
        EXPECT_FALSE(existed);
        EXPECT_EQ(r.Message, QString::fromLatin1(c.message));
    }
    // The refusals leave no photo behind, which is checked once after all the cases.
    EXPECT_EQ(one(QStringLiteral("select count(*) from PV_QZJ_PHOTO")), QStringLiteral("0"));
}

// A known album is kept; 0 and an unknown id both fall back to group -1. Once that group is gone
// the photo is still added, without a member row, and the reported album is 0.
TEST_F(PhotoLibraryStore, PhotoJoinsItsAlbumOrUnclassified)
{
    struct Case {
        std::int32_t given;
        bool dropUnclassified;
        const char* member; // "<none>" when no row
        std::int32_t reported;
    };
    int n = 10;
    // The case that deletes group -1 has to stay last: the deletion is not undone, and the two
    // fallback cases before it need the group.
    for (const Case& c : {Case{77, false, "77", 77}, Case{0, false, "-1", -1}, Case{4242, false, "-1", -1}, Case{0, true, "<none>", 0}}) {
        SCOPED_TRACE(c.given);
        if (c.dropUnclassified)
            exec(QStringLiteral("delete from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = -1"));
        TPvQjPhotoInfoRec p = newPhoto(hex(++n));
        p.AlbumId = c.given;
        TPvQjExecResultRec r;
        bool existed = false;
        task->Photo()->AddPhoto(1, p, r, 0, existed);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        // AddPhoto writes the album it really used back into the record, so 4242 comes back as -1.
        EXPECT_EQ(p.AlbumId, c.reported);
        EXPECT_EQ(one(QStringLiteral("select PQZJPGM_PQZJPG_ID from PV_QZJ_PHOTO_GROUP_MEMBER where PQZJPGM_PQZJP_ID = %1").arg(p.Id)),
                  QString::fromLatin1(c.member));
    }
}

TEST_F(PhotoLibraryStore, TagsKeepOneSpellingAndTheTagTextKeepsWholeTagsThatFit)
{
    TPvQjExecResultRec r;
    // Adding SKY first fixes its spelling; the photo's " sky " must be trimmed and stored as SKY.
    ASSERT_TRUE(task->Photo()->AddTag(QStringLiteral("SKY"), r)) << r.Message.toStdString();
    const QString a(50, QLatin1Char('a'));
    const QString b(50, QLatin1Char('b'));
    const QString c(50, QLatin1Char('c'));
    TPvQjPhotoInfoRec p = newPhoto(hex(20));
    // Sea and sea are one tag, and the first spelling wins. The three 50-character names are there
    // to overflow the tag text.
    p.Tags = tags({QStringLiteral("Sea"), QStringLiteral("sea"), QStringLiteral(" sky "), a, b, c, QStringLiteral("d")});
    p.Tags.append(TPvLkTagInfoRec{QStringLiteral("All Photos"), 5}); // a photo set, not a tag
    // Joined with a comma and a space, Sea, SKY, a and b take 3+2+3+2+50+2+50 = 112 characters.
    // Adding c would make 164, over 150, so it is passed over whole; d then brings the text to
    // 115.
    const std::int64_t id = add(p);
    // The link rows hold all six tags in the order given, including c, so the limit on the tag
    // text costs the photo no tag.
    EXPECT_EQ(rows(QStringLiteral("select PQZJPT_TAG_NAME from PV_QZJ_PHOTO_TAG where PQZJPT_PQZJP_ID = %1 order by PQZJPT_ID").arg(id)),
              (QStringList{QStringLiteral("Sea"), QStringLiteral("SKY"), a, b, c, QStringLiteral("d")}));
    // The expected order puts SKY before Sea because capital K sorts before small e.
    EXPECT_EQ(rows(QStringLiteral("select PQZJPTL_NAME from PV_QZJ_PHOTO_TAG_LOOKUP order by 1")),
              (QStringList{QStringLiteral("SKY"), QStringLiteral("Sea"), a, b, c, QStringLiteral("d")}));
    // "Sea, SKY, a, b" is 112 characters; c would pass 150, d still fits after it.
    EXPECT_EQ(one(QStringLiteral("select PQZJP_TAGS from PV_QZJ_PHOTO where PQZJP_ID = %1").arg(id)),
              QStringLiteral("Sea, SKY, %1, %2, d").arg(a, b));
}

TEST_F(PhotoLibraryStore, TagsAreAddedListedAndDeletedIgnoringCase)
{
    struct AddCase {
        QString name;
        bool added;
        const char* message;
    };
    // The order matters: BEACH is a duplicate only because Beach was added before it. The message
    // quotes the name as typed, not as stored. The last two names with x sit on either side of the
    // 50-character limit.
    const AddCase adds[] = {
        {QStringLiteral("Beach"), true, ""},
        {QStringLiteral("  sunset "), true, ""},
        {QStringLiteral("BEACH"), false, "A tag named \"BEACH\" exists already."},
        {QStringLiteral("   "), false, "A tag needs a name."},
        {QString(51, QLatin1Char('x')), false, "A tag name has at most 50 characters."},
        {QString(50, QLatin1Char('x')), true, ""},
    };
    for (const AddCase& c : adds) {
        SCOPED_TRACE(c.name.toStdString());
        TPvQjExecResultRec r;
        EXPECT_EQ(task->Photo()->AddTag(c.name, r), c.added);
        EXPECT_EQ(r.Failed, !c.added);
        EXPECT_EQ(r.Message, QString::fromLatin1(c.message));
    }
    TPvQjExecResultRec r;
    QStringList listed;
    for (const TPvLkTagInfoRec& t : task->Photo()->GetTags(r)) {
        EXPECT_EQ(t.TagType, 15);
        listed << t.Name;
    }
    // The refused names are absent, and sunset has lost the spaces around it.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Beach"), QStringLiteral("sunset"), QString(50, QLatin1Char('x'))}));

    // The lambda is called on the spot, so the tagged record is built inside the argument and does
    // not outlive it.
    const std::int64_t photo = add([&] {
        TPvQjPhotoInfoRec p = newPhoto(hex(30));
        p.Tags = tags({QStringLiteral("beach"), QStringLiteral("Sunset")});
        return p;
    }());
    // Both tags were given in another case than stored; the tag text shows the stored spellings.
    EXPECT_EQ(one(QStringLiteral("select PQZJP_TAGS from PV_QZJ_PHOTO where PQZJP_ID = %1").arg(photo)), QStringLiteral("Beach, sunset"));
    // Deleting by another case finds the tag, removes its links and rebuilds the tag text of the
    // photo that carried it.
    EXPECT_TRUE(task->Photo()->DeleteTag(QStringLiteral("BEACH"), r));
    EXPECT_FALSE(r.Failed);
    EXPECT_EQ(one(QStringLiteral("select PQZJP_TAGS from PV_QZJ_PHOTO where PQZJP_ID = %1").arg(photo)), QStringLiteral("sunset"));
    EXPECT_EQ(rows(QStringLiteral("select PQZJPT_TAG_NAME from PV_QZJ_PHOTO_TAG")), QStringList{QStringLiteral("sunset")});
    // An unknown tag gives false without a failure, so callers can tell nothing to delete from an
    // error.
    EXPECT_FALSE(task->Photo()->DeleteTag(QStringLiteral("nothing"), r));
    EXPECT_FALSE(r.Failed);
}

// Photos imported from a web album take the tags under the spelling the user already has.
TEST_F(PhotoLibraryStore, ImportedPhotosTakeTheKeptTagSpelling)
{
    TPvQjExecResultRec r;
    // This has to run before the import, as it sets the spelling that the imported tags must take.
    ASSERT_TRUE(task->Photo()->AddTag(QStringLiteral("Beach"), r));
    TPvLkImportedPhotoInfoRec imported;
    imported.Title = QStringLiteral("Shore");
    imported.PhotoURL = QStringLiteral("http://photos.example/1.jpg");
    imported.PhotoURLHash = hex(90);
    // The record carries a thumbnail and a web address but no picture bytes.
    imported.ThumbnailOnly = 1;
    imported.Thumbnail = "T";
    imported.ThumbnailExt = QStringLiteral("jpg");
    imported.WebPhotoId = QStringLiteral("w1");
    imported.AlbumId = 10003;
    // BEACH and beach both resolve to the existing Beach and count once; Dunes is new and keeps
    // the spelling it came with.
    imported.Tags = tags({QStringLiteral("BEACH"), QStringLiteral("beach"), QStringLiteral("Dunes")});
    const std::int64_t id = task->PhotoManager()->SaveImportedPhoto(imported, r);
    ASSERT_GT(id, 0) << r.Message.toStdString();
    EXPECT_EQ(rows(QStringLiteral("select PQZJPTL_NAME from PV_QZJ_PHOTO_TAG_LOOKUP order by 1")),
              (QStringList{QStringLiteral("Beach"), QStringLiteral("Dunes")}));
    EXPECT_EQ(one(QStringLiteral("select PQZJP_TAGS from PV_QZJ_PHOTO where PQZJP_ID = %1").arg(id)), QStringLiteral("Beach, Dunes"));
}

TEST_F(PhotoLibraryStore, ManyPhotosTakeATagInOneWritePassingOverPhotosThatAreGone)
{
    const std::int64_t a = add(newPhoto(hex(41)));
    const std::int64_t b = add(newPhoto(hex(42)));
    TPvQjExecResultRec r;
    // The second photo starts with a tag of its own, to show that the shared write adds to
    // existing tags instead of replacing them.
    task->Photo()->SetPhotoTag(b, QStringLiteral("Sea"), true, r);
    // The middle id names no photo. It is passed over without a failure, and the photo after it
    // still gets the tag; SetPhotoTag, given such an id alone, does fail.
    task->Photo()->SetPhotoTags({a, b + 100, b}, QStringLiteral("beach"), true, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_EQ(one(QStringLiteral("select PQZJP_TAGS from PV_QZJ_PHOTO where PQZJP_ID = %1").arg(a)), QStringLiteral("beach"));
    EXPECT_EQ(one(QStringLiteral("select PQZJP_TAGS from PV_QZJ_PHOTO where PQZJP_ID = %1").arg(b)), QStringLiteral("Sea, beach"));
    // The tag is taken off under another case than it was stored in, and Sea must survive on the
    // second photo.
    task->Photo()->SetPhotoTags({a, b}, QStringLiteral("BEACH"), false, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_EQ(one(QStringLiteral("select count(*) from PV_QZJ_PHOTO_TAG where PQZJPT_TAG_NAME = 'beach'")), QStringLiteral("0"));
    EXPECT_EQ(one(QStringLiteral("select PQZJP_TAGS from PV_QZJ_PHOTO where PQZJP_ID = %1").arg(b)), QStringLiteral("Sea"));
    // The 50-character limit holds for this path too.
    task->Photo()->SetPhotoTags({a}, QString(51, QLatin1Char('t')), true, r);
    EXPECT_TRUE(r.Failed);
}

TEST_F(PhotoLibraryStore, PhotoTagsAreSetAndTakenOffAndPropertiesSaved)
{
    const std::int64_t id = add(newPhoto(hex(40)));
    TPvQjExecResultRec r;
    task->Photo()->SetPhotoTag(id, QStringLiteral("Sun"), true, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // This must add no second tag, so the text below reads Sun once.
    task->Photo()->SetPhotoTag(id, QStringLiteral("SUN"), true, r); // the same tag
    task->Photo()->SetPhotoTag(id, QStringLiteral("Rain"), true, r);
    EXPECT_EQ(one(QStringLiteral("select PQZJP_TAGS from PV_QZJ_PHOTO where PQZJP_ID = %1").arg(id)), QStringLiteral("Sun, Rain"));
    task->Photo()->SetPhotoTag(id, QStringLiteral("sun"), false, r);
    EXPECT_EQ(one(QStringLiteral("select PQZJP_TAGS from PV_QZJ_PHOTO where PQZJP_ID = %1").arg(id)), QStringLiteral("Rain"));
    // The two are Sun and Rain: taking Sun off the photo removed the link but left the entry in
    // the tag list.
    EXPECT_EQ(one(QStringLiteral("select count(*) from PV_QZJ_PHOTO_TAG_LOOKUP")), QStringLiteral("2")); // the tag itself stays
    // For a single photo a missing id is a failure.
    task->Photo()->SetPhotoTag(id + 100, QStringLiteral("Sun"), true, r);
    EXPECT_TRUE(r.Failed);

    // The location row is added first so that the saved photo has an existing one to point to.
    exec(QStringLiteral("insert into PV_QZJ_LOCATION (PQZJLC_ID, PQZJLC_LOCATION) values (5, 'Harbour')"));
    // The record has no key, file type or picture. Saving finds the photo by its id, so the checks
    // for a new photo do not get in the way.
    TPvQjPhotoInfoRec saved;
    saved.Id = id;
    saved.Name = QString(260, QLatin1Char('N'));
    saved.Description = QStringLiteral("described");
    saved.Comment = QStringLiteral("commented");
    saved.LocationId = 5;
    saved.DateTaken = pv::EncodeDate(2019, 2, 3);
    saved.License = 4;
    // The saved tags replace the old ones in the order given; rain is matched to the stored Rain,
    // giving "Fog, Rain".
    saved.Tags = tags({QStringLiteral("Fog"), QStringLiteral("rain")});
    bool existed = true;
    // Called with 0 and 1 in place of the 1 and 0 used for adding, AddPhoto updates the row with
    // this id. The existed flag starts true and must come back false, since it reports a match on
    // the key.
    task->Photo()->AddPhoto(0, saved, r, 1, existed);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_FALSE(existed);
    // The name is cut from 260 to 254 as on adding, and the image type is still 0, so saving
    // properties leaves it alone.
    EXPECT_EQ(one(QStringLiteral("select char_length(PQZJP_NAME), PQZJP_DESCRIPTION, PQZJP_COMMENT, PQZJP_PQZJL_ID, PQZJP_DATE_TAKEN, "
                                 "PQZJP_LICENSE, PQZJP_TAGS, PQZJP_IMAGE_TYPE from PV_QZJ_PHOTO where PQZJP_ID = %1")
                      .arg(id)),
              QStringLiteral("254|described|commented|5|2019-02-03|4|Fog, Rain|0"));
    QString title;
    EXPECT_TRUE(task->Photo()->GetPhotoTitle(id, title, r));
    EXPECT_EQ(title, QString(254, QLatin1Char('N')));
    // For a missing photo the title still holds the previous answer when the call starts, so the
    // empty check proves that it is cleared.
    EXPECT_FALSE(task->Photo()->GetPhotoTitle(id + 100, title, r));
    EXPECT_TRUE(title.isEmpty());

    // Saving under an unknown id must fail rather than add a photo.
    saved.Id = id + 100;
    task->Photo()->AddPhoto(0, saved, r, 1, existed);
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(r.Message, QStringLiteral("No photo has the id %1.").arg(id + 100));
}

// A store that refuses the last write of an add keeps nothing of it: no photo, album row, tag or file type.
TEST_F(PhotoLibraryStore, FailingAddKeepsNothing)
{
    exec(QStringLiteral("create exception PV_TEST_REFUSED 'tag links refused'"));
    // The trigger makes the database itself refuse the tag link, so the error comes up after
    // earlier parts of the add have been written, which checks before writing could not show.
    exec(QStringLiteral("create trigger PV_TEST_REFUSE_TAG for PV_QZJ_PHOTO_TAG before insert as begin exception PV_TEST_REFUSED; end"));
    TPvQjPhotoInfoRec p = newPhoto(hex(50));
    // This extension and the tag below are new, so the add would also create a file type and a tag
    // entry; both have to disappear again.
    p.FileExt = QStringLiteral("heic");
    p.Tags = tags({QStringLiteral("Lost")});
    TPvQjExecResultRec r;
    bool existed = true;
    task->Photo()->AddPhoto(1, p, r, 0, existed);
    EXPECT_TRUE(r.Failed);
    EXPECT_FALSE(existed);
    // The text raised in the database has to reach the caller inside the message.
    EXPECT_TRUE(r.Message.contains(QStringLiteral("tag links refused"))) << r.Message.toStdString();
    // RDB$DATABASE is Firebird's one-row system table, used here to fetch four counts in a single
    // row.
    EXPECT_EQ(one(QStringLiteral("select (select count(*) from PV_QZJ_PHOTO), (select count(*) from PV_QZJ_PHOTO_GROUP_MEMBER), "
                                 "(select count(*) from PV_QZJ_PHOTO_TAG_LOOKUP), (select count(*) from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'heic') "
                                 "from RDB$DATABASE")),
              QStringLiteral("0|0|0|0"));

    // Inside a batch the add goes back to where it started; the batch's earlier work stays.
    auto article = task->Article();
    article->BeginBatch(r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // The tag gets its own result, so the batch's result is not overwritten by it.
    TPvQjExecResultRec tagResult;
    // AddTag fills the tag list and not the link table, so the trigger does not stop it. It is the
    // earlier work that must survive.
    EXPECT_TRUE(task->Photo()->AddTag(QStringLiteral("Kept"), tagResult));
    task->Photo()->AddPhoto(1, p, r, 0, existed);
    EXPECT_TRUE(r.Failed);
    // The failed add must not spoil the batch: the commit still succeeds and reports so in the
    // result that just held the failure.
    article->CommitBatch(r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // Kept is there and Lost is not, so just the add's own writes were taken back.
    EXPECT_EQ(rows(QStringLiteral("select PQZJPTL_NAME from PV_QZJ_PHOTO_TAG_LOOKUP")), QStringList{QStringLiteral("Kept")});
    EXPECT_EQ(one(QStringLiteral("select count(*) from PV_QZJ_PHOTO")), QStringLiteral("0"));
}

// Three library photos differ in one respect each: one is uploaded, one has no stored bytes, one
// is tagged. Each list type must pick the right ones.
TEST_F(PhotoLibraryStore, PhotoSetsListTheirPhotos)
{
    const std::int64_t shared = add(newPhoto(hex(60)));
    const std::int64_t privateOne = add(newPhoto(hex(61), false));
    TPvQjPhotoInfoRec tagged = newPhoto(hex(62));
    tagged.Tags = tags({QStringLiteral("Sun")});
    const std::int64_t sunny = add(tagged);
    TPvQjExecResultRec r;
    // A picture stored this way gets origin 1, where an added photo has 0. It is the newest row,
    // yet it must stay out of the lists below.
    const std::int64_t entryPicture = task->Photo()->StorePicture(hex(63), QStringLiteral("png"), "T", "I", r);
    ASSERT_GT(entryPicture, 0);
    EXPECT_EQ(one(QStringLiteral("select PQZJP_ORIGIN from PV_QZJ_PHOTO where PQZJP_ID = %1").arg(entryPicture)), QStringLiteral("1"));
    // This row marks the first photo as uploaded, which moves it from list type 11 to type 8.
    exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO (PQZJWP_PQZJP_ID, PQZJWP_ALBUM_ID, PQZJWP_PROP_ID, PQZJWP_UPLOAD_METHOD, PQZJWP_PHOTO_URL) "
                        "values (?, 10011, 0, 1, 'http://example.org/a.jpg')"),
         {QVariant::fromValue<qlonglong>(shared)});

    struct Case {
        int type;
        QString tag;
        QList<std::int64_t> ids; // newest first
    };
    // Type 5 lists the three library photos, 8 the uploaded one, 11 the other two, and 15 those
    // with the given tag in any case. An unknown tag gives an empty list, not a failure; types 12
    // and 14 have nothing to show with this data.
    const Case cases[] = {
        {5, {}, {sunny, privateOne, shared}},
        {8, {}, {shared}},
        {11, {}, {sunny, privateOne}},
        {15, QStringLiteral("sUN"), {sunny}},
        {15, QStringLiteral("Moon"), {}},
        {12, {}, {}},
        {14, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const TPvQjPhotoListRowArray list = task->Photo()->LoadPhotos(c.tag, c.type, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        QList<std::int64_t> ids;
        for (const TPvQjPhotoListRowRec& row : list)
            ids << row.Id;
        EXPECT_EQ(ids, c.ids);
    }
    const TPvQjPhotoListRowArray all = task->Photo()->LoadPhotos({}, 5, r);
    // The size is asserted because first() and at(1) below would be out of range on a shorter
    // list.
    ASSERT_EQ(all.size(), 3);
    // The newest photo comes first, so this is the tagged one.
    const TPvQjPhotoListRowRec& row = all.first();
    EXPECT_EQ(row.Name, QStringLiteral("photo %1").arg(hex(62)));
    EXPECT_EQ(row.Tags, QStringLiteral("Sun"));
    EXPECT_EQ(row.FileExt, QStringLiteral("jpg"));
    EXPECT_EQ(row.ThumbnailExt, QStringLiteral("jpg"));
    EXPECT_EQ(row.DateTaken, pv::EncodeDate(2021, 7, 14));
    EXPECT_EQ(row.DateCreated, pv::Today());
    EXPECT_EQ(row.ImageType, 0);
    EXPECT_EQ(row.Hash, hex(62));
    // The tagged photo was not uploaded, so it has no web photo id.
    EXPECT_EQ(row.WebPhotoId, 0);
    // The second row is the photo added without its bytes, hence type 4.
    EXPECT_EQ(all.at(1).ImageType, 4);
}

TEST_F(PhotoLibraryStore, OriginalsOfOtherStoresAreClearedUnlessAnEntryShowsThem)
{
    TPvQjExecResultRec r;
    // The two pictures are stored alike; the object row added below for the second is the only
    // difference that decides whether its original may go.
    const std::int64_t entryPicture = task->Photo()->StorePicture(hex(70), QStringLiteral("png"), "T", "I", r);
    const std::int64_t shown = task->Photo()->StorePicture(hex(71), QStringLiteral("png"), "T", "I", r);
    const std::int64_t own = add(newPhoto(hex(72)));
    // The group, the entry and the object are inserted in this order because each row names the id
    // of the one before it.
    exec(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (40000, 'Entries', 0)"));
    exec(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
                        "values (9001, 'Entry', 0, 'ENTRY9001', 40000)"));
    exec(QStringLiteral("insert into PV_QZJ_ARTICLE_OBJECT (PQZJAO_ID, PQZJAO_PQZJAR_ID, PQZJAO_OBJECT_ID, PQZJAO_OBJECT_TYPE) values (1, 9001, ?, 1)"),
         {QVariant::fromValue<qlonglong>(shown)});

    struct Case {
        std::int64_t id;
        bool failed;
        const char* after; // image type and whether bytes remain
    };
    // Clearing the unused picture drops its bytes and sets type 2. The picture shown in an entry
    // is refused and keeps its bytes. The library's own photo, with origin 0, is left as it was
    // without a failure, and a missing id fails.
    for (const Case& c : {Case{entryPicture, false, "2|N"}, Case{shown, true, "0|Y"}, Case{own, false, "0|Y"}, Case{own + 100, true, "<none>"}}) {
        SCOPED_TRACE(c.id);
        task->Photo()->ClearOriginal(c.id, 1, r);
        EXPECT_EQ(r.Failed, c.failed) << r.Message.toStdString();
        EXPECT_EQ(one(QStringLiteral("select PQZJP_IMAGE_TYPE, iif(PQZJP_ORIGINAL is null, 'N', 'Y') from PV_QZJ_PHOTO where PQZJP_ID = %1").arg(c.id)),
                  QString::fromLatin1(c.after));
    }
}

TEST_F(PhotoLibraryStore, ThumbnailsComeInBatchesOncePerPhoto)
{
    QList<std::int64_t> ids;
    // The keys run from hex(1000) to hex(1449), clear of hex(2000) used below, so no add is taken
    // for a repeat.
    for (int i = 0; i < 450; ++i)
        ids << add(newPhoto(hex(1000 + i), false));
    TPvQjPhotoInfoRec bare = newPhoto(hex(2000));
    bare.Thumbnail.clear();
    const std::int64_t withoutThumbnail = add(bare);
    QList<std::int64_t> asked = ids;
    // The request now has 454 ids: 450 photos, two of them repeated, one photo without a thumbnail
    // and one id that names no photo. Exactly 450 answers are expected.
    asked << ids.first() << ids.last() << withoutThumbnail << 999999;
    TPvQjExecResultRec r;
    const QList<TPvQjPhotoThumbnailRec> got = task->Photo()->GetThumbnails(asked, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    ASSERT_EQ(got.size(), ids.size());
    // Collecting by id makes the check independent of the order of the answers. If one photo came
    // twice in place of another, the map would be smaller than the 450 answers.
    QHash<std::int64_t, QByteArray> byId;
    for (const TPvQjPhotoThumbnailRec& t : got) {
        EXPECT_EQ(t.Ext, QStringLiteral("jpg"));
        byId.insert(t.PhotoId, t.Thumbnail);
    }
    ASSERT_EQ(byId.size(), ids.size());
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(byId.value(ids.at(i)), "THUMB-" + hex(1000 + i).toLatin1());
    // An empty request is valid and gives an empty list without a failure.
    EXPECT_TRUE(task->Photo()->GetThumbnails({}, r).isEmpty());
    EXPECT_FALSE(r.Failed);
}

TEST_F(PhotoLibraryStore, PhotosComeOutAsFiles)
{
    // The folder is deleted when this object goes out of scope, so it is declared at the top to
    // keep the linked file in place for the whole test.
    QTemporaryDir dir;
    const QString linkedFile = dir.filePath(QStringLiteral("linked.jpg"));
    {
        // The inner block closes the file, which flushes the bytes to disk before the store looks
        // for it.
        QFile f(linkedFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("LINKED");
    }
    const std::int64_t stored = add(newPhoto(hex(80)));
    // This photo has no bytes in the database, just a link to a file that exists.
    TPvQjPhotoInfoRec linked = newPhoto(hex(81), false);
    linked.ImageLink = linkedFile;
    const std::int64_t linkedId = add(linked);
    const std::int64_t vanished = add(newPhoto(hex(82), false)); // its link names no file

    TPvQjExecResultRec r;
    QString name;
    // With stored bytes the call writes a copy and returns its path; the copy is named after the
    // photo's file and must hold the same bytes.
    ASSERT_TRUE(task->Photo()->ExtractPhotoToFile(stored, name, r)) << r.Message.toStdString();
    EXPECT_EQ(QFileInfo(name).fileName(), hex(80) + QStringLiteral(".jpg"));
    QFile copy(name);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "JPEG-" + hex(80).toLatin1());
    // The folder holding the copy must be closed to reading by group and others and to writing by
    // others, and the next check wants it owned by the user running the test.
    EXPECT_EQ(QFileInfo(QFileInfo(name).absolutePath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(QFileInfo(name).absolutePath()).ownerId(), ::getuid());

    // A linked photo needs no copy: the returned path is the linked file itself.
    ASSERT_TRUE(task->Photo()->ExtractPhotoToFile(linkedId, name, r));
    EXPECT_EQ(name, QFileInfo(linkedFile).absoluteFilePath());
    // A photo whose linked file is gone and an id without a photo end alike: false, no failure,
    // and an empty name although the variable still held a path from the call before.
    for (const std::int64_t none : {vanished, stored + 1000}) {
        EXPECT_FALSE(task->Photo()->ExtractPhotoToFile(none, name, r));
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        EXPECT_TRUE(name.isEmpty());
    }
}

} // namespace
