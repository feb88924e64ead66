// The program's commands that run the blog account wizard, removal of an account from My Articles,
// the community option in the three windows and the hooks of the blog data, on the started program
// with a real database (and the blog peer where a network step runs).
#include "ProgramStart.h"
#include "../editor/ArticleTestSupport.h"
#include "app/PvJAppStartup.h"
#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/dmMyArticle.h"
#include "article_library/frmPvJArticleBrowser.h"
#include "blog_accounts/PvJCommunityAccountSetup.h"
#include "blog_accounts/PvJSNSAccountManager.h"
#include "blog_accounts/dmBloggingDB.h"
#include "blog_accounts/dmCreateBlogAccount.h"
#include "blog_accounts/ui/frmPvJWizardBlogAccount.h"
#include "common/ProgramPath.h"
#include "core/PvAmbrel.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "main_window/dmMainFunction.h"
#include "main_window/frmPvJMain.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "peers/BlogPeer.h"
#include "photos/dmImageUploadMethod.h"
#include "platform/data/DataTable.h"
#include "publishing/PvJBlogTemplateDownload.h"
#include "publishing/dmBlogListCategory.h"
#include "publishing/dmBlogListProfile.h"
#include "publishing/dmBlogTemplate.h"
#include "publishing/framSelectBlogListTree.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QToolBox>
#include <QTreeView>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

const QString kBaBinDir = pvtest::programPath(PV_BIN_DIR);
constexpr int kBaAccount = 8301;   // an account on the blog peer
constexpr int kBaBlog = 8311;      // its blog
constexpr int kBaSpare = 8302;     // an account removed by the tests
constexpr int kBaSpareBlog = 8312;

// What the wizard showed when it came up; it is then closed with Cancel.
struct WizardSeen {
    // The values -1 remain when no wizard came up, so a test can tell that apart from account id
    // 0.
    bool opened = false;
    int mode = -1;
    int accountId = -1;
    int page = -1;
};

// Runs the command and looks at the wizard it opens.
WizardSeen baProbe(const std::function<void()>& command)
{
    // Kept in shared memory because a queued poll may run after this function has returned. The
    // poll knows itself only through a weak pointer; a strong one would keep it alive for good.
    auto seen = std::make_shared<WizardSeen>();
    auto poll = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weak = poll;
    *poll = [seen, weak] {
        // A poll still queued after its command returned belongs to no command: it must not close
        // the next test's wizard.
        if (weak.expired())
            return;
        // A wizard that exists but is not visible yet is left alone until a later turn.
        if (TfrmPvJWizardBlogAccount* w = TfrmPvJWizardBlogAccount::Running(); w && w->isVisible()) {
            seen->opened = true;
            seen->mode = w->Mode;
            seen->accountId = w->AccountId;
            seen->page = w->GetActivePageIndex();
            // The values are read before this click, which ends the wizard. If it is still visible
            // afterwards, it is closed directly, because the command below cannot return while it
            // is open.
            w->btnClose->click();
            if (w->isVisible())
                w->CloseWithCancel();
            return;
        }
        // Looks again at the next turn of the event loop, until a wizard was seen or the command
        // has returned.
        if (auto again = weak.lock())
            QTimer::singleShot(0, *again);
    };
    // Queued before the command runs: a command that opens the wizard modally blocks, and only its
    // inner event loop can run the poll.
    QTimer::singleShot(0, *poll);
    command();
    // Drops the only strong pointer, so a poll still waiting finds its weak pointer expired and
    // does nothing.
    poll.reset();
    return *seen;
}

class BlogAccountCommands : public ::testing::Test {
protected:
    // Starts the program once for the whole suite, so the tests share one database and one session
    // and can see each other's changes. The home folders are set before anything else, and the
    // account is stored only after the start because sealing its password needs the opened
    // database's key.
    static void SetUpTestSuite()
    {
        edtest::UseOwnHomeFolders();
        peer = new pvtest::BlogPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../peers/blog-peer"));
        // A peer that does not start is no failure here: the account then gets placeholder data,
        // and only the template download insists on the peer.
        peerUp = peer->start();
        database = new pvtest::TempDatabase();
        pvtest::addUnfiledCollection(database->path());
        // On failure the started flag stays false, and SetUp then fails each test with a clear
        // message.
        if (!pvtest::StartProgramOn(database->path(), kBaBinDir))
            return;
        storeAccount(kBaAccount, kBaBlog, peerUp ? peer->xmlrpc() : QStringLiteral("http://127.0.0.1:9/xmlrpc.php"));
        // Loads the session after the account was written, so that the account is part of it.
        pvtest::LoadSession();
        started = true;
    }
    static void TearDownTestSuite()
    {
        // The program's objects go before the database file they work on is deleted. The check
        // covers a start that did not get as far as creating the data module.
        if (dmQessikDB)
            FreeApplicationObjects();
        delete database;
        database = nullptr;
        delete peer;
        peer = nullptr;
    }

