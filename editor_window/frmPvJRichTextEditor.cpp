#include "editor_window/frmPvJRichTextEditor.h"

#include "core/dmResourceManager.h"
#include "core/frmPvQjOptions.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/db/dmOptions.h"
#include "editor/dmArticleManagerUtils.h"
#include "core/PvJSearchManager.h"
#include "editor_window/PvJEditorPluginHost.h"
#include "editor_window/PvJFormatGlyphs.h"
#include "editor_window/PvJFormMessages.h"
#include "editor_window/PvJTableSizeGrid.h"
#include "editor_window/PvJThreadPrint.h"
#include "editor_window/PvdxColorPicker.h"
#include "editor_window/framEmoticonGrid.h"
#include "editor_window/framRecentArticle.h"
#include "editor_window/framSearchBrowser.h"
#include "editor_window/framWebSearchTextBox.h"
#include "editor_window/framSymbols.h"
#include "editor_window/frmPvJDlgFindReplace.h"
#include "editor_window/frmPvJDlgHyperlinkEditor.h"
#include "editor_window/frmPvJDlgInsertBookmark.h"
#include "editor_window/frmPvJWizardInsertVideo.h"
#include "editor_window/frmPvJWizardPrintSetup.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "photos/frmPvJWizardInsertAlbumPicture.h"
#include "core/controls/PvcxPopupEdit.h"
#include "publishing/PvJBlogTemplateDownload.h"
#include "publishing/framArticleCategory.h"
#include "publishing/framArticleWPPageProperties.h"
#include "publishing/framBlogArchive.h"
#include "publishing/framSelectBlogListTree.h"
#include "publishing/framMyComment.h"
#include "publishing/framVisitorComment.h"
#include "platform/widgets/CommandBar.h"
#include "task_hub/PvLkPublishBlogComplete.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QChildEvent>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <algorithm>
#include <memory>

namespace {

constexpr double kNoTime = pv::kDateTimeNotSet;

// Loading and code changes must not mark the entry modified.
using LoadingScope = QScopedValueRollback<bool>;

QString ErrorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// Hands the program's notifications to the window and lets them go on to its other handlers.
class EditorFormMessageFilter : public QObject {
public:
    EditorFormMessageFilter(QObject* parent, std::function<void(const TPvJFormMessageEvent&)> handler)
        : QObject(parent), m_handler(std::move(handler))
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == TPvJFormMessageEvent::EventType())
            m_handler(*static_cast<const TPvJFormMessageEvent*>(event));
        return false;
    }

private:
    std::function<void(const TPvJFormMessageEvent&)> m_handler;
};

} // namespace

template <typename F> void TfrmPvJRichTextEditor::Run(F&& f)
{
    if (!m_task)
        return;
    try {
        f();
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorText(e), this);
    }
}

TfrmPvJRichTextEditor::TfrmPvJRichTextEditor(QWidget* parent) : QMainWindow(parent)
{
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
    m_pages->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    m_pages->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    connect(m_pages, &QTabWidget::tabCloseRequested, this, [this](int index) { CloseSearchTab(index); });
    connect(m_pages->tabBar(), &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (index > 0)
            CloseSearchTab(index);
    });
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index > 0)
            m_bar->setContextVisible(QStringLiteral("Print"), false);
        else if (m_task)
            ApplyModeLayout(ActiveMode());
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
    // The post-progress strip stays hidden; its label carries the last publish status.
    m_publishStatus = new QLabel(QStringLiteral("Progress..."), this);
    m_publishStatus->setObjectName(QStringLiteral("lblPublishStatus"));
    m_publishStatus->setVisible(false);

    BuildCommandBar();
    MarkDefaultActions();
    connect(m_title, &QLineEdit::textChanged, this, [this] { TitleChanged(); });
    connect(m_title, &QLineEdit::returnPressed, this, [this] {
        if (m_task)
            m_task->RefreshView();
    });
    SetTitleState(pvew::TitleState::Placeholder);
    UpdateCaption();
    UpdateCommandState();
    resize(1000, 700);
}

TfrmPvJRichTextEditor::~TfrmPvJRichTextEditor()
{
    ReleaseSharedPickers();
    m_destroying = true;
    // The template tree and box go with the child widgets: detach their handlers first.
    if (m_templatePopup)
        disconnect(m_templatePopup, nullptr, this, nullptr);
    if (m_templateTree)
        m_templateTree->OnChoose = nullptr;
    if (m_task && !m_finished) {
        m_finished = true;
        m_task->Finish();
    }
    if (m_plugins)
        m_plugins->UnloadPlugins();
}

void TfrmPvJRichTextEditor::BuildInformationPane()
{
    m_infoPane = new QToolBox(m_split);
    m_infoPane->setObjectName(QStringLiteral("nbInformation"));
    m_infoPane->setMinimumWidth(200);

    // "Properties" (7)
    auto* props = new QWidget(m_infoPane);
    auto* pf = new QFormLayout(props);
    m_writtenDate = new QDateEdit(props);
    m_writtenDate->setCalendarPopup(true);
    m_writtenDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    pf->addRow(QStringLiteral("Written At"), m_writtenDate);
    m_timeCheck = new QCheckBox(QStringLiteral("Time:"), props);
    m_writtenTime = new QTimeEdit(props);
    m_writtenTime->setDisplayFormat(QStringLiteral("HH:mm"));
    pf->addRow(m_timeCheck, m_writtenTime);
    m_mood = new QToolButton(props);
    m_mood->setObjectName(QStringLiteral("btnChangeMood"));
    m_mood->setText(QStringLiteral("Change Mood"));
    pf->addRow(QStringLiteral("I am feeling:"), m_mood);
    m_weather = new QToolButton(props);
    m_weather->setObjectName(QStringLiteral("btnChangeWeather"));
    m_weather->setText(QStringLiteral("Change Weather"));
    pf->addRow(QStringLiteral("Weather"), m_weather);
    m_temperature = new QSpinBox(props);
    m_temperature->setObjectName(QStringLiteral("seTemperature"));
    m_temperature->setRange(-100, 100);
    m_unit = new QComboBox(props);
    m_unit->setObjectName(QStringLiteral("cbTemperatureUnit"));
    m_unit->addItems({QStringLiteral("°C"), QStringLiteral("°F")});
    auto* tempRow = new QHBoxLayout;
    tempRow->addWidget(m_temperature);
    tempRow->addWidget(m_unit);
    pf->addRow(QString(), tempRow);
    m_infoPane->addItem(props, QStringLiteral("Properties"));

    // "Tag" (1)
    auto* tagPage = new QWidget(m_infoPane);
    auto* tl = new QVBoxLayout(tagPage);
    // A box and its add button over the list of tags, then the entry's own categories.
    auto nameList = [this, tagPage, tl](QLineEdit*& entry, QListWidget*& list, const char* entryName,
                                        const char* listName, const QString& button, const QString& what) {
        auto* row = new QHBoxLayout;
        entry = new QLineEdit(tagPage);
        entry->setObjectName(QString::fromLatin1(entryName));
        auto* add = new QPushButton(button, tagPage);
        add->setObjectName(QStringLiteral("btn") + QString::fromLatin1(entryName).mid(2));
        row->addWidget(entry, 1);
        row->addWidget(add);
        tl->addLayout(row);
        list = new QListWidget(tagPage);
        list->setObjectName(QString::fromLatin1(listName));
        tl->addWidget(list, 1);
        list->installEventFilter(this);
        QLineEdit* box = entry;
        QListWidget* names = list;
        auto addName = [this, box, names, what] { AddNameFromEntry(box, names, what); };
        connect(add, &QPushButton::clicked, this, addName);
        connect(entry, &QLineEdit::returnPressed, this, addName);
    };
    nameList(m_tagEntry, m_tags, "edTagEntry", "lvTags", QStringLiteral("Add"), QStringLiteral("Tag Name"));
    m_categoryFrame = new TframArticleCategory(tagPage);
    tl->addWidget(m_categoryFrame, 1);
    m_categoryFrame->OnChange = [this] { MarkModified(); };
    m_infoPane->addItem(tagPage, QStringLiteral("Tag"));

    // "Post Properties" (5)
    auto* post = new QWidget(m_infoPane);
    auto* ppf = new QFormLayout(post);
    m_excerpt = new QPlainTextEdit(post);
    ppf->addRow(QStringLiteral("Excerpt:"), m_excerpt);
    m_pubCheck = new QCheckBox(QStringLiteral("Set Publication Time"), post);
    ppf->addRow(m_pubCheck);
    m_pubDate = new QDateEdit(post);
    m_pubDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_pubDate->setMinimumDate(QDate(1899, 12, 30));
    ppf->addRow(QStringLiteral("Date:"), m_pubDate);
    m_pubTime = new QTimeEdit(post);
    m_pubTime->setDisplayFormat(QStringLiteral("HH:mm"));
    ppf->addRow(QStringLiteral("Time:"), m_pubTime);
    m_infoPane->addItem(post, QStringLiteral("Post Properties"));

    // "Attachment" (8): the frame of the attachment subsystem is not placed here yet.
    auto* attachment = new QLabel(QStringLiteral("No attached picture"), m_infoPane);
    m_infoPane->addItem(attachment, QStringLiteral("Attachment"));

    // "Web Jotara Archive" (4)
    m_archive = new TframBlogArchive(m_infoPane);
    m_archive->OnPublishRequest = [this](int kind, std::int32_t blogListId) {
        if (kind == 0)
            ShareArticle(false, 0);
        else if (AskYesNo(QStringLiteral("Are you sure you want to publish this draft entry?"), this) == kMrYes)
            ShareArticle(true, blogListId);
    };
    m_infoPane->addItem(m_archive, QStringLiteral("Web Jotara Archive"));

    // "Comment" (3): the "My Comment" and "Visitor Comment" pages.
    auto* comment = new QTabWidget(m_infoPane);
    comment->setObjectName(QStringLiteral("pcComment"));
    m_myComment = new TframMyComment(comment);
    m_visitorComment = new TframVisitorComment(comment);
    comment->addTab(m_myComment, QStringLiteral("My Comment"));
    comment->addTab(m_visitorComment, QStringLiteral("Visitor Comment"));
    m_infoPane->addItem(comment, QStringLiteral("Comment"));

    // "WordPress" (6): "General" and "Page Properties"
    auto* wpPages = new QTabWidget(m_infoPane);
    wpPages->setObjectName(QStringLiteral("pcWordPress"));
    auto* wp = new QWidget(wpPages);
    auto* wf = new QFormLayout(wp);
    m_postPassword = new QLineEdit(wp);
    m_postPassword->setEchoMode(QLineEdit::Password);
    wf->addRow(QStringLiteral("Password"), m_postPassword);
    m_slug = new QLineEdit(wp);
    m_slug->setObjectName(QStringLiteral("edSlug"));
    wf->addRow(QStringLiteral("Custom post URL (Slug):"), m_slug);
    wpPages->addTab(wp, QStringLiteral("General"));
    wpPages->addTab(new TframArticleWPPageProperties(wpPages), QStringLiteral("Page Properties"));
    m_infoPane->addItem(wpPages, QStringLiteral("WordPress"));

    static const int tags[] = {7, 1, 5, 8, 4, 3, 6};
    for (int i = 0; i < m_infoPane->count(); ++i)
        m_infoPane->widget(i)->setProperty("groupTag", tags[i]);
    // Hidden after binding; the controls still load and save.
    for (int i : {2, 5, 6})
        m_infoPane->setItemEnabled(i, false);

    m_split->addWidget(m_infoPane);
}

