/*
 * Stands between the program and the article manager: it creates, opens, closes, views and prints
 * articles, and caches picker grids and window icons. Calls reach the manager through Manager(),
 * which obtains it on first use and hands it the default font and the last session token. Windows,
 * browser, import wizard, pickers and printing are function objects registered beforehand through
 * the setters and kept for the whole process, not per object. Typically the manager fills in a
 * task and a registered function then shows it.
 */
#include "editor/dmArticleManagerUtils.h"

#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/dmIcons.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjArticleManager.h"

#include "platform/Exception.h"
#include "platform/data/DataCursor.h"

#include <QApplication>
#include <QCursor>

// The token handler installed by the constructor looks at this pointer on each call, so it must be
// null whenever no live object stands behind it.
TdmArticleManagerUtils* dmArticleManagerUtils = nullptr;

namespace {

// Like the holders below, a function-local static: it is built on first use, so a registration
// made during another source file's static initialisation finds it ready. It is empty until its
// setter runs, hence the tests before each call.
TdmArticleManagerUtils::WindowOpener& opener()
{
    static TdmArticleManagerUtils::WindowOpener o;
    return o;
}

// The hourglass for the length of an operation, also when it fails.
struct WaitCursor {
    WaitCursor()
    {
        // Override cursors exist only in a widget application; under a plain QCoreApplication both
        // halves do nothing. They form a stack, so every set needs its restore.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
    }
};

std::unique_ptr<TPvQjFileDataUtilsAppOptions> appOptions()
{
    // Without file storage there are no options to read; callers test for null and keep their
    // fallback values.
    if (!PvQjFileStorage)
        return {};
    return std::make_unique<TPvQjFileDataUtilsAppOptions>(PvQjFileStorage->FilePath(1));
}

TdmArticleManagerUtils::PrintServices& printServices()
{
    static TdmArticleManagerUtils::PrintServices p;
    return p;
}

TdmArticleManagerUtils::BrowserShower& browserShower()
{
    static TdmArticleManagerUtils::BrowserShower b;
    return b;
}

TdmArticleManagerUtils::ImportWizardShower& importWizardShower()
{
    static TdmArticleManagerUtils::ImportWizardShower w;
    return w;
}

TdmArticleManagerUtils::PickerFactory& pickerFactory()
{
    static TdmArticleManagerUtils::PickerFactory f;
    return f;
}

} // namespace

// A new factory serves only frames not built yet; those already cached stay as they are.
void TdmArticleManagerUtils::SetPickerFactory(PickerFactory f) { pickerFactory() = std::move(f); }
void TdmArticleManagerUtils::SetImportWizardShower(ImportWizardShower w) { importWizardShower() = std::move(w); }

void TdmArticleManagerUtils::ShowImportWizard(int mode)
{
    // Checked before a task is requested, so a missing wizard leaves no import task behind.
    if (!importWizardShower())
        throw pv::Exception(QStringLiteral("The import wizard is not available."));
    pv::IntfPtr<IPvQjArticleTaskUI> task;
    Manager().NewImportTask(task);
    importWizardShower()(task, mode);
}

// Builds the frame on first request and returns the same one afterwards. It stays owned by this
// object; the caller borrows it. With no factory registered the result is null and nothing is
// cached, so a later call tries again.
QWidget* TdmArticleManagerUtils::EmoticonGrid(std::uint8_t set)
{
    if (set > 1)
        return nullptr;
    std::unique_ptr<QWidget>& frame = set == 0 ? FEmoticonGrid0 : FEmoticonGrid1;
    if (!frame && pickerFactory().EmoticonGrid) {
        TPvIGVImagesArray images;
        Manager().GetEmoticonImages(set, images);
        // The frame keeps its own copies of the pictures; the streams only carry them over.
        std::vector<std::unique_ptr<QIODevice>> streams;
        // The streams arrive as raw pointers and are owned here from now on; they must outlive the
        // factory call below. The loop takes records by reference so that the caption change
        // reaches images.
        for (auto& rec : images) {
            streams.emplace_back(rec.Stream);
            rec.Info.Caption.replace(QLatin1Char('_'), QLatin1Char(' '));
        }
        frame.reset(pickerFactory().EmoticonGrid(set, images));
    }
    return frame.get();
}

