#pragma once
// A view's cursor over the blog-category tree: its own filter (shown kinds, one blog list), order
// and position, over the module's rows (shared cursor) or over a copy of them (own copy).
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "editor/PvLkBlogPostList.h"
#include "platform/data/DataCursor.h"

#include <QHash>
#include <functional>
#include <memory>

class TPvLkBlogListCategoryDataController {
public:
    // Row kinds of the tree.
    enum Kind : std::int16_t {
        kRoot = 0,
        kDefaultCategories = 1,
        kByBlog = 2,
        kCommunityAccount = 3,
        kCommunityBlogList = 4,
        kAccount = 5,
        kBlogList = 6,
        kPlaceholder = 7,
        kCategory = 8,
    };
    // The mask every new controller starts with: kinds 0, 1, 2, 4, 6 and 8.
    static constexpr std::uint16_t kDefaultMask = 343;

    // Stored ids are unique per table only (a category's may equal an account's or a blog's): the
    // tree links its rows by NodeId and NodePid, which add the table a row comes from to its id.
    static qint64 NodeKey(std::int16_t kind, std::int32_t id);
    // The key of the row a row of that kind hangs under (pid: the parent's id).
    static qint64 ParentKey(std::int16_t kind, std::int32_t pid);

    // source is the module's main cursor: a shared controller clones it (with reset); an own copy takes
    // the rows it shows.
    TPvLkBlogListCategoryDataController(pv::DataCursor& source, bool sharedCursor);
    ~TPvLkBlogListCategoryDataController();
    TPvLkBlogListCategoryDataController(const TPvLkBlogListCategoryDataController&) = delete;
    TPvLkBlogListCategoryDataController& operator=(const TPvLkBlogListCategoryDataController&) = delete;

    pv::DataCursor& DataSet() const { return *m_dataSet; }
    bool SharedCursor() const { return m_shared; }
    std::uint16_t ShownTypes() const { return m_shownTypes; }

    void SetShownTypes(std::uint16_t mask);
    void RestrictToBlogList(std::int32_t blogListId);
    void ToggleSelection();
    void SetCategorySelected(std::int32_t id, bool selected);
    // Ticks (never clears) each element's row: by Id when set, else by server id and blog list, else by
    // blog list and name; exact and case-sensitive.
    void SelectCategories(const TPvQjBlogCategoryArray& categories);
    void GetSelectedCategories(std::int32_t blogListId, TPvQjBlogCategoryArray& categories);
    // The ticked categories of every blog list, in one pass.
    QHash<std::int32_t, TPvQjBlogCategoryArray> SelectedByBlogList() const;
    // The row of that kind and id (a category unless said).
    bool GetCategoryInfo(std::int32_t id, TPvLkBlogListCategoryTreeListRec& rec, std::int16_t kind = kCategory);
    void GetCurrentInfo(TPvLkBlogListCategoryTreeListRec& rec) const;
    bool HasCategories(std::int32_t blogListId) const;
    // Goes to the first blog of the account.
    bool LocateFirstChild(std::int32_t accountId);
    bool Locate(std::int32_t id);

    void SaveCurrent();
    void RestoreCurrent();
    void GotoFirst();
    void Clear();
    void DisableControls();
    void EnableControls();
    // One row of an own copy; the module keeps the copy in step through this.
    void AppendCategory(std::int32_t id, std::int32_t pid, const QString& serverCategoryId, const QString& name,
                        const pv::DataValue& selection, std::int16_t kind, std::int32_t imageIndex, std::int32_t blogListId);
    void NotifyChanged();

    std::function<void(bool isEmpty)> OnChanged;
    std::function<void(const TPvLkBlogListCategoryTreeListRec&)> OnCurrentRowChanged;

private:
    void setSelection(pv::RowId row, bool selected);

    std::shared_ptr<pv::DataTable> m_ownTable;
    std::unique_ptr<pv::DataCursor> m_dataSet;
    bool m_shared = false;
    qint64 m_currentKey = 0;
    bool m_hasCurrent = false;
    std::uint16_t m_shownTypes = 0;
};
