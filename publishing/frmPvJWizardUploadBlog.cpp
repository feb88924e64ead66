/*
 * Runs a modal wizard that picks the blogs an entry goes to, then its draft state, primary blog
 * and signature. Execute copies the caller's arguments into the controls, runs the base wizard and
 * writes the answers back only if it was accepted. Next goes from the target page through the
 * storage check to the options page, and from there closes with OK. The checked nodes of
 * framTargetTree are the source of the targets: BuildTargets reads them afresh at each Next, and
 * RefreshPrimaryBlog takes the first of them as primary. Two static hooks connect the wizard to
 * the options dialog and have to be set before a wizard is constructed.
 */
#include "publishing/frmPvJWizardUploadBlog.h"

#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvSkinController.h"
#include "core/ui/PvWidgets.h"
#include "photos/dmPhotoAlbum.h"
#include "publishing/PvJBlogSignature.h"
#include "publishing/framSelectBlogListTree.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Only marked for translation here; nextFromTargetPage passes it to tr() when the message is
// shown. The context string has to equal the class name, or tr() would look in another context and
// show the source text.
const char* const kNoBlogChecked = QT_TRANSLATE_NOOP("TfrmPvJWizardUploadBlog", "Please select a web jotara to share your post.");

// Without the image module the result is a null pixmap, which leaves the label empty instead of
// failing.
QPixmap wizardPixmap16(int index)
{
    return dmImages ? QPixmap::fromImage(dmImages->cximgl16x16.image(index)) : QPixmap();
}

QPixmap wizardPixmap32(int index)
{
    return dmImages ? QPixmap::fromImage(dmImages->cximgl32x32.image(index)) : QPixmap();
}

// A missing photo album module counts as having no default album, so the storage question is then
// decided by the checked blogs alone.
bool hasDefaultUploadTarget()
{
    return dmPhotoAlbum && dmPhotoAlbum->HasDefaultUploadAlbum();
}

// Both hooks have to be set before the page is asked for: without a dialog a registered page could
// not be opened, and the test of the second hook keeps an empty function from being called.
bool optionPageRegistered(int pageId)
{
    return TfrmPvJWizardUploadBlog::OptionsDialog() && TfrmPvJWizardUploadBlog::OptionPageAvailable()
        && TfrmPvJWizardUploadBlog::OptionPageAvailable()(pageId);
}

// Does nothing when no dialog hook is set, so callers can't take a return from here as proof that
// the user saw a dialog.
void showOptionsDialog(QWidget* owner, int pageId, int flag)
{
    if (const auto& dialog = TfrmPvJWizardUploadBlog::OptionsDialog())
        dialog(owner, pageId, flag);
}

} // namespace

// Returned by reference so that the program can assign the hook through the call. The one function
// object is shared by all wizards and is created on first use, which makes it independent of the
// order in which static objects are initialised.
TfrmPvJWizardUploadBlog::OptionsDialogFunc& TfrmPvJWizardUploadBlog::OptionsDialog()
{
    static OptionsDialogFunc func;
    return func;
}

TfrmPvJWizardUploadBlog::OptionPageFunc& TfrmPvJWizardUploadBlog::OptionPageAvailable()
{
    static OptionPageFunc func;
    return func;
}

TfrmPvJWizardUploadBlog::TfrmPvJWizardUploadBlog(QWidget* parent) : TfrmPvQjWizard(parent)
{
    setObjectName(QStringLiteral("frmPvJWizardUploadBlog"));
    resize(560, 440);
    FormCreate();
}

// Defined here, where TPvJBlogSignature is a complete type, as the unique pointer to it needs for
// deletion.
TfrmPvJWizardUploadBlog::~TfrmPvJWizardUploadBlog() = default;

