/*
 * Leads the user through picking web albums, choosing thumbnails or originals, and watching a
 * backup that the task hub carries out. The hub reports from worker threads; post() queues each
 * report to the main thread, where the handlers move the bars, the counts and the status text.
 * They expect an account to begin, its albums to be counted, photos to arrive, then albums and the
 * account to end, and they ignore reports that do not fit the current state. When the last
 * requested account ends, a clean run closes by itself after a pause, while a failed one waits for
 * the user.
 */
#include "photos/frmPvJWizardImportPhoto.h"

#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvQjWizardPageBuilder.h"
#include "core/ui/PvSkinController.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmPhotoTag.h"
#include "photos/framOnlineAlbum.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <initializer_list>

namespace {

const QString kNoAlbum = QStringLiteral("Please select at least one web album to backup your photo.");
const QString kNoHubForBackup = QStringLiteral("The photos cannot be backed up now: the task list is not running.");
const QString kEndedWithErrors = QStringLiteral("The backup has ended, but some web albums or photos could not be backed up.");

} // namespace

// Returns a reference to one value shared by all wizards, so a caller can change the pause. It is
// read when a run finishes, so a change made before then still counts.
int& TfrmPvJWizardImportPhoto::FinishPauseMs()
{
    static int pause = 1000;
    return pause;
}

TfrmPvJWizardImportPhoto::TfrmPvJWizardImportPhoto(QWidget* parent)
    : TfrmPvQjWizard(parent)
{
    // The caller frees the wizard.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("frmPvJWizardImportPhoto"));
    setWindowTitle(QStringLiteral("Backup Photo"));
    if (dmImages && dmImages->cximgl32x32.isValidIndex(103))
        imgNewPost->setPixmap(QPixmap::fromImage(dmImages->cximgl32x32.image(103)));
    m_finishTimer = new QTimer(this);
    m_finishTimer->setSingleShot(true);
    connect(m_finishTimer, &QTimer::timeout, this, [this] { CloseWithOk(); });
    // The pages must exist before showSelectPage(), which gives the focus to the album tree built
    // here.
    buildPages();
    connect(acNext, &QAction::triggered, this, [this] { GoNext(); });
    connect(acBack, &QAction::triggered, this, [this] { GoBack(); });
    connect(acCancel, &QAction::triggered, this, [this] { cancelClick(); });
    showSelectPage();
    subscribeHub();
    InitThemeClient();
}

TfrmPvJWizardImportPhoto::~TfrmPvJWizardImportPhoto()
{
    unsubscribeHub();
}

void TfrmPvJWizardImportPhoto::buildPages()
{
    TPvQjWizardPageBuilder b(*this);

    auto* select = new QVBoxLayout(cxtsMain);
    select->setContentsMargins(16, 12, 16, 8);
    pv::setWidgetTag(cxtsMain, 1);
    framOnlineAlbum = new TframOnlineAlbum(cxtsMain, 0);
    framOnlineAlbum->SetShowBorder(true);
    framOnlineAlbum->SetShowWebAlbumMark(false);
    framOnlineAlbum->SetFilterKind(6);
    framOnlineAlbum->SetShowSelection(true);
    framOnlineAlbum->SetClickToggles(true);
    framOnlineAlbum->SelectAllIfTwoRows();
    select->addWidget(framOnlineAlbum, 1);

    QVBoxLayout* options = b.page("tsOptions", OptionsPage);
    lblBackupType = b.text(options, QStringLiteral("Backup Type"), "lblBackupType");
    SetBoldFont(lblBackupType);
    QWidget* page = TPvQjWizardPageBuilder::pageWidget(options);
    rbThumbnailOnly = new QRadioButton(QStringLiteral("Download photo thumbnail only"), page);
    rbThumbnailOnly->setObjectName(QStringLiteral("rbThumbnailOnly"));
    rbOriginal = new QRadioButton(QStringLiteral("Download photo thumbnail and original photo"), page);
    rbOriginal->setObjectName(QStringLiteral("rbOriginal"));
    // The default is to fetch originals as well; startBackup() reads only rbThumbnailOnly, so this
    // choice is sent to the hub as 0.
    rbOriginal->setChecked(true);
    options->addWidget(rbThumbnailOnly);
    options->addWidget(rbOriginal);
    options->addStretch(1);

    QVBoxLayout* progress = b.page("tsProgress", ProgressPage);
    QWidget* progressPage = TPvQjWizardPageBuilder::pageWidget(progress);
    aniProgress = b.busyBar(progress, "aniProgress");
    progress->addSpacing(12);
    // The bars show once an account begins; the status then sits below them.
    lblPhoto = b.text(progress, QStringLiteral("Connecting..."), "lblPhoto");
    lblPhoto->setTextFormat(Qt::PlainText);
    pbPhoto = new QProgressBar(progressPage);
    pbPhoto->setObjectName(QStringLiteral("pbPhoto"));
    progress->addWidget(pbPhoto);
    pbAlbum = new QProgressBar(progressPage);
    pbAlbum->setObjectName(QStringLiteral("pbAlbum"));
    progress->addWidget(pbAlbum);
    lblStatus = b.text(progress, QString(), "lblStatus");
    // Account and album names are put into this label. Plain text shows a name holding "<b>"
    // literally and keeps the line breaks of the status texts.
    lblStatus->setTextFormat(Qt::PlainText);
    progress->addStretch(1);
}