    // An account as the wizard keeps it: host, account with its sealed password, one blog.
    static void storeAccount(int account, int blog, const QString& api)
    {
        // Gives each account a host of its own with a predictable id: account 8301 gets host 8401.
        // The account row refers to the host and the blog row to the account, so the rows are
        // written in that order.
        const int host = account + 100;
        pvtest::execOn(database->path(),
                       QStringLiteral("insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, "
                                      "PQZJBH_HOST_TYPE, PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) values (?, ?, '127.0.0.1', '/xmlrpc.php', 1, ?, 'NONE')"),
                       {host, QStringLiteral("Peer host %1").arg(account), PvBlogApi::WordPress});
        pvtest::execOn(database->path(),
                       QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, "
                                      "PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) values (?, ?, ?, ?, ?, '')"),
                       {account, QStringLiteral("Peer account %1").arg(account), peerUp ? peer->user() : QStringLiteral("me"),
                        pv::DBCrypto::encrypt(peerUp ? peer->password() : QStringLiteral("pw"), dmQessikDB->Passkey,
                                              pv::DBCrypto::kRandomKeyIterations),
                        host});
        // The blog's own link is the API link with the script name taken off the end.
        pvtest::execOn(database->path(),
                       QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_API_LINK, "
                                      "PQZJBL_URL) values (?, ?, '1', ?, ?, ?)"),
                       {blog, QStringLiteral("Peer blog %1").arg(blog), account, api, QString(api).remove(QStringLiteral("xmlrpc.php"))});
    }
    static QStringList rows(const QString& sql) { return pvtest::queryRowsOfFile(database->path(), sql); }

    void SetUp() override
    {
        ASSERT_TRUE(started) << "the program did not start";
        // Records each message and answers it without a box. The first entry in the answers list
        // whose text occurs in the message decides; without one, the first button is taken, or OK
        // if there are no buttons. A test that sets no answers therefore accepts the first choice
        // offered.
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            for (const auto& [part, result] : answers)
                if (r.Text.contains(part))
                    return result;
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
    }
    void TearDown() override
    {
        pv::setMessageService(previousMessages);
        // Turns the community option on again for the next test, since the option belongs to the
        // shared program and not to the fixture.
        PvAmbrel->CommunityAccounts()->ApplyEnabled(1);
        // Deletes windows and views released with deleteLater now, so that they do not live on
        // into the next test.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The blog-list view of My Articles, loaded and focused on a node.
    std::unique_ptr<TPvQjBlogListViewController> blogListView(int focus)
    {
        auto view = std::make_unique<TPvQjBlogListViewController>();
        // The data is loaded and the view built before the focus is set, because the node to
        // select has to be there already.
        view->ReloadData();
        view->InitView();
        view->SelectBlogList(focus);
        return view;
    }

    // A command of the focused node's menu, as the user picks it.
    static void menuCommand(TPvQjBlogListViewController& view, int tag)
    {
        TPvLkBlogListViewItemInfoRec focused;
        view.GetFocusedItem(focused);
        QMenu* menu = view.ContextMenuFor(focused.BlogListType);
        // Triggering an action directly would work even if the node's menu did not offer it, so
        // its presence in the menu is checked first. A failed assertion leaves only this helper,
        // not the calling test.
        ASSERT_TRUE(menu && menu->actions().contains(view.ViewActions.at(tag)));
        view.ViewActions.at(tag)->trigger();
    }

    // Static, because the suite's set-up fills these once for the tests that follow. The members
    // below that are not static start empty for each test, as GoogleTest makes a new fixture
    // object every time.
    static inline pvtest::BlogPeer* peer = nullptr;
    static inline bool peerUp = false;
    static inline pvtest::TempDatabase* database = nullptr;
    static inline bool started = false;
    pv::MessageService previousMessages;
    QStringList messages;
    QList<std::pair<QString, int>> answers;
};

