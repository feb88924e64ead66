#include "notes/PvQjMyNotes.h"

TPvQjMyNotes* PvQjMyNotes = nullptr;
