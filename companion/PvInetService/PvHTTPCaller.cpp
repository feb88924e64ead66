/*
 * Carries out HTTP and HTTPS requests on one reused libcurl handle and turns each outcome into a
 * bool plus an execution status. Get, Post, Download and the other request methods differ only in
 * what they pass to perform(), which clears the last reply, checks the address, sets the options,
 * runs the transfer and sorts its result. Meanwhile libcurl calls the static functions of
 * Transfer, which collect headers, feed the request body, and count, decode and store the reply.
 * They can only tell libcurl to stop, so they leave the reason in flags that perform() reads
 * afterwards. Settings last from one request to the next until ResetRequest() clears them; a set
 * m_abort stops a running transfer and refuses new ones.
 */
#include "companion/PvInetService/PvHTTPCaller.h"

#include "companion/PvInetService/PvCurlShared.h"
#include "foundation/PvErrorAnalyse.h"
#include "foundation/PvInputLimits.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QUrl>

#include <algorithm>
#include <curl/curl.h>
#include <zlib.h>

namespace {

// A line break inside a header value would end that header and begin another one, so values that
// contain one are left out of the request.
bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

} // namespace

// State shared with libcurl's callbacks during one transfer.
struct TPvHTTPCaller::Transfer {
    TPvHTTPCaller* owner = nullptr;
    QIODevice* body = nullptr;
    QByteArray* replyBytes = nullptr;
    QIODevice* replyDevice = nullptr;
    // A reply read into memory is bounded, on the wire and decoded; a download to a file is not
    // (negative).
    std::int64_t replyLimit = -1;
    // received counts bytes as they arrive, delivered counts them after decoding, both against
    // replyLimit. With a limit of 1000, a 50-byte gzip body that expands to 4000 bytes passes the
    // first count and is refused by the second.
    std::int64_t received = 0;
    std::int64_t delivered = 0;
    // libcurl reports a refused chunk with the same write error whatever the cause. These flags
    // tell perform() which message to give.
    bool tooLarge = false;
    bool writeFailed = false;
    bool timedOut = false;
    bool aborted = false;
    QString bodyError; // the request body could not be read
    QString reason;
    // Time since the byte count last changed; onProgress() measures the read timeout with it.
    QElapsedTimer sinceData;
    // Our own decoding of gzip and deflate, so that a compressed body cut short is noticed.
    QByteArray contentEncoding;
    bool decoderStarted = false;
    bool decoderDone = false;
    bool decodeFailed = false;
    bool triedRaw = false;
    z_stream zs{};

    ~Transfer()
    {
        // Only a decoder that was set up may be ended; inflateEnd frees the memory zlib took for
        // it.
        if (decoderStarted)
            inflateEnd(&zs);
    }

    // Marks the reply refused when n more bytes take the count past the limit.
    bool overLimit(std::int64_t& count, std::int64_t n)
    {
        // The limit itself is still allowed, and a refused chunk is not added: with limit 100 and
        // count 90, 10 more bytes pass, while 11 are refused and the count stays 90.
        if (replyLimit < 0 || count + n <= replyLimit) {
            count += n;
            return false;
        }
        tooLarge = true;
        return true;
    }

    bool deliver(const char* data, size_t len)
    {
        if (overLimit(delivered, static_cast<std::int64_t>(len)))
            return false;
        // With neither target, as for Delete(), the bytes are dropped, though they still count
        // towards the limit.
        if (replyBytes) {
            replyBytes->append(data, static_cast<qsizetype>(len));
        } else if (replyDevice) {
            // A short write counts as a failure, because the rest of the chunk would be missing
            // from the stored reply.
            if (replyDevice->write(data, static_cast<qint64>(len)) != static_cast<qint64>(len)) {
                writeFailed = true;
                return false;
            }
        }
        return true;
    }

