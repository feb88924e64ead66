// The microblog side of the My Microblog page: the message view modes on the toolbar panel, the tweet
// browser beside the note list, the focused-friend filter, the status navigation buttons and the menus
// the note list asks for. What only the note list can do goes through MicroblogNoteList.
#include "main_window/frmPvJMain.h"

#include "article_library/PvJBlogListActions.h"
#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/controls/PvcxPopupEdit.h"
#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "editor_window/PvJDialogWindows.h"
#include "main_window/dmMainFunction.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "microblog_ui/framMicroblogFriendList.h"
#include "microblog_ui/framWebBrowser.h"
#include "notes/PvQjMicroBlogListViewController.h"
#include "notes/PvQjMyNotes.h"
#include "notes/framNoteList.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Fallback width of the note list beside the tweet browser. It is used whenever m_cardPanelWidth
// is zero or negative, for example when there are no options to read or they hold no usable width.
constexpr int kDefaultCardPanelWidth = 280;
// Right edge, in focus panel coordinates, that the filter edit may reach. CreateMicroblogPage
// subtracts the edit's left edge from it to get the edit's maximum width.
constexpr int kFocusEditMaxRight = 268;
// Name of the dynamic property that carries small state on widgets. The browser mode button keeps
// its mode there, the excerpt button a message kind, the filter edit the friend id and the "more"
// menu the message kind it was opened for. An unset property reads back as 0 through toInt.
const char* const kTag = "Tag";

// Reason shown on a menu command while the MicroblogNoteList hook behind it is empty; SetWaiting
// passes it on.
const QString kNoOperation = QStringLiteral("The note list offers this once its microblog panes are there.");

// The hourglass while a filter is applied, restored however it ends.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each construction must be matched by exactly one
    // restore. The destructor does that during exception unwinding as well.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor twice and pop an override that some other code had pushed.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Builds an auto-raised button owned by its parent, with the caption doubling as tool tip. With no
// icon name the tool button style stays at Qt's default, so a caller that adds an icon later has
// to choose the style itself, as CreateMicroblogPage does for the browser mode button.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& icon = QString())
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(text);
    button->setAutoRaise(true);
    if (!icon.isEmpty()) {
        button->setIcon(pv::CommandIcon(icon));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

// Adds a command to the menu, which owns the action. The object name is set apart from the
// caption, so commands with the same caption, such as the two "Show Next 50" items, can still be
// told apart.
QAction* menuAction(QMenu* menu, const char* name, const QString& caption, const QString& icon = QString())
{
    auto* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!icon.isEmpty())
        pv::SetCommandIcon(action, icon);
    return action;
}

QMenu* newMenu(QWidget* owner, const char* name)
{
    auto* menu = new QMenu(owner);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

// Shows or takes back why a command waits (its own hint stays).
void SetWaiting(QAction* action, bool available, const QString& hint)
{
    // Enabling must also undo what the waiting state left behind, so the tool tip goes back to the
    // plain hint and the status tip is emptied.
    if (available) {
        action->setEnabled(true);
        action->setToolTip(hint);
        action->setStatusTip(QString());
    } else {
        PvSetWaitingReason(action, hint, kNoOperation);
    }
}

// The filter that stands for no friend in particular: id -1 with the caption "All". The filter
// edit starts with the same pair. The account is not set here, so AccountId keeps whatever the
// record starts with.
TPvLkMicroBlogFocusFriendFilterInfoRec AllFilter()
{
    TPvLkMicroBlogFocusFriendFilterInfoRec all;
    all.Id = -1;
    all.FriendType = 0;
    all.FriendName = QStringLiteral("All");
    return all;
}

// Returns null when the application object does not exist, so callers must test the result before
// reading or storing a setting.
TPvQjFileDataUtilsAppOptions* AppOptions()
{
    return PvAmbrel ? PvAmbrel->AppOptions() : nullptr;
}

} // namespace

// Modes run from 1 to 5. Whatever is not 1 to 4 is named "Timeline", which covers mode 5 and also
// the 0 passed in at start-up.
QString TfrmPvJMain::BrowserModeName(int mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("Updates");
    case 2:
        return QStringLiteral("Conversation");
    case 3:
        return QStringLiteral("Private Message");
    case 4:
        return QStringLiteral("My Message");
    default:
        return QStringLiteral("Timeline");
    }
}

// Steps forward through the five modes as a ring: 4 gives 5, and 5 wraps round to 1.
int TfrmPvJMain::NextBrowserMode(int mode)
{
    return mode < 5 ? mode + 1 : 1;
}

// The reverse of NextBrowserMode: 2 gives 1, and 1 wraps round to 5. The two must keep the same
// upper bound as SetBrowserMode, or the arrows would reach a mode it replaces with 5.
int TfrmPvJMain::PreviousBrowserMode(int mode)
{
    return mode > 1 ? mode - 1 : 5;
}

// The current mode lives in the button's property and not in a member, so SetBrowserMode is the
// place that changes it. Before the page is built the answer is 5, the timeline.
int TfrmPvJMain::BrowserMode() const
{
    return cxbtnTweetBrowserMode ? cxbtnTweetBrowserMode->property(kTag).toInt() : 5;
}

