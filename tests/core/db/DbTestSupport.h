#pragma once
// Databases for tests: embedded Firebird in per-process temporary folders, built by the schema
// engine once per version and copied for each test.
#include "common/TestSupport.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/dmQessikDB.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <climits>
#include <memory>

extern "C" void GetDBTask(IInterface** intf);

namespace pvtest {

// Points the engine's lock and temporary folders at a folder of this process.
void prepareFirebird();

pv::IntfPtr<IPvQjDBTask> newDBTask();
std::unique_ptr<TdmQessikDB> newDataModule();

// A database file in a fresh temporary folder, at the given script version (the current one by default).
class TempDatabase {
public:
    explicit TempDatabase(int version = INT_MAX);
    QString path() const { return m_path; }
    QString folder() const { return m_folder.path(); }

private:
    TempFolder m_folder;
    QString m_path;
};

// Runs one statement with its parameters on its own connection to the database file; a failure
// fails the test.
void execOn(const QString& databasePath, const QString& sql, const QVariantList& params = {});

// The "Unfiled" collection that new entries go to.
void addUnfiledCollection(const QString& databasePath);

// One query's rows, each row's columns joined by '|'.
QStringList queryRows(const QString& connectionName, const QString& sql);

// The engine's plan of a statement (prepared, not run), on one line.
QString queryPlan(const QString& connectionName, const QString& sql);

// One statement with its values on a connection of its own to the file, committed; the engine's
// error text, or "" when it ran.
QString executeOnFile(const QString& path, const QString& sql, const QVariantList& params = {});
// queryRows (or queryPlan when plan) on a connection of its own to the file.
QStringList queryRowsOfFile(const QString& path, const QString& sql, bool plan = false);

// A text picture of every schema object, independent of generated names, sorted.
QStringList schemaDump(const QString& connectionName);

} // namespace pvtest
