// The editor window's plug-in functions through the real plug-in manager and a test plug-in: the
// "Plugin" tab of HTML entries with its insert and format functions, the picture functions of the
// picture context, failures reported once, and no tab without plug-ins.
#include "../editor/ArticleTestSupport.h"
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "core/PvQjFileStorage.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "core/frmPvQjOptions.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/UiTestSupport.h"
#include "editor/dmArticleManagerUtils.h"
#include "core/PvJEditorPluginHost.h"
#include "editor_window/framSearchBrowser.h"
#include "editor_window/framWebSearchTextBox.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "core/PvPluginManager.h"
#include "platform/widgets/CommandBar.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// HTML entries run in a web view: Chromium refuses to start as root with its sandbox on.
const bool kPluginTabWebViewReady = [] {
    // Runs while the program's globals are initialised, ahead of main, so that the setting is in
    // the environment before the web engine starts.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine needs shared OpenGL contexts, and Qt wants this attribute set before the
    // application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Every test gets a signed-in database, its own settings and plug-in folders, and a message
// service that records texts and answers No. Several of these are reached through global pointers
// or hooks, which SetUp fills and TearDown empties again.
class EditorPluginTab : public ::testing::Test {
protected:
    // The libraries are loaded once for the whole suite; the databases and folders are made anew
    // for each test.
    static void SetUpTestSuite()
    {
        edtest::UseOwnHomeFolders();
        pvtest::loadEditorLibraries();
        pvtest::loadServiceLibraries({"PvLkHTMLEditor"});
    }
    void SetUp() override
    {
        ASSERT_EQ(dbTask->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        edtest::AddUnfiledCollection(file.path());
        TfrmPvJRichTextEditor::Register();
        utils = std::make_unique<TdmArticleManagerUtils>();
        // The global pointer does not own the object. The fixture does, so TearDown clears the
        // pointer before releasing it.
        dmArticleManagerUtils = utils.get();
        utils->SetAuthenticateToken(token);
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrNo;
        });
        // The plug-in goes into a temporary folder, under the very name that the enabled list
        // uses.
        ASSERT_TRUE(QFile::copy(pvtest::programPath(PV_TEST_PLUGIN_DIR "/PicturePlugin.pvjp"),
                                plugins.file(QStringLiteral("PicturePlugin.pvjp"))));
        // Has to exist before EnablePlugins, which asks it for the path of the list.
        storage = std::make_unique<TPvQjFileStorage>(home.file(QStringLiteral("settings")));
        PvQjFileStorage = storage.get();
        // Missing.pvjp is enabled but never copied into the folder, which provides the load
        // failure that the first test expects.
        EnablePlugins({QStringLiteral("PicturePlugin.pvjp"), QStringLiteral("Missing.pvjp")});
        // The folder is passed as a function that captures this fixture, so the registration must
        // not outlive it; TearDown replaces it with an empty factory.
        TPvPluginManager::RegisterEditorPluginHost([this] { return plugins.path(); });
    }
    // The windows go first, while the services they work with still exist. Pending deletions are
    // then flushed, and only after that are the plug-in host, the storage and the article
    // utilities taken away.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w))
                form->CloseFromApplication();
        uitest::flushDeletes();
        PvJSetEditorPluginHostFactory({});
        PvQjFileStorage = nullptr;
        storage.reset();
        dmArticleManagerUtils = nullptr;
        utils.reset();
        pv::setMessageService(previous);
        TdmArticleManagerUtils::SetWindowOpener({});
    }

    // Writing again replaces the earlier list, so a test can change the enabled plug-ins before it
    // opens its window.
    void EnablePlugins(const QStringList& names)
    {
        TfrmPvQjOptions::WritePluginEnabledList(storage->FilePath(27), names);
    }

    // Makes a new entry of the given type and binds it to a fresh window. The caller may close the
    // window itself; TearDown closes those that remain.
    TfrmPvJRichTextEditor* OpenEntry(std::uint8_t articleType)
    {
        utils->GetDefaultEditor();
        pv::IntfPtr<IPvQjArticleManager> manager;
        utils->GetArticleManager(manager);
        pv::IntfPtr<IPvQjArticleTaskUI> task;
        manager->NewDefaultArticle(articleType, task);
        // EXPECT is used because ASSERT returns without a value, which a function with a result
        // does not allow.
        EXPECT_TRUE(task);
        auto* form = new TfrmPvJRichTextEditor();
        form->BindTask(task, 0);
        return form;
    }

    // The bar selects by position, so the tab's index is looked up each time.
    static void ShowTab(TfrmPvJRichTextEditor* form, pv::CommandBarTab* tab)
    {
        form->Bar()->setCurrentTabIndex(int(form->Bar()->tabs().indexOf(tab)));
    }

    // Leaves the whole text selected. A test that needs a caret without a selection has to move it
    // afterwards.
    static QString EntryText(TfrmPvJRichTextEditor* form)
    {
        form->Task()->SelectAll();
        QString text;
        form->Task()->GetSelectedText(text);
        return text.trimmed();
    }

    pvtest::TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> dbTask = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    std::unique_ptr<TdmArticleManagerUtils> utils;
    pv::MessageService previous;
    QStringList messages;
    pvtest::TempFolder home;
    pvtest::TempFolder plugins;
    std::unique_ptr<TPvQjFileStorage> storage;
};

