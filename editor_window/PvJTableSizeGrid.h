#pragma once
// The size grid of the "Table" drop-down: 10 columns by 8 rows of 18-pixel cells under a header. The
// mouse picks the size; a click while tracking reports rows and columns.
#include <QWidget>
#include <functional>

class QLabel;

class TPvJTableSizeGrid : public QWidget {
public:
    static constexpr int kColumns = 10;
    static constexpr int kRows = 8;
    static constexpr int kCellSize = 18;

    explicit TPvJTableSizeGrid(QWidget* parent = nullptr);

    // When the drop-down opens: not tracking, header "Insert Table".
    void Reset();
    bool Tracking() const { return m_tracking; }
    int SelectedColumn() const { return m_column; }
    int SelectedRow() const { return m_row; }
    QString Caption() const;
    // The centre of a cell in the grid's own coordinates.
    QPoint CellCenter(int column, int row) const;
    // The header's text for a selection ("%d x %d Table" with columns and rows).
    static QString SizeCaption(int column, int row);

    std::function<void(int rows, int columns)> OnInsert;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect CellRect(int column, int row) const;
    void TrackTo(const QPoint& pos);

    QLabel* m_header = nullptr;
    int m_top = 0;
    int m_column = 0;
    int m_row = 0;
    bool m_tracking = false;
};
