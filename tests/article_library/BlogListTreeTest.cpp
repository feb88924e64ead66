// The blog-list tree of My Articles built from the account tables of a real database.
#include "ArticleFixture.h"

#include "article_library/PvJBlogListActions.h"
#include "article_library/PvLkBlogListDataController.h"
#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/dmMyArticle.h"
#include "article_library/framMyArticle.h"
#include "companion/PvQjDBTask/PvQjBlogAccountRecords.h"
#include "common/ServiceLibraries.h"
#include "core/db/DBCrypto.h"
#include "core/db/PvQjDataClasses.h"
#include "foundation/PvLinkOpener.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "task_hub/dmQeTaskManager.h"

#include <QClipboard>
#include <QDir>
#include <QTreeView>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <tuple>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Supplies a database, the article modules and the blog-list module to each test. The order of the
// members matters: f is built first and destroyed last, so the database outlives the module that
// reads from it. The global dmMyArticle is set once the module exists and cleared before it is
// destroyed.
class BlogListTree : public ::testing::Test {
protected:
    ArticleFixture f;
    std::unique_ptr<TdmMyArticle> module = std::make_unique<TdmMyArticle>();

    BlogListTree() { dmMyArticle = module.get(); }
    ~BlogListTree() override { dmMyArticle = nullptr; }

    void account(int id, const QString& name, bool pages, const QString& password = QString())
    {
        // All accounts get user "me" and host 7. Password and token are encrypted with the
        // database's key, or null if no password is given. The token secret is always written
        // unencrypted, so the tests also see how a value stored in the clear is read.
        f.db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                     "PQZJBA_SUPPORT_PAGE, PQZJBA_PASSWORD, PQZJBA_TOKEN, PQZJBA_TOKEN_SECRET, PQZJBA_USERHASH) values (?, ?, 'me', 7, ?, ?, ?, ?, '')"),
                      {id, name, pages ? QStringLiteral("Y") : QStringLiteral("N"),
                       password.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(pv::DBCrypto::encrypt(password, f.db->Passkey)),
                       password.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(pv::DBCrypto::encrypt(QStringLiteral("tok"), f.db->Passkey)),
                       QStringLiteral("plain-secret")});
        f.db->Commit();
    }
    // The kind matters for the community account: 1, 2 and 3 place a journal under the public,
    // private or shared group node. Other blogs use the default 1.
    void blog(int id, int accountId, const QString& name, int kind = 1)
    {
        f.db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                     "values (?, ?, 'x', ?, ?)"),
                      {id, name, accountId, kind});
        f.db->Commit();
    }
    // "name/kind/parent" of every row a controller's view shows, in its order.
    static QStringList shown(TPvLkBlogListDataController& c)
    {
        QStringList out;
        pv::DataCursor& v = c.ViewCursor();
        // Goes through the rows of the view without moving the cursor, so reading the tree does
        // not change the focus. Rows filtered out of the view do not appear.
        for (const pv::RowId row : v.viewRows()) {
            const pv::DataRecord r = v.table().record(row);
            out << QStringLiteral("%1/%2/%3").arg(r.asString(QStringLiteral("Name"))).arg(r.asInteger(QStringLiteral("BlogListType")))
                       .arg(r.asInteger(QStringLiteral("Pid")));
        }
        return out;
    }
    // A filled tree: the community account with its three journals, an account with pages and two
    // blogs, and an account without blogs.
    void fill()
    {
        // Id 1 is the community account. Its journals are shown under group nodes, while 601 keeps
        // its blogs below itself.
        account(1, QStringLiteral("Community"), false);
        blog(801, 1, QStringLiteral("Open"), 1);
        blog(802, 1, QStringLiteral("Closed"), 2);
        blog(803, 1, QStringLiteral("Together"), 3);
        account(601, QStringLiteral("Travel"), true, QStringLiteral("s3cret"));
        blog(701, 601, QStringLiteral("Roads"));
        blog(702, 601, QStringLiteral("Rivers"));
        account(602, QStringLiteral("Empty"), false);
        // The rows above went straight to the tables, so the tree knows them only after this load.
        // Tests that change tables later must load again.
        module->Load();
    }
};