QAction* TfrmPvJRichTextEditor::MakeAction(const QString& name, const QString& caption, int command)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setProperty("command", command);
    m_actions.insert(name, action);
    if (command > 0)
        m_numbered[command].append(action);
    return action;
}

QAction* TfrmPvJRichTextEditor::Action(const QString& objectName) const
{
    return m_actions.value(objectName);
}

void TfrmPvJRichTextEditor::BuildCommandBar()
{
    using Op = void (IPvQjArticleTaskUI::*)();
    auto forward = [this](const QString& name, const QString& caption, int command, Op op) {
        QAction* a = MakeAction(name, caption, command);
        connect(a, &QAction::triggered, this, [this, op] { Run([&] { ((*m_task).*op)(); }); });
        return a;
    };
    using SetOp = void (IPvQjArticleTaskUI::*)(bool);
    auto toggle = [this](const QString& name, const QString& caption, int command, SetOp op) {
        QAction* a = MakeAction(name, caption, command);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, op](bool on) { Run([&] { ((*m_task).*op)(on); }); });
        return a;
    };

    QAction* save = MakeAction(QStringLiteral("acSave"), QStringLiteral("Save"), 0);
    save->setShortcut(QKeySequence::Save);
    save->setEnabled(false);
    connect(save, &QAction::triggered, this, [this] { SaveArticle(); });
    QAction* undo = forward(QStringLiteral("acUndo"), QStringLiteral("Undo"), 0, &IPvQjArticleTaskUI::Undo);
    QAction* redo = forward(QStringLiteral("acRedo"), QStringLiteral("Redo"), 0, &IPvQjArticleTaskUI::Redo);
    QAction* newEntry = MakeAction(QStringLiteral("acNewArticle"), QStringLiteral("New Entry"), 0);
    connect(newEntry, &QAction::triggered, this, [this] {
        if (dmArticleManagerUtils)
            Run([] { dmArticleManagerUtils->NewArticle(); });
    });
    QAction* close = MakeAction(QStringLiteral("acCloseEditor"), QStringLiteral("Close"), 0);
    connect(close, &QAction::triggered, this, &QWidget::close);
    QAction* infoPane = MakeAction(QStringLiteral("acInfoBarShowHide"), QStringLiteral("Hide Information Pane"), 0);
    connect(infoPane, &QAction::triggered, this, [this, infoPane] {
        const bool show = !m_infoPane->isVisible();
        m_infoPane->setVisible(show);
        infoPane->setText(show ? QStringLiteral("Hide Information Pane") : QStringLiteral("Show Information Pane"));
    });
    QAction* ribbon = MakeAction(QStringLiteral("acRibbonShowHide"), QStringLiteral("Minimize the Ribbon"), 0);
    connect(ribbon, &QAction::triggered, this, [this] { m_bar->setMinimized(!m_bar->isMinimized()); });
    connect(m_bar, &pv::CommandBar::minimizedChanged, this, [ribbon](bool minimized) {
        ribbon->setText(minimized ? QStringLiteral("Maximize the Ribbon") : QStringLiteral("Minimize the Ribbon"));
    });
    QAction* options = MakeAction(QStringLiteral("acArticleOption"), QStringLiteral("Options"), 0);
    connect(options, &QAction::triggered, this, [this] {
        m_bar->hideBackstage();
        // The "My Jotara" page, which holds the entry and editor pages.
        TfrmPvQjOptions dialog(this);
        dialog.ShowOptionsPage(2, 0);
    });
    QAction* importAction = MakeAction(QStringLiteral("acImport"), QStringLiteral("Import"), 0);
    connect(importAction, &QAction::triggered, this, [this] {
        if (!m_task)
            return;
        QString filter;
        m_task->GetImportFileFilter(filter);
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Import"), QString(), pvew::QtFileFilter(filter));
        if (!file.isEmpty())
            ImportFrom(file);
    });
    QAction* exportAction = MakeAction(QStringLiteral("acExport"), QStringLiteral("Export"), 0);
    connect(exportAction, &QAction::triggered, this, [this] {
        if (!m_task)
            return;
        QString filter;
        m_task->GetExportFileFilter(filter);
        const QString qtFilter = pvew::QtFileFilter(filter);
        QString chosen;
        const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Export"), QString(), qtFilter, &chosen);
        if (!file.isEmpty())
            ExportTo(file, qtFilter.split(QStringLiteral(";;")).indexOf(chosen) + 1);
    });

    // Clipboard and selection
    QAction* paste = forward(QStringLiteral("acPaste"), QStringLiteral("Paste"), 6, &IPvQjArticleTaskUI::Paste);
    QAction* cut = forward(QStringLiteral("acCut"), QStringLiteral("Cut"), 4, &IPvQjArticleTaskUI::Cut);
    QAction* copy = MakeAction(QStringLiteral("acCopy"), QStringLiteral("Copy"), 5);
    connect(copy, &QAction::triggered, this, [this] {
        // A search tab copies from its browser.
        if (auto* browser = qobject_cast<TframSearchBrowser*>(m_pages->currentWidget()))
            browser->CopySelection();
        else
            Run([&] { m_task->Copy(); });
    });
    QAction* selectAll = forward(QStringLiteral("acSelectAll"), QStringLiteral("Select All"), 41,
                                 &IPvQjArticleTaskUI::SelectAll);
    // Character formatting
    QAction* bold = toggle(QStringLiteral("acBold"), QStringLiteral("Bold"), 15, &IPvQjArticleTaskUI::SetBold);
    QAction* italic = toggle(QStringLiteral("acItalic"), QStringLiteral("Italic"), 16, &IPvQjArticleTaskUI::SetItalic);
    QAction* underline =
        toggle(QStringLiteral("acUnderline"), QStringLiteral("Underline"), 17, &IPvQjArticleTaskUI::SetUnderline);
    QAction* strike =
        toggle(QStringLiteral("acStrikeOut"), QStringLiteral("Strike Out"), 18, &IPvQjArticleTaskUI::SetStrikeOut);
    QAction* sub = toggle(QStringLiteral("acSubScript"), QStringLiteral("Sub Script"), 20, &IPvQjArticleTaskUI::SetSubscript);
    QAction* super =
        toggle(QStringLiteral("acSuperScript"), QStringLiteral("Super Script"), 19, &IPvQjArticleTaskUI::SetSuperscript);
    QAction* allCaps = MakeAction(QStringLiteral("acAllCaps"), QStringLiteral("All Caps"), 7);
    connect(allCaps, &QAction::triggered, this, [this] { Run([&] { m_task->SetAllCaps(true); }); });
    QAction* grow = forward(QStringLiteral("acIncreaseSize"), QStringLiteral("Increase Size"), 13,
                            &IPvQjArticleTaskUI::IncreaseFontSize);
    QAction* shrink = forward(QStringLiteral("acDecreaseSize"), QStringLiteral("Decrease Size"), 14,
                              &IPvQjArticleTaskUI::DecreaseFontSize);
    QAction* clear = forward(QStringLiteral("acClearFormatting"), QStringLiteral("Clear Formatting"), 12,
                             &IPvQjArticleTaskUI::ClearFormatting);
    // Paragraph
    QAction* bullets = forward(QStringLiteral("acBullet"), QStringLiteral("Bullets"), 33, &IPvQjArticleTaskUI::ToggleBullets);
    bullets->setCheckable(true);
    QAction* numbering =
        forward(QStringLiteral("acNumbering"), QStringLiteral("Numbering"), 34, &IPvQjArticleTaskUI::ToggleNumbering);
    numbering->setCheckable(true);
    QAction* indentLess = forward(QStringLiteral("acDecreaseIndent"), QStringLiteral("Decrease Indent"), 36,
                                  &IPvQjArticleTaskUI::DecreaseIndent);
    QAction* indentMore = forward(QStringLiteral("acIncreaseIndent"), QStringLiteral("Increase Indent"), 35,
                                  &IPvQjArticleTaskUI::IncreaseIndent);
    QAction* alignLeft = forward(QStringLiteral("acAlignLeft"), QStringLiteral("Align Left"), 28, &IPvQjArticleTaskUI::AlignLeft);
    QAction* alignCenter =
        forward(QStringLiteral("acAlignCenter"), QStringLiteral("Align Center"), 29, &IPvQjArticleTaskUI::AlignCenter);
    QAction* alignRight =
        forward(QStringLiteral("acAlignRight"), QStringLiteral("Align Right"), 30, &IPvQjArticleTaskUI::AlignRight);
    QAction* justify = forward(QStringLiteral("acAlignJustify"), QStringLiteral("Align Justify"), 31, &IPvQjArticleTaskUI::Justify);
    for (QAction* a : {alignLeft, alignCenter, alignRight, justify})
        a->setCheckable(true);
    // Insert
    QAction* pageBreak =
        forward(QStringLiteral("acPageBreak"), QStringLiteral("Page Break"), 25, &IPvQjArticleTaskUI::InsertPageBreak);
    QAction* line = forward(QStringLiteral("acHorizontalLine"), QStringLiteral("Horizontal Line"), 24,
                            &IPvQjArticleTaskUI::InsertHorizontalLine);
    QAction* table = forward(QStringLiteral("acShowTableDialog"), QStringLiteral("Table"), 27,
                             &IPvQjArticleTaskUI::ShowInsertTableDialog);
    QAction* date = forward(QStringLiteral("acDate"), QStringLiteral("Date"), 21, &IPvQjArticleTaskUI::InsertDate);
    QAction* time = forward(QStringLiteral("acTime"), QStringLiteral("Time"), 22, &IPvQjArticleTaskUI::InsertTime);
    QAction* dateTime =
        forward(QStringLiteral("acDateTime"), QStringLiteral("Date Time"), 23, &IPvQjArticleTaskUI::InsertDateTime);
    QAction* hyperlink = MakeAction(QStringLiteral("acHyperlink"), QStringLiteral("Hyperlink"), 43);
    connect(hyperlink, &QAction::triggered, this, [this] { Run([&] { m_task->EditHyperlink(255); }); });
    QAction* picture = MakeAction(QStringLiteral("acPicture"), QStringLiteral("Picture"), 44);
    connect(picture, &QAction::triggered, this, [this] {
        if (!m_task)
            return;
        // The user's default source, or the wizard's first page.
        InsertPictureFrom(m_insertPictureAction);
    });
    // The picture button's menu: the default insert-picture action, shared by every editor window.
    QMenu* pictureMenu = MakeDropDown(QStringLiteral("acPicture"));
    QMenu* pictureDefaults = pictureMenu->addMenu(QStringLiteral("Default Insert Picture Action"));
    pictureDefaults->setObjectName(QStringLiteral("pmDefaultInsertPicture"));
    m_insertPictureDefaults = new QActionGroup(this);
    static const std::pair<const char*, std::uint8_t> pictureDefaultCodes[] = {
        {"From File", 1}, {"From Web", 2}, {"From Photo Tag", 5}, {"From Web Album", 4}, {"Show Insert Picture Wizard", 0}};
    for (const auto& [caption, code] : pictureDefaultCodes) {
        QAction* a = pictureDefaults->addAction(QString::fromLatin1(caption));
        a->setCheckable(true);
        a->setData(code);
        m_insertPictureDefaults->addAction(a);
        connect(a, &QAction::triggered, this, [this, code = code] { SetDefaultInsertPictureAction(code); });
    }
    if (PvQjFileStorage)
        m_insertPictureAction =
            pvew::InsertPictureActionOf(TPvQjFileDataUtilsAppOptions(PvQjFileStorage->FilePath(1)).GetDefaultInsertPicAction());
    QAction* fontColor = MakeAction(QStringLiteral("acChangeFontColor"), QStringLiteral("Font Color"), 8);
    QAction* highlight = MakeAction(QStringLiteral("acChangeHighlight"), QStringLiteral("Highlight Text"), 9);
    QAction* fill = MakeAction(QStringLiteral("acFillColor"), QStringLiteral("Fill Color"), 32);
    connect(fontColor, &QAction::triggered, this, [this] { ApplyColor(0); });
    connect(highlight, &QAction::triggered, this, [this] { ApplyColor(1); });
    connect(fill, &QAction::triggered, this, [this] { ApplyColor(2); });
    // These buttons only open their drop-downs.
    QAction* tableGrid = MakeAction(QStringLiteral("acTable"), QStringLiteral("Table"), 27);
    QAction* symbols = MakeAction(QStringLiteral("acSymbols"), QStringLiteral("Symbols"), 26);
    QAction* emoticon = MakeAction(QStringLiteral("acEmoticon"), QStringLiteral("Emoticon"), 45);
    QAction* video = MakeAction(QStringLiteral("acVideo"), QStringLiteral("Video"), 48);
    connect(video, &QAction::triggered, this, [this] {
        if (InsertVideo())
            Run([&] { m_task->RefreshView(); });
    });
    QMenu* tableMenu = MakeDropDown(QStringLiteral("acTable"));
    m_tableGrid = new TPvJTableSizeGrid(tableMenu);
    pv::addGallery(tableMenu, m_tableGrid);
    tableMenu->addAction(table);
    connect(tableMenu, &QMenu::aboutToShow, m_tableGrid, &TPvJTableSizeGrid::Reset);
    m_tableGrid->OnInsert = [this, tableMenu](int rows, int columns) {
        tableMenu->close();
        Run([&] {
            m_task->InsertTable(rows, columns);
            m_task->RefreshView();
        });
    };
    QMenu* emoticonMenu = MakeDropDown(QStringLiteral("acEmoticon"));
    m_emoticonHolder = new QWidget(emoticonMenu);
    m_emoticonHolder->setLayout(new QVBoxLayout);
    m_emoticonHolder->layout()->setContentsMargins(2, 2, 2, 2);
    pv::addGallery(emoticonMenu, m_emoticonHolder);
    connect(emoticonMenu, &QMenu::aboutToShow, this, [this] { PlaceEmoticonPickers(); });
    QMenu* symbolMenu = MakeDropDown(QStringLiteral("acSymbols"));
    m_symbolHolder = new QWidget(symbolMenu);
    m_symbolHolder->setLayout(new QVBoxLayout);
    m_symbolHolder->layout()->setContentsMargins(2, 2, 2, 2);
    pv::addGallery(symbolMenu, m_symbolHolder);
    connect(symbolMenu, &QMenu::aboutToShow, this, [this] { PlaceSymbolPicker(); });
    BuildColorPickers();
    // Review
    QAction* spell = forward(QStringLiteral("acSpellCheck"), QStringLiteral("Spell Check"), 37, &IPvQjArticleTaskUI::SpellCheck);
    QAction* thesaurus = forward(QStringLiteral("acThesaurus"), QStringLiteral("Thesaurus"), 38, &IPvQjArticleTaskUI::Thesaurus);
    QAction* find = MakeAction(QStringLiteral("acFind"), QStringLiteral("Find"), 39);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] { FindDialog()->ShowFind(); });
    QAction* replace = MakeAction(QStringLiteral("acReplace"), QStringLiteral("Replace"), 40);
    replace->setShortcut(QKeySequence::Replace);
    connect(replace, &QAction::triggered, this, [this] { FindDialog()->ShowReplace(); });
    QAction* bookmark = MakeAction(QStringLiteral("acBookmark"), QStringLiteral("Bookmark"), 46);
    connect(bookmark, &QAction::triggered, this, [this] {
        if (!m_task)
            return;
        Run([&] {
            TfrmPvJDlgInsertBookmark dialog(this);
            dialog.Execute(m_task);
            m_task->RefreshView();
        });
    });
    // Sharing and printing
    QAction* publish = MakeAction(QStringLiteral("acPublish"), QStringLiteral("Share"), 0);
    connect(publish, &QAction::triggered, this, [this] { ShareArticle(false, 0); });
    QAction* print = MakeAction(QStringLiteral("acPrint"), QStringLiteral("Print"), 0);
    connect(print, &QAction::triggered, this, [this] { PrintArticle(false); });
    QAction* quickPrint = MakeAction(QStringLiteral("acQuickPrint"), QStringLiteral("Quick Print"), 0);
    quickPrint->setToolTip(QStringLiteral("Print the entry with the last print settings"));
    connect(quickPrint, &QAction::triggered, this, [this] { PrintArticle(true); });
    QAction* printPreview = MakeAction(QStringLiteral("acPrintPreview"), QStringLiteral("Print Preview"), 0);
    connect(printPreview, &QAction::triggered, this, [this] {
        m_bar->hideBackstage();
        ActivateEditMode(2);
    });
    QAction* words = MakeAction(QStringLiteral("acWordCount"), QStringLiteral("Word Count"), 0);
    connect(words, &QAction::triggered, this, [this] { ShowWordCount(); });
    QAction* draft = MakeAction(QStringLiteral("acDraft"), QStringLiteral("Draft"), 0);
    draft->setCheckable(true);
    connect(draft, &QAction::toggled, this, [this] { MarkModified(); });
    QAction* lock = MakeAction(QStringLiteral("acLock"), QStringLiteral("Lock"), 0);
    lock->setCheckable(true);
    connect(lock, &QAction::toggled, this, [this] { MarkModified(); });

    // Font boxes
    m_fontName = new QComboBox(this);
    m_fontName->setObjectName(QStringLiteral("cbFontName"));
    m_fontName->setMinimumWidth(140);
    m_fontSize = new QComboBox(this);
    m_fontSize->setObjectName(QStringLiteral("cbFontSize"));
    m_fontSize->setEditable(true);
    connect(m_fontName, &QComboBox::textActivated, this, [this](const QString& name) {
        if (m_loading || !m_task)
            return;
        Run([&] { m_task->SetFontName(name == QStringLiteral("(Default)") ? QString() : name); });
    });
    connect(m_fontSize, &QComboBox::textActivated, this, [this](const QString& text) {
        if (m_loading || !m_task)
            return;
        int size = 0;
        if (!pvew::FontSizeOf(text, size)) {
            ShowWarningMessage(pvew::kFontSizeRangeMessage, this);
            Run([&] { m_task->RefreshTextStyleState(); });
            return;
        }
        Run([&] {
            if (size == 0)
                m_task->RefreshTextStyleState(); // empty: show the selection's size again
            else
                m_task->SetFontSize(size);
            m_task->RefreshView();
        });
    });

    // Preview zoom and pages
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cbZoom"));
    m_zoomBox->setEditable(true);
    m_zoomBox->addItems({QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"), QStringLiteral("75%"),
                         QStringLiteral("50%"), QStringLiteral("25%"), QStringLiteral("10%"), QStringLiteral("Page Width"),
                         QStringLiteral("Full Page")});
    m_zoomBox->setCurrentText(m_zoom.Text());
    connect(m_zoomBox, &QComboBox::textActivated, this, [this](const QString& text) { ApplyZoomText(text); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("sePage"));
    m_pageBox->setMinimum(1);
    QAction* first = MakeAction(QStringLiteral("acPreviewFirst"), QStringLiteral("First"), 0);
    QAction* previous = MakeAction(QStringLiteral("acPreviewPrevious"), QStringLiteral("Previous"), 0);
    QAction* next = MakeAction(QStringLiteral("acPreviewNext"), QStringLiteral("Next"), 0);
    QAction* last = MakeAction(QStringLiteral("acPreviewLast"), QStringLiteral("Last"), 0);
    auto go = [this](std::uint8_t code) {
        Run([&] { m_task->PreviewGoToPage(code, m_pageBox->value()); });
    };
    connect(first, &QAction::triggered, this, [go] { go(0); });
    connect(last, &QAction::triggered, this, [go] { go(1); });
    connect(next, &QAction::triggered, this, [go] { go(2); });
    connect(previous, &QAction::triggered, this, [go] { go(3); });
    connect(m_pageBox, &QSpinBox::editingFinished, this, [go] { go(4); });

    // The bar
    m_bar->fileButton()->setText(QStringLiteral("File"));
    pv::Backstage* backstage = m_bar->backstage();
    backstage->addCommand(newEntry);
    m_recent = new TframRecentArticle(backstage);
    backstage->addPane(QStringLiteral("Recent"), m_recent);
    backstage->addCommand(save);
    backstage->addCommand(exportAction);
    backstage->addCommand(importAction);
    // Printing is reached from here too: an entry without a print-preview mode has no Preview tab.
    backstage->addCommand(print);
    backstage->addCommand(quickPrint);
    backstage->addCommand(printPreview);
    backstage->addCommand(infoPane);
    backstage->addCommand(options);
    backstage->addCommand(close);
    for (QAction* a : {save, publish, undo, redo, newEntry, options, infoPane, ribbon})
        m_bar->addQuickAccess(a);

    pv::CommandBarTab* home = m_bar->addTab(QStringLiteral("Home"));
    home->addGroup(QStringLiteral("Entry"))->addLargeButton(save);
    home->addGroup(QStringLiteral("Web Jotara"))->addLargeButton(publish);
    pv::CommandBarGroup* clip = home->addGroup(QStringLiteral("Clipboard"));
    clip->addLargeButton(paste);
    clip->addSmallButton(cut);
    clip->addSmallButton(copy);
    // Icon buttons, the captions in their tips: with captions the group alone would be wider than a
    // 1280-pixel screen.
    for (QAction* a : {grow, shrink, clear, allCaps, bullets, numbering, indentLess, indentMore, bold, italic, underline,
                       strike, sub, super, alignLeft, alignCenter, alignRight, justify})
        a->setIcon(PvJFormatGlyph(a->objectName()));
    pv::CommandBarGroup* format = home->addGroup(QStringLiteral("Format"));
    format->addBox(m_fontName);
    format->addBox(m_fontSize);
    for (QAction* a : {grow, shrink, clear, allCaps})
        format->addSmallButton(a, false);
    for (QAction* a : {bullets, numbering})
        format->addCheckButton(a);
    format->addSmallButton(indentLess, false);
    format->addSmallButton(indentMore, false);
    for (QAction* a : {bold, italic, underline, strike, sub, super})
        format->addCheckButton(a);
    format->addSplitButton(highlight, DropDown(QStringLiteral("acChangeHighlight")), false);
    format->addSplitButton(fontColor, DropDown(QStringLiteral("acChangeFontColor")), false);
    format->addSplitButton(fill, DropDown(QStringLiteral("acFillColor")), false);
    for (QAction* a : {alignLeft, alignCenter, alignRight, justify})
        format->addCheckButton(a);
    for (QToolButton* button : format->buttons())
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    pv::CommandBarGroup* homeInsert = home->addGroup(QStringLiteral("Insert"));
    homeInsert->addSplitButton(picture, pictureMenu);
    homeInsert->addDropDownButton(emoticon, emoticonMenu);
    homeInsert->addLargeButton(video);
    homeInsert->addLargeButton(hyperlink);

    pv::CommandBarTab* insert = m_bar->addTab(QStringLiteral("Insert"));
    pv::CommandBarGroup* pagesGroup = insert->addGroup(QStringLiteral("Pages"));
    pagesGroup->addLargeButton(pageBreak);
    pagesGroup->addLargeButton(line);
    insert->addGroup(QStringLiteral("Table"))->addDropDownButton(tableGrid, tableMenu);
    pv::CommandBarGroup* pictures = insert->addGroup(QStringLiteral("Picture and Video"));
    pictures->addSplitButton(picture, pictureMenu);
    pictures->addDropDownButton(emoticon, emoticonMenu);
    pictures->addLargeButton(video);
    pv::CommandBarGroup* links = insert->addGroup(QStringLiteral("Links"));
    links->addLargeButton(hyperlink);
    links->addLargeButton(bookmark);
    pv::CommandBarGroup* text = insert->addGroup(QStringLiteral("Text"));
    for (QAction* a : {date, dateTime, time})
        text->addSmallButton(a);
    insert->addGroup(QStringLiteral("Symbols"))->addDropDownButton(symbols, symbolMenu);

    pv::CommandBarTab* review = m_bar->addTab(QStringLiteral("Review"));
    pv::CommandBarGroup* proofing = review->addGroup(QStringLiteral("Proofing"));
    for (QAction* a : {spell, thesaurus, words})
        proofing->addLargeButton(a);
    pv::CommandBarGroup* status = review->addGroup(QStringLiteral("Status"));
    status->addCheckButton(draft, true);
    status->addCheckButton(lock, true);
    status->setVisible(false);
    pv::CommandBarGroup* editing = review->addGroup(QStringLiteral("Editing"));
    for (QAction* a : {find, replace, selectAll})
        editing->addSmallButton(a);

    // Plug-in functions: the tab for HTML entries and the picture context's group, each filled when
    // its tab is first shown.
    m_pluginTab = m_bar->addTab(QStringLiteral("Plugin"));
    QAction* pluginOptions = MakeAction(QStringLiteral("acPluginOptions"), QStringLiteral("Options"), 0);
    connect(pluginOptions, &QAction::triggered, this, [this] {
        TfrmPvQjOptions dialog(this);
        dialog.ShowOptionsPage(19, 0);
    });
    m_pluginTab->addGroup(QStringLiteral("Manage"))->addLargeButton(pluginOptions);
    m_pluginInsert = m_pluginTab->addGroup(QStringLiteral("Insert "));
    m_pluginFormat = m_pluginTab->addGroup(QStringLiteral("Format "));
    m_pictureTab = m_bar->addContextTab(QStringLiteral("Format"), QStringLiteral("Picture Tools"), QColor(0x70, 0xad, 0x47));
    m_pluginPicture = m_pictureTab->addGroup(QStringLiteral("Picture Plugin"));
    for (pv::CommandBarGroup* g : {m_pluginInsert, m_pluginFormat, m_pluginPicture})
        g->setVisible(false);
    m_bar->setTabVisible(m_pluginTab, false);
    connect(m_bar, &pv::CommandBar::currentTabChanged, this, [this] {
        if (m_bar->currentTab() == m_pluginTab)
            LoadTextFunctions();
        else if (m_bar->currentTab() == m_pictureTab)
            LoadPictureFunctions();
    });

    pv::CommandBarTab* preview = m_bar->addContextTab(QStringLiteral("Preview"), QStringLiteral("Print"), QColor(0x5b, 0x9b, 0xd5));
    pv::CommandBarGroup* printGroup = preview->addGroup(QStringLiteral("Print"));
    printGroup->addLargeButton(print);
    printGroup->addSmallButton(quickPrint);
    preview->addGroup(QStringLiteral("Zoom"))->addBox(m_zoomBox, QStringLiteral("Zoom:"));
    pv::CommandBarGroup* nav = preview->addGroup(QStringLiteral("Navigation"));
    nav->addSmallButton(first);
    nav->addSmallButton(previous);
    nav->addBox(m_pageBox, QStringLiteral("Page:"));
    nav->addSmallButton(next);
    nav->addSmallButton(last);
}

