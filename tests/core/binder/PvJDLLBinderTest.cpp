/*
 * Checks loading, binding, deferring and freeing of service libraries against real shared objects
 * copied into a test folder. A test calls the binder's free functions and compares their effect in
 * up to three places: the binder's cache, the process's own module list, and a log to which copies
 * of the test library append their path when unloaded. The library folder, the cache and the log
 * variable are process-wide state, so the fixture sets up the folder and the log before a test and
 * frees and resets everything after it.
 */
#include "core/binder/PvJDLLBinder.h"

#include "common/TestSupport.h"
#include "tests/core/binder/lib/PvBinderTestIntf.h"

#include <QFile>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include "common/ProgramPath.h"

namespace {

const QString kLib = QStringLiteral("PvBinderTestLib");
// Differs from kLib in case alone, so a lookup that ignored case would be caught handing out the
// wrong copy.
const QString kLibOtherCase = QStringLiteral("pvbindertestlib");
const QString kPeer = QStringLiteral("PvBinderTestPeer");
const QString kNeverLoaded = QStringLiteral("PvBinderNeverLoaded");

// Turns the outcome of a call into a string that one EXPECT_EQ can check. The marker for a normal
// return equals none of the expected messages, so a missing exception fails the comparison. An
// exception of another type is not caught here and reaches the test framework.
QString messageOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const pv::Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

// A library folder of copies: the test library under two spellings and under a name no test loads.
class BinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString built = pvtest::programPath(PV_BINDER_TEST_LIB_DIR);
        ASSERT_TRUE(QFile::copy(built + "/libPvBinderTestLib.so", folder.file("libPvBinderTestLib.so")));
        // Two names that differ only in case need a case-sensitive file system. QFile::copy does
        // not overwrite, so elsewhere this line would fail the setup.
        ASSERT_TRUE(QFile::copy(built + "/libPvBinderTestLib.so", folder.file("libpvbindertestlib.so")));
        ASSERT_TRUE(QFile::copy(built + "/libPvBinderTestLib.so", folder.file("libPvBinderNeverLoaded.so")));
        ASSERT_TRUE(QFile::copy(built + "/libPvBinderTestPeer.so", folder.file("libPvBinderTestPeer.so")));
        pv::setServiceLibraryFolder(folder.path());
        unloadLog = folder.file("unload.log");
        // setenv copies the string, so the temporary byte array may end with this statement.
        setenv("PV_BINDER_TEST_LOG", unloadLog.toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        // The unload handlers run inside this call and read the log variable, so it has to come
        // before unsetenv.
        FreeServiceLibraries();
        unsetenv("PV_BINDER_TEST_LOG");
        pv::setServiceLibraryFolder(QString());
    }
    QStringList cachedNames() const
    {
        QStringList names;
        for (const auto& rec : pv::loadedServiceLibraries())
            names << rec.FileName;
        return names;
    }
    bool inProcess(const QString& fileName) const
    {
        // RTLD_NOLOAD asks whether the module is resident without bringing it in. A hit still
        // raises the reference count, so the handle is closed again; otherwise the probe itself
        // would keep the library in the process.
        void* h = dlopen(folder.file(fileName).toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
        if (h)
            dlclose(h);
        return h != nullptr;
    }

    pvtest::TempFolder folder;
    // Gets one line per unloaded copy of the test library; the peer library writes none.
    QString unloadLog;
};

TEST_F(BinderTest, LoadsOnceByExactNameAndFreesLastLoadedFirst)
{
    EXPECT_EQ(pv::serviceLibraryFolder(), folder.path());
    void* first = LoadServiceLibrary(kLib);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LoadServiceLibrary(kLib), first) << "cached";
    void* other = LoadServiceLibrary(kLibOtherCase);
    EXPECT_NE(other, first) << "a name differing in case is another library";
    LoadServiceLibrary(kPeer);
    EXPECT_EQ(cachedNames(), QStringList({kLib, kLibOtherCase, kPeer}));

    FreeServiceLibraries();
    EXPECT_TRUE(pv::loadedServiceLibraries().isEmpty());
    EXPECT_FALSE(inProcess("libPvBinderTestLib.so"));
    // Three libraries were freed but two lines are expected: the peer, loaded last, has no unload
    // handler that logs.
    const QStringList unloaded = QString::fromLocal8Bit(pvtest::readFile(unloadLog)).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(unloaded, QStringList({folder.file("libpvbindertestlib.so"), folder.file("libPvBinderTestLib.so")}))
        << "the test library's copies go in reverse order of loading";

