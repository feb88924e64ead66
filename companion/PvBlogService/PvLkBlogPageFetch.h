#pragma once
// One page read over http or https for the blog manager and the rule manager (pings, templates,
// discovery): the transfer can be aborted from another thread and what is past the cap is dropped.
#include "companion/PvInetService/PvInetServiceIntf.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>

struct TPvLkPageFetchRec {
    QString CAFile;
    std::int32_t ConnectTimeoutMs = 0; // 0: the transport's default
    std::int32_t ReadTimeoutMs = 0;
    qint64 Cap = 0;       // bytes kept
    qint64 StopAfter = 0; // a page that goes on past this is stopped (0: never)
};

// Raises EPvBlogCallError: 4 when cancelled, the transport's code (or 7) when the page cannot be read.
// While the transfer runs, `running` (under `runningLock`) holds it, so a cancel can abort it.
QByteArray PvLkFetchPage(const QString& url, const TPvLkPageFetchRec& settings, const std::atomic<bool>& cancelled,
                         std::mutex& runningLock, pv::IntfPtr<IPvHTTPCaller>& running, QString* pingbackHeader = nullptr);
