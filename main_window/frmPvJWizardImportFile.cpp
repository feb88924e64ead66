/*
 * Lets the user collect files and tags, then imports the files as entries and shows how each one
 * fared. showPageOf() sets up the page to show, and DoNextPage() and DoBackPage() choose which one
 * follows. startImport() copies the list and choices into m_info and starts the worker, which then
 * drives the run through messages to m_window. The handlers set in the constructor do the actual
 * importing, update the rows and store finished files in groups through commitGroup(). finish()
 * ends a run and opens the summary. While m_importing is set, closing or cancelling only asks the
 * worker to abort.
 */
#include "main_window/frmPvJWizardImportFile.h"

#include "article_library/dmArticle.h"
#include "article_library/dmArticleTag.h"
#include "article_library/framArticleTagView.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjArticleManager.h"
#include "editor/PvQjArticleTaskIntf.h"
#include "platform/Exception.h"
#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <cmath>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The File column shows on all pages with the list, Delete only while the list is being prepared,
// and Status only during and after the import.
enum ImportColumn { colStatus, colFile, colDelete };
// All four values hang on the colStatus cell of a row. They stay readable while that column is
// hidden, which is how startImport() finds the ids and types.
constexpr int kFileIdRole = Qt::UserRole + 1;
constexpr int kStatusRole = Qt::UserRole + 2;
constexpr int kTypeRole = Qt::UserRole + 3;
constexpr int kErrorRole = Qt::UserRole + 4;

// The long form of a status, used for tooltips and FileStatusText(). Error is used only for a
// failed file; an unknown status reads as aborted.
QString statusText(int status, const QString& error)
{
    switch (status) {
    case kImportWaiting:
        return QStringLiteral("Waiting...");
    case kImportImporting:
        return QStringLiteral("Importing...");
    case kImportSuccessful:
        return QStringLiteral("Successful");
    case kImportFailed:
        return QStringLiteral("Failed: ") + error;
    default:
        return QStringLiteral("Aborted");
    }
}

QString statusCaption(int status)
{
    // The table is indexed by the status value itself, so its order must follow the kImport
    // constants, as must the icon table below. Out-of-range values are clamped: -1 gives "Queue"
    // and 7 gives "Aborted".
    static const char* captions[] = {"Queue", "Processing...", "Success", "Failed", "Aborted"};
    return QString::fromLatin1(captions[qBound(0, status, 4)]);
}

QIcon statusIcon(int status)
{
    static const char* names[] = {"appointment-soon", "content-loading", "emblem-ok", "dialog-error", "process-stop"};
    return pv::CommandIcon(QString::fromLatin1(names[qBound(0, status, 4)]));
}

// One chooser is shared by all wizards and created on first use. It starts out empty, and while it
// is empty browse() opens the normal file dialog.
TfrmPvJWizardImportFile::FileChooser& fileChooser()
{
    static TfrmPvJWizardImportFile::FileChooser chooser;
    return chooser;
}

} // namespace

void TfrmPvJWizardImportFile::SetFileChooser(FileChooser Chooser)
{
    fileChooser() = std::move(Chooser);
}

