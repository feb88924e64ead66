#pragma once
// A reference-counted object of which the library holds at most one instance (the singleton thread's
// contract for plain objects): GetInstance(0 read, 1 create, 2 forget), SingletonInstance, ReleaseInstance.
// Members derive from pv::Singleton<Member, TPvSingletonInterfacedObject>.
#include "foundation/PvSingleton.h"
#include "platform/Interfaces.h"

class TPvSingletonInterfacedObject : public pv::InterfacedObject<IInterface> {
public:
    using SingletonFamily = TPvSingletonInterfacedObject;

    // Destroys an instance that holds no reference; raises "Invaild Pointer!" when references exist.
    void Free();

protected:
    TPvSingletonInterfacedObject() = default;
    // Destroying the held instance forgets it.
    ~TPvSingletonInterfacedObject() override;
};
