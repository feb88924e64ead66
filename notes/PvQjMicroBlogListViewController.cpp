/*
 * Drives the microblog view: a frame with a tree of accounts and lists on one side, the message
 * list returned by NoteList() on the other. A tree selection runs through listSelected and
 * SelectListInfo, which stores the node in m_selected, and RefreshMessages, which loads the
 * messages and then updates the actions. Commands arrive by tag in ExecuteMicroBlogAction and work
 * on the selected node or on the message list. Activate connects the message list's callbacks to
 * this class. Unread counts travel through a hidden window, whose messages end in the frame.
 */
#include "notes/PvQjMicroBlogListViewController.h"

#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "microblog_ui/framMicroBlogList.h"
#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"
#include "notes/framNoteList.h"
#include "platform/MessageWindow.h"
#include "platform/data/DataCursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTreeView>

namespace {

// Types 13 and 14 (following, followers).
constexpr std::uint16_t kSpecialListTypes = 24576;
constexpr int kFollowingList = 13;
constexpr int kFollowersList = 14;
constexpr int kMessageCards = 2;

bool isStatusList(int type)
{
    return type == kMessageCards || (type >= PvMicroBlogListType::Latest && type <= PvMicroBlogListType::LastUserList);
}

QWidget* dialogOwner()
{
    return QApplication::activeWindow();
}

} // namespace

TPvQjMicroBlogListViewController::TPvQjMicroBlogListViewController() : m_window(std::make_unique<pv::MessageWindow>(QStringLiteral("MicroBlogListView")))
{
    // The position in m_mbActions equals the tag. Tag 6 has no command, and its null entry keeps
    // the later ones in step: tag 7 sits at index 7.
    for (int tag = 0; tag <= 20; ++tag)
        m_mbActions << (tag == 6 ? nullptr : addMicroBlogAction(tag, "acMicroBlog"));
    // Browsing a status opens its links; the base view has nothing to browse.
    Action(3)->setStatusTip(QString());
    Action(3)->setToolTip(QStringLiteral("Browse Note"));

    m_window->setHandler(kMsgMicroBlogLatestShown, [this](const pv::Message& m) { return hiddenWndProc(m.msg, m.wParam, m.lParam); });
    m_window->setHandler(kMsgMicroBlogNewCounts, [this](const pv::Message& m) { return hiddenWndProc(m.msg, m.wParam, m.lParam); });

    m_frame = new TframMicroBlogList(nullptr, true);
    static_cast<TPvQjFrameControl*>(NavigationDisplay->Control.get())->Frame = m_frame.data();
    m_frame->OnListSelected = [this](const TPvLkNoteMicroBlogListInfoRec& info) { listSelected(info); };
    m_frame->OnDeleteKey = [this](const TPvLkNoteMicroBlogListInfoRec& info) { RemoveAccountOrList(info); };
    m_frame->OnSetupClick = [this](QObject*) { ShowAccountWizard(1); };
    m_frame->OnContextMenu = [this](int listType, int x, int y) {
        if (OnListNotify)
            OnListNotify(listType, x, y);
    };
    // Needs the actions and the frame in place; with no current node it turns the message commands
    // off.
    UpdateActions();
}

TPvQjMicroBlogListViewController::~TPvQjMicroBlogListViewController()
{
    // The window's handlers use the frame, so the window closes first.
    m_window->close();
    delete m_frame.data();
}

QAction* TPvQjMicroBlogListViewController::addMicroBlogAction(int tag, const char* name)
{
    // The owner is both parent and connection context, so the actions and their connections end
    // with it. The tag travels in the action's data and comes back in ExecuteMicroBlogAction.
    auto* action = new QAction(m_actionOwner.get());
    action->setObjectName(QString::fromLatin1(name) + QString::number(tag));
    action->setData(tag);
    QObject::connect(action, &QAction::triggered, m_actionOwner.get(), [this, action] { ExecuteMicroBlogAction(action); });
    return action;
}

