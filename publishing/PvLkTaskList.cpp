/*
 * Classifies numeric post statuses and keeps the task items in step with their outbox rows. A list
 * call takes the shared lock, finds its item through indexOf, which scans in list order and stops
 * at the first match, then changes the item and the outbox. changed() comes last in calls that
 * add, remove or move an item to another status, so the counts handed to the listener already
 * include the change. An item works out its new status from the operation in its key, so callers
 * pass no status, only which stage was reached.
 */
#include "publishing/PvLkTaskList.h"

#include "platform/data/DataCursor.h"
#include "publishing/dmBlogOutbox.h"
#include "task_hub/dmQeTaskManager.h"

namespace {

using TaskListGuard = std::lock_guard<std::recursive_mutex>;

} // namespace

// A function-local static is built on first use, and C++ makes that first call thread-safe. There
// is one mutex for the whole program, so two task lists would also wait for each other.
std::recursive_mutex& PvLkTaskListLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Three bands hold one kind each, whatever the operation: 61 gives Waiting, 112 gives InProgress.
// In 1 to 3 and 4 to 6 the position in the band is the kind itself, so 2 and 5 both give
// InProgress and 6 gives Finished. For a status outside the table kind is not written, and callers
// rely on that to keep the kind they had.
bool PvLkStatusKindOf(std::int16_t s, std::uint8_t& kind)
{
    if (s >= 60 && s <= 62)
        kind = PvLkTaskStatusKind::Waiting;
    else if (s >= 110 && s <= 112)
        kind = PvLkTaskStatusKind::InProgress;
    else if (s >= 160 && s <= 162)
        kind = PvLkTaskStatusKind::Finished;
    else if (s >= 1 && s <= 3)
        kind = std::uint8_t(s - 1);
    else if (s >= 4 && s <= 6)
        kind = std::uint8_t(s - 4);
    else
        return false;
    return true;
}

// In the three wide bands the offset is the operation: 62 gives 2 and 110 gives 0. In the low
// bands the offset is already used for the kind, so the band alone decides: 1 to 3 give operation
// 1.
std::uint8_t PvLkOperationOf(std::int16_t s)
{
    if (s >= 60 && s <= 62)
        return std::uint8_t(s - 60);
    if (s >= 110 && s <= 112)
        return std::uint8_t(s - 110);
    if (s >= 160 && s <= 162)
        return std::uint8_t(s - 160);
    if (s >= 1 && s <= 3)
        return 1;
    // 4 to 6, and a status the table does not name: a publish
    return 0;
}

// --- item ------------------------------------------------------------------------------------------

TPvLkTaskItem::TPvLkTaskItem(const TPvLkTaskKeyRec& key, const TPvLkTaskInfoBlogPostRec& info) : m_key(key), m_info(info)
{
    // The result is ignored on purpose of the default: with a status outside the table, such as
    // the -1 of a pending item, the kind stays Waiting.
    PvLkStatusKindOf(m_info.PostStatus, m_statusKind);
}

bool TPvLkTaskItem::MatchesKey(const TPvLkTaskKeyRec& key)
{
    return m_key.ArticleId == key.ArticleId && m_key.BlogListId == key.BlogListId && m_key.Operation == key.Operation;
}

// Status and kind change together here, so the counts cannot disagree with the status. Operation
// 2, for example, gives 162 when finished and 112 when in progress, and both are inside the table.
std::int16_t TPvLkTaskItem::setStatus(std::int16_t status)
{
    m_info.PostStatus = status;
    PvLkStatusKindOf(status, m_statusKind);
    return status;
}

std::int16_t TPvLkTaskItem::GetStatusFromKey()
{
    return setStatus(std::int16_t(160 + m_key.Operation));
}

std::int16_t TPvLkTaskItem::GetInProgressStatusFromKey()
{
    return setStatus(std::int16_t(110 + m_key.Operation));
}

void TPvLkTaskItem::SetTaskInfo(const TPvLkTaskInfoBlogPostRec& info)
{
    // The key is left alone, so the item is still found under its old article, blog list and
    // operation even if the new info names others.
    m_info = info;
    PvLkStatusKindOf(m_info.PostStatus, m_statusKind);
}

