/*
 * Exercises zip creation, listing, extraction and abort on real files in a temporary folder, with
 * a Python script and the unzip program as independent judges of the archives. The fixture builds
 * the same small source tree for each test and holds one zip object. Synchronous calls answer with
 * a bool, while asynchronous ones report through a completion event on a worker thread.
 * Completions stores those reports and lets the test thread wait for them, so a test sets its
 * handlers before it starts an operation and waits before it reads what they collected.
 */
#include "system_service/PvZipClass.h"
#include "system_service/PvZipEngine.h"

#include "common/TestSupport.h"
#include "platform/ThreadPrimitives.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <mutex>
#include "common/ProgramPath.h"

namespace {

// Three commands of the script are used here: check compares an archive with a folder and prints
// OK and a number, make packs a folder, and make-hostile writes an archive of a named kind.
QString peerScript()
{
    return pvtest::programPath(PV_TEST_SOURCE_DIR "/zip_peer.py");
}

// Runs a program; the exit code, with its output in out.
int run(const QString& program, const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    // Error output lands in the same string, so a failing script's message shows up in the
    // comparison that fails.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // This is also false when the program could not be started, so a missing tool gives -1 just as
    // a run of over two minutes does. In both cases out is left as it was.
    if (!p.waitForFinished(120000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAll());
    // A crashed process has no usable exit code; -1 keeps it from being taken for success.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The size is also the seed, so a given size yields the same bytes on each run. Random bytes
// hardly compress, which keeps the archive about as large as its source.
QByteArray randomBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(size);
    for (int i = 0; i < size; ++i)
        b[i] = char(gen.bounded(256));
    return b;
}

// Collects the completions of an asynchronous zip object.
struct Completions {
    // Guards the two lists, which the worker thread appends to. The tests read them without the
    // lock, which holds only once wait() has returned for the entry and no further completion is
    // under way.
    std::mutex lock;
    QList<TPvZipCompleteInfoRec> infos;
    QStringList threadNames;
    // Counts the completions not yet waited for; starting at 0 makes the first wait() block until
    // one arrives.
    pv::Semaphore arrived{0};

    // The handler captures this, so the object must still exist whenever an operation reports its
    // end.
    TPvZipCompleteEvent handler()
    {
        return [this](const TPvZipCompleteInfoRec& info) {
            {
                std::lock_guard lk(lock);
                infos << info;
                threadNames << pv::currentThreadName();
            }
            // Released after the lock's scope has ended, so a woken waiter finds the record stored
            // and the mutex free.
            arrived.release();
        };
    }
    // Takes one permit per completion, each with its own two minutes, so wait(2) succeeds only
    // after two completions that no earlier wait has used up.
    bool wait(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            if (!arrived.acquire(120000))
                return false;
        return true;
    }
};

class Zip : public ::testing::Test {
protected:
    // Below src lie three files and three folders. The files hold 5 + 300000 + 200000 bytes, which
    // is the 500005 expected as the total size. The empty folder and the non-ASCII name cover what
    // a plain list of files would miss.
    void SetUp() override
    {
        src = temp.file("src");
        QDir().mkpath(src + "/nested/deeper");
        QDir().mkpath(src + "/empty");
        pvtest::writeFile(src + "/a.txt", "hello");
        pvtest::writeFile(src + "/nested/b.bin", randomBytes(300000));
        pvtest::writeFile(src + "/nested/deeper/" + QString::fromUtf8("ünïcödé.txt"), QByteArray(200000, 'z'));
    }

    // The printed text is the verdict, not the exit code, so a failed comparison shows what the
    // script had to say.
    QString pythonCheck(const QString& archive, const QString& folder)
    {
        QString out;
        run(pvtest::systemPython(), {peerScript(), "check", archive, folder}, &out);
        return out.trimmed();
    }

    // Declared first and therefore destroyed last, after the zip object has been released.
    pvtest::TempFolder temp;
    QString src;
    pv::IntfPtr<TPvZipClass> zip = pv::makeIntf<TPvZipClass>();
};

TEST_F(Zip, FolderArchiveOpensWithPythonAndUnzip)
{
    QString archive = temp.file("out/folder.zip");
    QDir().mkpath(temp.file("out"));
    QList<TPvZipProgressInfoRec> progress;
    zip->SetOnProgress([&](const TPvZipProgressInfoRec& p) { progress << p; });
    ASSERT_TRUE(zip->ZipFolder(src, archive));
    EXPECT_EQ(pythonCheck(archive, src), "OK 3");
    QString out;
    // The options make unzip test the stored data quietly, without extracting; 0 means neither an
    // error nor a warning.
    EXPECT_EQ(run("unzip", {"-tq", archive}, &out), 0) << out.toStdString();

    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().Operation, kZipOpFolder);
    EXPECT_EQ(progress.last().TotalPercent, 100);
    EXPECT_EQ(progress.last().ItemCount, 6); // three files and three folders
    EXPECT_EQ(progress.last().TotalSize, 500005);

    QStringList names;
    // The listing holds files only, though the folders count in ItemCount above. Sorting frees the
    // comparison from the order in which entries were stored.
    ASSERT_TRUE(zip->ListZipContents(archive, names));
    names.sort();
    EXPECT_EQ(names, QStringList({"a.txt", "nested/b.bin", QString::fromUtf8("nested/deeper/ünïcödé.txt")}));
}

TEST_F(Zip, DefaultNamesFollowTheSource)
{
    // An empty name asks for a generated one, which comes back through the same variable: 32 hex
    // digits in the folder of the source file.
    QString name;
    ASSERT_TRUE(zip->ZipFile(src + "/a.txt", name));
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(src) + "/[0-9A-F]{32}\\.zip$").match(name).hasMatch())
        << name.toStdString();
    EXPECT_EQ(pythonCheck(name, src), "OK 1");

    // A folder given with a trailing separator gets its archive inside itself, and not in it.
    QString inside;
    ASSERT_TRUE(zip->ZipFolder(src + "/", inside));
    EXPECT_EQ(QFileInfo(inside).absolutePath(), src);
    EXPECT_EQ(pythonCheck(inside, src), "OK 4"); // the earlier archive, but not itself
    QString beside;
    // Without the trailing separator the archive goes next to nested, so its folder is src and not
    // src/nested.
    ASSERT_TRUE(zip->ZipFolder(src + "/nested", beside));
    EXPECT_EQ(QFileInfo(beside).absolutePath(), src);
}

