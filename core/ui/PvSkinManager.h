/*
 * Keeps two parallel sets of theme colours, the current one and its defaults, with the list of
 * themes and the name, index and file of the chosen one. Callers work through the interface, whose
 * colour properties are thin accessors onto fixed slots of the two arrays. Applying a theme and
 * scanning a folder are the only operations with real work behind them; the rest read or replace a
 * member directly. The class adds access to the whole arrays, which the interface does not offer.
 */
#pragma once
// Knows the themes (the built-in one and the skins found in theme files), loads one and holds its
// colours and their defaults.
#include "core/ui/PvQjThemeInfo.h"
#include "platform/Interfaces.h"
#include "platform/StringList.h"

// Code that holds only this interface reaches seven of the twelve colours, each as a current and a
// default property. The other five need the concrete class and its CurrentColors() or
// DefaultColors().
struct IPvSkinManager : IInterface {
    PV_INTERFACE(IPvSkinManager, IInterface, "{3ACC2491-377B-4C6D-9AC1-EE23D0E74B4D}")
    virtual int ApplyThemeByName(const QString& name) = 0;
    virtual int ApplyDefaultTheme() = 0;
    virtual void ScanThemeFolder(const QString& folder) = 0;
    virtual pv::TStringList GetThemes() = 0;
    virtual void SetThemes(const pv::TStringList& themes) = 0;
    virtual QString GetSkinName() = 0;
    virtual int GetThemeIndex() = 0;
    virtual QString GetThemeFile() = 0;
    virtual pv::TColor GetCategoryColor() = 0;
    virtual void SetCategoryColor(pv::TColor c) = 0;
    virtual pv::TColor GetFontColor() = 0;
    virtual void SetFontColor(pv::TColor c) = 0;
    virtual pv::TColor GetSelectionBackground() = 0;
    virtual void SetSelectionBackground(pv::TColor c) = 0;
    virtual pv::TColor GetLightBackground() = 0;
    virtual void SetLightBackground(pv::TColor c) = 0;
    virtual pv::TColor GetThemeBorder() = 0;
    virtual void SetThemeBorder(pv::TColor c) = 0;
    virtual pv::TColor GetThemeGradientEnd() = 0;
    virtual void SetThemeGradientEnd(pv::TColor c) = 0;
    virtual pv::TColor GetThemeGradientStart() = 0;
    virtual void SetThemeGradientStart(pv::TColor c) = 0;
    // The defaults mirror the seven current properties but are stored apart, so writing a default
    // leaves the current colour as it is, and the other way round.
    virtual pv::TColor GetDefaultCategoryColor() = 0;
    virtual void SetDefaultCategoryColor(pv::TColor c) = 0;
    virtual pv::TColor GetDefaultFontColor() = 0;
    virtual void SetDefaultFontColor(pv::TColor c) = 0;
    virtual pv::TColor GetDefaultSelectionBackground() = 0;
    virtual void SetDefaultSelectionBackground(pv::TColor c) = 0;
    virtual pv::TColor GetDefaultLightBackground() = 0;
    virtual void SetDefaultLightBackground(pv::TColor c) = 0;
    virtual pv::TColor GetDefaultThemeBorder() = 0;
    virtual void SetDefaultThemeBorder(pv::TColor c) = 0;
    virtual pv::TColor GetDefaultThemeGradientEnd() = 0;
    virtual void SetDefaultThemeGradientEnd(pv::TColor c) = 0;
    virtual pv::TColor GetDefaultThemeGradientStart() = 0;
    virtual void SetDefaultThemeGradientStart(pv::TColor c) = 0;
};

// The accessors are inline and hold no logic, so a colour set through them is simply what the next
// getter returns.
class TPvSkinManager : public pv::InterfacedObject<IPvSkinManager> {
public:
    // Name of the skin that stands for the built-in theme.
    static const QString& BuiltInSkinName();
    // The default file name of the built-in theme.
    static const QString& DefaultThemeFile();

    explicit TPvSkinManager(const QString& defaultThemeName);

    int ApplyThemeByName(const QString& name) override;
    int ApplyDefaultTheme() override;
    void ScanThemeFolder(const QString& folder) override;
    pv::TStringList GetThemes() override { return m_themes; }
    // Replaces the list only. The skin name, index and file of the chosen theme are not
    // recalculated here.
    void SetThemes(const pv::TStringList& themes) override { m_themes = themes; }
    QString GetSkinName() override { return m_skinName; }
    int GetThemeIndex() override { return m_themeIndex; }
    QString GetThemeFile() override { return m_themeFile; }

