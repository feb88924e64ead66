// The work area's microblog pages: latest and archived messages, scheduled statuses, connections,
// how they load, and the purge of an archive.
#include "notes/framNoteList.h"

#include "core/db/dmQessikDB.h"
#include "core/dmImages.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "microblog_ui/PvJMicroblogStatusManagementThread.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "microblog_ui/dmMicroBlogFriends.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "microblog_ui/frmMicroblogConnections.h"
#include "microblog_ui/frmMicroblogStatusPanel.h"
#include "notes/card_view/framNoteCardView.h"
#include "notes/dmNotes.h"
#include "platform/data/DataCursor.h"
#include "task_hub/dmQeTaskManager.h"
#include "task_hub/framTaskManager.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <limits>

namespace {

// A panel's card views (one kind, or all five for 0) stay locked on every way out.
class ViewsLocked {
public:
    // Begin and end must get the same panel and kind, so both are stored. Copying is deleted
    // because a second destructor would end an update that was begun once. The panel has to
    // outlive the guard.
    ViewsLocked(TfrmMicroblogStatusPanel* panel, int kind) : m_panel(panel), m_kind(kind) { m_panel->BeginUpdateViews(m_kind); }
    ~ViewsLocked() { m_panel->EndUpdateViews(m_kind); }
    ViewsLocked(const ViewsLocked&) = delete;
    ViewsLocked& operator=(const ViewsLocked&) = delete;

private:
    TfrmMicroblogStatusPanel* m_panel;
    int m_kind;
};

// Window updates of a widget stay off on every way out.
class UpdatesLocked {
public:
    // The earlier state is read before updates go off and is put back later. If updates were
    // already off, they stay off after the guard ends, so guards can be nested.
    explicit UpdatesLocked(QWidget* w) : m_w(w), m_was(w->updatesEnabled()) { m_w->setUpdatesEnabled(false); }
    ~UpdatesLocked() { m_w->setUpdatesEnabled(m_was); }
    UpdatesLocked(const UpdatesLocked&) = delete;
    UpdatesLocked& operator=(const UpdatesLocked&) = delete;

private:
    QWidget* m_w;
    bool m_was;
};

// The message tables' after-scroll handling is off while the area reloads.
class ScrollHandlingDetached {
public:
    ScrollHandlingDetached() { dmNotes->DetachScrollHandling(); }
    ~ScrollHandlingDetached()
    {
        // The data module may be gone by the time the guard ends, hence the test; the constructor
        // needs it to exist.
        if (dmNotes)
            dmNotes->AttachScrollHandling();
    }
    ScrollHandlingDetached(const ScrollHandlingDetached&) = delete;
    ScrollHandlingDetached& operator=(const ScrollHandlingDetached&) = delete;
};

bool focusedOnFriend(std::uint8_t filterKind)
{
    // Filter kinds 1 and 2 narrow the lists to one friend, whose id is in the filter. Kind 0 is
    // the whole account, and callers show nothing for any other kind.
    return filterKind == 1 || filterKind == 2;
}

} // namespace

TdmMicroBlogFriends* TframNoteList::FriendsData(int listKind) const
{
    // Null for any other kind, and for 1 and 2 as long as buildMicroblogPages has not created the
    // lists, so callers have to test the result.
    return listKind == 1 ? m_following.get() : listKind == 2 ? m_followers.get() : nullptr;
}

