// The tag tree with its controllers, the month counts and the status tree, over real databases.
#include "ArticleFixture.h"

#include "article_library/dmArticleStatusView.h"
#include "article_library/framArticleStatus.h"

#include <QTreeView>
#include "platform/data/DataCursor.h"

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Reads one field of every record the cursor currently shows, in view order, so a comparison
// checks filtering and sorting as well as the texts.
QStringList names(const pv::DataCursor& c, const QString& field = QStringLiteral("TagName"))
{
    QStringList out;
    for (int i = 0; i < c.recordCount(); ++i)
        out << c.valueAt(i, c.fieldIndex(field)).toString();
    return out;
}

// Adds a tag module and three stored tags to the article fixture. The names are inserted out of
// alphabetical order and in mixed case, so a tree that merely kept insertion order or sorted by
// letter code would fail the comparison.
struct TagFixture : ArticleFixture {
    std::unique_ptr<TdmArticleTag> tags = std::make_unique<TdmArticleTag>();
    TagFixture()
    {
        // The global only borrows the module; tags keeps ownership.
        dmArticleTag = tags.get();
        for (const char* name : {"beta", "Alpha", "gamma"})
            db->Execute(QStringLiteral("insert into PV_QZJ_TAG_LOOKUP (PQZJTL_NAME) values (?)"), {QString::fromLatin1(name)});
        db->Commit();
    }
    // The destructor body runs before the members are destroyed, so the global is cleared while
    // the module still exists.
    ~TagFixture() { dmArticleTag = nullptr; }
};

} // namespace

