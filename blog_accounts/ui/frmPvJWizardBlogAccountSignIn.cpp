// The add path after the publishing interface was found: web authorisation, the blog lists received
// and the saving of the account, blog templates, the first back-up, the blog-list page and the
// file-upload storage pages.
#include "blog_accounts/ui/frmPvJWizardBlogAccount.h"
#include "blog_accounts/ui/frmPvJWizardBlogAccountPages.h"

#include "article_library/dmArticle.h"
#include "article_library/dmMyArticle.h"
#include "blog_accounts/PvJSNSAccountManager.h"
#include "core/PvJSystemUtils.h"
#include "blog_accounts/frmPvJOAuthWebLogin.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/Exception.h"
#include "publishing/dmBlogTemplate.h"
#include "core/ui/PvSkinController.h"
#include "publishing/framSelectBlogListTree.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>

namespace wizsignin {

const QString kVerifying = QStringLiteral("Verifying %1 account...");
const QString kServiceName = QStringLiteral("Velmoor");
const QString kDownloadFailed = QStringLiteral(
    "Jotara is unable to download the blogs from your blog account. Please make sure that you have already set up at least "
    "one blog under your current blog account, or verify if your account information is entered correctly.");
const QString kAuthorization = QStringLiteral(
    "Jotara needs your authorization in order to publish or manage posts in your blog account below: "
    "<br><br><b>%1</b><br><br>Authorizing Jotara is a very simple process which takes place in your web browser (which "
    "would be launched automatically in the next step). You have to sign in to your account, and authorize Jotara the "
    "right of accessing your account. When you're done, return to Jotara to complete the account setup.");

// Pictures and templates the services sent are read whole only up to these sizes.
constexpr qint64 kMaxPictureBytes = 8 * 1024 * 1024;
constexpr qint64 kMaxTemplateBytes = 16 * 1024 * 1024;

// Tests the size before reading, then asks for one byte more than the cap, so a file that grew
// after the test is still noticed. With a cap of 10, a file grown to 12 yields 11 bytes and the
// result is false. An empty file counts as read and gives true.
bool readCapped(const QString& fileName, qint64 cap, QByteArray& bytes)
{
    // Cleared before any return, so a buffer reused for a second file cannot keep the first file's
    // data when the second is refused.
    bytes.clear();
    if (fileName.isEmpty())
        return false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly) || f.size() > cap)
        return false;
    bytes = f.read(cap + 1);
    return bytes.size() <= cap;
}

// Error code 4 is handled by ProcessBlogLists before it comes here. A code without its own text
// falls to the default, where only sign-in kind 2 blames the user name and password; the other
// kinds get the general download text.
QString blogListError(std::uint8_t code, std::uint8_t signInKind)
{
    switch (code) {
    case 53:
        return QStringLiteral("Jotara is not able to establish a connection, please check your firewall settings.");
    case 95:
        return QStringLiteral("The server has responded with an invalid reply.");
    case 111:
        return QStringLiteral("Jotara is unable to connect to your blog server. Your server may be inaccessible, or you may "
                              "have entered an invalid remote publishing URL.");
    case 136:
        return QStringLiteral("Captcha authetication failed.");
    case 139:
        return QStringLiteral("Your Blogger account email is not verified yet, please sign in your Blogger account using web "
                              "browser and verify your registered email.");
    case 141:
        return QStringLiteral("Captcha authetication aborted.");
    case 144:
        return QStringLiteral("You have not agreed to Picasa's usage terms yet, please sign in your Picasa web account and "
                              "check out the usage terms. Upon agreeing to the usage terms, you may continue with current set "
                              "up process.\n\r\n\rDo you want to retry now?");
    default:
        return signInKind == 2 ? QStringLiteral("Account validation failed. Please verify your username and password.")
                               : kDownloadFailed;
    }
}

