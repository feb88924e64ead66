/*
 * Builds a pane that stacks a collapsible list of calendars above a date navigator. The list shows
 * the rows of a controller created by the data module, and its current row is pushed back to the
 * controller's cursor, so that editing and deleting act on the row the user sees. Visibility and
 * period changes travel upwards through callbacks, which may be assigned after construction
 * because they are tested at each call. Whether the list is shown is read from the options on
 * construction and written back on destruction.
 */
#include "notes/framSchedulerCalendar.h"

#include "core/PvAmbrel.h"
#include "core/PvJCalendarOptions.h"
#include "core/PvQjFileDataUtils.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvJObjThemeManager.h"
#include "core/ui/frmPvQj.h"
#include "editor_window/frmPvJDlgResourceEditor.h"
#include "notes/dmSchedulerResource.h"
#include "platform/ColorsGui.h"
#include "platform/data/DataTableModel.h"
#include "platform/widgets/HourglassCursor.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Takes precedence over the program's options while it is set; null means no override. The pointer
// is not owned, so its object must outlive its use here or be replaced by null first.
TPvQjFileDataUtilsAppOptions* g_organizerOptions = nullptr;

// The calendar names with their colour in front.
class CalendarModel : public pv::DataTableModel {
public:
    // The colour is not bound as a column; its field index is looked up once here and serves the
    // decoration of the name column.
    CalendarModel(pv::DataCursor& cursor)
        : pv::DataTableModel(cursor, {QStringLiteral("ResourceName")})
        , m_color(cursor.fieldIndex(QStringLiteral("ResourceColor")))
    {
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DecorationRole && index.isValid()) {
            // The view's row is translated to a row id and then to a cursor position, since the
            // two orders need not agree.
            const int position = cursor().positionOf(rowId(index.row()));
            QPixmap square(12, 12);
            square.fill(pv::toQColor(pv::TColor(cursor().valueAt(position, m_color).toInt())));
            QPainter painter(&square);
            painter.setPen(Qt::gray);
            // A one-pixel outline covers one pixel more than the width and height given, so 11 by
            // 11 from the origin ends on the last pixel of the 12 by 12 square.
            painter.drawRect(0, 0, 11, 11);
            return QIcon(square);
        }
        return pv::DataTableModel::data(index, role);
    }

private:
    int m_color;
};

} // namespace

TPvQjFileDataUtilsAppOptions* PvJOrganizerOptions()
{
    if (g_organizerOptions)
        return g_organizerOptions;
    // Null when neither an override nor the program object exists; callers have to test for it.
    return PvAmbrel ? PvAmbrel->AppOptions() : nullptr;
}

void PvJSetOrganizerOptions(TPvQjFileDataUtilsAppOptions* options)
{
    g_organizerOptions = options;
}


// ---------------------------------------------------------------------------------------------

TframSchedulerResource::TframSchedulerResource(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("framSchedulerResource"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tlSchedulerResource = new QTreeView(this);
    tlSchedulerResource->setObjectName(QStringLiteral("tlSchedulerResource"));
    tlSchedulerResource->setHeaderHidden(true);
    tlSchedulerResource->setRootIsDecorated(false);
    tlSchedulerResource->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlSchedulerResource->setStyleSheet(QStringLiteral("QTreeView { background: white; }"));
    layout->addWidget(tlSchedulerResource);
    // Without the data module m_controller stays null. The frame then shows an empty list and the
    // calendar commands return at once.
    if (dmSchedulerResource) {
        m_controller = dmSchedulerResource->CreateDataController();
        m_controller->OnVisibilityChanged = [this](std::int64_t id, bool visible) {
            if (OnVisibilityChanged)
                OnVisibilityChanged(id, visible);
        };
    }
    HideSelectionColumn();
    RebindDataSource();
}

TframSchedulerResource::~TframSchedulerResource()
{
    // Teardown runs from user to provider: the view lets go of the model, the model is destroyed,
    // and the controller whose cursor it reads is removed last. The module is tested again because
    // it may have gone before this frame.
    tlSchedulerResource->setModel(nullptr);
    m_model.reset();
    if (m_controller && dmSchedulerResource)
        dmSchedulerResource->RemoveController(m_controller);
}

void TframSchedulerResource::HideSelectionColumn()
{
    // Only the name column is bound: the selection column never shows.
}

// Can be called repeatedly: the old model is detached before it is destroyed, and without a
// controller the view is left with no model.
void TframSchedulerResource::RebindDataSource()
{
    tlSchedulerResource->setModel(nullptr);
    m_model.reset();
    if (!m_controller)
        return;
    m_model = std::make_unique<CalendarModel>(m_controller->DataSource());
    tlSchedulerResource->setModel(m_model.get());
    // setModel gives the view a new selection model, so this connection has to be made after it
    // and again at each rebind.
    connect(tlSchedulerResource->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TframSchedulerResource::currentChanged);
    // Starts the view on the cursor's present row; a negative result means the model has no such
    // row, and nothing is focused.
    const int row = m_model->rowOf(m_controller->DataSource().currentRow());
    if (row >= 0)
        tlSchedulerResource->setCurrentIndex(m_model->index(row, 0));
}

void TframSchedulerResource::currentChanged()
{
    const QModelIndex index = tlSchedulerResource->currentIndex();
    // A valid index implies that m_model is set, as the view's indexes come from it.
    if (m_controller && index.isValid())
        m_controller->DataSource().gotoRow(m_model->rowId(index.row()));
}

// Compares the displayed names exactly, case included, and takes the first match from the top.
bool TframSchedulerResource::FocusCalendar(const QString& name)
{
    if (!m_model)
        return false;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->index(row, 0).data().toString() == name) {
            tlSchedulerResource->setCurrentIndex(m_model->index(row, 0));
            // The view signals nothing if this row was already current, so the cursor is moved
            // explicitly in case it stands elsewhere.
            currentChanged();
            return true;
        }
    }
    return false;
}

