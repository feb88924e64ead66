/*
 * Shows each row of an item model as a card in a list view, without a widget per card. layoutCard
 * works out a card's geometry from its index and rectangle; the delegate uses it to size and
 * paint, and the hit tests, rectangle queries and tooltips use it again, so what is drawn and what
 * is clicked agree. No card layout is stored: a setter changes a parameter, and the next
 * layoutCard call sees it. Only button captions, their widths and decoded pictures are cached. A
 * button click takes two steps, a press that remembers button and row and a release that must
 * match both.
 */
#include "platform/widgets/CardView.h"

#include <QApplication>
#include <algorithm>
#include <QDateTime>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>

namespace pv {

namespace {
constexpr int kCardLineGap = 3;
constexpr int kCardButtonHeight = 20;
constexpr int kCardButtonGap = 4;
constexpr int kCardSpacing = 6;
} // namespace

// The geometry of one card, in the coordinates of the rectangle given to layoutCard: viewport
// coordinates for painting and hit tests, an origin of 0,0 when only the height is wanted.
struct CardView::Layout {
    struct Line {
        // Index into m_rows, not a model row. Button rows and skipped rows get no Line, so the
        // position in lines can differ from it.
        int row = -1;
        QRect caption;
        QRect value;
        QString text;
    };
    QList<Line> lines;
    QList<QPair<CardButton, QRect>> buttons;
    QString buttonText;
    QRect buttonTextRect;
    QRect picture;
    int height = 0;
};

// Draws the cards from the view's own settings, which it reaches as a friend. The view is its
// parent, so m_view stays valid for the delegate's whole life.
class CardDelegate : public QStyledItemDelegate {
public:
    explicit CardDelegate(CardView* view) : QStyledItemDelegate(view), m_view(view) {}

