#pragma once
// Publishing profiles of blog lists.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmBlogListProfile {
public:
    TdmBlogListProfile() = default;
    TdmBlogListProfile(const TdmBlogListProfile&) = delete;
    TdmBlogListProfile& operator=(const TdmBlogListProfile&) = delete;
    void LoadProfiles() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmBlogListProfile* dmBlogListProfile;
