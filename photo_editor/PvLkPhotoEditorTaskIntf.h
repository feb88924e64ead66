#pragma once
// The photo editor library: editor task factory and preview.
// The interfaces as the program binds them; their operations join as the callers need them.
#include "platform/Interfaces.h"

struct IPvLkPhotoEditorTask : IInterface {
    PV_INTERFACE(IPvLkPhotoEditorTask, IInterface, "{06E30CF2-E1F9-475B-841C-9E71E8B9992F}")
};

struct IPvLkPhotoEditorPreview : IInterface {
    PV_INTERFACE(IPvLkPhotoEditorPreview, IInterface, "{4666D7BA-D3A7-4DB4-B8C5-3DA100A2C429}")
};
