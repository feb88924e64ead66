/*
 * GetDragCursor samples the copy state each time it runs and keeps it for the drop, and
 * PvDragCursorShape turns the number it returns into a Qt cursor.
 */
#include "core/controls/PvQjDragRecordControlObject.h"

#include <QGuiApplication>
#include <QWidget>

Qt::CursorShape PvDragCursorShape(int cursor)
{
    switch (cursor) {
    case crDragCopy:
        return Qt::DragCopyCursor;
    case crDrag:
        return Qt::DragMoveCursor;
    case crNoDrop:
        return Qt::ForbiddenCursor;
    default:
        return Qt::ArrowCursor;
    }
}

TPvQjDragRecordControlObject::TPvQjDragRecordControlObject(QWidget* control) : m_control(control)
{
}

TPvQjDragRecordControlObject::~TPvQjDragRecordControlObject() = default;

QWidget* TPvQjDragRecordControlObject::Control() const
{
    return m_control;
}

bool TPvQjDragRecordControlObject::IsCopyDragDrop() const
{
    // Asks for the keys held right now; keyboardModifiers() only knows the state as of the last
    // event Qt received.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

int TPvQjDragRecordControlObject::GetDragCursor(bool accepted, int x, int y)
{
    // Stored before the target's answer counts: with Ctrl over a refusing target the result is
    // crNoDrop, yet the flag is true.
    m_dropFlag = IsCopyDragDrop();
    if (accepted && m_dropFlag)
        return crDragCopy;
    return accepted ? crDrag : crNoDrop;
}

TPvQjDragRecordMimeData::TPvQjDragRecordMimeData(std::unique_ptr<TPvQjDragRecordControlObject> object) : m_object(std::move(object))
{
}

TPvQjDragRecordMimeData::~TPvQjDragRecordMimeData() = default;
