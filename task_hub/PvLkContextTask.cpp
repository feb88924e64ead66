/*
 * Downloads a message list into a cache file on a worker thread and reads it back as text, with a
 * built-in list to fall back on. TPvLkContextDownload::Start sets the address and asks the task to
 * download; the task puts a TUpdateThread into the process-wide LastUpdate slot, and the thread
 * writes the file and posts its result to the window, whose handler reads the text anew. Since the
 * tasks share the slot, starting or stopping through one task also ends a download begun by
 * another. PvJStoredProxyFor turns stored settings into the proxy record that a download takes.
 */
#include "task_hub/PvLkContextTask.h"

#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include <atomic>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

// One download of the list; the process keeps the last one started.
class TUpdateThread {
public:
    TUpdateThread(QString url, TPvLkUseProxyRec proxy, pv::MessageTarget window, QString fileName)
        : m_url(std::move(url)), m_proxy(std::move(proxy)), m_window(std::move(window)), m_fileName(std::move(fileName))
    {
    }
    ~TUpdateThread() { Stop(); }

    void Start()
    {
        m_thread = std::thread([this] { Execute(); });
    }

    // Cooperative: the transfer is aborted and the thread ends by itself.
    void Stop()
    {
        {
            // Flag and source share one lock with download(): either the source is already
            // published and gets aborted, or download() sees the flag and never starts the
            // transfer.
            std::lock_guard<std::mutex> g(m_lock);
            m_stopped = true;
            if (m_source)
                m_source->Abort();
        }
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }

    int Result() const { return m_result.load(); }

private:
    void Execute()
    {
        pthread_setname_np(pthread_self(), "PvLkContext");
        int result = kContextDownloadFailed;
        // An exception leaving a std::thread function would end the process, so a failure thrown
        // here becomes 888 and the message is still posted.
        try {
            result = download();
        } catch (...) {
            result = kContextDownloadFailed;
        }
        // Stored before posting, so that whoever receives the message already finds the final
        // value in Result().
        m_result.store(result);
        m_window.post(kMsgContextDownloaded, result, 0);
    }

    int download()
    {
        if (m_url.isEmpty())
            return kContextDownloadFailed;
        pv::IntfPtr<IPvSourceCode> source =
            pv::bindExport<IPvSourceCode>(QStringLiteral("PvInetService"), QStringLiteral("GetSourceCode"));
        if (!source)
            return kContextDownloadFailed;
        source->SetProxyInfo(PvProxyOfUse(m_proxy));
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_stopped)
                return kContextDownloadFailed;
            m_source = source;
        }
        QBuffer stream;
        stream.open(QIODevice::WriteOnly);
        TPvLkExecutionStatusRec status;
        const bool ok = source->GetSource(m_url, &stream, 0, status);
        {
            // The source is dropped here so that a later Stop has nothing to abort, and a transfer
            // stopped midway never reaches the file, whatever GetSource returned.
            std::lock_guard<std::mutex> g(m_lock);
            m_source = nullptr;
            if (m_stopped)
                return kContextDownloadFailed;
        }
        if (!ok || !status.Success)
            return kContextDownloadFailed;
        // The folder may have gone since the start; the earlier file is replaced only by a whole one.
        QDir().mkpath(QFileInfo(m_fileName).absolutePath());
        QSaveFile file(m_fileName);
        if (!file.open(QIODevice::WriteOnly))
            return kContextDownloadFailed;
        // A short write counts as a failure too: 100 bytes accepted out of 120 cancels the file
        // and gives 888.
        if (file.write(stream.data()) != stream.data().size()) {
            file.cancelWriting();
            return kContextDownloadFailed;
        }
        return file.commit() ? kContextDownloadStored : kContextDownloadFailed;
    }

    const QString m_url;
    const TPvLkUseProxyRec m_proxy;
    const pv::MessageTarget m_window;
    const QString m_fileName;
    std::thread m_thread;
    std::mutex m_lock;
    bool m_stopped = false;
    pv::IntfPtr<IPvSourceCode> m_source;
    std::atomic<int> m_result{kContextDownloadFailed};
};

// The last started download of the process; stopped before another starts and at exit.
struct LastUpdate {
    std::mutex lock;
    std::unique_ptr<TUpdateThread> thread;

    ~LastUpdate() { replace(nullptr); }
    // Puts next in the slot and starts it before the old download has been stopped, so a caller
    // that must not have both running passes null first, as StartDownload does. The old thread is
    // joined after the lock is released, so a slow ending does not hold up others who want the
    // slot.
    void replace(std::unique_ptr<TUpdateThread> next)
    {
        std::unique_ptr<TUpdateThread> old;
        {
            std::lock_guard<std::mutex> g(lock);
            old = std::exchange(thread, std::move(next));
            if (thread)
                thread->Start();
        }
        old.reset(); // stops and joins, outside the lock
    }
};

LastUpdate& lastUpdate()
{
    static LastUpdate last;
    return last;
}

class TPvLkContextTask final : public pv::InterfacedObject<IPvLkContextTask> {
public:
    void GetContextText(QString& text) override
    {
        text = readCached();
        if (text.isNull())
            text = PvLkDefaultContextText(linkAddress());
    }

    void StartDownload(const TPvLkUseProxyRec& proxy, const pv::MessageTarget& window) override
    {
        QDir().mkpath(PvLkContextFolder());
        // The address is copied under the lock, so a SetAddress made later affects only the next
        // download.
        QString url;
        {
            std::lock_guard<std::mutex> g(m_lock);
            url = m_address;
        }
        // the older download ends before this one starts: never two writers of the file
        lastUpdate().replace(nullptr);
        lastUpdate().replace(std::make_unique<TUpdateThread>(url, proxy, window, PvLkContextFileName()));
    }

