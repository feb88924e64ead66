#include "notes/dmNoteTag.h"

TdmNoteTag* dmNoteTag = nullptr;