// Loads the same three tags twice to show that node ids belong to one load and are not reused by
// the next.
TEST(ArticleTags, TreeHoldsFixedNodesAndStoredTagsAndNumbersOnAfterReload)
{
    TagFixture f;
    f.tags->LoadTagTree();
    // With true the controller works on the module's own tree; with false, as in the next test, it
    // gets a private copy.
    TPvLkTagDataController* shared = f.tags->CreateController(true);
    EXPECT_EQ(names(shared->View()), (QStringList{QStringLiteral("Jotara"), QStringLiteral("Private"), QStringLiteral("Shared"),
                                                  QStringLiteral("To be Synchronized"), QStringLiteral("All Entries"), QStringLiteral("My Tags"),
                                                  QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
    // Ids follow the sorted names, not the insertion order: Alpha 1, beta 2, gamma 3. The lookup
    // ignores letter case.
    EXPECT_EQ(f.tags->FindTagId(QStringLiteral("BETA")), 2);
    f.tags->LoadTagTree();
    // The second load goes on counting: Alpha 4, beta 5, gamma 6. An id kept from before the
    // reload therefore finds nothing instead of a different tag, which is why node 1 must be gone.
    EXPECT_EQ(f.tags->FindTagId(QStringLiteral("Alpha")), 4);
    EXPECT_EQ(f.tags->FindTagId(QStringLiteral("gamma")), 6);
    EXPECT_FALSE(f.tags->HasNode(1));

    // Kind filters: tags only; everything but kinds 0, 14 and 15.
    shared->SetShowAll(false);
    EXPECT_EQ(names(shared->View()).size(), 3);
    // Bit n of the mask leaves out kind n. The bits are given out of order here, yet the filter
    // text lists the kinds in ascending order.
    shared->SetExcludedTypes((1u << 15) | (1u << 0) | (1u << 14));
    EXPECT_EQ(shared->FilterText(), QStringLiteral("TagType <> 0 and TagType <> 14 and TagType <> 15"));
    // Of the nine rows the root (0), "My Tags" (14) and the three tags (15) drop out, which leaves
    // 9 - 1 - 1 - 3 = 4.
    EXPECT_EQ(shared->View().recordCount(), 4);
    shared->SetExcludedTypes(0);
    // The name filter matches a part of the name in any letter case, so "MM" finds gamma.
    shared->SetNameFilter(QStringLiteral("MM"));
    EXPECT_EQ(names(shared->View()), QStringList{QStringLiteral("gamma")});
}

TEST(ArticleTags, AddingAndDeletingReachTheStoreAndEveryPrivateCopy)
{
    TagFixture f;
    TPvLkTagDataController* shared = f.tags->CreateController(true);
    // The fixture's tags are removed before the load, so the tree starts without a tag and without
    // the group node -3 that holds them.
    f.db->Execute(QStringLiteral("delete from PV_QZJ_TAG_LOOKUP"));
    f.db->Commit();
    f.tags->LoadTagTree();
    TPvLkTagDataController* mine = f.tags->CreateController(false);
    EXPECT_FALSE(f.tags->HasNode(-3));

    // The first tag brings "My Tags"; a long name stays whole everywhere.
    const QString longName = QString(120, QLatin1Char('n'));
    // The blanks around the name are cut off before it is stored, and the second argument makes
    // the new tag selected. The 120 letters would reveal a field that shortens names in the
    // module, a copy or the table.
    const int id = mine->AddTag(QStringLiteral("  ") + longName + QStringLiteral(" "), true);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(f.tags->HasNode(-3));
    EXPECT_EQ(mine->GetFocusedName(), longName);
    EXPECT_TRUE(mine->GetFocusedSelected());
    // The tag was added through the private copy, so finding it here shows that the change went
    // through the module to the other controller. 15 is the kind of a stored tag.
    EXPECT_TRUE(shared->FocusTag(15, longName.toUpper()));
    mine->ToggleFocusedSelection(); // selections of a private copy are its own
    EXPECT_FALSE(mine->GetFocusedSelected());
    // The new tag arrived in the shared tree already selected, and unticking it in the private
    // copy has not touched that.
    EXPECT_TRUE(shared->GetFocusedSelected());
    mine->ToggleFocusedSelection();
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJTL_NAME from PV_QZJ_TAG_LOOKUP")), QStringList{longName});

    // A name known in another letter case is focused, neither stored nor repeated.
    EXPECT_EQ(mine->AddTag(longName.toUpper(), true), id);
    EXPECT_EQ(f.rows(QStringLiteral("select count(*) from PV_QZJ_TAG_LOOKUP")), QStringList{QStringLiteral("1")});
    // A name of blanks is empty once trimmed. AddTag answers 0 for it, the same value as for a
    // failed store, so callers can test for a positive id.
    EXPECT_EQ(mine->AddTag(QStringLiteral("   "), true), 0);

    TPvLkTagInfoArray selected;
    // Selection goes by name without regard to letter case, and reading it back gives the stored
    // spelling, not the one passed in.
    mine->SetSelectedTags({{longName.toUpper(), 3}});
    mine->GetSelectedTags(selected);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().Name, longName);

    // Deleting the last tag removes the group in the module and in the private copy.
    ASSERT_TRUE(mine->FocusTagId(id));
    mine->DeleteFocusedTag();
    EXPECT_FALSE(f.tags->HasNode(-3));
    // HasNode answers for the module only, so the private copy's own table is searched for the
    // group's kind, 14.
    EXPECT_FALSE(mine->Lookup().table().findRow(QStringLiteral("TagType"), {pv::DataValue(14)}).has_value());
    EXPECT_EQ(f.rows(QStringLiteral("select count(*) from PV_QZJ_TAG_LOOKUP")), QStringList{QStringLiteral("0")});
}

TEST(ArticleTags, AFailingStoreChangesNothing)
{
    TagFixture f;
    // The tree is loaded while the store still works, because the delete below needs an existing
    // tag to fail on.
    f.tags->LoadTagTree();
    // A database task that never signed in fails every call.
    f.tags->ArticleStore = newDBTask()->Article();
    TPvLkTagDataController* c = f.tags->CreateController(true);
    // Adding must reach the store before the tree: a failure gives 0 and leaves no node that the
    // database does not know.
    EXPECT_EQ(c->AddTag(QStringLiteral("new one"), false), 0);
    EXPECT_EQ(f.tags->FindTagId(QStringLiteral("new one")), 0);
    ASSERT_TRUE(c->FocusTag(15, QStringLiteral("alpha")));
    c->DeleteFocusedTag();
    // The same holds for deleting: the node stays as long as its row could not be removed.
    EXPECT_NE(f.tags->FindTagId(QStringLiteral("alpha")), 0);
}

TEST(ArticleMonths, CountsOfOneYearAndTheRootRow)
{
    ArticleFixture f;
    // March 1 and 31 test both ends of a month, and the entries of 2018 and 2020 must stay out.
    // For 2019 that leaves three in March and one in July.
    for (const auto& [id, date] : {std::pair{1, QDate(2019, 3, 1)}, std::pair{2, QDate(2019, 3, 31)}, std::pair{3, QDate(2019, 3, 15)},
                                   std::pair{4, QDate(2019, 7, 4)}, std::pair{5, QDate(2020, 3, 1)}, std::pair{6, QDate(2018, 12, 31)}})
        f.insert({id, QStringLiteral("E"), date});
    TdmArticleMonthViewMode& m = *f.months;
    m.Load();
    m.SetYear(2019);
    // A month without entries shows its bare name; the count in brackets appears only above zero.
    EXPECT_EQ(names(*m.cdsMonthViewMode, QStringLiteral("MonthNameWithCount")),
              (QStringList{QStringLiteral("Jotara"), QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March (3)"),
                           QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"), QStringLiteral("July (1)"),
                           QStringLiteral("August"), QStringLiteral("September"), QStringLiteral("October"), QStringLiteral("November"),
                           QStringLiteral("December")}));
    EXPECT_EQ(m.GetMonthArticleCount(7), 1);
    EXPECT_EQ(m.GetMonthArticleCount(13), 0);

    // The focus survives a recount; a cursor without root never shows it.
    TPvJArticleMonthViewDataController* framed = m.CreateController();
    TPvJArticleMonthViewDataController* grid = m.CreateController();
    grid->SetShowRoot(false);
    // July is focused before the year changes. The recount rewrites the captions, and the row must
    // still be July afterwards.
    m.cdsMonthViewMode->locate(QStringLiteral("Month"), pv::DataValue(7));
    m.SetYear(2020);
    EXPECT_EQ(m.cdsMonthViewMode->asInteger(QStringLiteral("Month")), 7);
    EXPECT_EQ(m.GetMonthArticleCount(3), 1);
    // Both controllers show the same months: 13 rows are the root and twelve months, 12 are the
    // months alone.
    EXPECT_EQ(framed->View().recordCount(), 13);
    EXPECT_EQ(grid->View().recordCount(), 12);
    // -1 is the month value of the root row. This controller hides that row, so it must not report
    // it as focused.
    grid->FocusMonth(-1);
    EXPECT_NE(grid->GetFocusedMonth(), -1);
    m.UnregisterController(grid);

    // Years the store cannot hold count nothing.
    m.SetYear(0);
    // 2020 had one entry in March, so 0 shows that the old counts were cleared and not left
    // standing.
    EXPECT_EQ(m.GetMonthArticleCount(3), 0);
}

TEST(ArticleStatus, FixedTreeInDisplayOrder)
{
    TdmArticleStatusView v;
    EXPECT_EQ(names(*v.cdsArticleStatus, QStringLiteral("StatusName")),
              (QStringList{QStringLiteral("Jotara"), QStringLiteral("To be Synchronized"), QStringLiteral("Draft"), QStringLiteral("Locked"),
                           QStringLiteral("Private"), QStringLiteral("Shared"), QStringLiteral("All Entries")}));
    EXPECT_EQ(v.cdsStatusSummaryView->recordCount(), 6);
    EXPECT_EQ(v.GetFocusedStatusType(), 1);
    // No row has status 2, so the request is ignored and the focus stays on 1.
    v.FocusStatusType(2);
    EXPECT_EQ(v.GetFocusedStatusType(), 1);
    // The summary cursor has a position of its own. FocusSummaryRow carries it over to the tree:
    // its first row has status 3, so the focus moves from 1 to 3.
    v.cdsStatusSummaryView->first();
    v.FocusSummaryRow();
    EXPECT_EQ(v.GetFocusedStatusType(), 3);
}

TEST(ArticleStatus, TreeFrameReportsTheChosenStatus)
{
    TdmArticleStatusView data;
    // The frame takes its data from this global, so it is set before BindData. The inner block
    // destroys the frame before the global is cleared and the data module goes.
    dmArticleStatusView = &data;
    {
        TframArticleStatus frame;
        frame.BindData();
        QList<int> reported;
        frame.OnStatusChanged = [&](int status) { reported << status; };
        frame.SelectStatus(5);
        EXPECT_EQ(frame.GetSelectedStatus(), 5);
        // Exactly one report is expected. The handler is attached after BindData, so the list
        // holds only what SelectStatus caused.
        EXPECT_EQ(reported, QList<int>{5});
        frame.SelectStatus(2); // no such row: the focus stays
        EXPECT_EQ(frame.GetSelectedStatus(), 5);
        // Six statuses hang below the single top row, which makes the seven rows of the tree.
        EXPECT_EQ(frame.Tree()->model()->rowCount(frame.Tree()->model()->index(0, 0)), 6);
    }
    dmArticleStatusView = nullptr;
}
