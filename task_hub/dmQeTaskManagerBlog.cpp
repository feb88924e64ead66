#include "task_hub/dmQeTaskManagerBlog.h"

#include "task_hub/PvJQeTaskHubWindow.h"
#include "task_hub/dmQeTaskManager.h"

TdmQeTaskManager& TdmQeTaskManagerBlogPart::hub()
{
    return static_cast<TdmQeTaskManager&>(*this);
}

IPvJQeTaskBlogHost& TdmQeTaskManagerBlogPart::BlogHost()
{
    static IPvJQeTaskBlogHost none;
    return m_blogHost ? *m_blogHost : none;
}

void TdmQeTaskManagerBlogPart::BindBlogServices() {}

void TdmQeTaskManagerBlogPart::ReleaseBlogServices() {}

void TdmQeTaskManagerBlogPart::AddBlogMessages(TPvJQeTaskHubWindow& window)
{
    Q_UNUSED(window)
}