// Builds the pages first and configures them afterwards, because the later steps use widgets and
// actions that the build methods create. Loading the signatures and showing the first page come
// last for the same reason.
void TfrmPvJWizardUploadBlog::FormCreate()
{
    buildTargetPage();
    // Pages get their index from the order of the AddPage calls: this one is 1, after the base
    // form's cxtsMain at 0, and the options page is 2. Adding a page in between would shift the
    // ones behind it.
    cxtsTargetAlbumNotAssigned = new QWidget();
    cxtsTargetAlbumNotAssigned->setObjectName(QStringLiteral("cxtsTargetAlbumNotAssigned"));
    {
        auto* layout = new QVBoxLayout(cxtsTargetAlbumNotAssigned);
        auto* title = new QLabel(tr("Online Storage Required"), cxtsTargetAlbumNotAssigned);
        SetBoldFont(title);
        layout->addWidget(title);
        auto* text = new QLabel(tr("If online storage is not assigned, media files in the post will not be published."),
                                cxtsTargetAlbumNotAssigned);
        text->setWordWrap(true);
        layout->addWidget(text);
        layout->addStretch(1);
    }
    AddPage(cxtsTargetAlbumNotAssigned);
    buildOptionsPage();
    // Index 3 is not used by this wizard; the schedule sheet keeps index 4.
    auto* unused = new QWidget();
    unused->setObjectName(QStringLiteral("cxtsUnused"));
    AddPage(unused);
    buildSchedulePage();

    connect(acNext, &QAction::triggered, this, &TfrmPvJWizardUploadBlog::acNextExecute);
    connect(acBack, &QAction::triggered, this, &TfrmPvJWizardUploadBlog::acBackExecute);
    connect(acCancel, &QAction::triggered, this, [this] { CloseWithCancel(); });

    // 1. What this wizard does not offer.
    btnActivation->setVisible(false);
    // The separators are hidden along with the actions they divide, leaving just Select All and
    // Unselect All in the Action menu.
    for (QAction* a : {acSelectBlogByGroup, acBlogGroup, acNewBlogAccount, acNewMicroblogAccount, acSeparator1, acSeparator2})
        a->setVisible(false);
    imgSchedule->setVisible(false);
    cbScheduleTime->setChecked(false);
    cbScheduleTime->setVisible(false);

    // 2. Pictures.
    imgNewPost->setPixmap(wizardPixmap32(79));
    imgTips->setPixmap(wizardPixmap16(29));
    imgSchedule->setPixmap(wizardPixmap16(98));

    // 3. Texts.
    setWindowTitle(tr("Share To Web Jotara"));
    lblScheduleTip->setText(tr("To achieve desired effect, Larkspan must be running at the time of schedule."));
    lblPrimaryHint->setText(tr("If you publish to multiple blogs, the post on the primary blog will be treated as original "
                               "post and as the source of Pingback to other post."));
    lblPrimaryBlog->setText(tr("Primary Blog:"));
    SetBoldFont(lblEvangelist);
    SetBoldFont(lblPrimaryBlog);

    // 4. The group menu stays hidden: no profile source is offered to it here.

    // 5. Signatures.
    m_signatures = std::make_unique<TPvJBlogSignature>();
    QList<TPvJBlogSignatureRec> signatures;
    m_signatures->ListSignatures(signatures);
    // Each row carries the signature's index in the table as its data, not its id or row number.
    // SignatureTableIndex and the lookup of the saved choice below both depend on that.
    for (const TPvJBlogSignatureRec& rec : signatures)
        cxcbSignature->addItem(rec.Text1, m_signatures->IndexOfId(rec.Id));
    const int savedSize = m_signatures->GetSavedIconSize();
    // A saved size beyond the last row falls back to the first: with the three sizes of this list,
    // a saved 3 selects row 0, Small.
    cxcbIconSize->setCurrentIndex(savedSize < cxcbIconSize->count() ? savedSize : 0);
    const int savedIndex = m_signatures->IndexOfId(m_signatures->GetSavedSignatureId());
    // The saved id is turned into a table index and then into a row. If either step finds nothing,
    // the first row is chosen, and an empty list keeps -1, which GetChosenSignature reports as an
    // empty record.
    const int row = savedIndex < 0 ? -1 : cxcbSignature->findData(savedIndex);
    cxcbSignature->setCurrentIndex(row >= 0 ? row : (cxcbSignature->count() > 0 ? 0 : -1));

    // 8. The first page; a lone blog list is chosen already.
    ShowTargetPage();
    InitThemeClient();
    framTargetTree->SelectSingleBlogList();
}

