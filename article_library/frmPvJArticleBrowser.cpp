/*
 * Shows a set of entries read-only, with a navigation list on the left and the chosen entry, a
 * flat list or a print preview on the right. ShowArticles fills one table that feeds both lists
 * and then focuses a row; that focus change makes navigationFocusChanged load the entry through
 * the task and switch the page. The task must therefore be set before the entries are shown.
 * Commands act on what GetCurrentArticle finds, and updateActions brings their enabled state up to
 * date after such steps. Sharing, help, printing and the find dialog are reached through
 * process-wide callbacks that may be empty.
 */
#include "article_library/frmPvJArticleBrowser.h"

#include "article_library/dmArticleList.h"
#include "article_library/framArticleList.h"
#include "blog_accounts/PvJSNSAccountManager.h"
#include "core/PvAmbrel.h"
#include "core/PvQjWindowLayout.h"
#include "core/frmPvQjOptions.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjArticleTaskIntf.h"
#include "editor/dmArticleManagerUtils.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QHeaderView>
#include <QPointer>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kCaptionTitleLength = 30;
constexpr int kDefaultNavBarWidth = 220;
// Files of the settings tree.
constexpr int kRibbonFile = 32;
constexpr int kNavBarExtFile = 34;

const QString kNoPublishing = QStringLiteral("Sharing from the entry browser is not available yet.");

// One factory for all browser windows, empty until SetFindDialogFactory is called. While it is
// empty, find falls back to a plain input box.
TfrmPvJArticleBrowser::FindDialogFactory& findDialogFactory()
{
    static TfrmPvJArticleBrowser::FindDialogFactory factory;
    return factory;
}

TfrmPvJArticleBrowser::PrintHandler& printHandler()
{
    static TfrmPvJArticleBrowser::PrintHandler handler;
    return handler;
}

// Cuts long titles: one of 35 characters shows its first 30 and three dots, one of exactly 30
// stays whole.
QString windowCaption(const QString& title)
{
    const QString shown = title.size() > kCaptionTitleLength ? title.left(kCaptionTitleLength) + QStringLiteral("...") : title;
    return QStringLiteral("%1 - %2").arg(shown, QStringLiteral("Parvane Jotara"));
}

QAction* makeAction(QObject* owner, const char* name, const QString& caption, const QString& hint)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    return a;
}

// Works together with dv below: an unset date becomes an invalid variant here and a null field
// there, so the lists receive no date instead of a meaningless number.
QVariant dateOrNull(double value)
{
    return pv::isDateTimeSet(value) ? QVariant(value) : QVariant();
}

pv::DataValue dv(const QVariant& v)
{
    return v.isValid() ? pv::DataValue(v.toDouble()) : pv::DataValue();
}

} // namespace

// Shared by all browser windows. The members can be empty, so each is tested before it is called.
// An open window takes over a callback's arrival or removal at its next updateActions.
TPvJArticleBrowserServices& TfrmPvJArticleBrowser::Services()
{
    static TPvJArticleBrowserServices services;
    return services;
}

void TfrmPvJArticleBrowser::SetPrintHandler(PrintHandler Handler)
{
    printHandler() = std::move(Handler);
}

