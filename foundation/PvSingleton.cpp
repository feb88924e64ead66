/*
 * Holds the parts of the singleton templates that need no template argument: the readable class
 * name and the raising of their two errors.
 */
#include "foundation/PvSingleton.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

namespace pv {

QString shortClassName(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
    // Drop namespaces (and "(anonymous namespace)") in front of the class, not inside template arguments.
    const qsizetype args = name.indexOf(QLatin1Char('<'));
    // Searches backwards from the first "<", so "pv::Holder<a::B>" gives "Holder<a::B>".
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"), args < 0 ? -1 : args);
    return scope < 0 ? name : name.mid(scope + 2);
}

void raiseInvalidGetInstanceMode(int mode)
{
    throw Exception(QStringLiteral("%1 is invaild param in GetInstance()").arg(mode));
}

void raiseCreateOnlyFromSingleton(const QString& className)
{
    throw Exception(QStringLiteral("Create %1 only from SingletonInstance").arg(className));
}

} // namespace pv
