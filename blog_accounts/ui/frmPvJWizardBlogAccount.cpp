/*
 * Runs one modal wizard that adds, configures, refreshes and removes blog accounts. Execute takes
 * the global running slot, hooks the wizard to the task manager's events, opens the first page for
 * the mode and blocks in ShowModal. NextPage, PreviousPage and CancelStep then act on the active
 * page, and a network step sets TaskKind, TaskId and TaskState. Hub events come back through
 * runTaskEvent, which drops those of other tasks, a closing wizard or a cancelled step. The
 * handlers must be attached before a page can start a task and detached before the wizard goes
 * away.
 */
#include "blog_accounts/ui/frmPvJWizardBlogAccount.h"

#include "article_library/dmMyArticle.h"
#include "blog_accounts/PvJCommunityAccountSetup.h"
#include "blog_accounts/PvJSNSAccountManager.h"
#include "blog_accounts/dmBloggingDB.h"
#include "blog_accounts/ui/framCustomBSP.h"
#include "blog_accounts/ui/framCustomBlogServer.h"
#include "blog_accounts/ui/frmPvJWizardBlogAccountPages.h"
#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvSkinController.h"
#include "foundation/PvLinkOpener.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"
#include "publishing/framSelectBlogListTree.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QUrl>

namespace {

// The wizard whose Execute is running; not owned. Execute sets it, and Execute or the destructor
// clears it, each only while it still points at that same wizard. AskCommunityAccountFirst empties
// it for a while so that a nested wizard can open.
TfrmPvJWizardBlogAccount* g_running = nullptr;

const QString kServices = QStringLiteral("Services");

// Reads one value of the "Services" section from the application's option file. With no file
// storage, no file path or no such key the result is an empty string, so callers have a single
// "not configured" case to test.
QString serviceSetting(const QString& key)
{
    if (!PvQjFileStorage)
        return {};
    const QString file = PvQjFileStorage->FilePath(1);
    if (file.isEmpty())
        return {};
    return TPvQjFileDataUtilsAppOptions(file).ReadString(kServices, key, QString()).trimmed();
}


// The account grid: icon, "Name", "Permalink" (a link) and the delete buttons of the remove mode.
class AccountGridModel : public pv::DataTableModel {
public:
    using pv::DataTableModel::DataTableModel;
    // Only the horizontal captions are replaced. Columns 0 and 3 get an empty string, because both
    // are bound to the field "Id", whose name would mean nothing above an icon or a delete button.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case 1: return QStringLiteral("Name");
            case 2: return QStringLiteral("Permalink");
            default: return QString();
            }
        }
        return pv::DataTableModel::headerData(section, orientation, role);
    }
    // Columns 0 and 3 both carry the account's Id in the underlying cursor, yet neither shows it:
    // column 0 displays nothing and column 3 a cross. The real Id is still reachable through the
    // base class, which is how the icon is found.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.isValid() && (index.column() == 0 || index.column() == 3) && role == Qt::DisplayRole)
            return index.column() == 3 ? QStringLiteral("\u2716") : QString();
        if (index.isValid() && index.column() == 0 && role == Qt::DecorationRole && dmMyArticle && dmImages) {
            // Asks the base class on purpose: this class's own data() answers an empty string for
            // column 0, which would turn into Id 0 for every row. A negative icon index gives an
            // empty variant, so the cell stays without a picture.
            const int image = dmMyArticle->GetBlogListIconIndex(pv::DataTableModel::data(index, Qt::DisplayRole).toInt());
            return image >= 0 ? QVariant(QPixmap::fromImage(dmImages->cximgl16x16.image(image))) : QVariant();
        }
        if (index.isValid() && index.column() == 2 && role == Qt::ForegroundRole)
            return QColor(0, 0, 255);
        if (index.isValid() && index.column() == 3 && role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return pv::DataTableModel::data(index, role);
    }
};

