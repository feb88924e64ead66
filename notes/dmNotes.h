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
} // namespace pv

// Message list kinds.
namespace PvMicroBlogListKind {
inline constexpr int AllFriends = 1;
inline constexpr int Replies = 2;
inline constexpr int DirectMessages = 3;
inline constexpr int MyMessages = 4;
inline constexpr int Timeline = 5;
} // namespace PvMicroBlogListKind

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

private:
    IPvQjDBTaskNote& store();
    void fillNotes(const TPvQjNoteRowArray& rows);
    void incrementCounter(std::int32_t id, int counterKind, int listKind);
    void applyDelta(const TPvJMicroblogAccountPostStatisticRec& delta, int counterKind, bool raise);

    // Latest then archive, each in list kinds 1-5.
    std::array<std::shared_ptr<pv::DataTable>, 10> m_messageTables;
    std::array<std::unique_ptr<pv::DataCursor>, 10> m_messages;
};

// Set while the object exists.
extern TdmNotes* dmNotes;
