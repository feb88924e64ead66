#pragma once
// The editor window of one entry: command bar, information pane with the entry's fields, the title,
// one page per edit mode and the status bar. The task does the work; the window copies the task's
// properties into its panes when bound and back when saving. A failed save says why and leaves the
// window open with the entry modified.
#include "editor/PvQjArticleTaskIntf.h"
#include "editor_window/PvJDialogWindows.h"
#include "editor_window/PvJEditorWindowRules.h"

#include <QHash>
#include <QMainWindow>
#include <initializer_list>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QProgressBar;
class TframAttachment;
class TPvQjThemeClient;
struct TPvQjThemeInfoRec;
class TframSearchBrowser;
class TframWebSearchTextBox;
class TColorPickerController;
class TPvJTableSizeGrid;
class TframRecentArticle;
class TframArticleCategory;
class TdmArticleBlogInfoUtils;
class TframBlogArchive;
class TframMyComment;
class TframVisitorComment;
class TframSelectBlogListTree;
class TframArticleWPPageProperties;
class TPvJSNSAccountManager;
class TPvJSNSAccountUpdateObserver;
class TPvJArticleSavedObserver;
class TPvcxPopupEdit;
class TfrmPvJDlgFindReplace;
class IPvJEditorPluginHost;
struct TPvFunctionPointer;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QTextEdit;
class QTextCursor;
struct IPvQjArticleTaskPictureItem;
class QTimeEdit;
class QVBoxLayout;
class QToolBox;
class QToolButton;
namespace pv {
class CommandBar;
class CommandBarGroup;
class CommandBarTab;
}

// What sharing needs of the blog subsystems and the program's own commands; the program fills it as
// they become available.
struct TPvJEditorShareServices {
    // Set while the community journal is configured: whether the user has an account there.
    std::function<bool()> CommunityAccountExists;
    // Offers to set up the community account.
    std::function<void(QWidget* owner)> AskSetUpCommunityAccount;
    // Hands the entry to the publish controller (an empty target list: the entry's own blog lists);
    // true when the publish started. Without it the Share command is disabled.
    std::function<bool(QWidget* owner, std::int32_t articleId, bool interactive, const QList<std::int32_t>& targets,
                       bool publish, std::uint8_t articleType, const QString& title)>
        PublishArticle;
    // The program's Contact Us and Help; without them those commands are disabled.
    std::function<void()> ContactUs;
    std::function<void()> Help;
    // The notes wizard of the Note command: true with the picked notes' texts, in order. Without it
    // the command is disabled and says why.
    std::function<bool(QWidget* owner, QStringList& texts)> PickNotes;
};

class TfrmPvJRichTextEditor : public QMainWindow {
public:
    explicit TfrmPvJRichTextEditor(QWidget* parent = nullptr);
    ~TfrmPvJRichTextEditor() override;

    void SetTitleFontName(const QString& name);
    // Shows the task's entry; templateBlogListId is the blog list of the last template preview.
    void BindTask(const pv::IntfPtr<IPvQjArticleTaskUI>& task, int templateBlogListId);
    pv::IntfPtr<IPvQjArticleTaskUI> Task() const { return m_task; }

    // Validates, copies the panes into the entry and saves it; false (after saying why) when not saved.
    // When the entry was saved elsewhere (an import) since it was opened here, asks first.
    bool SaveArticle();
    void SetModified(bool value);
    bool IsModified() const { return m_modified; }
    // Closes without the save question.
    void CloseFromApplication();
    // Import into the entry (it is then modified) and export of it; false after saying why.
    bool ImportFrom(const QString& fileName);
    bool ExportTo(const QString& fileName, int filterIndex);
    void ShowWordCount();
    void InsertPicture(const QString& fileName);
    // The insert-picture wizard from a start page (0 the wizard, 1 from file, 2 from the web, 4 from a
    // web album, 5 from a photo tag); true when pictures were inserted.
    bool InsertPictureFrom(std::uint8_t startPage);
    // Hands the wizard's selection to the task; the picture at the caret becomes the selected one
    // and, when asked for with one picture, its properties open. True when pictures went in.
    bool InsertPictureSelection(const TPvQjInsertPictureSelectionRec& selection);
    // Shares the entry after the lock check and the save question; false when nothing was handed over.
    bool ShareArticle(bool toOneBlog, std::int32_t blogListId);
    // Sync Comment: asks the hub for the comments of the entry's posts (a saved entry only).
    void SyncComments();
    void UpdateSyncCommentCommand();
    // The blogging commands ("Web Jotara" groups, the archive pane, Share) follow the community
    // service: shown for true.
    void SetBloggingVisible(bool visible);
    bool BloggingVisible() const { return m_bloggingVisible; }
    // Prints the entry after the save question: quickPrint with the stored print options, else
    // through the print set-up; false when nothing was queued.
    bool PrintArticle(bool quickPrint);
    // The archive's count of this entry's running publish jobs: shows the progress and, when the
    // last job ends and the option says so, closes the window.
    void PublishJobsChanged(int running);
    void ShowPublishProgress(const QString& text, bool busy);
    // A web search in a tab after the entry's page; nothing for a blank text. The tab's browser.
    TframSearchBrowser* OpenSearchTab(const QString& text, std::int16_t engine);
    void CloseSearchTab(int index);
    QTabWidget* ArticleSearchPages() const { return m_pages; }
    TframWebSearchTextBox* SearchBox() const { return m_searchBox; }
    // Runs the insert-video wizard and inserts what it gives; true when a video was inserted.
    bool InsertVideo();

