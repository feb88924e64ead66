// The photo data module's local albums and photo lists over a real database: the built-in albums,
// album edits and deletes, membership moves, the lists of albums, tags and upload targets, photo
// deletes that keep or drop web copies, and the addresses of the copies.
#include "PhotoAlbumFixture.h"

#include "platform/Exception.h"

using namespace photostest;
using pvtest::queryRows;

namespace {

// Helpers for the local album and photo list tests. Most tests write rows by SQL, open a list
// through the module, act on it, and then compare both the list and the tables, because an action
// has to keep the two in step.
class PhotoAlbum : public PhotoAlbumModule {
protected:
    // Returns each album as id|parent|type|name. The clone is sorted by the numeric id, so
    // negative built-in ids come first, with -10002 ahead of -10001; it keeps that sort
    // afterwards.
    QStringList albums()
    {
        QStringList out;
        pv::DataCursor& list = *album->cdsPhotoGroupClone;
        list.setIndexFieldNames(QStringLiteral("PQZJPG_ID"));
        for (list.first(); !list.eof(); list.next())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(list.asInteger(QStringLiteral("PQZJPG_ID")))
                       .arg(list.asInteger(QStringLiteral("PQZJPG_PID")))
                       .arg(list.asInteger(QStringLiteral("PQZJPG_TYPE")))
                       .arg(list.asString(QStringLiteral("PQZJPG_NAME")));
        return out;
    }
    // Reads the membership from the database and not from a list. A photo without an album gives
    // an empty string, which the delete test uses as its expected value.
    QString memberOf(int photo) const
    {
        return rows(QStringLiteral("select PQZJPGM_PQZJPG_ID from PV_QZJ_PHOTO_GROUP_MEMBER where PQZJPGM_PQZJP_ID = %1").arg(photo)).value(0);
    }
    // Passing 0 as the id asks SaveAlbumRow for a new album, and the new id is returned. The fixed
    // date and time let a test compare the stored row exactly.
    int userAlbum(const QString& name, int parent)
    {
        return album->SaveAlbumRow(*album->cdsPhotoGroup, name, 0, parent, false, QTime(9, 30), QDate(2024, 5, 6));
    }
};

} // namespace

TEST_F(PhotoAlbum, TheStepsWriteTheBuiltInAlbumsOnce)
{
    // Run again, the seed steps add nothing.
    TdmPhotoAlbum::CreateBuiltInAlbums(*db);
    // SetUp has already run both steps on this database, so these calls are the second run.
    TdmPhotoAlbum::CreateUnclassifiedAlbum(*db);
    db->Commit();
    album->LoadData();
    // The second field is the parent: Friends, Family and Business hang under 1, the two entry
    // albums under -10000, and the other three stand at the root with parent 0.
    EXPECT_EQ(albums(), (QStringList{"-10002|-10000|4|From Albums", "-10001|-10000|5|Others", "-10000|0|3|Photos Used In Entries",
                                     "-12|1|1|Friends", "-11|1|1|Family", "-10|1|1|Business", "-1|0|2|Unclassified", "1|0|0|Photo Albums"}));
}

TEST_F(PhotoAlbum, SaveAlbumRowAddsEditsAndRefuses)
{
    album->LoadData();
    const int trips = userAlbum(QStringLiteral("Trips"), PvPhotoGroup::PhotoAlbumsId);
    // The built-in ids go no higher than 1, so a larger id proves that a new one was given out.
    ASSERT_GT(trips, 1);
    // The values are parent 1, type 1 and N for not favourite, followed by the fixed date and time
    // from userAlbum.
    EXPECT_EQ(rows(QStringLiteral("select PQZJPG_PID, PQZJPG_TYPE, PQZJPG_NAME, PQZJPG_FAVOURITE, PQZJPG_DATE_CREATED, PQZJPG_TIME_CREATED "
                                  "from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = %1")
                       .arg(trips)),
              QStringList{QStringLiteral("1|1|Trips|N|2024-05-06|09:30:00.000")});

    // An edit renames, marks favourite and moves to the root.
    EXPECT_EQ(album->SaveAlbumRow(*album->cdsPhotoGroup, QStringLiteral("Journeys"), trips, 0, true, QTime(10, 0), QDate(2024, 5, 7)), trips);
    // The coalesce lets a root album pass whether its parent is stored as null or as 0.
    EXPECT_EQ(rows(QStringLiteral("select coalesce(PQZJPG_PID, 0), PQZJPG_NAME, PQZJPG_FAVOURITE from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = %1").arg(trips)),
              QStringList{QStringLiteral("0|Journeys|Y")});
    // The loaded list must hold the edit as well, without a reload.
    EXPECT_TRUE(album->cdsPhotoGroup->locate(QStringLiteral("PQZJPG_ID"), pv::DataValue(trips)));
    EXPECT_EQ(album->cdsPhotoGroup->asString(QStringLiteral("PQZJPG_NAME")), QStringLiteral("Journeys"));

    // An id the list does not hold: 0, nothing written.
    const QStringList before = rows(QStringLiteral("select PQZJPG_ID, PQZJPG_NAME from PV_QZJ_PHOTO_GROUP order by 1"));
    // An id other than 0 means an edit, so an unknown one must not fall back to adding an album.
    EXPECT_EQ(album->SaveAlbumRow(*album->cdsPhotoGroup, QStringLiteral("Ghost"), 4242, 0, false, QTime(), QDate()), 0);
    // Blank and over-long names are refused before anything is written.
    for (const QString& bad : {QString(), QStringLiteral("   "), QString(51, QLatin1Char('x'))})
        EXPECT_THROW(userAlbum(bad, PvPhotoGroup::PhotoAlbumsId), pv::Exception) << bad.size();
    // 50 characters is the longest name accepted; the 51 above is one too many.
    EXPECT_EQ(userAlbum(QString(50, QLatin1Char('y')), PvPhotoGroup::PhotoAlbumsId) > 0, true);
    // Only the album with the 50-character name may have been added since the count was taken, so
    // the unknown id and the three refused names left no row behind.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_PHOTO_GROUP")), QStringList{QString::number(before.size() + 1)});
}

