#pragma once
// The organizer module object: the views it offers (one date view) and their controllers. The date
// view drives the main window's calendar frame and owns the calendar pane of its navigation group.
// Created by the start-up sequence without owner.
#include "core/ui/PvQjViewController.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>

class QAction;
class QObject;
class TframScheduler;
class TframSchedulerCalendar;

struct TPvQjMySchedulerSupportedViewRec {
    QString Name;
    int Kind = 0; // 0 date view, 1 to-do view
    QString Caption;
    int IsDefault = 0;
};
using TPvQjMySchedulerSupportedViewArray = QList<TPvQjMySchedulerSupportedViewRec>;

class TPvJCustomSchedulerViewController : public TPvQjCustomViewController {};

// Not offered by the module.
class TPvJSchedulerToDoViewController : public TPvJCustomSchedulerViewController {
public:
    TPvJSchedulerToDoViewController() = default;
    ~TPvJSchedulerToDoViewController() override = default;
};

class TPvJSchedulerDateViewController : public TPvJCustomSchedulerViewController {
public:
    TPvJSchedulerDateViewController();
    ~TPvJSchedulerDateViewController() override;

    // The calendar pane (the navigation display's frame).
    TframSchedulerCalendar* CalendarPane() const;
    // The main window's calendar frame (the data display's frame; none before it is set).
    TframScheduler* SchedulerFrame() const;

    // Binds the pane's navigator to the frame and follows its selection.
    void ConnectScheduler();
    void RefreshView();
    void RefreshDateNavigator();
    void SetBoldEventDates(bool value);
    void UpdateEventActions(int selectedCount);
    void ExecuteAction(QAction* action);

    // Tags 0-12: New Event, New All Day Event, New Recurring Event, Go To Date, Today, Edit Event,
    // Delete Event, Print Calendar, Print Preview, Page Setup, Add Calendar, Edit Calendar, Delete
    // Calendar.
    QList<QAction*> Actions;
    QAction* Action(int tag) const { return Actions.value(tag); }

private:
    void doPeriodChanged(const QDate& first, const QDate& last);
    void doCalendarVisibilityChanged(std::int64_t id, bool visible);

    std::unique_ptr<QObject> m_actionOwner;
    QPointer<TframSchedulerCalendar> m_pane;
};

class TPvJMySchedulerViewList : public TPvQjViewListController {
public:
    // 0 the date view, 1 the to-do view; other kinds make nothing.
    TPvJCustomSchedulerViewController* CreateViewController(int kind);
};

class TPvQjMyScheduler {
public:
    TPvQjMyScheduler() = default;
    ~TPvQjMyScheduler();
    TPvQjMyScheduler(const TPvQjMyScheduler&) = delete;
    TPvQjMyScheduler& operator=(const TPvQjMyScheduler&) = delete;

    void GetSupportedViews(TPvQjMySchedulerSupportedViewArray& views) const;
    TPvJMySchedulerViewList ViewList;
};

// Set while the object exists.
extern TPvQjMyScheduler* PvQjMyScheduler;
