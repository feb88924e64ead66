// The note store: notes with tags, the note lists, and downloaded messages stored as notes (merge,
// new users, latest and archive pages, totals).
#include "common/NoteMessageSupport.h"
#include "core/db/DbTestSupport.h"

#include <QThread>
#include <array>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// SetUp inserts the one account row under these two numbers, and message, page and the totals
// query use them again. A different id in one of those places would leave the lists empty, because
// the messages would belong to an account that has no row here.
constexpr std::int32_t kAccount = 7001;
constexpr std::int32_t kHost = 3;

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// TempDatabase, task and sign-in. Tests act through store and check through exec and rowsOf, which
// work on the file directly, so a mistake in the store's reading code cannot hide one in its
// writing code.
class NoteStore : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
    // store after a failed sign-in.
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        // The user name 'me' is the sender the tests pass for the account's own messages. Merging,
        // the "mine" list and the totals depend on telling this user from others such as "bob".
        exec(QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_NAME, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, "
                            "PQZJMBA_USER_ID, PQZJMBA_USER_NAME) values (?, 'Mine', ?, '', 'u-me', 'me')"),
             {kAccount, kHost});
        store = task->Note();
    }

    // An empty result string means that the statement succeeded. ASSERT_EQ needs a function
    // returning void, and on failure it leaves this helper only: the calling test is marked as
    // failed but keeps running.
    void exec(const QString& sql, const QVariantList& params = {}) { ASSERT_EQ(executeOnFile(file.path(), sql, params), QString()); }
    // With plan set, the result is the access plan of the query instead of its rows; the tag test
    // uses this to see which index is chosen.
    QStringList rowsOf(const QString& sql, bool plan = false) { return queryRowsOfFile(file.path(), sql, plan); }

    // Stores a note and returns its id. It also checks that AddNote writes the same id into the
    // caller's record. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value, so a refused note still reaches the caller, which sees the returned id.
    std::int32_t addNote(const QString& content, std::uint8_t priority = 0, const QStringList& tags = {})
    {
        TPvQjNoteInfoRec note;
        note.Content = content;
        note.Priority = priority;
        for (const QString& t : tags)
            note.Tags.append(TPvLkTagInfoRec{t, 15});
        TPvQjExecResultRec r;
        const std::int32_t id = store->AddNote(note, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        EXPECT_EQ(note.Id, id);
        return id;
    }

    // The order of the rows is kept, so comparing the result with a list checks the sorting as
    // well as the selection.
    static QStringList contents(const TPvQjNoteRowArray& rows)
    {
        QStringList out;
        for (const TPvQjNoteRowRec& row : rows)
            out << row.Content;
        return out;
    }

    // A downloaded message of the account; sender "me" is the account itself.
    static TPvQjNoteInfoRec message(const QString& serverId, const QString& text, std::uint8_t postType, const QString& sender,
                                    int minute, const QString& receiver = {})
    {
        return pvtest::downloadedMessage(kAccount, kHost, serverId, text, postType, sender, minute, receiver);
    }

    // Runs SaveMessageAsNote and returns whether a message was stored. The note is taken by value:
    // the id that the store writes goes into this copy and reaches the caller through noteId only,
    // which lets a test compare the loaded data with its untouched original. The pointers are
    // optional, and a null one is skipped.
    bool save(TPvQjNoteInfoRec note, bool merge, std::uint8_t* outcome = nullptr, bool* newUser = nullptr, std::int32_t* noteId = nullptr)
    {
        TPvQjExecResultRec r;
        std::uint8_t o = 0;
        bool n = false;
        const bool stored = store->SaveMessageAsNote(note, merge, o, n, r);
        // False from the store with Failed unset is a valid result: a message that is stored
        // already comes back that way. Saves that should fail with a reason therefore call the
        // store directly instead of using this helper.
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        if (outcome)
            *outcome = o;
        if (newUser)
            *newUser = n;
        if (noteId)
            *noteId = note.Id;
        return stored;
    }

    // Loads one page and reduces it to the server ids of the notes' first posts, in list order.
    // With archive false the page holds what was stored since the sign-in, with true the earlier
    // messages too. A note without posts would show up as an empty id instead of stopping the
    // test, because value(0) falls back to a default post.
    QStringList page(bool archive, int listKind, int count, int offset, int option = 0, std::int32_t userId = 0)
    {
        TPvLkNoteDataController c;
        TPvQjExecResultRec r;
        store->LoadPosts(archive, kAccount, listKind, c, option, count, offset, userId, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        QStringList out;
        for (const TPvQjNoteInfoRec& n : c.Notes)
            out << n.Posts.value(0).ServerPostId;
        return out;
    }

    // Members are destroyed in reverse order of declaration, so store and task let go of their
    // interfaces before the temporary database goes away. Keep file first.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    pv::IntfPtr<IPvQjDBTaskNote> store;
    TPvQjDBAuthenticateToken token;
};

// The first half stores texts that are easily damaged on the way and reads them back; the second
// half shows that a refused note leaves no rows behind, and which calls treat an unknown id as a
// failure.
TEST_F(NoteStore, ContentIsKeptExactlyAndBadNotesAreRefusedWithTheirReason)
{
    // The emoji takes four bytes in UTF-8 and two units in a QString, the third text holds control
    // characters, and the last is 1024 * 1024 + 1 = 1,048,577 characters long, with a different
    // final character so that a cut at the end is noticed.
    const QString texts[] = {
        QStringLiteral("plain"),
        QString::fromUtf8("emoji \xF0\x9F\x98\x80 and \xE4\xB8\xAD\xE6\x96\x87"),
        QStringLiteral("controls \x01\x02\t\r\n\x1b end"),
        QString(1024 * 1024, QLatin1Char('x')) + QStringLiteral("!"),
    };
    for (const QString& text : texts) {
        const std::int32_t id = addNote(text);
        ASSERT_GT(id, 0);
        TPvLkNoteDataController c;
        TPvQjExecResultRec r;
        ASSERT_TRUE(store->GetNote(id, c, r)) << r.Message.toStdString();
        ASSERT_EQ(c.Notes.size(), 1);
        // Compared inside EXPECT_TRUE, with 40 characters as the message, so a mismatch in the
        // long text does not print a million characters, as EXPECT_EQ would.
        EXPECT_TRUE(c.Notes[0].Content == text) << text.left(40).toStdString();
        EXPECT_TRUE(c.Notes[0].OwnNote);
        EXPECT_GT(c.Notes[0].DateTimeModified, 40000.0);
    }

    // The reason is a piece of the expected message, not the whole text, since the check below
    // uses contains.
    struct Bad {
        const char* what;
        QString content;
        QStringList tags;
        const char* reason;
    };
    // White space alone, line breaks included, counts as empty for both content and tag names. The
    // long tag has 51 characters, one more than the limit of 50, and the tag cases have valid
    // content so that the tag is what gets refused.
    const Bad bad[] = {
        {"blank content", QStringLiteral("  \n "), {}, "Please enter your note content."},
        {"51-character tag", QStringLiteral("x"), {QString(51, QLatin1Char('t'))}, "longer than 50 characters"},
        {"blank tag", QStringLiteral("x"), {QStringLiteral("  ")}, "A tag needs a name."},
    };
    // The four texts above are stored already, so the count is compared with its value before the
    // loop and not with zero.
    const QStringList before = rowsOf(QStringLiteral("select count(*) from PV_QZJ_NOTE"));
    for (const Bad& b : bad) {
        TPvQjNoteInfoRec note;
        note.Content = b.content;
        for (const QString& t : b.tags)
            note.Tags.append(TPvLkTagInfoRec{t, 15});
        TPvQjExecResultRec r;
        EXPECT_EQ(store->AddNote(note, r), 0) << b.what;
        EXPECT_TRUE(r.Failed) << b.what;
        EXPECT_TRUE(r.Message.contains(QLatin1String(b.reason))) << b.what << ": " << r.Message.toStdString();
    }
    EXPECT_EQ(rowsOf(QStringLiteral("select count(*) from PV_QZJ_NOTE")), before);
    // None of the notes stored in this test has a tag, so a row here could only come from a
    // refused note whose tag was registered before the refusal.
    EXPECT_EQ(rowsOf(QStringLiteral("select count(*) from PV_QZJ_NOTE_TAG_LOOKUP")), QStringList{QStringLiteral("0")});

    // An unknown id opens nothing and changes nothing.
    TPvLkNoteDataController c;
    TPvQjExecResultRec r;
    EXPECT_FALSE(store->GetNote(999999, c, r));
    EXPECT_FALSE(r.Failed);
    EXPECT_TRUE(c.Notes.isEmpty());
    // The calls differ on an unknown id: GetNote returns false without setting Failed, while
    // DeleteNote and UpdateNote return false and set it. The ghost note has valid content, so its
    // refusal is due to the id.
    EXPECT_FALSE(store->DeleteNote(999999, r));
    EXPECT_TRUE(r.Failed);
    TPvQjNoteInfoRec ghost;
    ghost.Id = 999999;
    ghost.Content = QStringLiteral("x");
    EXPECT_FALSE(store->UpdateNote(ghost, r));
    EXPECT_TRUE(r.Failed);
}

// Follows a tag from being registered, through use on a note under other spellings, to its
// removal. The counts build on one another, so a step added in between changes the numbers
// expected later.
TEST_F(NoteStore, TagsAreFiftyWideAndKnownWithoutRegardToCase)
{
    TPvQjExecResultRec r;
    // Exactly at the limit: 50 characters are accepted, and the call with one more "w" is refused.
    const QString fifty(50, QLatin1Char('w'));
    ASSERT_TRUE(store->AddTag(QStringLiteral("  Travel "), r)) << r.Message.toStdString();
    ASSERT_TRUE(store->AddTag(fifty, r)) << r.Message.toStdString();
    EXPECT_FALSE(store->AddTag(fifty + QStringLiteral("w"), r));
    EXPECT_TRUE(r.Message.contains(QLatin1String("longer than 50"))) << r.Message.toStdString();
    ASSERT_TRUE(store->AddTag(QStringLiteral("TRAVEL"), r)); // known already: nothing added
    EXPECT_FALSE(store->AddTag(QString(), r));
    EXPECT_TRUE(r.Failed);

    TPvLkTagInfoArray tags;
    store->GetTags(tags, r);
    // Three calls succeeded but two tags exist, because "TRAVEL" matched the stored "Travel". The
    // blanks around the first name were removed before it was stored.
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[0].Name, QStringLiteral("Travel"));
    EXPECT_EQ(tags[0].TagType, 15);
    EXPECT_EQ(tags[1].Name, fifty);

    // A note's tag in another case takes the known spelling; the same tag twice is kept once.
    const std::int32_t id = addNote(QStringLiteral("trip"), 0, {QStringLiteral("travel"), QStringLiteral("TRAVEL"), QStringLiteral("Food")});
    TPvLkNoteDataController c;
    ASSERT_TRUE(store->GetNote(id, c, r));
    // Three names were sent: "travel" and "TRAVEL" both resolve to the known "Travel", and "Food"
    // is new. That leaves two tags in the order they were sent, and the list of known tags grows
    // from 2 to 3.
    ASSERT_EQ(c.Notes[0].Tags.size(), 2);
    EXPECT_EQ(c.Notes[0].Tags[0].Name, QStringLiteral("Travel"));
    EXPECT_EQ(c.Notes[0].Tags[1].Name, QStringLiteral("Food"));
    store->GetTags(tags, r);
    EXPECT_EQ(tags.size(), 3);

    // A drop adds the tag once and hands back the changed note.
    TPvQjNoteInfoRec changed;
    ASSERT_TRUE(store->ChangeNoteTag(id, QStringLiteral("food"), changed, 0, r)) << r.Message.toStdString();
    // The note has "Food" already, so dropping "food" succeeds without adding anything. The
    // 50-character tag is the third.
    EXPECT_EQ(changed.Tags.size(), 2);
    ASSERT_TRUE(store->ChangeNoteTag(id, fifty, changed, 0, r));
    EXPECT_EQ(changed.Tags.size(), 3);
    EXPECT_EQ(changed.Content, QStringLiteral("trip"));
    EXPECT_FALSE(store->ChangeNoteTag(999999, QStringLiteral("Food"), changed, 0, r));

    // Deleting takes the tag off every note; an unknown tag is refused with the reason.
    ASSERT_TRUE(store->DeleteTag(QStringLiteral("TRAVEL"), r)) << r.Message.toStdString();
    ASSERT_TRUE(store->GetNote(id, c, r));
    // Of the three tags, "Food" and the 50-character one remain. A second delete finds no tag to
    // remove, even in the original spelling, and its message names the tag.
    EXPECT_EQ(c.Notes[0].Tags.size(), 2);
    EXPECT_FALSE(store->DeleteTag(QStringLiteral("Travel"), r));
    EXPECT_TRUE(r.Message.contains(QLatin1String("Travel"))) << r.Message.toStdString();

    // The notes of a tag are read through the tag-name index.
    const QStringList plan = rowsOf(QStringLiteral("select PQZJNT_PQZJN_ID from PV_QZJ_NOTE_TAG where PQZJNT_TAG_NAME collate UNICODE_ENUS_CI = ?"), true);
    EXPECT_TRUE(plan.value(0).contains(QLatin1String("IX_PQZJNT_TAG_NAME"))) << plan.value(0).toStdString();
}

