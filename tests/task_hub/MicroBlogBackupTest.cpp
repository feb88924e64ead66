// Downloaded statuses become notes: the hub's backup-status-group-complete handler, registered with the
// real microblog library, runs on a worker thread as the library runs it, stores every status through
// the real note store of a template database copy, classifies and counts the posts, remembers the
// newest ids and hands its result to the main thread.
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"
#include "microblog_service/api/MicroBlogPeer.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace pvtest;

namespace mbbackup {

// The row SetUp inserts under this id has host 2, and report() uses it unless a test passes
// another account. The counter checks also expect it as the Id of the first recorded entry.
constexpr std::int32_t kAccount = 41;
// Stored as the account's host id. The failure test expects the same 2 after "Service Provider:"
// in its error text, so changing it here changes that text.
constexpr std::int32_t kJiwai = 2;

// An empty display name is filled from the user name, so "bob" gets the nick name "N bob" and the
// two fields stay distinguishable. With both empty, the nick name stays empty too.
TPvLkMicroBlogUserRec user(const QString& id, const QString& name, const QString& display = {})
{
    TPvLkMicroBlogUserRec u;
    u.UserId = id;
    u.UserName = name;
    u.NickName = display.isEmpty() && !name.isEmpty() ? QStringLiteral("N ") + name : display;
    return u;
}

// The text is built from the id, so a message found in a result can be matched to its status.
// Leaving out second gives an empty SecondUser, which the cases use as "no reply target".
// CreatedAt is the same for every status built here.
TPvLkMicroBlogStatusInfoRec status(const QString& id, const TPvLkMicroBlogUserRec& sender, const TPvLkMicroBlogUserRec& second = {})
{
    TPvLkMicroBlogStatusInfoRec s;
    s.Status.Id = id;
    s.Status.Text = QStringLiteral("text of ") + id;
    s.Status.CreatedAt = 46000.5;
    s.User = sender;
    s.SecondUser = second;
    return s;
}

// The account data reads the real store; the notes side is recorded.
class BackupRecorderHost : public IPvJQeTaskMicroBlogHost {
public:
    // GetAccount dereferences this without a check, so SetUp assigns it before any backup runs. It
    // is the fixture's own signed-in task.
    pv::IntfPtr<IPvQjDBTask> db;
    // Setting this to false makes the host deny having account data. clear() does not restore it;
    // the next test gets a fresh fixture, where it is true again.
    bool accounts = true;
    // Kept in call order, which the tests rely on when they take entry 0 as the account's. There
    // is no lock: the tests read it only after runBackup has joined the worker.
    QList<TPvJMicroblogAccountPostStatisticRec> counts;
    bool HasNotesModule() override { return true; }
    bool HasAccountData() override { return accounts; }
    // The bool is ignored and the result record is dropped, so the returned value alone tells the
    // caller whether the account was found.
    bool GetAccount(std::int32_t id, bool, TPvLkMicroBlogAccountRec& a) override
    {
        TPvQjExecResultRec r;
        return db->MicroBlogAccount()->GetAccount(id, QString(), a, r);
    }
    void AddPostCounts(const TPvJMicroblogAccountPostStatisticRec& c) override { counts << c; }
};

// The flag is atomic because the handler runs on a worker thread while the main thread pumps
// events, so it can be set on one side and read on the other.
class HubHost : public IPvJQeTaskHubHost {
public:
    std::atomic<bool> shuttingDown{false};
    bool IsShuttingDown() override { return shuttingDown; }
};

class MicroBlogBackup : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. What has to start fresh for each test, such as
    // the peer's state, is reset in SetUp instead.
    static void SetUpTestSuite()
    {
        useMicroBlogPeerSettings();
        loadTaskHubLibraries();
    }

