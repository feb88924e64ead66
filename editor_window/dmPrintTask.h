#pragma once
// The print queue: batches of entries with their options, in the order queued. It lives only in
// memory; every operation but the queued count holds the lock.
#include "core/ui/PvJArticleTitleInfo.h"
#include "editor/PvJPrintOptionRec.h"

#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>


class TdmPrintTask {
public:
    // Ids come from one counter of the process: the first is 1, none is used twice.
    static std::int32_t NextPrintId();

    // Appends a batch row and one task row per entry; returns the batch id (0 for no entries).
    std::int32_t AddBatch(const TPvJArticleTitleInfoArray& titles, const TPvJPrintOptionRec& options);
    // The first batch queued, its entries (printed or not) and options; 0 when the queue is empty.
    std::int32_t GetFirstBatch(TPvJArticleTitleInfoArray& titles, TPvJPrintOptionRec& options);
    void SetTaskStatus(std::int32_t batchId, std::int32_t articleId, std::uint8_t status);
    void DeleteBatch(std::int32_t batchId);
    bool HasTasks();
    // Entries not yet printed; read without the lock.
    int GetQueuedTaskCount() const { return m_queued.load(); }

private:
    struct Row {
        std::int32_t Id = 0;
        std::int32_t Pid = 0;
        QString Title;
        std::uint8_t PrintType = 0; // 0 batch, 1 task
        std::int32_t SourceId = 0;
        std::uint8_t SourceType = 0;
        TPvJPrintOptionRec Options;
        std::uint8_t TaskStatus = 1; // 1 queued, 0 printed
    };
    std::mutex m_lock;
    QList<Row> m_rows;
    std::atomic<int> m_queued{0};
};