    // The height depends on the width alone, through wrapped memos, so a rectangle of zero height
    // is enough to measure with.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int width = m_view->cardWidthFor(m_view->viewport()->width());
        return {width, m_view->layoutCard(index, QRect(0, 0, width, 0)).height};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // a list stretches its items across the view: the card keeps its own width
        const QRect area = m_view->cardArea(option.rect);
        const CardView::Layout layout = m_view->layoutCard(index, area);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        painter->save();
        // An outline one pixel wide is drawn on the right and bottom edges of the rectangle plus
        // one, so the card shrinks by a pixel to stay inside its area.
        const QRect card = area.adjusted(0, 0, -1, -1);
        painter->setPen(selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid));
        // The selection fill is an opaque mix of 78% base and 22% highlight per channel: a base of
        // 1.0 and a highlight of 0 give 0.78.
        QColor fill = pal.color(QPalette::Base);
        if (selected && m_view->m_selectionFill) {
            const QColor h = pal.color(QPalette::Highlight);
            const qreal a = 0.22;
            fill = QColor::fromRgbF(fill.redF() * (1 - a) + h.redF() * a, fill.greenF() * (1 - a) + h.greenF() * a,
                                    fill.blueF() * (1 - a) + h.blueF() * a);
        }
        painter->setBrush(fill);
        painter->drawRoundedRect(card, 3, 3);
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(card.adjusted(1, 1, -1, -1), 3, 3);
        }
        const QList<CardRow>& rows = m_view->m_rows;
        QFont plain = option.font;
        QFont bold = plain;
        bold.setBold(true);
        for (const CardView::Layout::Line& line : layout.lines) {
            const CardRow& row = rows.at(line.row);
            if (!row.caption.isEmpty()) {
                painter->setFont(plain);
                painter->setPen(pal.color(QPalette::PlaceholderText));
                painter->drawText(line.caption, Qt::AlignLeft | Qt::AlignTop, row.caption);
            }
            if (selected && row.selectionStyle) {
                // The box grows one pixel up and down. With 3 pixels between lines, two
                // highlighted neighbours still keep one pixel of background between them.
                painter->fillRect(line.value.adjusted(-2, -1, 2, 1), pal.color(QPalette::Highlight));
                painter->setPen(pal.color(QPalette::HighlightedText));
            } else {
                painter->setPen(row.kind == CardRow::Category ? pal.color(QPalette::Link) : pal.color(QPalette::Text));
            }
            if (row.kind == CardRow::Picture) {
                const QPixmap picture = m_view->pictureOf(index, row);
                if (!picture.isNull())
                    painter->drawPixmap(line.value, picture);
                continue;
            }
            QFont font = row.kind == CardRow::Category ? bold : plain;
            // An empty value or one equal to inertText is not underlined. A row with only its link
            // flag set takes the link colour below, without the underline.
            const bool link = (row.kind == CardRow::Link && !line.text.isEmpty() && line.text != row.inertText);
            if (link)
                font.setUnderline(true);
            // On a highlighted box the text keeps HighlightedText, as the link colour might not be
            // readable there.
            if ((link || row.link) && !(selected && row.selectionStyle))
                painter->setPen(pal.color(QPalette::Link));
            painter->setFont(font);
            // Only memos of fixed height get an ellipsis on their last line. Other memos wrap
            // inside the height that valueHeight gave them, and the remaining kinds are elided to
            // one line.
            if (row.kind == CardRow::Memo && row.fixedLines && row.maxLines > 0)
                drawElidedLines(painter, line.value, line.text, row.maxLines);
            else if (row.kind == CardRow::Memo)
                painter->drawText(line.value, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, line.text);
            else
                painter->drawText(line.value, row.align | Qt::AlignTop,
                                  QFontMetrics(painter->font()).elidedText(line.text, Qt::ElideRight, line.value.width()));
        }
        if (!layout.picture.isEmpty() && m_view->PictureOf) {
            const QPixmap picture = m_view->PictureOf(index.row());
            if (!picture.isNull()) {
                // The device independent size keeps high-DPI pixmaps in proportion. A 200x100
                // picture in a 50 pixel square becomes 50x25, placed at the top left.
                const QSize size = picture.deviceIndependentSize().toSize().scaled(layout.picture.size(), Qt::KeepAspectRatio);
                painter->drawPixmap(QRect(layout.picture.topLeft(), size), picture);
            }
        }
        painter->setFont(plain);
        if (!layout.buttonText.isEmpty()) {
            painter->setPen(pal.color(QPalette::Text));
            painter->drawText(layout.buttonTextRect, Qt::AlignLeft | Qt::AlignVCenter, layout.buttonText);
        }
        for (const auto& [button, rect] : layout.buttons) {
            painter->setPen(pal.color(QPalette::Mid));
            painter->setBrush(pal.color(QPalette::Button));
            painter->drawRoundedRect(rect.adjusted(0, 0, -1, -1), 2, 2);
            painter->setPen(pal.color(QPalette::ButtonText));
            // Three pixels stay free on each side. layoutCard gives an unsqueezed button its text
            // width plus 14, so only squeezed buttons have their captions elided.
            const QStaticText& caption = m_view->buttonCaption(button.text, rect.width() - 6);
            const QSizeF size = caption.size();
            painter->drawStaticText(QPointF(rect.left() + (rect.width() - size.width()) / 2, rect.top() + (rect.height() - size.height()) / 2),
                                    caption);
        }
        painter->restore();
    }

private:
    // Word-wrapped lines up to the limit; the last one ends with an ellipsis when text is left.
    static void drawElidedLines(QPainter* painter, const QRect& rect, const QString& text, int maxLines)
    {
        const QFontMetrics fm(painter->font());
        if (maxLines == 1) {
            // One line needs no layout.
            QString line = text;
            // Elided text is drawn on a single line, so hard breaks become spaces.
            line.replace(QLatin1Char('\n'), QLatin1Char(' '));
            painter->drawText(QPoint(rect.left(), rect.top() + fm.ascent()), fm.elidedText(line, Qt::ElideRight, rect.width()));
            return;
        }
        QString flat = text;
        // QTextLayout breaks lines at the Unicode line separator, not at a newline character. The
        // replacement is one character for one, so text positions stay the same.
        flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(flat, painter->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int y = rect.top();
        for (int n = 0; n < maxLines; ++n) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(rect.width());
            const bool more = line.textStart() + line.textLength() < flat.size();
            if (n == maxLines - 1 && more) {
                // The last allowed line takes everything from its own start to the end of the
                // text, and elidedText cuts that to the width. With maxLines 3 and text that wraps
                // into five lines, lines one and two are drawn as wrapped and the third starts
                // with its own words and runs on into the fourth.
                const QString rest = flat.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
                painter->drawText(QPoint(rect.left(), y + fm.ascent()), fm.elidedText(rest, Qt::ElideRight, rect.width()));
            } else {
                // A line's length includes the separator or the space it was broken at; both are
                // dropped before drawing.
                painter->drawText(QPoint(rect.left(), y + fm.ascent()),
                                  flat.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed());
            }
            y += fm.lineSpacing();
        }
        layout.endLayout();
    }

    CardView* m_view;
};

