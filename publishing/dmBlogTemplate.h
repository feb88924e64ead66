#pragma once
// Blog templates.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmBlogTemplate {
public:
    TdmBlogTemplate() = default;
    TdmBlogTemplate(const TdmBlogTemplate&) = delete;
    TdmBlogTemplate& operator=(const TdmBlogTemplate&) = delete;
    void LoadTemplates() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmBlogTemplate* dmBlogTemplate;
