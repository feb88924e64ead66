// The photo editor window: its commands, its layout and what it keeps between runs.
#include "photos/frmPvJPhotoEditor.h"

#include "core/PvAmbrel.h"
#include "core/PvJAppPathController.h"
#include "core/PvJContextLabelManager.h"
#include "core/PvPluginManager.h"
#include "core/PvQjFileStorage.h"
#include "core/PvQjWindowLayout.h"
#include "core/ui/PvQjThemeInfo.h"
#include "photo_editor/PvLkPhotoEditorBinder.h"
#include "photos/framPhotoTag.h"
#include "platform/ColorsGui.h"
#include "platform/IniFile.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Used for the first splitter sizes, and by loadLayout when no usable width has been stored.
constexpr int kPhotoEditorPaneWidth = 230;
// Files of the settings tree.
constexpr int kPhotoEditorRibbonFile = 20;
// Whether this file exists tells loadLayout if a pane layout was ever saved; the pane's width and
// collapsed state travel with the next file number.
constexpr int kPhotoEditorNavBarFile = 21;
constexpr int kPhotoEditorNavBarExtFile = 22;
const QString kPhotoEditorNavBarSection = QStringLiteral("NavBar");
const QString kPhotoEditorShowPane = QStringLiteral("Show Information Pane");
const QString kPhotoEditorHidePane = QStringLiteral("Hide Information Pane");
const QString kProductTitle = QStringLiteral("Parvane Jotara");

// Makes a command whose hint serves as both tooltip and status text. A null icon leaves it without
// one, and an empty key list leaves it without a shortcut. The object belongs to owner, so nobody
// has to delete it.
QAction* photoEditorAction(QObject* owner, const char* name, const QString& caption, const QString& hint, const char* icon,
                    const QList<QKeySequence>& keys = {})
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    if (icon)
        pv::SetCommandIcon(a, QString::fromLatin1(icon));
    if (!keys.isEmpty()) {
        a->setShortcuts(keys);
        // The keys work whichever widget of the window has the focus. That is why eventFilter has
        // to hold some of them back while a property field is being edited.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    return a;
}

void setActionCaption(QAction* a, const QString& caption, const QString& hint)
{
    a->setText(caption);
    a->setToolTip(hint);
    a->setStatusTip(hint);
}

// Gives an empty string while there is no file storage; callers must treat that as "no file" and
// not open it.
QString photoEditorSettingsFile(int number)
{
    return PvQjFileStorage ? PvQjFileStorage->FilePath(number) : QString();
}

} // namespace

// One set of services for all editor windows, created at the first call. It is returned by
// reference so that the program can fill in its handlers, which has to happen before a window is
// built: buildCommands decides then whether Contact Us and Help are enabled.
TPvJPhotoEditorServices& TfrmPvJPhotoEditor::Services()
{
    static TPvJPhotoEditorServices services;
    return services;
}

// Holds the function that runs the upload wizard. The reference lets a caller put another function
// in its place for all windows; until then the real wizard runs.
TPvJPhotoUploadWizardRunner& TfrmPvJPhotoEditor::UploadWizardRunner()
{
    static TPvJPhotoUploadWizardRunner runner = [](QWidget* owner, const TPvLkPhotoToUploadArray& photos) {
        return TfrmPvJWizardUploadPhoto::Run(owner, photos);
    };
    return runner;
}

TfrmPvJPhotoEditor::TfrmPvJPhotoEditor(QWidget* parent)
    : TfrmTask(parent)
{
    setObjectName(QStringLiteral("frmPvJPhotoEditor"));
    // The window deletes itself once a close is accepted, so it must be created with new, and a
    // plain pointer to it is no longer valid after that. It also means the destructor, which saves
    // the layout, runs as part of closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Photo Editor") + QStringLiteral(" - ") + kProductTitle);
    setMinimumSize(560, 420);
    resize(980, 700);
    // Effect inputs go to a folder of this window alone (per user, 0700), removed at close.
    QString workParent = QDir::tempPath();
    // The folder name is appended without a separator, so the application's temp path has to end
    // in one. QTemporaryDir does not create missing parents, hence the mkpath. Without a path
    // controller, or with an empty path, the system temp folder is the parent.
    if (PvJAppPathController && !PvJAppPathController->GetAppTempFolder().isEmpty()) {
        workParent = PvJAppPathController->GetAppTempFolder() + QStringLiteral("PhotoViewer");
        QDir().mkpath(workParent);
    }
    // Qt replaces the six X with random characters, so two windows open at the same time get
    // different folders. m_workFolder is set only if the folder could really be created.
    m_workDir = std::make_unique<QTemporaryDir>(workParent + QStringLiteral("/PvXXXXXX"));
    if (m_workDir->isValid())
        m_workFolder = m_workDir->path() + QLatin1Char('/');
    // m_editor stays null when no task is bound or when the library throws. The view commands
    // therefore test m_editor before they use it.
    try {
        pv::IntfPtr<IPvLkPhotoEditorTask> task;
        BindPhotoEditorTask(task);
        if (task)
            task->CreatePhotoEditor(m_editor);
    } catch (const std::exception&) {
        // Without the editor library the window still describes the photo.
        m_editor = nullptr;
    }
    // The order matters: buildLayout places the actions that buildCommands creates, and the theme
    // is connected last because ApplyTheme colours dxnbInfo and pnEditor, which exist only after
    // buildLayout.
    buildCommands();
    buildLayout();
    setModified(false);
    InitThemeClient();
}

