// A library that binds another library's export from inside itself, as the system's libraries do.
#include "core/binder/PvJDLLBinder.h"
#include "platform/LibraryExport.h"
#include "tests/core/binder/lib/PvBinderTestIntf.h"

PV_EXPORT void GetBoundFromPeer(IInterface** intf)
{
    pvFillExport(intf, [] {
        // This library's own cache stays empty: only the module list of the process is read.
        if (!pv::loadedServiceLibraries().isEmpty())
            return pv::IntfPtr<IInterface>();
        return pv::IntfPtr<IInterface>(pv::bindExport<IPvBinderTestKnown>(
            QStringLiteral("PvBinderTestLib"), QStringLiteral("GetKnownObject")));
    });
}