// Builds the page once; a second call returns at once because the container pointer is already
// set. It needs lmdpnfNoteContainer to exist, and it ends with the toolbar and browser hidden
// until a list is selected. The note list's hooks may still be empty here, so the click handlers
// test them when they run.
void TfrmPvJMain::CreateMicroblogPage()
{
    if (lmdpnfMyNotesDataDisplayContainer)
        return;
    // The page's data area holds the toolbar, the note container and the tweet browser.
    lmdpnfMyNotesDataDisplayContainer = lmdpnfNoteContainer;
    // From here until the splitter is built, two members point at the same widget. The old note
    // container becomes the outer area, and lmdpnfNoteContainer is then given a new, inner widget,
    // so code that uses that member afterwards lands beside the browser.
    lmdpnfMyNotesDataDisplayContainer->setObjectName(QStringLiteral("lmdpnfMyNotesDataDisplayContainer"));
    QVBoxLayout* area = PvJColumnLayoutOf(lmdpnfMyNotesDataDisplayContainer);

    lmdpnfMyNotesDataDisplayToolbarPanel = new QWidget(lmdpnfMyNotesDataDisplayContainer);
    lmdpnfMyNotesDataDisplayToolbarPanel->setObjectName(QStringLiteral("lmdpnfMyNotesDataDisplayToolbarPanel"));
    QVBoxLayout* toolbarColumn = PvJColumnLayoutOf(lmdpnfMyNotesDataDisplayToolbarPanel);
    // Two toolbar rows share one place. SetStatusToolbarPage picks them by index, so the order of
    // the addWidget calls matters: the card layout row is 0 and the view mode row is 1.
    cxpcMyNoteDataDisplayToolbarPanel = new QStackedWidget(lmdpnfMyNotesDataDisplayToolbarPanel);
    cxpcMyNoteDataDisplayToolbarPanel->setObjectName(QStringLiteral("cxpcMyNoteDataDisplayToolbarPanel"));
    toolbarColumn->addWidget(cxpcMyNoteDataDisplayToolbarPanel);

    cxtsNoteCardLayout = new QWidget(cxpcMyNoteDataDisplayToolbarPanel);
    cxtsNoteCardLayout->setObjectName(QStringLiteral("cxtsNoteCardLayout"));
    auto* layoutRow = new QHBoxLayout(cxtsNoteCardLayout);
    layoutRow->setContentsMargins(6, 2, 6, 2);
    layoutRow->addWidget(new QLabel(QStringLiteral("Layout:"), cxtsNoteCardLayout));
    cxcbNoteCardLayout = new QComboBox(cxtsNoteCardLayout);
    cxcbNoteCardLayout->setObjectName(QStringLiteral("cxcbNoteCardLayout"));
    layoutRow->addWidget(cxcbNoteCardLayout);
    layoutRow->addStretch(1);
    cxpcMyNoteDataDisplayToolbarPanel->addWidget(cxtsNoteCardLayout);

    cxtsStatusViewMode = new QWidget(cxpcMyNoteDataDisplayToolbarPanel);
    cxtsStatusViewMode->setObjectName(QStringLiteral("cxtsStatusViewMode"));
    auto* modeRow = new QHBoxLayout(cxtsStatusViewMode);
    modeRow->setContentsMargins(6, 2, 6, 2);
    lblMessageFilter = new QLabel(QStringLiteral("Message:"), cxtsStatusViewMode);
    lblMessageFilter->setObjectName(QStringLiteral("lblMessageFilter"));
    modeRow->addWidget(lblMessageFilter);
    cxbtnExcerptView = toolButton(cxtsStatusViewMode, "cxbtnExcerptView", QStringLiteral("Excerpt"), QStringLiteral("view-list-text"));
    cxbtnExcerptView->setCheckable(true);
    // Starting message kind for the excerpt view. A click hands this value to SetStatusViewMode,
    // and PlaceFocusPanel overwrites it with the kind of the pane that is showing.
    cxbtnExcerptView->setProperty(kTag, 1);
    modeRow->addWidget(cxbtnExcerptView);
    cxbtnTweetBrowserMode = toolButton(cxtsStatusViewMode, "cxbtnTweetBrowserMode", BrowserModeName(5));
    cxbtnTweetBrowserMode->setCheckable(true);
    cxbtnTweetBrowserMode->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Splits the button in two: the face applies the current mode again through clicked, while the
    // arrow opens the menu to choose another one.
    cxbtnTweetBrowserMode->setPopupMode(QToolButton::MenuButtonPopup);
    modeRow->addWidget(cxbtnTweetBrowserMode);
    // Created without text, so the tool tip is empty too. SetBrowserMode fills it in with the name
    // of the mode the arrow would lead to.
    cxbtnPrevViewMode = toolButton(cxtsStatusViewMode, "cxbtnPrevViewMode", QString(), QStringLiteral("go-previous"));
    cxbtnPrevViewMode->setToolButtonStyle(Qt::ToolButtonIconOnly);
    modeRow->addWidget(cxbtnPrevViewMode);
    cxbtnNextViewMode = toolButton(cxtsStatusViewMode, "cxbtnNextViewMode", QString(), QStringLiteral("go-next"));
    cxbtnNextViewMode->setToolButtonStyle(Qt::ToolButtonIconOnly);
    modeRow->addWidget(cxbtnNextViewMode);
    modeRow->addStretch(1);
    cxpcMyNoteDataDisplayToolbarPanel->addWidget(cxtsStatusViewMode);
    // The stack's height is fixed to what the view mode row asks for, so switching rows does not
    // move the list below.
    cxpcMyNoteDataDisplayToolbarPanel->setFixedHeight(cxtsStatusViewMode->sizeHint().height());
    area->addWidget(lmdpnfMyNotesDataDisplayToolbarPanel);

    // The browser-mode menu: five radio items.
    dxpmenuTweetBrowserMode = newMenu(this, "dxpmenuTweetBrowserMode");
    // An action group is exclusive by default, so checking one mode item unchecks the others.
    // SetBrowserMode relies on this and checks just the matching item.
    auto* modes = new QActionGroup(dxpmenuTweetBrowserMode);
    dxbbTimeline = menuAction(dxpmenuTweetBrowserMode, "dxbbTimeline", BrowserModeName(5), QStringLiteral("x-office-calendar"));
    dxbbTweetBrowserAllFriend =
        menuAction(dxpmenuTweetBrowserMode, "dxbbTweetBrowserAllFriend", BrowserModeName(1), QStringLiteral("system-users"));
    dxbbTweetBrowserReply =
        menuAction(dxpmenuTweetBrowserMode, "dxbbTweetBrowserReply", BrowserModeName(2), QStringLiteral("mail-reply-sender"));
    dxbbTweetBrowserPrivateMessage = menuAction(dxpmenuTweetBrowserMode, "dxbbTweetBrowserPrivateMessage", BrowserModeName(3),
                                                QStringLiteral("mail-message-new"));
    dxbbTweetBrowserMyMessage =
        menuAction(dxpmenuTweetBrowserMode, "dxbbTweetBrowserMyMessage", BrowserModeName(4), QStringLiteral("avatar-default"));
    const std::pair<QAction*, int> modeItems[] = {{dxbbTimeline, 5},
                                                  {dxbbTweetBrowserAllFriend, 1},
                                                  {dxbbTweetBrowserReply, 2},
                                                  {dxbbTweetBrowserPrivateMessage, 3},
                                                  {dxbbTweetBrowserMyMessage, 4}};
    // The number stored as the item's data is what SetBrowserMode compares with the mode, so it
    // must agree with the number the handler sends.
    for (const auto& [item, mode] : modeItems) {
        item->setCheckable(true);
        item->setData(mode);
        modes->addAction(item);
        // Connected to triggered, which a programmatic setChecked does not emit. SetBrowserMode
        // can therefore check the item without starting this handler again. The mode is copied
        // into the lambda because the loop variable is gone by the time of the click.
        connect(item, &QAction::triggered, this, [this, mode = mode] { SetStatusViewMode(1, mode, true); });
    }
    // The button's own arrow pops the menu up below it (and not again while it is up).
    cxbtnTweetBrowserMode->setMenu(dxpmenuTweetBrowserMode);

    // A click on a checkable button flips its check mark first. SetStatusViewMode then sets both
    // buttons outright, so clicking the view that is already active does not leave it unchecked.
    connect(cxbtnExcerptView, &QToolButton::clicked, this,
            [this] { SetStatusViewMode(0, cxbtnExcerptView->property(kTag).toInt(), true); });
    connect(cxbtnTweetBrowserMode, &QToolButton::clicked, this, [this] { SetStatusViewMode(1, BrowserMode(), true); });
    // The neighbour is worked out at the moment of the click, so repeated clicks walk the ring.
    // From 5 the next click gives 1, and the one after it gives 2.
    connect(cxbtnNextViewMode, &QToolButton::clicked, this, [this] { SetStatusViewMode(1, NextBrowserMode(BrowserMode()), true); });
    connect(cxbtnPrevViewMode, &QToolButton::clicked, this,
            [this] { SetStatusViewMode(1, PreviousBrowserMode(BrowserMode()), true); });

    // The list and the browser side by side.
    cxsplListBrowser = new QSplitter(Qt::Horizontal, lmdpnfMyNotesDataDisplayContainer);
    cxsplListBrowser->setObjectName(QStringLiteral("cxsplListBrowser"));
    // Keeps a drag of the handle from collapsing either side to nothing; hiding the browser is
    // left to ShowTweetBrowser.
    cxsplListBrowser->setChildrenCollapsible(false);
    lmdpnfNoteContainer = new QWidget(cxsplListBrowser);
    lmdpnfNoteContainer->setObjectName(QStringLiteral("lmdpnfNoteContainer"));
    PvJColumnLayoutOf(lmdpnfNoteContainer);
    // The message cards are 280 wide: the list may be narrower than its widest pane asks for.
    lmdpnfNoteContainer->setMinimumWidth(120);
    cxsplListBrowser->addWidget(lmdpnfNoteContainer);

    lmdpnfTweetBrowserContainer = new QWidget(cxsplListBrowser);
    lmdpnfTweetBrowserContainer->setObjectName(QStringLiteral("lmdpnfTweetBrowserContainer"));
    QVBoxLayout* browserColumn = PvJColumnLayoutOf(lmdpnfTweetBrowserContainer);
    lmdpnfTweetBrowserHeader = new QWidget(lmdpnfTweetBrowserContainer);
    lmdpnfTweetBrowserHeader->setObjectName(QStringLiteral("lmdpnfTweetBrowserHeader"));
    auto* header = new QHBoxLayout(lmdpnfTweetBrowserHeader);
    header->setContentsMargins(4, 2, 4, 2);
    cxbtnFirstStatus = toolButton(lmdpnfTweetBrowserHeader, "cxbtnFirstStatus", QStringLiteral("First"), QStringLiteral("go-first"));
    cxbtnPrevStatus = toolButton(lmdpnfTweetBrowserHeader, "cxbtnPrevStatus", QStringLiteral("Previous"), QStringLiteral("go-previous"));
    cxbtnNextStatus = toolButton(lmdpnfTweetBrowserHeader, "cxbtnNextStatus", QStringLiteral("Next"), QStringLiteral("go-next"));
    cxbtnLastStatus = toolButton(lmdpnfTweetBrowserHeader, "cxbtnLastStatus", QStringLiteral("Last"), QStringLiteral("go-last"));
    // The number beside each button is the argument GoToMessage receives: 0 first, 1 previous, 2
    // next, 3 last.
    const std::pair<QToolButton*, int> navigation[] = {
        {cxbtnFirstStatus, 0}, {cxbtnPrevStatus, 1}, {cxbtnNextStatus, 2}, {cxbtnLastStatus, 3}};
    for (const auto& [button, how] : navigation) {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Off until UpdateTweetBrowserState reports more than one message, as there is nowhere to
        // go before that.
        button->setEnabled(false);
        header->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, how = how] {
            // The hook is looked up on the click and not when connecting, because
            // BindMicroblogNoteList may fill it in after the page is built and FreeMicroblogPage
            // empties it again.
            if (MicroblogNoteList.GoToMessage)
                MicroblogNoteList.GoToMessage(how);
        });
    }
    header->addStretch(1);

    acCopyTweetBrowserContent = new QAction(QStringLiteral("Copy"), this);
    acCopyTweetBrowserContent->setObjectName(QStringLiteral("acCopyTweetBrowserContent"));
    // Copy follows the selection in the web view: the OnSelectionChanged callback set in
    // EnsureTweetBrowser turns it on and off.
    acCopyTweetBrowserContent->setEnabled(false);
    pv::SetCommandIcon(acCopyTweetBrowserContent, QStringLiteral("edit-copy"));
    acSelectAllTweetBrowserContent = new QAction(QStringLiteral("Select All"), this);
    acSelectAllTweetBrowserContent->setObjectName(QStringLiteral("acSelectAllTweetBrowserContent"));
    pv::SetCommandIcon(acSelectAllTweetBrowserContent, QStringLiteral("edit-select-all"));
    // The browser is created late, so the action may run before it exists. Testing the focus keeps
    // the command from acting on the page while the user is working elsewhere in the window.
    connect(acCopyTweetBrowserContent, &QAction::triggered, this, [this] {
        if (framWebBrowser && framWebBrowser->IsFocused())
            framWebBrowser->CopySelection();
    });
    connect(acSelectAllTweetBrowserContent, &QAction::triggered, this, [this] {
        if (framWebBrowser && framWebBrowser->IsFocused())
            framWebBrowser->SelectAll();
    });
    cxbtnCopyTweetBrowserContent = new QToolButton(lmdpnfTweetBrowserHeader);
    cxbtnCopyTweetBrowserContent->setObjectName(QStringLiteral("cxbtnCopyTweetBrowserContent"));
    cxbtnCopyTweetBrowserContent->setAutoRaise(true);
    // With a default action the button takes its text, icon, tool tip and enabled state from the
    // action, so code elsewhere needs to change the action alone.
    cxbtnCopyTweetBrowserContent->setDefaultAction(acCopyTweetBrowserContent);
    header->addWidget(cxbtnCopyTweetBrowserContent);
    // Following someone new needs the microblog account wizard.
    acAddFriend = new QAction(QStringLiteral("Add New Following"), this);
    acAddFriend->setObjectName(QStringLiteral("acAddFriend"));
    pv::SetCommandIcon(acAddFriend, QStringLiteral("contact-new"));
    PvSetWaitingReason(acAddFriend, QStringLiteral("Add New Following"),
                       QStringLiteral("New followings are added through the microblog account wizard, which comes later."));
    cxbtnAddFriend = new QToolButton(lmdpnfTweetBrowserHeader);
    cxbtnAddFriend->setObjectName(QStringLiteral("cxbtnAddFriend"));
    cxbtnAddFriend->setAutoRaise(true);
    cxbtnAddFriend->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cxbtnAddFriend->setDefaultAction(acAddFriend);
    header->addWidget(cxbtnAddFriend);
    browserColumn->addWidget(lmdpnfTweetBrowserHeader);
    lmdpnfTweetBrowserBack = new QWidget(lmdpnfTweetBrowserContainer);
    lmdpnfTweetBrowserBack->setObjectName(QStringLiteral("lmdpnfTweetBrowserBack"));
    PvJColumnLayoutOf(lmdpnfTweetBrowserBack);
    browserColumn->addWidget(lmdpnfTweetBrowserBack, 1);
    cxsplListBrowser->addWidget(lmdpnfTweetBrowserContainer);
    // The list keeps its width when the window grows.
    cxsplListBrowser->setStretchFactor(0, 0);
    cxsplListBrowser->setStretchFactor(1, 1);
    area->addWidget(cxsplListBrowser, 1);
    // The width is remembered only while the browser is visible. With the browser hidden the list
    // fills the splitter, and its width would then replace the one the user chose.
    connect(cxsplListBrowser, &QSplitter::splitterMoved, this, [this] {
        if (lmdpnfTweetBrowserContainer->isVisible())
            m_cardPanelWidth = lmdpnfNoteContainer->width();
    });
    // The web view is made when the browser first shows, never at start-up.
    lmdpnfTweetBrowserBack->installEventFilter(this);

    dxribpmenuPreviewBrowser = newMenu(this, "dxribpmenuPreviewBrowser");
    dxribpmenuPreviewBrowser->addAction(acCopyTweetBrowserContent);
    dxribpmenuPreviewBrowser->addAction(acSelectAllTweetBrowserContent);

    // The focus panel: the picture and the focused-friend filter on top of the list.
    lmdpnfFocusPanel = new QWidget(lmdpnfNoteContainer);
    lmdpnfFocusPanel->setObjectName(QStringLiteral("lmdpnfFocusPanel"));
    lmdpnfFocusPanel->setFixedHeight(30);
    imgFocus = new QLabel(lmdpnfFocusPanel);
    imgFocus->setObjectName(QStringLiteral("imgFocus"));
    imgFocus->setToolTip(QStringLiteral("Focus"));
    imgFocus->setPixmap(pv::CommandIcon(QStringLiteral("edit-find")).pixmap(16, 16));
    imgFocus->setGeometry(6, (lmdpnfFocusPanel->height() - 16) / 2, 16, 16);
    cxpeFocusFriendFilter = new TPvcxPopupEdit(lmdpnfFocusPanel);
    cxpeFocusFriendFilter->setObjectName(QStringLiteral("cxpeFocusFriendFilter"));
    cxpeFocusFriendFilter->Properties()->SetViewStyle(TPvcxPopupEditProperties::vsHideCursor);
    cxpeFocusFriendFilter->setFrame(true);
    // Id -1 and the text "All" have to match what AllFilter returns, as FocusFilterClosed later
    // hands this id to the friend list.
    cxpeFocusFriendFilter->setProperty(kTag, -1);
    cxpeFocusFriendFilter->setText(QStringLiteral("All"));
    // QRect::right is left plus width minus 1, hence the extra 1. The picture covers 6 to 21, so
    // the edit starts at 21 + 1 + 8 = 30 and may be at most 268 - 30 = 238 wide.
    const int editLeft = imgFocus->geometry().right() + 1 + 8;
    const int editHeight = cxpeFocusFriendFilter->sizeHint().height();
    cxpeFocusFriendFilter->setGeometry(editLeft, (lmdpnfFocusPanel->height() - editHeight) / 2, kFocusEditMaxRight - editLeft,
                                       editHeight);
    cxpeFocusFriendFilter->setMaximumWidth(kFocusEditMaxRight - editLeft);
    // Installed once the edit has its place, because the Resize branch of eventFilter reads the
    // edit's left edge and maximum width.
    lmdpnfFocusPanel->installEventFilter(this);
    lmdpnfFocusPanel->hide();
    // The panel moves into the note list's panes; should one go with it, nothing points at it.
    connect(lmdpnfFocusPanel, &QObject::destroyed, this, [this] {
        lmdpnfFocusPanel = nullptr;
        imgFocus = nullptr;
        cxpeFocusFriendFilter = nullptr;
        framMicroblogFriendList = nullptr;
    });

    // Without the start-up sequence (a window on its own) the page brings its own list module.
    if (!dmMicroBlogList) {
        // The separate member records that this window created the module. FreeMicroblogPage
        // deletes the module through it and leaves one made elsewhere alone.
        m_ownMicroBlogList = new TdmMicroBlogList();
        dmMicroBlogList = m_ownMicroBlogList;
    }
    // The friend list is a child of the focus panel, so it would go down with the panel; that is
    // why the destroyed handler above clears this pointer as well. It is created after the list
    // module is known to exist.
    framMicroblogFriendList = new TframMicroblogFriendList(lmdpnfFocusPanel);
    framMicroblogFriendList->hide();
    framMicroblogFriendList->BindData();
    framMicroblogFriendList->OnFriendSelected = [this](const TPvLkMicroBlogFocusFriendFilterInfoRec& filter) {
        ApplyFocusFriendFilter(filter);
    };
    // Puts the selection of the last session back into the friend list. The record filled in by
    // the call is not used here; the text and id of the edit are set when a microblog list is
    // selected.
    if (TPvQjFileDataUtilsAppOptions* options = AppOptions()) {
        TPvLkMicroBlogFocusFriendFilterInfoRec stored;
        framMicroblogFriendList->SelectFriendFilter(options->GetMicroblogArchiveFriendFilter(), stored);
    }
    cxpeFocusFriendFilter->Properties()->SetPopupControl(framMicroblogFriendList);
    connect(cxpeFocusFriendFilter, &TPvcxPopupEdit::Popup, this, [this] { framMicroblogFriendList->ExpandAll(); });
    // Closing the popup without choosing a friend also ends up here, which gives FocusFilterClosed
    // the chance to check that the shown filter is still valid.
    connect(cxpeFocusFriendFilter, &TPvcxPopupEdit::PopupClosed, this, [this] { FocusFilterClosed(); });

    // The menus of the note list's "more" buttons.
    dxbpmenuMoreMBlogAction = newMenu(this, "dxbpmenuMoreMBlogAction");
    dxbbShowMore500 = menuAction(dxbpmenuMoreMBlogAction, "dxbbShowMore500", QStringLiteral("Show Next 500"));
    dxbbShowMore100 = menuAction(dxbpmenuMoreMBlogAction, "dxbbShowMore100", QStringLiteral("Show Next 100"));
    dxbbShowMore50 = menuAction(dxbpmenuMoreMBlogAction, "dxbbShowMore50", QStringLiteral("Show Next 50"));
    dxbpmenuMoreMBlogAction->addSeparator();
    dxbbPurgeAll = menuAction(dxbpmenuMoreMBlogAction, "dxbbPurgeAll", QStringLiteral("Purge Archive"), QStringLiteral("edit-delete"));
    // The count is fixed for each item, but the message kind is read from the menu on the click.
    // PopupMoreMenu writes it there before showing the menu, so one menu serves several kinds of
    // list.
    for (const auto& [item, count] : {std::pair{dxbbShowMore50, 50}, std::pair{dxbbShowMore100, 100}, std::pair{dxbbShowMore500, 500}})
        connect(item, &QAction::triggered, this, [this, count = count] {
            if (MicroblogNoteList.ShowMoreMessages)
                MicroblogNoteList.ShowMoreMessages(dxbpmenuMoreMBlogAction->property(kTag).toInt(), count);
        });
    connect(dxbbPurgeAll, &QAction::triggered, this, [this] { PurgeArchiveClicked(); });

    dxbpmenuMoreMBlogFriendAction = newMenu(this, "dxbpmenuMoreMBlogFriendAction");
    dxbbShowMore50Friend = menuAction(dxbpmenuMoreMBlogFriendAction, "dxbbShowMore50Friend", QStringLiteral("Show Next 50"));
    dxbbShowMore100Friend = menuAction(dxbpmenuMoreMBlogFriendAction, "dxbbShowMore100Friend", QStringLiteral("Show Next 100"));
    dxbbShowAllFriend = menuAction(dxbpmenuMoreMBlogFriendAction, "dxbbShowAllFriend", QStringLiteral("Show All"));
    dxpmenuMoreMBlogFollowerAction = newMenu(this, "dxpmenuMoreMBlogFollowerAction");
    dxbbShowMore50Follower = menuAction(dxpmenuMoreMBlogFollowerAction, "dxbbShowMore50Follower", QStringLiteral("Show Next 50"));
    dxbbShowMore100Follower = menuAction(dxpmenuMoreMBlogFollowerAction, "dxbbShowMore100Follower", QStringLiteral("Show Next 100"));
    dxbbShowAllFollower = menuAction(dxpmenuMoreMBlogFollowerAction, "dxbbShowAllFollower", QStringLiteral("Show All"));
    // In each entry the first number tells the list apart, 1 for the friend menu and 2 for the
    // follower menu, the same kinds PopupConnectionsMenu uses. The second is the count to add,
    // with -1 for "Show All".
    const std::tuple<QAction*, int, int> connections[] = {
        {dxbbShowMore50Friend, 1, 50},   {dxbbShowMore100Friend, 1, 100},   {dxbbShowAllFriend, 1, -1},
        {dxbbShowMore50Follower, 2, 50}, {dxbbShowMore100Follower, 2, 100}, {dxbbShowAllFollower, 2, -1}};
    for (const auto& [item, kind, count] : connections)
        connect(item, &QAction::triggered, this, [this, kind = kind, count = count] {
            if (MicroblogNoteList.ShowConnections)
                MicroblogNoteList.ShowConnections(kind, count);
        });
    // Puts the menu commands into their waiting state when the note list is not bound yet.
    // BindMicroblogNoteList repeats the call once the hooks are there.
    UpdateMicroblogHookCommands();

    // Read before the first SetStatusViewMode call, because showing the browser divides the
    // splitter by this width.
    if (TPvQjFileDataUtilsAppOptions* options = AppOptions())
        m_cardPanelWidth = options->GetMicroblogTweetBrowserCardPanelWidth();
    if (m_cardPanelWidth <= 0)
        m_cardPanelWidth = kDefaultCardPanelWidth;

    // Browser mode with "Timeline"; nothing is selected yet.
    SetStatusViewMode(1, 0, false);
    MicroblogListSelected(nullptr);
}