TEST_F(Zip, ListOfFilesAndWildcards)
{
    QString archive = temp.file("list.zip");
    // The entry names come out relative to src, the folder that holds both sources, so b.bin keeps
    // its nested/ prefix.
    ASSERT_TRUE(zip->ZipFiles({src + "/a.txt", src + "/nested/*.bin"}, archive));
    QStringList names;
    ASSERT_TRUE(zip->ListZipContents(archive, names));
    names.sort();
    EXPECT_EQ(names, QStringList({"a.txt", "nested/b.bin"}));
    QString missing = temp.file("missing.zip");
    // A list that matches nothing is a failure and must not leave an empty archive behind.
    EXPECT_FALSE(zip->ZipFiles({src + "/none.txt"}, missing));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(Zip, ExtractsPythonArchivesOverwriting)
{
    const QString archive = temp.file("py.zip");
    ASSERT_EQ(run(pvtest::systemPython(), {peerScript(), "make", archive, src}), 0);
    QString dest = temp.file("dest");
    QDir().mkpath(dest);
    // The old text is longer than the five bytes of hello, so an overwrite that did not truncate
    // would leave its tail and fail the comparison.
    pvtest::writeFile(dest + "/a.txt", "old content that is longer");
    ASSERT_TRUE(zip->Extract(archive, dest));
    EXPECT_EQ(pvtest::readFile(dest + "/a.txt"), "hello");
    EXPECT_EQ(pythonCheck(archive, dest), "OK 3");

    QString beside; // empty: the archive's folder
    ASSERT_TRUE(zip->ExtractWithProgress(archive, beside));
    EXPECT_EQ(beside, temp.path());
    EXPECT_EQ(pvtest::readFile(temp.file("a.txt")), "hello");
}

struct HostileCase {
    const char* kind;
    const char* reason; // in the refusal's message
};

// Each archive is extracted twice. The engine throws, which lets the test read the reason, while
// the class only answers false. The first target does not exist beforehand and the second holds
// files; both must end as they began.
TEST_F(Zip, RefusesHostileArchivesWithTheirReasonAndLeavesTheTargetAsItWas)
{
    const HostileCase cases[] = {
        {"absolute", "Unsafe entry name"},
        {"dotdot", "Unsafe entry name"},
        {"backslash", "Unsafe entry name"},
        {"link-out", "escape is a link"},
        {"link-abs", "abs is a link"},
        {"link-in", "dir/link is a link"},
        {"link-chain", "l1 is a link"},
        {"huge", "Not enough disk space"},
        {"overflow", "declare more data than a disk can hold"},
        {"grow", "big.bin holds more data than"},
        {"late-failure", "late.bin holds more data than"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString kind = QString::fromLatin1(c.kind);
        const QString archive = temp.file(QString("hostile-%1.zip").arg(kind));
        ASSERT_EQ(run(pvtest::systemPython(), {peerScript(), "make-hostile", archive, kind}), 0);

        // A new target: refused with its own reason, and no folder of it is left.
        const QString dest = temp.file(QString("target-%1/inner").arg(kind));
        TPvZipEngine engine;
        try {
            engine.extractAll(archive, dest);
            ADD_FAILURE() << "extracted";
        } catch (const pv::EZipError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.reason))) << e.message().toStdString();
        }
        // This looks at the outer folder: the extraction needs target-... as well as inner, and
        // neither may remain after the refusal.
        EXPECT_FALSE(QFileInfo::exists(temp.file(QString("target-%1").arg(kind))));
        // Three places outside the target where nothing may appear.
        EXPECT_FALSE(QFileInfo::exists("/tmp/pv-evil-absolute.txt"));
        EXPECT_FALSE(QFileInfo::exists(temp.file("outside")));
        EXPECT_FALSE(QFileInfo::exists(temp.file("evil.txt")));

        // A target with files: the file the archive would replace and the others stay as they were.
        const QString filled = temp.file(QString("filled-%1").arg(kind));
        // new exists beforehand. The late-failure archive starts new/dir/file.txt, so undoing it
        // has to remove dir and still keep new.
        QDir().mkpath(filled + "/new");
        pvtest::writeFile(filled + "/good.txt", "before");
        pvtest::writeFile(filled + "/other.txt", "untouched");
        // Folders are in this map too, with empty contents, so a folder left behind fails the
        // comparison just as a changed file does.
        const auto before = pvtest::folderContents(filled);
        QString target = filled;
        EXPECT_FALSE(zip->Extract(archive, target));
        EXPECT_EQ(pvtest::folderContents(filled), before);
    }
}