// Builds the commands, then the widgets, then the table, and connects the signals after that. The
// layout is loaded and the actions are updated at the end, because both use widgets made on the
// way.
TfrmPvJArticleBrowser::TfrmPvJArticleBrowser(QWidget* parent) : TfrmTask(parent)
{
    setObjectName(QStringLiteral("frmPvJArticleBrowser"));
    // The window deletes itself when closed, so a caller must not keep using a plain pointer to it
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 640);

    acFirstArticle = makeAction(this, "acFirstArticle", tr("First Entry"), tr("First Entry"));
    acPreviousArticle = makeAction(this, "acPreviousArticle", tr("Previous Entry"), tr("Previous Entry"));
    acNextArticle = makeAction(this, "acNextArticle", tr("Next Entry"), tr("Next Entry"));
    acLastArticle = makeAction(this, "acLastArticle", tr("Last Entry"), tr("Last Entry"));
    acFind = makeAction(this, "acFind", tr("Find Text"), tr("Find Text"));
    acEditArticle = makeAction(this, "dxblbEditArticle", tr("Edit"), tr("Edit Entry"));
    acCopyContent = makeAction(this, "acCopyContent", tr("Copy"), tr("Copy"));
    acPrintDefault = makeAction(this, "acPrintDefault", tr("Print"), tr("Print"));
    acPrintSelected = makeAction(this, "dxblbPrintSelected", tr("Print Selected"), tr("Print Selected"));
    acPrintAll = makeAction(this, "dxblbPrintAll", tr("Print All"), tr("Print All"));
    acPublish = makeAction(this, "dxblbPublish", tr("Share"), tr("Share A Jotara Entry"));
    acOptions = makeAction(this, "dxblbArticleBrowseOption", tr("Options"), tr("Options"));
    acShowHideInfoBar = makeAction(this, "dxblbShowHideInfoBar", tr("Hide Information Pane"), tr("Hide Information Pane"));
    acShowHideRibbon = makeAction(this, "dxblbShowHideRibbon", tr("Minimize the Ribbon"), tr("Minimize the Ribbon"));
    acContactUs = makeAction(this, "dxblbContactUs", tr("Contact Us"), tr("Contact Us"));
    acHelp = makeAction(this, "dxblbHelp", tr("Help"), tr("Help"));
    // These two actions are not made here, so only their texts are adapted to this window.
    acGoMainForm->setText(tr("Show Jotara"));
    acGoMainForm->setToolTip(tr("Show Jotara"));
    acClose->setText(tr("Close"));
    acClose->setToolTip(tr("Close"));
    const struct {
        QAction* action;
        const char* icon;
        QKeySequence key;
    } commands[] = {
        {acFirstArticle, "go-first", QKeySequence(Qt::ALT | Qt::Key_Home)},
        {acPreviousArticle, "go-previous", QKeySequence(Qt::ALT | Qt::Key_Left)},
        {acNextArticle, "go-next", QKeySequence(Qt::ALT | Qt::Key_Right)},
        {acLastArticle, "go-last", QKeySequence(Qt::ALT | Qt::Key_End)},
        {acFind, "edit-find", QKeySequence::Find},
        {acEditArticle, "document-open", QKeySequence()},
        {acCopyContent, "edit-copy", QKeySequence()},
        {acPrintDefault, "document-print", QKeySequence::Print},
        {acPublish, "document-send", QKeySequence()},
        {acOptions, "preferences-system", QKeySequence()},
        {acClose, "window-close", QKeySequence()},
        {acShowHideInfoBar, "document-properties", QKeySequence()},
        {acShowHideRibbon, "go-up", QKeySequence()},
        {acGoMainForm, "go-home", QKeySequence()},
        {acHelp, "help-browser", QKeySequence::HelpContents},
        {acContactUs, "mail-send", QKeySequence()},
    };
    for (const auto& c : commands) {
        pv::SetCommandIcon(c.action, QString::fromLatin1(c.icon));
        // Adding the action to the window itself keeps its shortcut working when the ribbon is
        // minimized or the command sits in no visible bar. Actions without a key do not need it.
        if (!c.key.isEmpty()) {
            c.action->setShortcut(c.key);
            c.action->setShortcutContext(Qt::WindowShortcut);
            addAction(c.action);
        }
    }

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    dxribArticleBrowser = new pv::CommandBar(this);
    pv::CommandBarTab* home = dxribArticleBrowser->addTab(tr("Home"));
    pv::CommandBarGroup* entry = home->addGroup(tr("Entry"));
    entry->addLargeButton(acEditArticle);
    entry->addLargeButton(acCopyContent);
    entry->addLargeButton(acFind);
    auto* printMenu = new QMenu(this);
    printMenu->addAction(acPrintSelected);
    printMenu->addAction(acPrintAll);
    entry->addSplitButton(acPrintDefault, printMenu);
    pv::CommandBarGroup* blog = home->addGroup(tr("Web Jotara"));
    blog->addLargeButton(acPublish);
    dxbarBlog = blog;
    for (QAction* a : {acShowHideInfoBar, acShowHideRibbon, acOptions, acContactUs, acHelp, acGoMainForm})
        dxribArticleBrowser->addQuickAccess(a);
    dxribArticleBrowser->backstage()->addCommand(acOptions);
    dxribArticleBrowser->backstage()->addCommand(acClose);
    root->addWidget(dxribArticleBrowser);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter = splitter;
    // Dragging the handle cannot shrink the pane to nothing. It disappears only through
    // setInfoPaneShown, which keeps the command's text in step.
    splitter->setChildrenCollapsible(false);
    dxnbArticleList = new QWidget(splitter);
    auto* navLayout = new QVBoxLayout(dxnbArticleList);
    navLayout->setContentsMargins(0, 0, 0, 0);
    dxnbArticleList->setObjectName(QStringLiteral("dxnbArticleList"));
    auto* navCaption = new QLabel(tr("Entry List"), dxnbArticleList);
    navCaption->setObjectName(QStringLiteral("dxnbgArticleList"));
    navCaption->setContentsMargins(6, 4, 6, 4);
    navLayout->addWidget(navCaption);
    NavigationList = new TframArticleList(dxnbArticleList);
    NavigationList->SetViewMode(0);
    navLayout->addWidget(NavigationList);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    pnEditorPageHeaderContainer = new QWidget(right);
    auto* headerLayout = new QHBoxLayout(pnEditorPageHeaderContainer);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    cxpcEditorPageHeader = new QTabBar(pnEditorPageHeaderContainer);
    // The order counts: SwitchHeaderTab takes index 0 for the entry and 1 for the preview. The
    // first addTab already makes a tab current, which goes unnoticed because the signal is
    // connected later.
    cxpcEditorPageHeader->addTab(tr("Entry"));
    cxpcEditorPageHeader->addTab(tr("Print Preview"));
    headerLayout->addWidget(cxpcEditorPageHeader);
    headerLayout->addStretch();
    pnEditorPageHeaderContainer->hide();
    rightLayout->addWidget(pnEditorPageHeaderContainer);

    lmdpnfBrowseArticle = new QWidget(right);
    auto* navButtons = new QHBoxLayout(lmdpnfBrowseArticle);
    for (QAction* a : {acFirstArticle, acPreviousArticle, acNextArticle, acLastArticle}) {
        auto* b = new QToolButton(lmdpnfBrowseArticle);
        b->setDefaultAction(a);
        navButtons->addWidget(b);
    }
    navButtons->addStretch();
    rightLayout->addWidget(lmdpnfBrowseArticle);

    // Pages are chosen by the Page constants, which are positions in this stack. The addWidget
    // calls must keep their order, or a constant would bring up the wrong page.
    cxpcArticleEditor = new QStackedWidget(right);
    FlatList = new TframArticleList(cxpcArticleEditor);
    FlatList->SetViewMode(1);
    cxpcArticleEditor->addWidget(FlatList);
    pnHTMLBrowser = new QWidget(cxpcArticleEditor);
    pnHTMLBrowser->setObjectName(QStringLiteral("pnHTMLBrowser"));
    cxpcArticleEditor->addWidget(pnHTMLBrowser);
    auto* editorPage = new QWidget(cxpcArticleEditor);
    auto* editorLayout = new QVBoxLayout(editorPage);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    edTitle = new QLineEdit(editorPage);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    edTitle->setReadOnly(true);
    editorLayout->addWidget(edTitle);
    pnEditor = new QWidget(editorPage);
    pnEditor->setObjectName(QStringLiteral("pnEditor"));
    editorLayout->addWidget(pnEditor, 1);
    cxpcArticleEditor->addWidget(editorPage);
    pnPrintPreview = new QWidget(cxpcArticleEditor);
    pnPrintPreview->setObjectName(QStringLiteral("pnPrintPreview"));
    cxpcArticleEditor->addWidget(pnPrintPreview);
    // The task's views are put straight into these panels: their layouts size them.
    for (QWidget* host : {pnHTMLBrowser, pnEditor, pnPrintPreview}) {
        auto* hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        // The filter adds views to the layout as they arrive; m_viewHosts tells it which widgets
        // to treat that way.
        host->installEventFilter(this);
        m_viewHosts.append(host);
    }
    rightLayout->addWidget(cxpcArticleEditor, 1);
    splitter->addWidget(dxnbArticleList);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kDefaultNavBarWidth, 680});
    root->addWidget(splitter, 1);

    dxribsbArticleBrowser = new QStatusBar(this);
    lblTotal = new QLabel(dxribsbArticleBrowser);
    dxribsbArticleBrowser->addWidget(lblTotal);
    root->addWidget(dxribsbArticleBrowser);

    dxribpmenuRightClickMenu = new QMenu(this);
    dxribpmenuRightClickMenu->addAction(acCopyContent);
    dxbpmenuArticleRecord = new QMenu(this);
    dxbpmenuArticleRecord->addAction(acEditArticle);

    // Table and cursor are made once. fillList empties and refills this same table, so the cursor
    // stays usable.
    m_listTable = pv::DataTable::create(TdmArticleList::ListFields());
    cdsArticleList = std::make_unique<pv::DataCursor>(m_listTable);

    // This connection drives the right side: whatever moves the focus in the navigation list, be
    // it a click, a command or FocusArticle, ends in navigationFocusChanged.
    NavigationList->OnFocusedArticleChanged = [this](std::int32_t id, std::uint8_t kind) { navigationFocusChanged(id, kind); };
    // Opening a row in the flat list loads nothing directly. It moves the navigation list to the
    // same entry, and that focus change does the loading, so both lists agree on the entry.
    FlatList->OnOpenArticle = [this](std::int32_t, std::uint8_t) {
        TPvJArticleTitleInfoRec info;
        FlatList->GetFocusedArticle(info);
        NavigationList->FocusArticle(info.ArticleId);
    };
    FlatList->OnContextMenu = [this](std::int32_t, std::uint8_t) { dxbpmenuArticleRecord->popup(QCursor::pos()); };

    // Navigate takes the step as a number: 0 first, 1 previous, 2 next and 3 last.
    connect(acFirstArticle, &QAction::triggered, this, [this] { NavigationList->Navigate(0); updateActions(); });
    connect(acPreviousArticle, &QAction::triggered, this, [this] { NavigationList->Navigate(1); updateActions(); });
    connect(acNextArticle, &QAction::triggered, this, [this] { NavigationList->Navigate(2); updateActions(); });
    connect(acLastArticle, &QAction::triggered, this, [this] { NavigationList->Navigate(3); updateActions(); });
    connect(acFind, &QAction::triggered, this, [this] { find(); });
    connect(acEditArticle, &QAction::triggered, this, [this] { editCurrent(); });
    connect(acCopyContent, &QAction::triggered, this, [this] {
        if (m_task && m_copyEnabled)
            m_task->Copy();
    });
    connect(acPrintDefault, &QAction::triggered, this, [this] {
        TPvJArticleTitleInfoRec info;
        if (GetCurrentArticle(info))
            printEntries({info});
    });
    // Forwards to the Print command, so both print the current entry.
    connect(acPrintSelected, &QAction::triggered, acPrintDefault, &QAction::trigger);
    connect(acPrintAll, &QAction::triggered, this, [this] { printEntries(m_entries); });
    connect(acShowHideInfoBar, &QAction::triggered, this, [this] { setInfoPaneShown(!InfoPaneShown()); });
    connect(acShowHideRibbon, &QAction::triggered, this, [this] { setRibbonMinimized(!dxribArticleBrowser->isMinimized()); });
    connect(acPublish, &QAction::triggered, this, [this] { ShareCurrent(); });
    connect(acOptions, &QAction::triggered, this, [this] { showOptions(); });
    connect(acContactUs, &QAction::triggered, this, [] {
        if (Services().ContactUs)
            Services().ContactUs();
    });
    connect(acHelp, &QAction::triggered, this, [] {
        if (Services().Help)
            Services().Help();
    });
    connect(cxpcEditorPageHeader, &QTabBar::currentChanged, this, [this](int index) { SwitchHeaderTab(index); });

    // Find and the print commands stay hidden until ShowArticles has entries to work on.
    acFind->setVisible(false);
    acPrintDefault->setVisible(false);
    acPrintSelected->setVisible(false);
    acPrintAll->setVisible(false);
    fitListColumns();
    loadLayout();
    updateActions();
    InitThemeClient();
    // A window opened after the value was applied starts with it, then follows it.
    if (PvAmbrel && PvAmbrel->CommunityAccounts()) {
        // Kept so that the destructor can tell whether PvAmbrel still hands out the same object.
        m_communityAccounts = PvAmbrel->CommunityAccounts();
        dxbarBlog->setVisible(m_communityAccounts->Subject().Value() != 0);
        m_communityObserver = m_communityAccounts->CreateObserver();
        m_communityObserver->OnUpdate = [this](std::uint8_t value) { dxbarBlog->setVisible(value != 0); };
    }
}

