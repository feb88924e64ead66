#include "task_hub/dmQeTaskManagerMicroBlog.h"

#include "task_hub/PvJQeTaskHubWindow.h"
#include "task_hub/dmQeTaskManager.h"

TdmQeTaskManager& TdmQeTaskManagerMicroBlogPart::hub()
{
    return static_cast<TdmQeTaskManager&>(*this);
}

IPvJQeTaskMicroBlogHost& TdmQeTaskManagerMicroBlogPart::MicroBlogHost()
{
    static IPvJQeTaskMicroBlogHost none;
    return m_microblogHost ? *m_microblogHost : none;
}

void TdmQeTaskManagerMicroBlogPart::BindMicroBlogServices() {}

void TdmQeTaskManagerMicroBlogPart::ReleaseMicroBlogServices() {}

void TdmQeTaskManagerMicroBlogPart::AddMicroBlogMessages(TPvJQeTaskHubWindow& window)
{
    Q_UNUSED(window)
}
