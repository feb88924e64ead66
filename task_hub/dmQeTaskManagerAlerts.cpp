/*
 * Runs the alert details dialog for one alert and returns its result.
 */
#include "task_hub/dmQeTaskManager.h"
#include "task_hub/frmPvJWizardAlertDetails.h"

int TdmQeTaskManager::ShowTaskErrorDetails(const TPvQjAlertInfoRec& alert)
{
    TfrmPvJWizardAlertDetails details;
    return details.ShowAlertDetails(alert);
}
