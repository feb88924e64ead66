#pragma once
// The check-for-update wizard: starts a manual check and waits for the hub's answer, or shows the
// answer of the automatic check. Addresses from the version text open only as http or https.
#include "core/ui/frmPvQjWizard.h"
#include "task_hub/dmQeTaskManager.h"

#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class TframAboutImageForPvLk;

class TfrmPvJWizardVersionCheck : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardVersionCheck(QWidget* parent = nullptr);
    ~TfrmPvJWizardVersionCheck() override;

    // Opens a wizard that checks now (the "Check For Update" command); it frees itself when closed.
    static TfrmPvJWizardVersionCheck* OpenCheckNow();
    // Shows the answer of the automatic check that found a newer version (the hub's OnNewVersionFound):
    // creates the wizard once and keeps it while it is open; it frees itself when closed.
    static TfrmPvJWizardVersionCheck* ShowVersionUpdateResult(const TPvLkVersionUpdateResultRec& Result);

    void CheckNow();
    void ShowResult(const TPvLkVersionUpdateResultRec& Result);
    void VersionChecked(const TPvLkVersionUpdateResultRec& Result);
    // "&Download": the address, or the question of the version text and its addresses.
    void Download();

    enum { PageChecking = 0, PageMain = 1 };
    bool NewVersionShown() const { return m_newVersionShown; }
    QString MemoText() const;
    // The checking page's animation runs while the wizard waits for the answer.
    bool CheckingRuns() const;
    QString BodyText() const;

    std::function<void()> OnClosed;

    QLabel* lblBody = nullptr;
    QPlainTextEdit* mmVersionInfo = nullptr;
    QProgressBar* pbChecking = nullptr;

protected:
    bool event(QEvent* e) override;

private:
    void showVersionInfo(const QString& Version, const QString& Message, const QString& Address);
    void showPageOf(bool NewVersion);

    TPvJVersionInfoQueryMsgRec m_query;
    QString m_downloadAddress;
    bool m_newVersionShown = false;
};

// The about box: the program's picture and name over the theme's colour, and Close.
class TfrmPvJDlgAbout : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgAbout(QWidget* parent = nullptr);
    // Shows the box modally over the active window and frees it.
    static void ShowAbout(QWidget* Owner = nullptr);
    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;

    QWidget* pnPicture = nullptr;
    TframAboutImageForPvLk* framAboutImage = nullptr;
    QWidget* pnContent = nullptr;
};
