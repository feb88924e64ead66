#pragma once
// The microblog manager: turns each request into a queued job, runs at most five jobs at once on
// task threads, converts their completions into the manager records and raises the events.
#include "microblog_service/runtime/PvMicroBlogServiceIntf.h"

#include "companion/PvInetService/PvInetServiceIntf.h"
#include "companion/PvLkSystemRes/PvLkSystemResIntf.h"
#include "foundation/PvLibInterfacedClasses.h"

#include <functional>

struct TPvLkMicroBlogInfoRec;
struct TPvLkMBTaskEventRec;
struct IPvLkMicroBlogTask;

struct TPvLkMicroBlogManagerOptions {
    // The service record of an account's service entry; false for an unknown entry. Empty: the
    // entry id is the service code (1 to 15).
    std::function<bool(std::int32_t hostId, TPvLkMicroBlogInfoRec& service)> ResolveHost;
    // New task and job ids. Empty: a counter of the manager.
    std::function<std::int32_t()> NewUniqueId;
    std::uint8_t HostKind = 4;
    // Left empty: the status of the program's own source keeps its empty address.
    QString CommunityUrl;
    // The download manager of user pictures; what it raises leaves no manager. Empty: a new one
    // from the loaded PvInetService, or none (every user then gets the default picture).
    std::function<pv::IntfPtr<IPvQjDownloadManager>()> NewDownloadManager;
    // The descriptions of the services (the system-resource library's list); false: none. Empty:
    // asked of the loaded PvLkSystemRes on every use.
    std::function<bool(TPvLkSupportedMicroBlogInfoArray& services, QString& message)> SupportedServices;
    // Starts the task of one job with its events; prepare names the job to a microblog task.
    // Empty: the task thread of this library.
    std::function<pv::IntfPtr<IPvTaskThread>(const TPvLkMBTaskEventRec& events,
                                             const std::function<void(IPvLkMicroBlogTask&)>& prepare)>
        StartTask;
};

pv::IntfPtr<IPvLkMicroBlogManager> NewMicroBlogManager(const TPvLkMicroBlogManagerOptions& options = {});