// Moves the blog-list tree into a page's holder.
void placeTree(QWidget* tree, QWidget* holder)
{
    // The blog-list page and the storage page share one tree, so it moves between their holders.
    // When it already sits in the wanted holder nothing is done, which avoids adding it to the
    // layout twice.
    if (!tree || !holder || tree->parentWidget() == holder)
        return;
    tree->setParent(holder);
    if (QLayout* layout = holder->layout())
        layout->addWidget(tree);
    // Qt hides a widget when its parent is set, so without this the moved tree would stay
    // invisible.
    tree->show();
}

} // namespace wizsignin
using namespace wizsignin;

// ---------------------------------------------------------------- web authorisation

void TfrmPvJWizardBlogAccount::ShowAuthorizationPage()
{
    // the account name is the user's text: shown, never read as markup
    lblAuthorization->setText(kAuthorization.arg(edtAccountName->text().toHtmlEscaped()));
    showStep(pgAuthorization, true, 1, 2, nullptr);
}

// Starts web authorisation from a clean state: a token pair or verifier left from an earlier
// attempt must not reach RequestToken. DoWebAuthComplete stores the new pair.
void TfrmPvJWizardBlogAccount::PrepareWebLogin()
{
    Token.clear();
    TokenSecret.clear();
    Verifier.clear();
    EnableButtons(false, false, true);
    TaskKind = tkPrepareLogin;
    TaskState = tsRunning;
    TaskId = dmQeTaskManager->PrepareLogin(HostId);
}

// Second half of the authorisation: exchanges the pair kept by DoWebAuthComplete, plus the
// verifier if the dialog gave one, for the final pair that DoGetTokenComplete stores. On the
// browser path Verifier is still empty from PrepareWebLogin.
void TfrmPvJWizardBlogAccount::RequestToken()
{
    SetStatus(QStringLiteral("Retrieving authentication token..."), false);
    ShowProgress(false);
    TaskKind = tkLogin;
    TaskState = tsRunning;
    TaskId = dmQeTaskManager->Login(HostId, Token, TokenSecret, Verifier);
}

void TfrmPvJWizardBlogAccount::DoWebAuthComplete(const TPvJQeTaskBlogAccountWebAuthCompleteInfoRec& reply)
{
    // Status kind 0 is success, 2 is an abort and other values are failures. Either way out leads
    // back to the authorisation page, from which the user can start again. The token and template
    // replies read the kind the same way.
    if (reply.Status.Kind != 0) {
        TaskState = reply.Status.Kind == 2 ? tsAborted : tsFailed;
        ShowTaskError(reply.Status);
        ShowAuthorizationPage();
        return;
    }
    TaskState = tsSucceeded;
    // Kept before either path goes on, because RequestToken sends this pair whether the verifier
    // comes from the dialog or the user returns from the browser.
    Token = reply.Token;
    TokenSecret = reply.TokenSecret;
    // A blank address means there is nothing to show in a dialog here, so the wizard waits on its
    // own page until the user presses Next.
    if (reply.AuthorizeUrl.trimmed().isEmpty()) {
        // the browser has the page: Next asks for the token
        showStep(pgBrowserLaunched, true, 1, 2, nullptr);
        return;
    }
    TfrmPvJOAuthWebLogin dialog(this);
    QString verifier;
    // A confirmed dialog with a blank verifier is treated like a cancelled one: both fall through
    // to the authorisation page and no token is requested.
    if (dialog.Execute(HostId, 0, reply.AuthorizeUrl, verifier) && !verifier.trimmed().isEmpty()) {
        Verifier = verifier.trimmed();
        RequestToken();
        return;
    }
    ShowAuthorizationPage();
}

void TfrmPvJWizardBlogAccount::DoGetTokenComplete(const TPvJQeTaskBlogAccountGetTokenCompleteInfoRec& reply)
{
    if (reply.Status.Kind != 0) {
        TaskState = reply.Status.Kind == 2 ? tsAborted : tsFailed;
        ShowTaskError(reply.Status);
        ShowAuthorizationPage();
        return;
    }
    TaskState = tsSucceeded;
    SetStatus(QStringLiteral("Authentication token successfully retrieved."), false);
    Token = reply.Token;
    TokenSecret = reply.TokenSecret;
    // Loading is raised while code, not the user, fills the fields. The earlier value is put back
    // instead of false, so an outer step that had raised it keeps its hold.
    const bool was = Loading;
    Loading = true;
    edtUserName->setText(reply.UserName);
    // The account now works by token. SaveAccount copies this field into the record, so a password
    // typed earlier would otherwise be saved along with the token.
    edtPassword->clear();
    Loading = was;
    // An account being edited goes straight to SaveConfiguration. The duplicate test below is for
    // new ones only, since an existing account would match itself.
    if (!IsNew) {
        SaveConfiguration();
        return;
    }
    // The user name is known only from this reply, so the duplicate test for this host can't come
    // earlier on this path.
    if (IsAccountAlreadySetUp(HostId, reply.UserName)) {
        ShowAccountDetails(false);
        return;
    }
    StartSignIn(0);
}

