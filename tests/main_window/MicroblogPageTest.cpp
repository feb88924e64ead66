// The microblog side of the My Microblog page: the message view modes, the status navigation, the
// focused-friend filter, the tweet browser's width kept across sessions, purging after a question,
// and the tweet browser made only when the page shows. The note list's operations are recorded
// through the page's hooks.
#include "MainWindowSandbox.h"

#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/controls/PvcxPopupEdit.h"
#include "core/ui/PvJLibDlg.h"
#include "main_window/frmPvJMain.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "microblog_ui/framMicroblogFriendList.h"
#include "microblog_ui/framWebBrowser.h"
#include "notes/PvQjMicroBlogListViewController.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Runs during static initialisation, ahead of the test bodies. Qt wants the shared OpenGL
// attribute set before the application object exists, and the web engine reads the variable when
// it starts. The returned true merely gives the constant a value.
const bool kSandboxOff = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// An upper limit for the web engine's asynchronous work. qWaitFor returns as soon as its condition
// holds, so the full minute is spent only on a failure.
constexpr int kWaitMs = 60000;

// The three arguments of one SetMessageViewMode call. The defaulted comparison lets a whole
// recorded list be checked against the expected one, order included.
struct ViewModeCall {
    int mode;
    int browserMode;
    bool apply;
    bool operator==(const ViewModeCall&) const = default;
};

// Fixture that gives the main window a private home, settings and temp directory, and answers
// message boxes from a variable instead of showing them. Tests replace single hooks of the page's
// note list with recorders, so a click or menu command can be checked by the arguments it passes
// on.
class MicroblogPage : public ::testing::Test, protected MainWindowSandbox {
protected:
    void SetUp() override
    {
        // The sandbox comes first, since the temp directory below is made inside its home.
        setUpSandbox();
        m_oldTemp = qgetenv("TMPDIR");
        QDir().mkpath(m_home.file(QStringLiteral("tmp")));
        qputenv("TMPDIR", m_home.file(QStringLiteral("tmp")).toUtf8());
        // The service refers to this fixture, so TearDown must put the previous one back. The
        // answer is read at each question, which lets a test change it between two triggers.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            questions << r.Text;
            return answer;
        });
    }
    void TearDown() override
    {
        pv::setMessageService(previous);
        dmMicroBlogList = nullptr;
        // The global is cleared before the object it points to is deleted, so it never refers to a
        // dead session.
        PvAmbrel = nullptr;
        ambrel.reset();
        qputenv("TMPDIR", m_oldTemp);
        tearDownSandbox();
    }

    // A session whose options hold the tweet browser's width.
    void sessionWithWidth(int width)
    {
        const QString options = settings(1);
        // The width goes into the same options file that the session object is then built on and
        // that storedWidth() reads. Call this before making the main window that should see it.
        TPvQjFileDataUtilsAppOptions(options).SetMicroblogTweetBrowserCardPanelWidth(width);
        ambrel = std::make_unique<TPvAmbrel>(options);
        PvAmbrel = ambrel.get();
    }
    // Reads through a fresh options object, so it reports what the settings hold and not what a
    // window remembers.
    int storedWidth() const { return TPvQjFileDataUtilsAppOptions(settings(1)).GetMicroblogTweetBrowserCardPanelWidth(); }

    // The page of My Microblog shown with a "Latest" list selected.
    static void showLatest(TfrmPvJMain& w)
    {
        // The fixed size leaves the list and the browser room beside each other. The events
        // processed at the end let the layout settle before a test checks widths or clicks
        // buttons.
        w.resize(1200, 800);
        w.show();
        w.ShowModule(kModuleNote, false);
        TPvLkNoteMicroBlogListInfoRec latest;
        latest.MicroBlogListType = PvMicroBlogListType::Latest;
        latest.AccountId = 41;
        w.MicroblogListSelected(&latest);
        QCoreApplication::processEvents();
    }

    // Call it after InitializeAfterSignIn(), when the window already has its own hooks. From then
    // on mode changes are recorded here instead of reaching the note list.
    void recordViewModes(TfrmPvJMain& w)
    {
        w.MicroblogNoteList.SetMessageViewMode = [this](int mode, int browserMode, bool apply) {
            viewModes.append({mode, browserMode, apply});
        };
    }

    QByteArray m_oldTemp;
    std::unique_ptr<TPvAmbrel> ambrel;
    pv::MessageService previous;
    QStringList questions;
    int answer = kMrNo;
    QList<ViewModeCall> viewModes;
};