void TfrmPvJWizardUploadBlog::buildTargetPage()
{
    auto* layout = new QVBoxLayout(cxtsMain);
    cxpcTarget = new QTabWidget(cxtsMain);
    cxpcTarget->setObjectName(QStringLiteral("cxpcTarget"));
    cxpcTarget->setDocumentMode(true);
    cxtsBlog = new QWidget();
    cxtsBlog->setObjectName(QStringLiteral("cxtsBlog"));
    cxpcTarget->addTab(cxtsBlog, tr("Blog"));
    cxtsMicroblog = new QWidget();
    cxtsMicroblog->setObjectName(QStringLiteral("cxtsMicroblog"));
    cxpcTarget->addTab(cxtsMicroblog, tr("Microblog"));
    // With the tab bar hidden and Blog made current, the user has no tab to switch to Microblog
    // with. BuildTargets relies on this when it marks every target as not a microblog.
    cxpcTarget->tabBar()->hide();
    cxpcTarget->setCurrentWidget(cxtsBlog);
    lblHowToBlogOnTwitter = new QLabel(tr("How to blog on Twitter"), cxtsMicroblog);
    SetLinkFont(lblHowToBlogOnTwitter);
    (new QVBoxLayout(cxtsMicroblog))->addWidget(lblHowToBlogOnTwitter);
    layout->addWidget(cxpcTarget, 1);

    // 6. The target tree fills "Blog".
    framTargetTree = new TframSelectBlogListTree(cxtsBlog);
    framTargetTree->setObjectName(QStringLiteral("framTargetTree"));
    TPvLkSelectBlogListTreeOptions options;
    options.BoldByStatus = false;
    options.ShowHeaders = true;
    options.ShowBorder = true;
    options.ShowRootLines = true;
    options.ToggleOnClick = true;
    options.FocusFirstChildOnClick = false;
    options.AutoSelectSingle = false;
    options.ExpandAfterRefresh = false;
    framTargetTree->SetDisplayOptions(options);
    // Key releases and double clicks get handlers that do nothing, so neither moves the wizard on;
    // checking is left to the single click set by ToggleOnClick.
    framTargetTree->OnTreeKeyUp = [](QObject*, int, Qt::KeyboardModifiers) {};
    framTargetTree->OnNodeDblClick = [](int, const QString&, int) {};
    auto* blogLayout = new QVBoxLayout(cxtsBlog);
    blogLayout->setContentsMargins(0, 0, 0, 0);
    blogLayout->addWidget(framTargetTree);

    auto* buttons = new QHBoxLayout();
    btnAction = new QPushButton(tr("&Action"), cxtsMain);
    btnAction->setObjectName(QStringLiteral("btnAction"));
    pmAction = new QMenu(btnAction);
    pmAction->setObjectName(QStringLiteral("pmAction"));
    acSelectBlogByGroup = pmAction->addAction(tr("Select Blog by &Group"));
    pmProfile = new QMenu(this);
    acSelectBlogByGroup->setMenu(pmProfile);
    acBlogGroup = pmAction->addAction(tr("&Blog Group..."));
    acSeparator1 = pmAction->addSeparator();
    acNewBlogAccount = pmAction->addAction(tr("&New Blog Account..."));
    acNewMicroblogAccount = pmAction->addAction(tr("New &Microblog Account..."));
    acSeparator2 = pmAction->addSeparator();
    acSelectAll = pmAction->addAction(tr("&Select All"));
    acSelectAll->setObjectName(QStringLiteral("acSelectAll"));
    acUnselectAll = pmAction->addAction(tr("&Unselect All"));
    acUnselectAll->setObjectName(QStringLiteral("acUnselectAll"));
    btnAction->setMenu(pmAction);
    // The actions work on the tree alone. No target list is updated here, since BuildTargets reads
    // the checks when Next is pressed.
    connect(acSelectAll, &QAction::triggered, this, [this] { framTargetTree->CheckAll(0); });
    connect(acUnselectAll, &QAction::triggered, this, [this] { framTargetTree->UncheckAll(0); });
    btnActivation = new QPushButton(tr("Activation..."), cxtsMain);
    btnActivation->setObjectName(QStringLiteral("btnActivation"));
    buttons->addWidget(btnAction);
    buttons->addStretch(1);
    buttons->addWidget(btnActivation);
    layout->addLayout(buttons);
}

