/*
 * Shows a picture inside a host window, edits it and saves it, with a separate full-screen window
 * that steps through slides. Loading replaces the whole state; edits go through change(), which
 * keeps the former picture for Undo and then shows the new one. What is shown, digested and saved
 * is composed(), the picture with the watermark drawn over it. The loaded picture, its digest and
 * sometimes its bytes are kept aside, so that an unchanged picture needs neither digesting nor
 * encoding again. CreateView makes the embedded form and SetViewSize sizes it, while the
 * full-screen window exists from construction.
 */
#include "photo_editor/PvLkPhotoEditor.h"

#include "core/binder/PvJBinders.h"
#include "photo_editor/PvLkGraphics.h"
#include "photo_editor/PvLkHostWatcher.h"
#include "photo_editor/PvLkImageView.h"
#include "photo_editor/PvLkImaging.h"
#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <QGridLayout>
#include <QImageReader>
#include <QTransform>
#include <QLabel>
#include <QPixmap>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMovie>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The picture as its EXIF orientation says it was meant to be seen (a camera held upright).
QImage uprightByExif(const QByteArray& bytes, QImage picture, bool* turned = nullptr)
{
    // Set before the first return, so the caller can rely on it for a null picture too.
    if (turned)
        *turned = false;
    if (picture.isNull())
        return picture;
    // A second reader over the same bytes is used just for the orientation; the pixels have
    // already been decoded by the caller.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImageIOHandler::Transformations turn = reader.transformation();
    if (turn == QImageIOHandler::TransformationNone)
        return picture;
    if (turned)
        *turned = true;
    // Qt's flags mean mirror and flip first, then the quarter turn. A turn by 270 degrees carries
    // all three flags: mirror and flip make 180, and the rotation below adds 90.
    if (turn & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        picture = picture.mirrored(turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        picture = picture.transformed(QTransform().rotate(90));
    return picture;
}

// In percent.
constexpr int kMaxZoom = 400;

// A name's row is the number handed to setDisplayFilter, so the order must stay; rows 0 to 13 are
// the range SetZoomFilter accepts.
const char* const kFilterNames[] = {"rfBell",    "rfBicubic", "rfBilinear", "rfBSpline",  "rfFastLinear",
                                    "rfHermite", "rfLanczos3", "rfLinear",  "rfMitchell", "rfNearest",
                                    "rfNone",    "rfProjectBW", "rfProjectWB", "rfTriangle"};

// The formats a picture can be saved in, in the save dialog's order, with the format code each serves.
struct SaveFilter {
    int code;
    const char* ext; // the saved file's extension
    const char* filter;
};
// saveFilterFor falls back to index 2, so JPEG must stay the third entry.
const SaveFilter kSaveFilters[] = {
    {1, ".tiff", "TIFF Bitmap (*.tif *.tiff)"},
    {2, ".gif", "CompuServe Bitmap (*.gif)"},
    {3, ".jpg", "JPEG Bitmap (*.jpg *.jpeg *.jpe)"},
    {4, ".pcx", "PCX Bitmap (*.pcx)"},
    {5, ".bmp", "Windows Bitmap (*.bmp)"},
    {6, ".ico", "Windows Icon (*.ico)"},
    {8, ".png", "Portable Network Graphics (*.png)"},
    {11, ".tga", "Targa Bitmap (*.tga)"},
    {13, ".jp2", "JPEG2000 (*.jp2)"},
    {14, ".j2k", "JPEG2000 Code Stream (*.j2k)"},
};

// The save filter of a loaded picture's format; JPEG for formats not written here.
const SaveFilter& saveFilterFor(int code)
{
    for (const SaveFilter& f : kSaveFilters)
        if (f.code == code)
            return f;
    return kSaveFilters[2];
}

// Extension of a saved picture by its format code.
QString extensionFor(int code)
{
    // Code 12 is not in the dialog's list but has its own extension; other unlisted codes end up
    // as .jpg.
    return QString::fromLatin1(code == 12 ? ".pxm" : saveFilterFor(code).ext);
}

constexpr int kPreviewBox = 200;

// The save dialog's preview: the picture fitted into the preview box, with a soft shadow.
QPixmap savePreview(const QImage& picture)
{
    // Small pictures are not enlarged; 800 x 400 becomes 200 x 100. Scaling comes before the
    // shadow so that the shadow looks the same for any picture size.
    const QImage small = picture.width() > kPreviewBox || picture.height() > kPreviewBox
                             ? picture.scaled(kPreviewBox, kPreviewBox, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : picture;
    return QPixmap::fromImage(pv::imaging::flatten(pv::imaging::softShadow(small, 2.0, 2, 2, 0xFF222222, 100), 0xFFFFFFFF));
}

// Asks where to save; empty when cancelled.
QString askSavePath(QWidget* parent, const QString& folder, const QString& initialName, const QString& title,
                    const QImage& picture, int code)
{
    QFileDialog dialog(parent, title, QDir(folder).filePath(initialName));
    dialog.setObjectName(QStringLiteral("SavePictureDialog"));
    // The preview is put into the dialog's own layout, which a native dialog does not offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const SaveFilter& f : kSaveFilters)
        filters.append(QLatin1String(f.filter));
    dialog.setNameFilters(filters);
    const SaveFilter& chosen = saveFilterFor(code);
    dialog.selectNameFilter(QLatin1String(chosen.filter));
    // The + 1 skips the dot, so ".png" is passed as "png".
    dialog.setDefaultSuffix(QLatin1String(chosen.ext + 1));
    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("Preview"));
    preview->setAlignment(Qt::AlignCenter);
    // The shadow adds 2 * 2 + 10 = 14 pixels, so a 200-pixel preview grows to 214 and fits the 220
    // given here.
    preview->setMinimumSize(kPreviewBox + 20, kPreviewBox + 20);
    preview->setPixmap(savePreview(picture));
    // A new column at the right over all rows leaves the dialog's own widgets where they are.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    else if (dialog.layout())
        dialog.layout()->addWidget(preview);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

// ---- full window ----

TfrmFullWindow::TfrmFullWindow() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmFullWindow"));
    // Closing only hides the window. The editor owns it through a unique_ptr and keeps using its
    // view, so it must not delete itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new TPvLkImageView(this);
    m_view->setObjectName(QStringLiteral("ImageEnView"));
    m_view->setBackground(Qt::black);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setDisplayFilter(8);
    layout->addWidget(m_view);
    // Not part of the layout, so it floats over the picture; showEvent and resizeEvent put it in
    // the top right corner.
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setIconSize(QSize(20, 20));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const auto button = [this](const char* name, const QString& text, const char* icon) {
        QAction* a = m_toolBar->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(text);
        pv::SetCommandIcon(a, QLatin1String(icon));
        return a;
    };
    // The action codes are 0 next, 1 previous, 2 first and 3 last; the keys and the slide timer
    // use the same ones.
    const auto navigation = [this, button](const char* name, const QString& text, const char* icon, int action) {
        connect(button(name, text, icon), &QAction::triggered, this, [this, action] { Navigate(action); });
    };
    navigation("btnFist", QStringLiteral("First"), "go-first", 2);
    navigation("btnPrevious", QStringLiteral("Previous"), "go-previous", 1);
    navigation("btnNext", QStringLiteral("Next"), "go-next", 0);
    navigation("btnLastly", QStringLiteral("Last"), "go-last", 3);
    m_toolBar->addSeparator();
    m_play = button("btnPlay", QStringLiteral("Pause"), "media-playback-pause");
    connect(m_play, &QAction::triggered, this, &TfrmFullWindow::TogglePlay);
    m_toolBar->addSeparator();
    connect(button("btnClose", QStringLiteral("Close"), "window-close"), &QAction::triggered, this, &QWidget::close);
    m_toolBar->adjustSize();
    connect(m_view, &TPvLkImageView::imageChanged, this, &TfrmFullWindow::FitPicture);
    // Set up here but started only in showEvent, so no slides run before the window is first
    // shown.
    m_slides = new QTimer(this);
    m_slides->setObjectName(QStringLiteral("tmr"));
    m_slides->setInterval(5000);
    m_slides->setTimerType(Qt::PreciseTimer);
    connect(m_slides, &QTimer::timeout, this, [this] { Navigate(0); });
    m_mouse = new QTimer(this);
    m_mouse->setObjectName(QStringLiteral("tmrMouse"));
    m_mouse->setInterval(4000);
    connect(m_mouse, &QTimer::timeout, this, &TfrmFullWindow::MouseTick);
    m_mouse->start();
    // Mouse events arrive at the viewport and keys at whichever widget has the focus, so both are
    // watched.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    // Without tracking, moves would be reported only while a button is held, and moving the mouse
    // could not bring the tool bar back.
    m_view->viewport()->setMouseTracking(true);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
}

// Each showing starts the slides again and resets the button, so a pause does not last into the
// next showing.
void TfrmFullWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_toolBar->move(width() - m_toolBar->sizeHint().width(), 0);
    m_slides->start();
    SetPlayPicture(true);
    FitPicture();
}

void TfrmFullWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_toolBar->move(width() - m_toolBar->sizeHint().width(), 0);
    FitPicture();
}

