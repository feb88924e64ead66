// The entry's post archive over a real database: what a loaded entry shows for each stored post
// status, how the tree follows post-status codes and job reports, the rows shared by the blogs of one
// account, the draft's and the failed post's double-click, deleting, cancelling, and that Browse and
// Copy hand over only web addresses.
#include "core/db/DbTestSupport.h"

#include "article_library/dmMyArticle.h"
#include "blog_accounts/dmBloggingDB.h"
#include "blog_accounts/frmPvJDlgDeleteBlogConfirmation.h"
#include "core/db/PvJQeTaskTaskInfo.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjArticleTaskProperties.h"
#include "foundation/PvLinkOpener.h"
#include "publishing/dmBlogArchive.h"
#include "publishing/framBlogArchive.h"
#include "task_hub/frmPvJWizardAlertDetails.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Each test has one entry with one published post in a temporary database and drives a
// TframBlogArchive as its window would. Changes reach the frame in three ways:
// SetArticleProperties reads the entry's posts, SetPostStatus and UpdatePostStatus take a status
// code, and JobReported takes a job that is first mapped to such a code. The outcome is read from
// the tree (Shown), from the entry in memory (EntryStatus) and from the database (StoredStatus),
// which can rightly differ at a given moment. Opened links, messages and publish requests end up
// in lists instead of leaving the test.
constexpr int kArEntry = 11;
// These blog-list ids also serve as row ids in the tree, as do the account ids 601 and 602, so the
// numbers have to stay distinct. Post, page and ping rows have ids of their own, found with
// FindChild.
constexpr int kArRoads = 701;  // account Travel
constexpr int kArRivers = 702; // account Travel
constexpr int kArSoups = 703;  // account Food
const QString kArRoadsPost = QStringLiteral("https://roads.example/2026/ferry");

// Answers the next modal window once it is up.
void arWhenModal(std::function<void(QWidget*)> answer)
{
    // Call this just before the action that opens the window. That action blocks in the window's
    // own event loop, where the timer then fires. While no modal window is up the function
    // schedules itself again, so without one it goes on waiting. The answer is captured by value
    // because this call has returned by then.
    QTimer::singleShot(0, [answer] {
        if (QWidget* modal = QApplication::activeModalWidget())
            answer(modal);
        else
            arWhenModal(answer);
    });
}