    // Slot numbers follow the record order, not the order of these methods: 0 gradient start, 1
    // gradient end, 2 border, 3 font, 4 selection background, 5 light background, 6 category. A
    // getter and its setter must use the same number, or a written colour would show up under
    // another property.
    pv::TColor GetCategoryColor() override { return current(6); }
    // Changes the stored value and nothing else: no signal is sent and no form is repainted from
    // here, and this holds for the other colour setters too.
    void SetCategoryColor(pv::TColor c) override { m_current[6] = c; }
    pv::TColor GetFontColor() override { return current(3); }
    void SetFontColor(pv::TColor c) override { m_current[3] = c; }
    pv::TColor GetSelectionBackground() override { return current(4); }
    void SetSelectionBackground(pv::TColor c) override { m_current[4] = c; }
    pv::TColor GetLightBackground() override { return current(5); }
    void SetLightBackground(pv::TColor c) override { m_current[5] = c; }
    pv::TColor GetThemeBorder() override { return current(2); }
    void SetThemeBorder(pv::TColor c) override { m_current[2] = c; }
    pv::TColor GetThemeGradientEnd() override { return current(1); }
    void SetThemeGradientEnd(pv::TColor c) override { m_current[1] = c; }
    pv::TColor GetThemeGradientStart() override { return current(0); }
    void SetThemeGradientStart(pv::TColor c) override { m_current[0] = c; }
    // Uses the same slot numbers as the current colours, so m_defaults[6] is the default belonging
    // to m_current[6]. Renumbering one set means renumbering the other.
    pv::TColor GetDefaultCategoryColor() override { return m_defaults[6]; }
    void SetDefaultCategoryColor(pv::TColor c) override { m_defaults[6] = c; }
    pv::TColor GetDefaultFontColor() override { return m_defaults[3]; }
    void SetDefaultFontColor(pv::TColor c) override { m_defaults[3] = c; }
    pv::TColor GetDefaultSelectionBackground() override { return m_defaults[4]; }
    void SetDefaultSelectionBackground(pv::TColor c) override { m_defaults[4] = c; }
    pv::TColor GetDefaultLightBackground() override { return m_defaults[5]; }
    void SetDefaultLightBackground(pv::TColor c) override { m_defaults[5] = c; }
    pv::TColor GetDefaultThemeBorder() override { return m_defaults[2]; }
    void SetDefaultThemeBorder(pv::TColor c) override { m_defaults[2] = c; }
    pv::TColor GetDefaultThemeGradientEnd() override { return m_defaults[1]; }
    void SetDefaultThemeGradientEnd(pv::TColor c) override { m_defaults[1] = c; }
    pv::TColor GetDefaultThemeGradientStart() override { return m_defaults[0]; }
    void SetDefaultThemeGradientStart(pv::TColor c) override { m_defaults[0] = c; }

    // All twelve, in record order (the group-panel colours and AlternateRecordColor only here).
    const pv::ThemeColors& CurrentColors() const { return m_current; }
    // Returned by reference, like CurrentColors(): later changes show through it, and it must not
    // outlive the manager. Copy the array to keep a snapshot.
    const pv::ThemeColors& DefaultColors() const { return m_defaults; }
    // Replaces all twelve defaults at once, including those with no property of their own. The
    // current colours stay as they are.
    void SetDefaultColors(const pv::ThemeColors& colors) { m_defaults = colors; }
    QString ThemeFolder() const { return m_themeFolder; }
    QString DefaultThemeName() const { return m_defaultThemeName; }

private:
    // Does no range check of its own; the getters above pass constants from 0 to 6. The cast
    // avoids mixing a signed index with an unsigned one.
    pv::TColor current(int i) const { return m_current[size_t(i)]; }

    QString m_defaultThemeName;
    QString m_themeFolder;
    pv::TStringList m_themes;
    QString m_skinName;
    // Starts at 0, which is also a valid position in a list, so 0 alone does not tell that a theme
    // has been applied.
    int m_themeIndex = 0;
    QString m_themeFile;
    // The braces zero both arrays, so a colour read before it has been set is 0 and not an
    // undefined value.
    pv::ThemeColors m_current{};
    pv::ThemeColors m_defaults{};
};
