// The message side of the notes data over a real note store: pages of messages into the area's
// tables, the rows' retweet texts and pictures, notes built back from rows, deletes by service id or
// key, and the addresses the microblog side gives for the focused post.
#include "common/NoteMessageSupport.h"
#include "core/db/DbTestSupport.h"

#include "core/ui/PvJLibDlg.h"
#include "notes/dmNotes.h"
#include "platform/data/DataCursor.h"

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Stores downloaded messages in a new database, loads them through the notes data module and
// checks the rows, totals, notes and addresses that come back. SetUp signs in, inserts the account
// and then hands the store to the module. The save helper writes to the store alone, so a test
// calls LoadMessages before it looks at a table; SaveMessageRow lists a hand-built note without
// that. Retweet texts and addresses also depend on the MessageServices callbacks, which a test
// sets before it reads them.
constexpr std::int32_t kAccount = 77;
constexpr std::int32_t kHost = 3;

class NoteMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        // The call gives back a text, and an empty one means that the statement ran. ASSERT in
        // SetUp also keeps the test body from running without its account.
        ASSERT_EQ(executeOnFile(file.path(),
                                QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_NAME, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, "
                                               "PQZJMBA_USER_ID, PQZJMBA_USER_NAME) values (?, 'Mine', ?, '', 'u-me', 'me')"),
                                {kAccount, kHost}),
                  QString());
        // The store is held apart from the module, so save goes on using it even when a test gives
        // the module another one.
        store = task->Note();
        notes.NoteStore = store;
    }

    // A downloaded message of the account stored as a note; returns the note with its post keys.
    TPvQjNoteInfoRec save(const QString& serverId, const QString& text, std::uint8_t postType, const QString& sender, int minute,
                          const QString& receiver = {})
    {
        TPvQjNoteInfoRec note = pvtest::downloadedMessage(kAccount, kHost, serverId, text, postType, sender, minute, receiver);
        TPvLkMicroBlogPostRec& post = note.Posts.first();
        // A receiver makes the message an answer, and the post it answers gets an id derived from
        // its own: "s1" answers "r-s1".
        if (!receiver.isEmpty())
            post.ReplyTo.PostId = QStringLiteral("r-") + serverId;
        // Even minutes make favourites, so the caller picks the flag through the time: minute 2
        // gives a favourite, minute 3 does not.
        post.Favourite = minute % 2 == 0;
        std::uint8_t outcome = 0;
        bool newUser = false;
        TPvQjExecResultRec r;
        EXPECT_TRUE(store->SaveMessageAsNote(note, false, outcome, newUser, r)) << r.Message.toStdString();
        return note;
    }

    // Gives a field of all rows in table order. It reads by row index instead of stepping the
    // cursor, as the tests also look at the focused row.
    static QStringList column(pv::DataCursor& c, const QString& field)
    {
        QStringList out;
        const int f = c.fieldIndex(field);
        for (int i = 0; i < c.recordCount(); ++i)
            out << c.valueAt(i, f).toString();
        return out;
    }

    // Members are destroyed in reverse order, so the module, the store and the task go before the
    // database file they work on.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTaskNote> store;
    TdmNotes notes;
};