TfrmPvJWizardImportFile::TfrmPvJWizardImportFile(QWidget* Owner, const pv::IntfPtr<IPvQjArticleTaskUI>& Task)
    : TfrmPvQjWizard(Owner), m_task(Task), m_window(std::make_unique<pv::MessageWindow>(QStringLiteral("ImportFileWizard")))
{
    setObjectName(QStringLiteral("frmPvJWizardImportFile"));
    setWindowTitle(tr("Import Files"));
    resize(560, 440);

    // Page 0: the editor choice (the base's first page).
    m_pages[PageEditorChoice] = cxtsMain;
    auto* editor = new QVBoxLayout(cxtsMain);
    rbHTMLEditor = new QRadioButton(tr("HTML Editor"), cxtsMain);
    rbWYSIWYGEditor = new QRadioButton(tr("WYSIWYG Editor"), cxtsMain);
    editor->addWidget(rbHTMLEditor);
    editor->addWidget(new QLabel(tr("Imported articles will be edited with HTML Editor."), cxtsMain));
    editor->addWidget(rbWYSIWYGEditor);
    editor->addWidget(new QLabel(tr("Imported articles will be edited with WYSIWYG Editor."), cxtsMain));
    editor->addStretch();
    rbWYSIWYGEditor->setChecked(true);
    // A double click on a choice takes it and goes on.
    rbHTMLEditor->installEventFilter(this);
    // Without the filter on both buttons, eventFilter() would never see the double clicks.
    rbWYSIWYGEditor->installEventFilter(this);

    // The pages get only an empty vertical layout here. Their own controls are added below, while
    // the file list is moved in by showPageOf().
    for (int page : {PageProgress, PageFileList, PageTags, PageSummary}) {
        m_pages[page] = new QWidget;
        m_pages[page]->setLayout(new QVBoxLayout);
        AddPage(m_pages[page]);
    }

    // There is a single list for the whole wizard, first parented to the dialog. Moving this one
    // widget from page to page keeps rows, ids and statuses intact without any copying.
    grdFiles = new QTreeWidget(this);
    grdFiles->setColumnCount(3);
    grdFiles->setHeaderLabels({tr("Status"), tr("File"), QString()});
    grdFiles->setRootIsDecorated(false);
    grdFiles->setMouseTracking(true);
    // The last column is the narrow Delete one, so the spare width is given to the file path
    // instead.
    grdFiles->header()->setStretchLastSection(false);
    grdFiles->header()->setSectionResizeMode(colFile, QHeaderView::Stretch);

    // File list page: the path box with Add, and the list.
    auto* pathRow = new QHBoxLayout;
    edFilePath = new QLineEdit(m_pages[PageFileList]);
    edFilePath->setObjectName(QStringLiteral("edFilePath"));
    auto* browseButton = new QPushButton(QStringLiteral("..."), m_pages[PageFileList]);
    auto* addButton = new QPushButton(tr("&Add"), m_pages[PageFileList]);
    pathRow->addWidget(edFilePath, 1);
    pathRow->addWidget(browseButton);
    pathRow->addWidget(addButton);
    static_cast<QVBoxLayout*>(m_pages[PageFileList]->layout())->addLayout(pathRow);
    connect(edFilePath, &QLineEdit::returnPressed, this, [this] { AddPath(edFilePath->text()); });
    connect(addButton, &QPushButton::clicked, this, [this] { AddPath(edFilePath->text()); });
    connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    edFilePath->installEventFilter(this);

    // Tag page.
    if (dmArticleTag) {
        // Built only when the tag module exists. Otherwise the page shows a plain label, and
        // startImport() uses the preset tags alone.
        m_tagView = new TframArticleTagView(m_pages[PageTags], false);
        m_tagView->SetShowRoot(false);
        m_tagView->SetShowHeaders(false);
        m_tagView->SetShowBorder(true);
        m_tagView->SetShowSelectionColumn(true);
        m_tagView->SetShowDeleteColumn(false);
        m_tagView->BindTagTree();
        m_tagView->ShowTagsOnly();
        m_pages[PageTags]->layout()->addWidget(m_tagView);
        auto* addTag = new QPushButton(tr("Add Tag"), m_pages[PageTags]);
        connect(addTag, &QPushButton::clicked, this, [this] { m_tagView->PromptAddTag(); });
        m_pages[PageTags]->layout()->addWidget(addTag);
    } else {
        m_pages[PageTags]->layout()->addWidget(new QLabel(tr("No tags can be chosen."), m_pages[PageTags]));
    }

    // Progress page.
    pbImport = new QProgressBar(m_pages[PageProgress]);
    lblProgress = new QLabel(m_pages[PageProgress]);
    m_pages[PageProgress]->layout()->addWidget(pbImport);
    m_pages[PageProgress]->layout()->addWidget(lblProgress);

    // Summary page.
    lblSuccessful = new QLabel(m_pages[PageSummary]);
    lblFailed = new QLabel(m_pages[PageSummary]);
    lblAborted = new QLabel(m_pages[PageSummary]);
    auto* counts = new QHBoxLayout;
    counts->addWidget(new QLabel(tr("Successful:"), m_pages[PageSummary]));
    counts->addWidget(lblSuccessful);
    counts->addWidget(new QLabel(tr("Failed:"), m_pages[PageSummary]));
    counts->addWidget(lblFailed);
    counts->addWidget(new QLabel(tr("Aborted:"), m_pages[PageSummary]));
    counts->addWidget(lblAborted);
    counts->addStretch();
    static_cast<QVBoxLayout*>(m_pages[PageSummary]->layout())->addLayout(counts);

    connect(acNext, &QAction::triggered, this, [this] { GoNext(); });
    connect(acBack, &QAction::triggered, this, [this] { GoBack(); });
    connect(acCancel, &QAction::triggered, this, [this] { cancel(); });
    // The same list also appears on the progress and summary pages, so a click in the Delete
    // column counts only on the file list page and outside a run.
    connect(grdFiles, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == colDelete && !m_importing && IsActivePage(PageFileList))
            RemoveFile(grdFiles->indexOfTopLevelItem(item));
    });

    // The worker is given the window's target to send to. It is only started from startImport(),
    // by which time all the handlers below are in place.
    m_worker = std::make_unique<TPvJThreadImportFile>(m_window->target());
    m_window->setHandler(WM_IMPORT_START, [this](const pv::Message& m) -> qintptr {
        if (!m_task)
            return 0; // nothing to import into: the worker ends the run with its error
        pbImport->setMaximum(static_cast<int>(m.wParam));
        pbImport->setValue(0);
        updateProgressText();
        return 1;
    });
    // wParam carries the file id, not a row number.
    m_window->setHandler(WM_IMPORT_FILE_START, [this](const pv::Message& m) -> qintptr {
        setFileStatus(static_cast<std::int32_t>(m.wParam), kImportImporting, QString());
        return 0;
    });
    // wParam points to the file record and lParam to the result record that is filled in here, so
    // the sender has to keep both alive until the handler returns. The return value is 1 whether
    // or not the file succeeded; the outcome travels in result->Success.
    m_window->setHandler(WM_IMPORT_RUN_FILE, [this](const pv::Message& m) -> qintptr {
        const auto* file = reinterpret_cast<const TPvJImportFileRec*>(m.wParam);
        auto* result = reinterpret_cast<TPvQjImportFileCompleteRec*>(m.lParam);
        // The files of a group share one transaction of the task's entry store.
        if (!m_group && m_task) {
            // The first file after a commit opens the batch. m_group is set only once BeginBatch()
            // has succeeded, so a failure here fails this one file and the next file tries to open
            // the batch again.
            try {
                auto store = TPvJThreadImportFile::EntryStoreOf(m_task.get());
                TPvQjExecResultRec r;
                store->BeginBatch(r);
                if (r.Failed)
                    throw pv::Exception(r.Message);
                m_group = store;
            } catch (const pv::Exception& e) {
                result->FileId = file->FileId;
                result->Success = false;
                result->ErrorText = e.message();
                return 1;
            }
        }
        TPvJThreadImportFile::ImportOneFile(m_task.get(), m_info, *file, *result);
        if (result->Success) {
            // The article lists learn about the new entry as after any save, once it is committed.
            pv::IntfPtr<IPvQjArticleTaskProperties> p;
            m_task->GetProperties(p);
            // The row starts from the task's current properties, then takes id and title from the
            // import result. It waits in m_pending because a failed commit would leave the article
            // lists with an entry that was never stored.
            TPvQjDBArticleRowRec row = PvQjSavedArticleRow(*p);
            row.ArticleId = result->ArticleId;
            row.Title = result->Title;
            m_pending.append({result->FileId, row});
        }
        return 1;
    });
    // The result tells the sender how many files, already reported as successful, failed after all
    // because their group could not be stored.
    m_window->setHandler(WM_IMPORT_COMMIT, [this](const pv::Message&) -> qintptr { return commitGroup(); });
    // A success shown here is provisional: commitGroup() can still turn the row to failed when the
    // group is stored.
    m_window->setHandler(WM_IMPORT_FILE_COMPLETE, [this](const pv::Message& m) -> qintptr {
        const auto* r = reinterpret_cast<const TPvQjImportFileCompleteRec*>(m.wParam);
        setFileStatus(r->FileId, r->Success ? kImportSuccessful : kImportFailed, r->ErrorText);
        pbImport->setValue(pbImport->value() + 1);
        updateProgressText();
        if (OnFileImported)
            OnFileImported(*r);
        return 0;
    });
    // Only files still waiting are aborted; the one being imported runs to its end and finished
    // rows keep their status. Each aborted file also moves the bar on, so it can still reach its
    // maximum. With 10 files, 5 done, 1 importing and 4 waiting, the bar goes from 5 to 9, the
    // handler returns 4, and the running file brings the bar to 10.
    m_window->setHandler(WM_IMPORT_ABORT_REQUEST, [this](const pv::Message&) -> qintptr {
        pv::HourglassCursor hourglass;
        int aborted = 0;
        for (int i = 0; i < grdFiles->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = grdFiles->topLevelItem(i);
            if (item->data(colStatus, kStatusRole).toInt() != kImportWaiting)
                continue;
            setFileStatus(item->data(colStatus, kFileIdRole).toInt(), kImportAborted, QString());
            pbImport->setValue(pbImport->value() + 1);
            ++aborted;
        }
        updateProgressText();
        return aborted;
    });
    m_window->setHandler(WM_IMPORT_FINISH, [this](const pv::Message& m) -> qintptr {
        finish(*reinterpret_cast<const TPvJImportCountsRec*>(m.lParam));
        return 0;
    });
    // This message brings no counts, so they are worked out from the rows. With 3 files
    // successful, 1 importing and 2 waiting, the summary shows 3 successful and 3 failed.
    m_window->setHandler(WM_IMPORT_ERROR, [this](const pv::Message& m) -> qintptr {
        // A failure outside the files: say so, and the files not yet imported fail with it.
        const QString message = *reinterpret_cast<const QString*>(m.wParam);
        ShowErrorMessage(message, this);
        TPvJImportCountsRec counts;
        for (int i = 0; i < grdFiles->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = grdFiles->topLevelItem(i);
            const int status = item->data(colStatus, kStatusRole).toInt();
            if (status == kImportWaiting || status == kImportImporting) {
                setFileStatus(item->data(colStatus, kFileIdRole).toInt(), kImportFailed, message);
                ++counts.Failed;
            } else if (status == kImportSuccessful) {
                ++counts.Successful;
            } else if (status == kImportFailed) {
                ++counts.Failed;
            } else {
                ++counts.Aborted;
            }
        }
        finish(counts);
        return 0;
    });
    m_window->setReportCallback([this](const QString&, const QString& message, int) { ShowErrorMessage(message, this); });
    InitThemeClient();
}

