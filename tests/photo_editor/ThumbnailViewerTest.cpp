// The thumbnail viewer over a data cursor, driven offscreen through its interface.
#include "photo_editor/PictureFixtures.h"
#include "photo_editor/EditorLibraries.h"

#include "common/TestSupport.h"
#include "core/binder/PvJBinders.h"
#include "photo_editor/PvLkPhotoEditorBinder.h"
#include "platform/data/DataCursor.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

using namespace pv;

// Binds the viewer to a four-row table with keys 100 to 103 and compares what it reports and draws
// with fixed expectations. The fixture installs callbacks that copy the keys they receive into its
// vectors, and each test then sets the data source itself, so the first load is recorded too.
// Input goes to the inner list widget as synthetic key and mouse events, while the look is checked
// on pixels grabbed from its viewport. A null items list reads as an empty key list here.
std::vector<int> keysOf(IPvThumbnailItems* items)
{
    std::vector<int> keys;
    for (int i = 0; items && i < items->GetCount(); ++i)
        keys.push_back(items->GetItem(i));
    return keys;
}

class ThumbnailViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once, ahead of the first SetUp, which looks the viewer up by library and function
        // name.
        pvtest::loadPhotoEditorLibraries();
    }
    void SetUp() override
    {
        table = DataTable::create({DataField("PhotoId", FieldType::Integer), DataField("Thumb", FieldType::Blob),
                                   DataField("Linked", FieldType::Integer)});
        // Linked is i % 2, so rows 1 and 3 (keys 101 and 103) are linked and rows 0 and 2 are not.
        // The shortcut sign probes rely on row 1 being linked.
        for (int i = 0; i < 4; ++i)
            table->appendRow({DataValue(qint64(100 + i)), DataValue(pvtest::encodePicture(pvtest::quadrants(60, 40), "png")),
                              DataValue(qint64(i % 2))});
        cursor = std::make_unique<DataCursor>(table);
        viewer = pv::bindExport<IPvLkThumbnailViewer>(QStringLiteral("PvLkPhotoEditorTask"), QStringLiteral("GetThumbnailViewer"));
        ASSERT_TRUE(viewer);
        host.resize(600, 400);
        host.show();
        viewer->ShowIn(&host);
        viewer->SetKeyFieldName("PhotoId");
        viewer->SetImageFieldName("Thumb");
        viewer->SetTagFieldName("Linked");
        viewer->SetOnDataLoaded([this](int count) { loaded.push_back(count); });
        // Each returned handler holds its own copy of the slot pointer, so it stays valid after
        // this lambda is gone. The slots are fixture members and outlast the test body.
        const auto into = [](std::vector<std::vector<int>>* slot) {
            return [slot](IPvThumbnailItems* items) { slot->push_back(keysOf(items)); };
        };
        viewer->SetOnDeleteItems(into(&deleted));
        viewer->SetOnOpenItems(into(&opened));
        viewer->SetOnCopyItems(into(&copied));
        // Found by object name and only borrowed: the widget belongs to the viewer's window, so
        // nothing here deletes it.
        grid = viewer->GetWindowHandle()->findChild<QListWidget*>("ThumbnailViewer");
        ASSERT_TRUE(grid);
    }
    void TearDown() override
    {
        // Unbinding reports a load of 0 into loaded, so it has to happen while the members are
        // still alive. gtest runs TearDown even after a failed ASSERT in SetUp, hence the null
        // check.
        if (viewer)
            viewer->SetDataSource(nullptr);
    }
    QPoint centreOf(int row) { return grid->visualItemRect(grid->item(row)).center(); }
    std::vector<int> selected()
    {
        pv::IntfPtr<IPvThumbnailItems> items;
        viewer->GetSelectedItems(items);
        return keysOf(items.get());
    }

    std::shared_ptr<DataTable> table;
    std::unique_ptr<DataCursor> cursor;
    pv::IntfPtr<IPvLkThumbnailViewer> viewer;
    QWidget host;
    QListWidget* grid = nullptr;
    std::vector<int> loaded;
    std::vector<std::vector<int>> deleted, opened, copied;
};

TEST_F(ThumbnailViewer, FollowsItsCursorAndReportsKeysOfTheSelection)
{
    viewer->SetDataSource(cursor.get());
    EXPECT_EQ(grid->count(), 4);
    EXPECT_EQ(loaded.back(), 4);
    // Binding selects the thumbnail of the cursor's current record, here the first one, without
    // any click.
    EXPECT_EQ(selected(), (std::vector<int>{100}));
    cursor->setPosition(2);
    // The row is added to the table, not to the viewer, and its blob is no picture; it must still
    // get a thumbnail, taking the count from 4 to 5.
    table->appendRow({DataValue(qint64(200)), DataValue(QByteArray("not a picture")), DataValue(qint64(0))});
    EXPECT_EQ(grid->count(), 5);
    EXPECT_EQ(cursor->position(), 2); // the host's record stays where it was
    viewer->SetDataSource(nullptr);
    EXPECT_EQ(grid->count(), 0);
    EXPECT_EQ(loaded.back(), 0);
}

// Entering the host puts the keyboard on the thumbnails, so Delete and Enter reach them at once.
TEST_F(ThumbnailViewer, EnteringTheHostGivesTheThumbnailsTheKeyboard)
{
    viewer->SetDataSource(cursor.get());
    QApplication::setActiveWindow(&host);
    // Qt has no focus widget until a window of the application is active, so the focus check below
    // would fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    host.setFocus();
    EXPECT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(deleted, (std::vector<std::vector<int>>{{100}}));
}

