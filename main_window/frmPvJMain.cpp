/*
 * Builds and runs the application's main window: a command bar on top, a stack with one page per
 * module, a status bar, and a hidden message window through which other code reaches it. The
 * constructor makes the actions first, then the bar that shows them, then the pages;
 * InitializeAfterSignIn fills the pages and restores the stored layout. Tab clicks and program
 * calls both end in ActivatePage, which sets ActiveModule, the value SaveLayout writes back. The
 * width and state of each navigation pane are kept in two maps keyed by splitter, not read from
 * the splitters. A close passes through queryClose, which may ask, hide to the notification area
 * or refuse, before closeEvent stops the services.
 */
#include "main_window/frmPvJMain.h"

#include "article_library/frmPvJDlgCloseMainFormQuery.h"
#include "core/PvAmbrel.h"
#include "blog_accounts/PvJSNSAccountManager.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/PvQjSystemTrayManager.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor/dmTemplate.h"
#include "editor/frmPvJDlgSelectTemplate.h"
#include "main_window/PvJEntryActions.h"
#include "main_window/dmApplicationMain.h"
#include "main_window/dmMainFunction.h"
#include "main_window/frmPvJSearch.h"
#include "article_library/PvQjMyArticles.h"
#include "notes/PvQjMyNotes.h"
#include "notes/PvQjNoteViewControllers.h"
#include "notes/dmNoteStatus.h"
#include "notes/dmNoteTag.h"
#include "notes/PvQjMyScheduler.h"
#include "notes/framNoteList.h"
#include "notes/framScheduler.h"
#include "platform/Exception.h"
#include "photos/PvQjMyPhotos.h"
#include "photos/PvQjPhotoViewControllers.h"
#include "platform/IniFile.h"
#include "platform/MessageWindow.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandIcons.h"
#include "core/ui/frmTask.h"
#include "task_hub/dmQeTaskManager.h"
#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/framMyArticle.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBox>
#include <QToolButton>
#include <QStatusBar>
#include <QVBoxLayout>

// Set at the start of the constructor and cleared by the destructor if it still points to that
// window, so it can be null and callers have to test it.
TfrmPvJMain* frmPvJMain = nullptr;
// Called from the end of the destructor, and only for a window whose close was accepted; a window
// deleted in another way does not report.
std::function<void()> TfrmPvJMain::OnClosedAndFreed;
// Receives the main window as its argument. While it is unset, the Options command does nothing.
std::function<void(QWidget*)> TfrmPvJMain::OnShowOptions;

