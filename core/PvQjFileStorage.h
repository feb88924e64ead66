#pragma once
// The per-user settings tree: numbered folders and INI files under the settings root, migrated when
// the program's layout version changes by deleting the files whose layout changed.
#include <QString>

struct TPvQjNavBarExtraRec {
    int NavBarWidth = 0;
    bool NavBarCollapsed = false;
};

class TPvQjFileStorage {
public:
    static constexpr int kLayoutVersion = 142;
    static constexpr int kFileCount = 35;
    static constexpr int kFolderCount = 8;

    // settingsRoot: the per-user settings folder (with or without a trailing '/'). Runs the migration.
    explicit TPvQjFileStorage(const QString& settingsRoot);

    QString SettingsRoot() const { return m_root; }
    // The layout version found when the tree was opened.
    int FoundLayoutVersion() const { return m_foundVersion; }

    // Folder by number (created when missing), with a trailing '/'; empty for an unknown number.
    bool GetFolder(int number, QString& path) const;
    // File by number (its folder created, the file not); empty for an unknown number.
    bool GetFilePath(int number, QString& path) const;
    QString FilePath(int number) const;

    // Deletes the "UI Settings" tree with everything in it.
    void DeleteUISettings() const;

    void ReadNavBarExtra(const QString& fileName, TPvQjNavBarExtraRec& rec) const;
    void WriteNavBarExtra(const QString& fileName, const TPvQjNavBarExtraRec& rec) const;
    void ReadRibbonActiveTab(const QString& fileName, int& index) const;
    void WriteRibbonActiveTab(const QString& fileName, int index) const;

    // One migration step: deletes the files whose layout changed in that version.
    void MigrateLayoutVersion(int version) const;

private:
    QString m_root;
    int m_foundVersion = 0;
};

// Set while the settings tree is open (the start-up sequence creates it).
extern TPvQjFileStorage* PvQjFileStorage;
