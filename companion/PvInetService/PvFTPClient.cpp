// The FTP and FTPS client on libcurl: one easy handle per client keeps the session (and its login)
// between operations. Paths go into the address percent-encoded, so no folder or file name can add
// a command; names with line breaks are refused. Certificates are always verified.
#include "companion/PvInetService/PvFTPClientIntf.h"

#include "companion/PvInetService/PvCurlShared.h"
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Error class that fail() reports by default; aborted transfers pass kPvAbortClass instead, so a
// caller can tell a stop from a failure.
const QString kFTPClass = QStringLiteral("EPvFTPError");

// A CR or LF would end the command line sent to the server and start another one; a zero character
// would cut the C string handed to libcurl short.
bool carriesCommand(const QString& s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

// An absolute folder as the path of an address: "/%2F" then the encoded segments, so that the
// server is asked for exactly that folder (one CWD).
QByteArray folderPath(const QString& folder)
{
    // The encoded slash makes the path start at the server's root instead of the login folder.
    // "/pub/my files" becomes "/%2Fpub/my%20files/", and "/" becomes just "/%2F".
    QByteArray out("/%2F");
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += QUrl::toPercentEncoding(parts[i]);
    }
    // The closing slash marks a folder and lets callers append an encoded file name directly. The
    // root needs none: "/%2F" plus "a.txt" already reads as a file in the root.
    if (!parts.isEmpty())
        out += '/';
    return out;
}

// Resolves a folder or file name against the current folder: an absolute one replaces the base, a
// relative one is appended, and "." and ".." are then folded away. With base "/pub", "../etc"
// gives "/pub/../etc" and so "/etc".
QString joinFolder(const QString& base, const QString& folder)
{
    const QString joined = folder.startsWith(QLatin1Char('/')) ? folder : base + QLatin1Char('/') + folder;
    QString clean = QDir::cleanPath(joined);
    // A path that still climbs above the root after cleaning becomes the root itself.
    if (clean.startsWith(QLatin1String("/..")))
        clean = QStringLiteral("/");
    return clean.isEmpty() ? QStringLiteral("/") : clean;
}

// Folds libcurl's many results into the few codes callers act on. A local write failure shows up
// here as CURLE_WRITE_ERROR, because onWrite then accepts fewer bytes than it was given; results
// not named fall to Transfer.
std::uint8_t codeOf(CURLcode rc)
{
    switch (rc) {
    case CURLE_ABORTED_BY_CALLBACK: return PvFTPErrorCode::Aborted;
    case CURLE_LOGIN_DENIED: return PvFTPErrorCode::LoginRefused;
    case CURLE_COULDNT_RESOLVE_HOST: return PvFTPErrorCode::HostNotFound;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM: return PvFTPErrorCode::SecureFailed;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_UPLOAD_FAILED:
    case CURLE_QUOTE_ERROR:
    case CURLE_FTP_COULDNT_RETR_FILE: return PvFTPErrorCode::RemoteRefused;
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR: return PvFTPErrorCode::LocalFile;
    default: return PvFTPErrorCode::Transfer;
    }
}

// One entry of a Unix-style listing: "drwxr-xr-x 2 owner group 4096 Jan 01 12:00 name".
bool parseListLine(const QString& line, TPvDirectoryInfoRec& entry)
{
    // The mode column alone takes ten characters, so a shorter line such as "total 12" is no
    // entry. A longer heading is caught below by its missing columns.
    if (line.size() < 10)
        return false;
    int field = 0;
    int i = 0;
    const int n = line.size();
    QString size;
    // Steps over eight columns split by runs of blanks and stops on the blank after the eighth. In
    // the example above, column 4 is "4096" and column 7 is "12:00", so the rest of the line is
    // the name, inner blanks included.
    while (i < n && field < 8) {
        while (i < n && line[i].isSpace())
            ++i;
        const int start = i;
        while (i < n && !line[i].isSpace())
            ++i;
        if (field == 4)
            size = line.mid(start, i - start);
        ++field;
    }
    if (field < 8 || i >= n)
        return false;
    // Skipping a single blank rather than a run keeps names that themselves begin with a blank.
    ++i; // the one blank before the name
    entry.Name = line.mid(i);
    if (entry.Name.isEmpty() || entry.Name == QLatin1String(".") || entry.Name == QLatin1String(".."))
        return false;
    const QChar kind = line[0];
    // A link is listed as "current -> releases/5"; only "current" is its name on the server.
    // Requiring the arrow past position 0 keeps the name from becoming empty.
    if (kind == QLatin1Char('l')) {
        const qsizetype arrow = entry.Name.indexOf(QLatin1String(" -> "));
        if (arrow > 0)
            entry.Name.truncate(arrow);
    }
    // Only "d" counts as a folder, so a link is listed among the files even when it points to a
    // folder.
    entry.IsDirectory = kind == QLatin1Char('d');
    // A size column that is not a number gives 0; the entry is still kept.
    entry.Size = size.toLongLong();
    return true;
}