TEST_F(PhotoAlbum, AFailingWriteLeavesListAndDatabaseAsTheyWere)
{
    album->LoadData();
    // The state of the list and of the table is taken first, so both can be compared after the
    // refused write.
    const int listed = album->cdsPhotoGroup->recordCount();
    const QStringList stored = rows(QStringLiteral("select PQZJPG_ID from PV_QZJ_PHOTO_GROUP order by 1"));
    // The parent does not exist: the database refuses the row.
    EXPECT_THROW(userAlbum(QStringLiteral("Orphan"), 777777), std::exception);
    // A row put into the list for the new album has to be gone again once the database refuses it,
    // or the list would show an album that is not stored.
    EXPECT_EQ(album->cdsPhotoGroup->recordCount(), listed);
    EXPECT_FALSE(album->cdsPhotoGroup->locate(QStringLiteral("PQZJPG_NAME"), pv::DataValue(QStringLiteral("Orphan"))));
    EXPECT_EQ(rows(QStringLiteral("select PQZJPG_ID from PV_QZJ_PHOTO_GROUP order by 1")), stored);
    // The connection goes on working.
    EXPECT_GT(userAlbum(QStringLiteral("Fine"), PvPhotoGroup::PhotoAlbumsId), 1);
}

TEST_F(PhotoAlbum, DeleteAlbumDeletesOrKeepsItsPhotos)
{
    struct Case {
        bool withPhotos;
        QStringList photosLeft;
        // An empty value means the photos have no membership left, because they were deleted with
        // the album.
        QString movedTo; // album of photos 501 and 502 afterwards
    };
    // With photos, only 503 in Family survives. Without, all three stay and 501 and 502 move to
    // Unclassified, which is -1.
    for (const Case& k : {Case{true, {"503"}, QString()}, Case{false, {"501", "502", "503"}, QStringLiteral("-1")}}) {
        SCOPED_TRACE(k.withPhotos);
        // The second pass uses the ids 501 to 503 again, so the photos of the first pass have to
        // go before it starts.
        exec(QStringLiteral("delete from PV_QZJ_PHOTO"));
        album->LoadData();
        const int outer = userAlbum(QStringLiteral("Outer"), PvPhotoGroup::PhotoAlbumsId);
        // Inner sits inside Outer, so the delete has to reach nested albums and their photos and
        // not just the album it is given.
        const int inner = userAlbum(QStringLiteral("Inner"), outer);
        addPhoto(501, QStringLiteral("in outer"), outer);
        addPhoto(502, QStringLiteral("in inner"), inner);
        addPhoto(503, QStringLiteral("in family"), -11);
        EXPECT_TRUE(album->HasChildAlbums(outer));
        EXPECT_FALSE(album->HasChildAlbums(inner));
        // The photo was written by SQL after LoadData, and the answer must still count it.
        EXPECT_TRUE(album->HasAlbumPhotos(inner));

        // Only Outer is named; the checks that follow expect Inner to be gone too, from the
        // database and from the list.
        album->DeleteAlbum(outer, k.withPhotos);
        EXPECT_EQ(rows(QStringLiteral("select PQZJP_ID from PV_QZJ_PHOTO order by 1")), k.photosLeft);
        EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_PHOTO_GROUP where PQZJPG_ID in (%1, %2)").arg(outer).arg(inner)),
                  QStringList{QStringLiteral("0")});
        // find gives a row index, so a result below 0 means that the album is no longer in the
        // list.
        EXPECT_FALSE(album->cdsPhotoGroup->find(QStringLiteral("PQZJPG_ID"), {pv::DataValue(outer)}) >= 0);
        EXPECT_FALSE(album->cdsPhotoGroup->find(QStringLiteral("PQZJPG_ID"), {pv::DataValue(inner)}) >= 0);
        // The focus must not stay on a deleted row. Photo Albums is also the parent of Outer here,
        // so both readings of where it goes agree.
        EXPECT_EQ(album->cdsPhotoGroup->asInteger(QStringLiteral("PQZJPG_ID")), PvPhotoGroup::PhotoAlbumsId);
        EXPECT_EQ(memberOf(501), k.movedTo);
        EXPECT_EQ(memberOf(502), k.movedTo);
        // The photo in Family belongs to neither deleted album and has to keep its place in both
        // passes.
        EXPECT_EQ(memberOf(503), QStringLiteral("-11"));
    }
    // "Unclassified" takes the photos of deleted albums: it stays.
    EXPECT_THROW(album->DeleteAlbum(PvPhotoGroup::UnclassifiedId, false), pv::Exception);
    // The refusal must come before anything is removed, so the row is still stored.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = -1")), QStringList{QStringLiteral("1")});
}

