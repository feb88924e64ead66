#include "editor/PvQjTableLimits.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>

namespace {

class TTableWalk {
public:
    explicit TTableWalk(const pv::TPvInputLimits& limits) : m_limits(limits) {}

    // The paragraphs of [it, end) outside tables, walking the tables there, each at depth + 1.
    std::int64_t Contents(QTextFrame::iterator it, const QTextFrame::iterator& end, int depth, std::int64_t weight)
    {
        std::int64_t blocks = 0;
        for (; it != end && !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(child))
                    Table(table, depth + 1, weight);
                else
                    blocks += Contents(child->begin(), child->end(), depth, weight);
            } else if (it.currentBlock().isValid()) {
                ++blocks;
            }
        }
        return blocks;
    }

private:
    // Past the limit, any weight refuses alike: saturating keeps deep products in range.
    std::int64_t Times(std::int64_t a, std::int64_t b) const
    {
        const std::int64_t cap = m_limits.TableCells + 1;
        return a > 0 && b > cap / a ? cap : std::min(cap, a * b);
    }

    void Add(std::int64_t cells)
    {
        m_cells = std::min(m_cells + cells, m_limits.TableCells + 1);
        if (m_cells > m_limits.TableCells)
            pv::RefuseInput(QStringLiteral("The number of the document's table cells"), QStringLiteral("Table Cells"),
                            m_limits.TableCells);
    }

    void Table(QTextTable* table, int depth, std::int64_t weight)
    {
        if (depth > m_limits.TableDepth)
            pv::RefuseInput(QStringLiteral("The nesting of the document's tables"), QStringLiteral("Table Depth"),
                            m_limits.TableDepth);
        const int rows = table->rows(), columns = table->columns();
        Add(Times(weight, Times(rows, columns)));
        // Each level of nesting doubles the layout's work on what lies inside.
        const std::int64_t inner = Times(weight, 2);
        // Frames in cells of one row; those in cells spanning rows are walked with their cell below.
        for (QTextFrame* child : table->childFrames()) {
            const QTextTableCell cell = table->cellAt(child->firstPosition());
            if (std::clamp(cell.rowSpan(), 1, rows - cell.row()) > 1)
                continue;
            if (auto* nested = qobject_cast<QTextTable*>(child))
                Table(nested, depth + 1, inner);
            else
                Contents(child->begin(), child->end(), depth, inner);
        }
        // Cells spanning rows, found by comparing grid slots (cheap) rather than asking each cell its place.
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (!(table->cellAt(r + 1, c) == cell) || (r > 0 && table->cellAt(r - 1, c) == cell) ||
                    (c > 0 && table->cellAt(r, c - 1) == cell))
                    continue;
                const int span = std::clamp(cell.rowSpan(), 1, rows - r);
                const std::int64_t blocks = Contents(cell.begin(), cell.end(), depth, Times(inner, span));
                Add(Times(weight, Times(span - 1, blocks)));
            }
    }

    const pv::TPvInputLimits& m_limits;
    std::int64_t m_cells = 0;
};

} // namespace

void PvQjCheckTables(const QTextDocument& doc, const pv::TPvInputLimits& limits)
{
    QTextFrame* root = doc.rootFrame();
    TTableWalk(limits).Contents(root->begin(), root->end(), 0, 1);
}