TfrmPvJPhotoEditor::~TfrmPvJPhotoEditor()
{
    // A window that was never opened has not read the stored layout, so saving here would
    // overwrite the user's settings with initial values.
    if (m_opened)
        saveLayout();
    if (m_contextLabel && PvAmbrel && PvAmbrel->ContextLabels())
        PvAmbrel->ContextLabels()->RemoveLabel(m_contextLabel);
    if (m_plugins)
        m_plugins->UnloadPlugins();
    if (m_editor) {
        // Both callbacks capture this window. They are cleared before the reference is dropped, so
        // an editor object that something else still holds cannot call into a destroyed window.
        m_editor->SetOnEditorEvent({});
        m_editor->SetOnFullWindowNavigate({});
    }
    m_editor = nullptr;
    // The working folder goes with the window (m_workDir).
}

// Creates the commands and ties each one to its method. Ribbon, quick access bar and backstage
// later share these same QAction objects, so a changed caption or enabled state shows in all those
// places at once.
void TfrmPvJPhotoEditor::buildCommands()
{
    acSave = photoEditorAction(this, "acSave", tr("Save"), tr("Save"), "document-save", {QKeySequence(Qt::CTRL | Qt::Key_S)});
    acSaveAs = photoEditorAction(this, "acSaveAs", tr("Save &Photo As..."), tr("Save Photo As..."), "document-save-as",
                          {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)});
    acShare = photoEditorAction(this, "acShare", tr("Share"), tr("Share"), "document-send");
    acZoom = photoEditorAction(this, "acZoom", tr("Zoom"), tr("Zoom"), "zoom-in");
    acViewMode = photoEditorAction(this, "acViewMode", tr("Best Fit"), tr("Best Fit"), "zoom-fit-best");
    acBestFit = photoEditorAction(this, "acBestFit", tr("Best Fit"), tr("Best Fit"), "zoom-fit-best", {QKeySequence(Qt::CTRL | Qt::Key_B)});
    acActualSize = photoEditorAction(this, "acActualSize", tr("Actual Size"), tr("Actual Size"), "zoom-original",
                              {QKeySequence(Qt::CTRL | Qt::Key_A)});
    acFirst = photoEditorAction(this, "acFirst", tr("First Image"), tr("First Image"), "go-first", {QKeySequence(Qt::Key_Home)});
    acPrevious = photoEditorAction(this, "acPrevious", tr("Previous Image"), tr("Previous Image"), "go-previous",
                            {QKeySequence(Qt::Key_PageUp)});
    acNext = photoEditorAction(this, "acNext", tr("Next Image"), tr("Next Image"), "go-next",
                        {QKeySequence(Qt::Key_PageDown), QKeySequence(Qt::Key_Space)});
    acLast = photoEditorAction(this, "acLast", tr("Last Image"), tr("Last Image"), "go-last", {QKeySequence(Qt::Key_End)});
    acRotateRight = photoEditorAction(this, "acRotateRight", tr("Clockwise"), tr("Clockwise"), "object-rotate-right");
    acRotateLeft = photoEditorAction(this, "acRotateLeft", tr("Counter-Clockwise"), tr("Counter-Clockwise"), "object-rotate-left");
    acOptions = photoEditorAction(this, "acOptions", tr("Options"), tr("Options"), "preferences-system");
    acInfoPane = photoEditorAction(this, "acInfoPane", kPhotoEditorHidePane, kPhotoEditorHidePane, "document-properties");
    acShowHideRibbon = photoEditorAction(this, "acShowHideRibbon", tr("Minimize the Ribbon"), tr("Minimize the Ribbon"), "go-up");
    acFullScreen = photoEditorAction(this, "acFullScreen", tr("&Full Screen"), tr("Full Screen"), "view-fullscreen",
                              {QKeySequence(Qt::Key_F11)});
    acContactUs = photoEditorAction(this, "acContactUs", tr("Contact Us"), tr("Contact Us"), "mail-send");
    acHelp = photoEditorAction(this, "acHelp", tr("Help"), tr("Help"), "help-browser");
    // These two actions are not created here, only given a caption and an icon, so they must
    // already exist when this runs.
    setActionCaption(acGoMainForm, tr("Show Jotara"), tr("Show Jotara"));
    pv::SetCommandIcon(acGoMainForm, QStringLiteral("go-home"));
    setActionCaption(acClose, tr("&Close"), tr("Close"));
    pv::SetCommandIcon(acClose, QStringLiteral("window-close"));
    // Shortcut-only commands live on the window.
    for (QAction* a : {acSave, acSaveAs, acBestFit, acActualSize, acFirst, acPrevious, acNext, acLast, acFullScreen})
        addAction(a);

    connect(acSave, &QAction::triggered, this, [this] { SaveProperties(); });
    connect(acSaveAs, &QAction::triggered, this, [this] { SavePhotoAs(); });
    connect(acShare, &QAction::triggered, this, [this] { Share(); });
    // Switches between the two view modes: a result of 1 from IsFitToWindow means fitted and turns
    // to 0, and any other result turns to 1. Best Fit and Actual Size below set one mode outright,
    // so repeating them changes nothing.
    connect(acViewMode, &QAction::triggered, this, [this] {
        if (!m_editor || !m_hasPicture)
            return;
        m_editor->SetFitToWindow(m_editor->IsFitToWindow() == 1 ? 0 : 1);
        updateViewModeButton();
    });
    connect(acBestFit, &QAction::triggered, this, [this] {
        if (m_editor && m_hasPicture) {
            m_editor->SetFitToWindow(1);
            updateViewModeButton();
        }
    });
    connect(acActualSize, &QAction::triggered, this, [this] {
        if (m_editor && m_hasPicture) {
            m_editor->SetFitToWindow(0);
            updateViewModeButton();
        }
    });
    // Navigate takes a direction code: 0 next, 1 previous, 2 first, 3 last. The full window's
    // callback in Open uses the same numbers, so change them in both places together.
    connect(acFirst, &QAction::triggered, this, [this] { Navigate(2); });
    connect(acPrevious, &QAction::triggered, this, [this] { Navigate(1); });
    connect(acNext, &QAction::triggered, this, [this] { Navigate(0); });
    connect(acLast, &QAction::triggered, this, [this] { Navigate(3); });
    connect(acRotateRight, &QAction::triggered, this, [this] {
        if (m_editor && m_hasPicture) {
            m_editor->RotateRight();
            updateStatus();
            updateViewModeButton();
        }
    });
    connect(acRotateLeft, &QAction::triggered, this, [this] {
        if (m_editor && m_hasPicture) {
            m_editor->RotateLeft();
            updateStatus();
            updateViewModeButton();
        }
    });
    connect(acInfoPane, &QAction::triggered, this, [this] { SetInfoPaneShown(!InfoPaneShown()); });
    // Asks the bar for its state instead of keeping a flag, since the bar can also be minimized
    // without this command.
    connect(acShowHideRibbon, &QAction::triggered, this, [this] { SetRibbonMinimized(!dxribPhotoEditor->isMinimized()); });
    connect(acFullScreen, &QAction::triggered, this, [this] { SetFullScreen(!m_fullScreen); });
    connect(acContactUs, &QAction::triggered, this, [] {
        if (Services().ContactUs)
            Services().ContactUs();
    });
    connect(acHelp, &QAction::triggered, this, [] {
        if (Services().Help)
            Services().Help();
    });
    // Evaluated once per window: a handler installed later does not enable the command in windows
    // that already exist.
    acContactUs->setEnabled(bool(Services().ContactUs));
    acHelp->setEnabled(bool(Services().Help));
}

