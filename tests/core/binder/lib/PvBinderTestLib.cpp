// A library with one export per outcome the binder must handle. When it is unloaded it appends
// its own path to the file named by PV_BINDER_TEST_LOG, so the test can see the order.
#include "platform/LibraryExport.h"
#include "tests/core/binder/lib/PvBinderTestIntf.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

QString ownPath()
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&ownPath), &info);
    return QString::fromLocal8Bit(info.dli_fname ? info.dli_fname : "");
}

class TKnown final : public pv::InterfacedObject<IPvBinderTestKnown> {
public:
    int Answer() override { return 42; }
    QString ModulePath() override { return ownPath(); }
};

class TOther final : public pv::InterfacedObject<IPvBinderTestOther> {};

__attribute__((destructor)) void logUnload()
{
    const char* log = std::getenv("PV_BINDER_TEST_LOG");
    if (!log || !*log)
        return;
    if (FILE* f = std::fopen(log, "a")) {
        Dl_info info{};
        dladdr(reinterpret_cast<void*>(&logUnload), &info);
        std::fprintf(f, "%s\n", info.dli_fname ? info.dli_fname : "?");
        std::fclose(f);
    }
}

} // namespace

PV_EXPORT void GetKnownObject(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(new TKnown); });
}

PV_EXPORT void GetNothing(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(); });
}

PV_EXPORT void GetOtherObject(IInterface** intf)
{
    pvFillExport(intf, [] { return pv::IntfPtr<IInterface>(new TOther); });
}
