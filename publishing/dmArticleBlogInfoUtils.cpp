/*
 * Carries the category ticks of one entry between its task properties and two tree frames, one for
 * the user's own categories and one for the blogs' categories. LoadFromArticle remembers the task
 * and ticks both frames; SaveToArticle writes the ticks back, blog categories to the post of each
 * blog list and the user's own to the entry itself. The reload callbacks make the same trip for
 * the blog ticks, so they outlive a rebuild of the tree. With no task Properties() is empty and
 * the load and save steps leave the entry alone. RefreshBlogCategories fills a separate table with
 * its own cursors.
 */
#include "publishing/dmArticleBlogInfoUtils.h"

#include "article_library/dmMyArticle.h"
#include "core/db/dmQessikDB.h"
#include "publishing/framArticleCategory.h"
#include "publishing/framBlogCategories.h"
#include "publishing/frmPvJDlgAddCategory.h"

#include <QSet>
#include <QWidget>

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

TdmArticleBlogInfoUtils::TdmArticleBlogInfoUtils(QWidget* Owner)
    : QObject(Owner)
{
    // The field order matters: RefreshBlogCategories appends its rows by position.
    m_blogCategories = pv::DataTable::create({DataField(QStringLiteral("ID"), FieldType::Integer), DataField(QStringLiteral("PID"), FieldType::Integer),
                                              DataField(QStringLiteral("Name"), FieldType::WideString, 100),
                                              DataField(QStringLiteral("SERVERID"), FieldType::WideString, 100),
                                              DataField(QStringLiteral("ISSELECTED"), FieldType::WideString, 1)});
    cdsBlogCategories = std::make_unique<pv::DataCursor>(m_blogCategories);
    cdsBlogCategoriesClone = std::make_unique<pv::DataCursor>(*cdsBlogCategories, true);

    m_articleFrame = new TframArticleCategory(Owner, false);
    m_articleFrame->SetShowSelection(true);
    m_articleFrame->SetShowTreeLines(false);
    m_articleFrame->SetShowBuiltInCategories(false);
    m_articleFrame->SetShowHeaders(false);
    m_articleFrame->SetShowDeleteButtons(true);
    m_blogFrame = new TframBlogCategories(Owner);
    m_blogFrame->SetViewMode(3);
    // Both frames report through the same event and the bool is dropped, so a handler gets an id
    // and a name but not which tree they came from.
    m_articleFrame->OnSelectionChanged = [this](int Id, const QString& Name, bool) {
        if (OnCategoriesChanged)
            OnCategoriesChanged(Id, Name);
    };
    m_blogFrame->OnSelectionChanged = [this](std::int32_t Id, const QString& Name, bool) {
        if (OnCategoriesChanged)
            OnCategoriesChanged(Id, Name);
    };
    // Registered last, when both frames exist, because the reload callbacks work on them. The
    // destructor must take the registration back, as the listener is this object's plain address.
    TdmBlogListCategory::AddReloadListener(this);
}

TdmArticleBlogInfoUtils::~TdmArticleBlogInfoUtils()
{
    // Goes first so that no reload can call into the object while its frames are being deleted.
    TdmBlogListCategory::RemoveReloadListener(this);
    m_task = {};
    delete m_articleFrame.data();
    delete m_blogFrame.data();
}

// Asked from the task at each call and not kept, so the answer follows a change of m_task. It is
// empty when there is no task, and callers must test it.
pv::IntfPtr<IPvQjArticleTaskProperties> TdmArticleBlogInfoUtils::Properties() const
{
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    if (m_task)
        m_task->GetProperties(p);
    return p;
}

// The task is kept even when a frame is gone. An empty Task is allowed and works as a reset: the
// user's categories are set to an empty list, the old blog ticks are removed and nothing is ticked
// after that.
void TdmArticleBlogInfoUtils::LoadFromArticle(const pv::IntfPtr<IPvQjArticleTaskUI>& Task)
{
    m_task = Task;
    if (!m_articleFrame || !m_blogFrame)
        return;
    const pv::IntfPtr<IPvQjArticleTaskProperties> p = Properties();
    m_articleFrame->SetSelectedCategories(p ? p->GetCategories() : TPvQjArticleCategoryInfoArray{});
    // the ticks of another entry go before this one's come
    if (TPvLkBlogListCategoryDataController* c = m_blogFrame->Controller()) {
        // A copy of the ticks, so the loops do not walk a collection that SetCategorySelected is
        // changing.
        const QHash<std::int32_t, TPvQjBlogCategoryArray> ticked = c->SelectedByBlogList();
        for (const TPvQjBlogCategoryArray& list : ticked)
            for (const TPvQjBlogCategoryRec& t : list)
                c->SetCategorySelected(t.Id, false);
    }
    LoadBlogCategorySelections();
}