TEST_F(NoteMessages, LoadsPageByPageKeepsTheFocusAndGivesTotals)
{
    // Minutes 0 to 24 make s24 the newest. 25 messages are one page of 20 and a rest of 5, so the
    // second load meets an incomplete page.
    for (int i = 0; i < 25; ++i)
        save(QStringLiteral("s%1").arg(i), QStringLiteral("friend %1").arg(i), 6, QStringLiteral("bob"), i);
    // The archive counters are read from the store after the saves; the last argument forces this
    // even if a counter row exists. The load below expects a total of 25, more than the 20 rows it
    // brings.
    notes.RefreshPostStatistics(kAccount, 4, true);
    pv::DataCursor& friends = notes.GetMessageDataSet(true, PvMicroBlogListKind::AllFriends);

    // Count 0 takes 20, newest first; the first row is focused after a clearing load.
    int total = -1, loaded = -1;
    // Both results start at -1, so a load that left one of them unset would fail the checks.
    notes.LoadMessages(true, kAccount, 0, 0, 0, total, loaded, true, PvMicroBlogListKind::AllFriends);
    EXPECT_EQ(loaded, 20);
    EXPECT_EQ(total, 25);
    EXPECT_EQ(friends.asString("PQZJMBP_POST_ID"), "s24");
    // Positions count from 0, so this is the fourth newest message, s21. A row in the middle shows
    // a lost focus, which the first row might hide.
    friends.setPosition(3);
    const QString focused = friends.asString("PQZJMBP_POST_ID");

    // Without clear the next page follows and the focus stays where it was.
    notes.LoadMessages(true, kAccount, 0, 0, 0, total, loaded, false, PvMicroBlogListKind::AllFriends);
    // The loaded count is the number of rows now in the table, not of this call: 20 were there and
    // 5 came, which gives 25.
    EXPECT_EQ(loaded, 25);
    EXPECT_EQ(friends.asString("PQZJMBP_POST_ID"), focused);
    const QStringList ids = column(friends, "PQZJMBP_POST_ID");
    // A set drops duplicates, so 25 different ids mean that the second page began at s4, right
    // after s5, and repeated no row.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 25);

    // A clearing load of 5 starts again; other lists and the latest area stay empty.
    notes.LoadMessages(true, kAccount, 0, 5, 0, total, loaded, true, PvMicroBlogListKind::AllFriends);
    EXPECT_EQ(loaded, 5);
    EXPECT_EQ(friends.position(), 0);
    EXPECT_EQ(notes.GetMessageDataSet(true, PvMicroBlogListKind::Replies).recordCount(), 0);
    EXPECT_EQ(notes.GetMessageDataSet(false, PvMicroBlogListKind::AllFriends).recordCount(), 0);
    EXPECT_EQ(friends.asString("DisplayMessageContent"), "friend 24");
    // The display name is preferred to the user name "bob". The message has no sender picture, so
    // the row is flagged to use the default one.
    EXPECT_EQ(friends.asString("SenderDisplay"), "BOB");
    EXPECT_TRUE(friends.asBoolean("SenderUserPictureUseDefault"));

    // A failing store raises, and the table keeps its rows and controls.
    notes.NoteStore = nullptr;
    pv::IntfPtr<IPvQjDBTask> closed = newDBTask();
    // This task never signed in, so its store cannot answer and the load has to throw.
    notes.NoteStore = closed->Note();
    EXPECT_ANY_THROW(notes.LoadMessages(true, kAccount, 0, 0, 0, total, loaded, false, PvMicroBlogListKind::AllFriends));
    EXPECT_EQ(friends.recordCount(), 5);
    // A load that throws must still leave the table's controls enabled; otherwise the views on it
    // would stop following its changes.
    EXPECT_FALSE(friends.controlsDisabled());
}

