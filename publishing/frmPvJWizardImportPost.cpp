/*
 * Drives a wizard that backs up posts, pages and comments of chosen blogs through the task hub and
 * shows the outcome. PrepareBlogPage opens it on the blog page; acNextExecute and acBackExecute
 * then move between pages by the index of the active one. startBackup turns the option controls
 * into a request, sets m_running and hands the request to dmQeTaskManager. The hub reports back
 * through callbacks that subscribeHub installs, and runEvent brings each onto the wizard's thread
 * and drops it once the wizard is closed or no backup is running. DoImportComplete ends the run
 * and opens the result page, whose two grids show models owned by m_module.
 */
#include "publishing/frmPvJWizardImportPost.h"

#include "article_library/PvQjArticleViewControllers.h"
#include "article_library/dmArticle.h"
#include "core/dmImages.h"
#include "core/db/PvJPublishRequest.h"
#include "core/ui/PvJLibDlg.h"
#include "publishing/dmImportPostWizard.h"
#include "publishing/framSelectBlogListTree.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMovie>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QToolButton>

namespace frmPvJWizardImportPostLocal {

// CorrectedNumber clamps every "Only last" field to this range. The lower bound is 1 because
// taking nothing is expressed by the Skip radio buttons, not by a count of zero.
constexpr int kIpMinNumber = 1;
constexpr int kIpMaxNumber = 99999;
constexpr int kIpFirstNumber = 10;
// Where the progress page's main text stands, and where it moves while a cancel is under way.
constexpr int kIpMainTextTop = 219;
// The same top that placeProgress gives lblBlogText, so the two would overlap if both were
// visible; cancelBackup hides the blog label before it moves the main text here.
constexpr int kIpMainTextTopCancelling = 137;

// The parent matters beyond ownership: Qt makes radio buttons exclusive among siblings, so each
// group box has to be the parent of its own set.
QRadioButton* ipRadio(const QString& text, const char* name, QWidget* parent)
{
    auto* rb = new QRadioButton(text, parent);
    rb->setObjectName(QString::fromLatin1(name));
    return rb;
}

// Maps a Skip/All/Only last group to 0, 1 or 2. The third button is not looked at: 2 is the answer
// whenever neither of the others is checked, so a group must have a default choice before it is
// read.
std::uint8_t ipChoiceOf(const QRadioButton* skip, const QRadioButton* all)
{
    return skip->isChecked() ? 0 : all->isChecked() ? 1 : 2;
}

} // namespace frmPvJWizardImportPostLocal

using namespace frmPvJWizardImportPostLocal;

// buildPages has to run before setMainText, which writes to a label made there, and before
// subscribeHub, whose handlers touch the progress widgets.
TfrmPvJWizardImportPost::TfrmPvJWizardImportPost(QWidget* parent)
    : TfrmPvQjWizard(parent)
    , m_module(std::make_unique<TdmImportPostWizard>())
{
    setObjectName(QStringLiteral("frmPvJWizardImportPost"));
    setWindowTitle(tr("Post Backup"));
    // dmImages can be null or hold fewer than ten large images; the style's own save icon then
    // takes the place at the same 32 pixel size.
    if (dmImages && dmImages->cximgl32x32.isValidIndex(9))
        dmImages->AssignImage32(9, imgNewPost);
    else
        imgNewPost->setPixmap(style()->standardIcon(QStyle::SP_DialogSaveButton, nullptr, this).pixmap(32, 32));
    resize(600, 500);
    buildPages();

    connect(acNext, &QAction::triggered, this, &TfrmPvJWizardImportPost::acNextExecute);
    connect(acBack, &QAction::triggered, this, &TfrmPvJWizardImportPost::acBackExecute);
    connect(acCancel, &QAction::triggered, this, &TfrmPvJWizardImportPost::acCancelExecute);
    // However the wizard ends, the hub's events stop reaching it.
    connect(this, &QDialog::finished, this, [this] {
        // Set before unsubscribing, so that events already queued are dropped by runEvent and a
        // later subscribeHub call does nothing.
        m_closed = true;
        unsubscribeHub();
    });
    setMainText(tr("Preparing..."));
    subscribeHub();
    InitThemeClient();
}

// Repeats the work of the finished handler for a wizard that is destroyed without ever finishing,
// for example after PrepareBlogPage alone. A second unsubscribeHub is harmless because
// m_subscribed is already false.
TfrmPvJWizardImportPost::~TfrmPvJWizardImportPost()
{
    m_closed = true;
    unsubscribeHub();
    // m_module is a member and goes before the base class deletes the child widgets, so the grids
    // are detached from its models while both still exist.
    grdStatistics->setModel(nullptr);
    grdFailed->setModel(nullptr);
}

