#include "microblog_ui/dmMicroBlogAccount.h"

TdmMicroBlogAccount* dmMicroBlogAccount = nullptr;
