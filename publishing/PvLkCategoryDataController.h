#pragma once
// One view onto the user's own article categories: a cursor of its own over the module's rows
// (shared cursor) or over a private copy whose ticks belong to its view alone. Ordered by
// "CategoryType;CategoryName"; a fresh controller hides every kind until its view sets a filter.
#include "editor/PvQjArticleTaskIntf.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace pv {
class DataTable;
class DataCursor;
class DataTreeModel;
struct DataField;
} // namespace pv

// Kinds of the category rows (CategoryType) and the ids of the built-in rows.
namespace PvCategoryKind {
inline constexpr int Root = 0;
inline constexpr int Uncategorized = 1;
inline constexpr int Group = 2;
inline constexpr int User = 3;
inline constexpr int RootId = -1;
inline constexpr int UncategorizedId = -2;
inline constexpr int GroupId = -3;
} // namespace PvCategoryKind

// Names are kept whole (the store's width) in every copy: an entry is saved with its categories'
// names, so a shortened name would come back as another category.
inline constexpr int kPvCategoryNameSize = 254;
// Id, Pid, CategoryName, Selection, CategoryType: the fields of the module's rows and of every copy.
std::vector<pv::DataField> PvCategoryFields();

// A set of the kinds 0 to 3 (bit n: kind n).
class TPvLkCategoryTypes {
public:
    TPvLkCategoryTypes() = default;
    TPvLkCategoryTypes(std::initializer_list<int> kinds)
    {
        for (int k : kinds)
            Include(k);
    }
    static TPvLkCategoryTypes All() { return {0, 1, 2, 3}; }
    void Include(int kind)
    {
        if (kind >= 0 && kind < 4)
            m_bits = static_cast<std::uint8_t>(m_bits | (1u << kind));
    }
    bool Contains(int kind) const { return kind >= 0 && kind < 4 && (m_bits & (1u << kind)) != 0; }
    bool IsEmpty() const { return m_bits == 0; }
    bool operator==(const TPvLkCategoryTypes&) const = default;

private:
    std::uint8_t m_bits = 0;
};

class TPvLkCategoryDataController {
public:
    // source: the module's table (cdsArticleCategory). SharedCursor false: a private copy of its rows.
    TPvLkCategoryDataController(const std::shared_ptr<pv::DataTable>& source, bool SharedCursor);
    ~TPvLkCategoryDataController();
    TPvLkCategoryDataController(const TPvLkCategoryDataController&) = delete;
    TPvLkCategoryDataController& operator=(const TPvLkCategoryDataController&) = delete;

    // Asks the module (OnAddCategory) for the trimmed name; ticks and focuses the row when the id
    // that comes back is positive. The id; 0 when no handler is set.
    int AddCategory(const QString& Name);
    // OnDeleteCategory with the current row's id.
    void DeleteCurrentCategory();

    // Ticks exactly the rows whose ids are listed.
    void SetSelectedCategories(const TPvQjArticleCategoryInfoArray& Categories);
    // Appends (Id, Name) of every ticked row.
    void GetSelectedCategories(TPvQjArticleCategoryInfoArray& Categories);
    void SelectCategory(int Id);
    // Only user categories take a tick.
    void ToggleSelection();

    // Info.Id stays 0 when no row has the id.
    void GetCategoryInfo(int Id, TPvQjArticleCategoryInfoRec& Info);
    int GetCurrentId() const;
    QString GetCurrentName() const;
    int GetCurrentType() const;
    // Falls back to "Uncategorized" when no row has the id.
    void LocateCategory(int Id);

    void SetHiddenTypes(const TPvLkCategoryTypes& Types);
    void SetShowRoot(bool Show);
    void SetShowAllTypes(bool Show);

    void SaveBookmark();
    // The first row when the remembered one is gone.
    void RestoreBookmark();
    void DisableControls();
    void EnableControls();
    void Clear();
    void AppendCategory(int Id, int Pid, bool Selection, int CategoryType, const QString& Name);

    void NotifyChanged()
    {
        if (OnChanged)
            OnChanged();
    }

    // Over the view's rows; views bind to DataSource (made on first use, key "Id", parent "Pid").
    pv::DataCursor& DataSet() const { return *m_dataSet; }
    pv::DataTreeModel* DataSource();
    // The rows this controller reads: the module's table or its own copy.
    const std::shared_ptr<pv::DataTable>& Table() const { return m_table; }

    bool SharedCursor() const { return m_sharedCursor; }
    bool ShowAllTypes() const { return m_showAllTypes; }
    TPvLkCategoryTypes HiddenTypes() const { return m_hiddenTypes; }

    std::function<void(const QString& Name, int CategoryType, int& Id, bool Selection)> OnAddCategory;
    std::function<void(int Id)> OnDeleteCategory;
    std::function<void()> OnChanged;

private:
    static void setSelection(pv::DataCursor& c, bool on);
    void applyFilter(const QString& text, bool filtered);

    std::shared_ptr<pv::DataTable> m_table;
    std::unique_ptr<pv::DataCursor> m_dataSet;
    std::unique_ptr<pv::DataTreeModel> m_dataSource;
    bool m_sharedCursor;
    bool m_showAllTypes = true;
    std::int64_t m_bookmark = 0; // the remembered row's Id; 0 none
    TPvLkCategoryTypes m_hiddenTypes;
};
