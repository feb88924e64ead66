/*
 * Builds the tasks behind every open, imported or background article and wires their events to the
 * services they share: the database, emoticons, tags, stored pictures and downloads. Tracked tasks
 * go through AddTask into FTasks under a serial number and leave through DoTaskFinished, which
 * looks for that number. Picture requests run through DoResolvePicture; a missing web picture gets
 * a placeholder first, and the download handler set in the constructor swaps in the real file
 * later. Work touching editors or the database is sent to the main thread by OnMain. Callers that
 * need the shared task take FSharedUse first, then FBackgroundLock.
 */
#include "editor/PvQjArticleManager.h"

#include "core/binder/PvJDLLBinder.h"
#include "core/dmResourceManager.h"
#include "editor/PvImageGridView.h"
#include "editor/PvQjArticleTask.h"
#include "platform/DateTime.h"
#include "platform/MessageWindow.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace {

// The message number must be the same in PvQjHandleRunOnMain and PvQjRunOnMain, since it ties the
// queued function to the handler set up in the constructor.
constexpr int kRunOnMain = 1;

// The picker pictures of emoticon set 0 or 1, one entry per emoticon in order, each with a new stream
// holding its picture file (written again first when it went missing). The streams are the caller's.
void EmoticonImages(TPvEmoticonUtils& utils, std::uint8_t set, TPvIGVImagesArray& images)
{
    // Sets above 1 leave images as the caller passed it.
    if (set > 1)
        return;
    const TPvQjEmoticonInfoArray emoticons = set == 0 ? utils.FirstSet() : utils.SecondSet();
    for (const auto& e : emoticons) {
        const QStringList names = e->GetNames();
        // The lookup is made only for its effect of writing the file again, so its result is
        // dropped and the path of e is read below. An emoticon without a name cannot be looked up
        // this way.
        if (!QFileInfo::exists(e->GetPictureFile()) && !names.isEmpty()) {
            pv::IntfPtr<IPvQjEmoticonInfo> again;
            utils.FindByName(names.first(), again);
        }
        auto* stream = new QBuffer;
        QFile file(e->GetPictureFile());
        // A file that cannot be opened still yields an entry with an empty stream, so the
        // positions in images keep matching the emoticon order.
        if (file.open(QIODevice::ReadOnly))
            stream->setData(file.readAll());
        stream->open(QIODevice::ReadOnly);
        TPvIGVImagesRec rec;
        rec.Info.Id = e->GetId();
        rec.Info.Caption = names.value(0);
        rec.Info.HintText = e->GetShortcut();
        rec.Stream = stream;
        images.append(rec);
    }
}

std::mutex& singletonLock()
{
    static std::mutex m;
    return m;
}

TPvQjArticleManager*& singleton()
{
    static TPvQjArticleManager* instance = nullptr;
    return instance;
}

} // namespace

// Mode 0 returns the instance or null, mode 1 creates it when needed, and mode 2 only forgets the
// pointer without deleting the object. Other modes throw.
TPvQjArticleManager* TPvQjArticleManager::GetInstance(int mode)
{
    // The lock is held while mode 1 runs the constructor. std::mutex is not recursive, so nothing
    // called from the constructor may come back to GetInstance.
    std::lock_guard<std::mutex> lock(singletonLock());
    switch (mode) {
    case 0:
        return singleton();
    case 1:
        if (!singleton())
            singleton() = new TPvQjArticleManager;
        return singleton();
    case 2:
        singleton() = nullptr;
        return nullptr;
    default:
        throw pv::Exception(QStringLiteral("%1 is invaild param in GetInstance()").arg(mode));
    }
}

// Appends a step name before the step runs, so the last name in the trace is the step that failed.
// A trace ending in "|--|Initialize|--|GetDBTask" means that binding the database task threw.
void TPvQjArticleManager::Step(const char* name)
{
    FCreateTrace += QStringLiteral("|--|") + QString::fromLatin1(name);
}

