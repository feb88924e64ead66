/*
 * Lays out equal picture cells, paints them with their frames and tracks the cell under the mouse.
 * Pictures come from a list that is only pointed to, or from streams copied into the grid, and
 * CalcCellRects then fills the rectangles that painting, hit tests and preview placement share.
 * Mouse moves and leaving the widget end in HotChanged, which prepares the hint and the preview
 * and starts a one-shot timer that shows the panel. The setters for cell size, distance and row
 * type only store their value, so they belong before SetImageList or SetImages, which do the
 * layout.
 */
#include "editor/PvImageGridView.h"

#include "core/dmImages.h"

#include <QBuffer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

void PvDrawCellFrame(QPainter& p, const QRect& cell, int distance, int pen, const QColor& colour)
{
    if (pen <= 0)
        return;
    // Adding the width to the left edge gives the exclusive right edge, which QRect::right() would
    // not. A 40 pixel cell at 5 with distance 1 gives 4 and 46, so a pen of 1 paints columns 4 and
    // 45, just outside the cell.
    const int l = cell.left() - distance, t = cell.top() - distance;
    const int r = cell.left() + cell.width() + distance, b = cell.top() + cell.height() + distance;
    p.fillRect(QRect(l, t, r - l, pen), colour);
    p.fillRect(QRect(l, b - pen, r - l, pen), colour);
    p.fillRect(QRect(l, t, pen, b - t), colour);
    p.fillRect(QRect(r - pen, t, pen, b - t), colour);
}

TPvImageGridView::TPvImageGridView(QWidget* parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held and no cell would become hot on
    // plain hovering.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_previewPanel = new QFrame(this);
    m_previewPanel->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(m_previewPanel);
    // The margin leaves a strip of the outer frame visible around the inner one; that strip, in
    // the cell border colour, is the panel's border.
    layout->setContentsMargins(m_cellBorder, m_cellBorder, m_cellBorder, m_cellBorder);
    auto* inner = new QFrame(m_previewPanel);
    inner->setAutoFillBackground(true);
    layout->addWidget(inner);
    auto* innerLayout = new QHBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    m_previewPicture = new QLabel(inner);
    m_previewPicture->setAlignment(Qt::AlignCenter);
    innerLayout->addWidget(m_previewPicture);
    // The panel lies over cells. If it took the mouse, the grid would get a leave event as soon as
    // the preview appeared under the pointer.
    m_previewPanel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_previewPanel->hide();
    SetColor(m_color);
    SetCellBorderColor(m_cellBorderColor);
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(m_previewDelay);
    connect(m_previewTimer, &QTimer::timeout, this, [this] { PreviewTimerTimer(); });
}

TPvImageGridView::~TPvImageGridView() = default;

void TPvImageGridView::SetColor(const QColor& c)
{
    m_color = c;
    if (auto* inner = m_previewPicture ? m_previewPicture->parentWidget() : nullptr) {
        QPalette pal = inner->palette();
        pal.setColor(QPalette::Window, c);
        inner->setPalette(pal);
    }
    update();
}

void TPvImageGridView::SetCellBorderColor(const QColor& c)
{
    m_cellBorderColor = c;
    QPalette pal = m_previewPanel->palette();
    pal.setColor(QPalette::Window, c);
    m_previewPanel->setPalette(pal);
    update();
}

void TPvImageGridView::SetPreviewDelayInterval(int ms)
{
    m_previewDelay = ms;
    // The timer gets at least 0, while the getter still returns the value as given.
    m_previewTimer->setInterval(std::max(0, ms));
}

void TPvImageGridView::SetImageList(const pv::ImageList* list)
{
    m_imageList = list;
    m_ownImages.clear();
    m_infos.clear();
    if (m_addType != TPvImageGridViewAddType::addImageList)
        return;
    const int n = list ? list->count() : 0;
    // The position in the list serves as the id, so clicks report the list index.
    for (int i = 0; i < n; ++i)
        m_infos.append({i, QString(), QString()});
    CalcCellRects(n);
    update();
}

