/*
 * Runs a two-page pane for picking a day or a month of a year and reports picks through callbacks
 * its owner sets. The calendars paint their own cells from options read at paint time and from a
 * set of days gathered for the shown page. On the month page the year box, month tree and small
 * calendar mirror one another: a change in one is written to the others while m_syncing or a
 * signal blocker holds back their answers, then DoMonthSelected reports it. The focused month is
 * read from the controller, so the controller has to move before a report.
 */
#include "article_library/framCalendar.h"

#include "article_library/dmArticle.h"
#include "article_library/dmArticleMonthViewMode.h"
#include "core/PvJCalendarOptions.h"
#include "platform/ColorsGui.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

namespace {

QColor bgr(int value)
{
    return pv::toQColor(pv::TColor(value));
}

} // namespace

TPvJCalendarPaintOptions TPvJCalendarPaintOptions::Read()
{
    TPvJCalendarPaintOptions o;
    static_cast<pv::CalendarPaintOptions&>(o) = PvJReadCalendarPaintOptions();
    return o;
}

// ---------------------------------------------------------------------------------------------

TPvJArticleCalendar::TPvJArticleCalendar(QWidget* parent)
    : QCalendarWidget(parent)
{
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    connect(this, &QCalendarWidget::currentPageChanged, this, [this] { RefreshStorage(); });
    setAcceptDrops(false); // no dropping entries on a date
    RefreshStorage();
}

// Asked afresh for the header and for each painted cell rather than cached, so changed options
// show at the next repaint. A set OptionsSource replaces the database read.
TPvJCalendarPaintOptions TPvJArticleCalendar::options() const
{
    return OptionsSource ? OptionsSource() : TPvJCalendarPaintOptions::Read();
}

void TPvJArticleCalendar::SetBoldDays(bool on)
{
    m_boldDays = on;
    updateCells();
}

// Rebuilds m_days from scratch for the shown page. Without the article module, its table or the
// date field the set ends up empty and no day is bold.
void TPvJArticleCalendar::RefreshStorage()
{
    m_days.clear();
    if (dmArticle && dmArticle->cdsAllArticleByDateTable) {
        // The shown page spans the weeks around the month.
        const QDate first(yearShown(), monthShown(), 1);
        // Dates are compared as day counts from 30 December 1899. The first of January 2024 is day
        // 45292, so its window runs from 45285 to 45337, enough for the six weeks a page shows.
        const double from = double(QDate(1899, 12, 30).daysTo(first.addDays(-7)));
        const double to = double(QDate(1899, 12, 30).daysTo(first.addDays(45)));
        const pv::DataTable& t = *dmArticle->cdsAllArticleByDateTable;
        const int field = t.fieldIndex(QStringLiteral("PQZJAR_ARTICLE_DATE"));
        if (field >= 0)
            for (const pv::RowId id : t.rowIds()) {
                // The fraction is the time of day: 45292.75 is floored to 45292 and lands on 1
                // January 2024. Several entries on one day become one member of the set.
                const double day = t.value(id, field).toFloat();
                if (day >= from && day <= to)
                    m_days.insert(QDate(1899, 12, 30).addDays(qint64(std::floor(day))));
            }
    }
    // The cells are a child view of their own: updating the calendar alone leaves them as painted.
    updateCells();
}

QColor TPvJArticleCalendar::HeaderColor() const
{
    return pv::CalendarHeaderColor(options());
}

void TPvJArticleCalendar::paintEvent(QPaintEvent* event)
{
    // The header (navigation bar) follows the options on every paint.
    if (QWidget* bar = findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette pal = bar->palette();
        const QColor header = HeaderColor();
        // Setting a palette brings on another paint, so the bar is touched just when the colour
        // differs; writing it on every paint could keep the widget repainting.
        if (pal.color(QPalette::Window) != header) {
            pal.setColor(QPalette::Window, header);
            pal.setColor(QPalette::Base, header);
            bar->setPalette(pal);
            bar->setAutoFillBackground(true);
        }
    }
    QCalendarWidget::paintEvent(event);
}

// Replaces the base class's cell painting entirely, so background, text colour, selection and bold
// marks are settled here. The fill comes first because the day is drawn over it.
void TPvJArticleCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const
{
    const TPvJCalendarPaintOptions o = options();
    // Background: colours instead of the background picture, else white (no picture here).
    painter->fillRect(rect, o.HideCalImage != 0 ? bgr(o.CalBackColor) : QColor(Qt::white));
    // The plain look: the day's own text format, other months grey.
    const QTextCharFormat format = dateTextFormat(date);
    QColor text = format.foreground().style() != Qt::NoBrush ? format.foreground().color() : palette().color(QPalette::Text);
    if (date.month() != monthShown())
        text = palette().color(QPalette::Disabled, QPalette::Text);
    pv::PaintCalendarDay(*painter, rect, date, date == selectedDate(), IsBoldDay(date), o, text);
}

// ---------------------------------------------------------------------------------------------

