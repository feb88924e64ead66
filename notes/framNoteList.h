#pragma once
// The notes work area: for the node chosen in the notes navigation it shows a grid of notes, the list
// of note statuses or the list of tags. It owns no data: notes come from the notes data module, the
// status and tag rows from controllers of the status and tag modules. What needs more than the frame
// knows goes to its owner through events.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/PvWidgets.h"
#include "microblog_ui/dmMicroBlogList.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;
class TdmMicroBlogFriends;
class TframNoteCardView;
class TframTaskManager;
class TfrmMicroblogConnections;
class TfrmMicroblogStatusPanel;
class TPvJMicroblogStatusManagementThread;
class TPvLkNoteMicroBlogListDataController;
class TPvLkNoteTagDataController;
class TPvQjNoteTagDragRecordControlObject;
class TPvQjNoteStatusDataController;
struct TPvJMicroblogStatusRequestRec;
namespace pv {
class DataCursor;
class DataTableModel;
} // namespace pv

// What page 0 of the work area shows.
enum class TPvQjNoteListViewKind { NoteGrid, StatusList, TagList, MessageCards, MicroBlogLists };

class TframNoteList : public pv::Frame {
    Q_OBJECT
public:
    // Needs the notes, status and tag modules (dmNotes, dmNoteStatus, dmNoteTag). The microblog pages
    // come with the microblog module; withMicroblog is kept for them.
    TframNoteList(QWidget* owner, bool withMicroblog);
    ~TframNoteList() override;

    // Status 0: the status list; 1-4: the notes of that status.
    void ShowStatusNotes(int statusType);
    // 0 and 14: the tag list (built-in entries, or the user's tags); 1, 5, 7, 10: the notes of the
    // matching status; 12 and 15: the notes of the tag (12: the notes without tags).
    void ShowTagNotes(const QString& tagName, int tagType);
    void ShowView(TPvQjNoteListViewKind kind);
    TPvQjNoteListViewKind ViewKind() const { return m_viewKind; }
    QString CurrentTagName() const { return m_tagName; }
    // Clears the selection, then focuses and selects the first row.
    void FocusFirstItem();

    // True when the shown list has no rows.
    bool IsSelectionEmpty() const;
    // The selected notes of the note grid in list order (none on the other lists).
    TPvQjNoteInfoArray GetSelectedNotes(bool fromStore);
    QStringList GetSelectedNoteTexts();
    // The focused tag of the tag list; raises "Active View not a Tag View." on any other list.
    TPvLkTagInfoRec GetSelectedTag() const;
    // The note of the focused grid row from the store (Id 0 when none).
    TPvQjNoteInfoRec GetFocusedNote();
    int GetRowCount() const;
    bool LocateNote(std::int32_t noteId) const;

    void OpenSelectedNotes();
    // Unknown ids open nothing.
    void OpenNoteById(std::int32_t noteId);
    // The selected notes' texts, one empty line between them, onto the clipboard.
    void CopySelectedNotes();
    void RequestNewNote();
    void RequestDelete(QObject* sender, int key);

    // Row upkeep for the note views.
    void UpdateNoteListRow(const TPvQjNoteInfoRec& note);
    void UpdateNoteRow(const TPvQjNoteInfoRec& note);
    void DeleteNoteRow(const TPvQjNoteInfoRec& note);
    // Gives the note the tag in the store; the changed note comes back in note.
    void StoreNoteTags(std::int32_t noteId, const QString& tagName, TPvQjNoteInfoRec& note, bool dropFlag);
    // What a drag from the note grid carries: the selected notes' ids in list order and the tag
    // they are listed under.
    std::unique_ptr<TPvQjNoteTagDragRecordControlObject> NewDragObject() const;
    // Narrows the tag list to names holding the text (letter case aside).
    void SetTagNameFilter(const QString& text);

    QTableView* NoteGrid() const { return cxgdbtvNotes; }
    QTableView* StatusList() const { return cxgdbtvNotesRootStatus; }
    QTableView* TagList() const { return cxgdbtvNotesRootTag; }
    QLineEdit* TagFilter() const { return edTagFilter; }
    QTableView* ShownList() const;

