/*
 * Loads the editor library with dlopen and wraps what its exported functions hand out in counted
 * pointers. Export fetches an object by name, and As asks it for a particular interface; both give
 * an empty pointer on failure.
 */
#pragma once
// The library's exports as the program binds them.
#include "companion/PvLkHTMLEditor/PvLkHTMLEditorIntf.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include "common/ProgramPath.h"

namespace htmltest {

inline pv::IntfPtr<IInterface> Export(const char* name)
{
    static void* lib = dlopen(QFile::encodeName(pvtest::programPath(PV_BIN_DIR "/libPvLkHTMLEditor.so")).constData(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(lib, nullptr) << dlerror();
    if (!lib)
        return {};
    auto fn = reinterpret_cast<void (*)(IInterface**)>(dlsym(lib, name));
    EXPECT_NE(fn, nullptr) << name;
    IInterface* out = nullptr;
    if (fn)
        fn(&out);
    // The wrapper holds its own reference, so the one received through out is given back.
    pv::IntfPtr<IInterface> result(out);
    if (out)
        out->release();
    return result;
}

template <class I>
pv::IntfPtr<I> As(const pv::IntfPtr<IInterface>& obj)
{
    void* out = nullptr;
    if (!obj || obj->queryInterface(I::iid(), &out) != S_OK)
        return {};
    pv::IntfPtr<I> result(static_cast<I*>(out));
    static_cast<I*>(out)->release();
    return result;
}

} // namespace htmltest