// Runs each command through baProbe and compares the wizard's mode and account id with the
// expected ones.
TEST_F(BlogAccountCommands, EachCommandOpensTheWizardInItsMode)
{
    const QString address = dmQeTaskManager->CommunityServiceAddress();
    dmQeTaskManager->SetCommunityServiceAddress(QStringLiteral("http://127.0.0.1:9/"));
    // The destructor puts the address back on any way out of the test. The tests share the
    // program, and the next one may depend on the address.
    const struct Restore {
        QString address;
        ~Restore() { dmQeTaskManager->SetCommunityServiceAddress(address); }
    } restore{address};
    // The views are made as the user finds them, focused on the node the command is for.
    const auto onNode = [this](int node, int tag) {
        auto view = blogListView(node);
        menuCommand(*view, tag);
    };
    struct Case {
        const char* name;
        std::function<void()> command;
        int mode;
        int accountId;
        bool asksForCommunityAccount = false;
    };
    // Account id 0 goes with modes 1 and 6, where no existing account is being edited; modes 2 and
    // 3 carry the account's id. For a blog node the id is that of the owning account: node 8311
    // gives 8301.
    const Case cases[] = {
        {"Blog Account", [] { dmMainFunction->acNewBlogAccount->trigger(); }, 1, 0},
        {"My Web Jotara Account", [] { dmMainFunction->acWebJotaraAccountSetup->trigger(); }, 6, 0},
        // Without a community account the question comes first; Yes sets that account up.
        {"New Account", [&] { onNode(kBaAccount, 0); }, 6, 0, true},
        {"Account Settings", [&] { onNode(kBaAccount, 1); }, 2, kBaAccount},
        {"Update Account on the account", [&] { onNode(kBaAccount, 3); }, 3, kBaAccount},
        {"Update Account on its blog", [&] { onNode(kBaBlog, 3); }, 3, kBaAccount},
        {"community set-up", [] { CommunityAccountSetupRunner()(frmPvJMain); }, 6, 0},
        {"set-up panel of a tree", [] {
             TframSelectBlogListTree tree(nullptr);
             TframSelectBlogListTree::SetupAccountRunner()(&tree, 0);
         }, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const WizardSeen seen = baProbe(c.command);
        EXPECT_TRUE(seen.opened);
        EXPECT_EQ(seen.mode, c.mode);
        EXPECT_EQ(seen.accountId, c.accountId);
        EXPECT_EQ(TfrmPvJWizardBlogAccount::Running(), nullptr);
        // Counts the question exactly, so a command that asks without need fails as well. No
        // answers are set in this test, so the question gets its first button.
        EXPECT_EQ(messages.filter(QStringLiteral("set up your web jotara account first")).size(), c.asksForCommunityAccount ? 1 : 0);
    }
}

TEST_F(BlogAccountCommands, WithoutTheCommunityServiceItsSetUpSaysSoAndOpensNothing)
{
    const QString address = dmQeTaskManager->CommunityServiceAddress();
    dmQeTaskManager->SetCommunityServiceAddress(QString());
    // The runner has to return 0 without opening anything, and its return is what ends the poll.
    const WizardSeen seen = baProbe([] { EXPECT_EQ(CommunityAccountSetupRunner()(frmPvJMain), 0); });
    // Put back before the checks, so that a failing check cannot leave the program without its
    // address.
    dmQeTaskManager->SetCommunityServiceAddress(address);
    EXPECT_FALSE(seen.opened);
    EXPECT_TRUE(messages.contains(QStringLiteral("The Velmoor account service is not configured."))) << messages.join(QLatin1Char('|')).toStdString();
}

// Takes the removal command through refusal, a No and a Yes, and checks the database, the loaded
// blog names and a fresh view after each.
TEST_F(BlogAccountCommands, DeleteAccountRemovesTheAccountAfterTheQuestionAndKeepsTheCommunityAccount)
{
    storeAccount(kBaSpare, kBaSpareBlog, QStringLiteral("http://127.0.0.1:9/xmlrpc.php"));
    // The community account, shown as the group of its one public journal.
    pvtest::execOn(database->path(), QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                                    "PQZJBA_USERHASH) values (1, 'Velmoor', 'member', ?, '')"),
                   {kBaAccount + 100});
    pvtest::execOn(database->path(), QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, "
                                                    "PQZJBL_TYPE) values (8321, 'Open', 'x', 1, 1)"));
    // Its journal is visible in the views, as the account's set-up leaves it.
    TdmBlogListProfile::SaveCommunityVisibility(*dmQessikDB, {8321});
    // Taken before the cases, to show at the end that the category list was reloaded.
    const int loadsBefore = dmBlogListCategory ? dmBlogListCategory->LoadCount : 0;
    struct Case {
        const char* name;
        int account;
        int answer;
        bool removed;
        const char* message;
    };
    // The order matters, because the cases share one database: the removal comes last, and the two
    // before it need the spare account still there. The first case runs with the answer Yes, so
    // what keeps the community account is the refusal and not the answer.
    const Case cases[] = {
        // The community account shows as its groups: one of them stands for it.
        {"the community account is refused", -6, kMrYes, false, "You are not allowed to remove this account now"},
        {"No keeps it", kBaSpare, kMrNo, false, "Are you sure you want to remove \"Peer account 8302\" ?"},
        {"Yes removes it", kBaSpare, kMrYes, true, "Are you sure you want to remove \"Peer account 8302\" ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // Applies to the question alone; the refusal does not contain this text and gets the
        // default answer.
        answers = {{QStringLiteral("Are you sure"), c.answer}};
        auto view = blogListView(c.account);
        TPvLkBlogListViewItemInfoRec focused;
        view->GetFocusedItem(focused);
        // Stops the test if the focus is elsewhere, since the command below would then act on
        // another account.
        ASSERT_EQ(focused.Id, c.account);
        // As from the node's menu.
        ASSERT_TRUE(view->ContextMenuFor(focused.BlogListType));
        // The command is enabled for the community account too; the refusal comes as a message
        // after it was chosen.
        EXPECT_TRUE(view->ViewActions.at(2)->isEnabled());
        view->ViewActions.at(2)->trigger();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.first().contains(QString::fromUtf8(c.message))) << messages.first().toStdString();
        // Looks at the spare account in each case, so the refused first case also shows that no
        // other account was removed in its place.
        EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = %1").arg(kBaSpare)),
                  QStringList{c.removed ? QStringLiteral("0") : QStringLiteral("1")});
        // The name is gone from the loaded data as well as from the database, without a restart of
        // the program.
        EXPECT_EQ(dmMyArticle->GetBlogListName(kBaSpareBlog).isEmpty(), c.removed);
        // A fresh view of the tree shows what is left.
        auto after = blogListView(c.account);
        TPvLkBlogListViewItemInfoRec now;
        after->GetFocusedItem(now);
        // A removed account can no longer be selected, so the focus ends up on something else.
        EXPECT_EQ(now.Id == c.account, !c.removed);
    }
    // The blog data reloaded above itself after the removal.
    if (dmBlogListCategory)
        EXPECT_GT(dmBlogListCategory->LoadCount, loadsBefore);
}

