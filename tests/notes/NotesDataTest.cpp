// The notes data modules over a real note store: the status tree, the tag tree with its
// controllers, the note list and the message counters.
#include "core/db/DbTestSupport.h"

#include "core/ui/PvJLibDlg.h"
#include "notes/dmNoteStatus.h"
#include "notes/dmNoteTag.h"
#include "notes/dmNotes.h"
#include "notes/framNoteStatus.h"
#include "platform/data/DataCursor.h"

#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <set>

using namespace pvtest;

namespace {

// Runs the status, tag and note modules and compares whole columns of their tables with expected
// lists, which checks content and row order at once. The status tree needs no store; the fixture's
// tests work on a signed-in store in a new database. Controllers are views on a module's data, so
// a refresh or a change made through one of them must show in the others. The fixture's SQL helper
// changes the database without telling the modules, which is how the tests make a tree and its
// store disagree.
QStringList column(pv::DataCursor& c, const QString& field)
{
    QStringList out;
    const int f = c.fieldIndex(field);
    for (int i = 0; i < c.recordCount(); ++i)
        out << c.valueAt(i, f).toString();
    return out;
}

// A signed-in note store on a fresh database; message boxes are answered and recorded.
class NotesData : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        store = task->Note();
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            // Answers with the first button, or with OK when the request names none, so a message
            // never holds up the test.
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
    }
    void TearDown() override { pv::setMessageService(previous); }

    void exec(const QString& sql, const QVariantList& params = {}) { ASSERT_EQ(executeOnFile(file.path(), sql, params), QString()); }

    // Adds a note and returns its store id. The tag names are stored with type 15, the user tag
    // type, and a refusal fails the test with the store's reason.
    std::int32_t addNote(const QString& content, std::uint8_t priority = 0, const QStringList& tags = {})
    {
        TPvQjNoteInfoRec note;
        note.Content = content;
        note.Priority = priority;
        for (const QString& t : tags)
            note.Tags.append(TPvLkTagInfoRec{t, 15});
        TPvQjExecResultRec r;
        const std::int32_t id = store->AddNote(note, r);
        EXPECT_GT(id, 0) << r.Message.toStdString();
        return id;
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    pv::IntfPtr<IPvQjDBTaskNote> store;
    TPvQjDBAuthenticateToken token;
    pv::MessageService previous;
    QStringList messages;
};

TEST(NoteStatusTree, FreshTreeOrderedBySequenceWithHiddenRoot)
{
    TdmNoteStatus statuses;
    // Made before the first refresh, so the view starts without rows and has to be filled by it.
    TPvQjNoteStatusDataController* view = statuses.CreateDataController();
    statuses.RefreshStatuses();
    statuses.RefreshStatuses(); // a second refresh starts over
    EXPECT_EQ(column(view->DataSource(), QStringLiteral("StatusName")),
              (QStringList{QStringLiteral("Jotara"), QStringLiteral("Important"), QStringLiteral("Not yet Published"), QStringLiteral("Published"),
                           QStringLiteral("All Notes")}));
    const QStringList parents = column(view->DataSource(), QStringLiteral("Pid"));
    const QString root = column(view->DataSource(), QStringLiteral("Id")).first();
    // The root's parent is 0 and the four entries carry the root's id, which makes the tree two
    // levels deep.
    EXPECT_EQ(parents, (QStringList{QStringLiteral("0"), root, root, root, root}));

    // The number is a mask with one bit for each status type; bit 0 hides the root and leaves four
    // of the five rows.
    view->SetHiddenStatusTypes(1);
    EXPECT_EQ(view->DataSource().recordCount(), 4);
    ASSERT_TRUE(view->LocateStatusType(PvNoteStatusType::Published));
    EXPECT_EQ(view->GetStatusType(), PvNoteStatusType::Published);
    // A search sees just the rows that are shown, so the hidden root is not found although the
    // module still has it.
    EXPECT_FALSE(view->LocateStatusType(PvNoteStatusType::Root));
    view->SetHiddenStatusTypes(0);
    EXPECT_EQ(view->DataSource().recordCount(), 5);
    statuses.RemoveController(view);
}