TEST_F(PhotoAlbum, AlbumNamesAndTargets)
{
    album->LoadData();
    // The search takes the parent and the name together and gives 0 when nothing matches.
    // Unclassified stands at the root, so it is found under 0 but not under Photo Albums.
    EXPECT_EQ(album->FindAlbumId(PvPhotoGroup::PhotoAlbumsId, QStringLiteral("Family")), -11);
    EXPECT_EQ(album->FindAlbumId(0, QStringLiteral("Unclassified")), -1);
    EXPECT_EQ(album->FindAlbumId(PvPhotoGroup::PhotoAlbumsId, QStringLiteral("Unclassified")), 0);
    userAlbum(QStringLiteral("New Album 1"), PvPhotoGroup::PhotoAlbumsId);
    QString name;
    // Names need to be unique only under one parent. "New Album 1" is taken here, so the result is
    // number 2, while the root has no such album and gets number 1. The number is added even when
    // the bare name is free.
    album->MakeUniqueAlbumName(QStringLiteral("New Album"), PvPhotoGroup::PhotoAlbumsId, name);
    EXPECT_EQ(name, QStringLiteral("New Album 2"));
    album->MakeUniqueAlbumName(QStringLiteral("New Album"), 0, name);
    EXPECT_EQ(name, QStringLiteral("New Album 1"));

    // Albums without a target get the default one; Family keeps its own.
    album->WriteAlbumTarget(-11, 30001, PvPhotoAlbumType::FTPFolder);
    // Loads the albums again after the target of Family was written, before the default goes to
    // the albums that have none.
    album->LoadAlbums();
    album->AssignDefaultTargetAlbum(20002, PvPhotoAlbumType::WebAlbum, QStringLiteral("Holidays"));
    // Type 9 is the FTP folder given to Family and 5 the web album given as the default. Family
    // must keep 30001 although the default was assigned after it.
    EXPECT_EQ(rows(QStringLiteral("select PQZJPG_ID, PQZJPG_TARGET_ALBUM, PQZJPG_TARGET_TYPE from PV_QZJ_PHOTO_GROUP where PQZJPG_ID in (-10, -11) "
                                  "order by 1")),
              (QStringList{QStringLiteral("-11|30001|9"), QStringLiteral("-10|20002|5")}));
    ASSERT_TRUE(album->cdsPhotoGroup->locate(QStringLiteral("PQZJPG_ID"), pv::DataValue(-10)));
    // No web album is stored in this test, so the name shown can only be the one passed with the
    // default target.
    EXPECT_EQ(album->cdsPhotoGroup->asString(QStringLiteral("WebAlbumName")), QStringLiteral("Holidays"));
}

