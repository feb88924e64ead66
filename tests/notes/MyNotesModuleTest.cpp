// The notes module over a real note store with its real views and work area: where a saved note
// appears, the recent notes, one editor per stored note, the delete question's choices, tag drops
// and new tags.
#include "NotesModuleFixture.h"

#include "core/controls/PvQjDragRecordControlObject.h"
#include "notes/PvQjNoteViewControllers.h"
#include "notes/framNoteStatus.h"
#include "notes/framNoteTag.h"
#include "notes/frmPvJDlgDeleteNoteConfirmation.h"
#include "notes/frmPvJNoteEditor.h"

#include <QAction>
#include <QDropEvent>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using notestest::NotesModule;

namespace {

// Checks what the notes module does to its store, its active views and its editors when notes are
// saved, opened, deleted, dropped on tags or changed elsewhere. Tests bind a view to the shared
// work area with activeView, act through the module or the view's actions, and then compare the
// grid, the store and the collected messages. The delete dialog blocks its caller, so its answer
// is queued before the call that opens it. openEditors finds the editors among the visible
// top-level windows.
QList<TfrmPvJNoteEditor*> openEditors()
{
    QList<TfrmPvJNoteEditor*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<TfrmPvJNoteEditor*>(w); e && e->isVisible())
            out << e;
    return out;
}

// Adds helpers to the base fixture, which supplies the module, the store, the tag module, the work
// area and the collected messages.
class MyNotesModule : public NotesModule {
protected:
    // A view of the kind on the work area, active, as the main window binds it.
    template <class View>
    View* activeView(int kind)
    {
        // The cast is not checked, so the template argument has to be the controller class that
        // belongs to the kind.
        auto* view = static_cast<View*>(module->ViewList.CreateViewController(kind));
        // The work area is bound first, because activating and initialising the view fills it.
        static_cast<TPvQjFrameControl*>(view->DataDisplay->Control.get())->Frame = &workArea();
        view->Active = true;
        view->Activate();
        view->InitView();
        return view;
    }
    // Builds a record in memory and stores nothing. The id keeps its default until SaveNote writes
    // the real one into the record.
    TPvQjNoteInfoRec note(const QString& content, std::uint8_t priority = 0, const QStringList& tagNames = {})
    {
        TPvQjNoteInfoRec n;
        n.Content = content;
        n.Priority = priority;
        for (const QString& t : tagNames)
            n.Tags.append({t, PvNoteTagType::UserTag});
        return n;
    }
    // Answers the delete question once it is up: choice 1 or 2, or 0 for No.
    void answerDeleteQuestion(int choice)
    {
        // The timer fires once the dialog's event loop runs, so this helper is called just before
        // the action that opens the question. The choice is captured by value because the helper
        // has returned by then.
        QTimer::singleShot(0, [choice] {
            auto* dialog = qobject_cast<TfrmPvJDlgDeleteNoteConfirmation*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (choice == 0) {
                dialog->btnNo->click();
                return;
            }
            (choice == 1 ? dialog->rbOption1 : dialog->rbOption2)->setChecked(true);
            // Yes carries out whichever option is checked, so the option is set first.
            dialog->btnYes->click();
        });
    }
    // An own message of account 1 stored as the hub stores it (with merge: joined to the own note of
    // equal text); the save outcome, or 255 when the store refused.
    std::uint8_t storeOwnMessage(const QString& text, const QString& serverId, bool merge, TPvQjNoteInfoRec& message)
    {
        // Writes the account row directly to the database. The matching clause makes a second call
        // update the row instead of failing on a duplicate id.
        pvtest::execOn(file.path(), QStringLiteral("update or insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_NAME, "
                                                   "PQZJMBA_HOST_ID, PQZJMBA_USERHASH) values (1, 'me', 1, '') matching (PQZJMBA_ID)"));
        message = note(text);
        // The post is what makes the note a published message; its sender and account describe the
        // user's own account.
        TPvLkMicroBlogPostRec post;
        post.ServerPostId = serverId;
        post.AccountId = 1;
        post.PostType = 2;
        post.Sender.UserId = QStringLiteral("u1");
        post.Sender.Username = QStringLiteral("me");
        message.Posts.append(post);
        std::uint8_t outcome = 0;
        bool newUser = false;
        TPvQjExecResultRec r;
        // On success the store also fills in the message's id, which the tests use to read the
        // note back.
        if (!store->SaveMessageAsNote(message, merge, outcome, newUser, r)) {
            // ADD_FAILURE records the store's reason and lets the function go on. The value 255
            // then differs from the outcome the caller expects.
            ADD_FAILURE() << r.Message.toStdString();
            return 255;
        }
        return outcome;
    }
    // Counts rows in the database file itself, independent of what the module or its views
    // believe.
    int storedNotes() { return pvtest::queryRowsOfFile(file.path(), QStringLiteral("select count(*) from PV_QZJ_NOTE")).value(0).toInt(); }
};

