#include "core/dmCommon.h"

TdmCommon* dmCommon = nullptr;
