#include "core/dmIcons.h"

TdmIcons* dmIcons = nullptr;
