#pragma once
// Photo locations.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmLocation {
public:
    TdmLocation() = default;
    TdmLocation(const TdmLocation&) = delete;
    TdmLocation& operator=(const TdmLocation&) = delete;
    void LoadLocations() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmLocation* dmLocation;
