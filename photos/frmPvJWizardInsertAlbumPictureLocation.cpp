// The insert-picture wizard's location page: a path with its preview, or a web address whose picture
// is downloaded through the hub's download manager into the wizard's own folder and previewed.
#include "photos/frmPvJWizardInsertAlbumPicture.h"

#include "core/ui/PvJLibDlg.h"
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "task_hub/PvJQeTaskDownloadManager.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The schemes a picture is fetched over.
bool isPictureScheme(const QString& scheme)
{
    const QString s = scheme.toLower();
    return s == QLatin1String("http") || s == QLatin1String("https") || s == QLatin1String("ftp") || s == QLatin1String("ftps");
}

// Paths of the box: one path, or a list in double quotes.
QStringList splitPaths(const QString& text)
{
    // Without quotes the whole text is one path, so names with spaces work unquoted. An empty box
    // gives one empty path, which pathFiles drops.
    if (!text.contains(QLatin1Char('"')))
        return {text.trimmed()};
    QStringList paths;
    const QStringList parts = text.split(QLatin1Char('"'));
    // Splitting at the quotes puts the quoted text at the odd positions: "a.png" "b.png" gives an
    // empty part, a.png, a space, b.png and an empty part, so 1 and 3 are taken. Text outside the
    // quotes is ignored, and a missing last quote still yields its path.
    for (int i = 1; i < parts.size(); i += 2)
        if (!parts.at(i).trimmed().isEmpty())
            paths << parts.at(i).trimmed();
    return paths;
}

// Writes the form splitPaths reads back: a single file stays bare, several are each quoted and
// parted by a space.
QString quotedPaths(const QStringList& files)
{
    if (files.size() == 1)
        return files.first();
    QStringList quoted;
    for (const QString& f : files)
        quoted << QLatin1Char('"') + f + QLatin1Char('"');
    return quoted.join(QLatin1Char(' '));
}

pv::IntfPtr<IPvLkPhotoEditorPreview> newPreview(QWidget* host)
{
    pv::IntfPtr<IPvLkPhotoEditorPreview> preview;
    try {
        preview = pv::bindExport<IPvLkPhotoEditorPreview>(QStringLiteral("PvLkPhotoEditorTask"), QStringLiteral("GetPhotoEditorTaskPreview"));
    } catch (...) {
        // A preview that cannot be bound is no error for the wizard. The result is null, the
        // callers test for it before each use, and inserting works without it.
        return {};
    }
    if (preview)
        preview->ShowInWindow(host);
    return preview;
}

} // namespace

