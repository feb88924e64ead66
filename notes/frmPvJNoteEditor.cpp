/*
 * Runs the window in which a note, or a message to be published, is written. OpenNote chooses the
 * editing kind and LoadNote fills the widgets, while m_note keeps the record they came from.
 * BuildNote lays the widgets' values over m_note, and Save passes the result to the handler set
 * with SetOnSaveNote. m_modified drives the Save command and the question on closing; m_loading
 * keeps text set by code from counting as an edit. Commands are built before the layout that
 * places them, and settings are applied once the widgets exist.
 */
#include "notes/frmPvJNoteEditor.h"

#include "core/PvAmbrel.h"
#include "core/PvJContextLabelManager.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjWindowLayout.h"
#include "core/dmResourceManager.h"
#include "core/frmPvQjOptions.h"
#include "core/ui/PvJLibDlg.h"
#include "notes/dmNoteTag.h"
#include "notes/framNoteTag.h"
#include "photos/framPhotoReferee.h"
#include "platform/DateTime.h"
#include "core/ui/PvQjThemeInfo.h"
#include "platform/ColorsGui.h"
#include "platform/IniFile.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandIcons.h"
#include "task_hub/dmQeTaskManager.h"
#include "task_hub/dmQeTaskTaskMaintenance.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kDefaultNavBarWidth = 215;
// Files of the settings tree.
constexpr int kRibbonFile = 23;
constexpr int kNavBarFile = 24;
constexpr int kNavBarExtFile = 25;
constexpr int kOptionFile = 26;
const QString kOptionSection = QStringLiteral("Note Editor Option");
const QString kNavBarSection = QStringLiteral("NavBar");
// Above this many characters a status goes out as a picture.
constexpr int kTextToImageLength = 140;
// The longest run without white space that still wraps at words; LoadNote switches the wrapping
// above it.
constexpr int kLongRun = 2000;
// The owner type of a note's photo links, and the referee type of a photo.
constexpr std::uint8_t kNoteOwnerType = 2;
constexpr std::uint8_t kPhotoRefereeType = 3;

// The captions name what the next click will do, not the present state of the pane.
const QString kShowPane = QStringLiteral("Show Information Pane");
const QString kHidePane = QStringLiteral("Hide Information Pane");

// The icon may be null, which leaves the action without a picture. The window-wide shortcut
// context works only for actions that are added to the window, which buildCommands does for those
// that have a key.
QAction* makeAction(QObject* owner, const char* name, const QString& caption, const QString& hint, const char* icon,
                    const QKeySequence& key = {})
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    if (icon)
        pv::SetCommandIcon(a, QString::fromLatin1(icon));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    return a;
}

// Gives an empty string when there is no file storage; callers take that as a sign to use defaults
// or to write nothing.
QString settingsFile(int number)
{
    return PvQjFileStorage ? PvQjFileStorage->FilePath(number) : QString();
}

// The memo's text with its line breaks as "\n" and every other character as typed (no space for a
// no-break space, no conversion of line separators).
QString memoText(const QPlainTextEdit& memo)
{
    QString text = memo.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// Whether the text holds a run of more than limit characters without white space.
bool hasLongRun(const QString& text, int limit)
{
    // The count restarts at each white space character and the scan stops at the first run that is
    // too long. With a limit of 2000, a run of 2000 passes and one of 2001 returns true.
    int run = 0;
    for (const QChar ch : text) {
        run = ch.isSpace() ? 0 : run + 1;
        if (run > limit)
            return true;
    }
    return false;
}

} // namespace

// One set of services is shared by all editors and created on first use. buildCommands checks it
// to enable Contact Us and Help, so it should be filled before an editor is constructed.
TPvJNoteEditorServices& TfrmPvJNoteEditor::Services()
{
    static TPvJNoteEditorServices services;
    return services;
}

TfrmPvJNoteEditor::TfrmPvJNoteEditor(QWidget* parent)
    : TfrmTask(parent)
{
    setObjectName(QStringLiteral("frmPvJNoteEditor"));
    // The window deletes itself once a close is accepted, so a pointer to it must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Note Editor") + QStringLiteral(" - ") + QStringLiteral("Parvane Jotara"));
    setMinimumSize(520, 380);
    resize(760, 560);
    buildCommands();
    buildLayout();
    loadSettings();
    buildPublishing();
    updateWindowIcon();
    updateCharacterCount();
    updateClipboardActions();
    updatePhotoActions();
    setModified(false);
    InitThemeClient();
}

// The widgets can still be read here, because Qt deletes child widgets only after this body has
// run; saveSettings depends on that. The global managers are tested first, since they may be null.
TfrmPvJNoteEditor::~TfrmPvJNoteEditor()
{
    if (m_observer && dmQeTaskManager)
        dmQeTaskManager->TaskMaintenance().FreeStatusObserver(m_observer);
    m_observer = nullptr;
    saveSettings();
    if (m_contextLabel && PvAmbrel && PvAmbrel->ContextLabels())
        PvAmbrel->ContextLabels()->RemoveLabel(m_contextLabel);
}

