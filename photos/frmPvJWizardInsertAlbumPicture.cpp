#include "photos/frmPvJWizardInsertAlbumPicture.h"

#include "core/ui/PvJLibDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {

TfrmPvJWizardInsertAlbumPicture::FilePicker& insertPictureFilePicker()
{
    static TfrmPvJWizardInsertAlbumPicture::FilePicker picker;
    return picker;
}

QStringList PickPictureFiles(QWidget* owner)
{
    if (insertPictureFilePicker())
        return insertPictureFilePicker()(owner);
    return QFileDialog::getOpenFileNames(owner, QStringLiteral("Insert Picture"), QString(),
                                         QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp);;All Files (*)"));
}

// Only files the picture reader recognises by their bytes are taken.
bool IsReadablePicture(const QString& file)
{
    QImageReader reader(file);
    return QFileInfo(file).isFile() && reader.canRead();
}

QSpinBox* PictureSizeBox(QWidget* parent, const char* name)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(1, 10000);
    box->setValue(400);
    box->setEnabled(false);
    return box;
}

} // namespace

void TfrmPvJWizardInsertAlbumPicture::SetFilePicker(FilePicker picker)
{
    insertPictureFilePicker() = std::move(picker);
}

QString TfrmPvJWizardInsertAlbumPicture::SourceUnavailableReason(std::uint8_t source)
{
    switch (source) {
    case AllSources:
    case FromFile:
        return QString();
    case FromWeb:
        return QStringLiteral("Pictures from the web need the photo albums, which are not available yet.");
    case FromWebAlbum:
        return QStringLiteral("Pictures from a web album need the photo albums, which are not available yet.");
    default:
        return QStringLiteral("Pictures from a photo tag need the photo albums, which are not available yet.");
    }
}

TfrmPvJWizardInsertAlbumPicture::TfrmPvJWizardInsertAlbumPicture(QWidget* parent) : TfrmPvQjWizard(parent)
{
    // The caller frees it after reading the choice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("frmPvJWizardInsertAlbumPicture"));
    setWindowTitle(QStringLiteral("Insert Picture"));
    imgNewPost->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView, nullptr, this).pixmap(32, 32));

    // Page 0: the sources.
    auto* sources = new QVBoxLayout(cxtsMain);
    sources->addWidget(new QLabel(QStringLiteral("Where is the picture you want to insert?"), cxtsMain));
    auto source = [this, sources](QRadioButton*& button, const char* name, const QString& caption, std::uint8_t code) {
        button = new QRadioButton(caption, cxtsMain);
        button->setObjectName(QString::fromLatin1(name));
        const QString reason = SourceUnavailableReason(code);
        button->setEnabled(reason.isEmpty());
        button->setToolTip(reason);
        sources->addWidget(button);
        if (!reason.isEmpty()) {
            auto* why = new QLabel(reason, cxtsMain);
            why->setObjectName(QString::fromLatin1(name) + QStringLiteral("Reason"));
            why->setEnabled(false);
            why->setWordWrap(true);
            why->setContentsMargins(22, 0, 0, 4);
            sources->addWidget(why);
        }
    };
    source(rbFromFile, "rbFromFile", QStringLiteral("From &File"), FromFile);
    source(rbFromWeb, "rbFromWeb", QStringLiteral("From &Web"), FromWeb);
    source(rbFromWebAlbum, "rbFromWebAlbum", QStringLiteral("From Web &Album"), FromWebAlbum);
    source(rbFromPhotoTag, "rbFromPhotoTag", QStringLiteral("From Photo &Tag"), FromTag);
    rbFromFile->setChecked(true);
    sources->addStretch(1);

    // Page 1: the files and their size.
    auto* filePage = new QWidget();
    filePage->setObjectName(QStringLiteral("tsFromFile"));
    m_filePage = AddPage(filePage);
    auto* grid = new QGridLayout(filePage);
    lvFiles = new QListWidget(filePage);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btnAddFiles = new QPushButton(QStringLiteral("&Add Files..."), filePage);
    btnAddFiles->setObjectName(QStringLiteral("btnAddFiles"));
    btnRemoveFile = new QPushButton(QStringLiteral("&Remove"), filePage);
    btnRemoveFile->setObjectName(QStringLiteral("btnRemoveFile"));
    auto* fileButtons = new QVBoxLayout;
    fileButtons->addWidget(btnAddFiles);
    fileButtons->addWidget(btnRemoveFile);
    fileButtons->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("Pictures to insert:"), filePage), 0, 0, 1, 2);
    grid->addWidget(lvFiles, 1, 0);
    grid->addLayout(fileButtons, 1, 1);
    cbResize = new QCheckBox(QStringLiteral("Show at this &size (else the picture's own size):"), filePage);
    cbResize->setObjectName(QStringLiteral("cbResize"));
    seWidth = PictureSizeBox(filePage, "seWidth");
    seHeight = PictureSizeBox(filePage, "seHeight");
    seHeight->setValue(300);
    auto* size = new QHBoxLayout;
    size->addWidget(new QLabel(QStringLiteral("Width"), filePage));
    size->addWidget(seWidth);
    size->addWidget(new QLabel(QStringLiteral("Height"), filePage));
    size->addWidget(seHeight);
    size->addStretch(1);
    grid->addWidget(cbResize, 2, 0, 1, 2);
    grid->addLayout(size, 3, 0, 1, 2);
    grid->setRowStretch(1, 1);

    connect(btnAddFiles, &QPushButton::clicked, this, [this] { AddFiles(PickPictureFiles(this)); });
    connect(btnRemoveFile, &QPushButton::clicked, this, [this] { qDeleteAll(lvFiles->selectedItems()); });
    btnRemoveFile->setEnabled(false);
    connect(lvFiles, &QListWidget::itemSelectionChanged, this,
            [this] { btnRemoveFile->setEnabled(!lvFiles->selectedItems().isEmpty()); });
    connect(cbResize, &QCheckBox::toggled, this, [this](bool on) {
        seWidth->setEnabled(on);
        seHeight->setEnabled(on);
    });
    connect(acNext, &QAction::triggered, this, [this] {
        if (IsActivePage(m_filePage))
            InsertClick();
        else
            GoNext();
    });
    connect(acBack, &QAction::triggered, this, [this] { GoBack(); });
    connect(acCancel, &QAction::triggered, this, [this] { CloseWithCancel(); });
    ShowSourcePage();
    resize(520, 420);
}

