#include "blog_accounts/dmBloggingDB.h"

TdmBloggingDB* dmBloggingDB = nullptr;