// Only adds the posts' categories to what it passes on; LoadFromArticle has to clear another
// entry's ticks before calling it.
void TdmArticleBlogInfoUtils::LoadBlogCategorySelections()
{
    const pv::IntfPtr<IPvQjArticleTaskProperties> p = Properties();
    if (!p || !m_blogFrame)
        return;
    const pv::IntfPtr<IPvLkBlogPostList> posts = p->GetBlogPostList();
    if (!posts)
        return;
    // every post's categories, in list order, ticked at once
    TPvQjBlogCategoryArray all;
    for (int i = 0; i < posts->GetCount(); ++i) {
        pv::IntfPtr<IPvLkBlogPostInfo> post;
        posts->GetItem(i, post);
        if (!post)
            continue;
        // A local copy: a category with blog list 0 inside the post for blog list 12 goes to the
        // frame with 12, while the post keeps its 0.
        TPvQjBlogCategoryArray categories = post->GetBlogCategories();
        // a category read back from a blog names its blog list through the post
        for (TPvQjBlogCategoryRec& c : categories)
            if (c.DBBlogListId == 0)
                c.DBBlogListId = post->GetBlogListId();
        all += categories;
    }
    m_blogFrame->SelectCategories(all);
}

// Writes back a single blog list; ApplyAllBlogCategories does the same for all known ones from one
// reading of the ticks.
void TdmArticleBlogInfoUtils::ApplyBlogCategories(std::int32_t BlogListId)
{
    if (!m_blogFrame)
        return;
    TPvQjBlogCategoryArray ticked;
    m_blogFrame->GetSelectedCategories(BlogListId, ticked);
    ApplyTicks(BlogListId, ticked);
}

// An existing post takes the ticks even when there are none, which is how removing the last tick
// reaches the entry. A missing post is created only when there is something to store.
void TdmArticleBlogInfoUtils::ApplyTicks(std::int32_t BlogListId, const TPvQjBlogCategoryArray& ticked)
{
    const pv::IntfPtr<IPvQjArticleTaskProperties> p = Properties();
    if (!p)
        return;
    const pv::IntfPtr<IPvLkBlogPostList> posts = p->GetBlogPostList();
    if (!posts)
        return;
    pv::IntfPtr<IPvLkBlogPostInfo> post;
    posts->FindByBlogList(BlogListId, post);
    if (post) {
        post->SetBlogCategories(ticked);
        return;
    }
    // Without this test, saving would add a post for every known blog list, ticked or not.
    if (ticked.isEmpty())
        return;
    // The new post is looked up by index in the list fetched before the call, so this relies on
    // posts being the entry's live list.
    const int index = p->AddBlogPost(BlogListId);
    posts->GetItem(index, post);
    if (post)
        post->SetBlogCategories(ticked);
}

void TdmArticleBlogInfoUtils::ApplyAllBlogCategories()
{
    if (!m_blogFrame || !m_blogFrame->Controller())
        return;
    const QHash<std::int32_t, TPvQjBlogCategoryArray> ticked = m_blogFrame->Controller()->SelectedByBlogList();
    // Walks the known blog lists and not the keys of the hash. A blog list without an entry there
    // yields an empty array, which clears its post; walking the keys would leave such a post with
    // its old categories.
    for (const std::int32_t id : BlogListIds())
        ApplyTicks(id, ticked.value(id));
}

// Merges two sources without repeating an id from the second: known lists 4 and 7 and tree rows 7
// and 9 give 4, 7, 9.
QList<std::int32_t> TdmArticleBlogInfoUtils::BlogListIds() const
{
    QList<std::int32_t> ids;
    if (dmMyArticle) {
        TPvLkBlogListIdArray known;
        dmMyArticle->GetBlogListIds(known);
        for (const int id : known)
            ids.append(id);
    }
    // the category tree may know a blog list the blog-list tree has not loaded
    if (dmBlogListCategory) {
        const pv::DataTable& t = *dmBlogListCategory->Table();
        const int fType = t.fieldIndex(QStringLiteral("CategoryType"));
        const int fId = t.fieldIndex(QStringLiteral("Id"));
        for (const pv::RowId row : t.rowIds()) {
            const int kind = int(t.value(row, fType).toInt());
            // The table mixes blog lists with other kinds of rows, and only for these two kinds is
            // Id taken as a blog list's id.
            if (kind == TPvLkBlogListCategoryDataController::kBlogList || kind == TPvLkBlogListCategoryDataController::kCommunityBlogList) {
                const std::int32_t id = std::int32_t(t.value(row, fId).toInt());
                if (!ids.contains(id))
                    ids.append(id);
            }
        }
    }
    return ids;
}

void TdmArticleBlogInfoUtils::SaveToArticle()
{
    // Makes its own checks for the frame and the task, so the user's categories below are saved
    // even when the blog frame is gone.
    ApplyAllBlogCategories();
    if (const pv::IntfPtr<IPvQjArticleTaskProperties> p = Properties(); p && m_articleFrame) {
        TPvQjArticleCategoryInfoArray categories;
        m_articleFrame->GetSelectedCategories(categories);
        p->SetCategories(categories);
    }
}

