#include "editor_window/PvJFormMessages.h"

namespace {

TPvJFormBroadcaster& formBroadcaster()
{
    static TPvJFormBroadcaster broadcaster;
    return broadcaster;
}

} // namespace

void PvJSetFormBroadcaster(TPvJFormBroadcaster broadcaster)
{
    formBroadcaster() = std::move(broadcaster);
}

void PvJBroadcastFormMessage(int msg, qintptr wParam, qintptr lParam)
{
    if (formBroadcaster())
        formBroadcaster()(msg, wParam, lParam);
}
