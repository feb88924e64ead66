/*
 * Shows the due reminders in one reusable window and lets the user dismiss them, snooze them or
 * open the event behind one. The reminder engine holds the real state: its RemindersDue signal,
 * like every dismiss or snooze made here, leads to refill, which fetches the due list anew and
 * passes it to ShowReminders. That keeps the list in m_due, rebuilds the rows and shows or hides
 * the window. Each row carries its event id, which links the selection to m_due and to the engine.
 * Attach has to be called first, as dismissing and snoozing do nothing without an engine.
 */
#include "notes/frmPvJReminders.h"

#include "core/ui/PvJLibDlg.h"
#include "notes/PvJReminderEngine.h"
#include "notes/frmPvJDlgSchedulerEvent.h"
#include "platform/DateTime.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The start of the occurrence a reminder is for.
QDateTime dueStart(const TPvJSchedulerEventInfoRec& event)
{
    // Without a reminder date the event's own start is used. Otherwise the start is worked out
    // backwards: a reminder at 09:45 set 15 minutes ahead belongs to an occurrence at 10:00.
    if (!pv::isDateTimeSet(event.ReminderDate))
        return pv::toQDateTime(event.Start);
    return pv::toQDateTime(event.ReminderDate).addSecs(qint64(event.ReminderMinutes) * 60);
}

} // namespace

// The values are minutes, from 5 up to 2880, which is two days.
QList<int> TfrmPvJReminders::SnoozeChoices()
{
    return {5, 10, 15, 30, 60, 120, 240, 480, 1440, 2880};
}

TfrmPvJReminders::TfrmPvJReminders(QWidget* parent)
    : TfrmPvQj(parent)
{
    // The session's one window: closing only hides it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setModal(false);
    setObjectName(QStringLiteral("frmPvJReminders"));
    setWindowTitle(QStringLiteral("Reminders"));
    auto* root = new QVBoxLayout(this);
    lblSubject = new QLabel(this);
    lblSubject->setObjectName(QStringLiteral("lblSubject"));
    QFont bold = lblSubject->font();
    bold.setBold(true);
    lblSubject->setFont(bold);
    lblStart = new QLabel(this);
    lblStart->setObjectName(QStringLiteral("lblStart"));
    root->addWidget(lblSubject);
    root->addWidget(lblStart);
    lvReminders = new QTreeWidget(this);
    lvReminders->setObjectName(QStringLiteral("lvReminders"));
    lvReminders->setRootIsDecorated(false);
    lvReminders->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvReminders->setHeaderLabels({QStringLiteral("Subject"), QStringLiteral("Start")});
    lvReminders->header()->setStretchLastSection(false);
    lvReminders->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    root->addWidget(lvReminders, 1);
    auto* buttons = new QHBoxLayout();
    btnDismissAll = new QPushButton(QStringLiteral("Dismiss All"), this);
    btnDismissAll->setObjectName(QStringLiteral("btnDismissAll"));
    btnOpenItem = new QPushButton(QStringLiteral("Open Item"), this);
    btnOpenItem->setObjectName(QStringLiteral("btnOpenItem"));
    btnDismiss = new QPushButton(QStringLiteral("Dismiss"), this);
    btnDismiss->setObjectName(QStringLiteral("btnDismiss"));
    buttons->addWidget(btnDismissAll);
    buttons->addStretch(1);
    buttons->addWidget(btnOpenItem);
    buttons->addWidget(btnDismiss);
    root->addLayout(buttons);
    root->addWidget(new QLabel(QStringLiteral("Click Snooze to be reminded again in:"), this));
    auto* snooze = new QHBoxLayout();
    cxcbSnooze = new QComboBox(this);
    cxcbSnooze->setObjectName(QStringLiteral("cxcbSnooze"));
    // The minutes are stored as item data, so SnoozeSelected reads the number and does not have to
    // parse the shown text.
    for (int minutes : SnoozeChoices())
        cxcbSnooze->addItem(TfrmPvJDlgSchedulerEvent::MinutesText(minutes), minutes);
    btnSnooze = new QPushButton(QStringLiteral("Snooze"), this);
    btnSnooze->setObjectName(QStringLiteral("btnSnooze"));
    snooze->addWidget(cxcbSnooze, 1);
    snooze->addWidget(btnSnooze);
    root->addLayout(snooze);
    connect(btnDismissAll, &QPushButton::clicked, this, &TfrmPvJReminders::DismissAll);
    connect(btnDismiss, &QPushButton::clicked, this, &TfrmPvJReminders::DismissSelected);
    connect(btnSnooze, &QPushButton::clicked, this, &TfrmPvJReminders::SnoozeSelected);
    connect(btnOpenItem, &QPushButton::clicked, this, &TfrmPvJReminders::OpenSelected);
    connect(lvReminders, &QTreeWidget::itemDoubleClicked, this, &TfrmPvJReminders::OpenSelected);
    connect(lvReminders, &QTreeWidget::itemSelectionChanged, this, &TfrmPvJReminders::selectionChanged);
    resize(420, 300);
    InitThemeClient();
}

