#pragma once
// Blog posts of the session.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmBlogPostMaintenance {
public:
    TdmBlogPostMaintenance() = default;
    TdmBlogPostMaintenance(const TdmBlogPostMaintenance&) = delete;
    TdmBlogPostMaintenance& operator=(const TdmBlogPostMaintenance&) = delete;
    void BindStore() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmBlogPostMaintenance* dmBlogPostMaintenance;
