// The entry actions of the My Articles frame: their captions, enabled rules and what they run.
#include "article_library/framMyArticle.h"

#include "article_library/PvJBlogListActions.h"
#include "article_library/dmArticle.h"
#include "article_library/dmArticleStatusView.h"
#include "article_library/frmPvJDlgChangeCollection.h"
#include "article_library/frmPvJDlgDeleteArticleConfirmation.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor/dmTemplate.h"
#include "editor/frmPvJDlgSelectTemplate.h"
#include "platform/data/DataCursor.h"
#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <algorithm>
#include <stdexcept>
#include <QMenu>
#include <QItemSelectionModel>
#include <QTreeView>

namespace framMyArticleActionsLocal {

// The action becomes a direct child of the owner, which is what lets Actions() find it later, and
// the name doubles as its object name. Without a hint the tooltip is the caption minus its
// accelerator marks, so "&Date Modified" gives "Date Modified"; a hint is used unchanged.
QAction* makeAction(QObject* owner, const char* name, const QString& caption, const QString& hint = QString())
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
    return action;
}

// Runs an action's work; what it raises is shown, never passed into Qt.
template <class F>
void reportFrom(QWidget* owner, F&& work)
{
    // The catch covers exceptions derived from std::exception. Work that stops halfway keeps what
    // it has already done, since nothing is rolled back here.
    try {
        work();
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), owner);
    }
}

// Hands over the tooltip the action has at this moment, so the action must already have come
// through makeAction.
void waitsFor(QAction* action, const QString& reason)
{
    PvSetWaitingReason(action, action->toolTip(), reason);
}

// The blogs an entry is shared to, or on its way to: a post on the blog, a post state of a job
// (60 to 164), or the wish to publish.
QList<std::int32_t> sharedBlogLists(std::int64_t articleId)
{
    QList<std::int32_t> ids;
    // Without a database the result is an empty list, the same answer as for an entry that is
    // shared nowhere.
    if (!dmQessikDB || !dmQessikDB->DBTask())
        return ids;
    TPvQjExecResultRec result;
    const QList<TPvQjDBBlogPostRec> posts = dmQessikDB->DBTask()->BlogPost()->LoadPosts(articleId, result);
    // A failed load raises instead of returning an empty list, which would read as "not shared".
    // toStdString encodes as UTF-8 and reportFrom decodes with fromUtf8, so accented text in the
    // message survives the trip.
    if (result.Failed)
        throw std::runtime_error(result.Message.toStdString());
    // One of the three signs is enough. A post with a blank PostId and no wish to publish counts
    // at status 60 or 164 but not at 59 or 165. A PostId of spaces is treated as blank. A blog
    // with several matching posts is listed once, at the place of its first match.
    for (const TPvQjDBBlogPostRec& post : posts)
        if (!post.PostId.trimmed().isEmpty() || (post.PostStatus >= 60 && post.PostStatus <= 164) || post.WantPublish)
            if (!ids.contains(std::int32_t(post.BlogListId)))
                ids << std::int32_t(post.BlogListId);
    return ids;
}

} // namespace framMyArticleActionsLocal

namespace fmaActions = framMyArticleActionsLocal;

