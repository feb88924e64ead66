#pragma once
// To-do tasks and their categories.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmToDoTask {
public:
    TdmToDoTask() = default;
    TdmToDoTask(const TdmToDoTask&) = delete;
    TdmToDoTask& operator=(const TdmToDoTask&) = delete;
    void LoadData() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;
};

// Set while the object exists.
extern TdmToDoTask* dmToDoTask;
