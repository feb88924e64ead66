#pragma once
// Article templates.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmTemplate {
public:
    TdmTemplate() = default;
    TdmTemplate(const TdmTemplate&) = delete;
    TdmTemplate& operator=(const TdmTemplate&) = delete;
    void LoadTemplates() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmTemplate* dmTemplate;
