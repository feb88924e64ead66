// The comment browser window with the real HTML view, offscreen: opening, both view modes read back
// from the page by script, escaping in the shown page, navigation at the ends and the "View:" filter.
#include "CommentBrowserFixture.h"

#include "publishing/dmBlogCommentBrowser.h"
#include "publishing/frmBlogCommentBrowser.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

using namespace pvtest;

namespace {

// Chromium refuses to start as root with its sandbox on; only the tests turn it off.
const bool kSandboxOff = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

constexpr int kWaitMs = 60000;

class CommentBrowserWindow : public CommentBrowserDatabase {
protected:
    void SetUp() override
    {
        CommentBrowserDatabase::SetUp();
        account(1, QStringLiteral("Community"));
        account(601, QStringLiteral("Travel"));
        blog(11, 1, QStringLiteral("Public journal"));
        blog(701, 601, QStringLiteral("Roads"));
        blog(702, 601, QStringLiteral("Rivers"));
        entry(501, QStringLiteral("<script>window.pvInjected=1</script>Harbour walk"));
        entry(502, QStringLiteral("Mountain pass"));
        post(801, 501, 701, QStringLiteral("p1"), QStringLiteral("https://roads.example/harbour"), QDate(2024, 5, 1));
        post(802, 502, 701, QStringLiteral("p2"), QStringLiteral("https://roads.example/pass"), QDate(2024, 6, 1));
        post(804, 501, 702, QStringLiteral("p4"), QStringLiteral("https://rivers.example/harbour"), QDate(2024, 4, 1));
        const QDateTime t(QDate(2024, 6, 2), QTime(9, 0));
        comment(801, 701, QStringLiteral("c1"), QStringLiteral("<img src=\"file:///etc/hostname\" onerror=\"window.pvInjected=2\">"),
                QStringLiteral("Hello $PV_LK_BC_AUTHOR\n<script>window.pvInjected=3</script>"), QStringLiteral("javascript:window.pvInjected=4"), t);
        comment(802, 701, QStringLiteral("c2"), QStringLiteral("Ben"), QStringLiteral("Nice view"), QStringLiteral("https://roads.example/pass#c2"),
                t.addDays(1));
        comment(802, 701, QStringLiteral("c3"), QStringLiteral("Cat"), QStringLiteral("Again"), QString(), t.addDays(2));
        comment(804, 702, QStringLiteral("c4"), QStringLiteral("Dan"), QStringLiteral("River"), QString(), t);
    }
    // Opens the window and waits for its first page.
    TfrmBlogCommentBrowser* open()
    {
        auto* form = new TfrmBlogCommentBrowser(nullptr, db->DBTask());
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(900, 600);
        form->show();
        EXPECT_NE(form->Browser(), nullptr);
        waitLoads(form, 0);
        return form;
    }
    static void waitLoads(TfrmBlogCommentBrowser* form, int before)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->LoadsFinished() > before; }, kWaitMs)) << "the page did not show";
        // A later navigation may still be on its way: let the view settle.
        QTest::qWait(50);
    }
    // Triggers an action that renders a new page and waits for it.
    static void renderBy(TfrmBlogCommentBrowser* form, const std::function<void()>& step)
    {
        const int before = form->LoadsFinished();
        step();
        waitLoads(form, before);
    }
    static QString script(TfrmBlogCommentBrowser* form, const QString& text) { return form->RunScript(text); }
    static int shownComments(TfrmBlogCommentBrowser* form)
    {
        return script(form, QStringLiteral("document.getElementsByClassName('pvcomment').length")).toInt();
    }
    static QString shownIndexes(TfrmBlogCommentBrowser* form)
    {
        return script(form, QStringLiteral("Array.from(document.getElementsByClassName('pvindex')).map(e => e.textContent).join(',')"));
    }
    void TearDown() override
    {
        delete form;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CommentBrowserDatabase::TearDown();
    }
    TfrmBlogCommentBrowser* form = nullptr;
};

TEST_F(CommentBrowserWindow, OpensOnTheFirstBlogOfAnotherAccountExpanded)
{
    form = open();
    EXPECT_EQ(form->windowTitle(), "Post Comment Browser");
    EXPECT_EQ(form->FocusedNodeId(), 701);
    ASSERT_EQ(form->lvPosts->count(), 2);
    EXPECT_EQ(form->lvPosts->item(0)->text(), "Mountain pass (2)");
    EXPECT_EQ(form->FocusedPost(), 0);
    EXPECT_EQ(form->stTotal->text(), "Total: 2");
    EXPECT_EQ(form->lblViewer->text(), "Expanded View");
    EXPECT_TRUE(form->acExpanded->isChecked());
    EXPECT_FALSE(form->gridComments->isVisible());
    EXPECT_EQ(shownComments(form), 2);
    EXPECT_EQ(shownIndexes(form), "#0,#1");
    // The tree: names with counts, rows with posts in bold.
    const QTreeWidgetItem* roads = form->tvBlogs->currentItem();
    EXPECT_EQ(roads->text(0), "Roads (2)");
    EXPECT_TRUE(roads->font(0).bold());
    // An account passes the focus to its first blog list.
    form->FocusNode(1);
    EXPECT_EQ(form->FocusedNodeId(), 11);
    form->FocusNode(601);
    EXPECT_EQ(form->FocusedNodeId(), 701);
}