void TframNoteList::buildMicroblogPages()
{
    m_filter.Id = 0;
    m_filter.FriendType = 0;
    // Set before the panels exist; relayNewCounts tests m_latest for that reason.
    dmNotes->OnNewCountsChanged = [this](const TPvJMicroblogAccountPostStatisticRec& counts) { relayNewCounts(counts); };

    const struct {
        TfrmMicroblogStatusPanel** panel;
        const char* name;
        bool archive;
    } panels[] = {{&m_latest, "cxtsLatest", false}, {&m_archive, "cxtsArchive", true}};
    // Pages are added in the order latest, archive, scheduled, connections, which matches the page
    // numbers 1 to 4 that ShowList uses. Keep the order when adding a page.
    for (const auto& p : panels) {
        auto* panel = new TfrmMicroblogStatusPanel(cxpcNotes);
        panel->setObjectName(QString::fromLatin1(p.name));
        panel->PanelRole = p.archive ? 2 : 1;
        // Each of the five list kinds has its own data set, and the archive's sets are separate
        // from the latest ones, so both panels can hold rows at the same time.
        for (int kind = 1; kind <= 5; ++kind)
            panel->SetListDataSource(kind, &dmNotes->GetMessageDataSet(p.archive, kind));
        cxpcNotes->addWidget(panel);
        *p.panel = panel;
        bindStatusPanel(panel, p.archive);
    }

    // Scheduled statuses: the hub's jobs, when the hub runs.
    cxtsTaskList = new QWidget(cxpcNotes);
    cxtsTaskList->setObjectName(QStringLiteral("cxtsTaskList"));
    auto* taskColumn = new QVBoxLayout(cxtsTaskList);
    taskColumn->setContentsMargins(0, 0, 0, 0);
    // The hub is looked for once, while the pages are built. If it is absent, the label takes the
    // page and no task manager is made, which is why later users of m_taskManager test it.
    if (dmQeTaskManager) {
        m_taskManager = new TframTaskManager(cxtsTaskList, dmQeTaskManager->TaskMaintenance(), [](int index) {
            QPixmap picture;
            if (dmImages)
                dmImages->GetBitmap16(index, &picture);
            return picture;
        });
        m_taskManager->SetDisplayMode(1);
        // The owner's events are tested when they fire, not here, so the owner can set or change
        // them after the pages are built. The panel and connection handlers below follow the same
        // rule.
        m_taskManager->OnContextPopup = [this](int x, int y) {
            if (OnTaskListContextMenu)
                OnTaskListContextMenu(x, y);
        };
        m_taskManager->OnRecordCountChanged = [this](QObject*, int count) {
            if (OnTaskCountChanged)
                OnTaskCountChanged(1, count);
        };
        taskColumn->addWidget(m_taskManager);
    } else {
        auto* none = new QLabel(tr("Scheduled messages are listed once the task hub is running."), cxtsTaskList);
        none->setAlignment(Qt::AlignCenter);
        taskColumn->addWidget(none);
    }
    cxpcNotes->addWidget(cxtsTaskList);

    // Both friend lists must exist before their data sources are handed to the connections page
    // below.
    m_following = std::make_unique<TdmMicroBlogFriends>();
    m_followers = std::make_unique<TdmMicroBlogFriends>();
    m_connections = new TfrmMicroblogConnections(cxpcNotes);
    m_connections->setObjectName(QStringLiteral("cxtsConnection"));
    m_connections->SetFriendsDataSource(1, m_following->dsFriends());
    m_connections->SetFriendsDataSource(2, m_followers->dsFriends());
    cxpcNotes->addWidget(m_connections);
    bindConnections();
}

