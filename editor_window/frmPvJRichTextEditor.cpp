/*
 * Builds and runs the window in which one entry is written, previewed and saved. The constructor
 * lays out an empty window; BindTask then attaches a task, whose engine supplies the edit modes
 * and views, and fills the fields from the task's properties. From there control runs both ways:
 * the task's callbacks update status labels, buttons and font boxes, while user actions call the
 * task and refresh the commands. Saving copies the widgets back into the properties and asks the
 * task to store them. m_loading keeps programmatic changes from marking the entry modified,
 * m_destroying silences late callbacks, and m_finished lets the task be finished once only.
 */
#include "editor_window/frmPvJRichTextEditorParts.h"

#include "article_library/dmArticle.h"
#include "editor/PvQjArticleTaskPictureItem.h"
#include "editor/frmPvJDlgPictureProperties.h"
#include "core/ui/PvJObjThemeManager.h"

#include <QCursor>
#include <QTextEdit>

namespace {

// Hands the program's notifications to the window and lets them go on to its other handlers.
class EditorFormMessageFilter : public QObject {
public:
    // The filter becomes a child of the object passed in, so Qt deletes it with the window and the
    // handler's captured pointer does not outlive it.
    EditorFormMessageFilter(QObject* parent, std::function<void(const TPvJFormMessageEvent&)> handler)
        : QObject(parent), m_handler(std::move(handler))
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The cast below relies on this test: the type number is all that identifies the event's
        // class.
        if (event->type() == TPvJFormMessageEvent::EventType())
            m_handler(*static_cast<const TPvJFormMessageEvent*>(event));
        // Returning true here would swallow the event before the window and its other filters see
        // it.
        return false;
    }

private:
    std::function<void(const TPvJFormMessageEvent&)> m_handler;
};

} // namespace

// Creates the widgets and command bar first and connects the title afterwards, because the
// handlers reach into actions and labels that must exist by then. No task is bound yet, so
// handlers that need one test m_task.
TfrmPvJRichTextEditor::TfrmPvJRichTextEditor(QWidget* parent) : QMainWindow(parent)
{
    // Qt deletes the window after an accepted close, so whoever opened it must not delete it as
    // well. The destructor therefore normally runs after closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmPvJRichTextEditor"));
    installEventFilter(new EditorFormMessageFilter(
        this, [this](const TPvJFormMessageEvent& m) { PublishFormMessage(m.Msg, m.WParam, m.LParam); }));

    auto* root = new QWidget(this);
    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    m_bar = new pv::CommandBar(root);
    rootLayout->addWidget(m_bar);
    m_split = new QSplitter(Qt::Horizontal, root);
    rootLayout->addWidget(m_split, 1);
    setCentralWidget(root);

    BuildInformationPane();

    // Main pane: the article page and the web search tabs after it.
    m_pages = new QTabWidget(m_split);
    m_pages->setObjectName(QStringLiteral("pcArticleSearch"));
    auto* article = new QWidget(m_pages);
    auto* articleLayout = new QVBoxLayout(article);
    articleLayout->setContentsMargins(4, 4, 4, 4);
    m_titleBar = new QWidget(article);
    auto* titleLayout = new QHBoxLayout(m_titleBar);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLineEdit(m_titleBar);
    m_title->setObjectName(QStringLiteral("edTitle"));
    m_title->setMaxLength(254);
    // The placeholder is the box's placeholder text, so the text itself stays empty.
    m_title->setPlaceholderText(pvew::kTitlePlaceholder);
    // Lets eventFilter move the title between its placeholder and empty states as the focus comes
    // and goes.
    m_title->installEventFilter(this);
    titleLayout->addWidget(m_title, 1);
    articleLayout->addWidget(m_titleBar);
    BuildSearchBox();
    m_modeTabs = new QTabBar(article);
    m_modeTabs->setObjectName(QStringLiteral("tcEditModes"));
    m_modeTabs->setVisible(false);
    articleLayout->addWidget(m_modeTabs);
    m_modePages = new QStackedWidget(article);
    articleLayout->addWidget(m_modePages, 1);
    m_pages->addTab(article, QStringLiteral("Article"));
    m_pages->tabBar()->setVisible(false);
    m_pages->setTabsClosable(true);
    // The close button is removed from the article page on both sides, because the style decides
    // which side carries it. Page 0 must stay: the code takes index 0 for the article throughout.
    m_pages->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    m_pages->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    connect(m_pages, &QTabWidget::tabCloseRequested, this, [this](int index) { CloseSearchTab(index); });
    connect(m_pages->tabBar(), &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        // A double click beside the tabs reports -1, so the test rules out both that and the
        // article page.
        if (index > 0)
            CloseSearchTab(index);
    });
    // Connected after the article page was added: the first addTab already emits currentChanged,
    // at a time when the command bar's actions do not exist yet.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index > 0)
            m_bar->setContextVisible(QStringLiteral("Print"), false);
        else if (m_task)
            ApplyModeLayout(ActiveMode());
        // Copy depends on the current page, so the commands are worked out again at each page
        // change.
        UpdateCommandState();
    });
    m_split->addWidget(m_pages);
    m_split->setStretchFactor(1, 1);

    // Status bar: modified, line, column, page; hints.
    m_statusModified = new QLabel(QStringLiteral("Modified"), this);
    m_statusModified->setVisible(false);
    m_statusLine = new QLabel(QStringLiteral("Line: 1"), this);
    m_statusColumn = new QLabel(QStringLiteral("Column: 1"), this);
    m_statusPage = new QLabel(this);
    m_statusPage->setVisible(false);
    m_statusHint = new QLabel(this);
    statusBar()->addWidget(m_statusModified);
    statusBar()->addWidget(m_statusLine);
    statusBar()->addWidget(m_statusColumn);
    statusBar()->addWidget(m_statusPage);
    statusBar()->addWidget(m_statusHint, 1);
    // Runs as a marquee while publish jobs of this entry run.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbProgress"));
    m_progress->setMaximumWidth(120);
    m_progress->setVisible(false);
    statusBar()->addPermanentWidget(m_progress);
    BuildKeyboardPanel();
    // The post-progress strip stays hidden; its label carries the last publish status.
    m_publishStatus = new QLabel(QStringLiteral("Progress..."), this);
    m_publishStatus->setObjectName(QStringLiteral("lblPublishStatus"));
    m_publishStatus->setVisible(false);

    BuildCommandBar();
    // From here on the actions exist, which the title handlers and UpdateCommandState below depend
    // on.
    MarkDefaultActions();
    connect(m_title, &QLineEdit::textChanged, this, [this] { TitleChanged(); });
    connect(m_title, &QLineEdit::returnPressed, this, [this] {
        if (m_task)
            m_task->RefreshView();
    });
    SetTitleState(pvew::TitleState::Placeholder);
    UpdateCaption();
    UpdateCommandState();
    m_themeClient = std::make_unique<TPvQjThemeClient>();
    // Set before ApplyCurrentTheme, so that the handler is in place when the current theme is
    // applied.
    m_themeClient->OnApplyTheme = [this](const TPvQjThemeInfoRec& theme) { ApplyTheme(theme); };
    m_themeClient->ApplyCurrentTheme();
    resize(1000, 700);
    // A window opened after the value was applied starts with it, then follows it.
    if (PvAmbrel && PvAmbrel->CommunityAccounts()) {
        // The pointer is kept so that the destructor can tell whether the accounts object in use
        // is still the one that made the observer.
        m_communityAccounts = PvAmbrel->CommunityAccounts();
        SetBloggingVisible(m_communityAccounts->Subject().Value() != 0);
        m_communityObserver = m_communityAccounts->CreateObserver();
        m_communityObserver->OnUpdate = [this](std::uint8_t value) { SetBloggingVisible(value != 0); };
    }
    m_savedObserver = std::make_unique<TPvJArticleSavedObserver>();
    m_savedObserver->OnSaved = [this](const TPvQjDBArticleRowRec& saved) {
        // Notes that this entry was saved by someone else, which SaveArticle asks about before
        // overwriting. The window's own save is left out through m_savingOwn, and id 0 matches
        // nothing, so two entries that have no id yet are not taken for the same one.
        if (!m_savingOwn && !m_finished && saved.ArticleId != 0 && saved.ArticleId == ArticleId())
            m_storedChanged = true;
    };
    // Attached by raw pointer while the window keeps ownership, so the destructor has to detach it
    // before the unique_ptr deletes it.
    TdmArticle::SavedEntries().Attach(m_savedObserver.get());
}