void TfrmPvJRichTextEditor::SetTitleFontName(const QString& name)
{
    QFont font = m_title->font();
    font.setFamily(name);
    m_title->setFont(font);
}

void TfrmPvJRichTextEditor::BindTask(const pv::IntfPtr<IPvQjArticleTaskUI>& task, int templateBlogListId)
{
    if (!task) {
        show();
        return;
    }
    m_task = task;
    m_templateBlogListId = templateBlogListId;
    LoadingScope loading(m_loading, true);
    BuildEditModes();
    AttachTaskEvents();

    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    const std::uint8_t type = p->GetArticleType();
    const bool html = type == 1 || type == 51;
    SetWindowIconForTask(p->IsNew(), html);
    // Export and Import for rich-text entries only; HTML entries keep Import and get the plug-in tab.
    Action(QStringLiteral("acExport"))->setVisible(!html);
    Action(QStringLiteral("acPageBreak"))->setVisible(!html);
    for (auto it = m_numbered.cbegin(); it != m_numbered.cend(); ++it)
        for (QAction* a : it.value())
            if (a != Action(QStringLiteral("acPageBreak")) || !html)
                a->setVisible(m_commands.IsCommandVisible(it.key()));

    // Font lists
    m_fontName->clear();
    m_fontName->addItem(QStringLiteral("(Default)"));
    static const QStringList skipped = {QStringLiteral("Default"), QStringLiteral("WST_Czec"), QStringLiteral("WST_Engl"),
                                        QStringLiteral("WST_Fren"), QStringLiteral("WST_Germ"), QStringLiteral("WST_Ital"),
                                        QStringLiteral("WST_Span"), QStringLiteral("WST_Swed")};
    for (const QString& family : QFontDatabase::families())
        if (!skipped.contains(family))
            m_fontName->addItem(family);
    m_fontSize->clear();
    m_fontSize->addItem(QStringLiteral("(Default)"));
    if (html)
        m_fontSize->addItems({"8", "10", "12", "14", "18", "24", "36"});
    else
        m_fontSize->addItems({"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"});
    m_fontSize->setEditable(!html);

    LoadArticleFields();
    // How many blogs the entry is published to, as its post archive lists them.
    m_archive->PostSource = [this] {
        TPvQjPostPropertiesArray posts;
        pv::IntfPtr<IPvQjArticleTaskProperties> props;
        if (m_task)
            m_task->GetProperties(props);
        if (props)
            if (const pv::IntfPtr<IPvLkBlogPostList> list = props->GetBlogPostList())
                list->GetPostProperties(posts);
        return pvew::ArchivePostsOf(posts);
    };
    m_archive->Refresh();
    m_publishStatus->setText(pvew::PublishedStateText(m_archive->GetPublishedCount()));
    m_task->LoadContentIntoEditor(true);
    m_task->RefreshTextStyleState();
    m_task->RefreshParaStyleState();

    const bool hasPrintPreview =
        std::any_of(m_modes.cbegin(), m_modes.cend(), [](const TPvQjEditorEditModeRec& m) { return m.View == 2; });
    Action(QStringLiteral("acPrintPreview"))->setVisible(hasPrintPreview);
    m_runningJobs = 0;

    // No stored pane layout here yet: the "Tag" group is shown.
    m_infoPane->setCurrentIndex(1);
    m_modified = false;
    Action(QStringLiteral("acSave"))->setEnabled(false);
    m_statusModified->setVisible(false);
    BindPlugins(html);
    UpdateCommandState();
    show();
}

