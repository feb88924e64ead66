// The photo tag view's popup event on the real tag tree: a right click on a tag focuses it and
// reports its type and the screen position; a right click on no tag reports nothing.
#include "PhotosFixture.h"

#include "core/ui/PvQjViewController.h"
#include "photos/PvQjMyPhotos.h"
#include "photos/PvQjPhotoViewControllers.h"
#include "photos/framMyPhoto.h"
#include "photos/framPhotoTag.h"

#include <QTest>
#include <QTreeView>

using photostest::PhotosModule;

namespace {

// Runs the whole chain from a mouse click in the tree, through the tag frame, to the view
// controller's callback. The store, albums and tags are prepared before each test, so the
// controller finds real rows when it is set up.
class PhotoTagPopup : public PhotosModule {
protected:
    void SetUp() override
    {
        PhotosModule::SetUp();
        TdmPhotoAlbum::CreateBuiltInAlbums(*db);
        TdmPhotoAlbum::CreateUnclassifiedAlbum(*db);
        db->Commit();
        // The albums are created and committed first, so that this load finds them.
        album->LoadData();
        TPvQjExecResultRec r;
        ASSERT_TRUE(album->PhotoStore->AddTag(QStringLiteral("Beach"), r)) << r.Message.toStdString();
        tags->RefreshTags();
    }
    void TearDown() override
    {
        // The grid frame goes before the base class takes down the fixture it was working with.
        grid.reset();
        PhotosModule::TearDown();
    }
    std::unique_ptr<TframMyPhoto> grid = std::make_unique<TframMyPhoto>();
};

TEST_F(PhotoTagPopup, RightClickOnATagFocusesItAndReportsItsType)
{
    TPvQjMyPhotos module;
    auto* view = dynamic_cast<TPvQjPhotoTagViewController*>(module.ViewList.CreateViewController(PvPhotoViewKind::Tag));
    ASSERT_TRUE(view);
    // The controller gets a plain pointer while the fixture keeps ownership. It is set before
    // InitAllViews, so the views start with the frame in place.
    static_cast<TPvQjFrameControl*>(view->DataDisplay->Control.get())->Frame = grid.get();
    module.InitAllViews();
    view->Active = true;
    TframPhotoTag* frame = view->TagFrame();
    frame->resize(300, 400);
    frame->show();
    QTreeView* tree = frame->Tree();

    view->SelectTag(QString(), PvPhotoTagType::AllPhotos);
    // Selecting a tag makes it current, which gives its rectangle without searching the model.
    // Both rectangles are taken before any click, and they must differ for the cases below to mean
    // anything.
    const QRect allPhotos = tree->visualRect(tree->currentIndex());
    view->SelectTag(QStringLiteral("Beach"), PvPhotoTagType::UserTag);
    const QRect beach = tree->visualRect(tree->currentIndex());
    ASSERT_FALSE(beach.isEmpty());
    ASSERT_NE(beach, allPhotos);

    QList<int> reported;
    QPoint where;
    view->OnTagContextMenu = [&](int tagType, int x, int y) {
        reported << tagType;
        where = QPoint(x, y);
    };
    const struct {
        QRect on;
        int type;
        const char* name;
    } cases[] = {{beach, PvPhotoTagType::UserTag, "Beach"}, {allPhotos, PvPhotoTagType::AllPhotos, ""}};
    for (const auto& c : cases) {
        // Another tag is focused before the click.
        view->SelectTag(c.type == PvPhotoTagType::UserTag ? QString() : QStringLiteral("Beach"),
                        c.type == PvPhotoTagType::UserTag ? PvPhotoTagType::AllPhotos : PvPhotoTagType::UserTag);
        reported.clear();
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, c.on.center());
        EXPECT_EQ(reported, QList<int>{c.type}) << c.name;
        // The other tag had the focus just before, so this can hold only if the right click moved
        // it.
        EXPECT_EQ(frame->GetFocusedTagType(), c.type);
        if (c.type == PvPhotoTagType::UserTag)
            EXPECT_EQ(frame->GetFocusedTagName(), QString::fromUtf8(c.name));
        // The reported point is in screen coordinates, while the click was given in the
        // viewport's, hence the conversion.
        EXPECT_EQ(where, tree->viewport()->mapToGlobal(c.on.center()));
    }
    // Below the last tag: nothing.
    reported.clear();
    // Three pixels above the viewport's bottom edge, an area the few rows don't reach in a frame
    // 400 pixels high.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, QPoint(5, tree->viewport()->height() - 3));
    EXPECT_TRUE(reported.isEmpty());
}

} // namespace
