#include "publishing/dmPingProvider.h"

TdmPingProvider* dmPingProvider = nullptr;
