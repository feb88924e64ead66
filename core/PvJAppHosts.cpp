/*
 * Keeps the two host pointers that the setters replace and the getters return; nothing here owns
 * or deletes a host.
 */
#include "core/PvJAppHosts.h"

namespace {
IPvJMainWindowHost* g_mainWindowHost = nullptr;
IPvJPrintHost* g_printHost = nullptr;
} // namespace

void PvJSetMainWindowHost(IPvJMainWindowHost* host)
{
    g_mainWindowHost = host;
}

IPvJMainWindowHost* PvJMainWindowHost()
{
    return g_mainWindowHost;
}

void PvJSetPrintHost(IPvJPrintHost* host)
{
    g_printHost = host;
}

IPvJPrintHost* PvJPrintHost()
{
    return g_printHost;
}
