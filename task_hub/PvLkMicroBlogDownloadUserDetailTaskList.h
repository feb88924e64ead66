#pragma once
// The microblog users whose details the hub has asked for, by user name and the caller that asked, so
// that a user is asked for once while the answer is on its way. Owns its items; every operation runs
// under the list's own lock (requests come from the main thread and from the library's workers).
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct TPvLkMicroBlogDownloadUserDetailTaskInfo {
    std::int32_t AccountId = 0;
    QString UserName;
    QString UserId;               // the service's id, when the asker knew it
    const void* Caller = nullptr; // who asked; nullptr: the hub itself
    std::uint8_t State = 0;       // 0 idle, else asked for
};

class TPvLkMicroBlogDownloadUserDetailTaskList {
public:
    // The new item's index.
    int Add(std::int32_t accountId, const QString& userName, std::uint8_t state, const void* caller, const QString& userId = {});
    // A copy of the item; false for an index out of range.
    bool Get(int index, TPvLkMicroBlogDownloadUserDetailTaskInfo& item) const;
    // The index of the item, -1 when none.
    int Find(const QString& userName, const void* caller) const;
    // The item's state, 0 when absent (index -1 then).
    std::uint8_t GetState(const QString& userName, const void* caller, int& index) const;
    // Frees the item; its old index or -1.
    int Remove(const QString& userName, const void* caller);
    // Frees every item of the account and service user id (an answer came for it); how many.
    int RemoveUser(std::int32_t accountId, const QString& userId);
    // Every item of the caller goes back to state 0.
    void ClearStates(const void* caller);
    // False when there is no such item.
    bool SetState(const QString& userName, const void* caller, std::uint8_t state);
    int Count() const;

private:
    int findLocked(const QString& userName, const void* caller) const;

    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<TPvLkMicroBlogDownloadUserDetailTaskInfo>> m_items;
};
