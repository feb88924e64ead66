#include "publishing/PvJBlogTaskController.h"

TPvJBlogTaskController* PvJBlogTaskController = nullptr;
