// Restores of crafted backups through the real zip service: each is refused with its own reason and
// leaves the restore folder as it was.
#include "common/TestSupport.h"
#include "core/PvJBackupRestore.h"
#include "core/binder/PvJDLLBinder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <future>
#include <tuple>
#include "common/ProgramPath.h"

namespace {

// Writes a backup with Python's zipfile. Kinds: two (two databases), link (the database as a link),
// none (no database), huge (a database declaring more than any disk holds).
const char* const kMakeBackup = R"(
import stat, sys, zipfile
path, kind = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(path, "w") as z:
    if kind == "two":
        z.writestr("Diary.PVQJ", "first")
        z.writestr("old/Travel.PVQJ", "second")
    elif kind == "link":
        info = zipfile.ZipInfo("Diary.PVQJ")
        info.create_system = 3
        info.external_attr = (stat.S_IFLNK | 0o777) << 16
        z.writestr(info, "../Keep.PVQJ")
    elif kind == "none":
        z.writestr("note.txt", "hello")
    elif kind == "huge":
        z.writestr("Diary.PVQJ", "small")
        z.filelist[0].file_size = 2**62
)";

// The kind is used four times per case: as the trace label, as the argument that selects the
// script's branch, and in the names of the backup file and the restore folder. The message is a
// fragment looked for in the reported text.
struct CraftedBackup {
    const char* kind;
    const char* message;
};

TEST(RestoreArchive, CraftedBackupsAreRefusedWithTheirReason)
{
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    ASSERT_TRUE(LoadServiceLibrary(QStringLiteral("PvSystemService")));
    // For "huge", the script changes the size after the entry is written, so just the directory at
    // the end of the zip declares 2**62 bytes; the stored data is still the five bytes of "small".
    const CraftedBackup cases[] = {
        {"two", "The backup file holds more than one jotara."},
        {"none", "The backup file holds no jotara."},
        {"link", "Diary.PVQJ is a link"},
        {"huge", "Not enough disk space"},
    };
    pvtest::TempFolder temp;
    for (const CraftedBackup& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString backup = temp.file(QStringLiteral("%1.pvbackup").arg(QString::fromLatin1(c.kind)));
        QProcess python;
        python.start(pvtest::systemPython(), {QStringLiteral("-c"), QString::fromUtf8(kMakeBackup), backup,
                                              QString::fromLatin1(c.kind)});
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

        const QString folder = temp.file(QStringLiteral("restore-%1").arg(QString::fromLatin1(c.kind)));
        QDir().mkpath(folder);
        // A file already in the folder gives the comparison at the end something to lose, and its
        // snapshot is taken before the job starts.
        pvtest::writeFile(folder + QStringLiteral("/Keep.PVQJ"), "mine");
        const auto before = pvtest::folderContents(folder);

        // Declared before the job, because the callback writes to it by reference. The test thread
        // blocks in wait_for without an event loop, so the finished event has to arrive without
        // one.
        std::promise<std::tuple<bool, bool, QString>> result;
        pv::BackupRestoreJob::Events events;
        events.finished = [&result](bool ok, bool aborted, const QString& text) {
            result.set_value({ok, aborted, text});
        };
        auto job = pv::BackupRestoreJob::startRestore(backup, folder, events);
        auto finished = result.get_future();
        ASSERT_EQ(finished.wait_for(std::chrono::seconds(120)), std::future_status::ready);
        const auto [ok, aborted, text] = finished.get();
        // The job is released before the folder is compared, so the check sees what remains once
        // the job object is gone.
        job.reset();
        EXPECT_FALSE(ok);
        EXPECT_FALSE(aborted);
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.message))) << text.toStdString();
        EXPECT_EQ(pvtest::folderContents(folder), before);
    }
}

} // namespace
