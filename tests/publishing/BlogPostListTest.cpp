// A blog's posts and pages as My Articles and the page chooser list them: one statement over the real
// database per period (an injected today in January), pages published or not, the main-page row,
// and post notices that add or update rows without touching a listed entry's own columns.
#include "core/db/DbTestSupport.h"

#include "article_library/dmMyArticle.h"
#include "core/db/dmQessikDB.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "publishing/dmBlogPost.h"
#include "publishing/dmBlogPostMaintenance.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Mid January is chosen for its borders: five days back, January 10, is still in the same month,
// while the previous month, December 2026, lies in another year, so month arithmetic that ignored
// the year would fail.
const QDate kToday(2027, 1, 15);

// Each test runs on its own temporary database, a signed-in data module and a notices object.
// entry() and post() write rows with plain SQL and raise no notice, so a loaded list learns of a
// later row only by another LoadPosts or by a notice the test sends itself.
class BlogPostList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed sign-in is fatal here, because the inserts below need the open database; the
        // test body is then not run.
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        // The tests build TdmBlogPost without arguments and call its counts as static methods, so
        // the database and the notices are handed over through these two globals and must be set
        // before a list is made.
        dmQessikDB = db.get();
        dmBlogPostMaintenance = &notices;
        notices.LoadData(pv::IntfPtr<IPvQjDBTask>(db->DBTask()));
        // entry() files its rows in group -2, and both blogs belong to account 601, so these
        // parent rows go in before any article or post.
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unfiled', 1)"));
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                   "values (601, 'Travel', 'me', 7, '')"));
        // Two blogs under one account let the tests tell a filter by blog from one by account: 701
        // has most of the posts, 702 a single one.
        for (const int list : {701, 702})
            db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                       "values (?, ?, 'x', 601, 1)"),
                        {list, QStringLiteral("Blog %1").arg(list)});
        db->Commit();
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the globals never point at
        // a dead object between tests.
        dmBlogPostMaintenance = nullptr;
        dmQessikDB = nullptr;
    }
    // Stores an article with fixed dates in May 2020, far from the dates the tests give their
    // posts, so an article column overwritten with post data shows up. The text has 300
    // characters, more than the list's excerpt holds. The GUID is the id padded with zeros to 32
    // characters, hence unique per id.
    void entry(int id, const QString& title, bool draft = false, bool locked = false)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID, "
                                   "PQZJAR_ARTICLE_DATE, PQZJAR_DRAFT, PQZJAR_LOCK, PQZJAR_DATE_MODIFIED, PQZJAR_TIME_MODIFIED, PQZJAR_ARTICLE_TEXT) "
                                   "values (?, ?, 0, ?, -2, ?, ?, ?, ?, ?, ?)"),
                    {id, title, QString::number(id).rightJustified(32, QLatin1Char('0')), QDate(2020, 5, 5), draft ? "Y" : "N",
                     locked ? "Y" : "N", QDate(2020, 5, 6), QTime(8, 30), QString(300, QLatin1Char('x'))});
        db->Commit();
    }
    // A post row; kind: -1 stores NULL.
    void post(int id, int articleId, int blogId, const QString& postId, const QDate& date, int kind = 0, int order = 0, int parent = 0)
    {
        // An empty postId is stored as NULL, which is how these tests mark a post that is not on
        // its blog; a parent of 0 also becomes NULL. PQZJPP_USE_FOR_PING is 'Y' in each row, and a
        // later test relies on finding that value untouched after a notice.
        db->Execute(QStringLiteral("insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, PQZJPP_GUID, "
                                   "PQZJPP_POST_DATE, PQZJPP_POST_TIME, PQZJPP_TYPE, PQZJPP_ORDER, PQZJPP_PID, PQZJPP_USE_FOR_PING) "
                                   "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Y')"),
                    {id, articleId, blogId, postId.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(postId),
                     QString::number(id).rightJustified(32, QLatin1Char('0')), date, QTime(10, 0),
                     kind < 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(kind), order, parent > 0 ? QVariant(parent) : QVariant(QMetaType(QMetaType::Int))});
        db->Commit();
    }
    // Posts of blog 701 across the periods around the injected today.
    void fillPosts()
    {
        // Counted from January 15, the relative dates are January 14 and January 10. Rows 8 and 9
        // are dated today but must stay out of the post lists, one for its missing post id and the
        // other for its kind 1.
        const struct {
            int id;
            const char* title;
            QDate date;
            const char* postId;
            int kind;
        } rows[] = {
            {1, "today", kToday, "11", 0},
            {2, "yesterday", kToday.addDays(-1), "12", -1}, // no kind stored: a post
            {3, "five days ago", kToday.addDays(-5), "13", 0},
            {4, "this month", QDate(2027, 1, 2), "14", 0},
            {5, "last december", QDate(2026, 12, 20), "15", 0},
            {6, "last june", QDate(2026, 6, 1), "16", 0},
            {7, "long ago", QDate(2024, 3, 3), "17", 0},
            {8, "not on the blog", kToday, "", 0},
            {9, "a page", kToday, "19", 1},
        };
        for (const auto& r : rows) {
            entry(r.id, QString::fromLatin1(r.title));
            // Post ids are the article id plus 100, so code that mixed up the two keys would find
            // nothing or the wrong row.
            post(100 + r.id, r.id, 701, QString::fromLatin1(r.postId), r.date, r.kind);
        }
        // This post is dated today on blog 702, so it would appear in every period of blog 701
        // that includes today if the blog filter were lost.
        entry(20, "other blog");
        post(120, 20, 702, QStringLiteral("20"), kToday);
    }
    // Takes the titles by row index in cursor order, so comparing with an expected list checks the
    // sorting as well as the content.
    static QStringList titles(const TdmBlogPost& list)
    {
        QStringList out;
        pv::DataCursor& c = list.Cursor();
        const int title = c.fieldIndex(QStringLiteral("PQZJAR_ARTICLE_TITLE"));
        for (int i = 0; i < c.recordCount(); ++i)
            out << c.valueAt(i, title).toString();
        return out;
    }
    // Today is a replaceable function; fixing it to kToday keeps the periods from moving with the
    // machine's clock.
    std::unique_ptr<TdmBlogPost> newList()
    {
        auto list = std::make_unique<TdmBlogPost>();
        list->Today = [] { return kToday; };
        return list;
    }
    // Builds the record a notice carries. Its time is 21:15 where post() stores 10:00, so the two
    // sources differ even when their dates agree.
    static TPvQjDBBlogPostRec notice(int id, int articleId, int blogId, const QString& postId, const QDate& date, bool page = false)
    {
        TPvQjDBBlogPostRec p;
        p.Id = id;
        p.ArticleId = articleId;
        p.BlogListId = blogId;
        p.PostId = postId;
        p.PostDateTime = pv::fromQDate(date) + pv::fromQTime(QTime(21, 15));
        p.IsPage = page;
        return p;
    }

    // The order of these members matters: destruction runs backwards, so the notices go first,
    // then the data module, and the database file last, once nothing uses it.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    TdmBlogPostMaintenance notices;
};