// Runs operations on one thread while another may call Disconnect or IsConnected. The setters only
// store values, without the lock; configure() reads them again for each transfer. Each operation
// builds a Perform, which resets the shared handle, adds its own options and then calls run().
class TPvFTPClient final : public pv::InterfacedObject<IPvFTPClientFunction> {
public:
    TPvFTPClient() { PvEnsureCurl(); }
    ~TPvFTPClient() override { dropHandle(); }

    void SetHost(const QString& host) override { m_host = host.trimmed(); }
    void SetPort(std::int32_t port) override { m_port = port; }
    void SetPassive(bool passive) override { m_passive = passive; }
    void SetPassword(const QString& password) override { m_password = password; }
    void SetProxyHost(const QString& host) override { m_proxyHost = host.trimmed(); }
    void SetProxyPort(std::int32_t port) override { m_proxyPort = port; }
    void SetProxyPassword(const QString& password) override { m_proxyPassword = password; }
    void SetProxyUserName(const QString& userName) override { m_proxyUser = userName; }
    void SetProxyKind(std::uint8_t kind) override { m_proxyKind = kind; }
    void SetFTPS(bool on) override { m_ftps = on; }
    void SetUseProxy(bool on) override { m_useProxy = on; }
    void SetUserName(const QString& userName) override { m_user = userName; }
    void SetProgressHandler(const TPvFTPProgressHandler& handler) override { m_progress = handler; }
    void SetCAFile(const QString& fileName) override { m_caFile = fileName; }