// Clicks on the account grid: a left press on a link opens it; on a delete button deletes the row.
class AccountGridMouse : public QObject {
public:
    // The wizard is also the QObject parent, so the filter is deleted together with it and m_w
    // cannot outlive its target.
    AccountGridMouse(TfrmPvJWizardBlogAccount& w) : QObject(&w), m_w(w) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QTableView* grid = m_w.grdAccounts;
        if (watched != grid->viewport())
            return QObject::eventFilter(watched, event);
        // Moves without a pressed button only arrive because buildAccountGrid turns mouse tracking
        // on. The Leave branch puts the arrow back, since no further move is reported once the
        // pointer is outside.
        if (event->type() == QEvent::MouseMove) {
            const QModelIndex index = grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            grid->viewport()->setCursor(index.isValid() && index.column() == 2 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else if (event->type() == QEvent::Leave) {
            grid->viewport()->setCursor(Qt::ArrowCursor);
        } else if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            const QModelIndex index = grid->indexAt(e->position().toPoint());
            // Returning false hands other buttons and clicks on empty space to the grid's normal
            // handling.
            if (e->button() != Qt::LeftButton || !index.isValid())
                return false;
            // The row is made current by hand because the branches below swallow the press, so the
            // grid would not select it itself. Making it current also moves the data cursor
            // through the currentRowChanged connection.
            grid->setCurrentIndex(index);
            if (index.column() == 2) {
                const QString link = index.data(Qt::DisplayRole).toString();
                if (pv::isWebAddress(link))
                    pv::openOutsideLink(link.trimmed());
                return true;
            }
            // The deletion is queued because it changes the rows the grid is still working with
            // inside this mouse event. The guarded pointer covers the case that the wizard is
            // destroyed before the queued call is reached.
            if (index.column() == 3 && !grid->isColumnHidden(3)) {
                // Message 3339: after the click has been handled.
                QPointer<TfrmPvJWizardBlogAccount> w(&m_w);
                QMetaObject::invokeMethod(&m_w, [w] { if (w) w->DeleteFocusedAccount(); }, Qt::QueuedConnection);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmPvJWizardBlogAccount& m_w;
};

} // namespace

// Builds the address of the page of supported services from the configured home page. Trailing
// slashes go first, so a home ending in "//" still yields a single slash before "pv_go.php". The
// result is empty if there is no home page or the joined text is not a web address.
QString PvJSupportedServicesAddress()
{
    QString home = serviceSetting(QStringLiteral("HomePageAddress"));
    if (home.isEmpty())
        return {};
    while (home.endsWith(QLatin1Char('/')))
        home.chop(1);
    const QString address = home + QStringLiteral("/pv_go.php?t=bsp");
    return pv::isWebAddress(address) ? address : QString();
}

QString PvJSupportMailAddress()
{
    return serviceSetting(QStringLiteral("SupportMailAddress"));
}

// Takes the host part of the community service address. QUrl finds a host only behind a scheme, so
// an address written without one gives an empty string, as does an absent task manager.
QString PvJCommunityDomain()
{
    if (!dmQeTaskManager)
        return {};
    return QUrl(dmQeTaskManager->CommunityServiceAddress().trimmed()).host();
}

// Returns a reference to one static value shared by all wizards, so a caller can change the pause.
// Zero or less turns the waiting in SetStatus off; the default is one second.
int& TfrmPvJWizardBlogAccount::StatusPauseMs()
{
    static int ms = 1000;
    return ms;
}

TfrmPvJWizardBlogAccount::TfrmPvJWizardBlogAccount(QWidget* parent) : TfrmPvQjWizard(parent)
{
    setObjectName(QStringLiteral("frmPvJWizardBlogAccount"));
    setWindowTitle(QStringLiteral("Blog Account"));
    resize(560, 460);
    dmCreateBlogAccount = std::make_unique<TdmCreateBlogAccount>();
    // The pages have to exist before the rest of the constructor, which reaches into the page
    // control, the pickers, the edits and the actions.
    PvJBuildBlogAccountPages(*this);
    // White pages until a theme colours them.
    for (int i = 0; i < cxpcWizardPage->count(); ++i) {
        QWidget* page = cxpcWizardPage->widget(i);
        QPalette p = page->palette();
        p.setColor(QPalette::Window, Qt::white);
        page->setPalette(p);
    }

    // The pickers: filled once; a double-click runs Next, a link opens in the browser.
    if (dmQeTaskManager) {
        framBlogServer->Fill(dmQeTaskManager->GetSupportedBlogEngines());
        framBSP->Fill(dmQeTaskManager->GetCustomProviders());
    }
    // Both pickers share the same two handlers. A double-click is subject to the same condition as
    // the button: while acNext is disabled it does nothing.
    for (TframCustomPicker* picker : {static_cast<TframCustomPicker*>(framBlogServer), static_cast<TframCustomPicker*>(framBSP)}) {
        picker->OnSelect = [this] {
            if (acNext->isEnabled())
                NextPage();
        };
        picker->OnLinkClick = [](const QString& address) {
            if (pv::isWebAddress(address))
                pv::openOutsideLink(address.trimmed());
        };
    }

    buildTree();
    buildAccountGrid();

    // "&Action" of the blog-list page: the template column while it shows templates, else the selection.
    QAction* all = mnuAction->addAction(QStringLiteral("&Select All"));
    all->setObjectName(QStringLiteral("acSelectAll"));
    QAction* none = mnuAction->addAction(QStringLiteral("&Unselect All"));
    none->setObjectName(QStringLiteral("acUnselectAll"));
    // The tag is read when the action fires, not when it is connected, because the same tree
    // serves several pages. With the tag ekTemplateChoice column 1 is changed, with any other tag
    // column 0.
    connect(all, &QAction::triggered, this, [this] { framTree->CheckAll(pv::widgetTag(framTree) == ekTemplateChoice ? 1 : 0); });
    connect(none, &QAction::triggered, this, [this] { framTree->UncheckAll(pv::widgetTag(framTree) == ekTemplateChoice ? 1 : 0); });

    // A changed password of an existing account may be checked before it is saved.
    connect(edtPassword, &QLineEdit::textChanged, this, [this] {
        if (EditMode == emConfigure && !Loading)
            btnVerify->setVisible(true);
    });
    connect(lblSpecialHint, &QLabel::linkActivated, this, [](const QString& link) {
        if (pv::isWebAddress(link))
            pv::openOutsideLink(link.trimmed());
    });

    connect(acNext, &QAction::triggered, this, [this] { NextPage(); });
    connect(acBack, &QAction::triggered, this, [this] { PreviousPage(); });
    connect(acCancel, &QAction::triggered, this, [this] { CancelStep(); });
    // Puts the keyboard focus where the user continues on these pages. Page changes before the
    // window is visible are ignored.
    connect(cxpcWizardPage, &QTabWidget::currentChanged, this, [this](int page) {
        if (!isVisible())
            return;
        if (page == pgBlogServer)
            framBlogServer->FocusGrid();
        else if (page == pgHomepage)
            edtBlogUrl->setFocus();
        else if (page == pgProvider)
            framBSP->FocusGrid();
    });

    InitThemeClient();
}

void TfrmPvJWizardBlogAccount::buildTree()
{
    framTree = new TframSelectBlogListTree(pnlBlogListTree);
    framTree->setObjectName(QStringLiteral("framTree"));
    TPvLkSelectBlogListTreeOptions options;
    options.BoldByStatus = false;
    options.ShowHeaders = true;
    options.ShowBorder = true;
    options.ShowRootLines = false;
    options.ToggleOnClick = true;
    options.FocusFirstChildOnClick = true;
    options.AutoSelectSingle = false;
    options.ExpandAfterRefresh = false;
    framTree->SetDisplayOptions(options);
    framTree->SetAlternateRowColors(true);
    framTree->SetVisibleColumns(519);
    // Only kind 1 is answered. FromTreeSetup is set before the page is shown and records that the
    // set-up was entered from the tree rather than from the normal path; ResetState clears it.
    framTree->OnSetupAccount = [this](int kind) {
        if (kind != 1)
            return;
        FromTreeSetup = true;
        ShowNewWebJotaraPage();
    };
    pnlBlogListTree->layout()->addWidget(framTree);
}

void TfrmPvJWizardBlogAccount::buildAccountGrid()
{
    grdAccounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAccounts->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAccounts->setSelectionMode(QAbstractItemView::SingleSelection);
    grdAccounts->setShowGrid(false);
    grdAccounts->verticalHeader()->hide();
    grdAccounts->setMouseTracking(true);
    // Without the article module the grid keeps no model and AccountController stays null, which
    // the destructor and the handlers below allow for.
    if (!dmMyArticle)
        return;
    AccountController = dmMyArticle->NewBlogListDataController();
    AccountController->SetViewType(6);
    // "Id" is listed twice so that the icon column and the delete column each have a cell of their
    // own. The model reads straight from the controller's view cursor, which ties its life to
    // AccountController.
    auto* model = new AccountGridModel(AccountController->ViewCursor(),
                                       {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Permalink"), QStringLiteral("Id")},
                                       grdAccounts);
    grdAccounts->setModel(model);
    grdAccounts->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    grdAccounts->setColumnWidth(0, 24);
    grdAccounts->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdAccounts->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    grdAccounts->setColumnWidth(3, 32);
    // The delete column starts hidden, and the mouse filter ignores its clicks for as long as it
    // is.
    grdAccounts->setColumnHidden(3, true);
    // Has to come after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one. It keeps the controller's cursor on the row that is
    // current in the grid, so both mean the same account.
    connect(grdAccounts->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && AccountController)
            AccountController->ViewCursor().setPosition(current.row());
    });
    // Columns 2 and 3 are left out because their first press has already opened a link or queued a
    // deletion. Running Next on top of that would act twice on one gesture.
    connect(grdAccounts, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && EditMode == emConfigure && index.column() != 2 && index.column() != 3)
            NextPage();
    });
    // Installed on the viewport, not on the table, because that is the widget which receives the
    // mouse events of an item view.
    grdAccounts->viewport()->installEventFilter(new AccountGridMouse(*this));
}

