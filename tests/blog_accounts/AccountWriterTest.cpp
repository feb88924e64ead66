// The account writer: a signed-in account and its service's blogs become the stores' records (five
// parallel arrays), media hosts give each blog its own upload target, a refused save says why and
// keeps nothing, plus default credentials, the set-up check and downloaded templates.
#include "blog_accounts/dmCreateBlogAccount.h"
#include "core/db/DbTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using pvtest::queryRows;

namespace {

// Builds a blog as a service would report it. The id goes into name and address so that each blog
// can be told apart, and Kind is 2 so that a later 1 must come from the writer.
TPvJAddAccountBlogListInfoRec blog(const QString& id, const QStringList& categories = {}, const QStringList& labels = {},
                                   const QStringList& tags = {}, const QStringList& templates = {})
{
    TPvJAddAccountBlogListInfoRec b;
    b.Blog.ListId = id;
    b.Blog.Name = QStringLiteral("Blog ") + id;
    b.Blog.Url = QStringLiteral("https://blog.example/") + id;
    b.Blog.ApiLink = QStringLiteral("https://blog.example/xmlrpc.php");
    b.Blog.Kind = 2;
    b.Blog.Categories = categories;
    b.Blog.Labels = labels;
    b.Blog.Tags = tags;
    b.PageTemplates = templates;
    return b;
}

// Builds an account that has no id yet. The password mixes a non-ASCII letter with quotes and
// markup characters, and the capabilities decide whether the host takes media.
TPvQjBlogAccountInfoRec account(std::uint8_t capabilities)
{
    TPvQjBlogAccountInfoRec a;
    a.Name = QStringLiteral("Press");
    a.UserName = QStringLiteral("author");
    a.Password = QStringLiteral("Ä & < ' \"");
    a.HostId = 7;
    a.HostCapabilities = capabilities;
    return a;
}

class AccountWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = pvtest::newDataModule();
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks db before closing.
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = db.get();
    }
    void TearDown() override
    {
        // The hook is static and outlives the test, while the lambda set on it refers to the
        // test's locals; it has to be removed here.
        TdmCreateBlogAccount::TemplateSavedHook() = nullptr;
        dmQessikDB = nullptr;
        if (db)
            db->CloseDatabase();
    }
    QStringList rows(const QString& sql) { return queryRows(db->connectionName(), sql); }

    // Gathers everything SaveAccount returns through its reference parameters. The flags start as
    // false, so a true comes from the writer unless a test sets it beforehand.
    struct Outcome {
        bool saved = false;
        bool hasCategoriesOrLabels = false, hasTags = false, everyBlogGotStorage = false;
        TPvLkBlogAccountCompleteInfoRec complete;
        QString error;
    };
    Outcome save(bool isNew, const TPvQjBlogAccountInfoRec& a, const TPvJAddAccountBlogListInfoArray& blogs)
    {
        Outcome o;
        o.saved = writer.SaveAccount(isNew, a, blogs, o.hasCategoriesOrLabels, o.hasTags, o.everyBlogGotStorage, o.complete, o.error);
        return o;
    }

    // Members are destroyed in reverse order, so the writer and the database go before the file
    // they use.
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db;
    TdmCreateBlogAccount writer;
};

