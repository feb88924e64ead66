/*
 * Paints a gradient panel holding one plain-text label and positions it by hand inside its frame.
 * Showing a text sets the label first, then places the strip from its current size hint, and only
 * then shows it and raises it above its sibling widgets. The background colour is kept for the
 * next paint, while the font colour goes straight into the label's palette.
 */
#include "editor_window/PvJBrowserStatusStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

TPvJBrowserStatusStrip::TPvJBrowserStatusStrip(QWidget* frame)
    : QWidget(frame)
    , m_background(QColor(0xEE, 0xEE, 0xEE))
{
    setObjectName(QStringLiteral("pnlStatus"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextFormat(Qt::PlainText);
    row->addWidget(lblStatus);
}

void TPvJBrowserStatusStrip::ShowText(const QString& text)
{
    lblStatus->setText(text);
    Place();
    show();
    raise();
}

QString TPvJBrowserStatusStrip::Text() const
{
    return lblStatus->text();
}

void TPvJBrowserStatusStrip::SetColors(const QColor& background, const QColor& font)
{
    m_background = background;
    QPalette pal = lblStatus->palette();
    pal.setColor(QPalette::WindowText, font);
    lblStatus->setPalette(pal);
    update();
}

void TPvJBrowserStatusStrip::Place()
{
    const QWidget* frame = parentWidget();
    const int h = sizeHint().height();
    // Adding 1 before halving rounds an odd width up: a frame 401 pixels wide gives a strip of
    // 201.
    setGeometry(0, frame->height() - h, (frame->width() + 1) / 2, h);
}

void TPvJBrowserStatusStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, m_background.lighter(110));
    g.setColorAt(1, m_background);
    p.fillRect(rect(), g);
}