// Has to run before createMenus, which puts these pointers and those of BlogListActions into the
// menus. Inside, the order matters too: the actions come first, because the waiting reasons, the
// icon table and the connections below all read the member pointers as they are at that point.
void TframMyArticle::createActions()
{
    acBrowseArticle = fmaActions::makeAction(this, "acBrowseArticle", QStringLiteral("Browse"), QStringLiteral("Browse Entry"));
    acOpenArticles = fmaActions::makeAction(this, "acOpenArticles", QStringLiteral("Edit"), QStringLiteral("Edit Entry"));
    acDeleteArticle = fmaActions::makeAction(this, "acDeleteArticle", QStringLiteral("Delete"), QStringLiteral("Delete Entry"));
    acPublishBlog = fmaActions::makeAction(this, "acPublishBlog", QStringLiteral("Share"), QStringLiteral("Share A Jotara Entry"));
    acNewArticle = fmaActions::makeAction(this, "acNewArticle", QStringLiteral("New"), QStringLiteral("New Entry"));
    acNewArticleOnMenu = fmaActions::makeAction(this, "acNewArticleOnMenu", QStringLiteral("New"), QStringLiteral("New Entry"));
    acNewArticleRVEditor = fmaActions::makeAction(this, "acNewArticleRVEditor", QStringLiteral("Word Processor"), QStringLiteral("New Entry"));
    acNewArticleHTMLEditor = fmaActions::makeAction(this, "acNewArticleHTMLEditor", QStringLiteral("HTML Editor"), QStringLiteral("New Entry"));
    acNewWithTemplate = fmaActions::makeAction(this, "acNewWithTemplate", QStringLiteral("&Select Template..."), QStringLiteral("Select Template"));
    acLockArticle = fmaActions::makeAction(this, "acLockArticle", QStringLiteral("&Lock"), QStringLiteral("Lock entry to prevent from posting"));
    acUnlockArticle = fmaActions::makeAction(this, "acUnlockArticle", QStringLiteral("&Unlock"), QStringLiteral("Unlock entry to allow posting"));
    acToggleLockArticle = fmaActions::makeAction(this, "acToggleLockArticle", QStringLiteral("&Toggle Lock"), QStringLiteral("Toggle Lock"));
    acDraftArticle = fmaActions::makeAction(this, "acDraftArticle", QStringLiteral("&Set Draft"), QStringLiteral("Set Draft"));
    acUnDraftArticle = fmaActions::makeAction(this, "acUnDraftArticle", QStringLiteral("&Unset Draft"), QStringLiteral("Unset Draft"));
    acToggleDraftArticle = fmaActions::makeAction(this, "acToggleDraftArticle", QStringLiteral("T&oggle Draft"), QStringLiteral("Toggle Draft"));
    acChangeArticleCollection = fmaActions::makeAction(this, "acChangeArticleCollection", QStringLiteral("&Change Collection..."));
    acPrintAll = fmaActions::makeAction(this, "acPrintAll", QStringLiteral("Print All"));
    acPrintSelected = fmaActions::makeAction(this, "acPrintSelected", QStringLiteral("Print Selected"));
    acPrintDefault = fmaActions::makeAction(this, "acPrintDefault", QStringLiteral("Print"), QStringLiteral("Print Entry"));
    acDateViewShowPreview = fmaActions::makeAction(this, "acDateViewShowPreview", QStringLiteral("Show Preview"));
    acDateViewArticleClearSort = fmaActions::makeAction(this, "acDateViewArticleClearSort", QStringLiteral("C&lear Sort"), QStringLiteral("Clear Sort"));
    acCollectionViewClearSort = fmaActions::makeAction(this, "acCollectionViewClearSort", QStringLiteral("C&lear Sort"), QStringLiteral("Clear Sort"));
    acDateViewColumnCollection = fmaActions::makeAction(this, "acDateViewColumnCollection", QStringLiteral("&Collection"));
    acDateViewColumnDateModified = fmaActions::makeAction(this, "acDateViewColumnDateModified", QStringLiteral("&Date Modified"));
    acDateViewColumnTimeModified = fmaActions::makeAction(this, "acDateViewColumnTimeModified", QStringLiteral("&Time Modified"));
    acCollectionViewColumnArticleDate = fmaActions::makeAction(this, "acCollectionViewColumnArticleDate", QStringLiteral("&Article Date"));
    acCollectionViewColumnDateModified = fmaActions::makeAction(this, "acCollectionViewColumnDateModified", QStringLiteral("&Date Modified"));
    acCollectionViewColumnTimeModified = fmaActions::makeAction(this, "acCollectionViewColumnTimeModified", QStringLiteral("&Time Modified"));
    acFirstArticleRecord = fmaActions::makeAction(this, "acFirstArticleRecord", QStringLiteral("First"));
    acPreviousArticleRecord = fmaActions::makeAction(this, "acPreviousArticleRecord", QStringLiteral("Previous"));
    acNextArticleRecord = fmaActions::makeAction(this, "acNextArticleRecord", QStringLiteral("Next"));
    acLastArticleRecord = fmaActions::makeAction(this, "acLastArticleRecord", QStringLiteral("Last"));
    acShowHideBlogCalendar = fmaActions::makeAction(this, "acShowHideBlogCalendar", QStringLiteral("Blog Calendar"));
    acRemoveArticleCategory = fmaActions::makeAction(this, "acRemoveArticleCategory", QStringLiteral("&Delete Category"), QStringLiteral("Delete Category"));
    acOpenCategory = fmaActions::makeAction(this, "acOpenCategory", QStringLiteral("&Open Category"), QStringLiteral("Open Category"));

    // Sharing waits for the publishing wizard, categories for the category store.
    fmaActions::waitsFor(acRemoveArticleCategory, TPvJBlogListActions::kPublishingReason);
    fmaActions::waitsFor(acOpenCategory, TPvJBlogListActions::kPublishingReason);
    // The lists cannot be sorted by their headers, so there is no sort to clear.
    for (QAction* clearSort : {acDateViewArticleClearSort, acCollectionViewClearSort})
        fmaActions::waitsFor(clearSort, QStringLiteral("The list keeps its stored order: there is no sort to clear."));
    // The blog calendar has no view to show or hide.
    fmaActions::waitsFor(acShowHideBlogCalendar, QStringLiteral("The blog calendar is not available."));
    // Takes acPublishBlog, so that action has to exist by now. UpdateActions later passes this
    // object the kind of list and whether anything is selected.
    BlogListActions = new TPvJBlogListActions(this, acPublishBlog);
    BlogListActions->OpenArticle = [](std::int32_t id) {
        if (dmArticleManagerUtils)
            dmArticleManagerUtils->OpenArticle(id);
    };

    // The table copies the pointers when it is initialized, so an action created further down
    // would enter it with whatever its member held before.
    const struct {
        QAction* action;
        const char* icon;
    } icons[] = {{acBrowseArticle, "document-open"},       {acOpenArticles, "accessories-text-editor"},
                 {acDeleteArticle, "edit-delete"},         {acPublishBlog, "document-send"},
                 {acNewArticle, "document-new"},           {acNewArticleOnMenu, "document-new"},
                 {acNewArticleRVEditor, "document-new"},   {acNewArticleHTMLEditor, "text-html"},
                 {acNewWithTemplate, "document-new"},      {acLockArticle, "changes-prevent"},
                 {acUnlockArticle, "changes-allow"},       {acToggleLockArticle, "changes-prevent"},
                 {acDraftArticle, "text-x-generic-template"},        {acUnDraftArticle, "text-x-generic-template"},
                 {acToggleDraftArticle, "text-x-generic-template"},  {acChangeArticleCollection, "folder"},
                 {acPrintAll, "document-print"},           {acPrintSelected, "document-print"},
                 {acPrintDefault, "document-print"},       {acDateViewShowPreview, "text-x-preview"},
                 {acDateViewArticleClearSort, "edit-clear"}, {acCollectionViewClearSort, "edit-clear"},
                 {acFirstArticleRecord, "go-first"},       {acPreviousArticleRecord, "go-previous"},
                 {acNextArticleRecord, "go-next"},         {acLastArticleRecord, "go-last"},
                 {acShowHideBlogCalendar, "x-office-calendar"}, {acRemoveArticleCategory, "edit-delete"},
                 {acOpenCategory, "folder-open"}};
    for (const auto& i : icons)
        pv::SetCommandIcon(i.action, QString::fromLatin1(i.icon));

    // The list's own keys (Insert, Delete, Enter) run these; the menus show them.
    acNewArticle->setShortcut(QKeySequence(Qt::Key_Insert));
    acDeleteArticle->setShortcut(QKeySequence(QKeySequence::Delete));
    acOpenArticles->setShortcut(QKeySequence(Qt::Key_Return));
    // With the widget context a key works only while a widget carrying the action has the focus.
    // Delete or Return pressed in another field of the window therefore stays with that field.
    for (QAction* keyed : {acNewArticle, acDeleteArticle, acOpenArticles})
        keyed->setShortcutContext(Qt::WidgetShortcut);
    for (QAction* column : {acDateViewColumnCollection, acDateViewColumnDateModified, acDateViewColumnTimeModified,
                            acCollectionViewColumnArticleDate, acCollectionViewColumnDateModified, acCollectionViewColumnTimeModified}) {
        column->setCheckable(true);
        pv::SetCommandIcon(column, QStringLiteral("x-office-spreadsheet"));
        // Checked before toggled is connected, so setting the initial state does not call
        // applyColumnVisibility while the frame is still being set up.
        column->setChecked(true);
        connect(column, &QAction::toggled, this, [this] { applyColumnVisibility(); });
    }
    acDateViewShowPreview->setCheckable(true);
    connect(acDateViewShowPreview, &QAction::toggled, this, [this] { fmaActions::reportFrom(this, [this] { ApplyPreview(); }); });

    // This and the connections below share one pattern: the outer lambda is the slot and the inner
    // one is the work, so an exception from a database or editor call ends in a message box owned
    // by the frame.
    connect(acOpenArticles, &QAction::triggered, this, [this] { fmaActions::reportFrom(this, [this] { EditArticles(); }); });
    connect(acBrowseArticle, &QAction::triggered, this, [this] { fmaActions::reportFrom(this, [this] { BrowseArticles(0); }); });
    connect(acDeleteArticle, &QAction::triggered, this, [this] { fmaActions::reportFrom(this, [this] { DeleteArticles(); }); });
    // Share on the job queue is "Resume All", run by the task commands.
    connect(acPublishBlog, &QAction::triggered, this, [this] {
        if (DataKind != PvMyArticleData::Jobs)
            fmaActions::reportFrom(this, [this] { PublishArticles(); });
    });
    // Asks at each call instead of storing the answer, so a publishing service filled in after the
    // frame was built is noticed.
    BlogListActions->ShareAvailable = [] { return bool(ShareServices().PublishArticles); };
    connect(acChangeArticleCollection, &QAction::triggered, this, [this] { fmaActions::reportFrom(this, [this] { ChangeCollection(); }); });
    for (QAction* action : {acNewArticle, acNewArticleOnMenu, acNewArticleRVEditor, acNewArticleHTMLEditor})
        connect(action, &QAction::triggered, this, [this] { fmaActions::reportFrom(this, [this] { NewArticle(); }); });
    connect(acNewWithTemplate, &QAction::triggered, this, [this] {
        fmaActions::reportFrom(this, [this] {
            if (dmTemplate)
                dmTemplate->Refresh();
            (new TfrmPvJDlgSelectTemplate(this))->SetMode(false, true);
        });
    });
    connect(acPrintAll, &QAction::triggered, this, [this] { fmaActions::reportFrom(this, [this] { PrintArticles(true); }); });
    connect(acPrintSelected, &QAction::triggered, this, [this] { fmaActions::reportFrom(this, [this] { PrintArticles(false); }); });
    connect(acPrintDefault, &QAction::triggered, this, [this] { fmaActions::reportFrom(this, [this] { PrintArticles(false); }); });
    // The lambda keeps its own copy of the action pointer, because lockFamily tells the six
    // commands apart by comparing that pointer.
    for (QAction* action : {acLockArticle, acUnlockArticle, acToggleLockArticle, acDraftArticle, acUnDraftArticle, acToggleDraftArticle})
        connect(action, &QAction::triggered, this, [this, action] { fmaActions::reportFrom(this, [this, action] { lockFamily(action); }); });
    // Each lambda copies the current number: 0 first, 1 previous, 2 next, 3 last. The order of
    // this list must match the switch in NavigateRecord, or a button would move the wrong way.
    int direction = 0;
    for (QAction* action : {acFirstArticleRecord, acPreviousArticleRecord, acNextArticleRecord, acLastArticleRecord}) {
        connect(action, &QAction::triggered, this, [this, direction] { NavigateRecord(direction); });
        ++direction;
    }
}

