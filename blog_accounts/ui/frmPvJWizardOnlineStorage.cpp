/*
 * Runs a wizard that adds, changes and removes FTP storage accounts, with a separate branch for
 * blog server storage. The form handles widgets and the order of pages, while
 * TdmOnlineStorageWizard holds the account being edited, the cursors behind the grid and trees,
 * and the state of running work. NextPage, PreviousPage and CancelStep decide by the active page
 * or that state, and ShowWizardPage does the switch. Folder listing and address checks show the
 * progress page and continue in the callbacks set by bindData, which choose the next page. The
 * item models refer to the data module's cursors and must be destroyed before it.
 */
#include "blog_accounts/ui/frmPvJWizardOnlineStorage.h"

#include "blog_accounts/ui/dmOnlineStorageWizard.h"
#include "blog_accounts/ui/frmPvJWizardBlogAccount.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvSkinController.h"
#include "core/ui/frmPvJWizardProxySetup.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"
#include "platform/data/DataTreeModel.h"
#include "publishing/framSelectBlogListTree.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

namespace OnlineStorageForm {

// Must match the place of "Id" in the field list that bindData gives the grid's model.
constexpr int kFTPColDelete = 2;

// "Name", "Host" and, in remove mode, a delete button per row. The password is never a column.
class FTPAccountGridModel : public pv::DataTableModel {
public:
    using pv::DataTableModel::DataTableModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case 0: return QStringLiteral("Name");
            case 1: return QStringLiteral("Host");
            default: return QString();
            }
        }
        return pv::DataTableModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The column is bound to the account's id, so the display text is replaced by a cross and
        // the number does not show. Other roles still come from the base model.
        if (index.isValid() && index.column() == kFTPColDelete) {
            if (role == Qt::DisplayRole)
                return QStringLiteral("\u2716");
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignCenter);
            if (role == Qt::ToolTipRole)
                return QStringLiteral("Remove");
        }
        return pv::DataTableModel::data(index, role);
    }
};

// Both folder trees show one instance of this model. It changes nothing but the caption of the
// first column.
class FTPFolderTreeModel : public pv::DataTreeModel {
public:
    using pv::DataTreeModel::DataTreeModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
            return QStringLiteral("FTP Storage Folders");
        return pv::DataTreeModel::headerData(section, orientation, role);
    }
};

