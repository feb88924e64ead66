/*
 * Lets the user choose the startup mode, what closing the main window does and whether the program
 * starts at logon. The constructor builds the controls, LoadGeneralOptions fills them and
 * SaveGeneralOptions writes them back. The two combo choices go to the options object that
 * appOptions finds or creates. The autorun choice has no stored setting: the presence of the
 * desktop entry file is its state, and the static autorun functions all work on the path from
 * AutorunEntryPath.
 */
#include "core/framGeneralOptions.h"

#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/dmImages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

TframGeneralOptions::TframGeneralOptions(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framGeneralOptions"));
    auto* root = new QVBoxLayout(this);

    gbTheme = new QGroupBox(tr("Theme"), this);
    auto* themeRow = new QGridLayout(gbTheme);
    cxcbThemeColour = new QComboBox(gbTheme);
    lblGetMoreTheme = new QLabel(tr("Get more themes"), gbTheme);
    imgTipsIcon = new QLabel(gbTheme);
    if (dmImages)
        dmImages->AssignImage16(29, imgTipsIcon);
    QFont linkFont = lblGetMoreTheme->font();
    linkFont.setFamily(font().family());
    linkFont.setPointSizeF(font().pointSizeF());
    lblGetMoreTheme->setFont(linkFont);
    themeRow->addWidget(new QLabel(tr("Current Theme:"), gbTheme), 0, 0);
    themeRow->addWidget(cxcbThemeColour, 0, 1);
    themeRow->addWidget(imgTipsIcon, 1, 0);
    themeRow->addWidget(lblGetMoreTheme, 1, 1);
    // The theme group is built but hidden, so its public member pointers still lead to real
    // controls.
    gbTheme->hide();
    root->addWidget(gbTheme);

    gbGeneral = new QGroupBox(tr("Others"), this);
    auto* grid = new QGridLayout(gbGeneral);
    lblCloseMainFormAction = new QLabel(tr("When main form is closed:"), gbGeneral);
    cxcbCloseAction = new QComboBox(gbGeneral);
    cxcbCloseAction->setObjectName(QStringLiteral("cxcbCloseAction"));
    // The row order is the stored value: SaveGeneralOptions keeps the index, so 0 is prompt, 1 is
    // tray and 2 is exit. Reordering the rows changes what existing settings mean.
    cxcbCloseAction->addItems({tr("Prompt me"), tr("Minimize to tray"), tr("Exit Parvane Jotara")});
    lblCloseMainFormAction->setBuddy(cxcbCloseAction);
    cxchkAutoRun = new QCheckBox(tr("&Automatically run when I log on to Windows"), gbGeneral);
    cxchkAutoRun->setObjectName(QStringLiteral("cxchkAutoRun"));
    cxchkCloseMainFormMinimizeToTray1 = new QCheckBox(tr("When &closing, minimize to tray"), gbGeneral);
    cxchkCloseMainFormMinimizeToTray1->setEnabled(false);
    grid->addWidget(lblCloseMainFormAction, 0, 0);
    grid->addWidget(cxcbCloseAction, 0, 1);
    grid->addWidget(cxchkAutoRun, 1, 0, 1, 2);
    grid->addWidget(cxchkCloseMainFormMinimizeToTray1, 2, 0, 1, 2);
    grid->setColumnStretch(2, 1);
    root->addWidget(gbGeneral);

    gbStartupMode = new QGroupBox(tr("Startup Mode"), this);
    auto* modeRow = new QHBoxLayout(gbStartupMode);
    cxcbStartupMode = new QComboBox(gbStartupMode);
    cxcbStartupMode->setObjectName(QStringLiteral("cxcbStartupMode"));
    for (const TPvQjStartupModeInfoRec& mode : TPvQjFileDataUtilsAppOptions::GetStartupModes())
        cxcbStartupMode->addItem(mode.Name);
    modeRow->addWidget(new QLabel(tr("Current Mode:"), gbStartupMode));
    modeRow->addWidget(cxcbStartupMode);
    modeRow->addStretch(1);
    root->addWidget(gbStartupMode);
    root->addStretch(1);
}

TframGeneralOptions::~TframGeneralOptions() = default;

// Prefers the application-wide options and looks for them on each call, so they win as soon as
// they exist. Otherwise a private object is created once over file 1 of the storage and kept in
// m_ownOptions. The caller does not own the result and must handle null when neither source is
// present.
TPvQjFileDataUtilsAppOptions* TframGeneralOptions::appOptions()
{
    if (PvAmbrel && PvAmbrel->AppOptions())
        return PvAmbrel->AppOptions();
    if (!m_ownOptions && PvQjFileStorage)
        m_ownOptions = std::make_unique<TPvQjFileDataUtilsAppOptions>(PvQjFileStorage->FilePath(1));
    return m_ownOptions.get();
}

void TframGeneralOptions::LoadGeneralOptions()
{
    cxchkAutoRun->setChecked(AutorunExists());
    if (TPvQjFileDataUtilsAppOptions* options = appOptions()) {
        cxcbStartupMode->setCurrentIndex(options->GetStartupMode());
        cxcbCloseAction->setCurrentIndex(options->GetCloseMainFormAction());
    }
}

void TframGeneralOptions::SaveGeneralOptions()
{
    if (cxchkAutoRun->isChecked())
        WriteAutorun(QCoreApplication::applicationFilePath());
    else
        DeleteAutorun();
    if (TPvQjFileDataUtilsAppOptions* options = appOptions()) {
        // The mask keeps the stored number within 0 to 127.
        options->SetStartupMode(cxcbStartupMode->currentIndex() & 0x7F);
        options->SetCloseMainFormAction(cxcbCloseAction->currentIndex() & 0x7F);
    }
}

QString TframGeneralOptions::AutorunEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/PvJotara.desktop");
}

bool TframGeneralOptions::AutorunExists()
{
    return QFileInfo::exists(AutorunEntryPath());
}

QString TframGeneralOptions::DesktopExecValue(const QString& exePath)
{
    // Quoting rule of the Exec key: the argument in double quotes, with '"', '`', '$' and '\'
    // escaped by a backslash; '%' doubled, since it starts a field code.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : exePath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // Then the escapes of a string value in the file.
    QString value;
    // A backslash in the path goes through both passes: quoting makes it two, and this loop
    // doubles each of those, giving four. A reader undoes the layers in the opposite order.
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c;
        }
    }
    return value;
}

bool TframGeneralOptions::WriteAutorun(const QString& exePath)
{
    const QString path = AutorunEntryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and commit puts it in place, so a failure leaves an
    // existing entry as it was. commit also reports an earlier failed write.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("Parvane Jotara");
    // A line break in the name would end the Name line and start a new line of the entry.
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Both values go in through one arg call, so a %1 or %2 inside the name or path is not taken
    // for a placeholder.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nTerminal=false\n")
                             .arg(name, DesktopExecValue(exePath));
    file.write(text.toUtf8());
    return file.commit();
}

bool TframGeneralOptions::DeleteAutorun()
{
    const QString path = AutorunEntryPath();
    // A missing entry counts as success, since nothing is left to delete.
    return !QFileInfo::exists(path) || QFile::remove(path);
}
