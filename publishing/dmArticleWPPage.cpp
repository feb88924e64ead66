/*
 * Keeps the page settings of one article as a three-level tree in a flat table: account rows, blog
 * lists below them, and below each blog list its parent page, template and page order. Rows are
 * linked by Id and Pid and shown through a tree model on the main cursor, while changes and
 * searches use a second cursor or the table itself. SetArticle fills the tree from the stored
 * posts that are pages, SetPageProperties adds or updates one blog list, and the Get methods turn
 * rows back into records. The current row of the main cursor decides which blog list
 * GetCurrentBlogListId and IsPagePublished answer for.
 */
#include "publishing/dmArticleWPPage.h"

#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmMyArticle.h"
#include "core/db/dmQessikDB.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

namespace {

using pv::DataField;
using pv::DataRecord;
using pv::DataValue;
using pv::FieldType;

constexpr int kPropertyImage = 95;

// Row ids come from one counter for the life of the program, shared by every tree.
int NextNodeId()
{
    static int last = 0;
    // The first id is 1, which leaves 0 free as the Pid of top rows and as findRow's answer for no
    // row.
    return ++last;
}

// The fallback texts serve the display alone. PageValue stays empty in the table, so
// GetPageProperties does not return "Main Page (no parent)" as if it were a page title.
QString shownValue(int kind, const QString& value)
{
    if (!value.isEmpty())
        return value;
    switch (kind) {
    case PvPageRow::ParentPage: return QStringLiteral("Main Page (no parent)");
    case PvPageRow::Template: return QStringLiteral("Default Template");
    case PvPageRow::PageOrder: return QStringLiteral("0");
    default: return value;
    }
}

std::vector<DataField> pageFields()
{
    std::vector<DataField> f{
        {QStringLiteral("Id"), FieldType::Integer},
        {QStringLiteral("Pid"), FieldType::Integer},
        {QStringLiteral("PageTitle"), FieldType::WideString, 254},
        {QStringLiteral("PageValue"), FieldType::WideString, 254},
        {QStringLiteral("PageType"), FieldType::Integer},
    };
    f.push_back(DataField::calculated(QStringLiteral("DisplayTitle"), FieldType::WideString, [](const DataRecord& r) {
        const int kind = int(r.asInteger(QStringLiteral("PageType")));
        const QString title = r.asString(QStringLiteral("PageTitle"));
        // Relies on the account and blog list kinds being numbered below ParentPage; those rows
        // show their bare name. A page order row with the value 3 reads "Page Order:  3".
        if (kind < PvPageRow::ParentPage)
            return DataValue(title);
        // Both texts go into one arg call, so a "%1" inside a page title is left as it is.
        return DataValue(QStringLiteral("%1:  %2").arg(title, shownValue(kind, r.asString(QStringLiteral("PageValue")))));
    }));
    f.push_back({QStringLiteral("ReferenceId"), FieldType::Integer});
    f.push_back({QStringLiteral("ServerId"), FieldType::WideString, 200});
    f.push_back({QStringLiteral("ImageIndex"), FieldType::Integer});
    return f;
}

// Pairs disableControls with enableControls on early returns and exceptions too.
struct ControlsOff {
    pv::DataCursor& c;
    explicit ControlsOff(pv::DataCursor& cursor) : c(cursor) { c.disableControls(); }
    ~ControlsOff() { c.enableControls(); }
};

// The blog-list tree's view of a blog list: its account, names and icons; false when it does not know it.
struct TreeNode {
    int accountId = 0;
    QString accountName;
    int accountIcon = -1;
    QString name;
    int icon = -1;
};

bool treeNodeOf(int blogListId, TreeNode& node)
{
    if (!dmMyArticle)
        return false;
    // Accounts are nodes of the same tree, so their name and icon come from the same calls as
    // those of a blog list. An account id of 0 or less means the blog list is unknown.
    TPvLkBlogListDataController& tree = dmMyArticle->MasterController();
    node.accountId = tree.GetAccountIdOfBlogList(blogListId);
    if (node.accountId <= 0)
        return false;
    node.name = dmMyArticle->GetBlogListName(blogListId);
    node.icon = dmMyArticle->GetBlogListIconIndex(blogListId);
    node.accountName = dmMyArticle->GetBlogListName(node.accountId);
    node.accountIcon = dmMyArticle->GetBlogListIconIndex(node.accountId);
    return true;
}

} // namespace

