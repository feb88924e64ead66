/*
 * Declares a symbol grid that is configured through public fields and filled through SetSymbols.
 * Fields that affect the layout belong before that call, since it alone recomputes the rectangles;
 * colours and borders are read at each paint.
 */
#pragma once
// Text symbols in equal framed cells: the cell under the mouse is highlighted and a click reports
// the cell's symbol.
#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

// The first mode wraps at the widget's width, the second after HorzSymbolCount cells.
enum class TPvSymbolHorzType { forWidth, forHorzImageCount };
using TPvSymbolArray = QStringList;
using TPvSymbolRectArray = QList<QRect>;
using TPvSymbolOnClickEvent = std::function<void(const QString& Symbol)>;

class TPvSymbolGridView : public QWidget {
    Q_OBJECT
public:
    explicit TPvSymbolGridView(QWidget* parent = nullptr);

    // Setters only store: the next layout or paint uses the value.
    int CellWidth = 40;
    int CellHeight = 40;
    int CellDistance = 5;
    TPvSymbolHorzType HorzSymbolType = TPvSymbolHorzType::forWidth;
    // Input when wrapping by count, where 0 never ends a row; when wrapping by width, the layout
    // overwrites it with the columns that fitted.
    int HorzSymbolCount = 0;
    bool AutoSize = false;
    int CellBorder = 1;
    int CellBorderDistance = 1;
    QColor CellBorderColor = QColor(0, 0x80, 0);
    int SelectedBorder = 1;
    int SelectorBorderDistance = 1;
    QColor SelectedBorderColor = QColor(0xFF, 0, 0);
    QColor Color = Qt::white;
    TPvSymbolOnClickEvent OnCellClick;
    TPvSymbolOnClickEvent OnCellDblClick;

    void SetSymbols(const TPvSymbolArray& Symbols);
    const TPvSymbolArray& Symbols() const { return m_symbols; }
    const TPvSymbolRectArray& CellRects() const { return m_rects; }
    int HotIndex() const { return m_hotIndex; }
    int RowCount() const { return m_rowCount; }
    int CellAt(const QPoint& p) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void LayoutCells(int n);
    void SetHot(int index);

    TPvSymbolArray m_symbols;
    // Parallel to m_symbols: the same index gives a cell and its text.
    TPvSymbolRectArray m_rects;
    // -1 while the mouse is over no cell.
    int m_hotIndex = -1;
    int m_rowCount = 0;
};