void TfrmPvJNoteEditor::buildCommands()
{
    acNewNote = makeAction(this, "acNewNote", tr("New Note"), tr("New Note"), "document-new", QKeySequence(Qt::CTRL | Qt::Key_N));
    acSave = makeAction(this, "acSave", tr("Save"), tr("Save"), "document-save", QKeySequence(Qt::CTRL | Qt::Key_S));
    acPublish = makeAction(this, "acPublish", tr("Publish"), tr("Publish"), "document-send", QKeySequence(Qt::Key_F12));
    acTweet = makeAction(this, "acTweet", tr("Tweet"), tr("Tweet"), nullptr);
    acRetweet = makeAction(this, "acRetweet", tr("Retweet"), tr("Retweet"), nullptr);
    acReply = makeAction(this, "acReply", tr("Reply"), tr("Reply"), nullptr);
    acPrivateMessage = makeAction(this, "acPrivateMessage", tr("Private Message"), tr("Private Message"), nullptr);
    // The letter P pastes, as the window always did; Ctrl+V works in the memo too.
    acPaste = makeAction(this, "acPaste", tr("Paste"), tr("Paste"), "edit-paste", QKeySequence(Qt::CTRL | Qt::Key_P));
    acCut = makeAction(this, "acCut", tr("Cut"), tr("Cut"), "edit-cut", QKeySequence(Qt::CTRL | Qt::Key_X));
    acCopy = makeAction(this, "acCopy", tr("Copy"), tr("Copy"), "edit-copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    acSelectAll = makeAction(this, "acSelectAll", tr("Select All"), tr("Select All"), "edit-select-all", QKeySequence(Qt::CTRL | Qt::Key_A));
    acMarkImportant = makeAction(this, "acMarkImportant", tr("Mark as Important"), tr("Mark as Important"), "emblem-important");
    acMarkImportant->setCheckable(true);
    acOptions = makeAction(this, "acOptions", tr("Options..."), tr("Options"), "preferences-system");
    acInfoBar = makeAction(this, "acInfoBar", kHidePane, kHidePane, "document-properties");
    acShowHideRibbon = makeAction(this, "acShowHideRibbon", tr("Minimize the Ribbon"), tr("Minimize the Ribbon"), "go-up");
    acContactUs = makeAction(this, "acContactUs", tr("Contact Us"), tr("Contact Us"), "mail-send");
    acHelp = makeAction(this, "acHelp", tr("Help"), tr("Help"), "help-browser");
    acAddAttachment = makeAction(this, "acAddAttachment", tr("Add"), tr("Attach Picture"), "list-add");
    acEditPhoto = makeAction(this, "acEditPhoto", tr("Edit Photo"), tr("Browse Attached Picture"), "document-open");
    acDeleteAttachment = makeAction(this, "acDeleteAttachment", tr("Delete"), tr("Delete Attached Picture"), "list-remove");
    // These two actions are not created here, so only their texts and icons are set.
    acGoMainForm->setText(tr("Show Jotara"));
    acGoMainForm->setToolTip(tr("Show Jotara"));
    pv::SetCommandIcon(acGoMainForm, QStringLiteral("go-home"));
    acClose->setText(tr("Close"));
    acClose->setToolTip(tr("Close"));
    pv::SetCommandIcon(acClose, QStringLiteral("window-close"));
    // These are the actions that have a shortcut. Adding them to the window lets the keys work
    // wherever the focus is inside it.
    for (QAction* a : {acNewNote, acSave, acPublish, acPaste, acCut, acCopy, acSelectAll})
        addAction(a);

    // The mode buttons form one radio group.
    auto* modes = new QActionGroup(this);
    // Relies on the PvNoteEditKind values following one another from NewMessage in the order of
    // this list. Each lambda captures its own copy of kind, so the later increments do not affect
    // it.
    std::uint8_t kind = PvNoteEditKind::NewMessage;
    for (QAction* a : {acTweet, acRetweet, acReply, acPrivateMessage}) {
        a->setCheckable(true);
        modes->addAction(a);
        connect(a, &QAction::triggered, this, [this, kind] { ApplyMode(kind); });
        ++kind;
    }
    // setChecked does not emit triggered, so ApplyMode is not run while the window is still being
    // built.
    acTweet->setChecked(true);
    connect(acPublish, &QAction::triggered, this, [this] { Publish(); });
    connect(acAddAttachment, &QAction::triggered, this, [this] {
        if (framPhotoReferee && framPhotoReferee->AddPhotosFromAlbum())
            setModified(true);
        updatePhotoActions();
    });
    connect(acEditPhoto, &QAction::triggered, this, [this] {
        if (framPhotoReferee)
            framPhotoReferee->OpenSelected();
    });
    connect(acDeleteAttachment, &QAction::triggered, this, [this] {
        // Any answer but Yes leaves the pictures alone. The actions are refreshed afterwards
        // because the list may have become empty.
        if (!framPhotoReferee || AskYesNo(QStringLiteral("Are you sure you want to delete selected attachment(s)?"), this) != kMrYes)
            return;
        framPhotoReferee->RemoveSelected();
        setModified(true);
        updatePhotoActions();
    });

    connect(acNewNote, &QAction::triggered, this, [this] {
        if (m_onNewNote)
            m_onNewNote();
    });
    connect(acSave, &QAction::triggered, this, [this] { Save(); });
    connect(acPaste, &QAction::triggered, this, [this] {
        // The clipboard commands act only while the memo has the focus, so a shortcut pressed in
        // the tag edit does not change the note.
        if (cxmmContent->hasFocus())
            cxmmContent->paste();
    });
    connect(acCut, &QAction::triggered, this, [this] {
        if (cxmmContent->hasFocus())
            cxmmContent->cut();
    });
    connect(acCopy, &QAction::triggered, this, [this] {
        if (cxmmContent->hasFocus())
            cxmmContent->copy();
    });
    connect(acSelectAll, &QAction::triggered, this, [this] {
        if (cxmmContent->hasFocus())
            cxmmContent->selectAll();
        updateClipboardActions();
    });
    // triggered comes only from the user, not from the setChecked in LoadNote, so loading an
    // important note does not mark it as changed.
    connect(acMarkImportant, &QAction::triggered, this, [this] { setModified(true); });
    connect(acOptions, &QAction::triggered, this, [this] {
        // The options dialog is a child of this window and would be destroyed with it if that
        // happened while the page is open. The QPointer is then null, and deleting null does
        // nothing.
        QPointer<TfrmPvQjOptions> options = new TfrmPvQjOptions(this);
        options->ShowOptionsPage(12, 0);
        delete options.data();
    });
    connect(acInfoBar, &QAction::triggered, this, [this] { SetInfoPaneShown(!InfoPaneShown()); });
    connect(acShowHideRibbon, &QAction::triggered, this, [this] { setRibbonMinimized(!dxribNoteEditor->isMinimized()); });
    connect(acContactUs, &QAction::triggered, this, [] {
        if (Services().ContactUs)
            Services().ContactUs();
    });
    connect(acHelp, &QAction::triggered, this, [] {
        if (Services().Help)
            Services().Help();
    });
    acContactUs->setEnabled(bool(Services().ContactUs));
    acHelp->setEnabled(bool(Services().Help));
    // Stays disabled until SetOnNewNote supplies a handler.
    acNewNote->setEnabled(false);
}

void TfrmPvJNoteEditor::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    dxribNoteEditor = new pv::CommandBar(this);
    dxribNoteEditor->setObjectName(QStringLiteral("dxribNoteEditor"));
    dxribNoteEditor->fileButton()->setText(tr("File"));
    pv::CommandBarTab* home = dxribNoteEditor->addTab(tr("Home"));
    home->addGroup(tr("Note"))->addLargeButton(acSave);
    pv::CommandBarGroup* microblog = home->addGroup(tr("Microblog"));
    microblog->addLargeButton(acPublish);
    int mode = 0;
    // The buttons are stored in the order of the actions, so an index in m_modeButtons stands for
    // the same mode as in buildCommands.
    for (QAction* a : {acTweet, acRetweet, acReply, acPrivateMessage})
        m_modeButtons[mode++] = microblog->addCheckButton(a);
    pv::CommandBarGroup* clipboard = home->addGroup(tr("Clipboard"));
    clipboard->addLargeButton(acPaste);
    clipboard->addSmallButton(acCut);
    clipboard->addSmallButton(acCopy);
    pv::CommandBarTab* review = dxribNoteEditor->addTab(tr("Review"));
    review->addGroup(tr("Status"))->addCheckButton(acMarkImportant, true);
    review->addGroup(tr("Editing"))->addLargeButton(acSelectAll);
    for (QAction* a : {acSave, acPublish, acNewNote, acInfoBar, acShowHideRibbon, acOptions, acContactUs, acHelp, acGoMainForm})
        dxribNoteEditor->addQuickAccess(a);
    for (QAction* a : {acNewNote, acSave, acGoMainForm, acOptions, acInfoBar, acContactUs, acClose})
        dxribNoteEditor->backstage()->addCommand(a);
    // Minimised from the bar itself (a double-click on a tab) the command still names what it does.
    connect(dxribNoteEditor, &pv::CommandBar::minimizedChanged, this, [this] { updateRibbonCaption(); });
    root->addWidget(dxribNoteEditor);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);

    // The information pane: the tag picker and the pictures.
    dxnbNoteInfo = new QWidget(m_splitter);
    dxnbNoteInfo->setObjectName(QStringLiteral("dxnbNoteInfo"));
    auto* info = new QVBoxLayout(dxnbNoteInfo);
    info->setContentsMargins(4, 4, 4, 4);
    auto* tagCaption = new QLabel(tr("Tag"), dxnbNoteInfo);
    SetBoldFont(tagCaption);
    info->addWidget(tagCaption);
    auto* tagRow = new QHBoxLayout;
    cxtedNoteTag = new QLineEdit(dxnbNoteInfo);
    cxtedNoteTag->setObjectName(QStringLiteral("cxtedNoteTag"));
    cxbtnAddNoteTag = new QPushButton(tr("Add"), dxnbNoteInfo);
    cxbtnAddNoteTag->setObjectName(QStringLiteral("cxbtnAddNoteTag"));
    cxbtnAddNoteTag->setToolTip(tr("Add Tag"));
    cxbtnAddNoteTag->setAutoDefault(false);
    tagRow->addWidget(cxtedNoteTag, 1);
    tagRow->addWidget(cxbtnAddNoteTag);
    info->addLayout(tagRow);
    // Without the tag data module there is no tag list. framNoteTag then stays null, which the
    // code using it tests for, and the edit and its button are disabled.
    if (dmNoteTag) {
        framNoteTag = new TframNoteTag(dxnbNoteInfo, false);
        framNoteTag->SetShowRoot(false);
        framNoteTag->SetHeadersVisible(false);
        framNoteTag->SetDeleteColumnVisible(true);
        framNoteTag->SetCheckMode(true);
        framNoteTag->ShowUserTagsOnly();
        framNoteTag->OnCheckChanged = [this](bool) { setModified(true); };
        info->addWidget(framNoteTag, 1);
    } else {
        cxtedNoteTag->setEnabled(false);
        cxbtnAddNoteTag->setEnabled(false);
        info->addStretch(1);
    }
    connect(cxbtnAddNoteTag, &QPushButton::clicked, this, [this] { AddTagClick(); });
    connect(cxtedNoteTag, &QLineEdit::returnPressed, this, [this] { AddTagClick(); });
    // The edit for a new tag also filters the list while the user types, so a tag that already
    // exists shows up before it is added again.
    connect(cxtedNoteTag, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (framNoteTag)
            framNoteTag->SetNameFilter(text);
    });
    auto* photoCaption = new QLabel(tr("Photo"), dxnbNoteInfo);
    SetBoldFont(photoCaption);
    info->addWidget(photoCaption);
    auto* photoBar = new QToolBar(dxnbNoteInfo);
    photoBar->setObjectName(QStringLiteral("tbPhoto"));
    photoBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (QAction* a : {acAddAttachment, acEditPhoto, acDeleteAttachment})
        photoBar->addAction(a);
    info->addWidget(photoBar);
    framPhotoReferee = new TframPhotoReferee(dxnbNoteInfo);
    framPhotoReferee->setMinimumHeight(120);
    framPhotoReferee->OnChanged = [this] { updatePhotoActions(); };
    info->addWidget(framPhotoReferee, 1);

    // The content: context messages, recipients, the memo.
    auto* content = new QWidget(m_splitter);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    pnContextMessage = new QWidget(content);
    pnContextMessage->setObjectName(QStringLiteral("pnContextMessage"));
    pnContextMessage->setMinimumHeight(22);
    pnContextMessage->setStyleSheet(QStringLiteral("#pnContextMessage { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                                   "stop:0 white, stop:1 #e4e4e4); }"));
    auto* contextLayout = new QHBoxLayout(pnContextMessage);
    contextLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(pnContextMessage);
    // The label is optional; the destructor hands it back to the same manager if one was made.
    if (PvAmbrel && PvAmbrel->ContextLabels())
        m_contextLabel = PvAmbrel->ContextLabels()->AddLabel(pnContextMessage);

    pnRecipient = new QWidget(content);
    pnRecipient->setObjectName(QStringLiteral("pnRecipient"));
    auto* recipients = new QHBoxLayout(pnRecipient);
    recipients->setContentsMargins(4, 4, 4, 4);
    btnSendTo = new QPushButton(tr("Send To"), pnRecipient);
    btnSendTo->setObjectName(QStringLiteral("btnSendTo"));
    btnSendTo->setAutoDefault(false);
    btnPinRecipient = new QToolButton(pnRecipient);
    btnPinRecipient->setObjectName(QStringLiteral("btnPinRecipient"));
    btnPinRecipient->setCheckable(true);
    btnPinRecipient->setText(QStringLiteral("Pin"));
    cxtedReceipient = new QLineEdit(pnRecipient);
    cxtedReceipient->setObjectName(QStringLiteral("cxtedReceipient"));
    cxtedReceipient->setReadOnly(true);
    btnPinRecipient->setToolTip(tr("Keep selected targets for next messages"));
    connect(btnSendTo, &QPushButton::clicked, this, [this] { SelectRecipients(false); });
    recipients->addWidget(btnSendTo);
    recipients->addWidget(btnPinRecipient);
    recipients->addWidget(cxtedReceipient, 1);
    contentLayout->addWidget(pnRecipient);

    // The source status above the memo; its browser is made when a status is first shown.
    auto* sourceSplitter = new QSplitter(Qt::Vertical, content);
    sourceSplitter->setObjectName(QStringLiteral("splStatusBrowser"));
    sourceSplitter->setChildrenCollapsible(false);
    pnStatusBrowser = new QWidget(sourceSplitter);
    pnStatusBrowser->setObjectName(QStringLiteral("pnStatusBrowser"));
    auto* browserLayout = new QVBoxLayout(pnStatusBrowser);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    pnStatusBrowser->hide();
    sourceSplitter->addWidget(pnStatusBrowser);

    cxmmContent = new QPlainTextEdit(content);
    cxmmContent->setObjectName(QStringLiteral("cxmmContent"));
    cxmmContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cxmmContent->setFont(font());
    // Sends the memo's key presses through eventFilter, which handles publishing and Shift+Enter
    // before the memo sees them.
    cxmmContent->installEventFilter(this);
    sourceSplitter->addWidget(cxmmContent);
    sourceSplitter->setStretchFactor(0, 3);
    sourceSplitter->setStretchFactor(1, 1);
    contentLayout->addWidget(sourceSplitter, 1);
    // setPlainText fires this signal too. The counter follows every change, but during loading the
    // note is not marked as modified.
    connect(cxmmContent, &QPlainTextEdit::textChanged, this, [this] {
        updateCharacterCount();
        if (!m_loading)
            setModified(true);
    });
    connect(cxmmContent, &QPlainTextEdit::copyAvailable, this, [this](bool) { updateClipboardActions(); });
    // Whether the clipboard commands are enabled depends on the memo having the focus, so they are
    // checked again at each focus change in the program. With this as context, the connection ends
    // when the window is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget*) { updateClipboardActions(); });

    m_splitter->addWidget(dxnbNoteInfo);
    m_splitter->addWidget(content);
    // Only the content stretches, so the pane keeps its width when the window is resized. The pane
    // is index 0 and the content index 1, the order setSizes expects.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({kDefaultNavBarWidth, 540});
    // Remembers the width the user drags the pane to, so that SetInfoPaneShown can restore it
    // after hiding.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        if (InfoPaneShown() && dxnbNoteInfo->width() > 0)
            m_navBarWidth = dxnbNoteInfo->width();
    });
    root->addWidget(m_splitter, 1);

    dxsbNoteEditor = new QStatusBar(this);
    dxsbNoteEditor->setObjectName(QStringLiteral("dxsbNoteEditor"));
    dxsbNoteEditor->setSizeGripEnabled(false);
    btnPressEnterPublish = new QToolButton(dxsbNoteEditor);
    btnPressEnterPublish->setObjectName(QStringLiteral("btnPressEnterPublish"));
    btnPressEnterPublish->setAutoRaise(true);
    connect(btnPressEnterPublish, &QToolButton::clicked, this, [this] { SetPressEnterPublish(!m_pressEnterPublish); });
    lblCharacters = new QLabel(dxsbNoteEditor);
    lblCharacters->setObjectName(QStringLiteral("lblCharacters"));
    lblStatusText = new QLabel(dxsbNoteEditor);
    lblStatusText->setObjectName(QStringLiteral("lblStatusText"));
    pbPublish = new QProgressBar(dxsbNoteEditor);
    pbPublish->setObjectName(QStringLiteral("pbPublish"));
    pbPublish->setFixedWidth(100);
    pbPublish->setValue(0);
    dxsbNoteEditor->addWidget(btnPressEnterPublish);
    dxsbNoteEditor->addWidget(lblCharacters);
    dxsbNoteEditor->addWidget(lblStatusText, 1);
    dxsbNoteEditor->addPermanentWidget(pbPublish);
    pbPublish->hide();
    root->addWidget(dxsbNoteEditor);
}

