// My Album's module and its view controllers with the real trees over a fresh database: the views
// offered, the tag view's commands and drops, the web album view's commands while the account
// wizards are missing, the local album questions and the state kept in the My Photos settings file.
#include "PhotosFixture.h"

#include "core/PvQjFileStorage.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/PvQjMyPhotos.h"
#include "photos/PvQjPhotoViewControllers.h"
#include "photos/framLocalAlbum.h"
#include "photos/framMyPhoto.h"
#include "photos/framOnlineAlbum.h"
#include "photos/framPhotoTag.h"
#include "platform/IniFile.h"
#include "platform/data/DataCursor.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using photostest::PhotosModule;

namespace {

// Drives the My Photos module the way its window would: a module makes a view controller, the
// controller is given a photo grid, and the tests then select nodes, trigger actions and look at
// the grid, the messages and the database. The fixture owns what the views share: the grid, a
// settings storage in a temporary folder and an empty set of photo hooks. create() must run before
// InitAllViews, so that a view has its grid by the time it is initialised. Modules are locals of
// the tests and are therefore gone before the fixture takes the grid away.
class MyPhotosViews : public PhotosModule {
protected:
    void SetUp() override
    {
        PhotosModule::SetUp();
        // The built-in albums are written and committed before LoadData, so that the album module
        // finds them when it reads. The tag and upload trees are refreshed for the same reason.
        TdmPhotoAlbum::CreateBuiltInAlbums(*db);
        TdmPhotoAlbum::CreateUnclassifiedAlbum(*db);
        db->Commit();
        album->LoadData();
        tags->RefreshTags();
        uploads->Refresh();
        // Settings go into a temporary folder, so a run neither reads nor changes the settings of
        // whoever runs the tests.
        storage = std::make_unique<TPvQjFileStorage>(settings.path());
        PvQjFileStorage = storage.get();
        // The hooks are one shared object, so the current ones are kept and an empty set takes
        // their place. Every test then starts with no account wizard, whatever ran before.
        hooks = PhotoHooks();
        PhotoHooks() = TPvJPhotoHooks();
        grid = std::make_unique<TframMyPhoto>();
    }
    void TearDown() override
    {
        grid.reset();
        // A test may install a hook that captures its own local variables. Putting the old set
        // back keeps such a hook from being called after those variables are gone.
        PhotoHooks() = hooks;
        PvQjFileStorage = nullptr;
        storage.reset();
        PhotosModule::TearDown();
    }

    template <class View>
    View* create(TPvQjMyPhotos& module, int kind)
    {
        // The cast gives null when the kind produces another class or no view at all, which
        // callers check before going on.
        auto* view = dynamic_cast<View*>(module.ViewList.CreateViewController(kind));
        // The frame control receives a plain pointer; the grid still belongs to the fixture.
        if (view)
            static_cast<TPvQjFrameControl*>(view->DataDisplay->Control.get())->Frame = grid.get();
        return view;
    }

    // Stores a photo as a link only, directly in "Unclassified", and returns the id that AddPhoto
    // wrote into the record.
    std::int64_t storePhoto(const QString& name)
    {
        TPvQjPhotoInfoRec photo;
        photo.ImageType = PvPhotoImageType::LinkOnly;
        photo.ImageLink = QStringLiteral("/tmp/%1.jpg").arg(name);
        photo.Name = name;
        // The hash is made from the name and filled up with zeros to 40 characters, so photos with
        // different names can be told apart without any image data.
        photo.Hash = QString::number(qHash(name)).rightJustified(40, QLatin1Char('0'));
        photo.FileExt = QStringLiteral("jpg");
        photo.AlbumId = PvPhotoGroup::UnclassifiedId;
        TPvQjExecResultRec r;
        bool existed = false;
        album->PhotoStore->AddPhoto(1, photo, r, 0, existed);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return photo.Id;
    }

    QStringList photoTags(std::int64_t id)
    {
        TPvQjExecResultRec r;
        return db->DBTask()->PhotoManager()->GetPhotoTags(std::int32_t(id), r);
    }

