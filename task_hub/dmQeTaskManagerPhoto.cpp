#include "task_hub/dmQeTaskManagerPhoto.h"

#include "task_hub/PvJQeTaskHubWindow.h"
#include "task_hub/dmQeTaskManager.h"

TdmQeTaskManager& TdmQeTaskManagerPhotoPart::hub()
{
    return static_cast<TdmQeTaskManager&>(*this);
}

IPvJQeTaskPhotoHost& TdmQeTaskManagerPhotoPart::PhotoHost()
{
    static IPvJQeTaskPhotoHost none;
    return m_photoHost ? *m_photoHost : none;
}

void TdmQeTaskManagerPhotoPart::BindPhotoServices() {}

void TdmQeTaskManagerPhotoPart::ReleasePhotoServices() {}

void TdmQeTaskManagerPhotoPart::AddPhotoMessages(TPvJQeTaskHubWindow& window)
{
    Q_UNUSED(window)
}

std::uint8_t TdmQeTaskManagerPhotoPart::VerificationCodeRequired(TPvJQeTaskVerifyCodeAsk& ask)
{
    ask.Answer.clear();
    return 4;
}
