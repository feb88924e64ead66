#pragma once
// The splash stays on screen until the program's next window shows (the sign-in form, a message, the
// main window or an entry), and at least its minimum time: signing in and loading the session's data
// run while it shows instead of after it.
#include <QObject>

class TPvJSplashHandover final : public QObject {
public:
    // Watches every window the application shows while it lives.
    TPvJSplashHandover();
    ~TPvJSplashHandover() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_closing = false;
};