// The order of the steps matters: FWindow comes before anything that may use OnMain, FDBTask
// before the helpers built on it, and FSystemService before the cache folder is asked for the
// emoticons.
TPvQjArticleManager::TPvQjArticleManager() : FDefaultFont(std::make_unique<TPvQjDefaultFontRec>())
{
    FCreateTrace.clear();
    try {
        Step("Create");
        FWindow = std::make_unique<pv::MessageWindow>(QStringLiteral("PvQjArticleManager"));
        PvQjHandleRunOnMain(*FWindow, kRunOnMain);
        Step("Initialize");
        FTaskCounter = 0;
        TPvJArticleTaskThreadSafe::Instance();
        Step("GetDBTask");
        FDBTask = pv::bindExport<IPvQjDBTask>(QStringLiteral("PvQjDBTask"), QStringLiteral("GetDBTask"));
        Step("GetImageRes");
        FImageRes = pv::bindExport<IPvLkImageResIntf>(QStringLiteral("PvLkImageRes"), QStringLiteral("GetImageRes"));
        Step("GetSystemService");
        FSystemService = pv::bindExport<IPvSystemService>(QStringLiteral("PvSystemService"), QStringLiteral("GetSystemService"));
        Step("TaggingUtils");
        FTaggingUtils = pv::makeIntf<TPvLkTaggingUtils>(FDBTask);
        Step("EmoticonUtils");
        QString cache;
        FSystemService->GetCacheDir(cache);
        FEmoticonUtils = pv::makeIntf<TPvEmoticonUtils>(FDBTask.get(), cache + QStringLiteral("/Emoticons/"), FImageRes);
        Step("ArticleFileDownload");
        FFileDownload = pv::IntfPtr<IPvQjArticleFileDownload>(pv::makeIntf<TPvQjArticleFileDownload>(FDBTask).get());
        // Runs long after this line, so it may use FArticlePhoto although that is created further
        // down. A failed download or a failed store both end in the failure placeholder. If the
        // article was closed meanwhile, FindOpenArticle gives null and no picture is replaced.
        FFileDownload->SetOnDownloaded([this](bool ok, std::int32_t articleId, const QString&, const QString& file, const QString& url) {
            QString local = file;
            if (!ok || !FArticlePhoto->StoreWebPicture(url, local))
                local = GetPlaceholderFile(1);
            pv::IntfPtr<IPvQjArticleTaskUI> task;
            FindOpenArticle(articleId, task);
            if (task)
                task->ReplacePictureFile(url, local);
        });
        Step("ArticlePhoto");
        FArticlePhoto = pv::IntfPtr<IPvQjArticlePhoto>(pv::makeIntf<TPvQjArticlePhoto>(FDBTask).get());
        FArticlePhoto->SetOnGetDataFolder([this](QString& folder) { FSystemService->GetAppTempDir(folder); });
        // The photo store and the downloader reach each other only through this object. The
        // lambdas read the members when they fire, not when they are set.
        FArticlePhoto->SetOnGetWebPicture([this](const QString& url, QString& file) { FFileDownload->GetPictureFile(url, file); });
        Step("FIntroTagIcon");
        // The icon is fetched once into this buffer; each full task later copies the bytes out
        // through its intro tag event.
        FIntroTagIcon.open(QIODevice::ReadWrite);
        Step("GetIntroTagImage");
        FImageRes->GetIntroTagImage(&FIntroTagIcon);
        Step("Done");
    } catch (pv::Exception& e) {
        // Only pv::Exception gets the trace added; other exception types pass through unchanged.
        e.setMessage(e.message() + FCreateTrace);
        throw;
    }
}

// The services are let go one by one instead of in the reverse order of the members, because some
// of them hold lambdas that point back to this object.
TPvQjArticleManager::~TPvQjArticleManager()
{
    FDBTask = {};
    FImageRes = {};
    FTaggingUtils = {};
    FEmoticonUtils = {};
    FTasks.clear();
    // The handler captures this. Clearing it before the reference is dropped keeps a downloader
    // that someone else still holds from calling into a destroyed manager.
    if (FFileDownload)
        FFileDownload->SetOnDownloaded({});
    FFileDownload = {};
    FArticlePhoto = {};
    try {
        // An exception leaving a destructor would end the program, so whatever the release of the
        // shared task throws is swallowed here.
        FSharedTask = {};
    } catch (...) {
    }
    // Released last because the data folder event of FArticlePhoto calls through it.
    FSystemService = {};
}

// Callers pass lambdas that capture locals by reference and read the results right afterwards, so
// fn must have finished by the time this returns. Without a window, fn runs directly on the
// calling thread.
void TPvQjArticleManager::OnMain(const std::function<void()>& fn)
{
    if (!FWindow)
        fn();
    else
        PvQjRunOnMain(*FWindow, kRunOnMain, fn);
}

void TPvQjArticleManager::SetAuthenticateToken(const TPvQjDBAuthenticateToken& token)
{
    // Each sign-in issues a new secret: both texts decide whether the token changed.
    if (token.Value1 == FAuthenticateToken.Value1 && token.Value2 == FAuthenticateToken.Value2)
        return;
    if (!FDBTask->Authenticate(token)) {
        // A refused token leaves the session that worked.
        if (!FAuthenticateToken.Value1.isEmpty())
            FDBTask->Authenticate(FAuthenticateToken);
        throw pv::Exception(QStringLiteral("The database session is not valid. Please sign in again."));
    }
    // Remembered only after the database accepted it, because CreateTask hands this copy to each
    // new task and the branch above falls back on it.
    FAuthenticateToken = token;
    FArticlePhoto->Reinitialize();
}

