#pragma once
// The outbox: one row per task of the publish controller's task list, with the task status the views
// show computed from the post status. Rows are found by entry and blog list. Main thread only.
#include "publishing/PvLkTaskList.h"

#include <cstdint>
#include <memory>

namespace pv {
class DataTable;
class DataCursor;
class DataTableModel;
} // namespace pv

class TdmBlogOutbox {
public:
    TdmBlogOutbox();
    ~TdmBlogOutbox();
    TdmBlogOutbox(const TdmBlogOutbox&) = delete;
    TdmBlogOutbox& operator=(const TdmBlogOutbox&) = delete;

    void AddPost(const TPvLkTaskInfoBlogPostRec& info);
    // Nothing happens when no row has the entry and blog list.
    void DeletePost(std::int32_t articleId, std::int32_t blogListId);
    void UpdatePostStatus(std::int32_t articleId, std::int32_t blogListId, std::int16_t status);
    // DBPostId of the display cursor's current row (0 when there is none).
    std::int32_t GetFocusedPostId() const;

    // 1 (running) for 2, 5, 7, 110 to 114 and 210; 2 (ended) for 3, 6 and 160 to 164; else 0.
    static std::int16_t TaskStatusOf(std::int16_t postStatus);

    std::shared_ptr<pv::DataTable> cdsOutboxPostTable;
    std::unique_ptr<pv::DataCursor> cdsOutboxPost;
    // A clone cursor of its own for the views, and the model they show.
    std::unique_ptr<pv::DataCursor> cdsOutboxPostDisplay;
    std::unique_ptr<pv::DataTableModel> dsOutboxPostDisplay;
};
