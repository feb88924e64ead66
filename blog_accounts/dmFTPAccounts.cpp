#include "blog_accounts/dmFTPAccounts.h"

TdmFTPAccounts* dmFTPAccounts = nullptr;
