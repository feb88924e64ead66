#include "core/dmImages.h"

TdmImages* dmImages = nullptr;
