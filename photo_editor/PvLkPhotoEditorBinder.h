#pragma once
// Binder of the photo editor library's task export, for the program and the libraries that use it.
#include "core/binder/PvJDLLBinder.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"

inline void BindPhotoEditorTask(pv::IntfPtr<IPvLkPhotoEditorTask>& result)
{
    result = pv::bindExport<IPvLkPhotoEditorTask>(QStringLiteral("PvLkPhotoEditorTask"), QStringLiteral("GetPhotoEditorTask"));
}