    bool IsConnected() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_connected;
    }

    bool Connect() override
    {
        // Each operation clears the status first, so GetExecutionStatus tells about the latest
        // operation and not an earlier failure.
        m_status = {};
        if (m_host.isEmpty() || carriesCommand(m_host) || carriesCommand(m_user) || carriesCommand(m_password))
            return fail(PvFTPErrorCode::BadName, QStringLiteral("The server's address or the login is not valid."));
        // The host is parsed strictly, so text that is more than a host name, such as
        // "ftp.example.org/pub", leaves no usable host and is refused before any connection is
        // tried.
        const QUrl base = baseUrl();
        if (!base.isValid() || base.host().isEmpty())
            return fail(PvFTPErrorCode::BadName, QStringLiteral("The server's address \"%1\" is not valid.").arg(m_host));
        // Ends an earlier session so its connection is not carried over to the new settings. It
        // takes m_lock itself, so it has to run before the lock below.
        dropHandle();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_curl = curl_easy_init();
            // Remembers which thread may free the handle; Disconnect compares against it. Clearing
            // m_abort in the same locked step matters too, since a flag left from an earlier
            // Disconnect would make run() refuse at once.
            m_owner = std::this_thread::get_id();
            m_abort = false;
        }
        if (!m_curl)
            return fail(PvFTPErrorCode::Transfer, QStringLiteral("The transfer could not be set up."));
        // The plain "/" means the login folder, unlike the "/%2F" of folderPath(). With no body
        // requested, this only connects and logs in, which is enough to test the settings.
        Perform p(*this, QByteArray("/"));
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        if (!p.run()) {
            dropHandle();
            return false;
        }
        // The folder the server named at login, copied at once because the text belongs to the
        // handle. If it is missing or not absolute, the client starts at "/".
        const char* entry = nullptr;
        curl_easy_getinfo(m_curl, CURLINFO_FTP_ENTRY_PATH, &entry);
        const QString entryPath = entry ? QString::fromUtf8(entry) : QString();
        std::lock_guard<std::mutex> lock(m_lock);
        m_current = entryPath.startsWith(QLatin1Char('/')) ? QDir::cleanPath(entryPath) : QStringLiteral("/");
        m_connected = true;
        return true;
    }

    // Another thread only flags: the running transfer stops at its next progress report, and the
    // handle is let go by the thread that uses it.
    void Disconnect() override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_connected = false;
        m_abort = true;
        // While a transfer runs, run() sees m_abort and frees the handle when it ends. When
        // another thread calls this on an idle client, the handle stays until the next Connect or
        // the destructor, but m_connected is already false, so operations are refused.
        if (m_busy || m_owner != std::this_thread::get_id())
            return;
        // dropHandle() locks the same non-recursive mutex; keeping it held here would deadlock.
        lock.unlock();
        dropHandle();
    }

    std::uint8_t DeleteFile(const QString& fileName, std::int32_t) override
    {
        m_status = {};
        if (!checkConnected())
            return m_status.ErrorCode;
        if (!plainName(fileName))
            return m_status.ErrorCode;
        const QString path = joinFolder(current(), fileName);
        // Quoted commands are sent before libcurl changes folder, so DELE carries the full path
        // rather than the bare name. It is sent as written, not percent-encoded, because it is a
        // command and not part of an address.
        curl_slist* commands = curl_slist_append(nullptr, ("DELE " + path.toUtf8()).constData());
        Perform p(*this, folderPath(current()));
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        // libcurl keeps only a pointer to this list, so it must stay alive through run(); the
        // option is cleared before the list is freed.
        curl_easy_setopt(m_curl, CURLOPT_QUOTE, commands);
        const bool ok = p.run();
        curl_easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
        curl_slist_free_all(commands);
        return ok ? 0 : m_status.ErrorCode;
    }

    bool UploadFile(const QString& localFile, void* data, std::int32_t) override
    {
        m_status = {};
        if (!checkConnected())
            return false;
        QFile disk(localFile);
        QBuffer memory(static_cast<QByteArray*>(data));
        // When data is given it points to a QByteArray that holds the content, and localFile only
        // supplies the remote name. Otherwise the content is read from disk.
        QIODevice& file = data ? static_cast<QIODevice&>(memory) : disk;
        if (!file.open(QIODevice::ReadOnly))
            return fail(PvFTPErrorCode::LocalFile, QStringLiteral("Cannot read \"%1\".").arg(localFile));
        const QString name = QFileInfo(localFile).fileName();
        if (!plainName(name))
            return false;
        const QByteArray remote = folderPath(current()) + QUrl::toPercentEncoding(name);
        // A server can answer "transfer complete" for a file it did not get whole (a data connection
        // reset before it read the end): the size it reports must be the file's. It is asked on the
        // upload's own turn; a server that tells no size (the leading "*" lets its refusal pass) is
        // taken at its word.
        const QByteArray askSize = "*SIZE " + name.toUtf8();
        curl_slist* after = curl_slist_append(nullptr, askSize.constData());
        if (!after)
            return fail(PvFTPErrorCode::Transfer, QStringLiteral("The transfer could not be set up."));
        // Frees the list on each way out. It is declared outside the block below so that it
        // outlives the transfer that uses it.
        const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> afterList(after, &curl_slist_free_all);
        // -1 means the server told no size, which is different from a reported size of 0.
        qint64 kept = -1;
        {
            Perform p(*this, remote);
            p.upload = &file;
            curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, &Perform::onRead);
            curl_easy_setopt(m_curl, CURLOPT_READDATA, &p);
            // Announces the length in advance, which also gives onProgress its total for the
            // percentage.
            curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
            curl_easy_setopt(m_curl, CURLOPT_POSTQUOTE, after);
            // For FTP, libcurl hands the server's reply lines to the header callback; that is how
            // onReply gets to see the answer to SIZE.
            curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, &Perform::onReply);
            curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &p);
            if (!p.run())
                return false;
            kept = p.reportedSize;
        }
        // For a file of 5000 bytes, a reply of "213 4096" makes this fail although the transfer
        // itself was reported as complete.
        if (kept >= 0 && kept != file.size())
            return fail(PvFTPErrorCode::Transfer,
                        QStringLiteral("The server kept %1 of the %2 bytes of \"%3\".").arg(kept).arg(file.size()).arg(name));
        return true;
    }

    std::uint8_t DownloadFile(const QString& remoteName, const QString& localFile, std::int32_t) override
    {
        m_status = {};
        if (!checkConnected())
            return m_status.ErrorCode;
        if (!plainName(remoteName))
            return m_status.ErrorCode;
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failed or aborted download leaves an existing local file as it was.
        QSaveFile out(localFile);
        if (!out.open(QIODevice::WriteOnly)) {
            fail(PvFTPErrorCode::LocalFile, QStringLiteral("Cannot write \"%1\".").arg(localFile));
            return m_status.ErrorCode;
        }
        Perform p(*this, folderPath(current()) + QUrl::toPercentEncoding(remoteName));
        p.download = &out;
        if (!p.run()) {
            out.cancelWriting();
            return m_status.ErrorCode;
        }
        if (!out.commit()) {
            fail(PvFTPErrorCode::LocalFile, QStringLiteral("Cannot write \"%1\".").arg(localFile));
            return m_status.ErrorCode;
        }
        return 0;
    }

    bool ChangeFolder(const QString& folder, QString& currentFolder) override
    {
        m_status = {};
        // The caller gets the old folder first, so on failure currentFolder still tells where the
        // client is.
        currentFolder = current();
        if (!checkConnected())
            return false;
        if (carriesCommand(folder))
            return fail(PvFTPErrorCode::BadName, QStringLiteral("The folder name is not valid."));
        const QString target = joinFolder(current(), folder);
        // Asks the server to enter the folder without transferring anything; m_current changes
        // only if that succeeds. From "/pub", ".." is tried as "/". Later operations send the full
        // folder again and do not rely on where the server was left.
        Perform p(*this, folderPath(target));
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        if (!p.run())
            return false;
        std::lock_guard<std::mutex> lock(m_lock);
        m_current = target;
        currentFolder = target;
        return true;
    }

    bool CurrentFolder(QString& currentFolder) override
    {
        m_status = {};
        currentFolder = current();
        return checkConnected();
    }

    bool List(bool directoriesOnly, std::int32_t, TPvDirectoryInfoArray& entries) override
    {
        m_status = {};
        entries.clear();
        if (!checkConnected())
            return false;
        QByteArray listing;
        // An address that ends in a folder makes libcurl fetch a directory listing, which onWrite
        // collects in memory.
        Perform p(*this, folderPath(current()));
        p.listing = &listing;
        if (!p.run())
            return false;
        for (const QByteArray& raw : listing.split('\n')) {
            TPvDirectoryInfoRec entry;
            // Trimming removes the CR left by the split at LF. Lines that do not parse are
            // skipped. The flag chooses one kind: true gives folders, false gives everything else,
            // never both.
            if (parseListLine(QString::fromUtf8(raw).trimmed(), entry) && entry.IsDirectory == directoriesOnly)
                entries.append(entry);
        }
        return true;
    }

    void GetExecutionStatus(TPvLkExecutionStatusRec& status) override { status = m_status; }