void TfrmPvJWizardUploadBlog::buildOptionsPage()
{
    cxtsPublishOptiions = new QWidget();
    cxtsPublishOptiions->setObjectName(QStringLiteral("cxtsPublishOptiions"));
    auto* layout = new QVBoxLayout(cxtsPublishOptiions);

    cbDraft = new QCheckBox(tr("Publish as draft so that it would not be visible to my visitors "), cxtsPublishOptiions);
    cbDraft->setObjectName(QStringLiteral("cbDraft"));
    connect(cbDraft, &QCheckBox::stateChanged, this, &TfrmPvJWizardUploadBlog::cbDraftChanged);
    layout->addWidget(cbDraft);

    // 7. The primary-blog selector: a button that drops down the second tree.
    auto* primaryRow = new QHBoxLayout();
    lblPrimaryBlog = new QLabel(cxtsPublishOptiions);
    cxpePrimaryBlog = new QPushButton(tr("(Select Blog)"), cxtsPublishOptiions);
    cxpePrimaryBlog->setObjectName(QStringLiteral("cxpePrimaryBlog"));
    cxpePrimaryBlog->setFixedWidth(230);
    cxpePrimaryBlog->setStyleSheet(QStringLiteral("text-align: left; padding-left: 4px;"));
    lblPrimaryBlog->setBuddy(cxpePrimaryBlog);
    primaryRow->addWidget(lblPrimaryBlog);
    primaryRow->addWidget(cxpePrimaryBlog);
    primaryRow->addStretch(1);
    layout->addLayout(primaryRow);

    // The popup flag makes this a window of its own that closes on a click outside it, while the
    // wizard as parent still owns and deletes it together with the tree inside.
    pnlPrimaryBlogPopup = new QFrame(this, Qt::Popup);
    pnlPrimaryBlogPopup->setObjectName(QStringLiteral("pnlPrimaryBlogPopup"));
    pnlPrimaryBlogPopup->setFrameShape(QFrame::StyledPanel);
    pnlPrimaryBlogPopup->resize(230, 150);
    framPrimaryTree = new TframSelectBlogListTree(pnlPrimaryBlogPopup);
    framPrimaryTree->setObjectName(QStringLiteral("framPrimaryTree"));
    // This tree picks a single blog by a click, so it shows no check marks; the set of targets is
    // checked in framTargetTree only.
    framPrimaryTree->SetShowSelection(false);
    TPvLkSelectBlogListTreeOptions primaryOptions;
    primaryOptions.ShowHeaders = false;
    primaryOptions.ShowBorder = false;
    primaryOptions.ShowRootLines = true;
    primaryOptions.ExpandAfterRefresh = false;
    framPrimaryTree->SetDisplayOptions(primaryOptions);
    // Capturing this is sound because the tree belongs to the popup and the popup to the wizard,
    // so the handler can't outlive the object it calls.
    framPrimaryTree->OnNodeClick = [this](const TPvLkFocusedBlogList& node) { PrimaryTreeClick(node); };
    auto* popupLayout = new QVBoxLayout(pnlPrimaryBlogPopup);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->addWidget(framPrimaryTree);
    connect(cxpePrimaryBlog, &QPushButton::clicked, this, &TfrmPvJWizardUploadBlog::showPrimaryPopup);

    auto* hintRow = new QHBoxLayout();
    imgTips = new QLabel(cxtsPublishOptiions);
    imgTips->setFixedSize(16, 16);
    lblPrimaryHint = new QLabel(cxtsPublishOptiions);
    lblPrimaryHint->setWordWrap(true);
    hintRow->addWidget(imgTips, 0, Qt::AlignTop);
    hintRow->addWidget(lblPrimaryHint, 1);
    layout->addLayout(hintRow);

    pnlSignature = new QFrame(cxtsPublishOptiions);
    pnlSignature->setObjectName(QStringLiteral("pnlSignature"));
    pnlSignature->setFrameShape(QFrame::StyledPanel);
    auto* signatureLayout = new QVBoxLayout(pnlSignature);
    lblEvangelist = new QLabel(tr("I am a Larkspan Evangelist"), pnlSignature);
    signatureLayout->addWidget(lblEvangelist);
    auto* signatureRow = new QHBoxLayout();
    lblSignature = new QLabel(tr("Signature:"), pnlSignature);
    cxcbSignature = new QComboBox(pnlSignature);
    cxcbSignature->setObjectName(QStringLiteral("cxcbSignature"));
    lblSignature->setBuddy(cxcbSignature);
    cxcbIconSize = new QComboBox(pnlSignature);
    cxcbIconSize->setObjectName(QStringLiteral("cxcbIconSize"));
    cxcbIconSize->addItems({tr("Small"), tr("Medium"), tr("Large")});
    signatureRow->addWidget(lblSignature);
    signatureRow->addWidget(cxcbSignature, 1);
    signatureRow->addWidget(cxcbIconSize);
    signatureLayout->addLayout(signatureRow);
    layout->addWidget(pnlSignature);

    auto* optionsRow = new QHBoxLayout();
    btnPublishOptions = new QPushButton(tr("Publish &Options..."), cxtsPublishOptiions);
    btnPublishOptions->setObjectName(QStringLiteral("btnPublishOptions"));
    optionsRow->addWidget(btnPublishOptions);
    optionsRow->addStretch(1);
    layout->addLayout(optionsRow);
    layout->addStretch(1);
    // Asked once, while the wizard is being built. A page registered later leaves the button
    // disabled in this wizard and takes effect in the next one constructed.
    if (optionPageRegistered(kPublishOptionsPageId)) {
        connect(btnPublishOptions, &QPushButton::clicked, this, [this] { showOptionsDialog(this, kPublishOptionsPageId, 0); });
    } else {
        btnPublishOptions->setEnabled(false);
        btnPublishOptions->setToolTip(tr("No page of publishing options is installed in this program."));
    }

    // Each call puts its second widget right after its first, so the calls form a chain and have
    // to stay in this order. A new control in the row needs its own link between its neighbours.
    setTabOrder(cbDraft, cxpePrimaryBlog);
    setTabOrder(cxpePrimaryBlog, cxcbSignature);
    setTabOrder(cxcbSignature, cxcbIconSize);
    setTabOrder(cxcbIconSize, btnPublishOptions);
    AddPage(cxtsPublishOptiions);
}

