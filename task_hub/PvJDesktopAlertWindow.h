#pragma once
// One desktop alert: a small frameless window with a picture, a header and a message over a vertical
// gradient, shown without taking the focus. It closes itself when its display time has passed, on its
// close button, or after a click (which the alert module handles first).
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QTimer;
class QToolButton;

// What one alert shows, made from the alert record by its kind.
struct TPvJAlertLook {
    int DisplayTime = 3000; // milliseconds
    QString Header;
    QString Message;        // "\r\n" separates its lines
    int ImageList = 0;      // 32 or 50: the shared image list of that size; 0 none
    int ImageIndex = -1;
    QByteArray Picture;     // a picture of the alert's own, taken before the list's
    QColor ColorFrom;
    QColor ColorTo;
    int Width = 330;
};

class TPvJDesktopAlertWindow : public QWidget {
public:
    TPvJDesktopAlertWindow(std::int32_t alertId, const TPvJAlertLook& look, const QImage& picture);
    ~TPvJDesktopAlertWindow() override;

    std::int32_t AlertId() const { return m_alertId; }
    const TPvJAlertLook& Look() const { return m_look; }
    QString HeaderText() const;
    QString MessageText() const;
    bool HasPicture() const;
    // Starts the display time and shows the window where it was placed.
    void ShowAlert();
    bool TimerRunning() const;

    std::function<void(TPvJDesktopAlertWindow&)> OnClick;
    std::function<void(TPvJDesktopAlertWindow&)> OnClosed;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutContents();

    std::int32_t m_alertId;
    TPvJAlertLook m_look;
    QLabel* m_picture = nullptr;
    QLabel* m_header = nullptr;
    QLabel* m_message = nullptr;
    QToolButton* m_close = nullptr;
    QTimer* m_timer = nullptr;
    bool m_closedReported = false;
};
