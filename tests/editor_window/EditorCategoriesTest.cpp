// The editor window's categories over a real database: the entry's own categories and, per blog, the
// categories of its post there; ticks move between the pane, the entry and the store, and a reload of
// the blog categories keeps the ticks not saved yet.
#include "EditorWindowFixture.h"

#include "publishing/PvLkBlogListCategoryDataController.h"
#include "publishing/dmArticleBlogInfoUtils.h"
#include "publishing/dmArticleCategory.h"
#include "publishing/dmBlogListCategory.h"
#include "publishing/framArticleCategory.h"
#include "publishing/framBlogCategories.h"

#include <QTabWidget>

namespace {

using edwintest::RichTextEditorWindow;

// Every test starts from the same rows: account 601 with the blogs 701 Roads and 702 Rivers,
// Hiking (-11) and Bridges (-12) on Roads, and Ferries (-13) on Rivers. The globals dmQessikDB and
// dmBlogListCategory point into this fixture while a test runs.
class EditorCategories : public RichTextEditorWindow {
protected:
    void SetUp() override
    {
        RichTextEditorWindow::SetUp();
        db = std::make_unique<edwintest::OptionsOfDatabase>(file.path(), *utils);
        // A plain pointer to what db owns, so TearDown clears it before db goes.
        dmQessikDB = db->data.get();
        dmBlogListCategory = &blogCategories;
        auto exec = [this](const QString& sql, const QVariantList& values) { db->data->Execute(sql, values); };
        exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                            "values (601, 'Travel', 'me', 7, '')"),
             {});
        for (const auto& [id, name] : {std::pair{701, "Roads"}, std::pair{702, "Rivers"}})
            exec(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                "values (?, ?, 'x', 601, 1)"),
                 {id, QString::fromLatin1(name)});
        // The ids are the ones the tests tick by; server is the blog's own id for the category,
        // kept as text. The name goes into both name columns.
        const struct {
            int id, blog;
            const char* server;
            const char* name;
        } categories[] = {{-11, 701, "7", "Hiking"}, {-12, 701, "9", "Bridges"}, {-13, 702, "3", "Ferries"}};
        for (const auto& c : categories)
            exec(QStringLiteral("insert into PV_QZJ_BLOG_CATEGORY (PQZJBC_ID, PQZJBC_PQZJBL_ID, PQZJBC_CATEGORY_ID, PQZJBC_NAME, "
                                "PQZJBC_CATEGORY_NAME) values (?, ?, ?, ?, ?)"),
                 {c.id, c.blog, QString::fromLatin1(c.server), QString::fromLatin1(c.name), QString::fromLatin1(c.name)});
        // The rows are committed before the load, which has to find them.
        db->data->Commit();
        blogCategories.LoadCategories();
    }
    void TearDown() override
    {
        // The base goes first, while the database and both globals still stand for whatever it
        // closes. The globals are cleared next, and db is freed last because dmQessikDB points
        // into it.
        RichTextEditorWindow::TearDown();
        dmBlogListCategory = nullptr;
        dmQessikDB = nullptr;
        db.reset();
    }
    // GetProperties hands the interface out through its argument; returning it lets the tests
    // chain calls on it.
    static pv::IntfPtr<IPvQjArticleTaskProperties> Props(const pv::IntfPtr<IPvQjArticleTaskUI>& task)
    {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        return p;
    }
    // The names of the categories of the entry's post on the blog; "-" when it has no post there.
    static QString PostCategories(const pv::IntfPtr<IPvQjArticleTaskUI>& task, int blog)
    {
        pv::IntfPtr<IPvLkBlogPostInfo> post;
        // post stays empty when the blog has none, which gives "-". A post without categories
        // joins to an empty string, so the two cases stay apart.
        Props(task)->GetBlogPostList()->FindByBlogList(blog, post);
        if (!post)
            return QStringLiteral("-");
        QStringList names;
        for (const TPvQjBlogCategoryRec& c : post->GetBlogCategories())
            names << c.CategoryName;
        return names.join(QLatin1Char(','));
    }
    // Reads what the pane holds now, whether or not it has reached the entry; PostCategories reads
    // the entry's side.
    static QStringList Ticked(TframBlogCategories& frame, int blog)
    {
        TPvQjBlogCategoryArray selected;
        frame.GetSelectedCategories(blog, selected);
        QStringList names;
        for (const TPvQjBlogCategoryRec& c : selected)
            names << c.CategoryName;
        return names;
    }
    // Ticks by category id through the controller, not through the tree's model.
    static void Tick(TframBlogCategories& frame, int id, bool on = true) { frame.Controller()->SetCategorySelected(id, on); }
    static TPvQjBlogCategoryRec Category(const QString& server, const QString& name, int blog)
    {
        TPvQjBlogCategoryRec c;
        c.ServerCategoryId = server;
        c.CategoryName = name;
        c.DBBlogListId = blog;
        return c;
    }

    std::unique_ptr<edwintest::OptionsOfDatabase> db;
    TdmBlogListCategory blogCategories;
    // Handed to each TdmArticleBlogInfoUtils; those live on the tests' stacks, so this widget
    // outlasts them.
    QWidget owner;
};