// The fixture owns what the globals point to, so the frame must not outlive TearDown, where they
// are cleared. SetUp stores three blogs in two accounts, but only Roads has a post.
class BlogArchiveFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = db.get();
        dmMyArticle = module.get();
        dmBloggingDB = &blogging;
        // Records the address and reports success, so no browser starts during a test.
        previousOpener = pv::setLinkOpener([this](const QString& a) {
            opened << a;
            return true;
        });
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
        // The entry inserted further down names this group by its id -2, so the group goes in
        // first.
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unfiled', 1)"));
        for (const auto& [id, name] : {std::pair{601, "Travel"}, std::pair{602, "Food"}})
            db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                       "values (?, ?, 'me', 7, '')"),
                        {id, QString::fromLatin1(name)});
        for (const auto& [list, name, account] : {std::tuple{kArRoads, "Roads", 601}, std::tuple{kArRivers, "Rivers", 601},
                                                  std::tuple{kArSoups, "Soups", 602}})
            db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE, PQZJBL_URL) "
                                       "values (?, ?, 'x', ?, 1, ?)"),
                        {list, QString::fromLatin1(name), account, QStringLiteral("https://%1.example/").arg(QString::fromLatin1(name).toLower())});
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID, "
                                   "PQZJAR_ARTICLE_DATE) values (?, 'Ferry times', 0, ?, -2, ?)"),
                    {kArEntry, QString::number(kArEntry).rightJustified(32, QLatin1Char('0')), QDate(2026, 2, 2)});
        // The post starts as published (status 10) with a permalink. Tests that want an empty
        // archive or another state change the entry in memory and leave this row alone.
        db->Execute(QStringLiteral("insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, PQZJPP_GUID, "
                                   "PQZJPP_POST_DATE, PQZJPP_POST_STATUS, PQZJPP_PERMALINK, PQZJPP_WANT_PUBLISH) values (901, ?, ?, '51', ?, ?, 10, ?, 'Y')"),
                    {kArEntry, kArRoads, QString::number(901).rightJustified(32, QLatin1Char('0')), QDate(2026, 2, 3), kArRoadsPost});
        db->Commit();
        // Loading comes after the commit and before the frame exists, so the frame starts with the
        // module's data in place.
        module->Load();
        entry = pv::IntfPtr<IPvQjArticleTaskProperties>(new TPvQjArticleTaskProperties(pv::IntfPtr<IPvQjDBTask>(db->DBTask())));
        entry->Load(kArEntry);
        frame = std::make_unique<TframBlogArchive>();
        frame->resize(300, 300);
        // Each request is kept as a pair of kind and blog list: {0, 0} asks to share the entry,
        // {1, 701} to publish to Roads again.
        frame->OnPublishRequest = [this](int kind, std::int32_t blogList) { requests.append({kind, blogList}); };
        // The member is read at the time of the call, so a test can change the answer before it
        // loads the entry.
        frame->FindRunningPostTask = [this](std::int32_t, std::int32_t) { return running; };
    }
    void TearDown() override
    {
        frame.reset();
        // Objects the frame left for deferred deletion are destroyed now, while the services and
        // globals set up for the test still exist.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pv::setLinkOpener(previousOpener);
        pv::setMessageService(previousMessages);
        dmBloggingDB = nullptr;
        dmMyArticle = nullptr;
        dmQessikDB = nullptr;
    }
    // The tree as shown, one line per row, children indented.
    QStringList Shown(const QModelIndex& parent = {}, const QString& indent = {}) const
    {
        // Calls itself for the children with one more space of indent, so the depth can be read
        // from the text: "Travel" is an account, " Roads" a blog and a line with two spaces a
        // post, page or ping row.
        const QAbstractItemModel& m = *frame->tvArchive->model();
        QStringList out;
        for (int i = 0; i < m.rowCount(parent); ++i) {
            const QModelIndex index = m.index(i, 0, parent);
            out << indent + index.data().toString();
            out += Shown(index, indent + QLatin1Char(' '));
        }
        return out;
    }
    // The entry's post of the blog list (status -1 when the entry has none).
    std::int16_t EntryStatus(std::int32_t blogList) const
    {
        pv::IntfPtr<IPvLkBlogPostInfo> post;
        entry->GetBlogPostList()->FindByBlogList(blogList, post);
        // The value -1 has two meanings here: the entry has no post for the blog, or it has one
        // whose status is -1, as after SetEntryPost(-1).
        return post ? post->GetPostStatus() : std::int16_t(-1);
    }
    // Changes only the entry in memory, not the database, and the tree does not follow until
    // SetArticleProperties is called.
    void SetEntryPost(std::int16_t status, bool published = true, bool page = false)
    {
        pv::IntfPtr<IPvLkBlogPostInfo> post;
        entry->GetBlogPostList()->FindByBlogList(kArRoads, post);
        ASSERT_TRUE(post);
        post->SetPostStatus(status);
        post->SetFlag2(published);
        post->SetIsPage(page);
    }
    // Returns text, so a missing row (empty) differs from a stored status of -1 ("-1"). The tests
    // use this to tell a deleted post from a cancelled one.
    QString StoredStatus(std::int32_t blogList) const
    {
        return queryRows(db->connectionName(), QStringLiteral("select PQZJPP_POST_STATUS from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = %1 "
                                                              "and PQZJPP_PQZJBL_ID = %2")
                                                   .arg(kArEntry)
                                                   .arg(blogList))
            .value(0);
    }
    bool FocusPost(std::int32_t blogList)
    {
        // A blog's entry is listed either as a post or as a page, so both kinds are tried. An id
        // of 0 means there is no such row and gives false.
        std::int32_t id = frame->Data().FindChild(blogList, PvArchiveNode::Post);
        if (id == 0)
            id = frame->Data().FindChild(blogList, PvArchiveNode::Page);
        return id != 0 && frame->FocusRow(id);
    }
    // The job always belongs to the one entry; only its type, status, blog and data vary. The data
    // stays owned by the test, which reuses it over several reports.
    static TPvJQeTaskTaskInfoRec Job(std::uint16_t type, std::uint8_t status, std::int32_t blogList, TPvJQeTaskSpecializeDataInfo* data = nullptr)
    {
        TPvJQeTaskTaskInfoRec rec;
        rec.JobId = 5;
        rec.TaskType = type;
        rec.Status = status;
        rec.SourceId = kArEntry;
        rec.TargetId = blogList;
        rec.SpecializeData = data;
        return rec;
    }
    // Events posted to the frame are delivered before this returns, so the tree can be compared
    // straight after a report.
    void Report(const TPvJQeTaskTaskInfoRec& rec)
    {
        frame->JobReported(*TframBlogArchive::CopyJob(rec));
        QApplication::sendPostedEvents(frame.get());
    }

    // Reverse destruction order releases the entry before the database module it was built on, and
    // that module before the temporary file.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    std::unique_ptr<TdmMyArticle> module = std::make_unique<TdmMyArticle>();
    TdmBloggingDB blogging;
    pv::IntfPtr<IPvQjArticleTaskProperties> entry;
    std::unique_ptr<TframBlogArchive> frame;
    bool running = false;
    pv::LinkOpener previousOpener;
    pv::MessageService previousMessages;
    QStringList opened, messages;
    QList<std::pair<int, std::int32_t>> requests;
};

