#pragma once
// The user's own article categories: the root "Jotara", "Uncategorized", and, while there is at
// least one stored category, "All Categories" over them. Every view attaches through a controller
// the module owns. Created by the start-up sequence without owner, loaded after sign-in. Main
// thread only.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "publishing/PvLkCategoryDataController.h"

#include <QString>
#include <memory>
#include <vector>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

class TdmArticleCategory {
public:
    TdmArticleCategory();
    ~TdmArticleCategory();
    TdmArticleCategory(const TdmArticleCategory&) = delete;
    TdmArticleCategory& operator=(const TdmArticleCategory&) = delete;

    // Rebuilds every row (and every private copy) from the store.
    void LoadCategories();
    // The module owns the controller; views hand it back through UnregisterController.
    TPvLkCategoryDataController* CreateDataController(bool SharedCursor);
    // Frees the controller.
    void UnregisterController(TPvLkCategoryDataController* Controller);
    // The user category of that name, letter case aside; 0 when none.
    int FindUserCategoryId(const QString& Name) const;
    // Controllers' handlers. A name known already (letter case aside) gives its id and stores nothing;
    // a refused store shows the store's message and leaves Id 0.
    void AddCategory(const QString& Name, int CategoryType, int& Id, bool Selection);
    // A refused store delete shows the store's message and keeps the row.
    void DeleteCategory(int Id);
    void BeginUpdate();
    void EndUpdate(bool Notify);
    void SaveBookmarks();
    void RestoreBookmarks();
    bool CategoryExists(int Id) const;

    // How often the rows were loaded.
    int LoadCount = 0;
    std::shared_ptr<pv::DataTable> cdsArticleCategoryTable;
    std::unique_ptr<pv::DataCursor> cdsArticleCategory;
    // Lookups that must not move the main cursor.
    std::unique_ptr<pv::DataCursor> cdsArticleCategoryProcess;

    // The store the categories come from (the session's article store when unset).
    pv::IntfPtr<IPvQjDBTaskArticle> ArticleStore;

private:
    IPvQjDBTaskArticle* store();
    void AddCategoryNode(int Id, int Pid, bool Selected, int Kind, const QString& Name);
    void RemoveCategoryNode(int Id);

    std::vector<std::unique_ptr<TPvLkCategoryDataController>> m_controllers;
    std::int64_t m_bookmark = 0;
};

// Set while the object exists.
extern TdmArticleCategory* dmArticleCategory;