// Takes the window apart while its widgets are still alive: the layout is stored first, then
// observers and handlers that capture this window are detached, then the task is finished. Child
// widgets go later, in the base class destructor, so nothing left behind may call back into this
// object.
TfrmPvJRichTextEditor::~TfrmPvJRichTextEditor()
{
    if (m_task)
        StoreLayout();
    ReleaseSharedPickers();
    // Set before the task is finished, since callbacks that arrive from here on test it and
    // return.
    m_destroying = true;
    TdmArticle::SavedEntries().Detach(m_savedObserver.get());
    // The observer is freed only through the object that created it. If the accounts object is
    // gone or has been replaced, the kept pointer is not followed.
    if (m_communityObserver && PvAmbrel && PvAmbrel->CommunityAccounts() == m_communityAccounts)
        m_communityAccounts->FreeObserver(m_communityObserver);
    m_communityObserver = nullptr;
    // The template tree and box go with the child widgets: detach their handlers first.
    if (m_templatePopup)
        disconnect(m_templatePopup, nullptr, this, nullptr);
    if (m_templateTree)
        m_templateTree->OnChoose = nullptr;
    RemoveDialogWindows();
    // Skipped when closeEvent has already finished the task; this covers a window deleted without
    // having been closed.
    if (m_task && !m_finished) {
        m_finished = true;
        m_task->Finish();
    }
    // Its handler captures this window, so it goes while the window's members are still usable.
    m_themeClient.reset();
    if (m_plugins)
        m_plugins->UnloadPlugins();
}


void TfrmPvJRichTextEditor::SetTitleFontName(const QString& name)
{
    // Works on a copy of the current font and replaces the family alone, so size and weight stay
    // as they were.
    QFont font = m_title->font();
    font.setFamily(name);
    m_title->setFont(font);
}

// Connects the window to a task in a fixed order: view registration, modes, events, fields,
// content, layout, and only then show. Without a task it just shows the empty window.
void TfrmPvJRichTextEditor::BindTask(const pv::IntfPtr<IPvQjArticleTaskUI>& task, int templateBlogListId)
{
    if (!task) {
        show();
        return;
    }
    m_task = task;
    m_templateBlogListId = templateBlogListId;
    m_storedChanged = false;
    // Filling boxes fires their change signals; while this scope holds, SetModified returns at
    // once and the entry does not count as edited.
    LoadingScope loading(m_loading, true);
    // First, so the views the modes create are registered.
    m_task->SetOnViewCreated([this](std::uint8_t, QWidget* handle, std::int32_t, std::int32_t) {
        if (m_destroying || !handle)
            return;
        // The same record is registered and remembered, so that RemoveDialogWindows can later take
        // out exactly what was added here.
        const TPvQjHandleInfoRec entry{0, handle};
        PvJAddDialogWindow(entry);
        m_dialogWindows.append(entry);
        m_modePages->update();
    });
    BuildEditModes();
    AttachTaskEvents();

    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    const std::uint8_t type = p->GetArticleType();
    // Article types 1 and 51 are handled as HTML entries, all others as rich text. ApplyModeLayout
    // makes the same test, so a new HTML type has to be added in both places.
    const bool html = type == 1 || type == 51;
    SetWindowIconForTask(p->IsNew(), html);
    // Export and Import for rich-text entries only; HTML entries keep Import and get the plug-in tab.
    Action(QStringLiteral("acExport"))->setVisible(!html);
    Action(QStringLiteral("acPageBreak"))->setVisible(!html);
    // Sets the visibility of each numbered action from its command number. For HTML entries the
    // page break action is passed over, as it was hidden just above and this loop could show it
    // again.
    for (auto it = m_numbered.cbegin(); it != m_numbered.cend(); ++it)
        for (QAction* a : it.value())
            if (a != Action(QStringLiteral("acPageBreak")) || !html)
                a->setVisible(m_commands.IsCommandVisible(it.key()));

    // Font lists
    m_fontName->clear();
    // Index 0 must remain the default item: UpdateFontControls selects it by position when the
    // text uses the document's own font.
    m_fontName->addItem(QStringLiteral("(Default)"));
    static const QStringList skipped = {QStringLiteral("Default"), QStringLiteral("WST_Czec"), QStringLiteral("WST_Engl"),
                                        QStringLiteral("WST_Fren"), QStringLiteral("WST_Germ"), QStringLiteral("WST_Ital"),
                                        QStringLiteral("WST_Span"), QStringLiteral("WST_Swed")};
    for (const QString& family : QFontDatabase::families())
        if (!skipped.contains(family))
            m_fontName->addItem(family);
    m_fontSize->clear();
    m_fontSize->addItem(QStringLiteral("(Default)"));
    // HTML knows seven font size steps, hence the seven fixed sizes, and the box is not editable
    // then. Rich text takes any typed size, with the list as a shortcut.
    if (html)
        m_fontSize->addItems({"8", "10", "12", "14", "18", "24", "36"});
    else
        m_fontSize->addItems({"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"});
    m_fontSize->setEditable(!html);

    LoadArticleFields();
    // How many blogs the entry is published to, as its post archive lists them.
    m_archive->SetArticleTask(m_task);
    m_publishStatus->setText(pvew::PublishedStateText(m_archive->GetPublishedCount()));
    m_task->LoadContentIntoEditor(true);
    m_task->RefreshTextStyleState();
    m_task->RefreshParaStyleState();
    ApplyTheme(m_themeClient->ThemeInfo());

    // View 2 is the print preview; its command is offered only if the task supplied such a mode.
    const bool hasPrintPreview =
        std::any_of(m_modes.cbegin(), m_modes.cend(), [](const TPvQjEditorEditModeRec& m) { return m.View == 2; });
    Action(QStringLiteral("acPrintPreview"))->setVisible(hasPrintPreview);
    m_runningJobs = 0;

    RestoreLayout();
    // Cleared directly and not through SetModified, which does nothing while m_loading is set. The
    // three lines together do what SetModified(false) would.
    m_modified = false;
    Action(QStringLiteral("acSave"))->setEnabled(false);
    m_statusModified->setVisible(false);
    BindPlugins(html);
    UpdateCommandState();
    SetBloggingVisible(m_bloggingVisible);
    show();
}