TEST_F(AccountWriter, TheFiveArraysStayParallelAndTheFlagsSayWhatTheBlogsBrought)
{
    struct Case {
        const char* name;
        TPvJAddAccountBlogListInfoArray blogs;
        bool categoriesOrLabels, tags;
    };
    // The empty blog stands between two full ones on purpose: a writer that skipped it in one of
    // the arrays would shift the third blog's entries to the wrong index.
    const Case cases[] = {
        {"blog without anything between two full ones",
         {blog(QStringLiteral("a"), {QStringLiteral("Travel")}, {}, {QStringLiteral("t")}, {QStringLiteral("wide")}), blog(QStringLiteral("b")),
          blog(QStringLiteral("c"), {}, {QStringLiteral("red")})},
         true, true},
        {"labels only", {blog(QStringLiteral("d"), {}, {QStringLiteral("red")})}, true, false},
        {"nothing at all", {blog(QStringLiteral("e"))}, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvQjBlogAccountInfoRec a = account(0);
        // Account names must be unique and all cases share one database, so the cases are saved as
        // "Press1", "Press2" and "Press3".
        a.Name += QString::number(++n);
        const Outcome o = save(true, a, c.blogs);
        ASSERT_TRUE(o.saved) << o.error.toStdString();
        const qsizetype count = qsizetype(c.blogs.size());
        // These sizes stop the test when they are wrong, because the loop below uses one index for
        // all five arrays.
        ASSERT_EQ(o.complete.BlogLists.size(), count);
        ASSERT_EQ(o.complete.Categories.size(), count);
        ASSERT_EQ(o.complete.Labels.size(), count);
        ASSERT_EQ(o.complete.Tags.size(), count);
        ASSERT_EQ(o.complete.PageTemplates.size(), count);
        for (qsizetype i = 0; i < count; ++i) {
            const std::int32_t id = o.complete.BlogLists[i].Id;
            EXPECT_GT(id, 0);
            EXPECT_EQ(o.complete.Categories[i].BlogListId, id);
            EXPECT_EQ(o.complete.Labels[i].BlogListId, id);
            EXPECT_EQ(o.complete.Tags[i].BlogListId, id);
            EXPECT_EQ(o.complete.PageTemplates[i].BlogListId, id);
            // Blogs without categories or tags still have an entry with their id, holding an empty
            // list.
            EXPECT_EQ(o.complete.Categories[i].Categories.size(), c.blogs[i].Blog.Categories.size());
            EXPECT_EQ(o.complete.Tags[i].Tags.size(), c.blogs[i].Blog.Tags.size());
            // kinds of an ordinary account are plain blogs whatever the reply says
            EXPECT_EQ(o.complete.BlogLists[i].Kind, 1);
        }
        EXPECT_EQ(o.hasCategoriesOrLabels, c.categoriesOrLabels);
        EXPECT_EQ(o.hasTags, c.tags);
    }
    // Only the first case brings a page template, so blogs without one must not have left empty
    // rows.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_PAGE_TEMPLATE")), QStringList{QStringLiteral("1")});
}

TEST_F(AccountWriter, AMediaHostsBlogsUploadToThemselves)
{
    struct Case {
        const char* name;
        std::uint8_t capabilities;
        int blogs;
        bool everyBlogGotStorage;
        int targetKind; // of the first blog's photo target; 0 none
    };
    // An account without blogs counts as fully served: no blog went without storage, so the flag
    // is true even though the host takes no media.
    const Case cases[] = {
        {"media host", 1, 2, true, 11},
        {"host without media", 0, 2, false, 0},
        {"no blogs at all", 0, 0, true, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvQjBlogAccountInfoRec a = account(c.capabilities);
        a.Name += QString::number(++n);
        TPvJAddAccountBlogListInfoArray blogs;
        // Run and position form the id, for example "1-0" and "1-1", so ids do not repeat between
        // the cases.
        for (int i = 0; i < c.blogs; ++i)
            blogs.push_back(blog(QStringLiteral("%1-%2").arg(n).arg(i)));
        const Outcome o = save(true, a, blogs);
        ASSERT_TRUE(o.saved) << o.error.toStdString();
        EXPECT_EQ(o.everyBlogGotStorage, c.everyBlogGotStorage);
        for (const TPvLkBlogListInfoRec& l : o.complete.BlogLists) {
            // For the media host the photo target is the blog's own row id with type 11, so blog 4
            // would read "4|11". The coalesce turns an unset target into 0|0.
            EXPECT_EQ(rows(QStringLiteral("select coalesce(PQZJBL_PHOTO_STORAGE_ID, 0), coalesce(PQZJBL_PHOTO_STORAGE_TYPE, 0) "
                                          "from PV_QZJ_BLOG_LIST where PQZJBL_ID = %1").arg(l.Id)),
                      QStringList{c.targetKind ? QStringLiteral("%1|11").arg(l.Id) : QStringLiteral("0|0")});
            // The returned record must agree with the table, so callers need not load the blog
            // again. Entry 0 is the photo target.
            EXPECT_EQ(int(l.Storage[0].Type), c.targetKind);
        }
    }
}

TEST_F(AccountWriter, AKnownBlogKeepsItsIdAndItsTarget)
{
    TPvQjBlogAccountInfoRec a = account(1);
    Outcome first = save(true, a, {blog(QStringLiteral("a")), blog(QStringLiteral("b"))});
    ASSERT_TRUE(first.saved) << first.error.toStdString();
    const std::int32_t a1 = first.complete.BlogLists[0].Id;
    // the user gave blog a another photo target meanwhile
    db->Execute(QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_PHOTO_STORAGE_ID = 5, PQZJBL_PHOTO_STORAGE_TYPE = 3 where PQZJBL_ID = ?"), {a1});
    db->Commit();

    // The account returned by the first save carries its id, which the second save needs to update
    // that account and not add another.
    TPvQjBlogAccountInfoRec again = first.complete.Account;
    again.Password = QStringLiteral("new");
    // The second reply renames a, leaves out b and adds c, covering a known, a missing and a new
    // blog in one save.
    TPvJAddAccountBlogListInfoArray blogs = {blog(QStringLiteral("a")), blog(QStringLiteral("c"))};
    blogs[0].Blog.Name = QStringLiteral("Renamed");
    const Outcome o = save(false, again, blogs);
    ASSERT_TRUE(o.saved) << o.error.toStdString();
    EXPECT_EQ(o.complete.Account.Id, first.complete.Account.Id);
    // Blogs are recognised by their list id, so a renamed blog keeps its row, and with it
    // everything that refers to that row.
    EXPECT_EQ(o.complete.BlogLists[0].Id, a1);
    EXPECT_EQ(o.complete.BlogLists[0].Name, QStringLiteral("Renamed"));
    EXPECT_EQ(rows(QStringLiteral("select PQZJBL_PHOTO_STORAGE_ID, PQZJBL_PHOTO_STORAGE_TYPE from PV_QZJ_BLOG_LIST where PQZJBL_ID = %1").arg(a1)),
              QStringList{QStringLiteral("5|3")});
    // A blog that already had a target counts as served, although the writer did not set it this
    // time.
    EXPECT_TRUE(o.everyBlogGotStorage);
    // blog b is not in the reply but stays
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_LIST")), QStringList{QStringLiteral("3")});
}

TEST_F(AccountWriter, ARefusedSaveSaysWhyAndKeepsNothing)
{
    Outcome taken = save(true, account(1), {blog(QStringLiteral("x"))});
    ASSERT_TRUE(taken.saved);
    // The user name differs and the account name does not, so the name alone must cause the
    // refusal.
    TPvQjBlogAccountInfoRec again = account(1); // same name
    again.UserName = QStringLiteral("other");
    Outcome o;
    // The flag is set to true beforehand so that a refused save that resets it would be noticed.
    o.everyBlogGotStorage = true;
    o.saved = writer.SaveAccount(true, again, {blog(QStringLiteral("y"))}, o.hasCategoriesOrLabels, o.hasTags, o.everyBlogGotStorage,
                                 o.complete, o.error);
    EXPECT_FALSE(o.saved);
    EXPECT_EQ(o.error, QStringLiteral("Another blog account already has this name."));
    EXPECT_TRUE(o.everyBlogGotStorage); // left as it was
    EXPECT_EQ(o.complete.Account.Id, 0);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_ACCOUNT")), QStringList{QStringLiteral("1")});
    // The refused call brought blog y as well. One row, that of x, shows that neither the account
    // nor its blog was kept.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_LIST")), QStringList{QStringLiteral("1")});

    // without an open database nothing is tried
    dmQessikDB = nullptr;
    EXPECT_FALSE(writer.SaveAccount(true, account(1), {}, o.hasCategoriesOrLabels, o.hasTags, o.everyBlogGotStorage, o.complete, o.error));
    EXPECT_EQ(o.error, QStringLiteral("No database is open."));
}

TEST_F(AccountWriter, SetUpCheckAndDefaultCredentials)
{
    Outcome o = save(true, account(0), {});
    ASSERT_TRUE(o.saved);
    const int id = o.complete.Account.Id;
    // The check takes a list of account ids and compares the user name without regard to letter
    // case. Both must fit: a wrong id or a wrong name gives false.
    EXPECT_TRUE(writer.IsAccountSetUp({id}, QStringLiteral("AUTHOR")));
    EXPECT_FALSE(writer.IsAccountSetUp({id + 1}, QStringLiteral("author")));
    EXPECT_FALSE(writer.IsAccountSetUp({id}, QStringLiteral("someone")));

    QString user, password;
    writer.SaveDefaultCredentials(QStringLiteral("writer"), QStringLiteral("pässword"));
    writer.GetDefaultCredentials(user, password);
    EXPECT_EQ(user, QStringLiteral("writer"));
    EXPECT_EQ(password, QStringLiteral("pässword"));
    // The stored options must not contain the password as readable text, though reading it back
    // gives the same value.
    EXPECT_TRUE(rows(QStringLiteral("select PQZJOX_VALUE from PV_QZJ_OPTIONS_EX")).filter(QStringLiteral("pässword")).isEmpty());
    // Saving empty values clears the defaults, so both must come back empty and not as the earlier
    // pair.
    writer.SaveDefaultCredentials(QString(), QString());
    writer.GetDefaultCredentials(user, password);
    EXPECT_TRUE(user.isEmpty());
    EXPECT_TRUE(password.isEmpty());
}

TEST_F(AccountWriter, ADownloadedTemplateIsStoredWrittenAndMarked)
{
    Outcome o = save(true, account(0), {blog(QStringLiteral("a"))});
    ASSERT_TRUE(o.saved);
    const int list = o.complete.BlogLists[0].Id;
    QList<int> marked;
    // The hook reports the blog list whose template was saved. It is set before the first save and
    // collects ids in a local list.
    TdmCreateBlogAccount::TemplateSavedHook() = [&](int id) { marked << id; };
    pvtest::TempFolder root;
    // Templates are written below this folder, so the test points it at a temporary one.
    writer.TemplateFolder = root.path();

    EXPECT_TRUE(writer.SaveTemplate(list, o.complete.Account.Id, QStringLiteral("Blog a"), QStringLiteral("<html>Ä</html>")));
    EXPECT_EQ(marked, QList<int>{list});
    // Each blog list has its own folder named after its id, with the page as index.htm inside.
    QFile page(QDir(root.path()).filePath(QStringLiteral("%1/index.htm").arg(list)));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The page is written as UTF-8; the letter Ä would come back changed under another encoding.
    EXPECT_EQ(QString::fromUtf8(page.readAll()), QStringLiteral("<html>Ä</html>"));

    // an unknown blog list: nothing marked
    EXPECT_FALSE(writer.SaveTemplate(list + 1000, 0, QString(), QStringLiteral("<html/>")));
    EXPECT_EQ(marked.size(), 1);
}

} // namespace
