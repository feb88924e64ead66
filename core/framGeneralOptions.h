#pragma once
// The "General" page of the Options dialog: start-up mode, what closing the main window does and
// whether the program starts when the user logs on.
#include "core/ui/PvWidgets.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class TPvQjFileDataUtilsAppOptions;

class TframGeneralOptions : public pv::Frame {
    Q_OBJECT
public:
    explicit TframGeneralOptions(QWidget* Owner = nullptr);
    ~TframGeneralOptions() override;

    void LoadGeneralOptions();
    void SaveGeneralOptions();

    // Start when the user logs on: an XDG autostart entry named after the program.
    static QString AutorunEntryPath();
    static bool AutorunExists();
    // Writes the entry starting exePath; false when it cannot be written.
    static bool WriteAutorun(const QString& exePath);
    static bool DeleteAutorun();
    // exePath as one quoted argument of a desktop entry's Exec key, escaped for the file.
    static QString DesktopExecValue(const QString& exePath);

    std::function<void(int Index)> ThemePreviewCallback;

    QGroupBox* gbTheme = nullptr;
    QComboBox* cxcbThemeColour = nullptr;
    QLabel* lblGetMoreTheme = nullptr;
    QLabel* imgTipsIcon = nullptr;
    QGroupBox* gbGeneral = nullptr;
    QLabel* lblCloseMainFormAction = nullptr;
    QComboBox* cxcbCloseAction = nullptr;
    QCheckBox* cxchkAutoRun = nullptr;
    QCheckBox* cxchkCloseMainFormMinimizeToTray1 = nullptr;
    QGroupBox* gbStartupMode = nullptr;
    QComboBox* cxcbStartupMode = nullptr;

private:
    TPvQjFileDataUtilsAppOptions* appOptions();

    std::unique_ptr<TPvQjFileDataUtilsAppOptions> m_ownOptions;
};
