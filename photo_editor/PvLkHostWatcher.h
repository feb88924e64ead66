#pragma once
// Follows a host control for a form placed inside it: its size and its getting the focus.
#include <QEvent>
#include <QObject>
#include <functional>

class TPvLkHostWatcher : public QObject {
public:
    TPvLkHostWatcher(QObject* host, std::function<void()> resized, std::function<void()> entered)
        : QObject(host), m_resized(std::move(resized)), m_entered(std::move(entered))
    {
        host->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && m_resized)
            m_resized();
        else if (event->type() == QEvent::FocusIn && m_entered)
            m_entered();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_resized, m_entered;
};
