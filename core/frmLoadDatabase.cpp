/*
 * Runs the dialog that opens, creates and upgrades jotara database files and leads to the backup,
 * restore and account pages. ShowLoadDatabaseForm makes the form and calls Execute, which may sign
 * in and return before the window appears, or leave a pending action that a timer runs once it is
 * shown. A chosen file goes through ProbeDatabase, SignIn, finishSignIn and, if its version is
 * older, RunSchemaScript. Outcomes travel as numeric codes in a TPvQjDBOpenResultRec, which
 * ShowOpenResult turns into messages and page changes. The login file behind m_login keeps recent
 * files, remembered passwords and sign-in choices.
 */
#include "core/frmLoadDatabase.h"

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
#include "core/frmLoadDatabaseParts.h"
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

TfrmLoadDatabase* frmLoadDatabase = nullptr;
std::function<QString(int, const QString&)> TfrmLoadDatabase::ChooseFileHook;
std::function<bool(const QString&, QString&)> TfrmLoadDatabase::SelectBackupFileName;
std::function<std::uint8_t(const QString&)> TfrmLoadDatabase::UpgradeQuestion;

using namespace pv::loaddb;

namespace {

// Must stay upper case, because the comparisons below raise the other side to upper case first. A
// file ending in .pvqj therefore matches too.
const QString kExtension = QStringLiteral(".PVQJ");

QString displayName(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    if (name.toUpper().endsWith(kExtension))
        name.chop(kExtension.size());
    return name;
}

bool isDatabaseFile(const QString& path)
{
    // The last suffix decides: a.b.pvqj gives .PVQJ and matches, while a name with no suffix gives
    // a lone dot and does not.
    return QLatin1Char('.') + QFileInfo(path).suffix().toUpper() == kExtension;
}

QString elidedEntry(const QComboBox* combo, const QString& text)
{
    const QFontMetrics metrics(combo->font());
    // Cuts in the middle, so the start and the end of a long path stay readable, at a width of 80
    // average characters of the combo's font. The full path is kept apart in kPathRole, so the
    // shown text must not be read back as a path.
    return metrics.elidedText(text, Qt::ElideMiddle, metrics.averageCharWidth() * 80);
}

// The open-result code of what keeps a file from opening.
std::uint8_t openCode(pv::fb::FileProblem problem)
{
    using P = pv::fb::FileProblem;
    // These numbers are shared with probeStatusText and ShowOpenResult, so the three must change
    // together. Zero is the general failure, whose text comes from result.Message.
    switch (problem) {
    case P::Missing: return 1;
    case P::Locked: return 2;
    case P::Network: return 13;
    case P::NotAFile:
    case P::NotADatabase: return 24;
    case P::Damaged: return kOpenCodeDamaged;
    case P::NoAccess: return kOpenCodeNoAccess;
    default: return 0;
    }
}

// The open page's one-line status of a file that cannot be opened.
QString probeStatusText(std::uint8_t code)
{
    switch (code) {
    case 1: return QStringLiteral("This jotara does not exist!");
    case 2: return QStringLiteral("This jotara is being used by another application!");
    case 13: return QStringLiteral("Unable to access jotara from a networked resource.");
    case 24: return QStringLiteral("This is not a valid jotara!");
    case kOpenCodeDamaged: return QStringLiteral("This jotara is corrupted!");
    case kOpenCodeNoAccess: return QStringLiteral("You do not have permission to open this jotara!");
    default: return QStringLiteral("This jotara cannot be opened!");
    }
}

TStartupParamRec& startupParamStore()
{
    // Parsed once on the first call and kept for the life of the process, so the application
    // object must exist by then. Argument 0 is the program, 1 the file and 2 the password.
    static TStartupParamRec params = [] {
        TStartupParamRec p;
        const QStringList args = QCoreApplication::arguments();
        if (args.size() > 1 && !args.at(1).isEmpty()) {
            QString path = QFileInfo(args.at(1)).absoluteFilePath();
            QString shellPath;
            TObjStringUtils::ShellDisplayNameToPath(path, shellPath);
            if (!shellPath.isEmpty())
                path = shellPath;
            p.DatabasePath = pv::normalizeDatabasePath(path);
        }
        if (args.size() > 2) {
            p.Password = args.at(2);
            p.HasPassword = true;
        }
        return p;
    }();
    return params;
}

} // namespace

const TStartupParamRec& StartupParams()
{
    return startupParamStore();
}

QString pv::normalizeDatabasePath(const QString& path)
{
    QString full = QFileInfo(path).absoluteFilePath();
    // The extension is appended, not swapped in: notes.txt becomes notes.txt.PVQJ, while
    // notes.pvqj stays as it is. A relative path has already been resolved against the current
    // directory.
    if (!isDatabaseFile(full))
        full += kExtension;
    return full;
}

// Enciphering and deciphering both take their key from here, so the setting has to stay the same
// between saving a password and reading it back. The fallback applies when there are no options or
// the setting is empty.
QString RememberPasswordKey()
{
    const QString fallback = QStringLiteral("QX_HOLD_MY_KEY");
    if (PvAmbrel && PvAmbrel->AppOptions()) {
        const QString key = PvAmbrel->AppOptions()->ReadString(QStringLiteral("Security"), QStringLiteral("RememberPasswordKey"), fallback);
        return key.isEmpty() ? fallback : key;
    }
    return fallback;
}

QString EncipherRememberedPassword(const QString& password)
{
    QString cipher;
    TPvJSystemUtils().Encrypt(password, RememberPasswordKey(), cipher);
    return cipher;
}

bool DecipherRememberedPassword(const QString& cipher, QString& password)
{
    // The output is emptied first, so a false return does not leave old text behind. An empty
    // result counts as failure, which means an empty password cannot be told from one that failed
    // to decipher.
    password.clear();
    if (cipher.isEmpty())
        return false;
    TPvJSystemUtils utils;
    utils.Decrypt(cipher, RememberPasswordKey(), password);
    if (password.isEmpty())
        utils.Decrypt(cipher, QString(), password);
    return !password.isEmpty();
}

