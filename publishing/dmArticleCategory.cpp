/*
 * Holds the category tree as rows linked by Id and Pid in one table, and passes additions and
 * removals on to the private tables of controllers that do not share its cursor. A load empties
 * these tables and fills them again from the article store. A later add or delete goes to the
 * store first and reaches the rows only after the store has taken it. Row changes run between
 * BeginUpdate and EndUpdate, which switch the controls of the main cursor and of the controllers
 * off and on.
 */
#include "publishing/dmArticleCategory.h"

#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataCursor.h"

#include <algorithm>

TdmArticleCategory* dmArticleCategory = nullptr;

namespace {

using pv::DataCursor;
using pv::DataTable;
using pv::DataValue;

const QString kId = QStringLiteral("Id");
const QString kType = QStringLiteral("CategoryType");
const QString kName = QStringLiteral("CategoryName");

// The values carry no field names, so their order has to match PvCategoryFields: Name comes before
// Selected and Kind here, unlike in the parameter list.
std::vector<DataValue> rowOf(int Id, int Pid, bool Selected, int Kind, const QString& Name)
{
    return {DataValue(Id), DataValue(Pid), DataValue(Name), DataValue(Selected), DataValue(Kind)};
}

} // namespace

TdmArticleCategory::TdmArticleCategory()
{
    cdsArticleCategoryTable = DataTable::create(PvCategoryFields());
    cdsArticleCategory = std::make_unique<DataCursor>(cdsArticleCategoryTable);
    cdsArticleCategoryProcess = std::make_unique<DataCursor>(*cdsArticleCategory, true);
}

TdmArticleCategory::~TdmArticleCategory()
{
    // The controllers were built on the table and their handlers capture this, so they go while
    // both still exist.
    m_controllers.clear();
}

IPvQjDBTaskArticle* TdmArticleCategory::store()
{
    // A store set from outside wins. Otherwise the session's store is taken on first use and kept;
    // while there is no database task the result is null and the next call tries again.
    if (!ArticleStore && dmQessikDB && dmQessikDB->DBTask())
        ArticleStore = dmQessikDB->DBTask()->Article();
    return ArticleStore.get();
}

void TdmArticleCategory::LoadCategories()
{
    ++LoadCount;
    SaveBookmarks();
    BeginUpdate();
    // Runs on every way out, an exception from the store included, so the controls never stay
    // disabled. The bookmarks come back before the controls do, so views wake up on the restored
    // row.
    struct Finally {
        TdmArticleCategory* m;
        ~Finally()
        {
            m->RestoreBookmarks();
            m->EndUpdate(true);
        }
    } finally{this};
    cdsArticleCategoryTable->emptyTable();
    // Controllers with a shared cursor look at the table just emptied; the others hold rows of
    // their own that would otherwise appear twice after the refill.
    for (const auto& c : m_controllers)
        if (!c->SharedCursor())
            c->Clear();
    // The "All Categories" node is not made here: AddCategoryNode adds it with the first user
    // category, so an empty store leaves just these two rows.
    AddCategoryNode(PvCategoryKind::RootId, 0, false, PvCategoryKind::Root, QStringLiteral("Jotara"));
    AddCategoryNode(PvCategoryKind::UncategorizedId, PvCategoryKind::RootId, false, PvCategoryKind::Uncategorized,
                    QStringLiteral("Uncategorized"));
    if (IPvQjDBTaskArticle* s = store()) {
        TPvLkArticleViewCategoryArray categories;
        TPvQjExecResultRec result;
        s->GetCategories(categories, result);
        // A failed read shows no message and leaves the two fixed rows.
        if (!result.Failed)
            for (const TPvLkArticleViewCategoryRec& c : categories)
                AddCategoryNode(c.Id, PvCategoryKind::GroupId, false, PvCategoryKind::User, c.Name);
    }
}

TPvLkCategoryDataController* TdmArticleCategory::CreateDataController(bool SharedCursor)
{
    auto c = std::make_unique<TPvLkCategoryDataController>(cdsArticleCategoryTable, SharedCursor);
    // The handlers capture this, so a controller must not be used after the module is gone.
    c->OnAddCategory = [this](const QString& name, int kind, int& id, bool selection) { AddCategory(name, kind, id, selection); };
    c->OnDeleteCategory = [this](int id) { DeleteCategory(id); };
    m_controllers.push_back(std::move(c));
    return m_controllers.back().get();
}

void TdmArticleCategory::UnregisterController(TPvLkCategoryDataController* Controller)
{
    // A pointer that is not in the list, null included, changes nothing.
    m_controllers.erase(std::remove_if(m_controllers.begin(), m_controllers.end(), [&](const auto& c) { return c.get() == Controller; }),
                        m_controllers.end());
}

int TdmArticleCategory::FindUserCategoryId(const QString& Name) const
{
    // The kind is part of the key, so the names of the fixed nodes are not found: "Uncategorized"
    // gives 0 unless the user has a category of that name.
    const auto row = cdsArticleCategoryTable->findRow(QStringLiteral("CategoryName;CategoryType"),
                                                      {DataValue(Name), DataValue(PvCategoryKind::User)}, {true, false});
    return row ? int(cdsArticleCategoryTable->record(*row).asInteger(kId)) : 0;
}