// The first style frames each thumbnail in a mount with a shadow at the right; linked pictures carry the
// shortcut sign at the corner each style gives.
TEST_F(ThumbnailViewer, ThumbnailsAreFramedAndLinkedOnesMarked)
{
    viewer->SetDataSource(cursor.get());
    // The current row is selected on binding, and its highlight would tint the pixels probed
    // below.
    grid->clearSelection();
    struct Probe {
        const char* what;
        int style, row, x, y;
        QRgb want;
    };
    const QRgb edge = qRgb(0xC6, 0xC6, 0xC6), black = qRgb(0, 0, 0);
    const Probe probes[] = {
        {"mount edge at the right", 0, 0, 129, 60, edge},
        {"mount edge at the bottom", 0, 0, 60, 127, edge},
        {"shortcut sign, first style", 0, 1, 104, 103, black},
        {"shortcut sign, other styles", 1, 1, 98, 98, black},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        // The style is set again for each probe, so the order of the probes does not matter.
        viewer->SetStyle(std::uint8_t(p.style));
        // RGB32 pixels read back with full alpha, as qRgb makes them, so the colours can be
        // compared exactly.
        const QImage shot = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint at = grid->visualItemRect(grid->item(p.row)).topLeft() + QPoint(p.x, p.y);
        EXPECT_EQ(shot.pixel(at), p.want);
    }
    // The shadow beside the mount is darker than the grid's background.
    viewer->SetStyle(0);
    const QImage shot = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // One pixel to the right of the mount edge probed at x = 129.
    const QPoint beside = grid->visualItemRect(grid->item(0)).topLeft() + QPoint(130, 60);
    EXPECT_LT(qGray(shot.pixel(beside)), 0xF1);
}

TEST_F(ThumbnailViewer, KeysClicksAndRightClicksWorkOnTheSelection)
{
    viewer->SetDataSource(cursor.get());
    grid->setFocus();
    // Copy comes before Ctrl+A, so it reports the single initial selection. The delete handler
    // only records keys and removes no row, so Return still finds all four selected.
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Delete);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(copied, (std::vector<std::vector<int>>{{100}}));
    EXPECT_EQ(deleted, (std::vector<std::vector<int>>{{100, 101, 102, 103}}));
    EXPECT_EQ(opened, (std::vector<std::vector<int>>{{100, 101, 102, 103}}));

    // A right click on a thumbnail outside the selection leaves it alone selected before the handler runs.
    for (int row : {0, 1, 2})
        grid->item(row)->setSelected(true);
    grid->item(3)->setSelected(false);
    std::vector<int> atMouseUp;
    int button = 0;
    viewer->SetOnThumbMouseUp([&](int b, int, int, int) {
        button = b;
        // Read inside the handler, because the selection at that moment is what counts, not the
        // one after the click.
        atMouseUp = selected();
    });
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, centreOf(3));
    EXPECT_EQ(button, int(Qt::RightButton));
    EXPECT_EQ(atMouseUp, (std::vector<int>{103}));

    // Ctrl+C with nothing selected reports an empty list.
    grid->clearSelection();
    copied.clear();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // One inner empty list means the handler ran once with no keys; an empty outer list would mean
    // that it never ran.
    EXPECT_EQ(copied, (std::vector<std::vector<int>>{{}}));

    // Double clicks: on a thumbnail opens, on the empty area reports the blank.
    int blanks = 0;
    viewer->SetOnBlankDblClick([&blanks] { ++blanks; });
    opened.clear();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centreOf(1));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(590, 390));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(blanks, 1);
}

TEST_F(ThumbnailViewer, DraggingAThumbnailStartsADragAndTheEmptyAreaDoesNot)
{
    viewer->SetDataSource(cursor.get());
    std::vector<std::vector<int>> drags;
    viewer->SetOnStartDragItems([&drags](IPvThumbnailItems* items, QDrag* drag) {
        EXPECT_TRUE(drag);
        drags.push_back(keysOf(items));
    });
    struct Case {
        QPoint from;
        size_t drags;
    };
    for (const Case& c : {Case{QPoint(590, 390), 0}, Case{centreOf(2), 1}}) {
        drags.clear();
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, c.from);
        // Built by hand so that the left button counts as held during the move. 30 pixels each way
        // is well beyond Qt's default drag distance of 10.
        QMouseEvent move(QEvent::MouseMove, c.from + QPoint(30, 30), grid->viewport()->mapToGlobal(c.from + QPoint(30, 30)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(grid->viewport(), &move);
        EXPECT_EQ(drags.size(), c.drags);
        EXPECT_EQ(viewer->GetDragging(), c.drags > 0);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, c.from + QPoint(30, 30));
        EXPECT_FALSE(viewer->GetDragging());
    }

    // Styles set the look; other values are only kept.
    viewer->SetStyle(1);
    EXPECT_EQ(viewer->GetThumbnailsBorderColor(), 0xC6C6C6u);
    viewer->SetStyle(0);
    EXPECT_EQ(viewer->GetSelectionColor(), 0x7A00EAu);
    // An unknown style number reads back as 9, while the colours stay those of style 0, set just
    // before.
    viewer->SetStyle(9);
    EXPECT_EQ(viewer->GetStyle(), 9);
    EXPECT_EQ(viewer->GetSelectionColor(), 0x7A00EAu);
}

} // namespace
