#pragma once
// The categories of one open entry (one per editor window): its own categories in an
// article-category frame and, per blog list, the categories of its post there in a blog-category
// frame; the ticks move between the frames and the entry's task.
#include "editor/PvQjArticleTaskIntf.h"
#include "platform/data/DataCursor.h"
#include "publishing/dmBlogListCategory.h"

#include <QObject>
#include <QPair>
#include <QPointer>
#include <functional>
#include <memory>

class QWidget;
class TframArticleCategory;
class TframBlogCategories;

class TdmArticleBlogInfoUtils : public QObject, private TdmBlogListCategory::ReloadListener {
public:
    // Server category id and name of one category, as a blog names it.
    using TCategoryPair = QPair<QString, QString>;

    // The frames are made with Owner as parent; the editor window places and binds them.
    explicit TdmArticleBlogInfoUtils(QWidget* Owner);
    ~TdmArticleBlogInfoUtils() override;

    void LoadFromArticle(const pv::IntfPtr<IPvQjArticleTaskUI>& Task);
    void LoadBlogCategorySelections();
    void ApplyBlogCategories(std::int32_t BlogListId);
    void SaveToArticle();
    // The categories a blog answered for the entry's post there; a blog list the entry has no post
    // on gets one.
    void SetBlogListCategories(std::int32_t BlogListId, const QList<TCategoryPair>& Pairs);
    bool AddArticleCategoryWithDialog();
    bool AddBlogCategoryWithDialog();
    void ExpandCategoryTrees();
    void CollapseArticleCategories();
    void RefreshBlogCategories();
    bool IsBlogCategoryListEmpty() const;

    TframArticleCategory* ArticleCategoryFrame() const { return m_articleFrame; }
    TframBlogCategories* BlogCategoryFrame() const { return m_blogFrame; }

    std::function<void(std::int32_t Id, const QString& Name)> OnCategoriesChanged;

private:
    void BeforeCategoryReload() override;
    void AfterCategoryReload() override;
    pv::IntfPtr<IPvQjArticleTaskProperties> Properties() const;
    void ApplyTicks(std::int32_t BlogListId, const TPvQjBlogCategoryArray& ticked);
    // ApplyBlogCategories for every blog list, over one pass of the ticks.
    void ApplyAllBlogCategories();
    // Every blog list the tree knows, so that ticks on a blog the entry has no post on yet count.
    QList<std::int32_t> BlogListIds() const;

    pv::IntfPtr<IPvQjArticleTaskUI> m_task;
    // The frames live in the editor's pages, which may free them first.
    QPointer<TframArticleCategory> m_articleFrame;
    QPointer<TframBlogCategories> m_blogFrame;
    std::shared_ptr<pv::DataTable> m_blogCategories;
    std::unique_ptr<pv::DataCursor> cdsBlogCategories;
    std::unique_ptr<pv::DataCursor> cdsBlogCategoriesClone;
};