// Takes the page apart in an order that matters: the focus panel leaves the note list's panes, the
// friend list goes before the module it depends on, and the hooks into the note list are dropped
// at the end. It does nothing if the page was never built.
void TfrmPvJMain::FreeMicroblogPage()
{
    if (!lmdpnfMyNotesDataDisplayContainer)
        return;
    // The width is written back only once LayoutReady is set, so a window closed before that point
    // leaves the stored value as it was.
    if (TPvQjFileDataUtilsAppOptions* options = AppOptions(); options && LayoutReady)
        options->SetMicroblogTweetBrowserCardPanelWidth(m_cardPanelWidth);
    // Home again before the note list and its panes go.
    if (lmdpnfFocusPanel) {
        // By now the panel may sit inside one of the note list's panes, placed there by
        // PlaceFocusPanel. Moving it back to the container keeps it from being destroyed with that
        // pane.
        lmdpnfFocusPanel->hide();
        lmdpnfFocusPanel->setParent(lmdpnfNoteContainer);
    }
    // The friend list holds a controller of the list module: it goes first.
    delete framMicroblogFriendList;
    framMicroblogFriendList = nullptr;
    if (m_ownMicroBlogList) {
        // The global pointer is cleared only if it still refers to this window's module; another
        // module put there in the meantime stays in use.
        if (dmMicroBlogList == m_ownMicroBlogList)
            dmMicroBlogList = nullptr;
        delete m_ownMicroBlogList;
        m_ownMicroBlogList = nullptr;
    }
    if (framWebBrowser) {
        // The callbacks capture this window or act on its dialog list. They are emptied before the
        // browser is deleted so that nothing raised during its destruction calls back into a form
        // being taken down.
        framWebBrowser->OnSelectionChanged = nullptr;
        framWebBrowser->OnContextMenu = nullptr;
        framWebBrowser->OnViewCreated = nullptr;
        // There may be no view, for instance when InitializeBrowser failed before making one. A
        // view that does exist is taken off the dialog windows while its pointer is still valid,
        // undoing what OnViewCreated did.
        if (framWebBrowser->View())
            PvJRemoveDialogWindow({0, framWebBrowser->View()});
        delete framWebBrowser;
        framWebBrowser = nullptr;
    }
    // The hooks hold a plain pointer to the note list. Emptying them turns later clicks into
    // no-ops instead of calls on a list that may be gone.
    MicroblogNoteList = {};
}

