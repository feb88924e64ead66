// The FTP, download and system requests: the FTP connection test, the hub's download, GUID texts and
// the maker's home page.
#include "task_hub/dmQeTaskManager.h"

#include "core/binder/PvJDLLBinder.h"

#include <QUuid>

void TdmQeTaskManagerPhotoPart::TestFTPConnection(const QString& host, std::int32_t port, const QString& userName,
                                                  const QString& password, const QString& remoteFolder, const QString& url,
                                                  bool passive)
{
    TPvFTPHostInfoRec h;
    h.Host = host;
    h.Port = port;
    h.UserName = userName;
    h.Password = password;
    h.RemoteFolder = remoteFolder;
    h.URL = url;
    h.Passive = passive;
    TestFTPConnection(h);
}

void TdmQeTaskManagerPhotoPart::CancelFileDownload()
{
    // A stopped download object refuses every later download, and it cannot say whether one runs:
    // the later downloads get a fresh object, the running one ends aborted and is still reported.
    pv::IntfPtr<IPvDownloadFile> fresh;
    try {
        fresh = pv::bindExport<IPvDownloadFile>(QStringLiteral("PvInetService"), QStringLiteral("GetDownloadFile"));
    } catch (...) {
        fresh = nullptr;
    }
    if (fresh)
        hookDownloadFile(*fresh);
    pv::IntfPtr<IPvDownloadFile> running;
    {
        std::lock_guard<std::mutex> g(m_downloadLock);
        if (!m_downloadFile)
            return; // released with the hub
        running = m_downloadFile;
        if (fresh)
            m_downloadFile = fresh;
    }
    if (fresh)
        running->StopDownload();
}

void TdmQeTaskManager::SetVersionInfoUrl(bool latest)
{
    m_versionFileLatest = latest;
}

QString TdmQeTaskManager::NewGuidText()
{
    QString text;
    if (m_systemService)
        m_systemService->CreateGUIDString(true, text);
    text = text.trimmed().remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    if (text.size() != 32)
        text = QUuid::createUuid().toString(QUuid::Id128);
    return text.toUpper();
}

void TdmQeTaskManager::OpenProductWebsite()
{
    const QString address = ProductWebsiteAddress.trimmed();
    if (!address.isEmpty())
        Host().OpenURL(address);
}
