// The note editor over a real note store: saving through its owner (exact text, tags, importance,
// linked photos), the refusals and the save question, the tag picker, the character counter, the
// photo group, and the settings a second editor finds after the first closed.
#include "core/db/DbTestSupport.h"

#include "core/PvQjFileStorage.h"
#include "core/ui/PvJLibDlg.h"
#include "notes/dmNoteTag.h"
#include "notes/framNoteTag.h"
#include "notes/frmPvJNoteEditor.h"
#include "core/PvJObjResourceLinkManager.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/framPhotoReferee.h"
#include "platform/IniFile.h"
#include "platform/widgets/CommandBar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace pvtest;

namespace {

// Drives the editor as a user would, through its actions and widgets, and then compares what it
// shows with what a real database holds. SetUp signs in to a fresh temporary database with two
// tags and points the process-wide tag module, file storage and message service at fixture
// members; TearDown undoes this. Tests obtain editors from newEditor, whose save callback writes
// to the store, and read notes back with stored. The message service records each text in messages
// and returns answer, so a test sets answer before an action that may ask. Table-driven tests
// share messages, saves and the failure flags, so they reset these for each case.
class NoteEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and gtest then skips the test body but still runs
        // TearDown.
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        store = task->Note();
        TPvQjExecResultRec r;
        // Several tests compare the complete list of known tags, so another name added here
        // changes their expected values.
        for (const char* name : {"Home", "Work"})
            ASSERT_TRUE(store->AddTag(QString::fromLatin1(name), r));
        tags.NoteStore = store;
        // The global points at a fixture member, so it has to be cleared before the fixture is
        // destroyed. The store is assigned and the tags are added before RefreshTags, so the
        // refresh runs with both in place.
        dmNoteTag = &tags;
        tags.RefreshTags();
        // Option files go into a temporary folder that is new for each test, which is why an
        // editor opened first in a test finds default settings.
        storage = std::make_unique<TPvQjFileStorage>(settings.path());
        PvQjFileStorage = storage.get();
        // Replaces message boxes, which would otherwise wait for a user. The lambda captures the
        // fixture, so the former service is kept in previous and put back in TearDown.
        previous = pv::setMessageService([this](TPvJMessageRequest& request) {
            messages << request.Text;
            return answer;
        });
        // Linked photos read and store through this session's media library.
        ResourceLinkManager()->SetMediaLibrary(task->MediaLibrary());
    }
    // Runs in dependency order: editors are destroyed while the message service, file storage and
    // tag module are still installed, and those are taken away afterwards. Clearing the globals
    // first would leave a closing editor without the storage it keeps its settings in.
    void TearDown() override
    {
        ResourceLinkManager()->SetMediaLibrary({});
        TframPhotoReferee::SetPhotoPicker({});
        // An editor that already deleted itself on closing has a null QPointer here, and deleting
        // null does nothing.
        for (const QPointer<TfrmPvJNoteEditor>& e : editors)
            delete e.data();
        // Runs pending deleteLater calls at once. No event loop is running in the test, so they
        // would otherwise stay queued beyond the end of the fixture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pv::setMessageService(previous);
        PvQjFileStorage = nullptr;
        dmNoteTag = nullptr;
    }

    // A new editor saving as the notes module does: add or update in the store.
    TfrmPvJNoteEditor* newEditor()
    {
        // The editor has no parent and may delete itself after closing. The list therefore holds
        // QPointers, which turn null by themselves, and TearDown deletes whatever is left.
        auto* editor = new TfrmPvJNoteEditor;
        editors << editor;
        editor->SetOnSaveNote([this](TPvQjNoteInfoRec& note, bool& ok, QString& error) {
            // Counts attempts, not successes: the counter rises before the simulated failure
            // returns, so a refused save still counts as one, while a save the editor stops by
            // itself counts as none.
            ++saves;
            TPvQjExecResultRec r;
            if (failSave) {
                ok = false;
                error = failText;
                return;
            }
            // An id of 0 marks a note not yet stored. AddNote reports success with a positive
            // result and fills in the id of the record passed by reference, so the next save of
            // the same editor takes the update path.
            ok = note.Id == 0 ? store->AddNote(note, r) > 0 : store->UpdateNote(note, r);
            if (!ok)
                error = r.Message;
        });
        return editor;
    }

    // Reads from the database and not from the editor, so a comparison proves what was written. If
    // the read fails, the test is marked failed and value(0) yields a default record instead of
    // indexing an empty list.
    TPvQjNoteInfoRec stored(std::int32_t id)
    {
        TPvLkNoteDataController c;
        TPvQjExecResultRec r;
        EXPECT_TRUE(store->GetNote(id, c, r)) << r.Message.toStdString();
        return c.Notes.value(0);
    }

    // Keeps the order of the input, so callers sort the result where the order of tags is not part
    // of the expectation.
    static QStringList names(const TPvLkTagInfoArray& tags)
    {
        QStringList out;
        for (const TPvLkTagInfoRec& t : tags)
            out << t.Name;
        return out;
    }

    // Reads the ticked tags first and sets them again with one more, because SetSelectedTags
    // receives the whole selection. OnCheckChanged is then called by hand to tell the editor, as
    // setting the selection from code is not a user's click. The assertion returns from this
    // helper only, not from the calling test.
    static void tick(TfrmPvJNoteEditor& editor, const QString& tag)
    {
        ASSERT_NE(editor.framNoteTag, nullptr);
        TPvLkTagInfoArray ticked;
        editor.framNoteTag->GetSelectedTags(ticked);
        ticked.append(TPvLkTagInfoRec{tag, 15});
        editor.framNoteTag->SetSelectedTags(ticked);
        editor.framNoteTag->OnCheckChanged(true);
    }

    // Members are destroyed in reverse order: the storage goes before its folder, and the store
    // and the task are released before the temporary database file. Keep this order when adding
    // members.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTaskNote> store;
    TdmNoteTag tags;
    TempFolder settings;
    std::unique_ptr<TPvQjFileStorage> storage;
    pv::MessageService previous;
    QList<QPointer<TfrmPvJNoteEditor>> editors;
    QStringList messages;
    // Result returned for every message box. The default suits plain notices; tests that meet a
    // Yes/No question set their own value.
    int answer = kMrOk;
    int saves = 0;
    bool failSave = false;
    QString failText;
};