// Right-click in the blog-list tree: the menu of the node kind; account commands wait for the
// account wizard and say so, Copy URL puts the node's address on the clipboard.
TEST_F(BlogListTree, RightClickMenuFollowsTheNodeKind)
{
    fill();
    f.db->Execute(QStringLiteral("update PV_QZJ_BLOG_ACCOUNT set PQZJBA_BLOG_URL = 'https://travel.example.org/' where PQZJBA_ID = 601"));
    f.db->Commit();
    // fill has already loaded the tree; the address written after that needs a second load to
    // reach the node.
    module->Load();
    TPvQjBlogListViewController view;
    view.InitView();
    QTreeView* tree = view.BlogListTree;
    tree->resize(300, 500);
    tree->show();
    const auto nodeOf = [tree](const QString& name) {
        // match gives an empty list when nothing fits, and value(0) then yields an invalid index
        // instead of failing.
        return tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchRecursive).value(0);
    };
    const auto itemsOf = [](QMenu* menu) {
        QStringList items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                items << a->text();
        return items;
    };
    // rightClick hides the menu before returning it. Its actions can still be read and triggered,
    // so the test needs no open popup.
    QMenu* menu = rightClick(tree, nodeOf(QStringLiteral("Travel")));
    ASSERT_TRUE(menu);
    EXPECT_EQ(itemsOf(menu), (QStringList{"New Account", "Account Settings", "Delete Account", "Update Account", "&Copy URL to clipboard"}));
    // Without the program's wizard only Delete Account (an account node) has something to run.
    for (const auto& [tag, enabled] : {std::pair{0, false}, std::pair{1, false}, std::pair{2, true}, std::pair{3, false}})
        EXPECT_EQ(view.ViewActions.at(tag)->isEnabled(), enabled) << tag;
    QGuiApplication::clipboard()->clear();
    menuItem(menu, QStringLiteral("&Copy URL to clipboard"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://travel.example.org/"));
    // The menu of a blog node is asked for directly by kind; it offers the web page and no
    // commands to create or delete an account.
    EXPECT_EQ(itemsOf(view.ContextMenuFor(PvBlogListKind::Blog)), (QStringList{"&View Web Jotara Page", "&Copy URL to clipboard", "Update Account"}));

    // A built-in group has no menu; a handler of the main window takes the request instead.
    EXPECT_EQ(rightClick(tree, nodeOf(QStringLiteral("Shared"))), nullptr);
    // Minus one is no node kind, so a handler that was never called cannot pass for one that was.
    int askedFor = -1;
    // Once a handler is set, no menu pops up. The handler gets the kind of the clicked node, here
    // the account kind.
    view.OnContextMenu = [&](int type, int, int) { askedFor = type; };
    EXPECT_EQ(rightClick(tree, nodeOf(QStringLiteral("Travel"))), nullptr);
    EXPECT_EQ(askedFor, PvBlogListKind::Account);
}

// The navigation tree lists each account's blogs under it, with their pages; a blog node opens its
// address and copies it.
TEST_F(BlogListTree, NavigationTreeListsBlogsUnderTheirAccounts)
{
    fill();
    f.db->Execute(QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_URL = 'https://roads.example.org/' where PQZJBL_ID = 701"));
    f.db->Commit();
    module->Load();
    TPvQjBlogListViewController view;
    view.InitView();
    view.Active = true;
    QTreeView* tree = view.BlogListTree;
    QAbstractItemModel* model = tree->model();
    const auto nodeOf = [model](const QString& name) {
        return model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchRecursive | Qt::MatchExactly).value(0);
    };
    // node: its parent node ("" for a top node, "-" when not listed).
    const std::pair<const char*, const char*> cases[] = {
        {"Travel", "Web Jotara"}, {"Roads", "Travel"},    {"Rivers", "Travel"},
        {"Open", "Public Web Jotara"}, {"Empty", "-"}, {"Default Categories", "-"}, {"Select Blog Template", "-"},
    };
    // A parent of "-" means the node must not be in the tree. "Empty" is such a case because it
    // has no blogs. "Open" belongs to the community account but is expected under its group node.
    for (const auto& [node, parent] : cases) {
        SCOPED_TRACE(node);
        const QModelIndex index = nodeOf(QString::fromLatin1(node));
        // Both sides are wrapped so that the characters are compared; comparing the plain pointers
        // would not tell whether the texts are equal.
        if (QLatin1String(parent) == QLatin1String("-")) {
            EXPECT_FALSE(index.isValid());
            continue;
        }
        ASSERT_TRUE(index.isValid());
        EXPECT_EQ(index.parent().data().toString(), QString::fromLatin1(parent));
    }
    // Travel offers pages: each of its blogs has a "Pages" node.
    const QModelIndex roads = nodeOf(QStringLiteral("Roads"));
    ASSERT_EQ(model->rowCount(roads), 1);
    EXPECT_EQ(model->index(0, 0, roads).data().toString(), QStringLiteral("Pages"));

    QStringList opened;
    // The opener is replaced, so no browser starts and the address can be checked. The old one
    // goes back at the end of the test.
    auto previous = pv::setLinkOpener([&](const QString& address) {
        opened << address;
        return true;
    });
    // The actions work on the current node, so it must be set before they are checked or
    // triggered. Moving to the account node later has to disable the page action again.
    tree->setCurrentIndex(roads);
    QAction* viewPage = view.ViewActions.at(4);
    ASSERT_TRUE(viewPage->isEnabled());
    viewPage->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://roads.example.org/")});
    QGuiApplication::clipboard()->clear();
    view.ViewActions.at(5)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://roads.example.org/"));
    tree->setCurrentIndex(nodeOf(QStringLiteral("Travel")));
    EXPECT_FALSE(viewPage->isEnabled());
    pv::setLinkOpener(previous);
}

// The data area's summary of the root lists the accounts and groups of its own view, not the tree's
// built-in helpers; an account's summary lists its blogs.
TEST_F(BlogListTree, SummaryOfTheRootShowsItsViewAndAnAccountItsBlogs)
{
    fill();
    TframMyArticle frame;
    // The root is asked for twice, before and after the account. The last case shows that going
    // back brings the 7 rows again rather than leaving the two blogs Roads and Rivers.
    const struct {
        int id;
        int sub;
        int rows;
    } cases[] = {{-1, 1, 7}, {601, PvBlogListKind::Account, 2}, {-1, 1, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        frame.ShowNode(false, 3, c.id, c.sub, 0, QString());
        EXPECT_EQ(frame.GetRecordCount(), c.rows);
    }
}

// No account is written here, so every node listed comes from the module itself. "Web Jotara" is
// the root with parent 0; the other ten hang under -1. The order is a fixed one and does not
// follow the kind numbers: kinds 23, 24 and 22 stand between 2 and 3.
TEST_F(BlogListTree, FreshDatabaseHoldsTheElevenBuiltInNodesInOrder)
{
    module->Load();
    EXPECT_EQ(shown(module->MasterController()),
              (QStringList{"Web Jotara/1/0", "Task List/2/-1", "Private/23/-1", "Shared/24/-1", "To be Synchronized/22/-1",
                           "Default Categories/3/-1", "By Blog/4/-1", "Select Blog Template/5/-1", "Public Web Jotara/6/-1",
                           "Private Web Jotara/7/-1", "Shared Web Jotara/8/-1"}));
}

TEST_F(BlogListTree, AccountsAndBlogsFromTheStoreWithSubNodesAndLookups)
{
    fill();
    TPvLkBlogListDataController& m = module->MasterController();
    TPvLkAccountBlogListInfoArray lists;
    m.GetBlogListsOfAccount(601, lists);
    ASSERT_EQ(lists.size(), 2u);
    // Joining the names checks content and order in one step. Roads comes before Rivers, as they
    // were inserted; sorting by name would turn them round.
    EXPECT_EQ(lists[0].Name + lists[1].Name, QStringLiteral("RoadsRivers"));
    // Journals hang under their group nodes, yet belong to account 1; their host is not the account's.
    const struct {
        int id;
        int account;
        int host;
        bool community;
    } cases[] = {{801, 1, 0, true}, {802, 1, 0, true}, {803, 1, 0, true}, {701, 601, 7, false}, {601, 0, 0, false}, {999, 0, 0, false}};
    // Every account row carries host 7, so the host 0 expected for the journals shows that it is
    // not taken from the account. 601 is an account and 999 unknown; neither is a blog list, so
    // both answer zeros.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(m.GetAccountIdOfBlogList(c.id), c.account);
        EXPECT_EQ(module->GetAccountHostIdOfBlogList(c.id), c.host);
        EXPECT_EQ(m.IsCommunityBlogList(c.id), c.community);
    }
    EXPECT_EQ(module->GetBlogListName(802), QStringLiteral("Closed"));
    EXPECT_EQ(module->GetBlogListName(999), QString());
    EXPECT_EQ(module->GetBlogListIconIndex(999), -1);
    int found = 0;
    // Account names are compared without regard to case. "Roads" exists in the tree, but as a
    // blog, so the search must not find it.
    EXPECT_TRUE(module->FindAccountByName(QStringLiteral("tRAVEL"), found));
    EXPECT_EQ(found, 601);
    EXPECT_FALSE(module->FindAccountByName(QStringLiteral("Roads"), found));

    // Pages nodes of the blogs of the account with pages only, ids above the counter start, kept on update.
    auto pagesOf = [&](int blogId) {
        // Looks for a node by two columns at once: Extra holds the blog's id and kind 16 marks a
        // "Pages" node. Without such a node the result is 0.
        const pv::DataValue id = m.ViewCursor().lookup(QStringLiteral("Extra;BlogListType"), {blogId, 16}, QStringLiteral("Id"));
        return id.isNull() ? 0 : int(id.toInt());
    };
    const int pages = pagesOf(701);
    EXPECT_GT(pages, 10000000);
    EXPECT_EQ(pagesOf(801), 0);
    TPvLkAccountBlogListTreeRec again;
    again.Id = 701;
    again.Pid = 999; // an update never moves a node
    again.Name = QStringLiteral("Roads renamed");
    again.BlogListType = 15;
    // Feature 4 is what account 601, which supports pages, also carries. With it the blog keeps
    // its "Pages" node during the update.
    again.Features = 4;
    m.AddNode(again);
    // The id must be the same as before. Removing and creating the node again would hand out a new
    // one, and whoever remembered the old id would point at nothing.
    EXPECT_EQ(pagesOf(701), pages);
    EXPECT_EQ(m.GetAccountIdOfBlogList(701), 601);

    // Secrets never enter the tree.
    for (const char* column : {"Password", "Username", "Token", "TokenSecret"})
        EXPECT_EQ(module->cdsCompleteBlogList()->fieldIndex(QString::fromLatin1(column)), -1) << column;
}

TEST_F(BlogListTree, MyArticlesViewHidesAccountsWithoutBlogs)
{
    fill();
    // The test takes a controller of its own, so its view type is set apart from the master
    // controller used elsewhere.
    TPvLkBlogListDataController* c = module->NewBlogListDataController();
    c->SetViewType(4);
    const QStringList rows = shown(*c);
    EXPECT_TRUE(rows.contains(QStringLiteral("Travel/14/-1")));
    // Journals hang under the group nodes, so these show and the community account itself does not.
    EXPECT_TRUE(rows.contains(QStringLiteral("Public Web Jotara/6/-1")));
    EXPECT_FALSE(rows.contains(QStringLiteral("Community/9/-1")));
    EXPECT_FALSE(rows.contains(QStringLiteral("Empty/14/-1")));
    // With view type 0 the same controller lists the account without blogs again, so it was the
    // view that hid it and not the load.
    c->SetViewType(0);
    EXPECT_TRUE(shown(*c).contains(QStringLiteral("Empty/14/-1")));
    module->FreeBlogListDataController(c);
    module->FreeBlogListDataController(c); // a controller not in the list is ignored
}

// Password and token were stored encrypted and must come back readable. The token secret was
// stored in the clear and has to pass through unchanged. A failed request must empty the record,
// because s still holds the values of 601 from the call before.
TEST_F(BlogListTree, SecretsComeOpenedFromTheStoreOnly)
{
    fill();
    TPvLkBlogAccountSecretsRec s;
    ASSERT_TRUE(module->MasterController().GetAccountSecrets(601, s));
    EXPECT_EQ(s.UserName, QStringLiteral("me"));
    EXPECT_EQ(s.Password, QStringLiteral("s3cret"));
    EXPECT_EQ(s.Token, QStringLiteral("tok"));
    EXPECT_EQ(s.TokenSecret, QStringLiteral("plain-secret"));
    EXPECT_FALSE(module->MasterController().GetAccountSecrets(999, s));
    EXPECT_TRUE(s.Password.isEmpty());
}

TEST_F(BlogListTree, DeleteAccountAsksRefusesAndRemoves)
{
    fill();
    int answer = kMrNo;
    // Replaces the fixture's message handler so that each case can choose its answer. The
    // fixture's destructor restores the service that was there before the test.
    pv::setMessageService([&](TPvJMessageRequest& r) {
        f.messages << QStringLiteral("%1|%2").arg(int(r.Icon)).arg(r.Text);
        return answer;
    });
    TPvLkBlogListDataController& m = module->MasterController();
    // The community account is refused with one message. For 999 and for the blog 701 nothing is
    // asked, although Yes would be the answer. For 601 the question is asked once and No keeps the
    // account.
    const struct {
        int id;
        int answer;
        bool result;
        int messages;
    } cases[] = {{1, kMrOk, false, 1}, {999, kMrYes, false, 0}, {701, kMrYes, false, 0}, {601, kMrNo, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        f.messages.clear();
        answer = c.answer;
        EXPECT_EQ(m.DeleteAccount(c.id), c.result);
        EXPECT_EQ(f.messages.size(), c.messages);
    }
    // The messages are emptied for each case, so the last one is the question about 601, which has
    // to name the account.
    EXPECT_TRUE(f.messages.last().contains(QStringLiteral("\"Travel\"")));
    EXPECT_EQ(f.rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID in (1, 601)")), QStringList{"2"});

    int changed = -1;
    m.OnTreeChanged = [&](int id) { changed = id; };
    answer = kMrYes;
    // With Yes the account goes from the store together with its blogs, and the tree follows
    // without another load. The change is reported with the account's id.
    EXPECT_TRUE(m.DeleteAccount(601));
    EXPECT_EQ(changed, 601);
    EXPECT_EQ(f.rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_LIST where PQZJBL_PQZJBA_ID = 601")), QStringList{"0"});
    // "Pages" is among the forbidden names because only the blogs of this account had such nodes,
    // so none may stay behind without a parent.
    for (const QString& row : shown(m))
        EXPECT_FALSE(row.startsWith(QLatin1String("Travel")) || row.startsWith(QLatin1String("Roads")) || row.startsWith(QLatin1String("Rivers"))
                     || row.startsWith(QLatin1String("Pages")))
            << row.toStdString();
    EXPECT_TRUE(shown(m).contains(QStringLiteral("Empty/14/-1")));
}

TEST_F(BlogListTree, AFailedTreeQueryKeepsTheOldTree)
{
    fill();
    const QStringList before = shown(module->MasterController());
    f.db->Execute(QStringLiteral("alter table PV_QZJ_BLOG_LIST drop PQZJBL_API_LINK"));
    f.db->Commit();
    account(603, QStringLiteral("Later"), false); // a reload that went through would show it
    module->Load();
    // The old rows are all still there and "Later" is not, so a failed load neither empties the
    // tree nor fills it partly.
    EXPECT_EQ(shown(module->MasterController()), before);
}

} // namespace

TEST_F(BlogListTree, ScheduleTimesAndSelectionsFollowTheViewOrder)
{
    fill();
    TPvLkBlogListDataController* c = module->NewBlogListDataController();
    c->SetViewType(0);
    // Blog lists in view order, the five of the filled tree.
    auto blogTimes = [&] {
        QList<double> out;
        pv::DataCursor& v = c->ViewCursor();
        // Times are read row by row from the view instead of through the cursor, so the later
        // check of the focused id is not disturbed. A blog without a time is reported as -1.
        for (const pv::RowId row : v.viewRows()) {
            const pv::DataRecord r = v.table().record(row);
            if (PvBlogListKind::IsBlogList(int(r.asInteger(QStringLiteral("BlogListType")))))
                out << (r.isNull(QStringLiteral("ScheduleTime")) ? -1.0 : r.asFloat(QStringLiteral("ScheduleTime")));
        }
        return out;
    };
    const double t = 45351.5; // 2024-02-29 12:00
    // Times are counted in days, so 15 minutes are 15/1440, about 0.0104.
    const double quarter = 15 / 1440.0;
    struct Case {
        int interval;
        QList<double> times;
    };
    const Case cases[] = {
        {15, {t, t + quarter, t + 2 * quarter, t + 3 * quarter, t + 4 * quarter}},
        {0, {t, t, t, t, t}},
    };
    // 702 is focused but is not the first blog of the view. The times must start from the first
    // row all the same, and the focus must be back on 702 afterwards.
    ASSERT_TRUE(c->LocateId(702));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.interval);
        c->SetScheduleTimes(2, k.interval, t);
        const QList<double> got = blogTimes();
        ASSERT_EQ(got.size(), k.times.size());
        // The times are sums of fractions that a double cannot hold exactly, so a tolerance far
        // below a second is allowed.
        for (int i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], k.times[i], 1e-9) << i;
        EXPECT_EQ(c->GetFocusedId(), 702); // focus stays
    }
    EXPECT_TRUE(c->HasScheduleTime());
    EXPECT_NE(c->ViewCursor().asString(QStringLiteral("DisplayScheduleInfo")), QStringLiteral("Publish Now"));
    // Clears the focused blog only. The other four keep t, which is what the mode 1 check below
    // relies on.
    c->ClearScheduleTime();
    EXPECT_FALSE(c->HasScheduleTime());
    EXPECT_EQ(c->GetScheduleTime(), TPvLkBlogListDataController::kNoScheduleTime);
    EXPECT_EQ(c->ViewCursor().asString(QStringLiteral("DisplayScheduleInfo")), QStringLiteral("Publish Now"));
    // Mode 1 fills only the blog lists without a time (and the focused one).
    c->SetScheduleTimes(1, 0, t + 1);
    for (const double v : blogTimes())
        EXPECT_TRUE(v == t || v == t + 1) << v;
    // 702 had just lost its time, so it gets the new one, a day later than the rest.
    EXPECT_EQ(c->GetScheduleTime(), t + 1);

    // Selections: only blog lists toggle; counting and clearing keep the focus.
    ASSERT_TRUE(c->LocateId(601));
    c->ToggleSelected();
    // An account is no blog list, so toggling it leaves the flag off.
    EXPECT_FALSE(c->GetSelectionFlag(0));
    for (const int id : {701, 801}) {
        ASSERT_TRUE(c->LocateId(id));
        c->ToggleSelected();
        EXPECT_TRUE(c->GetSelectionFlag(0));
    }
    // The argument picks one of several separate selections. Both blogs were marked in selection
    // 0, so selection 1 must stay empty.
    EXPECT_EQ(c->GetSelectedBlogListCount(0), 2);
    EXPECT_EQ(c->GetSelectedBlogListCount(1), 0);
    EXPECT_EQ(c->GetFocusedId(), 801);
    c->ClearSelections(0);
    EXPECT_EQ(c->GetSelectedBlogListCount(0), 0);
    EXPECT_EQ(c->GetFocusedId(), 801);
    module->FreeBlogListDataController(c);
}

