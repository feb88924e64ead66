#pragma once
// Reaches the system's libraries through their factory exports. The program loads each library
// once, by absolute path from its own library folder, into a process-wide cache; the program and
// every library may then call exports of modules already loaded in the process.
#include "platform/Exception.h"
#include "platform/Interfaces.h"

#include <QList>
#include <QStringList>

#include <functional>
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

// Names a library the program loads only when one of its exports is first bound (one that pulls in
// an engine no window needs at start-up). That first bind loads it as LoadServiceLibrary does: by
// absolute path from the library folder, into the same cache, freed in the same reverse order. Only
// binds through this copy of the binder (the program's own) know the name. Raises "<FileName> cannot
// be loaded." when the library folder lacks the file. BeforeLoad, when given, runs once just before
// that load, on the binding thread, and must not bind.
void DeferServiceLibrary(const QString& FileName, std::function<void()> BeforeLoad = {});

// Closes every cached library, last loaded first, and empties the cache; libraries still waiting
// for their first bind are forgotten.
void FreeServiceLibraries();

// Calls ExportName of the library "lib<LibraryName>.so" among the modules already loaded in the
// process (it loads none, but for a library named by DeferServiceLibrary) and stores what the export hands out in Intf (maybe empty).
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
// The libraries named by DeferServiceLibrary that no bind has loaded yet.
QStringList deferredServiceLibraries();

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
