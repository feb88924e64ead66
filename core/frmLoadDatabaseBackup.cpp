// The backup and restore pages of the sign-in form.
#include "core/frmLoadDatabase.h"

#include "core/frmLoadDatabaseParts.h"
#include "core/ObjStringUtils.h"
#include "core/PvAmbrel.h"
#include "core/PvJAppPathController.h"
#include "core/PvJBackupRestore.h"
#include "core/PvJSystemUtils.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/PvQjSystemTrayManager.h"
#include "core/PvRegEdit.h"
#include "core/binder/PvJBinders.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/SchemaScript.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/Format.h"
#include "platform/MessageWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QAbstractItemView>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace pv::loaddb;

// The page shown at the time of the call decides where the user returns to: the open, create and
// privacy pages are remembered in m_backupReturnPage, and a call from any other page, such as
// progress, falls back to the open page. A given path is added to the list and selected; without
// one the first entry is taken.
void TfrmLoadDatabase::ShowBackupPage(const QString& databasePath)
{
    // Must be read before ShowPage below, which changes the current page.
    const int from = CurrentPage();
    if (from == kPageOpen || from == kPageCreate || from == kPagePrivacy)
        m_backupReturnPage = from;
    else
        m_backupReturnPage = kPageOpen;
    if (!databasePath.isEmpty())
        addToCombo(cxextlcbBackupDatabase, databasePath, true, true);
    else if (cxextlcbBackupDatabase->count() > 0)
        cxextlcbBackupDatabase->setCurrentIndex(0);
    // With an empty list currentData yields an empty string, so the target field stays blank and
    // startBackup asks for a database first.
    const QString selected = cxextlcbBackupDatabase->currentData(kPathRole).toString();
    cxtedBackupFile->setText(selected.isEmpty() ? QString() : MakeBackupFileName(selected, true));
    ShowPage(kPageBackup);
}

void TfrmLoadDatabase::ShowRestorePage()
{
    // Same rule as in ShowBackupPage; both pages share the one return field, so the later call
    // wins.
    const int from = CurrentPage();
    m_backupReturnPage = (from == kPageOpen || from == kPageCreate || from == kPagePrivacy) ? from : kPageOpen;
    if (cxextlcbRecentBackup->count() > 0)
        cxextlcbRecentBackup->setCurrentIndex(0);
    ShowPage(kPageRestore);
}

// The kind goes only to the hook; the real dialog is the same for opening and for backing up.
// Callers get an absolute path, or an empty string when the user cancelled.
QString TfrmLoadDatabase::chooseDatabaseFile(int kind, const QString& current)
{
    // Starts beside the current choice, else in the database folder.
    const QString start = current.isEmpty() ? cxtedDatabaseLocation->text() : QFileInfo(current).absolutePath();
    const QString file = ChooseFileHook ? ChooseFileHook(kind, start)
                                        : QFileDialog::getOpenFileName(this, QStringLiteral("Browse Jotara"), start,
                                                                       QStringLiteral("Jotara (*.PVQJ *.pvqj)"));
    return file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
}

void TfrmLoadDatabase::browseDatabase()
{
    const QString file = chooseDatabaseFile(0, SelectedRecentDatabase());
    if (file.isEmpty())
        return;
    // The buttons are refreshed only after the new selection is in place.
    SelectRecentDatabase(file);
    updateButtons();
}

void TfrmLoadDatabase::browseBackupDatabase()
{
    const QString file = chooseDatabaseFile(1, cxextlcbBackupDatabase->currentData(kPathRole).toString());
    if (!file.isEmpty())
        addToCombo(cxextlcbBackupDatabase, file, true, true);
}

void TfrmLoadDatabase::browseBackupFile()
{
    const QString current = SelectedBackup();
    // Starts in the folder of the selected backup; with none selected, in the database location.
    QString start = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    if (start.isEmpty())
        start = cxtedDatabaseLocation->text();
    const QString filter = pv::Format(QStringLiteral("%0:s (*%1:s)"), {QStringLiteral("Jotara Backup Jotara"), kBackupExtension});
    const QString file = ChooseFileHook ? ChooseFileHook(2, start)
                                        : QFileDialog::getOpenFileName(this, QStringLiteral("Browse Backup File"), start, filter);
    if (file.isEmpty())
        return;
    const QString path = QFileInfo(file).absoluteFilePath();
    // The first flag is false because this list holds backup files, not databases. The path is
    // made absolute beforehand, so the list and m_login receive the same text.
    addToCombo(cxextlcbRecentBackup, path, false, true);
    if (m_login)
        m_login->AddRecentBackup(path);
}

