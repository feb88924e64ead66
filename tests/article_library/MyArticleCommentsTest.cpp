// The comment page of My Articles: which state each comment node loads, the filter row with its status
// buttons and the "comments" hint, the ribbon's operations reaching the list, and the card menu's
// request. The list is the program's (publishing lies above this library): a recorder stands in for it.
#include "ArticleFixture.h"
#include "article_library/framDataFilterPanel.h"
#include "article_library/framMyArticle.h"

#include <QStackedWidget>
#include <gtest/gtest.h>

namespace {

// Checks how the article page passes comment work to a list it gets from a factory. SetUp installs
// a factory that builds this recorder, which logs loads, counts and operations as short strings.
// The tests pick nodes with ShowNode and compare the log with the state of the frame and its
// filter panel. Control also runs the other way: the list reports its count and popup requests
// through callbacks, which the frame turns into its own. The log keeps growing, so tests clear it
// before a step whose calls they want to isolate.
class RecordedCommentList : public IPvJPostCommentList {
public:
    // Given a parent, Qt deletes the page widget together with it, so no destructor is needed
    // here.
    explicit RecordedCommentList(QWidget* parent) : widget(new QWidget(parent)) {}
    QWidget* Widget() override { return widget; }
    void LoadComments(int BlogListId, int Status, int Period) override
    {
        calls << QStringLiteral("load %1 %2 %3").arg(BlogListId).arg(Status).arg(Period);
        // Two comments for state 2 and one otherwise. Set before the callback, so GetCommentCount
        // already agrees if it is asked from there.
        loaded = Status == 2 ? 2 : 1;
        if (OnCommentCountChanged)
            OnCommentCountChanged(loaded);
    }
    int CountStoredComments(int BlogListId, int Status) override
    {
        calls << QStringLiteral("count %1 %2").arg(BlogListId).arg(Status);
        // The same total for every state; tests change stored to make it differ from, or equal,
        // the loaded count.
        return stored;
    }
    int GetCommentCount() const override { return loaded; }
    int GetSelectedCount() const override { return 1; }
    pv::DataCursor* GetDataSet() const override { return nullptr; }
    void SelectAll() override { calls << QStringLiteral("select all"); }
    void ApproveSelectedComments() override { calls << QStringLiteral("approve"); }
    void MarkSelectedCommentsAsSpam() override { calls << QStringLiteral("spam"); }
    void DeleteSelectedComments() override { calls << QStringLiteral("delete"); }
    void BrowseSelectedComments() override { calls << QStringLiteral("browse"); }
    void BrowseSelectedCommentAuthors() override { calls << QStringLiteral("authors"); }
    bool CanMarkAsSpam() const override { return spamAllowed; }

    QWidget* widget;
    QStringList calls;
    int loaded = 0;
    int stored = 5;
    bool spamAllowed = false;
};

class MyArticleComments : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory is shared by all frames and captures this test object, so TearDown has to
        // clear it before the object goes away.
        TframMyArticle::PostCommentListFactory() = [this](QWidget* parent) -> IPvJPostCommentList* {
            list = new RecordedCommentList(parent);
            return list;
        };
    }
    void TearDown() override { TframMyArticle::PostCommentListFactory() = {}; }

    pvtest::ArticleFixture f;
    // Null until a frame asks the factory for its list, hence the ASSERT_TRUE(list) after ShowNode
    // in the tests.
    RecordedCommentList* list = nullptr;
};

