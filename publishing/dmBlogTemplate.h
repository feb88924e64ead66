#pragma once
// Blog templates.
// Created by the start-up sequence without owner, loaded after sign-in.
#include <QString>

class TdmBlogTemplate {
public:
    TdmBlogTemplate() = default;
    TdmBlogTemplate(const TdmBlogTemplate&) = delete;
    TdmBlogTemplate& operator=(const TdmBlogTemplate&) = delete;
    void LoadTemplates() { ++LoadCount; }

    // Where downloaded templates are kept; the program's blog-template folder unless set.
    QString TemplateRoot;
    // The folder of one blog list's template (the root followed by its id), made when missing.
    QString GetTemplateFolder(int id);

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmBlogTemplate* dmBlogTemplate;
