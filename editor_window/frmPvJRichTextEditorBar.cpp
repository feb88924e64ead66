// The editor window's command bar: its actions, groups and drop-downs.
#include "editor_window/frmPvJRichTextEditorParts.h"

#include "core/PvJAppHosts.h"
#include "platform/widgets/CommandIcons.h"

// Builds the ribbon of the editor window and the drop-downs that hang from it. MakeAction files
// each action under its name in m_actions and, when it has a command number, under that number in
// m_numbered; other methods find actions again through these two tables. A click on an editing
// command runs a small lambda that calls the bound task inside Run. Menus are kept in m_dropDowns
// and the three current colours in m_colors. Actions have to exist before colour pickers, groups,
// shortcuts and icons refer to them, and pickers borrowed from the article utilities must be given
// back before the window's widgets go.
QAction* TfrmPvJRichTextEditor::MakeAction(const QString& name, const QString& caption, int command)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setProperty("command", command);
    m_actions.insert(name, action);
    // Number 0 means the action is reached by name alone. One number can stand for several
    // actions, which is why the table holds lists: acTable and acShowTableDialog are both made
    // with 27, so a lookup of 27 gives both.
    if (command > 0)
        m_numbered[command].append(action);
    return action;
}

// Gives null for a name that was not registered, because QHash::value falls back to a default-made
// pointer. Callers that look up a name which may not exist yet have to test the result, as
// SetShortcutsAndIcons does in its two loops.
QAction* TfrmPvJRichTextEditor::Action(const QString& objectName) const
{
    return m_actions.value(objectName);
}


