// The factory exports of PvBlogService.
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvBlogService/PvLkBlogManager.h"

#include "platform/LibraryExport.h"

namespace {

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