QWidget* TdmArticleManagerUtils::MoodWeatherGrid(std::uint8_t kind)
{
    // Must come first: kind - 1 is used as an array index below.
    if (kind != kMoodGrid && kind != kWeatherGrid)
        return nullptr;
    IconGrid& grid = FIconGrids[size_t(kind - 1)];
    // Returns the finished frame, or null while the factory or the icon module is absent; a later
    // call then tries again.
    if (grid.Frame || !pickerFactory().EmoticonGrid || !dmIcons)
        return grid.Frame.get();
    dmIcons->EnsureIconsOpen();
    if (!dmIcons->active())
        return nullptr;
    // A cursor of its own with the clone's filter, so the shared clone keeps its position.
    pv::DataCursor rows(kind == kMoodGrid ? dmIcons->cdsEmotionCloneMood() : dmIcons->cdsEmotionCloneWeather(), false);
    TPvIGVImagesArray images;
    // The image records hold raw pointers to these buffers. Keeping them by unique_ptr leaves
    // their addresses unchanged as the vector grows, and they live until the factory has returned.
    std::vector<std::unique_ptr<QBuffer>> streams;
    QHash<std::int32_t, QByteArray> pictures;
    for (rows.first(); !rows.eof(); rows.next()) {
        const std::int32_t id = rows.asInteger(QStringLiteral("PQZJEI_ID"));
        const QByteArray picture = rows.asBytes(QStringLiteral("PQZJEI_ICON"));
        // A row without a picture appears neither in the grid nor in the lookup by id.
        if (picture.isEmpty())
            continue;
        pictures.insert(id, picture);
        auto& stream = streams.emplace_back(std::make_unique<QBuffer>());
        // QBuffer accepts new data only while closed, so this has to precede open().
        stream->setData(picture);
        stream->open(QIODevice::ReadOnly);
        TPvIGVImagesRec rec;
        rec.Info.Id = id;
        rec.Info.Caption = rows.asString(QStringLiteral("PQZJEI_NAME"));
        rec.Info.HintText = rec.Info.Caption;
        rec.Stream = stream.get();
        images.append(rec);
    }
    // The factory receives 0 or 1 for the emoticon sets, so kinds are shifted up by one: a kind of
    // 1 goes out as 2.
    grid.Frame.reset(pickerFactory().EmoticonGrid(std::uint8_t(kind + 1), images));
    grid.Pictures = std::move(pictures);
    return grid.Frame.get();
}

// Requests the grid first because building it is what fills Pictures. The result is empty when the
// grid cannot be built or the id has no picture.
QByteArray TdmArticleManagerUtils::MoodWeatherPicture(std::uint8_t kind, std::int32_t id)
{
    if (!MoodWeatherGrid(kind))
        return {};
    return FIconGrids[size_t(kind - 1)].Pictures.value(id);
}

QWidget* TdmArticleManagerUtils::Symbols()
{
    if (!FSymbols && pickerFactory().Symbols)
        FSymbols.reset(pickerFactory().Symbols());
    return FSymbols.get();
}

QByteArray TdmArticleManagerUtils::WindowIcon(int index)
{
    if (index < 0 || index > 2)
        return {};
    TdmResourceManager* resources = PvAmbrel ? PvAmbrel->ResourceManager() : nullptr;
    if (!FIconsLoaded && resources) {
        // Set before loading, so pictures that fail are not tried again on every call. While there
        // is no resource manager the flag stays false and a later call can still load them. Each
        // picture has its own try block, so one failure does not cost the others.
        FIconsLoaded = true;
        for (int i = 0; i < 3; ++i) {
            QBuffer buffer;
            buffer.open(QIODevice::ReadWrite);
            try {
                if (i == 0)
                    resources->LoadImageResIcon0(&buffer);
                else if (i == 1)
                    resources->LoadImageResIcon1(&buffer);
                else
                    resources->LoadImageResIcon2(&buffer);
                FWindowIcons[size_t(i)] = buffer.data();
            } catch (const std::exception&) {
                // A missing picture library leaves the window with the program's icon.
            }
        }
    }
    return FWindowIcons[size_t(index)];
}

void TdmArticleManagerUtils::SetWindowOpener(WindowOpener o) { opener() = std::move(o); }
void TdmArticleManagerUtils::SetPrintServices(PrintServices p) { printServices() = std::move(p); }
void TdmArticleManagerUtils::SetArticleBrowserShower(BrowserShower b) { browserShower() = std::move(b); }

TdmArticleManagerUtils::TdmArticleManagerUtils()
{
    // The database module hands every new session token on; the manager compares both texts.
    if (dmQessikDB) {
        // The handler below reports only later tokens; one already issued has to be picked up
        // here.
        if (!dmQessikDB->DBAuthenticateToken.Value1.isEmpty())
            SetAuthenticateToken(dmQessikDB->DBAuthenticateToken);
        // The handler set before is copied into the new one and called first, so other listeners
        // keep getting tokens.
        auto previous = dmQessikDB->OnTokenChanged;
        dmQessikDB->OnTokenChanged = [previous](const TPvQjDBAuthenticateToken& token) {
            if (previous)
                previous(token);
            // Goes through the global pointer instead of capturing this, because the handler stays
            // installed after this object is destroyed.
            if (dmArticleManagerUtils)
                dmArticleManagerUtils->SetAuthenticateToken(token);
        };
    }
}

