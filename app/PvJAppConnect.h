#pragma once
// Connects core to the subsystems built on it: the hosts of the main window and the print thread, the
// Options dialog's pages and the password dialog. The start-up sequence calls it before the first
// object is created; the release sequence disconnects after the last is freed.
void PvJConnectSubsystems();
void PvJDisconnectSubsystems();
