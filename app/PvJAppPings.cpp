/*
 * Makes the resource manager the source of the ping services; while there is none, the caller's
 * list stays as it was passed.
 */
#include "app/PvJAppPings.h"

#include "core/PvAmbrel.h"
#include "core/dmResourceManager.h"
#include "publishing/dmPingProvider.h"

void PvJConnectPingSources()
{
    TdmPingProvider::SetProviderSource([](TPvLkPingServiceProviderArray& out) {
        if (PvAmbrel && PvAmbrel->ResourceManager())
            PvAmbrel->ResourceManager()->GetPingServiceProviders(out);
    });
}
