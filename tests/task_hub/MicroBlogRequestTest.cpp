// The hub's microblog requests as the forms make them: each fills the manager's record and the real
// microblog library carries it to the loopback microblog peer; its answer comes back through the hub.
// Deletions of local copies, the user-detail list and the account alert stay on this side.
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"
#include "foundation/PvLinkOpener.h"
#include "microblog_service/api/MicroBlogPeer.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <optional>

using namespace pvtest;

namespace mbrequest {

// Id of the account row that SetUp inserts. The hub, the host and the expected alerts all refer to
// the account by this number.
constexpr std::int32_t kAccount = 41;
// Host id of that account's service. The peer's scripted answers name the same service by the text
// "jiwai", so the two have to agree.
constexpr std::int32_t kJiwai = 2;

// Host that answers the hub's account and note lookups from the test's own database and only
// writes down the two calls that would change a note. Note ids in the recorded lines are therefore
// real ones. Both lookups go through db, so it must be set before the hub is given this host.
class RequestRecorderHost : public IPvJQeTaskMicroBlogHost {
public:
    pv::IntfPtr<IPvQjDBTask> db;
    QStringList calls;
    bool HasNotesModule() override { return true; }
    bool HasAccountData() override { return true; }
    bool GetAccount(std::int32_t id, bool, TPvLkMicroBlogAccountRec& a) override
    {
        // The detailed result is dropped; the hub sees only whether the account was found.
        TPvQjExecResultRec r;
        return db->MicroBlogAccount()->GetAccount(id, QString(), a, r);
    }
    std::int32_t FindNoteOfPost(std::int32_t id, const QString& post) override
    {
        TPvQjExecResultRec r;
        return db->MicroBlogAccount()->FindNoteOfPost(id, post, r);
    }
    void RefreshNote(std::int32_t noteId) override { calls << QStringLiteral("RefreshNote %1").arg(noteId); }
    void RemoveMicroBlogPost(std::int32_t noteId, const TPvLkMicroBlogPostRec& post, bool keepNote) override
    {
        // The flag is written as 0 or 1, so removing post 52 of note 7 while keeping the note
        // reads "RemoveMicroBlogPost 7 52 1". The deletion test compares these lines word for
        // word, so their format is part of what is tested.
        calls << QStringLiteral("RemoveMicroBlogPost %1 %2 %3").arg(noteId).arg(post.ServerPostId).arg(int(keepNote));
    }
};

// Gives each test a fresh database with one account, a hub connected to it, and the alerts
// collected in a list instead of shown. The hub keeps a plain pointer to host and a presenter that
// captures the fixture, so it has to be gone before the other members are.
class MicroBlogRequests : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the whole suite, so the peer's settings and the libraries are in place
        // before the first SetUp creates a hub.
        useMicroBlogPeerSettings();
        loadTaskHubLibraries();
    }

    void SetUp() override
    {
        // The peer is one shared instance for all tests, and its log and scripted replies are what
        // the tests check and rely on, so each test starts by resetting it.
        MicroBlogPeer::instance().reset();
        // A failed assertion here keeps the test body from running; TearDown still runs, and
        // resetting an empty hub pointer does nothing.
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        execOn(file.path(),
               QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                              "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, PQZJMBA_HOMEPAGE) "
                              "values (?, 'u1', 'Mine', 'me', 'Me', 'pw', ?, 'x', 'http://h/me')"),
               {kAccount, kJiwai});
        // Must come before the hub gets the host, whose lookups go straight through this pointer.
        host.db = db;
        hub = std::make_unique<TdmQeTaskManager>();
        hub->SetMicroBlogHost(&host);
        hub->SetDatabaseToken(token, QString());
        hub->LoadJobs(db);
        // Alerts are appended in the order they are raised, so a test can check their number as
        // well as their contents.
        hub->DesktopAlert().SetPresenter([this](const TPvQjAlertInfoRec& a) { alerts.append(a); });
        TPvQjExecResultRec r;
        // Read back from the database instead of filled by hand, so the tests pass the hub the
        // same record that the host would give it.
        ASSERT_TRUE(db->MicroBlogAccount()->GetAccount(kAccount, QString(), account, r));
    }
    // Members are destroyed in reverse order of declaration, which would take alerts before hub.
    // Resetting the hub here means its presenter never outlives the list it appends to.
    void TearDown() override { hub.reset(); }

    // The paths the peer was asked for, in order.
    static QStringList asked()
    {
        // Each entry reads like "GET /statuses/friends.xml". Reading does not empty the log, so a
        // test that wants only the new requests notes the size first and takes mid() from there.
        QStringList paths;
        for (const QJsonValue v : MicroBlogPeer::instance().log())
            paths << v.toObject().value(QStringLiteral("method")).toString() + u' ' + v.toObject().value(QStringLiteral("path")).toString();
        return paths;
    }

    // Declared first so that it is destroyed last, after the database task that has it open.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> db = newDBTask();
    TPvQjDBAuthenticateToken token;
    RequestRecorderHost host;
    std::unique_ptr<TdmQeTaskManager> hub;
    QList<TPvQjAlertInfoRec> alerts;
    TPvLkMicroBlogAccountRec account;
};