// Runs in stages whose order matters. m_bar must already exist, since its signals are connected
// here. The actions come first, then the menus and colour pickers that take them, then the File
// page and tabs that take both, and last the popups, extra commands, shortcuts and icons. A new
// command needs its MakeAction call before the first group or menu that uses it.
void TfrmPvJRichTextEditor::BuildCommandBar()
{
    using Op = void (IPvQjArticleTaskUI::*)();
    // Makes an action for a task method without arguments. The method pointer is copied into the
    // lambda, but m_task is read at the click, so the action follows whatever task is bound then
    // and can be built before there is one.
    auto forward = [this](const QString& name, const QString& caption, int command, Op op) {
        QAction* a = MakeAction(name, caption, command);
        connect(a, &QAction::triggered, this, [this, op] { Run([&] { ((*m_task).*op)(); }); });
        return a;
    };
    using SetOp = void (IPvQjArticleTaskUI::*)(bool);
    // Like forward, for task methods that take the new on/off state. It listens to triggered,
    // which Qt emits for a user's click or shortcut but not for setChecked, so code can show the
    // caret's formatting on the button without sending that formatting back to the task.
    auto toggle = [this](const QString& name, const QString& caption, int command, SetOp op) {
        QAction* a = MakeAction(name, caption, command);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, op](bool on) { Run([&] { ((*m_task).*op)(on); }); });
        return a;
    };

    QAction* save = MakeAction(QStringLiteral("acSave"), QStringLiteral("Save"), 0);
    save->setShortcut(QKeySequence::Save);
    // Save starts disabled; a freshly built window has nothing to store.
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
    // Goes through QWidget::close and so through closeEvent, the same path as the window's own
    // close button.
    connect(close, &QAction::triggered, this, &QWidget::close);
    QAction* infoPane = MakeAction(QStringLiteral("acInfoBarShowHide"), QStringLiteral("Hide Information Pane"), 0);
    // isVisibleTo(this) tells whether the pane would show once the window does, so the toggle also
    // works while the window itself is hidden. A pane in view gives true and is collapsed; a
    // collapsed one gives false and is opened.
    connect(infoPane, &QAction::triggered, this, [this] { SetInformationPaneCollapsed(m_infoPane->isVisibleTo(this)); });
    QAction* ribbon = MakeAction(QStringLiteral("acRibbonShowHide"), QStringLiteral("Minimize the Ribbon"), 0);
    connect(ribbon, &QAction::triggered, this, [this] { m_bar->setMinimized(!m_bar->isMinimized()); });
    // Caption and icon follow the bar's signal and not the click, so they stay right whatever
    // minimized the ribbon. A minimized ribbon shows "Maximize the Ribbon" with pan-down, a full
    // one "Minimize the Ribbon" with pan-up.
    connect(m_bar, &pv::CommandBar::minimizedChanged, this, [this, ribbon](bool minimized) {
        ribbon->setText(minimized ? QStringLiteral("Maximize the Ribbon") : QStringLiteral("Minimize the Ribbon"));
        pv::SetCommandIcon(ribbon, minimized ? QStringLiteral("pan-down") : QStringLiteral("pan-up"));
        UpdateWorkspaceCommand();
    });
    QAction* workspace = MakeAction(QStringLiteral("acToggleMaximizeWorkSpace"), QStringLiteral("Maximize Editor Space"), 0);
    // The action's data says what the next click does: 0 maximizes the editing space, any other
    // value restores ribbon and pane.
    workspace->setData(0);
    // The direction is read once before anything changes, because the ribbon's signal handler also
    // calls UpdateWorkspaceCommand. That call can come while the pane is still in its old state,
    // so the one at the end is needed to see ribbon and pane together.
    connect(workspace, &QAction::triggered, this, [this, workspace] {
        const bool maximize = workspace->data().toInt() == 0;
        m_bar->setMinimized(maximize);
        SetInformationPaneCollapsed(maximize);
        UpdateWorkspaceCommand();
    });
    QAction* goMain = MakeAction(QStringLiteral("acGoMain"), QStringLiteral("Show Jotara"), 0);
    goMain->setToolTip(QStringLiteral("Show Jotara"));
    // The command is also on the File page, so that page is closed first; otherwise it would still
    // cover the editor on return. Without a main window host nothing further happens.
    connect(goMain, &QAction::triggered, this, [this] {
        m_bar->hideBackstage();
        if (IPvJMainWindowHost* host = PvJMainWindowHost())
            host->ShowMainWindow();
    });
    // Contact Us and Help are the program's commands.
    auto programCommand = [this](const QString& name, const QString& caption, std::function<void()> TPvJEditorShareServices::*service) {
        QAction* a = MakeAction(name, caption, 0);
        a->setToolTip(caption);
        // Availability is read once, while the bar is built, and decides whether the button is
        // enabled and whether it gets the explaining status tip. The click looks the service up
        // again, so a service withdrawn in the meantime is not called.
        const bool available = bool(ShareServices().*service);
        a->setEnabled(available);
        if (!available)
            a->setStatusTip(QStringLiteral("%1 is available while the program's main window runs.").arg(caption));
        connect(a, &QAction::triggered, this, [this, service] {
            m_bar->hideBackstage();
            if (ShareServices().*service)
                (ShareServices().*service)();
        });
        return a;
    };
    QAction* contactUs = programCommand(QStringLiteral("acContactUs"), QStringLiteral("Contact Us"), &TPvJEditorShareServices::ContactUs);
    QAction* help = programCommand(QStringLiteral("acHelp"), QStringLiteral("Help"), &TPvJEditorShareServices::Help);
    QAction* wordWrap = MakeAction(QStringLiteral("acSourceEditorWordWrap"), QStringLiteral("&Word Wrap"), 0);
    wordWrap->setCheckable(true);
    // Hidden at first; the action sits in the Editing group and takes no room there until
    // something makes it visible.
    wordWrap->setVisible(false);
    // The new state goes to this window's task and then to the stored application options. Without
    // file storage the change holds for the task alone and is not remembered.
    connect(wordWrap, &QAction::triggered, this, [this](bool on) {
        Run([&] { m_task->SetWordWrap(on); });
        if (PvQjFileStorage)
            TPvQjFileDataUtilsAppOptions(PvQjFileStorage->FilePath(1)).SetSourceEditorWordWrap(on);
    });
    QAction* options = MakeAction(QStringLiteral("acArticleOption"), QStringLiteral("Options"), 0);
    connect(options, &QAction::triggered, this, [this] {
        m_bar->hideBackstage();
        // The "My Jotara" page, which holds the entry and editor pages.
        TfrmPvQjOptions dialog(this);
        dialog.ShowOptionsPage(2, 0);
    });
    QAction* importAction = MakeAction(QStringLiteral("acImport"), QStringLiteral("Import"), 0);
    // The task fills in the filter list, which QtFileFilter turns into the form QFileDialog takes.
    // A cancelled dialog gives an empty name and leaves the entry as it is. ImportFrom does the
    // work and reports failures itself.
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
    // The export format is handed on as the position of the chosen filter, counted from 1. With
    // the Qt filter "A;;B;;C" and B chosen, split gives three parts, indexOf gives 1 and ExportTo
    // gets 2. A chosen text that matches no part gives -1 and so 0. The order of the task's
    // filters therefore decides the format and must match what the task expects.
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
    // A one-way command: the button is not checkable and every click passes true, so a second
    // click does not take the capitals back.
    connect(allCaps, &QAction::triggered, this, [this] { Run([&] { m_task->SetAllCaps(true); }); });
    QAction* grow = forward(QStringLiteral("acIncreaseSize"), QStringLiteral("Increase Size"), 13,
                            &IPvQjArticleTaskUI::IncreaseFontSize);
    QAction* shrink = forward(QStringLiteral("acDecreaseSize"), QStringLiteral("Decrease Size"), 14,
                              &IPvQjArticleTaskUI::DecreaseFontSize);
    QAction* clear = forward(QStringLiteral("acClearFormatting"), QStringLiteral("Clear Formatting"), 12,
                             &IPvQjArticleTaskUI::ClearFormatting);
    // Paragraph
    QAction* bullets = forward(QStringLiteral("acBullet"), QStringLiteral("Bullets"), 33, &IPvQjArticleTaskUI::ToggleBullets);
    // The task method takes no state and toggles by itself. Being checkable lets the button show
    // whether the caret stands in such a list; numbering below works the same way.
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
    // No action group is set up for the four here, so a click changes the check mark of the
    // clicked button alone. The others change when code sets them from the paragraph's real
    // alignment.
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
    // The plain button passes 255, which lies outside the kinds 0 to 3 used by the menu entries
    // below, so it names no particular kind of link.
    connect(hyperlink, &QAction::triggered, this, [this] { Run([&] { m_task->EditHyperlink(255); }); });
    // The kinds of link: the dialog opens on that kind when the selection has no link yet.
    QMenu* linkKinds = MakeDropDown(QStringLiteral("acHyperlink"));
    static const std::pair<const char*, const char*> kinds[] = {{"dxblbInsertWebLink", "Web URL"},
                                                                {"dxblbInsertFileLink", "File Link"},
                                                                {"dxblbInsertBookmark", "Bookmark"},
                                                                {"dxblbInsertEmail", "Email Address"}};
    // The position in the table is the kind passed to EditHyperlink: 0 web address, 1 file, 2
    // bookmark, 3 e-mail. Reordering the table would change what each entry opens. These actions
    // are entered in m_actions directly and not through MakeAction, so they have no command number
    // and do not appear in m_numbered.
    for (std::uint8_t kind = 0; kind < 4; ++kind) {
        QAction* a = linkKinds->addAction(QString::fromLatin1(kinds[kind].second));
        a->setObjectName(QString::fromLatin1(kinds[kind].first));
        m_actions.insert(a->objectName(), a);
        connect(a, &QAction::triggered, this, [this, kind] { Run([&] { m_task->EditHyperlink(kind); }); });
    }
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
    // A QActionGroup is exclusive unless told otherwise, so at most one of the five default
    // sources is checked at a time.
    m_insertPictureDefaults = new QActionGroup(this);
    static const std::pair<const char*, std::uint8_t> pictureDefaultCodes[] = {
        {"From File", 1}, {"From Web", 2}, {"From Photo Tag", 5}, {"From Web Album", 4}, {"Show Insert Picture Wizard", 0}};
    // The codes are the start pages InsertPictureFrom takes, listed in menu order and not in
    // numeric order. The same code is kept as the action's data, so the matching entry can be
    // found again from a stored default.
    for (const auto& [caption, code] : pictureDefaultCodes) {
        QAction* a = pictureDefaults->addAction(QString::fromLatin1(caption));
        a->setCheckable(true);
        a->setData(code);
        m_insertPictureDefaults->addAction(a);
        // The init capture makes a plain copy of code; a structured binding cannot be captured by
        // its bare name before C++20. A choice here sets the default and inserts no picture.
        connect(a, &QAction::triggered, this, [this, code = code] { SetDefaultInsertPictureAction(code); });
    }
    // The stored number passes through InsertPictureActionOf before use. Without file storage the
    // member keeps its initial 0, and the picture button then opens the wizard.
    if (PvQjFileStorage)
        m_insertPictureAction =
            pvew::InsertPictureActionOf(TPvQjFileDataUtilsAppOptions(PvQjFileStorage->FilePath(1)).GetDefaultInsertPicAction());
    QAction* fontColor = MakeAction(QStringLiteral("acChangeFontColor"), QStringLiteral("Font Color"), 8);
    QAction* highlight = MakeAction(QStringLiteral("acChangeHighlight"), QStringLiteral("Highlight Text"), 9);
    QAction* fill = MakeAction(QStringLiteral("acFillColor"), QStringLiteral("Fill Color"), 32);
    // A click on the button face applies the current colour again; choosing another one is done in
    // the drop-down. The argument is the index into m_colors and m_colorPickers: 0 font, 1
    // highlight, 2 fill.
    connect(fontColor, &QAction::triggered, this, [this] { ApplyColor(0); });
    connect(highlight, &QAction::triggered, this, [this] { ApplyColor(1); });
    connect(fill, &QAction::triggered, this, [this] { ApplyColor(2); });
    // These buttons only open their drop-downs.
    QAction* tableGrid = MakeAction(QStringLiteral("acTable"), QStringLiteral("Table"), 27);
    QAction* symbols = MakeAction(QStringLiteral("acSymbols"), QStringLiteral("Symbols"), 26);
    QAction* emoticon = MakeAction(QStringLiteral("acEmoticon"), QStringLiteral("Emoticon"), 45);
    QAction* video = MakeAction(QStringLiteral("acVideo"), QStringLiteral("Video"), 48);
    // The view is refreshed only when InsertVideo reports that something went in, so a cancelled
    // wizard leaves it alone.
    connect(video, &QAction::triggered, this, [this] {
        if (InsertVideo())
            Run([&] { m_task->RefreshView(); });
    });
    QMenu* tableMenu = MakeDropDown(QStringLiteral("acTable"));
    m_tableGrid = new TPvJTableSizeGrid(tableMenu);
    pv::addGallery(tableMenu, m_tableGrid);
    tableMenu->addAction(table);
    // The menu and its grid are kept between uses, so the grid is reset before each showing;
    // otherwise the size marked last time could still be seen.
    connect(tableMenu, &QMenu::aboutToShow, m_tableGrid, &TPvJTableSizeGrid::Reset);
    // The menu is closed before the task inserts, so it is gone by the time the view changes or
    // Run shows a failure. Insertion and refresh share one Run: if InsertTable throws, the refresh
    // is skipped with it.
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
    // The holder starts empty and is filled each time the menu opens, not once here. The pickers
    // are shared by the editor windows and a widget has one parent at a time, so another window
    // may have taken them since the last use.
    connect(emoticonMenu, &QMenu::aboutToShow, this, [this] { PlaceEmoticonPickers(); });
    QMenu* symbolMenu = MakeDropDown(QStringLiteral("acSymbols"));
    m_symbolHolder = new QWidget(symbolMenu);
    m_symbolHolder->setLayout(new QVBoxLayout);
    m_symbolHolder->layout()->setContentsMargins(2, 2, 2, 2);
    pv::addGallery(symbolMenu, m_symbolHolder);
    connect(symbolMenu, &QMenu::aboutToShow, this, [this] { PlaceSymbolPicker(); });
    // Needs the three colour actions made above, which it looks up by name, and must run before
    // the Format group is filled, because that group asks DropDown for the menus made in it.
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
    // Dialog and refresh run inside Run, so a failure in either is shown there. The view is
    // refreshed whatever the dialog returned, since bookmarks may have been changed while it was
    // open.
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
    // Reachable from the File page, which is closed first so that the preview is not hidden behind
    // it. Mode 2 is the print preview.
    connect(printPreview, &QAction::triggered, this, [this] {
        m_bar->hideBackstage();
        ActivateEditMode(2);
    });
    QAction* words = MakeAction(QStringLiteral("acWordCount"), QStringLiteral("Word Count"), 0);
    connect(words, &QAction::triggered, this, [this] { ShowWordCount(); });
    QAction* draft = MakeAction(QStringLiteral("acDraft"), QStringLiteral("Draft"), 0);
    draft->setCheckable(true);
    // Connected to toggled and not to triggered, so a setChecked from code that changes the state
    // also calls MarkModified. Code that loads an entry's state into this button or into Lock has
    // to reckon with that.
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
    // activated comes from the user's choice alone, so showing the caret's font in the box does
    // not apply that font to the text.
    connect(m_fontName, &QComboBox::activated, this, &TfrmPvJRichTextEditor::FontNameChosen);
    // Adds the one case activated leaves out: the box losing its selection, which gives index -1.
    // Changes to a real item are ignored here, since a user's choice of one already arrives
    // through activated and would otherwise be handled twice.
    connect(m_fontName, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            FontNameChosen(index);
    });
    connect(m_fontSize, &QComboBox::textActivated, this, &TfrmPvJRichTextEditor::FontSizeChosen);

    // Preview zoom and pages
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cbZoom"));
    m_zoomBox->setEditable(true);
    m_zoomBox->addItems({QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"), QStringLiteral("75%"),
                         QStringLiteral("50%"), QStringLiteral("25%"), QStringLiteral("10%"), QStringLiteral("Page Width"),
                         QStringLiteral("Full Page")});
    m_zoomBox->setCurrentText(m_zoom.Text());
    // textActivated is not emitted by setCurrentText, so putting the current zoom in the box, as
    // the line above does, does not apply it again.
    connect(m_zoomBox, &QComboBox::textActivated, this, [this](const QString& text) { ApplyZoomText(text); });
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("sePage"));
    m_pageBox->setMinimum(1);
    QAction* first = MakeAction(QStringLiteral("acPreviewFirst"), QStringLiteral("First"), 0);
    QAction* previous = MakeAction(QStringLiteral("acPreviewPrevious"), QStringLiteral("Previous"), 0);
    QAction* next = MakeAction(QStringLiteral("acPreviewNext"), QStringLiteral("Next"), 0);
    QAction* last = MakeAction(QStringLiteral("acPreviewLast"), QStringLiteral("Last"), 0);
    // The buttons and the page box share one task call with a code: 0 first, 1 last, 2 next, 3
    // previous, 4 the page in the box. The box's value is passed every time, so with 7 in the box
    // "First" sends (0, 7) and pressing Enter sends (4, 7).
    auto go = [this](std::uint8_t code) {
        Run([&] { m_task->PreviewGoToPage(code, m_pageBox->value()); });
    };
    connect(first, &QAction::triggered, this, [go] { go(0); });
    connect(last, &QAction::triggered, this, [go] { go(1); });
    connect(next, &QAction::triggered, this, [go] { go(2); });
    connect(previous, &QAction::triggered, this, [go] { go(3); });
    // editingFinished comes on Enter or when the box loses focus, not on each digit, so typing 12
    // does not first go to page 1.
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
    backstage->addCommand(goMain);
    backstage->addCommand(options);
    backstage->addCommand(infoPane);
    backstage->addCommand(contactUs);
    backstage->addCommand(close);
    // The same QAction objects are used here, on the File page and in the tabs. Enabling, renaming
    // or checking one therefore shows in every place at once.
    for (QAction* a : {save, publish, undo, redo, newEntry, infoPane, ribbon, workspace, options, contactUs, help, goMain})
        m_bar->addQuickAccess(a);

    pv::CommandBarTab* home = m_bar->addTab(QStringLiteral("Home"));
    home->addGroup(QStringLiteral("Entry"))->addLargeButton(save);
    m_blogGroups.append(home->addGroup(QStringLiteral("Web Jotara")));
    // m_blogGroups holds plain widgets, which is enough for showing and hiding them together. The
    // cast back to a group is valid because the last element is the group appended one line
    // earlier.
    static_cast<pv::CommandBarGroup*>(m_blogGroups.last())->addLargeButton(publish);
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
    // Must follow the last button added to the group, because it restyles just the buttons that
    // exist by then. A button added after this loop would keep its own style and could widen the
    // group.
    for (QToolButton* button : format->buttons())
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    pv::CommandBarGroup* homeInsert = home->addGroup(QStringLiteral("Insert"));
    // Home and Insert share the picture action and its menu, as they do the emoticon menu, so a
    // new default source shows in both tabs.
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
    links->addSplitButton(hyperlink, linkKinds);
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
    editing->addCheckButton(wordWrap);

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
    BuildPictureTools();
    m_pluginPicture = m_pictureTab->addGroup(QStringLiteral("Picture Plugin"));
    // The plug-in groups stay hidden while they have no function buttons, so no empty frames
    // appear. They are filled from the handler below when their tab comes into view.
    for (pv::CommandBarGroup* g : {m_pluginInsert, m_pluginFormat, m_pluginPicture})
        g->setVisible(false);
    m_bar->setTabVisible(m_pluginTab, false);
    // Loading waits for the tab because plug-ins can be slow to bring in and many sessions never
    // open these tabs. The handler runs at every visit; the two loaded flags of the window are
    // there to keep a second visit from loading again.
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
    BuildPopupMenus();
    BuildEditorCommands();
    // Stays last: it finds actions by name, and the steps just before it can add more of them.
    SetShortcutsAndIcons();
}

