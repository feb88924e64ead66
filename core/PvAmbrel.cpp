/*
 * Runs the application from sign-in to exit: it owns the application-wide managers, starts the
 * session, answers the tray icon and shuts down in order. StartSession picks the startup mode and
 * starts a timer, whose tick activates the scheduler and asks about waiting jobs. Exit and
 * pending-job requests also arrive as messages on an own window and lead to the same methods.
 * SessionOpen and ShuttingDown decide what the tray callbacks and the exit check may do.
 */
#include "core/PvAmbrel.h"

#include "blog_accounts/PvJSNSAccountManager.h"
#include "core/PvJAppHosts.h"
#include "core/PvJContextLabelManager.h"
#include "core/ui/PvJLibDlg.h"
#include "core/PvJSearchManager.h"
#include "core/PvJSystemUtils.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjSystemTrayManager.h"
#include "core/dmResourceManager.h"
#include "core/frmPvQjOptions.h"
#include "core/ui/HourglassCursor.h"
#include "platform/Format.h"
#include "platform/MessageWindow.h"
#include "task_hub/PvJScheduler.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>

TPvAmbrel* PvAmbrel = nullptr;

namespace {
bool g_terminated = false;
}

void ApplicationTerminate()
{
    g_terminated = true;
    // Not quit(): that would first close every window, and the release sequence frees them itself.
    QCoreApplication::exit(0);
}

bool ApplicationTerminated()
{
    return g_terminated;
}

TPvAmbrel::TPvAmbrel(const QString& appOptionsFile)
{
    // The handler captures this object, so the destructor replaces it with an empty one before the
    // members go.
    if (IPvJMainWindowHost* host = PvJMainWindowHost())
        host->SetShowOptionsHandler([this](QWidget* parent) { ShowOptions(parent, 0); });
    m_window = std::make_unique<pv::MessageWindow>(QStringLiteral("TPvAmbrel"));
    m_window->setHandler(kMsgRequestExit, [this](const pv::Message& m) -> qintptr {
        // Only a zero wParam asks for the exit, and it leaves without the questions QueryExit
        // would ask.
        if (m.wParam == 0)
            ExitApplication(false);
        return 0;
    });
    m_window->setHandler(kMsgAskPendingJobs, [this](const pv::Message& m) -> qintptr {
        // A wParam of 1 offers yes and no only, other values add cancel. The reply is 1 when the
        // caller may carry on.
        return AskProcessPendingJobs(m.wParam == 1) ? 1 : 0;
    });
    m_window->setReportCallback([](const QString& className, const QString& message, int) {
        ShowErrorMessage(message);
    });
    m_startTimer = std::make_unique<QTimer>();
    m_startTimer->setInterval(1000);
    // The timer would repeat, but its tick stops it, so each start leads to one tick about a
    // second later.
    m_startTimer->setSingleShot(false);
    QObject::connect(m_startTimer.get(), &QTimer::timeout, [this] { StartTimerTick(); });
    // The options must exist before the context label manager, which is built from one of their
    // values.
    m_appOptions = std::make_unique<TPvQjFileDataUtilsAppOptions>(appOptionsFile);
    // The folder of PDF printouts is one of the user's options.
    if (IPvJPrintHost* print = PvJPrintHost())
        print->SetSettingsFile(appOptionsFile);
    m_systemUtils = std::make_unique<TPvJSystemUtils>();
    m_trayManager = std::make_unique<TPvQjSystemTrayManager>();
    m_trayManager->OnRestore = [this](bool& handled) { TrayRestore(handled); };
    m_trayManager->OnHide = [this](bool& handled) { TrayHide(handled); };
    m_trayManager->OnPopup = [this](int x, int y) { TrayPopup(x, y); };
    m_contextLabels = std::make_unique<TPvJContextLabelManager>(m_appOptions->GetShowContextLabel());
    m_communityAccounts = std::make_unique<TPvJSNSAccountManager>();
    m_searchManager = std::make_unique<TPvJSearchManager>();
    m_resourceManager = std::make_unique<TdmResourceManager>();
}

TPvAmbrel::~TPvAmbrel()
{
    if (IPvJMainWindowHost* host = PvJMainWindowHost())
        host->SetShowOptionsHandler({});
    if (IPvJPrintHost* print = PvJPrintHost())
        print->SetSettingsFile(QString());
    m_window.reset();
    FreeTrayManager();
    m_startTimer.reset();
    m_systemUtils.reset();
    m_resourceManager.reset();
    m_appOptions.reset();
    m_communityAccounts.reset();
    m_searchManager.reset();
    m_contextLabels.reset();
}

void TPvAmbrel::FreeTrayManager()
{
    // Runs from both ExitApplication and the destructor, so a second call finds nothing to do.
    if (!m_trayManager)
        return;
    m_trayManager->OnRestore = nullptr;
    m_trayManager->OnHide = nullptr;
    m_trayManager->OnPopup = nullptr;
    m_trayManager.reset();
}

QMainWindow* TPvAmbrel::GetMainForm() const
{
    IPvJMainWindowHost* host = PvJMainWindowHost();
    return host ? host->MainWindow() : nullptr;
}

