/*
 * Drives the wizard as a modal state machine: Execute picks the first page from mode and kind,
 * NextPage and PreviousPage branch on the active page index, and CancelStep branches on the kind
 * held in the Cancel action's tag. A running hub task is known by TaskId and TaskKind, which
 * CancelTask resets to zero. Hub replies go through postReply onto the main thread, except the
 * album list's end, which is handled in place; m_closing drops whatever is still pending once a
 * run has ended. Execute must clear m_closing and subscribe before it shows a page, because mode 3
 * starts a request at once.
 */
#include "blog_accounts/ui/frmPvJWizardFTPAccountSetup.h"

#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvSkinController.h"
#include "core/ui/frmPvJWizardProxySetup.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/framOnlineAlbum.h"
#include "platform/data/DataCursor.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QThread>

// Returns a reference to one static, so StatusPauseMs() = 0 changes the pause for every wizard in
// the process; at 0 or below SetStatus does not sleep.
int& TfrmPvJWizardFTPAccountSetup::StatusPauseMs()
{
    static int ms = 1000;
    return ms;
}

TfrmPvJWizardFTPAccountSetup::TfrmPvJWizardFTPAccountSetup(QWidget* owner) : TfrmPvQjWizard(owner)
{
    setObjectName(QStringLiteral("frmPvJWizardFTPAccountSetup"));
    setWindowTitle(QStringLiteral("Web Album Account Setup"));
    resize(560, 460);

    PhotoServiceProviderTable = pv::DataTable::create({
        {QStringLiteral("ProviderId"), pv::FieldType::Integer},
        {QStringLiteral("ProviderName"), pv::FieldType::WideString, 100},
        {QStringLiteral("ProviderURL"), pv::FieldType::WideMemo},
        {QStringLiteral("ProviderRegisterURL"), pv::FieldType::WideMemo},
        {QStringLiteral("AuthMethod"), pv::FieldType::Integer},
        {QStringLiteral("Register"), pv::FieldType::WideString, 20},
    });
    cdsPhotoServiceProvider = std::make_unique<pv::DataCursor>(PhotoServiceProviderTable);

    // The photo data's album and group views are filtered to the account while the wizard runs.
    if (dmPhotoAlbum) {
        // Saved before BuildPages and before a page can set a filter of its own. The destructor
        // puts the values back, so the views stay as the wizard left them between Execute's return
        // and its destruction.
        m_albumFilter = dmPhotoAlbum->cdsWebAlbum->filter();
        m_albumFiltered = dmPhotoAlbum->cdsWebAlbum->filtered();
        m_groupFilter = dmPhotoAlbum->cdsWebGroup->filter();
        m_groupFiltered = dmPhotoAlbum->cdsWebGroup->filtered();
    }

    // The order matters: the service table and its cursor already exist for FillServices, and the
    // loop below needs the pages that BuildPages creates.
    BuildPages();
    FillServices();
    for (int i = 0; i < cxpcWizardPage->count(); ++i) {
        QWidget* page = cxpcWizardPage->widget(i);
        QPalette p = page->palette();
        p.setColor(QPalette::Window, Qt::white);
        page->setPalette(p);
    }

    connect(btnProxy, &QPushButton::clicked, this, [this] {
        // Execute may run a nested event loop in which the dialog can be destroyed along with its
        // parent; the QPointer then turns null and deleteLater is skipped.
        QPointer<TfrmPvJWizardProxySetup> proxy = new TfrmPvJWizardProxySetup(this);
        proxy->Execute(2);
        if (proxy)
            proxy->deleteLater();
    });
    connect(acNext, &QAction::triggered, this, [this] { NextPage(); });
    connect(acBack, &QAction::triggered, this, [this] { PreviousPage(); });
    connect(acCancel, &QAction::triggered, this, [this] { CancelStep(); });
    InitThemeClient();
}

TfrmPvJWizardFTPAccountSetup::~TfrmPvJWizardFTPAccountSetup()
{
    // Comes first so that replies already queued are dropped from here on; after a finished
    // Execute it has nothing left to clear.
    unsubscribeHub();
    // Members such as cdsPhotoServiceProvider are destroyed before the QWidget base deletes its
    // child widgets, so the grids let go of their models while those still exist.
    for (QTableView* grid : {grdAccounts, grdAlbums, grdServices})
        if (grid)
            grid->setModel(nullptr);
    if (dmPhotoAlbum) {
        dmPhotoAlbum->cdsWebAlbum->setFilter(m_albumFilter);
        dmPhotoAlbum->cdsWebAlbum->setFiltered(m_albumFiltered);
        dmPhotoAlbum->cdsWebGroup->setFilter(m_groupFilter);
        dmPhotoAlbum->cdsWebGroup->setFiltered(m_groupFiltered);
    }
}

