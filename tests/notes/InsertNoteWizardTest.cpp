// The insert-note wizard over a real note store: groups open their tags, tags list their notes, the
// chosen notes come back whole and in order, and nothing comes back without a choice. From the
// source page it picks messages of the accounts' microblog lists.
#include "NotesModuleFixture.h"

#include "common/NoteMessageSupport.h"
#include "core/db/DbTestSupport.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "microblog_ui/framMicroBlogList.h"
#include "microblog_ui/frmMicroblogStatusPanel.h"
#include "notes/PvQjMicroBlogListViewController.h"
#include "notes/card_view/framNoteCardView.h"

#include "core/controls/PvcxPopupEdit.h"
#include "core/ui/PvJLibDlg.h"
#include "notes/dmNoteTag.h"
#include "notes/framNoteTag.h"
#include "notes/frmPvJWizardInsertNote.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Drives the insert-note wizard the way a user would, first over the tag tree and then over the
// microblog lists, and checks which notes it hands back. The first fixture fills a temporary
// database with four notes, points the global tag module at them and collects message texts in a
// list. The second builds on the notes module fixture and adds the list and account modules, one
// account and three messages. Execute and PickNoteTexts run a modal dialog, so the tests queue the
// user's part with a zero timer before calling them.
class InsertNoteWizard : public ::testing::Test {
protected:
    // The tags come from the notes, so the notes are added before the tag module is refreshed.
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        store = task->Note();
        // The four notes tell the groups apart. One has priority 1 and is the sole entry of
        // Important, one carries two tags and shows under both, and one has no tag and shows under
        // neither.
        add("Paint the hull", {"Boat"}, 1);
        add("Buy rope", {"Boat"});
        add("Call the harbour master", {"Boat", "Calls"});
        add("Dentist on Friday", {});
        tags.NoteStore = store;
        dmNoteTag = &tags;
        tags.RefreshTags();
        // setMessageService returns the handler it replaces, which TearDown puts back. The new one
        // records the text and answers OK, so a test can compare messages and no box waits for a
        // click.
        previous = pv::setMessageService([this](TPvJMessageRequest& request) {
            messages << request.Text;
            return kMrOk;
        });
    }
    // The handler captures this fixture and dmNoteTag points at one of its members, so both are
    // taken back before the fixture is destroyed.
    void TearDown() override
    {
        pv::setMessageService(previous);
        dmNoteTag = nullptr;
    }

    // Stores one note with its tags through the real store; a positive return value from AddNote
    // counts as success.
    void add(const QString& content, const QStringList& tagNames, std::uint8_t priority = 0)
    {
        TPvQjNoteInfoRec note;
        note.Content = content;
        note.Priority = priority;
        for (const QString& t : tagNames)
            note.Tags.append(TPvLkTagInfoRec{t, 15});
        TPvQjExecResultRec r;
        ASSERT_GT(store->AddNote(note, r), 0) << r.Message.toStdString();
    }

    // Collects the first column of the top-level rows, which are tags on a group and notes on a
    // tag. The result is sorted, so callers compare what is shown without depending on the list's
    // own order.
    static QStringList listed(const TfrmPvJWizardInsertNote& w)
    {
        QStringList out;
        for (int i = 0; i < w.lvNotes->topLevelItemCount(); ++i)
            out << w.lvNotes->topLevelItem(i)->text(0);
        out.sort();
        return out;
    }

    // Marks the rows one after the other. The tests that insert several notes need these marks to
    // add up, so the list must allow more than one selected row.
    static void selectAll(TfrmPvJWizardInsertNote& w)
    {
        for (int i = 0; i < w.lvNotes->topLevelItemCount(); ++i)
            w.lvNotes->topLevelItem(i)->setSelected(true);
    }

    // Members are destroyed in reverse order of declaration, so the tag module and the store go
    // before the task, and the database file goes last.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTaskNote> store;
    TdmNoteTag tags;
    pv::MessageService previous;
    QStringList messages;
};