// Two flags of the service decide the text. SenderInOriginalRetweet picks the message: the note's
// own content if set, else the original headed by its sender's name. CommentOnRetweet puts the
// note's content and a separator line in front of that. With both set, "my comment" therefore
// appears twice.
TEST_F(NoteMessages, RetweetRowsShowTheirTextByTheServiceFlags)
{
    struct Case {
        bool senderInOriginal;
        bool comment;
        QString shown;
    } cases[] = {
        {false, false, "ANN:  the original"},
        {true, false, "my comment"},
        {false, true, "my comment\r\n\r\n# # Retweet Message # #\r\n\r\nANN:  the original"},
        {true, true, "my comment\r\n\r\n# # Retweet Message # #\r\n\r\nmy comment"},
    };
    int key = 0;
    for (const Case& c : cases) {
        // Each case installs its own answer before the row is saved and read, since the row's text
        // depends on these flags.
        notes.MessageServices.AccountService = [&](std::int32_t account, TPvJNoteAccountServiceRec& service) {
            EXPECT_EQ(account, kAccount);
            service.HostId = kHost;
            service.SenderInOriginalRetweet = c.senderInOriginal;
            service.CommentOnRetweet = c.comment;
            return true;
        };
        TPvQjNoteInfoRec note;
        note.Id = 5;
        note.Content = QStringLiteral("my comment");
        TPvLkMicroBlogPostRec post;
        // Each case takes its own post key, 1 to 4, so the rows stay apart and locate finds the
        // one just saved.
        post.PostId = ++key;
        post.AccountId = kAccount;
        post.Sender.Id = kAccount;
        post.Sender.Username = QStringLiteral("me");
        post.Sender.Picture = QByteArray("picture bytes");
        post.Retweet.Content = QStringLiteral("the original");
        post.Retweet.Sender.DisplayName = QStringLiteral("ANN");
        note.Posts.append(post);
        notes.SaveMessageRow(note);
        pv::DataCursor& rows = *notes.cdsMicroBlogPost;
        // locate also moves the cursor, and the reads below take their values from that row.
        ASSERT_TRUE(rows.locate("PQZJMBP_ID", pv::DataValue(key)));
        EXPECT_EQ(rows.asString("DisplayMessageContent"), c.shown);
        EXPECT_TRUE(rows.asBoolean("PQZJN_OWN_NOTE"));
        EXPECT_FALSE(rows.asBoolean("SenderUserPictureUseDefault"));
        EXPECT_EQ(rows.asBytes("SenderUserPicture"), QByteArray("picture bytes"));
        // The author of the original has no picture here, so the row uses the default for that
        // side while it shows the sender's own bytes. The two flags are independent.
        EXPECT_TRUE(rows.asBoolean("RTSenderUserPictureUseDefault"));
    }
    // Saving the same post again changes its row instead of adding one.
    EXPECT_EQ(notes.cdsMicroBlogPost->recordCount(), 4);
}

// The flag after the note argument chooses the source: false builds the note from the fields of
// the listed row, true reads the whole note from the store. Either way the message is looked up by
// its key in the named list.
TEST_F(NoteMessages, ANoteIsBuiltBackFromItsRowOrReadWhole)
{
    // Type 3 goes to the replies list. Minute 2 makes it a favourite and the receiver gives it the
    // answered post "r-s1"; both are checked in the note built back.
    const TPvQjNoteInfoRec reply = save(QStringLiteral("s1"), QStringLiteral("answer"), 3, QStringLiteral("bob"), 2, QStringLiteral("me"));
    notes.MessageServices.AccountService = [](std::int32_t, TPvJNoteAccountServiceRec& service) {
        service.HostId = kHost;
        return true;
    };
    int total = 0, loaded = 0;
    notes.LoadMessages(true, kAccount, 0, 0, 0, total, loaded, true, PvMicroBlogListKind::Replies);
    ASSERT_EQ(loaded, 1);
    // The clearing load focuses the first row, here the single one, so the key can be read without
    // a search.
    const std::int32_t key = std::int32_t(notes.GetMessageDataSet(true, PvMicroBlogListKind::Replies).asInteger("PQZJMBP_ID"));

    TPvQjNoteInfoRec built;
    notes.GetNoteOfMessage(true, key, built, false, PvMicroBlogListKind::Replies);
    EXPECT_EQ(built.Id, reply.Id);
    EXPECT_EQ(built.Content, "answer");
    ASSERT_EQ(built.Posts.size(), 1);
    const TPvLkMicroBlogPostRec& post = built.Posts.first();
    EXPECT_EQ(post.PostId, key);
    EXPECT_EQ(post.ServerPostId, "s1");
    EXPECT_EQ(post.AccountId, kAccount);
    EXPECT_EQ(post.HostId, kHost);
    EXPECT_EQ(post.Sender.Username, "bob");
    EXPECT_EQ(post.Sender.DisplayName, "BOB");
    EXPECT_TRUE(post.Sender.Picture.isEmpty()); // the default picture is not the sender's
    EXPECT_EQ(post.ReplyTo.Username, "me");
    EXPECT_EQ(post.ReplyTo.PostId, "r-s1");
    EXPECT_EQ(post.PostType, 3);
    EXPECT_TRUE(post.Favourite);
    EXPECT_EQ(post.PostHTMLContent, "<p>answer</p>");
    EXPECT_EQ(post.Source.Name, "web");

    TPvQjNoteInfoRec whole;
    notes.GetNoteOfMessage(true, key, whole, true, PvMicroBlogListKind::Replies);
    EXPECT_EQ(whole.Id, reply.Id);
    EXPECT_FALSE(whole.Posts.isEmpty());

    // A key not listed changes nothing.
    TPvQjNoteInfoRec untouched;
    // The marker text shows whether the call touches its output: a record that was cleared or
    // partly filled would lose it or gain a post.
    untouched.Content = QStringLiteral("keep");
    notes.GetNoteOfMessage(true, key + 100, untouched, false, PvMicroBlogListKind::Replies);
    // The key is right but the list is not: the reply stands in Replies alone, and the search does
    // not go on to other lists.
    notes.GetNoteOfMessage(true, key, untouched, false, PvMicroBlogListKind::AllFriends);
    EXPECT_EQ(untouched.Content, "keep");
    EXPECT_TRUE(untouched.Posts.isEmpty());
}