void TfrmPvJWizardUploadBlog::buildSchedulePage()
{
    cxtsSchedulePost = new QWidget();
    cxtsSchedulePost->setObjectName(QStringLiteral("cxtsSchedulePost"));
    auto* layout = new QVBoxLayout(cxtsSchedulePost);
    auto* timeGroup = new QGroupBox(tr("Time To Publish"), cxtsSchedulePost);
    auto* timeLayout = new QHBoxLayout(timeGroup);
    imgSchedule = new QLabel(timeGroup);
    imgSchedule->setFixedSize(16, 16);
    cbScheduleTime = new QCheckBox(tr("Schedule time to publish"), timeGroup);
    timeLayout->addWidget(imgSchedule);
    timeLayout->addWidget(cbScheduleTime, 1);
    layout->addWidget(timeGroup);
    lblScheduleTip = new QLabel(cxtsSchedulePost);
    lblScheduleTip->setWordWrap(true);
    layout->addWidget(lblScheduleTip);

    gbPostInterval = new QGroupBox(tr("Post Interval"), cxtsSchedulePost);
    gbPostInterval->setObjectName(QStringLiteral("gbPostInterval"));
    auto* intervalLayout = new QHBoxLayout(gbPostInterval);
    cbSetInterval = new QCheckBox(tr("Set interval for subsequent post"), gbPostInterval);
    cbSetInterval->setObjectName(QStringLiteral("cbSetInterval"));
    lblInterval = new QLabel(tr("Interval:"), gbPostInterval);
    cxsedIntervalInMin = new QSpinBox(gbPostInterval);
    cxsedIntervalInMin->setObjectName(QStringLiteral("cxsedIntervalInMin"));
    // The range is in minutes, from one minute to a full day (24 x 60 = 1440). Zero can't be
    // entered, which leaves 0 free for Execute to report that no interval is set.
    cxsedIntervalInMin->setRange(1, 1440);
    cxsedIntervalInMin->setValue(5);
    // The filter goes on the spin box and on the line edit inside it, because a key press may be
    // delivered to either; eventFilter recognises the second by its parent.
    cxsedIntervalInMin->installEventFilter(this);
    if (auto* edit = cxsedIntervalInMin->findChild<QLineEdit*>())
        edit->installEventFilter(this);
    lblMinutes = new QLabel(tr("minutes"), gbPostInterval);
    intervalLayout->addWidget(cbSetInterval);
    intervalLayout->addWidget(lblInterval);
    intervalLayout->addWidget(cxsedIntervalInMin);
    intervalLayout->addWidget(lblMinutes);
    layout->addWidget(gbPostInterval);
    layout->addStretch(1);
    connect(cbSetInterval, &QCheckBox::toggled, this, &TfrmPvJWizardUploadBlog::cbSetIntervalChanged);
    // The box starts unchecked and has sent no signal yet, so this call is what gives the interval
    // controls their disabled look at the start.
    cbSetIntervalChanged();
    AddPage(cxtsSchedulePost);
}

void TfrmPvJWizardUploadBlog::cbSetIntervalChanged()
{
    const bool on = cbSetInterval->isChecked();
    // The casts give the list one element type; three different widget classes in the braces would
    // not compile.
    for (QWidget* w : {static_cast<QWidget*>(lblInterval), static_cast<QWidget*>(cxsedIntervalInMin),
                       static_cast<QWidget*>(lblMinutes)})
        w->setEnabled(on);
}

// Swallows key presses that would type something other than a digit into the interval. The letter
// e or a minus sign has printable text and is stopped by returning true, while 7 passes. Backspace
// yields a control character and the arrow keys yield no text, so neither counts as printable and
// both go on to the base class.
bool TfrmPvJWizardUploadBlog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress
        && (watched == cxsedIntervalInMin || watched->parent() == cxsedIntervalInMin)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool printable = !text.isEmpty() && text.at(0).isPrint();
        // Only digits and backspace may be typed; moving and editing keys stay.
        if (printable && !(text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')))
            return true;
    }
    return TfrmPvQjWizard::eventFilter(watched, event);
}