// Pages are addressed by index later on, in ShowPage and Page(pgProgress), so the blocks must keep
// adding them in the numbered order. Page 0 is the ready-made cxtsMain; the others are new widgets
// passed to AddPage.
void TfrmPvJWizardImportPost::buildPages()
{
    // 0: the mode.
    {
        QWidget* page = cxtsMain;
        page->setObjectName(QStringLiteral("cxtsMode"));
        auto* l = new QVBoxLayout(page);
        rbBackupOnly = ipRadio(tr("Backup Only"), "rbBackupOnly", page);
        rbBackupAndRepublish = ipRadio(tr("Backup and Republish"), "rbBackupAndRepublish", page);
        rbBackupOnly->setChecked(true);
        l->addWidget(rbBackupOnly);
        l->addWidget(rbBackupAndRepublish);
        l->addStretch(1);
    }
    // 1: the blogs.
    {
        auto* page = new QWidget();
        page->setObjectName(QStringLiteral("cxtsBlogs"));
        AddPage(page);
        auto* l = new QVBoxLayout(page);
        framBlogTree = new TframSelectBlogListTree(page);
        framBlogTree->setObjectName(QStringLiteral("framBlogTree"));
        TPvLkSelectBlogListTreeOptions options;
        options.ShowHeaders = true;
        options.ShowBorder = true;
        options.ShowRootLines = true;
        options.ToggleOnClick = true;
        options.AutoSelectSingle = true;
        options.FocusFirstChildOnClick = false;
        options.ExpandAfterRefresh = false;
        framBlogTree->SetDisplayOptions(options);
        framBlogTree->SetShowSelection(true);
        framBlogTree->SetViewKind(7);
        l->addWidget(framBlogTree, 1);
        btnAction = new QToolButton(page);
        btnAction->setObjectName(QStringLiteral("btnAction"));
        btnAction->setText(tr("&Action"));
        btnAction->setPopupMode(QToolButton::InstantPopup);
        pmAction = new QMenu(btnAction);
        acSelectAll = pmAction->addAction(tr("&Select All"));
        acUnselectAll = pmAction->addAction(tr("&Unselect All"));
        pmAction->addSeparator();
        acNewBlogAccount = pmAction->addAction(tr("&New Blog Account..."));
        acSelectAll->setObjectName(QStringLiteral("acSelectAll"));
        acUnselectAll->setObjectName(QStringLiteral("acUnselectAll"));
        acNewBlogAccount->setObjectName(QStringLiteral("acNewBlogAccount"));
        btnAction->setMenu(pmAction);
        connect(acSelectAll, &QAction::triggered, this, [this] { framBlogTree->CheckAll(0); });
        connect(acUnselectAll, &QAction::triggered, this, [this] { framBlogTree->UncheckAll(0); });
        connect(acNewBlogAccount, &QAction::triggered, this, [this] { newBlogAccount(); });
        auto* row = new QHBoxLayout();
        row->addWidget(btnAction);
        row->addStretch(1);
        l->addLayout(row);
    }
    // 2: the progress, placed by hand: the main text moves up while a cancel is under way.
    {
        auto* page = new QWidget();
        page->setObjectName(QStringLiteral("cxtsProgress"));
        AddPage(page);
        imgProgress = new QLabel(page);
        imgProgress->setObjectName(QStringLiteral("imgProgress"));
        imgProgress->setAlignment(Qt::AlignCenter);
        aniProgress = new QMovie(this);
        imgProgress->setMovie(aniProgress);
        lblBlogText = new QLabel(page);
        lblBlogText->setObjectName(QStringLiteral("lblBlogText"));
        pbBlog = new QProgressBar(page);
        pbBlog->setObjectName(QStringLiteral("pbBlog"));
        pbBlog->setTextVisible(false);
        lblMainText = new QLabel(page);
        lblMainText->setObjectName(QStringLiteral("lblMainText"));
        pbItem = new QProgressBar(page);
        pbItem->setObjectName(QStringLiteral("pbItem"));
        pbItem->setTextVisible(false);
        // The blog label shows names that come from the blogs. Plain text format keeps a name with
        // markup characters in it from being drawn as rich text.
        for (QLabel* label : {lblBlogText, lblMainText})
            label->setTextFormat(Qt::PlainText);
        // The page has no layout, so its Resize events are caught in eventFilter, which calls
        // placeProgress to fit the widgets to the new width.
        page->installEventFilter(this);
    }
    // 3: the result.
    {
        auto* page = new QWidget();
        page->setObjectName(QStringLiteral("cxtsResult"));
        AddPage(page);
        auto* l = new QVBoxLayout(page);
        pcResult = new QTabWidget(page);
        pcResult->setObjectName(QStringLiteral("pcResult"));
        auto grid = [this](const char* name, QAbstractItemModel* model) {
            auto* g = new QTableView();
            g->setObjectName(QString::fromLatin1(name));
            g->setSelectionBehavior(QAbstractItemView::SelectRows);
            g->setSelectionMode(QAbstractItemView::SingleSelection);
            g->setEditTriggers(QAbstractItemView::NoEditTriggers);
            g->verticalHeader()->hide();
            g->setModel(model);
            return g;
        };
        grdStatistics = grid("grdStatistics", m_module->ResultModel());
        grdStatistics->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Must follow the call for all sections, which would otherwise overwrite it. It also needs
        // section 1 to exist, so the model has to be attached first, as the grid lambda does.
        grdStatistics->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        grdFailed = grid("grdFailed", m_module->FailedModel());
        grdFailed->setColumnHidden(2, true);
        grdFailed->horizontalHeader()->setStretchLastSection(true);
        grdFailed->setWordWrap(true);
        pcResult->addTab(grdStatistics, tr("Statistics"));
        pcResult->addTab(grdFailed, tr("Failed Result"));
        l->addWidget(pcResult);
    }
    // 4: the options.
    {
        auto* page = new QWidget();
        page->setObjectName(QStringLiteral("cxtsOptions"));
        AddPage(page);
        auto* l = new QGridLayout(page);
        // Builds one "Only last" row and hands its three widgets back through the reference
        // parameters, so the members are set as soon as the row exists. The caller names the radio
        // button afterwards.
        auto numberRow = [this](QGroupBox* box, QGridLayout* g, int row, QRadioButton*& last, QLineEdit*& edit, QLabel*& label,
                                const QString& unit, const char* editName) {
            last = ipRadio(tr("Only last:"), "", box);
            edit = new QLineEdit(QString::number(kIpFirstNumber), box);
            edit->setObjectName(QString::fromLatin1(editName));
            edit->setMaximumWidth(70);
            // The pattern accepts an empty field on purpose of the correction step: Qt emits
            // editingFinished only for acceptable text, so a cleared field still reaches
            // CorrectedNumber and becomes 1.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
            edit->installEventFilter(this);
            label = new QLabel(unit, box);
            g->addWidget(last, row, 0);
            g->addWidget(edit, row, 1);
            g->addWidget(label, row, 2);
            QLineEdit* e = edit;
            connect(edit, &QLineEdit::editingFinished, this, [e] { CorrectedNumber(e); });
            connect(last, &QRadioButton::toggled, this, [this] { updateNumberFields(); });
        };
        gbPostOptions = new QGroupBox(tr("Post Options"), page);
        {
            auto* g = new QGridLayout(gbPostOptions);
            rbPostAll = ipRadio(tr("All"), "rbPostAll", gbPostOptions);
            g->addWidget(rbPostAll, 0, 0, 1, 3);
            numberRow(gbPostOptions, g, 1, rbPostLast, edtPostCount, lblPostCount, tr("posts"), "edtPostCount");
            rbPostLast->setObjectName(QStringLiteral("rbPostLast"));
            rbPostSkip = ipRadio(tr("Skip"), "rbPostSkip", gbPostOptions);
            g->addWidget(rbPostSkip, 2, 0, 1, 3);
            g->setColumnStretch(3, 1);
            rbPostAll->setChecked(true);
        }
        gbRepeatedOptions = new QGroupBox(tr("Repeated Entry Options"), page);
        {
            auto* g = new QVBoxLayout(gbRepeatedOptions);
            rbRepeatedSkip = ipRadio(tr("Skip"), "rbRepeatedSkip", gbRepeatedOptions);
            rbRepeatedOverwrite = ipRadio(tr("Overwrite"), "rbRepeatedOverwrite", gbRepeatedOptions);
            g->addWidget(rbRepeatedSkip);
            g->addWidget(rbRepeatedOverwrite);
            g->addStretch(1);
            rbRepeatedSkip->setChecked(true);
        }
        gbCommentOptions = new QGroupBox(tr("Comment Options (supports WordPress and Blogger only)"), page);
        {
            auto* g = new QGridLayout(gbCommentOptions);
            rbCommentSkip = ipRadio(tr("Skip"), "rbCommentSkip", gbCommentOptions);
            g->addWidget(rbCommentSkip, 0, 0, 1, 3);
            rbCommentAll = ipRadio(tr("All"), "rbCommentAll", gbCommentOptions);
            g->addWidget(rbCommentAll, 1, 0, 1, 3);
            numberRow(gbCommentOptions, g, 2, rbCommentLast, edtCommentCount, lblCommentCount, tr("comments"), "edtCommentCount");
            rbCommentLast->setObjectName(QStringLiteral("rbCommentLast"));
            g->setColumnStretch(3, 1);
            rbCommentAll->setChecked(true);
        }
        gbPageOptions = new QGroupBox(tr("Page Options (supports WordPress only)"), page);
        {
            auto* g = new QGridLayout(gbPageOptions);
            rbPageSkip = ipRadio(tr("Skip"), "rbPageSkip", gbPageOptions);
            g->addWidget(rbPageSkip, 0, 0, 1, 3);
            rbPageAll = ipRadio(tr(" All"), "rbPageAll", gbPageOptions);
            g->addWidget(rbPageAll, 1, 0, 1, 3);
            numberRow(gbPageOptions, g, 2, rbPageLast, edtPageCount, lblPageCount, tr("pages"), "edtPageCount");
            rbPageLast->setObjectName(QStringLiteral("rbPageLast"));
            g->setColumnStretch(3, 1);
            rbPageAll->setChecked(true);
        }
        // Pictures are not downloaded: the group stays hidden and is not read.
        gbPictureOptions = new QGroupBox(tr("Picture Options"), page);
        gbPictureOptions->setObjectName(QStringLiteral("gbPictureOptions"));
        gbPictureOptions->setVisible(false);
        l->addWidget(gbPostOptions, 0, 0);
        l->addWidget(gbRepeatedOptions, 0, 1);
        l->addWidget(gbCommentOptions, 1, 0);
        l->addWidget(gbPageOptions, 1, 1);
        l->addWidget(gbPictureOptions, 2, 0, 1, 2);
        l->setRowStretch(3, 1);
        // Needed once by hand: checking the default buttons never toggles an "Only last" button,
        // so no signal has disabled the number fields yet.
        updateNumberFields();
    }
    // 5, 6: republishing is not offered; 7: the destination is the database.
    for (const char* name : {"cxtsRepublish", "cxtsSummary", "cxtsDestination"}) {
        auto* page = new QWidget();
        page->setObjectName(QString::fromLatin1(name));
        AddPage(page);
    }
}