// Enables each "more" command when its hook is bound and shows the waiting reason when it is not.
// The items are used without a null test, so CreateMicroblogPage must have made the menus first.
// Their own captions serve as the hints.
void TfrmPvJMain::UpdateMicroblogHookCommands()
{
    const bool more = bool(MicroblogNoteList.ShowMoreMessages);
    for (QAction* item : {dxbbShowMore50, dxbbShowMore100, dxbbShowMore500})
        SetWaiting(item, more, item->text());
    const bool connections = bool(MicroblogNoteList.ShowConnections);
    for (QAction* item : {dxbbShowMore50Friend, dxbbShowMore100Friend, dxbbShowAllFriend, dxbbShowMore50Follower,
                          dxbbShowMore100Follower, dxbbShowAllFollower})
        SetWaiting(item, connections, item->text());
    SetWaiting(dxbbPurgeAll, bool(MicroblogNoteList.PurgeArchive), dxbbPurgeAll->text());
}

// Watches two widgets. The first Show of the browser's back panel creates the web browser, and a
// Resize of the focus panel refits the filter edit. The event is passed on to the base class in
// both cases, so neither widget misses it.
bool TfrmPvJMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lmdpnfTweetBrowserBack && event->type() == QEvent::Show && !framWebBrowser)
        EnsureTweetBrowser();
    else if (watched == lmdpnfFocusPanel && event->type() == QEvent::Resize && cxpeFocusFriendFilter) {
        const int left = cxpeFocusFriendFilter->x();
        // Leaves 12 pixels free on the right and stops at the maximum width. With the edit at 30,
        // a panel 280 wide gives 280 - 30 - 12 = 238, which is just the maximum, and one 200 wide
        // gives 158. A very narrow panel would go below zero, so the uses below clamp to 0.
        const int width = qMin(cxpeFocusFriendFilter->maximumWidth(), lmdpnfFocusPanel->width() - left - 12);
        cxpeFocusFriendFilter->resize(qMax(width, 0), cxpeFocusFriendFilter->height());
        // The popup list takes the same width as the edit it drops down from.
        if (framMicroblogFriendList)
            framMicroblogFriendList->setFixedWidth(qMax(width, 0));
    }
    return QMainWindow::eventFilter(watched, event);
}

