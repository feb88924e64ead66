#pragma once
// A hub event that a form sets and clears while library workers may be raising it. Clearing (or
// replacing) waits until calls running on other threads have returned, so a form that clears its
// event in its destructor is never called afterwards, nor freed under a running call. A handler may
// clear its own event from inside the call. Handlers raised on a worker must not wait for the main
// thread (they post to themselves): the main thread may be clearing the event meanwhile.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

template <class... Args>
class TPvJHubEvent {
public:
    using Function = std::function<void(Args...)>;
    TPvJHubEvent() = default;
    TPvJHubEvent(const TPvJHubEvent&) = delete;
    TPvJHubEvent& operator=(const TPvJHubEvent&) = delete;

    template <class F>
    TPvJHubEvent& operator=(F&& f)
    {
        set(Function(std::forward<F>(f)));
        return *this;
    }
    TPvJHubEvent& operator=(std::nullptr_t)
    {
        set(Function());
        return *this;
    }

    // A form that takes the event over names itself; at its end it clears the event only while the
    // handler is still its own (a newer form may have taken it since).
    template <class F>
    void Set(F&& f, const void* owner)
    {
        set(Function(std::forward<F>(f)), owner);
    }
    void ClearIfOwner(const void* owner)
    {
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (!m_function || m_owner != owner)
                return;
        }
        set(Function(), nullptr, owner);
    }
    const void* Owner() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_owner;
    }

    explicit operator bool() const
    {
        std::lock_guard<std::mutex> g(m_lock);
        return bool(m_function);
    }

    // Calls the handler when one is set; false when none is.
    template <class... A>
    bool operator()(A&&... args) const
    {
        Function f;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (!m_function)
                return false;
            f = m_function;
            m_callers.push_back(std::this_thread::get_id());
        }
        // The copy goes before the clearer is let on: its captures may belong to the clearing form.
        struct Leave {
            const TPvJHubEvent* e;
            Function f;
            ~Leave()
            {
                f = nullptr;
                {
                    std::lock_guard<std::mutex> g(e->m_lock);
                    const auto me = std::this_thread::get_id();
                    for (auto it = e->m_callers.begin(); it != e->m_callers.end(); ++it)
                        if (*it == me) {
                            e->m_callers.erase(it);
                            break;
                        }
                }
                e->m_left.notify_all();
            }
        } leave{this, std::move(f)};
        leave.f(std::forward<A>(args)...);
        return true;
    }

private:
    // With onlyOwner set, nothing changes unless the handler still belongs to it.
    void set(Function f, const void* owner = nullptr, const void* onlyOwner = nullptr)
    {
        Function old;
        std::unique_lock<std::mutex> g(m_lock);
        const auto me = std::this_thread::get_id();
        m_left.wait(g, [&] {
            for (const auto& id : m_callers)
                if (id != me)
                    return false;
            return true;
        });
        if (onlyOwner && m_owner != onlyOwner)
            return;
        old = std::move(m_function);
        m_function = std::move(f);
        m_owner = m_function ? owner : nullptr;
        g.unlock(); // the old handler's captures go outside the lock
    }

    mutable std::mutex m_lock;
    mutable std::condition_variable m_left;
    mutable std::vector<std::thread::id> m_callers;
    Function m_function;
    const void* m_owner = nullptr;
};