// Stacks ribbon, splitter and status bar. The splitter holds the info pane at index 0 and the
// content at index 1, and the content is made of the context message strip above the editor panel.
// buildCommands must have run before.
void TfrmPvJPhotoEditor::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    dxribPhotoEditor = new pv::CommandBar(this);
    dxribPhotoEditor->setObjectName(QStringLiteral("dxribPhotoEditor"));
    dxribPhotoEditor->fileButton()->setText(tr("File"));
    pv::CommandBarTab* home = dxribPhotoEditor->addTab(tr("Home"));
    home->addGroup(tr("Photo"))->addLargeButton(acSave);
    home->addGroup(tr("Photo Sharing"))->addLargeButton(acShare);
    pv::CommandBarGroup* viewMode = home->addGroup(tr("View Mode"));
    // The zoom drop-down holds the slider.
    mnuZoom = new QMenu(this);
    mnuZoom->setObjectName(QStringLiteral("mnuZoom"));
    tbZoom = new QSlider(Qt::Horizontal);
    tbZoom->setObjectName(QStringLiteral("tbZoom"));
    tbZoom->setMinimumWidth(200);
    tbZoom->setRange(1, 400);
    pv::addGallery(mnuZoom, tbZoom);
    viewMode->addDropDownButton(acZoom, mnuZoom);
    viewMode->addLargeButton(acViewMode);
    connect(mnuZoom, &QMenu::aboutToShow, this, [this] { ZoomPopupOpened(); });
    connect(mnuZoom, &QMenu::aboutToHide, this, [this] { ZoomPopupClosed(); });
    // Only a slider moved while the drop-down is open changes the zoom. Other changes of its
    // value, for example when code sets it to match the current zoom, must not be sent back to the
    // editor as a new request.
    connect(tbZoom, &QSlider::valueChanged, this, [this](int value) {
        if (m_editor && m_hasPicture && m_zoomPopupOpen)
            m_editor->SetZoom(value);
    });
    pv::CommandBarGroup* navigation = home->addGroup(tr("Navigation"));
    for (QAction* a : {acFirst, acPrevious, acNext, acLast})
        navigation->addSmallButton(a);
    pv::CommandBarGroup* rotation = home->addGroup(tr("Rotation"));
    rotation->addLargeButton(acRotateRight);
    rotation->addLargeButton(acRotateLeft);
    m_pluginTab = dxribPhotoEditor->addTab(tr("Plugin"));
    m_pluginTab->addGroup(tr("Manage"))->addLargeButton(acOptions);
    m_editGroup = m_pluginTab->addGroup(tr("Edit"));
    m_editGroup->setObjectName(QStringLiteral("grpEdit"));
    m_editGroup->hide();
    for (QAction* a : {acSave, acSaveAs, acInfoPane, acShowHideRibbon, acGoMainForm, acContactUs, acHelp})
        dxribPhotoEditor->addQuickAccess(a);
    for (QAction* a : {acSave, acSaveAs, acInfoPane, acGoMainForm, acFullScreen, acContactUs, acHelp, acClose})
        dxribPhotoEditor->backstage()->addCommand(a);
    // The pane of recent photos stays empty.
    auto* recent = new QLabel(dxribPhotoEditor->backstage());
    recent->setObjectName(QStringLiteral("lblRecentPhotos"));
    dxribPhotoEditor->backstage()->addPane(tr("My Recent Photos"), recent);
    // Keeps the command's caption right when the bar is minimized or restored by other means than
    // acShowHideRibbon.
    connect(dxribPhotoEditor, &pv::CommandBar::minimizedChanged, this, [this] { updateRibbonCaption(); });
    root->addWidget(dxribPhotoEditor);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splPhotoEditor"));
    // Dragging the handle cannot squeeze the pane to nothing. The pane is hidden only through
    // SetInfoPaneShown, which keeps its width and the command's caption in step.
    m_splitter->setChildrenCollapsible(false);
    // buildInfoPane uses m_splitter as the parent, so the splitter has to exist first; the pane
    // must also go in before the content to get index 0.
    dxnbInfo = buildInfoPane();
    m_splitter->addWidget(dxnbInfo);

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
    // The label is optional. The destructor removes it only if one was added here and the manager
    // is still there.
    if (PvAmbrel && PvAmbrel->ContextLabels())
        m_contextLabel = PvAmbrel->ContextLabels()->AddLabel(pnContextMessage);
    contentLayout->addWidget(pnContextMessage);
    pnEditor = new QWidget(content);
    pnEditor->setObjectName(QStringLiteral("pnEditor"));
    pnEditor->setAutoFillBackground(true);
    // Dragging the splitter resizes this panel without resizing the window, so resizeEvent alone
    // would miss it; eventFilter calls sizeView for that case.
    pnEditor->installEventFilter(this);
    auto* editorLayout = new QVBoxLayout(pnEditor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    lblNoPicture = new QLabel(pnEditor);
    lblNoPicture->setObjectName(QStringLiteral("lblNoPicture"));
    lblNoPicture->setAlignment(Qt::AlignCenter);
    lblNoPicture->setWordWrap(true);
    lblNoPicture->setTextFormat(Qt::PlainText);
    lblNoPicture->hide();
    editorLayout->addWidget(lblNoPicture);
    contentLayout->addWidget(pnEditor, 1);
    m_splitter->addWidget(content);
    // All extra width goes to the content: when the window gets 200 pixels wider, a pane of 230
    // stays at 230.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({kPhotoEditorPaneWidth, 700});
    // Remembers the dragged width, so that hiding and showing the pane, or the next run, brings it
    // back.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        if (InfoPaneShown() && dxnbInfo->width() > 0)
            m_navBarWidth = dxnbInfo->width();
    });
    root->addWidget(m_splitter, 1);

    dxsbPhotoEditor = new QStatusBar(this);
    dxsbPhotoEditor->setObjectName(QStringLiteral("dxsbPhotoEditor"));
    dxsbPhotoEditor->setSizeGripEnabled(false);
    lblStatus = new QLabel(dxsbPhotoEditor);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    lblZoom = new QLabel(dxsbPhotoEditor);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    dxsbPhotoEditor->addWidget(lblStatus, 1);
    dxsbPhotoEditor->addPermanentWidget(lblZoom);
    root->addWidget(dxsbPhotoEditor);
}

