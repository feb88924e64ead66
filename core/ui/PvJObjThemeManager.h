#pragma once
// The process-wide theme manager and the theme clients through which forms receive theme changes.
#include "core/ui/PvQjThemeInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TPvSkinManager;
class TPvQjThemeClient;
namespace pv {
class IniFile;
class SkinController;
}

class TPvJObjThemeManager {
public:
    // The single instance, made (and theme 0 applied) on the first call.
    static TPvJObjThemeManager* GetThemeManager();
    // Drops the instance so that the next call starts afresh (tests; every client must be gone).
    static void FreeInstance();
    // The instance when one was made, else null (never makes one).
    static TPvJObjThemeManager* Existing();

    ~TPvJObjThemeManager();
    TPvJObjThemeManager(const TPvJObjThemeManager&) = delete;
    TPvJObjThemeManager& operator=(const TPvJObjThemeManager&) = delete;

    void LoadTheme();
    void RefreshThemes();
    // Clamps Index to the list (else 0), selects it, repaints every form, tells every enabled client;
    // with Save stores the theme file name as ThemeId.
    int ApplyTheme(int Index, bool Save);
    // Selects without telling anyone or storing anything.
    int SelectTheme(int Index);
    int GetThemeIndex() const { return m_themeIndex; }
    void GetThemeInfo(TPvQjThemeInfoRec& ThemeInfo) const;
    TPvQjThemeInfoRec ThemeInfo() const;
    // Rescans and lists the theme names, the built-in one first. Nothing when Strings is null.
    void GetThemeNames(QStringList* Strings);
    void SaveThemeByIndex(int Index);
    void SaveThemeId(const QString& Id);
    QString ReadThemeId() const;
    void RegisterClient(TPvQjThemeClient* Client);
    void UnregisterClient(TPvQjThemeClient* Client);
    void Broadcast(const TPvQjThemeInfoRec& ThemeInfo);

    TPvSkinManager* SkinManager() const { return m_skinManager; }
    pv::SkinController& SkinController() const { return *m_skinController; }

private:
    TPvJObjThemeManager();

    int m_themeIndex = 0;
    TPvSkinManager* m_skinManager = nullptr; // holds one reference
    QList<TPvQjThemeClient*> m_clients;
    std::unique_ptr<pv::IniFile> m_themeIni;
    std::unique_ptr<pv::SkinController> m_skinController;
};

TPvJObjThemeManager* GetThemeManager();

// One per form or frame: registered from creation to destruction, hands every theme change to its
// owner's callback while enabled.
class TPvQjThemeClient {
public:
    TPvQjThemeClient();
    ~TPvQjThemeClient();
    TPvQjThemeClient(const TPvQjThemeClient&) = delete;
    TPvQjThemeClient& operator=(const TPvQjThemeClient&) = delete;

    bool Enabled = true;
    std::function<void(const TPvQjThemeInfoRec&)> OnApplyTheme;

    void Apply(const TPvQjThemeInfoRec& ThemeInfo);
    void ApplyCurrentTheme();
    // Selects the theme at Index and gives its record to this client only.
    void SelectTheme(int Index);
    void GetThemeInfo(TPvQjThemeInfoRec& ThemeInfo) const { ThemeInfo = m_themeInfo; }
    const TPvQjThemeInfoRec& ThemeInfo() const { return m_themeInfo; }

private:
    TPvQjThemeInfoRec m_themeInfo;
};
