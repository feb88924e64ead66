// The least editor window over a real database: New Entry, type, save, close, Open Entry; a failed
// save says why and keeps the window open and modified; closing asks to save changes.
#include "../editor/ArticleTestSupport.h"
#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/frmPvJRichTextEditor.h"

#include "editor_window/PvJEditorWindowRules.h"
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
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolBox>
#include <QStackedWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

class RichTextEditorWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        edtest::UseOwnHomeFolders();
        pv::setServiceLibraryFolder(QStringLiteral(PV_BIN_DIR));
        for (const char* lib : {"PvQjDBTask", "PvLkHTMLTask", "PvSystemService", "PvLkImageRes", "PvInetService", "PvLkSystemRes"})
            LoadServiceLibrary(QString::fromLatin1(lib));
    }
    void SetUp() override
    {
        ASSERT_EQ(dbTask->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        edtest::AddUnfiledCollection(file.path());
        TfrmPvJRichTextEditor::Register();
        utils = std::make_unique<TdmArticleManagerUtils>();
        dmArticleManagerUtils = utils.get();
        utils->SetAuthenticateToken(token);
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return answer;
        });
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w)) {
                answer = kMrNo;
                form->close();
            }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dmArticleManagerUtils = nullptr;
        utils.reset();
        pv::setMessageService(previous);
        TdmArticleManagerUtils::SetWindowOpener({});
    }

    static TfrmPvJRichTextEditor* LastWindow()
    {
        TfrmPvJRichTextEditor* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w); form && form->isVisible())
                found = form;
        return found;
    }

    pvtest::TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> dbTask = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    std::unique_ptr<TdmArticleManagerUtils> utils;
    pv::MessageService previous;
    QStringList messages;
    int answer = kMrYes;
};

TEST_F(RichTextEditorWindow, NewSaveCloseAndOpenAgain)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->TitleEdit()->setText(QStringLiteral("Tuesday"));
    // The editor's view fills the window's edit area, whatever parent the engine gave it.
    QWidget* area = form->centralWidget()->findChild<QStackedWidget*>()->currentWidget();
    ASSERT_FALSE(area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    form->resize(800, 600);
    QApplication::processEvents();
    EXPECT_GT(area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).first()->height(), area->height() / 2);
    form->Task()->InsertText(QStringLiteral("Rain all day"), false);
    EXPECT_TRUE(form->IsModified());
    ASSERT_TRUE(form->SaveArticle());
    EXPECT_FALSE(form->IsModified());
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    const std::int32_t id = p->GetArticleId();
    p = {};
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(messages.isEmpty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    utils->OpenArticle(id);
    form = LastWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->TitleEdit()->text(), QStringLiteral("Tuesday"));
    QString text;
    form->Task()->GetProperties(p);
    EXPECT_EQ(p->GetPlainText().trimmed(), QStringLiteral("Rain all day"));
}

TEST_F(RichTextEditorWindow, FailedSaveSaysWhyAndClosingAsks)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->TitleEdit()->setText(QStringLiteral("Lost collection"));
    form->Task()->InsertText(QStringLiteral("not lost"), false);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    p->SetCollectionId(555555); // the collection went away meanwhile
    EXPECT_FALSE(form->SaveArticle());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("collection"))) << messages[0].toStdString();
    EXPECT_TRUE(form->IsModified());
    EXPECT_TRUE(p->IsNew());

    // Closing asks; Cancel keeps the window, and a save that fails again keeps it too.
    messages.clear();
    answer = kMrCancel;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    answer = kMrYes;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    // With the collection back, Yes saves and closes.
    p->SetCollectionId(-2);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(p->IsNew());
}


