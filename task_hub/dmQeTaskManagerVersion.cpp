// The hub's version check over the system service's version process.
#include "task_hub/dmQeTaskManager.h"

#include "core/binder/PvJBinders.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <atomic>

namespace {

// Hands the result to the hub on the main thread (the process reports on its own): a manual check's
// answer to OnVersionChecked; an automatic check's only when it found a newer version, to
// OnNewVersionFound (the main window's message 2333), and failures stay quiet.
void deliver(const TPvLkVersionUpdateResultRec& result, bool forced)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, [result, forced] {
        // like every report of a library, dropped once the program shuts down
        if (!dmQeTaskManager || dmQeTaskManager->Host().IsShuttingDown())
            return;
        if (forced) {
            if (dmQeTaskManager->OnVersionChecked)
                dmQeTaskManager->OnVersionChecked(result);
        } else if (result.Status == 0 && result.NewVersion && dmQeTaskManager->OnNewVersionFound) {
            dmQeTaskManager->OnNewVersionFound(result);
        }
    }, Qt::QueuedConnection);
}

TPvLkVersionUpdateResultRec failed(const QString& message, std::uint8_t code = 0)
{
    TPvLkVersionUpdateResultRec r;
    r.Status = code == 4 ? 2 : 1; // a cancelled check is aborted, not failed
    r.ErrorMessage = message;
    return r;
}

TPvLkVersionUpdateResultRec versionResultOf(const TPvQjVersioinUpdateInfoRec& info)
{
    if (!info.DownloadStatus.Success)
        return failed(info.DownloadStatus.ErrorMessage, info.DownloadStatus.ErrorCode);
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
    std::atomic<bool> forced{false};
};

void TdmQeTaskManager::CheckForNewVersion(bool forced)
{
    ++VersionChecks;
    // the forced check reads the "latest" file; the regular one the file SetVersionInfoUrl chose
    const QString address = (forced || m_versionFileLatest ? VersionCheckAddress : VersionFileAddress).trimmed();
    if (address.isEmpty()) {
        deliver(failed(QStringLiteral("The update check is not configured.")), forced);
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
                deliver(failed(QStringLiteral("The update check is not available.")), forced);
                return;
            }
            m_versionCheck = std::make_shared<VersionCheck>();
            m_versionCheck->process = process;
            // One process serves both kinds of check; the answer goes where the latest one asked.
            std::weak_ptr<VersionCheck> check = m_versionCheck;
            process->SetOnVersionChecked([check](const TPvQjVersioinUpdateInfoRec& info) {
                const auto alive = check.lock();
                deliver(versionResultOf(info), !alive || alive->forced);
            });
        }
        m_versionCheck->forced = forced;
        m_versionCheck->process->CheckNow(address, CurrentVersion);
    } catch (const pv::Exception& e) {
        deliver(failed(e.message()), forced);
    }
}
