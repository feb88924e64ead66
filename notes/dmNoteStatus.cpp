#include "notes/dmNoteStatus.h"

TdmNoteStatus* dmNoteStatus = nullptr;