CardView::CardView(QWidget* parent) : QListView(parent)
{
    m_delegate = new CardDelegate(this);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSpacing(kCardSpacing);
    setMouseTracking(true);
    // Scrolling by whole items would jump a full card at a time, which is coarse for tall cards.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Sizes are worked out a batch at a time, so that a long list shows before all are known.
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setCardLayout(0);
}

CardView::~CardView() = default;

// The new rows apply to the next layoutCard call at once; the delayed layout makes the list ask
// for the card sizes again. Several setters called in a row share one such layout.
void CardView::setRows(const QList<CardRow>& rows)
{
    m_rows = rows;
    scheduleDelayedItemsLayout();
}

void CardView::setCardWidth(int width)
{
    m_cardWidth = qMax(60, width);
    scheduleDelayedItemsLayout();
}

void CardView::setCaptionWidth(int width)
{
    m_captionWidth = qMax(0, width);
    scheduleDelayedItemsLayout();
}

void CardView::setCardIndent(int indent)
{
    m_indent = qMax(0, indent);
    scheduleDelayedItemsLayout();
}

void CardView::setPictureWidth(int width)
{
    m_pictureWidth = qMax(0, width);
    scheduleDelayedItemsLayout();
}

// With uniform sizes the list measures one card and uses its size for all. layoutCard also reads
// the flag, to keep the room of an empty button line, so the two must change together.
void CardView::setUniformCards(bool on)
{
    m_uniform = on;
    setUniformItemSizes(on);
    // One size for all: the whole list lays out in one pass at once.
    setLayoutMode(on ? QListView::SinglePass : QListView::Batched);
    scheduleDelayedItemsLayout();
}

// Measured once per distinct caption, in the view's font. changeEvent empties the cache when that
// font changes.
int CardView::buttonTextWidth(const QString& text) const
{
    auto it = m_buttonWidths.constFind(text);
    if (it == m_buttonWidths.constEnd())
        it = m_buttonWidths.insert(text, fontMetrics().horizontalAdvance(text));
    return *it;
}

// Returns a reference into the cache: use it before the next call, which may clear the cache or
// move its entries.
const QStaticText& CardView::buttonCaption(const QString& text, int width) const
{
    // The width is part of the key because one caption may be elided differently on different
    // cards: "Open" at 54 pixels is kept as "54:Open".
    const QString key = QString::number(width) + QLatin1Char(':') + text;
    auto it = m_buttonCaptions.find(key);
    if (it == m_buttonCaptions.end()) {
        // Squeezed buttons can have many widths, so the cache is emptied once it holds more than
        // 256 entries. It then refills from the captions being painted.
        if (m_buttonCaptions.size() > 256)
            m_buttonCaptions.clear();
        QStaticText caption(fontMetrics().elidedText(text, Qt::ElideRight, width));
        // QStaticText guesses the format by default, and a caption that looks like markup would be
        // drawn as rich text.
        caption.setTextFormat(Qt::PlainText);
        caption.prepare(QTransform(), font());
        it = m_buttonCaptions.insert(key, caption);
    }
    return *it;
}

// Both button caches hold results measured in the old font, so they go before the base class
// reacts to the change.
void CardView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        m_buttonWidths.clear();
        m_buttonCaptions.clear();
    }
    QListView::changeEvent(event);
}

void CardView::setSelectionFill(bool on)
{
    m_selectionFill = on;
    viewport()->update();
}

