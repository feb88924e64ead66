// The comment browser's store reads and its page: posts with comments per blog list and account,
// the "Last Updated" filter, a post's comments, and the page filled in one pass with every value
// escaped.
#include "CommentBrowserFixture.h"

#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "publishing/dmBlogCommentBrowser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <unistd.h>

using namespace pvtest;

namespace {

// Each value sits in markup of its own, so a test can tell where it landed: the index in square
// brackets, the title in b, the content in p and the address in href. With index 4 the filled text
// holds "[4]".
const QString kFragment = QStringLiteral(
    "<div id=\"$PV_LK_BC_ID\">[$PV_LK_BC_INDEX]<b>$PV_LK_BC_TITLE</b> $PV_LK_BC_DATE $PV_LK_BC_AUTHOR "
    "<p>$PV_LK_BC_CONTENT</p><a href=\"$PV_LK_BC_PERMALINK\">link</a></div>");

// The rows cover the cases the store has to tell apart. Entry 501 is posted twice, as 801 in blog
// list 701 and as 804 in 702. Post 803 is the newest of 701 but has no comments. Post 802 has two
// comments, 801 and 804 have one each. Blog list 11 has neither posts nor comments at the start.
// Expected lists and counts in the tests follow from these rows, so a row added here changes
// several of them.
class CommentBrowserPage : public CommentBrowserDatabase {
protected:
    void SetUp() override
    {
        // The base class sets up first, because the rows and the store below are built on its
        // database.
        CommentBrowserDatabase::SetUp();
        account(1, QStringLiteral("Community"));
        account(601, QStringLiteral("Travel"));
        blog(11, 1, QStringLiteral("Public journal"));
        blog(701, 601, QStringLiteral("Roads"));
        blog(702, 601, QStringLiteral("Rivers"));
        entry(501, QStringLiteral("Harbour walk"));
        entry(502, QStringLiteral("Mountain pass"));
        entry(503, QStringLiteral("Quiet day"));
        post(801, 501, 701, QStringLiteral("p1"), QStringLiteral("https://roads.example/harbour"), QDate(2024, 5, 1));
        post(802, 502, 701, QStringLiteral("p2"), QStringLiteral("https://roads.example/pass"), QDate(2024, 6, 1));
        post(803, 503, 701, QStringLiteral("p3"), QStringLiteral("https://roads.example/quiet"), QDate(2024, 7, 1));
        post(804, 501, 702, QStringLiteral("p4"), QStringLiteral("https://rivers.example/harbour"), QDate(2024, 4, 1));
        const QDateTime t(QDate(2024, 6, 2), QTime(9, 0));
        comment(801, 701, QStringLiteral("c1"), QStringLiteral("Ann"), QStringLiteral("First"), QString(), t);
        comment(802, 701, QStringLiteral("c2"), QStringLiteral("Ben"), QStringLiteral("Nice\nview"), QString(), t.addDays(1));
        comment(802, 701, QStringLiteral("c3"), QStringLiteral("Cat"), QStringLiteral("Again"), QString(), t.addDays(2));
        comment(804, 702, QStringLiteral("c4"), QStringLiteral("Dan"), QStringLiteral("River"), QString(), t);
        store = db->DBTask()->BlogPost();
    }
    // Keeps the order of the array, so comparing the result checks the sorting as well as the
    // titles and counts.
    static QStringList titles(const TPvLkSimpleCommentPostListArray& posts)
    {
        QStringList out;
        for (const auto& p : posts)
            out << QStringLiteral("%1=%2").arg(p.Title).arg(p.CommentCount);
        return out;
    }
    // Stored comments of the post age by days; the others stay changed today.
    void age(int postId, int days)
    {
        // The trigger is off while the update writes the modified time itself, and it is switched
        // on again afterwards so that later updates in the test run with it.
        run("alter trigger PQZJPCM_MODIFIED_BU inactive");
        // Both %1 marks take the same number: age(801, 3) moves the created and the modified time
        // to three days before now. The times count back from the server's clock, so the result
        // does not depend on the day the test runs.
        run(QStringLiteral("update PV_QZJ_POST_COMMENT set PQZJPCM_DATETIME_CREATED = dateadd(%1 day to current_timestamp), "
                           "PQZJPCM_DATETIME_MODIFIED = dateadd(%1 day to current_timestamp) where PQZJPCM_PQZJPP_ID = ?")
                .arg(-days),
            {postId});
        run("alter trigger PQZJPCM_MODIFIED_BU active");
    }
    pv::IntfPtr<IPvQjDBTaskBlogPost> store;
};

TEST_F(CommentBrowserPage, PostsWithCommentsNewestFirstPerBlogListAndAccount)
{
    TPvQjExecResultRec r;
    TPvLkSimpleCommentPostListArray posts;
    // The 0 is the filter index for all comments. Post 802 of 1 June comes before 801 of 1 May,
    // and 803 of 1 July is left out because nobody commented on it.
    store->LoadBlogListCommentPosts(701, 0, posts, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_EQ(titles(posts), (QStringList{"Mountain pass=2", "Harbour walk=1"}));
    EXPECT_EQ(posts[0].ServerPostId, "p2");
    EXPECT_EQ(posts[0].BlogListId, 701);
    // The fixture gave this post a date without a time, which is stored as noon.
    EXPECT_EQ(pv::toQDateTime(posts[0].PublishDate), QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
    store->LoadAccountCommentPosts(601, 0, posts, r);
    // An account joins the posts of its blog lists and sorts them together: 802 (June), 801 (May),
    // 804 (April). Harbour walk appears twice with one comment each, since comments are counted
    // per post and not per entry.
    EXPECT_EQ(titles(posts), (QStringList{"Mountain pass=2", "Harbour walk=1", "Harbour walk=1"}));
    // A blog list without comments, and an unknown one, list nothing.
    store->LoadBlogListCommentPosts(11, 0, posts, r);
    EXPECT_TRUE(posts.isEmpty());
    // Starting at -1 keeps an untouched output from passing as a count of 0.
    std::int32_t count = -1;
    // The filter comes first here and the blog list second, the other way round from
    // LoadBlogListCommentPosts. Both are plain integers, so the compiler does not notice a swap.
    store->CountCommentPosts(0, 701, count, r);
    EXPECT_EQ(count, 2);
    store->CountCommentPosts(0, 11, count, r);
    EXPECT_EQ(count, 0);
}

TEST_F(CommentBrowserPage, LastUpdatedKeepsThePostsOfTheLatestCommentDay)
{
    // Both Harbour walk posts move three days back while the two comments of 802 stay on today.
    // The latest comment day is then today for blog list 701, but three days ago for 702.
    age(801, 3);
    age(804, 3);
    TPvQjExecResultRec r;
    TPvLkSimpleCommentPostListArray posts;
    store->LoadBlogListCommentPosts(701, 1, posts, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_EQ(titles(posts), (QStringList{"Mountain pass=2"}));
    std::int32_t count = -1;
    store->CountCommentPosts(1, 701, count, r);
    EXPECT_EQ(count, 1);
    // Rivers' latest comment day is its only one: its post stays.
    store->CountCommentPosts(1, 702, count, r);
    EXPECT_EQ(count, 1);
    // For an account the latest day is taken over all its blog lists together. That day is today,
    // so 804 drops out here although the count for 702 alone still includes it.
    store->LoadAccountCommentPosts(601, 1, posts, r);
    EXPECT_EQ(titles(posts), (QStringList{"Mountain pass=2"}));
    store->CountCommentPosts(1, 11, count, r);
    EXPECT_EQ(count, 0);
}

TEST_F(CommentBrowserPage, PostCommentsCarryTheirFieldsOldestFirst)
{
    // The fixture stores c2 with content and no address. Setting the text form and the permalink
    // by hand gives the row two different texts, which shows the one the store prefers.
    run("update PV_QZJ_POST_COMMENT set PQZJPCM_TEXT_CONTENT = 'plain words', PQZJPCM_PERMALINK = 'https://roads.example/pass#c2' "
        "where PQZJPCM_COMMENT_ID = 'c2'");
    TPvQjExecResultRec r;
    TPvLkBrowserCommentArray comments;
    store->LoadPostComments(802, comments, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // An assertion that stops the test, because the lines below index into the array.
    ASSERT_EQ(comments.size(), 2);
    // Comment c2 is dated a day before c3, so it comes first.
    const TPvLkBrowserCommentRec& c = comments[0];
    EXPECT_EQ(c.ServerId, "c2");
    EXPECT_EQ(c.ServerIdHash, hashOf("c2"));
    // The fixture passes no title for a comment; the record carries the title of the post it
    // belongs to.
    EXPECT_EQ(c.Title, "Mountain pass");
    EXPECT_EQ(c.Author, "Ben");
    EXPECT_EQ(c.Content, "plain words"); // the text form wins over the stored content
    EXPECT_EQ(c.Link, "https://roads.example/pass#c2");
    EXPECT_EQ(c.PostId, 802);
    EXPECT_EQ(pv::toQDateTime(c.Date), QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
    // No text form was set for c3, so its stored content is used.
    EXPECT_EQ(comments[1].Content, "Again");
    // The array still holds the two comments of 802. It has to come back empty for a post without
    // comments, so the store must clear it and not append.
    store->LoadPostComments(803, comments, r);
    EXPECT_TRUE(comments.isEmpty());
}

TEST_F(CommentBrowserPage, FragmentIsFilledInOnePassWithEveryValueEscaped)
{
    // Each text in present must occur in the filled fragment and no text in absent may occur, so a
    // case can check both the escaped form and the lack of the raw one.
    struct Case {
        const char* name;
        TPvLkBrowserCommentRec comment;
        QStringList present;
        QStringList absent;
    };
    // The hash carries a quote and a script tag in all the cases. It goes into an id attribute,
    // where an unescaped quote would end the attribute; the first case checks its escaped form.
    auto make = [](const QString& title, const QString& author, const QString& content, const QString& link) {
        TPvLkBrowserCommentRec c;
        c.ServerIdHash = QStringLiteral("abc\"><script>x()</script>");
        c.Title = title;
        c.Author = author;
        c.Content = content;
        c.Link = link;
        return c;
    };
    // The placeholder cases show why filling takes one pass: with the title "$PV_LK_BC_AUTHOR" and
    // the author Ann, replacing one name after the other would turn the title into "Ann". In the
    // content, "\r\n" and "\n" both become "<br>\n" and no "\r" is left. An address is trimmed and
    // its "&" escaped, while javascript: and file: addresses leave the href empty.
    const Case cases[] = {
        {"script in the title", make("<script>alert(1)</script>", "Ann", "hi", ""),
         {"&lt;script&gt;alert(1)&lt;/script&gt;", "id=\"abc&quot;&gt;&lt;script&gt;x()&lt;/script&gt;\""}, {"<script>"}},
        {"markup in the author", make("t", "<img src=x onerror=alert(1)>", "hi", ""), {"&lt;img src=x onerror=alert(1)&gt;"}, {"<img"}},
        {"content as text with its line breaks", make("t", "a", "one <b>\r\ntwo\nthree & 'q'", ""),
         {"one &lt;b&gt;<br>\ntwo<br>\nthree &amp; &#39;q&#39;"}, {"one <b>", "\r"}},
        {"a placeholder in the title stays as typed", make("$PV_LK_BC_AUTHOR", "Ann", "c", ""), {"<b>$PV_LK_BC_AUTHOR</b>"}, {"<b>Ann</b>"}},
        {"a placeholder in the content stays as typed", make("T", "Ann", "$PV_LK_BC_TITLE", ""), {"<p>$PV_LK_BC_TITLE</p>"}, {"<p>T</p>"}},
        {"a script address is left out", make("t", "a", "c", "javascript:alert(1)"), {"href=\"\""}, {"javascript"}},
        {"a local file address is left out", make("t", "a", "c", "file:///etc/passwd"), {"href=\"\""}, {"passwd"}},
        {"a web address goes in escaped", make("t", "a", "c", " https://blog.example/p?a=1&b=2 "),
         {"href=\"https://blog.example/p?a=1&amp;b=2\""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // FillFragment is static and works on its arguments alone, so no module or stored row is
        // involved in these cases.
        const QString filled = TdmBlogCommentBrowser::FillFragment(kFragment, c.comment, 4);
        EXPECT_TRUE(filled.contains("[4]"));
        for (const QString& p : c.present)
            EXPECT_TRUE(filled.contains(p)) << filled.toStdString() << "\n  wants " << p.toStdString();
        for (const QString& a : c.absent)
            EXPECT_FALSE(filled.contains(a)) << filled.toStdString() << "\n  must not hold " << a.toStdString();
    }
}

TEST_F(CommentBrowserPage, PageIsWrittenAsIndexBesideTheTemplateInThePrivateTemporaryFolder)
{
    TdmBlogCommentBrowser module(db->DBTask());
    ASSERT_TRUE(module.HasTemplate());
    const QFileInfo page(module.PageFile());
    EXPECT_EQ(page.dir().dirName(), "BlogCommentTemplate");
    // The per-user temporary folder is the user's alone.
    const QString privateFolder = QDir::tempPath() + QStringLiteral("/pv-") + QString::number(getuid());
    // The slash after the folder name matters: without it, a folder "pv-1000" would also pass as
    // the start expected for user 100.
    EXPECT_TRUE(page.absoluteFilePath().startsWith(privateFolder + "/")) << page.absoluteFilePath().toStdString();
    // The mask picks the six group and other bits; an empty result means that none of them is set.
    EXPECT_EQ(QFileInfo(privateFolder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                                        | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    // The template keeps the placeholders and the page's functions.
    for (const char* p : {"$PV_LK_BC_ID", "$PV_LK_BC_INDEX", "$PV_LK_BC_TITLE", "$PV_LK_BC_DATE", "$PV_LK_BC_AUTHOR",
                          "$PV_LK_BC_CONTENT", "$PV_LK_BC_PERMALINK"})
        EXPECT_TRUE(module.CommentFragment().contains(p)) << p;

    // The short fragment replaces the template's own, so that the index appears in the brackets
    // the search below looks for. The page path stays the same.
    module.SetTemplate(module.PageFile(), kFragment);
    module.LoadComments(802);
    ASSERT_EQ(module.CommentList().size(), 2);
    // Reads a written page back and returns the comment indexes in page order. It also checks that
    // the body placeholder was replaced and that the page's script is still there. The search
    // covers the whole file, so any other digits in square brackets would be counted too.
    auto indexes = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QStringList out;
        static const QRegularExpression re(QStringLiteral(R"(\[(\d+)\])"));
        for (auto it = re.globalMatch(text); it.hasNext();)
            out << it.next().captured(1);
        EXPECT_FALSE(text.contains("$PV_LK_BC_BODY"));
        EXPECT_TRUE(text.contains("function showNext()"));
        return out;
    };
    const QString written = module.WritePage();
    EXPECT_EQ(QFileInfo(written).fileName(), "Index.html");
    EXPECT_EQ(QFileInfo(written).dir(), page.dir());
    EXPECT_EQ(indexes(written), (QStringList{"0", "1"}));
    // The argument picks the second comment, yet its index is 0: the number is the position on the
    // written page, not the one in the list.
    EXPECT_EQ(indexes(module.WritePage(1)), QStringList{"0"});
    // Three comments carry 0, 1 and 2.
    comment(802, 701, QStringLiteral("c5"), QStringLiteral("Eve"), QStringLiteral("Late"), QString(),
            QDateTime(QDate(2024, 7, 1), QTime(9, 0)));
    // The module keeps the comments it loaded, so the new row shows up only after loading again.
    module.LoadComments(802);
    EXPECT_EQ(indexes(module.WritePage()), (QStringList{"0", "1", "2"}));
    // A post without comments: an empty body.
    module.LoadComments(803);
    EXPECT_TRUE(indexes(module.WritePage()).isEmpty());
}

TEST_F(CommentBrowserPage, TreeTakesTheAccountKindsAndCountsPerFilter)
{
    TdmBlogCommentBrowser module(db->DBTask());
    // The nodes come as one flat list, accounts first and then blog lists, linked by Pid, with -1
    // for a root. Account 1 and its blog list have the table types 2 and 3, account 601 and its
    // blog lists 4 and 5. Names of blog lists carry a count, names of accounts do not. The
    // positions used further down, 1 for Travel, 3 for Roads and 4 for Rivers, rely on this order.
    module.LoadBlogTree();
    QStringList shown;
    for (const TPvLkCommentBlogNodeRec& n : module.AllComments())
        shown << QStringLiteral("%1:%2:%3:%4").arg(n.Id).arg(n.Pid).arg(n.TableType).arg(n.NameWithCount());
    EXPECT_EQ(shown, (QStringList{"1:-1:2:Community", "601:-1:4:Travel", "11:1:3:Public journal (0)", "701:601:5:Roads (2)",
                                  "702:601:5:Rivers (1)"}));
    age(801, 3);
    age(804, 3);
    // Setting the filter recounts the nodes itself; the tree is not loaded again here. Roads falls
    // from 2 to 1, and Rivers stays at 1 because its single post holds its latest comment day.
    module.SetFilterIndex(1);
    EXPECT_EQ(module.AllComments()[3].PostCount, 1);
    EXPECT_EQ(module.AllComments()[4].PostCount, 1);
    module.LoadPostList(module.AllComments()[1]);
    EXPECT_EQ(titles(module.PostList()), (QStringList{"Mountain pass=2"}));
    EXPECT_EQ(TdmBlogCommentBrowser::TitleWithCount(module.PostList()[0]), "Mountain pass (2)");
    // A hash matches letter case aside.
    module.LoadComments(802);
    // Comment c3 is the second of post 802, hence position 1. An unknown hash gives -1.
    EXPECT_EQ(module.FindCommentByHash(hashOf("c3").toLower()), 1);
    EXPECT_EQ(module.FindCommentByHash("none"), -1);
}

TEST_F(CommentBrowserPage, LinkLibraryPostsArePublishedAddressesOfTheBlogOrAccount)
{
    post(805, 502, 702, QString(), QStringLiteral("https://rivers.example/draft"), QDate(2024, 8, 1)); // not published
    post(806, 503, 702, QStringLiteral("p6"), QVariant(QMetaType::fromType<QString>()), QDate(2024, 8, 2)); // no address
    // The final 1 makes this a page. It is listed when pages are asked for and is missing from the
    // list of ordinary posts of the same blog list.
    post(807, 502, 11, QStringLiteral("g7"), QStringLiteral("https://community.example/page"), QDate(2024, 8, 3), QTime(8, 30), 1);
    // The lines are sorted before comparing, so these checks do not depend on the order in which
    // the store returns the posts.
    auto listed = [this](bool byAccount, int id, bool pages) {
        TPvQjExecResultRec r;
        TPvLkArchivePostArray posts;
        store->LoadPosts(byAccount, id, pages, posts, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        QStringList out;
        for (const auto& p : posts)
            out << QStringLiteral("%1|%2|%3").arg(p.PostId).arg(p.Title, p.Permalink);
        out.sort();
        return out;
    };
    EXPECT_EQ(listed(false, 702, false), QStringList{"804|Harbour walk|https://rivers.example/harbour"});
    // The four are 801 to 804. Post 803 counts although it has no comments, while 805 lacks a
    // server id and 806 an address.
    EXPECT_EQ(listed(true, 601, false).size(), 4);
    EXPECT_EQ(listed(false, 11, false), QStringList());
    EXPECT_EQ(listed(false, 11, true), QStringList{"807|Mountain pass|https://community.example/page"});
    // The lines built above leave out the entry id and the publishing time, so the record is read
    // once more to check them.
    TPvQjExecResultRec r;
    TPvLkArchivePostArray posts;
    store->LoadPosts(false, 11, true, posts, r);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].ArticleId, 502);
    EXPECT_EQ(pv::toQDate(posts[0].PostDate), QDate(2024, 8, 3));
    EXPECT_EQ(pv::toQTime(posts[0].PostTime), QTime(8, 30));
}

} // namespace
