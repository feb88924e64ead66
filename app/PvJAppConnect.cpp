/*
 * Wires the program together at start-up by filling static callbacks, service structs and hosts of
 * lower modules with functions that reach higher ones, and empties them at the end.
 * PvJConnectSubsystems installs the hosts, registers the option pages, then runs the connect
 * functions of this and the sibling units. Callbacks that need a global module look it up when
 * they run, so they can be installed before it exists. Sharing is built around one set of
 * callbacks, parts of which are copied to several windows. PvJDisconnectSubsystems clears the
 * connections and takes the hosts away last.
 */
#include "app/PvJAppConnect.h"
#include "app/PvJAppPhotos.h"
#include "app/PvJAppOnlineStorage.h"

#include "app/PvJAppArticleCategories.h"
#include "app/PvJAppBlogAccounts.h"
#include "app/PvJAppMicroBlog.h"
#include "app/PvJAppBlogPosts.h"
#include "app/PvJAppPostComments.h"
#include "app/PvJAppBlogGroups.h"
#include "app/PvJAppPostBackup.h"
#include "app/PvJAppBlogCategories.h"

#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmArticle.h"
#include "article_library/dmArticleTag.h"
#include "blog_accounts/PvJCommunityAccountSetup.h"
#include "blog_accounts/PvJSNSAccountManager.h"
#include "article_library/dmMyArticle.h"
#include "article_library/framCalendarSettings.h"
#include "article_library/framMyArticle.h"
#include "article_library/frmPvJArticleBrowser.h"
#include "core/PvAmbrel.h"
#include "core/PvJAppHosts.h"
#include "core/PvJOptionPages.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/framDBOption.h"
#include "core/frmLoadDatabase.h"
#include "core/frmPvQjOptions.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/frmPvQjDialog.h"
#include "editor_window/PvJThreadPrint.h"
#include "editor/print/PvQjPrinterProvider.h"
#include "editor_window/framArticle.h"
#include "editor_window/framArticleEditorOptions.h"
#include "editor_window/framRecentArticle.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/frmPvJDlgFindReplace.h"
#include "editor_window/frmPvJDlgRequestPassword.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "main_window/PvJMainWindowHost.h"
#include "main_window/dmMainFunction.h"
#include "main_window/frmPvJMain.h"
#include "main_window/framPluginOptions.h"
#include "main_window/frmPvJWizardImportFile.h"
#include "notes/frmPvJNoteEditor.h"
#include "notes/frmPvJWizardInsertNote.h"
#include "photos/frmPvJPhotoEditor.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/framPictureUploadOptions.h"
#include "publishing/PvJBlogTaskController.h"
#include "publishing/dmArticleCategory.h"
#include "publishing/frmPvJDlgArticleModeNotForPost.h"
#include "publishing/frmPvJWizardUploadBlog.h"
#include "publishing/dmBlogListCategory.h"
#include "task_hub/dmQeTaskManager.h"

#include <QPointer>
#include <memory>
#include <stdexcept>