// Each text makes the full round trip from memo through save callback and database and back, with
// a new editor per case so that no id, tag or importance carries over.
TEST_F(NoteEditor, ANewNoteIsStoredWithItsExactTextTagsAndImportance)
{
    // The last text starts as 1048576 / 64 = 16384 null characters, each of which is then replaced
    // by one whole line, giving 16384 line breaks.
    struct Case {
        const char* what;
        QString text;
    } cases[] = {
        {"plain", QStringLiteral("Buy rope")},
        {"lines", QStringLiteral("First line\nSecond line\n\nFourth")},
        {"emoji and controls", QString::fromUtf8("Smile \xF0\x9F\x98\x80 tab\there \x01\x1F\x7F nbsp\xC2\xA0joiner\xE2\x80\x8D end")},
        {"1 MB of lines", QString(1024 * 1024 / 64, QChar()).replace(QChar(), QStringLiteral("Sixty-three characters of a long note written over many days..\n"))},
    };
    for (const Case& c : cases) {
        TfrmPvJNoteEditor* editor = newEditor();
        editor->OpenNote(TPvQjNoteInfoRec{}, PvNoteEditKind::NewMessage);
        // Opening fills the memo and the tag picker from code, and this must not count as a
        // change, or an untouched editor would ask to save when closed.
        EXPECT_FALSE(editor->IsModified()) << c.what;
        EXPECT_FALSE(editor->acSave->isEnabled()) << c.what;
        editor->cxmmContent->setPlainText(c.text);
        EXPECT_TRUE(editor->IsModified()) << c.what;
        tick(*editor, QStringLiteral("Work"));
        editor->acMarkImportant->trigger();
        editor->acSave->trigger();

        // The id was 0 on opening, so a positive one shows that the save handed the stored record
        // back to the editor.
        const std::int32_t id = editor->CurrentNote().Id;
        ASSERT_GT(id, 0) << c.what;
        EXPECT_FALSE(editor->IsModified()) << c.what;
        EXPECT_TRUE(editor->IsEditingNote(id)) << c.what;
        const TPvQjNoteInfoRec note = stored(id);
        // Compares with EXPECT_TRUE because EXPECT_EQ would print both texts in full on failure,
        // up to about a megabyte each; the first 80 characters are enough to recognise the case.
        EXPECT_TRUE(note.Content == c.text) << c.what << ": " << note.Content.left(80).toStdString();
        EXPECT_EQ(note.Priority, 1) << c.what;
        EXPECT_EQ(names(note.Tags), QStringList{"Work"}) << c.what;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A Qt plain text widget turns the different line breaks into its own and gives back plain
// newlines. Text read from the memo would therefore differ from the stored one, so an untouched
// text has to be saved from the original record.
TEST_F(NoteEditor, AStoredNoteKeepsItsTextExactlyWhenOnlyItsTagsChange)
{
    // Line breaks as another system wrote them, a lone carriage return and a line separator.
    TPvQjNoteInfoRec note;
    // The literal is split after \xA8 because a hex escape takes all hex digits that follow, and
    // the f of "four" is one.
    note.Content = QString::fromUtf8("one\r\ntwo\rthree\xE2\x80\xA8" "four");
    note.Tags.append(TPvLkTagInfoRec{"Home", 15});
    TPvQjExecResultRec r;
    ASSERT_GT(store->AddNote(note, r), 0) << r.Message.toStdString();
    // Reads the note again so that the editor gets the record as the database returns it, and so
    // that the later comparison is against stored text.
    note = stored(note.Id);

    TfrmPvJNoteEditor* editor = newEditor();
    editor->OpenNote(note, PvNoteEditKind::NewMessage);
    TPvLkTagInfoArray ticked;
    editor->framNoteTag->GetSelectedTags(ticked);
    EXPECT_EQ(names(ticked), QStringList{"Home"});
    // Home was ticked by OpenNote itself, which must not mark the note modified.
    EXPECT_FALSE(editor->IsModified());
    tick(*editor, QStringLiteral("Work"));
    ASSERT_TRUE(editor->Save());
    const TPvQjNoteInfoRec again = stored(note.Id);
    EXPECT_EQ(again.Content, note.Content);
    QStringList both = names(again.Tags);
    both.sort();
    EXPECT_EQ(both, (QStringList{"Home", "Work"}));
}

// The text is one unbroken line: 1048576 - 3 characters plus "end" makes exactly 1048576. The
// typed "!" changes the memo, so this save has to take the text from the widget, and the counter
// must then show 1048577.
TEST_F(NoteEditor, AOneMegabyteNoteWithoutSpacesOpensAndSavesWhole)
{
    TPvQjNoteInfoRec note;
    note.Content = QString(1024 * 1024 - 3, QLatin1Char('x')) + QStringLiteral("end");
    TPvQjExecResultRec r;
    ASSERT_GT(store->AddNote(note, r), 0) << r.Message.toStdString();
    TfrmPvJNoteEditor* editor = newEditor();
    editor->OpenNote(stored(note.Id), PvNoteEditKind::NewMessage);
    editor->cxmmContent->moveCursor(QTextCursor::End);
    editor->cxmmContent->insertPlainText(QStringLiteral("!"));
    ASSERT_TRUE(editor->Save());
    EXPECT_EQ(stored(note.Id).Content, note.Content + QStringLiteral("!"));
    EXPECT_EQ(editor->lblCharacters->text(), QStringLiteral("Characters: %1 [Text to Image]").arg(1024 * 1024 + 1));
}

// Covers the two places a save can stop: the editor's own check for blank text, and a failure
// reported by the owner.
TEST_F(NoteEditor, RefusalsSayWhyAndLeaveTheNoteModified)
{
    struct Case {
        const char* what;
        QString text;
        bool fail;
        QString failText;
        QString message;
        // Expected calls of the save callback. Blank text is refused before the owner is asked,
        // hence 0; both store failures come from the callback, hence 1.
        int saves;
    } cases[] = {
        {"blank", QStringLiteral("  \n\t "), false, QString(), QStringLiteral("Please enter your note content."), 0},
        {"store says why", QStringLiteral("text"), true, QStringLiteral("The database is read-only."), QStringLiteral("The database is read-only."), 1},
        {"store without reason", QStringLiteral("text"), true, QString(), QStringLiteral("Error saving note."), 1},
    };
    for (const Case& c : cases) {
        // Messages and the save counter belong to the fixture, so without a reset the second case
        // would see the results of the first.
        messages.clear();
        saves = 0;
        failSave = c.fail;
        failText = c.failText;
        TfrmPvJNoteEditor* editor = newEditor();
        editor->OpenNote(TPvQjNoteInfoRec{}, PvNoteEditKind::NewMessage);
        editor->cxmmContent->setPlainText(c.text);
        EXPECT_FALSE(editor->Save()) << c.what;
        // Compares the whole list, so a second message for the same refusal would fail too. An
        // empty reason from the owner is replaced by the general text.
        EXPECT_EQ(messages, QStringList{c.message}) << c.what;
        EXPECT_EQ(saves, c.saves) << c.what;
        EXPECT_TRUE(editor->IsModified()) << c.what;
        // The id stays 0, so a repeated attempt would still add the note and not update one that
        // does not exist.
        EXPECT_EQ(editor->CurrentNote().Id, 0) << c.what;
    }
    // Confirms in the database that no case left a row behind.
    TPvQjNoteRowArray rows;
    TPvQjExecResultRec r;
    store->LoadAllNotes(rows, r);
    EXPECT_TRUE(rows.isEmpty());

    // Without an owner to save through nothing is saved.
    TfrmPvJNoteEditor lonely;
    // Built directly and not by newEditor, so no save callback is set. The text is not blank, so
    // the refusal cannot come from the blank check.
    lonely.cxmmContent->setPlainText(QStringLiteral("text"));
    EXPECT_FALSE(lonely.Save());
}

// Three spaces in a new note count as nothing to save, so that window closes without a question
// although text was typed.
TEST_F(NoteEditor, ClosingAsksOnlyForChangesAndCancelKeepsTheWindow)
{
    const QString question = QStringLiteral("Do you want to save changes made?");
    struct Case {
        const char* what;
        QString text; // typed after opening; empty: nothing typed
        int answer;
        bool asked;
        bool closed;
        bool saved;
    } cases[] = {
        {"unchanged", QString(), kMrYes, false, true, false},
        {"new and blank", QStringLiteral("   "), kMrYes, false, true, false},
        {"yes", QStringLiteral("Keep me"), kMrYes, true, true, true},
        {"no", QStringLiteral("Drop me"), kMrNo, true, true, false},
        {"cancel", QStringLiteral("Stay"), kMrCancel, true, false, false},
    };
    for (const Case& c : cases) {
        messages.clear();
        saves = 0;
        answer = c.answer;
        // Closing may delete the editor, so the test holds a QPointer and can ask afterwards
        // whether the window still exists.
        QPointer<TfrmPvJNoteEditor> editor = newEditor();
        editor->OpenNote(TPvQjNoteInfoRec{}, PvNoteEditKind::NewMessage);
        if (!c.text.isEmpty())
            editor->cxmmContent->setPlainText(c.text);
        editor->close();
        // The deletion is posted and not immediate; without this step the editor could still exist
        // when it is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(messages.contains(question), c.asked) << c.what;
        // Closed means either deleted or hidden. The cancel case needs the opposite, an existing
        // and visible window, which also shows that OpenNote displays the editor.
        EXPECT_EQ(editor.isNull() || !editor->isVisible(), c.closed) << c.what;
        EXPECT_EQ(saves, c.saved ? 1 : 0) << c.what;
    }
    // A close the program starts never asks.
    messages.clear();
    QPointer<TfrmPvJNoteEditor> editor = newEditor();
    editor->OpenNote(TPvQjNoteInfoRec{}, PvNoteEditKind::NewMessage);
    editor->cxmmContent->setPlainText(QStringLiteral("Unsaved"));
    // The answer is still Cancel from the last case above, so a question asked here would also
    // have kept the window open.
    editor->CloseFromApplication();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(messages.isEmpty());
}

// The cases build on each other in one editor: ticks and stored tags carry over. " WORK " is
// trimmed and matched without regard to case, ticking the existing Work and adding no tag. 51
// characters are refused and stay in the edit to be corrected, while 50 are accepted and create a
// new tag that is ticked at once.
TEST_F(NoteEditor, TheTagPickerTicksAKnownNameAndRefusesBlankOrTooLongNames)
{
    TfrmPvJNoteEditor* editor = newEditor();
    editor->OpenNote(TPvQjNoteInfoRec{}, PvNoteEditKind::NewMessage);
    struct Case {
        const char* what;
        QString typed;
        QString message;    // empty: none
        QString left;       // the edit afterwards
        QStringList ticked; // sorted
        QStringList known;  // the store's tags, sorted
    } cases[] = {
        {"blank", QStringLiteral("   "), QStringLiteral("Please enter your Tag Name."), QString(), {}, {"Home", "Work"}},
        {"other case", QStringLiteral(" WORK "), QString(), QString(), {"Work"}, {"Home", "Work"}},
        {"51 characters", QString(51, QLatin1Char('t')), QStringLiteral("The tag name \"%1\" is longer than 50 characters.").arg(QString(51, 't')),
         QString(51, QLatin1Char('t')), {"Work"}, {"Home", "Work"}},
        {"50 characters", QString(50, QLatin1Char('f')), QString(), QString(), {"Work", QString(50, 'f')}, {"Home", "Work", QString(50, 'f')}},
    };
    for (const Case& c : cases) {
        messages.clear();
        editor->cxtedNoteTag->setText(c.typed);
        QTest::mouseClick(editor->cxbtnAddNoteTag, Qt::LeftButton);
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.what;
        EXPECT_EQ(editor->cxtedNoteTag->text(), c.left) << c.what;
        TPvLkTagInfoArray ticked;
        editor->framNoteTag->GetSelectedTags(ticked);
        QStringList got = names(ticked);
        // The sort is case-sensitive, so "Work" comes before the name made of lowercase f, as in
        // the expected lists.
        got.sort();
        EXPECT_EQ(got, c.ticked) << c.what;
        TPvLkTagInfoArray known;
        TPvQjExecResultRec r;
        store->GetTags(known, r);
        got = names(known);
        got.sort();
        EXPECT_EQ(got, c.known) << c.what;
    }
    // Ticking marks the note changed; the typed text filters the picker.
    EXPECT_TRUE(editor->IsModified());
}

// Lengths are counted in UTF-16 units, with one more for each line break: "a\nb" has 3 units and
// shows 4, and the emoji is a surrogate pair and shows 2. The limit lies between 140, still
// without the hint, and 141, the first with it. Without the hint the label ends in a space.
TEST_F(NoteEditor, TheCounterShowsCharactersWithLineBreaksAsTwoAndFlagsLongTexts)
{
    TfrmPvJNoteEditor* editor = newEditor();
    editor->OpenNote(TPvQjNoteInfoRec{}, PvNoteEditKind::NewMessage);
    struct Case {
        QString text;
        QString shown;
    } cases[] = {
        {QString(), QStringLiteral("Characters: 0 ")},
        {QString(140, 'a'), QStringLiteral("Characters: 140 ")},
        {QString(141, 'a'), QStringLiteral("Characters: 141 [Text to Image]")},
        {QStringLiteral("a\nb"), QStringLiteral("Characters: 4 ")},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("Characters: 2 ")},
    };
    for (const Case& c : cases) {
        editor->cxmmContent->setPlainText(c.text);
        EXPECT_EQ(editor->lblCharacters->text(), c.shown) << c.text.left(10).toStdString();
    }
}

TEST_F(NoteEditor, PictureCommandsFollowTheListAndOtherCommandsWork)
{
    TfrmPvJNoteEditor* editor = newEditor();
    int newNotes = 0;
    // The command has nothing to call until an owner sets the callback; the trigger further down
    // then reaches it once.
    EXPECT_FALSE(editor->acNewNote->isEnabled());
    editor->SetOnNewNote([&] { ++newNotes; });
    EXPECT_TRUE(editor->acAddAttachment->isEnabled());
    EXPECT_FALSE(editor->acEditPhoto->isEnabled()) << "nothing listed";
    EXPECT_FALSE(editor->acDeleteAttachment->isEnabled()) << "nothing listed";
    // A note with a picture the library no longer holds: it stays listed, so nothing here loses it.
    TPvQjNoteInfoRec withPicture;
    withPicture.Content = QStringLiteral("Harbour at dawn");
    withPicture.Photos.append(TPvQjNoteResourceRec{4, 12, 3, QStringLiteral("dawn.jpg")});
    editor->OpenNote(withPicture, PvNoteEditKind::NewMessage);
    ASSERT_NE(editor->framPhotoReferee, nullptr);
    EXPECT_TRUE(editor->dxnbNoteInfo->isAncestorOf(editor->framPhotoReferee));
    for (QAction* a : {editor->acAddAttachment, editor->acEditPhoto, editor->acDeleteAttachment})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(editor->IsModified());
    // Publishing is offered; a new message picks its accounts with Send To.
    for (QAction* a : {editor->acPublish, editor->acTweet, editor->acReply, editor->acPrivateMessage})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(editor->btnSendTo->isEnabled());
    EXPECT_FALSE(editor->btnPinRecipient->isHidden());
    EXPECT_TRUE(editor->acTweet->isChecked());
    // A new message offers Tweet, Reply and Private Message, not Retweet.
    QStringList modes;
    // Picks the buttons whose action belongs to an action group, which leaves out ordinary
    // commands. isHidden tests the button's own state, whereas isVisible would also be false for a
    // button on a page that is not shown.
    for (QToolButton* b : editor->dxribNoteEditor->findChildren<QToolButton*>())
        if (!b->isHidden() && b->defaultAction() && b->defaultAction()->actionGroup())
            modes << b->defaultAction()->text();
    modes.sort();
    EXPECT_EQ(modes, (QStringList{"Private Message", "Reply", "Tweet"}));

    editor->acNewNote->trigger();
    EXPECT_EQ(newNotes, 1);
    editor->acMarkImportant->trigger();
    EXPECT_TRUE(editor->IsModified());
    // BuildNote collects the note from the controls without saving it, so the picture the library
    // lacks must already be in the result.
    const TPvQjNoteInfoRec built = editor->BuildNote();
    EXPECT_EQ(built.Priority, 1);
    ASSERT_EQ(built.Photos.size(), 1);
    EXPECT_EQ(built.Photos.first().RefereeId, 12);
    EXPECT_EQ(built.Photos.first().Description, "dawn.jpg");

    // Info Bar shows and hides the information pane and names what it will do.
    const bool shown = editor->InfoPaneShown();
    editor->acInfoBar->trigger();
    // Compares with the state before the trigger, so the check holds whether the pane started
    // shown or hidden. The caption names the next action, not the present state.
    EXPECT_NE(editor->InfoPaneShown(), shown);
    EXPECT_EQ(editor->acInfoBar->text(), editor->InfoPaneShown() ? "Hide Information Pane" : "Show Information Pane");
    editor->acShowHideRibbon->trigger();
    EXPECT_TRUE(editor->dxribNoteEditor->isMinimized());
    EXPECT_EQ(editor->acShowHideRibbon->text(), "Maximize the Ribbon");
    // Restored from the bar itself, the command follows.
    editor->dxribNoteEditor->setMinimized(false);
    // The bar was changed directly and not through the command, so the caption can be right only
    // if the editor listens to the ribbon.
    EXPECT_EQ(editor->acShowHideRibbon->text(), "Minimize the Ribbon");
}

// Follows one note through its whole life with photos: picking, first save, opening, deleting,
// adding and reopening. After each step the editor's list is compared with the link rows in the
// database.
TEST_F(NoteEditor, LinkedPhotosAreStoredWithTheNoteAndComeBackWhenItOpensAgain)
{
    // Rows are written directly with fixed ids, so the picker below can name them. The names "Shot
    // 51" to "Shot 53" come back at the end as titles in the photo list.
    for (int id = 51; id <= 53; ++id)
        execOn(file.path(),
               QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_PQZJFT_ID, PQZJP_TBNL_PQZJFT_ID, PQZJP_GUID) values "
                              "(?, ?, (select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'jpg'), "
                              "(select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'jpg'), ?)"),
               {id, QStringLiteral("Shot %1").arg(id), QStringLiteral("N%1").arg(id)});
    const TPvJPhotoHooks hooks = PhotoHooks();
    QList<std::int64_t> opened;
    PhotoHooks().OpenPhotoEditor = [&](std::int64_t id) { opened << id; };
    // Reads the link table with plain SQL, past the editor and the note store. Sorting by the
    // link's own id returns the links in the order they were created, so the checks also cover the
    // order of the photos.
    auto storedLinks = [this](std::int32_t noteId) {
        return queryRowsOfFile(file.path(), QStringLiteral("select PQZJREL_REFEREE_ID from PV_QZJ_RESOURCE_LINK where PQZJREL_REFERER_TYPE = 2 "
                                                           "and PQZJREL_REFERER_ID = %1 order by PQZJREL_ID")
                                                .arg(noteId));
    };
    auto listed = [](const TPvQjNoteResourceArray& photos) {
        QList<std::int64_t> ids;
        for (const TPvQjNoteResourceRec& p : photos)
            ids << p.RefereeId;
        return ids;
    };

    // A new note: Add runs the wizard on the photo tags and lists the picked photos once.
    TfrmPvJNoteEditor* editor = newEditor();
    editor->OpenNote(TPvQjNoteInfoRec{}, PvNoteEditKind::NewMessage);
    int mode = -1;
    // Stands in for the picture wizard and notes the mode it was called with. The picker is static
    // and the lambda refers to a local variable; it is replaced further down, and TearDown clears
    // the last one.
    TframPhotoReferee::SetPhotoPicker([&](QWidget*, std::uint8_t m, TPvQjInsertPictureSelectionRec& s) {
        mode = m;
        // 52 is picked twice on purpose: the list keeps its first place and drops the repeat,
        // giving 52, 51.
        s.PhotoIds = {52, 51, 52};
        return true;
    });
    editor->acAddAttachment->trigger();
    EXPECT_EQ(mode, 5);
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(listed(editor->BuildNote().Photos), (QList<std::int64_t>{52, 51}));
    EXPECT_TRUE(editor->acEditPhoto->isEnabled());
    EXPECT_TRUE(editor->acDeleteAttachment->isEnabled());

    // Saving stores the note, then its links under the note's new id.
    editor->cxmmContent->setPlainText(QStringLiteral("Two shots"));
    // The links need the id of their note, which a new note gets only from this save, so the note
    // has to be stored before them.
    ASSERT_TRUE(editor->Save()) << messages.join('\n').toStdString();
    const std::int32_t id = editor->CurrentNote().Id;
    ASSERT_GT(id, 0);
    EXPECT_EQ(storedLinks(id), (QStringList{"52", "51"}));
    EXPECT_EQ(listed(stored(id).Photos), (QList<std::int64_t>{52, 51}));
    // Saving must also bring the ids of the new link rows back into the editor's record.
    for (const TPvQjNoteResourceRec& p : editor->CurrentNote().Photos)
        EXPECT_GT(p.LinkId, 0) << p.RefereeId;

    // Edit Photo opens the focused one; Delete asks, then takes the link from list and store.
    editor->framPhotoReferee->SelectRow(0);
    editor->acEditPhoto->trigger();
    EXPECT_EQ(opened, QList<std::int64_t>{52});
    answer = kMrNo;
    messages.clear();
    editor->acDeleteAttachment->trigger();
    EXPECT_EQ(messages, QStringList{"Are you sure you want to delete selected attachment(s)?"});
    EXPECT_EQ(storedLinks(id), (QStringList{"52", "51"}));
    answer = kMrYes;
    // After Yes the link is gone from the database without another Save; after No, above, both
    // rows were still there.
    editor->acDeleteAttachment->trigger();
    EXPECT_EQ(storedLinks(id), QStringList{"51"});
    EXPECT_EQ(listed(editor->BuildNote().Photos), QList<std::int64_t>{51});

    // One more photo, saved; a second editor on the stored note lists both with their titles.
    TframPhotoReferee::SetPhotoPicker([](QWidget*, std::uint8_t, TPvQjInsertPictureSelectionRec& s) {
        s.PhotoIds = {53};
        return true;
    });
    editor->acAddAttachment->trigger();
    ASSERT_TRUE(editor->Save());
    // The remaining link to 51 stays in front and the new one follows it, as the query sorts by
    // link id.
    EXPECT_EQ(storedLinks(id), (QStringList{"51", "53"}));
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TfrmPvJNoteEditor* again = newEditor();
    again->OpenNote(stored(id), PvNoteEditKind::NewMessage);
    EXPECT_FALSE(again->IsModified());
    TPvJResourceInfoArray shown;
    again->framPhotoReferee->GetResources(shown);
    QStringList titles;
    for (const TPvJResourceInfoRec& r : shown)
        titles << r.Title;
    EXPECT_EQ(titles, (QStringList{"Shot 51", "Shot 53"}));
    EXPECT_EQ(again->framPhotoReferee->OwnerId(), id);
    // 2 is the same referer type that the link query above filters on.
    EXPECT_EQ(again->framPhotoReferee->OwnerType(), 2);
    PhotoHooks() = hooks;
}

