// The microblog account wizard: creation, the start, provider, account and message-source pages, the
// sign-in paths, verification and storing.
#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"

#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmMyArticle.h"
#include "blog_accounts/PvJSNSAccountManager.h"
#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/frmPvJWizardProxySetup.h"
#include "foundation/PvLinkOpener.h"
#include "microblog_ui/PvJMicroBlogImages.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace mbsignin {
namespace {

const QString kServices = QStringLiteral("Services");
// Where "Find out more >>" leads: the program's page about own message sources.
const QString kAppKeyAddressKey = QStringLiteral("MicroBlogAppKeyAddress");

// Gives the address as stored in the options, or an empty string when the options are not there,
// the value is missing or it is not a web address. Callers read empty as "no link":
// nextOnAccountInfo then hides the label, and a click on it does nothing.
QString appKeyAddress()
{
    if (!PvAmbrel || !PvAmbrel->AppOptions())
        return {};
    const QString address = PvAmbrel->AppOptions()->ReadString(kServices, kAppKeyAddressKey, QString()).trimmed();
    return pv::isWebAddress(address) ? address : QString();
}

// A grid over one of the account module's row sets: the service icon in the first column, links
// blue and underlined, read under the row set's lock (the hub reads it from its workers).
class MicroBlogGridModel : public pv::DataTableModel {
public:
    // The list of link columns must not be empty, because last() is read from it. With more than
    // one entry the last one is the sign-up column. A button column of -1 means that the grid has
    // none. The lock is kept by reference, so it has to outlive the model.
    MicroBlogGridModel(pv::DataCursor& cursor, const QStringList& fields, const QStringList& captions, QList<int> links,
                       int buttonColumn, std::recursive_mutex& lock, QObject* parent)
        : pv::DataTableModel(cursor, fields, parent), m_captions(captions), m_links(std::move(links)),
          m_buttonColumn(buttonColumn), m_lock(lock)
    {
    }
    bool isLink(int column) const { return m_links.contains(column); }
    // A link cell is shown and acts as one only while it holds a web address (some services give a
    // description there); the sign-up cell stands for the hidden address beside it.
    QString addressAt(const QModelIndex& index) const
    {
        // With links {2, 3}, as in the provider grid, column 3 takes its address from the hidden
        // column 4, while column 2 uses its own text. With links {2}, as in the account grid, the
        // size test fails and column 2 uses its own text too.
        const int column = index.column() == m_links.last() && m_links.size() > 1 ? index.column() + 1 : index.column();
        // Reads through the base class on purpose. The override of data() calls isLinkAt(), which
        // comes back here, so asking the override for the display text would recurse without end.
        return pv::DataTableModel::data(this->index(index.row(), column), Qt::DisplayRole).toString().trimmed();
    }
    bool isLinkAt(const QModelIndex& index) const { return isLink(index.column()) && pv::isWebAddress(addressAt(index)); }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_captions.value(section);
        return pv::DataTableModel::headerData(section, orientation, role);
    }
    // The special columns come first and answer just the roles they change; any other role falls
    // through to the link styling and then to the base model, which delivers the plain cell value.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        // Held until the function returns, so the link test and the final read see the row set in
        // the same state.
        std::lock_guard g(m_lock);
        const int column = index.column();
        // The cell's value is the number of the service. It goes to the picture lookup, and the
        // display text is emptied so that the number does not appear beside the icon.
        if (column == 0) {
            if (role == Qt::DecorationRole)
                return PvJMicroBlogImages::ProviderPixmap(pv::DataTableModel::data(index, Qt::DisplayRole).toInt());
            if (role == Qt::DisplayRole)
                return QString();
            if (role == Qt::ToolTipRole)
                return {};
        }
        // A valid index has a column of 0 or more, so a button column of -1 matches nothing here.
        if (column == m_buttonColumn) {
            if (role == Qt::DisplayRole)
                return QStringLiteral("\u2716");
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignCenter);
            if (role == Qt::ToolTipRole)
                return QCoreApplication::translate("TfrmPvJWizardMicroBlogAccount", "Remove");
        }
        if (isLinkAt(index)) {
            if (role == Qt::ForegroundRole)
                return QColor(0, 0, 255);
            if (role == Qt::FontRole) {
                QFont font;
                font.setUnderline(true);
                return font;
            }
            // Centres the sign-up column of the provider grid. The account grid has a single link
            // column, its homepage, which keeps the alignment of the base model.
            if (role == Qt::TextAlignmentRole && column == m_links.last() && m_links.size() > 1)
                return int(Qt::AlignCenter);
        }
        return pv::DataTableModel::data(index, role);
    }

private:
    QStringList m_captions;
    QList<int> m_links;
    int m_buttonColumn;
    std::recursive_mutex& m_lock;
};

// The mouse over a grid: the hand over links, a left press on a link or a button column acts.
class GridMouse : public QObject {
public:
    // The grid becomes the parent, so the filter goes when the grid goes. The first function
    // decides which cells show the hand and accept a press, the second one carries the press out.
    // The filter has to be installed on the grid's viewport, since events of other objects are
    // passed on untouched.
    GridMouse(QTableView* grid, std::function<bool(const QModelIndex&)> active, std::function<void(const QModelIndex&)> press)
        : QObject(grid), m_grid(grid), m_active(std::move(active)), m_press(std::move(press))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_grid->viewport())
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::MouseMove: {
            // The position is relative to the viewport, which is what indexAt() expects. Moves
            // arrive without a pressed button because newGrid() turns mouse tracking on.
            const QModelIndex index = m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            m_grid->viewport()->setCursor(index.isValid() && m_active(index) ? Qt::PointingHandCursor : Qt::ArrowCursor);
            break;
        }
        case QEvent::Leave:
            m_grid->viewport()->setCursor(Qt::ArrowCursor);
            break;
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_grid->indexAt(e->position().toPoint());
            // Presses with another button or on an ordinary cell leave the switch and reach the
            // view, which selects the row as usual.
            if (e->button() != Qt::LeftButton || !index.isValid() || !m_active(index))
                break;
            // The view does not see this press, as the filter returns true below, so the row has
            // to be made current here. That also moves the module's row set through the
            // currentRowChanged handler before the action runs.
            m_grid->setCurrentIndex(index);
            // after the press has been handled: the action may ask a question or change the rows
            QPointer<QTableView> grid(m_grid);
            // The queued call carries its own copy of the function and does not use the filter
            // object, which may be gone by then together with the grid.
            const auto press = m_press;
            // A plain index would point at a wrong row if rows changed before the queued call
            // runs. The persistent one follows its row and becomes invalid when the row is
            // removed, and then nothing is done.
            const QPersistentModelIndex at(index);
            QMetaObject::invokeMethod(
                m_grid, [grid, press, at] {
                    if (grid && at.isValid())
                        press(at);
                },
                Qt::QueuedConnection);
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* m_grid;
    std::function<bool(const QModelIndex&)> m_active;
    std::function<void(const QModelIndex&)> m_press;
};

// Common set-up of both grids: read-only, one whole row selected at a time, no row numbers. The
// model is set by the caller, and the selection model can be connected only after that.
QTableView* newGrid(QWidget* parent, const char* name)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(false);
    grid->verticalHeader()->hide();
    // Without tracking, move events would come only while a button is held, and the hand cursor
    // over links would not appear.
    grid->setMouseTracking(true);
    grid->setWordWrap(false);
    return grid;
}

