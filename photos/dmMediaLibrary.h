#pragma once
// The media library and its groups.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmQessikDB;

class TdmMediaLibrary {
public:
    TdmMediaLibrary() = default;
    TdmMediaLibrary(const TdmMediaLibrary&) = delete;
    TdmMediaLibrary& operator=(const TdmMediaLibrary&) = delete;
    void LoadData() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;

    // Schema version steps 8 and 9, on the session transaction of db: the built-in media groups
    // of the version that are missing.
    static void SeedBuiltInGroups(TdmQessikDB& db);
    static void AddVersion9Groups(TdmQessikDB& db);
    static void RegisterVersionSteps();
};

// Set while the object exists.
extern TdmMediaLibrary* dmMediaLibrary;
