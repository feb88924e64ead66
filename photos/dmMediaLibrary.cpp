#include "photos/dmMediaLibrary.h"

TdmMediaLibrary* dmMediaLibrary = nullptr;
