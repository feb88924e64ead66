#pragma once
// The ribbon main window: created hidden by the dummy main form and shown when a session starts.
#include <QMainWindow>
#include <functional>

class QAction;
class QMenu;

class TfrmPvJMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmPvJMain(QWidget* parent = nullptr);
    ~TfrmPvJMain() override;

    // After a database was opened: layout, module pages, navigation and captions.
    void InitializeAfterSignIn();
    // Shows the task list of My Articles.
    void ShowTaskList();

    // True once the window's own close was accepted: it then frees itself.
    bool ClosingAccepted = false;
    bool Initialized = false;
    int TaskListShown = 0;
    // Tray menus: with a session open, and at the sign-in.
    QMenu* dxbpmenuTray = nullptr;
    QMenu* dxbpmenuLoginTray = nullptr;

    // Runs when the window is destroyed after its own close was accepted (ends the message loop).
    static std::function<void()> OnClosedAndFreed;
    // Opens the Options dialog on its first page as a pop-up of the window (set by the application
    // controller).
    static std::function<void(QWidget* parent)> OnShowOptions;
    QAction* acOptions = nullptr;
    // Lists the templates and deletes one after asking.
    QAction* acTemplateSetup = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Set while the window exists.
extern TfrmPvJMain* frmPvJMain;