// Table of requests, each sent through the hub and awaited before the next one starts. The answer
// callbacks only count or collect, and a case is done when its counter reaches the value it names.
TEST_F(MicroBlogRequests, EachRequestReachesTheServiceAndItsAnswerComesBack)
{
    // The counters run on through the whole table. The three people lists share friendLists and
    // wait for 1, 2 and 3, so moving, adding or removing such a case means renumbering those after
    // it.
    int verified = 0, friendLists = 0, follows = 0, latest = 0, tokens = 0, logins = 0;
    QList<std::uint8_t> backups;
    hub->OnMicroBlogAccountVerified = [&](const TPvLkQeTaskMicroBlogAccountVerifiedInfoRec&) { ++verified; };
    hub->OnMicroBlogFriendListComplete = [&](const TPvLkMicroBlogRetriveFriendListCompleteRec&) { ++friendLists; };
    hub->OnMicroBlogFollowComplete = [&](const TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec&) { ++follows; };
    hub->OnMicroBlogLatestIdsComplete = [&](const TPvJQeTaskMicroBlogLatestIdsCompleteRec&) { ++latest; };
    hub->OnMicroBlogGetTokenComplete = [&](const TPvJQeTaskMicroBlogAccountGetTokenCompleteInfoRec&) { ++tokens; };
    hub->OnMicroBlogLoginComplete = [&](const TPvJQeTaskMicroBlogAccountLoginCompleteInfoRec&) { ++logins; };
    // Keeps the list kind instead of a count, so the order and kind of the four answers can be
    // compared after the loop.
    hub->OnMicroBlogBackupComplete = [&](const TPvLkMicroBlogBackupMessageResultRec& r) { backups << r.ListKind; };
    // Used by both the follow and the stop-following case. Of the three values it is the second,
    // carl, that appears in the addresses asked of the peer.
    TPvLkFollowFriendInfoRec carl;
    carl.Account = account;
    carl.Friend = {QStringLiteral("u8"), QStringLiteral("carl"), QStringLiteral("Carl")};

    // The functions capture the test's locals by reference: request starts the task, and answered
    // is polled while events are pumped.
    struct Case {
        const char* name;
        std::function<std::int32_t()> request;
        std::function<bool()> answered;
        const char* path; // asked of the peer; empty: something; nullptr: not checked
    };
    const Case cases[] = {
        {"verify the account", [&] { return hub->VerifyMicroBlogAccount(account); }, [&] { return verified == 1; },
         "GET /account/verify_credentials.xml"},
        {"back up the people followed", [&] { return hub->BackupMicroBlogFollowing(account, 0); }, [&] { return friendLists == 1; },
         "GET /statuses/friends.xml"},
        {"back up the followers", [&] { return hub->BackupMicroBlogFollowers(account, 0); }, [&] { return friendLists == 2; },
         "GET /statuses/followers.xml"},
        {"back up the profile", [&] { return hub->BackupMicroBlogUserGroup(account); }, [&] { return friendLists == 3; }, ""},
        {"prepare the sign-in", [&] { return hub->PrepareMicroBlogLogin(account); }, [&] { return tokens == 1; }, nullptr},
        {"sign in", [&] { return hub->MicroBlogLogin(account, QStringLiteral("rt"), QStringLiteral("rs"), QStringLiteral("v")); },
         [&] { return logins == 1; }, nullptr},
        {"follow", [&] { return hub->FollowMicroBlogUser(carl); }, [&] { return follows == 1; }, "POST /friendships/create/carl.xml"},
        {"stop following", [&] { return hub->UnfollowMicroBlogUser(carl); }, [&] { return follows == 2; }, "POST /friendships/destroy/carl.xml"},
        {"newest ids", [&] { return hub->GetMicroBlogLatestIds(account); }, [&] { return latest == 1; }, ""},
        // the status groups: the account's statuses, replies, direct messages, one followed user's
        {"status group 2", [&] { return hub->BackupMicroBlogStatusGroup(account, 2); }, [&] { return backups.size() == 1; }, ""},
        {"status group 3", [&] { return hub->BackupMicroBlogStatusGroup(account, 3); }, [&] { return backups.size() == 2; }, ""},
        {"status group 4", [&] { return hub->BackupMicroBlogStatusGroup(account, 4); }, [&] { return backups.size() == 3; }, ""},
        {"one user's statuses", [&] { return hub->BackupMicroBlogStatuses(account, carl.Friend); }, [&] { return backups.size() == 4; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks where this case's requests begin in the log, so those of earlier cases cannot
        // satisfy the path check.
        const qsizetype before = asked().size();
        // Zero is what a refused request returns, as the checks after the loop show; an accepted
        // one returns something else.
        EXPECT_NE(c.request(), 0);
        // Fatal on purpose: later cases count on the totals reached so far, so going on after a
        // missing answer would only add misleading failures. The message prints the peer's whole
        // log.
        ASSERT_TRUE(pumpUntil(c.answered)) << QJsonDocument(MicroBlogPeer::instance().log()).toJson().toStdString();
        const QStringList paths = asked().mid(before);
        if (c.path)
            EXPECT_FALSE(paths.isEmpty());
        // The null test must come before the dereference, since nullptr marks a case without a
        // path check. The path only has to be among the new requests, because a task may ask for
        // more than one address.
        if (c.path && *c.path)
            EXPECT_TRUE(paths.contains(QString::fromLatin1(c.path))) << paths.join(u',').toStdString();
    }
    // each status group came back as its list
    EXPECT_EQ(backups, (QList<std::uint8_t>{2, 3, 4, 6}));

    // requests that ask nothing: an unknown status group, a service without the maker's account
    const qsizetype before = asked().size();
    // 5 is the gap in the kinds seen above: groups 2, 3 and 4 are accepted, and the statuses of
    // one user come back as 6.
    EXPECT_EQ(hub->BackupMicroBlogStatusGroup(account, 5), 0);
    TPvLkFollowFriendInfoRec official;
    official.Account = account;
    EXPECT_EQ(hub->FollowOfficialMicroBlogAccount(official), 0);
    EXPECT_TRUE(official.Friend.UserName.isEmpty());
    // Gives anything queued by the refused calls a chance to run before the log size is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked().size(), before);
    // questions answered at once
    EXPECT_FALSE(hub->GetMicroBlogUserHomepage(kJiwai, carl.Friend).isEmpty());
    TPvLkMicroBlogServerInfoArray services;
    services.append(TPvLkMicroBlogServerInfoRec{}); // the list is refilled, not added to
    hub->ListMicroBlogServices(services);
    for (const TPvLkMicroBlogServerInfoRec& s : services)
        EXPECT_NE(s.ServiceCode, 0);
    // Zero is the refusal value, not a task, so there is nothing to cancel.
    EXPECT_FALSE(hub->CancelMicroBlogTask(0));
    // the schedule of automatic updates is taken and dropped
    EXPECT_TRUE(hub->SetMicroBlogAutoUpdate(account));
    hub->RemoveMicroBlogAutoUpdate(kAccount);
}

// Three entries cover the three ways a deletion can go: refresh the note, remove the local copy,
// or ask the service. The first two must be finished when the call returns; only the third needs
// events to be pumped.
TEST_F(MicroBlogRequests, DeletionsGoOnlineOnlyForOwnStatusesNotMarkedArchiveOnly)
{
    // a note with the downloaded post of each status
    const auto stored = [&](const QString& statusId) {
        TPvQjNoteInfoRec note;
        note.Content = QStringLiteral("note ") + statusId;
        TPvLkMicroBlogPostRec post;
        post.ServerPostId = statusId;
        post.AccountId = kAccount;
        post.HostId = kJiwai;
        post.PostType = 2;
        // Same user id and name as the account row, so the stored post comes from the account
        // itself.
        post.Sender.UserId = QStringLiteral("u1");
        post.Sender.Username = QStringLiteral("me");
        note.Posts.append(post);
        std::uint8_t outcome = 0;
        bool newUser = false;
        TPvQjExecResultRec r;
        EXPECT_TRUE(db->Note()->SaveMessageAsNote(note, false, outcome, newUser, r)) << r.Message.toStdString();
        // The id is not set above; it is there once the note has been saved.
        return note.Id;
    };
    // The ids of these two notes are kept because the host calls expected below contain them.
    // Nothing is expected on the note of 53, so its id is dropped.
    const std::int32_t other = stored(QStringLiteral("51"));
    const std::int32_t archive = stored(QStringLiteral("52"));
    stored(QStringLiteral("53"));
    // Scripted before the deletion starts, so the answer is ready when the request for 53 arrives.
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/destroy/53.xml"),
                                    QStringLiteral("<?xml version=\"1.0\"?><status><id>53</id><text>t</text></status>"));
    const auto entry = [&](const char* id, std::uint8_t type, bool own, bool messageOnly, bool archiveOnly) {
        TPvLkQeTaskDeleteMicroBlogStatusRec e;
        e.StatusId = QString::fromLatin1(id);
        e.StatusType = type;
        e.OwnPost = own;
        e.MessageOnly = messageOnly;
        e.ArchiveOnly = archiveOnly;
        e.Account = account;
        return e;
    };
    // 51 is not an own post, so its note is only refreshed. 52 is an own post but marked
    // archive-only, so its local copy is removed and the note kept, hence the final 1 in the
    // recorded call. 53 is an own post without that mark and is the only one sent to the service.
    hub->DeleteMicroBlogStatuses({entry("51", 6, false, true, false), entry("52", 2, true, true, true), entry("53", 2, true, false, false)});
    // the local ones are done at once, without an alert and without asking the service
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("RefreshNote %1").arg(other), QStringLiteral("RemoveMicroBlogPost %1 52 1").arg(archive)}));
    // Has to be checked before events are pumped, because the answer for 53 raises an alert later.
    EXPECT_TRUE(alerts.isEmpty());
    // the own one goes to the service; its answer raises the deletion alert
    ASSERT_TRUE(pumpUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts[0].Kind, 7);
    EXPECT_EQ(alerts[0].MicroBlogInfo.AccountId, kAccount);
    const QStringList paths = asked();
    // The filter picks out every deletion request, so equality with a single path also proves that
    // 51 and 52 were never asked for.
    EXPECT_EQ(paths.filter(QStringLiteral("/statuses/destroy/")), QStringList{QStringLiteral("POST /statuses/destroy/53.xml")});
}