void TfrmPvJNoteEditor::SetOnSaveNote(TPvJNoteEditorSaveEvent handler)
{
    m_onSaveNote = std::move(handler);
}

void TfrmPvJNoteEditor::SetOnNewNote(std::function<void()> handler)
{
    m_onNewNote = std::move(handler);
    // An empty handler disables the command again.
    acNewNote->setEnabled(bool(m_onNewNote));
}

void TfrmPvJNoteEditor::OpenNote(const TPvQjNoteInfoRec& note, std::uint8_t kind)
{
    // A kind beyond PrivateMessage is treated as a new message. The kind is set before LoadNote so
    // that it is known while the note is being loaded.
    m_publishSetting.EditingKind = kind <= PvNoteEditKind::PrivateMessage ? kind : PvNoteEditKind::NewMessage;
    updateWindowIcon();
    LoadNote(note);
    updateWindowIcon();
    // The kind is taken from m_publishSetting and not from the parameter, so the checked value
    // counts, or the one found while loading a stored message.
    SetMode(m_publishSetting.EditingKind);
    ShowEditor();
    if (cxmmContent->isVisible())
        cxmmContent->setFocus();
}

void TfrmPvJNoteEditor::LoadNote(const TPvQjNoteInfoRec& note)
{
    // Stays set until the memo has its final text, so the textChanged handler does not take
    // loading for an edit.
    m_loading = true;
    m_note = note;
    acMarkImportant->setChecked(note.Priority == 1);
    if (framNoteTag)
        framNoteTag->SetSelectedTags(note.Tags);
    if (framPhotoReferee) {
        TPvJResourceInfoArray photos;
        // Each stored link becomes a resource record whose Id is the link's id. BuildNote makes
        // the same conversion the other way round, so a field added to one belongs in the other
        // too.
        for (const TPvQjNoteResourceRec& link : note.Photos) {
            TPvJResourceInfoRec photo;
            photo.Id = link.LinkId;
            photo.Description = link.Description;
            photo.RefereeId = link.RefereeId;
            photo.RefereeType = link.RefereeType;
            photos.append(photo);
        }
        framPhotoReferee->LoadResources(note.Id, kNoteOwnerType, photos);
    }
    // Wrapping at word boundaries crawls over a run of thousands of characters without a space (a
    // pasted blob); such a note wraps anywhere instead.
    cxmmContent->setWordWrapMode(hasLongRun(note.Content, kLongRun) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    cxmmContent->setPlainText(note.Content);
    cxmmContent->moveCursor(QTextCursor::End);
    // A stored message's kind, recipients and source status; a reply or retweet starts with its text.
    loadPublishing(note);
    // Read back from the memo, not copied from the note, because the memo normalises line breaks:
    // a stored "a\r\nb" reads as "a\nb". Comparing like with like lets BuildNote tell an untouched
    // memo from an edited one. It comes after loadPublishing, which may itself put text into the
    // memo.
    m_loadedText = memoText(*cxmmContent);
    m_loading = false;
    updateCharacterCount();
    // Clears the flag last, since filling the widgets can call handlers that set it, such as the
    // one for tag check marks.
    setModified(false);
}


// Id 0 stands for a note that has not been stored, so it matches no editor, not even one that
// holds a new note.
bool TfrmPvJNoteEditor::IsEditingNote(std::int32_t noteId) const
{
    return noteId != 0 && m_note.Id == noteId;
}

void TfrmPvJNoteEditor::ShowEditor()
{
    // show() alone would leave a minimised window minimised.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

TPvQjNoteInfoRec TfrmPvJNoteEditor::BuildNote() const
{
    // Starting from m_note keeps the fields that have no widget here, the id among them.
    TPvQjNoteInfoRec note = m_note;
    const QString text = memoText(*cxmmContent);
    // An unchanged memo keeps the stored text as it was (line breaks included); a reply or retweet
    // stores what the memo says.
    note.Content = text == m_loadedText && m_publishSetting.EditingKind == PvNoteEditKind::NewMessage ? m_note.Content : text;
    note.Priority = acMarkImportant->isChecked() ? 1 : 0;
    note.DateTimeModified = pv::Now();
    // Without the tag list the stored tags are carried over, so saving in such a window does not
    // remove them.
    note.Tags.clear();
    if (framNoteTag)
        framNoteTag->GetSelectedTags(note.Tags);
    else
        note.Tags = m_note.Tags;
    if (framPhotoReferee) {
        note.Photos.clear();
        TPvJResourceInfoArray photos;
        framPhotoReferee->GetResources(photos);
        for (const TPvJResourceInfoRec& photo : std::as_const(photos))
            note.Photos.append(TPvQjNoteResourceRec{photo.Id, photo.RefereeId, photo.RefereeType, photo.Description});
    }
    return note;
}

// True means the handler has accepted the note. On every false return m_note and the modified flag
// stay as they were, so the user can try again.
bool TfrmPvJNoteEditor::Save()
{
    if (!m_onSaveNote)
        return false;
    TPvQjNoteInfoRec note = BuildNote();
    // A retweet may go without a comment where the service retweets by itself or takes one.
    const bool emptyRetweet = m_publishSetting.EditingKind == PvNoteEditKind::Retweet &&
                              (m_publishSetting.ServerInfo.AdditionalInfo.RetweetRule.Flags & (1 | 2));
    // Trimming serves this test only; the note is stored with its white space.
    if (note.Content.trimmed().isEmpty() && !emptyRetweet) {
        ShowInfoMessage(QStringLiteral("Please enter your note content."), this);
        return false;
    }
    bool ok = false;
    QString error;
    // The handler receives the note by reference, so an id it assigns to a new note reaches m_note
    // below. ok starts as false, so a handler that does not set it counts as having failed.
    m_onSaveNote(note, ok, error);
    if (!ok) {
        ShowErrorMessage(error.isEmpty() ? QStringLiteral("Error saving note.") : error, this);
        return false;
    }
    m_note = note;
    // The note has its id now: the photos linked here are stored with it.
    if (framPhotoReferee && m_note.Id != 0) {
        // Photos can be linked only to a note that has an id, hence after the handler has run.
        // Their list is then read back so that m_note agrees with the pane.
        framPhotoReferee->StoreResources(m_note.Id);
        m_note.Photos = BuildNote().Photos;
    }
    // The saved text becomes the new baseline. With the old one, typing the first text again would
    // look like an unchanged memo, and BuildNote would return m_note.Content, which by now is the
    // text saved here.
    m_loadedText = memoText(*cxmmContent);
    setModified(false);
    updateWindowIcon();
    // The job list reports this note's microblog jobs only.
    if (m_observer)
        m_observer->SetSourceFilter(m_note.Id, 3);
    return true;
}

// True means the caller may go ahead and close. An unmodified window, or a new note with a blank
// memo, is not asked about.
bool TfrmPvJNoteEditor::QuerySave()
{
    if ((m_note.Id == 0 && memoText(*cxmmContent).trimmed().isEmpty()) || !m_modified)
        return true;
    switch (AskYesNoCancel(QStringLiteral("Do you want to save changes made?"), 1, this)) {
    case kMrYes:
        // A failed or refused save returns false, so the window stays open with the edits.
        return Save();
    case kMrNo:
        return true;
    // Cancel and any answer other than Yes or No keep the window open.
    default:
        return false;
    }
}

void TfrmPvJNoteEditor::closeEvent(QCloseEvent* e)
{
    // The question is asked only when IsUserClosing reports true; other closes go through without
    // it. Ignoring the event keeps the window and, as it deletes itself on closing, the object
    // too.
    if (IsUserClosing() && !QuerySave()) {
        e->ignore();
        return;
    }
    dxribNoteEditor->hideBackstage();
    TfrmTask::closeEvent(e);
}

bool TfrmPvJNoteEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Shift+Enter starts a new line like Enter, so the note holds no line-separator characters.
    if (watched == cxmmContent && publishKeyFilter(event))
        return true;
    // publishKeyFilter has seen the key first, so one that publishes never becomes a line break.
    // Enter on the keypad carries KeypadModifier by itself and is therefore treated as a plain
    // Enter, which is left to the memo.
    if (watched == cxmmContent && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() != Qt::NoModifier &&
            key->modifiers() != Qt::KeypadModifier) {
            if (key->modifiers() & Qt::ShiftModifier) {
                // insertBlock starts a new paragraph, which memoText turns into "\n". The memo's
                // own handling would insert a line separator, which memoText leaves in the text.
                cxmmContent->textCursor().insertBlock();
                return true;
            }
        }
    }
    return TfrmTask::eventFilter(watched, event);
}

