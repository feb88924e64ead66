#pragma once
// The photo service library: the photo manager.
// The interfaces as the program binds them; their operations join as the callers need them.
#include "platform/Interfaces.h"

struct IPvLkPhotoManagerIntf : IInterface {
    PV_INTERFACE(IPvLkPhotoManagerIntf, IInterface, "{5EC8545D-010F-4C19-8362-1AF014C6C013}")
};
