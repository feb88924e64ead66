#include "publishing/dmBlogPostSetup.h"

TdmBlogPostSetup* dmBlogPostSetup = nullptr;
