#pragma once
// The notes module's data: the note list, the message tables of the latest and archive areas, and
// the message counters of accounts and users. All stored data comes from the note store. Main
// thread only; the counters are guarded by one lock.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace pv {
class DataTable;
class DataCursor;
class DataValue;
struct DataField;
} // namespace pv

// Message list kinds.
namespace PvMicroBlogListKind {
inline constexpr int AllFriends = 1;
inline constexpr int Replies = 2;
inline constexpr int DirectMessages = 3;
inline constexpr int MyMessages = 4;
inline constexpr int Timeline = 5;
} // namespace PvMicroBlogListKind

// What the message rows need of an account's service (filled by the microblog side).
struct TPvJNoteAccountServiceRec {
    std::int32_t HostId = 0;
    // A retweet shows the note's own text rather than "sender: text".
    bool SenderInOriginalRetweet = false;
    // A retweet carries a comment of its own above the retweeted text.
    bool CommentOnRetweet = false;
};

// The microblog side's answers for the message rows; the program fills them. Unset: no service
// flags, host id 0 and no addresses.
struct TPvJNotesMessageServices {
    std::function<bool(std::int32_t accountId, TPvJNoteAccountServiceRec& service)> AccountService;
    std::function<QString(std::int32_t hostId, const QString& userId, const QString& displayName, const QString& userName)> UserHomepage;
    std::function<QString(std::int32_t hostId, const QString& userId, const QString& postId, const QString& displayName,
                          const QString& userName)>
        StatusPermalink;
};

class TdmNotes {
public:
    TdmNotes();
    ~TdmNotes();
    TdmNotes(const TdmNotes&) = delete;
    TdmNotes& operator=(const TdmNotes&) = delete;

    pv::DataCursor& dsNotes() const { return *cdsNotes; }
    pv::DataCursor& GetLatestDataSet(int listKind) const;
    pv::DataCursor& GetMessageDataSet(bool archive, int listKind) const;
    // Empties the five message tables of the area.
    void ClearMessages(bool archive);

    // Kinds 1 all, 2 important, 3 not yet published, 4 published; any other loads nothing.
    void LoadNotes(int kind);
    // Tag type 12 loads the notes without tags.
    void LoadNotesByTag(const QString& tagName, int tagType);
    void SaveNoteRow(const TPvQjNoteInfoRec& note);
    void DeleteNoteRow(const TPvQjNoteInfoRec& note);
    bool IsNoteListed(std::int32_t noteId) const;
    void GetNoteInfo(std::int32_t noteId, bool fromStore, TPvQjNoteInfoRec& note);
    void GetFocusedNote(TPvQjNoteInfoRec& note);
    void LoadNoteDetails(TPvQjNoteInfoRec& note);
    void GetPost(std::int32_t postId, TPvLkMicroBlogPostRec& post);
    void ChangeNoteTag(std::int32_t noteId, const QString& tagName, TPvQjNoteInfoRec& note, std::uint8_t dropFlag);

