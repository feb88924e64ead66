#include "editor/dmTemplate.h"

TdmTemplate* dmTemplate = nullptr;