// Builds the property fields and the tag list and returns the pane, which the caller adds to the
// splitter. The change signals are connected only after the fields have their first contents, so
// filling the license list, for instance, does not count as an edit.
QWidget* TfrmPvJPhotoEditor::buildInfoPane()
{
    auto* pane = new QWidget(m_splitter);
    pane->setObjectName(QStringLiteral("dxnbInfo"));
    auto* info = new QVBoxLayout(pane);
    info->setContentsMargins(4, 4, 4, 4);
    auto* propertiesCaption = new QLabel(tr("Properties"), pane);
    SetBoldFont(propertiesCaption);
    info->addWidget(propertiesCaption);
    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    cxtedPhotoName = new QLineEdit(pane);
    cxtedPhotoName->setObjectName(QStringLiteral("cxtedPhotoName"));
    cxtedPhotoName->setMaxLength(254);
    form->addRow(tr("Photo Name:"), cxtedPhotoName);
    cxdedDateTaken = new QDateEdit(pane);
    cxdedDateTaken->setObjectName(QStringLiteral("cxdedDateTaken"));
    cxdedDateTaken->setCalendarPopup(true);
    cxdedDateTaken->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    // The lowest date stands for "none".
    cxdedDateTaken->setMinimumDate(QDate(1752, 9, 14));
    // Qt shows this text in place of the lowest date. It has to be a space, because an empty
    // string would switch the feature off and show 09/14/1752.
    cxdedDateTaken->setSpecialValueText(QStringLiteral(" "));
    form->addRow(tr("Date Taken:"), cxdedDateTaken);
    auto* locationRow = new QHBoxLayout;
    cxlcbLocation = new QComboBox(pane);
    cxlcbLocation->setObjectName(QStringLiteral("cxlcbLocation"));
    cxbtnLocationSetup = new QPushButton(tr("Location Setup..."), pane);
    cxbtnLocationSetup->setObjectName(QStringLiteral("cxbtnLocationSetup"));
    cxbtnLocationSetup->setAutoDefault(false);
    locationRow->addWidget(cxlcbLocation, 1);
    locationRow->addWidget(cxbtnLocationSetup);
    form->addRow(tr("Location:"), locationRow);
    cxtedDescription = new QLineEdit(pane);
    cxtedDescription->setObjectName(QStringLiteral("cxtedDescription"));
    cxtedDescription->setMaxLength(100);
    form->addRow(tr("Description:"), cxtedDescription);
    cxmmRemarks = new QPlainTextEdit(pane);
    cxmmRemarks->setObjectName(QStringLiteral("cxmmRemarks"));
    cxmmRemarks->setMaximumHeight(90);
    form->addRow(tr("Remarks:"), cxmmRemarks);
    cxcbLicense = new QComboBox(pane);
    cxcbLicense->setObjectName(QStringLiteral("cxcbLicense"));
    cxcbLicense->addItems({QStringLiteral("All Rights Reserved"), QStringLiteral("CC-By"), QStringLiteral("CC-By-NoDerivatives"),
                           QStringLiteral("CC-By-NonCommercial-NoDerivatives"), QStringLiteral("CC-By-NonCommercial"),
                           QStringLiteral("CC-By-NonCommercial-ShareAlike"), QStringLiteral("CC-By-ShareAlike")});
    form->addRow(tr("License:"), cxcbLicense);
    info->addLayout(form);

    auto* tagCaption = new QLabel(tr("Tag"), pane);
    SetBoldFont(tagCaption);
    info->addWidget(tagCaption);
    auto* tagRow = new QHBoxLayout;
    cxtedPhotoTag = new QLineEdit(pane);
    cxtedPhotoTag->setObjectName(QStringLiteral("cxtedPhotoTag"));
    cxbtnAddPhotoTag = new QPushButton(tr("Add"), pane);
    cxbtnAddPhotoTag->setObjectName(QStringLiteral("cxbtnAddPhotoTag"));
    cxbtnAddPhotoTag->setToolTip(tr("Add Tag"));
    cxbtnAddPhotoTag->setAutoDefault(false);
    tagRow->addWidget(cxtedPhotoTag, 1);
    tagRow->addWidget(cxbtnAddPhotoTag);
    info->addLayout(tagRow);
    framPhotoTag = new TframPhotoTag(pane, 1);
    framPhotoTag->setObjectName(QStringLiteral("framPhotoTag"));
    framPhotoTag->SetShowRoot(false);
    framPhotoTag->SetShowHeaders(false);
    framPhotoTag->SetShowDeleteColumn(true);
    framPhotoTag->SetSelectionMode(true);
    // The tag frame can be without a controller, so this is tested. The display options are all
    // set before BindData fills the list.
    if (framPhotoTag->Controller())
        framPhotoTag->Controller()->ShowAllTags(false);
    framPhotoTag->BindData();
    // Assigned after BindData, so that a selection change caused by the first filling is not taken
    // for an edit.
    framPhotoTag->OnSelectionChanged = [this](int) { trackChange(); };
    info->addWidget(framPhotoTag, 1);

    connect(cxbtnAddPhotoTag, &QPushButton::clicked, this, [this] { addTagClick(); });
    connect(cxtedPhotoTag, &QLineEdit::returnPressed, this, [this] { addTagClick(); });
    // The box has two uses: typing narrows the list below, while Enter or the Add button goes to
    // addTagClick with what was typed.
    connect(cxtedPhotoTag, &QLineEdit::textChanged, this, [this](const QString& text) { framPhotoTag->FilterByText(text); });
    // textEdited fires for typing only, not when code sets the text. The remarks, date, license
    // and location signals below fire in both cases, so trackChange is also reached while a photo
    // is being loaded into the fields.
    connect(cxtedPhotoName, &QLineEdit::textEdited, this, [this] { trackChange(); });
    connect(cxtedDescription, &QLineEdit::textEdited, this, [this] { trackChange(); });
    connect(cxmmRemarks, &QPlainTextEdit::textChanged, this, [this] { trackChange(); });
    connect(cxdedDateTaken, &QDateEdit::dateChanged, this, [this] { trackChange(); });
    connect(cxcbLicense, &QComboBox::currentIndexChanged, this, [this] { trackChange(); });
    connect(cxlcbLocation, &QComboBox::currentIndexChanged, this, [this] { trackChange(); });
    connect(cxbtnLocationSetup, &QPushButton::clicked, this, [this] { setupLocations(); });
    // Keys typed in the fields stay there: the window's navigation keys do not take them.
    for (QWidget* field : {static_cast<QWidget*>(cxtedPhotoName), static_cast<QWidget*>(cxdedDateTaken),
                           static_cast<QWidget*>(cxtedDescription), static_cast<QWidget*>(cxmmRemarks),
                           static_cast<QWidget*>(cxtedPhotoTag), static_cast<QWidget*>(cxlcbLocation),
                           static_cast<QWidget*>(cxcbLicense)})
        field->installEventFilter(this);
    return pane;
}