    bool inflateChunk(const char* data, size_t len)
    {
        // Set up with the first body bytes. A reply with an encoding header but no body never
        // starts the decoder, so perform() does not take it for one cut short.
        if (!decoderStarted) {
            // 15 + 32: gzip or zlib wrapper, found from the header.
            if (inflateInit2(&zs, 15 + 32) != Z_OK)
                return false;
            decoderStarted = true;
        }
        if (decoderDone)
            return true; // bytes after the end of the stream are ignored
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        zs.avail_in = static_cast<uInt>(len);
        char out[64 * 1024];
        // Each pass yields at most 64 KiB and hands it on at once, so a small chunk that expands
        // enormously is stopped by the limit instead of being held in memory whole.
        while (zs.avail_in > 0 && !decoderDone) {
            zs.next_out = reinterpret_cast<Bytef*>(out);
            zs.avail_out = sizeof out;
            int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc == Z_DATA_ERROR && !triedRaw && zs.total_out == 0) {
                // "deflate" sent without its zlib wrapper: start again as raw deflate.
                triedRaw = true;
                inflateEnd(&zs);
                // Negative window bits tell zlib to expect neither header nor checksum.
                if (inflateInit2(&zs, -15) != Z_OK) {
                    // The first decoder has already been ended, so the destructor must not end it
                    // again.
                    decoderStarted = false;
                    decodeFailed = true;
                    return false;
                }
                // The failed attempt has moved the input position, so this chunk is offered again
                // from its start.
                zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
                zs.avail_in = static_cast<uInt>(len);
                continue;
            }
            // Z_BUF_ERROR only means that no progress was possible with the present buffers, so it
            // is not a damaged stream.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                decodeFailed = true;
                return false;
            }
            if (!deliver(out, sizeof out - zs.avail_out))
                return false;
            if (rc == Z_STREAM_END)
                decoderDone = true;
            // With output space left, the decoder lacks input. Leaving the loop lets the next
            // chunk continue the stream, where another pass would only repeat the same result.
            if (rc == Z_BUF_ERROR && zs.avail_out != 0)
                break;
        }
        return true;
    }
    curl_off_t lastBytes = 0;
    // Starts at -1 so that a first value of 0 percent is reported as well.
    int lastPercent = -1;

    // Any return value other than the chunk's length makes libcurl end the transfer with a write
    // error.
    static size_t onWrite(char* data, size_t size, size_t n, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const size_t len = size * n;
        if (t->overLimit(t->received, static_cast<std::int64_t>(len)))
            return 0;
        const QByteArray enc = t->contentEncoding;
        if (enc.isEmpty() || enc == "identity")
            return t->deliver(data, len) ? len : 0;
        // The header value has to match as a whole, so a stacked "deflate, gzip" counts as an
        // unknown encoding and is refused.
        if (enc == "gzip" || enc == "x-gzip" || enc == "deflate")
            return t->inflateChunk(data, len) ? len : 0;
        t->decodeFailed = true; // an encoding we never asked for
        return 0;
    }

    // A return of 0 tells libcurl that the body is at its end, which is also the answer when there
    // is no body. The abort code ends the transfer, and bodyError lets perform() tell a failed
    // read from a cancel.
    static size_t onRead(char* buffer, size_t size, size_t n, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        if (!t->body)
            return 0;
        const qint64 r = t->body->read(buffer, static_cast<qint64>(size * n));
        if (r < 0) {
            t->bodyError = t->body->errorString();
            return CURL_READFUNC_ABORT;
        }
        return static_cast<size_t>(r);
    }

    // libcurl rewinds the body when it sends it again (a kept-alive connection the server had
    // closed, a redirect); a body that cannot seek refuses, and that transfer fails unanswered.
    static int onSeek(void* user, curl_off_t offset, int origin)
    {
        auto* t = static_cast<Transfer*>(user);
        if (!t->body || t->body->isSequential() || origin != SEEK_SET)
            return CURL_SEEKFUNC_CANTSEEK;
        return t->body->seek(static_cast<qint64>(offset)) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
    }

    // libcurl passes one header line per call, status lines and the closing blank line included.
    // The blank one has no colon and matches no name, so it falls through.
    static size_t onHeader(char* data, size_t size, size_t n, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * n)).trimmed();
        // Compares the start of the line without regard to case. The names passed in include the
        // colon, so a longer header name with the same beginning does not match.
        auto named = [&line](const char* name) {
            const auto length = static_cast<qsizetype>(qstrlen(name));
            return line.size() >= length && qstrnicmp(line.constData(), name, static_cast<uint>(length)) == 0;
        };
        const qsizetype colon = line.indexOf(':');
        // Status lines are kept out because their reason text may itself contain a colon.
        if (colon > 0 && !line.startsWith("HTTP/")) {
            // names are ASCII: lowered as bytes, the Unicode way only for anything else
            const QByteArray name = line.left(colon);
            const bool ascii = std::all_of(name.cbegin(), name.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            QString key = QString::fromLatin1(ascii ? name.toLower() : name).trimmed();
            if (!ascii)
                key = key.toLower();
            t->owner->m_responseHeaders.append({key, QString::fromUtf8(line.mid(colon + 1)).trimmed()});
        }
        // 17 is the length of "content-encoding:", as 15 below is that of "content-length:", so
        // mid() begins right after the colon.
        if (named("content-encoding:"))
            t->contentEncoding = line.mid(17).trimmed().toLower();
        if (named("content-length:")) {
            // A reply that says it is too long is refused before its body is read.
            bool ok = false;
            const qint64 length = line.mid(15).trimmed().toLongLong(&ok);
            // A missing or unreadable length is let through here; onWrite() still counts the bytes
            // that really arrive.
            if (ok && length > 0 && t->replyLimit >= 0 && length > t->replyLimit) {
                t->tooLarge = true;
                return 0;
            }
        }
        if (line.startsWith("HTTP/")) {
            t->owner->m_responseHeaders.clear(); // only the last reply's (after redirects)
            t->contentEncoding.clear();
            const QList<QByteArray> parts = line.split(' ');
            // Takes everything after the second space: "HTTP/1.1 404 Not Found" has spaces at 8
            // and 12, so the text from 13 on is "Not Found". "HTTP/2 200" has only two parts and
            // gives an empty reason.
            t->reason = parts.size() > 2 ? QString::fromLatin1(line.mid(line.indexOf(' ', line.indexOf(' ') + 1) + 1)) : QString();
        }
        return size * n;
    }

    // libcurl calls this regularly, also while no data moves, which is what makes a cancel and the
    // read timeout work on a silent connection. A return value other than 0 ends the transfer.
    static int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
    {
        auto* t = static_cast<Transfer*>(user);
        if (t->owner->m_abort.load()) {
            t->aborted = true;
            return 1;
        }
        const curl_off_t moved = dlNow + ulNow;
        // The timeout limits silence, not the whole duration. With 30000 ms, a transfer that moves
        // some bytes every 20 seconds goes on, while one that moves none for longer than 30
        // seconds ends. A value of 0 or less turns the check off.
        if (moved != t->lastBytes) {
            t->lastBytes = moved;
            t->sinceData.restart();
        } else if (t->owner->m_readTimeoutMs > 0 && t->sinceData.elapsed() > t->owner->m_readTimeoutMs) {
            t->timedOut = true;
            return 1;
        }
        if (t->owner->m_progress) {
            // The download counts once its total is known, the upload only before that: 100 of 400
            // bytes gives 25. Without any total, percent stays -1 and nothing is reported.
            int percent = -1;
            if (dlTotal > 0)
                percent = static_cast<int>(dlNow * 100 / dlTotal);
            else if (ulTotal > 0)
                percent = static_cast<int>(ulNow * 100 / ulTotal);
            if (percent >= 0 && percent != t->lastPercent) {
                t->lastPercent = percent;
                // An exception must not pass through libcurl's C code either, so it is caught
                // before returning there.
                try {
                    t->owner->m_progress(percent);
                } catch (...) {
                    // a handler's failure must not end the transfer
                }
            }
        }
        return 0;
    }
};