// The arguments are input and output. On Cancel it returns false before the first write, so the
// caller's record stays as it was passed in.
bool TfrmPvJWizardUploadBlog::Execute(TPvJPublishWizardArgs& args)
{
    m_mediaFlag = args.MediaFlag;
    m_count = args.Count;
    m_browseFlag = args.BrowseFlag;

    m_presetIds.clear();
    // The selection is given by id and name only. Upload target and schedule time are not taken
    // from the arguments; BuildTargets later reads them from what the tree returns.
    TPvLkSelectedBlogListInfoArray preset;
    for (const TPvJPublishTargetInfoRec& target : args.Targets) {
        m_presetIds.append(target.TargetId);
        TPvLkSelectedBlogListInfoRec list;
        list.Id = target.TargetId;
        list.Name = target.TargetName;
        preset.push_back(list);
    }
    framTargetTree->SetSelection(preset);

    m_givenPrimaryBlogId = args.PrimaryBlog.BlogListId;
    // This comes before the draft box is set, because SetPrimaryBlog stores nothing while that box
    // is checked. In the other order, an entry passed in as a draft would lose its given primary
    // blog.
    if (m_givenPrimaryBlogId > 0)
        SetPrimaryBlog(m_givenPrimaryBlogId, framPrimaryTree->GetBlogListName(m_givenPrimaryBlogId));

    {
        // Signals are held back while the box takes its three-way state, so cbDraftChanged doesn't
        // run halfway; the selector is updated once below instead. DraftMode 0 shows as checked, 1
        // as unchecked and other values as partially checked, and the switch after the wizard maps
        // them back.
        const QSignalBlocker block(cbDraft);
        cbDraft->setTristate(args.DraftMode == 2);
        cbDraft->setCheckState(args.DraftMode == 0 ? Qt::Checked : args.DraftMode == 1 ? Qt::Unchecked : Qt::PartiallyChecked);
    }
    updatePrimarySelector();

    // An interval lies between posts, so the group shows only when more than one entry is to be
    // published.
    gbPostInterval->setVisible(m_count > 1);

    if (!TfrmPvQjWizard::Execute())
        return false;

    args.Targets = m_targets;
    args.BlogListInfos = m_blogListInfos;
    // Zero stands for no interval; the number in the spin box counts only while its check box is
    // on.
    args.IntervalMinutes = cbSetInterval->isChecked() ? cxsedIntervalInMin->value() : 0;
    switch (cbDraft->checkState()) {
    case Qt::Checked:
        args.DraftMode = 0;
        break;
    case Qt::Unchecked:
        args.DraftMode = 1;
        break;
    default:
        args.DraftMode = 2;
        break;
    }
    args.PrimaryBlog.BlogListId = m_primaryBlogId;
    // The index is the primary blog's position among the targets. With targets 7 and 9 and primary
    // 9 it becomes 1; it stays -1 when the primary blog is not one of the targets.
    args.PrimaryBlog.Index = -1;
    for (int i = 0; i < m_targets.size(); ++i) {
        if (m_targets[i].TargetId == m_primaryBlogId) {
            args.PrimaryBlog.Index = i;
            break;
        }
    }
    args.BrowseFlag = m_browseFlag;
    args.Signature = GetChosenSignature();
    return true;
}

// Used for the first page and again for Back. The tree's display settings and view kind are set
// before RefreshTree so that the reload already uses them, and the page is shown last, with its
// content in place.
void TfrmPvJWizardUploadBlog::ShowTargetPage()
{
    m_blogListInfos.clear();
    TPvQjPageInfoRec info;
    info.PageIndex = kTargetPage;
    info.Title = tr("Select Web Jotara");
    info.Description = tr("Select the web jotara to which you want to share your entry");
    info.BackButton = {false, 0, tr("&Back"), true};
    info.NextButton = {true, 0, tr("&Share"), true};
    info.CancelButton = {true, 2, QString(), true};
    framTargetTree->SetShowSelection(true);
    framTargetTree->SetShowSchedule(false);
    framTargetTree->SetShowAssignTarget(false);
    framTargetTree->SetViewKind(7);
    framTargetTree->RefreshTree();
    framPrimaryTree->SetViewKind(7);
    ShowPage(info);
}

void TfrmPvJWizardUploadBlog::ShowOptionsPage()
{
    // Runs before the page appears so that the selector matches the blogs just checked. It does so
    // on each entry, so going back and forward again makes the first checked blog primary once
    // more.
    RefreshPrimaryBlog();
    TPvQjPageInfoRec info;
    info.PageIndex = kOptionsPage;
    info.Title = tr("Post Options");
    info.Description = tr("Specify additional options to apply to your outgoing post");
    info.BackButton = {true, 0, tr("&Back"), true};
    info.NextButton = {true, 0, tr("&Share"), true};
    info.CancelButton = {true, 2, QString(), true};
    ShowPage(info);
}

