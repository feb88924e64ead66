/*
 * Leads the user through adding photos: source, photo list, storage, tags and progress, with
 * DoNextPage and DoBackPage choosing the page to show. A TdmAddPhoto object holds the list and
 * does the adding, and reports back through callbacks set in init. One grid shows that list on
 * both the list page and the progress page; placeGrid moves it between them. The local or web
 * choice lives in the radio buttons alone and steers browsing, checking and the run. The static
 * Execute and ExecuteForTag run a wizard on the stack and read its results before it goes.
 */
#include "photos/frmPvJWizardAddPhoto.h"

#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmAddPhoto.h"
#include "photos/dmPhotoTag.h"
#include "photos/framPhotoTag.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

namespace {

// One picker shared by all wizards, created empty on first use. Being inside a function, it does
// not depend on the start-up order of other static objects.
TfrmPvJWizardAddPhoto::FilePicker& addPhotoFilePickerHook()
{
    static TfrmPvJWizardAddPhoto::FilePicker picker;
    return picker;
}

QStringList PickAddPhotoFiles(QWidget* owner)
{
    // A picker that has been set replaces the file dialog altogether.
    if (addPhotoFilePickerHook())
        return addPhotoFilePickerHook()(owner);
    return QFileDialog::getOpenFileNames(
        owner, QStringLiteral("Select Picture"), QString(),
        QStringLiteral("Pictures (*.jpg *.jpeg *.png *.gif *.bmp *.tif *.tiff);;All Files (*)"));
}

// The first three follow the order of the fields given to the model below. The delete column comes
// after them and has no field behind it, so new fields must be placed before it.
enum AddPhotoColumn { AddPhotoLinkColumn, AddPhotoStatusColumn, AddPhotoProgressColumn, AddPhotoDeleteColumn };

// The rows as the wizard shows them: the link, the status's text, the progress and a delete cell.
class TPvJAddPhotoListModel : public pv::DataTableModel {
public:
    TPvJAddPhotoListModel(pv::DataCursor& cursor, QObject* parent)
        : pv::DataTableModel(cursor, {QStringLiteral("PhotoLink"), QStringLiteral("Status"), QStringLiteral("Progress")},
                             parent)
    {
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A table's cells have no children, so a valid parent gives 0. Otherwise there are the
        // three fields and the delete column, four in all.
        return parent.isValid() ? 0 : AddPhotoDeleteColumn + 1;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Answered before the base class is asked, since that column has no field to read.
        if (index.column() == AddPhotoDeleteColumn) {
            if (role == Qt::DisplayRole)
                return QStringLiteral("Delete");
            if (role == Qt::ToolTipRole)
                return QStringLiteral("Remove the photo from the list");
            return {};
        }
        // The raw number is read through the edit role and turned into words: a status of 3 shows
        // as Failed, both in the cell and in its tip.
        if (index.column() == AddPhotoStatusColumn && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
            return TfrmPvJWizardAddPhoto::StatusText(pv::DataTableModel::data(index, Qt::EditRole).toInt());
        // Only the shown text gets the percent sign, so a stored 40 reads 40%; other roles still
        // get the base class's value.
        if (index.column() == AddPhotoProgressColumn && role == Qt::DisplayRole)
            return QStringLiteral("%1%").arg(pv::DataTableModel::data(index, Qt::EditRole).toInt());
        return pv::DataTableModel::data(index, role);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            switch (section) {
            case AddPhotoLinkColumn:
                return QStringLiteral("Photo Source");
            case AddPhotoStatusColumn:
                return QStringLiteral("Status");
            case AddPhotoProgressColumn:
                return QStringLiteral("Progress");
            default:
                return QString();
            }
        }
        return pv::DataTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Enabled but neither selectable nor editable: the cell still reports clicks, which is
        // what deletes a row.
        if (index.column() == AddPhotoDeleteColumn)
            return Qt::ItemIsEnabled;
        return pv::DataTableModel::flags(index);
    }
};

QLabel* addPhotoWrappedLabel(const QString& text, QWidget* parent, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

// Applies to every wizard from now on. An empty picker brings the file dialog back.
void TfrmPvJWizardAddPhoto::SetFilePicker(FilePicker picker)
{
    addPhotoFilePickerHook() = std::move(picker);
}

// Turns the number in a row's Status field into the text the grid shows; an unknown number gives
// an empty text.
QString TfrmPvJWizardAddPhoto::StatusText(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("In Queue");
    case 1:
        return QStringLiteral("Processing");
    case 2:
        return QStringLiteral("Success");
    case 3:
        return QStringLiteral("Failed");
    case 4:
        return QStringLiteral("Skipped");
    case 5:
        return QStringLiteral("Aborted");
    default:
        return QString();
    }
}

// The two constructors differ only in whether the data object is given a store. It is made before
// init runs, because the grid's model binds to its list there.
TfrmPvJWizardAddPhoto::TfrmPvJWizardAddPhoto(QWidget* parent, int mode)
    : TfrmPvQjWizard(parent), m_mode(mode), m_data(std::make_unique<TdmAddPhoto>())
{
    init();
}

TfrmPvJWizardAddPhoto::TfrmPvJWizardAddPhoto(QWidget* parent, int mode, pv::IntfPtr<IPvQjDBTaskPhoto> store)
    : TfrmPvQjWizard(parent), m_mode(mode), m_data(std::make_unique<TdmAddPhoto>(std::move(store)))
{
    init();
}

// Shared by both constructors. The pages are built first, since the callbacks and the choice of
// first page below all use their widgets.
void TfrmPvJWizardAddPhoto::init()
{
    // The caller reads the results after the run.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("frmPvJWizardAddPhoto"));
    setWindowTitle(QStringLiteral("Add Photo"));
    if (dmImages)
        imgNewPost->setPixmap(QPixmap::fromImage(dmImages->cximgl32x32.image(45)));
    buildPages();

    // Called with the number of photos to add. The bar counts whole photos, one step for each
    // OnPhotoDone, and the label follows it.
    m_data->OnStart = [this](int count) {
        pbTotal->setMaximum(count);
        pbTotal->setValue(0);
        updateTotal();
    };
    m_data->OnPhotoDone = [this] {
        pbTotal->setValue(pbTotal->value() + 1);
        updateTotal();
    };
    m_data->OnListChanged = [this] { grdPhotos->viewport()->update(); };
    // The wizard is put into its ended state before the message shows. No ids are delivered here,
    // so the stored results stay as they were.
    m_data->OnCancelled = [this](bool) {
        runEnded();
        ShowInfoMessage(QStringLiteral("Task aborted."), this);
    };
    m_data->OnFinished = [this](int added, int failed, int skipped, int albumId, std::int64_t lastPhotoId) {
        // The ids are kept before runEnded allows closing, because the static Execute reads them
        // once the window is closed.
        m_albumId = albumId;
        m_lastPhotoId = lastPhotoId;
        runEnded();
        QStringList lines;
        // Only counts above zero get a line. With 3 added, 0 skipped and 1 failed the message has
        // two lines; with all at zero none is shown.
        if (added > 0)
            lines << QStringLiteral("%1 photos have been successfully added.").arg(added);
        if (skipped > 0)
            lines << QStringLiteral("%1 photos skipped because already existed.").arg(skipped);
        if (failed > 0)
            lines << QStringLiteral("%1 photos failed to be added.").arg(failed);
        if (!lines.isEmpty())
            ShowInfoMessage(lines.join(QStringLiteral("\r\n")), this);
        // The main window is told last, after the message has been dealt with, and only when the
        // program has set the hook.
        if (PhotoHooks().PostMainWindowMessage)
            PhotoHooks().PostMainWindowMessage(kPhotoAddedMessage, lastPhotoId, 0);
    };

    connect(acNext, &QAction::triggered, this, [this] { GoNext(); });
    connect(acBack, &QAction::triggered, this, [this] { GoBack(); });
    connect(acCancel, &QAction::triggered, this, [this] { cancelClick(); });

    // Mode 1 means local and mode 2 web, and both start at the list page. The radio button must be
    // checked first, because showListPage asks local().
    if (m_mode == 1 || m_mode == 2) {
        (m_mode == 1 ? rbLocalPhoto : rbWebPhoto)->setChecked(true);
        showListPage();
    } else {
        // Any other mode starts at the source page with local photos preselected.
        rbLocalPhoto->setChecked(true);
        showSourcePage();
    }
    InitThemeClient();
    resize(560, 440);
}

TfrmPvJWizardAddPhoto::~TfrmPvJWizardAddPhoto()
{
    // The grid's model goes before the list it shows; the run is cancelled and waited for.
    grdPhotos->setModel(nullptr);
    // The model was created without a parent, so nothing else deletes it.
    delete m_model;
    m_model = nullptr;
    // Reset here rather than left to the member's own destruction, while the widgets used by the
    // callbacks still exist.
    m_data.reset();
}

// Creates all pages once. The indexes AddPage returns are kept, as the page switching compares
// against them instead of fixed numbers.
void TfrmPvJWizardAddPhoto::buildPages()
{
    // Source.
    auto* source = new QVBoxLayout(cxtsMain);
    rbLocalPhoto = new QRadioButton(QStringLiteral("Local Photo"), cxtsMain);
    rbLocalPhoto->setObjectName(QStringLiteral("rbLocalPhoto"));
    SetBoldFont(rbLocalPhoto);
    rbWebPhoto = new QRadioButton(QStringLiteral("Web Photo"), cxtsMain);
    rbWebPhoto->setObjectName(QStringLiteral("rbWebPhoto"));
    SetBoldFont(rbWebPhoto);
    source->addWidget(rbLocalPhoto);
    auto* localText = addPhotoWrappedLabel(
        QStringLiteral("For photos residing on your computer, USB drive, digital camera or network devices."), cxtsMain);
    localText->setContentsMargins(22, 0, 0, 8);
    source->addWidget(localText);
    source->addWidget(rbWebPhoto);
    auto* webText = addPhotoWrappedLabel(
        QStringLiteral("For photos residing on the Internet websites. Web photos will be downloaded onto your computer "
                       "first before being added to album, hence you must be connected to the Internet."),
        cxtsMain);
    webText->setContentsMargins(22, 0, 0, 8);
    source->addWidget(webText);
    source->addStretch(1);
    NextOnDoubleClick(rbLocalPhoto);
    NextOnDoubleClick(rbWebPhoto);

    // Photo list.
    auto* listPage = new QWidget();
    listPage->setObjectName(QStringLiteral("tsPhotoList"));
    m_listPage = AddPage(listPage);
    auto* list = new QVBoxLayout(listPage);
    auto* entry = new QHBoxLayout();
    edtPhotoPath = new QLineEdit(listPage);
    edtPhotoPath->setObjectName(QStringLiteral("edtPhotoPath"));
    btnBrowse = new QToolButton(listPage);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    btnAdd = new QPushButton(QStringLiteral("Add"), listPage);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    // In a dialog a push button can otherwise be pressed by Enter, which would add where the user
    // meant Next.
    btnAdd->setAutoDefault(false);
    entry->addWidget(edtPhotoPath, 1);
    entry->addWidget(btnBrowse);
    entry->addWidget(btnAdd);
    list->addLayout(entry);
    // A host with its own layout holds the grid's place on the page, so the grid can be taken out
    // and put back at the same spot.
    m_listHost = new QWidget(listPage);
    m_listHost->setLayout(new QVBoxLayout());
    m_listHost->layout()->setContentsMargins(0, 0, 0, 0);
    list->addWidget(m_listHost, 1);
    grdPhotos = new QTableView(m_listHost);
    grdPhotos->setObjectName(QStringLiteral("grdPhotos"));
    grdPhotos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPhotos->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPhotos->verticalHeader()->hide();
    m_model = new TPvJAddPhotoListModel(*m_data->cdsSelectedPhoto, nullptr);
    grdPhotos->setModel(m_model);
    grdPhotos->horizontalHeader()->setSectionResizeMode(AddPhotoLinkColumn, QHeaderView::Stretch);
    m_listHost->layout()->addWidget(grdPhotos);
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(btnBrowse, &QToolButton::clicked, this, [this] { BrowseClick(); });
    connect(grdPhotos, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // A click deletes only in the delete column, and not during a run or on the progress page,
        // where the rows are the record of what happened.
        if (index.column() != AddPhotoDeleteColumn || m_data->IsRunning() || IsActivePage(m_progressPage))
            return;
        // DeleteCurrent works on the cursor's current row, so the cursor is moved to the clicked
        // one first.
        m_data->cdsSelectedPhoto->setPosition(index.row());
        m_data->DeleteCurrent();
    });
    connect(grdPhotos, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // The delete column is left out because a double click there also delivers a plain click,
        // which has its own meaning.
        if (m_data->IsRunning() || !index.isValid() || index.column() == AddPhotoDeleteColumn)
            return;
        m_data->cdsSelectedPhoto->setPosition(index.row());
        m_data->OpenCurrentLink(this);
    });
    // Enter in the edit box adds (and is not the wizard's Next); a double click browses.
    edtPhotoPath->installEventFilter(this);

    // Storage.
    auto* storagePage = new QWidget();
    storagePage->setObjectName(QStringLiteral("tsStorage"));
    m_storagePage = AddPage(storagePage);
    auto* storage = new QVBoxLayout(storagePage);
    cbStoreInDatabase = new QCheckBox(QStringLiteral("&Store physical photo in database"), storagePage);
    cbStoreInDatabase->setObjectName(QStringLiteral("cbStoreInDatabase"));
    cbStoreInDatabase->setChecked(true);
    storage->addWidget(cbStoreInDatabase);
    storage->addWidget(addPhotoWrappedLabel(QStringLiteral("Local Photo:"), storagePage, true));
    storage->addWidget(addPhotoWrappedLabel(QStringLiteral("If this option is selected, local photos will be stored in the database. "
                                                   "Otherwise, only the path to the actual photo will be stored. "),
                                    storagePage));
    storage->addWidget(addPhotoWrappedLabel(QStringLiteral("Web Photo:"), storagePage, true));
    storage->addWidget(addPhotoWrappedLabel(
        QStringLiteral("If this option is selected, web photos will be downloaded and stored in the database. Otherwise, "
                       "web photos will be downloaded to a temporary folder and only the URL to the actual photo will be "
                       "stored."),
        storagePage));
    storage->addStretch(1);

    // Tags.
    auto* tagPage = new QWidget();
    tagPage->setObjectName(QStringLiteral("tsTags"));
    m_tagPage = AddPage(tagPage);
    auto* tags = new QVBoxLayout(tagPage);
    framTag = new TframPhotoTag(tagPage, 1);
    framTag->setObjectName(QStringLiteral("framTag"));
    framTag->SetShowRoot(false);
    framTag->SetShowHeaders(false);
    framTag->SetShowBorder(true);
    framTag->SetShowDeleteColumn(false);
    framTag->SetSelectionMode(true);
    // only the user's tags take a tick: the photo sets are not offered, and without tags the hint shows
    if (framTag->Controller())
        framTag->Controller()->ShowAllTags(false);
    framTag->SetShowEmptyHint(true);
    framTag->BindData();
    tags->addWidget(framTag, 1);
    btnAddTag = new QPushButton(QStringLiteral("Add Tag"), tagPage);
    btnAddTag->setObjectName(QStringLiteral("btnAddTag"));
    btnAddTag->setAutoDefault(false);
    auto* tagButtons = new QHBoxLayout();
    tagButtons->addWidget(btnAddTag);
    tagButtons->addStretch(1);
    tags->addLayout(tagButtons);
    connect(btnAddTag, &QPushButton::clicked, this, [this] { framTag->AddTagWithDialog(); });

    // Progress.
    auto* progressPage = new QWidget();
    progressPage->setObjectName(QStringLiteral("tsProgress"));
    m_progressPage = AddPage(progressPage);
    auto* progress = new QVBoxLayout(progressPage);
    m_progressHost = new QWidget(progressPage);
    m_progressHost->setLayout(new QVBoxLayout());
    m_progressHost->layout()->setContentsMargins(0, 0, 0, 0);
    progress->addWidget(m_progressHost, 1);
    pbTotal = new QProgressBar(progressPage);
    pbTotal->setObjectName(QStringLiteral("pbTotal"));
    pbTotal->setTextVisible(false);
    lblTotal = new QLabel(progressPage);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    progress->addWidget(pbTotal);
    progress->addWidget(lblTotal);
    // Comes last because it needs the hosts and the radio buttons. The grid is already on the list
    // page, so this call only sets which columns show.
    placeGrid(listPage, false);
}

