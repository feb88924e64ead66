#pragma once
// The blog rules of the program's accounts, as the microblog library binds them: the service
// record of a microblog account's service entry.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"

#include <functional>

// Reads the proxy settings the program keeps; false when none could be read (the jobs go direct).
using TPvLkBlogRuleProxySource = std::function<bool(TPvJProxyRec& proxy)>;

struct IPvLkBlogRule : IInterface {
    PV_INTERFACE(IPvLkBlogRule, IInterface, "{EB70A333-F4C0-4020-BC3D-F323C3BE1DF5}")
    // Fills the service record of a host id (service code, name, the source its messages name,
    // the secure flag and the stored proxy); false, with the record emptied, for an unknown one.
    virtual bool GetMicroBlogInfo(std::int32_t hostId, TPvLkMicroBlogInfoRec& info) = 0;
    // Where the stored proxy comes from, for the whole process (the program sets it once).
    virtual void SetProxySource(const TPvLkBlogRuleProxySource& source) = 0;
};