// A left press on a row's delete button removes the account (after the click was handled).
class FTPAccountGridMouse : public QObject {
public:
    // The form becomes the parent, so the filter is freed with it and the reference stays valid
    // for the filter's lifetime.
    explicit FTPAccountGridMouse(TfrmPvJWizardOnlineStorage& w) : QObject(&w), m_w(w) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QTableView* grid = m_w.grdFTPAccounts;
        // The filter sits on the viewport because a table view receives its mouse events there.
        // The event position is then already in the coordinates indexAt expects.
        if (watched == grid->viewport() && event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            const QModelIndex index = grid->indexAt(e->position().toPoint());
            // The column is visible only in remove mode, so outside it a press can never start a
            // removal.
            if (e->button() == Qt::LeftButton && index.isValid() && index.column() == kFTPColDelete && !grid->isColumnHidden(kFTPColDelete)) {
                // Moves the cursor to the pressed row through the currentRowChanged handler.
                // RemoveFocusedAccount takes no row and would otherwise ask about the one focused
                // before.
                grid->setCurrentIndex(index);
                QPointer<TfrmPvJWizardOnlineStorage> w(&m_w);
                QMetaObject::invokeMethod(&m_w, [w] { if (w) w->RemoveFocusedAccount(); }, Qt::QueuedConnection);
                // The press is consumed and the table does not handle it, which is why the current
                // row had to be set by hand above.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TfrmPvJWizardOnlineStorage& m_w;
};

} // namespace OnlineStorageForm

using namespace OnlineStorageForm;

// The data module is created before the body runs because bindData hands its cursors to the
// models. The order inside matters too: buildPages makes the widgets, bindData connects them, and
// only then are the accounts loaded and the boxes filled.
TfrmPvJWizardOnlineStorage::TfrmPvJWizardOnlineStorage(QWidget* owner)
    : TfrmPvQjWizard(owner), m_data(std::make_unique<TdmOnlineStorageWizard>())
{
    setObjectName(QStringLiteral("frmPvJWizardOnlineStorage"));
    setWindowTitle(QStringLiteral("Online Storage Setup"));
    resize(560, 460);
    buildPages();
    // Each page gets a white window colour in its own palette, so it does not take this colour
    // from the form.
    for (int i = 0; i < cxpcWizardPage->count(); ++i) {
        QWidget* page = cxpcWizardPage->widget(i);
        QPalette p = page->palette();
        p.setColor(QPalette::Window, Qt::white);
        page->setPalette(p);
    }
    bindData();

    // Page 9's tree: the first four display options on, the selection hidden, the storage column shown.
    TPvLkSelectBlogListTreeOptions options;
    options.BoldByStatus = true;
    options.Reserved = 1;
    options.ShowHeaders = true;
    options.ShowBorder = true;
    options.ShowRootLines = false;
    options.ToggleOnClick = false;
    options.FocusFirstChildOnClick = false;
    options.AutoSelectSingle = false;
    options.ExpandAfterRefresh = false;
    framBlogTree->SetDisplayOptions(options);
    framBlogTree->SetShowSelection(false);
    framBlogTree->SetShowSupportNewMedia(true);
    // Kind 7 is the view ShowAllBlogAccounts picks for all accounts, so the tree starts with the
    // full list.
    framBlogTree->SetViewKind(7);

    connect(acNext, &QAction::triggered, this, [this] { NextPage(); });
    connect(acBack, &QAction::triggered, this, [this] { PreviousPage(); });
    connect(acCancel, &QAction::triggered, this, [this] { CancelStep(); });

    m_data->LoadFTPAccounts();
    updateBlogPanel();
    fillBoxesFromAccount();
    InitThemeClient();
}

TfrmPvJWizardOnlineStorage::~TfrmPvJWizardOnlineStorage()
{
    // The views go before the cursors they show.
    tlFolders->setModel(nullptr);
    tlResultFolders->setModel(nullptr);
    grdFTPAccounts->setModel(nullptr);
    // The models hold references to cursors inside m_data, so they are deleted before it is reset.
    // The child widgets live on until the base destructor, which is why the views were detached
    // first.
    delete mdlFolders;
    delete mdlFTPAccounts;
    m_data.reset();
}

void TfrmPvJWizardOnlineStorage::bindData()
{
    TdmOnlineStorageWizard& d = *m_data;
    mdlFTPAccounts = new FTPAccountGridModel(*d.cdsFTPAccountListDisplay,
                                          {QStringLiteral("Name"), QStringLiteral("HostName"), QStringLiteral("Id")});
    grdFTPAccounts->setModel(mdlFTPAccounts);
    grdFTPAccounts->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grdFTPAccounts->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdFTPAccounts->horizontalHeader()->setSectionResizeMode(kFTPColDelete, QHeaderView::Fixed);
    grdFTPAccounts->setColumnWidth(kFTPColDelete, 32);
    // Hidden by default; ShowWizardPage shows the column when the accounts page opens in remove
    // mode.
    grdFTPAccounts->setColumnHidden(kFTPColDelete, true);
    // setModel gives the view a new selection model, so this connection has to come after it. The
    // grid's row number is used directly as the cursor's position, which keeps the focused account
    // in step with the grid.
    connect(grdFTPAccounts->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            m_data->cdsFTPAccountListDisplay->setPosition(current.row());
    });
    // A double click acts as Next. It is ignored in remove mode, where Next has no meaning on this
    // page.
    connect(grdFTPAccounts, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && !m_removeMode && index.column() != kFTPColDelete && IsActivePage(pgFTPAccounts))
            NextPage();
    });
    grdFTPAccounts->viewport()->installEventFilter(new FTPAccountGridMouse(*this));

    mdlFolders = new FTPFolderTreeModel(*d.cdsFTPDirListDisplay, {QStringLiteral("DisplayName")});
    // One model serves both trees, so the result page shows the same folders as the browse page.
    // Which branches are open is kept by each tree, so each is expanded on its own.
    for (QTreeView* tree : {tlFolders, tlResultFolders}) {
        tree->setModel(mdlFolders);
        tree->header()->setStretchLastSection(true);
    }
    connect(tlFolders, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            EnterFocusedFolder();
    });
    connect(btnGoUp, &QPushButton::clicked, this, [this] { GoUpFolder(); });
    connect(btnVerifyWebURL, &QPushButton::clicked, this, [this] { VerifyWebURL(); });
    connect(btnProxy, &QToolButton::clicked, this, [this] {
        // The QPointer turns null if the proxy wizard is destroyed while it runs, and deleteLater
        // is then skipped.
        QPointer<TfrmPvJWizardProxySetup> proxy = new TfrmPvJWizardProxySetup(this);
        proxy->Execute(0);
        if (proxy)
            proxy->deleteLater();
    });
    connect(btnSetup, &QPushButton::clicked, this, [this] { SetupBlogAccount(); });
    connect(chkShowAllBlogs, &QCheckBox::toggled, this, [this](bool all) { ShowAllBlogAccounts(all); });

    // The callbacks capture the form. They cannot outlive it, because the form owns the data
    // module and destroys it in its destructor.
    d.OnStatus = [this](const QString& text) { SetStatus(text); };
    d.OnFolderListReady = [this](const QString& displayPath) { showFolderPage(displayPath); };
    d.OnWebURLVerified = [this] {
        // The progress animation stops before the message, as it would otherwise run on behind the
        // open dialog.
        aniProgress->stop();
        ShowInfoMessage(QStringLiteral("Web URL verification passed."), this);
        ShowWizardPage(pgFTPAdvancedInfo, false, edtWebURL);
    };
    d.OnResult = [this](std::uint8_t kind, const QString& text, const pv::IntfPtr<IPvJQeTaskError>& error) { showResult(kind, text, error); };
}