bool TfrmPvJWizardAddPhoto::local() const
{
    // The radio button is the only record of the source. Modes 1 and 2 check it as well, so this
    // holds even when the source page was skipped.
    return rbLocalPhoto->isChecked();
}

// Moves the one grid to the page that needs it and picks its columns. Preparing the list shows the
// link and Delete; a run shows the link and the status, and for web photos the progress too.
void TfrmPvJWizardAddPhoto::placeGrid(QWidget*, bool running)
{
    QWidget* host = running ? m_progressHost : m_listHost;
    if (grdPhotos->parentWidget() != host) {
        // Qt hides a widget when its parent changes, hence the show afterwards. Nothing is moved
        // when the grid is already in the right host.
        grdPhotos->setParent(host);
        host->layout()->addWidget(grdPhotos);
        grdPhotos->show();
    }
    grdPhotos->setColumnHidden(AddPhotoStatusColumn, !running);
    grdPhotos->setColumnHidden(AddPhotoProgressColumn, !running || local());
    grdPhotos->setColumnHidden(AddPhotoDeleteColumn, running);
}

void TfrmPvJWizardAddPhoto::showSourcePage()
{
    TPvQjPageInfoRec page;
    page.PageIndex = SourcePage;
    page.Title = QStringLiteral("Photo Source");
    page.Description = QStringLiteral("Determine the source of photo");
    page.BackButton = PvQjWizardButton(false, 0, QStringLiteral("&Back"));
    page.NextButton = PvQjWizardButton(true, 0, QStringLiteral("&Next"));
    page.CancelButton = PvQjWizardButton(true, 0, QStringLiteral("&Cancel"));
    // The focus goes to the checked choice, so coming back to this page keeps the earlier
    // selection in view.
    page.FocusControl = local() ? rbLocalPhoto : rbWebPhoto;
    ShowPage(page);
}

