// The account wizard after the account was stored: the backup chain on the real hub and the
// microblog peer (friends, followers, their pictures, direct messages, replies, messages), following
// the program's own account, the share status posted on Finish, and the list refresh of mode 3.
#include "microblog_service/api/MicroBlogPeer.h"
namespace mbwizard {
using namespace pvtest; // the fixture names the peer unqualified
}
#include "MicroBlogWizardFixture.h"

#include "microblog_service/api/PvMicroBlogApiSettings.h"
#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"
#include "task_hub/PvJQeTaskError.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

// Enters the wizard's backup half directly with a stored account. The hub events are set here as
// the wizard's sign-in half sets them at creation.
class TfrmPvJWizardMicroBlogAccountTest {
public:
    using Wizard = TfrmPvJWizardMicroBlogAccount;
    // The lambdas hold the raw wizard pointer, so the wizard must not be deleted while they are
    // set. The trailing w names the owner, the same pointer that backupReleaseEvents passes when
    // it clears the events.
    static void backupTakeEvents(Wizard* w)
    {
        dmQeTaskManager->OnMicroBlogFriendListComplete.Set([w](const TPvLkMicroBlogRetriveFriendListCompleteRec& r) { w->onFriendListComplete(r); }, w);
        dmQeTaskManager->OnMicroBlogUserDetailReady.Set([w](std::int32_t id) { w->onUserPictureDownloaded(id); }, w);
        dmQeTaskManager->OnMicroBlogFriendListProgress.Set([w](std::int32_t v) { w->onFriendListProgress(v); }, w);
        dmQeTaskManager->OnMicroBlogBackupProgress.Set([w](std::int32_t v) { w->onBackupProgress(v); }, w);
        dmQeTaskManager->OnMicroBlogBackupComplete.Set([w](const TPvLkMicroBlogBackupMessageResultRec& r) { w->onMessageBackupComplete(r); }, w);
        dmQeTaskManager->OnMicroBlogFollowComplete.Set([w](const TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec& r) { w->onFollowComplete(r); }, w);
    }
    // Mirrors backupTakeEvents event by event; an event added there needs its line here too, or a
    // hub completion could still call into a deleted wizard.
    static void backupReleaseEvents(Wizard* w)
    {
        dmQeTaskManager->OnMicroBlogFriendListComplete.ClearIfOwner(w);
        dmQeTaskManager->OnMicroBlogUserDetailReady.ClearIfOwner(w);
        dmQeTaskManager->OnMicroBlogFriendListProgress.ClearIfOwner(w);
        dmQeTaskManager->OnMicroBlogBackupProgress.ClearIfOwner(w);
        dmQeTaskManager->OnMicroBlogBackupComplete.ClearIfOwner(w);
        dmQeTaskManager->OnMicroBlogFollowComplete.ClearIfOwner(w);
    }
    // The account goes in first, so that the page code already finds it when it runs. backupBack
    // calls the same page function without touching Account, as the wizard has it by then.
    static void backupEnter(Wizard* w, const TPvLkMicroBlogAccountRec& account)
    {
        w->Account = account;
        w->enterBackupOptions();
    }
    static void backupNext(Wizard* w, int page) { w->nextOnBackupPage(page); }
    static void backupSkip(Wizard* w) { w->skipBackup(); }
    static void backupCancel(Wizard* w) { w->cancelChain(); }
    static void backupBack(Wizard* w) { w->enterBackupOptions(); }
    static void backupFinish(Wizard* w) { w->finish(); }
    static bool backupRunning(Wizard* w) { return w->m_chainRunning; }
    // Starts the list refresh without passing page 7. RunMode and Account are set beforehand
    // because the run depends on them; the caller then shows the wizard modally to get its result.
    static void backupRefreshBoth(Wizard* w, const TPvLkMicroBlogAccountRec& account)
    {
        w->RunMode = 3;
        w->Account = account;
        w->runRefreshBoth();
    }
    // Feeds one list, one message and one picture completion straight into the handlers. The first
    // two differ from the running task by their task id, the third by its account id, so each of
    // the wizard's checks is tried on its own.
    static void backupForeign(Wizard* w)
    {
        // completions of tasks the wizard did not start
        TPvLkMicroBlogRetriveFriendListCompleteRec list;
        list.TaskId = w->TaskId + 1000;
        list.Status.Kind = 2;
        w->onFriendListComplete(list);
        TPvLkMicroBlogBackupMessageResultRec messages;
        messages.TaskId = w->TaskId + 1000;
        messages.Status.Kind = 2;
        w->onMessageBackupComplete(messages);
        w->onUserPictureDownloaded(w->Account.AccountId + 1000);
    }
};