namespace {

const QString kMainFormSection = QStringLiteral("MainForm");

// Files of the settings tree; empty without one.
QString settingsFile(int number)
{
    // The empty result stands for "no storage yet". Callers that open an ini file test for it
    // first, and the others run only when PvQjFileStorage is set.
    return PvQjFileStorage ? PvQjFileStorage->FilePath(number) : QString();
}
// These numbers are handed to FilePath to find each settings file. InitializeAfterSignIn and
// SaveLayout must use the same number for the same data, or the stored layout is not found again.
constexpr int kGeneralFormFile = 4;
constexpr int kMainRibbonFile = 14;
constexpr int kMainRibbonExtFile = 15;
constexpr int kArticleNavBarExtFile = 7;
constexpr int kPhotoNavBarExtFile = 11;
// Width in pixels for a pane without a usable stored width. It also serves as the fallback
// wherever m_expandedWidth has no entry for a splitter.
constexpr int kDefaultNavBarWidth = 230;
// The window's placement, in the forms folder like every task window's.
const QString kPlacementName = QStringLiteral("Main Form");

// The stack becomes the owner of the sheet, so the sheet pointers held by the window must not be
// deleted separately.
QWidget* addSheet(QStackedWidget* pages, const char* name)
{
    auto* sheet = new QWidget(pages);
    sheet->setObjectName(QString::fromLatin1(name));
    pages->addWidget(sheet);
    return sheet;
}

// The action belongs to owner and goes with it. It is placed in no menu or bar and has no handler
// yet; the caller does both.
QAction* newAction(QObject* owner, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

// Returns the host's column layout, creating one without margins on first use, so repeated calls
// add to the same column. The host must have no layout or a QVBoxLayout: Qt does not replace a
// layout of another kind that is already installed.
QVBoxLayout* PvJColumnLayoutOf(QWidget* host)
{
    if (auto* layout = qobject_cast<QVBoxLayout*>(host->layout()))
        return layout;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// The window is complete but empty of user data when this returns. Anything that needs an open
// database waits for InitializeAfterSignIn.
TfrmPvJMain::TfrmPvJMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmPvJMain"));
    frmPvJMain = this;
    resize(1000, 700);
    dxbpmenuTray = new QMenu(this);
    dxbpmenuLoginTray = new QMenu(this);
    dxblbShowApplication = newAction(this, "dxblbShowApplication", QStringLiteral("Show %1").arg(QStringLiteral("Parvane Jotara")));
    connect(dxblbShowApplication, &QAction::triggered, this, [] {
        if (PvAmbrel && PvAmbrel->TrayManager())
            PvAmbrel->TrayManager()->RestoreFromTray();
    });
    dxbpmenuTray->addAction(dxblbShowApplication);
    acOptions = newAction(this, "acOptions", QStringLiteral("Options"));
    acOptions->setToolTip(QStringLiteral("Options"));
    connect(acOptions, &QAction::triggered, this, [this] {
        if (OnShowOptions)
            OnShowOptions(this);
    });
    acTemplateSetup = newAction(this, "acTemplateSetup", QStringLiteral("Template Setup"));
    connect(acTemplateSetup, &QAction::triggered, this, [this] {
        if (dmTemplate)
            dmTemplate->Refresh();
        (new TfrmPvJDlgSelectTemplate(this))->SetMode(true, true);
    });
    acExitApplication = newAction(this, "acExitApplication", QStringLiteral("E&xit"));
    // Exit ends the program: the close action (ask, or minimise to the notification area) is skipped.
    connect(acExitApplication, &QAction::triggered, this, [this] { CloseFromApplication(); });
    acSearchArticle = newAction(this, "acSearchArticle", QStringLiteral("Search"));
    acSearchNote = newAction(this, "acSearchNote", QStringLiteral("Search"));
    acSearchPhoto = newAction(this, "acSearchPhoto", QStringLiteral("Search"));
    acSearchArticle->setToolTip(QStringLiteral("Search Entry"));
    acSearchNote->setToolTip(QStringLiteral("Search Note"));
    acSearchPhoto->setToolTip(QStringLiteral("Search Photo"));
    // The page follows the current tab because this action sits on both the organizer and the
    // article tab and also carries the Find shortcut. With the photo tab in front it opens page 2,
    // with the note tab page 1, otherwise page 0.
    connect(acSearchArticle, &QAction::triggered, this, [this] { TfrmPvJSearch::OpenSearchPage(SearchPageOfModule(GetRibbonModule())); });
    connect(acSearchNote, &QAction::triggered, this, [] { TfrmPvJSearch::OpenSearchPage(1); });
    connect(acSearchPhoto, &QAction::triggered, this, [] { TfrmPvJSearch::OpenSearchPage(2); });
    acNavPaneShowHide = newAction(this, "acNavPaneShowHide", QStringLiteral("Navigation Pane"));
    connect(acNavPaneShowHide, &QAction::triggered, this, [this] {
        // Collapsing passes the remembered width along with the new state, so nothing is lost: a
        // pane 300 wide collapses to 0 while 300 stays in m_expandedWidth, and the next trigger
        // opens it at 300 again.
        if (QSplitter* pane = NavPaneOfModule(ActiveModule)) {
            SetNavPane(pane, m_expandedWidth.value(pane, kDefaultNavBarWidth), !NavPaneCollapsed(pane));
            UpdateNavPaneCommand(NavPaneCollapsed(pane));
        }
    });
    // The caption given here is temporary; InitializeRibbon replaces it through
    // UpdateRibbonCommand.
    acRibbonShowHide = newAction(this, "acRibbonShowHide", QStringLiteral("acRibbonShowHide"));
    connect(acRibbonShowHide, &QAction::triggered, this, [this] {
        dxribMain->setMinimized(!dxribMain->isMinimized());
        UpdateRibbonCommand(dxribMain->isMinimized());
    });
    acFacebookFanPage = newAction(this, "acFacebookFanPage", QStringLiteral("Join Us at Facebook"));
    acFacebookFanPage->setToolTip(QStringLiteral("Join Us at Facebook"));
    acTellAFriend = newAction(this, "acTellAFriend", QStringLiteral("Tell A Friend"));
    acTellAFriend->setToolTip(QStringLiteral("Tell A Friend"));
    for (auto [action, key] : {std::pair{acFacebookFanPage, "FanPageAddress"}, std::pair{acTellAFriend, "TellAFriendAddress"}}) {
        // Made a QString of its own so that the handler can hold it by value; the loop variables
        // are gone when the command is triggered.
        const QString setting = QString::fromLatin1(key);
        connect(action, &QAction::triggered, this, [this, setting] {
            TdmMainFunction own;
            (dmMainFunction ? dmMainFunction : &own)->OpenServiceAddress(setting, this);
        });
    }
    acImportFiles = newAction(this, "acImportFiles", QStringLiteral("Import"));
    acImportFiles->setToolTip(QStringLiteral("Import"));
    connect(acImportFiles, &QAction::triggered, this, [this] {
        try {
            // The missing module is reported by throwing so that it ends in the same message box
            // as a failure inside the wizard. Nothing derived from std::exception leaves the
            // handler.
            if (!dmArticleManagerUtils)
                throw pv::Exception(QStringLiteral("The import wizard is not available."));
            dmArticleManagerUtils->ShowImportWizard(0);
        } catch (const std::exception& e) {
            ShowErrorMessage(QString::fromUtf8(e.what()), this);
        }
    });
    // The commands of the "File" page of the command bar.
    m_fileMenu = new QMenu(this);
    // Puts the entry commands at the head of the menu. It has to run before the loop below, which
    // looks for one of them by its object name.
    PvJAddEntryActions(m_fileMenu, this);
    m_fileMenu->addAction(acImportFiles);
    m_fileMenu->addAction(acTemplateSetup);
    m_fileMenu->addAction(acOptions);
    m_fileMenu->addAction(acExitApplication);
    for (QAction* action : m_fileMenu->actions()) {
        // The menu's own action is reused, so the File page, the ribbon and the Ctrl+N handler
        // share one command with one enabled state.
        if (action->objectName() == QStringLiteral("acNewEntry"))
            acNewArticle = action;
    }
    if (!acNewArticle)
        acNewArticle = newAction(this, "acNewArticle", QStringLiteral("New"));
    acNewEvent = newAction(this, "acNewEvent", QStringLiteral("New Event"));
    acNewNote = newAction(this, "acNewNote", QStringLiteral("New Note"));
    acNewPhoto = newAction(this, "acNewPhoto", QStringLiteral("New Photo"));
    // Events and photos have no editor yet: their "New" commands wait for it. Notes are written
    // once the notes page exists (after sign-in).
    acNewEvent->setToolTip(QStringLiteral("New Event"));
    PvJDisableWaitingCommand(acNewEvent, tr("Events come with the calendar of My Organizer."));
    acNewNote->setToolTip(QStringLiteral("New Note"));
    PvJDisableWaitingCommand(acNewNote, tr("Notes can be written once a database is open."));
    connect(acNewNote, &QAction::triggered, this, [this] {
        if (TPvQjMyNotes* notes = MyNotes())
            notes->NewNote();
    });
    PvJDisableWaitingCommand(acNewPhoto, tr("Photos come with the photo module."));
    acSearchArticle->setShortcut(QKeySequence::Find);
    // The table copies the pointers as they are now, so it must stay below the creation of the
    // last action it names; an action made later would be entered as null.
    const std::pair<QAction*, const char*> pictures[] = {
        {acOptions, "preferences-system"}, {acTemplateSetup, "x-office-document"}, {acExitApplication, "application-exit"},
        {acSearchArticle, "edit-find"},    {acSearchNote, "edit-find"},             {acSearchPhoto, "edit-find"},
        {acFacebookFanPage, "emblem-favorite"}, {acTellAFriend, "mail-message-new"}, {acImportFiles, "document-open"},
        {acNewArticle, "document-new"},    {acNewEvent, "appointment-new"},         {acNewNote, "document-new"},
        {acNewPhoto, "insert-image"},
    };
    for (const auto& [action, name] : pictures)
        pv::SetCommandIcon(action, QString::fromLatin1(name));
    dxbpmenuTray->addSeparator();
    dxbpmenuTray->addAction(acExitApplication);
    // The order of these calls matters. InitializeRibbon needs the finished actions and the filled
    // File menu, and it creates cxpcModule, to which CreateModulePages adds its sheets.
    InitializeRibbon();
    CreateArticleCommands();
    CreateModulePages();
    CreateHiddenWindow();
    if (PvAmbrel && PvAmbrel->CommunityAccounts()) {
        // The service is remembered along with the observer so that the destructor can tell
        // whether the observer still belongs to the service that is running then.
        m_communityAccounts = PvAmbrel->CommunityAccounts();
        m_communityObserver = m_communityAccounts->CreateObserver();
        m_communityObserver->OnUpdate = [this](std::uint8_t value) { ShowWebJotaraGroup(value != 0); };
    }
}

// Takes the window apart in steps: the view mode is stored while the article page still exists,
// then the pages go, then the message window, and last the callbacks that captured this window. A
// callback left behind in a longer-lived object would run on a destroyed window.
TfrmPvJMain::~TfrmPvJMain()
{
    StoreArticleViewMode();
    // The manager goes with the controller; an observer left after it is only memory.
    if (m_communityObserver && PvAmbrel && PvAmbrel->CommunityAccounts() == m_communityAccounts)
        m_communityAccounts->FreeObserver(m_communityObserver);
    m_communityObserver = nullptr;
    FreePhotoPage();
    FreeNotePage();
    FreeOrganizerPage();
    FreeArticlePage();
    // Closed only after the pages are freed, and before the members its handlers use are
    // destroyed.
    if (m_hiddenWindow)
        m_hiddenWindow->close();
    m_hiddenWindow.reset();
    // The list frees what is left of its observers when the hub goes first.
    if (m_taskObserver && dmQeTaskManager)
        dmQeTaskManager->TaskMaintenance().FreeStatusObserver(m_taskObserver);
    m_taskObserver = nullptr;
    // The handler set in InitializeRibbon holds a pointer to this window, so it must not outlive
    // it.
    if (PvAmbrel)
        PvAmbrel->OnExit = nullptr;
    // The test keeps the pointer intact if another main window has registered itself in the
    // meantime.
    if (frmPvJMain == this)
        frmPvJMain = nullptr;
    // Comes last, when the pages and observers are gone. The QMainWindow part and the remaining
    // child widgets are destroyed only after this call returns, so the callback must not rely on
    // them being gone.
    if (ClosingAccepted && OnClosedAndFreed)
        OnClosedAndFreed();
}

// Creates the bar with its tabs and groups, the empty module stack and the status bar. Signals are
// connected near the end, once the objects their handlers touch have been made.
void TfrmPvJMain::InitializeRibbon()
{
    setWindowTitle(QStringLiteral("Parvane Jotara"));
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    dxribMain = new pv::CommandBar(central);
    dxribMain->setObjectName(QStringLiteral("dxribMain"));
    dxribMain->fileButton()->setText(QStringLiteral("File"));
    dxribtScheduler = dxribMain->addTab(QStringLiteral("My Organizer"));
    // The captions the tabs carry once signed in (the window shows only then).
    dxribtMyBlog = dxribMain->addTab(QStringLiteral("My Jotara"));
    dxribtMyNote = dxribMain->addTab(QStringLiteral("My Microblog"));
    dxribtMyPhoto = dxribMain->addTab(QStringLiteral("My Album"));
    dxribtShowHideModules = dxribMain->addTab(QString(QChar(0xFF0B)));
    dxribtHelp = dxribMain->addTab(QStringLiteral("Help"));
    pv::CommandBarGroup* helpGroup = dxribtHelp->addGroup(QString());
    // The help commands are the global actions.
    if (dmMainFunction) {
        // The community site's item reads "Visit Velmoor" here and runs the global command.
        QAction* site = dmMainFunction->acBrowseLarkspanSpace;
        // A separate action is needed because the caption differs from the global command's. The
        // icon is copied once, the trigger is passed on, and the enabled state follows each change
        // of the global command.
        dxblbGoToSNS = newAction(this, "dxblbGoToSNS", QStringLiteral("Visit Velmoor"));
        dxblbGoToSNS->setToolTip(QStringLiteral("Visit Velmoor"));
        dxblbGoToSNS->setIcon(site->icon());
        connect(dxblbGoToSNS, &QAction::triggered, site, &QAction::trigger);
        connect(site, &QAction::changed, dxblbGoToSNS, [this, site] { dxblbGoToSNS->setEnabled(site->isEnabled()); });
        for (QAction* action : {dmMainFunction->acHelp, dmMainFunction->acContactUs, dxblbGoToSNS, dmMainFunction->acCheckForUpdate,
                                dmMainFunction->acAbout})
            helpGroup->addLargeButton(action);
    }
    pv::CommandBarGroup* events = dxribtScheduler->addGroup(QStringLiteral("Event"));
    dxribtScheduler->addGroup(QStringLiteral("Jotara Entry"))->addLargeButton(acNewArticle);
    dxribtMyBlog->addGroup(QStringLiteral("Entry"))->addLargeButton(acNewArticle);
    dxribtMyNote->addGroup(QStringLiteral("Note"))->addLargeButton(acNewNote);
    // The microblog accounts: set one up, or configure and remove them, in the account wizard.
    if (dmMainFunction)
        dxribtMyNote->addGroup(QStringLiteral("Microblog"))->addLargeButton(dmMainFunction->acNewMicroBlogAccount);
    pv::CommandBarGroup* photos = dxribtMyPhoto->addGroup(QStringLiteral("Photo"));
    photos->addLargeButton(acNewPhoto);
    // Takes the Event, Photo and Web Album groups and adds the commands of those modules; the two
    // groups that also hold other buttons are therefore kept in variables above.
    CreateWaitingModuleCommands(events, photos, dxribtMyPhoto->addGroup(QStringLiteral("Web Album")));
    dxribtScheduler->addGroup(QStringLiteral("Search"))->addLargeButton(acSearchArticle);
    dxribtMyBlog->addGroup(QStringLiteral("Search"))->addLargeButton(acSearchArticle);
    dxribtMyBlog->addGroup(QStringLiteral("Import"))->addLargeButton(acImportFiles);
    dxribtMyNote->addGroup(QStringLiteral("Search"))->addLargeButton(acSearchNote);
    dxribtMyPhoto->addGroup(QStringLiteral("Search"))->addLargeButton(acSearchPhoto);
    // "Application Setup" on every module tab: Options with its drop-down, and the "I Like" menu.
    auto* optionsMenu = new QMenu(this);
    optionsMenu->addAction(acOptions);
    if (dmMainFunction) {
        optionsMenu->addAction(dmMainFunction->acOnlineStorageSetup);
        optionsMenu->addAction(dmMainFunction->acProxySetup);
    }
    auto* likeMenu = new QMenu(this);
    likeMenu->addAction(acFacebookFanPage);
    likeMenu->addAction(acTellAFriend);
    dxbsiFacebook = newAction(this, "dxbsiFacebook", QStringLiteral("I Like"));
    dxbsiFacebook->setToolTip(QStringLiteral("I like Jotara!"));
    pv::SetCommandIcon(dxbsiFacebook, QStringLiteral("emblem-favorite"));
    // The four tabs share one options menu and one "I Like" menu. Both belong to the window, not
    // to a tab, so a change to either shows on all four.
    for (pv::CommandBarTab* tab : {dxribtScheduler, dxribtMyBlog, dxribtMyNote, dxribtMyPhoto}) {
        pv::CommandBarGroup* setup = tab->addGroup(QStringLiteral("Jotara"));
        setup->addSplitButton(acOptions, optionsMenu);
        setup->addDropDownButton(dxbsiFacebook, likeMenu);
    }
    dxribMain->addQuickAccess(acNavPaneShowHide);
    dxribMain->addQuickAccess(acRibbonShowHide);
    UpdateRibbonCommand(false);
    UpdateNavPaneCommand(false);
    // Copies the File menu's list as it stands now. A command added to the menu later does not
    // appear in the backstage by itself.
    for (QAction* action : m_fileMenu->actions())
        dxribMain->backstage()->addCommand(action);
    // My Microblog holds the notes: shown like its twins (otherwise notes could be reached only
    // through the search). The module switcher stays hidden.
    dxribMain->setTabVisible(dxribtMyNote, true);
    dxribMain->setTabVisible(dxribtShowHideModules, false);
    dxribMain->setTabVisible(dxribtScheduler, true);
    dxribMain->addQuickAccess(acNewArticle);
    column->addWidget(dxribMain);
    cxpcModule = new QStackedWidget(central);
    cxpcModule->setObjectName(QStringLiteral("cxpcModule"));
    column->addWidget(cxpcModule, 1);
    setCentralWidget(central);
    // Connected after the tabs are added and their visibility is set. A tab change before that
    // would run ribbonTabChanged and ActivatePage while the module sheets are still null.
    connect(dxribMain, &pv::CommandBar::currentTabChanged, this, &TfrmPvJMain::ribbonTabChanged);
    // A double-click on a tab or the bar's own arrow minimises too: the command's text follows.
    connect(dxribMain, &pv::CommandBar::minimizedChanged, this, &TfrmPvJMain::UpdateRibbonCommand);

    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setMinimumWidth(100);
    lblTotal->setAlignment(Qt::AlignCenter);
    statusBar()->addWidget(lblTotal);
    // The community alerts and the print jobs: shown only while there are any.
    dxbbAlertCount = new QToolButton(this);
    dxbbAlertCount->setObjectName(QStringLiteral("dxbbAlertCount"));
    dxbbAlertCount->setAutoRaise(true);
    dxbbAlertCount->setIcon(pv::CommandIcon(QStringLiteral("dialog-information")));
    dxbbAlertCount->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Opens the community site and takes the alert as seen: a count of 0 hides the button until
    // ShowAlertCount gets a positive number again.
    connect(dxbbAlertCount, &QToolButton::clicked, this, [this] {
        if (dmMainFunction)
            dmMainFunction->acBrowseLarkspanSpace->trigger();
        ShowAlertCount(0);
    });
    statusBar()->addWidget(dxbbAlertCount);
    dxbbPrintTaskAlert = new QToolButton(this);
    dxbbPrintTaskAlert->setObjectName(QStringLiteral("dxbbPrintTaskAlert"));
    dxbbPrintTaskAlert->setAutoRaise(true);
    statusBar()->addWidget(dxbbPrintTaskAlert);
    ShowAlertCount(0);
    ShowPrintJobCount(0);
    cxpbOutboxProgress = new QProgressBar(this);
    cxpbOutboxProgress->setObjectName(QStringLiteral("cxpbOutboxProgress"));
    // A range from 0 to 0 makes QProgressBar show a busy animation instead of a percentage; only
    // its visibility is switched later.
    cxpbOutboxProgress->setRange(0, 0);
    cxpbOutboxProgress->setFixedWidth(80);
    cxpbOutboxProgress->hide();
    statusBar()->addPermanentWidget(cxpbOutboxProgress);
    // Without a task hub at this moment there is no observer, and the progress bar stays hidden
    // for the life of the window.
    if (dmQeTaskManager) {
        m_taskObserver = dmQeTaskManager->TaskMaintenance().CreateStatusObserver();
        m_taskObserver->ObserverName = QStringLiteral("Main Form");
        m_taskObserver->OnCountsChanged = [this](const TPvJQeTaskCountsRec& counts) { ShowTaskCounts(counts); };
    }
    // The layout is stored when the controller stops its services, once a session was started.
    if (PvAmbrel)
        PvAmbrel->OnExit = [this] {
            // The controller is tested again because this runs much later than the assignment.
            // Before a session the window holds only built-in defaults, and saving those would
            // overwrite the user's stored layout.
            if (PvAmbrel && PvAmbrel->SessionOpen)
                SaveLayout();
        };
}

// Adds the sheets to the stack and ends on the organizer. Their order carries no meaning, because
// ActivatePage selects them by pointer and not by index.
void TfrmPvJMain::CreateModulePages()
{
    cxtsHiddenHolder = addSheet(cxpcModule, "cxtsHiddenHolder");
    cxtsMyArticle = addSheet(cxpcModule, "cxtsMyArticle");
    cxtsMyPhoto = addSheet(cxpcModule, "cxtsMyPhoto");
    // The navigation box and the container are handed back through reference parameters, so they
    // are null until this call and can be named only after it.
    m_articleSplitter = CreateNavigationPage(cxtsMyArticle, dxnbMyArticleNav, lmdpnfMyArticleDataDisplayContainer,
                                             {QStringLiteral("Entry"), QStringLiteral("Web Jotara")});
    dxnbMyArticleNav->setObjectName(QStringLiteral("dxnbMyArticleNav"));
    m_photoSplitter = CreateNavigationPage(cxtsMyPhoto, dxnbMyPhoto, lmdpnfMyPhotoDataDisplayContainer,
                                           {QStringLiteral("Photo"), QStringLiteral("Web Album")});
    dxnbMyPhoto->setObjectName(QStringLiteral("dxnbMyPhoto"));
    // The photo views come with the photo module; until then each group says so.
    for (int group = 0; group < dxnbMyPhoto->count(); ++group) {
        auto* reason = new QLabel(tr("Photos come with the photo module."), dxnbMyPhoto->widget(group));
        reason->setObjectName(QStringLiteral("lblWaitingReason"));
        reason->setWordWrap(true);
        reason->setEnabled(false);
        auto* column = new QVBoxLayout(dxnbMyPhoto->widget(group));
        column->addWidget(reason);
        column->addStretch(1);
    }
    cxtsMyNOtes = addSheet(cxpcModule, "cxtsMyNOtes");
    // The empty group list leaves the tool box without items here; the note page is filled after
    // sign-in.
    m_noteSplitter = CreateNavigationPage(cxtsMyNOtes, dxnbMyNotes, lmdpnfNoteContainer, {});
    dxnbMyNotes->setObjectName(QStringLiteral("dxnbMyNotes"));
    lmdpnfNoteContainer->setObjectName(QStringLiteral("lmdpnfNoteContainer"));
    cxtsMyScheduler = addSheet(cxpcModule, "cxtsMyScheduler");
    CreateOrganizerPage();
    ActivatePage(kModuleOrganizer);
}

// Lays out a sheet as a navigation box on the left and a content container on the right, with the
// content taking the extra width. Both come back through the reference parameters, and the
// splitter is returned as the key for the pane maps. The sheet must not have a layout yet.
QSplitter* TfrmPvJMain::CreateNavigationPage(QWidget* sheet, QToolBox*& navigation, QWidget*& container,
                                             const QStringList& groups)
{
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, sheet);
    splitter->setChildrenCollapsible(true);
    navigation = new QToolBox(splitter);
    for (const QString& group : groups) {
        auto* control = new QWidget(navigation);
        control->setObjectName(QStringLiteral("dxnbd") + group);
        navigation->addItem(control, group);
    }
    container = new QWidget(splitter);
    splitter->addWidget(navigation);
    splitter->addWidget(container);
    splitter->setStretchFactor(1, 1);
    // Only the navigation side may be dragged to nothing; the content always keeps some width.
    splitter->setCollapsible(1, false);
    layout->addWidget(splitter);
    SetNavPane(splitter, kDefaultNavBarWidth, false);
    // The user's drag decides the stored width and state.
    connect(splitter, &QSplitter::splitterMoved, this, [this, splitter](int pos) {
        // Runs for drags, not for setSizes, so SetNavPane does not come back here. Dragging to 180
        // records 180 as the width; dragging on to 0 records the collapsed state and leaves the
        // width alone, so the pane can be reopened at its last size.
        m_collapsed[splitter] = pos <= 0;
        if (pos > 0)
            m_expandedWidth[splitter] = pos;
        UpdateNavPaneCommand(pos <= 0);
    });
    return splitter;
}

// Records the width and state, then applies them. At least 200 is left for the content, which
// matters before the first layout: with a splitter 100 wide and a width of 230 the total is 430
// and the sizes are 230 and 200, or 0 and 430 when collapsed. The width is not checked, so callers
// must pass a positive one.
void TfrmPvJMain::SetNavPane(QSplitter* splitter, int width, bool collapsed)
{
    m_expandedWidth[splitter] = width;
    m_collapsed[splitter] = collapsed;
    const int total = qMax(splitter->width(), width + 200);
    splitter->setSizes({collapsed ? 0 : width, total - (collapsed ? 0 : width)});
}

// Reads the recorded state, not the real sizes. Code that changes a pane has to go through
// SetNavPane, or the command text and the saved layout no longer match what is shown.
bool TfrmPvJMain::NavPaneCollapsed(QSplitter* splitter) const
{
    return m_collapsed.value(splitter, false);
}

// Returns null for an unknown module, and also for a known one whose splitter has not been
// created, so callers test the result.
QSplitter* TfrmPvJMain::NavPaneOfModule(int module) const
{
    switch (module) {
    case kModuleArticle:
        return m_articleSplitter;
    case kModulePhoto:
        return m_photoSplitter;
    case kModuleNote:
        return m_noteSplitter;
    case kModuleOrganizer:
        return m_schedulerSplitter;
    default:
        return nullptr;
    }
}

// The text names what the next click will do, not the present state: a collapsed pane gives "Show
// Navigation Pane".
void TfrmPvJMain::UpdateNavPaneCommand(bool collapsed)
{
    const QString text = collapsed ? QStringLiteral("Show Navigation Pane") : QStringLiteral("Hide Navigation Pane");
    acNavPaneShowHide->setText(text);
    acNavPaneShowHide->setToolTip(text);
    pv::SetCommandIcon(acNavPaneShowHide, collapsed ? QStringLiteral("go-next") : QStringLiteral("go-previous"));
}

// Like the pane command, this describes the next click. It is also the slot for minimizedChanged,
// so it must only update the command and never minimise the bar itself.
void TfrmPvJMain::UpdateRibbonCommand(bool minimized)
{
    const QString text = minimized ? QStringLiteral("Maximize the Ribbon") : QStringLiteral("Minimize the Ribbon");
    acRibbonShowHide->setText(text);
    acRibbonShowHide->setToolTip(text);
    pv::SetCommandIcon(acRibbonShowHide, minimized ? QStringLiteral("go-down") : QStringLiteral("go-up"));
}

// Creates the pages that need an open database, then restores the stored layout over the defaults.
// The pages come first because showing a module asks their views for totals, and the two flags are
// set last, when everything is in place.
void TfrmPvJMain::InitializeAfterSignIn()
{
    CreateArticlePage();
    CreateNotePage();
    CreatePhotoPage();
    RefreshOrganizerAfterSignIn();
    // Web Jotara follows the community account service.
    ShowWebJotaraGroup(!PvAmbrel || !PvAmbrel->CommunityAccounts() || PvAmbrel->CommunityAccounts()->Subject().Value() != 0);
    const QString ribbonFile = settingsFile(kMainRibbonFile);
    if (!ribbonFile.isEmpty() && QFile::exists(ribbonFile)) {
        try {
            pv::IniFile ini(ribbonFile, pv::IniFile::Mode::Memory);
            // Loaded before the stored tab is looked at, so that index is tested against the tabs
            // as the layout leaves them.
            dxribMain->loadLayout(ini);
        } catch (const std::exception&) {
            // A broken layout file leaves the built-in layout.
        }
    }
    int tab = 0;
    if (PvQjFileStorage)
        PvQjFileStorage->ReadRibbonActiveTab(settingsFile(kMainRibbonExtFile), tab);
    // The stored index may come from a bar with other tabs, so it must lie within the list and
    // point to a visible tab; otherwise the current tab is kept.
    if (tab >= 0 && tab < dxribMain->tabs().size() && dxribMain->isTabVisible(dxribMain->tabs().at(tab))) {
        m_switchingTab = true;
        dxribMain->setCurrentTabIndex(tab);
        m_switchingTab = false;
    }
    int module = kModuleOrganizer;
    // Without a settings file the organizer is shown. With a file but no stored value the number
    // is 0, and any number tabOfModule does not know leads to the article tab.
    if (const QString general = settingsFile(kGeneralFormFile); !general.isEmpty())
        module = pv::IniFile(general, pv::IniFile::Mode::Memory).ReadInteger(kMainFormSection, QStringLiteral("ActiveModule"), 0);
    ShowModule(module, false);
    if (PvQjFileStorage) {
        for (const auto& [splitter, file] : {std::pair{m_articleSplitter, kArticleNavBarExtFile},
                                             std::pair{m_photoSplitter, kPhotoNavBarExtFile}}) {
            TPvQjNavBarExtraRec rec;
            // Preset in case the read leaves the record untouched. A stored width of zero or less
            // is replaced below, because SetNavPane would otherwise remember a pane that cannot be
            // opened visibly.
            rec.NavBarWidth = kDefaultNavBarWidth;
            PvQjFileStorage->ReadNavBarExtra(settingsFile(file), rec);
            if (rec.NavBarWidth <= 0)
                rec.NavBarWidth = kDefaultNavBarWidth;
            SetNavPane(splitter, rec.NavBarWidth, rec.NavBarCollapsed);
        }
    }
    // Loading the layout and the panes may have changed both states since the constructor set the
    // texts, so the two commands are brought up to date here.
    UpdateRibbonCommand(dxribMain->isMinimized());
    if (QSplitter* pane = NavPaneOfModule(ActiveModule))
        UpdateNavPaneCommand(NavPaneCollapsed(pane));
    // The returned file is kept because SaveLayout writes the placement back to it.
    m_placementFile = pv::ui::LoadWindowPlacement(this, kPlacementName);
    SetupNewArticleCommands();
    Initialized = true;
    LayoutReady = true;
}

// Never returns null for a module number: unknown ones get the article tab. GetRibbonModule goes
// the other way but falls back to the organizer, so the two are inverse only for the four real
// modules.
pv::CommandBarTab* TfrmPvJMain::tabOfModule(int module) const
{
    switch (module) {
    case kModuleOrganizer:
        return dxribtScheduler;
    case kModuleNote:
        return dxribtMyNote;
    case kModulePhoto:
        return dxribtMyPhoto;
    default:
        return dxribtMyBlog;
    }
}

// Maps a module to the page number OpenSearchPage expects. The organizer has no page of its own
// and shares 0 with the articles.
int TfrmPvJMain::SearchPageOfModule(int module)
{
    switch (module) {
    case kModuleNote:
        return 1;
    case kModulePhoto:
        return 2;
    default:
        return 0;
    }
}

// Tabs without a module, such as Help, count as the organizer. Callers for which that would be
// wrong have to test the tab first, as ribbonTabChanged does.
int TfrmPvJMain::GetRibbonModule() const
{
    const pv::CommandBarTab* tab = dxribMain->currentTab();
    if (tab == dxribtMyBlog)
        return kModuleArticle;
    if (tab == dxribtMyPhoto)
        return kModulePhoto;
    if (tab == dxribtMyNote)
        return kModuleNote;
    return kModuleOrganizer;
}

// Switches tab and page together from code. With bringToFront an inactive window is raised first;
// InitializeAfterSignIn passes false because it only restores the state.
void TfrmPvJMain::ShowModule(int module, bool bringToFront)
{
    if (bringToFront && !isActiveWindow() && dmApplicationMain)
        dmApplicationMain->ShowMainWindow();
    pv::CommandBarTab* tab = tabOfModule(module);
    if (!dxribMain->isTabVisible(tab))
        tab = dxribtMyBlog;
    // Keeps ribbonTabChanged from answering this change; otherwise the page would be activated
    // there and a second time below.
    m_switchingTab = true;
    dxribMain->setCurrentTabIndex(dxribMain->tabs().indexOf(tab));
    m_switchingTab = false;
    // Asks the bar instead of using the parameter, since a hidden tab was replaced above. If the
    // photo tab were hidden, the article tab would be selected and the article page has to follow
    // it.
    ActivatePage(GetRibbonModule());
}

void TfrmPvJMain::ribbonTabChanged(int)
{
    // Set while the program itself moves the tab; that code activates the page on its own when it
    // needs to.
    if (m_switchingTab)
        return;
    // Help and the module switcher keep the page that shows.
    const pv::CommandBarTab* tab = dxribMain->currentTab();
    if (tab == dxribtHelp || tab == dxribtShowHideModules)
        return;
    ActivatePage(GetRibbonModule());
}

// The single place where ActiveModule changes along with the visible sheet. It does not touch the
// tab, so code that wants both calls ShowModule. The module is recorded first, before the print
// command and the pane command are refreshed for it.
void TfrmPvJMain::ActivatePage(int module)
{
    ActiveModule = module;
    UpdatePrintCommand();
    if (QSplitter* pane = NavPaneOfModule(module); pane && acNavPaneShowHide)
        UpdateNavPaneCommand(NavPaneCollapsed(pane));
    switch (module) {
    case kModuleArticle:
        cxpcModule->setCurrentWidget(cxtsMyArticle);
        // The total is the active view's, not that of the module shown before.
        if (framMyArticle)
            UpdateTotal(framMyArticle->GetRecordCount());
        break;
    case kModuleNote:
        cxpcModule->setCurrentWidget(cxtsMyNOtes);
        if (TPvQjCustomNoteViewController* view = GetActiveNoteView())
            UpdateTotal(view->GetSelectedValue());
        break;
    case kModulePhoto:
        cxpcModule->setCurrentWidget(cxtsMyPhoto);
        if (TPvQjCustomPhotoViewController* view = GetActivePhotoView())
            UpdateTotal(view->GetSelectedValue());
        break;
    default:
        cxpcModule->setCurrentWidget(cxtsMyScheduler);
        break;
    }
}

// The module is shown first, then its pane is opened if collapsed, because a group activated in a
// collapsed pane would stay out of sight. An open pane keeps its present width.
void TfrmPvJMain::OpenWebJotaraGroup()
{
    ShowModule(kModuleArticle, true);
    if (QSplitter* pane = NavPaneOfModule(kModuleArticle); pane && NavPaneCollapsed(pane)) {
        SetNavPane(pane, m_expandedWidth.value(pane, kDefaultNavBarWidth), false);
        UpdateNavPaneCommand(false);
    }
    ActivateArticleNavGroup(4);
}

void TfrmPvJMain::ShowTaskList()
{
    ++TaskListShown;
    OpenWebJotaraGroup();
    // The job queue's node; selecting every job in it comes with the task hub's list.
    if (TPvQjBlogListViewController* view = BlogListView())
        view->SelectTaskList();
}

// Writes back what InitializeAfterSignIn reads, file by file, and skips parts whose settings file
// is unknown.
void TfrmPvJMain::SaveLayout()
{
    pv::ui::SaveWindowPlacement(this, m_placementFile, kPlacementName);
    if (const QString general = settingsFile(kGeneralFormFile); !general.isEmpty())
        pv::IniFile(general).WriteInteger(kMainFormSection, QStringLiteral("ActiveModule"), ActiveModule);
    if (const QString ribbon = settingsFile(kMainRibbonFile); !ribbon.isEmpty()) {
        pv::IniFile ini(ribbon);
        dxribMain->saveLayout(ini);
    }
    if (PvQjFileStorage) {
        PvQjFileStorage->WriteRibbonActiveTab(settingsFile(kMainRibbonExtFile), dxribMain->currentTabIndex());
        for (const auto& [splitter, file] : {std::pair{m_articleSplitter, kArticleNavBarExtFile},
                                             std::pair{m_photoSplitter, kPhotoNavBarExtFile}}) {
            TPvQjNavBarExtraRec rec;
            rec.NavBarCollapsed = NavPaneCollapsed(splitter);
            // The remembered width is stored even for a collapsed pane: one collapsed from 300 is
            // written as collapsed with 300, so it reopens at that size in the next session.
            rec.NavBarWidth = m_expandedWidth.value(splitter, kDefaultNavBarWidth);
            PvQjFileStorage->WriteNavBarExtra(settingsFile(file), rec);
        }
    }
}

namespace {
// Kept at file level so that HiddenWindow can answer without touching the window's members; it
// holds a default target until CreateHiddenWindow has run.
pv::MessageTarget g_hiddenTarget;
}

pv::MessageTarget TfrmPvJMain::HiddenWindow()
{
    return g_hiddenTarget;
}

// Registers one handler for every listed message. A message missing from this list never reaches
// HiddenWndProc, so a new case there needs an entry here as well.
void TfrmPvJMain::CreateHiddenWindow()
{
    m_hiddenWindow = std::make_unique<pv::MessageWindow>(QStringLiteral("TfrmPvJMainHidden"));
    for (int msg : {kMsgBlogListChanged, kMsgArticleSaved, kMsgCalendarBoldDays, kMsgPublishCompleted, kMsgWebAlbumChanged,
                    kMsgPhotoUploaded, kMsgPhotoJobsDone, kMsgVerificationCode, kMsgNewArticleCommands, kMsgVersionChecked,
                    kMsgFocusCategory, kMsgFocusTag, kMsgLocalPhotoDone, kMsgWebPhotoDeleted, kMsgMicroblogAccountList,
                    kMsgMicroblogList, kMsgMicroblogAlertList, kMsgMicroblogDownloaded, kMsgMicroblogUnfollowed,
                    kMsgMicroblogReload, kMsgArticlesDeleted, kMsgCloseBackstage, kMsgShowBlogListItem, kMsgPhotoAdded,
                    kMsgShowTaskList})
        m_hiddenWindow->setHandler(msg, [this](const pv::Message& m) { return HiddenWndProc(m); });
    // Shows only the message text of a report; the other two arguments are ignored.
    m_hiddenWindow->setReportCallback([](const QString&, const QString& message, int) { ShowErrorMessage(message); });
    g_hiddenTarget = m_hiddenWindow->target();
}

// Handles what concerns the window itself, then offers the message to the article and the photo
// code and records it. The early returns drop a message completely: it reaches neither of them and
// is not recorded. The result is 0 in every case.
qintptr TfrmPvJMain::HiddenWndProc(const pv::Message& m)
{
    // Only the lowest eight bits count: an lParam of 0x0102 gives 2, which is the value that opens
    // the task list below.
    const int lowByte = int(m.lParam & 0xFF);
    switch (m.msg) {
    case kMsgVersionChecked:
        // A result arriving while the window closes is dropped.
        if (ClosingAccepted)
            return 0;
        break;
    case kMsgNewArticleCommands:
        ++NewArticleCommandsSetUp;
        SetupNewArticleCommands();
        break;
    case kMsgCloseBackstage:
        dxribMain->hideBackstage();
        break;
    case kMsgCalendarBoldDays:
        ShowOrganizerBoldDays(m.wParam == 1);
        break;
    case kMsgShowTaskList:
        if (lowByte == 2)
            ShowTaskList();
        break;
    case kMsgMicroblogAccountList:
    case kMsgMicroblogList:
    case kMsgMicroblogAlertList:
        ShowModule(kModuleNote, true);
        break;
    case kMsgMicroblogDownloaded:
        // Matters only while the note tab is in front; otherwise the message is dropped here.
        if (dxribMain->currentTab() != dxribtMyNote)
            return 0;
        break;
    default:
        break;
    }
    HandleArticleMessage(m);
    HandlePhotoMessage(m);
    ReceivedMessages.append({m.msg, m.wParam, m.lParam});
    return 0;
}

// Text and visibility change together: 5 shows "5 Alerts", while 0 or less hides the button.
void TfrmPvJMain::ShowAlertCount(int count)
{
    dxbbAlertCount->setText(QStringLiteral("%1 Alerts").arg(count));
    dxbbAlertCount->setVisible(count > 0);
}

void TfrmPvJMain::ShowPrintJobCount(int count)
{
    dxbbPrintTaskAlert->setText(QStringLiteral("%1 print jobs").arg(count));
    dxbbPrintTaskAlert->setVisible(count > 0);
}

// Only the jobs in progress matter here; waiting jobs alone do not show the bar.
void TfrmPvJMain::ShowTaskCounts(const TPvJQeTaskCountsRec& counts)
{
    cxpbOutboxProgress->setVisible(counts.InProgress > 0);
}

void TfrmPvJMain::UpdateTotal(int total)
{
    lblTotal->setText(QStringLiteral("Total: %1").arg(total));
}

void TfrmPvJMain::CloseFromApplication()
{
    // Has to be set before close(), which runs closeEvent before it returns. The flag makes
    // queryClose skip the stored action and the question.
    m_closingByProgram = true;
    close();
}

// Decides whether the program may end, for both the Exit command and the window's close button. A
// running purge refuses at once, before the controller is asked; without a controller nothing
// objects.
bool TfrmPvJMain::CanExitApplication()
{
    // A purge of the microblog archive runs to its end first.
    if (framNoteList && framNoteList->IsStatusThreadBusy()) {
        ShowInfoMessage(QStringLiteral("Jotara is purging microblog archive now, please wait for a short moment to complete the purging process."),
                        this);
        return false;
    }
    return PvAmbrel ? PvAmbrel->QueryExit() : true;
}

// Returns true only when the program may really end. Action 1 hides to the notification area and 2
// exits; any other stored value asks. If the user picks 1 and ticks "don't ask", 1 is stored and
// the window hides, and the next close hides it without a question.
bool TfrmPvJMain::queryClose()
{
    if (m_closingByProgram)
        return CanExitApplication();
    TPvQjFileDataUtilsAppOptions* options = PvAmbrel ? PvAmbrel->AppOptions() : nullptr;
    int action = options ? options->GetCloseMainFormAction() : 0;
    if (action != 1 && action != 2) {
        int chosen = 2;
        bool dontAsk = false;
        auto* dialog = new TfrmPvJDlgCloseMainFormQuery(this);
        const bool ok = dialog->Execute(chosen, dontAsk);
        dialog->deleteLater();
        if (!ok)
            return false;
        // Reached only after the dialog was confirmed, so cancelling never stores a choice.
        if (dontAsk && options)
            options->SetCloseMainFormAction(chosen);
        action = chosen;
    }
    if (action == 1) {
        if (PvAmbrel && PvAmbrel->TrayManager())
            PvAmbrel->TrayManager()->HideToTray();
        // Hiding counts as a refused close, so the window lives on and the services keep running.
        return false;
    }
    return CanExitApplication();
}

void TfrmPvJMain::closeEvent(QCloseEvent* event)
{
    const bool canClose = queryClose();
    // Reset whatever the answer was. If an exit by command is refused, the next click on the close
    // button must go through the normal question again.
    m_closingByProgram = false;
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    // Set before the services stop, so that a version result arriving meanwhile is dropped, and so
    // that the destructor reports the end through OnClosedAndFreed.
    ClosingAccepted = true;
    hide();
    if (PvAmbrel)
        PvAmbrel->StopServices();
    // Qt looks at this attribute after the handler returns and then deletes the window. Setting it
    // only on this path keeps a refused close from destroying it.
    setAttribute(Qt::WA_DeleteOnClose);
}

// Ctrl+N creates whatever fits the current tab. It acts when N is released, so Ctrl must still be
// held then; letting go of Ctrl first does nothing. Other modifiers are not excluded.
void TfrmPvJMain::keyReleaseEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier && event->key() == Qt::Key_N) {
        QAction* command = nullptr;
        switch (GetRibbonModule()) {
        case kModuleArticle:
            command = acNewArticle;
            break;
        case kModuleNote:
            command = acNewNote;
            break;
        case kModulePhoto:
            command = acNewPhoto;
            break;
        // Covers the organizer and the tabs without a module, such as Help.
        default:
            command = acNewEvent;
            break;
        }
        // The key counts as handled even if the command is disabled, so the base class does not
        // see it.
        if (command && command->isEnabled())
            command->trigger();
        event->accept();
        return;
    }
    QMainWindow::keyReleaseEvent(event);
}
