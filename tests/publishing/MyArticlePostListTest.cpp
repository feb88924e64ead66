// My Articles on a blog node: its posts by period and its pages, through the post lists publishing
// makes (an injected today in January), the hint with the blog's total, the commands' states, and a
// host that does not delete posts.
#include "core/db/DbTestSupport.h"

#include "common/ServiceLibraries.h"

#include "article_library/PvJBlogListActions.h"
#include "article_library/dmArticle.h"
#include "article_library/dmArticleMonthViewMode.h"
#include "article_library/dmMyArticle.h"
#include "article_library/framDataFilterPanel.h"
#include "article_library/framMyArticle.h"
#include "core/PvAmbrel.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataTable.h"
#include "publishing/dmBlogPost.h"

#include <QAction>
#include <QDate>
#include <QItemSelectionModel>
#include <QTime>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// A day in January puts the previous month in the previous year, so a period that only steps the
// month number back would miss the December post.
const QDate kToday(2027, 1, 20);

// Sets up one blog, 701, with four posts and one page, and replaces the global modules, the
// message service and the post list factory that the frame works with. A frame is created inside
// each test, so it is gone before TearDown takes these away.
class MyArticlePostList : public ::testing::Test {
protected:
    // the program's options object binds the system service
    static void SetUpTestSuite() { pvtest::loadEditorLibraries(); }
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = db.get();
        dmMyArticle = module.get();
        // Messages are recorded and answered with Yes at once, so a question cannot hold up the
        // test and its text can be checked. The service in place before is kept for TearDown.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrYes;
        });
        // The group, the account and the blog are inserted first because the rows below refer to
        // them by the ids -2, 601 and 701.
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unfiled', 1)"));
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH, "
                                   "PQZJBA_SUPPORT_PAGE) values (601, 'Travel', 'me', 7, '', 'Y')"));
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                   "values (701, 'Roads', 'x', 601, 1)"));
        // The kind goes into PQZJPP_TYPE: 0 for the four posts and 1 for the page "About". The
        // dates are spread so that different periods select different rows.
        const struct {
            int id;
            const char* title;
            QDate date;
            int kind;
        } rows[] = {
            {1, "Bridge at noon", kToday, 0},
            {2, "New year walk", QDate(2027, 1, 1), 0},
            {3, "Winter market", QDate(2026, 12, 12), 0},
            {4, "Summer ferry", QDate(2026, 7, 7), 0},
            {5, "About", QDate(2025, 2, 2), 1},
        };
        for (const auto& r : rows) {
            db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, "
                                       "PQZJAR_PQZJAG_ID, PQZJAR_ARTICLE_DATE) values (?, ?, 0, ?, -2, ?)"),
                        {r.id, QString::fromLatin1(r.title), QString::number(r.id).rightJustified(32, QLatin1Char('0')), r.date});
            // The id of this row is 100 plus the entry's id, so entry 1 has post row 101. Keeping
            // the two apart lets the tests notice when one id is returned in place of the other.
            db->Execute(QStringLiteral("insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, "
                                       "PQZJPP_GUID, PQZJPP_POST_DATE, PQZJPP_POST_TIME, PQZJPP_TYPE, PQZJPP_PERMALINK) values (?, ?, 701, ?, ?, ?, ?, ?, ?)"),
                        {100 + r.id, r.id, QString::number(r.id), QString::number(100 + r.id).rightJustified(32, QLatin1Char('0')), r.date,
                         QTime(9, 0), r.kind, QStringLiteral("https://roads.example/%1/").arg(r.id)});
        }
        db->Commit();
        months = std::make_unique<TdmArticleMonthViewMode>();
        dmArticleMonthViewMode = months.get();
        article = std::make_unique<TdmArticle>();
        dmArticle = article.get();
        // Loaded once the rows are committed and the other two modules are in place.
        module->Load();
        // the period chosen is kept in the program's options
        ambrel = std::make_unique<TPvAmbrel>(home.file(QStringLiteral("AppOption.ini")));
        PvAmbrel = ambrel.get();
        // The factory is shared by all frames, so it is replaced before any test creates one. Each
        // list it makes gets the fixed day in place of the real date, which keeps the periods
        // stable whenever the tests run.
        TframMyArticle::PostListFactory() = [] {
            auto list = std::make_unique<TdmBlogPost>();
            list->Today = [] { return kToday; };
            return std::unique_ptr<IPvJBlogPostList>(std::move(list));
        };
    }
    void TearDown() override
    {
        // The factory outlives the fixture, so it is emptied. Each global below is set to null
        // before the object behind it is destroyed.
        TframMyArticle::PostListFactory() = {};
        PvAmbrel = nullptr;
        ambrel.reset();
        pv::setMessageService(previous);
        dmArticle = nullptr;
        article.reset();
        dmArticleMonthViewMode = nullptr;
        months.reset();
        // These two modules belong to members that are destroyed after TearDown, so clearing the
        // pointers is enough here.
        dmMyArticle = nullptr;
        dmQessikDB = nullptr;
    }
    // Reads column 0 in the order the list shows, so comparisons cover the sorting as well as the
    // content.
    static QStringList titles(TframMyArticle& frame)
    {
        QStringList out;
        for (int row = 0; row < frame.GetRecordCount(); ++row)
            out << frame.cxgArticleList->model()->index(row, 0).data().toString();
        return out;
    }
    // Declared first and so destroyed last, after the modules that use the database. In the same
    // way home comes before ambrel, whose options file lies in that folder.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    std::unique_ptr<TdmMyArticle> module = std::make_unique<TdmMyArticle>();
    std::unique_ptr<TdmArticleMonthViewMode> months;
    std::unique_ptr<TdmArticle> article;
    TempFolder home;
    std::unique_ptr<TPvAmbrel> ambrel;
    pv::MessageService previous;
    QStringList messages;
};