// For callers without a list of their own: the photos to step through are looked up from the photo
// itself.
void TfrmPvJPhotoEditor::Open(std::int64_t PhotoId)
{
    Open(PhotoId, TdmPhotoEditor::PhotoListFor(PhotoId));
}

// Can be called again on a window that is already open: data, layout and photo are then loaded
// anew, while the editor's view and callbacks are set up the first time only.
void TfrmPvJPhotoEditor::Open(std::int64_t PhotoId, const QList<std::int64_t>& PhotoList)
{
    m_photoId = PhotoId;
    m_data = std::make_unique<TdmPhotoEditor>(PhotoId);
    m_data->SetPhotoList(PhotoList, PhotoId);
    // m_opened is still false on the first call only. Without this test a second Open would create
    // another view inside pnEditor.
    if (m_editor && !m_opened) {
        m_editor->CreateView(pnEditor);
        m_editor->SetOnEditorEvent([this](TPvLkZoomChangeRec& change) { zoomChanged(change.Zoom); });
        // The full window steps through the same list, with the same question about changes.
        m_editor->SetOnFullWindowNavigate([this](int action, int, int& newIndex) {
            // Codes outside 0 to 3 are ignored, and the window stays on its photo.
            if (action >= 0 && action <= 3)
                Navigate(action);
            newIndex = int(m_photoId);
        });
    }
    m_opened = true;
    // The layout is applied before the window is shown, so the pane does not jump. sizeView comes
    // after show, when the panel has its real size, and before loadPhoto.
    loadLayout();
    buildPluginMenu();
    if (isMinimized())
        showNormal();
    else
        show();
    sizeView();
    loadPhoto();
    raise();
    activateWindow();
}