// Changes the flag and the Save command together, so the flag should not be set directly.
void TfrmPvJNoteEditor::setModified(bool modified)
{
    m_modified = modified;
    acSave->setEnabled(modified);
}

void TfrmPvJNoteEditor::updateCharacterCount()
{
    // UTF-16 code units with every line break counted as two, as the services count them.
    const QTextDocument* doc = cxmmContent->document();
    const int breaks = doc->blockCount() - 1;
    // characterCount includes one for the final paragraph end, which is taken off, and each break
    // is already in it once, so adding breaks makes it two. For "ab", Enter, "c" it is 5 - 1 + 1 =
    // 5. The mark below appears from 141 characters on.
    const int count = doc->characterCount() - 1 + breaks;
    QString text = QStringLiteral("Characters: %1 ").arg(count);
    if (count > kTextToImageLength)
        text += QStringLiteral("[Text to Image]");
    lblCharacters->setText(text);
}

void TfrmPvJNoteEditor::updateClipboardActions()
{
    if (!cxmmContent)
        return;
    // Cut and Copy need a selection as well as the focus; Paste depends on the focus alone and
    // does not look at the clipboard.
    const bool focused = cxmmContent->hasFocus();
    const bool selection = cxmmContent->textCursor().hasSelection();
    acCopy->setEnabled(focused && selection);
    acCut->setEnabled(focused && selection);
    acPaste->setEnabled(focused);
    acSelectAll->setEnabled(focused);
}

