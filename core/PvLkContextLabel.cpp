/*
 * Shows rotating one-line messages in a label and ties such labels to the panels that hold them. A
 * timer drives a label through a loop: the message stays for its display time, the caption goes
 * blank for a pause, then the callback set by AttachLabel takes the next message from the context
 * and hands it to SetContext. The underlined font doubles as the mouse-over flag that holds the
 * loop, and the tooltip keeps the full text from which the shortened caption is rebuilt. The
 * manager starts the context before it makes controllers, and a controller deletes its own label.
 */
#include "core/PvLkContextLabel.h"

#include "core/PvJContextLabelManager.h"
#include "core/PvLkContext.h"
#include "platform/Colors.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {
const QString kInitialCaption = QStringLiteral("Parvane Jotara: sweet memories forever...");
const QString kEllipsis = QStringLiteral("\u00B7\u00B7\u00B7");

QColor toQColor(std::int32_t c)
{
    return QColor(pv::GetRValue(c), pv::GetGValue(c), pv::GetBValue(c));
}
} // namespace

TPvLkContextLabel::TPvLkContextLabel(QWidget* parent, TPvLkContext* context) : QLabel(parent)
{
    setText(kInitialCaption);
    setCursor(Qt::PointingHandCursor);
    // The ignored width hint lets the layout shrink the label, so a long message is shortened by
    // FitText instead of widening the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
    m_timer = new QTimer(this);
    m_timer->setInterval(kCycleInterval);
    connect(m_timer, &QTimer::timeout, this, [this] { CycleTick(); });
    m_timer->start();
    (context ? *context : PvLkContext()).AttachLabel(*this);
}

TPvLkContextLabel::~TPvLkContextLabel() = default;

void TPvLkContextLabel::SetDefaultFontColor(std::int32_t color)
{
    m_defaultColor = color;
    QPalette p = palette();
    if (color == -1)
        p.setColor(foregroundRole(), QPalette().color(foregroundRole()));
    else
        p.setColor(foregroundRole(), toQColor(color));
    setPalette(p);
}

void TPvLkContextLabel::SetContext(std::int32_t color, int displayTime, const QString& url,
                                   const QString& link, const QString& text)
{
    QPalette p = palette();
    // The message's own colour wins, then the label's default; with both at -1 the application
    // palette is used, so the colour of the previous message does not linger.
    const std::int32_t used = color == -1 ? m_defaultColor : color;
    p.setColor(foregroundRole(), used == -1 ? QPalette().color(foregroundRole()) : toQColor(used));
    setPalette(p);
    // Changing the interval restarts the running timer, so the message gets its full time; with 0
    // or less the current interval stays in force.
    if (displayTime > 0)
        m_timer->setInterval(displayTime);
    setToolTip(text);
    setText(FitText(text));
    m_link = link;
    m_baseAddress = url;
}

int TPvLkContextLabel::CycleInterval() const
{
    return m_timer->interval();
}

// With a 5000 ms message and the default pause, one tick blanks the caption after 5000 ms and the
// next, 2000 ms later, asks for a message. If none comes, the caption stays empty and the label
// asks again after each pause.
void TPvLkContextLabel::CycleTick()
{
    if (font().underline()) {
        // The mouse rests on the message: keep it and look again later.
        m_timer->setInterval(kCycleInterval);
        return;
    }
    if (!text().isEmpty()) {
        // The tooltip goes too, or a resize during the pause would bring the old text back.
        setToolTip(QString());
        setText(QString());
        m_timer->setInterval(m_pause > 0 ? m_pause : kDefaultPause);
        return;
    }
    if (m_onGetContextMsg)
        m_onGetContextMsg(*this);
}

// Cuts one character at a time from the end until the rest plus the ellipsis fits. With glyphs 10
// pixels wide and 80 pixels available, twelve characters become five and the three dots; where
// even the dots do not fit, they are returned alone.
QString TPvLkContextLabel::FitText(const QString& text) const
{
    const QFontMetrics metrics(font());
    const int available = contentsRect().width();
    if (metrics.horizontalAdvance(text) <= available)
        return text;
    QString head = text;
    while (!head.isEmpty() && metrics.horizontalAdvance(head + kEllipsis) > available)
        head.chop(1);
    return head + kEllipsis;
}