// Relies on createActions having run, as it dereferences BlogListActions. Adding an action to a
// menu does not transfer ownership, so the frame stays the parent and one action can stand in
// several menus and show the same state in each.
void TframMyArticle::createMenus()
{
    pmenuArticleRecord = new QMenu(this);
    pmenuArticleRecord->setObjectName(QStringLiteral("pmenuArticleRecord"));
    pmenuArticleRecord->addActions({acOpenArticles, acBrowseArticle, acNewArticle});
    pmenuArticleRecord->addSeparator();
    pmenuArticleRecord->addActions({acDeleteArticle, acChangeArticleCollection});
    pmenuArticleRecord->addSeparator();
    pmenuArticleRecord->addActions({acLockArticle, acUnlockArticle, acToggleLockArticle, acDraftArticle, acUnDraftArticle, acToggleDraftArticle});
    pmenuArticleRecord->addSeparator();
    pmenuArticleRecord->addActions({acPublishBlog, acPrintSelected, acPrintAll});
    pmenuArticleRecord->addSeparator();
    pmenuArticleRecord->addAction(acDateViewShowPreview);

    pmenuBlogPostGrid = new QMenu(this);
    pmenuBlogPostGrid->setObjectName(QStringLiteral("pmenuBlogPostGrid"));
    pmenuBlogPostGrid->addActions({BlogListActions->acOpenBlog, BlogListActions->acBrowseBlog, BlogListActions->acCopyPostPermalink});
    pmenuBlogPostGrid->addSeparator();
    pmenuBlogPostGrid->addAction(BlogListActions->acDeleteBlog);

    createTaskCommands();

    // With this policy Qt sends the request as a signal instead of showing a menu itself, which
    // leaves showGridMenu to choose one for the list on display.
    cxgArticleList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxgArticleList, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) { showGridMenu(point); });
}

