#include "main_window/dmMainFormControl.h"

TdmMainFormControl* dmMainFormControl = nullptr;
