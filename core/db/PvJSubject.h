#pragma once
// The subject/observer pair through which data modules tell views that records changed.
#include <vector>

class TPvJObserver {
public:
    TPvJObserver() = default;
    virtual ~TPvJObserver() = default;
    TPvJObserver(const TPvJObserver&) = delete;
    TPvJObserver& operator=(const TPvJObserver&) = delete;
};

class TPvJSubject {
public:
    TPvJSubject() = default;
    // The observers are not owned and not freed.
    virtual ~TPvJSubject() = default;
    TPvJSubject(const TPvJSubject&) = delete;
    TPvJSubject& operator=(const TPvJSubject&) = delete;

    // Adds the observer once; a second Attach of the same observer changes nothing.
    void Attach(TPvJObserver* observer);
    // Removes the observer (not freed). Safe from inside an UpdateObserver call.
    void Detach(TPvJObserver* observer);
    // UpdateObserver once for every attached observer, in the order of attachment. Observers
    // detached during the round are skipped; observers attached during it wait for the next round.
    void Notify();

    bool IsAttached(const TPvJObserver* observer) const;
    int ObserverCount() const { return int(m_observers.size()); }

protected:
    // Tells one observer what changed.
    virtual void UpdateObserver(TPvJObserver* observer) = 0;

private:
    std::vector<TPvJObserver*> m_observers;
};