TframMicroBlogList* TPvQjMicroBlogListViewController::ListFrame() const
{
    return m_frame.data();
}

pv::MessageTarget TPvQjMicroBlogListViewController::HiddenWindow() const
{
    return m_window->target();
}

// wParam carries the account and lParam the count. PostNewCounts(5, 3) ends here as an update of
// account 5 with 3, while showing that account's Latest list passes 0 whatever lParam holds.
qintptr TPvQjMicroBlogListViewController::hiddenWndProc(int msg, qintptr wParam, qintptr lParam)
{
    if (!m_frame)
        return 0;
    // 3444: the unread messages are being read, so they join the total; 3445: new ones arrived.
    m_frame->UpdateNewMessageCounts(std::int32_t(wParam), msg == kMsgMicroBlogNewCounts ? int(lParam) : 0);
    return 0;
}

// The message list reports its counts here; going through the window gives them the same path to
// the frame as the message posted by RefreshMessages.
void TPvQjMicroBlogListViewController::PostNewCounts(std::int32_t accountId, int count)
{
    m_window->post(kMsgMicroBlogNewCounts, accountId, count);
}

// --- commands ----------------------------------------------------------------------------------

void TPvQjMicroBlogListViewController::ExecuteMicroBlogAction(QAction* action)
{
    if (action)
        ExecuteMicroBlogAction(action->data().toInt());
}

void TPvQjMicroBlogListViewController::ExecuteMicroBlogAction(int tag)
{
    TframNoteList* list = NoteList();
    // A copy, so that the account stays the same for this command if a dialog or reload replaces
    // m_selected meanwhile. ShowAccountWizard is the exception: it reads m_selected itself.
    const TPvLkNoteMicroBlogListInfoRec node = m_selected;
    guarded([&] {
        switch (tag) {
        case 0:
            ShowAccountWizard(1);
            break;
        case 1:
            ShowAccountWizard(2);
            break;
        case 2:
            // One command, two wizards: an account node refreshes through mode 3, a following or
            // followers node through the backup wizard, with true for type 13 and false for 14.
            if (node.MicroBlogListType == PvMicroBlogListType::Account)
                ShowAccountWizard(3);
            else if (node.MicroBlogListType == kFollowingList || node.MicroBlogListType == kFollowersList)
                backupWizard(node.AccountId, node.MicroBlogListType == kFollowingList);
            break;
        case 3:
            RemoveAccountOrList(node);
            break;
        case 4:
            QGuiApplication::clipboard()->setText(node.Permalink);
            break;
        case 5:
            // The address comes from the service: only web and mail addresses open.
            if (!node.Permalink.isEmpty() && !pv::openOutsideLink(node.Permalink))
                ShowErrorMessage(QStringLiteral("This address cannot be opened: %1").arg(node.Permalink), dialogOwner());
            break;
        case 7: {
            TPvLkMicroBlogFriendRec friendRec;
            friendRec.AccountId = node.MicroBlogListType >= kMessageCards ? node.AccountId : -1;
            if (dmMicroBlogAccount)
                dmMicroBlogAccount->ShowFollowWizard(true, friendRec);
            break;
        }
        case 8:
            if (list)
                list->ReplyToSelectedFollower();
            break;
        case 9:
            if (list)
                QGuiApplication::clipboard()->setText(list->GetSelectedStatusLinks().join(QStringLiteral("\r\n")));
            break;
        case 10:
            if (list)
                list->ReplyToSelectedFollowing();
            break;
        case 11:
            if (list)
                list->DirectMessageFollowing();
            break;
        case 12:
            if (list)
                list->DirectMessageFollower();
            break;
        case 13:
            if (list)
                list->FocusSelectedFollowing();
            break;
        case 14:
            if (list)
                list->FocusSelectedFollower();
            break;
        case 15:
            if (list)
                list->UnfollowSelectedFollowing();
            break;
        case 16:
            if (list)
                list->FollowSelectedFollower();
            break;
        case 17:
            backupWizard(node.AccountId, true);
            break;
        case 18:
            backupWizard(node.AccountId, false);
            break;
        case 19:
            if (list)
                list->CancelSelectedScheduledStatuses();
            break;
        case 20:
            if (list)
                list->CancelAllScheduledStatuses();
            break;
        default:
            break;
        }
    });
}

