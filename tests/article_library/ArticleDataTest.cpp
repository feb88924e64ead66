// The article data module over real databases: collections, the lists of every view, counts,
// row patches after saves, lock and draft flags, deletion and the date index.
#include "ArticleFixture.h"

#include "core/db/PvQjSchemaEngine.h"
#include "platform/data/DataCursor.h"

#include <gtest/gtest.h>

using namespace pvtest;

// gtest finds PrintTo through the namespace of the argument, so this overload has to stand where
// QString itself lives. The Qt macros open that namespace when Qt was built inside one and expand
// to nothing otherwise. With it a failed comparison prints the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Read once at start-up, so the dates written by fillEntries and the days passed to the views
// start from the same value in every test.
const QDate kToday = QDate::currentDate();

// Entries of every state: shared and changed, drafts, locked, private, tagged and untagged.
void fillEntries(ArticleFixture& f)
{
    // The values after the title are date, group, draft, locked, post count and publish status.
    // This entry has two posts and status 4, while 105 has status 4 with no posts; the tests
    // expect view 5 value 3 to list 101 and not 105.
    f.insert({101, QStringLiteral("Shared changed"), kToday, -3, false, false, 2, 4});
    f.insert({102, QStringLiteral("Shared synced"), kToday.addDays(-1), -3, false, false, 1, 2});
    // Rows that end early take the defaults of EntryRow: not locked, a null post count and publish
    // status 0.
    f.insert({103, QStringLiteral("Draft"), kToday.addDays(-3), -2, true});
    f.insert({104, QStringLiteral("Locked"), kToday.addMonths(-1), -2, false, true});
    f.insert({105, QStringLiteral("Private, status 4 without post"), kToday.addYears(-1), -4, false, false, 0, 4});
    f.insert({106, QStringLiteral("Older"), QDate(2001, 3, 4), -4});
    // The two spellings of this tag differ only in case, so a search for either one has to find
    // both 101 and 103. Entries 102, 104, 105 and 106 stay untagged, which gives the count of 4
    // for a blank tag name.
    f.tag(101, QStringLiteral("Travel"));
    f.tag(103, QStringLiteral("travel"));
    f.tag(103, QStringLiteral("Food"));
}

} // namespace

TEST(ArticleData, CollectionsGetDraftsOnceAndShowTheDefaultUnderItsOwnName)
{
    ArticleFixture f;
    // With the drafts collection gone, LoadData has to create it again. The second LoadData below
    // shows that the step does not add another one when the row is already there.
    f.db->Execute(QStringLiteral("delete from PV_QZJ_ARTICLE_GROUP where PQZJAG_TYPE = 5"));
    f.db->Commit();
    f.article->LoadData();
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJAG_NAME, coalesce(cast(PQZJAG_PID as varchar(20)), 'none') from PV_QZJ_ARTICLE_GROUP "
                             "where PQZJAG_TYPE = 5")),
              QStringList{QStringLiteral("Draft|none")});
    f.article->LoadData();
    EXPECT_EQ(f.rows(QStringLiteral("select count(*) from PV_QZJ_ARTICLE_GROUP where PQZJAG_TYPE = 5")), QStringList{QStringLiteral("1")});

    // The default collection is shown as "Unclassified Jotaras"; the stored name stays.
    pv::DataCursor& clone = *f.article->cdsArticleCategoryClone;
    // locate moves the cursor to the record, and asString then reads from that current record, so
    // a failed locate must end the test here.
    ASSERT_TRUE(clone.locate(QStringLiteral("PQZJAG_ID"), pv::DataValue(-2)));
    EXPECT_EQ(clone.asString(QStringLiteral("PQZJAG_NAME")), QStringLiteral("Unclassified Jotaras"));
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJAG_NAME from PV_QZJ_ARTICLE_GROUP where PQZJAG_ID = -2")),
              QStringList{QStringLiteral("Unclassified Entries")});
    // Tree and chooser never show unsaved entries (3) or drafts (5); the clone shows all.
    for (pv::DataCursor* c : {f.article->cdsArticleCategory.get(), f.article->cdsArticleCategoryChoose.get()}) {
        for (int i = 0; i < c->recordCount(); ++i) {
            const qint64 type = c->valueAt(i, c->fieldIndex(QStringLiteral("PQZJAG_TYPE"))).toInt();
            EXPECT_NE(type, 3);
            EXPECT_NE(type, 5);
        }
        // Exactly two collections are left out, one of type 3 and one of type 5. Together with the
        // type checks above this shows that nothing else went missing.
        EXPECT_EQ(c->recordCount(), clone.recordCount() - 2);
    }
    EXPECT_EQ(clone.lookup(QStringLiteral("PQZJAG_ID"), {pv::DataValue(-9)}, QStringLiteral("SortField")).toInt(), 3);
    // Lookups of unknown collections answer their "none" values.
    EXPECT_EQ(f.article->GetCollectionType(-2), 1);
    // An id without a collection answers type 7 instead of failing; a name not found below the
    // given parent answers id 0.
    EXPECT_EQ(f.article->GetCollectionType(987654), 7);
    EXPECT_EQ(f.article->FindCollectionId(-1, QStringLiteral("News")), -6);
    EXPECT_EQ(f.article->FindCollectionId(-1, QStringLiteral("Nothing")), 0);
}

