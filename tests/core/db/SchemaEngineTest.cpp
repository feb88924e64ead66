/*
 * Builds real Firebird files in temporary places and runs the schema script on them, checking what
 * creation, replacement and upgrade leave on disk and in the schema. Upgrade tests sign in to an
 * older file and then hand RunSchemaScript the version to start from; 0 means a new file. Failures
 * are provoked by throwing from the BeforeStatement hook or by lowering the process's file size
 * limit. Afterwards the tests look at the result message, the names left in the folder, and schema
 * dumps or stored rows. Tests share no database, so they can run in any order.
 */
#include "DbTestSupport.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/SchemaScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

using namespace pvtest;

namespace {

// Reads the schema through a connection of its own, so a data module need not be signed in. ASSERT
// macros cannot be used in a function that returns a value, so a failed open records a failure and
// gives an empty list; the calling test goes on but is already marked failed.
QStringList dumpOf(const QString& path)
{
    const QString name = pv::fb::uniqueConnectionName(QStringLiteral("dump"));
    pv::fb::Error error;
    if (!pv::fb::openConnection(name, path, &error)) {
        ADD_FAILURE() << error.message.toStdString();
        return {};
    }
    QStringList dump = schemaDump(name);
    pv::fb::closeConnection(name);
    return dump;
}

// Names only, without the folder. Hidden files are included because a file set aside during a
// replacement starts with a dot; without that flag such a leftover would go unnoticed.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(FirebirdEmbedded, CreatesUtf8DatabaseWithPageSize8192)
{
    prepareFirebird();
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("raw.pvqj"));
    pv::fb::Error error;
    ASSERT_TRUE(pv::fb::createDatabase(path, &error)) << error.message.toStdString();
    // Never over an existing file.
    EXPECT_FALSE(pv::fb::createDatabase(path, &error));
    const QString name = pv::fb::uniqueConnectionName(QStringLiteral("t"));
    ASSERT_TRUE(pv::fb::openConnection(name, path, &error)) << error.message.toStdString();
    EXPECT_EQ(queryRows(name, QStringLiteral("select MON$PAGE_SIZE from MON$DATABASE")), QStringList{QStringLiteral("8192")});
    EXPECT_EQ(queryRows(name, QStringLiteral("select RDB$CHARACTER_SET_NAME from RDB$DATABASE")), QStringList{QStringLiteral("UTF8")});
    pv::fb::closeConnection(name);
}

TEST(FirebirdEmbedded, ProbeReportsNotADatabase)
{
    prepareFirebird();
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("text.pvqj"));
    // 20000 bytes are more than two pages of 8192, so the probe has to judge the content rather
    // than stumble over a file that is too short.
    ASSERT_TRUE(writeFile(path, QByteArray(20000, 'x')));
    pv::fb::Error error;
    EXPECT_FALSE(pv::fb::probeAttach(path, &error));
    EXPECT_EQ(error.code, pv::fb::kNotADatabase) << error.message.toStdString();
    // A probe must only look: the file still holds the same bytes after the refusal.
    EXPECT_EQ(readFile(path), QByteArray(20000, 'x'));
}

TEST(SchemaScript, RowsAreOrderedAndEveryVersionEndsWithCommit)
{
    const auto& rows = pv::schemaScript();
    ASSERT_FALSE(rows.isEmpty());
    // Starts at 1 because each row is compared with the one before it. Versions may repeat or jump
    // but not fall, and SQLLine counts through the whole script instead of restarting with each
    // version.
    for (int i = 1; i < rows.size(); ++i) {
        EXPECT_LE(rows[i - 1].Version, rows[i].Version);
        EXPECT_EQ(rows[i].SQLLine, i);
        // A change of version makes the previous row the last one of its step. The final step has
        // no successor to trigger this check, so its last row is tested after the loop.
        if (rows[i].Version != rows[i - 1].Version)
            EXPECT_TRUE(pv::isCommitRow(rows[i - 1].SQL)) << "version " << rows[i - 1].Version;
    }
    EXPECT_TRUE(pv::isCommitRow(rows.last().SQL));
    // Blanks around the word and a closing semicolon do not stop a row from counting as a commit.
    EXPECT_TRUE(pv::isCommitRow(QStringLiteral("  COMMIT; ")));
    // The full list of steps, gaps included: 20 is followed by 22, and 106 by 108. A new step in
    // the script has to be added here too, and a step that disappears or is renumbered fails the
    // comparison.
    const QList<int> expected = {1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,   16,
                                 17,   18,   19,   20,   22,   23,   24,   25,   105,  106,  108,  109,  110,  111,  112,  114,
                                 4202, 4300, 4301, 4302, 4400, 4601, 4602, 4603, 4800, 4801, 4802, 4901, 5003, 5004, 6000, 6002,
                                 6003, 6007, 6009, 6010, 6011, 7002, 7003, 7004, 8000, 8001, 8102, 8103, 8202, 8207, 8300, 8302,
                                 8303, 8304, 8305, 8400, 8401, 8502, 8601, 8604, 8605, 8801, 8802, 8806, 8902, 9002, 9106,
                                 9107, 9108, 9109, 9110, 9111, 9112, 9113, 9114};
    EXPECT_EQ(pv::schemaVersions(), expected);
}

