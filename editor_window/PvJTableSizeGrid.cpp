/*
 * Turns mouse movement into a table size. A move maps the pointer to one cell, which becomes the
 * bottom-right corner of a selection anchored at the top left; the header then names that size and
 * the paint frames the cells up to it. Tracking flag, column and row are the state shared by
 * moving, painting and releasing, and a left release counts only while tracking. The owner calls
 * Reset at each opening, because here only the constructor does.
 */
#include "editor_window/PvJTableSizeGrid.h"

#include "platform/ColorsGui.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

TPvJTableSizeGrid::TPvJTableSizeGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TableSizeGrid"));
    setMouseTracking(true);
    m_header = new QLabel(this);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_header->setContentsMargins(4, 2, 4, 2);
    // Measured after the bold font and the margins are set, since both enter the size hint; all
    // cell positions hang on this value.
    m_top = m_header->sizeHint().height() + 2;
    const int width = kColumns * kCellSize + 2;
    m_header->setGeometry(0, 0, width, m_top - 2);
    // One spare pixel on each side of the cells: 10 * 18 + 2 gives a width of 182.
    setFixedSize(width, m_top + kRows * kCellSize + 2);
    Reset();
}

void TPvJTableSizeGrid::Reset()
{
    m_tracking = false;
    m_column = m_row = 0;
    m_header->setText(QStringLiteral("Insert Table"));
    update();
}

QString TPvJTableSizeGrid::Caption() const
{
    return m_header->text();
}

QString TPvJTableSizeGrid::SizeCaption(int column, int row)
{
    return QStringLiteral("%1 x %2 Table").arg(column + 1).arg(row + 1);
}

QRect TPvJTableSizeGrid::CellRect(int column, int row) const
{
    return {1 + column * kCellSize, m_top + row * kCellSize, kCellSize, kCellSize};
}

QPoint TPvJTableSizeGrid::CellCenter(int column, int row) const
{
    return CellRect(column, row).center();
}

void TPvJTableSizeGrid::TrackTo(const QPoint& pos)
{
    const int x = pos.x() - 1;
    const int y = pos.y() - m_top;
    // Tested before dividing, because integer division rounds towards zero and -5 / 18 would pick
    // the first column.
    if (x < 0 || y < 0) {
        // Left the grid: stop tracking and repaint once.
        if (m_tracking) {
            m_tracking = false;
            update();
        }
        return;
    }
    // Past the right or bottom edge the last cell stays selected: a pointer at x 181 gives 180 /
    // 18 = 10, held to 9.
    const int column = std::min(x / kCellSize, kColumns - 1);
    const int row = std::min(y / kCellSize, kRows - 1);
    if (m_tracking && column == m_column && row == m_row)
        return;
    m_tracking = true;
    m_column = column;
    m_row = row;
    m_header->setText(SizeCaption(column, row));
    update();
}

void TPvJTableSizeGrid::mouseMoveEvent(QMouseEvent* event)
{
    TrackTo(event->position().toPoint());
}

void TPvJTableSizeGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_tracking)
        return;
    // Rows go first here, columns first in the caption: column 2 and row 1 show "3 x 2 Table" and
    // call OnInsert(2, 3).
    if (OnInsert)
        OnInsert(m_row + 1, m_column + 1);
}

void TPvJTableSizeGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor window = palette().color(QPalette::Base);
    const QColor outer = pv::toQColor(1067247), inner = pv::toQColor(9757439), plain = pv::toQColor(6579300);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const QRect cell = CellRect(column, row);
            p.fillRect(cell, window);
            p.setBrush(Qt::NoBrush);
            if (m_tracking && column <= m_column && row <= m_row) {
                p.setPen(outer);
                p.drawRect(cell.adjusted(1, 1, -2, -2));
                p.setPen(inner);
                p.drawRect(cell.adjusted(2, 2, -3, -3));
            } else {
                p.setPen(plain);
                p.drawRect(cell.adjusted(2, 2, -3, -3));
            }
        }
}
