#include "editor_window/PvJThreadPrint.h"

#include "platform/ThreadPrimitives.h"

TPvJThreadPrint* PvJThreadPrint = nullptr;

TPvJThreadPrint::TPvJThreadPrint() : m_thread([this] { Run(); }) {}

TPvJThreadPrint::~TPvJThreadPrint()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_terminated = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TPvJThreadPrint::Run()
{
    pv::setThreadName(QStringLiteral("PrintThread"));
    std::unique_lock<std::mutex> guard(m_lock);
    // The print queue joins here; until then the thread only waits to be stopped.
    m_wake.wait(guard, [this] { return m_terminated; });
}