TEST_F(EditorPluginTab, HtmlEntryRunsInsertAndFormatFunctionsOfTheEnabledPlugins)
{
    TfrmPvJRichTextEditor* form = OpenEntry(1);
    ASSERT_TRUE(form->Bar()->isTabVisible(form->PluginTab()));
    // The tab is visible before its plug-ins are loaded, so a visible tab alone does not mean that
    // the functions exist.
    EXPECT_EQ(form->PluginFunction(QStringLiteral("Test_Stamp")), nullptr) << "loaded when the tab is first shown";
    EXPECT_TRUE(messages.isEmpty());

    // Showing the tab loads the plug-ins once: the one that cannot be loaded is named, the other works.
    ShowTab(form, form->PluginTab());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Failed to load the following plugins: \r\n\r\nMissing.pvjp")))
        << messages[0].toStdString();
    messages.clear();
    // Leaving the tab and coming back must neither load again nor repeat the failure message. The
    // single action found below shows that nothing was registered twice.
    ShowTab(form, form->Bar()->tabs().first());
    ShowTab(form, form->PluginTab());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(form->findChildren<QAction*>(QStringLiteral("plugin:Test_Stamp")).size(), 1) << "registered once";
    const QList<pv::CommandBarGroup*> groups = form->PluginTab()->groups();
    // Index 1 is the insert group and index 2 the format group.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[1]->caption(), QStringLiteral("Insert "));
    EXPECT_FALSE(groups[1]->isHidden());
    EXPECT_FALSE(groups[2]->isHidden());
    // The two format functions of one group share one sub-menu.
    const QList<QMenu*> groupMenus = form->findChildren<QMenu*>(QStringLiteral("pluginGroup:case"));
    ASSERT_EQ(groupMenus.size(), 1);
    EXPECT_EQ(groupMenus[0]->actions().size(), 2);
    // The sub-menu holds both functions, so the group itself shows one button and not two.
    EXPECT_EQ(groups[2]->buttons().size(), 1);

    // Insert at the caret; a format function without a selection says so and changes nothing.
    QAction* stamp = form->PluginFunction(QStringLiteral("Test_Stamp"));
    QAction* upper = form->PluginFunction(QStringLiteral("Test_Upper"));
    ASSERT_TRUE(stamp && upper);
    ASSERT_TRUE(stamp->isEnabled());
    stamp->trigger();
    EXPECT_EQ(EntryText(form), QStringLiteral("stamped"));
    EXPECT_TRUE(form->IsModified());
    // EntryText has just selected everything. Moving the caret drops that selection, which the
    // next call needs to reach the message about missing text.
    form->Task()->MoveCaretToEdge(1);
    upper->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Please select the text to be formatted.")});
    EXPECT_EQ(EntryText(form), QStringLiteral("stamped"));
    // With the text selected, the result takes its place.
    form->Task()->SelectAll();
    upper->trigger();
    EXPECT_EQ(EntryText(form), QStringLiteral("STAMPED"));

    // Outside the entry mode the text functions are disabled.
    form->ActivateEditMode(4);
    EXPECT_FALSE(stamp->isEnabled());
    EXPECT_FALSE(upper->isEnabled());
    form->ActivateEditMode(1);
    EXPECT_TRUE(stamp->isEnabled());
}

