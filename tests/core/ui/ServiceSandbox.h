/*
 * Gives a test the service and encryption interfaces of the system service library. Building a
 * ServiceSandbox points the home and XDG variables into its temp folder, then loads the library
 * and binds two of its exports; after that tests use the public pointers directly.
 */
#pragma once
// The system service library loaded from the build, with home and XDG folders of the test's own.
#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "system_service/PvSystemServiceIntf.h"

#include <QDir>
#include "common/ProgramPath.h"

namespace uitest {

class ServiceSandbox {
public:
    ServiceSandbox()
    {
        const QString home = m_dir.path();
        qputenv("HOME", home.toLocal8Bit());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            // The variable's name in lower case names its folder, so XDG_DATA_HOME becomes
            // xdg_data_home below home.
            const QString folder = home + QLatin1Char('/') + QString::fromLatin1(name).toLower();
            QDir().mkpath(folder);
            qputenv(name, folder.toLocal8Bit());
        }
        // The environment is set before this point so that code run by loading or binding already
        // sees it.
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvSystemService"));
        service = pv::bindExport<IPvSystemService>(QStringLiteral("PvSystemService"),
                                                   QStringLiteral("GetSystemService"));
        encryption = pv::bindExport<IPvEncryptUtil>(QStringLiteral("PvSystemService"),
                                                    QStringLiteral("GetEncryptUtil"));
    }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.file(name); }

    pv::IntfPtr<IPvSystemService> service;
    pv::IntfPtr<IPvEncryptUtil> encryption;

private:
    pvtest::TempFolder m_dir;
};

} // namespace uitest
