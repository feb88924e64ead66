#pragma once
// The page settings of one entry as a small tree: account, blog list, and under each blog list its
// parent page, template and page order. Read from the blog-post store; written back through the
// entry's blog posts when the entry is saved. One per page-properties frame. Main thread only.
#include "editor/PvLkBlogPostList.h"

#include <QList>
#include <cstdint>
#include <memory>

class QAbstractItemModel;
namespace pv {
class DataTable;
class DataCursor;
class DataTreeModel;
} // namespace pv

// The page settings of an entry on one blog list.
struct TPvJBlogListPagePropertiesRec {
    std::int32_t BlogListId = 0;
    TPvJPageInfoRec PageInfo;
    TPvJPageTemplateRec Template;
    std::int32_t PageOrder = 0;
};
using TPvJBlogListPagePropertiesArray = QList<TPvJBlogListPagePropertiesRec>;

// Row kinds of the tree.
namespace PvPageRow {
inline constexpr int Account = 0;
inline constexpr int BlogList = 1;
inline constexpr int ParentPage = 2;
inline constexpr int Template = 3;
inline constexpr int PageOrder = 4;
} // namespace PvPageRow

class TdmArticleWPPage {
public:
    TdmArticleWPPage();
    ~TdmArticleWPPage();
    TdmArticleWPPage(const TdmArticleWPPage&) = delete;
    TdmArticleWPPage& operator=(const TdmArticleWPPage&) = delete;

    // Remembers the entry and reads its stored pages (nothing without a database).
    void SetArticle(std::int32_t articleId);
    void LoadFromStore();
    void Clear();

    void SetPageProperties(std::int32_t blogListId, const TPvJPageInfoRec& pageInfo, std::int32_t pageOrder,
                           const TPvJPageTemplateRec& pageTemplate);
    void SetPagePropertiesRec(const TPvJBlogListPagePropertiesRec& rec);
    bool GetPageProperties(std::int32_t blogListId, TPvJBlogListPagePropertiesRec& rec) const;
    void GetAllPageProperties(TPvJBlogListPagePropertiesArray& list) const;
    void RemoveBlogList(std::int32_t blogListId);
    // Whether the current row's blog list already has the page on the blog.
    bool IsPagePublished() const;
    std::int32_t GetCurrentBlogListId() const;
    int GetCurrentPageType() const;
    bool IsEmpty() const;

    std::int32_t ArticleId() const { return m_articleId; }
    QAbstractItemModel* GetDataSource() const;
    pv::DataCursor& Cursor() const { return *cdsArticleWPPage; }

    std::shared_ptr<pv::DataTable> cdsArticleWPPageTable;
    std::unique_ptr<pv::DataCursor> cdsArticleWPPage;
    std::unique_ptr<pv::DataCursor> cdsArticleWPPageProcess;

private:
    int SetPageNode(int pid, const QString& title, const QString& value, const QString& serverId, int referenceId, int imageIndex,
                    int pageType);
    int findRow(const QString& fields, int a, int b) const;

    std::int32_t m_articleId = 0;
    std::unique_ptr<pv::DataTreeModel> m_model;
};