// The view is checked before the kind of data, so the day and entry lists get the entry menu
// whatever DataKind says. Null means the list has no menu; that is also the result for comments,
// where showComments sets the view to gvNone.
QMenu* TframMyArticle::GridMenu() const
{
    if (m_view == gvDayList || m_view == gvEntryList)
        return pmenuArticleRecord;
    if (DataKind == PvMyArticleData::Posts || DataKind == PvMyArticleData::Pages)
        return pmenuBlogPostGrid;
    return nullptr;
}

void TframMyArticle::showGridMenu(const QPoint& point)
{
    QMenu* menu = GridMenu();
    if (!menu)
        return;
    // The click may have changed the selection: the commands follow it.
    UpdateActions();
    // A scrolling view reports the click in viewport coordinates, so the viewport does the
    // mapping; mapping from the view itself would shift the menu by the height of the header.
    // popup returns at once and the chosen action runs later through its own signal.
    menu->popup(cxgArticleList->viewport()->mapToGlobal(point));
}

QList<QAction*> TframMyArticle::Actions() const
{
    // The empty name matches every object name. Searching direct children alone leaves out the
    // actions that menus own themselves, such as their separators.
    return findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
}

// Derives the enabled states from DataKind and the selection, so it has to run again whenever
// either changes; showGridMenu, lockFamily and FilterComments call it for that reason.
void TframMyArticle::UpdateActions()
{
    using namespace PvMyArticleData;
    const bool selected = GetSelectedCount() > 0;
    const bool entries = IsEntryList(DataKind);
    // False for the kinds whose rows are not taken as entries or posts to open. Jobs is not in
    // this list, which is why the lines below exclude it separately.
    const bool notPostKinds = !(DataKind == CategoryBranch || DataKind == StatusRoot || DataKind == TagRoot || DataKind == BlogSummary
                                || DataKind == Outbox || DataKind == Comments || DataKind == Months || DataKind == Account);
    acOpenArticles->setEnabled(selected && notPostKinds && DataKind != Jobs);
    acBrowseArticle->setEnabled(DataKind != Jobs && selected && notPostKinds);
    // Stricter than editing and browsing: with a row selected in Posts, those two are enabled
    // while this one is off.
    acDeleteArticle->setEnabled(selected && notPostKinds && DataKind != Jobs && DataKind != Posts);
    for (QAction* action : {acLockArticle, acUnlockArticle, acToggleLockArticle, acDraftArticle, acUnDraftArticle, acToggleDraftArticle})
        action->setEnabled(selected && entries);
    // Only entry lists hold entry ids to move.
    acChangeArticleCollection->setEnabled(DataKind == Day || DataKind == Month || DataKind == Category || DataKind == Status || DataKind == Tag);
    acPrintSelected->setEnabled(DataKind != Jobs && HasSelectedArticles());
    acPrintDefault->setEnabled(selected && (DataKind == Day || DataKind == Month || DataKind == Tag || DataKind == Posts || DataKind == Pages));
    BlogListActions->UpdateState(DataKind, selected, true);
    updateTaskActions();
    // Called last, so a listener that copies the states to its own buttons reads the finished
    // ones.
    if (OnActionsUpdated)
        OnActionsUpdated();
}