TEST(SchemaEngine, CreatesNewDatabaseAtCurrentVersion)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("New.PVQJ"));
    auto db = newDataModule();
    QList<int> positions;
    TPvQjSchemaRunOptions options;
    QString lastLabel;
    // Each call overwrites the label, so what remains after the run is the text of the last
    // report. The lambda captures locals by reference and must not be called after this test
    // returns.
    options.Progress = [&](int position, int, const QString& label) {
        positions << position;
        lastLabel = label;
    };
    const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, path, 0, options);
    ASSERT_TRUE(result.Success) << result.Message.toStdString();
    EXPECT_EQ(lastLabel, QStringLiteral("Jotara creation complete."));
    EXPECT_EQ(db->Version, pv::kDatabaseVersion);
    EXPECT_EQ(db->DatabasePath, path);
    EXPECT_EQ(db->GetInfoInteger(QStringLiteral("PROTECTED")), 0);
    // The script's early versions keep a VERSION entry that is gone from 4300 on. A new file runs
    // through all steps, so it must not have the entry either.
    EXPECT_FALSE(db->HasInfoInteger(QStringLiteral("VERSION")));
    EXPECT_EQ(filesIn(folder.path()), QStringList{QStringLiteral("New.PVQJ")}); // no temporary file left
    EXPECT_EQ(queryRows(db->connectionName(), QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = 'DEFAULTEDITOR'")),
              QStringList{QStringLiteral("0")});
}

TEST(SchemaEngine, NeverCreatesOverAnExistingFile)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("Taken.PVQJ"));
    ASSERT_TRUE(writeFile(path, "keep me"));
    auto db = newDataModule();
    // No options are passed, so replacing is not allowed and the existing file has to win.
    const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, path, 0);
    EXPECT_FALSE(result.Success);
    // Only the first line of the message is compared; further lines may carry the detail of the
    // failure.
    EXPECT_EQ(result.Message.section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("%1 is unable to create jotara at this location \"%2\"").arg(QCoreApplication::applicationName(), path));
    EXPECT_EQ(readFile(path), QByteArray("keep me"));
    EXPECT_EQ(filesIn(folder.path()), QStringList{QStringLiteral("Taken.PVQJ")});
}

// An overwrite keeps the old file aside, out of a cleaner's reach while it runs; a failure puts it back,
// success removes it.
TEST(SchemaEngine, ReplacingKeepsTheOldFileAsideUntilTheNewOneStands)
{
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "fails" : "succeeds");
        TempFolder folder;
        const QString path = folder.file(QStringLiteral("Taken.PVQJ"));
        ASSERT_TRUE(writeFile(path, "keep me"));
        auto db = newDataModule();
        TPvQjSchemaRunOptions options;
        options.ReplaceExisting = true;
        QStringList during;
        // Acts in the middle of the build, at the first statement of version 8. Once the folder
        // listing has been caught, the second condition turns later calls into no-ops, so the
        // clean-up calls are not repeated for each statement.
        options.BeforeStatement = [&](int version, const QString&) {
            if (version != 8 || !during.isEmpty())
                return;
            // Plays a cleaner that comes by while the replacement is still running. Neither call
            // may put the old file back or delete it, which the listing taken right after them
            // shows.
            TPvQjSchemaEngine::RecoverReplacedFile(path);
            TPvQjSchemaEngine::RemoveStaleCreations(folder.path());
            during = filesIn(folder.path()).filter(QStringLiteral("replaced"));
            // Thrown only after the listing is stored, so the set-aside name can be checked for
            // both outcomes.
            if (fails)
                throw pv::fb::EDatabaseError(QStringLiteral("disk full"), 335544349);
        };
        const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, path, 0, options);
        EXPECT_EQ(result.Success, !fails) << result.Message.toStdString();
        // Closed before the folder and the file are examined, since a successful run leaves the
        // module attached to the new database.
        db->CloseDatabase();
        EXPECT_EQ(during, QStringList{QStringLiteral(".Taken.PVQJ.replaced")});
        EXPECT_EQ(filesIn(folder.path()), QStringList{QStringLiteral("Taken.PVQJ")});
        // One comparison covers both passes: after a failure the old bytes must be back, and after
        // a success they must be gone.
        EXPECT_EQ(readFile(path) == QByteArray("keep me"), fails);
    }
}