// Picks the file the backup is written to. SelectBackupFileName, when set, takes precedence and
// the method ends there, so ChooseFileHook with kind 4 and the save dialog are reached only
// without it.
void TfrmLoadDatabase::changeBackupTarget()
{
    const QString current = cxtedBackupFile->text();
    if (SelectBackupFileName) {
        // The chooser works on a copy, so the field keeps its text when it returns false.
        QString chosen = current;
        if (SelectBackupFileName(cxextlcbBackupDatabase->currentData(kPathRole).toString(), chosen))
            cxtedBackupFile->setText(QFileInfo(chosen).absoluteFilePath());
        return;
    }
    QString file = ChooseFileHook ? ChooseFileHook(4, current)
                                  : QFileDialog::getSaveFileName(this, QStringLiteral("Back&up"), current,
                                                                 pv::Format(QStringLiteral("%0:s (*%1:s)"),
                                                                            {QStringLiteral("Jotara Backup Jotara"), kBackupExtension}));
    if (file.isEmpty())
        return;
    // The extension is appended, not swapped: a rejected name such as "notes.txt" keeps its ".txt"
    // and gets kBackupExtension after it.
    if (!isBackupFile(file))
        file += kBackupExtension;
    cxtedBackupFile->setText(QFileInfo(file).absoluteFilePath());
}

void TfrmLoadDatabase::changeRestoreFolder()
{
    const QString folder = ChooseFileHook ? ChooseFileHook(3, cxtedRestoreTo->text())
                                          : QFileDialog::getExistingDirectory(this, QStringLiteral("Select a location to restore your jotara."),
                                                                              cxtedRestoreTo->text());
    if (!folder.isEmpty())
        SetRestoreFolder(QDir(folder).absolutePath());
}

// Checks the choices, locks the page and starts the job, then returns while the job reports
// through messages. The message kinds match the cases of handleBackupMessage: 0 progress, 1 done,
// 2 failed, 3 aborted.
void TfrmLoadDatabase::startBackup()
{
    const QString database = cxextlcbBackupDatabase->currentData(kPathRole).toString();
    // After either message the browse dialog opens, but the backup does not go on by itself: the
    // method returns and has to be started again.
    if (database.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please select a jotara to be backed up."), this);
        browseBackupDatabase();
        return;
    }
    // isFile is also false for a folder, so a path that exists but is no file ends here too.
    if (!QFileInfo(database).isFile()) {
        ShowInfoMessage(QStringLiteral("The selected jotara does not exist. Please select another jotara."), this);
        browseBackupDatabase();
        return;
    }
    TPvJBackupDatabaseSettingRec settings;
    settings.DatabasePath = database;
    settings.BackupFile = cxtedBackupFile->text().isEmpty() ? MakeBackupFileName(database, true) : cxtedBackupFile->text();
    // Never over an existing file: the archive would be appended to, not replaced.
    if (QFileInfo::exists(settings.BackupFile))
        settings.BackupFile = pv::uniqueFileInFolder(QFileInfo(settings.BackupFile).absolutePath(), QFileInfo(settings.BackupFile).fileName());
    // Written back because handleBackupMessage reads the finished file's name from this field;
    // without it, a name changed for uniqueness would be recorded wrongly in the recent backups.
    cxtedBackupFile->setText(settings.BackupFile);
    m_mode = Mode::BackupRunning;
    setPageControlsEnabled(false);
    ShowPage(kPageProgress);
    setProgress(QStringLiteral("Performing jotara backup..."), 0, 100);
    // The program's own connection is closed before the job starts on the file; after a successful
    // backup the form signs in again.
    dmQessikDB->CloseDatabase();
    // The callbacks capture the message target by value and not the form, so they touch no control
    // themselves.
    const pv::MessageTarget target = m_window->target();
    pv::BackupRestoreJob::Events events;
    events.progress = [target](int percent) { target.send(kMsgBackup, 0, percent); };
    // An abort outranks the result: with aborted true the kind is 3 even if ok is also true.
    events.finished = [target](bool ok, bool aborted, const QString& text) {
        target.send(kMsgBackup, aborted ? 3 : (ok ? 1 : 2), 0, text);
    };
    try {
        m_job = pv::BackupRestoreJob::startBackup(settings, events);
    } catch (const std::exception& e) {
        // When the start throws, m_job is not assigned, so the failure case is called directly to
        // restore the mode and unlock the controls.
        handleBackupMessage(2, 0, QString::fromUtf8(e.what()));
    }
}

