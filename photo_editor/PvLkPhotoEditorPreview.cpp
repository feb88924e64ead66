/*
 * Fits a single picture into a host widget. ShowInWindow must come first: it creates the form as a
 * child of the host and takes over the host's size; before that, the preview calls return without
 * effect. File and stream input both end in show, which chooses the fit from the box size that
 * applyHostSize stored.
 */
#include "photo_editor/PvLkPhotoEditorPreview.h"

#include "photo_editor/PvLkGraphics.h"
#include "photo_editor/PvLkHostWatcher.h"
#include "photo_editor/PvLkImageView.h"

#include <QEvent>
#include <QFile>
#include <QVBoxLayout>

TfrmPhotoPreview::TfrmPhotoPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPhotoPreview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ImageEnView = new TPvLkImageView(this);
    ImageEnView->setObjectName(QStringLiteral("ImageEnView"));
    layout->addWidget(ImageEnView);
    // The box fields are read when a signal fires, so applyHostSize sets them before it touches
    // the view.
    const auto back = [this] { setGeometry(0, 0, BoxWidth, BoxHeight); };
    connect(ImageEnView, &TPvLkImageView::imageChanged, this, back);
    connect(ImageEnView, &TPvLkImageView::viewChanged, this, back);
}

// The host, as parent, may already have deleted the form; the QPointer is then null and delete
// does nothing.
TPvLkPhotoEditorPreviewClass::~TPvLkPhotoEditorPreviewClass()
{
    delete m_watcher.data();
    delete m_form.data();
}

void TPvLkPhotoEditorPreviewClass::ShowInWindow(QWidget* host)
{
    if (m_shown || !host)
        return;
    m_host = host;
    m_form = new TfrmPhotoPreview(host);
    QObject::connect(m_form->ImageEnView, &TPvLkImageView::clicked, host, [this] {
        if (m_host)
            m_host->setFocus();
    });
    m_watcher = new TPvLkHostWatcher(
        host, [this] { if (m_host) applyHostSize(m_host->height(), m_host->width()); },
        [this] {
            if (m_form) {
                m_form->raise();
                m_form->ImageEnView->setFocus();
            }
        });
    m_form->show();
    m_shown = true;
    applyHostSize(host->height(), host->width());
}

void TPvLkPhotoEditorPreviewClass::applyHostSize(int height, int width)
{
    m_boxHeight = height;
    m_boxWidth = width;
    if (!m_form)
        return;
    m_form->BoxHeight = height;
    m_form->BoxWidth = width;
    m_form->setGeometry(0, 0, width, height);
    m_form->ImageEnView->setViewportSize(QSize(width, height));
}

// Callers check m_form first. Cross-multiplying compares proportions without division, in 64 bits
// against overflow: in a box 400 wide and 300 high, a 600 x 800 picture gives 180000 < 320000 and
// fits its height. Equal proportions fit the width.
void TPvLkPhotoEditorPreviewClass::show(const QImage& picture)
{
    TPvLkImageView* view = m_form->ImageEnView;
    view->setImage(picture);
    view->setWheelZoom(false);
    if (picture.isNull())
        return;
    // A picture relatively taller than the box fits its height, any other its width.
    if (qint64(picture.width()) * m_boxHeight < qint64(picture.height()) * m_boxWidth)
        view->fitHeight();
    else
        view->fitWidth();
}

void TPvLkPhotoEditorPreviewClass::PreviewFile(const QString& fileName)
{
    if (!m_shown || !m_form)
        return;
    QFile file(fileName);
    // A file that cannot be opened yields a null image, which replaces the previous picture.
    show(file.open(QIODevice::ReadOnly) ? pv::readPictureOf(&file) : QImage());
}

void TPvLkPhotoEditorPreviewClass::PreviewStream(QIODevice* stream)
{
    if (!m_shown || !m_form)
        return;
    show(pv::readPictureOf(stream));
}

void TPvLkPhotoEditorPreviewClass::Clear()
{
    if (m_shown && m_form)
        m_form->ImageEnView->clear();
}
