// The editor window's commands checked by what they did to the entry, the window and its views:
// Read-More tag, font boxes, notes, import, picture sources, comments, the search tabs' popup and
// the HTML source view's own popup.
#include "EditorWindowFixture.h"

#include "editor/PvQjSpelling.h"
#include "platform/widgets/CommandBar.h"

#include <QClipboard>
#include <QToolButton>

namespace {

using edwintest::RichTextEditorWindow;

TEST_F(RichTextEditorWindow, ReadMoreTagIsInsertedRemovedOnlyOnYesAndItsAbsenceIsTold)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(ActiveView(form), "Intro of the day");
    const QString none = "There is no Read-More Tag in current entry.";

    // Without a tag, Remove and Show/Hide only inform.
    for (const char* name : {"acRemoveIntroTag", "acShowIntroTag"}) {
        messages.clear();
        form->Action(name)->trigger();
        EXPECT_EQ(messages, QStringList{none}) << name;
        EXPECT_FALSE(form->Task()->ReadMoreTagExists()) << name;
    }

    // The button inserts the tag and stays down; Insert checks Show/Hide.
    form->Action("acIntroTagMenuButton")->trigger();
    EXPECT_TRUE(form->Task()->ReadMoreTagExists());
    EXPECT_TRUE(form->Action("acIntroTagMenuButton")->isChecked());
    form->Action("acInsertIntroTag")->trigger();
    EXPECT_TRUE(form->Action("acShowIntroTag")->isChecked());

    // Show/Hide folds the tag's marker and keeps the tag.
    messages.clear();
    form->Action("acShowIntroTag")->trigger();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(form->Task()->ReadMoreTagExists());

    // Remove asks: No keeps the tag, Yes removes it.
    struct Case {
        int answer;
        bool kept;
    } cases[] = {{kMrNo, true}, {kMrYes, false}};
    for (const Case& c : cases) {
        messages.clear();
        answer = c.answer;
        form->Action("acShowIntroTag")->setChecked(true);
        form->Action("acRemoveIntroTag")->trigger();
        EXPECT_EQ(messages, QStringList{"Do you want to remove the Read-More Tag from current entry?"});
        EXPECT_EQ(form->Task()->ReadMoreTagExists(), c.kept);
        EXPECT_EQ(form->Action("acShowIntroTag")->isChecked(), c.kept);
    }
    EXPECT_TRUE(ActiveView(form)->toPlainText().contains("Intro of the day"));
}

TEST_F(RichTextEditorWindow, FontBoxesApplyTheChoiceRestoreAClearedNameAndRefuseSizesOutOfRange)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTextEdit* view = ActiveView(form);
    QTest::keyClicks(view, "Harbour");
    auto* names = form->findChild<QComboBox*>("cbFontName");
    auto* sizes = form->findChild<QComboBox*>("cbFontSize");
    ASSERT_TRUE(names && sizes && names->count() > 2);
    auto selectAll = [&] {
        view->selectAll();
        QApplication::processEvents();
    };
    auto sizeOfText = [&] {
        QTextCursor c(view->document());
        c.setPosition(2);
        return c.charFormat().fontPointSize();
    };

    // A chosen name goes to the selection; a cleared choice takes the last chosen name back.
    selectAll();
    const int chosen = names->count() - 1; // not the entry's own font, which the text carries unmarked
    const QString family = names->itemText(chosen);
    emit names->activated(chosen);
    QTextCursor at(view->document());
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().property(QTextFormat::FontFamily).toString(), family);
    names->setCurrentIndex(-1);
    EXPECT_EQ(names->currentIndex(), chosen);

    // Sizes: from 1 to 1638 apply; anything else warns and leaves the text as it was.
    struct Case {
        const char* typed;
        bool warned;
        double size;
    } cases[] = {{"24", false, 24}, {"0", true, 24}, {"1639", true, 24}, {"abc", true, 24}, {"1638", false, 1638}};
    for (const Case& c : cases) {
        selectAll();
        messages.clear();
        emit sizes->textActivated(QString::fromLatin1(c.typed));
        EXPECT_EQ(!messages.isEmpty(), c.warned) << c.typed;
        if (c.warned)
            EXPECT_EQ(messages.value(0), "The number must be between 1 and 1638.");
        EXPECT_EQ(sizeOfText(), c.size) << c.typed;
    }

    // Typing a letter into the size box is refused.
    sizes->lineEdit()->clear();
    QTest::keyClicks(sizes->lineEdit(), "1x2");
    EXPECT_EQ(sizes->lineEdit()->text(), "12");

    // Delete and Backspace leave the entry's date whole and the entry unmodified.
    auto* written = form->findChild<QDateEdit*>("deWrittenDate");
    ASSERT_NE(written, nullptr);
    form->SetModified(false);
    const QDate date = written->date();
    const QString shown = written->text();
    written->setFocus();
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete})
        QTest::keyClick(written, key);
    EXPECT_EQ(written->date(), date);
    EXPECT_EQ(written->text(), shown);
    EXPECT_FALSE(form->IsModified());
}

