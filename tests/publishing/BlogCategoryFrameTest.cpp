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
