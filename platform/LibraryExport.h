#pragma once
// The one form of a library's factory export: one out parameter that receives an interface
// reference (with one reference added for the caller). Only these symbols are visible.
#include "platform/Interfaces.h"

#define PV_EXPORT extern "C" __attribute__((visibility("default")))

using TPvFactoryExport = void (*)(IInterface** intf);

// Fills an export's out parameter and keeps exceptions inside the library.
template <class Make>
void pvFillExport(IInterface** intf, Make&& make) noexcept
{
    if (!intf)
        return;
    *intf = nullptr;
    try {
        pv::IntfPtr<IInterface> made = make();
        *intf = made.detach();
    } catch (...) {
        *intf = nullptr;
    }
}
