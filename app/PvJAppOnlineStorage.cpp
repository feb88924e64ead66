/*
 * Supplies the functions that run the online storage wizards and the assign dialog, and stores
 * them in a shared runner table. The photo hooks call through that table with the active window as
 * owner, so it must be filled by the time they run. Each run creates its form, guards it for
 * freeing and hands back the result. Disconnecting resets the whole table, but of the photo hooks
 * just the three set here.
 */
#include "app/PvJAppOnlineStorage.h"

#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "blog_accounts/dmFTPAccounts.h"
#include "blog_accounts/ui/frmPvJWizardAssignOnlineStorage.h"
#include "blog_accounts/ui/frmPvJWizardFTPAccountSetup.h"
#include "blog_accounts/ui/frmPvJWizardOnlineStorage.h"
#include "core/ui/PvJLibDlg.h"
#include "main_window/frmPvJMain.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmImageUploadMethod.h"

#include <QApplication>
#include <QPointer>

namespace onlineStorageAppLocal {

QWidget* activeForm()
{
    // There is no active window while the program is in the background; the main window then
    // serves as owner.
    if (QWidget* w = QApplication::activeWindow())
        return w;
    return frmPvJMain;
}

// What a saved account changes: the shared upload-target list (every open tree shows it) and the
// FTP accounts.
void reloadTargets()
{
    if (dmImageUploadMethod)
        dmImageUploadMethod->Refresh();
    if (dmFTPAccounts)
        dmFTPAccounts->Reload();
}

// One online storage wizard run: created, run modally and freed on every path (an exception
// passes on after). The wizard reloads the shared lists itself after each save and removal.
template <class Run>
bool runOnlineStorageWizard(QWidget* owner, Run run)
{
    QPointer<TfrmPvJWizardOnlineStorage> wizard = new TfrmPvJWizardOnlineStorage(owner);
    // The guard frees the wizard when run returns or throws, so run must not keep the reference it
    // is given.
    const TPvQjFormGuard<TfrmPvJWizardOnlineStorage> free{wizard};
    return run(*wizard);
}

int runAccountWizard(QWidget* owner, int mode, int accountId, int kind)
{
    QPointer<TfrmPvJWizardFTPAccountSetup> wizard = new TfrmPvJWizardFTPAccountSetup(owner);
    const TPvQjFormGuard<TfrmPvJWizardFTPAccountSetup> free{wizard};
    const int result = wizard->Execute(mode, accountId, kind);
    // An account may have been added even though the wizard did not end with OK, so the lists are
    // reloaded in that case too. The pointer is tested because the wizard may have been destroyed
    // during its modal run.
    if (result == kMrOk || (wizard && wizard->IsNewAccountAdded()))
        reloadTargets();
    return result;
}

int runAssignDialog(QWidget* owner, const TPvLkAssignBlogListInfo& info, std::uint8_t mediaKind, TPvLkSelectedAlbumRec& target)
{
    QPointer<TfrmPvJWizardAssignOnlineStorage> dialog = new TfrmPvJWizardAssignOnlineStorage(owner);
    const TPvQjFormGuard<TfrmPvJWizardAssignOnlineStorage> free{dialog};
    // Unlike the account wizard above, no list is reloaded after this dialog; the caller gets its
    // result code and the target.
    return dialog->Execute(info, mediaKind, target);
}

void connectRunners()
{
    TPvJOnlineStorageRunners& runners = OnlineStorageRunners();
    runners.RunOnlineStorageSetup = [](QWidget* owner) {
        return runOnlineStorageWizard(owner, [](TfrmPvJWizardOnlineStorage& w) { return w.Execute(); });
    };
    runners.RunFTPAccountSetup = [](QWidget* owner) {
        return runOnlineStorageWizard(owner, [](TfrmPvJWizardOnlineStorage& w) { return w.AddAccount(); });
    };
    runners.EditFTPAccount = [](QWidget* owner, int accountId) {
        return runOnlineStorageWizard(owner, [accountId](TfrmPvJWizardOnlineStorage& w) { return w.EditAccount(accountId); });
    };
    runners.RunAccountWizard = runAccountWizard;
    // This runner and the next start the same wizard for account 0 and kind 0, here in mode 1 and
    // there in mode 0, and narrow the result to whether it was OK.
    runners.RunImageUploadMethodSetup = [](QWidget* owner) { return runAccountWizard(owner, 1, 0, 0) == kMrOk; };
    runners.RunPhotoSharingSetup = [](QWidget* owner) { return runAccountWizard(owner, 0, 0, 0) == kMrOk; };
    runners.AssignOnlineStorage = runAssignDialog;
}

void connectPhotoHooks()
{
    TPvJPhotoHooks& hooks = PhotoHooks();
    // These mode numbers are not the account wizard's own. Mode 0 here leads to
    // RunImageUploadMethodSetup, which starts that wizard in mode 1, and mode 1 leads to
    // RunPhotoSharingSetup, which starts it in mode 0. Numbers outside 0 to 2 are ignored.
    hooks.RunSetup = [](int mode) {
        const TPvJOnlineStorageRunners& runners = OnlineStorageRunners();
        switch (mode) {
        case 0: runners.RunImageUploadMethodSetup(activeForm()); break;
        case 1: runners.RunPhotoSharingSetup(activeForm()); break;
        case 2: runners.RunOnlineStorageSetup(activeForm()); break;
        default: break;
        }
    };
    // Here mode is the wizard's own number and is passed on unchanged. The table is read when the
    // hook runs, so a runner replaced later is picked up.
    hooks.RunAccountWizard = [](int mode, int accountId, int kind) { OnlineStorageRunners().RunAccountWizard(activeForm(), mode, accountId, kind); };
    hooks.EditFTPAccount = [](int accountId) { OnlineStorageRunners().EditFTPAccount(activeForm(), accountId); };
}

} // namespace onlineStorageAppLocal

void PvJConnectOnlineStorage()
{
    onlineStorageAppLocal::connectRunners();
    onlineStorageAppLocal::connectPhotoHooks();
}

void PvJDisconnectOnlineStorage()
{
    OnlineStorageRunners() = TPvJOnlineStorageRunners();
    TPvJPhotoHooks& hooks = PhotoHooks();
    // Single fields are cleared so that photo hooks set elsewhere stay in place.
    hooks.RunSetup = {};
    hooks.RunAccountWizard = {};
    hooks.EditFTPAccount = {};
}
