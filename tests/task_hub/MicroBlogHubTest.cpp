// The hub's microblog part as the program runs it: the hub binds the real microblog library, which
// talks to the loopback microblog peer; its reports reach the main thread, move the jobs of the job
// list, write the microblog-account store of a template database copy, tell the notes and raise
// alerts and hub events. A recorder host stands for the notes module; account data goes to the store.
#include "common/ServiceLibraries.h"
#include "companion/PvLkImageRes/PvLkImageResIntf.h"
#include "core/db/DbTestSupport.h"
#include "microblog_service/api/MicroBlogPeer.h"
#include "platform/Exception.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/dmQeTaskManager.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace pvtest;

namespace {

// Every account request in these tests carries this id. SetUp inserts the row with it, and the
// tests expect it back in alerts, broadcasts and stored rows, so it must match the inserted row.
constexpr std::int32_t kAccount = 41;
// The host id stored with the account row and sent as HostID in each request. The peer's replies
// are registered under the matching service name, so changing one without the other leaves
// requests unanswered.
constexpr std::int32_t kJiwai = 2;
// Opaque on purpose: pixel() on an RGB32 image reports alpha as FF, so the colour read back from a
// framed picture can be compared with this value directly.
constexpr QRgb kRenderedColour = 0xFF3050A0;

// A picture the peer can send as text: an ASCII pixmap of 60 x 40.
QString pixmapText()
{
    // The header promises 60 x 40 pixels with a maximum sample of 255, so the loop has to add
    // exactly 2400 triples. The size is also neither 50 x 50 nor 16 x 16, which lets the tests see
    // that pictures were scaled.
    QString text = QStringLiteral("P3\n60 40\n255\n");
    for (int i = 0; i < 60 * 40; ++i)
        text += QStringLiteral("200 30 30\n");
    return text;
}

QString xmlUser(const QString& id, const QString& name, int followers, const QString& picture = {})
{
    // The order of the arg calls matters. The first replaces %1 and both %2 in one pass, the next
    // then finds %3 as the lowest marker left, and the last fills %4. An empty picture leaves an
    // empty element.
    return QStringLiteral("<user><id>%1</id><screen_name>%2</screen_name><name>N %2</name><followers_count>%3</followers_count>"
                          "<profile_image_url>%4</profile_image_url></user>")
        .arg(id, name)
        .arg(followers)
        .arg(picture);
}

QString peerPicture(const QString& name)
{
    // The address is asked from the running peer each time. The path after it must equal the one a
    // test registers, for example /pic/b.ppm.
    return MicroBlogPeer::instance().address(QStringLiteral("jiwai")) + QStringLiteral("/pic/") + name;
}

// What the hub asked of the program; account data goes to the real store.
class MicroBlogRecorderHost : public IPvJQeTaskMicroBlogHost {
public:
    // The fixture's own database task, set in SetUp before the hub gets this host. Every account
    // method below goes through it, so what the hub writes can be checked with plain SQL
    // afterwards.
    pv::IntfPtr<IPvQjDBTask> db;
    // The answer to HasNotesModule. With false, the publishing test expects neither note calls nor
    // post counts, while the post row is still stored.
    bool notes = true;
    bool accounts = true;
    // Calls in the order they came, each as one line of text with its arguments. Tests compare the
    // whole list, so an extra or missing call fails as well as a wrong one. Account data calls are
    // not recorded here.
    QStringList calls;
    QList<TPvJMicroblogAccountPostStatisticRec> counts;
    // Zero draws a picture; another value is handed back unchanged as the renderer's answer, with
    // an error text and no file written.
    std::uint8_t renderOutcome = 0;
    QByteArray renderBytes; // what the renderer writes; empty: a small solid picture
    int renders = 0;

    pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> store() { return db->MicroBlogAccount(); }
    bool HasNotesModule() override { return notes; }
    void RefreshNotePost(std::int32_t noteId, std::int32_t accountId, bool failed) override
    {
        // The flag is written as 0 or 1, so a failed post of note 12 reads "RefreshNotePost 12 41
        // 1".
        calls << QStringLiteral("RefreshNotePost %1 %2 %3").arg(noteId).arg(accountId).arg(int(failed));
    }
    void RefreshNote(std::int32_t noteId) override { calls << QStringLiteral("RefreshNote %1").arg(noteId); }
    void RemoveMicroBlogPost(std::int32_t noteId, const TPvLkMicroBlogPostRec& post, bool keepNote) override
    {
        calls << QStringLiteral("RemoveMicroBlogPost %1 %2 %3").arg(noteId).arg(post.ServerPostId).arg(int(keepNote));
    }
    void AddPostCounts(const TPvJMicroblogAccountPostStatisticRec& c) override { counts << c; }
    void RefreshTags() override { calls << QStringLiteral("RefreshTags"); }
    bool HasAccountData() override { return accounts; }
    bool GetAccount(std::int32_t id, bool, TPvLkMicroBlogAccountRec& a) override
    {
        TPvQjExecResultRec r;
        return store()->GetAccount(id, QString(), a, r);
    }
    std::int32_t FindNoteOfPost(std::int32_t id, const QString& post) override
    {
        TPvQjExecResultRec r;
        return store()->FindNoteOfPost(id, post, r);
    }
    bool FollowerCountChanged(std::int32_t id, std::int32_t count) override
    {
        TPvQjExecResultRec r;
        // Compares with the stored count instead of a remembered one: with 3 in the row, a report
        // of 12 answers true and a report of 3 answers false.
        return store()->GetFollowerCount(id, r) != count;
    }
    bool SetFollowerCount(std::int32_t id, std::int32_t count) override
    {
        TPvQjExecResultRec r;
        return store()->SetFollowerCount(id, count, r);
    }
    QByteArray LoadUserPicture(std::int32_t id, const QString& user) override
    {
        TPvQjExecResultRec r;
        return store()->LoadUserPicture(id, user, r);
    }
    bool DeleteFriend(std::int32_t id, const QString& user) override
    {
        TPvQjExecResultRec r;
        return store()->DeleteFriend(id, user, r);
    }
    bool SaveFriend(std::int32_t id, std::uint8_t kind, TPvLkMicroBlogFriendRec& user) override
    {
        TPvQjExecResultRec r;
        // The store answers with a number and the hub wants a yes or no, so anything not above
        // zero counts as not saved. The record is passed by reference, so the hub sees whatever
        // the store writes into it.
        return store()->SaveFriend(id, kind, user, r) > 0;
    }
    void MergeFriendList(std::int32_t id, std::uint8_t kind, TPvLkMicroBlogFriendArray& users, TPvLkMicroBlogFriendArray& need) override
    {
        TPvQjExecResultRec r;
        store()->MergeFriendList(id, kind, users, need, r);
        // The interface method returns nothing, so a failing store would go unnoticed by the hub.
        // The expectation makes it fail the running test with the store's message.
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    }
    bool SaveUserDetail(const TPvLkMicroBlogFriendRec& user, std::int32_t id) override
    {
        TPvQjExecResultRec r;
        return store()->SaveUserDetail(id, user, r);
    }
    void SetLatestStatusIds(std::int32_t id, int kind, const QString& newest, double date) override
    {
        TPvQjExecResultRec r;
        store()->SetLatestIds(id, kind, newest, date, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    }
    std::uint8_t RenderArticleToPicture(std::int32_t articleId, const QString& text, const QString& file, QString& error) override
    {
        // Counted before the outcome is looked at, so a rendering that fails counts too. The tests
        // use the number to tell a fresh rendering from a picture that was already there.
        ++renders;
        calls << QStringLiteral("Render %1 %2").arg(articleId).arg(text);
        if (renderOutcome != 0) {
            error = QStringLiteral("no page");
            return renderOutcome;
        }
        if (!renderBytes.isEmpty()) {
            QFile out(file);
            // A short write must not pass as a picture, so the number of bytes written is compared
            // with the size; anything less answers 2, like a file that cannot be opened.
            return out.open(QIODevice::WriteOnly) && out.write(renderBytes) == renderBytes.size() ? 0 : 2;
        }
        QImage image(60, 30, QImage::Format_RGB32);
        image.fill(kRenderedColour);
        // The format is named outright, so it does not depend on the extension of the file name
        // the caller picked. PNG is lossless, which keeps the solid colour exact for the later
        // pixel check.
        return image.save(file, "PNG") ? 0 : 2;
    }
    // The frames come from the real image-resource library, as the program's image module hands them out.
    void LoadImageResStreamPair(QIODevice* stream0, QIODevice* stream1) override
    {
        const auto res = pv::bindExport<IPvLkImageResIntf>(QStringLiteral("PvLkImageRes"), QStringLiteral("GetImageRes"));
        // ASSERT_TRUE in this void method leaves only the method, not the test. The failure is
        // recorded and both streams stay as they were.
        ASSERT_TRUE(res);
        res->GetBrandImagePair(0, stream0);
        res->GetBrandImagePair(1, stream1);
    }
    QString GetArticleEditorFontName() override { return QStringLiteral("DejaVu Sans"); }
};

class HubHost : public IPvJQeTaskHubHost {
public:
    // Atomic because the test sets it on the main thread while the hub may ask from another one.
    std::atomic<bool> shuttingDown{false};
    // Each entry is message, first parameter and second parameter in that order, so a test can
    // compare a whole message at once.
    QList<QList<qintptr>> broadcasts;
    QList<QList<qintptr>> posts;
    QMap<QString, int> options;
    bool IsShuttingDown() override { return shuttingDown; }
    void BroadcastFormMessage(int msg, qintptr w, qintptr l) override { broadcasts.append({msg, w, l}); }
    void PostMainWindowMessage(int msg, qintptr w, qintptr l) override { posts.append({msg, w, l}); }
    int IntOption(const QString& section, const QString& key, int value) override
    {
        // Keys are section and name joined by a slash, such as
        // "MicroBlog/IncomingMicroblogMaxMessage". An option a test has not set answers the
        // default the hub passed in.
        return options.value(section + u'/' + key, value);
    }
};

class MicroBlogHub : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the suite, ahead of the first test: the libraries stay loaded between
        // tests, while the hub, the database copy and the peer's replies are renewed in SetUp.
        useMicroBlogPeerSettings();
        loadTaskHubLibraries();
        loadServiceLibraries({"PvLkImageRes"});
    }

