// The blog-category frame in its view modes over a real database: kinds shown, check boxes on
// categories only, ticks by click and check box, adding a category and the set-up panel.
#include "BlogCategoryFixture.h"

#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/dmMyArticle.h"
#include "publishing/framBlogCategories.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

using bcattest::BlogCategoryTree;
using bcattest::Ctl;
using namespace pvtest;

class BlogCategoryFrame : public BlogCategoryTree {
protected:
    void SetUp() override
    {
        BlogCategoryTree::SetUp();
        dmMyArticle = &library;
        library.Load();
        module.LoadCategories();
    }
    void TearDown() override
    {
        dmMyArticle = nullptr;
        BlogCategoryTree::TearDown();
    }
    static QStringList shown(const QAbstractItemModel& m, const QModelIndex& parent = {}, const QString& indent = {})
    {
        QStringList out;
        for (int i = 0; i < m.rowCount(parent); ++i) {
            const QModelIndex index = m.index(i, 0, parent);
            out << indent + index.data().toString();
            out += shown(m, index, indent + QLatin1Char(' '));
        }
        return out;
    }
    static QModelIndex find(const QAbstractItemModel& m, const QString& name, const QModelIndex& parent = {})
    {
        for (int i = 0; i < m.rowCount(parent); ++i) {
            const QModelIndex index = m.index(i, 0, parent);
            if (index.data().toString() == name)
                return index;
            if (const QModelIndex inner = find(m, name, index); inner.isValid())
                return inner;
        }
        return {};
    }
    TdmMyArticle library;
};

TEST_F(BlogCategoryFrame, ViewModesShowTheirKindsAndTheCheckColumn)
{
    TframBlogCategories frame;
    frame.BindDataSource();
    const struct {
        int mode;
        int blog;
        int rows;
        bool checks;
        QString first;
    } cases[] = {
        {0, 0, 11, true, "Parvane Jotara"},
        {1, 0, 7, false, "Default Categories"},
        {2, 0, 9, false, "Community"},
        {3, 0, 9, true, "Community"},
        {4, 701, 2, true, "Bridges"},
    };
    for (const auto& k : cases) {
        frame.SetViewMode(std::uint8_t(k.mode), k.blog);
        const QStringList rows = shown(*frame.Tree()->model());
        EXPECT_EQ(rows.size(), k.rows) << k.mode << rows.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(rows.value(0).trimmed(), k.first) << k.mode;
        EXPECT_EQ(frame.Tree()->isColumnHidden(TframBlogCategories::colSelected), !k.checks) << k.mode;
        EXPECT_EQ(frame.FixedBlogListId(), k.mode == 4 ? k.blog : 0);
    }
    // A blog without categories shows nothing in mode 4, with the name column centred.
    frame.SetViewMode(4, 702);
    EXPECT_EQ(frame.Tree()->model()->rowCount(), 0);
    frame.SetViewMode(3);
    // Modes 2 and 3 show the placeholder of a blog without categories.
    EXPECT_TRUE(find(*frame.Tree()->model(), QStringLiteral(":: Not Available ::")).isValid());
    // A check box only on a category.
    const QModelIndex roads = find(*frame.Tree()->model(), QStringLiteral("Roads"));
    const QModelIndex hiking = find(*frame.Tree()->model(), QStringLiteral("Hiking"));
    ASSERT_TRUE(roads.isValid() && hiking.isValid());
    EXPECT_FALSE(roads.siblingAtColumn(TframBlogCategories::colSelected).flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(roads.siblingAtColumn(TframBlogCategories::colSelected).data(Qt::CheckStateRole).isValid());
    EXPECT_TRUE(hiking.siblingAtColumn(TframBlogCategories::colSelected).flags() & Qt::ItemIsUserCheckable);
}

TEST_F(BlogCategoryFrame, TicksByClickAndCheckBoxAndTellsTheChange)
{
    TframBlogCategories frame;
    frame.SetViewMode(3);
    frame.BindDataSource();
    frame.resize(300, 400);
    frame.show();
    QStringList told;
    frame.OnSelectionChanged = [&](std::int32_t, const QString& name, bool selected) { told << name + (selected ? "+" : "-"); };
    QAbstractItemModel& m = *frame.Tree()->model();
    const QModelIndex hiking = find(m, QStringLiteral("Hiking"));
    ASSERT_TRUE(hiking.isValid());
    QTest::mouseClick(frame.Tree()->viewport(), Qt::LeftButton, {}, frame.Tree()->visualRect(hiking).center());
    ASSERT_TRUE(m.setData(find(m, QStringLiteral("Bridges")).siblingAtColumn(TframBlogCategories::colSelected), Qt::Checked, Qt::CheckStateRole));
    // A click on a blog ticks nothing.
    QTest::mouseClick(frame.Tree()->viewport(), Qt::LeftButton, {}, frame.Tree()->visualRect(find(m, QStringLiteral("Roads"))).center());
    EXPECT_EQ(told, (QStringList{"Hiking+", "Bridges+", "Roads-"}));
    TPvQjBlogCategoryArray selected;
    frame.GetSelectedCategories(701, selected);
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[0].ServerCategoryId, QStringLiteral("9"));
    EXPECT_EQ(selected[1].ServerCategoryId, QStringLiteral("7"));
}