// Creates the browser on first need, either from the Show event or from ShowMicroblogMessages. It
// returns at once when the browser exists.
void TfrmPvJMain::EnsureTweetBrowser()
{
    if (framWebBrowser || !lmdpnfTweetBrowserBack)
        return;
    // If the constructor throws, the assignment does not happen and framWebBrowser stays null, so
    // callers have to test the pointer afterwards. The reason is shown in the place where the
    // browser would have been.
    try {
        framWebBrowser = new TframWebBrowser(lmdpnfTweetBrowserBack);
    } catch (const std::exception& e) {
        auto* reason = new QLabel(QString::fromUtf8(e.what()), lmdpnfTweetBrowserBack);
        reason->setObjectName(QStringLiteral("lblTweetBrowserReason"));
        reason->setWordWrap(true);
        reason->setAlignment(Qt::AlignCenter);
        PvJColumnLayoutOf(lmdpnfTweetBrowserBack)->addWidget(reason);
        // Made once: a library that is not there stays away.
        lmdpnfTweetBrowserBack->removeEventFilter(this);
        lmdpnfTweetBrowserBack->setProperty("failed", true);
        return;
    }
    PvJColumnLayoutOf(lmdpnfTweetBrowserBack)->addWidget(framWebBrowser);
    framWebBrowser->OnContextMenu = [this](const QPoint& at) { dxribpmenuPreviewBrowser->popup(at); };
    // Only the first value counts here: non-zero means there is something to copy. The second
    // argument is ignored.
    framWebBrowser->OnSelectionChanged = [this](std::int32_t hasSelection, std::int32_t) {
        acCopyTweetBrowserContent->setEnabled(hasSelection != 0);
    };
    // The view gets the dialog keys and the clipboard commands of the program's windows.
    framWebBrowser->OnViewCreated = [](QWidget* view) { PvJAddDialogWindow({0, view}); };
    // The callbacks are in place before this call so that OnViewCreated is not missed. A failure
    // here is reported but the frame is kept, and because framWebBrowser is then set, later calls
    // do not try to create it again.
    try {
        framWebBrowser->InitializeBrowser();
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}

// Switches between the excerpt view (mode 0) and the browser view, then tells the note list. The
// apply flag is handed on unchanged: clicks pass true, while the start-up call passes false. It
// returns early when the page has not been built.
void TfrmPvJMain::SetStatusViewMode(int mode, int browserMode, bool apply)
{
    if (!cxbtnExcerptView)
        return;
    m_statusViewMode = mode;
    if (mode == 0) {
        cxbtnExcerptView->setChecked(true);
        cxbtnTweetBrowserMode->setChecked(false);
        ShowTweetBrowser(false);
    } else {
        cxbtnExcerptView->setChecked(false);
        cxbtnTweetBrowserMode->setChecked(true);
        ShowTweetBrowser(true);
        // Must come before the hook call below, which reads the mode back through BrowserMode. A
        // value out of range is already corrected by then: the start-up call passes 0 and the note
        // list is told 5.
        SetBrowserMode(browserMode);
    }
    // In the excerpt view the second argument is the message kind kept on the excerpt button,
    // passed through as given. In the browser view it is the corrected browser mode.
    if (MicroblogNoteList.SetMessageViewMode)
        MicroblogNoteList.SetMessageViewMode(mode, mode == 0 ? browserMode : BrowserMode(), apply);
}

// Updates the button, the arrows' tool tips and the checked menu item for a new mode. It does not
// call the note list, so PlaceFocusPanel can use it while answering one of the note list's own
// callbacks without starting a round trip.
void TfrmPvJMain::SetBrowserMode(int mode)
{
    if (!cxbtnTweetBrowserMode)
        return;
    // Values outside 1 to 5 fall back to the timeline, so the property read by BrowserMode stays
    // in the range that NextBrowserMode and PreviousBrowserMode work on.
    if (mode < 1 || mode > 5)
        mode = 5;
    cxbtnTweetBrowserMode->setProperty(kTag, mode);
    // For mode 5 the forward arrow reads Switch to "Updates" and the backward one Switch to "My
    // Message".
    cxbtnNextViewMode->setToolTip(QStringLiteral("Switch to \"%1\"").arg(BrowserModeName(NextBrowserMode(mode))));
    cxbtnPrevViewMode->setToolTip(QStringLiteral("Switch to \"%1\"").arg(BrowserModeName(PreviousBrowserMode(mode))));
    // The icon is taken from the matching menu item, so the icon names are written down once,
    // where the menu is built.
    for (QAction* item : dxpmenuTweetBrowserMode->actions())
        if (item->data().toInt() == mode) {
            item->setChecked(true);
            cxbtnTweetBrowserMode->setIcon(item->icon());
        }
    cxbtnTweetBrowserMode->setText(BrowserModeName(mode));
    cxbtnTweetBrowserMode->setToolTip(BrowserModeName(mode));
}

// Shows or hides the browser side and, when showing it, divides the splitter again from the
// remembered width. Hiding leaves m_cardPanelWidth alone, so the next showing returns to the same
// division.
void TfrmPvJMain::ShowTweetBrowser(bool visible)
{
    if (!lmdpnfTweetBrowserContainer)
        return;
    lmdpnfTweetBrowserContainer->setVisible(visible);
    if (visible) {
        const int total = cxsplListBrowser->width();
        // With a splitter 1000 wide and a list of 280 the browser gets 720. If the splitter is
        // narrower than the list, as it can be before the first layout, the difference is negative
        // and qMax turns it into 1.
        cxsplListBrowser->setSizes({m_cardPanelWidth, qMax(total - m_cardPanelWidth, 1)});
    }
}

// Page 1 shows the view mode row and 255 hides the whole toolbar. Other values show the card
// layout row.
void TfrmPvJMain::SetStatusToolbarPage(int page)
{
    if (!lmdpnfMyNotesDataDisplayToolbarPanel)
        return;
    if (page == 255) {
        lmdpnfMyNotesDataDisplayToolbarPanel->hide();
        return;
    }
    cxpcMyNoteDataDisplayToolbarPanel->setCurrentIndex(page == 1 ? 1 : 0);
    lmdpnfMyNotesDataDisplayToolbarPanel->show();
}

// Takes over a friend filter from the friend list, the list controller or FocusFilterClosed. The
// edit is updated first, then the choice is stored per account in the list module, and last the
// note list is asked to apply it.
void TfrmPvJMain::ApplyFocusFriendFilter(const TPvLkMicroBlogFocusFriendFilterInfoRec& filter)
{
    // The flag blocks re-entry. CloseUp below can raise PopupClosed, and FocusFilterClosed would
    // otherwise judge the filter while it is still being applied.
    if (!cxpeFocusFriendFilter || m_applyingFilter)
        return;
    m_applyingFilter = true;
    WaitCursor wait;
    try {
        cxpeFocusFriendFilter->setProperty(kTag, filter.Id);
        cxpeFocusFriendFilter->setText(filter.FriendName);
        cxpeFocusFriendFilter->CloseUp();
        // Stored under the account, so that MicroblogListSelected and OnGetFocusFriendFilter can
        // find the same choice again through GetMessageFilterId.
        if (dmMicroBlogList)
            dmMicroBlogList->SetMessageFilterId(filter.AccountId, filter.Id);
        if (MicroblogNoteList.ApplyFocusFriendFilter)
            MicroblogNoteList.ApplyFocusFriendFilter(filter);
    } catch (...) {
        // The flag is an ordinary member, so it has to be reset by hand before the exception
        // travels on. If it stayed set, later filter changes would be ignored. The cursor restores
        // itself.
        m_applyingFilter = false;
        throw;
    }
    m_applyingFilter = false;
}

// Runs after the popup has closed. A choice made in the list has already been applied by then, so
// this only checks that the id on the edit can still be selected, and falls back to "All" when it
// cannot.
void TfrmPvJMain::FocusFilterClosed()
{
    if (m_applyingFilter)
        return;
    // The filter shown must be one the list can select; otherwise all messages show.
    if (framMicroblogFriendList && framMicroblogFriendList->SelectFriend(cxpeFocusFriendFilter->property(kTag).toInt()))
        return;
    ApplyFocusFriendFilter(AllFilter());
}

// Adjusts the toolbar, filter and browser to the selected list. Latest and Archive show them;
// other types, and no selection at all, hide them.
void TfrmPvJMain::MicroblogListSelected(const TPvLkNoteMicroBlogListInfoRec* node)
{
    if (!lmdpnfMyNotesDataDisplayToolbarPanel)
        return;
    // No selection becomes type -1. The branch below reads node without testing it, so -1 must not
    // be the value of Latest or Archive.
    const int type = node ? node->MicroBlogListType : -1;
    showMessageCommandsFor(type);
    if (type == PvMicroBlogListType::Latest || type == PvMicroBlogListType::Archive) {
        SetStatusToolbarPage(1);
        // Without a list module the id is -1, the same id AllFilter uses.
        const std::int32_t stored = dmMicroBlogList ? dmMicroBlogList->GetMessageFilterId(node->AccountId) : -1;
        TPvLkMicroBlogFocusFriendFilterInfoRec filter = AllFilter();
        // The friend list has to show this account's friends before one of them can be selected. A
        // stored friend that is not found there makes the selection fail.
        framMicroblogFriendList->ShowAccount(node->AccountId);
        // The failed call may have written to the record, so it is set to "All" afresh instead of
        // trusting the earlier value.
        if (!framMicroblogFriendList->SelectFriendFilter(stored, filter))
            filter = AllFilter();

        // The edit is written directly and not through ApplyFocusFriendFilter. Selecting a list
        // only displays the stored choice; it does not store it again or ask the note list to
        // filter.
        cxpeFocusFriendFilter->setProperty(kTag, filter.Id);
        cxpeFocusFriendFilter->setText(filter.FriendName);
        // The browser appears only when the browser view is the active one, so a user who chose
        // the excerpt view keeps it when changing lists.
        ShowTweetBrowser(m_statusViewMode == 1);
        return;
    }
    // Only the widgets are hidden. m_statusViewMode is left as it is, so the next Latest or
    // Archive list comes back in the view used before.
    SetStatusToolbarPage(255);
    ShowTweetBrowser(false);
}

// The null tests are needed because CreateMicroblogPage reaches this through
// MicroblogListSelected, which can be before BindMicroBlogListView has made these actions.
void TfrmPvJMain::showMessageCommandsFor(int listType)
{
    // The scheduled statuses are cancelled, not browsed or deleted.
    const bool timeMachine = listType == PvMicroBlogListType::TimeMachine;
    for (QAction* item : {dxblbBrowseMicroblogPostRibbon, dxblbDeleteStatusRibbon})
        if (item)
            item->setVisible(!timeMachine);
    if (dxbsiMicroblogCancelTask)
        dxbsiMicroblogCancelTask->setVisible(timeMachine);
}

// Follows the number of messages in the note list. An empty list disables the mode and filter
// controls and clears the browser; otherwise the navigation buttons depend on the message count.
void TfrmPvJMain::UpdateTweetBrowserState(bool listEmpty, int messageCount)
{
    if (!cxbtnTweetBrowserMode)
        return;
    // The filter edit may be null, since it disappears with the focus panel if the pane holding
    // that panel is destroyed.
    for (QWidget* control : std::initializer_list<QWidget*>{cxbtnTweetBrowserMode, cxbtnPrevViewMode, cxbtnNextViewMode,
                                                             cxpeFocusFriendFilter})
        if (control)
            control->setEnabled(!listEmpty);
    if (listEmpty) {
        for (QToolButton* button : {cxbtnFirstStatus, cxbtnPrevStatus, cxbtnNextStatus, cxbtnLastStatus})
            button->setEnabled(false);
        if (framWebBrowser)
            framWebBrowser->ClearContent();
        return;
    }
    // The four buttons are switched together and do not reflect the current position. A count of 1
    // leaves them off, and 2 turns them on even when the first message is focused.
    const bool several = messageCount > 1;
    for (QToolButton* button : {cxbtnFirstStatus, cxbtnPrevStatus, cxbtnNextStatus, cxbtnLastStatus})
        button->setEnabled(several);
}

// Moves the one focus panel into the pane that is now showing and takes over that pane's message
// kind. The panel is shared between panes, so it leaves the previous one on each call.
void TfrmPvJMain::PlaceFocusPanel(QWidget* control, int messageKind)
{
    if (!lmdpnfFocusPanel || !control)
        return;
    // Changing the parent hides a widget in Qt, which is why the panel is shown again further
    // down.
    lmdpnfFocusPanel->setParent(control);
    // A pane with a box layout gets the panel as its first item. For one without, the panel is
    // placed by hand across the top at its own height.
    if (auto* column = qobject_cast<QBoxLayout*>(control->layout()))
        column->insertWidget(0, lmdpnfFocusPanel);
    else
        lmdpnfFocusPanel->setGeometry(0, 0, control->width(), lmdpnfFocusPanel->height());
    lmdpnfFocusPanel->show();
    // The pane is fixed to the panel's height, which CreateMicroblogPage sets to 30, so it holds
    // the panel and nothing below it.
    control->setFixedHeight(lmdpnfFocusPanel->height());
    if (m_statusViewMode == 0) {
        // Remembered for the next click on the excerpt button, which sends this value back to the
        // note list.
        cxbtnExcerptView->setProperty(kTag, messageKind);
    } else {
        if (m_cardPanelWidth <= 0)
            m_cardPanelWidth = kDefaultCardPanelWidth;
        const int total = cxsplListBrowser->width();
        cxsplListBrowser->setSizes({m_cardPanelWidth, qMax(total - m_cardPanelWidth, 1)});
        // Updates the mode button without notifying the note list, since the note list is the one
        // that reported this kind through OnStatusHint.
        SetBrowserMode(messageKind);
    }
}

void TfrmPvJMain::PopupBrowserModeMenu(const QPoint& screenPoint)
{
    if (dxpmenuTweetBrowserMode)
        dxpmenuTweetBrowserMode->popup(screenPoint);
}

// Prepares the shared "more" menu for one list and shows it. The message kind has to be stored
// before the menu opens, because the item handlers read it from there.
void TfrmPvJMain::PopupMoreMenu(bool purgeAllowed, int messageKind, const QPoint& screenPoint, bool enabled)
{
    if (!dxbpmenuMoreMBlogAction)
        return;
    // Has to run before the loop below: it enables the items whenever the hook is bound, and the
    // loop then narrows that to the caller's flag. Without a hook the loop is skipped and the
    // waiting reason stays.
    UpdateMicroblogHookCommands();
    if (MicroblogNoteList.ShowMoreMessages)
        for (QAction* item : {dxbbShowMore500, dxbbShowMore100, dxbbShowMore50})
            item->setEnabled(enabled);
    dxbbPurgeAll->setVisible(purgeAllowed);
    dxbpmenuMoreMBlogAction->setProperty(kTag, messageKind);
    dxbpmenuMoreMBlogAction->popup(screenPoint);
}

// Kinds 1 and 2 stand for the friend and follower menus, as in the handlers that call
// ShowConnections. Other kinds show nothing.
void TfrmPvJMain::PopupConnectionsMenu(int listKind, const QPoint& screenPoint)
{
    if (listKind == 1 && dxbpmenuMoreMBlogFriendAction)
        dxbpmenuMoreMBlogFriendAction->popup(screenPoint);
    else if (listKind == 2 && dxpmenuMoreMBlogFollowerAction)
        dxpmenuMoreMBlogFollowerAction->popup(screenPoint);
}

void TfrmPvJMain::PurgeArchiveClicked()
{
    // Tested before asking, so the user is not made to confirm a purge that could not be carried
    // out.
    if (!MicroblogNoteList.PurgeArchive)
        return;
    // Only the answer 6 goes on to the purge; whatever else comes back leaves the archive
    // untouched.
    if (AskYesNo(QStringLiteral("Are you sure you want to purge this archive?"), this) != 6)
        return;
    // The kind is the one PopupMoreMenu stored when the menu was opened, so the purge concerns the
    // list the user asked from.
    MicroblogNoteList.PurgeArchive(dxbpmenuMoreMBlogAction->property(kTag).toInt());
}

// Shows the posts of the focused message, creating the browser if it is not there yet. When it
// cannot be created the call ends quietly, as EnsureTweetBrowser has already put the reason in its
// place.
void TfrmPvJMain::ShowMicroblogMessages(const QList<TPvLkMicroBlogPostRec>& posts)
{
    EnsureTweetBrowser();
    if (!framWebBrowser)
        return;
    if (posts.isEmpty())
        framWebBrowser->ClearContent();
    else
        framWebBrowser->ShowPosts(posts);
}

// ---- the microblog-list view and the note list's microblog panes ------------------------------

namespace {

// Gives an existing action of the list controller this window's name, caption and hint, and
// returns the same object. Nothing is created, so the handlers the controller attached stay in
// force. With no icon name the present icon is kept.
QAction* named(QAction* action, const char* name, const QString& caption, const QString& hint, const QString& icon = QString())
{
    action->setObjectName(QString::fromLatin1(name));
    action->setText(caption);
    action->setToolTip(hint);
    action->setStatusTip(QString());
    if (!icon.isEmpty())
        pv::SetCommandIcon(action, icon);
    return action;
}

// A second face of a command (another caption) that runs it and follows its state.
QAction* mirror(QObject* owner, QAction* target, const char* name, const QString& caption, const QString& hint)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setIcon(target->icon());
    action->setEnabled(target->isEnabled());
    // The mirror has no work of its own. It triggers the target, so both faces run the same
    // handlers.
    QObject::connect(action, &QAction::triggered, target, &QAction::trigger);
    // Enabled state and icon are followed, but visibility is not. This lets showMessageCommandsFor
    // hide the ribbon buttons while the same commands stay in the message menu. Using the mirror
    // as context ends the connection when the mirror is destroyed.
    QObject::connect(target, &QAction::changed, action, [action, target] {
        action->setEnabled(target->isEnabled());
        action->setIcon(target->icon());
    });
    return action;
}

} // namespace