void TframNoteList::bindStatusPanel(TfrmMicroblogStatusPanel* panel, bool archive)
{
    // Loading can throw. This wrapper shows the error and ends it here, so that it doesn't travel
    // on into the panel that raised the event.
    const auto guarded = [this](const std::function<void()>& work) {
        try {
            work();
        } catch (const std::exception& e) {
            ShowErrorMessage(QString::fromUtf8(e.what()), this);
        }
    };
    panel->OnMessageOpen = [this, archive](TfrmMicroblogStatusPanel*, int kind, int postId) {
        const TPvQjNoteInfoRec note = noteOfMessage(archive, kind, postId);
        // Id 0 means the message has no note to open.
        if (note.Id != 0)
            OpenNoteById(note.Id);
    };
    panel->OnMessageKeyDown = [this, panel](TfrmMicroblogStatusPanel*, int key, int, Qt::KeyboardModifiers modifiers) {
        // Qt reports the Enter key of the number pad with KeypadModifier set. Unless that bit is
        // removed, this Enter would fail the test for no modifiers and would not open the links.
        const Qt::KeyboardModifiers m = modifiers & ~Qt::KeypadModifier;
        if (m == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            OpenSelectedStatusLinks();
            return;
        }
        rowListKey(key, m, panel);
    };
    // The message buttons: the note of the status row, then the owner's event.
    panel->OnRetweet = [this, archive](TfrmMicroblogStatusPanel*, int kind, int postId) {
        // The buttons pass the kind and post id of their own row, whereas the RetweetMessage
        // command looks up the focused card. This also holds for the reply, direct message and
        // focus handlers.
        if (OnRetweet)
            OnRetweet(noteOfMessage(archive, kind, postId));
    };
    panel->OnReply = [this, archive](TfrmMicroblogStatusPanel*, int kind, int postId) {
        if (OnReply)
            OnReply(noteOfMessage(archive, kind, postId));
    };
    panel->OnDirectMessage = [this, archive](TfrmMicroblogStatusPanel*, int kind, int postId) {
        if (OnDirectMessage)
            OnDirectMessage(noteOfMessage(archive, kind, postId));
    };
    panel->OnFocusUser = [this, archive](TfrmMicroblogStatusPanel*, int kind, int postId) {
        if (!OnFocusSender)
            return;
        std::uint8_t answer = 0;
        TPvLkMicroBlogFocusFriendInfoRec focus;
        OnFocusSender(noteOfMessage(archive, kind, postId), answer, focus);
    };
    panel->OnContextMenu = [this, archive](TfrmMicroblogStatusPanel*, int kind, bool) {
        // The first number tells the owner where the menu was asked for: 4 latest, 5 archive, and
        // 13 or 14 from the connections page. The second is the list kind here but a has-selection
        // flag there.
        if (OnContextMenu)
            OnContextMenu(archive ? 5 : 4, kind);
    };
    panel->OnMoreAction = [this, archive](TfrmMicroblogStatusPanel*, int kind, QPoint point, bool hasMore) {
        if (OnMoreAction)
            OnMoreAction(archive, kind, point, hasMore);
    };
    panel->OnSelectionChanged = [this, archive, panel](TfrmMicroblogStatusPanel*, int kind, int postId, int position) {
        if (OnFocusedMessageChanged) {
            TPvQjNoteInfoRec note;
            note.Id = 0;
            // Without a post the lookup is skipped and the owner gets a note with Id 0, so it
            // still learns that no message is in focus.
            if (postId > 0)
                note = noteOfMessage(archive, kind, postId);
            OnFocusedMessageChanged(note);
        }
        if (OnMessagePositionChanged) {
            const TframNoteCardView* view = panel->CardView(kind);
            OnMessagePositionChanged(archive, kind, position, view ? view->LoadedCount() : 0, view ? view->TotalCount() : 0);
        }
    };
    panel->OnActivePaneChanged = [this](TfrmMicroblogStatusPanel*, QWidget* pane, int width, int kind, bool single) {
        if (OnStatusHint)
            OnStatusHint(pane, single ? 1 : 0, width, kind);
    };
    // The panel asks for messages: a whole reload of the kind, or one more page.
    panel->OnLoadMessages = [this, archive, guarded](TfrmMicroblogStatusPanel*, int kind, bool reload, bool fromLayout) {
        // The work runs before guarded returns, so capturing the handler's arguments by reference
        // holds.
        guarded([&] {
            // A reload replaces the rows of this one kind. A change of layout does so too, but
            // without forcing a recount, as reload is then false. Otherwise one more page is added
            // and the loaded rows stay.
            if (reload || fromLayout)
                ReloadAccountMessages(m_node.AccountId, m_filter, reload, kind, false, archive);
            else
                LoadMessages(archive, kind, 0, 0, false, m_node.AccountId);
        });
    };
    // The archive gets no handler for new messages; new counts are kept and hinted for the latest
    // messages only.
    if (archive)
        return;
    panel->OnNewMessagesRead = [this, guarded](TfrmMicroblogStatusPanel*, int kind, int count, bool goToTop) {
        guarded([&] {
            // Load first, then zero the count: if loading throws, the count of new messages stays
            // and the user can ask again.
            LoadMessages(false, kind, count, 1, false, m_node.AccountId);
            dmNotes->SetNewCount(m_node.AccountId, kind, 0);
            if (goToTop)
                m_latest->GoToTop();
        });
    };
}