    void SetUp() override
    {
        // The peer is a single instance shared by all tests, so replies and log entries left by an
        // earlier one have to go first. One test waits for the log to be non-empty and would
        // otherwise pass its wait too soon.
        MicroBlogPeer::instance().reset();
        // Fills the token that the hub is given below. An assertion here ends SetUp, and the test
        // body is then not run.
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        // The row behind account(): the user id, names, password and host id must agree with what
        // the requests carry. The follower count starts at 3 so that a later report of 12 is a
        // real change.
        execOn(file.path(),
               QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                              "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, PQZJMBA_HOMEPAGE, "
                              "PQZJMBA_FOLLOWER_COUNT) values (?, 'u1', 'Mine', 'me', 'Me', 'pw', ?, 'x', 'http://h/me', 3)"),
               {kAccount, kJiwai});
        host.db = db;
        hub = std::make_unique<TdmQeTaskManager>();
        hub->SetHost(&hubHost);
        hub->SetMicroBlogHost(&host);
        // Both hosts and the token are handed over before the jobs are loaded, so the hub can
        // already reach the program and the database when it starts on its list.
        hub->SetDatabaseToken(token, QString());
        hub->LoadJobs(db);
        // Alerts are collected in a list instead of being shown. The lambda holds the fixture's
        // address, so the hub has to be gone before the fixture is.
        hub->DesktopAlert().SetPresenter([this](const TPvQjAlertInfoRec& a) { alerts.append(a); });
    }
    // Takes the hub down while the hosts, the alert list and the database it points to still
    // exist. In the test that destroys the hub itself, the reset finds a null pointer and does
    // nothing.
    void TearDown() override { hub.reset(); }

    TPvJMicroblogAccountInfoRec account() const
    {
        TPvJMicroblogAccountInfoRec a;
        a.AccountID = kAccount;
        // User id, screen name and display name in that order, the same three values as in the row
        // SetUp inserts.
        a.UserNames = {QStringLiteral("u1"), QStringLiteral("me"), QStringLiteral("Me")};
        a.Password = QStringLiteral("pw");
        return a;
    }

    std::int32_t newNote(const QString& text)
    {
        TPvQjNoteInfoRec note;
        note.Content = text;
        TPvQjExecResultRec r;
        const std::int32_t id = db->Note()->AddNote(note, r);
        // A function with a return value cannot use ASSERT, so a failed insert is only noted here
        // and the caller goes on with the id it got.
        EXPECT_GT(id, 0) << r.Message.toStdString();
        return id;
    }

    // A status job as the request side leaves it: the note's post row waiting, the job in progress.
    TPvJQeTaskTaskInfoRec addStatusJob(std::int32_t taskId, std::int32_t noteId, bool silent)
    {
        TPvLkMicroBlogPostRec row;
        row.NoteId = noteId;
        row.AccountId = kAccount;
        // With these values the row reads "|2|2|note" as long as nothing has been published: no
        // post id, type 2, status 2. The publishing test compares against exactly this text for
        // the refused and silent cases.
        row.PostType = 2;
        row.PostStatus = 2;
        TPvQjExecResultRec r;
        const std::int32_t rowId = db->MicroBlogAccount()->SavePost(row, 0, r);
        EXPECT_GT(rowId, 0) << r.Message.toStdString();
        auto* data = new TPvJQeTaskPublishMicrologPostDataInfo;
        data->StatusKind = 1;
        data->Silent = silent ? 1 : 0;
        TPvJQeTaskTaskInfoRec job;
        job.TaskType = 300;
        // The task id is chosen by the test and travels with the request, which is how a
        // completion finds its job. JobId is not set here; the tests read it from the returned
        // record after AddTask.
        job.TaskId = taskId;
        // Ties the job to its waiting post row. A successful publication turns that row into the
        // post, and the tests look the row up again by this number.
        job.ReferenceId = rowId;
        job.SourceId = noteId;
        job.TargetId = kAccount;
        job.TargetName = QStringLiteral("Mine");
        job.Description = QStringLiteral("status");
        job.Status = 1;
        job.SpecializeData = data;
        hub->TaskMaintenance().AddTask(job);
        return job;
    }

    bool listed(std::int32_t jobId)
    {
        TPvJQeTaskTaskInfoRec rec;
        // Looks up by JobId, not by the TaskId the request carries; only whether the job is found
        // matters, the record itself is dropped.
        return hub->TaskMaintenance().GetTaskByJobId(jobId, rec, true);
    }

    // Reads the database file directly, so a test sees what was really stored and not what the hub
    // believes. Each row is one string with its columns joined by a bar, and an empty post id
    // leaves nothing before the first bar.
    QStringList rows(const QString& sql) { return queryRowsOfFile(file.path(), sql); }

    // Members are destroyed in reverse order of declaration, so the database file goes last and
    // the hub, declared at the end, goes first. Keep new members that the hub uses above it.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> db = newDBTask();
    TPvQjDBAuthenticateToken token;
    MicroBlogRecorderHost host;
    HubHost hubHost;
    QList<TPvQjAlertInfoRec> alerts;
    std::unique_ptr<TdmQeTaskManager> hub;
};