// ---------------------------------------------------------------- entries

bool TfrmPvJWizardOnlineStorage::Execute()
{
    // The page is prepared before the base class runs the wizard, so the window opens on it with
    // the file server already chosen.
    m_data->SetSetupMode(TdmOnlineStorageWizard::smStart);
    rbFileServerStorage->setChecked(true);
    ShowWizardPage(pgMain);
    return TfrmPvQjWizard::Execute();
}

// Starts straight at the server page. The account is reset before the boxes are filled, so no
// values of an account edited earlier remain in them.
bool TfrmPvJWizardOnlineStorage::AddAccount()
{
    m_data->SetSetupMode(TdmOnlineStorageWizard::smAdd);
    m_data->NewAccount = true;
    m_data->ResetAccount();
    fillBoxesFromAccount();
    ShowWizardPage(pgFTPServerInfo);
    return TfrmPvQjWizard::Execute();
}

bool TfrmPvJWizardOnlineStorage::EditAccount(int accountId)
{
    m_data->SetSetupMode(TdmOnlineStorageWizard::smEdit);
    m_data->NewAccount = false;
    // GetAccountInfo takes no id and works on the selected account, so SelectAccount must come
    // first. If either fails, the wizard does not open.
    if (!m_data->SelectAccount(accountId) || !m_data->GetAccountInfo()) {
        // The wizard is not on screen yet, so the message belongs to the parent window.
        ShowErrorMessage(QStringLiteral("The FTP account could not be found."), parentWidget());
        return false;
    }
    fillBoxesFromAccount();
    ShowWizardPage(pgFTPServerInfo);
    return TfrmPvQjWizard::Execute();
}

bool TfrmPvJWizardOnlineStorage::IsAccountSelected() const
{
    return m_data->IsNewAccountAdded();
}

// ---------------------------------------------------------------- pages