void TframNoteList::bindConnections()
{
    m_connections->OnShowMore = [this](int listKind) {
        try {
            LoadConnections(m_node.AccountId, listKind, 0, false);
        } catch (const std::exception& e) {
            ShowErrorMessage(QString::fromUtf8(e.what()), this);
        }
    };
    m_connections->OnMoreAction = [this](int listKind, int x, int y) {
        if (OnConnectionPositionChanged)
            OnConnectionPositionChanged(listKind, x, y);
    };
    m_connections->OnFollowerHintClick = [this] {
        if (OnRefreshAccount)
            OnRefreshAccount(m_node.AccountId);
    };
    // These three ignore the record they are given and read the list's current friend again,
    // through the same commands the owner can call. Follow and remove pass the given record
    // straight on.
    m_connections->OnDirectMessage = [this](int listKind, const TPvLkMicroBlogFriendRec&) { DirectMessageFriend(listKind); };
    m_connections->OnReply = [this](int listKind, const TPvLkMicroBlogFriendRec&) { ReplyToFriend(listKind); };
    m_connections->OnFocus = [this](int listKind, const TPvLkMicroBlogFriendRec&) { FocusFriend(listKind); };
    m_connections->OnFollow = [this](int, const TPvLkMicroBlogFriendRec& friendRec) {
        if (OnFollowFriend)
            OnFollowFriend(friendRec);
    };
    m_connections->OnRemoveFriend = [this](int, const TPvLkMicroBlogFriendRec& friendRec) {
        if (OnUnfollowFriend)
            OnUnfollowFriend(friendRec);
    };
    m_connections->OnContextMenu = [this](int listKind, bool hasSelection) {
        // 13 and 14 are also the node types that ShowList maps to the following and the follower
        // list.
        if (OnContextMenu)
            OnContextMenu(listKind == 1 ? 13 : 14, hasSelection ? 1 : 0);
    };
    m_connections->OnCellDoubleClick = [this](int listKind, const TPvJFriendCardCellInfo&) { OpenFriendHomepage(listKind); };
}

TPvQjNoteInfoRec TframNoteList::noteOfMessage(bool archive, int listKind, std::int32_t postId)
{
    TPvQjNoteInfoRec note;
    // Set before the lookup so that callers can tell a message without a note by Id 0.
    note.Id = 0;
    dmNotes->GetNoteOfMessage(archive, postId, note, false, listKind);
    return note;
}

void TframNoteList::relayNewCounts(const TPvJMicroblogAccountPostStatisticRec& counts)
{
    // The owner hears about each account's counts; the hints below are for the account on show.
    if (OnPostCountsChanged)
        OnPostCountsChanged(counts.Id, counts.Timeline);
    // Id 0 is refused separately, because with no account on show m_node.AccountId can be 0 as
    // well and would match.
    if (!m_latest || counts.Id != m_node.AccountId || counts.Id == 0)
        return;
    // Must stay in the order of the list kinds, as kind k reads entry k - 1: kind 3 takes
    // perKind[2], the direct messages.
    const int perKind[] = {counts.AllFriends, counts.Replies, counts.DirectMessages, counts.MyMessages, counts.Timeline};
    for (int kind = 1; kind <= 5; ++kind)
        m_latest->ShowNewMessageHint(kind, perKind[kind - 1]);
}

// ---------------------------------------------------------------------------------------------
// Showing a list node

