#pragma once
// The program as it starts in the app tests: its libraries, its objects, sign-in on a database.
#include "app/PvJAppStartup.h"
#include "core/PvAmbrel.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/dmQessikDB.h"

#include <QString>

namespace pvtest {

// False when the sign-in fails; the objects are made either way, so the suite frees them.
inline bool StartProgramOn(const QString& databasePath, const QString& binDir)
{
    pv::setServiceLibraryFolder(binDir);
    LoadServiceLibrary(QStringLiteral("PvLkImageRes"));
    PreloadServiceLibraries();
    OverrideUIResourceStrings();
    CreateApplicationObjects(binDir + QStringLiteral("/PvJotara"));
    if (dmQessikDB->SignIn(databasePath, kNoPasswordMarker, false) != 0)
        return false;
    PvAmbrel->DatabaseOpened = true;
    return true;
}

} // namespace pvtest
