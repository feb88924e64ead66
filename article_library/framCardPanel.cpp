/*
 * Draws a card with a header, a content area and a footer that tells how many items are shown, and
 * turns clicks on header and footer into callbacks. The content panel holds a hint line and is
 * handed out for the owner to fill. Mouse events of the panels and captions pass through
 * eventFilter, which picks the callback and tracks hovering. Selection, hover and item counts are
 * kept as state, and paintHeader and paintFooter turn that state into colours once a theme has
 * been applied.
 */
#include "article_library/framCardPanel.h"

#include "article_library/PvJGradientPanel.h"
#include "article_library/framSpecialHint.h"
#include "platform/ColorsGui.h"
#include "platform/Format.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kHeaderHeight = 22;
constexpr int kFooterHeight = 26;

TPvJGradientPanel* makeLine(QWidget* parent)
{
    auto* line = new TPvJGradientPanel(parent);
    line->setFixedHeight(1);
    return line;
}

// The button has to come up over the widget that got the press, so dragging off before letting go
// cancels the click. The type is tested first because the cast holds just for mouse events.
bool isLeftClickInside(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* me = static_cast<QMouseEvent*>(event);
    return me->button() == Qt::LeftButton && static_cast<QWidget*>(watched)->rect().contains(me->position().toPoint());
}

} // namespace

