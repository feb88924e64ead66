#pragma once
// What the base forms need from the application: folders of the settings tree, the theme folder,
// whether a visual-styles theme is active and how to reach the main window. The start-up sequence
// sets them; until then the forms work with nothing stored.
#include <QString>
#include <functional>

namespace pv::ui {

// The application title: the caption of task windows and of every message box.
QString applicationTitle();

// Folder of the theme files, with a trailing '/'; default: the program's folder + "Theme/".
QString themeFolder();
void setThemeFolder(const QString& folder);

// The theme settings file ("Theme.ini"); empty: the choice is not stored.
QString themeSettingsFile();
void setThemeSettingsFile(const QString& fileName);

// The folder of the window layout files, with a trailing '/'; empty: placements are not stored.
QString formsFolder();
void setFormsFolder(const QString& folder);

// Whether a visual-styles theme is active (labels then keep their own background). Default false.
bool visualStylesActive();
void setVisualStylesActive(bool active);

// Restores the application and shows its main window ("Go to Main Form").
void showApplicationMainForm();
void setShowMainFormHandler(std::function<void()> handler);

} // namespace pv::ui
