/*
 * Runs the blogging data module against a real temporary database: its in-memory host and blog
 * list rows, its post look-ups, its writes and its observers. The fixture signs in, seeds and
 * commits known records, then points the global dmQessikDB at its own database, which is where the
 * module looks for one. A test calls the module and checks the outcome with plain SQL on the same
 * connection, or on a second one where a commit has to be proved. Both dmQessikDB and the static
 * hooks outlive a single test, so they are reset around each case.
 */
#include "blog_accounts/dmBloggingDB.h"
#include "core/db/DbTestSupport.h"
#include "platform/data/DataCursor.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <map>
#include <string>

using pvtest::queryRows;

namespace {

// The hosts, accounts, blog lists, entries and post records the cases below read.
class BloggingDB : public ::testing::Test {
protected:
    // Order matters here: the file is prepared by path before SignIn opens it, and the rows go in
    // parent first, so that hosts exist before their accounts, accounts before blog lists, and
    // lists and entries before posts.
    void SetUp() override
    {
        pvtest::addUnfiledCollection(file.path());
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        // A borrowed pointer: db keeps the ownership, so a test may null this global to play "no
        // database" while the connection itself stays open.
        dmQessikDB = db.get();
        host(9101, QStringLiteral("Plain host"), 1, QStringLiteral("https://plain.example/"));
        host(9102, QStringLiteral("Busy host"), 2, QStringLiteral("https://busy.example/"));
        host(9103, QStringLiteral("Single host"), 3, QString());
        // Accounts 9201 to 9203 go to host 9102 and 9204 goes to 9103, which gives the counts 0, 3
        // and 1 that the host test expects for 9101 to 9103.
        for (int i = 0; i < 3; ++i)
            account(9201 + i, 9102);
        account(9204, 9103);
        blogList(9301, 9201, QStringLiteral("Roads"), QStringLiteral("https://roads.example/"));
        blogList(9302, 9201, QStringLiteral("Rivers"), QStringLiteral("https://rivers.example/"));
        entry(9401, QStringLiteral("Tom & Jerry's <day>"));
        entry(9402, QStringLiteral("Second"));
        // 9501 published with its own address, 9502 published without one, 9503 never published.
        post(9501, 9401, 9301, QStringLiteral("srv-1"), QStringLiteral("https://roads.example/p/1"), 3);
        post(9502, 9402, 9301, QStringLiteral("srv-2"), QVariant(), 3);
        post(9503, 9401, 9302, QVariant(), QVariant(), -1);
        // Committed so that a rollback caused by a test undoes that test's own changes and leaves
        // these records in place.
        db->Commit();
        TdmBloggingDB::Hooks() = {};
    }
    void TearDown() override
    {
        // The hooks are static and the tests' lambdas capture their locals by reference. Those
        // locals are gone by now, so a hook left here would be called with dangling references by
        // the next test.
        TdmBloggingDB::Hooks() = {};
        // Cleared before db is destroyed with the fixture, otherwise the global would point at a
        // dead object.
        dmQessikDB = nullptr;
        if (db)
            db->CloseDatabase();
    }

