#include "publishing/frmPvJWizardMyCommentSetup.h"

#include "core/ui/PvJLibDlg.h"
#include "publishing/dmArticlePingServer.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kBlankAddress = QStringLiteral("http://");

// A filled web address: not blank, not the bare "http://" the fields start with, and only http or
// https with a host (the blog service sends to it).
bool IsWebAddress(const QString& text)
{
    if (text.isEmpty() || text.compare(kBlankAddress, Qt::CaseInsensitive) == 0)
        return false;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace

TfrmPvJWizardMyCommentSetup::TfrmPvJWizardMyCommentSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJWizardMyCommentSetup"));
    setWindowTitle(QStringLiteral("My Comment"));
    auto* layout = new QVBoxLayout(this);
    rbTrackBack = new QRadioButton(QStringLiteral("TrackBack"), this);
    rbTrackBack->setToolTip(QStringLiteral("Notify target post via TrackBack protocol."));
    rbPingback = new QRadioButton(QStringLiteral("Pingback"), this);
    rbPingback->setToolTip(QStringLiteral("Notify target post via Pingback protocol."));
    rbTrackBack->setChecked(true);
    layout->addWidget(rbTrackBack);
    layout->addWidget(rbPingback);
    auto* form = new QFormLayout;
    edTrackBackURL = new QLineEdit(kBlankAddress, this);
    edPingbackURL = new QLineEdit(kBlankAddress, this);
    edTargetURL = new QLineEdit(kBlankAddress, this);
    form->addRow(QStringLiteral("TrackBack URL."), edTrackBackURL);
    form->addRow(QStringLiteral("Pingback URL."), edPingbackURL);
    form->addRow(QStringLiteral("URL:"), edTargetURL);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Finish"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Finish())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(rbTrackBack, &QRadioButton::toggled, this, [this] { UpdateFields(); });
    UpdateFields();
}

void TfrmPvJWizardMyCommentSetup::PrepareAdd(TdmArticlePingServer& entries)
{
    m_entries = &entries;
    m_id = 0;
    m_editing = false;
    rbTrackBack->setEnabled(true);
    rbPingback->setEnabled(true);
}

void TfrmPvJWizardMyCommentSetup::PrepareEdit(TdmArticlePingServer& entries)
{
    m_entries = &entries;
    m_editing = true;
    TPvLkArticlePingServerInfoRec entry;
    if (!entries.GetCurrentEntry(entry))
        return PrepareAdd(entries);
    m_id = entry.Id;
    if (entry.Type == 0) {
        rbPingback->setChecked(true);
        edPingbackURL->setText(entry.PingURL);
        edTargetURL->setText(entry.BlogPermalink);
    } else {
        rbTrackBack->setChecked(true);
        edTrackBackURL->setText(entry.PingURL);
    }
    // a configured entry keeps its kind
    rbTrackBack->setEnabled(false);
    rbPingback->setEnabled(false);
}

int TfrmPvJWizardMyCommentSetup::ExecuteAdd(TdmArticlePingServer& entries)
{
    PrepareAdd(entries);
    return exec() == QDialog::Accepted ? kMrOk : kMrCancel;
}

int TfrmPvJWizardMyCommentSetup::ExecuteEdit(TdmArticlePingServer& entries)
{
    PrepareEdit(entries);
    return exec() == QDialog::Accepted ? kMrOk : kMrCancel;
}

bool TfrmPvJWizardMyCommentSetup::Finish()
{
    if (!m_entries)
        return false;
    const auto refuse = [this](QLineEdit* field, const QString& what) {
        ShowInfoMessage(QStringLiteral("Please enter your %1.").arg(what), this);
        field->setFocus();
        return false;
    };
    TPvLkArticlePingServerInfoRec entry;
    entry.Id = m_id;
    QLineEdit* address = nullptr;
    if (rbPingback->isChecked()) {
        address = edPingbackURL;
        const QString ping = edPingbackURL->text().trimmed();
        const QString target = edTargetURL->text().trimmed();
        if (!IsWebAddress(ping))
            return refuse(edPingbackURL, QStringLiteral("Pingback URL"));
        if (!IsWebAddress(target))
            return refuse(edTargetURL, QStringLiteral("Target Blog Article URL"));
        entry.Type = 0;
        entry.PingURL = ping;
        entry.BlogPermalink = target;
    } else {
        address = edTrackBackURL;
        const QString ping = edTrackBackURL->text().trimmed();
        if (!IsWebAddress(ping))
            return refuse(edTrackBackURL, QStringLiteral("TrackBack URL"));
        entry.Type = 1;
        entry.PingURL = ping;
    }
    if (!m_entries->AddOrUpdateEntry(entry)) {
        ShowInfoMessage(QStringLiteral("The link has already been added."), this);
        address->setFocus();
        return false;
    }
    return true;
}

void TfrmPvJWizardMyCommentSetup::UpdateFields()
{
    const bool trackback = rbTrackBack->isChecked();
    edTrackBackURL->setEnabled(trackback);
    edPingbackURL->setEnabled(!trackback);
    edTargetURL->setEnabled(!trackback);
}
