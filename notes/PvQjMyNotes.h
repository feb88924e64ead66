#pragma once
// The notes module object.
// Created by the start-up sequence without owner.

class TPvQjMyNotes {
public:
    TPvQjMyNotes() = default;
    TPvQjMyNotes(const TPvQjMyNotes&) = delete;
    TPvQjMyNotes& operator=(const TPvQjMyNotes&) = delete;
};

// Set while the object exists.
extern TPvQjMyNotes* PvQjMyNotes;