    // An empty url is stored as null rather than as an empty text, so host 9103 shows how a
    // missing address reads back. The GUID is the id padded to 32 characters: 28 zeros followed by
    // 9101, for example.
    void host(int id, const QString& name, int type, const QString& url)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_URL, PQZJBH_HOST_NAME, PQZJBH_HOST_PORT, "
                                   "PQZJBH_END_POINT, PQZJBH_HOST_TYPE, PQZJBH_HOST_GUID, PQZJBH_PQZJBE_ID) values (?, ?, ?, ?, 443, ?, ?, ?, 1)"),
                    {id, name, url.isEmpty() ? QVariant() : QVariant(url), QStringLiteral("h%1.example").arg(id), QStringLiteral("/xmlrpc"),
                     type, QString::number(id).rightJustified(32, QLatin1Char('0'))});
    }
    void account(int id, int hostId)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                   "values (?, ?, 'me', ?, '')"),
                    {id, QStringLiteral("Account %1").arg(id), hostId});
    }
    // The list id on the blog's side is derived from the row id, 9302 giving "list-9302", so a
    // test can tell the two apart and knows what to expect.
    void blogList(int id, int accountId, const QString& name, const QString& url)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_URL, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                   "values (?, ?, ?, ?, ?, 1)"),
                    {id, name, url, QStringLiteral("list-%1").arg(id), accountId});
    }
    void entry(int id, const QString& title)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
                                   "values (?, ?, 0, ?, -2)"),
                    {id, title, QString::number(id).rightJustified(32, QLatin1Char('0'))});
    }
    // An empty QVariant is stored as null. A post that was not published has no server id, no
    // address and status -1, the same state ResetPostProperty returns a post to.
    void post(int id, int articleId, int blogListId, const QVariant& serverId, const QVariant& permalink, int status)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, PQZJPP_GUID, "
                                   "PQZJPP_PERMALINK, PQZJPP_POST_STATUS, PQZJPP_TYPE) values (?, ?, ?, ?, ?, ?, ?, 0)"),
                    {id, articleId, blogListId, serverId, QString::number(id).rightJustified(32, QLatin1Char('0')), permalink, status});
    }
    // Reads over the module's own connection, so changes not yet committed show up too. Each row
    // becomes one string with its columns joined by a bar, such as "3|Roads".
    QStringList rows(const QString& sql) { return queryRows(db->connectionName(), sql); }

    // Members are destroyed in reverse order, so the file object has to be declared before db to
    // outlive the data module that holds the database open.
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    TdmBloggingDB data;
};

// Counts the notifications a cursor's views would get.
struct ViewCounter : pv::DataCursorListener {
    // Notifications about single rows and about the whole view are counted apart, because a load
    // is expected to raise the second kind and none of the first.
    int rowCalls = 0, viewCalls = 0;
    void rowInserted(int, pv::RowId) override { ++rowCalls; }
    void rowRemoved(int, pv::RowId) override { ++rowCalls; }
    void rowMoved(int, int, pv::RowId) override { ++rowCalls; }
    void rowChanged(int, pv::RowId) override { ++rowCalls; }
    void viewChanged(bool, const std::vector<pv::RowId>&) override { ++viewCalls; }
};

