#pragma once
// Answers the application controller's questions about the main window (core's main-window host).
// Installed by the program at start; tests install it around the window they drive.
void PvJInstallMainWindowHost();
void PvJRemoveMainWindowHost();