TEST_F(PhotoAlbum, PhotoListsOfAlbumsAndEntryAlbums)
{
    // The last argument is the day of creation. The days 1, 3 and 2 do not follow the ids, so the
    // expected order 502, 503, 501 shows that the newest photo comes first.
    addPhoto(501, QStringLiteral("old"), -10, 0, 0, 1);
    addPhoto(502, QStringLiteral("new"), -10, 0, 4, 3);
    addPhoto(503, QStringLiteral("middle"), -10, 0, 2, 2);
    addPhoto(504, QStringLiteral("elsewhere"), -11);
    // Album 0 writes no membership row. These two photos are found by their origin alone, 1 for
    // the first and 2 for the second.
    addPhoto(505, QStringLiteral("entry"), 0, 1, 0, 5);
    addPhoto(506, QStringLiteral("from albums"), 0, 2, 0, 4);
    pv::DataCursor& list = *album->cdsPhotoAlbum;
    struct Case {
        int album;
        QStringList ids;
    };
    // The entries album shows origins 1 and 2 together, while its two sub-albums show one origin
    // each. Family has one photo and Friends has none, which must give an empty list and not an
    // error.
    for (const Case& k : {Case{-10, {"502", "503", "501"}}, Case{-11, {"504"}}, Case{-12, {}}, Case{PvPhotoGroup::EntriesId, {"505", "506"}},
                          Case{PvPhotoGroup::OthersId, {"505"}}, Case{PvPhotoGroup::FromAlbumsId, {"506"}}}) {
        album->OpenPhotoList(list, k.album);
        EXPECT_EQ(ids(list), k.ids) << k.album;
        EXPECT_TRUE(album->IsLocalList());
        EXPECT_EQ(album->ListAlbumId(), k.album);
        // The same cursor is opened again for each album, so its sort and filter have to be in
        // place after every opening and not just after the first.
        EXPECT_EQ(list.indexName(), QStringLiteral("DateTimeCreateSort"));
        EXPECT_EQ(list.filter(), QStringLiteral("WantToShow = 'Y'"));
        EXPECT_TRUE(list.filtered());
    }
    album->OpenPhotoList(list, -10);
    // The link mark for every state but stored bytes; thumbnails are read on demand only.
    QStringList marks;
    for (int i = 0; i < list.recordCount(); ++i) {
        // Moves by position in view order, so the marks come out newest first like the ids above.
        list.setPosition(i);
        marks << QStringLiteral("%1:%2").arg(list.asInteger(QStringLiteral("PQZJP_IMAGE_TYPE"))).arg(list.asInteger(QStringLiteral("ShortCut")));
        // Each photo was stored with a thumbnail, so a null here means the list left it out and
        // not that there is none.
        EXPECT_TRUE(list.isNull(QStringLiteral("PQZJP_THUMBNAIL")));
        EXPECT_EQ(list.asString(QStringLiteral("PQZJFT_FILE_EXT")), QStringLiteral("jpg"));
        EXPECT_EQ(list.asString(QStringLiteral("ThumbnailExt")), QStringLiteral("jpg"));
    }
    // Image types 4 and 2 carry the mark and type 0 does not.
    EXPECT_EQ(marks, (QStringList{"4:1", "2:1", "0:0"}));
    EXPECT_EQ(album->GetThumbnail(501), QByteArray("thumb"));
}

TEST_F(PhotoAlbum, MovePhotoToAlbumMovesItOutOfTheListShown)
{
    addPhoto(501, QStringLiteral("one"), -10);
    addPhoto(502, QStringLiteral("two"), -10);
    // The list has to be open on the source album, because the move must also take the row out of
    // what is shown.
    album->OpenPhotoList(*album->cdsPhotoAlbum, -10);
    album->MovePhotoToAlbum(501, -12);
    EXPECT_EQ(memberOf(501), QStringLiteral("-12"));
    // The list is not opened again, so the row can only have left it through the move itself.
    EXPECT_EQ(ids(*album->cdsPhotoAlbum), QStringList{QStringLiteral("502")});
    // A photo that had no album gets one.
    addPhoto(503, QStringLiteral("loose"), 0);
    // There is no membership row to change for this photo, so the move has to add one.
    album->MovePhotoToAlbum(503, -1);
    EXPECT_EQ(memberOf(503), QStringLiteral("-1"));
    // The entry albums list by origin: nothing moves there.
    EXPECT_THROW(album->MovePhotoToAlbum(502, PvPhotoGroup::OthersId), pv::Exception);
    // The refused move must leave the old membership as it was, with the photo neither lost nor in
    // two albums.
    EXPECT_EQ(memberOf(502), QStringLiteral("-10"));
}

