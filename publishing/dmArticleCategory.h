#pragma once
// The article category tree.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmArticleCategory {
public:
    TdmArticleCategory() = default;
    TdmArticleCategory(const TdmArticleCategory&) = delete;
    TdmArticleCategory& operator=(const TdmArticleCategory&) = delete;
    void LoadCategories() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmArticleCategory* dmArticleCategory;