// --- list ------------------------------------------------------------------------------------------

TPvLkTaskList::TPvLkTaskList() : m_outbox(std::make_unique<TdmBlogOutbox>())
{
    // The hub pointer is tested at each call, not when the list is made, so the list may exist
    // before the hub does. Without a hub the cancel does nothing.
    CancelTask = [](std::int32_t taskId) {
        if (dmQeTaskManager)
            dmQeTaskManager->CancelBlogTask(taskId);
    };
}

// Defaulted here and not in the header, because the unique_ptr needs the full TdmBlogOutbox type
// to delete it and the header only declares that class.
TPvLkTaskList::~TPvLkTaskList() = default;

TPvLkTaskListCountRec TPvLkTaskList::Counts()
{
    // Needed for outside callers; when changed() calls in, the thread already holds the lock and
    // simply enters it again.
    TaskListGuard g(PvLkTaskListLock());
    TPvLkTaskListCountRec counts;
    counts.Total = std::int32_t(m_items.size());
    for (const auto& item : m_items) {
        switch (item->GetStatusKind()) {
        case PvLkTaskStatusKind::Waiting: ++counts.Waiting; break;
        case PvLkTaskStatusKind::InProgress: ++counts.InProgress; break;
        case PvLkTaskStatusKind::Finished: ++counts.Finished; break;
        default: break;
        }
    }
    return counts;
}

// Call it with the lock held and the change complete. The handler runs on the calling thread
// inside the lock, so it may call the list again, but a slow handler holds up every other thread
// that needs the list.
void TPvLkTaskList::changed()
{
    if (m_onChange)
        m_onChange(Counts());
}

qsizetype TPvLkTaskList::indexOf(const std::function<bool(IPvLkTaskItem&)>& match)
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (match(*m_items[i]))
            return i;
    return -1;
}

// The index must be valid and the lock held. The key is copied out first, because the outbox row
// is addressed by article and blog list, which can no longer be read from the list once the item
// is gone.
void TPvLkTaskList::removeAt(qsizetype index)
{
    TPvLkTaskKeyRec key;
    m_items[index]->GetTaskKey(key);
    m_outbox->DeletePost(key.ArticleId, key.BlogListId);
    m_items.removeAt(index);
    changed();
}

std::int32_t TPvLkTaskList::AddItem(std::int32_t taskId, const TPvLkTaskInfoBlogPostRec& info)
{
    TaskListGuard g(PvLkTaskListLock());
    const TPvLkTaskKeyRec key{taskId, info.AritcleId, info.DBBlogListId, PvLkOperationOf(info.PostStatus)};
    // The task id is not part of the match. With article 7 and blog list 3 listed under operation
    // 1, a new info with status 61 finds that item and moves it to 111; the info passed in is not
    // stored.
    const qsizetype at = indexOf([&](IPvLkTaskItem& i) { return i.MatchesKey(key); });
    if (at >= 0) {
        const std::int16_t status = m_items[at]->GetInProgressStatusFromKey();
        m_outbox->UpdatePostStatus(key.ArticleId, key.BlogListId, status);
        changed();
        return -1;
    }
    m_items.append(pv::IntfPtr<IPvLkTaskItem>(pv::makeIntf<TPvLkTaskItem>(key, info)));
    m_outbox->AddPost(info);
    changed();
    return std::int32_t(m_items.size() - 1);
}

std::int32_t TPvLkTaskList::AddPendingItem(std::int32_t taskId)
{
    TaskListGuard g(PvLkTaskListLock());
    const TPvLkTaskKeyRec key{taskId, 0, 0, kPvLkPendingOperation};
    // All pending items share the key 0, 0, pending operation, so the key alone would also match
    // another task's pending item. The task id tells them apart.
    const qsizetype at = indexOf([&](IPvLkTaskItem& i) { return i.HasTaskId(taskId) && i.MatchesKey(key); });
    if (at >= 0)
        return std::int32_t(at);
    // The item keeps its task id, so that the task's end finds it; it has no post to show.
    TPvLkTaskInfoBlogPostRec info;
    // -1 is outside the status table, so the item keeps the default kind and is counted as
    // waiting.
    info.PostStatus = -1;
    m_items.append(pv::IntfPtr<IPvLkTaskItem>(pv::makeIntf<TPvLkTaskItem>(key, info)));
    changed();
    return std::int32_t(m_items.size() - 1);
}

