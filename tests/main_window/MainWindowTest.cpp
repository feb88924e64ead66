// The main window under the offscreen platform: module switching, the stored layout, Ctrl+N and the
// close actions, with a real application controller and settings tree in a private home.
#include "MainWindowSandbox.h"

#include "article_library/frmPvJDlgCloseMainFormQuery.h"
#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/PvQjSystemTrayManager.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/ui/PvJLibDlg.h"
#include "main_window/PvJMainWindowHost.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "article_library/EntryTaskFixture.h"
#include "main_window/dmApplicationMain.h"
#include "main_window/dmMainFunction.h"
#include "main_window/framSearch.h"
#include "main_window/frmPvJMain.h"
#include "main_window/frmPvJSearch.h"
#include "notes/framScheduler.h"
#include "foundation/PvLinkOpener.h"
#include "platform/IniFile.h"
#include "platform/MessageWindow.h"
#include "platform/widgets/CommandBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Google Test builds a new fixture object for each test, so no settings folder or saved variable
// list is carried from one test to the next. The sandbox is a protected base, which lets the test
// bodies call settings() and m_storage directly.
class MainWindowFixture : public ::testing::Test, protected MainWindowSandbox {
protected:
    void SetUp() override { setUpSandbox(); }
    void TearDown() override { tearDownSandbox(); }
    static QWidget* currentPage(TfrmPvJMain& w) { return w.cxpcModule->currentWidget(); }
    // A started session whose options hold the close action, its tray icon shown.
    std::unique_ptr<TPvAmbrel> sessionWithCloseAction(int stored)
    {
        // The close action is written to the file before the session is built on that same file.
        // The caller owns the returned session while the global PvAmbrel merely points at it, so a
        // caller has to set PvAmbrel to null before it frees the session.
        const QString options = settings(1);
        TPvQjFileDataUtilsAppOptions(options).SetCloseMainFormAction(stored);
        auto ambrel = std::make_unique<TPvAmbrel>(options);
        // The flag is set by hand in place of a sign-in. ClosedByTheProgramAsksNothing leaves it
        // out and expects that closing stores no layout.
        ambrel->SessionOpen = true;
        PvAmbrel = ambrel.get();
        ambrel->TrayManager()->ShowIcon();
        return ambrel;
    }
};

using MainWindow = MainWindowFixture;

// The settings folder is new, so the values checked here are the window's own defaults and not
// something an earlier run has stored.
TEST_F(MainWindow, WithoutStoredLayoutMyOrganizerShowsTheDayCalendarAndMicroblogIsShown)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    EXPECT_TRUE(w.LayoutReady);
    EXPECT_EQ(w.ActiveModule, kModuleOrganizer);
    EXPECT_EQ(w.GetRibbonModule(), kModuleOrganizer);
    EXPECT_EQ(currentPage(w), w.cxtsMyScheduler);
    ASSERT_TRUE(w.framScheduler);
    // The first check accepts a frame at any depth below the page; the second pins its direct
    // parent, so the frame has to sit inside the panel and not beside it.
    EXPECT_TRUE(w.cxtsMyScheduler->isAncestorOf(w.framScheduler));
    EXPECT_EQ(w.framScheduler->parentWidget(), w.lmdpnfScheduler);
    EXPECT_EQ(w.framScheduler->SelectedDate(), QDate::currentDate());
    EXPECT_TRUE(w.dxribMain->isTabVisible(w.dxribtMyNote));
    EXPECT_FALSE(w.dxribMain->isTabVisible(w.dxribtShowHideModules));
    EXPECT_TRUE(w.dxribMain->isTabVisible(w.dxribtScheduler));
    EXPECT_EQ(w.dxribtMyBlog->caption(), QStringLiteral("My Jotara"));
    EXPECT_EQ(w.dxribtMyPhoto->caption(), QStringLiteral("My Album"));
}

// Each module shows its page; an unknown module falls back to My Article.
TEST_F(MainWindow, ShowModuleSwitchesTabAndPage)
{
    // The window is not initialised here: switching modules has to work before
    // InitializeAfterSignIn has run.
    TfrmPvJMain w;
    struct Case {
        int module, shown;
        QWidget* page;
    };
    const Case cases[] = {
        {kModuleArticle, kModuleArticle, w.cxtsMyArticle}, {kModulePhoto, kModulePhoto, w.cxtsMyPhoto},
        {kModuleOrganizer, kModuleOrganizer, w.cxtsMyScheduler}, {kModuleNote, kModuleNote, w.cxtsMyNOtes},
        {9, kModuleArticle, w.cxtsMyArticle},
    };
    for (const Case& c : cases) {
        // Starting from My Organizer makes a switch that does nothing visible. For module 9 the
        // window goes from My Organizer to My Article; without this step it would start from the
        // page the previous case left behind.
        w.ShowModule(kModuleOrganizer, false);
        w.ShowModule(c.module, false);
        EXPECT_EQ(w.GetRibbonModule(), c.shown) << c.module;
        EXPECT_EQ(w.ActiveModule, c.shown) << c.module;
        EXPECT_EQ(currentPage(w), c.page) << c.module;
    }
    // The user's tab click activates the page; Help keeps the page that shows.
    w.dxribMain->setCurrentTabIndex(w.dxribMain->tabs().indexOf(w.dxribtMyPhoto));
    EXPECT_EQ(currentPage(w), w.cxtsMyPhoto);
    // The selected tab and the page part ways here: Help keeps the photo page, yet GetRibbonModule
    // answers My Organizer. That answer agrees with Ctrl+N on Help, which opens the event dialog.
    w.dxribMain->setCurrentTabIndex(w.dxribMain->tabs().indexOf(w.dxribtHelp));
    EXPECT_EQ(currentPage(w), w.cxtsMyPhoto);
    EXPECT_EQ(w.GetRibbonModule(), kModuleOrganizer);
}

