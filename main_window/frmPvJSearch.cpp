/*
 * Runs a search window, made of a ribbon, the search frame and popup menus; several such windows
 * can be open at once. The frame does the searching and reports through callbacks, which set the
 * title, open the menus and, by way of activePageChanged, switch the commands. Windows delete
 * themselves on closing and are kept in a shared list that CloseAll works through. The print
 * handler and the database task factory are shared by the windows, and the factory must be set
 * before a window that relies on it is built. Closing passes through mayClose, which stops the
 * user during a search but lets the program through.
 */
#include "main_window/frmPvJSearch.h"

#include "core/PvJSearchManager.h"
#include "core/PvQjWindowLayout.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/PvJFormMessages.h"
#include "editor_window/framSearchBrowser.h"
#include "editor_window/framWebSearchTextBox.h"
#include "main_window/dmMainFunction.h"
#include "platform/Exception.h"
#include "platform/widgets/CommandIcons.h"
#include "main_window/framSearch.h"
#include "platform/widgets/CommandBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QList>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int kTitleKeywordLength = 20;

// A static inside a function is built on first use, so the factory can be set at any point of the
// start-up. It is empty until SetDBTaskFactory is called.
TPvJDataSearchThread::DBTaskFactory& dbTaskFactory()
{
    static TPvJDataSearchThread::DBTaskFactory factory;
    return factory;
}

// The guarded pointers turn null when a window is destroyed, so a leftover entry can be
// recognised.
QList<QPointer<TfrmPvJSearch>>& openWindows()
{
    static QList<QPointer<TfrmPvJSearch>> windows;
    return windows;
}

QString productTitle()
{
    return QStringLiteral("Search - Parvane Jotara");
}

// Files of the settings tree.
constexpr int kSearchRibbonFile = 28;
constexpr int kSearchNavBarExtFile = 30;

TfrmPvJSearch::PrintHandler& searchPrintHandler()
{
    static TfrmPvJSearch::PrintHandler handler;
    return handler;
}

QAction* searchAction(QObject* owner, const char* name, const QString& caption, const QString& hint, const char* icon = nullptr)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    if (icon)
        pv::SetCommandIcon(a, QString::fromLatin1(icon));
    return a;
}

} // namespace

void TfrmPvJSearch::SetPrintHandler(PrintHandler Handler)
{
    searchPrintHandler() = std::move(Handler);
}

void TfrmPvJSearch::SetDBTaskFactory(TPvJDataSearchThread::DBTaskFactory Factory)
{
    dbTaskFactory() = std::move(Factory);
}