    // The order matters: SignIn fills the token that the hub receives later, and the accounts are
    // inserted before LoadJobs reads the database. A failed sign-in ends SetUp at once, and gtest
    // then skips the test body but still calls TearDown, where resetting an empty hub does
    // nothing.
    void SetUp() override
    {
        MicroBlogPeer::instance().reset();
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        // the account, and two more on services whose retweets show differently
        const struct {
            // The host id is what separates the three rows for the retweet test: host 2 shows the
            // retweeted user and text, host 1 the comment alone, host 3 both.
            std::int32_t id;
            const char* name;
            std::int32_t host;
        } accounts[] = {{kAccount, "Mine", kJiwai}, {42, "One", 1}, {43, "Three", 3}};
        // All three accounts share user id 'u1' and user name 'me'. The classification cases
        // depend on these two values: a sender or reply target built with u1 counts as the account
        // itself.
        for (const auto& a : accounts)
            execOn(file.path(),
                   QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                                  "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH) "
                                  "values (?, 'u1', ?, 'me', 'Me', 'pw', ?, 'x')"),
                   {a.id, QString::fromLatin1(a.name), a.host});
        host.db = db;
        hub = std::make_unique<TdmQeTaskManager>();
        hub->SetHost(&hubHost);
        hub->SetMicroBlogHost(&host);
        hub->SetDatabaseToken(token, QString());
        hub->LoadJobs(db);
        // These callbacks write into the fixture's lists through this, so the hub must not outlive
        // the fixture.
        hub->OnMicroBlogBackupComplete = [this](const TPvLkMicroBlogBackupMessageResultRec& r) { results.append(r); };
        hub->OnMicroBlogBackupCount = [this](std::int32_t n) { started.append(n); };
        // Called once for each status processed, not once for each backup. Two statuses give steps
        // == 2, even when both were stored earlier and nothing is new.
        hub->OnMicroBlogBackupFinished = [this] { ++steps; };
    }
    // Releases the hub while the hosts, the database and the lists its callbacks write to still
    // exist. Left to the destructor, results and started would be gone before the hub, because
    // members are destroyed in reverse order.
    void TearDown() override { hub.reset(); }

    // Builds a successful report. NewestId stays empty and ActionCode keeps its default; tests
    // that need other values change the returned record.
    TPvLkMicroBlogBackupStatusGroupCompleteRec report(std::uint8_t groupType, const TPvLkMicroBlogStatusInfoArray& statuses,
                                                      std::int32_t accountId = kAccount)
    {
        TPvLkMicroBlogBackupStatusGroupCompleteRec rec;
        rec.TaskAction.TaskID = 900;
        rec.TaskAction.ExecutionStatus.Success = true;
        rec.Group = groupType;
        rec.AccountID = accountId;
        rec.Statuses = statuses;
        return rec;
    }

    // The handler the hub registered, run on a worker as the library runs it.
    void runBackup(TPvLkMicroBlogBackupStatusGroupCompleteRec rec)
    {
        // A failed ASSERT here leaves only runBackup, not the calling test. That is why the
        // callers check results.size() themselves before they index into the list.
        const auto handler = hub->MicroBlogManager()->GetOnBackupStatusGroupComplete();
        ASSERT_TRUE(handler);
        // Set by the worker as its last act and polled by the main thread. The main thread keeps
        // pumping events meanwhile, because the handler hands work to it; joining straight away
        // would leave that work undelivered until the worker had ended.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            handler(rec);
            done = true;
        });
        const bool ended = pumpUntil([&] { return done.load(); });
        // The join comes before the ASSERT: returning with a joinable std::thread would terminate
        // the program, and the worker still refers to done, handler and rec on this stack.
        worker.join();
        ASSERT_TRUE(ended);
        // done can become true while a result is still queued for the main thread, so one more
        // round of events delivers it before the test looks.
        QCoreApplication::processEvents();
    }

    // Resets only what was recorded in memory. Stored posts, users and last ids stay in the
    // database, so the cases of one test need status ids of their own or they would count as
    // known.
    void clear()
    {
        results.clear();
        started.clear();
        steps = 0;
        host.counts.clear();
    }

    // An empty string means that no post with this id was stored, which the test without account
    // data relies on.
    QString postType(const QString& statusId)
    {
        const QStringList r = queryRowsOfFile(file.path(), QStringLiteral("select PQZJMBP_POST_TYPE from PV_QZJ_MICRO_BLOG_POST "
                                                                          "where PQZJMBP_POST_ID = '%1'")
                                                               .arg(statusId));
        return r.isEmpty() ? QString() : r.first();
    }
    // The columns of a row come back joined with '|', so the expected values are written like
    // "orig1|original".
    QStringList rows(const QString& sql) { return queryRowsOfFile(file.path(), sql); }

    // Joins the brief and the detailed message, so a test can search for a text without knowing
    // which of the two holds it. Empty when the result carries no error.
    static QString errorText(const TPvLkMicroBlogBackupMessageResultRec& r)
    {
        if (!r.Status.Error)
            return {};
        const TPvJErrorInfoRec info = r.Status.Error->GetErrorInfo();
        return info.BriefMessage + u'|' + info.DetailedMessage;
    }

    const TPvLkMicroBlogBackupMessageGroupRec* group(const TPvLkMicroBlogBackupMessageResultRec& r, std::uint8_t kind)
    {
        for (const auto& g : r.Groups)
            if (g.GroupKind == kind)
                return &g;
        return nullptr;
    }

    // Declared first and therefore destroyed last, so the database file outlasts the task and the
    // hub that work on it.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> db = newDBTask();
    TPvQjDBAuthenticateToken token;
    BackupRecorderHost host;
    HubHost hubHost;
    std::unique_ptr<TdmQeTaskManager> hub;
    QList<TPvLkMicroBlogBackupMessageResultRec> results;
    QList<std::int32_t> started;
    int steps = 0;
};

