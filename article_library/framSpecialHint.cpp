/*
 * Shows a picture and a line of text on a coloured panel, and turns mouse events on them into
 * hover colours and clicks. The setters store a value and then call applyColors, layoutStrip or
 * update, depending on whether it touches the panel, the text size or the frame's own painting.
 * SetHintStyle sets picture, font and hover together, so colours meant to replace the warning look
 * have to be set after it. An event filter on the panel and its two children feeds the hover state
 * and OnClick.
 */
#include "article_library/framSpecialHint.h"

#include "article_library/PvJGradientPanel.h"
#include "core/dmImages.h"
#include "core/ui/PvQjThemeInfo.h"
#include "platform/ColorsGui.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kInfoImage = 29;      // of the 16-pixel list
constexpr int kWarningImageList = 2; // the special list of the hint bar
constexpr int kImageLeft = 5;
constexpr int kImageTop = 3;
constexpr int kImageSize = 16;
constexpr int kTextGap = 5;
constexpr double kWarningPointSize = 10;

} // namespace

TframSpecialHint::TframSpecialHint(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framSpecialHint"));
    setFixedHeight(kHeight);
    pnlHint = new TPvJGradientPanel(this);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    imgHint = new QLabel(pnlHint);
    imgHint->setObjectName(QStringLiteral("imgHint"));
    imgHint->setFixedSize(kImageSize, kImageSize);
    lblHint = new QLabel(pnlHint);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setTextFormat(Qt::PlainText);
    // A mouse release goes to the child under the pointer, so the panel alone would miss clicks on
    // the picture or the text.
    for (QWidget* w : {static_cast<QWidget*>(pnlHint), static_cast<QWidget*>(imgHint), static_cast<QWidget*>(lblHint)})
        w->installEventFilter(this);
    SetHintStyle(1);
    applyColors();
}

// Passing 0 runs the current style again, for instance after the frame's font has changed. An
// unknown style returns before anything is touched. The info look switches hover off but sets no
// colours of its own.
void TframSpecialHint::SetHintStyle(int Style)
{
    if (Style == 0)
        Style = m_style;
    if (Style != 1 && Style != 2)
        return;
    m_style = Style;
    // Cleared first, so that without dmImages the picture stays empty instead of showing that of
    // the previous style.
    imgHint->clear();
    QFont f = lblHint->font();
    f.setFamily(font().family());
    if (Style == 1) {
        if (dmImages)
            dmImages->AssignImage16(kInfoImage, imgHint);
        f.setPointSizeF(font().pointSizeF());
        lblHint->setFont(f);
        SetHoverEnabled(false);
    } else {
        if (dmImages)
            dmImages->AssignSpecialImage(kWarningImageList, 0, imgHint);
        f.setPointSizeF(kWarningPointSize);
        lblHint->setFont(f);
        m_hoverEnabled = true;
        m_background = pv::RGBColor(255, 234, 169);
        m_text = pv::clBlack;
        m_hoverBackground = pv::RGBColor(255, 255, 225);
        m_hoverText = pv::clBlack;
        applyColors();
    }
    // The two looks differ in font size, so the label's height and position have to be worked out
    // again.
    layoutStrip();
}

void TframSpecialHint::SetClickable(bool Value)
{
    m_clickable = Value;
    const Qt::CursorShape shape = Value ? Qt::PointingHandCursor : Qt::ArrowCursor;
    for (QWidget* w : {static_cast<QWidget*>(pnlHint), static_cast<QWidget*>(imgHint), static_cast<QWidget*>(lblHint)})
        w->setCursor(shape);
}

void TframSpecialHint::SetHoverEnabled(bool Value)
{
    m_hoverEnabled = Value;
    applyColors();
}

void TframSpecialHint::SetHintText(const QString& Text)
{
    lblHint->setText(Text);
    layoutStrip();
}

QString TframSpecialHint::GetHintText() const
{
    return lblHint->text();
}