// ---------------------------------------------------------------------------------------------------

TfrmLoadDatabase::TfrmLoadDatabase(QWidget* parent, bool accountMode)
    : TfrmPvQjDialog(parent), m_mode(accountMode ? Mode::Account : Mode::SignIn)
{
    frmLoadDatabase = this;
    setObjectName(QStringLiteral("frmLoadDatabase"));
    setWindowTitle(appName());
    setWindowFlag(Qt::Window, true);
    // Freed by whoever made it, after Execute.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_window = std::make_unique<pv::MessageWindow>(QStringLiteral("frmLoadDatabase"));
    m_window->setHandler(kMsgBackup, [this](const pv::Message& m) {
        const QString* text = m.payloadAs<QString>();
        return handleBackupMessage(int(m.wParam), m.lParam, text ? *text : QString());
    });
    m_window->setHandler(kMsgRestore, [this](const pv::Message& m) {
        const QString* text = m.payloadAs<QString>();
        return handleRestoreMessage(int(m.wParam), m.lParam, text ? *text : QString());
    });
    if (PvQjFileStorage)
        m_login = std::make_unique<TPvQjFileDataUtilsLogin>(PvQjFileStorage->FilePath(2));
    buildPages();
    tmAutoCreateDB = new QTimer(this);
    tmAutoCreateDB->setSingleShot(true);
    // showEvent starts this timer when an action is pending; the short single shot lets the form
    // come up before the action runs.
    tmAutoCreateDB->setInterval(10);
    connect(tmAutoCreateDB, &QTimer::timeout, this, &TfrmLoadDatabase::runPendingAction);
    loadLists();
    connectCommunity();
    MakeLabelsTransparent();
    InitThemeClient();
    ShowPage(accountMode ? kPageTestConfirm : kPageOpen);
}

TfrmLoadDatabase::~TfrmLoadDatabase()
{
    disconnectCommunity();
    // Workers waiting on a send are released before the job lets its zip thread go.
    m_window.reset();
    if (m_job)
        m_job->abort();
    m_job.reset();
    if (frmLoadDatabase == this)
        frmLoadDatabase = nullptr;
}

QString TfrmLoadDatabase::lockedMessage(const QString& path) const
{
    return pv::Format(QStringLiteral("%s is unable to access \"%s\" because it is currently being locked by other application. "
                                     "Please try again later after quitting the application which is currently accessing the "
                                     "selected jotara."),
                      {appName(), path});
}

QString TfrmLoadDatabase::appName() const
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Jotara") : name;
}

// ---------------------------------------------------------------------------------------------------
// Lists

void TfrmLoadDatabase::addToCombo(QComboBox* combo, const QString& path, bool databases, bool select)
{
    // The search compares full paths exactly, so a path that differs in case gets its own row. A
    // known path keeps its place, and a new one goes to row 0.
    int found = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i, kPathRole).toString() == path)
            found = i;
    const int before = combo->currentIndex();
    if (found < 0) {
        // The entry added last shows first; its data is in place before anyone hears of it.
        QSignalBlocker block(combo);
        combo->insertItem(0, elidedEntry(combo, databases ? pv::Format(QStringLiteral("%s  (%s)"), {displayName(path), path}) : path));
        combo->setItemData(0, path, kPathRole);
        combo->setItemData(0, path, Qt::ToolTipRole);
        // Qt selects the first row put into an empty combo. This restores the state of no
        // selection and leaves the choice to the select argument.
        if (before < 0)
            combo->setCurrentIndex(-1);
        found = 0;
    }
    if (select) {
        // setCurrentIndex emits nothing when the row is already current, so the signal is sent by
        // hand and listeners react to choosing the same file again. A caller that has blocked the
        // signals still gets silence.
        if (combo->currentIndex() == found && !combo->signalsBlocked())
            emit combo->currentIndexChanged(found);
        else
            combo->setCurrentIndex(found);
    }
}