void TfrmPvJWizardOnlineStorage::ShowWizardPage(int page, bool removeMode, QWidget* focus)
{
    // The data module supplies the page description, and the widgets that only the form knows are
    // added here. Every page change in this form goes through this method.
    TPvQjPageInfoRec info = m_data->PageInfo(page, removeMode);
    switch (page) {
    case pgMain:
        info.FocusControl = rbFileServerStorage->isChecked() ? rbFileServerStorage : rbBlogServerStorage;
        break;
    case pgFTPSetupType:
        info.FocusControl = rbAddFTPAccount->isChecked() ? rbAddFTPAccount
                            : rbConfigureFTPAccount->isChecked() ? rbConfigureFTPAccount
                                                                 : rbRemoveFTPAccount;
        break;
    case pgFTPServerInfo:
        info.FocusControl = edtHostName;
        break;
    case pgFTPAccountInfo:
        info.FocusControl = edtAccountName;
        break;
    case pgFTPAccounts:
        // Set on each visit to the accounts page, so opening it without the argument leaves remove
        // mode. NextPage and the grid's double click depend on this flag.
        m_removeMode = removeMode;
        grdFTPAccounts->setColumnHidden(kFTPColDelete, !removeMode);
        info.FocusControl = grdFTPAccounts;
        if (m_data->cdsFTPAccountListDisplay->recordCount() > 0) {
            // A cursor without a row has a negative position and is taken as row 0. Setting the
            // current index also moves the cursor there, so a visible account is focused whenever
            // the list has one.
            const int row = std::max(0, m_data->cdsFTPAccountListDisplay->position());
            grdFTPAccounts->setCurrentIndex(mdlFTPAccounts->index(row, 0));
        }
        break;
    case pgFTPBrowseDir:
        info.FocusControl = tlFolders;
        break;
    case pgFTPAdvancedInfo:
        info.FocusControl = edtWebURL;
        break;
    case pgFTPResult:
        tlResultFolders->expandAll();
        break;
    case pgBlogServerList:
        // A disabled tree cannot take the focus, so with no blog account it goes to the set-up
        // button.
        info.FocusControl = framBlogTree->isEnabled() ? static_cast<QWidget*>(framBlogTree) : btnSetup;
        break;
    default:
        break;
    }
    // The caller's widget wins over the page's usual one. This puts the cursor into the box that
    // caused an error.
    if (focus)
        info.FocusControl = focus;
    ShowPage(info);
}

void TfrmPvJWizardOnlineStorage::SetStatus(const QString& text)
{
    lblStatus->setText(text);
    // setText only schedules a redraw. The immediate one shows the text even when the caller goes
    // on working before events are handled.
    lblStatus->repaint();
}

void TfrmPvJWizardOnlineStorage::applySetupTypeChoices()
{
    // Configuring and removing need an account to work on, so with an empty list both choices and
    // their descriptions are disabled.
    const bool any = m_data->AccountCount() > 0;
    for (QWidget* w : {static_cast<QWidget*>(rbConfigureFTPAccount), static_cast<QWidget*>(rbRemoveFTPAccount),
                       static_cast<QWidget*>(lblConfigureFTPAccountDesc), static_cast<QWidget*>(lblRemoveFTPAccountDesc)})
        w->setEnabled(any);
    // A choice just disabled must not stay checked. With no accounts a checked Remove falls back
    // to Add; with two accounts it stays.
    if (!any || !(rbConfigureFTPAccount->isChecked() || rbRemoveFTPAccount->isChecked()))
        rbAddFTPAccount->setChecked(true);
}

void TfrmPvJWizardOnlineStorage::fillBoxesFromAccount()
{
    const TPvLkUIFTPInfoRec& a = m_data->Account;
    edtHostName->setText(a.Host.HostName);
    // A stored port of 0 means none was given, and 21, the standard FTP port, is shown; a port of
    // 2121 is shown unchanged.
    sePort->setValue(a.Host.Port > 0 ? a.Host.Port : 21);
    chkPassive->setChecked(a.UsePassive != 0);
    edtAccountName->setText(a.Name);
    edtUserName->setText(a.Username);
    edtPassword->setText(a.Password);
    edtWebURL->setText(a.URL);
}