TEST(NoteStatusTree, FrameReportsTheStatusTypeOfTheFocusedNode)
{
    TdmNoteStatus statuses;
    // The global is set before the frame is made and cleared after the inner block has ended, so
    // the frame is gone by then and never outlives the module.
    dmNoteStatus = &statuses;
    statuses.RefreshStatuses();
    {
        TframNoteStatus frame;
        frame.Controller()->SetHiddenStatusTypes(1);
        frame.resize(200, 300);
        frame.show();
        frame.ExpandAll();
        QList<int> types;
        frame.OnStatusChanged = [&](int type) { types << type; };
        QTreeView* tree = frame.Tree();
        const auto model = tree->model();
        EXPECT_EQ(model->rowCount(), 4); // the root hidden: its children stand at the top
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(model->index(0, 0)).center());
        ASSERT_TRUE(frame.LocateStatusType(PvNoteStatusType::AllNotes));
        // The click on the first row and the call to LocateStatusType report one type each: a
        // focus moved by code raises the event just like one moved by the user.
        EXPECT_EQ(types, (QList<int>{PvNoteStatusType::Important, PvNoteStatusType::AllNotes}));
        EXPECT_EQ(frame.GetStatusType(), PvNoteStatusType::AllNotes);
        EXPECT_EQ(TframNoteStatus::ImageIndexOf(PvNoteStatusType::Published), 47);
    }
    dmNoteStatus = nullptr;
}

TEST_F(NotesData, TagTreeFollowsTheStoreAndRefusalsShowTheirReason)
{
    TPvQjExecResultRec r;
    ASSERT_TRUE(store->AddTag(QStringLiteral("Abc"), r));
    TdmNoteTag tags;
    tags.NoteStore = store;
    // The shared controller works on the module's own table, the other kind on a copy with its own
    // rows, focus and checks. The test keeps one of the first and two of the second to see what
    // reaches which.
    TPvLkNoteTagDataController* shared = tags.CreateDataController(true);
    TPvLkNoteTagDataController* own = tags.CreateDataController(false);
    tags.RefreshTags();
    EXPECT_EQ(column(shared->DataSource(), QStringLiteral("TagName")),
              (QStringList{QStringLiteral("Jotara"), QStringLiteral("Important"), QStringLiteral("Not yet Published"), QStringLiteral("Published"),
                           QStringLiteral("All Notes"), QStringLiteral("My Tags"), QStringLiteral("Abc")}));
    EXPECT_EQ(own->DataSource().recordCount(), 7); // an own copy made before the refresh is filled by it
    // Made after the refresh, so it has to take over the seven rows on creation.
    TPvLkNoteTagDataController* copy = tags.CreateDataController(false);
    EXPECT_EQ(copy->DataSource().recordCount(), 7);

    // A new tag reaches every tree; another letter case finds the known one without the store.
    const int xab = copy->AddTag(QStringLiteral(" xAB "), true);
    ASSERT_GT(xab, 0);
    EXPECT_EQ(copy->GetTagName(), QStringLiteral("xAB"));
    EXPECT_TRUE(copy->GetSelection());
    EXPECT_EQ(shared->DataSource().recordCount(), 8);
    // Without a store no tag could be added, so the id returned for "XAB" must come from the
    // loaded tree.
    tags.NoteStore = nullptr;
    EXPECT_EQ(shared->AddTag(QStringLiteral("XAB"), false), xab);
    tags.NoteStore = store;

    // Refusals: the store's reason is shown, nothing changes.
    EXPECT_EQ(shared->AddTag(QString(51, QLatin1Char('n')), false), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QLatin1String("longer than 50"))) << messages[0].toStdString();
    // Takes Abc out of the database while the trees still list it, so the delete below fails in
    // the store. The row must then stay, which the count of 8 confirms.
    exec(QStringLiteral("delete from PV_QZJ_NOTE_TAG_LOOKUP where PQZJNTL_NAME = 'Abc'"));
    ASSERT_TRUE(shared->LocateTag(PvNoteTagType::UserTag, QStringLiteral("abc")));
    shared->DeleteFocusedTag();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(QLatin1String("Abc")));
    EXPECT_EQ(shared->DataSource().recordCount(), 8);

    // Name filter, selection by exact name, the masks of the work area.
    shared->SetNameFilter(QStringLiteral("AB"));
    EXPECT_EQ(column(shared->DataSource(), QStringLiteral("TagName")), (QStringList{QStringLiteral("Abc"), QStringLiteral("xAB")}));
    shared->SetNameFilter(QString());
    // Checking by name is exact, unlike LocateTag and AddTag: "abc" does not match Abc, so xAB is
    // the one tag selected.
    copy->SetSelectedTags({TPvLkTagInfoRec{QStringLiteral("abc"), 15}, TPvLkTagInfoRec{QStringLiteral("xAB"), 15}});
    TPvLkTagInfoArray selected;
    copy->GetSelectedTags(selected);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].Name, QStringLiteral("xAB"));
    // 32769 is 32768 + 1, the bits 15 and 0: bit 15 hides the user tags, whose type is 15, and bit
    // 0 the root.
    shared->SetHiddenTagTypes(32769);
    EXPECT_EQ(column(shared->DataSource(), QStringLiteral("TagName")),
              (QStringList{QStringLiteral("Important"), QStringLiteral("Not yet Published"), QStringLiteral("Published"), QStringLiteral("All Notes"),
                           QStringLiteral("My Tags")}));
    // The opposite choice: bits 0, 1, 5, 7, 10, 12 and 14 are set and bit 15 is not, so the
    // built-in entries go and the user tags stay.
    shared->SetHiddenTagTypes(21667);
    EXPECT_EQ(column(shared->DataSource(), QStringLiteral("TagName")), (QStringList{QStringLiteral("Abc"), QStringLiteral("xAB")}));
    shared->SetShowAll(true);
    shared->SetHiddenTagTypes(0);

    // A refresh returns to the tag shown before, or to the first row when it is gone.
    ASSERT_TRUE(shared->LocateTagId(-5));
    ASSERT_TRUE(copy->LocateTagId(xab));
    tags.RefreshTags();
    EXPECT_EQ(shared->GetTagId(), -5);
    // The copy stood on xAB, which is still stored, yet it ends on the first row: an own copy's
    // focus on a user tag is not carried over the refresh, while the built-in entry with id -5 is
    // found again.
    EXPECT_EQ(copy->GetTagName(), QStringLiteral("Jotara"));

    // Deleting the last user tag takes "My Tags" away in every tree.
    ASSERT_TRUE(shared->LocateTag(PvNoteTagType::UserTag, QStringLiteral("XAB")));
    // The refresh has dropped Abc, which left the database earlier, so xAB is the last user tag.
    // The controller deletes without a question, hence the unchanged number of messages; asking is
    // left to the frame.
    shared->DeleteFocusedTag();
    EXPECT_EQ(messages.size(), 2);
    for (TPvLkNoteTagDataController* c : {shared, own, copy})
        EXPECT_FALSE(column(c->DataSource(), QStringLiteral("TagName")).contains(QStringLiteral("My Tags")));
    EXPECT_EQ(tags.FindUserTag(QStringLiteral("xab")), 0);
    tags.RemoveController(own);

    // A store that cannot give the tags: the built-in entries stay, the reason is shown.
    TdmNoteTag unread;
    // A task that never signed in gives a store that fails to return tags.
    unread.NoteStore = newDBTask()->Note();
    const int shown = messages.size();
    unread.RefreshTags();
    EXPECT_EQ(messages.size(), shown + 1);
    // The root and its four entries. My Tags is not among them, as it is listed just when there
    // are user tags.
    EXPECT_EQ(unread.cdsNoteTagTable->rowCount(), 5);
}

