// The least editor window over a real database: New Entry, type, save, close, Open Entry; a failed
// save says why and keeps the window open and modified; closing asks to save changes.
#include "EditorWindowFixture.h"
#include "publishing/dmBlogArchive.h"
#include "publishing/framArticleCategory.h"
#include "publishing/dmArticlePingServer.h"
#include "publishing/framMyComment.h"

#include <QAction>
#include <QGroupBox>
#include <QRadioButton>

namespace {

using edwintest::RichTextEditorWindow;

// The two halves share only the database and the entry's id, which is read from the first window
// before it closes. What the second window shows must therefore have come from the stored row.
TEST_F(RichTextEditorWindow, NewSaveCloseAndOpenAgain)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->TitleEdit()->setText(QStringLiteral("Tuesday"));
    // The editor's view fills the window's edit area, whatever parent the engine gave it.
    QWidget* area = form->centralWidget()->findChild<QStackedWidget*>()->currentWidget();
    // This check also guards the call to first() a few lines down, which must not be made on an
    // empty list.
    ASSERT_FALSE(area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
    form->resize(800, 600);
    // A resize only requests a new layout. The events have to run before the heights of the view
    // and its area can be compared.
    QApplication::processEvents();
    EXPECT_GT(area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).first()->height(), area->height() / 2);
    form->Task()->InsertText(QStringLiteral("Rain all day"), false);
    EXPECT_TRUE(form->IsModified());
    ASSERT_TRUE(form->SaveArticle());
    EXPECT_FALSE(form->IsModified());
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    const std::int32_t id = p->GetArticleId();
    // The reference to the first entry's properties is dropped before its window closes, and p is
    // filled again from the second window's task.
    p = {};
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(messages.isEmpty());
    // Deferred deletions normally wait for the event loop. Sending them here destroys the closed
    // window before the entry is opened again, so the second half works on a new window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    utils->OpenArticle(id);
    form = LastWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->TitleEdit()->text(), QStringLiteral("Tuesday"));
    QString text;
    form->Task()->GetProperties(p);
    // Trimming keeps a paragraph break at the end of the document from deciding the comparison.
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
    // p refers to the properties the window itself saves from, so a change made here reaches
    // SaveArticle without touching any control. The same reference repairs the entry further down.
    p->SetCollectionId(555555); // the collection went away meanwhile
    EXPECT_FALSE(form->SaveArticle());
    // An assertion rather than an expectation, because the next line reads messages[0].
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("collection"))) << messages[0].toStdString();
    EXPECT_TRUE(form->IsModified());
    // The failed save must not leave the entry looking stored: it has to stay new, so that a later
    // save still creates it.
    EXPECT_TRUE(p->IsNew());

    // Closing asks; Cancel keeps the window, and a save that fails again keeps it too.
    messages.clear();
    // answer is what the recorded message box returns, so it has to be set before the call that
    // asks. It stays in force until the next assignment.
    answer = kMrCancel;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    answer = kMrYes;
    // Yes makes close() try the save. The collection id is still 555555, so the save fails and the
    // close is refused.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    // With the collection back, Yes saves and closes.
    p->SetCollectionId(-2);
    // answer is still Yes from the step before. Only the collection has changed, so the close
    // succeeds this time because the save does.
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(p->IsNew());
}


// The steps build on each other in one window: the untouched entry, the placeholder, a refused
// save, a long title, a blank title and finally closing. Messages are cleared between the steps
// that count them.
TEST_F(RichTextEditorWindow, TitlePlaceholderCaptionAndMissingTitle)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    // Binding marks nothing modified; Save waits for the first change.
    EXPECT_FALSE(form->IsModified());
    // Save is tied to the modified state: it is off here while nothing has changed, and on after
    // the text insertion below.
    EXPECT_FALSE(form->Action("acSave")->isEnabled());
    // A new entry comes with a title; cleared and left, the box shows the placeholder.
    EXPECT_EQ(form->TitleState(), pvew::TitleState::Entered);
    form->activateWindow();
    QApplication::setActiveWindow(form);
    // The placeholder state is entered when the title box loses the focus, so the box must really
    // hold the focus first. Moving on to the date edit then produces the loss.
    form->TitleEdit()->setFocus();
    form->TitleEdit()->clear();
    form->findChild<QDateEdit*>()->setFocus();
    // Clearing the title counts as an edit. The flag is reset so that the later check of
    // IsModified shows the effect of the inserted text alone.
    form->SetModified(false);
    EXPECT_EQ(form->TitleState(), pvew::TitleState::Placeholder);
    // The prompt lives in the placeholder property of the line edit, not in its text. The text
    // therefore stays empty, and the prompt cannot be saved as a title.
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
    // The refusal comes before anything is written, so the entry is still new after the message.
    EXPECT_TRUE(p->IsNew());

    // Typing takes the box out of the placeholder; a 31-character title is cut in the caption.
    form->activateWindow();
    form->TitleEdit()->setFocus();
    // One character more than the caption shows: of 31 typed characters the caption keeps 30 and
    // adds three dots, while the box itself keeps the whole title.
    QTest::keyClicks(form->TitleEdit(), QString(31, 'x'));
    EXPECT_EQ(form->TitleState(), pvew::TitleState::Entered);
    EXPECT_EQ(form->windowTitle(), QString(30, 'x') + "... - Parvane Jotara");
    // Blanks only, then leaving the box: the placeholder is back.
    form->TitleEdit()->setText(QStringLiteral("   "));
    // Blanks count as no title at once, so the caption falls back to the prompt. While the focus
    // is still in the box the state is Empty, and it becomes Placeholder only when the focus
    // leaves.
    EXPECT_EQ(form->TitleState(), pvew::TitleState::Empty);
    EXPECT_EQ(form->windowTitle(), "[Enter Title Here] - Parvane Jotara");
    form->findChild<QDateEdit*>()->setFocus();
    EXPECT_EQ(form->TitleState(), pvew::TitleState::Placeholder);

    // Closing a modified entry without a title asks without quoting one.
    messages.clear();
    answer = kMrCancel;
    EXPECT_FALSE(form->close());
    ASSERT_EQ(messages.size(), 1);
    // The question has two forms. With a title it quotes the title, as the import test shows;
    // without one it speaks of this entry, so that no empty pair of quotes appears.
    EXPECT_EQ(messages[0], "Do you want to save changes made to this entry?");
    // Yes with the title still missing keeps the window open.
    messages.clear();
    answer = kMrYes;
    EXPECT_FALSE(form->close());
    // Message 0 is the question and message 1 the refusal of the save that Yes started. value()
    // gives an empty string when there is no second message, so a missing one fails the comparison
    // and does not crash the test.
    EXPECT_EQ(messages.value(1), pvew::kMissingTitleMessage);
    EXPECT_TRUE(form->isVisible());
    // The program closes it without asking.
    messages.clear();
    // The entry is still modified and untitled here, and close() was just refused. This call goes
    // past both the question and the save.
    form->CloseFromApplication();
    EXPECT_TRUE(messages.isEmpty());
}

