/*
 * Gives each test a signed-in temporary database, and publishes the category module and the
 * article utilities through their global pointers. Message boxes go to a handler that records the
 * text and returns the test's current answer, so no test waits for a user. Tests open windows
 * through the utilities, or bind one by hand to a task from the utilities' manager. TearDown
 * closes the windows that remain while the globals still exist, and only then takes those down. A
 * derived fixture adds a speller, and a helper struct signs in a second time to reach the database
 * options.
 */
#pragma once
// The editor window tests' fixture: a signed-in database, the article utilities and the message
// boxes answered by the test.
#include "../editor/ArticleTestSupport.h"
#include "common/ServiceLibraries.h"
#include "article_library/dmMyArticle.h"
#include "core/PvJAppPathController.h"
#include "core/controls/PvcxPopupEdit.h"
#include "publishing/PvJBlogTemplateDownload.h"
#include "publishing/framSelectBlogListTree.h"
#include "common/TestSupport.h"
#include "core/PvAmbrel.h"
#include "core/PvJOptionPages.h"
#include "core/frmPvQjOptions.h"
#include "editor_window/framArticle.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/UiTestSupport.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor/PvQjSpelling.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "PrintSupport.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/db/dmOptions.h"
#include "core/db/dmQessikDB.h"
#include "publishing/dmArticleCategory.h"
#include "editor_window/PvJDBPrintArticleTask.h"
#include "editor_window/PvJThreadPrint.h"
#include "editor_window/PvJWebSearch.h"
#include "editor/print/PvQjPrinterProvider.h"
#include "editor_window/framSearchBrowser.h"
#include "editor_window/framWebSearchTextBox.h"
#include "editor_window/frmPvJWizardPrintSetup.h"
#include "publishing/framArticleWPPageProperties.h"
#include "publishing/framBlogArchive.h"

#include "editor_window/PvJEditorWindowRules.h"
#include "editor_window/PvJFormMessages.h"
#include "editor_window/PvJTableSizeGrid.h"
#include "editor_window/PvSymbolGridView.h"
#include "editor_window/PvdxColorPicker.h"
#include "editor_window/frmPvJWizardInsertVideo.h"
#include "editor_window/framEmoticonGrid.h"
#include "editor_window/framRecentArticle.h"
#include "editor_window/framSymbols.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "editor_window/frmPvJDlgFindReplace.h"
#include "editor_window/frmPvJDlgInsertBookmark.h"
#include "platform/DateTime.h"
#include "platform/widgets/CommandBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QMouseEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTextTable>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolBox>
#include <QStackedWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace edwintest {

