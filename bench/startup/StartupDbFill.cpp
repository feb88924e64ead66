// Adds entries to a database the program made, for the start-up benchmark.
// usage: bench_startup_fill <database file> <entries>
#include "../DbBenchSupport.h"
#include "../EntryFillSupport.h"

#include "core/db/dmQessikDB.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <database file> <entries>\n", argv[0]);
        return 2;
    }
    TdmQessikDB db(pvbench::newTask());
    if (db.SignIn(QString::fromLocal8Bit(argv[1]), kNoPasswordMarker, false) != 0) {
        std::fprintf(stderr, "cannot sign in to %s\n", argv[1]);
        return 1;
    }
    pvbench::fillEntries(db.connectionName(), std::atoi(argv[2]));
    db.CloseDatabase();
    return 0;
}