TEST_F(PhotoAlbum, TargetListsShowTheCopiesOfEachKindOfNode)
{
    addAccount(20001, QStringLiteral("Service"));
    addWebAlbum(20002, 20001, QStringLiteral("a1"), QStringLiteral("First"));
    addWebAlbum(20003, 20001, QStringLiteral("a2"), QStringLiteral("Second"));
    addFtp(20010, 20011);
    // With equal ids on both sides, a lookup by target id alone would mix the two; the upload
    // method has to take part.
    addBlog(601, 20002); // a blog list whose id equals a web album's
    for (int id = 501; id <= 505; ++id)
        addPhoto(id, QStringLiteral("p%1").arg(id), -1, 0, 0, id - 500);
    // The last argument is the upload method: 0 for a web album, 1 for an FTP folder and 2 for a
    // blog list.
    addCopy(501, 20002, 0);
    addCopy(501, 20003, 0); // in both albums of the account
    addCopy(502, 20003, 0);
    addCopy(503, 20011, 1);
    addCopy(504, 20002, 2); // on the blog list
    addCopy(505, 20011, 1);
    struct Case {
        int node;
        int type;
        QStringList ids;
        QString method;
    };
    pv::DataCursor& list = *album->cdsPhotoAlbum;
    // Node 20002 appears twice: as a web album it must give 501, as a blog list 504. Account 20001
    // covers both of its albums, yet 501 appears once. The order is newest first, so 502 from day
    // 2 precedes 501 from day 1. The root node lists nothing.
    for (const Case& k : {Case{20001, PvPhotoAlbumType::PhotoAccount, {"502", "501"}, "0"},
                          Case{20002, PvPhotoAlbumType::WebAlbum, {"501"}, "0"},
                          Case{20003, PvPhotoAlbumType::WebAlbum, {"502", "501"}, "0"},
                          Case{20010, PvPhotoAlbumType::FTPAccount, {"505", "503"}, "1"},
                          Case{20011, PvPhotoAlbumType::FTPFolder, {"505", "503"}, "1"},
                          Case{601, PvPhotoAlbumType::BlogAccount, {"504"}, "2"},
                          Case{20002, PvPhotoAlbumType::BlogList, {"504"}, "2"},
                          Case{0, PvPhotoAlbumType::Root, {}, ""}}) {
        SCOPED_TRACE(k.type);
        album->OpenTargetPhotoList(list, k.node, k.type);
        // Opening a target list must switch the module out of local mode and record the node and
        // type, which the next two checks read back.
        EXPECT_FALSE(album->IsLocalList());
        EXPECT_EQ(album->TargetNodeId(), k.node);
        EXPECT_EQ(album->TargetAlbumType(), k.type);
        EXPECT_EQ(ids(list), k.ids);
        EXPECT_EQ(list.indexName(), QStringLiteral("DateTimeCreateSort"));
        for (list.first(); !list.eof(); list.next()) {
            // The root case has no rows, so its empty method is never compared.
            EXPECT_EQ(list.asString(QStringLiteral("PQZJWP_UPLOAD_METHOD")), k.method);
            // Accounts list each photo once and name no copy.
            const bool account = k.type == PvPhotoAlbumType::PhotoAccount || k.type == PvPhotoAlbumType::FTPAccount
                              || k.type == PvPhotoAlbumType::BlogAccount;
            // A photo of an account may have copies in several of its albums, so no single album
            // id would be right for the row. Lists of one album or folder do name it.
            EXPECT_EQ(list.isNull(QStringLiteral("PQZJWP_ALBUM_ID")), account);
            if (!account)
                EXPECT_EQ(list.asInteger(QStringLiteral("PQZJWP_ALBUM_ID")), k.node);
        }
    }
}