TPvHTTPCaller::TPvHTTPCaller()
{
    PvEnsureCurl();
    ResetRequest();
}

TPvHTTPCaller::~TPvHTTPCaller()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

// Returns the request settings to their start values and clears m_abort, so a cancelled caller can
// be used again. The curl handle, proxy, CA file, timeouts and progress handler are kept. A
// content length of -1 means that the body's own size is used.
void TPvHTTPCaller::ResetRequest()
{
    m_userAgent.clear();
    m_acceptEncoding.clear();
    m_acceptLanguage.clear();
    m_contentType.clear();
    m_accept.clear();
    m_customFlag = m_requestFlag1 = m_requestFlag2 = false;
    m_sendFlag = true;
    m_rangeStart = 0;
    m_customHeaders.clear();
    m_contentLength = -1;
    m_responseCode = 0;
    m_location.clear();
    m_responseHeaders.clear();
    m_error = TPvLkExecutionStatusRec{};
    m_abort.store(false);
}

QString TPvHTTPCaller::GetResponseHeader(const QString& name)
{
    // onHeader() stores names in lower case, so the wanted name is lowered too. When a header
    // occurs more than once the first value is returned; when it is absent, an empty string.
    const QString key = name.trimmed().toLower();
    for (const auto& [k, v] : m_responseHeaders)
        if (k == key)
            return v;
    return {};
}