// The order matters: the observer and the task's handlers refer to this window and have to go
// before it does, and the layout is read while the child widgets still exist.
TfrmPvJArticleBrowser::~TfrmPvJArticleBrowser()
{
    // The observer is given back only to the object that made it. If that has been replaced or is
    // gone, the stored pointer is not used.
    if (m_communityObserver && PvAmbrel && PvAmbrel->CommunityAccounts() == m_communityAccounts)
        m_communityAccounts->FreeObserver(m_communityObserver);
    m_communityObserver = nullptr;
    saveLayout();
    if (m_task) {
        // The handlers capture this window, while the task can live longer if others hold it too.
        // They are cleared before Finish, so that nothing it sets off calls back into a
        // half-destroyed window.
        m_task->SetOnContextMenuRequest({});
        m_task->SetOnTextStyleChange({});
        m_task->SetOnTitleFontChange({});
        m_task->SetOnSearchResult({});
        m_task->Finish();
        m_task = nullptr;
    }
}

// The task is set first because ShowArticles focuses an entry, which loads it at once. The result
// is null when there was nothing to list.
TfrmPvJArticleBrowser* TfrmPvJArticleBrowser::ShowArticleBrowser(const pv::IntfPtr<IPvQjArticleTaskUI>& Task,
                                                                 const TPvJArticleTitleInfoArray& Entries, std::int32_t FirstId)
{
    auto* browser = new TfrmPvJArticleBrowser;
    browser->SetArticleTask(Task);
    if (!browser->ShowArticles(Entries, FirstId)) {
        browser->deleteLater(); // closed before it was ever shown
        return nullptr;
    }
    return browser;
}

