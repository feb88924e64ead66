// A status of kind 2 names the status it retweets: the hub hands it to the microblog library as a
// retweet, which reaches the service's retweet address, not its reply or update address.
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"
#include "microblog_service/api/MicroBlogPeer.h"
#include "task_hub/dmQeTaskManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace pvtest;

namespace mbretweet {

constexpr std::int32_t kRetweetAccount = 47;
constexpr std::int32_t kTwitter = 1; // the peer's "twitter" kind; its retweet address names the status

// Host that reads the account from the database and adds a fixed token and secret, which the
// inserted row does not have. The hub gets them with the account whenever it looks one up here.
class TokenAccountHost : public IPvJQeTaskMicroBlogHost {
public:
    bool HasAccountData() override { return true; }
    bool HasNotesModule() override { return true; }
    bool GetAccount(std::int32_t id, bool, TPvLkMicroBlogAccountRec& a) override
    {
        TPvQjExecResultRec r;
        // An unknown account is reported as not found, and the record gets no token.
        if (!db->MicroBlogAccount()->GetAccount(id, QString(), a, r))
            return false;
        a.Token = QStringLiteral("tok");
        a.TokenSecret = QStringLiteral("toksec");
        return true;
    }
    pv::IntfPtr<IPvQjDBTask> db;
};

// Same arrangement as for the request tests, but the account belongs to the Twitter-like service
// and alerts are discarded.
class MicroBlogRetweet : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        useMicroBlogPeerSettings();
        loadTaskHubLibraries();
    }
    void SetUp() override
    {
        MicroBlogPeer::instance().reset();
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        execOn(file.path(),
               QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                              "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, PQZJMBA_HOMEPAGE) "
                              "values (?, 'u1', 'Mine', 'me', 'Me', '', ?, 'x', 'http://h/me')"),
               {kRetweetAccount, kTwitter});
        // Set before the hub receives the host, because GetAccount uses it without a check.
        host.db = db;
        hub = std::make_unique<TdmQeTaskManager>();
        hub->SetMicroBlogHost(&host);
        hub->SetDatabaseToken(token, QString());
        hub->LoadJobs(db);
        // An empty presenter swallows the alerts, since no test here looks at them.
        hub->DesktopAlert().SetPresenter([](const TPvQjAlertInfoRec&) {});
    }
    void TearDown() override { hub.reset(); }

    // Stores a note and returns it with the id the database gave it, because a status to be
    // published carries its note. A failed save shows as an id that is not above zero, and the
    // message is printed.
    TPvQjNoteInfoRec newNote(const QString& text)
    {
        TPvQjNoteInfoRec note;
        note.Content = text;
        TPvQjExecResultRec r;
        note.Id = db->Note()->AddNote(note, r);
        EXPECT_GT(note.Id, 0) << r.Message.toStdString();
        return note;
    }
    static QStringList posts()
    {
        // Only POST requests are kept, so anything the hub reads from the service with GET does
        // not disturb the counts.
        QStringList paths;
        for (const QJsonValue v : MicroBlogPeer::instance().log())
            if (v.toObject().value(QStringLiteral("method")).toString() == u"POST")
                paths << v.toObject().value(QStringLiteral("path")).toString();
        return paths;
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> db = newDBTask();
    TPvQjDBAuthenticateToken token;
    TokenAccountHost host;
    std::unique_ptr<TdmQeTaskManager> hub;
};

