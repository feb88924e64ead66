#include "photos/dmLocation.h"

TdmLocation* dmLocation = nullptr;