bool TfrmPvJWizardFTPAccountSetup::IsNewAccountAdded() const
{
    // Choosing to add an account in NextPage zeroes AccountId, so a non-zero id together with
    // NewAccount was assigned afterwards. Configuring stored account 12 gives false, because
    // NewAccount is false there.
    return NewAccount && AccountId != 0;
}

int TfrmPvJWizardFTPAccountSetup::Execute(int mode, int accountId, int kind)
{
    // An FTP account is the online storage wizard's.
    if (mode == 2 && kind == PvPhotoAlbumType::FTPAccount) {
        // The runner is an optional hook: when none is installed, the call reports kMrCancel. This
        // path returns before Mode, m_closing or the hub subscription are touched.
        const auto& edit = OnlineStorageRunners().EditFTPAccount;
        return edit && edit(parentWidget(), accountId) ? kMrOk : kMrCancel;
    }
    Mode = std::uint8_t(mode);
    // The previous run's unsubscribeHub left this true, and replies would be discarded for as long
    // as it stays so.
    m_closing = false;
    subscribeHub();
    showModePage(mode, accountId, kind);
    const int result = ShowModal();
    // Ended by Escape while a request ran: the request stops too.
    if (TaskId != 0)
        CancelTask();
    unsubscribeHub();
    // Marks changed on the online-storage page are kept only by its Finish.
    if (result != kMrOk && framOnlineAlbum)
        framOnlineAlbum->RestoreWebAlbumMarks();
    return result;
}

void TfrmPvJWizardFTPAccountSetup::showModePage(int mode, std::int32_t accountId, int kind)
{
    // A case that cannot be served breaks out to the fallback below. Execute(3, 5, PhotoAccount)
    // with no stored account 5 ends with Mode 4 on the start page; were Mode still 3, cancelling a
    // later request would close the wizard instead of going back a page.
    switch (mode) {
    case 0:
        NewAccount = true;
        ShowServicePage();
        return;
    case 1:
        ShowSharingSetupPage();
        return;
    case 2:
        if (kind == PvPhotoAlbumType::PhotoAccount && LoadAccount(accountId)) {
            ShowConfigurePage();
            return;
        }
        break;
    case 3:
        if (kind == PvPhotoAlbumType::PhotoAccount && LoadAccount(accountId)) {
            Refreshing = true;
            RequestAlbumList();
            return;
        }
        break;
    default:
        break;
    }
    // Any other combination, or an account that is not stored: the start page, from which every
    // page leads back.
    Mode = 4;
    ShowStartPage();
}

// ---------------------------------------------------------------- pages and status

void TfrmPvJWizardFTPAccountSetup::ShowPageIndex(int page, QWidget* focus)
{
    TPvQjPageInfoRec info = PageInfo(page);
    info.FocusControl = focus;
    ShowPage(info);
}

void TfrmPvJWizardFTPAccountSetup::ShowProcessing(std::uint8_t cancelKind)
{
    aniProgress->start();
    TPvQjPageInfoRec info = PageInfo(pgProcessing);
    info.CancelButton.CaptionKind = cancelKind;
    ShowPage(info);
}

void TfrmPvJWizardFTPAccountSetup::SetStatus(const QString& text, bool pause)
{
    lblStatus->setText(text);
    // Paints the label immediately, because the sleep below blocks the event loop and the new text
    // would otherwise appear only after the pause.
    lblStatus->repaint();
    if (pause && StatusPauseMs() > 0)
        QThread::msleep(std::uint32_t(StatusPauseMs()));
}

void TfrmPvJWizardFTPAccountSetup::ReturnToAccountInfo(bool focusUserName)
{
    aniProgress->stop();
    pbProgress->setVisible(false);
    // The user name gets the focus only for the two methods that take one; a browser sign-in falls
    // back to the account name even when focusUserName is true.
    const bool credentials = SignInMethod == smVerified || SignInMethod == smToken;
    ShowAccountInfoPage(focusUserName && credentials ? edtUserName : edtAccountName);
}

// ---------------------------------------------------------------- Next and Back