// ---------------------------------------------------------------- blog lists and saving

void TfrmPvJWizardBlogAccount::DoGetBlogListsComplete(const TPvJCommunityBlogListCompleteRec& reply)
{
    // an answer to a request this run no longer waits for
    if (reply.TaskId != TaskId || TaskState != tsRunning)
        return;
    // The posted call captures nothing but the wizard, so the answer must be in the member before
    // it runs. SaveAccount later reads the blogs, pictures and user name from the same member.
    BlogListReply = reply;
    PostTaskEvent([this] { ProcessBlogLists(); });
}

// Decides by SignInKind what the received lists are for. Kind 0 saves the account here and goes on
// to the storage or preview page; other kinds go to ProcessConfigureBlogLists. An empty list is an
// error for kinds 0, 1 and 2, but accepted above 2.
void TfrmPvJWizardBlogAccount::ProcessBlogLists()
{
    const bool was = Loading;
    Loading = true;
    // Puts Loading back on each of the many returns below, and also if a call throws. Loading
    // therefore stays raised while messages are shown and pages change.
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{Loading, was};

    if (BlogListReply.Failed) {
        // Code 4 is an abort: no message appears and the page stays as it is.
        if (BlogListReply.ErrorCode == 4) {
            TaskState = tsAborted;
            return;
        }
        TaskState = tsFailed;
        ShowErrorMessage(blogListError(BlogListReply.ErrorCode, SignInKind), this);
        // Up to kind 2 the user can correct the account details, so that page comes back. Higher
        // kinds carry on in ProcessConfigureBlogLists even after a failure.
        if (SignInKind <= 2)
            ShowAccountDetails(true);
        else
            ProcessConfigureBlogLists();
        return;
    }
    if (SignInKind != 0) {
        if (SignInKind <= 2 && BlogListReply.Blogs.empty()) {
            TaskState = tsFailed;
            ShowErrorMessage(kDownloadFailed, this);
            ShowAccountDetails(true);
            return;
        }
        TaskState = tsSucceeded;
        ProcessConfigureBlogLists();
        return;
    }
    if (BlogListReply.Blogs.empty()) {
        TaskState = tsFailed;
        ShowErrorMessage(kDownloadFailed, this);
        ShowAccountDetails(true);
        return;
    }
    TaskState = tsSucceeded;
    SetStatus(kVerifying.arg(kServiceName), false);
    // SaveError is empty when there was no blog to save, and holds a text when the save itself was
    // refused; hence the test before the message.
    if (!SaveAccount(false)) {
        // a refused save says why; nothing was kept
        if (!SaveError.isEmpty())
            ShowErrorMessage(SaveError, this);
        TaskState = tsFailed;
        ShowAccountDetails(true);
        return;
    }
    AccountSaved = true;
    if (framTree) {
        // The tree is reloaded first and then filtered by AccountId, which SaveAccount has just
        // set to the new account's id.
        framTree->RefreshData();
        framTree->FilterByAccount(AccountId);
    }
    LoadAccountBlogLists();
    // If every blog already has storage, the storage pages are skipped and the preview page comes
    // next with Back disabled. Otherwise the user passes the storage pages and Back on the preview
    // page is enabled.
    StorageBackEnabled = !EveryBlogGotStorage;
    if (EveryBlogGotStorage)
        ShowPreviewPage();
    else
        ShowStorageIntroPage();
}