// The first argument of SetStorage is the media kind: 0 for photos, 3 for other files. Setting and
// clearing work on the focused blog, so 701 has to be located first and stays focused throughout
// the test.
TEST_F(BlogListTree, UploadTargetsFallBackToOtherFilesAndGateSelectedBlogs)
{
    fill();
    TPvLkBlogListDataController* c = module->NewBlogListDataController();
    c->SetViewType(0);
    TPvLkSelectedAlbumRec album;
    album.Id = 31;
    album.Name = QStringLiteral("Shots");
    album.Type = 2;
    TPvLkSelectedAlbumRec files;
    files.Id = 44;
    files.Name = QStringLiteral("Files");
    files.Type = 1;
    ASSERT_TRUE(c->LocateId(701));
    c->ToggleSelected();
    EXPECT_FALSE(c->AllSelectedHaveUploadTarget()); // selected without any target
    c->SetStorage(3, files);
    // The target for other files alone is enough for the check on the selected blogs.
    EXPECT_TRUE(c->AllSelectedHaveUploadTarget());
    c->SetStorage(9, album); // unknown media kind: nothing
    TPvLkSelectedAlbumRec got;
    struct Case {
        bool photo;
        int id;
        const char* name;
    };
    // The photo target wins; without it the other-files target serves.
    const Case cases[] = {{false, 44, "Files"}, {true, 31, "Shots"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.photo);
        if (k.photo)
            c->SetStorage(0, album);
        c->GetUploadTarget(701, got);
        EXPECT_EQ(got.Id, k.id);
        EXPECT_EQ(got.Name, QString::fromLatin1(k.name));
    }
    // A job's publishing info carries the same target; an unknown blog list leaves it as it was.
    TPvJPublishBlogListInfoRec info;
    c->GetPublishBlogListInfo(701, info);
    EXPECT_EQ(info.BlogId, 701);
    EXPECT_EQ(info.Name, QStringLiteral("Roads"));
    EXPECT_EQ(info.UploadTarget.Id, 31);
    EXPECT_EQ(info.UploadTarget.Type, 2);
    // A fresh record is used, so Id 0 and the empty name show that the call for an unknown blog
    // wrote nothing.
    TPvJPublishBlogListInfoRec unknown;
    c->GetPublishBlogListInfo(999, unknown);
    EXPECT_EQ(unknown.BlogId, 0);
    EXPECT_TRUE(unknown.Name.isEmpty());
    c->GetFocusedPhotoStorage(got);
    EXPECT_EQ(got.Type, 2);
    c->ClearStorage(0);
    c->ClearStorage(3);
    // got still holds the album from the call before, so an empty result proves that the record is
    // overwritten.
    c->GetFocusedMiscStorage(got);
    EXPECT_EQ(got.Id, 0);
    EXPECT_TRUE(got.Name.isEmpty());
    // 701 is still selected. With both targets cleared the check must fail again, as it did at the
    // start.
    EXPECT_FALSE(c->AllSelectedHaveUploadTarget());
    c->GetUploadTarget(999, got); // unknown id: empty
    EXPECT_EQ(got.Id, 0);
    module->FreeBlogListDataController(c);
}