TEST_F(Zip, RepeatedNamesOverwriteAndLeaveNoHiddenParts)
{
    // Two entries of one name: the later one wins.
    const QString archive = temp.file("twice.zip");
    ASSERT_EQ(run(pvtest::systemPython(),
                  {"-c", "import sys, zipfile, warnings\nwarnings.simplefilter('ignore')\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                         "    z.writestr('a.txt', 'first'); z.writestr('a.txt', 'second'); z.writestr('d/b.txt', 'b')",
                   archive}),
              0);
    QString dest = temp.file("dest");
    QDir().mkpath(dest);
    pvtest::writeFile(dest + "/a.txt", "old content that is longer");
    ASSERT_TRUE(zip->Extract(archive, dest));
    // Comparing the whole map, and not only a.txt, also catches a temporary file left beside the
    // results.
    EXPECT_EQ(pvtest::folderContents(dest), (QMap<QString, QByteArray>{{"a.txt", "second"}, {"d", ""}, {"d/b.txt", "b"}}));
}

TEST_F(Zip, ExistingLinkInTargetIsNotFollowed)
{
    const QString archive = temp.file("py.zip");
    ASSERT_EQ(run(pvtest::systemPython(), {peerScript(), "make", archive, src}), 0);
    QString dest = temp.file("dest");
    QDir().mkpath(dest);
    QDir().mkpath(temp.file("elsewhere"));
    // The archive has entries below nested, and here that name is already a link to another
    // folder. Following it would put b.bin in elsewhere, so the extraction has to fail.
    ASSERT_TRUE(QFile::link(temp.file("elsewhere"), dest + "/nested"));
    EXPECT_FALSE(zip->Extract(archive, dest));
    EXPECT_FALSE(QFileInfo::exists(temp.file("elsewhere/b.bin")));
}

