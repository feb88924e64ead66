#include "notes/dmToDoTask.h"

TdmToDoTask* dmToDoTask = nullptr;