// Each field is set through its control, saved, and read back from the controls of a second window
// on the same id. The stored codes are checked in between, so that an error made the same way in
// saving and loading would still show.
TEST_F(RichTextEditorWindow, EveryFieldRoundTripsThroughSaveAndReopen)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->TitleEdit()->setText(QStringLiteral("Fields"));
    auto* time = form->findChild<QCheckBox*>(QString(), Qt::FindChildrenRecursively);
    QList<QCheckBox*> boxes = form->findChildren<QCheckBox*>();
    // The helper looks in boxes by reference. When the list is filled again from the reopened
    // window, the same helper finds the new window's check boxes.
    auto box = [&](const QString& text) -> QCheckBox* {
        for (QCheckBox* b : boxes)
            if (b->text() == text)
                return b;
        return nullptr;
    };
    // one item of a radio group of the comment pane, by the group's caption and the item's text
    const auto item = [&](TfrmPvJRichTextEditor* f, const QString& group, const QString& text) -> QRadioButton* {
        // Captions such as "Don't allow" can occur in more than one group, so the group's title
        // has to match before the item's text is compared. A missing group or item gives null.
        for (QGroupBox* g : f->findChildren<QGroupBox*>())
            if (g->title() == group)
                for (QRadioButton* b : g->findChildren<QRadioButton*>())
                    if (b->text() == text)
                        return b;
        return nullptr;
    };
    time = box("Time:");
    // These controls are used without further checks below, so a renamed caption must stop the
    // test here and not end in a null pointer.
    ASSERT_TRUE(time && box("Set Publication Time") && item(form, "Visitor Comment", "Don't allow (Show old comment)") &&
                item(form, "TrackBack Ping", "Don't allow"));
    time->setChecked(false);
    box("Set Publication Time")->setChecked(true);
    // The controls are told apart by their place in the object tree: index 0 belongs to the
    // entry's own date and time, index 1 to the publication time. The size checks below catch an
    // added or removed control, but not a changed order.
    QList<QDateEdit*> dates = form->findChildren<QDateEdit*>();
    QList<QTimeEdit*> times;
    for (QTimeEdit* t : form->findChildren<QTimeEdit*>())
        if (!qobject_cast<QDateEdit*>(t))
            times << t;
    ASSERT_EQ(dates.size(), 2);
    ASSERT_EQ(times.size(), 2);
    // A leap day is used because a mistake in converting the date is likely to show there. The
    // publication date differs in year, month and day, so swapped fields are noticed too.
    dates[0]->setDate(QDate(2024, 2, 29));
    dates[1]->setDate(QDate(2025, 7, 1));
    times[1]->setTime(QTime(13, 45));
    // click() goes the way of a user's click, with the clicked signal and the group's exclusive
    // choice. setChecked() would leave that signal out.
    item(form, "Visitor Comment", "Don't allow (Show old comment)")->click();
    item(form, "TrackBack Ping", "Don't allow")->click();
    // a trackback the post will send, added in the "My Comment" pane
    // the frames carry no meta-object of their own: found by their type
    const auto myCommentOf = [](QWidget* f) -> TframMyComment* {
        for (QWidget* w : f->findChildren<QWidget*>())
            if (auto* frame = dynamic_cast<TframMyComment*>(w))
                return frame;
        return nullptr;
    };
    auto* myComment = myCommentOf(form);
    ASSERT_NE(myComment, nullptr);
    // This hook stands in for the dialog that asks for an address. It adds the entry with id 0,
    // meaning not yet stored, and the check after the save expects a positive id in its place.
    myComment->EntryEditor = [](TdmArticlePingServer& entries, bool) {
        return entries.AddOrUpdateEntry({0, QStringLiteral("http://other.example/trackback/3"), QString(), 1});
    };
    // Triggering the action runs the hook set just above, so the hook has to be in place first.
    myComment->acAdd->trigger();
    form->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("Short excerpt"));
    // A negative value shows that the sign survives the round trip.
    form->findChild<QSpinBox*>("seTemperature")->setValue(-7);
    form->findChild<QComboBox*>("cbTemperatureUnit")->setCurrentIndex(1);
    auto* tagEntry = form->findChild<QLineEdit*>("edTagEntry");
    tagEntry->setText(QStringLiteral("walks"));
    // Setting the text alone adds nothing to the list. Return in the entry box is what turns it
    // into a tag.
    QTest::keyClick(tagEntry, Qt::Key_Return);
    // A blank category is refused with the question for a name; a named one is kept.
    auto* categoryEntry = form->findChild<QLineEdit*>("edCategoryEntry");
    ASSERT_NE(categoryEntry, nullptr);
    categoryEntry->setText(QStringLiteral("  "));
    QTest::mouseClick(form->findChild<QPushButton*>("btnCategoryEntry"), Qt::LeftButton);
    // The whole list is compared, so the blank name must give this one message and no other. The
    // list is then emptied, because the failure text of the save prints it.
    EXPECT_EQ(messages, QStringList{"Please enter your Category Name."});
    messages.clear();
    categoryEntry->setText(QStringLiteral(" Travel "));
    // The name is typed with a blank on either side and expected back as "Travel", so the blanks
    // are cut when it is added.
    QTest::keyClick(categoryEntry, Qt::Key_Return);
    form->Action("acDraft")->setChecked(true);
    ASSERT_TRUE(form->SaveArticle()) << messages.join("\n").toStdString();
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    // Each choice is stored under the value its caption names.
    EXPECT_EQ(p->GetAllowComments(), 2);
    // The ping choice "Don't allow" is stored as 0, while the comment choice that still shows old
    // comments is stored as 2. The two groups use their codes separately.
    EXPECT_EQ(p->GetAllowPings(), 0);
    ASSERT_EQ(p->GetPingServers().size(), 1);
    EXPECT_GT(p->GetPingServers()[0].Id, 0); // the stored row's id
    const std::int32_t id = p->GetArticleId();
    // The reference is released before the window closes, and the deferred deletion is then run,
    // so that nothing of the first window is left when the entry is opened again.
    p = {};
    EXPECT_TRUE(form->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    utils->OpenArticle(id);
    form = LastWindow();
    ASSERT_NE(form, nullptr);
    // Loading sets many controls, and their change signals must not count as edits. Otherwise the
    // last step, closing without a question, would fail.
    EXPECT_FALSE(form->IsModified());
    // The lists gathered earlier point at controls of the deleted window. They must be filled
    // again before any lookup, and the box helper follows because it refers to this variable.
    boxes = form->findChildren<QCheckBox*>();
    dates = form->findChildren<QDateEdit*>();
    times.clear();
    for (QTimeEdit* t : form->findChildren<QTimeEdit*>())
        if (!qobject_cast<QDateEdit*>(t))
            times << t;
    EXPECT_EQ(form->TitleEdit()->text(), "Fields");
    EXPECT_FALSE(box("Time:")->isChecked());
    // The unticked "Time:" box comes back from the store, and loading it must also switch off the
    // time edit that depends on it, as a click would.
    EXPECT_FALSE(times[0]->isEnabled());
    EXPECT_EQ(dates[0]->date(), QDate(2024, 2, 29));
    EXPECT_TRUE(box("Set Publication Time")->isChecked());
    EXPECT_EQ(dates[1]->date(), QDate(2025, 7, 1));
    EXPECT_EQ(times[1]->time(), QTime(13, 45));
    EXPECT_TRUE(item(form, "Visitor Comment", "Don't allow (Show old comment)")->isChecked());
    EXPECT_TRUE(item(form, "TrackBack Ping", "Don't allow")->isChecked());
    ASSERT_NE(myCommentOf(form), nullptr);
    // The trackback is read through the frame of the new window, so this shows the path from the
    // stored row back into the pane, not just the row.
    const TPvLkArticlePingServerInfoArray pings = myCommentOf(form)->GetPingServers();
    ASSERT_EQ(pings.size(), 1);
    EXPECT_EQ(pings[0].PingURL, QStringLiteral("http://other.example/trackback/3"));
    EXPECT_EQ(pings[0].Type, 1);
    EXPECT_EQ(form->findChild<QPlainTextEdit*>()->toPlainText(), "Short excerpt");
    EXPECT_EQ(form->findChild<QSpinBox*>("seTemperature")->value(), -7);
    EXPECT_EQ(form->findChild<QComboBox*>("cbTemperatureUnit")->currentIndex(), 1);
    auto* tags = form->findChild<QListWidget*>("lvTags");
    ASSERT_EQ(tags->count(), 1);
    EXPECT_EQ(tags->item(0)->text(), "walks");
    auto* categories = form->findChild<TframArticleCategory*>();
    ASSERT_NE(categories, nullptr);
    TPvQjArticleCategoryInfoArray ticked;
    categories->GetSelectedCategories(ticked);
    ASSERT_EQ(ticked.size(), 1);
    EXPECT_EQ(ticked[0].Name, "Travel");
    EXPECT_TRUE(form->Action("acDraft")->isChecked());
    // An unchanged reopened entry closes without a question.
    messages.clear();
    // No answer is chosen for this close, because no question may come up; the empty message list
    // confirms it.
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
        // The inner block closes the file before the import. Without that, the text could still
        // sit in the write buffer and the import would find an empty file.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Boats at dawn\n");
    }
    // An empty title takes the file's name.
    form->TitleEdit()->clear();
    ASSERT_TRUE(form->ImportFrom(file));
    EXPECT_TRUE(form->IsModified());
    // The title is the file's name without folder and extension: "Harbour notes.txt" gives
    // "Harbour notes".
    EXPECT_EQ(form->TitleEdit()->text(), "Harbour notes");
    // So closing asks, and the imported text is not dropped silently.
    answer = kMrCancel;
    EXPECT_FALSE(form->close());
    // Only the question for the close is counted, so this also shows that the successful import
    // reported nothing.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Do you want to save changes made to \"Harbour notes\"?");

    messages.clear();
    // A file that cannot be read gives false and exactly one message. The window stays usable, as
    // the next import shows.
    EXPECT_FALSE(form->ImportFrom(folder.path() + "/missing.txt"));
    EXPECT_EQ(messages.size(), 1);

    // A title the user typed is kept by a later import; the imported text still arrives.
    form->TitleEdit()->setText("Typed by hand");
    ASSERT_TRUE(form->ImportFrom(file));
    EXPECT_EQ(form->TitleEdit()->text(), "Typed by hand");
    // The text is read from the editor's own view, so the check covers what the user sees.
    // Contains is enough, as the first import has already put the same text there.
    EXPECT_TRUE(form->Task()->GetHandle()->findChild<QTextEdit*>()->toPlainText().contains("Boats at dawn"));
}