// Every ending drops the job, returns to SignIn mode and enables the controls again; only success
// goes on to sign in.
qintptr TfrmLoadDatabase::handleBackupMessage(int kind, qintptr value, const QString& text)
{
    switch (kind) {
    case 0:
        setProgress(QString(), int(value), 100);
        return 0;
    case 1: {
        m_job.reset();
        m_mode = Mode::SignIn;
        setPageControlsEnabled(true);
        const QString file = cxtedBackupFile->text();
        addToCombo(cxextlcbRecentBackup, file, false, true);
        if (m_login)
            m_login->AddRecentBackup(file);
        ShowPage(kPageOpen);
        // Passes true for autoUpgrade, unlike the sign-in after a restore.
        SignInSelected(true);
        return 0;
    }
    case 2:
        m_job.reset();
        m_mode = Mode::SignIn;
        // The detail goes to the log only; the user sees a fixed message.
        if (!text.isEmpty())
            qWarning("Backup failed: %s", qPrintable(text));
        ShowErrorMessage(QStringLiteral("Failed to back up jotara."), this);
        setPageControlsEnabled(true);
        ShowPage(kPageOpen);
        return 0;
    case 3:
        m_job.reset();
        m_mode = Mode::SignIn;
        setPageControlsEnabled(true);
        setProgress(QStringLiteral("Aborting jotara backup..."));
        ShowPage(kPageOpen);
        return 0;
    default:
        return 0;
    }
}

// Works like startBackup, but the job is given a folder rather than a file name; the path of the
// restored database comes back as the text of the success message.
void TfrmLoadDatabase::startRestore()
{
    const QString backup = SelectedBackup();
    if (backup.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please select a backup file to be restored."), this);
        browseBackupFile();
        return;
    }
    if (!QFileInfo(backup).isFile()) {
        ShowInfoMessage(QStringLiteral("The selected backup file does not exist. Please select another backup file."), this);
        browseBackupFile();
        return;
    }
    QString folder = cxtedRestoreTo->text();
    // Drops the last part of the default file name: "/data/jot/My.PVQJ" gives "/data/jot".
    if (folder.isEmpty())
        folder = DefaultDatabaseFileName(false).section(QLatin1Char('/'), 0, -2);
    m_mode = Mode::BackupRunning;
    setPageControlsEnabled(false);
    ShowPage(kPageProgress);
    setProgress(QStringLiteral("Restoring jotara..."), 0, 100);
    const pv::MessageTarget target = m_window->target();
    pv::BackupRestoreJob::Events events;
    events.progress = [target](int percent) { target.send(kMsgRestore, 0, percent); };
    events.finished = [target](bool ok, bool aborted, const QString& text) {
        target.send(kMsgRestore, aborted ? 3 : (ok ? 1 : 2), 0, text);
    };
    try {
        m_job = pv::BackupRestoreJob::startRestore(backup, folder, events);
    } catch (const std::exception& e) {
        handleRestoreMessage(2, 0, QString::fromUtf8(e.what()));
    }
}

// The meaning of text depends on the kind: the restored path for 1, the error for 2.
qintptr TfrmLoadDatabase::handleRestoreMessage(int kind, qintptr value, const QString& text)
{
    switch (kind) {
    case 0:
        setProgress(QString(), int(value), 100);
        return 0;
    case 1:
        m_job.reset();
        m_mode = Mode::SignIn;
        setPageControlsEnabled(true);
        // Kept for finishRestoreDone, which signs in to this path.
        m_restoredPath = text;
        // The cast is unchecked, so lblRestoredPath has to be created as a PathLabel.
        static_cast<PathLabel*>(lblRestoredPath)->setPath(text);
        // Ticked after each restore, so an earlier choice to clear it does not carry over.
        cxchkSignInRestored->setChecked(true);
        ShowPage(kPageRestoreSuccess);
        return 0;
    case 2:
        m_job.reset();
        m_mode = Mode::SignIn;
        setPageControlsEnabled(true);
        ShowErrorMessage(pv::Format(QStringLiteral("Failed to restore jotara.\r\n\r\n%s"), {text}), this);
        // A failure leads back to the restore page for another try, while an abort goes to the
        // open page.
        ShowPage(kPageRestore);
        return 0;
    case 3:
        m_job.reset();
        m_mode = Mode::SignIn;
        setPageControlsEnabled(true);
        ShowPage(kPageOpen);
        return 0;
    default:
        return 0;
    }
}

// Leaves the success page. Without the tick or a path it just shows the open page; otherwise it
// selects the restored database, probes it and signs in when no password is needed.
void TfrmLoadDatabase::finishRestoreDone()
{
    if (!cxchkSignInRestored->isChecked() || m_restoredPath.isEmpty()) {
        ShowPage(kPageOpen);
        return;
    }
    {
        // Keeps the combo's signals quiet while the selection changes, since the probe is made
        // explicitly below; the inner braces end the block before the page is shown.
        QSignalBlocker block(cxextlcbRecentDatabase);
        SelectRecentDatabase(m_restoredPath);
    }
    // Offered for backup as well, without changing the selection there.
    addToCombo(cxextlcbBackupDatabase, m_restoredPath, true, false);
    ShowPage(kPageOpen);
    TPvQjDBOpenResultRec probe;
    ProbeDatabase(m_restoredPath, probe);
    if (!probe.Success) {
        ShowOpenResult(probe);
        return;
    }
    // A protected database waits for the user to type the password.
    if (probe.Protected) {
        cxtedPassword->setFocus();
        return;
    }
    SignInSelected(false);
}