int TfrmPvJWizardImportPost::ShowFromBlogPage()
{
    PrepareBlogPage();
    return ShowModal();
}

// Fills the wizard without running it modally; ShowFromBlogPage adds only the modal loop. The mode
// page is shown first and the blog page straight after it, so the blog page is the one left
// active.
void TfrmPvJWizardImportPost::PrepareBlogPage()
{
    TPvQjPageInfoRec info;
    info.PageIndex = pgMode;
    info.Title = tr("Backup Mode");
    info.Description = tr("Download your posts and optionally republish them to other accounts");
    ShowPage(info);
    BlogCount = BlogCounter = ItemCounter = RepublishCounter = 0;
    showBlogPage();
}

// Shows the page without reloading the tree, so coming back from the options page asks nothing new
// of it. The description follows the mode radio buttons at the moment of the call.
void TfrmPvJWizardImportPost::showBlogPage()
{
    TPvQjPageInfoRec info;
    info.PageIndex = pgBlogs;
    info.Title = tr("Select Web Jotara");
    info.Description = rbBackupAndRepublish->isChecked() ? tr("Determine the blogs that you would like to backup and republish")
                                                         : tr("Select the blogs that you would like to backup");
    info.BackButton = PvQjWizardButton(false, 0, tr("&Back"));
    info.NextButton = PvQjWizardButton(true, 0, tr("&Next"));
    info.CancelButton = PvQjWizardButton(true, 0, tr("&Cancel"));
    info.FocusControl = framBlogTree;
    ShowPage(info);
}