TEST_F(MyArticleComments, EachCommentNodeLoadsItsStateWithTheFilterRowAndTheCommentsHint)
{
    TframMyArticle frame;
    QList<int> counts;
    frame.OnRecordCountChanged = [&](int n) { counts << n; };
    // Nodes 17 and 18 both load state 2, but the status buttons belong to 17 alone; 19 loads state
    // 1 and 20 loads state 3.
    struct Case {
        int sub;
        int status;
        bool statusButtons;
    } cases[] = {{17, 2, true}, {18, 2, false}, {19, 1, false}, {20, 3, false}};
    for (const Case& c : cases) {
        frame.FilterPanel->SetFilterIndex(3);
        frame.ShowNode(false, 3, 8301, c.sub, 0, QStringLiteral("Comments"));
        ASSERT_TRUE(list);
        EXPECT_EQ(frame.DataKind, PvMyArticleData::Comments);
        EXPECT_EQ(frame.cxpcArticles->currentWidget(), frame.CommentPage());
        EXPECT_EQ(frame.FilterPanel->CommentStatus(), c.status) << c.sub;
        EXPECT_EQ(frame.FilterPanel->cxbtnPostCommentStatus->isVisibleTo(&frame), c.statusButtons) << c.sub;
        // The period is read back from the panel, so the check is that the list and the panel
        // agree, not that a fixed index was used.
        EXPECT_TRUE(list->calls.contains(QStringLiteral("load 8301 %1 %2").arg(c.status).arg(frame.FilterPanel->GetFilterIndex())))
            << list->calls.join('|').toStdString();
        EXPECT_TRUE(list->calls.contains(QStringLiteral("count 8301 %1").arg(c.status)));
        list->calls.clear();
    }
    // a comment node lists approved and pending comments at least
    frame.ShowNode(false, 3, 8301, 17, 0, QStringLiteral("Comments"));
    EXPECT_TRUE(frame.FilterPanel->CommentStatusSet() & PvJCommentStatusBit(1));
    EXPECT_TRUE(frame.FilterPanel->CommentStatusSet() & PvJCommentStatusBit(2));

    // fewer loaded than stored: the hint offers all of them
    EXPECT_EQ(frame.GetRecordCount(), 2);
    EXPECT_EQ(frame.FilterPanel->HintText(), QStringLiteral("Please click here to display all 5 comments."));
    list->stored = 2;
    // Filtering again repeats the count: now two are loaded and two stored, so there is nothing
    // more to offer and the hint goes.
    frame.FilterComments(2);
    EXPECT_TRUE(frame.FilterPanel->HintText().isEmpty());
    EXPECT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last(), 2);

    // another state from the filter row's arrows
    list->calls.clear();
    // Calls the panel's handler directly; the frame must have connected it for the load to reach
    // the list.
    frame.FilterPanel->OnStatusChange(3);
    EXPECT_EQ(frame.FilterPanel->CommentStatus(), 3);
    EXPECT_TRUE(list->calls.contains(QStringLiteral("load 8301 3 %1").arg(frame.FilterPanel->GetFilterIndex())));

    // other nodes leave the comment page
    frame.ShowNode(false, 3, 0, 1, 0, QString());
    EXPECT_NE(frame.cxpcArticles->currentWidget(), frame.CommentPage());
    EXPECT_FALSE(frame.FilterPanel->cxbtnPostCommentStatus->isVisibleTo(&frame));
}

TEST_F(MyArticleComments, RibbonOperationsReachTheListOnlyWhileCommentsAreShown)
{
    TframMyArticle frame;
    frame.ShowNode(false, 3, 8301, 18, 0, QStringLiteral("Pending"));
    ASSERT_TRUE(list);
    // Drops the load and count made by ShowNode, since the comparison below covers the whole log
    // and its order.
    list->calls.clear();
    frame.ApproveComments();
    frame.MarkCommentsAsSpam();
    frame.DeleteComments();
    frame.OpenCommentLinks();
    frame.OpenCommentPosterSites();
    frame.SelectAllComments();
    EXPECT_EQ(list->calls, (QStringList{"approve", "spam", "delete", "browse", "authors", "select all"}));
    EXPECT_EQ(frame.GetSelectedCount(), 1);

    // Cleared before the node changes, so the empty log at the end also shows that leaving the
    // comment page asks nothing of the list.
    list->calls.clear();
    frame.ShowNode(false, 3, 0, 1, 0, QString());
    frame.ApproveComments();
    frame.DeleteComments();
    frame.SelectAllComments();
    EXPECT_TRUE(list->calls.isEmpty()) << list->calls.join('|').toStdString();
}

