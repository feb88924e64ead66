// The commands of the main window that belong to My Articles: the page's ribbon groups bound to the
// frame's actions, "acPrint", the backstage's "New" page and its "My Recent Entries" list.
#include "main_window/frmPvJMain.h"

#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/dmArticle.h"
#include "article_library/framMyArticle.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "platform/data/DataCursor.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandIcons.h"
#include "main_window/dmMainFunction.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a command that is visible but switched off, with the reason for it. The owner becomes the
// QObject parent and deletes the action. Disabling comes last, after the tool tip is set, so the
// hint cannot overwrite anything that step does to the action.
QAction* waitingCommand(QObject* owner, const char* name, const QString& caption, const QString& hint, const char* icon,
                        const QString& reason)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    pv::SetCommandIcon(action, QString::fromLatin1(icon));
    PvJDisableWaitingCommand(action, reason);
    return action;
}

// A "New" item of the backstage under its module's name; it follows its command.
void addNewPageItem(QVBoxLayout* layout, const QString& module, const QString& caption, QAction* action, pv::CommandBar* bar)
{
    // The parent for the label and the button is taken from the layout, so the layout must already
    // be installed on a widget.
    auto* header = new QLabel(module, layout->parentWidget());
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);
    auto* item = new QPushButton(action->icon(), caption, layout->parentWidget());
    // The object name is built from the caption, so "Entry" gives lblNewEntry.
    // CreateArticleCommands finds the button by exactly that name.
    item->setObjectName(QStringLiteral("lblNew") + caption);
    item->setFlat(true);
    // Copies the enabled state and both tips on each change of the command. Icon and caption are
    // taken once at creation, so a later setText or a new icon on the action does not reach the
    // button.
    const auto follow = [item, action] {
        item->setEnabled(action->isEnabled());
        item->setToolTip(action->toolTip());
        item->setStatusTip(action->statusTip());
    };
    // The changed signal reports only later changes, so the current state is copied once by hand.
    follow();
    // The button is the context object of this connection, which therefore ends when the button is
    // deleted. The action and the bar are plain pointers and must live as long as the button can
    // be clicked.
    QObject::connect(action, &QAction::changed, item, follow);
    // The backstage closes first because trigger() runs directly connected handlers before it
    // returns; a dialog opened by the command would otherwise appear while the backstage is still
    // showing.
    QObject::connect(item, &QPushButton::clicked, item, [bar, action] {
        bar->hideBackstage();
        action->trigger();
    });
    layout->addWidget(item, 0, Qt::AlignLeft);
}

} // namespace

// Fills three ribbon groups supplied by the caller. The event group goes on to
// CreateOrganizerCommands; the photo and web album commands are made here, belong to the window
// and share one reason for being off.
void TfrmPvJMain::CreateWaitingModuleCommands(pv::CommandBarGroup* events, pv::CommandBarGroup* photos, pv::CommandBarGroup* webAlbum)
{
    const QString photoReason = tr("Photos come with the photo module.");
    CreateOrganizerCommands(events);
    acEditPhoto = waitingCommand(this, "acEditPhoto", QStringLiteral("Edit"), QStringLiteral("Edit Photo"), "document-edit", photoReason);
    acDeletePhoto = waitingCommand(this, "acDeletePhoto", QStringLiteral("Delete"), QStringLiteral("Delete Photo"), "edit-delete", photoReason);
    photos->addSmallButton(acEditPhoto);
    photos->addSmallButton(acDeletePhoto);
    acBrowseWebPhoto = waitingCommand(this, "acBrowseWebPhoto", QStringLiteral("Browse"), QStringLiteral("Browse Photo"), "web-browser", photoReason);
    acDeleteWebPhoto = waitingCommand(this, "acDeleteWebPhoto", QStringLiteral("Delete"), QStringLiteral("Delete Photo"), "edit-delete", photoReason);
    acSharePhoto = waitingCommand(this, "acSharePhoto", QStringLiteral("Share"), QStringLiteral("Share A Photo"), "document-send", photoReason);
    acWebAlbumAccount = waitingCommand(this, "acWebAlbumAccount", QStringLiteral("Account"), QStringLiteral("Web Album Account"), "system-users", photoReason);
    webAlbum->addLargeButton(acSharePhoto);
    // The order in this list is the order of the small buttons after the large Share button.
    for (QAction* action : {acBrowseWebPhoto, acDeleteWebPhoto, acWebAlbumAccount})
        webAlbum->addSmallButton(action);
}