namespace mbbackup {

using namespace pvtest;
using Wizard = TfrmPvJWizardMicroBlogAccount;
using Driver = TfrmPvJWizardMicroBlogAccountTest;

// The service's name on the peer: the key under which replies are registered, and the same text
// that address() gets for the host.
QString jiwaiPath() { return QStringLiteral("jiwai"); }

// Builds one user element as the service sends it. The name fills both the screen name and, with
// "N " before it, the display name: "jotara" gives "N jotara", the nick that officialAccount
// writes as well. With picture false the image address stays empty, so there is nothing to
// download. The three-value arg() replaces in one pass, so a percent sign inside a value is not
// taken for a place marker.
QString userXml(const QString& id, const QString& name, bool picture = true)
{
    return QStringLiteral("<user><id>%1</id><screen_name>%2</screen_name><name>N %2</name><followers_count>1</followers_count>"
                          "<profile_image_url>%3</profile_image_url></user>")
        .arg(id, name,
             picture ? MicroBlogPeer::instance().address(QStringLiteral("jiwai")) + QStringLiteral("/pic/p.ppm") : QString());
}

// A plain-text PPM: the P3 mark, 8 by 8 pixels, 255 as the highest colour value, then 64 lines for
// the 8 * 8 pixels. Being text, it can be registered as an ordinary string reply; changing the
// size means changing the loop count with it.
QString pixmapText()
{
    QString text = QStringLiteral("P3\n8 8\n255\n");
    for (int i = 0; i < 64; ++i)
        text += QStringLiteral("30 200 30\n");
    return text;
}

// Holds one wizard at a time and one current account, and records what the code under test would
// show or save. The case loops call fresh(), register the peer's replies, open a wizard, drive it
// through Driver, wait with settled() and close it again before the next round.
class AccountWizardBackup : public mbwizard::MicroBlogWizardFixture {
protected:
    // The base fixture comes first, since the handlers and fresh() use the database, accounts and
    // hub it provides. The handlers capture this fixture, so TearDown has to take them out again.
    void SetUp() override
    {
        mbwizard::MicroBlogWizardFixture::SetUp();
        // Both kinds of error go into one list instead of a dialog that would block the run. A
        // test that counts errors therefore counts the two together.
        TPvJQeTaskError::SetErrorBoxHandler([this](const QString& text) { errors << text; });
        TPvJQeTaskError::SetDetailsHandler([this](const TPvJErrorInfoRec& info) { errors << info.BriefMessage; });
        // Stands in for the application's note saving by writing to the test database. With
        // failSave set it returns before anything is stored or recorded, so savedNotes stays as it
        // was and the caller gets the error text. Otherwise success means that AddNote returned an
        // id above zero.
        PvJMicroBlogSaveNoteHook() = [this](TPvQjNoteInfoRec& note, QString& error) {
            if (failSave) {
                error = QStringLiteral("Error saving note.");
                return false;
            }
            TPvQjExecResultRec r;
            note.Id = db->Note()->AddNote(note, r);
            savedNotes << note.Content;
            return note.Id > 0;
        };
        // By default no official account is configured, so the chain ends on the summary page.
        // Tests that need page 8 set one themselves before they open the wizard.
        officialAccount(QString());
        fresh();
    }

    // A peer without replies but the pictures, and a new account of the test service.
    void fresh()
    {
        MicroBlogPeer& peer = MicroBlogPeer::instance();
        // The reset comes before the picture reply, which would otherwise be dropped with the
        // rest. Tests must likewise register their own replies after calling fresh().
        peer.reset();
        peer.reply(jiwaiPath(), QStringLiteral("GET"), QStringLiteral("/pic/p.ppm"), pixmapText(),
                   QJsonObject{{"type", "image/x-portable-pixmap"}, {"repeat", true}});
        // Counted up before it is used, so the account name, the user name and the ids from uid()
        // share one number. SetUp has already made account 1; the first round of a loop that calls
        // fresh() works with "My Jiwai 2" and "me2".
        ++accounts_;
        accountId = storeAccount(QStringLiteral("My Jiwai %1").arg(accounts_), QStringLiteral("me%1").arg(accounts_));
        account = {};
        accounts->GetAccount(accountId, true, account);
        // Cleared after the account was stored, so that a round sees just what its own wizard
        // causes. savedNotes and failSave are not reset here; a test that loops over them sets
        // them itself.
        progress.clear();
        errors.clear();
        hubHost.posts.clear();
    }

    // The wizard goes first, while the hub whose events it holds still exists. Then the hook and
    // the handlers that capture this fixture are removed, and the base fixture is taken down last.
    void TearDown() override
    {
        close();
        PvJMicroBlogSaveNoteHook() = nullptr;
        TPvJQeTaskError::SetErrorBoxHandler(nullptr);
        TPvJQeTaskError::SetDetailsHandler(nullptr);
        officialAccount(QString());
        mbwizard::MicroBlogWizardFixture::TearDown();
    }

