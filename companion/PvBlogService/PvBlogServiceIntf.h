#pragma once
// The blog protocols: blog manager and rule manager.
// The interfaces as the program binds them; their operations join as the callers need them.
#include "platform/Interfaces.h"

struct IPvLkBlogManager : IInterface {
    PV_INTERFACE(IPvLkBlogManager, IInterface, "{0D70BFD2-05B9-4959-BF81-BDA61207CC2C}")
};

struct IPvLkRuleManager : IInterface {
    PV_INTERFACE(IPvLkRuleManager, IInterface, "{3B719EE8-E945-418E-9515-1A0EFA0A4BCB}")
};
