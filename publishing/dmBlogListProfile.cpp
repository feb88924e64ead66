#include "publishing/dmBlogListProfile.h"

TdmBlogListProfile* dmBlogListProfile = nullptr;
