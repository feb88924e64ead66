// Ping services, an entry's trackbacks and pingbacks, the stored trackback addresses and the blog
// template tree over a real database: what the options store chose, what the article store keeps with
// the entry, and the template rows the blog-list store gives.
#include "core/db/DbTestSupport.h"

#include "publishing/dmArticlePingServer.h"
#include "publishing/dmBlogTemplate.h"
#include "publishing/dmPingProvider.h"
#include "publishing/dmTrackPingURL.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Sets up only the sign-in and the article group that entries are filed in. Each test inserts the
// services, addresses or blogs it needs, so their ids do not affect one another.
class PingsAndTemplates : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        // Borrowed from the fixture and cleared in TearDown. Some calls below pass no store of
        // their own.
        dmQessikDB = db.get();
        // newEntry puts its entries in group -2, so the group has to exist before one is saved.
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unfiled', 1)"));
        db->Commit();
    }
    void TearDown() override
    {
        // The provider source is static and would carry over into the next test, so it is reset to
        // an empty one.
        TdmPingProvider::SetProviderSource({});
        dmQessikDB = nullptr;
    }
    // The task belongs to the data module; callers use the pointer only while the fixture lives.
    IPvQjDBTask* store() const { return db->DBTask(); }
    QStringList rows(const QString& sql) const { return queryRows(db->connectionName(), sql); }
    // Builds an entry without an id. SaveEntry fills in the id, so tests pass a variable and read
    // e.Id afterwards.
    TPvQjDBEntryRec newEntry(const QString& title, const TPvLkArticlePingServerInfoArray& pings)
    {
        TPvQjDBEntryRec e;
        e.CollectionId = -2;
        e.EntryDate = 45000;
        e.Title = title;
        e.PingServers = pings;
        return e;
    }
    // One text per ping: type, address, permalink. The trim drops the space left behind by an
    // empty permalink. Row ids are left out, so the tests compare them separately.
    static QStringList described(const TPvLkArticlePingServerInfoArray& pings)
    {
        QStringList out;
        // The two-argument arg fills both places in one pass, so a "%" sequence inside an address
        // is not taken for a place marker.
        for (const auto& p : pings)
            out << QStringLiteral("%1 %2 %3").arg(p.Type).arg(p.PingURL, p.BlogPermalink).trimmed();
        return out;
    }

    // Declared before the data module, so the file is destroyed after the module that has it open.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
};

TEST_F(PingsAndTemplates, ThePingChoiceComesFromTheOptionsStore)
{
    // Given out of order and with two services of the same name, so that both the sorting and the
    // handling of equal names show in the result.
    TdmPingProvider::SetProviderSource([](TPvLkPingServiceProviderArray& out) {
        out.append({4, QStringLiteral("Weblogs"), QStringLiteral("http://127.0.0.1:1/w"), true, true});
        out.append({2, QStringLiteral("Alpha"), QStringLiteral("http://127.0.0.1:1/a"), false, false});
        out.append({9, QStringLiteral("Alpha"), QStringLiteral("http://127.0.0.1:1/a2"), false, true}); // shown by default
        out.append({5, QStringLiteral("Mid"), QStringLiteral("http://127.0.0.1:1/m"), false, false});
    });
    TdmPingProvider pings;
    // both services named Alpha stay, ordered by name; shown as the list marks them
    QStringList listed;
    for (const TdmPingProvider::Row& r : pings.Providers())
        listed << QStringLiteral("%1 %2 %3 %4").arg(r.Id).arg(r.Name).arg(r.Show ? "shown" : "-").arg(r.ServiceType);
    // Sorted by name, with 2 before 9 for the two called Alpha. The last column is 1 only for
    // Weblogs, the one service given with the first flag true.
    EXPECT_EQ(listed, (QStringList{"2 Alpha - 0", "9 Alpha shown 0", "5 Mid - 0", "4 Weblogs shown 1"}));
    EXPECT_FALSE(pings.PingSettings.Enabled);

    // Clears whatever choice the database already holds, so that only the three ids below count.
    db->Execute(QStringLiteral("delete from PV_QZJ_PING_PROVIDER_OPTION"));
    for (const int id : {5, 77, 2})
        db->Execute(QStringLiteral("insert into PV_QZJ_PING_PROVIDER_OPTION (PQZJPPO_PROVIDER_ID) values (?)"), {id});
    // This option turns Enabled on. Matching on the code changes an existing row instead of adding
    // a second one for the same option.
    db->Execute(QStringLiteral("update or insert into PV_QZJ_OPTIONS (PQZJO_CODE, PQZJO_VALUE) values ('USE_EXT_PING', 1) matching (PQZJO_CODE)"));
    db->Commit();
    // The stored choice replaces the default marks: 9 was shown by default but is not among 5, 77
    // and 2, so it is no longer shown. 77 belongs to no service.
    pings.LoadShownProviders(store());
    EXPECT_TRUE(pings.PingSettings.Enabled);
    TPvJPingProviderInfoArray shown;
    pings.GetShownProviders(shown);
    ASSERT_EQ(shown.size(), 2); // the id no service has ticks nothing
    // The shown services come in list order, by name, not in the order the ids were stored: Alpha
    // (2) before Mid (5).
    EXPECT_EQ(shown[0].Name, QStringLiteral("Alpha"));
    EXPECT_EQ(shown[0].Id, 2);
    EXPECT_EQ(shown[0].Link, QStringLiteral("http://127.0.0.1:1/a"));
    EXPECT_EQ(shown[1].Id, 5);
    // Starts with a 1 to tell appending from replacing. A caller that wants only the shown ids
    // clears the array first, as done below.
    TPvLkIntegerArray ids{1};
    pings.GetShownProviderIds(ids);
    EXPECT_EQ(ids, (TPvLkIntegerArray{1, 2, 5})); // appended

    // An empty set unticks every service.
    pings.ApplyShownIds({});
    ids.clear();
    pings.GetShownProviderIds(ids);
    EXPECT_TRUE(ids.isEmpty());
    pings.SetAllShown(true);
    pings.GetShownProviderIds(ids);
    // The array was empty before the call, so 4 is every service, both called Alpha included.
    EXPECT_EQ(ids.size(), 4);
    // no database: the choice stays as it is
    pings.LoadShownProviders(nullptr);
    EXPECT_TRUE(pings.PingSettings.Enabled);
    EXPECT_EQ(pings.LoadCount, 2);
}

