/*
 * A plain-text editor with a strip of line numbers at its left, drawn by a child widget that hands
 * its painting back to the view. The strip lies in the viewport's left margin, so its width, the
 * margin and the child's geometry all come from GutterWidth and must agree. Scrolling and
 * repainting of the text drive the strip through updateRequest, while a change in the number of
 * blocks sets the margin anew.
 */
#include "companion/PvLkHTMLEditor/PvLkHTMLSourceView.h"

#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "editor/PvQjSpelling.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QTextBlock>

// Holds no state of its own: width and painting are asked of the view, which owns it as its
// parent.
class TPvLkHTMLSourceView::Gutter final : public QWidget {
public:
    explicit Gutter(TPvLkHTMLSourceView* view) : QWidget(view), m_view(view) {}
    QSize sizeHint() const override { return {m_view->GutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { m_view->PaintGutter(event); }

private:
    TPvLkHTMLSourceView* m_view;
};

TPvLkHTMLSourceView::TPvLkHTMLSourceView(QWidget* parent) : QPlainTextEdit(parent), m_gutter(new Gutter(this))
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateMargins(); });
    // A vertical scroll arrives as a nonzero dy, and the strip moves its pixels by the same
    // amount; otherwise just the rows that changed in the text are repainted.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            m_gutter->scroll(0, dy);
        else
            m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    });
    // The signals above have not fired yet, so the first margin is set by hand.
    UpdateMargins();
}

int TPvLkHTMLSourceView::GutterWidth() const
{
    if (!m_gutterVisible)
        return 0;
    // Counts decimal digits by repeated division: 1234 lines give 4. At least three digits are
    // reserved, so the text does not shift sideways as a short file grows from 9 to 10 or from 99
    // to 100 lines.
    int digits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(digits, 3);
}

void TPvLkHTMLSourceView::ApplyOptions(const TPvQjSourceEditorOptionRec& o)
{
    QFont f = font();
    // An empty name or a size of zero or less leaves that part of the current font as it is.
    if (!o.Font.FontName.isEmpty())
        f.setFamily(o.Font.FontName);
    if (o.Font.Size > 0)
        f.setPointSize(o.Font.Size);
    // Bit 0 of Style is bold and bit 1 italic, so 3 sets both.
    f.setBold(o.Font.Style & 1);
    f.setItalic(o.Font.Style & 2);
    setFont(f);
    QPalette p = palette();
    const std::uint32_t c = o.Font.Color;
    // Red sits in the low byte: 0x0000FF is pure red and 0xFF0000 pure blue.
    p.setColor(QPalette::Text, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    setPalette(p);
    m_gutterVisible = o.Gutter.Visible;
    m_gutter->setVisible(m_gutterVisible);
    setLineWrapMode(o.WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Must follow the change of m_gutterVisible, since a hidden gutter has width 0 and gives its
    // margin back to the text.
    UpdateMargins();
}

void TPvLkHTMLSourceView::UpdateMargins()
{
    setViewportMargins(GutterWidth(), 0, 0, 0);
}

void TPvLkHTMLSourceView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    // Viewport margins reserve the space but place nothing in it, so the strip is fitted there on
    // each resize.
    m_gutter->setGeometry(QRect(r.left(), r.top(), GutterWidth(), r.height()));
}

void TPvLkHTMLSourceView::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    // Misspelt words, when the source is checked, are underlined over the text.
    // The marks may come from the program's copy of the speller: found by name.
    QObject* marks = TPvQjSpellMarks::Find(document());
    if (!marks)
        return;
    QPainter painter(viewport());
    // The walk starts at the block under the top of the exposed area, and the clip keeps the
    // underlines within it.
    painter.setClipRect(event->rect());
    const QPointF offset = contentOffset();
    PvQjPaintSpellMarks(painter, marks, cursorForPosition(event->rect().topLeft()).block(), event->rect(),
                        [&](const QTextBlock& block) {
                            return blockBoundingGeometry(block).translated(offset).topLeft() + block.layout()->position();
                        });
}

void TPvLkHTMLSourceView::contextMenuEvent(QContextMenuEvent* event)
{
    // A right-click outside the selection moves the caret there, so the menu's commands and spelling
    // items act on the clicked word.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QTextCursor current = textCursor();
        const int at = cursorForPosition(event->pos()).position();
        // Both ends of the selection count as inside. With 5 to 9 selected, a click at 9 keeps the
        // selection and one at 10 drops it and moves the caret.
        if (!current.hasSelection() || at < current.selectionStart() || at > current.selectionEnd()) {
            QTextCursor moved = current;
            moved.setPosition(at);
            setTextCursor(moved);
        }
    }
    if (onPopupMenu && onPopupMenu()) {
        event->accept();
        return;
    }
    QPlainTextEdit::contextMenuEvent(event);
}

void TPvLkHTMLSourceView::PaintGutter(QPaintEvent* event)
{
    QPainter painter(m_gutter);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    // This is a viewport coordinate, and it fits the gutter because the viewport has no top
    // margin. It can be negative when the first visible block is partly scrolled off.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        // Blocks above the exposed area are passed over without drawing, but their height still
        // counts towards the next top. Block numbers start at 0, hence the 1 added for display.
        if (block.isVisible() && top + height >= event->rect().top())
            painter.drawText(0, top, m_gutter->width() - 4, fontMetrics().height(), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        block = block.next();
        top += height;
    }
}