// A minimal task gets the token, the font and the finished event only; a full one is also
// connected to pictures, emoticons and tags. The lambdas hold a plain this, so the manager has to
// outlive the tasks. The result is not yet in FTasks and has no task mode set.
pv::IntfPtr<IPvQjArticleTask> TPvQjArticleManager::CreateTask(bool minimal)
{
    auto object = pv::makeIntf<TPvQjArticleTask>();
    pv::IntfPtr<IPvQjArticleTask> task = pv::queryInterface<IPvQjArticleTask>(object);
    task->Initialize(FAuthenticateToken);
    task->SetDefaultFont(*FDefaultFont);
    task->SetOnTaskFinished([this](std::int32_t serial) { OnMain([&] { DoTaskFinished(serial); }); });
    if (minimal)
        return task;
    task->SetOnGetIntroTagIcon([this](QIODevice* stream) {
        if (stream)
            stream->write(FIntroTagIcon.data());
    });
    task->SetOnGetEmoticonImages([this](std::uint8_t set, TPvIGVImagesArray& images) {
        OnMain([&] { EmoticonImages(*FEmoticonUtils, set, images); });
    });
    task->SetExtraEvent1([] {});
    task->SetOnGetEmoticonById([this](std::int32_t id, pv::IntfPtr<IPvQjEmoticonInfo>& e) {
        OnMain([&] { FEmoticonUtils->FindById(id, e); });
    });
    // Text that reads as a number other than 0 is taken as an id, anything else as a name: "12"
    // goes to FindById(12), while "0" and "smile" go to FindByName.
    task->SetOnGetEmoticon([this](const QString& text, pv::IntfPtr<IPvQjEmoticonInfo>& e) {
        OnMain([&] {
            bool number = false;
            const int id = text.toInt(&number);
            if (number && id != 0)
                FEmoticonUtils->FindById(id, e);
            else
                FEmoticonUtils->FindByName(text, e);
        });
    });
    // Tries the whole text and then ever shorter tails, so the longest tail that is a shortcut
    // wins. For "hi:)" the tries are "hi:)", "i:)", ":)" and ")", stopping at the first hit.
    task->SetOnReplaceEmoticonShortcuts([this](const QString& text, bool& found, pv::IntfPtr<IPvQjEmoticonInfo>& e) {
        OnMain([&] {
            found = false;
            for (int i = 0; i < text.size() && !found; ++i)
                found = FEmoticonUtils->FindByShortcut(text.mid(i), e);
        });
    });
    task->SetOnIsEmoticonShortcut([this](const QString& text, bool& result) {
        OnMain([&] { result = FEmoticonUtils->IsShortcutEndChar(text); });
    });
    // Tells ids from names by the same rule as the emoticon event above.
    task->SetOnGetEmoticonLink([this](const QString& text, QString& link) {
        OnMain([&] {
            bool number = false;
            const int id = text.toInt(&number);
            link = number && id != 0 ? FEmoticonUtils->GetWebURLById(id) : FEmoticonUtils->GetWebURLByName(text);
        });
    });
    task->SetOnResolvePicture([this](std::int32_t articleId, const QString& source, std::int32_t allow,
                                     TPvQjArticlePictureRec& picture, bool& found) {
        OnMain([&] { DoResolvePicture(articleId, source, allow, picture, found); });
    });
    // Picture numbers come from the store's generator.
    task->SetOnGetNextPictureId([this]() -> std::int32_t {
        std::int32_t id = 0;
        OnMain([&] { id = FArticlePhoto->QueryArticleStore(); });
        return id;
    });
    task->SetOnGetPlaceholderPicture([this](std::int32_t kind, QString& file) { OnMain([&] { file = GetPlaceholderFile(kind); }); });
    task->SetOnGetImageInfo([this](std::int32_t, std::int32_t pictureId, bool& found, TPvQjArticlePictureRec& picture) {
        OnMain([&] { DoGetImageInfo(pictureId, found, picture); });
    });
    task->SetOnCheckPicture([this](std::int32_t, std::int32_t photoId, TPvQjArticlePictureRec& picture, bool& found) {
        OnMain([&] { found = FArticlePhoto->GetAlbumPicture(photoId, picture); });
    });
    task->SetOnDownloadFile([this](const QString& url, QString& file) { OnMain([&] { FFileDownload->GetPictureFile(url, file); }); });
    task->SetOnGetPhotoFile([this](const QString& file, std::int32_t& height, std::int32_t& width) {
        OnMain([&] { FArticlePhoto->GetImageSize(file, height, width); });
    });
    task->SetOnGetAllTags([this](QStringList& tags) { OnMain([&] { FTaggingUtils->GetAllTags(tags); }); });
    task->SetOnAddTag([this](const QString& name) { OnMain([&] { FTaggingUtils->AddTag(name); }); });
    task->SetOnSendTagName([this](const QString& name) { OnMain([&] { FTaggingUtils->SendTagName(name); }); });
    task->SetExtraEvent2([this](QList<TPvLkTagProviderRec>& providers) { OnMain([&] { FTaggingUtils->GetTagProviders(providers); }); });
    task->SetExtraEvent3([] {});
    return task;
}

// The serial is kept as the task's state and is what DoTaskFinished searches for. The article id
// would not do, since the same article may be opened twice: two calls of OpenArticle for article 7
// could give serials 3 and 4. The first serial is 1.
void TPvQjArticleManager::AddTask(const pv::IntfPtr<IPvQjArticleTask>& task, pv::IntfPtr<IPvQjArticleTaskUI>& out)
{
    task->SetState(++FTaskCounter);
    FTasks.append(task);
    out = pv::queryInterface<IPvQjArticleTaskUI>(task);
}