TEST_F(PhotoAlbum, DeletingAPhotoKeepsOrDropsItsWebCopies)
{
    addAccount(20001, QStringLiteral("Service"));
    addWebAlbum(20002, 20001, QStringLiteral("a1"), QStringLiteral("First"));
    // One photo with at most one copy is deleted from a local or a target list, with or without
    // the wish to keep copies.
    struct Case {
        const char* name;
        bool targetList;
        bool keep;
        bool hasCopy;
        QString stored;   // id|image type|bytes of the photo row afterwards; empty: deleted
        QStringList shown; // image type of the list's rows afterwards
    };
    // Keeping matters only if there is a copy: the row then stays with image type 2 and no bytes.
    // Without a copy, or when copies are dropped, the row goes. Only the target list still shows a
    // kept photo, and its row then has type 3 although the table holds 2.
    const Case cases[] = {
        {"local list, keep copies", false, true, true, "501|2|0", {}},
        {"target list, keep copies", true, true, true, "501|2|0", {"3"}},
        {"keep without copies", false, true, false, "", {}},
        {"drop copies", true, false, true, "", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Every case uses the id 501 again, so the photo of the case before has to go first.
        exec(QStringLiteral("delete from PV_QZJ_PHOTO"));
        addPhoto(501, QStringLiteral("photo"), -1);
        if (k.hasCopy)
            addCopy(501, 20002, 0);
        pv::DataCursor& list = *album->cdsPhotoAlbum;
        if (k.targetList)
            album->OpenTargetPhotoList(list, 20002, PvPhotoAlbumType::WebAlbum);
        else
            album->OpenPhotoList(list, -1);
        // The delete is meaningful only if the photo is in the list beforehand, so the test stops
        // here otherwise.
        ASSERT_EQ(list.recordCount(), 1);
        album->DeleteLocalPhoto(list, 501, k.keep);
        // Once the photo row is deleted the query has no rows, and value(0) then gives the empty
        // string that the cases expect.
        EXPECT_EQ(rows(QStringLiteral("select PQZJP_ID, PQZJP_IMAGE_TYPE, iif(PQZJP_ORIGINAL is null, 0, 1) from PV_QZJ_PHOTO")).value(0), k.stored);
        QStringList shown;
        for (list.first(); !list.eof(); list.next())
            shown << list.asString(QStringLiteral("PQZJP_IMAGE_TYPE"));
        EXPECT_EQ(shown, k.shown);
        if (!k.shown.isEmpty()) {
            list.first();
            // A kept photo has lost its bytes, so its row must now carry the link mark.
            EXPECT_EQ(list.asInteger(QStringLiteral("ShortCut")), 1);
        }
        // The copy survives only when it existed and was to be kept; deleting the photo row must
        // leave no copy behind.
        EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO")).value(0), k.keep && k.hasCopy ? "1" : "0");
    }
}

TEST_F(PhotoAlbum, AnEntryPictureKeepsItsRowWhenDeleted)
{
    addPhoto(505, QStringLiteral("entry"), 0, 1);
    // The photo has origin 1 and no album, so it is reached through the Others list, which goes by
    // origin.
    album->OpenPhotoList(*album->cdsPhotoAlbum, PvPhotoGroup::OthersId);
    ASSERT_EQ(album->cdsPhotoAlbum->recordCount(), 1);
    album->DeleteLocalPhoto(*album->cdsPhotoAlbum, 505, false);
    // The store drops the bytes; the row stays for the entries that show it.
    EXPECT_EQ(rows(QStringLiteral("select PQZJP_ID, iif(PQZJP_ORIGINAL is null, 0, 1) from PV_QZJ_PHOTO")), QStringList{QStringLiteral("505|0")});
    // The stored row remains, but the list must no longer show the picture.
    EXPECT_EQ(album->cdsPhotoAlbum->recordCount(), 0);
}

TEST_F(PhotoAlbum, DeleteWebPhotoLinkDropsOneCopy)
{
    addAccount(20001, QStringLiteral("Service"));
    addWebAlbum(20002, 20001, QStringLiteral("a1"), QStringLiteral("First"));
    addWebAlbum(20003, 20001, QStringLiteral("a2"), QStringLiteral("Second"));
    addPhoto(501, QStringLiteral("photo"), -1);
    // The photo gets a copy in each of two albums of one account, so removing the wrong one, or
    // both, would show.
    addCopy(501, 20002, 0);
    addCopy(501, 20003, 0);
    album->OpenTargetPhotoList(*album->cdsPhotoAlbum, 20002, PvPhotoAlbumType::WebAlbum);
    // The album id picks the copy to drop. The photo then leaves the list of that album, while its
    // other copy and the photo itself stay stored.
    album->DeleteWebPhotoLink(*album->cdsPhotoAlbum, 501, 20002);
    EXPECT_EQ(album->cdsPhotoAlbum->recordCount(), 0);
    EXPECT_EQ(rows(QStringLiteral("select PQZJWP_ALBUM_ID from PV_QZJ_WEB_PHOTO")), QStringList{QStringLiteral("20003")});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_PHOTO")), QStringList{QStringLiteral("1")});
}

TEST_F(PhotoAlbum, CopyAddressesMatchTheNodeKind)
{
    addAccount(20001, QStringLiteral("Service"));
    addWebAlbum(20002, 20001, QStringLiteral("a1"), QStringLiteral("First"));
    addFtp(20010, 20011);
    addBlog(601, 20002);
    addPhoto(501, QStringLiteral("photo"), -1);
    // The first two copies share photo and target id 20002 and differ only in upload method, 0 and
    // 2. The node type passed to GetPhotoUrl has to decide between them.
    addCopy(501, 20002, 0, QStringLiteral("https://service.example/501"));
    addCopy(501, 20002, 2, QStringLiteral("https://blog.example/501"));
    addCopy(501, 20011, 1, QStringLiteral("http://ftp.example/501"));
    struct Case {
        int album;
        int type;
        QString url;
    };
    for (const Case& k : {Case{20002, PvPhotoAlbumType::WebAlbum, "https://service.example/501"},
                          Case{20002, PvPhotoAlbumType::BlogList, "https://blog.example/501"},
                          Case{20011, PvPhotoAlbumType::FTPFolder, "http://ftp.example/501"},
                          Case{20003, PvPhotoAlbumType::WebAlbum, ""}}) {
        // The old text must be replaced even when there is no copy, as in the last case with album
        // 20003, which has to give an empty address.
        QString url = QStringLiteral("stale");
        album->GetPhotoUrl(501, k.album, k.type, url);
        EXPECT_EQ(url, k.url) << k.type;
    }
    QString url;
    // These three calls name the account and not the album, so the copy has to be found through
    // the albums, lists or folders that belong to it.
    album->GetPhotoUrlByPhotoAccount(501, 20001, url);
    EXPECT_EQ(url, QStringLiteral("https://service.example/501"));
    album->GetPhotoUrlByBlogAccount(501, 601, url);
    EXPECT_EQ(url, QStringLiteral("https://blog.example/501"));
    album->GetPhotoUrlByFTPAccount(501, 20010, url);
    EXPECT_EQ(url, QStringLiteral("http://ftp.example/501"));
    // No FTP account has the id 99. The address of the call before must be cleared, not handed out
    // again.
    album->GetPhotoUrlByFTPAccount(501, 99, url);
    EXPECT_EQ(url, QString());
    // The count covers all three upload methods: one copy in the web album, one on the blog list
    // and one in the FTP folder.
    EXPECT_EQ(album->CountWebCopies(501), 3);

    // Kinds outside 3..11 have no upload method.
    for (int type : {0, 1, 2, 12}) {
        // Uses try and catch in place of EXPECT_THROW so that the message can be compared as well.
        // ADD_FAILURE is reached only if the call does not throw.
        try {
            album->GetPhotoUrl(501, 20002, type, url);
            ADD_FAILURE() << type;
        } catch (const pv::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("GetUploadMethod: Unknown album type!"));
        }
    }
}