// TotalAccount is the number of accounts on the host, Registered is true once that number is above
// zero, and the filtered cursor keeps the hosts whose type is above 1.
TEST_F(BloggingDB, HostsCarryTheirAccountCountsAndTheFilteredCursorOnlyTheLaterTypes)
{
    ViewCounter views;
    // The listener is a local object, so it is detached again before the checks. That also keeps
    // the later edit out of the counts.
    data.cdsBlogHostCursor->addListener(&views);
    data.LoadData();
    data.LoadBlogHosts(); // a reload replaces the rows
    data.cdsBlogHostCursor->removeListener(&views);
    // One repaint per load, never one per row.
    EXPECT_EQ(views.rowCalls, 0);
    // LoadData loads the hosts as well, so together with the explicit LoadBlogHosts there are two
    // loads and two view changes.
    EXPECT_EQ(views.viewCalls, 2);

    struct Case {
        int id;
        int total;
        bool registered;
        bool filtered;
        const char* url;
    };
    // Host 9101 has type 1 and no accounts, so it is unregistered and filtered out. Hosts 9102 and
    // 9103 have types 2 and 3 and pass the filter. The null address of 9103 reads as an empty
    // text.
    const Case cases[] = {
        {9101, 0, false, false, "https://plain.example/"},
        {9102, 3, true, true, "https://busy.example/"},
        {9103, 1, true, true, ""},
    };
    pv::DataCursor& hosts = *data.cdsBlogHostCursor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // locate also moves the cursor, and the reads below take the current row. Without the
        // assertion a failed search would compare the values of some other host.
        ASSERT_TRUE(hosts.locate(QStringLiteral("PQZJBH_ID"), c.id));
        EXPECT_EQ(hosts.asInteger(QStringLiteral("TotalAccount")), c.total);
        EXPECT_EQ(hosts.asBoolean(QStringLiteral("Registered")), c.registered);
        EXPECT_EQ(hosts.asString(QStringLiteral("HostURL")), QString::fromLatin1(c.url));
        EXPECT_EQ(hosts.asInteger(QStringLiteral("PQZJBH_HOST_PORT")), 443);
        EXPECT_EQ(data.cdsBlogHostFiltered->locate(QStringLiteral("PQZJBH_ID"), c.id), c.filtered);
        // The other cursors see every row.
        EXPECT_TRUE(data.cdsBlogHostClone->locate(QStringLiteral("PQZJBH_ID"), c.id));
        EXPECT_TRUE(data.cdsBlogHostShow->locate(QStringLiteral("PQZJBH_ID"), c.id));
    }
    EXPECT_EQ(data.cdsBlogHostFiltered->filter(), QStringLiteral("PQZJBH_HOST_TYPE > 1"));

    // Every host, the built-in ones included, counts exactly its own accounts, and each appears once.
    const QStringList stored = rows(QStringLiteral("select h.PQZJBH_ID, (select count(*) from PV_QZJ_BLOG_ACCOUNT a "
                                                   "where a.PQZJBA_PQZJBH_ID = h.PQZJBH_ID) from PV_QZJ_BLOG_HOST h order by 1"));
    QStringList loaded;
    for (hosts.first(); !hosts.eof(); hosts.next())
        loaded << QStringLiteral("%1|%2").arg(hosts.asInteger(QStringLiteral("PQZJBH_ID"))).arg(hosts.asInteger(QStringLiteral("TotalAccount")));
    // Both sides are sorted as text, because the query orders by number: 2 comes before 10 there,
    // while "10|0" comes before "2|0" as text.
    loaded.sort();
    QStringList expected = stored;
    expected.sort();
    EXPECT_EQ(loaded, expected);

    // A change through one cursor is seen by the others: they share the rows.
    ASSERT_TRUE(hosts.locate(QStringLiteral("PQZJBH_ID"), 9101));
    // Type 5 lifts host 9101 over the filter's limit of 1. The filtered cursor finds it without a
    // reload, so its filter is applied to the row's present value.
    hosts.edit();
    hosts.setValue(QStringLiteral("PQZJBH_HOST_TYPE"), 5);
    hosts.post();
    EXPECT_TRUE(data.cdsBlogHostFiltered->locate(QStringLiteral("PQZJBH_ID"), 9101));
}

// The connection stays open and just the global pointer is cleared. LoadData must then leave both
// data sets empty without raising an error, and it still counts as a load.
TEST_F(BloggingDB, HostsStayEmptyWithoutAnOpenDatabase)
{
    dmQessikDB = nullptr;
    data.LoadData();
    EXPECT_EQ(data.cdsBlogHost->rowCount(), 0);
    EXPECT_EQ(data.cdsBlogList->rowCount(), 0);
    EXPECT_EQ(data.LoadCount, 1);
}