// Each row sends one status through the whole handler and compares the stored post, the message
// result and the counters. The rows share one database, so each has its own status id.
TEST_F(MicroBlogBackup, EachGroupTypeGivesItsPostKindsGroupsAndCounters)
{
    const TPvLkMicroBlogUserRec me = user(QStringLiteral("u1"), QStringLiteral("me"), QStringLiteral("Me"));
    const TPvLkMicroBlogUserRec bob = user(QStringLiteral("u7"), QStringLiteral("bob"));
    const TPvLkMicroBlogUserRec carl = user(QStringLiteral("u8"), QStringLiteral("carl"));
    struct Case {
        const char* name;
        std::uint8_t groupType;
        TPvLkMicroBlogStatusInfoRec status;
        // Text rather than a number, because it is compared with a column value that
        // queryRowsOfFile returns as a string.
        const char* postType;
        std::uint8_t resultGroup; // 0: in no group
        // Not the same numbering as groupType: 1 and 2 swap, 5 and 6 swap, while 3 and 4 stay.
        // Group type 2 is expected as list 1, and group type 5 as list 6.
        std::uint8_t listKind;
    };
    // As an example, h2 is written by bob (u7) to u1, the account's own id, so it is stored as
    // type 3 and lands in group 2. In h3 the target is carl (u8), a third user, so the type is 7
    // and the group is 1.
    const Case cases[] = {
        // group type 2 (list 1): who wrote it and to whom
        {"home: own without reply", 2, status(QStringLiteral("h1"), me), "2", 4, 1},
        {"home: reply to the account", 2, status(QStringLiteral("h2"), bob, me), "3", 2, 1},
        {"home: reply to a third user", 2, status(QStringLiteral("h3"), bob, carl), "7", 1, 1},
        {"home: no reply", 2, status(QStringLiteral("h4"), carl), "6", 1, 1},
        // the id decides before the names
        {"home: the account's id under another name", 2, status(QStringLiteral("h5"), user(QStringLiteral("u1"), QStringLiteral("renamed"))), "2", 4, 1},
        {"home: the account's name under another id", 2, status(QStringLiteral("h6"), user(QStringLiteral("u9"), QStringLiteral("me"))), "6", 1, 1},
        {"home: no id, the name in other letters", 2, status(QStringLiteral("h7"), user(QString(), QStringLiteral("ME"))), "2", 4, 1},
        {"replies: with a reply target", 1, status(QStringLiteral("r1"), bob, me), "3", 2, 2},
        {"replies: without", 1, status(QStringLiteral("r2"), bob), "2", 4, 2},
        {"direct messages", 3, status(QStringLiteral("d1"), bob, me), "3", 2, 3},
        {"own statuses", 4, status(QStringLiteral("o1"), me), "4", 3, 4},
        {"list 6: to the account", 5, status(QStringLiteral("s1"), bob, me), "3", 2, 6},
        {"list 6: to a third user", 5, status(QStringLiteral("s2"), bob, carl), "7", 1, 6},
        {"list 6: to nobody", 5, status(QStringLiteral("s3"), bob), "6", 1, 6},
        // one followed user's statuses have no counter of their own: stored, in the total only
        {"one user's statuses", 6, status(QStringLiteral("f1"), carl), "5", 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        runBackup(report(c.groupType, {c.status}));
        // Read from the database and not from the result, because f1 is stored with type 5 yet
        // appears in no result group.
        EXPECT_EQ(postType(c.status.Status.Id), QString::fromLatin1(c.postType));
        ASSERT_EQ(results.size(), 1);
        const TPvLkMicroBlogBackupMessageResultRec& r = results[0];
        EXPECT_EQ(r.Status.Kind, 0) << errorText(r).toStdString();
        EXPECT_EQ(r.ListKind, c.listKind);
        EXPECT_EQ(r.AccountName, QStringLiteral("Mine"));
        EXPECT_EQ(r.NewCount, 1);
        EXPECT_EQ(started, QList<std::int32_t>{1});
        EXPECT_EQ(steps, 1);
        if (c.resultGroup == 0) {
            EXPECT_TRUE(r.Groups.isEmpty());
        } else {
            ASSERT_EQ(r.Groups.size(), 1);
            EXPECT_EQ(r.Groups[0].GroupKind, c.resultGroup);
            ASSERT_EQ(r.Groups[0].Messages.size(), 1);
            EXPECT_EQ(r.Groups[0].Messages[0].ServerPostId, c.status.Status.Id);
            EXPECT_EQ(r.Groups[0].Messages[0].Text, c.status.Status.Text);
            // A message must carry the id of the note created for it, so zero would mean that the
            // link to the stored note is absent.
            EXPECT_GT(r.Groups[0].Messages[0].NoteId, 0);
        }
        // the account's counters: exactly one counter and the total
        ASSERT_FALSE(host.counts.isEmpty());
        // The account's entry is expected first, with the users' entries after it.
        const TPvJMicroblogAccountPostStatisticRec& mine = host.counts[0];
        EXPECT_EQ(mine.Id, kAccount);
        EXPECT_EQ(mine.CounterKind, 0);
        EXPECT_EQ(mine.Timeline, 1);
        // Adding the four counters catches a post counted in two of them as well as one counted in
        // none. For f1 the sum must be 0 while Timeline is still 1.
        EXPECT_EQ(mine.MyMessages + mine.Replies + mine.DirectMessages + mine.AllFriends, c.resultGroup == 0 ? 0 : 1);
        // the sender (and a reply target) counted on the users' side
        const int users = 1 + (c.status.SecondUser.UserId.isEmpty() ? 0 : 1);
        // For h2 this gives 3: the account, bob and the reply target. For h1 it gives 2, since the
        // sender has an entry of his own even when he is the account.
        EXPECT_EQ(host.counts.size(), 1 + users);
    }
}

TEST_F(MicroBlogBackup, AReplyTargetWhoseNamesDoNotFitIsStoredAsUnknown)
{
    struct Case {
        const char* name;
        int nameLength;
        int displayLength;
        bool unknown;
    };
    // The first two rows are one character over a limit, each with the other name well within its
    // own. The last row sits exactly on both limits, 100 and 50, and must be stored unchanged.
    const Case cases[] = {
        {"name of 101", 101, 10, true},
        {"display name of 51", 10, 51, true},
        {"name of 100 and display name of 50", 100, 50, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        const QString id = QStringLiteral("m%1").arg(++n);
        const TPvLkMicroBlogUserRec second = user(QStringLiteral("x%1").arg(n), QString(c.nameLength, u'n'), QString(c.displayLength, u'd'));
        runBackup(report(2, {status(id, user(QStringLiteral("u7"), QStringLiteral("bob")), second)}));
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results[0].Status.Kind, 0) << errorText(results[0]).toStdString();
        // The inner join goes through the post's receiver id, so a post whose receiver has no
        // friend row would give no row at all and fail the size check below.
        const QStringList stored = rows(QStringLiteral("select r.PQZJMBF_USER_ID, r.PQZJMBF_USER_NAME, r.PQZJMBF_DISPLAY_NAME, p.PQZJMBP_REPLY_USER "
                                                       "from PV_QZJ_MICRO_BLOG_POST p join PV_QZJ_MICRO_BLOG_FRIEND r on r.PQZJMBF_ID = p.PQZJMBP_RECEIVER_ID "
                                                       "where p.PQZJMBP_POST_ID = '%1'")
                                            .arg(id));
        ASSERT_EQ(stored.size(), 1);
        // One name that is too long replaces the whole user: the id and the name that would have
        // fitted become placeholders too, and so does the post's reply user.
        if (c.unknown)
            EXPECT_EQ(stored[0], QStringLiteral("{PV_UNKNOWN_UID}|{PV_UNKNOWN_USERNAME}|{PV_UNKNOWN_DISPLAYNAME}|{PV_UNKNOWN_UID}"));
        else
            EXPECT_EQ(stored[0], QStringLiteral("%1|%2|%3|%1").arg(second.UserId, second.UserName, second.NickName));
        // a reply to a third user either way
        EXPECT_EQ(postType(id), QStringLiteral("7"));
    }
}

TEST_F(MicroBlogBackup, FailuresStillReachTheWaitingForm)
{
    struct Case {
        const char* name;
        // Edits a complete, successful report of three statuses, so each row states only what
        // makes it differ.
        std::function<void(TPvLkMicroBlogBackupStatusGroupCompleteRec&)> change;
        std::uint8_t kind;
        const char* text; // in the error
        int stored;       // statuses stored
    };
    const Case cases[] = {
        {"nothing new (code 128)",
         [](auto& r) {
             // Code 128 is the one failure here that the form gets as Kind 0 without an error,
             // while code 3 in the next row arrives as Kind 1 with the service's message.
             r.TaskAction.ExecutionStatus.Success = false;
             r.TaskAction.ExecutionStatus.ErrorCode = 128;
             r.Statuses.clear();
         },
         0, "", 0},
        {"refused by the service",
         [](auto& r) {
             r.TaskAction.ExecutionStatus.Success = false;
             r.TaskAction.ExecutionStatus.ErrorCode = 3;
             r.TaskAction.ExecutionStatus.ErrorMessage = QStringLiteral("service down");
         },
         1, "service down", 0},
        {"a status without id stops the rest",
         [](auto& r) { r.Statuses[1].Status.Id = QStringLiteral("  "); },
         1,
         "Error occured during backup microblog statuses. Status Category: 2  Status Count: 3  Service Provider: 2  Account: Mine", 1},
        {"an unknown group type", [](auto& r) { r.Group = 7; }, 1, "Unhandled backup status type.", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        ++n;
        const TPvLkMicroBlogUserRec bob = user(QStringLiteral("u7"), QStringLiteral("bob"));
        // Ids such as e1a, e1b and e1c carry the case number, so the prefix count at the end sees
        // only the statuses of this case.
        TPvLkMicroBlogBackupStatusGroupCompleteRec rec =
            report(2, {status(QStringLiteral("e%1a").arg(n), bob), status(QStringLiteral("e%1b").arg(n), bob), status(QStringLiteral("e%1c").arg(n), bob)});
        c.change(rec);
        runBackup(rec);
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results[0].Status.Kind, c.kind);
        // Holds even for the case where the second of three statuses fails: the first is already
        // stored by then, but the result reports nothing new and has no groups.
        EXPECT_EQ(results[0].NewCount, 0);
        EXPECT_TRUE(results[0].Groups.isEmpty());
        // An empty expected text stands for "no error object at all", which is stricter than an
        // empty message.
        if (*c.text)
            EXPECT_TRUE(errorText(results[0]).contains(QString::fromUtf8(c.text))) << errorText(results[0]).toStdString();
        else
            EXPECT_FALSE(results[0].Status.Error);
        EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_POST_ID starting with 'e%1'").arg(n)),
                  QStringList{QString::number(c.stored)});
    }
}