void TfrmPvJWizardImportPhoto::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmPvQjWizard::ApplyTheme(ThemeInfo);
    ApplyPageColors(ThemeInfo);
}

// ---- pages

void TfrmPvJWizardImportPhoto::showSelectPage()
{
    TPvQjPageInfoRec info;
    info.PageIndex = SelectPage;
    info.Title = QStringLiteral("Select Web Album");
    info.Description = QStringLiteral("Select the web album(s) from which you want to backup your photo");
    info.BackButton = PvQjWizardButton(false, 1);
    info.NextButton = PvQjWizardButton(true, 0, QStringLiteral("&Next"));
    info.CancelButton = PvQjWizardButton(true, 0, QStringLiteral("&Cancel"));
    info.FocusControl = framOnlineAlbum->Tree();
    ShowPage(info);
}

void TfrmPvJWizardImportPhoto::showOptionsPage()
{
    TPvQjPageInfoRec info;
    info.PageIndex = OptionsPage;
    info.Title = QStringLiteral("Backup Options");
    info.Description = QStringLiteral("Specify additional options to backup your photo");
    info.BackButton = PvQjWizardButton(true, 1);
    info.NextButton = PvQjWizardButton(true, 0, QStringLiteral("Back&up"));
    info.CancelButton = PvQjWizardButton(true, 0, QStringLiteral("&Cancel"));
    ShowPage(info);
}

void TfrmPvJWizardImportPhoto::DoNextPage(int PageIndex, TPvQjPageInfoRec&)
{
    if (PageIndex == SelectPage) {
        // With nothing ticked the wizard stays on this page, so a run is not started without an
        // album.
        if (!framOnlineAlbum->HasSelection()) {
            ShowInfoMessage(kNoAlbum, this);
            return;
        }
        showOptionsPage();
    } else if (PageIndex == OptionsPage) {
        startBackup();
    }
}

void TfrmPvJWizardImportPhoto::DoBackPage(int PageIndex, TPvQjPageInfoRec&)
{
    // Only the options page leads back; once the progress page is up, the choices for the run are
    // fixed.
    if (PageIndex == OptionsPage)
        showSelectPage();
}

void TfrmPvJWizardImportPhoto::setStatus(const QString& text)
{
    // The label shows just the latest text, while m_statuses keeps every one in the order it was
    // set.
    lblStatus->setText(text);
    m_statuses << text;
}

// ---- the backup