// Runs the same path four times: a note and a waiting job are made, the status is sent through the
// real library, and once the job has left the list the row, the note calls, the counts, the alert
// and the broadcast are compared with the case's flags.
TEST_F(MicroBlogHub, PublishedStatusesMoveTheirJobsStoreTheirPostsAndTellNotesAndForms)
{
    struct Case {
        const char* name;
        int peerStatus; // 200: the status is published
        bool silent;
        bool notesModule;
    };
    const Case cases[] = {
        {"published", 200, false, true},
        {"refused by the service", 500, false, true},
        {"silent: status only", 200, true, true},
        // the job and the post row are stored all the same; only the views are not told
        {"the notes module is gone", 200, false, false},
    };
    // Keeps the cases apart although they share one hub and one database: the first uses status
    // s1, task 7001 and note text "hello 1", the second s2, 7002 and "hello 2".
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        host.notes = c.notesModule;
        // The recorders belong to the fixture and live through all cases, so what the previous
        // case left must be dropped before the counts below mean anything.
        host.calls.clear();
        host.counts.clear();
        alerts.clear();
        hubHost.broadcasts.clear();
        const QString statusId = QStringLiteral("s%1").arg(n);
        MicroBlogPeer::instance().reply(
            QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"),
            c.peerStatus == 200 ? QStringLiteral("<?xml version=\"1.0\"?><status><id>%1</id><text>hello</text>%2</status>")
                                      .arg(statusId, xmlUser(QStringLiteral("u1"), QStringLiteral("me"), 3))
                                : QStringLiteral("down"),
            QJsonObject{{"status", c.peerStatus}});
        const std::int32_t noteId = newNote(QStringLiteral("hello %1").arg(n));
        const TPvJQeTaskTaskInfoRec job = addStatusJob(7000 + n, noteId, c.silent);
        // Makes the wait further down meaningful: without a job that was listed first, "no longer
        // listed" would be true at once.
        ASSERT_TRUE(listed(job.JobId));

        TPvLkMicroBlogPublishStatusRec r;
        // The link between request and job. The completion brings this number back, and the hub
        // searches its list for it.
        r.TaskAction.TaskID = job.TaskId;
        r.Mode = 1;
        r.HostID = kJiwai;
        r.Account = account();
        r.Text = QStringLiteral("hello");
        hub->MicroBlogManager()->PublishStatus(r);
        // a finished or failed status job leaves the list
        ASSERT_TRUE(pumpUntil([&] { return !listed(job.JobId); }));

        const bool published = c.peerStatus == 200;
        const QStringList post = rows(QStringLiteral("select PQZJMBP_POST_ID, PQZJMBP_POST_TYPE, PQZJMBP_POST_STATUS, PQZJMBP_PQZJN_ID "
                                                     "from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_ID = %1")
                                          .arg(job.ReferenceId));
        // Asserted, not just expected, because the next lines read the first element.
        ASSERT_EQ(post.size(), 1);
        if (published && !c.silent)
            EXPECT_EQ(post[0], QStringLiteral("%1|2|-1|%2").arg(statusId).arg(noteId)); // the waiting row is the post now
        else
            EXPECT_EQ(post[0], QStringLiteral("|2|2|%1").arg(noteId)); // untouched
        // Still one row for the note: publishing updates the waiting row and does not add a second
        // one beside it.
        EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_PQZJN_ID = %1").arg(noteId)),
                  QStringList{QStringLiteral("1")});

        // The last number is the failed flag, so a refusal reads 1 and a success 0. A silent
        // status still tells the note; only a missing notes module keeps this list empty.
        const QStringList refreshed = c.notesModule ? QStringList{QStringLiteral("RefreshNotePost %1 %2 %3").arg(noteId).arg(kAccount).arg(int(!published))}
                                                    : QStringList{};
        EXPECT_EQ(host.calls, refreshed);
        // Counts are due only when all three hold: published, not silent, and a notes module to
        // take them. Of the four cases that is the first alone.
        ASSERT_EQ(host.counts.size(), published && !c.silent && c.notesModule ? 1 : 0);
        if (!host.counts.isEmpty()) {
            EXPECT_EQ(host.counts[0].Id, kAccount);
            EXPECT_EQ(host.counts[0].MyMessages, 1);
            EXPECT_EQ(host.counts[0].Timeline, 1);
        }
        // The job and the note call have been checked above; for a silent status it remains to
        // show that nobody is disturbed, so the alert and broadcast checks are left out.
        if (c.silent) {
            EXPECT_TRUE(alerts.isEmpty());
            EXPECT_TRUE(hubHost.broadcasts.isEmpty());
            continue;
        }
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].Kind, 6);
        EXPECT_EQ(alerts[0].Status.Succeeded, published);
        EXPECT_EQ(alerts[0].MicroBlogInfo.NoteId, noteId);
        EXPECT_EQ(alerts[0].MicroBlogInfo.AccountId, kAccount);
        // The brief message is empty exactly when the status was published, so this one line
        // covers both directions.
        EXPECT_EQ(alerts[0].Status.ErrorInfo.BriefMessage.isEmpty(), published);
        ASSERT_EQ(hubHost.broadcasts.size(), 1);
        EXPECT_EQ(hubHost.broadcasts[0], (QList<qintptr>{published ? FORMS_MB_PUBLISHED : FORMS_MB_PUBLISH_FAILED, noteId, kAccount}));
    }
}

