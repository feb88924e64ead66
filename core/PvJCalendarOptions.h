#pragma once
// The ten calendar options as every calendar of the program paints with them.
#include "platform/widgets/DateNavigator.h"

// From the database options (each missing one stored with its default); defaults without them.
pv::CalendarPaintOptions PvJReadCalendarPaintOptions();