TfrmPvJWizardImportFile::~TfrmPvJWizardImportFile()
{
    // Closing the window first lets a worker waiting on it go on, then it is joined; what it
    // imported last is kept.
    m_window->close();
    m_worker.reset();
    // Must follow the join, so that no worker can still be adding files, and precede Finish(),
    // since the store of the open group was obtained from the task. It does nothing if no group is
    // open.
    commitGroup();
    if (m_task)
        m_task->Finish();
    m_task = nullptr;
}

// Stores the open group and returns how many of its files failed by that: 0 if there is no group
// or the commit worked, otherwise the number of pending files. Five pending files and a failed
// commit give 5.
int TfrmPvJWizardImportFile::commitGroup()
{
    if (!m_group)
        return 0;
    // Group and pending rows are moved into locals and the members emptied before the commit.
    // Whatever the outcome, the next file starts a fresh group and no row is handled twice.
    const pv::IntfPtr<IPvQjDBTaskArticle> store = std::move(m_group);
    m_group = nullptr;
    const auto pending = std::move(m_pending);
    m_pending.clear();
    TPvQjExecResultRec r;
    store->CommitBatch(r);
    if (r.Failed) {
        // Nothing of the group was stored: its files that had succeeded fail with the reason.
        store->RollbackBatch();
        const QString reason = QStringLiteral("The entry could not be saved: %1").arg(r.Message);
        for (const auto& [fileId, row] : pending)
            setFileStatus(fileId, kImportFailed, reason);
        return static_cast<int>(pending.size());
    }
    // Only now are the entries stored, so only now may the article lists hear of them.
    if (dmArticle)
        for (const auto& [fileId, row] : pending)
            dmArticle->ArticleSaved(row);
    return 0;
}