// Task mode 0 is what lets FindOpenArticle see the task later on.
void TPvQjArticleManager::NewTracked(std::uint8_t kind, std::uint8_t type, std::int32_t collection, double date,
                                     pv::IntfPtr<IPvQjArticleTaskUI>& out)
{
    auto task = CreateTask(false);
    task->New(kind, type, collection, date);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    p->SetTaskMode(0);
    AddTask(task, out);
}

// Collection -10 takes the same path as NewArticleInRootCollection, with kind 3 and no date; other
// collections get kind 1 and today's date.
void TPvQjArticleManager::NewArticle(std::int32_t collectionId, std::uint8_t type, pv::IntfPtr<IPvQjArticleTaskUI>& task)
{
    if (collectionId == -10)
        NewTracked(3, type, -10, 0, task);
    else
        NewTracked(1, type, collectionId, pv::Today(), task);
}

void TPvQjArticleManager::NewArticleOnDate(std::uint8_t type, pv::IntfPtr<IPvQjArticleTaskUI>& task, double date)
{
    NewTracked(0, type, -1, date, task);
}

void TPvQjArticleManager::NewArticleInRootCollection(std::uint8_t type, pv::IntfPtr<IPvQjArticleTaskUI>& task)
{
    NewTracked(3, type, -10, 0, task);
}

void TPvQjArticleManager::NewDefaultArticle(std::uint8_t type, pv::IntfPtr<IPvQjArticleTaskUI>& task)
{
    NewTracked(2, type, -2, 0, task);
}

// The mode is set before the article is loaded. Id 0 gives a task with nothing loaded. The caller
// decides whether the task is tracked: OpenArticle passes it to AddTask, GetSharedTask does not.
pv::IntfPtr<IPvQjArticleTask> TPvQjArticleManager::CreateTaskForArticle(std::int32_t articleId, std::uint8_t taskMode)
{
    auto task = CreateTask(false);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    p->SetTaskMode(taskMode);
    if (articleId != 0)
        task->Load(articleId);
    return task;
}

// Does not look for a task that already has the article open; a caller that wants to reuse one has
// to ask FindOpenArticle first.
void TPvQjArticleManager::OpenArticle(std::int32_t articleId, pv::IntfPtr<IPvQjArticleTaskUI>& task)
{
    AddTask(CreateTaskForArticle(articleId, 0), task);
}

// Mode 1 keeps the task out of FindOpenArticle, so finished downloads are not delivered to it by
// that route, although FindTaskIndex still finds it.
void TPvQjArticleManager::OpenArticleForViewing(std::int32_t articleId, pv::IntfPtr<IPvQjArticleTaskUI>& task)
{
    AddTask(CreateTaskForArticle(articleId, 1), task);
}

void TPvQjArticleManager::NewImportTask(pv::IntfPtr<IPvQjArticleTaskUI>& task)
{
    auto t = CreateTask(false);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    t->GetProperties(p);
    p->SetTaskMode(3);
    AddTask(t, task);
}

// The task is not added to FTasks, so the font and option setters below, which walk that list, do
// not reach it.
void TPvQjArticleManager::CreateUntrackedTask(pv::IntfPtr<IPvQjArticleTaskUI>& task)
{
    task = pv::queryInterface<IPvQjArticleTaskUI>(CreateTask(false));
}

// Only tasks in mode 0 count, and the first match wins. The result is null when there is none, so
// callers must test it.
void TPvQjArticleManager::FindOpenArticle(std::int32_t articleId, pv::IntfPtr<IPvQjArticleTaskUI>& task)
{
    task = {};
    for (const auto& t : FTasks) {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        t->GetProperties(p);
        if (p->GetArticleId() == articleId && p->GetTaskMode() == 0) {
            task = pv::queryInterface<IPvQjArticleTaskUI>(t);
            return;
        }
    }
}

// Unlike FindOpenArticle this ignores the task mode. The index is valid only until FTasks changes.
std::int32_t TPvQjArticleManager::FindTaskIndex(std::int32_t articleId)
{
    for (int i = 0; i < FTasks.size(); ++i) {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        FTasks[i]->GetProperties(p);
        if (p->GetArticleId() == articleId)
            return i;
    }
    return -1;
}

// The font is kept as well as passed on, because CreateTask gives the kept copy to tasks created
// later.
void TPvQjArticleManager::SetDefaultFont(const TPvQjDefaultFontRec& font)
{
    *FDefaultFont = font;
    for (const auto& t : FTasks)
        t->SetDefaultFont(font);
}

// Reaches the tasks open now; the font is not kept for later ones.
void TPvQjArticleManager::SetEditorFont(const TPvQjFontInfoRec& font)
{
    for (const auto& t : FTasks)
        t->SetEditorFont(font);
}

void TPvQjArticleManager::GetEmoticons(std::uint8_t set, TPvQjEmoticonInfoArray& emoticons)
{
    if (set == 0)
        emoticons = FEmoticonUtils->FirstSet();
    else if (set == 1)
        emoticons = FEmoticonUtils->SecondSet();
}

void TPvQjArticleManager::GetEmoticonImages(std::uint8_t set, TPvIGVImagesArray& images)
{
    OnMain([&] { EmoticonImages(*FEmoticonUtils, set, images); });
}