void TframNoteList::ShowList(const TPvLkNoteMicroBlogListInfoRec& node, const TPvLkMicroBlogFocusFriendFilterInfoRec& filter, bool reset,
                             int viewMode)
{
    // Stored before anything is loaded: LoadMessages, the panel handlers and PurgeArchive later
    // take the account or the filter from these members.
    m_node = node;
    m_filter = filter;
    if (node.Id == 0) {
        if (m_listController)
            m_listController->ShowNothing();
        ShowView(TPvQjNoteListViewKind::MicroBlogLists);
        return;
    }
    switch (node.MicroBlogListType) {
    case PvMicroBlogListType::Root:
        if (m_listController) {
            m_listController->ClearFilter();
            m_listController->ShowStandard();
        }
        ShowView(TPvQjNoteListViewKind::MicroBlogLists);
        break;
    case PvMicroBlogListType::TimeMachine:
        showPage(3);
        break;
    case 2:
        ShowView(TPvQjNoteListViewKind::MessageCards);
        break;
    case PvMicroBlogListType::Account:
        if (m_listController)
            m_listController->ShowChildrenOf(node.Id);
        ShowView(TPvQjNoteListViewKind::MicroBlogLists);
        break;
    case PvMicroBlogListType::Latest:
    case PvMicroBlogListType::Archive: {
        // The pages have not been built yet, so there is nothing to show.
        if (!m_latest)
            break;
        const bool archive = node.MicroBlogListType == PvMicroBlogListType::Archive;
        TfrmMicroblogStatusPanel* panel = panelOf(archive);
        // Taken before the page switch, so that switching and reloading don't repaint step by
        // step. The guards end in reverse order: scroll handling comes back first, then the window
        // updates.
        const UpdatesLocked locked(cxpcNotes);
        showPage(archive ? 2 : 1);
        panel->SetFilterKind(filter.FriendType);
        const ScrollHandlingDetached detached;
        // While a purge runs for this account, its archive is not loaded. The view goes into state
        // 3, and purgeDone brings it back with state 2.
        if (archive && m_statusThread && m_statusThread->IsBusyFor(node.AccountId)) {
            SetMessageViewMode(viewMode, panel->GetActiveListKind(), 3);
            break;
        }
        dmNotes->ClearMessages(archive);
        panel->ResetMessageCounts();
        // In browser mode only the kind the browser shows is loaded.
        const int shownKind = viewMode != 0 ? (panel->SinglePane() && panel->ActiveKind() != 0 ? panel->ActiveKind() : 5) : 0;
        // Mode 0 gives shownKind 0 and loads all five kinds. In another mode, a single pane on
        // kind 3 loads just kind 3, and without a single pane kind 5 is loaded.
        ReloadAccountMessages(node.AccountId, filter, false, shownKind, viewMode == 0, archive);
        // Comes after the load because it reports the loaded count to the owner. A shownKind of 0
        // becomes kind 1 there.
        SetMessageViewMode(viewMode, shownKind, 1);
        break;
    }
    case 13:
        showFriends(node.Pid, 1);
        break;
    case 14:
        showFriends(node.Pid, 2);
        break;
    case PvMicroBlogListType::Connections: {
        if (!m_connections)
            break;
        // Both lists are loaded before the page comes to the front.
        LoadConnections(node.Pid, 1, 0, reset);
        LoadConnections(node.Pid, 2, 0, reset);
        TPvLkMicroBlogServerInfoRec service;
        if (dmMicroBlogAccount)
            dmMicroBlogAccount->GetAccountServerInfo(node.Pid, service);
        // Only the value 1 lets the following list offer direct messages; any other value hides
        // that button. Without the account module the record keeps its defaults.
        const bool privateMessages = service.AdditionalInfo.PrivateMessageRecipient == 1;
        if (OnConnectionsShown)
            OnConnectionsShown(privateMessages);
        m_connections->HideFollowingDirectMessage(!privateMessages);
        showPage(4);
        m_connections->Refresh();
        break;
    }
    default:
        break;
    }
}

void TframNoteList::ApplyFocusFriendFilter(const TPvLkMicroBlogFocusFriendFilterInfoRec& filter)
{
    // Shows the same node again in the current view mode, with nothing changed but the filter.
    ShowList(m_node, filter, false, m_messageMode);
}