TEST(SchemaEngine, FailedCreateLeavesNothingBehind)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("Broken.PVQJ"));
    auto db = newDataModule();
    TPvQjSchemaRunOptions options;
    // Breaks off at the first statement of step 18 that mentions this table. Steps 1 to 17 have
    // run by then, so there is a partly built file to clear away, not just an empty start.
    options.BeforeStatement = [](int version, const QString& sql) {
        if (version == 18 && sql.contains(QStringLiteral("PV_QZJ_POST_PROPERTY")))
            throw pv::fb::EDatabaseError(QStringLiteral("disk full"), 335544349);
    };
    const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, path, 0, options);
    EXPECT_FALSE(result.Success);
    EXPECT_TRUE(result.Message.startsWith(QStringLiteral("Error executing SQL: "))) << result.Message.toStdString();
    EXPECT_TRUE(filesIn(folder.path()).isEmpty()) << filesIn(folder.path()).join(QLatin1Char(',')).toStdString();
    // The module must not go on naming a database that was never finished.
    EXPECT_TRUE(db->DatabasePath.isEmpty());
}

TEST(SchemaEngine, RefusesNewerDatabaseAndLeavesCurrentOneAlone)
{
    TempDatabase file;
    auto db = newDataModule();
    const QByteArray before = readFile(file.path());
    // The version comes from the caller. The file itself is at the current version, so the refusal
    // here rests on the number passed in.
    const auto newer = TPvQjSchemaEngine::RunSchemaScript(*db, file.path(), pv::kDatabaseVersion + 1);
    EXPECT_FALSE(newer.Success);
    EXPECT_TRUE(newer.Message.startsWith(
        QStringLiteral("The version number of %1 is older than the version number of the selected jotara").arg(QCoreApplication::applicationName())));
    const auto current = TPvQjSchemaEngine::RunSchemaScript(*db, file.path(), pv::kDatabaseVersion);
    EXPECT_TRUE(current.Success);
    // Compared byte by byte after both calls: neither the refused run nor the one with nothing to
    // do may write to the file.
    EXPECT_EQ(readFile(file.path()), before);
}

// Older files are made by running the script only up to their version.
class SchemaUpgrade : public ::testing::TestWithParam<int> {};

// Upgrades a file from the given version and compares its schema with that of a file created new,
// so a step that only works on an empty start, or a change made on one path alone, shows up.
TEST_P(SchemaUpgrade, ReachesTheSameSchemaAsANewDatabase)
{
    const int from = GetParam();
    TempDatabase fresh;
    TempDatabase old(from);
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(old.path(), kNoPasswordMarker, false), 0);
    ASSERT_EQ(db->Version, from);
    // Shows that the old file really has the layout of its version: one at 4202 still holds the
    // VERSION entry, one at 4300 no longer does.
    EXPECT_EQ(db->HasInfoInteger(QStringLiteral("VERSION")), from < 4300);
    QStringList labels;
    TPvQjSchemaRunOptions options;
    options.Progress = [&](int, int, const QString& label) { labels << label; };
    const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, old.path(), from, options);
    ASSERT_TRUE(result.Success) << result.Message.toStdString();
    EXPECT_EQ(labels.last(), QStringLiteral("Jotara upgrade complete."));
    EXPECT_EQ(db->Version, pv::kDatabaseVersion);
    EXPECT_FALSE(db->HasInfoInteger(QStringLiteral("VERSION")));
    // The resume marker belongs to an unfinished step; left behind, it would describe an
    // interruption that is over.
    EXPECT_FALSE(db->HasInfoText(TPvQjSchemaEngine::kResumeCode));
    db->CloseDatabase();
    const QStringList expected = dumpOf(fresh.path());
    const QStringList actual = dumpOf(old.path());
    // Checked in both directions so that each differing line is named in the output. The order of
    // lines is not compared here.
    for (const QString& line : expected)
        EXPECT_TRUE(actual.contains(line)) << "missing after upgrade: " << line.toStdString();
    for (const QString& line : actual)
        EXPECT_TRUE(expected.contains(line)) << "extra after upgrade: " << line.toStdString();
    // The next sign-in sees the new version.
    ASSERT_EQ(db->SignIn(old.path(), kNoPasswordMarker, false), 0);
    EXPECT_EQ(db->Version, pv::kDatabaseVersion);
}

