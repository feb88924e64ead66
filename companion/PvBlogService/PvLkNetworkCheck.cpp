#include "companion/PvBlogService/PvLkNetworkCheck.h"

#include <QNetworkInterface>
#include <mutex>

namespace PvLkNetwork {

namespace {
std::mutex g_lock;
std::function<bool()> g_probe;

bool systemAnswer()
{
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}
} // namespace

void SetProbe(const std::function<bool()>& probe)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_probe = probe;
}

bool AnyInterfaceUp()
{
    std::function<bool()> probe;
    {
        std::lock_guard<std::mutex> g(g_lock);
        probe = g_probe;
    }
    return probe ? probe() : systemAnswer();
}

bool IsOffline(const QString& message)
{
    // the transport's words for a name not resolved and a network or host without a route; a refused
    // connection means something answered
    static const char* const kWords[] = {"resolve", "unreachable", "no route"};
    bool named = false;
    for (const char* word : kWords)
        named = named || message.contains(QLatin1String(word), Qt::CaseInsensitive);
    return named && !AnyInterfaceUp();
}

} // namespace PvLkNetwork