TEST(ArticleData, EveryViewListsWhatItsStatementSelects)
{
    ArticleFixture f;
    fillEntries(f);
    f.article->LoadData();
    struct Case {
        std::uint8_t kind;
        qint64 value;
        int dateFilter;
        const char* name;
        QDate day;
        QStringList ids; // newest first
    };
    // Filter 7 adds no date condition, so those cases test the view alone. Filter 0 keeps today,
    // filter 1 yesterday, and filter 2 reaches back far enough for 103, three days old, but not
    // for 104, a month old. The last case joins a tag with a date filter.
    const QList<Case> cases = {
        {5, 1, 7, "", {}, {"101", "102", "103", "104", "105", "106"}},
        {5, 3, 7, "", {}, {"101"}},
        {5, 4, 7, "", {}, {"103"}},
        {5, 5, 7, "", {}, {"104"}},
        {5, 6, 7, "", {}, {"103", "104", "105", "106"}},
        {5, 7, 7, "", {}, {"101", "102"}},
        {4, 0, 7, "", {}, {"103"}},
        {1, -4, 7, "", {}, {"105", "106"}},
        {0, 0, 0, "", QDate(2001, 3, 4), {"106"}}, // the day view adds no date filter
        {7, 15, 7, "TRAVEL", {}, {"101", "103"}},
        {7, 12, 7, "", {}, {"102", "104", "105", "106"}},
        {6, -2, 7, "", {}, {"101", "102", "103", "104", "105", "106"}},
        {5, 1, 0, "", {}, {"101"}},
        {5, 1, 1, "", {}, {"102"}},
        {5, 1, 2, "", {}, {"101", "102", "103"}},
        {7, 15, 2, "travel", {}, {"101", "103"}},
    };
    for (const Case& c : cases) {
        // Cases without a day pass today. The one case with a day of its own is view 0, which must
        // list 106 even though filter 0 alone would ask for today.
        f.article->LoadArticles(c.kind, c.value, c.dateFilter, QString::fromLatin1(c.name), dayOf(c.day.isValid() ? c.day : kToday));
        EXPECT_EQ(f.listedIds(), c.ids) << "view " << int(c.kind) << " value " << c.value << " filter " << c.dateFilter;
    }
    // Counts agree with the lists.
    for (const auto& [status, count] : {std::pair{1, 6}, std::pair{3, 1}, std::pair{4, 1}, std::pair{5, 1}, std::pair{6, 4}, std::pair{7, 2}})
        EXPECT_EQ(f.article->CountArticlesByStatus(status), count) << status;
    // Tag names are matched without regard to case, so this finds "Travel" on 101 and "travel" on
    // 103. The blank name in the next check counts the untagged entries.
    EXPECT_EQ(f.article->CountArticlesByTag(QStringLiteral("tRaVeL")), 2);
    EXPECT_EQ(f.article->CountArticlesByTag(QStringLiteral("  ")), 4);
    // Only 103 and 104 are stored in group -2; the others are in -3 and -4. The expected 6
    // therefore shows that the count for -2 takes in those groups as well.
    EXPECT_EQ(f.article->CountCategoryArticles(-2, QString()), 6);

    // A month, oldest first; calculated columns.
    f.insert({107, QStringLiteral("Second in March"), QDate(2001, 3, 9), -4, true});
    // Month comes first, then year. Entry 107 is dated five days after 106, so it is the last row,
    // and last() below moves to it for the calculated columns.
    f.article->LoadArticlesOfMonth(3, 2001);
    EXPECT_EQ(f.listedIds(), (QStringList{QStringLiteral("106"), QStringLiteral("107")}));
    pv::DataCursor& c = *f.article->cdsArticleClone;
    c.last();
    EXPECT_EQ(c.asInteger(QStringLiteral("DraftIconIndex")), 1);
    EXPECT_EQ(c.asString(QStringLiteral("CollectionName")), QStringLiteral("Jotaras"));
    EXPECT_TRUE(c.isNull(QStringLiteral("PQZJAR_ARTICLE_TEXT")));
}

