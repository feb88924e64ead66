#pragma once
// The microblog list tree.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmMicroBlogList {
public:
    TdmMicroBlogList() = default;
    TdmMicroBlogList(const TdmMicroBlogList&) = delete;
    TdmMicroBlogList& operator=(const TdmMicroBlogList&) = delete;
    void LoadLists() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmMicroBlogList* dmMicroBlogList;
