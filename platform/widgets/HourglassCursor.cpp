/*
 * Pushes a wait cursor on Qt's override stack and pops it only if it was pushed, so nested objects
 * stay balanced.
 */
#include "platform/widgets/HourglassCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace pv {

HourglassCursor::HourglassCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_set = true;
    }
}

HourglassCursor::~HourglassCursor()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace pv