// The minimal task exists only for this call and is released at the end of the statement.
void TPvQjArticleManager::PreloadEditors()
{
    CreateTask(true)->NotifyHTMLEditorLibrary();
}

void TPvQjArticleManager::OpenArticleInSharedTask(std::int32_t articleId, std::uint8_t editorKind, const QString& fileName,
                                                  bool flag, TPvJSaveContentToImageResultRec& result)
{
    // The shared task is loaded and used by one caller at a time.
    PvQjLockServingMain(FSharedUse);
    // PvQjLockServingMain has already locked the mutex; adopt_lock makes the guard take over the
    // unlocking without locking a second time. The same pair of lines is used wherever these two
    // mutexes are taken.
    std::lock_guard<std::recursive_mutex> held(FSharedUse, std::adopt_lock);
    pv::IntfPtr<IPvQjArticleTaskLite> task;
    GetSharedTask(articleId, editorKind, task);
    // GetSharedTask leaves the task null for kinds other than 0, 1, 50 and 51.
    if (!task)
        throw pv::Exception(QStringLiteral("Entries of kind %1 have no picture.").arg(editorKind));
    task->SaveContentToImage(fileName, flag, result);
}

void TPvQjArticleManager::GetPublishContent(std::int32_t articleId, bool simplified, TPvQjHTMLFilesRec& files,
                                            TPvQjArticleInfoRec& info)
{
    PvQjLockServingMain(FSharedUse);
    std::lock_guard<std::recursive_mutex> held(FSharedUse, std::adopt_lock);
    // The tasks' database connections belong to the main thread: the whole reading runs there.
    OnMain([&] {
        // Loaded first into the shared task, which tells the entry's kind; HTML entries get a task of their own.
        pv::IntfPtr<IPvQjArticleTaskLite> task;
        // Kind 0 always picks the shared rich text task, whatever the entry really is; the type
        // read from it below decides whether that was enough.
        GetSharedTask(articleId, 0, task);
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        // A load that did not find the entry shows itself by the id not matching.
        if (p->GetArticleId() != articleId)
            throw pv::Exception(QStringLiteral("The entry %1 does not exist.").arg(articleId));
        const std::uint8_t type = p->GetArticleType();
        if (type == 1 || type == 51) {
            // Types 1 and 51 are loaded a second time into a separate task. The properties must be
            // fetched again, since p still belongs to the shared task.
            GetSharedTask(articleId, type, task);
            task->GetProperties(p);
        }
        task->LoadContent(simplified, files);
        p->GetArticleInfo(info);
        // The content goes out through files, so the record is handed over without stream
        // pointers.
        info.ContentStream = nullptr;
        info.SecondStream = nullptr;
    });
}

void TPvQjArticleManager::GetPostLinks(std::int32_t articleId, std::int32_t blogListId, TPvQjPostLinksRec& links)
{
    // The database connections belong to the main thread.
    OnMain([&] {
        const pv::IntfPtr<IPvQjDBTaskBlogService> store = FDBTask->BlogService();
        TPvQjExecResultRec r;
        // One result record serves all the store calls, so it has to be checked after each of
        // them, before the next call uses it again.
        const auto check = [&r] {
            if (r.Failed)
                throw pv::Exception(r.Message);
        };
        // Collected apart and copied to links only at the end, so an exception on the way leaves
        // the caller's record untouched.
        TPvQjPostLinksRec found;
        TPvLkBlogPostStateRec post;
        const bool posted = store->GetPostState(articleId, blogListId, post, r);
        check();
        if (posted) {
            // A category without a name is listed by its id text instead.
            for (const TPvLkBlogCategoryRec& c : store->GetPostCategories(post.Id, r))
                found.Categories.append(c.Name.isEmpty() ? c.CategoryId : c.Name);
            check();
        }
        for (const TPvLkEntryPingRec& ping : store->GetEntryPings(articleId, r)) {
            // a pingback is about the other blog's post; rows that name only an address use that
            const QString address = ping.Type == 1 ? ping.PingUrl : (ping.TargetLink.isEmpty() ? ping.PingUrl : ping.TargetLink);
            // Type 1 goes to the trackbacks by its ping address, type 0 to the pingbacks by its
            // target link or, when that is empty, its ping address. Higher types and rows without
            // an address are skipped.
            if (address.isEmpty() || ping.Type > 1)
                continue;
            (ping.Type == 1 ? found.TrackbackUrls : found.PingbackLinks).append(address);
        }
        // The query ran once when the loop began, so its failure shows up here.
        check();
        found.Categories.removeDuplicates();
        found.TrackbackUrls.removeDuplicates();
        found.PingbackLinks.removeDuplicates();
        links = found;
    });
}

namespace {

// A fragment of a post as a page of its own, read as UTF-8.
QString WriteFragment(const QTemporaryDir& folder, const QString& name, const QString& html)
{
    // The path lies inside the caller's temporary folder and stays valid only as long as that
    // QTemporaryDir object lives.
    const QString fileName = folder.filePath(name);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw pv::Exception(QStringLiteral("The post cannot be written to a temporary file: %1").arg(file.errorString()));
    file.write(QByteArrayLiteral("<html><head><meta charset=\"utf-8\"></head><body>") + html.toUtf8() +
               QByteArrayLiteral("</body></html>"));
    // QFile buffers what is written, so an error such as a full disk may not appear before the
    // flush.
    if (!file.flush())
        throw pv::Exception(QStringLiteral("The post cannot be written to a temporary file: %1").arg(file.errorString()));
    return fileName;
}

} // namespace

