// The blog service's view of the entries as the program fills it, over real article tasks on a real
// database, asked on threads of their own as the blog service does: an entry with a read-more mark and
// a picture answers with its title, the intro and the more apart, and the picture as a file its HTML
// names; the post carries the categories, keywords, trackbacks and pingbacks stored for it; a post
// read from a blog becomes a new entry or replaces the text of the one it was imported into; a closed
// source, and one the start-up let go, answers with a reason.
#include "../editor/ArticlePictureFixture.h"
#include "../editor/ArticleTestSupport.h"
#include "app/PvJBlogArticleSource.h"
#include "common/ServiceLibraries.h"
#include "editor/PvQjArticleManager.h"
#include "editor/dmArticleManagerUtils.h"
#include "peers/BlogPeer.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/dmQeTaskManager.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace {

// Each test gets its own database session, utilities, manager and source. A test writes entries on
// the main thread through the manager or straight into the tables, puts its question to the source
// through OnWorker, and then checks the answer or the stored row. TearDown lets the utilities go,
// and the manager with them.
class BlogArticleSource : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        edtest::UseOwnHomeFolders();
        pvtest::loadEditorLibraries();
    }
    void SetUp() override
    {
        edtest::AddUnfiledCollection(db.file.path());
        utils = std::make_unique<TdmArticleManagerUtils>();
        utils->SetAuthenticateToken(db.token);
        manager = TPvQjArticleManager::GetInstance(1); // the utilities let it go with them
        manager->SetAuthenticateToken(db.token);
    }
    void TearDown() override
    {
        utils.reset();
        // Asked with 0, GetInstance must find nothing once the utilities are gone. A manager left
        // over would carry this test's database token into the next one.
        EXPECT_EQ(TPvQjArticleManager::GetInstance(0), nullptr);
    }

    // The source asked on a thread of its own, as the blog service does, while the main thread serves.
    static bool OnWorker(const std::function<bool()>& ask)
    {
        // done is atomic because the main thread polls it while the worker writes it. ok can be a
        // plain bool: it is written before done and read after the join.
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread worker([&] {
            ok = ask();
            done = true;
        });
        // The source does its work on the main thread, so this thread has to keep processing
        // events. A plain join here would leave the worker waiting for the main thread and the
        // main thread waiting for the worker.
        const bool finished = edtest::ProcessEventsUntil([&] { return done.load(); });
        // The join comes before the check and the return because the worker's lambda refers to
        // done, ok and ask, which live in this call.
        worker.join();
        EXPECT_TRUE(finished);
        return ok;
    }
    // content and reason are filled from the worker thread. The caller can read them without a
    // lock because OnWorker has joined the worker by the time it returns.
    bool AskOnWorker(std::int32_t articleId, TPvLkBlogPostContentRec& content, QString& reason, std::int32_t blogListId = 1)
    {
        return OnWorker([&] { return source->GetPostContent(articleId, blogListId, content, reason); });
    }
    // articleId goes both ways: 0 asks for a new entry and comes back as its id, while the id of
    // an existing entry has that entry's title and text replaced.
    bool SaveOnWorker(const TPvLkImportedPostRec& post, std::int32_t& articleId, QString& reason)
    {
        return OnWorker([&] { return source->SaveImportedPost(post, articleId, reason); });
    }

    // Reads the entry from the database through the session's own task, not through the source
    // under test, so a wrong save cannot be hidden by an equally wrong read.
    TPvQjDBEntryRec StoredEntry(std::int32_t id)
    {
        TPvQjDBEntryRec e;
        TPvQjExecResultRec r;
        EXPECT_TRUE(db.task->Article()->LoadEntry(id, e, r)) << r.Message.toStdString();
        return e;
    }
    int EntryCount() { return pvtest::queryRowsOfFile(db.file.path(), QStringLiteral("select count(*) from PV_QZJ_ARTICLE")).value(0).toInt(); }
    void Exec(const QString& sql, const QVariantList& params = {}) { pvtest::execOn(db.file.path(), sql, params); }

    // An entry written in the editor: a title, one paragraph and the tags.
    std::int32_t WriteEntry(const QString& title, const QString& text, const QStringList& tags = {})
    {
        pv::IntfPtr<IPvQjArticleTaskUI> task;
        manager->NewDefaultArticle(0, task);
        task->LoadContentIntoEditor(true);
        task->InsertText(text, false);
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        p->SetTitle(title);
        TPvLkTagInfoArray list;
        for (const QString& t : tags)
            list.append({t, 0});
        p->SetTags(list);
        // This is an EXPECT because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one. Callers that depend on the save check that the
        // id is above 0.
        EXPECT_TRUE(task->Save());
        // The id is taken between Save and Finish: the entry is stored by then and the task is
        // still open.
        const std::int32_t id = p->GetArticleId();
        task->Finish();
        return id;
    }

    // Declared first, so it is destroyed last, after the source and the utilities that work on
    // this database.
    edtest::DBSession db;
    std::unique_ptr<TdmArticleManagerUtils> utils;
    // A plain pointer that owns nothing. It is dead as soon as utils is reset, so a test that
    // resets utils itself must not write entries afterwards.
    TPvQjArticleManager* manager = nullptr;
    // Made anew with each fixture, so a test that closes its source leaves the other tests'
    // sources open.
    pv::IntfPtr<TPvJBlogArticleSource> source = pv::makeIntf<TPvJBlogArticleSource>();
};

