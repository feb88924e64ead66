/*
 * Forwards core's main-window calls to the global main form, application module and article page.
 * The globals are read again on every call, so the host may be installed before they exist; a call
 * that finds its target null does nothing or returns a neutral answer.
 */
#include "main_window/PvJMainWindowHost.h"

#include "article_library/PvQjMyArticles.h"
#include "core/PvJAppHosts.h"
#include "main_window/dmApplicationMain.h"
#include "main_window/frmPvJMain.h"

namespace {

class MainWindowHost final : public IPvJMainWindowHost {
public:
    QMainWindow* MainWindow() const override { return frmPvJMain; }
    void InitializeAfterSignIn() override
    {
        if (frmPvJMain)
            frmPvJMain->InitializeAfterSignIn();
    }
    void ShowTaskList() override
    {
        if (frmPvJMain)
            frmPvJMain->ShowTaskList();
    }
    QMenu* TrayMenu(bool sessionOpen) const override
    {
        if (!frmPvJMain)
            return nullptr;
        return sessionOpen ? frmPvJMain->dxbpmenuTray : frmPvJMain->dxbpmenuLoginTray;
    }
    void ShowMainWindow() override
    {
        if (dmApplicationMain)
            dmApplicationMain->ShowMainWindow();
    }
    // False means that an editor refused to close; without the module nothing can refuse, so the
    // answer is true.
    bool CloseAllEditors(bool askSave) override
    {
        return dmApplicationMain ? dmApplicationMain->CloseAllEditors(askSave) : true;
    }
    void NewArticle() override
    {
        if (PvQjMyArticles)
            PvQjMyArticles->NewArticle();
    }
    void SetShowOptionsHandler(std::function<void(QWidget*)> handler) override
    {
        TfrmPvJMain::OnShowOptions = std::move(handler);
    }
};

MainWindowHost g_host;

} // namespace

void PvJInstallMainWindowHost()
{
    PvJSetMainWindowHost(&g_host);
}

void PvJRemoveMainWindowHost()
{
    // A host that someone else has set since the install stays in place.
    if (PvJMainWindowHost() == &g_host)
        PvJSetMainWindowHost(nullptr);
}