// Fills the account record, adds one entry for each received blog and hands both to
// dmCreateBlogAccount. Only after that succeeds are the id, the controller and the listener
// updated. For a community account the record is not built here: AccountInfo must already be
// filled by the caller.
bool TfrmPvJWizardBlogAccount::SaveAccount(bool community)
{
    SaveError.clear();
    EveryBlogGotStorage = false;
    if (!community) {
        TPvQjBlogAccountInfoRec a;
        a.Present = true;
        a.Id = AccountId;
        a.Name = edtAccountName->text().trimmed();
        a.UserName = edtUserName->text().trimmed();
        // A blank field is filled from the reply before the digest is taken, so the hash belongs
        // to the name that is actually saved.
        if (a.UserName.isEmpty())
            a.UserName = BlogListReply.UserName;
        TPvJSystemUtils().GetDigest(a.UserName, a.UserNameHash);
        a.Password = edtPassword->text();
        a.Token = Token;
        a.TokenSecret = TokenSecret;
        a.HostId = HostId;
        a.HostCapabilities = dmQeTaskManager->GetHostCapabilities(HostId);
        a.Enabled = 1;
        a.BlogHomePage = edtBlogUrl->text().trimmed();
        a.AccountPictureFile = BlogListReply.AvatarFile;
        a.AlertPictureFile = BlogListReply.PhotoFile;
        const pv::IntfPtr<IPvLkGraphics> graphics = dmQeTaskManager->Graphics();
        QByteArray bytes;
        // Without a graphics object, or with a file that is absent or over the cap, the picture
        // field just stays empty; a picture never stops the save.
        if (graphics && readCapped(a.AccountPictureFile, kMaxPictureBytes, bytes)) {
            // The buffer works directly on bytes, so the conversion changes that array. The second
            // picture can share it because readCapped clears and refills it.
            QBuffer stream(&bytes);
            stream.open(QIODevice::ReadWrite);
            try {
                graphics->MakeIcon16(&stream);
                if (!stream.data().isEmpty())
                    a.AccountPicture = stream.data();
            } catch (const pv::Exception&) {
                // a picture the service sent that cannot be read leaves the account without one
            }
        }
        if (graphics && readCapped(a.AlertPictureFile, kMaxPictureBytes, bytes)) {
            QBuffer stream(&bytes);
            stream.open(QIODevice::ReadWrite);
            try {
                // The same handling as for the icon above, but scaled with 50 by 50 as the size. A
                // picture that cannot be converted is dropped here too.
                graphics->ResizeImageStream(50, 50, &stream, 2, false);
                if (!stream.data().isEmpty())
                    a.AlertPicture = stream.data();
            } catch (const pv::Exception&) {
            }
        }
        AccountInfo = a;
    }

    TPvJAddAccountBlogListInfoArray blogs;
    for (const TPvLkCommunityBlogRec& b : BlogListReply.Blogs) {
        TPvJAddAccountBlogListInfoRec r;
        r.Blog = b;
        r.DateTime = -70000.0;
        blogs.push_back(r);
    }
    // Returns with SaveError still empty, which a caller can tell apart from a refused save.
    if (blogs.empty())
        return false;

    bool hasCategoriesOrLabels = false, hasTags = false, everyBlogGotStorage = false;
    TPvLkBlogAccountCompleteInfoRec complete;
    QString error;
    // The first argument is true for an account without an id. Once a save has set AccountId, a
    // further save from this wizard passes false.
    if (!dmCreateBlogAccount->SaveAccount(AccountId == 0, AccountInfo, blogs, hasCategoriesOrLabels, hasTags, everyBlogGotStorage,
                                          complete, error)) {
        // A refusal without a reason gets a general text, so the user is not sent back to the
        // details page without a message.
        SaveError = error.isEmpty() ? QStringLiteral("The blog account could not be saved.") : error;
        return false;
    }
    EveryBlogGotStorage = everyBlogGotStorage;
    // The record returned by the save replaces the one built above.
    AccountInfo = complete.Account;
    // the community account's manager holds it from now on and plans its notices
    if (TPvJSNSAccountManager* accounts = CommunityAccounts(); community && accounts)
        accounts->LoadAccount(true);
    // The wizard's own controller comes first, then the master controller, and without either the
    // step is skipped. LoadAccountBlogLists must choose in the same order, or it would look for
    // the account in a controller that was not given it.
    if (TPvLkBlogListDataController* controller = AccountController ? AccountController
                                                                     : (dmMyArticle ? &dmMyArticle->MasterController() : nullptr))
        controller->AddCompleteAccount(complete);
    AccountId = complete.Account.Id;
    dmQeTaskManager->SetLastAddedBlogAccountId(AccountId);
    // Called last, so a listener finds AccountId set and the controller already holding the
    // account.
    if (OnAccountSaved)
        OnAccountSaved();
    return true;
}

