/*
 * Fetches one page with a blocking GET while other threads can reach the transfer. The transport
 * is set up first, published under the lock, run and then withdrawn. The cancel flag is looked at
 * again before the outcome, so a cancelled transfer ends as aborted whether it succeeded or
 * failed.
 */
#include "companion/PvBlogService/PvLkBlogPageFetch.h"

#include "companion/PvBlogService/PvLkBlogXmlRpc.h"
#include "core/binder/PvJBinders.h"

QByteArray PvLkFetchPage(const QString& url, const TPvLkPageFetchRec& settings, const std::atomic<bool>& cancelled,
                         std::mutex& runningLock, pv::IntfPtr<IPvHTTPCaller>& running, QString* pingbackHeader)
{
    pv::IntfPtr<IPvHTTPCaller> http = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
    if (!http)
        throw EPvBlogCallError(130, QStringLiteral("The internet service cannot be loaded."));
    http->ResetRequest();
    http->SetCAFile(settings.CAFile);
    // One call sets both timeouts, so the one left at 0 gets a value here: a connect timeout of
    // 5000 alone gives 5000 and 60000.
    if (settings.ConnectTimeoutMs > 0 || settings.ReadTimeoutMs > 0)
        http->SetTimeouts(settings.ConnectTimeoutMs > 0 ? settings.ConnectTimeoutMs : 30000,
                          settings.ReadTimeoutMs > 0 ? settings.ReadTimeoutMs : 60000);
    const qint64 stopAfter = settings.StopAfter;
    // With StopAfter 1000, position 1000 goes on and 1001 stops the transfer.
    http->SetProgressHandler([&cancelled, stopAfter](int& position) { return !cancelled.load() && (stopAfter <= 0 || position <= stopAfter); });
    {
        std::lock_guard<std::mutex> g(runningLock);
        running = http;
    }
    // A cancel that came before the publication found nothing in running to abort.
    if (cancelled)
        throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
    QByteArray body;
    const bool ok = http->Get(url, body);
    {
        std::lock_guard<std::mutex> g(runningLock);
        running = nullptr;
    }
    if (cancelled)
        throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
    if (!ok) {
        TPvLkExecutionStatusRec status;
        http->GetErrorStatus(status);
        throw EPvBlogCallError(status.ErrorCode ? status.ErrorCode : PvBlogError::Unreachable, status.ErrorMessage);
    }
    if (settings.Cap > 0 && body.size() > settings.Cap)
        body.truncate(settings.Cap);
    if (pingbackHeader)
        *pingbackHeader = http->GetResponseHeader(QStringLiteral("X-Pingback"));
    return body;
}