// Saves one note per case while a given node is focused. The note must enter the grid exactly when
// it fits that node.
TEST_F(MyNotesModule, ASavedNoteAppearsExactlyInItsViews)
{
    TPvQjExecResultRec r;
    ASSERT_TRUE(store->AddTag(QStringLiteral("Home"), r));
    // The new tag has to be in the tag module before a tag view can locate it.
    tags->RefreshTags();
    struct Case {
        const char* what;
        int viewKind;
        int node; // status type, or tag type
        QString tagName;
        std::uint8_t priority;
        QStringList noteTags;
        bool listed;
    };
    const Case cases[] = {
        {"status all notes", PvNoteViewKind::Status, PvNoteStatusType::AllNotes, {}, 0, {}, true},
        {"status important, plain note", PvNoteViewKind::Status, PvNoteStatusType::Important, {}, 0, {}, false},
        {"status important, important note", PvNoteViewKind::Status, PvNoteStatusType::Important, {}, 1, {}, true},
        {"status not yet published", PvNoteViewKind::Status, PvNoteStatusType::NotPublished, {}, 0, {}, true},
        {"status published never", PvNoteViewKind::Status, PvNoteStatusType::Published, {}, 1, {}, false},
        {"tag all notes", PvNoteViewKind::Tag, PvNoteTagType::AllNotes, QStringLiteral("All Notes"), 0, {}, true},
        {"tag important, plain note", PvNoteViewKind::Tag, PvNoteTagType::Important, QStringLiteral("Important"), 0, {}, false},
        {"user tag, note without tags", PvNoteViewKind::Tag, PvNoteTagType::UserTag, QStringLiteral("Home"), 0, {}, false},
        {"user tag, note with it", PvNoteViewKind::Tag, PvNoteTagType::UserTag, QStringLiteral("Home"), 0, {QStringLiteral("Home")}, true},
    };
    // The cases share one database, so the number keeps the texts distinct and a row cannot be
    // mistaken for that of an earlier case.
    int round = 0;
    for (const Case& c : cases) {
        TPvQjCustomNoteViewController* view = nullptr;
        if (c.viewKind == PvNoteViewKind::Status) {
            auto* v = activeView<TPvQjNoteStatusViewController>(c.viewKind);
            ASSERT_TRUE(v->StatusFrame()->LocateStatusType(c.node)) << c.what;
            view = v;
        } else {
            auto* v = activeView<TPvQjNoteTagViewController>(c.viewKind);
            ASSERT_TRUE(v->LocateTag(c.node, c.tagName)) << c.what;
            view = v;
        }
        // No row count can be -1, so a callback that is not called shows up in the comparison.
        int totals = -1;
        view->OnSelectionChanged = [&](int total) { totals = total; };
        // Notes of earlier cases may already be listed, so the test compares the growth: one row
        // more if the note belongs here, none otherwise.
        const int before = workArea().GetRowCount();
        TPvQjNoteInfoRec n = note(QStringLiteral("Note %1").arg(++round), c.priority, c.noteTags);
        QString error;
        ASSERT_TRUE(module->SaveNote(n, error)) << c.what << error.toStdString();
        // The store's id is in the record, and that is the id the list holds.
        EXPECT_GT(n.Id, 0) << c.what;
        EXPECT_EQ(workArea().LocateNote(n.Id), c.listed) << c.what;
        EXPECT_EQ(workArea().GetRowCount(), before + (c.listed ? 1 : 0)) << c.what;
        // A listed note brings the new total.
        if (c.listed)
            EXPECT_EQ(totals, workArea().GetRowCount()) << c.what;
        EXPECT_EQ(shownTexts().contains(n.Content), c.listed) << c.what;
        // Removes the view before the next round, so a single view is active at a time and its
        // callback, which refers to the local totals, is not called later.
        module->ViewList.RemoveController(view);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(MyNotesModule, RecentNotesKeepTheTenLastSavedOnce)
{
    QList<std::int32_t> ids;
    // Eleven saves are one more than the recent list holds, so the oldest has to go.
    for (int i = 1; i <= 11; ++i) {
        TPvQjNoteInfoRec n = note(QStringLiteral("Recent %1").arg(i));
        QString error;
        ASSERT_TRUE(module->SaveNote(n, error));
        ids << n.Id;
    }
    const auto recentIds = [this] {
        QList<std::int32_t> out;
        for (const TPvQjNoteInfoRec& n : module->RecentNotes())
            out << n.Id;
        return out;
    };
    // The eleventh drops the first.
    QList<std::int32_t> expected;
    // Positions count from 0: ids.at(10) is "Recent 11" and comes first, while ids.at(0) is
    // "Recent 1" and is left out.
    for (int i = 10; i >= 1; --i)
        expected << ids.at(i);
    EXPECT_EQ(recentIds(), expected);
    // Saving a listed note again moves it to the front, once.
    TPvQjNoteInfoRec again;
    // ids.at(5) is "Recent 6". An id in the record makes the save change that note instead of
    // adding one.
    again.Id = ids.at(5);
    again.Content = QStringLiteral("Recent 6, changed");
    QString error;
    ASSERT_TRUE(module->SaveNote(again, error));
    // The note is taken out of its old place before it goes to the front, so the expected list
    // stays at ten entries without a duplicate.
    expected.removeAll(ids.at(5));
    expected.prepend(ids.at(5));
    EXPECT_EQ(recentIds(), expected);
    TPvLkNoteDataController controller;
    ASSERT_TRUE(module->GetRecentNote(0, controller));
    EXPECT_EQ(controller.Notes.value(0).Content, QStringLiteral("Recent 6, changed"));
    // Ten entries have the positions 0 to 9, so 10 is the first position that must be refused.
    EXPECT_FALSE(module->GetRecentNote(10, controller));
}

TEST_F(MyNotesModule, AFailedSaveChangesNoViewAndSaysWhy)
{
    auto* view = activeView<TPvQjNoteStatusViewController>(PvNoteViewKind::Status);
    view->Refresh();
    struct Case {
        const char* what;
        TPvQjNoteInfoRec note;
        QString reason;
    };
    TPvQjNoteInfoRec blank = note(QStringLiteral("   \n"));
    // The tag has 51 characters, one more than the limit of 50 named in the reason.
    TPvQjNoteInfoRec longTag = note(QStringLiteral("text"), 0, {QString(51, QLatin1Char('t'))});
    TPvQjNoteInfoRec gone = note(QStringLiteral("text"));
    // No note was given this id, so the save is an update of a note that is not there.
    gone.Id = 987654;
    const Case cases[] = {
        {"blank content", blank, QStringLiteral("Please enter your note content.")},
        {"a 51-character tag", longTag, QStringLiteral("longer than 50 characters")},
        {"an unknown id", gone, QStringLiteral("does not exist")},
    };
    // Each case is copied, so what the save does to the record does not touch the const table.
    for (Case c : cases) {
        QString error;
        // Starts as true, so finding false afterwards proves that the call reported the failure.
        bool ok = true;
        module->EditorSaveNote(c.note, ok, error);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(error.startsWith(QStringLiteral("Error saving note."))) << c.what;
        EXPECT_TRUE(error.contains(c.reason)) << c.what << error.toStdString();
    }
    // A refused save must leave no trace in three places: the grid, the recent notes and the
    // database.
    EXPECT_EQ(workArea().GetRowCount(), 0);
    EXPECT_TRUE(module->RecentNotes().isEmpty());
    EXPECT_EQ(storedNotes(), 0);
    // Emoji, control characters and a megabyte are kept exactly.
    TPvQjNoteInfoRec odd = note(QStringLiteral("emoji \U0001F600 tab\t bell\a end") + QString(1 << 20, QLatin1Char('x')));
    QString error;
    // The text ends in 1 << 20, that is 1,048,576, letters. It must come back from the store
    // unchanged, including the tab, the bell character and the emoji.
    ASSERT_TRUE(module->SaveNote(odd, error)) << error.toStdString();
    TPvLkNoteDataController controller;
    ASSERT_TRUE(module->GetNote(odd.Id, controller));
    EXPECT_EQ(controller.Notes.value(0).Content, odd.Content);
}

TEST_F(MyNotesModule, AStoredNoteHasOneEditorThatComesForward)
{
    const std::int32_t id = addNote(QStringLiteral("Open me"));
    module->OpenNote(id, 0, 0);
    ASSERT_EQ(openEditors().size(), 1);
    TfrmPvJNoteEditor* first = openEditors().first();
    EXPECT_EQ(first->CurrentNote().Content, QStringLiteral("Open me"));
    // Minimised so that the next opening has a visible effect: the window must no longer be
    // minimised afterwards.
    first->showMinimized();
    // Again: the same editor comes forward instead of a second one.
    module->OpenNote(id, 0, 0);
    TPvQjNoteInfoRec byRecord;
    byRecord.Id = id;
    // The record holds nothing but the id, so the open editor has to be found by id alone.
    module->OpenNoteRecord(byRecord, 0);
    ASSERT_EQ(openEditors().size(), 1);
    EXPECT_FALSE(first->isMinimized());
    EXPECT_EQ(TPvQjMyNotes::FindOpenEditor(id), first);
    // Unknown ids open nothing; new notes always get an editor of their own.
    module->OpenNote(424242, 0, 0);
    // Id 0 opens nothing through OpenNote; new notes go through NewNote instead.
    module->OpenNote(0, 0, 0);
    EXPECT_EQ(openEditors().size(), 1);
    module->NewNote();
    module->NewNote();
    EXPECT_EQ(openEditors().size(), 3);
    // Unsaved notes share the id 0, so a search for 0 must find none of them. Otherwise one new
    // note could be taken for another.
    EXPECT_EQ(TPvQjMyNotes::FindOpenEditor(0), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(MyNotesModule, TheDeleteQuestionDeletesAsChosen)
{
    auto* view = activeView<TPvQjNoteTagViewController>(PvNoteViewKind::Tag);
    struct Case {
        const char* what;
        int answer; // 0 No, else the choice
        bool deleted;
    };
    const Case cases[] = {
        {"no deletes nothing", 0, false},
        {"choice 1 deletes the note", 1, true},
        // The note has no published messages: choice 2 deletes it as choice 1 does.
        {"choice 2 on a note without posts", 2, true},
    };
    for (const Case& c : cases) {
        // addNote writes to the store without telling the views, so the view is refreshed before
        // the note can be found in the grid.
        const std::int32_t id = addNote(QString::fromLatin1(c.what));
        view->Refresh();
        ASSERT_TRUE(workArea().LocateNote(id)) << c.what;
        // Taken anew in each round, because a note kept by the answer No is still listed in the
        // next one.
        const int rows = workArea().GetRowCount();
        // The notes picked in the grid go through the view's Delete action.
        const int row = dmNotes->dsNotes().find(QStringLiteral("PQZJN_ID"), {pv::DataValue(qint64(id))});
        // The position found in the dataset is used as the grid row, so both must be in the same
        // order.
        workArea().NoteGrid()->selectRow(row);
        answerDeleteQuestion(c.answer);
        // Does not return until the queued answer has closed the dialog, so the checks below see
        // the final state.
        view->Action(2)->trigger();
        EXPECT_EQ(workArea().LocateNote(id), !c.deleted) << c.what;
        EXPECT_EQ(workArea().GetRowCount(), rows - (c.deleted ? 1 : 0)) << c.what;
        TPvLkNoteDataController controller;
        EXPECT_EQ(module->GetNote(id, controller), !c.deleted) << c.what;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(MyNotesModule, ARefusedDeleteShowsTheStoresReasonAndChangesNothing)
{
    auto* view = activeView<TPvQjNoteTagViewController>(PvNoteViewKind::Tag);
    const std::int32_t id = addNote(QStringLiteral("Deleted elsewhere"));
    view->Refresh();
    TPvLkNoteDataController controller;
    ASSERT_TRUE(module->GetNote(id, controller));
    // The record is copied while the note still exists; the module is then asked to delete a note
    // the store no longer has.
    const TPvQjNoteInfoRec listed = controller.Notes.first();
    // Deletes the row with plain SQL, so neither the module nor its views learn of it.
    pvtest::execOn(file.path(), QStringLiteral("delete from PV_QZJ_NOTE where PQZJN_ID = ?"), {id});
    EXPECT_FALSE(module->DeleteNote(listed));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("does not exist"))) << messages.first().toStdString();
    EXPECT_TRUE(workArea().LocateNote(id)); // the views heard nothing
}

TEST_F(MyNotesModule, PublishedMessagesGoOnlyThroughTheMicroblogAccounts)
{
    // A note with a stored post: choice 2 asks the accounts to delete it online and keeps the note.
    TPvQjNoteInfoRec message;
    // With merge off, the message becomes a note of its own, which the outcome confirms.
    ASSERT_EQ(storeOwnMessage(QStringLiteral("Published text"), QStringLiteral("srv-1"), false, message), PvNoteSaveOutcome::NewNote);
    TPvLkNoteDataController controller;
    // Read back from the store, so the note given to DeleteNotes carries its post as stored.
    ASSERT_TRUE(module->GetNote(message.Id, controller));
    const TPvQjNoteInfoArray notes{controller.Notes.first()};
    ASSERT_EQ(notes.first().Posts.size(), 1);

    answerDeleteQuestion(2);
    module->DeleteNotes(true, notes);
    EXPECT_EQ(messages.size(), 1); // no account can take it: said so, nothing deleted
    EXPECT_TRUE(module->GetNote(message.Id, controller));

    QStringList requests;
    // Stands for the microblog accounts: it notes the post id and both flags and returns true to
    // accept the request. The expected "srv-1 0 0" means that archiveOnly and keepNote are both
    // false.
    module->OnRequestDeleteStatus = [&](const TPvLkMicroBlogPostRec& p, bool archiveOnly, bool keepNote, QString&) {
        requests << QStringLiteral("%1 %2 %3").arg(p.ServerPostId).arg(archiveOnly).arg(keepNote);
        return true;
    };
    answerDeleteQuestion(2);
    module->DeleteNotes(true, notes);
    EXPECT_EQ(requests, QStringList{QStringLiteral("srv-1 0 0")});
    EXPECT_TRUE(module->GetNote(message.Id, controller)); // the hub deletes it once the message is gone
    // Choice 1 removes the stored note itself and sends no request to the accounts, so the number
    // of requests stays at 1.
    answerDeleteQuestion(1);
    module->DeleteNotes(true, notes);
    EXPECT_FALSE(module->GetNote(message.Id, controller));
    EXPECT_EQ(requests.size(), 1);
}

TEST_F(MyNotesModule, NotesDroppedOnAnotherTagGetItAndStayListed)
{
    const std::int32_t a = addNote(QStringLiteral("First"), 0, {QStringLiteral("Home")});
    const std::int32_t b = addNote(QStringLiteral("Second"), 0, {QStringLiteral("Home")});
    addNote(QStringLiteral("Third"), 0, {QStringLiteral("Work")});
    tags->RefreshTags();
    auto* view = activeView<TPvQjNoteTagViewController>(PvNoteViewKind::Tag);
    TframNoteTag* tree = view->TagFrame();
    // The tree needs a size, has to be shown and has to be expanded, because visualRect gives no
    // usable rectangle for an entry that is not visible.
    tree->resize(250, 400);
    tree->show();
    tree->ExpandAll();
    ASSERT_TRUE(view->LocateTag(PvNoteTagType::UserTag, QStringLiteral("Home")));
    ASSERT_EQ(workArea().GetRowCount(), 2);
    workArea().NoteGrid()->selectAll();

    // Searches the whole tree for an entry by its exact text and returns the middle of its
    // rectangle, in the viewport coordinates that the drag events use.
    const auto pointOf = [tree](const QString& name) {
        const auto hits = tree->Tree()->model()->match(tree->Tree()->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
        return tree->Tree()->visualRect(hits.value(0)).center();
    };
    const auto dropOn = [&](const QString& name) {
        // The drag data comes from the work area, so the notes to be dropped must be selected
        // before dropOn is called.
        auto* carrier = new TPvQjDragRecordMimeData(workArea().NewDragObject());
        QWidget* target = tree->Tree()->viewport();
        const QPoint at = pointOf(name);
        // Sends the sequence of a real drag: enter, move, drop. The target is the viewport, since
        // that is where item views receive drag events.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, carrier, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, carrier, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        // Taken from the move event, because acceptance depends on the entry under the pointer.
        const bool accepted = move.isAccepted();
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, carrier, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        // The events hold just a pointer to the drag data, so it is deleted after the last one has
        // been handled.
        delete carrier;
        return accepted;
    };
    // A built-in entry refuses the drop; the tag they come from changes nothing.
    EXPECT_FALSE(dropOn(QStringLiteral("Important")));
    // Focuses "Home" and selects its notes again, so the second drop starts from the same two
    // notes whatever the first one did to the tree.
    ASSERT_TRUE(view->LocateTag(PvNoteTagType::UserTag, QStringLiteral("Home")));
    workArea().NoteGrid()->selectAll();
    EXPECT_TRUE(dropOn(QStringLiteral("Work")));
    // Both notes had "Home" and now carry "Work" as well: a drop adds a tag and takes none away.
    for (const std::int32_t id : {a, b}) {
        TPvLkNoteDataController controller;
        ASSERT_TRUE(module->GetNote(id, controller));
        QStringList names;
        for (const TPvLkTagInfoRec& t : controller.Notes.first().Tags)
            names << t.Name;
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("Home"), QStringLiteral("Work")})) << id;
    }
    // The drop moved the tree to "Work": all three are listed there now.
    EXPECT_EQ(view->SelectedTag().Name, QStringLiteral("Work"));
    // The two dropped notes join the one that already had the tag, which makes three.
    EXPECT_EQ(workArea().GetRowCount(), 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(MyNotesModule, NewTagsAreCheckedByTheStoreAndDefaultNotesFollowTheNode)
{
    auto* view = activeView<TPvQjNoteTagViewController>(PvNoteViewKind::Tag);
    QString typed;
    // Replaces the name prompt with a function that returns the current value of typed. The
    // setting is static and refers to a local variable, so it is reset at the end of the test.
    TPvQjNoteTagViewController::AskTagName() = [&typed](QString& name) {
        name = typed;
        return true;
    };
    // Updates the actions for the current node; a disabled acNewTag would ignore the trigger()
    // calls below.
    view->DoSelectionChanged();
    ASSERT_TRUE(view->acNewTag->isEnabled());
    struct Case {
        const char* what;
        QString typed;
        QString focused; // the tag focused afterwards
        int messages;
    };
    // The cases build on each other. "Travel" is created first, its upper-case form leads back to
    // the same tag, and the two refused names leave it focused.
    const Case cases[] = {
        {"a new tag", QStringLiteral("Travel"), QStringLiteral("Travel"), 0},
        {"the same in another case", QStringLiteral("TRAVEL"), QStringLiteral("Travel"), 0},
        {"51 characters are refused", QString(51, QLatin1Char('x')), QStringLiteral("Travel"), 1},
        {"blank is refused", QStringLiteral("   "), QStringLiteral("Travel"), 1},
    };
    for (const Case& c : cases) {
        messages.clear();
        typed = c.typed;
        view->acNewTag->trigger();
        EXPECT_EQ(view->SelectedTag().Name, c.focused) << c.what;
        EXPECT_EQ(messages.size(), c.messages) << c.what << messages.join(u'|').toStdString();
    }
    TPvLkTagInfoArray stored;
    TPvQjExecResultRec r;
    store->GetTags(stored, r);
    // Four attempts leave one stored tag, under its first spelling.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().Name, QStringLiteral("Travel"));
    // A new note of a user tag carries it; of "Important" it is important.
    EXPECT_TRUE(view->acDeleteTag->isEnabled());
    TPvQjNoteInfoRec fresh;
    view->GetDefaultNote(fresh);
    ASSERT_EQ(fresh.Tags.size(), 1);
    EXPECT_EQ(fresh.Tags.first().Name, QStringLiteral("Travel"));
    ASSERT_TRUE(view->LocateTag(PvNoteTagType::Important, QString()));
    // The same record is used again. It came in with the tag "Travel" and must leave with none, so
    // GetDefaultNote has to reset what an earlier call put there.
    view->GetDefaultNote(fresh);
    EXPECT_EQ(fresh.Priority, 1);
    EXPECT_TRUE(fresh.Tags.isEmpty());
    // "Important" is a built-in entry and not a stored tag, so it cannot be deleted.
    EXPECT_FALSE(view->acDeleteTag->isEnabled());
    // Deleting asks; Yes takes the tag away in the store.
    ASSERT_TRUE(view->LocateTag(PvNoteTagType::UserTag, QStringLiteral("travel")));
    answer = kMrYes;
    view->acDeleteTag->trigger();
    // The array still holds "Travel" from the earlier call, so finding it empty also shows that
    // GetTags replaces the old contents.
    store->GetTags(stored, r);
    EXPECT_TRUE(stored.isEmpty());
    TPvQjNoteTagViewController::AskTagName() = nullptr;
}

// A note published elsewhere (its message merged into it) leaves "Not yet Published" when the
// module is told; a note the list did not hold comes in.
TEST_F(MyNotesModule, AChangedNoteIsCheckedAgainByTheActiveViews)
{
    // Stored before the view is created, so the view lists the note from the start.
    const std::int32_t draft = addNote(QStringLiteral("Soon on the microblog"));
    auto* view = activeView<TPvQjNoteStatusViewController>(PvNoteViewKind::Status);
    ASSERT_TRUE(view->StatusFrame()->LocateStatusType(PvNoteStatusType::NotPublished));
    ASSERT_TRUE(workArea().LocateNote(draft));

    TPvQjNoteInfoRec message;
    // The text equals the draft's and merge is on, so the post is joined to the draft instead of
    // creating a second note.
    ASSERT_EQ(storeOwnMessage(QStringLiteral("Soon on the microblog"), QStringLiteral("srv-9"), true, message), PvNoteSaveOutcome::Merged);
    // The store was changed behind the module's back. The view learns of it through this call,
    // checks the note again and drops it because it now has a post.
    module->NotifyNoteChanged(draft);
    EXPECT_FALSE(workArea().LocateNote(draft));

    // Listed nowhere yet: the view takes it as saved (an own note without posts).
    const std::int32_t other = addNote(QStringLiteral("Written elsewhere"));
    // Adding the note to the store alone does not reach the list; the notification after it brings
    // the note in.
    EXPECT_FALSE(workArea().LocateNote(other));
    module->NotifyNoteChanged(other);
    EXPECT_TRUE(workArea().LocateNote(other));
    // An inactive view hears nothing.
    view->Active = false;
    // This note would fit the node just as the previous one did, so its absence is down to the
    // view being inactive.
    const std::int32_t third = addNote(QStringLiteral("Unheard"));
    module->NotifyNoteChanged(third);
    EXPECT_FALSE(workArea().LocateNote(third));
}

} // namespace