// Command states depend on three things here: whether the entry view has the focus, whether text
// is selected, and what format the caret stands in. The test changes them one after another and
// needs the events to run in between.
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
    // The entry commands are switched on by the focus entering the view, not by the window being
    // open. The window has to be active before the focus can arrive.
    view->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(form->CommandState().EditorActive());
    EXPECT_TRUE(bold->isEnabled());
    EXPECT_TRUE(form->Action("acClearFormatting")->isEnabled());
    EXPECT_FALSE(form->Action("acCut")->isEnabled()) << "nothing selected";

    // Bold typed text through the command, as a user would.
    QTest::keyClicks(view, "strong");
    form->Action("acSelectAll")->trigger();
    // The selection reaches the command states through events, so they are processed before acCut
    // is asked.
    QApplication::processEvents();
    EXPECT_TRUE(form->Action("acCut")->isEnabled());
    bold->trigger();
    EXPECT_TRUE(bold->isChecked());
    // The button follows the text under the caret: it comes back down from the engine's report.
    bold->setChecked(false);
    // Unchecking by code changed the button but not the text, which is still bold. Moving the
    // caret makes the engine report the format again, and that report must win over the button.
    QTest::keyClick(view, Qt::Key_Left);
    QApplication::processEvents();
    EXPECT_TRUE(bold->isChecked());
    // A size outside 1..1638 is refused with the warning; 1638 is applied.
    auto* size = form->findChild<QComboBox*>("cbFontSize");
    // One value just below the range, one just above it, and one that is no number. Each gives one
    // warning, so three are expected in the comparison that follows.
    for (const char* bad : {"0", "1639", "abc"}) {
        size->setEditText(bad);
        QTest::keyClick(size, Qt::Key_Return);
    }
    EXPECT_EQ(messages, QStringList(3, "The number must be between 1 and 1638."));
    size->setEditText("1638");
    QTest::keyClick(size, Qt::Key_Return);
    // The count is still 3, so the highest allowed size passed without a fourth warning.
    EXPECT_EQ(messages.size(), 3);
    EXPECT_EQ(size->currentText(), "1638");

    // Left collapses the selection to its start; End moves the column the status bar shows.
    EXPECT_EQ(form->StatusText("Column"), "Column: 1");
    // The line holds "strong", six characters. Columns count from 1, so the caret behind the last
    // character is in column 7.
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(form->StatusText("Column"), "Column: 7");
}

// The three spellings of the word show that the search ignores case by default, and that the
// replacement goes in exactly as given without copying the case it replaces.
TEST_F(RichTextEditorWindow, FindAndReplaceAllThroughTheTask)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->Task()->InsertText(QStringLiteral("Rain, rain and RAIN."), false);
    // The dialog works on this window's entry through its task. It is not modal, so the test can
    // set its fields and press its buttons directly.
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
    // p was fetched before the save and reads the same entry afterwards. The number in the message
    // and the text in the entry are checked apart, as one could be right without the other.
    EXPECT_EQ(p->GetPlainText().trimmed(), "sun, sun and sun.");

    messages.clear();
    dialog->SetFindText("hail");
    // A single search that finds nothing gives its own message, without the summary that ends a
    // Replace All.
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
    // The task outlives both dialogs below, so what the first dialog writes can be read from the
    // entry and offered again by the second.
    pv::IntfPtr<IPvQjArticleTaskUI> task = form->Task();
    {
        TfrmPvJDlgInsertBookmark dialog(form);
        // Prepare fills the list from the entry's bookmarks. It has to run before the controls are
        // used, as the dialog is never shown here.
        dialog.Prepare(task);
        EXPECT_EQ(dialog.lbInsertBookmark->count(), 0);
        // The keys are sent one by one because the name is corrected while it is typed: the blank
        // becomes an underscore and the exclamation mark is dropped, so "my top!" ends as
        // "my_top".
        QTest::keyClicks(dialog.edInsertBookmark, "my top!");
        EXPECT_EQ(dialog.edInsertBookmark->text(), "my_top");
        dialog.acAddBookmark->trigger();
        EXPECT_EQ(dialog.result(), kMrOk);
    }
    QStringList names;
    // The names are asked from the entry, not from the dialog's list, which shows that adding
    // really placed the bookmark in the document.
    task->GetBookmarks(names);
    EXPECT_EQ(names, QStringList{"my_top"});
    {
        TfrmPvJDlgInsertBookmark dialog(form);
        dialog.Prepare(task);
        // Go To needs a name that exists in the entry. With nothing chosen it is off, and the text
        // set below switches it on.
        EXPECT_FALSE(dialog.acGoTo->isEnabled());
        // The same name is refused, one differing in case would not be.
        dialog.edInsertBookmark->setText("my_top");
        EXPECT_TRUE(dialog.acGoTo->isEnabled());
        dialog.acAddBookmark->trigger();
        EXPECT_EQ(messages.value(0), "The bookmark of my_top already exist. Please use another name.");
        // This hook takes the place of the prompt for a new name. It writes the name through its
        // argument, and returning true means that the user confirmed it.
        dialog.AskNewName = [](QString& name) {
            name = "renamed";
            return true;
        };
        dialog.acEditBookmark->trigger();
        EXPECT_EQ(dialog.lbInsertBookmark->item(0)->text(), "renamed");
        // Deleting asks first, so the answer has to be set before the action runs. The name that
        // was refused above has left only its message behind.
        answer = kMrYes;
        dialog.acDeleteBookmark->trigger();
        EXPECT_EQ(dialog.lbInsertBookmark->count(), 0);
        EXPECT_FALSE(dialog.acDeleteBookmark->isEnabled());
        EXPECT_TRUE(dialog.acAddBookmark->isEnabled());
    }
    // The list still holds "my_top" from the first read. It is emptied so that an old name cannot
    // be taken for one still in the entry.
    names.clear();
    task->GetBookmarks(names);
    EXPECT_TRUE(names.isEmpty());
}

} // namespace

namespace {

// Opens a drop-down as its button does and waits until it shows.
void OpenDropDown(QMenu* menu)
{
    // In a helper these assertions leave only the helper. The calling test is marked as failed but
    // goes on with its next line.
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
}

void SendMouse(QWidget* w, QEvent::Type type, const QPoint& at)
{
    // Qt separates the button that caused an event from the buttons held down after it. A move has
    // no cause, a press is caused by the left button and leaves it down, and a release is caused
    // by it and leaves none down.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
    // The event goes straight to the given widget and is handled before the call returns. This
    // also lets a test use points outside the widget, such as (-3, 5).
    QApplication::sendEvent(w, &e);
}

// The visible editor window other than known (the list of top-level widgets has no order).
TfrmPvJRichTextEditor* WindowBesides(const TfrmPvJRichTextEditor* known)
{
    // Closed windows may still be in the list until their deletion runs, so hidden ones are passed
    // over. Null means that no second window is open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w); form && form != known && form->isVisible())
            return form;
    return nullptr;
}

QTextEdit* FocusedView(TfrmPvJRichTextEditor* form)
{
    // Activation comes before the focus, and the events run last, so the command states are up to
    // date when the caller gets the view. The result is null when the task's widget holds no text
    // view, which callers check.
    form->activateWindow();
    QApplication::setActiveWindow(form);
    auto* view = form->Task()->GetHandle()->findChild<QTextEdit*>();
    if (view)
        view->setFocus();
    QApplication::processEvents();
    return view;
}

} // namespace

TEST_F(RichTextEditorWindow, SymbolAndEmoticonDropDownsInsertThePickedItem)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTextEdit* view = FocusedView(form);
    ASSERT_NE(view, nullptr);

    // The symbol drop-down holds the utilities' one symbol picker; a click inserts its symbol.
    QMenu* symbols = form->DropDown("acSymbols");
    OpenDropDown(symbols);
    auto* symbolFrame = symbols->findChild<TframSymbols*>();
    ASSERT_NE(symbolFrame, nullptr);
    EXPECT_EQ(symbolFrame, utils->Symbols()) << "the shared picker, not a copy";
    TPvSymbolGridView* grid = symbolFrame->Grid();
    // Cell index 1 is the second symbol, and the check after the click expects the pound sign
    // U+00A3 from it.
    const QPoint second = grid->CellRects().at(1).center();
    // The pointer is moved onto the cell before the click, as it would be with a real mouse.
    QTest::mouseMove(grid, second);
    QTest::mouseClick(grid, Qt::LeftButton, {}, second);
    EXPECT_FALSE(symbols->isVisible()) << "a pick closes the drop-down";
    EXPECT_TRUE(view->document()->toPlainText().contains(QChar(0x00A3))) << view->document()->toPlainText().toStdString();

    // The emoticon drop-down holds the pickers of both sets; a click inserts that emoticon.
    QMenu* emoticons = form->DropDown("acEmoticon");
    OpenDropDown(emoticons);
    const QList<TframEmoticonGrid*> frames = emoticons->findChildren<TframEmoticonGrid*>();
    ASSERT_EQ(frames.size(), 2);
    // The utilities hand out the grids under a more general type, so they are cast before being
    // compared with the frames. Comparing addresses shows that the menu holds the shared grids
    // themselves.
    EXPECT_TRUE(frames.contains(static_cast<TframEmoticonGrid*>(utils->EmoticonGrid(0))));
    EXPECT_TRUE(frames.contains(static_cast<TframEmoticonGrid*>(utils->EmoticonGrid(1))));
    auto* set1 = static_cast<TframEmoticonGrid*>(utils->EmoticonGrid(1));
    // The first cell is read with at(0) just below, which needs a list that is not empty.
    ASSERT_FALSE(set1->Grid()->CellRects().isEmpty());
    const QPoint first = set1->Grid()->CellRects().at(0).center();
    QTest::mouseMove(set1->Grid(), first);
    QTest::mouseClick(set1->Grid(), Qt::LeftButton, {}, first);
    EXPECT_FALSE(emoticons->isVisible());
    // An emoticon is an object inside the text, not a character. In the plain text Qt shows each
    // such object as U+FFFC, which is what is looked for.
    EXPECT_TRUE(view->document()->toPlainText().contains(QChar::ObjectReplacementCharacter));
    EXPECT_TRUE(form->IsModified());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // A second window takes the shared pickers; closing it hands them back to the utilities.
    utils->NewArticle();
    TfrmPvJRichTextEditor* other = WindowBesides(form);
    ASSERT_NE(other, nullptr);
    OpenDropDown(other->DropDown("acSymbols"));
    // A widget has one parent at a time, so showing the picker in this window takes it out of the
    // first window's menu.
    EXPECT_EQ(other->DropDown("acSymbols")->findChild<TframSymbols*>(), utils->Symbols());
    other->DropDown("acSymbols")->close();
    // Should the second window ask about changes, No lets it go without saving anything.
    answer = kMrNo;
    other->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(utils->Symbols(), nullptr);
    // A widget is destroyed together with its parent. The picker must therefore be detached before
    // the window's deletion runs, or the pointer held by the utilities would lead to a destroyed
    // object.
    EXPECT_EQ(utils->Symbols()->parent(), nullptr);
    OpenDropDown(form->DropDown("acSymbols"));
    EXPECT_EQ(form->DropDown("acSymbols")->findChild<TframSymbols*>(), utils->Symbols());
}