TEST_F(BloggingDB, PostLookupsAnswerForPublishedUnpublishedAndMissingPosts)
{
    QList<int> askedLists;
    // Answers for list 9301 alone and records each request, so the test sees both the fallback
    // address and which posts needed one.
    TdmBloggingDB::Hooks().GetBlogListPermalink = [&](int blogListId) {
        askedLists << blogListId;
        return blogListId == 9301 ? QStringLiteral("https://roads.example/") : QString();
    };
    struct Case {
        int id;
        const char* permalink;
        int blogList;
        int article;
        const char* serverId;
        const char* title;
    };
    // Post 9502 has no address and gets its list's. Post 9503 asks for list 9302 too, but the hook
    // has nothing for it, so the result is empty. Post 9999 has no list to ask about and yields
    // zeros and empty texts.
    const Case cases[] = {
        {9501, "https://roads.example/p/1", 9301, 9401, "srv-1", "Tom & Jerry's <day>"},
        {9502, "https://roads.example/", 9301, 9402, "srv-2", "Second"}, // the blog list's address
        {9503, "", 9302, 9401, "", "Tom & Jerry's <day>"},               // never published
        {9999, "", 0, 0, "", ""},                                       // no such post
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(data.GetPostPermalink(c.id), QString::fromUtf8(c.permalink));
        EXPECT_EQ(data.GetPostBlogListId(c.id), c.blogList);
        // The outputs start with values no case expects, here -1 and below "stale" and 9. A
        // look-up that left them untouched for a missing post would fail instead of passing by
        // luck.
        int article = -1, list = -1;
        data.GetPostArticleAndBlogList(c.id, article, list);
        EXPECT_EQ(article, c.article);
        EXPECT_EQ(list, c.blogList);
        QString title = QStringLiteral("stale");
        data.GetPostArticleTitle(c.id, title);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        int infoList = -1, infoArticle = -1;
        std::uint8_t type = 9;
        QString infoTitle = QStringLiteral("stale"), serverId = QStringLiteral("stale");
        data.GetPostPropertyInfo(c.id, infoList, infoArticle, type, infoTitle, serverId);
        EXPECT_EQ(infoList, c.blogList);
        EXPECT_EQ(infoArticle, c.article);
        EXPECT_EQ(type, 0);
        EXPECT_EQ(infoTitle, QString::fromUtf8(c.title));
        EXPECT_EQ(serverId, QString::fromUtf8(c.serverId));
        // A missing post gives 0 here. An error is raised when the query itself cannot run, which
        // the next test covers.
        EXPECT_EQ(data.GetPostArticleId(c.id), c.article);
    }
    // Only the post without its own address asked for its blog list's.
    EXPECT_EQ(askedLists, (QList<int>{9301, 9302}));
}

// With the database closed but dmQessikDB still set, the look-up fails inside the query. The
// caller must get a pv::Exception with the module's own text, not the database's.
TEST_F(BloggingDB, ArticleIdOfAPostRaisesItsOwnMessageWhenItCannotBeRead)
{
    db->CloseDatabase();
    try {
        data.GetPostArticleId(9501);
        FAIL() << "no exception";
    } catch (const pv::Exception& e) {
        // The text is compared character by character, so any change of the message in the module
        // has to be made here as well.
        EXPECT_EQ(e.message(), QStringLiteral("Error gettting post id and blog id"));
    }
}

TEST_F(BloggingDB, PostWritesStoreTheirValuesAndTellMyArticles)
{
    // Both hooks write to one log, so the comparisons below check the order of the calls as well
    // as their arguments.
    std::vector<std::string> told;
    TdmBloggingDB::Hooks().RefreshMyArticles = [&](bool send) { told.push_back(send ? "sent" : "posted"); };
    TdmBloggingDB::Hooks().RefreshCommentStatistic = [&](int id) { told.push_back("comments " + std::to_string(id)); };

    data.SetPostStatus(9502, 7);
    EXPECT_EQ(rows(QStringLiteral("select PQZJPP_POST_STATUS from PV_QZJ_POST_PROPERTY where PQZJPP_ID = 9502")), QStringList{"7"});
    EXPECT_EQ(told, (std::vector<std::string>{"posted"}));

    told.clear();
    // Resetting clears the server id and sets the status to -1. It reports "sent" first and then
    // asks for the comment figures of the post's blog list, 9301, not of the post.
    data.ResetPostProperty(9501);
    EXPECT_EQ(rows(QStringLiteral("select coalesce(PQZJPP_POST_ID, 'null'), PQZJPP_POST_STATUS from PV_QZJ_POST_PROPERTY where PQZJPP_ID = 9501")),
              QStringList{"null|-1"});
    EXPECT_EQ(told, (std::vector<std::string>{"sent", "comments 9301"}));

    told.clear();
    // The post is named by its article and blog list together. 9402 with 9301 matches post 9502
    // alone: 9501 is in the same list but belongs to article 9401, so it stays.
    data.DeletePostProperty(9402, 9301);
    EXPECT_EQ(rows(QStringLiteral("select PQZJPP_ID from PV_QZJ_POST_PROPERTY where PQZJPP_ID between 9501 and 9503 order by 1")),
              (QStringList{"9501", "9503"}));
    EXPECT_EQ(told, (std::vector<std::string>{"sent"}));
    EXPECT_FALSE(db->InTransaction()); // each write committed

    // What was written is what another connection reads.
    EXPECT_EQ(pvtest::queryRowsOfFile(file.path(), QStringLiteral("select count(*) from PV_QZJ_POST_PROPERTY where PQZJPP_ID = 9502")),
              QStringList{"0"});
}