TEST_F(MicroblogPage, ModeButtonsStepThroughTheFiveBrowserModes)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    recordViewModes(w);
    // Browser mode with mode 0 given at creation: "Timeline".
    EXPECT_EQ(w.StatusViewMode(), 1);
    EXPECT_EQ(w.BrowserMode(), 5);
    EXPECT_EQ(w.cxbtnTweetBrowserMode->text(), QStringLiteral("Timeline"));
    EXPECT_TRUE(w.cxbtnTweetBrowserMode->isChecked());
    EXPECT_TRUE(w.dxbbTimeline->isChecked());
    // Each tooltip names the mode its button leads to. The modes form a ring: from Timeline, the
    // first entry, Previous wraps round to My Message, the last one.
    EXPECT_EQ(w.cxbtnNextViewMode->toolTip(), QStringLiteral("Switch to \"Updates\""));
    EXPECT_EQ(w.cxbtnPrevViewMode->toolTip(), QStringLiteral("Switch to \"My Message\""));
    EXPECT_EQ(w.lblMessageFilter->text(), QStringLiteral("Message:"));
    EXPECT_EQ(w.cxbtnExcerptView->text(), QStringLiteral("Excerpt"));
    ASSERT_EQ(w.dxpmenuTweetBrowserMode->actions().size(), 5);
    QStringList captions;
    for (QAction* item : w.dxpmenuTweetBrowserMode->actions())
        captions << item->text();
    EXPECT_EQ(captions, (QStringList{"Timeline", "Updates", "Conversation", "Private Message", "My Message"}));
    EXPECT_EQ(w.cxbtnTweetBrowserMode->menu(), w.dxpmenuTweetBrowserMode);

    // The window must be shown before the buttons are clicked. The recorder is already in place,
    // and the expected calls below show that selecting the list adds no entry.
    showLatest(w);
    QTest::mouseClick(w.cxbtnNextViewMode, Qt::LeftButton);
    EXPECT_EQ(w.BrowserMode(), 1);
    EXPECT_EQ(w.cxbtnTweetBrowserMode->text(), QStringLiteral("Updates"));
    EXPECT_TRUE(w.dxbbTweetBrowserAllFriend->isChecked());
    EXPECT_EQ(w.cxbtnPrevViewMode->toolTip(), QStringLiteral("Switch to \"Timeline\""));
    EXPECT_EQ(w.cxbtnNextViewMode->toolTip(), QStringLiteral("Switch to \"Conversation\""));
    QTest::mouseClick(w.cxbtnPrevViewMode, Qt::LeftButton);
    EXPECT_EQ(w.BrowserMode(), 5);
    EXPECT_EQ(w.cxbtnTweetBrowserMode->text(), QStringLiteral("Timeline"));

    // The menu picks a mode; "Excerpt" hides the browser and keeps the mode for the way back.
    w.dxbbTweetBrowserReply->trigger();
    EXPECT_EQ(w.BrowserMode(), 2);
    EXPECT_TRUE(w.lmdpnfTweetBrowserContainer->isVisible());
    QTest::mouseClick(w.cxbtnExcerptView, Qt::LeftButton);
    EXPECT_EQ(w.StatusViewMode(), 0);
    EXPECT_TRUE(w.cxbtnExcerptView->isChecked());
    EXPECT_FALSE(w.cxbtnTweetBrowserMode->isChecked());
    EXPECT_FALSE(w.lmdpnfTweetBrowserContainer->isVisible());
    EXPECT_TRUE(w.lmdpnfNoteContainer->isVisible());
    QTest::mouseClick(w.cxbtnTweetBrowserMode, Qt::LeftButton);
    EXPECT_EQ(w.StatusViewMode(), 1);
    EXPECT_TRUE(w.lmdpnfTweetBrowserContainer->isVisible());
    // In order: Next to Updates, Previous to Timeline, the menu's Conversation, Excerpt, and back
    // to the browser. Excerpt passes browser mode 1 although the page still holds 2, which is why
    // the last call can bring 2 back.
    EXPECT_EQ(viewModes, (QList<ViewModeCall>{{1, 1, true}, {1, 5, true}, {1, 2, true}, {0, 1, true}, {1, 2, true}}));

    // A list without messages of its kind hides the toolbar and the browser.
    w.MicroblogListSelected(nullptr);
    EXPECT_FALSE(w.lmdpnfMyNotesDataDisplayToolbarPanel->isVisible());
    EXPECT_FALSE(w.lmdpnfTweetBrowserContainer->isVisible());
    for (int type : {PvMicroBlogListType::Root, PvMicroBlogListType::TimeMachine, PvMicroBlogListType::Account,
                     PvMicroBlogListType::Connections}) {
        // Showing a "Latest" list first makes the toolbar and browser visible again, so each pass
        // proves that this node type hides them and not the pass before it.
        showLatest(w);
        TPvLkNoteMicroBlogListInfoRec node;
        node.MicroBlogListType = std::uint8_t(type);
        w.MicroblogListSelected(&node);
        EXPECT_FALSE(w.lmdpnfMyNotesDataDisplayToolbarPanel->isVisible()) << type;
        EXPECT_FALSE(w.lmdpnfTweetBrowserContainer->isVisible()) << type;
    }
    showLatest(w);
    EXPECT_EQ(w.cxpcMyNoteDataDisplayToolbarPanel->currentWidget(), w.cxtsStatusViewMode);
    EXPECT_TRUE(w.lmdpnfMyNotesDataDisplayToolbarPanel->isVisible());
}