// Plain text format shows characters such as "<" or "&" as they are, so the texts need no
// escaping. A label that needs markup, like lblAuthorize, is made directly instead.
QLabel* newText(QWidget* parent, const QString& text, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A maxLength of 0 keeps the default limit of QLineEdit, as for the App Secret; a positive value,
// such as 50 for the account name, cuts longer input. A masked edit shows its text as a password.
QLineEdit* newEdit(QWidget* parent, const char* name, int maxLength, bool masked = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The page is created without a parent; every caller in this code hands it to AddPage. The order
// of those AddPage calls decides the page index, so a new page in the middle would shift the ones
// behind it.
QWidget* newPage(const char* name)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

QFrame* newLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace
} // namespace mbsignin

using mbsignin::appKeyAddress;

// Builds all pages first, then connects the buttons and the hub, then shows the start page. The
// hub's handlers write to labels and change pages, so they may be set only when the widgets exist.
// Run() later replaces the start page when another mode is asked for.
TfrmPvJWizardMicroBlogAccount::TfrmPvJWizardMicroBlogAccount(QWidget* parent) : TfrmPvQjWizard(parent)
{
    setObjectName(QStringLiteral("frmPvJWizardMicroBlogAccount"));
    setWindowTitle(tr("Microblog Account Setup"));
    resize(540, 440);
    Finished = false;
    VerifyOnly = false;
    Account.Token.clear();
    Account.TokenSecret.clear();
    if (dmImages)
        dmImages->AssignImage32(13, imgNewPost);
    // pages in index order: 0 to 5, 6 to 8, 9 to 12
    buildSignInPages();
    buildBackupPages();
    buildAuthorizePages();

    connect(acNext, &QAction::triggered, this, [this] { GoNext(); });
    connect(acBack, &QAction::triggered, this, [this] { GoBack(); });
    connect(acCancel, &QAction::triggered, this, [this] { cancelPressed(); });

    takeOverHubEvents();
    InitThemeClient();
    enterStartPage();
}

// The hub's events are released first, so that no completion reaches a form that is being taken
// apart. The grids then let go of their models, which refer to row sets and locks that belong to
// the account module and not to this form.
TfrmPvJWizardMicroBlogAccount::~TfrmPvJWizardMicroBlogAccount()
{
    releaseHubEvents();
    Account.Picture.clear();
    Account.Picture16.clear();
    for (QTableView* grid : {cxgProviders, cxgAccounts})
        if (grid)
            grid->setModel(nullptr);
}

// Mode 0 opens the start page, 1 goes straight to adding an account, 2 configures the account
// AccountId and 3 refreshes its lists. The first page is prepared before the modal loop starts.
// The result is that of ShowModal(), or 0 when mode 1 stops at the community question and no
// window is shown.
int TfrmPvJWizardMicroBlogAccount::Run(int Mode, std::int32_t AccountId)
{
    RunMode = std::uint8_t(Mode);
    switch (Mode) {
    case 0:
        enterStartPage();
        break;
    case 1:
        if (!communityCheck())
            return 0;
        startNewAccount();
        break;
    case 2:
    case 3: {
        TPvLkMicroBlogAccountRec found;
        if (dmMicroBlogAccount && AccountId > 0)
            dmMicroBlogAccount->GetAccount(AccountId, false, found);
        // The record starts empty, so an id that differs from the one asked for means nothing was
        // found. The test on AccountId itself is needed too: with AccountId 0 the empty record's
        // id could match.
        if (found.AccountId != AccountId || AccountId <= 0) {
            // an account that is gone: the start page instead of an empty form
            enterStartPage();
            break;
        }
        Account = found;
        Provider = {};
        if (dmMicroBlogAccount) {
            dmMicroBlogAccount->LocateProvider(Account.HostId);
            dmMicroBlogAccount->GetServerInfo(Account.HostId, Provider);
        }
        // When the service is not found in the module's list, the account's own host id stands in
        // as the service code, so that later requests still name a service. The same is done in
        // DoNextPage for an account picked from the list.
        if (Provider.ServiceCode == 0)
            Provider.ServiceCode = Account.HostId;
        if (Mode == 2) {
            configureCurrentAccount();
        } else {
            EditMode = 1;
            runRefreshBoth();
        }
        break;
    }
    default:
        break;
    }
    const int result = ShowModal();
    // After adding or refreshing, the account is handed to the hub for its automatic updates,
    // provided it got an id, which means it is stored. Configuring through mode 2 leaves this out.
    if (Mode != 2 && Account.AccountId > 0 && dmQeTaskManager)
        dmQeTaskManager->SetMicroBlogAutoUpdate(Account);
    return result;
}

// ---------------------------------------------------------------- pages

void TfrmPvJWizardMicroBlogAccount::buildSignInPages()
{
    // 0: the start page is the base form's cxtsMain
    {
        auto* l = new QVBoxLayout(cxtsMain);
        l->setContentsMargins(24, 16, 24, 16);
        l->setSpacing(4);
        // Makes one radio button with its explanation below. The two pointers are passed by
        // reference, so the call fills the form's own members, which enterStartPage() and
        // DoNextPage() read later.
        auto choice = [&](QRadioButton*& rb, QLabel*& label, const QString& caption, const char* name, const QString& text,
                          const char* labelName) {
            rb = new QRadioButton(caption, cxtsMain);
            rb->setObjectName(QString::fromLatin1(name));
            SetBoldFont(rb);
            NextOnDoubleClick(rb);
            label = mbsignin::newText(cxtsMain, text, labelName);
            label->setIndent(20);
            l->addWidget(rb);
            l->addWidget(label);
            l->addSpacing(10);
        };
        choice(rbAddAccount, lblAddAccount, tr("Add a new microblog account"), "rbAddAccount",
               tr("Add a new microblog account to Larkspan."), "lblAddAccount");
        choice(rbConfigureAccount, lblConfigureAccount, tr("Configure an existing microblog account"), "rbConfigureAccount",
               tr("View or change the settings of existing microblog accounts."), "lblConfigureAccount");
        choice(rbRemoveAccount, lblRemoveAccount, tr("Remove an existing microblog account"), "rbRemoveAccount",
               tr("Remove an existing microblog account from Larkspan. When the account is removed, it will not affect your "
                  "online microblog account."),
               "lblRemoveAccount");
        // Adding is the one choice that works without stored accounts; enterStartPage() disables
        // the other two when there are none.
        rbAddAccount->setChecked(true);
        l->addStretch(1);
    }
    // 1: the services
    cxtsSelectSupportedHost = mbsignin::newPage("cxtsSelectSupportedHost");
    buildProviderGrid(cxtsSelectSupportedHost);
    AddPage(cxtsSelectSupportedHost);
    // 2: the stored accounts
    cxtsSelectExistingAccount = mbsignin::newPage("cxtsSelectExistingAccount");
    buildAccountGrid(cxtsSelectExistingAccount);
    AddPage(cxtsSelectExistingAccount);
    // 3: the account's name and login
    {
        cxtsAccountInfo = mbsignin::newPage("cxtsAccountInfo");
        auto* l = new QVBoxLayout(cxtsAccountInfo);
        l->setContentsMargins(20, 12, 20, 8);
        auto* nameHeader = mbsignin::newText(cxtsAccountInfo, tr("Microblog Account Name"), "lblAccountNameHeader");
        SetBoldFont(nameHeader);
        l->addWidget(nameHeader);
        l->addWidget(mbsignin::newLine(cxtsAccountInfo));
        edAccountName = mbsignin::newEdit(cxtsAccountInfo, "edAccountName", 50);
        l->addWidget(edAccountName);
        l->addWidget(mbsignin::newText(cxtsAccountInfo,
                             tr("Type in a name which you would like to refer to this Microblog account as. For example: \"My Microblog\"."),
                             "lblAccountNameHint"));
        pnlUserPassword = new QWidget(cxtsAccountInfo);
        pnlUserPassword->setObjectName(QStringLiteral("pnlUserPassword"));
        auto* up = new QVBoxLayout(pnlUserPassword);
        up->setContentsMargins(0, 8, 0, 0);
        // "Username && Password": the doubled ampersand is the caption's one ampersand
        auto* userHeader = mbsignin::newText(pnlUserPassword, tr("Username & Password"), "lblUserPasswordHeader");
        SetBoldFont(userHeader);
        up->addWidget(userHeader);
        up->addWidget(mbsignin::newLine(pnlUserPassword));
        auto* form = new QFormLayout();
        edUsername = mbsignin::newEdit(pnlUserPassword, "edUsername", 100);
        edPassword = mbsignin::newEdit(pnlUserPassword, "edPassword", 50, true);
        form->addRow(tr("Username:"), edUsername);
        form->addRow(tr("Password:"), edPassword);
        up->addLayout(form);
        l->addWidget(pnlUserPassword);
        auto* buttons = new QHBoxLayout();
        btnProxy = new QPushButton(tr("Proxy Settings..."), cxtsAccountInfo);
        btnProxy->setObjectName(QStringLiteral("btnProxy"));
        btnVerify = new QPushButton(tr("&Verify"), cxtsAccountInfo);
        btnVerify->setObjectName(QStringLiteral("btnVerify"));
        // Hidden until the user changes the password of a stored account; the textChanged handler
        // below shows it, and enterAccountInfo() hides it again where it does not apply.
        btnVerify->setVisible(false);
        buttons->addWidget(btnProxy);
        buttons->addStretch(1);
        buttons->addWidget(btnVerify);
        l->addLayout(buttons);
        l->addStretch(1);
        lblPrivacy = mbsignin::newText(cxtsAccountInfo,
                             tr("Privacy Policy: Your account password is encrypted and stored in the local database, please rest "
                                "assured that Jotara will not store your account password on the server without your permission."),
                             "lblPrivacy");
        QPalette grey = lblPrivacy->palette();
        grey.setColor(QPalette::WindowText, QColor(85, 85, 85));
        lblPrivacy->setPalette(grey);
        l->addWidget(lblPrivacy);
        AddPage(cxtsAccountInfo);

        connect(btnProxy, &QPushButton::clicked, this, [this] {
            // The dialog runs its own event loop and may be destroyed before Execute() returns,
            // for instance with its parent. The guarded pointer is then null and the deletion is
            // skipped.
            QPointer<TfrmPvJWizardProxySetup> proxy = new TfrmPvJWizardProxySetup(this);
            proxy->Execute(0);
            if (proxy)
                proxy->deleteLater();
        });
        connect(btnVerify, &QPushButton::clicked, this, [this] {
            // Must be set before the request starts: onAccountVerified() reads it to report the
            // result and stay on the page instead of storing the account.
            VerifyOnly = true;
            startVerification();
        });
        // a changed password of a stored account may be checked before it is saved
        connect(edPassword, &QLineEdit::textChanged, this, [this] {
            // Setting the text from code also sends textChanged. The flag tells that apart from
            // typing, so filling the page for a stored account does not bring up the button.
            // Services with a browser sign-in have no password to check.
            if (!m_fillingFields && EditMode == 1 && signInKind() == 0)
                btnVerify->setVisible(true);
        });
    }
    // 4: kept for its index
    cxtsFillHomePage = mbsignin::newPage("cxtsFillHomePage");
    AddPage(cxtsFillHomePage);
    // 5: the progress
    {
        cxtsProgressAnimation = mbsignin::newPage("cxtsProgressAnimation");
        auto* progress = new QVBoxLayout(cxtsProgressAnimation);
        progress->setContentsMargins(24, 24, 24, 24);
        progress->addStretch(1);
        imgAnimation = new QLabel(cxtsProgressAnimation);
        imgAnimation->setObjectName(QStringLiteral("imgAnimation"));
        imgAnimation->setAlignment(Qt::AlignHCenter);
        imgAnimation->setMinimumHeight(40);
        m_animation = new QMovie(this);
        imgAnimation->setMovie(m_animation);
        lblStatus = mbsignin::newText(cxtsProgressAnimation, tr("Initializing..."), "lblStatus");
        lblStatus->setAlignment(Qt::AlignHCenter);
        pbProgress = new QProgressBar(cxtsProgressAnimation);
        pbProgress->setObjectName(QStringLiteral("pbProgress"));
        pbProgress->setTextVisible(false);
        pbProgress->hide();
        progress->addWidget(imgAnimation);
        progress->addWidget(lblStatus);
        progress->addWidget(pbProgress);
        progress->addStretch(2);
        AddPage(cxtsProgressAnimation);
    }
}

// Shows the services with their icon, name, homepage and a sign-up cell. The current row of the
// grid is copied to the module's row set, because DoNextPage() asks the module, not the grid,
// which service was chosen.
void TfrmPvJWizardMicroBlogAccount::buildProviderGrid(QWidget* page)
{
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(12, 12, 12, 12);
    cxgProviders = mbsignin::newGrid(page, "cxgProviders");
    l->addWidget(cxgProviders);
    // Without the account module the page keeps an empty grid that has no model. Code that uses
    // the grid later therefore tests model() first.
    if (!dmMicroBlogAccount)
        return;
    // Columns 2 and 3 are links. Column 3 is the sign-up cell, and its address lies in column 4,
    // which is hidden below and must directly follow it.
    auto* model = new mbsignin::MicroBlogGridModel(
        *dmMicroBlogAccount->cdsMicroBlogServiceProvider,
        {QStringLiteral("ProviderId"), QStringLiteral("ProviderName"), QStringLiteral("ProviderURL"), QStringLiteral("Register"),
         QStringLiteral("ProviderRegisterURL")},
        {QString(), tr("Name"), tr("Homepage"), QString(), tr("Register URL")}, {2, 3}, -1, PvMicroBlogProvidersLock(),
        cxgProviders);
    cxgProviders->setModel(model);
    QHeaderView* header = cxgProviders->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    cxgProviders->setColumnWidth(0, 24);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    cxgProviders->setColumnWidth(3, 70);
    cxgProviders->setColumnHidden(4, true);
    // This has to come after setModel(), which gives the view a new selection model; a connection
    // made earlier would be tied to the old one.
    connect(cxgProviders->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [](const QModelIndex& current) {
        if (!current.isValid() || !dmMicroBlogAccount)
            return;
        // The row set is shared with other threads, so its position is moved under the same lock
        // the model reads with.
        std::lock_guard g(PvMicroBlogProvidersLock());
        dmMicroBlogAccount->cdsMicroBlogServiceProvider->setPosition(current.row());
    });
    // A double click works as Next, but not in the link columns, where the first press may already
    // have opened the browser. The column alone decides: a homepage cell that holds just a
    // description does not go on either.
    connect(cxgProviders, &QTableView::doubleClicked, this, [this, model](const QModelIndex& index) {
        if (index.isValid() && !model->isLink(index.column()) && IsActivePage(kPageSelectHost) && acNext->isEnabled())
            GoNext();
    });
    cxgProviders->viewport()->installEventFilter(new mbsignin::GridMouse(
        cxgProviders, [model](const QModelIndex& index) { return model->isLinkAt(index); },
        [model](const QModelIndex& index) {
            // the homepage cell shows its address; the sign-up cell stands for the row's register address
            const QString address = model->addressAt(index);
            if (pv::isWebAddress(address))
                pv::openOutsideLink(address);
        }));
}

// Serves both configuring and removing. Column 3 carries the account id but is drawn as a cross by
// the model, and it is visible only while removing. The current row is copied to the module's row
// set, which DoNextPage() relies on.
void TfrmPvJWizardMicroBlogAccount::buildAccountGrid(QWidget* page)
{
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(12, 12, 12, 12);
    cxgAccounts = mbsignin::newGrid(page, "cxgAccounts");
    l->addWidget(cxgAccounts);
    if (!dmMicroBlogAccount)
        return;
    auto* model = new mbsignin::MicroBlogGridModel(
        *dmMicroBlogAccount->cdsMicroBlogAccount,
        {QStringLiteral("HostId"), QStringLiteral("AccountName"), QStringLiteral("Homepage"), QStringLiteral("AccountId")},
        {QString(), tr("Name"), tr("Homepage"), QString()}, {2}, 3, PvMicroBlogAccountsLock(), cxgAccounts);
    cxgAccounts->setModel(model);
    QHeaderView* header = cxgAccounts->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    cxgAccounts->setColumnWidth(0, 24);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::Fixed);
    cxgAccounts->setColumnWidth(3, 32);
    // Hidden from the start; enterSelectAccount() shows the column for edit mode 2 and hides it
    // for the others.
    cxgAccounts->setColumnHidden(3, true);
    connect(cxgAccounts->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [](const QModelIndex& current) {
        if (!current.isValid() || !dmMicroBlogAccount)
            return;
        std::lock_guard g(PvMicroBlogAccountsLock());
        dmMicroBlogAccount->cdsMicroBlogAccount->setPosition(current.row());
    });
    connect(cxgAccounts, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // Works as Next on the icon and name columns only, and not while removing, where Next has
        // no meaning.
        if (index.isValid() && index.column() < 2 && EditMode == 1 && IsActivePage(kPageSelectAccount) && acNext->isEnabled())
            GoNext();
    });
    cxgAccounts->viewport()->installEventFilter(new mbsignin::GridMouse(
        cxgAccounts,
        [this](const QModelIndex& index) { return index.column() == 2 || (index.column() == 3 && !cxgAccounts->isColumnHidden(3)); },
        [this](const QModelIndex& index) {
            if (index.column() == 2) {
                const QString address = index.data(Qt::DisplayRole).toString();
                if (pv::isWebAddress(address))
                    pv::openOutsideLink(address.trimmed());
            } else {
                removeAccountOfRow(index.row());
            }
        }));
}

