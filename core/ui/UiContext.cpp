/*
 * Holds the application-wide settings of the forms in one shared record, which the getters and
 * setters reach through context(). Folders are normalised when they are set, so readers can append
 * a file name directly. Nothing here locks the record.
 */
#include "core/ui/UiContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

namespace pv::ui {
namespace {

struct Context {
    QString themeFolder;
    QString themeSettingsFile;
    QString formsFolder;
    bool visualStyles = false;
    std::function<void()> showMainForm;
};

Context& context()
{
    // Created on first use, so a setter may run early without depending on the order in which
    // static objects are built.
    static Context c;
    return c;
}

QString withSlash(const QString& folder)
{
    // Empty stays empty: a lone "/" would mean the root folder and hide that nothing was set.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace

QString applicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

QString themeFolder()
{
    // Setting an empty folder therefore brings back the default under the program's folder.
    if (!context().themeFolder.isEmpty())
        return context().themeFolder;
    return withSlash(QCoreApplication::applicationDirPath()) + QStringLiteral("Theme/");
}

void setThemeFolder(const QString& folder) { context().themeFolder = withSlash(folder); }

QString themeSettingsFile() { return context().themeSettingsFile; }
void setThemeSettingsFile(const QString& fileName) { context().themeSettingsFile = fileName; }

QString formsFolder() { return context().formsFolder; }
void setFormsFolder(const QString& folder) { context().formsFolder = withSlash(folder); }

bool visualStylesActive() { return context().visualStyles; }
void setVisualStylesActive(bool active) { context().visualStyles = active; }

void showApplicationMainForm()
{
    // Until a handler is set, or after an empty one is set, the call does nothing.
    if (context().showMainForm)
        context().showMainForm();
}

void setShowMainFormHandler(std::function<void()> handler) { context().showMainForm = std::move(handler); }

} // namespace pv::ui