TEST_F(NoteMessages, DeletesTakeTheFirstListHoldingTheMessageAndTheTimelineOnlyByServiceId)
{
    save(QStringLiteral("m1"), QStringLiteral("mine"), 2, QStringLiteral("me"), 1);
    save(QStringLiteral("f1"), QStringLiteral("friend"), 6, QStringLiteral("bob"), 2);
    save(QStringLiteral("f2"), QStringLiteral("friend two"), 6, QStringLiteral("bob"), 3);
    int total = 0, loaded = 0;
    // The timeline takes all three messages and the other two lists take one kind each, so each
    // message is listed twice. That makes it visible which copies a delete removes.
    for (const int kind : {PvMicroBlogListKind::MyMessages, PvMicroBlogListKind::AllFriends, PvMicroBlogListKind::Timeline})
        notes.LoadMessages(true, kAccount, 0, 0, 0, total, loaded, true, kind);
    // Sorted, so the checks compare which messages are left and not their row order.
    auto ids = [&](int kind) {
        QStringList out = column(notes.GetMessageDataSet(true, kind), "PQZJMBP_POST_ID");
        out.sort();
        return out;
    };
    EXPECT_EQ(ids(PvMicroBlogListKind::Timeline), (QStringList{"f1", "f2", "m1"}));

    // By service id and account the message leaves both its own list and the timeline.
    notes.DeleteMessageRow(true, QStringLiteral("m1"), kAccount);
    EXPECT_TRUE(ids(PvMicroBlogListKind::MyMessages).isEmpty());
    EXPECT_EQ(ids(PvMicroBlogListKind::AllFriends), (QStringList{"f1", "f2"}));
    EXPECT_EQ(ids(PvMicroBlogListKind::Timeline), (QStringList{"f1", "f2"}));
    // Another account's message of the same service id is not this one.
    notes.DeleteMessageRow(true, QStringLiteral("f1"), kAccount + 1);
    EXPECT_EQ(ids(PvMicroBlogListKind::AllFriends), (QStringList{"f1", "f2"}));

    pv::DataCursor& friends = notes.GetMessageDataSet(true, PvMicroBlogListKind::AllFriends);
    ASSERT_TRUE(friends.locate("PQZJMBP_POST_ID", pv::DataValue(QStringLiteral("f2"))));
    // By key the row leaves the friends list, but f2 stays in the timeline. Code that needs it
    // gone from there as well has to delete by service id.
    notes.DeleteMessageRowById(std::int32_t(friends.asInteger("PQZJMBP_ID")), true);
    EXPECT_EQ(ids(PvMicroBlogListKind::AllFriends), QStringList{"f1"});
    EXPECT_EQ(ids(PvMicroBlogListKind::Timeline), (QStringList{"f1", "f2"}));
    // The latest area is another set of tables.
    notes.DeleteMessageRow(false, QStringLiteral("f1"), kAccount);
    EXPECT_EQ(ids(PvMicroBlogListKind::AllFriends), QStringList{"f1"});
}