void TfrmPvJWizardBlogAccount::LoadAccountBlogLists()
{
    // Emptied first, so without a controller the list ends up empty instead of showing another
    // account's blogs. DoImportSectionBegin looks up blog names here.
    AccountBlogLists.clear();
    TPvLkBlogListDataController* controller = AccountController ? AccountController
                                                                 : (dmMyArticle ? &dmMyArticle->MasterController() : nullptr);
    if (controller)
        controller->GetBlogListsOfAccount(AccountId, AccountBlogLists);
}

// ---------------------------------------------------------------- templates

void TfrmPvJWizardBlogAccount::DownloadNextTemplate()
{
    // One step of a loop that runs through the replies: DoGetTemplateComplete raises the index and
    // calls this again. With two blogs queued the index goes 0, 1, 2, and at 2 the queue is
    // finished. An empty queue finishes at once.
    if (TemplateIndex < 0 || TemplateIndex >= int(TemplateQueue.size())) {
        TemplatesDone(true);
        return;
    }
    const TPvLkAccountBlogListInfoRec& blog = TemplateQueue[std::size_t(TemplateIndex)];
    SetStatus(QStringLiteral("Downloading template from \"%1\".").arg(blog.Name), false);
    TaskKind = tkTemplate;
    TaskState = tsRunning;
    const QString folder = dmBlogTemplate ? dmBlogTemplate->GetTemplateFolder(blog.Id) : QString();
    TaskId = dmQeTaskManager->GetBlogTemplate(blog.Id, folder);
}

// The flag tells whether the queue ran to its end, not whether each template arrived: a single
// failure is skipped, and only an abort passes false.
void TfrmPvJWizardBlogAccount::TemplatesDone(bool ok)
{
    TaskState = ok ? tsSucceeded : tsFailed;
    // In mode 5 the templates are the whole job, so the wizard closes with the result instead of
    // showing another page.
    if (Mode == 5) {
        if (ok)
            CloseWithOk();
        else
            CloseWithCancel();
        return;
    }
    // a new account goes on to its first back-up, whichever way its interface was found
    if (EditMode == emNew || IsNew)
        ShowBackupPage();
    else
        ShowBlogListPage(ekTemplatesDone);
}

void TfrmPvJWizardBlogAccount::DoBlogTaskProgress(std::int32_t taskId, std::int32_t position)
{
    // Progress of an earlier task, or of another kind of task, must not move the bar.
    if (TaskKind != tkTemplate || taskId != TaskId)
        return;
    pbProgress->setValue(position);
}

