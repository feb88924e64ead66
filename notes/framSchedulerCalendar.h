#pragma once
// The organizer's left pane: the calendar list (hidden or shown by its toggle bar, the state kept in
// [MyOrganizer] "MyOrganizerSchedulerResource") above the date navigator, which paints with the
// calendar options and shows days holding events in bold.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/PvQjThemeInfo.h"
#include "platform/widgets/DateNavigator.h"

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class QTreeView;
class TPvQjFileDataUtilsAppOptions;
class TPvQjThemeClient;
class TPvJSchedulerResourceDataController;
namespace pv {
class DataTableModel;
}

// The options file of the organizer's settings: the one set by tests, else the program's.
TPvQjFileDataUtilsAppOptions* PvJOrganizerOptions();
void PvJSetOrganizerOptions(TPvQjFileDataUtilsAppOptions* options);

class TframSchedulerResource : public QWidget {
    Q_OBJECT
public:
    explicit TframSchedulerResource(QWidget* parent = nullptr);
    ~TframSchedulerResource() override;

    TPvJSchedulerResourceDataController* Controller() const { return m_controller; }
    // The calendar commands; store refusals are shown and change nothing.
    void AddCalendar();
    void EditCalendar();
    void DeleteCalendar();
    void CalendarNameExists(const QString& name, bool& exists) const;
    void RebindDataSource();
    void HideSelectionColumn();
    // Focuses the calendar of that name (false when none).
    bool FocusCalendar(const QString& name);

    QTreeView* tlSchedulerResource = nullptr;
    std::function<void(std::int64_t id, bool visible)> OnVisibilityChanged;

    static constexpr std::uint32_t kNewCalendarColor = 14024703;

private:
    void currentChanged();
    // Runs the calendar dialog on info (name and colour) and stores what it returns.
    void runCalendarDialog(const QString& caption, TPvJSchedulerResourceInfoRec& info);

    TPvJSchedulerResourceDataController* m_controller = nullptr;
    std::unique_ptr<pv::DataTableModel> m_model;
};

class TframSchedulerCalendar : public QWidget {
    Q_OBJECT
public:
    explicit TframSchedulerCalendar(QWidget* parent = nullptr);
    ~TframSchedulerCalendar() override;

    void SetCalendarListVisible(bool show);
    bool CalendarListVisible() const { return m_listVisible; }
    pv::DateNavigator* GetDateNavigator() const { return cxDateNavigator; }
    void ApplyTheme(const TPvQjThemeInfoRec& themeInfo);

    QWidget* pnlCalendarList = nullptr;
    TframSchedulerResource* framSchedulerResource = nullptr;
    QWidget* pnlToggleBar = nullptr;
    QToolButton* imgHideCalendar = nullptr;
    QToolButton* imgShowCalendar = nullptr;
    QWidget* pnlSpacer = nullptr;
    pv::DateNavigator* cxDateNavigator = nullptr;

    std::function<void(const QDate& first, const QDate& last)> OnPeriodChanged;
    std::function<void(std::int64_t id, bool visible)> OnCalendarVisibilityChanged;
    // Hooked by the controller; nothing raises it.
    std::function<void(const QDate& date)> OnDaySelected;

    static constexpr int kToggleBarHeight = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintToggleBar(bool hot);

    bool m_listVisible = true;
    TPvQjThemeInfoRec m_theme;
    std::unique_ptr<TPvQjThemeClient> m_themeClient;
};
