#pragma once
// Reaches the system's libraries through their factory exports. The program loads each library
// once, by absolute path from its own library folder, into a process-wide cache; the program and
// every library may then call exports of modules already loaded in the process.
#include "platform/Exception.h"
#include "platform/Interfaces.h"

#include <QList>
#include <QString>

struct TPvJDLLInfoRec {
    void* Handle = nullptr; // the module handle
    QString FileName;       // the name as it was passed to LoadServiceLibrary
};
using TPvJDLLInfoArray = QList<TPvJDLLInfoRec>;

// The handle of the cached library named exactly FileName (case-sensitive); otherwise loads
// "lib<FileName>.so" from the library folder and caches it. Raises "<FileName> cannot be loaded."
// (pv::Exception) when it cannot, leaving the cache unchanged.
void* LoadServiceLibrary(const QString& FileName);

// Closes every cached library, last loaded first, and empties the cache.
void FreeServiceLibraries();

// Calls ExportName of the library "lib<LibraryName>.so" among the modules already loaded in the
// process (it never loads one) and stores what the export hands out in Intf (maybe empty).
// Raises "<LibraryName> cannot be loaded." when the library is not loaded and
// "A function in <ExportName> cannot be loaded." when the library lacks the export.
void BindLibraryExport(const QString& LibraryName, const QString& ExportName, pv::IntfPtr<IInterface>& Intf);

namespace pv {

// The folder libraries are loaded from: the program's own folder unless set (tests).
QString serviceLibraryFolder();
// An empty folder returns to the program's own folder.
void setServiceLibraryFolder(const QString& folder);
// A copy of the cache, in order of loading.
TPvJDLLInfoArray loadedServiceLibraries();

// Binds an export and casts its result to T by GUID: an empty result stays empty; a result
// without T raises "Interface not supported" (pv::EIntfCastError).
template <Interface T>
IntfPtr<T> bindExport(const QString& libraryName, const QString& exportName)
{
    IntfPtr<IInterface> bound;
    BindLibraryExport(libraryName, exportName, bound);
    if (!bound)
        return {};
    IntfPtr<T> result = queryInterface<T>(bound);
    if (!result)
        throw EIntfCastError(QStringLiteral("Interface not supported"));
    return result;
}

} // namespace pv
