#pragma once
// The system service library, loaded as the program loads it, with a temporary folder of the test's
// own for its pictures cache.
#include "common/TestSupport.h"
#include "core/binder/PvJBinders.h"
#include "core/binder/PvJDLLBinder.h"

#include <QDir>
#include "common/ProgramPath.h"

namespace edtest {

struct OwnSystemService {
    pvtest::TempFolder home;
    QByteArray oldTemp = qgetenv("TMPDIR");
    pv::IntfPtr<IPvSystemService> service;
    OwnSystemService()
    {
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvSystemService"));
        QDir().mkpath(home.file("tmp"));
        qputenv("TMPDIR", home.file("tmp").toUtf8());
        BindSystemServiceForApp(service, QStringLiteral("Jotara"));
    }
    ~OwnSystemService() { qputenv("TMPDIR", oldTemp); }
    OwnSystemService(const OwnSystemService&) = delete;
    OwnSystemService& operator=(const OwnSystemService&) = delete;
    QString cache() const
    {
        QString folder;
        service->GetCachePicturesDir(folder);
        return folder;
    }
};

} // namespace edtest
