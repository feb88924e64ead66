#pragma once
// The photo editor library as the program loads it: from the build's folder, the system service first.
#include "core/binder/PvJDLLBinder.h"
#include "common/ProgramPath.h"

namespace pvtest {

inline void loadPhotoEditorLibraries()
{
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvSystemService"));
    LoadServiceLibrary(QStringLiteral("PvLkPhotoEditorTask"));
}

} // namespace pvtest
