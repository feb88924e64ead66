// The My Microblog page on a real note store: its groups, the notes listed at sign-in, and the ways
// to a new note (Ctrl+N, the backstage's "Note", the tab's "New Note").
#include "MainWindowSandbox.h"
#include "core/db/DbTestSupport.h"

#include "core/ui/PvJLibDlg.h"
#include "main_window/frmPvJMain.h"
#include "microblog_ui/framMicroBlogList.h"
#include "notes/PvQjMicroBlogListViewController.h"
#include "notes/PvQjMyNotes.h"
#include "notes/PvQjNoteViewControllers.h"
#include "notes/dmNoteStatus.h"
#include "notes/dmNoteTag.h"
#include "notes/dmNotes.h"
#include "notes/framNoteList.h"
#include "notes/framNoteTag.h"
#include "notes/frmPvJDlgSchedulerEvent.h"
#include "notes/frmPvJNoteEditor.h"
#include "platform/widgets/CommandBar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBox>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Hidden editors are left out, so the size of the list is the number of note windows on screen,
// which the tests compare before and after each command.
QList<TfrmPvJNoteEditor*> visibleNoteEditors()
{
    QList<TfrmPvJNoteEditor*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<TfrmPvJNoteEditor*>(w); e && e->isVisible())
            out << e;
    return out;
}

// The window code reaches its note data through the globals dmNoteStatus, dmNoteTag and
// PvQjMyNotes. SetUp points them at objects this fixture owns, over a store signed in on a
// temporary database, and TearDown clears them again before those objects die.
class NotePage : public ::testing::Test, protected MainWindowSandbox {
protected:
    void SetUp() override
    {
        setUpSandbox();
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        store = task->Note();
        // Stands in for message boxes, which would otherwise wait for a user: it records the text
        // and answers with the first button, or kMrOk when there are none. Tests end by checking
        // that nothing was recorded.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
        // These two notes are the source of the counts below: both carry the tag Home and neither
        // is published, so "All Notes" and Home list 2 rows and Published lists 0.
        for (const char* text : {"Shopping list", "Call the plumber"}) {
            TPvQjNoteInfoRec note;
            note.Content = QString::fromLatin1(text);
            note.Tags.append({QStringLiteral("Home"), PvNoteTagType::UserTag});
            TPvQjExecResultRec r;
            ASSERT_GT(store->AddNote(note, r), 0) << r.Message.toStdString();
        }
        dmNoteStatus = &statuses;
        statuses.RefreshStatuses();
        tags.NoteStore = store;
        dmNoteTag = &tags;
        tags.RefreshTags();
        notes = std::make_unique<TPvQjMyNotes>();
        notes->NoteStore = store;
        // The notes object and the one behind Notes() each have a NoteStore of their own, so both
        // are set.
        notes->Notes()->NoteStore = store;
        PvQjMyNotes = notes.get();
    }
    void TearDown() override
    {
        // The list is taken before the first delete. QPointer turns null if deleting one editor
        // takes another with it, and deleting null does nothing.
        QList<QPointer<TfrmPvJNoteEditor>> editors;
        for (TfrmPvJNoteEditor* e : visibleNoteEditors())
            editors << e;
        for (const QPointer<TfrmPvJNoteEditor>& e : editors)
            delete e.data();
        // The global is cleared before its object is destroyed, and only after the editors are
        // gone, so none of them is torn down with the globals already null.
        PvQjMyNotes = nullptr;
        notes.reset();
        dmNoteTag = nullptr;
        dmNoteStatus = nullptr;
        // The installed lambda captures this fixture, so it must not stay in place after the test.
        pv::setMessageService(previous);
        tearDownSandbox();
    }

    // Members are destroyed in reverse order, so the database file, declared first, outlives the
    // task and the store that use it.
    pvtest::TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = pvtest::newDBTask();
    pv::IntfPtr<IPvQjDBTaskNote> store;
    TPvQjDBAuthenticateToken token;
    TdmNoteStatus statuses;
    TdmNoteTag tags;
    std::unique_ptr<TPvQjMyNotes> notes;
    pv::MessageService previous;
    QStringList messages;
};