void TfrmPvJWizardImportPhoto::startBackup()
{
    for (QWidget* w : std::initializer_list<QWidget*>{lblPhoto, pbPhoto, pbAlbum})
        w->hide();
    setStatus(QStringLiteral("Initializing..."));
    TPvQjPageInfoRec info;
    info.PageIndex = ProgressPage;
    info.Title = QStringLiteral("Processing");
    info.Description = QStringLiteral("Please wait...");
    info.BackButton = PvQjWizardButton(false, 1);
    info.NextButton = PvQjWizardButton(false, 0, QStringLiteral("&Next"));
    info.CancelButton = PvQjWizardButton(true, 0, QStringLiteral("&Cancel"));
    ShowPage(info);

    // m_request is a snapshot of the ticked albums taken at the start. m_account is an index into
    // it and accountEnded() compares against its size, so it must not change while a run is going
    // on.
    m_request.clear();
    framOnlineAlbum->Data().GetSelectedAccountAlbums(m_request);
    QList<TPvLkPMPhotoAccountInfoRec> accounts;
    for (const TPvLkPhotoAccountAlbumRec& a : std::as_const(m_request)) {
        TPvLkPMPhotoAccountInfoRec account;
        account.AccountId = a.AccountId;
        account.Albums = a.Albums;
        accounts.append(account);
    }
    TdmQeTaskManager* hub = dmQeTaskManager;
    // A task id of 0 means that nothing runs: there is no hub, no account was selected, or the hub
    // returned 0. The handlers also read 0 as "no run". Reports are queued, so one sent while
    // BackupPhotos() is still working is handled after m_taskId has been set.
    m_taskId = hub && !accounts.isEmpty() ? hub->BackupPhotos(accounts, rbThumbnailOnly->isChecked() ? 1 : 0) : 0;
    if (m_taskId == 0) {
        ShowErrorMessage(kNoHubForBackup, this);
        CloseWithCancel();
    }
}

void TfrmPvJWizardImportPhoto::stopTask()
{
    // Cancelling makes sense only for a task that was started and has not finished, so closing
    // from the first two pages leaves the hub alone.
    if (m_taskId != 0 && !m_finished && IsActivePage(ProgressPage) && dmQeTaskManager)
        dmQeTaskManager->CancelPhotoTask(m_taskId);
}

void TfrmPvJWizardImportPhoto::cancelClick()
{
    // After a backup that ended with errors the button only closes (what was stored stays).
    if (m_finished) {
        CloseWithOk();
        return;
    }
    stopTask();
    CloseWithCancel();
}

void TfrmPvJWizardImportPhoto::reject()
{
    // Escape during the pause after a clean run, or after a run with errors, still counts as OK,
    // because the backup itself is over.
    if (m_finished) {
        CloseWithOk();
        return;
    }
    stopTask();
    TfrmPvQjWizard::reject();
}

void TfrmPvJWizardImportPhoto::done(int r)
{
    // Comes before the base class closes the window: it detaches the hub and sets m_closing, which
    // makes post() drop reports already waiting in the queue. Stopping the timer keeps it from
    // closing a wizard that the user closed during the pause.
    unsubscribeHub();
    m_finishTimer->stop();
    TfrmPvQjWizard::done(r);
}

void TfrmPvJWizardImportPhoto::post(std::function<void()> handler)
{
    // Called on the hub's worker threads. The handler runs later in the main thread's event loop,
    // so both checks are made there, at the time of running: the wizard may have been closed or
    // deleted since the report was queued.
    QPointer<TfrmPvJWizardImportPhoto> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, handler = std::move(handler)] {
            if (self && !self->m_closing)
                handler();
        },
        Qt::QueuedConnection);
}

void TfrmPvJWizardImportPhoto::subscribeHub()
{
    TdmQeTaskManager* hub = dmQeTaskManager;
    // A second call does nothing. Without a hub m_subscribed stays false, and startBackup() later
    // shows the error.
    if (!hub || m_subscribed)
        return;
    m_subscribed = true;
    // All of them come on the photo library's workers: each is copied and handed to the main thread.
    hub->OnBackupAccountBegin.Set([this](std::int32_t account, std::int32_t) { post([this, account] { accountStarted(account); }); }, this);
    hub->OnPhotoListProgress.Set([this](std::int32_t, std::int32_t percent) { post([this, percent] { listProgress(percent); }); }, this);
    hub->OnAlbumPhotoCount.Set([this](const TPvLkQeTaskTotalPhotoInAlbumRec& r) { post([this, r] { albumCounted(r); }); }, this);
    hub->OnBackupPhotoComplete.Set(
        [this](std::int32_t newId, const TPvLkImportedPhotoInfoRec& p) {
            // Only these two numbers are copied, so the queued handler keeps no reference to the
            // worker's record.
            const std::int32_t album = p.AlbumId;
            const std::int32_t flag = p.AlbumFlag;
            post([this, newId, album, flag] { photoStored(newId, album, flag); });
        },
        this);
    hub->OnBackupAlbumEnd.Set([this](const TPvLkQeTaskSelectedAlbumRec& r) { post([this, r] { albumEnded(r); }); }, this);
    // This report is matched by its task id, whereas the begin report above is matched by its
    // account id.
    hub->OnBackupAccountEnd.Set([this](std::int32_t taskId, std::int32_t) { post([this, taskId] { accountEnded(taskId); }); }, this);
}

