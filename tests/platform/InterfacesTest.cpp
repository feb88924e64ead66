/*
 * Tests reference-counted interfaces that are found by GUID at run time. One object implements two
 * separate interface chains, and the queries walk from one to the other while a global counter
 * shows when the object is destroyed.
 */
#include "platform/Interfaces.h"

#include <gtest/gtest.h>

namespace {

struct IAnimal : IInterface {
    PV_INTERFACE(IAnimal, IInterface, "{0E8B5D0A-1B1F-4C50-9D43-7B1C2D3E4F50}")
    virtual QString sound() = 0;
};
struct IDog : IAnimal {
    PV_INTERFACE(IDog, IAnimal, "{0E8B5D0A-1B1F-4C50-9D43-7B1C2D3E4F51}")
    virtual int legs() = 0;
};
struct IOwner : IInterface {
    PV_INTERFACE(IOwner, IInterface, "{0E8B5D0A-1B1F-4C50-9D43-7B1C2D3E4F52}")
    virtual QString name() = 0;
};
struct IStranger : IInterface {
    PV_INTERFACE(IStranger, IInterface, "{0E8B5D0A-1B1F-4C50-9D43-7B1C2D3E4F53}")
};

// Goes up in the constructor and down in the destructor of Dog, so 0 at the end means nothing
// leaked.
int g_alive = 0;

class Dog final : public pv::InterfacedObject<IDog, IOwner> {
public:
    Dog() { ++g_alive; }
    ~Dog() override { --g_alive; }
    QString sound() override { return "woof"; }
    int legs() override { return 4; }
    QString name() override { return "Rex"; }
};

TEST(Interfaces, QueryByGuidFollowsTheInterfaceChain)
{
    {
        auto obj = pv::makeIntf<Dog>();
        EXPECT_EQ(obj->refCount(), 1);
        pv::IntfPtr<IDog> dog(obj.get());
        // The typed pointer now holds the only reference, which is why addRef then returns 2 and
        // release 1.
        obj = nullptr;
        EXPECT_EQ(dog->addRef(), 2);
        EXPECT_EQ(dog->release(), 1);
        auto animal = pv::queryInterface<IAnimal>(dog);
        ASSERT_TRUE(animal);
        EXPECT_EQ(animal->sound(), "woof");
        auto owner = pv::queryInterface<IOwner>(animal);
        ASSERT_TRUE(owner);
        EXPECT_EQ(owner->name(), "Rex");
        EXPECT_FALSE(pv::queryInterface<IStranger>(owner));
        // The two pointers come from different bases of one object and may differ in address, so
        // comparing them directly proves nothing.
        EXPECT_TRUE(pv::sameObject(owner.get(), animal.get()));
        // Starts as a non-null dummy to prove that a failed query clears the output pointer.
        void* raw = reinterpret_cast<void*>(1);
        EXPECT_EQ(dog->queryInterface(IStranger::iid(), &raw), E_NOINTERFACE);
        EXPECT_EQ(raw, nullptr);
        EXPECT_EQ(g_alive, 1);
    }
    EXPECT_EQ(g_alive, 0) << "the object dies with its last reference";
}

TEST(Interfaces, EmptySourceGivesEmptyResult)
{
    pv::IntfPtr<IDog> none;
    EXPECT_FALSE(pv::queryInterface<IAnimal>(none));
    EXPECT_FALSE(pv::sameObject(nullptr, pv::IntfPtr<IDog>(new Dog).get()));
}

} // namespace
