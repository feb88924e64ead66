// The libraries of the start-up table: all in the process after the preload but the HTML library,
// which with the web engine it brings comes in when an HTML editor is first bound, and then works.
#include "common/TestSupport.h"
#include "app/PvJAppStartup.h"
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/dmResourceManager.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QOpenGLContext>
#include <gtest/gtest.h>

#include <unistd.h>
#include "common/ProgramPath.h"

namespace {

// On Linux this file lists the path of each file mapped into the process. The leading slash in the
// callers' names ties the match to the start of a file name. An unreadable list counts as not
// mapped.
bool mappedInProcess(const char* fileName)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(fileName);
}

TEST(LibraryPreload, HtmlLibraryAndWebEngineComeAtTheFirstBindAndWork)
{
    // Chromium refuses to run as root with its sandbox on, and the variable must be set before the
    // engine starts.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    PreloadServiceLibraries();

    QStringList loaded;
    for (const TPvJDLLInfoRec& rec : pv::loadedServiceLibraries())
        loaded << rec.FileName;
    // The lists are compared in order, so the libraries must also have been loaded in the order of
    // the table.
    QStringList expected = PreloadLibraryNames();
    expected.removeAll(QStringLiteral("PvLkHTMLEditor"));
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(FirstUseLibraryNames(), QStringList{QStringLiteral("PvLkHTMLEditor")});
    EXPECT_FALSE(mappedInProcess("/libPvLkHTMLEditor.so"));
    EXPECT_FALSE(mappedInProcess("/libQt6WebEngineCore.so"));
    EXPECT_FALSE(QOpenGLContext::globalShareContext()) << "no GL context before the engine needs one";

    {
        // The inner scope releases the editor before the libraries are freed, since its code lives
        // in one of them.
        auto editor = pv::bindExport<IPvQjEditor>(QStringLiteral("PvLkHTMLEditor"), QStringLiteral("GetHTMLEditor"));
        ASSERT_TRUE(editor);
        EXPECT_TRUE(mappedInProcess("/libPvLkHTMLEditor.so"));
        EXPECT_TRUE(mappedInProcess("/libQt6WebEngineCore.so"));
        EXPECT_TRUE(QOpenGLContext::globalShareContext());
        EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
        EXPECT_EQ(pv::loadedServiceLibraries().constLast().FileName, QStringLiteral("PvLkHTMLEditor"))
            << "it joins the cache, to be freed first";

        // The create info holds only a pointer to the fonts, so they are static and outlive the
        // call.
        static const TPvQjDefaultFontRec fonts{{QStringLiteral("DejaVu Sans"), 11, 0}, {QStringLiteral("DejaVu Sans"), 10, 0}};
        TPvQjCreateInfoRec info;
        info.Fonts = &fonts;
        editor->Initialize(info);
        QByteArray html("<p>Intro <b>bold</b></p><p>Rest</p>");
        QBuffer buffer(&html);
        buffer.open(QIODevice::ReadOnly);
        editor->LoadContent(&buffer, true);
        QString text;
        editor->GetPlainText(text);
        // Each paragraph ends with CR LF, the last one included, and the bold markup leaves only
        // its text.
        EXPECT_EQ(text, QStringLiteral("Intro bold\r\nRest\r\n"));
    }
    FreeServiceLibraries();
    pv::setServiceLibraryFolder(QString());
}

} // namespace
