// The version controller's migration, the path controller's folders, the tray fallback, the
// pending-jobs question and the splash percentages, against the real system service library.
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "core/db/DbTestSupport.h"
#include "app/PvJAppConnect.h"
#include "companion/PvLkImageRes/PvLkImageResIntf.h"
#include "core/PvAmbrel.h"
#include "core/PvJAppPathController.h"
#include "app/PvJAppStartup.h"
#include "core/PvJAppVersionController.h"
#include "core/ui/PvJLibDlg.h"
#include "core/PvQjSystemTrayManager.h"
#include "core/binder/PvJDLLBinder.h"
#include "editor/print/PvQjPrinterProvider.h"
#include "core/dmResourceManager.h"
#include "main_window/frmPvJMain.h"
#include "platform/IniFile.h"
#include "task_hub/dmQeTaskManager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTimer>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// The folder of the built program and its libraries. HomeFixture loads the service libraries from
// it, and the path test derives the plugin and theme folders from an executable path inside it.
const QString kBinDir = pvtest::programPath(PV_BIN_DIR);

// A private home for the standard folders of the libraries.
class HomeFixture : public ::testing::Test {
protected:
    // The order matters: the environment must point at the private home before the libraries load
    // and the subsystems connect, so that nothing they look up or create lands in the real home of
    // whoever runs the tests.
    void SetUp() override
    {
        // The environment belongs to the whole process, so the old values are kept here for
        // TearDown to put back; later tests in the same binary would otherwise inherit paths into
        // a deleted folder.
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR"})
            m_saved.append({var, qgetenv(var)});
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.file(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.file(QStringLiteral("data")).toUtf8());
        qputenv("TMPDIR", m_home.file(QStringLiteral("tmp")).toUtf8());
        // Only the temporary folder is made in advance. The config and data folders are left out,
        // so a test that finds a folder below them knows that the code under test made it.
        QDir().mkpath(m_home.file(QStringLiteral("tmp")));
        pv::setServiceLibraryFolder(kBinDir);
        for (const char* lib : {"PvSystemService", "PvLkImageRes", "PvLkSystemRes"})
            LoadServiceLibrary(QString::fromLatin1(lib));
        // The controller reaches the main window and the print thread as the program connects them.
        PvJConnectSubsystems();
    }
    // Disconnects before the variables change back, so the subsystems are taken down under the
    // same environment they were connected in. m_home is a member and outlives this call.
    void TearDown() override
    {
        PvJDisconnectSubsystems();
        for (const auto& [var, value] : m_saved)
            qputenv(var, value);
    }

    // Removed only when the fixture object is destroyed, which is after TearDown.
    pvtest::TempFolder m_home;
    QList<std::pair<const char*, QByteArray>> m_saved;
};

// --- version controller ---

struct VersionCase {
    const char* name;
    std::optional<QString> stored; // the stored text; empty optional: no value
    // Whether the first check must remove the legacy layout file.
    bool deletes;
    // The version that both the check and a later read must return, and with which the second
    // controller starts.
    int storedAfter;
};

// Needs no HomeFixture: the controller is given the paths of both the legacy file and the store,
// so a plain temporary folder is enough.
class VersionControllerTest : public ::testing::TestWithParam<VersionCase> {
protected:
    pvtest::TempFolder m_folder;
};

