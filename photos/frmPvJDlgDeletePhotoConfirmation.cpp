/*
 * Asks a Yes/No question about deleting photos and lets the user pick one of two choices; nothing
 * is deleted here. The base class builds the whole window from the captions it is given, and the
 * derived dialog supplies the wording. Execute passes the message to Run, which shows the window
 * modally and reduces its result to mrYes or mrNo. The caller then reads LocalOnly from the same
 * object, so the dialog must outlive the call.
 */
#include "photos/frmPvJDlgDeletePhotoConfirmation.h"

#include "platform/ColorsGui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmPvJPhotoDeleteQuestion::TfrmPvJPhotoDeleteQuestion(QWidget* parent, const QString& caption, const QString& option1,
                                                       const QString& option2, bool secondChecked)
    : TfrmPvQjDialog(parent)
{
    setWindowTitle(caption);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    pnlBackground = new QWidget(this);
    pnlBackground->setObjectName(QStringLiteral("pnlBackground"));
    auto* panel = new QHBoxLayout(pnlBackground);
    auto* image = new QLabel(pnlBackground);
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    image->setAlignment(Qt::AlignTop);
    panel->addWidget(image);
    auto* text = new QVBoxLayout;
    lblMessage = new QLabel(pnlBackground);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    // Plain text keeps characters such as "<" in a photo title visible instead of reading them as
    // markup.
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setWordWrap(true);
    lblMessage->setMinimumWidth(320);
    text->addWidget(lblMessage);
    // Both radio buttons need the same parent: that makes them exclude each other, so checking one
    // clears the other.
    rbOption1 = new QRadioButton(option1, pnlBackground);
    rbOption1->setObjectName(QStringLiteral("rbOption1"));
    rbOption2 = new QRadioButton(option2, pnlBackground);
    rbOption2->setObjectName(QStringLiteral("rbOption2"));
    (secondChecked ? rbOption2 : rbOption1)->setChecked(true);
    text->addWidget(rbOption1);
    text->addWidget(rbOption2);
    panel->addLayout(text, 1);
    root->addWidget(pnlBackground, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch(1);
    btnYes = new QPushButton(tr("&Yes"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setDefault(true);
    btnNo = new QPushButton(tr("&No"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnNo->setAutoDefault(false);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnNo);
    root->addLayout(buttons);
    connect(btnYes, &QPushButton::clicked, this, [this] { SetModalResult(mrYes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { SetModalResult(mrNo); });
    // Comes last because ApplyTheme uses pnlBackground, which must exist by then.
    InitThemeClient();
}

void TfrmPvJPhotoDeleteQuestion::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmPvQjDialog::ApplyTheme(ThemeInfo);
    QPalette pal = pnlBackground->palette();
    pal.setColor(QPalette::Window, pv::toQColor(ThemeInfo.LightBackground, pal, pal.color(QPalette::Window)));
    pnlBackground->setPalette(pal);
    // A plain QWidget does not paint its Window colour unless this is on.
    pnlBackground->setAutoFillBackground(true);
}

int TfrmPvJPhotoDeleteQuestion::Run(const QString& message)
{
    lblMessage->setText(message);
    btnYes->setFocus();
    // Closing the window answers No.
    return ShowModal() == mrYes ? mrYes : mrNo;
}

// The false preselects the first choice, so accepting at once means the local photo only.
TfrmPvJDlgDeletePhotoConfirmation::TfrmPvJDlgDeletePhotoConfirmation(QWidget* parent)
    : TfrmPvJPhotoDeleteQuestion(parent, tr("Delete Photo"), tr("Delete local photo only"), tr("Delete local and web photo"), false)
{
    setObjectName(QStringLiteral("frmPvJDlgDeletePhotoConfirmation"));
    lblMessage->setText(tr("Are you sure you want to delete the selected photo(s)"));
}

int TfrmPvJDlgDeletePhotoConfirmation::Execute(const QString& text)
{
    return Run(text);
}

bool TfrmPvJDlgDeletePhotoConfirmation::LocalOnly() const
{
    // Also true after No, so test the result of Execute first.
    return rbOption1->isChecked();
}
