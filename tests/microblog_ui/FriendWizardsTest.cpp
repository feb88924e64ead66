// The back-up and add-friend wizards as the account module opens them, on the real hub and microblog
// library talking to the loopback peer, with the friends stored in a template database copy.
#include "microblog_service/api/MicroBlogPeer.h"
// the fixture names the peer without its namespace
using namespace pvtest;
#include "MicroBlogWizardFixture.h"

#include "microblog_ui/frmPvJWizardAddFriend.h"
#include "microblog_ui/frmPvJWizardBackupMicroBlog.h"
#include "task_hub/PvJQeTaskError.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>

namespace friendwizards {

// The replies scripted below and the picture addresses all use this kind, so requests and answers
// meet at the same service of the peer.
const QString kJiwaiKind = QStringLiteral("jiwai");

// A picture the peer can send as text: an ASCII pixmap of 60 x 40.
QString pixmapText()
{
    // Plain PPM: the header gives the format, the width and height and the highest colour value,
    // then one colour triple follows for each of the 2400 pixels. Being pure text, it fits the
    // string body of a scripted reply.
    QString text = QStringLiteral("P3\n60 40\n255\n");
    for (int i = 0; i < 60 * 40; ++i)
        text += QStringLiteral("30 200 30\n");
    return text;
}

// Used both for the address inside the user's XML and for the reply scripted in scriptUser. The
// two must agree, or the picture download finds no answer.
QString picturePath(const QString& user)
{
    return QStringLiteral("/pic/%1.ppm").arg(user);
}

struct User {
    QString id;
    QString name;
    int followers = 0;
};

QString xmlUser(const User& u, bool picture = true)
{
    // For {u7, bob, 5} this gives the screen name "bob", the name "N bob", the count 5 and an
    // absolute picture address ending in /pic/bob.ppm. Without a picture the address element stays
    // but is empty.
    return QStringLiteral("<user><id>%1</id><screen_name>%2</screen_name><name>N %2</name><followers_count>%3</followers_count>"
                          "<profile_image_url>%4</profile_image_url></user>")
        .arg(u.id, u.name)
        .arg(u.followers)
        .arg(picture ? MicroBlogPeer::instance().address(kJiwaiKind) + picturePath(u.name) : QString());
}

QString xmlUsers(const QList<User>& users)
{
    // An empty list still gives a well-formed document with no user in it, which scriptList uses
    // for the pages after the last one.
    QString body = QStringLiteral("<?xml version=\"1.0\"?><users>");
    for (const User& u : users)
        body += xmlUser(u);
    return body + QStringLiteral("</users>");
}

class FriendWizards : public mbwizard::MicroBlogWizardFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the account is stored and the hub is used right
        // after it.
        MicroBlogWizardFixture::SetUp();
        account = storeAccount(QStringLiteral("Mine"), QStringLiteral("me"));
        // what the wizards post, from here on
        hub->SetHost(&host);
        // Both ways of showing an error are redirected into one list, so no error box can block a
        // test and a test can check that nothing was reported.
        TPvJQeTaskError::SetErrorBoxHandler([this](const QString& text) { errors << text; });
        TPvJQeTaskError::SetDetailsHandler([this](const TPvJErrorInfoRec& info) { errors << info.BriefMessage; });
        // The user name matches the one the account was stored with; the follower test scripts
        // this user's profile.
        me = {QStringLiteral("id-me"), QStringLiteral("me"), 0};
    }

    void TearDown() override
    {
        // The handlers capture this fixture, so they are taken out before anything of it goes.
        TPvJQeTaskError::SetErrorBoxHandler({});
        TPvJQeTaskError::SetDetailsHandler({});
        MicroBlogWizardFixture::TearDown();
    }

    static MicroBlogPeer& peer() { return MicroBlogPeer::instance(); }

    // One page of a user list, then empty pages; each user's details (asked by id or name).
    void scriptList(const QString& path, const QList<User>& users, double detailDelay = 0, double listDelay = 0)
    {
        // The delay goes into the first page only. The empty page repeats, since the number of
        // further pages asked for is left open here.
        QJsonObject first;
        if (listDelay > 0)
            first.insert(QStringLiteral("delay"), listDelay);
        peer().reply(kJiwaiKind, QStringLiteral("GET"), path, xmlUsers(users), first);
        peer().reply(kJiwaiKind, QStringLiteral("GET"), path, xmlUsers({}), QJsonObject{{"repeat", true}});
        for (const User& u : users)
            scriptUser(u, detailDelay);
    }

    // The user's details (asked by id or name) and picture, each answer after delay seconds.
    void scriptUser(const User& u, double delay = 0)
    {
        // Details and picture may be asked for more than once, so their answers repeat.
        QJsonObject extra{{"repeat", true}};
        if (delay > 0)
            extra.insert(QStringLiteral("delay"), delay);
        for (const QString& key : {u.id, u.name})
            peer().reply(kJiwaiKind, QStringLiteral("GET"), QStringLiteral("/users/show/%1.xml").arg(key),
                         QStringLiteral("<?xml version=\"1.0\"?>") + xmlUser(u), extra);
        // Copied from the details' options, so the picture repeats and is delayed in the same way;
        // with a delay, a user takes that long for the details and again for the picture.
        QJsonObject picture = extra;
        picture.insert(QStringLiteral("type"), QStringLiteral("image/x-portable-pixmap"));
        peer().reply(kJiwaiKind, QStringLiteral("GET"), picturePath(u.name), pixmapText(), picture);
    }

    // The paths the peer was asked for, in order.
    static QStringList askedPaths()
    {
        // Entries look like "GET /pic/bob.ppm", the method and the path with a blank between, and
        // can be searched as whole strings.
        QStringList paths;
        for (const QJsonValue v : peer().log())
            paths << v.toObject().value(QStringLiteral("method")).toString() + u' ' + v.toObject().value(QStringLiteral("path")).toString();
        return paths;
    }

    // Runs open(), which shows a wizard of type W modally, and drive(wizard) once it is up. A wizard
    // still open after a minute is cancelled, so that a broken flow fails rather than hangs.
    template <class W>
    bool run(const std::function<bool()>& open, const std::function<void(W*)>& drive = {})
    {
        // open() does not return while the wizard is modal, so the driver has to run from a timer
        // inside the wizard's own event loop. The short interval catches states that last only a
        // moment.
        QTimer poll;
        poll.setInterval(5);
        // Without a driver there is nothing to wait for, so the check after the run passes.
        bool driven = !drive;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!w || driven)
                return;
            // Set, and the timer stopped, before the driver runs: a driver may pump events itself,
            // and another tick would otherwise start it a second time inside the first.
            driven = true;
            poll.stop();
            drive(w);
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        watchdog.setInterval(60000);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "the wizard was still open";
                // Ends the modal loop, so open() returns and the test goes on to report the
                // failure.
                w->done(mrCancel);
            }
        });
        if (drive)
            poll.start();
        watchdog.start();
        const bool result = open();
        poll.stop();
        watchdog.stop();
        EXPECT_TRUE(driven) << "the wizard closed before it could be driven";
        // Carries out pending deletions now, so that the caller sees the hub and the database as
        // they are after the wizard.
        uitest::flushDeletes();
        return result;
    }

    bool backup(bool following, const std::function<void(TfrmPvJWizardBackupMicroBlog*)>& drive = {})
    {
        return run<TfrmPvJWizardBackupMicroBlog>([&] { return accounts->ShowBackupWizard(account, following); }, drive);
    }

    // user id | following | follower | picture stored
    QStringList friends()
    {
        // Joins the account's link rows, which hold the two flags, with the friends they point to.
        // Sorting by the service's user id makes the result independent of the order of storing,
        // e.g. "u7|Y|N|picture".
        return rows(QStringLiteral("select f.PQZJMBF_USER_ID, a.PQZJMBAF_FOLLOWING, a.PQZJMBAF_FOLLOWER, "
                                   "case when f.PQZJMBF_PICTURE is null then 'no picture' else 'picture' end "
                                   "from PV_QZJ_MICRO_BLOG_ACC_FRIEND a join PV_QZJ_MICRO_BLOG_FRIEND f on f.PQZJMBF_ID = a.PQZJMBAF_PQZJMBF_ID "
                                   "where a.PQZJMBAF_PQZJMBA_ID = %1 order by f.PQZJMBF_USER_ID")
                        .arg(account));
    }

    mbwizard::RecordingHubHost host;
    QStringList errors;
    // The id of the account stored in SetUp; the wizards and the queries of the tests are given
    // this one.
    std::int32_t account = 0;
    User me;
};