// Completions the job list does not know: the report names where and what, nothing changes, and the
// library's thread goes on.
TEST_F(MicroBlogHub, ACompletionForAnUnknownJobIsReportedAndChangesNothing)
{
    // Static because qInstallMessageHandler takes a plain function pointer: the lambda may not
    // capture, and a static can be used without that. The lock is needed since a warning can be
    // written on the library's thread while the main thread reads the list.
    static std::mutex lock;
    static QStringList warnings;
    // Statics outlive a run of the test, so a repeated run would find the old warnings. The
    // handler is not yet installed here, so the list can be touched without the lock.
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) {
            std::lock_guard g(lock);
            warnings << text;
        }
    });
    const std::int32_t noteId = newNote(QStringLiteral("kept"));
    const TPvJQeTaskTaskInfoRec job = addStatusJob(7100, noteId, false);
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"),
                                    QStringLiteral("<?xml version=\"1.0\"?><status><id>x9</id><text>t</text></status>"));
    TPvLkMicroBlogPublishStatusRec r;
    // The listed job has task id 7100, so the completion for 7199 matches nothing, although the
    // peer answers the request itself with success.
    r.TaskAction.TaskID = 7199; // no such job
    r.Mode = 1;
    r.HostID = kJiwai;
    r.Account = account();
    r.Text = QStringLiteral("t");
    hub->MicroBlogManager()->PublishStatus(r);
    const auto reported = [] {
        std::lock_guard g(lock);
        for (const QString& w : warnings)
            if (w.contains(QLatin1String("Called from: DoMicroBlogPublishStatusComplete\r\nError Details: "))
                && w.contains(QLatin1String("\r\n\r\nPublish Status: Success\r\nPermalink: ")))
                return true;
        return false;
    };
    // The result is kept instead of asserted, so that the previous handler is back in place before
    // any check can fail. An early return would leave the test's handler installed for later
    // tests.
    const bool seen = pumpUntil(reported);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(seen);
    // The job that was listed must not be taken for the unknown one, and the published id x9 must
    // not reach any row.
    EXPECT_TRUE(listed(job.JobId));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(hubHost.broadcasts.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_POST_ID = 'x9'")), QStringList{QStringLiteral("0")});
}

TEST_F(MicroBlogHub, FriendListsFollowsAndUserDetailsAreStoredAndAnnounced)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    // Marked as repeating because the same picture serves several users and may be fetched more
    // than once.
    peer.reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/pic/b.ppm"), pixmapText(),
               QJsonObject{{"type", "image/x-portable-pixmap"}, {"repeat", true}});
    // the people the account follows, the account itself among them
    peer.reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/statuses/friends.xml"),
               QStringLiteral("<?xml version=\"1.0\"?><users>%1%2</users>")
                   .arg(xmlUser(QStringLiteral("u7"), QStringLiteral("bob"), 5, peerPicture(QStringLiteral("b.ppm"))),
                        xmlUser(QStringLiteral("u1"), QStringLiteral("me"), 9)));
    // Replies for one path are used in the order they were registered. The first page of two users
    // is given once, and from then on the list is empty, which is where paging ends.
    peer.reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/statuses/friends.xml"),
               QStringLiteral("<?xml version=\"1.0\"?><users></users>"), QJsonObject{{"repeat", true}});
    // Each user is answered under both the screen name and the user id, whichever the library asks
    // for. The test on the letters picks bob for "bob" and "u7", and the account's own profile
    // with 12 followers for the other two.
    for (const char* who : {"bob", "u7", "me", "u1"})
        peer.reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/users/show/%1.xml").arg(QLatin1String(who)),
                   QStringLiteral("<?xml version=\"1.0\"?>")
                       + (who[0] == 'b' || who[1] == '7'
                              ? xmlUser(QStringLiteral("u7"), QStringLiteral("bob"), 5, peerPicture(QStringLiteral("b.ppm")))
                              : xmlUser(QStringLiteral("u1"), QStringLiteral("me"), 12, peerPicture(QStringLiteral("b.ppm")))),
                   QJsonObject{{"repeat", true}});

    TPvLkMicroBlogRetriveFriendListCompleteRec list;
    bool listDone = false;
    int detailsReady = 0;
    // These callbacks write into locals of the test. They are set to null at the end, before the
    // locals go out of scope.
    hub->OnMicroBlogFriendListComplete = [&](const TPvLkMicroBlogRetriveFriendListCompleteRec& rec) {
        list = rec;
        listDone = true;
    };
    hub->OnMicroBlogUserDetailReady = [&](std::int32_t) { ++detailsReady; };
    TPvLkMicroBlogBackupUserGroupRec backup;
    // Groups is a bit mask while the report names the bit's number: 1 << 2 comes back as ListKind
    // 2, and 1 << 1 further down as ListKind 1.
    backup.Groups = 1 << 2;
    backup.HostID = kJiwai;
    backup.Account = account();
    hub->MicroBlogManager()->BackupUserGroup(backup);
    ASSERT_TRUE(pumpUntil([&] { return listDone; }));
    EXPECT_EQ(list.Status.Kind, 0);
    EXPECT_EQ(list.ListKind, 2);
    EXPECT_EQ(list.Count, 2); // neither has a stored picture yet
    ASSERT_TRUE(list.HasSampleFriend);
    EXPECT_EQ(list.SampleFriend.ServerUserId, QStringLiteral("u7"));
    // Following is Y and follower N for both, since only the list of followed people was asked
    // for. The ordering by user id makes the comparison independent of the order of insertion.
    EXPECT_EQ(rows(QStringLiteral("select f.PQZJMBF_USER_ID, a.PQZJMBAF_FOLLOWING, a.PQZJMBAF_FOLLOWER from PV_QZJ_MICRO_BLOG_ACC_FRIEND a "
                                  "join PV_QZJ_MICRO_BLOG_FRIEND f on f.PQZJMBF_ID = a.PQZJMBAF_PQZJMBF_ID where a.PQZJMBAF_PQZJMBA_ID = %1 "
                                  "order by f.PQZJMBF_USER_ID")
                       .arg(kAccount)),
              (QStringList{QStringLiteral("u1|Y|N"), QStringLiteral("u7|Y|N")}));
    // each user's details come once, their picture at 50x50 and 16x16
    ASSERT_TRUE(pumpUntil([&] { return detailsReady == 2; }));
    TPvQjExecResultRec r;
    TPvLkMicroBlogFriendRec bob;
    ASSERT_TRUE(db->MicroBlogAccount()->GetFriend(kAccount, QStringLiteral("u7"), 0, bob, r));
    // The source is 60 x 40, so sizes of 50 x 50 and 16 x 16 show that both pictures were scaled
    // before they were stored and that the original was not just passed on.
    EXPECT_EQ(QImage::fromData(bob.Picture).size(), QSize(50, 50));
    EXPECT_EQ(QImage::fromData(bob.Picture16).size(), QSize(16, 16));

    // the account's profile, whose follower count (12) differs from the stored one (3): the count is
    // stored, without an alert
    listDone = false;
    backup.Groups = 1 << 1;
    hub->MicroBlogManager()->BackupUserGroup(backup);
    ASSERT_TRUE(pumpUntil([&] { return listDone; }));
    EXPECT_EQ(list.ListKind, 1);
    EXPECT_EQ(rows(QStringLiteral("select PQZJMBA_FOLLOWER_COUNT from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = %1").arg(kAccount)),
              QStringList{QStringLiteral("12")});
    EXPECT_TRUE(alerts.isEmpty());

    // follow: a user answered is stored as followed; an empty answer means followed already
    struct FollowCase {
        const char* name;
        QString answer;
        std::uint8_t kind;
        const char* brief;
    };
    const FollowCase follows[] = {
        {"followed", QStringLiteral("<?xml version=\"1.0\"?>") + xmlUser(QStringLiteral("u8"), QStringLiteral("carl"), 1), 0, ""},
        {"followed already", QString(), 1, "You have already followed this person."},
    };
    for (const FollowCase& c : follows) {
        SCOPED_TRACE(c.name);
        // Registered inside the loop and used once, so each case gets its own answer: a user
        // record the first time, an empty body the second.
        peer.reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/friendships/create/carl.xml"), c.answer);
        peer.reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/users/show/carl.xml"),
                   QStringLiteral("<?xml version=\"1.0\"?>") + xmlUser(QStringLiteral("u8"), QStringLiteral("carl"), 1));
        TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec followed;
        bool done = false;
        hub->OnMicroBlogFollowComplete = [&](const TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec& rec) {
            followed = rec;
            done = true;
        };
        TPvLkMicroBlogFriendShipMaintainanceRec f;
        f.Mode = 1;
        f.HostID = kJiwai;
        f.Account = account();
        // Only the screen name is given; the user id u8 that is checked and stored below can
        // therefore only come from the service's answer.
        f.Target = {QString(), QStringLiteral("carl"), QString()};
        hub->MicroBlogManager()->FriendShipMaintainance(f);
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        EXPECT_EQ(followed.Follow, 1);
        EXPECT_EQ(followed.Status.Kind, c.kind);
        if (c.kind == 0) {
            EXPECT_EQ(followed.Friend.ServerUserId, QStringLiteral("u8"));
            EXPECT_EQ(rows(QStringLiteral("select a.PQZJMBAF_FOLLOWING from PV_QZJ_MICRO_BLOG_ACC_FRIEND a join PV_QZJ_MICRO_BLOG_FRIEND f "
                                          "on f.PQZJMBF_ID = a.PQZJMBAF_PQZJMBF_ID where f.PQZJMBF_USER_ID = 'u8'")),
                      QStringList{QStringLiteral("Y")});
        } else {
            // Asserted first because the next line follows the pointer to the error.
            ASSERT_TRUE(followed.Status.Error);
            EXPECT_EQ(followed.Status.Error->GetErrorInfo().BriefMessage, QString::fromLatin1(c.brief));
        }
    }
    hub->OnMicroBlogFollowComplete = nullptr;
    hub->OnMicroBlogFriendListComplete = nullptr;
    hub->OnMicroBlogUserDetailReady = nullptr;
}