TEST_F(CommentBrowserWindow, FieldsFromTheBlogShowAsTextAndRunNothing)
{
    form = open();
    renderBy(form, [&] { form->FocusPost(1); });
    ASSERT_EQ(form->stTotal->text(), "Total: 1");
    EXPECT_EQ(shownComments(form), 1);
    // The page's own script is the only one; nothing from the comment ran or loaded.
    EXPECT_EQ(script(form, "document.scripts.length"), "1");
    EXPECT_EQ(script(form, "String(window.pvInjected)"), "undefined");
    EXPECT_EQ(script(form, "document.images.length"), "0");
    EXPECT_EQ(script(form, "document.querySelector('.pvtitle').textContent"), "<script>window.pvInjected=1</script>Harbour walk");
    EXPECT_EQ(script(form, "document.querySelector('.pvauthor').textContent"),
              "<img src=\"file:///etc/hostname\" onerror=\"window.pvInjected=2\">");
    // The content keeps its line break and the placeholder as typed.
    EXPECT_EQ(script(form, "document.querySelector('.pvcontent').innerText"), "Hello $PV_LK_BC_AUTHOR\n<script>window.pvInjected=3</script>");
    EXPECT_EQ(script(form, "document.querySelector('.pvlink').getAttribute('href')"), "");
    // The page's functions work on its own elements.
    script(form, "showNext()");
    EXPECT_EQ(script(form, "getSelectedComment()"), "PV_LK_NO_SELECTED_COMMENT");
}

TEST_F(CommentBrowserWindow, ListModeTakesTheCommentThePageShowedAndWalksWithoutWrapping)
{
    form = open();
    // Nothing shown yet in the page: List starts on the first comment.
    renderBy(form, [&] { form->acList->trigger(); });
    EXPECT_EQ(form->CurrentComment(), 0);
    EXPECT_EQ(form->lblViewer->text(), "List View");
    EXPECT_TRUE(form->gridComments->isVisible());
    EXPECT_EQ(shownComments(form), 1);
    EXPECT_EQ(shownIndexes(form), "#0");
    EXPECT_EQ(script(form, "document.querySelector('.pvauthor').textContent"), "Ben");
    // Back to Expanded; the page walks to the second comment, and List takes it.
    renderBy(form, [&] { form->acExpanded->trigger(); });
    EXPECT_EQ(shownComments(form), 2);
    form->acNextComment->trigger();
    EXPECT_EQ(script(form, "getSelectedComment()"), hashOf("c3"));
    form->acNextComment->trigger(); // the last one stays
    EXPECT_EQ(script(form, "getSelectedComment()"), hashOf("c3"));
    renderBy(form, [&] { form->acList->trigger(); });
    EXPECT_EQ(form->CurrentComment(), 1);
    EXPECT_EQ(form->gridComments->currentItem(), form->gridComments->topLevelItem(1));
    EXPECT_EQ(script(form, "document.querySelector('.pvauthor').textContent"), "Cat");
    EXPECT_EQ(shownIndexes(form), "#0");
    // List walks the grid: the last comment stays, the previous one renders.
    form->acNextComment->trigger();
    EXPECT_EQ(form->CurrentComment(), 1);
    renderBy(form, [&] { form->acPriorComment->trigger(); });
    EXPECT_EQ(form->CurrentComment(), 0);
    EXPECT_EQ(script(form, "document.querySelector('.pvauthor').textContent"), "Ben");
    form->acPriorComment->trigger();
    EXPECT_EQ(form->CurrentComment(), 0);
}

TEST_F(CommentBrowserWindow, PostNavigationStopsAtTheEndsAndAnEmptyNodeShowsNothing)
{
    form = open();
    form->acPriorPost->trigger();
    EXPECT_EQ(form->FocusedPost(), 0);
    renderBy(form, [&] { form->acNextPost->trigger(); });
    EXPECT_EQ(form->FocusedPost(), 1);
    EXPECT_EQ(form->stTotal->text(), "Total: 1");
    form->acNextPost->trigger();
    EXPECT_EQ(form->FocusedPost(), 1);
    // A blog list without commented posts: no posts, "Total: 0", an empty page.
    renderBy(form, [&] { form->FocusNode(11); });
    EXPECT_EQ(form->lvPosts->count(), 0);
    EXPECT_EQ(form->stTotal->text(), "Total: 0");
    EXPECT_EQ(shownComments(form), 0);
}

TEST_F(CommentBrowserWindow, ViewFilterRecountsTheTreeAndReloadsThePosts)
{
    // Only Mountain pass got comments on the latest day of its blog list.
    run("alter trigger PQZJPCM_MODIFIED_BU inactive");
    run("update PV_QZJ_POST_COMMENT set PQZJPCM_DATETIME_CREATED = dateadd(-3 day to current_timestamp), "
        "PQZJPCM_DATETIME_MODIFIED = dateadd(-3 day to current_timestamp) where PQZJPCM_PQZJPP_ID = 801");
    run("alter trigger PQZJPCM_MODIFIED_BU active");
    form = open();
    EXPECT_EQ(form->lvPosts->count(), 2);
    renderBy(form, [&] { form->cbView->setCurrentIndex(1); });
    EXPECT_EQ(form->Module().FilterIndex(), 1);
    EXPECT_EQ(form->FocusedNodeId(), 701);
    EXPECT_EQ(form->tvBlogs->currentItem()->text(0), "Roads (1)");
    ASSERT_EQ(form->lvPosts->count(), 1);
    EXPECT_EQ(form->lvPosts->item(0)->text(), "Mountain pass (2)");
    renderBy(form, [&] { form->SetFilterIndex(0); });
    EXPECT_EQ(form->tvBlogs->currentItem()->text(0), "Roads (2)");
    EXPECT_EQ(form->lvPosts->count(), 2);
}

} // namespace
