#pragma once
// The insert-note wizard: the notes the user picks go into the entry as their text. The note store is
// not part of the program yet, so the wizard says so and gives no notes.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QString>

class QWidget;

class TfrmPvJWizardInsertNote {
public:
    // True when the user picked notes (then in notes); false, after saying why, when there are none
    // to pick.
    static bool Execute(QWidget* owner, TPvQjNoteInfoArray& notes);
    static QString UnavailableReason();
};