// ---- the back-up wizard

TEST_F(FriendWizards, FollowingListIsStoredWithPicturesAndTheWizardClosesWithOk)
{
    // the list and the pictures come slowly enough to watch the wizard
    scriptList(QStringLiteral("/statuses/friends.xml"),
               {{QStringLiteral("u7"), QStringLiteral("bob"), 5}, {QStringLiteral("u9"), QStringLiteral("dan"), 2}}, 0.3, 0.3);
    // Filled while the wizard is up and compared after the run, when the wizard no longer exists.
    QString title, firstStatus, pictureStatus;
    int pictureMaximum = 0;
    bool image = false;
    std::uint8_t pictureMode = 0;
    const bool ok = backup(true, [&](TfrmPvJWizardBackupMicroBlog* w) {
        title = w->windowTitle();
        firstStatus = w->lblStatus->text();
        image = w->imgNewPost->pixmap().width() == 32;
        EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBackupMicroBlog::kPageProgress);
        EXPECT_FALSE(w->acNext->isEnabled());
        EXPECT_TRUE(w->acCancel->isEnabled());
        // Pumping events can let the wizard finish and be deleted. The guard then turns null,
        // which ends the wait, and the assertion after it reports this instead of touching a dead
        // object.
        QPointer<TfrmPvJWizardBackupMicroBlog> guard = w;
        ASSERT_TRUE(pumpUntil([&] { return !guard || guard->Mode == TfrmPvJWizardBackupMicroBlog::kModeFollowingPictures; }));
        ASSERT_TRUE(guard);
        pictureMode = guard->Mode;
        pictureStatus = guard->lblStatus->text();
        // The bar counts people, so two followed users give a maximum of 2.
        pictureMaximum = guard->pbProgress->maximum();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(title, QStringLiteral("Refresh Following List"));
    EXPECT_TRUE(image);
    EXPECT_EQ(firstStatus, QStringLiteral("Retrieving list of people that you follow..."));
    EXPECT_EQ(pictureMode, TfrmPvJWizardBackupMicroBlog::kModeFollowingPictures);
    EXPECT_EQ(pictureStatus, QStringLiteral("Downloading your followings' pictures..."));
    EXPECT_EQ(pictureMaximum, 2);
    // Y then N: both users were stored as followed by the account and not as its followers.
    EXPECT_EQ(friends(), (QStringList{QStringLiteral("u7|Y|N|picture"), QStringLiteral("u9|Y|N|picture")}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // the wizard is gone and so are its handlers
    EXPECT_FALSE(hub->OnMicroBlogFriendListComplete);
    EXPECT_FALSE(hub->OnMicroBlogFriendListProgress);
    EXPECT_FALSE(hub->OnMicroBlogUserDetailReady);
}

TEST_F(FriendWizards, FollowerRefreshAsksTheCountThenTheListAndClosesAtOnceWithoutFollowers)
{
    struct Case {
        const char* name;
        QList<User> followers;
        QStringList stored;
    };
    // The order matters: both cases share one database, and the first leaves it empty, so the
    // second finds only its own two followers.
    const Case cases[] = {
        {"no followers", {}, {}},
        {"two followers", {{QStringLiteral("u3"), QStringLiteral("ann"), 1}, {QStringLiteral("u4"), QStringLiteral("cid"), 1}},
         {QStringLiteral("u3|N|Y|picture"), QStringLiteral("u4|N|Y|picture")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the replies and the request log of the previous case, since the positions in the
        // log are checked below.
        peer().reset();
        // Ten more than the list holds, so 10 and 12. A stored count taken from the length of the
        // list would not match.
        me.followers = int(c.followers.size()) + 10;
        // the profile comes slowly enough to see the count asked for first
        scriptUser(me, 0.3);
        // The profile is scripted under this path as well as under the user's own, so the test
        // does not depend on which one the count is read from.
        peer().reply(kJiwaiKind, QStringLiteral("GET"), QStringLiteral("/account/verify_credentials.xml"),
                     QStringLiteral("<?xml version=\"1.0\"?>") + xmlUser(me), QJsonObject{{"repeat", true}, {"delay", 0.3}});
        scriptList(QStringLiteral("/statuses/followers.xml"), c.followers);
        QString title, firstStatus;
        const bool ok = backup(false, [&](TfrmPvJWizardBackupMicroBlog* w) {
            title = w->windowTitle();
            firstStatus = w->lblStatus->text();
            EXPECT_TRUE(w->CountStage);
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(title, QStringLiteral("Refresh Follower List"));
        EXPECT_EQ(firstStatus, QStringLiteral("Retrieving your follower count..."));
        EXPECT_EQ(friends(), c.stored);
        // the count went to the account before the list was asked for
        EXPECT_EQ(accounts->GetAccountFollowerCount(account), me.followers);
        const QStringList paths = askedPaths();
        // The first request for the list. An index of at least 1 means that something was asked
        // before it.
        const qsizetype list = paths.indexOf(QStringLiteral("GET /statuses/followers.xml"));
        ASSERT_GE(list, 1) << paths.join(u',').toStdString();
        for (qsizetype i = 0; i < list; ++i)
            EXPECT_NE(paths[i], QStringLiteral("GET /statuses/followers.xml"));
        // the followers' pictures come after their list; without followers none is asked for
        EXPECT_EQ(paths.mid(list).filter(QStringLiteral("GET /pic/")).size(), c.followers.size()) << paths.join(u',').toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }
}

TEST_F(FriendWizards, CancelWhilePicturesDownloadClosesWithoutWaiting)
{
    // the details take long: the pictures are still on their way when Cancel is pressed
    scriptList(QStringLiteral("/statuses/friends.xml"),
               {{QStringLiteral("u7"), QStringLiteral("bob"), 5}, {QStringLiteral("u9"), QStringLiteral("dan"), 2}}, 3);
    // another job of the account runs meanwhile: dropping the pictures leaves it alone
    const User carl{QStringLiteral("u8"), QStringLiteral("carl"), 1};
    // Answered after one second, long enough for the request to be still open when the wizard is
    // cancelled.
    peer().reply(kJiwaiKind, QStringLiteral("POST"), QStringLiteral("/friendships/create/carl.xml"),
                 QStringLiteral("<?xml version=\"1.0\"?>") + xmlUser(carl), QJsonObject{{"delay", 1}});
    scriptUser(carl);
    int followed = 0;
    // The reference to a local counter is why this handler is removed at the end of the test.
    hub->OnMicroBlogFollowComplete = [&](const TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec& rec) {
        EXPECT_EQ(rec.Status.Kind, 0);
        ++followed;
    };
    QString terminating;
    const bool ok = backup(true, [&](TfrmPvJWizardBackupMicroBlog* w) {
        QPointer<TfrmPvJWizardBackupMicroBlog> guard = w;
        ASSERT_TRUE(pumpUntil([&] { return !guard || guard->Mode == TfrmPvJWizardBackupMicroBlog::kModeFollowingPictures; }));
        ASSERT_TRUE(guard);
        TPvLkFollowFriendInfoRec info;
        accounts->GetAccount(account, false, info.Account);
        info.Friend = {carl.id, carl.name, QString()};
        ASSERT_NE(hub->FollowMicroBlogUser(info), 0);
        // Waits until the request has arrived at the peer, so the follow job is really running,
        // not just queued, at the moment of Cancel.
        ASSERT_TRUE(pumpUntil([&] { return askedPaths().contains(QStringLiteral("POST /friendships/create/carl.xml")); }));
        guard->acCancel->trigger();
        // Read straight after the trigger, before any further event can close and delete the
        // wizard.
        terminating = guard->lblStatus->text();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(terminating, QStringLiteral("Terminating current task..."));
    // closed before any picture came
    EXPECT_EQ(friends().filter(QRegularExpression(QStringLiteral("^u[79]\\|"))),
              (QStringList{QStringLiteral("u7|Y|N|no picture"), QStringLiteral("u9|Y|N|no picture")}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The follow job ends after the wizard has closed, with status kind 0 checked in the handler,
    // so the cancel reached only the wizard's own work.
    EXPECT_TRUE(pumpUntil([&] { return followed == 1; }));
    hub->OnMicroBlogFollowComplete = nullptr;
}

TEST_F(FriendWizards, CancelDuringTheListTaskWaitsForItsCompletion)
{
    // Cancel, or closing the window, while the list task runs
    struct Case {
        const char* name;
        std::function<void(TfrmPvJWizardBackupMicroBlog*)> cancel;
    };
    const Case cases[] = {
        {"Cancel", [](TfrmPvJWizardBackupMicroBlog* w) { w->acCancel->trigger(); }},
        {"closing the window", [](TfrmPvJWizardBackupMicroBlog* w) { w->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer().reset();
        // The list is held back for two seconds, so the cancel falls while the task is waiting for
        // its answer.
        scriptList(QStringLiteral("/statuses/friends.xml"), {{QStringLiteral("u7"), QStringLiteral("bob"), 5}}, 0, 2);
        QString terminating;
        bool waited = false;
        const bool ok = backup(true, [&](TfrmPvJWizardBackupMicroBlog* w) {
            QPointer<TfrmPvJWizardBackupMicroBlog> guard = w;
            // Without this wait the cancel could come before the request goes out, which would be
            // a different situation.
            ASSERT_TRUE(pumpUntil([&] { return askedPaths().contains(QStringLiteral("GET /statuses/friends.xml")); }));
            c.cancel(w);
            ASSERT_TRUE(guard);
            terminating = w->lblStatus->text();
            // still open: the task's completion decides
            waited = guard->isVisible() && guard->Terminating && guard->TaskId != 0;
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(terminating, QStringLiteral("Terminating current task..."));
        EXPECT_TRUE(waited);
        // an aborted task shows nothing
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        // The held-back answer contains u7, yet nothing of it may be stored once the task was
        // aborted.
        EXPECT_TRUE(friends().isEmpty());
    }
}

TEST_F(FriendWizards, AFailedListShowsItsErrorAndClosesWithCancel)
{
    // The failure repeats, so a second attempt by the task would meet the same answer. With no
    // driver given, the wizard has to close by itself; only the watchdog of run() would end it.
    peer().reply(kJiwaiKind, QStringLiteral("GET"), QStringLiteral("/statuses/friends.xml"),
                 QStringLiteral("<?xml version=\"1.0\"?><hash><error>Server down</error></hash>"), QJsonObject{{"status", 500}, {"repeat", true}});
    EXPECT_FALSE(backup(true));
    // Both error handlers write to this list, so a single entry means that the failure was shown
    // once and not through both ways.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(friends().isEmpty());
}

TEST_F(FriendWizards, EventsOfOtherTasksAndAccountsAreIgnoredAndANewerHandlerIsKept)
{
    // The delays leave time to call the hub's events by hand: one second before the list arrives,
    // and another half second before the first details do.
    scriptList(QStringLiteral("/statuses/friends.xml"), {{QStringLiteral("u7"), QStringLiteral("bob"), 5}}, 0.5, 1);
    bool stillWaiting = false, stillCounting = false;
    int newerCalls = 0;
    // Only its address matters: it stands for the owner of the newer handler.
    const int other = 0x5EED;
    const bool ok = backup(true, [&](TfrmPvJWizardBackupMicroBlog* w) {
        QPointer<TfrmPvJWizardBackupMicroBlog> guard = w;
        const std::int32_t mine = w->TaskId;
        ASSERT_NE(mine, 0);
        // another task's list: nothing changes
        TPvLkMicroBlogRetriveFriendListCompleteRec foreign;
        // The account is the wizard's own and only the task number differs, so the number alone
        // has to make the wizard ignore the event.
        foreign.TaskId = mine + 1000;
        foreign.AccountId = account;
        foreign.ListKind = 2;
        hub->OnMicroBlogFriendListComplete(foreign);
        stillWaiting = guard && guard->isVisible() && guard->Mode == TfrmPvJWizardBackupMicroBlog::kModeFollowing && guard->TaskId == mine;
        ASSERT_TRUE(pumpUntil([&] { return !guard || guard->Mode == TfrmPvJWizardBackupMicroBlog::kModeFollowingPictures; }));
        ASSERT_TRUE(guard);
        // a picture of another account is not counted
        hub->OnMicroBlogUserDetailReady(account + 1);
        // The details are still delayed at this point, so no genuine picture has moved the bar and
        // any other value would come from the foreign account.
        stillCounting = guard->pbProgress->value() == 0 && guard->isVisible();
        // a newer form takes the follow event the wizard does not use, and the progress event
        hub->OnMicroBlogFriendListProgress.Set([&](std::int32_t) { ++newerCalls; }, &other);
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(stillWaiting);
    EXPECT_TRUE(stillCounting);
    // the wizard cleared only its own handlers
    EXPECT_TRUE(hub->OnMicroBlogFriendListProgress);
    EXPECT_FALSE(hub->OnMicroBlogFriendListComplete);
    // Called by hand after the wizard has gone: the counter going from 0 to 1 shows that the
    // handler left in place is the newer one.
    hub->OnMicroBlogFriendListProgress(3);
    EXPECT_EQ(newerCalls, 1);
    // Removed under the owner it was set with, because it refers to a local counter of this test.
    hub->OnMicroBlogFriendListProgress.ClearIfOwner(&other);
}

TEST_F(FriendWizards, OutsideTheAccountModuleTheEndIsTheSummaryPage)
{
    // An empty list leaves no pictures to fetch, so the wizard goes straight on to its end.
    scriptList(QStringLiteral("/statuses/friends.xml"), {});
    QString title, description, next;
    bool cancelEnabled = true, backEnabled = true;
    QString back;
    const bool ok = run<TfrmPvJWizardBackupMicroBlog>(
        [&] {
            // Created directly rather than through the account module, so the test deletes it
            // itself. If the wizard has already gone, the pointer is null and the delete does
            // nothing.
            QPointer<TfrmPvJWizardBackupMicroBlog> w = new TfrmPvJWizardBackupMicroBlog();
            const bool result = w->Run(account, TfrmPvJWizardBackupMicroBlog::kModeFollowing);
            delete w.data();
            return result;
        },
        [&](TfrmPvJWizardBackupMicroBlog* w) {
            QPointer<TfrmPvJWizardBackupMicroBlog> guard = w;
            // Here the wizard does not close by itself: the summary page stays until Next, by then
            // labelled Finish, is triggered.
            ASSERT_TRUE(pumpUntil([&] { return !guard || guard->IsActivePage(TfrmPvJWizardBackupMicroBlog::kPageSummary); }));
            ASSERT_TRUE(guard);
            title = w->lblPageMainTitle->text();
            description = w->lblPageDescription->text();
            next = w->acNext->text();
            cancelEnabled = w->acCancel->isEnabled();
            back = w->acBack->text();
            backEnabled = w->acBack->isEnabled();
            // Last of all, since it closes the wizard; the texts and states above have to be read
            // before it.
            w->acNext->trigger();
        });
    EXPECT_TRUE(ok);
    EXPECT_EQ(title, QStringLiteral("Successfully Refreshed Friend List"));
    EXPECT_EQ(description, QStringLiteral("Your following list have been successfully updated"));
    EXPECT_EQ(next, QStringLiteral("&Finish"));
    EXPECT_FALSE(cancelEnabled);
    EXPECT_EQ(back, QStringLiteral("&Back"));
    EXPECT_FALSE(backEnabled);
}

// ---- the add-friend wizard

TEST_F(FriendWizards, FollowingATypedNameStoresTheFriendAndTellsTheMainWindow)
{
    const User carl{QStringLiteral("u8"), QStringLiteral("carl"), 1};
    peer().reply(kJiwaiKind, QStringLiteral("POST"), QStringLiteral("/friendships/create/carl.xml"),
                 QStringLiteral("<?xml version=\"1.0\"?>") + xmlUser(carl));
    // The details and the picture are fetched for a new friend too; the stored row below ends in
    // "picture" because of these replies.
    scriptUser(carl);
    QString title, status;
    const bool ok = run<TfrmPvJWizardAddFriend>([&] { return accounts->ShowFollowWizardForAccount(account, true); },
                                                [&](TfrmPvJWizardAddFriend* w) {
                                                    title = w->windowTitle();
                                                    EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardAddFriend::kPageMain);
                                                    // Blanks on both sides have to be cut off: the
                                                    // status line, the request path and the final
                                                    // message all show plain "carl".
                                                    w->edUsername->setText(QStringLiteral("  carl "));
                                                    w->acNext->trigger();
                                                    status = w->lblStatus->text();
                                                });
    EXPECT_TRUE(ok);
    EXPECT_EQ(title, QStringLiteral("Follow A Friend"));
    EXPECT_EQ(status, QStringLiteral("Adding \"carl\" to your list..."));
    EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("\"carl\" has been successfully added to your list.")});
    EXPECT_TRUE(askedPaths().contains(QStringLiteral("POST /friendships/create/carl.xml")));
    EXPECT_EQ(friends(), QStringList{QStringLiteral("u8|Y|N|picture")});
    // Exactly one post, with zeros in its last two places; the stop test below finds the account
    // in the second place instead.
    EXPECT_EQ(host.posts, (QList<QList<qintptr>>{{3389, 0, 0}}));
    EXPECT_FALSE(hub->OnMicroBlogFollowComplete);
}

TEST_F(FriendWizards, StoppingAKnownFriendStartsAtOnceAndTellsTheMainWindowWhom)
{
    TPvLkMicroBlogFriendRec carl;
    carl.ServerUserId = QStringLiteral("u8");
    carl.Username = QStringLiteral("carl");
    carl.DisplayName = QStringLiteral("N carl");
    carl.AccountId = account;
    carl.HostId = mbwizard::kJiwai;
    // The friend has to be in the database first, otherwise the empty list at the end would prove
    // nothing.
    ASSERT_GT(accounts->AddFriend(account, PvMicroBlogFriendKind::Following, carl), 0);
    ASSERT_EQ(friends().size(), 1);
    // answered slowly enough to see the wizard at work
    peer().reply(kJiwaiKind, QStringLiteral("POST"), QStringLiteral("/friendships/destroy/carl.xml"),
                 QStringLiteral("<?xml version=\"1.0\"?>") + xmlUser({QStringLiteral("u8"), QStringLiteral("carl"), 1}),
                 QJsonObject{{"delay", 0.3}});
    QString title;
    int page = -1;
    // The friend is given, so there is no name to type and the wizard opens on its progress page.
    const bool ok = run<TfrmPvJWizardAddFriend>([&] { return accounts->ShowFollowWizard(false, carl); },
                                                [&](TfrmPvJWizardAddFriend* w) {
                                                    title = w->windowTitle();
                                                    page = w->GetActivePageIndex();
                                                });
    EXPECT_TRUE(ok);
    EXPECT_EQ(title, QStringLiteral("Stop Following"));
    EXPECT_EQ(page, TfrmPvJWizardAddFriend::kPageProgress);
    EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("\"carl\" has been removed from your list.")});
    // The only link of the account was carl's, so after the removal the query finds no row.
    EXPECT_TRUE(friends().isEmpty());
    EXPECT_EQ(host.posts, (QList<QList<qintptr>>{{3388, account, 0}}));
}

TEST_F(FriendWizards, ABlankNameStartsNothingAndAFailureReturnsToTheNamePage)
{
    // the service answers nothing: followed already
    peer().reply(kJiwaiKind, QStringLiteral("POST"), QStringLiteral("/friendships/create/carl.xml"), QString());
    scriptUser({QStringLiteral("u8"), QStringLiteral("carl"), 1});
    QStringList blankAsked;
    int pageAfterBlank = -1, pageAfterFailure = -1;
    QString nameAfterFailure;
    bool focused = false;
    const bool ok = run<TfrmPvJWizardAddFriend>(
        [&] { return accounts->ShowFollowWizardForAccount(account, true); },
        [&](TfrmPvJWizardAddFriend* w) {
            QPointer<TfrmPvJWizardAddFriend> guard = w;
            // Nothing, blanks and a tab all count as no name. Each has to bring one message, which
            // makes the three equal texts expected below.
            for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t")}) {
                w->edUsername->setText(blank);
                w->acNext->trigger();
            }
            blankAsked = askedTexts();
            // Emptied here, so that the check at the end shows whether the failed request raised a
            // message of its own besides the error.
            asked.clear();
            pageAfterBlank = w->GetActivePageIndex();
            // Keyboard focus can be checked only while the window is active; where the platform
            // does not activate it, the condition passes.
            focused = QApplication::focusWidget() == w->edUsername || !w->isActiveWindow();
            EXPECT_EQ(w->TaskId, 0);
            w->edUsername->setText(QStringLiteral("carl"));
            w->acNext->trigger();
            // The task number going back to 0 marks the end of the failed request; the wizard
            // itself must still be there afterwards.
            ASSERT_TRUE(pumpUntil([&] { return !guard || guard->TaskId == 0; }));
            ASSERT_TRUE(guard);
            pageAfterFailure = w->GetActivePageIndex();
            nameAfterFailure = w->edUsername->text();
            // After the failure the wizard stays open on the name page, so it is closed by Cancel
            // and the run returns false.
            w->acCancel->trigger();
        });
    EXPECT_FALSE(ok);
    EXPECT_EQ(blankAsked, QStringList(3, QStringLiteral("Please enter a valid Username.")));
    EXPECT_EQ(pageAfterBlank, TfrmPvJWizardAddFriend::kPageMain);
    EXPECT_TRUE(focused);
    EXPECT_EQ(errors, QStringList{QStringLiteral("You have already followed this person.")});
    EXPECT_EQ(pageAfterFailure, TfrmPvJWizardAddFriend::kPageMain);
    EXPECT_EQ(nameAfterFailure, QStringLiteral("carl"));
    // only the one named request went out; nothing was told
    EXPECT_EQ(askedPaths().count(QStringLiteral("POST /friendships/create/carl.xml")), 1);
    EXPECT_EQ(askedPaths().filter(QStringLiteral("friendships")).size(), 1);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(host.posts.isEmpty());
}

TEST_F(FriendWizards, AFollowCompletionOfAnotherTaskIsIgnored)
{
    const User carl{QStringLiteral("u8"), QStringLiteral("carl"), 1};
    // Held back for one second, so that the foreign event arrives while the wizard's own request
    // is still open.
    peer().reply(kJiwaiKind, QStringLiteral("POST"), QStringLiteral("/friendships/create/carl.xml"),
                 QStringLiteral("<?xml version=\"1.0\"?>") + xmlUser(carl), QJsonObject{{"delay", 1}});
    scriptUser(carl);
    TPvLkMicroBlogFriendRec known;
    known.AccountId = account;
    known.ServerUserId = carl.id;
    known.Username = carl.name;
    bool stillWaiting = false;
    const bool ok = run<TfrmPvJWizardAddFriend>([&] { return accounts->ShowFollowWizard(true, known); },
                                                [&](TfrmPvJWizardAddFriend* w) {
                                                    TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec foreign;
                                                    // Same account and same direction as the running
                                                    // job, with only the task number different, so
                                                    // nothing else can give the event away.
                                                    foreign.TaskId = w->TaskId + 1000;
                                                    foreign.AccountId = account;
                                                    foreign.Follow = 1;
                                                    hub->OnMicroBlogFollowComplete(foreign);
                                                    stillWaiting = w->isVisible() && w->TaskId != 0 &&
                                                                   w->GetActivePageIndex() == TfrmPvJWizardAddFriend::kPageProgress;
                                                });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(stillWaiting);
    // A single message and a single post: the foreign completion added neither, and the real one
    // still had its effect.
    EXPECT_EQ(askedTexts(), QStringList{QStringLiteral("\"carl\" has been successfully added to your list.")});
    EXPECT_EQ(host.posts, (QList<QList<qintptr>>{{3389, 0, 0}}));
}

} // namespace friendwizards
