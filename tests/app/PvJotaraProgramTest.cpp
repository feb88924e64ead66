// The real program, started offscreen in a private home: start-up, second instance, missing libraries
// and the order in which objects are created and freed.
#include "common/TestSupport.h"
#include "app/PvJAppStartup.h"
#include "core/PvJLibSys.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// The default program folder for start(), and the source of the copies that the bad-library test
// makes.
const QString kProgramBinDir = pvtest::programPath(PV_BIN_DIR);

// Runs the program as a child process and judges it by the trace file it writes. Unlike a fixture
// that changes its own environment, this one puts all variables into m_env for the child, so
// nothing has to be restored afterwards.
class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString home = m_home.path();
        for (const char* sub : {"config", "data", "runtime", "tmp", "fb/lock", "fb/tmp", "Documents"})
            QDir().mkpath(home + QLatin1Char('/') + QLatin1String(sub));
        // The XDG rules demand that the runtime folder be accessible to its owner alone.
        QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), home);
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        m_env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        m_env.insert(QStringLiteral("FIREBIRD_LOCK"), home + QStringLiteral("/fb/lock"));
        m_env.insert(QStringLiteral("FIREBIRD_TMP"), home + QStringLiteral("/fb/tmp"));
        // Lets Qt run without a display.
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Messages go to this file, where the bad-library test reads them.
        m_env.insert(QStringLiteral("PV_MESSAGE_LOG"), home + QStringLiteral("/messages.txt"));
        // Dropped in case the caller's environment has it, so that each run starts from the same
        // settings.
        m_env.remove(QStringLiteral("PV_STARTUP_TIMING"));
    }

    QString file(const QString& name) const { return m_home.file(name); }

    // Each start names its own trace file, which keeps the lines of two running instances apart.
    // The caller owns the process; should a test end early, the QProcess destructor kills a
    // program that is still running.
    std::unique_ptr<QProcess> start(const QString& trace, const QStringList& args = {}, const QString& binDir = kProgramBinDir)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("PV_STARTUP_TRACE"), trace);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(binDir + QStringLiteral("/PvJotara"), args);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    // A file that cannot be opened gives an empty list, so a caller may poll before the program
    // has created its trace.
    static QStringList lines(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Keeps the order of the trace and cuts the prefix off: "create TfrmPvJMain" with the prefix
    // "create " would give "TfrmPvJMain".
    static QStringList withPrefix(const QStringList& all, const QString& prefix)
    {
        QStringList out;
        for (const QString& l : all)
            if (l.startsWith(prefix))
                out << l.mid(prefix.size());
        return out;
    }

    // Waits until the trace holds the line (the process keeps running).
    static bool waitForLine(const QString& trace, const QString& line, QProcess& process, int ms = 60000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (lines(trace).contains(line))
                return true;
            // Reads the trace once more after the end, since the line may have been written
            // between the last read and the exit.
            if (process.state() == QProcess::NotRunning)
                return lines(trace).contains(line);
            // Serves as the pause between two polls and also lets QProcess notice an exit; without
            // an event loop, state() would not change by itself.
            process.waitForFinished(100);
        }
        return false;
    }

    // Asks the program to end rather than killing it, so it can free its objects and write the
    // "free" lines. Call this before checking those lines.
    static void stop(QProcess& process)
    {
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    pvtest::TempFolder m_home;
    QProcessEnvironment m_env;
};

// The last of the 32 load steps; once it is in the trace, the start-up is complete.
const QString kSessionStarted = QStringLiteral("load 32 TPvAmbrel.StartSession");

