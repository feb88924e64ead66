// The blog manager's per-request state, shared by the files that run its requests.
#pragma once

#include "companion/PvBlogService/PvLkBlogManager.h"
#include "companion/PvBlogService/PvLkBlogXmlRpc.h"

#include <QHash>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pvblog_detail {

constexpr std::uint8_t kActionComments = 72;
constexpr std::int32_t kStatusPublishing = 110;
constexpr std::int32_t kStatusPublished = 10;
constexpr std::int32_t kStatusUpdated = 11;
constexpr std::int32_t kStatusScheduled = 211;
// The hub's job types of a page's publish jobs.
constexpr std::int16_t kJobNewPage = 103;
constexpr std::int16_t kJobEditPage = 104;
// A server takes a post dated this far ahead as scheduled.
constexpr qint64 kScheduleMarginSeconds = 60;

inline void setFailure(TPvLkExecutionStatusRec& status, std::uint8_t code, const QString& message)
{
    status.Success = false;
    status.ErrorCode = code;
    status.ErrorClass = code == PvBlogError::Aborted ? QStringLiteral("EPvAbort") : QStringLiteral("EPvBlogCallError");
    status.ErrorMessage = message;
}

// The requested action as this job's report carries it: the job's id, a clean status.
inline TPvLkTaskActionRec jobAction(const TPvLkTaskActionRec& requested, std::int32_t jobId)
{
    TPvLkTaskActionRec action = requested;
    action.TaskID = jobId;
    action.ExecutionStatus = TPvLkExecutionStatusRec{};
    return action;
}

} // namespace pvblog_detail

// One request's running state: its cancel flag and the caller a cancel disconnects.
struct TPvLkBlogManager::Job {
    std::int32_t Id = 0;
    std::atomic<bool> Cancelled{false};
    std::atomic<bool> Finished{false};
    std::atomic<bool> OfflineReported{false}; // OnInternetUnavailable comes once per request
    std::mutex Lock; // guards the fields below
    TPvRpcCaller* Caller = nullptr;
    pv::IntfPtr<IPvHTTPCaller> Http; // a page fetch or trackback running
    std::int32_t PostTaskId = 0; // the post being worked on
    QList<TPvJPostBlogListInfoRec> Pending; // (article, blog list) of every post not finished yet
    QList<std::int32_t> PendingArticles;
    QSet<std::int32_t> CancelledPosts;
    // blog lists' endpoints and names read once per request (the worker's own)
    QHash<std::int32_t, std::pair<TPvLkBlogEndpointRec, QString>> Endpoints;
    std::thread Thread;
    // the verification code asked for (guarded by Lock): the task it names and the answer
    std::condition_variable VerifyReady;
    bool VerifyPending = false;
    bool VerifyAnswered = false;
    std::int32_t VerifyTaskId = 0;
    TPvJVerifyCodeReturnInfoRec VerifyAnswer;
};

// The caller a cancel of the job disconnects, for as long as it is in use.
// It takes the manager's transport settings.
struct TPvLkBlogManager::BoundCaller {
    Job& job;
    BoundCaller(TPvLkBlogManager& manager, Job& j, TPvRpcCaller& caller) : job(j)
    {
        {
            std::lock_guard<std::mutex> g(manager.m_lock);
            caller.CAFile = manager.transportCAFile();
            caller.ConnectTimeoutMs = manager.m_connectTimeoutMs;
            caller.ReadTimeoutMs = manager.m_readTimeoutMs;
        }
        std::lock_guard<std::mutex> g(job.Lock);
        job.Caller = &caller;
    }
    ~BoundCaller()
    {
        std::lock_guard<std::mutex> g(job.Lock);
        job.Caller = nullptr;
    }
};

