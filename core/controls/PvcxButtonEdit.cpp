/*
 * Turns a list of button descriptions into tool buttons placed inside the right end of a line
 * edit. A change to the list or to the read-only state emits Changed, on which every edit using
 * those properties discards its button widgets, makes new ones and lays them out. A resize repeats
 * the layout alone. Clicks travel back through the properties object, which reports the edit and
 * the button's index.
 */
#include "core/controls/PvcxButtonEdit.h"

#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

TPvcxButtonEditProperties::TPvcxButtonEditProperties(QObject* parent) : QObject(parent)
{
}

int TPvcxButtonEditProperties::AddButton(const TPvcxEditButton& button)
{
    m_buttons.append(button);
    emit Changed();
    return int(m_buttons.size()) - 1;
}

void TPvcxButtonEditProperties::SetButton(int index, const TPvcxEditButton& button)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    m_buttons[index] = button;
    emit Changed();
}

void TPvcxButtonEditProperties::ClearButtons()
{
    m_buttons.clear();
    emit Changed();
}

void TPvcxButtonEditProperties::SetReadOnly(bool value)
{
    if (m_readOnly == value)
        return;
    m_readOnly = value;
    emit Changed();
}

void TPvcxButtonEditProperties::SetOwnReadOnly(bool value)
{
    // SetReadOnly emits only when its value differs, so a change of the own flag alone is not
    // announced.
    m_ownReadOnly = value;
    SetReadOnly(value);
}

TPvcxButtonEdit::TPvcxButtonEdit(QWidget* parent, TPvcxButtonEditProperties* properties)
    : QLineEdit(parent), m_properties(properties ? properties : new TPvcxButtonEditProperties(this))
{
    connect(m_properties, &TPvcxButtonEditProperties::Changed, this, &TPvcxButtonEdit::rebuild);
    rebuild();
}

void TPvcxButtonEdit::rebuild()
{
    qDeleteAll(m_buttonWidgets);
    m_buttonWidgets.clear();
    if (!m_properties)
        return;
    setReadOnly(m_properties->ReadOnly());
    const QList<TPvcxEditButton>& buttons = m_properties->Buttons();
    for (int i = 0; i < buttons.size(); ++i) {
        const TPvcxEditButton& b = buttons[i];
        auto* w = new QToolButton(this);
        w->setText(b.Caption);
        w->setIcon(b.Glyph);
        w->setToolTip(b.Hint);
        w->setEnabled(b.Enabled);
        // A child added to a parent already on screen stays hidden until it is shown explicitly.
        w->setVisible(b.Visible);
        w->setAutoRaise(false);
        w->setFocusPolicy(Qt::NoFocus);
        w->setCursor(Qt::ArrowCursor);
        w->setToolButtonStyle(b.Glyph.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
        // The captured index keeps matching the list because a change to the list rebuilds all
        // widgets.
        connect(w, &QToolButton::clicked, this, [this, i] {
            if (m_properties)
                emit m_properties->ButtonClick(this, i);
        });
        m_buttonWidgets.append(w);
    }
    layoutButtons();
}

void TPvcxButtonEdit::layoutButtons()
{
    const QRect r = contentsRect();
    int right = r.right() + 1;
    for (int i = int(m_buttonWidgets.size()) - 1; i >= 0; --i) {
        QToolButton* w = m_buttonWidgets[i];
        // isHidden, not !isVisible: before the edit itself is shown no button is visible, yet its
        // space must be reserved.
        if (w->isHidden())
            continue;
        // Placed from the last button leftwards, at least square. In a 200 by 20 area starting at
        // 0, hints of 16 and 30 put the last button at 170 and the first, widened to 20, at 150;
        // the right text margin becomes 50.
        const int width = qMax(r.height(), w->sizeHint().width());
        right -= width;
        w->setGeometry(right, r.top(), width, r.height());
    }
    const QMargins m = textMargins();
    setTextMargins(m.left(), m.top(), r.right() + 1 - right, m.bottom());
}

void TPvcxButtonEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    layoutButtons();
}
