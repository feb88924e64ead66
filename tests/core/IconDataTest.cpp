// The icon and file-type modules over a real database built by the schema engine.
#include "common/TestSupport.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/dmQessikDB.h"
#include "core/dmFileType.h"
#include "core/dmIcons.h"
#include "platform/data/DataCursor.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

class IconDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine keeps its lock folder until the process ends, so it outlives every test of the process.
        static QTemporaryDir engineFolder;
        pvtest::useEngineFolders(engineFolder.path());
        // The order matters: the folder is set first, the library is loaded from it, and only then
        // can its factory be bound for the database object.
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvQjDBTask"));
        m_db = std::make_unique<TdmQessikDB>(pv::bindExport<IPvQjDBTask>(QStringLiteral("PvQjDBTask"), QStringLiteral("GetDBTask")));
        const auto result = TPvQjSchemaEngine::RunSchemaScript(*m_db, m_folder.file(QStringLiteral("Jotara.PVQJ")), 0);
        // A fatal failure in SetUp makes GoogleTest skip the test body, but TearDown still runs.
        // That is why TearDown checks the database pointer.
        ASSERT_TRUE(result.Success) << result.Message.toStdString();
        ASSERT_TRUE(m_db->isConnected());
    }
    void TearDown() override
    {
        if (m_db)
            m_db->CloseDatabase();
    }
    // Adds one icon row with the four given values bound in the order of the question marks. The
    // picture bytes are just "icon-" plus the name, so they differ between names but are no real
    // image. The GUID is the placeholder 'NONE' and the file type is the lowest id present, which
    // gives the thumbnail rebuild something to replace.
    void addIcon(const QString& name, int type, const QString& shortcut)
    {
        m_db->Execute(QStringLiteral("insert into PV_QZJ_EMOTION_ICON (PQZJEI_ICON, PQZJEI_NAME, PQZJEI_TYPE, PQZJEI_SHORTCUT, "
                                     "PQZJEI_REVERSE_SHORTCUT, PQZJEI_IMAGE_GUID, PQZJEI_PQZJFT_ID) "
                                     "values (?, ?, ?, ?, '', 'NONE', (select min(PQZJFT_ID) from PV_QZJ_FILE_TYPE))"),
                      {QByteArray("icon-") + name.toUtf8(), name, type, shortcut});
    }
    // Walks the cursor from its first row and leaves it at the end, so a caller that needs a row
    // afterwards has to move it again.
    static QStringList column(pv::DataCursor& c, const QString& field)
    {
        QStringList out;
        for (c.first(); !c.eof(); c.next())
            out << c.asString(field);
        out.sort();
        return out;
    }

    // Declared before the database object, so it is destroyed after it and the folder is not
    // removed while the database is still in use.
    pvtest::TempFolder m_folder;
    std::unique_ptr<TdmQessikDB> m_db;
};

} // namespace