// Opens each selected entry in turn. In lists that do not hold entries it returns without a
// message, so it can be called for any kind of data.
void TframMyArticle::EditArticles()
{
    if (DataKind == PvMyArticleData::BlogSummary || !IsEntryList(DataKind))
        return;
    pv::HourglassCursor hourglass;
    for (int i = 0; i < GetSelectedCount(); ++i)
        if (dmArticleManagerUtils)
            dmArticleManagerUtils->OpenArticle(std::int32_t(GetSelectedArticleId(i)));
}

// In mode 0 with fewer than two rows selected, the whole list goes to the browser, starting at the
// selected entry. With 40 entries and one selected, 40 titles are passed and first is that entry's
// id. With three selected, or in any other mode, only the selected titles go and first stays 0.
void TframMyArticle::BrowseArticles(int Mode)
{
    if (DataKind == PvMyArticleData::BlogSummary || !dmArticleManagerUtils)
        return;
    pv::HourglassCursor hourglass;
    TPvJArticleTitleInfoArray titles;
    std::int32_t first = 0;
    if (Mode == 0 && GetSelectedCount() < 2) {
        GetAllTitleInfo(titles);
        first = std::int32_t(GetSelectedArticleId(0));
    } else {
        GetSelectedTitleInfo(titles);
    }
    if (titles.isEmpty())
        return;
    TPvJBrowseArticleArray list;
    for (const TPvJArticleTitleInfoRec& title : titles)
        list.append({title, false});
    dmArticleManagerUtils->ShowArticleBrowser(list, first, QString());
}

