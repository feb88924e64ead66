/*
 * Runs a modal three-page dialog that sends a set of photos to the ticked web albums and closes by
 * itself once every photo is accounted for. Execute stores the photos, the first page insists on a
 * target, the second sets who may see them, and startUpload hands it all to the task hub as one
 * request. The hub's reports return through a queued call to uploadReported, which counts them
 * down per photo and moves the progress bar. m_taskId ties reports to this request, and m_closing
 * stops those that arrive once the dialog is ending.
 */
#include "photos/frmPvJWizardUploadPhoto.h"

#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvSkinController.h"
#include "core/ui/PvQjWizardPageBuilder.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmOnlineAlbum.h"
#include "photos/framOnlineAlbum.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {

const QString kNoTarget = QStringLiteral("Please select at least one web album to share or publish your photo.");
const QString kNoHubForShare = QStringLiteral("The photos cannot be shared now: the task list is not running.");

} // namespace

TfrmPvJWizardUploadPhoto::TfrmPvJWizardUploadPhoto(QWidget* parent)
    : TfrmPvQjWizard(parent)
{
    // The caller frees the wizard (Run keeps it on the stack).
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("frmPvJWizardUploadPhoto"));
    setWindowTitle(QStringLiteral("Share Photo"));
    if (dmImages && dmImages->cximgl32x32.isValidIndex(17))
        imgNewPost->setPixmap(QPixmap::fromImage(dmImages->cximgl32x32.image(17)));
    // The pages must exist first: showSelectPage takes its focus widget from framOnlineAlbum, and
    // theming colours the pages.
    buildPages();
    connect(acNext, &QAction::triggered, this, [this] { GoNext(); });
    connect(acBack, &QAction::triggered, this, [this] { GoBack(); });
    connect(acCancel, &QAction::triggered, this, [this] { cancelClick(); });
    showSelectPage();
    subscribeHub();
    InitThemeClient();
}

// done() has usually unsubscribed already. This covers a wizard that was never shown, as when
// Execute gets no photos.
TfrmPvJWizardUploadPhoto::~TfrmPvJWizardUploadPhoto()
{
    unsubscribeHub();
}

void TfrmPvJWizardUploadPhoto::buildPages()
{
    TPvQjWizardPageBuilder b(*this);

    // the select page is the base's first page
    auto* select = new QVBoxLayout(cxtsMain);
    select->setContentsMargins(16, 12, 16, 8);
    pv::setWidgetTag(cxtsMain, 1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    btnAction = new QToolButton(cxtsMain);
    btnAction->setObjectName(QStringLiteral("btnAction"));
    btnAction->setText(QStringLiteral("Action"));
    btnAction->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(btnAction);
    acSelectAll = menu->addAction(QStringLiteral("&Select All"));
    acSelectAll->setObjectName(QStringLiteral("acSelectAll"));
    acUnselectAll = menu->addAction(QStringLiteral("&Unselect All"));
    acUnselectAll->setObjectName(QStringLiteral("acUnselectAll"));
    btnAction->setMenu(menu);
    actions->addWidget(btnAction);
    select->addLayout(actions);
    framOnlineAlbum = new TframOnlineAlbum(cxtsMain, 0);
    framOnlineAlbum->SetShowBorder(true);
    framOnlineAlbum->SetFilterKind(2);
    framOnlineAlbum->SetShowSelection(true);
    framOnlineAlbum->SetClickToggles(true);
    framOnlineAlbum->PreselectSingleTarget();
    select->addWidget(framOnlineAlbum, 1);
    // Ahead of the frame's own filter: a double click ticks its target and goes on, once.
    framOnlineAlbum->Tree()->viewport()->installEventFilter(this);
    connect(acSelectAll, &QAction::triggered, this, [this] { framOnlineAlbum->SelectAll(); });
    connect(acUnselectAll, &QAction::triggered, this, [this] { framOnlineAlbum->UnselectAll(); });

    // progress
    QVBoxLayout* progress = b.page("tsProgress", ProgressPage);
    aniProgress = b.busyBar(progress, "aniProgress");
    progress->addSpacing(16);
    lblStatus = b.text(progress, QString(), "lblStatus");
    lblStatus->setTextFormat(Qt::PlainText);
    pbProgress = new QProgressBar(TPvQjWizardPageBuilder::pageWidget(progress));
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    progress->addWidget(pbProgress);
    progress->addStretch(1);

    // options
    QVBoxLayout* options = b.page("tsOptions", OptionsPage);
    lblShareWith = b.text(options, QStringLiteral("Share With"), "lblShareWith");
    SetBoldFont(lblShareWith);
    QWidget* page = TPvQjWizardPageBuilder::pageWidget(options);
    // The two radio buttons share a parent, so Qt makes them exclusive: checking one unchecks the
    // other and fires its toggled signal.
    rbPrivate = new QRadioButton(QStringLiteral("Private (only you see them)"), page);
    rbPrivate->setObjectName(QStringLiteral("rbPrivate"));
    pv::setWidgetTag(rbPrivate, 0);
    cbFriends = new QCheckBox(QStringLiteral("Visible to Friends"), page);
    cbFriends->setObjectName(QStringLiteral("cbFriends"));
    cbFamily = new QCheckBox(QStringLiteral("Visible to Family"), page);
    cbFamily->setObjectName(QStringLiteral("cbFamily"));
    rbPublic = new QRadioButton(QStringLiteral("Public (anyone can see them)"), page);
    rbPublic->setObjectName(QStringLiteral("rbPublic"));
    pv::setWidgetTag(rbPublic, 1);
    options->addWidget(rbPrivate);
    for (QCheckBox* box : {cbFriends, cbFamily}) {
        auto* row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(box);
        row->addStretch(1);
        options->addLayout(row);
    }
    options->addWidget(rbPublic);
    options->addStretch(1);
    // Friends and Family qualify a private share only.
    connect(rbPrivate, &QRadioButton::toggled, this, [this](bool on) {
        cbFriends->setEnabled(on);
        cbFamily->setEnabled(on);
    });
    // Checked after the connection is made, so the handler runs and the two boxes start in step
    // with the button.
    rbPrivate->setChecked(true);
}

void TfrmPvJWizardUploadPhoto::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmPvQjWizard::ApplyTheme(ThemeInfo);
    ApplyPageColors(ThemeInfo);
}