// The windows in the inner blocks are destroyed before the next one is built, so the settings
// files are all that carries a layout from one to the next.
TEST_F(MainWindow, LayoutRoundTripsAndBadStoredValuesFallBack)
{
    {
        TfrmPvJMain w;
        w.InitializeAfterSignIn();
        w.ShowModule(kModulePhoto, false);
        w.SaveLayout();
    }
    // Reading the file through a separate IniFile shows that the value was written out. The
    // default of -1 is not a module, so a missing key cannot pass for a stored one.
    EXPECT_EQ(pv::IniFile(settings(4)).ReadInteger(QStringLiteral("MainForm"), QStringLiteral("ActiveModule"), -1), kModulePhoto);
    {
        TfrmPvJMain w;
        w.InitializeAfterSignIn();
        EXPECT_EQ(w.ActiveModule, kModulePhoto);
        EXPECT_EQ(currentPage(w), w.cxtsMyPhoto);
    }
    // My Microblog is a module like its twins.
    pv::IniFile(settings(4)).WriteInteger(QStringLiteral("MainForm"), QStringLiteral("ActiveModule"), kModuleNote);
    {
        TfrmPvJMain w;
        w.InitializeAfterSignIn();
        EXPECT_EQ(w.ActiveModule, kModuleNote);
        EXPECT_EQ(currentPage(w), w.cxtsMyNOtes);
    }
    // A stored module that does not exist, and a tab index that does not exist.
    pv::IniFile(settings(4)).WriteInteger(QStringLiteral("MainForm"), QStringLiteral("ActiveModule"), 9);
    // Both stored values are out of range at once. Module 9 falls back to My Article, as it does
    // in ShowModule, and tab index 99 must not move the window away from it.
    m_storage->WriteRibbonActiveTab(settings(15), 99);
    {
        TfrmPvJMain w;
        w.InitializeAfterSignIn();
        EXPECT_EQ(w.ActiveModule, kModuleArticle);
        EXPECT_EQ(currentPage(w), w.cxtsMyArticle);
    }
    // A broken ribbon file is ignored.
    {
        // The block closes the file, and so flushes it, before the window reads it. The content
        // has stray bytes, a section header without its bracket and a word where a flag belongs.
        QFile broken(settings(14));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("\xff\xfe[Ribbon\nMinimized=maybe\n\x01\x02");
    }
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    EXPECT_TRUE(w.LayoutReady);
}

// Width and collapsed state of the navigation panes come from their "Ext" files (230, expanded by default).
TEST_F(MainWindow, NavigationPaneWidthAndStateRoundTrip)
{
    {
        TfrmPvJMain w;
        w.InitializeAfterSignIn();
        // This window is never shown, so its splitter has had no real layout. Saving it must still
        // write the default width of 230 and not a size measured from the hidden pane.
        EXPECT_FALSE(w.NavPaneCollapsed(w.ArticleSplitter()));
        w.SaveLayout();
    }
    TPvQjNavBarExtraRec stored;
    m_storage->ReadNavBarExtra(settings(7), stored);
    EXPECT_EQ(stored.NavBarWidth, 230);
    EXPECT_FALSE(stored.NavBarCollapsed);
    // The two panes get different widths and opposite states, so a mix-up of their files would
    // show in the checks below.
    m_storage->WriteNavBarExtra(settings(7), {310, true});
    m_storage->WriteNavBarExtra(settings(11), {180, false});
    {
        TfrmPvJMain w;
        w.InitializeAfterSignIn();
        w.ShowModule(kModuleArticle, false);
        // The splitter gets its final sizes once the window is shown and the pending events have
        // run; its sizes are read just below.
        w.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.NavPaneCollapsed(w.ArticleSplitter()));
        // A collapsed pane measures 0, but its remembered width is 310. SaveLayout has to write
        // the remembered one, which the check on the stored article width confirms; storing the 0
        // would lose the width to expand to.
        EXPECT_EQ(w.ArticleSplitter()->sizes().value(0), 0);
        EXPECT_FALSE(w.NavPaneCollapsed(w.PhotoSplitter()));
        w.SaveLayout();
    }
    TPvQjNavBarExtraRec article, photo;
    m_storage->ReadNavBarExtra(settings(7), article);
    m_storage->ReadNavBarExtra(settings(11), photo);
    EXPECT_EQ(article.NavBarWidth, 310);
    EXPECT_TRUE(article.NavBarCollapsed);
    // The photo page was not opened in this window, and its stored width of 180 still has to
    // survive the save.
    EXPECT_EQ(photo.NavBarWidth, 180);
    EXPECT_FALSE(photo.NavBarCollapsed);
}