TEST_F(InsertNoteWizard, GroupsOpenTheirTagsAndTagsListTheirNotes)
{
    // The store is handed over before ShowNotePage, which is what brings the first rows into the
    // list.
    TfrmPvJWizardInsertNote w;
    w.NoteStore = store;
    w.ShowNotePage();
    // With user tags the wizard opens on "My Tags", listing them; Next reads "&Open".
    EXPECT_EQ(w.cxpeTag->text(), "My Tags");
    EXPECT_EQ(listed(w), (QStringList{"Boat", "Calls"}));
    EXPECT_EQ(w.acNext->text(), "&Open");
    EXPECT_TRUE(w.acNext->isEnabled());
    // Back leads to the source page. This fixture sets up no microblog modules, and Back stays
    // hidden; the second fixture sets them up and finds it visible.
    EXPECT_FALSE(w.acBack->isVisible());

    // Open on the picked tag focuses it in the tree and lists its notes.
    w.lvNotes->setCurrentItem(w.lvNotes->findItems("Calls", Qt::MatchExactly).value(0));
    // NextStep acts on the current row. On a group it opens the picked tag and stays in the
    // dialog; on a tag the same button inserts, which is why its caption changes.
    w.NextStep();
    EXPECT_EQ(w.cxpeTag->text(), "Calls");
    EXPECT_EQ(w.acNext->text(), "&Insert");
    EXPECT_EQ(listed(w), QStringList{"Call the harbour master"});
    EXPECT_EQ(w.framNoteTag->GetTagType(), PvNoteTagType::UserTag);

    // Describes one tree node: what to focus, the sorted rows expected there, and whether acInsert
    // is enabled once the rows are selected.
    struct Case {
        int tagType;
        QString name;
        QStringList notes;
        bool insertAction; // the "&Insert" action is offered for tags and untagged notes only
    } cases[] = {
        {PvNoteTagType::AllNotes, "", {"Buy rope", "Call the harbour master", "Dentist on Friday", "Paint the hull"}, false},
        {PvNoteTagType::Important, "", {"Paint the hull"}, false},
        {PvNoteTagType::NotPublished, "", {"Buy rope", "Call the harbour master", "Dentist on Friday", "Paint the hull"}, false},
        {PvNoteTagType::Published, "", {}, false},
        {PvNoteTagType::UserTag, "boat", {"Buy rope", "Call the harbour master", "Paint the hull"}, true},
    };
    for (const Case& c : cases) {
        // The last case asks for "boat" while the stored tag is "Boat", so finding it shows that
        // the lookup ignores case.
        ASSERT_TRUE(w.FocusTag(c.tagType, c.name)) << c.tagType;
        EXPECT_EQ(listed(w), c.notes) << c.tagType;
        selectAll(w);
        // Next depends on having something selected. Published lists nothing, so selectAll has no
        // row to mark and Next must be disabled; the other four nodes have rows and enable it.
        EXPECT_EQ(w.acNext->isEnabled(), !c.notes.isEmpty()) << c.tagType;
        // acInsert is stricter than Next. With four rows selected under AllNotes, Next is enabled
        // but acInsert is not; with three rows under the user tag both are.
        EXPECT_EQ(w.acInsert->isEnabled(), c.insertAction) << c.tagType;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(InsertNoteWizard, InsertWithoutAChoiceSaysSoAndStays)
{
    TfrmPvJWizardInsertNote w;
    w.NoteStore = store;
    w.ShowNotePage();
    ASSERT_TRUE(w.FocusTag(PvNoteTagType::UserTag, "Boat"));
    w.lvNotes->clearSelection();
    // NextStep is called directly because trigger() does nothing on a disabled action. This way
    // the check inside the step is reached whatever state acNext is in.
    w.NextStep();
    EXPECT_EQ(messages, QStringList{"Please select a note to insert."});
    EXPECT_TRUE(w.Result().isEmpty());
    EXPECT_NE(w.ModalResult(), mrOk);
}

// Covers the static entry points, which create the wizard themselves and report through a return
// value and an output array.
TEST_F(InsertNoteWizard, ExecuteGivesTheChosenNotesInListOrderAndNothingOnClose)
{
    struct Case {
        bool choose;
        bool result;
        int count;
    } cases[] = {{true, true, 3}, {false, false, 0}};
    for (const Case& c : cases) {
        // Filled inside the timer callback and read after Execute returns. Capturing locals by
        // reference works here because the callback runs while Execute is still waiting for the
        // dialog.
        QStringList shownOrder;
        // The user, once the wizard is up: picks every note of "Boat" and inserts, or closes.
        QTimer::singleShot(0, [&] {
            // Execute gives the test no pointer to its wizard, so the wizard is looked up as the
            // active modal window. The cast yields null for a window of another class.
            auto* w = qobject_cast<TfrmPvJWizardInsertNote*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            // The wizard was created inside Execute, so the test's store has to be handed over
            // here, before FocusTag lists notes from it.
            w->NoteStore = store;
            if (!c.choose) {
                w->CloseWithCancel();
                return;
            }
            ASSERT_TRUE(w->FocusTag(PvNoteTagType::UserTag, "Boat"));
            selectAll(*w);
            for (int i = 0; i < w->lvNotes->topLevelItemCount(); ++i)
                shownOrder << w->lvNotes->topLevelItem(i)->text(0);
            // Ends the dialog, so the order shown on screen has to be read from the list before
            // this.
            w->acNext->trigger();
        });
        // The array starts with one marker record, which shows whether Execute wrote to it. After
        // a cancel the marker must still be there; after an insert the array holds the three
        // chosen notes and the marker is gone.
        TPvQjNoteInfoArray notes{TPvQjNoteInfoRec{}};
        notes.first().Content = QStringLiteral("untouched");
        EXPECT_EQ(TfrmPvJWizardInsertNote::Execute(nullptr, notes), c.result);
        if (!c.result) {
            ASSERT_EQ(notes.size(), 1);
            EXPECT_EQ(notes.first().Content, "untouched");
            continue;
        }
        ASSERT_EQ(notes.size(), c.count);
        // In the order the list shows them; whole notes with their tags.
        QStringList texts;
        for (const TPvQjNoteInfoRec& n : notes) {
            texts << n.Content;
            // A positive id and a tag list show that complete records come back, not just the
            // texts of the rows.
            EXPECT_GT(n.Id, 0);
            EXPECT_FALSE(n.Tags.isEmpty());
        }
        // The order is compared with what the list showed, not with a fixed order. Sorting
        // afterwards then checks that exactly the three "Boat" notes came back.
        EXPECT_EQ(texts, shownOrder);
        texts.sort();
        EXPECT_EQ(texts, (QStringList{"Buy rope", "Call the harbour master", "Paint the hull"}));
    }

    // The entry editor's picker gets the same texts.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TfrmPvJWizardInsertNote*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->NoteStore = store;
        ASSERT_TRUE(w->FocusTag(PvNoteTagType::UserTag, "Calls"));
        selectAll(*w);
        // "Calls" holds one note, so the picker is expected to return one text.
        w->acNext->trigger();
    });
    QStringList texts;
    EXPECT_TRUE(TfrmPvJWizardInsertNote::PickNoteTexts(nullptr, texts));
    EXPECT_EQ(texts, QStringList{"Call the harbour master"});
}

} // namespace