// The order of the inserts decides the halves: the first text stands before the read-more mark,
// the second text and the picture after it. The picture's placeholder is therefore looked for in
// MoreHTML.
TEST_F(BlogArticleSource, EntryAnswersWithIntroMoreAndPictureFile)
{
    pvtest::TempFolder dir;
    const QString picture = edtest::WritePicture(dir.file(QStringLiteral("sea.png")), 40, 30, "PNG");
    std::int32_t id = 0;
    {
        // The block ends the life of task and its properties before the source is asked, so the
        // answer comes from the saved entry and not from an open editor.
        pv::IntfPtr<IPvQjArticleTaskUI> task;
        manager->NewDefaultArticle(0, task);
        task->LoadContentIntoEditor(true);
        task->InsertText(QStringLiteral("Morning by the water"), false);
        task->InsertReadMoreTag();
        task->InsertText(QStringLiteral("The afternoon swim "), false);
        TPvQjInsertPictureSelectionRec selection;
        selection.Kind = 4;
        selection.Sources = {picture};
        // No size is given for the picture, and the file sent further down is expected to keep the
        // original 40 by 30.
        selection.Height = selection.Width = -1;
        task->InsertPictureSelection(selection, true);
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        p->SetTitle(QStringLiteral("A day at the sea"));
        ASSERT_TRUE(task->Save());
        id = p->GetArticleId();
        task->Finish();
    }
    ASSERT_GT(id, 0);

    TPvLkBlogPostContentRec content;
    QString reason;
    ASSERT_TRUE(AskOnWorker(id, content, reason)) << reason.toStdString();
    EXPECT_EQ(content.Title, QStringLiteral("A day at the sea"));
    EXPECT_TRUE(content.IntroHTML.contains(QStringLiteral("Morning by the water"))) << content.IntroHTML.toStdString();
    EXPECT_FALSE(content.IntroHTML.contains(QStringLiteral("afternoon swim")));
    EXPECT_TRUE(content.MoreHTML.contains(QStringLiteral("The afternoon swim"))) << content.MoreHTML.toStdString();
    EXPECT_FALSE(content.MoreHTML.contains(QStringLiteral("Morning by the water")));
    // An ASSERT, because first() on an empty list is not allowed and the checks below would have
    // nothing to look at.
    ASSERT_EQ(content.Pictures.size(), 1);
    const TPvLkBlogPictureRec& sent = content.Pictures.first();
    EXPECT_FALSE(sent.Placeholder.isEmpty());
    EXPECT_TRUE(content.MoreHTML.contains(sent.Placeholder)) << content.MoreHTML.toStdString();
    // A missing or unreadable file gives a null QImage whose size is 0 by 0, so the size check
    // also proves that the file exists and can be read on this side.
    const QImage stored(sent.FileName);
    EXPECT_EQ(stored.size(), QSize(40, 30)) << sent.FileName.toStdString();
}

