#pragma once
// The organizer's reminders for the session: the engine and its window, made once the calendars are
// loaded, and stopped before the program's objects go.
void PvJStartReminders();
void PvJStopReminders();