    // The parts tests and the commands reach.
    QLineEdit* TitleEdit() const { return m_title; }
    pvew::TitleState TitleState() const { return m_titleState; }
    pv::CommandBar* Bar() const { return m_bar; }
    QToolBox* InformationPane() const { return m_infoPane; }
    QTabBar* ModeTabs() const { return m_modeTabs; }
    QAction* Action(const QString& objectName) const;
    const pvew::TPvJEditorCommandState& CommandState() const { return m_commands; }
    // The number of the active edit mode (1 entry, 2 print preview, 3 template preview, 4 HTML source).
    std::uint8_t ActiveMode() const;
    void ActivateEditMode(std::uint8_t mode);
    QString StatusText(const QString& item) const;
    // The keyboard-state items shown as on ("CAPS", "NUM", "SCRL", then "INS" or "OVR"), by spaces.
    QString KeyboardStateText() const;
    // The find and replace window, made on first use and kept.
    TfrmPvJDlgFindReplace* FindDialog();
    // The drop-downs of the Home and Insert tabs: colour galleries (0 font colour, 1 highlight, 2 fill
    // colour), the table size grid, the emoticon and symbol pickers.
    TColorPickerController* ColorPicker(int kind) const { return kind >= 0 && kind < 3 ? m_colorPickers[kind] : nullptr; }
    std::uint32_t CurrentColor(int kind) const { return kind >= 0 && kind < 3 ? m_colors[kind] : 0; }
    QMenu* DropDown(const QString& actionName) const { return m_dropDowns.value(actionName); }
    TPvJTableSizeGrid* TableGrid() const { return m_tableGrid; }
    // The "Recent" page of the File page.
    TframRecentArticle* RecentArticles() const { return m_recent; }
    // The "Plugin" tab and the picture context's tab; plug-in functions load when their tab is shown.
    pv::CommandBarTab* PluginTab() const { return m_pluginTab; }
    pv::CommandBarTab* PictureTab() const { return m_pictureTab; }
    // The button of a plug-in function by its export name (null when none).
    QAction* PluginFunction(const QString& functionName) const;
    // The defaults every editor window shares: set here, stored and told to the other windows.
    void SetDefaultInsertPictureAction(std::uint8_t code);
    std::uint8_t DefaultInsertPictureAction() const { return m_insertPictureAction; }
    void SetDefaultSearchService(std::int16_t service);
    std::int16_t DefaultSearchService() const { return m_searchService; }
    // The menu under the search boxes' engine icon.
    QMenu* SearchEngineMenu() const { return m_engineMenu; }
    // The popup for a right-click on an item of that kind (0 to 3 text, 4 picture, 5 emoticon, 6
    // table), prepared for the caret; null for other kinds.
    QMenu* ContextPopup(std::uint8_t kind);
    QMenu* ResizeMenu() const { return m_resizeMenu; }
    // The entry mode's editing view.
    QTextEdit* EntryView() const;
    // The attachment pane's frame.
    TframAttachment* AttachmentFrame() const { return m_attachmentFrame; }

    // ---- commands (frmPvJRichTextEditorCommands.cpp, frmPvJRichTextEditorPopup.cpp) ----
    // The HTML source view's right-click popup, prepared for the word at its caret; null while the
    // source view is not shown.
    QMenu* SourcePopup();
    QPlainTextEdit* SourceView() const;
    // The font boxes' changes: an item of the name box, the text of the size box.
    void FontNameChosen(int index);
    void FontSizeChosen(const QString& text);
    // The Read-More tag's Remove and Show/Hide commands.
    void RemoveReadMoreTag();
    void ShowHideReadMoreTag();
    // Inserts the notes picked in the insert-note wizard, each after the first on a new line.
    void InsertNotes(const QStringList& contents);
    // The tab bar's right-click: selects the tab and opens the tab popup (Close Tab).
    void ShowSearchTabPopup(const QPoint& at);