// All cases load into the same frame, so each one also proves that SetArticleProperties clears the
// rows of the case before.
TEST_F(BlogArchiveFrame, ALoadedEntryShowsEachStoredStatusAsTheTableSays)
{
    const struct {
        // The running flag decides between two readings of one status: 110 shows "Publishing..."
        // while a job runs for the post and "Incomplete Task" when none does.
        std::int16_t status;
        bool running;
        bool published;
        bool page;
        const char* post; // empty: nothing listed
    } cases[] = {
        {10, false, true, false, "https://roads.example/2026/ferry"},
        {0, false, true, false, "https://roads.example/2026/ferry"},
        {13, false, true, true, "https://roads.example/2026/ferry"},
        {11, false, false, false, "[Double click to publish this draft]"},
        {110, false, true, false, "Incomplete Task"},
        {110, true, true, false, "Publishing..."},
        {4, true, true, false, "Publishing..."},
        {61, false, true, false, "Incomplete Task"},
        {111, true, true, false, "Publishing..."},
        {163, false, true, false, "Unable to publish post: Unable to publish post"},
        {160, false, true, false, "Unable to publish post: Unable to publish post"},
        {12, false, true, false, ""},
        {-1, false, true, false, ""},
        {2, false, true, false, ""},
    };
    // For 160 and 163 the phrase appears twice because the title is a prefix followed by an error
    // text, and a freshly loaded entry brings no text from the blog. With one, as in the next
    // test, the blog's own words follow the prefix.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.running);
        SetEntryPost(c.status, c.published, c.page);
        running = c.running;
        frame->SetArticleProperties(entry);
        if (!*c.post) {
            EXPECT_TRUE(Shown().isEmpty());
            EXPECT_EQ(frame->GetPublishedBlogCount(), 0);
            // The frame is never shown, so isVisible would be false in either case. isHidden tells
            // whether the panel itself was hidden.
            EXPECT_FALSE(frame->lmdpnfNoBlogPost->isHidden());
            EXPECT_EQ(frame->lblNoBlogPost->text(), QStringLiteral("Not shared yet."));
            continue;
        }
        EXPECT_EQ(Shown(), (QStringList{"Travel", " Roads", "  " + QString::fromLatin1(c.post)}));
        EXPECT_EQ(frame->GetPublishedBlogCount(), 1);
        EXPECT_TRUE(frame->lmdpnfNoBlogPost->isHidden());
    }
    // The empty archive's Share asks the window to share the entry.
    frame->btnPublish->click();
    // The last case left the archive empty, so the request names no blog (0). Comparing the whole
    // list also shows that none of the loads asked for anything.
    EXPECT_EQ(requests, (QList<std::pair<int, std::int32_t>>{{0, 0}}));
}