// Neighbouring values sit on both sides of a step: 17 and 18, or 4202 and 4300, where the VERSION
// entry goes. 9105 has no rows of its own in the script, so it covers a start from between two
// steps, 9002 and 9106.
INSTANTIATE_TEST_SUITE_P(FromVersion, SchemaUpgrade, ::testing::Values(1, 17, 18, 114, 4202, 4300, 6011, 8601, 9002, 9105, 9106));

TEST(SchemaEngine, FailedUpgradeStepLeavesLastGoodVersionAndResumes)
{
    TempDatabase fresh;
    TempDatabase old(8305);
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(old.path(), kNoPasswordMarker, false), 0);
    // Fails inside step 8601, after its first internal commit.
    TPvQjSchemaRunOptions failing;
    // Starting from 8305, steps 8400, 8401 and 8502 complete before this hook throws within 8601.
    failing.BeforeStatement = [](int version, const QString& sql) {
        if (version == 8601 && sql.contains(QStringLiteral("drop PQZJMBP_POST_ID")))
            throw pv::fb::EDatabaseError(QStringLiteral("interrupted"));
    };
    auto result = TPvQjSchemaEngine::RunSchemaScript(*db, old.path(), 8305, failing);
    ASSERT_FALSE(result.Success);
    EXPECT_TRUE(result.Message.startsWith(QStringLiteral("Error executing SQL: alter table PV_QZJ_MICRO_BLOG_POST drop PQZJMBP_POST_ID")))
        << result.Message.toStdString();
    db->CloseDatabase();

    ASSERT_EQ(db->SignIn(old.path(), kNoPasswordMarker, false), 0);
    EXPECT_EQ(db->Version, 8502); // the last complete step
    // The version alone cannot describe this state: it says 8502, while part of 8601 is already
    // committed. The marker names the step that was begun, so the next run need not repeat
    // statements that have taken effect.
    EXPECT_TRUE(db->GetInfoText(TPvQjSchemaEngine::kResumeCode).startsWith(QStringLiteral("8601:")));
    // Continues from the version stored in the file, not from the original 8305, and without the
    // failing hook.
    result = TPvQjSchemaEngine::RunSchemaScript(*db, old.path(), db->Version);
    ASSERT_TRUE(result.Success) << result.Message.toStdString();
    EXPECT_EQ(db->Version, pv::kDatabaseVersion);
    db->CloseDatabase();
    EXPECT_EQ(dumpOf(old.path()), dumpOf(fresh.path()));
}

// A disk that fills up while the file is built: the write limit of this process stands in for it.
TEST(SchemaEngine, FullDiskDuringCreateLeavesNoFile)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("Full.PVQJ"));
    auto db = newDataModule();
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, a write beyond the limit fails
    // with an error that the database engine can report.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 2097152 bytes, or 256 pages of 8192. Only the soft limit is lowered; the hard limit stays as
    // it was, so the process may raise the soft one again.
    small.rlim_cur = 2 * 1024 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, path, 0);
    // The limit and the handler apply to the whole process, so both are restored before the
    // results are checked; otherwise later tests would run into the same limit.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Code, pv::fb::kIoError) << result.Message.toStdString();
    EXPECT_TRUE(result.Message.startsWith(
        QStringLiteral("%1 is unable to create jotara at this location \"%2\"").arg(QCoreApplication::applicationName(), path)));
    EXPECT_TRUE(filesIn(folder.path()).isEmpty()) << filesIn(folder.path()).join(QLatin1Char(',')).toStdString();
}

