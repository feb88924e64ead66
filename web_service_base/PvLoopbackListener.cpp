/*
 * Receives the browser's redirect at the end of an OAuth sign-in on a local port. Listen opens the
 * socket, CallbackURL gives the address to register with the service, and SetExpectedToken names
 * the sign-in to accept. WaitForVerifier then calls ServeOnce in short slices until there is a
 * verifier, a refusal, a cancel or a time-out, and closes the socket.
 */
#include "web_service_base/PvLoopbackListener.h"

#include <QUrl>
#include <QUrlQuery>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Length of one poll, both for reading a request and in WaitForVerifier, where cancelled() is
// asked between slices.
constexpr int kSliceMs = 100;
// Tested before each read of up to 2048 bytes, so the data can reach 16383 + 2048 = 18431 bytes.
constexpr qsizetype kMaxRequest = 16384;

void answer(int client, const char* status, const char* text)
{
    const QByteArray body = QByteArray("<html><body><p>") + text + "</p></body></html>";
    const QByteArray reply = QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: text/html; charset=utf-8\r\n"
                             + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // MSG_NOSIGNAL keeps a browser that has already closed the connection from ending the process
    // with SIGPIPE. The result is ignored because the page only informs the user.
    const ssize_t written = ::send(client, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
    (void)written;
}

// The request line of one connection; empty when it does not come within the slice budget.
QByteArray readRequestLine(int client)
{
    QByteArray data;
    // Twenty slices of 100 ms limit a silent client to about two seconds. A slice that brings data
    // counts too.
    for (int slices = 0; slices < 20 && !data.contains("\r\n") && data.size() < kMaxRequest; ++slices) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, kSliceMs) <= 0)
            continue;
        char buf[2048];
        const ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        data.append(buf, n);
    }
    const qsizetype end = data.indexOf("\r\n");
    return end < 0 ? QByteArray() : data.left(end);
}

} // namespace

TPvLoopbackListener::TPvLoopbackListener() = default;

TPvLoopbackListener::~TPvLoopbackListener()
{
    Close();
}

bool TPvLoopbackListener::Listen()
{
    // Drops the socket of an earlier Listen, which would otherwise leak.
    Close();
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one it was.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 4) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(s);
        return false;
    }
    m_socket = s;
    m_port = ntohs(addr.sin_port);
    return true;
}

// Meaningful only after Listen has succeeded; before that the port is 0.
QString TPvLoopbackListener::CallbackURL() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

void TPvLoopbackListener::Close()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

TPvLoopbackListener::Answer TPvLoopbackListener::ServeOnce(int waitMs)
{
    Answer result;
    if (m_socket < 0)
        return result;
    pollfd p{m_socket, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return result;
    const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return result;
    // "GET /?oauth_token=T&oauth_verifier=V HTTP/1.1" gives three parts, the second being the
    // target. An empty request line gives a single part and ends in the 400 answer.
    const QList<QByteArray> parts = readRequestLine(client).split(' ');
    if (parts.size() >= 2 && parts[0] == "GET") {
        const QUrlQuery query(QUrl(QString::fromLatin1(parts[1])).query());
        const QString token = query.queryItemValue(QStringLiteral("oauth_token"), QUrl::FullyDecoded);
        const QString value = query.queryItemValue(QStringLiteral("oauth_verifier"), QUrl::FullyDecoded);
        const QString denied = query.queryItemValue(QStringLiteral("denied"), QUrl::FullyDecoded);
        // While no token is expected, no request can match, and a GET gets the 400 answer.
        const bool ours = !m_expectedToken.isEmpty() && token == m_expectedToken;
        // With expected token T: T and a verifier is Agreed. T alone is Agreed if
        // m_tokenAloneApproves is set, otherwise Denied. T with a denied parameter but no verifier
        // is Denied, as is denied=T without a token. The rest, such as another sign-in's token,
        // stays None.
        if (ours && (!value.isEmpty() || (m_tokenAloneApproves && !query.hasQueryItem(QStringLiteral("denied"))))) {
            result.Kind = Answer::Agreed;
            result.Verifier = value;
            answer(client, "200 OK", "Signed in. You may close this page.");
        } else if (!m_expectedToken.isEmpty() && (denied == m_expectedToken || (ours && value.isEmpty()))) {
            result.Kind = Answer::Denied;
            answer(client, "200 OK", "The sign-in was refused. You may close this page.");
        } else {
            answer(client, "400 Bad Request", "This answer does not belong to the sign-in in progress.");
        }
    } else {
        answer(client, "400 Bad Request", "Not a sign-in answer.");
    }
    ::close(client);
    return result;
}

QString TPvLoopbackListener::WaitForVerifier(int timeoutMs, const std::function<bool()>& cancelled)
{
    // The steady clock keeps the time-out right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    QString verifier;
    m_denied = false;
    while (m_socket >= 0 && verifier.isEmpty() && !m_denied && std::chrono::steady_clock::now() < deadline
           && !(cancelled && cancelled())) {
        const Answer a = ServeOnce(kSliceMs);
        if (a.Kind == Answer::Agreed)
            verifier = a.Verifier;
        else if (a.Kind == Answer::Denied)
            m_denied = true;
    }
    // Closed on every outcome, so another wait needs a new Listen.
    Close();
    return verifier;
}