TEST_F(BloggingDB, AResetPostKeepsNothingOfItsServerId)
{
    // The fixture leaves the hash column unset, so it is filled here first. Otherwise the check
    // for null after the reset would hold without the reset doing anything.
    db->Execute(QStringLiteral("update PV_QZJ_POST_PROPERTY set PQZJPP_POST_ID_HASH = ? where PQZJPP_ID = 9501"),
                {QString::fromLatin1(QCryptographicHash::hash("srv-1", QCryptographicHash::Sha1).toHex())});
    db->Commit();
    data.ResetPostProperty(9501);
    // Joining a null with || makes the whole result null in SQL, so each column passes through
    // coalesce first. It also keeps a null apart from an empty text.
    EXPECT_EQ(rows(QStringLiteral("select coalesce(PQZJPP_POST_ID, 'null') || '|' || coalesce(PQZJPP_POST_ID_HASH, 'null') "
                                  "from PV_QZJ_POST_PROPERTY where PQZJPP_ID = 9501")),
              QStringList{"null|null"});
}

// Two database rules make the writes fail: a status of 100 or more, and the blog list name
// "refused". Each failure has to reach the caller, end the shared transaction and leave the hook
// uncalled.
TEST_F(BloggingDB, AFailedWriteRollsTheSharedTransactionBackAndTellsNoOne)
{
    // A rule the write below breaks; set up while the file is not in use.
    db->CloseDatabase();
    // executeOnFile returns the error text, so an empty result means the statement went through.
    ASSERT_EQ(pvtest::executeOnFile(file.path(), QStringLiteral("alter table PV_QZJ_POST_PROPERTY add constraint CK_TEST_STATUS "
                                                                "check (PQZJPP_POST_STATUS < 100)")),
              QString());
    ASSERT_EQ(pvtest::executeOnFile(file.path(), QStringLiteral("alter table PV_QZJ_BLOG_LIST add constraint CK_TEST_NAME "
                                                                "check (PQZJBL_NAME <> 'refused')")),
              QString());
    // Signing in again reuses the same data module object, so dmQessikDB needs no new assignment.
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    int told = 0;
    TdmBloggingDB::Hooks().RefreshMyArticles = [&](bool) { ++told; };
    // The second case edits a row of the in-memory blog lists, so they have to be loaded before
    // the loop.
    data.LoadBlogLists();

    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"status", [&] { data.SetPostStatus(9501, 200); }},
        {"blog list", [&] {
             ASSERT_TRUE(data.cdsBlogListCursor->locate(QStringLiteral("PQZJBL_ID"), 9301));
             data.cdsBlogListCursor->edit();
             data.cdsBlogListCursor->setValue(QStringLiteral("PQZJBL_NAME"), QStringLiteral("refused"));
             // post changes just the in-memory row. The database refuses the name later, when
             // SaveBlogList writes the row to the table.
             data.cdsBlogListCursor->post();
             data.SaveBlogList(*data.cdsBlogListCursor, 9301);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An unsaved change of the same transaction goes with it.
        db->Execute(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_ARTICLE_TITLE = 'changed' where PQZJAR_ID = 9402"));
        EXPECT_ANY_THROW(c.write());
        EXPECT_FALSE(db->InTransaction());
        EXPECT_EQ(rows(QStringLiteral("select PQZJAR_ARTICLE_TITLE from PV_QZJ_ARTICLE where PQZJAR_ID = 9402")), QStringList{"Second"});
    }
    // Reads the post and its list in one row: status 3 and the name "Roads" are the seeded values,
    // so neither refused write left a trace.
    EXPECT_EQ(rows(QStringLiteral("select PQZJPP_POST_STATUS, PQZJBL_NAME from PV_QZJ_POST_PROPERTY, PV_QZJ_BLOG_LIST "
                                  "where PQZJPP_PQZJBL_ID = PQZJBL_ID and PQZJPP_ID = 9501")),
              QStringList{"3|Roads"});
    EXPECT_EQ(told, 0);
}

TEST_F(BloggingDB, BlogListsComeFromTheStoreAndARowIsWrittenBack)
{
    TPvQjExecResultRec result;
    TPvLkBlogListStorageRec photos;
    photos.Id = 77;
    photos.Type = 11;
    // With 0 as its second argument this fills the photo storage columns. The checks below find 77
    // and 11 there, while the video storage id still reads 0.
    db->DBTask()->BlogList()->SaveStorageTarget(9302, 0, photos, result);
    ASSERT_FALSE(result.Failed) << result.Message.toStdString();
    data.LoadBlogLists();

    pv::DataCursor& lists = *data.cdsBlogListCursor;
    ASSERT_TRUE(lists.locate(QStringLiteral("PQZJBL_ID"), 9302));
    EXPECT_EQ(lists.asInteger(QStringLiteral("PQZJBL_PQZJBA_ID")), 9201);
    EXPECT_EQ(lists.asString(QStringLiteral("PQZJBL_NAME")), QStringLiteral("Rivers"));
    EXPECT_EQ(lists.asString(QStringLiteral("PQZJBL_LIST_ID")), QStringLiteral("list-9302"));
    EXPECT_EQ(lists.asString(QStringLiteral("BlogURLInString")), QStringLiteral("https://rivers.example/"));
    EXPECT_EQ(lists.asInteger(QStringLiteral("PQZJBL_PHOTO_STORAGE_ID")), 77);
    EXPECT_EQ(lists.asInteger(QStringLiteral("PQZJBL_PHOTO_STORAGE_TYPE")), 11);
    EXPECT_EQ(lists.asInteger(QStringLiteral("PQZJBL_VIDEO_STORAGE_ID")), 0);
    const int loaded = data.cdsBlogList->rowCount();
    // The table is counted rather than compared with a fixed number, so the test does not depend
    // on which lists a new database already holds.
    EXPECT_EQ(QString::number(loaded), rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_LIST")).value(0));

    // Texts of any kind go in as values, never as part of the statement.
    const QString name = QStringLiteral("Ä & < ' \" ; --");
    lists.edit();
    lists.setValue(QStringLiteral("PQZJBL_NAME"), name);
    lists.setValue(QStringLiteral("PQZJBL_URL"), QStringLiteral("https://rivers.example/new?a=1&b='2'"));
    lists.setValue(QStringLiteral("PQZJBL_LIST_ID"), QStringLiteral("x'y"));
    // Moves the list from account 9201 to 9202, so the write-back is shown to cover the owning
    // account as well as the texts.
    lists.setValue(QStringLiteral("PQZJBL_PQZJBA_ID"), 9202);
    lists.post();
    // The cursor must stand on the row to be written: its values are taken from there, and the id
    // names the table row. The method commits by itself, as the next check shows.
    data.SaveBlogList(lists, 9302);
    EXPECT_FALSE(db->InTransaction());
    data.LoadBlogLists();
    EXPECT_EQ(data.cdsBlogList->rowCount(), loaded); // reloaded, not added to
    ASSERT_TRUE(lists.locate(QStringLiteral("PQZJBL_ID"), 9302));
    EXPECT_EQ(lists.asString(QStringLiteral("PQZJBL_NAME")), name);
    EXPECT_EQ(lists.asString(QStringLiteral("PQZJBL_URL")), QStringLiteral("https://rivers.example/new?a=1&b='2'"));
    EXPECT_EQ(lists.asString(QStringLiteral("PQZJBL_LIST_ID")), QStringLiteral("x'y"));
    EXPECT_EQ(lists.asInteger(QStringLiteral("PQZJBL_PQZJBA_ID")), 9202);
    // The neighbouring list 9301 keeps its name, which shows that the update was limited to the
    // given id.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_LIST where PQZJBL_ID = 9301 and PQZJBL_NAME = 'Roads'")), QStringList{"1"});

    // Without the database-task library the rows stay as they were.
    db->CloseDatabase();
    dmQessikDB = nullptr;
    // LoadBlogLists must find out that there is no database before it clears anything, otherwise
    // the rows already loaded would be lost.
    data.LoadBlogLists();
    EXPECT_EQ(data.cdsBlogList->rowCount(), loaded);
}

// After an account is removed, the reload calls the three hooks first and the observers last, so
// an observer that reads the data from its event meets the new state.
TEST_F(BloggingDB, ObserversAreHeldOnceAndToldAfterAnAccountWentInAttachOrder)
{
    std::vector<std::string> log;
    TPvLkBloggingDBHooks& hooks = TdmBloggingDB::Hooks();
    hooks.LoadBlogListCategories = [&] { log.push_back("categories"); };
    hooks.RemoveBlogTemplates = [&](int id) { log.push_back("templates " + std::to_string(id)); };
    hooks.LoadUploadTargets = [&] { log.push_back("upload targets"); };
    TPvLkBlogObserver first, second, never, silent;
    first.OnUpdate = [&](int id) { log.push_back("first " + std::to_string(id)); };
    second.OnUpdate = [&](int id) { log.push_back("second " + std::to_string(id)); };
    never.OnUpdate = [&](int id) { log.push_back("never " + std::to_string(id)); };
    data.AddBlogObserver(&first);
    data.AddBlogObserver(&second);
    data.AddBlogObserver(&first); // already there
    data.AddBlogObserver(&silent); // no event: nothing happens
    data.RemoveBlogObserver(&never); // not there
    // first, second and silent make three. The repeated first is not held twice, and removing
    // never, which was not attached, changes nothing.
    EXPECT_EQ(data.Subject().Count(), 3);

    data.LoadData();
    // The account is deleted directly in the database, so the call below has just the refresh and
    // the notifications to do.
    db->Execute(QStringLiteral("delete from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = 9201"));
    db->Commit();
    // The id is passed on as given. 7 matches no seeded account, so finding it in the log shows
    // that it comes from this argument. The log is not cleared after LoadData, so a hook called
    // from there would show up too.
    data.ReloadAfterAccountRemoval(7);
    EXPECT_EQ(log, (std::vector<std::string>{"categories", "templates 7", "upload targets", "first 7", "second 7"}));
    // The account's blog lists are gone from the data.
    EXPECT_FALSE(data.cdsBlogListCursor->locate(QStringLiteral("PQZJBL_ID"), 9301));

    log.clear();
    data.RemoveBlogObserver(&first);
    data.Subject().Notify(3);
    EXPECT_EQ(log, (std::vector<std::string>{"second 3"}));
}

// Guards the notification loop against changes made from inside it. The first observer removes
// itself and the second while being told, so the second must not be called any more, even though
// it was attached when Notify began.
TEST_F(BloggingDB, AnObserverMayLeaveWhileItIsTold)
{
    TPvLkBlogObserver first, second;
    std::vector<int> told;
    first.OnUpdate = [&](int id) {
        told.push_back(id);
        data.RemoveBlogObserver(&first);
        data.RemoveBlogObserver(&second);
    };
    // Logs the negated id, so a wrong call would be easy to recognise: the log would read 5, -5.
    second.OnUpdate = [&](int id) { told.push_back(-id); };
    data.AddBlogObserver(&first);
    data.AddBlogObserver(&second);
    data.Subject().Notify(5);
    EXPECT_EQ(told, std::vector<int>{5});
    EXPECT_EQ(data.Subject().Count(), 0);
}

TEST_F(BloggingDB, OutboxCopyLosesOnlyTheNamedPostAndPingsAreAccepted)
{
    // The values are post, article and blog list id in column order, which is why column 0 is read
    // as the post id at the end.
    data.cdsOutboxPostClone->appendRow({9501, 9401, 9301});
    data.cdsOutboxPostClone->appendRow({9502, 9402, 9301});
    // An id that is not in the copy must leave both rows alone.
    data.RemoveOutboxClonePost(9999);
    EXPECT_EQ(data.cdsOutboxPostClone->rowCount(), 2);
    data.RemoveOutboxClonePost(9502);
    ASSERT_EQ(data.cdsOutboxPostClone->rowCount(), 1);
    EXPECT_EQ(data.cdsOutboxPostClone->value(data.cdsOutboxPostClone->rowIds().front(), 0).toInt(), 9501);

    const QStringList before = rows(QStringLiteral("select PQZJPP_ID, coalesce(PQZJPP_USE_FOR_PING, '-') from PV_QZJ_POST_PROPERTY order by 1"));
    data.SetBlogListPing(9401, 9301, true);
    EXPECT_EQ(rows(QStringLiteral("select PQZJPP_ID, coalesce(PQZJPP_USE_FOR_PING, '-') from PV_QZJ_POST_PROPERTY order by 1")), before);
}

TEST_F(BloggingDB, ArticleBlogListNodeComesFromTheArticleStore)
{
    // An article without a stored ping list gives 0, the same answer as for a missing data module
    // at the end of this test.
    EXPECT_EQ(data.GetArticleBlogListNode(9401), 0);
    db->Execute(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_PING_BLOG_LIST = 9302 where PQZJAR_ID = 9401"));
    db->Commit();
    EXPECT_EQ(data.GetArticleBlogListNode(9401), 9302);
    EXPECT_EQ(data.GetArticleBlogListNode(9402), 0);
    // The article still has 9302 stored, so the 0 below comes from the missing module and not from
    // the data.
    dmQessikDB = nullptr;
    EXPECT_EQ(data.GetArticleBlogListNode(9401), 0);
}

TEST_F(BloggingDB, FeedHostListsGetTheirFeedAddressOthersKeepTheirs)
{
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                               "values (9210, 'Feed', 'me', 1, '')"));
    // List 9310 hangs on an account of host 1, unlike the fixture's own lists, and its id is the
    // bare number 123.
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                               "values (9310, 'Feed blog', '123', 9210, 1)"));
    db->Commit();
    // The conversion is static and works on the database it is given, and the test commits after
    // it. 123 ends up inside the feed address, while list 9301, on host 9102, keeps "list-9301".
    TdmBloggingDB::ConvertBloggerListIds(*db);
    db->Commit();
    EXPECT_EQ(rows(QStringLiteral("select PQZJBL_ID, PQZJBL_LIST_ID from PV_QZJ_BLOG_LIST where PQZJBL_ID in (9301, 9310) order by 1")),
              (QStringList{"9301|list-9301", "9310|http://www.blogger.com/feeds/123/posts/default"}));
}

} // namespace
