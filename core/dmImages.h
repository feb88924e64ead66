#pragma once
// The shared image lists.
// Created by the start-up sequence without owner.

class TdmImages {
public:
    TdmImages() = default;
    TdmImages(const TdmImages&) = delete;
    TdmImages& operator=(const TdmImages&) = delete;
};

// Set while the object exists.
extern TdmImages* dmImages;
