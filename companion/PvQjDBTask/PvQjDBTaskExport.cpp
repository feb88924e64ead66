#include "companion/PvQjDBTask/PvQjDBTask.h"
#include "platform/LibraryExport.h"

// A new instance on every call.
PV_EXPORT void GetDBTask(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(static_cast<IPvQjDBTask*>(pv::makeIntf<TPvQjDBTask>().get())); });
}
