/*
 * Hands out indices from one shared atomic counter to a few helper threads and the caller, so slow
 * items do not hold up the rest.
 */
#include "editor/PvQjParallel.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void PvQjParallelFor(std::size_t count, const std::function<void(std::size_t)>& fn)
{
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            fn(i);
    };
    // With eight cores and three items two helpers start, as the caller takes a share.
    const std::size_t helpers =
        std::min<std::size_t>(std::size_t(std::clamp(QThread::idealThreadCount(), 1, 8) - 1), count > 0 ? count - 1 : 0);
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t)
        pool.emplace_back(work);
    work();
    for (auto& t : pool)
        t.join();
}
