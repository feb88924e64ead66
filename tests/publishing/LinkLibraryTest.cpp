// The link library over a real database: the picker with its drop-down tree, the posts of the chosen
// blog newest first, the no-account panel, choosing by double-click only, the row popup, and the
// dialog's answer to the hyperlink dialog.
#include "CommentBrowserFixture.h"

#include "article_library/PvQjArticleViewControllers.h"
#include "core/controls/PvcxPopupEdit.h"
#include "foundation/PvLinkOpener.h"
#include "publishing/framBlogArchiveBrowser.h"
#include "publishing/framSelectBlogListTree.h"
#include "publishing/frmPvJWizardLinkArchive.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

using namespace pvtest;

namespace {

// Tests the post browser frame on its own and then inside the modal link dialog, with rows written
// to a real database. The inherited helpers create accounts, blogs, articles and posts, and
// module->Load must follow them before a frame or dialog is built. withPosts stores the common set
// of two accounts, three blogs and five posts; the tests for the state without an account load an
// empty module instead. The static rows helper reads the titles from top to bottom, so comparing
// its result checks the order as well as the content.
class LinkLibrary : public CommentBrowserDatabase {
protected:
    void withPosts()
    {
        account(601, QStringLiteral("Travel"));
        account(602, QStringLiteral("Work"));
        blog(701, 601, QStringLiteral("Roads"));
        blog(702, 601, QStringLiteral("Valleys"));
        blog(703, 602, QStringLiteral("Desk"));
        entry(501, QStringLiteral("Harbour walk"));
        entry(502, QStringLiteral("Mountain pass"));
        entry(503, QStringLiteral("alpine lake"));
        entry(504, QStringLiteral("Draft only"));
        post(801, 501, 701, QStringLiteral("p1"), QStringLiteral("https://roads.example/harbour"), QDate(2024, 5, 1));
        // This post and the next share date and time, so only the title can decide their order.
        // The next one also carries an address that must not be opened.
        post(802, 502, 701, QStringLiteral("p2"), QStringLiteral("https://roads.example/pass"), QDate(2024, 6, 1), QTime(8, 0));
        post(803, 503, 701, QStringLiteral("p3"), QStringLiteral("javascript:alert(1)"), QDate(2024, 6, 1), QTime(8, 0));
        // Created with QString() where the others have an id such as "p1". Its date is the latest
        // of all, so it would head the list if it were not left out.
        post(804, 504, 701, QString(), QStringLiteral("https://roads.example/draft"), QDate(2024, 9, 1));
        // The same article as the first post, shared to a blog of the other account. It must show
        // up under Desk and not add to the rows of Travel.
        post(805, 501, 703, QStringLiteral("p5"), QStringLiteral("https://desk.example/harbour"), QDate(2024, 7, 1));
        module->Load();
    }
    static QStringList rows(const TframBlogArchiveBrowser& frame)
    {
        QStringList out;
        for (int i = 0; i < frame.cxgdbbtblArticleBlogPost->topLevelItemCount(); ++i)
            out << frame.cxgdbbtblArticleBlogPost->topLevelItem(i)->text(0);
        return out;
    }
};

TEST_F(LinkLibrary, WithoutAccountThePickerIsOffAndTheSetUpPanelShows)
{
    module->Load();
    TframBlogArchiveBrowser frame;
    // isVisible is true only for a widget whose parents are shown too, so the frame must be shown
    // before the panel is checked.
    frame.show();
    EXPECT_EQ(frame.lblBlog->text(), "Web Jotara:");
    EXPECT_FALSE(frame.pePicker->isEnabled());
    EXPECT_EQ(frame.pePicker->text(), "(No Web Jotara Account)");
    EXPECT_TRUE(frame.pnlNoAccount->isVisible());
    EXPECT_EQ(frame.lblNoAccount->text(), "Set up Web Jotara.");
    EXPECT_EQ(frame.btnSetup->text(), "Setup");
    EXPECT_EQ(frame.cxgdbbtblArticleBlogPost->topLevelItemCount(), 0);
    EXPECT_TRUE(frame.GetPermalink().isEmpty());
    EXPECT_TRUE(frame.GetTitle().isEmpty());
}

TEST_F(LinkLibrary, SetupRunsTheCommunityAccountWizardAndShowsTheNewBlog)
{
    module->Load();
    QList<int> modes;
    // Does what a completed account wizard would leave behind: it stores an account, a blog and a
    // post, reloads the module and reports success through saved. The frame then has to refresh
    // itself, as the test does not touch it again.
    PvJBlogAccountWizardRunner() = [&](QWidget*, int mode, int, const QString&, bool& saved) {
        modes << mode;
        account(601, QStringLiteral("Travel"));
        blog(701, 601, QStringLiteral("Roads"));
        entry(501, QStringLiteral("Harbour walk"));
        post(801, 501, 701, QStringLiteral("p1"), QStringLiteral("https://roads.example/harbour"), QDate(2024, 5, 1));
        module->Load();
        saved = true;
        return kMrOk;
    };
    TframBlogArchiveBrowser frame;
    frame.show();
    ASSERT_TRUE(frame.btnSetup->isEnabled());
    frame.btnSetup->click();
    // The runner refers to the local modes list and must be removed before that goes out of scope.
    PvJBlogAccountWizardRunner() = {};
    EXPECT_EQ(modes, QList<int>{6});
    EXPECT_TRUE(frame.pePicker->isEnabled());
    EXPECT_EQ(frame.pePicker->text(), "Roads");
    EXPECT_FALSE(frame.pnlNoAccount->isVisible());
    EXPECT_EQ(rows(frame), QStringList{"Harbour walk"});
}

TEST_F(LinkLibrary, StartsOnTheFirstBlogOfTheFirstAccountNewestFirst)
{
    withPosts();
    TframBlogArchiveBrowser frame;
    frame.show();
    EXPECT_TRUE(frame.pePicker->isEnabled());
    EXPECT_FALSE(frame.pnlNoAccount->isVisible());
    EXPECT_EQ(frame.pePicker->text(), "Roads");
    EXPECT_EQ(frame.tvPicker->ViewKind(), 7);
    EXPECT_FALSE(frame.tvPicker->ShowSelection());
    EXPECT_EQ(frame.tvPicker->width(), 200);
    // Published posts with an address; equal times by title, descending, letter case aside.
    EXPECT_EQ(rows(frame), (QStringList{"Mountain pass", "alpine lake", "Harbour walk"}));
    EXPECT_EQ(frame.cxgdbbtblArticleBlogPost->headerItem()->text(0), "Title");
    EXPECT_EQ(frame.cxgdbbtblArticleBlogPost->headerItem()->text(1), "Last Shared");
    EXPECT_EQ(frame.GetPermalink(), "https://roads.example/pass");
    EXPECT_EQ(frame.GetTitle(), "Mountain pass");
    // Picking another blog in the drop-down loads its posts.
    ASSERT_TRUE(frame.tvPicker->LocateBlogList(703));
    // LocateBlogList only moves the tree to the node. OnChoose is what takes it over into the
    // picker and loads the posts.
    frame.tvPicker->OnChoose();
    EXPECT_EQ(frame.pePicker->text(), "Desk");
    EXPECT_EQ(rows(frame), QStringList{"Harbour walk"});
    // An account node lists the posts of all its blogs.
    ASSERT_TRUE(frame.tvPicker->LocateBlogList(601));
    frame.tvPicker->OnChoose();
    EXPECT_EQ(frame.pePicker->text(), "Travel");
    // Travel owns Roads with its three listed posts and Valleys with none, which makes 3.
    EXPECT_EQ(rows(frame).size(), 3);
}

TEST_F(LinkLibrary, OnlyADoubleClickOnAPostRowChoosesIt)
{
    withPosts();
    TframBlogArchiveBrowser frame;
    frame.resize(500, 400);
    frame.show();
    // The clicks below are aimed at row rectangles, which need a window that has been laid out and
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QStringList chosen;
    frame.OnPostChosen = [&](const QString& link) { chosen << link; };
    QTreeWidget* grid = frame.cxgdbbtblArticleBlogPost;
    // The header and the empty area below the rows choose nothing.
    QTest::mouseDClick(grid->header()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, grid->viewport()->height() - 5));
    EXPECT_TRUE(chosen.isEmpty());
    const QRect third = grid->visualItemRect(grid->topLevelItem(2));
    // A single click goes first, as it would with a real mouse. The list of chosen links ends up
    // with one entry, so that click alone chose nothing.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(chosen, QStringList{"https://roads.example/harbour"});
}