void TfrmPvJWizardImportPost::showOptionsPage()
{
    TPvQjPageInfoRec info;
    info.PageIndex = pgOptions;
    info.Title = tr("Backup Options");
    info.Description = tr("If you have no other preferences, you may accept the default settings");
    info.BackButton = PvQjWizardButton(true, 0, tr("&Back"));
    info.NextButton = PvQjWizardButton(true, 0, tr("Back&up"));
    info.CancelButton = PvQjWizardButton(true, 0, tr("&Cancel"));
    ShowPage(info);
}

void TfrmPvJWizardImportPost::showResultPage()
{
    TPvQjPageInfoRec info;
    info.PageIndex = pgResult;
    info.Title = tr("Import Result");
    info.Description = tr("Below shows the result of all downloaded blogs");
    info.BackButton = PvQjWizardButton(false, 0, tr("&Back"));
    info.NextButton = PvQjWizardButton(true, 0, tr("&Finish"));
    info.CancelButton = PvQjWizardButton(false, 0, tr("&Cancel"));
    info.FocusControl = grdStatistics;
    ShowPage(info);
    // The statistics tab was added first, so the result opens on it even when there are failed
    // items.
    pcResult->setCurrentIndex(0);
}

// One action serves all pages, so the active index decides what it does. The progress page falls
// to the default and ignores it: only DoImportComplete or a failed start leads away from there.
void TfrmPvJWizardImportPost::acNextExecute()
{
    switch (GetActivePageIndex()) {
    case pgMode: showBlogPage(); break;
    case pgBlogs: nextFromBlogs(); break;
    case pgOptions: startBackup(); break;
    case pgResult: CloseWithOk(); break;
    default: break;
    }
}

void TfrmPvJWizardImportPost::acBackExecute()
{
    switch (GetActivePageIndex()) {
    case pgBlogs: {
        TPvQjPageInfoRec info;
        info.PageIndex = pgMode;
        info.Title = tr("Backup Mode");
        info.Description = tr("Download your posts and optionally republish them to other accounts");
        info.NextButton = PvQjWizardButton(true, 0, tr("&Next"));
        info.CancelButton = PvQjWizardButton(true, 0, tr("&Cancel"));
        ShowPage(info);
        break;
    }
    case pgOptions:
    case pgDestination: showBlogPage(); break;
    default: break;
    }
}

// During a run, cancelling asks the hub to stop and keeps the wizard open; otherwise it closes the
// wizard at once. reject and closeEvent apply the same test, so the button, the Escape key and the
// window's close box behave alike.
void TfrmPvJWizardImportPost::acCancelExecute()
{
    if (GetActivePageIndex() == pgProgress && m_running) {
        cancelBackup();
        return;
    }
    CloseWithCancel();
}

void TfrmPvJWizardImportPost::reject()
{
    if (GetActivePageIndex() == pgProgress && m_running) {
        cancelBackup();
        return;
    }
    TfrmPvQjWizard::reject();
}