TEST_F(MicroblogPage, NavigationFollowsTheMessageCountAndAnEmptyListClearsTheBrowser)
{
    LoadServiceLibrary(QStringLiteral("PvLkHTMLEditor"));
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    // Not made at start-up: the first web view costs seconds.
    EXPECT_EQ(w.framWebBrowser, nullptr);
    QList<int> moves;
    // Replaced before the page is shown, so the button clicks further down end in the list of
    // moves.
    w.MicroblogNoteList.GoToMessage = [&](int how) { moves << how; };
    showLatest(w);
    ASSERT_NE(w.framWebBrowser, nullptr) << "made when the page with its browser shows";
    EXPECT_EQ(w.framWebBrowser->parentWidget(), w.lmdpnfTweetBrowserBack);
    // The page loads asynchronously. The scripts below look up an element of it, so they must not
    // run before it is ready.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.framWebBrowser->PageReady(); }, kWaitMs));

    const QList<QToolButton*> buttons{w.cxbtnFirstStatus, w.cxbtnPrevStatus, w.cxbtnNextStatus, w.cxbtnLastStatus};
    struct Case {
        bool empty;
        int count;
        bool navigation;
        bool modes;
    };
    // The step buttons need more than one message, while the mode controls and the friend filter
    // just need a list that is not empty. With one message, navigation is off and the modes are
    // on.
    const Case cases[] = {{false, 5, true, true}, {false, 1, false, true}, {false, 2, true, true}, {true, 0, false, false}};
    for (const Case& c : cases) {
        w.UpdateTweetBrowserState(c.empty, c.count);
        for (QToolButton* b : buttons)
            EXPECT_EQ(b->isEnabled(), c.navigation) << b->objectName().toStdString() << " with " << c.count;
        for (QWidget* control : std::initializer_list<QWidget*>{w.cxbtnTweetBrowserMode, w.cxbtnPrevViewMode,
                                                                 w.cxbtnNextViewMode, w.cxpeFocusFriendFilter})
            EXPECT_EQ(control->isEnabled(), c.modes) << control->objectName().toStdString() << " with " << c.count;
    }
    // The last case left the buttons disabled, and a disabled button ignores clicks; four messages
    // enable them again.
    w.UpdateTweetBrowserState(false, 4);
    for (QToolButton* b : buttons)
        QTest::mouseClick(b, Qt::LeftButton);
    // The hook gets 0 for first, 1 for previous, 2 for next and 3 for last, in the order of the
    // buttons above.
    EXPECT_EQ(moves, (QList<int>{0, 1, 2, 3}));

    // The messages chosen show in the browser; an empty list clears it.
    TPvLkMicroBlogPostRec post;
    post.PostId = 12;
    post.ServerPostId = QStringLiteral("s12");
    post.Sender.DisplayName = QStringLiteral("Ann");
    post.PostHTMLContent = QStringLiteral("first status");
    w.ShowMicroblogMessages({post});
    auto* view = qobject_cast<QWebEngineView*>(w.framWebBrowser->View());
    ASSERT_NE(view, nullptr);
    // Runs a script and waits for its result. The callback shares ownership of the answer, so a
    // reply that comes after the timeout still writes to live memory. The optional tells "no reply
    // yet" from an empty string.
    const auto read = [&](const QString& js) {
        auto answer = std::make_shared<std::optional<QString>>();
        // The application world keeps the script apart from the page's own script variables while
        // it still sees the same document.
        view->page()->runJavaScript(js, QWebEngineScript::ApplicationWorld, [answer](const QVariant& v) { *answer = v.toString(); });
        return QTest::qWaitFor([&] { return answer->has_value(); }, kWaitMs) ? **answer : QStringLiteral("<no answer>");
    };
    EXPECT_TRUE(read(QStringLiteral("document.getElementById('PvRootSection').textContent")).contains(QStringLiteral("first status")));
    w.UpdateTweetBrowserState(true, 0);
    // A timeout would return "<no answer>", so an empty string here really means that the section
    // was cleared.
    EXPECT_EQ(read(QStringLiteral("document.getElementById('PvRootSection').innerHTML")), QString());

    // "Copy" follows the browser's selection; the browser's menu holds "Copy" and "Select All".
    EXPECT_FALSE(w.acCopyTweetBrowserContent->isEnabled());
    // The browser was just emptied, so the message is shown again to give Select All something to
    // select.
    w.ShowMicroblogMessages({post});
    view->setFocus();
    w.acSelectAllTweetBrowserContent->trigger();
    // The selection is reported back from the web engine asynchronously, so the state of Copy has
    // to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.acCopyTweetBrowserContent->isEnabled(); }, kWaitMs));
    QStringList menu;
    for (QAction* item : w.dxribpmenuPreviewBrowser->actions())
        menu << item->text();
    EXPECT_EQ(menu, (QStringList{"Copy", "Select All"}));
    // Following someone new is the list view's command, off while no list is chosen.
    ASSERT_TRUE(w.MicroBlogListView());
    // Both names refer to one action object, so text and enabled state cannot drift apart between
    // the page and the list view.
    EXPECT_EQ(w.acAddFriend, w.MicroBlogListView()->MicroBlogAction(7));
    EXPECT_EQ(w.cxbtnAddFriend->defaultAction(), w.acAddFriend);
    // showLatest() hands its node straight to the page and not to the list view, so the view's
    // command stays off here.
    EXPECT_FALSE(w.cxbtnAddFriend->isEnabled());
    EXPECT_EQ(w.cxbtnAddFriend->text(), QStringLiteral("Add New Following"));
}

