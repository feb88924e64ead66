/*
 * Offers two ways on and a cancel, and translates the button pressed into the Choice values. Each
 * of the two push buttons ends the dialog with a private code, Cancel goes through the shared
 * action, and Execute maps the codes after the dialog closes.
 */
#include "article_library/frmPvJDlgTargetNotAssigned.h"

#include "core/ui/PvWidgets.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Modal results of the two buttons of our own.
constexpr int kResultAssign = 100;
// The codes must differ from each other and from mrCancel, as Execute tells the buttons apart by
// them alone.
constexpr int kResultCustom = 101;

} // namespace

TfrmPvJDlgTargetNotAssigned::TfrmPvJDlgTargetNotAssigned(QWidget* parent)
    : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJDlgTargetNotAssigned"));
    setWindowTitle(tr("Target Not Assigned"));
    auto* root = new QVBoxLayout(this);
    auto* body = new QHBoxLayout();
    auto* image = new QLabel(this);
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    // The label grows as tall as the text beside it; without this the icon would sit halfway down.
    image->setAlignment(Qt::AlignTop);
    body->addWidget(image);
    lblMessage = new QLabel(tr("The target album is not assigned.\n\nClick Assign to assign a target album, Custom to select "
                               "from list of target album to continue upload, or click Cancel to quit this action."),
                            this);
    lblMessage->setWordWrap(true);
    // Keeps the wrapped text from folding into a narrow, tall column.
    lblMessage->setMinimumWidth(320);
    body->addWidget(lblMessage, 1);
    root->addLayout(body);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnAssign = new QPushButton(tr("&Assign"), this);
    btnAssign->setObjectName(QStringLiteral("btnAssign"));
    btnCustom = new QPushButton(tr("C&ustom"), this);
    btnCustom->setObjectName(QStringLiteral("btnCustom"));
    // Enter picks Custom unless another button has the focus.
    btnCustom->setDefault(true);
    auto* cancel = new pv::ActionButton(acCancel, this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnAssign);
    buttons->addWidget(btnCustom);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    connect(btnAssign, &QPushButton::clicked, this, [this] { SetModalResult(kResultAssign); });
    connect(btnCustom, &QPushButton::clicked, this, [this] { SetModalResult(kResultCustom); });
    // Connected to the action, not to the button, so whatever triggers acCancel ends the dialog
    // the same way.
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    InitThemeClient();
}

int TfrmPvJDlgTargetNotAssigned::Execute()
{
    // 100 becomes 0, 101 becomes 1 and everything else 2. Assign is 0, so callers must not test
    // the result as a truth value.
    switch (ShowModal()) {
    case kResultAssign: return Assign;
    case kResultCustom: return Custom;
    default: return Cancel;
    }
}