// A kind outside 0 to 2 falls back to 0. Kind 0 flows left to right and wraps into rows; the other
// two run down a single column. Kind 2 follows the viewport width and so needs no horizontal
// scroll bar.
void CardView::setCardLayout(int kind)
{
    m_layout = kind < 0 || kind > 2 ? 0 : kind;
    setViewMode(QListView::ListMode);
    setResizeMode(QListView::Adjust);
    setFlow(m_layout == 0 ? QListView::LeftToRight : QListView::TopToBottom);
    setWrapping(m_layout == 0);
    setHorizontalScrollBarPolicy(m_layout == 2 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    scheduleDelayedItemsLayout();
}

int CardView::cardWidthFor(int viewportWidth) const
{
    // Leaves the spacing on both sides and one pixel more: a viewport of 400 gives 400 - 12 - 1 =
    // 387. The width never drops below 60.
    if (m_layout == 2)
        return qMax(60, viewportWidth - 2 * kCardSpacing - 1);
    return m_cardWidth;
}

// Reads the value from the row's own column, whichever column the index points at. A row without a
// column gives an empty text, so its card line shows only the caption.
QString CardView::textOf(const QModelIndex& index, const CardRow& row) const
{
    if (!model() || row.column < 0)
        return {};
    const QVariant v = model()->index(index.row(), row.column).data(Qt::DisplayRole);
    // The value's type decides on the locale's short date format, not the kind of the card row.
    if (v.typeId() == QMetaType::QDateTime)
        return QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
    return v.toString();
}

// Must measure in the fonts the delegate paints with, bold for categories, or lines would overlap
// or be cut. The text matters only for memos without fixed lines. With a line spacing of 15 and
// maxLines 3, a text that wraps to 90 pixels is capped at 45, and an empty one still takes one
// line.
int CardView::valueHeight(const CardRow& row, const QString& text, int width) const
{
    QFont f = font();
    if (row.kind == CardRow::Category)
        f.setBold(true);
    const QFontMetrics fm(f);
    if (row.kind == CardRow::Picture)
        return row.pictureSize;
    if (row.kind != CardRow::Memo)
        return fm.height();
    if (row.fixedLines && row.maxLines > 0)
        return row.maxLines * fm.lineSpacing();
    if (text.isEmpty())
        return fm.height();
    int h = fm.boundingRect(QRect(0, 0, width, 100000), Qt::AlignLeft | Qt::TextWordWrap, text).height();
    if (row.maxLines > 0)
        h = qMin(h, row.maxLines * fm.lineSpacing());
    return qMax(h, fm.height());
}

// Stacks the card rows from top to bottom, y being the top of the next one. With an indent of 7, a
// width of 350 leaves 336 for the rows; a 60 pixel picture takes 67 of that, its width plus one
// indent. The height of the rectangle passed in is not used, so sizing and painting get the same
// result.
CardView::Layout CardView::layoutCard(const QModelIndex& index, const QRect& rect) const
{
    Layout out;
    int left = rect.left() + m_indent;
    int inner = rect.width() - 2 * m_indent;
    int y = rect.top() + m_indent;
    if (m_pictureWidth > 0) {
        out.picture = QRect(left, y, m_pictureWidth, m_pictureWidth);
        left += m_pictureWidth + m_indent;
        inner -= m_pictureWidth + m_indent;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        const CardRow& row = m_rows.at(i);
        if (row.kind == CardRow::Buttons) {
            const CardButtonLine line = ButtonsOf ? ButtonsOf(index.row()) : CardButtonLine();
            if (line.text.isEmpty() && line.buttons.isEmpty()) {
                // All cards share one measured height in this mode, so a card without buttons must
                // keep the room of the line.
                if (m_uniform)
                    y += kCardButtonHeight + kCardLineGap;
                continue;
            }
            const QFontMetrics fm(font());
            int x = left;
            if (!line.text.isEmpty()) {
                // The 8 extra pixels separate the text from the first button.
                const int w = fm.horizontalAdvance(line.text) + 8;
                out.buttonText = line.text;
                out.buttonTextRect = QRect(x, y, w, kCardButtonHeight);
                x += w;
            }
            // Buttons that do not fit share the room left; their captions are elided when drawn
            // (the hint keeps the whole).
            QList<int> widths;
            int needed = 0;
            for (const CardButton& b : line.buttons) {
                widths << buttonTextWidth(b.text) + 14;
                needed += widths.last() + kCardButtonGap;
            }
            int room = left + inner - x;
            // Worked example: widths 30, 60 and 80 in a room of 150 need 182 with their gaps. The
            // first share is 150 / 3 - 4 = 46, so 30 stays and 116 is left. The next share is 116
            // / 2 - 4 = 54, which cuts 60 to 54, and the last button gets 54 too.
            if (needed > room && !widths.isEmpty()) {
                // The narrow ones keep their width; the rest share what is left evenly.
                QList<int> order;
                for (int i = 0; i < widths.size(); ++i)
                    order << i;
                // Sorting indexes rather than widths lets the narrow buttons go first and pass on
                // the room they do not use, while the buttons are still placed in their given
                // order.
                std::sort(order.begin(), order.end(), [&widths](int a, int b) { return widths.at(a) < widths.at(b); });
                int rest = int(order.size());
                for (int i : order) {
                    // Each share gives up its own gap first. The floor of 24 pixels holds even
                    // when no room is left.
                    const int share = qMax(24, room / rest - kCardButtonGap);
                    widths[i] = qMin(widths.at(i), share);
                    room -= widths.at(i) + kCardButtonGap;
                    --rest;
                }
            }
            for (int i = 0; i < line.buttons.size(); ++i) {
                out.buttons.append({line.buttons.at(i), QRect(x, y, widths.at(i), kCardButtonHeight)});
                x += widths.at(i) + kCardButtonGap;
            }
            y += kCardButtonHeight + kCardLineGap;
            continue;
        }
        Layout::Line line;
        line.row = i;
        line.text = textOf(index, row);
        const int captionW = row.caption.isEmpty() ? 0 : m_captionWidth;
        // A picture takes its own size whatever the room; other values get what the caption
        // leaves, at least 20 pixels.
        const int valueW = row.kind == CardRow::Picture ? row.pictureSize : qMax(20, inner - captionW);
        const int h = valueHeight(row, line.text, valueW);
        if (captionW > 0)
            line.caption = QRect(left, y, captionW, fontMetrics().height());
        line.value = QRect(left + captionW, y, valueW, h);
        out.lines.append(line);
        y += h + kCardLineGap;
    }
    // Each line added a gap after itself, so the last one comes off again. Two lines of 16 with an
    // indent of 7 end at 7 + 19 + 19 = 45, and the height is 45 + 7 - 3 = 49.
    out.height = y - rect.top() + m_indent - kCardLineGap;
    // With few lines the left picture sets the height, with an indent above and below it.
    if (m_pictureWidth > 0)
        out.height = qMax(out.height, m_pictureWidth + 2 * m_indent);
    return out;
}

// The list may give an item more width than its size hint asked for. Painting and hit testing both
// cut the item rectangle down here, so their layouts match.
QRect CardView::cardArea(const QRect& itemRect) const
{
    QRect r = itemRect;
    r.setWidth(qMin(itemRect.width(), cardWidthFor(viewport()->width())));
    return r;
}

QRect CardView::cardRect(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    return cardArea(visualRect(model()->index(row, modelColumn())));
}

// Lays the card out again and looks the button up by id; with equal ids on one card the first one
// is returned.
QRect CardView::buttonRect(int row, int buttonId) const
{
    const QRect card = cardRect(row);
    if (card.isEmpty())
        return {};
    const Layout layout = layoutCard(model()->index(row, modelColumn()), card);
    for (const auto& [button, rect] : layout.buttons)
        if (button.id == buttonId)
            return rect;
    return {};
}

// The row is filled in even when no button is hit: a point on the body of card 3 returns -1 with
// row 3.
int CardView::buttonAt(const QPoint& point, int* row) const
{
    const QModelIndex index = indexAt(point);
    if (row)
        *row = index.isValid() ? index.row() : -1;
    if (!index.isValid())
        return -1;
    const Layout layout = layoutCard(index, cardArea(visualRect(index)));
    for (const auto& [button, rect] : layout.buttons)
        if (rect.contains(point))
            return button.id;
    return -1;
}

// A pixmap in the cell's decoration wins and is scaled on each call. Otherwise the cell's edit
// value is taken as encoded image bytes, decoded once and kept by those bytes.
QPixmap CardView::pictureOf(const QModelIndex& index, const CardRow& row) const
{
    if (!model() || row.column < 0)
        return {};
    const QModelIndex cell = model()->index(index.row(), row.column);
    const QVariant decoration = cell.data(Qt::DecorationRole);
    if (decoration.canConvert<QPixmap>() && !decoration.value<QPixmap>().isNull())
        return decoration.value<QPixmap>().scaled(row.pictureSize, row.pictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QByteArray bytes = cell.data(Qt::EditRole).toByteArray();
    if (bytes.isEmpty())
        return {};
    const auto known = m_pictures.constFind(bytes);
    if (known != m_pictures.constEnd())
        return known.value();
    QPixmap picture;
    picture.loadFromData(bytes);
    if (!picture.isNull() && (picture.width() != row.pictureSize || picture.height() != row.pictureSize))
        picture = picture.scaled(row.pictureSize, row.pictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The cache is emptied as a whole once it holds more than 2000 pictures.
    if (m_pictures.size() > 2000)
        m_pictures.clear();
    // A picture that could not be decoded is stored as a null pixmap, so it is not tried again on
    // each repaint; the delegate skips null pixmaps.
    m_pictures.insert(bytes, picture);
    return picture;
}

// A one-line value is hit on its text only; a wrapped one on its whole box.
QRect CardView::hitRect(const CardRow& r, const QRect& value, const QString& text) const
{
    if (r.kind == CardRow::Memo)
        return value;
    QFont f = font();
    f.setBold(r.kind == CardRow::Category);
    QRect hit = value;
    // Long text is elided to the box when drawn, so the hit width stops there too. Empty text
    // gives a width of 0, which no point hits.
    const int w = qMin(QFontMetrics(f).horizontalAdvance(text), hit.width());
    if (r.align & Qt::AlignRight)
        hit.setLeft(hit.right() - w + 1);
    else
        hit.setWidth(w);
    return hit;
}

// Button rows are not among the layout's lines, so a point on them gives -1 here; buttonAt covers
// them. As there, row is filled in whenever a card is under the point.
int CardView::lineAt(const QPoint& point, int* row) const
{
    const QModelIndex index = indexAt(point);
    if (row)
        *row = index.isValid() ? index.row() : -1;
    if (!index.isValid())
        return -1;
    const Layout layout = layoutCard(index, cardArea(visualRect(index)));
    for (const Layout::Line& line : layout.lines)
        if (hitRect(m_rows.at(line.row), line.value, line.text).contains(point))
            return line.row;
    return -1;
}

QRect CardView::lineRect(int row, int line) const
{
    const QRect card = cardRect(row);
    if (card.isEmpty())
        return {};
    const Layout layout = layoutCard(model()->index(row, modelColumn()), card);
    for (const Layout::Line& l : layout.lines)
        if (l.row == line)
            return m_rows.at(l.row).kind == CardRow::Picture ? l.value : hitRect(m_rows.at(l.row), l.value, l.text);
    return {};
}

// Gives the full text, not the elided one, and needs no geometry, so it also works for cards
// scrolled out of view.
QString CardView::lineText(int row, int line) const
{
    if (!model() || row < 0 || row >= model()->rowCount() || line < 0 || line >= m_rows.size())
        return {};
    return textOf(model()->index(row, modelColumn()), m_rows.at(line));
}

// Each press sets m_pressButton anew, which also drops a press still pending. As -1 means no
// button, ids must be 0 or more to be clickable. A press on a button does not reach the base
// class, so it starts no selection by dragging.
void CardView::mousePressEvent(QMouseEvent* event)
{
    m_pressButton = event->button() == Qt::LeftButton ? buttonAt(event->position().toPoint(), &m_pressRow) : -1;
    if (m_pressButton >= 0) {
        // a button acts on its own card: it becomes the current one
        setCurrentIndex(model()->index(m_pressRow, modelColumn()));
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void CardView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The base class did not see this press, so it does not get the release either, even when the
    // mouse has left the button and no click follows.
    if (event->button() == Qt::LeftButton && m_pressButton >= 0) {
        int row = -1;
        const int button = buttonAt(point, &row);
        const int pressed = m_pressButton;
        // Cleared before the signal goes out, so a slot that runs its own event loop finds no
        // press pending.
        m_pressButton = -1;
        if (button == pressed && row == m_pressRow)
            emit buttonClicked(row, button);
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
    // The menu is asked for on release, after the base class has handled the event.
    if (event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(point);
        emit cardContextMenu(index.isValid() ? index.row() : -1, event->globalPosition().toPoint());
    }
}

// Tooltips come only from button hints; the base class does not get these events, so tooltips from
// the model are not shown.
bool CardView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            const Layout layout = layoutCard(index, cardArea(visualRect(index)));
            for (const auto& [button, rect] : layout.buttons)
                if (rect.contains(help->pos()) && !button.hint.isEmpty()) {
                    // Passing the button's rectangle makes the tip vanish when the mouse leaves
                    // that button.
                    QToolTip::showText(help->globalPos(), button.hint, viewport(), rect);
                    return true;
                }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QListView::viewportEvent(event);
}

void CardView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Only this layout derives the card width from the viewport, and a new width can wrap memos
    // differently, so the heights must be measured again.
    if (m_layout == 2)
        scheduleDelayedItemsLayout();
}

} // namespace pv
