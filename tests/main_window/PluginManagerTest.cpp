/*
 * Runs the plug-in manager, and the options page that edits its enabled list, against a temporary
 * folder of built plug-in libraries. Lambdas stand in for the rest of the program: one supplies
 * the enabled names, one takes the saved ones, and others collect the functions as they are
 * registered. The list has to be loaded before a scan or a register call, since both work from it.
 * Registered functions are then called through the index that came with them, and unloading makes
 * those indexes useless until the next register call.
 */
#include "common/TestSupport.h"
#include "core/PvPluginManager.h"
#include "main_window/framPluginOptions.h"
#include "platform/Exception.h"
#include "foundation/PvLinkOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

using namespace pvtest;

namespace {

// A plug-in folder with the built test plug-ins, a broken file and a badly named copy.
struct PluginFolder {
    TempFolder dir;
    PluginFolder()
    {
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // copy is reported here and the test goes on.
        for (const char* name : {"GoodPlugin.pvjp", "OldPlugin.pvjp", "HalfPlugin.pvjp", "MutePlugin.pvjp"})
            EXPECT_TRUE(QFile::copy(pvtest::programPath(PV_TEST_PLUGIN_DIR "/") + QLatin1String(name),
                                    dir.file(QLatin1String(name))));
        // The name passes the name check, so what keeps this file off the list is that it cannot
        // be loaded as a library.
        writeFile(dir.file(QStringLiteral("Broken.pvjp")), "not a library");
        // The contents are those of a sound plug-in, which leaves the space in the name as the
        // reason for refusal. It copies from the temporary folder and so has to follow the loop.
        QFile::copy(dir.file(QStringLiteral("GoodPlugin.pvjp")), dir.file(QStringLiteral("Bad name.pvjp")));
    }
};

// Only libraries that load and describe themselves are listed; the broken one, the one of another
// version, the one without its description and the badly named copy are left out without a word.
TEST(PluginManager, ScanListsOnlyPluginsThatDescribeThemselves)
{
    // Declared before the manager, so the manager is destroyed first, while the folder object
    // still exists.
    PluginFolder folder;
    TPvPluginManager m(folder.dir.path());
    // The lower-case spelling must still enable GoodPlugin.pvjp, so names are matched without
    // regard to case. Broken.pvjp is enabled too, yet must not gain a row.
    m.OnLoadEnabledList = [](QStringList& list) { list = {QStringLiteral("goodplugin.pvjp"), QStringLiteral("Broken.pvjp")}; };
    m.LoadEnabledList();
    m.ScanPlugins();
    struct Want {
        const char* dll;
        const char* description;
        bool enabled;
    };
    const Want wants[] = {{"GoodPlugin.pvjp", "Sound plug-in", true}, {"HalfPlugin.pvjp", "Half plug-in", false}};
    // Stops the test on a wrong count, because the loop below indexes both rows.
    ASSERT_EQ(m.Rows().size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.Rows()[i].DLL, QLatin1String(wants[i].dll));
        EXPECT_EQ(m.Rows()[i].Description, QLatin1String(wants[i].description));
        EXPECT_EQ(m.Rows()[i].Enabled, wants[i].enabled);
    }
    EXPECT_EQ(m.Rows()[0].Version, QStringLiteral("1.2.3"));
    EXPECT_EQ(m.Rows()[0].Developer, QStringLiteral("Test Maker"));
    EXPECT_EQ(m.Rows()[0].WebSite, QStringLiteral("https://example.invalid/"));

    // Saving walks the rows in order; scanning loaded nothing to keep.
    QStringList saved;
    m.OnSaveEnabledList = [&](const QStringList& list) { saved = list; };
    m.SelectAll();
    m.SaveEnabledList();
    // The saved names carry the spelling of the files, not the lower-case one that was loaded.
    // Broken.pvjp drops out of the list because it has no row.
    EXPECT_EQ(saved, (QStringList{QStringLiteral("GoodPlugin.pvjp"), QStringLiteral("HalfPlugin.pvjp")}));
    m.UnselectAll();
    m.SaveEnabledList();
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(m.FunctionCount(), 0);
}

