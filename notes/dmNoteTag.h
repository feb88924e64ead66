#pragma once
// The note tag tree: four built-in entries and the user's tags from the note store, with the
// per-view controllers over it. Created by the start-up sequence without owner. Main thread only.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvLkTagDataControllerBase.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

// Tag types of the tree.
namespace PvNoteTagType {
inline constexpr int Root = 0;
inline constexpr int Important = 1;
inline constexpr int NotPublished = 5;
inline constexpr int Published = 7;
inline constexpr int AllNotes = 10;
inline constexpr int Untagged = 12;
inline constexpr int MyTags = 14;
inline constexpr int UserTag = 15;
} // namespace PvNoteTagType

class TPvLkNoteTagDataController : public TPvLkTagDataControllerBase {
public:
    // Shared: a cursor over the module's rows; else an own copy with its own check marks.
    TPvLkNoteTagDataController(const std::shared_ptr<pv::DataTable>& tags, bool shared);

    // The id of the tag (0 when refused).
    int AddTag(const QString& name, bool select);
    QString GetTagName() const { return GetFocusedName(); }
    int GetTagType() const { return GetFocusedType(); }
    bool GetSelection() const { return GetFocusedSelected(); }
    int GetTagId() const { return GetFocusedId(); }
    bool LocateTagId(int id) { return FocusTagId(id); }
    // A user tag by name (letter case aside); any other node by its type.
    bool LocateTag(int tagType, const QString& name);
    bool LocateFirstUserTag();
    void GetSelectedTags(TPvLkTagInfoArray& tags);
    void SetSelectedTags(const TPvLkTagInfoArray& tags);
    void ToggleSelection() { ToggleFocusedSelection(); }
    // Bit n (0-15) hides tag type n.
    void SetHiddenTagTypes(std::uint16_t mask) { SetExcludedTypes(mask); }
    // Remembers the focused tag for EndUpdate.
    void BeginUpdate();
    void EndUpdate(bool returnToTag);

    pv::DataCursor& DataSource() const { return View(); }

private:
    int m_rememberedId = 0;
};

class TdmNoteTag {
public:
    TdmNoteTag();
    ~TdmNoteTag();
    TdmNoteTag(const TdmNoteTag&) = delete;
    TdmNoteTag& operator=(const TdmNoteTag&) = delete;

    // The module owns the controller until RemoveController.
    TPvLkNoteTagDataController* CreateDataController(bool shared);
    void RemoveController(TPvLkNoteTagDataController* controller);
    void RefreshTags();
    bool TagIdExists(int id) const;
    // The id of the user tag of that name (letter case aside), else 0.
    int FindUserTag(const QString& name) const;
    // Answers of the controllers. A refusal of the store shows its reason and changes nothing.
    void AddTag(const QString& name, int tagType, int& id, bool selection);
    void DeleteTag(int tagType, const QString& name);

    std::shared_ptr<pv::DataTable> cdsNoteTagTable;
    std::unique_ptr<pv::DataCursor> cdsNoteTag;
    std::unique_ptr<pv::DataCursor> cdsNoteTagProcess;

    // The store the tags live in (the session's note store when unset).
    pv::IntfPtr<IPvQjDBTaskNote> NoteStore;

private:
    IPvQjDBTaskNote* store();
    void BeginUpdate();
    void EndUpdate(bool changed);
    void AddTagRow(int id, int pid, const QString& name, int tagType, bool selection);
    // The module's table and the own copies of its controllers.
    std::vector<pv::DataTable*> allTables() const;

    int m_counter = 0;
    std::vector<std::unique_ptr<TPvLkNoteTagDataController>> m_controllers;
};

// Set while the object exists.
extern TdmNoteTag* dmNoteTag;