class RichTextEditorWindow : public ::testing::Test {
protected:
    // Runs once before the first test of a suite, so the home folders and the editor libraries are
    // shared by its tests, unlike the database.
    static void SetUpTestSuite()
    {
        edtest::UseOwnHomeFolders();
        pvtest::loadEditorLibraries();
    }
    void SetUp() override
    {
        // A failed sign-in returns from SetUp at once, and the test body is then not run.
        ASSERT_EQ(dbTask->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        edtest::AddUnfiledCollection(file.path());
        TfrmPvJRichTextEditor::Register();
        // The store has to be set before LoadCategories, which has no other source given to it
        // here.
        categories.ArticleStore = dbTask->Article();
        dmArticleCategory = &categories;
        categories.LoadCategories();
        utils = std::make_unique<TdmArticleManagerUtils>();
        dmArticleManagerUtils = utils.get();
        utils->SetAuthenticateToken(token);
        // The handler captures this fixture, so TearDown must put the previous service back. It
        // reads the answer at the time of the call, which lets a test change its reply between two
        // messages.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return answer;
        });
    }
    void TearDown() override
    {
        // topLevelWidgets returns a list of its own, so closing windows inside the loop does not
        // disturb the iteration. Other kinds of window fail the cast and are left alone.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w)) {
                // A window with changes may ask whether to save; No lets it close without storing
                // anything.
                answer = kMrNo;
                form->close();
            }
        // No event loop runs between tests, so posted deletions are delivered by hand. This has to
        // come before the utilities go, because the windows work with them.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The global is cleared before its object is destroyed, so nothing can reach a dead
        // pointer through it.
        dmArticleManagerUtils = nullptr;
        utils.reset();
        dmArticleCategory = nullptr;
        pv::setMessageService(previous);
        // The opener is static and would otherwise carry over into the next test.
        TdmArticleManagerUtils::SetWindowOpener({});
    }

    // An active editor window with its view focused, as after a user's click into it.
    static QTextEdit* ActiveView(TfrmPvJRichTextEditor* form)
    {
        form->activateWindow();
        QApplication::setActiveWindow(form);
        // The bound task's widget must contain a QTextEdit, since the result is used without a
        // check.
        auto* view = form->Task()->GetHandle()->findChild<QTextEdit*>();
        view->setFocus();
        // Delivers the pending activation and focus events, so the view has handled them before
        // the test goes on.
        QApplication::processEvents();
        return view;
    }

    // Returns the last visible editor window in Qt's list, or null when there is none. Qt does not
    // promise creation order, so the result is only certain with a single visible window.
    static TfrmPvJRichTextEditor* LastWindow()
    {
        TfrmPvJRichTextEditor* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w); form && form->isVisible())
                found = form;
        return found;
    }

    // A new rich-text entry's task from the utilities' manager, not bound to a window yet.
    pv::IntfPtr<IPvQjArticleTaskUI> NewEntryTask()
    {
        utils->GetDefaultEditor(); // the utilities' manager, with the session's token
        pv::IntfPtr<IPvQjArticleManager> manager;
        utils->GetArticleManager(manager);
        pv::IntfPtr<IPvQjArticleTaskUI> task;
        // Kind 0 asks for rich text; NewMarkupWindow passes 1 for HTML. The task is returned
        // unchecked and may be null.
        manager->NewDefaultArticle(0, task);
        return task;
    }

    // A new HTML entry titled "Markup" in a bound window; null when the manager gave no task.
    TfrmPvJRichTextEditor* NewMarkupWindow(pv::IntfPtr<IPvQjArticleTaskUI>& task)
    {
        // The HTML editor's library is loaded before the manager is asked for an entry of that
        // kind.
        LoadServiceLibrary(QStringLiteral("PvLkHTMLEditor"));
        utils->GetDefaultEditor(); // the utilities' manager, with the session's token
        pv::IntfPtr<IPvQjArticleManager> manager;
        utils->GetArticleManager(manager);
        manager->NewDefaultArticle(1, task);
        if (!task)
            return nullptr;
        // The window has no owner. TearDown finds it among the top-level widgets, shown or hidden,
        // and closes it.
        auto* form = new TfrmPvJRichTextEditor();
        form->BindTask(task, 0);
        form->TitleEdit()->setText(QStringLiteral("Markup"));
        return form;
    }

    // Declared first and so destroyed last: the database file outlives the session objects
    // declared below it.
    pvtest::TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> dbTask = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    TdmArticleCategory categories;
    std::unique_ptr<TdmArticleManagerUtils> utils;
    pv::MessageService previous;
    QStringList messages;
    // A new fixture object is built for each test, so a changed answer does not leak into the next
    // one.
    int answer = kMrYes;
};

// The window with a dictionary of its own and a user word list in a temporary folder.
class EditorSpelling : public RichTextEditorWindow {
protected:
    void SetUp() override
    {
        RichTextEditorWindow::SetUp();
        // Replaces the speller instance with one that shares the default dictionary and thesaurus
        // but writes user words to the temporary folder.
        TPvQjSpeller::SetInstance(std::make_unique<TPvQjSpeller>(TPvQjSpeller::DefaultDictionaryBase(),
                                                                 TPvQjSpeller::DefaultThesaurusBase(),
                                                                 words.path() + "/UserDictionary.dic"));
    }
    void TearDown() override
    {
        // The windows are closed first, while the speller they may use is still in place.
        RichTextEditorWindow::TearDown();
        TPvQjSpeller::SetInstance(nullptr);
    }
    pvtest::TempFolder words;
};

// The database options of the fixture's database, as the program holds them after its sign-in;
// the utilities act with the program's token from then on.
struct OptionsOfDatabase {
    OptionsOfDatabase(const QString& path, TdmArticleManagerUtils& utils)
    {
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // sign-in is recorded and the code goes on.
        EXPECT_EQ(data->SignIn(path, kNoPasswordMarker, false), 0);
        utils.SetAuthenticateToken(data->DBAuthenticateToken);
        options = std::make_unique<TdmOptions>(*data);
        options->LoadOptions();
    }
    ~OptionsOfDatabase()
    {
        // The options were built on the data module, so they are released before it is touched.
        options.reset();
        // The windows the fixture closes afterwards still use the session.
        data->DatabasePath.clear();
    }
    bool Bool(const QString& code)
    {
        // Starting from false keeps the result defined even if the call leaves the variable
        // untouched.
        bool value = false;
        options->GetBoolOption(code, value, false);
        return value;
    }
    // Must stay above the options: members are destroyed in reverse order, and the options are
    // built on this object.
    std::unique_ptr<TdmQessikDB> data = pvtest::newDataModule();
    std::unique_ptr<TdmOptions> options;
};

} // namespace edwintest