TframCardPanel::TframCardPanel(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framCardPanel"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(1, 1, 1, 1); // the border
    root->setSpacing(0);

    pnlHeader = new TPvJGradientPanel(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->setFixedHeight(kHeaderHeight);
    auto* header = new QHBoxLayout(pnlHeader);
    header->setContentsMargins(4, 0, 4, 0);
    imgHeader = new QLabel(pnlHeader);
    imgHeader->setObjectName(QStringLiteral("imgHeader"));
    lblHeader = new QLabel(pnlHeader);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    // Plain text shows markup-like characters in a title as they are, instead of letting the label
    // detect rich text.
    lblHeader->setTextFormat(Qt::PlainText);
    header->addWidget(imgHeader);
    header->addWidget(lblHeader, 1);
    root->addWidget(pnlHeader);
    lnHeader = makeLine(this);
    root->addWidget(lnHeader);

    pnlBackground = new TPvJGradientPanel(this);
    pnlBackground->setObjectName(QStringLiteral("pnlBackground"));
    auto* content = new QVBoxLayout(pnlBackground);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    SpecialHint = new TframSpecialHint(pnlBackground);
    SpecialHint->setObjectName(QStringLiteral("SpecialHint"));
    SpecialHint->SetClickable(true);
    SpecialHint->hide();
    // Listeners get the card, not the hint that was clicked.
    SpecialHint->OnClick = [this](QObject*) {
        if (OnHintClick)
            OnHintClick(this);
    };
    content->addWidget(SpecialHint);
    root->addWidget(pnlBackground, 1);

    lnFooter = makeLine(this);
    root->addWidget(lnFooter);
    pnlFooter = new TPvJGradientPanel(this);
    pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
    pnlFooter->setFixedHeight(kFooterHeight);
    auto* footer = new QHBoxLayout(pnlFooter);
    footer->setContentsMargins(6, 0, 2, 0);
    lblFooter = new QLabel(pnlFooter);
    lblFooter->setObjectName(QStringLiteral("lblFooter"));
    lblFooter->setTextFormat(Qt::PlainText);
    btnMoreAction = new QToolButton(pnlFooter);
    btnMoreAction->setObjectName(QStringLiteral("btnMoreAction"));
    btnMoreAction->setArrowType(Qt::DownArrow);
    btnMoreAction->setAutoRaise(true);
    footer->addWidget(lblFooter, 1);
    footer->addWidget(btnMoreAction);
    root->addWidget(pnlFooter);

    // The captions are watched beside their panels because a click on a label arrives there first.
    // The more button is left out and answers through its own signal.
    for (QWidget* w : {static_cast<QWidget*>(pnlHeader), static_cast<QWidget*>(imgHeader), static_cast<QWidget*>(lblHeader),
                       static_cast<QWidget*>(pnlFooter), static_cast<QWidget*>(lblFooter)})
        w->installEventFilter(this);
    connect(btnMoreAction, &QToolButton::clicked, this, [this] {
        if (!OnMoreAction)
            return;
        // The point under the button's lower left corner, in screen coordinates.
        const QPoint p = btnMoreAction->mapToGlobal(QPoint(0, btnMoreAction->height()));
        OnMoreAction(this, p.x(), p.y());
    });
    SetItemCount(0, 0);
}

// The theme is kept because header and footer are recoloured later on selection and hover. Until
// the first call the paint methods return early, while selection and counts are still recorded for
// when it comes.
void TframCardPanel::ApplyThemeInfo(const TPvQjThemeInfoRec& ThemeInfo)
{
    m_theme = ThemeInfo;
    m_themed = true;
    const QPalette& pal = palette();
    pnlBackground->SetColor(pv::toQColor(m_theme.LightBackground, pal));
    const QColor border = pv::toQColor(m_theme.ThemeBorder, pal);
    lnHeader->SetColor(border);
    lnFooter->SetColor(border);
    SpecialHint->SetBottomLineColor(m_theme.ThemeBorder);
    // A selected card keeps its selected header under the new colours.
    paintHeader();
    paintFooter();
    update();
}

QWidget* TframCardPanel::GetBackgroundPanel() const
{
    return pnlBackground;
}

void TframCardPanel::SetSelected(bool Value)
{
    m_selected = Value;
    paintHeader();
}

void TframCardPanel::SetHeaderText(const QString& Text)
{
    lblHeader->setText(Text);
}

void TframCardPanel::SetFooterText(const QString& Text)
{
    lblFooter->setText(Text);
}

void TframCardPanel::SetSpecialHintText(const QString& Text)
{
    SpecialHint->SetHintText(Text);
    SpecialHint->setVisible(!Text.isEmpty());
}

// Hides without clearing the text; the next non-empty SetSpecialHintText shows the hint again.
void TframCardPanel::HideSpecialHint()
{
    SpecialHint->hide();
}

// Turning this off leaves the button as it stands until the next SetItemCount decides.
void TframCardPanel::SetMoreActionAlwaysVisible(bool Value)
{
    m_moreAlwaysVisible = Value;
    if (Value)
        btnMoreAction->show();
}

// With 5 of 12 the footer reads "5 (12) Show More", gets the hand cursor and shows the more
// button. With 12 of 12 it reads "12 (12)", offers nothing, and the button goes unless it is set
// to stay. A total of 0 clears the text, including one set by SetFooterText.
void TframCardPanel::SetItemCount(int Shown, int Total)
{
    m_footerOffersMore = Total > 0 && Shown < Total;
    if (Total > 0)
        lblFooter->setText(m_footerOffersMore ? pv::Format(QStringLiteral("%d (%d) Show More"), Shown, Total)
                                              : pv::Format(QStringLiteral("%d (%d)"), Shown, Total));
    else
        lblFooter->clear();
    const Qt::CursorShape shape = m_footerOffersMore ? Qt::PointingHandCursor : Qt::ArrowCursor;
    pnlFooter->setCursor(shape);
    lblFooter->setCursor(shape);
    if (!m_moreAlwaysVisible)
        btnMoreAction->setVisible(Shown < Total);
    // The pointer may be resting on the footer while the counts change, so its highlight is
    // settled anew.
    paintFooter();
}

bool TframCardPanel::eventFilter(QObject* Watched, QEvent* Event)
{
    const bool inFooter = Watched == pnlFooter || Watched == lblFooter;
    // The footer panel holds its label, so its own enter and leave cover both.
    if (Watched == pnlFooter && (Event->type() == QEvent::Enter || Event->type() == QEvent::Leave)) {
        m_footerHovered = Event->type() == QEvent::Enter;
        paintFooter();
    } else if (isLeftClickInside(Watched, Event)) {
        // A footer click asks for more while items are held back and a listener is set; otherwise
        // it counts as a plain click on the card, like one on the header.
        if (inFooter && m_footerOffersMore && OnShowMore)
            OnShowMore(this);
        else if (OnClick)
            OnClick(this);
        // Handled here: a caption would hand it on to its panel.
        return true;
    }
    return pv::Frame::eventFilter(Watched, Event);
}

void TframCardPanel::paintEvent(QPaintEvent*)
{
    if (!m_themed)
        return;
    QPainter p(this);
    p.fillRect(rect(), pv::toQColor(m_theme.LightBackground, palette()));
    p.setPen(pv::toQColor(m_theme.ThemeBorder, palette()));
    // The outline reaches one pixel past the given width and height, so both shrink by one: a card
    // 100 wide gets its right edge at x = 99, in the margin the layout leaves free.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TframCardPanel::paintHeader()
{
    if (!m_themed)
        return;
    const QPalette& pal = palette();
    if (m_selected) {
        pnlHeader->SetColors(Qt::white, pv::toQColor(m_theme.SelectionBackground, pal));
        pv::setLabelTextColor(lblHeader, pv::toQColor(m_theme.FontColor, pal));
    } else {
        pnlHeader->SetColors(pv::toQColor(m_theme.ThemeGradientStart, pal), pv::toQColor(m_theme.ThemeGradientEnd, pal));
        pv::setLabelTextColor(lblHeader, pv::toQColor(m_theme.GroupPanelFontColor, pal));
    }
}

void TframCardPanel::paintFooter()
{
    if (!m_themed)
        return;
    const QPalette& pal = palette();
    // Hovering lights the footer just while it offers more, so the highlight matches what a click
    // would do. The gradient runs opposite to that of a selected header.
    if (m_footerHovered && m_footerOffersMore) {
        pnlFooter->SetColors(pv::toQColor(m_theme.SelectionBackground, pal), Qt::white);
        pv::setLabelTextColor(lblFooter, pv::toQColor(m_theme.FontColor, pal));
    } else {
        pnlFooter->SetColors(pv::toQColor(m_theme.ThemeGradientStart, pal), pv::toQColor(m_theme.ThemeGradientEnd, pal));
        pv::setLabelTextColor(lblFooter, pv::toQColor(m_theme.GroupPanelFontColor, pal));
    }
}