void TfrmPvJWizardAddPhoto::showListPage()
{
    placeGrid(nullptr, false);
    // Browsing picks files on this computer, so the button is hidden for web photos.
    btnBrowse->setVisible(local());
    TPvQjPageInfoRec page;
    page.PageIndex = m_listPage;
    page.Title = QStringLiteral("Photo List");
    page.Description = QStringLiteral("Prepare a list of photos to be added");
    // With the source fixed by mode 1 or 2 there is no page to go back to.
    const bool back = m_mode != 1 && m_mode != 2;
    page.BackButton = PvQjWizardButton(back, 0, QStringLiteral("&Back"));
    page.NextButton = PvQjWizardButton(true, 0, QStringLiteral("&Next"));
    page.CancelButton = PvQjWizardButton(true, 0, QStringLiteral("&Cancel"));
    page.FocusControl = edtPhotoPath;
    ShowPage(page);
}

void TfrmPvJWizardAddPhoto::showStoragePage()
{
    TPvQjPageInfoRec page;
    page.PageIndex = m_storagePage;
    page.Title = QStringLiteral("Photo Storage");
    page.Description = QStringLiteral("Determine if the photo will be stored in the database");
    page.BackButton = PvQjWizardButton(true, 0, QStringLiteral("&Back"));
    page.NextButton = PvQjWizardButton(true, 0, QStringLiteral("&Next"));
    page.CancelButton = PvQjWizardButton(true, 0, QStringLiteral("&Cancel"));
    page.FocusControl = cbStoreInDatabase;
    ShowPage(page);
}

