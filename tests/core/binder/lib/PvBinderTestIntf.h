#pragma once
// Interfaces the binder test libraries hand out.
#include "platform/Interfaces.h"

struct IPvBinderTestKnown : IInterface {
    PV_INTERFACE(IPvBinderTestKnown, IInterface, "{4B6F0D2E-93A1-4C57-8E2B-1F0A7C3D5E91}")
    virtual int Answer() = 0;
    // The file of the library copy that made the object.
    virtual QString ModulePath() = 0;
};

struct IPvBinderTestOther : IInterface {
    PV_INTERFACE(IPvBinderTestOther, IInterface, "{4B6F0D2E-93A1-4C57-8E2B-1F0A7C3D5E92}")
};