TdmArticleWPPage::TdmArticleWPPage()
    : cdsArticleWPPageTable(pv::DataTable::create(pageFields())),
      cdsArticleWPPage(std::make_unique<pv::DataCursor>(cdsArticleWPPageTable)),
      cdsArticleWPPageProcess(std::make_unique<pv::DataCursor>(*cdsArticleWPPage, true))
{
    m_model = std::make_unique<pv::DataTreeModel>(*cdsArticleWPPage, QStringList{QStringLiteral("DisplayTitle"), QStringLiteral("PageType")});
}

TdmArticleWPPage::~TdmArticleWPPage()
{
    // The model was built on cdsArticleWPPage, so it goes first.
    m_model.reset();
}

QAbstractItemModel* TdmArticleWPPage::GetDataSource() const
{
    return m_model.get();
}

void TdmArticleWPPage::SetArticle(std::int32_t articleId)
{
    // LoadFromStore reads the id from the member, so it has to be set before the call.
    m_articleId = articleId;
    LoadFromStore();
}

void TdmArticleWPPage::Clear()
{
    cdsArticleWPPageTable->emptyTable();
}

void TdmArticleWPPage::LoadFromStore()
{
    // Emptying comes before the checks, so an article without an id shows an empty tree and not
    // the rows of the article before it. The tree is also empty when the read fails and the
    // exception leaves.
    Clear();
    if (!dmQessikDB || !dmQessikDB->DBTask() || m_articleId <= 0)
        return;
    TPvQjExecResultRec r;
    const QList<TPvQjDBBlogPostRec> posts = dmQessikDB->DBTask()->BlogPost()->LoadPosts(m_articleId, r);
    if (r.Failed)
        throw pv::EDatabaseError(r.Message);
    for (const TPvQjDBBlogPostRec& p : posts) {
        if (!p.IsPage)
            continue;
        SetPageProperties(std::int32_t(p.BlogListId), {std::int32_t(p.ParentRowId), p.ParentServerId, p.ParentTitle}, p.PageOrder,
                          {std::int32_t(p.TemplateRowId), p.TemplateId, p.TemplateDescription, 0});
    }
}

// Takes two integer fields named as "A;B" and gives the Id value of the matching row, not its
// position; 0 when there is none.
int TdmArticleWPPage::findRow(const QString& fields, int a, int b) const
{
    const auto row = cdsArticleWPPageTable->findRow(fields, {DataValue(a), DataValue(b)});
    return row ? int(cdsArticleWPPageTable->record(*row).asInteger(QStringLiteral("Id"))) : 0;
}

// Updates the matching row or appends a new one, and returns its Id so that the caller can use it
// as the Pid of child rows.
int TdmArticleWPPage::SetPageNode(int pid, const QString& title, const QString& value, const QString& serverId, int referenceId,
                                  int imageIndex, int pageType)
{
    pv::DataCursor& c = *cdsArticleWPPageProcess;
    ControlsOff off(c);
    // Account and blog list rows are known by the object they stand for. Property rows are known
    // by their parent and kind, because their ReferenceId is data: when the parent page changes
    // from 12 to 30, the same row is found and updated. Searching by ReferenceId would add a
    // second parent page row.
    const bool found = pageType <= PvPageRow::BlogList
                           ? c.locate(QStringLiteral("ReferenceId;PageType"), {DataValue(referenceId), DataValue(pageType)})
                           : c.locate(QStringLiteral("Pid;PageType"), {DataValue(pid), DataValue(pageType)});
    if (found) {
        // An existing row keeps its Id, Pid and PageType, so its children stay attached.
        c.edit();
    } else {
        c.append();
        c.setValue(QStringLiteral("Id"), NextNodeId());
        c.setValue(QStringLiteral("Pid"), pid);
        c.setValue(QStringLiteral("PageType"), pageType);
    }
    c.setValue(QStringLiteral("PageTitle"), title);
    // A template called "default" in any letter case is stored as "Default Template", and
    // GetPageProperties returns it that way. An empty value stays empty.
    c.setValue(QStringLiteral("PageValue"),
               pageType == PvPageRow::Template && value.toLower() == QLatin1String("default") ? QStringLiteral("Default Template") : value);
    c.setValue(QStringLiteral("ReferenceId"), referenceId);
    c.setValue(QStringLiteral("ServerId"), serverId);
    c.setValue(QStringLiteral("ImageIndex"), imageIndex);
    c.post();
    return int(c.asInteger(QStringLiteral("Id")));
}

