/*
 * Keeps the category tree as rows of one in-memory table and passes each added row on to every
 * controller, so the views need not read the store. LoadCategories rebuilds everything: it saves
 * the positions, clears the rows, adds the built-in and stored ones, fills gaps with placeholders,
 * sets the filter and restores the positions. AddCategory stores one category and adds its row
 * through the same AddCategoryNode. Both change rows between BeginUpdate and EndUpdate, which hold
 * back the cursor and the controllers together. Rows are linked by NodeId and NodePid, keys made
 * from the kind and the id.
 */
#include "publishing/dmBlogListCategory.h"

#include "core/db/dmQessikDB.h"

#include <QSet>
#include <algorithm>

TdmBlogListCategory* dmBlogListCategory = nullptr;

using pv::DataField;
using pv::DataValue;
using pv::FieldType;
using Ctl = TPvLkBlogListCategoryDataController;

namespace {

// The order matters: AddCategoryNode appends its values by position, so a field added or moved
// here must be added or moved there too. NodeId and NodePid are 64-bit because they hold the
// combined keys, not bare ids.
std::vector<DataField> moduleFields()
{
    return {DataField(QStringLiteral("Id"), FieldType::Integer),
            DataField(QStringLiteral("Pid"), FieldType::Integer),
            DataField(QStringLiteral("ServerCategoryId"), FieldType::WideString, 100),
            DataField(QStringLiteral("CategoryName"), FieldType::WideString, 100),
            DataField(QStringLiteral("Selection"), FieldType::Boolean),
            DataField(QStringLiteral("CategoryType"), FieldType::Integer),
            DataField(QStringLiteral("ImageIndex"), FieldType::Integer),
            DataField(QStringLiteral("DBBlogListId"), FieldType::Integer),
            DataField(QStringLiteral("AccountSubNodeExists"), FieldType::Boolean),
            DataField(QStringLiteral("NodeId"), FieldType::LargeInt),
            DataField(QStringLiteral("NodePid"), FieldType::LargeInt)};
}

// A function-local static exists from its first use, so views can register before the module
// object is created. The pointers are not owned; a view must remove itself before it goes.
std::vector<TdmBlogListCategory::ReloadListener*>& listeners()
{
    static std::vector<TdmBlogListCategory::ReloadListener*> list;
    return list;
}

// Gives an empty pointer when no database is open, so callers test it before use.
pv::IntfPtr<IPvQjDBTaskBlogList> blogListStore()
{
    if (!dmQessikDB || !dmQessikDB->DBTask())
        return {};
    return dmQessikDB->DBTask()->BlogList();
}

} // namespace

// Returned by reference so that the program can assign the function. It is empty until then.
std::function<int(int)>& TdmBlogListCategory::AccountIconIndex()
{
    static std::function<int(int)> icon;
    return icon;
}

void TdmBlogListCategory::AddReloadListener(ReloadListener* listener)
{
    // A second registration is ignored, so a listener is told once per reload and one removal is
    // enough.
    if (std::find(listeners().begin(), listeners().end(), listener) == listeners().end())
        listeners().push_back(listener);
}

void TdmBlogListCategory::RemoveReloadListener(ReloadListener* listener)
{
    std::erase(listeners(), listener);
}

TdmBlogListCategory::TdmBlogListCategory()
    : m_table(pv::DataTable::create(moduleFields()))
{
    m_table->setLogChanges(false);
    // Each step needs the one before: m_main is built on the table and m_process on m_main.
    m_main = std::make_unique<pv::DataCursor>(m_table);
    m_process = std::make_unique<pv::DataCursor>(*m_main, true);
}

TdmBlogListCategory::~TdmBlogListCategory()
{
    // The controllers were built on *m_main, so they are freed while that cursor still exists.
    m_controllers.clear();
}

// The controller is held by unique_ptr, so the returned address stays valid when the vector grows,
// until it is unregistered or the module goes.
TPvLkBlogListCategoryDataController* TdmBlogListCategory::CreateDataController(bool sharedCursor)
{
    m_controllers.push_back(std::make_unique<Ctl>(*m_main, sharedCursor));
    return m_controllers.back().get();
}