    // Note rows as the grid shows them (priority picture, content on one line, modification time)
    // over a cursor with the note list's fields; dateCaption heads the last column.
    static pv::DataTableModel* NewNoteRowModel(pv::DataCursor& cursor, const QString& dateCaption, QObject* parent);
    // Readies a list of rows: whole-row selection, fixed row heights, no editing.
    static void SetUpRowList(QTableView* list);

    std::function<void(int statusType)> OnStatusNodeOpen;
    std::function<void(const TPvQjNoteInfoRec& note)> OnOpenNote;
    std::function<void(const QString& tagName, int tagType)> OnTagNodeOpen;
    std::function<void()> OnNewNoteRequest;
    std::function<void(QObject* sender, int key)> OnDeleteRequest;
    // onRow 1 over a note, 0 over empty space; the point in screen coordinates.
    std::function<void(int onRow, int x, int y)> OnNoteContextMenu;


    // ---- Microblog pages (the instance made with them; the others answer empty or do nothing) ----
    // Page shown: 0 single grid, 1 latest, 2 archive, 3 scheduled statuses, 4 connections.
    int CurrentPage() const;
    void SetSimpleMessageView(bool simple);
    void SetLayoutChoiceEnabled(bool enabled);
    // 0 "Top To Bottom", 1 "Left To Right", 2 "List View".
    void SetLayoutChoice(int index);
    // The focused row of the microblog list root; raises "Active View not a Microblog List View." elsewhere.
    TPvLkNoteMicroBlogListInfoRec GetSelectedListInfo() const;
    // Narrows the microblog list root by a mask of hidden list types.
    void FilterMicroBlogLists(std::uint16_t hiddenTypes);

    void ShowList(const TPvLkNoteMicroBlogListInfoRec& node, const TPvLkMicroBlogFocusFriendFilterInfoRec& filter, bool reset, int viewMode);
    void ApplyFocusFriendFilter(const TPvLkMicroBlogFocusFriendFilterInfoRec& filter);
    // mode 0 card excerpts, 1 status browser; how 0-3 (see the panels' states).
    void SetMessageViewMode(int mode, int listKind, int how);
    // 0 first, 1 previous, 2 next, 3 last, 4 the focused card.
    void GoToMessage(int direction);
    void ShowMoreMessages(int listKind, int count);
    // listKind 1 following, 2 followers; count -1 all.
    void ShowConnections(int listKind, int count);
    void PurgeArchive(int listKind);
    bool IsStatusThreadBusy() const;
    bool IsFocusedMessageOwn() const;
    TPvLkMicroBlogPostArray GetSelectedPosts();
    QStringList GetSelectedStatusLinks();
    void OpenSelectedStatusLinks();
    // Asks for accounts and hands the selected notes to the hub, one job per note and account.
    void ForwardToMicroblog();
    void SetFollowerCountHint(int count);

    void RetweetMessage();
    void ReplyMessage();
    void DirectMessage();
    void FocusMessage();
    // listKind 1 following, 2 followers.
    void ReplyToFriend(int listKind);
    void DirectMessageFriend(int listKind);
    void FocusFriend(int listKind);
    void FollowFriend();
    void UnfollowFriend();
    void OpenFriendHomepage(int listKind);
    void RemoveFriend(std::int32_t accountId, const QString& userName);
    void ReplyToSelectedFollowing() { ReplyToFriend(1); }
    void ReplyToSelectedFollower() { ReplyToFriend(2); }
    void DirectMessageFollowing() { DirectMessageFriend(1); }
    void DirectMessageFollower() { DirectMessageFriend(2); }
    void FocusSelectedFollowing() { FocusFriend(1); }
    void FocusSelectedFollower() { FocusFriend(2); }
    void FollowSelectedFollower() { FollowFriend(); }
    void UnfollowSelectedFollowing() { UnfollowFriend(); }
    void CancelAllScheduledStatuses();
    void CancelSelectedScheduledStatuses();

    // Row upkeep of the microblog list view.
    void UpdateMessageRow(const TPvQjNoteInfoRec& note);
    void DeleteStatusRow(std::int32_t accountId, const QString& serverPostId);
    void DeleteStatusRowById(std::int32_t postId);