TframCalendar::TframCalendar(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framCalendar"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages);

    DayCalendar = new TPvJArticleCalendar(m_pages);
    DayCalendar->setObjectName(QStringLiteral("dnDayCalendar"));
    m_pages->addWidget(DayCalendar);
    connect(DayCalendar, &QCalendarWidget::selectionChanged, this, [this] {
        if (OnDaySelected)
            OnDaySelected(DayCalendar->selectedDate(), DayCalendar->selectedDate());
    });

    auto* monthPage = new QWidget(m_pages);
    auto* monthLayout = new QVBoxLayout(monthPage);
    monthLayout->setContentsMargins(0, 0, 0, 0);
    auto* yearRow = new QHBoxLayout();
    yearRow->addWidget(new QLabel(tr("Year:"), monthPage));
    YearEdit = new QSpinBox(monthPage);
    YearEdit->setObjectName(QStringLiteral("cxseYear"));
    YearEdit->setRange(1, 9999);
    YearEdit->setValue(dmArticleMonthViewMode ? dmArticleMonthViewMode->Year : QDate::currentDate().year());
    // With tracking on, typing 2024 would report 2, 20 and 202 on the way, and YearChanged would
    // replace such values with the current year.
    YearEdit->setKeyboardTracking(false);
    yearRow->addWidget(YearEdit, 1);
    monthLayout->addLayout(yearRow);
    MonthTree = new QTreeView(monthPage);
    MonthTree->setObjectName(QStringLiteral("cxtlMonth"));
    MonthTree->setHeaderHidden(true);
    monthLayout->addWidget(MonthTree, 1);

    MonthCalendarPanel = new QWidget(monthPage);
    auto* panelLayout = new QVBoxLayout(MonthCalendarPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout();
    auto* showButton = new QToolButton(MonthCalendarPanel);
    showButton->setObjectName(QStringLiteral("imgShow"));
    showButton->setToolTip(tr("Show Calendar"));
    showButton->setArrowType(Qt::UpArrow);
    auto* hideButton = new QToolButton(MonthCalendarPanel);
    hideButton->setObjectName(QStringLiteral("imgHide"));
    hideButton->setToolTip(tr("Hide Calendar"));
    hideButton->setArrowType(Qt::DownArrow);
    bar->addStretch(1);
    bar->addWidget(showButton);
    bar->addWidget(hideButton);
    panelLayout->addLayout(bar);
    MonthCalendar = new TPvJArticleCalendar(MonthCalendarPanel);
    MonthCalendar->setObjectName(QStringLiteral("dnMonthCalendar"));
    panelLayout->addWidget(MonthCalendar, 0, Qt::AlignCenter);
    monthLayout->addWidget(MonthCalendarPanel);
    m_pages->addWidget(monthPage);
    connect(showButton, &QToolButton::clicked, this, [this] { SetCalendarExpanded(true); });
    connect(hideButton, &QToolButton::clicked, this, [this] { SetCalendarExpanded(false); });
    connect(MonthCalendar, &QCalendarWidget::currentPageChanged, this, [this] { MonthCalendarChanged(); });
    connect(MonthCalendar, &QCalendarWidget::selectionChanged, this, [this] { MonthCalendarChanged(); });

    if (dmArticleMonthViewMode) {
        m_controller = dmArticleMonthViewMode->CreateController();
        m_model = new pv::DataTreeModel(m_controller->View(), {QStringLiteral("MonthNameWithCount"), QStringLiteral("ArticleCount")},
                                        QStringLiteral("Month"), QStringLiteral("MonthParent"), this);
        MonthTree->setModel(m_model);
        MonthTree->setColumnHidden(1, true);
        // setModel gives the tree a new selection model, so this connection has to follow it. The
        // handler moves the controller's row before reporting, since DoMonthSelected reads the
        // focused month from there.
        connect(MonthTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
            if (m_syncing || !index.isValid())
                return;
            m_controller->View().gotoRow(m_model->rowId(index));
            DoMonthSelected(true);
        });
    }
    connect(YearEdit, &QSpinBox::valueChanged, this, [this](int year) { YearChanged(year); });
    m_pages->setCurrentIndex(0);
}

// The tree lets go of the model, then the model goes, and the controller whose view it was built
// on is unregistered last. Left to its parent, the model would be destroyed after the controller
// had been handed back.
TframCalendar::~TframCalendar()
{
    MonthTree->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    if (dmArticleMonthViewMode && m_controller)
        dmArticleMonthViewMode->UnregisterController(m_controller);
}

void TframCalendar::SetCalendarMode(int Mode)
{
    m_mode = Mode;
    m_pages->setCurrentIndex(Mode == 1 ? 1 : 0);
    if (Mode == 1 && dmArticleMonthViewMode)
        dmArticleMonthViewMode->Refresh();
}

QDate TframCalendar::GetNavigatorDate() const
{
    return DayCalendar->selectedDate();
}

// No signal is blocked, so moving to a different date also calls OnDaySelected, as a click would.
void TframCalendar::SetNavigatorDate(const QDate& Date)
{
    DayCalendar->setSelectedDate(Date);
}

int TframCalendar::GetFocusedMonth() const
{
    return m_controller ? m_controller->GetFocusedMonth() : 0;
}