void TPvImageGridView::SetImages(const TPvIGVImagesArray& Images)
{
    if (m_addType != TPvImageGridViewAddType::addStreamArray)
        return;
    // The hot index refers to the old cells and has to go before they are replaced.
    HideSelectionFrame();
    m_hotIndex = -1;
    m_images.clear();
    m_ownImages.clear();
    m_infos.clear();
    CalcCellRects(int(Images.size()));
    for (const auto& rec : Images) {
        // The bytes are copied: the caller's streams need not outlive the grid.
        QByteArray bytes;
        if (rec.Stream) {
            // The caller's stream is left as it was found: its position is restored, and it is
            // closed again only if it was opened here.
            const bool wasOpen = rec.Stream->isOpen();
            if (wasOpen || rec.Stream->open(QIODevice::ReadOnly)) {
                const qint64 pos = rec.Stream->pos();
                rec.Stream->seek(0);
                bytes = rec.Stream->readAll();
                rec.Stream->seek(pos);
                if (!wasOpen)
                    rec.Stream->close();
            }
        }
        m_images.append({rec.Info, bytes});
        m_infos.append(rec.Info);
        // A picture that cannot be read still adds a null image, so that m_ownImages, m_infos and
        // m_rects keep the same indexes; its cell shows only the frame.
        QImage image = QImage::fromData(bytes);
        if (!image.isNull())
            image = image.scaled(m_cellWidth, m_cellHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_ownImages.append(image);
    }
    update();
}

void TPvImageGridView::LoadImageFromID(std::int32_t ImageId, QIODevice* Stream)
{
    if (!Stream)
        return;
    // With duplicate ids the first image wins.
    for (const auto& rec : m_images)
        if (rec.first.Id == ImageId) {
            Stream->write(rec.second);
            return;
        }
}

// Hides the preview panel only; the hot index and the frame painted around the hot cell stay.
void TPvImageGridView::HideSelectionFrame()
{
    m_previewPanel->hide();
}

// Places the cells row by row and counts the rows. With width 100, cells of 40 and distance 5,
// cells start at 5 and 50; a third would start at 95 and end beyond the edge, so a row holds two.
void TPvImageGridView::CalcCellRects(int n)
{
    const int d = m_cellDistance, w = m_cellWidth, h = m_cellHeight;
    m_rects.clear();
    m_rowCount = 0;
    int left = d, top = d, col = 0;
    bool wrapped = false;
    for (int j = 0; j < n; ++j) {
        const QRect cell(left, top, w, h);
        m_rects.append(cell);
        ++col;
        if (m_autoSize)
            resize(width(), top + h + d + 1);
        left += w + d;
        // Here left is already the start of the next cell. The test follows the append, so even a
        // widget narrower than one cell gets one cell per row.
        const bool rowEnds = m_horzImageType == TPvImageGridViewHorzImageType::forWidth ? left + w > width()
                                                                                        : col >= m_horzImageCount;
        if (rowEnds) {
            // In this mode the count is a result of the layout and overwrites what
            // SetHorzImageCount stored.
            if (m_horzImageType == TPvImageGridViewHorzImageType::forWidth)
                m_horzImageCount = col;
            if (m_autoSize)
                resize(d + cell.left() + w + 1, height());
            ++m_rowCount;
            wrapped = true;
            top += h + d;
            left = d;
            col = 0;
        }
    }
    // Cells left after the last full row form one more: with three per row, seven cells give three
    // rows, while six give two and leave col at 0.
    if (col > 0) {
        ++m_rowCount;
        // A single row never wrapped: it holds every cell.
        if (!wrapped && m_horzImageType == TPvImageGridViewHorzImageType::forWidth)
            m_horzImageCount = col;
        if (!wrapped && m_autoSize)
            resize(d + m_rects.last().left() + w + 1, height());
    }
    // The hover arithmetic needs at least one cell per row.
    if (m_horzImageCount < 1)
        m_horzImageCount = 1;
    if (m_autoSize && n == 0)
        resize(2 * d + 1, 2 * d + 1);
}

QImage TPvImageGridView::CellImage(int index) const
{
    if (m_addType == TPvImageGridViewAddType::addImageList)
        return m_imageList ? m_imageList->image(index) : QImage();
    return m_ownImages.value(index);
}

void TPvImageGridView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_color);
    for (int i = 0; i < m_rects.size(); ++i) {
        const QRect& cell = m_rects.at(i);
        PvDrawCellFrame(p, cell, m_cellBorderDistance, m_cellBorder, m_cellBorderColor);
        const QImage image = CellImage(i);
        if (!image.isNull())
            p.drawImage(cell, image);
    }
    // Drawn last, so it covers the ordinary frame where both have the same distance.
    if (m_hotIndex >= 0 && m_hotIndex < m_rects.size())
        PvDrawCellFrame(p, m_rects.at(m_hotIndex), m_selectorBorderDistance, m_selectedBorder, m_selectedBorderColor);
}

int PvCellAt(const QList<QRect>& cells, const QPoint& point)
{
    for (int i = 0; i < cells.size(); ++i)
        if (cells.at(i).contains(point))
            return i;
    return -1;
}

int TPvImageGridView::CellAt(const QPoint& pt) const
{
    return PvCellAt(m_rects, pt);
}

void TPvImageGridView::mouseMoveEvent(QMouseEvent* e)
{
    HotChanged(CellAt(e->position().toPoint()));
    QWidget::mouseMoveEvent(e);
}

void TPvImageGridView::leaveEvent(QEvent* e)
{
    HotChanged(-1);
    QWidget::leaveEvent(e);
}