    void StopDownload() override { lastUpdate().replace(nullptr); }

    void SetAddress(const QString& url) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_address = url.trimmed();
    }

    void SetLinkAddress(const QString& url) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_linkAddress = url.trimmed();
    }

private:
    QString linkAddress()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_linkAddress;
    }

    // Null unless the cached file holds a list: readable UTF-8, not empty, a first line naming the maker.
    static QString readCached()
    {
        QFile file(PvLkContextFileName());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray bytes = file.readAll();
        if (bytes.isEmpty())
            return QString();
        QStringDecoder decode(QStringDecoder::Utf8);
        QString text = decode(bytes);
        if (decode.hasError())
            return QString();
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // CR LF stands first in the pattern; otherwise one such line end would count as two breaks
        // and leave an empty line between.
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
        QStringList lines = text.split(lineBreak);
        // The download stores its bytes unchecked, so a page sent in place of the list is refused
        // only here, and GetContextText then falls back on the built-in list.
        if (lines.isEmpty() || !lines.first().contains(QLatin1String("Parvane")))
            return QString();
        lines.removeFirst();
        return lines.join(QLatin1Char('\n'));
    }

    std::mutex m_lock;
    QString m_address;
    QString m_linkAddress;
};

} // namespace

void GetContextTask(pv::IntfPtr<IPvLkContextTask>& task)
{
    task = pv::makeIntf<TPvLkContextTask>();
}

QString PvLkContextFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Parvane Jotara Context");
}

QString PvLkContextFileName()
{
    return PvLkContextFolder() + QStringLiteral("/PvLkContext.dat");
}

// Nine lines: two groups of four, then the link base, so a base of X ends the text with X?URLID=.
// They are joined with CR, while readCached joins with LF, so a reader of GetContextText has to
// accept both breaks.
QString PvLkDefaultContextText(const QString& linkAddress)
{
    const QStringList lines{
        QStringLiteral("-1"),
        QStringLiteral("30000"),
        QStringLiteral("PvJotara: keep each day's story, its photos and notes together"),
        QStringLiteral("-1"),
        QStringLiteral("-1"),
        QStringLiteral("30000"),
        QStringLiteral("PvJotara: write once, publish to every blog you keep"),
        QStringLiteral("-2"),
        linkAddress + QStringLiteral("?URLID="),
    };
    return lines.join(QLatin1Char('\r'));
}

TPvLkContextDownload::TPvLkContextDownload(std::function<void(const QString& text)> onText)
    : m_window(std::make_unique<pv::MessageWindow>(QStringLiteral("TPvLkContext")))
{
    GetContextTask(m_task);
    m_window->setHandler(kMsgContextDownloaded, [this, onText = std::move(onText)](const pv::Message& m) -> qintptr {
        // The text is read back through the task, not taken from the message, so a stored file
        // that is no valid list yields the built-in one.
        if (m.wParam == kContextDownloadStored && onText)
            onText(Text());
        return 0;
    });
}

TPvLkContextDownload::~TPvLkContextDownload()
{
    // Closed before Stop, because the thread being stopped still posts its result as it ends.
    m_window->close();
    Stop();
}

QString TPvLkContextDownload::Text()
{
    QString text;
    m_task->GetContextText(text);
    return text;
}

void TPvLkContextDownload::Start(const QString& address, const TPvLkUseProxyRec& proxy)
{
    m_task->SetAddress(address);
    m_task->StartDownload(proxy, m_window->target());
}

void TPvLkContextDownload::Stop()
{
    m_task->StopDownload();
}

TPvLkUseProxyRec PvJStoredProxyFor(const pv::IntfPtr<IPvJProxySettingsStore>& store, const QString& url)
{
    TPvLkUseProxyRec use;
    if (!store)
        return use;
    const bool secure = url.trimmed().startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    try {
        std::uint8_t mode = 0;
        TPvLkProxyInfoRec info;
        TPvJProxyStoreResultRec result;
        store->GetSettings(secure ? kProxyHTTPS : kProxyHTTP, mode, info, result);
        if (result.Failed)
            return TPvLkUseProxyRec{};
        // A custom proxy needs a host that is not blank; mode 2 without one, like modes other than
        // 1 and 2, leaves the record as it was created.
        if (mode == 2 && !info.Host.trimmed().isEmpty()) {
            use.UseProxy = true;
            // Kinds above 3 become 0: a stored 2 stays 2, a stored 7 gives 0.
            use.ProxyKind = info.ProxyType <= 3 ? info.ProxyType : 0;
            use.Proxy.Host = info.Host.trimmed();
            use.Proxy.Port = info.Port;
            use.Proxy.NeedAuthentication = info.NeedAuthentication != 0;
            use.Proxy.Authentication.UserName = info.UserName;
            use.Proxy.Authentication.Password = info.Password;
        } else if (mode == 1) {
            const pv::IntfPtr<IPvLkHTTPProxy> system =
                pv::bindExport<IPvLkHTTPProxy>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPProxy"));
            if (system) {
                if (secure)
                    system->GetSystemHTTPSProxy(use);
                else
                    system->GetSystemHTTPProxy(use);
            }
        }
    } catch (...) {
        // A fresh record is returned because the local one may be half filled when the exception
        // comes.
        return TPvLkUseProxyRec{};
    }
    return use;
}
