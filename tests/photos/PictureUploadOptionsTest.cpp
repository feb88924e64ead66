// The default picture upload storage: kept in the options of a real database, chosen on the
// "Picture Upload" option page.
#include "core/db/DbTestSupport.h"

#include "core/db/dmOptions.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/framPictureUploadOptions.h"

#include <QComboBox>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Follows the default upload storage from the option page through the album module and the global
// dmOptions into the option tables and back. SetUp signs in to a temporary database and points
// dmOptions and dmPhotoAlbum at the fixture's own objects, so the page and the direct calls on
// album work on the same options. Results are checked at three depths: through album, in the raw
// table rows with stored, and with reread, which loads a second set of options from the database
// so that a value held only in memory is not enough.
class PictureUploadOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        options = std::make_unique<TdmOptions>(*db);
        options->LoadOptions();
        dmOptions = options.get();
        dmPhotoAlbum = &album;
    }
    // The globals are cleared before the members they point to are destroyed, so nothing is left
    // pointing at this test's options or album.
    void TearDown() override
    {
        dmPhotoAlbum = nullptr;
        dmOptions = nullptr;
    }
    // A code without a row gives an empty string, so an option that was not written does not pass
    // for a stored 0.
    QString stored(const QString& code, bool text = false) const
    {
        const QString sql = text ? QStringLiteral("select PQZJOX_VALUE from PV_QZJ_OPTIONS_EX where PQZJOX_CODE = '%1'")
                                 : QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = '%1'");
        return queryRows(db->connectionName(), sql.arg(code)).value(0);
    }
    static QStringList rows(const TframPictureUploadOptions& frame)
    {
        QStringList out;
        for (int i = 0; i < frame.cxcbDefaultStorage->count(); ++i)
            out << frame.cxcbDefaultStorage->itemText(i);
        return out;
    }
    // Reads the storage as a later session would: options loaded afresh from the file.
    TPvLkSelectedAlbumRec reread()
    {
        TdmOptions fresh(*db);
        fresh.LoadOptions();
        // GetDefaultUploadAlbum reads through the global, so the fresh options have to stand in
        // for the fixture's during the call.
        dmOptions = &fresh;
        TPvLkSelectedAlbumRec target;
        album.GetDefaultUploadAlbum(target);
        // Must come before the return: fresh is destroyed there, and dmOptions would be left
        // dangling.
        dmOptions = options.get();
        return target;
    }

    TempDatabase file;
    // Members are destroyed in reverse order, so the options built on this module go before it,
    // and the module goes before the temporary file.
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    std::unique_ptr<TdmOptions> options;
    TdmPhotoAlbum album;
};

TEST_F(PictureUploadOptions, ANewDatabaseHasNoDefaultStorage)
{
    TPvLkSelectedAlbumRec target;
    // Filled in beforehand to show that the call clears the record instead of leaving it as it
    // was.
    target.Id = 5;
    target.Name = QStringLiteral("left over");
    album.GetDefaultUploadAlbum(target);
    EXPECT_EQ(target.Id, 0);
    EXPECT_TRUE(target.Name.isEmpty());
    EXPECT_FALSE(album.HasDefaultUploadAlbum());

    TframPictureUploadOptions frame;
    frame.LoadOptions();
    EXPECT_EQ(rows(frame), QStringList({"(None)", "Blog server storage"}));
    EXPECT_EQ(frame.cxcbDefaultStorage->currentIndex(), 0);
}

TEST_F(PictureUploadOptions, ThePageSavesAndLoadsTheChoice)
{
    struct Case {
        const char* pick;
        int id;
        int type;
        const char* name;
    };
    // The order matters: "(None)" in the middle has to overwrite a stored 11 with 0, and the last
    // case has to set it again from there.
    const Case cases[] = {
        {"Blog server storage", 11, 11, "Blog server storage"},
        {"(None)", 0, 0, ""},
        {"Blog server storage", 11, 11, "Blog server storage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick);
        {
            TframPictureUploadOptions frame;
            frame.LoadOptions();
            frame.cxcbDefaultStorage->setCurrentText(QString::fromLatin1(c.pick));
            frame.SaveOptions();
        }
        EXPECT_EQ(stored(QStringLiteral("DEF_P_ALBUM_ID")), QString::number(c.id));
        EXPECT_EQ(stored(QStringLiteral("DEF_P_ALBUM_TYPE")), QString::number(c.type));
        EXPECT_EQ(album.HasDefaultUploadAlbum(), c.id != 0);
        const TPvLkSelectedAlbumRec again = reread();
        EXPECT_EQ(again.Id, c.id);
        EXPECT_EQ(again.Type, c.type);
        EXPECT_EQ(again.Name, QString::fromLatin1(c.name));
        // A page opened later shows the stored choice.
        TframPictureUploadOptions later;
        later.LoadOptions();
        EXPECT_EQ(later.cxcbDefaultStorage->currentText(), QString::fromLatin1(c.pick));
    }
}

TEST_F(PictureUploadOptions, StoragesSetElsewhereAndDamagedKindsAreReadSoundly)
{
    // A web album chosen before stays offered, and OK keeps it.
    album.SetDefaultUploadAlbum({42, QStringLiteral("Trips"), 5});
    {
        TframPictureUploadOptions frame;
        frame.LoadOptions();
        // The web album comes third, after the two fixed entries. Saving without touching the box
        // must write 42 and 5 back.
        EXPECT_EQ(rows(frame), QStringList({"(None)", "Blog server storage", "Trips"}));
        EXPECT_EQ(frame.cxcbDefaultStorage->currentText(), "Trips");
        frame.SaveOptions();
    }
    TPvLkSelectedAlbumRec target;
    album.GetDefaultUploadAlbum(target);
    EXPECT_EQ(target.Id, 42);
    EXPECT_EQ(target.Type, 5);
    EXPECT_EQ(target.Name, "Trips");

    // A kind that no byte holds is no storage rather than some other kind.
    options->SetIntOption(QStringLiteral("DEF_P_ALBUM_TYPE"), 300);
    // Cut down to a byte, 300 would become 44. The target still holds 42 from the read above, so
    // an Id of 0 shows that it was reset.
    album.GetDefaultUploadAlbum(target);
    EXPECT_EQ(target.Id, 0);
    EXPECT_FALSE(album.HasDefaultUploadAlbum());

    // Without the database options nothing is set, and saving does not fail.
    dmOptions = nullptr;
    EXPECT_FALSE(album.HasDefaultUploadAlbum());
    TframPictureUploadOptions frame;
    frame.LoadOptions();
    EXPECT_EQ(frame.cxcbDefaultStorage->currentIndex(), 0);
    frame.SaveOptions();
}

} // namespace