// A picture larger than the screen is shown whole, a smaller one at its own size.
void TfrmFullWindow::FitPicture()
{
    // A fit zoom of 40 is used as it is; one of 250 is held at 100.
    m_view->setZoom(std::min(100.0, m_view->fitZoom()));
}

// The button shows what a press does: pause while the slides run, play while they stand.
void TfrmFullWindow::SetPlayPicture(bool playing)
{
    m_play->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    m_play->setToolTip(m_play->text());
    pv::SetCommandIcon(m_play, playing ? QStringLiteral("media-playback-pause") : QStringLiteral("media-playback-start"));
    // TogglePlay reads this property back as the play state, so button and state change together.
    m_play->setProperty("playing", playing);
}

void TfrmFullWindow::Navigate(int action)
{
    // The handler chooses the new index. next starts as the current one, so a handler that leaves
    // it alone keeps the position.
    if (OnNavigate) {
        int next = CurrentIndex;
        OnNavigate(action, CurrentIndex, next);
        CurrentIndex = next;
    }
    // The next automatic step comes a full interval after a manual one.
    if (m_slides->isActive())
        m_slides->start();
}

void TfrmFullWindow::TogglePlay()
{
    const bool playing = m_play->property("playing").toBool();
    if (playing)
        m_slides->stop();
    else
        m_slides->start();
    SetPlayPicture(!playing);
}

void TfrmFullWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Left: Navigate(1); return;
    case Qt::Key_Up: Navigate(2); return;
    case Qt::Key_Right: Navigate(0); return;
    case Qt::Key_Down: Navigate(3); return;
    default: QWidget::keyPressEvent(event);
    }
}

bool TfrmFullWindow::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::KeyPress)
        RevealToolBar();
    // Keys are handled here and swallowed; otherwise the arrow keys would scroll the view instead
    // of changing the picture.
    if (type == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmFullWindow::RevealToolBar()
{
    if (m_toolBar->isVisible())
        return;
    // A move along one axis only is not taken as the user reaching for the tool bar.
    const QPoint at = QCursor::pos();
    if (at.x() != m_lastMouse.x() && at.y() != m_lastMouse.y()) {
        m_toolBar->show();
        // MouseTick stopped this timer when it hid the bar, so it must run again or the bar would
        // never hide.
        m_mouse->start();
        m_view->viewport()->setCursor(Qt::ArrowCursor);
    }
}

// Compares the pointer with its place one tick ago. A resting pointer hides the bar at the second
// tick after its last move, some 4 to 8 seconds later. m_lastMouse is also what RevealToolBar
// measures a move against.
void TfrmFullWindow::MouseTick()
{
    const QPoint at = QCursor::pos();
    if (at == m_lastMouse) {
        m_toolBar->hide();
        m_mouse->stop();
    }
    m_lastMouse = at;
}

// ---- editor form ----

TfrmPhotoEditor::TfrmPhotoEditor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPhotoEditor"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PhotoView = new TPvLkImageView(this);
    PhotoView->setObjectName(QStringLiteral("PhotoView"));
    layout->addWidget(PhotoView);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    for (const char* name : kFilterNames)
        ListBox1->addItem(QLatin1String(name));
    ListBox1->hide();
    // The list row goes straight to the view as the filter number.
    connect(ListBox1, &QListWidget::currentRowChanged, PhotoView, &TPvLkImageView::setDisplayFilter);
}

void TfrmPhotoEditor::closeEvent(QCloseEvent* event)
{
    // Sent before the base class handles the event; the editor answers by stopping a running
    // animation.
    emit closed();
    QWidget::closeEvent(event);
}

// ---- editor object ----

TPvLkPhotoEditor::TPvLkPhotoEditor()
{
    pv::IntfPtr<IPvSystemService> service;
    BindSystemService(service);
    service->GetAppTempDir(m_workFolder);
    // Made before any view exists, so showPicture, SetViewOnly and Clear use it without a test.
    m_fullWindow = std::make_unique<TfrmFullWindow>();
    m_fullWindow->SetWorkFolder(m_workFolder);
}

// The movie goes first so that no frame reaches a form being destroyed, and the watcher goes
// before the form that its callback raises.
TPvLkPhotoEditor::~TPvLkPhotoEditor()
{
    stopMovie();
    delete m_hostWatcher.data();
    delete m_form.data();
}