// The second argument tells whether the clause is the first condition of its statement: true gives
// "where", false gives "and". The leading blank belongs to the result, so it can be appended
// directly. Filters 7 and 42 give an empty string, which leaves the statement unchanged.
TEST(ArticleData, DateFilterClausesJoinTheStatement)
{
    EXPECT_EQ(TdmArticle::GetDateFilterClause(7, true), QString());
    EXPECT_EQ(TdmArticle::GetDateFilterClause(42, false), QString());
    EXPECT_EQ(TdmArticle::GetDateFilterClause(0, true), QStringLiteral(" where datediff(day, PQZJAR_ARTICLE_DATE, current_date) = 0"));
    EXPECT_EQ(TdmArticle::GetDateFilterClause(4, false), QStringLiteral(" and datediff(month, PQZJAR_ARTICLE_DATE, current_date) = 1"));
}

TEST(ArticleData, SavedRowsArePatchedInPlace)
{
    ArticleFixture f;
    fillEntries(f);
    f.article->LoadData();
    f.article->LoadArticles(5, 1, 7, QString(), 0);
    QList<TPvQjDBArticleRowRec> refreshed;
    // The records are collected here to count the refreshes. The UpdateArticleRow calls in the
    // loop must not cause one; the single ArticleSaved call further down must.
    f.article->OnRefreshView = [&](const TPvQjDBArticleRowRec& info) { refreshed << info; };

    struct Case {
        qint64 id;
        bool existed;
        int status; // the row's publish status afterwards
    };
    // 102 starts with status 2 and ends with 4, 101 keeps 4 and 103 keeps 0. 900 is in no table,
    // so the call returns false, yet the row must be found in the list afterwards.
    for (const Case& c : {Case{101, true, 4}, Case{102, true, 4}, Case{103, true, 0}, Case{900, false, 0}}) {
        TPvQjDBArticleRowRec info;
        info.ArticleId = c.id;
        info.Title = QStringLiteral("Saved %1").arg(c.id);
        info.ArticleDate = dayOf(QDate(2020, 5, 6));
        info.Locked = true;
        info.CollectionId = -5;
        EXPECT_EQ(f.article->UpdateArticleRow(info), c.existed) << c.id;
        pv::DataCursor& a = *f.article->cdsArticle;
        ASSERT_TRUE(a.locate(QStringLiteral("PQZJAR_ID"), pv::DataValue(c.id)));
        EXPECT_EQ(a.asInteger(QStringLiteral("PQZJAR_PUBLISH_STATUS")), c.status) << c.id;
        EXPECT_EQ(a.asString(QStringLiteral("PQZJAR_LOCK")), QStringLiteral("Y"));
        EXPECT_TRUE(a.isNull(QStringLiteral("PQZJAR_ARTICLE_TIME")));
        // Only the collection id -5 was given; the name shown in the row is derived from it.
        EXPECT_EQ(a.asString(QStringLiteral("CollectionName")), QStringLiteral("Lyrics"));
    }
    // Nothing went to the database.
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJAR_ARTICLE_TITLE from PV_QZJ_ARTICLE where PQZJAR_ID = 101")),
              QStringList{QStringLiteral("Shared changed")});

    // A save on another day moves the entry in the date index and refreshes the view once.
    TPvQjDBArticleRowRec moved;
    moved.ArticleId = 106;
    moved.ArticleDate = dayOf(QDate(2022, 2, 2));
    // Entry 106 goes from 4 March 2001 to 2 February 2022, day number 44594. Whole day numbers are
    // exact in a double, so the index can be compared without a tolerance.
    f.article->ArticleSaved(moved);
    EXPECT_EQ(f.article->cdsAllArticleByDate->lookup(QStringLiteral("PQZJAR_ID"), {pv::DataValue(106)}, QStringLiteral("PQZJAR_ARTICLE_DATE")).toFloat(),
              moved.ArticleDate);
    ASSERT_EQ(refreshed.size(), 1);
    EXPECT_EQ(refreshed.first().ArticleId, 106);
    // Six is the number of stored entries. Row 900 was only patched into the list and must not
    // turn up among the recent ones. An index past their end answers id 0.
    EXPECT_EQ(f.article->cdsMostRecentArticleUI->recordCount(), 6);
    EXPECT_EQ(f.article->RecentArticles.size(), 6);
    EXPECT_EQ(f.article->GetRecentArticleId(99), 0);
}