// Order matters here. The hub handlers hold a raw pointer to this wizard and go first; the grid
// lets go of its model before the controller whose cursor the model reads is freed. The shared
// blog-list cursor gets its filter text emptied and both check columns of the tree are cleared, so
// no choice made here is carried over.
TfrmPvJWizardBlogAccount::~TfrmPvJWizardBlogAccount()
{
    unsubscribeHub();
    if (g_running == this)
        g_running = nullptr;
    if (dmBloggingDB && dmBloggingDB->cdsBlogListCursor) {
        dmBloggingDB->cdsBlogListCursor->setFilter(QString());
        dmBloggingDB->cdsBlogListCursor->setFiltered(true);
    }
    if (framTree) {
        framTree->UncheckAll(0);
        framTree->UncheckAll(1);
    }
    if (grdAccounts)
        grdAccounts->setModel(nullptr);
    if (AccountController && dmMyArticle)
        dmMyArticle->FreeBlogListDataController(AccountController);
    AccountController = nullptr;
}

TPvJSNSAccountManager* TfrmPvJWizardBlogAccount::CommunityAccounts()
{
    return PvAmbrel ? PvAmbrel->CommunityAccounts() : nullptr;
}

TfrmPvJWizardBlogAccount* TfrmPvJWizardBlogAccount::Running()
{
    return g_running;
}

// Returns true if adding an account may go on: the community service is not configured, an account
// already exists, or the user has just set one up. In the first case the choice is moved to adding
// an existing blog, because the sign-up option has been disabled.
bool TfrmPvJWizardBlogAccount::AskCommunityAccountFirst()
{
    TPvJSNSAccountManager* accounts = CommunityAccounts();
    const bool configured = dmQeTaskManager && !dmQeTaskManager->CommunityServiceAddress().trimmed().isEmpty();
    // Without the service there is nothing to sign up at: adding goes on, the free blog is not offered.
    rbSignUpOstrel->setEnabled(configured);
    if (auto* desc = findChild<QLabel*>(QStringLiteral("rbSignUpOstrelDesc")))
        desc->setEnabled(configured);
    if (!configured) {
        rbAddCurrentBlog->setChecked(true);
        return true;
    }
    if (accounts && accounts->HasAccount())
        return true;
    // Yes runs the community set-up (a wizard of its own); adding goes on once the account is there.
    // Asked from a running wizard (page 0, no step running), that one steps aside meanwhile.
    const bool wasRunning = g_running == this;
    const bool hadEvents = m_subscribed;
    if (wasRunning) {
        unsubscribeHub();
        g_running = nullptr;
    }
    const bool saved = AskSetUpCommunityAccount(isVisible() ? this : parentWidget());
    if (wasRunning) {
        g_running = this;
        // unsubscribeHub has set m_closing, and runTaskEvent discards everything while it is set.
        // It must be reset even if this wizard had no handlers before.
        m_closing = false;
        if (hadEvents)
            subscribeHub();
    }
    // A saved result alone is not enough: the account manager is asked again, so adding goes on
    // only if an account is really there.
    return saved && accounts && accounts->HasAccount();
}

// Runs the wizard for one mode and returns the modal result, or 0 if it did not open. On the paths
// that do not open it the wizard deletes itself later; after a normal run it is not deleted here.
// text is a number in modes 4 and 5 and is not used in the others.
int TfrmPvJWizardBlogAccount::Execute(int mode, int accountId, const QString& text)
{
    if (g_running && g_running != this) {
        // One wizard at a time: its hub events would be cleared by the second one's close.
        g_running->show();
        g_running->raise();
        g_running->activateWindow();
        deleteLater();
        return 0;
    }
    IsNew = false;
    AccountId = accountId;
    Mode = std::uint8_t(mode);
    if (mode == 0) {
        if (!AskCommunityAccountFirst()) {
            deleteLater();
            return 0;
        }
        // The set-up above is a dialog with its own event loop, so another wizard may have taken
        // the running slot in the meantime. That one keeps it.
        if (g_running && g_running != this) {
            deleteLater();
            return 0;
        }
    }
    g_running = this;
    m_closing = false;
    // Comes before showModePage because mode 5 starts a download at once, and its answers need the
    // handlers in place.
    subscribeHub();
    showModePage(mode, text);
    int result = ShowModal();
    // In mode 5 the template download is the whole job. A failure recorded in TemplateFailed
    // therefore turns an OK close into a cancel, so the caller does not take it for success.
    if (Mode == 5 && result == mrOk && TemplateFailed)
        result = mrCancel;
    // a closed wizard leaves no request of its own running
    if (TaskState == tsRunning || ValidationTaskId != 0)
        TerminateTask();
    unsubscribeHub();
    if (g_running == this)
        g_running = nullptr;
    return result;
}

// Picks the first page for a mode. Modes that open directly on an inner page disable Back there,
// because there is no earlier page to return to. Unknown modes get the main page.
void TfrmPvJWizardBlogAccount::showModePage(int mode, const QString& text)
{
    TPvJSNSAccountManager* accounts = CommunityAccounts();
    // Copies the stored community account into the wizard, with 1 and 89 standing in when its Id
    // or HostId is 0. The user name becomes read-only. Without an account nothing is changed.
    auto communityValues = [&] {
        if (!accounts || !accounts->HasAccount())
            return;
        const TPvQjBlogAccountInfoRec& a = accounts->Account();
        AccountId = a.Id ? a.Id : 1;
        HostId = a.HostId ? a.HostId : 89;
        edtSNSUserName->setText(a.UserName);
        edtSNSUserName->setReadOnly(true);
        edtSNSPassword->setText(a.Password);
    };
    switch (mode) {
    case 0: {
        // The reset comes first because it sets IsNew to false and EditMode to 0; the two lines
        // after it would be undone in the other order.
        ResetState();
        IsNew = true;
        EditMode = emNew;
        TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgNewAccount);
        info.BackButton.Enabled = false;
        ShowPage(info);
        break;
    }
    case 1:
        ShowMainPage();
        break;
    case 2:
        if (AccountId) {
            EditMode = emConfigure;
            LoadAccount();
            TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgConfigure);
            info.BackButton.Enabled = false;
            ShowPage(info);
        } else {
            ShowAccountsPage(false);
        }
        break;
    case 3: {
        EditMode = emConfigure;
        LoadAccount();
        TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgRefresh);
        info.BackButton.Enabled = false;
        ShowPage(info);
        break;
    }
    case 4:
        LoadAccount();
        // Text that is not a number becomes 0, the same value NextPage passes when it opens the
        // storage page on the add path.
        ShowStoragePage(text.toInt());
        break;
    case 5: {
        LoadAccount();
        TemplateQueue.clear();
        const int blogId = text.toInt();
        // Reduces the account's blogs to the one asked for. DownloadNextTemplate works from
        // TemplateQueue and TemplateIndex, so both are ready before it is called. An id that
        // matches no blog leaves the queue empty.
        for (const TPvLkAccountBlogListInfoRec& b : AccountBlogLists)
            if (b.Id == blogId)
                TemplateQueue.push_back(b);
        TemplateIndex = 0;
        pbProgress->setVisible(true);
        ShowProgress(false);
        DownloadNextTemplate();
        break;
    }
    case 6:
        setWindowTitle(QStringLiteral("Velmoor Account"));
        IsNew = !accounts || !accounts->HasAccount();
        if (IsNew) {
            TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgCommunityUser);
            info.BackButton.Enabled = false;
            ShowPage(info);
        } else {
            communityValues();
            TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgWebJotara);
            info.BackButton.Enabled = false;
            ShowPage(info);
        }
        break;
    case 7:
        setWindowTitle(QStringLiteral("Personal Web Jotara"));
        communityValues();
        ShowNewWebJotaraPage();
        break;
    default:
        ShowMainPage();
        break;
    }
}

