#pragma once
// The drag object of record grids: the ids of the dragged records and, from the moment the drag cursor
// was last computed, whether the drag is a copy (Ctrl held). The tag trees hand that flag on with each
// dropped record.
#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <memory>
#include <qnamespace.h>

class QWidget;

// Drag cursor numbers.
inline constexpr int crDrag = -12;
inline constexpr int crNoDrop = -13;
inline constexpr int crDragCopy = 2100;

// The mouse cursor a drag cursor number stands for.
Qt::CursorShape PvDragCursorShape(int cursor);

class TPvQjDragRecordControlObject {
public:
    // control: the control the records are dragged from (a grid site); not owned.
    explicit TPvQjDragRecordControlObject(QWidget* control);
    virtual ~TPvQjDragRecordControlObject();

    QWidget* Control() const;
    // Whether the control reports a copy drag: true while Ctrl is held.
    virtual bool IsCopyDragDrop() const;
    // Records the copy state; crDragCopy over an accepting target during a copy drag, otherwise
    // crDrag when accepted and crNoDrop when not.
    virtual int GetDragCursor(bool accepted, int x, int y);
    bool GetDropFlag() const { return m_dropFlag; }

    // Ids of the dragged records, in selection order.
    QList<qint64> Keys;

private:
    QPointer<QWidget> m_control;
    bool m_dropFlag = false;
};

// Entries dragged from the article lists, with the tag node they were shown under.
class TPvQjArticleTagDragRecordControlObject : public TPvQjDragRecordControlObject {
public:
    using TPvQjDragRecordControlObject::TPvQjDragRecordControlObject;
    QString NodeName;
};

// Photos dragged from the photo cards, with the tag they were shown under.
class TPvQjPhotoTagDragRecordControlObject : public TPvQjDragRecordControlObject {
public:
    using TPvQjDragRecordControlObject::TPvQjDragRecordControlObject;
    QString TagName;
};

// Notes dragged from the note grid, with the tag they were shown under.
class TPvQjNoteTagDragRecordControlObject : public TPvQjDragRecordControlObject {
public:
    using TPvQjDragRecordControlObject::TPvQjDragRecordControlObject;
    QString TagName;
};

// Carries a drag object through a Qt drag (the drag owns it); targets read it with qobject_cast.
class TPvQjDragRecordMimeData : public QMimeData {
    Q_OBJECT
public:
    explicit TPvQjDragRecordMimeData(std::unique_ptr<TPvQjDragRecordControlObject> object);
    ~TPvQjDragRecordMimeData() override;
    TPvQjDragRecordControlObject* Object() const { return m_object.get(); }

private:
    std::unique_ptr<TPvQjDragRecordControlObject> m_object;
};
