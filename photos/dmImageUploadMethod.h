#pragma once
// Picture upload targets.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmImageUploadMethod {
public:
    TdmImageUploadMethod() = default;
    TdmImageUploadMethod(const TdmImageUploadMethod&) = delete;
    TdmImageUploadMethod& operator=(const TdmImageUploadMethod&) = delete;
    void LoadUploadTargets() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmImageUploadMethod* dmImageUploadMethod;
