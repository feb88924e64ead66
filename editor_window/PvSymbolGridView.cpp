/*
 * Shows strings in a grid of cells and reports the one clicked. SetSymbols stores the strings and
 * computes the cell rectangles once; painting and hit testing then read those same rectangles.
 * Mouse movement sets the hot index, which the paint highlights and the click handlers use to find
 * the symbol. Resizing the widget or changing a cell size does not move the cells until SetSymbols
 * runs again.
 */
#include "editor_window/PvSymbolGridView.h"

#include "editor/PvImageGridView.h"

#include <QMouseEvent>
#include <QPainter>

TPvSymbolGridView::TPvSymbolGridView(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPvSymbolGridView::SetSymbols(const TPvSymbolArray& Symbols)
{
    m_symbols = Symbols;
    // The old index refers to the previous rectangles and must not outlive them.
    m_hotIndex = -1;
    LayoutCells(int(Symbols.size()));
    update();
}

void TPvSymbolGridView::LayoutCells(int n)
{
    const int d = CellDistance, w = CellWidth, h = CellHeight;
    m_rects.clear();
    m_rowCount = 0;
    int left = d, top = d, col = 0;
    for (int j = 0; j < n; ++j) {
        const QRect cell(left, top, w, h);
        m_rects.append(cell);
        left += w + d;
        ++col;
        // left already points at the next cell. With width 200, cells of 40 and gaps of 5 it
        // reaches 185 after the fourth cell, and 185 + 40 no longer fits, so the row ends at four.
        const bool rowEnds = HorzSymbolType == TPvSymbolHorzType::forWidth ? width() < left + w : col == HorzSymbolCount;
        if (rowEnds) {
            ++m_rowCount;
            HorzSymbolCount = col;
            top += h + d;
            left = d;
            col = 0;
            if (AutoSize)
                resize(d + cell.left() + w + 1, height());
        }
        if (AutoSize)
            resize(width(), cell.top() + h + d + 1);
    }
}

void TPvSymbolGridView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Color);
    p.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i < m_rects.size(); ++i) {
        const QRect& cell = m_rects.at(i);
        PvDrawCellFrame(p, cell, CellBorderDistance, CellBorder, CellBorderColor);
        p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, m_symbols.value(i));
    }
    if (m_hotIndex >= 0 && m_hotIndex < m_rects.size())
        PvDrawCellFrame(p, m_rects.at(m_hotIndex), SelectorBorderDistance, SelectedBorder, SelectedBorderColor);
}

int TPvSymbolGridView::CellAt(const QPoint& pt) const
{
    return PvCellAt(m_rects, pt);
}

void TPvSymbolGridView::SetHot(int index)
{
    if (index == m_hotIndex)
        return;
    // Covers the wider of the two frames plus one pixel, 3 with the defaults, so that no trace of
    // the old highlight remains.
    const int margin = std::max(SelectorBorderDistance, CellBorderDistance) + std::max(SelectedBorder, CellBorder) + 1;
    if (m_hotIndex >= 0)
        update(m_rects.value(m_hotIndex).adjusted(-margin, -margin, margin, margin));
    m_hotIndex = index;
    // at() needs a valid index, so callers pass a result of CellAt or -1.
    if (index >= 0)
        update(m_rects.at(index).adjusted(-margin, -margin, margin, margin));
}

void TPvSymbolGridView::mouseMoveEvent(QMouseEvent* e)
{
    SetHot(CellAt(e->position().toPoint()));
    QWidget::mouseMoveEvent(e);
}

void TPvSymbolGridView::leaveEvent(QEvent* e)
{
    SetHot(-1);
    QWidget::leaveEvent(e);
}

void TPvSymbolGridView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_hotIndex >= 0 && OnCellClick)
        OnCellClick(m_symbols.value(m_hotIndex));
    QWidget::mouseReleaseEvent(e);
}

// Qt also sends a release after the double click, so OnCellClick fires for both releases around
// this event.
void TPvSymbolGridView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (m_hotIndex >= 0 && OnCellDblClick)
        OnCellDblClick(m_symbols.value(m_hotIndex));
    QWidget::mouseDoubleClickEvent(e);
}
