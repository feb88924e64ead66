#pragma once
// Sign-in at a web service: the service's authorisation page opens in the desktop's browser and this
// dialog waits, with Cancel, until the caller's loopback listener hands over the page's answer.
#include "core/ui/frmPvQjDialog.h"

class QLabel;
namespace pv {
class ActionButton;
}

class TfrmPvJOAuthWebLogin : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJOAuthWebLogin(QWidget* parent = nullptr);

    // Opens address (http or https only) and waits. True with the page's verifier once the page
    // reported success; false after Cancel, a failed completion or an address that was not opened.
    bool Execute(int HostId, int Mode, const QString& Address, QString& Verifier);

    // The caller's listener: the page finished. Ignored when no Execute is waiting.
    void Complete(bool Success, const QString& Text);

    int HostId() const { return m_hostId; }
    int Mode() const { return m_mode; }

    QWidget* pnBack = nullptr;
    QLabel* lblWait = nullptr;
    QLabel* lblAddress = nullptr;
    pv::ActionButton* btnCancel = nullptr;

protected:
    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;
    // Closed without the page's answer: a later answer is no longer waited for.
    void done(int result) override;

private:
    int m_hostId = 0;
    int m_mode = 0;
    QString m_verifier;
    bool m_waiting = false;   // an Execute waits for the page
    bool m_completed = false; // the page answered (before or during the modal run)
    bool m_succeeded = false;
};