// Returns true when the window may let go of the current photo. Without changes, or with the photo
// gone, it does not ask.
bool TfrmPvJPhotoEditor::QueryClose()
{
    if (!m_modified || m_photoGone)
        return true;
    // A photo deleted meanwhile has nothing left to save: the window says so and lets go.
    if (!checkPhotoStillThere())
        return true;
    switch (AskYesNoCancel(QStringLiteral("You have made changes to current picture's properties. Do you want to save?"), 1, this)) {
    case kMrYes:
        // A save that fails returns false, so the window stays open and the changes are not lost.
        return SaveProperties();
    case kMrNo:
        // Clears the mark, so that a later call does not ask about the same discarded changes
        // again.
        setModified(false);
        return true;
    // Cancel and any other answer keep the window open.
    default:
        return false;
    }
}

void TfrmPvJPhotoEditor::closeEvent(QCloseEvent* e)
{
    // Only a close by the user can be refused here; when the program closes the window, no
    // question is asked.
    if (IsUserClosing() && !QueryClose()) {
        e->ignore();
        return;
    }
    // The pane's width as it is on screen goes to the layout file.
    if (InfoPaneShown() && dxnbInfo->width() > 0 && isVisible())
        m_navBarWidth = dxnbInfo->width();
    dxribPhotoEditor->hideBackstage();
    TfrmTask::closeEvent(e);
}