// Keeps the task and listens to it. With a null task the window still lists entries, but their
// titles and contents stay empty.
void TfrmPvJArticleBrowser::SetArticleTask(const pv::IntfPtr<IPvQjArticleTaskUI>& Task)
{
    m_task = Task;
    if (!m_task)
        return;
    m_task->SetOnContextMenuRequest([this](std::uint8_t, std::int32_t, std::int32_t) { dxribpmenuRightClickMenu->popup(QCursor::pos()); });
    // The task reports whether copying is possible along with the text style. The answer is kept,
    // because updateActions needs it again on occasions when the task reports nothing.
    m_task->SetOnTextStyleChange([this](bool canCopy, const TPvQjFontInfoRec&) {
        m_copyEnabled = canCopy;
        updateActions();
    });
    m_task->SetOnTitleFontChange([this](const TPvQjDefaultFontRec& font) {
        QFont f = edTitle->font();
        f.setFamily(font.Font1.Name);
        edTitle->setFont(f);
    });
    // Code 0 stays silent, 1 means the text was not found, and any other code is reported as the
    // end of the entry.
    m_task->SetOnSearchResult([this](std::int32_t code) {
        if (code == 1)
            ShowInfoMessage(tr("The text \"%1\" was not found.").arg(m_findText), this);
        else if (code != 0)
            ShowInfoMessage(tr("The end of the entry was reached."), this);
    });
    // Gives the title the default font family until the task reports one of its own. Only the
    // family is taken; the size remains that of the field.
    if (dmArticleManagerUtils) {
        QFont f = edTitle->font();
        f.setFamily(dmArticleManagerUtils->DefaultFont().Font1.Name);
        edTitle->setFont(f);
    }
}