private:
    // One libcurl transfer over the client's handle: settings, callbacks, result.
    struct Perform {
        TPvFTPClient& c;
        QByteArray path;
        // Set by the operation after construction. A non-null upload also makes onProgress count
        // sent bytes instead of received ones; download and listing tell onWrite where incoming
        // data goes, and with neither set it refuses data.
        QIODevice* upload = nullptr;
        QIODevice* download = nullptr;
        QByteArray* listing = nullptr;
        int lastPercent = -1;
        bool lastValid = false;
        bool transferDone = false; // the server has answered the transfer
        qint64 reportedSize = -1;  // a size the server told after the transfer
        // libcurl writes its detailed message here during the transfer. The handle holds this
        // address and that of the object itself, so a Perform must stay in place until run()
        // returns.
        char error[CURL_ERROR_SIZE] = {};

        Perform(TPvFTPClient& client, QByteArray p) : c(client), path(std::move(p))
        {
            // Clears the options of the previous operation, such as NOBODY or UPLOAD, but keeps
            // the open connection. Callers must therefore set their own options after this
            // constructor and before run(), and m_curl must not be null.
            curl_easy_reset(c.m_curl);
            c.configure(path, error);
            curl_easy_setopt(c.m_curl, CURLOPT_WRITEFUNCTION, &Perform::onWrite);
            curl_easy_setopt(c.m_curl, CURLOPT_WRITEDATA, this);
            curl_easy_setopt(c.m_curl, CURLOPT_XFERINFOFUNCTION, &Perform::onProgress);
            curl_easy_setopt(c.m_curl, CURLOPT_XFERINFODATA, this);
            // Without this libcurl would not call onProgress at all, and an abort would go
            // unnoticed during the transfer.
            curl_easy_setopt(c.m_curl, CURLOPT_NOPROGRESS, 0L);
        }

        bool run()
        {
            {
                // Testing m_abort and setting m_busy under one lock leaves no gap: a Disconnect
                // either comes first and is seen here, or comes later and finds the client busy,
                // leaving the handle alone.
                std::lock_guard<std::mutex> lock(c.m_lock);
                if (c.m_abort)
                    return c.fail(PvFTPErrorCode::Aborted, QStringLiteral("The transfer was aborted."), kPvAbortClass);
                c.m_busy = true;
            }
            const CURLcode rc = c.perform();
            bool aborted = false;
            {
                std::lock_guard<std::mutex> lock(c.m_lock);
                c.m_busy = false;
                aborted = c.m_abort;
            }
            // An abort wins over the result, even if the transfer finished just before. The handle
            // is freed here because Disconnect left that to this thread.
            if (aborted) {
                c.dropHandle();
                return c.fail(PvFTPErrorCode::Aborted, QStringLiteral("The transfer was aborted."), kPvAbortClass);
            }
            if (rc == CURLE_OK)
                return true;
            // The buffer usually holds more detail, such as the server's answer; the general text
            // for the code is used only when it is empty.
            QString message = QString::fromUtf8(error).trimmed();
            if (message.isEmpty())
                message = QString::fromUtf8(curl_easy_strerror(rc));
            if (rc == CURLE_ABORTED_BY_CALLBACK)
                return c.fail(PvFTPErrorCode::Aborted, message, kPvAbortClass);
            return c.fail(codeOf(rc), message);
        }

        static size_t onWrite(char* data, size_t size, size_t count, void* user)
        {
            auto* p = static_cast<Perform*>(user);
            const qint64 n = static_cast<qint64>(size * count);
            if (p->listing) {
                // Returning 0 makes libcurl end the transfer with CURLE_WRITE_ERROR, so List fails
                // rather than give back part of a folder.
                if (p->listing->size() + n > 16 * 1024 * 1024)
                    return 0; // no folder listing is that long
                p->listing->append(data, n);
                return size * count;
            }
            if (p->download && p->download->write(data, n) == n)
                return size * count;
            return 0;
        }

        // The server's replies: the size asked after a transfer comes as "213 <bytes>".
        static size_t onReply(char* data, size_t size, size_t count, void* user)
        {
            auto* p = static_cast<Perform*>(user);
            const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
            // A size counts only after a 226 or 250 reply has been seen. After "226 Transfer
            // complete", "213 4096" sets reportedSize to 4096; text that is not a number leaves it
            // at -1.
            if (line.startsWith("226") || line.startsWith("250")) {
                p->transferDone = true;
            } else if (p->transferDone && line.startsWith("213 ")) {
                bool ok = false;
                const qint64 bytes = line.mid(4).trimmed().toLongLong(&ok);
                if (ok && bytes >= 0)
                    p->reportedSize = bytes;
            }
            // Replies are only watched, so the full length is always returned; less would make
            // libcurl stop the transfer.
            return size * count;
        }

        static size_t onRead(char* data, size_t size, size_t count, void* user)
        {
            auto* p = static_cast<Perform*>(user);
            const qint64 n = p->upload->read(data, static_cast<qint64>(size * count));
            // Zero bytes tells libcurl the upload is at its end, so a read error must be passed on
            // as an abort and not as 0.
            return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
        }

        static int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
        {
            auto* p = static_cast<Perform*>(user);
            {
                std::lock_guard<std::mutex> lock(p->c.m_lock);
                // A non-zero return makes libcurl stop the transfer. libcurl also calls this while
                // no data moves, so a stalled transfer can be aborted too.
                if (p->c.m_abort)
                    return 1;
            }
            if (!p->c.m_progress)
                return 0;
            const curl_off_t total = p->upload ? ulTotal : dlTotal;
            const curl_off_t now = p->upload ? ulNow : dlNow;
            TPvFTPProgressRec report;
            // A total of 0 means the size is not known, and this test also avoids dividing by it.
            // With 512 of 2048 bytes done, the percentage is 25.
            report.Valid = total > 0;
            report.Percent = report.Valid ? static_cast<int>(now * 100 / total) : 0;
            // The handler hears only of changes, not of each callback. Starting lastPercent at -1
            // makes the first report always go out.
            if (report.Percent != p->lastPercent || report.Valid != p->lastValid) {
                p->lastPercent = report.Percent;
                p->lastValid = report.Valid;
                // Called on the transferring thread with m_lock released, so the handler may call
                // Disconnect itself; m_busy is set then, so that only flags the abort.
                p->c.m_progress(report);
            }
            return 0;
        }
    };

    QUrl baseUrl() const
    {
        QUrl url;
        // The scheme stays "ftp" with FTPS as well: the connection starts plain and configure()
        // has libcurl switch it to TLS.
        url.setScheme(QStringLiteral("ftp"));
        url.setHost(m_host, QUrl::StrictMode);
        url.setPort(m_port > 0 ? m_port : 21);
        return url;
    }

    void configure(const QByteArray& path, char* error)
    {
        // The path is already encoded and is appended as bytes, so that its "%2F" reaches libcurl
        // unchanged.
        QByteArray url = baseUrl().toEncoded(QUrl::RemovePath) + path;
        curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, error);
        // libcurl copies string options, so these temporary byte arrays may go away at once. The
        // error buffer above is not copied.
        curl_easy_setopt(m_curl, CURLOPT_USERNAME, (m_user.isEmpty() ? QByteArray("anonymous") : m_user.toUtf8()).constData());
        curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.toUtf8().constData());
        curl_easy_setopt(m_curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        // Three waits are limited: 30 seconds to connect, 60 for a reply to a command, and 60
        // during which data moves slower than one byte per second. Otherwise a silent server could
        // hold the calling thread for good.
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, 30L);
        curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
        curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, 60L);
        // Keeps libcurl from using signals for its timeouts, which does not work well in a program
        // with several threads.
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        // Passive mode is the default after the reset, so only active mode needs an option; "-"
        // offers the server this machine's default address to connect back to.
        if (!m_passive)
            curl_easy_setopt(m_curl, CURLOPT_FTPPORT, "-");
        if (m_ftps) {
            // Requires TLS for both commands and data: a server that refuses it makes the transfer
            // fail instead of going on unencrypted.
            curl_easy_setopt(m_curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!m_caFile.isEmpty())
                curl_easy_setopt(m_curl, CURLOPT_CAINFO, QFile::encodeName(m_caFile).constData());
        }
        if (m_useProxy && !m_proxyHost.isEmpty()) {
            // Indexed by m_proxyKind, so the order must stay; a kind of 4 or more falls back to
            // the first entry. SOCKS4A and SOCKS5_HOSTNAME leave looking up the server's name to
            // the proxy.
            static const long kinds[] = {CURLPROXY_HTTP, CURLPROXY_SOCKS4, CURLPROXY_SOCKS4A, CURLPROXY_SOCKS5_HOSTNAME};
            curl_easy_setopt(m_curl, CURLOPT_PROXY, m_proxyHost.toUtf8().constData());
            curl_easy_setopt(m_curl, CURLOPT_PROXYPORT, static_cast<long>(m_proxyPort));
            curl_easy_setopt(m_curl, CURLOPT_PROXYTYPE, kinds[m_proxyKind < 4 ? m_proxyKind : 0]);
            // Tunnels the FTP connection through the HTTP proxy; without this libcurl would send
            // the proxy an HTTP request for the ftp address instead of speaking FTP.
            if (m_proxyKind == 0)
                curl_easy_setopt(m_curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
            if (!m_proxyUser.isEmpty()) {
                curl_easy_setopt(m_curl, CURLOPT_PROXYUSERNAME, m_proxyUser.toUtf8().constData());
                curl_easy_setopt(m_curl, CURLOPT_PROXYPASSWORD, m_proxyPassword.toUtf8().constData());
            }
        } else {
            curl_easy_setopt(m_curl, CURLOPT_PROXY, "");
        }
    }

    // Always returns false so callers can return its result directly. It takes no lock, because
    // run() and checkConnected() call it while holding m_lock.
    bool fail(std::uint8_t code, const QString& message, const QString& errorClass = kFTPClass)
    {
        m_status.Success = false;
        m_status.ErrorCode = code;
        m_status.ErrorClass = errorClass;
        m_status.ErrorMessage = message;
        return false;
    }

    // Has to pass before a Perform is built, since its constructor uses m_curl right away.
    bool checkConnected()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_connected && m_curl)
            return true;
        return fail(PvFTPErrorCode::NotConnected, QStringLiteral("Not connected to the FTP server."));
    }

    bool plainName(const QString& name)
    {
        // A name must be one single path part: a slash or ".." would reach outside the current
        // folder. The message shows the name simplified, so line breaks in it do not end up in the
        // text.
        if (name.isEmpty() || carriesCommand(name) || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
            || name == QLatin1String("."))
            return fail(PvFTPErrorCode::BadName, QStringLiteral("The file name \"%1\" is not valid.").arg(name.simplified()));
        return true;
    }

    // Returns a copy made under the lock; it must not be called with m_lock held.
    QString current()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_current;
    }

    // The transfer driven through the client's own multi handle, which keeps the connection between
    // transfers. libcurl can sit on a passive-mode reply it has already read until its one-second
    // poll ends, so it is looked at again after a few milliseconds at the latest.
    CURLcode perform()
    {
        // Made at the first transfer and kept until dropHandle(). The open connection lives in
        // this multi handle, not in the easy one, which is why it outlasts a single transfer.
        if (!m_multi)
            m_multi = curl_multi_init();
        if (!m_multi || curl_multi_add_handle(m_multi, m_curl) != CURLM_OK)
            return CURLE_OUT_OF_MEMORY;
        CURLcode rc = CURLE_OK;
        int running = 1;
        CURLMcode mc = CURLM_OK;
        while (mc == CURLM_OK) {
            mc = curl_multi_perform(m_multi, &running);
            if (mc != CURLM_OK || running == 0)
                break;
            mc = curl_multi_poll(m_multi, nullptr, 0, 5, nullptr);
        }
        int left = 0;
        // The multi interface gives the result of a transfer only through these messages. They
        // have to be read before the handle is removed, because removing it discards them.
        while (CURLMsg* msg = curl_multi_info_read(m_multi, &left))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == m_curl)
                rc = msg->data.result;
        // If the multi handle itself failed, no message may have come and rc would still say OK;
        // this turns it into an error that codeOf() reports as Transfer.
        if (mc != CURLM_OK && rc == CURLE_OK)
            rc = CURLE_RECV_ERROR;
        // Takes the easy handle out so that the next operation can reset and add it again; the
        // connection stays with the multi handle.
        curl_multi_remove_handle(m_multi, m_curl);
        return rc;
    }

    void dropHandle()
    {
        CURL* handle = nullptr;
        CURLM* multi = nullptr;
        {
            // The pointers are taken and cleared under the lock and freed after it, so other
            // threads are not held up while connections close. A second call finds null and does
            // nothing.
            std::lock_guard<std::mutex> lock(m_lock);
            handle = m_curl;
            multi = m_multi;
            m_curl = nullptr;
            m_multi = nullptr;
            m_connected = false;
        }
        if (multi)
            curl_multi_cleanup(multi);
        if (handle)
            curl_easy_cleanup(handle);
    }

    CURLM* m_multi = nullptr; // used by the thread that owns m_curl
    QString m_host;
    std::int32_t m_port = 21;
    bool m_passive = true;
    QString m_user;
    QString m_password;
    QString m_proxyHost;
    std::int32_t m_proxyPort = 0;
    QString m_proxyUser;
    QString m_proxyPassword;
    std::uint8_t m_proxyKind = 0;
    bool m_useProxy = false;
    bool m_ftps = false;
    QString m_caFile;
    TPvFTPProgressHandler m_progress;

    std::mutex m_lock; // guards the handle's ownership, the flags and the current folder
    CURL* m_curl = nullptr;
    // The thread of the latest Connect.
    std::thread::id m_owner;
    // True only while perform() runs; tells Disconnect that the handle is in use.
    bool m_busy = false;
    // Set by Disconnect and cleared only by Connect, so an aborted client refuses transfers until
    // it connects again.
    bool m_abort = false;
    // Says that Connect succeeded and nothing ended the session since, not that the connection is
    // still open; libcurl opens a new one if the old one has died.
    bool m_connected = false;
    QString m_current = QStringLiteral("/");
    TPvLkExecutionStatusRec m_status;
};

} // namespace

// The class sits in the unnamed namespace, so code elsewhere can create a client only through this
// function.
pv::IntfPtr<IInterface> makeFTPClient()
{
    return pv::IntfPtr<IInterface>(static_cast<IInterface*>(new TPvFTPClient));
}
