/*
 * Starts the program's main window from a hidden form and ends the application when that form
 * closes. The global pointer is set before the main window is created, so code running during that
 * creation already finds this form.
 */
#include "app/frmPvJDummyMain.h"
#include "core/ui/HourglassCursor.h"

#include "core/PvAmbrel.h"
#include "main_window/frmPvJMain.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>

TfrmPvJDummyMain* frmPvJDummyMain = nullptr;

TfrmPvJDummyMain::TfrmPvJDummyMain()
{
    setObjectName(QStringLiteral("frmPvJDummyMain"));
    frmPvJDummyMain = this;
    CreateMainWindow();
}

TfrmPvJDummyMain::~TfrmPvJDummyMain()
{
    if (frmPvJDummyMain == this)
        frmPvJDummyMain = nullptr;
}

void TfrmPvJDummyMain::CreateMainWindow()
{
    if (frmPvJMain)
        return;
    pv::HourglassCursor busy;
    new TfrmPvJMain(); // sets frmPvJMain; freed by the release sequence or by its own close
}

void TfrmPvJDummyMain::closeEvent(QCloseEvent* event)
{
    event->accept();
    ApplicationTerminate();
}