TEST_F(MicroBlogBackup, NewestIdsAreStoredAndKnownStatusesAreNotNew)
{
    const TPvLkMicroBlogUserRec bob = user(QStringLiteral("u7"), QStringLiteral("bob"));
    TPvLkMicroBlogBackupStatusGroupCompleteRec rec = report(2, {status(QStringLiteral("901"), bob), status(QStringLiteral("900"), bob)});
    rec.NewestId = QStringLiteral("901");
    rec.NewestCreatedAt = 46001.25;
    runBackup(rec);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].NewCount, 2);
    // The home list's last id must equal the NewestId of the report, here 901.
    EXPECT_EQ(rows(QStringLiteral("select PQZJMBA_LAST_SYNC_HOME from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = %1").arg(kAccount)),
              QStringList{QStringLiteral("901")});
    // the same statuses again: stored already, nothing new, no counters
    clear();
    // runBackup takes the record by value, so this second run gets exactly the same report as the
    // first.
    runBackup(rec);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].NewCount, 0);
    EXPECT_TRUE(results[0].Groups.isEmpty());
    // Known statuses still advance the progress steps, although they add neither to NewCount nor
    // to the counters.
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(host.counts.isEmpty());
    // Still 2 after two runs: the repeated statuses were recognised and not inserted again.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_POST_ID in ('900', '901')")),
              QStringList{QStringLiteral("2")});
}