void TfrmPvJWizardMicroBlogAccount::buildAuthorizePages()
{
    // 9: before the browser opens
    {
        cxtsStartAuthorize = mbsignin::newPage("cxtsStartAuthorize");
        auto* l = new QVBoxLayout(cxtsStartAuthorize);
        l->setContentsMargins(24, 16, 24, 16);
        lblAuthorize = new QLabel(cxtsStartAuthorize);
        lblAuthorize->setObjectName(QStringLiteral("lblAuthorize"));
        lblAuthorize->setWordWrap(true);
        // Needed for the bold account name that enterStartAuthorize() puts in. Text that comes
        // from the user has to be escaped before it gets here.
        lblAuthorize->setTextFormat(Qt::RichText);
        l->addWidget(lblAuthorize);
        l->addStretch(1);
        AddPage(cxtsStartAuthorize);
    }
    // 10: the code the service's page shows
    {
        cxtsAuthVerifier = mbsignin::newPage("cxtsAuthVerifier");
        auto* l = new QVBoxLayout(cxtsAuthVerifier);
        l->setContentsMargins(24, 16, 24, 16);
        lblVerifierDescription = mbsignin::newText(cxtsAuthVerifier, QString(), "lblVerifierDescription");
        l->addWidget(lblVerifierDescription);
        l->addSpacing(12);
        lblVerifier = mbsignin::newText(cxtsAuthVerifier, tr("Verification code:"), "lblVerifier");
        edVerifier = mbsignin::newEdit(cxtsAuthVerifier, "edVerifier", 100);
        l->addWidget(lblVerifier);
        l->addWidget(edVerifier);
        l->addStretch(1);
        AddPage(cxtsAuthVerifier);
    }
    // 11: a configured account stored
    {
        cxtsConfigureSuccess = mbsignin::newPage("cxtsConfigureSuccess");
        auto* l = new QVBoxLayout(cxtsConfigureSuccess);
        l->setContentsMargins(24, 16, 24, 16);
        l->addWidget(mbsignin::newText(cxtsConfigureSuccess, tr("Your microblog account settings have been verified and updated successfully."),
                             "lblConfigureSuccess"));
        l->addStretch(1);
        AddPage(cxtsConfigureSuccess);
    }
    // 12: the message source
    {
        cxtsUseOwnAppKey = mbsignin::newPage("cxtsUseOwnAppKey");
        auto* l = new QVBoxLayout(cxtsUseOwnAppKey);
        l->setContentsMargins(24, 12, 24, 12);
        // Makes one example picture of the message-source page and returns its label. The labels
        // that stay hidden are not put into the layout by the callers, so they take up no room.
        auto picture = [&](const char* name, int image, bool shown) {
            auto* label = new QLabel(cxtsUseOwnAppKey);
            label->setObjectName(QString::fromLatin1(name));
            if (dmImages)
                dmImages->AssignSpecialImage(0, image, label);
            label->setVisible(shown);
            return label;
        };
        rbDefaultSource = new QRadioButton(tr("Set Larkspan as message source"), cxtsUseOwnAppKey);
        rbDefaultSource->setObjectName(QStringLiteral("rbDefaultSource"));
        l->addWidget(rbDefaultSource);
        // the English pictures show, the Chinese ones stay hidden
        imgDefaultSource = picture("imgDefaultSourceEn", 0, true);
        l->addWidget(imgDefaultSource);
        picture("imgDefaultSourceCn", 1, false);
        rbOwnSource = new QRadioButton(tr("Set my own custom message source"), cxtsUseOwnAppKey);
        rbOwnSource->setObjectName(QStringLiteral("rbOwnSource"));
        l->addWidget(rbOwnSource);
        imgOwnSource = picture("imgOwnSourceEn", 2, true);
        l->addWidget(imgOwnSource);
        picture("imgOwnSourceCn", 3, false);
        auto* form = new QFormLayout();
        edAppKey = mbsignin::newEdit(cxtsUseOwnAppKey, "edAppKey", 32);
        // The length of 0 leaves the secret without a limit of its own, unlike the key above with
        // its 32 characters.
        edAppSecret = mbsignin::newEdit(cxtsUseOwnAppKey, "edAppSecret", 0, true);
        form->addRow(tr("App Key:"), edAppKey);
        form->addRow(tr("App Secret:"), edAppSecret);
        l->addLayout(form);
        lblFindOutMore = new QLabel(cxtsUseOwnAppKey);
        lblFindOutMore->setObjectName(QStringLiteral("lblFindOutMore"));
        lblFindOutMore->setTextFormat(Qt::RichText);
        // The link target is just a word that makes the label send linkActivated. The real address
        // is looked up at the click, so it follows the options as they are at that moment.
        lblFindOutMore->setText(QStringLiteral("<a href=\"more\">%1</a>").arg(tr("Find out more >>").toHtmlEscaped()));
        lblFindOutMore->setVisible(false);
        l->addWidget(lblFindOutMore, 0, Qt::AlignRight);
        l->addStretch(1);
        AddPage(cxtsUseOwnAppKey);

        // The own source was not checked before, so its toggled signal does not fire at start-up.
        // The two edits are therefore disabled by hand here, and the handler below keeps them in
        // step from then on.
        rbDefaultSource->setChecked(true);
        edAppKey->setEnabled(false);
        edAppSecret->setEnabled(false);
        connect(rbOwnSource, &QRadioButton::toggled, this, [this](bool own) {
            edAppKey->setEnabled(own);
            edAppSecret->setEnabled(own);
        });
        connect(lblFindOutMore, &QLabel::linkActivated, this, [] {
            const QString address = appKeyAddress();
            if (!address.isEmpty())
                pv::openOutsideLink(address);
        });
    }
}