TdmArticleManagerUtils::~TdmArticleManagerUtils()
{
    // The data module holds the manager's lasting reference: the manager and the tasks it still
    // tracks go with it.
    pv::IntfPtr<IPvQjArticleManager> last = FArticleManager;
    if (!last)
        last = pv::IntfPtr<IPvQjArticleManager>(TPvQjArticleManager::GetInstance(0));
    // The local reference keeps the manager alive while the member is cleared and the instance
    // call below runs; it is released last.
    FArticleManager = {};
    TPvQjArticleManager::GetInstance(2);
    last = {};
}

IPvQjArticleManager& TdmArticleManagerUtils::Manager()
{
    // The member is assigned only after font and token are set, so if a step throws, the next call
    // starts again from the beginning.
    if (!FArticleManager) {
        ReadDefaultFont();
        pv::IntfPtr<IPvQjArticleManager> manager;
        GetArticleManager(manager);
        manager->SetDefaultFont(FDefaultFont);
        // Hands on a token that arrived before the manager existed.
        if (FHasToken)
            manager->SetAuthenticateToken(FToken);
        FArticleManager = manager;
    }
    return *FArticleManager;
}

void TdmArticleManagerUtils::GetArticleManager(pv::IntfPtr<IPvQjArticleManager>& manager)
{
    manager = pv::IntfPtr<IPvQjArticleManager>(TPvQjArticleManager::GetInstance(1));
}

void TdmArticleManagerUtils::ReadDefaultFont()
{
    FDefaultFont.Font1 = {TPvQjFileDataUtilsAppOptions::DefaultArticleEditorFontName(), 10, 0};
    // Stored options replace the fallback as a whole: name, size and colour.
    if (auto options = appOptions()) {
        const auto f = options->GetArticleEditorFont();
        FDefaultFont.Font1 = {f.Name, f.Size, static_cast<std::uint32_t>(f.Color)};
    }
    FDefaultFont.Font2 = {QStringLiteral("(Default Font)"), -1, 0};
}

void TdmArticleManagerUtils::OpenWindow(const pv::IntfPtr<IPvQjArticleTaskUI>& task, int value)
{
    if (!opener())
        throw pv::Exception(QStringLiteral("The editor window is not available."));
    // The font name is filled in by then, because the task came from Manager(), which reads the
    // font on first use.
    opener()(task, FDefaultFont.Font1.Name, value);
}

void TdmArticleManagerUtils::NewArticleInCollection(std::int32_t collectionId)
{
    WaitCursor wait;
    pv::IntfPtr<IPvQjArticleTaskUI> task;
    Manager().NewArticle(collectionId, 0, task);
    OpenWindow(task, 0);
}

void TdmArticleManagerUtils::NewArticleOnDate(double date)
{
    WaitCursor wait;
    pv::IntfPtr<IPvQjArticleTaskUI> task;
    Manager().NewArticleOnDate(0, task, date);
    OpenWindow(task, 0);
}

void TdmArticleManagerUtils::NewArticle()
{
    WaitCursor wait;
    pv::IntfPtr<IPvQjArticleTaskUI> task;
    Manager().NewDefaultArticle(0, task);
    OpenWindow(task, 0);
}

void TdmArticleManagerUtils::OpenArticle(std::int32_t articleId)
{
    pv::IntfPtr<IPvQjArticleTaskUI> task;
    // An article already being edited has its window brought up instead of getting a second task;
    // task stays empty when none is open.
    Manager().FindOpenArticle(articleId, task);
    if (task) {
        task->ShowWindow();
        return;
    }
    WaitCursor wait;
    Manager().OpenArticle(articleId, task);
    OpenWindow(task, 0);
}

// Does nothing for an article that is not open, so callers need not ask first.
void TdmArticleManagerUtils::CloseArticleTask(std::int32_t articleId)
{
    pv::IntfPtr<IPvQjArticleTaskUI> task;
    Manager().FindOpenArticle(articleId, task);
    if (task)
        task->RequestClose(true, 0);
}

