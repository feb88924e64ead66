// The photo-link frame over a real database's media library: the list in and out, linking photos
// picked in the insert-picture wizard (through its picker seam), storing links for an owner that
// got its id, removing a link from the store, opening a photo in the editor window, and the cards.
#include "PhotoAlbumFixture.h"

#include "core/dmResourceLink.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/framPhotoReferee.h"
#include "platform/widgets/CardView.h"

#include <QIODevice>

namespace {

constexpr std::uint8_t kNoteOwner = 2;
constexpr std::uint8_t kPhoto = 3;

QByteArray bytesOf(const pv::IntfPtr<IPvJMemoryStream>& stream)
{
    QIODevice* d = stream ? stream->GetStream() : nullptr;
    if (!d)
        return {};
    d->seek(0);
    return d->readAll();
}

pv::IntfPtr<IPvJMemoryStream> streamOf(const QByteArray& bytes)
{
    auto s = pv::makeIntf<TPvJMemoryStream>();
    s->GetStream()->write(bytes);
    s->GetStream()->seek(0);
    return pv::IntfPtr<IPvJMemoryStream>(s.get());
}

TPvJResourceInfoRec photoLink(std::int64_t refereeId, std::int64_t linkId = 0, const QString& description = {})
{
    TPvJResourceInfoRec r;
    r.Id = linkId;
    r.RefereeId = refereeId;
    r.RefereeType = kPhoto;
    r.Description = description;
    return r;
}

QList<std::int64_t> refereeIds(const TPvJResourceInfoArray& list)
{
    QList<std::int64_t> out;
    for (const TPvJResourceInfoRec& r : list)
        out << r.RefereeId;
    return out;
}

class PhotoReferee : public photostest::PhotoAlbumModule {
protected:
    void SetUp() override
    {
        PhotoAlbumModule::SetUp();
        addPhoto(40, QStringLiteral("Boats"), 0);
        addPhoto(41, QStringLiteral("Hill"), 0);
        addPhoto(42, QStringLiteral("Tom & Jerry"), 0);
        store = db->DBTask()->MediaLibrary();
        previousHooks = PhotoHooks();
        PhotoHooks().OpenPhotoEditor = [this](std::int64_t id) { opened << id; };
    }
    void TearDown() override
    {
        TframPhotoReferee::SetPhotoPicker({});
        PhotoHooks() = previousHooks;
        PhotoAlbumModule::TearDown();
    }

    std::int64_t link(std::int64_t owner, std::int64_t photo, const QString& description = {})
    {
        TPvQjExecResultRec r;
        const std::int64_t id = store->AddLink(owner, kNoteOwner, kPhoto, photo, description, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return id;
    }
    // "owner:photo" of every stored photo link, in order.
    QStringList storedLinks()
    {
        return rows(QStringLiteral("select PQZJREL_REFERER_ID || ':' || PQZJREL_REFEREE_ID from PV_QZJ_RESOURCE_LINK "
                                   "where PQZJREL_REFERER_TYPE = 2 and PQZJREL_REFEREE_TYPE = 3 order by PQZJREL_REFERER_ID, PQZJREL_REFEREE_ID"));
    }
    // The picker answers with these photos (or cancels) and records the mode it was run in.
    void pickPhotos(bool ok, QList<std::int32_t> ids)
    {
        TframPhotoReferee::SetPhotoPicker([this, ok, ids](QWidget*, std::uint8_t mode, TPvQjInsertPictureSelectionRec& s) {
            pickerModes << mode;
            s.PhotoIds = ids;
            return ok;
        });
    }
    static QStringList cardTitles(TframPhotoReferee& frame)
    {
        QStringList out;
        QAbstractItemModel* m = frame.cxgReferee->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 1).data().toString();
        return out;
    }

    pv::IntfPtr<IPvQjDBTaskMediaLibrary> store;
    TPvJPhotoHooks previousHooks;
    QList<std::int64_t> opened;
    QList<int> pickerModes;
};

} // namespace

