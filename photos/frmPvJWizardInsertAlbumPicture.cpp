// The insert-picture wizard: its pages, the navigation between them and the selection it fills.
// The selection page lives in frmPvJWizardInsertAlbumPictureSelection.cpp, the location page
// (previews and downloads) in frmPvJWizardInsertAlbumPictureLocation.cpp.
#include "photos/frmPvJWizardInsertAlbumPicture.h"

#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeView>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Turns the user's choice of a picture source into a TPvQjInsertPictureSelectionRec, through the
// picture dialog alone or by way of the wizard's pages. Execute answers FileMode without building
// a wizard; for the other modes it copies the caller's record into m_selection, lets Prepare
// choose the first page, and copies the record back only when the modal run succeeds. NextClick
// decides by the active page what Next means, and BackClick returns to the source page. Cancel,
// closing and destruction stop a running download first. The replaceable picture dialog is one
// static shared by all wizards of the process.
TfrmPvJWizardInsertAlbumPicture::PictureDialog& pictureDialog()
{
    static TfrmPvJWizardInsertAlbumPicture::PictureDialog dialog;
    return dialog;
}

} // namespace

void TfrmPvJWizardInsertAlbumPicture::SetPictureDialog(PictureDialog dialog)
{
    pictureDialog() = std::move(dialog);
}

QStringList TfrmPvJWizardInsertAlbumPicture::RunPictureDialog(QWidget* owner)
{
    // An empty std::function tests false, so Qt's own dialog is used until a replacement is set,
    // and setting an empty one brings it back. Callers take an empty list as a cancelled dialog.
    if (pictureDialog())
        return pictureDialog()(owner);
    return QFileDialog::getOpenFileNames(owner, QStringLiteral("Insert Picture"), QString(),
                                         QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.webp);;All Files (*)"));
}

TfrmPvJWizardInsertAlbumPicture::TfrmPvJWizardInsertAlbumPicture(QWidget* parent) : TfrmPvQjWizard(parent)
{
    // The caller reads the selection after the wizard closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("frmPvJWizardInsertAlbumPicture"));
    setWindowTitle(QStringLiteral("Insert Photo"));
    if (dmImages)
        imgNewPost->setPixmap(QPixmap::fromImage(dmImages->cximgl32x32.image(104)));
    SetTabsVisible(false);
    buildSourcePage();
    buildSelectionPage();
    buildLocationPage();
    connect(acNext, &QAction::triggered, this, &TfrmPvJWizardInsertAlbumPicture::NextClick);
    connect(acBack, &QAction::triggered, this, &TfrmPvJWizardInsertAlbumPicture::BackClick);
    connect(acCancel, &QAction::triggered, this, [this] {
        StopDownload();
        CloseWithCancel();
    });
    // Comes after the three build calls because it gives the focus to rbFromFile. Prepare shows
    // another page later if the mode asks for one.
    showSourcePage();
    resize(640, 520);
}

TfrmPvJWizardInsertAlbumPicture::~TfrmPvJWizardInsertAlbumPicture()
{
    // Has to run in this body: StopDownload resets buttons and the progress bar, and the child
    // widgets are deleted only afterwards, by the base destructor.
    StopDownload();
    clearPhotoList();
}

void TfrmPvJWizardInsertAlbumPicture::buildSourcePage()
{
    auto* layout = new QVBoxLayout(cxtsMain);
    // The button parameter is a reference to the member pointer, so the call sets the member
    // itself. All four buttons share cxtsMain as parent, which makes Qt treat them as one
    // exclusive group.
    auto source = [this, layout](QRadioButton*& button, const char* name, const QString& caption, const QString& text) {
        button = new QRadioButton(caption, cxtsMain);
        button->setObjectName(QString::fromLatin1(name));
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        layout->addWidget(button);
        auto* description = new QLabel(text, cxtsMain);
        description->setWordWrap(true);
        description->setContentsMargins(22, 0, 0, 8);
        layout->addWidget(description);
        NextOnDoubleClick(button);
    };
    source(rbFromFile, "rbFromFile", QStringLiteral("From file"),
           QStringLiteral("Insert pictures residing on your computer (including those on your USB drive, digital camera or network "
                          "devices)."));
    source(rbFromWeb, "rbFromWeb", QStringLiteral("From web"), QStringLiteral("Insert pictures that are  already published on the web."));
    source(rbFromWebAlbum, "rbFromWebAlbum", QStringLiteral("From web album"),
           QStringLiteral("Insert pictures that are already published to the web album."));
    source(rbFromPhotoTag, "rbFromPhotoTag", QStringLiteral("From photo tag"), QStringLiteral("Insert pictures stored in tags"));
    rbFromFile->setChecked(true);
    layout->addStretch(1);
}

