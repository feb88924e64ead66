#pragma once
// The ribbon main window: created hidden by the dummy main form, set up a second time after sign-in and
// shown when a session starts. One page per module under a command bar with one tab per module.
#include <QMainWindow>
#include <cstdint>
#include <QHash>
#include <QStringList>
#include <QList>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class TPvJQeTaskStatusUpdateObserver;
class TPvJSNSAccountManager;
class TPvJSNSAccountUpdateObserver;
struct TPvJQeTaskCountsRec;
class QListWidget;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolBox;
class QToolButton;
class QPoint;
class QWidget;
class TframNoteList;
class TframWebBrowser;
class TframMicroblogFriendList;
class TdmMicroBlogList;
class TPvcxPopupEdit;
class QComboBox;
struct TPvLkMicroBlogFocusFriendFilterInfoRec;
struct TPvLkNoteMicroBlogListInfoRec;
struct TPvLkMicroBlogPostRec;
class TframScheduler;
class TPvQjMyScheduler;
class TPvJSchedulerDateViewController;
class TframMyArticle;
class TframViewPageControl;
class TPvQjMyArticles;
class TPvQjMyNotes;
class TPvQjCustomNoteViewController;
class TPvQjNoteTagViewController;
class TPvQjMicroBlogListViewController;
class TdmNoteStatus;
class TdmNoteTag;
class TPvQjCustomArticleViewController;
class TPvQjArticleDateViewController;
class TPvQjArticleTagViewController;
class TPvQjBlogListViewController;
class TframMyPhoto;
class TPvQjMyPhotos;
class TPvQjCustomPhotoViewController;
class TPvQjPhotoTagViewController;
class TPvQjPhotoWebAlbumViewController;
namespace pv {
class CommandBar;
class CommandBarTab;
class CommandBarGroup;
class MessageWindow;
class MessageTarget;
struct Message;
}

// Messages of the main window's hidden window.
inline constexpr int kMsgBlogListChanged = 2246;
inline constexpr int kMsgArticleSaved = 2247;
inline constexpr int kMsgCalendarBoldDays = 2257;
inline constexpr int kMsgPublishCompleted = 2275;
inline constexpr int kMsgWebAlbumChanged = 2321;
inline constexpr int kMsgPhotoUploaded = 2322;
inline constexpr int kMsgPhotoJobsDone = 2323;
inline constexpr int kMsgVerificationCode = 2324;
inline constexpr int kMsgNewArticleCommands = 2330;
inline constexpr int kMsgVersionChecked = 2333;
inline constexpr int kMsgFocusCategory = 2334;
inline constexpr int kMsgFocusTag = 2335;
inline constexpr int kMsgLocalPhotoDone = 3350;
inline constexpr int kMsgWebPhotoDeleted = 3351;
inline constexpr int kMsgMicroblogAccountList = 3365;
inline constexpr int kMsgMicroblogList = 3369;
inline constexpr int kMsgMicroblogAlertList = 3374;
inline constexpr int kMsgMicroblogDownloaded = 3381;
inline constexpr int kMsgMicroblogUnfollowed = 3388;
inline constexpr int kMsgMicroblogReload = 3389;
inline constexpr int kMsgArticlesDeleted = 3390;
inline constexpr int kMsgCloseBackstage = 3414;
inline constexpr int kMsgShowBlogListItem = 3419;
inline constexpr int kMsgPhotoAdded = 3424;
inline constexpr int kMsgShowTaskList = 3453;

// Modules, as stored in "ActiveModule".
inline constexpr int kModuleOrganizer = 0;
inline constexpr int kModuleArticle = 1;
inline constexpr int kModuleNote = 2;
inline constexpr int kModulePhoto = 3;