// Describes titles, buttons and focus of a page from the present state; it changes nothing. All
// three buttons start out enabled and each case alters what differs. The number given to
// PvQjWizardButton picks the caption of that button: for Cancel 1 is "&Close", 2 is "&Cancel" and
// 3 is "&Skip".
TPvQjPageInfoRec TfrmPvJWizardMicroBlogAccount::pageInfo(int page) const
{
    TPvQjPageInfoRec info;
    info.PageIndex = page;
    const auto next = PvQjWizardButton(true, 1);
    const auto cancel = PvQjWizardButton(true, 2);
    info.BackButton = PvQjWizardButton(true, 1);
    info.NextButton = next;
    info.CancelButton = cancel;
    switch (page) {
    case kPageMain:
        info.Title = tr("Microblog Account Setup");
        info.Description = tr("Add, configure or remove microblog account");
        info.BackButton.Enabled = false;
        break;
    case kPageSelectHost:
        info.Title = tr("Supported Service Provider");
        info.Description = tr("Select a microblog service provider");
        // The start page lies behind this one only in run mode 0. Mode 1 opened the wizard right
        // here, so there is nothing to go back to.
        info.BackButton.Enabled = RunMode == 0;
        info.FocusControl = cxgProviders;
        break;
    case kPageSelectAccount:
        // Accounts are removed by the cross in their row, which leaves Next without a task, and
        // Cancel reads "&Close" because a removal already made is not undone by it.
        if (EditMode == 2) {
            info.Title = tr("Remove Microblog Account");
            info.Description = tr("Only local accounts will be removed");
            info.NextButton.Enabled = false;
            info.CancelButton = PvQjWizardButton(true, 1); // "&Close"
        } else {
            info.Title = tr("Existing Mircoblog Accounts");
            info.Description = tr("Choose an account for configuration");
        }
        info.FocusControl = cxgAccounts;
        break;
    case kPageAccountInfo:
        info.Title = tr("Microblog Account Properties");
        info.Description = tr("Specify microblog account details such as login credentials");
        // Modes 2 and 3 begin with one given account, so no list or service page comes before this
        // one.
        info.BackButton.Enabled = RunMode < 2;
        info.FocusControl = edAccountName;
        break;
    case kPageProgress:
        info.Title = tr("Requesting Service");
        info.Description = tr("Connecting to server...");
        // While a request runs, Cancel is the single way out; cancelPressed() then ends the task
        // instead of closing the form.
        info.BackButton.Enabled = false;
        info.NextButton.Enabled = false;
        break;
    case kPageSummary:
        info.Title = tr("Setup Complete");
        info.Description = tr("Your microblog account has been successfully set up");
        info.BackButton.Enabled = false;
        info.NextButton = PvQjWizardButton(true, 2);   // "&Finish"
        info.CancelButton = PvQjWizardButton(false, 2); // "&Cancel"
        break;
    case kPageBackup:
        info.Title = tr("Back Up Your Messages");
        info.Description = tr("Retrieve all your messages, list of followers and people that you follow");
        info.BackButton.Enabled = false;
        info.CancelButton = PvQjWizardButton(true, 3); // "&Skip"
        break;
    case kPageFollowUs:
        info.Title = tr("Follow Jotara");
        info.Description = tr("Get the latest news and development status about Jotara");
        info.CancelButton = PvQjWizardButton(true, 3);
        break;
    case kPageStartAuthorize:
        info.Title = tr("Authorization Required");
        info.Description = tr("Jotara needs your permission to manage your microblog account");
        break;
    case kPageAuthVerifier:
        info.Title = tr("Enter Verification Code");
        info.Description = tr("Please enter the verification code on the web page");
        // isVisibleTo() tells whether the edit itself was hidden, even though the page is not on
        // screen yet. Plain isVisible() would be false at this point, since the page info is built
        // before the page is shown.
        if (edVerifier && edVerifier->isVisibleTo(cxtsAuthVerifier))
            info.FocusControl = edVerifier;
        break;
    case kPageConfigureSuccess:
        info.Title = tr("Update Successful");
        info.Description = tr("Your microblog account info has been successfully updated");
        info.BackButton.Enabled = false;
        info.NextButton.Enabled = false;
        info.CancelButton = PvQjWizardButton(true, 1); // "&Close"
        break;
    case kPageOwnAppKey:
        info.Title = tr("Message Source");
        info.Description = tr("Use default or your own custom message source");
        break;
    default:
        break;
    }
    return info;
}

// The page info is worked out at the moment of the call. State that it reads, such as EditMode or
// the visibility of edVerifier, has to be set before, or the buttons and titles will not fit.
void TfrmPvJWizardMicroBlogAccount::enterPage(int page)
{
    ShowPage(pageInfo(page));
}

// Shows the progress page for a request that is about to start. The callers then set the step and
// the task id, and go back by themselves if no task came about. The bar is for work with a known
// position; the sign-in steps pass false.
void TfrmPvJWizardMicroBlogAccount::enterProgress(const QString& status, bool showBar)
{
    pbProgress->setVisible(showBar);
    setStatus(status);
    if (m_animation)
        m_animation->start();
    enterPage(kPageProgress);
}

