#pragma once
// The hub's blog part: the service callbacks it registers, the completion handlers of its messages,
// its hub events and what it reaches above the hub (the host the program fills).
#include "task_hub/PvJQeTaskHubEvent.h"

class TdmQeTaskManager;
class TPvJQeTaskHubWindow;

// What the blog completions reach above the hub; defaults do nothing.
class IPvJQeTaskBlogHost {
public:
    virtual ~IPvJQeTaskBlogHost() = default;
};

class TdmQeTaskManagerBlogPart {
public:
    void SetBlogHost(IPvJQeTaskBlogHost* host) { m_blogHost = host; }

protected:
    TdmQeTaskManagerBlogPart() = default;
    ~TdmQeTaskManagerBlogPart() = default;
    // Binds the part's services and registers their callbacks (creation).
    void BindBlogServices();
    // Tells the part's services that the hub goes away, clears their callbacks and releases them.
    void ReleaseBlogServices();
    // Adds the handlers of the part's messages to the hub window.
    void AddBlogMessages(TPvJQeTaskHubWindow& window);
    IPvJQeTaskBlogHost& BlogHost();

private:
    TdmQeTaskManager& hub();
    IPvJQeTaskBlogHost* m_blogHost = nullptr;
};