void TfrmPvJWizardAddPhoto::showTagPage()
{
    TPvQjPageInfoRec page;
    page.PageIndex = m_tagPage;
    page.Title = QStringLiteral("Tag Photo");
    page.Description = QStringLiteral("Add tags to classify photos");
    page.BackButton = PvQjWizardButton(true, 0, QStringLiteral("&Back"));
    page.NextButton = PvQjWizardButton(true, 0, QStringLiteral("&Next"));
    page.CancelButton = PvQjWizardButton(true, 0, QStringLiteral("&Cancel"));
    ShowPage(page);
}

// Decides from the page being left. The page record passed in is not used; each show method fills
// its own.
void TfrmPvJWizardAddPhoto::DoNextPage(int PageIndex, TPvQjPageInfoRec&)
{
    if (PageIndex == SourcePage) {
        showListPage();
    } else if (PageIndex == m_listPage) {
        // An empty list holds the user on this page. For local photos the file dialog opens at
        // once, but Next has to be pressed again after picking.
        if (m_data->IsListEmpty()) {
            ShowInfoMessage(QStringLiteral("No photo is selected yet."), this);
            if (local())
                BrowseClick();
            return;
        }
        showStoragePage();
    } else if (PageIndex == m_storagePage) {
        showTagPage();
    } else if (PageIndex == m_tagPage) {
        startRun();
    }
}

