/*
 * Keeps the list of themes by name and the colours of the selected one. The constructor enters the
 * built-in theme at index 0 and selects it, ScanThemeFolder adds the skins found in theme files,
 * and ApplyThemeByName reads the chosen file into the current colours. Entries pair a theme name
 * with a file name, except that the first starts out with the built-in skin's name. Colours are
 * handled by position, so the name table and the two conversion functions have to keep the same
 * order.
 */
#include "core/ui/PvSkinManager.h"

#include "core/ui/PvThemeFile.h"

#include <QDir>
#include <QFileInfo>

namespace pv {

const std::array<const char*, kThemeColorCount>& themeColorNames()
{
    // These strings are also the keys looked up in a theme file's colours, so a changed spelling
    // would make that colour fall back to its default.
    static const std::array<const char*, kThemeColorCount> names = {
        "ThemeGradientStart",      "ThemeGradientEnd",      "ThemeBorder",         "FontColor",
        "SelectionBackground",     "LightBackground",       "CategoryColor",       "GroupPanelGradientStart",
        "GroupPanelGradientEnd",   "GroupPanelFontColor",   "GroupPanelBorderColor", "AlternateRecordColor"};
    return names;
}

// Position 3 is FontColor here, in the name table and in setThemeColors; a colour moved in one
// place has to move in all three.
ThemeColors themeColorsOf(const TPvQjThemeInfoRec& i)
{
    return {i.ThemeGradientStart,      i.ThemeGradientEnd,    i.ThemeBorder,
            i.FontColor,               i.SelectionBackground, i.LightBackground,
            i.CategoryColor,           i.GroupPanelGradientStart, i.GroupPanelGradientEnd,
            i.GroupPanelFontColor,     i.GroupPanelBorderColor,   i.AlternateRecordColor};
}

void setThemeColors(TPvQjThemeInfoRec& i, const ThemeColors& c)
{
    i.ThemeGradientStart = c[0];
    i.ThemeGradientEnd = c[1];
    i.ThemeBorder = c[2];
    i.FontColor = c[3];
    i.SelectionBackground = c[4];
    i.LightBackground = c[5];
    i.CategoryColor = c[6];
    i.GroupPanelGradientStart = c[7];
    i.GroupPanelGradientEnd = c[8];
    i.GroupPanelFontColor = c[9];
    i.GroupPanelBorderColor = c[10];
    i.AlternateRecordColor = c[11];
}

} // namespace pv

const QString& TPvSkinManager::BuiltInSkinName()
{
    static const QString name = QStringLiteral("Office2010Blue");
    return name;
}

const QString& TPvSkinManager::DefaultThemeFile()
{
    static const QString name = QStringLiteral("Blue.pvtheme");
    return name;
}

TPvSkinManager::TPvSkinManager(const QString& defaultThemeName)
    : m_defaultThemeName(defaultThemeName)
{
    // In record order: 5978398 stands at positions 3 and 9, so FontColor and GroupPanelFontColor
    // are equal in the built-in theme.
    m_defaults = {16577773, 15918553, 15654095, 5978398, 11135743, 16380135,
                  15654351, 16245972, 15784645, 5978398, 12557957, 16577773};
    // Has to come before ApplyDefaultTheme, which takes the skin name from the entry at index 0.
    m_themes.AddPair(m_defaultThemeName, BuiltInSkinName());
    ApplyDefaultTheme();
}

int TPvSkinManager::ApplyDefaultTheme()
{
    // Name, index, file and colours are all reset together, so nothing of an earlier theme remains
    // after a fallback.
    m_skinName = m_themes.Count() > 0 ? m_themes.ValueFromIndex(0) : BuiltInSkinName();
    m_themeIndex = 0;
    m_themeFile = DefaultThemeFile();
    m_current = m_defaults;
    return 0;
}

void TPvSkinManager::ScanThemeFolder(const QString& folder)
{
    m_themeFolder = folder;
    // The slash lets ApplyThemeByName join folder and file name directly. An empty folder stays
    // empty, as adding a slash would turn it into the root.
    if (!m_themeFolder.isEmpty() && !m_themeFolder.endsWith(QLatin1Char('/')))
        m_themeFolder += QLatin1Char('/');
    // Name order keeps the outcome the same on every file system.
    const QFileInfoList files = QDir(m_themeFolder).entryInfoList({QStringLiteral("*.pvtheme")},
                                                                  QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
        for (const QString& stored : pv::readThemeSkinNames(file.filePath())) {
            const QString name = pv::decodeSkinName(stored);
            if (name.isEmpty())
                continue;
            const int index = m_themes.IndexOfName(name);
            // A name found again keeps its place and takes the later file: if a.pvtheme and
            // b.pvtheme both hold Green, one entry remains and points to b.pvtheme. A repeated
            // scan therefore adds no duplicates.
            if (index >= 0)
                m_themes.SetValueFromIndex(index, file.fileName());
            else
                m_themes.AddPair(name, file.fileName());
        }
    }
}

int TPvSkinManager::ApplyThemeByName(const QString& name)
{
    if (name == m_defaultThemeName)
        return ApplyDefaultTheme();
    m_skinName = QStringLiteral("UserSkin");
    m_themeIndex = m_themes.IndexOfName(name);
    m_themeFile = m_themeIndex >= 0 ? m_themes.ValueFromIndex(m_themeIndex) : QString();
    const QString path = m_themeFolder + m_themeFile;
    // An unknown name, an entry without a file and a file deleted since the scan all end in the
    // built-in theme, so the returned index can differ from the one of the requested name.
    if (m_themeIndex < 0 || m_themeFile.isEmpty() || !QFileInfo(path).isFile())
        return ApplyDefaultTheme();

    // The skin of the chosen name; a file read without one falls back to its first skin.
    const QList<pv::ThemeSkin> skins = pv::readThemeFile(path);
    if (skins.isEmpty())
        return m_themeIndex;
    const pv::ThemeSkin* skin = &skins.first();
    for (const pv::ThemeSkin& s : skins) {
        // Stored names are decoded before comparing, as in the scan, because the list holds
        // decoded names.
        if (pv::decodeSkinName(s.name).compare(name, Qt::CaseInsensitive) == 0) {
            skin = &s;
            break;
        }
    }
    const auto& names = pv::themeColorNames();
    for (int i = 0; i < pv::kThemeColorCount; ++i) {
        const auto it = skin->colors.constFind(QString::fromLatin1(names[size_t(i)]));
        // A colour the skin lacks comes from the built-in theme, not from the theme selected
        // before.
        m_current[size_t(i)] = it != skin->colors.constEnd() ? *it : m_defaults[size_t(i)];
    }
    return m_themeIndex;
}