TEST_F(BlogArchiveFrame, CodesMoveThePostThroughItsStatesAndIntoTheEntry)
{
    // Status -1 keeps the blog out of the archive while the entry still has the post, so the post
    // is there to take the codes that follow.
    SetEntryPost(-1);
    frame->SetArticleProperties(entry);
    ASSERT_TRUE(Shown().isEmpty());
    // The same error goes along with every code. Only its message may appear in the tree, and only
    // for codes that show an error; the longer detail text stays out.
    const TPvJErrorInfoRec boom{1, QStringLiteral("The blog said no"), QStringLiteral("401 at xmlrpc.php")};
    // The steps build on each other and cannot be reordered. Code 999 has to leave the address set
    // by 10, and 61 has to leave the error title set by 161 although the entry takes the new code.
    const struct {
        std::int16_t code;
        const char* title; // empty: the blog left the archive
        bool stored;       // the entry's post takes the code
    } steps[] = {
        {110, "Publishing...", true},
        {10, "https://roads.example/new", true},
        {999, "https://roads.example/new", false}, // outside the table: nothing at all
        {0, "https://roads.example/new", false},
        {111, "Publishing...", true},
        {161, "Unable to publish post: The blog said no", true},
        {61, "Unable to publish post: The blog said no", true}, // stored only
        {301, "The blog said no", true},
        {351, "https://roads.example/new", true},
        {112, "Deleting...", true},
        {162, "The blog said no", true},
        {12, "", true},
    };
    // Holds the last code the entry should have taken. After 10 it stays 10 through 999 and 0,
    // then moves on to 111.
    std::int16_t lastStored = EntryStatus(kArRoads);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.code);
        frame->UpdatePostStatus(kArRoads, QStringLiteral("https://roads.example/new"), kArchiveNoScheduleTime, boom, false, s.code);
        QApplication::sendPostedEvents(frame.get());
        if (*s.title)
            EXPECT_EQ(Shown(), (QStringList{"Travel", " Roads", "  " + QString::fromLatin1(s.title)}));
        else
            EXPECT_TRUE(Shown().isEmpty());
        EXPECT_EQ(frame->lmdpnfNoBlogPost->isHidden(), *s.title != 0);
        // Code 12 removes the post from the entry, which EntryStatus reports as -1 and not as 12.
        if (s.stored)
            lastStored = s.code == 12 ? -1 : s.code;
        EXPECT_EQ(EntryStatus(kArRoads), lastStored);
    }
    // A scheduled post shows its time.
    frame->UpdatePostStatus(kArRivers, {}, pv::fromQDateTime(QDateTime(QDate(2026, 5, 1), QTime(9, 30))), {}, false, 211);
    // Rivers has no post in the entry and is listed all the same. The third line is its post row,
    // as Roads left the archive in the last step, and only the fixed beginning of the title is
    // compared.
    EXPECT_TRUE(Shown().value(2).startsWith(QStringLiteral("  Time to publish: "))) << Shown().join('|').toStdString();
}