// An empty array returns at once and leaves the current lists alone. Otherwise the lists are
// replaced, and the result is false if no row but the root was added.
bool TfrmPvJArticleBrowser::fillList(const TPvJArticleTitleInfoArray& Entries)
{
    if (Entries.isEmpty())
        return false;
    m_entries = Entries;
    m_count = 0;
    m_listTable->emptyTable();
    const double now = pv::Now();
    // The root row that carries the entries. It has the id -1, which GetCurrentArticle rejects as
    // an entry, and it is not counted in m_count.
    m_listTable->appendRow({-1, 0, QStringLiteral("Entries"), kArticleListGroupRow, 4, false, false, now, now, nullptr, 0});
    for (const TPvJArticleTitleInfoRec& e : Entries) {
        // Entries of another source type get no row. Of three entries with one such among them,
        // the status bar shows "Total: 2".
        if (e.SourceType != 0)
            continue;
        // An entry without a parent hangs below the root row: parent 0 becomes -1, while parent 12
        // stays 12.
        m_listTable->appendRow({e.ArticleId, e.ParentArticleId == 0 ? -1 : e.ParentArticleId, e.Title, kArticleListRichText, 117,
                                e.Draft, e.Locked, dv(dateOrNull(e.LastModified)), dv(dateOrNull(e.LastShared)),
                                dv(dateOrNull(e.ArticleDateTime)), e.PublishState});
        ++m_count;
    }
    NavigationList->SetArticles(*cdsArticleList);
    FlatList->SetArticles(*cdsArticleList);
    fitListColumns();
    lblTotal->setText(tr("Total: %1").arg(m_count));
    return m_count > 0;
}

// Returns false and closes the window when nothing can be listed. Otherwise an entry is focused
// before show is called, so the window appears with its content already in place.
bool TfrmPvJArticleBrowser::ShowArticles(const TPvJArticleTitleInfoArray& Entries, std::int32_t FirstId, std::int32_t)
{
    cxpcArticleEditor->setCurrentIndex(PageHTMLEditor);
    if (!fillList(Entries)) {
        close();
        return false;
    }
    // The task needs its panels before the first focus change below, which loads an entry into
    // them.
    if (m_task)
        m_task->SetContainers({{pnHTMLBrowser, 3}, {pnEditor, 1}});
    acFind->setVisible(true);
    acPrintDefault->setVisible(true);
    acPrintSelected->setVisible(true);
    acPrintAll->setVisible(true);
    pnEditorPageHeaderContainer->show();
    // An id of 0 means no wish, and the list goes to its first entry instead.
    if (FirstId != 0)
        NavigationList->FocusArticle(FirstId);
    else
        NavigationList->Navigate(0);
    updateActions();
    show();
    return true;
}

