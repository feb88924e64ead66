#pragma once
// What every fuzz target needs: an application object (documents lay out with fonts and the offscreen
// platform), made once, and the input as Qt's types.
#include "foundation/PvInputLimits.h"

#include <QApplication>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace pvfuzz {

inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

// The input without a copy; valid during the call only.
inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A broken promise of a reader (a changed document after a refusal): crash, so that both the fuzzer and
// the replay report it.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Sets the process's limits once, for a target where a default makes single inputs slow under the
// sanitizers: change gets the defaults to lower.
template <typename Change>
void limitOnce(Change change)
{
    static const bool done = [&] {
        pv::TPvInputLimits limits;
        change(limits);
        pv::SetInputLimits(limits);
        return true;
    }();
    (void)done;
}

} // namespace pvfuzz
