/*
 * Implements the small form widgets and the placement of drop-downs. An ActionButton copies its
 * state from its action whenever that reports a change, and passes clicks back to it.
 */
#include "core/ui/PvWidgets.h"

#include <QAction>
#include <QScreen>

namespace pv {

Panel::Panel(QWidget* parent)
    : QFrame(parent)
{
    setAutoFillBackground(true);
}

Frame::Frame(QWidget* parent)
    : QWidget(parent)
{
}

ActionButton::ActionButton(QAction* action, QWidget* parent)
    : QPushButton(parent)
    , m_action(action)
{
    connect(action, &QAction::changed, this, &ActionButton::sync);
    // The action is the context object, so Qt drops the connection when the action is destroyed.
    // The lambda holds a copy of the guarded pointer.
    connect(this, &QPushButton::clicked, action, [a = m_action] {
        if (a && a->isEnabled())
            a->trigger();
    });
    sync();
}

void ActionButton::sync()
{
    if (!m_action)
        return;
    setText(m_action->text());
    setToolTip(m_action->toolTip());
    setEnabled(m_action->isEnabled());
    // Hidden and shown with the action; a button never shown by its window stays hidden anyway.
    setVisible(m_action->isVisible());
}

QPoint dropDownPosition(const QWidget* anchor, const QSize& size)
{
    QPoint pos = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (const QScreen* s = anchor->screen()) {
        const QRect area = s->availableGeometry();
        if (pos.y() + size.height() > area.bottom())
            pos.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - size.height());
        // The inner qMax keeps the upper limit from falling below the left edge when the drop-down
        // is wider than the screen; qBound needs ordered limits. With an area from 0 to 1919 and a
        // width of 400, x = 1800 becomes 1519.
        pos.setX(qBound(area.left(), pos.x(), qMax(area.left(), area.right() - size.width())));
    }
    return pos;
}

} // namespace pv
