/*
 * Shows and saves the protection, remembered password and automatic sign-in of the open database.
 * LoadOptions fills the controls from the database and the login file, whose entries are looked up
 * by database path. ChangePassword only holds a new password in memory; SaveOptions validates the
 * page, writes to the database and then updates the login file. Small signal handlers keep the
 * dependent check boxes consistent while the user edits.
 */
#include "core/framDBOption.h"

#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/db/dmQessikDB.h"
#include "core/frmLoadDatabase.h"
#include "core/ui/PvJLibDlg.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

TframDBOption::TframDBOption(QWidget* Owner, const QString& loginFile)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framDBOption"));
    // An explicit file wins, then the settings tree; with neither, the name is empty.
    const QString file = !loginFile.isEmpty() ? loginFile : PvQjFileStorage ? PvQjFileStorage->FilePath(2) : QString();
    m_login = std::make_unique<TPvQjFileDataUtilsLogin>(file);

    auto* root = new QVBoxLayout(this);
    gboxDefaultPath = new QGroupBox(tr("Jotara Location"), this);
    auto* pathRow = new QHBoxLayout(gboxDefaultPath);
    cxDefaultPath = new QLineEdit(gboxDefaultPath);
    cxDefaultPath->setObjectName(QStringLiteral("cxDefaultPath"));
    cxDefaultPath->setReadOnly(true);
    btnBrowsePath = new QToolButton(gboxDefaultPath);
    btnBrowsePath->setText(QStringLiteral("..."));
    btnBrowsePath->setToolTip(tr("Browse Jotara"));
    pathRow->addWidget(cxDefaultPath, 1);
    pathRow->addWidget(btnBrowsePath);
    root->addWidget(gboxDefaultPath);

    gbPasswordOption = new QGroupBox(tr("Privacy Setting"), this);
    auto* grid = new QGridLayout(gbPasswordOption);
    rbNoPassword = new QRadioButton(tr("Allow anyone to open my jotara"), gbPasswordOption);
    rbNoPassword->setObjectName(QStringLiteral("rbNoPassword"));
    rbPasswordProtect = new QRadioButton(tr("Only allow me to open my jotara"), gbPasswordOption);
    rbPasswordProtect->setObjectName(QStringLiteral("rbPasswordProtect"));
    auto* passwordLabel = new QLabel(tr("Password:"), gbPasswordOption);
    lblPassword = passwordLabel;
    auto* change = new QPushButton(tr("&Change..."), gbPasswordOption);
    change->setObjectName(QStringLiteral("btnChangePassword"));
    btnChangePassword = change;
    cxchkRememberPassword = new QCheckBox(tr("&Remember password"), gbPasswordOption);
    cxchkRememberPassword->setObjectName(QStringLiteral("cxchkRememberPassword"));
    grid->addWidget(rbNoPassword, 0, 0, 1, 3);
    grid->addWidget(rbPasswordProtect, 1, 0, 1, 3);
    grid->addWidget(passwordLabel, 2, 1);
    grid->addWidget(change, 2, 2);
    grid->addWidget(cxchkRememberPassword, 3, 1, 1, 2);
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnStretch(3, 1);
    root->addWidget(gbPasswordOption);

    gbGeneral = new QGroupBox(tr("Others"), this);
    auto* others = new QVBoxLayout(gbGeneral);
    cxchkAutoSignIn = new QCheckBox(tr("S&ign in this jotara automatically"), gbGeneral);
    cxchkAutoSignIn->setObjectName(QStringLiteral("cxchkAutoSignIn"));
    others->addWidget(cxchkAutoSignIn);
    root->addWidget(gbGeneral);
    root->addStretch(1);
    gbPasswordOption->show();

    connect(rbPasswordProtect, &QRadioButton::toggled, this, &TframDBOption::protectionChanged);
    connect(change, &QPushButton::clicked, this, [this] { ChangePassword(); });
    connect(cxchkAutoSignIn, &QCheckBox::toggled, this, &TframDBOption::autoSignInChanged);
    connect(cxchkRememberPassword, &QCheckBox::toggled, this, &TframDBOption::rememberChanged);
    // Opens the folder that holds the database, not the file: for "/data/my.db" it shows "/data".
    // Before LoadOptions has supplied a path the button does nothing.
    connect(btnBrowsePath, &QToolButton::clicked, this, [this] {
        if (!m_path.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_path).absolutePath()));
    });
    // Neither radio button is checked yet and no signal has fired, so this call gives the password
    // controls their disabled start state.
    protectionChanged();
}

TframDBOption::~TframDBOption() = default;

void TframDBOption::protectionChanged()
{
    const bool on = rbPasswordProtect->isChecked();
    lblPassword->setEnabled(on);
    btnChangePassword->setEnabled(on);
    cxchkRememberPassword->setEnabled(on);
}

// Signing in automatically to a protected database needs the remembered password, so ticking this
// ticks the other box. Without protection that box is disabled and is left alone.
void TframDBOption::autoSignInChanged(bool checked)
{
    if (checked && cxchkRememberPassword->isEnabled())
        cxchkRememberPassword->setChecked(true);
}

// The counterpart of autoSignInChanged: giving up the remembered password also gives up automatic
// sign-in. The two cannot loop, since toggled fires only on a real change.
void TframDBOption::rememberChanged(bool checked)
{
    if (!checked)
        cxchkAutoSignIn->setChecked(false);
}