// The wizard lives on this stack frame, so its destructor has stored the last group and finished
// the task before the call returns.
void TfrmPvJWizardImportFile::ShowImportWizard(const pv::IntfPtr<IPvQjArticleTaskUI>& Task, bool ContinueMode)
{
    // Owned here: a form that freed itself on close would free this one twice.
    TfrmPvJWizardImportFile wizard(nullptr, Task);
    wizard.setAttribute(Qt::WA_DeleteOnClose, false);
    wizard.ShowImportFiles(ContinueMode);
}

// Sets up the wizard without showing it modally. It opens on the file list with the WYSIWYG editor
// preselected, passing over the editor page. ContinueMode only changes the caption of the closing
// button on the summary.
void TfrmPvJWizardImportFile::PrepareImportFiles(bool ContinueMode)
{
    m_continueMode = ContinueMode;
    rbWYSIWYGEditor->setChecked(true);
    showPageOf(PageFileList);
}

void TfrmPvJWizardImportFile::ShowImportFiles(bool ContinueMode)
{
    PrepareImportFiles(ContinueMode);
    ShowModal();
}

// Switches to a page: fills in titles and buttons, moves the file list there if the page has one,
// and hands the record to ShowPage(). An unknown page number changes nothing.
void TfrmPvJWizardImportFile::showPageOf(int Page)
{
    TPvQjPageInfoRec info;
    info.PageIndex = Page;
    auto button = [](bool visible, bool enabled, const QString& caption) {
        TPvQjBackButtonPropertiesRec b;
        b.Visible = visible;
        b.Enabled = enabled;
        b.Caption = caption;
        return b;
    };
    const QString back = tr("&Back"), next = tr("&Next"), cancelText = tr("&Cancel");
    switch (Page) {
    case PageEditorChoice:
        info.Title = tr("Select Editor");
        info.Description = tr("Select the editor that you wish to use for imported articles");
        info.BackButton = button(true, false, back);
        info.NextButton = button(true, true, next);
        info.CancelButton = button(true, true, cancelText);
        // Going to the editor choice discards the files collected so far; the file types browse()
        // offers depend on the editor picked here.
        grdFiles->clear();
        break;
    case PageFileList:
        info.Title = tr("File List");
        info.Description = tr("Prepare a list of files to be imported");
        info.BackButton = button(true, false, back);
        info.NextButton = button(true, true, next);
        info.CancelButton = button(true, true, cancelText);
        info.FocusControl = edFilePath;
        // Adding the list to this layout takes it out of the page it was on before, as a Qt widget
        // can sit in only one layout.
        m_pages[PageFileList]->layout()->addWidget(grdFiles);
        grdFiles->setColumnHidden(colStatus, true);
        grdFiles->setColumnHidden(colDelete, false);
        break;
    case PageTags:
        info.Title = tr("Tag Entry");
        info.Description = tr("Add tags to organize jotara entries");
        info.BackButton = button(true, true, back);
        info.NextButton = button(true, true, tr("&Import"));
        info.CancelButton = button(true, true, cancelText);
        break;
    case PageProgress:
        info.Title = tr("Importing File");
        info.Description = tr("Please wait while importing your files");
        // Back and Next stay disabled during the run. Cancel remains usable and leads to cancel(),
        // which asks the worker to abort.
        info.BackButton = button(true, false, back);
        info.NextButton = button(true, false, next);
        info.CancelButton = button(true, true, cancelText);
        m_pages[PageProgress]->layout()->addWidget(grdFiles);
        grdFiles->setColumnHidden(colStatus, false);
        grdFiles->setColumnHidden(colDelete, true);
        break;
    case PageSummary:
        info.Title = tr("Import Result");
        info.Description = tr("Move your mouse over the icons to see the status of imported files");
        info.BackButton = button(true, false, back);
        info.NextButton = button(true, false, next);
        // The cancel button doubles as the closing button here. finish() has already cleared
        // m_importing, so cancel() closes the window.
        info.CancelButton = button(true, true, m_continueMode ? tr("&Continue") : tr("&Close"));
        m_pages[PageSummary]->layout()->addWidget(grdFiles);
        grdFiles->setColumnHidden(colStatus, false);
        grdFiles->setColumnHidden(colDelete, true);
        break;
    default:
        return;
    }
    ShowPage(info);
}

