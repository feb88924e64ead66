#pragma once
// The publish controller's task list: blog-post tasks in memory, one item per entry, blog list and
// operation, mirrored row for row into the outbox, with counts for the views. Every list call holds
// the module's lock (re-entrant: the controller's handlers call the list while holding it).
#include "core/db/PvJPublishRequest.h"
#include "core/db/PvQjDataClasses.h"
#include "platform/DateTime.h"
#include "platform/Interfaces.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class TdmBlogOutbox;
namespace pv {
class DataTableModel;
}

// Counts of the task list: all, waiting, finished, in progress.
struct TPvLkTaskListCountRec {
    std::int32_t Total = 0;
    std::int32_t Waiting = 0;
    std::int32_t Finished = 0;
    std::int32_t InProgress = 0;
};

// One blog-post task as the list and the outbox hold it (the outbox column of each field is its name).
struct TPvLkTaskInfoBlogPostRec {
    std::int32_t Value1 = 0;
    std::int32_t DBPostId = 0;
    QString ServerPostId;
    std::int32_t AritcleId = 0;
    pv::TDateTime ArticleDate = 0.0;
    std::uint8_t FlagA = 0;
    std::uint8_t FlagB = 0;
    std::int32_t ArticleCollectionId = 0;
    QString CollectionName;
    std::int32_t DBBlogListId = 0;
    std::int32_t Value2 = 0;
    QString BlogListName;
    QString PostTitle;
    pv::TDateTime Modified = 0.0; // DateModified and TimeModified
    std::int16_t PostStatus = 0;
    std::uint8_t Value3 = 0;
    std::uint8_t ResultByte = 0; // answered by the task-status query
    TPvJBlogSignatureRec Signature;
};

// Status kinds of an item.
namespace PvLkTaskStatusKind {
inline constexpr std::uint8_t Waiting = 0;
inline constexpr std::uint8_t InProgress = 1;
inline constexpr std::uint8_t Finished = 2;
} // namespace PvLkTaskStatusKind

// The operation of a pending item's key (no entry and no blog list yet).
inline constexpr std::uint8_t kPvLkPendingOperation = 3;

// The status kind of a post status (false when the status is outside the table); the operation a
// new item's key takes from it (0 for a status outside the table).
bool PvLkStatusKindOf(std::int16_t postStatus, std::uint8_t& kind);
std::uint8_t PvLkOperationOf(std::int16_t postStatus);

struct IPvLkTaskItem : IInterface {
    PV_INTERFACE(IPvLkTaskItem, IInterface, "{AB6BFD93-1505-446F-95BA-2131978B471E}")
    // Entry, blog list and operation equal (the task id is not compared).
    virtual bool MatchesKey(const TPvLkTaskKeyRec& key) = 0;
    virtual bool HasTaskId(std::int32_t taskId) = 0;
    virtual bool HasPostId(std::int32_t postId) = 0;
    // Status 160 + operation (finished) / 110 + operation (in progress); the status kind follows.
    virtual std::int16_t GetStatusFromKey() = 0;
    virtual std::int16_t GetInProgressStatusFromKey() = 0;
    virtual void GetTaskKey(TPvLkTaskKeyRec& key) = 0;
    virtual std::uint8_t GetOperation() = 0;
    virtual std::uint8_t GetStatusKind() = 0;
    virtual std::int32_t GetTaskId() = 0;
    virtual void SetTaskId(std::int32_t taskId) = 0;
    virtual std::uint8_t GetFlagA() = 0;
    virtual void SetFlagA(std::uint8_t value) = 0;
    virtual std::uint8_t GetFlagB() = 0;
    virtual void SetFlagB(std::uint8_t value) = 0;
    virtual void GetTaskInfo(TPvLkTaskInfoBlogPostRec& info) = 0;
    // Replaces the info; the status kind follows its PostStatus.
    virtual void SetTaskInfo(const TPvLkTaskInfoBlogPostRec& info) = 0;
};

struct IPvLkTaskList : IInterface {
    PV_INTERFACE(IPvLkTaskList, IInterface, "{46F075A4-BAAA-4422-9674-523775D88432}")
    // A new item with its outbox row; for a key already listed that item goes in progress instead
    // (then -1). The new item's index.
    virtual std::int32_t AddItem(std::int32_t taskId, const TPvLkTaskInfoBlogPostRec& info) = 0;
    // An item that only names its service task (no entry, no blog list, no outbox row); the index of
    // the one already listed for the task when there is one.
    virtual std::int32_t AddPendingItem(std::int32_t taskId) = 0;
    // The item of a post row; a task in progress is cancelled at the hub first.
    virtual void RemoveItemOfPost(std::int32_t postId) = 0;
    virtual void RemoveMatchingItem(std::int32_t taskId) = 0;
    virtual void RemoveItemByKey(const TPvLkTaskKeyRec& key) = 0;
    // The item finished (or, the second, in progress): its outbox row's status follows.
    virtual void UpdateOutboxFromItem(std::int32_t taskId) = 0;
    virtual void UpdateItem(const TPvLkTaskKeyRec& key) = 0;
    virtual void UpdateOutboxFromItem2(std::int32_t taskId) = 0;
    // Both flag bytes of every item of the entry; no change event.
    virtual void SetItemFlags(std::int32_t articleId, std::uint8_t flagA, std::uint8_t flagB) = 0;
    // Outputs untouched when no item has the task id.
    virtual void GetItemInfo(std::int32_t taskId, std::int32_t& articleId, std::int32_t& blogListId) = 0;
    virtual std::int32_t GetCount() = 0;
    virtual void GetItem(std::int32_t index, pv::IntfPtr<IPvLkTaskItem>& item) = 0;
    // The finds give nil when nothing matches, except FindItemByIds, which leaves item untouched.
    virtual void FindItem(std::int32_t taskId, pv::IntfPtr<IPvLkTaskItem>& item) = 0;
    virtual void FindItemByKey(const TPvLkTaskKeyRec& key, pv::IntfPtr<IPvLkTaskItem>& item) = 0;
    virtual void FindItemBy(std::int32_t postId, pv::IntfPtr<IPvLkTaskItem>& item) = 0;
    virtual void FindItemByIds(std::int32_t articleId, std::int32_t blogListId, pv::IntfPtr<IPvLkTaskItem>& item) = 0;
    // The item of the outbox view's current row.
    virtual void FindOutboxItem(pv::IntfPtr<IPvLkTaskItem>& item) = 0;
    virtual pv::DataTableModel* GetOutboxDataSource() = 0;
    virtual std::function<void(const TPvLkTaskListCountRec&)> GetOnChange() = 0;
    virtual void SetOnChange(std::function<void(const TPvLkTaskListCountRec&)> handler) = 0;
};

