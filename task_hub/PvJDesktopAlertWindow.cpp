/*
 * Builds one alert window, sizes it to its contents and paints its background. The constructor
 * makes the labels, the close button and a single-shot timer and lays them out once; ShowAlert
 * then starts the timer and shows the window. Timeout, close button and left click all end in
 * close(), and closeEvent stops the timer and reports the closing through OnClosed a single time.
 */
#include "task_hub/PvJDesktopAlertWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// Turns the record's "\r\n" into the "\n" at which a plain text label breaks its lines; a lone
// "\n" stays as it is.
QString shownText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

} // namespace

TPvJDesktopAlertWindow::TPvJDesktopAlertWindow(std::int32_t alertId, const TPvJAlertLook& look, const QImage& picture)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_alertId(alertId), m_look(look)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("DesktopAlert"));
    setFont(QApplication::font());
    setCursor(Qt::PointingHandCursor);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Picture"));
    if (!picture.isNull())
        m_picture->setPixmap(QPixmap::fromImage(picture));
    // Hidden explicitly because layoutContents asks isHidden(). Asking isVisible() there would
    // fail for a present picture too, as no child is visible before its window is shown.
    m_picture->setVisible(!picture.isNull());

    m_header = new QLabel(shownText(look.Header), this);
    m_header->setObjectName(QStringLiteral("Header"));
    m_header->setTextFormat(Qt::PlainText);
    QFont bold = font();
    bold.setBold(true);
    m_header->setFont(bold);

    m_message = new QLabel(shownText(look.Message), this);
    m_message->setObjectName(QStringLiteral("Message"));
    m_message->setTextFormat(Qt::PlainText); // outside texts are never markup
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("Close"));
    m_close->setText(QStringLiteral("\u00D7"));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    connect(m_close, &QToolButton::clicked, this, [this] { close(); });

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // A display time of zero or less becomes 1 ms, so such an alert closes almost at once.
    m_timer->setInterval(std::max(1, look.DisplayTime));
    connect(m_timer, &QTimer::timeout, this, [this] { close(); });

    // Comes last because it measures the labels with the texts, fonts and picture set above.
    layoutContents();
}

TPvJDesktopAlertWindow::~TPvJDesktopAlertWindow() = default;

QString TPvJDesktopAlertWindow::HeaderText() const
{
    return m_header->text();
}

QString TPvJDesktopAlertWindow::MessageText() const
{
    return m_message->text();
}

bool TPvJDesktopAlertWindow::HasPicture() const
{
    return m_picture->pixmap().isNull() == false;
}

bool TPvJDesktopAlertWindow::TimerRunning() const
{
    return m_timer->isActive();
}

// With width 330 the close button starts at 310. Without a picture the header starts at 13 and is
// 297 wide, the message at 21 and 289 wide. A picture 32 wide moves them to 45 and 53, leaving 265
// and 257.
void TPvJDesktopAlertWindow::layoutContents()
{
    const int width = m_look.Width > 0 ? m_look.Width : 330;
    const int closeSize = 16;
    m_close->setGeometry(width - closeSize - 4, 4, closeSize, closeSize);
    // The picture at 13 from the top; the header beside it, the message indented below the header.
    const QSize pictureSize = m_picture->isHidden() ? QSize(0, 0) : m_picture->sizeHint();
    const int left = 8;
    m_picture->setGeometry(left, 13, pictureSize.width(), pictureSize.height());
    const int headerLeft = (pictureSize.width() > 0 ? left + pictureSize.width() : left) + 5;
    m_header->setGeometry(headerLeft, 13, std::max(10, m_close->x() - headerLeft), m_header->sizeHint().height());
    const int messageLeft = headerLeft + 8;
    const int messageWidth = std::max(10, m_close->x() - messageLeft);
    const int messageHeight = m_message->heightForWidth(messageWidth);
    // QRect's bottom() is the last row inside, hence the + 1 before the gap of 6. A heightForWidth
    // of zero or less falls back to the size hint.
    m_message->setGeometry(messageLeft, m_header->geometry().bottom() + 1 + 6, messageWidth,
                           messageHeight > 0 ? messageHeight : m_message->sizeHint().height());
    // The taller column decides: the message with 12 below it or the picture with 6.
    const int height = std::max(m_message->geometry().bottom() + 1 + 12, 13 + pictureSize.height() + 6);
    setFixedSize(width, height);
}

void TPvJDesktopAlertWindow::ShowAlert()
{
    m_timer->start();
    show();
}

void TPvJDesktopAlertWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_look.ColorFrom.isValid() ? m_look.ColorFrom : QColor(Qt::white));
    gradient.setColorAt(1, m_look.ColorTo.isValid() ? m_look.ColorTo : QColor(Qt::white));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor(128, 128, 128));
    // A one pixel pen draws the right and bottom edges just outside the rectangle's size, so it is
    // shrunk by one to keep them in the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TPvJDesktopAlertWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Stopped first, so that a handler running its own event loop does not have the window closed
    // by the timeout. OnClick must not delete the window, as close() follows.
    m_timer->stop();
    if (OnClick)
        OnClick(*this);
    close();
}

void TPvJDesktopAlertWindow::closeEvent(QCloseEvent* event)
{
    m_timer->stop();
    QWidget::closeEvent(event);
    if (!m_closedReported) {
        // Set before the call, so a handler that closes the window again gets no second report.
        m_closedReported = true;
        if (OnClosed)
            OnClosed(*this);
    }
}
