#pragma once
// The photos module object.
// Created by the start-up sequence without owner.

class TPvQjMyPhotos {
public:
    TPvQjMyPhotos() = default;
    TPvQjMyPhotos(const TPvQjMyPhotos&) = delete;
    TPvQjMyPhotos& operator=(const TPvQjMyPhotos&) = delete;
};

// Set while the object exists.
extern TPvQjMyPhotos* PvQjMyPhotos;