// Kind 0 is the root row, which brings up the flat list and hides the stepping buttons and header
// tabs. Any other row loads its entry and brings them back.
void TfrmPvJArticleBrowser::navigationFocusChanged(std::int32_t ArticleId, std::uint8_t Kind)
{
    m_rootPageShown = Kind == 0;
    if (Kind == 0) {
        setWindowTitle(QStringLiteral("%1 - %2").arg(tr("Entries"), QStringLiteral("Parvane Jotara")));
        cxpcArticleEditor->setCurrentIndex(PageArticleListRoot);
        lmdpnfBrowseArticle->hide();
        pnEditorPageHeaderContainer->hide();
    } else {
        QString title;
        if (m_task) {
            pv::HourglassCursor hourglass;
            // With an id of 0 nothing new is loaded, and the title and content come from what the
            // task already holds.
            if (ArticleId != 0)
                m_task->Load(ArticleId);
            // Asked for after the load, since the properties are to describe the new entry.
            // Without them the title stays empty.
            pv::IntfPtr<IPvQjArticleTaskProperties> properties;
            m_task->GetProperties(properties);
            if (properties)
                title = properties->GetTitle();
            // Read-only, but in the entry's own look: the grey struck-out look marks entries that may
            // not be edited, and would make every browsed entry unreadable.
            m_task->LoadContentIntoEditor(true);
            m_task->SetReadOnly(true);
        }
        edTitle->setText(title);
        // Returning from the print preview changes the tab. Without the blocker that would call
        // SwitchHeaderTab and switch the task's view in the middle of loading.
        const QSignalBlocker block(cxpcEditorPageHeader);
        cxpcEditorPageHeader->setCurrentIndex(0);
        cxpcArticleEditor->setCurrentIndex(PageRVEditor);
        setWindowTitle(windowCaption(title));
        lmdpnfBrowseArticle->show();
        pnEditorPageHeaderContainer->show();
    }
    acPrintSelected->setEnabled(true);
    updateActions();
}

// Works out the enabled states from the lists, the page, the task's last report and the services.
// It keeps no state of its own, so it can be called as often as needed.
void TfrmPvJArticleBrowser::updateActions()
{
    const int position = NavigationList->Position();
    // With a single entry there is nowhere to go, so all four stepping commands are disabled
    // whatever the position.
    const bool several = m_count >= 2;
    acFirstArticle->setEnabled(several && position != kListPositionFirstChild);
    acPreviousArticle->setEnabled(several && position != kListPositionFirstChild);
    acNextArticle->setEnabled(several && position != kListPositionLastRow);
    acLastArticle->setEnabled(several && position != kListPositionLastRow);
    const int page = cxpcArticleEditor->currentIndex();
    acFind->setEnabled(page == PageHTMLEditor || page == PageRVEditor);
    acCopyContent->setEnabled(m_copyEnabled);
    TPvJArticleTitleInfoRec info;
    acEditArticle->setEnabled(GetCurrentArticle(info));
    // Without a publishing callback the command stays visible but disabled, and its tips give the
    // reason.
    const bool canPublish = bool(Services().PublishArticle);
    acPublish->setEnabled(canPublish && m_count > 0);
    acPublish->setToolTip(canPublish ? tr("Share A Jotara Entry") : kNoPublishing);
    acPublish->setStatusTip(acPublish->toolTip());
    // Contact Us and Help follow the same pattern: a missing callback disables the action and the
    // status tip says why.
    for (auto [action, service] : {std::pair{acContactUs, bool(Services().ContactUs)}, std::pair{acHelp, bool(Services().Help)}}) {
        action->setEnabled(service);
        action->setStatusTip(service ? action->text() : tr("Not available in this window yet."));
    }
}

// While the root row is focused the flat list is on screen, so its focused row counts; otherwise
// the navigation list's does. An id of 0 or below, such as the root's -1, gives false and leaves
// Info untouched.
bool TfrmPvJArticleBrowser::GetCurrentArticle(TPvJArticleTitleInfoRec& Info) const
{
    TframArticleList* list = NavigationList->IsGroupRowFocused() ? FlatList : NavigationList;
    TPvJArticleTitleInfoRec found;
    list->GetFocusedArticle(found);
    if (found.ArticleId <= 0)
        return false;
    Info = found;
    return true;
}

// The handler receives this window along with the entries. Without one the user gets a message; an
// empty array does nothing at all.
void TfrmPvJArticleBrowser::printEntries(const TPvJArticleTitleInfoArray& Entries)
{
    if (Entries.isEmpty())
        return;
    if (printHandler()) {
        printHandler()(Entries, this);
        return;
    }
    ShowErrorMessage(tr("Printing is not available."), this);
}