void TfrmPvJWizardImportPost::closeEvent(QCloseEvent* event)
{
    if (GetActivePageIndex() == pgProgress && m_running) {
        // Ignoring the event is what keeps the window open while the cancelled task winds down;
        // without it the dialog could close with the task still reporting.
        event->ignore();
        cancelBackup();
        return;
    }
    TfrmPvQjWizard::closeEvent(event);
}

// The empty tree is tested first, since it also has a selected count of zero and would otherwise
// get the advice to select a blog where there is none to select.
void TfrmPvJWizardImportPost::nextFromBlogs()
{
    if (framBlogTree->IsEmpty()) {
        ShowInfoMessage(QStringLiteral("Please create at least one blog account.\r\nYou may click on the button \"Action\", then click "
                                       "'New Blog Account...' to create a new blog account."),
                        this);
        return;
    }
    if (framBlogTree->GetSelectedCount() == 0) {
        ShowInfoMessage(tr("Please select at least one blog."), this);
        return;
    }
    showOptionsPage();
}

// Does nothing when no runner is registered. The runner reports through saved whether an account
// was stored, and only then are the lists read again.
void TfrmPvJWizardImportPost::newBlogAccount()
{
    const TPvJBlogAccountWizardRunner& run = PvJBlogAccountWizardRunner();
    if (!run)
        return;
    bool saved = false;
    run(this, 1, 0, QString(), saved);
    // The account wizard takes the hub's import events while it runs and clears them when it closes.
    subscribeHub();
    if (saved) {
        // Both sources are refreshed: the tree offers the new blog for selection, and m_module
        // supplies the name in DoImportSectionBegin when the tree has none.
        framBlogTree->RefreshData();
        m_module->LoadBlogLists();
    }
}

// Returns the field's number within 1 to 99999 and writes it back if the text differs. An empty
// field or "0" becomes 1, "007" is rewritten as 7, and "123456" becomes 99999. The clamp runs on
// the 64-bit value, so the narrowing to int cannot overflow.
int TfrmPvJWizardImportPost::CorrectedNumber(QLineEdit* edit)
{
    bool ok = false;
    qlonglong value = edit->text().toLongLong(&ok);
    if (!ok)
        value = edit->text().isEmpty() ? 0 : kIpMaxNumber; // only digits reach the field: too long for a number
    const int corrected = int(std::clamp<qlonglong>(value, kIpMinNumber, kIpMaxNumber));
    if (edit->text() != QString::number(corrected))
        edit->setText(QString::number(corrected));
    return corrected;
}

// A number field and its unit label are enabled only while the "Only last" button of their row is
// checked. Rows whose button is still null are skipped.
void TfrmPvJWizardImportPost::updateNumberFields()
{
    const std::pair<QRadioButton*, std::pair<QLineEdit*, QLabel*>> rows[] = {
        {rbPostLast, {edtPostCount, lblPostCount}},
        {rbCommentLast, {edtCommentCount, lblCommentCount}},
        {rbPageLast, {edtPageCount, lblPageCount}},
    };
    for (const auto& [last, field] : rows) {
        if (!last)
            continue;
        field.first->setEnabled(last->isChecked());
        field.second->setEnabled(last->isChecked());
    }
}