// The microblog source: the accounts' lists of the notes module, borrowed by the wizard, over stored
// messages.

namespace insertmicroblog {

// The account module gets this value as StorePasskey before it loads or saves accounts.
const QString kPasskey = QStringLiteral("{5B1E0C3A-7D21-4A55-9F0E-2C6B8A4D9E10}");
constexpr std::int32_t kHost = 2;

// Module, task and store come from the base fixture. This class adds what the microblog source
// needs: the two global modules, an account and its stored messages.
class InsertNoteWizardMicroBlog : public notestest::NotesModule {
protected:
    void SetUp() override
    {
        NotesModule::SetUp();
        // TearDown clears this pointer again before the base class takes the module down.
        PvQjMyNotes = module.get();
        lists = std::make_unique<TdmMicroBlogList>();
        lists->Store = task->MicroBlogAccount();
        dmMicroBlogList = lists.get();
        accounts = std::make_unique<TdmMicroBlogAccount>();
        accounts->Store = task->MicroBlogAccount();
        accounts->StorePasskey = kPasskey;
        dmMicroBlogAccount = accounts.get();
        // The modules have their store, and the account module its passkey, before anything is
        // loaded.
        accounts->LoadData();
        lists->LoadLists();
        // The account has to exist before the messages, since saveMessage files them under its id.
        account = addAccount(QStringLiteral("Alpha"));
        // Friends' messages: listed under "all friends" (kind 1) and the timeline.
        for (int minute = 0; minute < 3; ++minute)
            saveMessage(QStringLiteral("s%1").arg(minute), minute);
    }
    // Clears each global pointer before destroying the object behind it, so no code can reach a
    // destroyed module through the global. The base class comes last because the modules work on
    // its task.
    void TearDown() override
    {
        dmMicroBlogAccount = nullptr;
        accounts.reset();
        dmMicroBlogList = nullptr;
        lists.reset();
        PvQjMyNotes = nullptr;
        NotesModule::TearDown();
    }