void TfrmPvJWizardImportPhoto::unsubscribeHub()
{
    // Set before the early return, so that queued reports are dropped even if there is no
    // subscription left to remove. This also makes it harmless that done() and the destructor both
    // call this method.
    m_closing = true;
    if (!m_subscribed)
        return;
    m_subscribed = false;
    TdmQeTaskManager* hub = dmQeTaskManager;
    if (!hub)
        return;
    hub->OnBackupAccountBegin.ClearIfOwner(this);
    hub->OnPhotoListProgress.ClearIfOwner(this);
    hub->OnAlbumPhotoCount.ClearIfOwner(this);
    hub->OnBackupPhotoComplete.ClearIfOwner(this);
    hub->OnBackupAlbumEnd.ClearIfOwner(this);
    hub->OnBackupAccountEnd.ClearIfOwner(this);
}

// ---- reports (main thread)

void TfrmPvJWizardImportPhoto::accountStarted(std::int32_t accountId)
{
    if (m_taskId == 0 || m_finished)
        return;
    // Only the accounts of this wizard's request.
    const auto at = std::find_if(m_request.cbegin(), m_request.cend(), [&](const TPvLkPhotoAccountAlbumRec& a) { return a.AccountId == accountId; });
    if (at == m_request.cend())
        return;
    // The position in m_request marks the running account; -1 means that none is running, and then
    // list and album reports are ignored.
    m_account = int(at - m_request.cbegin());
    m_albumsCounted = 0;
    m_inAlbum = false;
    pbPhoto->setRange(0, 100);
    pbPhoto->setValue(0);
    // At least 1, because a QProgressBar with the range 0 to 0 turns into a busy indicator.
    pbAlbum->setRange(0, std::max<int>(1, int(at->Albums.size())));
    pbAlbum->setValue(0);
    for (QWidget* w : std::initializer_list<QWidget*>{lblPhoto, pbPhoto, pbAlbum})
        w->show();
    lblPhoto->setText(QStringLiteral("Retrieving selected album info..."));
    // Cleared first so that the previous account's name cannot remain if the lookup leaves the
    // string untouched.
    m_accountName.clear();
    framOnlineAlbum->Data().GetNodeName(accountId, m_accountName);
    setStatus(QStringLiteral("Account: %1\nTotal Album: %2").arg(m_accountName).arg(at->Albums.size()));
}

void TfrmPvJWizardImportPhoto::listProgress(std::int32_t percent)
{
    // The albums are being listed: the bar follows the list, no photo is imported yet.
    if (m_account < 0 || m_inAlbum || m_finished)
        return;
    // QProgressBar ignores values outside its range, so an unclamped 130 would leave the bar where
    // it was instead of filling it.
    pbPhoto->setValue(std::clamp(percent, 0, 100));
}

void TfrmPvJWizardImportPhoto::albumCounted(const TPvLkQeTaskTotalPhotoInAlbumRec& album)
{
    if (m_account < 0 || m_finished)
        return;
    const TPvLkSelectedAlbumArray& albums = m_request.at(m_account).Albums;
    // Id and kind must both match; an equal id with another kind is treated as a different album.
    const auto at = std::find_if(albums.cbegin(), albums.cend(),
                                 [&](const TPvLkSelectedAlbumRec& a) { return a.Id == album.AlbumId && a.Type == album.AlbumKind; });
    if (at == albums.cend())
        return;
    m_album = *at;
    m_inAlbum = true;
    // Counts albums whose photo total has arrived, even when that total is 0. accountEnded()
    // compares it with the number requested to detect an account that stopped early.
    ++m_albumsCounted;
    // the photos this album brings: those the photo store does not hold yet
    m_photoTotal = album.Queued;
    m_photosDone = 0;
    m_imported = 0;
    // An album with nothing new gets the range 0 to 1 and the text "Imported 0 of 0 photo(s)";
    // albumEnded() then fills its bar.
    pbPhoto->setRange(0, std::max(1, m_photoTotal));
    pbPhoto->setValue(0);
    // Moves on when an album starts, not when it ends: on the second of three albums the bar
    // stands at 2 of 3, in step with the status text.
    pbAlbum->setValue(std::min(pbAlbum->value() + 1, pbAlbum->maximum()));
    setStatus(QStringLiteral("Account: %1\nWeb Album (%2 of %3):\n%4").arg(m_accountName).arg(m_albumsCounted).arg(albums.size()).arg(m_album.Name));
    showPhotoCount();
}