// Three notes are arranged so that every list picks a different set: A has priority 1 and the tag
// Work, B has priority 0, two tags and a published message, C has priority 1 and no tags. Bob's
// message D must stay out of every list.
TEST_F(NoteStore, NoteListsByKind)
{
    const std::int32_t a = addNote(QStringLiteral("A"), 1, {QStringLiteral("Work")});
    const std::int32_t b = addNote(QStringLiteral("B"), 0, {QStringLiteral("work"), QStringLiteral("Home")});
    addNote(QStringLiteral("C"), 1);
    // B becomes published: a message of the account joined to it.
    std::uint8_t outcome = 0;
    ASSERT_TRUE(save(message(QStringLiteral("s1"), QStringLiteral("B"), 2, QStringLiteral("me"), 1), true, &outcome));
    EXPECT_EQ(outcome, PvNoteSaveOutcome::Merged);
    // A downloaded message of somebody else is no note of the user's.
    ASSERT_TRUE(save(message(QStringLiteral("s2"), QStringLiteral("D"), 6, QStringLiteral("bob"), 2), true));
    // Editing A brings it to the top.
    TPvQjNoteInfoRec edited;
    // The record starts empty, so priority and tag are filled in again along with the new text;
    // the lists below expect A2 under priority 1 and under Work.
    edited.Id = a;
    edited.Content = QStringLiteral("A2");
    edited.Priority = 1;
    edited.Tags.append(TPvLkTagInfoRec{QStringLiteral("Work"), 15});
    TPvQjExecResultRec r;
    // Keeps the time of the edit apart from the times of the notes added just before. With equal
    // times, nothing would settle that A2 comes ahead of C.
    QThread::msleep(5);
    ASSERT_TRUE(store->UpdateNote(edited, r)) << r.Message.toStdString();

    TPvQjNoteRowArray rows;
    store->LoadAllNotes(rows, r);
    // The note edited last comes first. B stays below C although its message was joined after C
    // was added, so a merge does not count as an edit for this order.
    EXPECT_EQ(contents(rows), (QStringList{QStringLiteral("A2"), QStringLiteral("C"), QStringLiteral("B")}));
    store->LoadNotesByPriority(1, rows, r);
    EXPECT_EQ(contents(rows), (QStringList{QStringLiteral("A2"), QStringLiteral("C")}));
    store->LoadNotesByTag(QStringLiteral("WORK"), rows, r);
    EXPECT_EQ(contents(rows), (QStringList{QStringLiteral("A2"), QStringLiteral("B")}));
    // An empty tag name asks for the notes without tags. D has none either, but it is not the
    // user's own note, so C alone is expected.
    store->LoadNotesByTag(QString(), rows, r);
    EXPECT_EQ(contents(rows), QStringList{QStringLiteral("C")});
    store->LoadNotesByPublished(true, rows, r);
    EXPECT_EQ(contents(rows), QStringList{QStringLiteral("B")});
    store->LoadNotesByPublished(false, rows, r);
    EXPECT_EQ(contents(rows), (QStringList{QStringLiteral("A2"), QStringLiteral("C")}));
    EXPECT_FALSE(r.Failed);

    // The search ignores letter case, "a2" finding "A2", and returns the number of hits along with
    // the rows.
    TPvJNoteSearchInfoRec search{QStringLiteral("a2")};
    EXPECT_EQ(store->Search(search, rows, r), 1);
    EXPECT_EQ(rows.value(0).Id, a);

    // Deleting a note takes its tags and posts with it.
    ASSERT_TRUE(store->DeleteNote(b, r)) << r.Message.toStdString();
    EXPECT_EQ(rowsOf(QStringLiteral("select count(*) from PV_QZJ_NOTE_TAG where PQZJNT_PQZJN_ID = %1").arg(b)), QStringList{QStringLiteral("0")});
    EXPECT_EQ(rowsOf(QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_POST_ID = 's1'")), QStringList{QStringLiteral("0")});
}

// The cases run in order on one database, and each depends on what the earlier ones stored, so
// they cannot be reordered or run alone.
TEST_F(NoteStore, DownloadedMessagesMergeOnlyWithTheOptionAndKnowTheirNewUsers)
{
    const std::int32_t own = addNote(QStringLiteral("Hello world"));
    // The field stored is the return value of the save, and joinsOwn tells whether the message
    // ended up on the note written at the start instead of on one of its own.
    struct Case {
        const char* what;
        QString id;
        QString text;
        QString sender;
        bool merge;
        bool stored;
        std::uint8_t outcome;
        bool newUser;
        bool joinsOwn;
    };
    // With merging off, m1 gets its own note and "me" becomes a known user. m2 joins the user's
    // note, which had no post until then; m3 has the same text but finds that note taken and gets
    // a new one. Bob is new with m4, the repeated m4 is not stored, and with m5 bob is known.
    const Case cases[] = {
        {"own message, merge off", QStringLiteral("m1"), QStringLiteral("Hello world"), QStringLiteral("me"), false, true, PvNoteSaveOutcome::NewNote,
         true, false},
        {"own message, merge on", QStringLiteral("m2"), QStringLiteral("Hello world"), QStringLiteral("me"), true, true, PvNoteSaveOutcome::Merged,
         false, true},
        {"the note has a post of the account now", QStringLiteral("m3"), QStringLiteral("Hello world"), QStringLiteral("me"), true, true,
         PvNoteSaveOutcome::NewNote, false, false},
        {"other sender, same text", QStringLiteral("m4"), QStringLiteral("Hello WORLD"), QStringLiteral("bob"), true, true,
         PvNoteSaveOutcome::NewNote, true, false},
        {"stored already", QStringLiteral("m4"), QStringLiteral("Hello WORLD"), QStringLiteral("bob"), true, false,
         PvNoteSaveOutcome::AlreadyStored, false, false},
        {"known sender", QStringLiteral("m5"), QStringLiteral("again"), QStringLiteral("bob"), true, true, PvNoteSaveOutcome::NewNote, false, false},
    };
    for (const Case& c : cases) {
        std::uint8_t outcome = 99;
        bool newUser = true;
        std::int32_t noteId = 0;
        EXPECT_EQ(save(message(c.id, c.text, 2, c.sender, 1), c.merge, &outcome, &newUser, &noteId), c.stored) << c.what;
        EXPECT_EQ(outcome, c.outcome) << c.what;
        EXPECT_EQ(newUser, c.newUser) << c.what;
        EXPECT_EQ(noteId == own, c.joinsOwn) << c.what;
    }
    // Six saves, one of them a repeat of m4, leave five posts. The merged m2 counts too, because
    // merging saves on notes, not on posts.
    EXPECT_EQ(rowsOf(QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_POST")), QStringList{QStringLiteral("5")});

    // A message without id is refused with the reason.
    TPvQjNoteInfoRec noId = message(QStringLiteral("  "), QStringLiteral("x"), 2, QStringLiteral("me"), 1);
    std::uint8_t outcome = 0;
    bool newUser = false;
    TPvQjExecResultRec r;
    // Called directly because save expects Failed to be unset. An id of two blanks counts as no
    // id.
    EXPECT_FALSE(store->SaveMessageAsNote(noId, true, outcome, newUser, r));
    EXPECT_TRUE(r.Failed);
}

// Fills the sides of a post with values that differ from one another, so that a column read into
// the wrong field is noticed, and then reaches the same post by note id and by post id.
TEST_F(NoteStore, PostsComeBackWithTheirNoteSidesAndRetweet)
{
    TPvQjNoteInfoRec note = message(QStringLiteral("rt1"), QStringLiteral("look"), 7, QStringLiteral("bob"), 5, QStringLiteral("carol"));
    // A reference into note. Since save works on a copy, post still holds exactly what was sent
    // when the loaded values are compared with it.
    TPvLkMicroBlogPostRec& post = note.Posts[0];
    post.ReplyTo.UserId = QStringLiteral("u-carol");
    post.ReplyTo.PostId = QStringLiteral("p-9");
    post.Favourite = true;
    post.PostStatus = 2;
    // The length is given because the data contains a zero byte: without it the array would end
    // after the first 4 of its 9 bytes, and the test would not show whether pictures survive such
    // a byte.
    post.Sender.Picture = QByteArray("\x89PNG\0data", 9);
    post.Source.URL = QStringLiteral("http://example.org/app");
    post.Retweet.PostId = QStringLiteral("orig-1");
    post.Retweet.Content = QStringLiteral("original text");
    post.Retweet.Sender.UserId = QStringLiteral("u-dave");
    post.Retweet.Sender.Username = QStringLiteral("dave");
    post.Retweet.Source.Name = QStringLiteral("phone");
    std::int32_t noteId = 0;
    ASSERT_TRUE(save(note, true, nullptr, nullptr, &noteId));

    TPvLkNoteDataController c;
    TPvQjExecResultRec r;
    ASSERT_TRUE(store->GetNote(noteId, c, r)) << r.Message.toStdString();
    ASSERT_EQ(c.Notes[0].Posts.size(), 1);
    // A copy, because c is filled again by GetNoteOfPost and GetNote while got is still needed.
    const TPvLkMicroBlogPostRec got = c.Notes[0].Posts[0];
    EXPECT_FALSE(c.Notes[0].OwnNote);
    EXPECT_EQ(got.ServerPostId, QStringLiteral("rt1"));
    EXPECT_EQ(got.NoteId, noteId);
    EXPECT_EQ(got.AccountId, kAccount);
    EXPECT_EQ(got.HostId, kHost);
    EXPECT_EQ(got.PostType, 7);
    EXPECT_EQ(got.Sender.Username, QStringLiteral("bob"));
    EXPECT_EQ(got.Sender.DisplayName, QStringLiteral("BOB"));
    EXPECT_EQ(got.Sender.Picture, post.Sender.Picture);
    EXPECT_EQ(got.Receiver.Username, QStringLiteral("carol"));
    EXPECT_EQ(got.ReplyTo.UserId, QStringLiteral("u-carol"));
    EXPECT_EQ(got.ReplyTo.PostId, QStringLiteral("p-9"));
    EXPECT_TRUE(got.Favourite);
    EXPECT_EQ(got.PostStatus, 2);
    // The time is a floating-point number that need not survive storage bit for bit, hence the
    // small tolerance.
    EXPECT_NEAR(got.PostDateTime, post.PostDateTime, 1e-6);
    EXPECT_EQ(got.Source.Name, QStringLiteral("web"));
    EXPECT_EQ(got.Source.URL, QStringLiteral("http://example.org/app"));
    EXPECT_EQ(got.PostHTMLContent, QStringLiteral("<p>look</p>"));
    EXPECT_EQ(got.Retweet.PostId, QStringLiteral("orig-1"));
    EXPECT_EQ(got.Retweet.Content, QStringLiteral("original text"));
    EXPECT_EQ(got.Retweet.Sender.Username, QStringLiteral("dave"));
    EXPECT_EQ(got.Retweet.Source.Name, QStringLiteral("phone"));

    TPvLkMicroBlogPostRec byId;
    // GetPost and GetNoteOfPost take the number the database gave the post, not the id from the
    // server, which is why PostId is read from the loaded post first.
    ASSERT_TRUE(store->GetPost(got.PostId, byId, r));
    EXPECT_EQ(byId.ServerPostId, QStringLiteral("rt1"));
    EXPECT_FALSE(store->GetPost(999999, byId, r));
    ASSERT_TRUE(store->GetNoteOfPost(got.PostId, c, r));
    EXPECT_EQ(c.Notes[0].Id, noteId);
    EXPECT_FALSE(store->GetNoteOfPost(999999, c, r));
    ASSERT_TRUE(store->UpdateNoteContent(noteId, QStringLiteral("edited"), r));
    ASSERT_TRUE(store->GetNote(noteId, c, r));
    EXPECT_EQ(c.Notes[0].Content, QStringLiteral("edited"));
}

TEST_F(NoteStore, PagesOfListKindsLatestAndArchiveWithTheirTotals)
{
    // Before this sign-in: two messages of an earlier session.
    ASSERT_TRUE(save(message(QStringLiteral("old1"), QStringLiteral("o1"), 6, QStringLiteral("bob"), 1), true));
    ASSERT_TRUE(save(message(QStringLiteral("old2"), QStringLiteral("o2"), 2, QStringLiteral("me"), 2), true));
    // Signing in again on the same file starts a new session, which turns the two messages above
    // into earlier ones. The store has to be fetched again from the new task; the old pointer
    // would still belong to the first session.
    task = newDBTask();
    ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
    store = task->Note();
    EXPECT_TRUE(page(false, 5, 20, 0).isEmpty()); // nothing stored since this sign-in

    // Types: 6, 8 friends; 3, 7, 9, 10 replies; 4 direct; 2 mine.
    const std::pair<const char*, int> posts[] = {{"f1", 6}, {"r1", 3}, {"d1", 4}, {"m1", 2}, {"f2", 8}, {"r2", 10}, {"f3", 6}};
    int minute = 10;
    // The minutes run from 11 for f1 to 17 for f3, later than those of old1 and old2. Newest
    // first, the archive is therefore f3, r2, f2, m1, d1, r1, f1, old2, old1, and the pages below
    // are cut from this row.
    for (const auto& [id, type] : posts)
        ASSERT_TRUE(save(message(QString::fromLatin1(id), QString::fromLatin1(id), type, type == 2 ? QStringLiteral("me") : QStringLiteral("bob"),
                                 ++minute, type == 4 ? QStringLiteral("me") : QString()),
                         true));

    EXPECT_EQ(page(false, 1, 20, 0), (QStringList{QStringLiteral("f3"), QStringLiteral("f2"), QStringLiteral("f1")}));
    EXPECT_EQ(page(false, 2, 20, 0), (QStringList{QStringLiteral("r2"), QStringLiteral("r1")}));
    EXPECT_EQ(page(false, 3, 20, 0), QStringList{QStringLiteral("d1")});
    EXPECT_EQ(page(false, 4, 20, 0), QStringList{QStringLiteral("m1")});
    EXPECT_EQ(page(false, 5, 20, 0).size(), 7);
    EXPECT_EQ(page(true, 1, 20, 0), (QStringList{QStringLiteral("f3"), QStringLiteral("f2"), QStringLiteral("f1"), QStringLiteral("old1")}));
    EXPECT_EQ(page(true, 5, 20, 0).size(), 9);
    // Paging: offset and count; option 1 takes the newest whatever the offset.
    EXPECT_EQ(page(true, 5, 2, 0), (QStringList{QStringLiteral("f3"), QStringLiteral("r2")}));
    // Offset 2 skips f3 and r2. Offset 8 leaves one of the nine messages, so a last page may be
    // shorter than its count, and a count of 0 gives an empty page, not an unlimited one.
    EXPECT_EQ(page(true, 5, 2, 2), (QStringList{QStringLiteral("f2"), QStringLiteral("m1")}));
    EXPECT_EQ(page(true, 5, 2, 8), QStringList{QStringLiteral("old1")});
    EXPECT_EQ(page(true, 5, 2, 4, 1), (QStringList{QStringLiteral("f3"), QStringLiteral("r2")}));
    EXPECT_TRUE(page(true, 5, 0, 0).isEmpty());

    TPvQjExecResultRec r;
    TPvJMicroblogAccountPostStatisticRec totals;
    // Kind 4 counts the archive: f1, f2, f3 and old1 make 4 friends, r1 and r2 make 2 replies, d1
    // is the direct message, m1 and old2 are mine, 9 together. Kind 2 leaves out old1 and old2,
    // which gives 3, 2, 1, 1 and 7.
    store->GetPostStatistics(kAccount, 4, totals, r);
    EXPECT_EQ(totals.Id, kAccount);
    EXPECT_EQ(totals.CounterKind, 4);
    EXPECT_EQ((std::array{totals.AllFriends, totals.Replies, totals.DirectMessages, totals.MyMessages, totals.Timeline}),
              (std::array{4, 2, 1, 2, 9}));
    store->GetPostStatistics(kAccount, 2, totals, r);
    EXPECT_EQ((std::array{totals.AllFriends, totals.Replies, totals.DirectMessages, totals.MyMessages, totals.Timeline}),
              (std::array{3, 2, 1, 1, 7}));

    // A user's messages: those bob sent or received.
    TPvLkNoteDataController c;
    // Bob's database id is not known in advance, so it is read from the newest message, f3, which
    // he sent. An empty page would give the default id, and the check for an id above 0 is there
    // to stop the test then.
    store->LoadPosts(true, kAccount, 5, c, 0, 1, 0, 0, r);
    const std::int32_t bob = c.Notes.value(0).Posts.value(0).Sender.Id;
    ASSERT_GT(bob, 0);
    EXPECT_EQ(page(true, 4, 20, 0, 0, bob), QStringList{});
    EXPECT_EQ(page(true, 3, 20, 0, 0, bob), QStringList{QStringLiteral("d1")});
    // For kind 5 the first argument is a user id, not an account id. Bob's seven messages are
    // old1, f1, r1, d1, f2, r2 and f3; m1 and old2 come from "me" and do not involve him.
    store->GetPostStatistics(bob, 5, totals, r);
    EXPECT_EQ(totals.Timeline, 7);
    EXPECT_FALSE(r.Failed) << r.Message.toStdString();
}

} // namespace