    // Saves an account whose other fields derive from the name: "Alpha" gives the username "alpha"
    // and the user id "id-alpha".
    std::int32_t addAccount(const QString& name)
    {
        TPvLkMicroBlogAccountRec a;
        a.AccountName = name;
        a.Username = name.toLower();
        a.AccountUserId = QStringLiteral("id-") + a.Username;
        a.DisplayName = QStringLiteral("Display ") + name;
        a.HostId = kHost;
        a.Password = QStringLiteral("pw");
        QString error;
        // UpdateAccount writes the new id into the record, which is what the function returns. The
        // check is an EXPECT because a fatal gtest assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(accounts->UpdateAccount(a, &error)) << error.toStdString();
        return a.AccountId;
    }

    // Stores a message sent by "bob" under the account. The server id also goes into the content,
    // so "s1" becomes "text s1" and the messages can be told apart.
    void saveMessage(const QString& serverId, int minute)
    {
        TPvQjNoteInfoRec note =
            pvtest::downloadedMessage(account, kHost, serverId, QStringLiteral("text ") + serverId, 6, QStringLiteral("bob"), minute);
        std::uint8_t outcome = 0;
        bool newUser = false;
        TPvQjExecResultRec r;
        ASSERT_TRUE(store->SaveMessageAsNote(note, false, outcome, newUser, r)) << r.Message.toStdString();
    }

    // The wizard on the note page of the microblog source, reached the way the user reaches it.
    void toMicroBlogSource(TfrmPvJWizardInsertNote& w)
    {
        w.NoteStore = store;
        w.ShowNotePage();
        ASSERT_TRUE(w.MicroBlogSourceOffered());
        ASSERT_TRUE(w.acBack->isVisible());
        ASSERT_TRUE(w.acBack->isEnabled());
        // The actions are triggered as a click would do it. A disabled action ignores trigger(),
        // hence the checks for visible and enabled just before.
        w.acBack->trigger();
        ASSERT_EQ(w.GetActivePageIndex(), TfrmPvJWizardInsertNote::kSourcePage);
        w.rbFromMicroBlog->setChecked(true);
        // Checking the radio button only marks the choice; Next applies it and returns to the note
        // page with the new source.
        w.acNext->trigger();
        ASSERT_EQ(w.GetActivePageIndex(), TfrmPvJWizardInsertNote::kNotePage);
        ASSERT_EQ(w.Source(), TfrmPvJWizardInsertNote::kMicroBlogSource);
    }

    // Archive has its own panel in the work area; any other list type given here falls to the
    // Latest panel.
    static TfrmMicroblogStatusPanel* panelOf(TfrmPvJWizardInsertNote& w, int listType)
    {
        return listType == PvMicroBlogListType::Archive ? w.framNoteList->ArchivePanel() : w.framNoteList->LatestPanel();
    }

    // Selection is kept per kind, so kinds 1 to 5 are cleared one by one. A message left selected
    // under another kind could otherwise still count as a choice.
    static void clearSelection(TfrmMicroblogStatusPanel* panel)
    {
        for (int kind = 1; kind <= 5; ++kind)
            panel->ClearSelection(kind);
    }

    // Row texts of the work area's table of lists.
    static QStringList listRows(TfrmPvJWizardInsertNote& w)
    {
        // Unlike listed(), the rows stay in model order, because a caller uses the position of a
        // text as the row number in the table.
        QStringList out;
        QAbstractItemModel* model = w.framNoteList->MicroBlogListRoot()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row, 0).data().toString();
        return out;
    }

    // The fixture owns both modules; the globals dmMicroBlogList and dmMicroBlogAccount merely
    // point at them.
    std::unique_ptr<TdmMicroBlogList> lists;
    std::unique_ptr<TdmMicroBlogAccount> accounts;
    std::int32_t account = 0;
};