// The visible top-level windows of a class.
template <class Window>
QList<Window*> OpenWindows()
{
    // Qt lists hidden top-level widgets too, so a window that is closed but not yet deleted is
    // left out by the visibility test. The pointers are borrowed and end with their windows: ask
    // again after a flushDeletes.
    QList<Window*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<Window*>(widget); window && window->isVisible())
            found << window;
    return found;
}

// Ctrl+N makes the new item of the current tab: on My Jotara a new entry in its editor, on My
// Organizer (also for Help) the event dialog. My Album has no new item yet: its command is off, says
// why, and nothing opens.
TEST_F(MainWindow, CtrlNMakesTheNewItemOfTheCurrentTab)
{
    for (const char* lib : {"PvInetService"})
        LoadServiceLibrary(QString::fromLatin1(lib));
    pvtest::EntryTaskFixture db;
    // The global points at this local object, so it is set back to null before the test returns.
    // The database fixture is declared earlier and therefore outlives it.
    TdmArticleManagerUtils utils;
    utils.SetAuthenticateToken(db.token);
    dmArticleManagerUtils = &utils;
    QStringList messages;
    // The replacement records each message text and answers No, so an unexpected question fails
    // the last check instead of waiting for a user. It captures a local list by reference, which
    // is why the previous service is put back before the test ends.
    auto previous = pv::setMessageService([&](TPvJMessageRequest& r) {
        messages << r.Text;
        return kMrNo;
    });
    {
        TfrmPvJMain w;
        EXPECT_TRUE(w.acNewEvent->isEnabled());
        // A disabled command has to explain itself, so an empty status tip fails here just as an
        // enabled command would.
        for (QAction* waiting : {w.acNewPhoto}) {
            EXPECT_FALSE(waiting->isEnabled()) << waiting->objectName().toStdString();
            EXPECT_FALSE(waiting->statusTip().isEmpty()) << waiting->objectName().toStdString();
        }
        const struct {
            pv::CommandBarTab* tab;
            int editors;
            int eventDialogs;
        } cases[] = {{w.dxribtScheduler, 0, 1}, {w.dxribtMyPhoto, 0, 0}, {w.dxribtHelp, 0, 1}, {w.dxribtMyBlog, 1, 0}};
        for (const auto& c : cases) {
            w.dxribMain->setCurrentTabIndex(w.dxribMain->tabs().indexOf(c.tab));
            int eventDialogs = 0;
            // The callback is set up before the key is sent, because a modal dialog holds up the
            // code that opened it until something closes it. It counts just the event dialog by
            // its object name, but closes whatever modal window it is given.
            if (c.eventDialogs > 0)
                uitest::whenModal([&](QWidget* modal) {
                    if (modal && modal->objectName() == QStringLiteral("frmPvJDlgSchedulerEvent"))
                        ++eventDialogs;
                    if (modal)
                        modal->close();
                });
            // N without Ctrl is sent first and must do nothing. If it acted too, My Jotara would
            // end with two editors where the case expects one.
            QKeyEvent plain(QEvent::KeyRelease, Qt::Key_N, Qt::NoModifier);
            QCoreApplication::sendEvent(&w, &plain);
            QKeyEvent withCtrl(QEvent::KeyRelease, Qt::Key_N, Qt::ControlModifier);
            QCoreApplication::sendEvent(&w, &withCtrl);
            const QList<TfrmPvJRichTextEditor*> editors = OpenWindows<TfrmPvJRichTextEditor>();
            ASSERT_EQ(editors.size(), c.editors) << c.tab->caption().toStdString();
            EXPECT_EQ(eventDialogs, c.eventDialogs) << c.tab->caption().toStdString();
            for (TfrmPvJRichTextEditor* editor : editors) {
                // The editor must hold an entry that is still marked as new, which tells a fresh
                // one from an existing entry opened by mistake.
                ASSERT_TRUE(editor->Task());
                pv::IntfPtr<IPvQjArticleTaskProperties> properties;
                editor->Task()->GetProperties(properties);
                ASSERT_TRUE(properties);
                EXPECT_TRUE(properties->IsNew());
                // The editor is closed by the program; the check for no messages at the end also
                // covers that this raises no question.
                editor->CloseFromApplication();
            }
            // Closed editors are deleted before the next tab is tried.
            uitest::flushDeletes();
        }
    }
    pv::setMessageService(previous);
    dmArticleManagerUtils = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Every notification lands at the hidden window; those with an effect here take it.
TEST_F(MainWindow, HiddenWindowTakesEveryNotification)
{
    // The window is on the heap because the test deletes it midway and then goes on using the
    // hidden window, which is reached through a static call and does not need a main window.
    auto* w = new TfrmPvJMain();
    w->InitializeAfterSignIn();
    const int all[] = {kMsgBlogListChanged, kMsgArticleSaved, kMsgCalendarBoldDays, kMsgPublishCompleted, kMsgWebAlbumChanged,
                       kMsgPhotoUploaded, kMsgPhotoJobsDone, kMsgVerificationCode, kMsgNewArticleCommands, kMsgVersionChecked,
                       kMsgFocusCategory, kMsgFocusTag, kMsgLocalPhotoDone, kMsgWebPhotoDeleted, kMsgMicroblogUnfollowed,
                       kMsgMicroblogReload, kMsgArticlesDeleted, kMsgShowBlogListItem, kMsgPhotoAdded};
    for (int msg : all) {
        // The list is emptied before each send, so a size of 1 means that this very message was
        // recorded, and recorded once. The 7 is a marker that has to arrive unchanged as wParam.
        w->ReceivedMessages.clear();
        EXPECT_TRUE(TfrmPvJMain::HiddenWindow().send(msg, 7, 1).handled()) << msg;
        ASSERT_EQ(w->ReceivedMessages.size(), 1) << msg;
        EXPECT_EQ(w->ReceivedMessages.first().msg, msg);
        EXPECT_EQ(w->ReceivedMessages.first().wParam, 7);
    }
    // The message for the new-article commands occurs once in the list above, so its effect must
    // have happened exactly once.
    EXPECT_EQ(w->NewArticleCommandsSetUp, 1);

    struct Case {
        int msg;
        qintptr lParam;
        int taskListShown;
        int module;
        bool recorded;
    };
    // The cases run in order and build on each other. The first leaves the count at 0 and My
    // Organizer active; the second raises the count to 1 and moves to My Article. A finished
    // microblog download is then not recorded, because My Article is active. After the list
    // message has moved the window to the microblog module, the same download message is recorded.
    const Case cases[] = {
        {kMsgShowTaskList, 1, 0, kModuleOrganizer, true},  {kMsgShowTaskList, 0x102, 1, kModuleArticle, true},
        {kMsgMicroblogDownloaded, 0, 1, kModuleArticle, false}, {kMsgMicroblogList, 14, 1, kModuleNote, true},
        {kMsgMicroblogDownloaded, 0, 1, kModuleNote, true}, {kMsgMicroblogAccountList, 0, 1, kModuleNote, true},
    };
    w->ShowModule(kModuleOrganizer, false);
    for (const Case& c : cases) {
        w->ReceivedMessages.clear();
        w->ShowModule(w->ActiveModule, false);
        TfrmPvJMain::HiddenWindow().send(c.msg, 3, c.lParam);
        EXPECT_EQ(w->TaskListShown, c.taskListShown) << c.msg;
        EXPECT_EQ(w->ActiveModule, c.module) << c.msg;
        EXPECT_EQ(w->ReceivedMessages.size(), c.recorded ? 1 : 0) << c.msg;
    }
    w->dxribMain->showBackstage();
    // Unlike send, post returns before the message is delivered, so the events have to be
    // processed before the backstage can be checked.
    TfrmPvJMain::HiddenWindow().post(kMsgCloseBackstage);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->dxribMain->isBackstageShown());
    // A version result while the window closes is dropped; after the window is gone nothing lands.
    w->ClosingAccepted = true;
    w->ReceivedMessages.clear();
    // The loop above showed this same message being recorded, so the empty list here comes from
    // the closing flag.
    TfrmPvJMain::HiddenWindow().send(kMsgVersionChecked);
    EXPECT_TRUE(w->ReceivedMessages.isEmpty());
    w->ClosingAccepted = false;
    delete w;
    // The hidden window still takes the call without a main window, but reports it as not handled.
    EXPECT_FALSE(TfrmPvJMain::HiddenWindow().send(kMsgArticleSaved).handled());
}

