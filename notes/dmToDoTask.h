#pragma once
// To-do tasks and their categories.
// Created by the start-up sequence without owner, loaded after sign-in.

class TdmQessikDB;

class TdmToDoTask {
public:
    TdmToDoTask() = default;
    TdmToDoTask(const TdmToDoTask&) = delete;
    TdmToDoTask& operator=(const TdmToDoTask&) = delete;
    void LoadData() { ++LoadCount; }

    // How often the data was loaded.
    int LoadCount = 0;

    // Schema version step 1, on the session transaction of db: the built-in categories that are
    // missing (names are the table's key).
    static void SeedBuiltInCategories(TdmQessikDB& db);
    static void RegisterVersionSteps();
};

// Set while the object exists.
extern TdmToDoTask* dmToDoTask;
