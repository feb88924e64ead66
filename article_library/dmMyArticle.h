#pragma once
// The blog-list data of My Articles.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmMyArticle {
public:
    TdmMyArticle() = default;
    TdmMyArticle(const TdmMyArticle&) = delete;
    TdmMyArticle& operator=(const TdmMyArticle&) = delete;
    void LoadBlogLists() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmMyArticle* dmMyArticle;