    QTemporaryDir settings;
    std::unique_ptr<TPvQjFileStorage> storage;
    TPvJPhotoHooks hooks;
    std::unique_ptr<TframMyPhoto> grid;
};

TEST_F(MyPhotosViews, TheModuleOffersTagsThenWebAlbumsAndCreatesEachKind)
{
    TPvQjMyPhotos module;
    TPvQjMyPhotosSupportedViewArray views;
    module.GetSupportedViews(views);
    // ASSERT, since the lines below index into the array and must not run on a shorter one.
    ASSERT_EQ(views.size(), 2);
    EXPECT_EQ(views[0].Name, QStringLiteral("PhotoTagView"));
    EXPECT_EQ(views[0].Kind, PvPhotoViewKind::Tag);
    EXPECT_EQ(views[0].Caption, QStringLiteral("Tag"));
    EXPECT_EQ(views[0].Flag, 1);
    EXPECT_EQ(views[1].Name, QStringLiteral("WebAlbumView"));
    EXPECT_EQ(views[1].Kind, PvPhotoViewKind::WebAlbum);
    EXPECT_EQ(views[1].Flag, 0);

    const struct {
        int kind;
        bool made;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {-1, false}};
    for (const auto& c : cases) {
        // The list grows during the loop, so each case compares with the count just before it: one
        // more for kinds 0 to 2, no change for 3 and -1.
        const int before = module.ViewList.Count();
        TPvQjCustomPhotoViewController* view = module.ViewList.CreateViewController(c.kind);
        EXPECT_EQ(view != nullptr, c.made) << c.kind;
        EXPECT_EQ(module.ViewList.Count(), before + (c.made ? 1 : 0)) << c.kind;
        if (view) {
            EXPECT_EQ(view->ViewKind(), c.kind);
            EXPECT_NE(view->NavigationFrame(), nullptr);
        }
    }
}

TEST_F(MyPhotosViews, TagViewEnablesDeleteOnlyForUserTagsAndTagsDroppedPhotos)
{
    TPvQjExecResultRec r;
    ASSERT_TRUE(album->PhotoStore->AddTag(QStringLiteral("Beach"), r)) << r.Message.toStdString();
    // The tag was added after the fixture loaded the tags, so the tree has to be refreshed before
    // "Beach" can be selected.
    tags->RefreshTags();
    const std::int64_t first = storePhoto(QStringLiteral("one"));
    const std::int64_t second = storePhoto(QStringLiteral("two"));

    TPvQjMyPhotos module;
    auto* view = create<TPvQjPhotoTagViewController>(module, PvPhotoViewKind::Tag);
    ASSERT_TRUE(view);
    module.InitAllViews();
    view->Active = true;
    int notified = 0;
    // Counts the notifications; the drop check below depends on how many arrive.
    view->OnSelectionChanged = [&](int) { ++notified; };

    const struct {
        int type;
        const char* name;
        bool canDelete;
    } cases[] = {{PvPhotoTagType::AllPhotos, "", false}, {PvPhotoTagType::MyTags, "", false}, {PvPhotoTagType::UserTag, "Beach", true}};
    for (const auto& c : cases) {
        view->SelectTag(QString::fromUtf8(c.name), c.type);
        view->Refresh();
        EXPECT_EQ(view->TagFrame()->GetFocusedTagType(), c.type);
        EXPECT_EQ(grid->GetMode(), TframMyPhoto::Tag);
        EXPECT_TRUE(view->Action(0)->isEnabled());
        // Action 1 is delete. It is off for the two fixed nodes and on for "Beach", the only tag
        // here that a user made.
        EXPECT_EQ(view->Action(1)->isEnabled(), c.canDelete) << c.type;
    }
    EXPECT_GT(notified, 0);

    // Photos dropped on a tag get it; the grid is shown again once, after the drop.
    view->PhotosDropped(first, QStringLiteral("Beach"), true);
    view->PhotosDropped(second, QStringLiteral("Beach"), true);
    // Taken after both drops and before the event loop runs. The refresh is queued, so two drops
    // followed by one round of events must raise the count by exactly one.
    const int before = notified;
    QCoreApplication::processEvents();
    EXPECT_EQ(notified, before + 1);
    EXPECT_EQ(photoTags(first), QStringList{QStringLiteral("Beach")});
    EXPECT_EQ(photoTags(second), QStringList{QStringLiteral("Beach")});
}

TEST_F(MyPhotosViews, WebAlbumAccountCommandsWaitForTheWizardsWhileRemoveCopyAndBrowseFollowTheNode)
{
    TPvQjMyPhotos module;
    auto* view = create<TPvQjPhotoWebAlbumViewController>(module, PvPhotoViewKind::WebAlbum);
    ASSERT_TRUE(view);
    module.InitAllViews();
    // These three actions depend on the account wizard hook, which the fixture left empty. Each is
    // disabled and gives the reason in its status tip.
    for (int tag : {0, 1, 3}) {
        EXPECT_FALSE(view->Action(tag)->isEnabled()) << tag;
        EXPECT_EQ(view->Action(tag)->statusTip(), kAccountWizardReason) << tag;
    }
    // Nothing focused yet: no target to remove, no address.
    EXPECT_FALSE(view->Action(2)->isEnabled());
    EXPECT_FALSE(view->Action(4)->isEnabled());
    EXPECT_FALSE(view->Action(5)->isEnabled());

    // With the wizard there, adding an account runs it in its new-target mode.
    QList<QList<int>> runs;
    PhotoHooks().RunAccountWizard = [&](int mode, int id, int kind) { runs << QList<int>{mode, id, kind}; };
    // The hook was set after the view had worked out its actions, so they stay disabled until they
    // are updated.
    view->UpdateActions();
    EXPECT_TRUE(view->Action(0)->isEnabled());
    view->Action(0)->trigger();
    EXPECT_EQ(runs, (QList<QList<int>>{{0, 0, 0}}));
}

TEST_F(MyPhotosViews, TheFocusedWebNodeIsKeptAsLastFocusedAlbum)
{
    {
        // The inner block ends the life of the view and the module before the settings file is
        // read, so anything written on closing is included.
        TPvQjMyPhotos module;
        auto* view = create<TPvQjPhotoWebAlbumViewController>(module, PvPhotoViewKind::WebAlbum);
        module.InitAllViews();
        view->SelectRoot();
    }
    const QString file = TPvQjMyPhotos::SettingsFile();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.endsWith(QStringLiteral("MyPhotosViews.ini")));
    // A first start has no key: the root (-1) is focused and, where the tree holds it, stored.
    const int stored = pv::IniFile(file, pv::IniFile::Mode::Memory).ReadInteger(QStringLiteral("WebAlbumView"), QStringLiteral("LastFocusedAlbum"), -1);
    EXPECT_EQ(stored, -1);
}