// Skips the download and hands the hub finished backup results, so the choice between single
// alerts, one summary and silence depends only on the two options, the kind of group and the
// number of messages.
TEST_F(MicroBlogHub, DownloadedMessagesRaiseAlertsByModeAndMaximum)
{
    const auto group = [](std::uint8_t kind, int count) {
        TPvLkMicroBlogBackupMessageGroupRec g;
        g.GroupKind = kind;
        for (int i = 0; i < count; ++i) {
            TPvLkMicroBlogBackupMessageRec m;
            // Builds numbers that do not clash between groups: kind 2 with four messages gives
            // notes 200 to 203, with senders u0 to u3 and texts m0 to m3.
            m.NoteId = 100 * kind + i;
            m.SenderUserId = QStringLiteral("u%1").arg(i);
            m.Text = QStringLiteral("m%1").arg(i);
            g.Messages.append(m);
        }
        return g;
    };
    struct Case {
        const char* name;
        int mode;
        int maximum;
        TPvLkMicroBlogBackupMessageGroupRec group;
        QList<int> kinds;      // the alerts' kinds in order
        QStringList texts;     // the message alerts' texts in order
    };
    const Case cases[] = {
        {"three of at most three: one alert each, newest last", 2, 3, group(1, 3), {10, 10, 10}, {"m2", "m1", "m0"}},
        {"four of at most three: one summary", 2, 3, group(2, 4), {9}, {}},
        {"own messages over the maximum: nothing", 2, 3, group(4, 4), {}, {}},
        {"mode 1: summaries only", 1, 3, group(1, 2), {9}, {}},
        {"mode 0: nothing", 0, 3, group(1, 2), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        host.calls.clear();
        hubHost.posts.clear();
        hubHost.options[QStringLiteral("MicroBlog/IncomingMicroblogMessageAlert")] = c.mode;
        hubHost.options[QStringLiteral("MicroBlog/IncomingMicroblogMaxMessage")] = c.maximum;
        TPvLkMicroBlogBackupMessageResultRec result;
        result.AccountId = kAccount;
        result.AccountName = QStringLiteral("Mine");
        result.NewCount = int(c.group.Messages.size());
        result.Groups = {c.group};
        result.AutoUpdate = true;
        std::atomic<bool> sent{false};
        // the backup conversion sends it from its worker
        std::thread worker([&] { sent = hub->Window().Send(HUB_MB_BACKUP_COMPLETE, reinterpret_cast<qintptr>(&result), 1); });
        ASSERT_TRUE(pumpUntil([&] { return sent.load(); }));
        worker.join();
        QList<int> kinds;
        QStringList texts;
        for (const auto& a : alerts) {
            kinds << a.Kind;
            if (a.Kind == 10)
                texts << a.MicroBlogMessageInfo.Message;
            // A summary must carry the full number of messages, for instance 4 where the maximum
            // is 3, and not the maximum.
            if (a.Kind == 9)
                EXPECT_EQ(a.MicroBlogGroupInfo.Total, c.group.Messages.size());
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(texts, c.texts);
        // Refreshing the tags and telling the main window happen once for each automatic backup,
        // even in the cases that raise no alert.
        EXPECT_EQ(host.calls, QStringList{QStringLiteral("RefreshTags")});
        EXPECT_EQ(hubHost.posts, (QList<QList<qintptr>>{{MAIN_MB_NEW_MESSAGES, kAccount, 0}}));
    }

    // a backup the user started goes to its form; once the program shuts down nothing is delivered
    int forms = 0;
    hub->OnMicroBlogBackupComplete = [&](const TPvLkMicroBlogBackupMessageResultRec&) { ++forms; };
    TPvLkMicroBlogBackupMessageResultRec result;
    result.AccountId = kAccount;
    // The last parameter is 0 here where the automatic backups pass 1, and the form's callback is
    // called instead. Sent from the main thread itself, so no worker or pumping is needed.
    EXPECT_TRUE(hub->Window().Send(HUB_MB_BACKUP_COMPLETE, reinterpret_cast<qintptr>(&result), 0));
    EXPECT_EQ(forms, 1);
    hubHost.shuttingDown = true;
    // Starts at -1 so that "not answered yet" differs from the two answers, 0 for refused and 1
    // for delivered. With the shutdown flag set, Send must come back with false instead of
    // waiting.
    std::atomic<int> delivered{-1};
    std::thread worker([&] { delivered = hub->Window().Send(HUB_MB_BACKUP_COMPLETE, reinterpret_cast<qintptr>(&result), 0) ? 1 : 0; });
    ASSERT_TRUE(pumpUntil([&] { return delivered.load() >= 0; }));
    worker.join();
    EXPECT_EQ(delivered.load(), 0);
    EXPECT_EQ(forms, 1);
    hub->OnMicroBlogBackupComplete = nullptr;
}

// What the library asks on its own thread and is answered at once: the newest stored ids, a stored
// friend, the picture of an entry; and the newest ids it reports.
TEST_F(MicroBlogHub, TheLibrarysQuestionsAreAnsweredFromTheStoreAndTheRenderer)
{
    const pv::IntfPtr<IPvLkMicroBlogManager> m = hub->MicroBlogManager();
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/statuses/friends_timeline.xml"),
                                    QStringLiteral("<?xml version=\"1.0\"?><statuses><status><id>981</id><text>t</text>"
                                                   "<created_at>Tue Mar 03 10:00:00 +0000 2026</created_at>%1</status></statuses>")
                                        .arg(xmlUser(QStringLiteral("u5"), QStringLiteral("eve"), 1)));
    // The first page carries status 981 and is used once; after it the timeline is empty, so a
    // library that asks for further pages stops there.
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/statuses/friends_timeline.xml"),
                                    QStringLiteral("<?xml version=\"1.0\"?><statuses></statuses>"), QJsonObject{{"repeat", true}});
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/statuses/user_timeline.xml"),
                                    QStringLiteral("<?xml version=\"1.0\"?><statuses></statuses>"), QJsonObject{{"repeat", true}});
    bool latestDone = false;
    bool latestOk = false;
    hub->OnMicroBlogLatestIdsComplete = [&](const TPvJQeTaskMicroBlogLatestIdsCompleteRec& done) {
        latestOk = done.Success;
        latestDone = true;
    };
    TPvLkMicroBlogGetStatusGroupLatestIDRec latest;
    latest.HostID = kJiwai;
    latest.Account = account();
    latest.Groups = 1 << 2;
    m->GetStatusGroupLatestID(latest);
    ASSERT_TRUE(pumpUntil([&] { return latestDone; }));
    // When the request fails, the peer's log is printed with the failure, showing what the library
    // really asked for.
    EXPECT_TRUE(latestOk) << QJsonDocument(MicroBlogPeer::instance().log()).toJson().toStdString();
    EXPECT_EQ(rows(QStringLiteral("select PQZJMBA_LAST_SYNC_HOME from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = %1").arg(kAccount)),
              QStringList{QStringLiteral("981")});
    hub->OnMicroBlogLatestIdsComplete = nullptr;

    // the library's group 2 is the home list the report above filled
    TPvLkMicroBlogAutoUpdateNeedInfoRec need;
    need.Account = account();
    // A plain group number here, whereas the request above took the mask 1 << 2 for the same list.
    need.Group = 2;
    // Called on another thread and joined while the main thread does not pump. The hub must
    // therefore answer without the main thread's help, or this line would never return.
    std::thread([&] { m->GetOnAutoUpdateNeed()(need); }).join();
    EXPECT_EQ(need.NewestId, QStringLiteral("981"));
    // The id is answered both as text and as a number, so 981 is checked in each form.
    EXPECT_EQ(need.NewestIdValue, 981);

    TPvLkMicroBlogFriendRec stored;
    stored.ServerUserId = QStringLiteral("u9");
    stored.Username = QStringLiteral("dora");
    stored.DisplayName = QStringLiteral("Dora");
    stored.Location = QStringLiteral("Here");
    TPvQjExecResultRec r;
    ASSERT_GT(db->MicroBlogAccount()->SaveFriend(kAccount, PvMicroBlogFriendKind::Follower, stored, r), 0) << r.Message.toStdString();
    struct Query {
        const char* name;
        TPvLkMicroBlogUserRec asked;
        const char* userId; // answered; empty: left as asked
    };
    const Query queries[] = {
        {"by user id", {QStringLiteral("u9")}, "u9"},
        {"by screen name", {QString(), QStringLiteral("dora")}, "u9"},
        {"by name", {QString(), QString(), QStringLiteral("Dora")}, "u9"},
        {"unknown", {QString(), QStringLiteral("zed")}, ""},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.name);
        TPvLkMicroBlogUserRec user = q.asked;
        // A leftover picture in the question. The stored friend has none, so a found user must
        // come back without it; otherwise an old picture would pass for the stored one.
        user.Picture = std::make_shared<QByteArray>("old");
        std::thread([&] { m->GetOnQueryFriend()(kAccount, user); }).join();
        EXPECT_EQ(user.UserId, QString::fromLatin1(q.userId));
        if (*q.userId) {
            EXPECT_EQ(user.UserName, QStringLiteral("dora"));
            EXPECT_EQ(user.Location, QStringLiteral("Here"));
            EXPECT_FALSE(user.Picture);
        }
    }

    // the library asks on its own thread while the main thread turns its events
    const auto askPicture = [&](TPvLkSaveArticleToImageInfoRec& info) {
        std::atomic<bool> answered{false};
        std::thread worker([&] {
            m->GetOnSaveArticleToImage()(info);
            answered = true;
        });
        const bool done = pumpUntil([&] { return answered.load(); });
        worker.join();
        return done;
    };
    // an entry's picture: rendered once into the user's own folder, framed under its text, then
    // answered as it is
    const auto framePair = [] {
        const auto res = pv::bindExport<IPvLkImageResIntf>(QStringLiteral("PvLkImageRes"), QStringLiteral("GetImageRes"));
        std::pair<QImage, QImage> frames;
        QBuffer one, two;
        one.open(QIODevice::ReadWrite);
        two.open(QIODevice::ReadWrite);
        res->GetBrandImagePair(0, &one);
        res->GetBrandImagePair(1, &two);
        return std::pair{QImage::fromData(one.data()), QImage::fromData(two.data())};
    }();
    ASSERT_FALSE(framePair.first.isNull());
    ASSERT_FALSE(framePair.second.isNull());
    // A frame may have transparent parts, and in the finished picture they lie on white. Drawing
    // the frame over white first gives the colour that should be found there.
    const auto overWhite = [](const QImage& frame, int x, int y) {
        QImage white(frame.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        QPainter(&white).drawImage(0, 0, frame);
        return white.pixel(x, y);
    };
    QImage photo(1400, 1000, QImage::Format_RGB32);
    // A fixed start value makes the same noise on every run. The product wraps around in 32 bits,
    // and the shift by 8 leaves 24 bits for the colour, under an opaque alpha. Noise like this
    // hardly shrinks as PNG.
    std::uint32_t seed = 7;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            photo.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    QByteArray photoPng;
    {
        QBuffer b(&photoPng);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photo.save(&b, "PNG"));
    }
    struct Render {
        const char* name;
        std::int32_t article;
        QByteArray drawn; // what the renderer writes; empty: a 60 x 30 solid picture
        int renders;
        const char* answered; // the answer's extension; empty: failed with code 126
    };
    // The order counts: the second case asks for article 77 again and relies on the file the first
    // one left, so it expects no rendering and the same path.
    const Render renders[] = {
        {"rendered and framed", 77, {}, 1, "png"},
        {"exists already: not rendered again", 77, {}, 0, "png"},
        {"a photographic entry goes out as JPEG", 79, photoPng, 1, "jpg"},
        {"a rendering that is no picture", 80, "not a picture", 1, ""},
    };
    QString first;
    // a date number of this run: a picture of an earlier run is not found
    const std::int32_t date = std::int32_t(QDateTime::currentSecsSinceEpoch() % 100000000);
    for (const Render& c : renders) {
        SCOPED_TRACE(c.name);
        host.renders = 0;
        host.renderOutcome = 0;
        host.renderBytes = c.drawn;
        TPvLkSaveArticleToImageInfoRec info;
        // Set to false beforehand, so a success seen later must have been written by the hub.
        info.ExecutionStatus.Success = false;
        info.ArticleRef = c.article;
        info.ArticleText = QStringLiteral("long");
        info.ArticleValue1 = date;
        ASSERT_TRUE(askPicture(info));
        EXPECT_EQ(host.renders, c.renders);
        const QString folder = QFileInfo(info.PictureFile).path();
        // Bytes that are no picture pass the renderer with outcome 0 and are only found out when
        // the hub reads them. The answer is then code 126, a message and no file name, so the file
        // checks below are skipped.
        if (!*c.answered) {
            EXPECT_FALSE(info.ExecutionStatus.Success);
            EXPECT_EQ(info.ExecutionStatus.ErrorCode, 126);
            EXPECT_FALSE(info.ExecutionStatus.ErrorMessage.isEmpty());
            EXPECT_TRUE(info.PictureFile.isEmpty());
            continue;
        }
        EXPECT_TRUE(info.ExecutionStatus.Success);
        EXPECT_EQ(QFileInfo(info.PictureFile).fileName(), QStringLiteral("[%1]%2.%3").arg(c.article).arg(date).arg(c.answered));
        // The mask 0x0077 covers the read, write and execute bits of group and others. Nothing may
        // be left of them, on the folder or on the file, so only the owner can reach the pictures.
        EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions());
        EXPECT_EQ(QFileInfo(info.PictureFile).permissions() & 0x0077, QFileDevice::Permissions());
        // the entry's own rendering is gone: only answers stay in the folder
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("render*")}, QDir::Files), QStringList());
        const QImage picture = QImage(info.PictureFile).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(picture.isNull());
        const QImage& top = framePair.first;
        const QImage& bottom = framePair.second;
        if (c.drawn.isEmpty()) {
            // frame 0, the text, the entry, frame 1, one below the other
            EXPECT_EQ(picture.width(), 440);
            // What remains of the height after both frames and the 30 rows of the entry is the
            // band with the text. It must be more than 38 rows high, which rules out a picture
            // joined without any text.
            const int band = picture.height() - top.height() - 30 - bottom.height();
            EXPECT_GT(band, 20 + 18);
            EXPECT_EQ(picture.pixel(4, top.height() / 2), overWhite(top, 4, top.height() / 2));
            // Measured from the lower end, so it does not depend on the height of the text. Both
            // sides name the same row: with a frame of 41 rows, 20 from the end of the picture is
            // row 21 of the frame.
            EXPECT_EQ(picture.pixel(4, picture.height() - bottom.height() / 2),
                      overWhite(bottom, 4, bottom.height() - bottom.height() / 2));
            // Half of the entry's 30 rows below the text band, well inside the solid picture. This
            // answer is a PNG, so the colour has to match exactly.
            EXPECT_EQ(picture.pixel(30, top.height() + band + 15), kRenderedColour);
            // Counts pixels darker than 0xC0 in grey within the band. More than 20 of them show
            // that letters were really drawn, without tying the test to a font's exact shapes.
            int text = 0;
            for (int y = top.height(); y < top.height() + band; ++y)
                for (int x = 0; x < picture.width(); ++x)
                    text += qGray(picture.pixel(x, y)) < 0xC0;
            EXPECT_GT(text, 20);
        } else {
            // JPEG changes colours slightly, so only the measurements are compared here: the entry
            // keeps its width of 1400, and the height must hold both frames, the 1000 rows and
            // some text.
            EXPECT_EQ(picture.width(), 1400);
            EXPECT_GT(picture.height(), top.height() + 1000 + bottom.height() + 20);
        }
        if (c.article == 77) {
            // The file of article 77 is kept for the next case, which must answer the identical
            // path, and is removed after the loop. Other answers are deleted straight away.
            if (first.isEmpty())
                first = info.PictureFile;
            EXPECT_EQ(info.PictureFile, first);
        } else {
            QFile::remove(info.PictureFile);
        }
    }
    QFile::remove(first);
    // a failed rendering answers no file with the renderer's reason
    for (const auto& [outcome, code] : {std::pair<std::uint8_t, std::uint8_t>{1, 125}, {2, 126}}) {
        host.renderOutcome = outcome;
        TPvLkSaveArticleToImageInfoRec info;
        // An article number not used before, so no finished picture can be found and the renderer
        // has to be asked.
        info.ArticleRef = 78;
        info.ArticleValue1 = date;
        ASSERT_TRUE(askPicture(info));
        EXPECT_FALSE(info.ExecutionStatus.Success);
        EXPECT_EQ(info.ExecutionStatus.ErrorCode, code);
        EXPECT_TRUE(info.PictureFile.isEmpty());
    }
}

