#include "core/ui/PvWidgets.h"

#include <QAction>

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

} // namespace pv