void TPvQjMicroBlogListViewController::backupWizard(std::int32_t accountId, bool following)
{
    if (dmMicroBlogAccount && dmMicroBlogAccount->ShowBackupWizard(accountId, following))
        Refresh();
}

void TPvQjMicroBlogListViewController::ShowAccountWizard(int mode)
{
    // Mode 2 configures and mode 3 refreshes the account of the selected node.
    const std::int32_t accountId = mode >= 2 ? m_selected.AccountId : 0;
    // Mode 1 goes ahead with account 0. Modes 2 and 3 need an existing account, and an id of 0
    // means the selected node has none, so no dialog opens.
    if (mode >= 2 && accountId == 0)
        return;
    ShowMicroBlogAccountWizard(mode, accountId, dialogOwner());
}

// Reached from the frame's delete key and from tag 3. Node types other than accounts and user
// lists fall through without a message, so such nodes cannot be removed here.
void TPvQjMicroBlogListViewController::RemoveAccountOrList(const TPvLkNoteMicroBlogListInfoRec& node)
{
    const int type = node.MicroBlogListType;
    if (type == PvMicroBlogListType::Account) {
        if (AskYesNo(QStringLiteral("Are you sure you want to remove \"%1\" ?").arg(node.MicroBlogListName), dialogOwner()) != kMrYes)
            return;
        QString error;
        if (!dmMicroBlogAccount || !dmMicroBlogAccount->DeleteAccount(node.AccountId, &error))
            ShowErrorMessage(error.isEmpty() ? QStringLiteral("The microblog account could not be deleted.") : error, dialogOwner());
    } else if (type >= PvMicroBlogListType::FirstUserList && type <= PvMicroBlogListType::LastUserList) {
        // DeleteCurrent acts on the controller's current record, so the node must be selected
        // first. If that fails nothing is deleted, rather than whichever list happened to be
        // current.
        if (m_frame && m_frame->SelectList(node.Id))
            m_frame->Controller()->DeleteCurrent();
    }
}

// --- selection ---------------------------------------------------------------------------------

bool TPvQjMicroBlogListViewController::SelectList(std::int32_t accountId, int listType)
{
    if (!m_frame)
        return false;
    // For types up to 2 the account id is not used. Higher types are found by account and type
    // together.
    if (listType <= kMessageCards) {
        // The first node of that type.
        pv::DataCursor& lookup = m_frame->Controller()->Lookup();
        if (!lookup.locate(QStringLiteral("MicroBlogListType"), pv::DataValue(listType)))
            return false;
        // The id comes from the row locate() has just moved the cursor to, so the two calls must
        // stay in this order.
        return m_frame->SelectList(std::int32_t(lookup.asInteger(QStringLiteral("Id"))));
    }
    return m_frame->LocateAccountList(accountId, listType);
}

void TPvQjMicroBlogListViewController::HideSpecialLists()
{
    // Bit n hides type n: 2^13 + 2^14 = 8192 + 16384 = 24576. The mask is kept because
    // RefreshMessages applies it to the message list when an account is shown.
    m_hiddenListTypes = kSpecialListTypes;
    if (m_frame)
        m_frame->HideKinds(m_hiddenListTypes);
}

TPvLkNoteMicroBlogListInfoRec TPvQjMicroBlogListViewController::GetWorkAreaSelectedListInfo() const
{
    return NoteList() ? NoteList()->GetSelectedListInfo() : TPvLkNoteMicroBlogListInfoRec();
}