// The record passed in is ignored, since showPageOf() builds its own. Progress and summary have no
// next page; the run itself moves on from progress through finish().
void TfrmPvJWizardImportFile::DoNextPage(int PageIndex, TPvQjPageInfoRec&)
{
    switch (PageIndex) {
    case PageEditorChoice:
        showPageOf(PageFileList);
        break;
    case PageFileList:
        // An empty list opens the file dialog and stays on this page. Even if files are chosen
        // there, Next has to be pressed again.
        if (grdFiles->topLevelItemCount() == 0) {
            ShowInfoMessage(tr("No file is selected yet."), this);
            browse();
            return;
        }
        showPageOf(PageTags);
        break;
    case PageTags:
        startImport();
        break;
    default:
        break;
    }
}

void TfrmPvJWizardImportFile::DoBackPage(int PageIndex, TPvQjPageInfoRec&)
{
    if (PageIndex == PageFileList)
        showPageOf(PageEditorChoice);
    else if (PageIndex == PageTags)
        showPageOf(PageFileList);
}

void TfrmPvJWizardImportFile::browse()
{
    // With the HTML editor, .pvdoc and .rtf files are not offered.
    const QString filter = rbHTMLEditor->isChecked()
                               ? tr("Supported File Formats (*.txt *.htm *.html);;Text Files (*.txt);;HTML (*.htm *.html)")
                               : tr("Supported File Formats (*.pvdoc *.rtf *.txt *.htm *.html);;Parvane Documents (*.pvdoc);;"
                                    "RTF Files (*.rtf);;Text Files (*.txt);;HTML (*.htm *.html)");
    if (fileChooser())
        AddFiles(fileChooser()(this, filter));
    else
        AddFiles(QFileDialog::getOpenFileNames(this, tr("Select File"), QString(), filter));
}