// Each case stores a published post for a new note, asks the library to delete it online and waits
// for the alert. The notes module must have been told by then, and only if the service agreed.
TEST_F(MicroBlogHub, DeletedStatusesTellTheNotesAndRaiseTheirAlert)
{
    struct Case {
        const char* name;
        int peerStatus;
        std::uint8_t wholeNote;
        const char* call; // what the notes module is told; %1 the note
    };
    const Case cases[] = {
        {"the note goes with its post", 200, 1, "RemoveMicroBlogPost %1 d%2 0"},
        {"the note stays", 200, 0, "RefreshNote %1"},
        {"refused by the service", 500, 0, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        alerts.clear();
        host.calls.clear();
        const std::int32_t noteId = newNote(QStringLiteral("gone %1").arg(n));
        TPvLkMicroBlogPostRec post;
        post.NoteId = noteId;
        post.AccountId = kAccount;
        post.ServerPostId = QStringLiteral("d%1").arg(n);
        post.PostType = 2;
        TPvQjExecResultRec r;
        ASSERT_GT(db->MicroBlogAccount()->SavePost(post, 0, r), 0) << r.Message.toStdString();
        const QString path = QStringLiteral("/statuses/destroy/d%1.xml").arg(n);
        // The same answer waits under three methods, so the test does not depend on which one the
        // library uses for deleting.
        for (const char* method : {"POST", "DELETE", "GET"})
            MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QString::fromLatin1(method), path,
                                            QStringLiteral("<?xml version=\"1.0\"?><status><id>d%1</id><text>t</text></status>").arg(n),
                                            QJsonObject{{"status", c.peerStatus}});
        TPvLkMicroBlogDeleteStatusRec del;
        del.Mode = 1;
        del.HostID = kJiwai;
        del.Account = account();
        del.Id = post.ServerPostId;
        del.DeleteOnline = 1;
        // Decides what becomes of the note: 1 leads to RemoveMicroBlogPost with its last argument
        // 0, while 0 only refreshes the note.
        del.Flag = c.wholeNote;
        hub->MicroBlogManager()->DeleteStatus(del);
        ASSERT_TRUE(pumpUntil([&] { return !alerts.isEmpty(); }));
        EXPECT_EQ(alerts[0].Kind, 7);
        EXPECT_EQ(alerts[0].Status.Succeeded, c.peerStatus == 200);
        EXPECT_EQ(alerts[0].MicroBlogInfo.AccountId, kAccount);
        EXPECT_EQ(alerts[0].Status.ErrorInfo.BriefMessage.isEmpty(), c.peerStatus == 200);
        // Replaces the markers by hand because not every text has both; arg would warn about a
        // missing one. For the first case and note 12 the result is "RemoveMicroBlogPost 12 d1 0".
        // A null entry becomes an empty text that is not compared.
        const QString expected = QString::fromLatin1(c.call ? c.call : "")
                                     .replace(QLatin1String("%1"), QString::number(noteId))
                                     .replace(QLatin1String("%2"), QString::number(n));
        EXPECT_EQ(host.calls, c.call ? QStringList{expected} : QStringList{});
    }
}