void TPvLkTaskList::RemoveItemOfPost(std::int32_t postId)
{
    TaskListGuard g(PvLkTaskListLock());
    const qsizetype at = indexOf([&](IPvLkTaskItem& i) { return i.HasPostId(postId); });
    if (at < 0)
        return;
    // The cancel comes before removeAt because the task id is read from the item. Items that are
    // waiting or finished are dropped without a cancel.
    if (m_items[at]->GetStatusKind() == PvLkTaskStatusKind::InProgress && CancelTask)
        CancelTask(m_items[at]->GetTaskId());
    removeAt(at);
}

void TPvLkTaskList::RemoveMatchingItem(std::int32_t taskId)
{
    TaskListGuard g(PvLkTaskListLock());
    const qsizetype at = indexOf([&](IPvLkTaskItem& i) { return i.HasTaskId(taskId); });
    if (at >= 0)
        removeAt(at);
}

void TPvLkTaskList::RemoveItemByKey(const TPvLkTaskKeyRec& key)
{
    TaskListGuard g(PvLkTaskListLock());
    const qsizetype at = indexOf([&](IPvLkTaskItem& i) { return i.MatchesKey(key); });
    if (at >= 0)
        removeAt(at); // a matching item has the key's article and blog list
}

// Shared by the two public updates; the flag picks the stage. An unknown task id changes nothing
// and raises no event.
void TPvLkTaskList::updateOutboxOfTask(std::int32_t taskId, bool inProgress)
{
    TaskListGuard g(PvLkTaskListLock());
    const qsizetype at = indexOf([&](IPvLkTaskItem& i) { return i.HasTaskId(taskId); });
    if (at < 0)
        return;
    TPvLkTaskKeyRec key;
    m_items[at]->GetTaskKey(key);
    // Either call also changes the item's own status and kind, so the item is up to date before
    // the outbox is written and the counts are taken.
    const std::int16_t status = inProgress ? m_items[at]->GetInProgressStatusFromKey() : m_items[at]->GetStatusFromKey();
    m_outbox->UpdatePostStatus(key.ArticleId, key.BlogListId, status);
    changed();
}

void TPvLkTaskList::UpdateOutboxFromItem(std::int32_t taskId)
{
    updateOutboxOfTask(taskId, false);
}

// The finished update for callers that know the key and not the task id; the key's task id is
// ignored in the search.
void TPvLkTaskList::UpdateItem(const TPvLkTaskKeyRec& key)
{
    TaskListGuard g(PvLkTaskListLock());
    const qsizetype at = indexOf([&](IPvLkTaskItem& i) { return i.MatchesKey(key); });
    if (at < 0)
        return;
    m_outbox->UpdatePostStatus(key.ArticleId, key.BlogListId, m_items[at]->GetStatusFromKey());
    changed();
}

void TPvLkTaskList::UpdateOutboxFromItem2(std::int32_t taskId)
{
    updateOutboxOfTask(taskId, true);
}

void TPvLkTaskList::SetItemFlags(std::int32_t articleId, std::uint8_t flagA, std::uint8_t flagB)
{
    TaskListGuard g(PvLkTaskListLock());
    // Goes through the whole list instead of stopping at the first match, since an article has one
    // item per blog list and operation. Only the items in memory are changed.
    for (const auto& item : m_items) {
        TPvLkTaskKeyRec key;
        item->GetTaskKey(key);
        if (key.ArticleId != articleId)
            continue;
        item->SetFlagA(flagA);
        item->SetFlagB(flagB);
    }
}