// Makes one page, one container and one tab for each mode the task lists, in the same order, so
// that an index into m_modes is also the index of the tab and of the stacked page. The handler for
// tab changes relies on this.
void TfrmPvJRichTextEditor::BuildEditModes()
{
    m_modes.clear();
    m_task->BuildContainerList(m_modes);
    // A task that lists no modes still gets a plain entry view. This also guarantees that the
    // m_modes.first() calls further down have an element to return.
    if (m_modes.isEmpty()) {
        TPvQjEditorEditModeRec entry;
        entry.View = 1;
        entry.Caption = QStringLiteral("Entry");
        m_modes.append(entry);
    }
    TPvQjContainerListArray containers;
    for (const TPvQjEditorEditModeRec& mode : m_modes) {
        auto* page = new QWidget(m_modePages);
        page->setProperty("mode", mode.View);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(mode.View == 1 || mode.View == 4 ? 9 : 0, 0, 0, 0);
        auto* container = new QWidget(page);
        container->setProperty("mode", mode.View);
        container->setLayout(new QVBoxLayout);
        container->layout()->setContentsMargins(0, 0, 0, 0);
        // The task's editor puts its view straight into the panel: let the layout size it.
        container->installEventFilter(this);
        layout->addWidget(container);
        if (mode.View == 3) {
            // The template strip sits under the preview.
            auto* strip = new QWidget(page);
            strip->setObjectName(QStringLiteral("pnlTemplate"));
            auto* row = new QHBoxLayout(strip);
            row->setContentsMargins(4, 2, 4, 2);
            row->addWidget(new QLabel(QStringLiteral("Template:"), strip));
            auto* tree = new TframSelectBlogListTree(strip);
            // With template data the strip gets a drop-down tree; without it a disabled box stands
            // in, and m_templateTree and m_templatePopup are not set here. Other code must
            // therefore test these pointers, as the destructor does.
            if (tree->HasData()) {
                m_templateTree = tree;
                tree->SetViewKind(15);
                tree->SetVisibleColumns(513);
                tree->resize(200, 180);
                tree->hide();
                m_templatePopup = new TPvcxPopupEdit(strip);
                m_templatePopup->setObjectName(QStringLiteral("cbTemplate"));
                m_templatePopup->setFixedWidth(200);
                m_templatePopup->Properties()->SetViewStyle(TPvcxPopupEditProperties::vsHideCursor);
                m_templatePopup->Properties()->SetPopupControl(tree);
                tree->OnChoose = [this] { ChooseTemplate(); };
                // Closing the drop-down without choosing keeps the box's template.
                connect(m_templatePopup, &TPvcxPopupEdit::PopupClosed, this, [this] { m_templateTree->LocateBlogList(m_templateBoxId); });
                // Settles which template to start with: a nonzero id from BindTask is used as
                // given, 0 means the DEF_TEMPLATE option is read, and -1 means no choice. For
                // example, 7 locates node 7, while 0 without a stored option ends as -1 and leaves
                // the tree where it is.
                int id = m_templateBlogListId;
                if (id == 0) {
                    id = -1;
                    if (dmOptions)
                        dmOptions->GetIntOption(QStringLiteral("DEF_TEMPLATE"), id, -1);
                }
                if (id != -1)
                    tree->LocateBlogList(id);
                ShowTemplateNode();
                row->addWidget(m_templatePopup);
            } else {
                // The tree was created only to ask whether it has data, and is dropped before its
                // place in the row is taken by the box.
                delete tree;
                m_templateBox = new QComboBox(strip);
                m_templateBox->setObjectName(QStringLiteral("cbTemplate"));
                m_templateBox->setMinimumWidth(200);
                m_templateBox->addItem(QStringLiteral("(Built-in page)"));
                // Blog templates come with the blog accounts; until they are loaded the built-in page shows.
                m_templateBox->setEnabled(false);
                m_templateBox->setToolTip(QStringLiteral("No blog templates are available yet."));
                row->addWidget(m_templateBox);
            }
            row->addStretch(1);
            layout->addWidget(strip);
        }
        m_modePages->addWidget(page);
        m_containers.append(container);
        m_modeTabs->addTab(mode.Caption);
        // The task gets each container together with its view number, which is how it knows which
        // panel belongs to which view.
        containers.append({container, mode.View});
    }
    m_pages->setTabText(0, m_modes.first().Caption);
    m_modeTabs->setVisible(m_modes.size() > 1);
    // Passes the address of an element of m_modes; changing that list makes such addresses
    // invalid, so the list is filled completely before this point.
    m_commands.SetMode(&m_modes.first());
    m_task->SetContainers(containers);
    // Connected after the tabs were added, so the currentChanged of the first addTab does not
    // switch views before the task has its containers.
    connect(m_modeTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index >= m_modes.size() || !m_task)
            return;
        const std::uint8_t view = m_modes[index].View;
        // The engine switches first, then the page, the commands and the layout follow, and the
        // view is redrawn last, once its panel is showing.
        Run([&] { m_task->SwitchView(view); });
        m_modePages->setCurrentIndex(index);
        m_commands.SetMode(&m_modes[index]);
        ApplyModeLayout(view);
        UpdateCommandState();
        Run([&] { m_task->RefreshView(); });
    });
    // No tab change has been handled for the first mode, so its layout is applied by hand.
    ApplyModeLayout(1);
}

// Gives the view number of the current tab, or 1, the entry view, while there are no tabs and the
// index is -1.
std::uint8_t TfrmPvJRichTextEditor::ActiveMode() const
{
    const int i = m_modeTabs->currentIndex();
    return i >= 0 && i < m_modes.size() ? m_modes[i].View : 1;
}

