/*
 * Keeps a filtered cursor over the job table and turns requests for cancelling or resuming jobs
 * into calls of the holder's event functions. SetDisplayMode chooses the filter; the ByStatus
 * methods then lock the job list, walk the filtered rows, collect the ids whose status is in the
 * mask and pass them on. A listener on the same cursor reports the record count when the view
 * changes.
 */
#include "task_hub/PvJTaskManagerDisplayDataController.h"

#include "platform/Format.h"
#include "platform/data/DataCursor.h"
#include "platform/widgets/HourglassCursor.h"
#include "task_hub/PvJQeTaskStatusUpdate.h"

// Every change of the view tells its holder the new record count.
class TPvJTaskManagerDisplayDataController::CountListener : public pv::DataCursorListener {
public:
    explicit CountListener(TPvJTaskManagerDisplayDataController& owner) : m_owner(owner) {}
    void rowInserted(int, pv::RowId) override { changed(); }
    void rowRemoved(int, pv::RowId) override { changed(); }
    void rowMoved(int, int, pv::RowId) override {}
    void rowChanged(int, pv::RowId) override { changed(); }
    void viewChanged(bool, const std::vector<pv::RowId>&) override { changed(); }

private:
    void changed()
    {
        if (m_owner.OnRecordCountChanged)
            m_owner.OnRecordCountChanged(m_owner.m_view->recordCount());
    }
    TPvJTaskManagerDisplayDataController& m_owner;
};

// A code sets its own bit, so {1} gives 2, {5} gives 32 and {1, 5} gives 34. Codes outside 0 to 15
// are dropped; a list with no other codes gives 0, which MaskMatches takes as every status from 0
// to 15.
TPvJTaskManagerDisplayDataController::StatusMask TPvJTaskManagerDisplayDataController::MaskOf(std::initializer_list<int> statuses)
{
    StatusMask mask = 0;
    for (int status : statuses)
        if (status >= 0 && status <= 15)
            mask |= StatusMask(1u << status);
    return mask;
}

bool TPvJTaskManagerDisplayDataController::MaskMatches(StatusMask mask, int status)
{
    // Tested before the empty mask, so a code out of range matches nothing even then.
    if (status < 0 || status > 15)
        return false;
    return mask == 0 || (mask & (1u << status)) != 0;
}

TPvJTaskManagerDisplayDataController::TPvJTaskManagerDisplayDataController(const std::shared_ptr<pv::DataTable>& taskList)
    : m_view(std::make_unique<pv::DataCursor>(taskList)), m_listener(std::make_unique<CountListener>(*this))
{
    m_view->addListener(m_listener.get());
}

TPvJTaskManagerDisplayDataController::~TPvJTaskManagerDisplayDataController()
{
    // m_listener is declared after m_view and so is destroyed first; without this call the cursor
    // would still hold a pointer to it.
    m_view->removeListener(m_listener.get());
}

void TPvJTaskManagerDisplayDataController::SetDisplayMode(std::uint8_t mode)
{
    std::lock_guard lock(PvJTaskListLock());
    // Stored for any value: after mode 7, DisplayMode returns 7 while the earlier filter stays.
    m_mode = mode;
    if (mode == 0)
        m_view->setFilter(pv::Format(QStringLiteral("(PQZJNJ_STATUS <> %d) and (PQZJNJ_PID = 0) and (PQZJNJ_TYPE < %d)"), 3, 300));
    else if (mode == 1)
        m_view->setFilter(pv::Format(QStringLiteral("PQZJNJ_TYPE in (%d) and PQZJNJ_STATUS = %d"), 300, 5));
    m_view->setFiltered(true);
}

QList<std::int32_t> TPvJTaskManagerDisplayDataController::JobsOfStatus(StatusMask mask)
{
    QList<std::int32_t> ids;
    const int idField = m_view->fieldIndex(QStringLiteral("PQZJNJ_ID"));
    const int statusField = m_view->fieldIndex(QStringLiteral("PQZJNJ_STATUS"));
    const int count = m_view->recordCount();
    for (int position = 0; position < count; ++position)
        if (MaskMatches(mask, int(m_view->valueAt(position, statusField).toInt())))
            ids << std::int32_t(m_view->valueAt(position, idField).toInt());
    return ids;
}

namespace {

// The view's place and quiet listeners for a walk; back on the remembered job (or the first row) at
// the end, on every path.
class ViewWalk {
public:
    explicit ViewWalk(pv::DataCursor& view) : m_view(view), m_current(view.isEmpty() ? pv::kNoRow : view.currentRow())
    {
        m_view.disableControls();
    }
    ~ViewWalk()
    {
        if (m_current == pv::kNoRow || !m_view.gotoBookmark(m_current))
            m_view.first();
        m_view.enableControls();
    }
    ViewWalk(const ViewWalk&) = delete;
    ViewWalk& operator=(const ViewWalk&) = delete;

private:
    pv::DataCursor& m_view;
    pv::RowId m_current;
};

} // namespace

void TPvJTaskManagerDisplayDataController::CancelByStatus(StatusMask mask)
{
    pv::HourglassCursor hourglass;
    std::lock_guard lock(PvJTaskListLock());
    // Declared after the lock and so destroyed before it: the view gets its place and controls
    // back while the job list is still locked.
    ViewWalk walk(*m_view);
    // The ids are copied out first, because a handler that changes a job's status can drop its row
    // from the filter and shift the positions still to be read.
    const QList<std::int32_t> ids = JobsOfStatus(mask);
    if (!OnCancelRequest)
        return;
    for (std::int32_t id : ids)
        OnCancelRequest(id);
}

void TPvJTaskManagerDisplayDataController::CancelInProgress()
{
    CancelByStatus(MaskOf({1}));
}

void TPvJTaskManagerDisplayDataController::CancelScheduled()
{
    CancelByStatus(MaskOf({5}));
}

void TPvJTaskManagerDisplayDataController::RequestCancel(const QList<std::int32_t>& jobIds)
{
    if (!OnCancelRequest)
        return;
    for (std::int32_t id : jobIds)
        OnCancelRequest(id);
}

// Unlike cancelling, resuming makes one call with the whole list, and none when no job matches.
void TPvJTaskManagerDisplayDataController::ResumeByStatus(StatusMask mask)
{
    pv::HourglassCursor hourglass;
    std::lock_guard lock(PvJTaskListLock());
    ViewWalk walk(*m_view);
    const QList<std::int32_t> ids = JobsOfStatus(mask);
    if (OnResumeRequest && !ids.isEmpty())
        OnResumeRequest(ids);
}

void TPvJTaskManagerDisplayDataController::RequestResume(const QList<std::int32_t>& jobIds)
{
    if (OnResumeRequest)
        OnResumeRequest(jobIds);
}
