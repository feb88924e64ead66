/*
 * Downloads a small version text over HTTP or HTTPS, parses it and tells a handler whether it
 * names a version above the current one. StartAutoCheck and the repeating timer start mode 1
 * checks, CheckNow a mode 3 check; startCheck first stops the download in progress and then runs a
 * new one on its own thread. That thread calls completed, which parses the text and calls the
 * handler there. m_lock guards the URL, the current version, the handler and the download pointer,
 * while the mode flag is atomic.
 */
#include "system_service/PvSMVersionProcess.h"

#include "foundation/PvLibUtils.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <curl/curl.h>

#include <climits>
#include <thread>

namespace {

// State shared by the two libcurl callbacks during one transfer. stop belongs to the caller, may
// be null and must outlive the transfer.
struct Transfer {
    QByteArray data;
    qint64 maxBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* stop = nullptr;
};

size_t writeBody(char* ptr, size_t size, size_t n, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * n;
    // Refusing the chunk before storing it keeps the data within maxBytes: with a limit of 1048576
    // and 1048000 bytes held, a chunk of 1000 is turned away. Returning fewer bytes than offered
    // makes libcurl end the transfer with a write error.
    if (t->data.size() + qint64(bytes) > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->data.append(ptr, qsizetype(bytes));
    return bytes;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    // A non-zero result makes libcurl abort with CURLE_ABORTED_BY_CALLBACK; this is how a stop
    // request reaches a running transfer.
    return t->stop && t->stop->load() ? 1 : 0;
}

void failStatus(TPvLkExecutionStatusRec& status, std::uint8_t code, const QString& cls, const QString& message)
{
    status.Success = false;
    status.ErrorCode = code;
    status.ErrorClass = cls;
    status.ErrorMessage = message;
}

} // namespace

QByteArray pv::downloadSmallFile(const QString& url, TPvLkExecutionStatusRec& status, const std::atomic<bool>* stop,
                                 qint64 maxBytes)
{
    static std::once_flag once;
    // Downloads run on their own threads, so the global setup goes through call_once and runs a
    // single time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    status = TPvLkExecutionStatusRec();
    CURL* curl = curl_easy_init();
    if (!curl) {
        failStatus(status, 0, QStringLiteral("EPvNetworkError"), QStringLiteral("Cannot start a transfer"));
        return {};
    }
    Transfer t;
    t.maxBytes = maxBytes;
    t.stop = stop;
    const QByteArray address = url.trimmed().toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // No limit is set on the total time; a transfer is given up when it stays below 1 byte per
    // second for 60 seconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Without this the progress callback is not called and a stop request would go unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = curl_easy_perform(curl);
    long httpCode = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &httpCode);
    curl_easy_cleanup(curl);
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        failStatus(status, 4, kEPvAbortException, QStringLiteral("Operation aborted"));
        return {};
    }
    // Tested before rc, because the refused chunk also shows up there, as a plain write error with
    // a less helpful message.
    if (t.tooLarge) {
        failStatus(status, 0, QStringLiteral("EPvNetworkError"), QStringLiteral("The file is too large: %1").arg(url));
        return {};
    }
    if (rc != CURLE_OK) {
        failStatus(status, 0, QStringLiteral("EPvNetworkError"), QString::fromUtf8(curl_easy_strerror(rc)));
        return {};
    }
    // An HTTP error is still a finished transfer for libcurl, so rc is CURLE_OK and the error page
    // would otherwise be returned as the file.
    if (httpCode >= 400) {
        failStatus(status, 0, kEPvServerError, QStringLiteral("HTTP/1.1 %1").arg(httpCode));
        return {};
    }
    return t.data;
}

// One download on its own thread; a stopped download never reports.
class PvVersionDownload : public std::enable_shared_from_this<PvVersionDownload> {
public:
    using Done = std::function<void(const QByteArray&, const TPvLkExecutionStatusRec&)>;

    PvVersionDownload(QString url, Done done) : m_url(std::move(url)), m_done(std::move(done)) {}
    ~PvVersionDownload() { stop(); }

