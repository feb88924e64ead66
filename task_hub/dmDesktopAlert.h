#pragma once
// The desktop alerts of the hub. Every alert record goes through ShowAlert on the main thread; the
// program fills the presenter that draws the alert window.
#include "task_hub/PvQjAlertInfo.h"

#include <functional>

class TdmDesktopAlert {
public:
    using Presenter = std::function<void(const TPvQjAlertInfoRec&)>;
    // Shows one alert; nothing while the program shuts down (the rule is the hub's).
    void ShowAlert(const TPvQjAlertInfoRec& alert);
    // Closes every open alert window (the hub goes away).
    void CloseAllAlerts();

    void SetPresenter(Presenter presenter, std::function<void()> closeAll = {});
    void SetShuttingDownRule(std::function<bool()> rule) { m_shuttingDown = std::move(rule); }

private:
    Presenter m_presenter;
    std::function<void()> m_closeAll;
    std::function<bool()> m_shuttingDown;
};