// Finds the first view registered as the microblog list. The result is null if there is none or if
// that view is of another class, so callers must test it.
TPvQjMicroBlogListViewController* TfrmPvJMain::MicroBlogListView() const
{
    for (const auto& [kind, view] : m_noteViews)
        if (kind == PvNoteViewKind::MicroBlogList)
            return dynamic_cast<TPvQjMicroBlogListViewController*>(view);
    return nullptr;
}

// Connects both directions between the window and the note list: the hooks the window calls, and
// the callbacks the note list raises. The note list must exist, and the page must have been built,
// because the hook commands are refreshed here.
void TfrmPvJMain::BindMicroblogNoteList()
{
    // The hooks capture this plain pointer, so they are good only while the note list lives;
    // FreeMicroblogPage empties them.
    TframNoteList* list = framNoteList;
    MicroblogNoteList.SetMessageViewMode = [list](int mode, int browserMode, bool apply) {
        list->SetMessageViewMode(mode, browserMode, apply ? 1 : 0);
    };
    MicroblogNoteList.GoToMessage = [list](int how) { list->GoToMessage(how); };
    MicroblogNoteList.ShowMoreMessages = [list](int kind, int count) { list->ShowMoreMessages(kind, count); };
    MicroblogNoteList.ShowConnections = [list](int kind, int count) { list->ShowConnections(kind, count); };
    MicroblogNoteList.PurgeArchive = [list](int kind) { list->PurgeArchive(kind); };
    MicroblogNoteList.ApplyFocusFriendFilter = [list](const TPvLkMicroBlogFocusFriendFilterInfoRec& filter) {
        list->ApplyFocusFriendFilter(filter);
    };
    // The hooks are now bound, so the commands that were waiting since the page was built become
    // available.
    UpdateMicroblogHookCommands();

    list->OnContextMenu = [this](int kind, int value) { PopupMicroblogMenu(kind, value != 0); };
    list->OnConnectionPositionChanged = [this](int listKind, int x, int y) { PopupConnectionsMenu(listKind, QPoint(x, y)); };
    // The direct message command in the friend menu is hidden while the list is shown for choosing
    // a private message recipient. The test is needed because BindMicroBlogListView makes that
    // action separately.
    list->OnConnectionsShown = [this](bool privateMessageRecipient) {
        if (dxbbPrivateMessage)
            dxbbPrivateMessage->setVisible(!privateMessageRecipient);
    };
    // The note list names the pane that should carry the filter, and the focus panel moves there.
    // The controller's commands are refreshed afterwards, since what they act on has changed.
    list->OnStatusHint = [this](QWidget* pane, int, int, int kind) {
        PlaceFocusPanel(pane, kind);
        if (TPvQjMicroBlogListViewController* view = MicroBlogListView())
            view->UpdateActions();
    };
    // The list counts as empty only when nothing is loaded and the total is zero too. With 0
    // loaded of 40 the filter stays usable, but navigation is off because fewer than two messages
    // are loaded.
    list->OnMessagePositionChanged = [this](bool, int, int, int loaded, int total) {
        UpdateTweetBrowserState(loaded <= 0 && total <= 0, loaded);
    };
    list->OnMoreAction = [this](bool archive, int listKind, const QPoint& screenPoint, bool hasMore) {
        PopupMoreMenu(archive, listKind, screenPoint, hasMore);
    };
    list->OnMicroBlogAccountSetup = [] {
        if (dmMainFunction)
            dmMainFunction->RunMicroBlogAccountSetup();
    };
    list->OnTaskListContextMenu = [this](int x, int y) {
        if (dxbpmenuMicroblogTaskList)
            dxbpmenuMicroblogTaskList->popup(QPoint(x, y));
    };
    // Cancelling makes sense only while tasks are scheduled, so the three commands switch with the
    // count. The first argument is not used.
    list->OnTaskCountChanged = [this](int, int count) {
        for (QAction* item : {dxbsiMicroblogCancelTask, dxbbCancelAllScheduledTask, dxbbCancelSelectedMicroblogTask})
            if (item)
                item->setEnabled(count > 0);
    };
}