// Close actions: 0 asks (the test answers), 1 hides to the tray, 2 exits.
struct CloseCase {
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters, digits or underscores.
    const char* name;
    int stored;
    int answer; // 0 no dialog expected, 1 minimise, 2 exit, -1 cancel
    bool dontAsk;
    // Closed means that the window object is gone and the session is shutting down. Closed and
    // inTray are both false for a cancelled close, which leaves the window visible.
    bool closed;
    bool inTray;
    // Differs from the stored action just where the user confirms an answer with "don't ask again"
    // ticked.
    int storedAfter;
};

class CloseActionTest : public MainWindowFixture, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseActionTest, ClosingFollowsTheStoredActionOrTheAnswer)
{
    const CloseCase c = GetParam();
    // Forcing the answer makes the result independent of whether the platform offers a tray. It is
    // set before the session shows its icon.
    TPvQjSystemTrayManager::SetTrayAvailableOverride(true);
    const QString options = settings(1);
    auto ambrel = sessionWithCloseAction(c.stored);
    // QPointer turns null when the window is destroyed, which is how the test tells a real exit
    // from a hidden window.
    QPointer<TfrmPvJMain> w = new TfrmPvJMain();
    w->InitializeAfterSignIn();
    // My Album is not the default module, so finding it in the file later proves that this
    // window's state was stored.
    w->ShowModule(kModulePhoto, false);
    w->show();
    int asked = 0;
    if (c.answer != 0) {
        // The answer is prepared before close() is called, because the dialog is modal and close()
        // does not return until it has been answered.
        uitest::whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmPvJDlgCloseMainFormQuery*>(modal);
            ASSERT_TRUE(dialog);
            ++asked;
            EXPECT_TRUE(dialog->rbExit->isChecked()); // "Exit" is preselected
            dialog->chkDontAsk->setChecked(c.dontAsk);
            if (c.answer < 0) {
                // Cancel returns before a radio button is touched or OK is triggered, so neither
                // the close nor a new stored action may follow.
                dialog->acCancel->trigger();
                return;
            }
            (c.answer == 1 ? dialog->rbMinimize : dialog->rbExit)->setChecked(true);
            dialog->acOk->trigger();
        });
    }
    w->close();
    // The window may be deleted later than the close itself; without the flush the pointer could
    // still be set after a real exit.
    uitest::flushDeletes();
    EXPECT_EQ(asked, c.answer != 0 ? 1 : 0);
    EXPECT_EQ(w.isNull(), c.closed);
    EXPECT_EQ(ambrel->IsShuttingDown(), c.closed);
    EXPECT_EQ(ambrel->TrayManager()->InTray, c.inTray);
    // A window that survived is either visible or in the tray, not both.
    if (w)
        EXPECT_EQ(w->isVisible(), !c.inTray);
    EXPECT_EQ(TPvQjFileDataUtilsAppOptions(options).GetCloseMainFormAction(), c.storedAfter);
    // Closing stored the layout through the controller's exit callback.
    EXPECT_EQ(pv::IniFile(settings(4)).ReadInteger(QStringLiteral("MainForm"), QStringLiteral("ActiveModule"), -1),
              c.closed ? kModulePhoto : -1);
    // After an exit the pointer is null and the delete does nothing. A minimised or cancelled
    // window still exists and is removed here, while its session is alive.
    delete w.data();
    PvAmbrel = nullptr;
    ambrel.reset();
}