TEST_F(RichTextEditorWindow, TableGridInsertsATableOfTheHoveredSize)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTextEdit* view = FocusedView(form);
    ASSERT_NE(view, nullptr);
    // Only frames directly under the root are looked at, so a table nested in a cell of another
    // table would not be counted.
    auto tables = [view] {
        QList<QTextTable*> found;
        for (QTextFrame* f : view->document()->rootFrame()->childFrames())
            if (auto* t = qobject_cast<QTextTable*>(f))
                found << t;
        return found;
    };
    QMenu* menu = form->DropDown("acTable");
    TPvJTableSizeGrid* grid = form->TableGrid();
    ASSERT_NE(grid, nullptr);
    OpenDropDown(menu);
    EXPECT_EQ(grid->Caption(), "Insert Table");
    // A click before the mouse moved over the grid inserts nothing.
    SendMouse(grid, QEvent::MouseButtonPress, grid->CellCenter(2, 2));
    SendMouse(grid, QEvent::MouseButtonRelease, grid->CellCenter(2, 2));
    EXPECT_TRUE(tables().isEmpty());

    // Columns and rows count from 0, the caption from 1 with the columns first. Cell (3, 2) gives
    // "4 x 3 Table", and the inserted table has 3 rows and 4 columns.
    struct Case {
        int column, row;
        const char* caption;
    } cases[] = {{3, 2, "4 x 3 Table"}, {0, 0, "1 x 1 Table"}, {9, 7, "10 x 8 Table"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The drop-down is opened again for each case. Opening must reset the caption and the
        // tracking, or the size of the case before would still be showing.
        OpenDropDown(menu);
        EXPECT_EQ(grid->Caption(), "Insert Table") << "opening starts over";
        SendMouse(grid, QEvent::MouseMove, grid->CellCenter(c.column, c.row));
        EXPECT_EQ(grid->Caption(), c.caption);
        // Leaving above or left of the grid stops tracking: a click then inserts nothing.
        SendMouse(grid, QEvent::MouseMove, QPoint(-3, 5));
        EXPECT_FALSE(grid->Tracking());
        SendMouse(grid, QEvent::MouseButtonRelease, QPoint(-3, 5));
        EXPECT_TRUE(menu->isVisible());
        SendMouse(grid, QEvent::MouseMove, grid->CellCenter(c.column, c.row));
        // The number is taken after the failed click outside, so the comparison below covers just
        // the one valid click.
        const int before = int(tables().size());
        SendMouse(grid, QEvent::MouseButtonPress, grid->CellCenter(c.column, c.row));
        SendMouse(grid, QEvent::MouseButtonRelease, grid->CellCenter(c.column, c.row));
        EXPECT_FALSE(menu->isVisible());
        const QList<QTextTable*> now = tables();
        ASSERT_EQ(now.size(), before + 1);
        EXPECT_EQ(now.last()->rows(), c.row + 1);
        EXPECT_EQ(now.last()->columns(), c.column + 1);
        // After the insertion the caret moves to the end of the document. The next table then
        // follows the last one; inserted in a cell, it would be nested and the count of root
        // tables would not grow.
        QTextCursor end(view->document());
        end.movePosition(QTextCursor::End);
        view->setTextCursor(end);
    }
}

TEST_F(RichTextEditorWindow, ColourGalleriesApplyThePickedColour)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTextEdit* view = FocusedView(form);
    ASSERT_NE(view, nullptr);
    // The kinds are 0 for the text, 1 for the highlight and 2 for the fill. Colours are numbers
    // with red in the lowest byte, so 0xFFFF is full red and full green, which is yellow. The fill
    // starts with no colour.
    EXPECT_EQ(form->CurrentColor(0), 0u);
    EXPECT_EQ(form->CurrentColor(1), 0xFFFFu);
    EXPECT_EQ(form->CurrentColor(2), TColorPickerController::kNoColor);
    QTest::keyClicks(view, "tint");
    form->Action("acSelectAll")->trigger();
    QApplication::processEvents();

    struct Case {
        const char* action;
        int kind;
        int item; // palette item
        std::uint32_t color;
    } cases[] = {{"acChangeFontColor", 0, 16, 0x0000FF}, {"acChangeHighlight", 1, 13, 0xFF0000}};
    // The colours in the table follow the same byte order: 0x0000FF is checked below as
    // QColor(255, 0, 0), and 0xFF0000 as QColor(0, 0, 255).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        QMenu* menu = form->DropDown(c.action);
        OpenDropDown(menu);
        TColorPickerController* picker = form->ColorPicker(c.kind);
        ASSERT_NE(picker, nullptr);
        // The palette is indexed directly on the next line, so its length is checked against the
        // item first.
        ASSERT_GT(picker->PaletteItems().size(), c.item);
        picker->PaletteItems()[c.item]->click();
        QApplication::processEvents();
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(form->CurrentColor(c.kind), c.color);
    }
    QTextCursor at(view->document());
    // A cursor reports the format of the character before it. Position 2 in "tint" therefore
    // describes the "i", well inside the selected text.
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(at.charFormat().background().color(), QColor(0, 0, 255));

    // The button itself applies the current colour again: back to black, then red from the button.
    form->Action("acSelectAll")->trigger();
    // The colour is set through the task and not through the gallery, so the text turns black
    // while the button is expected to keep red as its current colour.
    form->Task()->SetTextColor(0);
    QTextCursor again(view->document());
    again.setPosition(2);
    ASSERT_EQ(again.charFormat().foreground().color(), QColor(0, 0, 0));
    ASSERT_TRUE(form->Action("acChangeFontColor")->isEnabled());
    form->Action("acChangeFontColor")->trigger();
    again.setPosition(2);
    EXPECT_EQ(again.charFormat().foreground().color(), QColor(255, 0, 0));

    // Fill colour colours the paragraph.
    OpenDropDown(form->DropDown("acFillColor"));
    // Item 16 is the same red as in the text colour gallery, but kind 2 puts it on the block
    // format. It is therefore read from the block and not from a character.
    form->ColorPicker(2)->PaletteItems()[16]->click();
    QApplication::processEvents();
    EXPECT_EQ(view->document()->firstBlock().blockFormat().background().color(), QColor(255, 0, 0));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RichTextEditorWindow, WindowIconTellsNewFromStoredEntries)
{
    pvtest::TempFolder folder;
    auto ambrel = std::make_unique<TPvAmbrel>(folder.file("AppOption.ini"));
    PvAmbrel = ambrel.get();
    // A shared_ptr runs its deleter even when it holds a null pointer. It is declared after ambrel
    // and so destroyed before it, which clears the global while the object still exists, also when
    // an assertion leaves the test early.
    const std::shared_ptr<void> unset(nullptr, [](void*) { PvAmbrel = nullptr; });
    const QByteArray newIcon = utils->WindowIcon(0), storedIcon = utils->WindowIcon(2);
    ASSERT_FALSE(newIcon.isEmpty());
    // If both icons were the same picture, the comparisons below could not tell a new entry from a
    // stored one.
    ASSERT_NE(newIcon, storedIcon);
    auto pictureOf = [](const QByteArray& bytes) {
        QPixmap p;
        p.loadFromData(bytes);
        return p.toImage();
    };
    // Two images are equal only if size, format and pixels agree. The window's icon is therefore
    // drawn in the size of the expected picture and converted to its format first.
    auto iconOf = [](QWidget* w, const QImage& like) {
        return w->windowIcon().pixmap(like.size()).toImage().convertToFormat(like.format());
    };
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    const QImage fresh = pictureOf(newIcon);
    EXPECT_EQ(iconOf(form, fresh), fresh);
    form->TitleEdit()->setText(QStringLiteral("Iconic"));
    ASSERT_TRUE(form->SaveArticle());
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    const std::int32_t id = p->GetArticleId();
    p = {};
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The icon is checked on a window opened from the store, since the first window was opened for
    // a new entry.
    utils->OpenArticle(id);
    form = LastWindow();
    ASSERT_NE(form, nullptr);
    const QImage stored = pictureOf(storedIcon);
    EXPECT_EQ(iconOf(form, stored), stored);
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(RichTextEditorWindow, RecentEntriesOpenOnADoubleClickOnARowOnly)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->TitleEdit()->setText(QStringLiteral("Recently"));
    ASSERT_TRUE(form->SaveArticle());
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    const std::int32_t id = p->GetArticleId();
    p = {};
    form->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The article data's recent list as the program hands it over.
    auto table = pv::DataTable::create({pv::DataField(QStringLiteral("PQZJAR_ID"), pv::FieldType::LargeInt),
                                        pv::DataField(QStringLiteral("PQZJAR_ARTICLE_TITLE"), pv::FieldType::WideString, 255),
                                        pv::DataField(QStringLiteral("LastModifiedDateTime"), pv::FieldType::DateTime)});
    // The row carries the id of the entry just saved, so a double-click on it has a real entry to
    // open.
    table->appendRow({pv::DataValue(qint64(id)), pv::DataValue(QStringLiteral("Recently")), pv::DataValue(pv::Now())});
    pv::DataCursor source(table);
    // The callback hands out a cursor that lives in this test, so the source is cleared again at
    // the end of it.
    TframRecentArticle::SetSource([&source] { return &source; });

    utils->NewArticle();
    TfrmPvJRichTextEditor* host = LastWindow();
    ASSERT_NE(host, nullptr);
    TframRecentArticle* recent = host->RecentArticles();
    ASSERT_NE(recent, nullptr);
    QTableView* grid = recent->Grid();
    ASSERT_NE(grid->model(), nullptr);
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Title");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Last Modified");
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "Recently");
    host->Bar()->showBackstage();
    // The list is a pane of the backstage view. It has to be on screen before its rows have
    // positions that the mouse can hit.
    host->Bar()->backstage()->showPane(recent);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    QApplication::processEvents();
    // Only visible editor windows are counted, so one that is closed but not yet deleted does not
    // disturb the numbers.
    auto windows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TfrmPvJRichTextEditor*>(w) && w->isVisible())
                ++n;
        return n;
    };
    ASSERT_EQ(windows(), 1);
    // The header and the empty area below the rows open nothing.
    QHeaderView* header = grid->horizontalHeader();
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(20, header->height() / 2));
    // The point is 5 pixels above the lower edge of the list. With a single row at the top, that
    // is empty space.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, grid->viewport()->height() - 5));
    EXPECT_EQ(windows(), 1);
    // A row opens its entry; a second time brings the same window to the front.
    ASSERT_TRUE(grid->isVisible());
    const QPoint row = grid->visualRect(grid->model()->index(0, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row);
    EXPECT_EQ(windows(), 2);
    TfrmPvJRichTextEditor* opened = WindowBesides(host);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->TitleEdit()->text(), "Recently");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row);
    // The entry already has a window, so the count stays at 2: the host and the one window opened
    // from the list.
    EXPECT_EQ(windows(), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    host->Bar()->hideBackstage();
    TframRecentArticle::SetSource({});
}