    // The official account of the test service in the library's settings (empty: none).
    static void officialAccount(const QString& name)
    {
        // The service's host is written in both cases, so requests reach the local peer with or
        // without an official account. For "jotara" the three further values are "id-jotara",
        // "jotara" and "N jotara", matching what userXml produces for that user.
        QMap<QString, QString> values{{QStringLiteral("JiwaiApiHost"), MicroBlogPeer::instance().address(QStringLiteral("jiwai"))}};
        if (!name.isEmpty()) {
            values.insert(QStringLiteral("OfficialAccountId2"), QStringLiteral("id-") + name);
            values.insert(QStringLiteral("OfficialAccountName2"), name);
            values.insert(QStringLiteral("OfficialAccountNick2"), QStringLiteral("N ") + name);
        }
        writeMicroBlogSettings(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Parvane/Registry.ini"), values);
    }

    // The events and the progress recorder are connected before the backup page is entered, so
    // nothing the wizard does from then on is missed. The wizard is owned by the fixture and is
    // deleted in close().
    Wizard* open(const TPvLkMicroBlogAccountRec& a)
    {
        wizard = new Wizard();
        Driver::backupTakeEvents(wizard);
        QProgressBar* bar = wizard->pbProgress;
        // The maximum is read at the moment of the change, since the chain may give the bar
        // another range later. valueChanged is emitted when the value differs from the last one,
        // so setting the same value again adds no entry.
        QObject::connect(bar, &QProgressBar::valueChanged, [this, bar](int v) { progress << QPair<int, int>(v, bar->maximum()); });
        Driver::backupEnter(wizard, a);
        return wizard;
    }
    Wizard* open() { return open(account); }

    // Can be called twice: deleting the wizard clears the QPointer, so TearDown finds nothing to
    // do after a test has closed its own. The events are released before the delete because their
    // lambdas hold the raw pointer.
    void close()
    {
        if (!wizard)
            return;
        Driver::backupReleaseEvents(wizard);
        delete wizard.data();
        uitest::flushDeletes();
    }

    // The chain's options on page 7; count 0: the default count.
    void options(bool friends, int friendCount, bool followers, int followerCount)
    {
        // The count arguments are not the limits the wizard works with. 0 leaves the "only" box
        // unticked, which gives limit 0, the whole list. -1 ticks the box but leaves the number
        // alone, which gives the preset 100. 2 ticks it and enters 2. An unchecked list gives
        // limit -1 whatever its count is.
        wizard->cbDownloadFriends->setChecked(friends);
        wizard->cbOnlyFriends->setChecked(friendCount != 0);
        if (friendCount > 0)
            wizard->seFriends->setValue(friendCount);
        wizard->cbDownloadFollowers->setChecked(followers);
        wizard->cbOnlyFollowers->setChecked(followerCount != 0);
        if (followerCount > 0)
            wizard->seFollowers->setValue(followerCount);
    }

    // Runs the events until the chain stopped on a page of its own.
    bool settled()
    {
        // Both halves are needed: the chain must have stopped and the wizard must have left the
        // progress page, since a test goes on to check the page it landed on. Tests assert the
        // result, so that a chain that hangs ends the test there.
        return pumpUntil([&] { return !Driver::backupRunning(wizard) && wizard->GetActivePageIndex() != Wizard::kPageProgress; });
    }

    // Users of one test account: ids of their own, so that no picture is stored yet.
    QString uid(const QString& id) const { return QStringLiteral("a%1%2").arg(accounts_).arg(id); }
    // Keeps the order and gives an empty list for an empty one. For account 2, "u2" and "u3"
    // become "a2u2" and "a2u3".
    QStringList uids(const QStringList& ids) const
    {
        QStringList out;
        for (const QString& id : ids)
            out << uid(id);
        return out;
    }

    // Registers a user list together with the details of its users. The ids are passed without the
    // account prefix and get it here, so expected values have to go through uid() or uids() as
    // well.
    void users(const QString& path, const QStringList& plainIds, QJsonObject extra = {})
    {
        const QStringList ids = uids(plainIds);
        QString body;
        for (const QString& id : ids)
            body += userXml(id, QStringLiteral("user") + id);
        // This answer is given once, and extra, such as a delay, belongs to it alone. The empty
        // list registered after it repeats, so a request for more users finds none and the paging
        // ends.
        MicroBlogPeer::instance().reply(jiwaiPath(), QStringLiteral("GET"), path, QStringLiteral("<?xml version=\"1.0\"?><users>%1</users>").arg(body),
                                        extra);
        MicroBlogPeer::instance().reply(jiwaiPath(), QStringLiteral("GET"), path, QStringLiteral("<?xml version=\"1.0\"?><users></users>"),
                                        QJsonObject{{"repeat", true}});
        // The details can be asked for by id or by screen name, so both paths get the same answer.
        // For the id "a2u3" the name is "usera2u3", and that name also appears in the path of the
        // user's own timeline.
        for (const QString& id : ids)
            for (const QString& key : {id, QStringLiteral("user") + id})
                MicroBlogPeer::instance().reply(jiwaiPath(), QStringLiteral("GET"), QStringLiteral("/users/show/%1.xml").arg(key),
                                                QStringLiteral("<?xml version=\"1.0\"?>") + userXml(id, QStringLiteral("user") + id),
                                                QJsonObject{{"repeat", true}, {"delay", pictureDelay}});
    }

    // Empty answers for every status list of the service; extra goes to the direct messages.
    void statusLists(const QJsonObject& directMessages = {})
    {
        const QString empty = QStringLiteral("<?xml version=\"1.0\"?><statuses></statuses>");
        // A copy, as the parameter is const. "repeat" is added to whatever the caller passed, so a
        // delay applies to each request for the received direct messages, while the sent ones and
        // the status lists answer at once.
        QJsonObject dm = directMessages;
        dm["repeat"] = true;
        MicroBlogPeer::instance().reply(jiwaiPath(), QStringLiteral("GET"), QStringLiteral("/direct_messages.xml"),
                                        QStringLiteral("<?xml version=\"1.0\"?><direct-messages></direct-messages>"), dm);
        MicroBlogPeer::instance().reply(jiwaiPath(), QStringLiteral("GET"), QStringLiteral("/direct_messages/sent.xml"),
                                        QStringLiteral("<?xml version=\"1.0\"?><direct-messages></direct-messages>"), QJsonObject{{"repeat", true}});
        for (const char* path : {"/statuses/replies.xml", "/statuses/user_timeline.xml", "/statuses/friends_timeline.xml"})
            MicroBlogPeer::instance().reply(jiwaiPath(), QStringLiteral("GET"), QString::fromLatin1(path), empty, QJsonObject{{"repeat", true}});
    }

    // The paths the peer was asked for, in order, without the pictures.
    static QStringList asked()
    {
        // Entries look like "GET /direct_messages.xml", method and path with one space between,
        // and the tests compare them in that form. The log runs on from the last reset, so
        // requests of an earlier step in the same round are still in it.
        QStringList paths;
        for (const QJsonValue v : MicroBlogPeer::instance().log()) {
            const QString path = v.toObject().value(QStringLiteral("path")).toString();
            if (!path.startsWith(QStringLiteral("/pic/")))
                paths << v.toObject().value(QStringLiteral("method")).toString() + u' ' + path;
        }
        return paths;
    }

    // Reads the users linked to the current account whose given flag column is 'Y'. The column
    // name is put into the SQL as it is, so pass constants only. Rows come sorted by user id, and
    // expected lists must be in that order too.
    QStringList friendRows(const char* column)
    {
        return rows(QStringLiteral("select f.PQZJMBF_USER_ID from PV_QZJ_MICRO_BLOG_ACC_FRIEND a join PV_QZJ_MICRO_BLOG_FRIEND f "
                                   "on f.PQZJMBF_ID = a.PQZJMBAF_PQZJMBF_ID where a.PQZJMBAF_PQZJMBA_ID = %1 and a.%2 = 'Y' "
                                   "order by f.PQZJMBF_USER_ID")
                        .arg(accountId)
                        .arg(QString::fromLatin1(column)));
    }

    // A QPointer, so that it becomes null when the wizard is deleted and close() can tell whether
    // there is one.
    QPointer<Wizard> wizard;
    // Id of the account that the last fresh() stored; friendRows() filters by it, so rows of
    // earlier rounds do not show up.
    std::int32_t accountId = 0;
    TPvLkMicroBlogAccountRec account;
    QStringList errors;
    QStringList savedNotes;
    QList<QPair<int, int>> progress; // (value, maximum) of the bar
    // Number of accounts made so far in this test; it keeps names and user ids apart between
    // rounds.
    int accounts_ = 0;
    bool failSave = false;
    double pictureDelay = 0;
};

TEST_F(AccountWizardBackup, PageSevenOffersTheListsWithCountsThatTakeDigitsOnly)
{
    open();
    EXPECT_EQ(wizard->GetActivePageIndex(), Wizard::kPageBackup);
    EXPECT_EQ(wizard->lblPageMainTitle->text(), QStringLiteral("Back Up Your Messages"));
    EXPECT_FALSE(wizard->acBack->isEnabled());
    EXPECT_EQ(wizard->acBack->text(), QStringLiteral("&Back"));
    EXPECT_TRUE(wizard->acNext->isEnabled());
    EXPECT_EQ(wizard->acNext->text(), QStringLiteral("&Next"));
    EXPECT_EQ(wizard->acCancel->text(), QStringLiteral("&Skip"));
    // both lists unchecked at first; each count is enabled only under both of its boxes
    EXPECT_FALSE(wizard->cbDownloadFriends->isChecked());
    EXPECT_FALSE(wizard->cbDownloadFollowers->isChecked());
    EXPECT_FALSE(wizard->cbOnlyFriends->isEnabled());
    EXPECT_FALSE(wizard->seFriends->isEnabled());
    // The preset that options() relies on when it is given -1.
    EXPECT_EQ(wizard->seFriends->value(), 100);
    wizard->cbDownloadFriends->setChecked(true);
    EXPECT_TRUE(wizard->cbOnlyFriends->isEnabled());
    EXPECT_TRUE(wizard->lblFriends->isEnabled());
    EXPECT_FALSE(wizard->seFriends->isEnabled());
    wizard->cbOnlyFriends->setChecked(true);
    EXPECT_TRUE(wizard->seFriends->isEnabled());
    EXPECT_FALSE(wizard->seFollowers->isEnabled());
    // The "only" box is still ticked at this point, which shows that the count follows both boxes
    // and not just the nearer one.
    wizard->cbDownloadFriends->setChecked(false);
    EXPECT_FALSE(wizard->seFriends->isEnabled());
    EXPECT_FALSE(wizard->lblFriends->isEnabled());

    // typed counts: out of range becomes the bound, anything but digits is ignored
    struct Case {
        const char* typed;
        int value;
    };
    // "0" lies below the range and becomes 1. "12ab3" loses its letters and "-5" its sign.
    // 10000000 is one above the upper bound 9999999, and the 20-digit number would not even fit
    // into 64 bits, yet it must end at the same bound.
    const Case cases[] = {{"0", 1}, {"250", 250}, {"12ab3", 123}, {"-5", 5}, {"10000000", 9999999}, {"99999999999999999999", 9999999}};
    // Both boxes must be ticked before typing, as a disabled widget ignores key events.
    wizard->cbDownloadFollowers->setChecked(true);
    wizard->cbOnlyFollowers->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Empties the field first; otherwise the new keys would be added to the number left from
        // the case before.
        wizard->seFollowers->findChild<QLineEdit*>()->clear();
        QTest::keyClicks(wizard->seFollowers, QString::fromLatin1(c.typed));
        // Turns the typed text into the value at once, as leaving the field would; without it
        // value() could still be the old one.
        wizard->seFollowers->interpretText();
        EXPECT_EQ(wizard->seFollowers->value(), c.value);
    }
}

TEST_F(AccountWizardBackup, TheChainBacksUpTheChosenListsWithTheirLimitsThenTheMessages)
{
    struct Case {
        const char* name;
        bool friends;
        int friendCount; // 0 all, -1 the default count
        bool followers;
        int followerCount;
        // The limits the wizard derives from the options: -1 leaves the list out, 0 takes the
        // whole list, a positive number is the most users to take.
        std::int32_t friendLimit, followerLimit;
        QStringList friendIds, followerIds; // on the peer
        QStringList storedFollowing, storedFollowers;
        QStringList lists; // the user lists asked for
    };
    // In the second case the peer offers u2, u3 and u4, but the limit 2 keeps u4 from being
    // stored. In the third the peer would list u2, yet the unchecked box means it is never asked.
    // The fourth gets an empty follower list, so there are no pictures to wait for and the
    // messages must follow directly.
    const Case cases[] = {
        {"the default count passes 100; no followers", true, -1, false, 0, 100, -1, {"u2", "u3"}, {"u9"}, {"u2", "u3"}, {}, {"GET /statuses/friends.xml"}},
        {"only 2 of 3 friends, all followers", true, 2, true, 0, 2, 0, {"u2", "u3", "u4"}, {"u9"}, {"u2", "u3"}, {"u9"},
         {"GET /statuses/friends.xml", "GET /statuses/followers.xml"}},
        {"the friend list unchecked skips its stage", false, 0, true, 0, -1, 0, {"u2"}, {"u8", "u9"}, {}, {"u8", "u9"}, {"GET /statuses/followers.xml"}},
        {"followers that save no user go straight on", false, 0, true, 0, -1, 0, {"u2"}, {}, {}, {}, {"GET /statuses/followers.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        users(QStringLiteral("/statuses/friends.xml"), c.friendIds);
        users(QStringLiteral("/statuses/followers.xml"), c.followerIds);
        statusLists();
        open();
        options(c.friends, c.friendCount, c.followers, c.followerCount);
        Driver::backupNext(wizard, Wizard::kPageBackup);
        EXPECT_EQ(wizard->FriendLimit, c.friendLimit);
        EXPECT_EQ(wizard->FollowerLimit, c.followerLimit);
        EXPECT_EQ(wizard->GetActivePageIndex(), Wizard::kPageProgress);
        // isVisibleTo asks whether the bar would show if the wizard did, so the check does not
        // depend on the wizard being on screen.
        EXPECT_TRUE(wizard->pbProgress->isVisibleTo(wizard));
        Driver::backupForeign(wizard); // nothing of others' tasks moves the chain
        EXPECT_TRUE(Driver::backupRunning(wizard));
        ASSERT_TRUE(settled()) << asked().join(u',').toStdString();

        const QStringList paths = asked();
        // The pattern needs ".xml" right after the word, so friends_timeline.xml does not match. A
        // list may be asked for several times until it comes back empty; removing duplicates
        // leaves the order in which the lists were first requested.
        QStringList lists = paths.filter(QRegularExpression(QStringLiteral("/statuses/(friends|followers)\\.xml")));
        lists.removeDuplicates();
        EXPECT_EQ(lists, c.lists);
        EXPECT_EQ(friendRows("PQZJMBAF_FOLLOWING"), uids(c.storedFollowing));
        EXPECT_EQ(friendRows("PQZJMBAF_FOLLOWER"), uids(c.storedFollowers));
        // then the direct messages, replies and messages, in that order
        const qsizetype dm = paths.indexOf(QStringLiteral("GET /direct_messages.xml"));
        const qsizetype replies = paths.indexOf(QStringLiteral("GET /statuses/replies.xml"));
        const qsizetype own = paths.indexOf(QStringLiteral("GET /statuses/user_timeline.xml"));
        // indexOf gives -1 for a path that was not requested. As dm must be at least 0 and the
        // others must be larger, this one condition also proves that all three were asked for. A
        // followed user's timeline has a longer path and is not mistaken for the account's own.
        EXPECT_TRUE(dm >= 0 && replies > dm && own > replies) << paths.join(u',').toStdString();
        // every new user's picture moved the bar to its count
        for (const QStringList& stored : {c.storedFollowing, c.storedFollowers})
            if (!stored.isEmpty())
                EXPECT_TRUE(progress.contains(QPair<int, int>(int(stored.size()), int(stored.size()))));
        // the own messages were backed up: the main window reloads its lists
        EXPECT_TRUE(hubHost.posts.contains(QList<qintptr>{3389, 0, 0}));
        // a followed user's messages are fetched as a stage of the chain; no official account: the finish step
        if (!c.storedFollowing.isEmpty()) {
            EXPECT_TRUE(wizard->HasFollowedFriend);
            EXPECT_TRUE(wizard->FriendPass);
            // The last stored user is the one chosen: u3 in the first two cases, also where the
            // peer had offered u4 beyond the limit.
            EXPECT_EQ(wizard->FollowedFriend.UserId, uid(c.storedFollowing.last()));
            EXPECT_TRUE(paths.contains(QStringLiteral("GET /statuses/user_timeline/user%1.xml").arg(wizard->FollowedFriend.UserId)))
                << paths.join(u',').toStdString();
        } else {
            EXPECT_FALSE(wizard->HasFollowedFriend);
        }
        EXPECT_EQ(wizard->GetActivePageIndex(), Wizard::kPageSummary);
        EXPECT_EQ(wizard->lblPageMainTitle->text(), QStringLiteral("Setup Complete"));
        EXPECT_EQ(wizard->acNext->text(), QStringLiteral("&Finish"));
        EXPECT_FALSE(wizard->acCancel->isEnabled());
        EXPECT_TRUE(errors.isEmpty());
        // Closed before the next round, because open() overwrites the pointer and fresh() resets
        // the peer this wizard talks to.
        close();
    }
}

TEST_F(AccountWizardBackup, CancelInEachStageAndAFailedStageMovesOn)
{
    // With an official account configured the chain can stop on page 8, which is what most cases
    // here check. fresh() leaves this setting alone, so setting it once before the loop is enough.
    officialAccount(QStringLiteral("jotara"));
    struct Case {
        const char* name;
        bool friends;
        std::uint8_t stage;        // cancelled while the wizard is in it; 0: nothing cancelled
        bool failFriends;          // the people followed cannot be read
        int page;                  // where the wizard stops
        bool back;                 // Back on that page
        const char* status;        // the status text left behind
        bool messages;             // the message stages ran
    };
    // Cancelling the list of people followed leads to page 8 without the message stages, while
    // cancelling the direct messages returns to page 7. In the last case nothing is cancelled: the
    // friend list answers with status 500, and the replies must still be requested and no error
    // shown.
    const Case cases[] = {
        {"the people followed", true, 1, false, Wizard::kPageFollowUs, true, "Task aborted.", false},
        {"their pictures: no completion is waited for", true, 2, false, Wizard::kPageFollowUs, false, "Terminating current task...", false},
        {"the direct messages", false, 5, false, Wizard::kPageBackup, false, "Task aborted.", false},
        {"a failed stage moves on silently", true, 0, true, Wizard::kPageFollowUs, false, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Keeps the answer back long enough for the cancel to arrive while the request is still
        // open.
        const QJsonObject slow{{"delay", 3}};
        if (c.failFriends)
            MicroBlogPeer::instance().reply(jiwaiPath(), QStringLiteral("GET"), QStringLiteral("/statuses/friends.xml"),
                                            QStringLiteral("<hash><error>down</error></hash>"), QJsonObject{{"status", 500}, {"repeat", true}});
        else
            users(QStringLiteral("/statuses/friends.xml"), {QStringLiteral("u2"), QStringLiteral("u3")}, c.stage == 1 ? slow : QJsonObject{});
        pictureDelay = c.stage == 2 ? 2 : 0;
        statusLists(c.stage == 5 ? slow : QJsonObject{});
        open();
        options(c.friends, 0, false, 0);
        Driver::backupNext(wizard, Wizard::kPageBackup);
        if (c.stage != 0) {
            ASSERT_TRUE(pumpUntil([&] { return wizard->Stage == c.stage; }));
            if (c.stage != 2) // the request is on its way
                ASSERT_TRUE(pumpUntil([&] { return !asked().isEmpty() && asked().last().contains(c.stage == 1 ? "friends" : "direct_messages"); }));
            Driver::backupCancel(wizard);
            // Cancel must not remain available on the progress page. The condition also holds if
            // the wizard has already moved to another page, where the button may be enabled again
            // as Skip.
            EXPECT_FALSE(wizard->acCancel->isEnabled() && wizard->GetActivePageIndex() == Wizard::kPageProgress);
        }
        ASSERT_TRUE(settled());
        EXPECT_EQ(wizard->GetActivePageIndex(), c.page);
        EXPECT_EQ(wizard->acBack->isEnabled(), c.back);
        if (c.status)
            EXPECT_EQ(wizard->lblStatus->text(), QString::fromLatin1(c.status));
        // Replies come after the direct messages in the chain, so a request for them shows that
        // the chain went on through the message stages.
        EXPECT_EQ(asked().contains(QStringLiteral("GET /statuses/replies.xml")), c.messages);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u',').toStdString();
        if (c.page == Wizard::kPageFollowUs) {
            EXPECT_EQ(wizard->lblPageMainTitle->text(), QStringLiteral("Follow Jotara"));
            EXPECT_EQ(wizard->acCancel->text(), QStringLiteral("&Skip"));
        }
        pictureDelay = 0;
        close();
    }
}

TEST_F(AccountWizardBackup, FollowingTheProgramsAccountFetchesItsMessagesAndAFailureShowsItsError)
{
    officialAccount(QStringLiteral("jotara"));
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    // Sets the outcome of the next follow request. The reply to the POST does not repeat, so the
    // test can register a refusal with 403 first and a success with 200 later, one for each
    // attempt. The user's details are the same in both.
    const auto answerFollow = [&](const QString& body, int status) {
        peer.reply(jiwaiPath(), QStringLiteral("POST"), QStringLiteral("/friendships/create/jotara.xml"), body, QJsonObject{{"status", status}});
        peer.reply(jiwaiPath(), QStringLiteral("GET"), QStringLiteral("/users/show/jotara.xml"),
                   QStringLiteral("<?xml version=\"1.0\"?>") + userXml(QStringLiteral("id-jotara"), QStringLiteral("jotara")),
                   QJsonObject{{"repeat", true}});
    };
    statusLists();
    peer.reply(jiwaiPath(), QStringLiteral("GET"), QStringLiteral("/statuses/user_timeline/jotara.xml"),
               QStringLiteral("<?xml version=\"1.0\"?><statuses></statuses>"), QJsonObject{{"repeat", true}});
    open();
    // Skip on page 7: page 8 with Back, naming the service
    Driver::backupSkip(wizard);
    ASSERT_EQ(wizard->GetActivePageIndex(), Wizard::kPageFollowUs);
    EXPECT_TRUE(wizard->acBack->isEnabled());
    EXPECT_TRUE(wizard->acNext->isEnabled());
    // the test service is not among the offered ones: the name is the chosen provider's
    TPvLkMicroBlogServerInfoRec service;
    accounts->GetServerInfo(mbwizard::kJiwai, service);
    // Falls back to the current provider's name when the service record has none, so the expected
    // text is built from whichever name is available.
    const QString name = service.Name.isEmpty() ? accounts->GetCurrentProviderName() : service.Name;
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(wizard->lblFollowUs->text().count(QStringLiteral("follow Jotara at %1 now").arg(name)), 1);
    EXPECT_TRUE(wizard->lblFollowUs->text().startsWith(QStringLiteral("Our Jotara development team will constantly publish the latest "
                                                                       "news and development status to our %1 account.").arg(name)));

    // refused: the error shows and page 8 is back, Back as before
    answerFollow(QStringLiteral("<?xml version=\"1.0\"?><hash><error>blocked</error></hash>"), 403);
    Driver::backupNext(wizard, Wizard::kPageFollowUs);
    EXPECT_EQ(wizard->GetActivePageIndex(), Wizard::kPageProgress);
    // Read straight after the call, before any events are pumped, so it is the text set at the
    // start of the task and not one from its completion.
    EXPECT_EQ(wizard->lblStatus->text(), QStringLiteral("Adding \"jotara\" to your list..."));
    ASSERT_TRUE(settled());
    EXPECT_EQ(wizard->GetActivePageIndex(), Wizard::kPageFollowUs);
    EXPECT_TRUE(wizard->acBack->isEnabled());
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(wizard->HasFollowedFriend);
    // Back: page 7
    Driver::backupBack(wizard);
    EXPECT_EQ(wizard->GetActivePageIndex(), Wizard::kPageBackup);
    // Skip leads to page 8 again, from where the second attempt starts.
    Driver::backupSkip(wizard);

    // followed: its messages are fetched, then the finish step marks it a focused user
    answerFollow(QStringLiteral("<?xml version=\"1.0\"?>") + userXml(QStringLiteral("id-jotara"), QStringLiteral("jotara")), 200);
    Driver::backupNext(wizard, Wizard::kPageFollowUs);
    ASSERT_TRUE(settled());
    // Still the one error of the refused attempt, so the successful one added none.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(asked().contains(QStringLiteral("GET /statuses/user_timeline/jotara.xml"))) << asked().join(u',').toStdString();
    EXPECT_TRUE(wizard->HasFollowedFriend);
    // False here, as the followed user comes from page 8; the backup chain sets it to true when it
    // picks a user from the friend list.
    EXPECT_FALSE(wizard->FriendPass);
    EXPECT_EQ(wizard->FollowedFriend.UserId, QStringLiteral("id-jotara"));
    EXPECT_EQ(wizard->GetActivePageIndex(), Wizard::kPageSummary);
    EXPECT_EQ(friendRows("PQZJMBAF_FOLLOWING"), QStringList{QStringLiteral("id-jotara")});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_FOCUS where PQZJMBFC_PQZJMBA_ID = %1").arg(accountId)),
              QStringList{QStringLiteral("1")});
}

TEST_F(AccountWizardBackup, CancelWhileFollowingEndsInTheFinishStep)
{
    officialAccount(QStringLiteral("jotara"));
    // The answer would be a success, but it is delayed. The cancel therefore decides the outcome,
    // and HasFollowedFriend must stay false.
    MicroBlogPeer::instance().reply(jiwaiPath(), QStringLiteral("POST"), QStringLiteral("/friendships/create/jotara.xml"),
                                    QStringLiteral("<?xml version=\"1.0\"?>") + userXml(QStringLiteral("id-jotara"), QStringLiteral("jotara")),
                                    QJsonObject{{"delay", 3}});
    open();
    Driver::backupSkip(wizard);
    Driver::backupNext(wizard, Wizard::kPageFollowUs);
    // Waits until the peer has logged the request, so that the cancel meets a running task and not
    // one that has yet to start.
    ASSERT_TRUE(pumpUntil([&] { return asked().contains(QStringLiteral("POST /friendships/create/jotara.xml")); }));
    Driver::backupCancel(wizard);
    EXPECT_EQ(wizard->lblStatus->text(), QStringLiteral("Terminating current task..."));
    ASSERT_TRUE(settled());
    // A cancelled follow goes on to the summary, unlike a refused one, which returns to page 8
    // with an error.
    EXPECT_EQ(wizard->GetActivePageIndex(), Wizard::kPageSummary);
    EXPECT_EQ(wizard->lblStatus->text(), QStringLiteral("Task aborted."));
    EXPECT_FALSE(wizard->HasFollowedFriend);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AccountWizardBackup, PageEightIsLeftOutForTheProgramsOwnAccountOrWithoutOne)
{
    struct Case {
        const char* name;
        QString official;
        QString user;
    };
    const Case cases[] = {
        {"no official account configured", QString(), QStringLiteral("me")},
        {"the account is the official one, in another case", QStringLiteral("Jotara"), QStringLiteral("jOTARA")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        officialAccount(c.official);
        // Only this copy gets the other user name; the stored account and the fixture's record
        // stay unchanged for the next case. "jOTARA" against "Jotara" has to count as the same
        // user.
        TPvLkMicroBlogAccountRec a = account;
        a.Username = c.user;
        open(a);
        Driver::backupSkip(wizard);
        EXPECT_EQ(wizard->GetActivePageIndex(), Wizard::kPageSummary);
        close();
    }
}

TEST_F(AccountWizardBackup, FinishPostsTheShareStatusOnlyWhenTickedAndSet)
{
    // The address and the member's key together make up the link that replaces %1 in the comment.
    // The key contains a space on purpose: it must arrive percent-encoded, "k 1" as "k%201".
    hub->SetCommunityServiceAddress(QStringLiteral("https://community.example"));
    TPvQjBlogAccountInfoRec community;
    community.UserName = QStringLiteral("member");
    community.UserKey = QStringLiteral("k 1");
    PvAmbrel->CommunityAccounts()->SetAccount(community);
    struct Case {
        const char* name;
        QString comment;    // the service's setting
        bool ticked;
        bool failSave;
        bool offered;       // the share box shows
        bool posted;
    };
    const Case cases[] = {
        {"ticked and set", QStringLiteral("Try Jotara: %1"), true, false, true, true},
        {"unticked", QStringLiteral("Try Jotara: %1"), false, false, true, false},
        {"nothing set: no box, no post", QString(), true, false, false, false},
        {"the note cannot be saved", QStringLiteral("Try Jotara: %1"), true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        setOption(QStringLiteral("MicroBlog"), QStringLiteral("ShareComment2"), c.comment);
        MicroBlogPeer::instance().reply(jiwaiPath(), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"),
                                        QStringLiteral("<?xml version=\"1.0\"?><status><id>s{n}</id><text>shared</text>%1</status>")
                                            .arg(userXml(QStringLiteral("id-me"), QStringLiteral("me"), false)),
                                        QJsonObject{{"repeat", true}});
        failSave = c.failSave;
        // fresh() does not clear this list, and the posted case expects exactly one note.
        savedNotes.clear();
        open();
        Driver::backupSkip(wizard); // no official account: the finish step
        ASSERT_EQ(wizard->GetActivePageIndex(), Wizard::kPageSummary);
        EXPECT_EQ(!wizard->cbShare->isHidden(), c.offered);
        EXPECT_TRUE(wizard->cbShare->isChecked());
        wizard->cbShare->setChecked(c.ticked);
        // Remembers how long the log was before Finish, so that only requests made after it are
        // searched.
        const qsizetype before = asked().size();
        Driver::backupFinish(wizard);
        EXPECT_TRUE(wizard->Finished);
        EXPECT_EQ(wizard->result(), mrOk);
        // A second Finish must do nothing; the posted case then finds one saved note, not two.
        Driver::backupFinish(wizard); // once only
        if (c.posted) {
            ASSERT_TRUE(pumpUntil([&] { return asked().mid(before).contains(QStringLiteral("POST /statuses/update.xml")); }));
            ASSERT_EQ(savedNotes.size(), 1);
            EXPECT_TRUE(savedNotes[0].startsWith(QStringLiteral("Try Jotara: https://community.example/pv_invite.php?u=k%201&t=")))
                << savedNotes[0].toStdString();
            // An update can carry its text as form fields or as parts of a multipart body. Both
            // are collected, so the check holds whichever way the request was sent. What it proves
            // is that the posted text equals the saved note, link included.
            QStringList sent; // every value the update carried
            for (const QJsonValue v : MicroBlogPeer::instance().log()) {
                const QJsonObject o = v.toObject();
                if (o.value(QStringLiteral("path")).toString() != u"/statuses/update.xml")
                    continue;
                const QJsonObject form = o.value(QStringLiteral("form")).toObject();
                for (auto it = form.begin(); it != form.end(); ++it)
                    sent << it.value().toString();
                for (const QJsonValue part : o.value(QStringLiteral("parts")).toArray())
                    sent << part.toObject().value(QStringLiteral("value")).toString();
            }
            EXPECT_TRUE(sent.contains(savedNotes[0])) << sent.join(u'|').toStdString();
        } else {
            // Gives queued work a chance to run; otherwise the missing request might just not have
            // been sent yet.
            QCoreApplication::processEvents();
            EXPECT_FALSE(asked().mid(before).contains(QStringLiteral("POST /statuses/update.xml")));
        }
        EXPECT_EQ(askedTexts().contains(QStringLiteral("Error saving note.")), c.failSave);
        close();
    }
}

TEST_F(AccountWizardBackup, AServiceWithARetweetOperationRetweetsThePromotionalStatus)
{
    // The last argument selects the other service. Its settings carry the suffix 1, where those of
    // the usual test accounts carry 2.
    const std::int32_t twitter = storeAccount(QStringLiteral("My Twitter"), QStringLiteral("tw"), 1);
    TPvLkMicroBlogAccountRec a;
    accounts->GetAccount(twitter, true, a);
    setOption(QStringLiteral("MicroBlog"), QStringLiteral("ShareComment1"), QStringLiteral("Worth a look %1"));
    setOption(QStringLiteral("MicroBlog"), QStringLiteral("ShareRecommendation1"), QStringLiteral("A journal for your desktop."));
    setOption(QStringLiteral("MicroBlog"), QStringLiteral("SharePromotionStatusId1"), QStringLiteral("777"));
    // The id from SharePromotionStatusId1 becomes part of the path, so this reply fits just the
    // retweet of status 777.
    MicroBlogPeer::instance().reply(QStringLiteral("twitter"), QStringLiteral("POST"), QStringLiteral("/1/statuses/retweet/777.xml"),
                                    QStringLiteral("<?xml version=\"1.0\"?><status><id>r1</id><text>RT</text>%1<retweeted_status><id>777</id>"
                                                   "<text>original</text></retweeted_status></status>")
                                        .arg(userXml(QStringLiteral("id-tw"), QStringLiteral("tw"), false)));
    open(a);
    Driver::backupSkip(wizard);
    ASSERT_EQ(wizard->GetActivePageIndex(), Wizard::kPageSummary);
    EXPECT_FALSE(wizard->cbShare->isHidden());
    EXPECT_EQ(wizard->mmComment->toPlainText(), QStringLiteral("Worth a look")); // no community service: no link
    EXPECT_EQ(wizard->mmRecommendation->toPlainText(), QStringLiteral("A journal for your desktop."));
    // The share text joins the comment, a separator line and the recommendation. The note saved on
    // Finish holds the comment alone, as the check on savedNotes shows.
    EXPECT_EQ(wizard->ShareText, QStringLiteral("Worth a look\r\n\r\n# # Retweet Message # #\r\n\r\nA journal for your desktop."));
    Driver::backupFinish(wizard);
    ASSERT_TRUE(pumpUntil([&] { return asked().contains(QStringLiteral("POST /1/statuses/retweet/777.xml")); }))
        << asked().join(u',').toStdString();
    EXPECT_EQ(savedNotes, QStringList{QStringLiteral("Worth a look")});
    EXPECT_FALSE(asked().contains(QStringLiteral("POST /1/statuses/update.xml")));

    // without a status to retweet the same service posts the comment as a status of its own
    close();
    setOption(QStringLiteral("MicroBlog"), QStringLiteral("SharePromotionStatusId1"), QString());
    open(a);
    Driver::backupSkip(wizard);
    // Without a status id the separator and the recommendation drop out and the comment is left by
    // itself.
    EXPECT_EQ(wizard->ShareText, QStringLiteral("Worth a look"));
}

TEST_F(AccountWizardBackup, RefreshingBothListsClosesWithOkOrWithCancel)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled during the followers" : "to the end");
        fresh();
        users(QStringLiteral("/statuses/friends.xml"), {QStringLiteral("u2")});
        users(QStringLiteral("/statuses/followers.xml"), {QStringLiteral("u5"), QStringLiteral("u6")},
              cancel ? QJsonObject{{"delay", 3}} : QJsonObject{});
        statusLists();
        // Not made through open(), as that would enter page 7, which the refresh does not use. The
        // events still have to be taken, or the completions would not reach the wizard.
        wizard = new Wizard();
        Driver::backupTakeEvents(wizard);
        Driver::backupRefreshBoth(wizard, account);
        // 0 for both: the refresh reads the lists in full, without the counts offered on page 7.
        EXPECT_EQ(wizard->FriendLimit, 0);
        EXPECT_EQ(wizard->FollowerLimit, 0);
        EXPECT_EQ(wizard->GetActivePageIndex(), Wizard::kPageProgress);
        // Set up before ShowModal, because that call does not return until the wizard closes. The
        // callback waits until stage 3 has sent its request for the followers and cancels while
        // the delayed answer is pending.
        if (cancel)
            uitest::whenModal([this](QWidget*) {
                pumpUntil([&] { return wizard->Stage == 3 && asked().contains(QStringLiteral("GET /statuses/followers.xml")); });
                Driver::backupCancel(wizard);
            });
        const int result = wizard->ShowModal();
        EXPECT_EQ(result, cancel ? mrCancel : mrOk);
        const QStringList paths = asked();
        EXPECT_TRUE(paths.contains(QStringLiteral("GET /statuses/friends.xml")));
        EXPECT_TRUE(paths.contains(QStringLiteral("GET /statuses/followers.xml")));
        // A refresh ends with the two lists; the message stages belong to the backup chain only.
        EXPECT_FALSE(paths.contains(QStringLiteral("GET /direct_messages.xml")));
        // Holds in both rounds: the people followed were stored before the followers were
        // cancelled, and the cancel does not undo that.
        EXPECT_EQ(friendRows("PQZJMBAF_FOLLOWING"), QStringList{uid(QStringLiteral("u2"))});
        if (!cancel)
            EXPECT_EQ(friendRows("PQZJMBAF_FOLLOWER"), uids({QStringLiteral("u5"), QStringLiteral("u6")}));
        close();
    }
}

} // namespace mbbackup