TEST_F(LinkLibrary, PopupOpensOnlyWebAddressesAndCopiesTheAddress)
{
    withPosts();
    TframBlogArchiveBrowser frame;
    frame.resize(500, 400);
    frame.show();
    QStringList opened;
    // Records the addresses in place of starting a browser. The lambda refers to a local list, so
    // the previous opener is put back before the test ends.
    const pv::LinkOpener before = pv::setLinkOpener([&](const QString& a) {
        opened << a;
        return true;
    });
    QTreeWidget* grid = frame.cxgdbbtblArticleBlogPost;
    EXPECT_EQ(frame.acViewPostPage->text(), "&View Post Page");
    EXPECT_EQ(frame.acCopyURL->text(), "&Copy URL to clipboard");
    EXPECT_FALSE(frame.PopupAt(QPoint(20, grid->viewport()->height() - 5), false));
    ASSERT_TRUE(frame.PopupAt(grid->visualItemRect(grid->topLevelItem(0)).center(), false));
    frame.acViewPostPage->trigger();
    frame.acCopyURL->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "https://roads.example/pass");
    // A stored address that is no web address is never opened.
    ASSERT_TRUE(frame.PopupAt(grid->visualItemRect(grid->topLevelItem(1)).center(), false));
    // Opening the popup on a row makes it the current one, and the popup's actions work on that
    // post. The view action that follows must add nothing to the opened list, because this address
    // starts with "javascript:".
    EXPECT_EQ(frame.GetTitle(), "alpine lake");
    frame.acViewPostPage->trigger();
    pv::setLinkOpener(before);
    EXPECT_EQ(opened, QStringList{"https://roads.example/pass"});
}

