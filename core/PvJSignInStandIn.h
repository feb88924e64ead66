#pragma once
// Until the sign-in form exists: opens the database named on the command line (argument 1, with
// argument 2 its password) or the default database, creating the default one on the first start, and
// runs the start-up callback once a database is open.
#include <QString>
#include <QStringList>
#include <functional>

// 1 when a database was opened and the callback ran; any other result ends the program.
int ShowLoadDatabaseForm(const std::function<void()>& callback);

namespace pv {
// A command-line database path as the program opens it: absolute, with the ".PVQJ" extension.
QString normalizeDatabasePath(const QString& path);
}