// Does nothing when no movie plays. loadBytes calls it first, which also lets go of the played
// file before the work copy is written anew.
void TPvLkPhotoEditor::stopMovie()
{
    if (m_movie)
        m_movie->stop();
    m_movie.reset();
}

QWidget* TPvLkPhotoEditor::GetWindowHandle()
{
    return m_form.data();
}

void TPvLkPhotoEditor::CreateView(QWidget* parent)
{
    // The view is made once; a second call or a null host changes nothing.
    if (m_form || !parent)
        return;
    m_parent = parent;
    m_form = new TfrmPhotoEditor(parent);
    // Entering the host brings the editor forward with the keyboard focus.
    m_hostWatcher = new TPvLkHostWatcher(parent, {}, [this] {
        if (m_form) {
            m_form->raise();
            m_form->PhotoView->setFocus();
        }
    });
    TPvLkImageView* view = m_form->PhotoView;
    view->setFocusPolicy(Qt::StrongFocus);
    view->setWheelZoom(!m_viewOnly);
    // Zoom steps proposed by the view pass through clampZoom, so they keep to the same limits as
    // the zoom methods.
    view->zoomFilter = [this](double proposed) { return clampZoom(proposed); };
    QObject::connect(view, &TPvLkImageView::wheelZoomed, m_form, [this] { notify(); });
    QObject::connect(view, &TPvLkImageView::clicked, parent, [this] {
        if (m_parent)
            m_parent->setFocus();
    });
    QObject::connect(view, &TPvLkImageView::imageChanged, m_form, [this] { formBack(); });
    QObject::connect(view, &TPvLkImageView::viewChanged, m_form, [this] {
        formBack();
        notify();
        applyCursor();
    });
    QObject::connect(view, &TPvLkImageView::mousePressed, m_form, [this](Qt::MouseButton button) {
        // Holding a picture larger than the view grabs it for scrolling.
        TPvLkImageView* v = m_form->PhotoView;
        // A zoom above the fit zoom means that part of the picture is out of sight and there is
        // something to drag.
        if (button == Qt::LeftButton && v->fitZoom() < v->zoom())
            v->viewport()->setCursor(Qt::ClosedHandCursor);
    });
    // The argument lets applyCursor replace the closed hand, which it otherwise leaves alone.
    QObject::connect(view, &TPvLkImageView::mouseReleased, m_form, [this] { applyCursor(true); });
    QObject::connect(m_form, &TfrmPhotoEditor::closed, m_form, [this] { stopMovie(); });
    m_form->show();
    // Shows a picture that was loaded before the view was made.
    showPicture();
}

// The form fills the view size from the host's top left whatever moved it.
void TPvLkPhotoEditor::formBack()
{
    // Until the host gives a size the form keeps its own rather than collapsing.
    if (m_form && m_viewWidth > 0 && m_viewHeight > 0)
        m_form->setGeometry(0, 0, m_viewWidth, m_viewHeight);
}

// The open hand while part of the picture is out of sight, the arrow when all of it shows; the grabbing
// hand stays until the button is released.
void TPvLkPhotoEditor::applyCursor(bool dragEnded)
{
    if (!m_form)
        return;
    QWidget* port = m_form->PhotoView->viewport();
    if (!dragEnded && port->cursor().shape() == Qt::ClosedHandCursor)
        return;
    const TPvLkImageView* v = m_form->PhotoView;
    port->setCursor(v->fitZoom() >= v->zoom() ? Qt::ArrowCursor : Qt::OpenHandCursor);
}

// The height comes first. Negative sizes become 0, and the values are kept even without a view so
// that formBack can apply them later.
void TPvLkPhotoEditor::SetViewSize(std::int32_t height, std::int32_t width)
{
    m_viewHeight = std::max(0, height);
    m_viewWidth = std::max(0, width);
    if (!viewReady())
        return;
    m_form->setGeometry(0, 0, m_viewWidth, m_viewHeight);
    m_form->PhotoView->setViewportSize(QSize(m_viewWidth, m_viewHeight));
    // Comes after the viewport has its new size, because the fit zoom depends on it.
    applyViewMode();
}

void TPvLkPhotoEditor::SetZoomFilter(std::int32_t filter)
{
    if (viewReady() && filter >= 0 && filter <= 13)
        m_form->PhotoView->setDisplayFilter(filter);
}

