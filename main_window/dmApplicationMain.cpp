#include "main_window/dmApplicationMain.h"

#include "main_window/frmPvJMain.h"

TdmApplicationMain* dmApplicationMain = nullptr;

void TdmApplicationMain::ShowMainWindow()
{
    if (!frmPvJMain)
        return;
    if (frmPvJMain->isMinimized())
        frmPvJMain->showNormal();
    else
        frmPvJMain->show();
    frmPvJMain->raise();
    frmPvJMain->activateWindow();
}