// Asks first, then splits the selection into entries that can be deleted at once and entries with
// posts on a blog. The titles are kept in the DeletedArticles member, so they are still there when
// OnArticlesDeleted is called.
void TframMyArticle::DeleteArticles()
{
    if (!IsEntryList(DataKind) || !dmArticle)
        return;
    pv::HourglassCursor hourglass;
    // The destructor reports on every way out from here on: an empty selection, a cancelled
    // dialog, a finished deletion or an exception. Locals are destroyed in reverse order, so the
    // dialog is gone by then while the hourglass is still up. OnArticlesDeleted must not throw,
    // since an exception leaving a destructor ends the program.
    struct Notify {
        TframMyArticle* f;
        ~Notify()
        {
            if (f->OnArticlesDeleted)
                f->OnArticlesDeleted();
        }
    } notify{this};
    GetSelectedTitleInfo(DeletedArticles);
    if (DeletedArticles.isEmpty())
        return;
    const QString message = DeletedArticles.size() == 1
                                ? QStringLiteral("Do you want to delete \"%1\"?").arg(DeletedArticles.first().Title)
                                : QStringLiteral("Are you sure you want to delete these %1 entries?").arg(DeletedArticles.size());
    TfrmPvJDlgDeleteArticleConfirmation dialog(this);
    // Only a result of 6 goes on; any other way of closing the dialog leaves the entries
    // untouched.
    if (dialog.Execute(message) != 6)
        return;
    // Here the whole selection goes to dmArticle at once, shared entries included, and the service
    // that removes posts is not called.
    if (dialog.IsLocalOnly()) {
        dmArticle->DeleteArticles(DeletedArticles);
        return;
    }
    // The posts leave their blogs first; the hub deletes the entries once they are gone.
    TPvJArticleTitleInfoArray local;
    TPvJArticleTitleInfoArray shared;
    QStringList kept;
    for (const TPvJArticleTitleInfoRec& title : DeletedArticles) {
        // Both conditions must hold for an entry to count as local. One whose LastShared is
        // -70000.0 but whose PublishState is not 0 goes to the shared group, so an entry with
        // publishing under way is not deleted on the spot.
        if (title.LastShared == -70000.0 && title.PublishState == 0)
            local << title;
        else
            shared << title;
    }
    const TPvJMyArticleShareServices& services = ShareServices();
    // Once handed to the service, the shared entries are cleared from the list, so they do not
    // appear in the message below. Without the service they stay: of three selected entries with
    // one shared, two are deleted and the third is named to the user.
    if (!shared.isEmpty() && services.DeleteArticlePosts) {
        services.DeleteArticlePosts(shared);
        shared.clear();
    }
    for (const TPvJArticleTitleInfoRec& title : shared)
        kept << title.Title;
    if (!local.isEmpty())
        dmArticle->DeleteArticles(local);
    if (!kept.isEmpty())
        ShowInfoMessage(QStringLiteral("The entries below have shared posts and were not deleted; deleting shared posts is not "
                                       "available yet: \r\n\r\n%1")
                            .arg(kept.join(QStringLiteral("\r\n"))),
                        this);
}

// One set of services for all frames, created empty at the first call and returned by reference so
// it can be filled from elsewhere. Its members may be unset, so callers test each one before
// calling it.
TPvJMyArticleShareServices& TframMyArticle::ShareServices()
{
    static TPvJMyArticleShareServices services;
    return services;
}