void TfrmPvJWizardBlogAccount::DoGetTemplateComplete(const TPvLkQeTaskGetTemplateResultRec& reply)
{
    if (TaskKind != tkTemplate || TaskState != tsRunning)
        return;
    if (TemplateIndex < 0 || TemplateIndex >= int(TemplateQueue.size()))
        return;
    // A copy, so the id and name used below stay valid even if the queue is rebuilt while a
    // message is open.
    const TPvLkAccountBlogListInfoRec blog = TemplateQueue[std::size_t(TemplateIndex)];
    // A reply that names another blog is ignored. An id of 0 names none and is taken as the answer
    // for the current one.
    if (reply.BlogListId != 0 && reply.BlogListId != blog.Id)
        return;
    TemplateFailed = reply.Status.Kind != 0;
    // An abort ends the whole queue: the index is not raised and the remaining blogs are not asked
    // for.
    if (reply.Status.Kind == 2) {
        TaskState = tsAborted;
        TemplatesDone(false);
        return;
    }
    if (reply.Status.Kind != 0) {
        TaskState = tsFailed;
        ShowTaskError(reply.Status);
    } else {
        QByteArray text;
        readCapped(reply.TemplateFile, kMaxTemplateBytes, text);
        if (!dmCreateBlogAccount->SaveTemplate(blog.Id, AccountId, blog.Name, QString::fromUtf8(text)))
            TemplateFailed = true;
        if (!reply.TestPostDeleted)
            ShowInfoMessage(QStringLiteral("Due to some unforeseen circumstances, Jotara is unable to remove the \"Test Draft\" "
                                           "published to \"%1\", please sign in your blog account and remove it.")
                                .arg(blog.Name),
                            this);
    }
    // Reached after a failed template as well as a saved one, so one bad blog does not hold up the
    // others.
    ++TemplateIndex;
    DownloadNextTemplate();
}

// ---------------------------------------------------------------- back-up

void TfrmPvJWizardBlogAccount::StartBackup(const TPvLkSelectedBlogListInfoArray& blogs)
{
    // Also covers a missing blog tree, for which BlogListPageNext passes an empty selection.
    if (blogs.empty()) {
        ShowInfoMessage(QStringLiteral("Please select at least one blog."), this);
        return;
    }
    SetStatus(QStringLiteral("Starting back up process..."), false);
    if (!IsActivePage(pgProgress))
        ShowProgress(true);
    // Reset for each run, because DoImportSectionBegin counts up from here towards the number of
    // selected blogs.
    ImportDone = 0;
    ImportTotal = int(blogs.size());
    TPvLkNMImportBlogInputRec request;
    request.CollectionId = TdmArticle::GetDefaultCollectionId();
    const std::uint8_t options[5] = {0, 0, 1, 1, 0};
    for (int i = 0; i < 5; ++i)
        request.Options[i] = options[i];
    request.SixthOption = 1;
    request.PostChoice = 1;
    request.PageChoice = chkBackupPages->isChecked() ? 1 : 0;
    request.CommentChoice = chkBackupComments->isChecked() ? 1 : 0;
    for (const TPvLkSelectedBlogListInfoRec& b : blogs)
        request.BlogLists.append({b.Id, 0});
    TaskKind = tkBackup;
    TaskState = tsRunning;
    TaskId = dmQeTaskManager->ImportPosts(request);
}

namespace wizsignin {
// Kind 0 is posts, 1 pages and 2 comments; a higher kind falls back to the posts text, which keeps
// the index inside the table. Kind 1 with 3 and 12 gives "Processed 3 of 12 pages."
QString importCountText(std::uint8_t kind, int done, int count)
{
    static const char* const texts[] = {"Processed %1 of %2 posts.", "Processed %1 of %2 pages.", "Processed %1 of %2 comments."};
    return QString::fromLatin1(texts[kind <= 2 ? kind : 0]).arg(done).arg(count);
}
} // namespace wizsignin
using namespace wizsignin;

void TfrmPvJWizardBlogAccount::DoImportSectionBegin(std::int32_t blogListId, std::uint8_t kind)
{
    if (TaskKind != tkBackup)
        return;
    // Remembered because the later count and item calls do not carry the kind.
    ImportItemKind = kind;
    // Only the posts section moves the blog number on. With two blogs, the posts, pages and
    // comments of the first all show "1 of 2", and the posts section of the second changes it to
    // "2 of 2".
    if (kind == 0)
        ++ImportDone;
    QString name;
    for (const TPvLkAccountBlogListInfoRec& b : AccountBlogLists)
        if (b.Id == blogListId)
            name = b.Name;
    // The account's own list is searched first; the tree can still name a blog that is not in it.
    if (name.isEmpty() && framTree)
        name = framTree->GetBlogListName(blogListId);
    // The name is put in last, so a "%1" or "%2" inside a blog's name is not taken for a
    // placeholder.
    ImportCaption = QStringLiteral("Blog (%1 of %2):\r\n%3").arg(ImportDone).arg(ImportTotal).arg(name);
    static const char* const phases[] = {"Retrieving posts...", "Retrieving pages...", "Retrieving comments..."};
    SetStatus(ImportCaption + QStringLiteral("\r\n") + QString::fromLatin1(phases[kind <= 2 ? kind : 0]), false);
    // A scale of 100 serves until DoImportBlogBegin brings the real number of items.
    pbProgress->setMaximum(100);
    pbProgress->setValue(0);
    pbProgress->setVisible(true);
}