void TfrmPvJWizardImportPhoto::showPhotoCount()
{
    lblPhoto->setText(QStringLiteral("Imported %1 of %2 photo(s)").arg(m_imported).arg(m_photoTotal));
}

void TfrmPvJWizardImportPhoto::photoStored(std::int32_t newId, std::int32_t albumId, std::int32_t albumFlag)
{
    // Photos are counted only for the album now open, since the counters were reset for it in
    // albumCounted().
    if (!m_inAlbum || m_finished || albumId != m_album.Id || albumFlag != m_album.Type)
        return;
    ++m_photosDone;
    // The bar counts every photo; the text only those stored.
    if (newId > 0) {
        // m_imported starts again with each album, while m_storedAny runs through the whole backup
        // and tells Execute() whether anything was stored. If one of five photos fails, the bar
        // reaches 5, the text ends at "Imported 4 of 5 photo(s)", and m_failed keeps the wizard
        // open at the end.
        ++m_imported;
        ++m_storedAny;
        if (PhotoHooks().PostMainWindowMessage)
            PhotoHooks().PostMainWindowMessage(kPhotoBackedUpMessage, 0, 0);
    } else {
        m_failed = true;
    }
    pbPhoto->setValue(std::min(m_photosDone, pbPhoto->maximum()));
    showPhotoCount();
}

void TfrmPvJWizardImportPhoto::albumEnded(const TPvLkQeTaskSelectedAlbumRec& album)
{
    if (!m_inAlbum || m_finished || album.AlbumId != m_album.Id || album.AlbumKind != m_album.Type)
        return;
    // Fills the bar even if fewer photos were reported than were queued. With m_inAlbum off, list
    // progress may move the bar again until the next album is counted.
    pbPhoto->setValue(pbPhoto->maximum());
    m_inAlbum = false;
}

void TfrmPvJWizardImportPhoto::accountEnded(std::int32_t taskId)
{
    if (m_taskId == 0 || taskId != m_taskId || m_finished)
        return;
    // An account whose albums were not all listed failed (sign-in, listing) or was stopped.
    if (m_account < 0 || m_albumsCounted < int(m_request.at(m_account).Albums.size()))
        m_failed = true;
    m_account = -1;
    m_inAlbum = false;
    // The hub reports the end once per account under the same task id, so with two accounts in
    // m_request the second report finishes the run.
    if (++m_accountsEnded >= int(m_request.size()))
        finished();
}

void TfrmPvJWizardImportPhoto::finished()
{
    // Set first: from here on the report handlers return at once, and Cancel or Escape closes with
    // OK instead of stopping the task.
    m_finished = true;
    aniProgress->hide();
    if (!m_failed) {
        setStatus(QStringLiteral("Finish imported all photos"));
        m_finishTimer->start(std::max(0, FinishPauseMs()));
        return;
    }
    // A failure is not read away in a second: the wizard stays until the user closes it.
    setStatus(kEndedWithErrors);
    SetCancelButton(PvQjWizardButton(true, 1));
}

// ---- running

int TfrmPvJWizardImportPhoto::Execute()
{
    showSelectPage();
    const int result = ShowModal();
    // Photos stored before a cancel remain, so the tags are refreshed after a cancelled run too if
    // at least one photo was stored.
    if ((result == mrOk || m_storedAny > 0) && dmPhotoTag)
        dmPhotoTag->RefreshTags();
    return result;
}