void TframNoteList::ReloadAccountMessages(std::int32_t accountId, const TPvLkMicroBlogFocusFriendFilterInfoRec& filter, bool forceRecount,
                                          int listKind, bool allKinds, bool archive)
{
    TfrmMicroblogStatusPanel* panel = panelOf(archive);
    if (!panel)
        return;
    // Kind 0 locks all five views, since the account, the rows and the counts change one after
    // another below.
    const ViewsLocked locked(panel, 0);
    TPvJActiveAccountInfoRec active;
    active.AccountId = accountId;
    if (dmMicroBlogAccount) {
        TPvLkMicroBlogAccountRec account;
        // Two steps: the account gives the host, and the host's service gives the retweet rule
        // that the panel works with.
        dmMicroBlogAccount->GetAccount(accountId, true, account);
        TPvLkMicroBlogServerInfoRec service;
        dmMicroBlogAccount->GetServerInfo(account.HostId, service);
        active.HostId = account.HostId;
        active.RetweetFlags = service.AdditionalInfo.RetweetRule.Flags;
        active.RetweetFormatBits = service.AdditionalInfo.RetweetRule.ParamBits;
    }
    panel->SetActiveAccount(active);
    if (!archive)
        dmNotes->ResetNewCounts(accountId);
    // Kind 0 (whole account) or one focused friend; other filters show nothing.
    const bool oneFriend = focusedOnFriend(filter.FriendType);
    // Returns before loading. When ShowList calls, it has already cleared the lists, so they stay
    // empty.
    if (filter.FriendType != 0 && !oneFriend)
        return;
    const std::int32_t userId = oneFriend ? filter.Id : 0;
    // The id and the number belong together: a friend's id goes with 5, an account's id with 4.
    if (archive)
        dmNotes->RefreshPostStatistics(oneFriend ? userId : accountId, oneFriend ? 5 : 4, forceRecount);
    for (int kind = 1; kind <= 5; ++kind) {
        // allKinds overrides listKind. With allKinds false and listKind 3 only kind 3 is loaded;
        // with listKind 0 none would be.
        if (!allKinds && kind != listKind)
            continue;
        int total = 0;
        int loaded = 0;
        dmNotes->LoadMessages(archive, accountId, userId, 0, 0, total, loaded, true, kind);
        panel->SetCounts(kind, loaded, total);
        // The reload already brought the new messages in, so the hint goes, matching the count
        // reset above.
        if (!archive)
            panel->ShowNewMessageHint(kind, 0);
    }
}

void TframNoteList::LoadMessages(bool archive, int listKind, int count, int option, bool clear, std::int32_t accountId)
{
    TfrmMicroblogStatusPanel* panel = panelOf(archive);
    if (!panel)
        return;
    // Kind 0 is the target panel's own active kind.
    const int kind = listKind == 0 ? panel->GetActiveListKind() : listKind;
    // The filter comes from the last ShowList, not from an argument, so further pages keep to the
    // same friend as the first.
    const bool oneFriend = focusedOnFriend(m_filter.FriendType);
    if (m_filter.FriendType != 0 && !oneFriend)
        return;
    pv::HourglassCursor hourglass;
    const ViewsLocked locked(panel, kind);
    int total = 0;
    int loaded = 0;
    dmNotes->LoadMessages(archive, accountId, oneFriend ? m_filter.Id : 0, count, option, total, loaded, clear, kind);
    panel->SetCounts(kind, loaded, total);
}

void TframNoteList::SetMessageViewMode(int mode, int listKind, int how)
{
    // Remembered on any page, since ApplyFocusFriendFilter and the purge steps reuse it.
    m_messageMode = mode;
    if (listKind == 0)
        listKind = mode == 0 ? 1 : 5;
    const int page = CurrentPage();
    int loaded = 0;
    if (page == 1 && m_latest) {
        // The latest panel reacts to how 0 and 1 only. A purge step, 2 or 3, that arrives while
        // this page is in front leaves the panel alone.
        if (how == 0 || how == 1)
            m_latest->SetViewMode(mode, listKind, how == 0 ? 0 : 2);
        loaded = m_latest->GetLoadedCount();
    } else if (page == 2 && m_archive) {
        // Translates how into the panel's own state: 0 to 0, 1 to 2, 2 to 3 and 3 to 4. Other
        // values change nothing.
        static const int kStates[] = {0, 2, 3, 4};
        if (how >= 0 && how <= 3)
            m_archive->SetViewMode(mode, listKind, kStates[how]);
        loaded = m_archive->GetLoadedCount();
    }
    // Raised on any page, with a loaded count of 0 away from the two message pages. The first
    // argument is true while a purge runs.
    if (OnMessageViewModeChanged)
        OnMessageViewModeChanged(how == 3, loaded);
}

void TframNoteList::GoToMessage(int direction)
{
    const int page = CurrentPage();
    if (page == 1 || page == 2)
        panelOf(page == 2)->GoToMessage(direction);
}

void TframNoteList::ShowMoreMessages(int listKind, int count)
{
    const int page = CurrentPage();
    if (page == 1 || page == 2)
        LoadMessages(page == 2, listKind, count, 0, false, m_node.AccountId);
}