TEST_F(BlogAccountCommands, TheCommunityOptionShowsOrHidesTheBloggingCommandsOfAllThreeWindows)
{
    TPvJSNSAccountManager* accounts = PvAmbrel->CommunityAccounts();
    ASSERT_TRUE(frmPvJMain);
    frmPvJMain->InitializeAfterSignIn();
    // Both windows exist before the option changes, so they can follow it only by being told.
    auto browser = std::make_unique<TfrmPvJArticleBrowser>();
    auto editor = std::make_unique<TfrmPvJRichTextEditor>();
    // Puts the state of the three windows into one line. The editor counts twice, once for its own
    // flag and once for the publish action itself.
    const auto shown = [&] {
        QStringList out;
        out << QStringLiteral("main %1").arg(frmPvJMain->findChild<QToolBox*>(QStringLiteral("dxnbMyArticleNav"))->isItemEnabled(1));
        out << QStringLiteral("browser %1").arg(!browser->BlogBar()->isHidden());
        out << QStringLiteral("editor %1/%2").arg(editor->BloggingVisible()).arg(editor->findChild<QAction*>(QStringLiteral("acPublish"))->isVisible());
        return out.join(QStringLiteral(", "));
    };
    // The stored option, as the application controller reads it after the database was opened.
    struct Case {
        int stored;
        const char* expected;
    };
    // Off comes before on, so the second round has to bring back what the first one hid.
    for (const Case& c : {Case{0, "main 0, browser 0, editor 0/0"}, Case{1, "main 1, browser 1, editor 1/1"}}) {
        SCOPED_TRACE(c.stored);
        // Writes the row whether or not the option was stored before, as the shared database may
        // hold it already.
        pvtest::execOn(database->path(), QStringLiteral("update or insert into PV_QZJ_OPTIONS (PQZJO_CODE, PQZJO_VALUE) values "
                                                        "('ENABLE_WEB_JOTARA', ?) matching (PQZJO_CODE)"),
                       {c.stored});
        // Reading the option also passes it on to the open windows; nothing else happens between
        // the write and the check of what they show.
        EXPECT_EQ(accounts->LoadEnabledOption(false), c.stored);
        EXPECT_EQ(shown().toStdString(), c.expected);
        // A window opened afterwards starts as the others are.
        TfrmPvJArticleBrowser late;
        EXPECT_EQ(!late.BlogBar()->isHidden(), c.stored != 0);
    }
    // A closed window hears nothing more.
    const int observers = accounts->Subject().ObserverCount();
    browser.reset();
    editor.reset();
    // The browser and the editor each held one observer. The windows opened inside the loop were
    // gone before the first count and do not enter into it.
    EXPECT_EQ(accounts->Subject().ObserverCount(), observers - 2);
}