void TfrmPvJNoteEditor::updatePhotoActions()
{
    const bool listed = framPhotoReferee && !framPhotoReferee->IsEmpty();
    acAddAttachment->setEnabled(framPhotoReferee != nullptr);
    acEditPhoto->setEnabled(listed);
    acDeleteAttachment->setEnabled(listed);
}

void TfrmPvJNoteEditor::updateWindowIcon()
{
    TdmResourceManager* resources = PvAmbrel ? PvAmbrel->ResourceManager() : nullptr;
    if (!resources)
        return;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    try {
        // The picture tells a stored note from a new one by its id, so Save calls this again once
        // the note has been stored. If the data cannot be decoded, the present icon stays.
        if (m_note.Id != 0)
            resources->LoadImageResIcon5(&buffer);
        else
            resources->LoadImageResIcon4(&buffer);
    } catch (const std::exception&) {
        // Without the picture library the window keeps the program's icon.
        return;
    }
    QPixmap icon;
    if (icon.loadFromData(buffer.data()))
        setWindowIcon(QIcon(icon));
}

// isHidden tells whether the pane itself was hidden, while isVisible would also be false whenever
// the window is not on screen. The constructor and destructor need the former.
bool TfrmPvJNoteEditor::InfoPaneShown() const
{
    return !dxnbNoteInfo->isHidden();
}