    // shared_from_this needs an object already held by a shared_ptr, so this cannot be called from
    // the constructor.
    void start()
    {
        // The thread keeps the download alive until it ends, even when its owner lets it go.
        m_thread = std::thread([self = shared_from_this()] {
            TPvLkExecutionStatusRec status;
            const QByteArray data = pv::downloadSmallFile(self->m_url, status, &self->m_stop);
            if (!self->m_stop.load())
                self->m_done(data, status);
            self->m_running.store(false);
        });
    }
    bool running() const { return m_running.load(); }
    void stop()
    {
        // The flag goes first so that the transfer ends at its next progress call and the join
        // below does not wait for the whole download.
        m_stop.store(true);
        if (!m_thread.joinable())
            return;
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach(); // released from its own completion
        else
            m_thread.join();
    }

private:
    const QString m_url;
    const Done m_done;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

TPvSMVersionProcess::TPvSMVersionProcess()
{
    m_timer = new QTimer();
    m_timer->setSingleShot(false);
    QObject::connect(m_timer, &QTimer::timeout, [this] { timerTick(); });
}

TPvSMVersionProcess::~TPvSMVersionProcess()
{
    // Comes first because the completion callback holds a bare pointer to this object; joining the
    // download thread makes sure it is done with that pointer.
    stopDownload();
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
    }
}

int TPvSMVersionProcess::intervalMs(std::int32_t interval)
{
    // Intervals below 24 count as 24, giving 3600000 ms. The 64-bit product avoids overflow, and
    // the cap takes effect from 14317 on: 14317 * 150000 = 2147550000 exceeds INT_MAX
    // (2147483647).
    const qint64 ms = qint64(std::max(interval, 24)) * 3600000 / 24;
    return int(std::min<qint64>(ms, INT_MAX));
}

int TPvSMVersionProcess::timerInterval() const
{
    return m_timer->interval();
}

bool TPvSMVersionProcess::timerActive() const
{
    return m_timer->isActive();
}

void TPvSMVersionProcess::SetVersionFileURL(const QString& url)
{
    std::lock_guard lk(m_lock);
    m_versionFileURL = url;
}

void TPvSMVersionProcess::SetOnVersionChecked(const TPvVersionCheckedEvent& handler)
{
    std::lock_guard lk(m_lock);
    m_onVersionChecked = handler;
}

void TPvSMVersionProcess::StartAutoCheck(const QString& url, std::int32_t interval, double currentVersion,
                                         std::int32_t tag)
{
    m_autoMode.store(true);
    {
        std::lock_guard lk(m_lock);
        m_versionFileURL = url;
        m_currentVersion = currentVersion;
        m_tag = tag;
    }
    m_timer->setInterval(intervalMs(interval));
    m_timer->start();
    startCheck(url, 1);
}

void TPvSMVersionProcess::CheckNow(const QString& url, double currentVersion)
{
    // Turns timer checks off until completed handles this one and sets the flag again, so a tick
    // does not replace the requested download.
    m_autoMode.store(false);
    {
        std::lock_guard lk(m_lock);
        m_currentVersion = currentVersion;
    }
    startCheck(url, 3);
}

void TPvSMVersionProcess::timerTick()
{
    if (!m_autoMode.load())
        return;
    QString url;
    {
        std::lock_guard lk(m_lock);
        url = m_versionFileURL;
    }
    startCheck(url, 1);
}

void TPvSMVersionProcess::stopDownload()
{
    std::shared_ptr<PvVersionDownload> old;
    {
        std::lock_guard lk(m_lock);
        // The pointer is taken under the lock but stopped outside it: stop may join a thread that
        // is waiting for m_lock in completed.
        old = std::move(m_downloader);
    }
    if (old)
        old->stop();
}

void TPvSMVersionProcess::startCheck(const QString& url, int mode)
{
    try {
        stopDownload();
        auto download = std::make_shared<PvVersionDownload>(
            url,
            [this, mode](const QByteArray& data, const TPvLkExecutionStatusRec& status) { completed(mode, data, status); });
        {
            std::lock_guard lk(m_lock);
            // Stored before the start, so a handler that begins another check finds this download
            // and stops it.
            m_downloader = download;
        }
        download->start();
    } catch (...) {
        // The check does not start.
        std::lock_guard lk(m_lock);
        m_downloader.reset();
    }
}

