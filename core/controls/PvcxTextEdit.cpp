/*
 * Runs a line edit through three states: hint, empty and real text. Entering the control swaps the
 * hint for an empty field, typing moves it to real text, and leaving it blank brings the hint
 * back. SetDisplayState makes each switch, setting text, colour, cursor and tag together. Because
 * it writes into the same text the user edits, the change handler is detached meanwhile, so the
 * hint never counts as input or emits Change.
 */
#include "core/controls/PvcxTextEdit.h"

#include "core/ui/PvSkinController.h"
#include "platform/ColorsGui.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

namespace {

// Detaches the change handler for a scope; attached again however the scope ends.
class ChangeDetached {
public:
    explicit ChangeDetached(bool& attached) : m_attached(attached) { m_attached = false; }
    // Sets true instead of restoring the earlier value, so an inner scope already attaches the
    // handler again. SetEditText therefore calls SetDisplayState last.
    ~ChangeDetached() { m_attached = true; }
    ChangeDetached(const ChangeDetached&) = delete;
    ChangeDetached& operator=(const ChangeDetached&) = delete;

private:
    bool& m_attached;
};

// Focus moves between windows and into menus are no enter or exit of the control.
bool isControlFocusChange(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

TPvcxTextEdit::TPvcxTextEdit(QWidget* parent) : QLineEdit(parent)
{
    m_selectAllTimer = new QTimer(this);
    m_selectAllTimer->setInterval(100);
    connect(m_selectAllTimer, &QTimer::timeout, this, &TPvcxTextEdit::selectAllTimerFired);
    setCursor(Qt::PointingHandCursor);
    setFrame(false);
    connect(this, &QLineEdit::textChanged, this, &TPvcxTextEdit::textChangeHandler);
    SetDisplayState(255);
}

TPvcxTextEdit::~TPvcxTextEdit()
{
    m_selectAllTimer->stop();
    disconnect(m_selectAllTimer, nullptr, this, nullptr);
}

QString TPvcxTextEdit::EditText() const
{
    return m_tag == 1 ? text() : QString();
}

void TPvcxTextEdit::SetHintText(const QString& text)
{
    m_hintText = text;
    // In the other states the new hint is only stored and appears at the next switch to 255.
    if (hintShown())
        SetDisplayState(255);
}

void TPvcxTextEdit::SetEditText(const QString& text)
{
    ChangeDetached detached(m_changeAttached);
    setText(text);
    // State 1 leaves the text alone, so an empty text also counts as real until the focus leaves.
    SetDisplayState(1);
}

void TPvcxTextEdit::applyColor(const QColor& color)
{
    QPalette pal = palette();
    // The disabled group is left out, so a disabled edit keeps its usual text colour.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group, QPalette::Text, color);
    setPalette(pal);
}

void TPvcxTextEdit::SetDisplayState(int state)
{
    ChangeDetached detached(m_changeAttached);
    const QPalette system = QApplication::palette();
    switch (state) {
    case 255:
        applyColor(pv::toQColor(pv::clGrayText, system));
        setText(m_hintText);
        setCursor(Qt::PointingHandCursor);
        m_tag = -1;
        break;
    case 0:
        applyColor(pv::toQColor(pv::clGrayText, system));
        clear();
        setCursor(Qt::PointingHandCursor);
        m_tag = 0;
        break;
    case 1:
        applyColor(pv::toQColor(pv::clWindowText, system));
        unsetCursor();
        m_tag = 1;
        break;
    default:
        return;
    }
    pv::setWidgetTag(this, m_tag);
}

void TPvcxTextEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!isControlFocusChange(event->reason()))
        return;
    if (hintShown())
        SetDisplayState(0);
    // Selecting at once would be undone by a click, whose press is handled after the focus change
    // and places the caret. The timer repeats by nature; its handler stops it after the first run.
    m_selectAllTimer->start();
}

void TPvcxTextEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!isControlFocusChange(event->reason()))
        return;
    // A text of blanks alone is replaced by the hint as well.
    if (text().trimmed().isEmpty() || hintShown())
        SetDisplayState(255);
}

void TPvcxTextEdit::keyPressEvent(QKeyEvent* event)
{
    // The hint can still be up with the focus inside, for example after a window switch, which
    // focusInEvent skips. It is cleared first so that the key lands in an empty field.
    if (hintShown()) {
        // The keypad flag is masked out before the comparison, so only Ctrl may be held;
        // Ctrl+Shift+A goes to the base class.
        SetDisplayState(0);
    } else if (event->key() == Qt::Key_A && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TPvcxTextEdit::selectAllTimerFired()
{
    m_selectAllTimer->stop();
    selectAll();
}

void TPvcxTextEdit::textChangeHandler()
{
    if (!m_changeAttached)
        return;
    if (!hintShown())
        SetDisplayState(text().trimmed().isEmpty() ? 0 : 1);
    emit Change();
}