void TfrmPvJWizardMicroBlogAccount::setStatus(const QString& status)
{
    lblStatus->setText(status);
}

void TfrmPvJWizardMicroBlogAccount::stopAnimation()
{
    if (m_animation)
        m_animation->stop();
}

// Empty while the default source is chosen, even if the edit still holds text. An account switched
// back to the default source thus loses its key when fillAccount() stores this value. appSecret()
// follows the same rule, so the pair is either taken from the page together or left out together.
QString TfrmPvJWizardMicroBlogAccount::appKey() const
{
    return edAppKey && rbOwnSource && rbOwnSource->isChecked() ? edAppKey->text().trimmed() : QString();
}

QString TfrmPvJWizardMicroBlogAccount::appSecret() const
{
    return edAppSecret && rbOwnSource && rbOwnSource->isChecked() ? edAppSecret->text().trimmed() : QString();
}

// Works on a copy, so a request that fails or is cancelled leaves the key, secret and service in
// Account as they were; fillAccount() takes them over after a successful check.
TPvLkMicroBlogAccountRec TfrmPvJWizardMicroBlogAccount::requestAccount(bool withProvider) const
{
    // the credentials of Account, the message-source pair of the page, the service of the request
    TPvLkMicroBlogAccountRec a = Account;
    a.AppKey = appKey();
    a.PrivateKey = appSecret();
    if (withProvider)
        a.HostId = Provider.ServiceCode;
    return a;
}

// The base form applies the theme first, and the colours of the added pages are set on top of
// that.
void TfrmPvJWizardMicroBlogAccount::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmPvQjWizard::ApplyTheme(ThemeInfo);
    ApplyPageColors(ThemeInfo);
}

// ---------------------------------------------------------------- hub events

void TfrmPvJWizardMicroBlogAccount::takeOverHubEvents()
{
    // Each handler is registered with this form as its owner, and releaseHubEvents() has to name
    // the same events. One added here and forgotten there would leave the hub calling into a
    // destroyed form.
    TdmQeTaskManager* hub = dmQeTaskManager;
    if (!hub)
        return;
    hub->OnMicroBlogAccountVerified.Set([this](const TPvLkQeTaskMicroBlogAccountVerifiedInfoRec& rec) { onAccountVerified(rec); },
                                        this);
    hub->OnMicroBlogUserDetailReady.Set([this](std::int32_t accountId) { onUserPictureDownloaded(accountId); }, this);
    hub->OnMicroBlogFriendListComplete.Set(
        [this](const TPvLkMicroBlogRetriveFriendListCompleteRec& rec) { onFriendListComplete(rec); }, this);
    hub->OnMicroBlogFriendListProgress.Set([this](std::int32_t value) { onFriendListProgress(value); }, this);
    hub->OnMicroBlogBackupProgress.Set([this](std::int32_t value) { onBackupProgress(value); }, this);
    hub->OnMicroBlogBackupComplete.Set([this](const TPvLkMicroBlogBackupMessageResultRec& rec) { onMessageBackupComplete(rec); },
                                       this);
    hub->OnMicroBlogFollowComplete.Set(
        [this](const TPvJQeTaskMicroBlogFollowFriendCompleteInfoRec& rec) { onFollowComplete(rec); }, this);
    hub->OnMicroBlogLatestIdsComplete.Set([this](const TPvJQeTaskMicroBlogLatestIdsCompleteRec& rec) { onLatestIdsComplete(rec); },
                                          this);
    hub->OnMicroBlogGetTokenComplete.Set(
        [this](const TPvJQeTaskMicroBlogAccountGetTokenCompleteInfoRec& rec) { onGetTokenComplete(rec); }, this);
    hub->OnMicroBlogLoginComplete.Set([this](const TPvJQeTaskMicroBlogAccountLoginCompleteInfoRec& rec) { onLoginComplete(rec); },
                                      this);
}

void TfrmPvJWizardMicroBlogAccount::releaseHubEvents()
{
    TdmQeTaskManager* hub = dmQeTaskManager;
    if (!hub)
        return;
    // Clears a handler only if it still belongs to this form, so a window that has taken the event
    // over in the meantime keeps its own.
    hub->OnMicroBlogAccountVerified.ClearIfOwner(this);
    hub->OnMicroBlogUserDetailReady.ClearIfOwner(this);
    hub->OnMicroBlogFriendListComplete.ClearIfOwner(this);
    hub->OnMicroBlogFriendListProgress.ClearIfOwner(this);
    hub->OnMicroBlogBackupProgress.ClearIfOwner(this);
    hub->OnMicroBlogBackupComplete.ClearIfOwner(this);
    hub->OnMicroBlogFollowComplete.ClearIfOwner(this);
    hub->OnMicroBlogLatestIdsComplete.ClearIfOwner(this);
    hub->OnMicroBlogGetTokenComplete.ClearIfOwner(this);
    hub->OnMicroBlogLoginComplete.ClearIfOwner(this);
}

// ---------------------------------------------------------------- start page and accounts

void TfrmPvJWizardMicroBlogAccount::enterStartPage()
{
    // Configuring and removing need at least one stored account. This is asked anew each time the
    // page is entered, because accounts may have been added or removed since.
    const bool any = dmMicroBlogAccount && dmMicroBlogAccount->HasAccounts();
    rbConfigureAccount->setEnabled(any);
    rbRemoveAccount->setEnabled(any);
    lblConfigureAccount->setEnabled(any);
    lblRemoveAccount->setEnabled(any);
    // A disabled choice must not stay checked. For example, after the last account was removed,
    // Back returns here with "Remove" still checked and any false, so the choice falls back to
    // adding.
    if ((rbConfigureAccount->isChecked() && !any) || (rbRemoveAccount->isChecked() && !any))
        rbAddAccount->setChecked(true);
    enterPage(kPageMain);
}

// True when adding may go on. After a set-up was offered the answer is false even if it succeeded:
// the user presses Next again, and HasAccount() then lets it pass. For Run() in mode 1, false
// means that the wizard is not shown.
bool TfrmPvJWizardMicroBlogAccount::communityCheck()
{
    // Without the community service nobody could sign up there: adding goes on.
    if (!dmQeTaskManager || dmQeTaskManager->CommunityServiceAddress().trimmed().isEmpty())
        return true;
    TPvJSNSAccountManager* community = PvAmbrel ? PvAmbrel->CommunityAccounts() : nullptr;
    if (!community || community->HasAccount())
        return true;
    // In run mode 1 this is asked before the form is shown, so the question then belongs to the
    // parent window.
    QWidget* owner = isVisible() ? this : parentWidget();
    if (AskYesNo(tr("To share your feeling and thoughts with other members of web jotara community, you will need to set up your "
                    "web jotara account first. Do you want to set up now?"),
                 owner)
        != kMrYes)
        return false;
    TPvLkBlogAccountCompleteInfoRec info;
    if (community->RunAccountSetup(info) && dmMyArticle) {
        TPvLkBlogListDataController* controller = dmMyArticle->NewBlogListDataController();
        // Gives the controller back when the block is left, also when adding the account throws.
        struct Free {
            TPvLkBlogListDataController* c;
            ~Free() { dmMyArticle->FreeBlogListDataController(c); }
        } free{controller};
        controller->AddCompleteAccount(info);
    }
    // the set-up itself is the step: Next goes on from here
    return false;
}

void TfrmPvJWizardMicroBlogAccount::clearAccountFields()
{
    // Clearing an edit sends textChanged, which could show the Verify button; the flag holds that
    // back while the fields change.
    m_fillingFields = true;
    edAccountName->clear();
    edUsername->clear();
    edPassword->clear();
    btnVerify->setVisible(false);
    m_fillingFields = false;
}

// Starts from an empty record, so that the id, token or pictures of an account handled earlier do
// not end up in the new one.
void TfrmPvJWizardMicroBlogAccount::startNewAccount()
{
    EditMode = 0;
    Account = {};
    clearAccountFields();
    // Module and grid are both set to the first service. The grid alone is not enough: if row 0 is
    // already current, it sends no change and the row set would stay where it was.
    if (dmMicroBlogAccount)
        dmMicroBlogAccount->FirstProvider();
    if (cxgProviders->model() && cxgProviders->model()->rowCount() > 0)
        cxgProviders->setCurrentIndex(cxgProviders->model()->index(0, 1));
    enterPage(kPageSelectHost);
}

void TfrmPvJWizardMicroBlogAccount::enterSelectAccount(std::uint8_t editMode)
{
    EditMode = editMode;
    cxgAccounts->setColumnHidden(3, editMode != 2);
    // Picks the first account only when none is current, so coming back from the account page
    // keeps the user's choice. Making a row current also moves the module's row set.
    if (QAbstractItemModel* model = cxgAccounts->model(); model && model->rowCount() > 0 && !cxgAccounts->currentIndex().isValid())
        cxgAccounts->setCurrentIndex(model->index(0, 1));
    enterPage(kPageSelectAccount);
}

