/*
 * Builds waitable events and semaphores from a mutex, a condition variable and a plain state
 * member, and wraps the thread calls of Linux. State changes under the mutex, and waiters test it
 * again through a predicate, so a spurious wake-up ends no wait.
 */
#include "platform/ThreadPrimitives.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pv {

void Event::set()
{
    {
        std::lock_guard lk(m_mutex);
        m_set = true;
    }
    if (m_manual)
        m_cv.notify_all();
    else
        m_cv.notify_one();
}

void Event::reset()
{
    std::lock_guard lk(m_mutex);
    m_set = false;
}

bool Event::isSet() const
{
    std::lock_guard lk(m_mutex);
    return m_set;
}

WaitResult Event::waitFor(int timeoutMs)
{
    std::unique_lock lk(m_mutex);
    auto ready = [this] { return m_set; };
    if (timeoutMs < 0)
        m_cv.wait(lk, ready);
    else if (!m_cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), ready))
        return WaitResult::Timeout;
    // Cleared under the lock that saw it set, so one set lets one waiter through.
    if (!m_manual)
        m_set = false;
    return WaitResult::Signaled;
}

bool Semaphore::acquire(int timeoutMs)
{
    std::unique_lock lk(m_mutex);
    auto ready = [this] { return m_count > 0; };
    if (timeoutMs < 0)
        m_cv.wait(lk, ready);
    else if (!m_cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), ready))
        return false;
    --m_count;
    return true;
}

bool Semaphore::release(int n)
{
    if (n <= 0)
        return false;
    {
        std::lock_guard lk(m_mutex);
        // Subtracting from the maximum avoids overflow in the sum. With 4 of 5 units free,
        // releasing 2 fails because 4 > 3.
        if (m_count > m_max - n)
            return false;
        m_count += n;
    }
    if (n == 1)
        m_cv.notify_one();
    else
        m_cv.notify_all();
    return true;
}

int Semaphore::available() const
{
    std::lock_guard lk(m_mutex);
    return m_count;
}

void setThreadName(const QString& name)
{
    // The kernel keeps 15 bytes and a terminator; cut at a character boundary.
    QByteArray utf8 = name.toUtf8();
    if (utf8.size() > 15) {
        int cut = 15;
        // Steps back over UTF-8 continuation bytes: after 14 ASCII bytes a two-byte character is
        // dropped whole, cutting at 14.
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.truncate(cut);
    }
    pthread_setname_np(pthread_self(), utf8.constData());
}

QString currentThreadName()
{
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    return QString::fromUtf8(buf);
}

std::uint32_t currentThreadId()
{
    return static_cast<std::uint32_t>(::syscall(SYS_gettid));
}

} // namespace pv
