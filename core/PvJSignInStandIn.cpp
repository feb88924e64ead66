/*
 * Picks a database path, signs in and runs the start-up callback. The path comes from the command
 * line, else from the first recent database that still exists, else from the default folder.
 * Missing files are created by a schema run that closes the database again, so opening goes
 * through SignIn in every case. Failures and refusals return 0, and exceptions are turned into a
 * message box here.
 */
#include "core/PvJSignInStandIn.h"

#include "core/PvAmbrel.h"
#include "core/PvJAppPathController.h"
#include "core/ui/PvJLibDlg.h"
#include "core/PvQjFileDataUtils.h"
#include "core/PvQjFileStorage.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/dmQessikDB.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kExtension = QStringLiteral(".PVQJ");

// The folder is made first, and the database is closed whether or not the script succeeded, since
// the caller signs in afterwards.
bool createDatabase(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const TPvQjSchemaRunResult result = TPvQjSchemaEngine::RunSchemaScript(*dmQessikDB, path, 0);
    dmQessikDB->CloseDatabase();
    if (!result.Success) {
        ShowErrorMessage(result.Message);
        return false;
    }
    return true;
}

} // namespace

QString pv::normalizeDatabasePath(const QString& path)
{
    QString full = QFileInfo(path).absoluteFilePath();
    // The last suffix is compared without regard to case: "a.pvqj" is kept, while "a.old" becomes
    // "a.old.PVQJ".
    if (QLatin1Char('.') + QFileInfo(full).suffix().toUpper() != kExtension)
        full += kExtension;
    return full;
}

int ShowLoadDatabaseForm(const std::function<void()>& callback)
{
    if (!dmQessikDB || !PvQjFileStorage || !PvAmbrel)
        return 0;
    const QStringList args = QCoreApplication::arguments();
    QString path;
    // The marker stands when argument 2 is missing or empty. A given password also applies to a
    // recent or default database when argument 1 is empty.
    QString password = kNoPasswordMarker;
    if (args.size() > 2 && !args.at(2).isEmpty())
        password = args.at(2);
    TPvQjFileDataUtilsLogin login(PvQjFileStorage->FilePath(2));
    try {
        if (args.size() > 1 && !args.at(1).isEmpty()) {
            path = pv::normalizeDatabasePath(args.at(1));
            if (!QFileInfo::exists(path)) {
                if (kMrYes != AskYesNo(pv::Format(QStringLiteral("Jotara '%s' does not exist. Do you want to create a new jotara?"), path)))
                    return 0;
                if (!createDatabase(path))
                    return 0;
            }
        } else {
            QStringList recent;
            login.ReadRecentDatabases(recent);
            for (const QString& candidate : recent)
                if (QFileInfo::exists(candidate)) {
                    path = candidate;
                    break;
                }
            if (path.isEmpty()) {
                const QString folder = PvJAppPathController->GetDatabasePath();
                if (folder.isEmpty())
                    return 0;
                // The name is appended directly, so the folder must already end with a separator.
                path = folder + QStringLiteral("Jotara") + kExtension;
                // First start: the default database is made without asking.
                if (!QFileInfo::exists(path) && !createDatabase(path))
                    return 0;
            }
        }
        const std::uint8_t code = dmQessikDB->SignIn(path, password, false);
        if (code != 0) {
            ShowErrorMessage(code == 4 ? QStringLiteral("The jotara was created by an older version and must be upgraded.")
                                       : QStringLiteral("The password is not correct."));
            return 0;
        }
        login.AddRecentDatabase(path);
        // The flag is set before the callback so that start-up code sees an open database.
        PvAmbrel->DatabaseOpened = true;
        callback();
        return 1;
    } catch (const std::exception& e) {
        // An exception from the callback lands here too, so the flag is reset and the database
        // closed even after a successful sign-in.
        PvAmbrel->DatabaseOpened = false;
        dmQessikDB->CloseDatabase();
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return 0;
    }
}