// Goes to the first mode with this view number by changing the tab, which runs the tab handler and
// with it the whole switch. Nothing happens if the task has no such mode or its tab is already
// current.
void TfrmPvJRichTextEditor::ActivateEditMode(std::uint8_t mode)
{
    for (int i = 0; i < m_modes.size(); ++i)
        if (m_modes[i].View == mode) {
            m_modeTabs->setCurrentIndex(i);
            return;
        }
}

// Shows and hides the parts that depend on the view: 1 is the entry, 2 the print preview, 3 the
// template preview and 4 the source. It also prepares the previews and the source view, so it does
// more than layout and is run again on returning from a search tab.
void TfrmPvJRichTextEditor::ApplyModeLayout(std::uint8_t mode)
{
    const bool preview = mode == 2 || mode == 3;
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    if (m_task)
        m_task->GetProperties(p);
    const bool html = p && (p->GetArticleType() == 1 || p->GetArticleType() == 51);
    // Line and column make sense where text is edited by lines. Mode 4 and a rich-text entry in
    // mode 1 show them; an HTML entry in mode 1 and both previews show the page label instead.
    const bool lines = !preview && !(mode == 1 && html);
    m_statusLine->setVisible(lines);
    m_statusColumn->setVisible(lines);
    m_statusPage->setVisible(!lines);
    m_titleBar->setVisible(!preview);
    // The source view's word wrap, as last chosen.
    QAction* wrap = Action(QStringLiteral("acSourceEditorWordWrap"));
    wrap->setVisible(mode == 4);
    if (mode == 4 && m_task) {
        // The source view's font and word wrap, as the options say.
        bool on = true;
        // Without file storage the options cannot be read: word wrap then stays on and the font is
        // left alone.
        if (PvQjFileStorage) {
            const TPvQjFileDataUtilsAppOptions options(PvQjFileStorage->FilePath(1));
            on = options.GetSourceEditorWordWrap();
            const TPvQjFontInfoRec font = TdmArticleManagerUtils::SourceEditorFont();
            Run([&] { m_task->SetEditorFont(font); });
        }
        wrap->setChecked(on);
        Run([&] { m_task->SetWordWrap(on); });
    }
    m_bar->setContextVisible(QStringLiteral("Print"), mode == 2);
    if (mode == 3 && m_task)
        ApplyTemplate();
    if (mode == 2 && m_task) {
        pv::HourglassCursor hourglass;
        // The page commands stay disabled until the task reports its pages through the preview
        // page callback, which enables those that apply.
        for (const char* name : {"acPreviewFirst", "acPreviewPrevious", "acPreviewNext", "acPreviewLast"})
            Action(QString::fromLatin1(name))->setEnabled(false);
        m_pageBox->setEnabled(false);
        Run([&] {
            // The title is handed over before formatting, because the box may hold text that has
            // not been saved yet and the preview is formatted from the task.
            p->SetTitle(m_title->text());
            m_task->FormatPreview();
            m_task->SetPrintPreviewZoom(1, 100);
        });
        // Resets the window's own zoom record along with the engine's, so the box and the view
        // agree whenever the preview is opened.
        m_zoom = {};
        m_zoomBox->setCurrentText(m_zoom.Text());
    }
}

void TfrmPvJRichTextEditor::ApplyZoomText(const QString& text)
{
    // The text is tried on a copy, so a refused value leaves m_zoom and the view unchanged and the
    // old text can be put back.
    pvew::TPvJPreviewZoom zoom = m_zoom;
    if (!zoom.Apply(text)) {
        ShowWarningMessage(pvew::kZoomRangeMessage, this);
        m_zoomBox->setCurrentText(m_zoom.Text());
        return;
    }
    m_zoom = zoom;
    // Writes back the zoom's own form of the text, which may differ from what was typed.
    m_zoomBox->setCurrentText(m_zoom.Text());
    Run([&] { m_task->SetPrintPreviewZoom(m_zoom.Mode, m_zoom.EnginePercent()); });
}

