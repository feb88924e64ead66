#pragma once
// The note status tree.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmNoteStatus {
public:
    TdmNoteStatus() = default;
    TdmNoteStatus(const TdmNoteStatus&) = delete;
    TdmNoteStatus& operator=(const TdmNoteStatus&) = delete;
    void LoadStatuses() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmNoteStatus* dmNoteStatus;
