#pragma once
// The task-manager view: a grid over a display controller of the job list. My Articles shows it with
// the unfinished blog jobs (mode 0), the notes module with the scheduled microblog jobs (mode 1).
#include "core/db/PvJQeTaskTaskInfo.h"

#include <QList>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <functional>

class QTableView;
class TdmQeTaskTaskMaintenance;
class TPvJTaskManagerDisplayDataController;
namespace pv {
class DataTableModel;
}

class TframTaskManager : public QWidget {
    Q_OBJECT
public:
    // A picture of the shared 16x16 list by index (the program's image module fills it; without one
    // the status column stays empty).
    using ImageSource = std::function<QPixmap(int index)>;

    // Takes a display controller from the job list; gives it back when destroyed (before the list).
    TframTaskManager(QWidget* owner, TdmQeTaskTaskMaintenance& jobs, ImageSource images = {});
    ~TframTaskManager() override;

    // Set once after creation: 0 unfinished blog jobs, 1 scheduled microblog jobs.
    void SetDisplayMode(std::uint8_t mode);
    std::uint8_t DisplayMode() const { return m_mode; }

    void CancelAllTasks();
    void CancelInProgressTasks();
    void CancelScheduledTasks();
    void CancelSelectedTasks();
    void ResumeAllTasks();
    void ResumeSelectedTasks();
    // Removes the selected jobs from the list and the store, with their schedules.
    void DeleteSelectedTasks();

    int GetSelectedCount() const;
    std::int32_t GetSelectedReferenceId(int index) const;
    // The job record of a selected row (raises when the job left the list).
    void GetSelectedTaskInfo(int index, TPvJQeTaskTaskInfoRec& rec) const;
    bool HasTasks() const;
    // Rows of the view the grid shows (current already while the grid's own model catches up).
    int RecordCount() const;
    // False when a selected row is a comment job (106 to 110).
    bool SelectionHasNoCommentTasks() const;
    // The job ids of the selected rows, in selection order.
    QList<std::int32_t> SelectedJobIds() const;

    // The status texts the grid's hints show (status code -> text) and the picture index of each.
    static QString StatusText(int status);
    static int StatusImageIndex(int status);

    QTableView* cxgArticleList = nullptr;
    pv::DataTableModel* cxgdbbtblTaskManager = nullptr;

    std::function<void(int x, int y)> OnContextPopup;
    std::function<void(QObject* sender, int count)> OnRecordCountChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<int> SelectedRows() const;
    QVariant SelectedValue(int index, const QString& field) const;

    TdmQeTaskTaskMaintenance& m_jobs;
    TPvJTaskManagerDisplayDataController* m_controller = nullptr;
    std::uint8_t m_mode = 0;
};