void TfrmPvJWizardUploadBlog::showEvent(QShowEvent* e)
{
    // The base class handles the event first and the focus is set afterwards, so this choice wins.
    // With blogs already checked the focus goes to Next and Enter can accept them; otherwise it
    // goes to the tree.
    TfrmPvQjWizard::showEvent(e);
    if (!IsActivePage(kTargetPage))
        return;
    if (framTargetTree->HasSelection())
        btnNext->setFocus();
    else
        framTargetTree->FocusTree();
}

void TfrmPvJWizardUploadBlog::acNextExecute()
{
    // Next is one action for the whole wizard, so the active page decides what it does; on pages
    // not named here it has no effect.
    if (IsActivePage(kTargetPage))
        nextFromTargetPage();
    else if (IsActivePage(kOptionsPage))
        nextFromOptionsPage();
}

void TfrmPvJWizardUploadBlog::acBackExecute()
{
    if (IsActivePage(kOptionsPage))
        ShowTargetPage();
}

// Returns true only when a default album exists afterwards. The answer No returns false, and the
// caller then stays on the target page with the checks untouched.
bool TfrmPvJWizardUploadBlog::askForUploadStorage()
{
    const QString text =
        tr("The entry(s) that you are about to publish contain some photos that need to be uploaded too, but you have not "
           "yet set up a default picture upload storage. Do you want to set up a default picture upload storage now?")
        + QStringLiteral("\n\n") + tr("Click \"Yes\" to set up a default picture upload storage.") + QStringLiteral("\n")
        + tr("Click \"No\" to cancel publishing blogs.");
    if (AskYesNo(text, this) != kMrYes)
        return false;
    showOptionsDialog(this, kPictureUploadPageId, 1);
    // The album is read again because the user may close the dialog without choosing one, or no
    // dialog may have opened at all. An id of 0 counts as no album.
    TPvLkSelectedAlbumRec target;
    if (dmPhotoAlbum)
        dmPhotoAlbum->GetDefaultUploadAlbum(target);
    return target.Id != 0;
}

void TfrmPvJWizardUploadBlog::nextFromTargetPage()
{
    if (!framTargetTree->HasSelection()) {
        ShowInfoMessage(tr(kNoBlogChecked), this);
        return;
    }
    // The order of the tests matters: the question comes last, so it is asked only if the entries
    // have media, there is no default album and at least one checked blog lacks its own upload
    // target. One such blog among several is enough to ask.
    if (m_mediaFlag != 0 && !hasDefaultUploadTarget() && !framTargetTree->AllSelectedHaveUploadTarget()
        && !askForUploadStorage())
        return;
    BuildTargets();
    ShowOptionsPage();
}

void TfrmPvJWizardUploadBlog::nextFromOptionsPage()
{
    // The signature choice is saved before the browser question, so it is kept even if the user
    // cancels there and stays on the page.
    m_signatures->SaveIconSize(cxcbIconSize->currentIndex());
    m_signatures->SaveSignatureChoice(SignatureTableIndex());

    // One window opens per blog and entry: 3 blogs with 4 entries make 12 and bring up the
    // question, while 5 blogs with 2 entries make exactly 10 and don't.
    const int windows = framTargetTree->GetSelectedCount() * m_count;
    if (m_browseFlag != 0 && windows > 10) {
        const QString text =
            tr("Jotara will launch %1 web browser windows to show the published posts upon success. Are you sure that you "
               "want so many web browser windows to be opened?")
                .arg(windows)
            + QStringLiteral("\n\n") + tr("Click \"Yes\" if you want Jotara to launch the browser windows upon success.")
            + QStringLiteral("\n") + tr("Click \"No\" if you don't want Jotara to launch the browser windows.")
            + QStringLiteral("\n") + tr("Click \"Cancel\" to cancel this action.");
        // Yes and No both go on to publish and differ only in the flag handed back by Execute. Any
        // other answer returns with the flag unchanged, so the next press of Next asks again.
        const int answer = AskYesNoCancel(text, 1, this);
        if (answer == kMrYes)
            m_browseFlag = 1;
        else if (answer == kMrNo)
            m_browseFlag = 0;
        else
            return;
    }
    BuildTargets();
    CloseWithOk();
}

// Makes the first checked blog the primary one. With nothing checked it sets m_noPrimaryBlog,
// which updatePrimarySelector turns into a disabled button.
void TfrmPvJWizardUploadBlog::RefreshPrimaryBlog()
{
    framPrimaryTree->SetViewKind(12);
    TPvLkSelectedBlogListInfoArray checked;
    framTargetTree->GetSelectedBlogLists(checked);
    if (!checked.empty()) {
        m_noPrimaryBlog = false;
        SetPrimaryBlog(checked.front().Id, checked.front().Name);
    } else {
        m_noPrimaryBlog = true;
        updatePrimarySelector();
    }
}

