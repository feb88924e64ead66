#pragma once
// The notes module (My Notes): owns the notes data and the list of the module's views, opens notes
// in note editor windows (never two on one stored note), saves and deletes notes through the note
// store and keeps the recently saved notes. Created by the start-up sequence without owner.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/PvQjViewController.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TdmNotes;
class TfrmPvJNoteEditor;
class TPvQjCustomNoteViewController;

struct TPvQjMyNotesSupportedViewRec {
    QString Name;
    int ViewKind = 0;
    QString Caption;
    int Reserved = 0;
};
using TPvQjMyNotesSupportedViewArray = QList<TPvQjMyNotesSupportedViewRec>;

// View kinds of the notes module.
namespace PvNoteViewKind {
inline constexpr int Status = 0;
inline constexpr int Tag = 1;
inline constexpr int MicroBlogList = 2;
} // namespace PvNoteViewKind

class TPvQjMyNotesViewList : public TPvQjViewListController {
public:
    // 0 statuses, 1 tags, 2 the accounts' microblog lists (needs the list module); otherwise none.
    TPvQjCustomNoteViewController* CreateViewController(int kind);
    TPvQjCustomNoteViewController* NoteView(int index) const;

    std::function<void(const TPvQjNoteInfoRec& note)> OnNewNote;
    std::function<void(const TPvQjNoteInfoArray& notes, int mode)> OnOpenNotes;
    std::function<void(bool isNoteView, const TPvQjNoteInfoArray& notes)> OnDeleteNotes;
};

class TPvQjMyNotes {
public:
    TPvQjMyNotes();
    ~TPvQjMyNotes();
    TPvQjMyNotes(const TPvQjMyNotes&) = delete;
    TPvQjMyNotes& operator=(const TPvQjMyNotes&) = delete;

    TPvQjMyNotesViewList ViewList;
    void GetSupportedViews(TPvQjMyNotesSupportedViewArray& views) const;
    TdmNotes* Notes() const { return m_notes.get(); }

    // Opens the stored note (of the post when postId > 0); unknown ids open nothing.
    void OpenNote(std::int32_t noteId, int mode, std::int32_t postId);
    void OpenNoteRecord(const TPvQjNoteInfoRec& note, int mode);
    void OpenNewNote(const TPvQjNoteInfoRec& note);
    void OpenNotes(const TPvQjNoteInfoArray& notes, int mode);
    void NewNote();
    // An open editor of that stored note comes forward; otherwise a new editor opens it.
    TfrmPvJNoteEditor* OpenEditor(const TPvQjNoteInfoRec& note, int mode);
    // The open editor of the stored note (none for id 0).
    static TfrmPvJNoteEditor* FindOpenEditor(std::int32_t noteId);

    bool GetNote(std::int32_t noteId, TPvLkNoteDataController& controller);
    bool GetNoteOfPost(std::int32_t postId, TPvLkNoteDataController& controller);
    bool GetRecentNote(int index, TPvLkNoteDataController& controller);
    const TPvQjNoteInfoArray& RecentNotes() const { return m_recent; }

    // Adds or updates the note; a new note gets its id before the views hear of it. False with
    // "Error saving note." (and the store's reason after it) when the store refused.
    bool SaveNote(TPvQjNoteInfoRec& note, QString& errorText);
    // The save callback of every note editor.
    void EditorSaveNote(TPvQjNoteInfoRec& note, bool& ok, QString& errorText);

    // A refusal of the store shows its reason and changes nothing.
    bool DeleteNote(const TPvQjNoteInfoRec& note);
    void DeleteNoteById(std::int32_t noteId);
    // Asks, then deletes the notes (or their published messages) as chosen.
    void DeleteNotes(bool isNoteView, const TPvQjNoteInfoArray& notes);

    void CountPost(const TPvQjNoteInfoRec& note);
    void AddPostStatistics(const TPvJMicroblogAccountPostStatisticRec& record);
    // Every active view re-checks the note.
    void NotifyNoteChanged(std::int32_t noteId);
    // The account's stored posts go (the notes stay); the microblog-list views drop their rows.
    bool DeletePostArchive(std::int32_t accountId, const TPvLkMicroBlogPostArray& posts, int flag);
    void NotifyPostsDeleted(std::int32_t accountId, const TPvLkMicroBlogPostArray& posts);
    // The microblog-list views showing a status or user list of the account show it again.
    void RefreshAccountListViews(std::int32_t accountId);
    // The account's follower count changed: the views showing its connections hint it.
    void AccountChanged(std::int32_t accountId, std::int32_t count);

    // Deletes a message online (the microblog accounts); set by the program when they exist. Its
    // answer: whether the request was taken, with the reason when not.
    using DeleteStatusRequest = std::function<bool(const TPvLkMicroBlogPostRec& post, bool archiveOnly, bool keepNote, QString& error)>;
    DeleteStatusRequest OnRequestDeleteStatus;

    // The store notes live in (the session's note store when unset).
    pv::IntfPtr<IPvQjDBTaskNote> NoteStore;

private:
    IPvQjDBTaskNote& store();
    // The stored note (of the post with ofPost); a failing store raises.
    bool readNote(bool ofPost, std::int32_t id, TPvLkNoteDataController& controller);
    void NoteSaved(const TPvQjNoteInfoRec& note);
    void NotifyNoteSaved(const TPvQjNoteInfoRec& note);
    void AddRecentNote(const TPvQjNoteInfoRec& note);
    bool deletePostsOnline(const TPvQjNoteInfoRec& note, bool archiveOnly, bool keepNote);

    std::unique_ptr<TdmNotes> m_notes;
    TPvQjNoteInfoArray m_recent;
};

// Set while the object exists.
extern TPvQjMyNotes* PvQjMyNotes;