// ---- pages

void TfrmPvJWizardUploadPhoto::showSelectPage()
{
    // Serves both the start and the way back from the options. The frame is not rebuilt, so the
    // ticks made earlier are still there.
    TPvQjPageInfoRec info;
    info.PageIndex = SelectPage;
    info.Title = QStringLiteral("Select Web Album");
    info.Description = QStringLiteral("Select the web album(s) to which you want share or publish your photo");
    info.BackButton = PvQjWizardButton(false, 1);
    info.NextButton = PvQjWizardButton(true, 0, QStringLiteral("&Next"));
    info.CancelButton = PvQjWizardButton(true, 0, QStringLiteral("&Cancel"));
    info.FocusControl = framOnlineAlbum->Tree();
    ShowPage(info);
}

void TfrmPvJWizardUploadPhoto::showOptionsPage()
{
    // "Private" needs a photo service among the targets shown; blogs and folders are public.
    rbPrivate->setEnabled(framOnlineAlbum->HasPhotoServiceAlbum());
    // Checking Public unchecks Private, whose toggled handler then disables Friends and Family.
    // The choice is not undone later: if the user goes back and Private becomes available again,
    // Public stays checked.
    if (!rbPrivate->isEnabled())
        rbPublic->setChecked(true);
    TPvQjPageInfoRec info;
    info.PageIndex = OptionsPage;
    info.Title = QStringLiteral("Photo Options");
    info.Description = QStringLiteral("Specify additional options to apply to your shared photo ");
    info.BackButton = PvQjWizardButton(true, 1);
    info.NextButton = PvQjWizardButton(true, 0, QStringLiteral("&Share"));
    info.CancelButton = PvQjWizardButton(true, 0, QStringLiteral("&Cancel"));
    ShowPage(info);
}

void TfrmPvJWizardUploadPhoto::DoNextPage(int PageIndex, TPvQjPageInfoRec&)
{
    if (PageIndex == SelectPage) {
        // Without a ticked target the wizard stays on this page, so startUpload is not reached
        // from here with an empty target list.
        if (!framOnlineAlbum->HasSelection()) {
            ShowInfoMessage(kNoTarget, this);
            return;
        }
        showOptionsPage();
    } else if (PageIndex == OptionsPage) {
        startUpload();
    }
}

void TfrmPvJWizardUploadPhoto::DoBackPage(int PageIndex, TPvQjPageInfoRec&)
{
    // Only the options page leads back; the progress page shows its Back button disabled.
    if (PageIndex == OptionsPage)
        showSelectPage();
}