    // Makes the utilities open entries in this window.
    static void Register();
    // Told of every saved entry (the article library fills it: it refreshes its lists).
    static std::function<void(const TPvQjArticleInfoRec&)>& ArticleSavedHandler();
    static TPvJEditorShareServices& ShareServices();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildCommandBar();
    void BuildInformationPane();
    QAction* MakeAction(const QString& name, const QString& caption, int command);
    void BuildEditModes();
    void ApplyModeLayout(std::uint8_t mode);
    void AttachTaskEvents();
    void LoadArticleFields();
    void StoreArticleFields(IPvQjArticleTaskProperties& p);
    void SetTitleText(const QString& text);
    // The title made from the entry date (and time) when the entry options say titles follow it.
    void TitleFromEntryDate(bool dateChanged);
    void SetTitleState(pvew::TitleState state);
    void TitleChanged();
    void UpdateCaption();
    void UpdateCommandState();
    void UpdateFontControls(const TPvQjFontInfoRec& font);
    void ShowPublicationTime(bool chosen, double dateTime);
    void MarkModified() { SetModified(true); }
    // Runs a command of the task; a failure is shown and stops only this command.
    template <typename F> void Run(F&& f);
    void ApplyZoomText(const QString& text);
    QMenu* MakeDropDown(const QString& actionName);
    void BuildColorPickers();
    void ApplyColor(int kind);
    // Puts the shared pickers of the article utilities into their drop-downs, taking their clicks.
    void PlaceEmoticonPickers();
    void PlaceSymbolPicker();
    void ReleaseSharedPickers();
    void SetWindowIconForTask(bool isNew, bool html);
    void BuildSearchBox();
    void UpdateShareCommand();
    void UpdateCommentBrowserCommand();
    // The blog notifications to every form: comment synchronisation ended, publish completed.
    void PublishFormMessage(int msg, qintptr wParam, qintptr lParam);
    // A new or modified entry is saved before sharing or printing, after a question unless the option
    // says always; false: stop.
    bool SaveBeforeHandOver(IPvQjArticleTaskProperties& p, const QString& option, const QString& doing,
                            const QString& verb);
    // Adds the trimmed name of the box to the list (once); a blank name asks for one.
    void AddNameFromEntry(QLineEdit* entry, QListWidget* list, const QString& what);
    // The category pane: the entry's own categories and its posts' blog categories on two pages.
    void BuildCategoryPane(QWidget* page, QVBoxLayout* layout);
    // The box's name added on the page in view: an own category, or a category of the focused blog.
    void AddCategoryFromEntry();
    // The category chooser's focused node: the user's own categories (type 3) or one blog's (10 to 13,
    // 15); false for a node that chooses nothing.
    bool ApplyCategoryNode();
    // The template preview of the entry with the chosen template (the built-in page without blog data);
    // false when nothing was applied.
    bool ApplyTemplate();
    // The template box shows the template tree's focused node.
    void ShowTemplateNode();
    // A node chosen in the template drop-down: show it and apply it, or go back to the previous one.
    void ChooseTemplate();
    TPvLkTagInfoArray ChosenTags() const;
    // Plug-in functions: the window's own manager, the buttons by category, the calls.
    void BindPlugins(bool html);
    void LoadFunctions(bool& loaded, void (IPvJEditorPluginHost::*registerFunctions)(),
                       std::initializer_list<pv::CommandBarGroup*> groups);
    void LoadTextFunctions();
    void LoadPictureFunctions();
    void AddFunctionButton(const TPvFunctionPointer& f);
    void RunTextFunction(std::uint8_t category, int index);
    void RunPictureFunction(int index);
    void ShowPictureContext(bool shown);
    // Popup menus and the picture context.
    void BuildPopupMenus();
    void BuildPictureTools();
    void EnableTableCommands(bool inTable);
    pv::IntfPtr<IPvQjArticleTaskPictureItem> SelectedPicture();
    void ResizePicture(std::uint8_t code);
    // A photo-album picture's Properties run the insert-picture wizard on it (not the size form).
    void EditPictureProperties(bool sizeForm);
    // The picture properties dialog on the selected picture; false when it was not confirmed.
    bool ShowPicturePropertiesDialog(bool sizeForm);
    void SetShortcutsAndIcons();
    // Mood (kind 1) and weather (kind 2): the buttons' pickers from the article utilities, the
    // picture of an icon id (false, nothing changed, when there is none) and the stored ids.
    void BuildMoodWeatherButton(QToolButton* button, std::uint8_t kind);
    void PlaceMoodWeatherGrid(std::uint8_t kind);
    bool ShowMoodWeather(std::uint8_t kind, std::int32_t id);
    void LoadMoodWeather(std::int32_t mood, std::int32_t weather);
    // The attachment pane: the frame, its bar's commands and the entry's linked photos.
    void BuildAttachmentPane();
    bool AttachmentSelected() const;
    void UpdateAttachmentCommands();
    void LoadAttachments(std::int32_t articleId, const TPvJAttachmentInfoRec& info);
    TPvJAttachmentInfoRec ChosenAttachments() const;
    // Stores the photo links listed and not stored yet for the saved entry.
    bool StoreAttachmentLinks(std::int32_t articleId);
    // The keyboard-state panel; Insert in the entry view switches between inserting and overwriting.
    void BuildKeyboardPanel();
    void UpdateKeyboardPanel();
    bool ToggleOverwrite(QObject* watched, QEvent* event);
    // The theme's colours on the window's panels, the web search box and, when bound, the task's views.
    void ApplyTheme(const TPvQjThemeInfoRec& theme);
    // The task's views, registered with the program's dialog-window list while this window has them.
    void RemoveDialogWindows();
    // Placement, information pane and ribbon: restored when binding, stored when closing.
    void RestoreLayout();
    void StoreLayout();
    void SetInformationPaneCollapsed(bool collapsed);
    void UpdateWorkspaceCommand();
    // The form broadcasts this window takes.
    void FormMessage(int msg, qintptr wParam, qintptr lParam);
    std::int32_t ArticleId() const;
    void MarkDefaultActions();
    TframWebSearchTextBox* ActiveSearchBox() const;

