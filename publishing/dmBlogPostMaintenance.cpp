#include "publishing/dmBlogPostMaintenance.h"

TdmBlogPostMaintenance* dmBlogPostMaintenance = nullptr;
