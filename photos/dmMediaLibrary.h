#pragma once
// The media library and its groups.
// Created by the start-up sequence without owner, loaded after sign-in.

#include <QString>

class TdmQessikDB;

class TdmMediaLibrary {
public:
    TdmMediaLibrary() = default;
    TdmMediaLibrary(const TdmMediaLibrary&) = delete;
    TdmMediaLibrary& operator=(const TdmMediaLibrary&) = delete;
    void LoadData() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;

    // The media group with that parent (0: a group without parent) and name, 0 when none; the
    // rename dialog's duplicate test. Raises when no database is open.
    int FindGroupId(int parentId, const QString& name) const;

    // Schema version steps 8 and 9, on the session transaction of db: the built-in media groups
    // of the version that are missing.
    static void SeedBuiltInGroups(TdmQessikDB& db);
    static void AddVersion9Groups(TdmQessikDB& db);
    static void RegisterVersionSteps();
};

// Set while the object exists.
extern TdmMediaLibrary* dmMediaLibrary;