// Builds the backstage panes. The ribbon bar and the four "New" commands must exist before this
// call, because addNewPageItem reads their icon and state straight away.
void TfrmPvJMain::CreateArticleCommands()
{
    // The text is only a placeholder; UpdatePrintCommand gives the command its caption, tip and
    // state once the organizer or article module is active.
    acPrint = new QAction(QStringLiteral("acPrint"), this);
    acPrint->setObjectName(QStringLiteral("acPrint"));
    // The "New" page of the backstage and the recent entries, refilled whenever "File" opens.
    pnlNewPage = new QWidget(this);
    pnlNewPage->setObjectName(QStringLiteral("pnlNewPage"));
    // Constructing the layout with the panel installs it there, which is what lets addNewPageItem
    // find its parent widget.
    auto* newLayout = new QVBoxLayout(pnlNewPage);
    // The modules in their order: My Organizer, My Jotara, My Microblog, My Album.
    addNewPageItem(newLayout, QStringLiteral("My Organizer"), QStringLiteral("Event"), acNewEvent, dxribMain);
    addNewPageItem(newLayout, QStringLiteral("My Jotara"), QStringLiteral("Entry"), acNewArticle, dxribMain);
    // Depends on the caption "Entry" in the call above. With another caption findChild would
    // return null and the renaming below would fail.
    lblNewArticle1 = pnlNewPage->findChild<QPushButton*>(QStringLiteral("lblNewEntry"));
    lblNewArticle1->setObjectName(QStringLiteral("lblNewArticle1"));
    addNewPageItem(newLayout, QStringLiteral("My Microblog"), QStringLiteral("Note"), acNewNote, dxribMain);
    addNewPageItem(newLayout, QStringLiteral("My Album"), QStringLiteral("Photo"), acNewPhoto, dxribMain);
    newLayout->addStretch(1);
    dxribMain->backstage()->addPane(QStringLiteral("New"), pnlNewPage);

    auto* recentPane = new QWidget(this);
    auto* recentLayout = new QVBoxLayout(recentPane);
    recentLayout->addWidget(new QLabel(QStringLiteral("My Recent Entries"), recentPane));
    lstRecentEntries = new QListWidget(recentPane);
    lstRecentEntries->setObjectName(QStringLiteral("lstRecentEntries"));
    recentLayout->addWidget(lstRecentEntries, 1);
    dxribMain->backstage()->addPane(QStringLiteral("My Recent Entries"), recentPane);
    connect(lstRecentEntries, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The id is copied out before the backstage closes, so nothing afterwards depends on the
        // list item still existing.
        const std::int32_t id = item->data(Qt::UserRole).toInt();
        dxribMain->hideBackstage();
        // Qt does not support exceptions leaving a slot, so a failed opening ends here as a
        // message. An id of 0, which toInt also returns for missing data, opens nothing.
        try {
            if (dmArticleManagerUtils && id != 0)
                dmArticleManagerUtils->OpenArticle(id);
        } catch (const std::exception& e) {
            ShowErrorMessage(QString::fromUtf8(e.what()), this);
        }
    });
    // The list is read at the moment of the click and is not kept up to date while the backstage
    // stays open.
    connect(dxribMain->fileButton(), &QToolButton::clicked, this, [this] { FillRecentEntries(); });
}

void TfrmPvJMain::FillRecentEntries()
{
    // Cleared before the data check, so without dmArticle the list is empty rather than out of
    // date. The list owns its items, and clear() deletes them.
    lstRecentEntries->clear();
    if (!dmArticle)
        return;
    pv::DataCursor& recent = *dmArticle->cdsMostRecentArticleUI;
    // The field positions are looked up once and reused for each row.
    const int idField = recent.fieldIndex(QStringLiteral("PQZJAR_ID"));
    const int titleField = recent.fieldIndex(QStringLiteral("PQZJAR_ARTICLE_TITLE"));
    for (int i = 0; i < recent.recordCount(); ++i) {
        // Passing the list as parent also appends the item, so the entries keep the cursor's
        // order.
        auto* item = new QListWidgetItem(recent.valueAt(i, titleField).toString(), lstRecentEntries);
        // The handler for itemActivated reads the id back from this role, so both places must use
        // the same one.
        item->setData(Qt::UserRole, recent.valueAt(i, idField).toInt());
    }
}

// Must run after CreateArticleCommands, which sets lblNewArticle1.
void TfrmPvJMain::SetupNewArticleCommands()
{
    // One way to a new entry, the word processor's: "New" on the ribbon, "New Entry" in menus.
    acNewArticle->setText(QStringLiteral("New Entry"));
    // Without its own icon text an action derives one from its text, and the ribbon would then
    // show the longer caption.
    acNewArticle->setIconText(QStringLiteral("New"));
    acNewArticle->setToolTip(QStringLiteral("New Entry"));
    // The backstage button copies only state and tips from its command, so its caption has to be
    // set separately.
    lblNewArticle1->setText(QStringLiteral("Entry"));
}

