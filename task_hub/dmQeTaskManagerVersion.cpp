// The hub's version check over the system service's version process.
#include "task_hub/dmQeTaskManager.h"

#include "core/binder/PvJBinders.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace {

// Hands the result to the hub's handler on the main thread (the process reports on its own).
void deliver(const TPvLkVersionUpdateResultRec& result)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, [result] {
        if (dmQeTaskManager && dmQeTaskManager->OnVersionChecked)
            dmQeTaskManager->OnVersionChecked(result);
    }, Qt::QueuedConnection);
}

TPvLkVersionUpdateResultRec failed(const QString& message)
{
    TPvLkVersionUpdateResultRec r;
    r.Status = 1;
    r.ErrorMessage = message;
    return r;
}

TPvLkVersionUpdateResultRec versionResultOf(const TPvQjVersioinUpdateInfoRec& info)
{
    if (!info.DownloadStatus.Success)
        return failed(info.DownloadStatus.ErrorMessage);
    // A text without its version number is no answer.
    if (info.VersionNo.trimmed().isEmpty())
        return failed(QStringLiteral("The version text is not readable."));
    TPvLkVersionUpdateResultRec r;
    r.Status = 0;
    r.NewVersion = info.HasNewVersion;
    r.VersionText = info.VersionNo.trimmed();
    r.NewVersionMessage = info.NewMessage;
    r.OldVersionMessage = info.OldMessage;
    r.DownloadAddress = info.URL.trimmed();
    r.Query.DialogMessage = info.DialogMessage.trimmed();
    r.Query.ActionYes = info.DialogActionYes.trimmed();
    r.Query.ActionNo = info.DialogActionNo.trimmed();
    return r;
}

} // namespace

struct TdmQeTaskManager::VersionCheck {
    pv::IntfPtr<IPvSMVersionProcess> process;
};

void TdmQeTaskManager::CheckForNewVersion(bool forced)
{
    ++VersionChecks;
    if (!forced)
        return;
    const QString address = VersionCheckAddress.trimmed();
    if (address.isEmpty()) {
        deliver(failed(QStringLiteral("The update check is not configured.")));
        return;
    }
    try {
        if (!m_versionCheck || !m_versionCheck->process) {
            pv::IntfPtr<IPvSystemManager> manager;
            BindSystemManager(manager);
            pv::IntfPtr<IPvSMVersionProcess> process;
            if (manager)
                manager->GetVersionProcess(process);
            if (!process) {
                deliver(failed(QStringLiteral("The update check is not available.")));
                return;
            }
            process->SetOnVersionChecked([](const TPvQjVersioinUpdateInfoRec& info) { deliver(versionResultOf(info)); });
            m_versionCheck = std::make_shared<VersionCheck>();
            m_versionCheck->process = process;
        }
        m_versionCheck->process->CheckNow(address, CurrentVersion);
    } catch (const pv::Exception& e) {
        deliver(failed(e.message()));
    }
}