// The suite covers asking with its different answers and both stored actions. In
// AskMinimizeDontAskAgain the stored 0 brings up the question, the answer 1 hides the window, and
// the ticked box turns the stored value into 1. StoredTray starts from that 1 and must reach the
// tray with no dialog.
INSTANTIATE_TEST_SUITE_P(Actions, CloseActionTest,
                         ::testing::Values(CloseCase{"AskCancel", 0, -1, false, false, false, 0},
                                           CloseCase{"AskExitDontAskAgain", 0, 2, true, true, false, 2},
                                           CloseCase{"AskMinimize", 0, 1, false, false, true, 0},
                                           CloseCase{"AskMinimizeDontAskAgain", 0, 1, true, false, true, 1},
                                           CloseCase{"StoredTray", 1, 0, false, false, true, 1},
                                           CloseCase{"StoredExit", 2, 0, false, true, false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's own close skips the question.
TEST_F(MainWindow, ClosedByTheProgramAsksNothing)
{
    // The session is built directly and not by sessionWithCloseAction, so SessionOpen is not set,
    // no close action is written and no tray icon is requested.
    const QString options = settings(1);
    auto ambrel = std::make_unique<TPvAmbrel>(options);
    PvAmbrel = ambrel.get();
    QPointer<TfrmPvJMain> w = new TfrmPvJMain();
    w->show();
    int asked = 0;
    auto previous = pv::setMessageService([&](TPvJMessageRequest&) {
        ++asked;
        return kMrOk;
    });
    w->CloseFromApplication();
    // The pointer is checked after the pending deletions have run, as the window may still exist
    // when CloseFromApplication returns.
    uitest::flushDeletes();
    pv::setMessageService(previous);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(asked, 0);
    // No session was started: no layout was stored.
    EXPECT_FALSE(QFile::exists(settings(4)));
    PvAmbrel = nullptr;
}

// The address is built from the three arguments by a static method, so the test needs no sandbox,
// window or settings.
TEST(MainFunction, ContactAddressIsPercentEncodedPartByPart)
{
    struct Case {
        const char* address;
        const char* subject;
        const char* body;
        const char* mail;
    };
    // In the second case the spaces around the address are trimmed, and the subject's "&", "=" and
    // "@" become %26, %3D and %40, so its text stays in the subject and adds no copy recipient.
    // The line break in the body becomes %0A. In the third case the address keeps its "@" but its
    // "?" is encoded, so the one real "?" is the one before the subject. An empty address gives an
    // empty result instead of a mail link without a recipient.
    const Case cases[] = {
        {"support@example.org", "Feedback for Jotara", "", "mailto:support@example.org?subject=Feedback%20for%20Jotara&Body="},
        {" a@b.c ", "x&cc=evil@d.e", "line\nnext", "mailto:a@b.c?subject=x%26cc%3Devil%40d.e&Body=line%0Anext"},
        {"a@b.c?bcc=x@y.z", "s", "", "mailto:a@b.c%3Fbcc%3Dx@y.z?subject=s&Body="},
        {"", "Feedback for Jotara", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TdmMainFunction::ContactMailAddress(QString::fromUtf8(c.address), QString::fromUtf8(c.subject),
                                                      QString::fromUtf8(c.body)),
                  QString::fromUtf8(c.mail))
            << c.address;
}

// The maker's addresses are settings, empty by default: an empty one says so and opens nothing.
// The window's fan page and tell-a-friend commands read theirs the same way.
TEST_F(MainWindow, MakerAddressesComeFromTheServicesSettings)
{
    const QString options = settings(1);
    auto ambrel = std::make_unique<TPvAmbrel>(options);
    PvAmbrel = ambrel.get();
    TdmMainFunction functions;
    dmMainFunction = &functions;
    TfrmPvJMain w;
    QStringList opened;
    // The replacement opener records the address and reports success, so no browser or mail
    // program starts.
    auto previousOpener = pv::setLinkOpener([&](const QString& address) {
        opened << address;
        return true;
    });
    QStringList messages;
    auto previous = pv::setMessageService([&](TPvJMessageRequest& r) {
        messages << r.Text;
        return kMrOk;
    });
    // The five commands run in the same order as the expected messages below. The second is the
    // mail command, which has a message text of its own.
    functions.acHelp->trigger();
    functions.acContactUs->trigger();
    functions.acBrowseLarkspanSpace->trigger();
    w.acFacebookFanPage->trigger();
    w.acTellAFriend->trigger();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(messages, (QStringList{QStringLiteral("This address is not configured."),
                                     QStringLiteral("The support mail address is not configured."),
                                     QStringLiteral("This address is not configured."), QStringLiteral("This address is not configured."),
                                     QStringLiteral("This address is not configured.")}));
    messages.clear();
    {
        // The block ends the IniFile before the commands run again. The window and the functions
        // object were built earlier and stay as they are, so the new addresses take effect only if
        // they are read when a command is triggered.
        pv::IniFile ini(options);
        ini.WriteString(QStringLiteral("Services"), QStringLiteral("HelpAddress"), QStringLiteral("https://help.example/pv_go.php?t=help"));
        ini.WriteString(QStringLiteral("Services"), QStringLiteral("SupportMailAddress"), QStringLiteral("support@example.org"));
        ini.WriteString(QStringLiteral("Services"), QStringLiteral("HomePageAddress"), QStringLiteral("file:///etc/passwd"));
        ini.WriteString(QStringLiteral("Services"), QStringLiteral("FanPageAddress"), QStringLiteral("https://fans.example/jotara"));
        ini.WriteString(QStringLiteral("Services"), QStringLiteral("TellAFriendAddress"), QStringLiteral("javascript:alert(1)"));
    }
    functions.acHelp->trigger();
    functions.acContactUs->trigger();
    functions.acBrowseLarkspanSpace->trigger(); // not a web address: refused
    w.acFacebookFanPage->trigger();
    w.acTellAFriend->trigger(); // not a web address: refused
    // Three of the five commands reach the opener, in the order they were triggered. A refused
    // address is dropped silently: neither an opened link nor a message comes from it.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://help.example/pv_go.php?t=help"),
                                   QStringLiteral("mailto:support@example.org?subject=Feedback%20for%20Jotara&Body="),
                                   QStringLiteral("https://fans.example/jotara")}));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(w.acFacebookFanPage->text(), QStringLiteral("Join Us at Facebook"));
    EXPECT_EQ(w.acTellAFriend->toolTip(), QStringLiteral("Tell A Friend"));
    EXPECT_TRUE(functions.acAbout->isEnabled());
    EXPECT_TRUE(functions.acCheckForUpdate->isEnabled());
    // Both replacements refer to local lists, so the previous ones come back before those lists
    // are destroyed.
    pv::setMessageService(previous);
    pv::setLinkOpener(previousOpener);
    dmMainFunction = nullptr;
    PvAmbrel = nullptr;
}

QList<TfrmPvJSearch*> OpenSearchWindows()
{
    return OpenWindows<TfrmPvJSearch>();
}

// "Search" opens a new search window on the current module's page each time; "Import" says so when
// no import wizard can run (the wizard itself is driven by the import tests).
TEST_F(MainWindow, SearchAndImportCommandsOpenTheirWindows)
{
    // Entries are searched on page 0, notes on page 1 and photos on page 2. My Organizer and a
    // module that does not exist, such as 7, both fall back to page 0.
    const struct {
        int module, page;
    } pages[] = {{kModuleOrganizer, 0}, {kModuleArticle, 0}, {kModuleNote, 1}, {kModulePhoto, 2}, {7, 0}};
    for (const auto& c : pages)
        EXPECT_EQ(TfrmPvJMain::SearchPageOfModule(c.module), c.page) << c.module;

    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    w.ShowModule(kModuleArticle, false);
    ASSERT_TRUE(OpenSearchWindows().isEmpty());
    ASSERT_TRUE(w.acSearchArticle->isEnabled());
    EXPECT_EQ(w.acSearchArticle->toolTip(), QStringLiteral("Search Entry"));
    w.acSearchArticle->trigger();
    w.acSearchArticle->trigger();
    const QList<TfrmPvJSearch*> windows = OpenSearchWindows();
    ASSERT_EQ(windows.size(), 2) << "one new window per command";
    // A new window is set to entries but must not start a search by itself.
    for (TfrmPvJSearch* search : windows) {
        EXPECT_EQ(search->Frame()->ReadCriteria().Modules, kSearchEntries);
        EXPECT_FALSE(search->Frame()->Searching());
    }
    // Closing and flushing between the parts lets the next count start from zero; the later checks
    // expect a single open window.
    TfrmPvJSearch::CloseAll();
    uitest::flushDeletes();
    EXPECT_TRUE(OpenSearchWindows().isEmpty());
    // Notes and photos are searched on their own pages.
    ASSERT_TRUE(w.acSearchNote->isEnabled());
    EXPECT_EQ(w.acSearchNote->toolTip(), QStringLiteral("Search Note"));
    w.acSearchNote->trigger();
    ASSERT_EQ(OpenSearchWindows().size(), 1);
    EXPECT_EQ(OpenSearchWindows().first()->Frame()->ReadCriteria().Modules, kSearchNotes);
    // The user sees what is searched: the "Note" box shows, ticked.
    TframSearch* frame = OpenSearchWindows().first()->Frame();
    // Visibility is asked relative to the frame, so the check is about the box and its parents
    // inside the frame and not about the window around it.
    EXPECT_TRUE(frame->cbNote->isVisibleTo(frame));
    EXPECT_TRUE(frame->cbNote->isChecked());
    TfrmPvJSearch::CloseAll();
    uitest::flushDeletes();
    ASSERT_TRUE(w.acSearchPhoto->isEnabled());
    EXPECT_EQ(w.acSearchPhoto->toolTip(), QStringLiteral("Search Photo"));
    w.acSearchPhoto->trigger();
    ASSERT_EQ(OpenSearchWindows().size(), 1);
    EXPECT_EQ(OpenSearchWindows().first()->Frame()->ReadCriteria().Modules, kSearchPhotos);
    TfrmPvJSearch::CloseAll();
    uitest::flushDeletes();

    QStringList messages;
    auto previous = pv::setMessageService([&](TPvJMessageRequest& r) {
        messages << r.Text;
        return kMrOk;
    });
    w.acImportFiles->trigger();
    // The expected list has exactly one entry, so the message must appear once and nothing else
    // may be reported.
    EXPECT_EQ(messages, QStringList{QStringLiteral("The import wizard is not available.")});
    pv::setMessageService(previous);
}

// The pane and ribbon commands toggle and their texts follow the state; a module without a pane
// leaves everything as it is.
TEST_F(MainWindow, NavigationPaneAndRibbonCommandsToggleAndFollowTheState)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    // The window gets a fixed size and is shown, so the splitter has room to give an expanded pane
    // a width above 0.
    w.resize(1000, 700);
    w.show();
    EXPECT_EQ(w.acRibbonShowHide->text(), QStringLiteral("Minimize the Ribbon"));
    const struct {
        int module;
        QSplitter* pane;
    } modules[] = {{kModuleArticle, w.ArticleSplitter()}, {kModulePhoto, w.PhotoSplitter()}};
    for (const auto& m : modules) {
        w.ShowModule(m.module, false);
        // The steps below assume an expanded pane; from a collapsed one each expectation would be
        // reversed, so the test stops here instead.
        ASSERT_FALSE(w.NavPaneCollapsed(m.pane));
        EXPECT_EQ(w.acNavPaneShowHide->text(), QStringLiteral("Hide Navigation Pane"));
        w.acNavPaneShowHide->trigger();
        EXPECT_TRUE(w.NavPaneCollapsed(m.pane)) << m.module;
        EXPECT_EQ(m.pane->sizes().value(0), 0) << m.module;
        EXPECT_EQ(w.acNavPaneShowHide->text(), QStringLiteral("Show Navigation Pane"));
        EXPECT_EQ(w.acNavPaneShowHide->toolTip(), QStringLiteral("Show Navigation Pane"));
        w.acNavPaneShowHide->trigger();
        EXPECT_FALSE(w.NavPaneCollapsed(m.pane)) << m.module;
        EXPECT_GT(m.pane->sizes().value(0), 0) << m.module;
        EXPECT_EQ(w.acNavPaneShowHide->text(), QStringLiteral("Hide Navigation Pane"));
    }
    // Switching to a module whose pane is collapsed shows its state.
    w.ShowModule(kModuleArticle, false);
    // The article pane is now collapsed and the photo pane is not. The one shared command
    // therefore has to change its text on a module switch alone, to "Hide" on My Album and back to
    // "Show" on My Article.
    w.acNavPaneShowHide->trigger();
    w.ShowModule(kModulePhoto, false);
    EXPECT_EQ(w.acNavPaneShowHide->text(), QStringLiteral("Hide Navigation Pane"));
    w.ShowModule(kModuleArticle, false);
    EXPECT_EQ(w.acNavPaneShowHide->text(), QStringLiteral("Show Navigation Pane"));
    // My Organizer has no pane: nothing changes.
    w.ShowModule(kModuleOrganizer, false);
    w.acNavPaneShowHide->trigger();
    // The panes are in opposite states at this point, so toggling either of them by mistake would
    // fail one of the two checks.
    EXPECT_TRUE(w.NavPaneCollapsed(w.ArticleSplitter()));
    EXPECT_FALSE(w.NavPaneCollapsed(w.PhotoSplitter()));

    w.acRibbonShowHide->trigger();
    EXPECT_TRUE(w.dxribMain->isMinimized());
    EXPECT_EQ(w.acRibbonShowHide->text(), QStringLiteral("Maximize the Ribbon"));
    w.acRibbonShowHide->trigger();
    EXPECT_FALSE(w.dxribMain->isMinimized());
    EXPECT_EQ(w.acRibbonShowHide->toolTip(), QStringLiteral("Minimize the Ribbon"));
    // A double-click on a tab minimises the bar as well; the command follows.
    auto* tabs = w.dxribMain->findChild<QTabBar*>(QStringLiteral("TabBar"));
    ASSERT_TRUE(tabs);
    // The bar is maximised again before the double-click. The click goes to the tab bar and not
    // through the command, so the changed text shows that the command follows the bar's state.
    QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tabs->currentIndex()).center());
    EXPECT_TRUE(w.dxribMain->isMinimized());
    EXPECT_EQ(w.acRibbonShowHide->text(), QStringLiteral("Maximize the Ribbon"));
}