TPvQjDBArticleRowRec PvQjSavedArticleRow(IPvQjArticleTaskProperties& p)
{
    TPvQjDBArticleRowRec row;
    row.ArticleId = p.GetArticleId();
    row.Title = p.GetTitle();
    row.ArticleType = p.GetArticleType();
    row.ArticleDate = p.GetEntryDate();
    row.ArticleTime = p.GetEntryTime();
    // Splits one date value into whole days and a day fraction: 45000.75 becomes date 45000 and
    // time 0.75. Using floor keeps the time from going negative for dates below zero too.
    row.ModifiedDate = std::floor(p.GetSaveDateTime());
    row.ModifiedTime = p.GetSaveDateTime() - row.ModifiedDate;
    row.CollectionId = p.GetCollectionId();
    return row;
}

// An articleId of 0 creates an entry; any other id loads that entry and overwrites its title and
// content, while its tags and categories are added to. If the saving throws, articleId and row
// keep the values they came with, since both are set only after Save.
void TPvQjArticleManager::SaveImportedEntry(const TPvQjImportedEntryRec& entry, std::int32_t& articleId, TPvQjDBArticleRowRec& row)
{
    PvQjLockServingMain(FBackgroundLock);
    std::lock_guard<std::recursive_mutex> held(FBackgroundLock, std::adopt_lock);
    // The task's editors and database connections belong to the main thread: the whole saving runs there.
    OnMain([&] {
        // Declared first so that the fragment files exist until the content has been taken over
        // and saved; the folder is removed when this object goes.
        QTemporaryDir folder;
        if (!folder.isValid())
            throw pv::Exception(QStringLiteral("No temporary folder for the post: %1").arg(folder.errorString()));
        TPvQjHTMLFilesRec files;
        // A post whose second part is blank becomes a single page; otherwise both parts go in as
        // separate files, so that the division between them is kept.
        if (entry.MoreHTML.trimmed().isEmpty()) {
            files.HTMLFile = WriteFragment(folder, QStringLiteral("post.htm"), entry.IntroHTML);
        } else {
            files.IntroFile = WriteFragment(folder, QStringLiteral("intro.htm"), entry.IntroHTML);
            files.MoreFile = WriteFragment(folder, QStringLiteral("more.htm"), entry.MoreHTML);
        }
        const pv::IntfPtr<IPvQjArticleTask> task = CreateTask(false);
        // ReplaceContentWithHTMLFiles is called on the class itself, so the object behind the
        // interface is needed.
        auto* object = dynamic_cast<TPvQjArticleTask*>(task.get());
        if (!object)
            throw pv::Exception(QStringLiteral("No article task to save the post in."));
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        p->SetTaskMode(3);
        // Collection, date, time and excerpt are set only for a new entry; importing again into an
        // existing one leaves them as loaded.
        if (articleId != 0) {
            task->Load(articleId);
        } else {
            task->New(1, 0, entry.CollectionId, 0);
            // A post without a creation date gets the present moment. The value is then split into
            // day and time for the two setters.
            const double created = pv::isDateTimeSet(entry.Created) ? entry.Created : pv::Now();
            const double day = std::floor(created);
            p->SetEntryDate(day);
            p->SetEntryTime(created - day);
            p->SetExcerpt(entry.Excerpt);
        }
        task->LoadContentIntoEditor(true);
        object->ReplaceContentWithHTMLFiles(files);
        p->SetTitle(entry.Title);
        // Starts from the tags the entry already has. Each addition is compared with the growing
        // list, so repeats within the import drop out too: after "Travel", the tag " travel " is
        // trimmed, found known and skipped. Blank tags are ignored, and added ones carry id 0.
        TPvLkTagInfoArray tags = p->GetTags();
        for (const QString& raw : entry.Tags) {
            const QString tag = raw.trimmed();
            const bool known = std::any_of(tags.cbegin(), tags.cend(), [&](const TPvLkTagInfoRec& t) {
                return t.Name.compare(tag, Qt::CaseInsensitive) == 0;
            });
            if (!tag.isEmpty() && !known)
                tags.append({tag, 0});
        }
        p->SetTags(tags);
        // Merged like the tags, except that names must match exactly: "News" and "news" stay two
        // categories.
        TPvQjArticleCategoryInfoArray categories = p->GetCategories();
        for (const QString& raw : entry.Categories) {
            const QString name = raw.trimmed();
            const bool known = std::any_of(categories.cbegin(), categories.cend(),
                                           [&](const TPvQjArticleCategoryInfoRec& c) { return c.Name == name; });
            if (!name.isEmpty() && !known)
                categories.append({0, name});
        }
        p->SetCategories(categories);
        if (!task->Save())
            throw pv::Exception(QStringLiteral("The entry could not be saved."));
        articleId = p->GetArticleId();
        row = PvQjSavedArticleRow(*p);
    });
}

