#include "notes/dmSchedulerResource.h"

TdmSchedulerResource* dmSchedulerResource = nullptr;