void TfrmPvJRichTextEditor::SetShortcutsAndIcons()
{
    // The keys every editor has; the view itself keeps Ctrl+Z and the clipboard keys.
    static const std::pair<const char*, QKeySequence> keys[] = {
        {"acBold", QKeySequence(Qt::CTRL | Qt::Key_B)},          {"acItalic", QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"acUnderline", QKeySequence(Qt::CTRL | Qt::Key_U)},     {"acUndo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"acRedo", QKeySequence(Qt::CTRL | Qt::Key_Y)},          {"acPrint", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"acNewArticle", QKeySequence(Qt::CTRL | Qt::Key_N)},    {"acHyperlink", QKeySequence(Qt::CTRL | Qt::Key_K)},
        {"acAlignLeft", QKeySequence(Qt::CTRL | Qt::Key_L)},     {"acAlignCenter", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"acAlignRight", QKeySequence(Qt::CTRL | Qt::Key_R)},    {"acAlignJustify", QKeySequence(Qt::CTRL | Qt::Key_J)},
        {"acHelp", QKeySequence(QKeySequence::HelpContents)},    {"acSpellCheck", QKeySequence(Qt::Key_F7)},              {"acThesaurus", QKeySequence(Qt::SHIFT | Qt::Key_F7)},
    };
    // A name without an action is skipped, so the table may list commands that some set-ups lack.
    // WindowShortcut makes the key work whichever widget of the window has the focus.
    for (const auto& [name, key] : keys)
        if (QAction* a = Action(QString::fromLatin1(name))) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
    // setShortcuts replaces the single key given in the loop, so Ctrl+Y is listed again. It stays
    // first and is the one menus show; the platform's own Redo key is added after it. The result
    // of Action is used untested here, so acRedo has to exist by now.
    Action(QStringLiteral("acRedo"))->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    static const std::pair<const char*, const char*> icons[] = {
        {"acSave", "document-save"}, {"acUndo", "edit-undo"}, {"acRedo", "edit-redo"}, {"acNewArticle", "document-new"},
        {"acCloseEditor", "window-close"}, {"acInfoBarShowHide", "pan-start"}, {"acRibbonShowHide", "pan-up"},
        {"acArticleOption", "preferences-system"}, {"acPluginOptions", "preferences-other"}, {"acImport", "document-open"},
        {"acExport", "document-save-as"}, {"acPaste", "edit-paste"}, {"acCut", "edit-cut"}, {"acCopy", "edit-copy"},
        {"acSelectAll", "edit-select-all"}, {"acBold", "format-text-bold"}, {"acItalic", "format-text-italic"},
        {"acUnderline", "format-text-underline"}, {"acStrikeOut", "format-text-strikethrough"},
        {"acClearFormatting", "edit-clear"}, {"acIncreaseIndent", "format-indent-more"},
        {"acDecreaseIndent", "format-indent-less"}, {"acAlignLeft", "format-justify-left"},
        {"acAlignCenter", "format-justify-center"}, {"acAlignRight", "format-justify-right"},
        {"acAlignJustify", "format-justify-fill"}, {"acPageBreak", "insert-page-break"},
        {"acHorizontalLine", "list-remove"}, {"acShowTableDialog", "x-office-spreadsheet"},
        {"acTable", "x-office-spreadsheet"}, {"acDate", "x-office-calendar"}, {"acTime", "appointment-new"},
        {"acDateTime", "x-office-calendar"}, {"acHyperlink", "insert-link"}, {"acPicture", "insert-image"},
        {"acEmoticon", "face-smile"}, {"acVideo", "video-x-generic"}, {"acSymbols", "accessories-character-map"},
        {"acChangeFontColor", "format-text-color"}, {"acChangeHighlight", "marker"}, {"acFillColor", "color-fill"},
        {"acSpellCheck", "tools-check-spelling"}, {"acThesaurus", "accessories-dictionary"},
        {"acWordCount", "accessories-text-editor"}, {"acFind", "edit-find"}, {"acReplace", "edit-find-replace"},
        {"acBookmark", "bookmark-new"}, {"acPublish", "mail-send"}, {"acPrint", "document-print"},
        {"acQuickPrint", "document-print"}, {"acPrintPreview", "document-print-preview"},
        {"acPreviewFirst", "go-first"}, {"acPreviewPrevious", "go-previous"}, {"acPreviewNext", "go-next"},
        {"acPreviewLast", "go-last"}, {"acDraft", "document-edit"}, {"acLock", "changes-prevent"},
        {"acPictureResize", "zoom-fit-best"}, {"acPictureContextPosition", "format-justify-left"},
        {"acPictutreContextProperties", "document-properties"}, {"acGoMain", "go-home"},
        {"acContactUs", "mail-send"}, {"acHelp", "help-browser"}, {"acAddAttachment", "insert-image"},
        {"acEditSelectedAttachment", "document-open"}, {"acDeleteSelectedAttachment", "edit-delete"},
        {"acToggleMaximizeWorkSpace", "view-fullscreen"}, {"acSourceEditorWordWrap", "format-justify-fill"}};
    // Actions not made yet are passed over and get no icon from here. The entries for the ribbon
    // and information pane commands fit their starting captions, "Minimize the Ribbon" and "Hide
    // Information Pane"; the ribbon's icon is changed later by its signal handler.
    for (const auto& [name, icon] : icons)
        if (QAction* a = Action(QString::fromLatin1(name)))
            pv::SetCommandIcon(a, QString::fromLatin1(icon));
}


// ---- drop-downs ----

QMenu* TfrmPvJRichTextEditor::MakeDropDown(const QString& actionName)
{
    // The window owns the menu, and DropDown finds it by the name of the action it belongs to:
    // "acTable" gives a menu with the object name "acTableMenu". A second call for the same action
    // would replace the entry in the table while the first menu lived on as a child of the window.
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
    // The row number is the colour kind used throughout: 0 font, 1 highlight, 2 fill. It selects
    // the same place in m_colors and m_colorPickers, so rows must not be reordered alone. For the
    // font the first entry means the default colour, for the other two it means no colour.
    static const Spec specs[3] = {{"acChangeFontColor", "Font Colors", "&Default Color", false},
                                  {"acChangeHighlight", "Highlight Colors", "&No Color", true},
                                  {"acFillColor", "Fill Colors", "&No Color", true}};
    for (int kind = 0; kind < 3; ++kind) {
        const Spec& spec = specs[kind];
        QMenu* menu = MakeDropDown(QString::fromLatin1(spec.action));
        auto* picker = new TColorPickerController(
            {QString::fromLatin1(spec.title), QStringLiteral("Recently Used Colors"), QStringLiteral("&More Colors..."),
             QString::fromLatin1(spec.first)},
            m_colors[kind], spec.firstIsNoColor, menu, pv::CommandIcon(QStringLiteral("preferences-color")).pixmap(16, 16),
            PvJFormatGlyph(QString::fromLatin1(spec.action)),
            PvJFormatGlyph(QString::fromLatin1(spec.action)), Action(QString::fromLatin1(spec.action)),
            this);
        // The starting colour is selected before OnColorChanged is set, so building the window
        // cannot apply a colour to the entry. The highlight starts at 0xFFFF, which as a Windows
        // colour has red 255, green 255 and blue 0: yellow.
        picker->SelectColor(m_colors[kind]);
        m_colorPickers[kind] = picker;
        connect(menu, &QMenu::aboutToShow, picker, &TColorPickerController::PrepareOnFirstPopup);
        // The new colour is stored before the call is queued, because ApplyColor takes its value
        // from m_colors and not from the picker. The stored value also becomes what the next click
        // on the button face applies. The queued call has the window as its context, so Qt drops
        // it if the window is destroyed first.
        picker->OnColorChanged = [this, kind](TColorPickerController* c) {
            if (c->CurrentColor() == m_colors[kind])
                return; // redrawn only
            m_colors[kind] = c->CurrentColor();
            // Applied once the drop-down has closed.
            QMetaObject::invokeMethod(this, [this, kind] { ApplyColor(kind); }, Qt::QueuedConnection);
        };
    }
}

// Serves both the button faces and the pickers and sends whatever m_colors holds for the kind. Any
// kind other than 0 or 1 is treated as the fill colour.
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
    // The grids belong to the article utilities, so without them the drop-down opens with whatever
    // the holder already has.
    if (!dmArticleManagerUtils)
        return;
    QMenu* menu = DropDown(QStringLiteral("acEmoticon"));
    // Both grids, sets 0 and 1, go into the one holder. A set the utilities cannot supply as an
    // emoticon grid is left out and the other still appears.
    for (std::uint8_t set : {std::uint8_t(0), std::uint8_t(1)}) {
        auto* frame = qobject_cast<TframEmoticonGrid*>(dmArticleManagerUtils->EmoticonGrid(set));
        if (!frame)
            continue;
        AdoptSharedPicker(frame, m_emoticonHolder);
        // Each grid has one click handler, so setting it here takes the clicks away from the
        // window that used the grid before. That is why it is set at every opening: an emoticon
        // must go into the entry of the window whose menu is open.
        frame->OnSymbolClick = [this, menu](TframEmoticonGrid*, std::uint8_t, std::int32_t id) {
            menu->close();
            Run([&] {
                m_task->InsertEmoticon(id);
                m_task->RefreshView();
            });
        };
    }
    // The holder's size depends on the grids just moved in, so it is fitted after the loop and not
    // when the holder is made.
    m_emoticonHolder->adjustSize();
}