void TfrmPvJWizardAddPhoto::DoBackPage(int PageIndex, TPvQjPageInfoRec&)
{
    if (PageIndex == m_listPage) {
        // The list is emptied because the run takes one local or web setting for all rows. File
        // paths left over from before would otherwise be handled as web photos, or the other way
        // round.
        edtPhotoPath->clear();
        m_data->ClearList();
        showSourcePage();
    } else if (PageIndex == m_storagePage) {
        showListPage();
    } else if (PageIndex == m_tagPage) {
        showStoragePage();
    }
}

// Takes one entry from the box. A refused entry stays there to be corrected; an accepted one
// clears the box, and the focus returns to it in every case.
void TfrmPvJWizardAddPhoto::AddClick()
{
    const QString text = edtPhotoPath->text().trimmed();
    if (text.isEmpty()) {
        // With nothing typed, Add acts as Browse for local photos. Web photos have no dialog to
        // offer, so a message asks for the path.
        if (local())
            BrowseClick();
        else
            ShowInfoMessage(QStringLiteral("Please enter the path of the photo to be added."), this);
        edtPhotoPath->setFocus();
        return;
    }
    if (local()) {
        // Folders are refused as well as missing files. The absolute path is stored, so the row
        // does not depend on the working directory later.
        if (!QFileInfo(text).isFile()) {
            ShowErrorMessage(QStringLiteral("The file path is invalid."), this);
            edtPhotoPath->setFocus();
            return;
        }
        m_data->AddToList(QFileInfo(text).absoluteFilePath());
    } else {
        const bool hasScheme = text.left(7) == QLatin1String("http://") || text.left(8) == QLatin1String("https://")
                               || text.left(6) == QLatin1String("ftp://") || text.left(7) == QLatin1String("ftps://");
        m_data->AddToList(hasScheme ? text : QStringLiteral("http://") + text);
    }
    edtPhotoPath->clear();
    edtPhotoPath->setFocus();
}

