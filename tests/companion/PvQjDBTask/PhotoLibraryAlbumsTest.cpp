// The online-album store: upload targets listed as accounts with their albums, folders and blog
// lists, and which folders and blog lists serve as web albums.
#include "PhotoLibraryTestSupport.h"

#include "companion/PvQjDBTask/IPvQjDBTaskOnlineStorage.h"

using namespace pvtest;

namespace {

// Seeds one web account with albums and a group, one FTP site with two folders, and two blog
// accounts with one list each. The tests compare the listing with these rows, so changing an id,
// name or flag here also changes their expected texts.
class PhotoLibraryAlbums : public PhotoLibraryFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the inserts below need the database it prepares.
        PhotoLibraryFixture::SetUp();
        // Mine has the lower id and is inserted first, yet the listing puts Alpha ahead of it, so
        // the seed can tell name order from id or insertion order.
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_HOMEPAGE, PQZJWPA_HOST_ID) "
                            "values (10001, 'Mine', 'http://photos.example/me', 3)"));
        // Alpha has no homepage and no albums: it must still be listed, with an empty permalink.
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_HOST_ID) values (10005, 'Alpha', 5)"));
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PERMALINK, "
                            "PQZJWPAB_PQZJWPA_ID, PQZJWPAB_TYPE) values (10003, 'a-2', 'Second', 'http://photos.example/a-2', 10001, 5)"));
        // This album is stored with type 4 and the one above with type 5; both are listed as type
        // 5. It also has no permalink, which comes out as an empty text.
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID, PQZJWPAB_TYPE) "
                            "values (10002, 'PV_LK_DEFAULT_ALBUM', 'PV_LK_DEFAULT_ALBUM', 10001, 4)"));
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_GROUP (PQZJWPG_ID, PQZJWPG_GROUP_ID, PQZJWPG_NAME, PQZJWPG_PQZJWPA_ID) "
                            "values (10004, 'g-1', 'Club', 10001)"));
        exec(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_HOSTNAME, PQZJF_URL_LINK) "
                            "values (10010, 'Site', 21, 'ftp.example', 'http://example.org/www')"));
        exec(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT, PQZJFD_AS_WEB_ALBUM) "
                            "values (10011, 10010, 'photos', 'N', 'Y')"));
        // The root folder starts with the flag off while its sibling starts with it on, so the
        // listing shows both states and the flag test can flip both.
        exec(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT, PQZJFD_AS_WEB_ALBUM) "
                            "values (10012, 10010, 'PV_LK_DEFAULT_ALBUM', 'Y', 'N')"));
        // The two accounts differ in PQZJBA_NEW_MEDIA: the one with Y is listed, the one with N is
        // left out.
        for (const auto& [id, name, media] : {std::tuple{10020, "Blog", "Y"}, std::tuple{10030, "Plain", "N"}}) {
            exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH, "
                                "PQZJBA_NEW_MEDIA, PQZJBA_BLOG_URL) values (?, ?, 'me', 0, 'H', ?, ?)"),
                 {id, QString::fromLatin1(name), QString::fromLatin1(media), QStringLiteral("https://blog.example/%1").arg(id)});
            // A list's id is its account's id plus one, so 10020 owns 10021 and 10030 owns 10031.
            // Both lists start flagged Y, so 10031 stays out of the listing because of its
            // account, not its own flag.
            exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_URL, PQZJBL_PQZJBA_ID, "
                                "PQZJBL_AS_WEB_ALBUM) values (?, 'Main', '1', ?, ?, 'Y')"),
                 {id + 1, QStringLiteral("https://blog.example/%1/main").arg(id), id});
        }
    }

    // Flattens each listed album into one text in the order id, parent id, type, name, server id,
    // permalink, host id, configured, so that a whole listing, order included, compares in one
    // step.
    QStringList listed()
    {
        TPvQjExecResultRec r;
        const auto albums = PvQjOnlineAlbumsOf(task);
        // EXPECT is used with a hand-written return because ASSERT macros work only in functions
        // that return void.
        EXPECT_TRUE(albums);
        if (!albums)
            return {};
        QStringList out;
        for (const TPvLkOnlineAlbumDataRec& a : albums->GetOnlineAlbums(r))
            out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                       .arg(a.Id)
                       .arg(a.Pid)
                       .arg(a.AlbumType)
                       .arg(a.Name, a.ServerAlbumId, a.Permalink)
                       .arg(a.HostId)
                       .arg(a.Configured);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return out;
    }
};