TEST_F(MicroBlogBackup, ShutdownMidwayKeepsTheLastProcessedIdAndSendsNoResult)
{
    const TPvLkMicroBlogUserRec bob = user(QStringLiteral("u7"), QStringLiteral("bob"));
    TPvLkMicroBlogBackupStatusGroupCompleteRec rec =
        report(2, {status(QStringLiteral("703"), bob), status(QStringLiteral("702"), bob), status(QStringLiteral("701"), bob)});
    rec.NewestId = QStringLiteral("703");
    // the program begins to shut down after the first status
    hub->OnMicroBlogBackupFinished = [this] {
        // This callback replaces the one from SetUp, so it has to count the steps itself.
        ++steps;
        hubHost.shuttingDown = true;
    };
    runBackup(rec);
    // One step out of three shows that the flag was noticed before the second status, which the
    // query below confirms by finding only 703.
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("select PQZJMBP_POST_ID from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_POST_ID starting with '70'")),
              QStringList{QStringLiteral("703")});
    EXPECT_EQ(rows(QStringLiteral("select PQZJMBA_LAST_SYNC_HOME from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = %1").arg(kAccount)),
              QStringList{QStringLiteral("703")});
}

TEST_F(MicroBlogBackup, WithoutAccountDataNothingIsStoredOrSent)
{
    host.accounts = false;
    runBackup(report(2, {status(QStringLiteral("n1"), user(QStringLiteral("u7"), QStringLiteral("bob")))}));
    // Unlike the failures above, which each send a result with no new posts, a missing account
    // data module ends the backup without any result.
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(postType(QStringLiteral("n1")), QString());
}

