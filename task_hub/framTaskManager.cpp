/*
 * Shows one display controller of the job list in a table view and passes the user's commands on.
 * The grid model reads the controller's view, and a selected grid row is turned into a table row
 * id and then into a job id. Cancel and resume go to the controller, while deletion and record
 * lookup go straight to the job list. The controller is taken in the constructor and handed back
 * in the destructor, after the model that reads it is gone.
 */
#include "task_hub/framTaskManager.h"

#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"
#include "platform/widgets/HourglassCursor.h"
#include "task_hub/PvJTaskManagerDisplayDataController.h"
#include "task_hub/dmQeTaskTaskMaintenance.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

namespace {

// The values are the model's column numbers, so columnFields() and m_captions must keep this same
// order.
enum Column { colStatus, colDescription, colTarget, colStartTime, colReferenceId, colType };

const QStringList& columnFields()
{
    static const QStringList fields{QStringLiteral("PQZJNJ_STATUS"),     QStringLiteral("PQZJNJ_DESCRIPTION"),
                                    QStringLiteral("DisplayTargetName"), QStringLiteral("PQZJNJ_START_TIME"),
                                    QStringLiteral("PQZJNJ_REFERENCE_ID"), QStringLiteral("PQZJNJ_TYPE")};
    return fields;
}

// The status column shows a picture only; every cell's hint is its text.
class TaskGridModel final : public pv::DataTableModel {
public:
    TaskGridModel(pv::DataCursor& cursor, TframTaskManager::ImageSource images, QObject* parent)
        : pv::DataTableModel(cursor, columnFields(), parent), m_images(std::move(images))
    {
        // The blank captions belong to the picture column and to the two columns the grid hides.
        m_captions = {QString(), QObject::tr("Task"), QObject::tr("Target"), QObject::tr("Start Time"), QString(), QString()};
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        if (index.column() == colStatus) {
            const int status = int(pv::DataTableModel::data(index, Qt::EditRole).toInt());
            switch (role) {
            case Qt::DecorationRole: {
                // Status 2 gives picture 80. Status 0 gives -1, so the cell stays empty, as it
                // does without an image source.
                const int image = TframTaskManager::StatusImageIndex(status);
                if (image < 0 || !m_images)
                    return QVariant();
                const QPixmap picture = m_images(image);
                return picture.isNull() ? QVariant() : QVariant(picture);
            }
            case Qt::ToolTipRole: return TframTaskManager::StatusText(status);
            // Left to the base model, the status value could be drawn beside the picture.
            case Qt::DisplayRole: return QVariant();
            default: break;
            }
        }
        if (role == Qt::ToolTipRole)
            return pv::DataTableModel::data(index, Qt::DisplayRole);
        // Still reached for the status column, because the switch above leaves this role to its
        // default branch.
        if (role == Qt::TextAlignmentRole && index.column() == colStatus)
            return int(Qt::AlignCenter);
        return pv::DataTableModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_captions.size())
            return m_captions.at(section);
        return pv::DataTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return pv::DataTableModel::flags(index) & ~Qt::ItemIsEditable;
    }

private:
    TframTaskManager::ImageSource m_images;
    QStringList m_captions;
};

} // namespace

QString TframTaskManager::StatusText(int status)
{
    // Indexed by status code, so the order is fixed: 2 is Fail, 5 is Scheduled. A new status needs
    // an entry here and in the picture table, and a higher upper bound in both methods.
    static const char* const texts[] = {"None",    "In Progress", "Fail",     "Success",          "Pending",        "Scheduled",
                                        "Aborted", "Aborting",    "Ping In Progress", "Ping Completed", "Canceled"};
    return status >= 0 && status <= 10 ? QString::fromLatin1(texts[status]) : QString();
}

int TframTaskManager::StatusImageIndex(int status)
{
    // Some states share a picture: 1 and 8 use 53, 3 and 9 use 79, 6 and 10 use 99.
    static const int images[] = {-1, 53, 80, 79, 88, 98, 99, 145, 53, 79, 99};
    return status >= 0 && status <= 10 ? images[status] : -1;
}

