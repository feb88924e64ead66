#pragma once
// The one way other subsystems reach articles: opening, creating and closing article tasks, and
// passing editor options to the open editors. Created by the start-up sequence without owner; the
// article manager comes into being on first use, so start-up pays nothing for it.
#include "core/dmResourceManager.h"
#include "core/ui/PvJArticleTitleInfo.h"
#include "editor/PvImageGridView.h"
#include "editor/PvJPrintOptionRec.h"
#include "editor/PvQjArticleManager.h"

#include <QBuffer>
#include <QHash>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>


// An entry handed to the article browser: opened for editing when Open, else listed in the browser.
struct TPvJBrowseArticleRec {
    TPvJArticleTitleInfoRec Title;
    bool Open = false;
};
using TPvJBrowseArticleArray = QList<TPvJBrowseArticleRec>;

class TdmArticleManagerUtils {
public:
    TdmArticleManagerUtils();
    ~TdmArticleManagerUtils();
    TdmArticleManagerUtils(const TdmArticleManagerUtils&) = delete;
    TdmArticleManagerUtils& operator=(const TdmArticleManagerUtils&) = delete;

    // Opens the editor window on a task (the editor window registers itself here; the integer is the
    // blogging data's value for opened entries, 0 for new ones).
    using WindowOpener = std::function<void(const pv::IntfPtr<IPvQjArticleTaskUI>& task, const QString& titleFont, int value)>;
    static void SetWindowOpener(WindowOpener opener);
    // What printing needs of the editor window (it registers them): the default options, the print
    // set-up (false: cancelled) and the print thread's queue (false: no print thread).
    struct PrintServices {
        std::function<void(TPvJPrintOptionRec& options)> DefaultOptions;
        std::function<bool(TPvJPrintOptionRec& options, QWidget* owner)> ShowSetup;
        std::function<bool(const TPvJArticleTitleInfoArray& titles, const TPvJPrintOptionRec& options)> Queue;
    };
    static void SetPrintServices(PrintServices services);
    // The article browser (the article library registers it): shows list with task, which views
    // articleId or the list's first entry.
    using BrowserShower = std::function<void(const TPvJArticleTitleInfoArray& list, std::int32_t articleId,
                                             const QString& text, const pv::IntfPtr<IPvQjArticleTaskUI>& task)>;
    static void SetArticleBrowserShower(BrowserShower shower);
    // The import-files wizard (the main window's folder registers it): runs on an import task.
    using ImportWizardShower = std::function<void(const pv::IntfPtr<IPvQjArticleTaskUI>& task, int mode)>;
    static void SetImportWizardShower(ImportWizardShower shower);
    // The picker frames every editor window shares (the editor window registers how they are made).
    struct PickerFactory {
        std::function<QWidget*(std::uint8_t set, const TPvIGVImagesArray& images)> EmoticonGrid;
        std::function<QWidget*()> Symbols;
    };
    static void SetPickerFactory(PickerFactory factory);

    void GetArticleManager(pv::IntfPtr<IPvQjArticleManager>& manager);
    void ReadDefaultFont();
    void NewArticleInCollection(std::int32_t collectionId);
    void NewArticleOnDate(double date);
    void NewArticle();
    void OpenArticle(std::int32_t articleId);
    void CloseArticleTask(std::int32_t articleId);
    // Entries flagged Open are opened for editing; the rest go to the browser, which views articleId
    // (unless it was among those opened) or the first of them.
    void ShowArticleBrowser(const TPvJBrowseArticleArray& titles, std::int32_t articleId, const QString& text);
    // The open flag is the browser's; the print thread loads every entry itself.
    void PrintArticle(std::int32_t articleId, const QString& title, bool useDefaults, bool open);
    void PrintArticles(const TPvJArticleTitleInfoArray& titles, bool useDefaults);
    // Runs the import-files wizard on a new import task; says so when no wizard is registered.
    void ShowImportWizard(int mode);
    void SetAuthenticateToken(const TPvQjDBAuthenticateToken& token);
    std::uint8_t GetDefaultEditor();
    void ApplyEditorFontOptions();
    // The HTML source view's font of the program options ("AppOption.ini"); empty without settings.
    static TPvQjFontInfoRec SourceEditorFont();
    void SetEmoticonAutoChange(bool value);
    void SetCtrlClickLinks(bool value);
    void SetShowBookmarks(bool value);
    void ReloadBlogPostsOfOpenArticles();
    const TPvQjDefaultFontRec& DefaultFont() const { return FDefaultFont; }
    // The shared picker of emoticon set 0 or 1 and the symbol picker, made on first use (null without
    // a registered factory or for another set); owned here.
    QWidget* EmoticonGrid(std::uint8_t set);
    QWidget* Symbols();
    // The mood picker (kind 1) and the weather picker (kind 2): emoticon frames of the icon rows of
    // that type, made by the emoticon factory on first use and owned here; null for another kind,
    // without a factory or without icon data.
    static constexpr std::uint8_t kMoodGrid = 1;
    static constexpr std::uint8_t kWeatherGrid = 2;
    QWidget* MoodWeatherGrid(std::uint8_t kind);
    // The picture of the mood or weather icon with the id as the grid shows it; empty when the grid
    // has none.
    QByteArray MoodWeatherPicture(std::uint8_t kind, std::int32_t id);
    // The editor window's icons 0 to 2 as picture bytes (empty for another index or without pictures).
    QByteArray WindowIcon(int index);
    // The article manager, made (with the default font and the token) on first use.
    IPvQjArticleManager& Manager();

private:
    void OpenWindow(const pv::IntfPtr<IPvQjArticleTaskUI>& task, int value);

    pv::IntfPtr<IPvQjArticleManager> FArticleManager;
    TPvQjDefaultFontRec FDefaultFont;
    TPvQjDBAuthenticateToken FToken;
    bool FHasToken = false;
    std::unique_ptr<QWidget> FEmoticonGrid0;
    std::unique_ptr<QWidget> FEmoticonGrid1;
    std::unique_ptr<QWidget> FSymbols;
    // Mood and weather: the picker and its pictures by icon id.
    struct IconGrid {
        std::unique_ptr<QWidget> Frame;
        QHash<std::int32_t, QByteArray> Pictures;
    };
    std::array<IconGrid, 2> FIconGrids;
    std::array<QByteArray, 3> FWindowIcons;
    bool FIconsLoaded = false;
};

// Set while the object exists.
extern TdmArticleManagerUtils* dmArticleManagerUtils;
