/*
 * Asks for a new password with its confirmation and, when one is already set, for the current
 * password. Prepare stores the current password and enables or disables its box, and that enabled
 * state later tells the OK handler whether to check it. OK runs the static checks on the typed
 * texts: success sets the modal result, while a failure shows a message and moves the focus to the
 * box concerned. The checks and message texts use no widgets, so they also work without an open
 * dialog. The caller reads the new password from its box afterwards.
 */
#include "editor_window/frmPvJDlgRequestPassword.h"

#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "platform/ColorsGui.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TfrmPvJDlgRequestPassword::TfrmPvJDlgRequestPassword(QWidget* parent)
    : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJDlgRequestPassword"));
    setWindowTitle(tr("Change Password"));
    auto* root = new QVBoxLayout(this);
    pnlBackground = new pv::Panel(this);
    pnlBackground->setObjectName(QStringLiteral("pnlBackground"));
    auto* grid = new QGridLayout(pnlBackground);
    // Label and edit are references to the member pointers, so a call both builds a row and fills
    // the two members.
    auto addRow = [&](int row, QLabel*& label, QLineEdit*& edit, const QString& caption, const char* labelName,
                      const char* editName) {
        label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(labelName));
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(kMaxPasswordLength);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
    };
    addRow(0, lblCurrentPassword, cxteCurrentPassword, tr("Current Password:"), "lblCurrentPassword", "cxteCurrentPassword");
    addRow(1, lblNewPassword, cxteNewPassword, tr("New Password:"), "lblNewPassword", "cxteNewPassword");
    addRow(2, lblConfirmPassword, cxteConfirmPassword, tr("Confirm Password:"), "lblConfirmPassword",
           "cxteConfirmPassword");
    root->addWidget(pnlBackground, 1);

    AddOkCancelRow(root, btnOK, btnCancel);

    // OK closes only when the checks pass.
    acOk->disconnect(this);
    connect(acOk, &QAction::triggered, this, &TfrmPvJDlgRequestPassword::okClicked);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    InitThemeClient();
}

// EnterMode changes the title and nothing else; whether the current password is asked for depends
// on CurrentPassword being non-empty. The focus goes to the new password when the first box is
// disabled, as a disabled box cannot take it.
void TfrmPvJDlgRequestPassword::Prepare(bool EnterMode, const QString& CurrentPassword)
{
    m_currentPassword = CurrentPassword;
    const bool hasCurrent = !CurrentPassword.isEmpty();
    lblCurrentPassword->setEnabled(hasCurrent);
    cxteCurrentPassword->setEnabled(hasCurrent);
    setWindowTitle(EnterMode ? tr("Enter Password") : tr("Change Password"));
    (hasCurrent ? cxteCurrentPassword : cxteNewPassword)->setFocus();
}

int TfrmPvJDlgRequestPassword::Execute(bool EnterMode, const QString& CurrentPassword)
{
    Prepare(EnterMode, CurrentPassword);
    return ShowModal();
}

// Gives the box's text whatever the modal result was, so test Execute's result for mrOk first.
void TfrmPvJDlgRequestPassword::GetPassword(QString& Password) const
{
    Password = cxteNewPassword->text();
}

QString TfrmPvJDlgRequestPassword::GetNewPassword() const
{
    return cxteNewPassword->text();
}

void TfrmPvJDlgRequestPassword::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmPvQjDialog::ApplyTheme(ThemeInfo);
    QPalette pal = pnlBackground->palette();
    pal.setColor(QPalette::Window, pv::toQColor(ThemeInfo.LightBackground, pal, pal.color(QPalette::Window)));
    pnlBackground->setPalette(pal);
    // A plain child widget does not paint its own background, so without this the palette colour
    // might not show.
    pnlBackground->setAutoFillBackground(true);
}

// Returns the first failure, so the order decides which message appears. With checkCurrent false
// both current-password arguments are ignored. Blanks count in comparisons: "abc " does not match
// "abc". A new password of blanks alone is missing, yet " x " confirmed as " x " is accepted with
// its blanks.
std::uint8_t TfrmPvJDlgRequestPassword::CheckPasswords(bool checkCurrent, const QString& currentPassword,
                                                        const QString& enteredCurrent, const QString& newPassword,
                                                        const QString& confirmation)
{
    // The current password is compared exactly: new ones are stored as typed, blanks included.
    if (checkCurrent && enteredCurrent != currentPassword)
        return kPasswordOldInvalid;
    if (newPassword.trimmed().isEmpty())
        return kPasswordNewMissing;
    if (confirmation.trimmed().isEmpty())
        return kPasswordConfirmMissing;
    if (newPassword != confirmation)
        return kPasswordMismatch;
    return kPasswordAccepted;
}

QString TfrmPvJDlgRequestPassword::CheckMessage(std::uint8_t result)
{
    switch (result) {
    case kPasswordConfirmMissing:
        return tr("Please enter a confirm password.");
    case kPasswordOldInvalid:
        return tr("You have entered an invalid old password. Please enter a valid old password in order to change "
                  "to a new password.");
    case kPasswordNewMissing:
        return tr("Please enter a new password.");
    case kPasswordMismatch:
        return tr("Your password does not match.");
    default:
        return QString();
    }
}

// currentBlank matters for kPasswordOldInvalid alone: an empty box fails the same check as a wrong
// entry but gets a request instead of a complaint. Unknown codes give an empty text, like
// kPasswordAccepted.
QString TfrmPvJDlgRequestPassword::DialogMessage(std::uint8_t result, bool currentBlank)
{
    switch (result) {
    case kPasswordOldInvalid:
        return currentBlank ? tr("Please enter a password.") : tr("You've entered a wrong current password.");
    case kPasswordNewMissing:
        return tr("Please enter a password.");
    case kPasswordConfirmMissing:
        return tr("Please confirm your password.");
    case kPasswordMismatch:
        return tr("Your password does not match.");
    default:
        return QString();
    }
}

void TfrmPvJDlgRequestPassword::okClicked()
{
    // Prepare enabled this box only for a non-empty current password.
    const bool checkCurrent = cxteCurrentPassword->isEnabled();
    const std::uint8_t result = CheckPasswords(checkCurrent, m_currentPassword, cxteCurrentPassword->text(),
                                               cxteNewPassword->text(), cxteConfirmPassword->text());
    if (result == kPasswordAccepted) {
        SetModalResult(mrOk);
        return;
    }
    ShowInfoMessage(DialogMessage(result, cxteCurrentPassword->text().trimmed().isEmpty()), this);
    // A missing confirmation and a mismatch both lead to the confirmation box. No modal result is
    // set on this path, so the dialog stays open, and the selected text is replaced by the next
    // typing.
    QLineEdit* focus = result == kPasswordOldInvalid   ? cxteCurrentPassword
                       : result == kPasswordNewMissing ? cxteNewPassword
                                                       : cxteConfirmPassword;
    focus->setFocus();
    focus->selectAll();
}