TEST_F(BlogListTree, CommentStatisticDrivesTheUnreadCountsOfCommentsNodes)
{
    fill();
    TPvLkAccountBlogListTreeRec node;
    node.Id = 5000;
    node.Pid = 701;
    node.Name = QStringLiteral("Comments");
    node.BlogListType = 17;
    node.Extra = 701;
    // The blog is found through Extra, not through the parent. The same record is used again for
    // the "Pending" node, whose parent is the comments node while its Extra stays 701.
    module->MasterController().AddNode(node);
    node.Id = 5001;
    node.Pid = 5000;
    node.Name = QStringLiteral("Pending");
    node.BlogListType = 18;
    module->MasterController().AddNode(node);
    auto nodeText = [&](int id) {
        const pv::DataValue v = module->MasterController().ViewCursor().lookup(QStringLiteral("Id"), {id}, QStringLiteral("NameWithCount"));
        return v.toString();
    };
    // Totals arrive as unread; counts stay read + unread of a kind.
    module->CommentStatisticSet(701, 3, 2, 1);
    EXPECT_EQ(nodeText(5000), QStringLiteral("Comments (6)"));
    EXPECT_EQ(module->GetCommentCount(701, 2), 2);
    EXPECT_EQ(module->GetCommentCount(701, 0), 0); // not a kind of its own
    EXPECT_EQ(module->GetCommentCount(999, 1), 0);
    // Kind 2 is pending, so its caption loses the number. Kind 0 in the next call marks all kinds
    // as read, and the comments node loses its number too.
    module->MarkCommentsRead(701, 2);
    EXPECT_EQ(nodeText(5001), QStringLiteral("Pending"));
    module->MarkCommentsRead(701, 0);
    EXPECT_EQ(nodeText(5000), QStringLiteral("Comments"));
    // Reading changes the unread part only; the count for approved stays at 3.
    EXPECT_EQ(module->GetCommentCount(701, 1), 3);
    struct Case {
        const char* what;
        int approved, pending, spam;
        bool added;
        const char* caption;
        int approvedCount;
    };
    const Case cases[] = {
        {"two new approved", 2, 0, 0, true, "Comments (2)", 5},
        // A new total below what was read: read becomes the total, nothing unread of that kind.
        {"one approved deleted on the server", 1, 2, 1, false, "Comments", 1},
        {"totals grow", 4, 2, 1, false, "Comments (3)", 4},
    };
    // The cases build on each other, starting from 3 approved, all read. Adding 2 gives 5, with 2
    // unread. A total of 1 is below the 3 read, so read becomes 1 and nothing is unread. A total
    // of 4 then leaves 4 - 1 = 3 unread.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.added)
            module->CommentCountsAdded(701, k.approved, k.pending, k.spam);
        else
            module->CommentStatisticSet(701, k.approved, k.pending, k.spam);
        EXPECT_EQ(nodeText(5000), QString::fromLatin1(k.caption));
        EXPECT_EQ(module->GetCommentCount(701, 1), k.approvedCount);
    }
    // A blog without a node still keeps its statistic.
    module->CommentCountsAdded(702, 0, 1, 0);
    EXPECT_EQ(module->GetCommentCount(702, 2), 1);
}

