#pragma once
// Connects My Album to the program above it: the add-photo command, messages to the main window's
// hidden window and the browser. The web album set-up and the account wizards are filled by
// PvJConnectOnlineStorage; the photo editor and sharing are left unset: their commands stay off
// with their reasons.
void PvJConnectAppPhotos();
void PvJDisconnectAppPhotos();