TEST(ArticleData, LockAndDraftFlagsReachDatabaseAndRows)
{
    ArticleFixture f;
    fillEntries(f);
    f.article->LoadData();
    f.article->LoadArticles(5, 5, 7, QString(), 0); // locked entries only
    pv::DataCursor& list = *f.article->cdsArticleClone;
    // The return value is the new state, so false means the entry is now unlocked. The loaded view
    // lists locked entries, so the row has to leave it at once, without another load.
    EXPECT_FALSE(f.article->ToggleLock(list, 104, true));
    EXPECT_EQ(f.listedIds(), QStringList());
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJAR_LOCK from PV_QZJ_ARTICLE where PQZJAR_ID = 104")), QStringList{QStringLiteral("N")});

    f.article->LoadArticles(5, 1, 7, QString(), 0);
    // This view lists entries of every state, so the row stays and its flag changes in place. The
    // new state comes back as true.
    EXPECT_TRUE(f.article->ToggleDraft(list, 101, true));
    EXPECT_EQ(list.lookup(QStringLiteral("PQZJAR_ID"), {pv::DataValue(101)}, QStringLiteral("PQZJAR_DRAFT")).toString(), QStringLiteral("Y"));
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJAR_DRAFT from PV_QZJ_ARTICLE where PQZJAR_ID = 101")), QStringList{QStringLiteral("Y")});
    f.article->SetArticleLock(102, true);
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJAR_LOCK from PV_QZJ_ARTICLE where PQZJAR_ID = 102")), QStringList{QStringLiteral("Y")});
    f.article->SetPublishStatus(102, 3);
    EXPECT_EQ(list.lookup(QStringLiteral("PQZJAR_ID"), {pv::DataValue(102)}, QStringLiteral("PQZJAR_PUBLISH_STATUS")).toInt(), 3);
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJAR_PUBLISH_STATUS from PV_QZJ_ARTICLE where PQZJAR_ID = 102")), QStringList{QStringLiteral("3")});
    f.article->SetPublishStatus(999999, 3); // unknown: nothing changes, nothing raised

    // The target collection is the first argument and the entry the second; both are plain ids, so
    // swapping them would still compile.
    f.article->MoveArticleToCollection(-6, 101);
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJAR_PQZJAG_ID from PV_QZJ_ARTICLE where PQZJAR_ID = 101")), QStringList{QStringLiteral("-6")});
}

