// The photo data module's photo-service accounts, web albums and groups over a real database, and
// the one thumbnail maker.
#include "PhotoAlbumFixture.h"

#include "platform/Exception.h"

using namespace photostest;

namespace {

// Adds a cursor reader to the album fixture for tests of accounts, web albums and groups. Rows are
// written by SQL before LoadData, or straight into the lists with the Save...Row methods, and then
// read back through the filtered cursors, the tables behind them or the database.
class PhotoAlbumAccounts : public PhotoAlbumModule {
protected:
    // Walks the cursor itself, so the values come in its current order and through its current
    // filter. The cursor is left at its end, so callers that need a certain row must move it
    // first.
    static QStringList column(pv::DataCursor& list, const QString& field)
    {
        QStringList out;
        for (list.first(); !list.eof(); list.next())
            out << list.asString(field);
        return out;
    }
};

} // namespace

TEST_F(PhotoAlbumAccounts, WebAlbumsListTheDefaultAlbumFirst)
{
    addAccount(20001, QStringLiteral("Service"));
    addAccount(20005, QStringLiteral("Other"));
    // Beach has a lower id than Alps and is inserted first, so the expected order Alps, Beach can
    // come from neither ids nor insertion.
    addWebAlbum(20002, 20001, QStringLiteral("z"), QStringLiteral("Beach"));
    // The server id PV_LK_DEFAULT_ALBUM makes this the default album. The list shows its own name
    // and description for it, so the name stored here must not appear.
    addWebAlbum(20003, 20001, QStringLiteral("PV_LK_DEFAULT_ALBUM"), QStringLiteral("whatever the service said"));
    addWebAlbum(20004, 20001, QStringLiteral("a"), QStringLiteral("Alps"));
    // This album and the group below belong to the second account and must vanish when the lists
    // are filtered on 20001.
    addWebAlbum(20006, 20005, QStringLiteral("b"), QStringLiteral("Other's"));
    exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_GROUP (PQZJWPG_ID, PQZJWPG_GROUP_ID, PQZJWPG_NAME, PQZJWPG_PQZJWPA_ID) values (20007, 'g', 'Group', 20005)"));
    album->LoadData();
    pv::DataCursor& albums = *album->cdsWebAlbum;
    album->FilterWebAlbumsByAccount(20001);
    EXPECT_EQ(column(albums, QStringLiteral("PQZJWPAB_NAME")), (QStringList{":: Default ::", "Alps", "Beach"}));
    // The row order is the same as for the names: 4 for the default album, 5 for the other two.
    EXPECT_EQ(column(albums, QStringLiteral("AlbumType")), (QStringList{"4", "5", "5"}));
    albums.first();
    EXPECT_EQ(albums.asString(QStringLiteral("PQZJWPAB_DESCRIPTION")), QStringLiteral("Default Album"));
    QString name;
    album->GetWebAlbumName(20004, name);
    EXPECT_EQ(name, QStringLiteral("Alps"));
    // No album has the id 1. The lookup has to clear the name, which still holds "Alps" from the
    // call before.
    album->GetWebAlbumName(1, name);
    EXPECT_EQ(name, QString());
    album->FilterWebGroupsByAccount(20005);
    EXPECT_EQ(column(*album->cdsWebGroup, QStringLiteral("PQZJWPG_NAME")), QStringList{QStringLiteral("Group")});
    album->FilterWebGroupsByAccount(20001);
    EXPECT_TRUE(album->cdsWebGroup->isEmpty());

    // Accounts by name; the password stays sealed and no deciphered copy is kept.
    EXPECT_EQ(column(*album->cdsPhotoServiceAcc, QStringLiteral("PQZJWPA_NAME")), (QStringList{"Other", "Service"}));
    EXPECT_EQ(album->PhotoServiceAccTable->fieldIndex(QStringLiteral("Password")), -1);
    // Both accounts were written with the same password and home page, so it does not matter on
    // which row column() left the cursor.
    EXPECT_EQ(album->cdsPhotoServiceAcc->asString(QStringLiteral("PQZJWPA_PASSWORD")), QStringLiteral("sealed"));
    EXPECT_EQ(album->cdsPhotoServiceAcc->asString(QStringLiteral("HomepageString")), QStringLiteral("https://home.example/"));
}

TEST_F(PhotoAlbumAccounts, FindAndDeleteAnAccount)
{
    addAccount(20001, QStringLiteral("Service"), 3, QStringLiteral("Alice"));
    addWebAlbum(20002, 20001, QStringLiteral("a"), QStringLiteral("Alps"));
    addAccount(20005, QStringLiteral("Other"), 1, QStringLiteral("Bob"));
    album->LoadData();
    int id = 0;
    QString name;
    // The user name is compared without regard to case, and the id and name come back through the
    // last two arguments.
    EXPECT_TRUE(album->FindPhotoAccount(3, QStringLiteral("aLiCe"), id, name));
    EXPECT_EQ(id, 20001);
    EXPECT_EQ(name, QStringLiteral("Service"));
    // Host 1 has only Bob, so host and user must match together. A failed search also resets the
    // id, which still held 20001.
    EXPECT_FALSE(album->FindPhotoAccount(1, QStringLiteral("Alice"), id, name));
    EXPECT_EQ(id, 0);
    album->LocatePhotoAccount(20005);
    EXPECT_EQ(album->GetFocusedAccountName(), QStringLiteral("Other"));

    // The delete must take the account and its web album out of the database and out of the loaded
    // lists, since LoadData is not called again before the checks.
    album->DeletePhotoAccount(20001);
    EXPECT_EQ(rows(QStringLiteral("select PQZJWPA_ID from PV_QZJ_WEB_PHOTO_ACC")), QStringList{QStringLiteral("20005")});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO_ALBUM")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(column(*album->cdsPhotoServiceAcc, QStringLiteral("PQZJWPA_ID")), QStringList{QStringLiteral("20005")});
    EXPECT_TRUE(album->WebAlbumTable->isEmpty());
}