void TPvImageGridView::HotChanged(int index)
{
    // Moves within one cell stop here; otherwise each would restart the preview delay.
    if (index == m_hotIndex)
        return;
    if (m_hotIndex >= 0) {
        m_previewPanel->hide();
        m_previewTimer->stop();
        QToolTip::hideText();
        // The frame lies outside the cell, so the repainted area reaches 16 pixels beyond it on
        // each side.
        update(m_rects.value(m_hotIndex).adjusted(-16, -16, 16, 16));
        m_hotIndex = -1;
    }
    if (index < 0)
        return;
    m_hotIndex = index;
    const QImage cellImage = CellImage(index);
    m_previewImage = cellImage;
    if (OnPreviewImageRequest) {
        QByteArray bytes;
        {
            // The inner block ends the buffer before the handler may replace the bytes it points
            // to.
            QBuffer stream(&bytes);
            stream.open(QIODevice::WriteOnly);
            cellImage.save(&stream, "PNG");
        }
        OnPreviewImageRequest(m_infos.value(index).Id, bytes);
        // An answer that is no readable picture leaves the cell's own picture as the preview.
        const QImage asked = QImage::fromData(bytes);
        if (!asked.isNull())
            m_previewImage = asked;
    }
    PlacePreview();
    if (m_showPreview)
        m_previewTimer->start();
    auto& info = m_infos[index];
    // The reference changes the stored hint itself, so ImageInfos() shows the replaced text from
    // then on.
    info.HintText.replace(QLatin1Char('|'), QStringLiteral("{PVPIPE}"));
    setToolTip(info.Caption + QLatin1Char(' ') + info.HintText);
    if (isVisible())
        QToolTip::showText(mapToGlobal(m_rects.at(index).bottomLeft()), toolTip(), this);
    update(m_rects.at(index).adjusted(-16, -16, 16, 16));
}

// Needs at least one cell, since the upper bound would otherwise be -1; PlacePreview returns early
// on an empty grid.
QRect TPvImageGridView::CellRectClamped(int index) const
{
    return m_rects.value(std::clamp(index, 0, int(m_rects.size()) - 1));
}

void TPvImageGridView::PlacePreview()
{
    if (m_rects.isEmpty() || m_hotIndex < 0)
        return;
    const int n = std::max(1, m_horzImageCount);
    const int count = int(m_rects.size());
    const int pw = std::max(1, m_previewWidth), ph = std::max(1, m_previewHeight);
    // Integer division finds the first cell of the last row: 12 cells in rows of 5 give 10. The
    // bottom index cannot pass it, however many rows the preview asks for.
    const int lastRowStart = ((count - 1) / n) * n;
    const int rightIndex = std::min({pw - 1, n - 1, count - 1});
    const int bottomIndex = std::min((ph - 1) * n, lastRowStart);
    const QRect first = m_rects.first();
    const int right = CellRectClamped(rightIndex).left() + m_cellWidth;
    const int bottom = CellRectClamped(bottomIndex).top() + m_cellHeight;
    QRect panel;
    // The panel goes to the side away from the hot cell. With five columns and a preview two cells
    // wide, column 3 puts it over columns 0 and 1, and column 1 puts it over columns 3 and 4.
    if (double(m_hotIndex % n) > n / 2.0) {
        panel = QRect(QPoint(first.left(), first.top()), QPoint(right - 1, bottom - 1));
    } else {
        const int left = CellRectClamped(std::max(0, n - pw)).left();
        panel = QRect(left, first.top(), right - first.left(), bottom - first.top());
    }
    // Only over the cells that exist.
    QRect cells;
    for (const QRect& r : m_rects)
        cells |= r;
    panel &= cells;
    const int b = m_cellBorder;
    panel.adjust(-b, -b, 2 * b, 2 * b);
    m_previewPanel->setGeometry(panel);
    m_previewPanel->layout()->setContentsMargins(b, b, b, b);
    const QSize inside = panel.size() - QSize(2 * b, 2 * b);
    QPixmap picture = QPixmap::fromImage(m_previewImage);
    // Only a picture that fills the panel in both directions is fitted to it; a smaller one keeps
    // its size and the label centres it.
    if (!picture.isNull() && picture.width() >= inside.width() && picture.height() >= inside.height())
        picture = picture.scaled(inside, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_previewPicture->setPixmap(picture);
}

void TPvImageGridView::PreviewTimerTimer()
{
    m_previewTimer->stop();
    if (m_hotIndex >= 0 && m_previewPanel->isHidden())
        m_previewPanel->show();
}

void TPvImageGridView::mouseReleaseEvent(QMouseEvent* e)
{
    // The hot cell at release counts, even when the button went down over another one.
    if (e->button() == Qt::LeftButton && OnCellClick && m_hotIndex >= 0)
        OnCellClick(m_infos.value(m_hotIndex).Id);
    QWidget::mouseReleaseEvent(e);
}

void TPvImageGridView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt sends a release before and after the double click, so OnCellClick fires as well for the
    // left button.
    if (OnCellDblClick && m_hotIndex >= 0)
        OnCellDblClick(m_infos.value(m_hotIndex).Id);
    QWidget::mouseDoubleClickEvent(e);
}