void TfrmPvJWizardInsertAlbumPicture::buildLocationPage()
{
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("tsLocation"));
    // The index AddPage returns is kept, because showLocationPage and the IsActivePage tests
    // address the page by it.
    m_locationPage = AddPage(page);
    auto* layout = new QVBoxLayout(page);
    pcLocation = new QTabWidget(page);
    pcLocation->setObjectName(QStringLiteral("pcLocation"));
    layout->addWidget(pcLocation, 1);

    tsFromFile = new QWidget();
    tsFromFile->setObjectName(QStringLiteral("tsFromFile"));
    auto* file = new QGridLayout(tsFromFile);
    edtPath = new QLineEdit(tsFromFile);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    btnBrowse = new QToolButton(tsFromFile);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    btnPreviewFile = new QPushButton(QStringLiteral("&Preview"), tsFromFile);
    btnPreviewFile->setObjectName(QStringLiteral("btnPreviewFile"));
    pnlFilePreview = new QWidget(tsFromFile);
    pnlFilePreview->setObjectName(QStringLiteral("pnlFilePreview"));
    pnlFilePreview->setMinimumHeight(200);
    file->addWidget(new QLabel(QStringLiteral("Path:"), tsFromFile), 0, 0);
    file->addWidget(edtPath, 0, 1);
    file->addWidget(btnBrowse, 0, 2);
    file->addWidget(btnPreviewFile, 0, 3);
    file->addWidget(pnlFilePreview, 1, 0, 1, 4);
    file->setRowStretch(1, 1);
    pcLocation->addTab(tsFromFile, QStringLiteral("From File"));
    auto browse = [this] {
        const QStringList files = RunPictureDialog(this);
        if (files.isEmpty())
            return;
        edtPath->setText(quotedPaths(files));
        // Only a single file is previewed at once; after choosing several, the Preview button
        // shows the first of them.
        if (files.size() == 1 && m_filePreview)
            m_filePreview->PreviewFile(files.first());
    };
    connect(btnBrowse, &QToolButton::clicked, this, browse);
    connect(btnPreviewFile, &QPushButton::clicked, this, &TfrmPvJWizardInsertAlbumPicture::PreviewFileClick);

    tsFromWeb = new QWidget();
    tsFromWeb->setObjectName(QStringLiteral("tsFromWeb"));
    auto* web = new QGridLayout(tsFromWeb);
    edtURL = new QLineEdit(tsFromWeb);
    edtURL->setObjectName(QStringLiteral("edtURL"));
    edtURL->installEventFilter(this);
    btnPreviewWeb = new QPushButton(QStringLiteral("&Preview"), tsFromWeb);
    btnPreviewWeb->setObjectName(QStringLiteral("btnPreviewWeb"));
    pbDownload = new QProgressBar(tsFromWeb);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->setRange(0, 100);
    pbDownload->setTextVisible(false);
    // The bar and the percent label stay hidden until setDownloadState switches them on.
    pbDownload->hide();
    lblPercent = new QLabel(tsFromWeb);
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    lblPercent->hide();
    pnlWebPreview = new QWidget(tsFromWeb);
    pnlWebPreview->setObjectName(QStringLiteral("pnlWebPreview"));
    pnlWebPreview->setMinimumHeight(200);
    web->addWidget(new QLabel(QStringLiteral("URL:"), tsFromWeb), 0, 0);
    web->addWidget(edtURL, 0, 1);
    web->addWidget(btnPreviewWeb, 0, 2);
    web->addWidget(pbDownload, 1, 1);
    web->addWidget(lblPercent, 1, 2);
    web->addWidget(pnlWebPreview, 2, 0, 1, 3);
    web->setRowStretch(2, 1);
    pcLocation->addTab(tsFromWeb, QStringLiteral("From Web"));
    connect(btnPreviewWeb, &QPushButton::clicked, this, &TfrmPvJWizardInsertAlbumPicture::PreviewWebClick);

    cbLocationProperties =
        new QCheckBox(QStringLiteral("Let me customize picture size and other properties before inserting"), page);
    cbLocationProperties->setObjectName(QStringLiteral("cbLocationProperties"));
    layout->addWidget(cbLocationProperties);

    // Made last, since each preview is shown inside a host panel that must exist by then.
    m_filePreview = newPreview(pnlFilePreview);
    m_webPreview = newPreview(pnlWebPreview);
}

void TfrmPvJWizardInsertAlbumPicture::showLocationPage(bool web)
{
    // The tab is chosen first so that the control given the focus below lies on the tab in front.
    pcLocation->setCurrentWidget(web ? tsFromWeb : tsFromFile);
    TPvQjPageInfoRec page;
    page.PageIndex = m_locationPage;
    page.Title = QStringLiteral("Picture Location");
    page.Description = QStringLiteral("Enter the location of the picture");
    pageButtons(page, QStringLiteral("&Insert"));
    page.FocusControl = web ? edtURL : edtPath;
    ShowPage(page);
}

QStringList TfrmPvJWizardInsertAlbumPicture::pathFiles() const
{
    QStringList files;
    // Keeps the order of the box and silently drops missing paths and folders. With two quoted
    // paths of which one exists, the result has one entry, and NextClick inserts just that one.
    for (const QString& path : splitPaths(edtPath->text()))
        if (QFileInfo(path).isFile())
            files << path;
    return files;
}

void TfrmPvJWizardInsertAlbumPicture::PreviewFileClick()
{
    if (edtPath->text().trimmed().isEmpty()) {
        // With nothing typed, Preview acts as a click on Browse, whose handler fills the box and
        // previews a single file itself.
        btnBrowse->click();
        return;
    }
    const QStringList files = pathFiles();
    // Shows no message when no file is found; NextClick is where a wrong path is reported.
    if (!files.isEmpty() && m_filePreview)
        m_filePreview->PreviewFile(files.first());
}