// Connects the task's callbacks to the window. They capture this window, and those that could
// arrive while it is going down test m_destroying before they touch a widget.
void TfrmPvJRichTextEditor::AttachTaskEvents()
{
    m_task->SetOnShowWindow([this] {
        show();
        raise();
        activateWindow();
    });
    m_task->SetOnCloseWindow([this](bool noQuestion, std::int32_t) {
        // The flag stays cleared, so closeEvent then closes without asking even when the entry is
        // modified.
        if (noQuestion)
            m_askOnClose = false;
        close();
    });
    m_task->SetOnModified([this](QObject*, std::int32_t) {
        if (!m_destroying)
            SetModified(true);
    });
    m_task->SetOnFocusEnter([this] {
        // The focus can enter many times, but Qt does not stack the same filter twice on one
        // object; a repeated install only moves it to the front.
        if (QTextEdit* view = EntryView())
            view->installEventFilter(this);
        UpdateKeyboardPanel();
        m_commands.SetEditorActive(true);
        UpdateCommandState();
    });
    m_task->SetOnFocusExit([this](QWidget*) {
        if (m_destroying)
            return;
        // A drop-down of this window holds the focus only while it is open: the commands keep
        // following the entry view, which gets the focus back when it closes.
        for (QWidget* w = QApplication::activePopupWidget(); w; w = w->parentWidget())
            if (w == this)
                return;
        // Reached only if no open popup belongs to this window; commands that need the entry view
        // are then switched off.
        m_commands.SetEditorActive(false);
        m_bar->setContextVisible(QStringLiteral("Picture Tools"), false);
        UpdateCommandState();
    });
    m_task->SetOnCaretItemChange([this](std::uint8_t kind) {
        if (m_destroying)
            return;
        // The kind of item at the caret steers the commands. In the entry view, kind 6 turns on
        // the table commands and kind 4 brings up the picture tools; other kinds turn both off.
        m_commands.SetCaretItem(kind, ActiveMode() == 1);
        if (ActiveMode() == 1) {
            EnableTableCommands(kind == 6);
            ShowPictureContext(kind == 4);
        }
        UpdateCommandState();
    });
    m_task->SetOnCaretPositionChange([this](const TPvQjCaretStateRec& caret) {
        if (m_destroying)
            return;
        m_statusLine->setText(QStringLiteral("Line: %1").arg(caret.Line));
        m_statusColumn->setText(QStringLiteral("Column: %1").arg(caret.Column));
        // The two list buttons exclude each other: kind 1 checks bullets, kind 2 numbering, and
        // any other value clears both.
        Action(QStringLiteral("acBullet"))->setChecked(caret.ListKind == 1);
        Action(QStringLiteral("acNumbering"))->setChecked(caret.ListKind == 2);
    });
    m_task->SetOnParaAlignmentChange([this](std::uint8_t alignment) {
        static const char* names[] = {"acAlignLeft", "acAlignCenter", "acAlignRight", "acAlignJustify"};
        // The array's order is the alignment's numbering. Alignment 2 checks acAlignRight and
        // clears the other three; a value above 3 clears all four.
        for (int i = 0; i < 4; ++i)
            Action(QString::fromLatin1(names[i]))->setChecked(i == alignment);
    });
    m_task->SetOnCurrentFontChange([this](const TPvQjFontInfoRec& font) { UpdateFontControls(font); });
    m_task->SetOnTextStyleChange([this](bool changed, const TPvQjFontInfoRec& font) {
        if (changed && m_commands.IsCommandVisible(10))
            UpdateFontControls(font);
    });
    m_task->SetOnHint([this](const QString& text, bool) { m_statusHint->setText(text); });
    m_task->SetOnHintEnd([this] { m_statusHint->clear(); });
    m_task->SetOnSearchResult([this](std::int32_t kind) {
        static const char* texts[] = {"", "The specified text was not found.", "Reached the beginning of entry.",
                                      "Reached the end of entry."};
        // The range test guards the array index as well: kinds outside 1 to 3 show no message.
        if (kind >= 1 && kind <= 3)
            ShowInfoMessage(QString::fromLatin1(texts[kind]), this);
    });
    m_task->SetOnReplaceAllDone([this](std::int32_t count) {
        ShowInfoMessage(QStringLiteral("%1 has completed its search of the document and has made %2 replacements.")
                            .arg(pvew::kProductName)
                            .arg(count),
                        this);
    });
    m_task->SetOnTitleFontChange([this](const TPvQjDefaultFontRec& fonts) { SetTitleFontName(fonts.Font1.Name); });
    m_task->SetOnPreviewPageChange([this](std::int32_t page, std::int32_t count) {
        m_previewPages = {page, count};
        Action(QStringLiteral("acPreviewFirst"))->setEnabled(m_previewPages.FirstEnabled());
        Action(QStringLiteral("acPreviewPrevious"))->setEnabled(m_previewPages.FirstEnabled());
        Action(QStringLiteral("acPreviewNext"))->setEnabled(m_previewPages.LastEnabled());
        Action(QStringLiteral("acPreviewLast"))->setEnabled(m_previewPages.LastEnabled());
        m_pageBox->setEnabled(m_previewPages.PageBoxEnabled());
        // The page number comes from the engine here, so the box must not emit valueChanged as if
        // the user had picked a page.
        const QSignalBlocker block(m_pageBox);
        // Keeps the range usable when no pages are reported: a count of 0 still gives a maximum of
        // 1.
        m_pageBox->setMaximum(std::max(1, count));
        m_pageBox->setValue(page);
        m_statusPage->setText(m_previewPages.StatusText());
    });
    m_task->SetOnContextMenuRequest([this](std::uint8_t kind, std::int32_t x, std::int32_t y) {
        if (m_destroying)
            return;
        QMenu* menu = ContextPopup(kind);
        QTextEdit* view = EntryView();
        // The position is in the coordinates of the view's viewport and has to be mapped to the
        // screen. Without a view the menu opens at the mouse pointer.
        if (menu)
            menu->popup(view ? view->viewport()->mapToGlobal(QPoint(x, y)) : QCursor::pos());
    });
    m_task->SetOnGetSourcePopupMenu([this] {
        if (QMenu* menu = m_destroying ? nullptr : SourcePopup())
            menu->popup(QCursor::pos());
    });
    // The task's picture properties: the dialog's normal or size form on the picture.
    m_task->SetOnEditPicture([this](std::uint8_t mode, std::uint8_t& action, TPvQjPictureInfoRec& info) {
        TfrmPvJDlgPictureProperties::EditPicture(this, nullptr, mode, action, info);
    });
    m_task->SetOnEditHyperlink([this](std::uint8_t& action, TPvQjHyperlinkInfoRec& link) {
        TfrmPvJDlgHyperlinkEditor dialog(this);
        dialog.BookmarkProvider = [this](QStringList& names) {
            if (m_task)
                m_task->GetBookmarks(names);
        };
        // Tells the task what to do with the link: 0 to apply the edited one, 1 to remove it, 2 if
        // the dialog was cancelled.
        action = dialog.Execute(link) == kMrOk ? (dialog.LinkRemoved ? 1 : 0) : 2;
    });
}

// Called from closeEvent and again from the destructor; clearing the list means the second call
// finds nothing to unregister.
void TfrmPvJRichTextEditor::RemoveDialogWindows()
{
    for (const TPvQjHandleInfoRec& entry : std::as_const(m_dialogWindows))
        PvJRemoveDialogWindow(entry);
    m_dialogWindows.clear();
}

void TfrmPvJRichTextEditor::UpdateFontControls(const TPvQjFontInfoRec& font)
{
    // Setting the boxes fires the same signals as a user's choice; the scope marks these changes
    // as display only.
    LoadingScope loading(m_loading, true);
    if (font.IsDocumentFontName)
        m_fontName->setCurrentIndex(0);
    else
        m_fontName->setCurrentIndex(font.FontName.isEmpty() ? -1 : m_fontName->findText(font.FontName));
    if (font.IsDocumentFontSize)
        m_fontSize->setCurrentIndex(0);
    else
        m_fontSize->setCurrentText(font.Size == 0 ? QString() : QString::number(font.Size));
    Action(QStringLiteral("acSubScript"))->setChecked(font.SubSuperScript == 2);
    Action(QStringLiteral("acSuperScript"))->setChecked(font.SubSuperScript == 1);
    // Style is a set of bits: 1 bold, 2 italic, 4 underline, 8 strike-out. A value of 5 checks
    // bold and underline.
    Action(QStringLiteral("acBold"))->setChecked(font.Style & 1);
    Action(QStringLiteral("acItalic"))->setChecked(font.Style & 2);
    Action(QStringLiteral("acUnderline"))->setChecked(font.Style & 4);
    Action(QStringLiteral("acStrikeOut"))->setChecked(font.Style & 8);
}