void TfrmPvJArticleBrowser::editCurrent()
{
    TPvJArticleTitleInfoRec info;
    if (!GetCurrentArticle(info))
        return;
    if (!dmArticleManagerUtils) {
        ShowErrorMessage(tr("The entry cannot be opened."), this);
        return;
    }
    pv::HourglassCursor hourglass;
    dmArticleManagerUtils->OpenArticle(info.ArticleId);
}

void TfrmPvJArticleBrowser::SetFindDialogFactory(FindDialogFactory Factory)
{
    findDialogFactory() = std::move(Factory);
}

void TfrmPvJArticleBrowser::find()
{
    // The dialog is made on first use and then reused. If there was no factory yet, the next call
    // looks again.
    if (!m_findDialog && findDialogFactory())
        m_findDialog = findDialogFactory()(this, [this](const QString& text, bool newSearch, bool wholeWord, bool matchCase) {
            FindText(text, newSearch, wholeWord, matchCase);
        });
    if (m_findDialog) {
        m_findDialog->show();
        m_findDialog->raise();
        m_findDialog->activateWindow();
        return;
    }
    bool ok = false;
    // The fallback box starts with the last text. Confirming it unchanged continues the search,
    // while a different text starts from the top; cancelling or an empty text does nothing.
    const QString text = QInputDialog::getText(this, tr("Find Text"), tr("Find what:"), QLineEdit::Normal, m_findText, &ok);
    if (ok && !text.isEmpty())
        FindText(text, text != m_findText, false, false);
}

void TfrmPvJArticleBrowser::FindText(const QString& Text, bool NewSearch, bool WholeWord, bool MatchCase)
{
    if (!m_task || Text.isEmpty())
        return;
    // Stored before the search starts, because the result handler quotes it in its message and may
    // be called while the search is still running.
    m_findText = Text;
    TPvQjSearchOptionsRec options;
    options.Down = true;
    // A new search starts at the top; the same text again continues after the current match.
    options.FromEdge = NewSearch;
    options.Continued = !NewSearch;
    options.WholeWords = WholeWord;
    options.MatchCase = MatchCase;
    m_task->FindText(Text, options);
}

// The task's view and the page of the stack have to change together. An index other than 0 or 1
// switches neither.
void TfrmPvJArticleBrowser::SwitchHeaderTab(int Index)
{
    if (Index == 0) {
        if (m_task)
            m_task->SwitchView(1);
        cxpcArticleEditor->setCurrentIndex(PageRVEditor);
    } else if (Index == 1) {
        if (m_task)
            m_task->SwitchView(2);
        cxpcArticleEditor->setCurrentIndex(PagePrintPreview);
    }
    // Needed since Find depends on the page: it is enabled for the entry and disabled in the print
    // preview.
    updateActions();
}

void TfrmPvJArticleBrowser::setInfoPaneShown(bool Shown)
{
    // The width is taken before the pane is hidden, and only while it is shown. A second hide
    // would otherwise replace the remembered width with that of a hidden pane.
    if (!Shown && !dxnbArticleList->isHidden() && dxnbArticleList->width() > 0)
        m_navBarWidth = dxnbArticleList->width();
    dxnbArticleList->setVisible(Shown);
    if (Shown) {
        // Before the first layout the splitter may have no width, so the window's is used. With
        // 900 in all and a pane of 220 the right side gets 680; it never gets less than 1, even if
        // the pane is wider than the window.
        const int total = m_splitter->width() > 0 ? m_splitter->width() : width();
        m_splitter->setSizes({m_navBarWidth, std::max(1, total - m_navBarWidth)});
    }
    const QString text = Shown ? tr("Hide Information Pane") : tr("Show Information Pane");
    acShowHideInfoBar->setText(text);
    acShowHideInfoBar->setToolTip(text);
}

// Uses isHidden because isVisible is false for every child until the window itself is shown. This
// way the answer is also right during construction and in the destructor.
bool TfrmPvJArticleBrowser::InfoPaneShown() const
{
    return !dxnbArticleList->isHidden();
}

bool TfrmPvJArticleBrowser::WebGroupShown() const
{
    return !dxbarBlog->isHidden();
}

// The text and arrow describe what the next click will do, not the present state.
void TfrmPvJArticleBrowser::setRibbonMinimized(bool Minimized)
{
    dxribArticleBrowser->setMinimized(Minimized);
    const QString text = Minimized ? tr("Maximize the Ribbon") : tr("Minimize the Ribbon");
    acShowHideRibbon->setText(text);
    acShowHideRibbon->setToolTip(text);
    pv::SetCommandIcon(acShowHideRibbon, Minimized ? QStringLiteral("go-down") : QStringLiteral("go-up"));
}