void TPvQjMicroBlogListViewController::RemoveFriend(std::int32_t accountId, const QString& userName)
{
    if (NoteList())
        NoteList()->RemoveFriend(accountId, userName);
}

void TPvQjMicroBlogListViewController::listSelected(const TPvLkNoteMicroBlogListInfoRec& node)
{
    // A selection in an inactive view is dropped, not queued: m_selected keeps its old value until
    // a later selection or Refresh.
    if (Active)
        guarded([&] { SelectListInfo(node); });
}

// m_selected has to be set first, as RefreshMessages reads it. Listeners are told last, after the
// message list has been given the new node.
void TPvQjMicroBlogListViewController::SelectListInfo(const TPvLkNoteMicroBlogListInfoRec& node)
{
    m_selected = node;
    RefreshMessages();
    if (OnListSelected)
        OnListSelected(m_selected);
}

void TPvQjMicroBlogListViewController::RefreshMessages()
{
    TPvLkMicroBlogFocusFriendFilterInfoRec filter;
    int flag = 0;
    if (OnGetFocusFriendFilter)
        OnGetFocusFriendFilter(m_selected, filter, flag);
    if (TframNoteList* list = NoteList())
        list->ShowList(m_selected, filter, true, flag);
    if (m_selected.Id != 0) {
        if (m_selected.MicroBlogListType == PvMicroBlogListType::Account && m_hiddenListTypes != 0) {
            if (NoteList())
                NoteList()->FilterMicroBlogLists(m_hiddenListTypes);
        } else if (m_selected.MicroBlogListType == PvMicroBlogListType::Latest) {
            // After the work area has been reloaded: the unread messages are now read.
            m_window->post(kMsgMicroBlogLatestShown, m_selected.AccountId, 0);
        }
    }
    // Comes last because UpdateActions asks the reloaded list for its selection.
    DoSelectionChanged();
}

// Sets the states from the tree's current node and the message list's selection. Tags 0, 8 and 10
// to 20 keep their state, so their commands must cope with a missing list themselves.
void TPvQjMicroBlogListViewController::UpdateActions()
{
    // The type is read from the tree, not from m_selected. With no current node it is -1, which
    // also switches off the widest test below, type > 0.
    const int type = m_frame && m_frame->Tree()->currentIndex().isValid() ? m_frame->GetSelectedListType() : -1;
    TframNoteList* list = NoteList();
    const bool statuses = isStatusList(type) && list && !list->IsSelectionEmpty();
    for (QAction* action : {Action(1), Action(2), Action(3), Action(4), MicroBlogAction(9)})
        action->setEnabled(statuses);
    // Narrows the state set in the loop, so it has to follow it: Action(1) also needs the focused
    // message to be an own one.
    if (statuses)
        Action(1)->setEnabled(list->IsFocusedMessageOwn());
    MicroBlogAction(1)->setEnabled(type == PvMicroBlogListType::Account);
    MicroBlogAction(3)->setEnabled(type == PvMicroBlogListType::Account
                                   || (type >= PvMicroBlogListType::FirstUserList && type <= PvMicroBlogListType::LastUserList));
    // Refreshing both lists runs on the account node; following and followers refresh theirs.
    MicroBlogAction(2)->setEnabled(type == PvMicroBlogListType::Account || type == kFollowingList || type == kFollowersList);
    MicroBlogAction(4)->setEnabled(type == PvMicroBlogListType::Account);
    MicroBlogAction(5)->setEnabled(type == PvMicroBlogListType::Account);
    MicroBlogAction(7)->setEnabled(type > 0);
}

void TPvQjMicroBlogListViewController::DoSelectionChanged()
{
    // The base class goes first so that the microblog rules decide the final enabled states.
    TPvQjCustomNoteViewController::DoSelectionChanged();
    UpdateActions();
}

// --- slots -------------------------------------------------------------------------------------

int TPvQjMicroBlogListViewController::GetSelectedValue()
{
    return NoteList() ? NoteList()->GetRowCount() : 0;
}