void TfrmPvJWizardBlogAccount::DoImportBlogBegin(std::int32_t count)
{
    if (TaskKind != tkBackup)
        return;
    SetStatus(ImportCaption + QStringLiteral("\r\n") + importCountText(ImportItemKind, 0, count), false);
    pbProgress->setMaximum(count);
    pbProgress->setValue(0);
}

// The bar itself is the counter: its value is raised and read back for the text. Qt ignores a
// value beyond a non-zero maximum, so extra calls cannot show 13 of 12.
void TfrmPvJWizardBlogAccount::DoImportItemDone()
{
    if (TaskKind != tkBackup)
        return;
    pbProgress->setValue(pbProgress->value() + 1);
    SetStatus(ImportCaption + QStringLiteral("\r\n") + importCountText(ImportItemKind, pbProgress->value(), pbProgress->maximum()), false);
}

void TfrmPvJWizardBlogAccount::DoImportProgress(std::int32_t position)
{
    if (TaskKind != tkBackup)
        return;
    pbProgress->setValue(position);
}

// Reports the failure of a single blog; replies with status kind 0 need nothing here.
void TfrmPvJWizardBlogAccount::DoBlogListBackupFailed(const TPvLkQeTaskIndividualBlogListBackupCompleteInfoRec& reply)
{
    if (TaskKind != tkBackup || reply.Status.Kind == 0)
        return;
    TaskState = tsFailed;
    ShowTaskError(reply.Status);
}

void TfrmPvJWizardBlogAccount::DoImportComplete(const TPvLkImportPostCompleteRec& reply)
{
    // The import must be the one this wizard started and still running; a late answer with another
    // task id would otherwise change the page.
    if (TaskKind != tkBackup || TaskState != tsRunning || reply.TaskAction.TaskID != TaskId)
        return;
    const TPvLkExecutionStatusRec& status = reply.TaskAction.ExecutionStatus;
    // An abort leaves the page as it is, as in ProcessBlogLists.
    if (!status.Success && status.ErrorCode == 4) {
        TaskState = tsAborted;
        return;
    }
    TaskState = tsSucceeded;
    SetStatus(QStringLiteral("Blog import completed."), false);
    ShowBlogListPage(ekSetupComplete);
}

// ---------------------------------------------------------------- blog-list page

void TfrmPvJWizardBlogAccount::ShowBlogListPage(std::uint8_t endKind)
{
    // What differs between the uses of the one blog-list page. The end kind is the index into the
    // table, so the rows must keep the order of the ek constants, and a new last kind needs both a
    // row and a higher bound in the test below.
    struct Row {
        int columns;
        bool icons;
        bool action;
        const char* title;
        const char* description;
        std::uint8_t nextKind;
        // True for the pages where the user still chooses something; on the result pages the work
        // is done, so Back and Cancel are disabled.
        bool backAndCancel;
    };
    static const Row rows[] = {
        {3, true, false, "Setup Complete", "Your blog account has been successfully set up", 2, false},
        {3, false, false, "Refresh Blog Account Information", "Blog account information has been successfully updated", 2, false},
        {523, true, true, "Refresh Blog Template", "Select the blog to retrieve the latest blog template", 1, true},
        {515, false, false, "Blog Template Refreshed Successfully",
         "The latest blog templates of the selected blogs have been successfully updated", 2, false},
        {3, false, true, "Back Up Posts", "Retrieve previously published posts for local backup", 1, true},
    };
    // An unknown kind shows the first row. BlogListEndKind still keeps the value given, so Next
    // then closes the wizard.
    const Row& row = rows[endKind <= ekBackupChoice ? endKind : 0];
    BlogListEndKind = endKind;
    if (framTree) {
        // The storage page may have taken the tree since this page was last shown.
        placeTree(framTree, pnlBlogListTree);
        pv::setWidgetTag(framTree, int(endKind));
        if (endKind == ekTemplatesDone)
            framTree->SetViewKind(13);
        framTree->SetVisibleColumns(row.columns);
        if (endKind == ekBackupChoice)
            framTree->SetShowSelection(true);
        framTree->SetShowIcons(row.icons);
    }
    btnAction->setVisible(row.action);
    // The tree's holder gives up 30 pixels when the action button is visible.
    pnlBlogListTree->setFixedHeight(row.action ? 220 : 250);

    // Starts from the page's usual header and buttons and replaces only what the row decides.
    TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgBlogList);
    info.Title = QString::fromLatin1(row.title);
    info.Description = QString::fromLatin1(row.description);
    info.BackButton.Enabled = row.backAndCancel;
    info.NextButton.CaptionKind = row.nextKind;
    info.CancelButton.Enabled = row.backAndCancel;
    ShowPage(info);
    if (framTree) {
        framTree->FocusTree();
        framTree->GoFirst();
    }
}

