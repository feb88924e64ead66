#pragma once
// What a loopback photo-service peer saw ("GET /log", a JSON list), read through PvInetService.
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "common/ProgramPath.h"

namespace pvtest {

inline QByteArray peerGet(const QString& url)
{
    pv::IntfPtr<IPvHTTPCaller> http =
        pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
    QByteArray body;
    http->Get(url, body);
    return body;
}

inline QJsonArray peerLog(const QString& baseUrl)
{
    return QJsonDocument::fromJson(peerGet(baseUrl + QStringLiteral("/log"))).array();
}

// Loads PvInetService from the build's library folder, as the program does.
inline void loadInetService()
{
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvInetService"));
}

} // namespace pvtest