void TPvQjMicroBlogListViewController::GetFocusedNote(TPvQjNoteInfoRec&) {}

void TPvQjMicroBlogListViewController::GetSelectedNotes(bool fromStore, TPvQjNoteInfoArray& notes)
{
    if (NoteList())
        notes = NoteList()->GetSelectedNotes(fromStore);
}

void TPvQjMicroBlogListViewController::BrowseNote()
{
    if (NoteList())
        NoteList()->OpenSelectedStatusLinks();
}

// A note can hold posts of several accounts, and one match is enough. The account is compared with
// the node's Pid, as in NoteSaved, and not with its AccountId.
bool TPvQjMicroBlogListViewController::IsPostOfSelectedAccount(const TPvQjNoteInfoRec& note) const
{
    for (const TPvLkMicroBlogPostRec& post : note.Posts)
        if (post.AccountId == m_selected.Pid)
            return true;
    return false;
}

void TPvQjMicroBlogListViewController::NoteSaved(const TPvQjNoteInfoRec& note)
{
    const TPvLkMicroBlogPostRec* post = nullptr;
    // The first post of the account decides. The pointer leads into note.Posts, which stays valid
    // because note is constant here and outlives its use.
    for (const TPvLkMicroBlogPostRec& p : note.Posts)
        if (p.AccountId == m_selected.Pid) {
            post = &p;
            break;
        }
    if (!post)
        return;
    bool shows = false;
    // Decides whether the selected list would show the post, so a message that belongs elsewhere
    // does not appear in it. For type 6 with Pid 5, a post from sender 5 to receiver 0 updates a
    // row, while one to receiver 9 is ignored. Types without a case ignore the note.
    switch (m_selected.MicroBlogListType) {
    case 6:
        shows = post->Sender.Id == m_selected.Pid && post->Receiver.Id <= 0;
        break;
    case 7:
        shows = post->Sender.Id != 0 && post->Receiver.Id != 0 && post->Sender.Id == m_selected.Pid && post->Receiver.Id == m_selected.Pid;
        break;
    case 8:
        shows = post->PostType != 4;
        break;
    default:
        break;
    }
    if (!shows)
        return;
    if (NoteList())
        NoteList()->UpdateMessageRow(note);
    DoSelectionChanged();
}

void TPvQjMicroBlogListViewController::NoteUpdated(const TPvQjNoteInfoRec& note)
{
    if (NoteList())
        NoteList()->UpdateNoteRow(note);
    DoSelectionChanged();
}

void TPvQjMicroBlogListViewController::NoteDeleted(const TPvQjNoteInfoRec& note)
{
    // The row is found by the id of the first post, so a note without posts removes no row.
    if (NoteList() && !note.Posts.isEmpty())
        NoteList()->DeleteStatusRowById(note.Posts.first().PostId);
    DoSelectionChanged();
}

void TPvQjMicroBlogListViewController::NoteChanged(const TPvQjNoteInfoRec& note)
{
    const int type = m_selected.MicroBlogListType;
    // Types 6 to 8 are the ones NoteSaved has cases for; here the whole list is reloaded in place
    // of a single row.
    if (IsPostOfSelectedAccount(note) && type >= 6 && type <= 8)
        Refresh();
}

void TPvQjMicroBlogListViewController::Refresh()
{
    if (!m_frame)
        return;
    TPvLkNoteMicroBlogListInfoRec node;
    // The node is read from the tree again, and SelectListInfo is called directly, so this also
    // works when listSelected would drop the selection for an inactive view.
    if (m_frame->Tree()->currentIndex().isValid())
        m_frame->GetSelectedListInfo(node);
    guarded([&] { SelectListInfo(node); });
}

void TPvQjMicroBlogListViewController::InitView()
{
    if (!m_frame)
        return;
    // Bound once when made; a fresh view starts on its first node.
    m_frame->BindData();
    if (!m_frame->Tree()->currentIndex().isValid() && m_frame->Tree()->model() && m_frame->Tree()->model()->rowCount() > 0)
        m_frame->Tree()->setCurrentIndex(m_frame->Tree()->model()->index(0, 0));
    ExpandAll();
}