// Exit ends the program whatever the close action says: no question, not to the notification area.
// The tray menu's "Show Parvane Jotara" brings a window back from there.
TEST_F(MainWindow, ExitCommandSkipsTheCloseActionAndTheTrayMenuRestores)
{
    // The override comes before the sessions are made, as these show their tray icon at once and
    // are hidden to the tray below.
    TPvQjSystemTrayManager::SetTrayAvailableOverride(true);
    TdmApplicationMain application;
    dmApplicationMain = &application;
    // These are the two actions that would get in the way of an exit: 0 would ask and 1 would hide
    // the window. The stored action 2 exits anyway and would prove nothing here.
    for (const int stored : {0, 1}) {
        SCOPED_TRACE(stored);
        auto ambrel = sessionWithCloseAction(stored);
        QPointer<TfrmPvJMain> w = new TfrmPvJMain();
        w->InitializeAfterSignIn();
        w->show();
        EXPECT_EQ(w->dxbpmenuTray->actions().constFirst()->text(), QStringLiteral("Show Parvane Jotara"));
        // The window is hidden first and the state asserted, so that the menu command has
        // something to restore.
        ambrel->TrayManager()->HideToTray();
        ASSERT_TRUE(ambrel->TrayManager()->InTray);
        w->dxblbShowApplication->trigger();
        EXPECT_FALSE(ambrel->TrayManager()->InTray);
        EXPECT_TRUE(w->isVisible());
        // A question would be closed unanswered (and counted).
        int asked = 0;
        // A modal dialog runs its own event loop, in which this timer keeps firing. An unwanted
        // question is therefore closed and counted within milliseconds and cannot hang the test.
        QTimer guard;
        guard.setInterval(5);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++asked;
                modal->close();
            }
        });
        guard.start();
        EXPECT_EQ(w->acExitApplication->text(), QStringLiteral("E&xit"));
        w->acExitApplication->trigger();
        uitest::flushDeletes();
        guard.stop();
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(w.isNull());
        // Together with the null pointer this tells a real exit from a window that merely went to
        // the tray, which is what the stored action 1 would do on an ordinary close.
        EXPECT_FALSE(ambrel->TrayManager()->InTray);
        delete w.data();
        // The global is cleared before the session it points to is freed, and the next round
        // publishes a new one.
        PvAmbrel = nullptr;
        ambrel.reset();
    }
    dmApplicationMain = nullptr;
    TPvQjSystemTrayManager::SetTrayAvailableOverride(std::nullopt);
}

} // namespace