TEST_F(PhotoLibraryAlbums, AccountsComeEachWithItsTargets)
{
    // Top-level targets carry the parent id -1 and are followed directly by their children, which
    // carry the target's id. For the folders and the blog list the last field is the web-album
    // flag: 10011 was stored with Y and ends in 1, 10012 with N and ends in 0.
    EXPECT_EQ(listed(), (QStringList{
                            QStringLiteral("10005|-1|3|Alpha|||5|0"),
                            QStringLiteral("10001|-1|3|Mine||http://photos.example/me|3|0"),
                            QStringLiteral("10002|10001|5|PV_LK_DEFAULT_ALBUM|PV_LK_DEFAULT_ALBUM||0|1"),
                            QStringLiteral("10003|10001|5|Second|a-2|http://photos.example/a-2|0|1"),
                            QStringLiteral("10004|10001|6|Club|g-1||0|1"),
                            QStringLiteral("10010|-1|7|Site||http://example.org/www|0|0"),
                            QStringLiteral("10012|10010|9|PV_LK_DEFAULT_ALBUM|||0|0"),
                            QStringLiteral("10011|10010|9|photos|||0|1"),
                            QStringLiteral("10020|-1|10|Blog||https://blog.example/10020|0|0"),
                            QStringLiteral("10021|10020|11|Main||https://blog.example/10020/main|0|1"),
                        }));
}

TEST_F(PhotoLibraryAlbums, FoldersAndBlogListsAreSetToServeAsWebAlbums)
{
    const auto albums = PvQjOnlineAlbumsOf(task);
    ASSERT_TRUE(albums);
    struct Case {
        std::int32_t id;
        std::uint8_t type;
        bool flag;
        const char* message; // "" when stored
    };
    // The type picks the table to write: 99999 is reported as a missing folder under type 9 and as
    // a missing blog list under type 11. Types 8 and 9 both reach folders. Types 5 and 6 are
    // refused although the ids exist.
    const Case cases[] = {
        {10011, 9, false, ""},
        {10012, 8, true, ""},
        {10021, 11, false, ""},
        {10003, 5, false, "Only FTP folders and blog lists can be set to serve as web albums."},
        {10004, 6, false, "Only FTP folders and blog lists can be set to serve as web albums."},
        {99999, 9, true, "No FTP folder has the id 99999."},
        {99999, 11, true, "No blog list has the id 99999."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh result for each case keeps an earlier message from passing as the current one.
        TPvQjExecResultRec r;
        albums->SetUseAsWebAlbum(c.id, c.type, r, c.flag);
        // An empty message stands for success, so its first character decides whether a failure is
        // expected.
        EXPECT_EQ(r.Failed, *c.message != 0);
        EXPECT_EQ(r.Message, QString::fromLatin1(c.message));
    }
    // Both folders end opposite to their seeded flags, which proves that setting and clearing each
    // reached the table.
    EXPECT_EQ(rows(QStringLiteral("select PQZJFD_ID, PQZJFD_AS_WEB_ALBUM from PV_QZJ_FTP_DIR order by 1")),
              (QStringList{QStringLiteral("10011|N"), QStringLiteral("10012|Y")}));

    // The blog-list store sets the same flag.
    TPvQjExecResultRec r;
    // The cases above switched 10021 off, so switching it on here is a real change; 10031 goes the
    // other way.
    task->BlogList()->SetUseAsWebAlbum(10021, true, r);
    EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    task->BlogList()->SetUseAsWebAlbum(10031, false, r);
    EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    task->BlogList()->SetUseAsWebAlbum(4242, true, r);
    EXPECT_TRUE(r.Failed);
    // The refused id 4242 must not have created a row.
    EXPECT_EQ(rows(QStringLiteral("select PQZJBL_ID, PQZJBL_AS_WEB_ALBUM from PV_QZJ_BLOG_LIST order by 1")),
              (QStringList{QStringLiteral("10021|Y"), QStringLiteral("10031|N")}));
    // The listing follows the stored flag: the root folder's last field was 0 as seeded and is 1
    // now.
    EXPECT_TRUE(listed().contains(QStringLiteral("10012|10010|9|PV_LK_DEFAULT_ALBUM|||0|1")));
}

// The test empties just the three parent tables; albums, groups, folders and blog lists must not
// show up without their parents. An empty result counts as success here because listed() itself
// records a failed call.
TEST_F(PhotoLibraryAlbums, NoTargetsListNothing)
{
    exec(QStringLiteral("delete from PV_QZJ_WEB_PHOTO_ACC"));
    exec(QStringLiteral("delete from PV_QZJ_FTP"));
    exec(QStringLiteral("delete from PV_QZJ_BLOG_ACCOUNT"));
    EXPECT_TRUE(listed().isEmpty());
}

} // namespace