void TfrmPvJWizardBlogAccount::BlogListPageNext()
{
    // Result pages have nothing left to do, so Next closes the wizard; only the two choice pages
    // go on.
    if (BlogListEndKind != ekTemplateChoice && BlogListEndKind != ekBackupChoice) {
        CloseWithOk();
        return;
    }
    TPvLkSelectedBlogListInfoArray selected;
    // Templates are fetched only if that option is chosen. The template page with the option off,
    // like the back-up page, falls through to a back-up of the selected blogs.
    if (BlogListEndKind == ekTemplateChoice && rbRefreshTemplate && rbRefreshTemplate->isChecked()) {
        if (framTree)
            framTree->GetSelectedTemplateBlogLists(selected);
        if (selected.empty()) {
            ShowInfoMessage(QStringLiteral("Please select a blog template."), this);
            return;
        }
        // Queue, index and failure flag are set together before the first download; a leftover
        // index could skip blogs or end the run at once.
        TemplateQueue.clear();
        for (const TPvLkSelectedBlogListInfoRec& b : selected)
            TemplateQueue.push_back({b.Id, AccountId, b.Name});
        TemplateIndex = 0;
        TemplateFailed = false;
        pbProgress->setVisible(true);
        ShowProgress(true);
        DownloadNextTemplate();
        return;
    }
    if (framTree)
        framTree->GetSelectedBlogLists(selected);
    StartBackup(selected);
}

// ---------------------------------------------------------------- storage and follow-up pages

void TfrmPvJWizardBlogAccount::ShowStorageIntroPage()
{
    showStep(pgStorageIntro, false, 1, 3, nullptr);
}

void TfrmPvJWizardBlogAccount::ShowStoragePage(int blogKey)
{
    if (framTree) {
        placeTree(framTree, pnlStorageTree);
        framTree->SetVisibleColumns(225);
    }
    cbFileTypes->setCurrentIndex(0);
    if (framTree) {
        // A key of 0 means no particular blog, and the tree keeps its current row.
        if (blogKey != 0)
            framTree->LocateBlogList(blogKey);
        framTree->BeginChanges();
    }
    // A new account gets the page as a step of the add path with Back enabled; for an existing one
    // Back is disabled in mode 4.
    if (IsNew)
        showStep(pgStorage, true, 1, 3, nullptr);
    else
        showStep(pgStorage, Mode != 4, 2, 2, nullptr);
}

void TfrmPvJWizardBlogAccount::ShowPreviewPage()
{
    showStep(pgPreview, StorageBackEnabled, 1, 3, nullptr);
}

void TfrmPvJWizardBlogAccount::ShowBackupPage()
{
    std::uint8_t first = 0, second = 0;
    // The options appear only if the host reports comment options. The two values are needed for
    // the call but not used here.
    grpBackupOptions->setVisible(dmQeTaskManager->GetHostCommentOptions(HostId, first, second));
    showStep(pgBackup, true, 1, 3, nullptr);
}
