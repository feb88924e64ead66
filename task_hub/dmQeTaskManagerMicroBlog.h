#pragma once
// The hub's microblog part: the service callbacks it registers, the completion handlers of its messages,
// its hub events and what it reaches above the hub (the host the program fills).
#include "task_hub/PvJQeTaskHubEvent.h"

class TdmQeTaskManager;
class TPvJQeTaskHubWindow;

// What the microblog completions reach above the hub; defaults do nothing.
class IPvJQeTaskMicroBlogHost {
public:
    virtual ~IPvJQeTaskMicroBlogHost() = default;
};

class TdmQeTaskManagerMicroBlogPart {
public:
    void SetMicroBlogHost(IPvJQeTaskMicroBlogHost* host) { m_microblogHost = host; }

protected:
    TdmQeTaskManagerMicroBlogPart() = default;
    ~TdmQeTaskManagerMicroBlogPart() = default;
    // Binds the part's services and registers their callbacks (creation).
    void BindMicroBlogServices();
    // Tells the part's services that the hub goes away, clears their callbacks and releases them.
    void ReleaseMicroBlogServices();
    // Adds the handlers of the part's messages to the hub window.
    void AddMicroBlogMessages(TPvJQeTaskHubWindow& window);
    IPvJQeTaskMicroBlogHost& MicroBlogHost();

private:
    TdmQeTaskManager& hub();
    IPvJQeTaskMicroBlogHost* m_microblogHost = nullptr;
};
