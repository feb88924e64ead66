#pragma once
// The article data: collections, lists and the unsaved-article set.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmArticle {
public:
    TdmArticle() = default;
    TdmArticle(const TdmArticle&) = delete;
    TdmArticle& operator=(const TdmArticle&) = delete;
    void LoadData() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmArticle* dmArticle;