namespace {

// Store-backed calls of the tree: post and page counts, comment statistics, upload targets,
// templates and the basic data of an account, each against rows of the real tables.
class BlogListStore : public BlogListTree {
protected:
    // A null post id stands for an entry that was never published. The type tells posts (0) from
    // pages (1).
    void post(int articleId, int blogId, int type, bool published)
    {
        f.db->Execute(QStringLiteral("insert into PV_QZJ_POST_PROPERTY (PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_TYPE, PQZJPP_POST_ID, "
                                     "PQZJPP_GUID) values (?, ?, ?, ?, ?)"),
                      {articleId, blogId, type, published ? QVariant(QStringLiteral("p%1").arg(articleId)) : QVariant(QMetaType::fromType<QString>()),
                       QString::number(articleId).rightJustified(32, QLatin1Char('0'))});
        f.db->Commit();
    }
    // The hash is built from n, so calls for one blog need different numbers to stay apart. The
    // status is the comment kind: 1 approved, 2 pending, 3 spam, 4 trash.
    void comment(int blogId, int n, int status)
    {
        f.db->Execute(QStringLiteral("insert into PV_QZJ_POST_COMMENT (PQZJPCM_PQZJBL_ID, PQZJPCM_COMMENT_ID_HASH, PQZJPCM_COMMENT_PID_HASH, "
                                     "PQZJPCM_STATUS) values (?, ?, '', ?)"),
                      {blogId, QStringLiteral("c%1").arg(n), status});
        f.db->Commit();
    }
    // Reads a column by node id through a lookup, which leaves the focus of the master controller
    // alone.
    int value(int id, const char* column)
    {
        return int(module->MasterController().ViewCursor().lookup(QStringLiteral("Id"), {id}, QString::fromLatin1(column)).toInt());
    }
};

TEST_F(BlogListStore, PostPageAndTaskCountsComeFromPublishedPostProperties)
{
    for (int id = 1; id <= 5; ++id) {
        f.insert({id, QStringLiteral("Entry %1").arg(id), QDate(2020, 1, id)});
    }
    fill();
    post(1, 701, 0, true);
    post(2, 701, 1, true);
    post(3, 702, 0, true);
    post(4, 702, 0, false); // never published: not counted
    post(5, 801, 0, true);
    TPvLkBlogListDataController& m = module->MasterController();
    // This call refreshes the counts of the accounts, the next one those of the blogs below 601.
    // Both run after the posts are stored, because the counts are read from there.
    m.RefreshAccountPostCounts(4);
    m.RefreshBlogListPostCounts(601);
    const struct {
        int id;
        int posts, pages, tasks;
    } cases[] = {{601, 2, 1, 0}, {1, 1, 0, 0}, {602, 0, 0, 0}, {701, 1, 1, 0}, {702, 1, 0, 0}, {-2, 0, 0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(value(c.id, "PostCount"), c.posts);
        EXPECT_EQ(value(c.id, "PageCount"), c.pages);
        EXPECT_EQ(value(c.id, "TaskCount"), c.tasks);
    }
}

TEST_F(BlogListStore, StoredCommentsLoadAsRead)
{
    fill();
    comment(701, 1, 1);
    comment(701, 2, 1);
    comment(701, 3, 2);
    comment(701, 4, 3);
    comment(701, 5, 4); // trash counts nowhere
    comment(702, 6, 2);
    // These counts are in memory only. After the load 702 must show just its one stored pending
    // comment, so the load replaces the numbers instead of adding to them.
    module->CommentCountsAdded(702, 5, 5, 5); // a reload starts over from the store
    module->LoadCommentStatistics();
    const struct {
        int blog, kind, count;
    } cases[] = {{701, 1, 2}, {701, 2, 1}, {701, 3, 1}, {702, 2, 1}, {702, 1, 0}, {999, 1, 0}};
    for (const auto& c : cases) {
        // Blog and kind are joined into one number for the failure text: blog 701 and kind 2 show
        // as 7012.
        SCOPED_TRACE(c.blog * 10 + c.kind);
        EXPECT_EQ(module->GetCommentCount(c.blog, c.kind), c.count);
    }
    // Nothing counts as unread after loading.
    module->CommentCountsAdded(701, 1, 0, 0);
    // Two approved comments came from the store and one was added, so the count is 3.
    EXPECT_EQ(module->GetCommentCount(701, 1), 3);
}

// Targets are first set on the focused row in memory and reach the store with SaveStorageTargets.
// Two different blogs are changed before the one save, so saving just the focused row would lose
// those of 701.
TEST_F(BlogListStore, UploadTargetsAreSavedForEveryRowOfTheView)
{
    fill();
    TPvLkBlogListDataController& m = module->MasterController();
    ASSERT_TRUE(m.LocateId(701));
    m.SetStorage(0, {11, QStringLiteral("Album"), 4});
    m.SetStorage(3, {12, QStringLiteral("Files"), 5});
    ASSERT_TRUE(m.LocateId(702));
    m.SetStorage(1, {13, QStringLiteral("Songs"), 2});
    m.SaveStorageTargets();
    // Each row is turned into one text: blog id, photo target with its type, music target and
    // target for other files. Nulls show as "-". So 701 reads 11/4 for photos, no music and 12 for
    // files, and 702 only has music target 13.
    EXPECT_EQ(f.rows(QStringLiteral("select cast(PQZJBL_ID as integer) || ':' || coalesce(cast(PQZJBL_PHOTO_STORAGE_ID as varchar(12)), '-') || '/' "
                                    "|| coalesce(cast(PQZJBL_PHOTO_STORAGE_TYPE as varchar(12)), '-') || ':' "
                                    "|| coalesce(cast(PQZJBL_MUSIC_STORAGE_ID as varchar(12)), '-') || ':' "
                                    "|| coalesce(cast(PQZJBL_MISC_STORAGE_ID as varchar(12)), '-') from PV_QZJ_BLOG_LIST "
                                    "where PQZJBL_ID in (701, 702) order by 1")),
              (QStringList{"701:11/4:-:12", "702:-/-:13:-"}));
    // A cleared target is cleared in the store too.
    ASSERT_TRUE(m.LocateId(701));
    m.ClearStorage(0);
    // The cleared target must be written as null, not as id 0, for "-" to appear in the result.
    m.SaveStorageTargets();
    EXPECT_EQ(f.rows(QStringLiteral("select coalesce(cast(PQZJBL_PHOTO_STORAGE_ID as varchar(12)), '-') from PV_QZJ_BLOG_LIST where PQZJBL_ID = 701")),
              QStringList{"-"});
}

TEST_F(BlogListStore, SelectionsKeepTheFocusAndReset)
{
    fill();
    TPvLkBlogListDataController* c = module->NewBlogListDataController();
    c->SetViewType(10);
    ASSERT_TRUE(c->LocateId(601));
    // 999 is in no tree and is passed over without a failure, so one blog ends up selected. The
    // focus stays on 601.
    c->SelectBlogLists({{702}, {999}}, 0);
    EXPECT_EQ(c->GetFocusedId(), 601);
    EXPECT_TRUE(c->AnyBlogListSelected());
    // 702 belongs to 601 and is marked in selection 0. Neither the other account nor the other
    // selection of the same account may report it.
    EXPECT_TRUE(c->HasSelectedChild(601, 0));
    EXPECT_FALSE(c->HasSelectedChild(1, 0));
    EXPECT_FALSE(c->HasSelectedChild(601, 1));
    TPvLkSelectedBlogListInfoArray selected;
    c->GetSelectedBlogLists(0, selected);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].Name, QStringLiteral("Rivers"));
    EXPECT_EQ(selected[0].Pid, 601);
    EXPECT_EQ(selected[0].ScheduleTime, TPvLkBlogListDataController::kNoScheduleTime);
    c->SetAllSelections(true, 1);
    // The accounts and group nodes in the view are passed over, which leaves three journals and
    // two blogs.
    EXPECT_EQ(c->GetSelectedBlogListCount(1), 5); // the five blog lists, no account
    ASSERT_TRUE(c->LocateId(701));
    c->SetScheduleTime(45000.5);
    // One call empties both selections and also drops the schedule time, unlike ClearSelections,
    // which is given a single selection.
    c->ResetSelections();
    EXPECT_FALSE(c->AnyBlogListSelected());
    EXPECT_EQ(c->GetSelectedBlogListCount(1), 0);
    EXPECT_FALSE(c->HasScheduleTime());
    EXPECT_EQ(c->ViewCursor().asString(QStringLiteral("DisplayScheduleInfo")), QStringLiteral("Publish Now"));
    module->FreeBlogListDataController(c);
}