// Saves an entry with four pings, reads it back, lets a second entry reuse a row id, then changes,
// removes and adds pings and saves again. Stored row ids are checked throughout, since an
// unchanged or edited ping should keep its row.
TEST_F(PingsAndTemplates, TheTrackbacksOfAnEntryAreKeptWithIt)
{
    TPvQjExecResultRec r;
    // Each item is a case: an address with spaces around it, which is stored trimmed; an id of -3,
    // which gets a real one; a blank address; and the second address again with another permalink,
    // which counts as a ping of its own.
    TPvQjDBEntryRec e = newEntry(QStringLiteral("Reply"),
                                 {{0, QStringLiteral(" http://tb.example/trackback/1 "), QString(), 1},
                                  {-3, QStringLiteral("http://other.example/xmlrpc.php"), QStringLiteral("http://other.example/2024/a/"), 0},
                                  {0, QStringLiteral("   "), QString(), 1}, // a blank address pings nothing
                                  {0, QStringLiteral("http://other.example/xmlrpc.php"), QStringLiteral("http://other.example/ünï/"), 0}});
    store()->Article()->SaveEntry(e, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // SaveEntry writes the new ids back into the entry passed in. The list keeps its four items,
    // and the blank one stays at id 0 because no row was made for it.
    ASSERT_EQ(e.PingServers.size(), 4);
    EXPECT_GT(e.PingServers[0].Id, 0);
    EXPECT_GT(e.PingServers[1].Id, 0);
    EXPECT_EQ(e.PingServers[2].Id, 0);
    TPvQjDBEntryRec back;
    ASSERT_TRUE(store()->Article()->LoadEntry(e.Id, back, r));
    // Read back in the order given, without the blank item, so index 2 here is what was index 3 in
    // e.
    EXPECT_EQ(described(back.PingServers),
              (QStringList{"1 http://tb.example/trackback/1", "0 http://other.example/xmlrpc.php http://other.example/2024/a/",
                           QString::fromUtf8("0 http://other.example/xmlrpc.php http://other.example/ünï/")}));
    EXPECT_EQ(back.PingServers[0].Id, e.PingServers[0].Id);
    // what a publish of the entry sends
    const QList<TPvLkEntryPingRec> sent = store()->BlogService()->GetEntryPings(e.Id, r);
    // The blank address is not sent either: three of the four remain.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].Type, 1);
    EXPECT_EQ(sent[1].TargetLink, QStringLiteral("http://other.example/2024/a/"));

    // a second entry that names the first one's row by id gets a row of its own
    TPvQjDBEntryRec other = newEntry(QStringLiteral("Other"), {{back.PingServers[0].Id, QStringLiteral("http://elsewhere.example/tb"), QString(), 1}});
    // The ping names a row that belongs to the first entry. It must not be taken over, or the
    // first entry would lose its trackback.
    store()->Article()->SaveEntry(other, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_NE(other.PingServers[0].Id, back.PingServers[0].Id);

    // changed, one removed, one added: the stored rows follow
    back.PingServers[1].BlogPermalink = QStringLiteral("http://other.example/2024/b/");
    // Done after the change to index 1, because the removal shifts that item to index 0.
    back.PingServers.removeAt(0);
    back.PingServers.append({0, QStringLiteral("https://third.example/tb"), QString(), 1});
    // The save compares with the stored rows: a known id is updated, a missing one deleted and an
    // id of 0 inserted.
    store()->Article()->SaveEntry(back, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    TPvQjDBEntryRec again;
    ASSERT_TRUE(store()->Article()->LoadEntry(e.Id, again, r));
    EXPECT_EQ(described(again.PingServers),
              (QStringList{"0 http://other.example/xmlrpc.php http://other.example/2024/b/",
                           QString::fromUtf8("0 http://other.example/xmlrpc.php http://other.example/ünï/"), "1 https://third.example/tb"}));
    // The edited ping still has the id from the very first save; in e it stands at index 1.
    EXPECT_EQ(again.PingServers[0].Id, e.PingServers[1].Id); // changed in place
    // Three rows less one removed plus one added is three again.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_ARTICLE_TBACK_PBACK where PQZJATP_PQZJAR_ID = %1").arg(e.Id)), QStringList{"3"});
    // The second entry's single row is untouched by the later save of the first.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_ARTICLE_TBACK_PBACK where PQZJATP_PQZJAR_ID = %1").arg(other.Id)), QStringList{"1"});
}

// No entry is saved here: an item added with id 0 already has its id when it is in the list, and
// the next one gets the following number.
TEST_F(PingsAndTemplates, NewEntryIdsComeFromTheTrackbackGenerator)
{
    TdmArticlePingServer list;
    ASSERT_TRUE(list.AddOrUpdateEntry({0, QStringLiteral("http://a.example/tb"), QString(), 1}));
    ASSERT_TRUE(list.AddOrUpdateEntry({0, QStringLiteral("http://b.example/tb"), QString(), 1}));
    const std::int32_t first = list.Rows()[0].Id;
    EXPECT_GT(first, 0);
    EXPECT_EQ(list.Rows()[1].Id, first + 1);
}

TEST_F(PingsAndTemplates, TheStoredTrackbackAddressesAreListedUnselected)
{
    TdmTrackPingURL urls;
    // A null store gives an empty list and no failure.
    urls.RefreshTrackbackURLs(nullptr);
    EXPECT_TRUE(urls.Rows().isEmpty());
    db->Execute(QStringLiteral("insert into PV_QZJ_TRACKBACK_PING_URL (PQZJTPU_ID, PQZJTPU_URL) values (41, 'http://tb.example/1')"));
    // The address is bound as a parameter and holds letters outside ASCII, to show that they come
    // back unchanged.
    db->Execute(QStringLiteral("insert into PV_QZJ_TRACKBACK_PING_URL (PQZJTPU_ID, PQZJTPU_URL) values (42, ?)"),
                {QStringLiteral("http://tb.example/ünï")});
    db->Commit();
    // Without an argument the committed rows are found, unlike with the explicit null above.
    urls.RefreshTrackbackURLs();
    ASSERT_EQ(urls.Rows().size(), 2);
    EXPECT_EQ(urls.Rows()[0].Id, 41);
    EXPECT_EQ(urls.Rows()[1].URL, QStringLiteral("http://tb.example/ünï"));
    for (const TdmTrackPingURL::Row& r : urls.Rows())
        EXPECT_EQ(r.IsSelected, QLatin1Char('N'));
    urls.RefreshTrackbackURLs();
    EXPECT_EQ(urls.Rows().size(), 2); // read again, not added
}

// Writes each row as "id/parent type name Y or N", so "701/601 2 Roads Y" is row 701 under 601, of
// type 2, with its template present. It stands outside the fixture because the last test, which
// has no database, uses it too.
QStringList TemplateRows(const TdmBlogTemplate& t)
{
    QStringList out;
    for (const TdmBlogTemplate::Row& r : t.Rows())
        out << QStringLiteral("%1/%2 %3 %4 %5").arg(r.Id).arg(r.Pid).arg(r.TemplateType).arg(r.TemplateName).arg(r.TemplateExist ? "Y" : "N");
    return out;
}

// Checks the rows built from stored accounts and blogs, then changing and removing them, then the
// folder of a blog list.
TEST_F(PingsAndTemplates, TemplateRowsFromTheBlogListStore)
{
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                               "values (601, 'Travel', 'me', 7, '')"));
    // An account without blogs, which is expected to give no row at all.
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                               "values (602, 'Empty', 'me', 7, '')"));
    // Roads has a template hash and Rivers below has none. That alone makes the difference between
    // Y and N in the expected rows.
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE, "
                               "PQZJBL_BLOG_TEMPLATE_HASH) values (701, 'Roads', 'x', 601, 1, 'f00d')"));
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                               "values (702, 'Rivers', 'x', 601, 1)"));
    db->Commit();
    TempFolder root;
    TdmBlogTemplate templates;
    // Set before any folder is asked for, so that folders are made in the temporary directory.
    templates.TemplateRoot = root.path();
    // Even without a store the first row, with id -1, is there. Loading again starts afresh, so it
    // does not appear twice.
    templates.LoadTemplates(nullptr);
    EXPECT_EQ(TemplateRows(templates), QStringList{"-1/0 0 Select Blog Template Y"});
    templates.LoadTemplates(store());
    EXPECT_EQ(TemplateRows(templates), (QStringList{"-1/0 0 Select Blog Template Y", "601/0 1 Travel N", "701/601 2 Roads Y", "702/601 2 Rivers N"}));
    EXPECT_TRUE(templates.IsTemplateRow(701));
    EXPECT_FALSE(templates.IsTemplateRow(1234));
    templates.SetTemplateExists(702, true);
    templates.SetTemplateExists(1234, true); // no such row: nothing
    templates.RemoveBlog(701);                // not a blog row: nothing
    EXPECT_EQ(templates.Rows().size(), 4u);
    // Index 3 is Rivers, which was N until SetTemplateExists(702, true).
    EXPECT_TRUE(templates.Rows()[3].TemplateExist);
    // Takes the id of the account row and removes it with both rows under it; only the first row
    // remains.
    templates.RemoveBlog(601);
    EXPECT_EQ(TemplateRows(templates), QStringList{"-1/0 0 Select Blog Template Y"});

    // the folder of blog list 7: the root followed by 7, made when missing
    const QString folder = templates.GetTemplateFolder(7);
    // cleanPath evens out separators, so a trailing slash on either side does not matter.
    EXPECT_EQ(QDir::cleanPath(folder), QDir::cleanPath(root.path() + QStringLiteral("/7")));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The second call finds the folder already there and gives the same path.
    EXPECT_EQ(templates.GetTemplateFolder(7), folder);
}

