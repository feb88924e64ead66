/*
 * Restores a window's stored placement when it is first shown and writes the placement back when
 * the window is destroyed. LoadPlacement asks the derived class for a name, lets
 * LoadWindowPlacement apply the ini values, and keeps file and section for SavePlacement. The two
 * free functions do the same work for windows that are not a TfrmTask.
 */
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
    // Relies on the section kept by LoadPlacement: the derived part is already destroyed, so the
    // pure virtual GetFormSettingsName cannot be called from here. If the placement was never
    // read, the file name is empty and nothing is written.
    SavePlacement();
}

void TfrmTask::CloseFromApplication()
{
    // Set before close(), because close-query handlers run inside that call and ask IsUserClosing.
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
    m_placementFile = pv::ui::LoadWindowPlacement(this, name, &m_placementSet);
    m_section = name;
}

void TfrmTask::SavePlacement()
{
    pv::ui::SaveWindowPlacement(this, m_placementFile, m_section);
}

namespace pv::ui {

QString LoadWindowPlacement(QWidget* window, const QString& name, bool* placed)
{
    const QString folder = formsFolder();
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    const QString file = folder + name + QStringLiteral(".ini");
    pv::IniFile ini(file);
    const int width = ini.ReadInteger(name, QStringLiteral("Width"), 0);
    const int height = ini.ReadInteger(name, QStringLiteral("Height"), 0);
    // Without a usable size the window stays as it is, for instance with Width 800 and Height 0.
    // The file name is still returned, so the first save can create the entry.
    if (width <= 0 || height <= 0)
        return file;
    window->setGeometry(ini.ReadInteger(name, QStringLiteral("Left"), window->x()),
                        ini.ReadInteger(name, QStringLiteral("Top"), window->y()), width, height);
    if (placed)
        *placed = true;
    // The state comes after the geometry, so a maximised window has a normal size to return to.
    switch (ini.ReadInteger(name, QStringLiteral("WindowState"), 0)) {
    case 1: window->setWindowState(Qt::WindowMinimized); break;
    case 2: window->setWindowState(Qt::WindowMaximized); break;
    default: break;
    }
    return file;
}

void SaveWindowPlacement(const QWidget* window, const QString& file, const QString& section)
{
    if (file.isEmpty())
        return;
    pv::IniFile ini(file, pv::IniFile::Mode::Memory);
    const Qt::WindowStates state = window->windowState();
    // A maximised or minimised window reports its current rectangle in geometry(); saving that
    // would lose the size it has when restored.
    const QRect r = (state & (Qt::WindowMaximized | Qt::WindowMinimized)) ? window->normalGeometry() : window->geometry();
    ini.WriteInteger(section, QStringLiteral("Left"), r.x());
    ini.WriteInteger(section, QStringLiteral("Top"), r.y());
    ini.WriteInteger(section, QStringLiteral("Width"), r.width());
    ini.WriteInteger(section, QStringLiteral("Height"), r.height());
    ini.WriteInteger(section, QStringLiteral("WindowState"), (state & Qt::WindowMaximized) ? 2 : (state & Qt::WindowMinimized) ? 1 : 0);
    ini.UpdateFile();
}

} // namespace pv::ui

void TfrmTask::showEvent(QShowEvent* e)
{
    // Comes before the base class handles the show, so m_placementSet is already settled by then.
    LoadPlacement();
    // A window saved as minimised would otherwise open out of sight. Only the minimised bit is
    // cleared; a maximised state stays.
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
