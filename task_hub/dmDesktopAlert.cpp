#include "task_hub/dmDesktopAlert.h"

void TdmDesktopAlert::ShowAlert(const TPvQjAlertInfoRec& alert)
{
    if (m_shuttingDown && m_shuttingDown())
        return;
    if (m_presenter)
        m_presenter(alert);
}

void TdmDesktopAlert::CloseAllAlerts()
{
    if (m_closeAll)
        m_closeAll();
}

void TdmDesktopAlert::SetPresenter(Presenter presenter, std::function<void()> closeAll)
{
    m_presenter = std::move(presenter);
    m_closeAll = std::move(closeAll);
}
