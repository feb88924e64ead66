/*
 * Asks a Yes/No question with two radio choices on how much to delete, and hands back the answer
 * without deleting anything. The constructor builds the widgets once; Execute puts in the message,
 * resets the choice and runs the dialog modally. IsArchiveOnly reads the radio buttons, so its
 * answer counts after Execute has returned.
 */
#include "blog_accounts/frmPvJDlgDeleteBlogConfirmation.h"

#include "core/ui/PvQjThemeInfo.h"
#include "platform/ColorsGui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmPvJDlgDeleteBlogConfirmation::TfrmPvJDlgDeleteBlogConfirmation(QWidget* parent) : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJDlgDeleteBlogConfirmation"));
    setWindowTitle(tr("Delete Post"));
    auto* root = new QVBoxLayout(this);
    pnBack = new QWidget(this);
    pnBack->setObjectName(QStringLiteral("pnBack"));
    // Without this a plain child widget does not paint its Window colour, and the colour set in
    // ApplyTheme would not show.
    pnBack->setAutoFillBackground(true);
    auto* body = new QHBoxLayout(pnBack);
    imgQuestion = new QLabel(pnBack);
    imgQuestion->setObjectName(QStringLiteral("imgQuestion"));
    imgQuestion->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    body->addWidget(imgQuestion, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    // Plain text: an ampersand in the message shows as itself, never as an accelerator.
    lblMessage = new QLabel(tr("Are you sure you want to delete the selected post(s)?"), pnBack);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setWordWrap(true);
    rbLocalOnly = new QRadioButton(pnBack);
    rbLocalOnly->setObjectName(QStringLiteral("rbLocalOnly"));
    rbLocalWeb = new QRadioButton(pnBack);
    rbLocalWeb->setObjectName(QStringLiteral("rbLocalWeb"));
    // The doubled ampersand shows as a single one; a lone one would be taken as the mark of a
    // shortcut key.
    rbLocalWeb->setText(tr("Delete shared post && associated web jotara archive"));
    rbLocalOnly->setText(tr("Delete associated web jotara archive only"));
    rbLocalWeb->setChecked(true);
    column->addWidget(lblMessage);
    column->addWidget(rbLocalWeb);
    column->addWidget(rbLocalOnly);
    body->addLayout(column, 1);
    root->addWidget(pnBack);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnYes = new QPushButton(tr("&Yes"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    // With autoDefault off, Yes does not become the default button when it gets the focus, so
    // Enter still goes to No.
    btnYes->setAutoDefault(false);
    btnNo = new QPushButton(tr("&No"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnNo->setDefault(true);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnNo);
    root->addLayout(buttons);
    connect(btnYes, &QPushButton::clicked, this, [this] { SetModalResult(mrYes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { SetModalResult(mrNo); });
    InitThemeClient();
}

void TfrmPvJDlgDeleteBlogConfirmation::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmPvQjDialog::ApplyTheme(ThemeInfo);
    QPalette palette = pnBack->palette();
    palette.setColor(QPalette::Window, pv::toQColor(ThemeInfo.LightBackground));
    pnBack->setPalette(palette);
}

int TfrmPvJDlgDeleteBlogConfirmation::Execute(const QString& Message)
{
    lblMessage->setText(Message);
    // A dialog that is run twice would otherwise open with the choice of the previous run.
    rbLocalWeb->setChecked(true);
    btnNo->setFocus();
    const int result = ShowModal();
    return result == mrYes || result == mrNo ? result : mrCancel;
}

bool TfrmPvJDlgDeleteBlogConfirmation::IsArchiveOnly() const
{
    // Means something only together with mrYes: after No or a plain close the buttons still keep
    // their state.
    return rbLocalOnly->isChecked();
}