TEST_F(BlogArchiveFrame, BlogsOfOneAccountShareItsNodeUntilTheLastGoes)
{
    SetEntryPost(-1);
    frame->SetArticleProperties(entry);
    // The blogs are added as Roads, Rivers, Soups, but both accounts and blogs are listed by name,
    // so Food comes before Travel and Rivers before Roads.
    for (const std::int32_t blog : {kArRoads, kArRivers, kArSoups})
        frame->SetPostStatus(blog, QStringLiteral("https://p.example/%1").arg(blog), false, 10);
    EXPECT_EQ(Shown(), (QStringList{"Food", " Soups", "  https://p.example/703", "Travel", " Rivers", "  https://p.example/702", " Roads",
                                    "  https://p.example/701"}));
    EXPECT_EQ(frame->GetPublishedBlogCount(), 3);
    // Travel has to stay because Rivers still hangs below it; removing Rivers next takes the
    // account row along.
    frame->SetPostStatus(kArRoads, {}, false, 12);
    EXPECT_EQ(Shown(), (QStringList{"Food", " Soups", "  https://p.example/703", "Travel", " Rivers", "  https://p.example/702"}));
    frame->SetPostStatus(kArRivers, {}, false, 12);
    EXPECT_EQ(Shown(), (QStringList{"Food", " Soups", "  https://p.example/703"}));
    // The count is of blogs with an entry in the archive, not of accounts or rows: one blog stands
    // for three rows here.
    EXPECT_EQ(frame->GetPublishedBlogCount(), 1);
    // A blog list the blog-list tree does not know is not added.
    frame->SetPostStatus(7999, {}, false, 10);
    EXPECT_EQ(frame->GetPublishedBlogCount(), 1);
}

// Reports go through the whole path from job type and status to a code and then to the tree. Each
// step starts from the rows the previous one left.
TEST_F(BlogArchiveFrame, JobReportsMapToCodesAndThePingEntry)
{
    SetEntryPost(-1);
    frame->SetArticleProperties(entry);
    TPvJQeTaskPublishBlogPostDataInfo publish;
    // This flag decides how a finished job appears: with true the row shows the permalink, with
    // false the draft text. The one ping provider is what adds the "Ping Service" row.
    publish.Publish = true;
    publish.Permalink = QStringLiteral("https://roads.example/job");
    publish.PingProviders = {TPvJPingProviderInfoRec{1, QStringLiteral("Pinger"), QStringLiteral("http://ping.example/"), {}}};
    TPvJQeTaskPublishBlogPostDataInfo noPings;
    noPings.Publish = false;
    // A cancelled job (status 10) depends on its type: for 101 the post stays in the tree, for 100
    // the blog's rows go. Several steps expect unchanged rows and are there to show that a report
    // without effect really has none.
    const struct {
        std::uint16_t type;
        std::uint8_t status;
        TPvJQeTaskSpecializeDataInfo* data;
        QStringList shown;
    } steps[] = {
        {100, 4, &publish, {}}, // pending: stored only
        {100, 1, &publish, {"Travel", " Roads", "  Publishing...", "  Ping Service"}},
        {100, 8, &publish, {"Travel", " Roads", "  https://roads.example/job", "  Ping Service"}},
        {100, 9, &publish, {"Travel", " Roads", "  https://roads.example/job", "  Ping Service"}},
        {200, 3, nullptr, {"Travel", " Roads", "  https://roads.example/job", "  Ping Service"}}, // a ping job changes nothing
        {101, 0, &publish, {"Travel", " Roads", "  https://roads.example/job", "  Ping Service"}}, // no code for status 0
        {101, 11, &publish, {"Travel", " Roads", "  https://roads.example/job", "  Ping Service"}},
        {102, 8, nullptr, {"Travel", " Roads", "  https://roads.example/job", "  Ping Service"}},
        {101, 1, &noPings, {"Travel", " Roads", "  Publishing..."}}, // no ping servers: the old entry goes
        {101, 3, &noPings, {"Travel", " Roads", "  [Double click to publish this draft]"}},
        {101, 10, &noPings, {"Travel", " Roads", "  [Double click to publish this draft]"}},
        {100, 10, &publish, {}}, // a cancelled new post: the blog leaves the archive
    };
    // Numbers the steps for the failure output, where type and status alone would be harder to
    // match to a row of the table.
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(++n);
        Report(Job(s.type, s.status, kArRoads, s.data));
        EXPECT_EQ(Shown(), s.shown);
    }
    // The ping entry's state after 8 and 9: pinging, then done.
    Report(Job(100, 1, kArRivers, &publish));
    // Rivers is used because the last step took Roads out of the archive.
    Report(Job(100, 8, kArRivers, &publish));
    TPvLkBlogArchiveRec ping;
    // FindChild gives the row's id and GetEntry fills the record, or returns false for an id it
    // does not know. The state is read this way because the row's text is the same in both states.
    ASSERT_TRUE(frame->Data().GetEntry(frame->Data().FindChild(kArRivers, PvArchiveNode::Ping), ping));
    EXPECT_EQ(ping.State, 21);
    Report(Job(100, 9, kArRivers, &publish));
    ASSERT_TRUE(frame->Data().GetEntry(frame->Data().FindChild(kArRivers, PvArchiveNode::Ping), ping));
    EXPECT_EQ(ping.State, 20);
    // What the table gives no code stores nothing either.
    for (const auto& [type, status] : {std::pair{100, 0}, std::pair{100, 12}, std::pair{102, 5}, std::pair{102, 9}, std::pair{300, 1}})
        EXPECT_EQ(TframBlogArchive::PostStatusOfJob(std::uint16_t(type), std::uint8_t(status)), -1) << type << "/" << status;
}