// Brings everything gathered for an earlier account back to its start, so that no token, reply or
// typed password reaches the next one. Mode and AccountId are kept, as Execute has just set them.
void TfrmPvJWizardBlogAccount::ResetState()
{
    IsNew = false;
    HostId = 0;
    UsesWebLogin = false;
    TaskKind = 0;
    TaskId = 0;
    TaskState = tsIdle;
    SignInKind = 0;
    EditMode = 0;
    CredentialsRefused = false;
    FromAutomatedTest = false;
    HasSpecialHint = false;
    Loading = false;
    StorageAssigned = false;
    StorageBackEnabled = false;
    Token.clear();
    TokenSecret.clear();
    Verifier.clear();
    AccountInfo = {};
    BlogListReply = {};
    RSDReply = {};
    AccountBlogLists.clear();
    TemplateQueue.clear();
    TemplateIndex = 0;
    TemplateFailed = false;
    ImportDone = ImportTotal = 0;
    ImportCaption.clear();
    ImportItemKind = 0;
    NewBlogKey.clear();
    WebJotaraBackEnabled = false;
    FromTreeSetup = false;
    ValidationTaskId = 0;
    LookUpReply = {};
    ChosenEngine = {};
    ChosenProvider = {};
    rbAddAccount->setChecked(true);
    edtBlogUrl->clear();
    edtAccountName->clear();
    edtUserName->clear();
    edtPassword->clear();
    edtEndPoint->clear();
    sePort->setValue(80);
    // Hidden last: clearing edtPassword above can fire its textChanged handler, which is able to
    // show this button.
    btnVerify->setVisible(false);
}

// ---------------------------------------------------------------- pages and progress

void TfrmPvJWizardBlogAccount::ShowPageIndex(int page)
{
    cxpcWizardPage->setCurrentIndex(page);
    cxpcWizardPage->update();
}

// Shows the progress page with Back and Next disabled, leaving Cancel as the way out. Its kind
// decides what CancelStep does after stopping the task: 2 returns to the page the step came from,
// 3 skips the step and carries on.
void TfrmPvJWizardBlogAccount::ShowProgress(bool skipAllowed)
{
    aniProgress->start();
    TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgProgress);
    info.BackButton.Enabled = false;
    info.NextButton.Enabled = false;
    info.CancelButton.CaptionKind = skipAllowed ? 3 : 2;
    ShowPage(info);
}

void TfrmPvJWizardBlogAccount::SetStatus(const QString& text, bool pause)
{
    lblStatus->setText(text);
    // repaint draws at once. The sleep below blocks the thread's event loop, so an ordinary update
    // would only appear after the pause, when the text may already have changed again.
    lblStatus->repaint();
    if (pause && StatusPauseMs() > 0)
        QThread::msleep(std::uint32_t(StatusPauseMs()));
}

// ---------------------------------------------------------------- Next and Back of the add path

namespace {

// Tells which pages are first offered to NextConfigurePage and BackConfigurePage. The last test is
// a range, so it relies on the order of the page constants: a page inserted between pgWebJotara
// and pgCommunityBlogs is included without any change here.
bool isConfigurePage(int page)
{
    return page == TfrmPvJWizardBlogAccount::pgMain || page == TfrmPvJWizardBlogAccount::pgAccounts
        || page == TfrmPvJWizardBlogAccount::pgConfigure || page == TfrmPvJWizardBlogAccount::pgRefresh
        || (page >= TfrmPvJWizardBlogAccount::pgWebJotara && page <= TfrmPvJWizardBlogAccount::pgCommunityBlogs);
}

// The port an address implies: 443 for https, else the given one.
int portOf(const QString& address, int port)
{
    // An https address gets 443 whatever port is passed in: https with 80 gives 443, while http
    // with 8080 stays 8080.
    return address.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ? 443 : port;
}

} // namespace

