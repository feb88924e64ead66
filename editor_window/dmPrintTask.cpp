/*
 * Keeps batches and their tasks in one flat list, where a task points to its batch through Pid.
 * GetFirstBatch does not remove what it returns, so the same batch comes back until DeleteBatch
 * takes it out. m_queued is adjusted along with the rows and equals the number of tasks with
 * status 1.
 */
#include "editor_window/dmPrintTask.h"

#include <QDateTime>
#include <QLocale>

std::int32_t TdmPrintTask::NextPrintId()
{
    // Atomic because this function is public and can be called without m_lock.
    static std::atomic<std::int32_t> counter{0};
    return ++counter;
}

std::int32_t TdmPrintTask::AddBatch(const TPvJArticleTitleInfoArray& titles, const TPvJPrintOptionRec& options)
{
    if (titles.isEmpty())
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    Row batch;
    batch.Id = NextPrintId();
    batch.Title = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    batch.Options = options;
    m_rows.append(batch);
    // With a fresh counter, two titles give batch 1 and tasks 2 and 3, both with Pid 1.
    for (const TPvJArticleTitleInfoRec& t : titles) {
        Row task;
        task.Id = NextPrintId();
        task.Pid = batch.Id;
        task.Title = t.Title;
        task.PrintType = 1;
        task.SourceId = t.ArticleId;
        task.SourceType = t.SourceType;
        task.Options = options;
        m_rows.append(task);
        ++m_queued;
    }
    return batch.Id;
}

std::int32_t TdmPrintTask::GetFirstBatch(TPvJArticleTitleInfoArray& titles, TPvJPrintOptionRec& options)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const Row& batch : m_rows) {
        if (batch.PrintType != 0)
            continue;
        options = batch.Options;
        // Entries are appended to whatever titles already holds.
        for (const Row& r : m_rows)
            if (r.PrintType == 1 && r.Pid == batch.Id)
                titles.append({r.SourceId, r.Title, r.SourceType});
        return batch.Id;
    }
    return 0;
}

void TdmPrintTask::SetTaskStatus(std::int32_t batchId, std::int32_t articleId, std::uint8_t status)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (Row& r : m_rows) {
        if (r.PrintType == 1 && r.Pid == batchId && r.SourceId == articleId) {
            // Only a move into or out of status 1 alters the count: 1 to 0 takes one off, and
            // setting 0 again changes nothing.
            if (r.TaskStatus == 1 && status != 1)
                --m_queued;
            else if (r.TaskStatus != 1 && status == 1)
                ++m_queued;
            r.TaskStatus = status;
            return;
        }
    }
}

void TdmPrintTask::DeleteBatch(std::int32_t batchId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_rows.removeIf([&](const Row& r) {
        const bool gone = r.Id == batchId || (r.PrintType == 1 && r.Pid == batchId);
        // Printed tasks left the count earlier, so only queued ones are taken off here.
        if (gone && r.PrintType == 1 && r.TaskStatus == 1)
            --m_queued;
        return gone;
    });
}

bool TdmPrintTask::HasTasks()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_rows.isEmpty();
}