TEST(PluginManager, NamesFromTheListAreCheckedBeforeLoading)
{
    struct Case {
        const char* name;
        bool accepted;
    };
    // Each refused name breaks one rule: a path separator, a wrong extension, a space, a trailing
    // newline or no text at all. The newline case matters because a pattern ending in $ also
    // matches just before a final newline.
    const Case cases[] = {{"GoodPlugin.pvjp", true}, {"a-b_c.1.pvjp", true},  {"../GoodPlugin.pvjp", false},
                          {"/tmp/x.pvjp", false},     {"x.so", false},         {"Bad name.pvjp", false},
                          {"x.pvjp\n", false},        {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(TPvPluginManager::IsPluginName(QString::fromLatin1(c.name)), c.accepted) << c.name;

    // The failures are reported together, by name; the sound plug-in still works.
    PluginFolder folder;
    TPvPluginManager m(folder.dir.path());
    m.OnLoadEnabledList = [](QStringList& list) {
        // Five names with the sound one in the middle: the four failures must come back in list
        // order, and the failures before GoodPlugin.pvjp must not stop it from loading.
        list = {QStringLiteral("OldPlugin.pvjp"), QStringLiteral("../GoodPlugin.pvjp"), QStringLiteral("GoodPlugin.pvjp"),
                QStringLiteral("HalfPlugin.pvjp"), QStringLiteral("Missing.pvjp")};
    };
    m.LoadEnabledList();
    QStringList failed;
    m.OnLoadFailed = [&](const QStringList& list) { failed = list; };
    QList<TPvFunctionPointer> strings;
    m.OnRegisterStringFunction = [&](const TPvFunctionPointer& f) { strings.append(f); };
    m.RegisterStringFunctions();
    ASSERT_EQ(failed.size(), 4);
    EXPECT_TRUE(failed[0].startsWith(QLatin1String("OldPlugin.pvjp (plug-in version 0")));
    EXPECT_TRUE(failed[1].startsWith(QLatin1String("../GoodPlugin.pvjp (not a plug-in name")));
    // The scan lists HalfPlugin.pvjp because it can describe itself. Registering goes further and
    // looks up its functions, and that is where it fails.
    EXPECT_TRUE(failed[2].startsWith(QLatin1String("HalfPlugin.pvjp (a function in it cannot be loaded")));
    EXPECT_TRUE(failed[3].startsWith(QLatin1String("Missing.pvjp")));
    ASSERT_EQ(strings.size(), 2) << "a name the library does not export is skipped";

    // Without a failure handler the failure raises.
    TPvPluginManager raising(folder.dir.path());
    raising.OnLoadEnabledList = [](QStringList& list) { list = {QStringLiteral("OldPlugin.pvjp")}; };
    raising.LoadEnabledList();
    try {
        raising.RegisterStringFunctions();
        // Reached when the call returns normally; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "no failure raised";
    } catch (const pv::Exception& e) {
        EXPECT_TRUE(e.message().endsWith(QLatin1String("cannot be loaded."))) << e.message().toStdString();
    }
}

TEST(PluginManager, CallsFunctionsAndForgetsThemWhenUnloaded)
{
    PluginFolder folder;
    TPvPluginManager m(folder.dir.path());
    m.OnLoadEnabledList = [](QStringList& list) { list = {QStringLiteral("GoodPlugin.pvjp")}; };
    m.LoadEnabledList();
    QList<TPvFunctionPointer> strings, pictures;
    m.OnRegisterStringFunction = [&](const TPvFunctionPointer& f) { strings.append(f); };
    m.OnRegisterTextFunction = [&](const TPvFunctionPointer& f) { pictures.append(f); };
    m.RegisterStringFunctions();
    m.RegisterTextFunctions();
    ASSERT_EQ(strings.size(), 2);
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(strings[0].FunctionName, QStringLiteral("Test_Stamp"));
    EXPECT_EQ(strings[1].Category, 1);
    EXPECT_EQ(strings[1].GroupCaption, QStringLiteral("Test Group"));
    // String and text functions share one numbering. The two string functions were registered
    // first and took 0 and 1, so the first text function gets 2.
    EXPECT_EQ(pictures[0].Index, 2);

    QString result = QStringLiteral("unchanged");
    // The ASCII letters come back in upper case and the ä intact, which shows that non-ASCII text
    // survives the way into the library and back.
    m.CallStringFunction(strings[1].Index, QStringLiteral("abc ä"), result);
    EXPECT_EQ(result, QStringLiteral("ABC ä"));
    m.CallStringFunction(strings[0].Index, QString(), result);
    EXPECT_EQ(result, QStringLiteral("stamped"));
    // One index below the range, one above it, and one that exists but belongs to a text function.
    // In each case the call must return quietly and leave the result as it was.
    for (int bad : {-1, 99, pictures[0].Index}) {
        result = QStringLiteral("unchanged");
        m.CallStringFunction(bad, QStringLiteral("x"), result);
        EXPECT_EQ(result, QStringLiteral("unchanged")) << bad;
    }

    TPvPluginImageRec out;
    ASSERT_TRUE(m.CallImageFunction(pictures[0].Index, {QStringLiteral("in.png"), 10, 20}, out));
    EXPECT_EQ(out.Width, 40);
    // The plug-in writes the two numbers it was given into the file, so this checks that the input
    // record reached it and that the file name it returned can be read.
    EXPECT_EQ(readFile(out.FileName), QByteArray("20x10"));
    // In Qt's permission flags 0x0070 covers the group and 0x0007 everybody else, so a single such
    // bit fails the check.
    EXPECT_EQ(QFileInfo(m.OutputFolder()).permissions() & 0x0077, 0) << "the result folder is private";
    // A result outside the host's folder is refused.
    EXPECT_FALSE(m.CallImageFunction(pictures[1].Index, {QStringLiteral("in.png"), 10, 20}, out));

    // A second register call loads nothing again and registers the same functions at new indexes.
    const int before = m.FunctionCount();
    QList<TPvFunctionPointer> again;
    // Collects into a separate list, so that strings keeps the indexes of the first registration
    // for the checks after unloading.
    m.OnRegisterStringFunction = [&](const TPvFunctionPointer& f) { again.append(f); };
    m.RegisterStringFunctions();
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0].Index, before);
    EXPECT_EQ(again[1].Index, before + 1);
    EXPECT_TRUE(m.FailedNames().isEmpty());
    m.CallStringFunction(again[1].Index, QStringLiteral("again"), result);
    EXPECT_EQ(result, QStringLiteral("AGAIN"));
    m.OnRegisterStringFunction = [&](const TPvFunctionPointer& f) { strings.append(f); };

    // Drops the functions of both registrations; the indexes still held in strings now lead
    // nowhere, and a call with one must leave the result unchanged.
    m.UnloadPlugins();
    EXPECT_EQ(m.FunctionCount(), 0);
    result = QStringLiteral("unchanged");
    m.CallStringFunction(strings[0].Index, QString(), result);
    EXPECT_EQ(result, QStringLiteral("unchanged"));
    // The next register loads again.
    strings.clear();
    m.RegisterStringFunctions();
    EXPECT_EQ(strings.size(), 2);
}

} // namespace