// Goes from the tags to the source page, on to the microblog lists and back to the tags, checking
// at each stop that the parts shared by both sources have been switched over.
TEST_F(InsertNoteWizardMicroBlog, TheSourcePageLeadsToTheListsAndBackToTheTags)
{
    TfrmPvJWizardInsertNote w;
    w.NoteStore = store;
    w.ShowNotePage();
    w.acBack->trigger();
    EXPECT_EQ(w.lblPageMainTitle->text(), "Note Source");
    EXPECT_EQ(w.lblPageDescription->text(), "Determine the source of note");
    EXPECT_EQ(w.rbFromTag->text(), "From Tag");
    EXPECT_EQ(w.rbFromMicroBlog->text(), "From Microblog");
    EXPECT_TRUE(w.rbFromTag->isChecked());
    EXPECT_TRUE(w.rbFromTag->font().bold());
    // The source page is the first one, so Back has nowhere to go, while Next is enabled because a
    // source is already checked.
    EXPECT_FALSE(w.acBack->isEnabled());
    EXPECT_EQ(w.acNext->text(), "&Next");
    EXPECT_TRUE(w.acNext->isEnabled());

    w.rbFromMicroBlog->setChecked(true);
    w.NextStep();
    EXPECT_EQ(w.lblPageMainTitle->text(), "Tag");
    EXPECT_EQ(w.lblPageDescription->text(), "Select a note from tag");
    // The borrowed view is active while its source is shown and must be inactive again once the
    // wizard returns to the tags.
    EXPECT_TRUE(w.MicroBlogView->Active);
    // The special lists are not offered; the tree's drop-down holds the list tree.
    EXPECT_EQ(w.MicroBlogView->HiddenListTypes(), 24576);
    // Both sources share one drop-down editor, so its popup is swapped: the list tree here, the
    // tag tree after going back.
    EXPECT_EQ(w.cxpeTag->Properties()->PopupControl(), w.MicroBlogView->ListFrame());
    EXPECT_FALSE(w.acInsert->isEnabled());

    // Back again, From Tag: the tag source as before.
    w.acBack->trigger();
    // The source page keeps the last choice, so the tag source has to be checked explicitly before
    // Next.
    EXPECT_TRUE(w.rbFromMicroBlog->isChecked());
    w.rbFromTag->setChecked(true);
    w.acNext->trigger();
    EXPECT_EQ(w.Source(), TfrmPvJWizardInsertNote::kTagSource);
    EXPECT_EQ(w.lblPageMainTitle->text(), "Insert Note");
    EXPECT_FALSE(w.MicroBlogView->Active);
    EXPECT_EQ(w.cxpeTag->Properties()->PopupControl(), w.framNoteTag);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(InsertNoteWizardMicroBlog, NextInsertsTheSelectedMessageOfLatestOrArchive)
{
    // Each list type gets a wizard of its own, so a selection made in Latest cannot count for
    // Archive.
    for (const int listType : {PvMicroBlogListType::Latest, PvMicroBlogListType::Archive}) {
        TfrmPvJWizardInsertNote w;
        toMicroBlogSource(w);
        ASSERT_TRUE(w.MicroBlogView->SelectList(account, listType)) << listType;
        EXPECT_EQ(w.acNext->text(), "&Insert") << listType;
        EXPECT_TRUE(w.cxpeTag->text().startsWith(listType == PvMicroBlogListType::Archive ? "Archive" : "Latest"))
            << w.cxpeTag->text().toStdString();
        // The work area shows Latest on page 1 and Archive on page 2.
        EXPECT_EQ(w.framNoteList->CurrentPage(), listType == PvMicroBlogListType::Archive ? 2 : 1);

        TfrmMicroblogStatusPanel* panel = panelOf(w, listType);
        // Starts from no selection, so the message focused next is the sole choice and Result must
        // hold exactly one note.
        clearSelection(panel);
        panel->SetActiveKind(1);
        panel->CardView(1)->GoToRecord(1);
        // The id is remembered before Next, to compare it with the note the wizard hands back.
        const int noteId = panel->CardView(1)->GetFocusedNoteId();
        ASSERT_GT(noteId, 0);
        EXPECT_TRUE(w.acNext->isEnabled());
        w.acNext->trigger();
        EXPECT_EQ(w.ModalResult(), mrOk) << listType;
        ASSERT_EQ(w.Result().size(), 1);
        // The stored note, whole.
        EXPECT_EQ(w.Result().first().Id, noteId);
        TPvLkNoteDataController stored;
        TPvQjExecResultRec r;
        // Reads the same note from the store again, so the comparison is with the stored content
        // and not with what the card displays.
        ASSERT_TRUE(store->GetNote(noteId, stored, r));
        EXPECT_EQ(w.Result().first().Content, stored.Notes.first().Content);
        EXPECT_TRUE(w.Result().first().Content.startsWith("text s"));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// An account node shows a table of its lists instead of messages. Next must therefore open a list
// rather than insert.
TEST_F(InsertNoteWizardMicroBlog, GroupNodesOpenTheListPickedInTheTable)
{
    TfrmPvJWizardInsertNote w;
    toMicroBlogSource(w);
    ASSERT_TRUE(w.MicroBlogView->SelectList(account, PvMicroBlogListType::Account));
    EXPECT_EQ(w.acNext->text(), "&Open");
    EXPECT_EQ(w.framNoteList->ViewKind(), TPvQjNoteListViewKind::MicroBlogLists);
    // The account's lists without following and followers.
    const QStringList rows = listRows(w);
    EXPECT_EQ(rows, (QStringList{"Latest", "Archive", "Connections"}));
    // The row is looked up by title. indexOf gives -1 for a missing title, and the assertion stops
    // the test before that is used as a row number.
    const int latestRow = int(rows.indexOf(QStringLiteral("Latest")));
    ASSERT_GE(latestRow, 0) << rows.join('|').toStdString();

    // Next on the group opens the list focused in the table, instead of closing.
    QTableView* table = w.framNoteList->MicroBlogListRoot();
    table->setCurrentIndex(table->model()->index(latestRow, 0));
    // Next takes the table's current row, which is why the row is made current first.
    w.acNext->trigger();
    EXPECT_NE(w.ModalResult(), mrOk);
    // The view and the tree each report their own selection; both must have moved from the account
    // to Latest.
    EXPECT_EQ(w.MicroBlogView->SelectedList().MicroBlogListType, PvMicroBlogListType::Latest);
    EXPECT_EQ(w.MicroBlogView->ListFrame()->GetSelectedListType(), PvMicroBlogListType::Latest);
    EXPECT_EQ(w.acNext->text(), "&Insert");
    EXPECT_EQ(w.framNoteList->CurrentPage(), 1);
    EXPECT_TRUE(w.Result().isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(InsertNoteWizardMicroBlog, NoSelectedMessageSaysSoAndStays)
{
    TfrmPvJWizardInsertNote w;
    toMicroBlogSource(w);
    ASSERT_TRUE(w.MicroBlogView->SelectList(account, PvMicroBlogListType::Archive));
    // Selecting the list may leave a message focused or selected, so the selection is cleared to
    // get the case with no choice.
    clearSelection(panelOf(w, PvMicroBlogListType::Archive));
    // Calls the step itself, so the check is reached even if the action is disabled.
    w.NextStep();
    EXPECT_EQ(messages, QStringList{"Please select a note to insert."});
    EXPECT_TRUE(w.Result().isEmpty());
    EXPECT_NE(w.ModalResult(), mrOk);
    EXPECT_EQ(w.GetActivePageIndex(), TfrmPvJWizardInsertNote::kNotePage);
}

// The wizard adds a view to the module for as long as it is open. The module must be left as it
// was: the same number of views and the same callback for new counts.
TEST_F(InsertNoteWizardMicroBlog, TheBorrowedViewLivesWithTheWizardAndExecuteStartsOnTheTags)
{
    bool relayed = false;
    // Installed before the wizard exists, so the end of the test can tell whether this handler
    // survived the dialog.
    dmNotes->OnNewCountsChanged = [&](const TPvJMicroblogAccountPostStatisticRec&) { relayed = true; };
    const int views = module->ViewList.Count();
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TfrmPvJWizardInsertNote*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        // Counted while the dialog is open: one view more than before, and back to the old number
        // once Execute has returned.
        EXPECT_EQ(module->ViewList.Count(), views + 1);
        EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardInsertNote::kNotePage);
        // Even with the microblog source offered, the wizard starts on the tags; the visible Back
        // button is the way to the other source.
        EXPECT_EQ(w->Source(), TfrmPvJWizardInsertNote::kTagSource);
        EXPECT_TRUE(w->btnBack->isVisible());
        w->CloseWithCancel();
    });
    TPvQjNoteInfoArray notes;
    EXPECT_FALSE(TfrmPvJWizardInsertNote::Execute(nullptr, notes));
    EXPECT_EQ(module->ViewList.Count(), views);
    // The module's work area still hears of new messages.
    ASSERT_TRUE(dmNotes->OnNewCountsChanged);
    // Calls the callback by hand with an empty record. The flag turns true only if the test's own
    // handler is still reached.
    dmNotes->OnNewCountsChanged(TPvJMicroblogAccountPostStatisticRec{});
    EXPECT_TRUE(relayed);
}

} // namespace insertmicroblog