void TfrmPvJRichTextEditor::BuildEditModes()
{
    m_modes.clear();
    m_task->BuildContainerList(m_modes);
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
        containers.append({container, mode.View});
    }
    m_pages->setTabText(0, m_modes.first().Caption);
    m_modeTabs->setVisible(m_modes.size() > 1);
    m_commands.SetMode(&m_modes.first());
    m_task->SetContainers(containers);
    connect(m_modeTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index >= m_modes.size() || !m_task)
            return;
        const std::uint8_t view = m_modes[index].View;
        Run([&] { m_task->SwitchView(view); });
        m_modePages->setCurrentIndex(index);
        m_commands.SetMode(&m_modes[index]);
        ApplyModeLayout(view);
        UpdateCommandState();
        Run([&] { m_task->RefreshView(); });
    });
    ApplyModeLayout(1);
}

std::uint8_t TfrmPvJRichTextEditor::ActiveMode() const
{
    const int i = m_modeTabs->currentIndex();
    return i >= 0 && i < m_modes.size() ? m_modes[i].View : 1;
}

void TfrmPvJRichTextEditor::ActivateEditMode(std::uint8_t mode)
{
    for (int i = 0; i < m_modes.size(); ++i)
        if (m_modes[i].View == mode) {
            m_modeTabs->setCurrentIndex(i);
            return;
        }
}

void TfrmPvJRichTextEditor::ApplyModeLayout(std::uint8_t mode)
{
    const bool preview = mode == 2 || mode == 3;
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    if (m_task)
        m_task->GetProperties(p);
    const bool html = p && (p->GetArticleType() == 1 || p->GetArticleType() == 51);
    const bool lines = !preview && !(mode == 1 && html);
    m_statusLine->setVisible(lines);
    m_statusColumn->setVisible(lines);
    m_statusPage->setVisible(!lines);
    m_titleBar->setVisible(!preview);
    m_bar->setContextVisible(QStringLiteral("Print"), mode == 2);
    if (mode == 3 && m_task)
        ApplyTemplate();
    if (mode == 2 && m_task) {
        pv::HourglassCursor hourglass;
        for (const char* name : {"acPreviewFirst", "acPreviewPrevious", "acPreviewNext", "acPreviewLast"})
            Action(QString::fromLatin1(name))->setEnabled(false);
        m_pageBox->setEnabled(false);
        Run([&] {
            p->SetTitle(m_title->text());
            m_task->FormatPreview();
            m_task->SetPrintPreviewZoom(1, 100);
        });
        m_zoom = {};
        m_zoomBox->setCurrentText(m_zoom.Text());
    }
}

void TfrmPvJRichTextEditor::ApplyZoomText(const QString& text)
{
    pvew::TPvJPreviewZoom zoom = m_zoom;
    if (!zoom.Apply(text)) {
        ShowWarningMessage(pvew::kZoomRangeMessage, this);
        m_zoomBox->setCurrentText(m_zoom.Text());
        return;
    }
    m_zoom = zoom;
    m_zoomBox->setCurrentText(m_zoom.Text());
    Run([&] { m_task->SetPrintPreviewZoom(m_zoom.Mode, m_zoom.EnginePercent()); });
}