// Works out again which commands can be used. It is called after changes of mode, page, focus or
// caret item, so it must stay cheap and must not change the state it reads.
void TfrmPvJRichTextEditor::UpdateCommandState()
{
    for (auto it = m_numbered.cbegin(); it != m_numbered.cend(); ++it) {
        // One command number can have several actions, which share the answer. Numbers 4 and 5,
        // cut and copy, have rules of their own.
        bool enabled = m_commands.IsActionEnabled(it.key());
        if (it.key() == 4)
            enabled = m_commands.IsCutEnabled();
        else if (it.key() == 5) {
            // On a web search tab, copy refers to the browser's selection. The cast gives null on
            // the article page, and the entry's rule applies.
            auto* browser = qobject_cast<TframSearchBrowser*>(m_pages->currentWidget());
            enabled = browser ? browser->CanCopy() : m_commands.IsCopyEnabled(ActiveMode());
        }
        for (QAction* a : it.value())
            a->setEnabled(enabled);
    }
    // The font boxes follow Bold.
    const bool fonts = m_commands.IsActionEnabled(15);
    m_fontName->setEnabled(fonts);
    m_fontSize->setEnabled(fonts);
    // Text functions work on the entry mode only.
    for (QAction* a : std::as_const(m_pluginTextActions))
        a->setEnabled(m_task && ActiveMode() == 1);
    // Includes the test for a task, so that CanUndo and CanRedo below are not called without one.
    const bool active = m_commands.EditorActive() && m_task;
    Action(QStringLiteral("acUndo"))->setEnabled(active && m_task->CanUndo());
    Action(QStringLiteral("acRedo"))->setEnabled(active && m_task->CanRedo());
    UpdateShareCommand();
    UpdateSyncCommentCommand();
}

QString TfrmPvJRichTextEditor::StatusText(const QString& item) const
{
    if (item == QLatin1String("Line"))
        return m_statusLine->text();
    if (item == QLatin1String("Column"))
        return m_statusColumn->text();
    if (item == QLatin1String("Page"))
        return m_statusPage->text();
    // isVisibleTo asks whether the label would show if the window did, so the answer is right even
    // while the window itself is hidden. An unmodified entry gives an empty text.
    if (item == QLatin1String("Modified"))
        return m_statusModified->isVisibleTo(const_cast<TfrmPvJRichTextEditor*>(this)) ? m_statusModified->text() : QString();
    // Any other name yields the hint text.
    return m_statusHint->text();
}

TfrmPvJDlgFindReplace* TfrmPvJRichTextEditor::FindDialog()
{
    // The dialog is made at first use and then reused, which keeps its handlers and the last
    // search in place.
    if (m_findDialog)
        return m_findDialog;
    m_findDialog = new TfrmPvJDlgFindReplace(this, false);
    // Translates the dialog's choices into the engine's search record. A fresh search clears
    // Continued, so the engine can tell a first search from find next. The handlers capture this
    // lambda by value, since they outlive the function.
    auto options = [](const TPvJFindReplaceOptionsRec& o, bool newSearch, bool all) {
        TPvQjSearchOptionsRec r;
        r.FromEdge = o.Start == 0;
        r.Down = o.Direction == 1;
        r.Continued = !newSearch;
        r.MatchCase = o.MatchCase;
        r.WholeWords = o.WholeWord;
        r.ReplaceAll = all;
        return r;
    };
    m_findDialog->OnFind = [this, options](const QString& text, const TPvJFindReplaceOptionsRec& o, bool fresh) {
        Run([&] { m_task->FindText(text, options(o, fresh, false)); });
    };
    m_findDialog->OnReplace = [this, options](const QString& text, const QString& with, bool fresh,
                                              const TPvJFindReplaceOptionsRec& o) {
        Run([&] { m_task->ReplaceText(text, with, options(o, fresh, false)); });
    };
    m_findDialog->OnReplaceAll = [this, options](const QString& text, const QString& with, bool fresh,
                                                 const TPvJFindReplaceOptionsRec& o) {
        Run([&] { m_task->ReplaceText(text, with, options(o, fresh, true)); });
    };
    return m_findDialog;
}


// ---- title ----

void TfrmPvJRichTextEditor::SetTitleState(pvew::TitleState state)
{
    m_titleState = state;
    m_title->setProperty("titleState", static_cast<int>(state));
    QPalette palette = m_title->palette();
    // Only a real title is drawn in the normal text colour; the empty and placeholder states are
    // grey.
    palette.setColor(QPalette::Text, state == pvew::TitleState::Entered ? QApplication::palette().color(QPalette::Text)
                                                                         : QColor(Qt::gray));
    m_title->setPalette(palette);
    m_title->setCursor(state == pvew::TitleState::Entered ? Qt::IBeamCursor : Qt::PointingHandCursor);
}

void TfrmPvJRichTextEditor::SetTitleText(const QString& text)
{
    {
        // Blocks textChanged, because a title set by the program must not run TitleChanged and
        // mark the entry modified. State and caption are therefore updated by hand below.
        const QSignalBlocker block(m_title);
        m_title->setText(text);
    }
    SetTitleState(pvew::TitleStateOf(text, true));
    UpdateCaption();
}

void TfrmPvJRichTextEditor::TitleChanged()
{
    // Has no effect while fields are being loaded, whereas the state and caption below always
    // follow the text.
    SetModified(true);
    SetTitleState(pvew::TitleStateOf(m_title->text()));
    UpdateCaption();
}

void TfrmPvJRichTextEditor::UpdateCaption()
{
    setWindowTitle(pvew::EditorCaption(m_title->text()));
}

// ---- fields ----

void TfrmPvJRichTextEditor::ShowPublicationTime(bool chosen, double dateTime)
{
    m_pubDate->setEnabled(chosen);
    m_pubTime->setEnabled(chosen);
    if (chosen) {
        // An empty special text turns the blank display off, so that even the minimum date would
        // show as a date.
        m_pubDate->setSpecialValueText(QString());
        m_pubDate->setDate(pv::toQDate(dateTime));
        m_pubTime->setTime(pv::toQTime(dateTime));
    } else {
        // Blank while not chosen.
        m_pubDate->setSpecialValueText(QStringLiteral(" "));
        // A date box shows its special text only at its minimum date, so the date is moved there.
        // The text is a space because an empty one would switch the feature off.
        m_pubDate->setDate(m_pubDate->minimumDate());
    }
}

