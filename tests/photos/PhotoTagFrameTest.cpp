// The photo tag tree offscreen over the real photo store: the picker (ticks, the empty hint, adding
// through the name dialog, deleting after the question) and My Album's view (clicks, photo drops).
#include "PhotosFixture.h"

#include "article_library/frmPvJDlgRename.h"
#include "core/controls/PvQjDragRecordControlObject.h"
#include "photos/framPhotoTag.h"
#include "platform/data/DataCursor.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using photostest::PhotosModule;

namespace {

// Drives the frame as a user would, with mouse, keys and drop events, and reads the outcome from
// three places: the frame's ticks, the store, and the callbacks. Tags written by storeTags need a
// RefreshTags before the frame can show them.
class PhotoTagFrame : public PhotosModule {
protected:
    void storeTags(std::initializer_list<const char*> names)
    {
        TPvQjExecResultRec r;
        for (const char* name : names)
            ASSERT_TRUE(album->PhotoStore->AddTag(QString::fromUtf8(name), r)) << name << " " << r.Message.toStdString();
    }
    QStringList storedTags()
    {
        TPvQjExecResultRec r;
        QStringList out;
        for (const TPvLkTagInfoRec& t : album->PhotoStore->GetTags(r))
            out << t.Name;
        out.sort();
        return out;
    }
    // Looks for one exact name from the first row down through all levels, since user tags sit
    // below other nodes. If nothing matches, value(0) yields an invalid index and siblingAtColumn
    // keeps it invalid, which lets a test use isValid() to tell whether a row is shown.
    static QModelIndex indexOf(TframPhotoTag& frame, const QString& name, int column = TframPhotoTag::NameColumn)
    {
        const auto* model = frame.Tree()->model();
        return model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly | Qt::MatchRecursive).value(0).siblingAtColumn(column);
    }
    // The point is in viewport coordinates, as visualRect gives them, so it has to be used with
    // the viewport and not with the tree or frame itself.
    static QPoint pointOf(TframPhotoTag& frame, const QString& name, int column = TframPhotoTag::NameColumn)
    {
        QCoreApplication::processEvents(); // a tree shown again has its size first
        return frame.Tree()->visualRect(indexOf(frame, name, column)).center();
    }
    static void click(TframPhotoTag& frame, const QString& name, int column = TframPhotoTag::NameColumn)
    {
        QTest::mouseClick(frame.Tree()->viewport(), Qt::LeftButton, {}, pointOf(frame, name, column));
    }
    // Sorted by name, so expectations don't depend on the order of ticking.
    static QStringList ticked(TframPhotoTag& frame)
    {
        TPvLkTagInfoArray tags;
        frame.GetSelectedTags(tags);
        QStringList out;
        for (const auto& t : tags)
            out << t.Name;
        out.sort();
        return out;
    }
};

