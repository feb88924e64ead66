// The tag tree frame over the tag module and a real note store: the editor's picker (check marks,
// adding, deleting with the question) and the module's view (drops of notes from a grid).
#include "core/db/DbTestSupport.h"

#include "core/controls/PvQjDragRecordControlObject.h"
#include "core/ui/PvJLibDlg.h"
#include "notes/dmNoteTag.h"
#include "notes/framNoteTag.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Shows the tag tree frame over a real tag module, sends it clicks, keys and drags and checks the
// callbacks, the module's tags and the store. SetUp stores Home and Work and sets the global
// dmNoteTag before a test makes its frame. It also replaces the message service: questions are
// recorded and answered at once with the value of answer, No unless a test changes it, so no
// dialog waits for a user. TearDown puts back the service and clears the global.
class NoteTagFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        TPvQjExecResultRec r;
        for (const char* name : {"Home", "Work"})
            ASSERT_TRUE(task->Note()->AddTag(QString::fromLatin1(name), r));
        tags.NoteStore = task->Note();
        dmNoteTag = &tags;
        tags.RefreshTags();
        previous = pv::setMessageService([this](TPvJMessageRequest& request) {
            questions << request.Text;
            return answer;
        });
    }
    void TearDown() override
    {
        // The installed function refers to this fixture, so it has to be taken out before the
        // fixture is destroyed.
        pv::setMessageService(previous);
        dmNoteTag = nullptr;
    }

    // Searches the whole tree from the first top node for the exact text. A name that is not found
    // gives an invalid index, and a click at its point would not meet a node.
    QModelIndex indexOf(TframNoteTag& frame, const QString& name)
    {
        const auto hits = frame.Tree()->model()->match(frame.Tree()->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
        return hits.value(0);
    }
    QPoint pointOf(TframNoteTag& frame, const QString& name) { return frame.Tree()->visualRect(indexOf(frame, name)).center(); }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    TdmNoteTag tags;
    pv::MessageService previous;
    QStringList questions;
    int answer = kMrNo;
};

TEST_F(NoteTagFrame, PickerChecksUserTagsAddsAndDeletesAfterAsking)
{
    TframNoteTag frame(nullptr, false);
    frame.SetShowRoot(false);
    frame.SetCheckMode(true);
    frame.SetDeleteColumnVisible(true);
    frame.resize(300, 400);
    frame.show();
    // A node inside a closed branch has no visible rectangle, so the tree is opened before points
    // are taken from it.
    frame.ExpandAll();
    QList<bool> checks;
    frame.OnCheckChanged = [&](bool checked) { checks << checked; };

    // A click on a user tag's row toggles its check; on another node no check changes.
    for (const char* name : {"Work", "Work", "All Notes"})
        QTest::mouseClick(frame.Tree()->viewport(), Qt::LeftButton, {}, pointOf(frame, QString::fromLatin1(name)));
    // The callback comes with each click and reports the check of the clicked node. Work goes on
    // and off again; the last false is All Notes reporting that it is not checked.
    EXPECT_EQ(checks, (QList<bool>{true, false, false}));

    // An existing name in another case is focused and checked; a name too long is refused.
    const int work = tags.FindUserTag(QStringLiteral("Work"));
    EXPECT_EQ(frame.AddTag(QStringLiteral("WORK")), work);
    TPvLkTagInfoArray selected;
    frame.GetSelectedTags(selected);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].Name, QStringLiteral("Work"));
    // 51 characters are one more than a tag name may have. The refusal is a result of 0 or less,
    // and no tag is added.
    EXPECT_LE(frame.AddTag(QString(51, QLatin1Char('x'))), 0);
    EXPECT_GT(frame.AddTag(QStringLiteral("Trips")), 0);
    QString name;
    // The new tag has the focus after AddTag, which makes it the one that the Delete key below
    // asks about.
    frame.GetTagName(name);
    EXPECT_EQ(name, QStringLiteral("Trips"));

    // Delete asks every time: No keeps the tag; the key on a built-in entry or group asks nothing.
    frame.Tree()->setFocus();
    QTest::keyClick(frame.Tree(), Qt::Key_Delete);
    EXPECT_EQ(questions.last(), QStringLiteral("Are you sure you want to remove \"Trips\" ?"));
    EXPECT_GT(tags.FindUserTag(QStringLiteral("Trips")), 0);
    for (const int type : {PvNoteTagType::AllNotes, PvNoteTagType::MyTags}) {
        ASSERT_TRUE(frame.LocateTag(type, QString()));
        // The number of questions before the key is kept, as the list already holds earlier ones;
        // an unchanged number means that nothing was asked.
        const int asked = questions.size();
        QTest::keyClick(frame.Tree(), Qt::Key_Delete);
        EXPECT_EQ(questions.size(), asked);
    }
    answer = kMrYes;
    // The click goes to the delete cell in Home's row, although the focus is on another node: the
    // row under the mouse is deleted, not the focused one.
    QTest::mouseClick(frame.Tree()->viewport(), Qt::LeftButton, {},
                      frame.Tree()->visualRect(indexOf(frame, QStringLiteral("Home")).siblingAtColumn(TframNoteTag::DeleteColumn)).center());
    EXPECT_EQ(tags.FindUserTag(QStringLiteral("Home")), 0);
    TPvLkTagInfoArray stored;
    TPvQjExecResultRec r;
    task->Note()->GetTags(stored, r);
    EXPECT_EQ(stored.size(), 2); // Trips and Work
}

TEST_F(NoteTagFrame, NotesDropOnlyOnAnotherUserTag)
{
    TframNoteTag frame(nullptr, true);
    frame.resize(300, 400);
    frame.show();
    frame.ExpandAll();
    QStringList drops;
    // A plus sign would show that the flag was set; the expected texts have none, so both notes
    // are dropped without it.
    frame.OnNoteDropped = [&](std::int64_t id, const QString& tag, bool flag) { drops << QStringLiteral("%1>%2%3").arg(id).arg(tag, flag ? "+" : ""); };
    QTableView grid;
    TPvQjNoteTagDragRecordControlObject drag(&grid);
    drag.Keys = {7, 3};
    // Written in lower case on purpose: the tag the notes come from is compared without letter
    // case, so the drop on Work is still refused.
    drag.TagName = QStringLiteral("work");

    EXPECT_FALSE(frame.CanDropAt(&drag, pointOf(frame, QStringLiteral("All Notes"))));
    EXPECT_FALSE(frame.DropAt(&drag, pointOf(frame, QStringLiteral("Work")))); // the tag they come from
    EXPECT_TRUE(frame.DropAt(&drag, pointOf(frame, QStringLiteral("Home"))));
    // One drop event for each key, in the order of Keys.
    EXPECT_EQ(drops, (QStringList{QStringLiteral("7>Home"), QStringLiteral("3>Home")}));
    // The control of this drag is the tree frame and not a grid, so even Home, which took the drop
    // above, refuses it.
    TPvQjNoteTagDragRecordControlObject notFromGrid(&frame);
    EXPECT_FALSE(frame.CanDropAt(&notFromGrid, pointOf(frame, QStringLiteral("Home"))));
}

} // namespace
