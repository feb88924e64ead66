#pragma once
// The hub's photo part: the service callbacks it registers, the completion handlers of its messages,
// its hub events and what it reaches above the hub (the host the program fills).
#include "task_hub/PvJQeTaskHubEvent.h"

class TdmQeTaskManager;
class TPvJQeTaskHubWindow;

// What the photo completions reach above the hub; defaults do nothing.
class IPvJQeTaskPhotoHost {
public:
    virtual ~IPvJQeTaskPhotoHost() = default;
};

class TdmQeTaskManagerPhotoPart {
public:
    void SetPhotoHost(IPvJQeTaskPhotoHost* host) { m_photoHost = host; }

protected:
    TdmQeTaskManagerPhotoPart() = default;
    ~TdmQeTaskManagerPhotoPart() = default;
    // Binds the part's services and registers their callbacks (creation).
    void BindPhotoServices();
    // Tells the part's services that the hub goes away, clears their callbacks and releases them.
    void ReleasePhotoServices();
    // Adds the handlers of the part's messages to the hub window.
    void AddPhotoMessages(TPvJQeTaskHubWindow& window);
    IPvJQeTaskPhotoHost& PhotoHost();

private:
    TdmQeTaskManager& hub();
    IPvJQeTaskPhotoHost* m_photoHost = nullptr;
};