// Carries out Next for the active page. Configure pages, and the account details of an existing
// account, go to NextConfigurePage first; if it returns false the switch below still gets its
// turn. The add path checks input before it leaves a page, so a failed check simply stays where it
// is.
void TfrmPvJWizardBlogAccount::NextPage()
{
    const int page = GetActivePageIndex();
    if (isConfigurePage(page) || (page == pgAccountDetails && !IsNew)) {
        if (NextConfigurePage(page))
            return;
    }
    switch (page) {
    case pgNewAccount:
        if (rbAddCurrentBlog->isChecked()) {
            TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgHomepage);
            info.FocusControl = edtBlogUrl;
            ShowPage(info);
            edtBlogUrl->setCursorPosition(int(edtBlogUrl->text().size()));
        } else if (rbSignUpOstrel->isEnabled()) {
            TPvJSNSAccountManager* accounts = CommunityAccounts();
            // Falls back to Id 1 when the community account has none, as showModePage does.
            // AccountId must be set before LoadAccount.
            AccountId = accounts && accounts->Account().Id ? accounts->Account().Id : 1;
            LoadAccount();
            ShowNewWebJotaraPage();
        }
        break;
    case pgHomepage:
        if (CheckBlogHomepage())
            LookUpBlogHomepage();
        break;
    case pgAccountDetails:
        // Set after the server refused the credentials. The retry then goes back to the step that
        // failed: the endpoint page if an automated test was running, otherwise a new sign-in. The
        // saved defaults are not touched on this path.
        if (CredentialsRefused) {
            if (FromAutomatedTest)
                ShowEndPointPage();
            else
                SignIn();
            break;
        }
        // The box counts only while it is shown. Unticked, it overwrites the stored defaults with
        // empty strings, so earlier ones are forgotten. The user name is trimmed, but the password
        // is passed on exactly as typed, since spaces can belong to it.
        if (chkSaveDefault->isVisible()) {
            if (chkSaveDefault->isChecked())
                dmCreateBlogAccount->SaveDefaultCredentials(edtUserName->text().trimmed(), edtPassword->text());
            else
                dmCreateBlogAccount->SaveDefaultCredentials(QString(), QString());
        }
        SignIn();
        break;
    case pgManualSetup:
        if (rbAutomatedTest->isChecked()) {
            // The list is tested before first() is called, which needs at least one element.
            // Without a usable discovery result the endpoint starts empty and keeps the port
            // already in the field.
            if (RSDReply.DiscoveryKind == 1 && !RSDReply.Apis.isEmpty()) {
                const QString api = RSDReply.Apis.first().ApiUrl;
                const QUrl url(api);
                // A port written in the address wins; portOf only supplies the default. An https
                // address with port 8443 keeps 8443, one without a port gets 443, and a plain http
                // one gets 80.
                FillEndPoint(api, url.port(portOf(api, 80)), QString(), true);
            } else {
                FillEndPoint(QString(), sePort->value(), QString(), false);
            }
            ShowEndPointPage();
        } else {
            ShowPage(PvJBlogAccountPageInfo(pgSpecifyService));
        }
        break;
    case pgSpecialHint:
        ShowAccountDetails(false);
        break;
    case pgSpecifyService:
        ShowPage(PvJBlogAccountPageInfo(rbCommonServer->isChecked() ? pgBlogServer : pgProvider));
        if (rbCommonServer->isChecked())
            framBlogServer->FocusGrid();
        else
            framBSP->FocusGrid();
        break;
    case pgBlogServer:
        framBlogServer->GetSelectedEngine(ChosenEngine);
        // The template keeps its scheme: an https server gets its password over https.
        FillEndPoint(ChosenEngine.EndPoint, portOf(ChosenEngine.EndPoint, ChosenEngine.Port), ChosenEngine.Hint, false);
        ShowEndPointPage();
        break;
    case pgProvider: {
        framBSP->GetSelectedProvider(ChosenProvider);
        HostId = ChosenProvider.HostId;
        const QString endPoint = ChosenProvider.Host + ChosenProvider.Path;
        FillEndPoint(endPoint, portOf(endPoint, ChosenProvider.Port), ChosenProvider.Hint, false);
        // Read back from the edit after FillEndPoint, so the test sees what the user would see. If
        // one of the placeholders is still in it, the user has to complete the address on the
        // endpoint page; otherwise sign-in can start at once.
        const QString text = edtEndPoint->text();
        if (text.contains(QLatin1String("..username..")) || text.contains(QLatin1String("..blogname..")) || text.contains(QLatin1String("..bloghost..")))
            ShowEndPointPage();
        else
            SignIn();
        break;
    }
    // One page serves three routes, and the radio buttons chosen earlier tell them apart:
    // automated test, common server, or provider. All three need CheckEndPoint to succeed first.
    case pgEndPoint: {
        if (!CheckEndPoint())
            break;
        if (rbAutomatedTest->isChecked()) {
            StartAutomatedTest();
        } else if (rbCommonServer->isChecked()) {
            ValidateCommonServer();
        } else {
            const QString placeholder = QStringLiteral("[Your Blog Name]");
            // Signing in is held back while the bracketed placeholder is in the address. Its 16
            // characters are selected, so the user can type the blog name straight over them.
            const int at = int(edtEndPoint->text().indexOf(placeholder));
            if (at >= 0) {
                ShowInfoMessage(QStringLiteral("Please replace your blog name into the remote publishing URL."), this);
                edtEndPoint->setFocus();
                edtEndPoint->setSelection(at, int(placeholder.size()));
            } else {
                SignIn();
            }
        }
        break;
    }
    case pgAuthorization:
        PrepareWebLogin();
        break;
    case pgBrowserLaunched:
        RequestToken();
        break;
    case pgStorageIntro:
        // Remembered for Back on the preview page: true leads to the storage page again, false to
        // its introduction.
        StorageAssigned = true;
        ShowStoragePage(0);
        break;
    case pgStorage:
        // Choices in the tree are pending until this call. PreviousPage and CancelStep call
        // CancelChanges instead, so a way out of the storage page must do one or the other.
        framTree->SaveUploadTargets();
        if (IsNew)
            ShowPreviewPage();
        else
            CloseWithOk();
        break;
    case pgPreview:
        // Takes all blogs of the account, unlike mode 5, which queues a single one. The progress
        // page allows skipping here, because the backup can follow without templates.
        TemplateQueue = AccountBlogLists;
        TemplateIndex = 0;
        pbProgress->setVisible(true);
        ShowProgress(true);
        DownloadNextTemplate();
        break;
    case pgBackup: {
        TPvLkSelectedBlogListInfoArray blogs;
        for (const TPvLkAccountBlogListInfoRec& b : AccountBlogLists) {
            TPvLkSelectedBlogListInfoRec r;
            r.Id = b.Id;
            r.Pid = b.Pid;
            r.Name = b.Name;
            blogs.push_back(r);
        }
        StartBackup(blogs);
        break;
    }
    case pgBlogList:
        BlogListPageNext();
        break;
    default:
        break;
    }
}

// Carries out Back for the active page. Existing accounts are offered to BackConfigurePage first,
// and the switch runs only if it declines. Most steps also undo what the page being left had
// collected, so that going forward again starts fresh.
void TfrmPvJWizardBlogAccount::PreviousPage()
{
    const int page = GetActivePageIndex();
    if (isConfigurePage(page) || (page == pgAccountDetails && !IsNew) || page == pgBlogList || (page == pgStorage && !IsNew)) {
        if (BackConfigurePage(page))
            return;
    }
    switch (page) {
    case pgHomepage: {
        TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgNewAccount);
        // In mode 0 this is the first page of the wizard; in other modes the main page lies before
        // it.
        info.BackButton.Enabled = Mode != 0;
        ShowPage(info);
        break;
    }
    case pgNewAccount:
        ShowMainPage();
        break;
    case pgAccountDetails: {
        // The credentials belong to the homepage that is about to be changed. The verify button is
        // hidden after the edits are cleared, because clearing the password can show it.
        edtAccountName->clear();
        edtUserName->clear();
        edtPassword->clear();
        btnVerify->setVisible(false);
        TPvQjPageInfoRec info = PvJBlogAccountPageInfo(HasSpecialHint ? pgSpecialHint : pgHomepage);
        if (!HasSpecialHint)
            info.FocusControl = edtBlogUrl;
        ShowPage(info);
        break;
    }
    case pgManualSetup:
        rbAutomatedTest->setChecked(true);
        ShowAccountDetails(false);
        break;
    case pgSpecialHint: {
        TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgHomepage);
        info.FocusControl = edtBlogUrl;
        ShowPage(info);
        break;
    }
    case pgSpecifyService:
        ShowPage(PvJBlogAccountPageInfo(pgManualSetup));
        break;
    case pgBlogServer:
    case pgProvider:
        ShowPage(PvJBlogAccountPageInfo(pgSpecifyService));
        break;
    case pgEndPoint:
        // The endpoint depends on the server or provider picked before, so it is dropped and the
        // port returns to 80, the same start value ResetState uses. The radio buttons then tell
        // which page led here.
        edtEndPoint->clear();
        sePort->setValue(80);
        if (IsNew)
            EditMode = emNew;
        if (rbAutomatedTest->isChecked())
            ShowPage(PvJBlogAccountPageInfo(pgManualSetup));
        else
            ShowPage(PvJBlogAccountPageInfo(rbCommonServer->isChecked() ? pgBlogServer : pgProvider));
        break;
    case pgAuthorization:
        ShowAccountDetails(false);
        break;
    case pgBrowserLaunched:
        ShowPage(PvJBlogAccountPageInfo(pgAuthorization));
        break;
    case pgStorage:
        framTree->CancelChanges();
        ShowStorageIntroPage();
        break;
    case pgPreview:
        if (StorageAssigned)
            ShowStoragePage(0);
        else
            ShowStorageIntroPage();
        break;
    case pgBackup:
        ShowPreviewPage();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- Cancel