TEST_F(Zip, DamagedArchivesFail)
{
    const QString bad = temp.file("bad.zip");
    pvtest::writeFile(bad, "this is not a zip archive at all");
    QString dest = temp.file("d");
    QStringList names = {"kept"};
    EXPECT_FALSE(zip->Extract(bad, dest));
    EXPECT_FALSE(zip->ListZipContents(bad, names));
    EXPECT_FALSE(zip->ListZipContents(temp.file("none.zip"), names));

    // A changed byte in the compressed data fails the check of the entry.
    QString good = temp.file("good.zip");
    ASSERT_TRUE(zip->ZipFile(src + "/nested/b.bin", good));
    // The random b.bin takes up nearly the whole archive, so the middle byte lies in its data and
    // not in a header. XOR with a nonzero value is certain to change that byte.
    QByteArray data = pvtest::readFile(good);
    data[data.size() / 2] = char(data[data.size() / 2] ^ 0x55);
    pvtest::writeFile(good, data);
    EXPECT_FALSE(zip->Extract(good, dest));
}

TEST_F(Zip, AsyncZipCompletesOnZipThread)
{
    Completions done;
    zip->SetOnComplete(done.handler());
    QString name;
    zip->ZipFileAsync(src + "/nested/b.bin", name);
    // The generated name is there as soon as the call returns; the test has not yet waited for the
    // work to end.
    EXPECT_TRUE(name.endsWith(".zip"));
    EXPECT_EQ(QFileInfo(name).absolutePath(), src + "/nested");
    ASSERT_TRUE(done.wait());
    ASSERT_EQ(done.infos.size(), 1);
    const TPvZipCompleteInfoRec& info = done.infos.first();
    EXPECT_TRUE(info.Done);
    EXPECT_TRUE(info.Status.Success);
    EXPECT_EQ(info.Operation, kZipOpFile);
    EXPECT_EQ(info.Target, name);
    // The event runs on the worker thread, so a handler must not count on being on the caller's.
    EXPECT_EQ(done.threadNames.first(), "ZipThread");
    EXPECT_EQ(pythonCheck(name, src + "/nested"), "OK 1");
}

TEST_F(Zip, AsyncExtractListsFilesAndReportsFailure)
{
    QString archive = temp.file("a.zip");
    ASSERT_TRUE(zip->ZipFolder(src, archive));
    Completions done;
    zip->SetOnComplete(done.handler());
    QString dest = temp.file("x");
    zip->ExtractWithProgressAsync(archive, dest);
    ASSERT_TRUE(done.wait());
    QStringList files = done.infos.first().ExtractedFiles;
    files.sort();
    EXPECT_EQ(files.size(), 3);
    EXPECT_TRUE(done.infos.first().Done);

    QString dest2 = temp.file("y");
    // The missing archive is reported through a completion, with code 0 and the error's class
    // name, and not by the call itself.
    zip->ExtractAsync(temp.file("missing.zip"), dest2);
    ASSERT_TRUE(done.wait());
    const TPvZipCompleteInfoRec& failed = done.infos.last();
    EXPECT_FALSE(failed.Done);
    EXPECT_FALSE(failed.Status.Success);
    EXPECT_EQ(failed.Status.ErrorCode, 0);
    EXPECT_EQ(failed.Status.ErrorClass, "EPvZipError");
    EXPECT_FALSE(failed.Status.ErrorMessage.isEmpty());
}

TEST_F(Zip, ExtractionFailingPartWayListsTheStartedFilesAndUndoesThem)
{
    const QString archive = temp.file("late.zip");
    ASSERT_EQ(run(pvtest::systemPython(), {peerScript(), "make-hostile", archive, "late-failure"}), 0);
    QString many = temp.file("many.zip");
    ASSERT_TRUE(zip->ZipFolder(src, many));

    // One extraction fails on its last entry, the other is aborted on its second.
    Completions done;
    zip->SetOnComplete(done.handler());
    zip->SetOnProgress([&](const TPvZipProgressInfoRec& p) {
        // The operation check limits the abort to the second extraction. The first has three
        // entries and must reach its last one to fail by itself.
        if (p.Operation == kZipOpExtract && p.ItemNumber >= 2)
            zip->Abort();
    });
    QString failing = temp.file("failing");
    zip->ExtractWithProgressAsync(archive, failing);
    ASSERT_TRUE(done.wait());
    QString aborted = temp.file("aborted");
    zip->ExtractAsync(many, aborted);
    ASSERT_TRUE(done.wait());

    ASSERT_EQ(done.infos.size(), 2);
    const TPvZipCompleteInfoRec& first = done.infos[0];
    EXPECT_FALSE(first.Done);
    EXPECT_EQ(first.Status.ErrorClass, "EPvZipError");
    // The list names files that were started, in order, so late.bin is in it although it failed.
    // Undoing the files does not empty the list.
    EXPECT_EQ(first.ExtractedFiles, QStringList({"good.txt", "new/dir/file.txt", "late.bin"}));
    const TPvZipCompleteInfoRec& second = done.infos[1];
    EXPECT_FALSE(second.Done);
    // Code 4 marks an abort; an archive error carries 0.
    EXPECT_EQ(second.Status.ErrorCode, 4);
    EXPECT_EQ(second.ExtractedFiles.size(), 2) << second.ExtractedFiles.join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(failing));
    EXPECT_FALSE(QFileInfo::exists(aborted));
}