    pv::IntfPtr<IPvQjArticleTaskUI> m_task;
    pv::CommandBar* m_bar = nullptr;
    QSplitter* m_split = nullptr;
    QToolBox* m_infoPane = nullptr;
    QTabWidget* m_pages = nullptr;
    QWidget* m_titleBar = nullptr;
    QLineEdit* m_title = nullptr;
    QTabBar* m_modeTabs = nullptr;
    QStackedWidget* m_modePages = nullptr;
    QList<QWidget*> m_containers;
    TPvQjEditorEditModeArray m_modes;

    // "Properties"
    QDateEdit* m_writtenDate = nullptr;
    QCheckBox* m_timeCheck = nullptr;
    QTimeEdit* m_writtenTime = nullptr;
    QToolButton* m_mood = nullptr;
    QToolButton* m_weather = nullptr;
    QSpinBox* m_temperature = nullptr;
    QComboBox* m_unit = nullptr;
    // "Tag"
    QLineEdit* m_tagEntry = nullptr;
    QListWidget* m_tags = nullptr;
    TframArticleCategory* m_categoryFrame = nullptr;
    TdmArticleBlogInfoUtils* m_categories = nullptr;
    QLineEdit* m_categoryEntry = nullptr;
    QTabWidget* m_categoryPages = nullptr;
    TframSelectBlogListTree* m_categoryTree = nullptr;
    TPvcxPopupEdit* m_categoryPopup = nullptr;
    // "Post Properties"
    QPlainTextEdit* m_excerpt = nullptr;
    QCheckBox* m_pubCheck = nullptr;
    QDateEdit* m_pubDate = nullptr;
    QTimeEdit* m_pubTime = nullptr;
    // "Web Jotara Archive"
    TframBlogArchive* m_archive = nullptr;
    QList<QWidget*> m_blogGroups;
    bool m_bloggingVisible = true;
    TPvJSNSAccountManager* m_communityAccounts = nullptr;
    TPvJSNSAccountUpdateObserver* m_communityObserver = nullptr;
    // Saves of this window's entry made elsewhere: the next save asks before writing over them.
    std::unique_ptr<TPvJArticleSavedObserver> m_savedObserver;
    bool m_savingOwn = false;
    bool m_storedChanged = false;
    // "Comment"
    TframMyComment* m_myComment = nullptr;
    TframVisitorComment* m_visitorComment = nullptr;
    TframArticleWPPageProperties* m_pageProperties = nullptr;
    // "WordPress"
    QLineEdit* m_postPassword = nullptr;
    QLineEdit* m_slug = nullptr;

