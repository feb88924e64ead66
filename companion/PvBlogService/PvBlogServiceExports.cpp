// The factory exports of PvBlogService.
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvBlogService/PvLkBlogManager.h"
#include "companion/PvBlogService/PvLkRuleManager.h"

#include "platform/LibraryExport.h"

// A new object on every call.
PV_EXPORT void GetBlogManager(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkBlogManager>()); });
}

// A new object on every call.
PV_EXPORT void GetRuleManager(IInterface** intf)
{
    pvFillExport(intf, [] {
        const pv::IntfPtr<TPvLkRuleManager> m = pv::makeIntf<TPvLkRuleManager>();
        return pv::IntfPtr<IInterface>(static_cast<IPvLkRuleManager*>(m.get()));
    });
}
