/*
 * Refuses to delete an object that is still referenced, and has the singleton holder forget it on
 * destruction.
 */
#include "system_service/PvSingletonInterfacedObject.h"

void TPvSingletonInterfacedObject::Free()
{
    if (refCount() != 0)
        throw pv::EInvalidPointer(QStringLiteral("Invaild Pointer!"));
    delete this;
}

TPvSingletonInterfacedObject::~TPvSingletonInterfacedObject()
{
    pv::SingletonHolder<TPvSingletonInterfacedObject>::forget(this);
}