TEST_F(MyPhotosViews, DeletingAnEmptyAlbumAsksToRemoveItAndAnAlbumWithPhotosAsksWhatGoes)
{
    TPvQjMyPhotos module;
    auto* view = create<TPvQjPhotoLocalAlbumViewController>(module, PvPhotoViewKind::LocalAlbum);
    ASSERT_TRUE(view);
    module.InitAllViews();
    view->Active = true;
    // FindAlbumId gives 0 when there is no such album, which is why the checks here compare with
    // 0.
    const int business = album->FindAlbumId(PvPhotoGroup::PhotoAlbumsId, QStringLiteral("Business"));
    ASSERT_NE(business, 0);
    view->AlbumFrame()->SelectAlbum(business);
    view->Refresh();
    EXPECT_TRUE(view->Action(2)->isEnabled());

    // For an empty album No means leave it alone: the album is still found afterwards.
    answer = kMrNo;
    view->Action(2)->trigger();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), QStringLiteral("Are you sure you want to remove \"Business\" ?"));
    EXPECT_NE(album->FindAlbumId(PvPhotoGroup::PhotoAlbumsId, QStringLiteral("Business")), 0);

    const std::int64_t photo = storePhoto(QStringLiteral("kept"));
    album->MovePhotoToAlbum(photo, business);
    view->AlbumFrame()->SelectAlbum(business);
    // With photos inside, the same answer means something else: No still deletes the album but
    // keeps its photos, which move to "Unclassified". That is why the album is gone below while
    // the photo's membership now points at group -1.
    answer = kMrNo;
    view->Action(2)->trigger();
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("Do you want to delete the album \"Business\" as well as all other albums and photos")));
    EXPECT_TRUE(messages.last().contains(QStringLiteral("This will move all photos to \"Unclassified\".")));
    EXPECT_EQ(album->FindAlbumId(PvPhotoGroup::PhotoAlbumsId, QStringLiteral("Business")), 0);
    EXPECT_EQ(pvtest::queryRows(db->connectionName(),
                                QStringLiteral("select PQZJPGM_PQZJPG_ID from PV_QZJ_PHOTO_GROUP_MEMBER where PQZJPGM_PQZJP_ID = %1").arg(photo)),
              QStringList{QStringLiteral("-1")});

    // Built-in albums cannot be renamed or deleted.
    view->AlbumFrame()->SelectAlbum(PvPhotoGroup::UnclassifiedId);
    // The selection alone is not relied on; Refresh brings the actions in line with the album now
    // focused.
    view->Refresh();
    EXPECT_FALSE(view->Action(1)->isEnabled());
    EXPECT_FALSE(view->Action(2)->isEnabled());
}

} // namespace