    FreeServiceLibraries(); // empty cache: nothing happens
    EXPECT_NE(LoadServiceLibrary(kLib), nullptr) << "loads anew";
    EXPECT_EQ(cachedNames(), QStringList({kLib}));
}

TEST_F(BinderTest, LoadFailuresNameTheLibraryAndLeaveTheCache)
{
    // One good entry goes in first, so the loop shows that a failed load keeps the cache as it
    // was.
    LoadServiceLibrary(kLib);
    // An unknown name, a name with a path in it and an empty name share one message. For the empty
    // name the text starts with the blank before "cannot".
    for (const QString& name : {QStringLiteral("PvNoSuchLibrary"), QStringLiteral("../PvBinderTestLib"), QString()}) {
        EXPECT_EQ(messageOf([&] { LoadServiceLibrary(name); }), QStringLiteral("%1 cannot be loaded.").arg(name));
        EXPECT_EQ(cachedNames(), QStringList({kLib}));
    }
    // Only the library folder is used, never another place.
    pv::setServiceLibraryFolder(folder.file("empty"));
    // The peer's file lies in the folder that was set before, so this failure shows that a change
    // of folder counts for the next load.
    EXPECT_EQ(messageOf([&] { LoadServiceLibrary(kPeer); }), QStringLiteral("PvBinderTestPeer cannot be loaded."));
}

TEST_F(BinderTest, BindingNeverLoadsAndNamesTheMissingPart)
{
    // A file of this name is in the folder, so the error comes from the library not being loaded,
    // not from a missing file.
    EXPECT_EQ(messageOf([] { pv::bindExport<IPvBinderTestKnown>(kNeverLoaded, "GetKnownObject"); }),
              QStringLiteral("PvBinderNeverLoaded cannot be loaded."));
    EXPECT_FALSE(inProcess("libPvBinderNeverLoaded.so")) << "binding does not load";

    LoadServiceLibrary(kLib);
    struct Case {
        QString exportName;
        QString message;
    };
    const Case cases[] = {
        {"GetTidyProcess", "A function in GetTidyProcess cannot be loaded."},
        // A function of a library the module depends on is not the module's export.
        {"malloc", "A function in malloc cannot be loaded."},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a value found in it afterwards could come only from the bind
        // that failed.
        pv::IntfPtr<IInterface> out;
        EXPECT_EQ(messageOf([&] { BindLibraryExport(kLib, c.exportName, out); }), c.message);
        EXPECT_FALSE(out);
    }
}

TEST_F(BinderTest, TypedBinderCastsByGuid)
{
    LoadServiceLibrary(kLib);
    {
        // The object's code, its release included, lives in the loaded library. Interface pointers
        // must therefore be gone before the library is freed; as locals of the test they end
        // before TearDown.
        auto known = pv::bindExport<IPvBinderTestKnown>(kLib, "GetKnownObject");
        ASSERT_TRUE(known);
        EXPECT_EQ(known->Answer(), 42);
        EXPECT_EQ(known->ModulePath(), folder.file("libPvBinderTestLib.so"));
    }
    EXPECT_FALSE(pv::bindExport<IPvBinderTestKnown>(kLib, "GetNothing")) << "empty, without error";
    try {
        // The export succeeds, but its object implements the interface whose GUID ends in 92 while
        // the one asked for ends in 91, so it is the cast that throws.
        pv::bindExport<IPvBinderTestKnown>(kLib, "GetOtherObject");
        FAIL() << "no exception";
    } catch (const pv::EIntfCastError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Interface not supported"));
    }
    // The untyped binder hands out whatever the export made.
    pv::IntfPtr<IInterface> raw;
    BindLibraryExport(kLib, "GetOtherObject", raw);
    EXPECT_TRUE(pv::queryInterface<IPvBinderTestOther>(raw));
}

TEST_F(BinderTest, BindsTheLibraryOfTheExactNameFromInsideAnotherLibrary)
{
    // Both spellings are loaded before anything is bound, so picking by a loose name match could
    // return either; ModulePath tells which copy answered.
    LoadServiceLibrary(kLib);
    LoadServiceLibrary(kLibOtherCase);
    LoadServiceLibrary(kPeer);
    {
        // The call goes from here into the peer, whose own bindExport then calls GetKnownObject in
        // kLib. The peer hands out null if its own cache has entries, so a non-null result also
        // shows that this cache was empty.
        auto viaPeer = pv::bindExport<IPvBinderTestKnown>(kPeer, "GetBoundFromPeer");
        ASSERT_TRUE(viaPeer) << "the peer library binds through the process's module list";
        EXPECT_EQ(viaPeer->ModulePath(), folder.file("libPvBinderTestLib.so"));
        auto lower = pv::bindExport<IPvBinderTestKnown>(kLibOtherCase, "GetKnownObject");
        ASSERT_TRUE(lower);
        EXPECT_EQ(lower->ModulePath(), folder.file("libpvbindertestlib.so"));
    }
}