// Runs the check twice on one store. The first run shows whether the stored value triggers the
// migration; the second gets a fresh legacy file and must leave it alone, since by then the store
// holds at least version 1. With "abc" stored, the first run deletes the file and stores 1, and
// the second finds 1 and deletes nothing.
TEST_P(VersionControllerTest, MigratesOnceAndStoresTheCurrentVersion)
{
    const VersionCase c = GetParam();
    const QString store = m_folder.file(QStringLiteral("Registry.ini"));
    const QString legacy = m_folder.file(QStringLiteral("Grid/ArticleItems(Jotara).ini"));
    QDir().mkpath(m_folder.file(QStringLiteral("Grid")));
    pvtest::writeFile(legacy, "[Layout]\nA=1\n");
    const QString section = QStringLiteral("HKEY_CURRENT_USER\\Software\\Parvane\\Parvane Qessik\\Qessik Jotara");
    {
        // The inner block ends this writer before the controller opens the same store.
        pv::IniFile ini(store);
        // A foreign section in the same store. It is read back after the migration to prove that
        // storing the version does not drop or alter entries of others.
        ini.WriteString(QStringLiteral("HKEY_CURRENT_USER\\Software\\Other"), QStringLiteral("Keep"), QStringLiteral("yes"));
        if (c.stored)
            ini.WriteString(section, QStringLiteral("AppUIVersion"), *c.stored);
    }

    TPvJAppVersionController controller(legacy, store);
    EXPECT_EQ(controller.CheckUIVersion(), c.storedAfter);
    EXPECT_EQ(QFileInfo::exists(legacy), !c.deletes);
    EXPECT_EQ(controller.ReadUIVersion(), c.storedAfter);
    // Opens the store anew rather than asking the controller, so the check looks at what really
    // reached the file.
    pv::IniFile after(store, pv::IniFile::Mode::Memory);
    EXPECT_EQ(after.ReadString(QStringLiteral("HKEY_CURRENT_USER\\Software\\Other"), QStringLiteral("Keep"), QString()),
              QStringLiteral("yes"));

    // Once migrated, a new legacy file stays.
    pvtest::writeFile(legacy, "[Layout]\nA=1\n");
    TPvJAppVersionController again(legacy, store);
    EXPECT_EQ(again.CheckUIVersion(), c.storedAfter);
    EXPECT_TRUE(QFileInfo::exists(legacy));
}