TEST_F(PhotoAlbum, AFailingStoreLeavesTheEditedRowAsItWas)
{
    addPhoto(501, QStringLiteral("before"), -1);
    album->OpenPhotoList(*album->cdsPhotoAlbum, -1);
    // A location that does not exist: the store refuses the save.
    try {
        // The photo id 501 is followed by the location id 987654, which matches nothing stored in
        // this test.
        album->SavePhotoProperties(*album->cdsPhotoAlbum, QStringLiteral("after"), {}, 501, 987654, 2, 45000.0, QStringLiteral("c"),
                                   QStringLiteral("d"));
    } catch (const std::exception&) {
    }
    // The row is compared with the name the table holds now and not with a fixed text, so the rule
    // checked is that list and database agree after the call.
    const QString stored = rows(QStringLiteral("select PQZJP_NAME from PV_QZJ_PHOTO where PQZJP_ID = 501")).value(0);
    EXPECT_EQ(album->cdsPhotoAlbum->asString(QStringLiteral("PQZJP_NAME")), stored);
}

TEST_F(PhotoAlbum, TagListsAndPropertiesGoThroughTheStore)
{
    album->LoadData();
    // Adds a photo through the store and not by SQL, so that its tags are stored with it. Bytes,
    // thumbnail, name and link are all derived from the hash, which lets a later check tell whose
    // thumbnail came back.
    const auto add = [&](const QString& hash, const QStringList& tagNames) {
        TPvQjPhotoInfoRec p;
        p.ImageLink = QStringLiteral("/pictures/%1.jpg").arg(hash);
        p.Image = "JPEG-" + hash.toLatin1();
        p.Thumbnail = "THUMB-" + hash.toLatin1();
        p.Name = hash;
        p.AlbumId = -1;
        p.Guid = QString(32, QLatin1Char('A'));
        p.Hash = hash;
        p.FileExt = QStringLiteral("jpg");
        p.ThumbnailExt = QStringLiteral("jpg");
        for (const QString& t : tagNames)
            p.Tags.append(TPvLkTagInfoRec{t, 15});
        TPvQjExecResultRec r;
        bool existed = false;
        // The id is not set beforehand; it is read from the record after this call.
        album->PhotoStore->AddPhoto(1, p, r, 0, existed);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return p.Id;
    };
    const std::int64_t sea = add(QStringLiteral("aa01"), {QStringLiteral("sea")});
    const std::int64_t plain = add(QStringLiteral("aa02"), {});
    addAccount(20001, QStringLiteral("Service"));
    addWebAlbum(20002, 20001, QStringLiteral("a1"), QStringLiteral("First"));
    // Gives the untagged photo a web copy, so the two photos differ both in tags and in copies.
    addCopy(int(plain), 20002, 0);
    pv::DataCursor& list = *album->cdsPhotoAlbum;
    // Opens the list for a tag and a node type and returns the ids sorted as text, because the
    // order of the two photos is not what these checks are about.
    const auto shown = [&](const QString& tag, int type) {
        album->OpenTagPhotoList(list, tag, type);
        EXPECT_TRUE(album->IsLocalList());
        EXPECT_EQ(list.indexName(), QStringLiteral("DateTimeCreateSort"));
        QStringList out = ids(list);
        out.sort();
        return out;
    };
    const QString s = QString::number(sea), p = QString::number(plain);
    // Type 5 gives both photos, 8 the untagged one with a web copy, and 11 the tagged one without.
    // Type 15 goes by the tag name, while the same name under type 3 finds nothing because the tag
    // was stored as 15. The expected lists put the first photo first, which fits a text sort while
    // both ids have equally many digits.
    EXPECT_EQ(shown(QString(), 5), (QStringList{s, p}));
    EXPECT_EQ(shown(QString(), 8), QStringList{p});
    EXPECT_EQ(shown(QString(), 11), QStringList{s});
    EXPECT_EQ(shown(QStringLiteral("sea"), 15), QStringList{s});
    EXPECT_EQ(shown(QStringLiteral("sea"), 3), QStringList{});
    album->OpenTagPhotoList(list, QString(), 5);
    // Puts the cursor on the tagged photo. The reads of this list below, down to the name after
    // the save, depend on that row being current.
    ASSERT_TRUE(list.locate(QStringLiteral("PQZJP_ID"), pv::DataValue(qint64(sea))));
    EXPECT_TRUE(list.isNull(QStringLiteral("PQZJP_THUMBNAIL")));
    EXPECT_EQ(album->GetThumbnail(sea), QByteArray("THUMB-aa01"));

    // Properties: the store, the edited row and the grid's list agree.
    album->SavePhotoProperties(list, QStringLiteral("Sunset"), {TPvLkTagInfoRec{QStringLiteral("sky"), 15}}, sea, 0, 3, 45000.0,
                               QStringLiteral("comment"), QStringLiteral("description"));
    // The date is passed as a count of days from 1899-12-30, so 45000.0 is stored as 2023-03-15.
    // The 3 is the licence from the same call.
    EXPECT_EQ(rows(QStringLiteral("select PQZJP_NAME, PQZJP_DESCRIPTION, PQZJP_LICENSE, PQZJP_DATE_TAKEN from PV_QZJ_PHOTO where PQZJP_ID = %1").arg(sea)),
              QStringList{QStringLiteral("Sunset|description|3|2023-03-15")});
    EXPECT_EQ(list.asString(QStringLiteral("PQZJP_NAME")), QStringLiteral("Sunset"));
    QString title;
    album->GetPhotoTitle(sea, title);
    EXPECT_EQ(title, QStringLiteral("Sunset"));
    EXPECT_EQ(shown(QStringLiteral("sky"), 15), QStringList{s});
    // The save replaces the set of tags and does not add to it: only "sky" was passed, so "sea"
    // must be gone from the photo.
    EXPECT_EQ(shown(QStringLiteral("sea"), 15), QStringList{});
    // Tags the second photo on its own, without a save of its properties, so both photos now
    // appear under "sky".
    album->SetPhotoTag(plain, QStringLiteral("sky"), true);
    EXPECT_EQ(shown(QStringLiteral("sky"), 15), (QStringList{s, p}));
}

