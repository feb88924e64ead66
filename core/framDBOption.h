#pragma once
// The "Database" page of the Options dialog: where the open database lies, its password protection,
// the remembered password and automatic sign-in.
#include "core/PvJPasswordChecks.h"
#include "core/ui/PvWidgets.h"

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QToolButton;
class TPvQjFileDataUtilsLogin;

class TframDBOption : public pv::Frame {
    Q_OBJECT
public:
    // loginFile: "DBLogin.ini"; empty takes it from the settings tree.
    explicit TframDBOption(QWidget* Owner = nullptr, const QString& loginFile = QString());
    ~TframDBOption() override;

    // From the open database and the login file.
    void LoadOptions();
    // kPasswordAccepted (4) when the page can be saved, otherwise the failed check of the request-
    // password dialog's results (protection chosen with no password: kPasswordNewMissing).
    std::uint8_t ValidatePassword() const;
    // Validates, then writes protection, password, remembered password and automatic sign-in.
    // Returns 4 when written; a failed check is returned with nothing written.
    std::uint8_t SaveOptions();
    // The "Change..." button: asks for the new password; true when one was given.
    bool ChangePassword();

    QGroupBox* gboxDefaultPath = nullptr;
    QLineEdit* cxDefaultPath = nullptr;
    QToolButton* btnBrowsePath = nullptr;
    QGroupBox* gbPasswordOption = nullptr;
    QRadioButton* rbNoPassword = nullptr;
    QRadioButton* rbPasswordProtect = nullptr;
    QWidget* lblPassword = nullptr;
    QWidget* btnChangePassword = nullptr;
    QCheckBox* cxchkRememberPassword = nullptr;
    QGroupBox* gbGeneral = nullptr;
    QCheckBox* cxchkAutoSignIn = nullptr;

    bool NewPasswordSet() const { return m_newPasswordSet; }

    // The request-password dialog, installed by the program: shows it over parent with the current
    // password (empty: none) and answers true with the new password when it was accepted.
    static std::function<bool(QWidget* parent, const QString& currentPassword, QString& newPassword)> RequestPassword;
    // The message of a failed check, as the dialog words it.
    static std::function<QString(std::uint8_t check)> CheckMessage;
    static QString CheckMessageOf(std::uint8_t check);

private:
    void protectionChanged();
    void autoSignInChanged(bool checked);
    void rememberChanged(bool checked);
    bool hasCurrentPassword() const;

    QString m_path;
    bool m_protected = false;
    QString m_currentPassword;
    QString m_newPassword;
    bool m_newPasswordSet = false;
    std::unique_ptr<TPvQjFileDataUtilsLogin> m_login;
};