void TframSchedulerResource::CalendarNameExists(const QString& name, bool& exists) const
{
    exists = m_controller && m_controller->NameExists(name);
}

void TframSchedulerResource::AddCalendar()
{
    if (!m_controller)
        return;
    TPvJSchedulerResourceInfoRec info;
    // Id 0 marks a calendar that is not stored yet; the edit and delete commands read the same
    // value as no calendar focused.
    info.Id = 0;
    info.Selected = true;
    info.Color = kNewCalendarColor;
    runCalendarDialog(QStringLiteral("Add Calendar"), info);
}

void TframSchedulerResource::EditCalendar()
{
    if (!m_controller)
        return;
    TPvJSchedulerResourceInfoRec info;
    m_controller->GetFocusedInfo(info);
    if (info.Id == 0)
        return;
    runCalendarDialog(QStringLiteral("Edit Calendar"), info);
}

// Only name and colour pass through the dialog. The other members of info, such as Id and
// Selected, reach SaveCalendar as the caller filled them. Callers must have checked m_controller.
void TframSchedulerResource::runCalendarDialog(const QString& caption, TPvJSchedulerResourceInfoRec& info)
{
    QPointer<TfrmPvJDlgResourceEditor> dialog = new TfrmPvJDlgResourceEditor(window());
    TPvQjFormGuard<TfrmPvJDlgResourceEditor> guard{dialog};
    dialog->setWindowTitle(caption);
    dialog->OnNameExists = [this](const QString& name, bool& exists) { CalendarNameExists(name, exists); };
    QString name = info.Name;
    // The dialog works on a signed colour while the record holds an unsigned one; casting there
    // and back keeps all 32 bits.
    std::int32_t color = std::int32_t(info.Color);
    if (!dialog->EditCalendar(name, color))
        return;
    info.Name = name;
    info.Color = std::uint32_t(color);
    // A refusal arrives as an exception and is shown here, so that it does not escape into the Qt
    // event handling that started the command.
    try {
        m_controller->SaveCalendar(info);
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}

void TframSchedulerResource::DeleteCalendar()
{
    if (!m_controller)
        return;
    TPvJSchedulerResourceInfoRec info;
    m_controller->GetFocusedInfo(info);
    if (info.Id == 0)
        return;
    // Type 0 is refused with a message, type 1 goes on to the question, and any other type is left
    // alone silently.
    if (info.ResourceType == 0) {
        ShowInfoMessage(QStringLiteral("Default calendars cannot be deleted."), this);
        return;
    }
    if (info.ResourceType != 1)
        return;
    if (AskYesNo(QStringLiteral("Are you sure you want to remove \"%1\" ?").arg(info.Name), this) != mrYes)
        return;
    try {
        // Deletes by focus, not by info.Id, so the cursor must still stand on the calendar named
        // in the question.
        m_controller->DeleteFocused();
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}

// ---------------------------------------------------------------------------------------------

TframSchedulerCalendar::TframSchedulerCalendar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("framSchedulerCalendar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlCalendarList = new QWidget(this);
    pnlCalendarList->setObjectName(QStringLiteral("pnlCalendarList"));
    auto* listLayout = new QVBoxLayout(pnlCalendarList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    framSchedulerResource = new TframSchedulerResource(pnlCalendarList);
    listLayout->addWidget(framSchedulerResource, 1);
    pnlToggleBar = new QWidget(pnlCalendarList);
    pnlToggleBar->setObjectName(QStringLiteral("pnlToggleBar"));
    pnlToggleBar->setFixedHeight(kToggleBarHeight);
    pnlToggleBar->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(pnlToggleBar);
    bar->setContentsMargins(0, 0, 0, 0);
    // Makes both arrow buttons alike. The event filter lets the pane colour the whole bar while
    // the mouse is over either of them.
    const auto toggle = [this](const char* name, Qt::ArrowType arrow, const QString& hint) {
        auto* button = new QToolButton(pnlToggleBar);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        button->setFixedSize(24, kToggleBarHeight);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(hint);
        button->installEventFilter(this);
        return button;
    };
    imgHideCalendar = toggle("imgHideCalendar", Qt::UpArrow, QStringLiteral("Hide Calendars"));
    imgShowCalendar = toggle("imgShowCalendar", Qt::DownArrow, QStringLiteral("Show Calendars"));
    bar->addStretch(1);
    bar->addWidget(imgHideCalendar);
    bar->addWidget(imgShowCalendar);
    bar->addStretch(1);
    listLayout->addWidget(pnlToggleBar);
    layout->addWidget(pnlCalendarList);
    pnlSpacer = new QWidget(this);
    pnlSpacer->setObjectName(QStringLiteral("pnlSpacer"));
    pnlSpacer->setFixedHeight(4);
    pnlSpacer->setAttribute(Qt::WA_StyledBackground);
    layout->addWidget(pnlSpacer);
    cxDateNavigator = new pv::DateNavigator(this);
    cxDateNavigator->setObjectName(QStringLiteral("cxDateNavigator"));
    cxDateNavigator->setFont(font());
    // Given as a function, so the options are read at the time the navigator asks and not frozen
    // at construction.
    cxDateNavigator->OptionsSource = [] { return PvJReadCalendarPaintOptions(); };
    layout->addWidget(cxDateNavigator, 1);
    connect(imgHideCalendar, &QToolButton::clicked, this, [this] { SetCalendarListVisible(false); });
    connect(imgShowCalendar, &QToolButton::clicked, this, [this] { SetCalendarListVisible(true); });
    framSchedulerResource->OnVisibilityChanged = [this](std::int64_t id, bool visible) {
        if (OnCalendarVisibilityChanged)
            OnCalendarVisibilityChanged(id, visible);
    };
    connect(cxDateNavigator, &pv::DateNavigator::PeriodChanged, this, [this](const QDate& first, const QDate& last) {
        if (OnPeriodChanged)
            OnPeriodChanged(first, last);
    });
    const TPvQjFileDataUtilsAppOptions* options = PvJOrganizerOptions();
    // Needs the list, the bar and both buttons to exist, hence its place after them. Without
    // options the list starts visible.
    SetCalendarListVisible(options ? options->GetMyOrganizerSchedulerResource() : true);
    m_themeClient = std::make_unique<TPvQjThemeClient>();
    // The handler is assigned before the current theme is applied, so that the first application
    // already finds it.
    m_themeClient->OnApplyTheme = [this](const TPvQjThemeInfoRec& theme) { ApplyTheme(theme); };
    if (TPvJObjThemeManager::Existing())
        m_themeClient->ApplyCurrentTheme();
}

TframSchedulerCalendar::~TframSchedulerCalendar()
{
    // The state is written once, here, and not at each toggle. m_listVisible is used because a
    // widget's own visibility also depends on its parents.
    if (TPvQjFileDataUtilsAppOptions* options = PvJOrganizerOptions())
        options->SetMyOrganizerSchedulerResource(m_listVisible);
}

void TframSchedulerCalendar::SetCalendarListVisible(bool show)
{
    m_listVisible = show;
    // With a bar height of 10 the panel is 145 pixels high when open and 10 when closed, which
    // leaves just the bar. The navigator has the stretch and takes up the difference.
    pnlCalendarList->setFixedHeight(show ? kToggleBarHeight + 135 : kToggleBarHeight);
    framSchedulerResource->setVisible(show);
    imgShowCalendar->setVisible(!show);
    imgHideCalendar->setVisible(show);
}

// Hot runs from white to the selection colour, otherwise between the two theme gradient colours,
// top to bottom. The selector names the bar, which keeps the border and gradient off its child
// buttons.
void TframSchedulerCalendar::paintToggleBar(bool hot)
{
    const QColor start = hot ? QColor(Qt::white) : pv::toQColor(m_theme.ThemeGradientStart);
    const QColor end = hot ? pv::toQColor(m_theme.SelectionBackground) : pv::toQColor(m_theme.ThemeGradientEnd);
    pnlToggleBar->setStyleSheet(QStringLiteral("#pnlToggleBar { border: 1px solid %1; background: qlineargradient(x1:0, y1:0, "
                                               "x2:0, y2:1, stop:0 %2, stop:1 %3); }")
                                    .arg(pv::toQColor(m_theme.ThemeBorder).name(), start.name(), end.name()));
}

void TframSchedulerCalendar::ApplyTheme(const TPvQjThemeInfoRec& themeInfo)
{
    // Stored first because paintToggleBar reads m_theme, both below and at later hover changes.
    m_theme = themeInfo;
    // Holds back painting so that the spacer and the bar change colour together.
    setUpdatesEnabled(false);
    const QString spacer = pv::toQColor(themeInfo.ThemeGradientStart).name();
    pnlSpacer->setStyleSheet(QStringLiteral("#pnlSpacer { background: %1; }").arg(spacer));
    paintToggleBar(false);
    setUpdatesEnabled(true);
}

// Merely watches the buttons: the event goes on to the base class in every case, so clicks and
// tooltips keep working.
bool TframSchedulerCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imgHideCalendar || watched == imgShowCalendar) {
        if (event->type() == QEvent::Enter)
            paintToggleBar(true);
        else if (event->type() == QEvent::Leave)
            paintToggleBar(false);
    }
    return QWidget::eventFilter(watched, event);
}
