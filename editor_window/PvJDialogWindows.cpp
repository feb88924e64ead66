/*
 * Forwards window registrations to two handlers kept in one function-local static. Each call tests
 * its own handler, so one may be installed without the other.
 */
#include "editor_window/PvJDialogWindows.h"

namespace {
struct Handlers {
    TPvJAddDialogWindow add;
    TPvJRemoveDialogWindow remove;
};

// Main thread only, like every window.
Handlers& handlers()
{
    static Handlers h;
    return h;
}
} // namespace

void PvJSetDialogWindowHandlers(TPvJAddDialogWindow add, TPvJRemoveDialogWindow remove)
{
    handlers() = {std::move(add), std::move(remove)};
}

int PvJAddDialogWindow(const TPvQjHandleInfoRec& entry)
{
    return handlers().add ? handlers().add(entry) : -1;
}

void PvJRemoveDialogWindow(const TPvQjHandleInfoRec& entry)
{
    if (handlers().remove)
        handlers().remove(entry);
}