void TPvQjMicroBlogListViewController::ExpandAll()
{
    if (m_frame)
        m_frame->ExpandAll();
}

void TPvQjMicroBlogListViewController::CollapseAll()
{
    if (m_frame)
        m_frame->FullCollapse();
}

void TPvQjMicroBlogListViewController::AttachDataEvents()
{
    TframNoteList* list = NoteList();
    if (!list)
        return;
    // The listener is looked up when a note is opened, so it may be set after this. With none,
    // opening a message opens its links.
    list->OnOpenNote = [this](const TPvQjNoteInfoRec& note) {
        if (OnOpenMessage)
            OnOpenMessage(note);
        else
            BrowseNote();
    };
    list->OnNewNoteRequest = [this] { NewNote(); };
    list->OnDeleteRequest = [this](QObject*, int) { DeleteNote(); };
}

// Activate passes mode 1 for a retweet, 2 for a reply and 3 for a direct message; the mode goes to
// the listener unchanged.
void TPvQjMicroBlogListViewController::openNewFromStatus(const TPvQjNoteInfoRec& note, int mode)
{
    // A new note based on the status: never the stored note of it.
    TPvQjNoteInfoRec based = note;
    based.Id = 0;
    if (OnOpenNotes)
        OnOpenNotes({based}, mode);
}

// Assignment replaces earlier callbacks, so a second run leaves no duplicates. They capture this
// and may run only while the controller exists.
void TPvQjMicroBlogListViewController::Activate()
{
    AttachDataEvents();
    TframNoteList* list = NoteList();
    if (!list)
        return;
    list->OnMicroBlogListNodeOpen = [this](std::int32_t listId) {
        if (m_frame)
            m_frame->SelectList(listId);
    };
    list->OnRetweet = [this](const TPvQjNoteInfoRec& note) { openNewFromStatus(note, 1); };
    list->OnReply = [this](const TPvQjNoteInfoRec& note) { openNewFromStatus(note, 2); };
    list->OnDirectMessage = [this](const TPvQjNoteInfoRec& note) { openNewFromStatus(note, 3); };
    list->OnFocusSender = [this](const TPvQjNoteInfoRec& note, std::uint8_t& answer, TPvLkMicroBlogFocusFriendInfoRec& focus) {
        FocusSender(note, answer, focus);
    };
    list->OnFocusFriend = [this](const TPvLkMicroBlogFriendRec& friendRec, int listKind) { FocusFriend(friendRec, listKind); };
    list->OnFollowFriend = [this](const TPvLkMicroBlogFriendRec& friendRec) {
        if (dmMicroBlogAccount)
            guarded([&] { dmMicroBlogAccount->ShowFollowWizard(true, friendRec); });
        DoSelectionChanged();
    };
    list->OnUnfollowFriend = [this](const TPvLkMicroBlogFriendRec& friendRec) {
        if (dmMicroBlogAccount)
            guarded([&] { dmMicroBlogAccount->ShowFollowWizard(false, friendRec); });
    };
    // Bound once: the view reloads only when the wizard ended with OK.
    list->OnRefreshAccount = [this](std::int32_t accountId) { guarded([&] { backupWizard(accountId, false); }); };
    list->OnPostCountsChanged = [this](std::int32_t accountId, int count) { PostNewCounts(accountId, count); };
    list->OnFocusedMessageChanged = [this](const TPvQjNoteInfoRec& note) {
        Action(1)->setEnabled(note.OwnNote);
        if (OnFocusedMessageChanged)
            OnFocusedMessageChanged(note);
    };
    list->OnLayoutChanged = [this] { DoSelectionChanged(); };
}

// --- focus list --------------------------------------------------------------------------------

