#pragma once
// Windows made by an outside library (browsers, editing views) that must get the dialog keyboard
// handling and the clipboard commands. The application data module keeps the list; lower folders
// reach it through the two handlers it installs here. Without handlers nothing is kept.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

struct TPvQjHandleInfoRec {
    std::int32_t Mode = 0;     // 0 editor and search views, 2 the photo editor, 4 sign-in browsers
    QPointer<QWidget> Handle;  // the library's window
};

using TPvJAddDialogWindow = std::function<int(const TPvQjHandleInfoRec&)>;
using TPvJRemoveDialogWindow = std::function<void(const TPvQjHandleInfoRec&)>;

// Installs the list's handlers (empty ones uninstall them).
void PvJSetDialogWindowHandlers(TPvJAddDialogWindow add, TPvJRemoveDialogWindow remove);
// The index the list gave the entry, or -1 without handlers.
int PvJAddDialogWindow(const TPvQjHandleInfoRec& entry);
void PvJRemoveDialogWindow(const TPvQjHandleInfoRec& entry);
