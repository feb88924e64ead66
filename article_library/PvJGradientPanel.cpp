/*
 * Paints a panel with a vertical colour gradient and gives labels a transparent background, so the
 * panel shows through behind their text.
 */
#include "article_library/PvJGradientPanel.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

TPvJGradientPanel::TPvJGradientPanel(QWidget* parent)
    : QWidget(parent)
{
}

void TPvJGradientPanel::SetColors(const QColor& Start, const QColor& End)
{
    m_start = Start;
    m_end = End;
    update();
}

void TPvJGradientPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_start.isValid() || !m_end.isValid()) {
        p.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    if (m_start == m_end) {
        p.fillRect(rect(), m_start);
        return;
    }
    // The end colour falls on the last pixel row: a height of 100 runs from 0 to 99. The minimum
    // of 1 keeps the gradient from having no length.
    QLinearGradient g(0, 0, 0, qMax(1, height() - 1));
    g.setColorAt(0, m_start);
    g.setColorAt(1, m_end);
    p.fillRect(rect(), g);
}

namespace pv {

void setLabelTextColor(QLabel* Label, const QColor& Color)
{
    if (!Label)
        return;
    Label->setStyleSheet(Color.isValid() ? QStringLiteral("color: %1; background: transparent;").arg(Color.name())
                                         : QStringLiteral("background: transparent;"));
}

} // namespace pv