TEST_F(BlogCategoryFrame, AddingToAHostWithoutCategoriesIsRefused)
{
    TframBlogCategories frame;
    frame.SetViewMode(4, 701);
    frame.BindDataSource();
    // The frame asks the hub whether the blog's host takes new categories; without a hub it does not.
    EXPECT_FALSE(frame.CanAddCategory(701));
    frame.AddCategory();
    EXPECT_EQ(messages, QStringList{"This blog account does no support adding new category."});
    EXPECT_EQ(queryRowsOfFile(file.path(), QStringLiteral("select count(*) from PV_QZJ_BLOG_CATEGORY where PQZJBC_PQZJBL_ID = 701")),
              QStringList{"2"});
    // Accounts never take a category; a category's blog is its parent.
    frame.SetViewMode(0);
    ASSERT_TRUE(frame.FocusCategory(601));
    EXPECT_FALSE(frame.CanAddCategory(0));
    EXPECT_EQ(frame.GetCurrentBlogListId(), 0);
    ASSERT_TRUE(frame.FocusCategory(storedId(701, QStringLiteral("9"))));
    EXPECT_EQ(frame.GetCurrentBlogListId(), 701);
    ASSERT_TRUE(frame.FocusCategory(702));
    EXPECT_EQ(frame.GetCurrentBlogListId(), 702);
}

TEST_F(BlogCategoryFrame, AddedCategoryIsStoredAndTicked)
{
    TframBlogCategories frame;
    frame.SetViewMode(4, 702);
    frame.BindDataSource();
    ASSERT_TRUE(frame.AddCategoryNamed(QStringLiteral(" Ferries ")));
    TPvQjBlogCategoryArray selected;
    frame.GetSelectedCategories(702, selected);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].CategoryName, QStringLiteral("Ferries"));
    EXPECT_EQ(shown(*frame.Tree()->model()), QStringList{"Ferries"});
    EXPECT_FALSE(frame.AddCategoryNamed(QStringLiteral("   ")));
}

