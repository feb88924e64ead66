#pragma once
// The calendars of the organizer: one set of rows for the whole program, shown by every consumer
// through a data controller of its own. Every change goes to the calendar store first, then to the
// rows. Created by the start-up sequence, loaded after sign-in.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TdmQessikDB;
namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

// One consumer's view of the calendars: a view clone ordered "ResourceType;ResourceName" (default
// calendars first, then by name) and a lookup clone whose cursor moves for look-ups only.
class TPvJSchedulerResourceDataController {
public:
    explicit TPvJSchedulerResourceDataController(const std::shared_ptr<pv::DataTable>& rows);
    ~TPvJSchedulerResourceDataController();
    TPvJSchedulerResourceDataController(const TPvJSchedulerResourceDataController&) = delete;
    TPvJSchedulerResourceDataController& operator=(const TPvJSchedulerResourceDataController&) = delete;

    // What a tree or the calendar view binds to (fields Id, ResourceName, ResourceColor, Selection,
    // SortControl, ResourceType).
    pv::DataCursor& DataSource() const { return *m_view; }
    // Id, Color, Name, ResourceType and Selected of the focused row (Id 0 when none).
    void GetFocusedInfo(TPvJSchedulerResourceInfoRec& info) const;
    // Case-insensitive.
    bool NameExists(const QString& name) const;
    // Sets ResourceType 1 and raises OnSaveCalendar (new calendars have Id 0).
    void SaveCalendar(TPvJSchedulerResourceInfoRec& info);
    void DeleteFocused();
    void ShowCalendar(std::int64_t id);
    void MarkFocusedSelected();
    bool AnyCalendarSelected() const;
    void DisableControls();
    void EnableControls();
    void DoVisibilityChanged(std::int64_t id, bool visible);

    std::function<void(TPvJSchedulerResourceInfoRec& info)> OnSaveCalendar;
    std::function<void(std::int64_t id)> OnDeleteCalendar;
    std::function<void(std::int64_t id, bool show)> OnShowCalendar;
    std::function<void(std::int64_t id, bool visible)> OnVisibilityChanged;

private:
    std::unique_ptr<pv::DataCursor> m_view;
    std::unique_ptr<pv::DataCursor> m_lookup;
};

class TdmSchedulerResource {
public:
    TdmSchedulerResource();
    ~TdmSchedulerResource();
    TdmSchedulerResource(const TdmSchedulerResource&) = delete;
    TdmSchedulerResource& operator=(const TdmSchedulerResource&) = delete;

    // Reloads every calendar from the store, then announces each as visible.
    void LoadCalendars();
    // A new controller on the rows; the module frees it at RemoveController or at its end.
    TPvJSchedulerResourceDataController* CreateDataController();
    void RemoveController(TPvJSchedulerResourceDataController* controller);

    // Store-backed operations behind the controllers' events. A refusal raises with the store's
    // reason and changes no row.
    void SaveCalendar(TPvJSchedulerResourceInfoRec info);
    void DeleteCalendar(std::int64_t id);
    void ShowCalendar(std::int64_t id, bool show);

    void UpsertCalendarRow(const TPvJSchedulerResourceInfoRec& info);
    void DeleteCalendarRow(std::int64_t id);
    void NotifyVisibility(std::int64_t id, bool visible);
    void DisableControllers();
    void EnableControllers(bool notify);
    IPvQjDBTaskScheduler& GetCalendarStore();

    // The calendar rows and a clone for look-ups by id (name and colour of an event's calendar).
    std::shared_ptr<pv::DataTable> cdsSchedulerResourceTable;
    std::unique_ptr<pv::DataCursor> cdsSchedulerResource;
    std::unique_ptr<pv::DataCursor> cdsSchedulerResourceProcess;
    // The store the calendars come from (the session's calendar store when unset).
    pv::IntfPtr<IPvQjDBTaskScheduler> Store;

    // Schema version step 8304: the calendar store of db's database-task instance adds the
    // default calendars "Personal" and "Work" when no calendar has their name.
    static void AddDefaultCalendars(TdmQessikDB& db);
    static void RegisterVersionSteps();

    static constexpr std::uint32_t kPersonalColor = 15128571;
    static constexpr std::uint32_t kWorkColor = 13884608;
    // Longest calendar name the store keeps.
    static constexpr int kNameWidth = 254;

private:
    std::vector<std::unique_ptr<TPvJSchedulerResourceDataController>> m_controllers;
    std::int64_t m_lastSavedId = 0;
};

// Set while the object exists.
extern TdmSchedulerResource* dmSchedulerResource;