    std::function<void(const TPvQjNoteInfoRec& note)> OnRetweet;
    std::function<void(const TPvQjNoteInfoRec& note)> OnReply;
    std::function<void(const TPvQjNoteInfoRec& note)> OnDirectMessage;
    std::function<void(const TPvQjNoteInfoRec& note, std::uint8_t& answer, TPvLkMicroBlogFocusFriendInfoRec& focus)> OnFocusSender;
    std::function<void(const TPvLkMicroBlogFriendRec& friendRec, int listKind)> OnFocusFriend;
    std::function<void(const TPvLkMicroBlogFriendRec& friendRec)> OnFollowFriend;
    std::function<void(const TPvLkMicroBlogFriendRec& friendRec)> OnUnfollowFriend;
    std::function<void(int kind, int value)> OnContextMenu;
    std::function<void(const TPvQjNoteInfoRec& note)> OnFocusedMessageChanged;
    std::function<void(bool archive, int a, int b, int c, int d)> OnMessagePositionChanged;
    std::function<void(int listKind, int a, int b)> OnConnectionPositionChanged;
    std::function<void(std::int32_t accountId)> OnRefreshAccount;
    std::function<void(bool privateMessageRecipient)> OnConnectionsShown;
    std::function<void(std::int32_t accountId, int count)> OnPostCountsChanged;
    std::function<void(QWidget* panel, int flags, int value, int kind)> OnStatusHint;
    std::function<void(int x, int y)> OnTaskListContextMenu;
    std::function<void(int a, int b)> OnTaskCountChanged;
    std::function<void(bool purging, int count)> OnMessageViewModeChanged;
    std::function<void(std::int32_t listId)> OnMicroBlogListNodeOpen;
    // The layout or the shown page changed (the view re-reads its actions).
    std::function<void()> OnLayoutChanged;
    // Yes to setting up a microblog account when forwarding without one: the owner runs the setup.
    std::function<void()> OnMicroBlogAccountSetup;
    // A status panel's more-actions button (the owner shows its menu at the point).
    std::function<void(bool archive, int listKind, const QPoint& screenPoint, bool hasMore)> OnMoreAction;

    // Loading (pages 1 and 2). Reloads the account's first page of the list kind (every kind with
    // allKinds) into the latest or archive panel; a focus filter kind above 2 loads nothing.
    void ReloadAccountMessages(std::int32_t accountId, const TPvLkMicroBlogFocusFriendFilterInfoRec& filter, bool forceRecount,
                               int listKind, bool allKinds, bool archive);
    // A page of count messages (0: 20) of the kind; kind 0 is the target panel's active kind.
    void LoadMessages(bool archive, int listKind, int count, int option, bool clear, std::int32_t accountId);
    // listKind 1 following, 2 followers; pageSize 0: 20, -1: all.
    void LoadConnections(std::int32_t accountId, int listKind, int pageSize, bool reset);

    // The signed-in database's token for the purge thread (the session's unless set).
    std::optional<TPvQjDBAuthenticateToken> DatabaseToken;