TEST_F(RichTextEditorWindow, NotesGoInOnANewLineEachAndTheNoteCommandWaitsForTheNoteStore)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTextEdit* view = ActiveView(form);

    form->InsertNotes({});
    EXPECT_TRUE(view->toPlainText().isEmpty());
    form->InsertNotes({"Buy rope", "Call the harbour master", "Paint the hull"});
    EXPECT_EQ(view->toPlainText().split(QRegularExpression("[\\n\\x{2029}\\x{2028}]")),
              QStringList({"Buy rope", "Call the harbour master", "Paint the hull"}));

    // The notes are not in the program yet: the command is off and says why.
    QAction* note = form->Action("acInsertNote");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isEnabled());
    EXPECT_TRUE(note->toolTip().contains("not available")) << note->toolTip().toStdString();
    // So are the comment commands, which come with the blog publishing services.
    for (const char* name : {"acSyncComment", "acCommentBrowser"}) {
        ASSERT_NE(form->Action(name), nullptr) << name;
        EXPECT_FALSE(form->Action(name)->isEnabled()) << name;
        EXPECT_FALSE(form->Action(name)->toolTip().isEmpty()) << name;
    }
}

TEST_F(RichTextEditorWindow, TheNoteCommandInsertsWhatTheProgramsNotePickerReturns)
{
    // The program fills the picker with the notes' wizard; here it answers as the user would.
    struct Case {
        bool picked;
        QStringList texts;
        QStringList shown;
    } cases[] = {
        {true, {"Buy rope", "Call the harbour master", "Paint the hull"}, {"Buy rope", "Call the harbour master", "Paint the hull"}},
        {false, {"Never inserted"}, {""}},
    };
    for (const Case& c : cases) {
        int asked = 0;
        TfrmPvJRichTextEditor::ShareServices().PickNotes = [&](QWidget* owner, QStringList& texts) {
            ++asked;
            EXPECT_NE(owner, nullptr);
            texts = c.texts;
            return c.picked;
        };
        utils->NewArticle();
        TfrmPvJRichTextEditor* form = LastWindow();
        ASSERT_NE(form, nullptr);
        QAction* note = form->Action("acInsertNote");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isEnabled());
        EXPECT_TRUE(note->statusTip().isEmpty());
        // Its button stands in the Insert tab's Text group.
        bool shown = false;
        for (pv::CommandBarTab* tab : form->findChild<pv::CommandBar*>()->tabs())
            for (pv::CommandBarGroup* group : tab->groups())
                for (QToolButton* button : group->buttons())
                    if (button->defaultAction() == note && !button->isHidden())
                        shown = shown || (tab->caption() == "Insert" && group->caption() == "Text");
        EXPECT_TRUE(shown);
        note->trigger();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(ActiveView(form)->toPlainText().split(QRegularExpression("[\\n\\x{2029}\\x{2028}]")), c.shown);
        form->hide(); // the next case's window is the visible one
    }
    TfrmPvJRichTextEditor::ShareServices().PickNotes = {};
}

TEST_F(RichTextEditorWindow, ImportGoesIntoTheEntryModeAndThePictureMenuOffersEverySource)
{
    pv::IntfPtr<IPvQjArticleTaskUI> task;
    TfrmPvJRichTextEditor* form = NewMarkupWindow(task);
    ASSERT_NE(form, nullptr);
    form->show();
    pvtest::TempFolder folder;
    const QString file = folder.path() + "/Log.txt";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Wind from the west\n");
    }
    // From the source view, the file goes into the entry's editing mode.
    form->ActivateEditMode(4);
    ASSERT_EQ(form->ActiveMode(), 4);
    ASSERT_TRUE(form->ImportFrom(file));
    EXPECT_EQ(form->ActiveMode(), 1);
    form->ActivateEditMode(4);
    ASSERT_NE(form->SourceView(), nullptr);
    EXPECT_TRUE(form->SourceView()->toPlainText().contains("Wind from the west"));

    // The picture button's menu: the five sources, then the default action's menu.
    QMenu* menu = form->DropDown("acPicture");
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            captions << a->text();
    EXPECT_EQ(captions, QStringList({"Show Insert Picture Wizard", "From File", "From Web", "From Web Album",
                                     "From Photo Tag", "Default Insert Picture Action"}));
}

TEST_F(RichTextEditorWindow, TabPopupClosesSearchTabsButNeverTheEntry)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->show();
    QTabWidget* pages = form->ArticleSearchPages();
    pages->addTab(new QWidget, "lighthouse");
    pages->tabBar()->setVisible(true);
    QApplication::processEvents();
    QAction* closeTab = form->Action("acCloseTab");
    ASSERT_NE(closeTab, nullptr);

    // On the entry's tab Close Tab is off; beside the tabs nothing opens.
    form->ShowSearchTabPopup(pages->tabBar()->tabRect(0).center());
    EXPECT_FALSE(closeTab->isEnabled());
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    form->ShowSearchTabPopup(QPoint(pages->tabBar()->width() + 50, 2));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // On a search tab it selects the tab and closes it; with the entry alone the strip hides.
    form->ShowSearchTabPopup(pages->tabBar()->tabRect(1).center());
    EXPECT_EQ(pages->currentIndex(), 1);
    ASSERT_TRUE(closeTab->isEnabled());
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    closeTab->trigger();
    EXPECT_EQ(pages->count(), 1);
    EXPECT_FALSE(pages->tabBar()->isVisibleTo(form));
}

