// The photo form of "Select Image" over albums and photos handed in as the photo data does.
#include "core/ui/PvJLibDlg.h"
#include "core/ui/UiTestSupport.h"
#include "editor_window/frmPvJDlgInsertSelection.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QByteArray Thumbnail(Qt::GlobalColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PhotoPicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        TfrmPvJDlgInsertSelection::SetPhotoSource(
            {[] {
                 return QList<TPvJSelectionAlbumRec>{{-1, -1, "My Photos"}, {5, -1, "Trips"}, {6, 5, "Empty"}, {7, 5, "Sea"}};
             },
             [this](std::int64_t album) {
                 asked << album;
                 if (album == 7)
                     return QList<TPvJSelectionPhotoRec>{{71, Thumbnail(Qt::blue), "Waves"}, {72, Thumbnail(Qt::cyan), "Sand"}};
                 return QList<TPvJSelectionPhotoRec>{};
             }});
    }
    void TearDown() override
    {
        TfrmPvJDlgInsertSelection::SetPhotoSource({});
        uitest::flushDeletes();
    }
    QTreeWidgetItem* Album(QTreeWidget* tree, const QString& name)
    {
        const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    QList<std::int64_t> asked;
};

TEST_F(PhotoPicker, OkNeedsAPhotoAndADoubleClickChoosesIt)
{
    auto* dialog = new TfrmPvJDlgInsertSelection();
    std::int64_t photo = 0;
    uitest::whenModal([&](QWidget*) {
        EXPECT_EQ(dialog->windowTitle(), "Insert Photo");
        EXPECT_TRUE(dialog->cxchkAddReference->isHidden());
        QTreeWidget* tree = dialog->cxdbtlPhotoTree;
        ASSERT_NE(Album(tree, "Sea"), nullptr);
        EXPECT_EQ(Album(tree, "Sea")->parent(), Album(tree, "Trips")) << "albums nest under their parent";
        EXPECT_TRUE(Album(tree, "Trips")->isExpanded());
        // An album without photos keeps OK disabled.
        tree->setCurrentItem(Album(tree, "Empty"));
        EXPECT_EQ(dialog->cxgdbcvPhotoList->count(), 0);
        EXPECT_FALSE(dialog->acOk->isEnabled());
        tree->setCurrentItem(Album(tree, "Sea"));
        ASSERT_EQ(dialog->cxgdbcvPhotoList->count(), 2);
        EXPECT_TRUE(dialog->acOk->isEnabled());
        EXPECT_EQ(dialog->cxgdbcvPhotoList->item(1)->text(), "Sand");
        QListWidget* cards = dialog->cxgdbcvPhotoList;
        const QRect second = cards->visualItemRect(cards->item(1));
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(cards->viewport(), Qt::LeftButton, {}, second.center());
    });
    EXPECT_EQ(dialog->SelectPhoto(photo), kMrOk);
    EXPECT_EQ(photo, 72);
    EXPECT_TRUE(asked.contains(6));
    EXPECT_TRUE(asked.contains(7));
}

TEST_F(PhotoPicker, CancelLeavesThePhotoUntouched)
{
    auto* dialog = new TfrmPvJDlgInsertSelection();
    std::int64_t photo = 99;
    uitest::whenModal([&](QWidget*) { dialog->acCancel->trigger(); });
    EXPECT_EQ(dialog->SelectPhoto(photo), kMrCancel);
    EXPECT_EQ(photo, 99);
}

TEST(PhotoPickerWithoutPhotos, OpensEmptyWithOkDisabled)
{
    TfrmPvJDlgInsertSelection dialog;
    dialog.PreparePhotoForm();
    EXPECT_EQ(dialog.cxdbtlPhotoTree->topLevelItemCount(), 0);
    EXPECT_FALSE(dialog.acOk->isEnabled());
}

} // namespace