void TPvLkContextLabel::OpenCurrentLink()
{
    const QString address = m_baseAddress + m_link;
    if (address.isEmpty())
        return;
    if (!m_opener) {
        pv::openOutsideLink(address);
        return;
    }
    const QUrl url(address.trimmed());
    if (pv::isOpenableLink(url))
        m_opener(url);
}

void TPvLkContextLabel::SetUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void TPvLkContextLabel::enterEvent(QEnterEvent* event)
{
    // Underlining a blank caption would make CycleTick hold the pause for as long as the mouse
    // rests there.
    if (!text().isEmpty())
        SetUnderline(true);
    QLabel::enterEvent(event);
}

void TPvLkContextLabel::leaveEvent(QEvent* event)
{
    SetUnderline(false);
    QLabel::leaveEvent(event);
}

void TPvLkContextLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        !text().isEmpty())
        OpenCurrentLink();
    QLabel::mouseReleaseEvent(event);
}

void TPvLkContextLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (!toolTip().isEmpty())
        setText(FitText(toolTip()));
}

// ---------------------------------------------------------------------------------------------

void TPvLkContext::AttachLabel(TPvLkContextLabel& label)
{
    label.setText(m_initialText);
    // The lambda keeps a bare pointer to this context, so the context must outlive the labels
    // attached to it.
    label.SetOnGetContextMsg([this](TPvLkContextLabel& l) { NextMessage(l); });
}

void TPvLkContext::NextMessage(TPvLkContextLabel& label)
{
    const std::optional<TPvLkContextMessage> message = TakeNextMessage();
    if (message)
        label.SetContext(message->Color, message->DisplayTime, message->BaseAddress, message->Link,
                         message->Text);
}

// ---------------------------------------------------------------------------------------------

struct TPvJContextLabelController::Guard {
    // The panel may be freed first and take the label with it.
    QPointer<TPvLkContextLabel> label;
};

TPvJContextLabelController::TPvJContextLabelController(QWidget* panel, TPvLkContext* context)
    : m_label(std::make_unique<Guard>())
{
    auto* label = new TPvLkContextLabel(panel, context);
    TPvLkContext& source = context ? *context : PvLkContext();
    label->SetURL(source.BaseAddress());
    label->SetDefaultFontColor(pv::RGBColor(0, 48, 96));
    QFont f = label->font();
    f.setPointSize(9);
    f.setBold(false);
    f.setItalic(false);
    label->setFont(f);
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
    if (panel) {
        QLayout* layout = panel->layout();
        if (!layout) {
            layout = new QHBoxLayout(panel);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(label);
    }
    m_label->label = label;
}

TPvJContextLabelController::~TPvJContextLabelController()
{
    // Null when the panel has already deleted the label as its child; deleting null does nothing.
    delete m_label->label.data();
}

void TPvJContextLabelController::SetActive(bool)
{
    // Labels are shown whatever the option says.
}

TPvLkContextLabel* TPvJContextLabelController::Label() const
{
    return m_label->label.data();
}

// ---------------------------------------------------------------------------------------------

TPvJContextLabelManager::TPvJContextLabelManager(bool showLabels, TPvLkContext* context)
    : ShowLabels(showLabels), m_context(context ? context : &PvLkContext())
{
    m_context->StartContext();
}

TPvJContextLabelManager::~TPvJContextLabelManager() = default;

TPvJContextLabelController* TPvJContextLabelManager::AddLabel(QWidget* panel)
{
    auto controller = std::make_unique<TPvJContextLabelController>(panel, m_context);
    if (!ShowLabels)
        controller->SetActive(false);
    m_controllers.push_back(std::move(controller));
    return m_controllers.back().get();
}

// Erasing the controller also deletes its label; a pointer that is not in the list changes
// nothing.
void TPvJContextLabelManager::RemoveLabel(TPvJContextLabelController* controller)
{
    for (auto it = m_controllers.begin(); it != m_controllers.end(); ++it) {
        if (it->get() == controller) {
            m_controllers.erase(it);
            return;
        }
    }
}
