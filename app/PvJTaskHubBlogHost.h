#pragma once
// Fills the network task hub's blog host with the program's data modules: entry states and removals,
// blog-list names and details, the trees reloaded after publishing and importing.
class TdmQeTaskManager;

void PvJConnectTaskHubBlog(TdmQeTaskManager& hub);
void PvJDisconnectTaskHubBlog(TdmQeTaskManager& hub);