bool TfrmPvJWizardImportPost::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress
        && (watched == edtPostCount || watched == edtCommentCount || watched == edtPageCount)) {
        // Of the typed characters only digits reach the number fields; backspace and the keys
        // without a printable character (moving, Tab, Return) go on as usual.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only a single digit passes among printable text: "7" goes on, while "a", a space or a
        // multi-character text such as "12" is swallowed. Text that arrives without a key press is
        // left to the validator.
        if (!text.isEmpty() && text.at(0).isPrint() && !(text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')))
            return true;
    }
    if (event->type() == QEvent::Resize && watched == Page(pgProgress))
        placeProgress();
    return TfrmPvQjWizard::eventFilter(watched, event);
}

// Works from the current page width and m_mainTextTop, so it has to be called after either
// changes. At a width of 600 the labels and bars start at 40 and are 520 wide.
void TfrmPvJWizardImportPost::placeProgress()
{
    const int width = Page(pgProgress)->width();
    const int margin = 40;
    imgProgress->setGeometry(0, 40, width, 60);
    lblBlogText->setGeometry(margin, 137, width - 2 * margin, 22);
    pbBlog->setGeometry(margin, 163, width - 2 * margin, 16);
    lblMainText->setGeometry(margin, m_mainTextTop, width - 2 * margin, 22);
    // Uses the constant and not m_mainTextTop: the item bar keeps its place at 245 while the main
    // text moves, and it is hidden during a cancel anyway.
    pbItem->setGeometry(margin, kIpMainTextTop + 26, width - 2 * margin, 16);
}

// Reads the option controls into the request. Calling it can change what the user sees, because
// CorrectedNumber rewrites a field that is out of range.
void TfrmPvJWizardImportPost::FillRequest(TPvLkNMImportBlogInputRec& request)
{
    // Starts from an empty request, so blog lists appended by an earlier call do not pile up.
    request = {};
    request.CollectionId = TdmArticle::GetDefaultCollectionId();
    request.Options[0] = 0;
    request.Options[1] = 0;
    request.Options[2] = 1;
    request.Options[3] = rbRepeatedOverwrite->isChecked() ? 1 : 0;
    request.Options[4] = 0;
    request.SixthOption = 1;
    request.PostChoice = ipChoiceOf(rbPostSkip, rbPostAll);
    // The number is filled in whichever button is checked; the choice next to it tells whether it
    // was asked for. "Only last" with 25 gives choice 2 and number 25, while "All" gives choice 1
    // with the field's number still present.
    request.PostNumber = CorrectedNumber(edtPostCount);
    request.CommentChoice = ipChoiceOf(rbCommentSkip, rbCommentAll);
    request.CommentNumber = CorrectedNumber(edtCommentCount);
    request.PageChoice = ipChoiceOf(rbPageSkip, rbPageAll);
    request.PageNumber = CorrectedNumber(edtPageCount);
    TPvLkSelectedBlogListInfoArray lists;
    framBlogTree->GetSelectedBlogLists(lists);
    for (const TPvLkSelectedBlogListInfoRec& list : lists)
        request.BlogLists.append({list.Id, 0});
}

// repaint draws the label at once instead of waiting for the event loop, so the text is visible
// even if the caller goes on to block the thread.
void TfrmPvJWizardImportPost::setMainText(const QString& text)
{
    lblMainText->setText(text);
    lblMainText->repaint();
}

// The immediate repaint matters most for DoImportStart, which sleeps right after setting this
// text; a normal update would be painted only after the pause.
void TfrmPvJWizardImportPost::setBlogText(const QString& text)
{
    lblBlogText->setText(text);
    lblBlogText->repaint();
}

// Checks the choices, the blog list and the hub before any progress state changes, so each early
// return leaves the wizard on a usable page. After that, counters and results are reset, the
// events are claimed and the task is started, in that order, because handlers rely on the reset
// state.
void TfrmPvJWizardImportPost::startBackup()
{
    // With all three kinds skipped there is nothing to fetch. Yes closes the wizard; any other
    // answer stays on the options page so the choices can be changed.
    if (rbPostSkip->isChecked() && rbPageSkip->isChecked() && rbCommentSkip->isChecked()) {
        if (AskYesNo(tr("You have selected to skip the back up for posts, pages and comments. Do you want to abort current backup "
                        "operation?"),
                     this)
            == kMrYes)
            CloseWithCancel();
        return;
    }
    TPvLkNMImportBlogInputRec request;
    FillRequest(request);
    if (request.BlogLists.isEmpty()) {
        ShowInfoMessage(tr("Please select at least one blog."), this);
        showBlogPage();
        return;
    }
    if (!dmQeTaskManager) {
        ShowErrorMessage(tr("The blog service is not available."), this);
        return;
    }
    // The progress page as it starts.
    m_mainTextTop = kIpMainTextTop;
    for (QWidget* w : {static_cast<QWidget*>(lblBlogText), static_cast<QWidget*>(pbBlog), static_cast<QWidget*>(pbItem)})
        w->setVisible(true);
    placeProgress();
    setBlogText(tr("Retrieving blog info..."));
    pbBlog->setRange(0, 100);
    pbBlog->setValue(0);
    setMainText(tr("Preparing to backup..."));
    pbItem->setRange(0, 100);
    pbItem->setValue(0);
    TPvQjPageInfoRec info;
    info.PageIndex = pgProgress;
    info.Title = tr("Processing...");
    info.Description = tr("Please wait...");
    info.BackButton = PvQjWizardButton(false, 0, tr("&Back"));
    info.NextButton = PvQjWizardButton(false, 0, tr("&Next"));
    info.CancelButton = PvQjWizardButton(true, 0, tr("&Cancel"));
    ShowPage(info);
    aniProgress->start();
    // Set before the task starts, because DoImportStart takes the range of the blog bar from it.
    BlogCount = int(request.BlogLists.size());
    BlogCounter = ItemCounter = RepublishCounter = 0;
    CurrentKind = 0;
    // Differs from the id of the first blog, so that DoImportSectionBegin counts it; a value left
    // from an earlier attempt could match and leave that blog uncounted.
    m_lastSectionBlog = 0;
    m_module->ClearResults();
    for (const auto& [blogListId, target] : request.BlogLists) {
        (void)target;
        // Enters each chosen kind with -1 for counts not known yet, and DoImportComplete supplies
        // the real ones. Two blogs with posts and comments chosen but pages skipped lead to four
        // entries.
        const std::pair<std::uint8_t, std::uint8_t> kinds[] = {{TdmImportPostWizard::kPosts, request.PostChoice},
                                                                {TdmImportPostWizard::kPages, request.PageChoice},
                                                                {TdmImportPostWizard::kComments, request.CommentChoice}};
        for (const auto& [kind, choice] : kinds)
            if (choice != 0)
                m_module->SetResult(blogListId, kind, -1, -1, -1, -1);
    }
    m_cancelling = false;
    // The account wizard may have taken the events since the wizard opened.
    subscribeHub();
    // Has to be true before ImportPosts is called: runEvent drops events while it is false, so a
    // report raised during the call would be lost.
    m_running = true;
    try {
        m_taskId = dmQeTaskManager->ImportPosts(request);
    } catch (const std::exception& e) {
        // Nothing is running after a failed start, so the flag is cleared first; otherwise closing
        // the wizard would be treated as cancelling a task. The options page then allows another
        // try.
        m_running = false;
        aniProgress->stop();
        const auto* own = dynamic_cast<const pv::Exception*>(&e);
        ShowErrorMessage(own ? own->message() : QString::fromUtf8(e.what()), this);
        showOptionsPage();
    }
}

// Only requests the stop. m_running stays true, so the wizard remains on the progress page until
// DoImportComplete arrives for this task.
void TfrmPvJWizardImportPost::cancelBackup()
{
    // The cancel button, Escape and the close box all lead here, and each may be used repeatedly;
    // only the first use sends a request to the hub.
    if (m_cancelling)
        return;
    m_cancelling = true;
    if (dmQeTaskManager && m_taskId != 0)
        dmQeTaskManager->CancelBlogTask(m_taskId);
    for (QWidget* w : {static_cast<QWidget*>(lblBlogText), static_cast<QWidget*>(pbBlog), static_cast<QWidget*>(pbItem)})
        w->setVisible(false);
    m_mainTextTop = kIpMainTextTopCancelling;
    placeProgress();
    setMainText(tr("Canceling task..."));
}

// ---------------------------------------------------------------- hub events

void TfrmPvJWizardImportPost::runEvent(std::function<void()> work, bool posted)
{
    QPointer<TfrmPvJWizardImportPost> self(this);
    auto run = [self, work = std::move(work)] {
        // Tested when the work runs, not when it is queued, so an event that was waiting while the
        // wizard closed or the backup ended is dropped.
        if (!self || self->m_closed || !self->m_running)
            return;
        // A recursive mutex lets the same thread enter again, which happens if a handler opens a
        // dialog with its own event loop and another event is delivered meanwhile.
        std::lock_guard<std::recursive_mutex> g(self->m_lock);
        work();
    };
    if (posted || QThread::currentThread() != thread())
        QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection);
    else
        run();
}