void TPvHTTPCaller::ApplyOption()
{
    m_connectTimeoutMs = 30000;
    m_readTimeoutMs = 60000;
}

// Both values are milliseconds. The first goes to libcurl as its connect timeout, the second is
// the silence that onProgress() allows.
void TPvHTTPCaller::SetTimeouts(int connectMs, int readMs)
{
    m_connectTimeoutMs = connectMs;
    m_readTimeoutMs = readMs;
}

// Adds to the lines already present until ResetRequest(). Lines without a colon or with a line
// break are skipped without an error.
void TPvHTTPCaller::AddCustomHeaders(const QStringList& lines)
{
    for (const QString& line : lines)
        if (!hasLineBreak(line) && line.contains(QLatin1Char(':')))
            m_customHeaders.append(line);
}

void TPvHTTPCaller::GetErrorStatus(TPvLkExecutionStatusRec& status)
{
    status = m_error;
}

void TPvHTTPCaller::refuseReply(QByteArray* replyBytes, QIODevice* replyDevice, std::int64_t limit)
{
    // The part read so far is no reply of the service (nor its error document): dropped.
    if (replyBytes)
        replyBytes->clear();
    // A memory buffer is emptied and rewound so the caller does not read a partial reply; the cast
    // yields null for other devices and for a null pointer.
    if (auto* buffer = qobject_cast<QBuffer*>(replyDevice)) {
        buffer->buffer().clear();
        buffer->seek(0);
    }
    try {
        // RefuseInput reports by throwing. The exception is caught right here, so its class name
        // and message reach the execution status like any other failure.
        pv::RefuseInput(QStringLiteral("The size of the reply"), QStringLiteral("Reply Size"), limit);
    } catch (const pv::EInputLimit& e) {
        fail(PvErrorCode::ServerError, e.className(), e.message());
    }
}

// Only records the failure; the caller still has to return false itself.
void TPvHTTPCaller::fail(std::uint8_t code, const QString& errorClass, const QString& message)
{
    m_error.Success = false;
    m_error.ErrorCode = code;
    m_error.ErrorClass = errorClass;
    m_error.ErrorMessage = message;
}

// The body is emptied first, so a request that fails early does not leave old bytes behind. After
// an HTTP error such as 404 it holds the server's error document although the result is false.
bool TPvHTTPCaller::Get(const QString& url, QByteArray& body)
{
    body.clear();
    return perform(Method::Get, url, nullptr, &body, nullptr, false, true);
}

// As in the other calls except Download(), redirects are not followed and the reply is bounded. A
// 302 thus returns false, with its target in m_location.
bool TPvHTTPCaller::Post(const QString& url, QIODevice* body, QIODevice* reply)
{
    return perform(Method::Post, url, body, nullptr, reply, false, true);
}

bool TPvHTTPCaller::Put(const QString& url, QIODevice* body, QIODevice* reply)
{
    return perform(Method::Put, url, body, nullptr, reply, false, true);
}

bool TPvHTTPCaller::PostForText(const QString& url, QIODevice* body, QString& text)
{
    QByteArray bytes;
    const bool ok = perform(Method::Post, url, body, &bytes, nullptr, false, true);
    // Set on failure as well, so the caller can read an error document that came with a refused
    // request.
    text = QString::fromUtf8(bytes);
    return ok;
}

bool TPvHTTPCaller::Delete(const QString& url)
{
    return perform(Method::Delete, url, nullptr, nullptr, nullptr, false, true);
}

// The one request that follows redirects and has no size limit. An error document is written to
// the sink too, so its content is the wanted file only when this returns true.
bool TPvHTTPCaller::Download(const QString& url, QIODevice* sink)
{
    return perform(Method::Get, url, nullptr, nullptr, sink, true, false);
}