void TfrmPvJWizardAddPhoto::BrowseClick()
{
    // The double click on the edit box and the empty Add also lead here, so the method checks the
    // source itself.
    if (!local())
        return;
    // A cancelled dialog gives an empty list and adds nothing. Names that are not files are
    // skipped without a message.
    for (const QString& file : PickAddPhotoFiles(this))
        if (QFileInfo(file).isFile())
            m_data->AddToList(QFileInfo(file).absoluteFilePath());
}

// Shows the progress page first and starts the work last, so the first callbacks already find the
// grid and the bar in place. Back and Next are off; Cancel stays on to stop the run.
void TfrmPvJWizardAddPhoto::startRun()
{
    placeGrid(nullptr, true);
    TPvQjPageInfoRec page;
    page.PageIndex = m_progressPage;
    page.Title = QStringLiteral("Adding Photo");
    page.Description = QStringLiteral("Your photos are being added to selected album");
    page.BackButton = PvQjWizardButton(false, 0, QStringLiteral("&Back"));
    page.NextButton = PvQjWizardButton(false, 0, QStringLiteral("&Next"));
    page.CancelButton = PvQjWizardButton(true, 0, QStringLiteral("&Cancel"));
    ShowPage(page);
    // Paints at once instead of waiting for the event loop, so the new page is visible before the
    // start.
    repaint();
    TPvLkTagInfoArray tags;
    // The ticked tags, the storage choice and the source are read once here and passed to the run.
    framTag->GetSelectedTags(tags);
    m_data->Start(-1, tags, cbStoreInDatabase->isChecked(), local());
}

