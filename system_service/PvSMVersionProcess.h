#pragma once
// Checks for a newer version of the program: downloads the version text and reports what it says.
#include "system_service/PvSystemServiceIntf.h"

#include <QByteArray>
#include <memory>
#include <mutex>

class QTimer;
class PvVersionDownload;

class TPvSMVersionProcess : public pv::InterfacedObject<IPvSMVersionProcess> {
public:
    TPvSMVersionProcess();
    ~TPvSMVersionProcess() override;

    void SetVersionFileURL(const QString& url) override;
    void SetOnVersionChecked(const TPvVersionCheckedEvent& handler) override;
    void StartAutoCheck(const QString& url, std::int32_t interval, double currentVersion, std::int32_t tag) override;
    void CheckNow(const QString& url, double currentVersion) override;

    bool autoMode() const { return m_autoMode.load(); }
    int timerInterval() const;
    bool timerActive() const;

    // Timer interval in ms for an interval in hours: max(interval, 24) * 3600000 / 24, at most INT_MAX.
    static int intervalMs(std::int32_t interval);
    // Parses a version text into info (whose AutoCheck, DownloadStatus and Version are already set).
    // A "version:" value that is not a number raises pv::EConvertError.
    static void parseVersionText(const QByteArray& data, double currentVersion, TPvQjVersioinUpdateInfoRec& info);

private:
    void startCheck(const QString& url, int mode);
    void stopDownload();
    void completed(int mode, const QByteArray& data, const TPvLkExecutionStatusRec& status);
    void timerTick();

    std::mutex m_lock;
    std::atomic<bool> m_autoMode{true};
    QTimer* m_timer = nullptr;
    QString m_versionFileURL;
    double m_currentVersion = 0.0;
    std::int32_t m_tag = 0;
    TPvVersionCheckedEvent m_onVersionChecked;
    std::shared_ptr<PvVersionDownload> m_downloader;
};

namespace pv {
// Fetches a small file over HTTP or HTTPS (certificates verified, at most maxBytes); fills status.
QByteArray downloadSmallFile(const QString& url, TPvLkExecutionStatusRec& status, const std::atomic<bool>* stop,
                             qint64 maxBytes = 1 << 20);
} // namespace pv