void TfrmPvJWizardInsertAlbumPicture::ShowSourcePage()
{
    TPvQjPageInfoRec page;
    page.PageIndex = 0;
    page.Title = QStringLiteral("Insert Picture");
    page.Description = QStringLiteral("Choose where the picture comes from");
    page.BackButton = {false, 0, QStringLiteral("&Back"), true};
    page.NextButton = {true, 0, QStringLiteral("&Next"), true};
    page.CancelButton = {true, 0, QStringLiteral("&Cancel"), true};
    page.FocusControl = rbFromFile;
    ShowPage(page);
}

void TfrmPvJWizardInsertAlbumPicture::ShowFilePage(bool withBack)
{
    TPvQjPageInfoRec page;
    page.PageIndex = m_filePage;
    page.Title = QStringLiteral("From File");
    page.Description = QStringLiteral("Add the pictures on this computer you want to insert");
    page.BackButton = {withBack, 0, QStringLiteral("&Back"), withBack};
    page.NextButton = {true, 0, QStringLiteral("&Insert"), true};
    page.CancelButton = {true, 0, QStringLiteral("&Cancel"), true};
    page.FocusControl = btnAddFiles;
    ShowPage(page);
}

void TfrmPvJWizardInsertAlbumPicture::DoNextPage(int PageIndex, TPvQjPageInfoRec&)
{
    if (PageIndex == 0 && rbFromFile->isChecked())
        ShowFilePage(true);
}

void TfrmPvJWizardInsertAlbumPicture::DoBackPage(int PageIndex, TPvQjPageInfoRec&)
{
    if (PageIndex == m_filePage)
        ShowSourcePage();
}

void TfrmPvJWizardInsertAlbumPicture::Prepare(std::uint8_t source)
{
    if (source == FromFile)
        ShowFilePage(false);
    else
        ShowSourcePage();
}

void TfrmPvJWizardInsertAlbumPicture::AddFiles(const QStringList& files)
{
    QStringList refused;
    for (const QString& file : files) {
        if (!IsReadablePicture(file)) {
            refused << QFileInfo(file).fileName();
            continue;
        }
        const QString path = QFileInfo(file).absoluteFilePath();
        if (lvFiles->findItems(path, Qt::MatchExactly).isEmpty())
            lvFiles->addItem(path);
    }
    if (!refused.isEmpty())
        ShowErrorMessage(QStringLiteral("These files are not pictures that can be read:\n%1").arg(refused.join(u'\n')), this);
}

TPvJInsertPictureChoiceRec TfrmPvJWizardInsertAlbumPicture::Choice() const
{
    TPvJInsertPictureChoiceRec choice;
    for (int i = 0; i < lvFiles->count(); ++i)
        choice.Files << lvFiles->item(i)->text();
    if (cbResize->isChecked()) {
        choice.Width = seWidth->value();
        choice.Height = seHeight->value();
    }
    return choice;
}

void TfrmPvJWizardInsertAlbumPicture::InsertClick()
{
    // A file may have gone since it was added.
    for (int i = lvFiles->count() - 1; i >= 0; --i)
        if (!QFileInfo(lvFiles->item(i)->text()).isFile())
            delete lvFiles->takeItem(i);
    if (lvFiles->count() == 0) {
        ShowInfoMessage(QStringLiteral("Please add at least one picture."), this);
        btnAddFiles->setFocus();
        return;
    }
    CloseWithOk();
}

bool TfrmPvJWizardInsertAlbumPicture::Execute(QWidget* owner, std::uint8_t source, TPvJInsertPictureChoiceRec& choice)
{
    const QString reason = SourceUnavailableReason(source);
    if (!reason.isEmpty()) {
        ShowInfoMessage(reason, owner);
        return false;
    }
    TfrmPvJWizardInsertAlbumPicture wizard(owner);
    if (source == FromFile) {
        // Files straight away; the wizard stays closed.
        wizard.AddFiles(PickPictureFiles(owner));
        if (wizard.lvFiles->count() == 0)
            return false;
    } else {
        wizard.Prepare(source);
        if (!wizard.TfrmPvQjWizard::Execute())
            return false;
    }
    choice = wizard.Choice();
    return !choice.Files.isEmpty();
}

bool TfrmPvJWizardInsertAlbumPicture::Execute(QWidget* owner, std::uint8_t Mode, TPvQjInsertPictureSelectionRec& Selection)
{
    Q_UNUSED(owner);
    Q_UNUSED(Mode);
    Q_UNUSED(Selection);
    return false;
}

bool TfrmPvJWizardInsertAlbumPicture::ExecuteAgain(QWidget* owner, TPvQjInsertPictureSelectionRec& Selection)
{
    Q_UNUSED(owner);
    Q_UNUSED(Selection);
    return false;
}
