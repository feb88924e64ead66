/*
 * Holds the program's one set of hooks, created on first use.
 */
#include "photos/PvJPhotoHooks.h"

TPvJPhotoHooks& PhotoHooks()
{
    static TPvJPhotoHooks hooks;
    return hooks;
}
