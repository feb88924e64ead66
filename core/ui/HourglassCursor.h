#pragma once
// The hourglass lives with the platform widgets, so that lower layers use it too.
#include "platform/widgets/HourglassCursor.h"