void TfrmPvJWizardBlogAccount::CancelStep()
{
    const int page = GetActivePageIndex();
    // The meaning of Cancel is in the action's tag: 0 and 1 close with OK, 2 goes back from a
    // running step, and 3 skips an optional step. A kind 3 on a page without a skip of its own
    // ends as a plain cancel.
    const int kind = pv::widgetTag(acCancel);
    if (page == pgProgress) {
        // Stops the task first but leaves TaskKind as it was, because the two methods below use it
        // to choose the next page.
        TerminateTask();
        if (kind == 2)
            ReturnAfterCancel();
        else if (kind == 3)
            SkipTask();
        return;
    }
    // A step that runs without the progress page (the web sign-in's first step) stops too.
    if (TaskState == tsRunning)
        TerminateTask();
    switch (page) {
    case pgStorageIntro:
        if (kind == 3) {
            // Skipped at the introduction: Back on the preview returns to this page, not to the
            // storage page.
            StorageAssigned = false;
            ShowPreviewPage();
            return;
        }
        break;
    case pgStorage:
        // Done for a skip as well as for a cancel, so pending targets are not kept in either case.
        // StorageAssigned still becomes true on a skip, which makes Back on the preview lead here
        // again.
        framTree->CancelChanges();
        if (kind == 3) {
            StorageAssigned = true;
            ShowPreviewPage();
        } else {
            CloseWithCancel();
        }
        return;
    case pgPreview:
        if (kind == 3) {
            ShowBackupPage();
            return;
        }
        break;
    case pgBackup:
        if (kind == 3) {
            ShowBlogListPage(ekSetupComplete);
            return;
        }
        break;
    default:
        break;
    }
    if (kind == 0 || kind == 1)
        CloseWithOk();
    else
        CloseWithCancel();
}

// Stops the endpoint validation and the current step, which are separate tasks with separate ids.
// Calling it with neither running only changes the status text.
void TfrmPvJWizardBlogAccount::TerminateTask()
{
    SetStatus(QStringLiteral("Terminating current task..."), false);
    // the endpoint's validation stops with the step; what it still reports is dropped
    const bool validating = ValidationTaskId != 0;
    if (validating) {
        if (dmQeTaskManager)
            dmQeTaskManager->CancelRuleTask(ValidationTaskId);
        // With the id at 0, isOtherTask treats later events of that validation as foreign, unless
        // the same id is also the current TaskId.
        ValidationTaskId = 0;
    }
    if (TaskState != tsRunning && !validating)
        return;
    const bool running = TaskState == tsRunning;
    // Set before the hub is asked to cancel, so an answer that arrives during the cancel call is
    // already dropped by runTaskEvent.
    TaskState = tsAborted;
    if (!running)
        return;
    if (!dmQeTaskManager || TaskId == 0)
        return;
    // Discovery and the automated test run as rule tasks and have their own cancel call. All other
    // kinds except 0 are cancelled as blog tasks, so a new rule-based kind needs its own case
    // here.
    switch (TaskKind) {
    case tkAutoDiscovery:
    case tkAutomatedTest:
        dmQeTaskManager->CancelRuleTask(TaskId);
        break;
    case 0:
        break;
    default:
        // The credentials check and the web sign-in steps stop too: a sign-in wait left open would
        // keep its port and answer late.
        dmQeTaskManager->CancelBlogTask(TaskId);
        break;
    }
}

// Chooses the page from which the cancelled step can be started again. Several kinds form one
// chain, for instance signing up, verifying and fetching the blogs, and a cancel anywhere in it
// leads back to the chain's first page.
void TfrmPvJWizardBlogAccount::ReturnAfterCancel()
{
    aniProgress->stop();
    switch (TaskKind) {
    case tkSignIn:
    case tkBackup:
    case tkAutoDiscovery:
    case tkVerifyCredentials:
        ShowAccountDetails(false);
        break;
    case tkSignUp:
    case tkVerifyAfterSignUp:
    case tkBlogsAfterSignUp: {
        TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgSignUp);
        info.NextButton = {true, 0, QStringLiteral("Sign &Up"), true};
        info.FocusControl = edtSignUpUserName;
        ShowPage(info);
        break;
    }
    case tkCreateBlog:
    case tkBlogsAfterCreate:
        ShowNewWebJotaraPage();
        break;
    case tkVerifySignIn:
    case tkBlogsAfterSignIn:
        if (IsNew)
            ShowSignIn();
        else
            ShowChangePassword();
        break;
    case tkAutomatedTest:
        ShowEndPointPage();
        break;
    case tkRefresh:
        // In mode 3 the refresh is all the wizard was opened for, so cancelling it closes the
        // wizard.
        if (Mode == 3) {
            CloseWithCancel();
        } else {
            TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgRefresh);
            ShowPage(info);
        }
        break;
    case tkRefreshSettings: {
        TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgConfigureWebJotara);
        info.BackButton.Enabled = WebJotaraBackEnabled;
        ShowPage(info);
        break;
    }
    case tkTemplate:
        if (Mode == 1)
            ShowBlogListPage(ekTemplateChoice);
        break;
    case tkLogin:
        ShowPage(PvJBlogAccountPageInfo(pgAuthorization));
        break;
    default:
        break;
    }
}

// Goes forward where ReturnAfterCancel goes back: a skipped template download leads to the backup
// page, and a skipped backup to the completed set-up.
void TfrmPvJWizardBlogAccount::SkipTask()
{
    aniProgress->stop();
    switch (TaskKind) {
    case tkBackup:
        ShowBlogListPage(ekSetupComplete);
        break;
    case tkTemplate:
        ShowBackupPage();
        break;
    default:
        ShowAccountDetails(false);
        break;
    }
}

// Leads back to the page where the user can correct the input after an error. focusCredentials has
// an effect only at the end, where the account details are shown.
void TfrmPvJWizardBlogAccount::ReturnAfterFailure(bool focusCredentials)
{
    aniProgress->stop();
    auto signUpPage = [this] {
        TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgSignUp);
        info.NextButton = {true, 0, QStringLiteral("Sign &Up"), true};
        info.FocusControl = edtSignUpUserName;
        ShowPage(info);
    };
    auto signInPage = [this] {
        if (IsNew)
            ShowSignIn();
        else
            ShowChangePassword();
    };
    switch (TaskKind) {
    case tkSignUp:
    case tkVerifyAfterSignUp:
        signUpPage();
        return;
    case tkCreateBlog:
        ShowNewWebJotaraPage();
        return;
    case tkVerifySignIn:
        signInPage();
        return;
    case tkBlogsAfterSignUp:
    case tkBlogsAfterSignIn:
    case tkBlogsAfterCreate:
    case tkRefreshSettings:
        // Fetching blogs or settings is a follow-up step shared by several routes, so TaskKind
        // alone is not used. SignInKind picks the page: 3 sign-up, 4 sign-in or change of
        // password, 5 configuration, 6 a new blog. Any other value falls through to the account
        // details.
        switch (SignInKind) {
        case 3:
            signUpPage();
            return;
        case 4:
            signInPage();
            return;
        case 5: {
            TPvQjPageInfoRec info = PvJBlogAccountPageInfo(pgConfigureWebJotara);
            info.BackButton.Enabled = WebJotaraBackEnabled;
            ShowPage(info);
            return;
        }
        case 6:
            ShowNewWebJotaraPage();
            return;
        default:
            break;
        }
        break;
    default:
        break;
    }
    ShowAccountDetails(focusCredentials);
}

// ---------------------------------------------------------------- task events

void TfrmPvJWizardBlogAccount::ShowTaskError(const TPvJTaskStatusInfoRec& status)
{
    // Kind 2 and a status without an error object are passed over silently.
    if (status.Kind == 2 || !status.Error)
        return;
    status.Error->Show();
}

