#pragma once
// The page templates of one blog list, the default template first. One per page-properties wizard.
#include "editor/PvLkBlogPostList.h"

#include <cstdint>
#include <memory>

class QAbstractItemModel;
namespace pv {
class DataTable;
class DataCursor;
class DataTableModel;
} // namespace pv

class TdmBlogListPageTemplate {
public:
    TdmBlogListPageTemplate();
    ~TdmBlogListPageTemplate();
    TdmBlogListPageTemplate(const TdmBlogListPageTemplate&) = delete;
    TdmBlogListPageTemplate& operator=(const TdmBlogListPageTemplate&) = delete;

    // The stored templates of the blog list after the default one (nothing more without a database).
    void LoadTemplates(std::int32_t blogListId);
    QAbstractItemModel* GetDataSource() const;
    pv::DataCursor& Cursor() const { return *cdsPageTemplate; }
    // The first template of kind 0; 0 when there is none.
    std::int32_t GetDefaultTemplateId() const;
    void GetCurrentTemplate(TPvJPageTemplateRec& rec) const;
    // Letter case aside.
    bool FindServerTemplate(const QString& serverTemplateId, std::int32_t& id) const;
    void AddTemplate(std::int32_t id, const QString& serverTemplateId, const QString& description, std::int16_t templateType);
    void AddDefaultTemplate();
    void Clear();

    std::shared_ptr<pv::DataTable> cdsPageTemplateTable;
    std::unique_ptr<pv::DataCursor> cdsPageTemplate;
    std::unique_ptr<pv::DataCursor> cdsPageTemplateProcess;

private:
    std::unique_ptr<pv::DataTableModel> m_model;
};
