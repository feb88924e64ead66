#pragma once
// Controls of the main window.
// Created by the start-up sequence without owner.

class TdmMainFormControl {
public:
    TdmMainFormControl() = default;
    TdmMainFormControl(const TdmMainFormControl&) = delete;
    TdmMainFormControl& operator=(const TdmMainFormControl&) = delete;
};

// Set while the object exists.
extern TdmMainFormControl* dmMainFormControl;
