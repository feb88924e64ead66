#pragma once
// Post set-up profiles.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmBlogPostSetup {
public:
    TdmBlogPostSetup() = default;
    TdmBlogPostSetup(const TdmBlogPostSetup&) = delete;
    TdmBlogPostSetup& operator=(const TdmBlogPostSetup&) = delete;
    void LoadProfiles() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmBlogPostSetup* dmBlogPostSetup;
