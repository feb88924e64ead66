// The factory exports of PvMicroBlogService.
#include "microblog_service/runtime/PvMicroBlogServiceIntf.h"

#include "platform/LibraryExport.h"

namespace {

class TPvLkMicroBlogManager final : public pv::InterfacedObject<IPvLkMicroBlogManager> {};

} // namespace

// One manager for the process.
PV_EXPORT void GetMicroBlogManager(IInterface** intf)
{
    pvFillExport(intf, [] {
        static pv::IntfPtr<IPvLkMicroBlogManager> instance(new TPvLkMicroBlogManager);
        return pv::IntfPtr<IInterface>(instance);
    });
}
