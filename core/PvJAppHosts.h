#pragma once
// What the application controller reaches of the main window and the print thread. Both live in later
// subsystems; the program installs the objects that answer for them when it starts.
#include <QString>
#include <functional>

class QMainWindow;
class QMenu;
class QWidget;

class IPvJMainWindowHost {
public:
    virtual ~IPvJMainWindowHost() = default;
    // Null while no main window exists.
    virtual QMainWindow* MainWindow() const = 0;
    virtual void InitializeAfterSignIn() = 0;
    virtual void ShowTaskList() = 0;
    // The tray menu with a session open, or the one of the sign-in.
    virtual QMenu* TrayMenu(bool sessionOpen) const = 0;
    // Shows, restores and raises the main window.
    virtual void ShowMainWindow() = 0;
    // False as soon as one editor refuses to close.
    virtual bool CloseAllEditors(bool askSave) = 0;
    // The start-up mode "new entry": opens the editor on a new entry.
    virtual void NewArticle() = 0;
    // The main window's Options command; an empty function detaches it.
    virtual void SetShowOptionsHandler(std::function<void(QWidget* parent)> handler) = 0;
};

class IPvJPrintHost {
public:
    virtual ~IPvJPrintHost() = default;
    // The options file that names the folder of PDF printouts; empty forgets it.
    virtual void SetSettingsFile(const QString& appOptionsFile) = 0;
    // The print thread takes jobs once the session has settled.
    virtual void SetReady(bool ready) = 0;
};

// Null until the program installs them.
void PvJSetMainWindowHost(IPvJMainWindowHost* host);
IPvJMainWindowHost* PvJMainWindowHost();
void PvJSetPrintHost(IPvJPrintHost* host);
IPvJPrintHost* PvJPrintHost();
