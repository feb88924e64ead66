#pragma once
// The microblog service library: the microblog manager.
// The interfaces as the program binds them; their operations join as the callers need them.
#include "platform/Interfaces.h"

struct IPvLkMicroBlogManager : IInterface {
    PV_INTERFACE(IPvLkMicroBlogManager, IInterface, "{BB32F04D-3D5F-4A8D-B96B-1448EC4F17B0}")
};