// The edit commands depend on two things: whether the memo has the focus, and, for Copy and Cut,
// whether it has a selection.
TEST_F(NoteEditor, ClipboardCommandsFollowTheMemoAndItsSelection)
{
    TfrmPvJNoteEditor* editor = newEditor();
    editor->OpenNote(TPvQjNoteInfoRec{}, PvNoteEditKind::NewMessage);
    // Qt gives keyboard focus to a widget in the active window, so the window is activated first
    // and the events are processed before the focus is checked. Platforms that give no focus skip
    // the test.
    QApplication::setActiveWindow(editor);
    editor->cxmmContent->setFocus();
    QCoreApplication::processEvents();
    if (!editor->cxmmContent->hasFocus())
        GTEST_SKIP() << "no keyboard focus on this platform";
    editor->cxmmContent->setPlainText(QStringLiteral("copy me"));
    EXPECT_TRUE(editor->acPaste->isEnabled());
    // New text in the memo has no selection, so there is nothing to copy yet, while Paste needs
    // none.
    EXPECT_FALSE(editor->acCopy->isEnabled());
    editor->acSelectAll->trigger();
    EXPECT_TRUE(editor->acCopy->isEnabled());
    EXPECT_TRUE(editor->acCut->isEnabled());
    editor->acCut->trigger();
    EXPECT_TRUE(editor->cxmmContent->toPlainText().isEmpty());
    editor->acPaste->trigger();
    EXPECT_EQ(editor->cxmmContent->toPlainText(), "copy me");
    editor->cxtedNoteTag->setFocus();
    QCoreApplication::processEvents();
    // The clipboard still holds the text, so Paste is disabled here because the focus left the
    // memo.
    EXPECT_FALSE(editor->acPaste->isEnabled());
    EXPECT_FALSE(editor->acSelectAll->isEnabled());
}