// Runs its checks from the general to the particular: service, account, selection, locks. Each
// failed check returns false before the service is called; otherwise the result is the service's
// own answer.
bool TframMyArticle::PublishArticles()
{
    const TPvJMyArticleShareServices& services = ShareServices();
    if (!services.PublishArticles) {
        ShowInfoMessage(TPvJBlogListActions::kPublishingReason, this);
        return false;
    }
    // The account check is itself optional: if no such function is set, publishing goes on without
    // it.
    if (services.CommunityAccountExists && !services.CommunityAccountExists()) {
        if (services.AskSetUpCommunityAccount)
            services.AskSetUpCommunityAccount(this);
        return false;
    }
    TPvJArticleTitleInfoArray titles;
    GetSelectedTitleInfo(titles);
    if (titles.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please select at least one entry to post."), this);
        return false;
    }
    // Cleared only after the checks on service, account and selection have passed, so stopping at
    // one of those leaves the earlier list alone. Declining the locked entries further down comes
    // after the clearing.
    if (dmArticle)
        dmArticle->ClearArticlesToPublish();
    TPvLkArticleToPostArray articles;
    bool locked = false;
    for (const TPvJArticleTitleInfoRec& title : titles) {
        TPvLkArticleToPostRec article;
        article.ArticleId = title.ArticleId;
        // The format is no page mark: a page keeps its kind through its post row.
        article.IsPage = 0;
        article.Title = title.Title;
        article.Draft = title.Draft ? 1 : 0;
        article.Locked = title.Locked ? 1 : 0;
        locked = locked || title.Locked;
        articles << article;
    }
    // Stays empty for several entries, as their blogs may differ. For a single entry it holds the
    // blogs it is already tied to. The lookup can raise, which ends publishing before the service
    // is called.
    QList<std::int32_t> targets;
    if (articles.size() == 1 && IsEntryList(DataKind))
        targets = fmaActions::sharedBlogLists(articles.first().ArticleId);
    // One locked entry is enough to ask. Without a confirmation function the answer counts as no,
    // so locked entries are not sent unasked; only a result of 1 continues.
    if (locked) {
        if (!services.ConfirmLockedArticles || services.ConfirmLockedArticles(this, articles) != 1)
            return false;
    }
    // The box of the wizard: the one entry's own state, or grayed while the entries differ.
    const bool anyDraft = std::any_of(articles.cbegin(), articles.cend(), [](const TPvLkArticleToPostRec& a) { return a.Draft != 0; });
    const bool allDraft = std::all_of(articles.cbegin(), articles.cend(), [](const TPvLkArticleToPostRec& a) { return a.Draft != 0; });
    // 0 when all entries are drafts, 2 when some are, 1 when none is: two drafts among three
    // entries give 2. The list cannot be empty here, which matters because all_of is true for an
    // empty range and would give 0.
    const std::uint8_t draftMode = allDraft ? 0 : anyDraft ? 2 : 1;
    return services.PublishArticles(this, articles, draftMode, targets);
}

// Checks the action's enabled state instead of repeating the list of kinds, so it depends on
// UpdateActions having run for the list now shown.
void TframMyArticle::ChangeCollection()
{
    if (!dmArticle || !acChangeArticleCollection->isEnabled())
        return;
    // The ids are collected before the dialog opens and before any row is edited, so a selection
    // that changes meanwhile cannot alter which entries are moved.
    QList<std::int64_t> ids;
    for (int i = 0; i < GetSelectedCount(); ++i)
        ids << GetSelectedArticleId(i);
    const std::int64_t current =
        dmArticle->cdsArticleCategory->isEmpty() ? 0 : dmArticle->cdsArticleCategory->asInteger(QStringLiteral("PQZJAG_ID"));
    TfrmPvJDlgChangeCollection dialog(this);
    if (dialog.Execute(current) != 1)
        return;
    const std::int64_t chosen = dialog.CollectionId();
    pv::HourglassCursor hourglass;
    pv::DataCursor& rows = *dmArticle->cdsArticleClone;
    // Each entry is moved first and its listed row edited afterwards. An id not found among the
    // rows is still moved; only the row update is skipped. An exception ends the loop, so later
    // entries are not moved and the focus stays where it was.
    for (std::int64_t id : ids) {
        dmArticle->MoveArticleToCollection(chosen, id);
        // The listed row follows, so its collection column tells the truth.
        if (rows.locate(QStringLiteral("PQZJAR_ID"), pv::DataValue(qint64(id)))) {
            rows.edit();
            rows.setValue(QStringLiteral("PQZJAR_PQZJAG_ID"), qint64(chosen));
            rows.post();
        }
    }
    dmArticle->FocusCollection(chosen);
}

