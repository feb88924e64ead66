#pragma once
// The emoticon, mood and weather icons of the open database, with filtered clones for moods
// (type 1) and weather (type 2).
// Created by the start-up sequence without owner, loaded after sign-in.
#include <QByteArray>
#include <QString>
#include <memory>

class TdmQessikDB;

namespace pv {
class DataCursor;
class DataTable;
class SqlQuery;
} // namespace pv

class TdmIcons {
public:
    TdmIcons();
    ~TdmIcons();
    TdmIcons(const TdmIcons&) = delete;
    TdmIcons& operator=(const TdmIcons&) = delete;

    // The database connection read (by default the one of the program's database module).
    void setConnectionName(const QString& name) { m_connection = name; }
    QString connectionName() const;

    // Reads every icon and re-points the clones at the new rows.
    void LoadIcons();
    // Loads the icons when they are not loaded yet.
    void EnsureIconsOpen();
    // Gives every icon a thumbnail (its icon), a new picture GUID and file type 4.
    void RebuildIconThumbnails();

    // Schema version 15, on the session transaction of db: the stored icons get new picture GUIDs
    // (an upgrade), and the built-in mood and weather icons that are missing (by name) are added.
    static void UpgradeVersion15(TdmQessikDB& db);
    static void SeedEmoticons(TdmQessikDB& db);
    static void RegisterVersionSteps();
    // The built-in set: name, type (1 mood, 2 weather), shortcut and the picture as PNG bytes.
    struct BuiltInIcon {
        QString Name;
        int Type = 0;
        QString Shortcut; // typed in the editor; unique among all icons
        QByteArray Png;
    };
    static QList<BuiltInIcon> BuiltInIcons();

    bool active() const { return m_active; }
    pv::DataCursor& cdsEmotionIcon() const { return *m_cdsEmotionIcon; }
    pv::DataCursor& cdsEmotionClone() const { return *m_cdsEmotionClone; }
    pv::DataCursor& cdsEmotionCloneMood() const { return *m_cdsEmotionCloneMood; }
    pv::DataCursor& cdsEmotionIconCloneInsert() const { return *m_cdsEmotionIconCloneInsert; }
    pv::DataCursor& cdsEmotionCloneWeather() const { return *m_cdsEmotionCloneWeather; }
    pv::DataCursor& cdsWeatherInsert() const { return *m_cdsWeatherInsert; }

    // The calculated fields: the name cut to 12 characters and "..." when longer than 12, and the
    // last character of the shortcut.
    static QString ShortenName(const QString& name);
    static QString LastCode(const QString& shortcut);

    // How often the data was loaded.
    int LoadCount = 0;

private:
    QString m_connection;
    bool m_active = false;
    std::unique_ptr<pv::SqlQuery> m_ibqueEmotionIcon;
    std::shared_ptr<pv::DataTable> m_icons;
    std::unique_ptr<pv::DataCursor> m_cdsEmotionIcon, m_cdsEmotionClone, m_cdsEmotionCloneMood,
        m_cdsEmotionIconCloneInsert, m_cdsEmotionCloneWeather, m_cdsWeatherInsert;
};

// Set while the object exists.
extern TdmIcons* dmIcons;
