#include "microblog_ui/dmMicroBlogList.h"

TdmMicroBlogList* dmMicroBlogList = nullptr;
