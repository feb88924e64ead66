// The photo form of "Select Image" over real albums: the photo data's album list for dialogs and
// the photos stored in them on a fresh database.
#include "../photos/PhotosFixture.h"
#include "editor_window/frmPvJDlgInsertSelection.h"
#include "platform/data/DataCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// Adds the built-in albums and two photos in "Family" to the photo module fixture, so the picker
// has one filled album and others that are empty.
class PhotoPicker : public photostest::PhotosModule {
protected:
    void SetUp() override
    {
        // Comes first, because the steps below use the db and album members it prepares.
        PhotosModule::SetUp();
        // The template file is made without the data steps: the album steps write the built-in albums.
        TdmPhotoAlbum::CreateBuiltInAlbums(*db);
        TdmPhotoAlbum::CreateUnclassifiedAlbum(*db);
        db->Commit();
        // The albums are written and committed before the load, and the lookup of "Family" by name
        // comes after it.
        album->LoadData();
        family = album->FindAlbumId(PvPhotoGroup::PhotoAlbumsId, QStringLiteral("Family"));
        // An id of 0 means the album was not found; storing photos under it would make later
        // failures hard to read.
        ASSERT_NE(family, 0);
        // The order matters: "Sand" is stored second, so its id is photos.value(1).
        for (const char* name : {"Waves", "Sand"})
            photos << store(QString::fromLatin1(name), family);
    }

    // Stores a photo that is only a link, so no picture file has to exist. Returns the id found in
    // the record after AddPhoto, which is not set here.
    std::int64_t store(const QString& name, int albumId)
    {
        TPvQjPhotoInfoRec photo;
        photo.ImageType = PvPhotoImageType::LinkOnly;
        photo.ImageLink = QStringLiteral("/tmp/%1.jpg").arg(name);
        photo.Name = name;
        photo.Description = name;
        // Derived from the name, so the two photos get different values, and padded on the left
        // with zeros to 40 characters.
        photo.Hash = QString::number(qHash(name)).rightJustified(40, QLatin1Char('0'));
        photo.FileExt = QStringLiteral("jpg");
        photo.AlbumId = albumId;
        TPvQjExecResultRec r;
        bool existed = false;
        album->PhotoStore->AddPhoto(1, photo, r, 0, existed);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return photo.Id;
    }

    // Looks through all levels of the tree for an exact name. Gives nullptr when there is none,
    // because value(0) of an empty list of pointers is null.
    static QTreeWidgetItem* Album(QTreeWidget* tree, const QString& name)
    {
        return tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }

    int family = 0;
    QList<std::int64_t> photos;
};

TEST_F(PhotoPicker, AnEmptyAlbumKeepsOkOffAndADoubleClickPicksTheCard)
{
    auto* dialog = new TfrmPvJDlgInsertSelection();
    std::int64_t picked = 0;
    // Set up before SelectPhoto, which does not return until the dialog is closed. The steps
    // inside run while it is open.
    uitest::whenModal([&](QWidget*) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Insert Photo"));
        EXPECT_TRUE(dialog->cxchkAddReference->isHidden());
        QTreeWidget* tree = dialog->cxdbtlPhotoTree;
        ASSERT_NE(Album(tree, QStringLiteral("Family")), nullptr);
        EXPECT_EQ(Album(tree, QStringLiteral("Family"))->parent(), Album(tree, QStringLiteral("Photo Albums")));
        EXPECT_TRUE(Album(tree, QStringLiteral("Photo Albums"))->isExpanded());
        ASSERT_NE(Album(tree, QStringLiteral("Unclassified")), nullptr);
        EXPECT_EQ(Album(tree, QStringLiteral("Unclassified"))->parent(), nullptr);

        // An album without photos comes first, so the enabled OK button further down is a real
        // change of state.
        tree->setCurrentItem(Album(tree, QStringLiteral("Business")));
        EXPECT_EQ(dialog->cxgdbcvPhotoList->count(), 0);
        EXPECT_FALSE(dialog->acOk->isEnabled());

        tree->setCurrentItem(Album(tree, QStringLiteral("Family")));
        QListWidget* cards = dialog->cxgdbcvPhotoList;
        ASSERT_EQ(cards->count(), 2);
        EXPECT_TRUE(dialog->acOk->isEnabled());
        // The card is found by its text, so the test does not rely on the order in which the list
        // shows the photos.
        int sand = -1;
        for (int i = 0; i < cards->count(); ++i)
            if (cards->item(i)->text() == QLatin1String("Sand"))
                sand = i;
        ASSERT_GE(sand, 0);
        const QRect rect = cards->visualItemRect(cards->item(sand));
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, rect.center());
        // The double click ends the dialog with OK; nothing here triggers acOk itself.
        QTest::mouseDClick(cards->viewport(), Qt::LeftButton, {}, rect.center());
    });
    EXPECT_EQ(dialog->SelectPhoto(picked), kMrOk);
    EXPECT_EQ(picked, photos.value(1));
    delete dialog;
}

TEST_F(PhotoPicker, CancelLeavesThePhotoUntouched)
{
    TfrmPvJDlgInsertSelection dialog;
    // A value that no step here assigns, so any write to it on cancel would show.
    std::int64_t picked = 99;
    uitest::whenModal([&](QWidget*) { dialog.acCancel->trigger(); });
    EXPECT_EQ(dialog.SelectPhoto(picked), kMrCancel);
    EXPECT_EQ(picked, 99);
}

// Uses no fixture, so there is no photo module behind the dialog, and preparing the form must
// still work.
TEST(PhotoPickerWithoutPhotoData, OpensEmptyWithOkDisabled)
{
    TfrmPvJDlgInsertSelection dialog;
    dialog.PreparePhotoForm();
    EXPECT_EQ(dialog.cxdbtlPhotoTree->topLevelItemCount(), 0);
    EXPECT_FALSE(dialog.acOk->isEnabled());
}

} // namespace