namespace {

// Passes print settings to the printer provider and readiness to the print thread. A readiness
// change that arrives while no print thread exists is dropped, not remembered.
class PrintHost final : public IPvJPrintHost {
public:
    void SetSettingsFile(const QString& appOptionsFile) override { TPvQjPrinterProvider::SetSettingsFile(appOptionsFile); }
    void SetReady(bool ready) override
    {
        if (PvJThreadPrint)
            PvJThreadPrint->Ready = ready;
    }
};

// Handed out by address, so it needs static lifetime. PvJDisconnectSubsystems sets that pointer
// back to null.
PrintHost g_printHost;

// The editor fonts live in the application options; without the controller a copy is read from the
// settings tree.
TPvQjFileDataUtilsAppOptions* appOptions(std::unique_ptr<TPvQjFileDataUtilsAppOptions>& own)
{
    // The live options win, so a change made through the result lands in the controller's own
    // object, and own stays empty.
    if (PvAmbrel && PvAmbrel->AppOptions())
        return PvAmbrel->AppOptions();
    // Null tells the caller that neither source is available; both font callbacks below test for
    // it.
    if (!PvQjFileStorage)
        return nullptr;
    // The caller's own keeps the copy alive, so the returned pointer is valid only as long as that
    // unique_ptr holds it.
    own = std::make_unique<TPvQjFileDataUtilsAppOptions>(PvQjFileStorage->FilePath(1));
    return own.get();
}

void registerOptionPages()
{
    // Load and Save get a plain QWidget and cast it, unchecked, to the frame class that Create
    // made. The three lambdas of a page must therefore name the same class. The result of Save
    // comes straight from the frame.
    TPvJOptionPageDef article;
    article.PageId = 2;
    article.Validates = true;
    article.Create = [](TfrmPvQjOptions&, QWidget* page) -> QWidget* { return new TframArticle(page); };
    article.Load = [](QWidget* frame) { static_cast<TframArticle*>(frame)->LoadOptions(); };
    article.Save = [](QWidget* frame) { return static_cast<TframArticle*>(frame)->SaveOptions(); };
    PvJRegisterOptionPage(std::move(article));
    // "Picture Upload": where pictures of a shared entry go when the blog keeps none.
    PvJRegisterOptionPage(TframPictureUploadOptions::OptionPage());

    TPvJOptionPageDef editor;
    editor.PageId = 4;
    editor.Validates = true;
    editor.Create = [](TfrmPvQjOptions& dialog, QWidget* page) -> QWidget* {
        auto* frame = new TframArticleEditorOptions(page);
        // The frame's callback holds the dialog weakly: if the dialog is already gone, the
        // QPointer is null and the request to focus another page is ignored.
        QPointer<TfrmPvQjOptions> owner(&dialog);
        frame->FocusPageCallback = [owner](int id) {
            if (owner)
                owner->FocusNodeById(id);
        };
        // The options are looked up anew on each read: the controller's object if there is one,
        // else a temporary copy that is freed when the lambda ends. The font is returned by value,
        // so it outlives that copy. Without any options the caller gets a default record.
        frame->ReadFont = [](int font) {
            std::unique_ptr<TPvQjFileDataUtilsAppOptions> own;
            TPvQjFileDataUtilsAppOptions* options = appOptions(own);
            if (!options)
                return TPvQjDefaultFontInfoRec{};
            // Font 0 is the article editor's and any other number the source editor's. WriteFont
            // below must keep the same numbering.
            return font == 0 ? options->GetArticleEditorFont() : options->GetSourceEditorFont();
        };
        frame->WriteFont = [](int font, const TPvQjDefaultFontInfoRec& info) {
            std::unique_ptr<TPvQjFileDataUtilsAppOptions> own;
            TPvQjFileDataUtilsAppOptions* options = appOptions(own);
            // With no options to write to, the new font is dropped without a message.
            if (!options)
                return;
            if (font == 0)
                options->SetArticleEditorFont(info);
            else
                options->SetSourceEditorFont(info);
        };
        return frame;
    };
    editor.Load = [](QWidget* frame) { static_cast<TframArticleEditorOptions*>(frame)->LoadOptions(); };
    editor.Save = [](QWidget* frame) { return static_cast<TframArticleEditorOptions*>(frame)->SaveOptions(); };
    PvJRegisterOptionPage(std::move(editor));

    // Unlike the article and editor pages, this one leaves Validates at its default, and its Save
    // answers true whatever SaveOptions did, so it never reports a refusal.
    TPvJOptionPageDef calendar;
    calendar.PageId = 15;
    calendar.Create = [](TfrmPvQjOptions&, QWidget* page) -> QWidget* { return new TframCalendarSettings(page); };
    calendar.Load = [](QWidget* frame) { static_cast<TframCalendarSettings*>(frame)->LoadOptions(); };
    calendar.Save = [](QWidget* frame) {
        static_cast<TframCalendarSettings*>(frame)->SaveOptions();
        return true;
    };
    PvJRegisterOptionPage(std::move(calendar));

    TframPluginOptions::RegisterOptionPage();
}

// Saved entries reach the lists; the article browser and its printing go through the article utilities.
void connectArticles()
{
    // Builds a list row from the saved entry. The numeric Draft and Locked become booleans, 0
    // giving false and any other value true, and the entry's save date and time become the row's
    // modified date and time. Without the article list nothing is passed on; the save itself is
    // not affected.
    TfrmPvJRichTextEditor::ArticleSavedHandler() = [](const TPvQjArticleInfoRec& info) {
        if (!dmArticle)
            return;
        TPvQjDBArticleRowRec row;
        row.ArticleId = info.ArticleId;
        row.ArticleType = info.ArticleType;
        row.Draft = info.Draft != 0;
        row.Locked = info.Locked != 0;
        row.Title = info.Title;
        row.ArticleDate = info.EntryDate;
        row.ArticleTime = info.EntryTime;
        row.ModifiedDate = info.SaveDate;
        row.ModifiedTime = info.SaveTime;
        row.CollectionId = info.CollectionInfo.Id;
        row.Mood = info.Mood;
        row.Weather = info.Weather;
        row.Temperature = info.Temperature;
        row.TemperatureUnit = info.TemperatureUnit;
        dmArticle->ArticleSaved(row);
    };
    // The text argument is ignored, and the order changes on the way: the browser takes the task
    // first, then the list and the entry's id.
    TdmArticleManagerUtils::SetArticleBrowserShower(
        [](const TPvJArticleTitleInfoArray& list, std::int32_t articleId, const QString&, const pv::IntfPtr<IPvQjArticleTaskUI>& task) {
            TfrmPvJArticleBrowser::ShowArticleBrowser(task, list, articleId);
        });
    // The mode is reduced to a flag for the wizard: 0 gives false, any other mode true.
    TdmArticleManagerUtils::SetImportWizardShower([](const pv::IntfPtr<IPvQjArticleTaskUI>& task, int mode) {
        TfrmPvJWizardImportFile::ShowImportWizard(task, mode != 0);
    });
    TfrmPvJArticleBrowser::SetPrintHandler([](const TPvJArticleTitleInfoArray& entries, QWidget*) {
        if (dmArticleManagerUtils)
            dmArticleManagerUtils->PrintArticles(entries, false);
    });
    // The browser finds with the editor's find dialog in its find-only form.
    TfrmPvJArticleBrowser::SetFindDialogFactory([](QWidget* owner, TfrmPvJArticleBrowser::FindHandler handler) -> QWidget* {
        auto* dialog = new TfrmPvJDlgFindReplace(owner, true);
        // The handler is captured by value, so it lives as long as the dialog's callback does. Of
        // the options just whole word and match case are passed on, and newSearch moves ahead of
        // them.
        dialog->OnFind = [handler](const QString& text, const TPvJFindReplaceOptionsRec& options, bool newSearch) {
            handler(text, newSearch, options.WholeWord, options.MatchCase);
        };
        return dialog;
    });
    // The source hands out a borrowed pointer: the article module keeps ownership, so the view
    // must not free it and has to cope with null when the module is missing.
    TframRecentArticle::SetSource([] { return dmArticle ? dmArticle->cdsMostRecentArticleUI.get() : nullptr; });
    TframArticle::OptionsSavedHandler() = [](int editor) { TfrmPvJMain::HiddenWindow().send(kMsgNewArticleCommands, editor, 0); };
}

// Empties each slot that connectArticles filled; a handler added there needs its own line here.
void disconnectArticles()
{
    TfrmPvJRichTextEditor::ArticleSavedHandler() = {};
    TdmArticleManagerUtils::SetArticleBrowserShower({});
    TdmArticleManagerUtils::SetImportWizardShower({});
    TfrmPvJArticleBrowser::SetPrintHandler({});
    TfrmPvJArticleBrowser::SetFindDialogFactory({});
    TframRecentArticle::SetSource({});
    TframArticle::OptionsSavedHandler() = {};
}

// A freshly added blog account reaches the lists that show what it brought.
void connectAccountHooks()
{
    // The same struct gets SaveCommunityVisibility from PvJConnectBlogGroups, so single fields are
    // set instead of assigning a whole struct, which would wipe what the other side has set.
    TPvLkAccountAddedHooks& hooks = TPvLkBlogListDataController::AccountAddedHooks();
    hooks.ReloadUploadTargets = [] {
        if (dmImageUploadMethod)
            dmImageUploadMethod->Refresh();
    };
    // The two category lists are reloaded independently: if one module is missing, the other is
    // still brought up to date.
    hooks.ReloadCategories = [] {
        if (dmBlogListCategory)
            dmBlogListCategory->LoadCategories();
        if (dmArticleCategory)
            dmArticleCategory->LoadCategories();
    };
    hooks.ReloadTags = [] {
        if (dmArticleTag)
            dmArticleTag->LoadTagTree();
    };
    hooks.RefreshWebAlbums = [] { TfrmPvJMain::HiddenWindow().send(kMsgWebAlbumChanged, 0, 0); };
    hooks.ShowAccount = [](int accountId) { TfrmPvJMain::HiddenWindow().send(kMsgBlogListChanged, accountId, 1); };
}

// What sharing from the editor needs. No publish controller can publish yet, so PublishArticle stays
// empty and the Share command says why.
// The blog-list targets of a share, named as the blog-list tree names them.
TPvJPublishTargetInfoArray shareTargets(const QList<std::int32_t>& ids)
{
    // Order and duplicates are kept: ids 3, 5, 3 give three targets in that order. Without the
    // article list the names are empty, but the ids still go through.
    TPvJPublishTargetInfoArray targets;
    for (const std::int32_t id : ids) {
        TPvJPublishTargetInfoRec target;
        target.TargetId = id;
        target.TargetName = dmMyArticle ? dmMyArticle->GetBlogListName(id) : QString();
        targets.append(target);
    }
    return targets;
}

// Share of one entry from a window. The page flag stays 0: an entry's format is no page mark, and a
// page keeps its kind through its post row.
bool publishOneEntry(QWidget* owner, std::int32_t articleId, const QString& title, bool publish, const QList<std::int32_t>& targetIds)
{
    // Thrown so that the reason reaches the caller as text. The browser's callback below catches
    // it and shows it, while the editor's lets it pass on.
    if (!PvJBlogTaskController)
        throw std::runtime_error("Publishing is not ready yet.");
    TPvJPublishTargetInfoArray targets = shareTargets(targetIds);
    TPvJPublishBlogListInfoArray infos;
    // The 0 is the page flag; the argument after it is the draft mode, 1 when publish is true and
    // 0 when it is false. infos goes in empty, and both arrays end with this call.
    return PvJBlogTaskController->PublishArticle(owner, articleId, title, 0, publish ? 1 : 0, targets, infos);
}

void connectSharing()
{
    // Callbacks are copied between the service structs below. A copy takes the callback as it is
    // at that moment, so each source must be set before the line that copies it, and a later
    // change to one struct does not reach the others.
    TPvJEditorShareServices& share = TfrmPvJRichTextEditor::ShareServices();
    // Any blog account lets the user share; without one, the community account does while the
    // community service is configured (without the service nobody could have one).
    share.CommunityAccountExists = [] {
        // The order of the tests matters. A community account known to the article list answers
        // true at once. With no hub or an empty service address the answer is true as well, so the
        // account is not asked for. Only then does the account manager decide, and a missing
        // manager means false.
        if (dmMyArticle && dmMyArticle->CommunityAccountExists())
            return true;
        if (!dmQeTaskManager || dmQeTaskManager->CommunityServiceAddress().isEmpty())
            return true;
        const TPvJSNSAccountManager* accounts = PvAmbrel ? PvAmbrel->CommunityAccounts() : nullptr;
        return accounts && accounts->HasAccount();
    };
    // The editor: draft mode 0 while its draft button is down, else 1 (also to one given blog list).
    share.PublishArticle = [](QWidget* owner, std::int32_t articleId, bool, const QList<std::int32_t>& targets, bool publish,
                              std::uint8_t, const QString& title) { return publishOneEntry(owner, articleId, title, publish, targets); };
    share.AskSetUpCommunityAccount = [](QWidget* owner) { AskSetUpCommunityAccount(owner); };
    // The article browser: the same account check; its Contact Us and Help are the program's.
    TPvJArticleBrowserServices& browser = TfrmPvJArticleBrowser::Services();
    browser.CommunityAccountExists = share.CommunityAccountExists;
    browser.AskSetUpCommunityAccount = share.AskSetUpCommunityAccount;
    // The browser names no blog list, so the target list is empty. The bool before publish is
    // ignored, and so is the result of publishing.
    browser.PublishArticle = [](QWidget* owner, std::int32_t articleId, const QString& title, bool, bool publish) {
        try {
            publishOneEntry(owner, articleId, title, publish, {});
        } catch (const std::exception& e) {
            // An std::exception ends here as a message over the browser, for example "Publishing
            // is not ready yet."; other exceptions pass on to the caller.
            ShowErrorMessage(QString::fromUtf8(e.what()), owner);
        }
    };
    // My Articles: several entries, locked ones through "Aritcles Locked", and deletion with the posts.
    TPvJMyArticleShareServices& library = TframMyArticle::ShareServices();
    library.CommunityAccountExists = share.CommunityAccountExists;
    library.AskSetUpCommunityAccount = share.AskSetUpCommunityAccount;
    // The caller's array is handed to the dialog without a copy, and the dialog itself lives just
    // for this one question.
    library.ConfirmLockedArticles = [](QWidget* owner, TPvLkArticleToPostArray& articles) {
        TfrmPvJDlgArticleModeNotForPost dialog(owner);
        return dialog.Execute(articles);
    };
    library.PublishArticles = [](QWidget* owner, const TPvLkArticleToPostArray& articles, std::uint8_t draftMode,
                                 const QList<std::int32_t>& targetIds) {
        // Publishing and deleting throw without a controller, whereas the task-list callbacks
        // below treat the same state as having no tasks.
        if (!PvJBlogTaskController)
            throw std::runtime_error("Publishing is not ready yet.");
        // The wizard gets a default primary blog and no blog-list infos; the targets are the part
        // that comes from the caller's selection.
        TPvJPrimaryBlogRec primary;
        TPvJPublishTargetInfoArray targets = shareTargets(targetIds);
        TPvJPublishBlogListInfoArray infos;
        return PvJBlogTaskController->ShowPublishWizard(owner, articles, draftMode, primary, targets, infos);
    };
    // The wizard's "Publish &Options..." and its picture-storage question open the Options dialog.
    TfrmPvJWizardUploadBlog::OptionsDialog() = [](QWidget* parent, int pageId, int pageFlag) {
        // The dialog lives on the stack, so it is destroyed as soon as ShowOptionsPage returns.
        TfrmPvQjOptions dialog(parent);
        dialog.ShowOptionsPage(pageId, pageFlag);
    };
    // A page counts as available only if it is registered and can be created. Id 15, the calendar
    // page registered above, gives true; an id that has no definition gives false.
    TfrmPvJWizardUploadBlog::OptionPageAvailable() = [](int pageId) {
        for (const TPvJOptionPageDef& def : PvJOptionPages())
            if (def.PageId == pageId && def.Create)
                return true;
        return false;
    };
    library.TaskListCount = [] {
        // Either the controller or its list may be missing; both cases count as 0 tasks.
        IPvLkTaskList* list = PvJBlogTaskController ? PvJBlogTaskController->GetTaskList() : nullptr;
        return list ? list->GetCount() : 0;
    };
    library.RemoveTaskOfPost = [](std::int32_t postPropertyId) {
        if (IPvLkTaskList* list = PvJBlogTaskController ? PvJBlogTaskController->GetTaskList() : nullptr)
            list->RemoveItemOfPost(postPropertyId);
    };
    library.DeleteArticlePosts = [](const TPvJArticleTitleInfoArray& articles) {
        if (!PvJBlogTaskController)
            throw std::runtime_error("Publishing is not ready yet.");
        PvJBlogTaskController->DeleteArticlePosts(articles);
    };
    // Triggers the program's own action, so the command has a single implementation. This callback
    // and Help are copied to the entry, note and photo editors further down and must be set before
    // that.
    browser.ContactUs = [] {
        if (dmMainFunction)
            dmMainFunction->acContactUs->trigger();
    };
    browser.Help = [] {
        if (dmMainFunction)
            dmMainFunction->acHelp->trigger();
    };
    share.ContactUs = browser.ContactUs;
    share.Help = browser.Help;
    // The entry editor's Note command picks notes with the notes' wizard.
    share.PickNotes = [](QWidget* owner, QStringList& texts) { return TfrmPvJWizardInsertNote::PickNoteTexts(owner, texts); };
    TPvJNoteEditorServices& noteEditor = TfrmPvJNoteEditor::Services();
    noteEditor.ContactUs = browser.ContactUs;
    noteEditor.Help = browser.Help;
    TPvJPhotoEditorServices& photoEditor = TfrmPvJPhotoEditor::Services();
    photoEditor.ContactUs = browser.ContactUs;
    photoEditor.Help = browser.Help;
    // Only the note editor gets this one, since it is set on its struct after the shared callbacks
    // were copied.
    noteEditor.RunMicroBlogAccountSetup = [] {
        if (dmMainFunction)
            dmMainFunction->RunMicroBlogAccountSetup();
    };
}

// The copies made in connectSharing are independent, so clearing one struct does not clear the
// others. Each struct and slot filled there has to be listed here.
void disconnectSharing()
{
    TfrmPvJRichTextEditor::ShareServices() = {};
    TfrmPvJNoteEditor::Services() = {};
    TfrmPvJPhotoEditor::Services() = {};
    TfrmPvJArticleBrowser::Services() = {};
    TframMyArticle::ShareServices() = {};
    TfrmPvJWizardUploadBlog::OptionsDialog() = {};
    TfrmPvJWizardUploadBlog::OptionPageAvailable() = {};
}

} // namespace