TEST_F(EditorCategories, ApplyBlogCategoriesCases)
{
    const struct {
        const char* name;
        bool hasPost;          // the entry has a post on Roads with "Bridges"
        QList<int> ticks;      // ticked on Roads
        const char* expected;  // the post's categories afterwards, "-" no post
    } cases[] = {
        {"no tick, no post: nothing added", false, {}, "-"},
        {"no tick, a post: its categories go", true, {}, ""},
        {"ticks, no post: a post comes with them", false, {-11, -12}, "Bridges,Hiking"},
        {"ticks, a post: they replace its own", true, {-11}, "Hiking"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new entry for each case, so a post made by one case is not there in the next.
        pv::IntfPtr<IPvQjArticleTaskUI> task = NewEntryTask();
        ASSERT_TRUE(task);
        if (c.hasPost) {
            const int index = Props(task)->AddBlogPost(701);
            pv::IntfPtr<IPvLkBlogPostInfo> post;
            Props(task)->GetBlogPostList()->GetItem(index, post);
            // Agrees with the stored row -12 in server id, name and blog, so loading the entry
            // must show Bridges ticked.
            post->SetBlogCategories({Category(QStringLiteral("9"), QStringLiteral("Bridges"), 701)});
        }
        TdmArticleBlogInfoUtils categories(&owner);
        categories.LoadFromArticle(task);
        EXPECT_EQ(Ticked(*categories.BlogCategoryFrame(), 701), c.hasPost ? QStringList{"Bridges"} : QStringList{});
        // Clears the tick that came from the post, leaving just the case's own. In the last case
        // Bridges is loaded, then unticked, and Hiking ticked, so the post must end with Hiking
        // alone.
        Tick(*categories.BlogCategoryFrame(), -12, false);
        for (const int id : c.ticks)
            Tick(*categories.BlogCategoryFrame(), id);
        categories.ApplyBlogCategories(701);
        // The order is not that of the ticks: -11 then -12 gives "Bridges,Hiking".
        EXPECT_EQ(PostCategories(task, 701), QString::fromLatin1(c.expected));
        // Another blog is not touched.
        EXPECT_EQ(PostCategories(task, 702), QStringLiteral("-"));
        task->Finish();
    }
}

TEST_F(EditorCategories, AReloadKeepsTicksNotSavedYet)
{
    pv::IntfPtr<IPvQjArticleTaskUI> task = NewEntryTask();
    ASSERT_TRUE(task);
    TdmArticleBlogInfoUtils categories(&owner);
    categories.LoadFromArticle(task);
    TframBlogCategories& frame = *categories.BlogCategoryFrame();
    // These ticks are not applied to the entry, so only the pane knows them when the reload comes.
    Tick(frame, -11);
    Tick(frame, -13);
    // After a publish or an import the hub reloads the blog categories of every view.
    blogCategories.LoadCategories();
    EXPECT_EQ(Ticked(frame, 701), QStringList{"Hiking"});
    EXPECT_EQ(Ticked(frame, 702), QStringList{"Ferries"});
    // An untick survives too.
    Tick(frame, -11, false);
    // The entry never held Hiking, so a reload that brought back earlier ticks would show here.
    blogCategories.LoadCategories();
    EXPECT_EQ(Ticked(frame, 701), QStringList{});
    EXPECT_EQ(Ticked(frame, 702), QStringList{"Ferries"});
    // A view without an entry is emptied as before, and one freed is not told.
    {
        // LoadFromArticle is not called on this one, so its tick on Bridges has no entry behind it
        // and goes with the reload.
        TdmArticleBlogInfoUtils empty(&owner);
        Tick(*empty.BlogCategoryFrame(), -12);
        blogCategories.LoadCategories();
        EXPECT_EQ(Ticked(*empty.BlogCategoryFrame(), 701), QStringList{});
    }
    // Runs after empty is destroyed: a view still listed for reloads would be called when it no
    // longer exists.
    blogCategories.LoadCategories();
    EXPECT_EQ(Ticked(frame, 702), QStringList{"Ferries"});
    task->Finish();
}

// Unlike ApplyBlogCategories, which carries the pane's ticks to the entry, this call takes pairs
// of server id and name and must change both the post and the pane.
TEST_F(EditorCategories, SetBlogListCategoriesTicksTheBlogsAnswer)
{
    pv::IntfPtr<IPvQjArticleTaskUI> task = NewEntryTask();
    TdmArticleBlogInfoUtils categories(&owner);
    categories.LoadFromArticle(task);
    // No post on Roads yet: the answer gives the entry one.
    categories.SetBlogListCategories(701, {{QStringLiteral("9"), QStringLiteral("Bridges")}, {QStringLiteral("7"), QStringLiteral("Hiking")}});
    EXPECT_EQ(PostCategories(task, 701), QStringLiteral("Bridges,Hiking"));
    EXPECT_EQ(Ticked(*categories.BlogCategoryFrame(), 701), (QStringList{"Bridges", "Hiking"}));
    // A later answer replaces the post's categories.
    categories.SetBlogListCategories(701, {{QStringLiteral("7"), QStringLiteral("Hiking")}});
    EXPECT_EQ(PostCategories(task, 701), QStringLiteral("Hiking"));
    // An empty answer for a blog without a post adds nothing.
    categories.SetBlogListCategories(702, {});
    EXPECT_EQ(PostCategories(task, 702), QStringLiteral("-"));
    task->Finish();
}

TEST_F(EditorCategories, WindowSavesAndReopensOwnAndBlogTicks)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    form->TitleEdit()->setText(QStringLiteral("Categories"));
    auto* entry = form->findChild<QLineEdit*>(QStringLiteral("edCategoryEntry"));
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pcCategories"));
    ASSERT_TRUE(entry && pages);
    auto* blogs = form->findChild<TframBlogCategories*>();
    ASSERT_NE(blogs, nullptr);
    // Two own categories through the box on the first page.
    pages->setCurrentIndex(0);
    for (const char* name : {"Travel", "Food"}) {
        entry->setText(QString::fromLatin1(name));
        QTest::keyClick(entry, Qt::Key_Return);
    }
    // Two blog categories: one ticked, one added to a blog without a hub that takes it: refused.
    pages->setCurrentIndex(1);
    Tick(*blogs, -12);
    Tick(*blogs, -13);
    ASSERT_TRUE(blogs->FocusCategory(-11));
    entry->setText(QStringLiteral("Piers"));
    QTest::keyClick(entry, Qt::Key_Return);
    // The whole list is compared, so the steps before this one must have raised no message either.
    EXPECT_EQ(messages, QStringList{"This blog account does no support adding new category."});
    ASSERT_TRUE(form->SaveArticle()) << messages.join("\n").toStdString();
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    form->Task()->GetProperties(p);
    const std::int32_t id = p->GetArticleId();
    // Lets go of the entry's properties before its window is closed.
    p = {};
    // Counts the stored blog categories across the entry's posts: Bridges on Roads and Ferries on
    // Rivers make two. The test never calls ApplyBlogCategories, so the save itself must have
    // carried the ticks over.
    EXPECT_EQ(db->data->Select(QStringLiteral("select c.PQZJBC_CATEGORY_NAME from PV_QZJ_BLOG_POST_CATEGORY pc join PV_QZJ_BLOG_CATEGORY c on "
                                              "c.PQZJBC_ID = pc.PQZJBPC_PQZJBC_ID join PV_QZJ_POST_PROPERTY pp on pp.PQZJPP_ID = pc.PQZJBPC_PQZJPP_ID "
                                              "where pp.PQZJPP_PQZJAR_ID = ? order by 1"),
                               {id})
                  .size(),
              2);
    EXPECT_TRUE(form->close());
    // Carries out pending deferred deletions now, as no event loop runs here. The old form, entry,
    // pages and blogs pointers must not be used after this, so form and blogs are looked up again
    // below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    utils->OpenArticle(id);
    form = LastWindow();
    ASSERT_NE(form, nullptr);
    // Filling the panes with the stored ticks must not count as a change by the user.
    EXPECT_FALSE(form->IsModified());
    blogs = form->findChild<TframBlogCategories*>();
    EXPECT_EQ(Ticked(*blogs, 701), QStringList{"Bridges"});
    EXPECT_EQ(Ticked(*blogs, 702), QStringList{"Ferries"});
    TPvQjArticleCategoryInfoArray own;
    form->findChild<TframArticleCategory*>()->GetSelectedCategories(own);
    QStringList names;
    for (const TPvQjArticleCategoryInfoRec& c : own)
        names << c.Name;
    // Sorted so that the check does not depend on the order the categories come back in; Travel
    // was entered first.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Food", "Travel"}));
    // A tick marks the entry changed.
    QAbstractItemModel& m = *blogs->Tree()->model();
    bool ticked = false;
    // Finds the Hiking row by its text in column 0 and checks the colSelected cell of the same row
    // through the model, the way the tree view does. It is a std::function because it calls itself
    // for the children, and ticked stops the search at every level once the model has accepted the
    // change.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int i = 0; i < m.rowCount(parent) && !ticked; ++i) {
            const QModelIndex index = m.index(i, 0, parent);
            if (index.data().toString() == QStringLiteral("Hiking"))
                ticked = m.setData(index.siblingAtColumn(TframBlogCategories::colSelected), Qt::Checked, Qt::CheckStateRole);
            walk(index);
        }
    };
    walk({});
    EXPECT_TRUE(ticked);
    // Hiking was not among the reopened ticks, so this is a real change and the window must report
    // it.
    EXPECT_TRUE(form->IsModified());
}

} // namespace