void TdmArticleWPPage::SetPageProperties(std::int32_t blogListId, const TPvJPageInfoRec& pageInfo, std::int32_t pageOrder,
                                         const TPvJPageTemplateRec& pageTemplate)
{
    // Parents are made before children, since each level needs the Id of the one above. If the
    // blog list row is there already, its name and icon are not looked up again and just the three
    // property rows change.
    int listRow = findRow(QStringLiteral("ReferenceId;PageType"), blogListId, PvPageRow::BlogList);
    if (listRow == 0) {
        TreeNode node;
        if (!treeNodeOf(blogListId, node))
            return; // a blog list the tree does not know gets no rows
        // Blog lists of the same account share one account row, so it is looked for before one is
        // made.
        int accountRow = findRow(QStringLiteral("ReferenceId;PageType"), node.accountId, PvPageRow::Account);
        if (accountRow == 0)
            accountRow = SetPageNode(0, node.accountName, {}, {}, node.accountId, node.accountIcon, PvPageRow::Account);
        listRow = SetPageNode(accountRow, node.name, {}, {}, blogListId, node.icon, PvPageRow::BlogList);
    }
    SetPageNode(listRow, QStringLiteral("Parent Page"), pageInfo.Title, pageInfo.ServerId, pageInfo.Id, kPropertyImage, PvPageRow::ParentPage);
    SetPageNode(listRow, QStringLiteral("Template"), pageTemplate.Description, pageTemplate.ServerTemplateId, pageTemplate.Id, kPropertyImage,
                PvPageRow::Template);
    // The order is stored as text in PageValue like the other values; GetPageProperties converts
    // it back with toInt.
    SetPageNode(listRow, QStringLiteral("Page Order"), QString::number(pageOrder), {}, 0, kPropertyImage, PvPageRow::PageOrder);
}

void TdmArticleWPPage::SetPagePropertiesRec(const TPvJBlogListPagePropertiesRec& rec)
{
    SetPageProperties(rec.BlogListId, rec.PageInfo, rec.PageOrder, rec.Template);
}

// On false, rec already carries the blog list id but nothing else has changed. When a property row
// is missing, that part of rec keeps what the caller put there.
bool TdmArticleWPPage::GetPageProperties(std::int32_t blogListId, TPvJBlogListPagePropertiesRec& rec) const
{
    rec.BlogListId = blogListId;
    const int listRow = findRow(QStringLiteral("ReferenceId;PageType"), blogListId, PvPageRow::BlogList);
    if (listRow == 0)
        return false;
    const pv::DataTable& t = *cdsArticleWPPageTable;
    auto row = [&](int kind) { return t.findRow(QStringLiteral("Pid;PageType"), {DataValue(listRow), DataValue(kind)}); };
    if (const auto p = row(PvPageRow::ParentPage)) {
        const DataRecord r = t.record(*p);
        rec.PageInfo = {std::int32_t(r.asInteger(QStringLiteral("ReferenceId"))), r.asString(QStringLiteral("ServerId")),
                        r.asString(QStringLiteral("PageValue"))};
    }
    if (const auto p = row(PvPageRow::Template)) {
        const DataRecord r = t.record(*p);
        rec.Template = {std::int32_t(r.asInteger(QStringLiteral("ReferenceId"))), r.asString(QStringLiteral("ServerId")),
                        r.asString(QStringLiteral("PageValue")), 0};
    }
    if (const auto p = row(PvPageRow::PageOrder))
        rec.PageOrder = t.record(*p).asString(QStringLiteral("PageValue")).toInt();
    return true;
}