// Each hub event holds one handler, so assigning here replaces whatever was set before, and
// calling this repeatedly is harmless. A closed wizard does not take the events back.
void TfrmPvJWizardImportPost::subscribeHub()
{
    TdmQeTaskManager* hub = dmQeTaskManager;
    if (!hub || m_closed)
        return;
    m_subscribed = true;
    hub->OnImportStart = [this] { runEvent([this] { DoImportStart(); }); };
    hub->OnImportProgress = [this](std::int32_t position) { runEvent([this, position] { DoImportProgress(position); }); };
    hub->OnImportBlogBegin = [this](std::int32_t count) { runEvent([this, count] { DoImportBlogBegin(count); }); };
    hub->OnImportItemDone = [this] { runEvent([this] { DoImportItemDone(); }); };
    hub->OnImportSectionBegin = [this](std::int32_t blogListId, std::uint8_t kind) {
        // Arguments are captured by value, since the work may run from the queue after the hub's
        // call has returned.
        runEvent([this, blogListId, kind] { DoImportSectionBegin(blogListId, kind); });
    };
    hub->OnImportComplete = [this](const TPvLkImportPostCompleteRec& r) { runEvent([this, r] { DoImportComplete(r); }); };
    hub->OnBlogListBackupFailed = [this](const TPvLkQeTaskIndividualBlogListBackupCompleteInfoRec& r) {
        runEvent([this, r] { DoBlogListBackupFailed(r); });
    };
    // Raised on the blog service's thread: posted to the wizard.
    hub->OnRepublishStart = [this](std::int32_t total) { runEvent([this, total] { DoRepublishStart(total); }, true); };
    hub->OnRepublishItemDone = [this](std::int32_t, std::int32_t) { runEvent([this] { DoRepublishItemDone(); }, true); };
}

void TfrmPvJWizardImportPost::unsubscribeHub()
{
    TdmQeTaskManager* hub = dmQeTaskManager;
    // A wizard that has not subscribed must not clear the handlers, as they may belong to someone
    // else.
    if (!hub || !m_subscribed)
        return;
    m_subscribed = false;
    hub->OnImportStart = nullptr;
    hub->OnImportProgress = nullptr;
    hub->OnImportBlogBegin = nullptr;
    hub->OnImportItemDone = nullptr;
    hub->OnImportSectionBegin = nullptr;
    hub->OnImportComplete = nullptr;
    hub->OnBlogListBackupFailed = nullptr;
    hub->OnRepublishStart = nullptr;
    hub->OnRepublishItemDone = nullptr;
}

void TfrmPvJWizardImportPost::DoImportStart()
{
    setBlogText(QStringLiteral("Start processing %1 blog...").arg(BlogCount));
    // the start stays readable a moment
    QThread::msleep(500);
    // The maximum is kept at 1 or more because Qt draws a bar with the range 0 to 0 as a busy
    // indicator.
    pbBlog->setRange(0, std::max(1, BlogCount));
}