// Copies the task's properties into the widgets; StoreArticleFields is the way back, so a field
// added to one belongs in the other. The order matters at the end: handlers are connected only
// after the first fill.
void TfrmPvJRichTextEditor::LoadArticleFields()
{
    LoadingScope loading(m_loading, true);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    Action(QStringLiteral("acDraft"))->setChecked(p->GetDraft() != 0);
    Action(QStringLiteral("acLock"))->setChecked(p->GetLocked() != 0);
    SetTitleText(p->GetTitle());

    m_writtenDate->setDate(pv::toQDate(p->GetEntryDate()));
    const double time = p->GetEntryTime();
    // An entry may have a date without a time. The box is then disabled and holds the current time
    // as a starting value for when it is ticked.
    const bool hasTime = pv::isDateTimeSet(time);
    m_timeCheck->setChecked(hasTime);
    m_writtenTime->setEnabled(hasTime);
    m_writtenTime->setTime(hasTime ? pv::toQTime(time) : QTime::currentTime());

    LoadMoodWeather(p->GetMood(), p->GetWeather());
    m_temperature->setValue(p->GetTemperature());
    // A stored unit outside the two the box offers is brought to the nearest one instead of
    // clearing the selection.
    m_unit->setCurrentIndex(std::clamp(p->GetTemperatureUnit(), 0, 1));
    m_slug->setText(p->GetSlug());
    m_postPassword->setText(p->GetPostPassword());
    const TPvQjPublicationTimeRec pub = p->GetPublicationTime();
    // The stored flag is the reverse of the check box: NotChosen 0 means that a time was chosen.
    m_pubCheck->setChecked(pub.NotChosen == 0);
    ShowPublicationTime(pub.NotChosen == 0, pub.DateTime);
    m_excerpt->setPlainText(p->GetExcerpt());
    // Each choice reads the value its caption names.
    m_visitorComment->SetAllowComments(p->GetAllowComments());
    m_visitorComment->SetAllowPings(p->GetAllowPings());
    m_myComment->BindArticle(p.get());
    m_tags->clear();
    for (const TPvLkTagInfoRec& tag : p->GetTags())
        m_tags->addItem(tag.Name);
    m_categories->LoadFromArticle(m_task);
    LoadAttachments(p->GetArticleId(), p->GetAttachmentInfo());
    m_pageProperties->LoadFromArticle(p.get());

    // Change handlers, attached once after the first load.
    if (m_writtenDate->property("attached").toBool())
        return;
    m_writtenDate->setProperty("attached", true);
    connect(m_writtenDate, &QDateEdit::dateChanged, this, [this] {
        TitleFromEntryDate(true);
        MarkModified();
    });
    connect(m_writtenTime, &QTimeEdit::timeChanged, this, [this] {
        TitleFromEntryDate(false);
        MarkModified();
    });
    connect(m_timeCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_writtenTime->setEnabled(on);
        MarkModified();
    });
    connect(m_temperature, &QSpinBox::valueChanged, this, [this] { MarkModified(); });
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] { MarkModified(); });
    connect(m_slug, &QLineEdit::textChanged, this, [this] { MarkModified(); });
    connect(m_postPassword, &QLineEdit::textChanged, this, [this] { MarkModified(); });
    connect(m_excerpt, &QPlainTextEdit::textChanged, this, [this] { MarkModified(); });
    connect(m_pubDate, &QDateEdit::dateChanged, this, [this] { MarkModified(); });
    connect(m_pubTime, &QTimeEdit::timeChanged, this, [this] { MarkModified(); });
    connect(m_pubCheck, &QCheckBox::toggled, this, [this](bool on) {
        // During a load the box is set from the stored value; going on would replace the stored
        // publication time with the present one.
        if (m_loading)
            return;
        // Ticking the box proposes the current moment, and unticking it blanks the date.
        ShowPublicationTime(on, pv::Now());
        MarkModified();
    });
    m_visitorComment->OnSettingsChanged = [this] { MarkModified(); };
    m_myComment->OnCommentsChanged = [this] { MarkModified(); };
}

// Writes the widgets into the properties. Nothing is stored for good here; that happens when
// SaveArticle calls the task's Save.
void TfrmPvJRichTextEditor::StoreArticleFields(IPvQjArticleTaskProperties& p)
{
    p.SetDraft(Action(QStringLiteral("acDraft"))->isChecked() ? 1 : 0);
    p.SetLocked(Action(QStringLiteral("acLock"))->isChecked() ? 1 : 0);
    p.SetTitle(m_title->text());
    p.SetEntryDate(pv::fromQDate(m_writtenDate->date()));
    // An unticked box stores the marker for no time, which the next load reads as such, and not
    // the time still visible in the disabled box.
    p.SetEntryTime(m_timeCheck->isChecked() ? pv::fromQTime(m_writtenTime->time()) : kNoTime);
    // The chosen icon is kept as a property on the widget; one that was never set converts to 0.
    p.SetMood(m_mood->property("iconId").toInt());
    p.SetWeather(m_weather->property("iconId").toInt());
    p.SetTemperature(m_temperature->value());
    p.SetTemperatureUnit(m_unit->currentIndex());
    p.SetExcerpt(m_excerpt->toPlainText());
    p.SetSlug(m_slug->text());
    p.SetPostPassword(m_postPassword->text());
    TPvQjPublicationTimeRec pub;
    pub.NotChosen = m_pubCheck->isChecked() ? 0 : 1;
    // The date and time boxes are joined into one value only when a time was chosen; otherwise
    // they hold nothing worth keeping.
    if (m_pubCheck->isChecked())
        pub.DateTime = pv::ComposeDateTime(pv::fromQDate(m_pubDate->date()), pv::fromQTime(m_pubTime->time()));
    p.SetPublicationTime(pub);
    // the blog's own setting (-1) is kept as 255
    p.SetAllowComments(static_cast<std::uint8_t>(m_visitorComment->GetAllowComments()));
    p.SetAllowPings(static_cast<std::uint8_t>(m_visitorComment->GetAllowPings()));
    p.SetPingServers(m_myComment->GetPingServers());
    p.SetTags(ChosenTags());
    m_categories->SaveToArticle();
    p.SetAttachmentInfo(ChosenAttachments());
    m_pageProperties->SaveToArticle(&p);
}

// The single switch for the modified state, keeping the flag, the Save command and the status
// label in step. Calls made during a load are ignored, including those with false.
void TfrmPvJRichTextEditor::SetModified(bool value)
{
    if (m_loading)
        return;
    m_modified = value;
    Action(QStringLiteral("acSave"))->setEnabled(value);
    m_statusModified->setVisible(value);
}