void TfrmPvJNoteEditor::SetInfoPaneShown(bool shown)
{
    // The width is noted before hiding, and only while the window is visible, since a width from
    // before the first layout would mean nothing.
    if (!shown && InfoPaneShown() && dxnbNoteInfo->width() > 0 && isVisible())
        m_navBarWidth = dxnbNoteInfo->width();
    dxnbNoteInfo->setVisible(shown);
    if (shown) {
        // The window's width stands in when the splitter has none. With a total of 760 and a pane
        // of 215 the content gets 545; max keeps that share from dropping below 1.
        const int total = m_splitter->width() > 0 ? m_splitter->width() : width();
        m_splitter->setSizes({m_navBarWidth, std::max(1, total - m_navBarWidth)});
    }
    const QString caption = shown ? kHidePane : kShowPane;
    acInfoBar->setText(caption);
    acInfoBar->setToolTip(caption);
    acInfoBar->setStatusTip(caption);
}

void TfrmPvJNoteEditor::SetPressEnterPublish(bool enter)
{
    m_pressEnterPublish = enter;
    btnPressEnterPublish->setText(enter ? QStringLiteral("[Enter] to publish") : QStringLiteral("[Ctrl + Enter] to publish"));
}

void TfrmPvJNoteEditor::setRibbonMinimized(bool minimized)
{
    dxribNoteEditor->setMinimized(minimized);
    // The caption is set here too, so it is right even if the bar was already in the requested
    // state.
    updateRibbonCaption();
}