void TfrmPvJPhotoEditor::keyPressEvent(QKeyEvent* e)
{
    // Escape leaves full screen before it closes anything.
    if (m_fullScreen && e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        SetFullScreen(false);
        return;
    }
    TfrmTask::keyPressEvent(e);
}

// Lets the base class handle the new size first, then fits the picture's view to it.
void TfrmPvJPhotoEditor::resizeEvent(QResizeEvent* e)
{
    TfrmTask::resizeEvent(e);
    sizeView();
}

bool TfrmPvJPhotoEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnEditor && event->type() == QEvent::Resize)
        sizeView();
    // In a property field its own keys win over the window's navigation and view shortcuts.
    if (event->type() == QEvent::ShortcutOverride && watched != pnEditor) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        const bool editingKey = k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_PageUp || k == Qt::Key_PageDown ||
                                k == Qt::Key_Space || (key->modifiers() == Qt::ControlModifier && (k == Qt::Key_A || k == Qt::Key_B));
        if (editingKey) {
            event->accept();
            return true;
        }
    }
    return TfrmTask::eventFilter(watched, event);
}

bool TfrmPvJPhotoEditor::event(QEvent* e)
{
    // A photo deleted elsewhere while this window was in the background: said when it comes back.
    if (e->type() == QEvent::WindowActivate && m_opened && !m_photoGone)
        QTimer::singleShot(0, this, [this] { checkPhotoStillThere(); });
    return TfrmTask::event(e);
}

bool TfrmPvJPhotoEditor::InfoPaneShown() const
{
    // isHidden tells whether the pane itself was hidden, whatever the state of the window.
    // isVisible would be false before the first show and while closing, and saveLayout would then
    // store a shown pane as collapsed.
    return !dxnbInfo->isHidden();
}