bool TdmArticleCategory::CategoryExists(int Id) const
{
    return cdsArticleCategoryProcess->find(kId, {DataValue(Id)}) >= 0;
}

void TdmArticleCategory::AddCategoryNode(int Id, int Pid, bool Selected, int Kind, const QString& Name)
{
    // Makes the parent before its first child. The inner call passes the kind Group, so it skips
    // this test and the recursion ends after one step.
    if (Kind == PvCategoryKind::User && !CategoryExists(PvCategoryKind::GroupId))
        AddCategoryNode(PvCategoryKind::GroupId, PvCategoryKind::RootId, false, PvCategoryKind::Group, QStringLiteral("All Categories"));
    cdsArticleCategoryTable->insertRow(rowOf(Id, Pid, Selected, Kind, Name));
    for (const auto& c : m_controllers)
        if (!c->SharedCursor())
            c->AppendCategory(Id, Pid, Selected, Kind, Name);
}

void TdmArticleCategory::RemoveCategoryNode(int Id)
{
    const auto removeFrom = [](DataTable& t, int id) {
        if (const auto row = t.findRow(kId, {DataValue(id)}))
            t.deleteRow(*row);
    };
    // An unknown Id must not reach the group check below.
    if (!cdsArticleCategoryTable->findRow(kId, {DataValue(Id)}))
        return;
    removeFrom(*cdsArticleCategoryTable, Id);
    for (const auto& c : m_controllers)
        if (!c->SharedCursor())
            removeFrom(*c->Table(), Id);
    // The group node stays while a user category is left. With categories 7 and 9, removing 7
    // stops here; removing 9 goes on and takes the group away too.
    if (cdsArticleCategoryTable->findRow(kType, {DataValue(PvCategoryKind::User)}))
        return;
    removeFrom(*cdsArticleCategoryTable, PvCategoryKind::GroupId);
    for (const auto& c : m_controllers)
        if (!c->SharedCursor())
            removeFrom(*c->Table(), PvCategoryKind::GroupId);
}

void TdmArticleCategory::AddCategory(const QString& Name, int CategoryType, int& Id, bool Selection)
{
    // For other kinds Id keeps the value the caller passed in.
    if (CategoryType != PvCategoryKind::User)
        return;
    Id = FindUserCategoryId(Name);
    if (Id != 0)
        return;
    // Without a store the method ends with Id 0, as after a refused add.
    IPvQjDBTaskArticle* s = store();
    if (!s)
        return;
    TPvLkArticleViewCategoryRec category;
    category.Name = Name;
    TPvQjExecResultRec result;
    const int stored = s->AddCategory(category, result);
    if (result.Failed || stored <= 0) {
        // A refused add leaves no row behind.
        ShowInfoMessage(result.Message.isEmpty() ? QStringLiteral("The category \"%1\" cannot be stored.").arg(Name) : result.Message);
        return;
    }
    Id = stored;
    // The store may know the name already (added elsewhere since the last load).
    if (CategoryExists(Id))
        return;
    BeginUpdate();
    AddCategoryNode(Id, PvCategoryKind::GroupId, Selection, PvCategoryKind::User, Name);
    EndUpdate(true);
}

void TdmArticleCategory::DeleteCategory(int Id)
{
    IPvQjDBTaskArticle* s = store();
    if (!s)
        return;
    TPvQjExecResultRec result;
    const bool deleted = s->DeleteCategory(Id, result);
    if (!deleted || result.Failed) {
        ShowInfoMessage(result.Message.isEmpty() ? QStringLiteral("The category cannot be deleted.") : result.Message);
        return;
    }
    BeginUpdate();
    RemoveCategoryNode(Id);
    // With false the controls come back on, but the controllers get no NotifyChanged call.
    EndUpdate(false);
}

void TdmArticleCategory::BeginUpdate()
{
    cdsArticleCategory->disableControls();
    for (const auto& c : m_controllers)
        c->DisableControls();
}

void TdmArticleCategory::EndUpdate(bool Notify)
{
    cdsArticleCategory->enableControls();
    for (const auto& c : m_controllers) {
        c->EnableControls();
        if (Notify)
            c->NotifyChanged();
    }
}

void TdmArticleCategory::SaveBookmarks()
{
    // 0 stands for no position; RestoreBookmarks then goes to the first row, as it does when the
    // saved category has disappeared in the reload.
    m_bookmark = cdsArticleCategory->isEmpty() ? 0 : cdsArticleCategory->asInteger(kId);
    for (const auto& c : m_controllers)
        c->SaveBookmark();
}

void TdmArticleCategory::RestoreBookmarks()
{
    if (m_bookmark == 0 || !cdsArticleCategory->locate(kId, DataValue(m_bookmark)))
        cdsArticleCategory->first();
    for (const auto& c : m_controllers)
        c->RestoreBookmark();
}
