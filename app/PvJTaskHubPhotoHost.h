#pragma once
// Fills the task hub's photo host: the verification-code dialogs (one modal per code of stage 0, the
// one queued window for the others) and the photo and web-album names of the deletion alerts.
class TdmQeTaskManager;

void PvJConnectTaskHubPhoto(TdmQeTaskManager& hub);
void PvJDisconnectTaskHubPhoto(TdmQeTaskManager& hub);