// Resets what belonged to the former picture before reading. Unreadable data leaves a null picture
// and empty information, so the editor ends up empty and does not go on showing the old picture.
void TPvLkPhotoEditor::loadBytes(const QByteArray& data, const QString& fileName)
{
    stopMovie();
    m_undo.clear();
    m_redo.clear();
    m_watermark = QImage();
    m_watermarkAt = QPoint();
    m_selection = QRect();
    // QBuffer needs a pointer to bytes it may change, hence a copy, which shares its data with the
    // constant original.
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    pv::PictureFormatInfo format;
    bool turned = false;
    m_picture = uprightByExif(bytes, pv::readPictureOf(&buffer, &format), &turned);
    m_info = {};
    // Height stands before width, and both are taken after the EXIF turn: a 4000 x 3000 photo
    // turned by 90 degrees is reported as 4000 high and 3000 wide.
    if (!m_picture.isNull())
        m_info = {format.name, format.code, m_picture.height(), m_picture.width()};
    // The digest of the loaded pixels is taken when first asked; the picture is shared until changed.
    m_loadedPicture = m_picture;
    // Must be emptied, or loadedHash would go on returning the former picture's digest.
    m_loadedHash.clear();
    // Digested beside the painting: effects and saves name their files by it soon after.
    m_loadedHashing = {};
    // The task holds its own shared copy, so later edits cannot change or free the pixels under
    // it. Dropping a std::async future waits for its task, so loading again may pause until an
    // earlier digest is done.
    if (!m_loadedPicture.isNull())
        m_loadedHashing = std::async(std::launch::async, [picture = m_loadedPicture] { return pv::imaging::pixelHash(picture); });
    // JPEG, PNG and BMP bytes shown as they are can be written again as they are.
    const bool keepBytes = !turned && !m_picture.isNull() && (format.code == 3 || format.code == 5 || format.code == 8);
    // A turned picture is left out because its bytes still hold the pixels unturned.
    m_loadedBytes = keepBytes ? data : QByteArray();
    // The picture must be in the view first, as applyViewMode takes the fit zoom from it.
    showPicture();
    applyViewMode();
    if (format.code == 2 && viewReady()) {
        // Animated GIFs move: the frames are shown, the picture edited stays the first one.
        QString played = fileName;
        // The movie plays from a file, so data that came without a name is written to the work
        // folder. If that fails, the still picture stays.
        if (played.isEmpty()) {
            played = QDir(m_workFolder).filePath(QStringLiteral("Photo.gif"));
            QFile copy(played);
            if (m_workFolder.isEmpty() || !copy.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || copy.write(data) != data.size())
                return;
        }
        m_movie = std::make_unique<QMovie>(played, QByteArray("gif"));
        // A GIF with one frame is not started and remains the still picture already shown.
        if (m_movie->frameCount() > 1) {
            // Frames go straight to the embedded view and not through showPicture, so the
            // full-screen window keeps the still picture.
            QObject::connect(m_movie.get(), &QMovie::frameChanged, m_form, [this](int) {
                if (m_form && m_movie)
                    m_form->PhotoView->setImage(m_movie->currentImage());
            });
            m_movie->start();
        }
    }
}

void TPvLkPhotoEditor::LoadFromFile(const QString& fileName)
{
    // A file that cannot be opened counts as empty data and so clears the editor.
    QFile file(fileName);
    loadBytes(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), fileName);
}

void TPvLkPhotoEditor::LoadFromStream(QIODevice* stream)
{
    QByteArray bytes;
    // Reads from the start wherever the stream stood and rewinds it for the caller. A closed or
    // unseekable stream counts as empty data.
    if (stream && stream->isOpen() && stream->seek(0)) {
        bytes = stream->readAll();
        stream->seek(0);
    }
    loadBytes(bytes);
}