void TdmBlogListCategory::UnregisterController(TPvLkBlogListCategoryDataController* controller)
{
    std::erase_if(m_controllers, [controller](const std::unique_ptr<Ctl>& c) { return c.get() == controller; });
}

// Accounts ask the program's icon function and get -1 while none is set; the other kinds have
// fixed indexes, and an unknown kind gets 0.
std::int32_t TdmBlogListCategory::ImageIndexOf(std::int16_t kind, std::int32_t id)
{
    switch (kind) {
    case Ctl::kRoot: return 102;
    case Ctl::kDefaultCategories: return 48;
    case Ctl::kByBlog: return 151;
    case Ctl::kCommunityAccount:
    case Ctl::kAccount: return AccountIconIndex() ? AccountIconIndex()(id) : -1;
    case Ctl::kCommunityBlogList:
    case Ctl::kBlogList: return 151;
    case Ctl::kPlaceholder:
    case Ctl::kCategory: return 48;
    default: return 0;
    }
}

void TdmBlogListCategory::BeginUpdate()
{
    m_main->disableControls();
    for (const auto& c : m_controllers)
        c->DisableControls();
}

void TdmBlogListCategory::EndUpdate(bool notify)
{
    m_main->enableControls();
    // All controllers are enabled before the first one is notified, so a view that reacts does not
    // meet another still held back.
    for (const auto& c : m_controllers)
        c->EnableControls();
    if (notify)
        for (const auto& c : m_controllers)
            c->NotifyChanged();
}

void TdmBlogListCategory::SaveCurrent()
{
    // The position is kept as a NodeId, because a reload drops the rows and appends new ones. An
    // empty cursor has no key to keep.
    m_hasCurrent = !m_main->isEmpty();
    m_currentKey = m_hasCurrent ? m_main->asInteger(QStringLiteral("NodeId")) : 0;
    for (const auto& c : m_controllers)
        c->SaveCurrent();
}

void TdmBlogListCategory::RestoreCurrent()
{
    // Falls back to the first row when nothing was saved or the row is gone. GotoFirst moves the
    // controllers too, so it has to run before they restore their own positions.
    if (!m_hasCurrent || !m_main->locate(QStringLiteral("NodeId"), DataValue(m_currentKey)))
        GotoFirst();
    for (const auto& c : m_controllers)
        c->RestoreCurrent();
}

void TdmBlogListCategory::GotoFirst()
{
    m_main->first();
    for (const auto& c : m_controllers)
        c->GotoFirst();
}

void TdmBlogListCategory::ClearCategories()
{
    m_table->emptyTable();
    for (const auto& c : m_controllers)
        c->Clear();
}

// Adds one row to the table and the same row to each controller. For a blog list it first marks
// the account as having one, which works only when the account was added earlier; an unmarked
// account stays hidden by the module filter.
void TdmBlogListCategory::AddCategoryNode(std::int32_t id, std::int32_t pid, bool selected, std::int16_t kind, const QString& name,
                                          const QString& serverCategoryId, std::int32_t blogListId)
{
    if (kind == Ctl::kCommunityBlogList || kind == Ctl::kBlogList) {
        // the account has a blog list: it shows
        if (const auto parent = m_table->findRow(QStringLiteral("NodeId"), {DataValue(Ctl::ParentKey(kind, pid))})) {
            // updateRow takes a full set of values, so the whole row is copied and just the flag
            // is changed.
            std::vector<DataValue> values;
            const pv::DataRecord r = m_table->record(*parent);
            for (int f = 0; f < m_table->fieldCount(); ++f)
                values.push_back(r.value(f));
            values[size_t(m_table->fieldIndex(QStringLiteral("AccountSubNodeExists")))] = DataValue(true);
            m_table->updateRow(*parent, std::move(values));
        }
    }
    const std::int32_t image = ImageIndexOf(kind, id);
    // Only categories carry a tick value; for other kinds the field is null and selected is
    // ignored.
    const DataValue selection = kind == Ctl::kCategory ? DataValue(selected) : DataValue();
    // The values follow the field order of moduleFields. AccountSubNodeExists starts as false and
    // is set when a blog list arrives.
    m_table->appendRow({DataValue(id), DataValue(pid), DataValue(serverCategoryId), DataValue(name), selection, DataValue(int(kind)),
                        DataValue(image), DataValue(blogListId), DataValue(false), DataValue(Ctl::NodeKey(kind, id)),
                        DataValue(Ctl::ParentKey(kind, pid))});
    for (const auto& c : m_controllers)
        c->AppendCategory(id, pid, serverCategoryId, name, selection, kind, image, blogListId);
}

