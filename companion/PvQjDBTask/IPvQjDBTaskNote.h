#pragma once
// The note store: notes with their tags, linked resources and microblog posts (a downloaded or
// written microblog message is a note whose first post is that message). Included by
// IPvQjDBTask.h, whose result and tag records it uses.

// One side of a message (sender or receiver). Id is the stored user's key (0 when not stored).
struct TPvQjMicroBlogPostTargetRec {
    std::int32_t Id = 0;
    QString UserId;
    QString Username;
    QString DisplayName;
    QString Homepage;
    QString Location;
    QString AboutMe;
    bool Protected = false;
    QString PictureURL;
    QByteArray Picture; // empty when none
    std::int32_t AccountId = 0;
    std::int32_t HostId = 0;
};

struct TPvLkMicroBlogReplyToRec {
    QString UserId;
    QString Username;
    QString DisplayName;
    QString PostId;
};

struct TPvLkMicroBlogSourceRec {
    QString Name;
    QString URL;
};

struct TPvLkMicroBlogRetweetPostRec {
    QString PostId;
    QString Content;
    QString HTMLContent;
    TPvQjMicroBlogPostTargetRec Sender;
    double DateTime = -70000.0;
    TPvLkMicroBlogSourceRec Source;
};

// One microblog message. Post types: 2 my message, 3/7/9/10 replies, 4 direct message, 6/8 friends.
struct TPvLkMicroBlogPostRec {
    std::int32_t PostId = 0; // the stored post's key
    QString ServerPostId;    // the service's id
    std::int32_t NoteId = 0;
    std::int32_t AccountId = 0;
    std::int32_t HostId = 0;
    QString PostHTMLContent;
    TPvQjMicroBlogPostTargetRec Sender;
    TPvQjMicroBlogPostTargetRec Receiver;
    std::uint8_t PostType = 0;
    TPvLkMicroBlogReplyToRec ReplyTo;
    double PostDateTime = 0.0;
    bool Favourite = false;
    TPvLkMicroBlogSourceRec Source;
    std::int16_t PostStatus = -1;
    TPvLkMicroBlogRetweetPostRec Retweet;
};
using TPvLkMicroBlogPostArray = QList<TPvLkMicroBlogPostRec>;

// A resource link of a note as the store keeps it (photos are referee type 3).
struct TPvQjNoteResourceRec {
    std::int64_t LinkId = 0;
    std::int64_t RefereeId = 0;
    std::uint8_t RefereeType = 0;
    QString Description;
};
using TPvQjNoteResourceArray = QList<TPvQjNoteResourceRec>;

// One note.
struct TPvQjNoteInfoRec {
    std::int32_t Id = 0; // 0 for a note not stored yet
    QString Content;
    std::uint8_t Priority = 0; // 1 important
    bool OwnNote = true;
    double DateTimeModified = 0.0;
    TPvLkTagInfoArray Tags;
    TPvQjNoteResourceArray Photos;
    TPvQjNoteResourceArray Files;
    TPvLkMicroBlogPostArray Posts;
};
using TPvQjNoteInfoArray = QList<TPvQjNoteInfoRec>;

// Holds the notes a store call fills.
struct TPvLkNoteDataController {
    TPvQjNoteInfoArray Notes;
};

// One row of a note list.
struct TPvQjNoteRowRec {
    std::int32_t Id = 0;
    QString Content;
    double DateTimeModified = 0.0;
    std::int16_t Priority = 0;
    bool OwnNote = true;
};
using TPvQjNoteRowArray = QList<TPvQjNoteRowRec>;

// Message totals of an account or user. Counter kinds: 2 account and 3 user in the latest area,
// 4 account and 5 user in the archive (0 and 1 are counted by the program, not stored).
struct TPvJMicroblogAccountPostStatisticRec {
    std::int32_t Id = 0;
    std::uint8_t CounterKind = 0;
    std::int32_t AllFriends = 0;
    std::int32_t Replies = 0;
    std::int32_t DirectMessages = 0;
    std::int32_t MyMessages = 0;
    std::int32_t Timeline = 0;
};
using TPvJMicroblogAccountPostStatisticArray = QList<TPvJMicroblogAccountPostStatisticRec>;

struct TPvJNoteSearchInfoRec {
    QString Keyword;
    std::uint8_t Option = 0;
};

// What SaveMessageAsNote did with a message.
namespace PvNoteSaveOutcome {
inline constexpr std::uint8_t AlreadyStored = 0;
inline constexpr std::uint8_t NewNote = 1;
inline constexpr std::uint8_t Merged = 2; // joined to the own note of equal text
} // namespace PvNoteSaveOutcome