TEST(ArticleData, DeletionKeepsBusyAndFailedEntriesAndNamesThem)
{
    ArticleFixture f;
    fillEntries(f);
    f.article->LoadData();
    f.article->LoadArticles(5, 1, 7, QString(), 0);
    QList<std::int64_t> closed;
    // 102 counts as busy, so it must survive the deletion and be named in the first message.
    f.article->OnHasRunningPostJob = [](std::int64_t id) { return id == 102; };
    f.article->OnCloseArticleTask = [&](std::int64_t id) { closed << id; };
    const QString longTitle = QString(50, QLatin1Char('x'));
    TPvJArticleTitleInfoArray entries;
    // 424242 was never inserted, so deleting it fails and puts its title into the second message.
    for (const auto& [id, title] : {std::pair{101, QStringLiteral("One")}, std::pair{102, longTitle}, std::pair{103, QStringLiteral("Three")},
                                    std::pair{424242, QStringLiteral("Gone already")}}) {
        TPvJArticleTitleInfoRec e;
        e.ArticleId = id;
        e.Title = title;
        entries << e;
    }
    f.article->DeleteArticles(entries);
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJAR_ID from PV_QZJ_ARTICLE order by 1")),
              (QStringList{QStringLiteral("102"), QStringLiteral("104"), QStringLiteral("105"), QStringLiteral("106")}));
    // The task is closed only for entries that were really deleted, neither for the busy 102 nor
    // for the failed 424242.
    EXPECT_EQ(closed, (QList<std::int64_t>{101, 103}));
    EXPECT_EQ(f.listedIds(), (QStringList{QStringLiteral("102"), QStringLiteral("104"), QStringLiteral("105"), QStringLiteral("106")}));
    EXPECT_FALSE(f.article->cdsAllArticleByDate->locate(QStringLiteral("PQZJAR_ID"), pv::DataValue(101)));
    ASSERT_EQ(f.messages.size(), 2);
    // A title of 50 characters is cut to its first 37 plus three dots, 40 in all.
    EXPECT_TRUE(f.messages[0].endsWith(QStringLiteral("\r\n\r\n") + QString(37, QLatin1Char('x')) + QStringLiteral("..."))) << f.messages[0].toStdString();
    EXPECT_TRUE(f.messages[1].endsWith(QStringLiteral("Gone already"))) << f.messages[1].toStdString();
}

TEST(ArticleData, RecentEntriesFromAnyLowerBoundAreTheNewest)
{
    // Twelve entries modified on eleven days (the two newest share a day).
    ArticleFixture f;
    // Entries 11 and 12 both get 11 March. insert sets the modified time to noon plus the id in
    // seconds, so 12 is still the newer of the two and the order is fixed.
    for (int i = 1; i <= 12; ++i)
        f.insert({i, QStringLiteral("E%1").arg(i), QDate(2021, 3, qMin(i, 11))});
    pv::IntfPtr<IPvQjDBTaskArticle> store = f.db->DBTask()->Article();
    const auto ids = [](const TPvQjRecentArticleArray& list) {
        QStringList out;
        for (const TPvQjRecentArticleRec& r : list)
            out << QString::number(r.Id);
        return out;
    };
    TPvQjExecResultRec result;
    const QStringList newestTen = ids(store->LoadRecentArticles(10, result));
    ASSERT_FALSE(result.Failed);
    // The tenth newest entry is 3, of 3 March. That is why a bound of 3 March holds exactly ten
    // entries, while 9 March holds only 9, 10, 11 and 12 and needs a wider read.
    ASSERT_EQ(newestTen, (QStringList{"12", "11", "10", "9", "8", "7", "6", "5", "4", "3"}));
    const struct {
        const char* what;
        int count;
        QDate since; // invalid: no bound
    } cases[] = {
        {"the tenth newest day", 10, QDate(2021, 3, 3)},
        {"an earlier day", 10, QDate(2000, 1, 1)},
        {"too late a day: every entry is read", 10, QDate(2021, 3, 9)},
        {"after every entry", 10, QDate(2030, 1, 1)},
        {"no bound", 10, QDate()},
        {"more than there are", 14, QDate(2021, 3, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a bound a day number far before 1899 is passed, earlier than the date of any
        // entry.
        const double since = c.since.isValid() ? dayOf(c.since) : -70000.0;
        // The bound may only save reading: whatever day it names, the list has to equal the one
        // read without it.
        EXPECT_EQ(ids(store->LoadRecentArticlesSince(c.count, since, result)), ids(store->LoadRecentArticles(c.count, result)));
        EXPECT_FALSE(result.Failed);
    }
    EXPECT_EQ(ids(store->LoadRecentArticles(14, result)).size(), 12);
    // The module finds the same ten through its date index.
    f.article->LoadData();
    QStringList shown;
    for (int i = 0; i < f.article->cdsMostRecentArticleUI->recordCount(); ++i)
        shown << QString::number(f.article->GetRecentArticleId(i));
    EXPECT_EQ(shown, newestTen);
}