// Publishes three statuses one after the other and checks the single address each is sent to. Kind
// 2 alone does not make a retweet; it takes a status id as well.
TEST_F(MicroBlogRetweet, KindTwoGoesToTheRetweetAddressOfTheStatusItNames)
{
    const QString user = QStringLiteral("<user><id>u1</id><screen_name>me</screen_name><name>Me</name></user>");
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    // r1 is the id of the new post and 777 that of the status inside it. The final database check
    // looks for r1, which only this reply contains.
    peer.reply(QStringLiteral("twitter"), QStringLiteral("POST"), QStringLiteral("/1/statuses/retweet/777.xml"),
               QStringLiteral("<?xml version=\"1.0\"?><status><id>r1</id><text>RT original</text>%1<retweeted_status><id>777</id>"
                              "<text>original</text></retweeted_status></status>")
                   .arg(user));
    // Marked as repeating because two of the three cases end here. Only %1 is filled in by arg();
    // {n} goes to the peer as written.
    peer.reply(QStringLiteral("twitter"), QStringLiteral("POST"), QStringLiteral("/1/statuses/update.xml"),
               QStringLiteral("<?xml version=\"1.0\"?><status><id>n{n}</id><text>plain</text>%1</status>").arg(user),
               QJsonObject{{"repeat", true}});
    struct Case {
        const char* name;
        std::uint8_t kind;
        QString statusId;
        QString path; // the one address the status goes to
    };
    const Case cases[] = {
        {"a retweet of status 777", 2, QStringLiteral("777"), QStringLiteral("/1/statuses/retweet/777.xml")},
        {"kind 2 without a status stays a status of its own", 2, QString(), QStringLiteral("/1/statuses/update.xml")},
        {"a new status", 1, QString(), QStringLiteral("/1/statuses/update.xml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With one POST per case this is 0, then 1, then 2, so mid(before) holds just the requests
        // of the current case.
        const qsizetype before = posts().size();
        TPvLkQeTaskPublisMicroBlogStatusRec status;
        status.StatusKind = c.kind;
        status.Note = newNote(QStringLiteral("worth a look"));
        status.AccountId = kRetweetAccount;
        // The id of the status to retweet travels in the reply field; the kind decides that it is
        // a retweet and not a reply.
        status.ReplyTo.PostId = c.statusId;
        status.StatusText = status.Note.Content;
        hub->PublishMicroBlogStatuses({status}, 0, 1, 0);
        ASSERT_TRUE(pumpUntil([&] { return posts().size() > before; }));
        // Compared with a one-element list, so a second POST already logged, to an update address
        // for instance, fails the case too.
        EXPECT_EQ(posts().mid(before), QStringList{c.path});
    }
    // the retweet went out with its comment; the retweeted status was stored with the published post
    ASSERT_TRUE(pumpUntil([&] {
        // Polled, because the post is stored only after the service's answer has been handled,
        // which is later than the POST seen in the loop.
        return queryRowsOfFile(file.path(), QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_POST_ID = 'r1'"))
               == QStringList{QStringLiteral("1")};
    }));
}

// Cancelling one task of the microblog service stops that task only: it completes as aborted, the
// others run on and complete.
TEST_F(MicroBlogRetweet, CancellingATaskAbortsThatTaskAlone)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    // Both lists answer with a delay, so the tasks are still running when one of them is
    // cancelled. Without it the first could finish normally and there would be nothing left to
    // abort.
    for (const char* path : {"/1/statuses/friends.xml", "/1/statuses/followers.xml"})
        peer.reply(QStringLiteral("twitter"), QStringLiteral("GET"), QString::fromLatin1(path),
                   QStringLiteral("<?xml version=\"1.0\"?><users></users>"), QJsonObject{{"repeat", true}, {"delay", 1}});
    TPvLkMicroBlogAccountRec account;
    // Taken through the host and not straight from the database, so that the record has its token
    // and secret.
    ASSERT_TRUE(host.GetAccount(kRetweetAccount, false, account));
    QMap<std::int32_t, int> ended; // task id -> status kind
    hub->OnMicroBlogFriendListComplete = [&](const TPvLkMicroBlogRetriveFriendListCompleteRec& r) { ended.insert(r.TaskId, r.Status.Kind); };
    const std::int32_t following = hub->BackupMicroBlogFollowing(account, 0);
    const std::int32_t followers = hub->BackupMicroBlogFollowers(account, 0);
    ASSERT_NE(following, 0);
    ASSERT_NE(followers, 0);
    // Waits until a request has reached the peer, so that the cancel meets work in progress and
    // not a task that has yet to start.
    ASSERT_TRUE(pumpUntil([&] { return !peer.log().isEmpty(); }));
    EXPECT_TRUE(hub->CancelMicroBlogTask(following));
    // Both tasks must report an end; a cancelled one is not silently dropped.
    ASSERT_TRUE(pumpUntil([&] { return ended.size() == 2; })) << ended.size();
    // Status kind 2 stands for aborted and 0 for success. The second value shows that the cancel
    // left the other task alone.
    EXPECT_EQ(ended.value(following), 2);
    EXPECT_EQ(ended.value(followers), 0);
    // The callback writes to the local map, while the hub lives on until TearDown, so it is
    // removed before the map goes away.
    hub->OnMicroBlogFriendListComplete = nullptr;
}

} // namespace mbretweet