TEST_F(Zip, AbortReportsOneFailedCompletion)
{
    pvtest::writeFile(src + "/big.bin", randomBytes(4 << 20));
    // The two events hold the worker inside its progress report until Abort has been called.
    // Without them a fast run could finish first and the abort would come too late.
    pv::Event started, release;
    zip->SetOnProgress([&](const TPvZipProgressInfoRec&) {
        started.set();
        release.waitFor(60000);
    });
    Completions done;
    zip->SetOnComplete(done.handler());
    QString name = temp.file("aborted.zip");
    zip->ZipFileAsync(src + "/big.bin", name);
    ASSERT_EQ(started.waitFor(60000), pv::WaitResult::Signaled);
    zip->Abort();
    release.set();
    ASSERT_TRUE(done.wait());
    ASSERT_EQ(done.infos.size(), 1);
    const TPvZipCompleteInfoRec& info = done.infos.first();
    EXPECT_FALSE(info.Status.Success);
    EXPECT_EQ(info.Status.ErrorCode, 4);
    EXPECT_EQ(info.Status.ErrorClass, "EPvAbortException");
    EXPECT_FALSE(info.Done);
    EXPECT_FALSE(QFileInfo::exists(name)); // no half-written archive is left
    EXPECT_FALSE(done.arrived.acquire(200)); // and no second completion
}

TEST_F(Zip, BackToBackOperationsBothComplete)
{
    pvtest::writeFile(src + "/big.bin", randomBytes(4 << 20));
    pv::Event firstStarted;
    std::atomic<int> calls{0};
    zip->SetOnProgress([&](const TPvZipProgressInfoRec&) {
        // fetch_add returns the old value, so only the very first report sees 0 and pauses; later
        // ones from either job pass straight through.
        if (calls.fetch_add(1) == 0) {
            firstStarted.set();
            pv::Event never;
            never.waitFor(1500); // keeps the first job busy while the second starts
        }
    });
    Completions done;
    zip->SetOnComplete(done.handler());
    QString first = temp.file("first.zip"), second = temp.file("second.zip");
    zip->ZipFileAsync(src + "/big.bin", first);
    ASSERT_EQ(firstStarted.waitFor(60000), pv::WaitResult::Signaled);
    zip->ZipFileAsync(src + "/a.txt", second);
    ASSERT_TRUE(done.wait(2));
    ASSERT_EQ(done.infos.size(), 2);
    // Starting the second job ends the first with code 4, as Abort does. Its completion still
    // arrives, and before the second one.
    EXPECT_EQ(done.infos[0].Target, first);
    EXPECT_EQ(done.infos[0].Status.ErrorCode, 4);
    EXPECT_FALSE(done.infos[0].Done);
    EXPECT_EQ(done.infos[1].Target, second);
    EXPECT_TRUE(done.infos[1].Done);
}

// Two dots count only as a whole path part, so a..b/c passes and a/../../b does not. Backslashes
// and drive letters are refused even though Unix allows them in file names.
TEST(ZipNames, SafeNames)
{
    EXPECT_TRUE(pv::isSafeArchiveName("a/b.txt"));
    EXPECT_TRUE(pv::isSafeArchiveName("a..b/c"));
    EXPECT_FALSE(pv::isSafeArchiveName("/etc/passwd"));
    EXPECT_FALSE(pv::isSafeArchiveName("a/../../b"));
    EXPECT_FALSE(pv::isSafeArchiveName("..\\b"));
    EXPECT_FALSE(pv::isSafeArchiveName("C:/x"));
    EXPECT_FALSE(pv::isSafeArchiveName(""));
}

} // namespace
