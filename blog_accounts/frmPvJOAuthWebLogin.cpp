/*
 * Opens a service's sign-in page in the browser and waits modally until the answer is passed in
 * from outside. Execute clears the state of the previous run, checks and opens the address and
 * then blocks; Complete stores the outcome and ends the modal run; done ends the waiting when the
 * dialog closes without an answer. The flags m_waiting, m_completed and m_succeeded tie the three
 * together.
 */
#include "blog_accounts/frmPvJOAuthWebLogin.h"

#include "core/ui/PvQjThemeInfo.h"
#include "core/ui/PvWidgets.h"
#include "foundation/PvLinkOpener.h"
#include "platform/ColorsGui.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TfrmPvJOAuthWebLogin::TfrmPvJOAuthWebLogin(QWidget* parent) : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJOAuthWebLogin"));
    setWindowTitle(tr("Account Authorization"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    auto* root = new QVBoxLayout(this);
    pnBack = new QWidget(this);
    pnBack->setObjectName(QStringLiteral("pnBack"));
    pnBack->setAutoFillBackground(true);
    auto* body = new QVBoxLayout(pnBack);
    lblWait = new QLabel(tr("Sign in on the page that opened in your web browser. This window closes by itself when the "
                            "service has answered."),
                         pnBack);
    lblWait->setObjectName(QStringLiteral("lblWait"));
    lblWait->setWordWrap(true);
    lblAddress = new QLabel(pnBack);
    lblAddress->setObjectName(QStringLiteral("lblAddress"));
    lblAddress->setTextFormat(Qt::PlainText);
    lblAddress->setWordWrap(true);
    lblAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(lblWait);
    body->addWidget(lblAddress);
    root->addWidget(pnBack, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnCancel = new pv::ActionButton(acCancel, this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    resize(480, 160);
    InitThemeClient();
}

void TfrmPvJOAuthWebLogin::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmPvQjDialog::ApplyTheme(ThemeInfo);
    QPalette palette = pnBack->palette();
    palette.setColor(QPalette::Window, pv::toQColor(ThemeInfo.LightBackground));
    pnBack->setPalette(palette);
}

bool TfrmPvJOAuthWebLogin::Execute(int HostId, int Mode, const QString& Address, QString& Verifier)
{
    Verifier.clear();
    m_verifier.clear();
    m_completed = m_succeeded = false;
    m_hostId = HostId;
    // A Mode outside 0 to 2 is not refused: m_mode keeps its earlier value, 0 at first.
    if (Mode >= 0 && Mode <= 2)
        m_mode = Mode;
    // Only a web page may be opened from an address a service handed over.
    const QString address = Address.trimmed();
    if (!pv::isWebAddress(address))
        return false;
    lblAddress->setText(address);
    // Set before the page is opened, because Complete drops an answer that comes while m_waiting
    // is false.
    m_waiting = true;
    if (!pv::openOutsideLink(address)) {
        m_waiting = false;
        return false;
    }
    // An answer that came while the page was being opened has already set m_completed; the dialog
    // would then wait for something that is over.
    const int result = m_completed ? mrOk : ShowModal();
    m_waiting = false;
    if (result != mrOk || !m_succeeded)
        return false;
    Verifier = m_verifier;
    return true;
}

void TfrmPvJOAuthWebLogin::done(int result)
{
    if (!m_completed)
        m_waiting = false;
    TfrmPvQjDialog::done(result);
}

void TfrmPvJOAuthWebLogin::Complete(bool Success, const QString& Text)
{
    if (!m_waiting || m_completed)
        return;
    m_completed = true;
    m_succeeded = Success;
    m_verifier = Success ? Text : QString();
    // mrOk tells only that an answer came, a failed one included; Execute looks at m_succeeded to
    // tell them apart.
    SetModalResult(mrOk);
}