void TPvLkTaskList::GetItemInfo(std::int32_t taskId, std::int32_t& articleId, std::int32_t& blogListId)
{
    TaskListGuard g(PvLkTaskListLock());
    const qsizetype at = indexOf([&](IPvLkTaskItem& i) { return i.HasTaskId(taskId); });
    if (at < 0)
        return;
    TPvLkTaskKeyRec key;
    m_items[at]->GetTaskKey(key);
    articleId = key.ArticleId;
    blogListId = key.BlogListId;
}

// The number holds only until the lock is released. A loop over GetCount and GetItem that must see
// one unchanged list has to hold PvLkTaskListLock around the whole loop.
std::int32_t TPvLkTaskList::GetCount()
{
    TaskListGuard g(PvLkTaskListLock());
    return std::int32_t(m_items.size());
}

void TPvLkTaskList::GetItem(std::int32_t index, pv::IntfPtr<IPvLkTaskItem>& item)
{
    TaskListGuard g(PvLkTaskListLock());
    // An index outside the list gives an empty pointer, so a caller whose index has gone stale
    // must test the result.
    item = index >= 0 && index < m_items.size() ? m_items[index] : pv::IntfPtr<IPvLkTaskItem>();
}

void TPvLkTaskList::FindItem(std::int32_t taskId, pv::IntfPtr<IPvLkTaskItem>& item)
{
    TaskListGuard g(PvLkTaskListLock());
    const qsizetype at = indexOf([&](IPvLkTaskItem& i) { return i.HasTaskId(taskId); });
    item = at >= 0 ? m_items[at] : nullptr;
}

void TPvLkTaskList::FindItemByKey(const TPvLkTaskKeyRec& key, pv::IntfPtr<IPvLkTaskItem>& item)
{
    TaskListGuard g(PvLkTaskListLock());
    const qsizetype at = indexOf([&](IPvLkTaskItem& i) { return i.MatchesKey(key); });
    item = at >= 0 ? m_items[at] : nullptr;
}

void TPvLkTaskList::FindItemBy(std::int32_t postId, pv::IntfPtr<IPvLkTaskItem>& item)
{
    TaskListGuard g(PvLkTaskListLock());
    const qsizetype at = indexOf([&](IPvLkTaskItem& i) { return i.HasPostId(postId); });
    item = at >= 0 ? m_items[at] : nullptr;
}

void TPvLkTaskList::FindItemByIds(std::int32_t articleId, std::int32_t blogListId, pv::IntfPtr<IPvLkTaskItem>& item)
{
    TaskListGuard g(PvLkTaskListLock());
    // The operation is not compared: when an article has several items on one blog list, the first
    // in list order is given.
    const qsizetype at = indexOf([&](IPvLkTaskItem& i) {
        TPvLkTaskKeyRec key;
        i.GetTaskKey(key);
        return key.ArticleId == articleId && key.BlogListId == blogListId;
    });
    if (at >= 0)
        item = m_items[at];
}

void TPvLkTaskList::FindOutboxItem(pv::IntfPtr<IPvLkTaskItem>& item)
{
    // Held across the emptiness test and the lookup, so no other list call can remove the row
    // between them; FindItemBy enters the same lock again.
    TaskListGuard g(PvLkTaskListLock());
    // an empty outbox has no current row, and no item has post row 0 then
    if (m_outbox->cdsOutboxPostDisplay->isEmpty()) {
        item = nullptr;
        return;
    }
    FindItemBy(m_outbox->GetFocusedPostId(), item);
}

// Takes no lock, as the outbox is made in the constructor and kept for the list's lifetime. The
// model still belongs to the outbox, so callers must not delete it.
pv::DataTableModel* TPvLkTaskList::GetOutboxDataSource()
{
    return m_outbox->dsOutboxPostDisplay.get();
}

// Gives a copy, so the caller can keep or call it after the lock is released, even if another
// handler is set meanwhile.
std::function<void(const TPvLkTaskListCountRec&)> TPvLkTaskList::GetOnChange()
{
    TaskListGuard g(PvLkTaskListLock());
    return m_onChange;
}

void TPvLkTaskList::SetOnChange(std::function<void(const TPvLkTaskListCountRec&)> handler)
{
    TaskListGuard g(PvLkTaskListLock());
    m_onChange = std::move(handler);
}
