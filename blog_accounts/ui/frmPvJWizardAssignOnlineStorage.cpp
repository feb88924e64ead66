/*
 * Runs the modal one-page dialog in which the user picks where a blog's files are stored: a node
 * of the album tree or, when offered, the blog server's own storage. Execute fills the page from
 * the blog's data, preselects the caller's target, runs the dialog and writes the choice back on
 * mrOk. CanChoose holds the rule for an acceptable choice, and UpdateNext copies it to the Next
 * action when the focus, the box or the shared target list changes. Running gives other code the
 * dialog while Execute is at work.
 */
#include "blog_accounts/ui/frmPvJWizardAssignOnlineStorage.h"

#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvSkinController.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/framOnlineAlbum.h"
#include "platform/ColorsGui.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace assignStorageLocal {

namespace T = PvPhotoAlbumType;

constexpr int kHeaderImage = 16;

// Set while an Execute runs.
TfrmPvJWizardAssignOnlineStorage* g_assignDialog = nullptr;

// Albums, folders and blog lists take files; accounts, the root and "Task List" do not.
bool isChoosable(int kind)
{
    return kind == T::DefaultWebAlbum || kind == T::WebAlbum || kind == T::WebGroup || kind == T::DefaultFTPFolder
        || kind == T::FTPFolder || kind == T::BlogList;
}

// Clears the running dialog on every way out of Execute.
struct RunningScope {
    explicit RunningScope(TfrmPvJWizardAssignOnlineStorage* form) { g_assignDialog = form; }
    ~RunningScope() { g_assignDialog = nullptr; }
    // A copy's destructor would clear the pointer while the dialog is still running.
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
};

} // namespace assignStorageLocal


TfrmPvJWizardAssignOnlineStorage::TfrmPvJWizardAssignOnlineStorage(QWidget* owner) : TfrmPvQjWizard(owner)
{
    // The caller frees it after reading the choice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("frmPvJWizardAssignOnlineStorage"));
    setWindowTitle(QStringLiteral("Assign Online Storage"));
    if (dmImages)
        dmImages->AssignImage32(assignStorageLocal::kHeaderImage, imgNewPost);
    pv::setWidgetTag(cxtsMain, 1);

    auto* page = new QVBoxLayout(cxtsMain);
    auto* blogRow = new QHBoxLayout;
    auto* blogLabel = new QLabel(QStringLiteral("Blog:"), cxtsMain);
    edBlogListName = new QLineEdit(cxtsMain);
    edBlogListName->setObjectName(QStringLiteral("edBlogListName"));
    edBlogListName->setReadOnly(true);
    blogLabel->setBuddy(edBlogListName);
    blogRow->addWidget(blogLabel);
    blogRow->addWidget(edBlogListName, 1);
    page->addLayout(blogRow);

    pnAssignStorage = new QWidget(cxtsMain);
    pnAssignStorage->setObjectName(QStringLiteral("pnAssignStorage"));
    auto* panel = new QVBoxLayout(pnAssignStorage);
    panel->setContentsMargins(0, 0, 0, 0);
    framOnlineAlbum = new TframOnlineAlbum(pnAssignStorage, 0);
    framOnlineAlbum->SetShowBorder(true);
    panel->addWidget(framOnlineAlbum);
    page->addWidget(pnAssignStorage, 1);

    auto* bottom = new QHBoxLayout;
    cxchkUseDefaultStorage = new QCheckBox(QStringLiteral("Use blog server default storage"), cxtsMain);
    cxchkUseDefaultStorage->setObjectName(QStringLiteral("cxchkUseDefaultStorage"));
    // Hidden until Execute finds that the blog supports new media.
    cxchkUseDefaultStorage->hide();
    bottom->addWidget(cxchkUseDefaultStorage);
    bottom->addStretch(1);
    cxbtnCreateAccount = new QToolButton(cxtsMain);
    cxbtnCreateAccount->setObjectName(QStringLiteral("cxbtnCreateAccount"));
    cxbtnCreateAccount->setText(QStringLiteral("&Setup"));
    cxbtnCreateAccount->setPopupMode(QToolButton::InstantPopup);
    cxbtnCreateAccount->setToolButtonStyle(Qt::ToolButtonTextOnly);
    pmenuAction = new QMenu(cxbtnCreateAccount);
    pmenuAction->setObjectName(QStringLiteral("pmenuAction"));
    miPhotoSharing = pmenuAction->addAction(QStringLiteral("&Photo Sharing Account..."));
    miPhotoSharing->setObjectName(QStringLiteral("miPhotoSharing"));
    miFTPAccount = pmenuAction->addAction(QStringLiteral("&FTP Account..."));
    miFTPAccount->setObjectName(QStringLiteral("miFTPAccount"));
    cxbtnCreateAccount->setMenu(pmenuAction);
    bottom->addWidget(cxbtnCreateAccount);
    page->addLayout(bottom);

    // Without the wizards (a part run on its own) the menu has nothing to run.
    miPhotoSharing->setEnabled(bool(OnlineStorageRunners().RunPhotoSharingSetup));
    miFTPAccount->setEnabled(bool(OnlineStorageRunners().RunFTPAccountSetup));
    connect(miPhotoSharing, &QAction::triggered, this, [this] { runSetup(true); });
    connect(miFTPAccount, &QAction::triggered, this, [this] { runSetup(false); });

    framOnlineAlbum->OnAlbumDblClick = [this](const TPvLkSelectedAlbumRec&) { targetDblClick(); };
    framOnlineAlbum->OnFocusedAlbumChanged = [this](int, int) { UpdateNext(); };
    // The shared target list may change under the open dialog (an account set up from the menu).
    if (QAbstractItemModel* model = framOnlineAlbum->Tree()->model()) {
        // One change of the list can raise several model signals. The flag folds them into a
        // single UpdateNext, run from the event loop once the model has finished changing: three
        // rowsInserted in a row queue one timer. With this as the timer's context, a destroyed
        // dialog gets no late call.
        const auto later = [this] {
            if (m_updateQueued)
                return;
            m_updateQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_updateQueued = false;
                UpdateNext();
            });
        };
        connect(model, &QAbstractItemModel::modelReset, this, later);
        connect(model, &QAbstractItemModel::layoutChanged, this, later);
        connect(model, &QAbstractItemModel::rowsInserted, this, later);
        connect(model, &QAbstractItemModel::rowsRemoved, this, later);
    }

    connect(acNext, &QAction::triggered, this, [this] {
        // Asked again because the enabled state of Next may lag behind a list change whose update
        // is still queued.
        if (CanChoose())
            CloseWithOk();
    });
    connect(acCancel, &QAction::triggered, this, [this] { CloseWithCancel(); });
    acBack->setVisible(false);
    resize(460, 440);
    InitThemeClient();
}

