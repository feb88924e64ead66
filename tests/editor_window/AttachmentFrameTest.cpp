// The attachment pane without the photo-link frame, over a real database's media library: the
// linked photos are listed, a photo gone from the library is marked and keeps its link.
#include "core/PvJObjResourceLinkManager.h"
#include "core/db/DbTestSupport.h"
#include "core/db/dmQessikDB.h"
#include "editor_window/framAttachment.h"

#include <QLabel>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

class AttachmentPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = newDataModule();
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        ResourceLinkManager()->SetMediaLibrary(db->DBTask()->MediaLibrary());
    }
    void TearDown() override
    {
        ResourceLinkManager()->SetMediaLibrary({});
        db.reset();
    }
    std::int64_t addPhoto(const QString& name)
    {
        const auto id = db->GetNewId(QStringLiteral("PV_GET_PQZJP_ID"), QStringLiteral("PQZJP_ID")).toLongLong();
        db->Execute(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_PQZJFT_ID, PQZJP_TBNL_PQZJFT_ID, PQZJP_GUID) values "
                                   "(?, ?, (select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'jpg'), "
                                   "(select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'png'), 'G')"),
                    {QVariant::fromValue<qlonglong>(id), name});
        db->Commit();
        return id;
    }
    static TPvJAttachmentFrameRec links(const QList<std::int64_t>& ids)
    {
        TPvJAttachmentFrameRec info;
        for (std::int64_t id : ids) {
            TPvJResourceInfoRec r;
            r.RefereeId = id;
            r.RefereeType = 3;
            info.Photos.append(r);
        }
        return info;
    }
    static QList<std::int64_t> ids(const TPvJAttachmentFrameRec& info)
    {
        QList<std::int64_t> out;
        for (const auto& r : info.Photos)
            out << r.RefereeId;
        return out;
    }

    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db;
};

} // namespace

TEST_F(AttachmentPane, APhotoGoneFromTheLibraryIsMarkedAndKeepsItsLink)
{
    const std::int64_t beach = addPhoto(QStringLiteral("Beach"));
    const std::int64_t hill = addPhoto(QStringLiteral("Hill"));
    const std::int64_t gone = hill + 100;
    TframAttachment frame;
    ASSERT_EQ(frame.framPhotoReferee, nullptr);
    EXPECT_FALSE(frame.CanLinkPhotos());
    EXPECT_FALSE(TframAttachment::PhotoLinkUnavailableReason().isEmpty());
    frame.LoadAttachments(42, 1, links({beach, gone, hill}));

    ASSERT_EQ(frame.lvPhotos->count(), 3);
    EXPECT_EQ(frame.lvPhotos->item(0)->text(), "Beach");
    EXPECT_TRUE(frame.lvPhotos->item(1)->text().contains("no longer in My Photos"))
        << frame.lvPhotos->item(1)->text().toStdString();
    EXPECT_EQ(frame.lvPhotos->item(2)->text(), "Hill");
    EXPECT_TRUE(frame.lblMissing->isVisibleTo(&frame));
    EXPECT_TRUE(frame.lblMissing->text().contains("can no longer be found")) << frame.lblMissing->text().toStdString();

    // Nothing is lost: every link goes back for saving, the missing one too.
    TPvJAttachmentFrameRec out;
    frame.GetAttachments(out);
    EXPECT_EQ(ids(out), (QList<std::int64_t>{beach, gone, hill}));
    EXPECT_FALSE(frame.IsEmpty());

    // Removing the missing photo takes only its link; the notice goes with it.
    frame.lvPhotos->setCurrentRow(1);
    frame.RemoveSelected();
    frame.GetAttachments(out);
    EXPECT_EQ(ids(out), (QList<std::int64_t>{beach, hill}));
    ASSERT_EQ(frame.lvPhotos->count(), 2);
    EXPECT_FALSE(frame.lblMissing->isVisibleTo(&frame));

    // Without a selection Remove does nothing; Add cannot link here and says so by its result.
    frame.lvPhotos->setCurrentRow(-1);
    frame.RemoveSelected();
    frame.GetAttachments(out);
    EXPECT_EQ(out.Photos.size(), 2);
    EXPECT_FALSE(frame.AddPhotosFromAlbum());
}
