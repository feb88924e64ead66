// Blog groups in the started program: the "Blog Group" command opens "Blog Group Setup" (or offers
// an account first), My Articles' blog-list view is the blog-list pane that follows the visible blog
// lists, and the rename dialog refuses a blog group name that is taken.
#include "ProgramStart.h"
#include "../editor/ArticleTestSupport.h"
#include "app/PvJAppStartup.h"
#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/dmMyArticle.h"
#include "article_library/frmPvJDlgRename.h"
#include "common/ProgramPath.h"
#include "core/PvAmbrel.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "main_window/dmMainFunction.h"
#include "publishing/dmBlogListProfile.h"
#include "publishing/dmBlogPostSetup.h"
#include "publishing/framBlogListView.h"
#include "publishing/frmPvJWizardBlogProfile.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

const QString kBgBinDir = pvtest::programPath(PV_BIN_DIR);
// The blog row is inserted with kBgAccount as its account, so the last test can expect the focused
// blog's Pid to be 8501.
constexpr int kBgAccount = 8501;
constexpr int kBgBlog = 8511;

// The defaults mean that no wizard was seen: if the poll never finds one, page stays -1 and the
// caller's checks fail.
struct GroupWizardSeen {
    bool opened = false;
    int page = -1;
    QString title;
};

// Runs the command and looks at the blog group wizard it opens, then closes it.
GroupWizardSeen bgProbe(const std::function<void()>& command)
{
    auto seen = std::make_shared<GroupWizardSeen>();
    auto poll = std::make_shared<std::function<void()>>();
    // The polling function holds only a weak reference to itself. A strong one would form a cycle,
    // so it would never be freed and the polling could not be stopped.
    std::weak_ptr<std::function<void()>> weak = poll;
    *poll = [seen, weak] {
        // A timer queued before poll.reset() runs its own copy of the function; with the owner
        // gone it ends here and queues nothing more.
        if (weak.expired())
            return;
        if (auto* w = qobject_cast<TfrmPvJWizardBlogProfile*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            seen->opened = true;
            seen->page = w->GetActivePageIndex();
            seen->title = w->lblPageMainTitle->text();
            // Page and title are read first, since the cancel closes the wizard.
            w->acCancel->trigger();
            return;
        }
        // Looks again on the next pass of the event loop, until the wizard is visible or bgProbe
        // has dropped poll.
        if (auto again = weak.lock())
            QTimer::singleShot(0, *again);
    };
    // Must be queued before the command: a modal wizard holds command() until it closes, so only a
    // timer already waiting can reach it.
    QTimer::singleShot(0, *poll);
    command();
    poll.reset();
    return *seen;
}

class BlogGroupCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        edtest::UseOwnHomeFolders();
        database = new pvtest::TempDatabase();
        pvtest::addUnfiledCollection(database->path());
        pvtest::execOn(database->path(),
                       QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                      "values (?, 'Groups account', 'me', 7, '')"),
                       {kBgAccount});
        pvtest::execOn(database->path(),
                       QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE, PQZJBL_URL) "
                                      "values (?, 'Groups blog', '1', ?, 1, 'https://groups.example/')"),
                       {kBgBlog, kBgAccount});
        // On failure started stays false, and SetUp then fails each test before it touches the
        // program's data modules.
        if (!pvtest::StartProgramOn(database->path(), kBgBinDir))
            return;
        pvtest::LoadSession();
        started = true;
    }
    static void TearDownTestSuite()
    {
        // The program's objects are freed before the database they work on is deleted.
        if (dmQessikDB)
            FreeApplicationObjects();
        delete database;
        database = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(started) << "the program did not start";
        // Records each message and answers it with No, so no box waits for a user. The lambda
        // captures this fixture, so TearDown has to put the previous service back before the
        // fixture is destroyed.
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return answer;
        });
    }
    void TearDown() override
    {
        pv::setMessageService(previousMessages);
        // Carries out pending deleteLater calls now, so that widgets of one test don't live on
        // into the next.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static inline pvtest::TempDatabase* database = nullptr;
    static inline bool started = false;
    pv::MessageService previousMessages;
    QStringList messages;
    int answer = kMrNo;
};

TEST_F(BlogGroupCommands, BlogGroupOpensTheWizardOnItsChoicePage)
{
    ASSERT_TRUE(dmMainFunction->acBlogListProfileSetup->isEnabled());
    const GroupWizardSeen seen = bgProbe([] { dmMainFunction->acBlogListProfileSetup->trigger(); });
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(seen.page, TfrmPvJWizardBlogProfile::pgChoose);
    EXPECT_EQ(seen.title, "Blog Group Setup");
    // An empty list shows that the wizard came up directly, without a message first; the suite's
    // account row is already there.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(BlogGroupCommands, RenamingABlogGroupRefusesATakenName)
{
    TPvJBlogListProfileRec group{0, QStringLiteral("Holidays"), 2, {kBgBlog}};
    ASSERT_TRUE(dmBlogListProfile->SaveProfile(group));
    dmBlogPostSetup->LoadData();
    struct Case {
        QString name;
        bool refused;
    };
    // The comparison is case-sensitive: with "Holidays" saved, "holidays" is accepted. "All Blogs"
    // is refused although this test saves no group of that name.
    const Case cases[] = {
        {"Holidays", true},
        {"All Blogs", true},
        {"holidays", false},
        {"Holidays 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The list grows over the whole test; without this the refusal of "Holidays" would still
        // be there when "holidays" expects no message.
        messages.clear();
        // A new dialog for each case keeps an earlier ModalResult out of the check. It is never
        // shown: acOk is triggered directly and the result read back.
        TfrmPvJDlgRename dialog;
        dialog.Kind = 7;
        dialog.edtName->setText(c.name);
        dialog.acOk->trigger();
        if (c.refused) {
            EXPECT_EQ(messages, QStringList{"Blog group name existed. Please try another name."});
            EXPECT_NE(dialog.ModalResult(), mrOk);
        } else {
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(dialog.ModalResult(), mrOk);
        }
    }
    // The suite shares one database, so the group is removed to keep it out of the other tests.
    ASSERT_TRUE(dmBlogListProfile->DeleteProfile(group.ProfileId));
}

TEST_F(BlogGroupCommands, MyArticlesBlogListViewIsThePaneAndFollowsVisibility)
{
    auto view = std::make_unique<TPvQjBlogListViewController>();
    view->ReloadData();
    view->InitView();
    auto* pane = dynamic_cast<TframBlogListView*>(view->Pane());
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->IsActive());
    view->SelectBlogList(kBgBlog);
    TPvLkBlogListViewItemInfoRec item;
    view->GetFocusedItem(item);
    EXPECT_EQ(item.Id, kBgBlog);
    EXPECT_EQ(item.Pid, kBgAccount);
    // Loading and selecting may have refreshed the pane already, so only the difference counts:
    // one save must give exactly one refresh, even with an empty list.
    const int before = pane->RefreshCount();
    dmBlogListProfile->SaveCommunityVisibility({});
    EXPECT_EQ(pane->RefreshCount(), before + 1);
    // The user's own blog stays in view whatever the community journals do.
    EXPECT_TRUE(pane->framTree->IndexOf(kBgBlog).isValid());
}

} // namespace