class SourceViewPopup : public edwintest::EditorSpelling {
protected:
    // Right-clicks at the text's offset and gives the menu that opened.
    static QMenu* RightClick(QPlainTextEdit* source, int position)
    {
        QTextCursor c(source->document());
        c.setPosition(position);
        const QPoint at = source->cursorRect(c).center() + QPoint(1, 0);
        QTest::mouseMove(source->viewport(), at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, source->viewport()->mapToGlobal(at));
        QApplication::sendEvent(source->viewport(), &event);
        QApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
};

TEST_F(SourceViewPopup, SourceViewHasItsOwnPopupWithSpellingAndClipboardOnItsText)
{
    ASSERT_TRUE(TPvQjSpeller::Instance().IsAvailable()) << "hunspell-en-us is installed by scripts/setup";
    pv::IntfPtr<IPvQjArticleTaskUI> task;
    TfrmPvJRichTextEditor* form = NewMarkupWindow(task);
    ASSERT_NE(form, nullptr);
    form->show();
    form->ActivateEditMode(4);
    QPlainTextEdit* source = form->SourceView();
    ASSERT_NE(source, nullptr);
    source->setPlainText("<p>At dawn Teh boat sailed</p>");
    const int misspelt = int(source->toPlainText().indexOf("Teh")) + 1;

    // A right-click on a misspelt word: its suggestions first, the spelling items, then the commands.
    QMenu* popup = RightClick(source, misspelt);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->objectName(), "pmSource");
    ASSERT_EQ(popup->actions().value(0)->objectName(), "dxblbSpellSuggestions");
    QStringList commands;
    for (QAction* a : popup->actions())
        if (a->isVisible() && !a->isSeparator() && !a->menu() && a->objectName() != "dxblbSpellSuggestions")
            commands << a->text();
    EXPECT_EQ(commands, QStringList({"Ignore All", "Add to Dictionary", "Cu&t", "&Copy", "&Paste", "Select All",
                                     "&Word Wrap"}));
    EXPECT_FALSE(form->Action("acPopupCut")->isEnabled()) << "nothing selected";
    const QString suggestion = popup->actions().value(0)->text();
    QAction* first = popup->actions().value(0);
    popup->close();
    first->trigger();
    EXPECT_EQ(source->toPlainText(), "<p>At dawn " + suggestion + " boat sailed</p>");

    // Ignore All keeps a word: the next popup offers no suggestions for it.
    source->setPlainText("<p> Quxxle</p>");
    popup = RightClick(source, 6);
    ASSERT_NE(popup, nullptr);
    popup->close();
    form->findChild<QAction*>("dxblbIgnoreAllMissSpelled")->trigger();
    EXPECT_TRUE(TPvQjSpeller::Instance().IsCorrect("Quxxle"));
    popup = RightClick(source, 6);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(form->findChild<QAction*>("dxblbIgnoreAllMissSpelled")->isVisible());
    popup->close();

    // Select All, Copy, Cut, Paste and Undo act on the source text, not on the hidden visual view.
    popup = RightClick(source, 6);
    ASSERT_NE(popup, nullptr);
    popup->close();
    form->Action("acSelectAll")->trigger();
    EXPECT_EQ(source->textCursor().selectedText(), "<p> Quxxle</p>");
    popup = RightClick(source, 6); // inside the selection: it stays
    ASSERT_NE(popup, nullptr);
    popup->close();
    ASSERT_TRUE(form->Action("acPopupCut")->isEnabled());
    QApplication::clipboard()->clear();
    form->Action("acPopupCopy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "<p> Quxxle</p>");
    form->Action("acPopupCut")->trigger();
    EXPECT_TRUE(source->toPlainText().isEmpty());
    popup = RightClick(source, 0);
    ASSERT_NE(popup, nullptr);
    popup->close();
    form->Action("acPopupPaste")->trigger();
    form->Action("acPopupPaste")->trigger();
    EXPECT_EQ(source->toPlainText(), "<p> Quxxle</p><p> Quxxle</p>");
    EXPECT_TRUE(task->CanUndo());
    task->Undo();
    EXPECT_EQ(source->toPlainText(), "<p> Quxxle</p>");

    // Word Wrap from the popup wraps the source view.
    const bool wrapped = source->lineWrapMode() != QPlainTextEdit::NoWrap;
    form->Action("acSourceEditorWordWrap")->trigger();
    EXPECT_NE(source->lineWrapMode() != QPlainTextEdit::NoWrap, wrapped);
}

} // namespace
