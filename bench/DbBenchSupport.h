#pragma once
// What the database benchmarks share: the engine's folders in the run's temporary folder and a fresh
// database-task instance of the library linked into the benchmark.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/dmQessikDB.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

extern "C" void GetDBTask(IInterface** intf);

namespace pvbench {

inline void useEngineFolders(const QTemporaryDir& dir)
{
    QDir().mkpath(dir.filePath(QStringLiteral("lock")));
    QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.filePath(QStringLiteral("lock"))));
    qputenv("FIREBIRD_TMP", QFile::encodeName(dir.filePath(QStringLiteral("tmp"))));
}

inline pv::IntfPtr<IPvQjDBTask> newTask()
{
    IInterface* raw = nullptr;
    GetDBTask(&raw);
    return pv::queryInterface<IPvQjDBTask>(pv::IntfPtr<IInterface>::adopt(raw));
}

// Makes the database at path, fills it through fill(connection name) and signs db into it; a
// failing step ends the run.
inline void createFilledDatabase(TdmQessikDB& db, const QString& path, const std::function<void(const QString& connection)>& fill)
{
    const auto made = TPvQjSchemaEngine::RunSchemaScript(db, path, 0);
    if (!made.Success)
        qFatal("create failed: %s", qPrintable(made.Message));
    fill(db.connectionName());
    db.CloseDatabase();
    if (db.SignIn(path, kNoPasswordMarker, false) != 0)
        qFatal("sign-in failed");
}

} // namespace pvbench