bool TfrmPvJWizardOnlineStorage::fail(const QString& message, QLineEdit* box)
{
    // The message comes first, so the box has the focus once the dialog has closed.
    ShowInfoMessage(message, this);
    box->setFocus();
    return false;
}

void TfrmPvJWizardOnlineStorage::startListing()
{
    aniProgress->start();
    // The progress page is shown before the request, so that a callback made during the call can
    // replace it and is not covered by it afterwards.
    ShowWizardPage(pgProgress);
    m_data->RequestFolderList();
}

// Successful end of a listing, whether it began with the login or with a move to another folder.
void TfrmPvJWizardOnlineStorage::showFolderPage(const QString& displayPath)
{
    edtCurrentFolder->setText(displayPath);
    tlFolders->expandAll();
    // An empty listing has no first row to select, so the current index is left alone.
    if (mdlFolders->rowCount() > 0)
        tlFolders->setCurrentIndex(mdlFolders->index(0, 0));
    aniProgress->stop();
    btnGoUp->setEnabled(!m_data->IsAtRoot());
    ShowWizardPage(pgFTPBrowseDir);
}

void TfrmPvJWizardOnlineStorage::showResult(std::uint8_t kind, const QString& text, const pv::IntfPtr<IPvJQeTaskError>& error)
{
    // Takes each failure back to the page where its cause can be corrected, and every path leaves
    // the progress page.
    aniProgress->stop();
    switch (kind) {
    case TdmOnlineStorageWizard::rkLoginFailed:
        ShowErrorMessage(text, this);
        ShowWizardPage(pgFTPAccountInfo, false, edtUserName);
        break;
    // An unreachable server and an unknown host lead to the same place, since the host name is the
    // input to check in both cases.
    case TdmOnlineStorageWizard::rkNoConnection:
    case TdmOnlineStorageWizard::rkUnknownHost:
        ShowErrorMessage(text, this);
        ShowWizardPage(pgFTPServerInfo, false, edtHostName);
        break;
    case TdmOnlineStorageWizard::rkListingFailed:
        // A ready text is preferred and the error object is shown only without one. With neither,
        // the page changes silently.
        if (!text.isEmpty())
            ShowErrorMessage(text, this);
        else if (error)
            error->Show();
        ShowWizardPage(pgFTPServerInfo, false, edtHostName);
        break;
    case TdmOnlineStorageWizard::rkVerifyFailed:
        ShowErrorMessage(text, this);
        ShowWizardPage(pgFTPAdvancedInfo, false, edtWebURL);
        break;
    // A cancelled check needs no message. Unknown kinds are treated the same way, so the wizard
    // cannot stay on the progress page.
    case TdmOnlineStorageWizard::rkVerifyCancelled:
    default:
        ShowWizardPage(pgFTPAdvancedInfo, false, edtWebURL);
        break;
    }
}

// ---------------------------------------------------------------- Next, Back, Cancel

