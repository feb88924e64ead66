/*
 * Tells whether two interface pointers lead to one object: differing addresses are settled by
 * comparing both sides' IInterface pointers.
 */
#include "platform/Interfaces.h"

namespace pv {

bool sameObject(IInterface* a, IInterface* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    auto ia = queryInterface<IInterface>(a);
    auto ib = queryInterface<IInterface>(b);
    return ia && ia.get() == ib.get();
}

} // namespace pv
