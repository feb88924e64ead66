#pragma once
// Loads PvInetService from the build's library folder, as the program does, and binds its exports.
#include "companion/PvInetService/PvInetServiceIntf.h"

#include <dlfcn.h>
#include "common/ProgramPath.h"

namespace pvtest {

template <class T>
pv::IntfPtr<T> bindInetExport(const char* exportName)
{
    static void* lib = dlopen(QFile::encodeName(pvtest::programPath(PV_BIN_DIR "/libPvInetService.so")).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return {};
    auto fn = reinterpret_cast<void (*)(IInterface**)>(dlsym(lib, exportName));
    if (!fn)
        return {};
    IInterface* out = nullptr;
    fn(&out);
    auto holder = pv::IntfPtr<IInterface>::adopt(out);
    return pv::queryInterface<T>(holder);
}

} // namespace pvtest