TEST_F(MicroblogPage, ClosingTheFocusPopupWithoutASelectableFriendShowsAll)
{
    // Declared before the window, so it outlives the window that may use it through the global.
    TdmMicroBlogList lists;
    dmMicroBlogList = &lists;
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    QList<TPvLkMicroBlogFocusFriendFilterInfoRec> applied;
    w.MicroblogNoteList.ApplyFocusFriendFilter = [&](const TPvLkMicroBlogFocusFriendFilterInfoRec& f) { applied << f; };
    showLatest(w);
    EXPECT_EQ(w.imgFocus->toolTip(), QStringLiteral("Focus"));
    EXPECT_EQ(w.cxpeFocusFriendFilter->text(), QStringLiteral("All"));

    // A friend chosen before; the list does not hold it.
    TPvLkMicroBlogFocusFriendFilterInfoRec carl;
    carl.Id = 4711;
    carl.FriendName = QStringLiteral("Carl");
    carl.AccountId = 41;
    // The filter's name goes into the edit's text and its id into the "Tag" property, the two
    // places where the reset is checked below.
    w.ApplyFocusFriendFilter(carl);
    EXPECT_EQ(w.cxpeFocusFriendFilter->text(), QStringLiteral("Carl"));
    EXPECT_EQ(w.cxpeFocusFriendFilter->property("Tag").toInt(), 4711);
    w.cxpeFocusFriendFilter->DropDown();
    ASSERT_TRUE(w.cxpeFocusFriendFilter->DroppedDown());
    // Closing with no selectable friend does not keep Carl: the filter falls back to "All" with id
    // -1.
    w.cxpeFocusFriendFilter->CloseUp();
    EXPECT_EQ(w.cxpeFocusFriendFilter->text(), QStringLiteral("All"));
    EXPECT_EQ(w.cxpeFocusFriendFilter->property("Tag").toInt(), -1);
    // One call for Carl and one for the fallback, so closing the popup applies the filter once.
    ASSERT_EQ(applied.size(), 2);
    EXPECT_EQ(applied.last().Id, -1);
    EXPECT_EQ(applied.last().FriendType, 0);
    EXPECT_EQ(applied.last().FriendName, QStringLiteral("All"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone";
    // The friend list's own choice applies its filter.
    ASSERT_TRUE(w.framMicroblogFriendList->OnFriendSelected);
    w.framMicroblogFriendList->OnFriendSelected(carl);
    EXPECT_EQ(w.cxpeFocusFriendFilter->text(), QStringLiteral("Carl"));
    // Choosing in the friend list goes through the same hook and adds exactly one call, without
    // the popup being opened.
    EXPECT_EQ(applied.size(), 3);
}

TEST_F(MicroblogPage, TheBrowserWidthIsKeptAcrossSessions)
{
    // Nothing stored yet: 280.
    sessionWithWidth(0);
    {
        TfrmPvJMain w;
        w.InitializeAfterSignIn();
        // A stored 0 counts as no width, so the default is used.
        EXPECT_EQ(w.TweetBrowserCardPanelWidth(), 280);
        showLatest(w);
        EXPECT_EQ(w.lmdpnfNoteContainer->width(), 280);
        // The list moved by the user's drag.
        QSplitterHandle* handle = w.cxsplListBrowser->handle(1);
        const QPoint start = handle->rect().center();
        // Positions are relative to the handle. Moving by 60 widens the list from 280 to 340 and
        // carries the handle along, so the release at the start point is where the pointer already
        // is.
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QTest::mouseMove(handle, start + QPoint(60, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start);
        EXPECT_EQ(w.lmdpnfNoteContainer->width(), 340);
        EXPECT_EQ(w.TweetBrowserCardPanelWidth(), 340);
    }
    // Checked after the first window is gone, so the width must have reached the settings by the
    // end of its life.
    EXPECT_EQ(storedWidth(), 340);
    TfrmPvJMain again;
    again.InitializeAfterSignIn();
    EXPECT_EQ(again.TweetBrowserCardPanelWidth(), 340);
    showLatest(again);
    EXPECT_EQ(again.lmdpnfNoteContainer->width(), 340);
    // The note list placing its focus panel lays the list out at that width too.
    again.cxsplListBrowser->setSizes({500, 700});
    // The container owns the pane as its parent, so it is deleted along with the window.
    auto* pane = new QWidget(again.lmdpnfNoteContainer);
    // The focus panel moves into the given pane, the pane takes the panel's height, and the page
    // switches to the browser mode passed along, here 4.
    again.PlaceFocusPanel(pane, 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(again.lmdpnfNoteContainer->width(), 340);
    EXPECT_EQ(again.lmdpnfFocusPanel->parentWidget(), pane);
    EXPECT_EQ(pane->height(), again.lmdpnfFocusPanel->height());
    EXPECT_EQ(again.BrowserMode(), 4);
}

TEST_F(MicroblogPage, PurgeAsksFirstAndTheMoreMenusReachTheNoteList)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    // The note list's operations are there: nothing waits.
    for (QAction* item : {w.dxbbPurgeAll, w.dxbbShowMore50, w.dxbbShowAllFriend, w.dxbbShowMore100Follower}) {
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
        EXPECT_TRUE(item->statusTip().isEmpty()) << item->objectName().toStdString();
    }
    // Checked before the recorders replace them: each hook must already hold a function once the
    // window is initialised.
    for (auto hook : {bool(w.MicroblogNoteList.SetMessageViewMode), bool(w.MicroblogNoteList.GoToMessage),
                      bool(w.MicroblogNoteList.ShowMoreMessages), bool(w.MicroblogNoteList.ShowConnections),
                      bool(w.MicroblogNoteList.PurgeArchive), bool(w.MicroblogNoteList.ApplyFocusFriendFilter)})
        EXPECT_TRUE(hook);
    QList<int> purged;
    QList<QPair<int, int>> more, connections;
    w.MicroblogNoteList.PurgeArchive = [&](int kind) { purged << kind; };
    w.MicroblogNoteList.ShowMoreMessages = [&](int kind, int count) { more.append({kind, count}); };
    w.MicroblogNoteList.ShowConnections = [&](int kind, int count) { connections.append({kind, count}); };
    // Lets the page work out its commands again after the hooks were swapped.
    w.UpdateMicroblogHookCommands();

    // The first flag shows Purge, the number is the list kind handed to the hooks, and the last
    // flag enables the Show More commands. The menu is closed at once because its actions are
    // triggered directly.
    w.PopupMoreMenu(true, 5, QPoint(10, 10), true);
    w.dxbpmenuMoreMBlogAction->close();
    EXPECT_TRUE(w.dxbbPurgeAll->isVisible());
    EXPECT_TRUE(w.dxbbPurgeAll->isEnabled());
    answer = kMrNo;
    w.dxbbPurgeAll->trigger();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Are you sure you want to purge this archive?")});
    EXPECT_TRUE(purged.isEmpty()) << "No leaves the archive";
    answer = kMrYes;
    w.dxbbPurgeAll->trigger();
    EXPECT_EQ(purged, QList<int>{5});

    // The page remembers the kind from the last popup, so this command still passes 5 although the
    // menu is closed.
    w.dxbbShowMore100->trigger();
    w.PopupMoreMenu(false, 4, QPoint(10, 10), false);
    w.dxbpmenuMoreMBlogAction->close();
    EXPECT_FALSE(w.dxbbPurgeAll->isVisible());
    EXPECT_FALSE(w.dxbbShowMore50->isEnabled());
    // Opened again with the last flag on and kind 4, so the next command is recorded as {4, 500}
    // beside the earlier {5, 100}.
    w.PopupMoreMenu(false, 4, QPoint(10, 10), true);
    w.dxbpmenuMoreMBlogAction->close();
    w.dxbbShowMore500->trigger();
    EXPECT_EQ(more, (QList<QPair<int, int>>{{5, 100}, {4, 500}}));
    for (QAction* item : {w.dxbbShowMore50Friend, w.dxbbShowAllFriend, w.dxbbShowMore100Follower, w.dxbbShowAllFollower})
        item->trigger();
    // Kind 1 stands for the friends and 2 for the followers; a count of -1 asks for all of them.
    EXPECT_EQ(connections, (QList<QPair<int, int>>{{1, 50}, {1, -1}, {2, 100}, {2, -1}}));
}

TEST_F(MicroblogPage, TheListViewsCommandsCarryTheirTextsAndTheScheduledStatusesSwapTheMessageCommands)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    TPvQjMicroBlogListViewController* view = w.MicroBlogListView();
    ASSERT_TRUE(view);
    // One row per command. A row with an expected action demands the very same object, as texts
    // alone cannot tell commands apart: two rows read "Reply" but belong to numbers 10 and 8. A
    // null marks an action that is checked by its texts alone.
    struct Caption {
        QAction* action;
        QAction* expected;
        const char* text;
        const char* hint;
    };
    const Caption captions[] = {
        {w.dxbbAddMicroBlogAccount, view->MicroBlogAction(0), "&Add Microblog Account", "Add Microblog Account"},
        {w.dxbbConfigureMicroBlogAccount, view->MicroBlogAction(1), "&Configure Microblog Account", "Configure Microblog Account"},
        {w.dxbbRefreshMicroBlogAccount, view->MicroBlogAction(2), "&Refresh my following list and follower list",
         "Refresh my following list and follower list"},
        {w.dxbbRefreshFriendList, view->MicroBlogAction(17), "&Refresh My Following List", "Refresh My Following List"},
        {w.dxbbRefreshFollowerList, view->MicroBlogAction(18), "&Refresh My Follower List", "Refresh My Follower List"},
        {w.dxbbDeleteMicroBlogAccount, view->MicroBlogAction(3), "&Delete Microblog Account", "Delete Microblog Account"},
        {w.dxbbBrowseMicroBlogHomepage, view->MicroBlogAction(5), "&View Microblog Page", "View Microblog Page"},
        {w.dxbbCopyMicroBlogURL, view->MicroBlogAction(4), "Copy &URL to clipboard", "Copy URL to clipboard"},
        {w.acAddFriend, view->MicroBlogAction(7), "Add New Following", "Add New Following"},
        {w.dxblbCopyNotePermalink, view->MicroBlogAction(9), "Copy &URL to clipboard", "Copy URL to clipboard"},
        {w.dxblbReplySelectedFriend, view->MicroBlogAction(10), "Reply", "Reply"},
        {w.dxbbReplySelectedFollower, view->MicroBlogAction(8), "Reply", "Reply"},
        {w.dxbbPrivateMessage, view->MicroBlogAction(11), "Direct Message", "Direct Message"},
        {w.dxbbPMSelectedFollower, view->MicroBlogAction(12), "Direct Message", "Direct Message"},
        {w.dxblbFocusSelectedFriend, view->MicroBlogAction(13), "Focus", "Focus"},
        {w.dxbbFocusSelectedFollower, view->MicroBlogAction(14), "Focus", "Focus"},
        {w.dxblbRemoveFromFriend, view->MicroBlogAction(15), "Remove from friend list", "Remove from friend list"},
        {w.dxblbAddToFriend, view->MicroBlogAction(16), "Add to friend list", "Add to friend list"},
        {w.dxblbDeleteStatus, view->Action(2), "Delete Message", "Delete Message"},
        {w.dxblbBrowseMicroblogPost, view->Action(3), "Browse", "Browse Message"},
        {w.dxbbCancelAllScheduledTask, view->MicroBlogAction(20), "Cancel All", "Cancel All Task"},
        {w.dxbbCancelSelectedMicroblogTask, view->MicroBlogAction(19), "Cancel Selected Task", "Cancel Selected Task"},
        {w.dxblbDeleteStatusRibbon, nullptr, "Delete", "Delete Message"},
        {w.dxblbBrowseMicroblogPostRibbon, nullptr, "Browse", "Browse Message"},
        {w.dxbsiMicroblogCancelTask, nullptr, "Cancel Scheduled Task", "Cancel Scheduled Task"},
    };
    for (const Caption& c : captions) {
        SCOPED_TRACE(c.text);
        // Stops on a missing action before it is dereferenced; the trace above names the row that
        // failed.
        ASSERT_TRUE(c.action);
        if (c.expected)
            EXPECT_EQ(c.action, c.expected);
        EXPECT_EQ(c.action->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(c.action->toolTip(), QString::fromLatin1(c.hint));
    }
    EXPECT_EQ(w.cxbtnAddFriend->defaultAction(), w.acAddFriend);
    EXPECT_FALSE(w.dxblbBackupMicroBlogMessage->isEnabled());
    EXPECT_EQ(w.dxblbBackupMicroBlogMessage->text(), QStringLiteral("Backup"));

    // The scheduled statuses are cancelled, not browsed or deleted; other lists the other way round.
    EXPECT_FALSE(w.dxbsiMicroblogCancelTask->isVisible());
    TPvLkNoteMicroBlogListInfoRec node;
    // Id -2 together with the TimeMachine type is the node of the scheduled statuses. The same
    // record is reused below, so both fields are changed for an ordinary list.
    node.Id = -2;
    node.MicroBlogListType = PvMicroBlogListType::TimeMachine;
    w.MicroblogListSelected(&node);
    EXPECT_TRUE(w.dxbsiMicroblogCancelTask->isVisible());
    EXPECT_FALSE(w.dxblbBrowseMicroblogPostRibbon->isVisible());
    EXPECT_FALSE(w.dxblbDeleteStatusRibbon->isVisible());
    node.Id = 7;
    node.MicroBlogListType = PvMicroBlogListType::Connections;
    w.MicroblogListSelected(&node);
    EXPECT_FALSE(w.dxbsiMicroblogCancelTask->isVisible());
    EXPECT_TRUE(w.dxblbBrowseMicroblogPostRibbon->isVisible());
    EXPECT_TRUE(w.dxblbDeleteStatusRibbon->isVisible());
    // The ribbon's copy follows the view's own command.
    view->Action(2)->setEnabled(true);
    EXPECT_TRUE(w.dxblbDeleteStatusRibbon->isEnabled());
    view->Action(2)->setEnabled(false);
    EXPECT_FALSE(w.dxblbDeleteStatusRibbon->isEnabled());
}

} // namespace