QImage TPvLkPhotoEditor::composed() const
{
    // Without a watermark the picture itself is returned, sharing its pixels, so this costs next
    // to nothing.
    if (m_watermark.isNull() || m_picture.isNull())
        return m_picture;
    // QPainter cannot draw on palette pictures, so the copy is brought to 32 bits first. m_picture
    // itself stays without the mark.
    QImage out = m_picture.convertToFormat(m_picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QPainter p(&out);
    p.drawImage(m_watermarkAt, m_watermark);
    return out;
}

void TPvLkPhotoEditor::showPicture()
{
    if (viewReady())
        m_form->PhotoView->setImage(composed());
    m_fullWindow->view()->setImage(composed());
}

void TPvLkPhotoEditor::notify()
{
    if (!m_onEditorEvent || !viewReady())
        return;
    // The zoom is reported in whole percent, so 66.7 becomes 67.
    TPvLkZoomChangeRec change{int(std::lround(m_form->PhotoView->zoom())), m_picture.height(), m_picture.width()};
    m_onEditorEvent(change);
}

// Mode 0 shows the picture at 100 percent and mode 1 fits it; mode 2 keeps the zoom as it is. Only
// mode 1 sets the lower zoom limit.
void TPvLkPhotoEditor::applyViewMode()
{
    if (!viewReady())
        return;
    TPvLkImageView* view = m_form->PhotoView;
    if (m_viewMode == 0) {
        view->setZoom(100);
    } else if (m_viewMode == 1) {
        if (!m_picture.isNull() && (m_picture.height() >= m_viewHeight || m_picture.width() >= m_viewWidth)) {
            // The limit is a whole number: a fit zoom of 37.6 gives 37. That is why the zoom
            // methods go to the exact fit zoom, not to m_minZoom, when they reach it.
            m_minZoom = int(std::trunc(view->fitZoom()));
            view->fit();
        } else {
            m_minZoom = 100;
            view->setZoom(100);
        }
    }
}

// Caps a proposed zoom at 400. At or below a limit under 100 it gives the exact fit zoom: with a
// limit of 37 and a fit of 37.6, a proposed 30 becomes 37.6.
double TPvLkPhotoEditor::clampZoom(double proposed)
{
    double zoom = proposed;
    if (zoom > kMaxZoom)
        zoom = kMaxZoom;
    else if (zoom <= m_minZoom)
        zoom = m_minZoom < 100 && viewReady() ? m_form->PhotoView->fitZoom() : m_minZoom;
    return zoom;
}

void TPvLkPhotoEditor::ZoomIn()
{
    if (!viewReady())
        return;
    // Doubling stops at the maximum: 250 becomes 400, not 500.
    m_form->PhotoView->setZoom(std::min<double>(m_form->PhotoView->zoom() * 2, kMaxZoom));
    notify();
}

void TPvLkPhotoEditor::ZoomOut()
{
    if (!viewReady())
        return;
    const double half = m_form->PhotoView->zoom() / 2;
    // With a limit of 37, halving 60 gives 30, which is below it, so the whole picture is fitted.
    m_form->PhotoView->setZoom(half <= m_minZoom ? (m_minZoom < 100 ? m_form->PhotoView->fitZoom() : m_minZoom) : half);
    notify();
}

// Zero and negative values set no zoom of their own: they fit the picture when the lower limit is
// under 100 and otherwise leave the zoom alone. The host is notified in each case.
void TPvLkPhotoEditor::SetZoom(std::int32_t percent)
{
    if (!viewReady())
        return;
    TPvLkImageView* view = m_form->PhotoView;
    if (percent > kMaxZoom)
        view->setZoom(kMaxZoom);
    else if (m_minZoom < 100 && percent <= m_minZoom)
        view->fit();
    else if (percent > 0)
        view->setZoom(percent);
    notify();
}

// The common way for edits. A null result is dropped before anything is stored, so a failed edit
// leaves no step in the undo list. The list entry shares the pixels of the former picture and
// copies none.
void TPvLkPhotoEditor::change(const QString& caption, const QImage& picture)
{
    if (m_picture.isNull() || picture.isNull())
        return;
    m_undo.emplace_back(caption, m_picture);
    m_picture = picture;
    showPicture();
}

void TPvLkPhotoEditor::RotateRight()
{
    change(QStringLiteral("Rotate "), pv::imaging::rotateQuarter(m_picture, true));
    // A quarter turn swaps width and height and so changes the fit zoom.
    applyViewMode();
    notify();
}

void TPvLkPhotoEditor::RotateLeft()
{
    change(QStringLiteral("Rotate "), pv::imaging::rotateQuarter(m_picture, false));
    applyViewMode();
    notify();
}

void TPvLkPhotoEditor::GetZoomRange(std::int32_t& minZoom, std::int32_t& maxZoom)
{
    minZoom = m_minZoom;
    maxZoom = kMaxZoom;
}

bool TPvLkPhotoEditor::unchanged() const
{
    // Equal cache keys mean the same shared pixels, so nothing is compared one by one. Undoing the
    // only edit brings the loaded picture itself back, and the result is true again.
    return !m_loadedPicture.isNull() && m_watermark.isNull() && m_picture.cacheKey() == m_loadedPicture.cacheKey();
}

QString TPvLkPhotoEditor::loadedHash()
{
    // A future can be read only once, so its result is stored; valid() is false afterwards. The
    // call waits if the digest is still being made.
    if (m_loadedHash.isEmpty() && m_loadedHashing.valid())
        m_loadedHash = m_loadedHashing.get();
    if (m_loadedHash.isEmpty() && !m_loadedPicture.isNull())
        m_loadedHash = pv::imaging::pixelHash(m_loadedPicture);
    return m_loadedHash;
}

bool TPvLkPhotoEditor::GetModified()
{
    if (unchanged())
        return false;
    // Digests decide once the picture is no longer the loaded one, so turning right and then left
    // counts as unmodified.
    return pv::imaging::pixelHash(composed()) != loadedHash();
}

void TPvLkPhotoEditor::GetPictureHash(QString& hash)
{
    hash = unchanged() ? loadedHash() : pv::imaging::pixelHash(composed());
}

void TPvLkPhotoEditor::SetViewOnly(bool viewOnly)
{
    m_viewOnly = viewOnly;
    if (viewReady())
        m_form->PhotoView->setWheelZoom(!viewOnly);
    m_fullWindow->view()->setWheelZoom(!viewOnly);
}

// More than a query: the mode is worked out from the present zoom and stored. 100 percent is
// tested first, so a picture whose fit zoom is 100 reports mode 0. The small tolerance covers
// rounding in the doubles.
std::uint8_t TPvLkPhotoEditor::IsFitToWindow()
{
    if (!viewReady())
        return m_viewMode;
    const double zoom = m_form->PhotoView->zoom();
    if (std::lround(zoom) == 100)
        m_viewMode = 0;
    else if (std::abs(zoom - m_form->PhotoView->fitZoom()) < 1e-9)
        m_viewMode = 1;
    else
        m_viewMode = 2;
    return m_viewMode;
}

// Modes above 2 are ignored and change nothing.
void TPvLkPhotoEditor::SetFitToWindow(std::uint8_t mode)
{
    if (mode > 2)
        return;
    m_viewMode = mode;
    applyViewMode();
    notify();
}

void TPvLkPhotoEditor::GetOnFullWindowNavigate(TPvLkFullWindowNavigate& handler)
{
    handler = m_fullWindow->OnNavigate;
}

void TPvLkPhotoEditor::SetOnFullWindowNavigate(const TPvLkFullWindowNavigate& handler)
{
    m_fullWindow->OnNavigate = handler;
}

// With a title the user is asked for the path; without one the file is named by the picture's
// digest. savedFileName stays empty on cancel and on failure, and m_failedSavePath is filled only
// after a failure, which tells the two apart.
void TPvLkPhotoEditor::SaveToFile(const QString& folder, const QString& initialName, const QString& title,
                                  QString& savedFileName)
{
    savedFileName.clear();
    m_failedSavePath.clear();
    const QImage picture = composed();
    if (picture.isNull())
        return;
    const QString ext = extensionFor(m_info.FileType);
    QString path;
    if (!title.isEmpty()) {
        path = askSavePath(m_form, folder, initialName, title, picture, m_info.FileType);
        if (path.isEmpty())
            return;
    } else {
        QString hash;
        GetPictureHash(hash);
        path = QDir(folder).filePath(hash + ext);
        // The picture as loaded: its own bytes, not encoded again.
        if (unchanged() && !m_loadedBytes.isEmpty()) {
            // QSaveFile puts the new file in place only on commit, so a failed write leaves an
            // existing file whole. The code then goes on to encode the picture.
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly) && file.write(m_loadedBytes) == m_loadedBytes.size() && file.commit()) {
                savedFileName = path;
                return;
            }
        }
    }
    // A format we cannot write goes out as JPEG under its own extension's place.
    if (!pv::writePictureAs(picture, path)) {
        // Kept because a failure is reported with the path first wanted, not with the JPEG one
        // tried second.
        const QString wanted = path;
        // Only the last extension is replaced: "a.b.gif" becomes "a.b.jpg".
        path = QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".jpg");
        if (!pv::writePictureAs(picture, path)) {
            m_failedSavePath = wanted;
            return;
        }
    }
    savedFileName = path;
}