TEST_F(RichTextEditorWindow, VideoCommandInsertsTheRecognisedVideo)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTextEdit* view = FocusedView(form);
    ASSERT_NE(view, nullptr);
    // The flag starts cleared, so that the cancelled wizard can be shown to leave it alone and the
    // finished one to set it.
    form->SetModified(false);
    ASSERT_TRUE(form->CommandState().EditorActive());
    ASSERT_TRUE(form->Action("acVideo")->isEnabled());
    // Cancelled: nothing.
    uitest::whenModal([](QWidget* w) {
        auto* wizard = qobject_cast<TfrmPvJWizardInsertVideo*>(w);
        ASSERT_NE(wizard, nullptr);
        wizard->acCancel->trigger();
    });
    // The wizard is modal, so the trigger returns only after it has closed. The callback that
    // drives it must therefore be registered beforehand.
    form->Action("acVideo")->trigger();
    EXPECT_FALSE(view->document()->toPlainText().contains(QChar::ObjectReplacementCharacter));
    EXPECT_FALSE(form->IsModified());
    // The wizard took the focus: back into the entry.
    ASSERT_EQ(FocusedView(form), view);
    ASSERT_TRUE(form->Action("acVideo")->isEnabled());

    uitest::whenModal([](QWidget* w) {
        auto* wizard = qobject_cast<TfrmPvJWizardInsertVideo*>(w);
        ASSERT_NE(wizard, nullptr);
        // isHidden() reports the control's own hidden flag. It would not be true merely because
        // some parent is not on screen.
        EXPECT_TRUE(wizard->cxrbEmbedSource->isHidden()) << "a rich-text entry takes no embed HTML";
        wizard->cxtedVideoURL->setText(QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk"));
        wizard->cxsedWidth->setValue(320);
        wizard->acNext->trigger();
    });
    form->Action("acVideo")->trigger();
    QTextCursor at(view->document());
    const int place = view->document()->toPlainText().indexOf(QChar::ObjectReplacementCharacter);
    ASSERT_GE(place, 0) << messages.join('\n').toStdString();
    // The cursor has to stand behind the object to report its format: an object at index 0 is read
    // from position 1. The width of 320 set in the wizard is then found on the inserted picture.
    at.setPosition(place + 1);
    EXPECT_EQ(at.charFormat().toImageFormat().width(), 320);
    EXPECT_TRUE(form->IsModified());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RichTextEditorWindow, OptionsCommandOpensTheEntryPage)
{
    // The page is registered by the test with its three callbacks. The casts in Load and Save rely
    // on Create having made a TframArticle.
    TPvJOptionPageDef page;
    page.PageId = 2;
    page.Create = [](TfrmPvQjOptions&, QWidget* parent) -> QWidget* { return new TframArticle(parent); };
    page.Load = [](QWidget* frame) { static_cast<TframArticle*>(frame)->LoadOptions(); };
    page.Save = [](QWidget* frame) { return static_cast<TframArticle*>(frame)->SaveOptions(); };
    PvJRegisterOptionPage(page);
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    // Both variables start with values that fail the checks below, so a dialog that never opened
    // cannot pass for one that showed the page.
    int focused = -1;
    bool shown = false;
    uitest::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TfrmPvQjOptions*>(w);
        ASSERT_NE(dialog, nullptr);
        focused = dialog->FocusedNodeId();
        auto* frame = dialog->findChild<TframArticle*>();
        shown = frame && frame->isVisibleTo(dialog);
        dialog->acCancel->trigger();
    });
    form->Action("acArticleOption")->trigger();
    EXPECT_EQ(focused, 2);
    EXPECT_TRUE(shown);
    // The registered pages are shared by the whole program, so the list is emptied again for the
    // tests that follow.
    PvJClearOptionPages();
}

namespace {

using edwintest::OptionsOfDatabase;

// The arguments of one call to the publishing service, kept so that they can be compared after
// ShareArticle has returned. Its std::uint8_t argument is not recorded.
struct PublishCall {
    std::int32_t articleId;
    bool interactive;
    QList<std::int32_t> targets;
    bool publish;
    QString title;
};

} // namespace

TEST_F(RichTextEditorWindow, WindowFitsAScreenOf1280By800)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    // The widest ribbon tab decides the window's least width; the frame takes a little more.
    EXPECT_LE(form->minimumSizeHint().width(), 1260);
    EXPECT_LE(form->minimumSizeHint().height(), 760);
    // The tabs are also measured one by one, so that a failure names the tab that has grown too
    // wide.
    for (pv::CommandBarTab* tab : form->Bar()->tabs())
        EXPECT_LE(tab->minimumSizeHint().width(), 1260) << tab->caption().toStdString();
    form->resize(1260, 760);
    QApplication::processEvents();
    // Qt does not make a window smaller than its minimum size. If the contents needed more, the
    // width would come out above 1260.
    EXPECT_EQ(form->width(), 1260);
    // The title box lies inside the window with room to type.
    const QRect title(form->TitleEdit()->mapTo(form, QPoint(0, 0)), form->TitleEdit()->size());
    // The title box sits inside nested widgets, so its corner is first mapped to the window's
    // coordinates and then compared with the window's own rectangle.
    EXPECT_TRUE(form->rect().contains(title)) << title.right();
    EXPECT_GT(form->TitleEdit()->width(), 300);
}

