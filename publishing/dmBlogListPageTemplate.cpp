/*
 * Keeps the page templates of one blog list in an in-memory table, seen through a sorted cursor
 * and a Qt model built on that cursor. The default row has type 0 and stored rows type 1, so
 * sorting by type puts the default first. LoadTemplates reads the store before it touches the
 * table, so a failed read leaves the earlier rows in place. GetCurrentTemplate follows the cursor,
 * while the other two lookups search the table itself.
 */
#include "publishing/dmBlogListPageTemplate.h"

#include "core/db/dmQessikDB.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

// Must stay lower case, as LoadTemplates compares it with lowered ids.
const QString kDefault = QStringLiteral("default");

} // namespace

TdmBlogListPageTemplate::TdmBlogListPageTemplate()
    : cdsPageTemplateTable(pv::DataTable::create({{QStringLiteral("Id"), FieldType::Integer},
                                                  {QStringLiteral("ServerTemplateId"), FieldType::WideString, 100},
                                                  {QStringLiteral("Description"), FieldType::WideString, 200},
                                                  {QStringLiteral("TemplateType"), FieldType::Integer}})),
      cdsPageTemplate(std::make_unique<pv::DataCursor>(cdsPageTemplateTable)),
      cdsPageTemplateProcess(std::make_unique<pv::DataCursor>(*cdsPageTemplate, true))
{
    cdsPageTemplate->setIndexFieldNames(QStringLiteral("TemplateType;Description"));
    m_model = std::make_unique<pv::DataTableModel>(*cdsPageTemplate, QStringList{QStringLiteral("Description")});
    // The default can be chosen even before the first load.
    AddDefaultTemplate();
}

TdmBlogListPageTemplate::~TdmBlogListPageTemplate()
{
    // The model was built on the cursor, so it goes first.
    m_model.reset();
}

// The model stays owned by this object; the pointer must not be used after it is gone.
QAbstractItemModel* TdmBlogListPageTemplate::GetDataSource() const
{
    return m_model.get();
}

void TdmBlogListPageTemplate::Clear()
{
    cdsPageTemplateTable->emptyTable();
}

void TdmBlogListPageTemplate::AddTemplate(std::int32_t id, const QString& serverTemplateId, const QString& description,
                                          std::int16_t templateType)
{
    // The values follow the field order given in the constructor.
    cdsPageTemplateTable->insertRow({DataValue(id), DataValue(serverTemplateId), DataValue(description), DataValue(int(templateType))});
}

void TdmBlogListPageTemplate::AddDefaultTemplate()
{
    AddTemplate(-1, kDefault, QStringLiteral("Default Template"), 0);
}

void TdmBlogListPageTemplate::LoadTemplates(std::int32_t blogListId)
{
    TPvQjDBPageTemplateArray stored;
    if (dmQessikDB && dmQessikDB->DBTask()) {
        TPvQjExecResultRec r;
        stored = dmQessikDB->DBTask()->BlogList()->GetPageTemplates(blogListId, r);
        if (r.Failed)
            throw pv::EDatabaseError(r.Message);
    }
    cdsPageTemplate->disableControls();
    // Enables the controls on every way out, also when adding a row raises. On the normal path
    // this comes after first(), so the views wake up on the default row.
    struct On {
        pv::DataCursor& c;
        ~On() { c.enableControls(); }
    } on{*cdsPageTemplate};
    Clear();
    AddDefaultTemplate();
    // A stored template whose id is "default" in any letter case is skipped, because that row was
    // just added: "Default" is lowered and dropped.
    for (const TPvQjDBPageTemplateRec& t : stored)
        if (t.ServerTemplateId.toLower() != kDefault)
            AddTemplate(std::int32_t(t.Id), t.ServerTemplateId, t.Description, 1);
    cdsPageTemplate->first();
}

// Normally gives -1, the id of the built-in row; 0 comes back only when no row has type 0, as
// after Clear.
std::int32_t TdmBlogListPageTemplate::GetDefaultTemplateId() const
{
    const auto row = cdsPageTemplateTable->findRow(QStringLiteral("TemplateType"), {DataValue(0)});
    return row ? std::int32_t(cdsPageTemplateTable->record(*row).asInteger(QStringLiteral("Id"))) : 0;
}

void TdmBlogListPageTemplate::GetCurrentTemplate(TPvJPageTemplateRec& rec) const
{
    // Reset first, so an empty cursor gives a blank record and not the caller's old values.
    rec = {};
    const pv::DataCursor& c = *cdsPageTemplate;
    if (c.isEmpty())
        return;
    rec.Id = std::int32_t(c.asInteger(QStringLiteral("Id")));
    rec.ServerTemplateId = c.asString(QStringLiteral("ServerTemplateId"));
    rec.Description = c.asString(QStringLiteral("Description"));
    rec.TemplateType = std::int16_t(c.asInteger(QStringLiteral("TemplateType")));
}

// When nothing matches, id keeps the caller's value, so the result has to be checked first.
bool TdmBlogListPageTemplate::FindServerTemplate(const QString& serverTemplateId, std::int32_t& id) const
{
    pv::LocateOptions options;
    options.caseInsensitive = true;
    const auto row = cdsPageTemplateTable->findRow(QStringLiteral("ServerTemplateId"), {DataValue(serverTemplateId)}, options);
    if (!row)
        return false;
    id = std::int32_t(cdsPageTemplateTable->record(*row).asInteger(QStringLiteral("Id")));
    return true;
}