TEST_F(BlogListStore, ProfileVisibilityShowsTheChosenBlogsWithTheirAccountAndSubNodes)
{
    fill();
    TPvLkBlogListDataController* c = module->NewBlogListDataController();
    c->SetViewType(9);
    // Only 701 is named. Its account above and its "Pages" node below have to come along, or the
    // blog would hang in the tree without a parent.
    c->SetProfileVisibility({701}, true);
    QStringList rows = shown(*c);
    EXPECT_TRUE(rows.contains(QStringLiteral("Roads/15/601")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Travel/14/-1")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Pages/16/701")));
    // The other blog of the same account stays hidden, so a visible account does not bring all its
    // blogs with it.
    EXPECT_FALSE(rows.contains(QStringLiteral("Rivers/15/601")));
    EXPECT_FALSE(rows.contains(QStringLiteral("Empty/14/-1")));
    c->ApplyProfileFilter(false); // the filter text stays on
    EXPECT_EQ(shown(*c), rows);
    module->FreeBlogListDataController(c);
}

TEST_F(BlogListStore, TemplateFileOnlyWhenStoredAndPresent)
{
    fill();
    QTemporaryDir root;
    // Both blogs get a stored template mark, but a file is created just for 701. So 702 tests the
    // case where the store and the folder disagree.
    f.db->Execute(QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_BLOG_TEMPLATE_HASH = 'h' where PQZJBL_ID in (701, 702)"), {});
    f.db->Commit();
    QDir(root.path()).mkpath(QStringLiteral("701"));
    QFile page(QDir(root.path()).filePath(QStringLiteral("701/index.htm")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    TPvLkBlogListDataController* c = module->NewBlogListDataController();
    c->BlogTemplateFolder = root.path();
    c->SetViewType(0);
    const struct {
        int id;
        bool result, isDefault;
        QString path;
    } cases[] = {{701, true, false, page.fileName()},
                 {702, false, false, {}}, // stored, but the file is missing
                 {801, false, false, {}}, // no stored template
                 {-5, true, true, QDir(root.path()).filePath(QStringLiteral("Default")) + QLatin1Char('/')}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.id);
        ASSERT_TRUE(c->LocateId(k.id));
        // Both outputs start with values that no failing case expects, so the call has to reset
        // them even when it returns false.
        QString path = QStringLiteral("old");
        bool isDefault = true;
        EXPECT_EQ(c->GetBlogTemplateFile(path, isDefault), k.result);
        EXPECT_EQ(isDefault, k.isDefault);
        EXPECT_EQ(path, k.path);
    }
    module->FreeBlogListDataController(c);
}

TEST_F(BlogListStore, BasicInfoIsStoredSealedAndRenamesTheNode)
{
    fill();
    TPvLkBlogListDataController& m = module->MasterController();
    std::pair<int, QString> renamed;
    TPvLkBlogListDataController* screen = module->NewBlogListDataController(); // the screens hear of renames
    screen->OnAccountRenamed = [&](int id, const QString& name) { renamed = {id, name}; };
    // The change is made through the master controller, but the rename has to reach the handler of
    // the other one. The token is a single blank, which counts as not given.
    m.UpdateBlogAccountBasicInfo(601, QStringLiteral("Journeys"), QStringLiteral("me2"), QStringLiteral("new pass"), QStringLiteral(" "),
                                 QString());
    EXPECT_EQ(renamed.first, 601);
    EXPECT_EQ(module->GetBlogListName(601), QStringLiteral("Journeys"));
    TPvLkBlogAccountSecretsRec s;
    ASSERT_TRUE(m.GetAccountSecrets(601, s));
    EXPECT_EQ(s.UserName, QStringLiteral("me2"));
    EXPECT_EQ(s.Password, QStringLiteral("new pass"));
    EXPECT_EQ(s.Token, QStringLiteral("tok")); // a blank token keeps the stored tokens
    const QStringList stored = f.rows(QStringLiteral("select PQZJBA_PASSWORD from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = 601"));
    ASSERT_EQ(stored.size(), 1);
    // The readable password must not appear in the column; GetAccountSecrets above has already
    // shown that it can still be recovered.
    EXPECT_FALSE(stored[0].contains(QLatin1String("new pass")));

    // A token secret of a length services hand out (up to 100 characters) is stored sealed.
    const QString longSecret(100, QLatin1Char('k'));
    // With a real token both token and secret are replaced, in contrast to the blank one before.
    m.UpdateBlogAccountBasicInfo(601, QStringLiteral("Journeys"), QStringLiteral("me2"), QStringLiteral("new pass"), QStringLiteral("tok2"),
                                 longSecret);
    ASSERT_TRUE(m.GetAccountSecrets(601, s));
    EXPECT_EQ(s.Token, QStringLiteral("tok2"));
    EXPECT_EQ(s.TokenSecret, longSecret);

    // Refusals write nothing: unknown account, a value too long for its column.
    EXPECT_THROW(m.UpdateBlogAccountBasicInfo(999, QStringLiteral("X"), QString(), QString(), QString(), QString()), pv::Exception);
    // The secret of 400 characters is too long for its column. Name and user name in the same call
    // would fit, so the checks below show that the call is refused as a whole and no part of it is
    // kept.
    EXPECT_THROW(m.UpdateBlogAccountBasicInfo(601, QStringLiteral("Other"), QStringLiteral("me3"), QString(), QStringLiteral("t"),
                                              QString(400, QLatin1Char('s'))),
                 pv::Exception);
    EXPECT_EQ(module->GetBlogListName(601), QStringLiteral("Journeys"));
    ASSERT_TRUE(m.GetAccountSecrets(601, s));
    EXPECT_EQ(s.UserName, QStringLiteral("me2"));
    EXPECT_EQ(s.TokenSecret, longSecret);
}

TEST_F(BlogListStore, ACompleteAccountReplacesWhatTheTreeHeldOfIt)
{
    fill();
    TPvLkBlogListDataController& m = module->MasterController();
    // Each handler leaves a word here, so the test sees which ones were called and in what order.
    std::vector<std::string> told;
    m.OnReloadUploadTargets = [&] { told.push_back("targets"); };
    m.OnReloadCategories = [&] { told.push_back("categories"); };
    m.OnReloadTags = [&] { told.push_back("tags"); };
    m.OnRefreshWebAlbums = [&] { told.push_back("albums"); };
    m.OnShowAccount = [&](int id) { told.push_back("show " + std::to_string(id)); };
    int changed = 0;
    m.OnTreeChanged = [&](int id) { changed = id; };

    TPvLkBlogAccountCompleteInfoRec travel;
    travel.Account.Id = 601;
    travel.Account.Name = QStringLiteral("Travel again");
    travel.Account.HostId = 7;
    travel.Account.Features = 1;
    // The record brings tags but no categories. The list of calls expected below accordingly has
    // "tags" and no "categories".
    travel.Tags = {TPvLkBlogListTagRec{0, {TPvLkBlogTagRec{QStringLiteral("coast")}}}};
    TPvLkBlogListInfoRec coast;
    coast.Id = 703;
    coast.Name = QStringLiteral("Coasts");
    travel.BlogLists = {coast};
    m.AddCompleteAccount(travel);
    QStringList rows = shown(m);
    EXPECT_TRUE(rows.contains(QStringLiteral("Travel again/14/-1")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Coasts/15/601")));
    // The record names 703 as the account's single blog. Roads was there before and is missing
    // from the record, so it has to leave the tree.
    EXPECT_FALSE(rows.contains(QStringLiteral("Roads/15/601"))); // the old blogs went
    EXPECT_EQ(told, (std::vector<std::string>{"targets", "tags", "albums", "show 601"}));
    EXPECT_EQ(changed, 601);

    // The community account: journals under their groups, visible ones join the profile.
    TPvLkBlogAccountCompleteInfoRec community;
    community.Account.Id = 1;
    community.Account.Name = QStringLiteral("Community");
    // Each entry gives id, journal kind and whether it is hidden. 812 is the hidden one and must
    // be in the tree, yet not in the profile.
    for (const auto& [id, kind, hidden] : {std::tuple{811, 1, false}, std::tuple{812, 2, true}, std::tuple{813, 3, false}}) {
        TPvLkBlogListInfoRec j;
        j.Id = id;
        j.Name = QStringLiteral("J%1").arg(id);
        j.Kind = std::uint8_t(kind);
        j.Hidden = hidden;
        community.BlogLists.push_back(j);
        blog(id, 1, j.Name, kind);
    }
    m.AddCompleteAccount(community);
    rows = shown(m);
    // Journal kinds 1, 2 and 3 become node kinds 11, 12 and 13 under the groups -6, -7 and -8.
    EXPECT_TRUE(rows.contains(QStringLiteral("J811/11/-6")));
    EXPECT_TRUE(rows.contains(QStringLiteral("J812/12/-7")));
    EXPECT_TRUE(rows.contains(QStringLiteral("J813/13/-8")));
    EXPECT_FALSE(rows.contains(QStringLiteral("Open/11/-6")));
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJPB_PQZJBL_ID from PV_QZJ_PROFILE_BLOG where PQZJPB_PQZJBPP_ID = -10001 order by 1")),
              (QStringList{"811", "813"}));
}

// An account's record: the tree's columns, the secrets opened from the store, and its host's
// comment options (from the hub's blog rules) only when the account takes comments. A blog list
// answers with the account that owns it; any other id with Id 0.
TEST_F(BlogListStore, AccountInfoJoinsTreeStoreAndTheHostsCommentOptions)
{
    pvtest::TaskHubLibraries libs;
    TdmQeTaskManager hub;
    dmQeTaskManager = &hub;
    // Declared after hub, so it is destroyed before it and clears the global while hub still
    // exists. This also holds when an ASSERT leaves the test early.
    struct Reset {
        ~Reset() { dmQeTaskManager = nullptr; }
    } reset;
    fill();
    f.db->Execute(QStringLiteral("update PV_QZJ_BLOG_ACCOUNT set PQZJBA_BLOG_URL = 'https://travel.example.org/', PQZJBA_SIMPLE_HTML = 'Y' "
                                 "where PQZJBA_ID = 601"));
    f.db->Commit();
    module->Load();
    TPvLkBlogListDataController& m = module->MasterController();
    // 602 moves to host 2 (its rules mark spam) and takes comments; 604 takes comments on a host the
    // rules do not know; neither has stored secrets beyond 602's token secret.
    for (const auto& [id, host, features] : {std::tuple{602, 2, 8 | 1}, std::tuple{604, 77, 8}}) {
        // Feature 8 is the one that takes comments, so 602 carries 9 and 604 carries 8. Both
        // accounts go in through the tree, and 604 has no row written by this test's account
        // helper.
        TPvLkBlogAccountCompleteInfoRec a;
        a.Account.Id = id;
        a.Account.Name = QStringLiteral("A%1").arg(id);
        a.Account.HostId = host;
        a.Account.Features = std::uint8_t(features);
        a.Account.Permalink = QStringLiteral("https://a%1.example/").arg(id);
        m.AddCompleteAccount(a);
    }
    struct Case {
        int id;
        const char* name;
        int host;
        int features;
        int comment0;
        bool simple;
        const char* permalink;
        const char* password;
        const char* token;
        const char* tokenSecret;
    };
    // 601 has feature 4 and takes no comments, so its options are 0. 604 does take them, but no
    // rules exist for host 77, so it also gets 0. 602 still has the row from fill in the store,
    // hence its token secret and empty password.
    const Case cases[] = {
        {601, "Travel", 7, 4, 0, true, "https://travel.example.org/", "s3cret", "tok", "plain-secret"},
        {602, "A602", 2, 9, kCommentOptionSpam, false, "https://a602.example/", "", "", "plain-secret"},
        {604, "A604", 77, 8, 0, false, "https://a604.example/", "", "", ""},
        {1, "Community", 7, 0, 0, false, "", "", "", "plain-secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TPvQjBlogAccountInfoRec info;
        // The options start at 99, so the zeros expected below have to be written by the call.
        info.CommentOptions[0] = info.CommentOptions[1] = 99;
        ASSERT_TRUE(m.GetAccountInfo(c.id, info));
        EXPECT_TRUE(info.Present);
        EXPECT_EQ(info.Id, c.id);
        EXPECT_EQ(info.Name, QString::fromLatin1(c.name));
        EXPECT_EQ(info.HostId, c.host);
        EXPECT_EQ(info.Features, c.features);
        EXPECT_EQ(info.CommentOptions[0], c.comment0);
        EXPECT_EQ(info.CommentOptions[1], 0);
        EXPECT_EQ(info.SimpleHTML, c.simple);
        EXPECT_EQ(info.Permalink, QString::fromLatin1(c.permalink));
        EXPECT_EQ(info.Password, QString::fromLatin1(c.password));
        EXPECT_EQ(info.Token, QString::fromLatin1(c.token));
        EXPECT_EQ(info.TokenSecret, QString::fromLatin1(c.tokenSecret));
        EXPECT_EQ(info.AccountIconIndex, value(c.id, "BlogListIconIndex"));
        EXPECT_EQ(info.AlertIconIndex, -1);
    }

    // Blog lists, a group node's journal and ids that are no account node.
    const struct {
        int blog;
        int account;
    } owners[] = {{701, 601}, {802, 1}, {999, 0}, {-2, 0}};
    // 802 hangs under a group node but answers with account 1. The Id starts at 5, so the 0 for an
    // unknown id and for a group node is a real answer.
    for (const auto& o : owners) {
        SCOPED_TRACE(o.blog);
        TPvQjBlogAccountInfoRec info;
        info.Id = 5;
        m.GetAccountInfoOfBlogList(o.blog, info);
        EXPECT_EQ(info.Id, o.account);
    }
    TPvQjBlogAccountInfoRec other;
    other.Id = 5;
    other.Name = QStringLiteral("kept");
    // A blog, an unknown id and a group node are all no accounts. The call returns false and sets
    // the Id to 0, so a caller that looks only at the Id does not take the old record for a match.
    for (const int id : {701, 999, -2}) {
        EXPECT_FALSE(m.GetAccountInfo(id, other)) << id;
        EXPECT_EQ(other.Id, 0);
        EXPECT_EQ(other.Name, QStringLiteral("kept")) << "nothing else of the record is touched";
    }
}

} // namespace