// The answers go to callbacks that stand for the forms: one good and one refused account check,
// then a token request that cannot succeed on this service.
TEST_F(MicroBlogHub, AccountChecksAndSignInsReachTheirForms)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    peer.reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/pic/me.ppm"), pixmapText(),
               QJsonObject{{"type", "image/x-portable-pixmap"}, {"repeat", true}});
    const QString me = QStringLiteral("<?xml version=\"1.0\"?>") + xmlUser(QStringLiteral("u1"), QStringLiteral("me"), 3, peerPicture(QStringLiteral("me.ppm")));
    peer.reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/account/verify_credentials.xml"), me);
    // Second in line for the same path, so the first check gets the user and the next one the 401.
    peer.reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/account/verify_credentials.xml"), QStringLiteral("no"),
               QJsonObject{{"status", 401}});
    for (const char* who : {"me", "u1"})
        peer.reply(QStringLiteral("jiwai"), QStringLiteral("GET"), QStringLiteral("/users/show/%1.xml").arg(QLatin1String(who)), me,
                   QJsonObject{{"repeat", true}});
    QList<TPvLkQeTaskMicroBlogAccountVerifiedInfoRec> verified;
    hub->OnMicroBlogAccountVerified = [&](const TPvLkQeTaskMicroBlogAccountVerifiedInfoRec& rec) { verified << rec; };
    TPvLkMicroBlogVerifyAccountRec check;
    check.HostID = kJiwai;
    check.Account = account();
    hub->MicroBlogManager()->VerifyAccount(check);
    // The second check is sent only after the first has reported, which fixes which result belongs
    // to which answer and keeps their order in the list.
    ASSERT_TRUE(pumpUntil([&] { return verified.size() == 1; }));
    hub->MicroBlogManager()->VerifyAccount(check);
    ASSERT_TRUE(pumpUntil([&] { return verified.size() == 2; }));
    EXPECT_EQ(verified[0].Status.Kind, 0);
    EXPECT_TRUE(verified[0].Verified);
    EXPECT_EQ(verified[0].User.ServerUserId, QStringLiteral("u1"));
    EXPECT_EQ(QImage::fromData(verified[0].User.Picture).size(), QSize(50, 50));
    EXPECT_EQ(QImage::fromData(verified[0].User.Picture16).size(), QSize(16, 16));
    EXPECT_EQ(verified[1].Status.Kind, 1);
    ASSERT_TRUE(verified[1].Status.Error);
    hub->OnMicroBlogAccountVerified = nullptr;

    // this service signs in without tokens: the token request fails with the library's reason
    bool tokenDone = false;
    // Hides the fixture's database token of the same name within this test; from here on it means
    // the sign-in answer.
    TPvJQeTaskMicroBlogAccountGetTokenCompleteInfoRec token;
    hub->OnMicroBlogGetTokenComplete = [&](const TPvJQeTaskMicroBlogAccountGetTokenCompleteInfoRec& rec) {
        token = rec;
        tokenDone = true;
    };
    TPvLkMicroBlogPrepareLoginRec prepare;
    prepare.HostID = kJiwai;
    prepare.Account = account();
    hub->MicroBlogManager()->PrepareLogin(prepare);
    ASSERT_TRUE(pumpUntil([&] { return tokenDone; }));
    EXPECT_EQ(token.Status.Kind, 1);
    ASSERT_TRUE(token.Status.Error);
    EXPECT_TRUE(token.RequestToken.isEmpty());
    // the password never reaches the error
    EXPECT_FALSE(token.Status.Error->GetErrorInfo().DetailedMessage.contains(QLatin1String("pw")));
    hub->OnMicroBlogGetTokenComplete = nullptr;
}

