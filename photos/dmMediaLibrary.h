#pragma once
// The media library and its groups.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmMediaLibrary {
public:
    TdmMediaLibrary() = default;
    TdmMediaLibrary(const TdmMediaLibrary&) = delete;
    TdmMediaLibrary& operator=(const TdmMediaLibrary&) = delete;
    void LoadData() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmMediaLibrary* dmMediaLibrary;