void TPvAmbrel::StartSession()
{
    IPvJMainWindowHost* host = PvJMainWindowHost();
    QMainWindow* mainForm = GetMainForm();
    // A visible main window ends the call here, before services or the timer are started again.
    if (mainForm && mainForm->isVisible())
        return;
    if (mainForm)
        host->InitializeAfterSignIn();
    int mode = m_appOptions->GetStartupMode();
    // Starting in the tray needs a tray; without one the window is shown instead.
    if ((mode == 2 || mode == 3) && !TPvQjSystemTrayManager::IsTrayAvailable())
        mode = 0;
    // Holds the mode in effect, so a stored 2 without a tray is recorded as 0.
    StartupModeApplied = mode;
    switch (mode) {
    case 0:
        if (mainForm) {
            if (mainForm->isMinimized())
                mainForm->showMaximized();
            else
                mainForm->show();
        }
        break;
    case 1:
        if (host)
            host->NewArticle();
        break;
    case 2:
    case 3:
        if (m_trayManager) {
            m_trayManager->ShowIcon();
            m_trayManager->HideToTray();
        }
        break;
    default:
        break;
    }
    // The stored option decides whether the windows show their blogging commands.
    m_communityAccounts->LoadEnabledOption(false);
    if (dmQeTaskManager)
        dmQeTaskManager->StartServices();
    m_startTimer->start();
    SessionOpen = true;
}

void TPvAmbrel::StartTimerTick()
{
    // Stopped first, so that no further tick follows however long the question below stays open.
    m_startTimer->stop();
    if (PvJScheduler)
        PvJScheduler->Active = true;
    if (IPvJPrintHost* print = PvJPrintHost())
        print->SetReady(true);
    m_window->send(kMsgAskPendingJobs, 1, 0);
    if (dmQeTaskManager)
        dmQeTaskManager->CheckForNewVersion(false);
}

// True lets the caller go on, because nothing is waiting or the user leaves the jobs for later.
// False means the jobs were resumed or the user cancelled.
bool TPvAmbrel::AskProcessPendingJobs(bool yesNoOnly)
{
    const int count = dmQeTaskManager ? dmQeTaskManager->TaskMaintenance().GetWaitingTaskCount() : 0;
    if (count <= 0)
        return true;
    const QString text =
        pv::Format(QStringLiteral("You have %d entry(s) waiting in your Task List. Do you want to process them now?"), count);
    // Uses the task manager unchecked: a count above zero is reached only when it exists. Tasks of
    // category 3 stay waiting.
    auto resume = [] {
        dmQeTaskManager->TaskMaintenance().ResumeTasksExceptCategories({3});
        if (IPvJMainWindowHost* host = PvJMainWindowHost(); host && host->MainWindow())
            host->ShowTaskList();
    };
    if (yesNoOnly) {
        if (kMrYes != AskYesNo(text))
            return true;
        resume();
        return false;
    }
    switch (AskYesNoCancel(text, 1)) {
    case kMrYes:
        resume();
        return false;
    case kMrNo:
        return true;
    // Any other answer counts as cancel: the list is shown, but nothing is resumed.
    default:
        if (IPvJMainWindowHost* host = PvJMainWindowHost(); host && host->MainWindow())
            host->ShowTaskList();
        return false;
    }
}

bool TPvAmbrel::QueryExit()
{
    if (!SessionOpen)
        return true;
    // The jobs question comes before the editors, so cancelling it leaves every editor open.
    if (!AskProcessPendingJobs(false))
        return false;
    IPvJMainWindowHost* host = PvJMainWindowHost();
    return host ? host->CloseAllEditors(true) : true;
}

void TPvAmbrel::ExitApplication(bool askFirst)
{
    if (askFirst && !QueryExit())
        return;
    // Services stop while the tray manager still exists, since StopServices detaches its
    // callbacks.
    StopServices();
    FreeTrayManager();
    ApplicationTerminate();
}

void TPvAmbrel::PostExitRequest()
{
    // Posted rather than called, so the exit runs from the message handler and not inside the
    // caller's own code.
    m_window->post(kMsgRequestExit, 0, 0);
}

void TPvAmbrel::StopServices()
{
    // Set before anything stops, so TrayPopup opens no menu from here on.
    ShuttingDown = true;
    if (m_trayManager)
        m_trayManager->DetachCallbacks();
    if (dmQeTaskManager)
        dmQeTaskManager->StopServices();
    if (OnExit)
        OnExit();
}

void TPvAmbrel::TrayRestore(bool& handled)
{
    // Stays false until a session is open and the host exists, which tells the tray manager that
    // nothing was done here.
    handled = false;
    IPvJMainWindowHost* host = PvJMainWindowHost();
    if (SessionOpen && host) {
        host->ShowMainWindow();
        handled = true;
    }
}

void TPvAmbrel::TrayHide(bool& handled)
{
    handled = false;
    if (QMainWindow* mainForm = GetMainForm(); SessionOpen && mainForm) {
        mainForm->hide();
        handled = true;
    }
}

void TPvAmbrel::TrayPopup(int x, int y)
{
    // A main form can only come from an existing host, so the host needs no check of its own
    // below.
    if (ShuttingDown || !GetMainForm())
        return;
    QMenu* menu = PvJMainWindowHost()->TrayMenu(SessionOpen);
    if (menu && !menu->isEmpty())
        menu->popup(QPoint(x, y));
}

void TPvAmbrel::ShowOptions(QWidget* ParentForm, int PageId)
{
    // The guarded pointer turns null if the dialog is destroyed while it is shown, for example
    // with its parent, and the check after ShowModal then skips the deletion.
    QPointer<TfrmPvQjOptions> dialog;
    {
        // The inner block ends the wait cursor before the dialog is shown.
        pv::HourglassCursor hourglass;
        dialog = new TfrmPvQjOptions(ParentForm);
        try {
            dialog->PrepareOptionsPage(PageId, 0);
        } catch (...) {
            delete dialog.data();
            throw;
        }
    }
    dialog->ShowModal();
    if (dialog)
        dialog->deleteLater();
}