void TfrmPvJWizardOnlineStorage::NextPage()
{
    TdmOnlineStorageWizard& d = *m_data;
    // A page without a case, such as the progress page, ignores Next. Inside a case, leaving
    // before ShowWizardPage keeps the user on the page with the input unchanged.
    switch (GetActivePageIndex()) {
    case pgMain:
        if (rbFileServerStorage->isChecked()) {
            // Coming from the main page the choice always starts at Add. PreviousPage calls
            // applySetupTypeChoices without this line, so going back keeps the user's choice.
            rbAddFTPAccount->setChecked(true);
            applySetupTypeChoices();
            ShowWizardPage(pgFTPSetupType);
        } else {
            updateBlogPanel();
            ShowWizardPage(pgBlogServerList);
        }
        break;
    case pgFTPSetupType:
        if (rbAddFTPAccount->isChecked()) {
            // Remembered beyond this step: PreviousPage uses it to choose between the set-up types
            // and the account list.
            d.NewAccount = true;
            d.ResetAccount();
            fillBoxesFromAccount();
            ShowWizardPage(pgFTPServerInfo);
        } else {
            d.NewAccount = false;
            ShowWizardPage(pgFTPAccounts, rbRemoveFTPAccount->isChecked());
        }
        break;
    case pgFTPServerInfo: {
        QString host = edtHostName->text();
        const QString message = d.ValidateHost(host);
        if (!message.isEmpty()) {
            fail(message, edtHostName);
            break;
        }
        // Shows the host as ValidateHost leaves it, so the box and the value passed to SetHost are
        // the same.
        edtHostName->setText(host);
        d.SetHost(host, sePort->value(), chkPassive->isChecked());
        ShowWizardPage(pgFTPAccountInfo);
        break;
    }
    case pgFTPAccountInfo: {
        // The trimmed texts are written back, so what the user sees is what SetLogin stores.
        edtAccountName->setText(edtAccountName->text().trimmed());
        edtUserName->setText(edtUserName->text().trimmed());
        // The password is taken as typed: blanks may belong to it.
        QString message = d.ValidateAccountName(edtAccountName->text());
        if (!message.isEmpty()) {
            fail(message, edtAccountName);
            break;
        }
        if (edtUserName->text().isEmpty()) {
            fail(QStringLiteral("Please enter a valid %1.").arg(QStringLiteral("Username")), edtUserName);
            break;
        }
        // Trimming is for the test alone: three blanks are refused, while " ab " is passed on with
        // both blanks.
        if (edtPassword->text().trimmed().isEmpty()) {
            fail(QStringLiteral("Please enter a valid %1.").arg(QStringLiteral("Password")), edtPassword);
            break;
        }
        d.SetLogin(edtAccountName->text(), edtUserName->text(), edtPassword->text());
        // Browsing starts at the root, also for an account whose stored folder lies deeper. It has
        // to be set before the listing is requested.
        d.Account.RemotePath = QStringLiteral("/");
        // The request continues in a callback: showFolderPage opens the next page, or showResult
        // goes back to the faulty input.
        startListing();
        break;
    }
    case pgFTPAccounts:
        // In remove mode the row's delete button does the work and Next does nothing. Otherwise a
        // failed load keeps the list on screen.
        if (m_removeMode || !d.GetAccountInfo())
            break;
        fillBoxesFromAccount();
        ShowWizardPage(pgFTPServerInfo);
        break;
    case pgFTPBrowseDir:
        edtFTPPath->setText(edtCurrentFolder->text());
        // An account being configured keeps the web address it has.
        edtWebURL->setText(d.Account.Id != 0 && !d.Account.URL.isEmpty() ? d.Account.URL : QStringLiteral("http://"));
        ShowWizardPage(pgFTPAdvancedInfo);
        // Done after the page has been shown and the box has the focus, so typing continues behind
        // the prefix.
        edtWebURL->setCursorPosition(int(edtWebURL->text().size()));
        break;
    case pgFTPAdvancedInfo: {
        QString url = edtWebURL->text();
        const QString message = d.ValidateWebURL(url);
        if (!message.isEmpty()) {
            fail(message, edtWebURL);
            break;
        }
        // The stored address ends in a slash: "site/pics" becomes "site/pics/", and one that has
        // it already is unchanged.
        if (!url.endsWith(QLatin1Char('/')))
            url += QLatin1Char('/');
        edtWebURL->setText(url);
        // SaveAccount takes no values but the place for an error text, so the address must be in
        // the account before it is called.
        d.SetWebURL(url);
        QString why;
        // After a failed save the page stays open with its input, and the user can press Next
        // again.
        if (!d.SaveAccount(why)) {
            ShowErrorMessage(why.isEmpty() ? QStringLiteral("The FTP account could not be saved.")
                                           : QStringLiteral("The FTP account could not be saved: %1").arg(why),
                             this);
            edtWebURL->setFocus();
            break;
        }
        // Announced only after a successful save, so the id sent is the one the account has from
        // then on.
        TdmOnlineStorageWizard::AnnounceAccountChange(d.Account.Id, true);
        ShowWizardPage(pgFTPResult);
        break;
    }
    case pgFTPResult:
        CloseWithOk();
        break;
    default:
        break;
    }
}