// Stores categories given as pairs of server id and name, without going through the ticks. An
// empty list clears the categories of an existing post but does not create one. The frame is
// ticked from the posts afterwards, so it must come after the store.
void TdmArticleBlogInfoUtils::SetBlogListCategories(std::int32_t BlogListId, const QList<TCategoryPair>& Pairs)
{
    const pv::IntfPtr<IPvQjArticleTaskProperties> p = Properties();
    if (!p)
        return;
    TPvQjBlogCategoryArray categories;
    for (const TCategoryPair& pair : Pairs) {
        TPvQjBlogCategoryRec c;
        c.ServerCategoryId = pair.first;
        c.CategoryName = pair.second;
        c.DBBlogListId = BlogListId;
        categories.append(c);
    }
    const pv::IntfPtr<IPvLkBlogPostList> posts = p->GetBlogPostList();
    if (!posts)
        return;
    pv::IntfPtr<IPvLkBlogPostInfo> post;
    posts->FindByBlogList(BlogListId, post);
    // a post that is not in the entry yet is added, as a tick on that blog would add it
    if (!post && !categories.isEmpty()) {
        const int index = p->AddBlogPost(BlogListId);
        posts->GetItem(index, post);
    }
    if (post)
        post->SetBlogCategories(categories);
    LoadBlogCategorySelections();
}

bool TdmArticleBlogInfoUtils::AddArticleCategoryWithDialog()
{
    TfrmPvJDlgAddCategory dialog(m_articleFrame->window());
    QString name;
    if (!dialog.Execute(name))
        return false;
    // Only a positive id counts as added; a cancelled dialog has already returned false.
    return m_articleFrame->AddCategory(name) > 0;
}

bool TdmArticleBlogInfoUtils::AddBlogCategoryWithDialog()
{
    TPvQjBlogCategoryArray before;
    // The blog list is read once, before the dialog, so both counts concern the same list even if
    // the current row moves.
    const std::int32_t list = m_blogFrame->GetCurrentBlogListId();
    m_blogFrame->GetSelectedCategories(list, before);
    m_blogFrame->AddCategory();
    TPvQjBlogCategoryArray after;
    m_blogFrame->GetSelectedCategories(list, after);
    // AddCategory's outcome is judged by the ticks: 2 before and 3 after means one was added. This
    // relies on a new category arriving ticked.
    return after.size() > before.size();
}

void TdmArticleBlogInfoUtils::ExpandCategoryTrees()
{
    m_articleFrame->FullExpand();
    m_blogFrame->FullExpand();
}

void TdmArticleBlogInfoUtils::CollapseArticleCategories()
{
    m_articleFrame->FullCollapse();
}

void TdmArticleBlogInfoUtils::RefreshBlogCategories()
{
    cdsBlogCategories->disableControls();
    // The destructor turns the controls on again however the method is left, also by an exception;
    // otherwise bound views would stay frozen.
    struct Enable {
        pv::DataCursor& c;
        ~Enable() { c.enableControls(); }
    } enable{*cdsBlogCategories};
    TPvLkBlogListCategoryTreeListArray rows;
    if (dmQessikDB && dmQessikDB->DBTask()) {
        TPvQjExecResultRec r;
        dmQessikDB->DBTask()->BlogList()->GetCategoryTree(rows, r);
        // A failed query counts as no rows, so the table ends up empty and does not keep rows from
        // an earlier refresh.
        if (r.Failed)
            rows.clear();
    }
    m_blogCategories->emptyTable();
    // Holds every id that is some row's parent, so the last loop can spot a top row without
    // children by one lookup.
    QSet<std::int32_t> parents;
    for (const TPvLkBlogListCategoryTreeListRec& row : rows) {
        m_blogCategories->appendRow({DataValue(row.Id), DataValue(row.Pid), DataValue(row.Name), DataValue(row.ServerCategoryId), DataValue(QStringLiteral("N"))});
        parents.insert(row.Pid);
    }
    cdsBlogCategoriesClone = std::make_unique<pv::DataCursor>(*cdsBlogCategories, true);
    // Placeholder ids count down, so each is different. If row 5 has parent 0 and no row names 5
    // as its parent, it gets the child -100001; the next such row gets -100002. A top row with
    // children gets none.
    std::int32_t next = -100001;
    for (const TPvLkBlogListCategoryTreeListRec& row : rows)
        if (row.Pid == 0 && !parents.contains(row.Id))
            m_blogCategories->appendRow({DataValue(next--), DataValue(row.Id), DataValue(QStringLiteral(":: Not Available ::")), DataValue(), DataValue()});
}

// Speaks of the table filled by RefreshBlogCategories, not of the blog frame's tree. Placeholders
// count as rows, so one blog list without categories already makes it false.
bool TdmArticleBlogInfoUtils::IsBlogCategoryListEmpty() const
{
    return cdsBlogCategories->isEmpty();
}

// Pairs with AfterCategoryReload: between the two calls the posts hold the ticks. Without a task
// there is nowhere to put them.
void TdmArticleBlogInfoUtils::BeforeCategoryReload()
{
    // a reload empties every tick: unsaved ones go to the entry's posts first
    if (m_task)
        ApplyAllBlogCategories();
}

void TdmArticleBlogInfoUtils::AfterCategoryReload()
{
    if (m_task)
        LoadBlogCategorySelections();
}