// Compares one whole run, from start to orderly end, with the program's own creation table and
// library lists.
TEST_F(ProgramFixture, CreatesEveryObjectInOrderAndFreesInExactReverse)
{
    // A malformed options file and settings that can be neither read nor written (folders in place of
    // the files) fall back to defaults.
    const QString options = file(QStringLiteral("config/Parvane/Qessik/Jotara/Data/Options/AppOption.ini"));
    QDir().mkpath(QFileInfo(options).absolutePath());
    pvtest::writeFile(options, QByteArray("\x01\x02garbage without section\n[General\nStartupMode=abc\n"));
    QDir().mkpath(file(QStringLiteral("config/Parvane/Qessik/Jotara/Data/Version/VersionInfo.ini")));
    QDir().mkpath(file(QStringLiteral("config/Parvane/Registry.ini")));

    const QString trace = file(QStringLiteral("trace.txt"));
    // The first start makes the default database without asking and signs in to it.
    auto program = start(trace);
    ASSERT_TRUE(waitForLine(trace, kSessionStarted, *program)) << lines(trace).join(QLatin1Char('\n')).toStdString();
    // With the session running and no HTML view used, neither the HTML library nor the web engine is in.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program->processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    // This positive check shows that the map was read properly; without it, the two negative
    // checks below would also pass on an empty text.
    EXPECT_TRUE(mapped.contains("/libPvBlogService.so"));
    EXPECT_FALSE(mapped.contains("/libPvLkHTMLEditor.so"));
    EXPECT_FALSE(mapped.contains("/libQt6WebEngineCore.so"));
    stop(*program);

    const QStringList all = lines(trace);
    QStringList expectedCreated;
    // Empty names in the table mark entries that leave no "create" line, so they are skipped.
    for (const QString& name : CreationTableClassNames())
        if (!name.isEmpty())
            expectedCreated << name;
    ASSERT_EQ(expectedCreated.size(), 50);
    EXPECT_EQ(withPrefix(all, QStringLiteral("create ")), expectedCreated);

    // The main window goes first, then the last created object, then the others backwards. As that
    // last one is already in the list, the loop starts at index 48 instead of 49: 2 + 49 = 51
    // lines for 50 created objects.
    QStringList expectedFreed{QStringLiteral("TfrmPvJMain"), QStringLiteral("TfrmPvJDummyMain")};
    for (int i = expectedCreated.size() - 2; i >= 0; --i)
        expectedFreed << expectedCreated.at(i);
    EXPECT_EQ(withPrefix(all, QStringLiteral("free ")), expectedFreed);

    const QStringList loads = withPrefix(all, QStringLiteral("load "));
    ASSERT_EQ(loads.size(), 32);
    EXPECT_EQ(loads.first(), QStringLiteral("1 TdmOptions.LoadOptions"));
    EXPECT_EQ(loads.last(), QStringLiteral("32 TPvAmbrel.StartSession"));

    // The picture library comes first, ahead of the preload list. Libraries meant for first use
    // must appear as "defer" lines and not as "library" lines.
    QStringList libraries{QStringLiteral("PvLkImageRes")};
    for (const QString& name : PreloadLibraryNames())
        if (!FirstUseLibraryNames().contains(name))
            libraries << name;
    EXPECT_EQ(withPrefix(all, QStringLiteral("library ")), libraries);
    EXPECT_EQ(withPrefix(all, QStringLiteral("defer ")), FirstUseLibraryNames());
    // Everything of the session comes after the creation table, the release after the session.
    EXPECT_LT(all.indexOf(QStringLiteral("create TfrmPvJDummyMain")), all.indexOf(QStringLiteral("load 1 TdmOptions.LoadOptions")));
    // indexOf gives -1 for a missing line, which would satisfy a "less than" check, but the
    // comparisons above have already shown that this line is there.
    EXPECT_LT(all.indexOf(kSessionStarted), all.indexOf(QStringLiteral("free TfrmPvJMain")));
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("Documents/My Parvane/Database/Jotara.PVQJ"))));
}

// Ties the trace to SplashPercent: list index 9 is step 10 and shows 15%, index 10 is step 11 and
// shows 17%. The count ends at step 65 with 98%, as 100% would need step 66.
TEST_F(ProgramFixture, SplashCountsSixtyFiveStepsFromTwoToNinetyEightPercent)
{
    const QString trace = file(QStringLiteral("trace.txt"));
    auto program = start(trace);
    ASSERT_TRUE(waitForLine(trace, kSessionStarted, *program));
    stop(*program);
    const QStringList splash = withPrefix(lines(trace), QStringLiteral("splash "));
    ASSERT_EQ(splash.size(), 65);
    EXPECT_EQ(splash.first(), QStringLiteral("(2%) Loading libPvLkSystemRes.so..."));
    EXPECT_EQ(splash.at(9), QStringLiteral("(15%) Loading libPvBlogService.so..."));
    EXPECT_EQ(splash.at(10), QStringLiteral("(17%) Loading resources..."));
    EXPECT_EQ(splash.last(), QStringLiteral("(98%) Loading application..."));
}