void TfrmPvJWizardInsertAlbumPicture::pageButtons(TPvQjPageInfoRec& page, const QString& next)
{
    // PageIndex must be set before this call. A wizard opened directly in WebMode has
    // m_backAllowed false, so its location page offers no Back.
    page.BackButton = PvQjWizardButton(m_backAllowed && page.PageIndex != SourcePage, 0, QStringLiteral("&Back"));
    page.NextButton = PvQjWizardButton(true, 0, next);
    page.CancelButton = PvQjWizardButton(true, 0, QStringLiteral("&Cancel"));
}

void TfrmPvJWizardInsertAlbumPicture::showSourcePage()
{
    TPvQjPageInfoRec page;
    page.PageIndex = SourcePage;
    page.Title = QStringLiteral("Picture Source");
    page.Description = QStringLiteral("Determine the source of picture");
    pageButtons(page, QStringLiteral("&Next"));
    page.FocusControl = rbFromFile;
    ShowPage(page);
}

void TfrmPvJWizardInsertAlbumPicture::Prepare(std::uint8_t mode)
{
    // Local albums are offered by no caller: that mode shows the tags.
    if (mode == LocalAlbumMode)
        mode = TagMode;
    m_mode = mode;
    // Set before a page is shown, because pageButtons reads it. Mode 0 gives true; mode 2, 4 or 5
    // gives false, as there is no source page to return to.
    m_backAllowed = mode == SourceMode;
    switch (mode) {
    case WebMode: showLocationPage(true); break;
    case WebAlbumMode:
    case TagMode: showSelectionPage(); break;
    // FileMode and values outside the enum land here too, and m_mode is rewritten to match the
    // page shown.
    default: m_mode = SourceMode; showSourcePage(); break;
    }
}

void TfrmPvJWizardInsertAlbumPicture::NextClick()
{
    if (IsActivePage(SourcePage)) {
        if (rbFromFile->isChecked()) {
            m_mode = FileMode;
            const QStringList files = RunPictureDialog(this);
            // A cancelled dialog leaves the source page open, so another source can still be
            // chosen.
            if (!files.isEmpty())
                finishFiles(files);
        } else if (rbFromWeb->isChecked()) {
            m_mode = WebMode;
            showLocationPage(true);
        } else if (rbFromPhotoTag->isChecked()) {
            m_mode = TagMode;
            showSelectionPage();
        } else if (rbFromWebAlbum->isChecked()) {
            m_mode = WebAlbumMode;
            showSelectionPage();
        }
        return;
    }
    if (IsActivePage(m_selectionPage)) {
        // While a root list is shown, Next opens its current row and the wizard goes on; only with
        // the cards shown does it finish the selection.
        if (ShowsRootList()) {
            QAbstractItemView* list = webAlbumMode() ? static_cast<QAbstractItemView*>(tvWebAlbumRoot)
                                                     : static_cast<QAbstractItemView*>(tvTagRoot);
            openRootRow(list->currentIndex());
            return;
        }
        finishSelection();
        return;
    }
    if (IsActivePage(m_locationPage)) {
        // The tab in front decides, not m_mode, so a page opened for a web address can still end
        // with a file path.
        if (pcLocation->currentWidget() == tsFromFile) {
            const QString path = edtPath->text().trimmed();
            if (path.isEmpty()) {
                ShowInfoMessage(QStringLiteral("Please enter your %1.").arg(QStringLiteral("Photo Path")), this);
                edtPath->setFocus();
                return;
            }
            const QStringList files = pathFiles();
            if (files.isEmpty()) {
                // Nothing of what the box names is there.
                ShowInfoMessage(QStringLiteral("Please enter a valid %1.").arg(QStringLiteral("Photo Path")), this);
                edtPath->setFocus();
                return;
            }
            m_selection.Sources = files;
            fillSelection(4);
            return;
        }
        // Next reads "&Stop" during a download. This click only stops it; inserting takes another
        // one.
        if (m_downloading) {
            StopDownload();
            return;
        }
        QString address = edtURL->text();
        if (!checkAddress(address))
            return;
        edtURL->setText(address);
        // The address itself is the source, not the downloaded preview file, so no preview is
        // needed before inserting.
        m_selection.Sources = {address};
        fillSelection(2);
    }
}

