#pragma once
// The application controller: owns the program-wide objects that belong to no module, starts the
// session after sign-in by the start-up mode, enables the background threads a second later and
// conducts the exit. Exit and the pending-jobs question can be requested through its message window.
#include <QString>
#include <functional>
#include <memory>

class QTimer;
class QMainWindow;
class QWidget;
class TPvJSystemUtils;
class TPvQjSystemTrayManager;
class TdmResourceManager;
class TPvQjFileDataUtilsAppOptions;
class TPvJContextLabelManager;
class TPvJSNSAccountManager;
class TPvJSearchManager;
namespace pv {
class MessageWindow;
}

inline constexpr int kMsgRequestExit = 3413;
inline constexpr int kMsgAskPendingJobs = 3443;

class TPvAmbrel {
public:
    // appOptionsFile: the full path of "AppOption.ini".
    explicit TPvAmbrel(const QString& appOptionsFile);
    ~TPvAmbrel();
    TPvAmbrel(const TPvAmbrel&) = delete;
    TPvAmbrel& operator=(const TPvAmbrel&) = delete;

    void StartSession();
    void StartTimerTick();
    // True when the caller may go on (nothing pending, or the user declined processing).
    bool AskProcessPendingJobs(bool yesNoOnly);
    bool QueryExit();
    // The Options dialog on PageId, modal over ParentForm.
    void ShowOptions(QWidget* ParentForm, int PageId);
    void ExitApplication(bool askFirst);
    void PostExitRequest();
    void StopServices();
    bool IsShuttingDown() const { return ShuttingDown; }
    QMainWindow* GetMainForm() const;

    void TrayRestore(bool& handled);
    void TrayHide(bool& handled);
    void TrayPopup(int x, int y);

    TPvJSystemUtils* SystemUtils() const { return m_systemUtils.get(); }
    TPvQjSystemTrayManager* TrayManager() const { return m_trayManager.get(); }
    TdmResourceManager* ResourceManager() const { return m_resourceManager.get(); }
    TPvQjFileDataUtilsAppOptions* AppOptions() const { return m_appOptions.get(); }
    TPvJContextLabelManager* ContextLabels() const { return m_contextLabels.get(); }
    TPvJSNSAccountManager* CommunityAccounts() const { return m_communityAccounts.get(); }
    TPvJSearchManager* SearchManager() const { return m_searchManager.get(); }
    QTimer* StartTimer() const { return m_startTimer.get(); }
    pv::MessageWindow* Window() const { return m_window.get(); }

    bool SessionOpen = false;
    bool DatabaseOpened = false;
    bool ShuttingDown = false;
    // The start-up mode acted on by the last StartSession (after a tray fallback).
    int StartupModeApplied = -1;
    std::function<void()> OnExit;

private:
    void FreeTrayManager();

    std::unique_ptr<pv::MessageWindow> m_window;
    std::unique_ptr<QTimer> m_startTimer;
    std::unique_ptr<TPvQjFileDataUtilsAppOptions> m_appOptions;
    std::unique_ptr<TPvJSystemUtils> m_systemUtils;
    std::unique_ptr<TPvQjSystemTrayManager> m_trayManager;
    std::unique_ptr<TPvJContextLabelManager> m_contextLabels;
    std::unique_ptr<TPvJSNSAccountManager> m_communityAccounts;
    std::unique_ptr<TPvJSearchManager> m_searchManager;
    std::unique_ptr<TdmResourceManager> m_resourceManager;
};

// Set while the object exists.
extern TPvAmbrel* PvAmbrel;

// Asks the application to terminate: the message loop ends after the current message, or is never
// entered when it has not started yet.
void ApplicationTerminate();
bool ApplicationTerminated();