void TfrmPvJRichTextEditor::AttachTaskEvents()
{
    m_task->SetOnShowWindow([this] {
        show();
        raise();
        activateWindow();
    });
    m_task->SetOnCloseWindow([this](bool noQuestion, std::int32_t) {
        if (noQuestion)
            m_askOnClose = false;
        close();
    });
    m_task->SetOnModified([this](QObject*, std::int32_t) {
        if (!m_destroying)
            SetModified(true);
    });
    m_task->SetOnFocusEnter([this] {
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
        m_commands.SetEditorActive(false);
        m_bar->setContextVisible(QStringLiteral("Picture Tools"), false);
        UpdateCommandState();
    });
    m_task->SetOnCaretItemChange([this](std::uint8_t kind) {
        if (m_destroying)
            return;
        m_commands.SetCaretItem(kind, ActiveMode() == 1);
        if (ActiveMode() == 1)
            ShowPictureContext(kind == 4);
        UpdateCommandState();
    });
    m_task->SetOnCaretPositionChange([this](const TPvQjCaretStateRec& caret) {
        if (m_destroying)
            return;
        m_statusLine->setText(QStringLiteral("Line: %1").arg(caret.Line));
        m_statusColumn->setText(QStringLiteral("Column: %1").arg(caret.Column));
        Action(QStringLiteral("acBullet"))->setChecked(caret.ListKind == 1);
        Action(QStringLiteral("acNumbering"))->setChecked(caret.ListKind == 2);
    });
    m_task->SetOnParaAlignmentChange([this](std::uint8_t alignment) {
        static const char* names[] = {"acAlignLeft", "acAlignCenter", "acAlignRight", "acAlignJustify"};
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
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setMaximum(std::max(1, count));
        m_pageBox->setValue(page);
        m_statusPage->setText(m_previewPages.StatusText());
    });
    m_task->SetOnEditHyperlink([this](std::uint8_t& action, TPvQjHyperlinkInfoRec& link) {
        TfrmPvJDlgHyperlinkEditor dialog(this);
        dialog.BookmarkProvider = [this](QStringList& names) {
            if (m_task)
                m_task->GetBookmarks(names);
        };
        action = dialog.Execute(link) == kMrOk ? (dialog.LinkRemoved ? 1 : 0) : 2;
    });
}

void TfrmPvJRichTextEditor::UpdateFontControls(const TPvQjFontInfoRec& font)
{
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
    Action(QStringLiteral("acBold"))->setChecked(font.Style & 1);
    Action(QStringLiteral("acItalic"))->setChecked(font.Style & 2);
    Action(QStringLiteral("acUnderline"))->setChecked(font.Style & 4);
    Action(QStringLiteral("acStrikeOut"))->setChecked(font.Style & 8);
}

void TfrmPvJRichTextEditor::UpdateCommandState()
{
    for (auto it = m_numbered.cbegin(); it != m_numbered.cend(); ++it) {
        bool enabled = m_commands.IsActionEnabled(it.key());
        if (it.key() == 4)
            enabled = m_commands.IsCutEnabled();
        else if (it.key() == 5) {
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
    const bool active = m_commands.EditorActive() && m_task;
    Action(QStringLiteral("acUndo"))->setEnabled(active && m_task->CanUndo());
    Action(QStringLiteral("acRedo"))->setEnabled(active && m_task->CanRedo());
    UpdateShareCommand();
}

QString TfrmPvJRichTextEditor::StatusText(const QString& item) const
{
    if (item == QLatin1String("Line"))
        return m_statusLine->text();
    if (item == QLatin1String("Column"))
        return m_statusColumn->text();
    if (item == QLatin1String("Page"))
        return m_statusPage->text();
    if (item == QLatin1String("Modified"))
        return m_statusModified->isVisibleTo(const_cast<TfrmPvJRichTextEditor*>(this)) ? m_statusModified->text() : QString();
    return m_statusHint->text();
}

TfrmPvJDlgFindReplace* TfrmPvJRichTextEditor::FindDialog()
{
    if (m_findDialog)
        return m_findDialog;
    m_findDialog = new TfrmPvJDlgFindReplace(this, false);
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

// ---- drop-downs ----

QMenu* TfrmPvJRichTextEditor::MakeDropDown(const QString& actionName)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(actionName + QStringLiteral("Menu"));
    m_dropDowns.insert(actionName, menu);
    return menu;
}

void TfrmPvJRichTextEditor::BuildColorPickers()
{
    struct Spec {
        const char* action;
        const char* title;
        const char* first;
        bool firstIsNoColor;
    };
    static const Spec specs[3] = {{"acChangeFontColor", "Font Colors", "&Default Color", false},
                                  {"acChangeHighlight", "Highlight Colors", "&No Color", true},
                                  {"acFillColor", "Fill Colors", "&No Color", true}};
    for (int kind = 0; kind < 3; ++kind) {
        const Spec& spec = specs[kind];
        QMenu* menu = MakeDropDown(QString::fromLatin1(spec.action));
        auto* picker = new TColorPickerController(
            {QString::fromLatin1(spec.title), QStringLiteral("Recently Used Colors"), QStringLiteral("&More Colors..."),
             QString::fromLatin1(spec.first)},
            m_colors[kind], spec.firstIsNoColor, menu, QPixmap(), PvJFormatGlyph(QString::fromLatin1(spec.action)),
            PvJFormatGlyph(QString::fromLatin1(spec.action)), Action(QString::fromLatin1(spec.action)),
            this);
        picker->SelectColor(m_colors[kind]);
        m_colorPickers[kind] = picker;
        connect(menu, &QMenu::aboutToShow, picker, &TColorPickerController::PrepareOnFirstPopup);
        picker->OnColorChanged = [this, kind](TColorPickerController* c) {
            if (c->CurrentColor() == m_colors[kind])
                return; // redrawn only
            m_colors[kind] = c->CurrentColor();
            // Applied once the drop-down has closed.
            QMetaObject::invokeMethod(this, [this, kind] { ApplyColor(kind); }, Qt::QueuedConnection);
        };
    }
}

void TfrmPvJRichTextEditor::ApplyColor(int kind)
{
    Run([&] {
        if (kind == 0)
            m_task->SetTextColor(m_colors[0]);
        else if (kind == 1)
            m_task->SetTextBackColor(m_colors[1]);
        else
            m_task->ApplyFillColor(m_colors[2]);
        m_task->RefreshView();
    });
}

void TfrmPvJRichTextEditor::PlaceEmoticonPickers()
{
    if (!dmArticleManagerUtils)
        return;
    QMenu* menu = DropDown(QStringLiteral("acEmoticon"));
    for (std::uint8_t set : {std::uint8_t(0), std::uint8_t(1)}) {
        auto* frame = qobject_cast<TframEmoticonGrid*>(dmArticleManagerUtils->EmoticonGrid(set));
        if (!frame)
            continue;
        // The pickers are shared: the window that opens them last takes them and their clicks.
        if (frame->parentWidget() != m_emoticonHolder) {
            frame->setParent(m_emoticonHolder);
            m_emoticonHolder->layout()->addWidget(frame);
            frame->show();
        }
        frame->OnSymbolClick = [this, menu](TframEmoticonGrid*, std::uint8_t, std::int32_t id) {
            menu->close();
            Run([&] {
                m_task->InsertEmoticon(id);
                m_task->RefreshView();
            });
        };
    }
    m_emoticonHolder->adjustSize();
}

void TfrmPvJRichTextEditor::PlaceSymbolPicker()
{
    if (!dmArticleManagerUtils)
        return;
    auto* frame = qobject_cast<TframSymbols*>(dmArticleManagerUtils->Symbols());
    if (!frame)
        return;
    if (frame->parentWidget() != m_symbolHolder) {
        frame->setParent(m_symbolHolder);
        m_symbolHolder->layout()->addWidget(frame);
        frame->show();
    }
    QMenu* menu = DropDown(QStringLiteral("acSymbols"));
    frame->OnSymbolClick = [this, menu](const QString& symbol) {
        menu->close();
        Run([&] { m_task->InsertText(symbol, false); });
    };
}

void TfrmPvJRichTextEditor::ReleaseSharedPickers()
{
    // The utilities own the pickers: hand them back before this window's widgets go.
    for (QWidget* holder : {m_emoticonHolder, m_symbolHolder}) {
        if (!holder)
            continue;
        for (QWidget* frame : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (auto* grid = qobject_cast<TframEmoticonGrid*>(frame))
                grid->OnSymbolClick = nullptr;
            else if (auto* symbols = qobject_cast<TframSymbols*>(frame))
                symbols->OnSymbolClick = nullptr;
            else
                continue;
            frame->hide();
            frame->setParent(nullptr);
        }
    }
}

void TfrmPvJRichTextEditor::SetWindowIconForTask(bool isNew, bool html)
{
    if (!dmArticleManagerUtils)
        return;
    const QByteArray bytes = dmArticleManagerUtils->WindowIcon(isNew ? (html ? 1 : 0) : 2);
    QPixmap picture;
    if (!bytes.isEmpty() && picture.loadFromData(bytes))
        setWindowIcon(QIcon(picture));
}

// ---- title ----

void TfrmPvJRichTextEditor::SetTitleState(pvew::TitleState state)
{
    m_titleState = state;
    m_title->setProperty("titleState", static_cast<int>(state));
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::Text, state == pvew::TitleState::Entered ? QApplication::palette().color(QPalette::Text)
                                                                         : QColor(Qt::gray));
    m_title->setPalette(palette);
    m_title->setCursor(state == pvew::TitleState::Entered ? Qt::IBeamCursor : Qt::PointingHandCursor);
}

void TfrmPvJRichTextEditor::SetTitleText(const QString& text)
{
    {
        const QSignalBlocker block(m_title);
        m_title->setText(text);
    }
    SetTitleState(pvew::TitleStateOf(text, true));
    UpdateCaption();
}

void TfrmPvJRichTextEditor::TitleChanged()
{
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
        m_pubDate->setSpecialValueText(QString());
        m_pubDate->setDate(pv::toQDate(dateTime));
        m_pubTime->setTime(pv::toQTime(dateTime));
    } else {
        // Blank while not chosen.
        m_pubDate->setSpecialValueText(QStringLiteral(" "));
        m_pubDate->setDate(m_pubDate->minimumDate());
    }
}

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
    const bool hasTime = pv::isDateTimeSet(time);
    m_timeCheck->setChecked(hasTime);
    m_writtenTime->setEnabled(hasTime);
    m_writtenTime->setTime(hasTime ? pv::toQTime(time) : QTime::currentTime());

    m_mood->setProperty("iconId", p->GetMood());
    m_weather->setProperty("iconId", p->GetWeather());
    m_temperature->setValue(p->GetTemperature());
    m_unit->setCurrentIndex(std::clamp(p->GetTemperatureUnit(), 0, 1));
    m_slug->setText(p->GetSlug());
    m_postPassword->setText(p->GetPostPassword());
    const TPvQjPublicationTimeRec pub = p->GetPublicationTime();
    m_pubCheck->setChecked(pub.NotChosen == 0);
    ShowPublicationTime(pub.NotChosen == 0, pub.DateTime);
    m_excerpt->setPlainText(p->GetExcerpt());
    // Each choice reads the value its caption names.
    m_visitorComment->SetVisitorComment(p->GetAllowComments());
    m_visitorComment->SetTrackBackPing(p->GetAllowPings());
    m_myComment->SetPingServers(p->GetPingServers());
    m_tags->clear();
    for (const TPvLkTagInfoRec& tag : p->GetTags())
        m_tags->addItem(tag.Name);
    ShowCategories(p->GetCategories());
    m_attachment = p->GetAttachmentInfo();

    // Change handlers, attached once after the first load.
    if (m_writtenDate->property("attached").toBool())
        return;
    m_writtenDate->setProperty("attached", true);
    connect(m_writtenDate, &QDateEdit::dateChanged, this, [this] { MarkModified(); });
    connect(m_writtenTime, &QTimeEdit::timeChanged, this, [this] { MarkModified(); });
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
        if (m_loading)
            return;
        ShowPublicationTime(on, pv::Now());
        MarkModified();
    });
    m_visitorComment->OnChange = [this] { MarkModified(); };
    m_myComment->OnChange = [this] { MarkModified(); };
}

