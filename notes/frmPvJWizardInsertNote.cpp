#include "notes/frmPvJWizardInsertNote.h"

#include "core/ui/PvJLibDlg.h"

QString TfrmPvJWizardInsertNote::UnavailableReason()
{
    return QStringLiteral("Notes cannot be inserted yet: the notes are not available in this version.");
}

bool TfrmPvJWizardInsertNote::Execute(QWidget* owner, TPvQjNoteInfoArray& notes)
{
    notes.clear();
    ShowInfoMessage(UnavailableReason(), owner);
    return false;
}