// Tests first the list of user-detail downloads directly, then cancelling through the hub, which
// works on the same list, and last the alert for an account. Nothing here waits for events.
TEST_F(MicroBlogRequests, UserDetailListAndAccountAlert)
{
    TdmQeTaskManagerMicroBlogPart& part = *hub;
    TPvLkMicroBlogDownloadUserDetailTaskList& list = part.UserDetailTasks();
    // the list on its own: by user name and caller
    int a = 0, b = 0;
    // Add returns the position of the new entry. An entry belongs to a user name and a caller
    // together, so the same name with another caller becomes a second one. The addresses of a and
    // b serve only as caller identities.
    EXPECT_EQ(list.Add(kAccount, QStringLiteral("ann"), 1, &a), 0);
    EXPECT_EQ(list.Add(kAccount, QStringLiteral("ann"), 2, &b), 1);
    int index = -1;
    // The state is returned and the position written to index. For an unknown name they are 0 and
    // -1.
    EXPECT_EQ(list.GetState(QStringLiteral("ann"), &b, index), 2);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list.GetState(QStringLiteral("zed"), &b, index), 0);
    EXPECT_EQ(index, -1);
    list.ClearStates(&a);
    // State 0 alone does not mean the entry is missing: after clearing it is still found at
    // position 0, whereas zed above gave -1. Only the index tells the two apart.
    EXPECT_EQ(list.GetState(QStringLiteral("ann"), &a, index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(list.SetState(QStringLiteral("ann"), &a, 3));
    // A null caller is not a wildcard; it matches neither of the two entries.
    EXPECT_FALSE(list.SetState(QStringLiteral("ann"), nullptr, 3));
    // cancelling a download drops the caller's item only
    EXPECT_TRUE(hub->CancelMicroBlogUserDetailDownload(QStringLiteral("ann"), &a));
    EXPECT_FALSE(hub->CancelMicroBlogUserDetailDownload(QStringLiteral("ann"), &a));
    // Removing the first entry moves the second from position 1 to 0, so a position must not be
    // kept across a cancel.
    EXPECT_EQ(list.Find(QStringLiteral("ann"), &b), 0);
    EXPECT_TRUE(hub->CancelMicroBlogUserDetailDownload(QStringLiteral("ann"), &b));
    EXPECT_EQ(list.Count(), 0);

    // the account's alert: its name and home page, as a success
    hub->ShowMicroBlogAccountAlert(kAccount);
    hub->ShowMicroBlogAccountAlert(999); // gone: nothing
    // One alert for two calls shows that the unknown id raised none. The check is fatal because
    // the lines below read the first element.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].Kind, 13);
    EXPECT_TRUE(alerts[0].Status.Succeeded);
    EXPECT_EQ(alerts[0].MicroBlogInfo.AccountId, kAccount);
    // The alert takes the account's name, Mine, and not its display name, Me.
    EXPECT_EQ(alerts[0].MicroBlogInfo.AccountName, QStringLiteral("Mine"));
    EXPECT_EQ(alerts[0].MicroBlogInfo.PreferredLink, QStringLiteral("http://h/me"));
}

// Follows an OAuth sign-in through the hub: fetch a request token, open the sign-in page, catch
// the verifier on a local address, and exchange both for the access token. The test plays the
// browser by passing the opened address to the peer.
TEST_F(MicroBlogRequests, TheBrowserSignInTakesTheAnswerCaughtOnTheLoopbackAddress)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    // Both replies are form-encoded, as OAuth token answers are. The values rt, rts, at and ats
    // differ so that a mixed-up token or secret shows in the checks.
    peer.reply(QStringLiteral("twitter"), QStringLiteral("GET"), QStringLiteral("/oauth/request_token"),
               QStringLiteral("oauth_token=rt&oauth_token_secret=rts"), QJsonObject{{"token", "rt"}});
    peer.reply(QStringLiteral("twitter"), QStringLiteral("GET"), QStringLiteral("/oauth/access_token"),
               QStringLiteral("oauth_token=at&oauth_token_secret=ats"));
    // the program's browser: the user agrees at once
    QStringList opened;
    // The opener is set for the whole program, so the previous one is kept and put back after the
    // login. The replacement refers to locals of this test and must not stay in place after it.
    const pv::LinkOpener previous = pv::setLinkOpener([&](const QString& address) {
        opened << address;
        MicroBlogPeer::instance().browse(address);
        return true;
    });
    // Optional, so that an answer that has not arrived differs from one whose fields are all zero
    // or empty.
    std::optional<TPvJQeTaskMicroBlogAccountGetTokenCompleteInfoRec> prepared;
    std::optional<TPvJQeTaskMicroBlogAccountLoginCompleteInfoRec> login;
    hub->OnMicroBlogGetTokenComplete = [&](const TPvJQeTaskMicroBlogAccountGetTokenCompleteInfoRec& r) { prepared = r; };
    hub->OnMicroBlogLoginComplete = [&](const TPvJQeTaskMicroBlogAccountLoginCompleteInfoRec& r) { login = r; };

    TPvLkMicroBlogAccountRec signIn;
    signIn.HostId = 1; // a service that takes a typed code unless asked for the loopback answer
    const std::int32_t prepareTask = hub->PrepareMicroBlogLogin(signIn, true);
    ASSERT_TRUE(pumpUntil([&] { return prepared.has_value(); }));
    EXPECT_EQ(prepared->TaskId, prepareTask);
    ASSERT_EQ(prepared->Status.Kind, 0);
    EXPECT_EQ(prepared->RequestToken, QStringLiteral("rt"));
    // Awaited separately, since the token answer and the opening of the page need not happen in
    // the same round of events.
    ASSERT_TRUE(pumpUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{prepared->SignInUrl});

    // no code typed: the login takes the verifier the browser brought
    const std::int32_t loginTask = hub->MicroBlogLogin(signIn, prepared->RequestToken, prepared->RequestTokenSecret, QString());
    ASSERT_TRUE(pumpUntil([&] { return login.has_value(); }));
    pv::setLinkOpener(previous);
    EXPECT_EQ(login->TaskId, loginTask);
    ASSERT_EQ(login->Status.Kind, 0);
    EXPECT_EQ(login->Token, QStringLiteral("at"));
    EXPECT_EQ(login->TokenSecret, QStringLiteral("ats"));
    QString callback, verifier;
    // Looks up what was really sent in the OAuth parameters of the two token requests: the
    // callback address goes with the first, the verifier with the second.
    for (const QJsonValue v : peer.log()) {
        const QJsonObject oauth = v.toObject()["oauth"].toObject()["oauth"].toObject();
        if (v.toObject()["path"].toString() == QLatin1String("/oauth/request_token"))
            callback = oauth["oauth_callback"].toString();
        if (v.toObject()["path"].toString() == QLatin1String("/oauth/access_token"))
            verifier = oauth["oauth_verifier"].toString();
    }
    // Only the start is compared, because the port is not fixed by the test.
    EXPECT_TRUE(callback.startsWith(QStringLiteral("http://127.0.0.1:"))) << callback.toStdString();
    // The character outside ASCII shows that the verifier comes through the redirect address and
    // the signed request undamaged.
    EXPECT_EQ(verifier, QStringLiteral("v-好"));
}

} // namespace mbrequest