// ---------------------------------------------------------------------------------------------
// Connections

void TframNoteList::LoadConnections(std::int32_t accountId, int listKind, int pageSize, bool reset)
{
    TdmMicroBlogFriends* data = FriendsData(listKind);
    if (!data || !m_connections)
        return;
    int total = 0;
    int loaded = 0;
    // -1: every stored connection.
    const int size = pageSize < 0 ? std::numeric_limits<int>::max() / 2 : pageSize;
    // A pageSize of -1 has become 1073741823 here, half the int range, so the sum of two such
    // sizes still fits an int. A size of 0 is passed on as it is.
    data->LoadFriends(accountId, listKind == 1 ? PvMicroBlogFriendList::Following : PvMicroBlogFriendList::Followers, size, reset, total,
                      loaded);
    m_connections->SetFooterCounts(listKind, loaded, total);
    if (listKind == 2) {
        const int stored = dmMicroBlogAccount ? dmMicroBlogAccount->GetAccountFollowerCount(accountId) : 0;
        // Compares the follower count kept with the account to the stored rows: 120 against 100
        // shows a hint of 120, while 100 against 100 gives 0 and no hint. Without the account
        // module the result is 0 as well.
        m_connections->SetFollowerCountHint(stored != total ? stored : 0);
    }
}

void TframNoteList::showFriends(std::int32_t accountId, int listKind)
{
    // Loads just the one list; the other keeps the rows it had.
    LoadConnections(accountId, listKind, 0, false);
    showPage(4);
}

void TframNoteList::ShowConnections(int listKind, int count)
{
    LoadConnections(m_node.AccountId, listKind, count, false);
}

void TframNoteList::SetFollowerCountHint(int count)
{
    if (m_connections)
        m_connections->SetFollowerCountHint(count);
}

// ---------------------------------------------------------------------------------------------
// Purging an archive

void TframNoteList::PurgeArchive(int listKind)
{
    // Refused while the latest messages are in front.
    if (!m_archive || CurrentPage() == 1)
        return;
    if (!m_statusThread) {
        // The owner's token comes first, then the open database's, and an empty one if there is
        // neither. It is read once, when the first purge creates the thread object, which is then
        // kept for later purges.
        const TPvQjDBAuthenticateToken token = DatabaseToken ? *DatabaseToken
                                               : dmQessikDB  ? dmQessikDB->DBAuthenticateToken
                                                             : TPvQjDBAuthenticateToken{};
        m_statusThread = std::make_unique<TPvJMicroblogStatusManagementThread>(token);
        // Both callbacks change widgets, so they have to arrive on the GUI thread.
        m_statusThread->OnStart = [this] { purgeStarted(); };
        m_statusThread->OnFinish = [this](const TPvJMicroblogStatusRequestRec& request, const TPvQjExecResultRec& result) {
            purgeDone(request, result);
        };
    }
    // A second purge while one runs is dropped.
    if (m_statusThread->Busy())
        return;
    m_statusThread->Request(PvMicroblogStatusCommand::PurgeArchive, m_node.AccountId, 0, static_cast<std::uint8_t>(listKind));
}

bool TframNoteList::IsStatusThreadBusy() const
{
    return m_statusThread && m_statusThread->Busy();
}

void TframNoteList::purgeStarted()
{
    SetMessageViewMode(m_messageMode, m_archive->GetActiveListKind(), 3);
}

void TframNoteList::purgeDone(const TPvJMicroblogStatusRequestRec& request, const TPvQjExecResultRec& result)
{
    // Rows and counts go before the view comes back, so it can't show purged messages. This
    // happens after a failed purge too.
    dmNotes->ClearMessages(true);
    m_archive->ResetMessageCounts();
    try {
        SetMessageViewMode(m_messageMode, m_archive->GetActiveListKind(), 2);
    } catch (const std::exception& e) {
        // Caught here so that the result of the purge is still reported below.
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
    // The alert uses the account of the request, as the user may have moved to another node during
    // the purge.
    if (result.Failed)
        ShowErrorMessage(result.Message, this);
    else if (dmQeTaskManager)
        dmQeTaskManager->ShowMicroBlogAccountAlert(request.AccountId);
}
