/*
 * Finds the class name for a report; an exception from outside this hierarchy counts as plain
 * "Exception".
 */
#include "platform/Exception.h"

namespace pv {

QString exceptionClassName(const std::exception& e)
{
    if (auto* pe = dynamic_cast<const Exception*>(&e))
        return pe->className();
    return QStringLiteral("Exception");
}

} // namespace pv