// Adds a waiting row, or returns false if the list already has that path. Paths are compared as
// exact text, upper and lower case included.
bool TfrmPvJWizardImportFile::addRow(const QString& Path, std::uint8_t Type)
{
    for (int i = 0; i < grdFiles->topLevelItemCount(); ++i)
        if (grdFiles->topLevelItem(i)->text(colFile) == Path)
            return false;
    auto* item = new QTreeWidgetItem;
    item->setText(colFile, Path);
    item->setText(colDelete, tr("Delete"));
    item->setIcon(colDelete, pv::CommandIcon(QStringLiteral("edit-delete")));
    item->setToolTip(colDelete, tr("Remove the file from the list"));
    // Ids are not reused when rows are removed: if 5, 6 and 7 are listed and 6 is deleted, the
    // next file gets 8. A message can therefore never reach the wrong row.
    item->setData(colStatus, kFileIdRole, m_nextFileId++);
    item->setData(colStatus, kTypeRole, Type);
    grdFiles->addTopLevelItem(item);
    // Has to come after the row is in the list, because setFileStatus() looks it up there by id
    // and would otherwise return without setting anything.
    setFileStatus(item->data(colStatus, kFileIdRole).toInt(), kImportWaiting, QString());
    return true;
}

// Takes a typed path. An empty one opens the file dialog; a rejected one is reported and stays in
// the box to be corrected. A path already listed adds no row, but the box is still cleared.
void TfrmPvJWizardImportFile::AddPath(const QString& Path)
{
    const QString path = Path.trimmed();
    if (path.isEmpty()) {
        browse();
        return;
    }
    if (!QFileInfo(path).isFile()) {
        ShowErrorMessage(tr("The file path is invalid."), this);
        return;
    }
    const std::uint8_t type = ImportFileType(path);
    if (type == 0) {
        ShowErrorMessage(tr("This is file type is not supported."), this);
        return;
    }
    addRow(path, type);
    edFilePath->clear();
    edFilePath->setFocus();
}

// Unlike AddPath(), this skips missing files and unsupported types without a message, so one bad
// choice doesn't hold up the others.
void TfrmPvJWizardImportFile::AddFiles(const QStringList& Paths)
{
    for (const QString& path : Paths) {
        const std::uint8_t type = ImportFileType(path);
        if (type != 0 && QFileInfo(path).isFile())
            addRow(path, type);
    }
}

void TfrmPvJWizardImportFile::RemoveFile(int Row)
{
    // takeTopLevelItem() hands the item over to the caller, hence the delete. For a row that
    // doesn't exist it returns null, and deleting that does nothing.
    delete grdFiles->takeTopLevelItem(Row);
}

int TfrmPvJWizardImportFile::FileCount() const
{
    return grdFiles->topLevelItemCount();
}

// Row must lie between 0 and FileCount() - 1, here and in FileStatusText(), because the item is
// used without a null check.
int TfrmPvJWizardImportFile::FileStatus(int Row) const
{
    return grdFiles->topLevelItem(Row)->data(colStatus, kStatusRole).toInt();
}

QString TfrmPvJWizardImportFile::FileStatusText(int Row) const
{
    // This role holds the full status text for every status, not just the text of failures.
    return grdFiles->topLevelItem(Row)->data(colStatus, kErrorRole).toString();
}