TfrmPvJWizardAssignOnlineStorage::~TfrmPvJWizardAssignOnlineStorage()
{
    // Covers a form destroyed while its Execute is still on the stack; another form's entry is
    // left alone.
    if (assignStorageLocal::g_assignDialog == this)
        assignStorageLocal::g_assignDialog = nullptr;
    // The frame is a child widget, destroyed only after this body has ended, and its callbacks
    // hold this. They are cut here so that a focus change during teardown cannot call into a
    // half-destroyed form.
    if (framOnlineAlbum) {
        framOnlineAlbum->OnAlbumDblClick = nullptr;
        framOnlineAlbum->OnFocusedAlbumChanged = nullptr;
    }
}

TfrmPvJWizardAssignOnlineStorage* TfrmPvJWizardAssignOnlineStorage::Running()
{
    return assignStorageLocal::g_assignDialog;
}

// On entry target is the album to preselect. The choice is written to it only after mrOk; for
// another result the method returns before that step, with the modal result as its value.
int TfrmPvJWizardAssignOnlineStorage::Execute(const TPvLkAssignBlogListInfo& info, std::uint8_t mediaKind, TPvLkSelectedAlbumRec& target)
{
    const assignStorageLocal::RunningScope running(this);
    edBlogListName->setText(info.BlogListName);
    pv::setWidgetTag(edBlogListName, info.BlogListId);

    // Node 1 and the nodes below it serve the blog lists of account 1 only; all files never go to
    // a photo service.
    switch (mediaKind) {
    // For photos, a blog list of account 1 gets filter 3 and one of account 2 gets filter 4.
    case 0: framOnlineAlbum->SetFilterKind(info.AccountId == 1 ? 3 : 4); break;
    case 3: framOnlineAlbum->SetFilterKind(7); break;
    // Other kinds keep the filter the frame already has, and no title is set for them below.
    default: break;
    }
    framOnlineAlbum->LocateAlbum(target);

    const bool boxShown = info.SupportNewMedia != 0;
    cxchkUseDefaultStorage->setVisible(boxShown);
    if (boxShown) {
        // Both parts must match: if the target is blog list 7 and the current blog is list 9, the
        // target is another blog's storage, so the box stays clear and the tree stays usable.
        const bool ownStorage = target.Type == PvPhotoAlbumType::BlogList && target.Id == info.BlogListId;
        cxchkUseDefaultStorage->setChecked(ownStorage);
        framOnlineAlbum->SetTreeEnabled(!ownStorage);
        // Connected only now: setting the box above raises nothing.
        if (!m_boxConnected) {
            connect(cxchkUseDefaultStorage, &QCheckBox::toggled, this, [this] { useDefaultStorageChanged(); });
            m_boxConnected = true;
        }
    }

    TPvQjPageInfoRec pageInfo;
    pageInfo.PageIndex = 0;
    if (mediaKind == 0)
        pageInfo.Title = QStringLiteral("Online Storage for %1").arg(QStringLiteral("Photos"));
    else if (mediaKind == 3)
        pageInfo.Title = QStringLiteral("Online Storage for %1").arg(QStringLiteral("All Files"));
    pageInfo.Description = QStringLiteral("Select an online storage for the files to be published to current blog");
    pageInfo.NextButton = PvQjWizardButton(true, 3);
    pageInfo.CancelButton = PvQjWizardButton(true, 2);
    pageInfo.FocusControl = framOnlineAlbum->Tree();
    ShowPage(pageInfo);
    // Comes after ShowPage so that the current choice, and not the page's button data, decides
    // whether Next is enabled.
    UpdateNext();

    const int result = ShowModal();
    if (result != mrOk)
        return result;
    // boxShown is tested as well, because the box may still be ticked from an earlier Execute that
    // offered it.
    if (boxShown && cxchkUseDefaultStorage->isChecked()) {
        // The caller reads only the id, the name and the kind of the blog server storage.
        target.Id = info.BlogListId;
        target.Name = info.BlogListName;
        target.Type = PvPhotoAlbumType::BlogList;
    } else {
        // Without the box, the node focused at closing is the answer; CanChoose let Next through
        // only for a kind that takes files.
        framOnlineAlbum->GetFocusedAlbum(target);
    }
    return mrOk;
}

