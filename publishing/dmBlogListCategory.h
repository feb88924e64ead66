#pragma once
// The blog-category tree: every blog account, its blog lists and the categories each blog offers,
// read from the blog-list store, with the views' controllers.
// Created by the start-up sequence without owner, loaded after sign-in.
#include "publishing/PvLkBlogListCategoryDataController.h"

#include <memory>
#include <vector>

class TdmBlogListCategory {
public:
    // Built-in rows.
    static constexpr std::int32_t kRootId = 1000001;
    static constexpr std::int32_t kDefaultCategoriesId = 1000002;
    static constexpr std::int32_t kByBlogId = 1000003;
    static constexpr std::int32_t kPlaceholderBase = 1100000;
    static constexpr std::int32_t kCommunityAccountId = 1;

    TdmBlogListCategory();
    ~TdmBlogListCategory();
    TdmBlogListCategory(const TdmBlogListCategory&) = delete;
    TdmBlogListCategory& operator=(const TdmBlogListCategory&) = delete;

    // Rebuilds the tree from the store; every view's ticks go.
    void LoadCategories();
    // Stores a new category of Category.DBBlogListId and adds its row (Id becomes the stored one);
    // false, nothing changed, when the store refuses (its message in LastError).
    bool AddCategory(TPvQjBlogCategoryRec& category);

    // The module owns its controllers: unregistering one frees it.
    TPvLkBlogListCategoryDataController* CreateDataController(bool sharedCursor);
    void UnregisterController(TPvLkBlogListCategoryDataController* controller);

    // Views whose ticks are not yet kept anywhere else: a reload empties every tick, so each is told
    // before (to keep them) and after (to tick them again). Process-wide, so no view outlives its entry.
    class ReloadListener {
    public:
        virtual ~ReloadListener() = default;
        virtual void BeforeCategoryReload() = 0;
        virtual void AfterCategoryReload() = 0;
    };
    static void AddReloadListener(ReloadListener* listener);
    static void RemoveReloadListener(ReloadListener* listener);

    pv::DataCursor& cdsBlogListCategory() const { return *m_main; }
    pv::DataCursor& cdsBlogListCategoryProcess() const { return *m_process; }
    const std::shared_ptr<pv::DataTable>& Table() const { return m_table; }
    const QString& LastError() const { return m_lastError; }
    // The account's icon; the program fills it from the blog-list data (-1 without).
    static std::function<int(int id)>& AccountIconIndex();

    // How often the data was loaded.
    int LoadCount = 0;

private:
    void BeginUpdate();
    void EndUpdate(bool notify);
    void SaveCurrent();
    void RestoreCurrent();
    void GotoFirst();
    void ClearCategories();
    void AddCategoryNode(std::int32_t id, std::int32_t pid, bool selected, std::int16_t kind, const QString& name,
                         const QString& serverCategoryId, std::int32_t blogListId);
    void AddPlaceholders();
    void SetModuleFilter();
    static std::int32_t ImageIndexOf(std::int16_t kind, std::int32_t id);

    std::shared_ptr<pv::DataTable> m_table;
    std::unique_ptr<pv::DataCursor> m_main;
    std::unique_ptr<pv::DataCursor> m_process;
    std::vector<std::unique_ptr<TPvLkBlogListCategoryDataController>> m_controllers;
    qint64 m_currentKey = 0;
    bool m_hasCurrent = false;
    QString m_lastError;
};

// Set while the object exists.
extern TdmBlogListCategory* dmBlogListCategory;
