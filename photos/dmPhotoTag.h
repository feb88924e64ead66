#pragma once
// The photo tag tree: the root, three built-in photo sets, "My Tags" and the user's tags from the
// photo store, with the per-view controllers over it. Created by the start-up sequence without
// owner, refreshed after sign-in. Main thread only.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvLkTagDataControllerBase.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

// Tag types of the tree.
namespace PvPhotoTagType {
inline constexpr int Root = 0;
inline constexpr int AllPhotos = 5;
inline constexpr int Shared = 8;
inline constexpr int Private = 11;
inline constexpr int MyTags = 14;
inline constexpr int UserTag = 15;
// Masks of ExcludeTagTypes (bit n hides type n).
inline constexpr std::uint16_t kRootAndUserTags = 32769;
inline constexpr std::uint16_t kRootAndSets = 26913;
} // namespace PvPhotoTagType

// Tag names hold at most this many characters.
inline constexpr int kPhotoTagNameWidth = 50;

class TPvLkPhotoTagDataController : public TPvLkTagDataControllerBase {
public:
    // Shared: a cursor over the module's rows; else an own copy with its own ticks.
    TPvLkPhotoTagDataController(const std::shared_ptr<pv::DataTable>& tags, bool shared);

    // The trimmed name as a user tag (ticked when select) and focused; its id, 0 when refused.
    int AddUserTag(const QString& name, bool select);
    bool FocusTag(int id) { return FocusTagId(id); }
    // A user tag by name (letter case aside); any other node by its type.
    bool FocusTagByType(int tagType, const QString& name);
    QString GetFocusedTagName() const { return GetFocusedName(); }
    int GetFocusedTagType() const { return GetFocusedType(); }
    bool GetFocusedSelection() const { return GetFocusedSelected(); }
    void GetSelectedTags(TPvLkTagInfoArray& tags);
    void SetSelectedTags(const TPvLkTagInfoArray& tags);
    void ExcludeTagTypes(std::uint16_t mask);
    void ShowAllTags(bool flag) { SetShowAll(flag); }
    void NotifyChanged();
    // The module's update bracket: the focused tag is remembered and found again at the end (the
    // first row when it went).
    void BeginUpdate();
    void EndUpdate();

    pv::DataCursor& DataSource() const { return View(); }

private:
    int m_rememberedId = 0;
};

class TdmPhotoTag {
public:
    TdmPhotoTag();
    ~TdmPhotoTag();
    TdmPhotoTag(const TdmPhotoTag&) = delete;
    TdmPhotoTag& operator=(const TdmPhotoTag&) = delete;

    // The module owns the controller until RemoveController.
    TPvLkPhotoTagDataController* NewController(bool share);
    void RemoveController(TPvLkPhotoTagDataController* controller);
    void RefreshTags();
    // Only user tags (15); an existing name (letter case aside) gives its id; id 0 when refused.
    void AddTag(const QString& name, int tagType, int& id, bool selected);
    void DeleteTag(int tagType, const QString& name);
    bool HasTag(int id) const;
    // 0 when none.
    int FindUserTagId(const QString& name) const;

    std::shared_ptr<pv::DataTable> cdsPhotoTagTable;
    std::unique_ptr<pv::DataCursor> cdsPhotoTag;
    std::unique_ptr<pv::DataCursor> cdsPhotoTagProcess;

    // The store the tags live in (the session's photo store when unset).
    pv::IntfPtr<IPvQjDBTaskPhoto> PhotoStore;

private:
    IPvQjDBTaskPhoto* store();
    void BeginUpdate();
    void EndUpdate(bool notify);
    void AddTagRow(int id, int pid, const QString& name, int tagType, bool selection);
    // The module's rows and the own copies of its controllers.
    std::vector<pv::DataTable*> allTables() const;

    std::vector<std::unique_ptr<TPvLkPhotoTagDataController>> m_controllers;
    int m_counter = 0;
};

// Set while the object exists.
extern TdmPhotoTag* dmPhotoTag;