TfrmPvJReminders::~TfrmPvJReminders() = default;

void TfrmPvJReminders::Attach(TPvJReminderEngine* engine)
{
    // Cuts the old engine's signals to this window, so attaching again does not leave two
    // connections and refill twice. Passing null just detaches.
    if (m_engine)
        m_engine->disconnect(this);
    m_engine = engine;
    if (!engine)
        return;
    connect(engine, &TPvJReminderEngine::RemindersDue, this, [this] { refill(); });
    connect(engine, &TPvJReminderEngine::Failed, this, [this](const QString& message) { ShowErrorMessage(message, this); });
}

void TfrmPvJReminders::ShowReminders(const TPvJSchedulerEventInfoArray& due)
{
    // Stored before the rows change, because changing the selection can call selectionChanged,
    // which looks the events up in m_due.
    m_due = due;
    lvReminders->clear();
    for (const TPvJSchedulerEventInfoRec& event : due) {
        auto* item = new QTreeWidgetItem(lvReminders);
        item->setText(0, event.Caption.isEmpty() ? QStringLiteral("(No subject)") : event.Caption);
        item->setText(1, QLocale().toString(dueStart(event), QLocale::ShortFormat));
        item->setData(0, Qt::UserRole, event.Id);
    }
    // An empty list closes the matter: the window hides, and the code below can rely on a first
    // row.
    if (due.isEmpty()) {
        hide();
        return;
    }
    lvReminders->setCurrentItem(lvReminders->topLevelItem(0));
    // Called directly as well, so labels and buttons fit the new list even if the selection signal
    // did not fire.
    selectionChanged();
    setWindowTitle(due.size() == 1 ? QStringLiteral("1 Reminder") : QStringLiteral("%1 Reminders").arg(due.size()));
    show();
    raise();
}

QList<std::int32_t> TfrmPvJReminders::ListedIds() const
{
    QList<std::int32_t> ids;
    for (const TPvJSchedulerEventInfoRec& event : m_due)
        ids << event.Id;
    return ids;
}

// Falls back to the first row when nothing is selected, so the result is empty only for an empty
// list, and the buttons then act on that first reminder.
QList<std::int32_t> TfrmPvJReminders::selectedIds() const
{
    QList<std::int32_t> ids;
    for (QTreeWidgetItem* item : lvReminders->selectedItems())
        ids << item->data(0, Qt::UserRole).toInt();
    if (ids.isEmpty() && lvReminders->topLevelItemCount() > 0)
        ids << lvReminders->topLevelItem(0)->data(0, Qt::UserRole).toInt();
    return ids;
}

void TfrmPvJReminders::refill()
{
    ShowReminders(m_engine ? m_engine->Due() : TPvJSchedulerEventInfoArray{});
}

// Shows the details for a single reminder and only a count for several. Opening needs exactly one;
// dismissing and snoozing work on any number above zero.
void TfrmPvJReminders::selectionChanged()
{
    const QList<std::int32_t> ids = selectedIds();
    const bool one = ids.size() == 1;
    for (const TPvJSchedulerEventInfoRec& event : m_due) {
        if (one && event.Id == ids.first()) {
            lblSubject->setText(event.Caption);
            lblStart->setText(QStringLiteral("Start time: %1").arg(QLocale().toString(dueStart(event), QLocale::LongFormat)));
        }
    }
    if (!one) {
        lblSubject->setText(QStringLiteral("%1 reminders are selected").arg(ids.size()));
        lblStart->clear();
    }
    btnOpenItem->setEnabled(one);
    btnDismiss->setEnabled(!ids.isEmpty());
    btnSnooze->setEnabled(!ids.isEmpty());
}

void TfrmPvJReminders::DismissSelected()
{
    if (!m_engine)
        return;
    // The ids are a separate copy, so the loop is not disturbed if the engine signals and the rows
    // are rebuilt meanwhile.
    for (std::int32_t id : selectedIds())
        m_engine->Dismiss(id);
    refill();
}

void TfrmPvJReminders::DismissAll()
{
    if (!m_engine)
        return;
    for (std::int32_t id : ListedIds())
        m_engine->Dismiss(id);
    refill();
}

void TfrmPvJReminders::SnoozeSelected()
{
    if (!m_engine)
        return;
    const int minutes = cxcbSnooze->currentData().toInt();
    for (std::int32_t id : selectedIds())
        m_engine->Snooze(id, minutes);
    // Reminders the engine no longer reports as due leave the list here; if none is left, the
    // window hides.
    refill();
}

// Serves the button and the double click. With several rows selected, or no handler set, nothing
// happens; the reminder itself is not dismissed by opening.
void TfrmPvJReminders::OpenSelected()
{
    const QList<std::int32_t> ids = selectedIds();
    if (ids.size() == 1 && OnOpenItem)
        OnOpenItem(ids.first());
}
