#pragma once
// Ping service providers.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmPingProvider {
public:
    TdmPingProvider() = default;
    TdmPingProvider(const TdmPingProvider&) = delete;
    TdmPingProvider& operator=(const TdmPingProvider&) = delete;
    void LoadProviders() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmPingProvider* dmPingProvider;
