#pragma once
// A picture shown at a zoom inside a scrolling viewport, dragged to scroll; the view of the editor,
// the full window and the preview.
#include <QAbstractScrollArea>
#include <QImage>
#include <functional>

class TPvLkImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TPvLkImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    void clear() { setImage(QImage()); }
    // Percent; 100 is actual size.
    double zoom() const { return m_zoom; }
    void setZoom(double percent);
    // The largest zoom that shows the whole picture in the viewport; 100 without a picture.
    double fitZoom() const;
    void fit() { setZoom(fitZoom()); }
    void fitWidth();
    void fitHeight();
    // Sizes the zoom is measured against; the widget's own size when not set.
    void setViewportSize(QSize size);

    void setWheelZoom(bool on) { m_wheelZoom = on; }
    bool wheelZoom() const { return m_wheelZoom; }
    // Filter index 0..13 (Bell .. Triangle); only Nearest and None draw without smoothing.
    void setDisplayFilter(int index) { m_filter = index; viewport()->update(); }
    int displayFilter() const { return m_filter; }
    void setBackground(const QColor& colour);
    // The zoom the wheel proposes passes through this before it applies.
    std::function<double(double proposed)> zoomFilter;

signals:
    void imageChanged();
    void viewChanged();
    void clicked();
    void wheelZoomed();
    // A mouse button went down or up over the picture.
    void mousePressed(Qt::MouseButton button);
    void mouseReleased(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();
    QSize area() const;

    QImage m_image;
    double m_zoom = 100;
    bool m_wheelZoom = true;
    int m_filter = 8; // Mitchell
    QSize m_viewportSize;
    QPoint m_pressAt;
    QPoint m_scrollAtPress;
    bool m_dragged = false;
    QColor m_background = Qt::white;
};