    // Parts, for the owner and tests.
    const TPvLkNoteMicroBlogListInfoRec& CurrentListNode() const { return m_node; }
    const TPvLkMicroBlogFocusFriendFilterInfoRec& CurrentFilter() const { return m_filter; }
    int MessageViewMode() const { return m_messageMode; }
    int LayoutChoice() const { return m_layoutIndex; }
    TfrmMicroblogStatusPanel* LatestPanel() const { return m_latest; }
    TfrmMicroblogStatusPanel* ArchivePanel() const { return m_archive; }
    TfrmMicroblogConnections* ConnectionsPanel() const { return m_connections; }
    TframTaskManager* TaskManager() const { return m_taskManager; }
    // listKind 1 following, 2 followers.
    TdmMicroBlogFriends* FriendsData(int listKind) const;
    TframNoteCardView* MessageCards() const { return cxgdbcvNotes; }
    QTableView* SimpleMessageTable() const { return cxgdbtvSimpleMicroblogNote; }
    QTableView* MicroBlogListRoot() const { return cxgdbtvNotesRootMicroBlogList; }
    QComboBox* LayoutCombo() const { return cxcbLayout; }
    QWidget* LayoutBar() const { return lmdpnfLayoutChange; }
    TPvJMicroblogStatusManagementThread* StatusThread() const { return m_statusThread.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<int> selectedPositions() const;
    std::int32_t noteIdAt(int position) const;
    bool noteGridKey(QKeyEvent* key);
    bool noteGridMouse(QEvent* event);
    QTableView* newList(const char* name);
    // Page 0's message cards, simple table, microblog list root and layout bar.
    void buildMessageViews();
    // Pages 1-4 (the instance with the microblog pages).
    void buildMicroblogPages();
    void bindStatusPanel(TfrmMicroblogStatusPanel* panel, bool archive);
    void bindConnections();
    void showPage(int page);
    void applyLayout(int index);
    TfrmMicroblogStatusPanel* panelOf(bool archive) const { return archive ? m_archive : m_latest; }
    // The note of a message of page 1 or 2 (of the panel's list kind), or of a page-0 card.
    TPvQjNoteInfoRec noteOfMessage(bool archive, int listKind, std::int32_t postId);
    TPvQjNoteInfoRec noteOfPageCard(std::int32_t postId);
    void relayNewCounts(const TPvJMicroblogAccountPostStatisticRec& counts);
    void showFriends(std::int32_t accountId, int listKind);
    bool currentFriend(int listKind, TPvLkMicroBlogFriendRec& friendRec) const;
    void purgeStarted();
    void purgeDone(const TPvJMicroblogStatusRequestRec& request, const TPvQjExecResultRec& result);
    // Ctrl+C, Insert, Delete and Enter on the note grid and the message lists.
    bool rowListKey(int key, Qt::KeyboardModifiers modifiers, QObject* sender);

    QStackedWidget* cxpcNotes = nullptr; // pages 0-4
    QWidget* cxtsSingle = nullptr;
    QWidget* lmdpnfLayoutChange = nullptr;
    QWidget* lnLayoutTop = nullptr;
    QLabel* lblLayout = nullptr;
    QComboBox* cxcbLayout = nullptr;
    TframNoteCardView* cxgdbcvNotes = nullptr;
    QTableView* cxgdbtvSimpleMicroblogNote = nullptr;
    QTableView* cxgdbtvNotesRootMicroBlogList = nullptr;
    pv::DataTableModel* m_simpleModel = nullptr;
    pv::DataTableModel* m_listModel = nullptr;
    TPvLkNoteMicroBlogListDataController* m_listController = nullptr;
    TfrmMicroblogStatusPanel* m_latest = nullptr;
    TfrmMicroblogStatusPanel* m_archive = nullptr;
    TfrmMicroblogConnections* m_connections = nullptr;
    TframTaskManager* m_taskManager = nullptr;
    QWidget* cxtsTaskList = nullptr;
    std::unique_ptr<TdmMicroBlogFriends> m_following;
    std::unique_ptr<TdmMicroBlogFriends> m_followers;
    std::unique_ptr<TPvJMicroblogStatusManagementThread> m_statusThread;
    TPvLkNoteMicroBlogListInfoRec m_node;
    TPvLkMicroBlogFocusFriendFilterInfoRec m_filter;
    int m_messageMode = 0;
    bool m_simpleMode = false;
    bool m_layoutChoiceEnabled = true;
    int m_layoutIndex = 0;
    QStackedWidget* cxgNotes = nullptr;
    QTableView* cxgdbtvNotes = nullptr;
    QWidget* pnlTagList = nullptr;
    QLineEdit* edTagFilter = nullptr;
    QTableView* cxgdbtvNotesRootStatus = nullptr;
    QTableView* cxgdbtvNotesRootTag = nullptr;
    pv::DataTableModel* m_noteModel = nullptr;
    pv::DataTableModel* m_statusModel = nullptr;
    pv::DataTableModel* m_tagModel = nullptr;
    TPvQjNoteStatusDataController* m_statusController = nullptr;
    TPvLkNoteTagDataController* m_tagController = nullptr;
    TPvQjNoteListViewKind m_viewKind = TPvQjNoteListViewKind::NoteGrid;
    QString m_tagName;
    bool m_withMicroblog = false;
};