// What a user stored before the steps that reshape its tables outlives the upgrade: jobs through the
// steps that give them new required columns, events through the step that gives them a calendar, the
// categories of an article's blog properties through the step that merges posts and properties.
TEST(SchemaEngine, UpgradeKeepsStoredJobsEventsAndPostCategories)
{
    enum Fill { Jobs, EventsWithoutCalendar, EventsWithCalendar, PostCategories };
    struct Case {
        int from;
        Fill fill;
        QStringList expected;
    };
    const QString jobs = QStringLiteral("select PQZJNJ_TYPE, PQZJNJ_REFERENCE_ID, PQZJNJ_SOURCE_ID, PQZJNJ_TARGET_ID, PQZJNJ_PID, "
                                        "PQZJNJ_CRITICAL, PQZJNJ_DESCRIPTION from PV_QZJ_QETASK_JOB order by PQZJNJ_TYPE");
    // An inner join: an event that the upgrade left without a calendar would be missing from the
    // rows instead of showing an empty name.
    const QString events = QStringLiteral("select e.PQZJSE_CAPTION, r.PQZJSR_NAME from PV_QZJ_SCHEDULER_EVENT e "
                                          "join PV_QZJ_SCHEDULER_RES r on r.PQZJSR_ID = e.PQZJSE_PQZJSR_ID order by e.PQZJSE_CAPTION");
    // At 4202 a job carries its ids, set below as type + 5 and type + 105: type 100 gives 105 and
    // 205, type 106 gives 111 and 211. The events come out under Personal if the file had no
    // calendar, and under the stored one, Mine, if it had.
    const Case cases[] = {
        // Before the job ids existed: the rows the jobs name are gone, so the ids are 0.
        {114, Jobs, {QStringLiteral("100|5|0|0|0|0|Publish"), QStringLiteral("106|6|0|0|0|0|Approve")}},
        {4202, Jobs, {QStringLiteral("100|5|105|205|0|0|Publish"), QStringLiteral("106|6|111|211|0|0|Approve")}},
        {8400, EventsWithoutCalendar, {QStringLiteral("Dentist|Personal"), QStringLiteral("Meeting|Personal")}},
        {8400, EventsWithCalendar, {QStringLiteral("Dentist|Mine"), QStringLiteral("Meeting|Mine")}},
        {17, PostCategories, {QStringLiteral("Food"), QStringLiteral("Travel")}},
    };
    // Reads the links through the merged post property, a column the old rows below do not fill.
    // Food is linked twice, by the post and by the blog properties, Travel only by the properties;
    // each must come out exactly once.
    const QString categories = QStringLiteral("select c.PQZJBC_NAME from PV_QZJ_BLOG_POST_CATEGORY l "
                                              "join PV_QZJ_BLOG_CATEGORY c on c.PQZJBC_ID = l.PQZJBPC_PQZJBC_ID "
                                              "join PV_QZJ_POST_PROPERTY pp on pp.PQZJPP_ID = l.PQZJBPC_PQZJPP_ID "
                                              "where pp.PQZJPP_PQZJAR_ID = 30001 order by 1");
    // A post of an article on a blog list; its post has one category, its blog properties two.
    const char* const postRows[] = {
        "insert into PV_QZJ_BLOG_HOST (PQZJBH_ID, PQZJBH_NAME, PQZJBH_HOST_NAME, PQZJBH_END_POINT, PQZJBH_PQZJBE_ID, PQZJBH_HOST_GUID) "
        "values (20001, 'Host', 'example.org', '/api', 1, 'HOST')",
        "insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_PQZJBH_ID) values (20002, 'Account', 20001)",
        "insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_PQZJBA_ID) values (20003, 'List', 20002)",
        "insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (30000, 'Group', 0)",
        "insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
        "values (30001, 'Entry', 0, 'ENTRY', 30000)",
        "insert into PV_QZJ_BLOG_POST (PQZJBP_ID, PQZJBP_PQZJAR_ID, PQZJBP_PQZJBL_ID, PQZJBP_GUID) values (40001, 30001, 20003, 'POST')",
        "insert into PV_QZJ_ARTICLE_BLOG_PROP (PQZJABP_ID, PQZJABP_PQZJAR_ID, PQZJABP_PQZJBL_ID) values (50001, 30001, 20003)",
        "insert into PV_QZJ_BLOG_CATEGORY (PQZJBC_ID, PQZJBC_NAME, PQZJBC_CATEGORY_ID, PQZJBC_PQZJBL_ID) values (60001, 'Travel', 'c1', 20003)",
        "insert into PV_QZJ_BLOG_CATEGORY (PQZJBC_ID, PQZJBC_NAME, PQZJBC_CATEGORY_ID, PQZJBC_PQZJBL_ID) values (60002, 'Food', 'c2', 20003)",
        "insert into PV_QZJ_BLOG_POST_CATEGORY (PQZJBPC_PQZJBC_ID, PQZJBPC_PQZJBP_ID) values (60002, 40001)",
        "insert into PV_QZJ_BLOG_PROP_CATEGORY (PQZJBPRC_PQZJABP_ID, PQZJBPRC_PQZJBC_ID) values (50001, 60001)",
        "insert into PV_QZJ_BLOG_PROP_CATEGORY (PQZJBPRC_PQZJABP_ID, PQZJBPRC_PQZJBC_ID) values (50001, 60002)",
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << ", fill " << c.fill);
        TempDatabase old(c.from);
        auto db = newDataModule();
        ASSERT_EQ(db->SignIn(old.path(), kNoPasswordMarker, false), 0);
        if (c.fill == Jobs) {
            for (const int type : {100, 106}) {
                const QString description = type == 100 ? QStringLiteral("Publish") : QStringLiteral("Approve");
                const int reference = type == 100 ? 5 : 6;
                // The source and target id columns can be filled only from 4202 on, so the older
                // file gets the shorter insert.
                if (c.from < 4202)
                    db->Execute(QStringLiteral("insert into PV_QZJ_QETASK_JOB (PQZJNJ_TYPE, PQZJNJ_REFERENCE_ID, PQZJNJ_DESCRIPTION, "
                                               "PQZJNJ_TARGET_NAME, PQZJNJ_STATUS) values (?, ?, ?, 'Blog', 5)"),
                                {type, reference, description});
                else
                    db->Execute(QStringLiteral("insert into PV_QZJ_QETASK_JOB (PQZJNJ_TYPE, PQZJNJ_REFERENCE_ID, PQZJNJ_DESCRIPTION, "
                                               "PQZJNJ_TARGET_NAME, PQZJNJ_STATUS, PQZJNJ_SOURCE_ID, PQZJNJ_TARGET_ID) values (?, ?, ?, 'Blog', 5, ?, ?)"),
                                {type, reference, description, type + 5, type + 105});
            }
        } else if (c.fill == PostCategories) {
            // Run in array order, because later rows refer to ids of earlier ones: the account
            // names host 20001, the list names account 20002.
            for (const char* sql : postRows)
                db->Execute(QString::fromLatin1(sql));
        } else {
            // Clears the calendars the file came with, so the outcome depends only on whether Mine
            // is added.
            db->Execute(QStringLiteral("delete from PV_QZJ_SCHEDULER_RES"));
            if (c.fill == EventsWithCalendar)
                db->Execute(QStringLiteral("insert into PV_QZJ_SCHEDULER_RES (PQZJSR_COLOR, PQZJSR_NAME) values (255, 'Mine')"));
            // The events are stored without naming a calendar; assigning one is left to the
            // upgrade.
            for (const char* caption : {"Dentist", "Meeting"})
                db->Execute(QStringLiteral("insert into PV_QZJ_SCHEDULER_EVENT (PQZJSE_TYPE, PQZJSE_CAPTION) values (0, ?)"),
                            {QString::fromLatin1(caption)});
        }
        // The rows have to be committed before the upgrade, as they stand for data stored in an
        // earlier session.
        db->Commit();
        const auto result = TPvQjSchemaEngine::RunSchemaScript(*db, old.path(), c.from);
        ASSERT_TRUE(result.Success) << result.Message.toStdString();
        const QString& query = c.fill == Jobs ? jobs : c.fill == PostCategories ? categories : events;
        // Joined into one string so that a failure prints the rows as readable text. In the job
        // rows, the two zeros before the description are PQZJNJ_PID and PQZJNJ_CRITICAL, which the
        // inserts never set.
        EXPECT_EQ(queryRows(db->connectionName(), query).join(QLatin1Char(',')).toStdString(),
                  c.expected.join(QLatin1Char(',')).toStdString());
    }
}
