#include "editor_window/frmPvJDlgRequestPassword.h"

#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"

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
    auto* grid = new QGridLayout();
    auto addRow = [&](int row, QLabel*& label, QLineEdit*& edit, const QString& caption, const char* labelName,
                      const char* editName) {
        label = new QLabel(caption, this);
        label->setObjectName(QString::fromLatin1(labelName));
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setEchoMode(QLineEdit::Password);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
    };
    addRow(0, lblCurrentPassword, cxteCurrentPassword, tr("Current Password:"), "lblCurrentPassword", "cxteCurrentPassword");
    addRow(1, lblNewPassword, cxteNewPassword, tr("New Password:"), "lblNewPassword", "cxteNewPassword");
    addRow(2, lblConfirmPassword, cxteConfirmPassword, tr("Confirm Password:"), "lblConfirmPassword",
           "cxteConfirmPassword");
    root->addLayout(grid);
    root->addStretch(1);

    AddOkCancelRow(root, btnOK, btnCancel);

    // OK closes only when the checks pass.
    acOk->disconnect(this);
    connect(acOk, &QAction::triggered, this, &TfrmPvJDlgRequestPassword::okClicked);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    InitThemeClient();
}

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

void TfrmPvJDlgRequestPassword::GetPassword(QString& Password) const
{
    Password = cxteNewPassword->text();
}

std::uint8_t TfrmPvJDlgRequestPassword::CheckPasswords(bool checkCurrent, const QString& currentPassword,
                                                        const QString& enteredCurrent, const QString& newPassword,
                                                        const QString& confirmation)
{
    if (checkCurrent && enteredCurrent != currentPassword)
        return kPasswordOldInvalid;
    if (newPassword.isEmpty())
        return kPasswordNewMissing;
    if (confirmation.isEmpty())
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

void TfrmPvJDlgRequestPassword::okClicked()
{
    const bool checkCurrent = !m_currentPassword.isEmpty();
    const std::uint8_t result = CheckPasswords(checkCurrent, m_currentPassword, cxteCurrentPassword->text(),
                                               cxteNewPassword->text(), cxteConfirmPassword->text());
    if (result == kPasswordAccepted) {
        SetModalResult(mrOk);
        return;
    }
    ShowInfoMessage(CheckMessage(result), this);
    QLineEdit* focus = result == kPasswordOldInvalid   ? cxteCurrentPassword
                       : result == kPasswordNewMissing ? cxteNewPassword
                                                       : cxteConfirmPassword;
    focus->setFocus();
    focus->selectAll();
}
