/*
 * Puts a yes/no question with two choices of scope and reduces every way of closing to three
 * results. Execute fills in the message and runs the dialog, which the button handlers end with
 * their own codes. The scope is not part of the result: the caller asks IsLocalOnly after a Yes,
 * while the dialog still exists. Nothing resets the radio buttons, so a second Execute on the same
 * dialog starts with the earlier scope.
 */
#include "article_library/frmPvJDlgDeleteArticleConfirmation.h"

#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvQjThemeInfo.h"
#include "platform/ColorsGui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmPvJDlgDeleteArticleConfirmation::TfrmPvJDlgDeleteArticleConfirmation(QWidget* parent)
    : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJDlgDeleteArticleConfirmation"));
    setWindowTitle(tr("Delete Entry"));
    auto* root = new QVBoxLayout(this);
    pnBack = new QWidget(this);
    pnBack->setObjectName(QStringLiteral("pnBack"));
    // A plain child widget does not paint its Window colour by itself; without this the colour set
    // in ApplyTheme would not show.
    pnBack->setAutoFillBackground(true);
    auto* body = new QHBoxLayout(pnBack);
    auto* imgQuestion = new QLabel(this);
    imgQuestion->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    body->addWidget(imgQuestion, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setTextFormat(Qt::PlainText);
    // A doubled ampersand shows as one; a single one would turn into an accelerator.
    rbLocalOnly = new QRadioButton(tr("Delete entry && associated web jotara archives"), this);
    rbLocalOnly->setObjectName(QStringLiteral("rbLocalOnly"));
    rbLocalOnly->setChecked(true);
    rbLocalWeb = new QRadioButton(tr("Delete entry, associated web jotara archives && shared posts"), this);
    rbLocalWeb->setObjectName(QStringLiteral("rbLocalWeb"));
    column->addWidget(lblMessage);
    column->addWidget(rbLocalOnly);
    column->addWidget(rbLocalWeb);
    // Adding the column to the panel's layout makes pnBack the parent of its widgets in place of
    // the dialog.
    body->addLayout(column, 1);
    root->addWidget(pnBack);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnYes = new QPushButton(tr("&Yes"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnNo = new QPushButton(tr("&No"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    // With auto-default on, a focused Yes would take Enter; switched off, Enter stays with No.
    btnYes->setAutoDefault(false);
    btnNo->setDefault(true);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnNo);
    root->addLayout(buttons);
    connect(btnYes, &QPushButton::clicked, this, [this] { SetModalResult(kMrYes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { SetModalResult(kMrNo); });
    InitThemeClient();
}

void TfrmPvJDlgDeleteArticleConfirmation::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    QPalette palette = pnBack->palette();
    // Only the Window role changes in this copy, so the panel keeps its other colours.
    palette.setColor(QPalette::Window, pv::toQColor(ThemeInfo.LightBackground));
    pnBack->setPalette(palette);
}

int TfrmPvJDlgDeleteArticleConfirmation::Execute(const QString& Message)
{
    // Plain text: an ampersand shows as itself, never as an accelerator.
    lblMessage->setText(Message);
    btnNo->setFocus();
    const int result = ShowModal();
    // Closing the window without a button yields neither 6 nor 7 and so comes back as 2.
    return result == kMrYes || result == kMrNo ? result : kMrCancel;
}

bool TfrmPvJDlgDeleteArticleConfirmation::IsLocalOnly() const
{
    return rbLocalOnly->isChecked();
}
