#pragma once
// The hidden main form of the application: it creates the ribbon main window (hidden) and its closing
// ends the message loop.
#include <QWidget>

class TfrmPvJDummyMain : public QWidget {
public:
    TfrmPvJDummyMain();
    ~TfrmPvJDummyMain() override;
    // Creates the ribbon main window when none exists, under the hourglass cursor.
    static void CreateMainWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Set while the form exists.
extern TfrmPvJDummyMain* frmPvJDummyMain;