void TfrmPvJArticleBrowser::showOptions()
{
    // The dialog could be destroyed with this window while it is open. The pointer is then null,
    // and deleting null does nothing.
    QPointer<TfrmPvQjOptions> options = new TfrmPvQjOptions(this);
    options->ShowOptionsPage(0, 0);
    delete options.data();
}

// Passes a row of checks before it publishes: the service, an account, the lock and a current
// entry. The first one that fails ends the call.
void TfrmPvJArticleBrowser::ShareCurrent()
{
    const TPvJArticleBrowserServices& services = Services();
    if (!services.PublishArticle) {
        ShowInfoMessage(kNoPublishing, this);
        return;
    }
    // A missing check counts as an existing account. If there is none, setting one up is offered
    // and the call ends; the user has to choose Share again afterwards.
    if (services.CommunityAccountExists && !services.CommunityAccountExists()) {
        if (services.AskSetUpCommunityAccount)
            services.AskSetUpCommunityAccount(this);
        return;
    }
    pv::IntfPtr<IPvQjArticleTaskProperties> properties;
    if (m_task)
        m_task->GetProperties(properties);
    // The lock is read from the task and not from the list. Without a task there is no lock check.
    if (properties && properties->GetLocked()) {
        ShowWarningMessage(tr("This entry has already been locked. In order to post it, you have to unlock it first."), this);
        return;
    }
    TPvJArticleTitleInfoRec info;
    if (!GetCurrentArticle(info))
        return;
    // The task's draft flag wins over the copy in the list, which serves when there are no
    // properties. The last argument below is the reverse: a draft passes false.
    const bool draft = properties ? properties->GetDraft() : info.Draft;
    services.PublishArticle(this, info.ArticleId, info.Title, info.SourceType == 1, !draft);
}

// Title takes what the list leaves; the other columns fit their contents.
void TfrmPvJArticleBrowser::fitListColumns()
{
    for (TframArticleList* list : {NavigationList, FlatList}) {
        QHeaderView* header = list->tlArticleList->header();
        // Otherwise the last column would stretch as well and take space from the title.
        header->setStretchLastSection(false);
        header->setMinimumSectionSize(24);
        for (int col = 0; col < TframArticleList::colCount; ++col)
            header->setSectionResizeMode(col, col == TframArticleList::colTitle ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
}

// The width is stored before setInfoPaneShown, which sizes a shown pane by it. The last call sets
// the bar to the state it already has, just to bring the command's text and icon in line.
void TfrmPvJArticleBrowser::loadLayout()
{
    const TPvQjNavBarExtraRec pane = PvQjLoadWindowLayout(*dxribArticleBrowser, kRibbonFile, kNavBarExtFile, kDefaultNavBarWidth);
    m_navBarWidth = pane.NavBarWidth;
    m_splitter->setSizes({m_navBarWidth, std::max(1, width() - m_navBarWidth)});
    setInfoPaneShown(!pane.NavBarCollapsed);
    setRibbonMinimized(dxribArticleBrowser->isMinimized());
}

// Called from the destructor. For a hidden pane the remembered width is saved, so the pane returns
// at its former size in a later window.
void TfrmPvJArticleBrowser::saveLayout()
{
    TPvQjNavBarExtraRec pane;
    pane.NavBarCollapsed = !InfoPaneShown();
    pane.NavBarWidth = InfoPaneShown() && dxnbArticleList->width() > 0 ? dxnbArticleList->width() : m_navBarWidth;
    PvQjSaveWindowLayout(*dxribArticleBrowser, kRibbonFile, kNavBarExtFile, pane);
}

bool TfrmPvJArticleBrowser::eventFilter(QObject* watched, QEvent* event)
{
    // Waits for the polished event, because at the time a child is added it may not be fully
    // constructed and cannot yet be recognised as a widget.
    if (event->type() == QEvent::ChildPolished) {
        auto* host = qobject_cast<QWidget*>(watched);
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        // Menus and dialogs are windows of their own and stay out of the layout, and a view
        // already in it is not added twice. The event is passed on in any case.
        if (host && child && m_viewHosts.contains(host) && !child->isWindow() && host->layout()->indexOf(child) < 0)
            host->layout()->addWidget(child);
    }
    return TfrmTask::eventFilter(watched, event);
}

int TfrmPvJArticleBrowser::CurrentPage() const
{
    return cxpcArticleEditor->currentIndex();
}

QString TfrmPvJArticleBrowser::StatusText() const
{
    return lblTotal->text();
}

QString TfrmPvJArticleBrowser::TitleText() const
{
    return edTitle->text();
}

// False while the root row is focused, since navigationFocusChanged hides the stepping buttons
// there.
bool TfrmPvJArticleBrowser::NavigationPanelShown() const
{
    return !lmdpnfBrowseArticle->isHidden();
}