// Copies the stored account into the edits. Account and Provider have to be set before the call,
// since the page then adapts to the kind of sign-in.
void TfrmPvJWizardMicroBlogAccount::configureCurrentAccount()
{
    EditMode = 1;
    m_fillingFields = true;
    edAccountName->setText(Account.AccountName);
    edUsername->setText(Account.Username);
    edPassword->setText(Account.Password);
    btnVerify->setVisible(false);
    edAppKey->setText(Account.AppKey);
    edAppSecret->setText(Account.PrivateKey);
    // A stored private key is the sign of an own message source; without one the default source is
    // checked. The radio button in turn enables or disables the two edits.
    if (Account.PrivateKey.isEmpty())
        rbDefaultSource->setChecked(true);
    else
        rbOwnSource->setChecked(true);
    m_fillingFields = false;
    enterAccountInfo();
}

// Called from a queued mouse press, so mode and page are checked again: both may have changed
// since the click.
void TfrmPvJWizardMicroBlogAccount::removeAccountOfRow(int row)
{
    if (!dmMicroBlogAccount || EditMode != 2 || !IsActivePage(kPageSelectAccount))
        return;
    QString name;
    {
        // The lock covers just the move to the row and is released before the question, so other
        // threads do not wait for the user's answer. The name and the deletion below work on the
        // row made current here.
        std::lock_guard g(PvMicroBlogAccountsLock());
        if (!dmMicroBlogAccount->cdsMicroBlogAccount->setPosition(row))
            return;
    }
    name = dmMicroBlogAccount->GetCurrentAccountName();
    if (AskYesNo(tr("Are you sure you want to remove \"%1\" ?").arg(name), this) != kMrYes)
        return;
    QString error;
    if (!dmMicroBlogAccount->DeleteCurrentAccount(&error))
        ShowErrorMessage(error, this);
}

// ---------------------------------------------------------------- the account page

void TfrmPvJWizardMicroBlogAccount::enterAccountInfo()
{
    // Kind 0 signs in with a user name and password; for the browser kinds the whole login panel
    // is hidden and only the account name is asked.
    const bool password = signInKind() == 0;
    pnlUserPassword->setVisible(password);
    // Where the button does apply it is left as it is. After a failed check of a changed password
    // it therefore stays visible, and the user can correct the password and try again.
    if (!password || EditMode != 1)
        btnVerify->setVisible(false);
    // The user name can be typed for a new account only; a stored one keeps the user it was set up
    // with.
    edUsername->setEnabled(EditMode == 0);
    enterPage(kPageAccountInfo);
}

// Checks the name first, then the login, and goes on to the message source only when nothing is
// refused. Nothing is stored or sent yet; the values stay in the edits until the verification.
void TfrmPvJWizardMicroBlogAccount::nextOnAccountInfo()
{
    // Returns nothing, so "return refuse(...)" shows the message, puts the focus on the edit to be
    // corrected and leaves the method in one statement.
    const auto refuse = [this](const QString& text, QWidget* focus) {
        ShowInfoMessage(text, this);
        if (focus && isVisible())
            focus->setFocus();
    };
    const QString name = edAccountName->text().trimmed();
    const QString nameCaption = tr("Microblog Account Name");
    if (name.isEmpty())
        return refuse(tr("Please enter a valid %1.").arg(nameCaption), edAccountName);
    std::int32_t existing = 0;
    // Example with account 7 being configured: its unchanged name gives existing 7, which is its
    // own name and is accepted. A name held by account 9 is refused. A new, free name is accepted
    // too, but then the login fields are checked below.
    const bool taken = dmMicroBlogAccount && dmMicroBlogAccount->FindAccountByName(name, existing);
    // the account being configured keeps its own name without the login checks
    const bool ownName = taken && EditMode == 1 && existing == Account.AccountId;
    if (taken && !ownName)
        return refuse(tr("This %1 has already existed. Please enter a different name.").arg(nameCaption), edAccountName);
    if (!ownName) {
        if (signInKind() == 0) {
            if (edUsername->text().trimmed().isEmpty())
                return refuse(tr("Please enter a valid %1.").arg(tr("Username")), edUsername);
            if (edPassword->text().trimmed().isEmpty())
                return refuse(tr("Please enter a valid %1.").arg(tr("Password")), edPassword);
        }
        if (EditMode == 0 && Provider.ServiceCode != 0 && dmMicroBlogAccount
            && dmMicroBlogAccount->FindAccountByUser(edUsername->text(), Provider.ServiceCode)) {
            ShowInfoMessage(tr("This microblog account has already been set up."), this);
            enterAccountInfo();
            // The user name gets the focus if it can take it. With a browser sign-in its panel is
            // hidden, and the account name gets it instead.
            if (isVisible())
                (edUsername->isVisibleTo(cxtsAccountInfo) && edUsername->isEnabled() ? edUsername : edAccountName)->setFocus();
            return;
        }
    }
    // Without a usable address in the options the link would lead nowhere, so it is shown only
    // when there is one.
    lblFindOutMore->setVisible(!appKeyAddress().isEmpty());
    enterPage(kPageOwnAppKey);
}

void TfrmPvJWizardMicroBlogAccount::nextOnMessageSource()
{
    // Key and secret count as a pair: an own source needs both, while the default source ignores
    // whatever the edits hold.
    if (rbOwnSource->isChecked()) {
        const auto refuse = [this](const QString& caption, QLineEdit* edit) {
            ShowInfoMessage(tr("Please enter a valid %1.").arg(caption), this);
            if (isVisible())
                edit->setFocus();
        };
        if (edAppKey->text().trimmed().isEmpty())
            return refuse(tr("App Key"), edAppKey);
        if (edAppSecret->text().trimmed().isEmpty())
            return refuse(tr("Private Key"), edAppSecret);
    }
    // Here the two ways part. A password can be checked at once; the other kinds go through the
    // authorization pages, request a token, log in, and reach the same verification afterwards.
    if (signInKind() == 0)
        startVerification();
    else
        enterStartAuthorize();
}

// ---------------------------------------------------------------- web authorization

void TfrmPvJWizardMicroBlogAccount::enterStartAuthorize()
{
    // the account name is the user's text inside markup
    lblAuthorize->setText(
        tr("Jotara needs your authorization in order to publish or manage messages in your microblog account: <br><br><b>%1</b><br><br>"
           "Authorizing Jotara is a very simple process which takes place in your web browser (which would be launched automatically "
           "in the next step). You have to sign in to your account, and authorize Jotara the right of accessing your account. When "
           "you're done, return to Jotara to complete the account setup.")
            .arg(edAccountName->text().trimmed().toHtmlEscaped()));
    enterPage(kPageStartAuthorize);
}

void TfrmPvJWizardMicroBlogAccount::requestToken()
{
    // Drops the remains of an earlier attempt, so that a failed request does not leave an old
    // token behind for the login.
    m_requestToken.clear();
    m_requestTokenSecret.clear();
    m_signInUrl.clear();
    enterProgress(tr("Retrieving authentication token..."), false);
    m_signInStep = SignInStep::Token;
    // the browser kinds without a typed code take the service's answer on a loopback address
    TaskId = dmQeTaskManager ? dmQeTaskManager->PrepareMicroBlogLogin(requestAccount(true), signInKind() >= 2) : 0;
    // An id of 0 means that no task was started, or that there is no hub. No completion will come,
    // so the wizard has to leave the progress page itself.
    if (TaskId == 0)
        signInStepEnded(kPageStartAuthorize);
}

void TfrmPvJWizardMicroBlogAccount::onGetTokenComplete(const TPvJQeTaskMicroBlogAccountGetTokenCompleteInfoRec& rec)
{
    // Only the completion of the running step counts. With TaskId 12 waiting, a late answer of
    // task 11 is dropped, and so is a second answer for 12, because the step is reset below. Id 0
    // is the idle value and must not match. The other sign-in completions begin with the same
    // test.
    if (m_signInStep != SignInStep::Token || rec.TaskId == 0 || rec.TaskId != TaskId)
        return;
    m_signInStep = SignInStep::None;
    // Reads the cancel mark and clears it in one go, so that it applies to this step and does not
    // spoil the next one.
    const bool cancelled = std::exchange(m_signInCancelled, false);
    if (rec.Status.Kind == 0 && !cancelled) {
        setStatus(tr("Authentication token successfully retrieved."));
        m_requestToken = rec.RequestToken;
        m_requestTokenSecret = rec.RequestTokenSecret;
        m_signInUrl = rec.SignInUrl;
        codeStep();
        return;
    }
    stopAnimation();
    // The error is shown for status kind 1 and not after a cancel, which the user asked for. In
    // every case the wizard returns to the page before the request, from where it can be started
    // again.
    if (rec.Status.Kind == 1 && rec.Status.Error && !cancelled)
        rec.Status.Error->Show();
    enterPage(kPageStartAuthorize);
}

