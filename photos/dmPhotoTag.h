#pragma once
// The photo tag tree.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmPhotoTag {
public:
    TdmPhotoTag() = default;
    TdmPhotoTag(const TdmPhotoTag&) = delete;
    TdmPhotoTag& operator=(const TdmPhotoTag&) = delete;
    void RefreshTags() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmPhotoTag* dmPhotoTag;
