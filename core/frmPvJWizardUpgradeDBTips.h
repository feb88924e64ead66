#pragma once
// "Upgrade Jotara": asked during sign-in when the open database has an older schema; back up first,
// upgrade now, or stop.
#include "core/ui/frmPvQjWizard.h"

#include <cstdint>
#include <functional>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmPvJWizardUpgradeDBTips : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardUpgradeDBTips(QWidget* parent = nullptr);

    // 0 cancelled or not confirmed, 1 back up first, 2 upgrade now. backupFile is left empty.
    std::uint8_t Execute(const QString& databasePath, QString& backupFile);
    // Fills the page from the path without showing it.
    void Prepare(const QString& databasePath);
    // The answer of the current choice once confirmed.
    std::uint8_t ChosenAnswer() const;

    // When set, Execute answers with it instead of showing the wizard (for callers under test).
    static std::function<std::uint8_t(const QString& databasePath)> TestAnswer;

    QLabel* lblDescription = nullptr;
    QGroupBox* gbDatabase = nullptr;
    QLineEdit* cxteName = nullptr;
    QLineEdit* cxteLocation = nullptr;
    QPushButton* btnBrowse = nullptr;
    QLabel* lblQuestion = nullptr;
    QRadioButton* cxrbBackupNow = nullptr;
    QRadioButton* cxrbUpgradeNow = nullptr;

private:
    void choiceChanged();
};
