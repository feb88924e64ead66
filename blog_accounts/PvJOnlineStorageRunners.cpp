/*
 * Holds the one shared set of wizard runners, created on first use.
 */
#include "blog_accounts/PvJOnlineStorageRunners.h"

TPvJOnlineStorageRunners& OnlineStorageRunners()
{
    static TPvJOnlineStorageRunners runners;
    return runners;
}