TEST_F(PhotoReferee, LoadedLinksComeBackWholeAndAPhotoGoneKeepsItsLink)
{
    const std::int64_t boats = link(7, 40, QStringLiteral("first"));
    const QByteArray png = photostest::pictureBytes(8, 8, "png");
    TPvJResourceInfoRec given = photoLink(41, 0, QStringLiteral("given"));
    given.Title = QStringLiteral("Given title");
    given.Thumbnail = streamOf(png);
    given.ThumbnailExt = QStringLiteral("png");
    TPvJResourceInfoRec notAPhoto = photoLink(42);
    notAPhoto.RefereeType = 1;

    TframPhotoReferee frame;
    EXPECT_TRUE(frame.IsEmpty());
    frame.LoadResources(7, kNoteOwner, {photoLink(40, boats, QStringLiteral("first")), photoLink(99), given, notAPhoto});
    EXPECT_EQ(frame.OwnerId(), 7);
    EXPECT_EQ(frame.OwnerType(), kNoteOwner);
    EXPECT_FALSE(frame.IsEmpty());

    TPvJResourceInfoArray out;
    frame.GetResources(out);
    ASSERT_EQ(out.size(), 3) << "only photos are listed";
    struct Want {
        std::int64_t linkId;
        std::int64_t refereeId;
        const char* description;
        QString title;
        QByteArray thumbnail;
        const char* extension;
    };
    const Want wants[] = {
        {boats, 40, "first", QStringLiteral("Boats"), QByteArray("thumb"), "jpg"},
        {0, 99, "", QStringLiteral("Photo 99 (no longer in My Photos)"), QByteArray(), ""},
        {0, 41, "given", QStringLiteral("Given title"), png, "png"},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].Id, wants[i].linkId);
        EXPECT_EQ(out[i].RefereeId, wants[i].refereeId);
        EXPECT_EQ(out[i].RefereeType, kPhoto);
        EXPECT_EQ(out[i].Description, QString::fromLatin1(wants[i].description));
        EXPECT_EQ(out[i].Title, wants[i].title);
        EXPECT_EQ(bytesOf(out[i].Thumbnail), wants[i].thumbnail);
        EXPECT_EQ(out[i].ThumbnailExt, QString::fromLatin1(wants[i].extension));
    }
    // One card per link with its title; the first is focused.
    EXPECT_EQ(cardTitles(frame), (QStringList{"Boats", "Photo 99 (no longer in My Photos)", "Given title"}));
    EXPECT_EQ(frame.cxgReferee->currentIndex().row(), 0);
    EXPECT_EQ(frame.SelectedPhotoId(), 40);
    EXPECT_EQ(frame.cxgReferee->model()->index(2, 0).data(Qt::EditRole).toByteArray(), png) << "the card's picture";

    // Loading again replaces the list.
    frame.LoadResources(8, kNoteOwner, {});
    EXPECT_TRUE(frame.IsEmpty());
    EXPECT_EQ(frame.SelectedPhotoId(), 0);
    EXPECT_EQ(frame.cxgReferee->model()->rowCount(), 0);
}

