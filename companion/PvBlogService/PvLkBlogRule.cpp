// The blog rules: a microblog account's host id is the service code its account list stores.
#include "companion/PvBlogService/PvLkBlogRuleIntf.h"

#include "platform/LibraryExport.h"

namespace {

class TPvLkBlogRule final : public pv::InterfacedObject<IPvLkBlogRule> {
public:
    bool GetMicroBlogInfo(std::int32_t hostId, TPvLkMicroBlogInfoRec& info) override
    {
        info = {};
        // Service code 14 has no endpoints; it names no service the microblog library can reach.
        if (hostId < 1 || hostId > 15 || hostId == 14)
            return false;
        info.ServiceCode = hostId;
        return true;
    }
};

} // namespace

// A new object on every call.
PV_EXPORT void GetBlogRule(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkBlogRule>()); });
}