TframTaskManager::TframTaskManager(QWidget* owner, TdmQeTaskTaskMaintenance& jobs, ImageSource images)
    : QWidget(owner), m_jobs(jobs)
{
    setObjectName(QStringLiteral("framTaskManager"));
    // Taken first because the grid model below is built over this controller's view.
    m_controller = m_jobs.CreateDisplayController();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cxgArticleList = new QTableView(this);
    cxgArticleList->setObjectName(QStringLiteral("cxgArticleList"));
    layout->addWidget(cxgArticleList);
    cxgdbbtblTaskManager = new TaskGridModel(m_controller->View(), std::move(images), this);
    cxgdbbtblTaskManager->setObjectName(QStringLiteral("cxgdbbtblTaskManager"));
    cxgArticleList->setModel(cxgdbbtblTaskManager);

    cxgArticleList->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxgArticleList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxgArticleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxgArticleList->setShowGrid(false);
    cxgArticleList->setWordWrap(false);
    cxgArticleList->setSortingEnabled(false);
    cxgArticleList->verticalHeader()->hide();
    cxgArticleList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    cxgArticleList->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    QHeaderView* header = cxgArticleList->horizontalHeader();
    header->setHighlightSections(false);
    // A resize mode for a single column needs that column to exist in the header, so this has to
    // come after setModel.
    header->setSectionResizeMode(colStatus, QHeaderView::Fixed);
    cxgArticleList->setColumnWidth(colStatus, 37);
    cxgArticleList->setColumnWidth(colDescription, 238);
    cxgArticleList->setColumnWidth(colTarget, 168);
    cxgArticleList->setColumnWidth(colStartTime, 130);
    // The description takes what the width leaves.
    header->setSectionResizeMode(colDescription, QHeaderView::Stretch);
    cxgArticleList->setColumnHidden(colReferenceId, true);
    cxgArticleList->setColumnHidden(colType, true);
    // A table view gets its mouse events through the viewport, so a filter on the view itself
    // would miss them.
    cxgArticleList->viewport()->installEventFilter(this);

    // The owner's handler is looked up at each call, so it can be set or replaced after
    // construction.
    m_controller->OnRecordCountChanged = [this](int count) {
        if (OnRecordCountChanged)
            OnRecordCountChanged(this, count);
    };
}

TframTaskManager::~TframTaskManager()
{
    // The grid is a child widget and lives on until the QWidget destructor, so the filter and the
    // callback are detached before the teardown can reach this object through them.
    cxgArticleList->viewport()->removeEventFilter(this);
    m_controller->OnRecordCountChanged = nullptr;
    // The model listens to the controller's view: it goes first.
    cxgArticleList->setModel(nullptr);
    // Deleted by hand because, as a child object, it would otherwise outlive the controller freed
    // below and keep referring to its view.
    delete cxgdbbtblTaskManager;
    cxgdbbtblTaskManager = nullptr;
    m_jobs.FreeDisplayController(m_controller);
}

void TframTaskManager::SetDisplayMode(std::uint8_t mode)
{
    m_mode = mode;
    m_controller->SetDisplayMode(mode);
}

void TframTaskManager::CancelAllTasks()
{
    m_controller->CancelByStatus(0);
}

void TframTaskManager::CancelInProgressTasks()
{
    m_controller->CancelInProgress();
}

void TframTaskManager::CancelScheduledTasks()
{
    m_controller->CancelScheduled();
}

QList<int> TframTaskManager::SelectedRows() const
{
    QList<int> rows;
    if (!cxgArticleList->selectionModel())
        return rows;
    for (const QModelIndex& index : cxgArticleList->selectionModel()->selectedRows())
        rows << index.row();
    return rows;
}

QList<std::int32_t> TframTaskManager::SelectedJobIds() const
{
    QList<std::int32_t> ids;
    const pv::DataTable& table = m_controller->View().table();
    const int idField = table.fieldIndex(QStringLiteral("PQZJNJ_ID"));
    // A grid row number is only a position; the model translates it to the row id the table is
    // read by.
    for (int row : SelectedRows())
        ids << std::int32_t(table.value(cxgdbbtblTaskManager->rowId(row), idField).toInt());
    return ids;
}