TEST_F(RichTextEditorWindow, SharingChecksTheLockAsksToSaveAndHandsTheEntryOver)
{
    OptionsOfDatabase db(file.path(), *utils);
    const QString unavailable = "Sharing is not available yet: no blog publishing service is installed.";
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    // Without a publishing service the command is off and says why.
    EXPECT_FALSE(form->Action("acPublish")->isEnabled());
    EXPECT_EQ(form->Action("acPublish")->toolTip(), unavailable);
    // The direct call is refused in the same way as the command, so a caller that does not look at
    // the button's state still gets the message.
    EXPECT_FALSE(form->ShareArticle(false, 0));
    EXPECT_EQ(messages, QStringList{unavailable});
    messages.clear();
    form->CloseFromApplication();
    uitest::flushDeletes();

    QList<PublishCall> calls;
    const bool started = true;
    // The services are shared by the windows, so they are set before the next window is made. The
    // lambda holds form by reference, and the owner is therefore compared with the window that is
    // current when the call comes.
    TfrmPvJRichTextEditor::ShareServices().PublishArticle = [&](QWidget* owner, std::int32_t id, bool interactive,
                                                               const QList<std::int32_t>& targets, bool publish,
                                                               std::uint8_t, const QString& title) {
        EXPECT_EQ(owner, form);
        calls.append({id, interactive, targets, publish, title});
        return started;
    };
    utils->NewArticle();
    form = LastWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->Action("acPublish")->isEnabled());
    form->TitleEdit()->setText(QStringLiteral("Shared"));

    // Locked: the warning, nothing saved or handed over.
    form->Action("acLock")->setChecked(true);
    // The entry is new as well as locked, yet only the lock warning appears. The lock is checked
    // before the question about saving.
    EXPECT_FALSE(form->ShareArticle(false, 0));
    EXPECT_EQ(messages, QStringList{"This entry has already been locked. In order to post it, you have to unlock it first."});
    form->Action("acLock")->setChecked(false);

    // A new entry asks first; No saves nothing, shares nothing and leaves the option alone.
    const QString question = "You need to save this entry before sharing it. Do you want to save and share it now?";
    QList<bool> offeredCheck;
    // Besides the text, this handler notes whether the right check box was offered, and it ticks
    // the box on each question. The option must still stay off when the answer is No.
    pv::setMessageService([&](TPvJMessageRequest& r) {
        messages << r.Text;
        offeredCheck << (r.CheckText == "Always save before sharing");
        r.Checked = true;
        return answer;
    });
    messages.clear();
    answer = kMrNo;
    EXPECT_FALSE(form->ShareArticle(false, 0));
    EXPECT_EQ(messages, QStringList{question});
    EXPECT_EQ(offeredCheck, QList<bool>{true});
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    EXPECT_TRUE(p->IsNew());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(db.Bool("PUB_SAVE_NO_ASK"));

    // Yes with the box ticked saves, stores the option and hands the entry over; the archive shows.
    messages.clear();
    answer = kMrYes;
    EXPECT_TRUE(form->ShareArticle(false, 0));
    EXPECT_EQ(messages, QStringList{question});
    // p still refers to the entry of this window, so it shows the change from new to stored
    // without being fetched again.
    EXPECT_FALSE(p->IsNew());
    EXPECT_FALSE(form->IsModified());
    EXPECT_TRUE(db.Bool("PUB_SAVE_NO_ASK"));
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].articleId, p->GetArticleId());
    EXPECT_TRUE(calls[0].interactive);
    EXPECT_TRUE(calls[0].targets.isEmpty());
    EXPECT_TRUE(calls[0].publish);
    EXPECT_EQ(calls[0].title, "Shared");
    EXPECT_EQ(form->InformationPane()->currentIndex(), 4);

    // Table of the later shares: the option now saves without a question; a stored, unchanged entry
    // goes straight over; a draft is handed over unpublished; one blog gets only that blog.
    struct Case {
        const char* name;
        bool modify, draft, toOneBlog;
        QList<std::int32_t> targets;
        bool publish, saved;
    };
    // The rows depend on their order. "draft" ticks the draft flag, which modifies the entry and
    // so makes it save. "one blog" finds the flag already ticked, so nothing is saved, and
    // publishing to a single blog goes out as published even for a draft.
    const Case cases[] = {{"modified", true, false, false, {}, true, true},
                          {"unchanged", false, false, false, {}, true, false},
                          {"draft", false, true, false, {}, false, true},
                          {"one blog", false, true, true, {12}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        calls.clear();
        if (c.modify)
            form->Task()->InsertText(QStringLiteral(" more"), false);
        // The flag is touched only where it differs, as setting it counts as a change. The
        // expected state of IsModified on the next line relies on that.
        if (form->Action("acDraft")->isChecked() != c.draft)
            form->Action("acDraft")->setChecked(c.draft);
        EXPECT_EQ(form->IsModified(), c.saved);
        EXPECT_TRUE(form->ShareArticle(c.toOneBlog, 12));
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_FALSE(form->IsModified());
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].targets, c.targets);
        EXPECT_EQ(calls[0].publish, c.publish);
        // A share to one named blog goes over without interaction, while the general share leaves
        // the choice to the user and passes no targets.
        EXPECT_EQ(calls[0].interactive, !c.toOneBlog);
    }

    // With the community journal configured, a missing account only offers the set-up.
    int offered = 0;
    calls.clear();
    TfrmPvJRichTextEditor::ShareServices().CommunityAccountExists = [] { return false; };
    TfrmPvJRichTextEditor::ShareServices().AskSetUpCommunityAccount = [&](QWidget*) { ++offered; };
    // The missing account ends the share before the publishing service is called, so the set-up is
    // offered once and the list of calls stays empty.
    EXPECT_FALSE(form->ShareArticle(false, 0));
    EXPECT_EQ(offered, 1);
    EXPECT_TRUE(calls.isEmpty());
    // The callbacks refer to variables of this test, so they are removed before it ends. The
    // message handler is replaced below for the same reason.
    TfrmPvJRichTextEditor::ShareServices() = {};
    pv::setMessageService([this](TPvJMessageRequest& r) {
        messages << r.Text;
        return answer;
    });
}

TEST_F(RichTextEditorWindow, LastPublishJobEndingClosesTheWindowWhenTheOptionSaysSo)
{
    pvtest::TempFolder settings;
    TPvQjFileStorage storage(settings.path());
    PvQjFileStorage = &storage;
    for (const int option : {0, 1}) {
        SCOPED_TRACE(option);
        // The option is written before the window opens, in the settings file that the global
        // storage points to.
        TPvQjFileDataUtilsAppOptions(storage.FilePath(1)).SetCloseEditorAfterPublish(std::uint8_t(option));
        utils->NewArticle();
        // The window may be deleted within the loop. A QPointer becomes null when that happens, so
        // it can still be asked afterwards.
        QPointer<TfrmPvJRichTextEditor> form = LastWindow();
        ASSERT_NE(form, nullptr);
        auto* progress = form->findChild<QProgressBar*>("pbProgress");
        ASSERT_NE(progress, nullptr);
        // A count of 0 at binding closes nothing.
        form->PublishJobsChanged(0);
        uitest::flushDeletes();
        ASSERT_TRUE(form && form->isVisible());
        form->PublishJobsChanged(2);
        EXPECT_TRUE(progress->isVisible());
        form->PublishJobsChanged(1);
        form->PublishJobsChanged(0);
        EXPECT_FALSE(progress->isVisible());
        uitest::flushDeletes();
        // With option 1 the window must be gone or hidden, and with option 0 it must still be
        // visible. One comparison covers both runs of the loop.
        EXPECT_EQ(form.isNull() || !form->isVisible(), option == 1);
        if (form)
            form->CloseFromApplication();
        uitest::flushDeletes();
    }
    PvQjFileStorage = nullptr;
}

TEST_F(RichTextEditorWindow, PrintAndQuickPrintAskToSaveAndPrintTheStoredEntryToPdf)
{
    OptionsOfDatabase db(file.path(), *utils);
    pvtest::TempFolder pdfDir;
    // Settings and output are redirected to a temporary folder and the PDF printer is chosen, so
    // printing leaves files that the test can read.
    TPvQjPrinterProvider::SetSettingsFile(pdfDir.file(QStringLiteral("AppOption.ini")));
    TPvQjPrinterProvider::SetPdfFolder(pdfDir.file(QStringLiteral("out")));
    TPvQjPrinterProvider::SetCurrentPrinterName(TPvQjPrinterProvider::PdfPrinterName());
    QWidget host;
    pv::IntfPtr<TPvQjRVEditor> printer = pvtest::NewPrintEditor(&host);
    auto queue = std::make_unique<TPvJThreadPrint>();
    queue->SetArticleTask(std::make_shared<TPvJDBPrintArticleTask>(
        [&db] {
            // The queue is given a function that makes its own task. Each one is signed in to the
            // same database, so it prints the stored entry and not the text in the window.
            auto task = pvtest::newDBTask();
            EXPECT_TRUE(task->Authenticate(db.data->DBAuthenticateToken));
            return task;
        },
        printer));
    PvJThreadPrint = queue.get();
    auto drain = [&] {
        // Work on the queue goes on while the test waits, so events are handled in slices of at
        // most 20 ms. One more pass after the end takes in what was posted last.
        while (queue->IsWorking())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    };
    const auto pdf = [&](const QString& title) { return pdfDir.file(QStringLiteral("out/%1.pdf").arg(title)); };

    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->Task()->InsertText(QStringLiteral("Printed words"), false);

    // A new entry without a title: the question, then the empty-title message; nothing printed.
    form->TitleEdit()->clear();
    const QString question = "You need to save this entry before printing it. Do you want to save and print it now?";
    bool tick = false;
    pv::setMessageService([&](TPvJMessageRequest& r) {
        messages << r.Text;
        // The box is ticked only when the test wants it and the question offers exactly this text.
        // A question with another check box would leave the option unset.
        r.Checked = tick && r.CheckText == "Always save before printing";
        return answer;
    });
    answer = kMrYes;
    EXPECT_FALSE(form->PrintArticle(true));
    // The order shows the path: the user is asked, Yes starts the save, and the save stops at the
    // missing title before anything is printed.
    EXPECT_EQ(messages, (QStringList{question, pvew::kMissingTitleMessage}));
    EXPECT_FALSE(db.Bool("PRINT_SAVE_NO_ASK"));
    messages.clear();

    // No: nothing saved, nothing printed.
    form->TitleEdit()->setText(QStringLiteral("Quick"));
    answer = kMrNo;
    EXPECT_FALSE(form->PrintArticle(true));
    EXPECT_EQ(messages, QStringList{question});
    // The queue is emptied before looking for the file, so a job started by mistake would have had
    // the time to write it.
    drain();
    EXPECT_FALSE(QFile::exists(pdf("Quick")));

    // Quick Print, Yes with the box ticked: saved, the option stored, the entry printed as stored.
    messages.clear();
    answer = kMrYes;
    tick = true;
    form->Action("acQuickPrint")->trigger();
    drain();
    // Asked once, answered Yes with the tick. The option stored by this is what lets the next
    // print go without a question.
    EXPECT_EQ(messages, QStringList{question});
    EXPECT_FALSE(form->IsModified());
    EXPECT_TRUE(db.Bool("PRINT_SAVE_NO_ASK"));
    ASSERT_TRUE(QFile::exists(pdf("Quick")));
    EXPECT_TRUE(pvtest::PdfPages(pdf("Quick")).join('\n').contains("Printed words"));

    // Print goes through the set-up; a modified entry is now saved without a question first.
    messages.clear();
    form->TitleEdit()->setText(QStringLiteral("Full"));
    // The set-up is modal, so its answer is registered before the command is triggered.
    uitest::whenModal([](QWidget* w) {
        auto* wizard = dynamic_cast<TfrmPvJWizardPrintSetup*>(w);
        ASSERT_NE(wizard, nullptr);
        wizard->acNext->trigger();
    });
    form->Action("acPrint")->trigger();
    drain();
    uitest::flushDeletes();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_FALSE(form->IsModified());
    // The file is named after the title, and "Full" was only typed before this print. Its presence
    // shows that the entry was saved before it was handed to the queue.
    ASSERT_TRUE(QFile::exists(pdf("Full")));
    EXPECT_TRUE(pvtest::PdfPages(pdf("Full")).join('\n').contains("Printed words"));

    // Without the print queue the command says so.
    PvJThreadPrint = nullptr;
    messages.clear();
    EXPECT_FALSE(form->PrintArticle(true));
    EXPECT_EQ(messages, QStringList{"Printing is not available."});
    form->CloseFromApplication();
    uitest::flushDeletes();
    queue.reset();
    TPvQjPrinterProvider::SetSettingsFile(QString());
    pv::setMessageService([this](TPvJMessageRequest& r) {
        messages << r.Text;
        return answer;
    });
}

