/*
 * Checks the guards against oversized input: a scan that refuses XML by depth, size or document
 * type, limits that can be overridden from a settings file, and a counter for nested calls. The
 * scan is given its limits directly. The settings test writes a store in a temporary folder
 * instead and has to reset the limits before and after, since they are shared by the process.
 */
#include "foundation/PvInputLimits.h"
#include "platform/IniFile.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

struct XmlCase {
    const char* name;
    QByteArray text;
    bool refused;
    const char* inMessage;
};

TEST(InputLimits, XmlScanRefusesDepthSizeAndDocumentTypes)
{
    // nested(10) passes and nested(11) fails, so the limit itself is still allowed. Fifty siblings
    // stay at three levels. The long text has 3 + 2000 + 4 = 2007 bytes against 1024.
    const XmlCase cases[] = {
        {"at the depth limit", nested(10), false, ""},
        {"one past the depth limit", nested(11), true, "\"Reply Depth\" of 10"},
        {"siblings do not add up", QByteArray("<r>") + QByteArray("<a><b/></a>").repeated(50) + "</r>", false, ""},
        {"internal entities", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", true, "document type"},
        {"external document type", "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>", true, "document type"},
        {"size past the limit", QByteArray("<r>") + QByteArray(2000, 'x') + "</r>", true, "\"Reply Size\" of 1024"},
        {"broken text is left to the parser", "<a><b></a>", false, ""},
    };
    for (const XmlCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            pv::CheckXmlInput(c.text, 10, 1024);
            EXPECT_FALSE(c.refused);
        } catch (const pv::EInputLimit& e) {
            EXPECT_TRUE(c.refused) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.inMessage))) << e.message().toStdString();
        }
        // The text form reads the same.
        EXPECT_EQ(c.refused, [&] {
            try {
                pv::CheckXmlInput(QString::fromUtf8(c.text), 10, 1024);
                return false;
            } catch (const pv::EInputLimit&) {
                return true;
            }
        }());
    }
}

TEST(InputLimits, DeepReplyIsRefusedWithoutRecursion)
{
    // Far past any stack a recursive scan would survive.
    EXPECT_THROW(pv::CheckXmlInput(nested(200000), 100, std::int64_t(64) << 20), pv::EInputLimit);
}

TEST(InputLimits, StoredSettingsOverrideDefaultsAndBadValuesKeepThem)
{
    pvtest::TempFolder home;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    {
        // The inner block ends the life of the ini object before the limits are read. The negative
        // number and the word "lots" are the unusable values; both must fall back to the defaults.
        pv::IniFile ini(pv::RegistryStoreFile());
        ini.WriteInteger(pv::InputLimitsSection(), QStringLiteral("Document Depth"), 50);
        ini.WriteInteger(pv::InputLimitsSection(), QStringLiteral("Table Cells"), -3);
        ini.WriteInteger(pv::InputLimitsSection(), QStringLiteral("Table Depth"), 6);
        ini.WriteString(pv::InputLimitsSection(), QStringLiteral("Reply Size"), QStringLiteral("lots"));
    }
    pv::ResetInputLimits();
    const pv::TPvInputLimits limits = pv::InputLimits();
    const pv::TPvInputLimits defaults;
    EXPECT_EQ(limits.DocumentDepth, 50);
    EXPECT_EQ(limits.TableCells, defaults.TableCells);
    EXPECT_EQ(limits.ReplySize, defaults.ReplySize);
    // Nothing was stored for this key or for the picture area, so the built-in values show.
    EXPECT_EQ(limits.ReplyDepth, 100);
    EXPECT_EQ(limits.PictureArea, 64000000);
    EXPECT_EQ(limits.TableDepth, 6);
    EXPECT_EQ(defaults.TableDepth, 8);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    pv::ResetInputLimits();
}

TEST(InputLimits, DepthGuardCountsAndRestores)
{
    std::int32_t depth = 0;
    {
        pv::TPvDepthGuard a(depth, 2, QStringLiteral("Document Depth"));
        pv::TPvDepthGuard b(depth, 2, QStringLiteral("Document Depth"));
        EXPECT_EQ(depth, 2);
        // A constructor that throws gets no destructor call, so the refused guard must leave the
        // count at 2 itself; otherwise the two live guards would not bring it back to 0.
        EXPECT_THROW(pv::TPvDepthGuard c(depth, 2, QStringLiteral("Document Depth")), pv::EInputLimit);
        EXPECT_EQ(depth, 2);
    }
    EXPECT_EQ(depth, 0);
}

} // namespace