// The entry keeps its stored post here, so the effect of a cancelled job can be followed into the
// database.
TEST_F(BlogArchiveFrame, ACancelledJobWritesTheStoredStatus)
{
    frame->SetArticleProperties(entry);
    TPvJQeTaskPublishBlogPostDataInfo publish;
    publish.Publish = true;
    Report(Job(101, 10, kArRoads, &publish));
    // The job of type 101 writes status 11, yet the tree goes on showing the address, since the
    // job's data has Publish set.
    EXPECT_EQ(StoredStatus(kArRoads), QStringLiteral("11"));
    EXPECT_EQ(Shown(), (QStringList{"Travel", " Roads", "  https://roads.example/2026/ferry"}));
    Report(Job(100, 10, kArRoads, &publish));
    // The row stays in the table with status -1, unlike after a delete, where StoredStatus would
    // be empty.
    EXPECT_EQ(StoredStatus(kArRoads), QStringLiteral("-1"));
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(BlogArchiveFrame, DoubleClickPublishesADraftAndShowsAFailedPublishsError)
{
    // The status says 10, but the published flag is off, and the flag alone makes the row a draft.
    // The double-click therefore asks to publish and opens nothing, although the post has an
    // address.
    SetEntryPost(10, false);
    frame->SetArticleProperties(entry);
    ASSERT_TRUE(FocusPost(kArRoads));
    emit frame->tvArchive->doubleClicked(frame->tvArchive->currentIndex());
    EXPECT_EQ(requests, (QList<std::pair<int, std::int32_t>>{{1, kArRoads}}));
    EXPECT_TRUE(opened.isEmpty());

    // A failed publish: the error window, and "&Retry" publishes again; "&Close" does not.
    frame->UpdatePostStatus(kArRoads, {}, kArchiveNoScheduleTime, {2, QStringLiteral("Login refused"), QStringLiteral("403 from the blog")},
                            false, 160);
    // Both answers can be tried on one failed post: a request is only recorded here, so the post
    // is still in the failed state for the second round.
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry);
        requests.clear();
        QString details;
        // Read while the window is open and kept in locals, because the window has closed by the
        // time the double-click returns.
        bool retryShown = false;
        arWhenModal([&](QWidget* modal) {
            auto* window = qobject_cast<QDialog*>(modal);
            // If another modal window comes up it is rejected, so the test fails at the checks
            // below instead of waiting for an answer.
            auto* alert = dynamic_cast<TfrmPvJWizardAlertDetails*>(modal);
            if (!alert) {
                window->reject();
                return;
            }
            details = alert->mmoDetails->toPlainText();
            retryShown = alert->btnRetry->isVisible();
            (retry ? alert->btnRetry : alert->btnClose)->click();
        });
        ASSERT_TRUE(FocusPost(kArRoads));
        emit frame->tvArchive->doubleClicked(frame->tvArchive->currentIndex());
        EXPECT_TRUE(retryShown);
        EXPECT_TRUE(details.contains(QStringLiteral("Ferry times"))) << details.toStdString();
        EXPECT_TRUE(details.contains(QStringLiteral("Roads"))) << details.toStdString();
        // The window shows the detail text of the error, while the tree's title has only the short
        // message.
        EXPECT_TRUE(details.contains(QStringLiteral("403 from the blog"))) << details.toStdString();
        EXPECT_EQ(requests, retry ? (QList<std::pair<int, std::int32_t>>{{1, kArRoads}}) : (QList<std::pair<int, std::int32_t>>{}));
    }
}

