#pragma once
// Connects the online storage wizards, the web album account wizard and the assign dialog to the
// layers below that open them (the online storage runners, the photo views' set-up and account
// hooks). After a wizard that saved, the upload targets and the FTP accounts are loaded again.
void PvJConnectOnlineStorage();
void PvJDisconnectOnlineStorage();
