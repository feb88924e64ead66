#pragma once
// To-do tasks and their categories, read and written with SQL over the program's connection.
// Created by the start-up sequence without owner, opened after sign-in. No screen edits tasks yet:
// this is the data a task view binds to.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class TdmQessikDB;
namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

class TdmToDoTask {
public:
    TdmToDoTask();
    ~TdmToDoTask();
    TdmToDoTask(const TdmToDoTask&) = delete;
    TdmToDoTask& operator=(const TdmToDoTask&) = delete;

    // Loads the task dates and the categories; from then on posted tasks are written at once.
    void Open();
    bool Opened() const { return m_opened; }
    void LoadAllTasks();
    void LoadCategories();
    void CreateDefaultCategories();
    // A name that exists already changes nothing.
    void AddCategory(const QString& name, int id);
    void AddTaskCategoryLink(std::int32_t taskId, std::int32_t categoryId);

    // Completes the task being appended or edited in ds (cdsToDoClone, cdsSearchTask or one of the
    // same fields) with its defaults and completion rules, posts it and, once opened, writes it.
    // A key or lock conflict is shown and raised again after the row was given back.
    void PostTask(pv::DataCursor& ds);
    // Writes the current task of ds (the text and content only when withText).
    void SaveTask(pv::DataCursor& ds, const QString& text, std::int32_t id, const QByteArray* content, bool isInsert, bool withText);

    // Task rows: cdsToDo, its clone, the search rows; cdsAllTask holds the dates of every task.
    std::shared_ptr<pv::DataTable> cdsToDoTable;
    std::unique_ptr<pv::DataCursor> cdsToDo;
    std::unique_ptr<pv::DataCursor> cdsToDoClone;
    std::shared_ptr<pv::DataTable> cdsSearchTaskTable;
    std::unique_ptr<pv::DataCursor> cdsSearchTask;
    std::shared_ptr<pv::DataTable> cdsUnsaveTaskTable;
    std::unique_ptr<pv::DataCursor> cdsUnsaveTask;
    std::shared_ptr<pv::DataTable> cdsAllTaskTable;
    std::unique_ptr<pv::DataCursor> cdsAllTask;
    // Categories, their clone without "Uncategorized", and the categories shown.
    std::shared_ptr<pv::DataTable> cdsToDoCategoryTable;
    std::unique_ptr<pv::DataCursor> cdsToDoCategory;
    std::unique_ptr<pv::DataCursor> cdsToDoCategoryClone;

    static inline const QString kSameIdMessage = QStringLiteral("There is a same ID has already existed in the database.");
    static inline const QString kLockedMessage = QStringLiteral(
        "Currenct record or records in other tables that are related to current record is being edited and locked by some other "
        "user(s). You may retry your action after the user(s) releases the lock.");

    // Schema version step 1, on the session transaction of db: the built-in categories that are
    // missing (names are the table's key).
    static void SeedBuiltInCategories(TdmQessikDB& db);
    static void RegisterVersionSteps();

private:
    TdmQessikDB& db();
    bool m_opened = false;
};

// Set while the object exists.
extern TdmToDoTask* dmToDoTask;
