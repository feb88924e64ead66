// Keyword splitting, file-name checks, XML escaping and picture kinds by extension.
#include "core/ObjStringUtils.h"
#include "core/PvJLibGraphics.h"
#include "core/PvJSystemUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitKeywords, SeparatorsAndQuotes)
{
    // Comma, semicolon and blank all separate, and empty items are dropped: "a,,b, " gives two.
    // Separators inside single or double quotes stay in the item. An opening single quote without
    // a partner comes back as a double quote at the start of its item, which then ends at the next
    // comma.
    const struct {
        const char* text;
        QStringList items;
    } cases[] = {
        {"a, b", {"a", "b"}},
        {"a;b", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"'x y',z", {"x y", "z"}},
        {"\"x, y\",z", {"x, y", "z"}},
        {"a, 'b c'", {"a", "b c"}},
        {"'open,z", {"\"open", "z"}},
        {"single", {"single"}},
        {"a,,b, ", {"a", "b"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) {
        QStringList items;
        TObjStringUtils::SplitKeywords(QString::fromUtf8(c.text), items);
        EXPECT_EQ(items, c.items) << c.text;
    }
}

TEST(FileNameChecks, InvalidCharactersAndPaths)
{
    QString text;
    TPvJSystemUtils::GetInvalidFileNameChars(text);
    EXPECT_EQ(text, QStringLiteral("< > | \" ' \\ / : * ?"));
    // Letters outside ASCII and blanks are accepted.
    EXPECT_TRUE(TPvJSystemUtils::HasOnlyValidChars(QStringLiteral("My Journal \u00e9\u4e2d")));
    EXPECT_FALSE(TPvJSystemUtils::HasOnlyValidChars(QStringLiteral("a?b")));
    // The drive colon and the separators pass in a path although the list above names them as
    // invalid in a file name.
    EXPECT_TRUE(TPvJSystemUtils::IsValidPath(QStringLiteral("C:\\dir\\file")));
    EXPECT_FALSE(TPvJSystemUtils::IsValidPath(QStringLiteral("C:\\dir\\fi?le")));
    EXPECT_TRUE(TPvJSystemUtils::IsValidPath(QStringLiteral("/home/me/My Journal")));
    EXPECT_TRUE(TPvJSystemUtils::IsValidPath(QStringLiteral("*relative"))); // tested from the second character
    EXPECT_FALSE(TPvJSystemUtils::IsValidPath(QStringLiteral("/home/a|b")));
    QString name;
    // The folder and only the last extension are cut, so "archive.tar.gz" keeps ".tar".
    TPvJSystemUtils::ExtractNameWithoutExt(QStringLiteral("/x/y/archive.tar.gz"), name);
    EXPECT_EQ(name, QStringLiteral("archive.tar"));
}

TEST(XMLEscapeTest, EscapesTheFiveCharacters)
{
    QString out;
    // The ampersands of the entities must not be escaped again: "<" ends as "&lt;" and not as
    // "&amp;lt;". An implementation with successive replacements has to treat "&" first.
    XMLEscape(QStringLiteral("<a href=\"x\">Tom & Jerry's</a>"), out);
    EXPECT_EQ(out, QStringLiteral("&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&apos;s&lt;/a&gt;"));
}

TEST(GraphicClassByExt, ExtensionsAnyCase)
{
    // One leading dot is optional and case is ignored. Two dots, or an extension outside the known
    // kinds such as "tif", give None.
    EXPECT_EQ(TPvJLibGraphics::GraphicClassByExt(QStringLiteral(".JPG")), TPvJGraphicClass::Jpeg);
    EXPECT_EQ(TPvJLibGraphics::GraphicClassByExt(QStringLiteral("jpg")), TPvJGraphicClass::Jpeg);
    EXPECT_EQ(TPvJLibGraphics::GraphicClassByExt(QStringLiteral("Jpe")), TPvJGraphicClass::Jpeg);
    EXPECT_EQ(TPvJLibGraphics::GraphicClassByExt(QStringLiteral("wmf")), TPvJGraphicClass::Metafile);
    EXPECT_EQ(TPvJLibGraphics::GraphicClassByExt(QStringLiteral("tif")), TPvJGraphicClass::None);
    EXPECT_EQ(TPvJLibGraphics::GraphicClassByExt(QStringLiteral("..png")), TPvJGraphicClass::None);
}

} // namespace