// Kinds 0 and 50 share one rich text task, which each call loads anew. A caller must therefore
// hold FSharedUse until it has finished with the task, or the next call replaces the article under
// it. Kinds 1 and 51 get a new task each time.
void TPvQjArticleManager::GetSharedTask(std::int32_t articleId, std::uint8_t editorKind, pv::IntfPtr<IPvQjArticleTaskLite>& task)
{
    task = {};
    if (editorKind == 0 || editorKind == 50) {
        PvQjLockServingMain(FBackgroundLock);
        std::lock_guard<std::recursive_mutex> held(FBackgroundLock, std::adopt_lock);
        // The shared task and its database connections belong to the main thread.
        OnMain([&] {
            // Created on first use and kept until the destructor, so later calls save the cost of
            // building the task and its editor.
            if (!FSharedTask) {
                FSharedTask = CreateTask(false);
                FSharedTask->CreateRichTextEditor();
            }
            FSharedTask->Load(articleId);
            pv::IntfPtr<IPvQjArticleTaskProperties> p;
            FSharedTask->GetProperties(p);
            p->SetTaskMode(2);
        });
        task = pv::queryInterface<IPvQjArticleTaskLite>(FSharedTask);
    } else if (editorKind == 1 || editorKind == 51) {
        task = pv::queryInterface<IPvQjArticleTaskLite>(CreateTaskForArticle(articleId, 2));
    }
}

// Gives a minimal task that is not in FTasks: it has no picture, emoticon or tag events connected,
// and the manager keeps no reference to it.
void TPvQjArticleManager::NewBackgroundHTMLTask(pv::IntfPtr<IPvQjArticleTaskLite>& task)
{
    PvQjLockServingMain(FBackgroundLock);
    std::lock_guard<std::recursive_mutex> held(FBackgroundLock, std::adopt_lock);
    auto t = CreateTask(true);
    t->New(2, 51, -2, 0);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    t->GetProperties(p);
    p->SetTaskMode(2);
    task = pv::queryInterface<IPvQjArticleTaskLite>(t);
}

// Differs from NewBackgroundHTMLTask only in the article type, 0 instead of 51.
void TPvQjArticleManager::NewBackgroundRichTextTask(pv::IntfPtr<IPvQjArticleTaskLite>& task)
{
    PvQjLockServingMain(FBackgroundLock);
    std::lock_guard<std::recursive_mutex> held(FBackgroundLock, std::adopt_lock);
    auto t = CreateTask(true);
    t->New(2, 0, -2, 0);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    t->GetProperties(p);
    p->SetTaskMode(2);
    task = pv::queryInterface<IPvQjArticleTaskLite>(t);
}

// The result is 0 both when the option is not set and when reading it fails; no error reaches the
// caller.
std::uint8_t TPvQjArticleManager::GetDefaultEditor()
{
    TPvQjExecResultRec r;
    const int value = FDBTask->Options()->GetInteger(QStringLiteral("DEFAULTEDITOR"), 0, r);
    return r.Failed ? 0 : static_cast<std::uint8_t>(value);
}

void TPvQjArticleManager::ReloadBlogPostsOfAllTasks()
{
    for (const auto& t : FTasks)
        t->ReloadBlogPosts();
}

// This and the two setters below change only tasks in FTasks at the time of the call. The value is
// not stored, so the caller has to apply it again for tasks opened later.
void TPvQjArticleManager::SetEmoticonAutoChange(bool value)
{
    for (const auto& t : FTasks)
        t->SetEmoticonAutoChange(value);
}

void TPvQjArticleManager::SetCtrlClickLinks(bool value)
{
    for (const auto& t : FTasks)
        t->SetCtrlClickLinks(value);
}

void TPvQjArticleManager::SetShowBookmarks(bool value)
{
    for (const auto& t : FTasks)
        t->SetShowBookmarks(value);
}

// A serial that is no longer listed is ignored. Downloads are cancelled while the task can still
// be asked for its article id, which is the owner id DoResolvePicture gave them.
void TPvQjArticleManager::DoTaskFinished(std::int32_t serial)
{
    for (int i = 0; i < FTasks.size(); ++i) {
        if (FTasks[i]->GetState() != serial)
            continue;
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        FTasks[i]->GetProperties(p);
        FFileDownload->CancelDownloads(p->GetArticleId());
        // The entry is cleared before the task goes, so its destruction never sees itself listed.
        pv::IntfPtr<IPvQjArticleTask> gone = FTasks[i];
        FTasks.removeAt(i);
        return;
    }
}

QString TPvQjArticleManager::NormalizePictureSource(const QString& source, bool& web)
{
    web = source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
          source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (web)
        return source;
    QString s = source;
    if (s.size() > 6 && s.startsWith(QLatin1String("file:/"), Qt::CaseInsensitive)) {
        int i = 6;
        while (i < s.size() && s[i] == u'/')
            ++i;
        // Paths here start at the root: one "/" stays in front.
        s = u'/' + s.mid(i);
    }
    return s;
}