void TPvQjMicroBlogListViewController::FocusSender(const TPvQjNoteInfoRec& note, std::uint8_t& answer, TPvLkMicroBlogFocusFriendInfoRec& focus)
{
    // On this exit focus and answer keep the caller's values. Later exits have already overwritten
    // focus, while answer changes only once the question has been asked.
    if (note.Posts.isEmpty())
        return;
    const TPvLkMicroBlogPostRec& post = note.Posts.first();
    focus = TPvLkMicroBlogFocusFriendInfoRec();
    focus.AccountId = post.AccountId;
    focus.OwnNode = post.PostType == 2;
    const TPvQjMicroBlogPostTargetRec* user = nullptr;
    switch (post.PostType) {
    case 2:
    case 6:
    case 10:
        user = &post.Sender;
        break;
    case 3:
    case 4:
    case 9: {
        // The account's own messages name the other side as receiver.
        TPvLkMicroBlogAccountRec account;
        if (dmMicroBlogAccount)
            dmMicroBlogAccount->GetAccount(post.AccountId, false, account);
        // An empty account id must not match an empty sender id, hence the first test. With
        // account user 77, a post from 77 to 90 focuses 90, and so does a post from 90 to 77.
        const bool fromAccount = !account.AccountUserId.isEmpty() && post.Sender.UserId == account.AccountUserId;
        user = fromAccount ? &post.Receiver : &post.Sender;
        break;
    }
    default:
        return;
    }
    focus.Id = user->Id;
    focus.UserId = user->UserId;
    focus.FriendName = user->DisplayName.isEmpty() ? user->Username : user->DisplayName;
    focus.Permalink = user->Homepage;
    focus.Picture = user->Picture;
    TPvLkMicroBlogFocusFriendDataController controller;
    controller.AddFriend(focus);
    if (dmMicroBlogAccount)
        dmMicroBlogAccount->RefreshFocusFriendCounts(controller, false);
    // Read back because the id tested next belongs to the controller's item; with zero or less the
    // friend does not count as added, and no question follows.
    focus = controller.Items.first();
    if (focus.Id <= 0)
        return;
    answer = std::uint8_t(AskYesNo(QStringLiteral("\"%1\" has been successfully added to the focus list, do you want to focus on \"%1\" now? "
                                                  "You may also change the focus via the combo box on the upper right corner later.")
                                       .arg(focus.FriendName),
                                   dialogOwner()));
    if (answer != kMrYes || !OnFocusFriendChosen)
        return;
    TPvLkMicroBlogFocusFriendFilterInfoRec filter;
    filter.Id = focus.Id;
    filter.FriendName = focus.FriendName;
    filter.FriendType = 2;
    filter.AccountId = focus.AccountId;
    OnFocusFriendChosen(filter);
}

void TPvQjMicroBlogListViewController::FocusFriend(const TPvLkMicroBlogFriendRec& friendRec, int listKind)
{
    TPvLkMicroBlogFocusFriendInfoRec focus;
    focus.Id = friendRec.Id;
    focus.UserId = friendRec.ServerUserId;
    focus.FriendName = friendRec.DisplayName.isEmpty() ? friendRec.Username : friendRec.DisplayName;
    focus.Permalink = friendRec.Homepage;
    focus.AccountId = friendRec.AccountId;
    focus.Picture = friendRec.Picture16.isEmpty() ? friendRec.Picture : friendRec.Picture16;
    focus.ListKinds = listKind == 2 ? 14 : 6;
    TPvLkMicroBlogFocusFriendDataController controller;
    controller.AddFriend(focus);
    if (dmMicroBlogAccount)
        dmMicroBlogAccount->RefreshFocusFriendCounts(controller, false);
    // Just a message, without FocusSender's offer to switch the focus. An item whose id is zero or
    // less passes silently.
    if (controller.Items.first().Id > 0)
        ShowInfoMessage(QStringLiteral("\"%1\" has been successfully added to the focus list.").arg(focus.FriendName), dialogOwner());
}
