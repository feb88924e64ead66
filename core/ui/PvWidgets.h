#pragma once
// Small widgets the base forms are built from.
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QSize>

class QAction;

namespace pv {

// A panel: a frame that paints its own background. Skinned only when its tag is 1.
class Panel : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);
};

// Base of composite controls placed on forms; frames keep their own look under a skin.
class Frame : public QWidget {
    Q_OBJECT
public:
    explicit Frame(QWidget* parent = nullptr);
};

// A push button that shows an action: its caption, hint, enabled state and visibility follow the
// action, and a click triggers it.
class ActionButton : public QPushButton {
    Q_OBJECT
public:
    explicit ActionButton(QAction* action, QWidget* parent = nullptr);
    QAction* action() const { return m_action; }

private:
    void sync();
    QPointer<QAction> m_action;
};

// Where a drop-down of the size opens below anchor: above it when the screen ends first, and kept
// inside the screen's width.
QPoint dropDownPosition(const QWidget* anchor, const QSize& size);

} // namespace pv
