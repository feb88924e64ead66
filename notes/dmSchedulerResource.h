#pragma once
// The calendar list of the organizer.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmSchedulerResource {
public:
    TdmSchedulerResource() = default;
    TdmSchedulerResource(const TdmSchedulerResource&) = delete;
    TdmSchedulerResource& operator=(const TdmSchedulerResource&) = delete;
    void LoadCalendars() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmSchedulerResource* dmSchedulerResource;
