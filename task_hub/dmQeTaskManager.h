#pragma once
// The network task hub. Created by the start-up sequence without owner, loaded after sign-in.
#include "task_hub/dmQeTaskTaskMaintenance.h"

class TdmQeTaskManager {
public:
    TdmQeTaskManager() = default;
    TdmQeTaskManager(const TdmQeTaskManager&) = delete;
    TdmQeTaskManager& operator=(const TdmQeTaskManager&) = delete;

    void LoadJobs() { ++LoadCount; }
    // Once per process: a second call does nothing until StopServices.
    void StartServices() { ServicesStarted = true; }
    void StopServices() { ServicesStarted = false; }
    // The regular (false) or forced (true) check for a new program version.
    void CheckForNewVersion(bool forced) { ++VersionChecks; }

    TdmQeTaskTaskMaintenance& TaskMaintenance() { return m_taskMaintenance; }

    int LoadCount = 0;
    bool ServicesStarted = false;
    int VersionChecks = 0;

private:
    TdmQeTaskTaskMaintenance m_taskMaintenance;
};

// Set while the object exists.
extern TdmQeTaskManager* dmQeTaskManager;