namespace {

TEST(PluginOptionsPage, ShowsDescriptionsAndVersions)
{
    PluginFolder folder;
    TframPluginOptions page;
    page.PluginFolder = folder.dir.path();
    QStringList stored{QStringLiteral("GoodPlugin.pvjp")};
    // The stored list plays the part of the program's settings: the page reads it here and writes
    // it back on saving.
    page.OnLoadEnabledList = [&](QStringList& list) { list = stored; };
    page.OnSaveEnabledList = [&](const QStringList& list) { stored = list; };
    page.LoadPluginList();
    ASSERT_EQ(page.cxgPluginList->topLevelItemCount(), 2);
    const QStringList headers{QStringLiteral("Enabled"), QStringLiteral("Description"), QStringLiteral("Developer"),
                              QStringLiteral("Plugin"),  QStringLiteral("WebSite"),     QStringLiteral("Version")};
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(page.cxgPluginList->headerItem()->text(c), headers[c]);
    // The column numbers below follow the headers checked above: 1 is the description, 3 the
    // plug-in file and 5 the version.
    const QTreeWidgetItem* good = page.cxgPluginList->topLevelItem(0);
    EXPECT_EQ(good->text(1), QStringLiteral("Sound plug-in"));
    EXPECT_EQ(good->text(3), QStringLiteral("GoodPlugin.pvjp"));
    EXPECT_EQ(good->text(5), QStringLiteral("1.2.3"));
    EXPECT_EQ(page.EnabledNames(), QStringList{QStringLiteral("GoodPlugin.pvjp")});
    // Ticks the second row as a user would. Saving must pick that up from the tree, as the test
    // changes nothing else.
    page.cxgPluginList->topLevelItem(1)->setCheckState(0, Qt::Checked);
    page.SavePluginList();
    EXPECT_EQ(stored, (QStringList{QStringLiteral("GoodPlugin.pvjp"), QStringLiteral("HalfPlugin.pvjp")}));

    // "Get more plugins" only with an address, opened through the owner's handler.
    EXPECT_TRUE(page.lblGetMorePlugins->isHidden());
    QString opened;
    page.OnOpenAddress = [&](const QString& a) { opened = a; };
    page.SetGetMorePluginsAddress(QStringLiteral("https://example.invalid/plugins"));
    // The page is not shown in this test, so isVisible() would be false either way; isHidden()
    // tells whether the label itself was hidden.
    EXPECT_FALSE(page.lblGetMorePlugins->isHidden());
    // The link text is not the address: the handler must receive the one set on the page, not
    // "more".
    emit page.lblGetMorePlugins->linkActivated(QStringLiteral("more"));
    EXPECT_EQ(opened, QStringLiteral("https://example.invalid/plugins"));
}

// Without a handler of its own the page opens the address the program's one way, which takes only
// web addresses.
TEST(PluginOptionsPage, GetMorePluginsOpensThroughTheProgramsOpener)
{
    QStringList opened;
    const pv::LinkOpener previous = pv::setLinkOpener([&](const QString& a) {
        opened << a;
        return true;
    });
    // Puts the former opener back on every way out of the test. It is destroyed before the list
    // that the test's opener writes to, so no opener is left pointing at a dead local.
    struct Restore {
        pv::LinkOpener previous;
        ~Restore() { pv::setLinkOpener(previous); }
    } restore{previous};
    for (const char* address : {"https://example.invalid/plugins", "file:///etc/passwd"}) {
        TframPluginOptions page;
        page.SetGetMorePluginsAddress(QString::fromLatin1(address));
        emit page.lblGetMorePlugins->linkActivated(QStringLiteral("more"));
        // Lets queued work run while the page still exists, so that a late opening of the file
        // address would show up in the list as well.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.invalid/plugins")});
}

} // namespace