// Moves the controller's row and then the tree's without reporting a pick: m_syncing makes the
// tree's handler return at once. A caller that wants a report follows with DoMonthSelected.
void TframCalendar::FocusMonth(int Month)
{
    if (!m_controller)
        return;
    m_controller->FocusMonth(Month);
    m_syncing = true;
    MonthTree->setCurrentIndex(m_model->indexOf(m_controller->View().currentRow()));
    // The flag is cleared rather than restored, so a caller that still holds it would lose it
    // here.
    m_syncing = false;
}

int TframCalendar::GetYear() const
{
    return YearEdit->value();
}

// The box clamps to 1..9999 and the module gets the clamped value: 12000 arrives as 9999. With the
// box's signal blocked, YearChanged doesn't run.
void TframCalendar::SetYear(int Year)
{
    {
        const QSignalBlocker block(YearEdit);
        YearEdit->setValue(Year);
    }
    if (dmArticleMonthViewMode)
        dmArticleMonthViewMode->SetYear(YearEdit->value());
}

void TframCalendar::SetLastActiveMonth(int Month)
{
    if (dmArticleMonthViewMode)
        dmArticleMonthViewMode->SetLastActiveMonth(Month);
}

void TframCalendar::ReloadMonths()
{
    if (!dmArticleMonthViewMode)
        return;
    dmArticleMonthViewMode->Load();
    MonthTree->expandAll();
}

void TframCalendar::RefreshMonthCounts()
{
    if (dmArticleMonthViewMode)
        dmArticleMonthViewMode->Refresh();
}

// Leaves visible just the button that applies next. The buttons are found by the object names
// given in the constructor and used unchecked, so the names must stay in step.
void TframCalendar::SetCalendarExpanded(bool Value)
{
    m_expanded = Value;
    MonthCalendar->setVisible(Value);
    MonthCalendar->setEnabled(Value);
    MonthCalendarPanel->findChild<QToolButton*>(QStringLiteral("imgShow"))->setVisible(!Value);
    MonthCalendarPanel->findChild<QToolButton*>(QStringLiteral("imgHide"))->setVisible(Value);
}

// Without a listener this returns before even showing or hiding the panel. A month of 0 or less
// means none is focused: the calendar panel is hidden, and the listener still gets that value.
void TframCalendar::DoMonthSelected(bool SyncCalendar)
{
    if (!OnMonthSelected)
        return;
    const int month = GetFocusedMonth();
    if (month <= 0) {
        MonthCalendarPanel->hide();
    } else {
        MonthCalendarPanel->show();
        if (SyncCalendar)
            SyncMonthCalendar();
    }
    OnMonthSelected(month, dmArticleMonthViewMode ? dmArticleMonthViewMode->Year : GetYear());
}

void TframCalendar::SyncMonthCalendar()
{
    const int month = GetFocusedMonth();
    if (month <= 0)
        return;
    m_syncing = true;
    // The blocker also silences the page signal on which the calendar re-reads its own days, hence
    // the explicit RefreshStorage below.
    const QSignalBlocker block(MonthCalendar);
    MonthCalendar->setCurrentPage(GetYear(), month);
    MonthCalendar->setSelectedDate(QDate(GetYear(), month, 1));
    MonthCalendar->RefreshStorage();
    m_syncing = false;
}

void TframCalendar::MonthCalendarChanged()
{
    if (m_syncing)
        return;
    MonthCalendar->RefreshStorage();
    // With 15 March selected, a turn to April 2024 leaves the selection in another month, so 1
    // April 2024 is taken instead.
    const QDate date = MonthCalendar->selectedDate().isValid() && MonthCalendar->selectedDate().month() == MonthCalendar->monthShown()
        ? MonthCalendar->selectedDate()
        : QDate(MonthCalendar->yearShown(), MonthCalendar->monthShown(), 1);
    m_syncing = true;
    if (YearEdit->value() != date.year()) {
        const QSignalBlocker block(YearEdit);
        YearEdit->setValue(date.year());
        if (dmArticleMonthViewMode)
            dmArticleMonthViewMode->SetYear(date.year());
    }
    m_syncing = false;
    FocusMonth(date.month());
    // False because the calendar is the source here: syncing it back would throw its selected day
    // to the first of the month.
    DoMonthSelected(false);
    if (OnCalendarDateChanged)
        OnCalendarDateChanged(date);
}

void TframCalendar::YearChanged(int Year)
{
    // Outside 1800..9999 the current year takes the value's place.
    if (Year < 1800 || Year > 9999) {
        // A typed 1500 lies within the box's own range and ends up here. The blocker keeps the
        // correction from calling this handler a second time.
        const QSignalBlocker block(YearEdit);
        Year = QDate::currentDate().year();
        YearEdit->setValue(Year);
    }
    m_syncing = true;
    if (dmArticleMonthViewMode)
        dmArticleMonthViewMode->SetYear(Year);
    m_syncing = false;
    DoMonthSelected(true);
    // DoMonthSelected returns early when no listener is set, so the calendar is brought into line
    // here for that case too.
    SyncMonthCalendar();
}