// Sets up one shared print command for the active module. For a module other than the two below it
// keeps the caption and state it had last. The null check allows calls before
// CreateArticleCommands has run.
void TfrmPvJMain::UpdatePrintCommand()
{
    if (!acPrint)
        return;
    if (ActiveModule == kModuleOrganizer) {
        acPrint->setText(QStringLiteral("Print"));
        acPrint->setToolTip(QStringLiteral("Print Calendar"));
        acPrint->setEnabled(true);
    } else if (ActiveModule == kModuleArticle) {
        acPrint->setText(QStringLiteral("Print"));
        acPrint->setToolTip(QStringLiteral("Print Selected"));
        // Printing entries needs a selection, so this result goes stale when the selection
        // changes; the frame's OnActionsUpdated brings it up to date. Without the frame the
        // command is off.
        acPrint->setEnabled(framMyArticle && framMyArticle->HasSelectedArticles());
    }
}

// Puts the frame's own actions on the ribbon tab, so button and frame share one state. The frame
// and the views must exist already, as must acPrint, which gets its icon at the end.
void TfrmPvJMain::BindArticleCommands()
{
    TframMyArticle* f = framMyArticle;
    // A plain assignment that replaces any earlier callback; CreateCommentCommands later wraps
    // this one instead of replacing it.
    f->OnActionsUpdated = [this] { UpdatePrintCommand(); };
    f->acPrintSelected->setText(QStringLiteral("Print Selected"));
    f->acPrintSelected->setToolTip(QStringLiteral("Print Selected"));
    f->acPrintAll->setToolTip(QStringLiteral("Print All"));
    pv::CommandBarGroup* create = dxribtMyBlog->addGroup(QStringLiteral("New"));
    for (QAction* action : {f->acNewArticleRVEditor, f->acNewArticleHTMLEditor, f->acNewWithTemplate})
        create->addSmallButton(action);
    pv::CommandBarGroup* entries = dxribtMyBlog->addGroup(QStringLiteral("Edit"));
    for (QAction* action : {f->acOpenArticles, f->acBrowseArticle, f->acDeleteArticle})
        entries->addLargeButton(action);
    entries->addSmallButton(f->acChangeArticleCollection);
    pv::CommandBarGroup* status = dxribtMyBlog->addGroup(QStringLiteral("Status"));
    for (QAction* action : {f->acLockArticle, f->acUnlockArticle, f->acToggleLockArticle, f->acDraftArticle, f->acUnDraftArticle,
                            f->acToggleDraftArticle})
        status->addSmallButton(action);
    pv::CommandBarGroup* print = dxribtMyBlog->addGroup(QStringLiteral("Print"));
    print->addSmallButton(f->acPrintSelected);
    print->addSmallButton(f->acPrintAll);
    // Posts and jobs: the commands whose lists come later stay visible, off, with their reason.
    dxbWebJotara = dxribtMyBlog->addGroup(QStringLiteral("Web Jotara"));
    acBrowsePost = new QAction(QStringLiteral("Browse"), this);
    acBrowsePost->setObjectName(QStringLiteral("acBrowsePost"));
    acBrowsePost->setToolTip(QStringLiteral("Browse Jotara Post"));
    acDeletePost = new QAction(QStringLiteral("Delete"), this);
    acDeletePost->setObjectName(QStringLiteral("acDeletePost"));
    acDeletePost->setToolTip(QStringLiteral("Delete Jotara Post"));
    acCancelTask = new QAction(QStringLiteral("Cancel Task"), this);
    acCancelTask->setObjectName(QStringLiteral("acCancelTask"));
    acCancelRunningTask = new QAction(QStringLiteral("Cancel All Running Task"), this);
    acCancelRunningTask->setObjectName(QStringLiteral("acCancelRunningTask"));
    // The two entries belong to this menu and are kept in no member. They are separate from
    // acCancelTask, the button that carries the menu, and so are switched off separately.
    auto* cancelMenu = new QMenu(this);
    for (const char* caption : {"Cancel All Task", "Cancel Selected Task"})
        PvJDisableWaitingCommand(cancelMenu->addAction(QString::fromLatin1(caption)), tr("The task list comes with the task hub."));
    for (QAction* action : {acBrowsePost, acDeletePost})
        PvJDisableWaitingCommand(action, tr("Posts of Web Jotara come with publishing."));
    for (QAction* action : {acCancelTask, acCancelRunningTask})
        PvJDisableWaitingCommand(action, tr("The task list comes with the task hub."));
    // Small buttons, so the tab keeps to the window's width.
    dxbWebJotara->addLargeButton(f->acPublishBlog);
    dxbWebJotara->addSmallButton(acBrowsePost);
    dxbWebJotara->addSmallButton(acDeletePost);
    dxbWebJotara->addDropDownButton(acCancelTask, cancelMenu, false);
    dxbWebJotara->addSmallButton(acCancelRunningTask);
    // These four actions belong to dmMainFunction. Without it the group simply ends after the task
    // commands.
    if (dmMainFunction) {
        dxbWebJotara->addSmallButton(dmMainFunction->acNewBlogAccount);
        dxbWebJotara->addSmallButton(dmMainFunction->acWebJotaraAccountSetup);
        dxbWebJotara->addSmallButton(dmMainFunction->acBlogListProfileSetup);
        dxbWebJotara->addSmallButton(dmMainFunction->acImportBlog);
    }
    // The group appears only if the module created a tag view. The buttons show the view's own
    // actions, including the tool tips set in CreateArticlePage.
    if (TPvQjArticleTagViewController* tags = TagView()) {
        pv::CommandBarGroup* tagGroup = dxribtMyBlog->addGroup(QStringLiteral("Tag"));
        tagGroup->addSmallButton(tags->acNewTag);
        tagGroup->addSmallButton(tags->acDeleteTag);
    }
    // The column choices sit in one drop-down so the tab keeps to the window's width.
    pv::CommandBarGroup* view = dxribtMyBlog->addGroup(QStringLiteral("View"));
    auto* columns = new QMenu(this);
    // Adding an existing action to a menu does not transfer ownership; the column actions stay
    // with their owner and only the menu belongs to the window.
    for (QAction* action : {f->acDateViewColumnCollection, f->acDateViewColumnDateModified, f->acDateViewColumnTimeModified,
                            f->acCollectionViewColumnArticleDate, f->acCollectionViewColumnDateModified, f->acCollectionViewColumnTimeModified})
        columns->addAction(action);
    auto* acColumns = new QAction(QStringLiteral("Columns"), this);
    acColumns->setObjectName(QStringLiteral("acArticleColumns"));
    view->addDropDownButton(acColumns, columns, false);
    // "Jotara" (the application set-up) closes the tab, as on every module tab.
    for (pv::CommandBarGroup* group : dxribtMyBlog->groups())
        if (group->caption() == QLatin1String("Jotara"))
            dxribtMyBlog->moveGroupToEnd(group);
    // The table copies the pointers as they are now, so each action in it must have been created
    // by this point: the post and task actions above, acPrint in CreateArticleCommands.
    const std::pair<QAction*, const char*> pictures[] = {
        {f->acNewArticleRVEditor, "document-new"},   {f->acNewArticleHTMLEditor, "text-html"},
        {f->acNewWithTemplate, "x-office-document"}, {f->acOpenArticles, "accessories-text-editor"},
        {f->acBrowseArticle, "document-print-preview"}, {f->acDeleteArticle, "edit-delete"},
        {f->acChangeArticleCollection, "folder"},    {f->acLockArticle, "changes-prevent"},
        {f->acUnlockArticle, "changes-allow"},       {f->acToggleLockArticle, "emblem-readonly"},
        {f->acDraftArticle, "emblem-documents"},        {f->acUnDraftArticle, "emblem-default"},
        {f->acToggleDraftArticle, "document-revert"}, {f->acPrintSelected, "document-print"},
        {f->acPrintAll, "document-print"},           {f->acPublishBlog, "document-send"},
        {acColumns, "document-properties"},                    {acBrowsePost, "web-browser"},
        {acDeletePost, "edit-delete"},               {acCancelTask, "process-stop"},
        {acCancelRunningTask, "media-playback-stop"}, {acPrint, "document-print"},
    };
    for (const auto& [action, name] : pictures)
        pv::SetCommandIcon(action, QString::fromLatin1(name));
    // Kept out of the table because the tag view, and with it these two actions, may be absent.
    if (TPvQjArticleTagViewController* tags = TagView()) {
        pv::SetCommandIcon(tags->acNewTag, QStringLiteral("list-add"));
        pv::SetCommandIcon(tags->acDeleteTag, QStringLiteral("list-remove"));
    }
    // Gives the print command a correct state at once, without waiting for the frame's first
    // OnActionsUpdated.
    UpdatePrintCommand();
}

// Shows or hides the blog feature in three places together: the navigation page, the ribbon group
// and the frame's publish command. The ribbon group is made in BindArticleCommands, so a call
// before that has no effect and must be repeated later.
void TfrmPvJMain::ShowWebJotaraGroup(bool visible)
{
    if (!dxbWebJotara)
        return;
    // Hidden while active, the "Entry" group takes over first.
    if (!visible && dxnbMyArticleNav->currentIndex() == 1)
        dxnbMyArticleNav->setCurrentIndex(0);
    // The page is disabled rather than removed, so the group positions 0 and 1 used elsewhere stay
    // valid.
    dxnbMyArticleNav->setItemEnabled(1, visible);
    dxbWebJotara->setVisible(visible);
    if (framMyArticle)
        framMyArticle->acPublishBlog->setVisible(visible);
}