// An owner can use IsEditingNote to find the window of a note and ShowEditor to bring it back. Id
// 0 belongs to unsaved notes and must not match an editor showing a stored one.
TEST_F(NoteEditor, AnOpenEditorComesForwardAgain)
{
    TPvQjNoteInfoRec note;
    note.Content = QStringLiteral("Stored");
    TPvQjExecResultRec r;
    ASSERT_GT(store->AddNote(note, r), 0);
    TfrmPvJNoteEditor* editor = newEditor();
    editor->OpenNote(stored(note.Id), PvNoteEditKind::NewMessage);
    EXPECT_TRUE(editor->IsEditingNote(note.Id));
    EXPECT_FALSE(editor->IsEditingNote(0));
    EXPECT_FALSE(editor->IsEditingNote(note.Id + 1));
    // Minimized first, because ShowEditor has to restore such a window and not merely raise it.
    editor->showMinimized();
    editor->ShowEditor();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->isMinimized());
    EXPECT_EQ(editor->cxmmContent->toPlainText(), "Stored");
}

TEST_F(NoteEditor, ASecondEditorFindsTheSettingsTheFirstLeft)
{
    {
        // The block ends the life of this pointer together with the editor, which is deleted
        // before the second one is created.
        TfrmPvJNoteEditor* first = newEditor();
        first->OpenNote(TPvQjNoteInfoRec{}, PvNoteEditKind::NewMessage);
        // Nothing stored yet: the pane starts collapsed, Enter publishes, the ribbon is full.
        EXPECT_FALSE(first->InfoPaneShown());
        EXPECT_TRUE(first->PressEnterPublish());
        EXPECT_EQ(first->btnPressEnterPublish->text(), "[Enter] to publish");
        EXPECT_FALSE(first->dxribNoteEditor->isMinimized());
        // All three settings are moved away from their defaults, so the second editor cannot pass
        // by starting with default values.
        first->SetInfoPaneShown(true);
        first->SetPressEnterPublish(false);
        first->acShowHideRibbon->trigger();
        first->CloseFromApplication();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const pv::IniFile options(storage->FilePath(26));
    // The default of -1 separates a stored 0 from a missing entry, so the check proves that
    // closing wrote the value.
    EXPECT_EQ(options.ReadInteger("Note Editor Option", "PressEnterPublish", -1), 0);
    EXPECT_EQ(options.ReadInteger("Note Editor Option", "AlwaysOnTop", -1), 0);

    TfrmPvJNoteEditor* second = newEditor();
    second->OpenNote(TPvQjNoteInfoRec{}, PvNoteEditKind::NewMessage);
    EXPECT_TRUE(second->InfoPaneShown());
    EXPECT_FALSE(second->PressEnterPublish());
    EXPECT_EQ(second->btnPressEnterPublish->text(), "[Ctrl + Enter] to publish");
    EXPECT_TRUE(second->dxribNoteEditor->isMinimized());
    // The restored pane must also bring the matching caption, although Info Bar was not triggered
    // in this editor.
    EXPECT_EQ(second->acInfoBar->text(), "Hide Information Pane");
}

} // namespace
