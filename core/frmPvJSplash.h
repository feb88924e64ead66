#pragma once
// The splash window: the picture of the image-resource library with one status line, shown at least
// 2000 ms while the libraries load and the program's objects are created.
#include <QDialog>
#include <QFrame>

class QLabel;
class QTimer;

class TframSplashImageForPvLk : public QFrame {
public:
    explicit TframSplashImageForPvLk(QWidget* owner);
    void SetStatusText(const QString& text);
    QString StatusText() const;
    bool HasPicture() const;

private:
    QLabel* m_picture = nullptr;
    QLabel* m_status = nullptr;
};

class TfrmPvJSplash : public QDialog {
public:
    explicit TfrmPvJSplash(QWidget* owner = nullptr);
    ~TfrmPvJSplash() override;

    void ShowSplash();
    // Processes messages until the minimum display time is over, then closes (and frees) the window.
    void CloseSplash();
    void SetStatusText(const QString& text);
    TframSplashImageForPvLk* Frame() const { return m_frame; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QTimer* m_timer = nullptr;
    TframSplashImageForPvLk* m_frame = nullptr;
};

// Set while the splash is open.
extern TfrmPvJSplash* frmPvJSplash;
// False while the minimum display time runs.
extern bool SplashTimerFired;