TEST_F(PhotoTagFrame, PickerAddsThroughTheDialogTicksOnClickAndDeletesAfterAsking)
{
    tags->RefreshTags();
    TframPhotoTag frame(nullptr, 1);
    frame.SetShowRoot(false);
    frame.SetSelectionMode(true);
    frame.SetShowDeleteColumn(true);
    frame.SetShowBorder(true);
    // With the root and the sets filtered out, only user tags could be listed. There are none yet,
    // so the tree counts as empty and the hint takes its place.
    frame.SetTypeFilter(PvPhotoTagType::kRootAndSets);
    frame.SetShowEmptyHint(true);
    frame.resize(300, 400);
    frame.BindData();
    frame.show();
    EXPECT_TRUE(frame.EmptyHint()->isVisible());
    EXPECT_FALSE(frame.Tree()->isVisible());
    QList<int> counts;
    frame.OnSelectionChanged = [&](int count) { counts << count; };

    // The hint's "&Add" asks for the name; the new tag is ticked and the tree replaces the hint.
    uitest::whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmPvJDlgRename*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Photo Tag Name"));
        EXPECT_EQ(dialog->lblName->text(), QStringLiteral("Tag Name:"));
        dialog->edtName->setText(QStringLiteral("Beach"));
        dialog->acOk->trigger();
    });
    // By the time this returns, the dialog has been accepted and the tag stored, so the checks can
    // follow directly.
    QTest::mouseClick(frame.EmptyHint()->findChild<QPushButton*>(QStringLiteral("btnAdd")), Qt::LeftButton);
    EXPECT_FALSE(frame.EmptyHint()->isVisible());
    EXPECT_TRUE(frame.Tree()->isVisible());
    EXPECT_EQ(storedTags(), QStringList{QStringLiteral("Beach")});
    EXPECT_EQ(ticked(frame), QStringList{QStringLiteral("Beach")});
    EXPECT_EQ(frame.GetFocusedTagName(), QStringLiteral("Beach"));
    // Adding by code ticks the tag too, just as the dialog did, so the callback reports 1 after
    // "Beach" and 2 after "Sunset".
    EXPECT_EQ(frame.AddTag(QStringLiteral("Sunset")), tags->FindUserTagId(QStringLiteral("Sunset")));
    EXPECT_EQ(counts, (QList<int>{1, 2}));

    // A row click flips the tick; so does the tick box (through the model, as the view does).
    counts.clear();
    // "Beach" was ticked when it was added, so this click unticks it and the count falls to 1;
    // setting its box through the model brings it back to 2.
    click(frame, QStringLiteral("Beach"));
    EXPECT_EQ(ticked(frame), QStringList{QStringLiteral("Sunset")});
    frame.Tree()->model()->setData(indexOf(frame, QStringLiteral("Beach"), TframPhotoTag::SelectionColumn), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(ticked(frame), (QStringList{QStringLiteral("Beach"), QStringLiteral("Sunset")}));
    EXPECT_EQ(counts, (QList<int>{1, 2}));

    // Delete asks; No keeps the tag, Yes deletes it from the store and from the tree.
    answer = kMrNo;
    // Focuses "Sunset" for the Delete key. Being a row click, it also flips the tick, so the ticks
    // are not compared again after this point.
    click(frame, QStringLiteral("Sunset"));
    frame.Tree()->setFocus();
    QTest::keyClick(frame.Tree(), Qt::Key_Delete);
    EXPECT_EQ(messages.last(), QStringLiteral("Are you sure you want to remove \"Sunset\" ?"));
    EXPECT_EQ(storedTags().size(), 2);
    answer = kMrYes;
    // No second click is needed: the refused delete left "Sunset" in focus, and this key press
    // asks about the same tag again.
    QTest::keyClick(frame.Tree(), Qt::Key_Delete);
    EXPECT_EQ(storedTags(), QStringList{QStringLiteral("Beach")});
    // A click in the delete column asks about its own row at once, without the key. The answer is
    // still Yes from above, and with the last user tag gone the hint returns.
    click(frame, QStringLiteral("Beach"), TframPhotoTag::DeleteColumn);
    EXPECT_EQ(messages.last(), QStringLiteral("Are you sure you want to remove \"Beach\" ?"));
    EXPECT_TRUE(storedTags().isEmpty());
    EXPECT_TRUE(frame.EmptyHint()->isVisible());
}

TEST_F(PhotoTagFrame, ViewReportsClicksAndFocusAndTicksNothingOutsideSelectionMode)
{
    storeTags({"Beach"});
    tags->RefreshTags();
    // None of the picker's setters is called here, so this checks the frame's defaults: no tick
    // column, no delete column and no hint.
    TframPhotoTag frame(nullptr, 0);
    frame.resize(300, 400);
    frame.BindData();
    frame.show();
    EXPECT_FALSE(frame.EmptyHint()->isVisible());
    EXPECT_TRUE(frame.Tree()->isColumnHidden(TframPhotoTag::SelectionColumn));
    EXPECT_TRUE(frame.Tree()->isColumnHidden(TframPhotoTag::DeleteColumn));
    int clicks = 0;
    QStringList focused;
    frame.OnTagClick = [&] { ++clicks; };
    frame.OnTagFocused = [&](const QString& name, int type) { focused << QStringLiteral("%1:%2").arg(name).arg(type); };
    // Fails the test whenever it runs, so a tick changed by any of the later clicks or keys is
    // caught even if it is undone again.
    frame.OnSelectionChanged = [&](int) { ADD_FAILURE() << "no ticks in a view"; };

    click(frame, QStringLiteral("Shared"));
    click(frame, QStringLiteral("Beach"));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(focused, (QStringList{QStringLiteral("Shared:8"), QStringLiteral("Beach:15")}));
    EXPECT_TRUE(ticked(frame).isEmpty());

    // The Delete key on a built-in node asks nothing.
    frame.SelectTag(PvPhotoTagType::Private, QString());
    EXPECT_EQ(frame.GetFocusedTagName(), QStringLiteral("Private"));
    // Compared as a count, because a question asked would add one message.
    const int asked = messages.size();
    frame.Tree()->setFocus();
    QTest::keyClick(frame.Tree(), Qt::Key_Delete);
    EXPECT_EQ(messages.size(), asked);

    // The name filter hides what does not match.
    frame.FilterByText(QStringLiteral("bea"));
    EXPECT_TRUE(indexOf(frame, QStringLiteral("Beach")).isValid());
    // "Shared" doesn't contain "bea", so its row is gone from the model and indexOf returns an
    // invalid index.
    EXPECT_FALSE(indexOf(frame, QStringLiteral("Shared")).isValid());
}

