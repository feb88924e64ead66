#pragma once
// The microblog-list view of the notes module: the accounts' list tree on the left, the shared work
// area showing the statuses, friends or scheduled statuses of the selected node. The view turns the
// work area's requests (reply, retweet, direct message, focus, follow, refresh) into note editors,
// wizards and data calls, and runs the microblog commands of the ribbon.
#include "microblog_ui/dmMicroBlogList.h"
#include "notes/PvQjNoteViewControllers.h"

#include <QList>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

class TframMicroBlogList;
namespace pv {
class MessageWindow;
class MessageTarget;
} // namespace pv

// Messages of the view's hidden window: the "Latest" node is shown (wParam the account), and new
// messages arrived (wParam the account, lParam their count).
inline constexpr int kMsgMicroBlogLatestShown = 3444;
inline constexpr int kMsgMicroBlogNewCounts = 3445;

class TPvQjMicroBlogListViewController : public TPvQjCustomNoteViewController {
public:
    // Needs the list module (dmMicroBlogList).
    TPvQjMicroBlogListViewController();
    ~TPvQjMicroBlogListViewController() override;

    TframMicroBlogList* ListFrame() const;

    // Tags 0-20 (6 is not used: null).
    QAction* MicroBlogAction(int tag) const { return m_mbActions.value(tag); }
    QList<QAction*> MicroBlogActions() const { return m_mbActions; }
    void ExecuteMicroBlogAction(QAction* action);
    void ExecuteMicroBlogAction(int tag);

    // The node the work area shows (read when it was selected).
    const TPvLkNoteMicroBlogListInfoRec& SelectedList() const { return m_selected; }
    std::uint16_t HiddenListTypes() const { return m_hiddenListTypes; }

    // The node of the account's list of that type; types 0-2: the first node of the type.
    bool SelectList(std::int32_t accountId, int listType);
    // Following and followers are left out (the insert-note wizard).
    void HideSpecialLists();
    // The node focused in the work area's root list of microblog lists.
    TPvLkNoteMicroBlogListInfoRec GetWorkAreaSelectedListInfo() const;
    // A friend was dropped (main window).
    void RemoveFriend(std::int32_t accountId, const QString& userName);

    void SelectListInfo(const TPvLkNoteMicroBlogListInfoRec& node);
    void RefreshMessages();
    void UpdateActions();
    void RemoveAccountOrList(const TPvLkNoteMicroBlogListInfoRec& node);
    // 0 new account, 2 configure the selected account, 3 refresh both friend lists of it.
    void ShowAccountWizard(int mode);
    void FocusSender(const TPvQjNoteInfoRec& note, std::uint8_t& answer, TPvLkMicroBlogFocusFriendInfoRec& focus);
    void FocusFriend(const TPvLkMicroBlogFriendRec& friendRec, int listKind);
    // New messages of the account arrived (the work area counted them).
    void PostNewCounts(std::int32_t accountId, int count);
    // Whether a post of the note belongs to the selected node's account.
    bool IsPostOfSelectedAccount(const TPvQjNoteInfoRec& note) const;
    pv::MessageTarget HiddenWindow() const;

    int GetSelectedValue() override;
    void GetFocusedNote(TPvQjNoteInfoRec& note) override;
    bool IsNoteView() const override { return false; }
    void GetSelectedNotes(bool fromStore, TPvQjNoteInfoArray& notes) override;
    void BrowseNote() override;
    void NoteSaved(const TPvQjNoteInfoRec& note) override;
    void NoteUpdated(const TPvQjNoteInfoRec& note) override;
    void NoteDeleted(const TPvQjNoteInfoRec& note) override;
    void NoteChanged(const TPvQjNoteInfoRec& note) override;
    void DoSelectionChanged() override;
    void Refresh() override;
    void InitView() override;
    void ExpandAll() override;
    void CollapseAll() override;
    void AttachDataEvents() override;
    void Activate() override;

    // The tree's context menu (list type, screen x, y).
    std::function<void(int listType, int x, int y)> OnListNotify;
    std::function<void(const TPvLkNoteMicroBlogListInfoRec& node, TPvLkMicroBlogFocusFriendFilterInfoRec& filter, int& flag)>
        OnGetFocusFriendFilter;
    // With it set, statuses opened in the work area go here instead of their links (the wizard).
    std::function<void(const TPvQjNoteInfoRec& note)> OnOpenMessage;
    std::function<void(const TPvQjNoteInfoRec& note)> OnFocusedMessageChanged;
    std::function<void(const TPvLkMicroBlogFocusFriendFilterInfoRec& filter)> OnFocusFriendChosen;
    // The node the work area now shows (the main window's toolbar and tweet browser follow it).
    std::function<void(const TPvLkNoteMicroBlogListInfoRec& node)> OnListSelected;

private:
    QAction* addMicroBlogAction(int tag, const char* name);
    void listSelected(const TPvLkNoteMicroBlogListInfoRec& node);
    void openNewFromStatus(const TPvQjNoteInfoRec& note, int mode);
    void backupWizard(std::int32_t accountId, bool following);
    qintptr hiddenWndProc(int msg, qintptr wParam, qintptr lParam);

    QPointer<TframMicroBlogList> m_frame;
    QList<QAction*> m_mbActions;
    TPvLkNoteMicroBlogListInfoRec m_selected;
    std::uint16_t m_hiddenListTypes = 0;
    std::unique_ptr<pv::MessageWindow> m_window;
};