// Row methods change the list and leave the stored note as it was. The test uses that difference:
// after a row is saved with another text, the list and the store give different contents for the
// same id.
TEST_F(NotesData, NoteListsRowsAndLookups)
{
    const std::int32_t a = addNote(QStringLiteral("alpha"), 1, {QStringLiteral("Work")});
    const std::int32_t b = addNote(QStringLiteral("beta"));
    TdmNotes notes;
    notes.NoteStore = store;

    struct Load {
        int kind;
        QStringList ids;
    };
    // The later note comes first. Kind 2 keeps just the note with priority 1, and kind 4 has no
    // rows here, which checks that an empty result clears the list before it.
    const Load loads[] = {{1, {QString::number(b), QString::number(a)}}, {2, {QString::number(a)}}, {3, {QString::number(b), QString::number(a)}},
                          {4, {}}};
    for (const Load& l : loads) {
        notes.LoadNotes(l.kind);
        EXPECT_EQ(column(notes.dsNotes(), QStringLiteral("PQZJN_ID")), l.ids) << l.kind;
    }
    notes.LoadNotesByTag(QStringLiteral("work"), 15);
    EXPECT_EQ(column(notes.dsNotes(), QStringLiteral("PQZJN_ID")), QStringList{QString::number(a)});
    notes.LoadNotesByTag(QStringLiteral("work"), 12); // the notes without tags
    EXPECT_EQ(column(notes.dsNotes(), QStringLiteral("PQZJN_ID")), QStringList{QString::number(b)});
    // Note a is still stored; the question is whether the current list shows it, and the list of
    // untagged notes does not.
    EXPECT_FALSE(notes.IsNoteListed(a));

    // A saved note is listed on top; a second save edits the row.
    TPvQjNoteInfoRec saved;
    saved.Id = a;
    saved.Content = QStringLiteral("alpha 2");
    saved.Priority = 1;
    saved.DateTimeModified = 50000.0;
    notes.SaveNoteRow(saved);
    notes.SaveNoteRow(saved);
    EXPECT_EQ(column(notes.dsNotes(), QStringLiteral("PQZJN_CONTENT")), (QStringList{QStringLiteral("alpha 2"), QStringLiteral("beta")}));
    EXPECT_TRUE(notes.IsNoteListed(a));

    TPvQjNoteInfoRec info;
    // With false the listed row is used, so the edited text comes back, and the tag that the saved
    // record did not have is read from the store.
    notes.GetNoteInfo(a, false, info);
    EXPECT_EQ(info.Content, QStringLiteral("alpha 2"));
    ASSERT_EQ(info.Tags.size(), 1); // completed from the store
    // With true the row is passed over and the store's own text, without the edit, is returned.
    notes.GetNoteInfo(a, true, info);
    EXPECT_EQ(info.Content, QStringLiteral("alpha"));
    TPvQjNoteInfoRec unknown;
    notes.GetNoteInfo(999999, true, unknown);
    // An unknown id raises nothing; a caller recognises it by the id that is still 0.
    EXPECT_EQ(unknown.Id, 0);

    notes.DeleteNoteRow(saved);
    EXPECT_FALSE(notes.IsNoteListed(a));
    notes.DeleteNoteRow(saved); // gone already: nothing happens

    // A store that fails raises its message.
    TdmNotes closed;
    closed.NoteStore = newDBTask()->Note();
    // The failure of a store that never signed in reaches the caller as an exception, unlike
    // RefreshTags, which shows a message and goes on.
    EXPECT_THROW(closed.LoadNotes(1), pv::Exception);
}