bool TfrmPvJWizardInsertAlbumPicture::checkAddress(QString& address)
{
    // Works on the caller's string in place. When the result is true it carries a scheme and a
    // host, and both callers write it back to the box; when false, a message was shown and edtURL
    // has the focus.
    address = address.trimmed();
    const QString what = QStringLiteral("Photo URL");
    if (address.isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter your %1.").arg(what), this);
        edtURL->setFocus();
        return false;
    }
    const int mark = address.indexOf(QStringLiteral("://"));
    if (mark < 0) {
        address.prepend(QStringLiteral("http://"));
    } else if (mark == 0 || mark + 3 == address.size() || !isPictureScheme(address.left(mark))) {
        ShowInfoMessage(QStringLiteral("Please enter a valid %1.").arg(what), this);
        edtURL->setFocus();
        return false;
    }
    // What is left must name a host.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter a valid %1.").arg(what), this);
        edtURL->setFocus();
        return false;
    }
    return true;
}

QString TfrmPvJWizardInsertAlbumPicture::DownloadFolder() const
{
    // Empty until the first web preview has made the folder.
    return m_folder ? m_folder->path() : QString();
}

void TfrmPvJWizardInsertAlbumPicture::setDownloadState(bool on)
{
    m_downloading = on;
    // Back comes back on only if the wizard started at the source page; ending a download must not
    // enable it in a wizard opened directly on this page.
    acBack->setEnabled(!on && m_backAllowed);
    SetNextCaption(0, on ? QStringLiteral("&Stop") : QStringLiteral("&Insert"));
    // Just the tab bar of pcLocation is disabled, not the whole control, which would grey out the
    // progress bar too. With the tabs locked, Next during a download cannot reach the file branch
    // of NextClick.
    for (QWidget* w : std::initializer_list<QWidget*>{cbLocationProperties, edtURL, btnPreviewWeb, static_cast<QWidget*>(pcLocation->tabBar())})
        w->setEnabled(!on);
    tsFromFile->setEnabled(!on);
    pbDownload->setVisible(on);
    lblPercent->setVisible(on);
    // Reset at each start, so a second download does not open with the last figures of the first.
    if (on) {
        pbDownload->setValue(0);
        lblPercent->setText(QStringLiteral("0%"));
    }
}