TEST_F(MicroBlogBackup, RetweetsShowAsTheirServiceShowsThem)
{
    struct Case {
        const char* name;
        std::int32_t accountId;
        const char* text;
    };
    // The retweeted user appears under the user name "bob", not the nick name "N bob". In the
    // plain form the sender's own "my comment" is absent from the shown text, and on host 1 the
    // original is absent instead.
    const Case cases[] = {
        {"plain: the retweeted user and text", kAccount, "bob:  original"},
        {"comment on retweet", 43, "my comment\r\n\r\n# # Retweet Message # #\r\n\r\nbob:  original"},
        {"sender in the original", 42, "my comment"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        TPvLkMicroBlogStatusInfoRec s = status(QStringLiteral("rt%1").arg(++n), user(QStringLiteral("u8"), QStringLiteral("carl")));
        s.Status.Text = QStringLiteral("my comment");
        s.Status.RetweetedStatus.Id = QStringLiteral("orig%1").arg(n);
        s.Status.RetweetedStatus.Text = QStringLiteral("original");
        s.Status.RetweetedStatus.User = user(QStringLiteral("u7"), QStringLiteral("bob"));
        runBackup(report(2, {s}, c.accountId));
        ASSERT_EQ(results.size(), 1);
        ASSERT_EQ(results[0].Groups.size(), 1);
        ASSERT_EQ(results[0].Groups[0].Messages.size(), 1);
        EXPECT_EQ(results[0].Groups[0].Messages[0].Text, QString::fromUtf8(c.text));
        // The original is kept in a table of its own for all three accounts, whichever form the
        // shown text takes.
        EXPECT_EQ(rows(QStringLiteral("select PQZJMBPRT_POST_ID, PQZJMBPRT_TEXT from PV_QZJ_MICRO_BLOG_POST_RT where PQZJMBPRT_POST_ID = 'orig%1'").arg(n)),
                  QStringList{QStringLiteral("orig%1|original").arg(n)});
    }
}

TEST_F(MicroBlogBackup, NewSendersAreAskedForOnce)
{
    int ready = 0;
    hub->OnMicroBlogUserDetailReady = [&](std::int32_t) { ++ready; };
    const TPvLkMicroBlogUserRec bob = user(QStringLiteral("u7"), QStringLiteral("bob"));
    const TPvLkMicroBlogUserRec carl = user(QStringLiteral("u8"), QStringLiteral("carl"));
    // Three statuses but two senders, as bob wrote q1 and q3, so two detail requests are expected.
    runBackup(report(2, {status(QStringLiteral("q1"), bob), status(QStringLiteral("q2"), carl), status(QStringLiteral("q3"), bob)}));
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].NewCount, 3);
    // each new sender's details are asked for once; each answer empties its place in the list
    ASSERT_TRUE(pumpUntil([&] { return ready >= 2 && hub->UserDetailTasks().Count() == 0; }));
    // the same senders later: known now, not asked again
    clear();
    runBackup(report(2, {status(QStringLiteral("q4"), bob)}));
    // Gives an unwanted further answer the chance to arrive before the counts are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(hub->UserDetailTasks().Count(), 0);
    EXPECT_EQ(ready, 2);
}

TEST_F(MicroBlogBackup, ProgressReachesTheFormsExceptForScheduledBackups)
{
    QList<std::int32_t> progress;
    hub->OnMicroBlogBackupProgress = [&](std::int32_t p) { progress << p; };
    const auto handler = hub->MicroBlogManager()->GetOnBackupStatusGroupProgress();
    ASSERT_TRUE(handler);
    // Pairs of action code and progress. Only the value sent with action code 39 is expected to be
    // held back.
    for (const auto& [action, value] : {std::pair{0, 30}, std::pair{39, 60}, std::pair{5, 90}}) {
        TPvLkMicroBlogBackupStatusGroupProgressRec rec;
        rec.TaskAction.ActionCode = action;
        rec.Progress = value;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            handler(rec);
            done = true;
        });
        pumpUntil([&] { return done.load(); });
        // Joining before the next round keeps the reports in sequence, so the final comparison can
        // check their order as well.
        worker.join();
    }
    // 60 is missing because it came with action code 39. The 90 after it shows that holding one
    // report back does not stop later ones.
    EXPECT_EQ(progress, (QList<std::int32_t>{30, 90}));
}

} // namespace mbbackup