TEST_F(PhotoTagFrame, PhotosDropOnlyOnAnotherUserTag)
{
    storeTags({"Beach", "Sunset"});
    tags->RefreshTags();
    TframPhotoTag frame(nullptr, 0);
    frame.resize(300, 400);
    frame.BindData();
    frame.show();
    QStringList drops;
    // Writes each drop as "id>tag" and adds "+" when the flag is set. The expected "7>Beach" thus
    // also checks that the flag is false.
    frame.OnPhotosDropped = [&](std::int64_t id, const QString& tag, bool flag) {
        drops << QStringLiteral("%1>%2%3").arg(id).arg(tag, flag ? QStringLiteral("+") : QString());
    };
    QListView grid;
    // The drag object gets the list view as its source, standing for the photo cards. The source
    // matters: an object made with the frame as its source is refused further down, even over a
    // user tag.
    TPvQjPhotoTagDragRecordControlObject drag(&grid);
    drag.Keys = {7, 3};
    // The tag the photos are dragged from, spelled in other letter case on purpose: a drop on
    // "Sunset" must still be recognised as a drop on the same tag.
    drag.TagName = QStringLiteral("SUNSET");

    for (const char* node : {"Jotara", "All Photos", "Shared", "Private", "My Tags"})
        EXPECT_FALSE(frame.CanDropAt(&drag, pointOf(frame, QString::fromUtf8(node)))) << node;
    EXPECT_TRUE(frame.CanDropAt(&drag, pointOf(frame, QStringLiteral("Sunset"))));
    // CanDropAt says yes to this very node; the source tag is compared only when the drop is made.
    // A caller must therefore heed DropAt's result and not rely on the earlier answer.
    EXPECT_FALSE(frame.DropAt(&drag, pointOf(frame, QStringLiteral("Sunset")))); // the tag they are shown under
    EXPECT_TRUE(drops.isEmpty());
    EXPECT_TRUE(frame.DropAt(&drag, pointOf(frame, QStringLiteral("Beach"))));
    // One callback for each key, in the order of Keys: 7 before 3.
    EXPECT_EQ(drops, (QStringList{QStringLiteral("7>Beach"), QStringLiteral("3>Beach")}));
    TPvQjPhotoTagDragRecordControlObject notFromGrid(&frame);
    notFromGrid.Keys = {1};
    EXPECT_FALSE(frame.CanDropAt(&notFromGrid, pointOf(frame, QStringLiteral("Beach"))));

    // The same through the tree's drop events, as a drag from the photo cards delivers them.
    drops.clear();
    auto object = std::make_unique<TPvQjPhotoTagDragRecordControlObject>(&grid);
    object->Keys = {11};
    object->TagName = QStringLiteral("All Photos");
    // Takes over the drag object, so `object` is empty from here on. The mime data must outlive
    // the loop, because each event only points to it.
    TPvQjDragRecordMimeData mime(std::move(object));
    struct Step {
        const char* node;
        QEvent::Type type;
        bool accepted;
    };
    // Replays one drag in the order Qt would send it. The entry is accepted even over "Shared",
    // where dropping is refused; the moves then give the answer for the node under the pointer.
    const Step steps[] = {{"Shared", QEvent::DragEnter, true}, // Qt hands moves and drops only to who took the entry
                          {"Shared", QEvent::DragMove, false}, {"Sunset", QEvent::DragMove, true}, {"Sunset", QEvent::Drop, true}};
    for (const Step& s : steps) {
        const QPoint at = pointOf(frame, QString::fromUtf8(s.node));
        if (s.type == QEvent::DragEnter) {
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(frame.Tree()->viewport(), &enter);
            EXPECT_EQ(enter.isAccepted(), s.accepted) << s.node;
        } else if (s.type == QEvent::DragMove) {
            QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(frame.Tree()->viewport(), &move);
            EXPECT_EQ(move.isAccepted(), s.accepted) << s.node;
        } else {
            QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(frame.Tree()->viewport(), &drop);
            EXPECT_EQ(drop.isAccepted(), s.accepted) << s.node;
        }
    }
    // A single key makes a single callback, and passing over "Shared" has left no trace. "Sunset"
    // takes the photo because the drag comes from "All Photos" this time.
    EXPECT_EQ(drops, QStringList{QStringLiteral("11>Sunset")});
}

} // namespace