bool TfrmPvJWizardUploadPhoto::eventFilter(QObject* watched, QEvent* event)
{
    if (framOnlineAlbum && watched == framOnlineAlbum->Tree()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A new press clears the mark, so if the release after a double click got lost, the
            // next ordinary click is not swallowed in its place.
            m_swallowRelease = false;
            break;
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = framOnlineAlbum->Tree()->indexAt(mouse->position().toPoint());
            // Other buttons, empty space and other pages are left to the base class.
            if (mouse->button() != Qt::LeftButton || !index.isValid() || !IsActivePage(SelectPage))
                break;
            // The release that ends the double click would tick the target off again.
            m_swallowRelease = true;
            targetDoubleClicked(index);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (m_swallowRelease) {
                m_swallowRelease = false;
                return true;
            }
            break;
        default:
            break;
        }
    }
    return TfrmPvQjWizard::eventFilter(watched, event);
}

// Makes sure the target is ticked, then moves on as the Next button would.
void TfrmPvJWizardUploadPhoto::targetDoubleClicked(const QModelIndex& index)
{
    QTreeView* tree = framOnlineAlbum->Tree();
    // ToggleSelection takes no row, so the clicked one is made current before it is called.
    tree->setCurrentIndex(index.siblingAtColumn(TframOnlineAlbum::colName));
    const QVariant tick = index.siblingAtColumn(TframOnlineAlbum::colSelection).data(Qt::CheckStateRole);
    // The first click of the pair has already toggled the row. A target that was unticked is
    // ticked by now and stays so; one that was ticked has just lost its tick and gets it back
    // here. Rows without a check box give an invalid value and are skipped.
    if (tick.isValid() && tick.toInt() == Qt::Unchecked) {
        framOnlineAlbum->Data().ToggleSelection();
        tree->viewport()->update();
    }
    GoNext();
}

// ---- the upload

void TfrmPvJWizardUploadPhoto::setStatus(const QString& text)
{
    lblStatus->setText(text);
    // Each text is also kept in order, so the earlier ones are not lost when the label changes.
    m_statuses << text;
}

// The progress page is shown and the counters are reset before the request goes to the hub,
// because uploadReported ignores reports while another page is active and counts against these
// numbers.
void TfrmPvJWizardUploadPhoto::startUpload()
{
    TdmQeTaskManager* hub = dmQeTaskManager;
    TPvLkSelectedAlbumArray targets;
    framOnlineAlbum->GetSelectedAlbums(targets);
    setStatus(QStringLiteral("Publishing photos..."));
    // The bar counts photos and not single uploads: two photos for three targets give a range of
    // 2, though six reports are expected.
    pbProgress->setRange(0, int(m_photos.size()));
    pbProgress->setValue(0);
    TPvQjPageInfoRec info;
    info.PageIndex = ProgressPage;
    info.Title = QStringLiteral("Requesting Service");
    info.Description = QStringLiteral("Connecting to server...");
    info.BackButton = PvQjWizardButton(false, 1);
    info.NextButton = PvQjWizardButton(false, 0, QStringLiteral("&Next"));
    info.CancelButton = PvQjWizardButton(true, 0, QStringLiteral("&Cancel"));
    ShowPage(info);

    TPvLkPMUploadPhotoRec request;
    m_awaited.clear();
    m_failed.clear();
    m_done = m_published = 0;
    for (const TPvLkPhotoToUploadRec& photo : std::as_const(m_photos)) {
        request.PhotoIds.append(std::int32_t(photo.PhotoId));
        // one report per photo and target
        m_awaited[photo.PhotoId] += int(targets.size());
    }
    request.Targets = targets;
    // the values of the boxes count even while they are off
    request.Permissions[0] = 0;
    request.Permissions[1] = cbFamily->isChecked() ? 1 : 0;
    request.Permissions[2] = cbFriends->isChecked() ? 1 : 0;
    request.Permissions[3] = rbPublic->isChecked() ? 1 : 0;
    // A missing hub and a refused request both end as task id 0, which stands for no running
    // upload in cancelClick and uploadReported too.
    m_taskId = hub ? hub->UploadPhotos(request) : 0;
    if (m_taskId == 0) {
        ShowErrorMessage(kNoHubForShare, this);
        CloseWithCancel();
    }
}

// Before an upload runs, Cancel closes at once. During one it only asks the hub to stop, and the
// dialog stays open until the aborted report arrives.
void TfrmPvJWizardUploadPhoto::cancelClick()
{
    if (!IsActivePage(ProgressPage) || m_taskId == 0) {
        CloseWithCancel();
        return;
    }
    setStatus(QStringLiteral("Stop uploading photos..."));
    // The wizard ends with the aborted report; a task the hub no longer knows ends it now.
    if (!dmQeTaskManager || !dmQeTaskManager->CancelPhotoTask(m_taskId))
        CloseWithCancel();
}

