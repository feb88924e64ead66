#pragma once
// The known file types.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmFileType {
public:
    TdmFileType() = default;
    TdmFileType(const TdmFileType&) = delete;
    TdmFileType& operator=(const TdmFileType&) = delete;
    void LoadFileTypes() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmFileType* dmFileType;