// Each step back names its target page, so the progress page shown in between is never returned
// to.
void TfrmPvJWizardOnlineStorage::PreviousPage()
{
    switch (GetActivePageIndex()) {
    case pgFTPSetupType:
    case pgBlogServerList:
        ShowWizardPage(pgMain);
        break;
    case pgFTPServerInfo:
        // A new account came from the set-up types, an existing one from the account list. The
        // list opens with remove mode off, because editing is reached only from there.
        if (m_data->NewAccount)
            ShowWizardPage(pgFTPSetupType);
        else
            ShowWizardPage(pgFTPAccounts, false);
        break;
    case pgFTPAccountInfo:
        ShowWizardPage(pgFTPServerInfo);
        break;
    case pgFTPAccounts:
        // Removals on the list page may have emptied it, so the choices are worked out again
        // before they are shown.
        applySetupTypeChoices();
        ShowWizardPage(pgFTPSetupType);
        break;
    case pgFTPBrowseDir:
        ShowWizardPage(pgFTPAccountInfo);
        break;
    case pgFTPAdvancedInfo:
        ShowWizardPage(pgFTPBrowseDir);
        break;
    case pgFTPResult:
        ShowWizardPage(pgFTPAdvancedInfo);
        break;
    default:
        break;
    }
}

void TfrmPvJWizardOnlineStorage::CancelStep()
{
    // Cancel stops running work first and closes the wizard only when none is under way.
    switch (m_data->WorkState) {
    case TdmOnlineStorageWizard::wsListing:
        // All buttons are disabled while the listing is stopped, so it cannot be cancelled twice.
        // The page shown afterwards sets them anew.
        EnableButtons(false, false, false);
        SetStatus(QStringLiteral("Terminating current task..."));
        m_data->CancelFolderListing();
        aniProgress->stop();
        ShowWizardPage(pgFTPAccountInfo);
        break;
    case TdmOnlineStorageWizard::wsVerifying:
        SetStatus(QStringLiteral("Canceling Web URL verification..."));
        EnableButtons(false, false, false);
        // The page is not changed here. The wizard leaves the progress page when the data module
        // reports the outcome, which showResult or the verified callback handles.
        m_data->CancelVerification();
        break;
    default:
        CloseWithCancel();
        break;
    }
}

void TfrmPvJWizardOnlineStorage::closeEvent(QCloseEvent* event)
{
    // Closing the window while work runs acts as Cancel. During a listing, for example, the first
    // attempt leads back to the account page and the second closes the wizard.
    if (m_data->WorkState != TdmOnlineStorageWizard::wsIdle) {
        // Running work is stopped first; the wizard stays until it has.
        event->ignore();
        CancelStep();
        return;
    }
    TfrmPvQjWizard::closeEvent(event);
}

void TfrmPvJWizardOnlineStorage::ApplyTheme(const TPvQjThemeInfoRec& theme)
{
    TfrmPvQjWizard::ApplyTheme(theme);
    // The pages carry their own palettes from the constructor and do not simply follow the form's
    // colours, so they are coloured separately after the base class.
    ApplyPageColors(theme);
}

// ---------------------------------------------------------------- folders, web address, removal

void TfrmPvJWizardOnlineStorage::EnterFocusedFolder()
{
    const QModelIndex index = tlFolders->currentIndex();
    // A double click while a listing or check still runs is ignored, so two requests never
    // overlap.
    if (!index.isValid() || m_data->WorkState != TdmOnlineStorageWizard::wsIdle)
        return;
    const pv::RowId row = mdlFolders->rowId(index);
    const pv::DataTable& t = *m_data->FTPDirTable;
    const pv::DataValue* values = t.rowValues(row);
    // The index may refer to a row the table no longer holds, and then there is nothing to enter.
    if (!values)
        return;
    // Type 0 marks the row that leads up; other rows are folders to enter. Both values are copied
    // now, because values points into the table that a new listing refills.
    const bool top = values[t.fieldIndex(QStringLiteral("Type"))].toInt() == 0;
    const QString name = values[t.fieldIndex(QStringLiteral("DirName"))].toString();
    aniProgress->start();
    ShowWizardPage(pgProgress);
    // False means that no listing was started and no callback will follow, so the browse page is
    // put back at once. On true showFolderPage or showResult takes over.
    const bool moved = top ? m_data->GoUp() : m_data->EnterFolder(name);
    if (!moved) {
        aniProgress->stop();
        ShowWizardPage(pgFTPBrowseDir);
    }
}