// Owner type of a note's resource links.
inline constexpr std::uint8_t kNoteResourceOwnerType = 2;
// Note tag names are at most this long.
inline constexpr int kNoteTagNameWidth = 50;

// Every call fills result; a refused call gives its reason in result.Message.
struct IPvQjDBTaskNote : IInterface {
    PV_INTERFACE(IPvQjDBTaskNote, IInterface, "{BB29A2DD-97FD-4898-9F22-9ADF7AE9EE62}")
    // Version 6000.
    virtual void Upgrade(int version, TPvQjExecResultRec& result) = 0;

    // Stores a new note with its tags; the new id (also in note.Id), 0 on failure.
    virtual std::int32_t AddNote(TPvQjNoteInfoRec& note, TPvQjExecResultRec& result) = 0;
    // Content, priority and tags of a stored note (its resources and posts stay).
    virtual bool UpdateNote(TPvQjNoteInfoRec& note, TPvQjExecResultRec& result) = 0;
    // The note with its tags, posts and resource links.
    virtual bool DeleteNote(std::int32_t noteId, TPvQjExecResultRec& result) = 0;
    virtual bool GetNote(std::int32_t noteId, TPvLkNoteDataController& controller, TPvQjExecResultRec& result) = 0;
    // The note of a stored post, that post first among its posts.
    virtual bool GetNoteOfPost(std::int32_t postId, TPvLkNoteDataController& controller, TPvQjExecResultRec& result) = 0;
    virtual bool UpdateNoteContent(std::int32_t noteId, const QString& text, TPvQjExecResultRec& result) = 0;

    // The user's own notes, newest change first.
    virtual void LoadAllNotes(TPvQjNoteRowArray& rows, TPvQjExecResultRec& result) = 0;
    virtual void LoadNotesByPriority(int priority, TPvQjNoteRowArray& rows, TPvQjExecResultRec& result) = 0;
    // An empty name gives the notes without any tag.
    virtual void LoadNotesByTag(const QString& tagName, TPvQjNoteRowArray& rows, TPvQjExecResultRec& result) = 0;
    // Published: the notes with at least one post.
    virtual void LoadNotesByPublished(bool published, TPvQjNoteRowArray& rows, TPvQjExecResultRec& result) = 0;

    // One page of an account's messages of a list kind (1 friends, 2 replies, 3 direct, 4 mine, 5
    // all), newest first, each a note with its post as Posts[0]. Not archive: only those stored
    // since this sign-in. userId 0: all users, else those the user sent or received. Option 1
    // takes the newest count whatever the offset.
    virtual void LoadPosts(bool archive, std::int32_t accountId, int listKind, TPvLkNoteDataController& controller,
                           int option, int count, int offset, std::int32_t userId, TPvQjExecResultRec& result) = 0;
    virtual void GetPostStatistics(std::int32_t id, std::uint8_t counterKind, TPvJMicroblogAccountPostStatisticRec& record,
                                   TPvQjExecResultRec& result) = 0;

    // Gives the note the tag (the tag becomes known) and returns the changed note.
    virtual bool ChangeNoteTag(std::int32_t noteId, const QString& tagName, TPvQjNoteInfoRec& note, std::uint8_t dropFlag,
                               TPvQjExecResultRec& result) = 0;
    // A known tag in another letter case counts as added.
    virtual bool AddTag(const QString& name, TPvQjExecResultRec& result) = 0;
    // Forgets the tag and takes it off every note (letter case aside).
    virtual bool DeleteTag(const QString& name, TPvQjExecResultRec& result) = 0;
    // Every known tag, by name without regard to case.
    virtual void GetTags(TPvLkTagInfoArray& tags, TPvQjExecResultRec& result) = 0;
    // Tags, resource links and posts of note.Id.
    virtual void LoadNoteDetails(TPvQjNoteInfoRec& note, TPvQjExecResultRec& result) = 0;

    // Stores a downloaded message (Posts[0]) as a note. A message already stored for the account is
    // left alone (False, outcome AlreadyStored). With merge, an own message joins the own note of
    // equal text that has no post of the account yet. newUser: its sender was not stored yet.
    virtual bool SaveMessageAsNote(TPvQjNoteInfoRec& note, bool merge, std::uint8_t& outcome, bool& newUser,
                                   TPvQjExecResultRec& result) = 0;
    virtual bool GetPost(std::int32_t postId, TPvLkMicroBlogPostRec& post, TPvQjExecResultRec& result) = 0;
    // Own notes whose text contains the keyword, letter case aside; the number of hits.
    virtual int Search(TPvJNoteSearchInfoRec& search, TPvQjNoteRowArray& rows, TPvQjExecResultRec& result) = 0;
};