// Comments that came in for the shown blog reload its page in the state it shows; other blogs and
// other pages are left alone.
TEST_F(MyArticleComments, CommentsThatCameInReloadOnlyTheShownBlogsPage)
{
    TframMyArticle frame;
    frame.ShowNode(false, 3, 8301, 20, 0, QStringLiteral("Spam"));
    ASSERT_TRUE(list);
    // Node 20 shows state 3. A reload must repeat exactly this state and period.
    const QString load = QStringLiteral("load 8301 3 %1").arg(frame.FilterPanel->GetFilterIndex());
    // The second case has the wrong blog and the third the right blog on a different page; either
    // one is enough to prevent the reload.
    struct Case {
        int blogList;
        bool onCommentPage;
        bool reloads;
    } cases[] = {{8301, true, true}, {8302, true, false}, {8301, false, false}};
    for (const Case& c : cases) {
        frame.ShowNode(false, 3, c.onCommentPage ? 8301 : 0, c.onCommentPage ? 20 : 1, 0, QString());
        // ShowNode itself loads with this same string, so without clearing here the second case
        // would look like a reload.
        list->calls.clear();
        frame.RefreshComments(c.blogList);
        EXPECT_EQ(list->calls.contains(load), c.reloads) << c.blogList << ' ' << c.onCommentPage << ' ' << list->calls.join('|').toStdString();
    }
}

TEST_F(MyArticleComments, TheCardMenuRequestNamesTheItemsOfTheState)
{
    TframMyArticle frame;
    QList<QList<int>> asked;
    frame.OnCommentTask = [&](int status, int flags, bool enabled) { asked.append({status, flags, enabled ? 1 : 0}); };
    frame.ShowNode(false, 3, 8301, 18, 0, QStringLiteral("Pending"));
    ASSERT_TRUE(list);
    // Expected holds the state, the item bits and the author link. State 2 gives 2 + 8 + 512 = 522
    // even with spamAllowed off. State 1 gains the 8 only when it is on (512 against 520), and
    // state 3 leaves the 8 out although it is on (2 + 512 = 514).
    struct Case {
        int shown;
        bool spamAllowed;
        bool authorLink;
        QList<int> expected;
    } cases[] = {
        {2, false, true, {2, 2 | 8 | 512, 1}},
        {1, false, false, {1, 512, 0}},
        {1, true, true, {1, 8 | 512, 1}},
        {3, true, true, {3, 2 | 512, 1}},
    };
    for (const Case& c : cases) {
        asked.clear();
        frame.FilterComments(c.shown);
        // Set after the load, so the frame has to ask CanMarkAsSpam when the popup comes. An
        // answer kept from the load would lack the 8 in the third case.
        list->spamAllowed = c.spamAllowed;
        list->OnCommentPopup(c.shown, c.authorLink);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0], c.expected) << c.shown;
    }
    QList<int> menu;
    frame.OnCommentStatusMenu = [&](QPoint, int flags) { menu << flags; };
    frame.ShowNode(false, 3, 8301, 17, 0, QStringLiteral("Comments"));
    frame.FilterPanel->OnStatusDropDown(QPoint(1, 1), frame.FilterPanel->CommentStatusSet());
    ASSERT_EQ(menu.size(), 1);
    // Tests just the bit 4 and leaves the other items of the menu open.
    EXPECT_TRUE(menu[0] & 4);
}

TEST_F(MyArticleComments, WithoutTheProgramsListTheNodeSaysCommentsComeWithSharing)
{
    // Takes away the factory installed by SetUp before the frame exists, so no list can be created
    // for the node.
    TframMyArticle::PostCommentListFactory() = {};
    TframMyArticle frame;
    frame.ShowNode(false, 3, 8301, 17, 0, QStringLiteral("Comments"));
    // The node still counts as a comment node without a list; the page shows a message and the
    // record count is 0 instead of a call through a null list.
    EXPECT_EQ(frame.DataKind, PvMyArticleData::Comments);
    EXPECT_EQ(frame.lblPageMessage->text(), QStringLiteral("The comments of this blog are listed once sharing is available."));
    EXPECT_EQ(frame.GetRecordCount(), 0);
}

} // namespace
