#pragma once
// Trackback and ping addresses.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmTrackPingURL {
public:
    TdmTrackPingURL() = default;
    TdmTrackPingURL(const TdmTrackPingURL&) = delete;
    TdmTrackPingURL& operator=(const TdmTrackPingURL&) = delete;
    void LoadURLs() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmTrackPingURL* dmTrackPingURL;
