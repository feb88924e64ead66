#include "core/ui/frmTask.h"

#include "core/ui/UiContext.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>

TfrmTask::TfrmTask(QWidget* parent)
    : TfrmPvQj(parent)
{
    // A window of its own: its own task-bar button, owned by no other window.
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(pv::ui::applicationTitle());
    acSysMenu = new QAction(this);
    acClose = new QAction(tr("&Close"), this);
    acGoMainForm = new QAction(tr("&Go to Main Form"), this);
    acGoMainForm->setToolTip(tr("Go to Main Form"));
    connect(acClose, &QAction::triggered, this, [this] { close(); });
    connect(acGoMainForm, &QAction::triggered, this, [] { pv::ui::showApplicationMainForm(); });
}

TfrmTask::~TfrmTask()
{
    SavePlacement();
}

void TfrmTask::CloseFromApplication()
{
    m_closingByProgram = true;
    close();
}

void TfrmTask::LoadPlacement()
{
    if (m_placementLoaded)
        return;
    m_placementLoaded = true;
    QString name;
    GetFormSettingsName(name);
    const QString folder = pv::ui::formsFolder();
    if (folder.isEmpty() || name.isEmpty())
        return;
    m_placementFile = folder + name + QStringLiteral(".ini");
    m_section = name;
    pv::IniFile ini(m_placementFile);
    const int width = ini.ReadInteger(m_section, QStringLiteral("Width"), 0);
    const int height = ini.ReadInteger(m_section, QStringLiteral("Height"), 0);
    if (width <= 0 || height <= 0)
        return;
    setGeometry(ini.ReadInteger(m_section, QStringLiteral("Left"), x()),
                ini.ReadInteger(m_section, QStringLiteral("Top"), y()), width, height);
    m_placementSet = true;
    switch (ini.ReadInteger(m_section, QStringLiteral("WindowState"), 0)) {
    case 1: setWindowState(Qt::WindowMinimized); break;
    case 2: setWindowState(Qt::WindowMaximized); break;
    default: break;
    }
}

void TfrmTask::SavePlacement()
{
    if (m_placementFile.isEmpty())
        return;
    pv::IniFile ini(m_placementFile, pv::IniFile::Mode::Memory);
    const QRect r = (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) ? normalGeometry() : geometry();
    ini.WriteInteger(m_section, QStringLiteral("Left"), r.x());
    ini.WriteInteger(m_section, QStringLiteral("Top"), r.y());
    ini.WriteInteger(m_section, QStringLiteral("Width"), r.width());
    ini.WriteInteger(m_section, QStringLiteral("Height"), r.height());
    const int state = (windowState() & Qt::WindowMaximized) ? 2 : (windowState() & Qt::WindowMinimized) ? 1 : 0;
    ini.WriteInteger(m_section, QStringLiteral("WindowState"), state);
    ini.UpdateFile();
}

void TfrmTask::showEvent(QShowEvent* e)
{
    LoadPlacement();
    if (windowState() & Qt::WindowMinimized)
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    TfrmPvQj::showEvent(e);
}

void TfrmTask::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    TfrmPvQj::keyPressEvent(e);
}

void TfrmTask::changeEvent(QEvent* e)
{
    TfrmPvQj::changeEvent(e);
    // Activated while a modal dialog keeps it disabled: bring that dialog up.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !isEnabled()) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
    }
}