    // Messages. A page of the account's messages of the list kind (count 0: 20) into the area's
    // table; without clear the page continues after the rows held. total: the stored count of the
    // list kind (of the user when userId is not 0), loaded: the rows now held.
    void LoadMessages(bool archive, std::int32_t accountId, std::int32_t userId, int count, int option, int& total, int& loaded, bool clear,
                      int listKind);
    // Writes the note's first post as a row of the simple post list cdsMicroBlogPost.
    void SaveMessageRow(const TPvQjNoteInfoRec& note);
    // The note of a row of the simple post list, built from the row (nothing changes when it is not
    // listed).
    void GetNoteOfPostRow(std::int32_t postKey, TPvQjNoteInfoRec& note);
    // The note of a listed message: the stored note with wholeNote, else built from the row. Nothing
    // changes when the row is not listed.
    void GetNoteOfMessage(bool archive, std::int32_t postKey, TPvQjNoteInfoRec& note, bool wholeNote, int listKind);
    // Deletes the message (service id and account) from the first list holding it, then from the
    // area's timeline.
    void DeleteMessageRow(bool archive, const QString& serverPostId, std::int32_t accountId);
    // Deletes the stored post from the first list holding it (the timeline stays).
    void DeleteMessageRowById(std::int32_t postKey, bool archive);
    // The work area brackets its reloads with these; rows scrolled meanwhile report nothing.
    void DetachScrollHandling() { m_scrollHandling = false; }
    void AttachScrollHandling() { m_scrollHandling = true; }
    bool ScrollHandlingAttached() const { return m_scrollHandling; }
    // Addresses for the focused row of cdsMicroBlogPost; empty without its sender (receiver) name.
    void GetFocusedStatusPermalink(QString& url);
    void GetFocusedSenderHomepage(QString& url);
    void GetFocusedReceiverHomepage(QString& url);
    std::int32_t GetFocusedPostNoteId() const;
    void GetStatusPermalink(std::int32_t accountId, const QString& userId, const QString& postId, const QString& displayName,
                            const QString& userName, QString& url);

    TPvJNotesMessageServices MessageServices;

    // Counters (counter kinds 0-5, list kinds 1-5).
    void CountPost(const TPvQjNoteInfoRec& note);
    int GetCounter(std::int32_t id, int counterKind, int listKind);
    void RefreshPostStatistics(std::int32_t id, int counterKind, bool force);
    void ResetNewCounts(std::int32_t accountId);
    void SetNewCount(std::int32_t accountId, int listKind, int value);
    void AddPostStatistics(const TPvJMicroblogAccountPostStatisticRec& delta);

    std::function<void(const TPvJMicroblogAccountPostStatisticRec&)> OnNewCountsChanged;

    // The store the notes come from (the session's note store when unset).
    pv::IntfPtr<IPvQjDBTaskNote> NoteStore;

    std::shared_ptr<pv::DataTable> cdsNotesTable;
    std::unique_ptr<pv::DataCursor> cdsNotes;
    std::unique_ptr<pv::DataCursor> cdsNotesProcess;
    std::shared_ptr<pv::DataTable> cdsAccountPostStatTable;
    std::unique_ptr<pv::DataCursor> cdsAccountPostStat;
    // The simple post list: the message layout, filled by SaveMessageRow.
    std::shared_ptr<pv::DataTable> cdsMicroBlogPostTable;
    std::unique_ptr<pv::DataCursor> cdsMicroBlogPost;

private:
    IPvQjDBTaskNote& store();
    void fillNotes(const TPvQjNoteRowArray& rows);
    void incrementCounter(std::int32_t id, int counterKind, int listKind);
    void applyDelta(const TPvJMicroblogAccountPostStatisticRec& delta, int counterKind, bool raise);
    TPvJNoteAccountServiceRec serviceOf(std::int32_t accountId) const;
    QString homepageOf(std::int32_t accountId, const QString& userId, const QString& displayName, const QString& userName) const;
    void saveMessageRow(pv::DataCursor& target, const TPvQjNoteInfoRec& note, const QByteArray& defaultPicture);
    QByteArray defaultPicture() const;
    std::vector<pv::DataField> messageFields() const;
    bool deleteFirstHolding(bool archive, const QString& fields, const std::vector<pv::DataValue>& key);
    void focusedHomepage(bool sender, QString& url);
    // The note built from the current row of a message layout cursor.
    TPvQjNoteInfoRec noteOfRow(const pv::DataCursor& c, std::int32_t postKey);

    // Latest then archive, each in list kinds 1-5.
    std::array<std::shared_ptr<pv::DataTable>, 10> m_messageTables;
    std::array<std::unique_ptr<pv::DataCursor>, 10> m_messages;
    bool m_scrollHandling = true;
    // The account of the last message load and its service.
    std::int32_t m_lastAccountId = 0;
    TPvJNoteAccountServiceRec m_lastService;
};

// Set while the object exists.
extern TdmNotes* dmNotes;
