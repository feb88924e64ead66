#pragma once
// The pages of one blog list as a tree (parent pages above their children), with the main-page row
// that stands for no parent first. Used to choose a page's parent.
#include <QWidget>
#include <cstdint>
#include <memory>

class QAbstractItemModel;
class QTreeView;
class TdmBlogPost;
struct TPvJPageInfoRec;
namespace pv {
class DataTreeModel;
}

class TframPages : public QWidget {
public:
    explicit TframPages(QWidget* owner = nullptr);
    ~TframPages() override;

    // Bits of SetVisibleColumns.
    enum Column { colTitle, colPageOrder, colPublicationTime, colBlog, colPublished, colDraft, colType, colCount };

    // Every page of the blog list, published or not, under the main-page row; the first row focused.
    void LoadPages(std::int32_t blogListId);
    bool LocatePage(std::int64_t postPropertyId);
    void GetCurrentPageInfo(TPvJPageInfoRec& info) const;
    void SetVisibleColumns(int bits);
    int VisibleColumns() const { return m_visible; }
    void SetShowBorder(bool show);
    void SetFocusToList();
    TdmBlogPost& Data() const { return *m_data; }

    QTreeView* cxdbtlPages = nullptr;

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void bindModel();
    void syncCursor();

    std::unique_ptr<TdmBlogPost> m_data;
    std::unique_ptr<QAbstractItemModel> m_model;
    int m_visible = 61;
};