// The list on display decides where the new entry goes. A category list uses the collection of the
// current category row; if there is no such row, the plain NewArticle is used, as for the
// remaining kinds.
void TframMyArticle::NewArticle()
{
    if (!dmArticleManagerUtils)
        return;
    if (DataKind == PvMyArticleData::Day) {
        dmArticleManagerUtils->NewArticleOnDate(-70000.0);
    } else if (DataKind == PvMyArticleData::Category && dmArticle && !dmArticle->cdsArticleCategory->isEmpty()) {
        dmArticleManagerUtils->NewArticleInCollection(std::int32_t(dmArticle->cdsArticleCategory->asInteger(QStringLiteral("PQZJAG_ID"))));
    } else {
        dmArticleManagerUtils->NewArticle();
    }
}

// Works on the titles of the whole list or of the selection. An empty result prints nothing and
// shows no message.
void TframMyArticle::PrintArticles(bool All)
{
    if (DataKind == PvMyArticleData::BlogSummary || !dmArticleManagerUtils)
        return;
    TPvJArticleTitleInfoArray titles;
    if (All)
        GetAllTitleInfo(titles);
    else
        GetSelectedTitleInfo(titles);
    if (!titles.isEmpty())
        dmArticleManagerUtils->PrintArticles(titles, false);
}

// Serves all six lock and draft commands; the action pointer picks the call for each selected
// entry.
void TframMyArticle::lockFamily(QAction* action)
{
    if (!IsEntryList(DataKind) || !dmArticle)
        return;
    pv::HourglassCursor hourglass;
    // These flags describe the node whose list is shown, and they go only to the calls that can
    // take a mark away: unlocking, unsetting a draft and the two toggles. Setting a lock or a
    // draft mark needs none of them.
    const bool lockedShown = (NodeKind == 5 && SubKind == 5) || (NodeKind == 7 && SubKind == 4);
    const bool draftShown = (NodeKind == 5 && SubKind == 4) || (NodeKind == 7 && SubKind == 3);
    // Differs from draftShown for node kind 5: it asks the status view which type has the focus
    // instead of reading SubKind. For node kind 7 the two are the same.
    const bool draftToggleShown =
        (NodeKind == 5 && dmArticleStatusView && dmArticleStatusView->GetFocusedStatusType() == 4) || (NodeKind == 7 && SubKind == 3);
    // Collected before the first change, because the calls below receive the row cursor and may
    // move or alter rows while the loop runs.
    QList<std::int64_t> ids;
    for (int i = 0; i < GetSelectedCount(); ++i)
        ids << GetSelectedArticleId(i);
    pv::DataCursor& rows = *dmArticle->cdsArticleClone;
    for (std::int64_t id : ids) {
        if (action == acLockArticle)
            dmArticle->LockArticle(rows, id);
        else if (action == acUnlockArticle)
            dmArticle->UnlockArticle(rows, id, lockedShown);
        else if (action == acToggleLockArticle)
            dmArticle->ToggleLock(rows, id, lockedShown);
        else if (action == acDraftArticle)
            dmArticle->MarkDraft(rows, id);
        else if (action == acUnDraftArticle)
            dmArticle->UnmarkDraft(rows, id, draftShown);
        else if (action == acToggleDraftArticle)
            dmArticle->ToggleDraft(rows, id, draftToggleShown);
    }
    UpdateActions();
}

// Applies to the day list only and does nothing when it is empty, so the clamping below has at
// least one row to land on.
void TframMyArticle::NavigateRecord(int Direction)
{
    if (ShownView() != gvDayList || GetRecordCount() == 0)
        return;
    const QModelIndex current = cxgArticleList->currentIndex();
    // No current row counts as row 0, so Next then goes to the second row. The moves stop at the
    // ends: with 10 rows, Next on row 9 stays on 9 and Previous on row 0 stays on 0.
    int row = current.isValid() ? current.row() : 0;
    switch (Direction) {
    case 0: row = 0; break;
    case 1: row = qMax(0, row - 1); break;
    case 2: row = qMin(GetRecordCount() - 1, row + 1); break;
    default: row = GetRecordCount() - 1; break;
    }
    // Moves the current row and the selection together; without the selection flags the earlier
    // rows would stay selected.
    cxgArticleList->selectionModel()->setCurrentIndex(cxgArticleList->model()->index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Must follow the selection change, since GetSelectedArticleId(0) reads the new selection. It
    // brings the cdsArticle cursor to the same entry.
    if (dmArticle)
        dmArticle->cdsArticle->locate(QStringLiteral("PQZJAR_ID"), pv::DataValue(qint64(GetSelectedArticleId(0))));
}