// Decides what happens between token and login. Kind 1 asks for the code shown in the browser,
// kind 2 just waits for Next, and the others log in at once without a code.
void TfrmPvJWizardMicroBlogAccount::codeStep()
{
    switch (signInKind()) {
    case 1:
        stopAnimation();
        lblVerifierDescription->setText(tr("Please enter the verification code that is displayed on the web page after you have "
                                           "successfully authorized Jotara the rights to access and manage your microblog account."));
        lblVerifier->setVisible(true);
        edVerifier->setVisible(true);
        // A code typed earlier belongs to an earlier attempt and must not be sent again by
        // mistake.
        edVerifier->clear();
        enterPage(kPageAuthVerifier);
        break;
    case 2:
        stopAnimation();
        lblVerifierDescription->setText(
            tr("After completing the authorization, Jotara will be able to start retrieving your account information in the next step."));
        // Hiding the edit also changes the rules of the page: pageInfo() gives it no focus, and
        // DoNextPage() no longer asks for a code.
        lblVerifier->setVisible(false);
        edVerifier->setVisible(false);
        edVerifier->clear();
        enterPage(kPageAuthVerifier);
        break;
    default:
        // no window of its own: the service's answer comes to the loopback address
        startLogin(QString());
        break;
    }
}

void TfrmPvJWizardMicroBlogAccount::startLogin(const QString& verifier)
{
    enterProgress(tr("Retrieving account info..."), false);
    m_signInStep = SignInStep::Login;
    // Uses the request token kept by onGetTokenComplete(). The token is cleared only after a
    // successful login, so a mistyped code can be sent again with the same one.
    TaskId = dmQeTaskManager ? dmQeTaskManager->MicroBlogLogin(requestAccount(true), m_requestToken, m_requestTokenSecret, verifier)
                             : 0;
    if (TaskId == 0)
        signInStepEnded(kPageStartAuthorize);
}

void TfrmPvJWizardMicroBlogAccount::onLoginComplete(const TPvJQeTaskMicroBlogAccountLoginCompleteInfoRec& rec)
{
    if (m_signInStep != SignInStep::Login || rec.TaskId == 0 || rec.TaskId != TaskId)
        return;
    m_signInStep = SignInStep::None;
    const bool cancelled = std::exchange(m_signInCancelled, false);
    if (rec.Status.Kind == 0 && !cancelled) {
        // The access token goes into Account before the verification starts, because
        // requestAccount() copies it from there into the request.
        Account.Token = rec.Token;
        Account.TokenSecret = rec.TokenSecret;
        m_requestToken.clear();
        m_requestTokenSecret.clear();
        startVerification();
        return;
    }
    stopAnimation();
    if (rec.Status.Kind == 1 && rec.Status.Error && !cancelled)
        rec.Status.Error->Show();
    // A typed code may be typed again; a browser answer was spent with its token: the sign-in
    // starts over.
    if (signInKind() == 1)
        codeStep();
    else
        enterStartAuthorize();
}

// ---------------------------------------------------------------- verification and storing

void TfrmPvJWizardMicroBlogAccount::startVerification()
{
    // The typed login goes into this copy only. If the service turns it down, Account still holds
    // the stored user name and password.
    TPvLkMicroBlogAccountRec check = requestAccount(true);
    if (signInKind() == 0) {
        check.Username = edUsername->text();
        check.Password = edPassword->text();
    }
    enterProgress(tr("Validating account info..."), false);
    m_signInStep = SignInStep::Verify;
    TaskId = dmQeTaskManager ? dmQeTaskManager->VerifyMicroBlogAccount(check) : 0;
    if (TaskId == 0)
        signInStepEnded(kPageAccountInfo);
}

void TfrmPvJWizardMicroBlogAccount::onAccountVerified(const TPvLkQeTaskMicroBlogAccountVerifiedInfoRec& rec)
{
    if (m_signInStep != SignInStep::Verify || rec.TaskId == 0 || rec.TaskId != TaskId)
        return;
    m_signInStep = SignInStep::None;
    const bool cancelled = std::exchange(m_signInCancelled, false);
    // A cancelled check counts as failed even when the service said yes, so nothing is stored
    // after the user pressed Cancel.
    if (rec.Status.Kind != 0 || !rec.Verified || cancelled) {
        stopAnimation();
        // a failed "&Verify" leaves Next's path as it was
        VerifyOnly = false;
        if (rec.Status.Error && !cancelled)
            rec.Status.Error->Show();
        enterAccountInfo();
        return;
    }
    // A new account is filled, stored and followed up with the backup pages. A configured one is
    // either just reported on, after "&Verify", or stored without the follow-up.
    if (EditMode == 0) {
        setStatus(tr("Account validation passed."));
        // the service names the user of a browser sign-in: the same user may not be added twice
        if (signInKind() != 0 && dmMicroBlogAccount && dmMicroBlogAccount->FindAccountByUser(rec.User.Username, Provider.ServiceCode)) {
            stopAnimation();
            ShowInfoMessage(tr("This microblog account has already been set up."), this);
            enterAccountInfo();
            return;
        }
        // The new account goes to the store with id 0 and so does not stand for an existing one.
        Account.AccountId = 0;
        fillAccount(rec.User);
        storeAccount(true);
        return;
    }
    // Nothing is stored here. The page comes back with the typed values still in place, since
    // enterAccountInfo() does not fill the edits again.
    if (VerifyOnly) {
        stopAnimation();
        VerifyOnly = false;
        ShowInfoMessage(tr("Account validation passed."), this);
        enterAccountInfo();
        return;
    }
    // authorised again as another user: that user may not be one another account already holds
    std::int32_t holder = 0;
    // Example with account 4 being configured: if the browser sign-in names a user held by account
    // 9, it is refused. If the holder is 4 itself, or no account holds the user, the update goes
    // on.
    if (signInKind() != 0 && dmMicroBlogAccount && dmMicroBlogAccount->FindAccountByUser(rec.User.Username, Provider.ServiceCode, holder)
        && holder != Account.AccountId) {
        stopAnimation();
        ShowInfoMessage(tr("This microblog account has already been set up."), this);
        enterAccountInfo();
        return;
    }
    fillAccount(rec.User);
    storeAccount(false);
}

// Merges the service's answer with the wizard's fields into Account. It runs only after a
// successful check, right before storing. The access token is not touched, because
// onLoginComplete() has already put it there.
void TfrmPvJWizardMicroBlogAccount::fillAccount(const TPvLkMicroBlogFriendRec& user)
{
    Account.Picture.clear();
    Account.Picture16.clear();
    Account.Picture = user.Picture;
    Account.Picture16 = user.Picture16;
    Account.AccountName = edAccountName->text().trimmed();
    if (signInKind() == 0) {
        Account.Username = edUsername->text();
        Account.Password = edPassword->text();
    } else {
        // With a browser sign-in the service tells who the user is, and no password exists, so one
        // left from before is removed.
        Account.Username = user.Username;
        Account.Password.clear();
    }
    Account.AccountUserId = user.ServerUserId;
    Account.DisplayName = user.DisplayName;
    Account.AppKey = appKey();
    Account.PrivateKey = appSecret();
    Account.HostId = Provider.ServiceCode;
    // Built from the user id, user name and display name, so it has to come after the lines that
    // set them. Without the hub the homepage stays empty.
    Account.Homepage = dmQeTaskManager ? dmQeTaskManager->GetMicroBlogUserHomepage(
                                             Provider.ServiceCode, {Account.AccountUserId, Account.Username, Account.DisplayName})
                                       : QString();
    Account.FollowerCount = user.FollowerCount;
}

// With followUp, used for new accounts, the latest message ids are fetched next and the backup
// options follow. Without it the wizard ends on the success page.
void TfrmPvJWizardMicroBlogAccount::storeAccount(bool followUp)
{
    QString error;
    if (!dmMicroBlogAccount || !dmMicroBlogAccount->UpdateAccount(Account, &error)) {
        // nothing was stored: no backups of an account that is not there
        stopAnimation();
        ShowErrorMessage(error.isEmpty() ? tr("The microblog account could not be stored.") : error, this);
        enterAccountInfo();
        return;
    }
    if (!followUp) {
        stopAnimation();
        enterPage(kPageConfigureSuccess);
        return;
    }
    setStatus(tr("Retrieving account info..."));
    m_signInStep = SignInStep::LatestIds;
    TaskId = dmQeTaskManager ? dmQeTaskManager->GetMicroBlogLatestIds(Account) : 0;
    // The account is already stored at this point, so a request that could not start is no reason
    // to go back; the wizard moves on to the backup options.
    if (TaskId == 0) {
        m_signInStep = SignInStep::None;
        stopAnimation();
        enterBackupOptions();
    }
}

void TfrmPvJWizardMicroBlogAccount::onLatestIdsComplete(const TPvJQeTaskMicroBlogLatestIdsCompleteRec& rec)
{
    // The status of the answer is not looked at: whether the ids came, failed or were cancelled,
    // the account is stored and the backup options are next.
    if (m_signInStep != SignInStep::LatestIds || rec.TaskId == 0 || rec.TaskId != TaskId)
        return;
    m_signInStep = SignInStep::None;
    m_signInCancelled = false;
    stopAnimation();
    enterBackupOptions();
}