void TfrmPvJNoteEditor::updateRibbonCaption()
{
    const QString caption = dxribNoteEditor->isMinimized() ? tr("Maximize the Ribbon") : tr("Minimize the Ribbon");
    acShowHideRibbon->setText(caption);
    acShowHideRibbon->setToolTip(caption);
    acShowHideRibbon->setStatusTip(caption);
}

void TfrmPvJNoteEditor::AddTagClick()
{
    if (!framNoteTag)
        return;
    // Writing the trimmed text back also updates the filter through textChanged, and a name of
    // blanks only is caught by the test below.
    cxtedNoteTag->setText(cxtedNoteTag->text().trimmed());
    if (cxtedNoteTag->text().isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter your %1.").arg(QStringLiteral("Tag Name")), this);
        cxtedNoteTag->setFocus();
        cxtedNoteTag->selectAll();
        return;
    }
    // A refused name (the store says why) stays in the edit to be corrected.
    if (framNoteTag->AddTag(cxtedNoteTag->text()) <= 0) {
        cxtedNoteTag->setFocus();
        cxtedNoteTag->selectAll();
        return;
    }
    // Clearing the edit also passes an empty name filter to the list through textChanged.
    cxtedNoteTag->clear();
    cxtedNoteTag->setFocus();
}

