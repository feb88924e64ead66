#pragma once
// The global actions.
// Created by the start-up sequence without owner.

class TdmMainFunction {
public:
    TdmMainFunction() = default;
    TdmMainFunction(const TdmMainFunction&) = delete;
    TdmMainFunction& operator=(const TdmMainFunction&) = delete;
};

// Set while the object exists.
extern TdmMainFunction* dmMainFunction;
