/*
 * Shows a frameless window with a PNG picture and a status line while the caller goes on loading.
 * ShowSplash starts a single-shot timer and waits briefly until the window is exposed;
 * SetStatusText then paints each message at once, and CloseSplash sits out what is left of the
 * timer before it closes. The two globals carry the state: frmPvJSplash points to the open window
 * and SplashTimerFired tells that its time is over. Closing deletes the window, so it must be
 * created with new and left alone after CloseSplash.
 */
#include "core/frmPvJSplash.h"
#include "core/binder/PvJBinders.h"

#include "companion/PvLkImageRes/PvLkImageResIntf.h"
#include "core/PvAmbrel.h"
#include "core/binder/PvJDLLBinder.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QWindow>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

TfrmPvJSplash* frmPvJSplash = nullptr;
bool SplashTimerFired = false;

namespace {
constexpr int kSplashMinimumMs = 2000;
constexpr int kExposeWaitMs = 500;
}

TframSplashImageForPvLk::TframSplashImageForPvLk(QWidget* owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("framSplashImageForPvLk"));
    m_picture = new QLabel(this);
    m_picture->move(0, 0);
    QPixmap picture;
    pv::IntfPtr<IPvLkImageResIntf> images;
    BindImageRes(images);
    if (images) {
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        if (images->GetSplashImage(&stream))
            picture.loadFromData(stream.data(), "PNG");
    }
    if (!picture.isNull()) {
        m_picture->setPixmap(picture);
        m_picture->resize(picture.size());
        resize(picture.size());
    } else {
        // Without a picture the fixed size still leaves room for the status line: it starts at y
        // 290 of 314 and gets 400 - 40 = 360 pixels of width.
        resize(400, 314);
    }
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setAttribute(Qt::WA_TranslucentBackground);
    m_status->move(20, 290);
    m_status->resize(width() - 40, m_status->sizeHint().height());
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, QColor(240, 1, 126));
    m_status->setPalette(palette);
}

void TframSplashImageForPvLk::SetStatusText(const QString& text)
{
    m_status->setText(text);
    // An update() would wait for the event loop, which a caller busy loading does not run;
    // repaint() draws immediately.
    m_status->repaint();
}

QString TframSplashImageForPvLk::StatusText() const
{
    return m_status->text();
}

bool TframSplashImageForPvLk::HasPicture() const
{
    return !m_picture->pixmap().isNull();
}

TfrmPvJSplash::TfrmPvJSplash(QWidget* owner) : QDialog(owner, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmPvJSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QCoreApplication::applicationName());
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(kSplashMinimumMs);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [] { SplashTimerFired = true; });
    m_frame = new TframSplashImageForPvLk(this);
    setFixedSize(m_frame->size());
    frmPvJSplash = this;
}

TfrmPvJSplash::~TfrmPvJSplash()
{
    if (frmPvJSplash == this)
        frmPvJSplash = nullptr;
}

void TfrmPvJSplash::ShowSplash()
{
    SplashTimerFired = false;
    m_timer->start();
    show();
    // A window reaches the screen once the display has exposed it: wait for that (briefly), or the
    // splash would first be seen when the loading after it is done.
    QDeadlineTimer deadline(kExposeWaitMs);
    QTimer wake;
    // WaitForMoreEvents blocks until something arrives, so this 10 ms tick keeps the loop turning
    // and lets the 500 ms deadline be noticed.
    wake.start(10);
    while (windowHandle() && !windowHandle()->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void TfrmPvJSplash::CloseSplash()
{
    // Waits without spinning: the sign-in and the data may still be loading on other threads.
    if (!SplashTimerFired && m_timer->isActive() && !ApplicationTerminated()) {
        // Closing 700 ms after ShowSplash waits about 1300 ms here. The constructor's timeout
        // handler was connected first, so SplashTimerFired is already true when the loop quits. A
        // timer that was never started skips the wait.
        QEventLoop wait;
        connect(m_timer, &QTimer::timeout, &wait, &QEventLoop::quit);
        wait.exec();
    }
    close();
}

void TfrmPvJSplash::SetStatusText(const QString& text)
{
    m_frame->SetStatusText(text);
}

void TfrmPvJSplash::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        ApplicationTerminate();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmPvJSplash::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // Deletion on close is deferred, so the global is cleared here already; the comparison spares
    // the pointer of a newer splash.
    if (frmPvJSplash == this)
        frmPvJSplash = nullptr;
}
