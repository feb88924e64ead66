// The editor window's keyboard-state panel: the lock keys and the entry view's insert or overwrite
// typing, each shown dark while on and grey while off.
#include "editor_window/frmPvJRichTextEditorParts.h"

#include "platform/widgets/KeyboardLocks.h"

#include <QTextEdit>

namespace {

// Tells the window when a lock key was pressed anywhere in the program.
class LockKeyWatcher : public QObject {
public:
    // The parent owns the watcher, so it goes with the window, and a destroyed QObject drops out
    // of the application's filters by itself.
    LockKeyWatcher(QObject* parent, std::function<void()> changed) : QObject(parent), m_changed(std::move(changed))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // One release can pass here more than once, for the native window and then for a widget,
        // so the callback must bear repeated calls.
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
                m_changed();
        }
        // False lets the event go on to its receiver.
        return false;
    }

private:
    std::function<void()> m_changed;
};

} // namespace

void TfrmPvJRichTextEditor::BuildKeyboardPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlKeyboardState"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (QLabel** label : {&m_statusCaps, &m_statusNum, &m_statusScroll, &m_statusInsert}) {
        *label = new QLabel(panel);
        row->addWidget(*label);
    }
    m_statusCaps->setText(QStringLiteral("CAPS"));
    m_statusNum->setText(QStringLiteral("NUM"));
    m_statusScroll->setText(QStringLiteral("SCRL"));
    statusBar()->addPermanentWidget(panel);
    // Each editor window has a watcher of its own, and only the active window reads the keys
    // again.
    new LockKeyWatcher(this, [this] {
        if (isActiveWindow())
            UpdateKeyboardPanel();
    });
    UpdateKeyboardPanel();
}

void TfrmPvJRichTextEditor::UpdateKeyboardPanel()
{
    const pv::KeyboardLocks locks = pv::ReadKeyboardLocks();
    m_statusCaps->setEnabled(locks.Caps);
    m_statusNum->setEnabled(locks.Num);
    m_statusScroll->setEnabled(locks.Scroll);
    const QString unknown = locks.Known ? QString() : QStringLiteral("The lock keys' state cannot be read here.");
    for (QLabel* label : {m_statusCaps, m_statusNum, m_statusScroll})
        label->setToolTip(unknown);
    // Without an entry view the label reads INS.
    QTextEdit* view = EntryView();
    const bool overwrite = view && view->overwriteMode();
    m_statusInsert->setText(overwrite ? QStringLiteral("OVR") : QStringLiteral("INS"));
    // INS and OVR differ by their text alone, so this label stays enabled.
    m_statusInsert->setEnabled(true);
}

// Returns true when the key was used up, so that a calling event filter can keep it from the view.
// Only a plain Insert in the current, editable entry view counts; Shift+Insert and Ctrl+Insert
// pass through.
bool TfrmPvJRichTextEditor::ToggleOverwrite(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* view = qobject_cast<QTextEdit*>(watched);
    if (!view || view != EntryView() || key->key() != Qt::Key_Insert || key->modifiers() != Qt::NoModifier ||
        view->isReadOnly())
        return false;
    view->setOverwriteMode(!view->overwriteMode());
    UpdateKeyboardPanel();
    return true;
}

// Reads the labels, not the keys: with Caps Lock on and the other locks off it gives "CAPS INS" or
// "CAPS OVR".
QString TfrmPvJRichTextEditor::KeyboardStateText() const
{
    QStringList shown;
    for (QLabel* label : {m_statusCaps, m_statusNum, m_statusScroll, m_statusInsert})
        if (label->isEnabled())
            shown << label->text();
    return shown.join(QLatin1Char(' '));
}
