#pragma once
// The fixed note status tree (all notes, important, not yet published, published) and the
// per-view controllers over it. Created by the start-up sequence without owner. Main thread only.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

// Status types; 1-4 are also the load kinds of the note list.
namespace PvNoteStatusType {
inline constexpr int Root = 0;
inline constexpr int AllNotes = 1;
inline constexpr int Important = 2;
inline constexpr int NotPublished = 3;
inline constexpr int Published = 4;
} // namespace PvNoteStatusType

// A view's own cursor over the status rows, ordered by SequenceIndex.
class TPvQjNoteStatusDataController {
public:
    explicit TPvQjNoteStatusDataController(const std::shared_ptr<pv::DataTable>& table);
    ~TPvQjNoteStatusDataController();
    TPvQjNoteStatusDataController(const TPvQjNoteStatusDataController&) = delete;
    TPvQjNoteStatusDataController& operator=(const TPvQjNoteStatusDataController&) = delete;

    pv::DataCursor& DataSource() const { return *m_cursor; }
    int GetStatusType() const;
    bool LocateStatusType(int statusType);
    // Bit n (0-4) hides status type n.
    void SetHiddenStatusTypes(std::uint16_t mask);

private:
    std::unique_ptr<pv::DataCursor> m_cursor;
};

class TdmNoteStatus {
public:
    TdmNoteStatus();
    ~TdmNoteStatus();
    TdmNoteStatus(const TdmNoteStatus&) = delete;
    TdmNoteStatus& operator=(const TdmNoteStatus&) = delete;

    // The module owns the controller until RemoveController.
    TPvQjNoteStatusDataController* CreateDataController();
    void RemoveController(TPvQjNoteStatusDataController* controller);
    // The new row's id.
    int AddStatus(const QString& name, int statusType, int parentId, int sequenceIndex);
    void BeginUpdate();
    void EndUpdate();
    void RefreshStatuses();

    std::shared_ptr<pv::DataTable> cdsNoteStatusTable;
    std::unique_ptr<pv::DataCursor> cdsNoteStatus;
    std::unique_ptr<pv::DataCursor> cdsNoteStatusProcess;

private:
    std::vector<std::unique_ptr<TPvQjNoteStatusDataController>> m_controllers;
};

// Set while the object exists.
extern TdmNoteStatus* dmNoteStatus;
