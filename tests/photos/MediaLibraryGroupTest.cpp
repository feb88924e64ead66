// The media library's group lookup on a real database: by parent and exact name, roots by no parent,
// a name under another parent is no duplicate, and no open database is a plain failure.
#include "PhotosFixture.h"

#include "core/db/FirebirdEmbedded.h"
#include "photos/dmMediaLibrary.h"

using namespace photostest;

namespace {

class MediaLibraryGroups : public PhotosModule {
protected:
    void SetUp() override
    {
        PhotosModule::SetUp();
        // The template file is made without the data steps: the built-in groups come from them.
        TdmMediaLibrary::SeedBuiltInGroups(*db);
        TdmMediaLibrary::AddVersion9Groups(*db);
        db->Execute(QStringLiteral("insert into PV_QZJ_MEDIA_GROUP (PQZJMG_ID, PQZJMG_PID, PQZJMG_NAME, PQZJMG_TYPE) values (40, -3, 'Trips', 2)"));
        db->Execute(QStringLiteral("insert into PV_QZJ_MEDIA_GROUP (PQZJMG_ID, PQZJMG_PID, PQZJMG_NAME, PQZJMG_TYPE) values (41, -6, 'Trips', 5)"));
        db->Commit();
    }
    TdmMediaLibrary library;
};

TEST_F(MediaLibraryGroups, FindsTheGroupByParentAndName)
{
    const struct {
        int parent;
        const char* name;
        int id;
    } cases[] = {
        {0, "Media Library", -1},      // a root: no parent
        {0, "Unclassified Media", -2},
        {-1, "File Attachments", -3},
        {-1, "Audio", -6},
        {-3, "Trips", 40},             // the same name under two parents: each finds its own
        {-6, "Trips", 41},
        {-7, "Trips", 0},              // not under this parent
        {0, "Audio", 0},               // not a root
        {-1, "audio", 0},              // names are matched as typed
        {-1, "Au%", 0},                // no wildcards
        {-1, "' or 1=1 --", 0},
        {12345, "Audio", 0},           // no such parent
    };
    for (const auto& c : cases)
        EXPECT_EQ(library.FindGroupId(c.parent, QString::fromUtf8(c.name)), c.id) << c.parent << " " << c.name;
}

TEST_F(MediaLibraryGroups, NoOpenDatabaseIsAFailure)
{
    dmQessikDB = nullptr;
    EXPECT_THROW(library.FindGroupId(0, QStringLiteral("Media Library")), pv::fb::EDatabaseError);
    dmQessikDB = db.get();
    EXPECT_EQ(library.FindGroupId(0, QStringLiteral("Media Library")), -1);
}

} // namespace
