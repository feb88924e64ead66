#include "core/dmFileType.h"

TdmFileType* dmFileType = nullptr;
