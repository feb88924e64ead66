#pragma once
// What the database benchmarks share: the engine's folders in the run's temporary folder and a fresh
// database-task instance of the library linked into the benchmark.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

} // namespace pvbench
