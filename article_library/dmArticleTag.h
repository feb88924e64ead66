#pragma once
// The article tag tree.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmArticleTag {
public:
    TdmArticleTag() = default;
    TdmArticleTag(const TdmArticleTag&) = delete;
    TdmArticleTag& operator=(const TdmArticleTag&) = delete;
    void LoadTagTree() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmArticleTag* dmArticleTag;