TEST_F(MyArticlePostList, ABlogsPostsAreListedByPeriod)
{
    TframMyArticle frame;
    const struct {
        int period;
        QStringList expected;
    } cases[] = {
        {0, {"Bridge at noon"}},
        {3, {"Bridge at noon", "New year walk"}},
        // January: the previous month is last December
        {4, {"Winter market"}},
        {6, {"Winter market", "Summer ferry"}},
        {7, {"Bridge at noon", "New year walk", "Winter market", "Summer ferry"}},
    };
    // With today at 20 January 2027, index 0 takes that day alone and 3 takes January, which adds
    // the post of the 1st. Index 4 takes December 2026, 6 takes both posts of 2026, and 7 takes
    // all four.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        // The period is chosen before ShowNode, which then fills the list with it.
        frame.FilterPanel->SetFilterIndex(c.period);
        frame.ShowNode(false, 3, 701, 15, 0, QStringLiteral("Roads"));
        EXPECT_EQ(frame.DataKind, PvMyArticleData::Posts);
        EXPECT_EQ(titles(frame), c.expected);
    }
    // a shorter period than all: the hint offers the blog's four posts
    frame.FilterPanel->SetFilterIndex(0);
    // One post is listed, but the total in the hint is four: the page belongs to the same blog and
    // is not counted.
    frame.ShowNode(false, 3, 701, 15, 0, QStringLiteral("Roads"));
    EXPECT_EQ(frame.FilterPanel->HintText(), "Please click here to display all 4 posts.");
    // the selection gives the posts' rows, their entries and their addresses
    ASSERT_EQ(frame.GetRecordCount(), 1);
    // The selection is made in code, so UpdateActions is called before the selected ids and the
    // states of the commands are read.
    frame.cxgArticleList->selectionModel()->select(frame.cxgArticleList->model()->index(0, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    frame.UpdateActions();
    EXPECT_EQ(frame.GetSelectedId(0), 101);
    EXPECT_EQ(frame.GetSelectedArticleId(0), 1);
    EXPECT_EQ(frame.BlogListActions->SelectedArticleIds(), QList<std::int32_t>{1});
    TPvJArticleTitleInfoArray info;
    frame.GetSelectedTitleInfo(info);
    ASSERT_EQ(info.size(), 1);
    // PostId is the id of the post's row, 101, and not the text "1" stored in PQZJPP_POST_ID.
    EXPECT_EQ(info[0].PostId, 101);
    EXPECT_TRUE(frame.BlogListActions->acDeleteBlog->isEnabled());
    EXPECT_TRUE(frame.BlogListActions->acCopyPostPermalink->isEnabled());
}

TEST_F(MyArticlePostList, APagesNodeListsItsBlogsPages)
{
    TframMyArticle frame;
    // the blog-list view hands a "Pages" node over with its blog's id
    frame.ShowNode(false, 3, 701, 16, 0, QStringLiteral("Pages"));
    EXPECT_EQ(frame.DataKind, PvMyArticleData::Pages);
    // The page is dated February 2025 and is listed without the test choosing a period; none of
    // the blog's posts appear beside it.
    EXPECT_EQ(titles(frame), QStringList{"About"});
}

TEST_F(MyArticlePostList, WithoutAHostThatDeletesNothingIsDeleted)
{
    TframMyArticle frame;
    // All four posts are loaded, so selectAll covers every post of the blog.
    frame.FilterPanel->SetFilterIndex(7);
    frame.ShowNode(false, 3, 701, 15, 0, QStringLiteral("Roads"));
    frame.cxgArticleList->selectAll();
    frame.UpdateActions();
    // Triggering a disabled action does nothing, so the enabled state is required before going on.
    ASSERT_TRUE(frame.BlogListActions->acDeleteBlog->isEnabled());
    frame.BlogListActions->acDeleteBlog->trigger();
    // Exactly one message: no confirmation is asked before the refusal.
    EXPECT_EQ(messages, QStringList{"Delete post is not supported by the server."});
    EXPECT_EQ(titles(frame).size(), 4);
    // The five rows are the four posts and the page. Counting those with a post id also shows that
    // none of them was merely detached by clearing that column.
    EXPECT_EQ(queryRows(db->connectionName(), QStringLiteral("select count(*) from PV_QZJ_POST_PROPERTY where PQZJPP_POST_ID is not null")),
              QStringList{"5"});
}

} // namespace