// The callbacks note down each question they get, so the test checks the addresses and also when
// the service is asked at all. AccountService turns account 77 into host 3, and the address
// callbacks receive the host, not the account.
TEST_F(NoteMessages, AddressesOfTheFocusedPostComeFromTheServiceSide)
{
    QStringList asked;
    notes.MessageServices.AccountService = [](std::int32_t, TPvJNoteAccountServiceRec& service) {
        service.HostId = kHost;
        return true;
    };
    notes.MessageServices.UserHomepage = [&](std::int32_t host, const QString& userId, const QString& display, const QString& user) {
        asked << QStringLiteral("home %1 %2 %3 %4").arg(host).arg(userId, display, user);
        return QStringLiteral("https://example.test/") + user;
    };
    notes.MessageServices.StatusPermalink = [&](std::int32_t host, const QString& userId, const QString& postId, const QString& display,
                                                 const QString& user) {
        asked << QStringLiteral("status %1 %2 %3 %4 %5").arg(host).arg(userId, postId, display, user);
        return QStringLiteral("https://example.test/%1/%2").arg(user, postId);
    };
    int total = 0, loaded = 0;
    // Nothing was saved, so the list starts empty and the row added below is the focused one.
    notes.LoadMessages(true, kAccount, 0, 0, 0, total, loaded, true, PvMicroBlogListKind::AllFriends);

    TPvQjNoteInfoRec note;
    note.Id = 9;
    note.Content = QStringLiteral("hello");
    TPvLkMicroBlogPostRec post;
    post.PostId = 1;
    post.ServerPostId = QStringLiteral("p1");
    post.AccountId = kAccount;
    post.Sender.UserId = QStringLiteral("u-bob");
    post.Sender.Username = QStringLiteral("bob");
    post.Sender.DisplayName = QStringLiteral("Bob");
    note.Posts.append(post);
    // The post has a sender but no receiver, which gives one side with an address and one without.
    notes.SaveMessageRow(note);

    QString url;
    notes.GetFocusedStatusPermalink(url);
    EXPECT_EQ(url, "https://example.test/bob/p1");
    notes.GetFocusedSenderHomepage(url);
    EXPECT_EQ(url, "https://example.test/bob");
    // No receiver name: no address and no question.
    asked.clear();
    notes.GetFocusedReceiverHomepage(url);
    EXPECT_TRUE(url.isEmpty());
    EXPECT_EQ(notes.GetFocusedPostNoteId(), 9);
    // The row's own address fields ask the service too.
    EXPECT_EQ(notes.cdsMicroBlogPost->asString("SenderURL"), "https://example.test/bob");
    EXPECT_TRUE(notes.cdsMicroBlogPost->asString("ReceiverURL").isEmpty());
    // One question in all: reading SenderURL asks for bob's page, while the receiver call and the
    // ReceiverURL field return an empty text without asking.
    EXPECT_EQ(asked, QStringList{"home 3 u-bob Bob bob"});
    // Here the ids and names come from the arguments and not from the focused row, which is still
    // bob's p1; the address is built from "x" and "p9".
    notes.GetStatusPermalink(kAccount, "u-x", "p9", "X", "x", url);
    EXPECT_EQ(url, "https://example.test/x/p9");
}

} // namespace
