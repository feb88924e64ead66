// Theme list, loading, clients and the stored choice.
#include "UiTestSupport.h"
#include "core/ui/PvSkinManager.h"
#include "core/ui/PvThemeFile.h"
#include "core/ui/frmPvQj.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

namespace {

// Colours of the built-in theme in the order themeColorsOf() returns them. The tests rely on two
// positions: [3] is FontColor and [5] is LightBackground.
const pv::ThemeColors kDefaults = {16577773, 15918553, 15654095, 5978398, 11135743, 16380135,
                                   15654351, 16245972, 15784645, 5978398, 12557957, 16577773};

// Writes a theme file with one section per pair: the first becomes [Skin1] with its Name, the
// second [Skin2], each followed by its lines unchanged. Must stay void, since ASSERT_TRUE returns
// without a value.
void writeTheme(const QString& path, const QList<QPair<QString, QStringList>>& skins)
{
    QByteArray text = "[PvTheme]\nFormat=1\n";
    int n = 1;
    for (const auto& skin : skins) {
        text += "\n[Skin" + QByteArray::number(n++) + "]\nName=" + skin.first.toUtf8() + "\n";
        for (const QString& line : skin.second)
            text += line.toUtf8() + "\n";
    }
    ASSERT_TRUE(pvtest::writeFile(path, text));
}

// Opens the ini file anew for each call and gives an empty string when no id is stored, which is
// how a test sees that nothing was saved.
QString storedThemeId(const QString& iniFile)
{
    pv::IniFile ini(iniFile);
    return ini.ReadString(QStringLiteral("ThemeSettings"), QStringLiteral("ThemeId"), QString());
}

class Themes : public ::testing::Test {
protected:
    uitest::ThemeSandbox sandbox;
};

TEST_F(Themes, EmptyFolderGivesOnlyTheBuiltInTheme)
{
    TPvJObjThemeManager* manager = GetThemeManager();
    QStringList names;
    manager->GetThemeNames(&names);
    EXPECT_EQ(names, QStringList{QStringLiteral("Sky Blue")});
    manager->GetThemeNames(nullptr); // nothing to fill: no effect

    // Index 5 is outside the one-entry list and falls back to the built-in theme at 0.
    EXPECT_EQ(manager->ApplyTheme(5, false), 0);
    EXPECT_EQ(manager->GetThemeIndex(), 0);
    const TPvQjThemeInfoRec info = manager->ThemeInfo();
    EXPECT_EQ(info.ThemeFile, QStringLiteral("Blue.pvtheme"));
    EXPECT_EQ(info.SkinName, QStringLiteral("Office2010Blue"));
    EXPECT_EQ(pv::themeColorsOf(info), kDefaults);
    EXPECT_TRUE(storedThemeId(sandbox.settingsFile()).isEmpty()); // nothing saved without Save

    // The two ways of saving store different ids for the same theme: SaveThemeByIndex() the skin
    // name, ApplyTheme() with saving on the file name.
    manager->SaveThemeByIndex(0);
    EXPECT_EQ(storedThemeId(sandbox.settingsFile()), QStringLiteral("Office2010Blue"));
    manager->ApplyTheme(0, true);
    EXPECT_EQ(storedThemeId(sandbox.settingsFile()), QStringLiteral("Blue.pvtheme"));
}

TEST_F(Themes, FilesAreScannedAndLoaded)
{
    const QString folder = sandbox.themeFolder();
    // Two files with a skin of the same name: the one found later wins.
    writeTheme(folder + "A.pvtheme", {{"Forest", {"FontColor=#102030", "LightBackground=#E0F0E0"}}});
    // Forest from this file replaces the one from A.pvtheme as a whole: A's LightBackground is not
    // carried over, as the colour check below shows.
    writeTheme(folder + "B.pvtheme", {{"Forest", {"FontColor=#405060"}}, {"Night", {"LightBackground=#101010"}}});
    // Names encoded as UTF-16 codes: the text before the first "\u" is lost.
    writeTheme(folder + "C.pvtheme", {{"x\\u1575\\u1606", {"ThemeBorder=#00FF00"}}});
    pvtest::writeFile(folder + "D.pvtheme", "not a theme\n");
    // Valid content, but the extension keeps it out of the list.
    pvtest::writeFile(folder + "E.txt", "[PvTheme]\nFormat=1\n[Skin1]\nName=Ignored\n");

    TPvJObjThemeManager* manager = GetThemeManager();
    QStringList names;
    manager->GetThemeNames(&names);
    // The stored codes are decimal: 1575 is 0x627 and 1606 is 0x646. Forest appears once although
    // two files define it.
    EXPECT_EQ(names, (QStringList{"Sky Blue", "Forest", "Night", QString::fromUtf16(u"\u0627\u0646")}));
    const pv::TStringList themes = manager->SkinManager()->GetThemes();
    EXPECT_EQ(themes.Values(QStringLiteral("Forest")), QStringLiteral("B.pvtheme"));

    // Only FontColor defined: the other eleven are the defaults.
    EXPECT_EQ(manager->ApplyTheme(1, false), 1);
    TPvQjThemeInfoRec info = manager->ThemeInfo();
    // Forest, loaded from a file, reports UserSkin here and not its own name; ThemeFile tells
    // where it came from.
    EXPECT_EQ(info.SkinName, QStringLiteral("UserSkin"));
    EXPECT_EQ(info.ThemeFile, QStringLiteral("B.pvtheme"));
    pv::ThemeColors expected = kDefaults;
    expected[3] = pv::RGBColor(0x40, 0x50, 0x60);
    EXPECT_EQ(pv::themeColorsOf(info), expected);

    // The second skin of a file gives its own colours.
    EXPECT_EQ(manager->ApplyTheme(2, true), 2);
    info = manager->ThemeInfo();
    EXPECT_EQ(info.LightBackground, pv::RGBColor(0x10, 0x10, 0x10));
    // Night sets no FontColor, so the default returns instead of the one from Forest, which was
    // applied just before from the same file.
    EXPECT_EQ(info.FontColor, kDefaults[3]);
    EXPECT_EQ(storedThemeId(sandbox.settingsFile()), QStringLiteral("B.pvtheme"));

    // A name that is not listed, or whose file went away: the built-in theme.
    TPvSkinManager* skins = manager->SkinManager();
    EXPECT_EQ(skins->ApplyThemeByName(QStringLiteral("Nowhere")), 0);
    EXPECT_EQ(skins->GetSkinName(), QStringLiteral("Office2010Blue"));
    QFile::remove(folder + "B.pvtheme");
    EXPECT_EQ(skins->ApplyThemeByName(QStringLiteral("night")), 0);
    EXPECT_EQ(skins->GetThemeFile(), QStringLiteral("Blue.pvtheme"));
}

TEST(ThemeNames, Decoding)
{
    const struct {
        const char16_t* stored;
        const char16_t* decoded;
    } cases[] = {
        {u"Plain Name", u"Plain Name"},
        {u"\\u65\\u66", u"AB"},
        {u"lost\\u65\\u66", u"AB"},
        {u"\\u1605\\u1575", u"\u0645\u0627"},
        {u"\\u65\\uZZ", u"AZZ"}, // not a number: kept as written
    };
    for (const auto& c : cases) {
        const QString decoded = pv::decodeSkinName(QString::fromUtf16(c.stored));
        EXPECT_EQ(decoded, QString::fromUtf16(c.decoded)) << QString::fromUtf16(c.stored).toStdString();
    }
}

TEST_F(Themes, TheStoredChoiceIsAppliedAtStart)
{
    writeTheme(sandbox.themeFolder() + "Night.pvtheme", {{"Night", {"LightBackground=#101010"}}});
    // Written before the first GetThemeManager() call, because the manager starts there and picks
    // up the stored choice without an ApplyTheme().
    pv::IniFile(sandbox.settingsFile()).WriteString("ThemeSettings", "ThemeId", "Night.pvtheme");
    TPvJObjThemeManager* manager = GetThemeManager();
    EXPECT_EQ(manager->GetThemeIndex(), 1);
    EXPECT_EQ(manager->ThemeInfo().LightBackground, pv::RGBColor(0x10, 0x10, 0x10));
}

TEST_F(Themes, ClientsReceiveChangesInOrderWhileEnabled)
{
    writeTheme(sandbox.themeFolder() + "Night.pvtheme", {{"Night", {"LightBackground=#101010"}}});
    // Declared before the clients, so it outlives the handlers that capture it by reference.
    QStringList calls;
    TPvQjThemeClient first, second, third;
    first.OnApplyTheme = [&](const TPvQjThemeInfoRec&) { calls << "first"; };
    second.OnApplyTheme = [&](const TPvQjThemeInfoRec&) { calls << "second"; };
    third.OnApplyTheme = [&](const TPvQjThemeInfoRec&) { calls << "third"; };
    second.Enabled = false;

    GetThemeManager()->ApplyTheme(1, false);
    EXPECT_EQ(calls, (QStringList{"first", "third"}));
    EXPECT_EQ(first.ThemeInfo().LightBackground, pv::RGBColor(0x10, 0x10, 0x10));
    EXPECT_EQ(second.ThemeInfo().ThemeFile, QString()); // never given a record

    // One client looks at another theme alone; the others and the manager stay where they were.
    calls.clear();
    third.SelectTheme(0);
    EXPECT_EQ(calls, QStringList{"third"});
    EXPECT_EQ(third.ThemeInfo().LightBackground, kDefaults[5]);
    EXPECT_EQ(first.ThemeInfo().LightBackground, pv::RGBColor(0x10, 0x10, 0x10));
    EXPECT_EQ(GetThemeManager()->GetThemeIndex(), 1);
}

// Records each background it is given. InitThemeClient() delivers the current theme from within
// this constructor, where the virtual call already reaches this class's ApplyTheme() and received
// is built; during the base constructor neither would hold.
class PreviewForm : public TfrmPvQj {
public:
    PreviewForm() { InitThemeClient(); }
    void ApplyTheme(const TPvQjThemeInfoRec& info) override { received.append(info.LightBackground); }
    QList<pv::TColor> received;
};

TEST_F(Themes, PreviewStopsBroadcastsToTheForm)
{
    writeTheme(sandbox.themeFolder() + "Night.pvtheme", {{"Night", {"LightBackground=#101010"}}});
    auto* form = new PreviewForm();
    ASSERT_EQ(form->received.size(), 1); // the current theme at once
    EXPECT_EQ(form->received.last(), kDefaults[5]);
    form->PreviewTheme(1);
    EXPECT_EQ(form->received.last(), pv::RGBColor(0x10, 0x10, 0x10));
    EXPECT_FALSE(form->ThemeClient()->Enabled);
    GetThemeManager()->ApplyTheme(0, false);
    // Two entries: the one from construction and the preview. The manager's switch to theme 0 adds
    // none, because the preview turned the client off.
    EXPECT_EQ(form->received.size(), 2);
    delete form;
}

} // namespace