// A library named for loading at first use stays out of the process until an export of it is bound;
// then it joins the cache in that order and is freed with the others, last loaded first.
TEST_F(BinderTest, DeferredLibraryLoadsAtItsFirstBindAndJoinsTheCache)
{
    LoadServiceLibrary(kLibOtherCase);
    int prepared = 0;
    // Starts as true so that the check at the end can pass only if the callback ran and found the
    // library absent.
    bool inBeforePreparing = true;
    DeferServiceLibrary(kLib, [&] {
        ++prepared;
        inBeforePreparing = inProcess("libPvBinderTestLib.so");
    });
    LoadServiceLibrary(kPeer);
    EXPECT_FALSE(inProcess("libPvBinderTestLib.so"));
    EXPECT_EQ(cachedNames(), QStringList({kLibOtherCase, kPeer}));
    EXPECT_EQ(pv::deferredServiceLibraries(), QStringList({kLib}));

    auto known = pv::bindExport<IPvBinderTestKnown>(kLib, "GetKnownObject");
    ASSERT_TRUE(known);
    EXPECT_EQ(known->ModulePath(), folder.file("libPvBinderTestLib.so")) << "by absolute path from the library folder";
    // Lets go of the object before FreeServiceLibraries unloads the code it runs on.
    known = nullptr;
    EXPECT_EQ(cachedNames(), QStringList({kLibOtherCase, kPeer, kLib}));
    EXPECT_TRUE(pv::deferredServiceLibraries().isEmpty());
    EXPECT_TRUE(pv::bindExport<IPvBinderTestKnown>(kLib, "GetKnownObject")) << "bound again without a second load";
    EXPECT_EQ(cachedNames().size(), 3);
    EXPECT_EQ(prepared, 1);
    EXPECT_FALSE(inBeforePreparing) << "the preparation runs before the load";

    FreeServiceLibraries();
    EXPECT_FALSE(inProcess("libPvBinderTestLib.so"));
    const QStringList unloaded = QString::fromLocal8Bit(pvtest::readFile(unloadLog)).split('\n', Qt::SkipEmptyParts);
    // kLib was named before the peer but loaded after it, so it is unloaded first. The peer goes
    // between the two without leaving a line.
    EXPECT_EQ(unloaded, QStringList({folder.file("libPvBinderTestLib.so"), folder.file("libpvbindertestlib.so")}));
    EXPECT_EQ(messageOf([] { pv::bindExport<IPvBinderTestKnown>(kLib, "GetKnownObject"); }),
              QStringLiteral("PvBinderTestLib cannot be loaded."))
        << "freeing forgets what waited for its first bind";
}

TEST_F(BinderTest, DeferringAMissingOrOddLibraryFailsAtOnce)
{
    for (const QString& name : {QStringLiteral("PvNoSuchLibrary"), QStringLiteral("../PvBinderTestLib"), QString()}) {
        // The error is due at the deferral itself, before any bind, and the name must not stay on
        // the waiting list.
        EXPECT_EQ(messageOf([&] { DeferServiceLibrary(name); }), QStringLiteral("%1 cannot be loaded.").arg(name));
        EXPECT_TRUE(pv::deferredServiceLibraries().isEmpty());
    }
    // A library already loaded is not deferred again.
    LoadServiceLibrary(kLib);
    DeferServiceLibrary(kLib);
    EXPECT_TRUE(pv::deferredServiceLibraries().isEmpty());
    // A deferred library whose export is missing names the export, as for a loaded one.
    DeferServiceLibrary(kNeverLoaded);
    pv::IntfPtr<IInterface> out;
    // This bind first loads the library and then misses the export. The load stands although the
    // bind throws, which is why kNeverLoaded is in the cache below.
    EXPECT_EQ(messageOf([&] { BindLibraryExport(kNeverLoaded, "GetTidyProcess", out); }),
              QStringLiteral("A function in GetTidyProcess cannot be loaded."));
    EXPECT_EQ(cachedNames(), QStringList({kLib, kNeverLoaded}));
}

} // namespace