void TPvSMVersionProcess::parseVersionText(const QByteArray& data, double currentVersion,
                                           TPvQjVersioinUpdateInfoRec& info)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QString text = TPvLibUtils::StreamToText(buffer, 3);
    // Order matters: replacing single "\r" first would turn each "\r\n" into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    enum Key { None, Version, VersionNo, Url, NewMsg, OldMsg, DialogMsg, ActionYes, ActionNo };
    static const QList<QPair<QString, Key>> keys = {
        {QStringLiteral("version_no:"), VersionNo},      {QStringLiteral("url:"), Url},
        {QStringLiteral("new_msg:"), NewMsg},            {QStringLiteral("old_msg:"), OldMsg},
        {QStringLiteral("dialog_msg:"), DialogMsg},      {QStringLiteral("dialog_action_yes:"), ActionYes},
        {QStringLiteral("dialog_action_no:"), ActionNo},
    };
    Key current = None;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        // Blanks, and a byte-order mark at the start, are not part of a line.
        QString line = raw.trimmed();
        if (line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (line.contains(QLatin1String("version:"))) {
            current = Version;
            continue;
        }
        // These headings must fill the whole line, in this exact case; their values start on the
        // next line.
        auto found = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == line; });
        if (found != keys.end()) {
            current = found->second;
            continue;
        }
        switch (current) {
        case None:
            break;
        case Version:
            // For the single values, here and below, blank lines are skipped and the last filled
            // line of the section wins.
            if (!line.isEmpty()) {
                bool ok = false;
                const double v = line.toDouble(&ok);
                if (!ok)
                    throw pv::EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(line));
                info.Version = v;
            }
            break;
        case VersionNo:
            if (!line.isEmpty())
                info.VersionNo = line;
            break;
        case Url:
            if (!line.isEmpty())
                info.URL = line;
            break;
        case NewMsg:
            // Message lines are kept even when empty, so paragraphs survive: the lines "Hi", ""
            // and "Bye" before the next heading give "Hi\r\n\r\nBye\r\n".
            info.NewMessage += line + QLatin1String("\r\n");
            break;
        case OldMsg:
            info.OldMessage += line + QLatin1String("\r\n");
            break;
        case DialogMsg:
            info.DialogMessage += line + QLatin1String("\r\n");
            break;
        case ActionYes:
            if (!line.isEmpty())
                info.DialogActionYes = line;
            break;
        case ActionNo:
            if (!line.isEmpty())
                info.DialogActionNo = line;
            break;
        }
    }
    // completed presets info.Version to the current version, so a text without a version compares
    // equal and reports nothing new.
    info.HasNewVersion = info.Version > currentVersion;
}

void TPvSMVersionProcess::completed(int mode, const QByteArray& data, const TPvLkExecutionStatusRec& status)
{
    const bool automatic = mode == 1;
    // An automatic check stays silent when it fails or when CheckNow has taken over meanwhile; a
    // requested one is reported either way.
    if (automatic && (!m_autoMode.load() || !status.Success))
        return;
    TPvVersionCheckedEvent handler;
    double current = 0;
    {
        std::lock_guard lk(m_lock);
        handler = m_onVersionChecked;
        current = m_currentVersion;
    }
    TPvQjVersioinUpdateInfoRec info;
    // Read before the flag is set back below, so that a requested check is not reported as
    // automatic.
    info.AutoCheck = m_autoMode.load();
    info.DownloadStatus = status;
    info.Version = current;
    if (status.Success) {
        try {
            parseVersionText(data, current, info);
        } catch (const pv::Exception& e) {
            // A version text that cannot be read is reported as a failed check, not left unsaid.
            TPvQjVersioinUpdateInfoRec failed;
            failed.AutoCheck = info.AutoCheck;
            failed.Version = current;
            failed.DownloadStatus.Success = false;
            failed.DownloadStatus.ErrorCode = 0;
            failed.DownloadStatus.ErrorClass = e.className();
            failed.DownloadStatus.ErrorMessage = e.message();
            info = failed;
        }
    }
    // Done before the handler runs, so a handler that calls CheckNow keeps the flag as that call
    // left it.
    if (!automatic)
        m_autoMode.store(true);
    if (handler) {
        // An exception leaving the thread function would end the program, so the handler's
        // exceptions are dropped here.
        try {
            handler(info);
        } catch (...) {
        }
    }
}
