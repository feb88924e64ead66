#pragma once
// A filtered view of the job list for the task-manager frame; it carries the frame's cancel and resume
// requests back to the job list (which creates the controller and sets its request events).
#include <QList>
#include <cstdint>
#include <functional>
#include <memory>

namespace pv {
class DataCursor;
class DataTable;
} // namespace pv

class TPvJTaskManagerDisplayDataController {
public:
    // Bit n stands for status n; the empty mask matches every job, codes above 15 none.
    using StatusMask = std::uint16_t;
    static StatusMask MaskOf(std::initializer_list<int> statuses);
    static bool MaskMatches(StatusMask mask, int status);

    explicit TPvJTaskManagerDisplayDataController(const std::shared_ptr<pv::DataTable>& taskList);
    ~TPvJTaskManagerDisplayDataController();
    TPvJTaskManagerDisplayDataController(const TPvJTaskManagerDisplayDataController&) = delete;
    TPvJTaskManagerDisplayDataController& operator=(const TPvJTaskManagerDisplayDataController&) = delete;

    // 0: the unfinished blog and comment jobs; 1: the scheduled microblog status jobs; any other mode
    // keeps the filter.
    void SetDisplayMode(std::uint8_t mode);
    std::uint8_t DisplayMode() const { return m_mode; }

    // Each listed job whose status is in the mask, in view order, goes to OnCancelRequest.
    void CancelByStatus(StatusMask mask);
    void CancelInProgress();
    void CancelScheduled();
    void RequestCancel(const QList<std::int32_t>& jobIds);
    // The listed jobs whose status is in the mask go together to OnResumeRequest.
    void ResumeByStatus(StatusMask mask);
    void RequestResume(const QList<std::int32_t>& jobIds);

    pv::DataCursor& View() const { return *m_view; }

    std::function<void(std::int32_t jobId)> OnCancelRequest;
    std::function<void(const QList<std::int32_t>& jobIds)> OnResumeRequest;
    std::function<void(int recordCount)> OnRecordCountChanged;

private:
    class CountListener;
    QList<std::int32_t> JobsOfStatus(StatusMask mask);

    std::unique_ptr<pv::DataCursor> m_view;
    std::unique_ptr<CountListener> m_listener;
    std::uint8_t m_mode = 0;
};