TEST_F(BlogPostList, EachPeriodListsThePublishedPostsOfItsDaysNewestFirst)
{
    fillPosts();
    auto list = newList();
    // Periods 2 and 3 are told apart by January 2, which only the wider one takes, and neither
    // reaches December 20. Period 4 holds December 2026 alone, 5 the rows of 2027, 6 those of
    // 2026, and 7 has no limit, so it alone includes 2024.
    const struct {
        int period;
        QStringList expected;
    } cases[] = {
        {0, {"today"}},
        {1, {"yesterday"}},
        {2, {"today", "yesterday", "five days ago"}},
        {3, {"today", "yesterday", "five days ago", "this month"}},
        // January: the previous month is December of the year before
        {4, {"last december"}},
        {5, {"today", "yesterday", "five days ago", "this month"}},
        {6, {"last december", "last june"}},
        {7, {"today", "yesterday", "five days ago", "this month", "last december", "last june", "long ago"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        // The same list object is loaded again for each period, so rows left over from the
        // previous load would fail the comparison. The second argument, 0, asks for posts; the
        // page test passes 1.
        list->LoadPosts(701, 0, c.period);
        EXPECT_EQ(titles(*list), c.expected);
    }
    // the text excerpt is cut at 200 characters
    list->LoadPosts(701, 0, 0);
    EXPECT_EQ(list->Cursor().asString(QStringLiteral("PQZJAR_ARTICLE_TEXT")).size(), 200);
    EXPECT_TRUE(list->Cursor().asBoolean(QStringLiteral("Published")));
}

TEST_F(BlogPostList, TheStatementIsMadeOfIntegersOnly)
{
    // With a day given, it is written into the clause as a date literal. December 2026 to January
    // 2027 is a difference of one month although the year changes.
    EXPECT_EQ(TdmBlogPost::PeriodClause(4, kToday), " and datediff(month, PQZJPP_POST_DATE, cast('2027-01-15' as date)) = 1");
    // Without a day the clause falls back on the database's own current_date, so a test with fixed
    // dates has to pass or inject one.
    EXPECT_EQ(TdmBlogPost::PeriodClause(0), " and datediff(day, PQZJPP_POST_DATE, current_date) = 0");
    EXPECT_EQ(TdmBlogPost::PeriodClause(7, kToday), "");
}

// Pages follow other rules than posts: a missing post id does not hide them, they are sorted by
// PQZJPP_ORDER, and an extra row can be put on top to stand for having no parent.
TEST_F(BlogPostList, PagesAreListedPublishedOrNotUnderTheMainPageRow)
{
    entry(1, "About");
    entry(2, "Contact");
    entry(3, "team");
    entry(4, "A post");
    // About and team share order 2, so their titles decide between them, while Contact with order
    // 1 comes first although it was added second and has no post id. Post 104 has kind 0 and must
    // be left out.
    post(101, 1, 701, "51", QDate(2026, 3, 1), 1, 2);
    post(102, 2, 701, "", QDate(2026, 3, 2), 1, 1); // not on the blog yet
    post(103, 3, 701, "53", QDate(2026, 3, 3), 1, 2, 101);
    post(104, 4, 701, "54", QDate(2026, 3, 4), 0);
    auto list = newList();
    list->LoadPosts(701, 1, 7);
    // by page order, then title without letter case
    EXPECT_EQ(titles(*list), QStringList({"Contact", "About", "team"}));
    // Switching the row on changes the loaded list at once, without another LoadPosts.
    list->SetShowMainPageRow(true);
    EXPECT_EQ(titles(*list), QStringList({"Main Page (no parent)", "Contact", "About", "team"}));
    list->GotoFirst();
    // Type 50 marks the added row, since stored rows here have 0 for a post and 1 for a page.
    EXPECT_EQ(list->Cursor().asInteger(QStringLiteral("PQZJPP_TYPE")), 50);
    // The record starts with other values, so the zero and the empty strings below show that
    // GetCurrentPageInfo clears it rather than leaving it alone.
    TPvJPageInfoRec info{7, QStringLiteral("x"), QStringLiteral("y")};
    list->GetCurrentPageInfo(info);
    EXPECT_EQ(info.Id, 0); // the main page stands for no parent
    EXPECT_TRUE(info.ServerId.isEmpty() && info.Title.isEmpty());
    ASSERT_TRUE(list->LocatePost(103));
    list->GetCurrentPageInfo(info);
    EXPECT_EQ(info.Id, 103);
    EXPECT_EQ(info.ServerId, "53");
    EXPECT_EQ(info.Title, "team");
    EXPECT_EQ(list->Cursor().asInteger(QStringLiteral("PQZJPP_PID")), 101);
    // The lookup turns post id 103 into article id 3 and gives 0 for a post that is not in the
    // list.
    EXPECT_EQ(list->GetArticleIdOfPost(103), 3);
    EXPECT_EQ(list->GetArticleIdOfPost(999), 0);
    // the row goes again, and a reload keeps it off
    list->SetShowMainPageRow(false);
    EXPECT_EQ(titles(*list).size(), 3);
    list->LoadPosts(701, 1, 7);
    EXPECT_EQ(titles(*list).size(), 3);
}

TEST_F(BlogPostList, ReloadingKeepsTheCurrentPostOrGoesToTheFirst)
{
    fillPosts();
    auto list = newList();
    list->LoadPosts(701, 0, 7);
    // Post 104 is dated January 2: it is in period 7 and in period 3, so the first reload can keep
    // it, but not in period 0, which leaves only today's post.
    ASSERT_TRUE(list->LocatePost(104));
    list->LoadPosts(701, 0, 3);
    EXPECT_EQ(list->GetFocusedArticleTitle(), "this month");
    // gone from the period: the first row
    list->LoadPosts(701, 0, 0);
    EXPECT_EQ(list->GetFocusedArticleTitle(), "today");
}

TEST_F(BlogPostList, ANoticeForAListedPostChangesOnlyItsPostColumns)
{
    entry(1, "Harbour", true, true);
    post(101, 1, 701, "31", kToday);
    auto list = newList();
    list->LoadPosts(701, 0, 3);
    ASSERT_EQ(titles(*list), QStringList{"Harbour"});
    pv::DataCursor& c = list->Cursor();
    const QString before = c.asString(QStringLiteral("PQZJAR_DATE_MODIFIED")) + c.asString(QStringLiteral("PQZJAR_TIME_MODIFIED"))
                           + c.asString(QStringLiteral("PQZJAR_ARTICLE_DATE"));
    // The new date, January 13, is still inside period 3, so the row must stay, and a count of one
    // shows it was updated and not added twice. The stored row still says "31", so "31b" can only
    // come from the notice.
    notices.NotifyPostPropertyChanged(notice(101, 1, 701, QStringLiteral("31b"), kToday.addDays(-2)));
    ASSERT_EQ(c.recordCount(), 1);
    EXPECT_EQ(c.asString(QStringLiteral("PQZJPP_POST_ID")), "31b");
    EXPECT_EQ(pv::toQDate(c.asFloat(QStringLiteral("PostDateTime"))), kToday.addDays(-2));
    // the entry stays a locked draft with its own dates
    EXPECT_EQ(c.asInteger(QStringLiteral("DraftIconIndex")), 1);
    EXPECT_EQ(c.asInteger(QStringLiteral("LockIconIndex")), 1);
    EXPECT_EQ(c.asString(QStringLiteral("PQZJAR_DATE_MODIFIED")) + c.asString(QStringLiteral("PQZJAR_TIME_MODIFIED"))
                  + c.asString(QStringLiteral("PQZJAR_ARTICLE_DATE")),
              before);
    // notice() sets no ping value, so the 'Y' is the one post() stored, kept through the update.
    EXPECT_EQ(c.asString(QStringLiteral("PQZJPP_USE_FOR_PING")), "Y");
}

TEST_F(BlogPostList, ANoticeForAnUnlistedPostAddsItWithItsEntrysColumns)
{
    entry(1, "Harbour");
    post(101, 1, 701, "31", kToday);
    entry(2, "Night train", true);
    auto list = newList();
    list->LoadPosts(701, 0, 4); // last December
    ASSERT_TRUE(titles(*list).isEmpty());
    // the post reached the blog in December of the year before
    post(102, 2, 701, "32", QDate(2026, 12, 30));
    // The post row is stored before the notice is sent, because the added row takes its article
    // columns, such as the draft flag and the 2020 dates, from the database; the record itself
    // carries none of them.
    notices.NotifyPostPropertyChanged(notice(102, 2, 701, QStringLiteral("32"), QDate(2026, 12, 30)));
    ASSERT_EQ(titles(*list), QStringList{"Night train"});
    pv::DataCursor& c = list->Cursor();
    c.first();
    EXPECT_EQ(c.asInteger(QStringLiteral("DraftIconIndex")), 1);
    EXPECT_EQ(pv::toQDate(c.asFloat(QStringLiteral("PQZJAR_DATE_MODIFIED"))), QDate(2020, 5, 6));
    EXPECT_EQ(c.asString(QStringLiteral("PQZJAR_ARTICLE_TEXT")).size(), 200);
    EXPECT_EQ(list->GetArticleIdOfPost(102), 2);

    // notices of another blog, kind or period, and one of a post that left the blog, add nothing
    const TPvQjDBBlogPostRec ignored[] = {
        notice(120, 1, 702, QStringLiteral("40"), QDate(2026, 12, 3)),
        notice(121, 1, 701, QStringLiteral("41"), QDate(2026, 12, 3), true),
        notice(122, 1, 701, QStringLiteral("42"), kToday),
        notice(123, 1, 701, QString(), QDate(2026, 12, 3)),
    };
    for (const auto& n : ignored)
        notices.NotifyPostPropertyChanged(n);
    EXPECT_EQ(titles(*list), QStringList{"Night train"});
    // and the post deleted on its blog leaves the list of published posts
    notices.NotifyPostPropertyChanged(notice(102, 2, 701, QString(), QDate(2026, 12, 30)));
    // The date still fits the period and the stored row still has "32", so the empty post id in
    // the notice is enough to remove the row.
    EXPECT_TRUE(titles(*list).isEmpty());
}

TEST_F(BlogPostList, ANoticeWithoutAStoredRowTakesTheDefaultEntryColumns)
{
    entry(1, "Harbour");
    post(101, 1, 701, "31", kToday);
    auto list = newList();
    list->LoadPosts(701, 0, 7);
    // no such row in the database: draft and lock off, today's dates
    notices.NotifyPostPropertyChanged(notice(555, 9, 701, QStringLiteral("77"), kToday));
    // LocatePost makes the added row current, and the column reads below depend on that.
    ASSERT_TRUE(list->LocatePost(555));
    pv::DataCursor& c = list->Cursor();
    EXPECT_EQ(c.asInteger(QStringLiteral("DraftIconIndex")), 0);
    EXPECT_EQ(c.asInteger(QStringLiteral("LockIconIndex")), 0);
    // The default comes from the real clock and not from the injected Today, so it is compared
    // with the real current date.
    EXPECT_EQ(pv::toQDate(c.asFloat(QStringLiteral("PQZJAR_DATE_MODIFIED"))), QDate::currentDate());
}

TEST_F(BlogPostList, CountsComeFromTheStore)
{
    fillPosts();
    // published posts of the blog (pages and posts not on the blog aside)
    EXPECT_EQ(TdmBlogPost::CountBlogListPosts(701), 7);
    // Of the nine posts on blog 701, one has no post id and one is a page, which leaves seven; the
    // kind stored as NULL counts as a post. Blog 702 adds one, so account 601 has eight. No list
    // is loaded for these counts.
    EXPECT_EQ(TdmBlogPost::CountBlogListPosts(702), 1);
    EXPECT_EQ(TdmBlogPost::CountAccountPosts(601), 8);
    EXPECT_EQ(TdmBlogPost::CountAccountPosts(999), 0);
}

} // namespace