// Dresses the list controller's actions for this window, builds the context menus, ribbon buttons
// and toolbar from them, and then subscribes to the controller's events. It needs cxbtnAddFriend,
// so CreateMicroblogPage has to run first, and the ribbon tab must already exist.
void TfrmPvJMain::BindMicroBlogListView(TPvQjMicroBlogListViewController* view, QWidget* group)
{
    // The tag selects one of the controller's own actions. The numbers do not follow the order of
    // the calls below, so they must be kept with their command when lines are moved.
    auto act = [view](int tag) { return view->MicroBlogAction(tag); };
    dxbbAddMicroBlogAccount = named(act(0), "dxbbAddMicroBlogAccount", QStringLiteral("&Add Microblog Account"),
                                    QStringLiteral("Add Microblog Account"), QStringLiteral("list-add"));
    dxbbConfigureMicroBlogAccount = named(act(1), "dxbbConfigureMicroBlogAccount", QStringLiteral("&Configure Microblog Account"),
                                          QStringLiteral("Configure Microblog Account"), QStringLiteral("preferences-system"));
    dxbbRefreshMicroBlogAccount = named(act(2), "dxbbRefreshMicroBlogAccount", QStringLiteral("&Refresh my following list and follower list"),
                                        QStringLiteral("Refresh my following list and follower list"), QStringLiteral("view-refresh"));
    dxbbRefreshFriendList = named(act(17), "dxbbRefreshFriendList", QStringLiteral("&Refresh My Following List"),
                                  QStringLiteral("Refresh My Following List"), QStringLiteral("view-refresh"));
    dxbbRefreshFollowerList = named(act(18), "dxbbRefreshFollowerList", QStringLiteral("&Refresh My Follower List"),
                                    QStringLiteral("Refresh My Follower List"), QStringLiteral("view-refresh"));
    dxbbDeleteMicroBlogAccount = named(act(3), "dxbbDeleteMicroBlogAccount", QStringLiteral("&Delete Microblog Account"),
                                       QStringLiteral("Delete Microblog Account"), QStringLiteral("list-remove"));
    dxbbBrowseMicroBlogHomepage = named(act(5), "dxbbBrowseMicroBlogHomepage", QStringLiteral("&View Microblog Page"),
                                        QStringLiteral("View Microblog Page"), QStringLiteral("web-browser"));
    dxbbCopyMicroBlogURL =
        named(act(4), "dxbbCopyMicroBlogURL", QStringLiteral("Copy &URL to clipboard"), QStringLiteral("Copy URL to clipboard"), QStringLiteral("edit-copy"));
    // Replaces the waiting action made with the page. The menu, ribbon and toolbar built further
    // down must pick up this new pointer, so it has to come before them.
    acAddFriend = named(act(7), "dxbbAddFriend", QStringLiteral("Add New Following"), QStringLiteral("Add New Following"), QStringLiteral("contact-new"));
    // The button still refers to the earlier action, and changing the member alone would not
    // affect it.
    cxbtnAddFriend->setDefaultAction(acAddFriend);
    dxblbCopyNotePermalink = named(act(9), "dxblbCopyNotePermalink", QStringLiteral("Copy &URL to clipboard"),
                                   QStringLiteral("Copy URL to clipboard"), QStringLiteral("edit-copy"));
    dxblbReplySelectedFriend = named(act(10), "dxblbReplySelectedFriend", QStringLiteral("Reply"), QStringLiteral("Reply"), QStringLiteral("mail-reply-sender"));
    dxbbReplySelectedFollower = named(act(8), "dxbbReplySelectedFollower", QStringLiteral("Reply"), QStringLiteral("Reply"), QStringLiteral("mail-reply-sender"));
    dxbbPrivateMessage =
        named(act(11), "dxbbPrivateMessage", QStringLiteral("Direct Message"), QStringLiteral("Direct Message"), QStringLiteral("mail-message-new"));
    dxbbPMSelectedFollower =
        named(act(12), "dxbbPMSelectedFollower", QStringLiteral("Direct Message"), QStringLiteral("Direct Message"), QStringLiteral("mail-message-new"));
    dxblbFocusSelectedFriend = named(act(13), "dxblbFocusSelectedFriend", QStringLiteral("Focus"), QStringLiteral("Focus"), QStringLiteral("edit-find"));
    dxbbFocusSelectedFollower = named(act(14), "dxbbFocusSelectedFollower", QStringLiteral("Focus"), QStringLiteral("Focus"), QStringLiteral("edit-find"));
    dxblbRemoveFromFriend = named(act(15), "dxblbRemoveFromFriend", QStringLiteral("Remove from friend list"),
                                  QStringLiteral("Remove from friend list"), QStringLiteral("list-remove-user"));
    dxblbAddToFriend =
        named(act(16), "dxblbAddToFriend", QStringLiteral("Add to friend list"), QStringLiteral("Add to friend list"), QStringLiteral("list-add-user"));
    // Delete and Browse come from Action and not from MicroBlogAction, so 2 and 3 here are not the
    // same commands as tags 2 and 3 above.
    dxblbDeleteStatus =
        named(view->Action(2), "dxblbDeleteStatus", QStringLiteral("Delete Message"), QStringLiteral("Delete Message"), QStringLiteral("edit-delete"));
    // The ribbon needs a shorter caption and must be hidden on its own for scheduled statuses, so
    // it gets a mirror and not the action itself.
    dxblbDeleteStatusRibbon = mirror(this, dxblbDeleteStatus, "dxblbDeleteStatusRibbon", QStringLiteral("Delete"), QStringLiteral("Delete Message"));
    dxblbBrowseMicroblogPost = named(view->Action(3), "dxblbBrowseMicroblogPost", QStringLiteral("Browse"), QStringLiteral("Browse Message"),
                                     QStringLiteral("web-browser"));
    dxblbBrowseMicroblogPostRibbon =
        mirror(this, dxblbBrowseMicroblogPost, "dxblbBrowseMicroblogPostRibbon", QStringLiteral("Browse"), QStringLiteral("Browse Message"));
    dxbbCancelAllScheduledTask =
        named(act(20), "dxbbCancelAllScheduledTask", QStringLiteral("Cancel All"), QStringLiteral("Cancel All Task"), QStringLiteral("process-stop"));
    dxbbCancelSelectedMicroblogTask = named(act(19), "dxbbCancelSelectedMicroblogTask", QStringLiteral("Cancel Selected Task"),
                                            QStringLiteral("Cancel Selected Task"), QStringLiteral("process-stop"));

    // The menus the tree and the note list ask for.
    dxbpmenuMicroBlogAccountContext = newMenu(this, "dxbpmenuMicroBlogAccountContext");
    dxbpmenuMicroBlogAccountContext->addActions({dxbbAddMicroBlogAccount, dxbbConfigureMicroBlogAccount, dxbbRefreshMicroBlogAccount,
                                                 dxbbRefreshFriendList, dxbbRefreshFollowerList, dxbbDeleteMicroBlogAccount});
    dxbpmenuMicroBlogAccountContext->addSeparator();
    dxbpmenuMicroBlogAccountContext->addActions({dxbbBrowseMicroBlogHomepage, dxbbCopyMicroBlogURL, acAddFriend});
    dxbpmenuMicroBlog = newMenu(this, "dxbpmenuMicroBlog");
    const std::pair<const char*, QString> messageItems[] = {{"dxblbReply", QStringLiteral("Reply")},
                                                            {"dxblbRetweet", QStringLiteral("Retweet")},
                                                            {"dxblbDirectMessage", QStringLiteral("Direct Message")},
                                                            {"dxblbFocusSender", QStringLiteral("Focus")}};
    for (const auto& [name, caption] : messageItems) {
        QAction* item = menuAction(dxbpmenuMicroBlog, name, caption);
        // A copy of the name goes into the handler, as the loop's own variables end with each
        // pass.
        const QString which = QString::fromLatin1(name);
        connect(item, &QAction::triggered, this, [this, which] {
            if (!framNoteList)
                return;
            // Three names are compared and the last branch takes whatever remains, which is
            // "Focus" with the present table. An item added to the table needs its own test here,
            // or it would focus as well.
            if (which == QLatin1String("dxblbReply"))
                framNoteList->ReplyMessage();
            else if (which == QLatin1String("dxblbRetweet"))
                framNoteList->RetweetMessage();
            else if (which == QLatin1String("dxblbDirectMessage"))
                framNoteList->DirectMessage();
            else
                framNoteList->FocusMessage();
        });
    }
    dxbpmenuMicroBlog->addSeparator();
    // These are the controller's actions, so their enabled state in this menu follows the
    // controller without further code.
    dxbpmenuMicroBlog->addActions({dxblbCopyNotePermalink, dxblbBrowseMicroblogPost, dxblbDeleteStatus});
    dxbpmenuFriend = newMenu(this, "dxbpmenuFriend");
    dxbpmenuFriend->addActions({dxblbReplySelectedFriend, dxbbPrivateMessage, dxblbFocusSelectedFriend, dxblbRemoveFromFriend});
    dxbpmenuFollower = newMenu(this, "dxbpmenuFollower");
    dxbpmenuFollower->addActions({dxbbReplySelectedFollower, dxbbPMSelectedFollower, dxbbFocusSelectedFollower, dxblbAddToFriend});
    dxbpmenuMicroblogTaskList = newMenu(this, "dxbpmenuMicroblogTaskList");
    dxbpmenuMicroblogTaskList->addActions({dxbbCancelSelectedMicroblogTask, dxbbCancelAllScheduledTask});
    // Holds the same two actions as the task list's context menu, in the other order. The ribbon
    // button opens this one, so each place has its own menu while the state is shared.
    auto* cancelMenu = newMenu(this, "dxbsiMicroblogCancelTaskMenu");
    cancelMenu->addActions({dxbbCancelAllScheduledTask, dxbbCancelSelectedMicroblogTask});
    dxbsiMicroblogCancelTask = new QAction(QStringLiteral("Cancel Scheduled Task"), this);
    dxbsiMicroblogCancelTask->setObjectName(QStringLiteral("dxbsiMicroblogCancelTask"));
    dxbsiMicroblogCancelTask->setToolTip(QStringLiteral("Cancel Scheduled Task"));
    dxbsiMicroblogCancelTask->setMenu(cancelMenu);
    // Turned on by OnTaskCountChanged once at least one task is scheduled. Visibility is a
    // separate matter, decided by the selected list in showMessageCommandsFor.
    dxbsiMicroblogCancelTask->setEnabled(false);
    pv::SetCommandIcon(dxbsiMicroblogCancelTask, QStringLiteral("process-stop"));
    dxbsiMicroblogCancelTask->setVisible(false);
    // Backing messages up runs from the account wizard; the button stays off.
    dxblbBackupMicroBlogMessage = new QAction(QStringLiteral("Backup"), this);
    dxblbBackupMicroBlogMessage->setObjectName(QStringLiteral("dxblbBackupMicroBlogMessage"));
    dxblbBackupMicroBlogMessage->setToolTip(QStringLiteral("Backup Message"));
    dxblbBackupMicroBlogMessage->setEnabled(false);
    pv::SetCommandIcon(dxblbBackupMicroBlogMessage, QStringLiteral("document-save"));

    // The ribbon: the account commands beside "Microblog Account", the message commands in their group.
    for (pv::CommandBarGroup* ribbonGroup : dxribtMyNote->groups())
        if (ribbonGroup->caption() == QLatin1String("Microblog"))
            for (QAction* action : {dxbbConfigureMicroBlogAccount, dxbbRefreshMicroBlogAccount, dxbbDeleteMicroBlogAccount,
                                    dxbbBrowseMicroBlogHomepage, dxbbCopyMicroBlogURL, acAddFriend})
                ribbonGroup->addSmallButton(action);
    pv::CommandBarGroup* messages = dxribtMyNote->addGroup(QStringLiteral("Message"));
    // The two mirrors go into the ribbon, not the original actions, so hiding them there does not
    // affect the context menu.
    messages->addLargeButton(dxblbBrowseMicroblogPostRibbon);
    messages->addLargeButton(dxblbDeleteStatusRibbon);
    messages->addSmallButton(dxbsiMicroblogCancelTask);
    messages->addSmallButton(dxblbBackupMicroBlogMessage);

    // The group's toolbar over the list tree.
    auto* toolbar = new QToolBar(group);
    toolbar->setObjectName(QStringLiteral("tbMicroBlogList"));
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The same action objects as in the menus and the ribbon, so one change of state reaches every
    // place they are shown.
    toolbar->addActions({dxbbAddMicroBlogAccount, dxbbDeleteMicroBlogAccount, dxbbRefreshMicroBlogAccount, acAddFriend});
    PvJColumnLayoutOf(group)->addWidget(toolbar);

    // Only an account node has a context menu here; requests from other list types are ignored.
    view->OnListNotify = [this](int listType, int x, int y) {
        if (listType == PvMicroBlogListType::Account)
            dxbpmenuMicroBlogAccountContext->popup(QPoint(x, y));
    };
    // A node with id 0 means that nothing is selected and is passed on as null, which hides the
    // toolbar and the browser.
    view->OnListSelected = [this](const TPvLkNoteMicroBlogListInfoRec& node) { MicroblogListSelected(node.Id != 0 ? &node : nullptr); };
    // Answers the controller's question which friend to filter by and which view is active. Both
    // results are filled in before the early return, so without an account the caller still gets
    // "All".
    view->OnGetFocusFriendFilter = [this](const TPvLkNoteMicroBlogListInfoRec& node, TPvLkMicroBlogFocusFriendFilterInfoRec& filter, int& flag) {
        flag = m_statusViewMode;
        filter = AllFilter();
        if (!framMicroblogFriendList || !dmMicroBlogList || node.AccountId == 0)
            return;
        // As in MicroblogListSelected, the account has to be shown before its stored friend can be
        // selected, and a failed selection falls back to "All".
        framMicroblogFriendList->ShowAccount(node.AccountId);
        if (!framMicroblogFriendList->SelectFriendFilter(dmMicroBlogList->GetMessageFilterId(node.AccountId), filter))
            filter = AllFilter();
    };
    // In the excerpt view the browser is hidden, so its content is not loaded for each focused
    // message.
    view->OnFocusedMessageChanged = [this](const TPvQjNoteInfoRec& note) {
        if (m_statusViewMode == 1)
            ShowMicroblogMessages(note.Posts);
    };
    view->OnFocusFriendChosen = [this](const TPvLkMicroBlogFocusFriendFilterInfoRec& filter) { ApplyFocusFriendFilter(filter); };
    // Brings the enabled states up to date now that the actions are in their menus and the
    // callbacks are set.
    view->UpdateActions();
    // Nothing is selected yet.
    showMessageCommandsFor(-1);
}