TfrmPvJSearch::TfrmPvJSearch(QWidget* parent, TPvJDataSearchThread::DBTaskFactory Factory) : TfrmTask(parent)
{
    setObjectName(QStringLiteral("frmPvJSearch"));
    // The window must be created with new, and a pointer to it is good only until it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(productTitle());
    resize(900, 600);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The frame comes before the ribbon because the ribbon shows its actions. A factory passed in
    // is moved to the frame; otherwise the frame gets a copy, and the shared factory stays intact
    // for the next window.
    framSearch = new TframSearch(this, Factory ? std::move(Factory) : dbTaskFactory());

    ribbon = new pv::CommandBar(this);
    pv::CommandBarTab* tab = ribbon->addTab(tr("Search"));
    tab->addGroup(tr("Search"))->addLargeButton(framSearch->acStartSearch);
    acEdit = searchAction(this, "acEdit", tr("Edit"), tr("Edit Entry"), "document-open");
    acEdit->setEnabled(false);
    acPrint = searchAction(this, "acPrint", tr("Print"), tr("Print"), "document-print");
    acPrint->setShortcut(QKeySequence::Print);
    // Added to the window itself so that the print shortcut does not depend on a visible ribbon
    // button.
    addAction(acPrint);
    // Ctrl+F goes to the keyword, showing the conditions when they are collapsed.
    auto* findKeyword = new QAction(this);
    findKeyword->setShortcut(QKeySequence::Find);
    addAction(findKeyword);
    connect(findKeyword, &QAction::triggered, this, [this] {
        if (!framSearch->InfoPaneShown())
            framSearch->SetInfoPaneShown(true);
        framSearch->edKeyword->setFocus(Qt::ShortcutFocusReason);
        framSearch->edKeyword->selectAll();
    });
    acPrintSelected = searchAction(this, "acPrintSelected", tr("Print Selected"), tr("Print Selected"));
    acPrintAll = searchAction(this, "acPrintAll", tr("Print All"), tr("Print All"));
    pv::CommandBarGroup* action = tab->addGroup(tr("Action"));
    action->addLargeButton(acEdit);
    auto* printMenu = new QMenu(this);
    printMenu->addAction(acPrintSelected);
    printMenu->addAction(acPrintAll);
    action->addSplitButton(acPrint, printMenu);
    acInfoBar = searchAction(this, "acInfoBar", tr("Info Bar"), framSearch->acShowHideInfoBar->toolTip(), "document-properties");
    acShowHideRibbon = searchAction(this, "acShowHideRibbon", tr("Minimize the Ribbon"), tr("Minimize the Ribbon"), "go-up");
    pv::SetCommandIcon(framSearch->acOptions, QStringLiteral("preferences-system"));
    acClose->setText(tr("Close"));
    pv::SetCommandIcon(acClose, QStringLiteral("window-close"));
    ribbon->addQuickAccess(acInfoBar);
    ribbon->addQuickAccess(framSearch->acOptions);
    // The program-wide commands, while the program has them.
    if (dmMainFunction) {
        const struct {
            QAction* action;
            const char* icon;
        } global[] = {{dmMainFunction->acContactUs, "mail-send"}, {dmMainFunction->acHelp, "help-about"},
                      {dmMainFunction->acGoMainForm, "go-home"}};
        for (const auto& g : global) {
            pv::SetCommandIcon(g.action, QString::fromLatin1(g.icon));
            ribbon->addQuickAccess(g.action);
        }
    } else {
        // Without the global commands the window uses its own acGoMainForm, and the contact and
        // help commands are left out.
        acGoMainForm->setText(tr("Show Jotara"));
        pv::SetCommandIcon(acGoMainForm, QStringLiteral("go-home"));
        ribbon->addQuickAccess(acGoMainForm);
    }
    ribbon->addQuickAccess(acShowHideRibbon);
    ribbon->backstage()->addCommand(framSearch->acOptions);
    ribbon->backstage()->addCommand(acClose);
    root->addWidget(ribbon);
    root->addWidget(framSearch, 1);

    pmRecord = new QMenu(this);
    pmRecord->setObjectName(QStringLiteral("pmRecord"));
    pmRecord->addAction(acEdit);
    pmRecord->addAction(acPrint);
    acCopy = searchAction(this, "acCopy", tr("Copy"), tr("Copy"), "edit-copy");
    pmWeb = new QMenu(this);
    pmWeb->setObjectName(QStringLiteral("pmWeb"));
    pmWeb->addAction(acCopy);
    pmEngine = new QMenu(this);
    pmEngine->setObjectName(QStringLiteral("pmEngine"));
    QMenu* defaults = new QMenu(tr("Default Search Service"), pmEngine);
    const QString engines[2] = {tr("Google"), tr("Wikipedia")};
    // The loop index is also the engine number that is stored and broadcast: 0 is Google, 1 is
    // Wikipedia. Reordering the names would change the meaning of saved settings.
    for (int i = 0; i < 2; ++i) {
        acEngine[i] = pmEngine->addAction(engines[i]);
        connect(acEngine[i], &QAction::triggered, this, [this, i] {
            if (framSearch->ActivePageKind() == kSearchPageWeb)
                framSearch->ActiveWebPage()->framWebSearchTextBox->SetSearchEngine(static_cast<std::int16_t>(i));
        });
        acDefaultEngine[i] = defaults->addAction(engines[i]);
        acDefaultEngine[i]->setCheckable(true);
        connect(acDefaultEngine[i], &QAction::triggered, this, [this, i] {
            TPvJSearchManager().SetDefaultSearchEngine(static_cast<std::int16_t>(i));
            // Needed even when the engine was already the default: a click on a ticked checkable
            // action clears its tick, and this call sets it again.
            markDefaultEngine(i);
            // Tells the other search windows, which move their tick in event().
            PvJBroadcastFormMessage(MSG_BROADCAST_DEFAULT_SEARCH_SERVICE, 0, i);
        });
    }
    pmEngine->addMenu(defaults);
    markDefaultEngine(TPvJSearchManager().GetDefaultSearchEngine());

    connect(acEdit, &QAction::triggered, framSearch, &TframSearch::OpenSelectedRecords);
    // The button itself and "Print Selected" do the same; only "Print All" passes true.
    connect(acPrint, &QAction::triggered, this, [this] { print(false); });
    connect(acPrintSelected, &QAction::triggered, this, [this] { print(false); });
    connect(acPrintAll, &QAction::triggered, this, [this] { print(true); });
    connect(acCopy, &QAction::triggered, this, [this] {
        if (framSearch->ActivePageKind() == kSearchPageWeb)
            framSearch->ActiveWebPage()->CopySelection();
    });
    connect(acInfoBar, &QAction::triggered, framSearch->acShowHideInfoBar, &QAction::trigger);
    connect(acShowHideRibbon, &QAction::triggered, this, [this] { setRibbonMinimized(!ribbon->isMinimized()); });
    // The flag passed in is ignored; the tooltip repeats the current text of the frame's own
    // command.
    framSearch->OnInfoPaneChanged = [this](bool) { acInfoBar->setToolTip(framSearch->acShowHideInfoBar->text()); };
    framSearch->OnRecordPopup = [this](const QPoint& pos) { pmRecord->popup(pos); };
    framSearch->OnWebContextMenu = [this](const QPoint& pos) { pmWeb->popup(pos); };
    framSearch->OnEngineMenu = [this](const QPoint& pos) { pmEngine->popup(pos); };
    framSearch->OnSearchStarted = [this](const QString& keyword) {
        // A keyword of 20 characters is shown whole; one of 25 is cut to its first 20 plus three
        // dots.
        const QString shown = keyword.size() > kTitleKeywordLength ? keyword.left(kTitleKeywordLength) + QStringLiteral("...") : keyword;
        setWindowTitle(tr("\"%1\" Search Results").arg(shown));
    };
    framSearch->OnActivePageChanged = [this](int kind, int count) { activePageChanged(kind, count); };
    framSearch->OnOpenInNewWindow = [](const TPvJSearchInfoRec& criteria) { OpenSearchWithCriteria(criteria); };
    // The program's end stops a running search before the database goes.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { framSearch->CancelSearch(); });
    openWindows().append(this);
    // Comes after the callbacks and actions are in place, because restoring the layout changes the
    // info pane and relabels acShowHideRibbon.
    loadLayout();
    // Starts from the tips page with no rows, which disables edit, print and copy until the frame
    // reports a result.
    activePageChanged(kSearchPageTips, 0);
    InitThemeClient();
}