void TfrmPvJRichTextEditor::StoreArticleFields(IPvQjArticleTaskProperties& p)
{
    p.SetDraft(Action(QStringLiteral("acDraft"))->isChecked() ? 1 : 0);
    p.SetLocked(Action(QStringLiteral("acLock"))->isChecked() ? 1 : 0);
    p.SetTitle(m_title->text());
    p.SetEntryDate(pv::fromQDate(m_writtenDate->date()));
    p.SetEntryTime(m_timeCheck->isChecked() ? pv::fromQTime(m_writtenTime->time()) : kNoTime);
    p.SetMood(m_mood->property("iconId").toInt());
    p.SetWeather(m_weather->property("iconId").toInt());
    p.SetTemperature(m_temperature->value());
    p.SetTemperatureUnit(m_unit->currentIndex());
    p.SetExcerpt(m_excerpt->toPlainText());
    p.SetSlug(m_slug->text());
    p.SetPostPassword(m_postPassword->text());
    TPvQjPublicationTimeRec pub;
    pub.NotChosen = m_pubCheck->isChecked() ? 0 : 1;
    if (m_pubCheck->isChecked())
        pub.DateTime = pv::ComposeDateTime(pv::fromQDate(m_pubDate->date()), pv::fromQTime(m_pubTime->time()));
    p.SetPublicationTime(pub);
    p.SetAllowComments(m_visitorComment->GetVisitorComment());
    p.SetAllowPings(m_visitorComment->GetTrackBackPing());
    p.SetPingServers(m_myComment->GetPingServers());
    p.SetTags(ChosenTags());
    p.SetCategories(ChosenCategories());
    p.SetAttachmentInfo(m_attachment);
}

void TfrmPvJRichTextEditor::SetModified(bool value)
{
    if (m_loading)
        return;
    m_modified = value;
    Action(QStringLiteral("acSave"))->setEnabled(value);
    m_statusModified->setVisible(value);
}

bool TfrmPvJRichTextEditor::SaveArticle()
{
    if (!m_task)
        return false;
    pv::HourglassCursor hourglass;
    if (m_pubDate->isEnabled()) {
        const double date = pv::fromQDate(m_pubDate->date());
        const double checked = pvew::CheckedPublicationDate(date, m_pubDate->date().isValid(), pv::Today());
        if (checked != date) {
            LoadingScope loading(m_loading, true);
            m_pubDate->setDate(pv::toQDate(checked));
        }
    }
    if (pvew::IsTitleMissing(m_titleState)) {
        ShowInfoMessage(pvew::kMissingTitleMessage, this);
        ActivateEditMode(1);
        m_title->setFocus();
        return false;
    }
    try {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        m_task->GetProperties(p);
        StoreArticleFields(*p);
        if (!m_task->Save())
            throw pv::Exception(QStringLiteral("The entry was not saved."));
        SetModified(false);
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

bool TfrmPvJRichTextEditor::ImportFrom(const QString& fileName)
{
    if (!m_task)
        return false;
    if (!QFileInfo(fileName).isReadable()) {
        ShowErrorMessage(QStringLiteral("The file \"%1\" cannot be read.").arg(fileName), this);
        return false;
    }
    bool done = false;
    Run([&] {
        QString title;
        double modified = 0;
        {
            LoadingScope loading(m_loading, true);
            done = m_task->ImportFile(fileName, true, title, modified);
            if (done && !title.trimmed().isEmpty())
                SetTitleText(title);
        }
        // Marked after the loading flag is gone, or the imported text is lost on close.
        if (done)
            SetModified(true);
        else
            ShowErrorMessage(QStringLiteral("The file \"%1\" could not be imported.").arg(fileName), this);
    });
    return done;
}

bool TfrmPvJRichTextEditor::ExportTo(const QString& fileName, int filterIndex)
{
    if (!m_task)
        return false;
    bool done = false;
    Run([&] {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        m_task->GetProperties(p);
        p->SetTitle(m_titleState == pvew::TitleState::Entered ? m_title->text() : QString());
        done = m_task->ExportToFile(fileName, std::max(filterIndex, 1), true);
        if (!done)
            ShowErrorMessage(QStringLiteral("The entry could not be exported to \"%1\".").arg(fileName), this);
        m_task->RefreshView();
    });
    return done;
}

void TfrmPvJRichTextEditor::CloseFromApplication()
{
    m_closingByProgram = true;
    close();
}

void TfrmPvJRichTextEditor::ShowWordCount()
{
    Run([&] { m_task->ShowWordCount(this); });
}

void TfrmPvJRichTextEditor::InsertPicture(const QString& fileName)
{
    if (!QFileInfo::exists(fileName)) {
        ShowErrorMessage(QStringLiteral("The file \"%1\" does not exist.").arg(fileName), this);
        return;
    }
    TPvQjInsertPictureSelectionRec selection;
    selection.Kind = 4;
    selection.Files = {fileName};
    selection.Height = selection.Width = -1;
    Run([&] { m_task->InsertPictureSelection(selection, true); });
}

bool TfrmPvJRichTextEditor::InsertPictureFrom(std::uint8_t startPage)
{
    if (!m_task)
        return false;
    TPvJInsertPictureChoiceRec choice;
    if (!TfrmPvJWizardInsertAlbumPicture::Execute(this, startPage, choice))
        return false;
    TPvQjInsertPictureSelectionRec selection;
    selection.Kind = 4;
    selection.Files = choice.Files;
    selection.Height = choice.Height;
    selection.Width = choice.Width;
    bool done = false;
    Run([&] {
        m_task->InsertPictureSelection(selection, true);
        m_task->RefreshView();
        done = true;
    });
    return done;
}

bool TfrmPvJRichTextEditor::InsertVideo()
{
    if (!m_task)
        return false;
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    // Embed HTML only goes into HTML entries.
    const bool embedAllowed = p->GetArticleType() == 1;
    TPvJValidateVideoResultRec result;
    bool inserted = false;
    {
        TfrmPvJWizardInsertVideo wizard(this);
        inserted = wizard.Execute(result, embedAllowed);
    }
    if (!inserted)
        return false;
    TPvJInsertVideoRec video;
    video.Reserved = result.InputKind == 1 ? 1 : 0;
    video.MovieURL = result.PlayerURL;
    video.Text = result.EmbedHTML;
    video.Height = result.Height;
    video.Width = result.Width;
    bool done = false;
    Run([&] {
        m_task->InsertVideo(video);
        done = true;
    });
    return done;
}

// ---- events ----

bool TfrmPvJRichTextEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildPolished && m_containers.contains(static_cast<QWidget*>(watched))) {
        auto* container = static_cast<QWidget*>(watched);
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        if (child && !child->isWindow() && container->layout()->indexOf(child) < 0)
            container->layout()->addWidget(child);
    } else if (watched == m_title) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
            if (m_titleState == pvew::TitleState::Placeholder) {
                LoadingScope loading(m_loading, true);
                SetTitleState(pvew::TitleState::Empty);
            }
            break;
        case QEvent::FocusOut:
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
            delete list->takeItem(list->currentRow());
            MarkModified();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmPvJRichTextEditor::PublishFormMessage(int msg, qintptr wParam, qintptr lParam)
{
    if (m_destroying || !m_task)
        return;
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    const std::int32_t id = p->GetArticleId();
    if (msg == MSG_BROADCAST_COMMENT_SYNC_DONE && wParam == id) {
        ShowPublishProgress(lParam <= 0 ? QStringLiteral("No new comment") : QStringLiteral("%1 new comment found").arg(lParam),
                            false);
    } else if (msg == MSG_BROADCAST_PUBLISH_COMPLETE && lParam == id && wParam) {
        const auto& done = *reinterpret_cast<const TPvLkPublishBlogCompleteRec*>(wParam);
        {
            LoadingScope loading(m_loading, true);
            m_slug->setText(done.Slug);
        }
        // The post of that blog list takes the publication time and the categories it went out with.
        pv::IntfPtr<IPvLkBlogPostInfo> post;
        if (pv::IntfPtr<IPvLkBlogPostList> posts = p->GetBlogPostList())
            posts->FindByBlogList(done.BlogListId, post);
        if (post) {
            post->SetPostDateTime(done.PublicationTime);
            TPvQjBlogCategoryArray categories;
            for (const TPvLkCategoryRec& c : done.Categories)
                categories.append({c.Id, c.Name});
            post->SetBlogCategories(categories);
        }
    }
}

void TfrmPvJRichTextEditor::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_task && m_commands.EditorActive())
        Run([&] { m_task->RefreshView(); });
    QMainWindow::changeEvent(event);
}

void TfrmPvJRichTextEditor::closeEvent(QCloseEvent* event)
{
    if (!m_closingByProgram && m_askOnClose && m_modified) {
        const int answer = AskYesNoCancel(pvew::SaveChangesQuestion(m_title->text(), m_titleState), 1, this);
        if (answer == kMrCancel || (answer == kMrYes && !SaveArticle())) {
            event->ignore();
            return;
        }
    }
    event->accept();
    m_bar->hideBackstage();
    if (m_task && !m_finished) {
        m_destroying = true;
        m_finished = true;
        m_task->Finish();
    }
}

std::function<void(const TPvQjArticleInfoRec&)>& TfrmPvJRichTextEditor::ArticleSavedHandler()
{
    static std::function<void(const TPvQjArticleInfoRec&)> handler;
    return handler;
}

void TfrmPvJRichTextEditor::Register()
{
    TdmArticleManagerUtils::SetWindowOpener([](const pv::IntfPtr<IPvQjArticleTaskUI>& task, const QString& font, int value) {
        auto form = std::make_unique<TfrmPvJRichTextEditor>();
        form->SetTitleFontName(font);
        form->BindTask(task, value); // an entry that cannot be shown opens no window
        form.release()->show();
    });
    TdmArticleManagerUtils::SetPickerFactory({[](std::uint8_t set, const TPvIGVImagesArray& images) -> QWidget* {
                                                  auto* grid = new TframEmoticonGrid();
                                                  grid->SetEmoticons(set, images);
                                                  return grid;
                                              },
                                              []() -> QWidget* { return new TframSymbols(); }});
    TdmArticleManagerUtils::SetPrintServices({&TfrmPvJWizardPrintSetup::GetDefaultPrintOptions, &TfrmPvJWizardPrintSetup::ShowPrintSetup, [](const TPvJArticleTitleInfoArray& t, const TPvJPrintOptionRec& o) { return PvJThreadPrint && (PvJThreadPrint->AddBatch(t, o), true); }});
}

// ---- tags and categories ----

void TfrmPvJRichTextEditor::AddNameFromEntry(QLineEdit* entry, QListWidget* list, const QString& what)
{
    const QString name = entry->text().trimmed();
    if (name.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter your %1.").arg(what), this);
        entry->setFocus();
        entry->selectAll();
        return;
    }
    if (list->findItems(name, Qt::MatchFixedString).isEmpty()) {
        list->addItem(name);
        MarkModified();
    }
    entry->clear();
    entry->setFocus();
}

