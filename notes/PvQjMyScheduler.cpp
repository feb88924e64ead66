#include "notes/PvQjMyScheduler.h"

TPvQjMyScheduler* PvQjMyScheduler = nullptr;