// Used when a step ends without a completion. It puts the step, the cancel mark and the task id
// back to idle before the page changes, so that a late answer finds nothing to match.
void TfrmPvJWizardMicroBlogAccount::signInStepEnded(int page)
{
    m_signInStep = SignInStep::None;
    m_signInCancelled = false;
    TaskId = 0;
    stopAnimation();
    switch (page) {
    case kPageStartAuthorize:
        enterStartAuthorize();
        break;
    case kPageAccountInfo:
        // Otherwise the next regular pass through the wizard would be taken for a mere check and
        // would not store the account.
        VerifyOnly = false;
        enterAccountInfo();
        break;
    default:
        enterPage(page);
        break;
    }
}

void TfrmPvJWizardMicroBlogAccount::cancelSignInStep()
{
    if (m_signInStep == SignInStep::None)
        return;
    // Kept in a local, as the member is reset while the switch below works out where to go.
    const SignInStep step = m_signInStep;
    EnableButtons(false, false, false);
    setStatus(tr("Terminating current task..."));
    // the completion decides where the wizard goes, as cancelled even when the task had already
    // finished; a task the manager no longer holds has no completion to come
    m_signInCancelled = true;
    // True means that a completion is still to come. The progress page stays up with its buttons
    // disabled until the step's handler takes over.
    if (dmQeTaskManager && dmQeTaskManager->CancelMicroBlogTask(TaskId))
        return;
    m_signInCancelled = false;
    switch (step) {
    case SignInStep::Token:
        signInStepEnded(kPageStartAuthorize);
        break;
    case SignInStep::Login:
        // The request token is still valid for another try, so a typed-code service returns to its
        // code page. The other kinds start again from the authorization page.
        if (signInKind() == 1) {
            m_signInStep = SignInStep::None;
            codeStep();
        } else {
            signInStepEnded(kPageStartAuthorize);
        }
        break;
    case SignInStep::Verify:
        signInStepEnded(kPageAccountInfo);
        break;
    case SignInStep::LatestIds:
        m_signInStep = SignInStep::None;
        stopAnimation();
        enterBackupOptions();
        break;
    case SignInStep::None:
        break;
    }
}

// ---------------------------------------------------------------- Next, Back, Cancel

void TfrmPvJWizardMicroBlogAccount::DoNextPage(int PageIndex, TPvQjPageInfoRec& PageInfo)
{
    Q_UNUSED(PageInfo)
    switch (PageIndex) {
    case kPageMain:
        // The community question comes before the first page of adding. If it is answered with no,
        // or the set-up was just run, the wizard stays on the start page.
        if (rbAddAccount->isChecked()) {
            if (communityCheck())
                startNewAccount();
        } else if (rbConfigureAccount->isChecked()) {
            enterSelectAccount(1);
        } else if (rbRemoveAccount->isChecked()) {
            enterSelectAccount(2);
        }
        break;
    case kPageSelectHost:
        // Emptied first, so that a service chosen earlier is not mistaken for the present choice
        // when the module has no current one.
        Provider = {};
        if (dmMicroBlogAccount)
            dmMicroBlogAccount->GetCurrentServerInfo(Provider);
        if (Provider.ServiceCode == 0)
            return; // no service chosen
        enterAccountInfo();
        break;
    case kPageSelectAccount: {
        if (EditMode != 1 || !dmMicroBlogAccount)
            break;
        const std::int32_t id = dmMicroBlogAccount->GetCurrentAccountId();
        if (id <= 0)
            break;
        TPvLkMicroBlogAccountRec found;
        dmMicroBlogAccount->GetAccount(id, false, found);
        // The record is read by id and must carry that id; otherwise the account is gone and the
        // list simply stays open.
        if (found.AccountId != id)
            break;
        Account = found;
        Provider = {};
        dmMicroBlogAccount->LocateProvider(Account.HostId);
        dmMicroBlogAccount->GetServerInfo(Account.HostId, Provider);
        if (Provider.ServiceCode == 0)
            Provider.ServiceCode = Account.HostId;
        configureCurrentAccount();
        break;
    }
    case kPageAccountInfo:
        nextOnAccountInfo();
        break;
    case kPageOwnAppKey:
        nextOnMessageSource();
        break;
    case kPageStartAuthorize:
        requestToken();
        break;
    case kPageAuthVerifier:
        // A code is required only when its edit is shown. For kind 2 the page holds just a text,
        // and Next starts the login with an empty code.
        if (edVerifier->isVisibleTo(cxtsAuthVerifier) && edVerifier->text().trimmed().isEmpty()) {
            ShowInfoMessage(tr("Please enter your %1.").arg(tr("Verification Code")), this);
            if (isVisible())
                edVerifier->setFocus();
            break;
        }
        startLogin(signInKind() == 1 ? edVerifier->text().trimmed() : QString());
        break;
    case kPageSummary:
    case kPageBackup:
    case kPageFollowUs:
        nextOnBackupPage(PageIndex);
        break;
    default:
        break;
    }
}

// Back follows the path of the wizard and not the page numbers: the message source page has the
// highest index but lies between the account page and the authorization.
void TfrmPvJWizardMicroBlogAccount::DoBackPage(int PageIndex, TPvQjPageInfoRec& PageInfo)
{
    Q_UNUSED(PageInfo)
    switch (PageIndex) {
    case kPageSelectHost:
    case kPageSelectAccount:
        enterStartPage();
        break;
    case kPageAccountInfo:
        // Going back while adding empties the fields, since another service may be chosen and the
        // login would not fit it. With a stored account the list returns in the mode it was opened
        // in.
        if (EditMode == 0) {
            clearAccountFields();
            enterPage(kPageSelectHost);
        } else {
            // EditMode is passed on unchanged, which keeps the column with the cross hidden or
            // shown as before.
            enterSelectAccount(EditMode);
        }
        break;
    case kPageFollowUs:
        enterBackupOptions();
        break;
    case kPageStartAuthorize:
        enterPage(kPageOwnAppKey);
        break;
    case kPageAuthVerifier:
        enterStartAuthorize();
        break;
    case kPageOwnAppKey:
        enterAccountInfo();
        break;
    default:
        break;
    }
}

void TfrmPvJWizardMicroBlogAccount::cancelPressed()
{
    // Cancel means something different from page to page. On the progress page it stops the
    // running work: the backup chain if that runs, otherwise the sign-in step. On the backup and
    // follow pages it is the "&Skip" button and moves on. Elsewhere it closes the form.
    switch (GetActivePageIndex()) {
    case kPageProgress:
        if (m_chainRunning)
            cancelChain();
        else
            cancelSignInStep();
        break;
    case kPageBackup:
        skipBackup();
        break;
    case kPageFollowUs:
        finishStep();
        break;
    default:
        CloseWithCancel();
        break;
    }
}

void TfrmPvJWizardMicroBlogAccount::reject()
{
    // a window closed while a sign-in request waits (the browser kinds wait for the service's
    // answer) lets the request go
    if (m_signInStep != SignInStep::None && dmQeTaskManager)
        dmQeTaskManager->CancelMicroBlogTask(TaskId);
    // With the step back at None, a completion that still arrives fails the first test of its
    // handler and does not touch the closing form.
    m_signInStep = SignInStep::None;
    TfrmPvQjWizard::reject();
}

void TfrmPvJWizardMicroBlogAccount::closeEvent(QCloseEvent* event)
{
    // The account is complete on the summary page, so closing the window there counts as pressing
    // Finish. Finished keeps this from running a second time when finishing itself closes the
    // form.
    if (IsActivePage(kPageSummary) && !Finished) {
        finish();
        // If finish() has already hidden the window, the event is accepted as it is. If the window
        // is still there, the base class handles the close in the normal way.
        if (!isVisible()) {
            event->accept();
            return;
        }
    }
    TfrmPvQjWizard::closeEvent(event);
}

// Opens the wizard modally and returns the result of Run(), which is 0 when a new account was
// asked for but the community question ended the attempt. The guard disposes of the form on every
// way out, also on an exception.
int ShowMicroBlogAccountWizard(int Mode, std::int32_t AccountId, QWidget* parent)
{
    // The form frees itself on close; the pointer notices.
    QPointer<TfrmPvJWizardMicroBlogAccount> wizard = new TfrmPvJWizardMicroBlogAccount(parent);
    const TPvQjFormGuard<TfrmPvJWizardMicroBlogAccount> free{wizard};
    return wizard->Run(Mode, AccountId);
}

// One function object for the whole program, returned by reference so that it can be assigned as
// well as called. It is empty until something is assigned, and calling an empty one throws, so
// test it before use. The assignment itself is not protected by a lock.
std::function<bool(TPvQjNoteInfoRec& note, QString& errorText)>& PvJMicroBlogSaveNoteHook()
{
    static std::function<bool(TPvQjNoteInfoRec& note, QString& errorText)> hook;
    return hook;
}