void TfrmPvJWizardUploadPhoto::subscribeHub()
{
    TdmQeTaskManager* hub = dmQeTaskManager;
    // There is one subscription per wizard; m_subscribed also tells unsubscribeHub whether there
    // is anything to release.
    if (!hub || m_subscribed)
        return;
    m_subscribed = true;
    // Raised on the main thread; handled from the wizard's own queue, after the request returned.
    hub->OnUploadPhotoComplete.Set(
        [this](const TPvJQeTaskUploadPhotoCompleteInfoRec& r) {
            QPointer<TfrmPvJWizardUploadPhoto> self(this);
            // The report is passed by reference for the length of the callback, while the queued
            // call runs later and needs its own copy.
            const TPvJQeTaskUploadPhotoCompleteInfoRec copy = r;
            QMetaObject::invokeMethod(
                this,
                [self, copy] {
                    // The wizard may have finished between the report and this call, so both its
                    // existence and m_closing are checked.
                    if (self && !self->m_closing)
                        self->uploadReported(copy);
                },
                Qt::QueuedConnection);
        },
        this);
}

void TfrmPvJWizardUploadPhoto::unsubscribeHub()
{
    // Set before the early return, so that queued reports are dropped in any case. The method may
    // run twice, from done() and from the destructor, and the second run does nothing more.
    m_closing = true;
    if (!m_subscribed)
        return;
    m_subscribed = false;
    // Passing the owner makes sure that only this wizard's handler is cleared, not one that was
    // set by someone else since.
    if (TdmQeTaskManager* hub = dmQeTaskManager)
        hub->OnUploadPhotoComplete.ClearIfOwner(this);
}

void TfrmPvJWizardUploadPhoto::done(int r)
{
    // Unsubscribing comes before the base class ends the dialog, so no report can act on a wizard
    // that is closing.
    unsubscribeHub();
    TfrmPvQjWizard::done(r);
}

void TfrmPvJWizardUploadPhoto::uploadReported(const TPvJQeTaskUploadPhotoCompleteInfoRec& report)
{
    // Only this wizard's upload counts, and only while it shows its progress.
    if (m_taskId == 0 || report.TaskId != m_taskId || !IsActivePage(ProgressPage))
        return;
    if (report.Aborted) {
        CloseWithCancel();
        return;
    }
    // The main window is told about each report for this upload, failed ones included, because the
    // checks on the count come afterwards.
    if (PhotoHooks().PostMainWindowMessage)
        PhotoHooks().PostMainWindowMessage(kPhotoUploadedMessage, report.PhotoId, report.TargetId);
    const auto awaited = m_awaited.find(report.PhotoId);
    // A report for an unknown photo, or one beyond the expected number, stops here; counting it
    // would finish the photo twice.
    if (awaited == m_awaited.end() || awaited.value() <= 0)
        return;
    // One failed target marks the photo for good, but its other targets are still waited for.
    if (!report.Uploaded)
        m_failed[report.PhotoId] = true;
    // A photo is done when each of its targets reported; published when it went online at every one.
    if (--awaited.value() > 0)
        return;
    // The bar's maximum counts list entries, so a photo listed twice must advance it by 2. With
    // the list A, A, B and two targets, A is done after 4 reports and m_done becomes 2; after B's
    // second report it is 3 and the wizard closes.
    const int copies =
        int(std::count_if(m_photos.cbegin(), m_photos.cend(), [&](const TPvLkPhotoToUploadRec& p) { return p.PhotoId == report.PhotoId; }));
    m_done += copies;
    if (!m_failed.value(report.PhotoId))
        m_published += copies;
    pbProgress->setValue(std::min(m_done, pbProgress->maximum()));
    setStatus(QStringLiteral("Published %1 of %2 photos.").arg(m_published).arg(pbProgress->maximum()));
    // The end depends on photos done, not on photos published. If one of two photos failed, the
    // last status reads "Published 1 of 2 photos." and the dialog still closes with OK.
    if (m_done >= pbProgress->maximum())
        CloseWithOk();
}

// ---- running

int TfrmPvJWizardUploadPhoto::Execute(const TPvLkPhotoToUploadArray& Photos)
{
    m_photos = Photos;
    // An empty list returns as cancelled without showing the dialog, since no report would ever
    // arrive to complete it.
    if (m_photos.isEmpty())
        return mrCancel;
    return ShowModal();
}

int TfrmPvJWizardUploadPhoto::Run(QWidget* owner, const TPvLkPhotoToUploadArray& Photos)
{
    // The wizard lives on the stack until the modal loop returns, so it must not delete itself on
    // closing.
    TfrmPvJWizardUploadPhoto wizard(owner);
    return wizard.Execute(Photos);
}
