#include "main_window/frmPvJMain.h"

#include "editor/dmTemplate.h"
#include "editor/frmPvJDlgSelectTemplate.h"
#include "main_window/PvJEntryActions.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

TfrmPvJMain* frmPvJMain = nullptr;
std::function<void()> TfrmPvJMain::OnClosedAndFreed;
std::function<void(QWidget*)> TfrmPvJMain::OnShowOptions;

TfrmPvJMain::TfrmPvJMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmPvJMain"));
    setWindowTitle(QStringLiteral("Parvane Jotara"));
    resize(1000, 700);
    dxbpmenuTray = new QMenu(this);
    dxbpmenuLoginTray = new QMenu(this);
    acOptions = new QAction(QStringLiteral("Options"), this);
    acOptions->setObjectName(QStringLiteral("acOptions"));
    acOptions->setToolTip(QStringLiteral("Options"));
    connect(acOptions, &QAction::triggered, this, [this] {
        if (OnShowOptions)
            OnShowOptions(this);
    });
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    PvJAddEntryActions(fileMenu, this);
    fileMenu->addAction(acOptions);
    acTemplateSetup = new QAction(QStringLiteral("Template Setup"), this);
    acTemplateSetup->setObjectName(QStringLiteral("acTemplateSetup"));
    connect(acTemplateSetup, &QAction::triggered, this, [this] {
        if (dmTemplate)
            dmTemplate->Refresh();
        (new TfrmPvJDlgSelectTemplate(this))->SetMode(true, true);
    });
    fileMenu->addAction(acTemplateSetup);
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