TEST_F(BlogArchiveFrame, DeleteWaitsForTheJobAndRemovesTheArchiveOnlyWhenAsked)
{
    frame->SetArticleProperties(entry);
    // Busy states: no Delete, on the post row or on its blog's row.
    const struct {
        // Codes for work in progress (110 to 112 and 300 to 302) block deleting; finished, failed
        // and scheduled posts allow it.
        std::int16_t code;
        bool enabled;
    } cases[] = {{110, false}, {111, false}, {112, false}, {300, false}, {301, false}, {302, false},
                 {10, true},   {160, true},  {161, true},  {162, true},  {350, true},  {211, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        frame->SetPostStatus(kArRoads, kArRoadsPost, false, c.code);
        ASSERT_TRUE(FocusPost(kArRoads));
        EXPECT_EQ(frame->acDeleteBlog->isEnabled(), c.enabled);
        // The blog's row has no status of its own and has to follow its post, so both rows are
        // checked for each code.
        ASSERT_TRUE(frame->FocusRow(kArRoads));
        EXPECT_EQ(frame->acDeleteBlog->isEnabled(), c.enabled);
    }
    // The account row has nothing to delete.
    ASSERT_TRUE(frame->FocusRow(601));
    EXPECT_FALSE(frame->acDeleteBlog->isEnabled());

    // No keeps everything; the archive-only choice removes the stored post and the blog's rows.
    frame->SetPostStatus(kArRoads, kArRoadsPost, false, 10);
    QString question;
    // No comes first, because it has to leave everything in place for Yes to remove.
    for (const bool yes : {false, true}) {
        arWhenModal([&, yes](QWidget* modal) {
            auto* confirm = dynamic_cast<TfrmPvJDlgDeleteBlogConfirmation*>(modal);
            ASSERT_TRUE(confirm);
            question = confirm->lblMessage->text();
            // The choice is made in both rounds, so the No round also shows that a selected option
            // alone deletes nothing.
            confirm->rbLocalOnly->setChecked(true);
            (yes ? confirm->btnYes : confirm->btnNo)->click();
        });
        ASSERT_TRUE(FocusPost(kArRoads));
        frame->acDeleteBlog->trigger();
        EXPECT_EQ(question, QStringLiteral("Do you want to delete \"Ferry times\"?"));
        EXPECT_EQ(Shown().isEmpty(), yes);
        // Empty text means the stored row itself is gone, not merely marked.
        EXPECT_EQ(StoredStatus(kArRoads).isEmpty(), yes);
    }
    // Saving the entry later does not bring the post back.
    EXPECT_EQ(EntryStatus(kArRoads), -1);
}

TEST_F(BlogArchiveFrame, DeleteOnTheBlogMarksThePostDeleting)
{
    frame->SetArticleProperties(entry);
    arWhenModal([](QWidget* modal) {
        auto* confirm = dynamic_cast<TfrmPvJDlgDeleteBlogConfirmation*>(modal);
        ASSERT_TRUE(confirm);
        confirm->rbLocalWeb->setChecked(true);
        confirm->btnYes->click();
    });
    // The action starts from the blog's row and still has to reach the post below it.
    ASSERT_TRUE(frame->FocusRow(kArRoads)); // from the blog's row
    frame->acDeleteBlog->trigger();
    EXPECT_EQ(Shown(), (QStringList{"Travel", " Roads", "  Deleting..."}));
    // The new state counts as busy, so a second delete cannot be started while the first is
    // pending.
    EXPECT_FALSE(frame->acDeleteBlog->isEnabled());
    EXPECT_EQ(StoredStatus(kArRoads), QStringLiteral("10")); // the blog job decides
}

// No job is running for the post (running stays false), so cancelling has only the archive to
// clean up.
TEST_F(BlogArchiveFrame, CancelWithoutAJobRemovesTheBlogAndResumeDoesNothing)
{
    frame->SetArticleProperties(entry);
    ASSERT_TRUE(FocusPost(kArRoads));
    ASSERT_TRUE(frame->acRetryFailedTask->isEnabled());
    frame->acRetryFailedTask->trigger();
    // Three rows are the account, the blog and its post: the action is enabled here, but without a
    // job to resume it changes nothing.
    EXPECT_EQ(Shown().size(), 3);
    // Only post and page rows cancel.
    ASSERT_TRUE(frame->FocusRow(kArRoads));
    EXPECT_FALSE(frame->acCancelTask->isEnabled());
    // The action is triggered even though it is disabled, so the check covers the result as well
    // as the look of the menu.
    frame->acCancelTask->trigger();
    EXPECT_EQ(Shown().size(), 3);
    ASSERT_TRUE(FocusPost(kArRoads));
    frame->acCancelTask->trigger();
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_FALSE(frame->lmdpnfNoBlogPost->isHidden());
}

TEST_F(BlogArchiveFrame, BrowseAndCopyHandOverOnlyWebAddresses)
{
    frame->SetArticleProperties(entry);
    const struct {
        const char* link;
        bool opens;
    } cases[] = {
        {"https://roads.example/2026/ferry", true},
        {"http://roads.example/?p=1", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"HTTP://", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        opened.clear();
        // Emptied for every case, so text left by the one before cannot satisfy the comparison.
        QGuiApplication::clipboard()->clear();
        frame->SetPostStatus(kArRoads, QString::fromLatin1(c.link), false, 10);
        ASSERT_TRUE(FocusPost(kArRoads));
        // Browse is enabled for any address. Whether it opens is decided only when the action
        // runs, so the list of opened links is what counts.
        EXPECT_TRUE(frame->acBrowseArchiveLink->isEnabled());
        frame->acBrowseArchiveLink->trigger();
        frame->acCopyArhieveLink->trigger();
        EXPECT_EQ(opened, c.opens ? QStringList{QString::fromLatin1(c.link)} : QStringList{});
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(c.link));
    }
    // The blog's and the account's rows open their own addresses.
    opened.clear();
    ASSERT_TRUE(frame->FocusRow(kArRoads));
    emit frame->tvArchive->doubleClicked(frame->tvArchive->currentIndex());
    // This is the address stored with the blog list in SetUp and not the post's link, which the
    // loop above had just changed.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://roads.example/")});
    // The right click reports the row's menu kind; the window builds the menu from it.
    QList<int> kinds;
    frame->OnArchivePopup = [&](int kind) { kinds << kind; };
    // Five codes give only four kinds: 10 is kind 0, 110 kind 1, 160 kind 2 and 161 kind 3, while
    // 301 must not call the handler at all.
    for (const std::int16_t code : {std::int16_t(10), std::int16_t(110), std::int16_t(160), std::int16_t(161), std::int16_t(301)}) {
        frame->SetPostStatus(kArRoads, kArRoadsPost, false, code);
        ASSERT_TRUE(FocusPost(kArRoads));
        // The signal carries a position and not an index, so the centre of the focused row is
        // passed to make the frame find that row.
        const QRect at = frame->tvArchive->visualRect(frame->tvArchive->currentIndex());
        emit frame->tvArchive->customContextMenuRequested(at.center());
    }
    EXPECT_EQ(kinds, (QList<int>{0, 1, 2, 3})); // a post being cancelled has no menu
    // Kind 2 belongs to a failed publish (160), the case where trying again has to be offered.
    EXPECT_TRUE(frame->ActionsOfMenu(2).contains(frame->acRetryFailedTask));
}

} // namespace
