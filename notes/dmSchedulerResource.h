#pragma once
// The calendar list of the organizer.
// Created by the start-up sequence without owner, loaded after sign-in.
#include <cstdint>

class TdmQessikDB;

class TdmSchedulerResource {
public:
    TdmSchedulerResource() = default;
    TdmSchedulerResource(const TdmSchedulerResource&) = delete;
    TdmSchedulerResource& operator=(const TdmSchedulerResource&) = delete;
    void LoadCalendars() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;

    // Schema version step 8304: the calendar store of db's database-task instance adds the
    // default calendars "Personal" and "Work" when no calendar has their name.
    static void AddDefaultCalendars(TdmQessikDB& db);
    static void RegisterVersionSteps();

    static constexpr std::uint32_t kPersonalColor = 15128571;
    static constexpr std::uint32_t kWorkColor = 13884608;
};

// Set while the object exists.
extern TdmSchedulerResource* dmSchedulerResource;
