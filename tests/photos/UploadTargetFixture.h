/*
 * Fills the fixture's database with a fixed set of upload targets by plain SQL and gives the tests
 * helpers that turn tables and views into strings and id lists that are easy to compare. Setup
 * puts an article library on top of the base fixture and publishes it through the global
 * dmMyArticle, which teardown clears again. The add helpers write database rows and nothing else,
 * so a test sees them in the in-memory trees only after load or another refresh. storeTargets
 * inserts parents before their children and finishes with load.
 */
#pragma once
// Upload targets stored by the test through SQL on the fixture's database: photo-service accounts
// of services 1 to 5 with albums (one the default marker) and a group, two FTP accounts with folders
// (one the default marker), blog accounts with and without new media. The article library's blog
// data is loaded over the same database, as the program has it after sign-in.
#include "PhotosFixture.h"

#include "article_library/dmMyArticle.h"
#include "core/db/dmQessikDB.h"
#include "platform/data/DataCursor.h"

#include <QStringList>
#include <memory>

namespace photostest {

// Ids of the stored targets.
enum : int {
    // Ids differ across all kinds of target, because completeRow finds a row by Id alone and a
    // shared id would make its answer ambiguous.
    kFlickr = 20001, kYupoo = 20002, kPicasa = 20003, kBababian = 20004, kOtherService = 20005,
    kDefaultAlbum = 20011, kTrips = 20012, kFriendsGroup = 20021,
    kFTP = 20100, kFTPDefault = 20101, kFTPPics = 20102, kOtherFTP = 20110, kOtherFTPOld = 20111,
    kBlogHost = 20200, kMediaBlog = 20201, kRoads = 20211, kNotes = 20212,
    kPlainBlog = 20202, kPlainText = 20221, kEmptyBlog = 20203,
};

class UploadTargetModule : public PhotosModule {
protected:
    void SetUp() override
    {
        PhotosModule::SetUp();
        // A fatal assertion returns only from the function it is in, so a failed base setup would
        // otherwise carry on here without a usable database.
        if (HasFatalFailure())
            return;
        articles = std::make_unique<TdmMyArticle>();
        // The global is a plain pointer and articles stays the owner, so the two have to be set
        // and cleared together.
        dmMyArticle = articles.get();
    }
    void TearDown() override
    {
        // Runs first, while the article library and the database still exist.
        uitest::flushDeletes();
        // Cleared before the object is freed so that the global never points to a destroyed
        // library. The base teardown comes last because the library works on the base's database.
        dmMyArticle = nullptr;
        articles.reset();
        PhotosModule::TearDown();
    }