// Every request passes through here. It returns true only for a finished transfer with a 2xx code;
// otherwise m_error holds the reason, and exceptions are turned into one as well.
bool TPvHTTPCaller::perform(Method method, const QString& url, QIODevice* body, QByteArray* replyBytes,
                            QIODevice* replyDevice, bool followRedirects, bool boundReply)
{
    m_responseCode = 0;
    m_location.clear();
    m_responseHeaders.clear();
    m_error = TPvLkExecutionStatusRec{};
    try {
        const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
        const QString scheme = parsed.scheme().toLower();
        if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            fail(PvErrorCode::ServerError, QStringLiteral("EPvURLError"), QStringLiteral("Malformed URL: \"%1\"").arg(url));
            return false;
        }
        // Checked before any connection is made, as a cancel may have come before the request
        // started.
        if (m_abort.load()) {
            fail(PvErrorCode::Aborted, kPvAbortClass, QStringLiteral("The transfer was cancelled."));
            return false;
        }
        // the handle stays for the caller's next transfer: its set-up (and the poll machinery
        // curl_easy_perform makes for it) is made once
        if (!m_curl)
            m_curl = curl_easy_init();
        CURL* curl = m_curl;
        if (!curl) {
            fail(PvErrorCode::ServerError, QStringLiteral("EPvConnectionError"), QStringLiteral("The transfer could not be set up."));
            return false;
        }
        Transfer t;
        t.owner = this;
        t.body = body;
        t.replyBytes = replyBytes;
        t.replyDevice = replyDevice;
        if (boundReply)
            t.replyLimit = pv::InputLimits().ReplySize;
        char errorText[CURL_ERROR_SIZE] = {0};
        const QByteArray urlBytes = parsed.toEncoded();
        curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        if (void* share = PvCurlConnectionShare())
            curl_easy_setopt(curl, CURLOPT_SHARE, static_cast<CURLSH*>(share));
        // Limits the handle to web addresses, since libcurl itself also supports other schemes,
        // such as local files.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 makes libcurl check that the certificate belongs to the host asked for,
        // besides the check of its issuer above.
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        const QByteArray caFile = QFile::encodeName(m_caFile);
        if (!caFile.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
        if (followRedirects) {
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
            // A download that began with https may only be redirected to https, so it never
            // continues unencrypted; one that began with http may move to either.
            curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, scheme == QLatin1String("https") ? "https" : "http,https");
        } else {
            curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        }
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectTimeoutMs));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
        // Progress calls are off by default in libcurl. Without this line onProgress() would not
        // run, and neither a cancel nor the read timeout would take effect.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
        // Replies come back decoded (by us, see Transfer): gzip and deflate are asked for.
        const QByteArray acceptEncoding = m_acceptEncoding.isEmpty() ? QByteArray("gzip, deflate") : m_acceptEncoding.toLatin1();
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, acceptEncoding.constData());
        // Leaves the body compressed, so that onWrite() can count the bytes of the wire and see
        // whether the stream reaches its end.
        curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);

        // Proxy: always explicit, so the environment never picks one behind the caller's back.
        const QByteArray proxyHost = m_proxy.Host.toUtf8();
        const QByteArray proxyUser = m_proxy.UserName.toUtf8();
        const QByteArray proxyPass = m_proxy.Password.toUtf8();
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
        if (m_proxy.Host.isEmpty() || hasLineBreak(m_proxy.Host)) {
            curl_easy_setopt(curl, CURLOPT_PROXY, "");
        } else {
            curl_easy_setopt(curl, CURLOPT_PROXY, proxyHost.constData());
            if (m_proxy.Port > 0)
                curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(m_proxy.Port));
            long type = CURLPROXY_HTTP;
            switch (m_proxy.ProxyType) {
            case 1: type = CURLPROXY_SOCKS4; break;
            case 2: type = CURLPROXY_SOCKS4A; break;
            // The proxy resolves the host name here, as with SOCKS 4a, whereas plain SOCKS 4 needs
            // it resolved on this machine.
            case 3: type = CURLPROXY_SOCKS5_HOSTNAME; break;
            default: break;
            }
            curl_easy_setopt(curl, CURLOPT_PROXYTYPE, type);
            if (!m_proxy.UserName.isEmpty()) {
                curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
                curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPass.constData());
            }
        }

        curl_slist* headers = nullptr;
        QList<QByteArray> keep;
        auto addHeader = [&](const QString& line) {
            keep.append(line.toUtf8());
            headers = curl_slist_append(headers, keep.last().constData());
        };
        if (!m_userAgent.isEmpty() && !hasLineBreak(m_userAgent))
            addHeader(QStringLiteral("User-Agent: ") + m_userAgent);
        if (!m_accept.isEmpty() && !hasLineBreak(m_accept))
            addHeader(QStringLiteral("Accept: ") + m_accept);
        if (!m_acceptLanguage.isEmpty() && !hasLineBreak(m_acceptLanguage))
            addHeader(QStringLiteral("Accept-Language: ") + m_acceptLanguage);
        if (!m_contentType.isEmpty() && !hasLineBreak(m_contentType) && (method == Method::Post || method == Method::Put))
            addHeader(QStringLiteral("Content-Type: ") + m_contentType);
        // A header without a value removes the one libcurl would add itself, so larger uploads do
        // not wait for a "100 Continue" first.
        addHeader(QStringLiteral("Expect:"));
        for (const QString& line : m_customHeaders)
            addHeader(line);
        // A start of 500 asks for "bytes=500-", everything from byte 500 on. A server may ignore
        // this and send the whole file with 200 instead of 206; both count as success, so the
        // caller has to look at the response code.
        if (m_rangeStart > 0)
            addHeader(QStringLiteral("Range: bytes=%1-").arg(static_cast<qint64>(m_rangeStart)));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

        std::int64_t bodySize = 0;
        if (body) {
            // A seekable body is always sent from its beginning, wherever its position was. A
            // sequential one is read from where it stands, and its size() covers only what is
            // ready, so it needs an explicit content length.
            if (!body->isSequential())
                body->seek(0);
            bodySize = m_contentLength >= 0 ? m_contentLength : body->size();
        }
        switch (method) {
        case Method::Get:
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            break;
        case Method::Post:
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Transfer::onRead);
            curl_easy_setopt(curl, CURLOPT_READDATA, &t);
            curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &Transfer::onSeek);
            curl_easy_setopt(curl, CURLOPT_SEEKDATA, &t);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize));
            break;
        case Method::Put:
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Transfer::onRead);
            curl_easy_setopt(curl, CURLOPT_READDATA, &t);
            curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &Transfer::onSeek);
            curl_easy_setopt(curl, CURLOPT_SEEKDATA, &t);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bodySize));
            break;
        case Method::Delete:
            // Changes only the method name; the request is otherwise sent like a GET, without a
            // body.
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
            break;
        }

        // Started right before the transfer, so time spent connecting without any byte moved
        // counts towards the read timeout too.
        t.sinceData.start();
        m_connected.store(true);
        const CURLcode rc = curl_easy_perform(curl);
        m_connected.store(false);
        long code = 0;
        // The code stays 0 when no reply arrived at all.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        m_responseCode = static_cast<int>(code);
        char* redirect = nullptr;
        // The string belongs to the handle, so it is copied before the reset. It is the target
        // libcurl would have gone to, available because the redirect was not followed.
        if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
            m_location = QString::fromUtf8(redirect);
        curl_easy_reset(curl); // its options pointed at this call's buffers
        // Freed only now, because libcurl uses the header list during the transfer and does not
        // copy it.
        curl_slist_free_all(headers);

        // libcurl does not fill the error buffer for every failure; its general text for the code
        // stands in then.
        const QString detail = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc));
        // Checked before rc, because a reply refused for its size otherwise looks like an ordinary
        // write error.
        if (t.tooLarge) {
            refuseReply(replyBytes, replyDevice, t.replyLimit);
            return false;
        }
        // libcurl sees a complete transfer here, but the compressed stream never reached its end
        // mark. Only 2xx replies are checked, so a 404 with a damaged body is still reported as
        // 404.
        if (rc == CURLE_OK && t.decoderStarted && !t.decoderDone && m_responseCode >= 200 && m_responseCode <= 299) {
            fail(PvErrorCode::ServerError, QStringLiteral("EPvConnectionError"),
                 QStringLiteral("The compressed reply ended before its end."));
            return false;
        }
        if (rc != CURLE_OK && t.decodeFailed) {
            fail(PvErrorCode::ServerError, QStringLiteral("EPvConnectionError"),
                 QStringLiteral("The reply's content encoding could not be decoded."));
            return false;
        }
        if (rc != CURLE_OK) {
            // A cancel comes first, as it can surface under different libcurl codes. The causes
            // recorded by the callbacks follow before the plain codes, since they are more exact.
            if (t.aborted || m_abort.load()) {
                fail(PvErrorCode::Aborted, kPvAbortClass, QStringLiteral("The transfer was cancelled."));
            } else if (!t.bodyError.isNull()) {
                fail(PvErrorCode::ServerError, QStringLiteral("EPvReadError"), QStringLiteral("The request could not be read: %1").arg(t.bodyError));
            } else if (t.timedOut) {
                fail(PvErrorCode::ReadTimeout, QStringLiteral("EPvReadTimeout"), QStringLiteral("Read time out."));
            } else if (rc == CURLE_OPERATION_TIMEDOUT) {
                // The connect timeout is the only one handed to libcurl, so this is a connection
                // that was not established in time. It shares the error code of the read timeout.
                fail(PvErrorCode::ReadTimeout, QStringLiteral("EPvReadTimeout"), QStringLiteral("Read time out: %1").arg(detail));
            } else if (rc == CURLE_GOT_NOTHING) {
                fail(PvErrorCode::EmptyResponse, QStringLiteral("EPvConnectionClosed"), QStringLiteral("Empty response from the server."));
            } else if (rc == CURLE_SEND_FAIL_REWIND) {
                // a kept-alive connection died before the answer and the body is one that must not go twice
                fail(PvErrorCode::EmptyResponse, QStringLiteral("EPvConnectionClosed"),
                     QStringLiteral("The connection closed before the server answered; the request was not sent again, "
                                    "as the server may have carried it out."));
            } else if (rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE || rc == CURLE_SSL_CONNECT_ERROR) {
                fail(PvInetErrorCode::NotVerified, QStringLiteral("EPvCertificateError"),
                     QStringLiteral("The secure connection could not be verified: %1").arg(detail));
            } else if (rc == CURLE_URL_MALFORMAT || rc == CURLE_UNSUPPORTED_PROTOCOL) {
                fail(PvErrorCode::ServerError, QStringLiteral("EPvURLError"), QStringLiteral("Malformed URL: %1").arg(detail));
            } else if (rc == CURLE_TOO_MANY_REDIRECTS) {
                fail(PvErrorCode::ServerError, QStringLiteral("EPvRedirectError"), QStringLiteral("Too many redirects."));
            } else if (rc == CURLE_WRITE_ERROR && t.writeFailed) {
                // writeFailed is set only when the caller's device took fewer bytes than offered,
                // which separates storage trouble from other write errors.
                fail(PvErrorCode::ServerError, QStringLiteral("EPvWriteError"), QStringLiteral("The reply could not be stored."));
            } else if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY) {
                fail(PvErrorCode::ServerError, QStringLiteral("EPvSocketError"), detail);
            } else {
                fail(PvErrorCode::ServerError, QStringLiteral("EPvConnectionError"), detail);
            }
            return false;
        }
        if (m_responseCode < 200 || m_responseCode > 299) {
            // Gives for example "HTTP 404 Not Found"; trimming removes the space left at the end
            // when the server sent no reason.
            const QString message = QStringLiteral("HTTP %1 %2").arg(m_responseCode).arg(t.reason).trimmed();
            // 401, 403 and 407 get a code of their own, so a caller can tell refused credentials
            // from other server errors.
            const bool refused = m_responseCode == 401 || m_responseCode == 403 || m_responseCode == 407;
            fail(refused ? PvInetErrorCode::CredentialsRefused : PvErrorCode::ServerError,
                 QStringLiteral("EPvHTTPProtocolException"), message);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // The exception may have skipped the line that clears this flag after the transfer.
        m_connected.store(false);
        fail(PvErrorCode::ServerError, QStringLiteral("EPvConnectionError"), QString::fromUtf8(e.what()));
        return false;
    } catch (...) {
        m_connected.store(false);
        fail(PvErrorCode::ServerError, QStringLiteral("EPvConnectionError"), QStringLiteral("The transfer failed."));
        return false;
    }
}
