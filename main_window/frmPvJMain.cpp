#include "main_window/frmPvJMain.h"

#include <QCloseEvent>
#include <QMenu>

TfrmPvJMain* frmPvJMain = nullptr;
std::function<void()> TfrmPvJMain::OnClosedAndFreed;

TfrmPvJMain::TfrmPvJMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmPvJMain"));
    setWindowTitle(QStringLiteral("Parvane Jotara"));
    resize(1000, 700);
    dxbpmenuTray = new QMenu(this);
    dxbpmenuLoginTray = new QMenu(this);
    frmPvJMain = this;
}

TfrmPvJMain::~TfrmPvJMain()
{
    if (frmPvJMain == this)
        frmPvJMain = nullptr;
    if (ClosingAccepted && OnClosedAndFreed)
        OnClosedAndFreed();
}

void TfrmPvJMain::InitializeAfterSignIn()
{
    Initialized = true;
}

void TfrmPvJMain::ShowTaskList()
{
    ++TaskListShown;
}

void TfrmPvJMain::closeEvent(QCloseEvent* event)
{
    event->accept();
    ClosingAccepted = true;
    setAttribute(Qt::WA_DeleteOnClose);
}