TfrmPvJSearch::~TfrmPvJSearch()
{
    // Saved here because the ribbon and the frame, as child widgets, still exist while this
    // destructor body runs.
    saveLayout();
    openWindows().removeAll(QPointer<TfrmPvJSearch>(this));
    // Also clears entries of windows that are already gone.
    openWindows().removeAll(QPointer<TfrmPvJSearch>());
}

TfrmPvJSearch* TfrmPvJSearch::OpenSearchWithCriteria(const TPvJSearchInfoRec& Criteria)
{
    auto* window = new TfrmPvJSearch;
    window->ShowSearch(Criteria);
    return window;
}

TfrmPvJSearch* TfrmPvJSearch::OpenSearchPage(int Module)
{
    auto* window = new TfrmPvJSearch;
    window->ShowSearchPage(Module);
    return window;
}

void TfrmPvJSearch::CloseAll()
{
    // Works on a copy, since a window destroyed during the loop removes itself from the shared
    // list. The null test then skips windows that went in the meantime.
    const QList<QPointer<TfrmPvJSearch>> windows = openWindows();
    for (const QPointer<TfrmPvJSearch>& w : windows)
        if (w) {
            w->framSearch->CancelSearch();
            w->CloseFromApplication();
        }
}

void TfrmPvJSearch::ShowSearch(const TPvJSearchInfoRec& Criteria)
{
    // The criteria are put in the form before the window appears, and the search starts only once
    // it is shown.
    framSearch->SetCriteria(Criteria);
    show();
    framSearch->RunSearch(Criteria);
}

void TfrmPvJSearch::ShowSearchPage(int Module)
{
    TPvJSearchInfoRec c;
    // Module 1 selects notes, 2 photos, and any other number entries. The form is only prepared;
    // no search starts.
    c.Modules = Module == 1 ? kSearchNotes : Module == 2 ? kSearchPhotos : kSearchEntries;
    framSearch->SetCriteria(c);
    show();
}

// The common test for closeEvent and reject. A close by the program cancels a running search and
// always succeeds; a user gets a message and the window stays open until the search ends.
bool TfrmPvJSearch::mayClose()
{
    if (ClosingByProgram()) {
        framSearch->CancelSearch();
        return true;
    }
    if (framSearch->Searching()) {
        ShowInfoMessage(tr("Searching..."), this);
        return false;
    }
    return true;
}

void TfrmPvJSearch::closeEvent(QCloseEvent* e)
{
    if (!mayClose()) {
        e->ignore();
        return;
    }
    framSearch->CancelSearch();
    TfrmTask::closeEvent(e);
}

