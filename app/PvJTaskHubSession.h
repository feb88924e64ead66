#pragma once
// Fills the network task hub's slots that need the program's data modules: the job list's account
// and ping-service answers, the stored proxy settings, the time-zone option; and starts its session
// at sign-in with the database token and the program's database-task instance.
#include "task_hub/PvJProxySettingsStore.h"

class TdmQeTaskManager;
class TdmQessikDB;

// The proxy settings in the user's registry, the password sealed by the system service.
pv::IntfPtr<IPvJProxySettingsStore> PvJNewProxySettingsStore();

// The proxy setup wizard saves into the store and the hub reloads after it; the hub reads the
// stored settings now.
void PvJConnectTaskHub(TdmQeTaskManager& hub, const pv::IntfPtr<IPvJProxySettingsStore>& proxies);
void PvJDisconnectTaskHub(TdmQeTaskManager& hub);

// The program's hub and the entry and blog-list data: deleting an entry or a blog account takes its
// jobs along (a running post keeps its entry), and a renamed account's name reaches the listed jobs.
// Once the hub and those modules exist; undone before either goes.
void PvJConnectJobListNeighbours(TdmQeTaskManager& hub);
void PvJDisconnectJobListNeighbours();

// At sign-in: the hub's libraries get the token and passkey, then the job list loads.
void PvJStartTaskHubSession(TdmQeTaskManager& hub, const TdmQessikDB& db);
