/*
 * Borrows a control from the form, shows it in a popup frame under the edit and hands it back on
 * closing. DropDown remembers the control's parent, moves it into the frame, then sizes and places
 * the frame. Closing is finished in eventFilter on the frame's Hide event: there returnControl
 * restores the parent and PopupClosed is emitted. The button toggles the popup in both view
 * styles, the text area only in the hide-cursor style.
 */
#include "core/controls/PvcxPopupEdit.h"

#include "core/ui/PvWidgets.h"

#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TPvcxPopupEditProperties::TPvcxPopupEditProperties(QObject* parent) : QObject(parent)
{
}

void TPvcxPopupEditProperties::SetViewStyle(ViewStyle style)
{
    if (m_viewStyle == style)
        return;
    m_viewStyle = style;
    emit Changed();
}

void TPvcxPopupEditProperties::SetPopupControl(QWidget* control)
{
    m_popupControl = control;
    emit Changed();
}

TPvcxPopupEdit::TPvcxPopupEdit(QWidget* parent)
    : QLineEdit(parent), m_properties(new TPvcxPopupEditProperties(this)), m_button(new QToolButton(this))
{
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    connect(m_button, &QToolButton::clicked, this, [this] { DroppedDown() ? CloseUp() : DropDown(); });
    connect(m_properties, &TPvcxPopupEditProperties::Changed, this, &TPvcxPopupEdit::applyProperties);
    applyProperties();
}

TPvcxPopupEdit::~TPvcxPopupEdit()
{
    // The control belongs to the form: it must not die with the popup.
    returnControl();
}

void TPvcxPopupEdit::applyProperties()
{
    const bool hideCursor = m_properties->GetViewStyle() == TPvcxPopupEditProperties::vsHideCursor;
    setReadOnly(hideCursor);
    setCursor(hideCursor ? Qt::ArrowCursor : Qt::IBeamCursor);
    layoutButton();
}

bool TPvcxPopupEdit::DroppedDown() const
{
    return m_popup && m_popup->isVisible();
}

void TPvcxPopupEdit::DropDown()
{
    QWidget* control = m_properties->PopupControl();
    if (!control || DroppedDown())
        return;
    // Emitted before the size is measured, so a handler can still fill the control and have its
    // new size hint used.
    emit Popup();
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_popup->installEventFilter(this);
    }
    if (control->parentWidget() != m_popup) {
        m_controlParent = control->parentWidget();
        m_popup->layout()->addWidget(control);
        control->show();
    }
    // At least as wide as the edit; the 2 covers the layout's margins of 1 above and below. An
    // edit 200 wide with a control hint of 150 by 300 gives 200 by 302.
    const QSize size(qMax(width(), control->sizeHint().width()), control->sizeHint().height() + 2);
    const QPoint pos = pv::dropDownPosition(this, size);
    m_popup->resize(size);
    m_popup->move(pos);
    m_popup->show();
    control->setFocus(Qt::PopupFocusReason);
}

void TPvcxPopupEdit::CloseUp()
{
    if (DroppedDown())
        m_popup->hide(); // the Hide event finishes the close
}

void TPvcxPopupEdit::returnControl()
{
    QWidget* control = m_properties->PopupControl();
    // Does nothing unless the control is in the popup now, so a repeated call cannot overwrite the
    // parent it already has.
    if (!m_popup || !control || control->parentWidget() != m_popup)
        return;
    control->hide();
    // If the former parent has been destroyed, the pointer is null and the control is left as a
    // hidden top-level widget.
    control->setParent(m_controlParent);
}

bool TPvcxPopupEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_popup && event->type() == QEvent::MouseButtonPress) {
        // A click on the edit closes the popup; it must not open it again right away.
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // Qt normally replays the press that closed a popup to the widget beneath; here that would
        // be the edit or its button, which would drop down again.
        if (rect().contains(mapFromGlobal(global)))
            m_popup->setAttribute(Qt::WA_NoMouseReplay);
    }
    // Reached both through CloseUp and when Qt closes the popup after a click outside. m_closing
    // keeps a further Hide during the hand-back or in a PopupClosed slot from running this twice.
    if (watched == m_popup && event->type() == QEvent::Hide && !m_closing) {
        m_closing = true;
        returnControl();
        emit PopupClosed();
        m_closing = false;
    }
    return QLineEdit::eventFilter(watched, event);
}

void TPvcxPopupEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_properties->DropDownOnClick()) {
        event->accept();
        DroppedDown() ? CloseUp() : DropDown();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TPvcxPopupEdit::layoutButton()
{
    const QRect r = contentsRect();
    const int w = qMax(16, style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    m_button->setGeometry(r.right() + 1 - w, r.top(), w, r.height());
    const QMargins m = textMargins();
    // The text margin equals the button's width, so text does not run beneath it. contentsRect
    // ignores text margins, so repeated layouts do not shrink the area.
    setTextMargins(m.left(), m.top(), w, m.bottom());
}

void TPvcxPopupEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    layoutButton();
}