void TfrmPvJRichTextEditor::ShowCategories(const TPvQjArticleCategoryInfoArray& categories)
{
    QList<TPvJArticleCategoryRec> shown;
    for (const TPvQjArticleCategoryInfoRec& category : categories)
        shown.append({category.Id, category.Name});
    m_categoryFrame->SetCategories(shown);
}

TPvLkTagInfoArray TfrmPvJRichTextEditor::ChosenTags() const
{
    TPvLkTagInfoArray tags;
    for (int i = 0; i < m_tags->count(); ++i)
        tags.append({m_tags->item(i)->text(), 15});
    return tags;
}

TPvQjArticleCategoryInfoArray TfrmPvJRichTextEditor::ChosenCategories() const
{
    TPvQjArticleCategoryInfoArray categories;
    for (const TPvJArticleCategoryRec& category : m_categoryFrame->GetCategories())
        categories.append({category.Id, category.Name});
    return categories;
}

// ---- sharing and printing ----

TPvJEditorShareServices& TfrmPvJRichTextEditor::ShareServices()
{
    static TPvJEditorShareServices services;
    return services;
}

void TfrmPvJRichTextEditor::UpdateShareCommand()
{
    QAction* publish = Action(QStringLiteral("acPublish"));
    const bool available = bool(ShareServices().PublishArticle);
    publish->setEnabled(available && m_task);
    publish->setToolTip(available ? QStringLiteral("Share")
                                  : QStringLiteral("Sharing is not available yet: no blog publishing service is installed."));
}

bool TfrmPvJRichTextEditor::SaveBeforeHandOver(IPvQjArticleTaskProperties& p, const QString& option,
                                               const QString& doing, const QString& verb)
{
    if (!p.IsNew() && !m_modified)
        return true;
    bool noAsk = false;
    if (dmOptions)
        dmOptions->GetBoolOption(option, noAsk, false);
    if (!noAsk) {
        bool always = false;
        const QString question =
            QStringLiteral("You need to save this entry before %1 it. Do you want to save and %2 it now?").arg(doing, verb);
        if (AskYesNoWithCheckBox(question, QStringLiteral("Always save before %1").arg(doing), always, this, true) != kMrYes)
            return false;
        if (dmOptions)
            dmOptions->SetBoolOption(option, always);
    }
    return SaveArticle();
}

bool TfrmPvJRichTextEditor::ShareArticle(bool toOneBlog, std::int32_t blogListId)
{
    if (!m_task)
        return false;
    const TPvJEditorShareServices& services = ShareServices();
    if (!services.PublishArticle) {
        ShowInfoMessage(Action(QStringLiteral("acPublish"))->toolTip(), this);
        return false;
    }
    // Gated only while the community journal is configured; without it nothing could be shared.
    if (services.CommunityAccountExists && !services.CommunityAccountExists()) {
        if (services.AskSetUpCommunityAccount)
            services.AskSetUpCommunityAccount(this);
        return false;
    }
    if (Action(QStringLiteral("acLock"))->isChecked()) {
        ShowWarningMessage(
            QStringLiteral("This entry has already been locked. In order to post it, you have to unlock it first."), this);
        return false;
    }
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    if (!SaveBeforeHandOver(*p, QStringLiteral("PUB_SAVE_NO_ASK"), QStringLiteral("sharing"), QStringLiteral("share")))
        return false;
    QList<std::int32_t> targets;
    if (toOneBlog)
        targets.append(blogListId);
    const bool publish = toOneBlog || !Action(QStringLiteral("acDraft"))->isChecked();
    bool started = false;
    try {
        started = services.PublishArticle(this, p->GetArticleId(), !toOneBlog, targets, publish, p->GetArticleType(),
                                          p->GetTitle());
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorText(e), this);
        return false;
    }
    if (started) {
        m_infoPane->setVisible(true);
        m_infoPane->setItemEnabled(4, true);
        m_infoPane->setCurrentIndex(4);
    }
    return started;
}

void TfrmPvJRichTextEditor::ShowPublishProgress(const QString& text, bool busy)
{
    m_publishStatus->setText(text);
    m_progress->setRange(0, busy ? 0 : 100);
    m_progress->setValue(busy ? 0 : 100);
    m_progress->setVisible(busy);
}

void TfrmPvJRichTextEditor::PublishJobsChanged(int running)
{
    if (m_destroying)
        return;
    const int before = m_runningJobs;
    m_runningJobs = std::max(running, 0);
    ShowPublishProgress(QString(), m_runningJobs > 0);
    // Only the end of this window's last job closes it, not a count of 0 reported at binding.
    if (before > 0 && m_runningJobs == 0 && PvQjFileStorage &&
        TPvQjFileDataUtilsAppOptions(PvQjFileStorage->FilePath(1)).GetCloseEditorAfterPublish() != 0)
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

bool TfrmPvJRichTextEditor::PrintArticle(bool quickPrint)
{
    if (!m_task || !dmArticleManagerUtils)
        return false;
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    if (!SaveBeforeHandOver(*p, QStringLiteral("PRINT_SAVE_NO_ASK"), QStringLiteral("printing"), QStringLiteral("print")))
        return false;
    try {
        dmArticleManagerUtils->PrintArticle(p->GetArticleId(), p->GetTitle(), quickPrint, false);
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorText(e), this);
        return false;
    }
    return true;
}

// ---- web search ----

void TfrmPvJRichTextEditor::BuildSearchBox()
{
    m_searchBox = new TframWebSearchTextBox(m_titleBar);
    m_searchBox->setObjectName(QStringLiteral("framTitleSearch"));
    m_searchService = pvew::SearchServiceOf(TPvJSearchManager().GetDefaultSearchEngine());
    m_searchBox->SetSearchEngine(m_searchService);
    // Under the engine icon: the engine of the active box, and the default service of every window.
    m_engineMenu = new QMenu(this);
    m_engineMenu->setObjectName(QStringLiteral("pmSearchEngine"));
    QMenu* defaults = new QMenu(QStringLiteral("Default Search Service"), m_engineMenu);
    defaults->setObjectName(QStringLiteral("pmDefaultSearchService"));
    m_searchDefaults = new QActionGroup(this);
    for (const std::int16_t service : {std::int16_t(0), std::int16_t(1)}) {
        const QString name = PvJSearchEngineInfo(service).Name;
        connect(m_engineMenu->addAction(name), &QAction::triggered, this, [this, service] {
            if (TframWebSearchTextBox* box = ActiveSearchBox())
                box->SetSearchEngine(service);
        });
        QAction* a = defaults->addAction(name);
        a->setCheckable(true);
        a->setData(service);
        m_searchDefaults->addAction(a);
        connect(a, &QAction::triggered, this, [this, service] { SetDefaultSearchService(service); });
    }
    m_engineMenu->addMenu(defaults);
    m_searchBox->OnEngineMenu = [this](int x, int y) { m_engineMenu->popup(QPoint(x, y)); };
    m_searchBox->OnSearch = [this](const QString& text, const TPvJSearchEngineInfoRec& e) {
        OpenSearchTab(text, std::int16_t(e.Engine));
    };
    m_titleBar->layout()->setContentsMargins(0, 0, 0, 4);
    m_titleBar->layout()->addWidget(m_searchBox);
}

TframSearchBrowser* TfrmPvJRichTextEditor::OpenSearchTab(const QString& text, std::int16_t engine)
{
    if (text.trimmed().isEmpty() || m_destroying)
        return nullptr;
    auto* frame = new TframSearchBrowser(m_pages);
    const int index = m_pages->addTab(frame, text);
    frame->OnSearch = [this, frame](int, const QString& keyword, bool newPage, const TPvJSearchEngineInfoRec& e) {
        if (newPage) {
            OpenSearchTab(keyword, std::int16_t(e.Engine));
            return;
        }
        const int at = m_pages->indexOf(frame);
        if (at > 0)
            m_pages->setTabText(at, keyword);
    };
    frame->OnClose = [this, frame](int) {
        // Closed once the frame's own click has returned.
        QMetaObject::invokeMethod(
            this, [this, frame] { CloseSearchTab(m_pages->indexOf(frame)); }, Qt::QueuedConnection);
    };
    if (frame->framWebSearchTextBox)
        frame->framWebSearchTextBox->OnEngineMenu = [this](int x, int y) { m_engineMenu->popup(QPoint(x, y)); };
    m_pages->tabBar()->setVisible(true);
    m_pages->setCurrentIndex(index);
    frame->InitializeBrowser(index);
    frame->Search(text, engine);
    return frame;
}

void TfrmPvJRichTextEditor::CloseSearchTab(int index)
{
    if (index <= 0 || index >= m_pages->count())
        return;
    QWidget* page = m_pages->widget(index);
    m_pages->removeTab(index);
    delete page;
    m_pages->tabBar()->setVisible(m_pages->count() > 1);
}

// ---- template preview ----

bool TfrmPvJRichTextEditor::ApplyTemplate()
{
    if (!m_task)
        return false;
    QString location;
    bool builtInPage = true;
    if (m_templateTree && !m_templateTree->GetFocusedTemplate(location, builtInPage)) {
        TPvLkFocusedBlogList node;
        m_templateTree->GetFocusedBlogList(node);
        if (AskYesNo(QStringLiteral("Blog template of \"%1\" has not been downloaded yet, do you want to download it now?").arg(node.Name),
                     this) != kMrYes)
            return false;
        if (PvJDownloadBlogTemplate(this, m_templateTree->GetFocusedAccountId(), node.Id) != mrOk)
            return false;
        return ApplyTemplate();
    }
    bool done = false;
    Run([&] {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        m_task->GetProperties(p);
        p->SetTitle(m_titleState == pvew::TitleState::Entered ? m_title->text().trimmed() : QString());
        p->SetTags(ChosenTags());
        m_task->BuildPreviewHTML(location, builtInPage);
        done = true;
    });
    if (done && m_templateTree && dmOptions)
        dmOptions->SetIntOption(QStringLiteral("DEF_TEMPLATE"), m_templateTree->GetFocusedId());
    return done;
}

void TfrmPvJRichTextEditor::ShowTemplateNode()
{
    TPvLkFocusedBlogList node;
    m_templateTree->GetFocusedBlogList(node);
    m_templateBoxId = node.Id;
    m_templatePopup->setText(node.Name);
}

void TfrmPvJRichTextEditor::ChooseTemplate()
{
    const int remembered = m_templateBoxId;
    ShowTemplateNode();
    m_templatePopup->CloseUp();
    if (!ApplyTemplate()) {
        m_templateTree->LocateBlogList(remembered);
        ShowTemplateNode();
    }
}

// ---- plug-in functions ----

namespace {

// Sets an HTML attribute of a picture, names compared without regard to case.
void SetPluginPictureAttribute(TPvQjHTMLPropertiesArray& attributes, const QString& name, const QString& value)
{
    for (TPvQjHTMLPropertiesRec& a : attributes)
        if (a.Name.compare(name, Qt::CaseInsensitive) == 0) {
            a.Value = value;
            return;
        }
    attributes.append({name, value});
}

QIcon PluginImage(const QString& large, const QString& small)
{
    for (const QString& file : {large, small})
        if (!file.isEmpty() && QFileInfo::exists(file))
            return QIcon(file);
    return {};
}

} // namespace