// Queues fn even when called on the wizard's own thread, so it runs after the current handler has
// returned. Unlike runTaskEvent it does not check the task id or a cancelled state; fn has to do
// that itself if it matters.
void TfrmPvJWizardBlogAccount::PostTaskEvent(std::function<void()> fn)
{
    QPointer<TfrmPvJWizardBlogAccount> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, fn = std::move(fn)] {
            if (!self)
                return;
            // The mutex is recursive because a handler may open a message box, whose event loop
            // can deliver the next event on the same thread. A plain mutex would block itself
            // there.
            std::lock_guard<std::recursive_mutex> lock(self->m_eventLock);
            fn();
        },
        Qt::QueuedConnection);
}

// Id 0 means the event carries no id and is let through. With TaskId 12 and ValidationTaskId 13,
// events 0, 12 and 13 are accepted and 11 is dropped.
bool TfrmPvJWizardBlogAccount::isOtherTask(std::int32_t taskId) const
{
    return taskId != 0 && taskId != TaskId && taskId != ValidationTaskId;
}

// The gate for hub events. It moves the handler to the wizard's thread if needed and checks
// closing, id and cancelled state when the handler is about to run, not when it is queued, since
// all three can change while it waits. posted forces the queue even on the wizard's own thread.
void TfrmPvJWizardBlogAccount::runTaskEvent(std::int32_t taskId, bool posted, std::function<void()> handler, bool afterAbort)
{
    QPointer<TfrmPvJWizardBlogAccount> self(this);
    auto run = [self, taskId, afterAbort, handler = std::move(handler)] {
        if (!self || self->m_closing)
            return;
        std::lock_guard<std::recursive_mutex> lock(self->m_eventLock);
        if (self->isOtherTask(taskId))
            return;
        // The user has left a cancelled step: a late answer of it must not carry on (or save).
        if (self->TaskState == tsAborted && !afterAbort)
            return;
        handler();
    };
    if (posted || QThread::currentThread() != thread())
        QMetaObject::invokeMethod(this, std::move(run), Qt::QueuedConnection);
    else
        run();
}

void TfrmPvJWizardBlogAccount::subscribeHub()
{
    TdmQeTaskManager* hub = dmQeTaskManager;
    if (!hub)
        return;
    m_subscribed = true;
    // A general failure while no step runs belongs to someone else's work.
    auto failed = [this](const pv::IntfPtr<IPvJQeTaskError>& error) {
        if (TaskState != tsRunning)
            return;
        TaskState = tsFailed;
        if (error)
            error->Show();
        ReturnAfterFailure(false);
    };
    auto offline = [this] {
        if (TaskState != tsRunning)
            return;
        TaskState = tsFailed;
        ShowErrorMessage(QStringLiteral("Internet connection is not available. Please check if you are connected to the Internet."), this);
        ReturnAfterFailure(false);
    };
    auto rejected = [this] {
        if (TaskState != tsRunning)
            return;
        // Makes the next press of Next on the account details retry the refused step instead of
        // taking the first-time route.
        CredentialsRefused = true;
        TaskState = tsFailed;
        ShowErrorMessage(QStringLiteral("Your user info may be incorrect or you may have insufficient user privilege. Please verify your "
                                        "user info or user privilege and try again."),
                         this);
        ReturnAfterFailure(true);
    };

    hub->OnAutoDiscoveryStart = [this](std::int32_t id, std::int32_t) { runTaskEvent(id, false, [this] { DoAutoDiscoveryStart(); }); };
    // Passes 0 because no task id is handed on here, so the id check cannot sort this event out;
    // only the closing and cancelled checks apply. The same holds for the other events passed with
    // 0 below.
    hub->OnRSDComplete = [this](const TPvLkQeTaskRSDCompleteRec& r) { runTaskEvent(0, false, [this, r] { DoRSDComplete(r); }); };
    hub->OnBlogHomepageUnreachable = [this](std::int32_t id, std::int32_t) { runTaskEvent(id, false, [this] { DoBlogHomepageUnreachable(); }); };
    hub->OnGetBlogListsComplete = [this](const TPvJCommunityBlogListCompleteRec& r) {
        runTaskEvent(0, true, [this, r] { DoGetBlogListsComplete(r); });
    };
    hub->OnApiTestStart = [this](std::int32_t id, std::int32_t) { runTaskEvent(id, false, [this] { DoApiTestStart(); }); };
    hub->OnApiLinkValidated = [](const TPvLkAPILinkValidationRec&) {};
    hub->OnAutomatedTestComplete = [this](const TPvLkAutomatedTestCompleteRec& r) {
        runTaskEvent(r.TaskId, false, [this, r] { DoAutomatedTestComplete(r); });
    };
    hub->OnAutomatedTestStart = [this](const TPvLkRuleTaskValueRec& r) { runTaskEvent(r.TaskId, false, [this, r] { DoAutomatedTestStart(r); }); };
    hub->OnAutomatedTestProgress = [this](std::int32_t position) { runTaskEvent(0, false, [this, position] { DoAutomatedTestProgress(position); }); };
    hub->OnAutomatedTestResult = [this](const TPvLkRuleTaskValueRec& r) { runTaskEvent(r.TaskId, false, [this, r] { DoAutomatedTestResult(r); }); };
    hub->OnRuleTaskError = [this, failed](const pv::IntfPtr<IPvJQeTaskError>& e) { runTaskEvent(0, false, [failed, e] { failed(e); }); };
    hub->OnRuleInternetUnavailable = [this, offline](std::int32_t id, std::int32_t) { runTaskEvent(id, false, offline); };
    hub->OnRuleUserInfoRejected = [this, rejected](std::int32_t id, std::int32_t) { runTaskEvent(id, false, rejected); };
    hub->OnApiLinkInvalid = [this](std::int32_t id, std::int32_t) { runTaskEvent(id, false, [this] { DoApiLinkInvalid(); }); };
    hub->OnCustomHostSaved = [this](const TPvLkQeTaskCustomHostSaveResultRec& r) { runTaskEvent(0, false, [this, r] { DoCustomHostSaved(r); }); };
    hub->OnBlogInternetUnavailable = [this, offline](std::int32_t id, std::int32_t) { runTaskEvent(id, false, offline); };
    hub->OnBlogUserInfoRejected = [this, rejected](std::int32_t id, std::int32_t) { runTaskEvent(id, false, rejected); };
    hub->OnBlogManagerError = [this, failed](const pv::IntfPtr<IPvJQeTaskError>& e) { runTaskEvent(0, false, [failed, e] { failed(e); }); };
    hub->OnImportStart = [] {};
    hub->OnImportProgress = [this](std::int32_t position) { runTaskEvent(0, false, [this, position] { DoImportProgress(position); }); };
    hub->OnImportBlogBegin = [this](std::int32_t count) { runTaskEvent(0, false, [this, count] { DoImportBlogBegin(count); }); };
    hub->OnImportItemDone = [this] { runTaskEvent(0, false, [this] { DoImportItemDone(); }); };
    hub->OnImportComplete = [this](const TPvLkImportPostCompleteRec& r) {
        runTaskEvent(r.TaskAction.TaskID, false, [this, r] { DoImportComplete(r); });
    };
    hub->OnImportSectionBegin = [this](std::int32_t blogListId, std::uint8_t kind) {
        runTaskEvent(0, false, [this, blogListId, kind] { DoImportSectionBegin(blogListId, kind); });
    };
    // The one event let through after a cancel. Because it also carries no id, TaskKind is
    // compared inside the handler, at the moment it runs.
    hub->OnGetTemplateComplete = [this](const TPvLkQeTaskGetTemplateResultRec& r) {
        runTaskEvent(
            0, false,
            [this, r] {
                if (TaskKind == tkTemplate)
                    DoGetTemplateComplete(r);
            },
            true);
    };
    hub->OnBlogTaskProgress = [this](std::int32_t id, std::int32_t position) {
        runTaskEvent(id, true, [this, id, position] {
            if (TaskKind == tkTemplate)
                DoBlogTaskProgress(id, position);
        });
    };
    hub->OnWebAuthComplete = [this](const TPvJQeTaskBlogAccountWebAuthCompleteInfoRec& r) {
        runTaskEvent(0, false, [this, r] { DoWebAuthComplete(r); });
    };
    hub->OnGetTokenComplete = [this](const TPvJQeTaskBlogAccountGetTokenCompleteInfoRec& r) {
        runTaskEvent(0, false, [this, r] { DoGetTokenComplete(r); });
    };
    hub->OnBlogListBackupFailed = [this](const TPvLkQeTaskIndividualBlogListBackupCompleteInfoRec& r) {
        runTaskEvent(0, false, [this, r] { DoBlogListBackupFailed(r); });
    };
    hub->OnSignUpComplete = [this](const TPvJSignupSNSAccountCompleteInfoRec& r) { runTaskEvent(0, false, [this, r] { DoSignUpComplete(r); }); };
    hub->OnCreateBlogComplete = [this](const TPvJCreateSNSAccountBlogCompleteInfoRec& r) {
        runTaskEvent(0, false, [this, r] { DoCreateBlogComplete(r); });
    };
    hub->OnGetUserInfoComplete = [this](const TPvJQeTaskGetUserInfoCompleteRec& r) {
        runTaskEvent(0, false, [this, r] { DoGetUserInfoComplete(r); });
    };
}