void TframSpecialHint::SetBackgroundColor(pv::TColor Color)
{
    m_background = Color;
    applyColors();
}

void TframSpecialHint::SetTextColor(pv::TColor Color)
{
    m_text = Color;
    applyColors();
}

void TframSpecialHint::SetHoverBackgroundColor(pv::TColor Color)
{
    m_hoverBackground = Color;
    applyColors();
}

void TframSpecialHint::SetHoverTextColor(pv::TColor Color)
{
    m_hoverText = Color;
    applyColors();
}

void TframSpecialHint::SetBottomLineColor(pv::TColor Color)
{
    m_bottomLine = Color;
    update();
}

// Both colours are used by paintEvent alone, so a repaint is enough and the panel's colours stay
// as they are.
void TframSpecialHint::ApplyThemeColors(const TPvQjThemeInfoRec& Theme)
{
    m_bottomLine = Theme.ThemeBorder;
    m_frameBackground = Theme.LightBackground;
    update();
}

bool TframSpecialHint::eventFilter(QObject* Watched, QEvent* Event)
{
    // The panel holds the picture and the label, so its enter and leave cover all three.
    switch (Event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
        if (Watched == pnlHint) {
            m_hovered = Event->type() == QEvent::Enter;
            applyColors();
        }
        break;
    case QEvent::MouseButtonRelease: {
        const auto* me = static_cast<QMouseEvent*>(Event);
        const auto* w = static_cast<QWidget*>(Watched);
        // Qt delivers the release to the widget that was pressed, even when the pointer has left
        // it. Letting go outside therefore cancels the click and the event goes on as usual.
        if (me->button() != Qt::LeftButton || !w->rect().contains(me->position().toPoint()))
            break;
        if (m_clickable && OnClick)
            OnClick(this);
        // Handled here: the picture and the label would hand it on to the panel.
        return true;
    }
    default:
        break;
    }
    return pv::Frame::eventFilter(Watched, Event);
}

// The panel covers the upper 20 of the 23 rows. This fills the rows below it: 20 and 21 with the
// background, and 22 with the line if it has a valid colour.
void TframSpecialHint::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor back = pv::toQColor(m_frameBackground, palette());
    p.fillRect(rect(), back.isValid() ? back : palette().color(QPalette::Window));
    const QColor line = pv::toQColor(m_bottomLine, palette());
    if (line.isValid())
        p.fillRect(QRect(0, height() - 1, width(), 1), line);
}

void TframSpecialHint::resizeEvent(QResizeEvent* Event)
{
    pv::Frame::resizeEvent(Event);
    layoutStrip();
}

// Hover colours need both flags. m_hovered is tracked even while hover is off, so switching it on
// with the mouse already over the panel lights the strip at once.
void TframSpecialHint::applyColors()
{
    const bool hover = m_hoverEnabled && m_hovered;
    pnlHint->SetColor(pv::toQColor(hover ? m_hoverBackground : m_background, palette()));
    pv::setLabelTextColor(lblHint, pv::toQColor(hover ? m_hoverText : m_text, palette()));
}

// The text starts at 5 + 16 + 5 = 26. In a strip 300 wide it gets 300 - 26 - 5 = 269, and in a
// very narrow one 0 instead of a negative width.
void TframSpecialHint::layoutStrip()
{
    pnlHint->setGeometry(0, 0, width(), kPanelHeight);
    imgHint->move(kImageLeft, kImageTop);
    const int left = kImageLeft + kImageSize + kTextGap;
    // Text taller than the picture moves up: a height of 20 gives a top of 3 + (16 - 20) / 2 = 1.
    const int textHeight = lblHint->sizeHint().height();
    // Centred on the picture.
    lblHint->setGeometry(left, kImageTop + (kImageSize - textHeight) / 2, qMax(0, width() - left - kImageLeft), textHeight);
}