    QLabel* m_statusModified = nullptr;
    QLabel* m_statusLine = nullptr;
    QLabel* m_statusColumn = nullptr;
    QLabel* m_statusPage = nullptr;
    QLabel* m_statusHint = nullptr;
    QComboBox* m_fontName = nullptr;
    QComboBox* m_fontSize = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QProgressBar* m_progress = nullptr;
    QComboBox* m_templateBox = nullptr; // without blog data: the built-in page only
    TPvcxPopupEdit* m_templatePopup = nullptr;
    TframSelectBlogListTree* m_templateTree = nullptr;
    int m_templateBoxId = 0;
    QLabel* m_publishStatus = nullptr;
    TframWebSearchTextBox* m_searchBox = nullptr;
    int m_runningJobs = 0;

    TfrmPvJDlgFindReplace* m_findDialog = nullptr;
    TColorPickerController* m_colorPickers[3] = {};
    // Font colour, highlight and fill colour as Windows values.
    std::uint32_t m_colors[3] = {0, 0xFFFF, 0x1FFFFFFF};
    QHash<QString, QMenu*> m_dropDowns;
    TPvJTableSizeGrid* m_tableGrid = nullptr;
    QWidget* m_emoticonHolder = nullptr;
    QWidget* m_symbolHolder = nullptr;
    QWidget* m_moodHolder = nullptr;
    QWidget* m_weatherHolder = nullptr;
    TframAttachment* m_attachmentFrame = nullptr;
    QLabel* m_statusCaps = nullptr;
    QLabel* m_statusNum = nullptr;
    QLabel* m_statusScroll = nullptr;
    QLabel* m_statusInsert = nullptr;
    QList<TPvQjHandleInfoRec> m_dialogWindows;
    std::unique_ptr<TPvQjThemeClient> m_themeClient;
    TframRecentArticle* m_recent = nullptr;
    QHash<int, QList<QAction*>> m_numbered;
    QHash<QString, QAction*> m_actions;
    pvew::TPvJEditorCommandState m_commands;
    std::unique_ptr<IPvJEditorPluginHost> m_plugins;
    QHash<QString, QMenu*> m_pluginGroups;
    QList<QAction*> m_pluginTextActions;
    pv::CommandBarTab* m_pluginTab = nullptr;
    pv::CommandBarTab* m_pictureTab = nullptr;
    pv::CommandBarGroup* m_pluginInsert = nullptr;
    pv::CommandBarGroup* m_pluginFormat = nullptr;
    pv::CommandBarGroup* m_pluginPicture = nullptr;
    std::uint8_t m_insertPictureAction = 0;
    std::int16_t m_searchService = 0;
    QActionGroup* m_insertPictureDefaults = nullptr;
    QActionGroup* m_searchDefaults = nullptr;
    QMenu* m_engineMenu = nullptr;
    bool m_broadcasting = false;
    bool m_textFunctionsLoaded = false;
    bool m_pictureFunctionsLoaded = false;
    pvew::TPvJPreviewZoom m_zoom;
    pvew::TPvJPreviewPages m_previewPages;
    pvew::TitleState m_titleState = pvew::TitleState::Placeholder;
    TPvJAttachmentInfoRec m_attachment;
    int m_templateBlogListId = 0;
    bool m_loading = false;
    bool m_modified = false;
    bool m_askOnClose = true;
    bool m_closingByProgram = false;
    bool m_destroying = false;
    bool m_finished = false;
    QMenu* m_popupText = nullptr;
    QMenu* m_popupPicture = nullptr;
    QMenu* m_popupEmoticon = nullptr;
    QMenu* m_tableInsert = nullptr;
    QMenu* m_tableDelete = nullptr;
    QMenu* m_tableCell = nullptr;
    QMenu* m_moreSuggestions = nullptr;
    QMenu* m_resizeMenu = nullptr;
    QAction* m_resizeHeader = nullptr;
    QAction* m_ignoreAll = nullptr;
    QAction* m_addToDictionary = nullptr;
    QAction* m_spellingSeparator = nullptr;
    QList<QAction*> m_suggestionActions;
    QActionGroup* m_cellAlignment = nullptr;
    QActionGroup* m_pictureAlignment = nullptr;
    QString m_misspelt;
    int m_paneWidth = 230;
    // ---- commands ----
    void BuildEditorCommands();
    void PrepareSpellingItems(QMenu* menu, QMenu* more, QAction* separator, const QTextCursor& caret,
                              QPlainTextEdit* source);
    QMenu* m_popupSource = nullptr;
    QMenu* m_sourceMoreSuggestions = nullptr;
    QAction* m_sourceSpellingSeparator = nullptr;
    QMenu* m_popupTab = nullptr;
    int m_lastFontIndex = 0;
};
