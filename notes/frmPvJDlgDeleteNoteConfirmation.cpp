/*
 * Asks a Yes/No question with up to two radio choices and an optional hint. The constructor builds
 * one fixed set of widgets, and Execute refills and shows it, so the same object can put several
 * questions in turn. Execute returns only whether the answer was Yes; the caller then reads the
 * picked option from GetChoice. The widgets are public, so a caller can enable or check an option
 * beforehand.
 */
#include "notes/frmPvJDlgDeleteNoteConfirmation.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kHintIndent = 18;
}

TfrmPvJDlgDeleteNoteConfirmation::TfrmPvJDlgDeleteNoteConfirmation(QWidget* parent) : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJDlgDeleteNoteConfirmation"));
    auto* root = new QVBoxLayout(this);
    auto* panel = new QHBoxLayout;
    auto* image = new QLabel(this);
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    image->setAlignment(Qt::AlignTop);
    panel->addWidget(image);
    auto* text = new QVBoxLayout;
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setWordWrap(true);
    text->addWidget(lblMessage);
    m_options = new QVBoxLayout;
    // Both radio buttons have the dialog as parent, so Qt keeps them mutually exclusive although
    // the hint row stands between them.
    rbOption1 = new QRadioButton(this);
    rbOption1->setObjectName(QStringLiteral("rbOption1"));
    rbOption1->setChecked(true);
    rbOption2 = new QRadioButton(this);
    rbOption2->setObjectName(QStringLiteral("rbOption2"));
    m_hintRow = new QWidget(this);
    auto* hintLayout = new QHBoxLayout(m_hintRow);
    hintLayout->setContentsMargins(kHintIndent, 0, 0, 0);
    lblHint = new QLabel(m_hintRow);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setTextFormat(Qt::PlainText);
    lblHint->setWordWrap(true);
    hintLayout->addWidget(lblHint);
    m_options->addWidget(rbOption1);
    m_options->addWidget(m_hintRow);
    m_options->addWidget(rbOption2);
    text->addLayout(m_options);
    panel->addLayout(text, 1);
    root->addLayout(panel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnYes = new QPushButton(tr("&Yes"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setAutoDefault(false);
    btnNo = new QPushButton(tr("&No"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnNo->setDefault(true); // Enter answers No
    buttons->addWidget(btnYes);
    buttons->addWidget(btnNo);
    root->addLayout(buttons);
    connect(btnYes, &QPushButton::clicked, this, [this] { SetModalResult(mrYes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { SetModalResult(mrNo); });
    InitThemeClient();
}

bool TfrmPvJDlgDeleteNoteConfirmation::Execute(const QString& caption, const QString& message, const QString& option1,
                                               const QString& option2, const QString& hint, bool hintUnderOption1)
{
    setWindowTitle(caption);
    lblMessage->setText(message);
    // Texts and visibility are set on each call, but the checked and enabled states are left as
    // the constructor, the caller or an earlier question left them.
    rbOption1->setText(option1);
    rbOption1->setVisible(!option1.isEmpty());
    rbOption2->setText(option2);
    rbOption2->setVisible(!option2.isEmpty());
    lblHint->setText(hint);
    m_hintRow->setVisible(!hint.isEmpty());
    // The hint stands under the option it explains.
    m_options->removeWidget(m_hintRow);
    // With the hint row taken out, option 1 is at index 0 and option 2 at index 1. Index 1
    // therefore puts the hint between them and index 2 puts it after both.
    m_options->insertWidget(hint.isEmpty() || hintUnderOption1 ? 1 : 2, m_hintRow);
    btnNo->setFocus();
    return ShowModal() == mrYes;
}

int TfrmPvJDlgDeleteNoteConfirmation::GetChoice() const
{
    // Visibility plays no part: a hidden option that is enabled and checked still gives its
    // number.
    if (rbOption1->isEnabled() && rbOption1->isChecked())
        return 1;
    if (rbOption2->isEnabled() && rbOption2->isChecked())
        return 2;
    return 0;
}