// Categories a publish stores take their ids from the store's own counter, which may give one the id
// of an account or of a blog: the tree still hangs every row under its own parent and tells the
// clicked row, not another with the same id.
TEST_F(BlogCategoryFrame, ACategoryWithTheIdOfAnAccountOrBlogIsStillACategory)
{
    // an entry's post on "Rivers" (702), whose categories the publish stores
    db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (40000, 'Entries', 0)"));
    db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
                               "values (5001, 'By the river', 0, ?, 40000)"),
                {QString(32, QLatin1Char('5'))});
    db->Commit();
    TPvQjExecResultRec r;
    TPvLkBlogPostStateRec post;
    post.ArticleId = 5001;
    post.BlogListId = 702;
    db->DBTask()->BlogService()->SavePostState(post, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // the counter (which categories count down, and labels up) stands where the next category's id
    // is the blog's own, then the account's
    const auto publish = [&](int counter, const QString& serverId, const QString& name) {
        queryRowsOfFile(file.path(), QStringLiteral("select gen_id(PV_QZJ_BLOG_CATEGORY_GEN, %1 - gen_id(PV_QZJ_BLOG_CATEGORY_GEN, 0)) "
                                                    "from RDB$DATABASE")
                                         .arg(counter));
        QList<TPvLkBlogCategoryRec> categories;
        TPvQjExecResultRec stored;
        for (const TPvLkBlogCategoryRec& c : db->DBTask()->BlogService()->GetPostCategories(post.Id, stored))
            categories.append(c);
        categories.append({serverId, name});
        db->DBTask()->BlogService()->SetPostCategories(post.Id, 702, categories, stored);
        ASSERT_FALSE(stored.Failed) << stored.Message.toStdString();
    };
    publish(703, QStringLiteral("21"), QStringLiteral("Ferries"));
    publish(602, QStringLiteral("22"), QStringLiteral("Bridges"));
    ASSERT_EQ(storedId(702, QStringLiteral("21")), 702);
    ASSERT_EQ(storedId(702, QStringLiteral("22")), 601);
    module.LoadCategories();

    TframBlogCategories frame;
    frame.BindDataSource();
    std::vector<TPvLkBlogListCategoryTreeListRec> clicked;
    frame.OnCategoryClick = [&](const TPvLkBlogListCategoryTreeListRec& rec) { clicked.push_back(rec); };
    frame.SetViewMode(3);
    frame.resize(300, 500);
    frame.show();
    EXPECT_EQ(shown(*frame.Tree()->model()), (QStringList{"Community", " Journal", "  Notes", "Travel", " Rivers", "  Bridges", "  Ferries", " Roads",
                                                         "  Bridges", "  Hiking"}));
    // a click on a category reports that category
    QAbstractItemModel& m = *frame.Tree()->model();
    const QModelIndex ferries = find(m, QStringLiteral("Ferries"));
    ASSERT_TRUE(ferries.isValid());
    QTest::mouseClick(frame.Tree()->viewport(), Qt::LeftButton, {}, frame.Tree()->visualRect(ferries).center());
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0].CategoryType, Ctl::kCategory);
    EXPECT_EQ(clicked[0].Name, QStringLiteral("Ferries"));
    EXPECT_EQ(clicked[0].Id, 702);
    // one blog's categories side by side, none under another
    frame.SetViewMode(4, 702);
    EXPECT_EQ(shown(*frame.Tree()->model()), (QStringList{"Bridges", "Ferries"}));
    TPvLkBlogListCategoryTreeListRec focused;
    frame.GetFocusedCategory(focused);
    EXPECT_EQ(focused.CategoryType, Ctl::kBlogList);
    EXPECT_EQ(focused.Name, QStringLiteral("Rivers"));
}

TEST_F(BlogCategoryFrame, NoAccountPanelWithoutAnyBlog)
{
    db->Execute(QStringLiteral("delete from PV_QZJ_BLOG_ACCOUNT"));
    db->Commit();
    library.Load();
    module.LoadCategories();
    TframBlogCategories frame;
    frame.BindDataSource();
    frame.SetViewMode(2);
    EXPECT_TRUE(frame.IsNoAccountPanelShown());
    EXPECT_EQ(frame.lblNoBlogAccounts->text(), QStringLiteral("You have not yet set up your blog account."));
    EXPECT_EQ(frame.btnSetup->text(), QStringLiteral("&Setup"));
    // The button runs the account wizard in its first mode.
    int mode = -1;
    PvJBlogAccountWizardRunner() = [&](QWidget*, int m, int, const QString&, bool& saved) {
        mode = m;
        saved = false;
        return kMrCancel;
    };
    frame.btnSetup->click();
    PvJBlogAccountWizardRunner() = {};
    EXPECT_EQ(mode, 0);
    // An account with a blog comes: the next reload hides the panel.
    account(601, QStringLiteral("Travel"));
    blog(701, 601, QStringLiteral("Roads"));
    db->Commit();
    module.LoadCategories();
    EXPECT_FALSE(frame.IsNoAccountPanelShown());
}

} // namespace