void TdmArticleManagerUtils::SetAuthenticateToken(const TPvQjDBAuthenticateToken& token)
{
    FToken = token;
    FHasToken = true;
    // Tests the member rather than calling Manager(), which would create the manager merely to
    // pass on a token. Until it exists the stored copy waits.
    if (FArticleManager)
        FArticleManager->SetAuthenticateToken(token);
}

std::uint8_t TdmArticleManagerUtils::GetDefaultEditor()
{
    const std::uint8_t value = Manager().GetDefaultEditor();
    // 1 is reported as 0; any other value passes unchanged, so 2 stays 2.
    return value == 1 ? 0 : value;
}

void TdmArticleManagerUtils::ApplyEditorFontOptions()
{
    // Read again because Manager() reads the options only when it first obtains the manager;
    // windows opened later also take their font name from here.
    ReadDefaultFont();
    Manager().SetDefaultFont(FDefaultFont);
    Manager().SetEditorFont(SourceEditorFont());
}

TPvQjFontInfoRec TdmArticleManagerUtils::SourceEditorFont()
{
    TPvQjFontInfoRec font;
    if (auto options = appOptions()) {
        const auto f = options->GetSourceEditorFont();
        font.FontName = f.Name;
        font.Size = f.Size;
        font.Color = static_cast<std::uint32_t>(f.Color);
    }
    return font;
}

// This setter and the next two keep no copy here; the value goes straight to the manager, which is
// obtained if need be.
void TdmArticleManagerUtils::SetEmoticonAutoChange(bool value) { Manager().SetEmoticonAutoChange(value); }
void TdmArticleManagerUtils::SetCtrlClickLinks(bool value) { Manager().SetCtrlClickLinks(value); }
void TdmArticleManagerUtils::SetShowBookmarks(bool value) { Manager().SetShowBookmarks(value); }
void TdmArticleManagerUtils::ReloadBlogPostsOfOpenArticles() { Manager().ReloadBlogPostsOfAllTasks(); }

// Entries marked Open go to the editor, the rest to the browser. With entry 10 marked Open, entry
// 11 not, and articleId 10: 10 opens for editing, articleId becomes 0, and 11 is opened for
// viewing with a list holding only 11.
void TdmArticleManagerUtils::ShowArticleBrowser(const TPvJBrowseArticleArray& titles, std::int32_t articleId,
                                                const QString& text)
{
    if (titles.isEmpty())
        return;
    TPvJArticleTitleInfoArray list;
    for (const auto& entry : titles)
        if (!entry.Open)
            list.append(entry.Title);
    // Said before anything opens, so that a missing browser leaves nothing half done.
    const bool browse = articleId != 0 || !list.isEmpty();
    if (browse && !browserShower())
        throw pv::Exception(QStringLiteral("The entry browser is not available."));
    for (const auto& entry : titles) {
        if (!entry.Open)
            continue;
        OpenArticle(entry.Title.ArticleId);
        if (entry.Title.ArticleId == articleId)
            articleId = 0;
    }
    // Every entry opened for editing and no other asked for: nothing is left to view.
    if (articleId == 0 && list.isEmpty())
        return;
    WaitCursor wait;
    pv::IntfPtr<IPvQjArticleTaskUI> task;
    // An articleId still set wins over the list. Otherwise first() needs an entry, which the
    // return above guarantees.
    Manager().OpenArticleForViewing(articleId != 0 ? articleId : list.first().ArticleId, task);
    browserShower()(list, articleId, text, task);
}

void TdmArticleManagerUtils::PrintArticle(std::int32_t articleId, const QString& title, bool useDefaults, bool open)
{
    Q_UNUSED(open);
    TPvJArticleTitleInfoRec entry;
    entry.ArticleId = articleId;
    entry.Title = title;
    // A single article is printed as a list of one, so both ways share the same checks and setup.
    PrintArticles({entry}, useDefaults);
}

void TdmArticleManagerUtils::PrintArticles(const TPvJArticleTitleInfoArray& titles, bool useDefaults)
{
    if (titles.isEmpty())
        return;
    const PrintServices& print = printServices();
    const QString unavailable = QStringLiteral("Printing is not available.");
    // All three are required up front, even ShowSetup when the defaults are used, so nobody fills
    // in the setup only to learn that printing is missing.
    if (!print.DefaultOptions || !print.ShowSetup || !print.Queue)
        throw pv::Exception(unavailable);
    TPvJPrintOptionRec options;
    print.DefaultOptions(options);
    // Setup edits the default options in place; when it returns false, nothing is queued and no
    // error is raised.
    if (!useDefaults && !print.ShowSetup(options, GetMessageOwnerHandle()))
        return;
    if (!print.Queue(titles, options))
        throw pv::Exception(unavailable);
}