// Checks the entry, stores it and tells the rest of the program. It returns false when there is no
// task, the title is missing, the user declines to overwrite or saving fails, and closeEvent keeps
// the window open in each of these cases.
bool TfrmPvJRichTextEditor::SaveArticle()
{
    if (!m_task)
        return false;
    pv::HourglassCursor hourglass;
    // The date box is enabled only while a publication time is chosen, so an unused date is not
    // checked.
    if (m_pubDate->isEnabled()) {
        const double date = pv::fromQDate(m_pubDate->date());
        const double checked = pvew::CheckedPublicationDate(date, m_pubDate->date().isValid(), pv::Today());
        if (checked != date) {
            // The program is correcting the date here, so the change must not count as an edit.
            LoadingScope loading(m_loading, true);
            m_pubDate->setDate(pv::toQDate(checked));
        }
    }
    if (pvew::IsTitleMissing(m_titleState)) {
        ShowInfoMessage(pvew::kMissingTitleMessage, this);
        // The previews hide the title bar, so the entry mode has to come first for the title box
        // to be able to take the focus.
        ActivateEditMode(1);
        m_title->setFocus();
        return false;
    }
    // Written over silently, what was saved elsewhere would be lost.
    if (m_storedChanged && AskYesNo(pvew::kStoredEntryChangedQuestion, this) != kMrYes)
        return false;
    // While this holds, the notification about a saved entry is known to be the window's own. The
    // rollback restores the flag on every way out, exceptions included.
    const QScopedValueRollback<bool> saving(m_savingOwn, true);
    try {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        m_task->GetProperties(p);
        StoreArticleFields(*p);
        // A refusal is turned into an exception, so that it takes the same path as errors thrown
        // by the calls around it.
        if (!m_task->Save())
            throw pv::Exception(QStringLiteral("The entry was not saved."));
        m_storedChanged = false;
        // Done after Save because a new entry may not have its id before.
        StoreAttachmentLinks(p->GetArticleId());
        SetModified(false);
        // a saved entry can have its comments synced
        UpdateSyncCommentCommand();
        UpdateCommentBrowserCommand();
        TPvQjArticleInfoRec info;
        p->GetArticleInfo(info);
        if (ArticleSavedHandler())
            ArticleSavedHandler()(info);
    } catch (const std::exception& e) {
        // The window stays open and modified; the text is intact.
        ShowErrorMessage(QStringLiteral("The entry could not be saved.\n%1").arg(ErrorText(e)), this);
        return false;
    }
    return true;
}

// For closing by the program itself: closeEvent then asks nothing, so changes worth keeping must
// have been saved beforehand.
void TfrmPvJRichTextEditor::CloseFromApplication()
{
    m_closingByProgram = true;
    close();
}

// ---- events ----

bool TfrmPvJRichTextEditor::eventFilter(QObject* watched, QEvent* event)
{
    // One filter serves several objects: the mode containers, the title, the tag list and the
    // entry view. The overwrite key is tried first, whichever of them the event belongs to.
    if (ToggleOverwrite(watched, event))
        return true;
    // ChildPolished arrives when the child is fully built, which ChildAdded does not promise. The
    // cast before the test is used only to compare pointers.
    if (event->type() == QEvent::ChildPolished && m_containers.contains(static_cast<QWidget*>(watched))) {
        auto* container = static_cast<QWidget*>(watched);
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        // Dialogs and popups are windows of their own and stay out of the layout; the index test
        // keeps a view from being added twice.
        if (child && !child->isWindow() && container->layout()->indexOf(child) < 0)
            container->layout()->addWidget(child);
    } else if (watched == m_title) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
            // A click or the focus ends the placeholder state, so the title counts as empty and
            // waiting for input.
            if (m_titleState == pvew::TitleState::Placeholder) {
                LoadingScope loading(m_loading, true);
                SetTitleState(pvew::TitleState::Empty);
            }
            break;
        case QEvent::FocusOut:
            // A title of blanks only is treated as none: it is cleared and the placeholder
            // returns. The blocker keeps this from running TitleChanged.
            if (m_title->text().trimmed().isEmpty()) {
                LoadingScope loading(m_loading, true);
                const QSignalBlocker block(m_title);
                m_title->clear();
                SetTitleState(pvew::TitleState::Placeholder);
            }
            break;
        default:
            break;
        }
    } else if (watched == m_tags && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        auto* list = static_cast<QListWidget*>(watched);
        if (list->currentItem()) {
            // takeItem only removes the item from the list and leaves it to the caller to delete.
            delete list->takeItem(list->currentRow());
            MarkModified();
            // The key has been used up here; with no current item it goes on to the default
            // handling.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmPvJRichTextEditor::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // The lock keys may have changed in another program.
        UpdateKeyboardPanel();
        // Redraws only if the entry view was the active editor, since coming back to the window
        // does not otherwise concern it.
        if (m_task && m_commands.EditorActive())
            Run([&] { m_task->RefreshView(); });
    }
    QMainWindow::changeEvent(event);
}

// Decides whether the window may close, then finishes the task. Once the event is accepted the
// window is deleted, so no step after that may be refused.
void TfrmPvJRichTextEditor::closeEvent(QCloseEvent* event)
{
    if (!m_closingByProgram && m_askOnClose && m_modified) {
        const int answer = AskYesNoCancel(pvew::SaveChangesQuestion(m_title->text(), m_titleState), 1, this);
        // Cancel keeps the window open, and so does Yes if the save does not succeed. No closes
        // and drops the changes.
        if (answer == kMrCancel || (answer == kMrYes && !SaveArticle())) {
            event->ignore();
            return;
        }
    }
    event->accept();
    m_bar->hideBackstage();
    RemoveDialogWindows();
    if (m_task && !m_finished) {
        // Set before Finish, so that callbacks the task makes while shutting down are ignored.
        m_destroying = true;
        m_finished = true;
        m_task->Finish();
    }
}

// One handler shared by all editor windows. As a static inside the function it is created at the
// first call, whatever the order in which other statics are set up.
std::function<void(const TPvQjArticleInfoRec&)>& TfrmPvJRichTextEditor::ArticleSavedHandler()
{
    static std::function<void(const TPvQjArticleInfoRec&)> handler;
    return handler;
}

// Hands the program the functions that open this window, make its pickers and print. It has to run
// before the first entry is opened, as the opener is otherwise not set.
void TfrmPvJRichTextEditor::Register()
{
    TdmArticleManagerUtils::SetWindowOpener([](const pv::IntfPtr<IPvQjArticleTaskUI>& task, const QString& font, int value) {
        auto form = std::make_unique<TfrmPvJRichTextEditor>();
        form->SetTitleFontName(font);
        form->BindTask(task, value); // an entry that cannot be shown opens no window
        // Ownership is given up only after BindTask has succeeded; from then on the window deletes
        // itself on closing. If BindTask throws, the unique_ptr destroys the half-prepared window.
        form.release()->show();
    });
    TdmArticleManagerUtils::SetPickerFactory({[](std::uint8_t set, const TPvIGVImagesArray& images) -> QWidget* {
                                                  auto* grid = new TframEmoticonGrid();
                                                  grid->SetEmoticons(set, images);
                                                  return grid;
                                              },
                                              []() -> QWidget* { return new TframSymbols(); }});
    // The last function reports whether a print thread was there to take the batch: the comma
    // operator makes it yield true once AddBatch has been called, and without a thread it yields
    // false.
    TdmArticleManagerUtils::SetPrintServices({&TfrmPvJWizardPrintSetup::GetDefaultPrintOptions, &TfrmPvJWizardPrintSetup::ShowPrintSetup, [](const TPvJArticleTitleInfoArray& t, const TPvJPrintOptionRec& o) { return PvJThreadPrint && (PvJThreadPrint->AddBatch(t, o), true); }});
}