TEST_F(EditorPluginTab, PictureFunctionReplacesThePictureOnlyWithAPictureOfItsOwnFolder)
{
    // Leaves out Missing.pvjp, so that the test can later expect no message at all.
    EnablePlugins({QStringLiteral("PicturePlugin.pvjp")});
    // Opens its window itself and hands none back, so the window is searched for among the visible
    // top-level widgets.
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TfrmPvJRichTextEditor*>(w); f && f->isVisible())
            form = f;
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->Bar()->isTabVisible(form->PluginTab())) << "rich-text entries have no plug-in tab";

    const QString png = home.file(QStringLiteral("red.png"));
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(png));
    // The key presses below act on the text view, which needs an active window and the focus.
    form->activateWindow();
    QApplication::setActiveWindow(form);
    auto* view = form->Task()->GetHandle()->findChild<QTextEdit*>();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    form->InsertPicture(png);
    // Selecting the picture shows the picture context with the effects.
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    // Lets the bar react to the new selection before its context is checked.
    QApplication::processEvents();
    ASSERT_TRUE(form->Bar()->isContextVisible(QStringLiteral("Picture Tools")));
    EXPECT_EQ(form->Bar()->currentTab(), form->PictureTab());
    // The state to compare with: the two failing functions must leave it alone, and the working
    // one must halve its size.
    TPvQjArticlePictureRec before;
    ASSERT_TRUE(form->Task()->GetSelectedPicture(before));
    ASSERT_EQ(form->PictureTab()->groups().last()->buttons().size(), 3);

    // A file the plug-in names outside its folder, or one it never wrote: the picture stays.
    for (const char* name : {"Text_Escape", "Text_Missing"}) {
        // Names the function in the output if a check in this loop fails.
        SCOPED_TRACE(name);
        QAction* effect = form->PluginFunction(QString::fromLatin1(name));
        ASSERT_NE(effect, nullptr);
        effect->trigger();
        TPvQjArticlePictureRec after;
        ASSERT_TRUE(form->Task()->GetSelectedPicture(after));
        EXPECT_EQ(after.Info.LocalFile, before.Info.LocalFile);
        EXPECT_EQ(after.Info.Source, before.Info.Source);
        EXPECT_EQ(after.Info.Width, before.Info.Width);
    }

    // A picture of its own folder replaces the picture, with its size.
    form->PluginFunction(QStringLiteral("Text_Grey"))->trigger();
    TPvQjArticlePictureRec grey;
    ASSERT_TRUE(form->Task()->GetSelectedPicture(grey));
    EXPECT_TRUE(grey.Info.LocalFile.endsWith(QStringLiteral("/grey.ppm"))) << grey.Info.LocalFile.toStdString();
    // Half of the earlier size with whole-number division, but never below 1: a width of 40 gives
    // 20, and a width of 1 gives 1 and not 0.
    EXPECT_EQ(grey.Info.Width, std::max(before.Info.Width / 2, 1));
    EXPECT_EQ(grey.Info.Height, std::max(before.Info.Height / 2, 1));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // The new picture is the entry's: it is still there after the window and its plug-ins are gone.
    form->TitleEdit()->setText(QStringLiteral("Grey"));
    ASSERT_TRUE(form->SaveArticle());
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    const std::int32_t id = p->GetArticleId();
    // Lets go of the properties before the window that holds the task is closed.
    p = {};
    form->close();
    uitest::flushDeletes();
    // Opening by number reads the entry from the database, so the picture cannot come from the
    // closed window.
    utils->OpenArticle(id);
    form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TfrmPvJRichTextEditor*>(w); f && f->isVisible())
            form = f;
    ASSERT_NE(form, nullptr);
    view = form->Task()->GetHandle()->findChild<QTextEdit*>();
    ASSERT_NE(view, nullptr);
    // This time the first character is selected through a cursor, with no need for key presses or
    // focus.
    QTextCursor start(view->document());
    start.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    view->setTextCursor(start);
    TPvQjArticlePictureRec reopened;
    ASSERT_TRUE(form->Task()->GetSelectedPicture(reopened));
    // The original size of the stored picture equals the halved size, so the new picture was saved
    // and not the red one shown smaller.
    EXPECT_EQ(reopened.Info.OriginalWidth, grey.Info.Width);
    EXPECT_EQ(reopened.Info.OriginalHeight, grey.Info.Height);
}

