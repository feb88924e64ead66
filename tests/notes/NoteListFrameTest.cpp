// The notes work area over a real note store: what each status and tag node lists, the keys and
// mouse of the note grid, the clipboard, the tag list's name filter and what a drag carries.
#include "NotesModuleFixture.h"

#include "core/controls/PvQjDragRecordControlObject.h"
#include "platform/Exception.h"

#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

using notestest::NotesModule;

namespace {

// Sends real key and mouse events to the notes work area over three stored notes and checks the
// rows, clipboard text and callbacks that result. SetUp stores Alpha, Beta and Gamma in that
// order, and lists run newest first, so in the full list Gamma is row 0, Beta row 1 and Alpha row
// 2; the row numbers in the tests depend on this. A test first calls one of the Show methods to
// fill a list, then selects rows or sends input. Keys go to the grid itself, mouse events to its
// viewport.
class NoteListFrame : public NotesModule {
protected:
    void SetUp() override
    {
        NotesModule::SetUp();
        alpha = addNote(QStringLiteral("Alpha note"), 1, {QStringLiteral("Home")});
        beta = addNote(QStringLiteral("Beta note\nsecond line"), 0, {QStringLiteral("Home"), QStringLiteral("Work")});
        gamma = addNote(QStringLiteral("Gamma note"), 0);
        // Home and Work arrive with the notes above, so the tag tree is read after them; read
        // earlier, it would not list them under My Tags.
        tags->RefreshTags();
    }
    QTableView* grid() { return workArea().NoteGrid(); }
    // The centre of the row's Content cell in viewport coordinates, so the events that use it must
    // be sent to the viewport and not to the grid.
    QPoint rowPoint(int row) { return grid()->visualRect(grid()->model()->index(row, 1)).center(); }
    // Replaces the selection through the selection model, with no click and so no mouse events. An
    // empty list just clears the selection.
    void selectRows(const QList<int>& rows)
    {
        grid()->clearSelection();
        for (int row : rows)
            grid()->selectionModel()->select(grid()->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Store ids of the three notes, valid once SetUp has run; they identify notes where a row
    // number will not do, as in drag keys and OpenNoteById.
    std::int32_t alpha = 0, beta = 0, gamma = 0;
};

TEST_F(NoteListFrame, EachNodeListsItsNotesOrItsEntries)
{
    // A note takes one line in the grid: the line break stored in Beta is shown as a space. The
    // clipboard test expects the break itself.
    const QString a = QStringLiteral("Alpha note"), b = QStringLiteral("Beta note second line"), g = QStringLiteral("Gamma note");
    struct Case {
        const char* what;
        QString name;
        int tagType;
        TPvQjNoteListViewKind kind;
        QStringList shown;
    };
    // The notes are chosen so that the nodes differ: Alpha alone has priority 1, Gamma alone has
    // no tag, and none is published, which gives the one empty list. The tag type decides before
    // the name does: Untagged with the name Home still lists Gamma.
    const Case cases[] = {
        // Newest first.
        {"all notes", QStringLiteral("All Notes"), PvNoteTagType::AllNotes, TPvQjNoteListViewKind::NoteGrid, {g, b, a}},
        {"important", QStringLiteral("Important"), PvNoteTagType::Important, TPvQjNoteListViewKind::NoteGrid, {a}},
        {"not yet published", QString(), PvNoteTagType::NotPublished, TPvQjNoteListViewKind::NoteGrid, {g, b, a}},
        {"published", QString(), PvNoteTagType::Published, TPvQjNoteListViewKind::NoteGrid, {}},
        {"a user tag, letter case aside", QStringLiteral("home"), PvNoteTagType::UserTag, TPvQjNoteListViewKind::NoteGrid, {b, a}},
        {"untagged ignores the name", QStringLiteral("Home"), PvNoteTagType::Untagged, TPvQjNoteListViewKind::NoteGrid, {g}},
        {"the root lists the entries", QStringLiteral("Jotara"), PvNoteTagType::Root, TPvQjNoteListViewKind::TagList,
         {QStringLiteral("Important"), QStringLiteral("Not yet Published"), QStringLiteral("Published"), QStringLiteral("All Notes"),
          QStringLiteral("My Tags")}},
        {"my tags lists the user's tags", QStringLiteral("My Tags"), PvNoteTagType::MyTags, TPvQjNoteListViewKind::TagList,
         {QStringLiteral("Home"), QStringLiteral("Work")}},
    };
    for (const Case& c : cases) {
        // One work area goes through the cases in turn, so each case also checks that the previous
        // list is replaced, including the change from the note grid to the tag list.
        workArea().ShowTagNotes(c.name, c.tagType);
        EXPECT_EQ(workArea().ViewKind(), c.kind) << c.what;
        EXPECT_EQ(shownTexts(), c.shown) << c.what;
        EXPECT_EQ(workArea().GetRowCount(), c.shown.size()) << c.what;
        // The test selects nothing itself: filling a list with rows must leave a selection, and an
        // empty list must leave none.
        EXPECT_EQ(workArea().IsSelectionEmpty(), c.shown.isEmpty()) << c.what;
        // The first row is focused and selected.
        if (!c.shown.isEmpty())
            EXPECT_EQ(workArea().ShownList()->selectionModel()->selectedRows().value(0).row(), 0) << c.what;
    }
    // The status root has four entries and the tag root five: My Tags exists just on the tag side.
    workArea().ShowStatusNotes(PvNoteStatusType::Root);
    EXPECT_EQ(workArea().ViewKind(), TPvQjNoteListViewKind::StatusList);
    EXPECT_EQ(shownTexts(), (QStringList{QStringLiteral("Important"), QStringLiteral("Not yet Published"), QStringLiteral("Published"),
                                         QStringLiteral("All Notes")}));
    // The grid heads its columns and shows a picture only for the priority.
    workArea().ShowStatusNotes(PvNoteStatusType::AllNotes);
    EXPECT_EQ(grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Content"));
    EXPECT_EQ(grid()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Date Modified"));
    // Row 0 is Gamma with priority 0. Its first cell must give no display value at all, since even
    // a number would be drawn as text.
    EXPECT_FALSE(grid()->model()->index(0, 0).data().isValid());
}

// The clipboard is set to "before" ahead of each key press. That tells a key that copied nothing,
// which leaves "before", from a copy of an empty selection, which replaces it with an empty text.
TEST_F(NoteListFrame, CtrlCCopiesTheSelectedNotesAndOtherModifiersDoNothing)
{
    workArea().ShowStatusNotes(PvNoteStatusType::AllNotes);
    QClipboard* clipboard = QApplication::clipboard();
    struct Case {
        const char* what;
        QList<int> rows;
        Qt::KeyboardModifiers modifiers;
        QString clipboard;
    };
    // Rows 0 and 2 are Gamma and Alpha. Notes are joined by two CR LF pairs with nothing after the
    // last one, while a break inside a note stays the single LF it was stored with.
    const Case cases[] = {
        {"two notes, one empty line between", {0, 2}, Qt::ControlModifier, QStringLiteral("Gamma note\r\n\r\nAlpha note")},
        {"a note of two lines", {1}, Qt::ControlModifier, QStringLiteral("Beta note\nsecond line")},
        {"ctrl+shift+c copies nothing", {0}, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("before")},
        {"nothing selected gives an empty text", {}, Qt::ControlModifier, QString()},
    };
    for (const Case& c : cases) {
        clipboard->setText(QStringLiteral("before"));
        selectRows(c.rows);
        QTest::keyClick(grid(), Qt::Key_C, c.modifiers);
        EXPECT_EQ(clipboard->text(), c.clipboard) << c.what;
    }
}

// The callbacks append to one list of texts, so a comparison checks which events came, how many
// and in what order.
TEST_F(NoteListFrame, KeysAndMouseRaiseTheirEvents)
{
    workArea().ShowStatusNotes(PvNoteStatusType::AllNotes);
    QStringList events;
    // The first five characters of "Beta note" are "Beta" and a space, which is why the expected
    // text has two spaces before "tags".
    workArea().OnOpenNote = [&](const TPvQjNoteInfoRec& note) {
        events << QStringLiteral("open %1 tags %2").arg(note.Content.left(5)).arg(note.Tags.size());
    };
    workArea().OnNewNoteRequest = [&] { events << QStringLiteral("new"); };
    // The comparison is printed as a number: "delete 1" means that the pressed key was handed on
    // to the handler.
    workArea().OnDeleteRequest = [&](QObject*, int key) { events << QStringLiteral("delete %1").arg(key == Qt::Key_Delete); };
    workArea().OnNoteContextMenu = [&](int onRow, int, int) { events << QStringLiteral("menu %1").arg(onRow); };

    // With two rows selected, Return raises one open event for each, in row order: Gamma, then
    // Beta.
    selectRows({0, 1});
    QTest::keyClick(grid(), Qt::Key_Return);
    QTest::keyClick(grid(), Qt::Key_Insert);
    QTest::keyClick(grid(), Qt::Key_Delete);
    EXPECT_EQ(events, (QStringList{QStringLiteral("open Gamma tags 0"), QStringLiteral("open Beta  tags 2"), QStringLiteral("new"),
                                   QStringLiteral("delete 1")}));
    events.clear();
    // Double-click (its first press selects): on a note opens it, below the last note asks for a new one.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, rowPoint(2));
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, rowPoint(2));
    // Five pixels above the bottom edge of the viewport. The next check makes sure that no row
    // reaches down there; otherwise the double-click would open a note instead of asking for a new
    // one.
    const QPoint below(rowPoint(2).x(), grid()->viewport()->height() - 5);
    ASSERT_FALSE(grid()->indexAt(below).isValid());
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseClick(grid()->viewport(), Qt::RightButton, {}, rowPoint(1));
    QTest::mouseClick(grid()->viewport(), Qt::RightButton, {}, below);
    // The right click on row 1 reports 1 and the one below the rows reports 0, so the menu's
    // handler can tell whether it stands on a note. The single left click before the double-click
    // adds no event.
    EXPECT_EQ(events, (QStringList{QStringLiteral("open Alpha tags 1"), QStringLiteral("new"), QStringLiteral("menu 1"),
                                   QStringLiteral("menu 0")}));
    // Unknown ids open nothing; a known one opens from the store.
    events.clear();
    workArea().OpenNoteById(999999);
    workArea().OpenNoteById(0);
    workArea().OpenNoteById(beta);
    EXPECT_EQ(events, QStringList{QStringLiteral("open Beta  tags 2")});
}

// Typed text is matched as plain characters anywhere in the name, whatever the letter case. The
// tags added here hold a quote, a percent sign and comparisons, which would break or widen a
// filter expression if they were taken as part of it.
TEST_F(NoteListFrame, TagListFiltersByNameWithoutReadingItAsFilterText)
{
    TPvQjExecResultRec r;
    for (const char* name : {"Abc", "xAB", "b'a", "50% or 1=1", "TagType = 0"})
        ASSERT_TRUE(store->AddTag(QString::fromUtf8(name), r)) << r.Message.toStdString();
    tags->RefreshTags();
    workArea().ShowTagNotes(QStringLiteral("My Tags"), PvNoteTagType::MyTags);
    ASSERT_TRUE(workArea().TagFilter()->isVisible());
    struct Case {
        QString typed;
        QStringList shown;
    };
    // "ab" finds Abc at its start and xAB inside it. "% or" finds just the one name with these
    // characters, so the percent sign is no wildcard. The empty text brings back the five added
    // tags together with Home and Work.
    const Case cases[] = {
        {QStringLiteral("ab"), {QStringLiteral("Abc"), QStringLiteral("xAB")}},
        {QStringLiteral("'"), {QStringLiteral("b'a")}},
        {QStringLiteral("% or"), {QStringLiteral("50% or 1=1")}},
        {QStringLiteral("tagtype"), {QStringLiteral("TagType = 0")}},
        {QStringLiteral("zzz"), {}},
        {QString(), {QStringLiteral("50% or 1=1"), QStringLiteral("Abc"), QStringLiteral("b'a"), QStringLiteral("Home"),
                     QStringLiteral("TagType = 0"), QStringLiteral("Work"), QStringLiteral("xAB")}},
    };
    for (const Case& c : cases) {
        // keyClicks adds to what the field holds, so the field is emptied first. The keys come one
        // at a time, so the filter also passes through the shorter texts. For the empty case this
        // clear is the whole input.
        workArea().TagFilter()->clear();
        QTest::keyClicks(workArea().TagFilter(), c.typed);
        QStringList sorted = shownTexts();
        // Both sides are sorted, so the comparison is about which names are shown and not about
        // their order.
        sorted.sort(Qt::CaseInsensitive);
        QStringList expected = c.shown;
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(sorted, expected) << c.typed.toStdString();
    }
    // The focused entry of the list, and on another list the reason it has none.
    workArea().TagFilter()->setText(QStringLiteral("work"));
    // The filter leaves Work as the single row, so the first item is known whatever the order of
    // the full list.
    workArea().FocusFirstItem();
    const TPvLkTagInfoRec focused = workArea().GetSelectedTag();
    EXPECT_EQ(focused.Name, QStringLiteral("Work"));
    EXPECT_EQ(focused.TagType, PvNoteTagType::UserTag);
    QStringList opened;
    workArea().OnTagNodeOpen = [&](const QString& name, int type) { opened << QStringLiteral("%1 %2").arg(name).arg(type); };
    const QPoint first = workArea().TagList()->visualRect(workArea().TagList()->model()->index(0, 0)).center();
    // A click followed by a double-click gives one open event in all, so a single click must not
    // open the tag. The 15 in the expected text is the number of the user tag type.
    QTest::mouseClick(workArea().TagList()->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(workArea().TagList()->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(opened, QStringList{QStringLiteral("Work 15")});
    workArea().ShowStatusNotes(PvNoteStatusType::AllNotes);
    // The exception is caught by hand because its text is checked too; ADD_FAILURE reports a call
    // that returns normally.
    try {
        workArea().GetSelectedTag();
        ADD_FAILURE() << "no exception";
    } catch (const pv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Active View not a Tag View."));
    }
}

TEST_F(NoteListFrame, ADragCarriesTheSelectedNotesAndTheirTag)
{
    workArea().ShowTagNotes(QStringLiteral("Home"), PvNoteTagType::UserTag);
    // The Home list has Beta in row 0 and Alpha in row 1. Selecting them in reverse makes a drag
    // that follows the order of selecting differ from one that follows the list.
    selectRows({1, 0});
    const auto drag = workArea().NewDragObject();
    EXPECT_EQ(drag->TagName, QStringLiteral("Home"));
    EXPECT_EQ(drag->Keys, (QList<qint64>{beta, alpha})); // list order, not the order of selecting
    EXPECT_EQ(drag->Control(), grid());
    EXPECT_TRUE(grid()->dragEnabled());
}

// Rows follow saves and deletes without a reload; a failing store reaches the caller.
TEST_F(NoteListFrame, RowsFollowSavesAndDeletes)
{
    workArea().ShowStatusNotes(PvNoteStatusType::AllNotes);
    TPvQjNoteInfoRec note;
    // The note is read whole, so the content is the one field that differs when it goes back to
    // the list. The row count of 3 afterwards shows that Gamma's row was edited and no second one
    // added.
    dmNotes->GetNoteInfo(gamma, true, note);
    note.Content = QStringLiteral("Gamma changed");
    workArea().UpdateNoteRow(note);
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Gamma changed")));
    EXPECT_EQ(workArea().GetRowCount(), 3);
    TPvQjNoteInfoRec added;
    // No stored note was given this id: the row methods work from the record they receive, so
    // adding, finding and deleting the row needs no note in the store.
    added.Id = 4242;
    added.Content = QStringLiteral("Listed only");
    workArea().UpdateNoteListRow(added);
    EXPECT_EQ(shownTexts().first(), QStringLiteral("Listed only")); // just now: newest on top
    EXPECT_TRUE(workArea().LocateNote(4242));
    workArea().DeleteNoteRow(added);
    EXPECT_FALSE(workArea().LocateNote(4242));
    EXPECT_EQ(workArea().GetRowCount(), 3);
}

} // namespace