TEST_F(PhotoReferee, PickedPhotosAreListedOnceAndStoredWithTheOwner)
{
    TframPhotoReferee frame;
    int changes = 0;
    frame.OnChanged = [&] { ++changes; };
    frame.LoadResources(0, kNoteOwner, {});

    // Cancel in the wizard links nothing.
    pickPhotos(false, {40});
    EXPECT_FALSE(frame.AddPhotosFromAlbum());
    EXPECT_TRUE(frame.IsEmpty());
    EXPECT_EQ(pickerModes, QList<int>{TframPhotoReferee::kPhotoTagMode});

    // OK links each photo once, with its title and thumbnail; the last one added is focused.
    pickPhotos(true, {41, 40, 41});
    changes = 0;
    EXPECT_TRUE(frame.AddPhotosFromAlbum());
    EXPECT_GT(changes, 0);
    pickPhotos(true, {42, 40});
    EXPECT_TRUE(frame.AddPhotosFromAlbum());
    TPvJResourceInfoArray out;
    frame.GetResources(out);
    EXPECT_EQ(refereeIds(out), (QList<std::int64_t>{41, 40, 42}));
    EXPECT_EQ(cardTitles(frame), (QStringList{"Hill", "Boats", "Tom & Jerry"}));
    EXPECT_EQ(frame.SelectedPhotoId(), 40);
    EXPECT_TRUE(storedLinks().isEmpty()) << "the owner is not stored yet";

    // A photo the library does not hold is refused with a message; the others are linked.
    pickPhotos(true, {500});
    messages.clear();
    EXPECT_TRUE(frame.AddPhotosFromAlbum());
    EXPECT_EQ(messages.size(), 1);
    frame.GetResources(out);
    EXPECT_EQ(refereeIds(out), (QList<std::int64_t>{41, 40, 42}));

    // The owner was saved under 77: every link is stored for it, once, and the list knows the ids.
    ASSERT_TRUE(frame.StoreResources(77));
    EXPECT_EQ(frame.OwnerId(), 77);
    EXPECT_EQ(storedLinks(), (QStringList{"77:40", "77:41", "77:42"}));
    frame.GetResources(out);
    for (const TPvJResourceInfoRec& r : out)
        EXPECT_GT(r.Id, 0) << r.RefereeId;
    EXPECT_EQ(frame.SelectedPhotoId(), 40) << "storing keeps the focus";
    ASSERT_TRUE(frame.StoreResources());
    EXPECT_EQ(storedLinks(), (QStringList{"77:40", "77:41", "77:42"}));
}

TEST_F(PhotoReferee, RemoveDeletesTheFocusedLinkOnlyAndDeletedPhotosLeaveTheList)
{
    link(7, 40);
    link(7, 41);
    link(7, 42);
    link(8, 41);
    TframPhotoReferee frame;
    frame.LoadResources(7, kNoteOwner, {photoLink(40), photoLink(41), photoLink(42)});

    frame.SelectRow(1);
    EXPECT_EQ(frame.SelectedPhotoId(), 41);
    frame.RemoveSelected();
    TPvJResourceInfoArray out;
    frame.GetResources(out);
    EXPECT_EQ(refereeIds(out), (QList<std::int64_t>{40, 42}));
    EXPECT_EQ(storedLinks(), (QStringList{"7:40", "7:42", "8:41"})) << "another owner's link stays";
    EXPECT_NE(frame.SelectedPhotoId(), 0) << "a row stays focused";
    EXPECT_EQ(cardTitles(frame), (QStringList{"Boats", "Tom & Jerry"}));

    // A photo deleted in My Photos leaves every list that shows it.
    ResourceLinkManager()->RefereeDeleted(42, kPhoto);
    frame.GetResources(out);
    EXPECT_EQ(refereeIds(out), QList<std::int64_t>{40});
    EXPECT_EQ(cardTitles(frame), QStringList{"Boats"});

    frame.RemoveSelected();
    EXPECT_TRUE(frame.IsEmpty());
    EXPECT_EQ(storedLinks(), QStringList{"8:41"});
    // Nothing focused: nothing to remove or open.
    frame.RemoveSelected();
    frame.OpenSelected();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PhotoReferee, OpenAndDoubleClickAskTheEditorWindowForTheFocusedPhoto)
{
    TframPhotoReferee frame;
    frame.resize(240, 400);
    frame.show();
    frame.LoadResources(7, kNoteOwner, {photoLink(40), photoLink(42)});
    frame.OpenSelected();
    EXPECT_EQ(opened, QList<std::int64_t>{40});

    // A double click on a card focuses and opens it.
    emit frame.cxgReferee->doubleClicked(frame.cxgReferee->model()->index(1, 0));
    EXPECT_EQ(opened, (QList<std::int64_t>{40, 42}));
    EXPECT_EQ(frame.SelectedPhotoId(), 42);

    // Without the editor window's hook nothing happens.
    PhotoHooks().OpenPhotoEditor = {};
    frame.OpenSelected();
    EXPECT_EQ(opened.size(), 2);
}
