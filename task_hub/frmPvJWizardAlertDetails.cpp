/*
 * Shows an error in a modal page with a title, a picture and read-only text, and reports whether a
 * retry was asked for. Each Show method runs its Prepare step, which fills the labels and the
 * text, and then Run, which sets the picture and turns the dialog's result into 1 or 0. The
 * buttons end the dialog with those same numbers.
 */
#include "task_hub/frmPvJWizardAlertDetails.h"

#include "platform/Format.h"
#include "task_hub/dmDesktopAlert.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kDetailsDescription = QStringLiteral("Below is the detailed information for the error encountered");
const QString kDetailsUnhandledError = QStringLiteral("Unhandled Error");

} // namespace

TfrmPvJWizardAlertDetails::TfrmPvJWizardAlertDetails(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Error Details"));
    auto* root = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    lblPageMainTitle = new QLabel(this);
    QFont bold = lblPageMainTitle->font();
    bold.setBold(true);
    lblPageMainTitle->setFont(bold);
    lblPageDescription = new QLabel(this);
    titles->addWidget(lblPageMainTitle);
    titles->addWidget(lblPageDescription);
    header->addLayout(titles, 1);
    imgNewPost = new QLabel(this);
    imgNewPost->setFixedSize(32, 32);
    header->addWidget(imgNewPost);
    root->addLayout(header);

    lblDetails = new QLabel(QStringLiteral("Details:"), this);
    mmoDetails = new QPlainTextEdit(this);
    mmoDetails->setReadOnly(true);
    root->addWidget(lblDetails);
    root->addWidget(mmoDetails, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnRetry = new QPushButton(QStringLiteral("&Retry"), this);
    // Starts hidden. PrepareErrorInfo hides it again, so a caller that wants it there has to show
    // it after that call.
    btnRetry->setVisible(false);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setDefault(true);
    buttons->addWidget(btnRetry);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    connect(btnRetry, &QPushButton::clicked, this, [this] { done(1); });
    // 0 is also what QDialog returns on Escape, so both ways of leaving count as no retry.
    connect(btnClose, &QPushButton::clicked, this, [this] { done(0); });
    resize(460, 320);
}

void TfrmPvJWizardAlertDetails::PrepareAlertDetails(const TPvQjAlertInfoRec& alert)
{
    // Indexed by the alert's kind, so the order is fixed: kind 3 gives "Photo Sharing". The seven
    // entries match the bound of 6 below; a new entry needs the bound raised too.
    static const char* const titles[] = {"Post Publishing", "Post Update",    "Post Deletion",           "Photo Sharing",
                                         "Photo Update",    "Photo Deletion", "Microblog Message Update"};
    // Kinds without details keep the window's default title.
    if (alert.Kind <= 6)
        lblPageMainTitle->setText(QString::fromLatin1(titles[alert.Kind]));
    lblPageDescription->setText(kDetailsDescription);
    mmoDetails->setPlainText(TdmDesktopAlert::AlertDetailsText(alert));
}

void TfrmPvJWizardAlertDetails::PrepareErrorInfo(const TPvJErrorInfoRec& error)
{
    lblPageMainTitle->setText(QStringLiteral("Error Info"));
    lblPageDescription->setText(kDetailsDescription);
    // A record without details still gets a second line, with "Unhandled Error" in it.
    const QString detailed = error.DetailedMessage.isEmpty() ? kDetailsUnhandledError : error.DetailedMessage;
    mmoDetails->setPlainText(pv::Format(QStringLiteral("Error: %s\r\nDetails: %s"), error.BriefMessage, detailed));
    btnRetry->setVisible(false);
}

int TfrmPvJWizardAlertDetails::Run()
{
    // The picture is taken over at showing time, so a caller may change it up to then; a null
    // image leaves the label as it is.
    if (!m_picture.isNull())
        imgNewPost->setPixmap(QPixmap::fromImage(m_picture));
    return exec() == 1 ? 1 : 0;
}

int TfrmPvJWizardAlertDetails::ShowAlertDetails(const TPvQjAlertInfoRec& alert)
{
    PrepareAlertDetails(alert);
    return Run();
}

int TfrmPvJWizardAlertDetails::ShowErrorInfo(const TPvJErrorInfoRec& error)
{
    PrepareErrorInfo(error);
    return Run();
}
