#include "core/db/PvJSubject.h"

#include <algorithm>

void TPvJSubject::Attach(TPvJObserver* observer)
{
    if (observer && !IsAttached(observer))
        m_observers.push_back(observer);
}

void TPvJSubject::Detach(TPvJObserver* observer)
{
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end())
        m_observers.erase(it);
}

bool TPvJSubject::IsAttached(const TPvJObserver* observer) const
{
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void TPvJSubject::Notify()
{
    // A copy, because an observer may detach itself or another one (which may then be freed).
    const std::vector<TPvJObserver*> round = m_observers;
    for (TPvJObserver* observer : round) {
        if (IsAttached(observer))
            UpdateObserver(observer);
    }
}
