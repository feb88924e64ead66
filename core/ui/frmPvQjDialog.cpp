/*
 * Gives OK/Cancel dialogs their two actions in the constructor, so a derived dialog can build its
 * content first and call AddOkCancelRow afterwards. The buttons made there take these actions, and
 * triggering acOk runs through acOkExecute to SetModalResult.
 */
#include "core/ui/frmPvQjDialog.h"

#include "core/ui/PvWidgets.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>

TfrmPvQjDialog::TfrmPvQjDialog(QWidget* parent)
    : TfrmPvQj(parent)
{
    acOk = new QAction(tr("&OK"), this);
    acOk->setToolTip(tr("OK"));
    acOk->setObjectName(QStringLiteral("acOk"));
    acCancel = new QAction(tr("&Cancel"), this);
    acCancel->setToolTip(tr("Cancel"));
    acCancel->setObjectName(QStringLiteral("acCancel"));
    connect(acOk, &QAction::triggered, this, &TfrmPvQjDialog::acOkExecute);
}

void TfrmPvQjDialog::acOkExecute()
{
    SetModalResult(mrOk);
}

void TfrmPvQjDialog::keyPressEvent(QKeyEvent* e)
{
    // Only a bare Escape is taken here. Other keys, and Escape with a modifier, go on to the base
    // class, where Enter reaches the default button.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    TfrmPvQj::keyPressEvent(e);
}

void TfrmPvQjDialog::AddOkCancelRow(QBoxLayout* root, pv::ActionButton*& ok, pv::ActionButton*& cancel)
{
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    ok = new pv::ActionButton(acOk, this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    cancel = new pv::ActionButton(acCancel, this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
}
