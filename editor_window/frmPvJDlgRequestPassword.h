#pragma once
// The modal password dialog: the current password (only when there is one), a new password and its
// confirmation. OK closes it only when its checks pass.
#include "core/PvJPasswordChecks.h"
#include "core/ui/frmPvQjDialog.h"

#include <cstdint>

class QLabel;
class QWidget;
class QLineEdit;
namespace pv {
class ActionButton;
}


class TfrmPvJDlgRequestPassword : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgRequestPassword(QWidget* parent = nullptr);

    // Shows the dialog modally; returns the modal result (mrOk when the entries were accepted). A form
    // that frees itself stays until the event loop runs again, so GetPassword may follow.
    int Execute(bool EnterMode, const QString& CurrentPassword);
    int ShowPasswordRequest(bool EnterMode, const QString& CurrentPassword) { return Execute(EnterMode, CurrentPassword); }
    // Prepares the dialog as Execute does, without showing it.
    void Prepare(bool EnterMode, const QString& CurrentPassword);
    void GetPassword(QString& Password) const;
    // The new password as typed.
    QString GetNewPassword() const;

    // The checks of the entries, in order: the current password (when checkCurrent), the new one,
    // its confirmation, the match.
    static std::uint8_t CheckPasswords(bool checkCurrent, const QString& currentPassword, const QString& enteredCurrent,
                                       const QString& newPassword, const QString& confirmation);
    // The Options dialog's message of a failed check; empty for kPasswordAccepted.
    static QString CheckMessage(std::uint8_t result);
    // This dialog's own message of a failed check; a blank current entry asks for the password.
    static QString DialogMessage(std::uint8_t result, bool currentBlank);

    // The most characters each box takes.
    static constexpr int kMaxPasswordLength = 50;

    QLabel* lblCurrentPassword = nullptr;
    QLineEdit* cxteCurrentPassword = nullptr;
    QLabel* lblNewPassword = nullptr;
    QLineEdit* cxteNewPassword = nullptr;
    QLabel* lblConfirmPassword = nullptr;
    QLineEdit* cxteConfirmPassword = nullptr;
    pv::ActionButton* btnOK = nullptr;
    pv::ActionButton* btnCancel = nullptr;
    // The light background behind the boxes.
    QWidget* pnlBackground = nullptr;

    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

private:
    void okClicked();

    QString m_currentPassword;
};