void TfrmPvJRichTextEditor::BindPlugins(bool html)
{
    m_plugins = PvJNewEditorPluginHost();
    if (!m_plugins)
        return;
    int enabled = 0;
    const QString listFile = PvQjFileStorage ? PvQjFileStorage->FilePath(27) : QString();
    m_plugins->OnLoadEnabledList = [listFile, &enabled](QStringList& list) {
        if (listFile.isEmpty())
            list = TfrmPvQjOptions::DefaultPluginEnabledList();
        else
            TfrmPvQjOptions::ReadPluginEnabledList(listFile, list);
        enabled = int(list.size());
    };
    m_plugins->LoadEnabledList();
    m_plugins->OnLoadEnabledList = nullptr;
    if (enabled == 0) {
        m_plugins.reset(); // nothing to offer: no tab, no picture functions
        return;
    }
    m_plugins->OnLoadFailed = [this](const QStringList& failed) {
        ShowWarningMessage(QStringLiteral("Failed to load the following plugins: \r\n\r\n%1").arg(failed.join(QStringLiteral("\r\n"))),
                           this);
    };
    m_plugins->OnStringFunction = [this](const TPvFunctionPointer& f) { AddFunctionButton(f); };
    m_plugins->OnPictureFunction = [this](const TPvFunctionPointer& f) { AddFunctionButton(f); };
    m_bar->setTabVisible(m_pluginTab, html);
}

QAction* TfrmPvJRichTextEditor::PluginFunction(const QString& functionName) const
{
    return findChild<QAction*>(QStringLiteral("plugin:") + functionName, Qt::FindDirectChildrenOnly);
}

void TfrmPvJRichTextEditor::LoadFunctions(bool& loaded, void (IPvJEditorPluginHost::*registerFunctions)(),
                                          std::initializer_list<pv::CommandBarGroup*> groups)
{
    if (loaded || !m_plugins)
        return;
    loaded = true;
    pv::HourglassCursor hourglass;
    m_bar->setUpdatesEnabled(false);
    try {
        ((*m_plugins).*registerFunctions)();
    } catch (const std::exception& e) {
        ShowErrorMessage(ErrorText(e), this);
    }
    // A group shows only when it received buttons.
    for (pv::CommandBarGroup* g : groups)
        g->setVisible(!g->buttons().isEmpty());
    m_bar->setUpdatesEnabled(true);
}

void TfrmPvJRichTextEditor::LoadTextFunctions()
{
    LoadFunctions(m_textFunctionsLoaded, &IPvJEditorPluginHost::RegisterStringFunctions, {m_pluginInsert, m_pluginFormat});
    UpdateCommandState();
}

void TfrmPvJRichTextEditor::LoadPictureFunctions()
{
    LoadFunctions(m_pictureFunctionsLoaded, &IPvJEditorPluginHost::RegisterPictureFunctions, {m_pluginPicture});
    if (m_pluginPicture->buttons().isEmpty())
        ShowPictureContext(false);
}

void TfrmPvJRichTextEditor::AddFunctionButton(const TPvFunctionPointer& f)
{
    if (f.Category > 2)
        return;
    pv::CommandBarGroup* group = f.Category == 0 ? m_pluginInsert : f.Category == 1 ? m_pluginFormat : m_pluginPicture;
    // The large form unless the plug-in says otherwise; without it a small button, with or without text.
    auto place = [group](QAction* action, QMenu* menu, const std::uint8_t (&flags)[2]) {
        QToolButton* button = menu ? group->addDropDownButton(action, menu, flags[0] != 0)
                              : flags[0] ? group->addLargeButton(action)
                                         : group->addSmallButton(action, flags[1] != 0);
        if (!flags[0] && !flags[1] && !action->icon().isNull())
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    };
    auto* action = new QAction(f.Caption.isEmpty() ? f.FunctionName : f.Caption, this);
    action->setObjectName(QStringLiteral("plugin:") + f.FunctionName);
    action->setToolTip(f.Hint.isEmpty() ? action->text() : f.Hint);
    action->setIcon(PluginImage(f.LargeImageFile, f.SmallImageFile));
    const std::uint8_t category = f.Category;
    const int index = f.Index;
    connect(action, &QAction::triggered, this, [this, category, index] {
        if (category == 2)
            RunPictureFunction(index);
        else
            RunTextFunction(category, index);
    });
    if (category < 2)
        m_pluginTextActions.append(action);
    if (f.GroupId.isEmpty()) {
        place(action, nullptr, f.Flags);
        return;
    }
    // Functions of one plug-in group share one sub-menu in this window.
    QMenu* menu = m_pluginGroups.value(f.GroupId);
    if (!menu) {
        menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("pluginGroup:") + f.GroupId);
        auto* opener = new QAction(f.GroupCaption.isEmpty() ? f.GroupId : f.GroupCaption, this);
        opener->setToolTip(f.GroupHint.isEmpty() ? opener->text() : f.GroupHint);
        opener->setIcon(PluginImage(f.GroupLargeImageFile, f.GroupSmallImageFile));
        if (category < 2)
            m_pluginTextActions.append(opener);
        place(opener, menu, f.Flags);
        m_pluginGroups.insert(f.GroupId, menu);
    }
    menu->addAction(action);
}

void TfrmPvJRichTextEditor::RunTextFunction(std::uint8_t category, int index)
{
    if (!m_plugins)
        return;
    Run([&] {
        QString input;
        if (category == 1) {
            m_task->GetSelectedText(input);
            if (input.trimmed().isEmpty()) {
                ShowInfoMessage(QStringLiteral("Please select the text to be formatted."), this);
                return;
            }
        }
        QString result;
        m_plugins->CallStringFunction(index, input, result);
        if (result.trimmed().isEmpty())
            return;
        // A format function's result takes the selection's place; an insert function's goes to the caret.
        m_task->InsertText(result, false);
        m_task->RefreshView();
    });
}

void TfrmPvJRichTextEditor::RunPictureFunction(int index)
{
    if (!m_plugins)
        return;
    Run([&] {
        TPvQjArticlePictureRec picture;
        if (!m_task->GetSelectedPicture(picture))
            return;
        // A picture of the entry names its file; one just placed has only its source.
        const QString file = picture.Info.LocalFile.isEmpty() ? picture.Info.Source : picture.Info.LocalFile;
        TPvPluginImageRec result;
        // A failed effect, a result outside the host's folder or one that is no picture: unchanged.
        if (!m_plugins->CallImageFunction(index, {file, picture.Info.Height, picture.Info.Width}, result) ||
            result.FileName.trimmed().isEmpty() || !QImageReader(result.FileName).canRead())
            return;
        // The result is a new picture of the entry in place of the selected one: stored as a photo of
        // its own now, since the plug-in's file goes with the window. Updating the old picture would
        // keep its stored photo, and the effect would be lost on saving.
        TPvQjArticlePictureRec replacement;
        replacement.Info = picture.Info;
        replacement.Info.Kind = 4;
        replacement.Info.PhotoId = 0;
        replacement.Info.Key.clear();
        replacement.Info.LocalFile = result.FileName;
        replacement.Info.Source = result.FileName;
        replacement.Info.Height = result.Height;
        replacement.Info.Width = result.Width;
        replacement.Info.OriginalHeight = replacement.Info.OriginalWidth = 0;
        TPvQjHTMLPropertiesArray& attributes = replacement.Info.Properties;
        SetPluginPictureAttribute(attributes, QStringLiteral("src"), result.FileName);
        SetPluginPictureAttribute(attributes, QStringLiteral("height"), QString::number(result.Height));
        SetPluginPictureAttribute(attributes, QStringLiteral("width"), QString::number(result.Width));
        m_task->InsertArticlePicture(replacement, true);
        m_task->RefreshView();
        ShowPictureContext(true);
    });
}

void TfrmPvJRichTextEditor::ShowPictureContext(bool shown)
{
    // The picture context holds only the picture functions here: without them it stays hidden.
    const bool wanted = shown && m_plugins && (!m_pictureFunctionsLoaded || !m_pluginPicture->buttons().isEmpty());
    const bool was = m_bar->isContextVisible(QStringLiteral("Picture Tools"));
    m_bar->setContextVisible(QStringLiteral("Picture Tools"), wanted);
    if (wanted && !was)
        m_bar->setCurrentTabIndex(int(m_bar->tabs().indexOf(m_pictureTab)));
}

// ---- shared defaults and form broadcasts ----

std::int32_t TfrmPvJRichTextEditor::ArticleId() const
{
    if (!m_task)
        return 0;
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    m_task->GetProperties(p);
    return p ? p->GetArticleId() : 0;
}

TframWebSearchTextBox* TfrmPvJRichTextEditor::ActiveSearchBox() const
{
    if (auto* browser = qobject_cast<TframSearchBrowser*>(m_pages->currentWidget()); browser && browser->framWebSearchTextBox)
        return browser->framWebSearchTextBox;
    return m_searchBox;
}

void TfrmPvJRichTextEditor::MarkDefaultActions()
{
    for (QAction* a : m_insertPictureDefaults->actions())
        a->setChecked(a->data().toInt() == m_insertPictureAction);
    for (QAction* a : m_searchDefaults->actions())
        a->setChecked(a->data().toInt() == m_searchService);
}

void TfrmPvJRichTextEditor::SetDefaultInsertPictureAction(std::uint8_t code)
{
    m_insertPictureAction = pvew::InsertPictureActionOf(code);
    if (PvQjFileStorage)
        TPvQjFileDataUtilsAppOptions(PvQjFileStorage->FilePath(1)).SetDefaultInsertPicAction(code);
    MarkDefaultActions();
    const QScopedValueRollback<bool> sending(m_broadcasting, true);
    PvJBroadcastFormMessage(MSG_BROADCAST_DEFAULT_INSERT_PICTURE, ArticleId(), code);
}

void TfrmPvJRichTextEditor::SetDefaultSearchService(std::int16_t service)
{
    m_searchService = pvew::SearchServiceOf(service);
    TPvJSearchManager().SetDefaultSearchEngine(m_searchService);
    MarkDefaultActions();
    ActiveSearchBox()->SetSearchEngine(m_searchService);
    const QScopedValueRollback<bool> sending(m_broadcasting, true);
    PvJBroadcastFormMessage(MSG_BROADCAST_DEFAULT_SEARCH_SERVICE, ArticleId(), m_searchService);
}

void TfrmPvJRichTextEditor::FormMessage(int msg, qintptr wParam, qintptr lParam)
{
    if (m_destroying || m_broadcasting)
        return;
    if (msg == MSG_BROADCAST_DEFAULT_INSERT_PICTURE) {
        // Windows of the same stored entry keep their own; new entries have no id to compare.
        const std::int32_t id = ArticleId();
        if (id > 0 && id == wParam)
            return;
        m_insertPictureAction = pvew::InsertPictureActionOf(lParam);
        MarkDefaultActions();
    } else if (msg == MSG_BROADCAST_DEFAULT_SEARCH_SERVICE) {
        const std::int16_t service = pvew::SearchServiceOf(lParam);
        if (service == m_searchService)
            return;
        m_searchService = service;
        MarkDefaultActions();
        ActiveSearchBox()->SetSearchEngine(service);
    }
}

bool TfrmPvJRichTextEditor::event(QEvent* event)
{
    if (event->type() == TPvJFormMessageEvent::EventType()) {
        const auto* m = static_cast<TPvJFormMessageEvent*>(event);
        FormMessage(m->Msg, m->WParam, m->LParam);
        return true;
    }
    return QMainWindow::event(event);
}