// Searches by id because row positions shift when files are removed. Returns null if no row has
// the id.
QTreeWidgetItem* TfrmPvJWizardImportFile::rowOf(std::int32_t FileId) const
{
    for (int i = 0; i < grdFiles->topLevelItemCount(); ++i)
        if (grdFiles->topLevelItem(i)->data(colStatus, kFileIdRole).toInt() == FileId)
            return grdFiles->topLevelItem(i);
    return nullptr;
}

// Single place where a row's status changes, keeping the stored value, caption, icon and tooltip
// in step. A file failing with "disk full" shows the short caption in its cell, and "Failed: disk
// full" in its tooltip. An id without a row is ignored.
void TfrmPvJWizardImportFile::setFileStatus(std::int32_t FileId, int Status, const QString& Error)
{
    QTreeWidgetItem* item = rowOf(FileId);
    if (!item)
        return;
    const QString text = statusText(Status, Error);
    item->setData(colStatus, kStatusRole, Status);
    item->setData(colStatus, kErrorRole, text);
    item->setText(colStatus, statusCaption(Status));
    item->setIcon(colStatus, statusIcon(Status));
    item->setToolTip(colStatus, text);
}

void TfrmPvJWizardImportFile::updateProgressText()
{
    lblProgress->setText(tr("%1 of %2").arg(pbImport->value()).arg(pbImport->maximum()));
}

void TfrmPvJWizardImportFile::startImport()
{
    // Set before anything else, so that from here on the window can't be closed and rows can't be
    // deleted under the worker.
    m_importing = true;
    showPageOf(PageProgress);
    m_info = {};
    m_info.EditorKind = rbHTMLEditor->isChecked() ? 1 : 0;
    // Preset tags come first, then those ticked on the tag page. The same set goes to every file
    // of the run.
    m_info.Tags = m_presetTags;
    if (m_tagView) {
        TPvLkTagInfoArray chosen;
        m_tagView->GetSelectedTags(chosen);
        m_info.Tags += chosen;
    }
    for (int i = 0; i < grdFiles->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = grdFiles->topLevelItem(i);
        m_info.Files.append({item->data(colStatus, kFileIdRole).toInt(), static_cast<std::uint8_t>(item->data(colStatus, kTypeRole).toInt()),
                             item->text(colFile)});
    }
    // The message handler that imports a file also reads m_info, so it must stay unchanged until
    // the run is over.
    m_worker->Start(m_info);
}

// Reached from both the normal end and the error message. Clearing m_importing is what makes
// cancelling and closing work as usual again.
void TfrmPvJWizardImportFile::finish(const TPvJImportCountsRec& Counts)
{
    m_importing = false;
    m_counts = Counts;
    lblSuccessful->setText(QString::number(Counts.Successful));
    lblFailed->setText(QString::number(Counts.Failed));
    lblAborted->setText(QString::number(Counts.Aborted));
    showPageOf(PageSummary);
}

// During a run the window stays open, and m_importing holds until a finish or error message
// arrives. The user then sees the summary, where the same button closes the wizard.
void TfrmPvJWizardImportFile::cancel()
{
    if (m_importing) {
        m_worker->Abort();
        return;
    }
    CloseWithCancel();
}

// Returning true consumes the double click, so the path box opens the file dialog instead of
// selecting a word.
bool TfrmPvJWizardImportFile::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == edFilePath) {
            browse();
            return true;
        }
        if ((watched == rbHTMLEditor || watched == rbWYSIWYGEditor) && IsActivePage(PageEditorChoice)) {
            static_cast<QRadioButton*>(watched)->setChecked(true);
            GoNext();
            return true;
        }
    }
    return TfrmPvQjWizard::eventFilter(watched, event);
}

void TfrmPvJWizardImportFile::closeEvent(QCloseEvent* e)
{
    if (m_importing) {
        m_worker->Abort();
        // Ignoring the event keeps the window open, so the worker can wind down and the summary
        // can still appear.
        e->ignore();
        return;
    }
    TfrmPvQjWizard::closeEvent(e);
}

// Escape in a Qt dialog arrives here without a close event, so the check for a running import is
// needed here as well.
void TfrmPvJWizardImportFile::reject()
{
    if (m_importing) {
        m_worker->Abort();
        return;
    }
    TfrmPvQjWizard::reject();
}
