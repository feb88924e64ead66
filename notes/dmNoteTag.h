#pragma once
// The note tag tree.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmNoteTag {
public:
    TdmNoteTag() = default;
    TdmNoteTag(const TdmNoteTag&) = delete;
    TdmNoteTag& operator=(const TdmNoteTag&) = delete;
    void RefreshTags() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmNoteTag* dmNoteTag;
