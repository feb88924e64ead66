#include "app/PvJTaskHubHost.h"

#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "editor_window/PvJFormMessages.h"
#include "foundation/PvLinkOpener.h"
#include "main_window/dmMainFunction.h"
#include "main_window/frmPvJMain.h"
#include "notes/PvQjMyNotes.h"
#include "platform/MessageWindow.h"
#include "task_hub/dmQeTaskManager.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QThread>
#include <QUrl>

namespace {

// Runs f on the main thread: at once there, queued from a worker (widgets and the desktop services
// are the main thread's).
void hubHostOnMainThread(std::function<void()> f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        f();
    else
        QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

} // namespace

bool TPvJTaskHubHost::IsShuttingDown()
{
    return PvAmbrel && PvAmbrel->IsShuttingDown();
}

void TPvJTaskHubHost::PostMainWindowMessage(int msg, qintptr wParam, qintptr lParam)
{
    TfrmPvJMain::HiddenWindow().post(msg, wParam, lParam);
}

void TPvJTaskHubHost::BroadcastFormMessage(int msg, qintptr wParam, qintptr lParam)
{
    PvJBroadcastFormMessage(msg, wParam, lParam);
}

bool TPvJTaskHubHost::IsWebAddress(const QString& url)
{
    return pv::isWebAddress(url);
}

void TPvJTaskHubHost::OpenURL(const QString& url)
{
    // Addresses come from services and alerts: nothing but a web page is opened.
    if (IsWebAddress(url))
        pv::openOutsideLink(QUrl(url.trimmed(), QUrl::StrictMode).toString());
}

void TPvJTaskHubHost::ShowErrorMessage(const QString& text)
{
    hubHostOnMainThread([text] { ::ShowErrorMessage(text); });
}

QByteArray TPvJTaskHubHost::DefaultUserPicture50()
{
    return dmImages ? dmImages->Png50Bytes(0) : QByteArray();
}

int TPvJTaskHubHost::IntOption(const QString& section, const QString& key, int defaultValue)
{
    if (!PvAmbrel || !PvAmbrel->AppOptions())
        return defaultValue;
    return PvAmbrel->AppOptions()->ReadInteger(section, key, defaultValue);
}

namespace {

TPvJTaskHubHost& programHost()
{
    static TPvJTaskHubHost host;
    return host;
}

} // namespace

void PvJConnectTaskHubHost(TdmQeTaskManager& hub)
{
    TPvJTaskHubHost& host = programHost();
    hub.SetHost(&host);
    TPvJDesktopAlertActions actions;
    actions.Image = [](int size, int index) {
        QImage image;
        if (dmImages) {
            if (size == 32)
                dmImages->GetPng32(index, &image);
            else if (size == 50)
                dmImages->GetPng50(index, &image);
        }
        return image;
    };
    actions.OpenURL = [&host](const QString& url) { host.OpenURL(url); };
    actions.MainWindowMessage = [](int msg, qintptr wParam, qintptr lParam) { TfrmPvJMain::HiddenWindow().send(msg, wParam, lParam); };
    actions.OpenNote = [](std::int32_t noteId, std::int32_t mode, std::int32_t noteRef) {
        if (PvQjMyNotes)
            PvQjMyNotes->OpenNote(noteId, mode, noteRef);
    };
    // A failed job's alert: the click has closed it; the modal "Error Details" opens once the click has
    // returned (a nested loop inside the alert's own click would run under it), and not when the hub
    // went or is no longer connected meanwhile.
    actions.ShowDetails = [&hub, &host](const TPvQjAlertInfoRec& alert) {
        QMetaObject::invokeMethod(
            &hub.Window(),
            [&hub, &host, alert] {
                if (&hub.Host() != &host || host.IsShuttingDown())
                    return;
                hub.ShowTaskErrorDetails(alert);
            },
            Qt::QueuedConnection);
    };
    actions.RunAction = [&host](int action) {
        if (action == 2)
            host.RunWebJotaraAccountSetup();
        else if (action == 3)
            host.RunBlogAccountWizardMode7();
    };
    hub.DesktopAlert().SetActions(std::move(actions));
    hub.DesktopAlert().CommunityHomeAddress = hub.CommunityServiceAddress();
    // the maker's home page and the second update-info file are [Services] settings
    hub.ProductWebsiteAddress = TdmMainFunction::ServiceAddress(QStringLiteral("HomePageAddress"));
    hub.VersionFileAddress = TdmMainFunction::ServiceAddress(QStringLiteral("VersionFileAddress"));
    // the application key is a setting; without one the built-in default stays
    const QString applicationKey = TdmMainFunction::ServiceAddress(QStringLiteral("ApplicationKey"));
    hub.ApplicationKey = applicationKey.isEmpty() ? TdmQeTaskManager::DefaultApplicationKey() : applicationKey;
}

void PvJDisconnectTaskHubHost(TdmQeTaskManager& hub)
{
    hub.DesktopAlert().CloseAllAlerts();
    hub.DesktopAlert().SetActions({});
    hub.SetHost(nullptr);
}
