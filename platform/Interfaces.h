#pragma once
// Reference-counted interfaces identified by GUID: the only way objects cross a library border.
// Casting "by GUID" is queryInterface; dynamic_cast is never used across libraries.
#include <QString>
#include <QUuid>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

// Inside an interface declaration: its name, GUID and the interface it extends.
#define PV_INTERFACE(Name, Parent, Guid)                                                       \
    using InterfaceParent = Parent;                                                            \
    static const QUuid& iid()                                                                  \
    {                                                                                          \
        static const QUuid id = QUuid::fromString(QStringLiteral(Guid));                       \
        return id;                                                                             \
    }                                                                                          \
    static constexpr const char* interfaceName() { return #Name; }

struct IInterface {
    using InterfaceParent = void;
    static const QUuid& iid()
    {
        static const QUuid id = QUuid::fromString(QStringLiteral("{00000000-0000-0000-C000-000000000046}"));
        return id;
    }
    static constexpr const char* interfaceName() { return "IInterface"; }

    // On success *obj holds an added reference of the asked interface.
    virtual HRESULT queryInterface(const QUuid& id, void** obj) = 0;
    virtual int addRef() = 0;
    virtual int release() = 0;

protected:
    virtual ~IInterface() = default;
};

namespace pv {

template <class T>
concept Interface = std::is_base_of_v<IInterface, T>;

// The GUID trait.
template <Interface T>
const QUuid& iidOf()
{
    return T::iid();
}

// True when T or one of the interfaces it extends carries the id.
template <Interface T>
bool interfaceChainHas(const QUuid& id)
{
    if (T::iid() == id)
        return true;
    if constexpr (!std::is_void_v<typename T::InterfaceParent>)
        return interfaceChainHas<typename T::InterfaceParent>(id);
    else
        return false;
}

// Intrusive smart pointer: holds one reference of T.
template <Interface T>
class IntfPtr {
public:
    IntfPtr() = default;
    IntfPtr(std::nullptr_t) {}
    // Takes a new reference of p.
    IntfPtr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->addRef();
    }
    IntfPtr(const IntfPtr& o) : IntfPtr(o.m_p) {}
    IntfPtr(IntfPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <Interface U>
        requires std::is_convertible_v<U*, T*>
    IntfPtr(const IntfPtr<U>& o) : IntfPtr(static_cast<T*>(o.get()))
    {
    }
    template <Interface U>
        requires std::is_convertible_v<U*, T*>
    IntfPtr(IntfPtr<U>&& o) noexcept : m_p(o.detach())
    {
    }
    ~IntfPtr() { reset(); }

    IntfPtr& operator=(const IntfPtr& o)
    {
        IntfPtr(o).swap(*this);
        return *this;
    }
    IntfPtr& operator=(IntfPtr&& o) noexcept
    {
        IntfPtr(std::move(o)).swap(*this);
        return *this;
    }
    IntfPtr& operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    // Wraps a pointer whose reference the caller already owns (an out parameter's result).
    static IntfPtr adopt(T* p)
    {
        IntfPtr r;
        r.m_p = p;
        return r;
    }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(m_p, nullptr); }

    void reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->release();
    }
    // Releases what is held and returns the slot for an out parameter.
    T** put()
    {
        reset();
        return &m_p;
    }
    void swap(IntfPtr& o) noexcept { std::swap(m_p, o.m_p); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    friend bool operator==(const IntfPtr& a, const IntfPtr& b) { return a.m_p == b.m_p; }
    friend bool operator==(const IntfPtr& a, std::nullptr_t) { return a.m_p == nullptr; }

private:
    T* m_p = nullptr;
};

// queryInterface by the GUID of T; an empty result when the object lacks it or src is empty.
template <Interface T, Interface U>
IntfPtr<T> queryInterface(U* src)
{
    if (!src)
        return {};
    void* out = nullptr;
    if (src->queryInterface(T::iid(), &out) != S_OK || !out)
        return {};
    return IntfPtr<T>::adopt(static_cast<T*>(out));
}

template <Interface T, Interface U>
IntfPtr<T> queryInterface(const IntfPtr<U>& src)
{
    return queryInterface<T>(src.get());
}

template <Interface U>
bool supports(U* src, const QUuid& id)
{
    if (!src)
        return false;
    void* out = nullptr;
    if (src->queryInterface(id, &out) != S_OK || !out)
        return false;
    static_cast<IInterface*>(out)->release();
    return true;
}

// Two references name one object when their basic interfaces are the same.
bool sameObject(IInterface* a, IInterface* b);

// Base of every class that implements interfaces: an atomic count, death with the last reference,
// and queryInterface over the listed interfaces and the interfaces they extend.
template <Interface... Intfs>
class InterfacedObject : public Intfs... {
public:
    HRESULT queryInterface(const QUuid& id, void** obj) override
    {
        if (!obj)
            return E_POINTER;
        *obj = nullptr;
        if (id == IInterface::iid()) {
            *obj = basicInterface();
        } else {
            (void)(tryInterface<Intfs>(id, obj) || ...);
            if (!*obj)
                *obj = queryExtraInterface(id);
        }
        if (!*obj)
            return E_NOINTERFACE;
        addRef();
        return S_OK;
    }
    int addRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    int release() override
    {
        const int r = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (r == 0)
            destroyWithLastReference();
        return r;
    }
    int refCount() const { return m_refCount.load(std::memory_order_acquire); }

    IInterface* basicInterface() { return static_cast<IInterface*>(static_cast<FirstIntf*>(this)); }

protected:
    InterfacedObject() = default;
    ~InterfacedObject() override = default;
    InterfacedObject(const InterfacedObject&) = delete;
    InterfacedObject& operator=(const InterfacedObject&) = delete;

    // Descendants that answer further interfaces return an un-referenced pointer here.
    virtual void* queryExtraInterface(const QUuid&) { return nullptr; }
    // What happens when the count reaches 0; threads override it to stop first.
    virtual void destroyWithLastReference() { delete this; }

private:
    using FirstIntf = std::tuple_element_t<0, std::tuple<Intfs...>>;

    template <Interface I>
    bool tryInterface(const QUuid& id, void** obj)
    {
        if (!interfaceChainHas<I>(id))
            return false;
        *obj = castUp<I, I>(id);
        return true;
    }
    // Pointer to the ancestor of I whose GUID is id, reached through the I base of this object.
    template <Interface I, Interface Cur>
    void* castUp(const QUuid& id)
    {
        if (Cur::iid() == id)
            return static_cast<Cur*>(static_cast<I*>(this));
        if constexpr (!std::is_void_v<typename Cur::InterfaceParent>)
            return castUp<I, typename Cur::InterfaceParent>(id);
        else
            return nullptr;
    }

    std::atomic<int> m_refCount{0};
};

// Creates an interfaced object and hands out its first reference.
template <class Obj, class... Args>
IntfPtr<Obj> makeIntf(Args&&... args)
    requires Interface<Obj>
{
    return IntfPtr<Obj>(new Obj(std::forward<Args>(args)...));
}

} // namespace pv