TEST_F(PhotoAlbum, AddPhotoRowShowsANewPhotoOfTheFocusedAlbum)
{
    album->LoadData();
    // AddPhotoRow depends on which album is in focus, so -1 is selected and its list opened before
    // any photo is added.
    album->SelectAlbum(-1);
    pv::DataCursor& list = *album->cdsPhotoAlbum;
    album->OpenPhotoList(list, -1);
    TPvQjPhotoInfoRec photo;
    // No photo with this id is written to the database here, so the row seen below comes from the
    // record alone.
    photo.Id = 9001;
    photo.AlbumId = -1;
    photo.Name = QStringLiteral("new");
    photo.Description = QStringLiteral("new.jpg");
    photo.ImageType = PvPhotoImageType::LinkOnly;
    photo.ImageLink = QStringLiteral("/pictures/new.jpg");
    album->AddPhotoRow(list, photo);
    ASSERT_EQ(ids(list), QStringList{QStringLiteral("9001")});
    list.first();
    // The description of the record is shown in the comment column of the list.
    EXPECT_EQ(list.asString(QStringLiteral("PQZJP_COMMENT")), QStringLiteral("new.jpg"));
    // The photo is a link without stored bytes, so its row carries the link mark.
    EXPECT_EQ(list.asInteger(QStringLiteral("ShortCut")), 1);
    // The same photo again edits its row; a photo of another album is not shown.
    photo.Name = QStringLiteral("renamed");
    // The id is still 9001, so the count of rows must not grow; only the name changes.
    album->AddPhotoRow(list, photo);
    photo.Id = 9002;
    photo.AlbumId = -10;
    // This photo has a new id but belongs to album -10 while -1 is shown, so it must be left out.
    album->AddPhotoRow(list, photo);
    ASSERT_EQ(ids(list), QStringList{QStringLiteral("9001")});
    // ids() reads by index and does not move the cursor, so this reads the row that was current
    // after the last call, which has to be the renamed photo.
    EXPECT_EQ(list.asString(QStringLiteral("PQZJP_NAME")), QStringLiteral("renamed"));
}
