#pragma once
// Icons of the stored pictures.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmIcons {
public:
    TdmIcons() = default;
    TdmIcons(const TdmIcons&) = delete;
    TdmIcons& operator=(const TdmIcons&) = delete;
    void LoadIcons() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmIcons* dmIcons;