TEST_F(RichTextEditorWindow, TitlePlaceholderCaptionAndMissingTitle)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    // Binding marks nothing modified; Save waits for the first change.
    EXPECT_FALSE(form->IsModified());
    EXPECT_FALSE(form->Action("acSave")->isEnabled());
    // A new entry comes with a title; cleared and left, the box shows the placeholder.
    EXPECT_EQ(form->TitleState(), pvew::TitleState::Entered);
    form->activateWindow();
    QApplication::setActiveWindow(form);
    form->TitleEdit()->setFocus();
    form->TitleEdit()->clear();
    form->findChild<QDateEdit*>()->setFocus();
    form->SetModified(false);
    EXPECT_EQ(form->TitleState(), pvew::TitleState::Placeholder);
    EXPECT_TRUE(form->TitleEdit()->text().isEmpty());
    EXPECT_EQ(form->TitleEdit()->placeholderText(), "[Enter Title Here]");
    EXPECT_EQ(form->windowTitle(), "[Enter Title Here] - Parvane Jotara");

    // Saving without a title says so and writes nothing.
    form->Task()->InsertText(QStringLiteral("body"), false);
    EXPECT_TRUE(form->IsModified());
    EXPECT_TRUE(form->Action("acSave")->isEnabled());
    EXPECT_FALSE(form->SaveArticle());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], pvew::kMissingTitleMessage);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    EXPECT_TRUE(p->IsNew());

    // Typing takes the box out of the placeholder; a 31-character title is cut in the caption.
    form->activateWindow();
    form->TitleEdit()->setFocus();
    QTest::keyClicks(form->TitleEdit(), QString(31, 'x'));
    EXPECT_EQ(form->TitleState(), pvew::TitleState::Entered);
    EXPECT_EQ(form->windowTitle(), QString(30, 'x') + "... - Parvane Jotara");
    // Blanks only, then leaving the box: the placeholder is back.
    form->TitleEdit()->setText(QStringLiteral("   "));
    EXPECT_EQ(form->TitleState(), pvew::TitleState::Empty);
    EXPECT_EQ(form->windowTitle(), "[Enter Title Here] - Parvane Jotara");
    form->findChild<QDateEdit*>()->setFocus();
    EXPECT_EQ(form->TitleState(), pvew::TitleState::Placeholder);

    // Closing a modified entry without a title asks without quoting one.
    messages.clear();
    answer = kMrCancel;
    EXPECT_FALSE(form->close());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Do you want to save changes made to this entry?");
    // Yes with the title still missing keeps the window open.
    messages.clear();
    answer = kMrYes;
    EXPECT_FALSE(form->close());
    EXPECT_EQ(messages.value(1), pvew::kMissingTitleMessage);
    EXPECT_TRUE(form->isVisible());
    // The program closes it without asking.
    messages.clear();
    form->CloseFromApplication();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RichTextEditorWindow, EveryFieldRoundTripsThroughSaveAndReopen)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->TitleEdit()->setText(QStringLiteral("Fields"));
    auto* time = form->findChild<QCheckBox*>(QString(), Qt::FindChildrenRecursively);
    QList<QCheckBox*> boxes = form->findChildren<QCheckBox*>();
    auto box = [&](const QString& text) -> QCheckBox* {
        for (QCheckBox* b : boxes)
            if (b->text() == text)
                return b;
        return nullptr;
    };
    time = box("Time:");
    ASSERT_TRUE(time && box("Set Publication Time") && box("Visitor Comment") && box("TrackBack Ping"));
    time->setChecked(false);
    box("Set Publication Time")->setChecked(true);
    QList<QDateEdit*> dates = form->findChildren<QDateEdit*>();
    QList<QTimeEdit*> times;
    for (QTimeEdit* t : form->findChildren<QTimeEdit*>())
        if (!qobject_cast<QDateEdit*>(t))
            times << t;
    ASSERT_EQ(dates.size(), 2);
    ASSERT_EQ(times.size(), 2);
    dates[0]->setDate(QDate(2024, 2, 29));
    dates[1]->setDate(QDate(2025, 7, 1));
    times[1]->setTime(QTime(13, 45));
    box("Visitor Comment")->setCheckState(Qt::Checked);
    box("TrackBack Ping")->setCheckState(Qt::Unchecked);
    form->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("Short excerpt"));
    form->findChild<QSpinBox*>("seTemperature")->setValue(-7);
    form->findChild<QComboBox*>("cbTemperatureUnit")->setCurrentIndex(1);
    auto* tagEntry = form->findChild<QLineEdit*>("edTagEntry");
    tagEntry->setText(QStringLiteral("walks"));
    QTest::keyClick(tagEntry, Qt::Key_Return);
    form->Action("acDraft")->setChecked(true);
    ASSERT_TRUE(form->SaveArticle()) << messages.join("\n").toStdString();
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    // Each choice is stored under the value its caption names.
    EXPECT_EQ(p->GetAllowComments(), 1);
    EXPECT_EQ(p->GetAllowPings(), 0);
    const std::int32_t id = p->GetArticleId();
    p = {};
    EXPECT_TRUE(form->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    utils->OpenArticle(id);
    form = LastWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->IsModified());
    boxes = form->findChildren<QCheckBox*>();
    dates = form->findChildren<QDateEdit*>();
    times.clear();
    for (QTimeEdit* t : form->findChildren<QTimeEdit*>())
        if (!qobject_cast<QDateEdit*>(t))
            times << t;
    EXPECT_EQ(form->TitleEdit()->text(), "Fields");
    EXPECT_FALSE(box("Time:")->isChecked());
    EXPECT_FALSE(times[0]->isEnabled());
    EXPECT_EQ(dates[0]->date(), QDate(2024, 2, 29));
    EXPECT_TRUE(box("Set Publication Time")->isChecked());
    EXPECT_EQ(dates[1]->date(), QDate(2025, 7, 1));
    EXPECT_EQ(times[1]->time(), QTime(13, 45));
    EXPECT_EQ(box("Visitor Comment")->checkState(), Qt::Checked);
    EXPECT_EQ(box("TrackBack Ping")->checkState(), Qt::Unchecked);
    EXPECT_EQ(form->findChild<QPlainTextEdit*>()->toPlainText(), "Short excerpt");
    EXPECT_EQ(form->findChild<QSpinBox*>("seTemperature")->value(), -7);
    EXPECT_EQ(form->findChild<QComboBox*>("cbTemperatureUnit")->currentIndex(), 1);
    auto* tags = form->findChild<QListWidget*>("lvTags");
    ASSERT_EQ(tags->count(), 1);
    EXPECT_EQ(tags->item(0)->text(), "walks");
    EXPECT_TRUE(form->Action("acDraft")->isChecked());
    // An unchanged reopened entry closes without a question.
    messages.clear();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RichTextEditorWindow, ImportMarksTheEntryModified)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    pvtest::TempFolder folder;
    const QString file = folder.path() + "/Harbour notes.txt";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Boats at dawn\n");
    }
    ASSERT_TRUE(form->ImportFrom(file));
    EXPECT_TRUE(form->IsModified());
    EXPECT_EQ(form->TitleEdit()->text(), "Harbour notes");
    // So closing asks, and the imported text is not dropped silently.
    answer = kMrCancel;
    EXPECT_FALSE(form->close());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Do you want to save changes made to \"Harbour notes\"?");

    messages.clear();
    EXPECT_FALSE(form->ImportFrom(folder.path() + "/missing.txt"));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(RichTextEditorWindow, CommandsFollowTheViewAndTheCaretItem)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    // A rich-text entry has one mode: no header tabs.
    EXPECT_FALSE(form->ModeTabs()->isVisibleTo(form));
    EXPECT_EQ(form->ActiveMode(), 1);
    EXPECT_TRUE(form->Action("acExport")->isVisible());
    QAction* bold = form->Action("acBold");
    EXPECT_FALSE(bold->isEnabled()) << "the view is not active yet";
    form->activateWindow();
    QApplication::setActiveWindow(form);
    auto* view = form->Task()->GetHandle()->findChild<QTextEdit*>();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(form->CommandState().EditorActive());
    EXPECT_TRUE(bold->isEnabled());
    EXPECT_TRUE(form->Action("acClearFormatting")->isEnabled());
    EXPECT_FALSE(form->Action("acCut")->isEnabled()) << "nothing selected";

    // Bold typed text through the command, as a user would.
    QTest::keyClicks(view, "strong");
    form->Action("acSelectAll")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(form->Action("acCut")->isEnabled());
    bold->trigger();
    EXPECT_TRUE(bold->isChecked());
    // The button follows the text under the caret: it comes back down from the engine's report.
    bold->setChecked(false);
    QTest::keyClick(view, Qt::Key_Left);
    QApplication::processEvents();
    EXPECT_TRUE(bold->isChecked());
    // A size outside 1..1638 is refused with the warning; 1638 is applied.
    auto* size = form->findChild<QComboBox*>("cbFontSize");
    for (const char* bad : {"0", "1639", "abc"}) {
        size->setEditText(bad);
        QTest::keyClick(size, Qt::Key_Return);
    }
    EXPECT_EQ(messages, QStringList(3, "The number must be between 1 and 1638."));
    size->setEditText("1638");
    QTest::keyClick(size, Qt::Key_Return);
    EXPECT_EQ(messages.size(), 3);
    EXPECT_EQ(size->currentText(), "1638");

    // Left collapses the selection to its start; End moves the column the status bar shows.
    EXPECT_EQ(form->StatusText("Column"), "Column: 1");
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(form->StatusText("Column"), "Column: 7");
}