TEST_F(NotesData, MessageTablesAndCounters)
{
    TdmNotes notes;
    notes.NoteStore = store;
    // Ten tables, one per area and list kind; kinds outside 1-5 take all friends.
    std::set<pv::DataCursor*> tables;
    for (bool archive : {false, true})
        for (int kind = 1; kind <= 5; ++kind)
            tables.insert(&notes.GetMessageDataSet(archive, kind));
    EXPECT_EQ(tables.size(), 10u);
    EXPECT_EQ(&notes.GetMessageDataSet(true, 9), &notes.GetMessageDataSet(true, 1));
    EXPECT_EQ(&notes.GetLatestDataSet(0), &notes.GetMessageDataSet(false, 1));
    pv::DataCursor& archive = notes.GetMessageDataSet(true, 2);
    archive.append();
    archive.setValue(QStringLiteral("PQZJMBP_ID"), 1);
    archive.setValue(QStringLiteral("SenderUsername"), QStringLiteral("bob"));
    archive.post();
    // The row has no display name, so the user name is shown in its place.
    EXPECT_EQ(archive.asString(QStringLiteral("SenderDisplay")), QStringLiteral("bob"));
    notes.ClearMessages(true);
    EXPECT_TRUE(archive.isEmpty());

    std::vector<TPvJMicroblogAccountPostStatisticRec> events;
    notes.OnNewCountsChanged = [&](const TPvJMicroblogAccountPostStatisticRec& e) {
        events.push_back(e);
        // Reads a counter from inside the event, which must neither block nor disturb the change
        // that raised it.
        notes.GetCounter(e.Id, 0, 1); // the lock lets the handler read again
    };
    // A message without counter row: the event comes, all zero.
    notes.SetNewCount(77, 1, 5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Id, 0);

    // Post types count into their list kinds for the account and both users.
    const std::pair<int, int> types[] = {{2, 4}, {3, 2}, {7, 2}, {9, 2}, {10, 2}, {4, 3}, {6, 1}, {8, 1}};
    // Pairs of post type and list kind. Several types share a kind: 3, 7, 9 and 10 all count as
    // replies, 6 and 8 as friends' messages.
    for (const auto& [type, kind] : types) {
        TPvQjNoteInfoRec note;
        TPvLkMicroBlogPostRec post;
        post.PostType = static_cast<std::uint8_t>(type);
        post.AccountId = 77;
        post.Sender.Id = 500 + type;
        // Just the type 4 post names a receiver, so user 900 must end with a count of exactly one
        // for kind 3.
        post.Receiver.Id = type == 4 ? 900 : 0;
        note.Posts.append(post);
        // The account's counter adds up over the loop, so it is compared with its value before the
        // call; replies go from 0 to 4. Each sender has an id of its own, 500 plus the type, and
        // is expected at 1.
        const int before = notes.GetCounter(77, 0, kind);
        notes.CountPost(note);
        EXPECT_EQ(notes.GetCounter(77, 0, kind), before + 1) << type;
        EXPECT_EQ(notes.GetCounter(500 + type, 1, kind), 1) << type;
    }
    EXPECT_EQ(notes.GetCounter(900, 1, 3), 1);
    TPvQjNoteInfoRec odd;
    odd.Posts.append(TPvLkMicroBlogPostRec{});
    // Type 5 belongs to no list kind, so counting it throws and the message names the type.
    odd.Posts[0].PostType = 5;
    odd.Posts[0].AccountId = 77;
    try {
        notes.CountPost(odd);
        ADD_FAILURE() << "post type 5 counted";
    } catch (const pv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unhandled post type(5)"));
    }
    EXPECT_EQ(notes.GetCounter(77, 0, 1), 2);
    // Counters exist for the kinds 1 to 5; another number reads as 0 here and does not fall back
    // to the first kind as the tables do.
    EXPECT_EQ(notes.GetCounter(77, 0, 6), 0);

    // The count is set, not added: the 4 replies become 9, and the timeline is worked out again as
    // 2 + 9 + 1 + 1 = 13.
    notes.SetNewCount(77, 2, 9);
    EXPECT_EQ(events.back().Id, 77);
    EXPECT_EQ(events.back().Replies, 9);
    EXPECT_EQ(events.back().Timeline, 2 + 9 + 1 + 1); // the sum of the four
    // Kind 5 is the sum, so setting it to 0 clears the kinds below it as well; the 9 replies are
    // gone.
    notes.SetNewCount(77, 5, 0);
    EXPECT_EQ(notes.GetCounter(77, 0, 2), 0);

    TPvJMicroblogAccountPostStatisticRec delta;
    delta.Id = 77;
    delta.CounterKind = 0;
    delta.AllFriends = 3;
    delta.Timeline = 3;
    const size_t before = events.size();
    // The account's new counts and the latest area's counts both grow by 3, but one call raises
    // one event. The new counts were at 0 before, so they are now 3.
    notes.AddPostStatistics(delta);
    EXPECT_EQ(events.size(), before + 1);
    EXPECT_EQ(notes.GetCounter(77, 0, 1), 3);
    EXPECT_EQ(notes.GetCounter(77, 2, 1), 3); // the latest area too
    EXPECT_EQ(notes.GetCounter(77, 2, 5), 3);
    // Resets the new counts alone; the latest area keeps its 3.
    notes.ResetNewCounts(77);
    EXPECT_EQ(notes.GetCounter(77, 0, 1), 0);
    EXPECT_EQ(notes.GetCounter(77, 2, 1), 3);

    // Archive totals come from the store; an existing row is read again only when forced.
    exec(QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_NAME, PQZJMBA_HOST_ID, PQZJMBA_USERHASH) values (77, 'A', 1, '')"));
    TPvQjNoteInfoRec message;
    message.Content = QStringLiteral("hi");
    message.OwnNote = false;
    TPvLkMicroBlogPostRec post;
    post.ServerPostId = QStringLiteral("s1");
    post.AccountId = 77;
    post.HostId = 1;
    post.PostType = 6;
    post.Sender.UserId = QStringLiteral("u-bob");
    message.Posts.append(post);
    std::uint8_t outcome = 0;
    bool newUser = false;
    TPvQjExecResultRec r;
    ASSERT_TRUE(store->SaveMessageAsNote(message, true, outcome, newUser, r)) << r.Message.toStdString();
    // There is no archive row for the account yet, so the totals are read even without the force
    // flag.
    notes.RefreshPostStatistics(77, 4, false);
    EXPECT_EQ(notes.GetCounter(77, 4, 1), 1);
    // Another service id makes this a second message, so the store now holds two.
    message.Posts[0].ServerPostId = QStringLiteral("s2");
    ASSERT_TRUE(store->SaveMessageAsNote(message, true, outcome, newUser, r));
    // The existing row is kept, so the counter stays at 1 while the store has 2. Code that needs
    // the current total after a save must force the refresh, as the next call does.
    notes.RefreshPostStatistics(77, 4, false);
    EXPECT_EQ(notes.GetCounter(77, 4, 1), 1);
    notes.RefreshPostStatistics(77, 4, true);
    EXPECT_EQ(notes.GetCounter(77, 4, 1), 2);
    EXPECT_EQ(notes.GetCounter(77, 4, 5), 2);
}

} // namespace
