#pragma once
// Singleton families: a class of which a library holds at most one instance, reached only
// through GetInstance. The holder is a hidden template static, so every shared library that
// links this static library has its own holder (one per family) and the program has another.
//
// A family root provides:
//   using SingletonFamily = <the root class>;
//   void Free();                 // frees an unreferenced instance, raises when references exist
//   and calls SingletonHolder<Root>::forget(this) before it is destroyed.
// A member of the family derives from Singleton<Itself, Root> and gives it access to its
// constructor (friend), or hides CreateInstance with its own static factory.
#include "platform/Exception.h"

#include <QString>
#include <mutex>
#include <typeinfo>

namespace pv {

// The class name of a type as its source spells it, without namespaces.
QString shortClassName(const std::type_info& type);

[[noreturn]] void raiseInvalidGetInstanceMode(int mode);
[[noreturn]] void raiseCreateOnlyFromSingleton(const QString& className);

template <class Family>
class __attribute__((visibility("hidden"))) SingletonHolder {
public:
    // Mode 0 gives the held instance (nullptr when none), 1 creates one with make() when none is
    // held, 2 forgets the held instance and gives nullptr; other modes raise.
    template <class Make>
    static Family* getInstance(int mode, Make&& make)
    {
        if (mode < 0 || mode > 2)
            raiseInvalidGetInstanceMode(mode);
        std::lock_guard lk(mutex());
        Family*& held = slot();
        switch (mode) {
        case 0:
            return held;
        case 1:
            if (!held)
                held = make();
            return held;
        default:
            held = nullptr;
            return nullptr;
        }
    }
    // Called when an instance goes: the holder forgets it only when it is the held one.
    static void forget(const Family* instance)
    {
        std::lock_guard lk(mutex());
        if (slot() == instance)
            slot() = nullptr;
    }

private:
    static Family*& slot()
    {
        static Family* held = nullptr;
        return held;
    }
    // Re-entrant: a constructor run by GetInstance may itself read the holder.
    static std::recursive_mutex& mutex()
    {
        static std::recursive_mutex m;
        return m;
    }
};

// The class operations of a singleton class Derived in the family of Base.
template <class Derived, class Base>
class Singleton : public Base {
public:
    using Family = typename Base::SingletonFamily;

    static Family* GetInstance(int Mode)
    {
        return SingletonHolder<Family>::getInstance(
            Mode, [] { return static_cast<Family*>(Derived::CreateInstance()); });
    }
    static Family* SingletonInstance() { return GetInstance(1); }
    // Direct construction is refused: instances come only from SingletonInstance.
    [[noreturn]] static void Create() { raiseCreateOnlyFromSingleton(shortClassName(typeid(Derived))); }
    // Frees the held instance (raises when it is still referenced).
    static void ReleaseInstance()
    {
        if (Family* held = GetInstance(0))
            held->Free();
    }

protected:
    using Base::Base;
    // The constructor GetInstance uses; a member of the family may hide it.
    static Derived* CreateInstance() { return new Derived(); }
};

} // namespace pv
