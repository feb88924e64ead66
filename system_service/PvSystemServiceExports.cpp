// The factory exports of the system service library.
#include "system_service/PvClipboardUtils.h"
#include "system_service/PvEncryptUtil.h"
#include "system_service/PvLkGetProxy.h"
#include "system_service/PvSystemManager.h"
#include "system_service/PvSystemPath.h"
#include "system_service/PvSystemService.h"
#include "system_service/PvSystemUtil.h"
#include "system_service/PvZipClass.h"

#include "platform/LibraryExport.h"

// Each call passes on the same process-wide facade, so a name or host kind set by one client is
// seen by the others.
PV_EXPORT void GetSystemService(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(TPvSystemService::Instance()); });
}

PV_EXPORT void GetSystemManager(IInterface** intf)
{
    pvFillExport(intf, [] {
        // The cast first goes down to the whole manager and then up to IPvSystemManager. The
        // manager inherits IInterface twice, so a direct conversion would be ambiguous.
        auto* manager = static_cast<TPvSystemManager*>(TPvSystemManager::SingletonInstance());
        return pv::IntfPtr<IInterface>(static_cast<IPvSystemManager*>(manager));
    });
}

PV_EXPORT void GetZipClass(IInterface** intf)
{
    // A new object for each call, so one client's handlers are not set on another's.
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvZipClass>()); });
}

PV_EXPORT void GetSystemUtil(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvSystemUtil>()); });
}

PV_EXPORT void GetSystemPath(IInterface** intf)
{
    // This path object is separate from the facade's: it starts with the default application name
    // until its own SetApplicationName is called.
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvSystemPath>()); });
}

PV_EXPORT void GetEncryptUtil(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvEncryptUtilClass>()); });
}

PV_EXPORT void GetClipboardUtils(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvClipboardUtils>()); });
}

PV_EXPORT void GetProxy(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkGetProxy>()); });
}