TEST_F(RichTextEditorWindow, TitleBarSearchOpensSearchTabsAndClosingTheLastHidesTheStrip)
{
    // A small server on this machine answers the search, and the host source below directs the
    // browser to it.
    pvtest::PythonPeer server{pvtest::programPath(PV_TEST_SOURCE_DIR "/browser_frames_server.py")};
    ASSERT_TRUE(server.started()) << server.errorText().toStdString();
    LoadServiceLibrary(QStringLiteral("PvLkHTMLEditor"));
    PvJSetWebSearchHostSource([&] { return server.baseUrl(); });
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTabWidget* pages = form->ArticleSearchPages();
    TframWebSearchTextBox* box = form->SearchBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(pages->tabBar()->isVisible());

    // Blanks open nothing; a word opens a tab after the entry's page, captioned with it.
    box->SetText(QStringLiteral("   "));
    QTest::keyClick(box->cxteText, Qt::Key_Return);
    // The entry's own page is always counted, so 1 means that no search tab was opened.
    EXPECT_EQ(pages->count(), 1);
    box->SetText(QStringLiteral("lighthouse"));
    QTest::keyClick(box->cxteText, Qt::Key_Return);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(pages->tabText(1), "lighthouse");
    // This asks whether the strip would show if the window did, so the result does not depend on
    // the window being on screen.
    EXPECT_TRUE(pages->tabBar()->isVisibleTo(form));
    auto* browser = qobject_cast<TframSearchBrowser*>(pages->widget(1));
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->Keyword(), "lighthouse");
    EXPECT_TRUE(browser->cxteAddress->text().startsWith(server.baseUrl() + "/pv_search.php?q=lighthouse"));
    // Loading runs through the event loop, so the test waits for it, for up to 60 seconds. Only
    // then would an error have been reported in the messages.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser->Loading(); }, 60000));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // The tab's own close button closes it; with only the entry's page left the strip hides.
    QTest::mouseClick(browser->btnClose, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(pages->count(), 1);
    EXPECT_FALSE(pages->tabBar()->isVisibleTo(form));
    EXPECT_EQ(pages->currentIndex(), 0);
    // The callback refers to the server of this test, which is stopped when the test ends.
    PvJSetWebSearchHostSource({});
}

TEST_F(RichTextEditorWindow, HtmlEntryPreviewShowsTheBuiltInPageUntilBlogTemplatesExist)
{
    pv::IntfPtr<IPvQjArticleTaskUI> task;
    // The helper opens the window and also fills task, through which the entry's properties are
    // read below.
    auto* form = NewMarkupWindow(task);
    ASSERT_TRUE(form);
    // Entry, template preview and source: the header tabs show.
    ASSERT_TRUE(form->ModeTabs()->isVisibleTo(form));
    ASSERT_EQ(form->ModeTabs()->count(), 3);
    auto* strip = form->findChild<QWidget*>("pnlTemplate");
    auto* templates = form->findChild<QComboBox*>("cbTemplate");
    ASSERT_TRUE(strip && templates);
    EXPECT_FALSE(strip->isVisibleTo(form));

    // Mode 3 is the preview and mode 1 the entry. Switching exchanges the controls above the text:
    // the template strip replaces the title box, and going back restores it.
    form->ActivateEditMode(3);
    EXPECT_EQ(form->ActiveMode(), 3);
    EXPECT_TRUE(strip->isVisibleTo(form));
    EXPECT_FALSE(form->TitleEdit()->isVisibleTo(form));
    EXPECT_EQ(templates->currentText(), "(Built-in page)");
    EXPECT_FALSE(templates->isEnabled());
    EXPECT_EQ(templates->toolTip(), "No blog templates are available yet.");
    // The preview was built from the title as typed.
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    // The entry has not been saved. The title can only be in the properties because switching to
    // the preview carried it over from the box.
    EXPECT_EQ(p->GetTitle(), "Markup");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    form->ActivateEditMode(1);
    EXPECT_TRUE(form->TitleEdit()->isVisibleTo(form));
    form->SetModified(false);
    form->CloseFromApplication();
    uitest::flushDeletes();
}