TEST_F(PhotoAlbumAccounts, SavedRowsChangeOnlyTheLists)
{
    album->LoadData();
    album->SaveAccountRow(1, QStringLiteral("Mine"), 20001, 2, QStringLiteral("https://home.example/"), QString(), QStringLiteral("me"),
                          QStringLiteral("u1"), QStringLiteral("t1"));
    // The same id 20001 turns this call into an edit. The 9 and the other home page are passed to
    // show that an edit leaves those two fields alone.
    album->SaveAccountRow(1, QStringLiteral("Renamed"), 20001, 9, QStringLiteral("https://other.example/"), QStringLiteral("sealed"), QString(),
                          QStringLiteral("u1"), QStringLiteral("t2"));
    pv::DataCursor& accounts = *album->cdsPhotoServiceAcc;
    ASSERT_EQ(accounts.recordCount(), 1);
    accounts.first();
    EXPECT_EQ(accounts.asString(QStringLiteral("PQZJWPA_NAME")), QStringLiteral("Renamed"));
    EXPECT_EQ(accounts.asString(QStringLiteral("PQZJWPA_TOKEN")), QStringLiteral("t2"));
    // Auth method and home page are set when the row is made only; an empty user name is null.
    EXPECT_EQ(accounts.asInteger(QStringLiteral("PQZJWPA_AUTH_METHOD")), 2);
    EXPECT_EQ(accounts.asString(QStringLiteral("PQZJWPA_HOMEPAGE")), QStringLiteral("https://home.example/"));
    EXPECT_TRUE(accounts.isNull(QStringLiteral("PQZJWPA_USERNAME")));

    album->SaveWebAlbumRow(QStringLiteral("s1"), QStringLiteral("Trip"), 20002, 20001, QStringLiteral("https://p.example/trip"), QString());
    album->SaveWebAlbumRow(QStringLiteral("PV_LK_DEFAULT_ALBUM"), QStringLiteral("x"), 20003, 20001, QString(), QString());
    album->SaveWebGroupRow(QStringLiteral("g1"), QStringLiteral("Club"), 20004, 20001, QString());
    EXPECT_EQ(column(*album->cdsWebAlbum, QStringLiteral("PQZJWPAB_NAME")), (QStringList{":: Default ::", "Trip"}));
    EXPECT_EQ(album->WebGroupTable->rowCount(), 1);
    // The account was saved twice above, yet its table is still empty: storing the row is not the
    // work of these methods.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO_ACC")), QStringList{QStringLiteral("0")});

    // Removing an account's rows reaches rows a filter hides.
    album->FilterWebAlbumsByAccount(99);
    album->RemoveAccountWebAlbums(20001);
    album->RemoveAccountWebGroups(20001);
    // The table is checked and not the cursor, because a cursor filtered on account 99 would look
    // empty even if the rows were still there.
    EXPECT_TRUE(album->WebAlbumTable->isEmpty());
    EXPECT_TRUE(album->WebGroupTable->isEmpty());
}

TEST_F(PhotoAlbumAccounts, MakeThumbnailFitsUprightPicturesIn100)
{
    struct Case {
        const char* name;
        QByteArray picture;
        QSize size; // invalid: no thumbnail
        QString ext;
    };
    // The longer side is brought down to 100 and the other follows: 400x300 becomes 100x75, and
    // 60x300 becomes 20x100. A quarter turn swaps the sides first, so 400x300 is seen as 300x400
    // and gives 75x100. Pictures that already fit are not enlarged.
    const Case cases[] = {
        {"large jpeg", pictureBytes(400, 300, "JPEG"), QSize(100, 75), "jpg"},
        {"tall png", pictureBytes(60, 300, "PNG"), QSize(20, 100), "png"},
        {"small png kept", pictureBytes(40, 20, "PNG"), QSize(40, 20), "png"},
        {"turned a quarter by its EXIF", pictureBytes(400, 300, "JPEG", QImageIOHandler::TransformationRotate90), QSize(75, 100), "jpg"},
        {"turned half by its EXIF", pictureBytes(400, 200, "JPEG", QImageIOHandler::TransformationRotate180), QSize(100, 50), "jpg"},
        {"no picture", QByteArray("not a picture"), QSize(), ""},
        {"empty", QByteArray(), QSize(), ""},
        {"cut jpeg", pictureBytes(400, 300, "JPEG").left(20), QSize(), ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Starts with a wrong value so that the failing cases prove the extension is cleared and
        // not just left untouched.
        QString ext = QStringLiteral("stale");
        const QByteArray thumbnail = TdmPhotoAlbum::MakeThumbnail(k.picture, ext);
        if (!k.size.isValid()) {
            EXPECT_TRUE(thumbnail.isEmpty());
            EXPECT_TRUE(ext.isEmpty());
            continue;
        }
        QBuffer buffer;
        buffer.setData(thumbnail);
        buffer.open(QIODevice::ReadOnly);
        QImageReader read(&buffer);
        // Applies any orientation stored in the thumbnail, so the size compared is the one a
        // viewer would see.
        read.setAutoTransform(true);
        EXPECT_EQ(read.read().size(), k.size);
        EXPECT_EQ(ext, k.ext);
    }
}
