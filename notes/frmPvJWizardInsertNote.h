#pragma once
// The insert-note wizard: the notes the user picks go into the entry as their text. The note store is
// not part of the program yet, so the wizard says so and gives no notes.
#include <QList>
#include <QString>
#include <cstdint>

class QWidget;

struct TPvQjNoteInfoRec {
    std::int32_t Id = 0;
    QString Title;
    QString Content; // the text that goes into the entry
};
using TPvQjNoteInfoArray = QList<TPvQjNoteInfoRec>;

class TfrmPvJWizardInsertNote {
public:
    // True when the user picked notes (then in notes); false, after saying why, when there are none
    // to pick.
    static bool Execute(QWidget* owner, TPvQjNoteInfoArray& notes);
    static QString UnavailableReason();
};
