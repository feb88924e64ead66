#include "core/ui/frmPvQjDialog.h"

#include <QAction>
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
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    TfrmPvQj::keyPressEvent(e);
}
