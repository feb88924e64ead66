#pragma once
// Whether a failed transfer means the machine has no network at all, for the "no internet" events
// of the blog and rule managers.
#include <QString>
#include <cstdint>
#include <functional>

namespace PvLkNetwork {

// True when a network interface other than the loopback one is up. Empty: the system's answer.
void SetProbe(const std::function<bool()>& probe);
bool AnyInterfaceUp();

// The failure (a call's message, in the transport's words) found no host or no route, and no
// interface is up.
bool IsOffline(const QString& message);

} // namespace PvLkNetwork
