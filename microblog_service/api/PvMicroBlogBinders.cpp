/*
 * Fetches transport objects by export name from PvInetService and turns a missing one into an
 * exception.
 */
#include "microblog_service/api/PvMicroBlogBinders.h"

#include "core/binder/PvJDLLBinder.h"

namespace {

template <pv::Interface T>
pv::IntfPtr<T> bindInet(const char* exportName)
{
    pv::IntfPtr<T> result = pv::bindExport<T>(QStringLiteral("PvInetService"), QString::fromLatin1(exportName));
    // Raising here lets callers use the result without a null test of their own.
    if (!result)
        throw pv::EIntfCastError(QStringLiteral("Interface not supported"));
    return result;
}

} // namespace

pv::IntfPtr<IPvHTTPCaller> BindHTTPCaller()
{
    return bindInet<IPvHTTPCaller>("GetHTTPCaller");
}

pv::IntfPtr<IPvLkHTTPProxy> BindHTTPProxy()
{
    return bindInet<IPvLkHTTPProxy>("GetHTTPProxy");
}

pv::IntfPtr<IPvDownloadFile> BindDownloadFile()
{
    return bindInet<IPvDownloadFile>("GetDownloadFile");
}