void TfrmPvJRichTextEditor::PlaceSymbolPicker()
{
    if (!dmArticleManagerUtils)
        return;
    auto* frame = qobject_cast<TframSymbols*>(dmArticleManagerUtils->Symbols());
    if (!frame)
        return;
    AdoptSharedPicker(frame, m_symbolHolder);
    QMenu* menu = DropDown(QStringLiteral("acSymbols"));
    // As with the emoticons, the shared picker's handler is taken over at each opening, and the
    // menu closes before the task inserts the character.
    frame->OnSymbolClick = [this, menu](const QString& symbol) {
        menu->close();
        Run([&] { m_task->InsertText(symbol, false); });
    };
}

// Call it while the holders still exist. A picker left inside would be deleted with its holder, as
// Qt deletes child widgets, although the utilities still refer to it. Its handler would also go on
// pointing at this window.
void TfrmPvJRichTextEditor::ReleaseSharedPickers()
{
    // The utilities own the pickers: hand them back before this window's widgets go.
    for (QWidget* holder : {m_emoticonHolder, m_symbolHolder, m_moodHolder, m_weatherHolder}) {
        // A holder that was not built is null and has nothing to return.
        if (!holder)
            continue;
        // findChildren returns its own list, so taking a picker out of the holder inside the loop
        // does not disturb the iteration. Only direct children are looked at, which leaves the
        // pickers' inner widgets in place.
        for (QWidget* frame : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (auto* grid = qobject_cast<TframEmoticonGrid*>(frame))
                grid->OnSymbolClick = nullptr;
            else if (auto* symbols = qobject_cast<TframSymbols*>(frame))
                symbols->OnSymbolClick = nullptr;
            else
                continue;
            // Hidden before the parent is removed, because a widget without a parent is a
            // top-level window. It then waits, out of sight, until an editor window adopts it
            // again.
            frame->hide();
            frame->setParent(nullptr);
        }
    }
}

void TfrmPvJRichTextEditor::SetWindowIconForTask(bool isNew, bool html)
{
    if (!dmArticleManagerUtils)
        return;
    // The picture number depends on html for new entries alone: a new HTML entry asks for 1,
    // another new entry for 0, and an entry that is not new for 2 whatever its format.
    const QByteArray bytes = dmArticleManagerUtils->WindowIcon(isNew ? (html ? 1 : 0) : 2);
    QPixmap picture;
    // Empty bytes or data that cannot be read as a picture leave the present window icon
    // unchanged.
    if (!bytes.isEmpty() && picture.loadFromData(bytes))
        setWindowIcon(QIcon(picture));
}