// Needs no database: the rows are handed over directly and names for missing parents come from a
// callback.
TEST(BlogTemplateRows, MissingBlogRowsAreNamedAfterTheBlogTreeAndKnownIdsOnlyRenamed)
{
    TdmBlogTemplate templates;
    // Only id 50 has a name here; for other ids the callback gives an empty text.
    templates.NodeName = [](int id) { return id == 50 ? QStringLiteral("Peer blogs") : QString(); };
    // Rows are taken one by one. 701 has parent 50, which has no row yet, so one is added ahead of
    // it with type 1, the callback's name and N. 702 finds it there. 60 comes as a row of its own
    // before its child 801, so it keeps the name "Own row" and the callback is not needed for it.
    templates.AddTemplates({{701, 50, QStringLiteral("Roads"), QString(), 2, true},
                            {702, 50, QStringLiteral("Rivers"), QString(), 2, false},
                            // a known id: renamed, its parent, kind and presence kept
                            {701, 99, QStringLiteral("Roads and Paths"), QString(), 1, false},
                            {60, 0, QStringLiteral("Own row"), QString(), 1, false},
                            {801, 60, QStringLiteral("Lakes"), QString(), 2, true}});
    // The second 701 changed only the name: it still stands under 50 and not 99, with type 2 and
    // Y, and at its old position.
    EXPECT_EQ(TemplateRows(templates),
              (QStringList{"50/0 1 Peer blogs N", "701/50 2 Roads and Paths Y", "702/50 2 Rivers N", "60/0 1 Own row N", "801/60 2 Lakes Y"}));
}

} // namespace
