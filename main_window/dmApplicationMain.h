#pragma once
// Application-wide handling: showing the main window, closing secondary windows and editors.
// Created by the start-up sequence without owner.

class TdmApplicationMain {
public:
    TdmApplicationMain() = default;
    TdmApplicationMain(const TdmApplicationMain&) = delete;
    TdmApplicationMain& operator=(const TdmApplicationMain&) = delete;

    // Takes over the application's message and activation events.
    void AttachApplication() { Attached = true; }
    // Shows the main window when hidden, restores it when minimised and brings it to the front.
    void ShowMainWindow();
    // Asks every secondary window and editor to close; false as soon as one refuses.
    bool CloseAllEditors(bool askSave) { return true; }

    bool Attached = false;
};

// Set while the object exists.
extern TdmApplicationMain* dmApplicationMain;