class TPvLkTaskItem final : public pv::InterfacedObject<IPvLkTaskItem> {
public:
    TPvLkTaskItem(const TPvLkTaskKeyRec& key, const TPvLkTaskInfoBlogPostRec& info);

    bool MatchesKey(const TPvLkTaskKeyRec& key) override;
    bool HasTaskId(std::int32_t taskId) override { return m_key.TaskId == taskId; }
    bool HasPostId(std::int32_t postId) override { return m_info.DBPostId == postId; }
    std::int16_t GetStatusFromKey() override;
    std::int16_t GetInProgressStatusFromKey() override;
    void GetTaskKey(TPvLkTaskKeyRec& key) override { key = m_key; }
    std::uint8_t GetOperation() override { return m_key.Operation; }
    std::uint8_t GetStatusKind() override { return m_statusKind; }
    std::int32_t GetTaskId() override { return m_key.TaskId; }
    void SetTaskId(std::int32_t taskId) override { m_key.TaskId = taskId; }
    std::uint8_t GetFlagA() override { return m_info.FlagA; }
    void SetFlagA(std::uint8_t value) override { m_info.FlagA = value; }
    std::uint8_t GetFlagB() override { return m_info.FlagB; }
    void SetFlagB(std::uint8_t value) override { m_info.FlagB = value; }
    void GetTaskInfo(TPvLkTaskInfoBlogPostRec& info) override { info = m_info; }
    void SetTaskInfo(const TPvLkTaskInfoBlogPostRec& info) override;

private:
    std::int16_t setStatus(std::int16_t status);

    TPvLkTaskKeyRec m_key;
    std::uint8_t m_statusKind = PvLkTaskStatusKind::Waiting;
    TPvLkTaskInfoBlogPostRec m_info;
};

class TPvLkTaskList final : public pv::InterfacedObject<IPvLkTaskList> {
public:
    TPvLkTaskList();
    ~TPvLkTaskList() override;

    std::int32_t AddItem(std::int32_t taskId, const TPvLkTaskInfoBlogPostRec& info) override;
    std::int32_t AddPendingItem(std::int32_t taskId) override;
    void RemoveItemOfPost(std::int32_t postId) override;
    void RemoveMatchingItem(std::int32_t taskId) override;
    void RemoveItemByKey(const TPvLkTaskKeyRec& key) override;
    void UpdateOutboxFromItem(std::int32_t taskId) override;
    void UpdateItem(const TPvLkTaskKeyRec& key) override;
    void UpdateOutboxFromItem2(std::int32_t taskId) override;
    void SetItemFlags(std::int32_t articleId, std::uint8_t flagA, std::uint8_t flagB) override;
    void GetItemInfo(std::int32_t taskId, std::int32_t& articleId, std::int32_t& blogListId) override;
    std::int32_t GetCount() override;
    void GetItem(std::int32_t index, pv::IntfPtr<IPvLkTaskItem>& item) override;
    void FindItem(std::int32_t taskId, pv::IntfPtr<IPvLkTaskItem>& item) override;
    void FindItemByKey(const TPvLkTaskKeyRec& key, pv::IntfPtr<IPvLkTaskItem>& item) override;
    void FindItemBy(std::int32_t postId, pv::IntfPtr<IPvLkTaskItem>& item) override;
    void FindItemByIds(std::int32_t articleId, std::int32_t blogListId, pv::IntfPtr<IPvLkTaskItem>& item) override;
    void FindOutboxItem(pv::IntfPtr<IPvLkTaskItem>& item) override;
    pv::DataTableModel* GetOutboxDataSource() override;
    std::function<void(const TPvLkTaskListCountRec&)> GetOnChange() override;
    void SetOnChange(std::function<void(const TPvLkTaskListCountRec&)> handler) override;

    // The hub's cancel of a service task (default: the program's hub, when there is one).
    std::function<void(std::int32_t taskId)> CancelTask;
    TdmBlogOutbox& Outbox() { return *m_outbox; }
    TPvLkTaskListCountRec Counts();

private:
    void changed();
    qsizetype indexOf(const std::function<bool(IPvLkTaskItem&)>& match);
    void removeAt(qsizetype index);
    void updateOutboxOfTask(std::int32_t taskId, bool inProgress);

    QList<pv::IntfPtr<IPvLkTaskItem>> m_items;
    std::unique_ptr<TdmBlogOutbox> m_outbox;
    std::function<void(const TPvLkTaskListCountRec&)> m_onChange;
};

// The module's lock: held by every list call, by the controller around its finished-task handler and
// in Synchronize. Re-entrant for the thread that holds it.
std::recursive_mutex& PvLkTaskListLock();
