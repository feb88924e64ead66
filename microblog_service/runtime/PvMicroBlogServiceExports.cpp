// The factory exports of PvMicroBlogService.
#include "microblog_service/runtime/PvMicroBlogServiceIntf.h"

#include "microblog_service/api/PvMicroBlogApi.h"
#include "microblog_service/runtime/PvLkMicroBlogManager.h"
#include "microblog_service/runtime/PvLkMicroBlogMapper.h"
#include "microblog_service/runtime/PvLkMicroBlogTask.h"

#include "companion/PvBlogService/PvLkBlogRuleIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "platform/LibraryExport.h"
#include "system_service/PvSystemServiceIntf.h"

namespace {

// Unique ids and the host kind come from the system service when the program has loaded it;
// otherwise the manager counts its own ids and offers the full service list. The service record of
// a job comes from the blog rules of PvBlogService, bound afresh for every job.
TPvLkMicroBlogManagerOptions managerOptions()
{
    TPvLkMicroBlogManagerOptions options;
    // As the program loads it: without the internet-service library there is no manager.
    options.NewDownloadManager = [] {
        return pv::bindExport<IPvQjDownloadManager>(QStringLiteral("PvInetService"), QStringLiteral("GetDownloadManager"));
    };
    options.ResolveHost = [](std::int32_t hostId, TPvLkMicroBlogInfoRec& service) {
        const auto rule = pv::bindExport<IPvLkBlogRule>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogRule"));
        return rule && rule->GetMicroBlogInfo(hostId, service);
    };
    try {
        const auto system =
            pv::bindExport<IPvSystemService>(QStringLiteral("PvSystemService"), QStringLiteral("GetSystemService"));
        if (system) {
            options.HostKind = system->GetHostKind();
            options.NewUniqueId = [system] { return system->CreateUniqueID(); };
        }
    } catch (...) {
    }
    return options;
}

} // namespace

// One manager for the process.
PV_EXPORT void GetMicroBlogManager(IInterface** intf)
{
    pvFillExport(intf, [] {
        static pv::IntfPtr<IPvLkMicroBlogManager> instance(NewMicroBlogManager(managerOptions()));
        return pv::IntfPtr<IInterface>(instance);
    });
}

// A new microblog facade per call: the caller sets its service code.
PV_EXPORT void GetMicroBlogApi(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(NewMicroBlogApi()); });
}

// A new mapper per call: the caller tells it the account before its first operation.
PV_EXPORT void GetMicroBlogMapper(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(NewMicroBlogMapper()); });
}

// A new, unstarted task per call: the caller sets its handlers and prepares one job, which starts it.
PV_EXPORT void GetMicroBlogTask(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(NewMicroBlogTask()); });
}