void TframTaskManager::CancelSelectedTasks()
{
    pv::HourglassCursor hourglass;
    m_controller->RequestCancel(SelectedJobIds());
}

void TframTaskManager::ResumeAllTasks()
{
    m_controller->ResumeByStatus(0);
}

void TframTaskManager::ResumeSelectedTasks()
{
    const QList<std::int32_t> ids = SelectedJobIds();
    if (!ids.isEmpty())
        m_controller->RequestResume(ids);
}

void TframTaskManager::DeleteSelectedTasks()
{
    pv::HourglassCursor hourglass;
    // A job whose row stayed selected after its removal is not removed twice.
    std::set<std::int32_t> removed;
    // The selection is read again on each pass because a removal can change it. With jobs 5 and 6
    // selected, 5 is deleted and the next read starts with 6. The loop ends when nothing is
    // selected or an already deleted job comes first again.
    for (QList<std::int32_t> ids = SelectedJobIds(); !ids.isEmpty(); ids = SelectedJobIds()) {
        const std::int32_t jobId = ids.first();
        if (!removed.insert(jobId).second)
            break;
        m_jobs.DeleteTask(jobId, true);
    }
}

int TframTaskManager::GetSelectedCount() const
{
    return int(SelectedRows().size());
}

QVariant TframTaskManager::SelectedValue(int index, const QString& field) const
{
    // The index counts within the selection, not the grid: with rows 4 and 9 selected in that
    // order, index 1 reads row 9. Valid values run from 0 to GetSelectedCount() - 1, and others
    // raise.
    const QList<int> rows = SelectedRows();
    if (index < 0 || index >= rows.size())
        throw pv::Exception(pv::Format(QStringLiteral("List index out of bounds (%d)"), index));
    const pv::DataTable& table = m_controller->View().table();
    return table.value(cxgdbbtblTaskManager->rowId(rows.at(index)), table.fieldIndex(field)).toVariant();
}

std::int32_t TframTaskManager::GetSelectedReferenceId(int index) const
{
    return std::int32_t(SelectedValue(index, QStringLiteral("PQZJNJ_REFERENCE_ID")).toLongLong());
}

void TframTaskManager::GetSelectedTaskInfo(int index, TPvJQeTaskTaskInfoRec& rec) const
{
    try {
        const std::int32_t jobId = std::int32_t(SelectedValue(index, QStringLiteral("PQZJNJ_ID")).toLongLong());
        m_jobs.GetTaskByJobId(jobId, rec);
    } catch (pv::Exception& e) {
        // The message is extended in place and the same exception rethrown, so its type is kept. A
        // bad index from SelectedValue gets this prefix too.
        e.setMessage(pv::Format(QStringLiteral("Called from: %s\r\nError Details: %s"), QStringLiteral("UpdateTaskStatus"), e.message()));
        throw;
    }
}

bool TframTaskManager::HasTasks() const
{
    return RecordCount() > 0;
}

int TframTaskManager::RecordCount() const
{
    return m_controller->View().recordCount();
}

// One job of type 106 to 110 is enough for false; types 105 and 111 do not count. An empty
// selection gives true, so callers that need a job must check GetSelectedCount() as well.
bool TframTaskManager::SelectionHasNoCommentTasks() const
{
    const pv::DataTable& table = m_controller->View().table();
    const int typeField = table.fieldIndex(QStringLiteral("PQZJNJ_TYPE"));
    for (int row : SelectedRows()) {
        const qint64 type = table.value(cxgdbbtblTaskManager->rowId(row), typeField).toInt();
        if (type >= 106 && type <= 110)
            return false;
    }
    return true;
}

bool TframTaskManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cxgArticleList->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && OnContextPopup) {
            // The position is relative to the viewport, so a handler that opens a menu has to map
            // it from there.
            const QPoint point = mouse->position().toPoint();
            OnContextPopup(point.x(), point.y());
        }
    }
    // The release is passed on even after the popup handler ran, so the grid still gets to process
    // it.
    return QWidget::eventFilter(watched, event);
}
