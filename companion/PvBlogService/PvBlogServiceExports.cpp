// The factory exports of PvBlogService.
#include "companion/PvBlogService/PvBlogServiceIntf.h"

#include "platform/LibraryExport.h"

namespace {

class TPvLkBlogManager final : public pv::InterfacedObject<IPvLkBlogManager> {};

class TPvLkRuleManager final : public pv::InterfacedObject<IPvLkRuleManager> {};

} // namespace

// A new object on every call.
PV_EXPORT void GetBlogManager(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkBlogManager>()); });
}

// A new object on every call.
PV_EXPORT void GetRuleManager(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkRuleManager>()); });
}