// Needs all stored rows in place, since a blog list counts as empty only when no category names
// it. Numbering restarts on each call, so the table must have been cleared since the last one, or
// ids would repeat.
void TdmBlogListCategory::AddPlaceholders()
{
    // blog lists that no category names as its parent, in the order they were added
    QSet<std::int32_t> withCategory;
    std::vector<std::pair<std::int32_t, std::int32_t>> lists; // id, kind
    const int fId = m_table->fieldIndex(QStringLiteral("Id"));
    const int fPid = m_table->fieldIndex(QStringLiteral("Pid"));
    const int fType = m_table->fieldIndex(QStringLiteral("CategoryType"));
    for (const pv::RowId row : m_table->rowIds()) {
        const pv::DataRecord r = m_table->record(row);
        const int kind = int(r.value(fType).toInt());
        if (kind == Ctl::kCategory)
            withCategory.insert(std::int32_t(r.value(fPid).toInt()));
        else if (kind == Ctl::kCommunityBlogList || kind == Ctl::kBlogList)
            lists.emplace_back(std::int32_t(r.value(fId).toInt()), kind);
    }
    std::int32_t n = 0;
    // With lists 5 and 8 and one category under 5, only 8 gets a row: id 1100001 with Pid 8. The
    // next empty list would get 1100002.
    for (const auto& [id, kind] : lists)
        if (!withCategory.contains(id))
            AddCategoryNode(kPlaceholderBase + ++n, id, false, Ctl::kPlaceholder, QStringLiteral(":: Not Available ::"), QString(), 0);
}

void TdmBlogListCategory::SetModuleFilter()
{
    // accounts without any blog list stay hidden
    m_main->setFilter(QStringLiteral("((CategoryType <> %1) and (CategoryType <> %2)) or (((CategoryType = %1) or (CategoryType = %2)) "
                                     "and (AccountSubNodeExists = True))")
                          .arg(int(Ctl::kCommunityAccount))
                          .arg(int(Ctl::kAccount)));
    m_main->setFiltered(true);
    // Sorted by kind first, then by name within the kind.
    m_main->setIndexFieldNames(QStringLiteral("CategoryType;CategoryName"));
}

