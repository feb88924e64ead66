#pragma once
// A list of cards over any item model: one card per model row, one card line per chosen column,
// drawn by a delegate (no widget per card, so long lists show at once). Multi-select; each card may
// carry a row of small buttons, hit-tested in the delegate's layout.
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QListView>
#include <QStaticText>
#include <QString>
#include <functional>

namespace pv {

// One line of a card.
struct CardRow {
    enum Kind { Text, Memo, Category, DateTime, Buttons, Picture, Link };
    QString caption;             // empty: the value takes the whole width
    int column = -1;             // model column of the value (unused for Buttons)
    Kind kind = Text;
    bool selectionStyle = false; // drawn in the selection colours on selected cards
    int maxLines = 0;            // Memo: at most this many lines (0: all)
    int pictureSize = 50;        // Picture: the square the picture is drawn in
    QString inertText;           // Link: a value equal to it is drawn as plain text
    Qt::Alignment align = Qt::AlignLeft;
    bool link = false;           // drawn in the link colour; lineAt finds it
    bool fixedLines = false;     // Memo: always maxLines high, the last shown line elided
};

struct CardButton {
    int id = 0;
    QString text;
    QString hint;
};

// What the button line of one card shows: a text, then its buttons.
struct CardButtonLine {
    QString text;
    QList<CardButton> buttons;
};

class CardView : public QListView {
    Q_OBJECT
public:
    explicit CardView(QWidget* parent = nullptr);
    ~CardView() override;

    void setRows(const QList<CardRow>& rows);
    const QList<CardRow>& rows() const { return m_rows; }
    void setCardWidth(int width);
    int cardWidth() const { return m_cardWidth; }
    void setCaptionWidth(int width);
    void setCardIndent(int indent);
    // 0 fixed-width cards side by side (wrapping), 1 fixed-width cards one under another, 2 cards as
    // wide as the view, one under another.
    void setCardLayout(int kind);
    int cardLayout() const { return m_layout; }

    // The button line of a card (by model row); unset: no buttons.
    std::function<CardButtonLine(int row)> ButtonsOf;
    // A picture at the card's left, fitted into a square of the picture width (0: none).
    std::function<QPixmap(int row)> PictureOf;
    void setPictureWidth(int width);
    int pictureWidth() const { return m_pictureWidth; }
    // Every card as high as the first (the button line keeps its room when a card has none): long
    // lists lay out at once. Meant for rows of fixed height (no unbounded Memo).
    void setUniformCards(bool on);
    bool uniformCards() const { return m_uniform; }
    // Selected cards take a light fill of the selection colour (not only its border).
    void setSelectionFill(bool on);

    // The card's rectangle and the rectangle of one of its shown buttons, in viewport coordinates
    // (empty when the card or the button is not shown).
    QRect cardRect(int row) const;
    QRect buttonRect(int row, int buttonId) const;
    // The button under a viewport point (-1 for none); row receives the card's row (-1 for none).
    int buttonAt(const QPoint& point, int* row = nullptr) const;
    // The card line (index into rows()) whose value is under a viewport point, -1 for none; and a
    // line's value rectangle and text on one card.
    int lineAt(const QPoint& point, int* row = nullptr) const;
    QRect lineRect(int row, int line) const;
    QString lineText(int row, int line) const;

    // Layout sizes (also used by the delegate).
    int cardWidthFor(int viewportWidth) const;
    // The part of an item's rectangle the card takes.
    QRect cardArea(const QRect& itemRect) const;

signals:
    void buttonClicked(int row, int buttonId);
    // The right mouse button was released over a card (row) or empty space (-1).
    void cardContextMenu(int row, const QPoint& globalPos);

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CardDelegate;
    struct Layout;
    Layout layoutCard(const QModelIndex& index, const QRect& rect) const;
    int valueHeight(const CardRow& row, const QString& text, int width) const;
    QString textOf(const QModelIndex& index, const CardRow& row) const;
    QRect hitRect(const CardRow& row, const QRect& value, const QString& text) const;
    // Picture lines: decoded once per distinct picture.
    QPixmap pictureOf(const QModelIndex& index, const CardRow& row) const;
    mutable QHash<QByteArray, QPixmap> m_pictures;
    // Button captions repeat on every card: their widths and shaped texts are kept.
    int buttonTextWidth(const QString& text) const;
    const QStaticText& buttonCaption(const QString& text, int width) const;

    QList<CardRow> m_rows;
    int m_cardWidth = 350;
    int m_captionWidth = 80;
    int m_indent = 7;
    int m_layout = 0;
    int m_pictureWidth = 0;
    bool m_uniform = false;
    bool m_selectionFill = false;
    mutable QHash<QString, int> m_buttonWidths;
    mutable QHash<QString, QStaticText> m_buttonCaptions;
    int m_pressButton = -1;
    int m_pressRow = -1;
    class CardDelegate* m_delegate = nullptr;
};

} // namespace pv
