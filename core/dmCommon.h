#pragma once
// Shared utility components.
// Created by the start-up sequence without owner.

class TdmCommon {
public:
    TdmCommon() = default;
    TdmCommon(const TdmCommon&) = delete;
    TdmCommon& operator=(const TdmCommon&) = delete;
};

// Set while the object exists.
extern TdmCommon* dmCommon;
