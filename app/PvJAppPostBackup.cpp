/*
 * Sets and clears the runner that opens the post import wizard modally for a given owner.
 */
#include "app/PvJAppPostBackup.h"

#include "main_window/dmMainFunction.h"
#include "publishing/frmPvJWizardImportPost.h"

#include <QPointer>

void PvJConnectPostBackup()
{
    TdmMainFunction::PostBackupWizardRunner() = [](QWidget* owner) {
        // created, run modally and freed on every path
        QPointer<TfrmPvJWizardImportPost> wizard = new TfrmPvJWizardImportPost(owner);
        // The result is computed before the guard goes out of scope, so the wizard still exists
        // while it runs.
        const TPvQjFormGuard<TfrmPvJWizardImportPost> free{wizard};
        return wizard->ShowFromBlogPage();
    };
}

void PvJDisconnectPostBackup()
{
    TdmMainFunction::PostBackupWizardRunner() = {};
}