void TfrmPvJWizardFTPAccountSetup::NextPage()
{
    switch (GetActivePageIndex()) {
    case pgMain:
        if (rbPhotoSharingService->isChecked())
            ShowSharingSetupPage();
        else
            ShowOnlineStoragePage();
        break;
    case pgSelectPhotoSharingSetup:
        NewAccount = rbAddAccount->isChecked();
        // Clears what an account loaded earlier in the same run left behind. AccountId 0 also
        // makes Back on the account information page lead to the service list.
        if (NewAccount) {
            AccountId = 0;
            Token.clear();
            UserId.clear();
            HomePage.clear();
            edtAccountName->clear();
            edtUserName->clear();
            edtPassword->clear();
            ShowServicePage();
        } else {
            ShowAccountsPage(rbRemoveAccount->isChecked());
        }
        break;
    case pgSelectPhotoShareAccount:
        // The checks run left to right, so the id is read only from a non-empty account list. In
        // remove mode, or when LoadAccount fails, Next leaves the page as it is.
        if (!RemoveMode && dmPhotoAlbum && !dmPhotoAlbum->cdsPhotoServiceAcc->isEmpty()
            && LoadAccount(std::int32_t(dmPhotoAlbum->cdsPhotoServiceAcc->asInteger(QStringLiteral("PQZJWPA_ID")))))
            ShowConfigurePage();
        break;
    case pgPhotoServiceType: {
        std::int32_t service = 0;
        std::uint8_t method = 0;
        // Without a focused row the page stays, and ServiceId and SignInMethod keep their earlier
        // values.
        if (!FocusedService(service, method))
            break;
        ServiceId = service;
        SignInMethod = method;
        ShowAccountInfoPage(edtAccountName);
        break;
    }
    case pgPhotoServiceInfo:
        if (CheckAccountInfo())
            SignIn();
        break;
    case pgAuthorization:
        StartBrowserSignIn();
        break;
    case pgCompleteAuthorize:
        RequestToken();
        break;
    case pgPhotoAlbumList:
        CloseWithOk();
        break;
    case pgPhotoServiceConfigureType:
        if (rbConfigureProperties->isChecked())
            ShowAccountInfoPage(edtAccountName);
        else
            ShowAlbumListPage();
        break;
    case pgOnlineStorageOption:
        // The marks are saved before the main window is told to refresh and before the wizard
        // closes; Execute restores them only when the result is not kMrOk.
        if (framOnlineAlbum)
            framOnlineAlbum->SaveWebAlbumMarks();
        if (PhotoHooks().PostMainWindowMessage)
            PhotoHooks().PostMainWindowMessage(kMsgRefreshWebAlbums, 0, 1);
        CloseWithOk();
        break;
    case pgBackupPhotoSkipOrNext:
        StartBackup();
        break;
    default:
        break;
    }
}

void TfrmPvJWizardFTPAccountSetup::PreviousPage()
{
    switch (GetActivePageIndex()) {
    case pgSelectPhotoSharingSetup:
        ShowStartPage();
        break;
    case pgSelectPhotoShareAccount:
    case pgPhotoServiceType:
        ShowSharingSetupPage();
        break;
    case pgPhotoServiceInfo:
        // AccountId 0 means the account is not stored yet, so the user came from the service list;
        // a stored one came from the configure page.
        if (AccountId == 0)
            ShowServicePage();
        else
            ShowConfigurePage();
        break;
    case pgAuthorization:
        ShowAccountInfoPage(edtAccountName);
        break;
    case pgCompleteAuthorize:
        ShowAuthorizationPage();
        break;
    case pgPhotoAlbumList:
        ShowConfigurePage();
        break;
    case pgPhotoServiceConfigureType:
        ShowAccountsPage(false);
        break;
    case pgOnlineStorageOption:
        // Undone here already, because the run may still end with kMrOk on another page, and
        // Execute would then not restore the marks.
        if (framOnlineAlbum)
            framOnlineAlbum->RestoreWebAlbumMarks();
        ShowStartPage();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- Cancel

void TfrmPvJWizardFTPAccountSetup::CancelTask()
{
    // With no task running this reaches no hub call and only resets the state, so callers need not
    // check TaskId first.
    if (TaskId != 0 && dmQeTaskManager)
        dmQeTaskManager->CancelPhotoTask(TaskId);
    // Its late replies find no task of theirs.
    TaskId = 0;
    TaskKind = tkNone;
    aniProgress->stop();
}

void TfrmPvJWizardFTPAccountSetup::CancelStep()
{
    const int kind = pv::widgetTag(acCancel);
    const bool processing = GetActivePageIndex() == pgProcessing;
    // Kind 3 drops the task and shows the album list whichever page is active. Kind 2 steps back
    // only from the processing page; on another page it closes the wizard, as the remaining kinds
    // do.
    if (kind == 3) {
        CancelTask();
        ShowAlbumListPage();
        return;
    }
    if (kind == 2 && processing) {
        const bool wasRefreshing = Refreshing;
        CancelTask();
        // In mode 3 the wizard was opened just to refresh, so there is no earlier page to return
        // to. Otherwise a refresh goes back to the album list, and a sign-in to the account
        // information.
        if (Mode == 3)
            CloseWithCancel();
        else if (wasRefreshing)
            ShowAlbumListPage();
        else
            ReturnToAccountInfo(false);
        return;
    }
    CancelTask();
    CloseWithCancel();
}

void TfrmPvJWizardFTPAccountSetup::closeEvent(QCloseEvent* event)
{
    // Closing the window stops the hub task in progress first.
    if (TaskId != 0)
        CancelTask();
    TfrmPvQjWizard::closeEvent(event);
}

void TfrmPvJWizardFTPAccountSetup::ApplyTheme(const TPvQjThemeInfoRec& theme)
{
    // The base class goes first so that the page colours are applied on top of its result.
    TfrmPvQjWizard::ApplyTheme(theme);
    ApplyPageColors(theme);
}

// ---------------------------------------------------------------- hub events

void TfrmPvJWizardFTPAccountSetup::postReply(std::function<void()> handler)
{
    QPointer<TfrmPvJWizardFTPAccountSetup> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, handler = std::move(handler)] {
            // Tested when the reply runs, not when it is posted, so replies queued before
            // unsubscribeHub are dropped as well.
            if (!self || self->m_closing)
                return;
            // The mutex is recursive: a reply delivered by a nested event loop inside a handler
            // enters on the same thread instead of deadlocking.
            std::lock_guard<std::recursive_mutex> lock(self->m_eventLock);
            handler();
        },
        Qt::QueuedConnection);
}

