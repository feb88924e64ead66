#pragma once
// The blog-list category tree.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmBlogListCategory {
public:
    TdmBlogListCategory() = default;
    TdmBlogListCategory(const TdmBlogListCategory&) = delete;
    TdmBlogListCategory& operator=(const TdmBlogListCategory&) = delete;
    void LoadCategories() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmBlogListCategory* dmBlogListCategory;