// Chooses the context menu by the kind of list that was clicked: 4 and 5 open the message menu, 13
// the friend menu and 14 the follower menu. Other kinds open nothing.
void TfrmPvJMain::PopupMicroblogMenu(int messageKind, bool enabled)
{
    QMenu* menu = nullptr;
    if (messageKind == 4 || messageKind == 5) {
        // The enabled argument is not applied here. The message menu mixes its own items with the
        // controller's actions, and those keep the state the controller gave them.
        menu = dxbpmenuMicroBlog;
    } else if (messageKind == 13) {
        // The friend commands are shown even when they cannot run, but disabled, so the menu looks
        // the same with and without a friend under the cursor.
        for (QAction* item : {dxblbReplySelectedFriend, dxbbPrivateMessage, dxblbFocusSelectedFriend, dxblbRemoveFromFriend})
            if (item)
                item->setEnabled(enabled);
        menu = dxbpmenuFriend;
    } else if (messageKind == 14) {
        for (QAction* item : {dxbbReplySelectedFollower, dxbbPMSelectedFollower, dxbbFocusSelectedFollower, dxblbAddToFriend})
            if (item)
                item->setEnabled(enabled);
        menu = dxbpmenuFollower;
    }
    // The menu opens at the mouse position because the note list's callback passes no coordinates
    // for these kinds.
    if (menu)
        menu->popup(QCursor::pos());
}
