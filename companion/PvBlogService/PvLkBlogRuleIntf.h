#pragma once
// The blog rules of the program's accounts, as the microblog library binds them: the service
// record of a microblog account's service entry.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"

struct IPvLkBlogRule : IInterface {
    PV_INTERFACE(IPvLkBlogRule, IInterface, "{EB70A333-F4C0-4020-BC3D-F323C3BE1DF5}")
    // Fills the service record of a host id; false, with the record emptied, for an unknown one.
    virtual bool GetMicroBlogInfo(std::int32_t hostId, TPvLkMicroBlogInfoRec& info) = 0;
};