void TfrmPvJWizardFTPAccountSetup::subscribeHub()
{
    TdmQeTaskManager* hub = dmQeTaskManager;
    // Makes a second call harmless, and a wizard without a hub still opens.
    if (!hub || m_subscribed)
        return;
    m_subscribed = true;
    // The direct ones come on the photo library's worker: each reply is copied and handed over.
    hub->OnStartAuthorizeResult.Set([this](const TPvJQeTaskStartAuthorizeResultRec& r) { postReply([this, r] { DoStartAuthorizeResult(r); }); },
                                    this);
    hub->OnAccountAuthorized.Set([this](const TPvLkQeTaskAccountAuthorizeCompleteRec& r) { postReply([this, r] { DoAccountAuthorized(r); }); },
                                 this);
    hub->OnPicasaAccountVerified.Set([this](std::uint8_t verified, std::int32_t) { postReply([this, verified] { DoAccountVerified(verified != 0); }); },
                                     this);
    hub->OnAlbumPhotoCount.Set([this](const TPvLkQeTaskTotalPhotoInAlbumRec& r) { postReply([this, r] { DoAlbumPhotoCount(r); }); }, this);
    hub->OnPhotoListProgress.Set([this](std::int32_t, std::int32_t percent) { postReply([this, percent] { DoPhotoListProgress(percent); }); },
                                 this);
    hub->OnBackupPhotoComplete.Set(
        [this](std::int32_t newId, const TPvLkImportedPhotoInfoRec&) { postReply([this, newId] { DoBackupPhotoComplete(newId); }); }, this);
    hub->OnBackupThumbnailsDone.Set(
        [this](std::int32_t taskId, const TPvJTaskStatusInfoRec& status) {
            // The ids are compared on the main thread, when the reply is handled. If task 7
            // reports and is cancelled before its turn, TaskId is 0 by then and the reply is
            // ignored.
            postReply([this, taskId, status] {
                if (TaskKind == tkBackup && taskId == TaskId)
                    DoBackupThumbnailsDone(status);
            });
        },
        this);
    // The album list's end comes on the main thread.
    hub->OnGetAlbumsComplete.Set(
        [this](const TPvLkQeTaskGetAlbumCompleteRec& r) {
            // This handler bypasses postReply, so it repeats the closing check and the lock
            // itself. It runs inside the hub's call and can therefore overtake progress replies
            // still waiting in the queue.
            if (m_closing)
                return;
            std::lock_guard<std::recursive_mutex> lock(m_eventLock);
            DoGetAlbumsComplete(r);
        },
        this);
}

void TfrmPvJWizardFTPAccountSetup::unsubscribeHub()
{
    // Set ahead of the early return, so that pending replies are dropped even when the hub is
    // already gone.
    m_closing = true;
    TdmQeTaskManager* hub = dmQeTaskManager;
    if (!hub || !m_subscribed)
        return;
    m_subscribed = false;
    hub->OnStartAuthorizeResult.ClearIfOwner(this);
    hub->OnAccountAuthorized.ClearIfOwner(this);
    hub->OnPicasaAccountVerified.ClearIfOwner(this);
    hub->OnAlbumPhotoCount.ClearIfOwner(this);
    hub->OnPhotoListProgress.ClearIfOwner(this);
    hub->OnBackupPhotoComplete.ClearIfOwner(this);
    hub->OnBackupThumbnailsDone.ClearIfOwner(this);
    hub->OnGetAlbumsComplete.ClearIfOwner(this);
}