// Kind 0 is the picture shown while a download runs; kinds 1 and 2 share the failure picture. The
// file is written once and then reused, and the path is returned even if it could not be written.
QString TPvQjArticleManager::GetPlaceholderFile(int kind)
{
    if (kind < 0 || kind > 2)
        throw pv::Exception(QStringLiteral("%1 is not a placeholder kind.").arg(kind));
    QString folder;
    FSystemService->GetCachePicturesDir(folder);
    QDir().mkpath(folder);
    const QString file = folder + u'/' +
                         (kind == 0 ? QStringLiteral("Downloading{E8AB1ADA8AD045718E6E0B8A2DD636DF}.png")
                                    : QStringLiteral("Fail{E8AB1ADA8AD045718E6E0B8A2DD636DF}.png"));
    if (!QFileInfo::exists(file)) {
        QFile out(file);
        TPvLkGetImageInfoRec info;
        if (out.open(QIODevice::WriteOnly)) {
            info.Stream = &out;
            FImageRes->GetImageInfo(kind == 0 ? 4 : 5, info);
        }
    }
    return file;
}

void TPvQjArticleManager::FillFromEmoticon(IPvQjEmoticonInfo* e, const QString& source, TPvQjArticlePictureRec& picture)
{
    picture.Id = 0;
    auto& i = picture.Info;
    // The emoticon's id travels in PhotoId, while the picture's own Id stays 0.
    i.PhotoId = e->GetId();
    const auto names = e->GetNames();
    i.Title = names.isEmpty() ? QString() : names.first();
    i.Key = e->GetRemark();
    i.LocalFile = e->GetPictureFile();
    i.Source = source;
    i.Kind = 5;
    i.SizeMode = 0;
    // GetImageSize takes the height before the width; swapping the two would compile without
    // complaint.
    FArticlePhoto->GetImageSize(i.LocalFile, i.OriginalHeight, i.OriginalWidth);
    i.Height = i.OriginalHeight;
    i.Width = i.OriginalWidth;
    i.Link.LinkKind = 255;
    i.Properties = {{QStringLiteral("src"), source}};
    i.Shortcut = e->GetShortcut();
}

void TPvQjArticleManager::DoResolvePicture(std::int32_t articleId, const QString& source, std::int32_t allowDownload,
                                           TPvQjArticlePictureRec& picture, bool& found)
{
    bool web = false;
    const QString s = NormalizePictureSource(source, web);
    pv::IntfPtr<IPvQjEmoticonInfo> emoticon;
    if (web) {
        // Emoticons are tried before stored pictures, so the address of a known emoticon is never
        // downloaded.
        if (FEmoticonUtils->FindByWebURL(s, emoticon)) {
            found = true;
            FillFromEmoticon(emoticon.get(), s, picture);
            return;
        }
        FArticlePhoto->GetWebPicture(s, picture);
        found = !picture.Info.LocalFile.isEmpty();
        // Here found stays false although a placeholder file is set: the real picture arrives
        // later through the download handler, which finds the task by articleId. When downloading
        // is not allowed, LocalFile stays empty.
        if (!found && allowDownload) {
            picture.Info.LocalFile = GetPlaceholderFile(0);
            FFileDownload->Download(s, articleId);
        }
        return;
    }
    if (FEmoticonUtils->FindByLocalFile(s, emoticon)) {
        found = true;
        FillFromEmoticon(emoticon.get(), s, picture);
        return;
    }
    found = FArticlePhoto->GetLocalFilePicture(s, picture);
    if (!found)
        picture.Info.LocalFile = GetPlaceholderFile(2);
}

void TPvQjArticleManager::DoGetImageInfo(std::int32_t pictureId, bool& found, TPvQjArticlePictureRec& picture)
{
    // The number -100001 stands for the video player picture, which is built here from the image
    // resources; any other number is looked up in the photo store.
    if (pictureId != -100001) {
        found = FArticlePhoto->GetArticlePicture(pictureId, picture);
        return;
    }
    QString folder;
    FSystemService->GetCachePicturesDir(folder);
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/VideoPlayer{1BF73D38F7904A90BB8590E6C27E650A}.png");
    TPvLkGetImageInfoRec info;
    QFile out(file);
    // The existence test must come first, because opening for writing would create the file or
    // empty the one already there.
    if (!QFileInfo::exists(file) && out.open(QIODevice::WriteOnly))
        info.Stream = &out;
    QBuffer discard;
    discard.open(QIODevice::WriteOnly);
    // The resource call is needed even when the file exists, since it also supplies the file name
    // used as title. Its picture bytes then go into a throwaway buffer. Both possible targets are
    // locals declared before the call, so the pointer stays valid throughout it.
    if (!info.Stream)
        info.Stream = &discard;
    FImageRes->GetImageInfo(8, info);
    picture.Id = -100001;
    picture.DownloadState = 0;
    picture.Info.PhotoId = 0;
    picture.Info.Title = info.FileName;
    picture.Info.Key.clear();
    picture.Info.LocalFile = file;
    picture.Info.Source = file;
    picture.Info.Kind = 0;
    picture.Info.SizeMode = 0;
    picture.Info.Properties = {{QStringLiteral("src"), file}};
    found = true;
}