void TdmBlogListCategory::LoadCategories()
{
    ++LoadCount;
    // open views keep their ticks across the reload
    const std::vector<ReloadListener*> told = listeners();
    // Runs over a copy, since a callback may add or remove listeners and so upset a loop over the
    // live list.
    for (ReloadListener* l : told)
        l->BeforeCategoryReload();
    m_lastError.clear();
    SaveCurrent();
    BeginUpdate();
    // Runs on every way out of the block, also when the store raises, so the controls do not stay
    // disabled. The positions are restored before the controls are enabled, so the views wake up
    // on the right row.
    struct Finally {
        TdmBlogListCategory& m;
        ~Finally()
        {
            m.RestoreCurrent();
            m.EndUpdate(true);
        }
    };
    {
        Finally finally{*this};
        ClearCategories();
        AddCategoryNode(kRootId, 0, false, Ctl::kRoot, QStringLiteral("Parvane Jotara"), QString(), 0);
        AddCategoryNode(kDefaultCategoriesId, kRootId, false, Ctl::kDefaultCategories, QStringLiteral("Default Categories"), QString(), 0);
        AddCategoryNode(kByBlogId, kRootId, false, Ctl::kByBlog, QStringLiteral("By Blog"), QString(), 0);
        if (const pv::IntfPtr<IPvQjDBTaskBlogList> store = blogListStore()) {
            TPvLkBlogListCategoryTreeListArray rows;
            TPvQjExecResultRec r;
            store->GetCategoryTree(rows, r);
            // A failed read does not raise: the message goes to LastError and the tree shows just
            // the built-in rows.
            if (r.Failed) {
                m_lastError = r.Message;
                qWarning("The blog categories could not be read: %s", qPrintable(r.Message));
                rows.clear();
            }
            for (const TPvLkBlogListCategoryTreeListRec& row : rows) {
                // The store gives accounts one kind, and Id 1 is turned into the community account
                // here. Accounts always go under the root with blog list id 0, whatever Pid the
                // row has.
                if (row.CategoryType == Ctl::kAccount) {
                    const bool community = row.Id == kCommunityAccountId;
                    AddCategoryNode(row.Id, kRootId, false, community ? Ctl::kCommunityAccount : Ctl::kAccount, row.Name, row.ServerCategoryId, 0);
                } else if (row.Pid == kCommunityAccountId) {
                    // A row under account 1 becomes a community blog list whatever kind was
                    // stored, so its parent key fits the changed kind of that account.
                    AddCategoryNode(row.Id, kCommunityAccountId, false, Ctl::kCommunityBlogList, row.Name, row.ServerCategoryId, row.DBBlogListId);
                } else {
                    AddCategoryNode(row.Id, row.Pid, false, row.CategoryType, row.Name, row.ServerCategoryId, row.DBBlogListId);
                }
            }
        }
        AddPlaceholders();
        SetModuleFilter();
    }
    // Tells only those that were told before and are still registered. A listener added meanwhile
    // has kept no ticks to set again, and a removed one may no longer exist.
    for (ReloadListener* l : told)
        if (std::find(listeners().begin(), listeners().end(), l) != listeners().end())
            l->AfterCategoryReload();
}

// The caller's record is changed only after the store has accepted the category; on failure it
// stays as it was and LastError holds the reason.
bool TdmBlogListCategory::AddCategory(TPvQjBlogCategoryRec& category)
{
    m_lastError.clear();
    const pv::IntfPtr<IPvQjDBTaskBlogList> store = blogListStore();
    if (!store) {
        m_lastError = QStringLiteral("The database is not open.");
        return false;
    }
    TPvLkSaveBlogListCategoryRec save;
    save.BlogListId = category.DBBlogListId;
    TPvLkSaveCategoryRec c;
    c.Name = category.CategoryName;
    c.CategoryId = category.ServerCategoryId;
    save.Categories.append(c);
    TPvQjExecResultRec r;
    store->SaveCategories(save, r);
    // The store writes its result back into save, so an Id still 0 means nothing was stored even
    // when no failure was reported.
    if (r.Failed || save.Categories.isEmpty() || save.Categories[0].Id == 0) {
        m_lastError = r.Failed ? r.Message : QStringLiteral("The category was not stored.");
        return false;
    }
    const TPvLkSaveCategoryRec& stored = save.Categories[0];
    category.Id = stored.Id;
    category.ServerCategoryId = stored.CategoryId;
    category.CategoryName = stored.Name;
    // a name the blog list already has keeps its one row
    if (m_table->findRow(QStringLiteral("Id;CategoryType"), {DataValue(stored.Id), DataValue(int(Ctl::kCategory))}))
        return true;
    // No position is saved here because no rows are cleared.
    BeginUpdate();
    AddCategoryNode(stored.Id, category.DBBlogListId, false, Ctl::kCategory, stored.Name, stored.CategoryId, category.DBBlogListId);
    EndUpdate(true);
    return true;
}
