#include "main_window/dmMainFunction.h"

TdmMainFunction* dmMainFunction = nullptr;
