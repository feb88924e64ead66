/*
 * Asks a question with two radio buttons and a check box and hands the answer back through
 * reference parameters. The constructor puts the question on a gradient panel above the button
 * row; Execute sets the radio buttons from the caller's value, runs the dialog and reads the
 * widgets after OK. The widgets are the only state, so a dialog that is run twice starts from its
 * last answers. ApplyTheme recolours the panel and therefore needs it built.
 */
#include "article_library/frmPvJDlgCloseMainFormQuery.h"

#include "article_library/PvJGradientPanel.h"
#include "core/ui/PvWidgets.h"
#include "platform/ColorsGui.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmPvJDlgCloseMainFormQuery::TfrmPvJDlgCloseMainFormQuery(QWidget* parent)
    : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJDlgCloseMainFormQuery"));
    const QString product = QGuiApplication::applicationDisplayName();
    setWindowTitle(product);
    auto* root = new QVBoxLayout(this);
    // No margin at the sides or top, so the panel reaches the window's edges.
    root->setContentsMargins(0, 0, 0, 8);
    pnlBackground = new TPvJGradientPanel(this);
    pnlBackground->setObjectName(QStringLiteral("pnlBackground"));
    auto* body = new QHBoxLayout(pnlBackground);
    body->setContentsMargins(12, 12, 12, 12);
    imgQuestion = new QLabel(pnlBackground);
    imgQuestion->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    imgQuestion->setAlignment(Qt::AlignTop);
    body->addWidget(imgQuestion);
    auto* column = new QVBoxLayout();
    lblQuestion = new QLabel(tr("You are about to close the main form. Do you want to:"), pnlBackground);
    rbMinimize = new QRadioButton(tr("Minimize to tray"), pnlBackground);
    rbMinimize->setObjectName(QStringLiteral("rbMinimize"));
    rbExit = new QRadioButton(tr("Exit ") + product, pnlBackground);
    rbExit->setObjectName(QStringLiteral("rbExit"));
    chkDontAsk = new QCheckBox(tr("&Don't ask me again"), pnlBackground);
    chkDontAsk->setObjectName(QStringLiteral("chkDontAsk"));
    // The radio buttons share one parent and so exclude each other: checking one clears the other.
    rbMinimize->setChecked(true);
    column->addWidget(lblQuestion);
    column->addWidget(rbMinimize);
    column->addWidget(rbExit);
    column->addSpacing(8);
    column->addWidget(chkDontAsk);
    body->addLayout(column, 1);
    root->addWidget(pnlBackground, 1);
    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    // The row added last still needs side margins, as the root layout has none. This relies on
    // AddOkCancelRow appending a layout, not a widget, as the last item.
    root->itemAt(root->count() - 1)->layout()->setContentsMargins(8, 0, 8, 0);
    // Closing is the question's risky answer: Enter cancels.
    ok->setDefault(false);
    cancel->setDefault(true);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    // Stays after the panel's creation, since ApplyTheme dereferences pnlBackground.
    InitThemeClient();
}

bool TfrmPvJDlgCloseMainFormQuery::Execute(int& Action, bool& DontAsk)
{
    if (Action == 1)
        rbMinimize->setChecked(true);
    else if (Action == 2)
        rbExit->setChecked(true);
    if (ShowModal() != mrOk)
        return false;
    // One of the two is checked at any time, so "not minimise" means exit: 2 passed in and
    // rbMinimize picked gives 1.
    Action = rbMinimize->isChecked() ? 1 : 2;
    DontAsk = chkDontAsk->isChecked();
    return true;
}

void TfrmPvJDlgCloseMainFormQuery::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmPvQjDialog::ApplyTheme(ThemeInfo);
    pnlBackground->SetColor(pv::toQColor(ThemeInfo.LightBackground, palette()));
}
