#pragma once
// Application-wide services: showing the main window, opening addresses, files and folders, the list
// of embedded windows that take keys, closing secondary windows and small text and date helpers.
// Created by the start-up sequence without owner.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdint>
#include <memory>

#include "editor_window/PvJDialogWindows.h"

class QObject;
class QWidget;

using TPvQjHandleInfoArray = QList<TPvQjHandleInfoRec>;

class TdmApplicationMain {
public:
    TdmApplicationMain() = default;
    TdmApplicationMain(const TdmApplicationMain&) = delete;
    TdmApplicationMain& operator=(const TdmApplicationMain&) = delete;

    ~TdmApplicationMain();
    // Takes over the application's message and activation events and its hints, and keeps the
    // list of embedded windows that the lower folders report.
    void AttachApplication();
    // Shows the main window when hidden, restores it when minimised and brings it to the front.
    void ShowMainWindow();
    // Closes the program's secondary forms (a modal one ends with Cancel) and asks every open
    // editor window its own close question (askSave false: closes them without asking), latest
    // first; false as soon as one refuses, the ones after it stay open.
    bool CloseAllEditors(bool askSave);
    // Brings the photo's editor window to the front, or opens a new one on the photo.
    void OpenPhotoEditor(std::int64_t PhotoId);
    // Sends the numbered notification to every top-level window, in the screen's order, synchronously;
    // windows without a handler ignore it.
    void BroadcastFormMessage(int msg, qintptr wParam, qintptr lParam);

    // Opens an http, https or mailto address, or a file or folder the program itself wrote (see
    // AllowLocalPath); anything else is refused. With delay the opening waits up to two seconds
    // (a timer, nothing blocks). False when refused; the desktop's own outcome is not reported.
    bool OpenURL(const QString& text, bool delay = false);
    // Opens the folder that holds path (a path the program wrote).
    bool OpenExplorerSelect(const QString& path);
    // Files and folders the program wrote and may open (a folder allows everything below it).
    static void AllowLocalPath(const QString& path);
    static void ForgetLocalPaths();
    static bool IsAllowedLocalPath(const QString& path);

    // Asks for a new backup file: the save dialog starts at FileName, else in the database's
    // folder; an existing file is refused and asked again. False when cancelled (FileName kept).
    bool SelectBackupFileName(const QString& DatabasePath, QString& FileName);

    int AddDialogWindow(const TPvQjHandleInfoRec& entry);
    // Removes the last entry with the same window; nothing when there is none.
    void RemoveDialogWindow(const TPvQjHandleInfoRec& entry);
    const TPvQjHandleInfoArray& DialogWindows() const { return m_dialogWindows; }

    // "{PVPIPE}" becomes "|"; an empty result means no hint.
    static QString HintText(const QString& text);
    static QString EscapeAmpersands(const QString& text);
    static QDateTime TruncateToMinute(const QDateTime& value);
    static void CopyTextToClipboard(const QString& text);
    static QString GetClipboardText();

    bool Attached = false;

private:
    TPvQjHandleInfoArray m_dialogWindows;
    std::unique_ptr<QObject> m_hintFilter;
};

// Set while the object exists.
extern TdmApplicationMain* dmApplicationMain;