TEST_F(IconDataTest, IconsLoadWithMoodAndWeatherClonesAndCalculatedFields)
{
    // Counts the icons that the schema itself brings, using a separate module that is gone before
    // the real one loads. An inactive module gives -1, which the next check rejects.
    const int before = [&] {
        TdmIcons icons;
        icons.setConnectionName(m_db->connectionName());
        icons.LoadIcons();
        return icons.active() ? icons.cdsEmotionIcon().recordCount() : -1;
    }();
    ASSERT_GE(before, 0);
    // Type 1 is a mood and type 2 is weather. Wink has type 0, so it belongs in the full lists but
    // in neither filtered kind.
    addIcon(QStringLiteral("Happy"), 1, QStringLiteral("(h)"));
    addIcon(QStringLiteral("A very long mood"), 1, QStringLiteral("(l)"));
    addIcon(QStringLiteral("Sunny"), 2, QStringLiteral("(s)"));
    addIcon(QStringLiteral("Wink"), 0, QStringLiteral(";)"));
    m_db->Commit();

    TdmIcons icons;
    icons.setConnectionName(m_db->connectionName());
    icons.LoadIcons();
    ASSERT_TRUE(icons.active());
    EXPECT_EQ(icons.cdsEmotionIcon().recordCount(), before + 4);
    EXPECT_EQ(icons.cdsEmotionClone().recordCount(), before + 4);
    EXPECT_TRUE(column(icons.cdsEmotionCloneMood(), QStringLiteral("PQZJEI_NAME")).contains(QStringLiteral("Happy")));
    // Both mood cursors are walked to their end, so a single row of another type that passes the
    // filter fails the test.
    for (pv::DataCursor* mood : {&icons.cdsEmotionCloneMood(), &icons.cdsEmotionIconCloneInsert()})
        for (mood->first(); !mood->eof(); mood->next())
            EXPECT_EQ(mood->asInteger(QStringLiteral("PQZJEI_TYPE")), 1);
    for (pv::DataCursor* weather : {&icons.cdsEmotionCloneWeather(), &icons.cdsWeatherInsert()}) {
        EXPECT_TRUE(column(*weather, QStringLiteral("PQZJEI_NAME")).contains(QStringLiteral("Sunny")));
        for (weather->first(); !weather->eof(); weather->next())
            EXPECT_EQ(weather->asInteger(QStringLiteral("PQZJEI_TYPE")), 2);
    }
    // "A very long mood" has 16 characters; the first 12, including the space after "long", are
    // kept and three dots follow. LastCode is the last character of the shortcut, so "(h)" gives
    // ")".
    EXPECT_TRUE(column(icons.cdsEmotionCloneMood(), QStringLiteral("ShortenName")).contains(QStringLiteral("A very long ...")));
    EXPECT_TRUE(column(icons.cdsEmotionClone(), QStringLiteral("LastCode")).contains(QStringLiteral(")")));
}

TEST_F(IconDataTest, ThumbnailRebuildCopiesIconsAndGivesNewGuids)
{
    addIcon(QStringLiteral("Happy"), 1, QStringLiteral("(h)"));
    addIcon(QStringLiteral("Sunny"), 2, QStringLiteral("(s)"));
    m_db->Commit();
    TdmIcons icons;
    icons.setConnectionName(m_db->connectionName());
    // Must run before LoadIcons, so that the rows loaded next already carry the rebuilt values.
    icons.RebuildIconThumbnails();
    icons.LoadIcons();
    ASSERT_TRUE(icons.active());
    QSet<QString> guids;
    pv::DataCursor& c = icons.cdsEmotionIcon();
    for (c.first(); !c.eof(); c.next()) {
        EXPECT_EQ(c.asBytes(QStringLiteral("PQZJEI_IMAGE_THUMBNAIL")), c.asBytes(QStringLiteral("PQZJEI_ICON")));
        // The rebuild writes 4 to each row, whatever file type the row had before.
        EXPECT_EQ(c.asInteger(QStringLiteral("PQZJEI_PQZJFT_ID")), 4);
        const QString guid = c.asString(QStringLiteral("PQZJEI_IMAGE_GUID"));
        EXPECT_EQ(guid.size(), 32);
        guids.insert(guid);
    }
    // The set drops duplicates, so equal counts mean that no two icons share a GUID.
    EXPECT_EQ(guids.size(), c.recordCount());
}

TEST_F(IconDataTest, FileTypesLoadFromTheDatabase)
{
    TdmFileType types;
    types.setConnectionName(m_db->connectionName());
    types.LoadFileTypes();
    ASSERT_TRUE(types.active());
    const QStringList exts = column(types.cdsFileType(), QStringLiteral("PQZJFT_FILE_EXT"));
    // Only these extensions are required; further file types in the table do not fail the test.
    for (const char* ext : {"gif", "jpg", "jpeg", "bmp", "png"})
        EXPECT_TRUE(exts.contains(QLatin1String(ext))) << ext;
    types.cdsFileType().first();
    EXPECT_GT(types.cdsFileType().asInteger(QStringLiteral("PQZJFT_ID")), 0);

    // With an unknown connection name the load must return quietly and leave the module inactive.
    TdmFileType closed;
    closed.setConnectionName(QStringLiteral("h10-no-such-connection"));
    closed.LoadFileTypes();
    EXPECT_FALSE(closed.active());
}