TEST_F(BlogArticleSource, EntryThatCannotBeReadGivesItsReason)
{
    TPvLkBlogPostContentRec content;
    QString reason;
    // The test database has no entry with this id. The worker must get false and a reason, with
    // the content left empty.
    EXPECT_FALSE(AskOnWorker(987654, content, reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(content.IntroHTML.isEmpty());
}

// ------------------------------------------------------------------ a post's links

TEST_F(BlogArticleSource, PostCarriesItsCategoriesKeywordsTrackbacksAndPingbacks)
{
    const std::int32_t id = WriteEntry(QStringLiteral("Harbour notes"), QStringLiteral("Boats at dawn"),
                                       {QStringLiteral("sea"), QStringLiteral("boats")});
    ASSERT_GT(id, 0);
    Exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_PQZJBH_ID, "
                        "PQZJBA_USERHASH) values (501, 'Blog', 'writer', 'pw', 0, 'H')"));
    for (const int list : {601, 602})
        Exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID) values (?, 'Diary', ?, 501)"),
             {list, QString::number(list)});
    // the post on 601 has two categories there; 602 has no post yet
    TPvQjExecResultRec r;
    TPvLkBlogPostStateRec post;
    post.ArticleId = id;
    post.BlogListId = 601;
    // Saving the state comes first because SetPostCategories below is keyed by post.Id, which
    // nothing else here sets.
    db.task->BlogService()->SavePostState(post, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // The ampersand in the second name is deliberate: the name must come back as plain text, not
    // as an HTML entity.
    db.task->BlogService()->SetPostCategories(post.Id, 601, {{QStringLiteral("7"), QStringLiteral("Travel")}, {QStringLiteral("9"), QStringLiteral("Food & Drink")}}, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // a trackback, a pingback about another blog's post, and an older row naming only an address
    struct Ping {
        // 1 marks a trackback and 0 a pingback; the two kinds must come back in separate lists.
        int type;
        const char* url;
        const char* target;
    };
    for (const Ping& p : {Ping{1, "http://other.example/trackback/12", nullptr}, Ping{0, "http://third.example/xmlrpc.php", "http://third.example/2024/a-post/"},
                          Ping{0, "http://old.example/post/3", nullptr}})
        Exec(QStringLiteral("insert into PV_QZJ_ARTICLE_TBACK_PBACK (PQZJATP_PQZJAR_ID, PQZJATP_URL, PQZJATP_TARGET_LINK, PQZJATP_TYPE) "
                            "values (?, ?, ?, ?)"),
             {id, QString::fromLatin1(p.url), p.target ? QVariant(QString::fromLatin1(p.target)) : QVariant(QMetaType(QMetaType::QString)), p.type});

    struct Case {
        std::int32_t blogList;
        QStringList categories;
    };
    // Categories belong to the post on one blog, so 601 has two and 602 none. Title, keywords,
    // trackbacks and pingbacks belong to the entry, so they are expected to be the same for both.
    const Case cases[] = {{601, {QStringLiteral("Travel"), QStringLiteral("Food & Drink")}}, {602, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blogList);
        TPvLkBlogPostContentRec content;
        QString reason;
        ASSERT_TRUE(AskOnWorker(id, content, reason, c.blogList)) << reason.toStdString();
        EXPECT_EQ(content.Title, QStringLiteral("Harbour notes"));
        EXPECT_EQ(content.Categories, c.categories);
        EXPECT_EQ(content.Keywords, QStringLiteral("sea, boats"));
        EXPECT_EQ(content.TrackbackUrls, QStringList{QStringLiteral("http://other.example/trackback/12")});
        EXPECT_EQ(content.PingbackLinks, (QStringList{QStringLiteral("http://third.example/2024/a-post/"), QStringLiteral("http://old.example/post/3")}));
    }
}

// ------------------------------------------------------------------ imported posts

TEST_F(BlogArticleSource, ImportedPostsBecomeNewEntriesInTheImportsCollection)
{
    // The third case needs this row: an import into a collection that does not exist is refused.
    Exec(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (77, 'Imported', 0)"));
    struct Case {
        const char* name;
        std::int32_t collection;
        // Where the entry must end up. It differs from the requested collection in the first case,
        // where 0 becomes -2.
        std::int32_t storedCollection;
        QString more;
        QString keywords;
        QStringList tags;
    };
    const Case cases[] = {
        {"no collection named, intro and more", 0, -2, QStringLiteral("<p>The long <b>rest</b> of it</p>"), QStringLiteral("sea, sun"),
         {QStringLiteral("sea"), QStringLiteral("sun")}},
        {"the back-up's collection, no more", -2, -2, QString(), QStringLiteral("harbour"), {QStringLiteral("harbour")}},
        {"a collection of the user's", 77, 77, QStringLiteral("<p>Later that day</p>"), QString(), {}},
    };
    // A date and time in one double: the whole part is the day and the fraction the time of day.
    // 14:30 is 14.5 / 24, about 0.6042.
    const double created = pv::ComposeDateTime(pv::fromQDate(QDate(2023, 4, 5)), pv::fromQTime(QTime(14, 30)));
    QSet<std::int32_t> ids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvLkImportedPostRec post;
        post.BlogListId = 601;
        post.CollectionId = c.collection;
        // The same server post id goes in with all three cases, yet each must give a new entry. It
        // is the id of 0 passed in that asks for a new one; the server's id is not used to find an
        // earlier import.
        post.ServerPostId = QStringLiteral("42");
        post.Title = QStringLiteral("Spring at the harbour");
        post.IntroHTML = QStringLiteral("<p>First boats of the year</p>");
        post.MoreHTML = c.more;
        post.Keywords = c.keywords;
        post.Categories = {QStringLiteral("Travel")};
        post.Created = created;
        std::int32_t id = 0;
        QString reason;
        ASSERT_TRUE(SaveOnWorker(post, id, reason)) << reason.toStdString();
        ASSERT_GT(id, 0);
        EXPECT_FALSE(ids.contains(id));
        ids.insert(id);

        const TPvQjDBEntryRec e = StoredEntry(id);
        EXPECT_EQ(e.Title, post.Title);
        EXPECT_EQ(e.CollectionId, c.storedCollection);
        EXPECT_EQ(e.EntryDate, std::floor(created));
        // One second in units of a day, about 0.0000116. Taking the fraction out of a large double
        // leaves a rounding error, so exact equality would be too strict here, unlike for the
        // whole day above.
        EXPECT_NEAR(e.EntryTime, created - std::floor(created), 1.0 / 86400);
        EXPECT_EQ(e.Tags, c.tags);
        EXPECT_EQ(e.Categories, QStringList{QStringLiteral("Travel")});
        EXPECT_TRUE(e.PlainText.contains(QStringLiteral("First boats of the year"))) << e.PlainText.toStdString();

        // read back as the blog service publishes it: the intro and the more apart, at the read-more mark
        TPvLkBlogPostContentRec content;
        ASSERT_TRUE(AskOnWorker(id, content, reason)) << reason.toStdString();
        EXPECT_TRUE(content.IntroHTML.contains(QStringLiteral("First boats of the year"))) << content.IntroHTML.toStdString();
        if (c.more.isEmpty()) {
            EXPECT_TRUE(content.MoreHTML.isEmpty()) << content.MoreHTML.toStdString();
        } else {
            // Picks text that lies inside a single element. In the first case "rest" stands in
            // bold, so the whole sentence would not be found in the HTML as one run of characters.
            const QString tail = c.more.contains(QStringLiteral("Later")) ? QStringLiteral("Later that day") : QStringLiteral("rest");
            EXPECT_TRUE(content.MoreHTML.contains(tail)) << content.MoreHTML.toStdString();
            EXPECT_FALSE(content.IntroHTML.contains(tail));
        }
    }
}

TEST_F(BlogArticleSource, ImportOverAnEntryReplacesTitleAndTextAndKeepsTheRest)
{
    const std::int32_t id = WriteEntry(QStringLiteral("Draft title"), QStringLiteral("Words written at home"), {QStringLiteral("home")});
    ASSERT_GT(id, 0);
    // Written straight into the table, so these values are known to come from neither the editor
    // nor the import. The snapshot below is taken after this update.
    Exec(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_EXCERPT_TEXT = 'kept excerpt', PQZJAR_MOOD = 111 where PQZJAR_ID = ?"), {id});
    const TPvQjDBEntryRec before = StoredEntry(id);
    const int count = EntryCount();

    TPvLkImportedPostRec post;
    post.CollectionId = -2;
    post.Title = QStringLiteral("Title from the blog");
    post.IntroHTML = QStringLiteral("<p>Words as the blog has them</p>");
    // Two things are tried at once: a semicolon as separator, and HOME against the stored tag
    // home. The result keeps home in its old spelling and place and adds blog after it.
    post.Keywords = QStringLiteral("blog; HOME");
    // Noon on 2 January 2020, clearly different from the entry's own date, which must survive the
    // import.
    post.Created = pv::ComposeDateTime(pv::fromQDate(QDate(2020, 1, 2)), 0.5);
    std::int32_t target = id;
    QString reason;
    ASSERT_TRUE(SaveOnWorker(post, target, reason)) << reason.toStdString();
    EXPECT_EQ(target, id);
    EXPECT_EQ(EntryCount(), count);

    const TPvQjDBEntryRec after = StoredEntry(id);
    EXPECT_EQ(after.Title, QStringLiteral("Title from the blog"));
    EXPECT_TRUE(after.PlainText.contains(QStringLiteral("Words as the blog has them"))) << after.PlainText.toStdString();
    EXPECT_FALSE(after.PlainText.contains(QStringLiteral("Words written at home"))) << after.PlainText.toStdString();
    // nothing else of the entry is lost; a tag it has (in any letter case) stays once
    EXPECT_EQ(after.Tags, (QStringList{QStringLiteral("home"), QStringLiteral("blog")}));
    EXPECT_EQ(after.Excerpt, QStringLiteral("kept excerpt"));
    EXPECT_EQ(after.Mood, 111);
    EXPECT_EQ(after.EntryDate, before.EntryDate);
    EXPECT_EQ(after.CollectionId, before.CollectionId);
    EXPECT_EQ(after.Guid, before.Guid);
}

TEST_F(BlogArticleSource, APostThatCannotBeKeptGivesItsReasonAndStoresNothing)
{
    const int count = EntryCount();
    struct Case {
        const char* name;
        std::int32_t articleId;
        std::int32_t collection;
    };
    const Case cases[] = {{"over an entry that is gone", 987654, -2}, {"into a collection that does not exist", 0, 4242}};
    // The count is compared after each case with the one taken before both, so an entry made first
    // and then left behind by a failed import would show up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvLkImportedPostRec post;
        post.CollectionId = c.collection;
        post.Title = QStringLiteral("Lost");
        post.IntroHTML = QStringLiteral("<p>text</p>");
        // A copy, because SaveImportedPost takes the id by reference and the cases are const.
        std::int32_t id = c.articleId;
        QString reason;
        EXPECT_FALSE(SaveOnWorker(post, id, reason));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(EntryCount(), count);
    }
}

// ------------------------------------------------------------------ lifetime

TEST_F(BlogArticleSource, AClosedSourceAnswersWithAReason)
{
    source->Close();
    TPvLkBlogPostContentRec content;
    QString reason;
    EXPECT_FALSE(AskOnWorker(1, content, reason));
    EXPECT_FALSE(reason.isEmpty());
    TPvLkImportedPostRec post;
    std::int32_t id = 0;
    // Cleared so that the reason left by the first question cannot satisfy the check after the
    // second.
    reason.clear();
    EXPECT_FALSE(SaveOnWorker(post, id, reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(id, 0);
}

TEST_F(BlogArticleSource, StartUpFillsTheHubsSlotAndShutDownEmptiesIt)
{
    pvtest::loadTaskHubLibraries();
    TdmQeTaskManager hub;
    TPvJBlogServiceLink& link = hub.BlogService();
    EXPECT_FALSE(link.ArticleSource());
    PvJConnectBlogArticleSource(link);
    // A second reference, like the one a worker holds during a call. It keeps the source alive
    // after the slot is emptied, which the late call at the end relies on.
    const pv::IntfPtr<IPvLkBlogArticleSource> held = link.ArticleSource();
    ASSERT_TRUE(held);
    EXPECT_TRUE(dynamic_cast<TPvJBlogArticleSource*>(held.get()));

    // the entries are still there: the source reads them
    const std::int32_t id = WriteEntry(QStringLiteral("Still here"), QStringLiteral("text"));
    TPvLkBlogPostContentRec content;
    QString reason;
    EXPECT_TRUE(OnWorker([&] { return held->GetPostContent(id, 1, content, reason); })) << reason.toStdString();

    // shut-down lets it go before the entries: a late call of a worker that kept it answers false
    PvJDisconnectBlogArticleSource(link);
    EXPECT_FALSE(link.ArticleSource());
    // Same order as a real shut-down: first the slot, then the entries. TearDown resets utils
    // again, which does nothing on an empty pointer.
    utils.reset();
    reason.clear();
    EXPECT_FALSE(OnWorker([&] { return held->GetPostContent(id, 1, content, reason); }));
    EXPECT_FALSE(reason.isEmpty());
}

// ------------------------------------------------------------------ through the blog manager

// One XML-RPC call to the blog through python's client: an independent hand on the blog.
QJsonValue BlogCall(const pvtest::BlogPeer& peer, const QString& method, const QJsonArray& args)
{
    QProcess p;
    p.start(QStringLiteral(PV_PYTHON), {pvtest::programPath(PV_TEST_SOURCE_DIR "/../companion/PvBlogService/blog_peer_query.py"), peer.xmlrpc(),
                                        method, QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))});
    p.waitForFinished(60000);
    // The script may print a bare value such as 12 or true, but a QJsonDocument has an array or an
    // object at its root. In brackets 12 becomes [12] and is read back as the first element. No
    // output gives [] and so a null value.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + p.readAllStandardOutput() + "]");
    return doc.array().isEmpty() ? QJsonValue() : doc.array().at(0);
}

// The real blog manager imports the newest post of a real blog into the entries, and again over the
// same entry once the post changed there.
TEST_F(BlogArticleSource, TheBlogManagersImportKeepsPostsAsEntries)
{
    pvtest::BlogPeer peer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../peers/blog-peer"));
    ASSERT_TRUE(peer.start()) << "the blog peer did not start";
    pvtest::loadServiceLibraries({"PvBlogService"});
    // dated a year ahead: the newest post of the blog
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    QJsonObject post;
    post.insert(QStringLiteral("title"), QStringLiteral("Harbour import ") + stamp);
    post.insert(QStringLiteral("description"), QStringLiteral("<p>The intro part</p><!--more--><p>The more part</p>"));
    post.insert(QStringLiteral("mt_keywords"), QStringLiteral("sea, boats"));
    post.insert(QStringLiteral("dateCreated"), QStringLiteral("dateTime:")
                                                   + QDateTime::currentDateTimeUtc().addYears(1).toString(QStringLiteral("yyyyMMdd'T'HH:mm:ss")));
    // Going through QVariant accepts the new post's id as text or as a number. A failed call gives
    // an empty string, which the next check catches.
    const QString postId = BlogCall(peer, QStringLiteral("metaWeblog.newPost"), {1, peer.user(), peer.password(), post, true}).toVariant().toString();
    ASSERT_FALSE(postId.isEmpty());

    Exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, PQZJBA_PQZJBH_ID, "
                        "PQZJBA_USERHASH) values (701, 'Peer', ?, ?, 0, 'H')"),
         {peer.user(), peer.password()});
    Exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_API_LINK) "
                        "values (801, 'Peer blog', '1', 701, ?)"),
         {peer.xmlrpc()});
    const pv::IntfPtr<IPvLkBlogManager> blogs = pv::bindExport<IPvLkBlogManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogManager"));
    ASSERT_TRUE(blogs);
    blogs->SetDatabaseToken(db.token, QString());
    blogs->SetArticleManagerValue(pv::IntfPtr<IPvLkBlogArticleSource>(source.get()));
    // Guards done, which the completion callback may fill from another thread while this one
    // waits.
    std::mutex lock;
    QList<TPvLkImportPostCompleteRec> done;
    blogs->SetOnImportComplete([&](TPvLkImportPostCompleteRec& r) {
        std::lock_guard<std::mutex> g(lock);
        done.append(r);
    });
    const auto import = [&](bool overwrite) {
        TPvLkImportPostRec request;
        request.BlogLists = {{801, 0}};
        request.CollectionId = -2;
        request.PostCount = 1; // "Only last: 1"
        request.PageCount = -1;
        request.CommentCount = -1;
        // Option 3 is the overwrite switch: off for the first import, on for the second, which
        // must land in the same entry.
        request.Options[3] = overwrite ? 1 : 0;
        // The number of results so far is also the index of the one to come: 0 for the first
        // import, 1 for the second.
        const qsizetype before = done.size();
        EXPECT_GT(blogs->ImportPost(request), 0);
        // the source's work runs on this thread: it serves while it waits
        EXPECT_TRUE(edtest::ProcessEventsUntil([&] {
            std::lock_guard<std::mutex> g(lock);
            return done.size() > before;
        }));
        std::lock_guard<std::mutex> g(lock);
        // value() gives a default record where the index is out of range, so an import that timed
        // out ends in failed checks and not in a crash.
        return done.value(before).Results.value(0);
    };
    // Finds the entry by the post's id on list 801. This link is what the import must store, and
    // what lets the second import find its entry again.
    const auto stored = [&] {
        TPvLkBlogPostStateRec state;
        TPvQjExecResultRec r;
        EXPECT_TRUE(db.task->BlogService()->FindPostByServerId(801, postId, state, r)) << r.Message.toStdString();
        return static_cast<std::int32_t>(state.ArticleId);
    };

    const TPvLkBlogImportPostCompleteRec first = import(false);
    EXPECT_EQ(first.Saved, 1);
    EXPECT_EQ(first.Failed, 0) << (first.FailedItems.isEmpty() ? std::string() : first.FailedItems[0].ErrorMessage.toStdString());
    const std::int32_t id = stored();
    ASSERT_GT(id, 0);
    const TPvQjDBEntryRec entry = StoredEntry(id);
    EXPECT_EQ(entry.Title, QStringLiteral("Harbour import ") + stamp);
    EXPECT_EQ(entry.CollectionId, -2);
    QStringList tags = entry.Tags;
    tags.sort(); // the blog lists them in its own order
    EXPECT_EQ(tags, (QStringList{QStringLiteral("boats"), QStringLiteral("sea")}));
    TPvLkBlogPostContentRec content;
    QString reason;
    ASSERT_TRUE(AskOnWorker(id, content, reason, 801)) << reason.toStdString();
    EXPECT_TRUE(content.IntroHTML.contains(QStringLiteral("The intro part"))) << content.IntroHTML.toStdString();
    EXPECT_TRUE(content.MoreHTML.contains(QStringLiteral("The more part"))) << content.MoreHTML.toStdString();
    EXPECT_FALSE(content.IntroHTML.contains(QStringLiteral("The more part")));

    // changed on the blog, imported over the same entry
    QJsonObject edit;
    edit.insert(QStringLiteral("title"), QStringLiteral("Harbour import, revised ") + stamp);
    // The new text has no read-more mark and shares no words with the old one, so any trace of the
    // first import would stand out.
    edit.insert(QStringLiteral("description"), QStringLiteral("<p>Rewritten on the blog</p>"));
    ASSERT_TRUE(BlogCall(peer, QStringLiteral("metaWeblog.editPost"), {postId, peer.user(), peer.password(), edit, true}).toBool());
    const int count = EntryCount();
    const TPvLkBlogImportPostCompleteRec second = import(true);
    EXPECT_EQ(second.Saved, 1);
    EXPECT_EQ(stored(), id);
    EXPECT_EQ(EntryCount(), count);
    const TPvQjDBEntryRec again = StoredEntry(id);
    EXPECT_EQ(again.Title, QStringLiteral("Harbour import, revised ") + stamp);
    EXPECT_TRUE(again.PlainText.contains(QStringLiteral("Rewritten on the blog"))) << again.PlainText.toStdString();
    EXPECT_FALSE(again.PlainText.contains(QStringLiteral("The intro part")));
    // Called while lock and done still exist, because the completion callback given to the manager
    // refers to both.
    blogs->BeforeDestroy();
}

} // namespace
