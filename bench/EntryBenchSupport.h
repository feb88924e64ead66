#pragma once
// What the benchmarks of entry windows share: the task libraries loaded as the program loads them,
// and a new database in the run's temporary folder with the "Unfiled" collection, signed in.
#include "DbBenchSupport.h"

#include "core/binder/PvJDLLBinder.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/dmQessikDB.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include "tests/common/ProgramPath.h"

namespace pvbench {

// The signed-in instance keeps the session, and with it the token, good while it lives.
struct EntryDatabase {
    pv::IntfPtr<IPvQjDBTask> session;
    TPvQjDBAuthenticateToken token;
};

inline EntryDatabase newEntryDatabase(const QTemporaryDir& dir, const QString& name)
{
    useEngineFolders(dir);
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    for (const char* lib : {"PvQjDBTask", "PvLkHTMLTask", "PvSystemService"})
        LoadServiceLibrary(QString::fromLatin1(lib));
    const QString path = dir.filePath(name);
    {
        TdmQessikDB db(newTask());
        const auto made = TPvQjSchemaEngine::RunSchemaScript(db, path, 0);
        if (!made.Success)
            qFatal("create failed: %s", qPrintable(made.Message));
        QSqlQuery(QSqlDatabase::database(db.connectionName(), false))
            .exec(QStringLiteral("update or insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unfiled', 1) matching (PQZJAG_ID)"));
        QSqlDatabase::database(db.connectionName(), false).commit();
        db.CloseDatabase();
    }
    EntryDatabase result{newTask(), {}};
    if (result.session->SignIn(path, kNoPasswordMarker, result.token, 1) != 0)
        qFatal("sign-in failed");
    return result;
}

} // namespace pvbench
