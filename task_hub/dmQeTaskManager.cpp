#include "task_hub/dmQeTaskManager.h"

TdmQeTaskManager* dmQeTaskManager = nullptr;