void TfrmPvJWizardUploadBlog::SetPrimaryBlog(int Id, const QString& Name)
{
    // While the entry is a draft the earlier primary blog is kept, so that it can return when the
    // box is unchecked. A partially checked box doesn't count as a draft here.
    if (cbDraft->checkState() != Qt::Checked) {
        m_primaryBlogId = Id;
        m_primaryBlogName = Name;
        pv::setWidgetTag(cxpePrimaryBlog, Id);
    }
    updatePrimarySelector();
}

// Derives text and enabled state from the draft box, m_noPrimaryBlog and the stored blog, in that
// order of precedence: a draft shows its own text even when no blog is checked. Code that changes
// one of the three has to call this afterwards.
void TfrmPvJWizardUploadBlog::updatePrimarySelector()
{
    if (cbDraft->checkState() == Qt::Checked) {
        cxpePrimaryBlog->setText(tr("(Publish as Draft)"));
        cxpePrimaryBlog->setEnabled(false);
    } else if (m_noPrimaryBlog) {
        cxpePrimaryBlog->setText(tr("(No Primary Blog)"));
        cxpePrimaryBlog->setEnabled(false);
    } else {
        // Unchecking the box brings back the blog the selector had.
        cxpePrimaryBlog->setText(m_primaryBlogId > 0 ? m_primaryBlogName : tr("(Select Blog)"));
        cxpePrimaryBlog->setEnabled(true);
    }
}

void TfrmPvJWizardUploadBlog::cbDraftChanged()
{
    updatePrimarySelector();
}

void TfrmPvJWizardUploadBlog::showPrimaryPopup()
{
    if (m_primaryBlogId > 0)
        framPrimaryTree->LocateBlogList(m_primaryBlogId);
    // The button's lower left corner is converted to screen coordinates, because a popup window is
    // placed on the screen and not inside the page.
    pnlPrimaryBlogPopup->move(cxpePrimaryBlog->mapToGlobal(QPoint(0, cxpePrimaryBlog->height())));
    pnlPrimaryBlogPopup->show();
}

void TfrmPvJWizardUploadBlog::PrimaryTreeClick(const TPvLkFocusedBlogList& Focused)
{
    const int kind = Focused.ListType;
    // Only nodes of kinds 10 to 13 and 15 can be primary. A click on another kind, 14 for
    // instance, changes nothing and leaves the popup open for a further choice.
    if ((kind >= 10 && kind <= 13) || kind == 15) {
        SetPrimaryBlog(Focused.Id, Focused.Name);
        pnlPrimaryBlogPopup->hide();
    }
}

void TfrmPvJWizardUploadBlog::BuildTargets()
{
    // Clearing first lets this run at both Next steps without listing a blog twice.
    m_targets.clear();
    TPvLkSelectedBlogListInfoArray checked;
    framTargetTree->GetSelectedBlogLists(checked);
    for (const TPvLkSelectedBlogListInfoRec& list : checked) {
        TPvJPublishTargetInfoRec target;
        target.TargetId = list.Id;
        target.TargetName = list.Name;
        target.IsMicroBlog = 0;
        target.ScheduleTime = list.ScheduleTime;
        target.UseForPing = 0;
        // The album is the checked blog's own upload target, copied as it stands; the default
        // album is not filled in here for a blog without one.
        target.SelectedAlbum.Id = list.UploadTargetId;
        target.SelectedAlbum.Name = list.UploadTargetName;
        target.SelectedAlbum.Type = list.UploadTargetType;
        m_targets.append(target);
    }
}

// Gives the table index stored in the current row, or -1 when no row is selected. The row is
// tested first because the data of a missing row would convert to 0, which is a valid index.
int TfrmPvJWizardUploadBlog::SignatureTableIndex() const
{
    return cxcbSignature->currentIndex() < 0 ? -1 : cxcbSignature->currentData().toInt();
}

TPvJBlogSignatureRec TfrmPvJWizardUploadBlog::GetChosenSignature() const
{
    const int index = SignatureTableIndex();
    if (index < 0)
        return {};
    TPvJBlogSignatureRec rec = m_signatures->GetSignature(index);
    // The size is the row of the size list, 0 for Small to 2 for Large, and replaces the one in
    // the table's record. The change is made to the local record that is returned.
    rec.Size = std::uint8_t(cxcbIconSize->currentIndex());
    return rec;
}

void TfrmPvJWizardUploadBlog::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    // The base class applies the theme first, so that the page colours set afterwards are not
    // overwritten by it.
    TfrmPvQjWizard::ApplyTheme(ThemeInfo);
    ApplyPageColors(ThemeInfo);
}