void PvJConnectSubsystems()
{
    PvJInstallMainWindowHost();
    PvJSetPrintHost(&g_printHost);
    // Clearing first means that connecting again starts from an empty set and does not register
    // the pages twice.
    PvJClearOptionPages();
    registerOptionPages();
    connectArticles();
    connectAccountHooks();
    connectSharing();
    PvJConnectBlogAccounts();
    PvJConnectArticleCategories();
    PvJConnectBlogPosts();
    PvJConnectPostComments();
    PvJConnectBlogGroups();
    PvJConnectPostBackup();
    PvJConnectBlogCategories();
    PvJConnectAppPhotos();
    PvJConnectOnlineStorage();
    TframDBOption::RequestPassword = [](QWidget* parent, const QString& current, QString& password) {
        QPointer<TfrmPvJDlgRequestPassword> dialog = new TfrmPvJDlgRequestPassword(parent);
        // The dialog is tested again after its modal run because it may have been destroyed
        // together with its parent. In that case, as after a cancel, the answer is false and
        // password stays as the caller passed it.
        if (dialog->Execute(false, current) != mrOk || !dialog)
            return false;
        dialog->GetPassword(password);
        return true;
    };
    TframDBOption::CheckMessage = [](std::uint8_t check) { return TfrmPvJDlgRequestPassword::CheckMessage(check); };
}

void PvJDisconnectSubsystems()
{
    disconnectArticles();
    disconnectSharing();
    PvJDisconnectBlogAccounts();
    PvJDisconnectArticleCategories();
    PvJDisconnectBlogPosts();
    PvJDisconnectPostComments();
    PvJDisconnectBlogGroups();
    PvJDisconnectPostBackup();
    PvJDisconnectBlogCategories();
    // Its connect function is not among the calls above, because it writes into module objects and
    // so has to run once they exist. Clearing works whether or not it ran.
    PvJDisconnectAppMicroBlog();
    PvJDisconnectOnlineStorage();
    PvJDisconnectAppPhotos();
    // Empties the fields that connectAccountHooks set; the blog groups have already cleared their
    // own field by now.
    TPvLkBlogListDataController::AccountAddedHooks() = {};
    TframDBOption::RequestPassword = {};
    TframDBOption::CheckMessage = {};
    PvJClearOptionPages();
    // The hosts were installed first and are taken away last, after the callbacks have been
    // cleared.
    PvJSetPrintHost(nullptr);
    PvJRemoveMainWindowHost();
}
