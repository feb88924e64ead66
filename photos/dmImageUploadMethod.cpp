#include "photos/dmImageUploadMethod.h"

TdmImageUploadMethod* dmImageUploadMethod = nullptr;
