#pragma once
// The microblog manager: turns each request into a queued job, runs at most five jobs at once on
// task threads, converts their completions into the manager records and raises the events.
#include "microblog_service/runtime/PvMicroBlogServiceIntf.h"

#include <functional>

struct TPvLkMicroBlogInfoRec;

struct TPvLkMicroBlogManagerOptions {
    // The service record of an account's service entry; false for an unknown entry. Empty: the
    // entry id is the service code (1 to 15).
    std::function<bool(std::int32_t hostId, TPvLkMicroBlogInfoRec& service)> ResolveHost;
    // New task and job ids. Empty: a counter of the manager.
    std::function<std::int32_t()> NewUniqueId;
    std::uint8_t HostKind = 4;
    // Left empty: the status of the program's own source keeps its empty address.
    QString CommunityUrl;
};

pv::IntfPtr<IPvLkMicroBlogManager> NewMicroBlogManager(const TPvLkMicroBlogManagerOptions& options = {});