// The hub goes while the library publishes: the library's report finds no hub callback and nothing
// reaches the program.
TEST_F(MicroBlogHub, AHubDestroyedWhileAStatusIsPublishedHearsNothingMore)
{
    // Holds its own reference to the library's manager, so the test can still ask it and wait for
    // the task after the hub has been destroyed.
    const pv::IntfPtr<IPvLkMicroBlogManager> m = hub->MicroBlogManager();
    std::atomic<bool> ended{false};
    m->SetOnTaskFinished([&](TPvLkTaskActionRec& rec) {
        // State 6 is taken as the end of the task. The flag is atomic because the library may
        // report from its own thread.
        if (rec.TaskState == 6)
            ended = true;
    });
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"),
                                    QStringLiteral("<?xml version=\"1.0\"?><status><id>z1</id><text>t</text></status>"),
                                    QJsonObject{{"delay", 1}});
    const std::int32_t noteId = newNote(QStringLiteral("late"));
    const TPvJQeTaskTaskInfoRec job = addStatusJob(7300, noteId, false);
    TPvLkMicroBlogPublishStatusRec r;
    r.TaskAction.TaskID = job.TaskId;
    r.Mode = 1;
    r.HostID = kJiwai;
    r.Account = account();
    r.Text = QStringLiteral("t");
    m->PublishStatus(r);
    // A log entry proves that the request has reached the peer, so the publication is truly under
    // way when the hub goes. Resetting earlier could test a request that was never sent.
    ASSERT_TRUE(pumpUntil([] { return !MicroBlogPeer::instance().log().isEmpty(); }));
    hub.reset();
    // Destroying the hub must have taken its callback out of the manager. One left behind would be
    // called with a hub that no longer exists.
    EXPECT_FALSE(m->GetOnPublishStatusComplete());
    ASSERT_TRUE(pumpUntil([&] { return ended.load(); }));
    // Lets anything still queued for the main thread run before the checks, so a late report would
    // show up as an alert or broadcast here.
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(hubHost.broadcasts.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_POST_ID = 'z1'")), QStringList{QStringLiteral("0")});
    // The callback refers to a local of this test, so it is taken out before that local
    // disappears.
    m->SetOnTaskFinished({});
}

} // namespace