void TfrmPvJWizardInsertAlbumPicture::BackClick()
{
    if (!m_backAllowed)
        return;
    // Goes before showSourcePage: stopping sets the Next caption to "&Insert", which the source
    // page then replaces with its own.
    StopDownload();
    m_mode = SourceMode;
    showSourcePage();
}

void TfrmPvJWizardInsertAlbumPicture::finishFiles(const QStringList& files)
{
    m_selection.Sources = files;
    m_selection.ShowProperties = true;
    m_selection.Kind = 4;
    // m_selection may have started as a copy of the caller's earlier record, so ids left from a
    // photo selection must go when files are chosen.
    m_selection.PhotoIds.clear();
    m_selection.Height = 0;
    m_selection.Width = 0;
    CloseWithOk();
}

void TfrmPvJWizardInsertAlbumPicture::fillSelection(std::uint8_t kind)
{
    m_selection.Kind = kind;
    m_selection.Height = 0;
    m_selection.Width = 0;
    // Each page has its own check box, so the active page is asked while it is still in front.
    // Callers set Sources before calling.
    const QCheckBox* properties = IsActivePage(m_locationPage) ? cbLocationProperties : cbSelectionProperties;
    m_selection.ShowProperties = properties->isChecked();
    if (kind == 2 || kind == 4)
        m_selection.PhotoIds.clear();
    StopDownload();
    CloseWithOk();
}

void TfrmPvJWizardInsertAlbumPicture::closeEvent(QCloseEvent* event)
{
    // Closing the window does not pass through the acCancel handler, so the download is stopped
    // here as well.
    StopDownload();
    TfrmPvQjWizard::closeEvent(event);
}

bool TfrmPvJWizardInsertAlbumPicture::Execute(QWidget* owner, std::uint8_t Mode, TPvQjInsertPictureSelectionRec& Selection)
{
    if (Mode == FileMode) {
        // No page: the picture dialog alone.
        const QStringList files = RunPictureDialog(owner);
        if (files.isEmpty())
            return false;
        // Starts from a blank record, so nothing of the old selection survives. On cancel the
        // caller's record stays untouched.
        Selection = TPvQjInsertPictureSelectionRec{};
        Selection.ShowProperties = true;
        Selection.Kind = 4;
        Selection.Sources = files;
        return true;
    }
    TfrmPvJWizardInsertAlbumPicture wizard(owner);
    wizard.m_selection = Selection;
    // Kind is checked because Sources of kind 4 holds file paths, which do not belong in the
    // address box.
    if (Mode == WebMode && Selection.Kind == 2 && !Selection.Sources.isEmpty())
        wizard.edtURL->setText(Selection.Sources.first());
    wizard.Prepare(Mode);
    // The base name is needed: the static Execute of this class hides the modal one.
    if (!wizard.TfrmPvQjWizard::Execute())
        return false;
    Selection = wizard.m_selection;
    return true;
}

bool TfrmPvJWizardInsertAlbumPicture::ExecuteAgain(QWidget* owner, TPvQjInsertPictureSelectionRec& Selection)
{
    return Execute(owner, Selection.Kind == 2 ? WebMode : SourceMode, Selection);
}