bool TframDBOption::hasCurrentPassword() const
{
    return !m_currentPassword.isEmpty() && m_currentPassword != kNoPasswordMarker;
}

void TframDBOption::LoadOptions()
{
    if (!dmQessikDB)
        return;
    m_path = dmQessikDB->DatabasePath;
    cxDefaultPath->setText(m_path);
    m_protected = dmQessikDB->GetInfoInteger(QStringLiteral("PROTECTED")) == 1;
    (m_protected ? rbPasswordProtect : rbNoPassword)->setChecked(true);
    // Called directly because setChecked emits nothing when the button was already in that state.
    protectionChanged();
    m_currentPassword = dmQessikDB->Password;
    // Loading again drops a new password that was entered but not saved.
    m_newPassword.clear();
    m_newPasswordSet = false;
    // Automatic sign-in first: clearing "Remember password" would clear it again.
    cxchkRememberPassword->setChecked(!m_login->ReadRememberedPassword(m_path).isEmpty());
    // This box is set last because clearing the one above may clear it, and with signals blocked
    // because ticking it would tick the other. A file with automatic sign-in but no remembered
    // password is thus shown exactly as stored.
    const QSignalBlocker block(cxchkAutoSignIn);
    cxchkAutoSignIn->setChecked(m_login->GetAutoSignIn(m_path) == 1);
}

std::function<bool(QWidget*, const QString&, QString&)> TframDBOption::RequestPassword;
std::function<QString(std::uint8_t)> TframDBOption::CheckMessage;

// An accepted check gives an empty text. Any other gives the installed message, or a general
// sentence if no function is installed or it returns nothing.
QString TframDBOption::CheckMessageOf(std::uint8_t check)
{
    if (check == kPasswordAccepted)
        return QString();
    const QString text = CheckMessage ? CheckMessage(check) : QString();
    return text.isEmpty() ? tr("The password was not accepted.") : text;
}

// Nothing reaches the database here; the password waits in m_newPassword until SaveOptions.
// Cancelling the dialog keeps a password entered earlier.
bool TframDBOption::ChangePassword()
{
    if (!RequestPassword) {
        ShowErrorMessage(tr("The password cannot be changed here."), this);
        return false;
    }
    // The dialog gets an empty current password for an unprotected database, so the marker is
    // never passed to it.
    const QString current = m_protected && hasCurrentPassword() ? m_currentPassword : QString();
    QString password;
    if (!RequestPassword(window(), current, password))
        return false;
    m_newPassword = password;
    m_newPasswordSet = true;
    return true;
}

// A password entered on this page decides alone: if it is empty the check fails even though the
// database has one. With none entered, the current password has to exist. Without protection there
// is nothing to check.
std::uint8_t TframDBOption::ValidatePassword() const
{
    if (!rbPasswordProtect->isChecked())
        return kPasswordAccepted;
    // Protection needs a password: an unprotected database has none until one is set here.
    if (m_newPasswordSet ? m_newPassword.isEmpty() : !hasCurrentPassword())
        return kPasswordNewMissing;
    return kPasswordAccepted;
}

// The database is written before the login file, so an exception from the database leaves the
// remembered password and the sign-in setting as they were.
std::uint8_t TframDBOption::SaveOptions()
{
    const std::uint8_t check = ValidatePassword();
    if (check != kPasswordAccepted)
        return check;
    // With no open database nothing is written and the page still counts as accepted.
    if (!dmQessikDB)
        return kPasswordAccepted;
    const bool protect = rbPasswordProtect->isChecked();
    // Removing protection always sets the marker as password. Protection with a new password
    // changes it too, while protection with the existing password writes only the flag, which then
    // commits at once.
    const bool change = !protect || m_newPasswordSet;
    // With a password change, the protection flag commits together with the new password, so a
    // failed change leaves neither written.
    try {
        dmQessikDB->WriteInfoInteger(false, QStringLiteral("PROTECTED"), !change, protect ? 1 : 0);
        if (change)
            dmQessikDB->ChangePassword(protect ? m_newPassword : kNoPasswordMarker);
    } catch (...) {
        // A failure while reloading is swallowed so that the caller receives the original
        // exception, rethrown below.
        try {
            dmQessikDB->LoadDatabaseInfo(); // the flag held in memory follows the rollback
        } catch (...) {
        }
        throw;
    }
    if (protect) {
        // The new password becomes the current one and is no longer pending, so saving again does
        // not change it a second time.
        if (m_newPasswordSet) {
            m_currentPassword = m_newPassword;
            m_newPassword.clear();
            m_newPasswordSet = false;
        }
        // Without a password change this still runs, so ticking or clearing the box alone takes
        // effect.
        if (cxchkRememberPassword->isChecked())
            m_login->WriteRememberedPassword(m_path, EncipherRememberedPassword(m_currentPassword));
        else
            m_login->DeleteRememberedPassword(m_path);
    } else {
        // An unprotected database keeps no remembered password, whatever the disabled check box
        // shows.
        m_login->DeleteRememberedPassword(m_path);
        m_currentPassword = kNoPasswordMarker;
    }
    m_protected = protect;
    // Stored with or without protection, since an unprotected database can be opened automatically
    // as well.
    m_login->SetAutoSignIn(m_path, cxchkAutoSignIn->isChecked() ? 1 : 0);
    return kPasswordAccepted;
}