TEST_F(RichTextEditorWindow, HtmlEntryPreviewAppliesTheChosenBlogTemplateOrKeepsThePreviousOne)
{
    OptionsOfDatabase db(file.path(), *utils);
    // Several globals are pointed at objects of this test. The old database pointer is kept so
    // that it can be put back at the end, and the others are set to null there.
    TdmQessikDB* const previousDb = dmQessikDB;
    dmQessikDB = db.data.get();
    TPvJAppPathController paths(QStringLiteral("PvJotara"));
    PvJAppPathController = &paths;
    // One account, 601, with two blogs: 701 has a template hash, and 702 has none and so counts as
    // not downloaded.
    db.data->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                    "values (601, 'Travel', 'me', 7, '')"));
    db.data->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE, "
                                    "PQZJBL_BLOG_TEMPLATE_HASH) values (701, 'Roads', 'x', 601, 1, 'f00d')"));
    db.data->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                    "values (702, 'Rivers', 'x', 601, 1)"));
    db.data->Commit();
    // Each blog has its template in a folder named after its id. The same helper serves the set-up
    // for 701 and later the simulated download for 702.
    const auto writeTemplate = [&](int blogId) {
        QDir(paths.GetBlogTemplatePath()).mkpath(QString::number(blogId));
        return pvtest::writeFile(paths.GetBlogTemplatePath() + QString::number(blogId) + "/index.htm",
                                 "<html><body><h1>{[pv_title]}</h1>{[pv_content]}</body></html>");
    };
    ASSERT_TRUE(writeTemplate(701));
    TdmMyArticle blogs;
    dmMyArticle = &blogs;
    blogs.Load();
    // Stored before the window is made, because the window reads its starting template from this
    // option.
    db.options->SetIntOption(QStringLiteral("DEF_TEMPLATE"), 701);
    const auto lastTemplate = [&] {
        int id = 0;
        // A missing option reads as -1, which differs from the ids used here and from the -5 of
        // the template node.
        db.options->GetIntOption(QStringLiteral("DEF_TEMPLATE"), id, -1);
        return id;
    };

    pv::IntfPtr<IPvQjArticleTaskUI> task;
    auto* form = NewMarkupWindow(task);
    ASSERT_TRUE(form);
    // The box starts on the template applied last.
    auto* box = form->findChild<TPvcxPopupEdit*>("cbTemplate");
    auto* tree = form->findChild<TframSelectBlogListTree*>("framSelectBlogListTree");
    ASSERT_TRUE(box && tree);
    EXPECT_EQ(box->text(), "Roads");
    form->ActivateEditMode(3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(lastTemplate(), 701);

    // Choosing a blog without a downloaded template asks; declined or not downloadable, Roads stays.
    const QString question = "Blog template of \"Rivers\" has not been downloaded yet, do you want to download it now?";
    // Chooses a blog the way a user does: open the drop-down, move to the node, confirm with
    // Return. Moving to the node alone decides nothing, as the last step of this test shows.
    const auto choose = [&](int id) {
        box->DropDown();
        EXPECT_TRUE(box->DroppedDown());
        ASSERT_TRUE(tree->LocateBlogList(id));
        QTest::keyClick(tree->tvBlogList, Qt::Key_Return);
        EXPECT_FALSE(box->DroppedDown());
    };
    struct Declined {
        int answer;
        QStringList messages;
    };
    // Yes leads to a second message, because no downloader has been set yet. In both cases the
    // template must stay as it was.
    const Declined declined[] = {
        {kMrNo, {question}},
        {kMrYes, {question, "Blog templates are downloaded by the blog account wizard, which is not available in this version."}},
    };
    for (const Declined& d : declined) {
        SCOPED_TRACE(d.answer);
        messages.clear();
        answer = d.answer;
        choose(702);
        EXPECT_EQ(messages, d.messages);
        EXPECT_EQ(box->text(), "Roads");
        // The focus in the tree had already moved to 702 for the choice. It has to go back to 701,
        // or the tree and the box would disagree.
        EXPECT_EQ(tree->GetFocusedId(), 701);
        EXPECT_EQ(lastTemplate(), 701);
    }

    // A download that completes applies the template at once.
    messages.clear();
    answer = kMrYes;
    QList<int> asked;
    // This stands in for the download wizard. It does what the window relies on afterwards: it
    // stores a hash for the blog, writes the template file and reports the result.
    PvJSetBlogTemplateDownloader([&](QWidget* owner, int accountId, int blogId) {
        EXPECT_EQ(owner, form);
        asked << accountId << blogId;
        db.data->Execute(QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_BLOG_TEMPLATE_HASH = 'beef' where PQZJBL_ID = ?"), {blogId});
        db.data->Commit();
        return writeTemplate(blogId) ? mrOk : mrCancel;
    });
    choose(702);
    PvJSetBlogTemplateDownloader({});
    // Only the blog was chosen in the tree. The account id 601 was found from the blog's row and
    // passed along with it.
    EXPECT_EQ(asked, (QList<int>{601, 702}));
    EXPECT_EQ(messages, QStringList{question});
    EXPECT_EQ(box->text(), "Rivers");
    EXPECT_EQ(lastTemplate(), 702);

    // The template node gives the built-in page; closing the drop-down without choosing keeps it.
    messages.clear();
    choose(-5);
    EXPECT_EQ(box->text(), "Select Blog Template");
    EXPECT_EQ(lastTemplate(), -5);
    box->DropDown();
    ASSERT_TRUE(tree->LocateBlogList(701));
    // The drop-down closes without Return, so the node focused just before is given up and the
    // tree goes back to -5.
    box->CloseUp();
    EXPECT_EQ(tree->GetFocusedId(), -5);
    EXPECT_EQ(box->text(), "Select Blog Template");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    form->SetModified(false);
    form->CloseFromApplication();
    uitest::flushDeletes();
    dmMyArticle = nullptr;
    PvJAppPathController = nullptr;
    dmQessikDB = previousDb;
}

namespace {

// Returns the text of the first checked item. A missing menu gives "(no menu)" and a menu without
// a checked item an empty string, so a failed comparison tells the two apart.
QString CheckedItem(TfrmPvJRichTextEditor* form, const char* menuName)
{
    auto* menu = form->findChild<QMenu*>(QString::fromLatin1(menuName));
    if (!menu)
        return QStringLiteral("(no menu)");
    for (QAction* a : menu->actions())
        if (a->isChecked())
            return a->text();
    return {};
}

// Finds an item by its exact text in the menu with the given object name. The result is null when
// the menu or the item is missing.
QAction* MenuItem(TfrmPvJRichTextEditor* form, const char* menuName, const char* text)
{
    auto* menu = form->findChild<QMenu*>(QString::fromLatin1(menuName));
    if (menu)
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String(text))
                return a;
    return nullptr;
}

} // namespace

TEST_F(RichTextEditorWindow, DefaultPictureActionAndSearchServiceTravelBetweenWindows)
{
    OptionsOfDatabase db(file.path(), *utils);
    pvtest::TempFolder settings;
    TPvQjFileStorage storage(settings.path());
    PvQjFileStorage = &storage;
    TPvQjFileDataUtilsAppOptions appOptions(storage.FilePath(1));
    appOptions.SetDefaultInsertPicAction(3); // stored by an older version: from a photo tag too
    utils->NewArticle();
    TfrmPvJRichTextEditor* first = LastWindow();
    ASSERT_NE(first, nullptr);
    first->TitleEdit()->setText(QStringLiteral("First"));
    // The first entry is saved to get an id of its own, while the second stays new. The broadcast
    // further down needs that difference.
    ASSERT_TRUE(first->SaveArticle());
    utils->NewArticle();
    TfrmPvJRichTextEditor* second = WindowBesides(first);
    ASSERT_TRUE(second);
    for (TfrmPvJRichTextEditor* form : {first, second}) {
        // The stored 3 is read as 5, so an old setting still ends on the item for photo tags in
        // each window.
        EXPECT_EQ(form->DefaultInsertPictureAction(), 5);
        EXPECT_EQ(CheckedItem(form, "pmDefaultInsertPicture"), "From Photo Tag");
        EXPECT_EQ(CheckedItem(form, "pmDefaultSearchService"), "Google");
    }

    // A choice in one window is stored and marked in the other, a new entry's window included.
    QAction* fromWeb = MenuItem(first, "pmDefaultInsertPicture", "From Web");
    ASSERT_NE(fromWeb, nullptr);
    fromWeb->trigger();
    // The choice must reach the file as well as the windows: the file serves windows opened later,
    // the broadcast those already open.
    EXPECT_EQ(appOptions.GetDefaultInsertPicAction(), 2);
    for (TfrmPvJRichTextEditor* form : {first, second}) {
        EXPECT_EQ(form->DefaultInsertPictureAction(), 2);
        EXPECT_EQ(CheckedItem(form, "pmDefaultInsertPicture"), "From Web");
    }
    // The same in the other direction: a window whose entry has never been saved also passes its
    // choice on.
    MenuItem(second, "pmDefaultInsertPicture", "From Web Album")->trigger();
    EXPECT_EQ(first->DefaultInsertPictureAction(), 4);
    EXPECT_EQ(CheckedItem(first, "pmDefaultInsertPicture"), "From Web Album");
    // A broadcast from another window of the first entry leaves that entry's window alone.
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    first->Task()->GetProperties(p);
    // The message carries the id of the first entry, and its window takes that as coming from
    // itself and ignores it. The second window has a different id and takes over the 1.
    PvJBroadcastFormMessage(MSG_BROADCAST_DEFAULT_INSERT_PICTURE, p->GetArticleId(), 1);
    EXPECT_EQ(first->DefaultInsertPictureAction(), 4);
    EXPECT_EQ(second->DefaultInsertPictureAction(), 1);

    // The search service: stored as the database option, marked and taken by the title bar's box.
    MenuItem(second, "pmDefaultSearchService", "Wikipedia")->trigger();
    int stored = -1;
    db.options->GetIntOption(QStringLiteral("DEF_SEARCH_ENGINE"), stored, 0);
    // The service is stored by its number: Wikipedia is 1. The same number is then expected from
    // the windows and from their search boxes.
    EXPECT_EQ(stored, 1);
    for (TfrmPvJRichTextEditor* form : {first, second}) {
        EXPECT_EQ(form->DefaultSearchService(), 1);
        EXPECT_EQ(CheckedItem(form, "pmDefaultSearchService"), "Wikipedia");
        EXPECT_EQ(form->SearchBox()->SearchEngine(), 1);
    }
    // The engine items change only the box, not the default.
    first->findChild<QMenu*>("pmSearchEngine")->actions().first()->trigger();
    // The first engine item sets the box back to 0 while the stored default stays 1, so the two
    // values have to be kept separately.
    EXPECT_EQ(first->SearchBox()->SearchEngine(), 0);
    EXPECT_EQ(first->DefaultSearchService(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    PvQjFileStorage = nullptr;
}

TEST_F(RichTextEditorWindow, EntryCommandsStayEnabledWhileADropDownIsOpen)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QTextEdit* view = FocusedView(form);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(form->CommandState().EditorActive());
    const char* commands[] = {"acBold", "acAlignCenter", "acShowTableDialog", "acHyperlink"};
    for (const char* dropDown : {"acTable", "acChangeFontColor", "acChangeHighlight", "acSymbols", "acEmoticon", "acPicture"}) {
        SCOPED_TRACE(dropDown);
        QMenu* menu = form->DropDown(QString::fromLatin1(dropDown));
        OpenDropDown(menu);
        // The open menu is the active popup and takes the keyboard. This confirms that the
        // situation under test exists before the command states are checked.
        ASSERT_EQ(QApplication::activePopupWidget(), menu);
        EXPECT_TRUE(form->CommandState().EditorActive());
        for (const char* command : commands)
            EXPECT_TRUE(form->Action(QString::fromLatin1(command))->isEnabled()) << command;
        menu->close();
        // Closing gives the focus back through events. They have to run before the entry view
        // counts as active again.
        QApplication::processEvents();
        EXPECT_TRUE(form->CommandState().EditorActive());
        EXPECT_TRUE(form->Action("acBold")->isEnabled());
    }
    // Focus that really leaves the entry view still turns the entry commands off.
    form->TitleEdit()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(form->CommandState().EditorActive());
    EXPECT_FALSE(form->Action("acBold")->isEnabled());
}
