#pragma once
// The article tag tree that every tag picker shows, and the per-view controllers over it.
// Created by the start-up sequence without owner, loaded after sign-in. Main thread only.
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

// A fixed node of the tree.
struct TPvJArticleTagRec {
    int Id;
    const char* Name;
    std::uint8_t TagType;
    int SortControl;
};

// Node kinds of the tree.
namespace PvTagKind {
inline constexpr int Root = 0;
inline constexpr int Untagged = 12;
inline constexpr int Group = 14;
inline constexpr int Tag = 15;
} // namespace PvTagKind

class TPvLkTagDataController : public TPvLkTagDataControllerBase {
public:
    // Shared: a cursor over the module's rows; else a copy of its own with private selections.
    TPvLkTagDataController(const std::shared_ptr<pv::DataTable>& DataSet, bool Shared);

    int AddTag(const QString& Name, bool Select);
    bool FocusTag(int TagType, const QString& Name);
    // The ticked tags the view shows.
    void GetSelectedTags(TPvLkTagInfoArray& Tags);
    // Ticks exactly these names, letter case aside.
    void SetSelectedTags(const TPvLkTagInfoArray& Tags);
    void PostEdit();
};

class TdmArticleTag {
public:
    TdmArticleTag();
    ~TdmArticleTag();
    TdmArticleTag(const TdmArticleTag&) = delete;
    TdmArticleTag& operator=(const TdmArticleTag&) = delete;

    void LoadTagTree();
    TPvLkTagDataController* CreateController(bool Shared);
    void UnregisterController(TPvLkTagDataController* Controller);
    int FindTagId(const QString& Name) const;
    bool HasNode(int Id) const;
    void AddTag(const QString& Name, int TagType, int& Id, bool Select);
    void DeleteTag(int TagType, const QString& Name);
    // Adds the store's tags the tree lacks (added elsewhere, e.g. by the editor), without a reload.
    void AddStoredTags();
    void BeginUpdate();
    void EndUpdate(bool Notify);

    // How often the tree was loaded.
    int LoadCount = 0;
    int Count = 0;
    bool Loaded = false;
    std::shared_ptr<pv::DataTable> cdsArticleTagTable;
    std::unique_ptr<pv::DataCursor> cdsArticleTag;
    std::unique_ptr<pv::DataCursor> cdsArticleTagProcess;

    // The store the tags come from (the session's article store when unset).
    pv::IntfPtr<IPvQjDBTaskArticle> ArticleStore;

private:
    IPvQjDBTaskArticle* store();
    void AddTagNode(int Id, int Pid, bool Selected, int TagType, const QString& Name, int SortControl);
    void RemoveTagNode(int TagType, const QString& Name);

    std::vector<std::unique_ptr<TPvLkTagDataController>> m_controllers;
};

// Set while the object exists.
extern TdmArticleTag* dmArticleTag;