// Calls the reload step directly, with made-up ids, and checks each list that has to follow.
TEST_F(BlogAccountCommands, ARemovedAccountReloadsTheListsAboveTheBlogData)
{
    ASSERT_TRUE(dmBlogTemplate && dmImageUploadMethod && dmBlogListCategory);
    // Node 9312 stands for the removed account, and node 10312 hangs below it. Both ids lie apart
    // from the stored accounts and blogs, so the removal touches no real entry.
    dmBlogTemplate->AddTemplateNode(kBaSpareBlog + 1000, 0, false, 1);
    dmBlogTemplate->AddTemplateNode(kBaSpareBlog + 2000, kBaSpareBlog + 1000, true, 2);
    // The upload targets are rebuilt: the emptied tree gets its fixed nodes back.
    dmImageUploadMethod->OnlineAlbumCompleteTreeTable->emptyTable();
    const int categories = dmBlogListCategory->LoadCount;
    int told = 0;
    TPvLkBlogObserver observer;
    observer.OnUpdate = [&](int id) { told = id; };
    dmBloggingDB->AddBlogObserver(&observer);
    dmBloggingDB->ReloadAfterAccountRemoval(kBaSpareBlog + 1000);
    // The observer lives on this function's stack, so it is taken off the list before it goes out
    // of scope.
    dmBloggingDB->RemoveBlogObserver(&observer);
    EXPECT_EQ(told, kBaSpareBlog + 1000);
    // Finding a fixed node again in the table that was emptied above shows that the tree was
    // really rebuilt.
    EXPECT_TRUE(dmImageUploadMethod->OnlineAlbumCompleteTreeTable->findRow(QStringLiteral("Id;AlbumType"), {-1, 1}).has_value());
    EXPECT_FALSE(dmImageUploadMethod->OnlineAlbumCompleteTreeTable->findRow(QStringLiteral("Id"), {kBaSpare}).has_value());
    // Exactly one more load: the removal must not reload the category list several times over.
    EXPECT_EQ(dmBlogListCategory->LoadCount, categories + 1);
    for (const TdmBlogTemplate::Row& r : dmBlogTemplate->Rows())
        EXPECT_NE(r.Id, kBaSpareBlog + 1000);
}

TEST_F(BlogAccountCommands, TheEditorsTemplateDownloadStoresTheTemplateOfThePeersBlog)
{
    // The download talks to the peer, so without it there is nothing to test.
    ASSERT_TRUE(peerUp) << "the blog peer did not start";
    // Entered as having no template yet, so the mark checked below can only come from the
    // download.
    dmBlogTemplate->AddTemplateNode(kBaBlog, kBaAccount, false, 2);
    const int result = PvJDownloadBlogTemplate(frmPvJMain, kBaAccount, kBaBlog);
    EXPECT_EQ(result, kMrOk) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_LIST where PQZJBL_ID = %1 and PQZJBL_BLOG_TEMPLATE is not null").arg(kBaBlog)),
              QStringList{QStringLiteral("1")});
    // Stays false when the row is missing, so the check below covers a lost row as well as an
    // unset mark.
    bool marked = false;
    for (const TdmBlogTemplate::Row& r : dmBlogTemplate->Rows())
        if (r.Id == kBaBlog)
            marked = r.TemplateExist;
    EXPECT_TRUE(marked);
    // The download has to finish without leaving an account wizard open.
    EXPECT_EQ(TfrmPvJWizardBlogAccount::Running(), nullptr);
}

} // namespace