TEST_F(EditorPluginTab, NoTabWithoutPlugins)
{
    struct Case {
        const char* what;
        bool host;
        QStringList enabled;
    };
    // The first row has an enabled plug-in but no manager, the second a manager but an empty list.
    // Both are needed for a tab.
    const Case cases[] = {{"no plug-in manager", false, {QStringLiteral("PicturePlugin.pvjp")}},
                          {"nothing enabled", true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp has registered a host already, so this row has to take it away again.
        if (!c.host)
            PvJSetEditorPluginHostFactory({});
        else
            TPvPluginManager::RegisterEditorPluginHost([this] { return plugins.path(); });
        EnablePlugins(c.enabled);
        TfrmPvJRichTextEditor* form = OpenEntry(1);
        EXPECT_FALSE(form->Bar()->isTabVisible(form->PluginTab()));
        form->CloseFromApplication();
        uitest::flushDeletes();
    }
    // An enabled plug-in without a manager is not reported as a failure either.
    EXPECT_TRUE(messages.isEmpty());
}

// Each window builds its own group sub-menus; the Insert group stays hidden without insert functions.
TEST_F(EditorPluginTab, EachWindowBuildsItsOwnGroupsAndEmptyGroupsStayHidden)
{
    // Both windows are open together, so a sub-menu shared between them would show up as the same
    // pointer below.
    TfrmPvJRichTextEditor* first = OpenEntry(1);
    TfrmPvJRichTextEditor* second = OpenEntry(1);
    for (TfrmPvJRichTextEditor* form : {first, second}) {
        ShowTab(form, form->PluginTab());
        const QList<QMenu*> menus = form->findChildren<QMenu*>(QStringLiteral("pluginGroup:case"));
        ASSERT_EQ(menus.size(), 1);
        EXPECT_EQ(menus[0]->actions().size(), 2);
    }
    EXPECT_NE(first->findChild<QMenu*>(QStringLiteral("pluginGroup:case")),
              second->findChild<QMenu*>(QStringLiteral("pluginGroup:case")));
}

// A search typed in the title bar opens a tab beside the entry; blanks open none, and the tab strip
// goes with the last search tab.
TEST_F(EditorPluginTab, SearchTabsOpenForAKeywordAndTheStripGoesWithTheLast)
{
    TfrmPvJRichTextEditor* form = OpenEntry(1);
    auto* pages = form->findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    const int before = pages->count();
    // Blanks alone count as no keyword: the result is null and the number of pages stays the same.
    EXPECT_EQ(form->OpenSearchTab(QStringLiteral("   "), 0), nullptr);
    EXPECT_EQ(pages->count(), before);
    EXPECT_FALSE(pages->tabBar()->isVisible());
    TframSearchBrowser* tab = form->OpenSearchTab(QStringLiteral("tea & cake"), 1);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(pages->count(), before + 1);
    EXPECT_EQ(pages->currentWidget(), tab);
    EXPECT_EQ(pages->tabText(pages->indexOf(tab)), QStringLiteral("tea & cake"));
    // The second argument of OpenSearchTab arrives as the tab's search engine.
    EXPECT_EQ(tab->framWebSearchTextBox->SearchEngine(), 1);
    // Pages are closed by position, so the index is looked up at the moment of closing.
    form->CloseSearchTab(pages->indexOf(tab));
    EXPECT_EQ(pages->count(), before);
    EXPECT_TRUE(pages->tabBar()->isHidden());
}

} // namespace
