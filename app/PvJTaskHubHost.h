#pragma once
// The program's side of the network task hub: the application controller's shut-down flag, the main
// window's messages, the forms' broadcast, the browser, the error box, the shared images and the
// application options; and what the hub's desktop alerts open when clicked.
#include "task_hub/PvJQeTaskHubHost.h"

class TdmQeTaskManager;

class TPvJTaskHubHost : public IPvJQeTaskHubHost {
public:
    bool IsShuttingDown() override;
    void PostMainWindowMessage(int msg, qintptr wParam, qintptr lParam) override;
    void BroadcastFormMessage(int msg, qintptr wParam, qintptr lParam) override;
    // Only an http or https address with a host reaches the browser. Called on a worker, this and
    // the error box wait for the main thread's next turn.
    void OpenURL(const QString& url) override;
    void ShowErrorMessage(const QString& text) override;
    QByteArray DefaultUserPicture50() override;
    int IntOption(const QString& section, const QString& key, int defaultValue) override;

    // Whether the address is one the browser may be given.
    static bool IsWebAddress(const QString& url);
};

// After the hub is made: it reaches the program through the one host of the process, and its alerts
// get the shared images and their click actions.
void PvJConnectTaskHubHost(TdmQeTaskManager& hub);
// Before the hub goes.
void PvJDisconnectTaskHubHost(TdmQeTaskManager& hub);