void TPvLkPhotoEditor::GrayScale()
{
    // The picture is passed as a shared copy, so work done in place separates it first and the
    // undo entry keeps the old pixels.
    change(QStringLiteral("Gray Scale"), pv::imaging::greyScale(m_picture));
}

void TPvLkPhotoEditor::Negative()
{
    change(QStringLiteral("Negative"), pv::imaging::negative(m_picture));
}

void TPvLkPhotoEditor::Blur()
{
    change(QStringLiteral("Blur"), pv::imaging::blur(m_picture, 1.0));
}

void TPvLkPhotoEditor::AddBorder(std::uint32_t colour, std::int32_t width)
{
    if (width < 0 || m_picture.isNull())
        return;
    // Red is in the lowest byte of the colour, so 0x0000FF is red and 0xFF0000 is blue.
    const QRgb rgb = qRgb(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    // The width counts for each side, and a light line of one pixel is added around it: 100 x 80
    // with a width of 5 becomes 110 x 90 and then 112 x 92.
    QImage out = pv::imaging::canvasResize(m_picture, m_picture.width() + 2 * width, m_picture.height() + 2 * width, rgb, 255);
    out = pv::imaging::canvasResize(out, out.width() + 2, out.height() + 2, 0xFFD5D5D5, 255);
    change(QStringLiteral("Border"), out);
}

void TPvLkPhotoEditor::AddShadow()
{
    // The canvas grows by 2 * 4 + 15 = 23 in each dimension, so 100 x 80 becomes 123 x 103.
    change(QStringLiteral("Shadow"), pv::imaging::softShadow(m_picture, 3.0, 3, 4, 0xFF000000, 100));
}

void TPvLkPhotoEditor::AutoSharpen()
{
    change(QStringLiteral("Sharpen"), pv::imaging::sharpen(m_picture, 68, 0.035));
}

void TPvLkPhotoEditor::Clear()
{
    stopMovie();
    // The digest stays for GetModified; the loaded pixels and bytes go.
    loadedHash();
    // The digest has to be settled before this, as loadedHash may need these pixels. From here on
    // unchanged() is false.
    m_loadedPicture = QImage();
    m_loadedBytes.clear();
    m_picture = QImage();
    m_watermark = QImage();
    m_selection = QRect();
    m_undo.clear();
    if (viewReady())
        m_form->PhotoView->clear();
    m_fullWindow->view()->clear();
}

void TPvLkPhotoEditor::RemoveRedEyes()
{
    // A selection that misses the picture does nothing and leaves no undo step.
    if ((m_selection & m_picture.rect()).isEmpty())
        return;
    change(QStringLiteral("Red-Eye Removal"), pv::imaging::removeRedEyes(m_picture, m_selection));
}

void TPvLkPhotoEditor::Undo()
{
    if (m_undo.empty())
        return;
    // The entry is taken out before pop_back destroys it.
    auto [caption, previous] = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.emplace_back(caption, m_picture);
    m_picture = previous;
    showPicture();
    // The step undone may have changed the size, as a turn or a border does, so the zoom is set
    // anew.
    applyViewMode();
}

void TPvLkPhotoEditor::FlipVertical()
{
    // The first argument mirrors left to right, the second top to bottom. The size stays, so the
    // view mode needs no renewal.
    change(QStringLiteral("Flip"), m_picture.mirrored(false, true));
}

void TPvLkPhotoEditor::FlipHorizontal()
{
    change(QStringLiteral("Flip"), m_picture.mirrored(true, false));
}

void TPvLkPhotoEditor::AddWatermark(const QString& text, const QString& fontName, std::int32_t fontSize,
                                    std::int32_t position)
{
    if (m_picture.isNull() || text.isEmpty())
        return;
    QFont font(fontName);
    // A point size must be above 0, so bad values are brought into range.
    font.setPointSize(std::clamp(fontSize, 1, 500));
    // The layer is just as large as the text, with at least one pixel each way so that the image
    // is not null.
    const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, text);
    QImage layer(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
    layer.fill(Qt::white);
    {
        // The block ends the painter before the layer is copied below.
        QPainter p(&layer);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(layer.rect(), Qt::AlignLeft | Qt::AlignTop, text);
    }
    // The space left beside the text: a picture 500 wide and a text 120 wide give dx = 380, or 190
    // when centred. For text larger than the picture it is negative, and the overhang is cut off
    // when drawn.
    const int dx = m_picture.width() - layer.width(), dy = m_picture.height() - layer.height();
    // 0 is top left, 1 top right, 2 the centre, 3 bottom left and 4 bottom right. Other values
    // keep the place used last.
    switch (position) {
    case 0: m_watermarkAt = {0, 0}; break;
    case 1: m_watermarkAt = {dx, 0}; break;
    case 2: m_watermarkAt = {dx / 2, dy / 2}; break;
    case 3: m_watermarkAt = {0, dy}; break;
    case 4: m_watermarkAt = {dx, dy}; break;
    default: break;
    }
    // Replaces an earlier mark. It stays a layer of its own, so later edits of the picture do not
    // alter it.
    m_watermark = layer;
    showPicture();
}