// Appends to the list without clearing it. It reads the table directly, so no cursor moves and the
// selection in the tree stays.
void TdmArticleWPPage::GetAllPageProperties(TPvJBlogListPagePropertiesArray& list) const
{
    const pv::DataTable& t = *cdsArticleWPPageTable;
    for (const pv::RowId id : t.rowIds()) {
        const DataRecord r = t.record(id);
        if (r.asInteger(QStringLiteral("PageType")) != PvPageRow::BlogList)
            continue;
        TPvJBlogListPagePropertiesRec rec;
        if (GetPageProperties(std::int32_t(r.asInteger(QStringLiteral("ReferenceId"))), rec))
            list.append(rec);
    }
}

void TdmArticleWPPage::RemoveBlogList(std::int32_t blogListId)
{
    pv::DataCursor& c = *cdsArticleWPPageProcess;
    ControlsOff off(c);
    if (!c.locate(QStringLiteral("ReferenceId;PageType"), {DataValue(blogListId), DataValue(PvPageRow::BlogList)}))
        return;
    // Both ids are read before the delete, after which the cursor no longer stands on this row.
    const int listRow = int(c.asInteger(QStringLiteral("Id")));
    const int accountRow = int(c.asInteger(QStringLiteral("Pid")));
    c.deleteRecord();
    // Each pass searches again because the delete has moved the cursor; the loop ends when no
    // child is left.
    while (c.locate(QStringLiteral("Pid"), DataValue(listRow)))
        c.deleteRecord();
    // The account row goes with its last blog list. If the account still has another one, the
    // first locate finds it and the account stays; otherwise the second locate moves to the
    // account row for the delete.
    if (!c.locate(QStringLiteral("Pid"), DataValue(accountRow)) && c.locate(QStringLiteral("Id"), DataValue(accountRow)))
        c.deleteRecord();
}

std::int32_t TdmArticleWPPage::GetCurrentBlogListId() const
{
    const pv::DataCursor& c = *cdsArticleWPPage;
    if (c.isEmpty())
        return 0;
    const int kind = int(c.asInteger(QStringLiteral("PageType")));
    if (kind == PvPageRow::Account)
        return 0;
    if (kind == PvPageRow::BlogList)
        return std::int32_t(c.asInteger(QStringLiteral("ReferenceId")));
    // On a property row the ReferenceId belongs to a page or template, so the blog list id is read
    // from the parent row.
    const auto parent = cdsArticleWPPageTable->findRow(QStringLiteral("Id"), {c.value(QStringLiteral("Pid"))});
    return parent ? std::int32_t(cdsArticleWPPageTable->record(*parent).asInteger(QStringLiteral("ReferenceId"))) : 0;
}

int TdmArticleWPPage::GetCurrentPageType() const
{
    // -1 means there is no current row.
    return cdsArticleWPPage->isEmpty() ? -1 : int(cdsArticleWPPage->asInteger(QStringLiteral("PageType")));
}

bool TdmArticleWPPage::IsEmpty() const
{
    return cdsArticleWPPageTable->isEmpty();
}

// Asks the database on each call about the blog list of the current row; with an account row or an
// empty tree the answer is false without a query. A failed query throws, so it is not mistaken for
// an unpublished page.
bool TdmArticleWPPage::IsPagePublished() const
{
    const std::int32_t blogListId = GetCurrentBlogListId();
    if (blogListId <= 0 || m_articleId <= 0 || !dmQessikDB || !dmQessikDB->DBTask())
        return false;
    TPvQjExecResultRec r;
    TPvLkPostTaskInfoRec info;
    const bool found = dmQessikDB->DBTask()->BlogPost()->GetPostTaskInfo(m_articleId, blogListId, r, info);
    if (r.Failed)
        throw pv::EDatabaseError(r.Message);
    // A post record alone is not enough: the server must have given it an id, and one made of
    // blanks counts as none.
    return found && !info.ServerPostId.trimmed().isEmpty();
}