bool TfrmPvJWizardAssignOnlineStorage::CanChoose() const
{
    // isVisibleTo asks whether the box would show along with its page. Execute calls this before
    // the dialog is on screen, where isVisible would be false and a ticked box would be ignored.
    if (cxchkUseDefaultStorage->isVisibleTo(cxtsMain) && cxchkUseDefaultStorage->isChecked())
        return true;
    return assignStorageLocal::isChoosable(framOnlineAlbum->GetFocusedAlbumType());
}

void TfrmPvJWizardAssignOnlineStorage::UpdateNext()
{
    acNext->setEnabled(CanChoose());
}

void TfrmPvJWizardAssignOnlineStorage::showEvent(QShowEvent* e)
{
    TfrmPvQjWizard::showEvent(e);
    // Execute places the focus before the window is shown, so the node is brought into view here,
    // once the tree is being laid out for display.
    framOnlineAlbum->MakeFocusedNodeVisible();
    UpdateNext();
}

void TfrmPvJWizardAssignOnlineStorage::useDefaultStorageChanged()
{
    // The focused node stays: unticking offers it again.
    framOnlineAlbum->SetTreeEnabled(!cxchkUseDefaultStorage->isChecked());
    UpdateNext();
}

void TfrmPvJWizardAssignOnlineStorage::targetDblClick()
{
    // Tests the node itself and not CanChoose, which a ticked box makes true whatever node is
    // focused.
    if (assignStorageLocal::isChoosable(framOnlineAlbum->GetFocusedAlbumType()))
        CloseWithOk();
}

void TfrmPvJWizardAssignOnlineStorage::runSetup(bool photoSharing)
{
    // The results are not needed: a new account shows in the tree through the shared target list.
    const TPvJOnlineStorageRunners& runners = OnlineStorageRunners();
    if (photoSharing && runners.RunPhotoSharingSetup)
        runners.RunPhotoSharingSetup(this);
    else if (!photoSharing && runners.RunFTPAccountSetup)
        runners.RunFTPAccountSetup(this);
    // Brings Next up to date at once when the wizard returns; changes to the list itself also
    // queue an update through the model's signals.
    UpdateNext();
}

void TfrmPvJWizardAssignOnlineStorage::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmPvQjWizard::ApplyTheme(ThemeInfo);
    ApplyPageColors(ThemeInfo);
    if (framOnlineAlbum && framOnlineAlbum->CoverPanel()) {
        const QColor border = pv::toQColor(ThemeInfo.ThemeBorder);
        // The selector names one frame, so the border does not spread to the widgets inside it.
        // name() gives the colour as hex text: red 16, green 32, blue 48 becomes "#102030",
        // without any alpha.
        framOnlineAlbum->CoverPanel()->setStyleSheet(
            QStringLiteral("QFrame#pnlSetup { border: 1px solid %1; }").arg(border.name()));
    }
}