// Missing, zero, negative and unreadable values all count as older than 1 and migrate. The current
// version 1 does not, and a newer 7 stays 7: the controller must not lower a version that a later
// program wrote.
INSTANTIATE_TEST_SUITE_P(Stored, VersionControllerTest,
                         ::testing::Values(VersionCase{"Missing", std::nullopt, true, 1},
                                           VersionCase{"Zero", QStringLiteral("0"), true, 1},
                                           VersionCase{"Negative", QStringLiteral("-4"), true, 1},
                                           VersionCase{"NotANumber", QStringLiteral("abc"), true, 1},
                                           VersionCase{"Current", QStringLiteral("1"), false, 1},
                                           VersionCase{"Newer", QStringLiteral("7"), false, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- path controller ---

using PathControllerTest = HomeFixture;

// Checks each folder against the private home or the program folder. The trailing slash is part of
// the contract, because callers append names directly: the settings root and the database folder
// end with one, while the backup folder does not.
TEST_F(PathControllerTest, AnswersTheApplicationFolders)
{
    const QString exe = kBinDir + QStringLiteral("/PvJotara");
    TPvJAppPathController paths(exe);
    const QString root = m_home.file(QStringLiteral("config/Parvane/Qessik/Jotara/"));
    EXPECT_EQ(paths.GetSettingsRoot(), root);
    // The getters do not just compose text; the folder must exist by the time the path is
    // returned, as it does for the database, backup, blog template and viewer folders below.
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_EQ(paths.GetLegacyArticleItemsLayoutPath(), root + QStringLiteral("Grid/ArticleItems(Jotara).ini"));
    EXPECT_EQ(paths.GetPluginPath(), kBinDir + QStringLiteral("/Plugin/"));
    EXPECT_EQ(paths.GetThemePath(), kBinDir + QStringLiteral("/Theme/"));

    const QString database = paths.GetDatabasePath();
    EXPECT_EQ(database, m_home.file(QStringLiteral("Documents/My Parvane/Database/")));
    EXPECT_TRUE(QFileInfo(database).isDir());
    EXPECT_EQ(paths.GetBackupPath(), database + QStringLiteral("Backup"));
    EXPECT_TRUE(QFileInfo(paths.GetBackupPath()).isDir());

    const QString temp = paths.GetAppTempFolder();
    // Only the end and the start of the temporary path are fixed here; whatever lies between them
    // is left open. The cache and viewer paths are then checked relative to this value.
    EXPECT_TRUE(temp.endsWith(QStringLiteral("/Jotara/"))) << temp.toStdString();
    EXPECT_TRUE(temp.startsWith(m_home.file(QStringLiteral("tmp")))) << temp.toStdString();
    EXPECT_EQ(paths.GetCacheFolder(), temp + QStringLiteral("Cache/"));
    const QString blogTemplates = paths.GetBlogTemplatePath();
    EXPECT_EQ(blogTemplates, temp + QStringLiteral("Cache/Blog Template/"));
    EXPECT_TRUE(QFileInfo(blogTemplates).isDir());

    // Two calls in a row must give different folders, so that two open viewers never share or
    // delete each other's files.
    const QString viewer1 = paths.GetPhotoViewerTempPath();
    const QString viewer2 = paths.GetPhotoViewerTempPath();
    EXPECT_NE(viewer1, viewer2);
    EXPECT_TRUE(viewer1.startsWith(temp + QStringLiteral("PhotoViewer/")));
    EXPECT_TRUE(QFileInfo(viewer1).isDir());
    EXPECT_TRUE(paths.DeleteFolder(viewer1));
    EXPECT_FALSE(QFileInfo::exists(viewer1));
}

// --- resource manager ---

using ResourceManagerTest = HomeFixture;

// Works on the real resource library, so a picture counts as delivered only when Qt can decode it,
// not when some bytes have arrived.
TEST_F(ResourceManagerTest, HandsOutRealPicturesAndFolders)
{
    TdmResourceManager resources;
    QBuffer icon;
    icon.open(QIODevice::ReadWrite);
    resources.LoadImageResIcon7(&icon);
    EXPECT_FALSE(QImage::fromData(icon.data(), "PNG").isNull());

    const QString folder = m_home.file(QStringLiteral("out"));
    QDir().mkpath(folder);
    QString path = QStringLiteral("unchanged");
    // Kind 2 has no picture to save here. The path argument must then keep its old text and the
    // folder must stay empty, which is why path starts with a recognisable value instead of an
    // empty one.
    resources.SaveImageToFolder(2, folder, path);
    EXPECT_EQ(path, QStringLiteral("unchanged"));
    EXPECT_TRUE(QDir(folder).isEmpty());
    // The same folder and variable with kind 1: now path is overwritten with the name of a file
    // inside the folder that loads as an image.
    resources.SaveImageToFolder(1, folder, path);
    EXPECT_TRUE(path.startsWith(folder));
    EXPECT_FALSE(QImage(path).isNull());

    QString cached;
    resources.GetCachedImagesFolder(true, cached);
    EXPECT_TRUE(cached.endsWith(QStringLiteral("/Cache Data/Images")));
    EXPECT_TRUE(QFileInfo(cached).isDir());

    TPvLkPingServiceProviderArray providers;
    resources.GetPingServiceProviders(providers);
    EXPECT_FALSE(providers.isEmpty());

    TPvLkGetBlogCommentTemplateResultRec templates;
    ASSERT_TRUE(resources.GetBlogCommentTemplate(templates));
    // Both values are paths of files on disk, not the template text itself.
    EXPECT_TRUE(templates.Value1.contains(QStringLiteral("/BlogCommentTemplate/")));
    EXPECT_TRUE(QFileInfo(templates.Value1).isFile());
    EXPECT_TRUE(QFileInfo(templates.Value2).isFile());
}

// Asks the library directly through its exported interface, without the resource manager in
// between.
TEST_F(ResourceManagerTest, SplashPictureIsFourHundredByThreeFourteenAndNotBlank)
{
    auto images = pv::bindExport<IPvLkImageResIntf>(QStringLiteral("PvLkImageRes"), QStringLiteral("GetImageRes"));
    ASSERT_TRUE(images);
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    ASSERT_TRUE(images->GetSplashImage(&stream));
    const QImage splash = QImage::fromData(stream.data(), "PNG");
    ASSERT_EQ(splash.size(), QSize(400, 314));
    QSet<QRgb> colours;
    // Samples every seventh pixel: 58 columns by 45 rows, or 2610 points, are enough to tell a
    // real picture from a blank or nearly plain one without visiting all 125600 pixels.
    for (int y = 0; y < splash.height(); y += 7)
        for (int x = 0; x < splash.width(); x += 7)
            colours.insert(splash.pixel(x, y));
    EXPECT_GT(colours.size(), 20);

    TPvQjDefaultFontRec font;
    // The marker stands for "no font chosen": a bracketed name and size -1, neither of which is a
    // usable font, so code that reads the record must test for it before building a font.
    TdmResourceManager::SetDefaultFontMarker(font);
    EXPECT_EQ(font.Font2.Name, QStringLiteral("(Default Font)"));
    EXPECT_EQ(font.Font2.Size, -1);
}

// --- tray and start-up modes ---

class TrayTest : public HomeFixture {
protected:
    // The override is static and would outlast the test, so it is cleared here, before the base
    // class takes the subsystems down.
    void TearDown() override
    {
        TPvQjSystemTrayManager::SetTrayAvailableOverride(std::nullopt);
        HomeFixture::TearDown();
    }
};

// With no tray, hiding the window would leave the user no way back to it. HideToTray must
// therefore refuse before it even asks OnHide; the handler would accept, so the count of 0 proves
// that it was not called.
TEST_F(TrayTest, WithoutATrayNothingIsHiddenAndTheIconStaysAway)
{
    TPvQjSystemTrayManager::SetTrayAvailableOverride(false);
    TPvQjSystemTrayManager tray;
    int hides = 0;
    tray.OnHide = [&](bool& handled) {
        ++hides;
        handled = true;
    };
    EXPECT_FALSE(tray.ShowIcon());
    EXPECT_FALSE(tray.IconVisible());
    EXPECT_FALSE(tray.HideToTray());
    EXPECT_FALSE(tray.InTray);
    EXPECT_EQ(hides, 0);
}

// InTray changes only when the handler sets handled. The flag goes from false to true once OnHide
// accepts, stays true while OnRestore refuses, and returns to false once it accepts. A left click
// restores, a right click asks for the popup menu at the position given.
TEST_F(TrayTest, HideAndRestoreFollowTheHandlers)
{
    TPvQjSystemTrayManager::SetTrayAvailableOverride(true);
    TPvQjSystemTrayManager tray;
    EXPECT_FALSE(tray.HideToTray()); // no handler: unchanged
    EXPECT_FALSE(tray.InTray);
    bool accept = false;
    tray.OnHide = [&](bool& handled) { handled = accept; };
    tray.OnRestore = [&](bool& handled) { handled = accept; };
    tray.HideToTray();
    EXPECT_FALSE(tray.InTray);
    accept = true;
    tray.HideToTray();
    EXPECT_TRUE(tray.InTray);
    accept = false;
    tray.IconMouseUp(Qt::LeftButton, {});
    EXPECT_TRUE(tray.InTray); // restore refused
    accept = true;
    tray.IconMouseUp(Qt::LeftButton, {});
    EXPECT_FALSE(tray.InTray);
    QPoint popup;
    tray.OnPopup = [&](int x, int y) { popup = {x, y}; };
    tray.IconMouseUp(Qt::RightButton, {12, 34});
    EXPECT_EQ(popup, QPoint(12, 34));
    // The handlers capture accept and popup by reference. Both are declared after tray and so die
    // before it, which is why the handlers are detached while those variables still exist.
    tray.DetachCallbacks();
}

struct ModeCase {
    const char* name;
    int stored;
    bool tray;
    // The mode really used; it differs from the stored one when a tray mode falls back to 0.
    int applied;
    bool mainVisible;
};

// Takes WithParamInterface rather than TestWithParam, because TrayTest already derives from
// ::testing::Test and a second copy of that base would be ambiguous.
class StartupModeTest : public TrayTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(StartupModeTest, StartSessionActsOnTheModeAndFallsBackWithoutATray)
{
    const ModeCase c = GetParam();
    TPvQjSystemTrayManager::SetTrayAvailableOverride(c.tray);
    const QString options = m_home.file(QStringLiteral("AppOption.ini"));
    {
        pv::IniFile ini(options);
        ini.WriteInteger(QStringLiteral("General"), QStringLiteral("StartupMode"), c.stored);
    }
    pvtest::loadTaskHubLibraries();
    TdmQeTaskManager hub;
    // The global points at a local object, so it must be reset to null before hub goes out of
    // scope. It is set before the main window and the controller are made.
    dmQeTaskManager = &hub;
    auto* main = new TfrmPvJMain();
    {
        // The block destroys the controller while the main window and the hub are still alive.
        TPvAmbrel ambrel(options);
        ambrel.StartSession();
        EXPECT_EQ(ambrel.StartupModeApplied, c.applied);
        EXPECT_TRUE(ambrel.SessionOpen);
        EXPECT_TRUE(hub.ServicesStarted);
        EXPECT_TRUE(main->Initialized);
        EXPECT_EQ(main->isVisible(), c.mainVisible);
        EXPECT_TRUE(ambrel.StartTimer()->isActive());
        ambrel.StopServices();
        EXPECT_TRUE(ambrel.IsShuttingDown());
        EXPECT_FALSE(hub.ServicesStarted);
    }
    delete main;
    dmQeTaskManager = nullptr;
}

// Modes 2 and 3 need a tray and turn into 0 with a visible main window when there is none. An
// unknown 5 is passed through unchanged and shows no main window.
INSTANTIATE_TEST_SUITE_P(Modes, StartupModeTest,
                         ::testing::Values(ModeCase{"Manage", 0, false, 0, true}, ModeCase{"NewEntry", 1, false, 1, false},
                                           ModeCase{"TrayWithTray", 2, true, 2, false},
                                           ModeCase{"TrayWithoutTray", 2, false, 0, true},
                                           ModeCase{"Tray3WithoutTray", 3, false, 0, true},
                                           ModeCase{"Unknown", 5, false, 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- pending jobs ---

struct PendingCase {
    const char* name;
    int waiting;
    bool yesNoOnly;
    int answer;
    // True when the caller may go on, which is the case when nothing waits or the answer is No;
    // Yes and Cancel both give false.
    bool result;
    // Used as a flag, not a count: nonzero means that all waiting jobs must be started.
    int resumed;
    int taskListShown;
    int asked;
};

class PendingJobsTest : public HomeFixture, public ::testing::WithParamInterface<PendingCase> {
protected:
    // Made before the fixture moves the temporary folder into the private home.
    pvtest::TempDatabase file;
};

// Stores real jobs, lets the hub load them, then answers the question through a replaced message
// service and compares which jobs were started.
TEST_P(PendingJobsTest, AsksOnlyWhenJobsWait)
{
    const PendingCase c = GetParam();
    // The waiting jobs are stored ones the hub's job list loads (a blog job left running comes back
    // pending); a scheduled job does not wait, nor does a scheduled microblog status.
    pv::IntfPtr<IPvQjDBTask> task = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
    std::set<std::int32_t> waiting;
    // Stores c.waiting jobs that wait plus two that do not. For waiting = 2, jobs 0 and 1 get type
    // 100 with status 4 and 1, job 2 is type 100 with status 5, and job 3 is type 300 with status
    // 5. Even the case with 0 waiting therefore has two stored jobs that must not raise the
    // question.
    for (int i = 0; i <= c.waiting + 1; ++i) {
        TPvJQeTaskTaskInfoRec job;
        job.TaskType = i <= c.waiting ? 100 : 300;
        job.ReferenceId = i + 1;
        job.Status = i < c.waiting ? (i % 2 ? 1 : 4) : 5;
        job.StartTime = pv::EncodeDate(2026, 1, 2);
        TPvQjExecResultRec r;
        const std::int32_t id = task->DBInfo()->AddJob(job, {}, r);
        ASSERT_GT(id, 0) << r.Message.toStdString();
        if (job.Status == 5)
            task->DBInfo()->AddScheduledTask({0, id, 0, job.StartTime}, r);
        else
            waiting.insert(id);
    }
    pvtest::loadTaskHubLibraries();
    TdmQeTaskManager hub;
    hub.TaskMaintenance().LoadTasks(task);
    // What the resume hands to the hub to run again.
    std::set<std::int32_t> startedJobs;
    hub.TaskMaintenance().OnStartTask = [&](const TPvJQeTaskTaskInfoRec& r) { startedJobs.insert(r.JobId); };
    dmQeTaskManager = &hub;
    auto* main = new TfrmPvJMain();
    int asked = 0;
    QString text;
    auto previous = pv::setMessageService([&](TPvJMessageRequest& r) {
        ++asked;
        text = r.Text;
        return c.answer;
    });
    {
        TPvAmbrel ambrel(m_home.file(QStringLiteral("AppOption.ini")));
        EXPECT_EQ(ambrel.AskProcessPendingJobs(c.yesNoOnly), c.result);
    }
    // The replacement captures local variables, so the previous service must be back before this
    // function returns.
    pv::setMessageService(previous);
    EXPECT_EQ(asked, c.asked);
    if (c.asked)
        EXPECT_EQ(text, QStringLiteral("You have %1 entry(s) waiting in your Task List. Do you want to process them now?").arg(c.waiting));
    // Resumed: every waiting blog job reaches the hub once; scheduled and microblog jobs wait.
    EXPECT_EQ(startedJobs, c.resumed ? waiting : std::set<std::int32_t>{});
    EXPECT_EQ(main->TaskListShown, c.taskListShown);
    delete main;
    dmQeTaskManager = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Answers, PendingJobsTest,
                         ::testing::Values(PendingCase{"NothingWaits", 0, true, kMrYes, true, 0, 0, 0},
                                           PendingCase{"YesNoYes", 2, true, kMrYes, false, 1, 1, 1},
                                           PendingCase{"YesNoNo", 2, true, kMrNo, true, 0, 0, 1},
                                           PendingCase{"CancelShowsList", 3, false, kMrCancel, false, 0, 1, 1},
                                           PendingCase{"NoLetsExit", 3, false, kMrNo, true, 0, 0, 1},
                                           PendingCase{"YesResumes", 3, false, kMrYes, false, 1, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

class AmbrelOptions : public HomeFixture {};

// Making the controller is enough to apply the folder, no session is started, and destroying it
// must take the setting back: PdfFolder is static and would otherwise carry over to later users.
TEST_F(AmbrelOptions, PdfPrintoutsGoToTheFolderOfTheUsersOptions)
{
    const QString options = m_home.file(QStringLiteral("AppOption.ini"));
    const QString folder = m_home.file(QStringLiteral("Printouts"));
    // The temporary IniFile ends with this statement, before the controller reads the same file.
    pv::IniFile(options).WriteString(QStringLiteral("Print"), QStringLiteral("PdfFolder"), folder);
    pvtest::loadTaskHubLibraries();
    TdmQeTaskManager hub;
    dmQeTaskManager = &hub;
    {
        TPvAmbrel ambrel(options);
        EXPECT_EQ(TPvQjPrinterProvider::PdfFolder(), folder);
    }
    dmQeTaskManager = nullptr;
    EXPECT_NE(TPvQjPrinterProvider::PdfFolder(), folder);
}

// --- splash ---

TEST(SplashPercentTest, RoundsAgainstSixtySixSteps)
{
    const std::pair<int, int> cases[] = {{1, 2}, {10, 15}, {11, 17}, {33, 50}, {65, 98}, {66, 100}};
    for (const auto& [counter, percent] : cases)
        EXPECT_EQ(SplashPercent(counter), percent) << counter;
}

} // namespace
