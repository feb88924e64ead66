/*
 * Asks the user, on a single wizard page, whether to back up or upgrade the database, and turns
 * the reply into a small number. Execute is the entry: it empties backupFile, fills the page
 * through Prepare, runs the wizard modally and reads the radio buttons through ChosenAnswer. A set
 * TestAnswer replaces all of the steps after the clearing.
 */
#include "core/frmPvJWizardUpgradeDBTips.h"

#include "core/ui/PvWidgets.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

std::function<std::uint8_t(const QString&)> TfrmPvJWizardUpgradeDBTips::TestAnswer;

TfrmPvJWizardUpgradeDBTips::TfrmPvJWizardUpgradeDBTips(QWidget* parent)
    : TfrmPvQjWizard(parent)
{
    setObjectName(QStringLiteral("frmPvJWizardUpgradeDBTips"));
    setWindowTitle(tr("Upgrade Jotara"));
    auto* page = new QVBoxLayout(cxtsMain);
    lblDescription = new QLabel(tr("Current jotara needs to be upgraded now, please back up your jotara now!"), cxtsMain);
    lblDescription->setWordWrap(true);
    page->addWidget(lblDescription);

    gbDatabase = new QGroupBox(tr("Jotara To Be Upgraded"), cxtsMain);
    auto* grid = new QGridLayout(gbDatabase);
    cxteName = new QLineEdit(gbDatabase);
    cxteName->setObjectName(QStringLiteral("cxteName"));
    cxteName->setReadOnly(true);
    cxteLocation = new QLineEdit(gbDatabase);
    cxteLocation->setObjectName(QStringLiteral("cxteLocation"));
    cxteLocation->setReadOnly(true);
    btnBrowse = new QPushButton(tr("&Browse..."), gbDatabase);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    grid->addWidget(new QLabel(tr("Name:"), gbDatabase), 0, 0);
    grid->addWidget(cxteName, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Location:"), gbDatabase), 1, 0);
    grid->addWidget(cxteLocation, 1, 1);
    grid->addWidget(btnBrowse, 1, 2);
    page->addWidget(gbDatabase);

    lblQuestion = new QLabel(tr("Do you want to proceed with the upgrade now?"), cxtsMain);
    page->addWidget(lblQuestion);
    cxrbBackupNow = new QRadioButton(tr("Let's start the backup and then upgrade."), cxtsMain);
    cxrbBackupNow->setObjectName(QStringLiteral("cxrbBackupNow"));
    cxrbUpgradeNow = new QRadioButton(tr("I have backed up the jotara, let's perform the upgrade now!"), cxtsMain);
    cxrbUpgradeNow->setObjectName(QStringLiteral("cxrbUpgradeNow"));
    page->addWidget(cxrbBackupNow);
    page->addWidget(cxrbUpgradeNow);
    page->addStretch(1);
    cxrbBackupNow->setChecked(true);

    SetPageTitle(tr("Upgrading Jotara"), tr("Important note before upgrading your jotara"));
    acBack->setVisible(false);
    // One connection covers both choices: radio buttons under the same parent exclude each other,
    // so picking either one toggles this one too.
    connect(cxrbUpgradeNow, &QRadioButton::toggled, this, &TfrmPvJWizardUpgradeDBTips::choiceChanged);
    connect(acNext, &QAction::triggered, this, [this] { CloseWithOk(); });
    connect(acCancel, &QAction::triggered, this, [this] { CloseWithCancel(); });
    // Opens the folder that holds the database, not the database itself; before Prepare has filled
    // the location nothing happens.
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        if (!cxteLocation->text().isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(cxteLocation->text()));
    });
    // The backup choice was checked before the signal was connected, so the first caption has to
    // be set by hand.
    choiceChanged();
    InitThemeClient();
}

void TfrmPvJWizardUpgradeDBTips::choiceChanged()
{
    SetNextCaption(0, cxrbUpgradeNow->isChecked() ? tr("&Upgrade") : tr("&Next"));
}

void TfrmPvJWizardUpgradeDBTips::Prepare(const QString& databasePath)
{
    // For "/data/main.db" the name field gets "main.db" and the location "/data"; a relative path
    // is resolved against the current directory.
    const QFileInfo info(databasePath);
    cxteName->setText(info.fileName());
    cxteLocation->setText(info.absolutePath());
    cxpcWizardPage->setCurrentWidget(cxtsMain);
}

std::uint8_t TfrmPvJWizardUpgradeDBTips::ChosenAnswer() const
{
    // Reads the buttons only and does not know whether the wizard was confirmed; Execute adds that
    // condition.
    if (cxrbUpgradeNow->isChecked())
        return 2;
    return cxrbBackupNow->isChecked() ? 1 : 0;
}

std::uint8_t TfrmPvJWizardUpgradeDBTips::Execute(const QString& databasePath, QString& backupFile)
{
    backupFile.clear();
    if (TestAnswer) {
        // The object schedules its own deletion on this path, so it must live on the heap.
        // Deletion waits for the event loop, which is why the return below can still run.
        deleteLater();
        return TestAnswer(databasePath);
    }
    Prepare(databasePath);
    // Confirming with the upgrade button checked gives 2, with the backup button 1; every modal
    // result other than mrOk gives 0, whatever is checked.
    return ShowModal() == mrOk ? ChosenAnswer() : 0;
}
