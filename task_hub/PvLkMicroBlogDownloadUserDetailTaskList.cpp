/*
 * Keeps records in the order they were added, looked up by user name together with the caller
 * pointer, with a state number for each. The public methods reach the list under one mutex, while
 * findLocked relies on its caller holding it. Indexes handed out are positions, so a removal can
 * make them stale.
 */
#include "task_hub/PvLkMicroBlogDownloadUserDetailTaskList.h"

int TPvLkMicroBlogDownloadUserDetailTaskList::Add(std::int32_t accountId, const QString& userName, std::uint8_t state,
                                                  const void* caller, const QString& userId)
{
    auto item = std::make_unique<TPvLkMicroBlogDownloadUserDetailTaskInfo>();
    item->AccountId = accountId;
    item->UserName = userName;
    item->UserId = userId;
    item->Caller = caller;
    item->State = state;
    // The record is filled before the lock is taken, which keeps the locked part short. Duplicates
    // are not looked for: a second entry with the same name and caller is appended, and the
    // lookups keep finding the first.
    std::lock_guard<std::mutex> g(m_lock);
    m_items.push_back(std::move(item));
    return int(m_items.size()) - 1;
}

bool TPvLkMicroBlogDownloadUserDetailTaskList::Get(int index, TPvLkMicroBlogDownloadUserDetailTaskInfo& item) const
{
    std::lock_guard<std::mutex> g(m_lock);
    if (index < 0 || index >= int(m_items.size()))
        return false;
    item = *m_items[std::size_t(index)];
    return true;
}

// The caller pointer is only compared, never followed. Call this with m_lock held; Find would lock
// the same mutex a second time.
int TPvLkMicroBlogDownloadUserDetailTaskList::findLocked(const QString& userName, const void* caller) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Caller == caller && m_items[i]->UserName == userName)
            return int(i);
    return -1;
}

int TPvLkMicroBlogDownloadUserDetailTaskList::Find(const QString& userName, const void* caller) const
{
    std::lock_guard<std::mutex> g(m_lock);
    return findLocked(userName, caller);
}

std::uint8_t TPvLkMicroBlogDownloadUserDetailTaskList::GetState(const QString& userName, const void* caller, int& index) const
{
    std::lock_guard<std::mutex> g(m_lock);
    index = findLocked(userName, caller);
    // A missing entry also gives 0; index, then -1, tells it from an entry whose state is 0.
    return index < 0 ? 0 : m_items[std::size_t(index)]->State;
}

int TPvLkMicroBlogDownloadUserDetailTaskList::Remove(const QString& userName, const void* caller)
{
    std::lock_guard<std::mutex> g(m_lock);
    const int index = findLocked(userName, caller);
    if (index >= 0)
        m_items.erase(m_items.begin() + index);
    return index;
}

int TPvLkMicroBlogDownloadUserDetailTaskList::RemoveUser(std::int32_t accountId, const QString& userId)
{
    // Without this test an empty id would remove the account's entries that were added without a
    // user id.
    if (userId.isEmpty())
        return 0;
    std::lock_guard<std::mutex> g(m_lock);
    const auto before = m_items.size();
    std::erase_if(m_items, [&](const auto& item) { return item->AccountId == accountId && item->UserId == userId; });
    return int(before - m_items.size());
}

void TPvLkMicroBlogDownloadUserDetailTaskList::ClearStates(const void* caller)
{
    std::lock_guard<std::mutex> g(m_lock);
    for (const auto& item : m_items)
        if (item->Caller == caller)
            item->State = 0;
}

bool TPvLkMicroBlogDownloadUserDetailTaskList::SetState(const QString& userName, const void* caller, std::uint8_t state)
{
    std::lock_guard<std::mutex> g(m_lock);
    const int index = findLocked(userName, caller);
    if (index < 0)
        return false;
    m_items[std::size_t(index)]->State = state;
    return true;
}

int TPvLkMicroBlogDownloadUserDetailTaskList::Count() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return int(m_items.size());
}