void TfrmPvJWizardAddPhoto::updateTotal()
{
    lblTotal->setText(QStringLiteral("%1 of %2").arg(pbTotal->value()).arg(pbTotal->maximum()));
}

// Runs after both a finished and a cancelled run. Back and Next stay off so the same list cannot
// be started twice, and the Cancel button becomes Close.
void TfrmPvJWizardAddPhoto::runEnded()
{
    m_ended = true;
    acBack->setEnabled(false);
    acNext->setEnabled(false);
    acCancel->setEnabled(true);
    SetCancelCaption(0, QStringLiteral("&Close"));
}

void TfrmPvJWizardAddPhoto::cancelClick()
{
    // During a run the button only asks for the cancel and leaves the window open. OnCancelled
    // then calls runEnded, and the next press closes the window.
    if (IsActivePage(m_progressPage) && m_data->IsRunning()) {
        m_data->Cancel();
        return;
    }
    // After a run, even a cancelled one, closing counts as OK, so the static Execute goes on to
    // read the results.
    if (m_ended)
        CloseWithOk();
    else
        CloseWithCancel();
}

void TfrmPvJWizardAddPhoto::reject()
{
    // Escape or the window's close button while photos are being added cancel the run first.
    if (m_data && m_data->IsRunning()) {
        m_data->Cancel();
        return;
    }
    // The same rule as in cancelClick: once a run has ended, Escape must not turn the outcome into
    // a cancel.
    if (m_ended) {
        CloseWithOk();
        return;
    }
    TfrmPvQjWizard::reject();
}

bool TfrmPvJWizardAddPhoto::eventFilter(QObject* watched, QEvent* event)
{
    // For web photos the double click is passed on and selects text as usual.
    if (watched == edtPhotoPath && event->type() == QEvent::MouseButtonDblClick && local()) {
        BrowseClick();
        return true;
    }
    if (watched == edtPhotoPath && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key and Enter the one on the number pad. Returning true swallows the
        // key, so it does not reach the wizard's default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AddClick();
            return true;
        }
    }
    return TfrmPvQjWizard::eventFilter(watched, event);
}

// Takes the first tag in the order the tag frame delivers them; the name is empty when none is
// ticked.
QString TfrmPvJWizardAddPhoto::FirstSelectedTag() const
{
    TPvLkTagInfoArray tags;
    framTag->GetSelectedTags(tags);
    return tags.isEmpty() ? QString() : tags.first().Name;
}

bool TfrmPvJWizardAddPhoto::Execute(int mode, int& albumId, std::int64_t& lastPhotoId, QWidget* parent)
{
    // Set to zero first, so a cancelled wizard does not leave the caller's old values in place.
    albumId = 0;
    lastPhotoId = 0;
    TfrmPvJWizardAddPhoto wizard(parent, mode);
    // The base class name is needed because the static Execute of this class hides the inherited
    // one.
    if (!wizard.TfrmPvQjWizard::Execute())
        return false;
    albumId = wizard.AlbumId();
    lastPhotoId = wizard.LastPhotoId();
    return true;
}

// Mode 3 is neither 1 nor 2, so this wizard opens on the source page. A true result can still come
// with an empty tag name, when the user ticked no tag.
bool TfrmPvJWizardAddPhoto::ExecuteForTag(QString& tagName, QWidget* parent)
{
    tagName.clear();
    TfrmPvJWizardAddPhoto wizard(parent, 3);
    if (!wizard.TfrmPvQjWizard::Execute())
        return false;
    tagName = wizard.FirstSelectedTag();
    return true;
}