// Called for each kind of each blog. Sections for blogs 5, 5 and 7 give a blog counter of 1, 1 and
// 2. Only the previous id is remembered, so this relies on the sections of one blog following each
// other.
void TfrmPvJWizardImportPost::DoImportSectionBegin(std::int32_t blogListId, std::uint8_t kind)
{
    CurrentKind = kind;
    // a blog counts once, also when its posts are not backed up
    if (blogListId != m_lastSectionBlog) {
        m_lastSectionBlog = blogListId;
        ++BlogCounter;
    }
    pbBlog->setValue(std::min(BlogCounter, pbBlog->maximum()));
    // The tree's name is preferred; the module's list is the fallback when the tree returns an
    // empty one.
    QString name = framBlogTree->GetBlogListName(blogListId);
    if (name.isEmpty())
        name = m_module->BlogListName(blogListId);
    setBlogText(QStringLiteral("Current Blog: %1 (%2 of %3)").arg(name).arg(BlogCounter).arg(BlogCount));
    setMainText(kind == TdmImportPostWizard::kPages      ? tr("Downloading pages from server...")
                : kind == TdmImportPostWizard::kComments ? tr("Downloading comments from server...")
                                                         : tr("Downloading posts from server..."));
    pbItem->setRange(0, 100);
    pbItem->setValue(0);
}

// Takes the total from the item bar's maximum, so the range must be set before this is called.
void TfrmPvJWizardImportPost::showItemText()
{
    const QString text = CurrentKind == TdmImportPostWizard::kComments ? QStringLiteral("Completed processing %1 of %2 comment(s).")
                                                                        : QStringLiteral("Completed processing %1 of %2 post(s).");
    setMainText(text.arg(ItemCounter).arg(pbItem->maximum()));
}

void TfrmPvJWizardImportPost::DoImportBlogBegin(std::int32_t itemCount)
{
    ItemCounter = 0;
    // A negative count is raised to 0. The bar then has the range 0 to 0, which Qt shows as busy,
    // and the text reads 0 of 0.
    pbItem->setRange(0, std::max(0, itemCount));
    pbItem->setValue(0);
    showItemText();
}

void TfrmPvJWizardImportPost::DoImportItemDone()
{
    ++ItemCounter;
    // Capped because QProgressBar ignores a value outside its range, which would leave the bar
    // where it was.
    pbItem->setValue(std::min(ItemCounter, pbItem->maximum()));
    showItemText();
}

void TfrmPvJWizardImportPost::DoImportProgress(std::int32_t position)
{
    // the blog service reports a percentage of the section's items
    const int maximum = pbItem->maximum();
    // With 30 items, a position of 50 gives 15 and 33 gives 9, as the division truncates. The
    // product is computed in 64 bits so it cannot overflow. ItemCounter is untouched, so the next
    // finished item sets the bar from the counter again.
    pbItem->setValue(std::clamp(int(qint64(position) * maximum / 100), 0, maximum));
}

// Shows the error of a single blog and leaves m_running alone, so the rest of the run goes on.
// Replies of another kind or without an error object are passed over.
void TfrmPvJWizardImportPost::DoBlogListBackupFailed(const TPvLkQeTaskIndividualBlogListBackupCompleteInfoRec& reply)
{
    if (reply.Status.Kind != 1 || !reply.Status.Error)
        return;
    reply.Status.Error->Show();
}

void TfrmPvJWizardImportPost::DoImportComplete(const TPvLkImportPostCompleteRec& reply)
{
    // A completion that belongs to another task must not end this run.
    if (reply.TaskAction.TaskID != m_taskId)
        return;
    // Cleared before the results are entered: events still queued from the task are dropped from
    // here on, and the wizard can be closed normally again.
    m_running = false;
    for (const TPvLkBlogImportPostCompleteRec& result : reply.Results) {
        // counts of a section whose total the blog could not tell were not reported either
        const bool reported = result.Total >= 0;
        // A total of -1 makes all four counts -1, so the grid does not show zeros as if they had
        // been counted. A total of 0 is a real answer and keeps its counts.
        m_module->SetResult(result.BlogListId, result.Kind, result.Total, reported ? result.Saved : -1, reported ? result.Failed : -1,
                            reported ? result.Skipped : -1);
        for (const TPvLkFailedImportRec& item : result.FailedItems)
            m_module->AddFailedItem(result.Kind, item.ServerPostId, item.Title, item.PostDateTime, item.Reason, result.BlogListId,
                                    item.ErrorMessage);
    }
    aniProgress->stop();
    // Comes after the failed items are added, because the row heights depend on their wrapped
    // text.
    grdFailed->resizeRowsToContents();
    showResultPage();
}

// Starts a new count on the item bar, which the import used before. The bar's maximum is kept at 0
// or above and serves as the total in DoRepublishItemDone.
void TfrmPvJWizardImportPost::DoRepublishStart(std::int32_t total)
{
    RepublishCounter = 0;
    pbItem->setRange(0, std::max(0, total));
    pbItem->setValue(0);
    setMainText(QStringLiteral("Republished %1 of %2 posts...").arg(RepublishCounter).arg(total));
}

// Runs on the wizard's thread through the queue, so the counter needs no atomic access although
// the hub raises the event elsewhere.
void TfrmPvJWizardImportPost::DoRepublishItemDone()
{
    ++RepublishCounter;
    pbItem->setValue(std::min(RepublishCounter, pbItem->maximum()));
    setMainText(QStringLiteral("Republished %1 of %2 posts...").arg(RepublishCounter).arg(pbItem->maximum()));
}