TEST_F(RichTextEditorWindow, FindAndReplaceAllThroughTheTask)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->Task()->InsertText(QStringLiteral("Rain, rain and RAIN."), false);
    TfrmPvJDlgFindReplace* dialog = form->FindDialog();
    dialog->ShowReplace();
    dialog->SetFindText("rain");
    dialog->SetReplaceText("sun");
    QTest::mouseClick(dialog->btnReplaceAll, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Parvane Jotara has completed its search of the document and has made 3 replacements.");
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    form->TitleEdit()->setText("Weather");
    ASSERT_TRUE(form->SaveArticle());
    EXPECT_EQ(p->GetPlainText().trimmed(), "sun, sun and sun.");

    messages.clear();
    dialog->SetFindText("hail");
    QTest::mouseClick(dialog->btnFindNext, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{"The specified text was not found."});
    dialog->hide();
}

TEST_F(RichTextEditorWindow, BookmarksAreAddedRenamedAndDeletedOnTheEntry)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->Task()->InsertText(QStringLiteral("Top of the entry"), false);
    pv::IntfPtr<IPvQjArticleTaskUI> task = form->Task();
    {
        TfrmPvJDlgInsertBookmark dialog(form);
        dialog.Prepare(task);
        EXPECT_EQ(dialog.lbInsertBookmark->count(), 0);
        QTest::keyClicks(dialog.edInsertBookmark, "my top!");
        EXPECT_EQ(dialog.edInsertBookmark->text(), "my_top");
        dialog.acAddBookmark->trigger();
        EXPECT_EQ(dialog.result(), kMrOk);
    }
    QStringList names;
    task->GetBookmarks(names);
    EXPECT_EQ(names, QStringList{"my_top"});
    {
        TfrmPvJDlgInsertBookmark dialog(form);
        dialog.Prepare(task);
        EXPECT_FALSE(dialog.acGoTo->isEnabled());
        // The same name is refused, one differing in case would not be.
        dialog.edInsertBookmark->setText("my_top");
        EXPECT_TRUE(dialog.acGoTo->isEnabled());
        dialog.acAddBookmark->trigger();
        EXPECT_EQ(messages.value(0), "The bookmark of my_top already exist. Please use another name.");
        dialog.AskNewName = [](QString& name) {
            name = "renamed";
            return true;
        };
        dialog.acEditBookmark->trigger();
        EXPECT_EQ(dialog.lbInsertBookmark->item(0)->text(), "renamed");
        answer = kMrYes;
        dialog.acDeleteBookmark->trigger();
        EXPECT_EQ(dialog.lbInsertBookmark->count(), 0);
        EXPECT_FALSE(dialog.acDeleteBookmark->isEnabled());
        EXPECT_TRUE(dialog.acAddBookmark->isEnabled());
    }
    names.clear();
    task->GetBookmarks(names);
    EXPECT_TRUE(names.isEmpty());
}

} // namespace
