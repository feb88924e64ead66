// Tidy levels and HTML file titles through the library's exports, as the article task binds them.
#include "companion/PvLkHTMLTask/PvLkHTMLTaskIntf.h"
#include "core/binder/PvJDLLBinder.h"

#include "common/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// T has to be the interface that the named export hands out, since the two are paired only here in
// the call. The service folder is set first because the library is looked up there by name.
template <class T>
pv::IntfPtr<T> Bind(const char* exportName)
{
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvLkHTMLTask"));
    return pv::bindExport<T>(QStringLiteral("PvLkHTMLTask"), QString::fromLatin1(exportName));
}

TEST(HTMLTidy, LevelsGiveDocumentBodyOrXHTMLBody)
{
    auto tidy = Bind<IPvTidyProcess>("GetTidyProcess");
    ASSERT_TRUE(tidy);
    // The paragraphs are left open and the b is closed by an i, so the text has to be repaired
    // before it can be written as XHTML.
    const QString messy = QStringLiteral("<p>one<p>two<br>three &amp; <b>bold</i>");
    struct Case {
        int level;
        const char* contains;
        const char* lacks;
    };
    // Each level is told apart by one thing it must contain and one it must lack: 0 has the html
    // element but no XHTML line break, 1 has the paragraphs without a body element, 2 has the
    // XHTML break without the html element.
    for (const Case& c : {Case{0, "<html", "<br />"}, Case{1, "<p>two", "<body"}, Case{2, "<br />", "<html"}}) {
        QString out;
        ASSERT_TRUE(tidy->TidyHTML(messy, c.level, out, 0)) << c.level;
        EXPECT_TRUE(out.contains(QString::fromLatin1(c.contains))) << c.level << ": " << out.toStdString();
        EXPECT_FALSE(out.contains(QString::fromLatin1(c.lacks))) << c.level << ": " << out.toStdString();
        // HTML keeps a lone ampersand as it is valid there; XHTML escapes it.
        EXPECT_TRUE(out.contains(c.level == 2 ? QStringLiteral("three &amp;") : QStringLiteral("three &"))) << out.toStdString();
    }
    QString unicode;
    // The letters must come back as themselves and not as numeric entities.
    ASSERT_TRUE(tidy->TidyHTML(QStringLiteral("<p>Grüße — 日本</p>"), 1, unicode, 0));
    EXPECT_TRUE(unicode.contains(QStringLiteral("Grüße — 日本"))) << unicode.toStdString();
}

TEST(HTMLTitle, TitleOfFilesCollapsedOrEmpty)
{
    auto task = Bind<IPvLkHTMLTask>("GetHTMLTask");
    ASSERT_TRUE(task);
    pvtest::TempFolder dir;
    struct Case {
        const char* html;
        const char* title;
    };
    int n = 0;
    // Runs of white space become one space and the ends are trimmed, so " My\n  trip " gives "My
    // trip". Entities are decoded, and a page without a title gives an empty string.
    for (const Case& c : {Case{"<html><head><title> My\n  trip </title></head><body>x</body></html>", "My trip"},
                          Case{"<p>no head at all</p>", ""},
                          Case{"<title>Caf&eacute;</title>", "Café"},
                          // Only the title's text counts: instructions, comments and sections inside it add nothing.
                          Case{"<title>a<?pi x?>b</title>", "ab"},
                          Case{"<title>a<!-- c -->b<![CDATA[d]]></title>", "ab"},
                          Case{"<title><?pi x?></title>", ""}}) {
        const QString file = dir.file(QStringLiteral("t%1.html").arg(n++));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.html);
        // Closing writes out the buffered bytes before the library opens the file by its path.
        f.close();
        EXPECT_EQ(task->GetHTMLFileTitle(file), QString::fromUtf8(c.title)) << c.html;
    }
    // A file that is not there gives the same empty title as a page without one, so a caller
    // cannot tell them apart by the result.
    EXPECT_EQ(task->GetHTMLFileTitle(dir.file(QStringLiteral("missing.html"))), QString());
}

} // namespace