// Detaches this wizard from the hub. The list must match subscribeHub: the handlers capture a raw
// pointer, and one left behind would be called after the wizard is gone.
void TfrmPvJWizardBlogAccount::unsubscribeHub()
{
    // Set before the early return, so it also applies without a subscription. It stops events that
    // are already queued, which clearing the hub's slots cannot reach.
    m_closing = true;
    TdmQeTaskManager* hub = dmQeTaskManager;
    // The hub has a single slot per event. A wizard that is not subscribed must leave them alone,
    // or it would disconnect the one that is running.
    if (!hub || !m_subscribed)
        return;
    m_subscribed = false;
    hub->OnAutoDiscoveryStart = nullptr;
    hub->OnRSDComplete = nullptr;
    hub->OnBlogHomepageUnreachable = nullptr;
    hub->OnGetBlogListsComplete = nullptr;
    hub->OnApiTestStart = nullptr;
    hub->OnApiLinkValidated = nullptr;
    hub->OnAutomatedTestComplete = nullptr;
    hub->OnAutomatedTestStart = nullptr;
    hub->OnAutomatedTestProgress = nullptr;
    hub->OnAutomatedTestResult = nullptr;
    hub->OnRuleTaskError = nullptr;
    hub->OnRuleInternetUnavailable = nullptr;
    hub->OnRuleUserInfoRejected = nullptr;
    hub->OnApiLinkInvalid = nullptr;
    hub->OnCustomHostSaved = nullptr;
    hub->OnBlogInternetUnavailable = nullptr;
    hub->OnBlogUserInfoRejected = nullptr;
    hub->OnBlogManagerError = nullptr;
    hub->OnImportStart = nullptr;
    hub->OnImportProgress = nullptr;
    hub->OnImportBlogBegin = nullptr;
    hub->OnImportItemDone = nullptr;
    hub->OnImportComplete = nullptr;
    hub->OnImportSectionBegin = nullptr;
    hub->OnGetTemplateComplete = nullptr;
    hub->OnBlogTaskProgress = nullptr;
    hub->OnWebAuthComplete = nullptr;
    hub->OnGetTokenComplete = nullptr;
    hub->OnBlogListBackupFailed = nullptr;
    hub->OnSignUpComplete = nullptr;
    hub->OnCreateBlogComplete = nullptr;
    hub->OnGetUserInfoComplete = nullptr;
}

// ---------------------------------------------------------------- "Email us...", closing, theme

void TfrmPvJWizardBlogAccount::EmailUs()
{
    const QString mailbox = PvJSupportMailAddress();
    if (!mailbox.contains(QLatin1Char('@'))) {
        ShowInfoMessage(QStringLiteral("No support mail address is configured."), this);
        return;
    }
    // Only the addresses go out: never a user name, password or token.
    auto enc = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    QUrl home(edtBlogUrl->text().trimmed());
    // Removes a user name and password written into the homepage address before it goes into the
    // mail text.
    home.setUserInfo(QString());
    QString body = QStringLiteral("My blog server has the following details:\n");
    body += QStringLiteral("My Blog Homepage: %1\n\n").arg(home.toString());
    for (const TPvLkBlogApiRec& api : RSDReply.Apis) {
        // Host and path only: a sign-in or key in the address stays out of the mail.
        const QUrl url(api.ApiUrl.trimmed());
        const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        QString link = url.host();
        // QUrl reports -1 if the address names no port, and then nothing is added after the host.
        if (url.port() > 0)
            link += QLatin1Char(':') + QString::number(url.port());
        link += url.path();
        body += QStringLiteral("API Name: %1\n").arg(api.ApiName);
        body += QStringLiteral("API Link: ") + (https ? QStringLiteral("https://") : QStringLiteral("http://")) + link + QStringLiteral("\n\n");
    }
    // All three texts go into one arg call, which replaces the markers in a single pass. Chained
    // calls would take percent codes such as %20 in the encoded texts for further markers. The @
    // of the mailbox is put back because the encoding turns it into %40.
    const QString address = QStringLiteral("mailto:%1?subject=%2&Body=%3")
                                .arg(enc(mailbox).replace(QStringLiteral("%40"), QStringLiteral("@")),
                                     enc(QStringLiteral("New Blog Server Support Needed")), enc(body));
    pv::openOutsideLink(address);
}

void TfrmPvJWizardBlogAccount::closeEvent(QCloseEvent* event)
{
    if (GetActivePageIndex() == pgProgress && TaskState == tsRunning) {
        // Refused while a step runs: the step is stopped instead.
        event->ignore();
        // This leaves TaskState at tsAborted, so the next attempt to close passes the test above
        // and reaches the base class.
        TerminateTask();
        return;
    }
    TfrmPvQjWizard::closeEvent(event);
}

void TfrmPvJWizardBlogAccount::ApplyTheme(const TPvQjThemeInfoRec& theme)
{
    // The base class goes first, then the pages get their own colours, which replace the white set
    // in the constructor.
    TfrmPvQjWizard::ApplyTheme(theme);
    ApplyPageColors(theme);
}