TEST_F(LinkLibrary, DialogAnswersTheChosenPostAndNothingOnCancel)
{
    withPosts();
    struct Case {
        const char* name;
        std::function<void(TfrmPvJWizardLinkArchive*)> act;
        bool ok;
        const char* address;
        const char* title;
    };
    // Each case states how the dialog is left and what Run must answer. Row 2 is the oldest post;
    // plain OK takes the first row, which is current from the start. Cancel must leave both
    // strings at their starting value "unchanged".
    const Case cases[] = {
        {"double-click on a row",
         [](TfrmPvJWizardLinkArchive* w) {
             QTreeWidget* grid = w->framBlogArchiveBrowser->cxgdbbtblArticleBlogPost;
             const QPoint row = grid->visualItemRect(grid->topLevelItem(2)).center();
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row);
             QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row);
         },
         true, "https://roads.example/harbour", "Harbour walk"},
        {"OK on the current row", [](TfrmPvJWizardLinkArchive* w) { w->acNext->trigger(); }, true, "https://roads.example/pass",
         "Mountain pass"},
        {"Cancel", [](TfrmPvJWizardLinkArchive* w) { w->acCancel->trigger(); }, false, "unchanged", "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString header;
        // Run blocks until the dialog closes, so the steps are queued beforehand and fire inside
        // its event loop. The dialog is created within Run and has to be looked up among the
        // top-level widgets.
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* wizard = qobject_cast<TfrmPvJWizardLinkArchive*>(w); wizard && wizard->isVisible()) {
                    header = wizard->windowTitle() + "|" + wizard->lblPageMainTitle->text() + "|" + wizard->lblPageDescription->text();
                    EXPECT_EQ(wizard->GetLink(), "https://roads.example/pass");
                    c.act(wizard);
                    // A step that did not close it must not hold the run.
                    QTimer::singleShot(2000, wizard, [wizard] { wizard->acCancel->trigger(); });
                }
        });
        QString address = QStringLiteral("unchanged"), title = QStringLiteral("unchanged");
        EXPECT_EQ(TfrmPvJWizardLinkArchive::Run(nullptr, address, title), c.ok);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(title, c.title);
        // The header is filled only inside the queued step, so this comparison also fails if the
        // dialog was never found.
        EXPECT_EQ(header, "Link Library|Web Jotara Archive|Hyperlink to shared jotara posts");
        // Destroys a dialog that was released with deleteLater, so that the next case does not
        // come across it among the top-level widgets.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(LinkLibrary, OkWithoutAnyPostLeavesTheHyperlinkAlone)
{
    module->Load();
    QTimer::singleShot(0, [] {
        // OK is triggered while the list is empty. Run must then answer false, as it does for
        // Cancel, and leave the caller's address and title as they were.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* wizard = qobject_cast<TfrmPvJWizardLinkArchive*>(w); wizard && wizard->isVisible())
                wizard->acNext->trigger();
    });
    QString address = QStringLiteral("kept"), title = QStringLiteral("kept");
    EXPECT_FALSE(TfrmPvJWizardLinkArchive::Run(nullptr, address, title));
    EXPECT_EQ(address, "kept");
    EXPECT_EQ(title, "kept");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
