// The blog-category tree over a real database: accounts, blogs and their categories as stored, the
// placeholders of blogs without categories, the views' filters and ticks, and new categories.
#include "BlogCategoryFixture.h"

namespace {

using bcattest::BlogCategoryTree;
using bcattest::Ctl;
using namespace pvtest;

// Checks kind, order and parent of each row in one comparison. Account 1 and its blog appear as
// kinds 3 and 4, Travel and its blogs as 5 and 6, and a category's parent is its blog, as in
// Notes(10).
TEST_F(BlogCategoryTree, LoadsAccountsBlogsCategoriesAndPlaceholders)
{
    module.LoadCategories();
    // The module's own view hides the account without a blog; names order each kind.
    EXPECT_EQ(view(module.cdsBlogListCategory()),
              (QStringList{"0:Parvane Jotara(0)", "1:Default Categories(1000001)", "2:By Blog(1000001)", "3:Community(1000001)",
                           "4:Journal(1)", "5:Travel(1000001)", "6:Rivers(601)", "6:Roads(601)", "7::: Not Available ::(702)",
                           "8:Bridges(701)", "8:Hiking(701)", "8:Notes(10)"}));
    // Rivers has no category: the only placeholder of this load is 1100001; a reload counts again.
    for (int load = 0; load < 2; ++load) {
        // Each pass checks the load before it and then reloads, so an id that kept counting would
        // show up as 1100002 in the second pass.
        const auto placeholder = module.Table()->findRow(QStringLiteral("CategoryType"), {pv::DataValue(7)});
        ASSERT_TRUE(placeholder);
        EXPECT_EQ(module.Table()->record(*placeholder).asInteger(QStringLiteral("Id")), 1100001);
        // The placeholder hangs under Rivers through its Pid of 702, yet its blog field stays 0;
        // the filter on one blog relies on this.
        EXPECT_EQ(module.Table()->record(*placeholder).asInteger(QStringLiteral("DBBlogListId")), 0);
        module.LoadCategories();
    }
    // One load at the start and one in each of the two passes.
    EXPECT_EQ(module.LoadCount, 3);
    // A category knows its server id and its blog; only categories carry a tick value.
    const auto hiking = module.Table()->findRow(QStringLiteral("CategoryName"), {pv::DataValue(QStringLiteral("Hiking"))});
    // The row is dereferenced next, so a missing one has to end the test here.
    ASSERT_TRUE(hiking);
    const pv::DataRecord r = module.Table()->record(*hiking);
    EXPECT_EQ(r.asString(QStringLiteral("ServerCategoryId")), QStringLiteral("7"));
    EXPECT_EQ(r.asInteger(QStringLiteral("DBBlogListId")), 701);
    EXPECT_FALSE(r.isNull(QStringLiteral("Selection")));
    const auto roads = module.Table()->findRow(QStringLiteral("CategoryName"), {pv::DataValue(QStringLiteral("Roads"))});
    EXPECT_TRUE(module.Table()->record(*roads).isNull(QStringLiteral("Selection")));
}

TEST_F(BlogCategoryTree, WithoutADatabaseOnlyTheBuiltInRows)
{
    // Clears just the global; the fixture's database stays open, and the load must cope with the
    // null pointer by leaving out the stored rows.
    dmQessikDB = nullptr;
    module.LoadCategories();
    EXPECT_EQ(view(module.cdsBlogListCategory()), (QStringList{"0:Parvane Jotara(0)", "1:Default Categories(1000001)", "2:By Blog(1000001)"}));
}

// Bit n of the mask shows CategoryType n. For example 343 = 1 + 2 + 4 + 16 + 64 + 256 gives kinds
// 0, 1, 2, 4, 6 and 8, and 384 = 128 + 256 gives 7 and 8.
TEST_F(BlogCategoryTree, ShownKindsAndOneBlogMakeTheFilterText)
{
    module.LoadCategories();
    Ctl* c = module.CreateDataController(false);
    const struct {
        // Kind 8 needs the value 256, which would not fit in eight bits.
        std::uint16_t mask;
        const char* filter;
    } cases[] = {
        {343, "CategoryType = 0 or CategoryType = 1 or CategoryType = 2 or CategoryType = 4 or CategoryType = 6 or CategoryType = 8"},
        {384, "CategoryType = 7 or CategoryType = 8"},
        {126, "CategoryType = 1 or CategoryType = 2 or CategoryType = 3 or CategoryType = 4 or CategoryType = 5 or CategoryType = 6"},
        {1, "CategoryType = 0"},
    };
    for (const auto& k : cases) {
        c->SetShownTypes(k.mask);
        EXPECT_EQ(c->DataSet().filter(), QString::fromLatin1(k.filter)) << k.mask;
        EXPECT_TRUE(c->DataSet().filtered());
    }
    // An empty mask means no filter at all, not an empty view.
    c->SetShownTypes(0);
    EXPECT_FALSE(c->DataSet().filtered());
    // One blog's categories and its placeholder (whose blog is 0) are left out of another's.
    c->SetShownTypes(384);
    // The kinds are bracketed because "and" binds tighter than "or"; without the brackets, kind 7
    // would pass whatever its blog.
    c->RestrictToBlogList(701);
    EXPECT_EQ(c->DataSet().filter(), QStringLiteral("((CategoryType = 7 or CategoryType = 8) and (DBBlogListId = 701))"));
    EXPECT_EQ(view(c->DataSet()), (QStringList{"8:Bridges(701)", "8:Hiking(701)"}));
    c->SetShownTypes(384);
    c->RestrictToBlogList(702);
    // Rivers has just its placeholder, whose blog field is 0 and not 702, so nothing is left.
    EXPECT_EQ(view(c->DataSet()), QStringList{});
    // The view is still restricted to 702 here, so the answer for 701 must not depend on the
    // filter.
    EXPECT_TRUE(c->HasCategories(701));
    EXPECT_FALSE(c->HasCategories(702));
    module.UnregisterController(c);
}

TEST_F(BlogCategoryTree, SelectCategoriesMatchesByIdThenServerIdThenName)
{
    module.LoadCategories();
    Ctl* c = module.CreateDataController(false);
    const int hiking = storedId(701, QStringLiteral("7"));
    const int bridges = storedId(701, QStringLiteral("9"));
    // storedId gives 0 for a missing row, and the requests below use 0 for "no id", so a failed
    // lookup would turn the id case into something else.
    ASSERT_NE(hiking, 0);
    auto rec = [](int id, const char* server, const char* name, int blog) {
        TPvQjBlogCategoryRec r;
        r.Id = id;
        r.ServerCategoryId = QString::fromLatin1(server);
        r.CategoryName = QString::fromLatin1(name);
        r.DBBlogListId = blog;
        return r;
    };
    // The two lists are the ticks expected afterwards under blog 701 and blog 10, so a tick
    // landing in the wrong blog is noticed too. Take the request with id 0, server id "9" and blog
    // 701: there is no id to go by, "9" finds Bridges in that blog, and the name "whatever" is not
    // looked at.
    const struct {
        TPvQjBlogCategoryRec request;
        QStringList roads;
        QStringList journal;
    } cases[] = {
        {rec(hiking, "", "", 0), {"Hiking"}, {}},
        // an id wins over a wrong server id and name
        {rec(bridges, "nope", "Nope", 999), {"Bridges"}, {}},
        {rec(0, "9", "whatever", 701), {"Bridges"}, {}},
        {rec(0, " 7 ", "", 701), {}, {}},               // exact: the spaces do not match
        {rec(0, "7", "", 10), {}, {}},                  // the server id of another blog
        {rec(0, "", "Notes", 10), {}, {"Notes"}},       // blank server id: blog and name
        {rec(0, "", "notes", 10), {}, {}},              // names match with their case
        {rec(0, "", "Hiking", 702), {}, {}},
    };
    for (const auto& k : cases) {
        // SelectCategories adds ticks and does not remove them, so each case first clears all
        // three stored categories.
        c->SetCategorySelected(hiking, false);
        c->SetCategorySelected(bridges, false);
        c->SetCategorySelected(storedId(10, QStringLiteral("Notes")), false);
        c->SelectCategories({k.request});
        EXPECT_EQ(ticked(*c, 701), k.roads) << k.request.ServerCategoryId.toStdString() << k.request.CategoryName.toStdString();
        EXPECT_EQ(ticked(*c, 10), k.journal) << k.request.CategoryName.toStdString();
    }
    // Selecting never clears a tick.
    c->SelectCategories({rec(hiking, "", "", 0)});
    c->SelectCategories({rec(bridges, "", "", 0)});
    // Hiking was ticked first, but the result lists Bridges first, so it does not follow the order
    // of ticking.
    EXPECT_EQ(ticked(*c, 701), (QStringList{"Bridges", "Hiking"}));
    // The view keeps its filter and place.
    c->SetShownTypes(384);
    c->RestrictToBlogList(701);
    c->GotoFirst();
    const QString filter = c->DataSet().filter();
    // Notes belongs to blog 10 and is hidden by the current filter; the filter text and its active
    // state must be the same after the call.
    c->SelectCategories({rec(0, "", "Notes", 10)});
    EXPECT_EQ(c->DataSet().filter(), filter);
    EXPECT_TRUE(c->DataSet().filtered());
    module.UnregisterController(c);
}

TEST_F(BlogCategoryTree, ToggleChangesOnlyCategories)
{
    module.LoadCategories();
    Ctl* c = module.CreateDataController(true);
    // Lifts the filter so that locate can reach rows of the other kinds.
    c->SetShownTypes(0);
    for (const int kind : {0, 1, 2, 3, 4, 5, 6, 7}) {
        // A kind with no row to find is skipped, as there would be nothing to toggle.
        if (!c->DataSet().locate(QStringLiteral("CategoryType"), pv::DataValue(kind)))
            continue;
        c->ToggleSelection();
        // Null marks a row that cannot be ticked, so a toggle that wrote even false here would
        // fail.
        EXPECT_TRUE(c->DataSet().isNull(QStringLiteral("Selection"))) << kind;
    }
    ASSERT_TRUE(c->DataSet().locate(QStringLiteral("CategoryName"), pv::DataValue(QStringLiteral("Hiking"))));
    c->ToggleSelection();
    EXPECT_EQ(ticked(*c, 701), QStringList{"Hiking"});
    c->ToggleSelection();
    EXPECT_EQ(ticked(*c, 701), QStringList{});
    module.UnregisterController(c);
}

TEST_F(BlogCategoryTree, AReloadEmptiesTicksAndKeepsThePlaceOfARowThatStays)
{
    module.LoadCategories();
    Ctl* c = module.CreateDataController(false);
    c->SetShownTypes(0);
    ASSERT_TRUE(c->DataSet().locate(QStringLiteral("CategoryName"), pv::DataValue(QStringLiteral("Hiking"))));
    c->ToggleSelection();
    int reported = 0;
    // Attached after locate and the first toggle, so the count covers just what the reloads
    // report.
    c->OnCurrentRowChanged = [&](const TPvLkBlogListCategoryTreeListRec&) { ++reported; };
    module.LoadCategories();
    EXPECT_EQ(c->DataSet().asString(QStringLiteral("CategoryName")), QStringLiteral("Hiking"));
    EXPECT_EQ(ticked(*c, 701), QStringList{});
    // The focused row survived the reload, so its listener must hear nothing, although the tick
    // was lost.
    EXPECT_EQ(reported, 0);
    // The focused row is gone: the view goes to its first row and says so.
    db->Execute(QStringLiteral("delete from PV_QZJ_BLOG_CATEGORY where PQZJBC_CATEGORY_ID = '7'"));
    db->Commit();
    module.LoadCategories();
    // The count was 0 after the first reload, so this one report comes from the reload that lost
    // the focused row.
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(c->DataSet().position(), 0);
    module.UnregisterController(c);
}

TEST_F(BlogCategoryTree, AddingStoresTheCategoryOnceAndRefusesAGoneBlog)
{
    module.LoadCategories();
    Ctl* c = module.CreateDataController(false);
    int changes = 0;
    c->OnChanged = [&](bool) { ++changes; };
    // 71 characters outside ASCII, which take 142 bytes in UTF-8, so a limit counted in bytes or a
    // wrong conversion would alter the name read back.
    const QString longName = QString(70, QChar(0x00e9)) + QStringLiteral("Ü");
    for (const QString& name : {QStringLiteral("Ferries"), longName}) {
        TPvQjBlogCategoryRec add;
        add.CategoryName = name;
        add.DBBlogListId = 702;
        ASSERT_TRUE(module.AddCategory(add)) << module.LastError().toStdString();
        EXPECT_NE(add.Id, 0);
        // The request had no server id, and the row is found with the name in that column. The new
        // id is written back into the caller's record.
        EXPECT_EQ(add.Id, storedId(702, name));
        EXPECT_EQ(add.CategoryName, name);
    }
    // One notification for each of the two added categories.
    EXPECT_EQ(changes, 2);
    c->SetShownTypes(384);
    c->RestrictToBlogList(702);
    QStringList added = view(c->DataSet());
    // Sorting makes the comparison independent of how the view orders accented letters.
    added.sort();
    EXPECT_EQ(added, (QStringList{"8:Ferries(702)", "8:" + longName + "(702)"}));
    // The same name again is the same row.
    TPvQjBlogCategoryRec again;
    again.CategoryName = QStringLiteral(" Ferries ");
    again.DBBlogListId = 702;
    ASSERT_TRUE(module.AddCategory(again));
    // The surrounding spaces are trimmed before matching, so the record gets the existing row's
    // id.
    EXPECT_EQ(again.Id, storedId(702, QStringLiteral("Ferries")));
    EXPECT_EQ(queryRowsOfFile(file.path(), QStringLiteral("select count(*) from PV_QZJ_BLOG_CATEGORY where PQZJBC_PQZJBL_ID = 702")),
              QStringList{"2"});
    // Neither the stored rows nor the loaded table may gain a duplicate, hence the check on both.
    EXPECT_EQ(view(c->DataSet()).size(), 2);
    // A blog removed meanwhile: refused, nothing added.
    const int rows = module.Table()->rowCount();
    TPvQjBlogCategoryRec gone;
    gone.CategoryName = QStringLiteral("Lost");
    gone.DBBlogListId = 999;
    EXPECT_FALSE(module.AddCategory(gone));
    EXPECT_FALSE(module.LastError().isEmpty());
    EXPECT_EQ(module.Table()->rowCount(), rows);
    // A refusal leaves the id at 0, so the caller cannot mistake the record for a stored one.
    EXPECT_EQ(gone.Id, 0);
    module.UnregisterController(c);
}

} // namespace