TEST_F(ProgramFixture, SecondStartWakesTheFirstAndExitsZero)
{
    // Left behind by a crashed instance: neither may block.
    const QString base = file(QStringLiteral("runtime/")) + kPvJotaraInstanceIdentity;
    // Plain files under the names of the lock and the socket: they exist, but no process holds or
    // serves them.
    pvtest::writeFile(base + QStringLiteral("MUTEX.lock"), "stale");
    pvtest::writeFile(base + QStringLiteral(".sock"), "stale");

    const QString trace = file(QStringLiteral("first.txt"));
    auto first = start(trace);
    ASSERT_TRUE(waitForLine(trace, kSessionStarted, *first));

    // The second instance must leave before it creates or loads anything, so its trace stays empty
    // or is not written at all.
    const QString secondTrace = file(QStringLiteral("second.txt"));
    auto second = start(secondTrace);
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(lines(secondTrace).isEmpty()) << "the second instance created something";

    // The wake line appears in the trace of the first instance, possibly a little after the second
    // has ended, hence the wait.
    EXPECT_TRUE(waitForLine(trace, QStringLiteral("wake 6579"), *first, 10000));
    EXPECT_EQ(first->state(), QProcess::Running);
    stop(*first);
}

struct LibraryCase {
    const char* name;
    bool broken; // present but not a shared object
};

class BadLibraryFixture : public ProgramFixture, public ::testing::WithParamInterface<LibraryCase> {};

// Runs a copy of the program folder in which one library is absent or unusable. The start must end
// with one message, a nonzero exit code and everything created so far freed again.
TEST_P(BadLibraryFixture, StopsStartUpWithTheMessageAndFreesWhatWasCreated)
{
    const LibraryCase c = GetParam();
    const QString bin = file(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString missing = QStringLiteral("lib%1.so").arg(QLatin1String(c.name));
    // Copies the program and the libraries of the top folder only, because the shared build folder
    // must stay intact for the other tests.
    for (const QFileInfo& info : QDir(kProgramBinDir).entryInfoList(QDir::Files)) {
        const bool needed = info.fileName() == QStringLiteral("PvJotara") || info.fileName().endsWith(QStringLiteral(".so"));
        if (!needed || info.fileName() == missing)
            continue;
        ASSERT_TRUE(QFile::copy(info.absoluteFilePath(), bin + QLatin1Char('/') + info.fileName()));
        // The copied program needs its execute permission to start.
        QFile::setPermissions(bin + QLatin1Char('/') + info.fileName(), info.permissions());
    }
    // The file is now present under the right name, so a mere check for existence would pass; only
    // loading it can fail.
    if (c.broken)
        pvtest::writeFile(bin + QLatin1Char('/') + missing, "not a library");

    const QString trace = file(QStringLiteral("trace.txt"));
    auto program = start(trace, {file(QStringLiteral("Documents/Bad"))}, bin);
    ASSERT_TRUE(program->waitForFinished(60000));
    // A normal exit with a nonzero code tells an orderly stop from a crash.
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program->exitCode(), 0);

    // Compares the whole log, so a second message would fail the test. The text uses the bare
    // name, such as "PvBlogService cannot be loaded.", without "lib" or ".so".
    EXPECT_EQ(lines(file(QStringLiteral("messages.txt"))),
              QStringList{QStringLiteral("error\t%1 cannot be loaded.").arg(QLatin1String(c.name))});
    const QStringList all = lines(trace);
    const QStringList created = withPrefix(all, QStringLiteral("create "));
    QStringList freed = withPrefix(all, QStringLiteral("free "));
    // Freeing must mirror creation exactly, however far the start came.
    std::reverse(freed.begin(), freed.end());
    EXPECT_EQ(freed, created);
    const QStringList loaded = withPrefix(all, QStringLiteral("library "));
    EXPECT_FALSE(loaded.contains(QLatin1String(c.name)));
    EXPECT_TRUE(withPrefix(all, QStringLiteral("load ")).isEmpty());
}

// PvLkHTMLEditor is included although a normal start leaves it unmapped: its absence must be
// noticed at start-up and not at first use.
INSTANTIATE_TEST_SUITE_P(Libraries, BadLibraryFixture,
                         ::testing::Values(LibraryCase{"PvBlogService", false}, LibraryCase{"PvLkSystemRes", true},
                                           LibraryCase{"PvLkImageRes", false}, LibraryCase{"PvLkHTMLEditor", false}),
                         [](const auto& info) {
                             // Adds the kind of damage to the test name, as in
                             // PvBlogServiceMissing and PvLkSystemResBroken.
                             return std::string(info.param.name) + (info.param.broken ? "Broken" : "Missing");
                         });

} // namespace