void TfrmLoadDatabase::fillCombo(QComboBox* combo, const QStringList& paths, bool databases)
{
    // Blocking for the whole refill keeps listeners from reacting to each row. With paths A, B, C
    // the loop adds C, B, A, so A ends in row 0 and is selected. Entries of the wrong file type
    // are left out.
    QSignalBlocker block(combo);
    combo->clear();
    // Oldest first, so that the newest ends on top.
    for (auto it = paths.crbegin(); it != paths.crend(); ++it)
        if (databases ? isDatabaseFile(*it) : isBackupFile(*it))
            addToCombo(combo, *it, databases, false);
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

void TfrmLoadDatabase::loadLists()
{
    QStringList databases;
    QStringList backups;
    if (m_login) {
        if (!m_login->ReadRecentDatabases(databases) && PvAmbrel) {
            // A path kept by an older version in the registry moves into the login file once.
            TPvRegEdit registry;
            const QString key = QStringLiteral("SOFTWARE\\Parvane\\Parvane Qessik");
            QString old;
            if (registry.ReadString(HKEY_CURRENT_USER, key, old, QStringLiteral("DatabasePath")) && !old.isEmpty()) {
                // Deleting the value is what makes the move happen once. The list is then read
                // again to pick up the added path.
                registry.DeleteValue(HKEY_CURRENT_USER, key, QStringLiteral("DatabasePath"));
                m_login->AddRecentDatabase(old);
                m_login->ReadRecentDatabases(databases);
            }
        }
        m_login->ReadRecentBackups(backups);
    }
    fillCombo(cxextlcbRecentDatabase, databases, true);
    fillCombo(cxextlcbBackupDatabase, databases, true);
    fillCombo(cxextlcbRecentBackup, backups, false);
    QString restoreTo = m_login ? m_login->GetRestoreTo() : QString();
    if (restoreTo.isEmpty())
        restoreTo = PvJAppPathController ? PvJAppPathController->GetDatabasePath() : QString();
    cxtedRestoreTo->setText(restoreTo);
}

QStringList TfrmLoadDatabase::RecentDatabases() const
{
    QStringList out;
    for (int i = 0; i < cxextlcbRecentDatabase->count(); ++i)
        out << cxextlcbRecentDatabase->itemData(i, kPathRole).toString();
    return out;
}

QStringList TfrmLoadDatabase::RecentBackups() const
{
    QStringList out;
    for (int i = 0; i < cxextlcbRecentBackup->count(); ++i)
        out << cxextlcbRecentBackup->itemData(i, kPathRole).toString();
    return out;
}

QStringList TfrmLoadDatabase::DatabasesForBackup() const
{
    QStringList out;
    for (int i = 0; i < cxextlcbBackupDatabase->count(); ++i)
        out << cxextlcbBackupDatabase->itemData(i, kPathRole).toString();
    return out;
}

void TfrmLoadDatabase::SelectRecentDatabase(const QString& path)
{
    addToCombo(cxextlcbRecentDatabase, path, true, true);
}

QString TfrmLoadDatabase::SelectedRecentDatabase() const
{
    return cxextlcbRecentDatabase->currentData(kPathRole).toString();
}

QString TfrmLoadDatabase::SelectedBackup() const
{
    return cxextlcbRecentBackup->currentData(kPathRole).toString();
}

void TfrmLoadDatabase::RemoveRecentDatabase(const QString& path)
{
    if (path.isEmpty())
        return;
    if (m_login)
        m_login->RemoveRecentDatabase(path);
    {
        // The next row comes up by itself: its status shows, no question is asked.
        const bool quiet = std::exchange(m_quietProbe, true);
        // Rows are removed from the end, so that a removal does not shift the rows still to be
        // checked.
        for (int i = cxextlcbRecentDatabase->count() - 1; i >= 0; --i)
            if (cxextlcbRecentDatabase->itemData(i, kPathRole).toString() == path)
                cxextlcbRecentDatabase->removeItem(i);
        m_quietProbe = quiet;
    }
    updateButtons();
}

void TfrmLoadDatabase::RemoveRecentBackup(const QString& path)
{
    if (path.isEmpty())
        return;
    if (m_login)
        m_login->RemoveRecentBackup(path);
    for (int i = cxextlcbRecentBackup->count() - 1; i >= 0; --i)
        if (cxextlcbRecentBackup->itemData(i, kPathRole).toString() == path)
            cxextlcbRecentBackup->removeItem(i);
}

QString TfrmLoadDatabase::RestoreFolder() const
{
    return cxtedRestoreTo->text();
}

void TfrmLoadDatabase::SetRestoreFolder(const QString& folder)
{
    cxtedRestoreTo->setText(folder);
    if (m_login)
        m_login->SetRestoreTo(folder);
}

void TfrmLoadDatabase::SetBackupFile(const QString& file)
{
    cxtedBackupFile->setText(file);
}

QString TfrmLoadDatabase::BackupFile() const
{
    return cxtedBackupFile->text();
}

void TfrmLoadDatabase::onRecentDatabaseChanged()
{
    if (m_probing)
        return;
    TPvQjDBOpenResultRec result;
    ProbeDatabase(QString(), result);
    cxextlcbRecentDatabase->setToolTip(result.DatabasePath);
    // Code 18 means that nothing is selected, which is no error to report. After a quiet probe the
    // status label already tells what is wrong, so no box opens.
    if (!result.Success && result.Code != 18 && !m_quietProbe)
        ShowOpenResult(result);
}

// ---------------------------------------------------------------------------------------------------
// Probing and signing in

QString TfrmLoadDatabase::DefaultDatabaseFileName(bool unique) const
{
    QString folder = PvJAppPathController ? PvJAppPathController->GetDatabasePath() : QString();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("Jotara") + kExtension;
    // Without unique the result is the folder plus Jotara.PVQJ, whether or not that file exists.
    // Execute relies on this to test for the default file.
    return unique ? pv::uniqueFileInFolder(folder, name) : QDir(folder).filePath(name);
}

void TfrmLoadDatabase::showProbeProblem(TPvQjDBOpenResultRec& result, std::uint8_t code)
{
    result.Code = code;
    lblDatabaseStatus->setText(probeStatusText(code));
    lblDatabaseStatus->setProperty("Icon", code == 1 || code == 2 ? QStringLiteral("warning") : QStringLiteral("error"));
    // With the file unreadable its protection is unknown, so neither the password row nor the
    // label for unprotected files is shown. m_passwordVisible must follow the controls, since
    // SignInSelected reads it to choose between the typed password and the marker.
    m_passwordVisible = false;
    lblPassword->setVisible(false);
    cxtedPassword->setVisible(false);
    cxchkRememberPassword->setVisible(false);
    lblAnyoneCanOpen->setVisible(false);
}

// Finds out, without signing in, whether the file can be opened and needs a password, and prepares
// the open page to match. The checks run in stages: selection, file system, then database engine.
// Success stays 0 on each early return, with Code or Message telling why.
void TfrmLoadDatabase::ProbeDatabase(const QString& path, TPvQjDBOpenResultRec& result)
{
    result = TPvQjDBOpenResultRec();
    const QString file = path.isEmpty() ? SelectedRecentDatabase() : path;
    result.DatabasePath = file;
    lblDatabaseStatus->clear();
    auto showPasswordRow = [this](bool visible) {
        m_passwordVisible = visible;
        lblPassword->setVisible(visible);
        cxtedPassword->setVisible(visible);
        cxchkRememberPassword->setVisible(visible);
        lblAnyoneCanOpen->setVisible(!visible);
    };
    if (file.isEmpty()) {
        // 18 stands for no selection. Execute takes it as the cue to select or create the default
        // file.
        result.Code = 18;
        showPasswordRow(true);
        lblAnyoneCanOpen->setVisible(false);
        return;
    }
    // An overwrite killed on the way may have left the old file aside.
    TPvQjSchemaEngine::RecoverReplacedFile(file);
    // What the file system alone tells (missing, a folder, no access) needs no engine.
    const pv::fb::FileProblem seen = pv::fb::fileProblem(file);
    if (seen != pv::fb::FileProblem::None) {
        showProbeProblem(result, openCode(seen));
        return;
    }
    pv::IntfPtr<IPvQjDBTask> task;
    BindDBTask(task);
    if (!task) {
        result.Message = QStringLiteral("PvQjDBTask cannot be loaded.");
        showProbeProblem(result, 0);
        return;
    }
    TPvQjExecResultRec exec;
    const bool isProtected = task->IsPasswordProtected(file, exec);
    if (exec.Failed) {
        result.Message = exec.Message;
        // The engine's code and text go along, so that a failure which the file system check above
        // did not see can still get its own code.
        showProbeProblem(result, openCode(pv::fb::fileProblem(file, {exec.Code, exec.Message})));
        return;
    }
    result.Protected = isProtected ? 1 : 0;
    result.Success = 1;
    showPasswordRow(isProtected);
    {
        // The boxes are set from stored values here, so their signals are held back; a listener
        // could otherwise take the change for a user's click.
        QSignalBlocker b1(cxchkRememberPassword);
        QSignalBlocker b2(cxchkAutoSignIn);
        cxtedPassword->clear();
        m_passwordFromLogin = false;
        cxchkRememberPassword->setChecked(false);
        // The login file holds the password enciphered, and that cipher text goes into the edit as
        // it is. m_passwordFromLogin records this so that SignInSelected has it deciphered; the
        // text and the flag must change together.
        const QString remembered = (m_login && isProtected) ? m_login->ReadRememberedPassword(file) : QString();
        if (!remembered.isEmpty()) {
            cxtedPassword->setText(remembered);
            m_passwordFromLogin = true;
            cxchkRememberPassword->setChecked(true);
        }
        const bool autoSignIn = m_login && m_login->GetAutoSignIn(file) == 1;
        cxchkAutoSignIn->setChecked(autoSignIn);
        // Automatic sign-in to a protected file needs a stored password, and finishSignIn keeps
        // one just when this box is checked.
        if (autoSignIn && isProtected)
            cxchkRememberPassword->setChecked(true);
    }
}

// Tries to open path and leaves the outcome in result: Success 1, or a Code for ShowOpenResult.
// The password is plain text, kNoPasswordMarker or, with rememberedPassword, cipher text from the
// login file. Database errors and standard exceptions are turned into codes here, so the caller
// handles one kind of failure.
void TfrmLoadDatabase::SignIn(const QString& path, const QString& password, TPvQjDBOpenResultRec& result,
                              bool autoUpgrade, bool rememberedPassword)
{
    result = TPvQjDBOpenResultRec();
    result.DatabasePath = path;
    pv::HourglassCursor hourglass;
    cxpcLoadDatabase->setEnabled(false);
    auto fail = [&](std::uint8_t code, const QString& message = QString()) {
        result.Code = code;
        result.Message = message;
    };
    try {
        const pv::fb::FileProblem seen = pv::fb::fileProblem(path);
        if (seen != pv::fb::FileProblem::None) {
            fail(openCode(seen));
        } else {
            QString plain = password;
            bool ok = true;
            if (rememberedPassword && !password.isEmpty()) {
                if (!DecipherRememberedPassword(password, plain)) {
                    fail(22);
                    ok = false;
                }
            }
            if (ok) {
                const std::uint8_t signIn = dmQessikDB->SignIn(path, plain, false);
                // Status 0 is success. 1 and 3 become the wrong-password code 5, 4 becomes 21 for
                // an outdated format, and other values are shown as a number in the text of code
                // 0.
                if (signIn == 1 || signIn == 3)
                    fail(5);
                else if (signIn == 4)
                    fail(21);
                else if (signIn != 0)
                    fail(0, QStringLiteral("Error try to login database, error code is %1").arg(signIn));
                else
                    finishSignIn(path, plain, result, autoUpgrade);
            }
        }
    } catch (const pv::fb::EDatabaseError& e) {
        dmQessikDB->CloseDatabase();
        // Locked, damaged and foreign files get their own message from the open result.
        fail(openCode(pv::fb::fileProblem(path, {e.code(), e.message()})), e.message());
    } catch (const std::exception& e) {
        dmQessikDB->CloseDatabase();
        fail(0, QString::fromUtf8(e.what()));
    }
    if (result.Code != 23)
        cxpcLoadDatabase->setEnabled(true);
    // Every failure ends with the database closed, including one that comes after the engine
    // accepted the password, such as a file version that is too new.
    if (!result.Success) {
        if (PvAmbrel)
            PvAmbrel->DatabaseOpened = false;
        dmQessikDB->CloseDatabase();
    }
}

// Runs with the database already open and decides by its version. The order of the checks matters:
// above kDatabaseVersion gives 4, up to 17 gives 12, 18 to 104 gives 11, and 105 up to just below
// the current version can be upgraded. Version 50, for example, passes the second check and stops
// at the third. Each early return leaves Success 0, which makes SignIn close the database.
void TfrmLoadDatabase::finishSignIn(const QString& path, const QString& password, TPvQjDBOpenResultRec& result, bool autoUpgrade)
{
    applyProxySettings();
    const int version = dmQessikDB->Version;
    if (version > pv::kDatabaseVersion) {
        result.Code = 4;
        return;
    }
    if (version <= 17) {
        result.Code = 12;
        return;
    }
    if (version < 105) {
        result.Code = 11;
        return;
    }
    loadCommunityAccount(version >= 4300);
    if (version < pv::kDatabaseVersion) {
        bool upgrade = autoUpgrade;
        if (!upgrade) {
            // The upgrade question needs a visible form. Execute answers code 17 by setting
            // pending action 2, which repeats the sign-in once the window is up.
            if (!isVisible()) {
                result.Code = 17;
                return;
            }
            QString backupFile;
            const std::uint8_t answer = askUpgrade(path);
            // Answer 0 gives up, 1 closes the file and goes to the backup page first, and other
            // answers upgrade at once.
            if (answer == 0) {
                result.Code = 16;
                return;
            }
            if (answer == 1) {
                dmQessikDB->CloseDatabase();
                ShowBackupPage(path);
                result.Code = 23;
                return;
            }
            upgrade = true;
        }
        if (upgrade && !RunSchemaScript(password, path, version)) {
            result.Code = 9;
            return;
        }
    }
    // The marker stands for having no password, so it must not be stored as one.
    const bool isProtected = password != kNoPasswordMarker && !password.isEmpty();
    rememberAfterSignIn(path, password, isProtected && cxchkRememberPassword->isChecked(), cxchkAutoSignIn->isChecked());
    if (PvAmbrel)
        PvAmbrel->DatabaseOpened = true;
    m_creating = false;
    if (Callback)
        Callback();
    // Set last, so that a standard exception thrown by Callback is caught in SignIn and still
    // counts as a failed sign-in.
    result.Success = 1;
}

// Puts path in the recent list, then writes or deletes its password, so clearing the check box
// also removes a password saved earlier. The password comes in as plain text and is enciphered
// here. Without a login file nothing is remembered.
void TfrmLoadDatabase::rememberAfterSignIn(const QString& path, const QString& password, bool remember, bool autoSignIn)
{
    if (!m_login)
        return;
    m_login->AddRecentDatabase(path);
    if (remember)
        m_login->WriteRememberedPassword(path, EncipherRememberedPassword(password));
    else
        m_login->DeleteRememberedPassword(path);
    m_login->SetAutoSignIn(path, autoSignIn ? 1 : 0);
    // The file holds enciphered passwords: readable by its owner only.
    QFile::setPermissions(PvQjFileStorage->FilePath(2), QFile::ReadOwner | QFile::WriteOwner);
}

// Runs the engine's script while the progress page is up. Version 0 means building a new file;
// otherwise the script starts from the version given. Success leaves the progress page showing,
// and the caller picks the next page. Failure is reported here, so callers need no further
// message.
bool TfrmLoadDatabase::RunSchemaScript(const QString& password, const QString& path, int version)
{
    // Makes closeEvent and CloseAction refuse while the script runs. This is needed because the
    // progress callback processes events in the middle of the work.
    m_busy = true;
    const int previous = CurrentPage();
    ShowPage(kPageProgress);
    setPageControlsEnabled(false);
    TPvQjSchemaRunOptions options;
    options.Progress = [this](int position, int maximum, const QString& label) {
        setProgress(label, position, maximum);
        // Repaints get through while the script holds the thread, but clicks and keys are held
        // back, so the user cannot start a second action.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    if (version == 0) {
        // The password is set before the new file takes its name; an existing file stays aside until then.
        options.BeforePublish = m_beforePublish;
        options.Password = password;
        options.ReplaceExisting = true;
    }
    const TPvQjSchemaRunResult run = TPvQjSchemaEngine::RunSchemaScript(*dmQessikDB, path, version, options);
    m_busy = false;
    setPageControlsEnabled(true);
    if (run.ReplaceFailed) {
        ShowInfoMessage(QStringLiteral("Error deleting old jotara file."), this);
        ShowPage(kPageCreate);
    } else if (!run.Success) {
        ShowPage(previous);
        ShowErrorMessage(run.Message, this);
    }
    return run.Success;
}

void TfrmLoadDatabase::SignInSelected(bool autoUpgrade)
{
    const QString path = SelectedRecentDatabase();
    TPvQjDBOpenResultRec result;
    // Code 1 with an empty path makes ShowOpenResult offer to create a file or browse for one.
    if (path.isEmpty()) {
        result.Code = 1;
        ShowOpenResult(result);
        return;
    }
    if (m_passwordVisible)
        SignIn(path, cxtedPassword->text(), result, autoUpgrade, m_passwordFromLogin);
    else
        SignIn(path, kNoPasswordMarker, result, autoUpgrade, false);
    if (result.Success) {
        SetModalResult(1);
        done(1);
        return;
    }
    ShowOpenResult(result);
}

void TfrmLoadDatabase::ShowOpenResult(const TPvQjDBOpenResultRec& result)
{
    const QString name = appName();
    switch (result.Code) {
    case 0:
        ShowErrorMessage(pv::Format(QStringLiteral("Error opening jotara: \r\n\"%s\""), {result.Message}), this);
        break;
    case 1:
        if (!result.DatabasePath.isEmpty()) {
            if (AskYesNo(pv::Format(QStringLiteral("Jotara '%s' does not exist. Do you want to create a new jotara?"), {result.DatabasePath}), this)
                == kMrYes) {
                // The create page is filled from the missing path: /data/a.PVQJ gives the location
                // /data and the name a.
                cxtedDatabaseLocation->setText(QFileInfo(result.DatabasePath).absolutePath());
                cxtedDatabaseName->setText(displayName(result.DatabasePath));
                ShowPage(kPageCreate);
            } else {
                ShowPage(kPageOpen);
            }
        } else {
            if (AskYesNo(QStringLiteral("You have not selected a jotara yet. Do you want to create a new jotara?\r\n\r\nClick \"Yes\" to "
                                        "create new jotara, \"No\" to browse for a jotara."),
                         this)
                == kMrYes) {
                ShowPage(kPageCreate);
            } else {
                ShowPage(kPageOpen);
                browseDatabase();
            }
        }
        break;
    case 2:
        ShowErrorMessage(lockedMessage(result.DatabasePath), this);
        break;
    case 4:
        ShowWarningMessage(pv::Format(QStringLiteral("The version number of %s is older than the version number of the selected jotara, "
                                                     "hence for data security reason, it could not be opened for access. Please use the "
                                                     "latest version of %s in order to access the selected jotara."),
                                      {name, name}),
                           this);
        ShowPage(kPageOpen);
        break;
    case 5:
        ShowErrorMessage(QStringLiteral("Please enter a valid password."), this);
        ShowPage(kPageOpen);
        break;
    // Both stay silent: for 9 RunSchemaScript has already shown the error, and 16 follows the
    // answer not to upgrade.
    case 9:
    case 16:
        ShowPage(kPageOpen);
        break;
    case 11:
        ShowInfoMessage(pv::Format(QStringLiteral("%s is unable to upgrade jotara created by Alpha editions. Please create a new jotara."), {name}), this);
        ShowPage(kPageOpen);
        break;
    case 12:
        ShowInfoMessage(pv::Format(QStringLiteral("%s is unable to upgrade current jotara directly. You may try to import your existing "
                                                  "data after creating a new jotara."),
                                   {name}),
                        this);
        ShowPage(kPageOpen);
        break;
    case 13:
        ShowErrorMessage(QStringLiteral("Unable to access jotara from a networked resource."), this);
        break;
    case 21:
        ShowInfoMessage(QStringLiteral("Jotara is unable to access the selected jotara directly because it was created with an outdated "
                                       "version of jotara technology."),
                        this);
        ShowPage(kPageOpen);
        break;
    case 22:
        ShowErrorMessage(QStringLiteral("Unable to decrypt saved password, please confirm your password again."), this);
        // The field held cipher text, so it is emptied and the flag cleared; what is typed next is
        // then used as plain text.
        cxtedPassword->clear();
        m_passwordFromLogin = false;
        break;
    case 24:
        ShowErrorMessage(pv::Format(QStringLiteral(" \"%s\" is not a valid %s database."), {result.DatabasePath, name}), this);
        break;
    case kOpenCodeDamaged:
        ShowErrorMessage(pv::Format(QStringLiteral("%s is unable to access \"%s\" because it is corrupted."), {name, result.DatabasePath}), this);
        break;
    case kOpenCodeNoAccess:
        // The engine opens a file for reading and writing or not at all: a read-only file cannot open either.
        ShowErrorMessage(pv::Format(QStringLiteral("%s is unable to access \"%s\" because you do not have permission to read and write it."),
                                    {name, result.DatabasePath}),
                         this);
        break;
    default:
        break;
    }
    ShowPage(CurrentPage());
}

// ---------------------------------------------------------------------------------------------------
// Start

int TfrmLoadDatabase::Execute()
{
    if (PvAmbrel && PvAmbrel->TrayManager())
        PvAmbrel->TrayManager()->ShowIcon();
    // A sign-in without showing the form is tried first, and its success returns 1 at once. In the
    // other cases the dialog runs and its result is returned.
    const TStartupParamRec& params = StartupParams();
    {
        // Signals are blocked so that selecting the command-line file does not set off listeners;
        // the explicit probe below examines it once.
        QSignalBlocker block(cxextlcbRecentDatabase);
        if (!params.DatabasePath.isEmpty())
            SelectRecentDatabase(params.DatabasePath);
    }
    ShowPage(kPageOpen);
    TPvQjDBOpenResultRec probe;
    ProbeDatabase(QString(), probe);
    if (probe.Success) {
        bool typedPassword = false;
        // The password argument counts when a path was given too and the probe found the file
        // protected. It replaces whatever the probe put in the field and is plain text, so
        // m_passwordFromLogin must go down.
        if (params.HasPassword && !params.DatabasePath.isEmpty() && m_passwordVisible) {
            cxtedPassword->setText(params.Password);
            m_passwordFromLogin = false;
            typedPassword = true;
        }
        // A file named on the command line is signed in to at once, even without the automatic
        // sign-in choice.
        if (cxchkAutoSignIn->isChecked() || !params.DatabasePath.isEmpty()) {
            TPvQjDBOpenResultRec result;
            const QString path = SelectedRecentDatabase();
            if (!m_passwordVisible)
                SignIn(path, kNoPasswordMarker, result, false, false);
            else if (typedPassword)
                SignIn(path, cxtedPassword->text(), result, false, false);
            else
                SignIn(path, cxtedPassword->text(), result, false, true);
            if (result.Success)
                return 1;
            // Code 17 waits for the window, where the upgrade question can be asked. The codes
            // listed below are reported before the dialog opens; others, such as 5 for a wrong
            // password, simply bring up the open page.
            if (result.Code == 17)
                m_pendingAction = 2;
            else if (result.Code == 2 || result.Code == 22 || result.Code == 24 || result.Code == kOpenCodeDamaged
                     || result.Code == kOpenCodeNoAccess)
                ShowOpenResult(result);
        }
    } else if (probe.Code == 18) {
        // With nothing in the list, an existing default file is selected; otherwise pending action
        // 1 creates it after the form is shown. RecoverReplacedFile comes before the existence
        // test, since a file that was set aside would look missing.
        const QString path = DefaultDatabaseFileName(false);
        TPvQjSchemaEngine::RecoverReplacedFile(path);
        if (QFileInfo::exists(path)) {
            SelectRecentDatabase(path);
        } else {
            m_pendingAction = 1;
            m_createPath = path;
            cxchkNewAutoSignIn->setChecked(true);
            cxchkAutoSignIn->setChecked(true);
        }
    }
    return exec();
}

void TfrmLoadDatabase::showEvent(QShowEvent* e)
{
    TfrmPvQjDialog::showEvent(e);
    if (m_pendingAction != 0)
        tmAutoCreateDB->start();
}

void TfrmLoadDatabase::runPendingAction()
{
    // Taken and cleared in one step, so a later show event does not run the same action again.
    const int action = std::exchange(m_pendingAction, 0);
    if (action == 1) {
        // The flag makes CreateDatabase skip the import page, and with no protection chosen
        // passwordPageValid passes without any input.
        m_createdAutomatically = true;
        rbNoPassword->setChecked(true);
        CreateDatabase();
    } else if (action == 2) {
        SignInSelected(false);
    }
}

void TfrmLoadDatabase::closeEvent(QCloseEvent* e)
{
    // Nothing may close the form while a script or a backup runs.
    if (m_busy || (m_job && m_mode != Mode::SignIn && m_mode != Mode::Account)) {
        e->ignore();
        return;
    }
    TfrmPvQjDialog::closeEvent(e);
}

void TfrmLoadDatabase::keyPressEvent(QKeyEvent* e)
{
    // Escape goes through CloseAction instead of the dialog's own reject, so the busy check and
    // each page's way back apply to it as well.
    if (e->key() == Qt::Key_Escape) {
        CloseAction();
        e->accept();
        return;
    }
    TfrmPvQjDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------------
// Actions

void TfrmLoadDatabase::CloseAction()
{
    if (m_busy)
        return;
    if (btnClose->property("Tag").toInt() == 1) {
        done(mrCancel);
        return;
    }
    switch (CurrentPage()) {
    case kPageCreate:
        ShowPage(kPageOpen);
        break;
    case kPageProgress:
        if (m_mode == Mode::Account) {
            done(mrCancel);
        } else if (m_job && m_mode == Mode::BackupRunning) {
            // The mode changes before the abort, so pressing the button again finds no running
            // backup and does nothing.
            m_mode = Mode::BackupAborting;
            m_job->abort();
        }
        break;
    case kPageBackup:
    case kPageRestore:
        ShowPage(m_backupReturnPage);
        break;
    case kPageSNSAccount:
    case kPageTestConfirm:
    case kPageSignupInfo:
        if (m_mode == Mode::Account)
            done(mrCancel);
        else
            ShowPage(kPageOpen);
        break;
    default:
        if (m_mode == Mode::Account)
            done(mrCancel);
        else
            ShowPage(kPageOpen);
    }
}

void TfrmLoadDatabase::BackAction()
{
    switch (CurrentPage()) {
    case kPagePrivacy:
        ShowPage(kPageCreate);
        break;
    case kPageSNSAccount:
    case kPageSignupInfo:
        ShowPage(kPageTestConfirm);
        break;
    default:
        break;
    }
}

bool TfrmLoadDatabase::passwordPageValid(QString& password)
{
    // The output starts as the marker and gets the typed text after all checks pass. On false it
    // does not hold what the user entered, so callers must go by the return value.
    password = kNoPasswordMarker;
    if (!rbPasswordProtect->isChecked())
        return true;
    if (cxtedNewPassword->text().isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter a new password."), this);
        cxtedNewPassword->setFocus();
        return false;
    }
    if (cxtedConfirmPassword->text().isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter a confirm password."), this);
        cxtedConfirmPassword->setFocus();
        return false;
    }
    if (cxtedConfirmPassword->text() != cxtedNewPassword->text()) {
        ShowInfoMessage(QStringLiteral("Your password does not match."), this);
        cxtedConfirmPassword->setFocus();
        return false;
    }
    password = cxtedNewPassword->text();
    return true;
}

void TfrmLoadDatabase::NextStep()
{
    switch (CurrentPage()) {
    case kPageOpen:
        SignInSelected(false);
        break;
    case kPageCreate: {
        const QString location = cxtedDatabaseLocation->text().trimmed();
        QString name = cxtedDatabaseName->text().trimmed();
        if (location.isEmpty()) {
            ShowInfoMessage(QStringLiteral("Please enter a jotara location."), this);
            cxtedDatabaseLocation->setFocus();
            return;
        }
        if (name.isEmpty()) {
            ShowInfoMessage(QStringLiteral("Please enter a jotara name."), this);
            cxtedDatabaseName->setFocus();
            return;
        }
        QString invalid;
        TPvJSystemUtils::GetInvalidFileNameChars(invalid);
        if (std::any_of(name.begin(), name.end(), [&](QChar c) { return invalid.contains(c) || c.unicode() < 32; })) {
            ShowWarningMessage(pv::Format(QStringLiteral("A jotara name cannot contain any of the following characters:\r\n\r\n%s"), {invalid}), this);
            cxtedDatabaseName->setFocus();
            return;
        }
        if (!TPvJSystemUtils::IsValidPath(location)) {
            ShowWarningMessage(pv::Format(QStringLiteral("A jotara location cannot contain any of the following characters:\r\n\r\n%s"), {invalid}), this);
            cxtedDatabaseLocation->setFocus();
            return;
        }
        // A typed extension is cut so that it is not doubled: a.pvqj and a both end as a.PVQJ.
        if (name.toUpper().endsWith(kExtension))
            name.chop(kExtension.size());
        // Tested again after the cut, since a name of just .PVQJ passes the first test and is
        // empty now.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
            ShowInfoMessage(QStringLiteral("Please enter a jotara name."), this);
            cxtedDatabaseName->setFocus();
            return;
        }
        QString path = location;
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += name + kExtension;
        // Brings back a file left aside by an interrupted overwrite, so that the question below is
        // asked about it as well.
        TPvQjSchemaEngine::RecoverReplacedFile(path);
        if (QFileInfo::exists(path)
            && AskYesNo(QStringLiteral("There is an existing jotara at the location you selected. Do you want to overwrite the exising jotara?"), this)
                   != kMrYes) {
            cxtedDatabaseName->setFocus();
            return;
        }
        // CreateDatabase works from this stored path and not from the edits, so it is fixed before
        // the privacy page opens.
        m_createPath = QFileInfo(path).absoluteFilePath();
        m_creating = true;
        rbNoPassword->setChecked(true);
        ShowPage(kPagePrivacy);
        break;
    }
    case kPagePrivacy:
        CreateDatabase();
        break;
    case kPageSNSAccount:
        nextSNSAccount();
        break;
    case kPageTestConfirm:
        if (rbCreateSNSAccount->isChecked()) {
            ShowPage(kPageSignupInfo);
            cxtedSignupUserName->setFocus();
        } else {
            ShowPage(kPageSNSAccount);
        }
        break;
    case kPageSignupInfo:
        nextSignup();
        break;
    case kPageImportFiles:
        FinishLoading();
        break;
    case kPageBackup:
        startBackup();
        break;
    case kPageRestore:
        startRestore();
        break;
    case kPageRestoreSuccess:
        finishRestoreDone();
        break;
    default:
        break;
    }
}

// Creates the database at m_createPath, which NextStep or Execute must have set. It validates the
// password page, makes sure the place can be used, notes the login state, runs the script from
// version 0, and then either undoes the login changes or moves on.
void TfrmLoadDatabase::CreateDatabase()
{
    QString password;
    if (!passwordPageValid(password))
        return;
    const QString path = m_createPath;
    const bool overwriting = QFileInfo::exists(path);
    if (overwriting) {
        // A program still using the old file would go on writing to a file that nobody can open again.
        pv::fb::Error error;
        // A failed attach alone does not stop the overwrite, so a damaged file can still be
        // replaced. A lock does stop it.
        if (!pv::fb::probeAttach(path, &error) && pv::fb::fileProblem(path, error) == pv::fb::FileProblem::Locked) {
            ShowInfoMessage(QStringLiteral("Error deleting old jotara file."), this);
            ShowPage(kPageCreate);
            return;
        }
    } else if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        ShowWarningMessage(pv::Format(QStringLiteral("%s is unable to create jotara at this location \"%s\""), {appName(), path}), this);
        ShowPage(kPageCreate);
        return;
    }
    // The sign-in choices are stored before the file takes its name: a crash right after leaves a database
    // that the next start opens as chosen. A failed creation puts back what was stored before.
    struct LoginEntry {
        bool recent = false;
        int autoSignIn = 0;
        QString password;
    } before;
    if (m_login) {
        QStringList recent;
        m_login->ReadRecentDatabases(recent);
        // The password is kept as read, still enciphered. The failure path writes it back
        // directly, because going through rememberAfterSignIn would encipher it a second time.
        before = {recent.contains(path, Qt::CaseInsensitive), m_login->GetAutoSignIn(path), m_login->ReadRememberedPassword(path)};
    }
    // The file being overwritten heads the recent list while it is aside, so that the next start finds
    // it (and puts it back) should this run be killed before the new one takes its name.
    if (overwriting && m_login)
        m_login->AddRecentDatabase(path);
    bool stored = false;
    // Handed to the engine as BeforePublish. It captures locals by reference, which is why it must
    // be cleared right after the run. The stored flag tells the failure path whether the sign-in
    // choices were changed.
    m_beforePublish = [&] {
        rememberAfterSignIn(path, password, password != kNoPasswordMarker && cxchkNewRememberPassword->isChecked(),
                            cxchkNewAutoSignIn->isChecked());
        stored = true;
    };
    const bool ok = RunSchemaScript(password, path, 0);
    m_beforePublish = nullptr;
    if (!ok) {
        // A path that was not in the recent list before is taken out again, whether the overwrite
        // step or the callback added it. One that was listed stays.
        if (m_login && !before.recent && (stored || overwriting))
            m_login->RemoveRecentDatabase(path);
        if (stored && m_login) {
            m_login->SetAutoSignIn(path, before.autoSignIn);
            if (before.password.isEmpty())
                m_login->DeleteRememberedPassword(path);
            else
                m_login->WriteRememberedPassword(path, before.password);
        }
        ShowPage(m_createdAutomatically ? kPageOpen : kPageCreate);
        m_createdAutomatically = false;
        return;
    }
    const bool isProtected = password != kNoPasswordMarker;
    applyProxySettings();
    rememberAfterSignIn(path, password, isProtected && cxchkNewRememberPassword->isChecked(), cxchkNewAutoSignIn->isChecked());
    {
        QSignalBlocker block(cxextlcbRecentDatabase);
        SelectRecentDatabase(path);
        addToCombo(cxextlcbBackupDatabase, path, true, false);
    }
    // A database created automatically goes straight to loading, while one made through the pages
    // leads to the import page first.
    if (m_createdAutomatically)
        FinishLoading();
    else
        ShowPage(kPageImportFiles);
}

void TfrmLoadDatabase::FinishLoading()
{
    ShowPage(kPageProgress);
    setProgress(QStringLiteral("Loading application..."));
    // The flag goes up before Callback, so code run by it finds the database marked as open. The
    // form closes afterwards with result 1, which exec hands back to Execute.
    if (PvAmbrel)
        PvAmbrel->DatabaseOpened = true;
    addAnonymousPlanningTask();
    m_creating = false;
    if (Callback)
        Callback();
    SetModalResult(1);
    done(1);
}

// ---------------------------------------------------------------------------------------------------

int ShowLoadDatabaseForm(const std::function<void()>& callback)
{
    // SignIn and finishSignIn use dmQessikDB without testing it, so the form is not made without
    // it. The caller gets 0 then, and 1 after a database was opened.
    if (!dmQessikDB)
        return 0;
    // QPointer turns null if the form is destroyed while Execute runs, and deleting null does
    // nothing, so the form cannot be deleted twice.
    QPointer<TfrmLoadDatabase> form = new TfrmLoadDatabase();
    form->Callback = callback;
    const int result = form->Execute();
    delete form.data();
    return result;
}
