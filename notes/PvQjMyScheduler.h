#pragma once
// The organizer module object.
// Created by the start-up sequence without owner.

class TPvQjMyScheduler {
public:
    TPvQjMyScheduler() = default;
    TPvQjMyScheduler(const TPvQjMyScheduler&) = delete;
    TPvQjMyScheduler& operator=(const TPvQjMyScheduler&) = delete;
};

// Set while the object exists.
extern TPvQjMyScheduler* PvQjMyScheduler;
