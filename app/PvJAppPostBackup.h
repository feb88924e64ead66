#pragma once
// Connects "Post Backup" to the main window's "Backup" command.
void PvJConnectPostBackup();
void PvJDisconnectPostBackup();
