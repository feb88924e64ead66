#include "publishing/dmTrackPingURL.h"

TdmTrackPingURL* dmTrackPingURL = nullptr;