    // Fills the question marks from params in order and commits each statement at once, so every
    // insert stands by itself.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        db->Execute(sql, params);
        db->Commit();
    }
    // Gives one string per row, the trimmed cells joined by a space: 20211 and N become "20211 N".
    // A null cell turns into an empty text, so null and empty look alike here.
    QStringList select(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        for (const QVariantList& row : db->Select(sql, params)) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString().trimmed();
            out << cells.join(QLatin1Char(' '));
        }
        db->Commit();
        return out;
    }

    // The user name and the 1 are literals in the SQL, so the parameters skip them. The service
    // number goes to the host id column, and the homepage ends in the account's id.
    void addPhotoAccount(int id, const QString& name, int service)
    {
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_USERNAME, PQZJWPA_AUTH_METHOD, PQZJWPA_HOST_ID, "
                            "PQZJWPA_HOMEPAGE) values (?, ?, 'me', 1, ?, ?)"),
             {id, name, service, QStringLiteral("https://photos.example/%1").arg(id)});
    }
    // The server's album id is made from the row id, so 20012 is stored as "srv-20012" and a test
    // can foretell it.
    void addWebAlbum(int id, int account, const QString& name)
    {
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID, "
                            "PQZJWPAB_PERMALINK) values (?, ?, ?, ?, ?)"),
             {id, QStringLiteral("srv-%1").arg(id), name, account, QStringLiteral("https://photos.example/album/%1").arg(id)});
    }
    // Accounts differ in id and name alone; port, user, host and paths are the same for each.
    void addFTP(int id, const QString& name)
    {
        exec(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_ID, PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_HOSTNAME, PQZJF_REMOTE_PATH, "
                            "PQZJF_URL_LINK) values (?, ?, 21, 'user', 'ftp://127.0.0.1', '/www', 'http://pics.example/www')"),
             {id, name});
    }
    // The mark is stored as the letter Y or N, and no folder made here is a root.
    void addFolder(int id, int ftp, const QString& name, bool webAlbum)
    {
        exec(QStringLiteral("insert into PV_QZJ_FTP_DIR (PQZJFD_ID, PQZJFD_PQZJF_ID, PQZJFD_NAME, PQZJFD_IS_ROOT, PQZJFD_AS_WEB_ALBUM) "
                            "values (?, ?, ?, 'N', ?)"),
             {id, ftp, name, webAlbum ? QStringLiteral("Y") : QStringLiteral("N")});
    }
    // All accounts share one host row. The first call counts "0" and inserts it, later calls count
    // "1" and skip it, which avoids a second row with the same id.
    void addBlogAccount(int id, const QString& name, bool newMedia)
    {
        if (select(QStringLiteral("select count(*) from PV_QZJ_BLOG_HOST where PQZJBH_ID = ?"), {kBlogHost}) == QStringList{QStringLiteral("0")})
            exec(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_HOST_TYPE, "
                                "PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (?, 'Test host', '127.0.0.1', '/xmlrpc.php', 1, 1, 'NONE')"),
                 {kBlogHost});
        exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH, "
                            "PQZJBA_NEW_MEDIA, PQZJBA_BLOG_URL) values (?, ?, 'me', ?, '', ?, ?)"),
             {id, name, kBlogHost, newMedia ? QStringLiteral("Y") : QStringLiteral("N"), QStringLiteral("https://blog.example/%1").arg(id)});
    }
    // Each list gets '1' as its list id, so lists are told apart by row id and name.
    void addBlogList(int id, int account, const QString& name, bool webAlbum)
    {
        exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_URL, "
                            "PQZJBL_AS_WEB_ALBUM) values (?, ?, '1', ?, ?, ?)"),
             {id, name, account, QStringLiteral("https://blog.example/list/%1").arg(id), webAlbum ? QStringLiteral("Y") : QStringLiteral("N")});
    }

    // The whole set of targets described above, then the blog data and the targets loaded.
    void storeTargets()
    {
        addPhotoAccount(kFlickr, QStringLiteral("Flickr Me"), 1);
        addPhotoAccount(kYupoo, QStringLiteral("Yupoo Me"), 2);
        addPhotoAccount(kPicasa, QStringLiteral("Picasa Me"), 3);
        addPhotoAccount(kBababian, QStringLiteral("Bababian Me"), 4);
        addPhotoAccount(kOtherService, QStringLiteral("Photobucket Me"), 5);
        // The marker name is what the database holds; the trees show it as ":: Default ::" and
        // give it a type of its own.
        addWebAlbum(kDefaultAlbum, kFlickr, QStringLiteral("PV_LK_DEFAULT_ALBUM"));
        addWebAlbum(kTrips, kFlickr, QStringLiteral("Trips"));
        exec(QStringLiteral("insert into PV_QZJ_WEB_PHOTO_GROUP (PQZJWPG_ID, PQZJWPG_GROUP_ID, PQZJWPG_NAME, PQZJWPG_PQZJWPA_ID) "
                            "values (?, 'g1', 'Friends', ?)"),
             {kFriendsGroup, kYupoo});
        addFTP(kFTP, QStringLiteral("Home FTP"));
        addFolder(kFTPDefault, kFTP, QStringLiteral("PV_LK_DEFAULT_ALBUM"), true);
        addFolder(kFTPPics, kFTP, QStringLiteral("pics"), false);
        // The one folder of this account is off, which makes the whole account count as off.
        addFTP(kOtherFTP, QStringLiteral("Old FTP"));
        addFolder(kOtherFTPOld, kOtherFTP, QStringLiteral("old"), false);
        addBlogAccount(kMediaBlog, QStringLiteral("Media Blog"), true);
        addBlogList(kRoads, kMediaBlog, QStringLiteral("Roads"), true);
        addBlogList(kNotes, kMediaBlog, QStringLiteral("Notes"), false);
        // Its list is marked as a web album but the account takes no new media, so the tests can
        // show that the account's setting wins.
        addBlogAccount(kPlainBlog, QStringLiteral("Plain Blog"), false);
        addBlogList(kPlainText, kPlainBlog, QStringLiteral("Text"), true);
        // Takes new media but has no list, the opposite case to the plain blog.
        addBlogAccount(kEmptyBlog, QStringLiteral("Empty Blog"), true);
        load();
    }
    void load()
    {
        // The library is loaded first because the blog targets come from the data it holds.
        articles->Load();
        uploads->Refresh();
    }

    // One row of a table as "Name type config selection image" (null as "-").
    static QString cell(const pv::DataValue& v)
    {
        // Keeps null apart from an empty text or a zero.
        if (v.isNull())
            return QStringLiteral("-");
        return v.toString();
    }
    static QString flag(const pv::DataValue& v)
    {
        // Three states: null gives "-", true "Y" and false "N". Null is a real value for an
        // account with a configured child, so it must not read as "N".
        return v.isNull() ? QStringLiteral("-") : v.toBool() ? QStringLiteral("Y") : QStringLiteral("N");
    }
    // The complete tree's row of (id, type); empty when none.
    QString completeRow(int id)
    {
        const pv::DataTable& t = *uploads->OnlineAlbumCompleteTreeTable;
        // An id without a row gives an empty string, which lets a test expect "" for a target that
        // must be absent.
        const auto row = t.findRow(QStringLiteral("Id"), {id});
        if (!row)
            return {};
        const pv::DataRecord r = t.record(*row);
        // All six texts go into one arg call, which replaces the markers in one pass, so a name
        // that holds "%2" would not be filled in again.
        return QStringLiteral("%1|%2|%3|%4|%5|%6")
            .arg(r.asString(QStringLiteral("Name")), cell(r.value(QStringLiteral("AlbumType"))), flag(r.value(QStringLiteral("ConfigAsWebAlbum"))),
                 flag(r.value(QStringLiteral("Selection"))), cell(r.value(QStringLiteral("ImageIndex"))), cell(r.value(QStringLiteral("Pid"))));
    }
    // Ids of a cursor's view in its order.
    static QList<int> ids(const pv::DataCursor& c, const QString& field = QStringLiteral("Id"))
    {
        QList<int> out;
        const int f = c.fieldIndex(field);
        // Walks the rows the view shows, after its filter and in its order, and leaves the cursor
        // where it is.
        for (const pv::RowId row : c.viewRows())
            out << int(c.table().value(row, f).toInt());
        return out;
    }
    // Works on its own copy, so the caller's list keeps its order. The fixed nodes come first:
    // {-1, -2} gives {-2, -1}.
    static QList<int> sorted(QList<int> list)
    {
        std::sort(list.begin(), list.end());
        return list;
    }

    // Owner of the library that dmMyArticle points to between setup and teardown.
    std::unique_ptr<TdmMyArticle> articles;
};

} // namespace photostest
