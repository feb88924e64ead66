#include "companion/PvLkHTMLTask/PvLkHTMLTaskIntf.h"
#include "core/binder/PvJDLLBinder.h"

#include "common/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// The folder has to be set before the library is loaded by name, and the library loaded before its
// export is bound. The result can be null, which is why both tests assert it before the first
// call.
pv::IntfPtr<IPvLkHTMLExtendedProperties> Bind()
{
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvLkHTMLTask"));
    return pv::bindExport<IPvLkHTMLExtendedProperties>(QStringLiteral("PvLkHTMLTask"),
                                                       QStringLiteral("GetHTMLExtendedProperties"));
}

TPvQjArticlePictureRec Picture(int id, const TPvQjHTMLPropertiesArray& properties)
{
    TPvQjArticlePictureRec p;
    p.Id = id;
    p.Info.Properties = properties;
    return p;
}

// Lets xmllint parse the file, with exit code 0 meaning well-formed XML. With --nonet it fetches
// nothing from the network, so a document type in the page cannot make the result depend on a
// connection.
bool WellFormed(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), file});
    p.waitForFinished(-1);
    return p.exitCode() == 0;
}

} // namespace

TEST(PvLkHTMLExtendedProperties, SetsTheTagAttributesOnThePicturesImgElements)
{
    auto props = Bind();
    ASSERT_TRUE(props);
    pvtest::TempFolder dir;
    const QString file = dir.file(QStringLiteral("page.htm"));
    const QByteArray fixture = pvtest::readFile(pvtest::programPath(PV_TEST_SOURCE_DIR "/extended.htm"));
    ASSERT_FALSE(fixture.isEmpty());
    pvtest::writeFile(file, fixture);

    TPvLkHTMLExtendedPropertiesRec info;
    // Of the first record, align and title are new and width replaces a value. The two names with
    // a space or a quote cannot be attribute names and are dropped, and src must not be redirected
    // to another file. The second record has the same id, and only the first one counts.
    info.Pictures = {Picture(5, {{QStringLiteral("align"), QStringLiteral("left")},
                                 {QStringLiteral("title"), QStringLiteral("a \"q\" & <b>")},
                                 {QStringLiteral("width"), QStringLiteral("30")},
                                 {QStringLiteral("bad name"), QStringLiteral("x")},
                                 {QStringLiteral("onx\"=1"), QStringLiteral("y")},
                                 {QStringLiteral("src"), QStringLiteral("/home/someone/secret.png")}}),
                     Picture(5, {{QStringLiteral("class"), QStringLiteral("second record of the same picture")}})};
    QString error;
    ASSERT_TRUE(props->ApplyExtendedProperties(file, info, error)) << error.toStdString();
    const QString html = QString::fromUtf8(pvtest::readFile(file));
    EXPECT_TRUE(WellFormed(file)) << html.toStdString();

    // An attribute the element already has keeps its place and changes its value, as width does
    // here. New ones go at the end in the order of the record, with quotes, ampersands and angle
    // brackets escaped.
    const QString expected = QStringLiteral(
        "<img src=\"pvhttp://P:5\" width=\"30\" height=\"10\" alt=\"\" align=\"left\" title=\"a &quot;q&quot; &amp; &lt;b&gt;\" />");
    // The characters before the element take two or three bytes each in UTF-8, so they would show
    // a change of encoding. The kept lines checked further down include picture 50, which a search
    // for the bare prefix P:5 would hit as well.
    EXPECT_TRUE(html.contains(QStringLiteral("<p>\t\u00E4\u00F6\u20AC ") + expected)) << html.toStdString();
    // The second element spans two lines and has its own attribute order.
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<img alt=\"x &gt; y\" src=\"pvhttp://P:5\" width=\"30\" align=\"left\" title=\"a &quot;q&quot; &amp; &lt;b&gt;\" /></p>")))
        << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("secret")));
    EXPECT_FALSE(html.contains(QStringLiteral("bad")));
    EXPECT_FALSE(html.contains(QStringLiteral("second record")));
    // Everything else is as it was, byte for byte.
    for (const char* kept : {"<p><img src=\"pvhttp://P:6\" alt=\"not listed\" /><img src=\"pvhttp://P:50\" alt=\"\" /></p>",
                             "<p>Text with &lt;markup&gt; kept   as it was.</p>", "<title>Fixture &amp; pictures</title>"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(kept))) << kept;
}

TEST(PvLkHTMLExtendedProperties, ContentAloneAndFailures)
{
    auto props = Bind();
    ASSERT_TRUE(props);
    pvtest::TempFolder dir;
    struct Case {
        const char* name;
        QByteArray content; // empty: no file
        bool ok;
        QByteArray after;
    };
    // The byte-order mark has to stay at the very start of the file. A hex escape in C++ runs on
    // as long as hex digits follow, and here the < ends it.
    const QList<Case> cases{
        {"content alone", "<p>x <img src=\"pvhttp://P:1\" alt=\"\" /></p>\n", true,
         "<p>x <img src=\"pvhttp://P:1\" alt=\"\" align=\"right\" /></p>\n"},
        {"byte-order mark", "\xEF\xBB\xBF<p><img src=\"pvhttp://P:1\" alt=\"\" /></p>\n", true,
         "\xEF\xBB\xBF<p><img src=\"pvhttp://P:1\" alt=\"\" align=\"right\" /></p>\n"},
        {"no matching picture", "<p><img src=\"pic.png\" alt=\"\" /></p>", true, "<p><img src=\"pic.png\" alt=\"\" /></p>"},
        {"missing file", QByteArray(), false, QByteArray()},
    };
    TPvLkHTMLExtendedPropertiesRec info;
    info.Pictures = {Picture(1, {{QStringLiteral("align"), QStringLiteral("right")}})};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name is also the file's name, so each case works on a file of its own and the
        // count at the end adds up.
        const QString file = dir.file(QString::fromLatin1(c.name) + QStringLiteral(".htm"));
        if (!c.content.isEmpty())
            pvtest::writeFile(file, c.content);
        QString error;
        EXPECT_EQ(props->ApplyExtendedProperties(file, info, error), c.ok);
        // The error text is empty exactly when the call succeeds.
        EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
        if (c.ok)
            EXPECT_EQ(pvtest::readFile(file), c.after);
        else
            EXPECT_FALSE(QFile::exists(file));
    }
    // Four cases ran and one of them had no file, so three files remain; a fourth would be a
    // leftover working copy.
    const QStringList left = pvtest::folderContents(dir.path()).keys();
    EXPECT_EQ(left.size(), 3) << "no temporary file is left";
}