void TfrmPvJWizardOnlineStorage::GoUpFolder()
{
    // At the root there is no folder above. The state is tested as well, so the button cannot
    // start a second listing.
    if (m_data->IsAtRoot() || m_data->WorkState != TdmOnlineStorageWizard::wsIdle)
        return;
    aniProgress->start();
    ShowWizardPage(pgProgress);
    if (!m_data->GoUp()) {
        aniProgress->stop();
        ShowWizardPage(pgFTPBrowseDir);
    }
}

void TfrmPvJWizardOnlineStorage::VerifyWebURL()
{
    QString url = edtWebURL->text();
    // Applies the same check and closing slash as Next, so the address tested is the one that
    // would be saved. It goes into the account in memory; nothing is stored yet.
    const QString message = m_data->ValidateWebURL(url);
    if (!message.isEmpty()) {
        fail(message, edtWebURL);
        return;
    }
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    edtWebURL->setText(url);
    m_data->SetWebURL(url);
    aniProgress->start();
    ShowWizardPage(pgProgress);
    // The outcome arrives by callback, and success, failure and cancellation all lead back to the
    // web address page.
    m_data->VerifyWebURL();
}

void TfrmPvJWizardOnlineStorage::RemoveFocusedAccount()
{
    const QString name = m_data->FocusedAccountName();
    // Id 0 means that no account is focused, and no question is asked.
    if (m_data->FocusedAccountId() == 0)
        return;
    if (AskYesNo(QStringLiteral("Are you sure you want to remove \"%1\" ?").arg(name), this) != kMrYes)
        return;
    // After the question's window has gone (message 3339).
    QPointer<TfrmPvJWizardOnlineStorage> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            // The call deletes the account focused at that moment, so the cursor must stay on its
            // row between the answer and this call.
            if (self)
                self->m_data->DeleteFocusedAccount();
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------- blog server storage

void TfrmPvJWizardOnlineStorage::updateBlogPanel()
{
    // With no blog account the hint panel appears and the tree and its filter are disabled. Run at
    // start and on each entry from the main page, since accounts may have changed in between.
    const bool empty = framBlogTree->IsEmpty();
    pnlNoBlogAccount->setVisible(empty);
    framBlogTree->setEnabled(!empty);
    chkShowAllBlogs->setEnabled(!empty);
}

void TfrmPvJWizardOnlineStorage::ShowAllBlogAccounts(bool all)
{
    // The panel is not updated here. A filtered view without rows therefore keeps the check box
    // enabled, and the user can switch back to the full list.
    framBlogTree->SetViewKind(all ? 7 : 9);
}

void TfrmPvJWizardOnlineStorage::SetupBlogAccount()
{
    QPointer<TfrmPvJWizardBlogAccount> wizard = new TfrmPvJWizardBlogAccount(this);
    const int result = wizard->Execute(0, 0, QString());
    if (wizard)
        wizard->deleteLater();
    // A cancelled wizard leaves the tree and panel as they were.
    if (result != kMrOk)
        return;
    // Sets the kind the tree already has, so the list is brought up to date without changing the
    // filter the user chose.
    framBlogTree->SetViewKind(framBlogTree->ViewKind());
    // The wizard ended with OK, so the controls are enabled directly and the tree is not asked
    // whether it is empty.
    pnlNoBlogAccount->setVisible(false);
    framBlogTree->setEnabled(true);
    chkShowAllBlogs->setEnabled(true);
    framBlogTree->setFocus();
}
