#include "publishing/dmBlogListCategory.h"

TdmBlogListCategory* dmBlogListCategory = nullptr;