void TfrmPvJWizardInsertAlbumPicture::PreviewWebClick()
{
    if (m_downloading)
        return;
    QString address = edtURL->text();
    if (!checkAddress(address))
        return;
    edtURL->setText(address);
    // Made at the first preview and reused by later ones.
    if (!m_folder) {
        // This user's only; it goes with the wizard.
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/PvInsertPicture-XXXXXX"));
        if (!m_folder->isValid()) {
            // Dropped again so that the next click makes a new attempt instead of finding an
            // unusable folder.
            m_folder.reset();
            ShowErrorMessage(QStringLiteral("The picture cannot be downloaded: no folder could be made for it."), this);
            return;
        }
        QFile::setPermissions(m_folder->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The hub's manager is preferred. One of the wizard's own is made only when the hub gives
    // none, and is then kept for later previews.
    pv::IntfPtr<IPvJQeTaskDownloadManager> manager = dmQeTaskManager ? dmQeTaskManager->DownloadManager() : nullptr;
    if (!manager) {
        if (!m_ownDownloads) {
            // A failure here leaves m_ownDownloads null, which the test after this block reports
            // to the user.
            try {
                m_ownDownloads = pv::makeIntf<TPvJQeTaskDownloadManager>();
            } catch (const std::exception&) {
            }
        }
        manager = m_ownDownloads;
    }
    if (!manager) {
        ShowErrorMessage(QStringLiteral("The picture cannot be downloaded: downloads are not available."), this);
        return;
    }
    // Switched on before the job starts, because both report handlers discard whatever arrives
    // while m_downloading is false.
    setDownloadState(true);
    if (m_webPreview)
        m_webPreview->Clear();
    if (!m_downloadedFile.isEmpty())
        QFile::remove(m_downloadedFile);
    m_downloadedFile.clear();
    // Each start takes a new number, and StopDownload raises it too. If download 1 is stopped the
    // counter is 2, and the next one gets 3, so late reports and file names of the first cannot be
    // mixed up with it.
    const int id = ++m_downloadId;
    // No extension yet: the format is known only from the bytes, and downloadEnded adds the
    // suffix.
    const QString target = QStringLiteral("%1/picture-%2").arg(m_folder->path()).arg(id);
    pv::IntfPtr<IPvJQeTaskDownload> job;
    manager->DownloadToFile(address, target, job);
    m_job = job;
    if (!job) {
        setDownloadState(false);
        ShowErrorMessage(QStringLiteral("The picture cannot be downloaded."), this);
        return;
    }
    // The job reports on the download thread: its reports come to the wizard on the main thread,
    // and only while the wizard and this download last.
    QPointer<TfrmPvJWizardInsertAlbumPicture> self(this);
    // The context object is qApp rather than the wizard, which may be gone when the job reports.
    // The wizard pointer is tested inside the queued call, on the main thread that also owns the
    // wizard.
    job->SetOnProgress([self, id](std::int32_t percent) {
        QMetaObject::invokeMethod(
            qApp, [self, id, percent] { if (self) self->downloadProgress(id, percent); }, Qt::QueuedConnection);
    });
    // Status and file arrive as references but are captured by value, since the queued call runs
    // after this callback may have returned.
    job->SetOnComplete([self, id](const TPvLkQeTaskStatusRec& status, const QString& file) {
        QMetaObject::invokeMethod(
            qApp, [self, id, status, file] { if (self) self->downloadEnded(id, status.Status, status.Message, file); },
            Qt::QueuedConnection);
    });
}

void TfrmPvJWizardInsertAlbumPicture::downloadProgress(int id, int percent)
{
    // A report already queued when the download was stopped still arrives, and must not move the
    // bar.
    if (id != m_downloadId || !m_downloading)
        return;
    percent = qBound(0, percent, 100);
    pbDownload->setValue(percent);
    lblPercent->setText(QStringLiteral("%1%").arg(percent));
}

void TfrmPvJWizardInsertAlbumPicture::downloadEnded(int id, std::uint8_t status, const QString& message, const QString& file)
{
    if (id != m_downloadId || !m_downloading) {
        // A download stopped or replaced: its file goes.
        if (!file.isEmpty() && m_folder && file.startsWith(m_folder->path()))
            QFile::remove(file);
        return;
    }
    m_job = nullptr;
    // Comes before every message below, so the page is back to normal whichever way the download
    // ended.
    setDownloadState(false);
    // Status 6 ends quietly, without a message. Only status 3 goes on to the picture check; any
    // other value is shown as a failure with its text.
    if (status == 6)
        return;
    if (status != 3) {
        ShowErrorMessage(QStringLiteral("The picture could not be downloaded: %1").arg(message.isEmpty() ? QStringLiteral("unknown error.") : message),
                         this);
        return;
    }
    // The format comes from the bytes: a page or anything else that is no picture is refused.
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    const QString format = QString::fromLatin1(reader.format()).toLower();
    // Both tests are needed: a recognised format alone does not mean that the picture can be read.
    if (format.isEmpty() || !reader.canRead()) {
        QFile::remove(file);
        ShowErrorMessage(QStringLiteral("The address does not lead to a picture: what came back is no picture format this "
                                        "program reads."),
                         this);
        return;
    }
    // With the format jpeg, picture-3 becomes picture-3.jpg; other formats use their own name, as
    // in picture-3.png. If renaming fails, the file is kept and previewed without a suffix.
    const QString named = file + QLatin1Char('.') + (format == QLatin1String("jpeg") ? QStringLiteral("jpg") : format);
    m_downloadedFile = QFile::rename(file, named) ? named : file;
    SetNextCaption(0, QStringLiteral("&Insert"));
    if (m_webPreview)
        m_webPreview->PreviewFile(m_downloadedFile);
}

void TfrmPvJWizardInsertAlbumPicture::StopDownload()
{
    // Makes the call harmless when nothing runs, so closing, Back and the destructor can call it
    // without asking first.
    if (!m_downloading)
        return;
    // Held in a local because m_job is cleared before the cancel below, which still needs the task
    // id.
    const pv::IntfPtr<IPvJQeTaskDownload> job = m_job;
    m_job = nullptr;
    ++m_downloadId; // its reports are ignored from now on
    // The page and the counter are reset before Cancel is called, so a report raised by the
    // cancelling already counts as outdated.
    setDownloadState(false);
    if (!job)
        return;
    pv::IntfPtr<IPvJQeTaskDownloadManager> manager = dmQeTaskManager ? dmQeTaskManager->DownloadManager() : m_ownDownloads;
    if (manager)
        manager->Cancel(job->GetTaskId());
}
