#pragma once
// The note tag tree: four built-in entries and the user's tags from the note store, with the
// per-view controllers over it. Created by the start-up sequence without owner. Main thread only.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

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

class TPvLkNoteTagDataController {
public:
    // Shared: a cursor over the module's rows; else an own copy with its own check marks.
    TPvLkNoteTagDataController(const std::shared_ptr<pv::DataTable>& tags, bool shared);
    ~TPvLkNoteTagDataController();
    TPvLkNoteTagDataController(const TPvLkNoteTagDataController&) = delete;
    TPvLkNoteTagDataController& operator=(const TPvLkNoteTagDataController&) = delete;

    // The id of the tag (0 when refused).
    int AddTag(const QString& name, bool select);
    void DeleteFocusedTag();
    QString GetTagName() const;
    int GetTagType() const;
    bool GetSelection() const;
    int GetTagId() const;
    bool LocateTagId(int id);
    bool LocateTag(int tagType, const QString& name);
    bool LocateFirstUserTag();
    void GetSelectedTags(TPvLkTagInfoArray& tags);
    void SetSelectedTags(const TPvLkTagInfoArray& tags);
    void SelectTag(int id);
    void ToggleSelection();
    void SetNameFilter(const QString& text);
    // Bit n (0-15) hides tag type n.
    void SetHiddenTagTypes(std::uint16_t mask);
    void SetShowAll(bool showAll);
    void BeginUpdate();
    void EndUpdate(bool returnToTag);

    bool Shared() const { return m_shared; }
    pv::DataCursor& DataSource() const { return *m_view; }

    std::function<void(const QString& name, int tagType, int& id, bool selection)> OnAddTag;
    std::function<void(int tagType, const QString& name)> OnDeleteTag;
    std::function<void()> OnChanged;

private:
    void applyFilter();

    bool m_shared;
    bool m_showAll = true;
    int m_rememberedId = 0;
    QString m_filterText;
    QString m_nameFilter;
    std::shared_ptr<pv::DataTable> m_table;
    std::unique_ptr<pv::DataCursor> m_view;
    std::unique_ptr<pv::DataCursor> m_lookup;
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