TEST_F(NotePage, TheNoteGroupListsTheNotesAndTheMicroblogGroupShowsTheListTree)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    ASSERT_TRUE(w.framNoteList);
    EXPECT_EQ(w.framNoteList->parentWidget(), w.lmdpnfNoteContainer);
    ASSERT_EQ(w.dxnbMyNotes->count(), 2);
    EXPECT_EQ(w.dxnbMyNotes->itemText(0), QStringLiteral("Microblog"));
    EXPECT_EQ(w.dxnbMyNotes->widget(0)->findChild<QLabel*>(QStringLiteral("lblWaitingReason")), nullptr);
    TPvQjMicroBlogListViewController* lists = w.MicroBlogListView();
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->ListFrame()->parentWidget(), w.dxnbMyNotes->widget(0));
    EXPECT_EQ(w.dxnbMyNotes->itemText(1), QStringLiteral("Note"));
    // The first group is active at start.
    EXPECT_EQ(w.dxnbMyNotes->currentIndex(), 0);
    EXPECT_TRUE(lists->Active);
    // Changing the page is all it takes to hand over: the list tree's controller goes inactive and
    // the tag view becomes the active one.
    w.dxnbMyNotes->setCurrentIndex(1);
    EXPECT_FALSE(lists->Active);
    TPvQjNoteTagViewController* view = w.NoteTagView();
    ASSERT_TRUE(view);
    EXPECT_EQ(w.GetActiveNoteView(), view);
    EXPECT_TRUE(view->Active);
    EXPECT_EQ(view->TagFrame()->parentWidget(), w.dxnbMyNotes->widget(1));
    // A fresh page shows "All Notes"; the total follows the active view.
    EXPECT_EQ(view->SelectedTag().Name, QStringLiteral("All Notes"));
    EXPECT_EQ(w.framNoteList->GetRowCount(), 2);
    w.ShowModule(kModuleNote, false);
    EXPECT_EQ(w.cxpcModule->currentWidget(), w.cxtsMyNOtes);
    EXPECT_EQ(w.lblTotal->text(), QStringLiteral("Total: 2"));
    // The user's tag lists its notes; the tab's commands follow the list.
    ASSERT_TRUE(view->LocateTag(PvNoteTagType::UserTag, QStringLiteral("home")));
    // The tag was stored as "Home" and is found as "home", so the lookup ignores case.
    EXPECT_EQ(w.framNoteList->GetRowCount(), 2);
    for (QAction* action : {w.acEditNote, w.acDeleteNote, w.acCopyNote})
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    ASSERT_TRUE(view->LocateTag(PvNoteTagType::Published, QString()));
    EXPECT_EQ(w.framNoteList->GetRowCount(), 0);
    EXPECT_EQ(w.lblTotal->text(), QStringLiteral("Total: 0"));
    for (QAction* action : {w.acEditNote, w.acDeleteNote, w.acCopyNote})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_TRUE(w.dxbpmenuNote->actions().contains(w.acNewNote));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(NotePage, CtrlNTheBackstageAndTheTabOpenANewNote)
{
    TfrmPvJMain w;
    EXPECT_FALSE(w.acNewNote->isEnabled()); // before sign-in there are no notes to write
    w.InitializeAfterSignIn();
    ASSERT_TRUE(w.acNewNote->isEnabled());
    EXPECT_EQ(w.acNewNote->toolTip(), QStringLiteral("New Note"));
    w.ShowModule(kModuleNote, false);
    // The event goes straight to the window, so the test needs no keyboard focus. sendEvent
    // returns after handling, which lets the count be checked at once, and it leaves the event
    // with the caller, so the same one is sent again below.
    QKeyEvent ctrlN(QEvent::KeyRelease, Qt::Key_N, Qt::ControlModifier);
    QCoreApplication::sendEvent(&w, &ctrlN);
    ASSERT_EQ(visibleNoteEditors().size(), 1);
    // Id 0 marks a note not yet stored; AddNote returned ids above 0 for the stored ones.
    EXPECT_EQ(visibleNoteEditors().first()->CurrentNote().Id, 0);
    // The backstage's "Note" under "My Microblog".
    auto* backstageNote = w.pnlNewPage->findChild<QPushButton*>(QStringLiteral("lblNewNote"));
    ASSERT_TRUE(backstageNote);
    EXPECT_TRUE(backstageNote->isEnabled());
    backstageNote->click();
    EXPECT_EQ(visibleNoteEditors().size(), 2);
    w.acNewNote->trigger();
    EXPECT_EQ(visibleNoteEditors().size(), 3);
    // Ctrl+N on another tab makes that tab's item, not a note: the organizer's new event.
    w.ShowModule(kModuleOrganizer, false);
    QString asked;
    // Queued before the key is sent because the dialog is modal: sendEvent does not return until
    // it closes. The timer fires inside the dialog's own event loop, notes its name and rejects
    // it; without this the test would hang.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<TfrmPvJDlgSchedulerEvent*>(QApplication::activeModalWidget())) {
            asked = dialog->objectName();
            dialog->reject();
        }
    });
    QCoreApplication::sendEvent(&w, &ctrlN);
    // The name is filled in only if the scheduler dialog was the active modal window, so a
    // non-empty value proves that it opened.
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(visibleNoteEditors().size(), 3);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

} // namespace