void TfrmPvJNoteEditor::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmTask::ApplyTheme(ThemeInfo);
    // The information pane in the theme's light background, the context bar in its gradient.
    QPalette pane = dxnbNoteInfo->palette();
    // The third argument is the fallback, here the colour the pane already has. The pane paints
    // this colour only because autoFillBackground is switched on below.
    pane.setColor(QPalette::Window, pv::toQColor(ThemeInfo.LightBackground, pane, pane.color(QPalette::Window)));
    dxnbNoteInfo->setPalette(pane);
    dxnbNoteInfo->setAutoFillBackground(true);
    const QPalette base = palette();
    const QColor start = pv::toQColor(ThemeInfo.ThemeGradientStart, base, QColor(Qt::white));
    const QColor end = pv::toQColor(ThemeInfo.ThemeGradientEnd, base, QColor(0xe4, 0xe4, 0xe4));
    // The selector limits the gradient to the panel itself, so the label inside it does not
    // inherit it. It replaces the fixed gradient from buildLayout, whose colours are the fallbacks
    // above.
    pnContextMessage->setStyleSheet(QStringLiteral("#pnContextMessage { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                                   "stop:0 %1, stop:1 %2); }")
                                        .arg(start.name(), end.name()));
}

void TfrmPvJNoteEditor::loadSettings()
{
    if (const QString file = settingsFile(kOptionFile); !file.isEmpty()) {
        // Only a stored 1 means that Enter publishes. Without the value, or without the settings
        // file, Enter publishes as well.
        const pv::IniFile ini(file);
        SetPressEnterPublish(ini.ReadInteger(kOptionSection, QStringLiteral("PressEnterPublish"), 1) == 1);
    } else {
        SetPressEnterPublish(true);
    }
    // Every editor opens without always-on-top.
    m_alwaysOnTop = false;
    bool pin = true;
    if (PvAmbrel && PvAmbrel->AppOptions())
        pin = PvAmbrel->AppOptions()->GetPinRecipient();
    btnPinRecipient->setChecked(pin);

    const TPvQjNavBarExtraRec pane = PvQjLoadWindowLayout(*dxribNoteEditor, kRibbonFile, kNavBarExtFile, kDefaultNavBarWidth);
    // Passes the bar's own state back to it, which leaves the bar as it is but brings the
    // command's caption into line.
    setRibbonMinimized(dxribNoteEditor->isMinimized());
    const QString navBar = settingsFile(kNavBarFile);
    // Without a stored pane layout the pane starts collapsed.
    const bool stored = !navBar.isEmpty() && QFile::exists(navBar);
    // The width has to be set before SetInfoPaneShown, which uses it to size the splitter.
    m_navBarWidth = stored ? pane.NavBarWidth : kDefaultNavBarWidth;
    SetInfoPaneShown(stored && !pane.NavBarCollapsed);
}

void TfrmPvJNoteEditor::saveSettings()
{
    if (const QString file = settingsFile(kOptionFile); !file.isEmpty()) {
        pv::IniFile ini(file);
        ini.WriteInteger(kOptionSection, QStringLiteral("PressEnterPublish"), m_pressEnterPublish ? 1 : 0);
        ini.WriteInteger(kOptionSection, QStringLiteral("AlwaysOnTop"), m_alwaysOnTop ? 1 : 0);
    }
    if (PvAmbrel && PvAmbrel->AppOptions())
        PvAmbrel->AppOptions()->SetPinRecipient(btnPinRecipient->isChecked());
    if (const QString file = settingsFile(kNavBarFile); !file.isEmpty()) {
        // More depends on this file than its one value: loadSettings takes its existence as the
        // sign that a pane layout has been stored, and otherwise starts with the pane collapsed.
        pv::IniFile ini(file);
        ini.WriteString(kNavBarSection, QStringLiteral("Groups"), QStringLiteral("Tag;Photo"));
    }
    TPvQjNavBarExtraRec pane;
    pane.NavBarCollapsed = !InfoPaneShown();
    // When the destructor calls this after a close, the window is no longer visible, so the width
    // remembered in m_navBarWidth is stored instead of the widget's present one.
    pane.NavBarWidth = InfoPaneShown() && dxnbNoteInfo->width() > 0 && isVisible() ? dxnbNoteInfo->width() : m_navBarWidth;
    PvQjSaveWindowLayout(*dxribNoteEditor, kRibbonFile, kNavBarExtFile, pane);
}