void TfrmPvJSearch::reject()
{
    // Without this test, dismissing the window by reject() would get past the check for a running
    // search.
    if (mayClose())
        TfrmTask::reject();
}

// Editing needs a page of entries, notes or photos with at least one row, printing needs entries,
// and copying needs only the web page. Three notes, for example, enable "Edit Note" but leave
// printing off.
void TfrmPvJSearch::activePageChanged(int Kind, int Count)
{
    acEdit->setEnabled((Kind == kSearchPageEntries || Kind == kSearchPageNotes || Kind == kSearchPagePhotos) && Count > 0);
    acEdit->setToolTip(Kind == kSearchPageNotes ? tr("Edit Note") : Kind == kSearchPagePhotos ? tr("Edit Photo") : tr("Edit Entry"));
    const bool entries = Kind == kSearchPageEntries && Count > 0;
    for (QAction* a : {acPrint, acPrintSelected, acPrintAll})
        a->setEnabled(entries);
    acCopy->setEnabled(Kind == kSearchPageWeb);
}

void TfrmPvJSearch::print(bool All)
{
    if (framSearch->ActivePageKind() != kSearchPageEntries)
        return;
    // EntryRows takes the opposite flag: true asks for the selected rows only, so "Print All"
    // passes false.
    const TPvJArticleTitleInfoArray entries = framSearch->EntryRows(!All);
    if (entries.isEmpty())
        return;
    // A handler that has been set takes precedence over the article module; the message appears
    // only when neither is there.
    if (searchPrintHandler())
        searchPrintHandler()(entries, this);
    else if (dmArticleManagerUtils)
        dmArticleManagerUtils->PrintArticles(entries, false);
    else
        ShowErrorMessage(tr("Printing is not available."), this);
}

// Text, tooltip and icon name what the next click will do, not the present state.
void TfrmPvJSearch::setRibbonMinimized(bool Minimized)
{
    ribbon->setMinimized(Minimized);
    const QString text = Minimized ? tr("Maximize the Ribbon") : tr("Minimize the Ribbon");
    acShowHideRibbon->setText(text);
    acShowHideRibbon->setToolTip(text);
    pv::SetCommandIcon(acShowHideRibbon, Minimized ? QStringLiteral("go-down") : QStringLiteral("go-up"));
}

void TfrmPvJSearch::markDefaultEngine(int Engine)
{
    // Exactly one engine is ticked. Any value other than 1 counts as the first, so a stored 5
    // ticks Google.
    for (int i = 0; i < 2; ++i)
        acDefaultEngine[i]->setChecked(i == (Engine == 1 ? 1 : 0));
}

bool TfrmPvJSearch::event(QEvent* e)
{
    if (e->type() == TPvJFormMessageEvent::EventType()) {
        const auto* m = static_cast<TPvJFormMessageEvent*>(e);
        if (m->Msg == MSG_BROADCAST_DEFAULT_SEARCH_SERVICE)
            markDefaultEngine(static_cast<int>(m->LParam));
        // Form messages end here, including those with another Msg, so the base class does not see
        // them.
        return true;
    }
    return TfrmTask::event(e);
}

void TfrmPvJSearch::showEvent(QShowEvent* e)
{
    TfrmTask::showEvent(e);
    // With the info pane collapsed the keyword field is not visible, and the focus stays where the
    // base class left it.
    if (framSearch->InfoPaneShown())
        framSearch->edKeyword->setFocus();
}

void TfrmPvJSearch::loadLayout()
{
    const TPvQjNavBarExtraRec pane = PvQjLoadWindowLayout(*ribbon, kSearchRibbonFile, kSearchNavBarExtFile, 220);
    // The info pane borrows the navigation bar record: its width is stored as NavBarWidth, and
    // NavBarCollapsed is the opposite of shown.
    framSearch->SetPaneWidth(pane.NavBarWidth);
    framSearch->SetInfoPaneShown(!pane.NavBarCollapsed);
    // Passes the ribbon its own state, which leaves it as loaded but brings the text and icon of
    // acShowHideRibbon into line.
    setRibbonMinimized(ribbon->isMinimized());
}

// The counterpart of loadLayout. Both must use the same two file numbers and the same inverted
// flag, or the pane would come back in the wrong state.
void TfrmPvJSearch::saveLayout()
{
    TPvQjNavBarExtraRec pane;
    pane.NavBarCollapsed = !framSearch->InfoPaneShown();
    pane.NavBarWidth = framSearch->PaneWidth();
    PvQjSaveWindowLayout(*ribbon, kSearchRibbonFile, kSearchNavBarExtFile, pane);
}