// What the microblog page asks of the note list's microblog panes. The notes work area fills the
// operations it offers; a command whose operation is missing stays disabled and says why.
struct TPvJMicroblogNoteListHooks {
    // mode 0 excerpt, 1 browser; browserMode 1-5.
    std::function<void(int mode, int browserMode, bool apply)> SetMessageViewMode;
    // 0 first, 1 previous, 2 next, 3 last message.
    std::function<void(int how)> GoToMessage;
    std::function<void(int messageKind, int count)> ShowMoreMessages;
    // listKind 1 following, 2 followers; count -1 all.
    std::function<void(int listKind, int count)> ShowConnections;
    std::function<void(int messageKind)> PurgeArchive;
    std::function<void(const TPvLkMicroBlogFocusFriendFilterInfoRec& filter)> ApplyFocusFriendFilter;
};

class TfrmPvJMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmPvJMain(QWidget* parent = nullptr);
    ~TfrmPvJMain() override;

    // After a database was opened: stored layout, captions, the active module.
    void InitializeAfterSignIn();
    // Shows the task list of My Articles.
    void ShowTaskList();
    // Makes the module's tab current (a hidden or unknown module's: My Article) and shows its page.
    void ShowModule(int module, bool bringToFront);
    // The module of the current tab: 1 My Article, 3 My Photo, 2 My Note, otherwise 0.
    int GetRibbonModule() const;
    // Stores the active module, the command bar and the current tab.
    void SaveLayout();
    // Asks nothing about the close action: the program closes the window.
    void CloseFromApplication();
    bool ClosingByProgram() const { return m_closingByProgram; }
    // False while something must finish first; otherwise the application controller decides.
    bool CanExitApplication();
    // The hidden window other parts send their notifications to; closed while no main window exists.
    static pv::MessageTarget HiddenWindow();
    // The status bar's total of the active view.
    void UpdateTotal(int total);

    // What the hidden window received (number, wParam, lParam), for the modules still to come.
    struct ReceivedMessage {
        int msg;
        qintptr wParam;
        qintptr lParam;
    };
    QList<ReceivedMessage> ReceivedMessages;
    int NewArticleCommandsSetUp = 0;

    // True once the window's own close was accepted: it then frees itself.
    bool ClosingAccepted = false;
    bool Initialized = false;
    bool LayoutReady = false;
    int TaskListShown = 0;
    int ActiveModule = kModuleOrganizer;
    // Tray menus: with a session open, and at the sign-in.
    QMenu* dxbpmenuTray = nullptr;
    QMenu* dxbpmenuLoginTray = nullptr;
    // "Show Parvane Jotara" of the tray menu: the window back from the notification area.
    QAction* dxblbShowApplication = nullptr;

    // Runs when the window is destroyed after its own close was accepted (ends the message loop).
    static std::function<void()> OnClosedAndFreed;
    // Opens the Options dialog on its first page as a pop-up of the window (set by the application
    // controller).
    static std::function<void(QWidget* parent)> OnShowOptions;
    QAction* acOptions = nullptr;
    // Lists the templates and deletes one after asking.
    QAction* acTemplateSetup = nullptr;
    // The "New" command of each module (Ctrl+N runs the one of the current tab).
    QAction* acNewEvent = nullptr;
    QAction* acNewArticle = nullptr;
    QAction* acNewNote = nullptr;
    QAction* acNewPhoto = nullptr;
    // "Event": edit, delete and the "View" menu of the calendar; "Photo" and "Web Album" of My Album.
    QAction* acEditEvent = nullptr;
    QAction* acDeleteEvent = nullptr;
    QAction* dxbsiSchedulerView = nullptr;
    QAction* acEditPhoto = nullptr;
    QAction* acDeletePhoto = nullptr;
    QAction* acBrowseWebPhoto = nullptr;
    QAction* acDeleteWebPhoto = nullptr;
    QAction* acSharePhoto = nullptr;
    QAction* acWebAlbumAccount = nullptr;
    QAction* acExitApplication = nullptr;
    // "Search": a new search window on the page of the current module (entries, notes, photos).
    QAction* acSearchArticle = nullptr;
    QAction* acSearchNote = nullptr;
    QAction* acSearchPhoto = nullptr;
    // "Import": the import-files wizard on a new import task.
    QAction* acImportFiles = nullptr;
    // The search page of a module: 1 entries (0), 2 notes (1), 3 photos (2); entries otherwise.
    static int SearchPageOfModule(int module);
    // Collapses the active module's navigation pane when expanded, else expands it.
    QAction* acNavPaneShowHide = nullptr;
    // Hides the command bar's tab pages when shown, else shows them.
    QAction* acRibbonShowHide = nullptr;
    // The maker's fan page and tell-a-friend page ([Services] FanPageAddress, TellAFriendAddress).
    QAction* acFacebookFanPage = nullptr;
    QAction* acTellAFriend = nullptr;
    // The "I Like" menu of "Application Setup".
    QAction* dxbsiFacebook = nullptr;
    // "Visit Velmoor" on the Help tab: the community site.
    QAction* dxblbGoToSNS = nullptr;
    void UpdateNavPaneCommand(bool collapsed);
    void UpdateRibbonCommand(bool minimized);
    // The navigation pane of the module.
    QSplitter* NavPaneOfModule(int module) const;

    pv::CommandBar* dxribMain = nullptr;
    pv::CommandBarTab* dxribtScheduler = nullptr;
    pv::CommandBarTab* dxribtMyBlog = nullptr;
    // Comment items of the comment page.
    QAction* dxbbApprovedComment = nullptr;
    QAction* dxbbPendingComment = nullptr;
    QAction* dxbbSpamComment = nullptr;
    QAction* dxbbBrowsePostComment = nullptr;
    QAction* dxbbApprovePostComment = nullptr;
    QAction* dxbbSpamPostComment = nullptr;
    QAction* dxbbDeletePostComment = nullptr;
    QAction* dxbbBrowseAuthorWeb = nullptr;
    QMenu* dxpmenuPostCommentCategory = nullptr;
    QMenu* dxribpmenuApprovedComment = nullptr;
    QMenu* dxribpmenuPendingComments = nullptr;
    QMenu* dxribpmenuSpammedComments = nullptr;
    pv::CommandBarGroup* dxrbgComment = nullptr;
    pv::CommandBarTab* dxribtMyNote = nullptr;
    pv::CommandBarTab* dxribtMyPhoto = nullptr;
    pv::CommandBarTab* dxribtShowHideModules = nullptr;
    pv::CommandBarTab* dxribtHelp = nullptr;
    QStackedWidget* cxpcModule = nullptr;
    QWidget* cxtsHiddenHolder = nullptr;
    QWidget* cxtsMyArticle = nullptr;
    QWidget* cxtsMyPhoto = nullptr;
    QWidget* cxtsMyNOtes = nullptr;
    QWidget* cxtsMyScheduler = nullptr;
    TframScheduler* framScheduler = nullptr;

    // ---- The My Organizer page (frmPvJMainOrganizer.cpp): the calendar frame, the date view's
    // group with the calendar pane, the "View" menu, the time scales and the calendar's popup.
    QToolBox* dxnbScheduler = nullptr;
    QWidget* lmdpnfScheduler = nullptr;
    QSplitter* SchedulerSplitter() const { return m_schedulerSplitter; }
    TPvQjMyScheduler* MyScheduler() const;
    TPvJSchedulerDateViewController* SchedulerDateView() const;
    QMenu* dxribpmenuNewEvent = nullptr;
    QAction* dxbbNewNormalEvent = nullptr;
    QAction* dxbbNewAllDayEvent = nullptr;
    QAction* dxbbNewRecurringEvent = nullptr;
    QMenu* dxbsiSchedulerViewMenu = nullptr;
    // Day, Week, Month, Year, Timeline (Tags 0, 3, 5, 7, 6).
    QList<QAction*> SchedulerViewButtons;
    QAction* dxblbSchedulerViewByDay = nullptr;
    QMenu* dxbsiSchedulerTimelineInterval = nullptr;
    // 60, 30, 15, 10, 6 and 5 minutes (Tag = minutes), in the "View" menu and the popup.
    QList<QAction*> TimeScaleItems;
    QAction* dxbbGoToDatePopop = nullptr;
    QAction* dxbbGoToTodayPopup = nullptr;
    QMenu* dxribpmenuEventPrinter = nullptr;
    QAction* dxbbPrintEvent = nullptr;
    QAction* dxblbEventPrintPreview = nullptr;
    QAction* dxbbEventPrintSetup = nullptr;
    QMenu* dxribpmenuEventOrganizerPopup = nullptr;
    QAction* dxbbNewEventPopup = nullptr;
    QAction* dxbbNewAllDayEventPopup = nullptr;
    QAction* dxbbNewRecurringEventPopup = nullptr;
    // The day view's time scale; with store it is kept as the day-view minutes.
    void SetTimeScale(int minutes, bool store);
    // The "View" menu reads as the view (0 day, 3 week, 5 month, 6 timeline, 7 year), which is kept
    // as the last active view.
    void ShowOrganizerView(int view);
    void ShowTimeScaleItems(bool visible);
    // A view button: the calendar shows that view.
    void OrganizerViewClicked(int tag);
    // Message 2257: days holding events in bold or not.
    void ShowOrganizerBoldDays(bool on);
    // After sign-in: the date view active, refreshed, its visible range loaded.
    void RefreshOrganizerAfterSignIn();
    // The navigation bars of the article and photo pages beside their data-display containers.
    QToolBox* dxnbMyArticleNav = nullptr;
    QWidget* lmdpnfMyArticleDataDisplayContainer = nullptr;
    QToolBox* dxnbMyPhoto = nullptr;
    QWidget* lmdpnfMyPhotoDataDisplayContainer = nullptr;
    QSplitter* ArticleSplitter() const { return m_articleSplitter; }
    QSplitter* PhotoSplitter() const { return m_photoSplitter; }
    // Width of the navigation pane when expanded; collapsed shows none of it.
    void SetNavPane(QSplitter* splitter, int width, bool collapsed);
    bool NavPaneCollapsed(QSplitter* splitter) const;
    QLabel* lblTotal = nullptr;
    // "%d Alerts" of the community service (a click opens its site and clears the count) and
    // "%d print jobs"; each shown only above 0.
    QToolButton* dxbbAlertCount = nullptr;
    QToolButton* dxbbPrintTaskAlert = nullptr;
    void ShowAlertCount(int count);
    void ShowPrintJobCount(int count);
    QProgressBar* cxpbOutboxProgress = nullptr;
    // Follows every job of the task hub's list: the bar above runs while any job is in progress.
    TPvJQeTaskStatusUpdateObserver* TaskStatusObserver() const { return m_taskObserver; }
    void ShowTaskCounts(const TPvJQeTaskCountsRec& counts);

    // The My Articles page: the shared data area, the view-page control of the "Entry" group and
    // the module's views (built once, after sign-in).
    TframMyArticle* framMyArticle = nullptr;
    TframViewPageControl* framArticleViewPage = nullptr;
    TPvQjMyArticles* MyArticles() const;
    TPvQjCustomArticleViewController* GetActiveArticleView() const;
    TPvQjArticleDateViewController* DateView() const;
    TPvQjArticleTagViewController* TagView() const;
    TPvQjBlogListViewController* BlogListView() const;
    // Makes the group of a view kind current (4: "Web Jotara", others "Entry").
    void ActivateArticleNavGroup(int kind);
    void ArticleViewPageChanged(int newId, int previousId);
    // My Article in front with the "Web Jotara" group, the item focused (the desktop alerts' message).
    void ShowBlogListItem(int id);
    // An account's data changed: with show, the "Web Jotara" group shows the blog list (0: the root).
    void BlogListChanged(int id, bool show);
    // My Article in front, its navigation pane expanded, the "Web Jotara" group active.
    void OpenWebJotaraGroup();
    // "Web Jotara" on the My Jotara tab: posts, jobs and the Web Jotara account; follows the
    // community account service (shown or hidden with the publish command).
    pv::CommandBarGroup* dxbWebJotara = nullptr;
    QAction* acBrowsePost = nullptr;
    QAction* acDeletePost = nullptr;
    QAction* acCancelTask = nullptr;
    QAction* acCancelRunningTask = nullptr;
    void ShowWebJotaraGroup(bool visible);
    // "acPrint" runs nothing: enabled on My Organizer and, on My Jotara, while entries are selected.
    QAction* acPrint = nullptr;
    void UpdatePrintCommand();
    // The backstage's "New" page and its "My Recent Entries" list (refilled whenever "File" opens).
    QWidget* pnlNewPage = nullptr;
    QPushButton* lblNewArticle1 = nullptr;
    QListWidget* lstRecentEntries = nullptr;
    void FillRecentEntries();
    // After sign-in and on message 2330: one way to a new entry, "New" / "New Entry".
    void SetupNewArticleCommands();

    // ---- The My Album page (frmPvJMainPhotos.cpp): the photo grid beside one navigation group per
    // photo view (built once, after sign-in, when the photo data are there), the photo commands of
    // the tab, the grid's and the trees' menus.
    TframMyPhoto* framMyPhoto = nullptr;
    TPvQjMyPhotos* MyPhotos() const;
    TPvQjCustomPhotoViewController* GetActivePhotoView() const;
    TPvQjPhotoTagViewController* PhotoTagView() const;
    TPvQjPhotoWebAlbumViewController* WebAlbumView() const;
    // Makes the first group whose view has that kind current.
    void ActivatePhotoNavGroup(int kind);
    // The browse item: the grid's local or web browse command by the active view.
    QAction* dxblbBrowsePhoto = nullptr;
    QAction* dxblbCopyPhotoLink = nullptr;
    // Tag view toolbar, web album toolbar.
    QAction* dxbbAddPhotoTag = nullptr;
    QAction* dxbbDeletePhotoTag = nullptr;
    QMenu* dxbpmenuPhotoGrid = nullptr;
    QMenu* dxbpmenuWebPhoto = nullptr;
    QMenu* dxbpmenuPhotoOnlineAlbum = nullptr;
    QMenu* dxbpmenuAlbumNode = nullptr;

    // The My Microblog page: the notes work area and one navigation group per note view (built once,
    // after sign-in). Views that come later show their reason in their group.
    QToolBox* dxnbMyNotes = nullptr;
    QWidget* lmdpnfNoteContainer = nullptr;
    TframNoteList* framNoteList = nullptr;
    QSplitter* NoteSplitter() const { return m_noteSplitter; }
    TPvQjMyNotes* MyNotes() const;
    TPvQjCustomNoteViewController* GetActiveNoteView() const;
    TPvQjNoteTagViewController* NoteTagView() const;
    // Makes the first group whose view has that kind current.
    void ActivateNoteNavGroup(int kind);
    // "Note" on the My Microblog tab: the tag view's commands; the grid's menu.
    QAction* acEditNote = nullptr;
    QAction* acDeleteNote = nullptr;
    QAction* acCopyNote = nullptr;
    QMenu* dxbpmenuNote = nullptr;

    // ---- The microblog side of the My Microblog page (frmPvJMainMicroblog.cpp): message view
    // modes, the tweet browser beside the note list, the focused-friend filter, the status
    // navigation and the menus the note list asks for.
    QWidget* lmdpnfMyNotesDataDisplayContainer = nullptr;
    QWidget* lmdpnfMyNotesDataDisplayToolbarPanel = nullptr;
    QStackedWidget* cxpcMyNoteDataDisplayToolbarPanel = nullptr;
    QWidget* cxtsNoteCardLayout = nullptr;
    QWidget* cxtsStatusViewMode = nullptr;
    QComboBox* cxcbNoteCardLayout = nullptr;
    QLabel* lblMessageFilter = nullptr;
    QToolButton* cxbtnExcerptView = nullptr;
    QToolButton* cxbtnTweetBrowserMode = nullptr;
    QToolButton* cxbtnPrevViewMode = nullptr;
    QToolButton* cxbtnNextViewMode = nullptr;
    QWidget* lmdpnfFocusPanel = nullptr;
    QLabel* imgFocus = nullptr;
    TPvcxPopupEdit* cxpeFocusFriendFilter = nullptr;
    TframMicroblogFriendList* framMicroblogFriendList = nullptr;
    QSplitter* cxsplListBrowser = nullptr;
    QWidget* lmdpnfTweetBrowserContainer = nullptr;
    QWidget* lmdpnfTweetBrowserHeader = nullptr;
    QToolButton* cxbtnFirstStatus = nullptr;
    QToolButton* cxbtnPrevStatus = nullptr;
    QToolButton* cxbtnNextStatus = nullptr;
    QToolButton* cxbtnLastStatus = nullptr;
    QToolButton* cxbtnCopyTweetBrowserContent = nullptr;
    QToolButton* cxbtnAddFriend = nullptr;
    QWidget* lmdpnfTweetBrowserBack = nullptr;
    // Made when My Microblog first shows (the first web view takes seconds).
    TframWebBrowser* framWebBrowser = nullptr;
    QAction* acCopyTweetBrowserContent = nullptr;
    QAction* acSelectAllTweetBrowserContent = nullptr;
    QAction* acAddFriend = nullptr;
    QMenu* dxpmenuTweetBrowserMode = nullptr;
    QAction* dxbbTweetBrowserAllFriend = nullptr;
    QAction* dxbbTweetBrowserReply = nullptr;
    QAction* dxbbTweetBrowserPrivateMessage = nullptr;
    QAction* dxbbTweetBrowserMyMessage = nullptr;
    QAction* dxbbTimeline = nullptr;
    QMenu* dxbpmenuMoreMBlogAction = nullptr;
    QAction* dxbbShowMore500 = nullptr;
    QAction* dxbbShowMore100 = nullptr;
    QAction* dxbbShowMore50 = nullptr;
    QAction* dxbbPurgeAll = nullptr;
    QMenu* dxbpmenuMoreMBlogFriendAction = nullptr;
    QAction* dxbbShowMore50Friend = nullptr;
    QAction* dxbbShowMore100Friend = nullptr;
    QAction* dxbbShowAllFriend = nullptr;
    QMenu* dxpmenuMoreMBlogFollowerAction = nullptr;
    QAction* dxbbShowMore50Follower = nullptr;
    QAction* dxbbShowMore100Follower = nullptr;
    QAction* dxbbShowAllFollower = nullptr;
    QMenu* dxribpmenuPreviewBrowser = nullptr;
    TPvJMicroblogNoteListHooks MicroblogNoteList;

    // 0 excerpt (list only), 1 browser (list and tweet browser).
    int StatusViewMode() const { return m_statusViewMode; }
    // 1 "Updates" ... 5 "Timeline" (the Tag of the browser-mode button).
    int BrowserMode() const;
    static QString BrowserModeName(int mode);
    static int NextBrowserMode(int mode);
    static int PreviousBrowserMode(int mode);
    void SetStatusViewMode(int mode, int browserMode, bool apply);
    void SetBrowserMode(int mode);
    void ShowTweetBrowser(bool visible);
    void ApplyFocusFriendFilter(const TPvLkMicroBlogFocusFriendFilterInfoRec& filter);
    // The microblog list view's selection; null when no node is focused.
    void MicroblogListSelected(const TPvLkNoteMicroBlogListInfoRec* node);
    // 255 hides the toolbar panel; 0 and 1 show that page.
    void SetStatusToolbarPage(int page);
    // The note container's width in browser mode (280 when none was stored).
    int TweetBrowserCardPanelWidth() const { return m_cardPanelWidth; }
    // Makes the tweet browser if it is not made yet.
    void EnsureTweetBrowser();
    // Enables the commands whose note-list operation is now there.
    void UpdateMicroblogHookCommands();
    // What the note list's events ask of the window.
    void UpdateTweetBrowserState(bool listEmpty, int messageCount);
    void PlaceFocusPanel(QWidget* control, int messageKind);
    void PopupBrowserModeMenu(const QPoint& screenPoint);
    void PopupMoreMenu(bool purgeAllowed, int messageKind, const QPoint& screenPoint, bool enabled);
    void PopupConnectionsMenu(int listKind, const QPoint& screenPoint);
    void ShowMicroblogMessages(const QList<TPvLkMicroBlogPostRec>& posts);

    // The microblog-list view of the "Microblog" group (none without the list module).
    TPvQjMicroBlogListViewController* MicroBlogListView() const;
    // The list view's commands as the ribbon, the group's toolbar and the menus show them.
    QAction* dxbbAddMicroBlogAccount = nullptr;
    QAction* dxbbConfigureMicroBlogAccount = nullptr;
    QAction* dxbbRefreshMicroBlogAccount = nullptr;
    QAction* dxbbRefreshFriendList = nullptr;
    QAction* dxbbRefreshFollowerList = nullptr;
    QAction* dxbbDeleteMicroBlogAccount = nullptr;
    QAction* dxbbBrowseMicroBlogHomepage = nullptr;
    QAction* dxbbCopyMicroBlogURL = nullptr;
    QAction* dxblbCopyNotePermalink = nullptr;
    QAction* dxblbReplySelectedFriend = nullptr;
    QAction* dxbbReplySelectedFollower = nullptr;
    QAction* dxbbPrivateMessage = nullptr;
    QAction* dxbbPMSelectedFollower = nullptr;
    QAction* dxblbFocusSelectedFriend = nullptr;
    QAction* dxbbFocusSelectedFollower = nullptr;
    QAction* dxblbRemoveFromFriend = nullptr;
    QAction* dxblbAddToFriend = nullptr;
    QAction* dxblbDeleteStatus = nullptr;
    QAction* dxblbDeleteStatusRibbon = nullptr;
    QAction* dxblbBrowseMicroblogPost = nullptr;
    QAction* dxblbBrowseMicroblogPostRibbon = nullptr;
    QAction* dxbbCancelAllScheduledTask = nullptr;
    QAction* dxbbCancelSelectedMicroblogTask = nullptr;
    QAction* dxbsiMicroblogCancelTask = nullptr;
    QAction* dxblbBackupMicroBlogMessage = nullptr;
    QMenu* dxbpmenuMicroBlogAccountContext = nullptr;
    QMenu* dxbpmenuMicroBlog = nullptr;
    QMenu* dxbpmenuFriend = nullptr;
    QMenu* dxbpmenuFollower = nullptr;
    QMenu* dxbpmenuMicroblogTaskList = nullptr;
    // The note list's popup request: kinds 4 and 5 the message menu, 13 following, 14 followers.
    void PopupMicroblogMenu(int messageKind, bool enabled);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void InitializeRibbon();
    // The organizer's and the photo module's commands, shown and off until their modules come.
    void CreateWaitingModuleCommands(pv::CommandBarGroup* events, pv::CommandBarGroup* photos, pv::CommandBarGroup* webAlbum);
    void CreateModulePages();
    void ActivatePage(int module);
    void ribbonTabChanged(int index);
    pv::CommandBarTab* tabOfModule(int module) const;
    bool queryClose();
    void CreateHiddenWindow();
    QSplitter* CreateNavigationPage(QWidget* sheet, QToolBox*& navigation, QWidget*& container, const QStringList& groups);
    qintptr HiddenWndProc(const pv::Message& message);
    void CreateArticlePage();
    // The comment items of My Articles' comment page and their menus (frmPvJMainComments.cpp).
    void CreateCommentCommands();
    void UpdateCommentCommands();
    void CreateArticleCommands();
    void BindArticleCommands();
    void FreeArticlePage();
    void ArticleGroupChanged(int group);
    void SwitchArticleView(TPvQjCustomArticleViewController* view);
    void HandleArticleMessage(const pv::Message& message);
    void StoreArticleViewMode();
    void CreateOrganizerCommands(pv::CommandBarGroup* events);
    void CreateOrganizerPage();
    void FreeOrganizerPage();
    void CreatePhotoPage();
    void FreePhotoPage();
    void PhotoGroupChanged(int group);
    // The photo commands as the view kind wants them (local or web photos).
    void UpdatePhotoCommands(int kind);
    void HandlePhotoMessage(const pv::Message& message);
    void CreateNotePage();
    void FreeNotePage();
    void NoteGroupChanged(int group);
    void CreateMicroblogPage();
    void FreeMicroblogPage();
    void FocusFilterClosed();
    // Step by step after the note list exists: its events, the waiting commands' operations.
    void BindMicroblogNoteList();
    void BindMicroBlogListView(TPvQjMicroBlogListViewController* view, QWidget* group);
    void showMessageCommandsFor(int listType);
    void PurgeArchiveClicked();
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether the notes can be read (a session's database, or a store handed to the module).
    bool NotesReachable() const;

    std::unique_ptr<pv::MessageWindow> m_hiddenWindow;
    QMenu* m_fileMenu = nullptr;
    QSplitter* m_articleSplitter = nullptr;
    QSplitter* m_photoSplitter = nullptr;
    QSplitter* m_noteSplitter = nullptr;
    QSplitter* m_schedulerSplitter = nullptr;
    std::unique_ptr<TPvQjMyScheduler> m_ownScheduler;
    TPvJSchedulerDateViewController* m_schedulerDateView = nullptr;
    // (view kind, controller) of each note group, in the order of the supported views.
    QList<std::pair<int, TPvQjCustomNoteViewController*>> m_noteViews;
    std::unique_ptr<TPvQjMyNotes> m_ownNotes;
    // (view kind, controller) of each photo group, in the order of the supported views.
    QList<std::pair<int, TPvQjCustomPhotoViewController*>> m_photoViews;
    std::unique_ptr<TPvQjMyPhotos> m_ownPhotos;
    std::unique_ptr<TdmNoteStatus> m_ownNoteStatus;
    std::unique_ptr<TdmNoteTag> m_ownNoteTag;
    QHash<QSplitter*, int> m_expandedWidth;
    QHash<QSplitter*, bool> m_collapsed;

    std::unique_ptr<TPvQjMyArticles> m_ownArticles;
    TPvJQeTaskStatusUpdateObserver* m_taskObserver = nullptr;
    // Shows or hides the blogging commands as the community service is switched on or off.
    TPvJSNSAccountManager* m_communityAccounts = nullptr;
    TPvJSNSAccountUpdateObserver* m_communityObserver = nullptr;
    bool m_closingByProgram = false;
    bool m_switchingTab = false;
    QString m_placementFile;
    int m_statusViewMode = 1;
    int m_cardPanelWidth = 280;
    bool m_applyingFilter = false;
    // The list module the page made for itself (none when the start-up sequence made one).
    TdmMicroBlogList* m_ownMicroBlogList = nullptr;
};

// Set while the window exists.
extern TfrmPvJMain* frmPvJMain;

class QVBoxLayout;
// The host's column layout without margins (made when it has none); navigation groups and data
// areas of the module pages are filled through it.
QVBoxLayout* PvJColumnLayoutOf(QWidget* host);
