/*
 * Draws one image at a percentage zoom, and turns the wheel and left-button drags into zooming and
 * scrolling. The scroll bars hold the position: a drag sets their values, scrollContentsBy then
 * asks for a repaint, and paintEvent reads the values back. A new image, zoom or widget size goes
 * through updateScrollBars first, so the ranges fit before the next paint.
 */
#include "photo_editor/PvLkImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

TPvLkImageView::TPvLkImageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setBackground(Qt::white);
    viewport()->setCursor(Qt::ArrowCursor);
}

void TPvLkImageView::setBackground(const QColor& colour)
{
    m_background = colour;
    viewport()->update();
}

void TPvLkImageView::setImage(const QImage& image)
{
    m_image = image;
    updateScrollBars();
    viewport()->update();
    emit imageChanged();
}

// An invalid size, as at the start, means the widget's own. Only fitting uses this; scroll ranges
// and painting go by the real viewport.
QSize TPvLkImageView::area() const
{
    return m_viewportSize.isValid() ? m_viewportSize : size();
}

void TPvLkImageView::setViewportSize(QSize size)
{
    m_viewportSize = size;
    updateScrollBars();
}

double TPvLkImageView::fitZoom() const
{
    if (m_image.isNull())
        return 100;
    const QSize a = area();
    // The tighter side decides: 4000 x 3000 in an 800 x 800 area gives min(20, 26.7), so 20
    // percent.
    return std::min(100.0 * a.width() / m_image.width(), 100.0 * a.height() / m_image.height());
}

void TPvLkImageView::fitWidth()
{
    if (!m_image.isNull())
        setZoom(100.0 * area().width() / m_image.width());
}

void TPvLkImageView::fitHeight()
{
    if (!m_image.isNull())
        setZoom(100.0 * area().height() / m_image.height());
}

void TPvLkImageView::setZoom(double percent)
{
    // The negated test also refuses NaN, which a plain percent <= 0 would let through.
    if (!(percent > 0))
        return;
    m_zoom = percent;
    updateScrollBars();
    viewport()->update();
    emit viewChanged();
}

void TPvLkImageView::updateScrollBars()
{
    const QSize shown(int(std::lround(m_image.width() * m_zoom / 100)), int(std::lround(m_image.height() * m_zoom / 100)));
    const QSize a = viewport()->size();
    // 1000 pixels at 150 percent in a 600 wide viewport scroll from 0 to 900; an image that fits
    // gets an empty range.
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - a.width()));
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - a.height()));
    horizontalScrollBar()->setPageStep(a.width());
    verticalScrollBar()->setPageStep(a.height());
}

void TPvLkImageView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), m_background);
    if (m_image.isNull())
        return;
    const double scale = m_zoom / 100;
    const QSizeF shown(m_image.width() * scale, m_image.height() * scale);
    const QSize a = viewport()->size();
    // An axis with room to spare is centred, so 200 in 500 starts at 150; otherwise the scroll
    // value shifts it.
    const double x = shown.width() < a.width() ? (a.width() - shown.width()) / 2 : -horizontalScrollBar()->value();
    const double y = shown.height() < a.height() ? (a.height() - shown.height()) / 2 : -verticalScrollBar()->value();
    p.setRenderHint(QPainter::SmoothPixmapTransform, m_filter != 9 && m_filter != 10);
    p.drawImage(QRectF(QPointF(x, y), shown), m_image);
}

void TPvLkImageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TPvLkImageView::wheelEvent(QWheelEvent* event)
{
    if (!m_wheelZoom || m_image.isNull()) {
        event->accept();
        return;
    }
    // Wheel up zooms out, down zooms in.
    const double proposed = event->angleDelta().y() > 0 ? m_zoom / 2 : m_zoom * 2;
    // Through setZoom, viewChanged goes out before wheelZoomed.
    setZoom(zoomFilter ? zoomFilter(proposed) : proposed);
    emit wheelZoomed();
    event->accept();
}

void TPvLkImageView::mousePressEvent(QMouseEvent* event)
{
    m_pressAt = event->position().toPoint();
    m_scrollAtPress = {horizontalScrollBar()->value(), verticalScrollBar()->value()};
    m_dragged = false;
    QAbstractScrollArea::mousePressEvent(event);
    emit mousePressed(event->button());
}

void TPvLkImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        const QPoint d = event->position().toPoint() - m_pressAt;
        // The flag stays set after straying more than 2 pixels, so coming back to the start is no
        // click.
        m_dragged = m_dragged || d.manhattanLength() > 2;
        // Counting from the press, not the last move, keeps the picture under the pointer after a
        // bar has hit its end.
        horizontalScrollBar()->setValue(m_scrollAtPress.x() - d.x());
        verticalScrollBar()->setValue(m_scrollAtPress.y() - d.y());
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TPvLkImageView::mouseReleaseEvent(QMouseEvent* event)
{
    QAbstractScrollArea::mouseReleaseEvent(event);
    emit mouseReleased(event->button());
    if (!m_dragged && event->button() == Qt::LeftButton)
        emit clicked();
}

void TPvLkImageView::scrollContentsBy(int, int)
{
    viewport()->update();
    emit viewChanged();
}
