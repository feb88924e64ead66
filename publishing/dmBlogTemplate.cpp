#include "publishing/dmBlogTemplate.h"

TdmBlogTemplate* dmBlogTemplate = nullptr;