void TfrmPvJPhotoEditor::SetInfoPaneShown(bool shown)
{
    // Takes the width before hiding, but only from a window on screen; before that the widget has
    // just a default size, which would replace the stored width.
    if (!shown && InfoPaneShown() && dxnbInfo->width() > 0 && isVisible())
        m_navBarWidth = dxnbInfo->width();
    dxnbInfo->setVisible(shown);
    if (shown) {
        // With a total of 980 and a remembered width of 230 the sizes are 230 and 750. A splitter
        // not yet laid out has width 0, so the window's width is used. The lower limit of 1 keeps
        // the content's size positive if the pane is wider than the total.
        const int total = m_splitter->width() > 0 ? m_splitter->width() : width();
        m_splitter->setSizes({m_navBarWidth, std::max(1, total - m_navBarWidth)});
    }
    // The caption names what the next click will do, not the present state.
    const QString caption = shown ? kPhotoEditorHidePane : kPhotoEditorShowPane;
    setActionCaption(acInfoPane, caption, caption);
}

void TfrmPvJPhotoEditor::SetRibbonMinimized(bool minimized)
{
    dxribPhotoEditor->setMinimized(minimized);
    // Set here as well, so the caption is right even if the bar sends no signal, as when the state
    // did not change.
    updateRibbonCaption();
}

void TfrmPvJPhotoEditor::updateRibbonCaption()
{
    const QString caption = dxribPhotoEditor->isMinimized() ? tr("Maximize the Ribbon") : tr("Minimize the Ribbon");
    setActionCaption(acShowHideRibbon, caption, caption);
}

// m_fullScreen decides what the next F11 does and whether Escape is taken by keyPressEvent, so
// full screen should be switched through this method only.
void TfrmPvJPhotoEditor::SetFullScreen(bool on)
{
    m_fullScreen = on;
    if (on) {
        setActionCaption(acFullScreen, tr("&Normal Screen"), tr("Normal Screen"));
        showFullScreen();
    } else {
        setActionCaption(acFullScreen, tr("&Full Screen"), tr("Full Screen"));
        showNormal();
    }
}

// Restores the ribbon and the pane. On a first run there is no nav bar file, so the pane is shown
// with a width of 230 whatever the record says; the same width replaces a stored 0.
void TfrmPvJPhotoEditor::loadLayout()
{
    const TPvQjNavBarExtraRec pane = PvQjLoadWindowLayout(*dxribPhotoEditor, kPhotoEditorRibbonFile, kPhotoEditorNavBarExtFile, kPhotoEditorPaneWidth);
    updateRibbonCaption();
    const QString navBar = photoEditorSettingsFile(kPhotoEditorNavBarFile);
    const bool stored = !navBar.isEmpty() && QFile::exists(navBar);
    // Has to be set before SetInfoPaneShown, which sizes the splitter from it.
    m_navBarWidth = stored && pane.NavBarWidth > 0 ? pane.NavBarWidth : kPhotoEditorPaneWidth;
    SetInfoPaneShown(!(stored && pane.NavBarCollapsed));
}

void TfrmPvJPhotoEditor::saveLayout()
{
    if (const QString file = photoEditorSettingsFile(kPhotoEditorNavBarFile); !file.isEmpty()) {
        // Writing this entry creates the file whose existence loadLayout tests; without it the
        // width and collapsed state saved below would be ignored at the next start.
        pv::IniFile ini(file);
        ini.WriteString(kPhotoEditorNavBarSection, QStringLiteral("Groups"), QStringLiteral("Properties;Tag"));
    }
    TPvQjNavBarExtraRec pane;
    pane.NavBarCollapsed = !InfoPaneShown();
    // The remembered width is stored, not the present one, so a pane closed while hidden gets its
    // old width back when it is shown again.
    pane.NavBarWidth = m_navBarWidth;
    PvQjSaveWindowLayout(*dxribPhotoEditor, kPhotoEditorRibbonFile, kPhotoEditorNavBarExtFile, pane);
}

void TfrmPvJPhotoEditor::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmTask::ApplyTheme(ThemeInfo);
    QPalette pane = dxnbInfo->palette();
    pane.setColor(QPalette::Window, pv::toQColor(ThemeInfo.LightBackground, pane, pane.color(QPalette::Window)));
    dxnbInfo->setPalette(pane);
    // Needed for the colour to show, as a plain QWidget does not paint its background by itself;
    // pnEditor had this turned on in buildLayout.
    dxnbInfo->setAutoFillBackground(true);
    const QPalette base = palette();
    // The editor panel takes the start colour of the theme's gradient as one flat colour, so the
    // area around the picture matches the theme.
    const QColor start = pv::toQColor(ThemeInfo.ThemeGradientStart, base, QColor(Qt::white));
    QPalette editor = pnEditor->palette();
    editor.setColor(QPalette::Window, start);
    pnEditor->setPalette(editor);
}
